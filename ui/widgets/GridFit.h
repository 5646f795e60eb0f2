#pragma once

#include <string_view>

class QFont;
class QTableView;
class QWidget;

namespace zl {

// Grid and font helpers of the list grids. The grid's horizontal header
// stands for its fixed top row; its rows are the data rows.

// Fits the grid's rows to its height and returns the number of rows that fit
// (r). With rowCount negative it only computes r. Otherwise, when the rows
// to show (rowCount) do not all fit, the grid scrolls both ways; when they
// do, the grid gets r rows (r + 2 without trimming) and scrolls only
// sideways. With `trim` the bottom margin takes the space below the last
// whole row, so that the grid shows whole rows only. Rows are added and
// removed through the grid's model; added rows are empty.
int FitGridRows(QTableView* grid, int rowCount, bool trim);

// The column width for a number of `digits` digits in the grid's font.
int DigitsWidth(const QWidget* grid, int digits);

// The width in pixels of the text in the grid's font.
int TextWidthOn(const QWidget* grid, std::u16string_view text);

// The control font's character height in pixels plus 4: the height of a row
// of text.
int FontPixelHeight(const QWidget* control);

// Gives a single-line control the font and centres its text in the
// control's own height (its fixed height, else the height the font gives
// it) through its top and bottom margins, so the text row always fits. Some
// fonts carry extra space above their glyphs and are moved up for it; no
// margin is ever negative.
void SetControlFont(QWidget* control, const QFont& font);

// Selects the first data cell, row by row and column by column, whose text
// equals `text`; false when there is none or no grid.
bool SelectGridCellByText(QTableView* grid, std::u16string_view text);

} // namespace zl
