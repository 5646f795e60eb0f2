/*
 * Sends every paste and drop through HasPastableData, so that null data, or data with no formats,
 * is refused before QPlainTextEdit's own checks and insertion see it.
 */
#include "ui/widgets/TextBox.h"

#include <QMimeData>

namespace zl {

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {}

TextBox::TextBox(const QString& text, QWidget* parent) : QPlainTextEdit(text, parent) {}

bool TextBox::HasPastableData(const QMimeData* source) {
    return source != nullptr && !source->formats().isEmpty();
}

bool TextBox::canInsertFromMimeData(const QMimeData* source) const {
    return HasPastableData(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    if (HasPastableData(source))
        QPlainTextEdit::insertFromMimeData(source);
}

} // namespace zl
