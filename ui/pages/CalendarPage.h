#pragma once

#include "store/book/CalendarLayout.h"
#include "store/records/BookChanges.h"
#include "ui/pages/Page.h"
#include "ui/widgets/Hints.h"

#include <QPoint>

#include <array>
#include <optional>
#include <vector>

class QAction;
class QFrame;
class QMenu;
class QPainter;
class QToolButton;

namespace zl {

class CalendarGrid;
class TextBox;
class WrappingToolBar;
struct GridCell;
struct M_TAG;

// The calendar page: the book's days as one month in weeks or as six months
// side by side, with holidays, observances, solar terms, anniversaries,
// personal holidays, plans and diary marks in the book's calendar colours;
// plans added, renamed, moved and removed on the grid; one memo per month.
class CalendarPage : public Page, public BookListener {
    Q_OBJECT
public:
    static constexpr int kPlanMenuItems = 21;
    static constexpr int kMemoPanelTopRow = 21;
    static constexpr int kHelpTopic = 510;

    explicit CalendarPage(QWidget* parent = nullptr);
    ~CalendarPage() override;

    // The book the page shows (null: none); the page follows its changes.
    void SetBook(dzCARGO* book) override;
    void BookGone() override { SetBook(nullptr); }
    int CaptionMode() const override { return DateMode(); }
    void Enter() override { RefreshCalendarPage(); }
    void Leave() override { LeaveCalendarPage(); }
    void StoreEdits() override { CalMemoExit(); }
    BookSettingsPage SettingsPageAsked() const override;
    void CurrentDateChanged() override { CalGridClick(); }
    Grid* ActiveGrid() const override { return grid_; }
    // One month or six months down, as the book's start page names them.
    void ShowSpan(bool sixMonths);
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font) override;
    // The main window's commands on the page's tool bar: the new-plan
    // command first, then the others in order.
    void SetToolBarActions(QAction* newPlan, const QList<QAction*>& commands);
    // The main window's commands at the top of the pop-up menu (null: a separator).
    void SetMenuActions(const QList<QAction*>& commands);

    // Showing the page: the view whose button is down, from the current date.
    void RefreshCalendarPage();
    // Fills the view whose button is down again.
    void RedrawCalendar();
    // Leaving the page: the per-plan menu items hidden, the memo stored.
    void LeaveCalendarPage();
    // The main window's date navigation moved the current date.
    void CalGridClick();
    // Stores the month memo when it was changed.
    void CalMemoExit();
    // Deletes the plan or personal holiday of the pressed cell after the
    // store's question.
    void CalRemoveSpBtnClick();

    const CalendarLayout& Layout() const { return layout_; }
    int ViewKind() const;
    // The cell of the last press (also moved by the keys); {-1, -1} for none.
    QPoint MouseCell() const { return mouseCell_; }
    // The plan or personal holiday of the pressed cell, or null.
    M_TAG* SelectedPlan() const;
    // The date mode of the view shown: 10 the month, 60 six months.
    int DateMode() const;

    // The window's commands on the plan or personal holiday of the pressed cell.
    EditCommandState EditState() const override;
    QWidget* CommandControl() const override;
    void UndoCommand() override;
    void CopyCommand() override;
    void PasteCommand() override;
    void EditCommand() override;
    void RemoveCommand() override;
    // The month calendar or the six-month schedule, as the page shows.
    bool Prints() const override { return true; }
    std::optional<Report> PrintedReport() override;
    // The title of the print job of the calendar shown.
    std::u16string PrintJobTitle() const;

signals:
    // The page asks for the date caption in a date mode (10 month, 60 six months).
    void dateCaptionRequested(int mode);
    // The page made another day the book's current date.
    void currentDateChanged();
    // The diary of the current date is asked for (a double-click on its weather icon).
    void diaryRequested();

protected:
    void BookChanged(const BookChange& change) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CalendarGrid;
    // --- controls ---
    WrappingToolBar* toolBar_;      // CalToolBar
    QToolButton* monthButton_;      // SpBtnViewMonth1
    QToolButton* sixMonthButton_;   // SpBtnViewMonth6
    QToolButton* quickAddButton_;   // CalAddSpBtn
    QToolButton* newPlanButton_;    // CalNewSpBtn
    QToolButton* editPlanButton_;   // CalEditSpBtn
    QToolButton* removePlanButton_; // CalRemoveSpBtn
    QToolButton* helpButton_;
    Grid* grid_;                  // CalGrid
    QFrame* memoPanel_;           // PnlCalMemo
    TextBox* memo_;               // CalMemo
    QToolButton* memoUpButton_;   // CalMemoUpBtn
    QToolButton* memoDownButton_; // CalMemoDnBtn
    QMenu* popupMenu_;            // PopupMenuCal
    std::array<QAction*, kPlanMenuItems> planMenuItems_{};

    void BuildToolBar();
    void BuildMemoPanel();
    void PlanSpBtnClick();
    void FillMonthCalendar();
    void FillSixMonthCalendar();
    void ShowLayout();
    void TabSheetCalendarResize();
    void LayOutMonthView();
    void LayOutSixMonthView();
    void PlaceMemoPanel();
    void CalMemoUpBtnClick();
    void CalMemoDnBtnClick();
    void CalMemoEnter();
    void CalAddSpBtnClick();
    void CalEditSpBtnClick();
    void popEditPlanClick(QAction* item);
    void FillPlanMenu(const DayInfo& day);
    void HidePlanMenuItems();

    // grid events
    void CalGridMouseDown(Qt::MouseButton button, const QPoint& at, const QPoint& globalAt);
    void CalGridMouseMove(const QPoint& at);
    void CalGridMouseUp(const QPoint& at);
    void CalGridDblClick();
    std::optional<CellHint> CalGridHint(const QPoint& at);
    QRect DayBlockRect(int col, int row) const;
    bool CalGridKeyDown(int key);
    void CalGridKeyUp();
    bool CalGridDragOver();
    void CalGridDragDrop(const QPoint& cell);
    void OpenPlanEditor(int col, int row, const QString& text);
    void CommitCalendarEdit(int col, int row, const QString& text);
    void CloseEditor();
    void SelectDay(const DayInfo& day);
    void RefreshLater();

    // drawing
    void CalGridDrawCell(QPainter& painter, const GridCell& cell);
    void DrawSixMonthCell(QPainter& painter, const GridCell& cell, const DayInfo* day);
    void DrawMonthCell(QPainter& painter, const GridCell& cell, const DayInfo* day);
    void DrawMonthDayRow(QPainter& painter, const GridCell& cell, const DayInfo& day, QRect area);
    // Draws the day's weather icon at the right of the area, keeping its x
    // range for the presses; gives the room left.
    QRect DrawDiaryIcon(QPainter& painter, const DayInfo& day, QRect area);
    QRect DrawSeasonalDay(QPainter& painter, const DayInfo& day, QRect area, int gap);
    int DayIndex(const DayInfo& day) const;

    CalendarLayout layout_;
    QPoint mouseCell_{-1, -1};
    M_TAG* editedPlan_ = nullptr;
    QString editorStartText_;
    PackedDate memoMonth_ = 0;          // the month of the memo shown (CalMemo.Tag)
    int memoTopRow_ = kMemoPanelTopRow; // CalMemoUpBtn.Tag
    bool diaryIconHit_ = false;
    bool diaryHintPending_ = false; // the diary mark was pressed: its text is the next hint
    bool diaryOpened_ = false;      // that press opened the diary: no hint then
    bool noDrag_ = false;
    bool dragArmed_ = false;
    bool dragging_ = false;
    QPoint pressAt_;
    bool refreshQueued_ = false;
    bool filling_ = false;
    // The weather icon's left and right x of each shown day, by day index.
    std::vector<std::pair<int, int>> diaryIconSpans_;
};

} // namespace zl
