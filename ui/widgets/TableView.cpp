/*
 * Gives both heading rows the view's font again at each font change, except a heading that had its
 * own font set, then lets QTableView handle the event.
 */
#include "ui/widgets/TableView.h"

#include <QEvent>
#include <QFont>
#include <QHeaderView>

namespace zl {

TableView::TableView(QWidget* parent) : QTableView(parent) {}

void TableView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        KeepHeadingsInFont();
    QTableView::changeEvent(event);
}

void TableView::KeepHeadingsInFont() {
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()})
        if (!header->testAttribute(Qt::WA_SetFont))
            header->setFont(QFont()); // inherit the view's font anew
}

} // namespace zl
