#pragma once

#include <QPlainTextEdit>

class QMimeData;

namespace zl {

// The program's multi-line text box: a QPlainTextEdit whose pastes (Ctrl+V,
// Shift+Insert, the context menu, a middle click, a drop) take only data that
// has something in it. Qt 6.4's text control reads the first format of the
// pasted data without looking whether there is one, and the clipboard hands
// over data without formats when no program owns it (nothing copied since the
// session began, or the copying program has quit): a bare QPlainTextEdit or
// QTextEdit then crashes. Every multi-line text of the program is one of these.
class TextBox : public QPlainTextEdit {
public:
    explicit TextBox(QWidget* parent = nullptr);
    TextBox(const QString& text, QWidget* parent);

    // False for missing data and for data without formats: nothing to paste.
    static bool HasPastableData(const QMimeData* source);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};

} // namespace zl
