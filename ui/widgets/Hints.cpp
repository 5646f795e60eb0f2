/*
 * Routes the program's tool tips and status-bar texts through one application-wide event filter. A
 * control either carries a "short|long" hint, split into its tool tip and its status tip, or owns
 * a HintHook child whose source answers for each mouse position with a CellHint. On each tool-tip
 * event the filter asks the nearest hooked ancestor first and otherwise shows the nearest
 * ancestor's plain tool tip. It swallows status tips sent to the main window while the active
 * callback returns false. The remaining functions build the plain texts of calendar, diary and
 * breakdown hints from book data.
 */
#include "ui/widgets/Hints.h"

#include "lib/ByteOrder.h"
#include "lib/DateText.h"
#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "store/book/DayInfo.h"
#include "store/book/Totals.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/records/BodyAccess.h"
#include "ui/widgets/Controls.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMainWindow>
#include <QPointer>
#include <QStatusTipEvent>
#include <QToolTip>

#include <vector>

namespace zl {

namespace {

// Plain tool tips appear this many pixels below the mouse, so the pointer does not cover them.
constexpr int kBelowMouse = 8;
// Plain tool tips hide after this many milliseconds; cell hints choose their own time.
constexpr int kPlainHintMs = 4000;
constexpr int kAnniversaryFlags = BookCalendar::kEventMemo | BookCalendar::kEventElapsedYears;
constexpr int kPlanFlags = BookCalendar::kEventStartTime | BookCalendar::kEventEndTime |
                           BookCalendar::kEventPeriod | BookCalendar::kEventMemo |
                           BookCalendar::kEventElapsedYears;
constexpr int kBreakdownMaxDepth = 5;

// The control's hint source, kept as its child so that it goes with it.
class HintHook : public QObject {
public:
    HintHook(QWidget* control, CellHintSource source)
        : QObject(control), source_(std::move(source)) {
        // The fixed object name is how HookOf finds the hook among the control's children.
        setObjectName(QStringLiteral("zlHintHook"));
    }
    std::optional<CellHint> Ask(const QPoint& at) const { return source_(at); }

private:
    CellHintSource source_;
};

HintHook* HookOf(QWidget* control) {
    // Only direct children are searched, so a hook on a nested child widget is never taken for
    // this control's hook.
    return control->findChild<HintHook*>(QStringLiteral("zlHintHook"), Qt::FindDirectChildrenOnly);
}

// Lines longer than the width broken before the character that passes it.
QString BrokenToWidth(const QString& text, int maxWidth) {
    // A width of zero or less means no limit, and the text comes back unbroken.
    if (maxWidth <= 0)
        return text;
    // Widths are measured in the tool tip font, the font the hint window renders with.
    const QFontMetrics metrics(QToolTip::font());
    QString broken;
    int width = 0;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            width = 0;
        } else {
            const int advance = metrics.horizontalAdvance(ch);
            // Suppose the limit is 100 and each character is 30 pixels wide. After three
            // characters the width is 90, and the fourth would reach 120, so a break goes in
            // before it. The width > 0 test keeps a single over-wide character at a line start
            // from getting a break in front of it.
            if (width > 0 && width + advance > maxWidth) {
                broken += QLatin1Char('\n');
                width = 0;
            }
            width += advance;
        }
        broken += ch;
    }
    return broken;
}

// The text as the hint window shows it: never read as markup, broken to
// the width when one is given.
QString HintMarkup(const QString& text, int maxWidth) {
    // Breaking runs before escaping, so entities such as &amp; add no width. white-space:pre keeps
    // the inserted breaks and any runs of spaces.
    const QString html = BrokenToWidth(text, maxWidth).toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(html);
}

class HintFilter : public QObject {
public:
    HintFilter(QMainWindow& window, QObject& owner, std::function<bool()> active)
        : QObject(&owner), window_(&window), active_(std::move(active)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Status tips sent to the main window are consumed while the active callback returns
        // false, so the status bar keeps what it shows.
        if (event->type() == QEvent::StatusTip && watched == window_ && !active_())
            return true; // without a book the status bar keeps its text
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        // Returning true consumes the event, so Qt's default tool tip does not also appear.
        return ShowHint(static_cast<QWidget*>(watched), static_cast<QHelpEvent*>(event));
    }

private:
    bool ShowHint(QWidget* widget, QHelpEvent* help) {
        // A grid's panes and viewports hand the hint to the grid.
        for (QWidget* control = widget; control != nullptr; control = control->parentWidget()) {
            HintHook* hook = HookOf(control);
            if (hook == nullptr)
                continue;
            // Only the nearest hooked ancestor is asked. When its source returns nullopt, the loop
            // breaks and the plain tool tips below take over.
            const QPoint at = control->mapFromGlobal(help->globalPos());
            if (std::optional<CellHint> hint = hook->Ask(at)) {
                ShowCellHint(*control, *hint);
                return true;
            }
            break;
        }
        // The second walk shows the short part of the nearest ancestor's tool tip, anchored to the
        // widget that got the event.
        for (QWidget* control = widget; control != nullptr; control = control->parentWidget()) {
            const QString tip = control->toolTip();
            if (tip.isEmpty())
                continue;
            QToolTip::showText(help->globalPos() + QPoint(0, kBelowMouse),
                               HintMarkup(ShortHint(tip), 0), widget, {}, kPlainHintMs);
            return true;
        }
        // With no hook answer and no tool tip anywhere up the chain, the event goes on to Qt's
        // default handling.
        return false;
    }
    static void ShowCellHint(QWidget& control, const CellHint& hint) {
        if (hint.text.isEmpty()) {
            // An empty cell hint hides any hint that is showing. The caller still consumes the
            // event, so no plain tool tip appears either.
            QToolTip::hideText();
            return;
        }
        // stays is passed as the keep-open rectangle in the control's coordinates, and hideAfterMs
        // is passed as the time-out.
        QToolTip::showText(control.mapToGlobal(hint.at), HintMarkup(hint.text, hint.maxWidth),
                           &control, hint.stays, hint.hideAfterMs);
    }

    // A guarded pointer: once the window is destroyed it reads as null and no longer matches any
    // watched object.
    QPointer<QMainWindow> window_;
    std::function<bool()> active_;
};

// Lines joined by line breaks, with none after the last.
std::u16string JoinLines(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (const std::u16string& line : lines) {
        // The separator is added only once the text is non-empty, so leading empty lines vanish
        // while later empty lines still leave blank lines.
        if (!text.empty())
            text += u'\n';
        text += line;
    }
    return text;
}

std::u16string DaysFromToday(PackedDate day, PackedDate today) {
    const std::int64_t days = DateDiffDays(day, today);
    // The same day gets a fixed marker with no count.
    if (days == 0)
        return u"(今日)";
    // The count is the absolute difference in days; the sign only picks which suffix follows it.
    const std::string count = std::to_string(days > 0 ? days : -days);
    std::u16string text = u" (今日から";
    text.append(count.begin(), count.end());
    text.append(days > 0 ? u"日後)" : u"日前)");
    return text;
}

std::u16string EventLine(dzCARGO& book, const DayInfo& day, M_TAG* event, int flags) {
    const std::span<const std::uint8_t> body = ReadFullBody(event);
    // A record without a body gives an empty line rather than being skipped.
    return body.empty() ? std::u16string() : book.Calendar().FormatEventText(day.date, body, flags);
}

std::u16string BreakdownLine(const TNode& node, int period) {
    // The period counts slots after kCarrySlot, so period 0 reads slot kCarrySlot itself.
    const double total = TotalsBlock::SlotOf(node, TotalsBlock::kCarrySlot + period);
    // Zero or negative totals give an empty string, which BreakdownHint leaves out.
    if (total <= 0)
        return {};
    return u" " + std::u16string(node.Text().View()) + FormatFloat(total, u"  '('#,##'円)' ");
}

} // namespace

QString ShortHint(const QString& hint) {
    // Only the first bar splits the hint: "a|b|c" gives the short part "a" and the long part
    // "b|c".
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void SetHint(QWidget* control, std::u16string_view hint) {
    const QString text = QText(hint);
    control->setToolTip(ShortHint(text));
    control->setStatusTip(LongHint(text));
}

void SetHint(QAction* action, std::u16string_view hint) {
    const QString text = QText(hint);
    action->setToolTip(ShortHint(text));
    action->setStatusTip(LongHint(text));
}

void ShowLongHintInStatusBar(const QWidget* control) {
    if (control == nullptr || control->statusTip().isEmpty())
        return;
    // A dialog's control tells the program's window behind it.
    QWidget* window = qobject_cast<QMainWindow*>(control->window());
    // When the control's own window is not a main window, the first visible main window among the
    // top-level widgets gets the text. Later ones are passed over once window is no longer null.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (window == nullptr && top->isVisible() && qobject_cast<QMainWindow*>(top) != nullptr)
            window = top;
    if (window == nullptr)
        return;
    QStatusTipEvent tip(control->statusTip());
    // The text is sent as an ordinary status-tip event, so the hint filter applies the same active
    // rule as it does on mouse-over.
    QApplication::sendEvent(window, &tip);
}

void SetCellHints(QWidget* control, CellHintSource source) {
    // Deleting the old hook first keeps at most one hook per control, so HookOf never finds a
    // stale source.
    delete HookOf(control);
    new HintHook(control, std::move(source));
}

void InstallHints(QMainWindow& window, QObject& owner, std::function<bool()> active) {
    // Installed on the application, the filter sees the events of every object before they arrive.
    auto* filter = new HintFilter(window, owner, std::move(active));
    qApp->installEventFilter(filter);
}

std::optional<CellHint> CutOffHint(const QString& text, const QRect& cell, const QFont& font) {
    // A text exactly as wide as the cell fits and gets no hint.
    if (text.isEmpty() || QFontMetrics(font).horizontalAdvance(text) <= cell.width())
        return std::nullopt;
    CellHint hint;
    hint.text = text;
    // The hint's corner goes one pixel above and left of the cell's corner, and the hint stays
    // open while the mouse is inside the cell.
    hint.at = cell.topLeft() - QPoint(1, 1);
    hint.stays = cell;
    return hint;
}

std::u16string CalendarDayHint(dzCARGO& book, const DayInfo& day, PackedDate today) {
    // A day with no holidays, no anniversary and no plans gets no hint at all.
    if (day.holidayCount == 0 && day.firstAnniversary == nullptr && day.itemCount == 0)
        return {};
    std::vector<std::u16string> lines;
    lines.push_back(FormatDate(day.date, u"WL") + DaysFromToday(day.date, today));
    // Each loop stops at the smaller of the stored count and the vector's size.
    for (std::size_t n = 0; n < day.holidayCount && n < day.holidays.size(); ++n)
        lines.push_back(u"*" + EventName(ReadFullBody(day.holidays[n])));
    if (day.firstAnniversary != nullptr)
        lines.push_back(EventLine(book, day, day.firstAnniversary, kAnniversaryFlags));
    for (std::size_t n = 0; n < day.itemCount && n < day.items.size(); ++n)
        lines.push_back(EventLine(book, day, day.items[n], kPlanFlags));
    return JoinLines(lines);
}

std::u16string DiaryText(dzCARGO& book, M_TAG* diary) {
    const std::span<const std::uint8_t> body = ReadFullBody(diary);
    // The body must hold four bytes at kMemoAt for the 32-bit string id read below; a shorter body
    // gives an empty text.
    if (body.size() < EventBody::kMemoAt + 4)
        return {};
    return book.GetString(GetI32(body.data() + EventBody::kMemoAt));
}

std::u16string BreakdownHint(TNode& node, int period) {
    std::vector<std::u16string> lines;
    if (std::u16string line = BreakdownLine(node, period); !line.empty())
        lines.push_back(std::move(line));
    // Kinds below 2 always list their subtree, and kind 2 lists it only while its depth is under
    // kBreakdownMaxDepth. Other kinds show their own line only.
    if (node.Kind() < 2 || (node.Kind() == 2 && node.depth < kBreakdownMaxDepth)) {
        for (TNode* below : NodesBelow(&node))
            if (std::u16string line = BreakdownLine(*below, period); !line.empty())
                lines.push_back(std::move(line));
    }
    return JoinLines(lines);
}

} // namespace zl
