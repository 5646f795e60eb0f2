#pragma once

#include "import/StatementReaders.h"
#include "store/records/Tag.h"

#include <QDialog>
#include <QStringList>

#include <functional>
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

    // Where chosen files come from: the file dialogs, or a test's answers.
    struct ChosenFile {
        std::u16string path;
        int encoding = 0;
    };
    using FileChooser =
        std::function<std::optional<ChosenFile>(const QString& title, const QString& filter)>;
    static void SetFileChooser(FileChooser chooser);

    // The review rows as read.
    ImportRowsModel& Rows() { return *rowsModel_; }

    QComboBox* CmbBank;
    QButtonGroup* modeButtons;
    QToolButton* BtnMode0;
    QToolButton* BtnMode1;
    QToolButton* BtnMode2;
    QStackedWidget* PageInpType;
    Grid* BGrid;
    QComboBox* CmbType;
    QPushButton* BtnSuica;
    QPushButton* BtnEdy;
    QLabel* LinkInfo;
    QLabel* LblHelp;
    QPushButton* BtnImport;
    QPushButton* BtnCreateNew;
    QPushButton* BtnEditBank;
    QWidget* PnlEdit;
    QPushButton* BtnUp;
    QPushButton* BtnDown;
    QPushButton* BtnEdit;
    QPushButton* BtnRemove;
    QPushButton* BtnReCreate;
    QLabel* FileLabel;
    QTableView* reviewGrid; // "Grid"
    QPushButton* CheckImp;
    QPushButton* SelABtn;
    QPushButton* SelNBtn;
    QPushButton* CngGBtn;
    QPushButton* ListBtn;
    QPushButton* ImportBtn0;
    QPushButton* ImportBtn1;
    QPushButton* CloseBtn;

public slots:
    // A statement file handed over while the dialog is open: read at once
    // (held back while another dialog or question of this one is up).
    void WMImportFile(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void BuildControls();
    void BuildSourcePages(QWidget* parent);
    void BuildReviewButtons(QWidget* parent);
    void FormShow();
    void BtnModeClick(int mode, bool given);
    void CmbBankChange();
    void RememberChoice();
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
    void ShowReadOutcome(const StatementRead& read);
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
    int importOnStart_ = 0;
    TagRef institution_;
    TagRef cashAccount_;
    std::u16string filePath_;
    std::u16string handedPath_;
    std::u16string statementInfo_;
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
