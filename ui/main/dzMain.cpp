/*
 * The main window: it builds its actions, a menu bar with the date navigation laid over it, the
 * tool bar, the tabbed pages, the command units and the watch panel, and switches all of them
 * between a book and no book. Every action made in BuildActions starts disabled and is marked
 * "built" once its command is connected; EnableFileActions and ShowNoFileState only ever enable
 * marked ones. Page switches pass through MainPageChanging (the old page's Leave) and
 * MainPageChange (print actions, date caption, the new page's Enter); programmatic switches block
 * the tab signal and call these themselves. The date buttons all go through SetCurrentBookDate,
 * which moves the book's date and refreshes the caption and the shown page. Requests from outside
 * the window, handed-over statement paths and print requests, are queued or routed to the import
 * and print units.
 */
#include "ui/main/dzMain.h"

#include "lib/AppUtils.h"
#include "lib/DateText.h"
#include "lib/FilePaths.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/records/IndicatorBody.h"
#include "ui/dialogs/MCalender.h"
#include "ui/main/AccountCommands.h"
#include "ui/main/Appearance.h"
#include "ui/main/DialogCommands.h"
#include "ui/main/EditCommands.h"
#include "ui/main/FileCommands.h"
#include "ui/main/ImportCommand.h"
#include "ui/main/ListExport.h"
#include "ui/main/PrintCommands.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"
#include "ui/main/ViewCommands.h"
#include "ui/pages/BudgetPage.h"
#include "ui/pages/CalendarPage.h"
#include "ui/pages/ChartPage.h"
#include "ui/pages/DailyPage.h"
#include "ui/pages/EntryPage.h"
#include "ui/pages/ItemTreePage.h"
#include "ui/pages/SettingsPage.h"
#include "ui/pages/ShoppingPage.h"
#include "ui/pages/TablesPage.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/ImageCollection.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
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

// The length is passed explicitly, so the view need not end in a null character.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Marks an action whose command is built, so that the file-action switch
// may enable it; every other action stays disabled until its command exists.
constexpr const char* kBuiltProperty = "built";

// BuildActions makes every action disabled; only marked actions are ever enabled again by the
// book-state switches.
void SetBuilt(QAction* action) {
    action->setProperty(kBuiltProperty, true);
}
// An action never marked has no such property, which converts to false.
bool IsBuilt(const QAction* action) {
    return action->property(kBuiltProperty).toBool();
}

QIcon ListIcon(ImageListId list, int index) {
    return TImageForm::Instance().List(list).Icon(index);
}

// Room between the last menu caption and the date navigation.
constexpr int kMenuGap = 8;
// Width the recent files are shortened to in the File menu.
constexpr int kRecentFileWidth = 320;

// The right edge of the last menu caption shown in the menu bar.
int MenusRight(const QMenuBar& bar) {
    // `actionGeometry(...).right()` is the last pixel inside the caption, so +1 gives the first
    // free one; 0 when no menu caption is visible.
    int right = 0;
    for (QAction* action : bar.actions())
        if (action->isVisible())
            right = std::max(right, bar.actionGeometry(action).right() + 1);
    return right;
}

// Help topics by page, in the order of the page control.
constexpr int kPageHelpTopics[] = {101, 301, 430, 501, 630, 710, 750, 901};
// Taken for any page index outside the eight entries, for example -1 when the tab widget has no
// current tab.
constexpr int kDefaultHelpTopic = 301;

} // namespace

// The build order matters: the menus and tool bar add actions that BuildActions must already have
// made, ConnectCommands needs the import tool buttons and the settings page, and the command units
// connect to actions that exist by then.
TWTallvaneForm::TWTallvaneForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TWTallvaneForm"));
    MessageCaption(u"Zemlark");
    // A 9-point font of the start-up family; ApplyAppearance and the font-size buttons may change
    // it later.
    setFont(QFont(StartupFontFamily(), 9));
    BuildActions();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PnlMenuBar = new QWidget(central);
    PnlMenuBar->setObjectName(QStringLiteral("PnlMenuBar"));
    MainMenuBar = new QMenuBar(PnlMenuBar);
    // Kept inside the window as a child of PnlMenuBar, so FormResize can size it and lay the date
    // navigation over it.
    MainMenuBar->setNativeMenuBar(false);
    BuildMenus();
    PnlMenuBar->setMinimumHeight(36);
    // Resizes of the panel come to eventFilter, which lays out the menu bar and the navigation
    // again.
    PnlMenuBar->installEventFilter(this);
    // The navigation panel is a child of PnlMenuBar but in no layout; FormResize positions it by
    // hand.
    BuildDateNavigation();
    layout->addWidget(PnlMenuBar);

    BuildToolBar();
    layout->addWidget(ToolBarMain);

    BuildPages();
    ConnectCommands();
    BuildCommandUnits();
    layout->addWidget(MainPage, 1);
    layout->addWidget(BuildWatchPanel());
    setCentralWidget(central);
    // Called for its side effect: QMainWindow creates the status bar on first call.
    statusBar();

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // Application-wide, so F1 opens help for the current tab while another window of the program
    // is active too.
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, &TWTallvaneForm::FormHelp);

    // Until this call the caption and today buttons are null and ShowCurrentDate returns at once.
    SetDateButtons(SpBtnNowDay, BtnGoToday);
    InitColorSchemes(*this);
    resize(1024, 700);
    setMinimumSize(800, 600);
}

TWTallvaneForm::~TWTallvaneForm() = default;

// ---------------------------------------------------------------- actions

void TWTallvaneForm::BuildActions() {
    // Each action carries its form name as objectName, as the controls do.
    auto make = [this](const char* name, const char16_t* caption, QKeySequence shortcut = {}) {
        auto* action = new QAction(Q(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        // Each shortcut works in any window of the program; the three edit actions below narrow
        // theirs to the grids.
        action->setShortcutContext(Qt::ApplicationShortcut);
        action->setEnabled(false);
        return action;
    };
    ActionFileOpen = make("ActionFileOpen", u"ファイルを開く(&O)");
    ActionFileSave = make("ActionFileSave", u"ファイルを更新(&S)");
    ActionFileSaveAs = make("ActionFileSaveAs", u"名前を付けて保存(&A)");
    ActionFileNew = make("ActionFileNew", u"ファイルを新規作成(&N)");
    ActionPrint = make("ActionPrint", u"印刷(&P)");
    ActionPrintPreView = make("ActionPrintPreView", u"印刷プレビュー(&V)");
    ActionPrintSettings = make("ActionPrintSettings", u"印刷設定(&Z)");
    ActionImport = make("ActionImport", u"家計簿データ(テキスト形式)をインポート(&K)");
    ActionImportGoods = make("ActionImportGoods", u"登録品名(テキスト形式)をインポート(&G)");
    ActionImportCreateNew =
        make("ActionImportCreateNew", u"家計簿データ(テキスト形式)をインポートして新規作成(&N)");
    ActionImportEvent = make("ActionImportEvent", u"予定・記念日(テキスト形式)をインポート(&E)");
    ActionImportDiary = make("ActionImportDiary", u"日記(テキスト形式)をインポート(&D)");
    ActionExport = make("ActionExport", u"家計簿データをテキスト形式でエクスポート(&K)");
    ActionExportGoods = make("ActionExportGoods", u"登録品名をテキスト形式でエクスポート(&G)");
    ActionExportEvent = make("ActionExportEvent", u"予定・記念日をテキスト形式でエクスポート(&E)");
    ActionExportDiary = make("ActionExportDiary", u"日記をテキスト形式でエクスポート(&D)");
    ActionBackupRestore = make("ActionBackupRestore", u"バックアップファイルの復元(&R)");
    ActionGoodsCreate =
        make("ActionGoodsCreate", u"今開いている家計簿ファイルと同じ場所に再作成(&C)");
    ActionGoodsCreateMyDocument =
        make("ActionGoodsCreateMyDocument", u"マイドキュメントに再作成(&M)");
    ActionGoodsCreateAllDocument =
        make("ActionGoodsCreateAllDocument", u"共有ドキュメントに作成(&A)");
    ActionGoodsReNew = make("ActionGoodsReNew", u"品名ファイルを更新(&U)");
    // Four recent-file entries, marked built and enabled at once but hidden until
    // UpdateFileHistory gives them a path; the tag passed on is 1 to 4, not 0 to 3.
    for (int n = 0; n < 4; ++n) {
        QAction*& entry = ActionFH[n];
        // Made with an empty name, then named ActionFH1 to ActionFH4.
        entry = make("", u"");
        entry->setObjectName(QStringLiteral("ActionFH%1").arg(n + 1));
        entry->setVisible(false);
        SetBuilt(entry);
        entry->setEnabled(true);
        connect(entry, &QAction::triggered, this, [this, n] { ActionFH1Execute(n + 1); });
    }
    ActionExit = make("ActionExit", u"終了(&X)");
    ActionInputToday = make("ActionInputToday", u"今日の家計簿を入力(&K)", Qt::Key_F3);
    ActionInputRecipt = make("ActionInputRecipt", u"今日のレシートを入力する(&R)", Qt::Key_F4);
    ActionEventCreate =
        make("ActionEventCreate", u"予定・休日の新規作成(&A)", QKeySequence(Qt::CTRL | Qt::Key_A));
    ActionEventDiary =
        make("ActionEventDiary", u"日記・メモの編集(&D)", QKeySequence(Qt::CTRL | Qt::Key_D));
    ActionFixedInput = make("ActionFixedInput", u"固定費データを自動記入する(&W)");
    ActionFixedEdit = make("ActionFixedEdit", u"固定費の編集(&Z)");
    ActionImportNetBank = make("ActionImportNetBank", u"オンラインバンク明細表の取り込み(&N)");
    ActionInput = make("ActionInput", u"この日の家計簿をつける(&K)");
    ActionView2 = make("ActionView2", u"[一覧] ページ(&L)");
    ActionView3 = make("ActionView3", u"[グラフ] ページ(&G)");
    ActionView4 = make("ActionView4", u"[カレンダー] ページ(&C)");
    ActionViewSList = make("ActionViewSList", u"[買物リスト] ページ(&S)");
    ActionViewMonth = make("ActionViewMonth", u"一覧を月単位で表示(&Z)");
    // Its check follows `view.monthView`: ApplyOpenedBook sets it from the book and
    // ActionViewMonthExecute toggles both.
    ActionViewMonth->setCheckable(true);
    ActionViewCenter =
        make("ActionViewCenter", u"画面中央に表示(&W)", QKeySequence(Qt::CTRL | Qt::Key_W));
    ActionViewEvent =
        make("ActionViewEvent", u"予定・行事の一覧(&E)", QKeySequence(Qt::CTRL | Qt::Key_G));
    ActionViewToday =
        make("ActionViewToday", u"カウントダウン&Today", QKeySequence(Qt::CTRL | Qt::Key_T));
    ActionViewValance =
        make("ActionViewValance", u"現在の口座残高(&B)", QKeySequence(Qt::CTRL | Qt::Key_B));
    ActionSet = make("ActionSet", u"家計簿ファイルごとの設定(&S)");
    ActionPassWord = make("ActionPassWord", u"パスワードの設定(&P)");
    ActionSetEnv = make("ActionSetEnv", u"動作環境の設定(&E)");
    ActionHelp = make("ActionHelp", u"使い方(&Help)");
    ActionGoWebSite = make("ActionGoWebSite", u"Zemlarkのホームページ(&W)");
    ActionCheckUpdate = make("ActionCheckUpdate", u"更新情報のチェック(&U)");
    ActionVersion = make("ActionVersion", u"バージョン情報(&V)");
    ActionSearch = make("ActionSearch", u"検索(&F)", QKeySequence(Qt::CTRL | Qt::Key_F));
    ActionExportCsv = make("ActionExportCsv", u"CSV形式でエクスポート");
    ActionShowHisory =
        make("ActionShowHisory", u"家計簿の履歴を表示", QKeySequence(Qt::CTRL | Qt::Key_H));
    ActionUndo = make("ActionUndo", u"元に戻す(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActionCopy = make("ActionCopy", u"コピー(&C)", QKeySequence(Qt::CTRL | Qt::Key_C));
    ActionPaste = make("ActionPaste", u"貼り付け(&P)", QKeySequence(Qt::CTRL | Qt::Key_V));
    ActionRemove = make("ActionRemove", u"削除", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ActionEdit = make("ActionEdit", u"編集(&E)", QKeySequence(Qt::CTRL | Qt::Key_E));
    ActionCalcBalance = make("ActionCalcBalance", u"残高調整額の再計算(&B)");
    ActionMoveUp = make("ActionMoveUp", u"上へ移動");
    ActionMoveUp->setToolTip(Q(u"データを一つ上へ移動します。同一日付内で移動できます。"));
    ActionMoveDown = make("ActionMoveDown", u"下へ移動");
    ActionMoveDown->setToolTip(Q(u"データを一つ下へ移動します。同一日付内で移動できます。"));
    // The edit commands act on the grids while their own texts keep the
    // clipboard keys.
    for (QAction* action : {ActionUndo, ActionCopy, ActionPaste})
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // The commands this window carries out itself.
    for (QAction* action :
         {ActionExit, ActionFileSave, ActionInput, ActionInputToday, ActionInputRecipt, ActionView2,
          ActionView3, ActionView4, ActionViewSList, ActionViewCenter}) {
        // Their commands are connected just below, so they are marked and enabled at once, with or
        // without a book.
        SetBuilt(action);
        action->setEnabled(true);
    }
    // Exit goes the same way as closing the window from its frame.
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);
    // Does nothing when no book is open.
    connect(ActionFileSave, &QAction::triggered, this, [] {
        if (dzCARGO* book = CurrentBook())
            book->SaveBook(true);
    });
    for (QAction* action : {ActionInput, ActionInputToday, ActionInputRecipt})
        connect(action, &QAction::triggered, this, [this, action] { ShowDailyInput(action); });
    // Switched without the tab signal; ShowPageQuietly runs MainPageChange itself.
    connect(ActionView2, &QAction::triggered, this, [this] { ShowPageQuietly(tablesPage_); });
    connect(ActionView3, &QAction::triggered, this, [this] { ShowPageQuietly(chartPage_); });
    connect(ActionView4, &QAction::triggered, this, [this] { ShowPageQuietly(calendarPage_); });
    connect(ActionViewSList, &QAction::triggered, this, [this] { ShowPageQuietly(shoppingPage_); });
    connect(ActionViewCenter, &QAction::triggered, this, &TWTallvaneForm::ActionViewCenterExecute);
}

void TWTallvaneForm::ConnectCommands() {
    // The print unit asks for the shown page through this callback each time it acts, so it always
    // sees the current tab.
    printCommands_ = std::make_unique<PrintCommands>(*this, [this] { return ShownPrintSource(); });
    StatementImportCommand::Hooks importHooks;
    // Read when the import runs, so the path that WMCopyData or WMStartImport stored just before
    // is the one imported.
    importHooks.handedOverPath = [this] { return handedOverPath_; };
    importHooks.afterImport = [this] {
        // Only the pages that show what an import adds are refreshed.
        if (DailyOrSummaryShown())
            MainPageChange();
    };
    importHooks.afterRun = [this] { UpdateWatchPanel(); };
    importHooks.focusPages = [this] { MainPage->setFocus(); };
    importCommand_ = std::make_unique<StatementImportCommand>(*this, std::move(importHooks));

    // ActionPrint, ActionPrintPreView and ActionPrintSettings follow the
    // shown page (MainPageChange).
    for (QAction* action : {ActionPrint, ActionPrintPreView, ActionPrintSettings})
        SetBuilt(action);
    // The print actions are marked but left disabled; MainPageChange enables them whenever the
    // shown page prints.
    connect(ActionPrint, &QAction::triggered, this, &TWTallvaneForm::ActionPrintExecute);
    connect(ActionPrintPreView, &QAction::triggered, this,
            [this] { printCommands_->ActionPrintPreViewExecute(); });
    connect(ActionPrintSettings, &QAction::triggered, this,
            [this] { printCommands_->ActionPrintSettingsExecute(); });

    // These five need no book: they are marked and enabled at once.
    for (QAction* action :
         {ActionHelp, ActionVersion, ActionGoWebSite, ActionPassWord, ActionExportCsv}) {
        SetBuilt(action);
        action->setEnabled(true);
    }
    connect(ActionHelp, &QAction::triggered, this, &ActionHelpExecute);
    connect(ActionGoWebSite, &QAction::triggered, this, &ActionGoWebSiteExecute);
    connect(ActionVersion, &QAction::triggered, this, [this] { ActionVersionExecute(*this); });
    connect(ActionPassWord, &QAction::triggered, this, [this] {
        MainPage->setFocus();
        ActionPassWordExecute(*this);
    });
    connect(ActionExportCsv, &QAction::triggered, this, [this] {
        // CSV export acts only on the tables page; triggered elsewhere it does nothing.
        if (CurrentPage() == tablesPage_)
            ExportLedgerList(*this, *tablesPage_);
    });
    settingsPage_->SetPasswordAction(ActionPassWord);

    // The import dialog comes with its own unit; until it is registered its
    // commands stay disabled.
    if (StatementImportAvailable()) {
        // The menu action and both tool buttons are enabled only when the import is available;
        // they are connected either way, so they simply stay off otherwise.
        SetBuilt(ActionImportNetBank);
        ActionImportNetBank->setEnabled(true);
        ImpWebBtn->setEnabled(true);
        BtnEMoney->setEnabled(true);
    }
    connect(ActionImportNetBank, &QAction::triggered, this,
            [this] { ActionImportNetBankExecute(ActionImportNetBank); });
    connect(ImpWebBtn, &QToolButton::clicked, this,
            [this] { ActionImportNetBankExecute(ImpWebBtn); });
    connect(BtnEMoney, &QToolButton::clicked, this,
            [this] { ActionImportNetBankExecute(BtnEMoney); });
}

// Pages other than these three leave the default source, and PagePrints decides from its page kind
// whether printing is offered.
PrintSource TWTallvaneForm::ShownPrintSource() const {
    PrintSource source;
    const Page* page = CurrentPage();
    if (page == entryPage_) {
        source.page = PrintSource::PageKind::Entry;
    } else if (page == tablesPage_) {
        source.page = PrintSource::PageKind::Tables;
        source.listMode = tablesPage_->CurrentMode();
        source.tablesMonth = tablesPage_->ViewPeriodDate();
    } else if (page == calendarPage_) {
        source.page = PrintSource::PageKind::Calendar;
        source.monthCalendar = calendarPage_->DateMode() == kDateModeMonth;
    }
    return source;
}

// The pages that show what an import adds: the daily entry sub-page, the
// tables and the chart.
bool TWTallvaneForm::DailyOrSummaryShown() const {
    const Page* page = CurrentPage();
    // The entry page counts only while its daily input is shown, not its receipt input.
    return (page == entryPage_ && entryPage_->DailyInputShown()) || page == tablesPage_ ||
           page == chartPage_;
}

// The one place a unit's command is marked, enabled and connected, so the file-action switch
// treats it like the window's own.
void TWTallvaneForm::Carry(QAction* action, std::function<void()> command) {
    SetBuilt(action);
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, std::move(command));
}

// The commands that live in units of their own.
void TWTallvaneForm::BuildCommandUnits() {
    // Made here, after the pages and actions, because its commands are bound to actions that must
    // exist.
    fileCommands_ = std::make_unique<FileCommands>(*this);
    for (auto& [action, command] : fileCommands_->Commands())
        Carry(action, std::move(command));
    Carry(ActionFixedInput, [this] { zl::ActionFixedInputExecute(*this); });
    for (auto& [action, command] : AccountCommands(*this))
        Carry(action, std::move(command));
    Carry(ActionViewMonth, [this] { zl::ActionViewMonthExecute(*this); });
}

void TWTallvaneForm::BuildMenus() {
    QMenu* file = MainMenuBar->addMenu(Q(u"ファイル(&F)"));
    file->addActions({ActionFileOpen, ActionFileSave, ActionFileSaveAs, ActionFileNew});
    file->addSeparator();
    file->addActions({ActionPrint, ActionPrintPreView, ActionPrintSettings});
    file->addSeparator();
    file->addMenu(Q(u"インポート(&I)"))
        ->addActions({ActionImport, ActionImportGoods, ActionImportCreateNew, ActionImportEvent,
                      ActionImportDiary});
    file->addMenu(Q(u"エクスポート(&E)"))
        ->addActions({ActionExport, ActionExportGoods, ActionExportEvent, ActionExportDiary});
    file->addMenu(Q(u"バックアップ(&B)"))->addAction(ActionBackupRestore);
    file->addMenu(Q(u"品名ファイルの管理(&H)"))
        ->addActions({ActionGoodsCreate, ActionGoodsCreateMyDocument, ActionGoodsCreateAllDocument,
                      ActionGoodsReNew});
    file->addSeparator();
    // All four entries are added; hidden ones take no room in the menu.
    for (QAction* entry : ActionFH)
        file->addAction(entry);
    file->addSeparator();
    file->addAction(ActionExit);

    MenuEdit = MainMenuBar->addMenu(Q(u"編集(&E)"));
    MenuEdit->addActions({ActionInputToday, ActionInputRecipt});
    MenuEdit->addSeparator();
    MenuEdit->addActions({ActionEventCreate, ActionEventDiary});
    MenuEdit->addSeparator();
    MenuEdit->addActions({ActionFixedInput, ActionFixedEdit});
    MenuEdit->addSeparator();
    MenuEdit->addAction(ActionImportNetBank);

    MenuView = MainMenuBar->addMenu(Q(u"表示(&V)"));
    MenuView->addActions({ActionInput, ActionView2, ActionView3, ActionView4, ActionViewSList});
    MenuView->addSeparator();
    // The month view sits in its own sub-menu, the only entry there.
    MenuView->addMenu(Q(u"家計簿をつけるページ(&I)"))->addAction(ActionViewMonth);
    MenuView->addAction(ActionViewCenter);
    MenuView->addSeparator();
    MenuView->addActions({ActionViewEvent, ActionViewToday, ActionViewValance});

    MenuSettings = MainMenuBar->addMenu(Q(u"設定(&S)"));
    MenuSettings->addAction(ActionSet);
    MenuSettings->addAction(ActionPassWord);
    MenuSettings->addSeparator();
    MenuSettings->addAction(ActionSetEnv);

    QMenu* help = MainMenuBar->addMenu(Q(u"ヘルプ(&H)"));
    help->addActions({ActionHelp, ActionGoWebSite, ActionCheckUpdate});
    help->addSeparator();
    help->addAction(ActionVersion);

    // Reached by shortcut or tool button only.
    addActions({ActionSearch, ActionExportCsv, ActionShowHisory, ActionUndo, ActionCopy,
                ActionPaste, ActionRemove, ActionEdit, ActionCalcBalance, ActionMoveUp,
                ActionMoveDown});
}

// The icon numbers index the main 16-pixel image list; the import buttons take theirs from the
// 32-pixel list.
void TWTallvaneForm::BuildToolBar() {
    ToolBarMain = new QToolBar(this);
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setMovable(false);
    ToolBarMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // clang-format off
    const std::pair<QAction*, int> glyphs[] = {
        {ActionUndo, 10}, {ActionCopy, 11}, {ActionPaste, 12}, {ActionEdit, 9},
        {ActionRemove, 13}, {ActionPrint, 57}, {ActionPrintPreView, 38}, {ActionFileSave, 14}};
    // clang-format on
    for (const auto& [action, index] : glyphs)
        action->setIcon(ListIcon(ImageListId::MainImgListMain16, index));
    ToolBarMain->addActions({ActionUndo, ActionCopy, ActionPaste, ActionEdit, ActionRemove});
    ToolBarMain->addSeparator();
    ToolBarMain->addActions({ActionPrint, ActionPrintPreView});
    ToolBarMain->addSeparator();
    ImpWebBtn = MakeNavButton(ToolBarMain, "ImpWebBtn", u"明細取込");
    ImpWebBtn->setToolTip(
        Q(u"オンラインバンク明細表の取込|オンラインバンク電子明細表を取り込みます("
          u"ゆうちょ銀行、三菱UFJ銀行、三井住友銀行等、CSV形式対応銀行)。"));
    // Stays disabled unless ConnectCommands finds the statement import available; the same holds
    // for BtnEMoney.
    ImpWebBtn->setEnabled(false);
    ImpWebBtn->setIcon(ListIcon(ImageListId::MainImgListMain32, 9));
    ImpWebBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BtnEMoney = MakeNavButton(ToolBarMain, "BtnEMoney", u"電子マネー");
    BtnEMoney->setToolTip(Q(u"電子マネーの履歴取込|"
                            u"電子マネーの使用履歴を取り込みます。交通系カードでは乗下車駅名の取り"
                            u"込みもできます(一部の交通機関を除く)。"));
    BtnEMoney->setEnabled(false);
    BtnEMoney->setIcon(ListIcon(ImageListId::MainImgListMain32, 10));
    BtnEMoney->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBarMain->addWidget(ImpWebBtn);
    ToolBarMain->addWidget(BtnEMoney);
    // The expanding spacer pushes today's date and the font-size panel to the right end of the
    // bar.
    auto* spacer = new QWidget(ToolBarMain);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBarMain->addWidget(spacer);
    PnlToday = new QLabel(ToolBarMain);
    ToolBarMain->addWidget(PnlToday);
    ToolBarMain->addWidget(BuildFontSizePanel());
}

QWidget* TWTallvaneForm::BuildDateNavigation() {
    PnlCalender = new QFrame(PnlMenuBar);
    PnlCalender->setObjectName(QStringLiteral("PnlCalender"));
    auto* row = new QHBoxLayout(PnlCalender);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    SpBtnLManth = MakeNavButton(PnlCalender, "SpBtnLManth", u"≪");
    SpBtnLDay = MakeNavButton(PnlCalender, "SpBtnLDay", u"＜");
    SpBtnNowDay = MakeNavButton(PnlCalender, "SpBtnNowDay", u"");
    SpBtnNDay = MakeNavButton(PnlCalender, "SpBtnNDay", u"＞");
    SpBtnNMonth = MakeNavButton(PnlCalender, "SpBtnNMonth", u"≫");
    BtnGoToday = MakeNavButton(PnlCalender, "BtnGoToday", u"今日");
    // The arrows are the control list's glyphs; the today button carries its lamp.
    QToolButton* const arrows[] = {SpBtnLManth, SpBtnLDay, SpBtnNDay, SpBtnNMonth};
    for (int n = 0; n < 4; ++n) {
        // The four arrows take consecutive entries of the control list in the order of `arrows`.
        arrows[n]->setIcon(ListIcon(ImageListId::MainImgListCtrl, 3 + n));
        arrows[n]->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    BtnGoToday->setIcon(TImageForm::Instance().Image(ImageCollectionId::Ctrl, u"LED"));
    BtnGoToday->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpBtnLManth->setToolTip(Q(u"前へ"));
    SpBtnNMonth->setToolTip(Q(u"次へ"));
    SpBtnLDay->setToolTip(Q(u"前日"));
    SpBtnNDay->setToolTip(Q(u"翌日"));
    for (QWidget* w : {static_cast<QWidget*>(SpBtnLManth), static_cast<QWidget*>(SpBtnLDay),
                       static_cast<QWidget*>(SpBtnNowDay), static_cast<QWidget*>(SpBtnNDay),
                       static_cast<QWidget*>(SpBtnNMonth), static_cast<QWidget*>(BtnGoToday)})
        row->addWidget(w);
    // SpBtnLManth goes to SpBtnLMonthClick; the month buttons step by the caption's mode, the day
    // buttons by one day.
    connect(SpBtnLManth, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnLMonthClick);
    connect(SpBtnNMonth, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNMonthClick);
    connect(SpBtnLDay, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnLDayClick);
    connect(SpBtnNDay, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNDayClick);
    // The caption button opens the date picker; BtnGoToday moves the book's date to today.
    connect(SpBtnNowDay, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnSelDateClick);
    connect(BtnGoToday, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNowClick);
    return PnlCalender;
}

QWidget* TWTallvaneForm::BuildWatchPanel() {
    PnlWatch = MakePanel(this, "PnlWatch");
    // Two 20-pixel bars with 1 pixel between them: 20 + 1 + 20 = 41.
    PnlWatch->setFixedHeight(41);
    auto* column = new QVBoxLayout(PnlWatch);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // The bars start 0 wide; UpdateWatchPanel gives them their width.
    for (auto [panel, bar] : {std::pair{&PnlwBar0, &wBar0}, std::pair{&PnlwBar1, &wBar1}}) {
        *panel = new QFrame(PnlWatch);
        *bar = new QLabel(*panel);
        (*bar)->setAutoFillBackground(true);
        (*bar)->setGeometry(0, 0, 0, 20);
        column->addWidget(*panel);
    }
    // The captions lie over the bars, which show the share of the set amount.
    for (auto [caption, panel, name] : {std::tuple{&wBarCaption0_, PnlwBar0, "wBarCaption0"},
                                        std::tuple{&wBarCaption1_, PnlwBar1, "wBarCaption1"}}) {
        *caption = new QLabel(panel);
        (*caption)->setObjectName(QString::fromLatin1(name));
        (*caption)->setGeometry(0, 0, 0, 20);
        (*caption)->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Only the first bar's panel is watched: its width is the full width both bars are scaled to,
    // so a resize of it redraws the panel.
    PnlwBar0->installEventFilter(this);
    // While hidden, UpdateWatchPanel returns without reading the book.
    PnlWatch->hide();
    return PnlWatch;
}

QWidget* TWTallvaneForm::BuildFontSizePanel() {
    PnlFontSize = MakePanel(this, "PnlFontSize");
    auto* row = new QHBoxLayout(PnlFontSize);
    row->setContentsMargins(2, 0, 2, 0);
    SpBtnFon0 = MakeNavButton(PnlFontSize, "SpBtnFon0", u"文字");
    // The sizes 9, 11 and 12 set just below as tags are what CngFontSizeClick stores as the font
    // size.
    SpBtnFon0->setEnabled(false); // the system settings dialog comes later
    SpBtnFon1 = MakeSpeedButton(PnlFontSize, "SpBtnFon1", u"小", true);
    SpBtnFon2 = MakeSpeedButton(PnlFontSize, "SpBtnFon2", u"中", true);
    SpBtnFon3 = MakeSpeedButton(PnlFontSize, "SpBtnFon3", u"大", true);
    SetTagOf(SpBtnFon1, 9);
    SetTagOf(SpBtnFon2, 11);
    SetTagOf(SpBtnFon3, 12);
    row->addWidget(SpBtnFon0);
    for (QToolButton* button : {SpBtnFon1, SpBtnFon2, SpBtnFon3}) {
        row->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, button] { CngFontSizeClick(button); });
    }
    return PnlFontSize;
}

// ---------------------------------------------------------------- pages

void TWTallvaneForm::BuildPages() {
    MainPage = Named(new QTabWidget(this), "MainPage");
    entryPage_ = new EntryPage(MainPage);
    tablesPage_ = new TablesPage(MainPage);
    connect(tablesPage_, &TablesPage::dailyEntryRequested, this,
            [this] { ShowDailyInput(ActionInput); });
    // The list's own tool bar carries the window's history, edit, balance
    // and CSV actions beside its row buttons.
    QToolBar* listBar = tablesPage_->ToolBar();
    // The history action goes before the bar's second action; `value(1)` gives null when the bar
    // has fewer than two, and a null `before` appends it at the end.
    listBar->insertAction(listBar->actions().value(1), ActionShowHisory);
    listBar->addActions({ActionEdit, ActionRemove, ActionViewValance, ActionExportCsv});
    tablesPage_->SetMenuActions({ActionUndo, nullptr, ActionCopy, ActionPaste, ActionRemove,
                                 ActionEdit, ActionCalcBalance, nullptr, ActionEventCreate,
                                 ActionInput, ActionInputToday, nullptr, ActionShowHisory});
    chartPage_ = new ChartPage(MainPage);
    calendarPage_ = new CalendarPage(MainPage);
    shoppingPage_ = new ShoppingPage(MainPage);
    budgetPage_ = new BudgetPage(MainPage);
    itemTreePage_ = new ItemTreePage(MainPage);
    settingsPage_ = new SettingsPage(MainPage);
    // The tab order must stay the order of `kPageHelpTopics`, since FormHelp looks topics up by
    // tab index.
    const std::pair<Page*, const char16_t*> tabs[] = {
        {entryPage_, u"家計簿をつける"}, {tablesPage_, u"集計表"},
        {chartPage_, u"グラフ　"},       {calendarPage_, u"カレンダー"},
        {shoppingPage_, u"買物リスト"},  {budgetPage_, u"予算の設定"},
        {itemTreePage_, u"品名の管理"},  {settingsPage_, u"環境設定"},
    };
    for (const auto& [page, caption] : tabs) {
        MainPage->addTab(page, QText(caption));
        // `pages_` keeps the tab order; the book switches hand the book to each page through it.
        pages_.push_back(page);
    }
    // The page being left, for the next CurrentPageChanged; every quiet switch keeps it up to
    // date.
    shownPage_ = entryPage_;
    connect(entryPage_, &EntryPage::dateRequested, this, &TWTallvaneForm::SetCurrentBookDate);
    connect(entryPage_->Daily(), &DailyPage::watchPanelChanged, this,
            &TWTallvaneForm::UpdateWatchPanel);
    // User tab changes come here; programmatic switches block this signal and update `shownPage_`
    // themselves.
    connect(MainPage, &QTabWidget::currentChanged, this, &TWTallvaneForm::CurrentPageChanged);
    ConnectCalendarPage();
    editCommands_ = new EditCommands(*this,
                                     {ActionUndo, ActionCopy, ActionPaste, ActionRemove, ActionEdit,
                                      ActionCalcBalance, ActionMoveUp, ActionMoveDown, ActionInput},
                                     {entryPage_, tablesPage_, calendarPage_});
}

// The calendar's tool bar and pop-up menu carry the window's commands; the
// page asks for the caption of its view and for the diary.
void TWTallvaneForm::ConnectCalendarPage() {
    calendarPage_->SetToolBarActions(
        ActionEventCreate, {ActionViewToday, ActionViewEvent, ActionEventDiary, ActionSet});
    calendarPage_->SetMenuActions({ActionUndo, nullptr, ActionCopy, ActionPaste, ActionRemove,
                                   ActionEdit, ActionCalcBalance, nullptr, ActionEventCreate,
                                   ActionInput, ActionInputToday});
    connect(calendarPage_, &CalendarPage::dateCaptionRequested, this,
            [this](int mode) { ShowCurrentDate(mode); });
    connect(calendarPage_, &CalendarPage::diaryRequested, this, [this] {
        // A disabled diary command is not run from the calendar either.
        if (ActionEventDiary->isEnabled())
            ActionEventDiary->trigger();
    });
}

// ---------------------------------------------------------------- book states

void TWTallvaneForm::SetBookMenusVisible(bool visible) {
    // The Edit, View and Settings menus show only with a book; File and Help stay.
    for (QMenu* menu : {MenuEdit, MenuView, MenuSettings})
        menu->menuAction()->setVisible(visible);
}

// `readOnly` true turns every listed action off; false turns on only those with a connected
// command.
void TWTallvaneForm::EnableFileActions(bool readOnly) {
    for (QAction* action :
         {ActionFileSave, ActionPrint, ActionFileSaveAs, ActionFileNew, ActionPrintPreView,
          ActionPrintSettings, ActionImport, ActionImportGoods, ActionImportCreateNew,
          ActionImportEvent, ActionImportDiary, ActionExport, ActionExportGoods, ActionExportEvent,
          ActionExportDiary, ActionBackupRestore, ActionGoodsCreate, ActionGoodsReNew})
        action->setEnabled(!readOnly && IsBuilt(action));
}

void TWTallvaneForm::ApplyOpenedBook() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    // An empty display name keeps Qt from adding it to the window title, which then shows only the
    // book's caption.
    QApplication::setApplicationDisplayName(QString());
    setWindowTitle(BookCaption(*book));
    PnlCalender->show();
    const PackedDate today = Today();
    PnlToday->setText(QStringLiteral("Today:") + Q(FormatDate(today, u"WL")) + QStringLiteral("(") +
                      Q(WeekdayName(today, 0)) + QStringLiteral(")"));
    // A book opened in reference mode gets no file actions at all.
    EnableFileActions(book->ReferenceMode());
    SetBookMenusVisible(true);
    // The balance adjustment item, category array and tag array are built before any page gets the
    // book.
    book->EnsureBalanceAdjustItem();
    book->BuildCategoryArray();
    book->BuildNamedArray(RecordKind::Tag);
    const ViewSettings& view = book->GetViewSettings();
    ApplyAppearance(*this, view.colorScheme);
    // Placed before show(), so the window appears where the book last left it.
    RestoreWindowPlacement(*this, view);
    ActionViewMonth->setChecked(view.monthView != 0);
    tablesPage_->ShowSpan(view.tablesSpan != 0);
    {
        // The switch to the entry page is made without the tab signal, so no page's Leave or Enter
        // runs before the pages hold the new book.
        const QSignalBlocker quiet(MainPage);
        MainPage->setCurrentWidget(entryPage_);
        shownPage_ = entryPage_;
    }
    for (Page* page : pages_)
        page->SetBook(book);
    editCommands_->SetBook(book);
    // May move to the calendar, again quietly; MainPageChange below enters whichever page it left
    // shown.
    ShowStartPage(view.startPage);
    ApplyAppearance(*this, view.colorScheme);
    UpdateFileHistory();
    show();
    // After show(), so the shown page is entered with the window on screen.
    MainPageChange();
    MainPage->show();
}

void TWTallvaneForm::ShowStartPage(int startPage) {
    // The receipt start page keeps the entry tab and shows its receipt input instead of the daily
    // one.
    if (startPage == ViewSettings::kStartPageReceipt) {
        entryPage_->ShowReceiptInput();
    } else if (startPage == ViewSettings::kStartPageCalendarMonth ||
               startPage == ViewSettings::kStartPageCalendarSixMonths) {
        calendarPage_->ShowSpan(startPage == ViewSettings::kStartPageCalendarSixMonths);
        const QSignalBlocker quiet(MainPage);
        MainPage->setCurrentWidget(calendarPage_);
        shownPage_ = calendarPage_;
    }
    // Any other start page is the daily entry page, shown already.
}

void TWTallvaneForm::StoreTablesSpanPreference() {
    if (dzCARGO* book = CurrentBook()) {
        ViewSettings& view = book->GetViewSettings();
        // Stored in the book's view settings and marked changed, so it goes with the book.
        view.tablesSpan = tablesPage_->SpanUsedMore() ? 1 : 0;
        view.changed = 1;
    }
}

void TWTallvaneForm::StoreSearchWords() {
    tablesPage_->StoreSearchWords(true);
}

// The search words are stored first, while the tables page still holds the book; the pages let go
// of it before the book is closed and deleted.
void TWTallvaneForm::ShowNoFileState() {
    if (CurrentBook() != nullptr)
        StoreSearchWords(); // while the tables page still has the book
    setWindowTitle(Q(kNoBookCaption));
    for (Page* page : pages_)
        page->SetBook(nullptr);
    editCommands_->SetBook(nullptr);
    MainPage->hide();
    PnlCalender->hide();
    PnlWatch->hide();
    PnlToday->clear();
    EnableFileActions(true);
    // After all file actions were turned off, New and Backup restore come back, since they need no
    // open book.
    for (QAction* action : {ActionFileNew, ActionBackupRestore})
        action->setEnabled(IsBuilt(action));
    SetBookMenusVisible(false);
    if (CurrentBook() != nullptr) {
        // Set before Close, while the book and its view settings still exist.
        StoreTablesSpanPreference();
        CurrentBook()->Close();
        DeleteCurrentBook();
    }
    // Colour scheme 0 is the appearance with no book.
    ApplyAppearance(*this, 0);
    UpdateFileHistory();
}

void TWTallvaneForm::ResetMainPages() {
    for (QLabel* bar : {wBar0, wBar1, wBarCaption0_, wBarCaption1_}) {
        bar->clear();
        // Bars and captions go back to zero width, as before a book was shown.
        bar->resize(0, bar->height());
    }
    {
        const QSignalBlocker quiet(MainPage);
        MainPage->setCurrentWidget(entryPage_);
        shownPage_ = entryPage_;
    }
    entryPage_->ShowDailyInput();
    // Without a book the shown page is not entered.
    if (CurrentBook() != nullptr)
        MainPageChange();
}

// ---------------------------------------------------------------- recent files

void TWTallvaneForm::UpdateFileHistory() {
    // At most four entries are used, one per ActionFH slot.
    const std::vector<RecentFileEntry> entries = RecentFileEntries(Process().settings);
    const QFontMetrics metrics(font());
    for (std::size_t n = 0; n < entries.size() && n < std::size(ActionFH); ++n) {
        const RecentFileEntry& entry = entries[n];
        QString caption = Q(entry.prefix);
        if (entry.visible) {
            // An ampersand in a folder name is shown, not taken as a mnemonic.
            caption += MinimizeName(Q(entry.path), metrics, kRecentFileWidth)
                           .replace(QLatin1Char('&'), QStringLiteral("&&"));
        }
        ActionFH[n]->setText(caption);
        ActionFH[n]->setVisible(entry.visible);
    }
}

void TWTallvaneForm::ActionFH1Execute(int tag) {
    // `tag` is 1 to 4, as the entries' connections pass it.
    fileCommands_->OpenRecentFile(tag);
}

// ---------------------------------------------------------------- page switching

void TWTallvaneForm::CurrentPageChanged(int) {
    // When the signal arrives the tab widget already shows the new page, so `shownPage_` still
    // names the one being left and gets its Leave first.
    MainPageChanging(shownPage_);
    shownPage_ = MainPage->currentWidget();
    MainPageChange();
}

void TWTallvaneForm::ShowPage(QWidget* page) {
    // Not quiet: the tab signal runs CurrentPageChanged, with the old page's Leave.
    MainPage->setCurrentWidget(page);
}

Page* TWTallvaneForm::CurrentPage() const {
    // Null when no tab is current or the current widget is not a Page.
    return MainPage != nullptr ? qobject_cast<Page*>(MainPage->currentWidget()) : nullptr;
}

void TWTallvaneForm::StorePageEdits() {
    // Only the calendar keeps an unstored memo edit, and only with a book.
    if (CurrentPage() == calendarPage_ && CurrentBook() != nullptr)
        calendarPage_->CalMemoExit();
}

Grid* TWTallvaneForm::ActiveGrid() const {
    Page* page = CurrentPage();
    // No grid without a book, so edit commands see nothing to act on.
    return page != nullptr && CurrentBook() != nullptr ? page->ActiveGrid() : nullptr;
}

// Does not call Leave on the old page; callers that need it, like ShowDailyInput, call
// MainPageChanging first.
void TWTallvaneForm::ShowPageQuietly(QWidget* page) {
    const QSignalBlocker quiet(MainPage);
    MainPage->setCurrentWidget(page);
    shownPage_ = page;
    MainPageChange();
}

void TWTallvaneForm::ShowDailyInput(QAction* action) {
    // ActionInput keeps the book's date; the two "today" actions move it to today first.
    if (action != ActionInput)
        SpBtnNowClick();
    // The page is left and switched only when the entry page is not shown already.
    if (MainPage->currentWidget() != entryPage_) {
        MainPageChanging(MainPage->currentWidget());
        ShowPageQuietly(entryPage_);
    }
    entryPage_->ShowDailyInput();
}

void TWTallvaneForm::MainPageChanging(QWidget* leaving) {
    if (auto* page = qobject_cast<Page*>(leaving))
        page->Leave();
}

void TWTallvaneForm::MainPageChange() {
    // Print actions go off first, so they stay off with no book, no page, or a page that does not
    // print.
    for (QAction* action : {ActionPrint, ActionPrintPreView, ActionPrintSettings})
        action->setEnabled(false);
    SetDateButtons(SpBtnNowDay, BtnGoToday);
    Page* page = CurrentPage();
    if (CurrentBook() == nullptr || page == nullptr)
        return;
    // A caption mode of 0 leaves the date caption as it is.
    if (const int mode = page->CaptionMode(); mode != 0)
        ShowCurrentDate(mode);
    page->Enter();
    if (PagePrints(ShownPrintSource().page))
        for (QAction* action : {ActionPrint, ActionPrintPreView, ActionPrintSettings})
            action->setEnabled(true);
}

// ---------------------------------------------------------------- date caption

void TWTallvaneForm::SetDateButtons(QToolButton* caption, QToolButton* today) {
    captionButton_ = caption;
    todayButton_ = today;
}

int TWTallvaneForm::DateMode() const {
    // 0 until SetDateButtons has given a caption button.
    return captionButton_ != nullptr ? TagOf(captionButton_) : 0;
}

void TWTallvaneForm::ShowCurrentDate(int mode) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr || captionButton_ == nullptr)
        return;
    // Remembered for the month buttons, which step from the date the caption last showed.
    shownDate_ = book->CurrentDate();
    SpBtnLDay->hide();
    SpBtnNDay->hide();
    // Mode 0, as RefreshAfterDateChange passes, keeps the mode the button carries.
    if (mode != 0)
        SetTagOf(captionButton_, mode);
    const int shownMode = TagOf(captionButton_);
    // The day arrows show only in day mode; every other mode hides them.
    if (shownMode == kDateModeDay) {
        SpBtnLDay->show();
        SpBtnNDay->show();
    }
    captionButton_->setText(Q(DateModeCaption(*book, shownMode)));
    // The caption width may have changed, so the panel is sized again and recentred over the menu
    // bar.
    PnlCalender->adjustSize();
    FormResize();
    if (todayButton_ != nullptr) {
        const bool today = DateEqual(shownDate_, Today());
        // Disabled on today, so the button is lit only when pressing it changes the date.
        todayButton_->setEnabled(!today);
        todayButton_->setToolTip(
            today ? Q(u"日付が｢今日｣でない時に点灯します。\n点灯したボタンを押すと今日に戻ります。")
                  : Q(u"今日に移動"));
    }
    entryPage_->SetDailyCaption(Q(DailyTabCaption(*book)));
}

void TWTallvaneForm::SetCurrentBookDate(PackedDate date) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    // Every date button and the picker come through here, so the caption and the shown page follow
    // each change of date.
    book->SetCurrentDate(date);
    RefreshAfterDateChange();
}

void TWTallvaneForm::RefreshAfterDateChange() {
    ShowCurrentDate(0);
    if (Page* page = CurrentPage(); page != nullptr && CurrentBook() != nullptr)
        page->CurrentDateChanged();
}

void TWTallvaneForm::SpBtnSelDateClick() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    TMDateForm& picker = MDateForm();
    // A caption button that has no mode yet gets the picker's default mode.
    if (TagOf(SpBtnNowDay) == 0)
        SetTagOf(SpBtnNowDay, TMDateForm::kDefaultMode);
    picker.ShowDatePickerAt(SpBtnNowDay, book->CurrentDate(), false,
                            [this](PackedDate picked) { FormDblClick(picked); });
}

void TWTallvaneForm::FormDblClick(PackedDate picked) {
    SetCurrentBookDate(picked);
}

void TWTallvaneForm::SpBtnLMonthClick() {
    if (dzCARGO* book = CurrentBook())
        SetCurrentBookDate(StepMonthButton(book->CurrentDate(), shownDate_, DateMode(), false));
}

void TWTallvaneForm::SpBtnNMonthClick() {
    if (dzCARGO* book = CurrentBook())
        SetCurrentBookDate(StepMonthButton(book->CurrentDate(), shownDate_, DateMode(), true));
}

void TWTallvaneForm::SpBtnNowClick() {
    SetCurrentBookDate(Today());
}

void TWTallvaneForm::SpBtnLDayClick() {
    if (dzCARGO* book = CurrentBook()) {
        PackedDate date = book->CurrentDate();
        // Moves the date back one day in place.
        DatePrevDay(date);
        SetCurrentBookDate(date);
    }
}

void TWTallvaneForm::SpBtnNDayClick() {
    if (dzCARGO* book = CurrentBook()) {
        PackedDate date = book->CurrentDate();
        DateNextDay(date);
        SetCurrentBookDate(date);
    }
}

// ---------------------------------------------------------------- layout

void TWTallvaneForm::FormResize() {
    // The menu bar fills the whole panel; the navigation lies over it.
    MainMenuBar->setGeometry(0, 0, PnlMenuBar->width(), PnlMenuBar->height());
    const QSize size = PnlCalender->sizeHint();
    // Centred in the bar, but never over a menu caption: at narrow widths
    // the navigation moves right of the menus.
    const int left =
        std::max((PnlMenuBar->width() - size.width()) / 2, MenusRight(*MainMenuBar) + kMenuGap);
    PnlCalender->setGeometry(left, (PnlMenuBar->height() - size.height()) / 2, size.width(),
                             size.height());
    // Raised above the menu bar, which covers the whole panel under it.
    PnlCalender->raise();
}

void TWTallvaneForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TWTallvaneForm::event(QEvent* event) {
    // Qt handles the event first; the extra work only follows.
    const bool handled = QMainWindow::event(event);
    // Sent when the window moves to another screen, whose scale may differ.
    if (event->type() == QEvent::ScreenChangeInternal)
        FormAfterMonitorDpiChanged();
    // The native window exists once shown; WatchScreenScale marks it, so repeated Show events
    // connect nothing twice.
    if (event->type() == QEvent::Show)
        WatchScreenScale();
    return handled;
}

// The screen's own scale can change too (the user sets another one).
void TWTallvaneForm::WatchScreenScale() {
    QWindow* window = windowHandle();
    // The property on the native window lets the setup run once per window.
    if (window == nullptr || window->property("scaleWatched").toBool())
        return;
    window->setProperty("scaleWatched", true);
    auto follow = [this](QScreen* monitor) {
        if (monitor == nullptr)
            return;
        // A unique connection keeps a screen the window returns to from being connected twice.
        connect(monitor, &QScreen::logicalDotsPerInchChanged, this,
                &TWTallvaneForm::FormAfterMonitorDpiChanged, Qt::UniqueConnection);
    };
    follow(window->screen());
    // Each screen the window moves to is watched as well.
    connect(window, &QWindow::screenChanged, this, follow);
}

void TWTallvaneForm::FormAfterMonitorDpiChanged() {
    dzCARGO* book = CurrentBook();
    // Colour scheme 0 when no book is open.
    ApplyAppearance(*this, book != nullptr ? book->GetViewSettings().colorScheme : 0);
    FormResize();
}

bool TWTallvaneForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PnlMenuBar && event->type() == QEvent::Resize)
        FormResize();
    if (watched == PnlwBar0 && event->type() == QEvent::Resize)
        UpdateWatchPanel();
    // The events are passed on, never swallowed.
    return QMainWindow::eventFilter(watched, event);
}

namespace {
std::u16string WatchLabel(const IndicatorBody& watched, const TNode& item) {
    // Three fixed watch ids have fixed labels; any other id is an item, labelled with its text.
    switch (watched.itemId) {
    case IndicatorBody::kMonthExpense:
        return u"月支出";
    case IndicatorBody::kMonthIncome:
        return u"月収入";
    case IndicatorBody::kSavings:
        return u"貯蓄(総資産)";
    default:
        return item.Text().Str();
    }
}
} // namespace

void TWTallvaneForm::UpdateWatchPanel() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr || PnlWatch->isHidden())
        return;
    const std::optional<IndicatorBody> watched[] = {ReadIndicatorBody(book->IndicatorRecord(1)),
                                                    ReadIndicatorBody(book->IndicatorRecord(2))};
    // Neither record reads: the panel is left as it stands.
    if (!watched[0] && !watched[1])
        return;
    // The accounting month of today; up to today when the first watch asks so.
    PackedDate last = Today();
    const PackedDate first = GetAccountingMonthRange(last, book->GetViewSettings().closingDay);
    if ((watched[0] ? *watched[0] : *watched[1]).upToToday)
        last = Today();
    // The period's totals are summed once, before both bars read theirs.
    book->SumPeriodTotals(first, last, false);
    QLabel* const bars[] = {wBar0, wBar1};
    QLabel* const captions[] = {wBarCaption0_, wBarCaption1_};
    for (int n = 0; n < 2; ++n) {
        captions[n]->clear();
        if (!watched[n])
            continue;
        // A watch not shown keeps an empty caption and a zero-wide bar.
        if (!watched[n]->shown) {
            bars[n]->resize(0, bars[n]->height());
            continue;
        }
        const TNode* item = book->ItemTree().FindById(watched[n]->itemId);
        // An item no longer in the tree leaves its caption empty.
        if (item == nullptr)
            continue;
        const std::array<double, 2> totals =
            book->GetTotalPair(item, watched[n]->withSubtree, watched[n]->balance);
        // A balance watch takes the first of the pair, any other the second.
        const double value = watched[n]->balance ? totals[0] : totals[1];
        // Scaled to the first bar panel's width, which both bars share.
        const WatchBarView view = WatchBarFor(WatchLabel(*watched[n], *item), value,
                                              watched[n]->amount, PnlwBar0->width());
        captions[n]->setText(Q(view.caption));
        captions[n]->resize(PnlwBar0->width(), bars[n]->height());
        bars[n]->resize(view.width, bars[n]->height());
    }
}

void TWTallvaneForm::ActionViewCenterExecute() {
    // The window's own screen, else the primary one; with neither nothing moves.
    QScreen* monitor = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (monitor == nullptr)
        return;
    // A maximised window is made normal first, so the size and place take effect.
    showNormal();
    // Centred on the monitor's full geometry.
    const QRect placed = CenteredWindowRect(monitor->geometry());
    resize(placed.size());
    move(placed.topLeft());
}

// ---------------------------------------------------------------- requests from outside

int TWTallvaneForm::WMCopyData(const std::u16string& path) {
    // A modal dialog counts first, then the active window; the main window and the import dialog
    // may take the path, any other window refuses it.
    QWidget* active = QApplication::activeModalWidget();
    if (active == nullptr)
        active = QApplication::activeWindow();
    if (active != nullptr && active != this && active != OpenImportDialog()) {
        ShowMessageBox(u"ファイルの取込ができません。\n\n[" +
                           active->windowTitle().toStdU16String() +
                           u"]ダイアログを閉じて再度実行してください。",
                       nullptr, kMessageInfo);
        // Every path answers 1 to the sender, also a refusal or no book.
        return 1;
    }
    if (CurrentBook() == nullptr)
        return 1;
    // -1 marks the import as coming from a handed-over path.
    Process().ImportOnStart = -1;
    if (!isMaximized())
        showNormal();
    raise();
    activateWindow();
    // An open import dialog takes the path at once.
    if (OpenImportDialog() != nullptr) {
        handedOverPath_ = path;
        importCommand_->HandToOpenDialog(path);
        return 1;
    }
    // Every hand-over is imported in turn, even when the next arrives
    // before the import of the last one has started.
    handOvers_.push_back(path);
    // Queued, so the import starts after this request has returned to its sender.
    QMetaObject::invokeMethod(this, &TWTallvaneForm::WMStartImport, Qt::QueuedConnection);
    return 1;
}

int TWTallvaneForm::WMStartImport() {
    // A file that waits while the dialog is open is imported after it closes.
    if (handOvers_.empty() || OpenImportDialog() != nullptr)
        return 1;
    handedOverPath_ = handOvers_.front();
    handOvers_.pop_front();
    Process().ImportOnStart = -1;
    ActionImportNetBankExecute(this);
    // One path per call; the next is queued so each import starts on its own turn of the event
    // loop.
    if (!handOvers_.empty())
        QMetaObject::invokeMethod(this, &TWTallvaneForm::WMStartImport, Qt::QueuedConnection);
    return 1;
}

void TWTallvaneForm::ActionImportNetBankExecute(QObject* sender) {
    if (CurrentBook() == nullptr)
        return;
    // The menu action and any other sender mean a file import; WMStartImport passes the window
    // itself and so imports the handed-over file.
    StatementImportMode mode = StatementImportMode::File;
    if (sender == ImpWebBtn)
        mode = StatementImportMode::Institution;
    else if (sender == BtnEMoney)
        mode = StatementImportMode::EMoney;
    importCommand_->Execute(mode);
}

QWidget* TWTallvaneForm::OpenImportDialog() const {
    return importCommand_ ? importCommand_->OpenDialogWindow() : nullptr;
}

int TWTallvaneForm::ImportOnStart() const {
    return Process().ImportOnStart;
}

int TWTallvaneForm::WMPreviewRequest(int wParam) {
    // A non-zero request prints; zero only renders the print page.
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
    // Indices outside the eight pages fall back to the default topic.
    if (pageIndex < 0 || pageIndex >= static_cast<int>(std::size(kPageHelpTopics)))
        return kDefaultHelpTopic;
    return kPageHelpTopics[pageIndex];
}

void TWTallvaneForm::FormHelp() {
    ShowContextHelp(HelpTopicOfPage(MainPage->currentIndex()));
}

void TWTallvaneForm::CngFontSizeClick(QToolButton* button) {
    UserSettings& settings = Process().settings;
    // The button's tag is the size; the family of the window's current font is stored with it.
    settings.FontSize = TagOf(button);
    settings.FontName = font().family().toStdU16String();
    dzCARGO* book = CurrentBook();
    ApplyAppearance(*this, book != nullptr ? book->GetViewSettings().colorScheme : 0);
    // The shown page is entered again, so it takes the new font.
    MainPageChange();
}

} // namespace zl
