// The main window's actions, menus, tool bar, date navigation and the panels
// of the indicators and the font size: built once, before the pages.
#include "ui/main/MainWindow.h"

#include "store/book/dzCargo.h"
#include "ui/main/BuiltActions.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/DateNavigation.h"
#include "ui/widgets/FittedText.h"
#include "ui/widgets/FormHelpers.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ImageCollection.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zl {
namespace {

// Returns the icon at this index in one of the shared lists of the image form singleton.
QIcon ListIcon(ImageListId list, int index) {
    return TImageForm::Instance().List(list).Icon(index);
}

} // namespace

// ---------------------------------------------------------------- actions

void TWTallvaneForm::BuildActions() {
    // Each action carries its form name as objectName, as the controls do.
    auto make = [this](const char* name, const char16_t* caption, QKeySequence shortcut = {}) {
        // Each action is owned by the window and starts disabled; only those later passed to
        // SetBuilt and enabled respond unless other code enables them.
        auto* action = new QAction(QText(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        // An application-wide context makes the key work in every window of the application; undo,
        // copy and paste are narrowed further down.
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
    // Four recent-file entries, ActionFH1 to ActionFH4, start hidden but enabled. Each passes its
    // one-based number to ActionFH1Execute, so the entry at index 2 calls ActionFH1Execute(3).
    for (int n = 0; n < 4; ++n) {
        QAction*& entry = recentFileActions_[n];
        // The object name is set just below; the caption starts empty.
        entry = make("", u"");
        entry->setObjectName(QStringLiteral("ActionFH%1").arg(n + 1));
        entry->setVisible(false);
        SetBuilt(entry);
        entry->setEnabled(true);
        connect(entry, &QAction::triggered, this, [this, n] { ActionFH1Execute(n + 1); });
    }
    exitAction_ = make("ActionExit", u"終了(&X)");
    // F3 here and F4 on the next action reach the daily input from anywhere in the application.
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
    // This is the only checkable action built here.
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
    SetHint(exportCsvAction_, u"CSV形式でエクスポート|表示している表をCSV形式で保存します。");
    showHistoryAction_ =
        make("ActionShowHisory", u"家計簿の履歴を表示", QKeySequence(Qt::CTRL | Qt::Key_H));
    undoAction_ = make("ActionUndo", u"元に戻す(&U)", QKeySequence(Qt::CTRL | Qt::Key_Z));
    copyAction_ = make("ActionCopy", u"コピー(&C)", QKeySequence(Qt::CTRL | Qt::Key_C));
    pasteAction_ = make("ActionPaste", u"貼り付け(&P)", QKeySequence(Qt::CTRL | Qt::Key_V));
    removeAction_ = make("ActionRemove", u"削除", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    editAction_ = make("ActionEdit", u"編集(&E)", QKeySequence(Qt::CTRL | Qt::Key_E));
    calcBalanceAction_ = make("ActionCalcBalance", u"残高調整額の再計算(&B)");
    moveUpAction_ = make("ActionMoveUp", u"上へ移動");
    moveUpAction_->setToolTip(QText(u"データを一つ上へ移動します。同一日付内で移動できます。"));
    moveDownAction_ = make("ActionMoveDown", u"下へ移動");
    moveDownAction_->setToolTip(QText(u"データを一つ下へ移動します。同一日付内で移動できます。"));
    // The edit commands act on the grids while their own texts keep the
    // clipboard keys.
    for (QAction* action : {undoAction_, copyAction_, pasteAction_})
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // The commands this window carries out itself.
    for (QAction* action : {exitAction_, fileSaveAction_, dailyInputAction_, inputTodayAction_,
                            inputReceiptAction_, tablesPageAction_, chartPageAction_,
                            calendarPageAction_, shoppingPageAction_, viewCenterAction_}) {
        // Only these ten actions and the recent-file entries are built and enabled here; every
        // other action stays disabled until enabled elsewhere.
        SetBuilt(action);
        action->setEnabled(true);
    }
    // Exit goes through QWidget::close, so the window's own close handling runs just as it does
    // for the title bar button.
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);
    // Save looks up the book when triggered, so it does nothing while no book is open.
    connect(fileSaveAction_, &QAction::triggered, this, [] {
        if (dzCARGO* book = CurrentBook())
            book->SaveBook(true);
    });
    // The three input actions share one handler, which receives the action that fired and can
    // therefore tell them apart.
    for (QAction* action : {dailyInputAction_, inputTodayAction_, inputReceiptAction_})
        connect(action, &QAction::triggered, this, [this, action] { ShowDailyInput(action); });
    connect(viewCenterAction_, &QAction::triggered, this, &TWTallvaneForm::ActionViewCenterExecute);
}

// Every entry is an action made by BuildActions, so BuildActions must run before this method.
void TWTallvaneForm::BuildMenus() {
    QMenu* file = menuBar_->addMenu(QText(u"ファイル(&F)"));
    file->addActions({fileOpenAction_, fileSaveAction_, fileSaveAsAction_, fileNewAction_});
    file->addSeparator();
    file->addActions({printAction_, printPreviewAction_, printSettingsAction_});
    file->addSeparator();
    // The import, export, backup and goods-file submenus are created inline and belong to the File
    // menu.
    file->addMenu(QText(u"インポート(&I)"))
        ->addActions({importAction_, importGoodsAction_, importCreateNewAction_, importEventAction_,
                      importDiaryAction_});
    file->addMenu(QText(u"エクスポート(&E)"))
        ->addActions({exportAction_, exportGoodsAction_, exportEventAction_, exportDiaryAction_});
    file->addMenu(QText(u"バックアップ(&B)"))->addAction(backupRestoreAction_);
    file->addMenu(QText(u"品名ファイルの管理(&H)"))
        ->addActions({goodsCreateAction_, goodsCreateMyDocumentAction_,
                      goodsCreateAllDocumentAction_, goodsRenewAction_});
    file->addSeparator();
    // Hidden recent entries take no room, so the block between the two separators shrinks to
    // whatever entries are visible.
    for (QAction* entry : recentFileActions_)
        file->addAction(entry);
    file->addSeparator();
    file->addAction(exitAction_);

    // Edit, View and Settings are kept in members and given object names; File and Help are not
    // kept.
    editMenu_ = menuBar_->addMenu(QText(u"編集(&E)"));
    editMenu_->setObjectName(QStringLiteral("MenuEdit"));
    editMenu_->addActions({inputTodayAction_, inputReceiptAction_});
    editMenu_->addSeparator();
    editMenu_->addActions({eventCreateAction_, eventDiaryAction_});
    editMenu_->addSeparator();
    editMenu_->addActions({fixedInputAction_, fixedEditAction_});
    editMenu_->addSeparator();
    editMenu_->addAction(importNetBankAction_);

    viewMenu_ = menuBar_->addMenu(QText(u"表示(&V)"));
    viewMenu_->setObjectName(QStringLiteral("MenuView"));
    viewMenu_->addActions({dailyInputAction_, tablesPageAction_, chartPageAction_,
                           calendarPageAction_, shoppingPageAction_});
    viewMenu_->addSeparator();
    // The month view toggle sits alone in its own submenu.
    viewMenu_->addMenu(QText(u"家計簿をつけるページ(&I)"))->addAction(viewMonthAction_);
    viewMenu_->addAction(viewCenterAction_);
    viewMenu_->addSeparator();
    viewMenu_->addActions({viewEventAction_, viewTodayAction_, viewBalanceAction_});

    settingsMenu_ = menuBar_->addMenu(QText(u"設定(&S)"));
    settingsMenu_->setObjectName(QStringLiteral("MenuSettings"));
    settingsMenu_->addAction(bookSettingsAction_);
    settingsMenu_->addAction(passwordAction_);
    settingsMenu_->addSeparator();
    settingsMenu_->addAction(environmentSettingsAction_);

    QMenu* help = menuBar_->addMenu(QText(u"ヘルプ(&H)"));
    help->addActions({helpAction_, goWebSiteAction_, checkUpdateAction_});
    help->addSeparator();
    help->addAction(versionAction_);

    // Reached by shortcut or tool button only.
    addActions({searchAction_, exportCsvAction_, showHistoryAction_, undoAction_, copyAction_,
                pasteAction_, removeAction_, editAction_, calcBalanceAction_, moveUpAction_,
                moveDownAction_});
}

// The icons are set on existing actions, so this too needs BuildActions first; an action's icon
// also appears beside its menu entry.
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
    // The two import buttons are widgets, not actions. Both start disabled and show their text
    // beside an icon taken from the second main list.
    statementImportButton_ = MakeNavButton(mainToolBar_, "ImpWebBtn", u"明細取込");
    statementImportButton_->setToolTip(
        QText(u"オンラインバンク明細表の取込|オンラインバンク電子明細表を取り込みます("
              u"ゆうちょ銀行、三菱UFJ銀行、三井住友銀行等、CSV形式対応銀行)。"));
    statementImportButton_->setEnabled(false);
    statementImportButton_->setIcon(ListIcon(ImageListId::MainImgListMain32, 9));
    statementImportButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    eMoneyButton_ = MakeNavButton(mainToolBar_, "BtnEMoney", u"電子マネー");
    eMoneyButton_->setToolTip(
        QText(u"電子マネーの履歴取込|"
              u"電子マネーの使用履歴を取り込みます。交通系カードでは乗下車駅名の取り"
              u"込みもできます(一部の交通機関を除く)。"));
    eMoneyButton_->setEnabled(false);
    eMoneyButton_->setIcon(ListIcon(ImageListId::MainImgListMain32, 10));
    eMoneyButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    mainToolBar_->addWidget(statementImportButton_);
    mainToolBar_->addWidget(eMoneyButton_);
    // The expanding spacer pushes the today label and the font size panel to the right end of the
    // bar.
    auto* spacer = new QWidget(mainToolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mainToolBar_->addWidget(spacer);
    todayLabel_ = Named(new QLabel(mainToolBar_), "PnlToday");
    mainToolBar_->addWidget(todayLabel_);
    // The font size panel is built here and placed on the tool bar.
    mainToolBar_->addWidget(BuildFontSizePanel());
}

// The strip is parented to the menu bar panel and returned for the caller to place; the date
// button starts without text.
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
    // The arrows take four consecutive list indices starting at 3, in array order: previous month
    // 3, previous day 4, next day 5, next month 6. Reordering the array changes which glyph each
    // button shows.
    for (int n = 0; n < 4; ++n) {
        arrows[n]->setIcon(ListIcon(ImageListId::MainImgListCtrl, 3 + n));
        arrows[n]->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    goTodayButton_->setIcon(TImageForm::Instance().Image(ImageCollectionId::Ctrl, u"LED"));
    goTodayButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    previousMonthButton_->setToolTip(QText(u"前へ"));
    nextMonthButton_->setToolTip(QText(u"次へ"));
    previousDayButton_->setToolTip(QText(u"前日"));
    nextDayButton_->setToolTip(QText(u"翌日"));
    // Buttons go into the row in the listed order, which is their order on screen.
    for (QWidget* w :
         {static_cast<QWidget*>(previousMonthButton_), static_cast<QWidget*>(previousDayButton_),
          static_cast<QWidget*>(currentDateButton_), static_cast<QWidget*>(nextDayButton_),
          static_cast<QWidget*>(nextMonthButton_), static_cast<QWidget*>(goTodayButton_)})
        row->addWidget(w);
    // Every handler checks for an open book itself, so the buttons stay live without a book.
    connect(previousMonthButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnLMonthClick);
    connect(nextMonthButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNMonthClick);
    connect(previousDayButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnLDayClick);
    connect(nextDayButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNDayClick);
    connect(currentDateButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnSelDateClick);
    connect(goTodayButton_, &QToolButton::clicked, this, &TWTallvaneForm::SpBtnNowClick);
    return dateNavigation_;
}

// Two rows, each a frame holding a bar label; the bars start zero wide and 20 high, and
// UpdateWatchPanel later changes only their widths.
QWidget* TWTallvaneForm::BuildWatchPanel() {
    watchPanel_ = MakePanel(this, "PnlWatch");
    // Two 20-pixel rows plus the 1-pixel spacing: 20 + 1 + 20 = 41.
    watchPanel_->setFixedHeight(41);
    auto* column = new QVBoxLayout(watchPanel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    // The tuples hold pointers to the member fields, so writing through them sets watchBarPanel0_,
    // watchBar0_ and the rest.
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
    // Events of the first bar panel and of the whole panel reach this window's eventFilter; the
    // first bar panel's width is the one UpdateWatchPanel measures.
    watchBarPanel0_->installEventFilter(this);
    watchPanel_->installEventFilter(this);
    // Starts hidden, and UpdateWatchPanel does nothing while the panel is hidden.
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
    // The three size buttons carry tags 9, 11 and 12.
    SetTagOf(smallFontButton_, 9);
    SetTagOf(mediumFontButton_, 11);
    SetTagOf(largeFontButton_, 12);
    row->addWidget(systemFontButton_);
    // Only the three size buttons are connected, each passing itself to CngFontSizeClick; the
    // system font button gets no handler here.
    for (QToolButton* button : {smallFontButton_, mediumFontButton_, largeFontButton_}) {
        row->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, button] { CngFontSizeClick(button); });
    }
    return fontSizePanel_;
}

} // namespace zl
