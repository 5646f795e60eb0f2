#pragma once

#include <QString>

#include <string_view>

class QFrame;
class QPushButton;
class QToolButton;
class QWidget;

namespace zl {

class Grid;

// UTF-16 text at a control.
inline QString QText(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The widget under its form name (the name tests and style sheets find it by).
template <typename W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A hint "short|long": the short part as the tool tip, the long one for the
// status bar (a hint without a bar is both).
void SetHint(QWidget* control, std::u16string_view hint);

// A flat tool button (the date arrows, the tool bar's own buttons).
QToolButton* MakeNavButton(QWidget* parent, const char* name, std::u16string_view text);
// A checkable flat button (page and view switches); disabled unless asked.
QToolButton* MakeSpeedButton(QWidget* parent, const char* name, std::u16string_view text,
                             bool enabled = false);
// A push button; disabled unless asked (commands not built yet stay off).
QPushButton* MakeButton(QWidget* parent, const char* name, std::u16string_view text,
                        bool enabled = false);
// A grid of the given size with its fixed rows and columns.
Grid* MakeGrid(QWidget* parent, const char* name, int cols, int rows, int fixedRows, int fixedCols);
// A panel that paints its own background.
QFrame* MakePanel(QWidget* parent, const char* name);

} // namespace zl
