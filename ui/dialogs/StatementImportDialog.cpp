/*
 * A modal dialog that brings bank and card statements into the book for the account chosen in
 * bankCombo_. It has three source pages: an institution's website (opened in the browser), a
 * statement file (OFX, or CSV laid out by an institution record), and an electronic-money history
 * written by a card-reader program. LoadStatementFile settles the file's kind and the mode.
 * ReadStatement then reads the file aside and prepares its rows into ImportRowsModel, where the
 * user marks rows before ImportBtn0Click posts them. Each account's chosen mode and institution
 * wait in pendingChoices_ until posting or done() writes them into its order record. Files handed
 * over from outside queue in heldHandOvers_ while another modal is up.
 */
#include "ui/dialogs/StatementImportDialog.h"

#include "import/ConversionRules.h"
#include "import/StatementPosting.h"
#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "lib/FilePaths.h"
#include "platform/Folders.h"
#include "platform/gui/Desktop.h"
#include "store/book/Institutions.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/ConversionRuleEditor.h"
#include "ui/dialogs/ConversionRuleList.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/ImportRowsModel.h"
#include "ui/dialogs/InstitutionSettingsDialog.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedTextDelegate.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/ImageCollection.h"
#include "ui/widgets/JobProgress.h"
#include "ui/widgets/Styling.h"
#include "ui/widgets/TableView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace zl {
namespace {

constexpr char16_t kCaption[] = u"Zemlark";
// Program codes stored in outside-program records. BtnEMoneyRelease gets them negated when Shift
// was held, which makes it ask for the program again.
constexpr int kSuicaProgram = 10;
constexpr int kEdyProgram = 20;
// Byte offset of the program code in an outside-program body, and offset of the 32-bit string
// index of its path.
constexpr std::size_t kProgramByteAt = 46;
constexpr std::size_t kProgramPathAt = 56;
// Delay before a handed-over file is tried again while another modal window is up.
constexpr int kHandOverRetryMs = 200;
// Added to a read refusal only when some rows can still be posted.
constexpr char16_t kFaultyRowsLeftOut[] =
    u"\n\n読めない行は記帳しません。ほかの明細は記帳できます。";
// What the review rows hold for the posting buttons.
struct RowCounts {
    int faulty = 0;
    int marked = 0;
    int inBook = 0;      // sound rows whose entry the book holds
    MarkedRows postable; // marked, with an item
};

// One pass tallies faulty, marked and in-book rows. A row can count as both marked and in book.
// The postable figures come from CountMarkedRows.
RowCounts CountRows(const std::vector<StatementRow>& rows) {
    RowCounts counts;
    for (const StatementRow& row : rows) {
        counts.faulty += row.data.State == BankData::kFaulty ? 1 : 0;
        counts.marked += row.data.State == BankData::kMarked ? 1 : 0;
        counts.inBook += row.inBook ? 1 : 0;
    }
    counts.postable = CountMarkedRows(rows);
    return counts;
}

// The room a view's cell keeps around its text.
constexpr int kCellMargin = 14;

// clang-format off
constexpr const char16_t* kHelpPages[] = {u"help_11", u"help_17", u"help_18"};
// Header texts for row 0 of bankGrid_, in column order.
constexpr const char16_t* kInstitutionHeaders[] = {u"番号", u"種別", u"接続する金融機関", u"WebサイトのURL"};
// clang-format on

// The button that acts when the mouse is released over it, knowing whether
// Shift was held.
class ReleaseButton : public QPushButton {
public:
    ReleaseButton(const QString& text, QWidget* parent, std::function<void(bool shift)> onRelease)
        : QPushButton(text, parent), onRelease_(std::move(onRelease)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The position is tested before the base handler runs. A release outside the button, or
        // with another mouse button, calls nothing, and the Shift state is read from the release
        // itself.
        const bool inside = rect().contains(event->position().toPoint());
        QPushButton::mouseReleaseEvent(event);
        if (inside && event->button() == Qt::LeftButton)
            onRelease_((event->modifiers() & Qt::ShiftModifier) != 0);
    }

private:
    std::function<void(bool)> onRelease_;
};

// Room for two wrapped lines of the note, kept whether it shows or not, so
// that the grid and the buttons stay put as it comes, goes and wraps. The
// lines are measured as the label lays them out: the Japanese text falls
// back to a font that is taller than the label's own line spacing.
void ReserveNoteRoom(QLabel& note) {
    // The sample line has a bracket and "Ag" so the measured height covers ascenders and
    // descenders. Two copies joined by a newline are measured as one block, in the label's own
    // alignment.
    const QString line = QStringLiteral("全ての明細が既に家計簿にあります。「2行」(Ag)");
    const QRect twoLines =
        note.fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                        note.alignment().toInt(), line + QLatin1Char('\n') + line);
    const QMargins frame = note.contentsMargins();
    // The contents margins and the label's margin on both sides are added, so the text area itself
    // holds the two lines.
    note.setMinimumHeight(twoLines.height() + frame.top() + frame.bottom() + 2 * note.margin());
}

M_TAG* ProgramRecord(dzCARGO& book, int program) {
    // Returns the first outside-program record whose body carries the code at kProgramByteAt,
    // skipping empty bodies; nullptr when none matches.
    for (M_TAG* record : book.GetRecordArray(RecordKind::OutsideProgram)) {
        const std::span<std::uint8_t> body = ReadFullBody(record);
        if (!body.empty() && body[kProgramByteAt] == program)
            return record;
    }
    return nullptr;
}

std::u16string ProgramPath(dzCARGO& book, M_TAG* record) {
    const std::span<std::uint8_t> body = ReadFullBody(record);
    // The path is looked up in the book's strings by the index stored at kProgramPathAt; an empty
    // body gives an empty path, which BtnEMoneyRelease treats as "no program".
    return body.empty() ? std::u16string() : book.GetString(GetI32(body, kProgramPathAt));
}

} // namespace

TNetBankForm::TNetBankForm(dzCARGO& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("NetBankForm"));
    setWindowTitle(QStringLiteral("電子明細表の取込"));
    // A book with no institution records gets the defaults, so the grid and the type combo have
    // entries on first use.
    if (book_.Records().FindFirstOfKind(RecordKind::Institution) == nullptr)
        AddDefaultInstitutions(book_);
    // The model must exist before BuildControls, which hands it to the review grid and connects to
    // its signals.
    rowsModel_ = new ImportRowsModel(this);
    BuildControls();
    resize(980, 640);
}

TNetBankForm::~TNetBankForm() = default;

void TNetBankForm::SetHandedPath(const std::u16string& path) {
    handedPath_ = path;
    // -1 marks a handed path that FormShow loads once the dialog is up; 0 means the user chooses a
    // file.
    importOnStart_ = path.empty() ? 0 : -1;
}

void TNetBankForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("取り込む口座"), this));
    bankCombo_ = Named(new QComboBox(this), "CmbBank");
    bankCombo_->setMinimumWidth(200);
    top->addWidget(bankCombo_);
    modeButtons_ = new QButtonGroup(this);
    const ImageList& glyphs = TImageForm::Instance().List(ImageListId::NetBankImgListBtn);
    const char* names[] = {"BtnMode0", "BtnMode1", "BtnMode2"};
    const char16_t* captions[] = {u"金融機関から取込", u"電子明細ファイル", u"電子マネーの履歴"};
    QToolButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = MakeSpeedButton(this, names[i], captions[i], true);
        buttons[i]->setIcon(glyphs.Icon(i));
        buttons[i]->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Button ids 0–2 equal the page indices BuildSourcePages adds (institutions, file,
        // electronic money), which lets BtnModeClick use one mode value for both.
        modeButtons_->addButton(buttons[i], i);
        top->addWidget(buttons[i]);
    }
    mode0Button_ = buttons[0];
    mode1Button_ = buttons[1];
    mode2Button_ = buttons[2];
    top->addStretch();
    helpLabel_ =
        Named(new QLabel(QStringLiteral("<u>・使い方はここをクリック</u>"), this), "LblHelp");
    helpLabel_->setStyleSheet(QStringLiteral("color: blue"));
    helpLabel_->setCursor(Qt::PointingHandCursor);
    top->addWidget(helpLabel_);
    layout->addLayout(top);

    // Must run before the connections below, which use typeCombo_ and bankGrid_ created there.
    BuildSourcePages(this);
    layout->addWidget(inputTypePages_);

    auto* source = new QHBoxLayout;
    importButton_ = MakeButton(this, "BtnImport", u"選択した金融機関に接続", true);
    createNewButton_ = MakeButton(this, "BtnCreateNew", u"新規作成", true);
    editBankButton_ = MakeButton(this, "BtnEditBank", u"編集", true);
    source->addWidget(importButton_);
    source->addWidget(createNewButton_);
    source->addWidget(editBankButton_);
    editPanel_ = Named(new QWidget(this), "PnlEdit");
    auto* edit = new QHBoxLayout(editPanel_);
    edit->setContentsMargins(0, 0, 0, 0);
    upButton_ = MakeButton(editPanel_, "BtnUp", u"上へ移動", true);
    downButton_ = MakeButton(editPanel_, "BtnDown", u"下へ移動", true);
    editButton_ = MakeButton(editPanel_, "BtnEdit", u"変更", true);
    removeButton_ = MakeButton(editPanel_, "BtnRemove", u"削除", true);
    reCreateButton_ = MakeButton(editPanel_, "BtnReCreate", u"再作成", true);
    for (QPushButton* button :
         {upButton_, downButton_, editButton_, removeButton_, reCreateButton_})
        edit->addWidget(button);
    // Shown only while BtnEditBankClick's editing is on.
    editPanel_->hide();
    source->addWidget(editPanel_);
    source->addStretch();
    layout->addLayout(source);

    fileLabel_ = Named(new QLabel(this), "FileLabel");
    layout->addWidget(fileLabel_);
    reviewGrid_ = Named(new TableView(this), "Grid");
    reviewGrid_->setModel(rowsModel_);
    // The date, the item and the description shrink to their columns rather
    // than lose their end, a faulty row's line and reason above all.
    auto* fitted = new FittedTextDelegate(reviewGrid_);
    for (const int column :
         {ImportRowsModel::kDate, ImportRowsModel::kItem, ImportRowsModel::kDescription})
        reviewGrid_->setItemDelegateForColumn(column, fitted);
    reviewGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    reviewGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    reviewGrid_->verticalHeader()->hide();
    reviewGrid_->horizontalHeader()->setStretchLastSection(false);
    // Resizes of the viewport reach eventFilter, which lays the columns out again.
    reviewGrid_->viewport()->installEventFilter(this);
    layout->addWidget(reviewGrid_, 1);
    // Adds to the dialog's layout, so it must come after that layout exists; ShowPostingState
    // needs the reason label it creates.
    BuildReviewButtons(this);
    ShowPostingState();
    // A reset (a new read) and a change (marks or items) both alter counts and text widths, so
    // both refresh the posting state and the columns.
    connect(rowsModel_, &QAbstractItemModel::modelReset, this, [this] {
        ShowPostingState();
        LayoutReviewGrid();
    });
    connect(rowsModel_, &QAbstractItemModel::dataChanged, this, [this] {
        ShowPostingState();
        LayoutReviewGrid();
    });

    // On the electronic-money mode, or while the combo is still empty, bankCombo_ is refilled with
    // that mode's account filter.
    connect(modeButtons_, &QButtonGroup::idClicked, this, [this](int id) {
        BtnModeClick(id, true);
        if (id == kElectronicMoney || bankCombo_->count() == 0)
            FillAccountOrderCombo(bankCombo_, id == kElectronicMoney ? 41 : 42, -1);
    });
    connect(bankCombo_, &QComboBox::activated, this, [this] { CmbBankChange(); });
    connect(typeCombo_, &QComboBox::activated, this, [this] { CmbTypeChange(); });
    connect(bankGrid_, &Grid::cellClicked, this, [this](int, int row) { BGridClick(row); });
    connect(importButton_, &QPushButton::clicked, this, [this] { BtnImportClick(); });
    connect(createNewButton_, &QPushButton::clicked, this, [this] { EditInstitution(false); });
    connect(editButton_, &QPushButton::clicked, this, [this] { EditInstitution(true); });
    connect(editBankButton_, &QPushButton::clicked, this, [this] { BtnEditBankClick(); });
    connect(removeButton_, &QPushButton::clicked, this, [this] { BtnRemoveClick(); });
    connect(upButton_, &QPushButton::clicked, this, [this] { MoveInstitution(-1); });
    connect(downButton_, &QPushButton::clicked, this, [this] { MoveInstitution(1); });
    connect(reCreateButton_, &QPushButton::clicked, this, [this] { BtnReCreateClick(); });
}

void TNetBankForm::BuildSourcePages(QWidget* parent) {
    inputTypePages_ = Named(new QStackedWidget(parent), "PageInpType");
    inputTypePages_->setMaximumHeight(160);
    bankGrid_ = MakeGrid(inputTypePages_, "BGrid", 4, 2, 1, 1);
    bankGrid_->SetRowSelect(true);
    for (int col = 0; col < 4; ++col)
        bankGrid_->SetText(col, 0, kInstitutionHeaders[col]);
    inputTypePages_->addWidget(bankGrid_);

    auto* local = MakePanel(inputTypePages_, "TabLocal");
    auto* localLayout = new QVBoxLayout(local);
    localLayout->addWidget(new QLabel(
        QStringLiteral("コンピューターに保存されている電子明細ファイルを取り込みます。"), local));
    auto* type = new QHBoxLayout;
    type->addWidget(Named(new QLabel(QStringLiteral("ファイル形式"), local), "LblType"));
    typeCombo_ = Named(new QComboBox(local), "CmbType");
    typeCombo_->setMinimumWidth(260);
    type->addWidget(typeCombo_);
    type->addStretch();
    localLayout->addLayout(type);
    localLayout->addStretch();
    inputTypePages_->addWidget(local);

    auto* money = MakePanel(inputTypePages_, "TabSheet1");
    auto* moneyLayout = new QVBoxLayout(money);
    suicaButton_ = new ReleaseButton(
        QStringLiteral("交通系カード(Suica、PASMO、TOICA、ICOCAなど)の取込"), money,
        [this](bool shift) { BtnEMoneyRelease(shift ? -kSuicaProgram : kSuicaProgram); });
    suicaButton_->setObjectName(QStringLiteral("BtnSuica"));
    edyButton_ =
        new ReleaseButton(QStringLiteral("Edy、nanaco、WAONの取込"), money, [this](bool shift) {
            BtnEMoneyRelease(shift ? -kEdyProgram : kEdyProgram);
        });
    edyButton_->setObjectName(QStringLiteral("BtnEdy"));
    infoLink_ = Named(new QLabel(money), "LinkInfo");
    infoLink_->setText(
        QStringLiteral("※電子マネーの履歴取込には、ICカードリーダー<a "
                       "href=\"help_creader01\">PaSoRi(SONY製)</a>をご用意ください。"));
    // The link's href is passed as the help page name.
    connect(infoLink_, &QLabel::linkActivated, this,
            [](const QString& page) { OpenHelpPageString(page); });
    moneyLayout->addWidget(suicaButton_);
    moneyLayout->addWidget(edyButton_);
    moneyLayout->addWidget(infoLink_);
    moneyLayout->addStretch();
    inputTypePages_->addWidget(money);
}

void TNetBankForm::BuildReviewButtons(QWidget* parent) {
    auto* row = new QHBoxLayout;
    checkImportButton_ = MakeButton(parent, "CheckImp", u"自動選択", true);
    selectAllButton_ = MakeButton(parent, "SelABtn", u"全て選択", true);
    selectNoneButton_ = MakeButton(parent, "SelNBtn", u"全て解除", true);
    changeItemButton_ = MakeButton(parent, "CngGBtn", u"記帳する品名(費目)を変更", true);
    listButton_ = MakeButton(parent, "ListBtn", u"品名変換リストの編集", true);
    // Two posting buttons share one handler; ShowPostingState enables both alike.
    importButton0_ = MakeButton(parent, "ImportBtn0", u"家計簿に記帳");
    importButton1_ = MakeButton(parent, "ImportBtn1", u"家計簿に記帳");
    closeButton_ = MakeButton(parent, "CloseBtn", u"閉じる", true);
    for (QPushButton* button :
         {checkImportButton_, selectAllButton_, selectNoneButton_, changeItemButton_, listButton_})
        row->addWidget(button);
    row->addStretch();
    // One posting button in sight: the second of the pair stays out of the row.
    importButton1_->hide();
    for (QPushButton* button : {importButton0_, closeButton_})
        row->addWidget(button);
    // A line of its own above the buttons, the whole width, wrapped when
    // it is longer: shown whole at any font size, the buttons in place.
    postingReason_ = Named(new QLabel(parent), "LblPostingReason");
    postingReason_->setWordWrap(true);
    postingReason_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Relies on the QVBoxLayout that BuildControls set on the dialog; the reason line lands above
    // the button row at its bottom.
    auto* review = static_cast<QVBoxLayout*>(layout());
    review->addWidget(postingReason_);
    review->addLayout(row);
    connect(checkImportButton_, &QPushButton::clicked, this, [this] { CheckImpClick(); });
    connect(selectAllButton_, &QPushButton::clicked, this, [this] { MarkAll(true); });
    connect(selectNoneButton_, &QPushButton::clicked, this, [this] { MarkAll(false); });
    connect(changeItemButton_, &QPushButton::clicked, this, [this] { CngGBtnClick(); });
    connect(listButton_, &QPushButton::clicked, this, [this] { ListBtnClick(); });
    connect(importButton0_, &QPushButton::clicked, this, [this] { ImportBtn0Click(); });
    connect(importButton1_, &QPushButton::clicked, this, [this] { ImportBtn0Click(); });
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
}

void TNetBankForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show from the program runs FormShow, not one the window system sends, for instance on
    // restoring from a minimized state.
    if (!event->spontaneous())
        FormShow();
}

void TNetBankForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // A new font changes the measured lines, so the room for the reason line is measured again.
    if (event->type() == QEvent::FontChange && postingReason_ != nullptr)
        ReserveNoteRoom(*postingReason_);
}

void TNetBankForm::FormShow() {
    ReserveNoteRoom(*postingReason_);
    // The accounts are listed before anything that reads the chosen account or its order record.
    FillAccountOrderCombo(bankCombo_, mode_ == kElectronicMoney ? 41 : 42, -1);
    M_TAG* cash = nullptr;
    // The first cash account in the combo, else the first entry, becomes cashAccount_;
    // AddDefaultConversionRules receives it.
    for (int i = 0; i < bankCombo_->count() && cash == nullptr; ++i) {
        M_TAG* account = ComboAccount(bankCombo_, i);
        if (account != nullptr && account->kind == RecordKind::CashAccount)
            cash = account;
    }
    if (cash == nullptr && bankCombo_->count() > 0)
        cash = ComboAccount(bankCombo_, 0);
    cashAccount_ = book_.Records().RefOf(cash);
    // A book without rules gets the usual ones.
    if (book_.Records().FindFirstOfKind(RecordKind::ConversionRule) == nullptr)
        AddDefaultConversionRules(book_, cash);
    // The institution list must be filled before BtnModeClick, which selects a row in it by the
    // remembered id.
    FillInstitutionList();
    // Any mode other than file or electronic money falls back to the institutions page.
    BtnModeClick(mode_ == kStatementFile || mode_ == kElectronicMoney ? mode_ : kInstitutions,
                 true);
    if (mode_ == kStatementFile)
        CmbBankChange();
    reviewGrid_->verticalHeader()->setDefaultSectionSize(reviewGrid_->fontMetrics().height() + 8);
    LayoutReviewGrid();
    bankCombo_->setFocus();
    // Queued so that a handed file is read only once exec's event loop runs and the dialog is on
    // screen.
    if (importOnStart_ != 0)
        QMetaObject::invokeMethod(
            this, [this] { LoadStatementFile(); }, Qt::QueuedConnection);
}

bool TNetBankForm::eventFilter(QObject* watched, QEvent* event) {
    // The grid's room changes with the dialog and with its scroll bar,
    // which taller rows may bring.
    if (watched == reviewGrid_->viewport() && event->type() == QEvent::Resize)
        LayoutReviewGrid();
    return QDialog::eventFilter(watched, event);
}

void TNetBankForm::LayoutReviewGrid() {
    // The number, mark, date, amount and balance columns are set. The item
    // and description columns get what their texts need, then the rest of
    // the width 40 : 60; where the room is short, each gives room down to a
    // few characters, so a faulty row's reason takes the room a short
    // description leaves beside it.
    const QFontMetrics metrics(reviewGrid_->font());
    const int number = metrics.horizontalAdvance(QStringLiteral("番号")) + 5;
    const int mark = metrics.horizontalAdvance(QStringLiteral("適用")) + 5 + 16;
    const int date = metrics.horizontalAdvance(QStringLiteral("0000/00/00")) + kCellMargin;
    const int amount = metrics.horizontalAdvance(QStringLiteral("00,000,000")) + kCellMargin;
    const int balance = metrics.horizontalAdvance(QStringLiteral("000,000,000")) + kCellMargin;
    const int inBook = metrics.horizontalAdvance(QStringLiteral("記帳済")) + kCellMargin;
    const int fewCharacters = FewCharactersWidth(reviewGrid_);
    const auto text = [&](int column, int share) {
        return ShrinkableColumn(ColumnContentWidth(reviewGrid_, column), share, fewCharacters);
    };
    // Entries follow the model's column order; the amount width is used for both amount columns.
    const ColumnFit columns[] = {{number, 0},
                                 {mark, 0},
                                 {date, 0},
                                 text(ImportRowsModel::kItem, 40),
                                 text(ImportRowsModel::kDescription, 60),
                                 {amount, 0},
                                 {amount, 0},
                                 {balance, 0},
                                 {inBook, 0}};
    // The viewport width less 8 px is what the columns share.
    const std::vector<int> widths = FitColumnWidths(columns, reviewGrid_->viewport()->width() - 8);
    for (int col = 0; col < ImportRowsModel::kColumns; ++col)
        reviewGrid_->setColumnWidth(col, widths[static_cast<std::size_t>(col)]);
    // Row heights follow the widths, because how a faulty row wraps depends on its item column's
    // width.
    FitFaultyRowHeights(widths[ImportRowsModel::kItem]);
}

void TNetBankForm::FitFaultyRowHeights(int itemWidth) {
    // A faulty row's line and reason that its item column cannot hold on one
    // line take up to three lines of the grid's font rather than a smaller
    // font; longer ones are fitted and shown whole in the row's hint.
    const int usual = reviewGrid_->verticalHeader()->defaultSectionSize();
    // Up to two more lines on top of the usual height. For example, usual 22 and line spacing 16
    // give a tallest height of 54; the clamp keeps a faulty row between 22 and 54.
    const int tallest = usual + 2 * reviewGrid_->fontMetrics().lineSpacing();
    for (int row = 0; row < rowsModel_->rowCount(); ++row) {
        const StatementRow* shown = rowsModel_->RowAt(row);
        int height = usual;
        if (shown->data.State == BankData::kFaulty)
            height = std::clamp(
                FittedTextDelegate::WrappedRowHeight(
                    *reviewGrid_, rowsModel_->index(row, ImportRowsModel::kItem), itemWidth),
                usual, tallest);
        // Only changed heights are set, so an unchanged grid is not laid out again.
        if (reviewGrid_->rowHeight(row) != height)
            reviewGrid_->setRowHeight(row, height);
    }
}

void TNetBankForm::done(int result) {
    // Every way of closing (Close, Cancel, a given-up posting) passes through done, so the rows
    // are always dropped before the dialog ends.
    rowsModel_->Clear();
    // A book whose posting was given up is opened again: nothing more goes in.
    if (givenUpNotice_.empty())
        WriteRememberedChoices();
    QDialog::done(result);
}

int TNetBankForm::CurrentPage() const {
    return inputTypePages_->currentIndex();
}

M_TAG* TNetBankForm::ChosenAccount() const {
    return ComboAccount(bankCombo_, bankCombo_->currentIndex());
}

M_TAG* TNetBankForm::ChosenOrderRecord() const {
    return ComboRecord(bankCombo_, bankCombo_->currentIndex());
}

M_TAG* TNetBankForm::ChosenInstitution() {
    // A reference to a removed record, or one that now resolves to another kind, gives nullptr.
    M_TAG* record = book_.Records().Resolve(institution_);
    return record != nullptr && record->kind == RecordKind::Institution ? record : nullptr;
}

// --- modes and accounts

void TNetBankForm::BtnModeClick(int mode, bool given) {
    // Page and button both follow the mode. `given` is false only when a file's kind forced the
    // mode, which keeps the create button on the money page.
    QAbstractButton* button = modeButtons_->button(mode);
    button->setChecked(true);
    inputTypePages_->setCurrentIndex(mode);
    // Read before the page changes; the account's pending or stored institution id picks the row
    // or type below.
    const std::int32_t remembered = RememberedOf(ChosenOrderRecord()).institution;
    createNewButton_->setVisible(mode != kElectronicMoney || !given);
    editBankButton_->setVisible(mode == kInstitutions);
    if (mode == kInstitutions) {
        importButton_->setText(QStringLiteral("選択した金融機関に接続"));
        SelectInstitutionRow(remembered);
        return;
    }
    importButton_->setText(QStringLiteral("取り込むファイルを選択"));
    // Leaving the institutions page closes the edit panel and resets its button label.
    if (!editPanel_->isHidden())
        BtnEditBankClick();
    if (mode == kStatementFile && given) {
        int entry = 0;
        // The last type entry whose record id matches wins; with no match, entry 0 (OFX) is
        // chosen. Entry 0 is skipped because it carries no record.
        for (int i = 1; i < typeCombo_->count(); ++i) {
            if (M_TAG* record = ComboRecord(typeCombo_, i);
                record != nullptr && record->id == remembered)
                entry = i;
        }
        typeCombo_->setCurrentIndex(entry);
        CmbTypeChange();
    } else if (mode == kElectronicMoney) {
        // Electronic-money histories are read without an institution layout.
        institution_ = {};
    }
}

void TNetBankForm::CmbBankChange() {
    // Only while idle_, that is before a postable read is on screen or after posting, does a new
    // account switch to its remembered mode. Modes are stored as page + 1, so 0 means "none" and
    // 1–3 map to pages 0–2.
    if (idle_) {
        const std::int32_t remembered = RememberedOf(ChosenOrderRecord()).mode;
        if (remembered >= 1 && remembered <= 3)
            BtnModeClick(remembered - 1, true);
    }
    // Rows are marked again against the newly chosen account.
    CheckImpClick();
}

// The choice is kept here and written into the account's order record by
// the posting's one change, or as the dialog closes: choosing a file changes
// nothing in the book, so that the posting after it is the one save.
void TNetBankForm::RememberChoice() {
    M_TAG* order = ChosenOrderRecord();
    if (ReadFullBody(order).empty())
        return;
    // Keyed by the order record's id, so a later choice for the same account replaces an earlier
    // one.
    pendingChoices_[order->id] = {book_.Records().RefOf(order), CurrentPage() + 1, institution_};
}

TNetBankForm::RememberedChoice TNetBankForm::RememberedOf(M_TAG* order) {
    const std::span<std::uint8_t> body = ReadFullBody(order);
    if (body.empty())
        return {};
    // A pending choice counts only while its reference still resolves to this very record;
    // otherwise the values stored in the body are used.
    if (const auto pending = pendingChoices_.find(order->id); pending != pendingChoices_.end())
        if (book_.Records().Resolve(pending->second.order) == order)
            return {pending->second.mode, InstitutionId(pending->second.institution)};
    return {GetI32(body, AccountOrder::kImportModeAt), GetI32(body, AccountOrder::kInstitutionAt)};
}

std::int32_t TNetBankForm::InstitutionId(const TagRef& ref) {
    M_TAG* record = book_.Records().Resolve(ref);
    return record != nullptr && record->kind == RecordKind::Institution ? record->id : 0;
}

void TNetBankForm::WriteRememberedChoices() {
    // Only order records whose mode or institution differ are written and marked dirty. Records
    // whose body is gone are skipped, and the map is emptied either way.
    for (const auto& [id, choice] : pendingChoices_) {
        M_TAG* order = book_.Records().Resolve(choice.order);
        const std::span<std::uint8_t> body = ReadFullBody(order);
        const std::int32_t institution = InstitutionId(choice.institution);
        if (body.empty() || (GetI32(body, AccountOrder::kImportModeAt) == choice.mode &&
                             GetI32(body, AccountOrder::kInstitutionAt) == institution))
            continue;
        PutI32(&body[AccountOrder::kImportModeAt], choice.mode);
        PutI32(&body[AccountOrder::kInstitutionAt], institution);
        order->MarkDirty();
    }
    pendingChoices_.clear();
}

// --- institutions

void TNetBankForm::FillInstitutionList() {
    typeCombo_->clear();
    // Entry 0 is OFX with no record; each CSV institution follows with its record pointer stored
    // as an integer, which CmbTypeChange turns back into the pointer.
    typeCombo_->addItem(QStringLiteral("OFXファイル"), QVariant::fromValue<qulonglong>(0));
    const std::vector<M_TAG*> records = InstitutionRecords(book_);
    // One header row, one row per record and one blank row at the end, which is cleared here.
    // MoveInstitution relies on that blank row to stop at the last entry.
    bankGrid_->SetRowCount(static_cast<int>(records.size()) + 2);
    for (int col = 0; col < 4; ++col)
        bankGrid_->SetText(col, static_cast<int>(records.size()) + 1, QString());
    int row = 1;
    for (M_TAG* record : records) {
        const std::optional<InstitutionRecord> institution = ReadInstitution(record);
        if (!institution)
            continue;
        const bool csv = institution->fileType == InstitutionRecord::kCsv;
        if (csv) {
            typeCombo_->addItem(QText(institution->name) + QStringLiteral("(CSV形式)"));
            typeCombo_->setItemData(typeCombo_->count() - 1,
                                    QVariant::fromValue(reinterpret_cast<qulonglong>(record)),
                                    Qt::UserRole);
        }
        bankGrid_->SetText(0, row, QString::number(row));
        bankGrid_->SetText(1, row, csv ? QStringLiteral("CSV") : QStringLiteral("OFX"));
        bankGrid_->SetText(2, row, institution->name);
        bankGrid_->SetText(3, row, InstitutionAddress(book_, *institution));
        bankGrid_->SetObjectPointer(0, row, record);
        ++row;
    }
    const QFontMetrics metrics(bankGrid_->font());
    bankGrid_->SetColWidth(0, metrics.horizontalAdvance(QStringLiteral("番号")) + 5);
    bankGrid_->SetColWidth(1, metrics.horizontalAdvance(QStringLiteral("種別")) + 5);
    bankGrid_->SetColWidth(2,
                           metrics.horizontalAdvance(QStringLiteral("　接続する金融機関　")) + 4);
    // The address column takes what the other three leave, and never less than 100 px.
    bankGrid_->SetColWidth(3, std::max(100, bankGrid_->viewport()->width() - 4 -
                                                bankGrid_->ColWidth(0) - bankGrid_->ColWidth(1) -
                                                bankGrid_->ColWidth(2)));
}

void TNetBankForm::SelectInstitutionRow(std::int32_t recordId) {
    // Row 1 is the fallback when no row holds the id. BGridClick keeps institution_ in step with
    // the selection.
    int selected = 1;
    for (int row = 1; row < bankGrid_->RowCount(); ++row) {
        if (M_TAG* record = bankGrid_->ObjectPointer<M_TAG>(0, row);
            record != nullptr && record->id == recordId)
            selected = row;
    }
    bankGrid_->SetCurrentCell(0, selected);
    BGridClick(selected);
}

void TNetBankForm::BGridClick(int row) {
    institution_ = book_.Records().RefOf(bankGrid_->ObjectPointer<M_TAG>(0, row));
}

void TNetBankForm::BtnImportClick() {
    if (CurrentPage() == kInstitutions)
        ConnectInstitution();
    else
        ChooseStatementFile();
}

void TNetBankForm::ConnectInstitution() {
    // The grid's current row is read first, so the choice remembered and the site opened are the
    // row in sight.
    BGridClick(bankGrid_->Row());
    RememberChoice();
    const std::optional<InstitutionRecord> institution = ReadInstitution(ChosenInstitution());
    if (!institution)
        return;
    const std::u16string address = InstitutionAddress(book_, *institution);
    // Only web addresses are opened: the address comes from the book.
    const QString text = QText(address);
    // The test ignores case; any other address is not opened, and nothing is shown.
    if (text.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive) ||
        text.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        OpenWebAddress(address);
}

void TNetBankForm::ChooseStatementFile() {
    RememberChoice();
    FileDialogRequest request{
        FileDialogRequest::Kind::Open,
        u"インポートするファイルを開く",
        platform::DocumentsFolder(),
        {},
        u"CSVファイル(*.csv)|*.csv|OFXファイル(*.ofx)|*.ofx|全てのファイル(*.*)|*.*",
        true};
    // Outside the money page, any chosen institution gives the CSV title and filter, and none
    // gives OFX.
    if (CurrentPage() != kElectronicMoney) {
        const bool csv = ChosenInstitution() != nullptr;
        request.title += csv ? u"(CSV形式)" : u"(OFX形式)";
        request.filter = csv ? u"CSVファイル(*.csv)|*.csv|全てのファイル(*.*)|*.*"
                             : u"OFXファイル(*.ofx)|*.ofx|全てのファイル(*.*)|*.*";
    }
    const std::optional<ChosenFile> chosen = AskFileAndEncoding(this, request);
    if (!chosen)
        return;
    filePath_ = chosen->path;
    encoding_ = chosen->encoding;
    // The user's file and encoding now come first: LoadStatementFile uses filePath_ rather than
    // the handed path.
    importOnStart_ = 0;
    LoadStatementFile();
}

void TNetBankForm::CmbTypeChange() {
    const auto record = reinterpret_cast<M_TAG*>(typeCombo_->currentData().value<qulonglong>());
    institution_ = book_.Records().RefOf(record);
    importButton_->setEnabled(true);
    // Reloads only when a file is loaded but not postable, such as the CSV that waited for a type
    // to be chosen; a postable read is kept.
    if (!filePath_.empty() && !readPostable_)
        LoadStatementFile();
}

void TNetBankForm::BtnEditBankClick() {
    const bool editing = editPanel_->isHidden();
    editPanel_->setVisible(editing);
    editBankButton_->setText(editing ? QStringLiteral("編集完了") : QStringLiteral("編集"));
}

void TNetBankForm::EditInstitution(bool existing) {
    // Editing needs a record in the current row; creating passes nullptr. The list is refilled
    // only when the editor is accepted.
    M_TAG* record = existing ? bankGrid_->ObjectPointer<M_TAG>(0, bankGrid_->Row()) : nullptr;
    if (existing && record == nullptr)
        return;
    TEditWebBankForm editor(book_, record, this);
    editor.setFont(font());
    if (editor.exec() == QDialog::Accepted)
        FillInstitutionList();
}

void TNetBankForm::BtnRemoveClick() {
    M_TAG* record = bankGrid_->ObjectPointer<M_TAG>(0, bankGrid_->Row());
    if (record == nullptr ||
        ShowMessageBox(u"削除します。よろしいですか？", kCaption, kMessageAskYesNo) != 1)
        return;
    // The id is kept before the record is deleted, because it is needed to find the accounts that
    // remembered it.
    const std::int32_t id = record->id;
    const dzCARGO::ChangeScope scope(book_);
    DeleteInstitution(book_, record);
    for (int i = 0; i < bankCombo_->count(); ++i) {
        M_TAG* order = ComboRecord(bankCombo_, i);
        const std::span<std::uint8_t> body = ReadFullBody(order);
        // Accounts in the combo that remembered this institution are set back to 0, within the
        // same change scope as the deletion.
        if (!body.empty() && GetI32(body, AccountOrder::kInstitutionAt) == id) {
            PutI32(&body[AccountOrder::kInstitutionAt], 0);
            order->MarkDirty();
        }
    }
    institution_ = {};
    FillInstitutionList();
    SelectInstitutionRow(0);
}

void TNetBankForm::MoveInstitution(int step) {
    const int row = bankGrid_->Row();
    M_TAG* record = bankGrid_->ObjectPointer<M_TAG>(0, row);
    M_TAG* other = bankGrid_->ObjectPointer<M_TAG>(0, row + step);
    // The header and the blank last row hold no record, so the first row cannot move up and the
    // last cannot move down.
    if (record == nullptr || other == nullptr)
        return;
    // The list order of the records is the institutions' order.
    if (step < 0)
        book_.PlaceRecordBefore(record, other);
    else
        book_.PlaceRecordBefore(other, record);
    FillInstitutionList();
    bankGrid_->SetCurrentCell(0, row + step);
    BGridClick(row + step);
}

void TNetBankForm::BtnReCreateClick() {
    // Nothing happens unless the grid lists at least one institution and the user agrees.
    if (bankGrid_->ObjectPointer<M_TAG>(0, 1) == nullptr ||
        ShowMessageBox(u"取込設定を再作成します。\nよろしいですか？", kCaption, kMessageAskYesNo) !=
            1)
        return;
    const dzCARGO::ChangeScope scope(book_);
    std::vector<std::int32_t> deleted;
    // Only built-in institutions are deleted and then added again; the user's own records stay.
    for (M_TAG* record : InstitutionRecords(book_)) {
        if (const auto institution = ReadInstitution(record);
            institution && institution->IsBuiltIn()) {
            deleted.push_back(record->id);
            DeleteInstitution(book_, record);
        }
    }
    // Only the accounts that remembered a deleted institution forget it.
    for (int i = 0; i < bankCombo_->count(); ++i) {
        M_TAG* order = ComboRecord(bankCombo_, i);
        const std::span<std::uint8_t> body = ReadFullBody(order);
        if (!body.empty() &&
            std::ranges::find(deleted, GetI32(body, AccountOrder::kInstitutionAt)) !=
                deleted.end()) {
            PutI32(&body[AccountOrder::kInstitutionAt], 0);
            order->MarkDirty();
        }
    }
    institution_ = {};
    AddDefaultInstitutions(book_);
    FillInstitutionList();
    SelectInstitutionRow(0);
}

// --- electronic money

void TNetBankForm::BtnEMoneyRelease(int program) {
    // A negative code means Shift was held: the stored path is dropped and the user is led to
    // choose a history file.
    const bool askAgain = program < 0;
    program = std::abs(program);
    std::u16string path = ProgramPath(book_, ProgramRecord(book_, program));
    if (askAgain || path.empty() || !QFileInfo::exists(QText(path)))
        path.clear();
    if (path.empty()) {
        // The card readers' programs run on Windows: what one wrote, its
        // history file, is read here.
        const std::u16string reader = program == kSuicaProgram ? u"SFCardViewer2" : u"Felica2Money";
        if (ShowMessageBox(u"ICカードの履歴を読み取るプログラム（" + reader +
                               u"）は Windows で動くプログラムです。\n\n"
                               u"そのプログラムが書き出した履歴ファイル（CSV）があれば、"
                               u"選んで取り込めます。\n\n履歴ファイルを選びますか？",
                           kCaption, kMessageAskYesNo) == 1)
            ChooseStatementFile();
        return;
    }
    // A program named by the book itself runs only when the user agrees.
    if (!approvedPrograms_.contains(QText(path))) {
        if (ShowMessageBox(u"次のプログラムを起動します。よろしいですか？\n\n" + path, kCaption,
                           kMessageAskYesNo) != 1)
            return;
        approvedPrograms_.append(QText(path));
    }
    platform::StartProgram(path, {});
    if (program == kSuicaProgram)
        importButton_->setFocus();
    RememberChoice();
}

// --- reading

void TNetBankForm::WMImportFile(const QString& path) {
    // Files are queued in arrival order; all of them are taken once no other modal window is up.
    heldHandOvers_.append(path);
    TakePendingHandOvers();
}

// A file handed over while a question or another dialog is up waits: the
// rows under review must not change beneath it.
void TNetBankForm::TakePendingHandOvers() {
    while (!heldHandOvers_.isEmpty()) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != this) {
            // Tried again every 200 ms until the other modal window closes; files left in the
            // queue wait in order.
            QTimer::singleShot(kHandOverRetryMs, this, [this] { TakePendingHandOvers(); });
            return;
        }
        // Each handed file is loaded as a handed path, with no encoding chosen.
        importOnStart_ = -1;
        handedPath_ = heldHandOvers_.takeFirst().toStdU16String();
        LoadStatementFile();
    }
}

void TNetBankForm::LoadStatementFile() {
    if (importOnStart_ != 0) {
        // A file handed over comes with no choice of encoding.
        filePath_ = handedPath_;
        // Encoding 0 is passed for a handed file.
        encoding_ = 0;
    }
    switch (StatementFileKindOf(filePath_)) {
    case StatementFileKind::Ofx:
        // An OFX file needs no layout: the type combo goes back to OFX, and a file handed in on
        // the money page moves to the file page.
        institution_ = {};
        typeCombo_->setCurrentIndex(0);
        if (CurrentPage() == kElectronicMoney)
            BtnModeClick(kStatementFile, false);
        break;
    case StatementFileKind::Csv: {
        // No answer means the file could not be read as CSV and is refused. true means a card
        // history, which moves to the money page.
        const std::optional<bool> card = IsCardHistory(MString(filePath_), encoding_);
        if (!card) {
            ShowMessageBox(RefusedFileMessage(filePath_), nullptr, kMessageInfo);
            return;
        }
        if (*card) {
            BtnModeClick(kElectronicMoney, true);
        } else if (ChosenInstitution() == nullptr) {
            // The earlier file's rows go, so that choosing the type reads this one.
            ForgetRead();
            BtnModeClick(kStatementFile, false);
            ShowMessageBox(kChooseCsvTypeMessage, nullptr, kMessageInfo);
            typeCombo_->setFocus();
            typeCombo_->showPopup();
            return;
        }
        break;
    }
    case StatementFileKind::Refused:
        ShowMessageBox(RefusedFileMessage(filePath_), nullptr, kMessageInfo);
        return;
    }
    // A copy is kept beside the book before the file is read.
    KeepStatementCopy(filePath_, book_.BookPath().Str());
    ReadStatement();
}

void TNetBankForm::ReadStatement() {
    // Held in an optional so the progress window can be closed before any message box below.
    std::optional<JobProgress> progress(std::in_place, this, QStringLiteral("明細の取り込み"), 1);
    progress->SetCaption(QStringLiteral("明細を読み込んでいます…"));
    // Path, layout and encoding are taken into locals before RunAside, so the aside work reads no
    // widget.
    const MString path(filePath_);
    const bool eMoney = CurrentPage() == kElectronicMoney;
    const std::optional<InstitutionRecord> layout =
        eMoney ? std::nullopt : ReadInstitution(ChosenInstitution());
    const int encoding = encoding_;
    StatementRead read;
    // The file is read beside the window, which keeps painting: the readers
    // touch neither the book nor the window.
    const bool whole = progress->RunAside([&] {
        // The money page reads a card history; a CSV layout reads a CSV; anything else is read as
        // OFX.
        if (eMoney)
            read = ReadEMoneyHistory(path, encoding);
        else if (layout && layout->fileType == InstitutionRecord::kCsv)
            read = ReadInstitutionCsv(path, *layout, encoding);
        else
            read = ReadOfxStatement(path);
    });
    progress->SetCaption(QStringLiteral("明細を確かめています…"));
    // A stop during the read or while the rows are prepared against the chosen account leaves
    // nothing loaded.
    if (!whole || !PrepareStatementRows(book_, ChosenAccount(), read.rows, progress->Callback())) {
        // Cancelled: the file is left unread, as before it was chosen.
        ForgetRead();
        return;
    }
    if (read.info)
        statementInfo_ = *read.info;
    fileNote_ = read.fileNote;
    newestFirst_ = read.newestFirst;
    progress.reset();
    // The refusal lists the faulty rows, before the grid takes them.
    const std::u16string refusal = ReadRefusal(read);
    // Postable when the file read cleanly, or when its only faults are row faults and at least one
    // row is sound. For example, 10 rows with 2 faulty are postable; 10 rows all faulty are not.
    const bool postable = read.result == StatementError::kNone ||
                          (StatementError::IsRowFault(read.result) &&
                           std::ranges::any_of(read.rows, [](const StatementRow& row) {
                               return row.data.State != BankData::kFaulty;
                           }));
    readPostable_ = postable;
    // A new read starts with nothing posted, so the "rows posted" reasons do not carry over.
    lastPosted_ = 0;
    rowsModel_->SetRows(std::move(read.rows), read.numberedByTransaction);
    ShowReadOutcome(refusal, postable);
    // Stays off until MarkAll turns it on again.
    checkImportButton_->setEnabled(false);
}

void TNetBankForm::ForgetRead() {
    fileNote_.clear();
    readPostable_ = false;
    lastPosted_ = 0;
    rowsModel_->SetRows({});
}

void TNetBankForm::ShowPostingState() {
    const RowCounts counts = CountRows(rowsModel_->Rows());
    // The same test CanPost makes, so the buttons and ImportBtn0Click agree.
    const bool canPost = readPostable_ && counts.postable.postable > 0;
    importButton0_->setEnabled(canPost);
    importButton1_->setEnabled(canPost);
    // Sound rows the book does not hold yet: what is left to post.
    const int left = rowsModel_->rowCount() - counts.faulty - counts.inBook;
    QString reason;
    // The first matching case wins, so order matters. For example, with 10 rows, 2 faulty, 3 in
    // the book, 5 just posted and none marked, left is 5 and the text reports 5 rows posted and 5
    // left to check.
    if (!readPostable_ && rowsModel_->Empty())
        reason = QStringLiteral("明細を読み込むと記帳できます。");
    else if (!readPostable_ || counts.faulty == rowsModel_->rowCount())
        reason = QStringLiteral("このファイルには記帳できる明細がありません。別のファイルを選んでく"
                                "ださい。");
    else if (!canPost && lastPosted_ > 0 && left > 0)
        reason = QStringLiteral("%1行を記帳しました。残りの%2行はチェックを付けると記帳できます。")
                     .arg(lastPosted_)
                     .arg(left);
    else if (!canPost && lastPosted_ > 0 && counts.faulty > 0)
        reason = QStringLiteral("%1行を記帳しました。「取込みません」の%2行は記帳しません。")
                     .arg(lastPosted_)
                     .arg(counts.faulty);
    else if (!canPost && lastPosted_ > 0)
        reason =
            QStringLiteral("%1行を記帳しました。全ての明細が家計簿にあります。").arg(lastPosted_);
    else if (!canPost && counts.marked > 0)
        reason =
            QStringLiteral("チェックした明細に品名がありません。品名(費目)を変更してください。");
    else if (!canPost && left == 0)
        reason = QStringLiteral("全ての明細が既に家計簿にあります。");
    else if (!canPost)
        reason = QStringLiteral("記帳する明細の「選択」欄にチェックを付けてください。");
    else if (counts.postable.inBook > 0)
        reason =
            QStringLiteral("チェックした明細のうち%1行は記帳済です。記帳すると二重になります。")
                .arg(counts.postable.inBook);
    else if (counts.faulty > 0)
        reason = QStringLiteral("「取込みません」の%1行は記帳しません。ほかの明細は記帳できます。")
                     .arg(counts.faulty);
    postingReason_->setText(reason);
}

bool TNetBankForm::CanPost() const {
    // ImportBtn0Click checks this again, since the buttons' state is refreshed only by model
    // signals.
    return readPostable_ && CountMarkedRows(rowsModel_->Rows()).postable > 0;
}

std::u16string TNetBankForm::ReadRefusal(const StatementRead& read) {
    // Empty when the file read cleanly; otherwise the fault message followed by the list of faulty
    // rows.
    if (read.result == StatementError::kNone)
        return {};
    std::u16string message = StatementFaultMessage(read.result, read.errorPlace);
    const std::u16string faults = StatementFaultList(read);
    if (!faults.empty())
        message += u"\n\n" + faults;
    return message;
}

void TNetBankForm::ShowReadOutcome(const std::u16string& refusal, bool postable) {
    const QString prefix = QStringLiteral("  取込ファイル: ");
    const QFontMetrics metrics(fileLabel_->font());
    // The path is shortened in the middle to fit the label, keeping at least 80 px for it.
    QString label =
        prefix +
        metrics.elidedText(QText(filePath_), Qt::ElideMiddle,
                           std::max(80, fileLabel_->width() - metrics.horizontalAdvance(prefix)));
    // Statement details are added only when no institution layout was used.
    if (ChosenInstitution() == nullptr)
        label += QStringLiteral("\n") + QText(statementInfo_);
    if (!fileNote_.empty())
        label += QStringLiteral("\n  ") + QText(fileNote_);
    fileLabel_->setText(label);
    if (!refusal.empty())
        ShowMessageBox(postable ? refusal + kFaultyRowsLeftOut : refusal, kCaption, kMessageInfo);
    // A postable read ends idle_, so changing the account no longer switches the mode. The source
    // name is fixed now for the posting question.
    if (postable) {
        idle_ = false;
        sourceName_ = SourceName();
    }
    closeButton_->setText(postable ? QStringLiteral("キャンセル") : QStringLiteral("閉じる"));
    if (postable)
        importButton0_->setFocus();
}

std::u16string TNetBankForm::SourceName() {
    // An institution gives its name plus its format; otherwise the page decides.
    if (const std::optional<InstitutionRecord> institution = ReadInstitution(ChosenInstitution()))
        return institution->name +
               (institution->fileType == InstitutionRecord::kOfx ? u"(OFX)" : u"(CSV)");
    switch (CurrentPage()) {
    case kStatementFile:
        return typeCombo_->currentText().toStdU16String();
    case kElectronicMoney:
        return u"電子マネー";
    default:
        return u"OFX";
    }
}

// --- review and posting

void TNetBankForm::CheckImpClick() {
    if (rowsModel_->Empty())
        return;
    // Rows are marked against the chosen account; the check button stays off until MarkAll.
    AutoSelectRows(book_, ChosenAccount(), rowsModel_->Rows());
    rowsModel_->RowsChanged();
    checkImportButton_->setEnabled(false);
}

void TNetBankForm::MarkAll(bool marked) {
    if (rowsModel_->Empty())
        return;
    rowsModel_->MarkAll(marked);
    checkImportButton_->setEnabled(true);
}

void TNetBankForm::CngGBtnClick() {
    StatementRow* row = rowsModel_->RowAt(reviewGrid_->currentIndex().row());
    // Only a row with an item can change it. When the editor returns a result, the conversion
    // rules are applied to all rows again.
    if (row != nullptr && row->data.Item != nullptr) {
        if (ShowXcngGoodsDialog(this, book_, nullptr, &row->data) != nullptr)
            ApplyConversionRules(book_, rowsModel_->Rows());
        rowsModel_->RowsChanged();
    }
    reviewGrid_->setFocus();
}

void TNetBankForm::ListBtnClick() {
    TConvGoodsForm list(book_, this);
    list.setFont(font());
    list.exec();
    // Rules may have changed in the list, so every row is converted again whatever the list
    // returned.
    ApplyConversionRules(book_, rowsModel_->Rows());
    rowsModel_->RowsChanged();
    reviewGrid_->setFocus();
}

void TNetBankForm::ImportBtn0Click() {
    M_TAG* account = ChosenAccount();
    // Goes by the same counts as the buttons and needs a chosen account.
    if (!CanPost() || account == nullptr)
        return;
    if (ShowMessageBox(PostingQuestion(sourceName_, book_.Accounts().GetAccountName(account->id),
                                       CountMarkedRows(rowsModel_->Rows()), fileNote_),
                       kCaption, kMessageAskYesNo) != 1)
        return;
    PostingOutcome outcome;
    {
        // The rows go into the book from the first on: no cancel.
        JobProgress progress(this, QStringLiteral("明細を取り込んでいます…"), 1);
        progress.BeginWriting();
        // The callback writes the remembered choices as part of the posting's change, so the
        // posting stays one save.
        outcome = PostStatementRows(book_, account, rowsModel_->Rows(), newestFirst_,
                                    progress.Callback(), [this] { WriteRememberedChoices(); });
    }
    if (outcome.givenUp) {
        // The book goes back to its file, under the rows and records this
        // dialog holds: it closes, and whoever opened it tells the user
        // once the book is opened again.
        givenUpNotice_ = outcome.givenUpNotice;
        reject();
        return;
    }
    // lastPosted_ keeps its old value when nothing new went in.
    if (outcome.posted > 0)
        lastPosted_ = outcome.posted;
    rowsModel_->RowsChanged();
    // Posting ends the review, so choosing another account may switch mode again.
    idle_ = true;
    if (outcome.posted == 0)
        return;
    imported_ = 1;
    importOnStart_ = 0;
    closeButton_->setText(QStringLiteral("閉じる"));
    // A failed save has been told by the book; success is told only when true.
    if (book_.ReferenceMode())
        ShowMessageBox(kPostedNotWrittenMessage, kCaption, kMessageInfo);
    else if (outcome.saved)
        ShowMessageBox(kPostedMessage, kCaption, kMessageInfo);
}

bool RunNetBankImport(QWidget* owner, dzCARGO& book, int mode, const std::u16string& handedPath,
                      const std::function<void(TNetBankForm*)>& whileOpen) {
    // The form takes the owner's font. whileOpen gets the form before exec and nullptr after it,
    // so a caller holds the pointer only while the dialog runs.
    TNetBankForm form(book, owner);
    if (owner != nullptr)
        form.setFont(owner->font());
    form.SetMode(mode);
    form.SetHandedPath(handedPath);
    if (whileOpen)
        whileOpen(&form);
    form.exec();
    if (whileOpen)
        whileOpen(nullptr);
    // True only when a posting put rows into the book.
    return form.Imported() == 1;
}

} // namespace zl
