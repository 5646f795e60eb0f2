/*
 * Receipt input: the lines of one receipt wait in the book ledger's pending receipt lines until
 * the write moves them into the book. The page shows those lines in lineGrid_ through rows_, which
 * RefreshRows rebuilds on each FillReceiptLines. Three picker grids (category, child, goods) pass
 * the item the user points at to the InputPanel, which adds the lines. Shift-clicks edit a single
 * cell of a line, the mark column sets an item's tax class, and the tax panel spreads an outside
 * tax over the lines. The page listens to the book between SetBook calls and refills on every
 * BookChange. One event filter routes the keys, clicks and focus of the child widgets.
 */
#include "ui/pages/ReceiptPage.h"

#include "lib/AppUtils.h"
#include "lib/MString.h"
#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/ItemPicker.h"
#include "ui/dialogs/PriceDialog.h"
#include "ui/dialogs/ShopAccountTagPicker.h"
#include "ui/pages/InputPanel.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/Styling.h"

#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace zl {
namespace {

constexpr int kMarkColumn = 0;
constexpr int kItemColumn = 2;
constexpr int kAmountColumn = 3;
constexpr int kMemoColumn = 4;
constexpr int kTagColumn = 5;
constexpr int kCategoryColumns = 4;
// At most this many categories go into the category grid.
constexpr std::size_t kCategoryLimit = 50;
// Categories of this kind are left out of the category grid.
constexpr int kAccountKind = 2;
// The kind passed both to the tag text lookup and to the tag picker.
constexpr int kTagKind = 73;
// The tag given to the memo editor that the line grid opens.
constexpr int kMemoEditorTag = 4;
// In pixels: with clickOpensNodes set, only a click in this strip, ending at the mark's right
// edge, opens or closes a node.
constexpr int kMarkHitWidth = 13;
// This bit of receiptFlags is set while the tax rate column is shown.
constexpr std::uint8_t kTaxRateShown = 1;
// Clearing the tax rate check keeps only this bit of receiptFlags.
constexpr std::uint8_t kTaxClassesSet = 2;
// The tax classes the split and its proposal go over, in this order.
constexpr std::array<int, 4> kTaxClasses = {0, 1, 2, 3};
constexpr int kReducedClass = 2;
constexpr int kStandardClass = 1;

// The tax class popup's three rows. They name classes 1, 2 and 0, as TaxClassOfRow maps them.
const char16_t* const kTaxClassRows[] = {u"(空欄)：標準税率を適用", u"［※］：軽減税率を適用",
                                         u"［内］：内税・課税対象外"};

// The list's rows name classes 1, 2 and 0 in this order.
int TaxClassOfRow(int row) {
    // Row 0 gives class 1, row 1 gives class 2, and row 2 gives class 0.
    return (row + 1) % 3;
}
int RowOfTaxClass(int taxClass) {
    // The inverse of TaxClassOfRow: class 1 gives row 0, class 2 gives row 1, and class 0 gives
    // row 2.
    return (taxClass + 2) % 3;
}

// The font height as a positive pixel count. It serves as the indent step and as the base of row
// heights.
int FontGlyph(const QWidget* widget) {
    return std::abs(FontHeightOf(widget->font()));
}

std::int32_t CutToInt(double value) {
    // Truncates toward zero, so 12.9 gives 12 and -3.7 gives -3.
    const double cut = std::trunc(value);
    // Clamping to ±2,000,000,000 keeps the cast inside int32 for any typed value.
    return static_cast<std::int32_t>(std::clamp(cut, -2'000'000'000.0, 2'000'000'000.0));
}

std::int32_t TaxOf(const TaxSplitLine& line, double offset) {
    // The offset decides the rounding. With 0.5, a tax of 123.4 gives 123 and a tax of 123.5 gives
    // 124.
    return CutToInt(line.amount * line.rate + offset);
}

} // namespace

QString TaxClassMark(int taxClass) {
    switch (taxClass) {
    case 0:
        return QText(u"内");
    case 1:
        return QText(u"　");
    case 2:
        return QText(u"※");
    default:
        return QText(u"※2");
    }
}

double TaxRoundingOffset(const std::vector<TaxSplitLine>& lines, std::int32_t tax) {
    // First the total is taken with half rounding. If it overshoots the tax, 0.4 rounds fewer
    // lines up; if it falls short, 0.6 rounds more lines up. There is one adjustment only, so the
    // total can still differ from the tax. Example with tax 31 on exact taxes 10.5 and 21.4: 0.5
    // gives 11 + 21 = 32, which is more than 31, so 0.4 gives 10 + 21 = 31.
    double offset = 0.5;
    std::int64_t sum = 0;
    for (const TaxSplitLine& line : lines)
        sum += TaxOf(line, offset);
    if (sum > tax)
        offset = 0.4;
    else if (sum < tax)
        offset = 0.6;
    return offset;
}

std::vector<std::int32_t> SplitOutsideTax(const std::vector<TaxSplitLine>& lines,
                                          std::int32_t tax) {
    std::vector<std::int32_t> taxes(lines.size(), 0);
    // A tax of 0 gives 0 on every line. BtnCalcTaxClick then writes each line back at its amount
    // without tax.
    if (tax == 0)
        return taxes;
    const double offset = TaxRoundingOffset(lines, tax);
    // A line that already carries a tax keeps that tax. Only lines at 0 get a share worked out
    // with the offset.
    for (std::size_t i = 0; i < lines.size(); ++i)
        taxes[i] = lines[i].assignedTax != 0 ? lines[i].assignedTax : TaxOf(lines[i], offset);
    return taxes;
}

std::optional<std::int32_t> WriteReceiptLines(dzCARGO& book, std::int32_t account,
                                              std::int32_t shop) {
    ListTbl& pending = book.Ledger().PendingReceiptLines();
    // With no pending lines there is no serial, and the book is not touched.
    if (pending.Count() == 0)
        return std::nullopt;
    // The book's change notices are held until this scope ends, so all the lines are announced
    // together.
    const dzCARGO::ChangeScope scope(book);
    std::vector<M_TAG*> lines;
    lines.reserve(static_cast<std::size_t>(pending.Count()));
    // ListTbl positions start at 1.
    for (int i = 1; i <= pending.Count(); ++i)
        lines.push_back(pending.Get(i));
    // A receipt of one line gets serial 0. The lines of a longer receipt all share the book's next
    // serial.
    const std::int32_t serial = lines.size() == 1 ? 0 : book.Ledger().NextReceiptSerial();
    const PackedDate date = book.CurrentDate();
    for (M_TAG* line : lines) {
        // An unreadable body starts from a default DvData. The fields set below are then written
        // over it.
        DvData body = ReadEntryBody(line).value_or(DvData{});
        body.date = date;
        // The entry flags become kByUser alone, and any other flags the line had are dropped.
        body.entryFlags = DvData::kByUser;
        body.receiptSerial = serial;
        body.accountId = account;
        body.shopId = shop;
        WriteEntryBody(*line, body);
        // The sort key follows the new date, so the entry sorts under the book's current date.
        line->SetSortKey(AsSortKey(date));
        book.Ledger().InsertPendingEntry(line);
    }
    // The lines are in the book now: the card's payment is worked out again
    // from them once.
    book.FixedCharges().UpdateCardPayment(account, date, 0);
    // Cleared only after every line has been inserted into the ledger.
    pending.Clear();
    return serial;
}

ReceiptPage::ReceiptPage(InputPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel) {
    setObjectName(QStringLiteral("TabSheetReceipt"));
    setWindowTitle(QText(u"レシート入力"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    topPanel_ = MakePanel(this, "PnlrTop");
    auto* header = new QHBoxLayout(topPanel_);
    header->setContentsMargins(4, 2, 4, 2);
    accountLabel_ = Named(new QLabel(topPanel_), "AccountName");
    shopLabel_ = Named(new QLabel(topPanel_), "ShopName");
    header->addWidget(accountLabel_);
    header->addSpacing(24);
    header->addWidget(shopLabel_);
    header->addStretch();
    column->addWidget(topPanel_);
    // The header starts with no account and with "お店：指定しない", and both label tags at 0. The write
    // and ChangeLine read the account and shop from these tags.
    SetAccountShopLabels(0, QString(), 0, QString());

    splitter_ = Named(new QSplitter(Qt::Horizontal, this), "ReciptSplitter");
    selectPanel_ = MakePanel(splitter_, "rSelectPanel");
    auto* pickers = new QVBoxLayout(selectPanel_);
    pickers->setContentsMargins(2, 2, 2, 2);
    categoryGrid_ = MakeGrid(selectPanel_, "ItemGrid", kCategoryColumns, 3, 0, 0);
    auto* lower = new QHBoxLayout;
    childGrid_ = MakeGrid(selectPanel_, "AccountGrid", 1, 1, 0, 0);
    goodsGrid_ = MakeGrid(selectPanel_, "rGoodsGrid", 1, 1, 0, 0);
    // The goods grid's hints come from rGoodsGridHint: the full name of an item whose name is cut
    // off.
    SetCellHints(goodsGrid_, [this](const QPoint& at) { return rGoodsGridHint(at); });
    lower->addWidget(childGrid_, 1);
    lower->addWidget(goodsGrid_, 1);
    pickers->addWidget(categoryGrid_, 2);
    pickers->addLayout(lower, 3);
    for (Grid* grid : {categoryGrid_, childGrid_, goodsGrid_}) {
        grid->setFocusPolicy(Qt::StrongFocus);
        // All three pickers paint through PickerDrawCell, which marks the selected cell only when
        // it holds an item.
        grid->SetDrawCellHook(
            [this, grid](QPainter& p, const GridCell& cell) { PickerDrawCell(grid, p, cell); });
    }
    // The category grid is as high as its rows: it never scrolls.
    categoryGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryGrid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lineGrid_ = MakeGrid(splitter_, "rInputGrid", 6, 2, 1, 0);
    lineGrid_->setToolTip(
        QText(u"入力済データの修正は、該当データをダブルクリックするか、\nツールバー"
              u"の編集ボタンをクリックしてください。\nShiftキーを押しながら該当箇所"
              u"をクリックするとその箇所のみ編集できます。"));
    lineGrid_->SetRowSelect(true);
    static const char16_t* const kHeaders[] = {u"番号", u"費目", u"品名",
                                               u"金額", u"メモ", u"タグ"};
    // Row 0 holds the captions, and column 0 reads "税率" while the tax rate check is on. Row r from
    // 1 on shows rows_[r - 1]. The grid's spare rows beyond the lines stay blank.
    lineGrid_->Model().SetTextSource([this](int col, int r) -> QString {
        if (r == 0)
            return col == kMarkColumn && taxRateCheck_->isChecked() ? QText(u"税率")
                                                                    : QText(kHeaders[col]);
        const auto at = static_cast<std::size_t>(r - 1);
        return at < rows_.size() ? rows_[at].texts[static_cast<std::size_t>(col)] : QString();
    });
    lineGrid_->SetDrawCellHook(
        [this](QPainter& p, const GridCell& cell) { rInputGridDrawCell(p, cell); });
    splitter_->addWidget(selectPanel_);
    splitter_->addWidget(lineGrid_);
    splitter_->setStretchFactor(0, 2);
    splitter_->setStretchFactor(1, 3);
    // Moving the splitter changes the line grid's width, so the columns are fitted again.
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { TabSheetReceiptResize(); });
    column->addWidget(splitter_, 1);

    bottomPanel_ = MakePanel(this, "PnlrBtm");
    auto* bottom = new QHBoxLayout(bottomPanel_);
    bottom->setContentsMargins(4, 2, 4, 2);
    taxRateCheck_ = Named(new QCheckBox(QText(u"税率設定"), bottomPanel_), "ChkTaxRate");
    taxRateCheck_->setToolTip(QText(u"品目ごとに税率を設定できます。"));
    outerTaxButton_ = MakeButton(bottomPanel_, "BtnSetTax", u"外税振分け", true);
    outerTaxButton_->setToolTip(QText(u"外税を各品目に振分け加算します。\n加算した外税を消去する場"
                                      u"合は、税額に0を入力してください。"));
    sumPanel_ = MakePanel(bottomPanel_, "PnlSetSum");
    auto* sum = new QHBoxLayout(sumPanel_);
    sum->setContentsMargins(4, 0, 0, 0);
    totalLabel_ = new QLabel(QText(u"レシート合計金額"), sumPanel_);
    // Read-only. ShowTotal fills it with a trailing space, as in this first text.
    totalEdit_ = Named(new QLineEdit(QText(u"0 "), sumPanel_), "EditRTotal");
    totalEdit_->setReadOnly(true);
    totalEdit_->setAlignment(Qt::AlignRight);
    writeButton_ = MakeButton(bottomPanel_, "BtnWriteRecipt", u"レシート書込", true);
    bottom->addWidget(taxRateCheck_);
    bottom->addWidget(outerTaxButton_);
    bottom->addStretch(1);
    sum->addWidget(totalLabel_);
    sum->addWidget(totalEdit_);
    bottom->addWidget(sumPanel_);
    bottom->addStretch(1);
    bottom->addWidget(writeButton_);
    column->addWidget(bottomPanel_);

    // A popup child of the page, hidden until ShowTaxClassList places it under a mark cell.
    taxClassList_ = Named(new QListWidget(this), "LstTaxRate");
    for (const char16_t* row : kTaxClassRows)
        taxClassList_->addItem(QText(row));
    taxClassList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    taxClassList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    taxClassList_->hide();

    // Hidden until BtnSetTaxClick fills it and places it above the outside tax button.
    taxPanel_ = MakePanel(this, "PnlSetTax");
    taxPanel_->setFrameShape(QFrame::Box);
    auto* taxColumn = new QVBoxLayout(taxPanel_);
    reducedBaseLabel_ = Named(new QLabel(taxPanel_), "SText1");
    standardBaseLabel_ = Named(new QLabel(taxPanel_), "SText2");
    auto* taxRow = new QHBoxLayout;
    taxEdit_ = Named(new QLineEdit(taxPanel_), "EditTax");
    taxEdit_->setToolTip(QText(u"振分けた外税を消去する場合は0を入力してください。"));
    taxEdit_->setAlignment(Qt::AlignRight);
    FilterAmountInput(taxEdit_);
    calcTaxButton_ = MakeButton(taxPanel_, "BtnCalcTax", u"OK", true);
    cancelTaxButton_ = MakeButton(taxPanel_, "BtnCancelTax", u"Cancel", true);
    taxRow->addWidget(new QLabel(QText(u"外税額"), taxPanel_));
    taxRow->addWidget(taxEdit_, 1);
    taxRow->addWidget(calcTaxButton_);
    taxRow->addWidget(cancelTaxButton_);
    taxColumn->addWidget(reducedBaseLabel_);
    taxColumn->addWidget(standardBaseLabel_);
    taxColumn->addLayout(taxRow);
    taxColumn->addWidget(new QLabel(
        QText(u"※丸め誤差により、レシート記載額と相違を生じる場合があります。"), taxPanel_));
    taxPanel_->hide();

    connect(categoryGrid_, &Grid::cellClicked, this, &ReceiptPage::ItemGridClick);
    connect(childGrid_, &Grid::cellClicked, this, [this](int, int r) { AccountGridClick(r); });
    // The button and shift state come from the event filter, which stores them when the line
    // grid's viewport is pressed.
    connect(lineGrid_, &Grid::cellClicked, this,
            [this](int col, int r) { rInputGridMouseDown(col, r, pressButton_, shiftPressed_); });
    connect(writeButton_, &QPushButton::clicked, this, &ReceiptPage::BtnWriteReciptClick);
    connect(taxRateCheck_, &QCheckBox::clicked, this, &ReceiptPage::ChkTaxRateClick);
    connect(outerTaxButton_, &QPushButton::clicked, this, &ReceiptPage::BtnSetTaxClick);
    connect(calcTaxButton_, &QPushButton::clicked, this, &ReceiptPage::BtnCalcTaxClick);
    connect(cancelTaxButton_, &QPushButton::clicked, this, &ReceiptPage::BtnCancelTaxClick);
    // Return in the tax field acts like OK.
    connect(taxEdit_, &QLineEdit::returnPressed, this, &ReceiptPage::BtnCalcTaxClick);
    // Last: the filter reaches every control.
    for (QWidget* watched :
         {static_cast<QWidget*>(accountLabel_), static_cast<QWidget*>(shopLabel_),
          static_cast<QWidget*>(taxClassList_), taxClassList_->viewport(), lineGrid_->viewport(),
          static_cast<QWidget*>(taxEdit_)})
        watched->installEventFilter(this);
    // Focus and key events reach the grid itself, while mouse events reach its viewport, so both
    // are watched.
    for (Grid* grid : {categoryGrid_, childGrid_, goodsGrid_}) {
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
    }
}

ReceiptPage::~ReceiptPage() {
    // The page stops listening, so the book keeps no listener pointing at a destroyed page.
    if (book_ != nullptr)
        book_->RemoveListener(this);
}

void ReceiptPage::SetBook(dzCARGO* book) {
    // Setting the same book again keeps the page as it is.
    if (book_ == book)
        return;
    if (book_ != nullptr)
        book_->RemoveListener(this);
    book_ = book;
    // Nothing of the old book's lines, press point, pickers or popups is kept.
    rows_.clear();
    pressPoint_.reset();
    ClearPickers(true);
    taxPanel_->hide();
    taxClassList_->hide();
    if (book_ != nullptr)
        book_->AddListener(this);
    // Row 0 falls back to row 1 in FillReceiptLines.
    FillReceiptLines(0);
}

void ReceiptPage::BookChanged(const BookChange& change) {
    if (book_ == nullptr)
        return;
    // A full change refills the category grid, which also clears the child and goods grids. An
    // item change goes through RefillPickers, which keeps what was shown. The lines are refilled
    // either way and keep their current row.
    if (change.everything)
        FillCategoryGrid();
    else if (change.itemsChanged)
        RefillPickers();
    FillReceiptLines(lineGrid_->Row());
}

void ReceiptPage::Enter() {
    if (book_ == nullptr)
        return;
    // setChecked emits no clicked signal, so ChkTaxRateClick does not run here and the settings
    // are not saved again.
    SetTaxRateShown((book_->GetViewSettings().receiptFlags & kTaxRateShown) != 0);
    FillCategoryGrid();
    FillReceiptLines(0);
    TabSheetReceiptResize();
}

void ReceiptPage::SetTaxRateShown(bool shown) {
    taxRateCheck_->setChecked(shown);
}

void ReceiptPage::SetAccountShopLabels(std::int32_t account, const QString& accountName,
                                       std::int32_t shop, const QString& shopName) {
    // With shop 0 the shop label reads "指定しない" and ignores shopName.
    accountLabel_->setText(QText(u"支払方法：") + accountName);
    shopLabel_->setText(shop != 0 ? QText(u"お店：") + shopName : QText(u"お店：指定しない"));
    SetTagOf(accountLabel_, account);
    SetTagOf(shopLabel_, shop);
}

void ReceiptPage::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    // The scheme's colours by index: panels, pickers and the tax panel. The fonts follow, then the
    // sizes that depend on them.
    SetBackground(topPanel_, c[10]);
    SetBackground(selectPanel_, c[10]);
    SetBackground(bottomPanel_, c[1]);
    SetBackground(sumPanel_, c[12]);
    SetBackground(categoryGrid_, c[12]);
    SetBackground(childGrid_, c[13]);
    SetBackground(goodsGrid_, c[13]);
    SetBackground(taxPanel_, c[12]);
    for (Grid* grid : {categoryGrid_, childGrid_, goodsGrid_, lineGrid_})
        grid->setFont(f);
    taxClassList_->setFont(f);
    TabSheetReceiptResize();
}

// ---------------------------------------------------------------- the pickers

void ReceiptPage::FillCategoryGrid() {
    // The category array is built only when it is empty.
    if (book_->ItemNames().Categories().empty())
        book_->ItemNames().BuildCategoryArray();
    std::vector<TNode*> categories;
    // Account-kind categories are skipped, and the list stops at kCategoryLimit.
    for (TNode* category : book_->ItemNames().Categories())
        if (category->Kind() != kAccountKind && categories.size() < kCategoryLimit)
            categories.push_back(category);
    // Four categories per row, rounded up, with at least one row. For example, 9 categories give 3
    // rows, and the last row has 3 empty cells.
    const int rows = std::max(1, (static_cast<int>(categories.size()) + kCategoryColumns - 1) /
                                     kCategoryColumns);
    categoryGrid_->SetRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kCategoryColumns; ++c) {
            const auto at = static_cast<std::size_t>(r * kCategoryColumns + c);
            // An empty cell holds a null pointer, so ItemGridClick ignores a click on it.
            TNode* node = at < categories.size() ? categories[at] : nullptr;
            categoryGrid_->SetText(c, r, node != nullptr ? QText(node->Text().View()) : QString());
            categoryGrid_->SetObjectPointer(c, r, node);
        }
    // A new category grid means no category is shown, so the child and goods grids are cleared.
    ClearPickers(false);
}

void ReceiptPage::ClearPickers(bool categories) {
    if (categories) {
        categoryGrid_->SetRowCount(1);
        for (int c = 0; c < kCategoryColumns; ++c) {
            categoryGrid_->SetText(c, 0, QString());
            categoryGrid_->SetObject(c, 0, 0);
        }
    }
    // With both ids at 0, RefillPickers has nothing to show again.
    shownCategoryId_ = 0;
    shownChildId_ = 0;
    childGrid_->SetRowCount(1);
    childGrid_->SetText(0, 0, QString());
    childGrid_->SetObject(0, 0, 0);
    goodsGrid_->SetRowCount(1);
    goodsGrid_->SetText(0, 0, QStringLiteral(" "));
    goodsGrid_->SetObject(0, 0, 0);
}

void ReceiptPage::ItemGridClick(int col, int row) {
    TNode* category = categoryGrid_->ObjectPointer<TNode>(col, row);
    // Without a book, or on an empty cell, nothing happens.
    if (book_ == nullptr || category == nullptr)
        return;
    ShowChildrenOf(category);
    // The category itself becomes the panel's input item until a child or goods item is chosen.
    panel_.SetInputItem(category);
}

void ReceiptPage::ShowChildrenOf(TNode* category) {
    // The shown ids let RefillPickers bring this category back after the item tree changes.
    shownCategoryId_ = category->id;
    shownChildId_ = 0;
    std::vector<TNode*> children;
    for (TNode* child = category->FirstShownChild(); child != nullptr;
         child = child->NextShownSibling())
        children.push_back(child);
    // At least one row. Row 0 is blanked first, so a category without shown children leaves one
    // empty row.
    childGrid_->SetRowCount(std::max<int>(1, static_cast<int>(children.size())));
    childGrid_->SetText(0, 0, QString());
    childGrid_->SetObject(0, 0, 0);
    for (std::size_t i = 0; i < children.size(); ++i) {
        childGrid_->SetText(0, static_cast<int>(i), QText(children[i]->Text().View()));
        childGrid_->SetObjectPointer(0, static_cast<int>(i), children[i]);
    }
    // The first child becomes current, and the goods grid is emptied until a child is clicked.
    childGrid_->SetTopRow(0);
    childGrid_->SetCurrentCell(0, 0);
    goodsGrid_->SetRowCount(1);
    goodsGrid_->SetText(0, 0, QStringLiteral(" "));
    goodsGrid_->SetObject(0, 0, 0);
}

void ReceiptPage::AccountGridClick(int row) {
    TNode* node = childGrid_->ObjectPointer<TNode>(0, row);
    if (book_ == nullptr || node == nullptr)
        return;
    // CloseBelow runs on the node before its items are listed.
    node->CloseBelow();
    ShowItemsBelow(node);
    panel_.SetInputItem(node);
}

void ReceiptPage::ShowItemsBelow(TNode* node) {
    shownChildId_ = node->id;
    goodsGrid_->SetTopRow(0);
    // The goods grid is filled from this node and starts at its first row.
    FillItemGrid(*goodsGrid_, node);
    goodsGrid_->SetCurrentCell(0, 0);
}

// The item tree changed: the grids are filled again from the tree, the
// category and child shown before shown again when they are still there.
void ReceiptPage::RefillPickers() {
    // Read before FillCategoryGrid, because its ClearPickers sets both ids to 0.
    const std::int32_t category = shownCategoryId_;
    const std::int32_t child = shownChildId_;
    FillCategoryGrid();
    Tree& tree = book_->ItemTree();
    TNode* shownCategory = category != 0 ? tree.FindById(category) : nullptr;
    // If the category is gone or hidden, the pickers stay cleared.
    if (shownCategory == nullptr || shownCategory->IsHidden())
        return;
    ShowChildrenOf(shownCategory);
    TNode* shownChild = child != 0 ? tree.FindById(child) : nullptr;
    // The child comes back only while it is still a shown child of the same category.
    if (shownChild != nullptr && shownChild->Parent() == shownCategory && !shownChild->IsHidden()) {
        SelectGridCellByText(childGrid_, shownChild->Text().View());
        ShowItemsBelow(shownChild);
    }
}

void ReceiptPage::rGoodsGridMouseDown(int row, QPoint at) {
    TNode* node = goodsGrid_->ObjectPointer<TNode>(0, row);
    // Without a book, or on an empty row, nothing happens.
    if (book_ == nullptr || node == nullptr)
        return;
    // The item becomes the input item even when the click does not open or close it. A leaf stops
    // here.
    panel_.SetInputItem(node);
    if (node->FirstShownChild() == nullptr)
        return;
    // With clickOpensNodes set, only the strip just left of the mark's edge toggles the node. The
    // edge lies at the cell's left + 2 + (steps + 1) × glyph. With cell left 0, one step and a 12
    // px glyph the edge is 26, so x from 13 to 26 toggles and any other x returns.
    if (book_->GetViewSettings().clickOpensNodes != 0) {
        TNode* first = goodsGrid_->ObjectPointer<TNode>(0, 0);
        const int steps = first != nullptr ? std::max(0, node->depth - first->depth) : 0;
        const int markEdge =
            goodsGrid_->CellRect(0, row).left() + 2 + (steps + 1) * FontGlyph(this);
        if (at.x() > markEdge || at.x() < markEdge - kMarkHitWidth)
            return;
    }
    const int before = goodsGrid_->Row();
    // An open node closes. A depth-3 node only gets its own open flag. Any other node goes through
    // OpenOnly.
    if (node->IsOpen()) {
        node->flagsB &= ~NodeFlagB::kOpen;
    } else if (node->depth == 3) {
        node->flagsB |= NodeFlagB::kOpen;
    } else {
        book_->ItemTree().OpenOnly(node);
    }
    // A depth-3 node's list is filled from that node. Any other node's list is filled with null.
    if (node->depth == 3)
        FillItemGrid(*goodsGrid_, node);
    else
        FillItemGrid(*goodsGrid_, nullptr);
    // The node is selected again by its text. If its row moved, the pointer follows it to the
    // row's centre, so a second click hits the same node.
    SelectGridCellByText(goodsGrid_, node->Text().View());
    if (goodsGrid_->Row() != before)
        QCursor::setPos(
            goodsGrid_->mapToGlobal(goodsGrid_->CellRect(0, goodsGrid_->Row()).center()));
}

void ReceiptPage::SetInputItemFromGrid(Grid* grid) {
    // A negative column or row is read as 0.
    if (TNode* node =
            grid->ObjectPointer<TNode>(std::max(0, grid->Col()), std::max(0, grid->Row())))
        panel_.SetInputItem(node);
}

void ReceiptPage::RememberPress(Grid* grid, QPoint at) {
    const QPoint cell = grid->MouseToCell(at);
    // Only a press on an item is remembered. The global point lets LineAdded put the pointer back
    // after the panel adds the line.
    if (grid->ObjectPointer<TNode>(cell.x(), cell.y()) != nullptr)
        pressPoint_ = grid->mapToGlobal(at);
}

bool ReceiptPage::PickerKey(Grid* grid, int key, const QString& text) {
    // Return or Enter takes the grid's item and moves on to the amount. A true result tells the
    // event filter that the key was used.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        SetInputItemFromGrid(grid);
        panel_.FocusAmount();
        return true;
    }
    // Space in the category grid moves to the panel's goods field, and Left and Right in the child
    // grid move between the pickers.
    if (grid == categoryGrid_ && key == Qt::Key_Space) {
        panel_.FocusGoods();
        return true;
    }
    if (grid == childGrid_ && key == Qt::Key_Left) {
        categoryGrid_->setFocus();
        return true;
    }
    if (grid == childGrid_ && key == Qt::Key_Right) {
        goodsGrid_->setFocus();
        return true;
    }
    // One digit typed in the category or child grid takes that grid's item and starts the amount
    // with the digit.
    if (grid != goodsGrid_ && text.size() == 1 && text[0].isDigit()) {
        SetInputItemFromGrid(grid);
        panel_.StartAmount(text);
        return true;
    }
    return false;
}

void ReceiptPage::LineAdded(M_TAG* line) {
    // The row that the pending list gives for the new line becomes current.
    FillReceiptLines(book_ != nullptr ? book_->Ledger().PendingReceiptLines().SetCurrent(line) : 0);
    if (pressPoint_)
        QCursor::setPos(*pressPoint_);
    // The press point serves one added line only.
    pressPoint_.reset();
}

// ---------------------------------------------------------------- the lines

void ReceiptPage::RefreshRows() {
    rows_.clear();
    // Without a book, rows_ stays empty, so the grid shows no lines.
    if (book_ == nullptr)
        return;
    // Looking up a line's item may make a provisional item: the book's
    // notice of it comes once the rows are complete, so that a refill it
    // causes never runs inside this walk.
    const dzCARGO::ChangeScope scope(*book_);
    ListTbl& pending = book_->Ledger().PendingReceiptLines();
    const bool marks = taxRateCheck_->isChecked();
    // Pending lines are numbered from 1, and that number is what column 0 shows when marks are
    // off.
    for (int i = 1; i <= pending.Count(); ++i) {
        ReceiptLineRow row;
        row.line = pending.Get(i);
        const std::optional<DvData> body = ReadEntryBody(row.line);
        TNode* item = book_->ItemNames().GetEntryItem(row.line);
        // A line whose body cannot be read still gets a row, but with blank texts and not counted
        // as income.
        if (body) {
            row.income = ListTbl::Classify(*row.line, 0, 0) == ListTbl::kIncome;
            auto& t = row.texts;
            t[0] =
                marks ? TaxClassMark(item != nullptr ? item->TaxClass() : 1) : QString::number(i);
            // The category column shows the item's ancestor text at level 3.
            t[1] = item != nullptr ? QText(item->AncestorText(3).View()) : QString();
            t[2] = item != nullptr ? QText(item->Text().View()) : QString();
            if (body->quantity > 1)
                t[2] += QText(u"　×") + QText(FormatFloat(body->quantity, u"#,###"));
            // An income line lowers the receipt's total: its mark is a minus.
            t[3] = QText(FormatSidedAmount(body->amount, row.income, u"-"));
            t[4] = body->memoId != 0 ? QText(book_->GetString(body->memoId)) : QString();
            // A tag id of 0 leaves the tag column empty, as does a tag the lookup does not find.
            const auto tag = body->tagId != 0
                                 ? book_->Shops().GetShopOrTagText(body->tagId, kTagKind)
                                 : std::nullopt;
            t[5] = tag ? QText(*tag) : QString();
        }
        rows_.push_back(std::move(row));
    }
}

void ReceiptPage::FillReceiptLines(int row) {
    RefreshRows();
    const int lines = static_cast<int>(rows_.size());
    // The grid keeps at least two rows beyond the lines and is never shrunk here.
    if (lineGrid_->RowCount() < lines + 2)
        lineGrid_->SetRowCount(lines + 2);
    // The grid's tag holds the line count.
    lineGrid_->SetTag(lines);
    FitLineColumns();
    lineGrid_->viewport()->update();
    // A row outside 1..lines falls back to the last line, or to row 1 when there are no lines.
    // With 3 lines, rows 0 and 5 both become 3.
    if (row <= 0 || row > lines)
        row = std::max(1, lines);
    lineGrid_->SetCurrentCell(std::max(0, lineGrid_->Col()), row);
    ShowTotal();
}

void ReceiptPage::ShowTotal() {
    const std::int64_t balance =
        book_ != nullptr ? book_->Ledger().PendingReceiptLines().Balance(true) : std::int64_t{0};
    // The balance is shown without its sign, using the format "#,###0 ".
    totalEdit_->setText(QText(FormatFloat(static_cast<double>(std::llabs(balance)), u"#,###0 ")));
}

M_TAG* ReceiptPage::CurrentLine() const {
    const auto at = static_cast<std::size_t>(lineGrid_->Row() - 1);
    // Grid row 1 is rows_[0]. The header row and the spare rows give null.
    return lineGrid_->Row() >= 1 && at < rows_.size() ? rows_[at].line : nullptr;
}

bool ReceiptPage::RemoveCurrentLine() {
    M_TAG* line = CurrentLine();
    // Without a book or a current line, nothing is deleted and the result is false.
    if (book_ == nullptr || line == nullptr)
        return false;
    const int row = lineGrid_->Row();
    const bool removed = book_->Ledger().DeleteEntry(line, false);
    // Refilled at the same row. A row that is now past the end falls back to the last line.
    FillReceiptLines(row);
    return removed;
}

void ReceiptPage::rInputGridMouseDown(int col, int row, Qt::MouseButton button, bool shift) {
    // Clicks on the header or the spare rows are ignored.
    if (book_ == nullptr || row < 1 || row > static_cast<int>(rows_.size()))
        return;
    // From the first click on a line, the selected row is painted in the selection colour (see
    // rInputGridDrawCell).
    highlight_ = true;
    lineGrid_->viewport()->update();
    if (button != Qt::LeftButton)
        return;
    // While marks are shown, a left click on the mark column opens the tax class list instead of
    // editing.
    if (col == kMarkColumn && taxRateCheck_->isChecked()) {
        ShowTaxClassList(row);
        return;
    }
    // A plain click only selects the row. Shift+click edits the one cell under it.
    if (!shift)
        return;
    switch (col) {
    case kItemColumn:
        PickItemOf(row);
        break;
    case kAmountColumn:
        EditPriceOf(row);
        break;
    case kMemoColumn:
        EditMemoOf(row);
        break;
    case kTagColumn:
        PickTagOf(row);
        break;
    default:
        break;
    }
}

void ReceiptPage::ChangeLine(M_TAG* line, const DvData& body, int row) {
    // When the header has no account and the book has accounts, the book's first account is used.
    // When the book has none, the id stays 0.
    DvData changed = body;
    // A line booked before an account was chosen gets the header's (the
    // write gives every line that one anyway).
    if (changed.accountId == 0)
        changed.accountId = TagOf(accountLabel_) != 0 || book_->Accounts().Accounts().empty()
                                ? TagOf(accountLabel_)
                                : book_->Accounts().Accounts().front()->id;
    // The lines are refilled, and the given row is kept current.
    book_->Ledger().UpdateEntry(line, changed);
    FillReceiptLines(row);
}

void ReceiptPage::PickItemOf(int row) {
    // The row was checked against rows_ by rInputGridMouseDown.
    M_TAG* line = rows_[static_cast<std::size_t>(row - 1)].line;
    std::optional<DvData> body = ReadEntryBody(line);
    if (!body)
        return;
    // The picker opens under the item cell, at its bottom-left corner in screen coordinates.
    const QPoint at = lineGrid_->mapToGlobal(lineGrid_->CellRect(kItemColumn, row).bottomLeft());
    TNode* current = book_->ItemTree().FindById(body->itemId);
    TNode* chosen = ShowSelGoodsDialog(nullptr, current, at.x(), at.y(), nullptr, false);
    // Nothing changes if the picker was cancelled, if it returned the same item, or if the current
    // line changed while it was open.
    if (chosen == nullptr || chosen->id == body->itemId || CurrentLine() != line)
        return;
    body->itemId = chosen->id;
    ChangeLine(line, *body, row);
}

void ReceiptPage::EditPriceOf(int row) {
    M_TAG* line = rows_[static_cast<std::size_t>(row - 1)].line;
    const std::optional<DvData> body = ReadEntryBody(line);
    if (!body)
        return;
    // The price dialog gets the line's body. Only its amount and quantity are taken back.
    TEditPriceForm form(*body, this);
    form.setFont(window()->font());
    if (form.exec() != QDialog::Accepted || CurrentLine() != line)
        return;
    DvData changed = *body;
    changed.amount = form.Body().amount;
    changed.quantity = form.Body().quantity;
    ChangeLine(line, changed, row);
}

void ReceiptPage::EditMemoOf(int row) {
    M_TAG* line = rows_[static_cast<std::size_t>(row - 1)].line;
    const std::optional<DvData> body = ReadEntryBody(line);
    if (!body)
        return;
    // The callback compares against the memo as it was when the editor opened, so an unchanged
    // text stores nothing.
    const QString memo = body->memoId != 0 ? QText(book_->GetString(body->memoId)) : QString();
    QLineEdit* editor = lineGrid_->ShowEditor(kMemoColumn, row, memo,
                                              [this, memo](int, int r, const QString& text) {
                                                  if (text != memo)
                                                      CommitReceiptMemoEdit(r, text);
                                                  return Grid::Commit::Taken;
                                              });
    // The editor's length is capped at the ledger's memo limit, and input methods are on for it.
    if (editor != nullptr) {
        editor->setObjectName(QStringLiteral("EditText"));
        editor->setMaxLength(static_cast<int>(BookLedger::kEntryMemoLimit));
        editor->setAttribute(Qt::WA_InputMethodEnabled, true);
        SetTagOf(editor, kMemoEditorTag);
    }
}

void ReceiptPage::CommitReceiptMemoEdit(int row, const QString& text) {
    const auto at = static_cast<std::size_t>(row - 1);
    // A row that no longer has a line is ignored.
    if (book_ == nullptr || row < 1 || at >= rows_.size())
        return;
    const std::u16string memo = text.toStdU16String();
    // If the book has no room for the longer memo, the user is told and the memo stays as it was.
    // The lines are refilled either way.
    if (book_->Ledger().HasRoomForEntry(rows_[at].line, &memo))
        book_->Ledger().SetEntryMemo(rows_[at].line, memo);
    else
        book_->GetPrompts().Tell(kBookFullMessage);
    FillReceiptLines(row);
}

void ReceiptPage::PickTagOf(int row) {
    M_TAG* line = rows_[static_cast<std::size_t>(row - 1)].line;
    const std::optional<DvData> body = ReadEntryBody(line);
    if (!body)
        return;
    const std::int32_t chosen = ShowSelectNoteDialog(body->tagId, kTagKind, this, false);
    // Nothing changes if the same tag comes back or if the current line changed while the picker
    // was open.
    if (chosen == body->tagId || CurrentLine() != line)
        return;
    DvData changed = *body;
    changed.tagId = chosen;
    ChangeLine(line, changed, row);
}

// ---------------------------------------------------------------- tax classes

void ReceiptPage::ChkTaxRateClick() {
    if (book_ == nullptr)
        return;
    ViewSettings& settings = book_->GetViewSettings();
    // Checking sets the shown bit. Unchecking keeps only the kTaxClassesSet bit of receiptFlags.
    if (taxRateCheck_->isChecked())
        settings.receiptFlags |= kTaxRateShown;
    else
        settings.receiptFlags &= kTaxClassesSet;
    // Marked as changed and saved at once.
    settings.changed = 1;
    book_->SaveViewSettings(true);
    // Refilled so that column 0 switches between line numbers and tax class marks.
    FillReceiptLines(lineGrid_->Row());
}

void ReceiptPage::ShowTaxClassList(int row) {
    // A line without an item gets no list.
    TNode* item = book_->ItemNames().GetEntryItem(rows_[static_cast<std::size_t>(row - 1)].line);
    if (item == nullptr)
        return;
    const QFontMetrics metrics(taxClassList_->font());
    int widest = 0;
    for (int i = 0; i < taxClassList_->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(taxClassList_->item(i)->text()));
    // Each row is the glyph height plus 18 px, and the list is the widest text plus 48 px wide.
    // The three rows and the frame give its height.
    const int rowHeight = FontGlyph(taxClassList_) + 18;
    for (int i = 0; i < taxClassList_->count(); ++i)
        taxClassList_->item(i)->setSizeHint(QSize(widest + 48, rowHeight));
    const QSize size(widest + 48, rowHeight * 3 + 2 * taxClassList_->frameWidth());
    const QRect cell = lineGrid_->CellRect(kMarkColumn, row);
    // Placed under the mark cell. If it would reach the bottom panel, it is placed above the cell
    // instead.
    QPoint at = lineGrid_->mapTo(this, cell.bottomLeft());
    if (at.y() + size.height() > bottomPanel_->y())
        at.setY(lineGrid_->mapTo(this, cell.topLeft()).y() - size.height());
    taxClassList_->setGeometry(QRect(at, size));
    // The item's class modulo 3 picks the row, so class 3 shows row 2 ("内").
    taxClassList_->setCurrentRow(RowOfTaxClass(item->TaxClass() % 3));
    taxClassList_->show();
    taxClassList_->raise();
    taxClassList_->setFocus();
}

void ReceiptPage::ApplyTaxClassRow(int listRow) {
    // The list is hidden before anything else.
    taxClassList_->hide();
    M_TAG* line = CurrentLine();
    TNode* item =
        line != nullptr && book_ != nullptr ? book_->ItemNames().GetEntryItem(line) : nullptr;
    // Row -1, meaning nothing is current, changes nothing.
    if (item != nullptr && listRow >= 0) {
        // The class is the item's: every line and entry of it follows.
        item->SetTaxClass(TaxClassOfRow(listRow));
        // The class belongs to the item. The items-changed notice brings the pickers and lines up
        // to date through BookChanged.
        book_->PendingChange().itemsChanged = true;
        book_->PublishChanges();
    }
    // Refilled in any case, so that a hidden list without a change still leaves current lines.
    FillReceiptLines(lineGrid_->Row());
    lineGrid_->setFocus();
}

// ---------------------------------------------------------------- outside tax

void ReceiptPage::BtnSetTaxClick() {
    if (book_ == nullptr)
        return;
    // Each tax class's base: the sum of amount minus the tax already included, over the lines that
    // have a body and an item.
    std::array<std::int64_t, 4> sums{};
    for (const ReceiptLineRow& row : rows_) {
        const std::optional<DvData> body = ReadEntryBody(row.line);
        TNode* item = book_->ItemNames().GetEntryItem(row.line);
        if (body && item != nullptr)
            sums[static_cast<std::size_t>(item->TaxClass())] += body->amount - body->includedTax;
    }
    // The rate is cut to a whole percent, and the base is right-aligned in 10 characters.
    const auto baseText = [&](int taxClass) {
        const double rate = book_->FixedCharges().GetTaxRate(taxClass);
        return QText(u"%1%課税対象額  %2 ")
            .arg(static_cast<int>(std::trunc(rate * 100)))
            .arg(sums[static_cast<std::size_t>(taxClass)], 10);
    };
    reducedBaseLabel_->setText(baseText(kReducedClass));
    standardBaseLabel_->setText(baseText(kStandardClass));
    double proposal = 0;
    // The proposal adds each class's rate × base and truncates after every class. With 8% of 1,234
    // and then 10% of 2,345: trunc(98.72) = 98, then trunc(98 + 234.5) = 332.
    for (int taxClass : kTaxClasses)
        proposal = std::trunc(proposal +
                              book_->FixedCharges().GetTaxRate(taxClass) *
                                  static_cast<double>(sums[static_cast<std::size_t>(taxClass)]));
    taxEdit_->setText(QString::number(static_cast<qint64>(proposal)));
    taxPanel_->adjustSize();
    // The panel stands just above the outside tax button, but never past the page's top or left
    // edge.
    const QPoint anchor = outerTaxButton_->mapTo(this, QPoint(0, 0));
    taxPanel_->move(std::max(0, anchor.x()), std::max(0, anchor.y() - taxPanel_->height() - 2));
    taxPanel_->show();
    taxPanel_->raise();
    taxEdit_->setFocus();
    taxEdit_->selectAll();
}

void ReceiptPage::BtnCalcTaxClick() {
    // A Return in the field after the panel has closed does nothing.
    if (!taxPanel_->isVisible())
        return;
    taxPanel_->hide();
    if (book_ == nullptr)
        return;
    const std::optional<double> typed = ReadAmountText(taxEdit_->text().toStdU16String());
    // A text that cannot be read counts as 0, which removes the tax from every line.
    const std::int32_t tax = typed ? CutToInt(*typed) : 0;
    std::vector<TaxSplitLine> split;
    std::vector<std::pair<M_TAG*, DvData>> bodies;
    for (const ReceiptLineRow& row : rows_) {
        const std::optional<DvData> body = ReadEntryBody(row.line);
        TNode* item = book_->ItemNames().GetEntryItem(row.line);
        // A line without a body or an item is left out of both lists, so split[i] and bodies[i]
        // stay the same line.
        if (!body || item == nullptr)
            continue;
        split.push_back({body->amount - body->includedTax, body->includedTax,
                         book_->FixedCharges().GetTaxRate(item->TaxClass())});
        bodies.emplace_back(row.line, *body);
    }
    const std::vector<std::int32_t> taxes = SplitOutsideTax(split, tax);
    const int current = lineGrid_->Row();
    {
        // The book's notices are held until every line has been changed.
        const dzCARGO::ChangeScope scope(*book_);
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            auto& [line, body] = bodies[i];
            // A line whose tax is unchanged is not rewritten.
            if (body.includedTax == taxes[i])
                continue;
            // The new amount is the base plus the line's share of the tax.
            body.amount = split[i].amount + taxes[i];
            body.includedTax = taxes[i];
            ChangeLine(line, body, current);
        }
    }
    FillReceiptLines(current);
    lineGrid_->setFocus();
}

void ReceiptPage::BtnCancelTaxClick() {
    taxPanel_->hide();
}

// ---------------------------------------------------------------- the write

void ReceiptPage::BtnWriteReciptClick() {
    // With no pending lines there is nothing to write.
    if (book_ == nullptr || book_->Ledger().PendingReceiptLines().Count() == 0)
        return;
    // Without a chosen account, the book's first account is set as the panel's choice. The account
    // is then read from the header label's tag, and 0 stops the write.
    if (panel_.ChosenAccount() == 0 && !book_->Accounts().Accounts().empty())
        panel_.SetAccountShopCaptions(book_->Accounts().Accounts().front()->id,
                                      panel_.ChosenShop());
    const std::int32_t account = TagOf(accountLabel_);
    if (account == 0)
        return;
    // Any answer other than 1 stops the write.
    if (ShowMessageBox(u"レシータデータを書き込んでよろしいですか？", u"Zemlark",
                       kMessageAskYesNo) != 1)
        return;
    // An open editor is cancelled before the lines leave the pending list.
    lineGrid_->CancelEditor();
    WriteReceiptLines(*book_, account, TagOf(shopLabel_));
    // The grid goes back to the top with no highlight, and now shows the empty pending list.
    lineGrid_->SetTopRow(1);
    highlight_ = false;
    FillReceiptLines(1);
    emit watchPanelChanged();
    // The lines are in the book whatever the save does: a failed save has
    // told the user, and the next good save writes them.
    book_->SaveBook(false);
    // The account stays for the next receipt, and the shop goes back to none.
    panel_.SetAccountShopCaptions(account, 0);
    if (categoryGrid_->isVisible() && categoryGrid_->isEnabled())
        categoryGrid_->setFocus();
    // The current category is listed again, so the pickers start from it.
    ItemGridClick(std::max(0, categoryGrid_->Col()), std::max(0, categoryGrid_->Row()));
    panel_.ResetInputPanel();
}

// ---------------------------------------------------------------- events

bool ReceiptPage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    for (Grid* grid : {categoryGrid_, childGrid_, goodsGrid_}) {
        // Focus entering a picker whose current cell holds an item makes that item the input item.
        // The panel is told to return focus to this grid after an add.
        if (watched == grid && type == QEvent::FocusIn) {
            if (grid->ObjectPointer<TNode>(std::max(0, grid->Col()), std::max(0, grid->Row()))) {
                SetInputItemFromGrid(grid);
                panel_.SetFocusAfterAdd(grid);
            }
            // Tabbing into the child grid also lists the current child's items.
            if (grid == childGrid_ &&
                static_cast<QFocusEvent*>(event)->reason() == Qt::TabFocusReason)
                AccountGridClick(std::max(0, childGrid_->Row()));
            // All three pickers are repainted, because a selected cell's colour depends on which
            // grid has the focus.
            for (Grid* g : {categoryGrid_, childGrid_, goodsGrid_})
                g->viewport()->update();
        }
        // A key that PickerKey uses does not reach the grid.
        if (watched == grid && type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (PickerKey(grid, key->key(), key->text()))
                return true;
        }
        if (watched == grid->viewport() && type == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The press position is mapped into grid coordinates, which CellRect and MouseToCell
            // work in.
            const QPoint at = grid->viewport()->mapTo(grid, mouse->position().toPoint());
            // The category grid remembers only left presses; the other two remember any press.
            if (grid != categoryGrid_ || mouse->button() == Qt::LeftButton)
                RememberPress(grid, at);
            const QPoint cell = grid->MouseToCell(at);
            // The press is not consumed, so the grid still moves its current cell and emits its
            // click.
            if (grid == childGrid_)
                SetInputItemFromGrid(grid);
            if (grid == goodsGrid_)
                rGoodsGridMouseDown(cell.y(), at);
        }
        // With clickOpensNodes set, a double-click in the goods grid opens or closes the node
        // under it. The double-click is consumed even when no node is there.
        if (watched == grid->viewport() && type == QEvent::MouseButtonDblClick &&
            grid == goodsGrid_ && book_ != nullptr &&
            book_->GetViewSettings().clickOpensNodes != 0) {
            const QPoint cell = grid->MouseToCell(grid->viewport()->mapTo(
                grid, static_cast<QMouseEvent*>(event)->position().toPoint()));
            if (TNode* node = goodsGrid_->ObjectPointer<TNode>(0, cell.y());
                node && node->FirstShownChild()) {
                if (node->IsOpen())
                    node->flagsB &= ~NodeFlagB::kOpen;
                else
                    book_->ItemTree().OpenOnly(node);
                FillItemGrid(*goodsGrid_, nullptr);
                SelectGridCellByText(goodsGrid_, node->Text().View());
            }
            return true;
        }
    }
    if (watched == lineGrid_->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Stored for the cellClicked handler, which has no event of its own. An open editor is
            // committed first.
            shiftPressed_ = (mouse->modifiers() & Qt::ShiftModifier) != 0;
            pressButton_ = mouse->button();
            if (lineGrid_->EditorShown())
                lineGrid_->CommitEditor();
        }
        // Drags over the line grid are taken here, so the grid does not handle them.
        if (type == QEvent::DragEnter || type == QEvent::DragMove)
            return true;
    }
    // A click on a header label opens the panel's account or shop choice.
    if ((watched == accountLabel_ || watched == shopLabel_) && type == QEvent::MouseButtonPress) {
        if (watched == accountLabel_)
            panel_.BtnAccountClick();
        else
            panel_.BtnShopClick();
        return true;
    }
    // Return applies the current row and Escape closes the list. Losing focus hides it without
    // applying anything.
    if (watched == taxClassList_) {
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ApplyTaxClassRow(taxClassList_->currentRow());
                return true;
            }
            if (key == Qt::Key_Escape) {
                taxClassList_->hide();
                lineGrid_->setFocus();
                return true;
            }
        }
        if (type == QEvent::FocusOut)
            taxClassList_->hide();
    }
    // Escape in the tax field closes the panel without applying the tax.
    if (watched == taxEdit_ && type == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        BtnCancelTaxClick();
        return true;
    }
    if (watched == taxClassList_->viewport() && type == QEvent::MouseButtonPress) {
        const QModelIndex at =
            taxClassList_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // A click applies the row under the pointer, or the current row when the click lands below
        // the rows.
        ApplyTaxClassRow(at.isValid() ? at.row() : taxClassList_->currentRow());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReceiptPage::resizeEvent(QResizeEvent* event) {
    // Every size change refits the grids.
    QWidget::resizeEvent(event);
    TabSheetReceiptResize();
}

void ReceiptPage::FitLineColumns() {
    // The number, category, amount and tag columns take the widths of their sample texts. The item
    // and memo columns need at least their caption or their widest line, and they share any room
    // left 40 to 60.
    const QFontMetrics metrics(lineGrid_->font());
    const auto width = [&](std::u16string_view text) {
        return metrics.horizontalAdvance(QText(text));
    };
    // The item and memo columns as wide as their lines need first, sharing
    // any room left 40 to 60; the other columns keep their widths.
    const auto needed = [&](int column, std::u16string_view least) {
        const int lines = static_cast<int>(rows_.size());
        return std::max(
            width(least), NeededWidth(lineGrid_, lines, [&](int row) {
                return rows_[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)];
            }));
    };
    const std::array<ColumnFit, 6> columns{{
        {width(u" 1000 "), 0},
        {width(u" 教養・娯楽 "), 0},
        {needed(kItemColumn, u" 品名 "), 40},
        {width(u" 1,000,000,000 "), 0},
        {needed(kMemoColumn, u" メモ "), 60},
        {width(u" 仕事・経費 "), 0},
    }};
    // The viewport width minus 5 px is what the columns are fitted into.
    const std::vector<int> widths = FitColumnWidths(columns, lineGrid_->viewport()->width() - 5);
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        lineGrid_->SetColWidth(column, widths[static_cast<std::size_t>(column)]);
}

void ReceiptPage::TabSheetReceiptResize() {
    // Any open editor is cancelled first, because the rows and columns change under it.
    lineGrid_->CancelEditor();
    // Rows are the glyph height plus 4 px. The header row and the category rows get 4 px more.
    const int rowHeight = FontGlyph(lineGrid_) + 4;
    for (Grid* grid : {childGrid_, goodsGrid_, lineGrid_})
        grid->SetDefaultRowHeight(rowHeight);
    lineGrid_->SetRowHeight(0, rowHeight + 4);
    categoryGrid_->SetDefaultRowHeight(rowHeight + 4);
    // The category grid is exactly as high as its rows, so it never scrolls. With a 12 px glyph:
    // 20 px rows, so 3 rows give 60 px plus the two frames and 2 px.
    categoryGrid_->setFixedHeight(categoryGrid_->RowCount() * (rowHeight + 4) +
                                  2 * categoryGrid_->frameWidth() + 2);
    FitLineColumns();
    // The child and goods grids have one column, which fills the viewport. The category grid's
    // four columns share its width equally.
    for (Grid* grid : {childGrid_, goodsGrid_})
        grid->SetColWidth(0, grid->viewport()->width());
    categoryGrid_->SetDefaultColWidth(categoryGrid_->viewport()->width() / kCategoryColumns);
    // The total field lines up with the amount column.
    totalEdit_->setFixedWidth(lineGrid_->ColWidth(kAmountColumn));
}

// ---------------------------------------------------------------- painting

void ReceiptPage::rInputGridDrawCell(QPainter& painter, const GridCell& cell) {
    painter.fillRect(cell.rect, lineGrid_->CellBackground(cell));
    // The selected row is painted only after a click on a line (highlight_), and never on fixed
    // cells.
    if (cell.selected && highlight_ && !cell.fixed)
        painter.fillRect(cell.rect, lineGrid_->Colors().selectedBack);
    const auto at = static_cast<std::size_t>(cell.row - 1);
    // An income line's amount is drawn in bold.
    const bool income = cell.row >= 1 && at < rows_.size() && rows_[at].income;
    QFont font = painter.font();
    font.setBold(income && cell.col == kAmountColumn);
    painter.setFont(font);
    painter.setPen(Qt::black);
    int align = kDtVCenter | kDtSingleLine;
    // The header and the first two columns are centred, and amounts are right-aligned. Text is
    // fitted to the cell's width.
    if (cell.row == 0 || cell.col <= 1)
        align |= kDtCenter;
    else if (cell.col == kAmountColumn)
        align |= kDtRight;
    DrawFittedText(painter, cell.text.toStdU16String(), cell.rect.adjusted(2, 0, -2, 0), align,
                   kFitToWidth);
}

QRect ReceiptPage::GoodsNameRect(int row, const QRect& cell, QString& shown) const {
    // The name is indented one glyph per level below the first row's depth.
    QRect text = cell.adjusted(2, 0, -2, 0);
    TNode* node = goodsGrid_->ObjectPointer<TNode>(0, row);
    TNode* first = goodsGrid_->ObjectPointer<TNode>(0, 0);
    if (node != nullptr && first != nullptr) {
        const int steps = std::max(0, node->depth - first->depth);
        text.setLeft(text.left() + steps * FontGlyph(this));
        // A node with shown children gets "－" before its name when open and "＋" when closed.
        // `shown` is changed in place for the caller.
        if (node->FirstShownChild() != nullptr)
            shown = (node->IsOpen() ? QText(u"－") : QText(u"＋")) + shown;
    }
    return text;
}

// An item whose name is cut off by the list's width: its name over the
// drawn one; otherwise no hint at all.
std::optional<CellHint> ReceiptPage::rGoodsGridHint(const QPoint& at) {
    const QPoint cell = goodsGrid_->MouseToCell(at);
    TNode* node = cell.y() >= 0 ? goodsGrid_->ObjectPointer<TNode>(0, cell.y()) : nullptr;
    // An empty CellHint means no hint.
    if (node == nullptr)
        return CellHint{};
    const QRect rect = goodsGrid_->CellRect(0, cell.y());
    QString shown = goodsGrid_->Text(0, cell.y());
    const QRect name = GoodsNameRect(cell.y(), rect, shown);
    // If the indented name with its mark fits in the cell, no hint is shown.
    if (name.left() + QFontMetrics(goodsGrid_->font()).horizontalAdvance(shown) <= rect.right())
        return CellHint{};
    CellHint hint;
    hint.text = QText(node->Text().View());
    // The hint stands 1 px left of the name and 3 px above the cell. `stays` is the cell's rect.
    hint.at = {name.left() - 1, rect.top() - 3};
    hint.stays = rect;
    return hint;
}

void ReceiptPage::PickerDrawCell(Grid* grid, QPainter& painter, const GridCell& cell) {
    QColor back = grid->CellBackground(cell);
    // A selected cell holding an item takes the selection colour, lightened by 150 while its grid
    // lacks focus. Empty cells keep their background.
    if (cell.selected && grid->ObjectPointer<TNode>(cell.col, cell.row) != nullptr)
        back = grid->hasFocus() ? grid->Colors().selectedBack
                                : grid->Colors().selectedBack.lighter(150);
    painter.fillRect(cell.rect, back);
    painter.setPen(Qt::black);
    QString shown = cell.text;
    // Goods are indented and marked through GoodsNameRect. Category cells are centred.
    const QRect text = grid == goodsGrid_ ? GoodsNameRect(cell.row, cell.rect, shown)
                                          : cell.rect.adjusted(2, 0, -2, 0);
    const int align = (grid == categoryGrid_ ? int{kDtCenter} : 0) | kDtVCenter | kDtSingleLine;
    DrawFittedText(painter, shown.toStdU16String(), text, align, kFitToWidth);
}

} // namespace zl
