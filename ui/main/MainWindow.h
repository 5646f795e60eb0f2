#pragma once

#include "lib/PackedDate.h"
#include "ui/widgets/ColorSchemes.h"

#include <QMainWindow>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace zl {

enum class BookSettingsPage;
class BudgetPage;
class CalendarPage;
class ChartPage;
class AutoSave;
class EditCommands;
class EntryPage;
class FileCommands;
class Grid;
class ItemTreePage;
class NoticeCheck;
class Page;
class SettingsPage;
class ShoppingPage;
class TablesPage;
struct LayoutUnits;
struct ViewSettings;
class PrintCommands;
class StatementImportCommand;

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
    // Shows a page the way a click on its tab does.
    void ShowPage(QWidget* page);
    // Shows the daily entry page with its receipt input.
    void ShowReceiptInput();
    // The pages in the order of the page control.
    const std::vector<Page*>& Pages() const { return pages_; }
    // The shown page; null before the pages are built.
    Page* CurrentPage() const;
    // Before the book closes at the end of the run: the calendar's month
    // memo, when the calendar is shown, goes into the book.
    void StorePageEdits();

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
    // The entry search's phrase history goes into the book before it closes.
    void StoreSearchWords();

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
    // The statement import: the tool buttons statementImportButton_ and eMoneyButton_ open
    // their modes, anything else (the menu, the start-up, a hand-over) the file's.
    void ActionImportNetBankExecute(QObject* sender);
    void ActionPrintExecute();
    void RenderPrintPage();
    // The statement import dialog's window while it is open, else null.
    QWidget* OpenImportDialog() const;
    // The window's action under its form name ("ActionFixedEdit"); null
    // when there is none. How the command units find the actions they carry.
    QAction* ActionNamed(const char* name) const;
    const std::u16string& HandedOverPath() const { return handedOverPath_; }
    int ImportOnStart() const;

    // --- help and appearance ---
    static int HelpTopicOfPage(int pageIndex);
    void FormHelp();
    void CngFontSizeClick(QToolButton* button);
    void PnlFontSizeClick();
    void ActionViewCenterExecute();
    // The window moved to a screen of another scale: the layout units and
    // fonts follow it.
    void FormAfterMonitorDpiChanged();

    // The grid the edit, print and date commands work on: the shown page's;
    // null when none or with no book open.
    Grid* ActiveGrid() const;
    // The edit commands on the shown page's grid.
    EditCommands& Edits() const { return *editCommands_; }
    // The context of every connection to an application signal and the
    // parent of every application event filter that the window or one of
    // its parts makes: such a hook ends when the window's destruction
    // begins, before any page goes.
    QObject& ApplicationHooks() { return applicationHooks_; }
    // The maker's notice: its check and the daily page's notice line.
    NoticeCheck& Notices() const { return *notices_; }
    // The font-size button marked current; null before the first appearance.
    QToolButton* MarkedSizeButton() const { return markedSizeButton_; }
    // The window's own colours, fonts and, with `view`, the book's view
    // switches (Appearance).
    void ApplyWindowAppearance(const ColorScheme& scheme, const ViewSettings* view);
    // The tool bar's and the today button's glyphs at the layout units' sizes.
    void SizeButtonGlyphs(const LayoutUnits& units);
    // The month view's menu check follows the book's setting.
    void SetMonthViewChecked(bool on);
    // The pages hidden while the book is being closed.
    void HidePages();
    // The pages that show what an import or a fixed-charge entry adds: the
    // daily entry sub-page, the tables and the chart.
    bool DailyOrSummaryShown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Font-size button marked current.
    QToolButton* markedSizeButton_ = nullptr;

    // --- controls: each carries its form name as objectName ---
    QWidget* menuBarPanel_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QFrame* dateNavigation_ = nullptr;
    QToolButton* previousMonthButton_ = nullptr;
    QToolButton* previousDayButton_ = nullptr;
    QToolButton* currentDateButton_ = nullptr;
    QToolButton* nextDayButton_ = nullptr;
    QToolButton* nextMonthButton_ = nullptr;
    QToolButton* goTodayButton_ = nullptr;
    QLabel* todayLabel_ = nullptr;
    QToolBar* mainToolBar_ = nullptr;
    QToolButton* statementImportButton_ = nullptr;
    QToolButton* eMoneyButton_ = nullptr;
    QFrame* watchPanel_ = nullptr;
    QFrame* watchBarPanel0_ = nullptr;
    QFrame* watchBarPanel1_ = nullptr;
    QLabel* watchBar0_ = nullptr;
    QLabel* watchBar1_ = nullptr;
    QFrame* fontSizePanel_ = nullptr;
    QToolButton* systemFontButton_ = nullptr;
    QToolButton* smallFontButton_ = nullptr;
    QToolButton* mediumFontButton_ = nullptr;
    QToolButton* largeFontButton_ = nullptr;

    QTabWidget* mainPages_ = nullptr;

    // --- actions ---
    QAction* fileOpenAction_ = nullptr;
    QAction* fileSaveAction_ = nullptr;
    QAction* fileSaveAsAction_ = nullptr;
    QAction* fileNewAction_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* printPreviewAction_ = nullptr;
    QAction* printSettingsAction_ = nullptr;
    QAction* importAction_ = nullptr;
    QAction* importGoodsAction_ = nullptr;
    QAction* importCreateNewAction_ = nullptr;
    QAction* importEventAction_ = nullptr;
    QAction* importDiaryAction_ = nullptr;
    QAction* exportAction_ = nullptr;
    QAction* exportGoodsAction_ = nullptr;
    QAction* exportEventAction_ = nullptr;
    QAction* exportDiaryAction_ = nullptr;
    QAction* backupRestoreAction_ = nullptr;
    QAction* goodsCreateAction_ = nullptr;
    QAction* goodsCreateMyDocumentAction_ = nullptr;
    QAction* goodsCreateAllDocumentAction_ = nullptr;
    QAction* goodsRenewAction_ = nullptr;
    QAction* recentFileActions_[4] = {};
    QAction* exitAction_ = nullptr;
    QAction* inputTodayAction_ = nullptr;
    QAction* inputReceiptAction_ = nullptr;
    QAction* eventCreateAction_ = nullptr;
    QAction* eventDiaryAction_ = nullptr;
    QAction* fixedInputAction_ = nullptr;
    QAction* fixedEditAction_ = nullptr;
    QAction* importNetBankAction_ = nullptr;
    QAction* dailyInputAction_ = nullptr;
    QAction* tablesPageAction_ = nullptr;
    QAction* chartPageAction_ = nullptr;
    QAction* calendarPageAction_ = nullptr;
    QAction* shoppingPageAction_ = nullptr;
    QAction* viewMonthAction_ = nullptr;
    QAction* viewCenterAction_ = nullptr;
    QAction* viewEventAction_ = nullptr;
    QAction* viewTodayAction_ = nullptr;
    QAction* viewBalanceAction_ = nullptr;
    QAction* bookSettingsAction_ = nullptr;
    QAction* passwordAction_ = nullptr;
    QAction* environmentSettingsAction_ = nullptr;
    QAction* helpAction_ = nullptr;
    QAction* goWebSiteAction_ = nullptr;
    QAction* checkUpdateAction_ = nullptr;
    QAction* versionAction_ = nullptr;
    QAction* searchAction_ = nullptr;
    QAction* exportCsvAction_ = nullptr;
    QAction* showHistoryAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QAction* removeAction_ = nullptr;
    QAction* editAction_ = nullptr;
    QAction* calcBalanceAction_ = nullptr;
    QAction* moveUpAction_ = nullptr;
    QAction* moveDownAction_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* settingsMenu_ = nullptr;

    void ApplyViewSwitches(const ViewSettings& view);
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    QWidget* BuildDateNavigation();
    QWidget* BuildWatchPanel();
    QWidget* BuildFontSizePanel();
    void BuildPages();
    // The action carries out `command` from now on.
    void Carry(QAction* action, std::function<void()> command);
    void ActionSetExecute(BookSettingsPage page);
    void BuildCommandUnits();
    // The print, dialog, import and export commands.
    void ConnectCommands();
    void ShowDailyInput(QAction* action);
    void ShowPageQuietly(QWidget* page);
    void SwitchToPage(QWidget* page);
    void EnableFileActions(bool readOnly);
    void SetBookMenusVisible(bool visible);
    void ConnectCalendarPage();
    // The parts of the command set-up that reach a concrete page.
    void ConnectNoticeLine();
    void ConnectSettingsPage();
    void ShowSearch();
    void CurrentPageChanged(int index);
    bool KeepPageForItsOpenEdit();
    void SetCurrentBookDate(PackedDate date);
    void ShowStartPage(int startPage);
    void WatchScreenScale();
    bool OtherModalWindowOpen() const;
    void HandOverWaitingFiles();

    QLabel* wBarCaption0_ = nullptr;
    QLabel* wBarCaption1_ = nullptr;
    QToolButton* captionButton_ = nullptr;
    QToolButton* todayButton_ = nullptr;
    PackedDate shownDate_ = 0;
    QWidget* shownPage_ = nullptr;
    EntryPage* entryPage_ = nullptr;
    TablesPage* tablesPage_ = nullptr;
    ChartPage* chartPage_ = nullptr;
    CalendarPage* calendarPage_ = nullptr;
    ShoppingPage* shoppingPage_ = nullptr;
    BudgetPage* budgetPage_ = nullptr;
    ItemTreePage* itemTreePage_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    EditCommands* editCommands_ = nullptr;
    AutoSave* autoSave_ = nullptr;
    std::vector<Page*> pages_;
    std::unique_ptr<FileCommands> fileCommands_;
    std::unique_ptr<PrintCommands> printCommands_;
    std::unique_ptr<StatementImportCommand> importCommand_;
    NoticeCheck* notices_ = nullptr;
    std::deque<std::u16string> handOvers_;
    // Hand-overs that came while another modal window was open, and the
    // timer that looks for it to close.
    std::deque<std::u16string> handOversBehindModal_;
    QTimer modalWatch_;
    std::u16string handedOverPath_;
    // A member, so it goes before the window's children do: a page's grid
    // that has the keyboard gives it up while it is destroyed, and that focus
    // change must not reach a slot of the half-destroyed window.
    QObject applicationHooks_;
};

} // namespace zl
