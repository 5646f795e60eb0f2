#pragma once

#include "import/StatementReaders.h"
#include "store/records/Tag.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QWidget;

namespace zl {

class Grid;
class ImportRowsModel;
class dzCARGO;

// The statement import: the account to post to, where the statement comes
// from (an institution's web site, a file, an electronic-money card
// history), and the review of the rows read, which the user marks, gives
// items and posts into the book.
class TNetBankForm : public QDialog {
    Q_OBJECT
public:
    enum Mode : int { kInstitutions = 0, kStatementFile = 1, kElectronicMoney = 2 };

    TNetBankForm(dzCARGO& book, QWidget* parent = nullptr);
    ~TNetBankForm() override;

    // Before showing: the mode asked for, and a file handed over (read as
    // soon as the dialog is up).
    void SetMode(int mode) { mode_ = mode; }
    void SetHandedPath(const std::u16string& path);
    // 1 once a posting run posted something.
    int Imported() const { return imported_; }
    // After a posting whose save failed: what to tell once the book has been
    // opened again from its file (the posting was given up, and the dialog
    // closed); empty otherwise.
    const std::u16string& GivenUpNotice() const { return givenUpNotice_; }

    // The review rows as read.
    ImportRowsModel& Rows() { return *rowsModel_; }

public slots:
    // A statement file handed over while the dialog is open: read at once
    // (held back while another dialog or question of this one is up).
    void WMImportFile(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    Grid* bankGrid_ = nullptr;
    QComboBox* bankCombo_ = nullptr;
    QButtonGroup* modeButtons_ = nullptr;
    QToolButton* mode0Button_ = nullptr;
    QToolButton* mode1Button_ = nullptr;
    QToolButton* mode2Button_ = nullptr;
    QStackedWidget* inputTypePages_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QPushButton* suicaButton_ = nullptr;
    QPushButton* edyButton_ = nullptr;
    QLabel* infoLink_ = nullptr;
    QLabel* helpLabel_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* createNewButton_ = nullptr;
    QPushButton* editBankButton_ = nullptr;
    QWidget* editPanel_ = nullptr;
    QPushButton* upButton_ = nullptr;
    QPushButton* downButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* reCreateButton_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QLabel* postingReason_ = nullptr;
    QTableView* reviewGrid_ = nullptr; // "Grid"
    QPushButton* checkImportButton_ = nullptr;
    QPushButton* selectAllButton_ = nullptr;
    QPushButton* selectNoneButton_ = nullptr;
    QPushButton* changeItemButton_ = nullptr;
    QPushButton* listButton_ = nullptr;
    QPushButton* importButton0_ = nullptr;
    QPushButton* importButton1_ = nullptr;
    QPushButton* closeButton_ = nullptr;

    void BuildControls();
    void BuildSourcePages(QWidget* parent);
    void BuildReviewButtons(QWidget* parent);
    void FormShow();
    // The review grid's columns fitted to the grid's width and the rows' texts.
    void LayoutReviewGrid();
    void FitFaultyRowHeights(int itemWidth);
    void BtnModeClick(int mode, bool given);
    void CmbBankChange();
    // The mode and institution last used with an account, kept in its order
    // record (the mode plus one, and the institution's record id).
    struct RememberedChoice {
        std::int32_t mode = 0;
        std::int32_t institution = 0;
    };
    void RememberChoice();
    RememberedChoice RememberedOf(M_TAG* order);
    std::int32_t InstitutionId(const TagRef& ref);
    // Writes the choices remembered in this run that differ from the records.
    void WriteRememberedChoices();
    void FillInstitutionList();
    void SelectInstitutionRow(std::int32_t recordId);
    void BGridClick(int row);
    void BtnImportClick();
    void ConnectInstitution();
    void ChooseStatementFile();
    void CmbTypeChange();
    void BtnEditBankClick();
    void EditInstitution(bool existing);
    void BtnRemoveClick();
    void MoveInstitution(int step);
    void BtnReCreateClick();
    void BtnEMoneyRelease(int program);
    void LoadStatementFile();
    void ReadStatement();
    // The read's refusal: its fault and every faulty row; empty for a sound read.
    static std::u16string ReadRefusal(const StatementRead& read);
    // `postable`: rows of the file can be posted (a refusal may name faulty
    // rows, which are left out).
    void ShowReadOutcome(const std::u16string& refusal, bool postable);
    // The posting buttons enabled while a sound read has rows to post, and
    // beside them why they are grey, what is left out or what the last
    // posting did. Follows every change of the rows.
    void ShowPostingState();
    bool CanPost() const;
    // The review grid emptied and the posting buttons disabled.
    void ForgetRead();
    void CheckImpClick();
    void MarkAll(bool marked);
    void CngGBtnClick();
    void ListBtnClick();
    void ImportBtn0Click();
    void TakePendingHandOvers();

    int CurrentPage() const;
    M_TAG* ChosenAccount() const;
    M_TAG* ChosenOrderRecord() const;
    M_TAG* ChosenInstitution();
    std::u16string SourceName();

    dzCARGO& book_;
    ImportRowsModel* rowsModel_;
    int mode_ = kInstitutions;
    int encoding_ = 0;
    bool newestFirst_ = false;
    bool idle_ = true;
    int imported_ = 0;
    // Set when the posting's save failed and the posting was given up.
    std::u16string givenUpNotice_;
    // The choices of this run, by order record id, until they are written.
    struct PendingChoice {
        TagRef order;
        std::int32_t mode = 0;
        TagRef institution;
    };
    std::map<std::int32_t, PendingChoice> pendingChoices_;
    bool readPostable_ = false; // the last read gave rows that may be posted
    int lastPosted_ = 0;        // rows of this read posted by the last posting run
    int importOnStart_ = 0;
    TagRef institution_;
    TagRef cashAccount_;
    std::u16string filePath_;
    std::u16string handedPath_;
    std::u16string statementInfo_;
    std::u16string fileNote_; // what the review tells of the file read (StatementRead::fileNote)
    std::u16string sourceName_;
    QStringList heldHandOvers_;
    // Programs chosen by the user in this run: started without asking.
    QStringList approvedPrograms_;
};

// Opens the statement import over the owner (the main window) and returns
// whether anything was posted. `mode`: 0 institutions, 1 a statement file,
// 2 electronic money; a non-empty `handedPath` is read once the dialog is up.
// `whileOpen` is told of the dialog as it opens and of null as it closes
// (the main window sends handed-over files to it meanwhile).
bool RunNetBankImport(QWidget* owner, dzCARGO& book, int mode, const std::u16string& handedPath,
                      const std::function<void(TNetBankForm*)>& whileOpen = {});

} // namespace zl
