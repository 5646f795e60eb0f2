/*
 * Builds and runs the main window: the menu bar with its centred date navigation, the tool bar,
 * the tabbed pages and the watch panel. ApplyOpenedBook hands the current book to every page and
 * helper, and ShowNoFileState takes it back from each before the book is closed and deleted. Page
 * changes go through MainPageChanging, which calls the left page's Leave, and MainPageChange,
 * which sets the caption, Enter, the print actions and the edit actions. shownPage_ tracks the
 * page last entered, because tab signals are often blocked. Files handed over by a second start
 * open as a book, wait behind another modal window, or queue for the statement import dialog one
 * at a time.
 */
#include "ui/main/MainWindow.h"

#include "lib/AppUtils.h"
#include "lib/DateText.h"
#include "lib/FilePaths.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "ui/dialogs/BookSettingsDialog.h"
#include "ui/main/Appearance.h"
#include "ui/main/AutoSave.h"
#include "ui/main/BookSearch.h"
#include "ui/main/BuiltActions.h"
#include "ui/main/DialogCommands.h"
#include "ui/main/EditCommands.h"
#include "ui/main/FileCommands.h"
#include "ui/main/ImportCommand.h"
#include "ui/main/NoticeCheck.h"
#include "ui/main/PrintCommands.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"
#include "ui/main/ViewCommands.h"
#include "ui/pages/BudgetPage.h"
#include "ui/pages/CalendarPage.h"
#include "ui/pages/ChartPage.h"
#include "ui/pages/DailyPage.h"
#include "ui/pages/EntryPage.h"
#include "ui/pages/InputPanel.h"
#include "ui/pages/ItemTreePage.h"
#include "ui/pages/ReceiptPage.h"
#include "ui/pages/SettingsPage.h"
#include "ui/pages/ShoppingPage.h"
#include "ui/pages/TablesPage.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ImageCollection.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <tuple>

namespace zl {
namespace {

// Copies the UTF-16 view by its length, so the text needs no terminating null.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Room between the last menu caption and the date navigation.
constexpr int kMenuGap = 8;
// Width the recent files are shortened to in the File menu.
constexpr int kRecentFileWidth = 320;

// The right edge of the last menu caption shown in the menu bar.
int MenusRight(const QMenuBar& bar) {
    // actionGeometry's right() is the last pixel inside the caption, so +1 gives the first free
    // column. Hidden menus, such as the book menus when no book is open, take no room.
    int right = 0;
    for (QAction* action : bar.actions())
        if (action->isVisible())
            right = std::max(right, bar.actionGeometry(action).right() + 1);
    return right;
}

// Help topics by page, in the order of the page control.
constexpr int kPageHelpTopics[] = {101, 301, 430, 501, 630, 710, 750, 901};
// Used for any page index outside the table, such as -1 when the tab widget has no current page.
constexpr int kDefaultHelpTopic = 301;

} // namespace

TWTallvaneForm::TWTallvaneForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TWTallvaneForm"));
    MessageCaption(u"Zemlark");
    setFont(QFont(StartupFontFamily(), 9));
    // Every 200 ms the timer checks whether another modal window has closed, so that hand-overs
    // queued behind it can be sent on.
    modalWatch_.setInterval(200);
    connect(&modalWatch_, &QTimer::timeout, this, &TWTallvaneForm::HandOverWaitingFiles);
    // The actions come first, because the pages built below insert and connect them.
    BuildActions();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    menuBarPanel_ = new QWidget(central);
    menuBarPanel_->setObjectName(QStringLiteral("PnlMenuBar"));
    menuBar_ = Named(new QMenuBar(menuBarPanel_), "MainMenuBar");
    // The menu bar lives in the window's own panel rather than the platform's global bar, because
    // FormResize places it and the date navigation together in that panel.
    menuBar_->setNativeMenuBar(false);
    BuildMenus();
    menuBarPanel_->setMinimumHeight(36);
    // Through eventFilter, each resize of the panel lays out the bar and the date navigation
    // again.
    menuBarPanel_->installEventFilter(this);
    BuildDateNavigation();
    layout->addWidget(menuBarPanel_);

    BuildToolBar();
    layout->addWidget(mainToolBar_);

    BuildPages();
    ConnectCommands();
    BuildCommandUnits();
    layout->addWidget(mainPages_, 1);
    layout->addWidget(BuildWatchPanel());
    setCentralWidget(central);
    statusBar();
    InstallHints(*this, applicationHooks_, [] { return CurrentBook() != nullptr; });

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The shortcut is application-wide, so F1 works from any window of the program and opens help
    // for the page shown here.
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, &TWTallvaneForm::FormHelp);

    SetDateButtons(currentDateButton_, goTodayButton_);
    InitColorSchemes(*this);
    resize(1024, 700);
    setMinimumSize(800, 600);
}

TWTallvaneForm::~TWTallvaneForm() = default;

// ---------------------------------------------------------------- actions

// The pages that show what an import adds: the daily entry sub-page, the
// tables and the chart.
bool TWTallvaneForm::DailyOrSummaryShown() const {
    const Page* page = CurrentPage();
    return (page == entryPage_ && entryPage_->DailyInputShown()) || page == tablesPage_ ||
           page == chartPage_;
}

// ---------------------------------------------------------------- pages

void TWTallvaneForm::BuildPages() {
    mainPages_ = Named(new QTabWidget(this), "MainPage");
    entryPage_ = new EntryPage(mainPages_);
    tablesPage_ = new TablesPage(mainPages_);
    connect(tablesPage_, &TablesPage::yearStepRequested, this,
            [this](int step) { step < 0 ? SpBtnLMonthClick() : SpBtnNMonthClick(); });
    connect(tablesPage_, &TablesPage::dailyEntryRequested, this,
            [this] { ShowDailyInput(dailyInputAction_); });
    // The list's own tool bar carries the window's history, edit, balance
    // and CSV actions beside its row buttons.
    QToolBar* listBar = tablesPage_->ToolBar();
    // value(1) is the list's second action, or null when the list has fewer; insertAction then
    // appends.
    listBar->insertAction(listBar->actions().value(1), showHistoryAction_);
    listBar->addActions({editAction_, removeAction_, viewBalanceAction_, exportCsvAction_});
    tablesPage_->SetMenuActions({undoAction_, nullptr, copyAction_, pasteAction_, removeAction_,
                                 editAction_, calcBalanceAction_, nullptr, eventCreateAction_,
                                 dailyInputAction_, inputTodayAction_, nullptr,
                                 showHistoryAction_});
    chartPage_ = new ChartPage(mainPages_);
    connect(chartPage_, &ChartPage::dateCaptionRequested, this,
            [this](int mode) { ShowCurrentDate(mode); });
    calendarPage_ = new CalendarPage(mainPages_);
    shoppingPage_ = new ShoppingPage(mainPages_);
    budgetPage_ = new BudgetPage(mainPages_);
    itemTreePage_ = new ItemTreePage(mainPages_);
    settingsPage_ = new SettingsPage(mainPages_);
    // This order fixes the tab indexes by which kPageHelpTopics is read, so a new page needs its
    // topic in the same place.
    const std::pair<Page*, const char16_t*> tabs[] = {
        {entryPage_, u"家計簿をつける"}, {tablesPage_, u"集計表"},
        {chartPage_, u"グラフ　"},       {calendarPage_, u"カレンダー"},
        {shoppingPage_, u"買物リスト"},  {budgetPage_, u"予算の設定"},
        {itemTreePage_, u"品名の管理"},  {settingsPage_, u"環境設定"},
    };
    for (const auto& [page, caption] : tabs) {
        mainPages_->addTab(page, QText(caption));
        pages_.push_back(page);
    }
    // shownPage_ is the page last entered. It is kept apart from the tab widget's current page,
    // because many tab changes are made with signals blocked.
    shownPage_ = entryPage_;
    connect(entryPage_, &EntryPage::dateRequested, this, &TWTallvaneForm::SetCurrentBookDate);
    connect(entryPage_->Daily(), &DailyPage::watchPanelChanged, this,
            &TWTallvaneForm::UpdateWatchPanel);
    connect(entryPage_->Receipt(), &ReceiptPage::watchPanelChanged, this,
            &TWTallvaneForm::UpdateWatchPanel);
    connect(mainPages_, &QTabWidget::currentChanged, this, &TWTallvaneForm::CurrentPageChanged);
    connect(tablesPageAction_, &QAction::triggered, this, [this] { ShowPageQuietly(tablesPage_); });
    connect(chartPageAction_, &QAction::triggered, this, [this] { ShowPageQuietly(chartPage_); });
    connect(calendarPageAction_, &QAction::triggered, this,
            [this] { ShowPageQuietly(calendarPage_); });
    connect(shoppingPageAction_, &QAction::triggered, this,
            [this] { ShowPageQuietly(shoppingPage_); });
    ConnectCalendarPage();
    editCommands_ = new EditCommands(*this, {undoAction_, copyAction_, pasteAction_, removeAction_,
                                             editAction_, calcBalanceAction_, moveUpAction_,
                                             moveDownAction_, dailyInputAction_});
    autoSave_ = new AutoSave(this);
    // The request goes through the edit action, so it does nothing while that action is disabled.
    connect(tablesPage_, &TablesPage::entryEditRequested, this, [this] {
        if (editAction_->isEnabled())
            editAction_->trigger();
    });
}

// The notices of the update check show in the input panel's notice line,
// which hands their clicks back.
void TWTallvaneForm::ConnectNoticeLine() {
    InputPanel* noticeLine = entryPage_->Panel();
    notices_ = new NoticeCheck(
        Process().settings,
        [noticeLine](const std::u16string& text, const std::u16string& link) {
            noticeLine->ShowNotice(text, link);
        },
        this);
    // A click in the notice line goes back to the update check that showed the notice.
    noticeLine->SetNoticeClickHook(
        [this](const std::u16string& link) { notices_->NoticeClick(link); });
}

void TWTallvaneForm::ConnectSettingsPage() {
    settingsPage_->SetPasswordAction(passwordAction_);
    settingsPage_->SetBookSettingsAction(bookSettingsAction_);
    settingsPage_->SetEnvironmentAction(environmentSettingsAction_);
}

void TWTallvaneForm::ShowSearch() {
    if (CurrentBook() == nullptr)
        return;
    SwitchToPage(tablesPage_);
    tablesPage_->ShowSearchMode();
}

// The calendar's tool bar and pop-up menu carry the window's commands; the
// page asks for the caption of its view and for the diary.
void TWTallvaneForm::ConnectCalendarPage() {
    calendarPage_->SetToolBarActions(eventCreateAction_, {viewTodayAction_, viewEventAction_,
                                                          eventDiaryAction_, bookSettingsAction_});
    calendarPage_->SetMenuActions({undoAction_, nullptr, copyAction_, pasteAction_, removeAction_,
                                   editAction_, calcBalanceAction_, nullptr, eventCreateAction_,
                                   dailyInputAction_, inputTodayAction_});
    connect(calendarPage_, &CalendarPage::dateCaptionRequested, this,
            [this](int mode) { ShowCurrentDate(mode); });
    connect(calendarPage_, &CalendarPage::diaryRequested, this, [this] {
        if (eventDiaryAction_->isEnabled())
            eventDiaryAction_->trigger();
    });
}

// ---------------------------------------------------------------- book states

void TWTallvaneForm::SetBookMenusVisible(bool visible) {
    // Only these three menus depend on a book; the others stay visible.
    for (QMenu* menu : {editMenu_, viewMenu_, settingsMenu_})
        menu->menuAction()->setVisible(visible);
}

void TWTallvaneForm::EnableFileActions(bool readOnly) {
    for (QAction* action :
         {fileSaveAction_, printAction_, fileSaveAsAction_, fileNewAction_, printPreviewAction_,
          printSettingsAction_, importAction_, importGoodsAction_, importCreateNewAction_,
          importEventAction_, importDiaryAction_, exportAction_, exportGoodsAction_,
          exportEventAction_, exportDiaryAction_, backupRestoreAction_, goodsCreateAction_,
          goodsRenewAction_})
        action->setEnabled(!readOnly && IsBuilt(action));
}

void TWTallvaneForm::ApplyOpenedBook() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    QApplication::setApplicationDisplayName(QString());
    setWindowTitle(BookCaption(*book));
    dateNavigation_->show();
    const PackedDate today = Today();
    todayLabel_->setText(QStringLiteral("Today:") + Q(FormatDate(today, u"WL")) +
                         QStringLiteral("(") + Q(WeekdayName(today, 0)) + QStringLiteral(")"));
    EnableFileActions(book->ReferenceMode());
    SetBookMenusVisible(true);
    book->ItemNames().EnsureBalanceAdjustItem();
    book->ItemNames().BuildCategoryArray();
    book->Shops().BuildNamedArray(RecordKind::Tag);
    const ViewSettings& view = book->GetViewSettings();
    ApplyAppearance(*this, view.colorScheme);
    // The place the book keeps is the start's; an open while the window is
    // up leaves the window where the user has it.
    if (!isVisible())
        RestoreWindowPlacement(*this, view);
    SetMonthViewChecked(view.monthView != 0);
    tablesPage_->ShowSpan(view.tablesSpan != 0);
    {
        // Signals are blocked so that selecting the entry page does not run CurrentPageChanged.
        // That would Leave and Enter pages that do not hold the new book yet, so shownPage_ is set
        // by hand.
        const QSignalBlocker quiet(mainPages_);
        mainPages_->setCurrentWidget(entryPage_);
        shownPage_ = entryPage_;
    }
    for (Page* page : pages_)
        page->SetBook(book);
    editCommands_->SetBook(book);
    autoSave_->SetBook(book);
    ShowStartPage(view.startPage);
    ApplyAppearance(*this, view.colorScheme);
    UpdateFileHistory();
    // The window shows only after every page holds the book. MainPageChange then enters the shown
    // page once.
    show();
    MainPageChange();
    mainPages_->show();
}

void TWTallvaneForm::ShowReceiptInput() {
    ShowPage(entryPage_);
    entryPage_->ShowReceiptInput();
}

void TWTallvaneForm::ShowStartPage(int startPage) {
    if (startPage == ViewSettings::kStartPageReceipt) {
        entryPage_->ShowReceiptInput();
    } else if (startPage == ViewSettings::kStartPageCalendarMonth ||
               startPage == ViewSettings::kStartPageCalendarSixMonths) {
        calendarPage_->ShowSpan(startPage == ViewSettings::kStartPageCalendarSixMonths);
        // The switch is quiet, as in ApplyOpenedBook, because MainPageChange enters the page
        // afterwards.
        const QSignalBlocker quiet(mainPages_);
        mainPages_->setCurrentWidget(calendarPage_);
        shownPage_ = calendarPage_;
    }
    // Any other start page is the daily entry page, shown already.
}

void TWTallvaneForm::StoreTablesSpanPreference() {
    if (dzCARGO* book = CurrentBook()) {
        ViewSettings& view = book->GetViewSettings();
        view.tablesSpan = tablesPage_->SpanUsedMore() ? 1 : 0;
        view.changed = 1;
    }
}

void TWTallvaneForm::StoreSearchWords() {
    tablesPage_->StoreSearchWords(true);
}

void TWTallvaneForm::ShowNoFileState() {
    if (CurrentBook() != nullptr)
        StoreSearchWords(); // while the tables page still has the book
    setWindowTitle(Q(kNoBookCaption));
    for (Page* page : pages_)
        page->SetBook(nullptr);
    editCommands_->SetBook(nullptr);
    autoSave_->SetBook(nullptr);
    mainPages_->hide();
    dateNavigation_->hide();
    watchPanel_->hide();
    todayLabel_->clear();
    EnableFileActions(true);
    // Of the file actions, only these two stay usable with no book.
    for (QAction* action : {fileNewAction_, backupRestoreAction_})
        action->setEnabled(IsBuilt(action));
    SetBookMenusVisible(false);
    // The book is closed and deleted only after every page, the edit commands and auto-save have
    // let go of it.
    if (CurrentBook() != nullptr) {
        StoreTablesSpanPreference();
        CurrentBook()->Close();
        DeleteCurrentBook();
    }
    // 0 is the colour scheme used with no book, as in FormAfterMonitorDpiChanged and
    // CngFontSizeClick.
    ApplyAppearance(*this, 0);
    UpdateFileHistory();
}

void TWTallvaneForm::ResetMainPages() {
    for (QLabel* bar : {watchBar0_, watchBar1_, wBarCaption0_, wBarCaption1_}) {
        bar->clear();
        bar->resize(0, bar->height());
    }
    {
        const QSignalBlocker quiet(mainPages_);
        mainPages_->setCurrentWidget(entryPage_);
        shownPage_ = entryPage_;
    }
    entryPage_->ShowDailyInput();
    if (CurrentBook() != nullptr)
        MainPageChange();
}

// ---------------------------------------------------------------- recent files

void TWTallvaneForm::UpdateFileHistory() {
    const std::vector<RecentFileEntry> entries = RecentFileEntries(Process().settings);
    const QFontMetrics metrics(font());
    // Only as many entries as there are recent-file actions are shown. Extra entries are dropped,
    // and actions without an entry keep their old text and visibility.
    for (std::size_t n = 0; n < entries.size() && n < std::size(recentFileActions_); ++n) {
        const RecentFileEntry& entry = entries[n];
        QString caption = Q(entry.prefix);
        if (entry.visible) {
            // An ampersand in a folder name is shown, not taken as a mnemonic.
            caption += MinimizeName(Q(entry.path), metrics, kRecentFileWidth)
                           .replace(QLatin1Char('&'), QStringLiteral("&&"));
        }
        recentFileActions_[n]->setText(caption);
        recentFileActions_[n]->setVisible(entry.visible);
    }
}

void TWTallvaneForm::ActionFH1Execute(int tag) {
    fileCommands_->OpenRecentFile(tag);
}

// ---------------------------------------------------------------- page switching

void TWTallvaneForm::CurrentPageChanged(int) {
    if (KeepPageForItsOpenEdit())
        return;
    // The page left is shownPage_, because the tab widget already shows the new page.
    MainPageChanging(shownPage_);
    shownPage_ = mainPages_->currentWidget();
    MainPageChange();
}

// A tab clicked while a cell of the shown page is being edited: the page
// stays until the edit is taken, so that a refusal is told over its own
// page and leaves the text there to mend. The commit waits for the event
// loop, out of the tab bar's click. A text the user was told of already
// goes with the page, which then shows what is stored.
bool TWTallvaneForm::KeepPageForItsOpenEdit() {
    auto* page = qobject_cast<Page*>(shownPage_);
    QPointer<Grid> grid = page != nullptr ? page->ActiveGrid() : nullptr;
    // An edit whose text was already refused, or a grid that is not visible within the shown page,
    // lets the tab change go through.
    if (grid == nullptr || !grid->EditorShown() || grid->EditorTextRefused() ||
        !grid->isVisibleTo(shownPage_))
        return false;
    QPointer<QWidget> target = mainPages_->currentWidget();
    {
        const QSignalBlocker quiet(mainPages_);
        // Goes back to the old tab quietly, so no page is left or entered for this click.
        mainPages_->setCurrentWidget(shownPage_);
    }
    // The grid and the target are guarded pointers: either may be destroyed before the timer runs
    // and is then skipped. A failed commit leaves the user on the edited page.
    QTimer::singleShot(0, this, [this, grid, target] {
        if (grid != nullptr && !grid->CommitEditorOnce())
            return;
        // SwitchToPage calls Leave on the edited page before it enters the target.
        if (target != nullptr)
            SwitchToPage(target);
    });
    return true;
}

void TWTallvaneForm::HidePages() {
    mainPages_->hide();
}

void TWTallvaneForm::SetMonthViewChecked(bool on) {
    viewMonthAction_->setChecked(on);
}

void TWTallvaneForm::ShowPage(QWidget* page) {
    mainPages_->setCurrentWidget(page);
}

Page* TWTallvaneForm::CurrentPage() const {
    // Null before BuildPages, and for a tab that is not a Page.
    return mainPages_ != nullptr ? qobject_cast<Page*>(mainPages_->currentWidget()) : nullptr;
}

void TWTallvaneForm::StorePageEdits() {
    if (Page* page = CurrentPage(); page != nullptr && CurrentBook() != nullptr)
        page->StoreEdits();
}

Grid* TWTallvaneForm::ActiveGrid() const {
    Page* page = CurrentPage();
    return page != nullptr && CurrentBook() != nullptr ? page->ActiveGrid() : nullptr;
}

// Blocks the tab signal so CurrentPageChanged does not run, sets shownPage_ itself and enters the
// page through MainPageChange. The page left gets no Leave; SwitchToPage adds that.
void TWTallvaneForm::ShowPageQuietly(QWidget* page) {
    const QSignalBlocker quiet(mainPages_);
    mainPages_->setCurrentWidget(page);
    shownPage_ = page;
    MainPageChange();
}

// Shows the page unless it is shown, the page left told first.
void TWTallvaneForm::SwitchToPage(QWidget* page) {
    if (mainPages_->currentWidget() == page)
        return;
    MainPageChanging(mainPages_->currentWidget());
    ShowPageQuietly(page);
}

void TWTallvaneForm::ShowDailyInput(QAction* action) {
    // Only dailyInputAction_ keeps the current date; any other action first runs SpBtnNowClick.
    if (action != dailyInputAction_)
        SpBtnNowClick();
    SwitchToPage(entryPage_);
    entryPage_->ShowDailyInput();
}

void TWTallvaneForm::MainPageChanging(QWidget* leaving) {
    if (auto* page = qobject_cast<Page*>(leaving))
        page->Leave();
}

void TWTallvaneForm::MainPageChange() {
    // The print actions start disabled. They are enabled again only when a book is open and the
    // page says it prints.
    for (QAction* action : {printAction_, printPreviewAction_, printSettingsAction_})
        action->setEnabled(false);
    SetDateButtons(currentDateButton_, goTodayButton_);
    Page* page = CurrentPage();
    if (CurrentBook() != nullptr && page != nullptr) {
        // A caption mode of 0 leaves the date caption as it is.
        if (const int mode = page->CaptionMode(); mode != 0)
            ShowCurrentDate(mode);
        page->Enter();
        if (page->Prints())
            for (QAction* action : {printAction_, printPreviewAction_, printSettingsAction_})
                action->setEnabled(true);
    }
    // The edit commands follow what the page shown now answers.
    if (editCommands_ != nullptr)
        editCommands_->UpdateEditActions();
}

// ---------------------------------------------------------------- date caption

void TWTallvaneForm::SetDateButtons(QToolButton* caption, QToolButton* today) {
    captionButton_ = caption;
    todayButton_ = today;
}

int TWTallvaneForm::DateMode() const {
    // The caption button's tag holds the date mode; the mode is 0 when no caption button is set.
    return captionButton_ != nullptr ? TagOf(captionButton_) : 0;
}

void TWTallvaneForm::ShowCurrentDate(int mode) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr || captionButton_ == nullptr)
        return;
    shownDate_ = book->CurrentDate();
    previousDayButton_->hide();
    nextDayButton_->hide();
    // A mode of 0 keeps the mode last stored in the tag; any other mode replaces it, so the tag
    // always holds the mode shown.
    if (mode != 0)
        SetTagOf(captionButton_, mode);
    const int shownMode = TagOf(captionButton_);
    // The day step buttons show only in day mode; they were hidden above for every other mode.
    if (shownMode == kDateModeDay) {
        previousDayButton_->show();
        nextDayButton_->show();
    }
    captionButton_->setText(Q(DateModeCaption(*book, shownMode)));
    dateNavigation_->adjustSize();
    // The caption's width changes with its text, so the navigation is placed again.
    FormResize();
    if (todayButton_ != nullptr) {
        // The today button is disabled on today's date, and its tooltip then explains when it
        // lights up.
        const bool today = DateEqual(shownDate_, Today());
        todayButton_->setEnabled(!today);
        todayButton_->setToolTip(
            today ? Q(u"日付が｢今日｣でない時に点灯します。\n点灯したボタンを押すと今日に戻ります。")
                  : Q(u"今日に移動"));
    }
    entryPage_->SetDailyCaption(Q(DailyTabCaption(*book)));
}

// ---------------------------------------------------------------- layout

void TWTallvaneForm::FormResize() {
    menuBar_->setGeometry(0, 0, menuBarPanel_->width(), menuBarPanel_->height());
    const QSize size = dateNavigation_->sizeHint();
    // Centred in the bar, but never over a menu caption: at narrow widths
    // the navigation moves right of the menus.
    const int left =
        std::max((menuBarPanel_->width() - size.width()) / 2, MenusRight(*menuBar_) + kMenuGap);
    dateNavigation_->setGeometry(left, (menuBarPanel_->height() - size.height()) / 2, size.width(),
                                 size.height());
    // Raised above the menu bar, which was just set to cover the whole panel.
    dateNavigation_->raise();
}

void TWTallvaneForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TWTallvaneForm::event(QEvent* event) {
    // The base class handles the event first; the checks below react whatever it returned.
    const bool handled = QMainWindow::event(event);
    // A move to another screen applies the appearance and layout again.
    if (event->type() == QEvent::ScreenChangeInternal)
        FormAfterMonitorDpiChanged();
    // The native window exists once the window is shown, so the scale watch can only be set up
    // then.
    if (event->type() == QEvent::Show)
        WatchScreenScale();
    return handled;
}

// The screen's own scale can change too (the user sets another one).
void TWTallvaneForm::WatchScreenScale() {
    QWindow* window = windowHandle();
    // The property on the native window makes the set-up run once per window handle, even though
    // Show arrives each time the window is shown.
    if (window == nullptr || window->property("scaleWatched").toBool())
        return;
    window->setProperty("scaleWatched", true);
    auto follow = [this](QScreen* monitor) {
        if (monitor == nullptr)
            return;
        // UniqueConnection keeps a screen visited again from being connected twice.
        connect(monitor, &QScreen::logicalDotsPerInchChanged, this,
                &TWTallvaneForm::FormAfterMonitorDpiChanged, Qt::UniqueConnection);
    };
    follow(window->screen());
    // Each screen the window moves to is followed too. Earlier screens keep their connection.
    connect(window, &QWindow::screenChanged, this, follow);
}

void TWTallvaneForm::FormAfterMonitorDpiChanged() {
    dzCARGO* book = CurrentBook();
    ApplyAppearance(*this, book != nullptr ? book->GetViewSettings().colorScheme : 0);
    FormResize();
}

bool TWTallvaneForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menuBarPanel_ && event->type() == QEvent::Resize)
        FormResize();
    if (watched == watchBarPanel0_ && event->type() == QEvent::Resize)
        UpdateWatchPanel();
    // PnlWatchDblClick: the indicators' settings
    if (watched == watchPanel_ && event->type() == QEvent::MouseButtonDblClick) {
        // The double click is consumed and goes no further.
        ActionSetExecute(BookSettingsPage::MenuBar);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TWTallvaneForm::ActionViewCenterExecute() {
    // Falls back to the primary screen while the window has none.
    QScreen* monitor = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (monitor == nullptr)
        return;
    // showNormal comes first, because a maximized window would not take the new size and place.
    showNormal();
    const QRect placed = CenteredWindowRect(monitor->geometry());
    resize(placed.size());
    move(placed.topLeft());
}

// ---------------------------------------------------------------- requests from outside

// A window other than this one and the import dialog that holds the user.
bool TWTallvaneForm::OtherModalWindowOpen() const {
    const QWidget* modal = QApplication::activeModalWidget();
    // The import dialog is excepted, because a statement file is handed to it directly.
    return modal != nullptr && modal != this && modal != OpenImportDialog();
}

// Returns 1 in every case. A file that is not a book is dropped when no book is open, since there
// is nothing to import into.
int TWTallvaneForm::WMCopyData(const std::u16string& path) {
    const bool book = IsBookFilePath(path);
    if (CurrentBook() == nullptr && !book)
        return 1;
    // Behind a question or another dialog the file waits until it closes.
    if (OtherModalWindowOpen()) {
        // Paths queue in arrival order. HandOverWaitingFiles, polled by modalWatch_, sends them
        // through here again once the modal window closes.
        handOversBehindModal_.push_back(path);
        if (!modalWatch_.isActive())
            modalWatch_.start();
        return 1;
    }
    // A maximized window stays maximized; any other window, including a minimized one, is
    // restored.
    if (!isMaximized())
        showNormal();
    raise();
    activateWindow();
    if (book) {
        fileCommands_->OpenHandedOverBook(path);
        return 1;
    }
    // -1 makes the import command read the handed-over path; the command resets the flag to 0
    // after each run.
    Process().ImportOnStart = -1;
    if (OpenImportDialog() != nullptr) {
        handedOverPath_ = path;
        importCommand_->HandToOpenDialog(path);
        return 1;
    }
    // Every hand-over is imported in turn, even when the next arrives
    // before the import of the last one has started.
    handOvers_.push_back(path);
    QMetaObject::invokeMethod(this, &TWTallvaneForm::WMStartImport, Qt::QueuedConnection);
    return 1;
}

void TWTallvaneForm::HandOverWaitingFiles() {
    // Keeps polling while another modal window is still open.
    if (OtherModalWindowOpen())
        return;
    modalWatch_.stop();
    std::deque<std::u16string> waiting;
    // The queue is swapped out before the loop. If WMCopyData queues a path again because a new
    // modal window opened, that path waits for the next round and does not grow this loop.
    waiting.swap(handOversBehindModal_);
    for (const std::u16string& path : waiting)
        WMCopyData(path);
}

int TWTallvaneForm::WMStartImport() {
    // A file that waits while the dialog is open is imported after it closes.
    if (handOvers_.empty() || OpenImportDialog() != nullptr)
        return 1;
    // One path is taken per call. The next is started by a queued call after this modal import
    // returns, so each path gets its own dialog run.
    handedOverPath_ = handOvers_.front();
    handOvers_.pop_front();
    Process().ImportOnStart = -1;
    // Passing this window as the sender selects the file mode.
    ActionImportNetBankExecute(this);
    if (!handOvers_.empty())
        QMetaObject::invokeMethod(this, &TWTallvaneForm::WMStartImport, Qt::QueuedConnection);
    return 1;
}

void TWTallvaneForm::ActionImportNetBankExecute(QObject* sender) {
    if (CurrentBook() == nullptr)
        return;
    StatementImportMode mode = StatementImportMode::File;
    if (sender == statementImportButton_)
        mode = StatementImportMode::Institution;
    else if (sender == eMoneyButton_)
        mode = StatementImportMode::EMoney;
    importCommand_->Execute(mode);
}

QAction* TWTallvaneForm::ActionNamed(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

// Null while importCommand_ is not set or no dialog is open.
QWidget* TWTallvaneForm::OpenImportDialog() const {
    return importCommand_ ? importCommand_->OpenDialogWindow() : nullptr;
}

int TWTallvaneForm::ImportOnStart() const {
    return Process().ImportOnStart;
}

int TWTallvaneForm::WMPreviewRequest(int wParam) {
    if (wParam != 0)
        ActionPrintExecute();
    else
        RenderPrintPage();
    return 1;
}

void TWTallvaneForm::ActionPrintExecute() {
    printCommands_->ActionPrintExecute();
}

void TWTallvaneForm::RenderPrintPage() {
    printCommands_->RenderPrintPage();
}

// ---------------------------------------------------------------- help and fonts

int TWTallvaneForm::HelpTopicOfPage(int pageIndex) {
    // Example: index 2 gives topic 430, while -1 or 8 gives 301.
    if (pageIndex < 0 || pageIndex >= static_cast<int>(std::size(kPageHelpTopics)))
        return kDefaultHelpTopic;
    return kPageHelpTopics[pageIndex];
}

void TWTallvaneForm::FormHelp() {
    ShowContextHelp(HelpTopicOfPage(mainPages_->currentIndex()));
}

void TWTallvaneForm::CngFontSizeClick(QToolButton* button) {
    UserSettings& settings = Process().settings;
    // The button's tag carries the font size, and the window's font family is stored with it.
    settings.FontSize = TagOf(button);
    settings.FontName = font().family().toStdU16String();
    dzCARGO* book = CurrentBook();
    ApplyAppearance(*this, book != nullptr ? book->GetViewSettings().colorScheme : 0);
    MainPageChange();
}

} // namespace zl
