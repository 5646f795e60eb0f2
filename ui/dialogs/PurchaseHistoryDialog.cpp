/*
 * Shows the purchase history of one item from the book over a chosen period, with statistics,
 * beside a category list and an expandable item tree. Choosing a category fills the goods grid.
 * Moving in that grid sets item_, and ShowHistory collects the item's entries for the period,
 * computes the statistics, and resets PurchaseHistoryModel. That reset re-lays out the table
 * columns. The form listens to the book: entry changes refresh the history in place, item changes
 * rebuild the grid, and the book's disappearance clears the model and closes the form.
 * ShowHistoryDialog saves the item tree's open nodes and restores them after the modal run,
 * because the form opens and closes nodes as the user browses.
 */
#include "ui/dialogs/PurchaseHistoryDialog.h"

#include "lib/DateText.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/EntryEditor.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/Styling.h"
#include "ui/widgets/TableView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zl {

namespace {

// Help topic opened by the "?" button.
constexpr int kHelpTopic = 450;
// Index into the current colour scheme used for the title and category panel backgrounds.
constexpr int kTitleColorIndex = 10;
// Ids within the statistics button group; only these two buttons jump to a history row when
// clicked.
constexpr int kBottomButton = 2;
constexpr int kTopButton = 4;

// One period choice: the button's object name, its caption, and the period value that is stored in
// the view settings.
struct PeriodButton {
    const char* name;
    const char16_t* caption;
    std::uint32_t period;
};
// Buttons are laid out in this order. A stored period is accepted only if it matches one of these
// values.
constexpr PeriodButton kPeriodButtons[] = {
    {"BtnTerm_0", u"全期間", HistoryPeriod::kAll},
    {"BtnTerm24", u"過去3年", HistoryPeriod::kThreeYears},
    {"BtnTerm_1", u"今年", HistoryPeriod::kThisYear},
    {"BtnTerm_2", u"昨年", HistoryPeriod::kLastYear},
    {"BtnTerm60", u"過去5年", HistoryPeriod::kFiveYears},
};

// One header for each of the model's six columns, in column order.
constexpr const char16_t* kHeaders[PurchaseHistoryModel::kColumns] = {
    u"番号", u"日付", u"金額", u"単価×数量", u"購入先", u"メモ"};

// The index is cast straight into the current scheme's table; the caller supplies an index within
// it.
QColor SchemeColor(int index) {
    return ColorFromTColor(CurrentColorScheme()[static_cast<std::size_t>(index)]);
}

} // namespace

// ------------------------------------------------------------- the model

PurchaseHistoryModel::PurchaseHistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

// The whole row set is replaced inside a reset. The dialog listens for modelReset to re-fit the
// columns.
void PurchaseHistoryModel::Show(dzCARGO* book, std::vector<M_TAG*> entries, int itemKind) {
    beginResetModel();
    book_ = book;
    entries_ = std::move(entries);
    itemKind_ = itemKind;
    endResetModel();
}

// Only the background role is signalled as changed, so the views repaint colours without
// re-reading text.
void PurchaseHistoryModel::SetColors(const QColor& oddRow, const QColor& evenRow) {
    oddRow_ = oddRow;
    evenRow_ = evenRow;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1), {Qt::BackgroundRole});
}

// Returns null for any row without an entry, including the placeholder row shown when the list is
// empty.
M_TAG* PurchaseHistoryModel::EntryAt(int row) const {
    if (row < 0 || row >= EntryCount())
        return nullptr;
    return entries_[static_cast<std::size_t>(row)];
}

// Matches by pointer identity and returns -1 when the entry is no longer listed, for example after
// an edit moves it out of the period.
int PurchaseHistoryModel::RowOf(const M_TAG* entry) const {
    const auto found = std::find(entries_.begin(), entries_.end(), entry);
    return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

int PurchaseHistoryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // At least one row is reported, so an empty history still shows a single placeholder row.
    return std::max(EntryCount(), 1);
}

int PurchaseHistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

// Column 0 is the 1-based row number. Column 4 shows the account name when the item kind is 2,
// otherwise the shop name, which is left blank for shop id 0. Column 5 is the short memo.
QString PurchaseHistoryModel::Text(int row, int column) const {
    M_TAG* entry = EntryAt(row);
    if (entry == nullptr)
        return column == 1 ? QStringLiteral("履歴無") : QString();
    const Purchase purchase = PurchaseOf(*entry);
    switch (column) {
    case 0:
        return QString::number(row + 1);
    case 1:
        return QText(FormatDate(purchase.date, u"/"));
    case 2:
        return QText(HistoryAmountText(purchase));
    case 3:
        return QText(HistoryUnitText(purchase));
    case 4: {
        const std::optional<DvData> body = ReadEntryBody(entry);
        if (!body || book_ == nullptr)
            return {};
        if (itemKind_ == 2)
            return QText(book_->Accounts().GetAccountName(body->accountId));
        return body->shopId != 0 ? QText(book_->Shops().GetShopName(body->shopId)) : QString();
    }
    case 5:
        return book_ != nullptr ? QText(book_->Ledger().GetTagMemoShort(entry)) : QString();
    default:
        return {};
    }
}

QVariant PurchaseHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // The number, amount, and unit-price-by-quantity columns are right-aligned; the rest are
        // left-aligned.
        if (index.column() == 0 || (index.column() >= 2 && index.column() <= 3))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        // Rows are coloured alternately, with row 0 taking the odd colour as the first row. An
        // unset colour returns no background so the view's default shows.
        const QColor& color = index.row() % 2 == 0 ? oddRow_ : evenRow_;
        return color.isValid() ? QVariant(color) : QVariant();
    }
    default:
        return {};
    }
}

QVariant PurchaseHistoryModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    // Only horizontal display text is given; the vertical header is hidden by the dialog.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns)
        return {};
    return QText(kHeaders[section]);
}

// ------------------------------------------------------------ the dialog

THistoryForm::THistoryForm(dzCARGO& book, QWidget* parent) : QDialog(parent), book_(&book) {
    setObjectName(QStringLiteral("HistoryForm"));
    setWindowTitle(QStringLiteral("履歴と分析"));
    // period_ takes the stored period only when a button exists for it, and otherwise keeps its
    // initial value.
    const std::uint32_t stored = book.GetViewSettings().purchasePeriod;
    for (const PeriodButton& button : kPeriodButtons)
        if (button.period == stored)
            period_ = stored;
    BuildControls();
    // All nodes are closed before browsing starts; ShowHistoryDialog restores the earlier open set
    // afterwards.
    book.ItemTree().CloseAll();
    book.ItemNames().BuildCategoryArray();
    // Each combo entry carries its category node as a void pointer, which SelectCategoryOf and
    // ExpenceComboBoxChange read back.
    for (TNode* category : book.ItemNames().Categories())
        categoryCombo_->addItem(QText(category->Text().View()),
                                QVariant::fromValue(static_cast<void*>(category)));
    // Registers the form for BookChanged and BookGone. The destructor unregisters it unless
    // BookGone has already cleared book_.
    book.AddListener(this);
    SizeWindowToContent(this, QSize(880, 600));
    // Connected here because historyModel_ exists only after BuildControls.
    connect(historyModel_, &QAbstractItemModel::modelReset, this, &THistoryForm::LayOutHistory);
}

THistoryForm::~THistoryForm() {
    if (book_ != nullptr)
        book_->RemoveListener(this);
}

void THistoryForm::BuildControls() {
    // The fixed-width category side sits on the left; the right column takes all the stretch.
    auto* row = new QHBoxLayout(this);
    row->addWidget(BuildLeftSide());
    auto* right = new QVBoxLayout;
    row->addLayout(right, 1);

    titlePanel_ = Named(new QLabel(this), "PnlTitle");
    titlePanel_->setAutoFillBackground(true);
    QFont titleFont = font();
    titleFont.setPointSize(titleFont.pointSize() + 1);
    titlePanel_->setFont(titleFont);
    right->addWidget(titlePanel_);

    auto* periods = new QHBoxLayout;
    auto* periodGroup = new QButtonGroup(this);
    // Each button is checked when its period is the current one, and the group makes the choice
    // exclusive.
    for (std::size_t n = 0; n < periodButtons_.size(); ++n) {
        const PeriodButton& spec = kPeriodButtons[n];
        QToolButton* button = MakeSpeedButton(this, spec.name, spec.caption, true);
        periodGroup->addButton(button);
        button->setChecked(spec.period == period_);
        connect(button, &QToolButton::clicked, this, [this, spec] { PeriodClick(spec.period); });
        periods->addWidget(button);
        periodButtons_[n] = button;
    }
    periods->addStretch(1);
    // A row of buttons, never an overflow menu: every button shows, however
    // large the font.
    auto* toolBar = Named(new QWidget(this), "ToolBar1");
    auto* toolRow = new QHBoxLayout(toolBar);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(2);
    topButton_ = MakeNavButton(toolBar, "TBtnTop", u"先頭行を表示");
    bottomButton_ = MakeNavButton(toolBar, "TBtnBottom", u"最下行を表示");
    editButton_ = MakeNavButton(toolBar, "TBtnEdit", u"データを編集");
    helpButton_ = MakeNavButton(toolBar, "ToolButton1", u"?");
    for (QToolButton* button : {topButton_, bottomButton_, editButton_, helpButton_})
        toolRow->addWidget(button);
    periods->addWidget(toolBar);
    right->addLayout(periods);
    // Rows passed to SelectHistoryRow are 1-based. The bottom button goes to the last entry, or to
    // row 1 when the list is empty.
    connect(topButton_, &QToolButton::clicked, this, [this] { SelectHistoryRow(1); });
    connect(bottomButton_, &QToolButton::clicked, this,
            [this] { SelectHistoryRow(std::max(historyModel_->EntryCount(), 1)); });
    connect(editButton_, &QToolButton::clicked, this, &THistoryForm::EditSelectedEntry);
    connect(helpButton_, &QToolButton::clicked, this, [] { ShowContextHelp(kHelpTopic); });

    historyModel_ = new PurchaseHistoryModel(this);
    historyView_ = Named(new TableView(this), "Grid");
    historyView_->setModel(historyModel_);
    historyView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    historyView_->setSelectionMode(QAbstractItemView::SingleSelection);
    historyView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    historyView_->verticalHeader()->hide();
    historyView_->setWordWrap(false);
    // The view is filtered for key presses, and its viewport for resizes that re-fit the columns.
    historyView_->installEventFilter(this);
    historyView_->viewport()->installEventFilter(this);
    connect(historyView_, &QAbstractItemView::doubleClicked, this,
            &THistoryForm::EditSelectedEntry);
    right->addWidget(historyView_, 1);
    right->addWidget(BuildStatistics());

    auto* bottom = new QHBoxLayout;
    estimateNote_ = Named(
        new QLabel(QStringLiteral("※()書き金額は、概算額(未確定データ)です。"), this), "Panel3");
    unitButton_ = MakeSpeedButton(this, "BtnTanka", u"単価で計算", true);
    amountButton_ = MakeSpeedButton(this, "BtnKingaku", u"金額で計算", true);
    auto* modeGroup = new QButtonGroup(this);
    modeGroup->addButton(unitButton_);
    modeGroup->addButton(amountButton_);
    unitButton_->setChecked(true);
    connect(unitButton_, &QToolButton::clicked, this, [this] { UnitModeClick(true); });
    connect(amountButton_, &QToolButton::clicked, this, [this] { UnitModeClick(false); });
    closeButton_ = MakeButton(this, "BtnClose", u"Close", true);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(estimateNote_);
    bottom->addWidget(unitButton_);
    bottom->addWidget(amountButton_);
    bottom->addStretch(1);
    bottom->addWidget(closeButton_);
    right->addLayout(bottom);
}

// Grid row 0 is a header; item rows start at 1. A click on a cell toggles that node, and a change
// of the current cell shows its history.
QWidget* THistoryForm::BuildLeftSide() {
    auto* side = Named(new QWidget(this), "PnlCategory");
    side->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(4, 4, 4, 4);
    auto* label = new QLabel(QStringLiteral("費目"), side);
    categoryCombo_ = Named(new QComboBox(side), "ExpenceComboBox");
    column->addWidget(label);
    column->addWidget(categoryCombo_);
    goodsGrid_ = MakeGrid(side, "GoodsGrid", 1, 2, 1, 0);
    goodsGrid_->SetText(0, 0, u"品名を選択");
    goodsGrid_->SetRowSelect(true);
    goodsGrid_->installEventFilter(this);
    column->addWidget(goodsGrid_, 1);
    side->setFixedWidth(220);
    connect(categoryCombo_, &QComboBox::currentIndexChanged, this,
            &THistoryForm::ExpenceComboBoxChange);
    connect(goodsGrid_, &Grid::cellClicked, this,
            [this](int, int row) { GoodsGridMouseDown(row); });
    connect(goodsGrid_, &Grid::currentCellChanged, this, [this](int, int) { GoodsGridClick(); });
    return side;
}

QWidget* THistoryForm::BuildStatistics() {
    statisticsPanel_ = Named(new QWidget(this), "BtnGroup");
    auto* grid = new QGridLayout(statisticsPanel_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    statisticsGroup_ = new QButtonGroup(this);
    statisticsGroup_->setExclusive(false);
    // Eight buttons in a four-by-two grid. For example, id 5 sits at row 2, column 1. The group is
    // not exclusive, so the buttons act only as clickable captions.
    for (int n = 0; n < 8; ++n) {
        auto* button = new QPushButton(statisticsPanel_);
        button->setObjectName(QStringLiteral("BtnGroup%1").arg(n));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 6px;"));
        grid->addWidget(button, n / 2, n % 2);
        statisticsGroup_->addButton(button, n);
        statisticsButtons_[static_cast<std::size_t>(n)] = button;
    }
    statisticsButtons_[kBottomButton]->setToolTip(QStringLiteral("クリックして表示"));
    statisticsButtons_[kTopButton]->setToolTip(QStringLiteral("クリックして表示"));
    // bottomRow_ and topRow_ are the 1-based rows chosen by ShowStatistics.
    connect(statisticsGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == kBottomButton)
            SelectHistoryRow(bottomRow_);
        else if (id == kTopButton)
            SelectHistoryRow(topRow_);
    });
    return statisticsPanel_;
}

void THistoryForm::ApplyScheme() {
    // The second panel is the left side widget that holds the category combo.
    for (QWidget* panel : {static_cast<QWidget*>(titlePanel_), categoryCombo_->parentWidget()}) {
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, SchemeColor(kTitleColorIndex));
        panel->setPalette(palette);
    }
    historyModel_->SetColors(SchemeColor(kSchemeOddRow), SchemeColor(kSchemeEvenRow));
}

void THistoryForm::LayOutHistory() {
    const QFontMetrics metrics(historyView_->font());
    // Row height is the font height plus half the configured row padding. The goods grid uses the
    // same height so both lists line up.
    const int rowHeight = metrics.height() + CurrentLayoutUnits().rowPadding / 2;
    historyView_->verticalHeader()->setDefaultSectionSize(rowHeight);
    goodsGrid_->SetDefaultRowHeight(rowHeight);
    // The single goods column fills the grid less 3 pixels and is never narrower than 40.
    goodsGrid_->SetColWidth(0, std::max(goodsGrid_->viewport()->width() - 3, 40));
    // The numbers at their set widths; the shop (or account) and the memo as
    // wide as their content first, sharing the room left 45 to 55. Wider than
    // the list, it scrolls sideways.
    const char16_t* samples[] = {u"8888", u" 88/88/88 ", u" 888888888 ", u" 8888888 "};
    std::vector<ColumnFit> columns;
    for (const char16_t* sample : samples)
        columns.push_back({metrics.horizontalAdvance(QText(sample)) + 8, 0});
    const int least = DigitsWidth(historyView_, 8);
    columns.push_back({std::max(least, ColumnContentWidth(historyView_, 4)), 45});
    columns.push_back({std::max(least, ColumnContentWidth(historyView_, 5)), 55});
    const std::vector<int> widths = FitColumnWidths(columns, historyView_->viewport()->width() - 2);
    // Without this the last column would stretch and override the fitted widths.
    historyView_->horizontalHeader()->setStretchLastSection(false);
    for (int col = 0; col < static_cast<int>(widths.size()); ++col)
        historyView_->setColumnWidth(col, widths[static_cast<std::size_t>(col)]);
}

// Must be called before the form is shown; the first showEvent selects the category containing
// this item.
void THistoryForm::SetItem(TNode* item) {
    item_ = item;
}

void THistoryForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The set-up below runs on the first show only.
    if (shown_)
        return;
    shown_ = true;
    ApplyScheme();
    LayOutHistory();
    SelectCategoryOf(item_);
}

// The last category that contains the item is chosen, defaulting to the first entry. The item's
// ancestors are opened so it is visible in the grid.
void THistoryForm::SelectCategoryOf(TNode* item) {
    int index = 0;
    if (item != nullptr) {
        item->OpenAncestors();
        for (int n = 0; n < categoryCombo_->count(); ++n) {
            const auto* category = static_cast<TNode*>(categoryCombo_->itemData(n).value<void*>());
            if (category != nullptr && category->Contains(item))
                index = n;
        }
    }
    // setCurrentIndex emits nothing when the index does not change, so the handler is called
    // directly in that case.
    if (categoryCombo_->currentIndex() == index)
        ExpenceComboBoxChange();
    else
        categoryCombo_->setCurrentIndex(index);
}

void THistoryForm::ExpenceComboBoxChange() {
    category_ = static_cast<TNode*>(categoryCombo_->currentData().value<void*>());
    // The category is opened so its children are listed in the grid.
    if (category_ != nullptr && !category_->IsOpen())
        category_->flagsB |= NodeFlagB::kOpen;
    FillGoodsGrid();
    goodsGrid_->setFocus();
}

void THistoryForm::FillGoodsGrid() {
    CollectChildItems(items_, category_, false, false);
    // One extra row for the header, and at least two rows so there is always one body row.
    const int rows = static_cast<int>(items_.size()) + 1;
    goodsGrid_->SetRowCount(std::max(rows, 2));
    const int glyph = CurrentLayoutUnits().glyphSize;
    const QFontMetrics metrics(goodsGrid_->font());
    const int blank = std::max(metrics.horizontalAdvance(QLatin1Char(' ')), 1);
    for (int row = 1; row < goodsGrid_->RowCount(); ++row) {
        TNode* node = GoodsNode(row);
        QString text;
        if (node != nullptr) {
            // Spaces stand in for indentation beyond depth 3. For example, depth 5 with a glyph
            // size of 16 and a space width of 4 gives 2 * 16 / 4 = 8 spaces.
            const int indent = std::max(node->depth - 3, 0) * glyph / blank;
            // Nodes with no shown children get two spaces instead of a mark, so the names stay
            // aligned with those that have one.
            const QString mark = node->FirstShownChild() == nullptr ? QStringLiteral("  ")
                                 : node->IsOpen()                   ? QStringLiteral("▼")
                                                                    : QStringLiteral("▶");
            text = QString(indent, QLatin1Char(' ')) + mark + QText(node->Text().View());
        }
        goodsGrid_->SetText(0, row, text);
        goodsGrid_->SetObjectPointer(0, row, node);
    }
    const auto found = std::find(items_.begin(), items_.end(), item_);
    // Selects item_'s row when it is listed, otherwise the first item row.
    const int row = found == items_.end() ? 1 : static_cast<int>(found - items_.begin()) + 1;
    // Signals are blocked so that moving the current cell does not fire GoodsGridClick; it is
    // called once explicitly below.
    const QSignalBlocker quiet(goodsGrid_);
    goodsGrid_->SetCurrentCell(0, row);
    GoodsGridClick();
}

// Grid row n maps to items_[n - 1]. The header row and rows past the end give null.
TNode* THistoryForm::GoodsNode(int row) const {
    if (row < 1 || row > static_cast<int>(items_.size()))
        return nullptr;
    return items_[static_cast<std::size_t>(row - 1)];
}

// Returns false for a null node or one without shown children, so eventFilter lets the key
// through. The node becomes item_ so that the refill keeps it selected.
bool THistoryForm::ToggleNode(TNode* node) {
    if (node == nullptr || node->FirstShownChild() == nullptr)
        return false;
    if (node->IsOpen())
        node->flagsB &= static_cast<std::uint8_t>(~NodeFlagB::kOpen);
    else
        book_->ItemTree().OpenOnly(node);
    item_ = node;
    FillGoodsGrid();
    return true;
}

void THistoryForm::GoodsGridMouseDown(int row) {
    ToggleNode(GoodsNode(row));
}

// The header row and blank rows change nothing.
void THistoryForm::GoodsGridClick() {
    TNode* node = GoodsNode(goodsGrid_->Row());
    if (node == nullptr)
        return;
    item_ = node;
    ShowHistory();
}

// The statistics run before the model is reset because they set bottomRow_ and topRow_. Those are
// then clamped to 1 through the entry count, or to 1 when the list is empty.
void THistoryForm::ShowHistory() {
    if (item_ == nullptr || book_ == nullptr)
        return;
    titlePanel_->setText(QText(HistoryTitle(item_->Text().View(), item_->Kind())));
    const HistoryRange range = HistoryPeriodRange(period_, Today());
    std::vector<M_TAG*> entries = CollectItemHistory(book_->ItemEntries(), item_->id, range);
    ShowStatistics(entries, range);
    historyModel_->Show(book_, std::move(entries), item_->Kind());
    bottomRow_ = std::clamp(bottomRow_, 1, std::max(historyModel_->EntryCount(), 1));
    topRow_ = std::clamp(topRow_, 1, std::max(historyModel_->EntryCount(), 1));
    historyView_->setCurrentIndex(historyModel_->index(0, 0));
}

void THistoryForm::ShowStatistics(const std::vector<M_TAG*>& entries, HistoryRange range) {
    std::vector<Purchase> purchases;
    purchases.reserve(entries.size());
    for (const M_TAG* entry : entries)
        purchases.push_back(PurchaseOf(*entry));
    std::optional<Purchase> before;
    // The last purchase before the period, when one exists, is passed along as the baseline for
    // the statistics.
    if (M_TAG* previous = EntryBeforeRange(book_->ItemEntries(), item_->id, range))
        before = PurchaseOf(*previous);
    const PurchaseStats stats = ComputePurchaseStats(purchases, unitMode_, before);
    bottomRow_ = stats.bottomRow;
    topRow_ = stats.topRow;
    const auto captions = PurchaseCaptions(stats, unitMode_, item_->Kind(), entries.empty());
    for (std::size_t n = 0; n < captions.size(); ++n)
        statisticsButtons_[n]->setText(QText(captions[n]));
}

void THistoryForm::PeriodClick(std::uint32_t period) {
    period_ = period;
    ViewSettings& view = book_->GetViewSettings();
    // The period is stored in one byte in the book's view settings, marked as changed, and saved
    // straight away.
    view.purchasePeriod = static_cast<std::uint8_t>(period);
    view.changed = 1;
    book_->SaveViewSettings(true);
    ShowHistory();
}

void THistoryForm::UnitModeClick(bool unitMode) {
    unitMode_ = unitMode;
    ShowHistory();
}

void THistoryForm::SelectHistoryRow(int row) {
    // Takes a 1-based row; 0 or less selects the first row.
    historyView_->setCurrentIndex(historyModel_->index(std::max(row, 1) - 1, 0));
    historyView_->setFocus();
}

void THistoryForm::EditSelectedEntry() {
    M_TAG* entry = historyModel_->EntryAt(historyView_->currentIndex().row());
    // The placeholder row of an empty history has no entry, so nothing opens.
    if (entry == nullptr)
        return;
    M_TAG* edited = ShowEditGoodsDialog(entry, 0);
    // The history follows the book's notice; the edited entry stays selected
    // while it still belongs to the list.
    if (edited != nullptr) {
        if (const int row = historyModel_->RowOf(edited); row >= 0)
            historyView_->setCurrentIndex(historyModel_->index(row, 0));
    }
    historyView_->setFocus();
}

EditCommandState THistoryForm::EditState() const {
    EditCommandState state;
    // Edit is enabled only when the selected row holds a real entry.
    state.edit = historyModel_->EntryAt(historyView_->currentIndex().row()) != nullptr;
    return state;
}

QWidget* THistoryForm::CommandControl() const {
    return historyView_;
}

void THistoryForm::EditCommand() {
    EditSelectedEntry();
}

// Item changes rebuild the grid, which re-shows the history through GoodsGridClick. Notices that
// change no entries and no order are ignored. Otherwise the same row index is reselected if it
// still exists.
void THistoryForm::BookChanged(const BookChange& change) {
    if (change.everything || change.itemsChanged) {
        FillGoodsGrid();
        return;
    }
    if (change.added.empty() && change.changed.empty() && change.removed.empty() &&
        !change.orderChanged)
        return;
    const int row = historyView_->currentIndex().row();
    ShowHistory();
    if (row >= 0 && row < historyModel_->rowCount())
        historyView_->setCurrentIndex(historyModel_->index(row, 0));
}

// Clearing book_ stops later refreshes and the destructor's unregistering. Emptying the model
// drops its pointers into the book before the form closes.
void THistoryForm::BookGone() {
    book_ = nullptr;
    historyModel_->Show(nullptr, {}, 0);
    reject();
}

bool THistoryForm::eventFilter(QObject* watched, QEvent* event) {
    // The columns share the list's room whenever it changes.
    if (watched == historyView_->viewport() && event->type() == QEvent::Resize && shown_)
        LayOutHistory();
    // Only key presses are handled beyond this point; resizes were dealt with above.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == goodsGrid_) {
        TNode* node = GoodsNode(goodsGrid_->Row());
        // Shift+Up moves focus from the goods grid back to the category combo.
        if (key->key() == Qt::Key_Up && (key->modifiers() & Qt::ShiftModifier)) {
            categoryCombo_->setFocus();
            return true;
        }
        if (node == nullptr)
            return false;
        const bool hasChildren = node->FirstShownChild() != nullptr;
        // Right opens a closed node that has children; otherwise it moves focus to the history
        // list.
        if (key->key() == Qt::Key_Right) {
            if (hasChildren && !node->IsOpen())
                return ToggleNode(node);
            historyView_->setFocus();
            return true;
        }
        // Left closes an open node. Otherwise it closes the node's parent and selects it, but only
        // when that parent lies inside the category and is not the category itself.
        if (key->key() == Qt::Key_Left) {
            if (hasChildren && node->IsOpen())
                return ToggleNode(node);
            TNode* parent = node->Parent();
            if (parent != nullptr && parent != category_ && category_ != nullptr &&
                category_->Contains(parent)) {
                parent->flagsB &= static_cast<std::uint8_t>(~NodeFlagB::kOpen);
                item_ = parent;
                FillGoodsGrid();
            }
            return true;
        }
    } else if (watched == historyView_ && key->key() == Qt::Key_Left) {
        goodsGrid_->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowHistoryDialog(TNode* item, QWidget* owner) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    // The tree's open nodes are saved because the form closes them all and then opens and closes
    // nodes while browsing. They are restored once the form has been destroyed at the end of the
    // inner scope.
    const std::vector<TNode*> open = book->ItemTree().CollectOpen();
    {
        THistoryForm form(*book, owner != nullptr ? owner : QApplication::activeWindow());
        form.SetItem(item);
        if (const QScreen* screen = form.screen()) {
            const QRect area = screen->availableGeometry();
            QSize size = form.size();
            // A form larger than the screen's available area is cut to that area less 128 pixels.
            if (area.height() < size.height())
                size.setHeight(area.height() - 128);
            if (area.width() < size.width())
                size.setWidth(area.width() - 128);
            form.resize(size);
            // For example, with an available height of 768, a form 600 high whose frame is 650
            // gives 650 + 128 = 778, which exceeds 768, so the form moves to top + (768 - 600) / 2
            // = top + 84.
            if (area.height() < form.frameGeometry().height() + 128)
                form.move(form.x(), area.top() + (area.height() - form.height()) / 2);
        }
        form.exec();
    }
    book->ItemTree().RestoreOpen(open);
}

} // namespace zl
