#pragma once

#include <QList>
#include <QWidget>

class QAction;

namespace zl {

class FlowLayout;

// A page's row of tool buttons that never hides a button behind an overflow
// mark: when the row is narrower than its buttons at the form's font, the
// buttons that do not fit go on to the next line.
class WrappingToolBar : public QWidget {
    Q_OBJECT
public:
    explicit WrappingToolBar(QWidget* parent = nullptr);

    void AddWidget(QWidget* widget);
    void AddSeparator();
    // Tool buttons for the actions (a separator action makes a separator),
    // in order, before `before` (one of the bar's widgets).
    void InsertActions(QWidget* before, const QList<QAction*>& actions);

private:
    QWidget* MakeSeparator();
    FlowLayout* flow_;
};

} // namespace zl
