/*
 * Paints a QLabel's text on one line, cut at the contents rectangle with a trailing ellipsis. It
 * sets the tool tip to the whole text only while the text is cut, and works this out again on each
 * SetFullText and each resize.
 */
#include "ui/widgets/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace zl {
namespace {
// Room kept however narrow the window is made: a few characters and the "…".
constexpr int kLeastCharacters = 8;
} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    // The ignored horizontal policy lets layouts make the label narrower than its text, which is
    // what leads to the ellipsis.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::SetFullText(const QString& text) {
    setText(text);
    UpdateHint();
}

bool ElidedLabel::Elided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * kLeastCharacters,
            QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                          shown, foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    UpdateHint();
}

void ElidedLabel::UpdateHint() {
    setToolTip(Elided() ? text() : QString());
}

} // namespace zl
