/*
 * Shows and edits the program's own settings on three tabs: the display font, which book opens at
 * start-up with the recent-file history, and copies of the item-name file. The constructor builds
 * the pages, then ShowValues loads values_ into the widgets. BtnOkClick writes the widget state
 * back into values_ and accepts, while Cancel leaves values_ as it was given. The font is tracked
 * in fontChoice_, so FontName and FontSize change only after an explicit choice. Clearing the
 * history and copying the item-name file go straight through the services_ callbacks, so they take
 * effect at once whether the dialog ends with OK or Cancel.
 */
#include "ui/dialogs/SystemSettingsDialog.h"

#include "lib/AppUtils.h"
#include "lib/FilePaths.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/Styling.h"
#include "ui/widgets/TextBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zl {
namespace {

constexpr char16_t kDataFolderName[] = u"Tallvane";
constexpr char16_t kDefaultBookName[] = u"ユーザーの通帳.dvb";
constexpr char16_t kDocumentsCaption[] = u"ドキュメント";
// The start-up stops reading the settings at a favourite of 512 characters
// or more, so the field takes one fewer.
constexpr int kFavoriteLimit = 511;
// Added to a copy mode when the new-creation box is ticked; the services header says a mode of 10
// or more copies the master shipped with the program.
constexpr int kFromMaster = 10;
// Base mode passed by the shared-documents copy button.
constexpr int kSharedMode = 1;

// Upper case, lower case, digits with separators, kana and kanji, so the preview shows the chosen
// font on each kind of character.
constexpr char16_t kSampleText[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\nabcdefghijklmnopqrstuvwxyz\n"
                                   u"1234567,890.\nあいうえお亜居宇絵夫";
// Appended after the folder name in the copy result label.
constexpr char16_t kCopiedSuffix[] = u" にコピーしました。";
// Shown by OK when the favourite file does not exist; the start-up setting then falls back to the
// default book.
constexpr char16_t kFavoriteMissing[] =
    u"指定した家計簿ファイルが見つかりません。\n起動時には規定のファイルを開きます。";

// Builds display text under the documents caption, not a real path: for example "Tallvane" becomes
// the caption, a separator and "Tallvane", with the platform's native separator. It is used only
// in button and radio labels.
QString DocumentsPath(std::u16string_view below) {
    return QDir::toNativeSeparators(QText(kDocumentsCaption) + QStringLiteral("/") + QText(below));
}

// An empty path is rejected, and so is a folder, because isFile must also hold.
bool FileExists(const std::u16string& path) {
    const QFileInfo info(QText(path));
    return !path.empty() && info.exists() && info.isFile();
}

} // namespace

// The pages must exist before ShowValues runs, because it writes into their widgets.
TSysSettingsForm::TSysSettingsForm(const SystemSettingsValues& values,
                                   SystemSettingsServices services, QWidget* parent)
    : QDialog(parent), values_(values), services_(std::move(services)) {
    setObjectName(QStringLiteral("TSysSettingsForm"));
    setWindowTitle(QStringLiteral("動作環境の設定"));
    // The window's display font applies to the whole dialog, not only to the preview.
    setFont(services_.font);
    pages_ = Named(new QTabWidget(this), "PageControl1");
    pages_->addTab(BuildFontPage(), QStringLiteral("フォント"));
    pages_->addTab(BuildBookPage(), QStringLiteral("家計簿ファイル"));
    pages_->addTab(BuildItemFilePage(), QStringLiteral("品名ファイル"));
    pages_->setCurrentIndex(0);

    okButton_ = MakeButton(this, "BtnOk", u"OK", true);
    okButton_->setDefault(true);
    cancelButton_ = MakeButton(this, "Button4", u"Cancel", true);
    connect(okButton_, &QPushButton::clicked, this, &TSysSettingsForm::BtnOkClick);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(pages_);
    column->addLayout(buttons);
    // Runs last so that every widget it touches already exists.
    ShowValues();
}

QWidget* TSysSettingsForm::BuildFontPage() {
    auto* page = Named(new QWidget, "TabSheet3");
    fontLabel_ = Named(new QLabel(page), "FontLbl");
    fontSample_ = Named(new TextBox(QText(kSampleText), page), "Memo1");
    fontSample_->setReadOnly(true);
    fontSample_->setMinimumHeight(120);
    chooseFontButton_ = MakeButton(page, "Button8", u"フォント変更", true);
    // This button only records the wish in fontChoice_; the preview keeps showing the current
    // font.
    defaultFontButton_ = MakeButton(
        page, "Button9", u"フォントを初期状態に戻す(このソフトの再起動後から有効)", true);
    connect(chooseFontButton_, &QPushButton::clicked, this, &TSysSettingsForm::Button8Click);
    connect(defaultFontButton_, &QPushButton::clicked, this, &TSysSettingsForm::Button9Click);
    auto* column = new QVBoxLayout(page);
    column->addWidget(fontLabel_);
    column->addWidget(fontSample_);
    column->addWidget(chooseFontButton_, 0, Qt::AlignLeft);
    column->addWidget(defaultFontButton_, 0, Qt::AlignLeft);
    column->addStretch();
    return page;
}

QWidget* TSysSettingsForm::BuildBookPage() {
    auto* page = Named(new QWidget, "TabSheet1");
    defaultBookButton_ = Named(new QRadioButton(page), "sBtn0");
    askBookButton_ =
        Named(new QRadioButton(QStringLiteral("その都度ファイルを選択する"), page), "sBtn1");
    lastBookButton_ =
        Named(new QRadioButton(QStringLiteral("前回最後に開いていたファイル"), page), "sBtn2");
    chosenBookButton_ =
        Named(new QRadioButton(QStringLiteral("指定したファイルを開く"), page), "sBtn3");
    // The label includes the default book's path, so it is built here rather than given as a
    // literal.
    defaultBookButton_->setText(
        QStringLiteral("規定のファイル (") +
        DocumentsPath(std::u16string(kDataFolderName) + u"/" + kDefaultBookName) +
        QStringLiteral(")"));
    // The group keeps the four start-up choices exclusive.
    auto* group = new QButtonGroup(page);
    for (QRadioButton* button :
         {defaultBookButton_, askBookButton_, lastBookButton_, chosenBookButton_}) {
        group->addButton(button);
        // toggled fires both when a button is turned on and when it is turned off, so sBtnClick
        // rereads the state each time.
        connect(button, &QRadioButton::toggled, this, &TSysSettingsForm::sBtnClick);
    }
    chosenBookEdit_ = Named(new QLineEdit(page), "EditName");
    chosenBookEdit_->setMaxLength(kFavoriteLimit);
    browseBookButton_ = MakeButton(page, "BtnRef", u"参照", true);
    connect(browseBookButton_, &QPushButton::clicked, this, &TSysSettingsForm::BtnRefClick);
    historyCheck_ =
        Named(new QCheckBox(QStringLiteral("開いた家計簿ファイルの履歴を表示する"), page),
              "CheckHistory");
    clearHistoryButton_ = MakeButton(page, "Button2", u"履歴を消去する", true);
    connect(clearHistoryButton_, &QPushButton::clicked, this, &TSysSettingsForm::Button2Click);

    auto* favorite = new QHBoxLayout;
    // The left margin indents the favourite field under its radio button.
    favorite->setContentsMargins(20, 0, 0, 0);
    favorite->addWidget(chosenBookEdit_, 1);
    favorite->addWidget(browseBookButton_);
    auto* history = new QHBoxLayout;
    history->addWidget(historyCheck_);
    history->addStretch();
    history->addWidget(clearHistoryButton_);
    auto* column = new QVBoxLayout(page);
    for (QRadioButton* button :
         {defaultBookButton_, askBookButton_, lastBookButton_, chosenBookButton_})
        column->addWidget(button);
    column->addLayout(favorite);
    column->addSpacing(12);
    column->addLayout(history);
    column->addStretch();
    return page;
}

QWidget* TSysSettingsForm::BuildItemFilePage() {
    auto* page = Named(new QWidget, "TbStGds");
    remakeDataCopyButton_ = MakeButton(
        page, "Btn31",
        (QStringLiteral("'") + DocumentsPath(kDataFolderName) + QStringLiteral("'フォルダに再作成"))
            .toStdU16String(),
        true);
    sharedCopyButton_ = MakeButton(page, "Btn32", u"共有ドキュメントにコピーする", true);
    // Passed false when services_.bookFolder is empty, that is when no book is open.
    bookFolderCopyButton_ =
        MakeButton(page, "Btn33", u"今開いている家計簿ファイルと同じフォルダにコピーする",
                   !services_.bookFolder.empty());
    chosenFolderCopyButton_ = MakeButton(page, "Btn34", u"指定したフォルダにコピーする", true);
    fromMasterCheck_ = Named(new QCheckBox(QStringLiteral("新規作成"), page), "CheckCreateNew");
    copyResultLabel_ = Named(new QLabel(page), "Label1");
    copyResultLabel_->setMinimumWidth(360);

    // For example, with the new-creation box ticked, the shared copy gets 1 + 10 = 11 and the
    // book-folder copy gets 0 + 10 = 10; unticked, they get 1 and 0.
    auto mode = [this](int base) {
        return base + (fromMasterCheck_->isChecked() ? kFromMaster : 0);
    };
    connect(remakeDataCopyButton_, &QPushButton::clicked, this,
            [this] { CopyItemFile(kFromMaster, DocumentsSubfolder(kDataFolderName, true)); });
    connect(sharedCopyButton_, &QPushButton::clicked, this,
            [this, mode] { CopyItemFile(mode(kSharedMode), SharedFolderOrChoose(this)); });
    connect(bookFolderCopyButton_, &QPushButton::clicked, this,
            [this, mode] { CopyItemFile(mode(0), services_.bookFolder); });
    connect(chosenFolderCopyButton_, &QPushButton::clicked, this, &TSysSettingsForm::Btn34Click);

    auto* column = new QVBoxLayout(page);
    for (QPushButton* button :
         {remakeDataCopyButton_, sharedCopyButton_, bookFolderCopyButton_, chosenFolderCopyButton_})
        column->addWidget(button);
    column->addWidget(fromMasterCheck_);
    column->addSpacing(8);
    column->addWidget(copyResultLabel_);
    column->addStretch();
    return page;
}

// A StartingFile outside 0..3, such as 7, selects the default-book radio. FavoriteFile is shown
// only when StartingFile is 3.
void TSysSettingsForm::ShowValues() {
    QRadioButton* const starting[] = {defaultBookButton_, askBookButton_, lastBookButton_,
                                      chosenBookButton_};
    const int index =
        values_.StartingFile >= 0 && values_.StartingFile <= 3 ? values_.StartingFile : 0;
    starting[index]->setChecked(true);
    if (index == 3)
        chosenBookEdit_->setText(QText(values_.FavoriteFile));
    // Called directly so that the favourite field and its browse button get the right enabled
    // state even if no toggled signal fires.
    sBtnClick();
    historyCheck_->setChecked(values_.FileHistory != 0);
    const ColorScheme& scheme = CurrentColorScheme();
    // The selected tab takes the odd-row colour of the current colour scheme.
    pages_->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab:selected { background: %1; }")
                                        .arg(ColorFromTColor(scheme[kSchemeOddRow]).name()));
    ShowFont(services_.font);
}

void TSysSettingsForm::ShowFont(const QFont& font) {
    fontSample_->setFont(font);
    // For example, a 10-point font shows as its family name followed by ", 10pt".
    fontLabel_->setText(QStringLiteral("%1, %2pt").arg(font.family()).arg(font.pointSize()));
}

// The favourite path can be edited or browsed for only while the chosen-file radio is on.
void TSysSettingsForm::sBtnClick() {
    const bool chosen = chosenBookButton_->isChecked();
    chosenBookEdit_->setEnabled(chosen);
    browseBookButton_->setEnabled(chosen);
}

void TSysSettingsForm::BtnRefClick() {
    FileDialogRequest request;
    request.title = u"家計簿ファイルを選択";
    // The file dialog starts in the data folder under Documents when one can be found, otherwise
    // in an empty folder.
    request.folder = DocumentsSubfolder(kDataFolderName, false).value_or(u"");
    request.filter = u"Zemlarkファイル(*.dvb)|*.dvb|全てのファイル(*.*)|*.*";
    // Cancelling the file dialog leaves the typed path as it was.
    if (const std::optional<std::u16string> path = AskFileName(this, request))
        chosenBookEdit_->setText(QText(*path));
}

void TSysSettingsForm::Button8Click() {
    // The dialog starts at the preview's font, so a second choice continues from the first.
    QFontDialog dialog(fontSample_->font(), this);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setOption(QFontDialog::ScalableFonts);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The store keeps only the sizes the window can lay out.
    QFont chosen = dialog.selectedFont();
    // For example, a pick of 16pt is stored as 12 and a pick of 6pt as 8, using
    // kSmallestDisplayFont and kLargestDisplayFont.
    chosen.setPointSize(std::clamp(chosen.pointSize(), kSmallestDisplayFont, kLargestDisplayFont));
    ShowFont(chosen);
    // values_ is not touched here; OK copies the preview's font into it.
    fontChoice_ = FontChoice::Chosen;
}

void TSysSettingsForm::Button9Click() {
    // The last of this button and a font choice wins. On OK this writes FontSize 0 and leaves
    // FontName as it was.
    fontChoice_ = FontChoice::Default;
}

void TSysSettingsForm::Button2Click() {
    // With no callback supplied, the button does nothing.
    if (services_.clearHistory)
        services_.clearHistory();
}

// Returns silently when there is no folder, the folder is empty or no copy callback is set. A
// failed copy also leaves the label and lastCopyFolder_ unchanged.
void TSysSettingsForm::CopyItemFile(int mode, const std::optional<std::u16string>& folder) {
    if (!folder || folder->empty() || !services_.copyItemFile)
        return;
    if (!services_.copyItemFile(mode, *folder))
        return;
    lastCopyFolder_ = *folder;
    const QFontMetrics metrics(copyResultLabel_->font());
    const QString suffix = QText(kCopiedSuffix);
    // The room is the label's width, or its 360-pixel minimum if the label is narrower, less the
    // suffix width, so the shortened folder plus the suffix fits on one line. Eliding in the
    // middle keeps both the start and the end of the path.
    const int room = std::max(copyResultLabel_->width(), copyResultLabel_->minimumWidth()) -
                     metrics.horizontalAdvance(suffix);
    copyResultLabel_->setText(
        metrics.elidedText(QDir::toNativeSeparators(QText(*folder)), Qt::ElideMiddle, room) +
        suffix);
}

// Asks for a folder starting at Documents; cancelling copies nothing. The mode is 10 with the
// new-creation box ticked and 0 without it.
void TSysSettingsForm::Btn34Click() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Folder;
    request.title = u"コピー先フォルダを選択してください。";
    request.folder = DocumentsFolder().value_or(u"");
    const std::optional<std::u16string> folder = AskFileName(this, request);
    if (folder)
        CopyItemFile(fromMasterCheck_->isChecked() ? kFromMaster : 0, folder);
}

void TSysSettingsForm::BtnOkClick() {
    // Cleared first so that a favourite is kept only when the chosen-file option passes the
    // existence check.
    values_.FavoriteFile.clear();
    if (askBookButton_->isChecked()) {
        values_.StartingFile = 1;
    } else if (lastBookButton_->isChecked()) {
        values_.StartingFile = 2;
    } else if (chosenBookButton_->isChecked()) {
        const std::u16string path = chosenBookEdit_->text().toStdU16String();
        if (FileExists(path)) {
            values_.StartingFile = 3;
            values_.FavoriteFile = path;
        } else {
            // A missing favourite falls back to the default book and shows a notice, but the
            // dialog still accepts.
            values_.StartingFile = 0;
            ShowMessageBox(kFavoriteMissing, nullptr, kMessageInfo);
        }
    } else {
        values_.StartingFile = 0;
    }
    values_.FileHistory = historyCheck_->isChecked() ? 1 : 0;
    // With FontChoice::Unchanged, FontName and FontSize keep the values given to the constructor.
    if (fontChoice_ == FontChoice::Chosen) {
        values_.FontName = fontSample_->font().family().toStdU16String();
        values_.FontSize = fontSample_->font().pointSize();
    } else if (fontChoice_ == FontChoice::Default) {
        // A FontSize of 0 asks the start-up for its default font.
        values_.FontSize = 0;
    }
    accept();
}

} // namespace zl
