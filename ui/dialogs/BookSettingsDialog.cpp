/*
 * Builds a tabbed settings dialog over a working copy of the book's settings taken when the dialog
 * is made (edit_, with colours_ derived from it), then shows that copy in the controls through
 * FormShow. The title and address lists, the holiday-reset flag and the calendar colours are
 * edited straight into that copy as the user works. Everything else stays in the controls until
 * OK. BtnOkClick then reads the controls into a second copy, checks the two indicator amounts and
 * hands the result to ApplyBookSettingsEdit. Pages must be built before FormShow runs, and the
 * indicator account combos must be filled before ShowIndicator searches them.
 */
#include "ui/dialogs/BookSettingsDialog.h"

#include "lib/AppUtils.h"
#include "lib/LineInput.h"
#include "lib/MString.h"
#include "store/book/ShoppingList.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zl {
namespace {

constexpr std::u16string_view kColourCaptions[kColourCells] = {
    u"平日", u"土曜", u"日曜", u"祝日", u"今日", u"今月外", u"私休日", u"行事"};
// Combo order is the stored colorScheme value: the combo index is saved as is, and a stored value
// of kColorSchemeCount or more shows with nothing selected.
constexpr std::u16string_view kSchemeNames[] = {u"アクティブピンク",     u"アルパインスカイブルー",
                                                u"ジャパニーズオータム", u"ブリザードグレイ",
                                                u"シニアブラウン",       u"ノーマルクリアカラー"};
// Maps a start-page radio id (0 to 3) to its stored value; StartPageChoice maps back, and
// BtnOkClick indexes this array with the checked id.
constexpr std::uint8_t kStartPages[] = {
    ViewSettings::kStartPageDaily, ViewSettings::kStartPageReceipt,
    ViewSettings::kStartPageCalendarMonth, ViewSettings::kStartPageCalendarSixMonths};
// Stored item ids for indicator targets 0 to 2 in radio order; target 3 (kAccountTarget) takes the
// chosen account's item instead.
constexpr std::int32_t kTargetItems[] = {IndicatorBody::kMonthExpense, IndicatorBody::kSavings,
                                         IndicatorBody::kMonthIncome};
// Radio id of the fourth indicator target, the one that uses a specific account's item.
constexpr int kAccountTarget = 3;
// Blank numbered rows shown below the list lines; the grid also keeps row 0 as its header.
constexpr int kSpareRows = 3;
constexpr std::u16string_view kResetQuestion =
    u"祝日、年中行事を初期状態に戻します。\n\nよろしいですか？";
constexpr std::u16string_view kAmountFault =
    u"家計インジケーター、目標設定額\n金額または数量に数値変換できない文字が含まれているか、空欄"
    u"になっています。\n\n";

// Gives the buttons ids 0, 1, 2… in caption order and installs the layout on `box`. The group is
// parented to `box`, which is how callers reach the box again via group->parent().
QButtonGroup* RadioGroup(QGroupBox* box, std::initializer_list<std::u16string_view> captions,
                         bool across = false) {
    auto* group = new QButtonGroup(box);
    // The cast gives both branches of the conditional one common type.
    QBoxLayout* layout = across ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                                : static_cast<QBoxLayout*>(new QVBoxLayout(box));
    int id = 0;
    for (const std::u16string_view caption : captions) {
        auto* radio = new QRadioButton(QText(caption), box);
        group->addButton(radio, id++);
        layout->addWidget(radio);
    }
    // A horizontal row is packed to the left; the vertical layout is left as it is.
    if (across)
        layout->addStretch(1);
    return group;
}

QGroupBox* Box(QWidget* parent, const char* name, std::u16string_view title) {
    return Named(new QGroupBox(QText(title), parent), name);
}

QCheckBox* Check(QWidget* parent, const char* name, std::u16string_view text) {
    return Named(new QCheckBox(QText(text), parent), name);
}

// Index 0 is month 1, so the stored month is always the index plus 1.
QComboBox* MonthCombo(QWidget* parent, const char* name) {
    auto* combo = Named(new QComboBox(parent), name);
    for (int m = 1; m <= 12; ++m)
        combo->addItem(QString::number(m) + QText(u"月"));
    return combo;
}

// An id with no button, such as -1 from a missing choice, changes nothing.
void Choose(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id))
        button->setChecked(true);
}

// Only entries 1 to 3 are searched, so kStartPageDaily and any unknown value both map to radio 0.
// For example, a stored kStartPageCalendarMonth gives 2.
int StartPageChoice(std::uint8_t stored) {
    for (int i = 1; i < 4; ++i)
        if (kStartPages[i] == stored)
            return i;
    return 0;
}

} // namespace

// colours_ is computed from edit_.book, so it relies on edit_ being initialized before it.
TSettingForm::TSettingForm(dzCARGO& book, BookSettingsPage firstPage, QWidget* parent)
    : QDialog(parent), book_(book), edit_(BookSettingsEdit::From(book)),
      colours_(ColourPairsOf(edit_.book)) {
    setObjectName(QStringLiteral("SettingForm"));
    setWindowTitle(QText(u"家計簿ファイルの設定"));
    auto* column = new QVBoxLayout(this);
    pages_ = Named(new QTabWidget(this), "MainPage");
    pages_->addTab(BuildGeneralPage(), QText(u"全般の設定"));
    pages_->addTab(BuildInputPage(), QText(u"入力画面"));
    pages_->addTab(BuildCalendarPage(), QText(u"カレンダー画面"));
    pages_->addTab(BuildShoppingPage(), QText(u"買い物リスト"));
    pages_->addTab(BuildMenuBarPage(), QText(u"メニューバー"));
    column->addWidget(pages_, 1);
    auto* buttons = new QHBoxLayout;
    okButton_ = MakeButton(this, "BtnOk", u"Setup", true);
    cancelButton_ = MakeButton(this, "BtnCancel", u"キャンセル", true);
    okButton_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    column->addLayout(buttons);
    connect(okButton_, &QPushButton::clicked, this, &TSettingForm::BtnOkClick);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // FormShow touches controls on every tab, so it runs only after all pages are built. The page
    // enum is used directly as a tab index, so its values follow the tab order above.
    FormShow();
    pages_->setCurrentIndex(static_cast<int>(firstPage));
    resize(620, 520);
}

TSettingForm::~TSettingForm() = default;

// ---- the pages

QWidget* TSettingForm::BuildGeneralPage() {
    auto* page = Named(new QWidget, "TabSheetGeneral");
    auto* column = new QVBoxLayout(page);
    auto* period = Box(page, "GroupPeriod", u" 集計期間 ");
    auto* periodRow = new QHBoxLayout(period);
    monthCombo_ = MonthCombo(period, "MonthComboBox");
    dayCombo_ = Named(new QComboBox(period), "DayComboBox");
    dayCombo_->addItem(QText(u"月末締め"));
    // Index 0 is month end and index d is closing day d, so the combo index equals the stored
    // closingDay (0 to 27).
    for (int d = 1; d <= 27; ++d)
        dayCombo_->addItem(QString::number(d) + QText(u"日締め"));
    periodRow->addWidget(new QLabel(QText(u"開始月"), period));
    periodRow->addWidget(monthCombo_);
    periodRow->addWidget(new QLabel(QText(u"締め日"), period));
    periodRow->addWidget(dayCombo_);
    periodRow->addStretch(1);
    column->addWidget(period);
    halfYear_ = RadioGroup(Box(page, "RadioHalfYear", u" 半期の名称 "),
                           {u"上期、下期", u"前期、後期", u"前半、後半"}, true);
    // The radio box is the group's parent, because RadioGroup created the group on it.
    column->addWidget(static_cast<QWidget*>(halfYear_->parent()));
    noHintsCheck_ = Check(page, "PointHelpCheck", u"ポップアップヘルプを表示しない");
    warnCloseCheck_ = Check(page, "CheckWarnMessage", u"ファイルを閉じる時に確認メッセージを表示");
    noAnimationCheck_ = Check(page, "CheckChartAnime", u"グラフをアニメーション表示しない");
    for (QCheckBox* check : {noHintsCheck_, warnCloseCheck_, noAnimationCheck_})
        column->addWidget(check);
    auto* schemeRow = new QHBoxLayout;
    schemeCombo_ = Named(new QComboBox(page), "ComboShowStyle");
    for (const std::u16string_view name : kSchemeNames)
        schemeCombo_->addItem(QText(name));
    schemeRow->addWidget(new QLabel(QText(u"画面の配色"), page));
    schemeRow->addWidget(schemeCombo_);
    schemeRow->addStretch(1);
    column->addLayout(schemeRow);
    startPage_ = RadioGroup(
        Box(page, "RadioStartPage", u" 起動時の画面 "),
        {u"日別入力画面", u"レシート入力画面", u"１ヶ月カレンダー画面", u"６ヶ月カレンダー画面"});
    column->addWidget(static_cast<QWidget*>(startPage_->parent()));
    fileNameLabel_ = Named(new QLabel(page), "LblFName");
    column->addWidget(fileNameLabel_);
    column->addStretch(1);
    return page;
}

QWidget* TSettingForm::BuildInputPage() {
    auto* page = Named(new QWidget, "TabSheetInput");
    auto* column = new QVBoxLayout(page);
    inputStyle_ = RadioGroup(
        Box(page, "RadioInputStyle", u" 標準の入力方法 "),
        {u"金額と数量を入力する", u"単価×数量で金額を計算する", u"金額÷単価で数量を計算する"});
    column->addWidget(static_cast<QWidget*>(inputStyle_->parent()));
    noQuantityCheck_ = Check(page, "CheckNoUseValue", u"数量は、ほとんど入力しない");
    nodeClickCheck_ = Check(page, "CheckNodeClick", u"ダブルクリック、[+]クリックで子ノードを開閉");
    lastPriceCheck_ = Check(page, "CheckBPrice", u"品名選択時に前回入力単価を表示する");
    for (QCheckBox* check : {noQuantityCheck_, nodeClickCheck_, lastPriceCheck_})
        column->addWidget(check);
    column->addStretch(1);
    return page;
}

QWidget* TSettingForm::BuildCalendarPage() {
    auto* page = Named(new QWidget, "TabSheetCal");
    auto* column = new QVBoxLayout(page);
    auto* colours = Box(page, "GroupColors", u" カレンダーの色 ");
    auto* colourColumn = new QVBoxLayout(colours);
    colourGrid_ = MakeGrid(colours, "ColorGrid", kColourCells, 1, 0, 0);
    colourGrid_->SetDrawCellHook(
        [this](QPainter& painter, const GridCell& cell) { DrawColourCell(painter, cell); });
    colourGrid_->SetDefaultRowHeight(30);
    colourGrid_->setFixedHeight(36);
    colourGrid_->SetDefaultColWidth(66);
    for (int c = 0; c < kColourCells; ++c)
        colourGrid_->SetText(c, 0, kColourCaptions[c]);
    colourGrid_->SetCurrentCell(0, 0);
    connect(colourGrid_, &Grid::cellClicked, this, [this](int col, int) { ColorGridClick(col); });
    colourColumn->addWidget(colourGrid_);
    auto* colourButtons = new QHBoxLayout;
    textColourButton_ = MakeButton(colours, "SetfnColorBtn", u"文字色", true);
    backColourButton_ = MakeButton(colours, "SetbkColorBtn", u"背景色", true);
    colourButtons->addStretch(1);
    colourButtons->addWidget(textColourButton_);
    colourButtons->addWidget(backColourButton_);
    colourColumn->addLayout(colourButtons);
    connect(textColourButton_, &QPushButton::clicked, this, [this] { ChooseColour(false); });
    connect(backColourButton_, &QPushButton::clicked, this, [this] { ChooseColour(true); });
    // Created once and reused by ChooseColour for both text and background colours of every cell.
    colourDialog_ = Named(new QColorDialog(this), "ColorDlg");
    colourDialog_->setOption(QColorDialog::DontUseNativeDialog);
    column->addWidget(colours);

    auto* daysOff = Box(page, "GroupHoliday", u" 私の休日(土日以外の場合) ");
    auto* dayRow = new QHBoxLayout(daysOff);
    constexpr std::u16string_view kWeekdays[] = {u"月", u"火", u"水", u"木", u"金"};
    // Checkbox d is Monday + d and matches bit d of the daysOff mask read in FormShow and built in
    // BtnOkClick.
    for (int d = 0; d < 5; ++d) {
        const std::string name = "CheckHoliday" + std::to_string(d);
        dayOffChecks_[static_cast<std::size_t>(d)] = Check(daysOff, name.c_str(), kWeekdays[d]);
        dayRow->addWidget(dayOffChecks_[static_cast<std::size_t>(d)]);
    }
    dayRow->addStretch(1);
    column->addWidget(daysOff);

    auto* sixMonths = Box(page, "GroupSixMonths", u" ６ヶ月カレンダーの開始月 ");
    auto* sixRow = new QHBoxLayout(sixMonths);
    sixMonthCombo_ = MonthCombo(sixMonths, "ComboCalTopMonth");
    sameMonthCheck_ = Check(sixMonths, "CheckSameTotal", u"集計期間の開始月と同じにする");
    sixRow->addWidget(sixMonthCombo_);
    sixRow->addWidget(sameMonthCheck_);
    sixRow->addStretch(1);
    // Both the check and a change of the fiscal start month re-sync the six-month combo, so it
    // keeps following the fiscal month while the check is on.
    connect(sameMonthCheck_, &QCheckBox::clicked, this, [this] { CheckSameTotalClick(); });
    connect(monthCombo_, &QComboBox::currentIndexChanged, this, [this] { CheckSameTotalClick(); });
    column->addWidget(sixMonths);

    auto* row = new QHBoxLayout;
    firstWeekday_ = RadioGroup(Box(page, "RadioWeekTop", u" 週の始まり "), {u"日曜日", u"月曜日"});
    monthNames_ =
        RadioGroup(Box(page, "RadioMonthName", u" 月の名称 "),
                   {u"表示しない", u"旧暦名称", u"旧暦名称(かな)", u"英名", u"英名(省略形)"});
    row->addWidget(static_cast<QWidget*>(firstWeekday_->parent()));
    row->addWidget(static_cast<QWidget*>(monthNames_->parent()));
    auto* checks = new QVBoxLayout;
    noDiaryIconCheck_ = Check(page, "CheckShowDiary6", u"日記アイコンを表示しない");
    printMemoCheck_ = Check(page, "CheckPrintMnthMemo", u"月メモを印刷");
    eraNameCheck_ = Check(page, "CheckShowEraName", u"元号を表示");
    for (QCheckBox* check : {noDiaryIconCheck_, printMemoCheck_, eraNameCheck_})
        checks->addWidget(check);
    resetHolidaysButton_ = MakeButton(page, "Button1", u"祝日、年中行事を初期状態に戻す", true);
    connect(resetHolidaysButton_, &QPushButton::clicked, this, [this] { BtnInitEventClick(); });
    checks->addStretch(1);
    checks->addWidget(resetHolidaysButton_);
    row->addLayout(checks, 1);
    column->addLayout(row);
    return page;
}

QWidget* TSettingForm::BuildShoppingPage() {
    auto* page = Named(new QWidget, "TabSheetShopping");
    auto* column = new QVBoxLayout(page);
    listTabs_ = Named(new QTabBar(page), "ListTabControl");
    listTabs_->addTab(QText(u"タイトルリストの編集"));
    listTabs_->addTab(QText(u"宛先メールアドレスの編集"));
    connect(listTabs_, &QTabBar::currentChanged, this, [this] { ListTabControlChange(); });
    column->addWidget(listTabs_);
    auto* row = new QHBoxLayout;
    // Starts with the header row plus kSpareRows; ShowListLines later sizes it to the shown list.
    listGrid_ = MakeGrid(page, "ListGrid", 2, kSpareRows + 1, 1, 0);
    listGrid_->SetRowSelect(true);
    listGrid_->SetColWidth(0, 56);
    listGrid_->SetColWidth(1, 380);
    listGrid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A double-click opens the editor on the content column of that row; header and spare rows are
    // ignored by EditListLine.
    connect(listGrid_, &Grid::cellDoubleClicked, this, [this](int, int r) { EditListLine(r); });
    row->addWidget(listGrid_, 1);
    auto* side = new QVBoxLayout;
    sortUpButton_ = MakeButton(page, "SortUpBtn", u"上へ", true);
    sortDownButton_ = MakeButton(page, "SortDownBtn", u"下へ", true);
    newLineButton_ = MakeButton(page, "Button2", u"新規作成", true);
    for (QPushButton* b : {sortUpButton_, sortDownButton_, newLineButton_})
        side->addWidget(b);
    side->addStretch(1);
    row->addLayout(side);
    column->addLayout(row, 1);
    connect(sortUpButton_, &QPushButton::clicked, this, [this] { MoveListLine(-1); });
    connect(sortDownButton_, &QPushButton::clicked, this, [this] { MoveListLine(1); });
    connect(newLineButton_, &QPushButton::clicked, this, [this] { Button2Click(); });

    popupMenu_ = Named(new QMenu(this), "PopupMenu1");
    popupMenu_->addAction(QText(u"内容の編集"), this, [this] { EditListLine(listGrid_->Row()); });
    popupMenu_->addAction(QText(u"削除"), this, [this] { Delete1Click(); });
    // Has no handler, so choosing it only closes the menu.
    popupMenu_->addAction(QText(u"キャンセル"));
    connect(listGrid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu_->popup(listGrid_->mapToGlobal(at)); });

    extraction_ =
        RadioGroup(Box(page, "RadioShoppingExt", u" 品名検索抽出条件 "),
                   {u"過去の購入履歴から自動的に検索", u"今月まだ購入していない品名を検索",
                    u"過去に購入したことのある品名", u"品名リストから自分で選択する"});
    column->addWidget(static_cast<QWidget*>(extraction_->parent()));
    return page;
}

// Fills indicators_[which]; object names carry `which` as a suffix so both indicators' controls
// stay distinct.
QWidget* TSettingForm::BuildIndicator(QWidget* parent, int which) {
    IndicatorControls& c = indicators_[static_cast<std::size_t>(which)];
    const std::string n = std::to_string(which);
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    c.check = Check(box, ("Check_m" + n).c_str(),
                    which == 0 ? u"インジケーター１を表示" : u"インジケーター２を表示");
    auto* targets = Box(box, ("mTargt" + n).c_str(), u" 表示する項目 ");
    c.target = RadioGroup(targets, {u"月支出", u"貯蓄額", u"月収入", u"特定の口座"}, true);
    c.account = Named(new QComboBox(box), ("mCombo" + n).c_str());
    c.amount = Named(new QLineEdit(box), ("mValue" + n).c_str());
    FilterAmountInput(c.amount);
    grid->addWidget(c.check, 0, 0, 1, 4);
    grid->addWidget(targets, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QText(u"口座"), box), 2, 0);
    grid->addWidget(c.account, 2, 1);
    grid->addWidget(new QLabel(QText(u"目標金額"), box), 2, 2);
    grid->addWidget(c.amount, 2, 3);
    // Any change of the check or target re-runs the enabling in ShowWatchClick.
    connect(c.check, &QCheckBox::clicked, this, [this] { ShowWatchClick(); });
    connect(c.target, &QButtonGroup::idClicked, this, [this] { ShowWatchClick(); });
    return box;
}

QWidget* TSettingForm::BuildMenuBarPage() {
    auto* page = Named(new QWidget, "TabSheet_G");
    auto* column = new QVBoxLayout(page);
    auto* position = Box(page, "GroupMenuBar", u" メニューバーの位置 ");
    menuBarPosition_ =
        RadioGroup(position, {u"メニューバーを上に表示", u"メニューバーを下に表示"}, true);
    // Named after creation, since RadioGroup makes its buttons without object names.
    menuBarPosition_->button(0)->setObjectName(QStringLiteral("RadioBtn01"));
    menuBarPosition_->button(1)->setObjectName(QStringLiteral("RadioBtn02"));
    column->addWidget(position);
    showWatchCheck_ = Check(page, "ShowWatch", u"家計インジケーターを表示");
    connect(showWatchCheck_, &QCheckBox::clicked, this, [this] { ShowWatchClick(); });
    column->addWidget(showWatchCheck_);
    watchGroup_ = Box(page, "GroupWatch", u" 家計インジケーター ");
    auto* watch = new QVBoxLayout(watchGroup_);
    watch->addWidget(BuildIndicator(watchGroup_, 0));
    watch->addWidget(BuildIndicator(watchGroup_, 1));
    auto* totals = new QWidget(watchGroup_);
    // One choice shared by both indicators: FormShow reads it from indicator 0, and ReadIndicator
    // writes it into each indicator's upToToday.
    watchTotal_ = new QButtonGroup(totals);
    auto* totalsRow = new QVBoxLayout(totals);
    auto* atEnd =
        Named(new QRadioButton(QText(u"月末(締め日)における集計額を表示"), totals), "rBtn43");
    auto* upToDay =
        Named(new QRadioButton(QText(u"表示日現在における集計額を表示"), totals), "rBtn44");
    watchTotal_->addButton(atEnd, 0);
    watchTotal_->addButton(upToDay, 1);
    totalsRow->addWidget(atEnd);
    totalsRow->addWidget(upToDay);
    watch->addWidget(totals);
    column->addWidget(watchGroup_);
    column->addStretch(1);
    return page;
}

// ---- showing

void TSettingForm::FormShow() {
    // Reads only the working copy, plus the book path. Stored values are clamped into the
    // controls' ranges; for example, a fiscalStartMonth of 0 shows as month 1 (index 0).
    const ViewSettings& v = edit_.view;
    monthCombo_->setCurrentIndex(std::clamp<int>(v.fiscalStartMonth, 1, 12) - 1);
    dayCombo_->setCurrentIndex(std::clamp<int>(v.closingDay, 0, 27));
    Choose(halfYear_, v.halfYearNames);
    noHintsCheck_->setChecked(v.showHints == 0);
    warnCloseCheck_->setChecked(v.askBeforeClose != 0);
    noAnimationCheck_->setChecked(v.chartAnimate == 0);
    schemeCombo_->setCurrentIndex(v.colorScheme < kColorSchemeCount ? v.colorScheme : -1);
    Choose(startPage_, StartPageChoice(v.startPage));
    const QString path = QText(book_.BookPath().View());
    fileNameLabel_->setText(path);
    fileNameLabel_->setToolTip(path);
    // The low nibble holds the input style, and values above 2 show as 2. BtnOkClick keeps the
    // high nibble unchanged.
    Choose(inputStyle_, std::min(v.inputStyle & 0x0F, 2));
    noQuantityCheck_->setChecked(v.enterPostsAfterAmount != 0);
    nodeClickCheck_->setChecked(v.clickOpensNodes != 0);
    lastPriceCheck_->setChecked(v.showLastUnitPrice != 0);
    for (int d = 0; d < 5; ++d)
        dayOffChecks_[static_cast<std::size_t>(d)]->setChecked((edit_.book.daysOff & (1u << d)) !=
                                                               0);
    // QColorDialog custom colours are shared across the application; they are loaded from the book
    // here and read back from the same place on OK.
    for (int i = 0; i < static_cast<int>(BookSettings::kCustomColors); ++i)
        QColorDialog::setCustomColor(
            i, ColorFromTColor(edit_.book.customColors[static_cast<std::size_t>(i)]));
    sixMonthCombo_->setCurrentIndex(std::clamp<int>(v.sixMonthFirstMonth, 1, 12) - 1);
    sameMonthCheck_->setChecked(v.sixMonthFromFiscalStart != 0);
    // Runs after both month combos and the check are set, so a checked "same month" overrides the
    // stored six-month start on screen.
    CheckSameTotalClick();
    noDiaryIconCheck_->setChecked(v.hideDiaryIcon != 0);
    // A stored 0 shows as radio 1 (Monday). Any other stored value shows as radio 0 and is saved
    // back as 6.
    Choose(firstWeekday_, v.calendarFirstWeekday == 0 ? 1 : 0);
    Choose(monthNames_, std::min<int>(v.calendarMonthNames, 4));
    printMemoCheck_->setChecked(v.printMonthMemo != 0);
    eraNameCheck_->setChecked(v.showEraName != 0);
    ShowListLines();
    Choose(extraction_, std::min<int>(v.shoppingExtraction, 3));
    // A low nibble above 1 means the bottom position (radio 1); BtnOkClick writes 2 for bottom and
    // 1 for top.
    Choose(menuBarPosition_, (v.menuBarPosition & 0x0F) > 1 ? 1 : 0);
    showWatchCheck_->setChecked((v.showIndicator & 0x0F) != 0);
    FillAccountCombo(indicators_[0].account, 0, false);
    // Indicator 1's combo is copied item by item, text and data, from indicator 0's, so both list
    // the same accounts in the same order.
    indicators_[1].account->clear();
    for (int i = 0; i < indicators_[0].account->count(); ++i)
        indicators_[1].account->addItem(indicators_[0].account->itemText(i),
                                        indicators_[0].account->itemData(i));
    // Must follow the combo filling, since ShowIndicator searches the combos for the stored item.
    ShowIndicator(0);
    ShowIndicator(1);
    Choose(watchTotal_, edit_.indicators[0].body.upToToday ? 1 : 0);
    ShowWatchClick();
}

// Looks for an account whose item equals the stored item id; if one is found, selects it and picks
// target 3. The loop does not stop at a match, so the last matching account wins. Otherwise income
// maps to 2, savings to 1 and anything else to 0; for example, kSavings owned by no account gives
// radio 1.
void TSettingForm::ShowIndicator(int which) {
    const IndicatorSetting& setting = edit_.indicators[static_cast<std::size_t>(which)];
    IndicatorControls& c = indicators_[static_cast<std::size_t>(which)];
    c.check->setChecked(setting.present && setting.body.shown);
    int target = 0;
    for (int i = 0; i < c.account->count(); ++i) {
        M_TAG* account = ComboRecord(c.account, i);
        const auto body =
            account != nullptr ? book_.Accounts().GetAccountBody(account->id) : std::nullopt;
        if (body && body->itemId == setting.body.itemId) {
            c.account->setCurrentIndex(i);
            target = kAccountTarget;
        }
    }
    if (target != kAccountTarget)
        target = setting.body.itemId == IndicatorBody::kMonthIncome ? 2
                 : setting.body.itemId == IndicatorBody::kSavings   ? 1
                                                                    : 0;
    Choose(c.target, target);
    // The amount is shown with no decimals.
    c.amount->setText(QString::number(setting.body.amount, 'f', 0));
}

void TSettingForm::ShowWatchClick() {
    watchGroup_->setEnabled(showWatchCheck_->isChecked());
    for (IndicatorControls& c : indicators_) {
        const bool on = c.check->isChecked();
        for (QAbstractButton* b : c.target->buttons())
            b->setEnabled(on);
        c.amount->setEnabled(on);
        // The account combo is usable only when the indicator is checked and its target is the
        // account one; checkedId is -1 when nothing is checked.
        c.account->setEnabled(on && c.target->checkedId() == kAccountTarget);
    }
}

void TSettingForm::CheckSameTotalClick() {
    // While checked, the six-month combo is locked to the fiscal start month's index.
    if (sameMonthCheck_->isChecked()) {
        sixMonthCombo_->setEnabled(false);
        sixMonthCombo_->setCurrentIndex(monthCombo_->currentIndex());
    } else {
        sixMonthCombo_->setEnabled(true);
    }
}

// ---- colours

void TSettingForm::DrawColourCell(QPainter& painter, const GridCell& cell) {
    // The grid has one row, so the column alone picks the colour pair.
    const ColourPair& pair = colours_[static_cast<std::size_t>(cell.col)];
    painter.setBrush(ColorFromTColor(pair.background));
    painter.setPen(ColorFromTColor(pair.text));
    DrawFittedText(painter, cell.text.toStdU16String(), cell.rect,
                   kDtCenter | kDtVCenter | kDtSingleLine, kFitToWidth);
    // The current column gets a 2-pixel black frame inset inside the cell.
    if (cell.col == colourGrid_->Col()) {
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.rect.adjusted(1, 1, -2, -2));
    }
}

void TSettingForm::ColorGridClick(int col) {
    // The event cell has no background colour; ChooseColour refuses it as well.
    backColourButton_->setEnabled(col != kEventColourCell);
    colourGrid_->viewport()->update();
}

void TSettingForm::ChooseColour(bool background) {
    // The clamp keeps the index in range when no column is current.
    const int cell = std::clamp(colourGrid_->Col(), 0, kColourCells - 1);
    if (background && cell == kEventColourCell)
        return;
    ColourPair& pair = colours_[static_cast<std::size_t>(cell)];
    std::uint32_t& colour = background ? pair.background : pair.text;
    colourDialog_->setCurrentColor(ColorFromTColor(colour));
    // A cancelled dialog leaves the colour as it was.
    if (colourDialog_->exec() != QDialog::Accepted)
        return;
    colour = TColorFromColor(colourDialog_->currentColor());
    colourGrid_->viewport()->update();
}

void TSettingForm::BtnInitEventClick() {
    // Only sets the flag in the working copy. BtnOkClick copies it into the edit it applies, so a
    // cancelled dialog resets nothing.
    if (ShowMessageBox(kResetQuestion, u"Zemlark", kMessageAskYesNo) == 1)
        edit_.resetHolidays = true;
}

// ---- titles and addresses

std::vector<MailListLine>& TSettingForm::ShownLines() {
    // Tab 1 shows the addresses and any other tab the titles. Both lists live in edit_, so edits
    // survive tab switches.
    return listTabs_->currentIndex() == 1 ? edit_.addresses : edit_.titles;
}

void TSettingForm::ListTabControlChange() {
    // The editor's commit looks up ShownLines() when it fires. An editor left open across a tab
    // switch would therefore write into the other list.
    if (listGrid_->EditorShown())
        listGrid_->CancelEditor();
    ShowListLines();
}

void TSettingForm::ShowListLines() {
    const std::vector<MailListLine>& lines = ShownLines();
    listGrid_->Model().ClearCells();
    // One header row, then the lines, then the spare rows. For example, 2 lines give 6 rows: rows
    // 1 to 5 are numbered and rows 3 to 5 are blank.
    listGrid_->SetRowCount(static_cast<int>(lines.size()) + kSpareRows + 1);
    listGrid_->SetText(0, 0, QText(u" 番号 "));
    listGrid_->SetText(1, 0, QText(u" 内容 "));
    for (int r = 1; r < listGrid_->RowCount(); ++r)
        listGrid_->SetText(0, r, QString::number(r));
    for (std::size_t i = 0; i < lines.size(); ++i)
        listGrid_->SetText(1, static_cast<int>(i) + 1, QText(lines[i].text));
    listGrid_->viewport()->update();
}

void TSettingForm::EditListLine(int row) {
    std::vector<MailListLine>& lines = ShownLines();
    // Grid row r shows lines[r-1]; the header and spare rows have no line to edit.
    if (row < 1 || row > static_cast<int>(lines.size()))
        return;
    QLineEdit* editor =
        listGrid_->ShowEditor(1, row, QText(lines[static_cast<std::size_t>(row - 1)].text),
                              [this, row](int, int, const QString& text) {
                                  // The list and bounds are checked again at commit time, since
                                  // the list may have changed while the editor was open.
                                  std::vector<MailListLine>& shown = ShownLines();
                                  // an empty text leaves the line as it was
                                  if (text.isEmpty() || row > static_cast<int>(shown.size()))
                                      return Grid::Commit::Taken;
                                  shown[static_cast<std::size_t>(row - 1)].text =
                                      text.toStdU16String();
                                  ShowListLines();
                                  return Grid::Commit::Taken;
                              });
    // ShowEditor can return null, in which case no length limit is set.
    if (editor != nullptr)
        editor->setMaxLength(kShoppingTextLimit);
}

void TSettingForm::Delete1Click() {
    std::vector<MailListLine>& lines = ShownLines();
    const int row = listGrid_->Row();
    if (row < 1 || row > static_cast<int>(lines.size()))
        return;
    // Grid row r is list index r-1.
    lines.erase(lines.begin() + (row - 1));
    ShowListLines();
}

void TSettingForm::MoveListLine(int step) {
    std::vector<MailListLine>& lines = ShownLines();
    const int row = listGrid_->Row();
    // A step of -1 moves up and +1 moves down; both rows must lie within 1 to size. For example,
    // row 1 moved up gives `to` 0, so nothing happens.
    const int to = row + step;
    if (row < 1 || to < 1 || row > static_cast<int>(lines.size()) ||
        to > static_cast<int>(lines.size()))
        return;
    std::swap(lines[static_cast<std::size_t>(row - 1)], lines[static_cast<std::size_t>(to - 1)]);
    ShowListLines();
    // The selection follows the moved line.
    listGrid_->SetCurrentCell(1, to);
}

void TSettingForm::Button2Click() {
    const bool titles = listTabs_->currentIndex() != 1;
    MString text;
    if (!ShowLineInputDialog(titles ? u"新しいタイトル" : u"新しいアドレス", text, u"",
                             kShoppingTextLimit, titles) ||
        text.View().empty())
        return;
    // The text is cut to kShoppingTextLimit characters before it is stored.
    ShownLines().push_back({nullptr, std::u16string(text.View().substr(0, kShoppingTextLimit))});
    ShowListLines();
}

// ---- applying

bool TSettingForm::ReadIndicator(int which, IndicatorSetting& setting) {
    // Writes the controls into `setting.body`. Targets 0 to 2 use their fixed item with the
    // subtree included, and only savings is a balance. The account target uses the chosen
    // account's item, or 0 if none is chosen, without the subtree. An unreadable amount is
    // accepted only for an indicator that is unchecked and not yet present. Otherwise the user is
    // told, the menu-bar tab opens with the amount selected, and the result is false.
    IndicatorControls& c = indicators_[static_cast<std::size_t>(which)];
    IndicatorBody& body = setting.body;
    body.shown = c.check->isChecked();
    body.upToToday = watchTotal_->checkedId() == 1;
    // With no target checked, the indicator is treated as target 0.
    const int target = std::max(0, c.target->checkedId());
    if (target < kAccountTarget) {
        body.withSubtree = true;
        body.balance = target == 1;
        body.itemId = kTargetItems[target];
    } else {
        body.withSubtree = false;
        body.balance = true;
        M_TAG* account = ComboRecord(c.account, c.account->currentIndex());
        const auto accountBody =
            account != nullptr ? book_.Accounts().GetAccountBody(account->id) : std::nullopt;
        body.itemId = accountBody ? accountBody->itemId : 0;
    }
    const std::optional<double> amount = ReadAmountText(c.amount->text().toStdU16String());
    if (!amount) {
        if (!body.shown && !setting.present)
            return true; // nothing is stored for an indicator never shown
        ShowMessageBox(std::u16string(kAmountFault) +
                           std::u16string(NumberCharactersNote(TypedNumber::Amount)),
                       u"Zemlark", 0);
        pages_->setCurrentWidget(pages_->widget(static_cast<int>(BookSettingsPage::MenuBar)));
        c.amount->setFocus();
        c.amount->selectAll();
        return false;
    }
    body.amount = *amount;
    return true;
}

// Any open list editor is committed first, so its text reaches edit_ before the copy below is
// taken. All reads go into that copy, so a failed amount or apply leaves edit_ as it was and the
// dialog stays open.
void TSettingForm::BtnOkClick() {
    listGrid_->FinishEditor();
    BookSettingsEdit edit = edit_;
    for (int i = 0; i < 2; ++i)
        if (!ReadIndicator(i, edit.indicators[static_cast<std::size_t>(i)]))
            return; // the user's amount stays to be mended
    ViewSettings& v = edit.view;
    // A combo index of -1 keeps the stored value.
    if (monthCombo_->currentIndex() >= 0)
        v.fiscalStartMonth = static_cast<std::uint8_t>(monthCombo_->currentIndex() + 1);
    if (dayCombo_->currentIndex() >= 0)
        v.closingDay = static_cast<std::uint8_t>(dayCombo_->currentIndex());
    v.halfYearNames = static_cast<std::uint8_t>(std::max(0, halfYear_->checkedId()));
    v.showHints = noHintsCheck_->isChecked() ? 0 : 1;
    v.askBeforeClose = warnCloseCheck_->isChecked() ? 1 : 0;
    v.chartAnimate = noAnimationCheck_->isChecked() ? 0 : 1;
    if (schemeCombo_->currentIndex() >= 0)
        v.colorScheme = static_cast<std::uint8_t>(schemeCombo_->currentIndex());
    // With no start page checked, the stored value is 0.
    v.startPage = startPage_->checkedId() >= 0 ? kStartPages[startPage_->checkedId()] : 0;
    v.inputStyle = static_cast<std::uint8_t>((v.inputStyle & 0xF0) |
                                             (std::max(0, inputStyle_->checkedId()) & 0x0F));
    v.enterPostsAfterAmount = noQuantityCheck_->isChecked() ? 1 : 0;
    v.clickOpensNodes = nodeClickCheck_->isChecked() ? 1 : 0;
    v.showLastUnitPrice = lastPriceCheck_->isChecked() ? 1 : 0;
    v.sixMonthFromFiscalStart = sameMonthCheck_->isChecked() ? 1 : 0;
    // With the check on, the six-month start follows the fiscal month just set above, not the
    // combo.
    v.sixMonthFirstMonth = sameMonthCheck_->isChecked()
                               ? v.fiscalStartMonth
                               : static_cast<std::uint8_t>(sixMonthCombo_->currentIndex() + 1);
    v.hideDiaryIcon = noDiaryIconCheck_->isChecked() ? 1 : 0;
    // Monday-first is saved as 0 and Sunday-first as 6, matching the mapping in FormShow.
    v.calendarFirstWeekday = firstWeekday_->checkedId() == 1 ? 0 : 6;
    v.calendarMonthNames = static_cast<std::uint8_t>(std::max(0, monthNames_->checkedId()));
    v.printMonthMemo = printMemoCheck_->isChecked() ? 1 : 0;
    v.showEraName = eraNameCheck_->isChecked() ? 1 : 0;
    v.shoppingExtraction = static_cast<std::uint8_t>(std::max(0, extraction_->checkedId()));
    // The high nibble is kept; the low nibble is 2 for bottom and 1 for top.
    v.menuBarPosition = static_cast<std::uint8_t>((v.menuBarPosition & 0xF0) |
                                                  (menuBarPosition_->checkedId() == 1 ? 2 : 1));
    v.showIndicator = static_cast<std::uint8_t>((v.showIndicator & 0xF0) |
                                                (showWatchCheck_->isChecked() ? 1 : 0));
    std::uint32_t daysOff = 0;
    // For example, Monday and Wednesday checked give bits 0 and 2, a mask of 5.
    for (int d = 0; d < 5; ++d)
        if (dayOffChecks_[static_cast<std::size_t>(d)]->isChecked())
            daysOff |= 1u << d;
    ApplyColourPairs(edit.book, colours_, daysOff);
    for (int i = 0; i < static_cast<int>(BookSettings::kCustomColors); ++i)
        edit.book.customColors[static_cast<std::size_t>(i)] =
            TColorFromColor(QColorDialog::customColor(i));
    // When the apply fails, the message is shown and the dialog stays open without accepting.
    if (!ApplyBookSettingsEdit(book_, edit)) {
        book_.GetPrompts().Tell(kBookFullMessage);
        return;
    }
    accept();
}

// Runs the dialog modally; true only when OK applied the settings.
bool ShowBookSettingsDialog(QWidget* parent, dzCARGO& book, BookSettingsPage firstPage) {
    TSettingForm form(book, firstPage, parent);
    return form.exec() == QDialog::Accepted;
}

} // namespace zl
