#pragma once

#include "lib/PackedDate.h"

#include <QMainWindow>
#include <QPointer>

#include <deque>
#include <string>

class QAction;
class QCheckBox;
class QChartView;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace zl {

class Grid;

// The main window: the page control with every page, the menus and tool
// bars, the date caption and its navigation, the watch panel and the
// requests that reach the window from outside. It runs with no book open
// and with the current book.
class TWTallvaneForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TWTallvaneForm(QWidget* parent = nullptr);
    ~TWTallvaneForm() override;

    // --- pages ---
    void MainPageChange();
    // Leaving `leaving`; never forbids the change.
    void MainPageChanging(QWidget* leaving);
    void RefreshInputPage();
    void InputPageControlChange();
    // Shows a page the way a click on its tab does.
    void ShowPage(QWidget* page);

    // --- the book ---
    // The window for the current book (title, menus, appearance, pages).
    void ApplyOpenedBook();
    // The window without a book: pages and date navigation hidden, only the
    // commands that need no book.
    void ShowNoFileState();
    // Empties the pages' lists and shows the daily entry page, before
    // another book is opened.
    void ResetMainPages();
    // The tables page's span used more often since the book was opened
    // becomes the book's preference.
    void StoreTablesSpanPreference();

    // --- recent files ---
    // The File menu's four recent-file entries from the recent-file list.
    void UpdateFileHistory();
    // Opens the recent file of entry `tag` (1 to 4), closing the open book.
    void ActionFH1Execute(int tag);

    // --- date caption and navigation ---
    void SetDateButtons(QToolButton* caption, QToolButton* today);
    void ShowCurrentDate(int mode);
    void RefreshAfterDateChange();
    void SpBtnSelDateClick();
    // The date picker's answer.
    void FormDblClick(PackedDate picked);
    void SpBtnLMonthClick();
    void SpBtnNMonthClick();
    void SpBtnNowClick();
    void SpBtnLDayClick();
    void SpBtnNDayClick();
    PackedDate ShownDate() const { return shownDate_; }
    int DateMode() const;

    void UpdateWatchPanel();
    void FormResize();

    // --- requests from outside ---
    // A statement file handed over by a second instance; 1 in every case.
    int WMCopyData(const std::u16string& path);
    // Runs the import of the next handed-over file; 1.
    int WMStartImport();
    // The print preview's request: non-zero prints, zero draws the page; 1.
    int WMPreviewRequest(int wParam);
    void ActionImportNetBankExecute(QObject* sender);
    void ActionPrintExecute();
    void RenderPrintPage();
    // The statement import dialog while it is open; it takes handed-over
    // files through its slot WMImportFile(QString).
    void SetNetBankForm(QWidget* dialog) { netBankForm_ = dialog; }
    const std::u16string& HandedOverPath() const { return handedOverPath_; }
    int ImportOnStart() const { return importOnStart_; }

    // --- help and appearance ---
    static int HelpTopicOfPage(int pageIndex);
    void FormHelp();
    void CngFontSizeClick(QToolButton* button);
    void PnlFontSizeClick();
    void ActionViewCenterExecute();
    // The window moved to a screen of another scale: the layout units and
    // fonts follow it.
    void FormAfterMonitorDpiChanged();

    // The grid the edit, print and date commands work on; null when none.
    Grid* ActiveGrid = nullptr;
    // Font-size button marked current.
    QToolButton* MarkedSizeButton = nullptr;

    // --- controls ---
    QWidget* PnlMenuBar;
    QMenuBar* MainMenuBar;
    QFrame* PnlCalender;
    QToolButton* SpBtnLManth;
    QToolButton* SpBtnLDay;
    QToolButton* SpBtnNowDay;
    QToolButton* SpBtnNDay;
    QToolButton* SpBtnNMonth;
    QToolButton* BtnGoToday;
    QLabel* PnlToday;
    QToolBar* ToolBarMain;
    QToolButton* ImpWebBtn;
    QToolButton* BtnEMoney;
    QFrame* PnlWatch;
    QFrame* PnlwBar0;
    QFrame* PnlwBar1;
    QLabel* wBar0;
    QLabel* wBar1;
    QFrame* PnlFontSize;
    QToolButton* SpBtnFon0;
    QToolButton* SpBtnFon1;
    QToolButton* SpBtnFon2;
    QToolButton* SpBtnFon3;

    QTabWidget* MainPage;
    QWidget* TabSheetInput;
    QWidget* TabSheetView;
    QWidget* TabSheetChart;
    QWidget* TabSheetCalendar;
    QWidget* TabSheetShoping;
    QWidget* TabSheetBudget;
    QWidget* TabSheetItem;
    QWidget* TabSheetSettings;

    // entry pages
    QToolButton* SpBtnSInput;
    QToolButton* SpBtnRInput;
    QStackedWidget* InputPageControl;
    QWidget* TabSheetSingleInpt;
    QWidget* TabSheetReceipt;
    Grid* ItmGrid;
    Grid* GoodsGrid;
    Grid* AccountGrid;
    Grid* sInputGrid;
    Grid* TotalGrid;
    QPushButton* BtnSum;
    QLabel* PnlSpeed;
    QFrame* PnlrTop;
    Grid* ItemGrid;
    Grid* rGoodsGrid;
    Grid* rInputGrid;
    QFrame* PnlrBtm;
    QLineEdit* EditRTotal;
    QPushButton* BtnWriteRecipt;
    QCheckBox* ChkTaxRate;
    QPushButton* BtnSetTax;
    QFrame* PnlSetSum;
    QFrame* sInputPanel;
    QFrame* InputPanel;
    QLineEdit* EditGoods;
    QPushButton* BtnSelectGoods;
    QPushButton* InputSearchBtn;
    QLineEdit* EditMoney;
    QPushButton* BtnMoney;
    QLineEdit* EditValue;
    QPushButton* BtnValue;
    QToolButton* BtnCalc;
    QLineEdit* EditMemo;
    QPushButton* BtnMemo;
    QPushButton* BtnAccount;
    QPushButton* BtnShop;
    QPushButton* BtnSetGroup;
    QPushButton* InputBtn;
    QLabel* LblMes0;
    QListWidget* LstMemoHistory;
    QFrame* PnlGoodsList;
    QLineEdit* EditText;

    // tables page
    QListWidget* ListSelBox;
    QToolButton* SpBtn11;
    QToolButton* SpBtn12;
    QToolButton* SpBtn13;
    QToolButton* BtnList;
    QToolButton* BtnFind;
    QToolButton* BtnGroup;
    QToolButton* BtnViewYear;
    QToolButton* BtnViewMonth;
    QLabel* PnlListTitle;
    QLineEdit* EditFind;
    QPushButton* BtnNewFind;
    QLabel* LinkFind;
    Grid* ViewGrid;
    Grid* ListGrid;

    // chart page
    QChartView* Chart1;
    QChartView* Chart2;
    QLabel* LblChExplain;
    QRadioButton* RadioChartType;
    QToolButton* BtnChYear;
    QToolButton* BtnChMonth;

    // calendar page
    QToolButton* SpBtnViewMonth1;
    QToolButton* SpBtnViewMonth6;
    Grid* CalGrid;
    QPlainTextEdit* CalMemo;

    // shopping list page
    Grid* SelectShopingGrid;
    Grid* ShopingListGrid;
    QPushButton* AddListSpBtn;
    QPushButton* SpBtnNewList;

    // budget page
    QFrame* BudgetPanel;
    Grid* BgtGrid;

    // item-name tree page
    QFrame* tvPanel;
    QTreeWidget* ItemTreeView;
    QLineEdit* EditNodeName;
    QPushButton* ItemNameCngBtn;
    QLabel* Label6;
    QLabel* Label15;
    QLabel* Label12;

    // settings page
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* SettingEnvBtn;
    QPushButton* BitBtn4;
    QPushButton* SetPassWordBtn;

    // --- actions ---
    QAction* ActionFileOpen;
    QAction* ActionFileSave;
    QAction* ActionFileSaveAs;
    QAction* ActionFileNew;
    QAction* ActionPrint;
    QAction* ActionPrintPreView;
    QAction* ActionPrintSettings;
    QAction* ActionImport;
    QAction* ActionImportGoods;
    QAction* ActionImportCreateNew;
    QAction* ActionImportEvent;
    QAction* ActionImportDiary;
    QAction* ActionExport;
    QAction* ActionExportGoods;
    QAction* ActionExportEvent;
    QAction* ActionExportDiary;
    QAction* ActionBackupRestore;
    QAction* ActionGoodsCreate;
    QAction* ActionGoodsCreateMyDocument;
    QAction* ActionGoodsCreateAllDocument;
    QAction* ActionGoodsReNew;
    QAction* ActionFH[4];
    QAction* ActionExit;
    QAction* ActionInputToday;
    QAction* ActionInputRecipt;
    QAction* ActionEventCreate;
    QAction* ActionEventDiary;
    QAction* ActionFixedInput;
    QAction* ActionFixedEdit;
    QAction* ActionImportNetBank;
    QAction* ActionInput;
    QAction* ActionView2;
    QAction* ActionView3;
    QAction* ActionView4;
    QAction* ActionViewSList;
    QAction* ActionViewMonth;
    QAction* ActionViewCenter;
    QAction* ActionViewEvent;
    QAction* ActionViewToday;
    QAction* ActionViewValance;
    QAction* ActionSet;
    QAction* ActionPassWord;
    QAction* ActionSetEnv;
    QAction* ActionHelp;
    QAction* ActionGoWebSite;
    QAction* ActionCheckUpdate;
    QAction* ActionVersion;
    QAction* ActionSearch;
    QAction* ActionExportCsv;
    QAction* ActionShowHisory;
    QAction* ActionUndo;
    QAction* ActionCopy;
    QAction* ActionPaste;
    QAction* ActionRemove;
    QAction* ActionEdit;
    QAction* ActionCalcBalance;
    QAction* ActionMoveUp;
    QAction* ActionMoveDown;
    QMenu* MenuEdit;
    QMenu* MenuView;
    QMenu* MenuSettings;

signals:
    // The statement import was asked for a handed-over file.
    void statementImportRequested(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    QWidget* BuildDateNavigation();
    QWidget* BuildWatchPanel();
    QWidget* BuildFontSizePanel();
    void BuildPages();
    QWidget* BuildInputPage();
    QWidget* BuildDailyPage();
    QWidget* BuildReceiptPage();
    QWidget* BuildInputPanel();
    QWidget* BuildViewPage();
    QWidget* BuildChartPage();
    QWidget* BuildCalendarPage();
    QWidget* BuildShoppingPage();
    QWidget* BuildBudgetPage();
    QWidget* BuildItemPage();
    QWidget* BuildSettingsPage();
    void EnableFileActions(bool readOnly);
    void SetBookMenusVisible(bool visible);
    void CurrentPageChanged(int index);
    void SetCurrentBookDate(PackedDate date);
    void ShowStartPage(int startPage);
    void WatchScreenScale();

    QToolButton* captionButton_ = nullptr;
    QToolButton* todayButton_ = nullptr;
    PackedDate shownDate_ = 0;
    QWidget* shownPage_ = nullptr;
    QPointer<QWidget> netBankForm_;
    std::deque<std::u16string> handOvers_;
    std::u16string handedOverPath_;
    int importOnStart_ = 0;
};

} // namespace zl
