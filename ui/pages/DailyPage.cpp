/*
 * Shows the book's ledger entries for the current day or accounting month in a day grid, beside
 * per-category month totals and a three-row income, expense and balance summary, and lets a
 * shift-click change one field of an entry. CollectDayEntries fills the book's shown ledger from
 * its sorted records, MakeDayEntryRows turns each entry into seven texts in rows_, and the day
 * grid's text source and draw hooks read rows_ by grid row minus one. Month totals are cached by
 * the period's first day in totalsPeriod_ and recomputed only when that day changes or the cache
 * is cleared. Edits go through ChangeEntry and RunEdit, and the book's change notice returns
 * through BookChanged, which picks what to refill. Modal pickers hold entries as TagRef and
 * resolve them again once they close.
 */
#include "ui/pages/DailyPage.h"

#include "lib/AppUtils.h"
#include "lib/DateText.h"
#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/DatePicker.h"
#include "ui/dialogs/EntryEditor.h"
#include "ui/dialogs/ItemPicker.h"
#include "ui/dialogs/PriceDialog.h"
#include "ui/dialogs/ShopAccountTagPicker.h"
#include "ui/pages/InputPanel.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/Styling.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace zl {
namespace {

// Tree ids whose nodes FillCategoryGrid stores on rows 0 and 1 of the totals grid; FillMonthTotals
// reads their period totals from there.
constexpr std::int32_t kIncomeRootId = 40'000'004;
constexpr std::int32_t kExpenseRootId = 40'000'002;
// Day grid columns; the same index selects the text in DayEntryRow::texts, so MakeRow's t[0..6]
// must keep this order.
constexpr int kDateColumn = 0;
// The memo column: its text starts with the entry's tag in brackets, which InputGridDrawCell
// paints again in kTagColor.
constexpr int kTagColumn = 6;
constexpr int kItemColumn = 2;
constexpr int kAmountColumn = 3;
constexpr int kAccountColumn = 4;
constexpr int kShopColumn = 5;
// Background of estimate rows, used unless the row is painted as selected.
constexpr TColor kEstimateColor = 0xD2A7FA;
constexpr TColor kTagColor = 0x008000;
constexpr std::u16string_view kTotalFormat = u"#,##  ;'△'#,##  ;'-'  ";
constexpr std::u16string_view kAssetsFormat = u"'(増減額 '#,##) ;'(増減額 △'#,##) ;'-'  ";
// Entries whose time code equals this are balance settings: shift-clicks reach only their memo,
// and MoveEntriesToDate never moves them.
constexpr std::int32_t kBalanceSettingTime = 1020;

// Rebuilds the date from year, month and day alone, so any time part is dropped and the key is the
// smallest one for that day; the record walks start from it.
std::int32_t DayKey(PackedDate date) {
    return AsSortKey(PackDate(DateYear(date), DateMonth(date), DateDay(date)));
}

// The first and last day the day grid lists.
std::pair<PackedDate, PackedDate> DayRange(const dzCARGO& book) {
    // With month view off, the grid lists the current date alone; otherwise it lists the
    // accounting month from its first day, found from the closing day, up to the current date.
    PackedDate last = book.CurrentDate();
    if (book.GetViewSettings().monthView == 0)
        return {last, last};
    const PackedDate first = GetAccountingMonthRange(last, book.GetViewSettings().closingDay);
    return {first, last};
}

// Returns the memo text, prefixed with "[tag] " when the entry has a tag whose text is found. The
// bare tag name goes to tagName, empty when there is no tag or the lookup yields nothing;
// InputGridDrawCell uses it to paint the prefix in colour.
QString TagMemoText(dzCARGO& book, const DvData& body, QString& tagName) {
    const auto tag = body.tagId != 0 ? book.Shops().GetShopOrTagText(body.tagId, 73) : std::nullopt;
    tagName = tag ? QText(*tag) : QString();
    const QString memo = body.memoId != 0 ? QText(book.GetString(body.memoId)) : QString();
    if (tagName.isEmpty())
        return memo;
    return QStringLiteral("[") + tagName + QStringLiteral("] ") + memo;
}

// Builds one row's seven texts from the entry's classification; the entry is kept as a TagRef so
// that later clicks resolve it again instead of holding a pointer that a refill could outdate.
DayEntryRow MakeRow(dzCARGO& book, M_TAG* entry, const DvData& body) {
    DayEntryRow row;
    row.entry = book.Records().RefOf(entry);
    row.estimate = (entry->flags & kTagEstimate) != 0;
    auto& t = row.texts;
    const int cls = ListTbl::Classify(*entry, 0, 0);
    TNode* item = book.ItemNames().GetEntryItem(entry);
    const QString itemText = item != nullptr ? QText(item->Text().View()) : QString();
    switch (cls) {
    case ListTbl::kExpense:
    case ListTbl::kIncome: {
        // For income and expense the category column shows an ancestor of the item from the tree
        // and the name column shows the item itself.
        t[1] = item != nullptr ? QText(item->AncestorText(3).View()) : QString();
        t[2] = itemText;
        // An estimate's quantity is negative: the magnitude is shown.
        const int quantity = std::abs(body.quantity);
        if (quantity > 1)
            t[2] += QText(u"　×") + QText(FormatFloat(quantity, u"#,###"));
        break;
    }
    // A transfer out names the item it goes to; a transfer in names the account it comes from.
    case ListTbl::kTransfer:
        t[1] = QText(u"［振替］");
        t[2] = itemText + QText(u"へ");
        break;
    case ListTbl::kTransferIn:
        t[1] = QText(u"［振替］");
        t[2] = QText(book.Accounts().GetAccountName(body.accountId)) + QText(u"から");
        break;
    // Any other class: the name is taken from the full body, and the category column shows one
    // label when CreateProvisionalItem returns an item and another when it returns null.
    default: {
        const std::u16string name = book.ItemNames().GetEntryItemName(ReadFullBody(entry));
        t[2] = QText(name);
        t[1] = book.ItemNames().CreateProvisionalItem(name, body.itemId) != nullptr
                   ? QText(u"仮登録品名")
                   : QText(u"(未登録)");
    }
    }
    // Income rows get a "+" sign on the amount and a bold amount in InputGridDrawCell.
    row.income = cls == ListTbl::kIncome;
    t[0] = QText(FormatDate(body.date, u"/d"));
    t[3] = QText(FormatSidedAmount(body.amount, row.income, u"+"));
    t[4] = QText(book.Accounts().GetAccountName(body.accountId));
    // A shop id of 0 shows as a single space.
    t[5] = body.shopId != 0 ? QText(book.Shops().GetShopName(body.shopId)) : QStringLiteral(" ");
    t[6] = TagMemoText(book, body, row.tagName);
    return row;
}

} // namespace

// Makes exactly one row per shown ledger entry, in ledger order: ledger position i is rows_[i - 1]
// and grid row i. An entry whose body cannot be read still gets an empty row, so the ledger
// position that SetCurrent returns in EntryAdded stays a valid grid row.
std::vector<DayEntryRow> MakeDayEntryRows(dzCARGO& book) {
    std::vector<DayEntryRow> rows;
    ListTbl& shown = book.Ledger().ShownLedger();
    rows.reserve(static_cast<std::size_t>(shown.Count()));
    for (int i = 1; i <= shown.Count(); ++i) {
        M_TAG* entry = shown.Get(i);
        if (const std::optional<DvData> body = ReadEntryBody(entry))
            rows.push_back(MakeRow(book, entry, *body));
        else
            rows.emplace_back();
    }
    return rows;
}

// Builds the layout: category names and totals side by side (42 : 58) over the summary grid on the
// left, the day grid over the day-step buttons on the right, split 2 : 5.
DailyPage::DailyPage(InputPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    setObjectName(QStringLiteral("TabSheetSingleInpt"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    auto* categories = new QHBoxLayout;
    categories->setSpacing(0);
    categoryGrid_ = MakeGrid(this, "ItmGrid", 1, 2, 1, 0);
    categoryGrid_->setToolTip(QText(u"費目をクリックして記帳できます。"));
    categoryTotalsGrid_ = MakeGrid(this, "GoodsGrid", 1, 2, 1, 0);
    // The category grid has no scroll bars of its own; it follows the totals grid through the
    // scroll-bar links set further down.
    categoryGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryTotalsGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categories->addWidget(categoryGrid_, 42);
    categories->addWidget(categoryTotalsGrid_, 58);
    accountGrid_ = MakeGrid(this, "AccountGrid", 1, 6, 0, 0);
    // The account grid is never shown; ApplyAppearance and the layout code only set its font and
    // background.
    accountGrid_->hide();
    totalsGrid_ = MakeGrid(this, "TotalGrid", 2, 3, 0, 0);
    totalsGrid_->setToolTip(
        QText(u"「月収支残高」は、その月の収入から支出及び貯蓄分を引いた金額です。"));
    totalsGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    totalsGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left->addLayout(categories, 1);
    left->addWidget(totalsGrid_);
    row->addLayout(left, 2);
    auto* right = new QVBoxLayout;
    dayGrid_ = MakeGrid(this, "sInputGrid", 7, 2, 1, 0);
    dayGrid_->setToolTip(QText(
        u"入力済データの修正は、該当データをダブルクリックするか、\nツールバーの編集ボタンをクリ"
        u"ックしてください。\nShiftキーを押しながら該当箇所をクリックするとその箇所のみ編集できま"
        u"す。\n※このポップアップヘルプは、\n[設定]-[家計簿ファイルごとの設定]-[全般の設定]"
        u"で非表示にできます。"));
    dayGrid_->SetRowSelect(true);
    SetCellHints(dayGrid_, [this](const QPoint& at) { return DayGridHint(at); });
    // A hidden child of the day grid that PickDateToMoveTo moves over the clicked date cell, so
    // the date picker opens there.
    dateAnchor_ = new QWidget(dayGrid_);
    dateAnchor_->hide();
    static const char16_t* const kHeaders[] = {u"日付", u"費目", u"品名", u"金額",
                                               u"口座", u"お店", u"メモ"};
    // Row 0 shows the headers and row r shows rows_[r - 1]; the spare rows that FillDayEntries
    // adds past the entries get empty text.
    dayGrid_->Model().SetTextSource([this](int col, int r) -> QString {
        if (r == 0)
            return QText(kHeaders[col]);
        const auto at = static_cast<std::size_t>(r - 1);
        return at < rows_.size() ? rows_[at].texts[static_cast<std::size_t>(col)] : QString();
    });
    auto* sums = new QHBoxLayout;
    previousDayButton_ = MakeNavButton(this, "tBtnLeft", u"◀");
    previousDayButton_->setToolTip(QText(u"前のデータのある日を表示します。"));
    nextDayButton_ = MakeNavButton(this, "tBtnReight", u"▶");
    nextDayButton_->setToolTip(QText(u"次のデータのある日を表示します。"));
    for (QToolButton* button : {previousDayButton_, nextDayButton_}) {
        // They act on the day grid and must leave it the focus.
        button->setFocusPolicy(Qt::NoFocus);
        button->setEnabled(false);
        // The filter records whether Shift was held on the press before the pressed signal runs
        // the step.
        button->installEventFilter(this);
        sums->addWidget(button);
    }
    speedPanel_ = Named(new QLabel(this), "PnlSpeed");
    sumButton_ = MakeButton(this, "BtnSum", u"集計", true);
    sumButton_->hide(); // the totals column is always shown
    sums->addWidget(speedPanel_, 1);
    sums->addWidget(sumButton_);
    right->addWidget(dayGrid_, 1);
    right->addLayout(sums);
    row->addLayout(right, 5);

    dayGrid_->SetDrawCellHook(
        [this](QPainter& p, const GridCell& cell) { InputGridDrawCell(p, cell); });
    totalsGrid_->SetDrawCellHook(
        [this](QPainter& p, const GridCell& cell) { TotalGridDrawCell(p, cell); });
    categoryTotalsGrid_->SetDrawCellHook(
        [this](QPainter& p, const GridCell& cell) { GoodsGridDrawCell(p, cell); });
    categoryGrid_->SetDrawCellHook([this](QPainter& p, const GridCell& cell) {
        p.setBrush(categoryGrid_->CellBackground(cell));
        p.setPen(Qt::black);
        DrawFittedText(p, cell.text.toStdU16String(), cell.rect,
                       kDtCenter | kDtVCenter | kDtSingleLine, kFitToWidth);
    });
    // Only the row matters here; ItmGridMouseDown ignores the header row.
    connect(categoryGrid_, &Grid::cellClicked, this, [this](int, int r) { ItmGridMouseDown(r); });
    // shiftPressed_ was set by eventFilter from the viewport's mouse press, which arrives before
    // cellClicked.
    connect(dayGrid_, &Grid::cellClicked, this,
            [this](int col, int r) { sInputGridMouseDown(col, r, shiftPressed_); });
    // The category names and their totals scroll as one, whichever is
    // scrolled (the wheel, the scroll bar, the keys).
    connect(categoryTotalsGrid_->verticalScrollBar(), &QScrollBar::valueChanged,
            categoryGrid_->verticalScrollBar(), &QScrollBar::setValue);
    connect(categoryGrid_->verticalScrollBar(), &QScrollBar::valueChanged,
            categoryTotalsGrid_->verticalScrollBar(), &QScrollBar::setValue);
    connect(sumButton_, &QPushButton::clicked, this, &DailyPage::BtnSumClick);
    connect(previousDayButton_, &QToolButton::pressed, this, &DailyPage::tBtnLeftMouseDown);
    connect(nextDayButton_, &QToolButton::pressed, this, &DailyPage::tBtnReightMouseDown);
    // The grid's filter handles focus changes and the arrow keys; the viewport's filter sees the
    // mouse presses that carry the Shift state.
    dayGrid_->installEventFilter(this);
    dayGrid_->viewport()->installEventFilter(this);
}

// Unregisters so that the book holds no listener pointer to a destroyed page.
DailyPage::~DailyPage() {
    if (book_ != nullptr)
        book_->RemoveListener(this);
}

// Switching books drops the old rows, clears the totals cache and returns the remembered row to
// the first entry; the grids are filled later by Enter.
void DailyPage::SetBook(dzCARGO* book) {
    if (book_ == book)
        return;
    if (book_ != nullptr)
        book_->RemoveListener(this);
    book_ = book;
    rows_.clear();
    totalsPeriod_ = 0;
    rememberedRow_ = 1;
    if (book_ != nullptr)
        book_->AddListener(this);
}

// The category grid is filled first: its fill clears the totals cache and recomputes the month
// totals, then the day rows are listed and the grid is scrolled back to its first entry row.
void DailyPage::Enter() {
    if (book_ == nullptr)
        return;
    FillCategoryGrid();
    FillDayEntries();
    dayGrid_->SetTopRow(1);
}

// FillMonthTotals recomputes only if the new date starts a different accounting month; the day
// rows are always refilled, since a one-day view changes with every date.
void DailyPage::CurrentDateChanged() {
    if (book_ == nullptr)
        return;
    FillMonthTotals();
    FillDayEntries();
}

// ---------------------------------------------------------------- filling

void DailyPage::FillCategoryGrid() {
    // Tag 0 marks the category totals column as not yet filled until BtnSumClick sets it again;
    // FillMonthTotals and GoodsGridDrawCell both read it.
    categoryGrid_->SetTag(0);
    panel_.ResetInputPanel();
    // The category array is built once and reused while it is not empty.
    if (book_->ItemNames().Categories().empty())
        book_->ItemNames().BuildCategoryArray();
    const std::vector<TNode*>& categories = book_->ItemNames().Categories();
    // One extra row for the header, so category i sits on grid row i + 1.
    categoryGrid_->SetRowCount(static_cast<int>(categories.size()) + 1);
    categoryGrid_->SetText(0, 0, QText(u"費目"));
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        categoryGrid_->SetText(0, r, QText(categories[i]->Text().View()));
        categoryGrid_->SetObjectPointer(0, r, categories[i]);
    }
    Tree& tree = book_->ItemTree();
    // The summary grid's rows 0 and 1 carry the nodes whose totals FillMonthTotals shows; row 2
    // carries none, since its balance is computed from the asset totals.
    totalsGrid_->SetObjectPointer(0, 0, tree.FindById(kIncomeRootId));
    totalsGrid_->SetObjectPointer(0, 1, tree.FindById(kExpenseRootId));
    totalsGrid_->SetObject(0, 2, 0);
    // New categories need totals of their own, so the cache is cleared and the totals refilled
    // before the layout is redone.
    BtnSumClick();
    LayoutDayPage();
}

// Gives the totals grid the same row count as the category grid, so the total on row r belongs to
// the category on row r, then forces a full recount of the month.
void DailyPage::BtnSumClick() {
    categoryGrid_->SetText(0, 0, QText(u"費目"));
    categoryGrid_->SetTag(10);
    categoryGrid_->SetTopRow(1);
    categoryGrid_->SetTag(1);
    categoryTotalsGrid_->Model().ClearCells();
    categoryTotalsGrid_->SetRowCount(categoryGrid_->RowCount());
    categoryTotalsGrid_->SetTopRow(1);
    totalsPeriod_ = 0;
    FillMonthTotals();
    panel_.ResetInputPanel();
}

void DailyPage::CollectDayEntries() {
    // Looking up an entry's item may make a provisional item: the book's
    // notice of it comes once the list is complete, so that a refill it
    // causes never runs inside this walk.
    const dzCARGO::ChangeScope scope(*book_);
    // The shown ledger is emptied and refilled here; MakeDayEntryRows reads it afterwards.
    ListTbl& shown = book_->Ledger().ShownLedger();
    shown.Clear();
    const auto [first, last] = DayRange(*book_);
    TagList& records = book_->Records();
    M_TAG* tail = records.Tail();
    // Records are in sort-key order, so the walk starts at the first day's key and can stop at the
    // first record past the last day.
    for (M_TAG* r = records.FirstAtOrAfter(DayKey(first)); r != nullptr && r != tail; r = r->next) {
        if (!IsLedgerKind(r->kind) || r->IsFree())
            continue;
        // A ledger record's sort key is read as its packed date and time.
        const auto date = static_cast<PackedDate>(r->sortKey);
        // A negative sort key or a date past the last day ends the walk.
        if (DateKey(date) > DateKey(last) || r->sortKey < 0)
            break;
        // Records dated on day 0 of a month are never listed.
        if (DateDay(date) == 0)
            continue;
        book_->ItemNames().GetEntryItem(r);
        shown.AddClassified(r, 0);
    }
}

// Clears the highlight so the grid shows no selection until the next click or edit. The grid gets
// a header row, one row per entry and two spare rows, and its Tag holds the entry count that
// LayoutDayGrid measures.
void DailyPage::FillDayEntries() {
    highlight_ = false;
    CollectDayEntries();
    rows_ = MakeDayEntryRows(*book_);
    const int count = static_cast<int>(rows_.size());
    dayGrid_->SetRowCount(count + 3);
    dayGrid_->SetTag(count);
    LayoutDayGrid();
    // Keeps the remembered row within the entries: with 5 entries a remembered row of 8 becomes 5,
    // and with none it becomes 1.
    if (rememberedRow_ > count)
        rememberedRow_ = std::max(count, 1);
    dayGrid_->SetCurrentCell(0, rememberedRow_);
    dayGrid_->viewport()->update();
    panel_.ResetInputPanel();
}

// Recomputes the month totals for the accounting month holding the current date and fills the
// category totals column, when it is shown, and the summary grid.
void DailyPage::FillMonthTotals() {
    const ViewSettings& view = book_->GetViewSettings();
    PackedDate last = book_->CurrentDate();
    const PackedDate first = GetAccountingMonthRange(last, view.closingDay);
    // Cache check: a new current date in the same accounting month keeps the totals already shown.
    if (totalsPeriod_ != 0 && DateEqual(first, totalsPeriod_))
        return;
    book_->Totals().SumPeriodTotals(first, last, false);
    totalsPeriod_ = first;
    TNode* assets = nullptr;
    double assetsTotal = 0;
    // A category totals column is only filled while the category grid's Tag is nonzero.
    if (categoryGrid_->Tag() != 0) {
        categoryTotalsGrid_->SetText(
            0, 0,
            QText(u"月計(" + FormatDate(first, u"/D") + u"～" + FormatDate(last, u"/D") + u")"));
        for (int r = 1; r < categoryGrid_->RowCount(); ++r) {
            auto* node = categoryGrid_->ObjectPointer<TNode>(0, r);
            if (node == nullptr)
                continue;
            const double total = book_->Totals().GetTotalPair(node, true, false)[1];
            // The asset row uses a format of its own, and its node and total are kept for the
            // balance below.
            const bool isAssets = node->id == BookAccounts::kAccountsRootItemId;
            categoryTotalsGrid_->SetText(
                0, r, QText(FormatFloat(total, isAssets ? kAssetsFormat : kTotalFormat)));
            if (isAssets) {
                assets = node;
                assetsTotal = total;
            }
        }
    }
    // The income and expense rows always get sign 1, so only the balance row can be painted red.
    for (int r = 0; r < 2; ++r) {
        const double total =
            book_->Totals().GetTotalPair(totalsGrid_->ObjectPointer<TNode>(0, r), true, false)[1];
        totalsGrid_->SetText(1, r, QText(FormatFloat(total, kTotalFormat)));
        totalSigns_[static_cast<std::size_t>(r)] = 1;
    }
    Tree& tree = book_->ItemTree();
    // If the category grid did not list the asset node, or the column was not filled, the node is
    // looked up in the tree and its total read directly.
    if (assets == nullptr) {
        assets = tree.FindById(BookAccounts::kAccountsRootItemId);
        assetsTotal = book_->Totals().GetTotalPair(assets, true, false)[1];
    }
    // The balance is the asset total less the totals of the savings and investment groups under
    // it: 50,000 less 20,000 and 5,000 gives 25,000. Without an asset node it stays the asset
    // total.
    double balance = assetsTotal;
    for (std::int32_t id : {BookAccounts::kSavingsGroupId, BookAccounts::kInvestmentGroupId})
        if (assets != nullptr)
            balance -= book_->Totals().GetTotalPair(tree.FindIdBelow(id, assets), true, false)[1];
    totalsGrid_->SetText(1, 2, QText(FormatFloat(balance, kTotalFormat)));
    totalSigns_[2] = balance < 0 ? -1 : 1;
    const PackedDate today = Today();
    const PackedDate current = book_->CurrentDate();
    // The prefix reads "今" only when the current date's accounting month and fiscal year both
    // match today's; otherwise it is the current date's accounting month number.
    const bool thisMonth =
        AccountingMonthOf(current, view.closingDay) == AccountingMonthOf(today, view.closingDay) &&
        FiscalYearOf(current, view.fiscalStartMonth, view.closingDay) ==
            FiscalYearOf(today, view.fiscalStartMonth, view.closingDay);
    const QString prefix =
        thisMonth ? QText(u"今") : QString::number(AccountingMonthOf(current, view.closingDay));
    totalsGrid_->SetText(0, 0, prefix + QText(u"月の収入計"));
    totalsGrid_->SetText(0, 1, prefix + QText(u"月の支出計"));
    totalsGrid_->SetText(0, 2, prefix + QText(u"月の収支※"));
    categoryTotalsGrid_->viewport()->update();
    totalsGrid_->viewport()->update();
}

// Clears the cache so the totals are recomputed even within the same month, after an edit that
// changed the amounts.
void DailyPage::RefreshMonthTotals() {
    totalsPeriod_ = 0;
    FillMonthTotals();
}

// Refills the totals and rows, then moves the cursor to the added entry. SetCurrent returns its
// ledger position, which is also its grid row; a position of 0 or less leaves the row that
// FillDayEntries chose.
void DailyPage::EntryAdded(M_TAG* entry) {
    RefreshMonthTotals();
    FillDayEntries();
    const int position = book_->Ledger().ShownLedger().SetCurrent(entry);
    if (position > 0) {
        rememberedRow_ = position;
        dayGrid_->SetCurrentCell(0, position);
    }
}

void DailyPage::BookChanged(const BookChange& change) {
    // A hidden page ignores notices; Enter refills everything when the page is shown again.
    if (book_ == nullptr || !isVisible())
        return;
    const auto [first, last] = DayRange(*book_);
    PackedDate monthEnd = book_->CurrentDate();
    const PackedDate monthStart =
        GetAccountingMonthRange(monthEnd, book_->GetViewSettings().closingDay);
    if (change.everything || change.itemsChanged)
        FillCategoryGrid();
    // Totals are recomputed when the change touches the month's first or last day, starts on or
    // before the last day, or covers everything or the settings.
    if (change.TouchesKey(DayKey(monthStart)) || change.TouchesKey(DayKey(monthEnd)) ||
        (change.firstKey != 0 && change.firstKey <= DayKey(monthEnd)) || change.everything ||
        change.settingsChanged)
        RefreshMonthTotals();
    // a new closing day or input style moves the accounting month and the rows
    if (change.everything || change.orderChanged || change.settingsChanged ||
        (change.firstKey != 0 && change.firstKey <= DayKey(last) + 0x3FF &&
         change.lastKey >= DayKey(first)))
        FillDayEntries();
}

// The book tells the page what the edit changed; the page refreshes from that notice.
template <typename Edit> void DailyPage::RunEdit(Edit edit) {
    edit();
    book_->PublishChanges();
}

// ---------------------------------------------------------------- layout

void DailyPage::resizeEvent(QResizeEvent* event) {
    // Column widths depend on viewport widths, so every resize lays the page out again.
    QWidget::resizeEvent(event);
    LayoutDayPage();
}

void DailyPage::LayoutDayPage() {
    // An open in-place editor is cancelled, since the cells it covers are about to move.
    dayGrid_->CancelEditor();
    const int glyph = std::abs(FontHeightOf(font()));
    const int rowHeight = glyph + 5;
    for (Grid* grid : {categoryGrid_, categoryTotalsGrid_}) {
        grid->SetDefaultRowHeight(rowHeight);
        // Each category grid keeps a single column that fills its viewport.
        grid->SetColWidth(0, grid->viewport()->width());
    }
    totalsGrid_->SetDefaultRowHeight(glyph + 7);
    // Fixed to exactly three rows of glyph + 7 pixels plus 7 pixels of border.
    totalsGrid_->setFixedHeight(3 * (glyph + 7) + 7);
    // The summary grid's label column lines up with the category names; the value column gets the
    // rest, at least 10 pixels.
    totalsGrid_->SetColWidth(0, categoryGrid_->width() - 2);
    totalsGrid_->SetColWidth(
        1, std::max(10, totalsGrid_->viewport()->width() - categoryGrid_->width() + 2));
    LayoutDayGrid();
}

void DailyPage::LayoutDayGrid() {
    // Rows are measured over the header and the entries only (Tag + 1); the spare rows never widen
    // a column.
    dayGrid_->SetDefaultRowHeight(std::abs(FontHeightOf(font())) + CurrentLayoutUnits().rowPadding);
    FitGridRows(dayGrid_, dayGrid_->Tag() + 1, false);
    const int rows = std::min(dayGrid_->RowCount(), static_cast<int>(dayGrid_->Tag()) + 1);
    const auto needed = [&](int col, int upTo) {
        return NeededWidth(dayGrid_, upTo, [&](int row) { return dayGrid_->Text(col, row); });
    };
    const int room = dayGrid_->viewport()->width() - 7;
    // The date, category and amount columns are set; the category column
    // widens for a longer category name among the rows shown. The name,
    // account and shop columns get what their texts need, the memo what its
    // text needs from the width they leave (a longer memo is cut and shown
    // whole in its hint); the rest of the width goes to them 32 : 20 : 20 :
    // 28, so an account name stays whole while the shop and memo columns
    // stand empty. Where the room is short, the memo keeps the width of a
    // few characters and the names give room for it, down to as much, before
    // the grid scrolls sideways.
    const int readable = FewCharactersWidth(dayGrid_);
    const int fixedAndNames[] = {TextWidthOn(dayGrid_, u" 日 付 "),
                                 std::max(TextWidthOn(dayGrid_, u"生活用品"), needed(1, rows)),
                                 needed(2, rows),
                                 TextWidthOn(dayGrid_, u" 000,000,000 "),
                                 needed(4, rows),
                                 needed(5, rows)};
    const int left = room - std::accumulate(std::begin(fixedAndNames), std::end(fixedAndNames), 0);
    const int memoNeeds = std::max(needed(6, 1), needed(6, rows));
    // Worked example: room 800 with 600 taken by the set and name columns leaves 200; a memo
    // needing 300 with readable 60 gets clamp(200, 60, 300) = 200. If 900 were taken, it would get
    // 60; if only 300, it would get 300.
    const int memo = std::clamp(left, std::min(memoNeeds, readable), memoNeeds);
    const auto name = [&](int width, int share) {
        return ShrinkableColumn(width, share, readable);
    };
    const ColumnFit columns[] = {{fixedAndNames[0], 0},
                                 {fixedAndNames[1], 0},
                                 name(fixedAndNames[2], 32),
                                 {fixedAndNames[3], 0},
                                 name(fixedAndNames[4], 20),
                                 name(fixedAndNames[5], 20),
                                 {memo, 28}};
    // FitColumnWidths shares the width out over the seven columns by the weights and shrink limits
    // above.
    const std::vector<int> widths = FitColumnWidths(columns, room);
    for (int c = 0; c < 7; ++c)
        dayGrid_->SetColWidth(c, widths[static_cast<std::size_t>(c)]);
}

// ---------------------------------------------------------------- painting

void DailyPage::InputGridDrawCell(QPainter& p, const GridCell& cell) {
    const auto at = static_cast<std::size_t>(cell.row - 1);
    const DayEntryRow* row = cell.row > 0 && at < rows_.size() ? &rows_[at] : nullptr;
    // The selection is painted only after a click or an edit set highlight_, and never on the
    // header or the spare rows.
    const bool selected = cell.selected && highlight_ && row != nullptr;
    GridCell shown = cell;
    shown.selected = selected;
    QColor back = dayGrid_->CellBackground(shown);
    if (row != nullptr && row->estimate && !selected)
        back = ColorFromTColor(kEstimateColor);
    p.setBrush(back);
    p.setPen(selected ? dayGrid_->Colors().selectedText : QColor(Qt::black));
    unsigned align = kDtLeft;
    // Headers, dates and categories are centred, amounts right-aligned, the rest left-aligned.
    if (cell.row == 0 || cell.col <= 1)
        align = kDtCenter;
    else if (cell.col == kAmountColumn)
        align = kDtRight;
    QFont font = p.font();
    if (row != nullptr && row->income && cell.col == kAmountColumn) {
        font.setBold(true);
        p.setFont(font);
    }
    DrawFittedText(p, cell.text.toStdU16String(), cell.rect, align | kDtVCenter | kDtSingleLine,
                   kFitToWidth);
    // The memo text begins with "[tag] ", so the bracketed tag drawn again at the cell's left in
    // the tag colour, keeping the background just painted, lies over that prefix.
    if (row != nullptr && cell.col == kTagColumn && !row->tagName.isEmpty()) {
        p.setPen(ColorFromTColor(kTagColor));
        DrawFittedText(p,
                       (QStringLiteral("[") + row->tagName + QStringLiteral("]")).toStdU16String(),
                       cell.rect, kDtLeft | kDtVCenter | kDtSingleLine, kKeepBackground);
    }
}

// Labels sit on the fixed colour, centred; values are right-aligned and red only where totalSigns_
// for that row is below 1.
void DailyPage::TotalGridDrawCell(QPainter& p, const GridCell& cell) {
    p.setBrush(cell.col == 0 ? totalsGrid_->Colors().fixed : totalsGrid_->Colors().oddRow);
    const bool negative = cell.col == 1 && cell.row >= 0 && cell.row < 3 &&
                          totalSigns_[static_cast<std::size_t>(cell.row)] < 1;
    p.setPen(negative ? QColor(Qt::red) : QColor(Qt::black));
    DrawFittedText(p, cell.text.toStdU16String(), cell.rect,
                   (cell.col == 1 ? kDtRight : kDtCenter) | kDtVCenter | kDtSingleLine,
                   kFitToWidth);
}

void DailyPage::GoodsGridDrawCell(QPainter& p, const GridCell& cell) {
    p.setBrush(categoryTotalsGrid_->CellBackground(cell));
    p.setPen(Qt::black);
    // Everything is centred until the totals column has been filled; after that only the header
    // is.
    const unsigned align = categoryGrid_->Tag() == 0 || cell.row == 0 ? kDtCenter : kDtRight;
    DrawFittedText(p, cell.text.toStdU16String(), cell.rect, align | kDtVCenter | kDtSingleLine,
                   kFitToWidth);
}

// ---------------------------------------------------------------- clicks and keys

void DailyPage::ItmGridMouseDown(int row) {
    if (row < 1 || book_ == nullptr)
        return;
    auto* node = categoryGrid_->ObjectPointer<TNode>(0, row);
    if (node == nullptr)
        return;
    panel_.SetInputItem(node);
    TNode* item = panel_.InputItem();
    if (item == nullptr)
        return;
    const QPoint at = categoryTotalsGrid_->mapToGlobal(QPoint(0, 0));
    if (ShowEditGoodsDialog(nullptr, item->id, &at) != nullptr) {
        FillDayEntries();
        RefreshMonthTotals();
        emit watchPanelChanged();
    }
}

// Opens the entry dialog for a new entry; when it returns one, the rows are refilled and the watch
// panel is signalled.
void DailyPage::SpBtnSInputClick() {
    if (book_ == nullptr)
        return;
    if (ShowEditGoodsDialog(nullptr, TEditGoodsForm::kEntry) != nullptr) {
        FillDayEntries();
        emit watchPanelChanged();
    }
}

// Maps a grid row to its entry; the header, rows past rows_ and a missing book give null, and
// Resolve looks the entry up again from its TagRef.
M_TAG* DailyPage::EntryOfRow(int row) {
    const auto at = static_cast<std::size_t>(row - 1);
    if (book_ == nullptr || row < 1 || at >= rows_.size())
        return nullptr;
    return book_->Records().Resolve(rows_[at].entry);
}

// A cut-off item, account, shop or memo of an entry in full; over the
// amount of an imported entry, why it cannot be changed.
std::optional<CellHint> DailyPage::DayGridHint(const QPoint& at) {
    const QPoint cell = dayGrid_->MouseToCell(at);
    M_TAG* entry = EntryOfRow(cell.y());
    if (entry == nullptr)
        return std::nullopt;
    QString text;
    switch (cell.x()) {
    case kItemColumn:
    case kAccountColumn:
    case kShopColumn:
    case kTagColumn:
        text = dayGrid_->Text(cell.x(), cell.y());
        break;
    case kAmountColumn:
        if (const std::optional<DvData> body = ReadEntryBody(entry);
            body && body->entryFlags == DvData::kImported)
            text = QText(u"インポートした電子明細表データは金額を修正できません。");
        break;
    default:
        break;
    }
    return CutOffHint(text.trimmed(), dayGrid_->CellRect(cell.x(), cell.y()), dayGrid_->font());
}

// A plain click only selects and remembers the row and turns the highlight on. A Shift-click on an
// entry opens one field for editing, chosen by column; the category column opens nothing.
void DailyPage::sInputGridMouseDown(int col, int row, bool shift) {
    if (row < 1 || row > static_cast<int>(rows_.size()))
        return;
    rememberedRow_ = row;
    highlight_ = true;
    dayGrid_->viewport()->update();
    M_TAG* entry = EntryOfRow(row);
    if (!shift || entry == nullptr)
        return;
    // Balance settings allow only their memo to be edited this way.
    const bool balanceSetting =
        DateTimeCode(static_cast<PackedDate>(entry->sortKey)) == kBalanceSettingTime;
    if (balanceSetting && col != kTagColumn)
        return;
    const QRect cell = dayGrid_->CellRect(col, row);
    switch (col) {
    case kDateColumn:
        PickDateToMoveTo(entry, row);
        break;
    case kItemColumn:
        PickItemOf(entry, dayGrid_->mapToGlobal(cell.bottomLeft()));
        break;
    case kAmountColumn:
        EditPriceOf(entry);
        break;
    case kAccountColumn:
        PickAccountOf(entry);
        break;
    case kShopColumn:
        PickShopOf(entry);
        break;
    case kTagColumn:
        EditMemoInPlace(entry, row);
        break;
    default:
        break;
    }
}

// The date picker under the cell; the date chosen moves the entry there.
void DailyPage::PickDateToMoveTo(M_TAG* entry, int row) {
    // MoveEntriesToDate finds the entry again from rememberedRow_, which the click set to this
    // row.
    dateAnchor_->setGeometry(dayGrid_->CellRect(kDateColumn, row));
    MDateForm().ShowDatePickerAt(dateAnchor_, static_cast<PackedDate>(entry->sortKey), false,
                                 [this](PackedDate picked) { MoveEntriesToDate(picked); });
}

// The pickers are modal: the entry is looked up again after they close.
void DailyPage::PickItemOf(M_TAG* entry, QPoint at) {
    // The reference and the body are taken before the dialog opens; the entry is resolved again
    // from the reference after it closes, and an unchanged item is not written.
    const TagRef ref = book_->Records().RefOf(entry);
    std::optional<DvData> body = ReadEntryBody(entry);
    if (!body)
        return;
    TNode* current = book_->ItemTree().FindById(body->itemId);
    TNode* chosen = ShowSelGoodsDialog(nullptr, current, at.x(), at.y(), nullptr, false);
    M_TAG* target = book_->Records().Resolve(ref);
    if (chosen == nullptr || target == nullptr || chosen->id == body->itemId)
        return;
    body->itemId = chosen->id;
    ChangeEntry(target, *body);
}

// Imported entries keep the statement's amount. An estimate without its tax
// split goes to the entry editor, every other entry to the price split.
void DailyPage::EditPriceOf(M_TAG* entry) {
    const std::optional<DvData> body = ReadEntryBody(entry);
    if (!body || body->entryFlags == DvData::kImported)
        return;
    if ((entry->flags & kTagEstimate) != 0 && body->includedTax == 0) {
        if (ShowEditGoodsDialog(entry, TEditGoodsForm::kEntry) != nullptr) {
            FillDayEntries();
            RefreshMonthTotals();
        }
        return;
    }
    // The reference is taken before the modal price dialog and resolved after it, so an entry
    // removed in the meantime is left alone.
    const TagRef ref = book_->Records().RefOf(entry);
    TEditPriceForm form(*body, this);
    form.setFont(window()->font());
    if (form.exec() != QDialog::Accepted)
        return;
    if (M_TAG* target = book_->Records().Resolve(ref); target != nullptr)
        ChangeEntry(target, form.Body());
}

// Nothing opens when the book has no accounts. A result of 0 means nothing was chosen; the body is
// read again after the dialog so the account alone is replaced.
void DailyPage::PickAccountOf(M_TAG* entry) {
    const std::optional<DvData> body = ReadEntryBody(entry);
    if (!body || book_->Accounts().Accounts().empty())
        return;
    const TagRef ref = book_->Records().RefOf(entry);
    const std::int32_t chosen =
        ShowSelectNoteDialog(body->accountId, TSelectNoteForm::kAccounts, this, false);
    M_TAG* target = book_->Records().Resolve(ref);
    std::optional<DvData> changed = target != nullptr ? ReadEntryBody(target) : std::nullopt;
    if (chosen == 0 || !changed || chosen == changed->accountId)
        return;
    changed->accountId = chosen;
    ChangeEntry(target, *changed);
    emit watchPanelChanged();
}

// The shop body is re-read after the dialog too; a result of 0 is stored like any other id, and
// MakeRow shows shop id 0 as a blank.
void DailyPage::PickShopOf(M_TAG* entry) {
    const std::optional<DvData> body = ReadEntryBody(entry);
    if (!body)
        return;
    const TagRef ref = book_->Records().RefOf(entry);
    const std::int32_t chosen = ShowSelectNoteDialog(body->shopId, RecordKind::Shop, this, false);
    M_TAG* target = book_->Records().Resolve(ref);
    std::optional<DvData> changed = target != nullptr ? ReadEntryBody(target) : std::nullopt;
    if (!changed || chosen == changed->shopId)
        return;
    changed->shopId = chosen;
    ChangeEntry(target, *changed);
}

// The edit's notice can refill the rows, which clears highlight_; setting it afterwards keeps the
// selection painted.
void DailyPage::ChangeEntry(M_TAG* entry, const DvData& body) {
    RunEdit([&] { book_->EditBuffers().EditEntry(entry, body, nullptr); });
    highlight_ = true;
}

// Opens a line editor over the memo cell, holding the memo text without the tag. On commit the
// entry is resolved again: unchanged text or a removed entry writes nothing, and a text that
// leaves no room in the book shows the full-book message instead of writing. Every path reports
// the commit as taken.
void DailyPage::EditMemoInPlace(M_TAG* entry, int row) {
    const std::optional<DvData> body = ReadEntryBody(entry);
    if (!body)
        return;
    const TagRef ref = book_->Records().RefOf(entry);
    const QString memo = body->memoId != 0 ? QText(book_->GetString(body->memoId)) : QString();
    QLineEdit* editor = dayGrid_->ShowEditor(
        kTagColumn, row, memo, [this, ref, memo](int, int, const QString& text) {
            M_TAG* target = book_->Records().Resolve(ref);
            const std::u16string typed = text.toStdU16String();
            if (text == memo || target == nullptr)
                return Grid::Commit::Taken;
            if (!book_->Ledger().HasRoomForEntry(target, &typed)) {
                book_->GetPrompts().Tell(kBookFullMessage);
                return Grid::Commit::Taken;
            }
            RunEdit([&] { book_->EditBuffers().SetEntryMemo(target, typed); });
            return Grid::Commit::Taken;
        });
    if (editor != nullptr) {
        editor->setObjectName(QStringLiteral("EditText"));
        editor->setMaxLength(250);
        editor->setToolTip(
            QText(u"編集を完了するには[Enter]キーを押すか、他のセルをクリックしてくだ"
                  u"さい。編集をキャンセルする場合は[ESC]キーを押してください。"));
        SetTagOf(editor, 6);
    }
}

// Focus changes on the day grid switch the step buttons; mouse presses record the Shift state for
// the click handlers; Left and Right on the grid step the day and are consumed, so the grid's own
// cell move does not happen.
bool DailyPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dayGrid_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        UpdateDayStepButtons();
    if ((watched == dayGrid_->viewport() || watched == previousDayButton_ ||
         watched == nextDayButton_) &&
        event->type() == QEvent::MouseButtonPress)
        shiftPressed_ = (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier) != 0;
    if (watched == dayGrid_ && event->type() == QEvent::KeyPress && book_ != nullptr) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            StepToDayWithData(key->key() == Qt::Key_Left,
                              (key->modifiers() & Qt::ShiftModifier) != 0);
            dayGrid_->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The day steps act on the day grid: enabled only while it has the focus.
void DailyPage::UpdateDayStepButtons() {
    const bool on = book_ != nullptr && dayGrid_->hasFocus();
    previousDayButton_->setEnabled(on);
    nextDayButton_->setEnabled(on);
}

// Shift held: a plain step of one day.
void DailyPage::tBtnLeftMouseDown() {
    if (book_ != nullptr)
        StepToDayWithData(true, shiftPressed_);
}

void DailyPage::tBtnReightMouseDown() {
    if (book_ != nullptr)
        StepToDayWithData(false, shiftPressed_);
}

// An open editor is committed first, and a refused commit stops the step. The date moves one day,
// then, unless plain, on to the nearest day with entries in that direction: from the 10th with
// entries on the 7th, a backward step starts at the 9th and lands on the 7th.
void DailyPage::StepToDayWithData(bool backwards, bool plain) {
    if (book_ == nullptr || (dayGrid_->EditorShown() && !dayGrid_->CommitEditor()))
        return;
    PackedDate date = book_->CurrentDate();
    if (backwards)
        DatePrevDay(date);
    else
        DateNextDay(date);
    // The step lands on the day found, not one further.
    if (!plain)
        date = FindDateWithData(date, backwards);
    // The page does not change the book's date itself; it asks for the date through this signal.
    emit dateRequested(date);
}

// Searches the sorted records from the given day; when no dated entry is found before a negative
// sort key or the list's end, the date comes back unchanged.
PackedDate DailyPage::FindDateWithData(PackedDate date, bool backwards) {
    TagList& records = book_->Records();
    M_TAG* head = records.Head();
    M_TAG* tail = records.Tail();
    const std::int32_t key = DayKey(date);
    if (backwards) {
        // From the last record of the day backwards; initial balances (year
        // 44) are never a target.
        for (M_TAG* r = records.LastBefore(key + 0x400); r != nullptr && r != head; r = r->prev) {
            if (r->sortKey < 0)
                break;
            if (!IsDatedEntry(*r))
                continue;
            const auto found = static_cast<PackedDate>(r->sortKey);
            // The time bits are cleared, so the day found is returned without a time.
            return DateYear(found) < 1001 ? date : found & ~kDateTimeMask;
        }
        return date;
    }
    // Forwards, the first dated entry at or after the day's first key is the target.
    for (M_TAG* r = records.FirstAtOrAfter(key); r != nullptr && r != tail; r = r->next) {
        if (r->sortKey < 0)
            break;
        if (IsDatedEntry(*r))
            return static_cast<PackedDate>(r->sortKey) & ~kDateTimeMask;
    }
    return date;
}

// Moves the remembered row's entry to the picked day after a yes/no question; the same day and
// balance settings are skipped.
void DailyPage::MoveEntriesToDate(PackedDate date) {
    M_TAG* entry = EntryOfRow(rememberedRow_);
    if (entry == nullptr)
        return;
    std::optional<DvData> body = ReadEntryBody(entry);
    if (!body || DateEqual(body->date, date) || DateTimeCode(body->date) == kBalanceSettingTime)
        return;
    if (ShowMessageBox(u"選択したデータを " + FormatDate(date, u"W") +
                           u" に移動します。\n\nよろしいですか？\n",
                       nullptr, kMessageAskYesNo) != 1)
        return;
    // Only the date part is replaced; the entry keeps its time code, and with it its place within
    // the day's order.
    body->date = (date & ~kDateTimeMask) | static_cast<PackedDate>(DateTimeCode(body->date));
    ChangeEntry(entry, *body);
}

// New fonts change row heights and text widths, so the page is laid out again after they are set.
void DailyPage::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    for (Grid* grid : {accountGrid_, categoryGrid_, categoryTotalsGrid_})
        SetBackground(grid, c[13]);
    for (Grid* grid : {dayGrid_, categoryGrid_, categoryTotalsGrid_, totalsGrid_, accountGrid_})
        grid->setFont(f);
    speedPanel_->setFont(WithSize(f, 9));
    sumButton_->setFont(WithSize(f, std::min(f.pointSize(), 10)));
    LayoutDayPage();
}

} // namespace zl
