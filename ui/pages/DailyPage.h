#pragma once

#include "lib/PackedDate.h"
#include "store/records/BookChanges.h"
#include "store/records/Tag.h"
#include "ui/widgets/ColorSchemes.h"
#include "ui/widgets/Hints.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QFont;
class QLabel;
class QPushButton;
class QToolButton;

namespace zl {

class Grid;
class InputPanel;
class TNode;
class dzCARGO;
struct DvData;
struct GridCell;

// One row of the day grid: the entry it shows (a reference, resolved when
// used) and its texts.
struct DayEntryRow {
    TagRef entry;
    std::array<QString, 7> texts;
    QString tagName;
    bool income = false;
    bool estimate = false;
};

// The rows of the entries the book's shown ledger holds, in its order.
std::vector<DayEntryRow> MakeDayEntryRows(dzCARGO& book);

// The daily sub-page of the entry page: the categories with their month
// totals, the month's income, expense and balance and the entries of the
// day (or, with the month view, of the accounting month). The day grid is
// a view over the rows of the shown ledger; it and the totals follow the
// book's change notice.
class DailyPage : public QWidget, public BookListener {
    Q_OBJECT
public:
    DailyPage(InputPanel& panel, QWidget* parent = nullptr);
    ~DailyPage() override;

    void SetBook(dzCARGO* book);

    void BookGone() override { SetBook(nullptr); }
    Grid* DayGrid() const { return dayGrid_; }
    // The page has been shown: grids rebuilt for the book.
    void Enter();
    // The current date moved: the day and, in another month, the totals.
    void CurrentDateChanged();
    void ApplyAppearance(const ColorScheme& scheme, const QFont& font);

    // --- filling ---
    void FillCategoryGrid();
    void BtnSumClick();
    void CollectDayEntries();
    void FillDayEntries();
    void FillMonthTotals();
    void RefreshMonthTotals();
    // After an add: the grids again and the entry's row selected.
    void EntryAdded(M_TAG* entry);
    // The newest (backwards) or oldest (forwards) day with entries beyond
    // the date; the date itself when there is none.
    PackedDate FindDateWithData(PackedDate date, bool backwards);
    void MoveEntriesToDate(PackedDate date);
    // Asks for the day before (or after) the current one that has entries,
    // or with `plain` the day just before (after); an open memo edit is
    // committed first and a refused one keeps the day.
    void StepToDayWithData(bool backwards, bool plain);
    // The entry editor for a new entry of any item.
    void SpBtnSInputClick();

    void BookChanged(const BookChange& change) override;
    // The entry of a day-grid row (1 the first); null for none.
    M_TAG* EntryOfRow(int row);

signals:
    // The page asks the window to show another date.
    void dateRequested(PackedDate date);
    // An entry's account changed, or an entry was added: the watch panel.
    void watchPanelChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutDayPage();
    void LayoutDayGrid();
    void ItmGridMouseDown(int row);
    void sInputGridMouseDown(int col, int row, bool shift);
    std::optional<CellHint> DayGridHint(const QPoint& at);
    void PickDateToMoveTo(M_TAG* entry, int row);
    void PickItemOf(M_TAG* entry, QPoint at);
    void EditPriceOf(M_TAG* entry);
    void PickAccountOf(M_TAG* entry);
    void PickShopOf(M_TAG* entry);
    void EditMemoInPlace(M_TAG* entry, int row);
    // The old state kept for undo, then the new body through the book.
    void ChangeEntry(M_TAG* entry, const DvData& body);
    void tBtnLeftMouseDown();
    void tBtnReightMouseDown();
    void UpdateDayStepButtons();
    void InputGridDrawCell(QPainter& painter, const GridCell& cell);
    void TotalGridDrawCell(QPainter& painter, const GridCell& cell);
    void GoodsGridDrawCell(QPainter& painter, const GridCell& cell);
    // Runs an edit of the book, then its change notice; refreshes itself
    // when the book sent none.
    template <typename Edit> void RunEdit(Edit edit);

    dzCARGO* book_ = nullptr;
    InputPanel& panel_;
    Grid* categoryGrid_;
    Grid* categoryTotalsGrid_;
    Grid* accountGrid_;
    Grid* dayGrid_;
    Grid* totalsGrid_;
    QPushButton* sumButton_;
    QToolButton* previousDayButton_;
    QToolButton* nextDayButton_;
    QLabel* speedPanel_;
    QWidget* dateAnchor_;
    std::vector<DayEntryRow> rows_;
    PackedDate totalsPeriod_ = 0;
    int rememberedRow_ = 1;
    bool highlight_ = false;
    bool shiftPressed_ = false;
    std::array<int, 3> totalSigns_{1, 1, 1};
};

} // namespace zl
