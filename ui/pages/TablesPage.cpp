/*
 * Switches between ledger modes, which list accounts, tags, shops, categories or saved searches in
 * a selection box and show the chosen one's entries in a table backed by a LedgerModel, and
 * summary modes, which show a SummaryGrid. A mode button sets mode_ through BtnListClick, and
 * ShowViewMode shows the matching widgets and either fills the box or builds the summary table. In
 * ledger modes the path runs FillListSelBox, ShowSelectedList, FillSelectedList or FillSearchList,
 * then ShowListTotals, which titles the list, sums it, lays out columns and places the current
 * row. The shown period is viewPeriodDate_, read as a fiscal year or an accounting month according
 * to the year and month buttons and the month combo. Book changes arrive through BookChanged, and
 * filling_ with changedWhileFilling_ makes changes during a fill cause one more pass instead of a
 * nested fill.
 */
#include "ui/pages/TablesPage.h"

#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "platform/gui/Desktop.h"
#include "store/book/EntrySearch.h"
#include "store/book/SearchWords.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "ui/pages/EntryGridCommands.h"
#include "ui/pages/LedgerModel.h"
#include "ui/pages/ListExport.h"
#include "ui/pages/SummaryGrid.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/GridFit.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/Styling.h"
#include "ui/widgets/TableView.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace zl {
namespace {

// The search field's length; the history shows at most this many rows at once.
constexpr int kFindTextLimit = 64;
// The history list's height is computed from these: each row 20 pixels plus one, at most 15 rows
// before it scrolls.
constexpr int kHistoryRowsShown = 15;
constexpr int kHistoryItemHeight = 20;

// The row keeps the object's address as an integer; BoxObject reads it back, so each mode must
// read the same type it stored, and the box does not own the object.
void AddBoxRow(QListWidget* box, const std::u16string& text, const void* object) {
    auto* row = new QListWidgetItem(QText(text), box);
    row->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

// A shop row under its group in the selection box.
constexpr int kIndentedRole = Qt::UserRole + 1;
// The ledger list's columns whose texts are shown in full over the cell.
constexpr int kItemColumn = 3;
constexpr int kAccountColumn = 6;
constexpr int kShopColumn = 7;
constexpr int kMemoColumn = 8;

// Draws the rows marked indented one glyph to the right.
class SelectionBoxDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // Only a copy of the option is shifted, so other rows keep their rectangles.
        QStyleOptionViewItem shifted(option);
        if (index.data(kIndentedRole).toBool())
            shifted.rect.setLeft(shifted.rect.left() + CurrentLayoutUnits().glyphSize);
        QStyledItemDelegate::paint(painter, shifted, index);
    }
};

// A missing row gives null, as does a row stored with a null object.
template <typename T> T* BoxObject(const QListWidgetItem* row) {
    return row != nullptr ? reinterpret_cast<T*>(row->data(Qt::UserRole).value<quintptr>())
                          : nullptr;
}

} // namespace

TablesPage::TablesPage(QWidget* parent) : Page(parent) {
    setObjectName(QStringLiteral("TabSheetView"));
    auto* page = new QVBoxLayout(this);
    BuildToolBar();
    page->addWidget(toolBar_);
    auto* row = new QHBoxLayout;
    page->addLayout(row, 1);
    auto* left = new QVBoxLayout;
    auto* modes = new QGridLayout;
    findButton_ = MakeSpeedButton(this, "BtnFind", u"検索", true);
    groupButton_ = MakeSpeedButton(this, "BtnGroup", u"タグ別", true);
    ledgerButton_ = MakeSpeedButton(this, "BtnList", u"口座別", true);
    shopButton_ = MakeSpeedButton(this, "BtnShopList", u"お店別", true);
    categoryButton_ = MakeSpeedButton(this, "BtnItemList", u"費目別", true);
    dailyButton_ = MakeSpeedButton(this, "SpBtn11", u"日別", true);
    sixMonthsButton_ = MakeSpeedButton(this, "SpBtn12", u"６ヶ月", true);
    twelveMonthsButton_ = MakeSpeedButton(this, "SpBtn13", u"12ヶ月", true);
    auto* modeGroup = new QButtonGroup(this);
    // Each button's id in the group and its Tag property hold its mode; BtnListClick reads the Tag
    // to set mode_.
    const std::array<std::pair<QToolButton*, int>, 8> modeButtons{{
        {findButton_, kSearchMode},
        {groupButton_, kTagMode},
        {ledgerButton_, kAccountMode},
        {shopButton_, kShopMode},
        {categoryButton_, kCategoryMode},
        {dailyButton_, kDailyMode},
        {sixMonthsButton_, kSixMonthMode},
        {twelveMonthsButton_, kTwelveMonthMode},
    }};
    int at = 0;
    for (const auto& [button, mode] : modeButtons) {
        // Buttons go two to a row in list order, so the eight buttons make four rows.
        modes->addWidget(button, at / 2, at % 2);
        modeGroup->addButton(button, mode);
        button->setProperty("Tag", mode);
        connect(button, &QToolButton::clicked, this, [this, b = button] { BtnListClick(b); });
        ++at;
    }
    left->addLayout(modes);
    findBar_ = Named(new QWidget(this), "PnlFind");
    auto* findColumn = new QVBoxLayout(findBar_);
    findColumn->setContentsMargins(0, 0, 0, 0);
    BuildFindBar(findColumn);
    left->addWidget(findBar_);
    shopGroupBox_ = Named(new QComboBox(this), "CmbShopGroup");
    shopGroupBox_->hide();
    connect(shopGroupBox_, &QComboBox::activated, this,
            [this](int index) { CmbShopGroupClick(index); });
    left->addWidget(shopGroupBox_);
    selectionBox_ = Named(new QListWidget(this), "ListSelBox");
    selectionBox_->setItemDelegate(new SelectionBoxDelegate(selectionBox_));
    // A click on a box row shows its list from the first entry, since no entry is passed to
    // select.
    connect(selectionBox_, &QListWidget::itemClicked, this, [this] { ShowSelectedList(nullptr); });
    left->addWidget(selectionBox_, 1);
    left->addStretch(); // keeps the buttons at the top while the box is hidden
    row->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    listBar_ = Named(new QWidget(this), "PnlList");
    auto* periodBar = new QHBoxLayout(listBar_);
    periodBar->setContentsMargins(0, 0, 0, 0);
    listTitle_ = Named(new QLabel(this), "PnlListTitle");
    yearButton_ = MakeSpeedButton(this, "BtnViewYear", u"年間", true);
    monthButton_ = MakeSpeedButton(this, "BtnViewMonth", u"月間", true);
    monthButton_->setToolTip(QStringLiteral("ダフルクリックで今月を表示します"));
    auto* spanGroup = new QButtonGroup(this);
    spanGroup->addButton(yearButton_);
    spanGroup->addButton(monthButton_);
    monthButton_->setChecked(true);
    monthCombo_ = Named(new QComboBox(this), "ComboViewMonth");
    // The combo holds a blank row for the whole year plus twelve months, so all thirteen show
    // without scrolling.
    monthCombo_->setMaxVisibleItems(13);
    previousPeriodButton_ = MakeNavButton(this, "SpBtnLastMonth", u"前期間");
    nextPeriodButton_ = MakeNavButton(this, "SpBtnNextMonth", u"次期間");
    connect(yearButton_, &QToolButton::clicked, this, [this] { BtnViewYearClick(); });
    connect(monthButton_, &QToolButton::clicked, this, [this] { BtnViewMonthClick(); });
    connect(monthCombo_, &QComboBox::activated, this,
            [this](int index) { ComboViewMonthClick(index); });
    connect(previousPeriodButton_, &QToolButton::clicked, this, [this] { StepMonth(-1); });
    connect(nextPeriodButton_, &QToolButton::clicked, this, [this] { StepMonth(1); });
    periodBar->addWidget(listTitle_, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{yearButton_, monthButton_, monthCombo_,
                                                      previousPeriodButton_, nextPeriodButton_})
        periodBar->addWidget(w);
    right->addWidget(listBar_);

    tablePanel_ = Named(new QLabel(this), "TblPanel");
    tablePanel_->hide();
    right->addWidget(tablePanel_);
    viewGrid_ = new SummaryGrid(this);
    viewGrid_->hide();
    connect(viewGrid_, &SummaryGrid::categoryChosen, this,
            [this](TNode* node) { currentCategoryId_ = node->id; });
    connect(viewGrid_, &SummaryGrid::nodePointed, this, &TablesPage::nodePointed);
    connect(viewGrid_, &SummaryGrid::dayChosen, this, [this](PackedDate day) { DayChosen(day); });
    ledgerModel_ = new LedgerModel(this);
    listGrid_ = Named(new TableView(this), "ListGrid");
    listGrid_->setModel(ledgerModel_);
    listGrid_->setItemDelegate(new LedgerDelegate(listGrid_));
    listGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listGrid_->setSelectionMode(QAbstractItemView::SingleSelection);
    listGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listGrid_->verticalHeader()->hide();
    listGrid_->horizontalHeader()->setSectionsClickable(true);
    listGrid_->setWordWrap(false);
    // The viewport's resizes come through eventFilter so the columns follow a scroll bar appearing
    // or going.
    listGrid_->viewport()->installEventFilter(this);
    listGrid_->setToolTip(QStringLiteral(
        "右クリックで編集メニューを表示します。また、ダブルクリックでデータ編集ができます。"
        "見出し行をクリックするとその列の内容で整列します。"));
    connect(listGrid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { ListGridFixedCellClick(column); });
    connect(listGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Page::commandsChanged);
    // A row change counts as the user's choice unless ShowListTotals is placing it;
    // BtnViewMonthClick then opens that entry's month.
    connect(listGrid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!placingRow_)
            rowChosen_ = true;
    });
    connect(listGrid_, &QAbstractItemView::doubleClicked, this, &TablesPage::entryEditRequested);
    listGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
    SetCellHints(listGrid_->viewport(), [this](const QPoint& at) { return ListGridHint(at); });
    connect(listGrid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ListGridMouseDown(at); });
    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("PopupMenuCal"));
    totalPanel_ = Named(new QLabel(this), "PnlTotal");
    right->addWidget(viewGrid_, 1);
    right->addWidget(listGrid_, 1);
    right->addWidget(totalPanel_);
    row->addLayout(right, 4);
}

void TablesPage::BuildFindBar(QVBoxLayout* column) {
    findEdit_ = Named(new QLineEdit(this), "EditFind");
    findEdit_->setMaxLength(kFindTextLimit);
    findEdit_->setToolTip(
        QText(u"ここに検索したい語句を入力してください。スペースで区切って複数の語句を入力できます"
              u"(例：'今月 食費'で検索すると今月分の食費が検索できます)。"));
    QAction* historyButton = findEdit_->addAction(style()->standardIcon(QStyle::SP_ArrowDown),
                                                  QLineEdit::TrailingPosition);
    historyButton->setObjectName(QStringLiteral("EditFindRightButton"));
    connect(historyButton, &QAction::triggered, this, [this] { EditFindRightButtonClick(); });
    // Return in the field searches as the new-search button does.
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { BtnFindClick(newFindButton_); });
    findEdit_->installEventFilter(this);
    column->addWidget(findEdit_);

    newFindButton_ = MakeButton(this, "BtnNewFind", u"検索", true);
    addFindButton_ = MakeButton(this, "BitBtn7", u"＋追加", true);
    SetHint(addFindButton_, u"表示しているリストに検索結果を追加します。");
    narrowFindButton_ = MakeButton(this, "BitBtn8", u"－絞込", true);
    SetHint(narrowFindButton_, u"表示しているリストから検索します。");
    clearFindButton_ = MakeButton(this, "BtnFindClear", u"消去", true);
    SetHint(clearFindButton_, u"検索結果の消去|検索結果を消去します。");
    auto* buttons = new QHBoxLayout;
    const std::array<std::pair<QPushButton*, int>, 3> searchButtons{{
        {newFindButton_, static_cast<int>(SearchMode::New)},
        {addFindButton_, static_cast<int>(SearchMode::Add)},
        {narrowFindButton_, static_cast<int>(SearchMode::Narrow)},
    }};
    for (const auto& [button, mode] : searchButtons) {
        // The tag holds the button's SearchMode; BtnFindClick reads it back with TagOf.
        SetTagOf(button, mode);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, b = button] { BtnFindClick(b); });
        buttons->addWidget(button);
    }
    clearFindButton_->setAutoDefault(false);
    connect(clearFindButton_, &QPushButton::clicked, this, [this] { BtnFindClearClick(); });
    buttons->addWidget(clearFindButton_);
    column->addLayout(buttons);

    findLink_ = Named(
        new QLabel(
            QStringLiteral("<a href=\"help_24\">%1</a>").arg(QText(u"金額やキーワードによる検索")),
            this),
        "LinkFind");
    findLink_->setTextFormat(Qt::RichText);
    connect(findLink_, &QLabel::linkActivated, this, &OpenHelpPageString);
    column->addWidget(findLink_);

    // The history floats over the page under the field while it is asked for.
    historyList_ = Named(new QListWidget(this), "LstFind");
    historyList_->hide();
    // Mouse tracking lets itemEntered fire on hover, which makes the hovered row current so Return
    // picks it.
    historyList_->setMouseTracking(true);
    historyList_->installEventFilter(this);
    connect(historyList_, &QListWidget::itemEntered, this,
            [this](QListWidgetItem* row) { historyList_->setCurrentItem(row); });
    connect(historyList_, &QListWidget::itemClicked, this, [this] { HistoryRowChosen(); });
}

void TablesPage::BuildToolBar() {
    toolBar_ = Named(new QToolBar(this), "ToolBar2");
    levelButton_ = MakeNavButton(toolBar_, "BtnLevel", u"全て閉じる");
    levelButton_->setToolTip(QStringLiteral("費目内訳を全て閉じる"));
    topButton_ = MakeNavButton(toolBar_, "BtnTop", u"先頭行");
    topButton_->setToolTip(QStringLiteral("先頭行を表示"));
    bottomButton_ = MakeNavButton(toolBar_, "BtnBottom", u"最下行");
    bottomButton_->setToolTip(QStringLiteral("最下行を表示"));
    for (QToolButton* button : {levelButton_, topButton_, bottomButton_})
        toolBar_->addWidget(button);
    connect(levelButton_, &QToolButton::clicked, this, [this] { BtnLevelClick(); });
    connect(topButton_, &QToolButton::clicked, this, [this] { ShowRow(false); });
    connect(bottomButton_, &QToolButton::clicked, this, [this] { ShowRow(true); });
}

TablesPage::~TablesPage() {
    if (Book() != nullptr)
        Book()->RemoveListener(this);
}

void TablesPage::SetBook(dzCARGO* book) {
    // The page stops listening to the old book before any per-book state is cleared.
    if (Book() != nullptr)
        Book()->RemoveListener(this);
    ledgerModel_->Clear();
    viewGrid_->SetBook(book);
    selectionBox_->clear();
    // A box mode of -1 matches no mode, so the next FillListSelBox starts from row 0 instead of
    // the old row.
    boxMode_ = -1;
    currentCategoryId_ = 0;
    currentAccountId_ = 0;
    currentShopId_ = 0;
    searchWords_.clear();
    findEdit_->clear();
    historyList_->clear();
    historyList_->hide();
    Page::SetBook(book);
    if (book != nullptr)
        book->AddListener(this);
}

void TablesPage::StoreSearchWords(bool save) {
    dzCARGO* book = Book();
    if (book == nullptr)
        return;
    // Loading happens only when the list is empty, so phrases searched since the last store are
    // not overwritten; storing writes the list and empties it, so the next load reads it back from
    // the book.
    if (!save) {
        if (searchWords_.empty())
            searchWords_ = LoadSearchWords(*book);
        return;
    }
    zl::StoreSearchWords(*book, searchWords_);
    searchWords_.clear();
}

void TablesPage::ShowSpan(bool month) {
    // The tables built count in the Tag of the span button that is down.
    SetTagOf(yearButton_, 0);
    SetTagOf(monthButton_, 0);
    yearButton_->setChecked(!month);
    monthButton_->setChecked(month);
}

bool TablesPage::SpanUsedMore() const {
    return TagOf(monthButton_) > TagOf(yearButton_);
}

int TablesPage::CaptionMode() const {
    // Ledger modes take the yearly caption, like the twelve-month table; only the daily table
    // gives -1.
    return mode_ == kDailyMode ? -1 : mode_ == kSixMonthMode ? kDateModeHalfYear : kDateModeYear;
}

void TablesPage::Enter() {
    RefreshViewPage();
}

bool TablesPage::IsLedgerMode() const {
    // kAccountMode and every mode value at or above kSearchMode count as ledger modes.
    return mode_ == kAccountMode || mode_ >= kSearchMode;
}

void TablesPage::RefreshViewPage() {
    // On the first visit no mode is set yet, so the account ledger is the one shown.
    if (mode_ < 0) {
        mode_ = kAccountMode;
        ledgerButton_->setChecked(true);
    }
    if (Book() == nullptr)
        return;
    // Each visit, and each press of the level button, closes every summary row and brings the
    // period back to the book's current date.
    viewGrid_->ResetRows();
    viewPeriodDate_ = Book()->CurrentDate();
    FillMonthCombo();
    ShowViewMode();
}

void TablesPage::BtnLevelClick() {
    RefreshViewPage();
}

Grid* TablesPage::ActiveGrid() const {
    return mode_ >= kDailyMode && mode_ <= kTwelveMonthMode ? viewGrid_ : nullptr;
}

void TablesPage::ShowRow(bool last) {
    // On an empty list the last row is taken as row 0.
    const int row = last ? std::max(0, ledgerModel_->EntryCount() - 1) : 0;
    listGrid_->setCurrentIndex(ledgerModel_->index(row, 0));
    listGrid_->scrollTo(listGrid_->currentIndex());
}

void TablesPage::DayChosen(PackedDate day) {
    if (Book() == nullptr)
        return;
    // The book's current date becomes the chosen day before the signal asks for the daily entry
    // view.
    Book()->SetCurrentDate(day);
    emit dailyEntryRequested();
}

void TablesPage::ShowSummaryTable() {
    switch (mode_) {
    case kDailyMode:
        viewGrid_->ShowTable(SummaryTable::kDaily);
        break;
    case kSixMonthMode:
        viewGrid_->ShowTable(SummaryTable::kSixMonths);
        break;
    default:
        viewGrid_->ShowTable(SummaryTable::kTwelveMonths);
        break;
    }
    // The caption is read after the table is built, so it describes the table just shown.
    tablePanel_->setText(QText(viewGrid_->Table().Caption()));
}

void TablesPage::BtnListClick(QToolButton* sender) {
    for (QToolButton* b : {findButton_, groupButton_, ledgerButton_, shopButton_, categoryButton_,
                           dailyButton_, sixMonthsButton_, twelveMonthsButton_}) {
        QPalette palette = b->palette();
        // The pressed button's text turns blue and every other mode button's black.
        palette.setColor(QPalette::ButtonText, b == sender ? Qt::blue : Qt::black);
        b->setPalette(palette);
    }
    mode_ = sender->property("Tag").toInt();
    sender->setChecked(true);
    ShowViewMode();
}

void TablesPage::ShowViewMode() {
    // Commands are updated even without a book, since their state depends on the mode.
    emit commandsChanged();
    if (Book() == nullptr)
        return;
    const bool ledger = IsLedgerMode();
    for (QWidget* w : {static_cast<QWidget*>(listGrid_), static_cast<QWidget*>(totalPanel_),
                       static_cast<QWidget*>(selectionBox_)})
        w->setVisible(ledger);
    // The period bar is hidden in search mode, whose lists are not limited to a period; the level
    // button works only on the summary table, top and bottom only on the ledger list.
    listBar_->setVisible(ledger && mode_ != kSearchMode);
    findBar_->setVisible(mode_ == kSearchMode);
    tablePanel_->setVisible(!ledger);
    viewGrid_->setVisible(!ledger);
    levelButton_->setEnabled(!ledger);
    topButton_->setEnabled(ledger);
    bottomButton_->setEnabled(ledger);
    if (ledger) {
        FillListSelBox();
        if (mode_ == kSearchMode)
            findEdit_->setFocus();
        else
            selectionBox_->setFocus();
        return;
    }
    ShowSummaryTable();
    viewGrid_->setFocus();
}

void TablesPage::FillMonthCombo() {
    const ViewSettings& settings = Book()->GetViewSettings();
    monthCombo_->clear();
    // Row 0 is blank with data 0 and stands for the whole year; rows 1 to 12 carry month numbers.
    monthCombo_->addItem(QStringLiteral(" "), 0);
    // The month suffix differs when the book sets a closing day.
    const std::u16string suffix = settings.closingDay == 0 ? u"月" : u"月度";
    int month = settings.fiscalStartMonth;
    int current = 0;
    const int shown = DateMonth(AccountingMonthLabel(viewPeriodDate_, settings.closingDay));
    for (int i = 1; i <= 12; ++i) {
        monthCombo_->addItem(QString::number(month) + QText(suffix), month);
        if (month == shown)
            current = i;
        // Months wrap after 12: with the fiscal year starting in month 4 the rows hold 4 to 12,
        // then 1 to 3, and a shown month of 6 makes row 3 current.
        month = month % 12 + 1;
    }
    // In the year view the blank row stays current whatever month is shown.
    monthCombo_->setCurrentIndex(yearButton_->isChecked() ? 0 : current);
}

void TablesPage::FillListSelBox() {
    dzCARGO& book = *Book();
    StoreSearchWords(false);
    // Refilling in the same mode keeps the box's row (0 if none was current); a new mode starts at
    // 0 unless a case below finds its remembered record.
    int selection = boxMode_ == mode_ ? std::max(0, selectionBox_->currentRow()) : 0;
    boxMode_ = mode_;
    selectionBox_->clear();
    shopGroupBox_->hide();
    const std::int32_t currentCategory = CurrentCategoryOfBox();
    switch (mode_) {
    case kAccountMode:
        for (M_TAG* account : book.Accounts().Accounts()) {
            // The row index is the count before the row is added, so it is the account's own row.
            if (account->id == currentAccountId_)
                selection = selectionBox_->count();
            AddBoxRow(selectionBox_, book.Accounts().GetAccountName(account->id), account);
        }
        break;
    case kTagMode:
        // The first tag row has no record; CurrentChoice accepts a null record only in tag mode.
        AddBoxRow(selectionBox_, u"全てのタグ", nullptr);
        for (M_TAG* tag : book.Shops().BuildNamedArray(RecordKind::Tag))
            AddBoxRow(selectionBox_, BookShops::GetRecordText(tag), tag);
        break;
    case kShopMode:
        // The named shop array is built again before the groups and shops are listed.
        book.Shops().BuildNamedArray(RecordKind::Shop);
        FillShopGroupBox();
        selection = FillShopSelBox(currentShopId_);
        break;
    case kSearchMode:
        // With no searches kept, this month's entries are the first.
        if (book.Ledger().SearchListCount() == 0)
            zl::SearchEntries(book, u"今月", SearchMode::New, nullptr);
        for (std::size_t i = 0; i < book.Ledger().SearchListCount(); ++i)
            AddBoxRow(selectionBox_, book.Ledger().SearchTitle(i), book.Ledger().SearchList(i));
        break;
    case kCategoryMode:
        book.ItemNames().BuildCategoryArray();
        for (TNode* category : book.ItemNames().Categories()) {
            // The remembered category node is matched through its category at depth 3, so an item
            // chosen in the summary selects its category here.
            if (category->id == currentCategory)
                selection = selectionBox_->count();
            AddBoxRow(selectionBox_, category->Text().Str(), category);
        }
        break;
    default:
        break;
    }
    SizeBoxRows();
    // An empty box gives -1, no current row, and the list shown below stays as it was.
    selectionBox_->setCurrentRow(std::min(selection, selectionBox_->count() - 1));
    ShowSelectedList(nullptr);
    // The period date becomes the label date of its accounting month, using the closing day
    // FillSelectedList just worked out.
    viewPeriodDate_ = AccountingMonthLabel(viewPeriodDate_, viewClosingDay_);
}

// Every row of the selection box as high as the appearance asks.
void TablesPage::SizeBoxRows() {
    // ApplyAppearance sets this property; while it is zero or missing the rows keep their default
    // height.
    const int itemHeight = selectionBox_->property("itemHeight").toInt();
    if (itemHeight <= 0)
        return;
    for (int i = 0; i < selectionBox_->count(); ++i)
        selectionBox_->item(i)->setSizeHint(QSize(0, itemHeight));
}

void TablesPage::FillShopGroupBox() {
    dzCARGO& book = *Book();
    const ListTbl& groups = book.Shops().ListShopGroups(currentShopId_);
    shopGroupBox_->clear();
    shopGroupBox_->addItem(QStringLiteral("-- すべてのお店 --"), 0);
    for (int i = 1; i <= groups.Count(); ++i) {
        M_TAG* group = groups.Get(i);
        shopGroupBox_->addItem(QText(BookShops::GetRecordText(group)),
                               static_cast<std::int32_t>(group->id));
    }
    // The keys match FillShopSelBox's: 0 for all shops, a group's id, -1 for shops in no group.
    shopGroupBox_->addItem(QStringLiteral("** 未分類のお店 **"), -1);
    // The current row is the one the group table marks current for the remembered shop.
    shopGroupBox_->setCurrentIndex(groups.Current());
    shopGroupBox_->show();
}

// Fills the box with the shops of the key's group (0: every shop; -1: the
// shops in no group), a group's shops indented under it; the row to select:
// the current shop's, else the first shop's.
int TablesPage::FillShopSelBox(std::int32_t key) {
    const ListTbl& shops = Book()->Shops().ListShopsInGroup(key);
    int shopRow = -1;
    int currentRow = -1;
    // The shop table counts from 1 while box rows count from 0, hence i - 1 below.
    for (int i = 1; i <= shops.Count(); ++i) {
        M_TAG* shop = shops.Get(i);
        const bool group = IsGroupRecord(ReadFullBody(shop));
        AddBoxRow(selectionBox_, BookShops::GetRecordText(shop), shop);
        // Only when the table's flag is 1 are shops that belong to a group, other than group
        // records themselves, indented.
        const bool ofGroup = shops.flag == 1 && !group && GroupNumberOf(ReadFullBody(shop)) != 0;
        selectionBox_->item(i - 1)->setData(kIndentedRole, ofGroup);
        if (!group && shopRow < 0)
            shopRow = i - 1;
        if (shop->id == currentShopId_)
            currentRow = i - 1;
    }
    // An empty group gets a placeholder row with no record, which CurrentChoice rejects.
    if (selectionBox_->count() == 0)
        AddBoxRow(selectionBox_, u"未登録", nullptr);
    // With a group on row 0 and its shops below, the first shop's row 1 is chosen unless the
    // remembered shop is found.
    return currentRow >= 0 ? currentRow : std::max(shopRow, 0);
}

void TablesPage::CmbShopGroupClick(int index) {
    if (Book() == nullptr || index < 0)
        return;
    selectionBox_->clear();
    // The box is filled with the chosen group's shops and the chosen row becomes current before
    // the list is shown.
    selectionBox_->setCurrentRow(FillShopSelBox(shopGroupBox_->itemData(index).toInt()));
    ShowSelectedList(nullptr);
}

void TablesPage::SetMenuActions(const QList<QAction*>& commands) {
    for (QAction* command : commands) {
        // A null command in the list becomes a separator.
        if (command == nullptr)
            popupMenu_->addSeparator();
        else
            popupMenu_->addAction(command);
    }
}

// A right press on an entry makes it current and opens the edit menu there.
void TablesPage::ListGridMouseDown(const QPoint& at) {
    const QModelIndex index = listGrid_->indexAt(at);
    // A right press outside the entries opens no menu.
    if (!index.isValid())
        return;
    listGrid_->setFocus();
    listGrid_->setCurrentIndex(index);
    popupMenu_->popup(listGrid_->viewport()->mapToGlobal(at));
}

bool TablesPage::CurrentChoice(LedgerChoice& choice) {
    const QListWidgetItem* row = selectionBox_->currentItem();
    if (row == nullptr)
        return false;
    // Search and summary modes have no choice here; a category row needs its node, and the other
    // modes need a record, except tag mode, where a null record means every tag.
    switch (mode_) {
    case kAccountMode:
        choice.mode = LedgerChoice::kAccount;
        break;
    case kTagMode:
        choice.mode = LedgerChoice::kTag;
        break;
    case kShopMode:
        choice.mode = LedgerChoice::kShop;
        break;
    case kCategoryMode:
        choice.mode = LedgerChoice::kCategory;
        choice.category = BoxObject<TNode>(row);
        return choice.category != nullptr;
    default:
        return false;
    }
    choice.record = BoxObject<M_TAG>(row);
    return choice.record != nullptr || choice.mode == LedgerChoice::kTag;
}

int TablesPage::ClosingDayFor(const LedgerChoice& choice) {
    dzCARGO& book = *Book();
    // A credit card account with a stored body uses its card's closing day; every other choice
    // uses the book's.
    if (choice.mode == LedgerChoice::kAccount && choice.record != nullptr &&
        choice.record->kind == RecordKind::CreditCardAccount) {
        if (const auto body = book.Accounts().GetAccountBody(choice.record->id))
            return CardTerms::Unpack(body->cardTerms).closingDay;
    }
    return book.GetViewSettings().closingDay;
}

void TablesPage::ShowSelectedList(M_TAG* select) {
    // A call made while a fill is running only raises the flag; the running call then fills again
    // until one whole pass ends with no new change.
    if (filling_) {
        changedWhileFilling_ = true;
        return;
    }
    filling_ = true;
    do {
        changedWhileFilling_ = false;
        FillSelectedList(select);
    } while (changedWhileFilling_);
    filling_ = false;
}

void TablesPage::FillSelectedList(M_TAG* select) {
    if (Book() != nullptr && mode_ == kSearchMode) {
        FillSearchList(select);
        return;
    }
    LedgerChoice choice;
    if (Book() == nullptr || !IsLedgerMode() || !CurrentChoice(choice))
        return;
    dzCARGO& book = *Book();
    // The chosen account and shop are remembered so a later refill of the box selects them again.
    if (choice.mode == LedgerChoice::kAccount)
        currentAccountId_ = choice.record->id;
    if (choice.mode == LedgerChoice::kShop)
        currentShopId_ = choice.record != nullptr ? choice.record->id : 0;
    viewClosingDay_ = ClosingDayFor(choice);
    const int startMonth = book.GetViewSettings().fiscalStartMonth;
    PackedDate last = viewPeriodDate_;
    // The list starts at the first day of the fiscal year or accounting month that holds the
    // period date, with the card's closing day where one applies.
    const PackedDate first = yearButton_->isChecked()
                                 ? GetFiscalYearRange(last, startMonth, viewClosingDay_)
                                 : GetAccountingMonthRange(last, viewClosingDay_);
    QToolButton* span = yearButton_->isChecked() ? yearButton_ : monthButton_;
    // Each fill counts a use of the span shown, for SpanUsedMore.
    SetTagOf(span, TagOf(span) + 1);
    ListTbl& list = book.Ledger().ShownLedger();
    CollectLedger(book, choice, first, last, list);
    const bool balances = mode_ == kAccountMode;
    const std::int64_t opening =
        balances ? std::llround(book.Totals().GetAccountBalance(list.accountId, first)) : 0;
    // The category ledger shares the account ledger's sort state.
    const int sortState = sortStates_[mode_ == kCategoryMode ? kAccountMode : mode_];
    // A different date code is passed to the model when the period lies in the current fiscal
    // year.
    const std::u16string dateCode =
        IsInCurrentFiscalYear(viewPeriodDate_, startMonth, viewClosingDay_) ? u"/D" : u"/";
    ledgerModel_->Show(&book, list, sortState, balances, opening, dateCode);
    ShowListTotals(list, select);
}

// A search's results are kept as they were found: only their classes are
// worked out again, and entries deleted since are dropped. They are shown
// oldest first unless sorted otherwise, their dates with the year.
void TablesPage::FillSearchList(M_TAG* select) {
    dzCARGO& book = *Book();
    ListTbl none;
    ListTbl* found = BoxObject<ListTbl>(selectionBox_->currentItem());
    // With no current row an empty local table is shown.
    ListTbl& list = found != nullptr ? *found : none;
    // Walking backwards lets removals leave the rows still to visit in place.
    for (int i = list.Count(); i >= 1; --i) {
        M_TAG* entry = list.Get(i);
        if (entry == nullptr || entry->IsFree() || !IsDatedEntry(*entry))
            list.Remove(i);
        else
            book.ItemNames().GetEntryItem(entry);
    }
    list.Reclassify(0);
    const int state = sortStates_[kSearchMode];
    // An unset sort state is passed as -1.
    ledgerModel_->Show(&book, list, state == 0 ? -1 : state, false, 0, u"/");
    ShowListTotals(list, select);
}

void TablesPage::ShowSearchMode() {
    if (Book() == nullptr)
        return;
    BtnListClick(findButton_);
    findEdit_->setFocus();
}

// The shown row's list is the one an add or a narrow works on; the result
// becomes the box's last row and is shown.
void TablesPage::SearchEntries(std::u16string_view text, int mode) {
    dzCARGO& book = *Book();
    const ListTbl* shown = BoxObject<ListTbl>(selectionBox_->currentItem());
    // A failed search leaves the box and the shown list unchanged.
    ListTbl* found = zl::SearchEntries(book, text, static_cast<SearchMode>(mode), shown);
    if (found == nullptr)
        return;
    // The new result is the book's last search list, so its title is read at the last index.
    AddBoxRow(selectionBox_, book.Ledger().SearchTitle(book.Ledger().SearchListCount() - 1), found);
    SizeBoxRows();
    selectionBox_->setCurrentRow(selectionBox_->count() - 1);
    ShowSelectedList(nullptr);
}

void TablesPage::BtnFindClick(QWidget* sender) {
    if (Book() != nullptr && mode_ == kSearchMode && !findEdit_->text().isEmpty()) {
        const std::u16string text = findEdit_->text().toStdU16String();
        SearchEntries(text, TagOf(sender));
        // Phrases stay unique with the newest first: searching b in [a, b, c] leaves [b, a, c].
        std::erase(searchWords_, text);
        searchWords_.insert(searchWords_.begin(), text);
        findEdit_->clear();
    }
    // The field takes the focus back even when nothing was searched.
    findEdit_->setFocus();
}

void TablesPage::BtnFindClearClick() {
    if (Book() == nullptr)
        return;
    // With the search lists gone, ShowViewMode refills the box, and in search mode FillListSelBox
    // then runs its default search again.
    Book()->Ledger().ClearSearchLists();
    ShowViewMode();
}

void TablesPage::EditFindRightButtonClick() {
    // The history button and the Down key toggle the list.
    if (historyList_->isVisible()) {
        HideHistory();
        return;
    }
    historyList_->clear();
    for (const std::u16string& phrase : searchWords_) {
        auto* row = new QListWidgetItem(QText(phrase), historyList_);
        row->setSizeHint(QSize(0, kHistoryItemHeight));
    }
    const int rows = std::min(historyList_->count(), kHistoryRowsShown);
    const QPoint under = findEdit_->mapTo(this, QPoint(0, findEdit_->height()));
    // The list is placed just under the field in page coordinates, as wide as the field; three
    // phrases make it 3 × 21 pixels plus the frame at top and bottom.
    historyList_->setGeometry(under.x(), under.y(), findEdit_->width(),
                              rows * (kHistoryItemHeight + 1) + 2 * historyList_->frameWidth());
    historyList_->show();
    historyList_->raise();
    // With no current row the first phrase becomes current, so Return works at once.
    if (historyList_->currentRow() < 0 && historyList_->count() > 0)
        historyList_->setCurrentRow(0);
    historyList_->setFocus();
}

// The chosen phrase goes into the field, the caret after it; the list
// goes once the field has the focus.
void TablesPage::HistoryRowChosen() {
    const QListWidgetItem* row = historyList_->currentItem();
    if (row == nullptr)
        return;
    findEdit_->setText(row->text());
    findEdit_->setCursorPosition(static_cast<int>(findEdit_->text().size()));
    // Moving the focus to the field makes the list lose it, and its focus-out hides it.
    findEdit_->setFocus();
}

void TablesPage::HideHistory() {
    historyList_->hide();
}

bool TablesPage::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are read as key events; other events leave this null.
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
    if (watched == findEdit_) {
        if (key != nullptr && key->key() == Qt::Key_Down) {
            EditFindRightButtonClick();
            return true;
        }
        if (event->type() == QEvent::FocusIn)
            platform::ImeOn(findEdit_);
        else if (event->type() == QEvent::FocusOut)
            platform::ImeOff(findEdit_);
    } else if (watched == listGrid_->viewport()) {
        // A scroll bar that comes or goes changes the list's width after the
        // page was laid out: the columns follow, so the memo reaches the edge.
        if (event->type() == QEvent::Resize)
            LayOutListColumns();
    } else if (watched == historyList_) {
        if (key != nullptr && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            HistoryRowChosen();
            return true;
        }
        if (key != nullptr && key->key() == Qt::Key_Escape) {
            HideHistory();
            findEdit_->setFocus();
            return true;
        }
        // The history hides whenever it loses the focus, whichever way.
        if (event->type() == QEvent::FocusOut)
            HideHistory();
    }
    // Every event still reaches the base filter, including those handled above and not consumed.
    return Page::eventFilter(watched, event);
}

void TablesPage::ShowListTotals(const ListTbl& list, M_TAG* select) {
    const QListWidgetItem* row = selectionBox_->currentItem();
    listTitle_->setText(row != nullptr ? row->text() : QString());
    // The difference is shown with its sign, and zero as 0.
    totalPanel_->setText(
        QText(u"　　　入金合計：" + FormatFloat(static_cast<double>(list.IncomeSum()), u"#,###0") +
              u"　　出金合計：" + FormatFloat(static_cast<double>(list.ExpenseSum()), u"#,###0") +
              u"　　差額：" +
              FormatFloat(static_cast<double>(list.IncomeSum() - list.ExpenseSum()),
                          u"+#,###;-#,###;0")));
    LayOutListColumns();
    // The select entry's row becomes current, row 0 when it is not in the list.
    const int current = std::max(0, ledgerModel_->RowOf(select));
    // The row the list starts on is the page's, not one the user chose,
    // unless it is the entry the user was on.
    const QScopedValueRollback placing(placingRow_, true);
    listGrid_->setCurrentIndex(ledgerModel_->index(current, 0));
    // A row the user chose stays chosen only when the entry passed in is still found in the list.
    rowChosen_ = rowChosen_ && ledgerModel_->RowOf(select) >= 0;
}

QString TablesPage::ListTitle() const {
    return listTitle_->text();
}

// A cut-off item, account or shop name, or memo, in full.
std::optional<CellHint> TablesPage::ListGridHint(const QPoint& at) {
    const QModelIndex index = listGrid_->indexAt(at);
    // Positions off the entries get an empty hint.
    if (!index.isValid() || ledgerModel_->EntryAt(index.row()) == nullptr)
        return CellHint{};
    switch (index.column()) {
    case kItemColumn:
    case kAccountColumn:
    case kShopColumn:
    case kMemoColumn:
        break;
    default:
        return CellHint{};
    }
    const QString text = index.data().toString().trimmed();
    // Only text cut off in its cell gives a hint; otherwise the hint is empty.
    return CutOffHint(text, listGrid_->visualRect(index), listGrid_->font()).value_or(CellHint{});
}

TNode* TablesPage::HistoryItem() const {
    if (Book() == nullptr)
        return nullptr;
    // The current entry's item is used while the ledger list is visible; otherwise the summary
    // grid's current row node, if that grid is visible.
    if (M_TAG* entry = CurrentEntry(); entry != nullptr && listGrid_->isVisible())
        return Book()->ItemNames().GetEntryItem(entry);
    return viewGrid_->isVisible() ? viewGrid_->Table().NodeAt(viewGrid_->Row()) : nullptr;
}

M_TAG* TablesPage::CurrentEntry() const {
    return ledgerModel_->EntryAt(listGrid_->currentIndex().row());
}

std::int32_t TablesPage::ShownAccountId() const {
    // Outside the account ledger, or with no account row current, the id is 0.
    if (mode_ != kAccountMode || selectionBox_->currentItem() == nullptr)
        return 0;
    const M_TAG* account = BoxObject<M_TAG>(selectionBox_->currentItem());
    return account != nullptr ? account->id : 0;
}

void TablesPage::ListGridFixedCellClick(int column) {
    // The balance column sorts as column 0 in the account ledger.
    if (mode_ == kAccountMode && column == LedgerModel::kBalanceColumn)
        column = 0;
    int& state = sortStates_[mode_ == kCategoryMode ? kAccountMode : mode_];
    // A click on the sorted column flips its sign, any other column sorts by that column: from 3,
    // a click on 3 gives -3, then 3 again, and a click on 5 gives 5.
    state = column == std::abs(state) ? -state : column;
    ShowSelectedList(CurrentEntry());
}

void TablesPage::BtnViewYearClick() {
    yearButton_->setChecked(true);
    // The blank combo row stands for the whole year; the current entry stays selected if it is in
    // the new list.
    monthCombo_->setCurrentIndex(0);
    ShowSelectedList(CurrentEntry());
}

void TablesPage::BtnViewMonthClick() {
    // Coming from the year view, or with the blank combo row current, the period date is set here;
    // otherwise the month already shown stays.
    if (!monthButton_->isChecked() || monthCombo_->currentIndex() == 0) {
        // From the year view the month of the entry the user chose opens,
        // else the month the user is on.
        const M_TAG* entry = rowChosen_ ? CurrentEntry() : nullptr;
        viewPeriodDate_ =
            entry != nullptr ? static_cast<PackedDate>(entry->sortKey) : Book()->CurrentDate();
    }
    monthButton_->setChecked(true);
    ShowSelectedList(nullptr);
    viewPeriodDate_ = AccountingMonthLabel(viewPeriodDate_, viewClosingDay_);
    // No combo row holds the month only if the month is out of 1 to 12; the blank row is then
    // taken.
    const int row = monthCombo_->findData(DateMonth(viewPeriodDate_));
    monthCombo_->setCurrentIndex(std::max(0, row));
}

void TablesPage::SetPeriodFromCombo(int index) {
    dzCARGO& book = *Book();
    const PackedDate today = book.CurrentDate();
    viewPeriodDate_ = today;
    // The blank row switches to the year view around today's date.
    if (index <= 0) {
        yearButton_->setChecked(true);
        return;
    }
    const int startMonth = book.GetViewSettings().fiscalStartMonth;
    const int month = monthCombo_->itemData(index).toInt();
    int year = FiscalYearOf(today, startMonth, book.GetViewSettings().closingDay);
    // Months before the fiscal start month fall in the next calendar year: with fiscal year Y
    // starting in month 4, month 2 gives day 1 of month 2 of year Y + 1.
    if (month < startMonth)
        ++year;
    viewPeriodDate_ = PackDate(year, month, 1);
    monthButton_->setChecked(true);
}

void TablesPage::ComboViewMonthClick(int index) {
    SetPeriodFromCombo(index);
    ShowSelectedList(nullptr);
}

void TablesPage::StepMonth(int step) {
    if (Book() == nullptr)
        return;
    if (yearButton_->isChecked()) {
        // The year view steps whole years through a signal rather than the combo.
        emit yearStepRequested(step);
        return;
    }
    const int index = monthCombo_->currentIndex();
    // Months are combo rows 1 to 12: stepping back needs row 2 or later, forward rows 1 to 11, so
    // steps stop at the ends of the fiscal year and never reach the blank row.
    if ((step < 0 && index < 2) || (step > 0 && (index < 1 || index > 11)))
        return;
    monthCombo_->setCurrentIndex(index + step);
    ComboViewMonthClick(index + step);
}

std::int32_t TablesPage::CurrentCategoryOfBox() {
    const TNode* node = Book()->ItemTree().FindById(currentCategoryId_);
    // Nodes deeper than depth 3 are replaced by their depth-3 ancestor; 0 when no node has the id.
    if (node != nullptr && node->depth > 3)
        node = node->Ancestor(3);
    return node != nullptr ? node->id : 0;
}

void TablesPage::CurrentDateChanged() {
    if (Book() == nullptr)
        return;
    // Summary modes only rebuild the table for the new date.
    if (!IsLedgerMode()) {
        ShowSummaryTable();
        return;
    }
    const PackedDate current = Book()->CurrentDate();
    if (yearButton_->isChecked()) {
        viewPeriodDate_ = current;
        BtnViewYearClick();
        return;
    }
    // Moving to today shows today's month; any other date keeps the month shown and moves it into
    // the new date's fiscal year.
    if (DateIsToday(current)) {
        viewPeriodDate_ = current;
    } else {
        const int startMonth = Book()->GetViewSettings().fiscalStartMonth;
        const int month = DateMonth(viewPeriodDate_);
        int year = FiscalYearOf(current, startMonth, Book()->GetViewSettings().closingDay);
        if (month < startMonth)
            ++year;
        viewPeriodDate_ = PackDate(year, month, 1);
    }
    BtnViewMonthClick();
}

void TablesPage::BookChanged(const BookChange& change) {
    if (Book() == nullptr)
        return;
    if (!IsLedgerMode()) {
        viewGrid_->Refresh();
        return;
    }
    // A box filled for another mode has nothing to refresh yet.
    if (boxMode_ != mode_)
        return;
    if (filling_) {
        changedWhileFilling_ = true;
        return;
    }
    // Broad changes can change the box's rows, so it is filled again; others reshow the list on
    // the current entry.
    if (change.everything || change.settingsChanged || change.itemsChanged)
        FillListSelBox();
    else
        ShowSelectedList(CurrentEntry());
}

void TablesPage::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    LayOutListColumns();
    // The summary grid is laid out only once a table is shown.
    if (viewGrid_->Shown())
        viewGrid_->LayOut();
}

// The number, date, category, amount, account and shop columns at their own
// widths; the item and memo columns as wide as their content first, sharing
// any room left 60 to 40. Wider than the list, it scrolls sideways.
void TablesPage::LayOutListColumns() {
    const QWidget* grid = listGrid_;
    // Search and tag lists use a wider amount column.
    const int balanceDigits = mode_ == kSearchMode || mode_ == kTagMode ? 15 : 10;
    // Each column at least its set width, wider when its content needs it:
    // numbers in full, names of categories, accounts, shops, items and memos
    // up to the list's width (the list scrolls sideways rather than cut one).
    constexpr int kSampleRows = 300; // spread through the list: a layout stays quick
    const int padding = DigitsWidth(grid, 1);
    // Eight pixels are kept off the viewport's width.
    const int room = listGrid_->viewport()->width() - 8;
    const auto fitted = [&](int column, int least, int most) {
        const int content = ledgerModel_->ContentWidth(column, grid->fontMetrics(), kSampleRows);
        return std::max(least, std::min(most, content + padding));
    };
    const int numbers = std::numeric_limits<int>::max();
    // Names may widen up to the list's width, never below eight digits.
    const int names = std::max(room, DigitsWidth(grid, 8));
    const std::array<ColumnFit, 9> columns{{
        {fitted(0, TextWidthOn(grid, u" 番号 "), numbers), 0},
        {std::max(TextWidthOn(grid, u"10月30日"), TextWidthOn(grid, u" 00/00/00 ")), 0},
        {fitted(2, DigitsWidth(grid, 8), names), 0},
        {fitted(3, DigitsWidth(grid, 8), names), 60},
        {fitted(4, DigitsWidth(grid, 10), numbers), 0},
        {fitted(5, DigitsWidth(grid, 10), numbers), 0},
        {fitted(6, DigitsWidth(grid, balanceDigits),
                ledgerModel_->ShowsBalances() ? numbers : names),
         0},
        {fitted(7, DigitsWidth(grid, 13), names), 0},
        {fitted(8, TextWidthOn(grid, u" メモ "), names), 40},
    }};
    // The 60 and 40 weights on the item and memo columns share out the room left.
    const std::vector<int> widths = FitColumnWidths(columns, room);
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        listGrid_->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

void TablesPage::ApplyAppearance(const ColorScheme& c, const QFont& f) {
    for (QWidget* w : {static_cast<QWidget*>(viewGrid_), static_cast<QWidget*>(selectionBox_)})
        SetBackground(w, c[2]);
    ledgerModel_->SetColors(c);
    viewGrid_->SetScheme(c);
    viewGrid_->setFont(f);
    listGrid_->setFont(f);
    for (QWidget* w : {dailyButton_, sixMonthsButton_, twelveMonthsButton_, ledgerButton_,
                       findButton_, groupButton_, shopButton_, categoryButton_})
        w->setFont(f);
    listTitle_->setFont(WithSize(f, f.pointSize() + 4));
    QFont find = newFindButton_->font();
    find.setPixelSize(
        std::max(1, findEdit_->sizeHint().height() - CurrentLayoutUnits().rowPadding));
    findEdit_->setFont(find);
    findLink_->setFont(WithSize(f, 9));
    // The row height is stored where SizeBoxRows finds it on each later fill.
    selectionBox_->setProperty("itemHeight", SelectionItemHeight(f));
    SizeBoxRows();
}

// ---------------------------------------------------------------- commands

EditCommandState TablesPage::EditState() const {
    // Without a book every command stays in its default state.
    if (Book() == nullptr)
        return {};
    EditCommandState state;
    // The search results keep their entries (the list cannot lose one here).
    if (IsLedgerMode())
        state = EntryGridEditState(*Book(), CurrentEntry(), mode_ != kSearchMode);
    state.dailyInput = true;
    return state;
}

QWidget* TablesPage::CommandControl() const {
    if (IsLedgerMode())
        return listGrid_;
    return ActiveGrid();
}

void TablesPage::UndoCommand() {
    if (Book() != nullptr && IsLedgerMode())
        UndoLastEdit(*Book());
}

void TablesPage::CopyCommand() {
    if (Book() != nullptr && IsLedgerMode())
        CopyRecord(*Book(), CurrentEntry());
}

void TablesPage::PasteCommand() {
    if (Book() != nullptr && IsLedgerMode())
        PasteEntry(*Book(), CurrentEntry(), ShownAccountId());
}

void TablesPage::EditCommand() {
    if (Book() != nullptr && IsLedgerMode())
        EditEntry(CurrentEntry());
}

void TablesPage::RemoveCommand() {
    // Entries cannot be removed from a search's results.
    if (Book() != nullptr && IsLedgerMode() && mode_ != kSearchMode)
        RemoveEntry(*Book(), CurrentEntry());
}

void TablesPage::CalcBalanceCommand() {
    if (Book() != nullptr && IsLedgerMode())
        AdjustBalance(*Book(), CurrentEntry());
}

std::u16string TablesPage::PrintJobTitle() const {
    if (mode_ == kAccountMode)
        return u"口座別出納簿";
    if (Book() != nullptr && (mode_ == kDailyMode || mode_ == kSixMonthMode)) {
        const ViewSettings& view = Book()->GetViewSettings();
        // The half-year name comes from the fiscal month index of the book's current date.
        const int monthIndex =
            FiscalMonthIndex(Book()->CurrentDate(), view.fiscalStartMonth, view.closingDay);
        return std::u16string(HalfYearName(monthIndex, view.halfYearNames)) + u"収支一覧表";
    }
    if (mode_ == kTwelveMonthMode)
        return u"年間月収支一覧表";
    return u"印刷中";
}

std::optional<Report> TablesPage::PrintedReport() {
    if (Book() == nullptr)
        return std::nullopt;
    switch (mode_) {
    case kAccountMode:
        return Report{PrintJobTitle(), AccountCashBookReport(*Book(), viewPeriodDate_).paint};
    case kDailyMode:
    case kSixMonthMode:
        // The daily and six-month tables both print the six-month statement.
        return Report{PrintJobTitle(), MonthlyStatementReport(*Book(), 6).paint};
    case kTwelveMonthMode:
        return Report{PrintJobTitle(), MonthlyStatementReport(*Book(), 12).paint};
    default:
        return std::nullopt;
    }
}

bool TablesPage::Exports() const {
    // Only the account and shop ledgers can be exported.
    return Book() != nullptr && (mode_ == kAccountMode || mode_ == kShopMode);
}

void TablesPage::ExportCommand(QWidget& window) {
    if (Exports())
        ExportLedgerList(window, *this);
}

} // namespace zl
