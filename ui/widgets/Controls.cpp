/*
 * Small factories that build a Qt control, set its object name through Named, give it its starting
 * state and return it with the given parent. SetHint splits a "short|long" hint into the tool tip
 * and the status tip.
 */
#include "ui/widgets/Controls.h"

#include "ui/widgets/Grid.h"

#include <QFrame>
#include <QPushButton>
#include <QToolButton>

namespace zl {

void SetHint(QWidget* control, std::u16string_view hint) {
    const QString text = QText(hint);
    // Only the first bar splits the hint: "a|b|c" gives the tool tip "a" and the status tip "b|c".
    const qsizetype bar = text.indexOf(u'|');
    control->setToolTip(bar < 0 ? text : text.left(bar));
    control->setStatusTip(bar < 0 ? text : text.mid(bar + 1));
}

QToolButton* MakeNavButton(QWidget* parent, const char* name, std::u16string_view text) {
    auto* button = Named(new QToolButton(parent), name);
    button->setText(QText(text));
    button->setAutoRaise(true);
    return button;
}

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, std::u16string_view text,
                             bool enabled) {
    // Built on MakeNavButton, so speed buttons keep its flat look and only add checkability and
    // the enabled state.
    QToolButton* button = MakeNavButton(parent, name, text);
    button->setCheckable(true);
    button->setEnabled(enabled);
    return button;
}

QPushButton* MakeButton(QWidget* parent, const char* name, std::u16string_view text, bool enabled) {
    auto* button = Named(new QPushButton(QText(text), parent), name);
    button->setEnabled(enabled);
    return button;
}

Grid* MakeGrid(QWidget* parent, const char* name, int cols, int rows, int fixedRows,
               int fixedCols) {
    auto* grid = Named(new Grid(parent), name);
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    grid->SetFixedRows(fixedRows);
    grid->SetFixedCols(fixedCols);
    return grid;
}

QFrame* MakePanel(QWidget* parent, const char* name) {
    auto* panel = Named(new QFrame(parent), name);
    panel->setAutoFillBackground(true);
    return panel;
}

} // namespace zl
