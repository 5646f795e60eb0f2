/*
 * The budget page shows the current book's item rows against month columns for the displayed year
 * and lets the user type each item's amount per month. itemRows_ holds the rows derived from the
 * book's item tree, and FillBudgetValues rebuilds table_ from the book and those rows; the grid's
 * text source and draw hook read table_ directly, so the grid keeps no texts of its own. Typed
 * amounts go through the grid's editor into CommitBudgetEdit, which writes them to the book's
 * ledger. built_ stays false until RefreshBudgetPage runs on Enter, and the filling, the tool
 * buttons and BookChanged all do nothing until then.
 */
#include "ui/pages/BudgetPage.h"

#include "lib/AppUtils.h"
#include "lib/Tree.h"
#include "platform/gui/Desktop.h"
#include "store/book/SummaryTable.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/FixedChargesDialog.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/ImageCollection.h"
#include "ui/widgets/Styling.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zl {
namespace {

constexpr int kFirstMonth = BudgetTable::kFirstMonthColumn;
constexpr int kLastMonth = BudgetTable::kLastMonthColumn;
constexpr int kFirstItemRow = BudgetTable::kFirstItemRow;
// Used both as the help button's tag and as the topic passed to ShowContextHelp.
constexpr int kHelpTopic = 710;
// Maximum length of text the amount editor accepts.
constexpr int kEditorLimit = 32;
// Depth at which the label indent stops growing; nodes this deep also get no open/closed mark.
constexpr int kDeepestIndent = 5;
// Indexes into the main image list for the mark drawn before an opened or closed item.
constexpr int kOpenImage = 2;
constexpr int kClosedImage = 1;
constexpr unsigned kSingleLine = kDtVCenter | kDtSingleLine | kDtNoPrefix;
constexpr const char16_t* kCaption = u"Zemlark";

// The following questions are put through Ask before a tool button changes the book; only a yes
// answer lets the change go on.
constexpr std::u16string_view kCopyStartQuestion =
    u"年度開始月の数値を全ての月に上書きコピーします。\nよろしいですか？";
constexpr std::u16string_view kCopyNextQuestion =
    u"選択している月の数値を次月に上書きコピーします。\nよろしいですか？";
constexpr std::u16string_view kAddFixedQuestion =
    u"表示年(年度)の固定費を加算します。\nよろしいですか？";
constexpr std::u16string_view kClearQuestion =
    u"現在表示している年(年度)の予算を全て消去します。\n\nよろしいですか？";
// Tooltip of the amount editor while it is open.
constexpr std::u16string_view kEditorHint =
    u"編集を完了するには[Enter]キーを押すか、他のセルをクリックしてください。"
    u"編集をキャンセルする場合は[ESC]キーを押してください。";
// Shown in the panel under the grid by RefreshBudgetPage.
constexpr std::u16string_view kHelpText =
    u"・金額を入力するには、セルをクリックするか[F2]キーを押してください。"
    u"[Enter]キーで入力確定、[ESC]キーでキャンセルできます。\n"
    u"・品名のクリックまたは[Shift]+[Enter]キーで下位の品名を表示します。\n"
    u"・下位の品名に金額を入力するとその合計を上位品名の金額に合算して集計します。";

// Inclusive range, so column 0, the item label column, is never a month column.
bool IsMonthColumn(int col) {
    return col >= kFirstMonth && col <= kLastMonth;
}

// A navigation button with a tooltip, appended to the page's toolbar.
QToolButton* AddToolButton(QToolBar* bar, const char* name, std::u16string_view text,
                           std::u16string_view hint) {
    QToolButton* button = MakeNavButton(bar, name, text);
    button->setToolTip(QText(hint));
    bar->addWidget(button);
    return button;
}

} // namespace

// The toolbar must exist before MakeToolBar, which adds its buttons to it. The grid starts with
// kFirstItemRow + 1 rows, the same minimum FillBudgetValues keeps.
BudgetPage::BudgetPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetBudget"));
    scheme_ = CurrentColorScheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolBar_ = Named(new QToolBar(this), "BudgetToolBar");
    MakeToolBar();
    budgetGrid_ = MakeGrid(this, "BgtGrid", BudgetTable::kColumns, kFirstItemRow + 1, kFirstItemRow,
                           kFirstMonth);
    budgetPanel_ = MakePanel(this, "BudgetPanel");
    budgetLabel_ = Named(new QLabel(budgetPanel_), "BudgetLabel");
    budgetLabel_->setWordWrap(true);
    auto* panelLayout = new QVBoxLayout(budgetPanel_);
    panelLayout->setContentsMargins(8, 4, 8, 4);
    panelLayout->addWidget(budgetLabel_);
    column->addWidget(toolBar_);
    column->addWidget(budgetGrid_, 1);
    column->addWidget(budgetPanel_);

    // Texts are read from table_ at paint time, so replacing table_ changes what the grid shows
    // without copying any text.
    budgetGrid_->Model().SetTextSource(
        [this](int col, int row) { return QText(table_.Text(col, row)); });
    budgetGrid_->SetDrawCellHook(
        [this](QPainter& painter, const GridCell& cell) { BgtGridDrawCell(painter, cell); });
    // The grid's filter delivers key presses and the viewport's delivers resizes; both arrive in
    // eventFilter.
    budgetGrid_->installEventFilter(this);
    budgetGrid_->viewport()->installEventFilter(this);
    connect(budgetGrid_, &Grid::cellClicked, this, &BudgetPage::CellClicked);
}

// Detaching here stops the book from notifying a page that no longer exists.
BudgetPage::~BudgetPage() {
    if (Book() != nullptr)
        Book()->RemoveListener(this);
}

void BudgetPage::MakeToolBar() {
    closeAllButton_ =
        AddToolButton(toolBar_, "SpeedButton16", u"階層を全て閉じる", u"階層を全て閉じる");
    toolBar_->addSeparator();
    copyStartButton_ = AddToolButton(toolBar_, "ToolButton3", u"開始月を全月にコピー",
                                     u"年度開始月の金額を全ての月にコピーします。");
    copyNextButton_ = AddToolButton(toolBar_, "FixedBtnCopyNext", u"次月にコピー",
                                    u"選択している月の金額を次月にコピーします。");
    addFixedButton_ = AddToolButton(toolBar_, "ToolButton5", u"固定費を加算",
                                    u"表示年(年度)の固定費を予算に加算します。");
    clearYearButton_ = AddToolButton(toolBar_, "ToolButton1", u"予算を消去",
                                     u"表示している年(年度)の予算を全て消去します。");
    toolBar_->addSeparator();
    fixedChargesButton_ =
        AddToolButton(toolBar_, "ToolButtonFixedCharges", u"固定費の設定", u"固定費を設定します。");
    helpButton_ = AddToolButton(toolBar_, "ToolButtonBudgetHelp", u"ヘルプ",
                                u"オンラインヘルプを表示します。");
    SetTagOf(helpButton_, kHelpTopic);
    connect(closeAllButton_, &QToolButton::clicked, this, [this] { SpeedButton16Click(); });
    connect(copyStartButton_, &QToolButton::clicked, this, [this] { SpeedButton12Click(); });
    connect(copyNextButton_, &QToolButton::clicked, this, [this] { FixedBtnCopyNextClick(); });
    connect(addFixedButton_, &QToolButton::clicked, this, [this] { SpeedButton17Click(); });
    connect(clearYearButton_, &QToolButton::clicked, this, [this] { SpeedButton25Click(); });
    // The fixed-charges dialog opens only while a book is open.
    connect(fixedChargesButton_, &QToolButton::clicked, this, [this] {
        if (Book() != nullptr)
            ShowFixedChargesDialog(window());
    });
    connect(helpButton_, &QToolButton::clicked, this,
            [this] { ShowContextHelp(kHelpTopic, helpButton_); });
}

// The listener moves from the old book to the new one. An open editor is cancelled rather than
// committed, so nothing typed is written while the book is being swapped. Clearing built_ keeps
// everything idle until the next Enter.
void BudgetPage::SetBook(dzCARGO* book) {
    if (Book() != nullptr)
        Book()->RemoveListener(this);
    if (budgetGrid_->EditorShown())
        budgetGrid_->CancelEditor();
    itemRows_.clear();
    table_ = BudgetTable();
    built_ = false;
    Page::SetBook(book);
    if (book != nullptr)
        book->AddListener(this);
}

// The date caption shows a year on this page.
int BudgetPage::CaptionMode() const {
    return kDateModeYear;
}

// Entering always rebuilds from scratch, including closing the item tree.
void BudgetPage::Enter() {
    RefreshBudgetPage();
}

// Finishing keeps an amount still being typed before the page is hidden.
void BudgetPage::Leave() {
    budgetGrid_->FinishEditor();
}

// The edit is committed while table_ still holds the old year's months, because CommitBudgetEdit
// takes the month from table_; only then is the table rebuilt for the new date.
void BudgetPage::CurrentDateChanged() {
    budgetGrid_->FinishEditor();
    FillBudgetValues();
}

Grid* BudgetPage::ActiveGrid() const {
    return budgetGrid_;
}

// Column widths and row height depend on the font, so they are recomputed after it changes.
void BudgetPage::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    scheme_ = c;
    SetBackground(budgetPanel_, c[10]);
    SetBackground(budgetGrid_, c[2]);
    budgetGrid_->SetColors(GridColors::FromScheme(c));
    budgetGrid_->setFont(f);
    // The help lines under the grid grow with the font as every caption does.
    budgetPanel_->setFont(f);
    TabSheetBudgetResize();
}

// The window's edit commands act on no budget; "この日の家計簿をつける" is
// offered as on every grid but the day's.
EditCommandState BudgetPage::EditState() const {
    EditCommandState state;
    state.dailyInput = true;
    return state;
}

QWidget* BudgetPage::CommandControl() const {
    return budgetGrid_;
}

// A hidden page is built again when it is next shown.
void BudgetPage::BookChanged(const BookChange& change) {
    if (Book() == nullptr || !built_ || !isVisible())
        return;
    // Only a full change or a change to the items derives the rows again; any other change keeps
    // the current opened and closed rows and refills the amounts.
    if (change.everything || change.itemsChanged) {
        itemRows_ = BudgetItemRows(*Book());
    }
    FillBudgetValues();
}

// ---------------------------------------------------------------- filling

void BudgetPage::RefreshBudgetPage() {
    dzCARGO* book = Book();
    if (book == nullptr)
        return;
    if (budgetGrid_->EditorShown())
        budgetGrid_->CancelEditor();
    book->ItemTree().CloseAll();
    itemRows_ = BudgetItemRows(*book);
    built_ = true;
    FillBudgetValues();
    budgetLabel_->setText(QText(kHelpText));
    budgetGrid_->SetCurrentCell(table_.CurrentColumn(),
                                std::min(kFirstItemRow, budgetGrid_->RowCount() - 1));
    emit commandsChanged();
}

// The cursor is saved before the rebuild and restored afterwards, clamped to the month columns and
// the item rows that remain. For example, with the cursor on row 29 and a collapse that leaves 12
// rows, it moves to row 11; a cursor in the label column moves to the first month. A grid with no
// current cell (a negative index) is not given one.
void BudgetPage::FillBudgetValues() {
    dzCARGO* book = Book();
    if (book == nullptr || !built_)
        return;
    const int col = budgetGrid_->Col();
    const int row = budgetGrid_->Row();
    table_ = BudgetTable::Build(*book, itemRows_);
    budgetGrid_->SetRowCount(std::max(table_.RowCount(), kFirstItemRow + 1));
    budgetGrid_->Model().ClearCells(); // the texts come from the table
    TabSheetBudgetResize();
    if (col >= 0 && row >= 0)
        budgetGrid_->SetCurrentCell(std::clamp(col, kFirstMonth, kLastMonth),
                                    std::clamp(row, kFirstItemRow, budgetGrid_->RowCount() - 1));
    budgetGrid_->viewport()->update();
}

// Header rows are ignored. The rows are derived again and the grid refilled only when
// ToggleSummaryNode reports a change.
void BudgetPage::ToggleRow(int row) {
    if (row < kFirstItemRow || !ToggleSummaryNode(table_.NodeAt(row)))
        return;
    itemRows_ = BudgetItemRows(*Book());
    FillBudgetValues();
}

// ---------------------------------------------------------------- editing

void BudgetPage::ShowBudgetCellEditor() {
    const int col = budgetGrid_->Col();
    const int row = budgetGrid_->Row();
    if (Book() == nullptr || !IsMonthColumn(col) || row < kFirstItemRow ||
        table_.NodeAt(row) == nullptr)
        return;
    // The editor shows the row's own amount and is left empty when that amount is zero or less, so
    // typing starts from a blank field.
    const std::int32_t own = table_.OwnAmount(col, row);
    const QString text = own > 0 ? QString::number(own) : QString();
    QLineEdit* editor =
        budgetGrid_->ShowEditor(col, row, text, [this](int c, int r, const QString& typed) {
            return CommitBudgetEdit(c, r, typed, editorModified_);
        });
    if (editor == nullptr)
        return;
    // Reset after the editor opens; the commit callback reads this flag when the edit ends.
    editorModified_ = false;
    Named(editor, "EditBgText");
    editor->setMaxLength(kEditorLimit);
    FilterAmountInput(editor);
    editor->setToolTip(QText(kEditorHint));
    platform::ImeOff(editor);
    editor->setAttribute(Qt::WA_InputMethodEnabled, false);
    editor->selectAll(); // the length limit gives up the grid's selection
    // textEdited fires only for user typing, so the initial text never marks the cell as modified.
    connect(editor, &QLineEdit::textEdited, this, [this] { editorModified_ = true; });
    editor->installEventFilter(this);
}

// A cell left unmodified, or one with no node or no month, returns Taken without writing anything,
// so simply opening and leaving a cell never changes the ledger. Empty text reads as 0, which
// clears the amount; text that is not a non-negative number returns Refused.
Grid::Commit BudgetPage::CommitBudgetEdit(int col, int row, const QString& text, bool modified) {
    TNode* node = table_.NodeAt(row);
    const PackedDate month = table_.MonthDate(col);
    if (!modified || Book() == nullptr || node == nullptr || month == 0)
        return Grid::Commit::Taken;
    const std::optional<int> amount =
        ReadNumberText(text.isEmpty() ? QStringLiteral("0") : text, kNumberNotNegative);
    if (!amount)
        return Grid::Commit::Refused;
    Book()->Ledger().SetBudget(node, month, *amount);
    return Grid::Commit::Taken;
}

// The column is clamped to the months, and a target row that is outside the item rows or has no
// node keeps the current row. For example, Right on the last month reopens the same cell. If the
// commit fails, the cursor stays in the cell being edited.
void BudgetPage::MoveEditor(int dcol, int drow) {
    const int col = std::clamp(budgetGrid_->Col() + dcol, kFirstMonth, kLastMonth);
    int row = budgetGrid_->Row() + drow;
    if (row < kFirstItemRow || row >= budgetGrid_->RowCount() || table_.NodeAt(row) == nullptr)
        row = budgetGrid_->Row();
    if (!budgetGrid_->CommitEditor())
        return;
    budgetGrid_->SetCurrentCell(col, row);
    ShowBudgetCellEditor();
}

// Left and Right leave the cell only from the text's start or end; a
// selection counts from where it begins, so a cell just opened (its text
// selected) is left to the left at once.
bool BudgetPage::EditorKey(QKeyEvent* event) {
    QLineEdit* editor = budgetGrid_->Editor();
    const int caret =
        editor->hasSelectedText() ? editor->selectionStart() : editor->cursorPosition();
    switch (event->key()) {
    case Qt::Key_Left:
        if (caret != 0)
            return false;
        MoveEditor(-1, 0);
        return true;
    case Qt::Key_Right:
        // At the end means the caret equals the text's length.
        if (caret != editor->text().size())
            return false;
        MoveEditor(1, 0);
        return true;
    case Qt::Key_Up:
        MoveEditor(0, -1);
        return true;
    case Qt::Key_Down:
        MoveEditor(0, 1);
        return true;
    default:
        return false;
    }
}

// Shift+Enter opens or closes the current row's item, while plain Enter or F2 opens the editor;
// every other key goes on to the grid.
bool BudgetPage::GridKey(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ShiftModifier) != 0) {
        ToggleRow(budgetGrid_->Row());
        return true;
    }
    if (enter || event->key() == Qt::Key_F2) {
        ShowBudgetCellEditor();
        return true;
    }
    return false;
}

// A viewport resize re-fits the columns and is still passed on. Editor keys are handled first, and
// the grid's own keys only while no editor is shown.
bool BudgetPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == budgetGrid_->viewport() && event->type() == QEvent::Resize)
        TabSheetBudgetResize();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == budgetGrid_->Editor())
            return EditorKey(key) || Page::eventFilter(watched, event);
        if (watched == budgetGrid_ && !budgetGrid_->EditorShown())
            return GridKey(key) || Page::eventFilter(watched, event);
    }
    return Page::eventFilter(watched, event);
}

// Clicks on header rows do nothing. A click in column 0 toggles the item, a click in a month
// column opens the editor, and a click in any other column does nothing.
void BudgetPage::CellClicked(int col, int row) {
    if (row < kFirstItemRow)
        return;
    if (col == 0) {
        ToggleRow(row);
        return;
    }
    if (IsMonthColumn(col)) {
        budgetGrid_->SetCurrentCell(col, row);
        ShowBudgetCellEditor();
    }
}

// ---------------------------------------------------------------- tool buttons

bool BudgetPage::Ask(std::u16string_view question) {
    return ShowMessageBox(question, kCaption, kMessageWarnYesNo) == 1;
}

void BudgetPage::SpeedButton16Click() {
    // an amount being typed is kept before the rows go
    budgetGrid_->FinishEditor();
    RefreshBudgetPage();
}

// The table's first month is copied over every later month that table_ lists.
void BudgetPage::SpeedButton12Click() {
    if (Book() == nullptr || !built_ || !Ask(kCopyStartQuestion))
        return;
    budgetGrid_->FinishEditor();
    const std::span<const PackedDate> months = table_.Months();
    Book()->Ledger().CopyBudgetMonth(months.front(), months.subspan(1));
}

// The last month has no next month, so it is excluded before the question is asked.
void BudgetPage::FixedBtnCopyNextClick() {
    const int col = budgetGrid_->Col();
    if (Book() == nullptr || !built_ || !IsMonthColumn(col) || col >= kLastMonth)
        return;
    if (!Ask(kCopyNextQuestion))
        return;
    budgetGrid_->FinishEditor();
    const PackedDate next = table_.MonthDate(col + 1);
    Book()->Ledger().CopyBudgetMonth(table_.MonthDate(col), std::span<const PackedDate>(&next, 1));
}

void BudgetPage::SpeedButton17Click() {
    if (Book() == nullptr || !built_ || !Ask(kAddFixedQuestion))
        return;
    // Cancelled rather than finished, so an amount still being typed is discarded.
    if (budgetGrid_->EditorShown())
        budgetGrid_->CancelEditor();
    Book()->FixedCharges().AddFixedChargesToBudget(table_.Months());
}

void BudgetPage::SpeedButton25Click() {
    if (Book() == nullptr || !built_)
        return;
    // Cancelled before asking, so the editor is closed whatever the answer.
    if (budgetGrid_->EditorShown())
        budgetGrid_->CancelEditor();
    if (!Ask(kClearQuestion))
        return;
    Book()->Ledger().ClearBudgets(table_.Months());
}

// ---------------------------------------------------------------- layout and painting

void BudgetPage::TabSheetBudgetResize() {
    const LayoutUnits& units = CurrentLayoutUnits();
    budgetGrid_->SetDefaultRowHeight(FontPixelHeight(budgetGrid_) + units.rowPadding / 2);
    int monthWidth = TextWidthOn(budgetGrid_, u"10,000,000") + 4;
    int labelWidth = DigitsWidth(budgetGrid_, 20);
    // The whole client width: the viewport leaves out the fixed columns' pane.
    const QScrollBar* bar = budgetGrid_->verticalScrollBar();
    const int client = budgetGrid_->contentsRect().width() - (bar->isVisible() ? bar->width() : 0);
    // A column's grid line lies inside its width here.
    const int fill = (client - labelWidth) / 13;
    if (fill > monthWidth) {
        monthWidth = fill;
        labelWidth = client - 13 * monthWidth;
    }
    for (int c = 1; c < BudgetTable::kColumns; ++c)
        budgetGrid_->SetColWidth(c, monthWidth);
    budgetGrid_->SetColWidth(0, labelWidth);
}

void BudgetPage::BgtGridDrawCell(QPainter& painter, const GridCell& cell) {
    painter.fillRect(cell.rect, budgetGrid_->CellBackground(cell));
    painter.setPen(budgetGrid_->Colors().text);
    const std::u16string text = cell.text.toStdU16String();
    // Header cells are centered and amount cells right-aligned, both shrunk to fit the width.
    if (cell.col != 0 || cell.row == 0) {
        const unsigned align = cell.row == 0 ? kDtCenter : kDtRight;
        DrawFittedText(painter, text, cell.rect, align | kSingleLine,
                       kFitToWidth | kKeepBackground);
        return;
    }
    const TNode* node = cell.row >= kFirstItemRow ? table_.NodeAt(cell.row) : nullptr;
    if (node == nullptr) {
        DrawFittedText(painter, text, cell.rect, kDtLeft | kSingleLine, kKeepBackground);
        return;
    }
    // Kind 2 nodes deeper than 3 are shifted one extra level, capped at kDeepestIndent. With glyph
    // 16 and depth 4, indent = 18 and the text starts 18 + 16 + 7 = 41 pixels in; depth 3 gives an
    // indent of 2.
    const int glyph = CurrentLayoutUnits().glyphSize;
    int depth =
        std::min(node->depth + (node->Kind() == 2 && node->depth > 3 ? 1 : 0), kDeepestIndent);
    const int indent = (depth - 3) * glyph + 2;
    QRect textRect = cell.rect;
    textRect.setLeft(cell.rect.left() + indent + glyph + 7);
    DrawFittedText(painter, text, textRect, kDtLeft | kSingleLine, kKeepBackground);
    // The mark sits in the glyph-wide slot before the text and is drawn only for nodes that have
    // children and are above the deepest level.
    if (!node->HasChildren() || node->depth >= kDeepestIndent)
        return;
    const ImageList& images = TImageForm::Instance().List(ImageListId::MainImgListCtrl);
    const QPixmap mark = images.Pixmap(node->IsOpen() ? kOpenImage : kClosedImage)
                             .scaled(glyph, glyph, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap(cell.rect.left() + indent,
                       cell.rect.top() + (cell.rect.height() - glyph) / 2, mark);
}

} // namespace zl
