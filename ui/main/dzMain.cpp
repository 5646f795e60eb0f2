#include "ui/main/dzMain.h"

#include "lib/AppUtils.h"
#include "lib/DateText.h"
#include "lib/FilePaths.h"
#include "store/RecordKind.h"
#include "store/dzCargo.h"
#include "ui/dialogs/MCalender.h"
#include "ui/dialogs/dvVersion.h"
#include "ui/main/Appearance.h"
#include "ui/main/DateNavigation.h"
#include "ui/main/FittedText.h"
#include "ui/main/FormHelpers.h"
#include "ui/main/Grid.h"
#include "ui/main/ImageCollection.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <QtCharts/QChartView>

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

QToolButton* NavButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    return button;
}

QToolButton* SpeedButton(const QString& text, QWidget* parent, bool enabled = false) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setEnabled(enabled);
    return button;
}

QPushButton* Button(const QString& text, QWidget* parent, bool enabled = false) {
    auto* button = new QPushButton(text, parent);
    button->setEnabled(enabled);
    return button;
}

Grid* MakeGrid(QWidget* parent, int cols, int rows, int fixedRows, int fixedCols) {
    auto* grid = new Grid(parent);
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    grid->SetFixedRows(fixedRows);
    grid->SetFixedCols(fixedCols);
    return grid;
}

QFrame* Panel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setAutoFillBackground(true);
    return panel;
}

QIcon ListIcon(ImageListId list, int index) {
    return TImageForm::Instance().List(list).Icon(index);
}

// The start pages a book's view settings can name.
constexpr int kStartReceipt = 12;
constexpr int kStartCalendarMonth = 41;
constexpr int kStartCalendarSixMonths = 42;

// Room between the last menu caption and the date navigation.
constexpr int kMenuGap = 8;
// Width the recent files are shortened to in the File menu.
constexpr int kRecentFileWidth = 320;

// Help topics by page, in the order of the page control.
constexpr int kPageHelpTopics[] = {101, 301, 430, 501, 630, 710, 750, 901};
constexpr int kDefaultHelpTopic = 301;

} // namespace

TWTallvaneForm::TWTallvaneForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TWTallvaneForm"));
    MessageCaption(u"Zemlark");
    setFont(QFont(StartupFontFamily(), 9));
    BuildActions();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PnlMenuBar = new QWidget(central);
    PnlMenuBar->setObjectName(QStringLiteral("PnlMenuBar"));
    MainMenuBar = new QMenuBar(PnlMenuBar);
    MainMenuBar->setNativeMenuBar(false);
    BuildMenus();
    PnlMenuBar->setMinimumHeight(36);
    PnlMenuBar->installEventFilter(this);
    BuildDateNavigation();
    layout->addWidget(PnlMenuBar);

    BuildToolBar();
    layout->addWidget(ToolBarMain);

    BuildPages();
    layout->addWidget(MainPage, 1);
    layout->addWidget(BuildWatchPanel());
    setCentralWidget(central);
    statusBar();

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, &TWTallvaneForm::FormHelp);

    SetDateButtons(SpBtnNowDay, BtnGoToday);
    InitColorSchemes(*this);
    resize(1024, 700);
    setMinimumSize(800, 600);
}

TWTallvaneForm::~TWTallvaneForm() = default;

// ---------------------------------------------------------------- actions

void TWTallvaneForm::BuildActions() {
    auto make = [this](const char16_t* caption, QKeySequence shortcut = {}) {
        auto* action = new QAction(Q(caption), this);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::ApplicationShortcut);
        action->setEnabled(false);
        return action;
    };
    ActionFileOpen = make(u"ファイルを開く(&O)");
    ActionFileSave = make(u"ファイルを更新(&S)");
    ActionFileSaveAs = make(u"名前を付けて保存(&A)");
    ActionFileNew = make(u"ファイルを新規作成(&N)");
    ActionPrint = make(u"印刷(&P)");
    ActionPrintPreView = make(u"印刷プレビュー(&V)");
    ActionPrintSettings = make(u"印刷設定(&Z)");
    ActionImport = make(u"家計簿データ(テキスト形式)をインポート(&K)");
    ActionImportGoods = make(u"登録品名(テキスト形式)をインポート(&G)");
    ActionImportCreateNew = make(u"家計簿データ(テキスト形式)をインポートして新規作成(&N)");
    ActionImportEvent = make(u"予定・記念日(テキスト形式)をインポート(&E)");
    ActionImportDiary = make(u"日記(テキスト形式)をインポート(&D)");
    ActionExport = make(u"家計簿データをテキスト形式でエクスポート(&K)");
    ActionExportGoods = make(u"登録品名をテキスト形式でエクスポート(&G)");
    ActionExportEvent = make(u"予定・記念日をテキスト形式でエクスポート(&E)");
    ActionExportDiary = make(u"日記をテキスト形式でエクスポート(&D)");
    ActionBackupRestore = make(u"バックアップファイルの復元(&R)");
    ActionGoodsCreate = make(u"今開いている家計簿ファイルと同じ場所に再作成(&C)");
    ActionGoodsCreateMyDocument = make(u"マイドキュメントに再作成(&M)");
    ActionGoodsCreateAllDocument = make(u"共有ドキュメントに作成(&A)");
    ActionGoodsReNew = make(u"品名ファイルを更新(&U)");
    for (int n = 0; n < 4; ++n) {
        QAction*& entry = ActionFH[n];
        entry = make(u"");
        entry->setVisible(false);
        SetBuilt(entry);
        entry->setEnabled(true);
        connect(entry, &QAction::triggered, this, [this, n] { ActionFH1Execute(n + 1); });
    }
    ActionExit = make(u"終了(&X)");
    ActionInputToday = make(u"今日の家計簿を入力(&K)", Qt::Key_F3);
    ActionInputRecipt = make(u"今日のレシートを入力する(&R)", Qt::Key_F4);
    ActionEventCreate = make(u"予定・休日の新規作成(&A)", QKeySequence(Qt::CTRL | Qt::Key_A));
    ActionEventDiary = make(u"日記・メモの編集(&D)", QKeySequence(Qt::CTRL | Qt::Key_D));
    ActionFixedInput = make(u"固定費データを自動記入する(&W)");
    ActionFixedEdit = make(u"固定費の編集(&Z)");
    ActionImportNetBank = make(u"オンラインバンク明細表の取り込み(&N)");
    ActionInput = make(u"この日の家計簿をつける(&K)");
    ActionView2 = make(u"[一覧] ページ(&L)");
    ActionView3 = make(u"[グラフ] ページ(&G)");
    ActionView4 = make(u"[カレンダー] ページ(&C)");
    ActionViewSList = make(u"[買物リスト] ページ(&S)");
    ActionViewMonth = make(u"一覧を月単位で表示(&Z)");
    ActionViewMonth->setCheckable(true);
    ActionViewCenter = make(u"画面中央に表示(&W)", QKeySequence(Qt::CTRL | Qt::Key_W));
    ActionViewEvent = make(u"予定・行事の一覧(&E)", QKeySequence(Qt::CTRL | Qt::Key_G));
    ActionViewToday = make(u"カウントダウン&Today", QKeySequence(Qt::CTRL | Qt::Key_T));
    ActionViewValance = make(u"現在の口座残高(&B)", QKeySequence(Qt::CTRL | Qt::Key_B));
    ActionSet = make(u"家計簿ファイルごとの設定(&S)");
    ActionPassWord = make(u"パスワードの設定(&P)");
    ActionSetEnv = make(u"動作環境の設定(&E)");
    ActionHelp = make(u"使い方(&Help)");
    ActionGoWebSite = make(u"Zemlarkのホームページ(&W)");
    ActionCheckUpdate = make(u"更新情報のチェック(&U)");
    ActionVersion = make(u"バージョン情報(&V)");
    ActionSearch = make(u"検索(&F)", QKeySequence(Qt::CTRL | Qt::Key_F));
    ActionExportCsv = make(u"CSV形式でエクスポート");
    ActionShowHisory = make(u"家計簿の履歴を表示", QKeySequence(Qt::CTRL | Qt::Key_H));
    ActionUndo = make(u"元に戻す(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActionCopy = make(u"コピー(&C)", QKeySequence(Qt::CTRL | Qt::Key_C));
    ActionPaste = make(u"貼り付け(&P)", QKeySequence(Qt::CTRL | Qt::Key_V));
    ActionRemove = make(u"削除", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ActionEdit = make(u"編集(&E)", QKeySequence(Qt::CTRL | Qt::Key_E));
    ActionCalcBalance = make(u"残高調整額の再計算(&B)");
    ActionMoveUp = make(u"上へ移動");
    ActionMoveUp->setToolTip(Q(u"データを一つ上へ移動します。同一日付内で移動できます。"));
    ActionMoveDown = make(u"下へ移動");
    ActionMoveDown->setToolTip(Q(u"データを一つ下へ移動します。同一日付内で移動できます。"));
    // The edit commands act on the grids while their own texts keep the
    // clipboard keys.
    for (QAction* action : {ActionUndo, ActionCopy, ActionPaste})
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // The commands this window carries out itself.
    for (QAction* action :
         {ActionExit, ActionFileSave, ActionInput, ActionInputToday, ActionInputRecipt, ActionView2,
          ActionView3, ActionView4, ActionViewSList, ActionViewCenter, ActionHelp, ActionVersion}) {
        SetBuilt(action);
        action->setEnabled(true);
    }
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);
    connect(ActionFileSave, &QAction::triggered, this, [] {
        if (dzCARGO* book = CurrentBook())
            book->SaveBook(true);
    });
    auto showInput = [this](QAction* action) {
        if (action != ActionInput)
            SpBtnNowClick();
        if (MainPage->currentWidget() != TabSheetInput) {
            MainPageChanging(MainPage->currentWidget());
            const QSignalBlocker quiet(MainPage);
            MainPage->setCurrentWidget(TabSheetInput);
            shownPage_ = TabSheetInput;
            MainPageChange();
        }
        SpBtnSInput->setChecked(true);
        InputPageControl->setCurrentWidget(TabSheetSingleInpt);
        InputPageControlChange();
    };
    for (QAction* action : {ActionInput, ActionInputToday, ActionInputRecipt})
        connect(action, &QAction::triggered, this, [showInput, action] { showInput(action); });
    auto showPage = [this](QWidget* page) {
        const QSignalBlocker quiet(MainPage);
        MainPage->setCurrentWidget(page);
        shownPage_ = page;
        MainPageChange();
    };
    connect(ActionView2, &QAction::triggered, this, [=, this] { showPage(TabSheetView); });
    connect(ActionView3, &QAction::triggered, this, [=, this] { showPage(TabSheetChart); });
    connect(ActionView4, &QAction::triggered, this, [=, this] { showPage(TabSheetCalendar); });
    connect(ActionViewSList, &QAction::triggered, this, [=, this] { showPage(TabSheetShoping); });
    connect(ActionViewCenter, &QAction::triggered, this, &TWTallvaneForm::ActionViewCenterExecute);
    connect(ActionHelp, &QAction::triggered, this, &TWTallvaneForm::FormHelp);
    connect(ActionVersion, &QAction::triggered, this, [this] {
        TVersionForm about(this);
        about.exec();
    });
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
    ImpWebBtn = NavButton(Q(u"明細取込"), ToolBarMain);
    ImpWebBtn->setToolTip(
        Q(u"オンラインバンク明細表の取込|オンラインバンク電子明細表を取り込みます("
          u"ゆうちょ銀行、三菱UFJ銀行、三井住友銀行等、CSV形式対応銀行)。"));
    ImpWebBtn->setEnabled(false);
    ImpWebBtn->setIcon(ListIcon(ImageListId::MainImgListMain32, 9));
    ImpWebBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BtnEMoney = NavButton(Q(u"電子マネー"), ToolBarMain);
    BtnEMoney->setToolTip(Q(u"電子マネーの履歴取込|"
                            u"電子マネーの使用履歴を取り込みます。交通系カードでは乗下車駅名の取り"
                            u"込みもできます(一部の交通機関を除く)。"));
    BtnEMoney->setEnabled(false);
    BtnEMoney->setIcon(ListIcon(ImageListId::MainImgListMain32, 10));
    BtnEMoney->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBarMain->addWidget(ImpWebBtn);
    ToolBarMain->addWidget(BtnEMoney);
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
    SpBtnLManth = NavButton(Q(u"≪"), PnlCalender);
    SpBtnLDay = NavButton(Q(u"＜"), PnlCalender);
    SpBtnNowDay = NavButton(QString(), PnlCalender);
    SpBtnNDay = NavButton(Q(u"＞"), PnlCalender);
    SpBtnNMonth = NavButton(Q(u"≫"), PnlCalender);
    BtnGoToday = NavButton(Q(u"今日"), PnlCalender);
    // The arrows are the control list's glyphs; the today button carries its lamp.
    QToolButton* const arrows[] = {SpBtnLManth, SpBtnLDay, SpBtnNDay, SpBtnNMonth};
    for (int n = 0; n < 4; ++n) {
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
    connect(SpBtnLManth, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnLMonthClick);
    connect(SpBtnNMonth, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNMonthClick);
    connect(SpBtnLDay, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnLDayClick);
    connect(SpBtnNDay, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNDayClick);
    connect(SpBtnNowDay, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnSelDateClick);
    connect(BtnGoToday, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNowClick);
    return PnlCalender;
}

QWidget* TWTallvaneForm::BuildWatchPanel() {
    PnlWatch = Panel(this);
    PnlWatch->setObjectName(QStringLiteral("PnlWatch"));
    PnlWatch->setFixedHeight(41);
    auto* column = new QVBoxLayout(PnlWatch);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    for (auto [panel, bar] : {std::pair{&PnlwBar0, &wBar0}, std::pair{&PnlwBar1, &wBar1}}) {
        *panel = new QFrame(PnlWatch);
        *bar = new QLabel(*panel);
        (*bar)->setAutoFillBackground(true);
        (*bar)->setGeometry(0, 0, 0, 20);
        column->addWidget(*panel);
    }
    PnlWatch->hide();
    return PnlWatch;
}

QWidget* TWTallvaneForm::BuildFontSizePanel() {
    PnlFontSize = Panel(this);
    PnlFontSize->setObjectName(QStringLiteral("PnlFontSize"));
    auto* row = new QHBoxLayout(PnlFontSize);
    row->setContentsMargins(2, 0, 2, 0);
    SpBtnFon0 = NavButton(Q(u"文字"), PnlFontSize);
    SpBtnFon0->setEnabled(false); // the system settings dialog comes later
    SpBtnFon1 = SpeedButton(Q(u"小"), PnlFontSize, true);
    SpBtnFon2 = SpeedButton(Q(u"中"), PnlFontSize, true);
    SpBtnFon3 = SpeedButton(Q(u"大"), PnlFontSize, true);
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
    MainPage = new QTabWidget(this);
    MainPage->setObjectName(QStringLiteral("MainPage"));
    TabSheetInput = BuildInputPage();
    TabSheetView = BuildViewPage();
    TabSheetChart = BuildChartPage();
    TabSheetCalendar = BuildCalendarPage();
    TabSheetShoping = BuildShoppingPage();
    TabSheetBudget = BuildBudgetPage();
    TabSheetItem = BuildItemPage();
    TabSheetSettings = BuildSettingsPage();
    MainPage->addTab(TabSheetInput, Q(u"家計簿をつける"));
    MainPage->addTab(TabSheetView, Q(u"集計表"));
    MainPage->addTab(TabSheetChart, Q(u"グラフ　"));
    MainPage->addTab(TabSheetCalendar, Q(u"カレンダー"));
    MainPage->addTab(TabSheetShoping, Q(u"買物リスト"));
    MainPage->addTab(TabSheetBudget, Q(u"予算の設定"));
    MainPage->addTab(TabSheetItem, Q(u"品名の管理"));
    MainPage->addTab(TabSheetSettings, Q(u"環境設定"));
    shownPage_ = TabSheetInput;
    connect(MainPage, &QTabWidget::currentChanged, this, &TWTallvaneForm::CurrentPageChanged);
}

QWidget* TWTallvaneForm::BuildInputPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(2, 2, 2, 2);
    auto* switches = new QHBoxLayout;
    SpBtnSInput = SpeedButton(Q(u"日別入力"), page, true);
    SpBtnSInput->setToolTip(Q(u"このボタンを押すか、下の各費目をクリックして入力できます。"));
    SpBtnRInput = SpeedButton(Q(u"レシート入力"), page, true);
    SpBtnSInput->setAutoExclusive(true);
    SpBtnRInput->setAutoExclusive(true);
    SpBtnSInput->setChecked(true);
    switches->addWidget(SpBtnSInput);
    switches->addWidget(SpBtnRInput);
    switches->addStretch();
    column->addLayout(switches);
    InputPageControl = new QStackedWidget(page);
    TabSheetSingleInpt = BuildDailyPage();
    TabSheetReceipt = BuildReceiptPage();
    InputPageControl->addWidget(TabSheetSingleInpt);
    InputPageControl->addWidget(TabSheetReceipt);
    column->addWidget(InputPageControl, 1);
    column->addWidget(BuildInputPanel());
    auto subPage = [this](QWidget* sub) {
        InputPageControl->setCurrentWidget(sub);
        InputPageControlChange();
    };
    connect(SpBtnSInput, &QToolButton::clicked, this, [=, this] { subPage(TabSheetSingleInpt); });
    connect(SpBtnRInput, &QToolButton::clicked, this, [=, this] { subPage(TabSheetReceipt); });
    return page;
}

QWidget* TWTallvaneForm::BuildDailyPage() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    ItmGrid = MakeGrid(page, 1, 12, 0, 0);
    ItmGrid->setToolTip(Q(u"費目をクリックして記帳できます。"));
    GoodsGrid = MakeGrid(page, 1, 12, 0, 0);
    AccountGrid = MakeGrid(page, 1, 6, 0, 0);
    left->addWidget(ItmGrid, 2);
    left->addWidget(GoodsGrid, 2);
    left->addWidget(AccountGrid, 1);
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    sInputGrid = MakeGrid(page, 7, 2, 1, 0);
    sInputGrid->setToolTip(
        Q(u"入力済データの修正は、該当データをダブルクリックするか、\nツールバーの編集ボタンをクリ"
          u"ックしてください。\nShiftキーを押しながら該当箇所をクリックするとその箇所のみ編集できま"
          u"す。\n※このポップアップヘルプは、\n[設定]-[家計簿ファイルごとの設定]-[全般の設定]"
          u"で非表示にできます。"));
    TotalGrid = MakeGrid(page, 3, 4, 1, 0);
    TotalGrid->setToolTip(Q(u"「月収支残高」は、その月の収入から支出及び貯蓄分を引いた金額です。"));
    TotalGrid->setMaximumHeight(120);
    auto* sums = new QHBoxLayout;
    PnlSpeed = new QLabel(page);
    BtnSum = Button(Q(u"集計"), page);
    sums->addWidget(PnlSpeed, 1);
    sums->addWidget(BtnSum);
    right->addWidget(sInputGrid, 3);
    right->addLayout(sums);
    right->addWidget(TotalGrid, 1);
    row->addLayout(right, 3);
    return page;
}

QWidget* TWTallvaneForm::BuildReceiptPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    PnlrTop = Panel(page);
    auto* top = new QHBoxLayout(PnlrTop);
    ItemGrid = MakeGrid(PnlrTop, 4, 1, 0, 0);
    rGoodsGrid = MakeGrid(PnlrTop, 1, 10, 0, 0);
    top->addWidget(ItemGrid, 2);
    top->addWidget(rGoodsGrid, 1);
    column->addWidget(PnlrTop, 2);
    rInputGrid = MakeGrid(page, 6, 2, 1, 0);
    rInputGrid->setToolTip(Q(u"入力済データの修正は、該当データをダブルクリックするか、\nツールバー"
                             u"の編集ボタンをクリックしてください。\nShiftキーを押しながら該当箇所"
                             u"をクリックするとその箇所のみ編集できます。"));
    column->addWidget(rInputGrid, 3);
    PnlrBtm = Panel(page);
    auto* bottom = new QHBoxLayout(PnlrBtm);
    ChkTaxRate = new QCheckBox(Q(u"税率"), PnlrBtm);
    ChkTaxRate->setEnabled(false);
    ChkTaxRate->setToolTip(
        Q(u"品目ごとに税率を設定できます。\n税率を変更するには[税率]列をクリックしてください。"));
    BtnSetTax = Button(Q(u"外税"), PnlrBtm);
    BtnSetTax->setToolTip(Q(u"外税を各品目に振分け加算します。\n加算した外税を消去する場合は、税額"
                            u"に0を入力してください。"));
    PnlSetSum = Panel(PnlrBtm);
    EditRTotal = new QLineEdit(Q(u"0 "), PnlrBtm);
    EditRTotal->setReadOnly(true);
    EditRTotal->setAlignment(Qt::AlignRight);
    BtnWriteRecipt = Button(Q(u"レシート書込"), PnlrBtm);
    bottom->addWidget(ChkTaxRate);
    bottom->addWidget(BtnSetTax);
    bottom->addWidget(PnlSetSum, 1);
    bottom->addWidget(new QLabel(Q(u"合計"), PnlrBtm));
    bottom->addWidget(EditRTotal);
    bottom->addWidget(BtnWriteRecipt);
    column->addWidget(PnlrBtm);
    return page;
}

QWidget* TWTallvaneForm::BuildInputPanel() {
    sInputPanel = Panel(this);
    sInputPanel->setObjectName(QStringLiteral("sInputPanel"));
    sInputPanel->setFixedHeight(118);
    auto* outer = new QVBoxLayout(sInputPanel);
    outer->setContentsMargins(4, 4, 4, 2);
    InputPanel = Panel(sInputPanel);
    auto* grid = new QGridLayout(InputPanel);
    grid->setContentsMargins(2, 2, 2, 2);
    BtnSelectGoods = Button(Q(u"品名"), InputPanel);
    EditGoods = new QLineEdit(InputPanel);
    EditGoods->setMaxLength(128);
    EditGoods->setPlaceholderText(Q(u"名称の一部を入力して検索"));
    EditGoods->setToolTip(Q(u"ここに語句の一部を入力して品名を検索できます。\n※新たな語句を入力する"
                            u"か↓キーで候補を表示します。\n[ESC]キーで候補表示を閉じます。"));
    InputSearchBtn = Button(Q(u"検索と登録"), InputPanel);
    BtnMoney = Button(Q(u"金額"), InputPanel);
    EditMoney = new QLineEdit(Q(u"0"), InputPanel);
    BtnValue = Button(Q(u"数量"), InputPanel);
    EditValue = new QLineEdit(Q(u"1"), InputPanel);
    BtnCalc = SpeedButton(Q(u"電卓"), InputPanel);
    BtnMemo = Button(Q(u"メモ"), InputPanel);
    EditMemo = new QLineEdit(InputPanel);
    BtnAccount = Button(Q(u"口座"), InputPanel);
    BtnShop = Button(Q(u"お店"), InputPanel);
    BtnSetGroup = Button(Q(u"タグ"), InputPanel);
    InputBtn = Button(Q(u"入力"), InputPanel);
    // The fields take input once the entry commands exist.
    for (QLineEdit* edit : {EditGoods, EditMoney, EditValue, EditMemo})
        edit->setEnabled(false);
    grid->addWidget(BtnSelectGoods, 0, 0);
    grid->addWidget(EditGoods, 0, 1, 1, 3);
    grid->addWidget(InputSearchBtn, 0, 4);
    grid->addWidget(BtnAccount, 0, 5);
    grid->addWidget(BtnShop, 0, 6);
    grid->addWidget(BtnMoney, 1, 0);
    grid->addWidget(EditMoney, 1, 1);
    grid->addWidget(BtnValue, 1, 2);
    grid->addWidget(EditValue, 1, 3);
    grid->addWidget(BtnCalc, 1, 4);
    grid->addWidget(BtnSetGroup, 1, 5);
    grid->addWidget(BtnMemo, 2, 0);
    grid->addWidget(EditMemo, 2, 1, 1, 4);
    grid->addWidget(InputBtn, 1, 6, 2, 1);
    outer->addWidget(InputPanel, 1);
    LblMes0 = new QLabel(sInputPanel);
    outer->addWidget(LblMes0);
    LstMemoHistory = new QListWidget(this);
    LstMemoHistory->hide();
    PnlGoodsList = new QFrame(this);
    PnlGoodsList->hide();
    EditText = new QLineEdit(this);
    EditText->hide();
    return sInputPanel;
}

QWidget* TWTallvaneForm::BuildViewPage() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* modes = new QGridLayout;
    SpBtn11 = SpeedButton(Q(u"日別"), page);
    SpBtn12 = SpeedButton(Q(u"6ヶ月"), page);
    SpBtn13 = SpeedButton(Q(u"12ヶ月"), page);
    BtnList = SpeedButton(Q(u"口座別"), page);
    BtnFind = SpeedButton(Q(u"検索"), page);
    BtnGroup = SpeedButton(Q(u"分類別"), page);
    BtnViewYear = SpeedButton(Q(u"年"), page);
    BtnViewMonth = SpeedButton(Q(u"月"), page);
    int at = 0;
    for (QToolButton* b :
         {SpBtn11, SpBtn12, SpBtn13, BtnList, BtnFind, BtnGroup, BtnViewYear, BtnViewMonth}) {
        modes->addWidget(b, at / 2, at % 2);
        ++at;
    }
    left->addLayout(modes);
    auto* find = new QHBoxLayout;
    EditFind = new QLineEdit(page);
    EditFind->setEnabled(false);
    BtnNewFind = Button(Q(u"検索"), page);
    find->addWidget(EditFind, 1);
    find->addWidget(BtnNewFind);
    left->addLayout(find);
    LinkFind = new QLabel(page);
    left->addWidget(LinkFind);
    ListSelBox = new QListWidget(page);
    left->addWidget(ListSelBox, 1);
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    PnlListTitle = new QLabel(page);
    ViewGrid = MakeGrid(page, 14, 6, 4, 1);
    ListGrid = MakeGrid(page, 9, 2, 1, 1);
    ListGrid->hide();
    right->addWidget(PnlListTitle);
    right->addWidget(ViewGrid, 1);
    right->addWidget(ListGrid, 1);
    row->addLayout(right, 4);
    return page;
}

QWidget* TWTallvaneForm::BuildChartPage() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    BtnChYear = SpeedButton(Q(u"年"), page);
    BtnChMonth = SpeedButton(Q(u"月"), page);
    RadioChartType = new QRadioButton(Q(u"支出"), page);
    RadioChartType->setEnabled(false);
    LblChExplain = new QLabel(page);
    left->addWidget(BtnChYear);
    left->addWidget(BtnChMonth);
    left->addWidget(RadioChartType);
    left->addWidget(LblChExplain);
    left->addStretch();
    row->addLayout(left);
    Chart1 = new QChartView(page);
    Chart2 = new QChartView(page);
    row->addWidget(Chart1, 3);
    row->addWidget(Chart2, 2);
    return page;
}

QWidget* TWTallvaneForm::BuildCalendarPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* views = new QHBoxLayout;
    SpBtnViewMonth1 = SpeedButton(Q(u"1ヶ月"), page);
    SpBtnViewMonth6 = SpeedButton(Q(u"6ヶ月"), page);
    views->addWidget(SpBtnViewMonth1);
    views->addWidget(SpBtnViewMonth6);
    views->addStretch();
    column->addLayout(views);
    auto* row = new QHBoxLayout;
    CalGrid = MakeGrid(page, 7, 33, 1, 0);
    CalMemo = new QPlainTextEdit(page);
    CalMemo->setReadOnly(true);
    CalMemo->setEnabled(false);
    row->addWidget(CalGrid, 4);
    row->addWidget(CalMemo, 1);
    column->addLayout(row, 1);
    return page;
}

QWidget* TWTallvaneForm::BuildShoppingPage() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    SelectShopingGrid = MakeGrid(page, 4, 2, 1, 0);
    AddListSpBtn = Button(Q(u"リストに追加"), page);
    left->addWidget(SelectShopingGrid, 1);
    left->addWidget(AddListSpBtn);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(Q(u"メールで送信するリスト"), page));
    ShopingListGrid = MakeGrid(page, 5, 2, 1, 0);
    SpBtnNewList = Button(Q(u"新規リスト"), page);
    right->addWidget(ShopingListGrid, 1);
    right->addWidget(SpBtnNewList);
    row->addLayout(left, 1);
    row->addLayout(right, 1);
    return page;
}

QWidget* TWTallvaneForm::BuildBudgetPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    BudgetPanel = Panel(page);
    BudgetPanel->setMinimumHeight(40);
    BgtGrid = MakeGrid(page, 14, 2, 1, 1);
    column->addWidget(BudgetPanel);
    column->addWidget(BgtGrid, 1);
    return page;
}

QWidget* TWTallvaneForm::BuildItemPage() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    tvPanel = Panel(page);
    auto* tree = new QVBoxLayout(tvPanel);
    ItemTreeView = new QTreeWidget(tvPanel);
    ItemTreeView->setHeaderHidden(true);
    ItemTreeView->setIndentation(20);
    tree->addWidget(ItemTreeView);
    row->addWidget(tvPanel, 2);
    auto* props = new QVBoxLayout;
    props->addWidget(new QLabel(Q(u" 選択品名のプロパティ "), page));
    props->addWidget(new QLabel(Q(u"品名"), page));
    EditNodeName = new QLineEdit(page);
    EditNodeName->setMaxLength(250);
    EditNodeName->setEnabled(false);
    props->addWidget(EditNodeName);
    props->addWidget(new QLabel(Q(u"半角40文字(漢字等で20文字)以内"), page));
    ItemNameCngBtn = Button(Q(u"品名登録"), page);
    props->addWidget(ItemNameCngBtn);
    Label6 = new QLabel(Q(u"■ ユーザー登録品名"), page);
    Label15 = new QLabel(Q(u"■ 非表示の品名"), page);
    Label12 = new QLabel(Q(u"■ 使用中の品名"), page);
    props->addWidget(Label6);
    props->addWidget(Label15);
    props->addWidget(Label12);
    props->addStretch();
    row->addLayout(props, 1);
    return page;
}

QWidget* TWTallvaneForm::BuildSettingsPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    BitBtn2 = Button(Q(u"口座の管理"), page);
    BitBtn3 = Button(Q(u"お店の管理"), page);
    SettingEnvBtn = Button(ActionSet->text(), page);
    BitBtn4 = Button(ActionSetEnv->text(), page);
    SetPassWordBtn = Button(ActionPassWord->text(), page);
    for (QPushButton* b : {BitBtn2, BitBtn3, SettingEnvBtn, BitBtn4, SetPassWordBtn})
        column->addWidget(b);
    column->addStretch();
    return page;
}

// ---------------------------------------------------------------- book states

void TWTallvaneForm::SetBookMenusVisible(bool visible) {
    for (QMenu* menu : {MenuEdit, MenuView, MenuSettings})
        menu->menuAction()->setVisible(visible);
}

void TWTallvaneForm::EnableFileActions(bool readOnly) {
    for (QAction* action :
         {ActionFileSave, ActionPrint, ActionFileSaveAs, ActionFileNew, ActionPrintPreView,
          ActionPrintSettings, ActionImport, ActionImportGoods, ActionImportCreateNew,
          ActionImportEvent, ActionImportDiary, ActionExport, ActionExportGoods, ActionExportEvent,
          ActionExportDiary, ActionBackupRestore, ActionGoodsCreate})
        action->setEnabled(!readOnly && IsBuilt(action));
}

void TWTallvaneForm::ApplyOpenedBook() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    const QString title = BookCaption(*book);
    QApplication::setApplicationDisplayName(QString());
    setWindowTitle(title);
    PnlCalender->show();
    const PackedDate today = Today();
    PnlToday->setText(QStringLiteral("Today:") + Q(FormatDate(today, u"WL")) + QStringLiteral("(") +
                      Q(WeekdayName(today, 0)) + QStringLiteral(")"));
    EnableFileActions(book->ReferenceMode());
    SetBookMenusVisible(true);
    book->EnsureBalanceAdjustItem();
    book->BuildCategoryArray();
    book->BuildNamedArray(RecordKind::Tag);
    const ViewSettings& view = book->GetViewSettings();
    ApplyAppearance(*this, view.colorScheme);
    RestoreWindowPlacement(*this, view);
    // The tables page counts its yearly and monthly tables from here.
    SetTagOf(BtnViewYear, 0);
    SetTagOf(BtnViewMonth, 0);
    (view.tablesSpan != 0 ? BtnViewMonth : BtnViewYear)->setChecked(true);
    (view.tablesSpan != 0 ? BtnViewYear : BtnViewMonth)->setChecked(false);
    {
        const QSignalBlocker quiet(MainPage);
        MainPage->setCurrentWidget(TabSheetInput);
        shownPage_ = TabSheetInput;
    }
    ShowStartPage(view.startPage);
    ApplyAppearance(*this, view.colorScheme);
    UpdateFileHistory();
    show();
    MainPageChange();
    MainPage->show();
}

void TWTallvaneForm::ShowStartPage(int startPage) {
    if (startPage == kStartReceipt) {
        SpBtnRInput->setChecked(true);
        InputPageControl->setCurrentWidget(TabSheetReceipt);
        return;
    }
    if (startPage != kStartCalendarMonth && startPage != kStartCalendarSixMonths)
        return; // the daily entry page, shown already
    SpBtnViewMonth1->setChecked(startPage == kStartCalendarMonth);
    SpBtnViewMonth6->setChecked(startPage == kStartCalendarSixMonths);
    const QSignalBlocker quiet(MainPage);
    MainPage->setCurrentWidget(TabSheetCalendar);
    shownPage_ = TabSheetCalendar;
}

void TWTallvaneForm::StoreTablesSpanPreference() {
    if (dzCARGO* book = CurrentBook()) {
        ViewSettings& view = book->GetViewSettings();
        view.tablesSpan = TagOf(BtnViewYear) >= TagOf(BtnViewMonth) ? 0 : 1;
        view.changed = 1;
    }
}

void TWTallvaneForm::ShowNoFileState() {
    setWindowTitle(Q(kNoBookCaption));
    SpBtnSInput->setChecked(true);
    MainPage->hide();
    PnlCalender->hide();
    PnlWatch->hide();
    PnlToday->clear();
    EnableFileActions(true);
    for (QAction* action : {ActionFileNew, ActionBackupRestore})
        action->setEnabled(IsBuilt(action));
    SetBookMenusVisible(false);
    ActiveGrid = nullptr;
    if (CurrentBook() != nullptr) {
        StoreTablesSpanPreference();
        CurrentBook()->Close();
        DeleteCurrentBook();
    }
    ApplyAppearance(*this, 0);
    UpdateFileHistory();
}

void TWTallvaneForm::ResetMainPages() {
    for (QLabel* bar : {wBar0, wBar1}) {
        bar->clear();
        bar->resize(0, bar->height());
    }
    {
        const QSignalBlocker quiet(MainPage);
        MainPage->setCurrentWidget(TabSheetInput);
        shownPage_ = TabSheetInput;
    }
    SpBtnSInput->setChecked(true);
    InputPageControl->setCurrentWidget(TabSheetSingleInpt);
    if (CurrentBook() != nullptr)
        MainPageChange();
}

// ---------------------------------------------------------------- recent files

void TWTallvaneForm::UpdateFileHistory() {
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
    if (!CloseBook(this))
        return;
    if (CurrentBook() != nullptr) {
        MainPage->hide();
        ResetMainPages();
    }
    ShowNoFileState();
    const std::vector<std::u16string>& recent = Process().settings.RecentFiles;
    if (tag < 0 || static_cast<std::size_t>(tag) >= recent.size())
        return;
    const std::u16string path = recent[static_cast<std::size_t>(tag)];
    if (OpenBookFile(this, path) > 0)
        ApplyOpenedBook();
    else
        UpdateFileHistory();
}

// ---------------------------------------------------------------- page switching

void TWTallvaneForm::CurrentPageChanged(int) {
    MainPageChanging(shownPage_);
    shownPage_ = MainPage->currentWidget();
    MainPageChange();
}

void TWTallvaneForm::ShowPage(QWidget* page) {
    MainPage->setCurrentWidget(page);
}

void TWTallvaneForm::MainPageChanging(QWidget* leaving) {
    dzCARGO* book = CurrentBook();
    if (leaving == TabSheetInput && book != nullptr && book->PendingReceiptLines().Count() > 0)
        ShowMessageBox(
            u"レシート入力データが残っています。\n\n一枚のレシートを全て入力したら、[レシート書込]"
            u"ボタンを押してください。\n書込まないとデータとして反映されません。",
            nullptr, kMessageInfo);
    if (leaving == TabSheetItem)
        ItemTreeView->clear();
}

void TWTallvaneForm::MainPageChange() {
    ActiveGrid = nullptr;
    for (QAction* action : {ActionPrint, ActionPrintPreView, ActionPrintSettings})
        action->setEnabled(false);
    LstMemoHistory->hide();
    PnlGoodsList->hide();
    SetDateButtons(SpBtnNowDay, BtnGoToday);
    if (CurrentBook() == nullptr)
        return;
    QWidget* page = MainPage->currentWidget();
    if (page == TabSheetInput)
        RefreshInputPage();
    else if (page == TabSheetView || page == TabSheetChart || page == TabSheetBudget)
        ShowCurrentDate(kDateModeYear);
    else if (page == TabSheetCalendar)
        ShowCurrentDate(kDateModeMonth);
}

void TWTallvaneForm::RefreshInputPage() {
    ShowCurrentDate(kDateModeDay);
    InputPageControlChange();
}

void TWTallvaneForm::InputPageControlChange() {
    if (InputPageControl->currentWidget() == TabSheetSingleInpt) {
        SpBtnSInput->setChecked(true);
        ActiveGrid = sInputGrid;
        SetTagOf(InputBtn, 10);
        sInputGrid->SetTopRow(1);
    } else {
        SpBtnRInput->setChecked(true);
        ActiveGrid = rInputGrid;
        SetTagOf(InputBtn, 0);
        if (dzCARGO* book = CurrentBook())
            ChkTaxRate->setChecked((book->GetViewSettings().receiptFlags & 1) != 0);
    }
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
    SpBtnLDay->hide();
    SpBtnNDay->hide();
    if (mode != 0)
        SetTagOf(captionButton_, mode);
    const int shownMode = TagOf(captionButton_);
    if (shownMode == kDateModeDay) {
        SpBtnLDay->show();
        SpBtnNDay->show();
    }
    captionButton_->setText(Q(DateModeCaption(*book, shownMode)));
    PnlCalender->adjustSize();
    FormResize();
    if (todayButton_ != nullptr) {
        const bool today = DateEqual(shownDate_, Today());
        todayButton_->setEnabled(!today);
        todayButton_->setToolTip(
            today ? Q(u"日付が｢今日｣でない時に点灯します。\n点灯したボタンを押すと今日に戻ります。")
                  : Q(u"今日に移動"));
    }
    TabSheetSingleInpt->setWindowTitle(Q(DailyTabCaption(*book)));
    SpBtnSInput->setText(TabSheetSingleInpt->windowTitle());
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
}

void TWTallvaneForm::SpBtnSelDateClick() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    TMDateForm& picker = MDateForm();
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

namespace {
// The right edge of the last menu caption shown in the menu bar.
int MenusRight(const QMenuBar& bar) {
    int right = 0;
    for (QAction* action : bar.actions())
        if (action->isVisible())
            right = std::max(right, bar.actionGeometry(action).right() + 1);
    return right;
}
} // namespace

void TWTallvaneForm::FormResize() {
    MainMenuBar->setGeometry(0, 0, PnlMenuBar->width(), PnlMenuBar->height());
    const QSize size = PnlCalender->sizeHint();
    // Centred in the bar, but never over a menu caption: at narrow widths
    // the navigation moves right of the menus.
    const int left =
        std::max((PnlMenuBar->width() - size.width()) / 2, MenusRight(*MainMenuBar) + kMenuGap);
    PnlCalender->setGeometry(left, (PnlMenuBar->height() - size.height()) / 2, size.width(),
                             size.height());
    PnlCalender->raise();
    if (LstMemoHistory->isVisible()) {
        const QPoint at = EditMemo->mapTo(this, QPoint(0, 0));
        LstMemoHistory->setGeometry(at.x(), at.y() - 1 - LstMemoHistory->height(),
                                    EditMemo->width(), LstMemoHistory->height());
    }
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
    if (watched == PnlMenuBar && event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TWTallvaneForm::UpdateWatchPanel() {
    // The book keeps no watch records yet: without one nothing is shown.
    if (CurrentBook() == nullptr || !PnlWatch->isVisible())
        return;
    for (QLabel* bar : {wBar0, wBar1}) {
        bar->clear();
        bar->resize(0, bar->height());
    }
}

void TWTallvaneForm::ActionViewCenterExecute() {
    QScreen* monitor = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (monitor == nullptr)
        return;
    showNormal();
    const QRect bounds = monitor->geometry();
    const int height = static_cast<int>(0.88 * bounds.height());
    int width = static_cast<int>(1.62 * height);
    if (width > bounds.width())
        width = static_cast<int>(0.8 * bounds.width());
    resize(width, height);
    move(bounds.left() + (bounds.width() - width) / 2,
         bounds.top() + (bounds.height() - height) / 2);
}

// ---------------------------------------------------------------- requests from outside

int TWTallvaneForm::WMCopyData(const std::u16string& path) {
    QWidget* active = QApplication::activeModalWidget();
    if (active == nullptr)
        active = QApplication::activeWindow();
    if (active != nullptr && active != this && active != netBankForm_.data()) {
        ShowMessageBox(u"ファイルの取込ができません。\n\n[" +
                           active->windowTitle().toStdU16String() +
                           u"]ダイアログを閉じて再度実行してください。",
                       nullptr, kMessageInfo);
        return 1;
    }
    if (CurrentBook() == nullptr)
        return 1;
    importOnStart_ = -1;
    if (!isMaximized())
        showNormal();
    raise();
    activateWindow();
    if (netBankForm_) {
        QMetaObject::invokeMethod(netBankForm_.data(), "WMImportFile", Qt::QueuedConnection,
                                  Q_ARG(QString, Q(path)));
        return 1;
    }
    // Every hand-over is imported in turn, even when the next arrives
    // before the import of the last one has started.
    handOvers_.push_back(path);
    QMetaObject::invokeMethod(this, &TWTallvaneForm::WMStartImport, Qt::QueuedConnection);
    return 1;
}

int TWTallvaneForm::WMStartImport() {
    if (handOvers_.empty())
        return 1;
    handedOverPath_ = handOvers_.front();
    handOvers_.pop_front();
    ActionImportNetBankExecute(this);
    return 1;
}

void TWTallvaneForm::ActionImportNetBankExecute(QObject*) {
    if (importOnStart_ == -1)
        emit statementImportRequested(Q(handedOverPath_));
}

int TWTallvaneForm::WMPreviewRequest(int wParam) {
    if (wParam != 0)
        ActionPrintExecute();
    else
        RenderPrintPage();
    return 1;
}

// The reports come with the print commands; until then no page draws.
void TWTallvaneForm::ActionPrintExecute() {}
void TWTallvaneForm::RenderPrintPage() {}

// ---------------------------------------------------------------- help and fonts

int TWTallvaneForm::HelpTopicOfPage(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= static_cast<int>(std::size(kPageHelpTopics)))
        return kDefaultHelpTopic;
    return kPageHelpTopics[pageIndex];
}

void TWTallvaneForm::FormHelp() {
    ShowContextHelp(HelpTopicOfPage(MainPage->currentIndex()));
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
