#pragma once

#include <QDialog>
#include <QFont>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zl {

class TextBox;

// The program's own settings as the dialog edits them (they live in the
// settings store, not in a book).
struct SystemSettingsValues {
    // 0 the default book, 1 ask, 2 the book open at the last end, 3 FavoriteFile.
    int StartingFile = 0;
    std::u16string FavoriteFile;
    int FileHistory = 0;
    std::u16string FontName;
    // 0: the start-up's default font.
    int FontSize = 0;
};

// What the dialog asks of the window that opens it.
struct SystemSettingsServices {
    // The display font in use.
    QFont font;
    // The open book's folder; empty with no book open.
    std::u16string bookFolder;
    // Clears the recent-file history at once (stored and shown).
    std::function<void()> clearHistory;
    // Copies the item-name file into `folder` with the copy mode (10 and
    // more: the master that ships with the program); true when copied.
    std::function<bool(int mode, const std::u16string& folder)> copyItemFile;
};

// The smallest and largest display font the store keeps.
inline constexpr int kSmallestDisplayFont = 8;
inline constexpr int kLargestDisplayFont = 12;

// "動作環境の設定": the display font, the book the start-up opens, the
// recent-file history and copies of the item-name file. OK gives the chosen
// values in Values(); clearing the history and the copies happen at once.
class TSysSettingsForm : public QDialog {
    Q_OBJECT
public:
    TSysSettingsForm(const SystemSettingsValues& values, SystemSettingsServices services,
                     QWidget* parent = nullptr);

    // The values as OK stored them (as given until then).
    const SystemSettingsValues& Values() const { return values_; }

private:
    enum class FontChoice { Unchanged, Chosen, Default };

    QWidget* BuildFontPage();
    QWidget* BuildBookPage();
    QWidget* BuildItemFilePage();
    void ShowValues();
    void ShowFont(const QFont& font);
    void sBtnClick();
    void BtnRefClick();
    void Button8Click();
    void Button9Click();
    void Button2Click();
    void CopyItemFile(int mode, const std::optional<std::u16string>& folder);
    void Btn34Click();
    void BtnOkClick();

    SystemSettingsValues values_;
    SystemSettingsServices services_;
    FontChoice fontChoice_ = FontChoice::Unchanged;
    std::u16string lastCopyFolder_;

    QTabWidget* pages_ = nullptr;
    QLabel* fontLabel_ = nullptr;
    TextBox* fontSample_ = nullptr;
    QPushButton* chooseFontButton_ = nullptr;
    QPushButton* defaultFontButton_ = nullptr;
    QRadioButton* defaultBookButton_ = nullptr;
    QRadioButton* askBookButton_ = nullptr;
    QRadioButton* lastBookButton_ = nullptr;
    QRadioButton* chosenBookButton_ = nullptr;
    QLineEdit* chosenBookEdit_ = nullptr;
    QPushButton* browseBookButton_ = nullptr;
    QCheckBox* historyCheck_ = nullptr;
    QPushButton* clearHistoryButton_ = nullptr;
    QPushButton* remakeDataCopyButton_ = nullptr;
    QPushButton* sharedCopyButton_ = nullptr;
    QPushButton* bookFolderCopyButton_ = nullptr;
    QPushButton* chosenFolderCopyButton_ = nullptr;
    QCheckBox* fromMasterCheck_ = nullptr;
    QLabel* copyResultLabel_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace zl
