#pragma once

#include <QTableView>

class QEvent;

namespace zl {

// The table view of every list with a heading row: its headings follow the
// view's font however it is set (by the view, a parent or the application).
// Qt hands a new font on to a view's children in their order and misses the
// child after a scroll-bar frame that the view raises while it lays itself
// out in the new font: the first time, that child is the heading row, which
// kept the font it had. A heading with a font of its own keeps that.
class TableView : public QTableView {
    Q_OBJECT
public:
    explicit TableView(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void KeepHeadingsInFont();
};

} // namespace zl
