#pragma once

#include "ui/widgets/Styling.h"

#include <QFont>
#include <QString>

namespace zl {

class TWTallvaneForm;

// The start-up font family: the first installed of メイリオ, Meiryo UI and
// Calibri, else the best installed Japanese interface font.
QString StartupFontFamily();

// `base` with the family and the size the user chose and the settings keep
// (the size buttons, the system settings); `base` itself before any choice.
// A window that opens before the main window takes the choice asks it here.
QFont KeptFont(QFont base);

// Which font-size button shows a size as current: 1 小 (9), 2 中 (10, 11), 3 大.
int SizeButtonForFontSize(int pointSize);
// Applies scheme 0.
void InitColorSchemes(TWTallvaneForm& form);
// Applies a colour scheme (outside 0..5: scheme 0), the fonts and sizes and,
// with a book open, the view settings' switches.
void ApplyAppearance(TWTallvaneForm& form, int scheme);
// The screen's layout units: the grids' padding, the image lists and the
// window's button glyphs follow them.
void ApplyLayoutUnits(TWTallvaneForm& form, const LayoutUnits& units);

} // namespace zl
