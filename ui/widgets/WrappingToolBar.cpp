/*
 * Builds a tool bar whose buttons go on to further lines instead of overflowing. WrappingToolBar
 * owns a FlowLayout, and AddWidget, AddSeparator and InsertActions all add through insertWidgetAt,
 * which parents the widget and invalidates the layout. The layout reports height-for-width, so a
 * parent layout asks heightForWidth for a width and later calls setGeometry. Both run the same
 * Arrange pass, one only measuring and one placing, so the height asked for matches what is
 * placed.
 */
#include "ui/widgets/WrappingToolBar.h"

#include <QAction>
#include <QFrame>
#include <QLayout>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace zl {

// Lays its items out left to right, starting a new line where the next item
// would pass the right edge; its height follows its width.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent) : QLayout(parent) {}
    // Deletes the QWidgetItem wrappers the layout owns; the widgets themselves are children of the
    // bar.
    ~FlowLayout() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    void insertWidgetAt(int index, QWidget* widget) {
        addChildWidget(widget);
        // An index out of range is clamped, so a negative or too large one still inserts at an
        // end; invalidate makes the parent ask for sizes again.
        items_.insert(items_.begin() + std::clamp(index, 0, count()), new QWidgetItem(widget));
        invalidate();
    }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem* item = items_[static_cast<std::size_t>(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Measured from y 0 with no height, the returned bottom is the whole height the width needs,
    // margins included.
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        Arrange(rect, true);
    }
    // One line of every item.
    QSize sizeHint() const override {
        // Spacing is added after every item, the last one too.
        QSize size;
        for (const QLayoutItem* item : items_) {
            const QSize hint = item->sizeHint();
            size.rwidth() += hint.width() + spacing();
            size.setHeight(std::max(size.height(), hint.height()));
        }
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    // As narrow as the widest item.
    QSize minimumSize() const override {
        QSize size;
        for (const QLayoutItem* item : items_)
            size = size.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

private:
    // The height the items take in `rect`'s width; placed there when `place`.
    int Arrange(const QRect& rect, bool place) const {
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x();
        int y = area.y();
        int lineHeight = 0;
        for (QLayoutItem* item : items_) {
            // An item reporting empty, such as a hidden widget, takes no room and starts no line.
            if (item->isEmpty())
                continue;
            const QSize hint = item->sizeHint();
            // right() is one less than x plus width, hence the +1. For example, with an area from
            // x 2 to 101, an item 30 wide at x 80 reaches 110 > 102 and wraps. lineHeight > 0
            // keeps a line's first item on it even when it alone is too wide.
            if (x + hint.width() > area.right() + 1 && lineHeight > 0) {
                x = area.x();
                y += lineHeight + spacing();
                lineHeight = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            lineHeight = std::max(lineHeight, hint.height());
        }
        const QMargins m = contentsMargins();
        return y + lineHeight - rect.y() + m.bottom();
    }

    std::vector<QLayoutItem*> items_;
};

WrappingToolBar::WrappingToolBar(QWidget* parent) : QWidget(parent), flow_(new FlowLayout(this)) {
    flow_->setContentsMargins(2, 2, 2, 2);
    // Gaps come from the style's tool bar metric, so they match a standard tool bar.
    flow_->setSpacing(style()->pixelMetric(QStyle::PM_ToolBarItemSpacing));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth and would not give the bar
    // its extra lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingToolBar::AddWidget(QWidget* widget) {
    flow_->insertWidgetAt(flow_->count(), widget);
}

void WrappingToolBar::AddSeparator() {
    AddWidget(MakeSeparator());
}

QWidget* WrappingToolBar::MakeSeparator() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void WrappingToolBar::InsertActions(QWidget* before, const QList<QAction*>& actions) {
    int at = flow_->indexOf(before);
    // A `before` that is not one of the bar's widgets makes the actions go at the end.
    if (at < 0)
        at = flow_->count();
    for (QAction* action : actions) {
        QWidget* widget = nullptr;
        if (action->isSeparator()) {
            widget = MakeSeparator();
        } else {
            auto* button = new QToolButton(this);
            button->setDefaultAction(action);
            button->setAutoRaise(true);
            widget = button;
        }
        // at++ puts each action after the one before it, keeping their given order.
        flow_->insertWidgetAt(at++, widget);
    }
}

} // namespace zl
