#include "ui/main/MainWindow.h"

#include "lib/AppUtils.h"
#include "lib/DateText.h"
#include "lib/FilePaths.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/records/IndicatorBody.h"
#include "ui/dialogs/BookSettingsDialog.h"
#include "ui/dialogs/DatePicker.h"
#include "ui/dialogs/PurchaseHistoryDialog.h"
#include "ui/main/AccountCommands.h"
#include "ui/main/Appearance.h"
#include "ui/main/AutoSave.h"
#include "ui/main/DialogCommands.h"
#include "ui/main/EditCommands.h"
#include "ui/main/EventCommands.h"
#include "ui/main/FileCommands.h"
#include "ui/main/ImportCommand.h"
#include "ui/main/NoticeCheck.h"
#include "ui/main/PrintCommands.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"
#include "ui/main/SystemSettingsCommand.h"
#include "ui/main/TextTransferCommands.h"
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
#include "ui/widgets/Hints.h"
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

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Marks an action whose command is built, so that the file-action switch
// may enable it; every other action stays disabled until its command exists.
constexpr const char* kBuiltProperty = "built";

void SetBuilt(QAction* action) {
    action->setProperty(kBuiltProperty, true);
}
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
    int right = 0;
    for (QAction* action : bar.actions())
        if (action->isVisible())
            right = std::max(right, bar.actionGeometry(action).right() + 1);
    return right;
}

// Help topics by page, in the order of the page control.
constexpr int kPageHelpTopics[] = {101, 301, 430, 501, 630, 710, 750, 901};
constexpr int kDefaultHelpTopic = 301;

} // namespace

TWTallvaneForm::TWTallvaneForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TWTallvaneForm"));
    MessageCaption(u"Zemlark");
    setFont(QFont(StartupFontFamily(), 9));
    modalWatch_.setInterval(200);
    connect(&modalWatch_, &QTimer::timeout, this, &TWTallvaneForm::HandOverWaitingFiles);
    BuildActions();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    menuBarPanel_ = new QWidget(central);
    menuBarPanel_->setObjectName(QStringLiteral("PnlMenuBar"));
    menuBar_ = Named(new QMenuBar(menuBarPanel_), "MainMenuBar");
    menuBar_->setNativeMenuBar(false);
    BuildMenus();
    menuBarPanel_->setMinimumHeight(36);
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
    InstallHints(*this, [] { return CurrentBook() != nullptr; });

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, &TWTallvaneForm::FormHelp);

    SetDateButtons(currentDateButton_, goTodayButton_);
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
        action->setShortcutContext(Qt::ApplicationShortcut);
        action->setEnabled(false);
        return action;
    };
    fileOpenAction_ = make("ActionFileOpen", u"ファイルを開く(&O)");
    fileSaveAction_ = make("ActionFileSave", u"ファイルを更新(&S)");
    fileSaveAsAction_ = make("ActionFileSaveAs", u"名前を付けて保存(&A)");
    fileNewAction_ = make("ActionFileNew", u"ファイルを新規作成(&N)");
    printAction_ = make("ActionPrint", u"印刷(&P)");
    printPreviewAction_ = make("ActionPrintPreView", u"印刷プレビュー(&V)");
    printSettingsAction_ = make("ActionPrintSettings", u"印刷設定(&Z)");
    importAction_ = make("ActionImport", u"家計簿データ(テキスト形式)をインポート(&K)");
    importGoodsAction_ = make("ActionImportGoods", u"登録品名(テキスト形式)をインポート(&G)");
    importCreateNewAction_ =
        make("ActionImportCreateNew", u"家計簿データ(テキスト形式)をインポートして新規作成(&N)");
    importEventAction_ = make("ActionImportEvent", u"予定・記念日(テキスト形式)をインポート(&E)");
    importDiaryAction_ = make("ActionImportDiary", u"日記(テキスト形式)をインポート(&D)");
    exportAction_ = make("ActionExport", u"家計簿データをテキスト形式でエクスポート(&K)");
    exportGoodsAction_ = make("ActionExportGoods", u"登録品名をテキスト形式でエクスポート(&G)");
    exportEventAction_ = make("ActionExportEvent", u"予定・記念日をテキスト形式でエクスポート(&E)");
    exportDiaryAction_ = make("ActionExportDiary", u"日記をテキスト形式でエクスポート(&D)");
    backupRestoreAction_ = make("ActionBackupRestore", u"バックアップファイルの復元(&R)");
    goodsCreateAction_ =
        make("ActionGoodsCreate", u"今開いている家計簿ファイルと同じ場所に再作成(&C)");
    goodsCreateMyDocumentAction_ =
        make("ActionGoodsCreateMyDocument", u"マイドキュメントに再作成(&M)");
    goodsCreateAllDocumentAction_ =
        make("ActionGoodsCreateAllDocument", u"共有ドキュメントに作成(&A)");
    goodsRenewAction_ = make("ActionGoodsReNew", u"品名ファイルを更新(&U)");
    for (int n = 0; n < 4; ++n) {
        QAction*& entry = recentFileActions_[n];
        entry = make("", u"");
        entry->setObjectName(QStringLiteral("ActionFH%1").arg(n + 1));
        entry->setVisible(false);
        SetBuilt(entry);
        entry->setEnabled(true);
        connect(entry, &QAction::triggered, this, [this, n] { ActionFH1Execute(n + 1); });
    }
    exitAction_ = make("ActionExit", u"終了(&X)");
    inputTodayAction_ = make("ActionInputToday", u"今日の家計簿を入力(&K)", Qt::Key_F3);
    inputReceiptAction_ = make("ActionInputRecipt", u"今日のレシートを入力する(&R)", Qt::Key_F4);
    eventCreateAction_ =
        make("ActionEventCreate", u"予定・休日の新規作成(&A)", QKeySequence(Qt::CTRL | Qt::Key_A));
    eventDiaryAction_ =
        make("ActionEventDiary", u"日記・メモの編集(&D)", QKeySequence(Qt::CTRL | Qt::Key_D));
    fixedInputAction_ = make("ActionFixedInput", u"固定費データを自動記入する(&W)");
    fixedEditAction_ = make("ActionFixedEdit", u"固定費の編集(&Z)");
    importNetBankAction_ = make("ActionImportNetBank", u"オンラインバンク明細表の取り込み(&N)");
    dailyInputAction_ = make("ActionInput", u"この日の家計簿をつける(&K)");
    tablesPageAction_ = make("ActionView2", u"[一覧] ページ(&L)");
    chartPageAction_ = make("ActionView3", u"[グラフ] ページ(&G)");
    calendarPageAction_ = make("ActionView4", u"[カレンダー] ページ(&C)");
    shoppingPageAction_ = make("ActionViewSList", u"[買物リスト] ページ(&S)");
    viewMonthAction_ = make("ActionViewMonth", u"一覧を月単位で表示(&Z)");
    viewMonthAction_->setCheckable(true);
    viewCenterAction_ =
        make("ActionViewCenter", u"画面中央に表示(&W)", QKeySequence(Qt::CTRL | Qt::Key_W));
    viewEventAction_ =
        make("ActionViewEvent", u"予定・行事の一覧(&E)", QKeySequence(Qt::CTRL | Qt::Key_G));
    viewTodayAction_ =
        make("ActionViewToday", u"カウントダウン&Today", QKeySequence(Qt::CTRL | Qt::Key_T));
    viewBalanceAction_ =
        make("ActionViewValance", u"現在の口座残高(&B)", QKeySequence(Qt::CTRL | Qt::Key_B));
    bookSettingsAction_ = make("ActionSet", u"家計簿ファイルごとの設定(&S)");
    passwordAction_ = make("ActionPassWord", u"パスワードの設定(&P)");
    environmentSettingsAction_ = make("ActionSetEnv", u"動作環境の設定(&E)");
    helpAction_ = make("ActionHelp", u"使い方(&Help)");
    goWebSiteAction_ = make("ActionGoWebSite", u"Zemlarkのホームページ(&W)");
    checkUpdateAction_ = make("ActionCheckUpdate", u"更新情報のチェック(&U)");
    versionAction_ = make("ActionVersion", u"バージョン情報(&V)");
    searchAction_ = make("ActionSearch", u"検索(&F)", QKeySequence(Qt::CTRL | Qt::Key_F));
    exportCsvAction_ = make("ActionExportCsv", u"CSV形式でエクスポート");
    showHistoryAction_ =
        make("ActionShowHisory", u"家計簿の履歴を表示", QKeySequence(Qt::CTRL | Qt::Key_H));
    undoAction_ = make("ActionUndo", u"元に戻す(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z));
    copyAction_ = make("ActionCopy", u"コピー(&C)", QKeySequence(Qt::CTRL | Qt::Key_C));
    pasteAction_ = make("ActionPaste", u"貼り付け(&P)", QKeySequence(Qt::CTRL | Qt::Key_V));
    removeAction_ = make("ActionRemove", u"削除", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    editAction_ = make("ActionEdit", u"編集(&E)", QKeySequence(Qt::CTRL | Qt::Key_E));
    calcBalanceAction_ = make("ActionCalcBalance", u"残高調整額の再計算(&B)");
    moveUpAction_ = make("ActionMoveUp", u"上へ移動");
    moveUpAction_->setToolTip(Q(u"データを一つ上へ移動します。同一日付内で移動できます。"));
    moveDownAction_ = make("ActionMoveDown", u"下へ移動");
    moveDownAction_->setToolTip(Q(u"データを一つ下へ移動します。同一日付内で移動できます。"));
    // The edit commands act on the grids while their own texts keep the
    // clipboard keys.
    for (QAction* action : {undoAction_, copyAction_, pasteAction_})
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // The commands this window carries out itself.
    for (QAction* action : {exitAction_, fileSaveAction_, dailyInputAction_, inputTodayAction_,
                            inputReceiptAction_, tablesPageAction_, chartPageAction_,
                            calendarPageAction_, shoppingPageAction_, viewCenterAction_}) {
        SetBuilt(action);
        action->setEnabled(true);
    }
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);
    connect(fileSaveAction_, &QAction::triggered, this, [] {
        if (dzCARGO* book = CurrentBook())
            book->SaveBook(true);
    });
    for (QAction* action : {dailyInputAction_, inputTodayAction_, inputReceiptAction_})
        connect(action, &QAction::triggered, this, [this, action] { ShowDailyInput(action); });
    connect(tablesPageAction_, &QAction::triggered, this, [this] { ShowPageQuietly(tablesPage_); });
    connect(chartPageAction_, &QAction::triggered, this, [this] { ShowPageQuietly(chartPage_); });
    connect(calendarPageAction_, &QAction::triggered, this,
            [this] { ShowPageQuietly(calendarPage_); });
    connect(shoppingPageAction_, &QAction::triggered, this,
            [this] { ShowPageQuietly(shoppingPage_); });
    connect(viewCenterAction_, &QAction::triggered, this, &TWTallvaneForm::ActionViewCenterExecute);
}

void TWTallvaneForm::ConnectCommands() {
    printCommands_ = std::make_unique<PrintCommands>(*this, [this] { return CurrentPage(); });
    StatementImportCommand::Hooks importHooks;
    importHooks.handedOverPath = [this] { return handedOverPath_; };
    importHooks.afterImport = [this] {
        if (DailyOrSummaryShown())
            MainPageChange();
    };
    importHooks.afterRun = [this] { UpdateWatchPanel(); };
    importHooks.focusPages = [this] { mainPages_->setFocus(); };
    importCommand_ = std::make_unique<StatementImportCommand>(*this, std::move(importHooks));

    // printAction_, printPreviewAction_ and printSettingsAction_ follow the
    // shown page (MainPageChange).
    for (QAction* action : {printAction_, printPreviewAction_, printSettingsAction_})
        SetBuilt(action);
    connect(printAction_, &QAction::triggered, this, &TWTallvaneForm::ActionPrintExecute);
    connect(printPreviewAction_, &QAction::triggered, this,
            [this] { printCommands_->ActionPrintPreViewExecute(); });
    connect(printSettingsAction_, &QAction::triggered, this,
            [this] { printCommands_->ActionPrintSettingsExecute(); });

    InputPanel* noticeLine = entryPage_->Panel();
    notices_ = new NoticeCheck(
        Process().settings,
        [noticeLine](const std::u16string& text, const std::u16string& link) {
            noticeLine->ShowNotice(text, link);
        },
        this);
    noticeLine->SetNoticeClickHook(
        [this](const std::u16string& link) { notices_->NoticeClick(link); });
    connect(checkUpdateAction_, &QAction::triggered, notices_,
            &NoticeCheck::ActionCheckUpdateExecute);

    for (QAction* action : {helpAction_, versionAction_, goWebSiteAction_, checkUpdateAction_,
                            passwordAction_, exportCsvAction_}) {
        SetBuilt(action);
        action->setEnabled(true);
    }
    connect(helpAction_, &QAction::triggered, this, &ActionHelpExecute);
    connect(goWebSiteAction_, &QAction::triggered, this, &ActionGoWebSiteExecute);
    connect(versionAction_, &QAction::triggered, this, [this] { ActionVersionExecute(*this); });
    connect(passwordAction_, &QAction::triggered, this, [this] {
        mainPages_->setFocus();
        ActionPassWordExecute(*this);
    });
    connect(exportCsvAction_, &QAction::triggered, this, [this] {
        if (Page* page = CurrentPage(); page != nullptr && page->Exports())
            page->ExportCommand(*this);
    });
    settingsPage_->SetPasswordAction(passwordAction_);
    settingsPage_->SetBookSettingsAction(bookSettingsAction_);
    settingsPage_->SetEnvironmentAction(environmentSettingsAction_);

    // The import dialog comes with its own unit; until it is registered its
    // commands stay disabled.
    if (StatementImportAvailable()) {
        SetBuilt(importNetBankAction_);
        importNetBankAction_->setEnabled(true);
        statementImportButton_->setEnabled(true);
        eMoneyButton_->setEnabled(true);
    }
    connect(importNetBankAction_, &QAction::triggered, this,
            [this] { ActionImportNetBankExecute(importNetBankAction_); });
    connect(statementImportButton_, &QToolButton::clicked, this,
            [this] { ActionImportNetBankExecute(statementImportButton_); });
    connect(eMoneyButton_, &QToolButton::clicked, this,
            [this] { ActionImportNetBankExecute(eMoneyButton_); });
}

// The pages that show what an import adds: the daily entry sub-page, the
// tables and the chart.
bool TWTallvaneForm::DailyOrSummaryShown() const {
    const Page* page = CurrentPage();
    return (page == entryPage_ && entryPage_->DailyInputShown()) || page == tablesPage_ ||
           page == chartPage_;
}

void TWTallvaneForm::Carry(QAction* action, std::function<void()> command) {
    SetBuilt(action);
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, std::move(command));
}

// The commands that live in units of their own.
void TWTallvaneForm::BuildCommandUnits() {
    fileCommands_ = std::make_unique<FileCommands>(*this);
    FileCommands& files = *fileCommands_;
    const std::pair<QAction*, void (FileCommands::*)()> fileCommands[] = {
        {fileOpenAction_, &FileCommands::ActionFileOpenExecute},
        {fileSaveAsAction_, &FileCommands::ActionFileSaveAsExecute},
        {fileNewAction_, &FileCommands::ActionFileNewExecute},
        {backupRestoreAction_, &FileCommands::ActionBackupRestoreExecute},
        {goodsCreateAction_, &FileCommands::ActionGoodsCreateExecute},
        {goodsCreateMyDocumentAction_, &FileCommands::ActionGoodsCreateMyDocumentExecute},
        {goodsCreateAllDocumentAction_, &FileCommands::ActionGoodsCreateAllDocumentExecute},
        {goodsRenewAction_, &FileCommands::ActionGoodsReNewExecute},
    };
    for (const auto& [action, command] : fileCommands)
        Carry(action, [&files, command] { (files.*command)(); });
    Carry(fixedInputAction_, [this] { zl::ActionFixedInputExecute(*this); });
    Carry(viewMonthAction_, [this] { zl::ActionViewMonthExecute(*this); });
    for (auto& [action, command] : EventCommands(*this))
        Carry(action, std::move(command));
    for (auto& [action, command] : TextTransferCommands::Commands(*this))
        Carry(action, std::move(command));
    for (auto& [action, command] : AccountCommands(*this))
        Carry(action, std::move(command));
    // The history of the shown page's item; the pages follow the book's notice.
    Carry(showHistoryAction_, [this] {
        const Page* page = CurrentPage();
        TNode* item = page != nullptr ? page->HistoryItem() : nullptr;
        mainPages_->setFocus();
        ShowHistoryDialog(item, this);
        UpdateWatchPanel();
    });
    Carry(bookSettingsAction_, [this] {
        const Page* page = CurrentPage();
        ActionSetExecute(page != nullptr ? page->SettingsPageAsked() : BookSettingsPage::General);
    });
    Carry(searchAction_, [this] {
        if (CurrentBook() == nullptr)
            return;
        SwitchToPage(tablesPage_);
        tablesPage_->ShowSearchMode();
    });
    Carry(environmentSettingsAction_, [this] { zl::ActionSetEnvExecute(*this); });
    systemFontButton_->setEnabled(true);
    connect(systemFontButton_, &QToolButton::clicked, environmentSettingsAction_,
            &QAction::trigger);
}

// The per-book settings on one of their pages; the window and the shown
// page follow whatever was changed.
void TWTallvaneForm::ActionSetExecute(BookSettingsPage page) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    ShowBookSettingsDialog(this, *book, page);
    ApplyAppearance(*this, book->GetViewSettings().colorScheme);
    MainPageChange();
}

void TWTallvaneForm::BuildMenus() {
    QMenu* file = menuBar_->addMenu(Q(u"ファイル(&F)"));
    file->addActions({fileOpenAction_, fileSaveAction_, fileSaveAsAction_, fileNewAction_});
    file->addSeparator();
    file->addActions({printAction_, printPreviewAction_, printSettingsAction_});
    file->addSeparator();
    file->addMenu(Q(u"インポート(&I)"))
        ->addActions({importAction_, importGoodsAction_, importCreateNewAction_, importEventAction_,
                      importDiaryAction_});
    file->addMenu(Q(u"エクスポート(&E)"))
        ->addActions({exportAction_, exportGoodsAction_, exportEventAction_, exportDiaryAction_});
    file->addMenu(Q(u"バックアップ(&B)"))->addAction(backupRestoreAction_);
    file->addMenu(Q(u"品名ファイルの管理(&H)"))
        ->addActions({goodsCreateAction_, goodsCreateMyDocumentAction_,
                      goodsCreateAllDocumentAction_, goodsRenewAction_});
    file->addSeparator();
    for (QAction* entry : recentFileActions_)
        file->addAction(entry);
    file->addSeparator();
    file->addAction(exitAction_);

    editMenu_ = menuBar_->addMenu(Q(u"編集(&E)"));
    editMenu_->setObjectName(QStringLiteral("MenuEdit"));
    editMenu_->addActions({inputTodayAction_, inputReceiptAction_});
    editMenu_->addSeparator();
    editMenu_->addActions({eventCreateAction_, eventDiaryAction_});
    editMenu_->addSeparator();
    editMenu_->addActions({fixedInputAction_, fixedEditAction_});
    editMenu_->addSeparator();
    editMenu_->addAction(importNetBankAction_);

    viewMenu_ = menuBar_->addMenu(Q(u"表示(&V)"));
    viewMenu_->setObjectName(QStringLiteral("MenuView"));
    viewMenu_->addActions({dailyInputAction_, tablesPageAction_, chartPageAction_,
                           calendarPageAction_, shoppingPageAction_});
    viewMenu_->addSeparator();
    viewMenu_->addMenu(Q(u"家計簿をつけるページ(&I)"))->addAction(viewMonthAction_);
    viewMenu_->addAction(viewCenterAction_);
    viewMenu_->addSeparator();
    viewMenu_->addActions({viewEventAction_, viewTodayAction_, viewBalanceAction_});

    settingsMenu_ = menuBar_->addMenu(Q(u"設定(&S)"));
    settingsMenu_->setObjectName(QStringLiteral("MenuSettings"));
    settingsMenu_->addAction(bookSettingsAction_);
    settingsMenu_->addAction(passwordAction_);
    settingsMenu_->addSeparator();
    settingsMenu_->addAction(environmentSettingsAction_);

    QMenu* help = menuBar_->addMenu(Q(u"ヘルプ(&H)"));
    help->addActions({helpAction_, goWebSiteAction_, checkUpdateAction_});
    help->addSeparator();
    help->addAction(versionAction_);

    // Reached by shortcut or tool button only.
    addActions({searchAction_, exportCsvAction_, showHistoryAction_, undoAction_, copyAction_,
                pasteAction_, removeAction_, editAction_, calcBalanceAction_, moveUpAction_,
                moveDownAction_});
}

void TWTallvaneForm::BuildToolBar() {
    mainToolBar_ = new QToolBar(this);
    mainToolBar_->setObjectName(QStringLiteral("ToolBarMain"));
    mainToolBar_->setMovable(false);
    mainToolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // clang-format off
    const std::pair<QAction*, int> glyphs[] = {
        {undoAction_, 10}, {copyAction_, 11}, {pasteAction_, 12}, {editAction_, 9},
        {removeAction_, 13}, {printAction_, 57}, {fileSaveAction_, 14}};
    // clang-format on
    for (const auto& [action, index] : glyphs)
        action->setIcon(ListIcon(ImageListId::MainImgListMain16, index));
    printPreviewAction_->setIcon(PrintPreviewIcon()); // a picture of its own
    mainToolBar_->addActions({undoAction_, copyAction_, pasteAction_, editAction_, removeAction_});
    mainToolBar_->addSeparator();
    mainToolBar_->addActions({printAction_, printPreviewAction_});
    mainToolBar_->addSeparator();
    statementImportButton_ = MakeNavButton(mainToolBar_, "ImpWebBtn", u"明細取込");
    statementImportButton_->setToolTip(
        Q(u"オンラインバンク明細表の取込|オンラインバンク電子明細表を取り込みます("
          u"ゆうちょ銀行、三菱UFJ銀行、三井住友銀行等、CSV形式対応銀行)。"));
    statementImportButton_->setEnabled(false);
    statementImportButton_->setIcon(ListIcon(ImageListId::MainImgListMain32, 9));
    statementImportButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    eMoneyButton_ = MakeNavButton(mainToolBar_, "BtnEMoney", u"電子マネー");
    eMoneyButton_->setToolTip(
        Q(u"電子マネーの履歴取込|"
          u"電子マネーの使用履歴を取り込みます。交通系カードでは乗下車駅名の取り"
          u"込みもできます(一部の交通機関を除く)。"));
    eMoneyButton_->setEnabled(false);
    eMoneyButton_->setIcon(ListIcon(ImageListId::MainImgListMain32, 10));
    eMoneyButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mainToolBar_->addWidget(statementImportButton_);
    mainToolBar_->addWidget(eMoneyButton_);
    auto* spacer = new QWidget(mainToolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mainToolBar_->addWidget(spacer);
    todayLabel_ = Named(new QLabel(mainToolBar_), "PnlToday");
    mainToolBar_->addWidget(todayLabel_);
    mainToolBar_->addWidget(BuildFontSizePanel());
}

QWidget* TWTallvaneForm::BuildDateNavigation() {
    dateNavigation_ = new QFrame(menuBarPanel_);
    dateNavigation_->setObjectName(QStringLiteral("PnlCalender"));
    auto* row = new QHBoxLayout(dateNavigation_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    previousMonthButton_ = MakeNavButton(dateNavigation_, "SpBtnLManth", u"≪");
    previousDayButton_ = MakeNavButton(dateNavigation_, "SpBtnLDay", u"＜");
    currentDateButton_ = MakeNavButton(dateNavigation_, "SpBtnNowDay", u"");
    nextDayButton_ = MakeNavButton(dateNavigation_, "SpBtnNDay", u"＞");
    nextMonthButton_ = MakeNavButton(dateNavigation_, "SpBtnNMonth", u"≫");
    goTodayButton_ = MakeNavButton(dateNavigation_, "BtnGoToday", u"今日");
    // The arrows are the control list's glyphs; the today button carries its lamp.
    QToolButton* const arrows[] = {previousMonthButton_, previousDayButton_, nextDayButton_,
                                   nextMonthButton_};
    for (int n = 0; n < 4; ++n) {
        arrows[n]->setIcon(ListIcon(ImageListId::MainImgListCtrl, 3 + n));
        arrows[n]->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    goTodayButton_->setIcon(TImageForm::Instance().Image(ImageCollectionId::Ctrl, u"LED"));
    goTodayButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    previousMonthButton_->setToolTip(Q(u"前へ"));
    nextMonthButton_->setToolTip(Q(u"次へ"));
    previousDayButton_->setToolTip(Q(u"前日"));
    nextDayButton_->setToolTip(Q(u"翌日"));
    for (QWidget* w :
         {static_cast<QWidget*>(previousMonthButton_), static_cast<QWidget*>(previousDayButton_),
          static_cast<QWidget*>(currentDateButton_), static_cast<QWidget*>(nextDayButton_),
          static_cast<QWidget*>(nextMonthButton_), static_cast<QWidget*>(goTodayButton_)})
        row->addWidget(w);
    connect(previousMonthButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnLMonthClick);
    connect(nextMonthButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNMonthClick);
    connect(previousDayButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnLDayClick);
    connect(nextDayButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNDayClick);
    connect(currentDateButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnSelDateClick);
    connect(goTodayButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNowClick);
    return dateNavigation_;
}

QWidget* TWTallvaneForm::BuildWatchPanel() {
    watchPanel_ = MakePanel(this, "PnlWatch");
    watchPanel_->setFixedHeight(41);
    auto* column = new QVBoxLayout(watchPanel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    for (auto [panel, bar, panelName, barName] :
         {std::tuple{&watchBarPanel0_, &watchBar0_, "PnlwBar0", "wBar0"},
          std::tuple{&watchBarPanel1_, &watchBar1_, "PnlwBar1", "wBar1"}}) {
        *panel = Named(new QFrame(watchPanel_), panelName);
        *bar = Named(new QLabel(*panel), barName);
        (*bar)->setAutoFillBackground(true);
        (*bar)->setGeometry(0, 0, 0, 20);
        column->addWidget(*panel);
    }
    // The captions lie over the bars, which show the share of the set amount.
    for (auto [caption, panel, name] :
         {std::tuple{&wBarCaption0_, watchBarPanel0_, "wBarCaption0"},
          std::tuple{&wBarCaption1_, watchBarPanel1_, "wBarCaption1"}}) {
        *caption = new QLabel(panel);
        (*caption)->setObjectName(QString::fromLatin1(name));
        (*caption)->setGeometry(0, 0, 0, 20);
        (*caption)->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    watchBarPanel0_->installEventFilter(this);
    watchPanel_->installEventFilter(this);
    watchPanel_->hide();
    return watchPanel_;
}

QWidget* TWTallvaneForm::BuildFontSizePanel() {
    fontSizePanel_ = MakePanel(this, "PnlFontSize");
    auto* row = new QHBoxLayout(fontSizePanel_);
    row->setContentsMargins(2, 0, 2, 0);
    systemFontButton_ = MakeNavButton(fontSizePanel_, "SpBtnFon0", u"文字");
    smallFontButton_ = MakeSpeedButton(fontSizePanel_, "SpBtnFon1", u"小", true);
    mediumFontButton_ = MakeSpeedButton(fontSizePanel_, "SpBtnFon2", u"中", true);
    largeFontButton_ = MakeSpeedButton(fontSizePanel_, "SpBtnFon3", u"大", true);
    SetTagOf(smallFontButton_, 9);
    SetTagOf(mediumFontButton_, 11);
    SetTagOf(largeFontButton_, 12);
    row->addWidget(systemFontButton_);
    for (QToolButton* button : {smallFontButton_, mediumFontButton_, largeFontButton_}) {
        row->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, button] { CngFontSizeClick(button); });
    }
    return fontSizePanel_;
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
    shownPage_ = entryPage_;
    connect(entryPage_, &EntryPage::dateRequested, this, &TWTallvaneForm::SetCurrentBookDate);
    connect(entryPage_->Daily(), &DailyPage::watchPanelChanged, this,
            &TWTallvaneForm::UpdateWatchPanel);
    connect(entryPage_->Receipt(), &ReceiptPage::watchPanelChanged, this,
            &TWTallvaneForm::UpdateWatchPanel);
    connect(mainPages_, &QTabWidget::currentChanged, this, &TWTallvaneForm::CurrentPageChanged);
    ConnectCalendarPage();
    editCommands_ = new EditCommands(*this, {undoAction_, copyAction_, pasteAction_, removeAction_,
                                             editAction_, calcBalanceAction_, moveUpAction_,
                                             moveDownAction_, dailyInputAction_});
    autoSave_ = new AutoSave(this);
    connect(tablesPage_, &TablesPage::entryEditRequested, this, [this] {
        if (editAction_->isEnabled())
            editAction_->trigger();
    });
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
    book->EnsureBalanceAdjustItem();
    book->BuildCategoryArray();
    book->BuildNamedArray(RecordKind::Tag);
    const ViewSettings& view = book->GetViewSettings();
    ApplyAppearance(*this, view.colorScheme);
    // The place the book keeps is the start's; an open while the window is
    // up leaves the window where the user has it.
    if (!isVisible())
        RestoreWindowPlacement(*this, view);
    SetMonthViewChecked(view.monthView != 0);
    tablesPage_->ShowSpan(view.tablesSpan != 0);
    {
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
    show();
    MainPageChange();
    mainPages_->show();
}

void TWTallvaneForm::ShowStartPage(int startPage) {
    if (startPage == ViewSettings::kStartPageReceipt) {
        entryPage_->ShowReceiptInput();
    } else if (startPage == ViewSettings::kStartPageCalendarMonth ||
               startPage == ViewSettings::kStartPageCalendarSixMonths) {
        calendarPage_->ShowSpan(startPage == ViewSettings::kStartPageCalendarSixMonths);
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
    for (QAction* action : {fileNewAction_, backupRestoreAction_})
        action->setEnabled(IsBuilt(action));
    SetBookMenusVisible(false);
    if (CurrentBook() != nullptr) {
        StoreTablesSpanPreference();
        CurrentBook()->Close();
        DeleteCurrentBook();
    }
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
    MainPageChanging(shownPage_);
    shownPage_ = mainPages_->currentWidget();
    MainPageChange();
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
    for (QAction* action : {printAction_, printPreviewAction_, printSettingsAction_})
        action->setEnabled(false);
    SetDateButtons(currentDateButton_, goTodayButton_);
    Page* page = CurrentPage();
    if (CurrentBook() != nullptr && page != nullptr) {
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
    return captionButton_ != nullptr ? TagOf(captionButton_) : 0;
}

void TWTallvaneForm::ShowCurrentDate(int mode) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr || captionButton_ == nullptr)
        return;
    shownDate_ = book->CurrentDate();
    previousDayButton_->hide();
    nextDayButton_->hide();
    if (mode != 0)
        SetTagOf(captionButton_, mode);
    const int shownMode = TagOf(captionButton_);
    if (shownMode == kDateModeDay) {
        previousDayButton_->show();
        nextDayButton_->show();
    }
    captionButton_->setText(Q(DateModeCaption(*book, shownMode)));
    dateNavigation_->adjustSize();
    FormResize();
    if (todayButton_ != nullptr) {
        const bool today = DateEqual(shownDate_, Today());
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
    if (TagOf(currentDateButton_) == 0)
        SetTagOf(currentDateButton_, TMDateForm::kDefaultMode);
    picker.ShowDatePickerAt(currentDateButton_, book->CurrentDate(), false,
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
    menuBar_->setGeometry(0, 0, menuBarPanel_->width(), menuBarPanel_->height());
    const QSize size = dateNavigation_->sizeHint();
    // Centred in the bar, but never over a menu caption: at narrow widths
    // the navigation moves right of the menus.
    const int left =
        std::max((menuBarPanel_->width() - size.width()) / 2, MenusRight(*menuBar_) + kMenuGap);
    dateNavigation_->setGeometry(left, (menuBarPanel_->height() - size.height()) / 2, size.width(),
                                 size.height());
    dateNavigation_->raise();
}

void TWTallvaneForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TWTallvaneForm::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::ScreenChangeInternal)
        FormAfterMonitorDpiChanged();
    if (event->type() == QEvent::Show)
        WatchScreenScale();
    return handled;
}

// The screen's own scale can change too (the user sets another one).
void TWTallvaneForm::WatchScreenScale() {
    QWindow* window = windowHandle();
    if (window == nullptr || window->property("scaleWatched").toBool())
        return;
    window->setProperty("scaleWatched", true);
    auto follow = [this](QScreen* monitor) {
        if (monitor == nullptr)
            return;
        connect(monitor, &QScreen::logicalDotsPerInchChanged, this,
                &TWTallvaneForm::FormAfterMonitorDpiChanged, Qt::UniqueConnection);
    };
    follow(window->screen());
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
        ActionSetExecute(BookSettingsPage::MenuBar);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {
std::u16string WatchLabel(const IndicatorBody& watched, const TNode& item) {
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
    if (book == nullptr || watchPanel_->isHidden())
        return;
    const std::optional<IndicatorBody> watched[] = {ReadIndicatorBody(book->IndicatorRecord(1)),
                                                    ReadIndicatorBody(book->IndicatorRecord(2))};
    if (!watched[0] && !watched[1])
        return;
    // The accounting month of today; up to today when the first watch asks so.
    PackedDate last = Today();
    const PackedDate first = GetAccountingMonthRange(last, book->GetViewSettings().closingDay);
    if ((watched[0] ? *watched[0] : *watched[1]).upToToday)
        last = Today();
    book->SumPeriodTotals(first, last, false);
    QLabel* const bars[] = {watchBar0_, watchBar1_};
    QLabel* const captions[] = {wBarCaption0_, wBarCaption1_};
    for (int n = 0; n < 2; ++n) {
        captions[n]->clear();
        if (!watched[n])
            continue;
        if (!watched[n]->shown) {
            bars[n]->resize(0, bars[n]->height());
            continue;
        }
        const TNode* item = book->ItemTree().FindById(watched[n]->itemId);
        if (item == nullptr)
            continue;
        const std::array<double, 2> totals =
            book->GetTotalPair(item, watched[n]->withSubtree, watched[n]->balance);
        const double value = watched[n]->balance ? totals[0] : totals[1];
        const WatchBarView view = WatchBarFor(WatchLabel(*watched[n], *item), value,
                                              watched[n]->amount, watchBarPanel0_->width());
        captions[n]->setText(Q(view.caption));
        captions[n]->resize(watchBarPanel0_->width(), bars[n]->height());
        bars[n]->resize(view.width, bars[n]->height());
    }
}

void TWTallvaneForm::ActionViewCenterExecute() {
    QScreen* monitor = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (monitor == nullptr)
        return;
    showNormal();
    const QRect placed = CenteredWindowRect(monitor->geometry());
    resize(placed.size());
    move(placed.topLeft());
}

// ---------------------------------------------------------------- requests from outside

// A window other than this one and the import dialog that holds the user.
bool TWTallvaneForm::OtherModalWindowOpen() const {
    const QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal != this && modal != OpenImportDialog();
}

int TWTallvaneForm::WMCopyData(const std::u16string& path) {
    if (CurrentBook() == nullptr)
        return 1;
    // Behind a question or another dialog the file waits until it closes.
    if (OtherModalWindowOpen()) {
        handOversBehindModal_.push_back(path);
        if (!modalWatch_.isActive())
            modalWatch_.start();
        return 1;
    }
    Process().ImportOnStart = -1;
    if (!isMaximized())
        showNormal();
    raise();
    activateWindow();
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
    if (OtherModalWindowOpen())
        return;
    modalWatch_.stop();
    std::deque<std::u16string> waiting;
    waiting.swap(handOversBehindModal_);
    for (const std::u16string& path : waiting)
        WMCopyData(path);
}

int TWTallvaneForm::WMStartImport() {
    // A file that waits while the dialog is open is imported after it closes.
    if (handOvers_.empty() || OpenImportDialog() != nullptr)
        return 1;
    handedOverPath_ = handOvers_.front();
    handOvers_.pop_front();
    Process().ImportOnStart = -1;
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
    if (pageIndex < 0 || pageIndex >= static_cast<int>(std::size(kPageHelpTopics)))
        return kDefaultHelpTopic;
    return kPageHelpTopics[pageIndex];
}

void TWTallvaneForm::FormHelp() {
    ShowContextHelp(HelpTopicOfPage(mainPages_->currentIndex()));
}

void TWTallvaneForm::CngFontSizeClick(QToolButton* button) {
    UserSettings& settings = Process().settings;
    settings.FontSize = TagOf(button);
    settings.FontName = font().family().toStdU16String();
    dzCARGO* book = CurrentBook();
    ApplyAppearance(*this, book != nullptr ? book->GetViewSettings().colorScheme : 0);
    MainPageChange();
}

} // namespace zl
