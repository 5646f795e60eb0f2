#pragma once

#include "lib/PackedDate.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QAction;
class QFont;
class QMainWindow;
class QObject;
class QWidget;

namespace zl {

class dzCARGO;
class M_TAG;
class TNode;
struct DayInfo;

// A hint "short|long": the short part is the tool tip, the long part the
// status bar's text (the whole hint for both when it has no "|").
QString ShortHint(const QString& hint);
QString LongHint(const QString& hint);
void SetHint(QWidget* control, std::u16string_view hint);
void SetHint(QAction* action, std::u16string_view hint);

// The control's long hint in the status bar of the program's window, as
// when the mouse enters the control (while the hints say a book is open).
void ShowLongHintInStatusBar(const QWidget* control);

// What a control shows in the hint window for the point under the mouse.
struct CellHint {
    QString text;         // plain text; empty: no hint window at all
    QPoint at;            // where the hint's top-left goes, in the control's coordinates
    QRect stays;          // the hint stays while the mouse is inside (the control's
                          // coordinates); empty: until the mouse moves
    int hideAfterMs = -1; // -1: the platform's time
    int maxWidth = 0;     // pixels; 0: no limit
};
// Asked with the mouse position in the control's coordinates; nullopt: the
// control's own hint.
using CellHintSource = std::function<std::optional<CellHint>(const QPoint& at)>;
// The control's hints come from the source (replacing any earlier one).
void SetCellHints(QWidget* control, CellHintSource source);

// Installs the program's hints: cell hints over the controls that have a
// source, every other control's short hint 8 pixels below the mouse, and
// the long hints in the window's status bar while `active` says so (a book
// is open). Hints never render their text as markup. The filter on the
// application is a child of `owner` and ends with it.
void InstallHints(QMainWindow& window, QObject& owner, std::function<bool()> active);

// The hint of a cell whose text may be cut off: the text at the cell's top
// left - 1 when it is wider than the cell, else nullopt.
std::optional<CellHint> CutOffHint(const QString& text, const QRect& cell, const QFont& font);

// The lines the calendar's hint shows for a day: the date with how far it
// is from today, its holidays, its anniversary and its plans; empty for a
// day with none of them.
std::u16string CalendarDayHint(dzCARGO& book, const DayInfo& day, PackedDate today);

// The text of a day's diary record (its memo string).
std::u16string DiaryText(dzCARGO& book, M_TAG* diary);

// The tables page's breakdown of a node for one period slot (the day of the
// month in the daily table, else the month): " name  (12,345円) " for the
// node and, below a category (or an item above depth 5), for every node of
// its subtree whose total for the period is above 0; lines joined by line
// breaks.
std::u16string BreakdownHint(TNode& node, int period);

} // namespace zl
