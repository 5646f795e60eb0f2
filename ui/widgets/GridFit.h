#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

class QFont;
class QSize;
class QString;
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

// A list column as the column fit sees it: its width (for a name or memo
// column the width its content needs), its share of the room left over (0
// for a column that keeps its width) and the least width it may give room
// down to when the room is short (negative: it never gives room).
struct ColumnFit {
    int width = 0;
    int share = 0;
    int least = -1;
};

// The least width a name or memo column gives room down to: a few
// characters of the grid's font.
int FewCharactersWidth(const QWidget* grid);

// A name or memo column of `width` that, when the room is short, gives room
// down to `fewCharacters` (its whole width when that is less).
ColumnFit ShrinkableColumn(int width, int share, int fewCharacters);

// The one rule for fitting a list's columns into `room` pixels: every
// column keeps its width, so names and memos get what their content needs
// first; room left over goes to the columns with a share, by their shares.
// When the columns need more than the room, the columns with a least width
// give room, each in proportion to what it has above its least, never
// below it; what they cannot give makes the list scroll sideways.
std::vector<int> FitColumnWidths(std::span<const ColumnFit> columns, int room);

// The widest text of the column in the grid's font, plus a digit's width
// of padding: what a name column needs. `text` gives row r's text.
int NeededWidth(const QWidget* grid, int rows, const std::function<QString(int row)>& text);

// The widest text of the model column in the view's font (the header's
// caption included), over at most `sampledRows` rows spread through a long
// list, plus a digit's width of padding.
int ColumnContentWidth(const QTableView* view, int column, int sampledRows = 400);

// A window at least `least` and as large as its content asks (its layout's
// size hint: a larger font asks for more), within the screen's free area.
void SizeWindowToContent(QWidget* window, const QSize& least);

// Selects the first data cell, row by row and column by column, whose text
// equals `text`; false when there is none or no grid.
bool SelectGridCellByText(QTableView* grid, std::u16string_view text);

} // namespace zl
