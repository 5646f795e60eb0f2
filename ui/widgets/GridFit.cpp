/*
 * Sizing helpers for table views and other widgets. They fit a view's row count to its height,
 * measure text and column content, spread a width over columns by share or shrink columns to a
 * floor, and place a font vertically in a control through its contents margins. Each function
 * works only on the view, widget or model passed to it. FitGridRows can resize the view's model,
 * SelectGridCellByText changes its current index, and the margin and font setters change the
 * widget itself.
 */
#include "ui/widgets/GridFit.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace zl {
namespace {
QString Q(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

// The height of the header row, as the view lays it out.
int HeaderHeight(const QTableView* grid) {
    const QHeaderView* header = grid->horizontalHeader();
    if (header->isHidden())
        return 0;
    return std::clamp(header->sizeHint().height(), header->minimumHeight(),
                      header->maximumHeight());
}

// Assumes every row has the default height, plus one pixel for the grid line when lines are shown.
int RowPitch(const QTableView* grid) {
    return grid->verticalHeader()->defaultSectionSize() + (grid->showGrid() ? 1 : 0);
}

// Grows or shrinks the model by inserting or removing rows at the end; a model that refuses these
// calls keeps its rows.
void SetRowCount(QTableView* grid, int rows) {
    QAbstractItemModel* model = grid->model();
    if (model == nullptr)
        return;
    const int now = model->rowCount();
    if (rows > now)
        model->insertRows(now, rows - now);
    else if (rows < now)
        model->removeRows(rows, now - rows);
}

void SetBottomMargin(QWidget* w, int bottom) {
    QMargins m = w->contentsMargins();
    m.setBottom(bottom);
    w->setContentsMargins(m);
}

// The em height in pixels of a font shown on the widget.
int EmPixels(const QFont& font, const QWidget* on) {
    // A pixel-sized font gives its size directly; otherwise points convert at 72 per inch, so 9 pt
    // at 96 dpi is 12 px.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return static_cast<int>(std::lround(font.pointSizeF() * on->logicalDpiY() / 72.0));
}

// Fonts that carry extra space above their glyphs are moved up by this much.
int FontCorrection(const QString& family) {
    // Families are matched by substring of the family name.
    for (const char16_t* name : {u"メイリオ", u"Meiryo", u"遊", u"Yu"}) {
        if (family.contains(QString::fromUtf16(name)))
            return 4;
    }
    if (family.contains(QStringLiteral("Tahoma")))
        return 2;
    return 0;
}
} // namespace

// Counts how many default-height rows fit under the header, inside the margins and frame. A
// negative rowCount only asks for that number and changes nothing, trim included. When more rows
// fit than rowCount, the model is resized to fill the view and the vertical bar is turned off;
// otherwise both bars are shown as needed.
int FitGridRows(QTableView* grid, int rowCount, bool trim) {
    if (rowCount < 0)
        trim = false;
    const QMargins margins = grid->contentsMargins();
    int margin = margins.top();
    if (trim)
        SetBottomMargin(grid, 0);
    else
        margin += margins.bottom();
    const int border = 4 * grid->frameWidth();
    const int pitch = RowPitch(grid);
    // Height 200, header 24, margin 2, border 4 and pitch 25 give (200-24-2-4)/25 = 6 rows.
    int rows = (grid->height() - HeaderHeight(grid) - margin - border) / pitch;
    if (rowCount < 0)
        return rows;
    if (rows <= rowCount) {
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        // Without trimming, the model gets two rows more than fit whole.
        if (!trim)
            rows += 2;
        SetRowCount(grid, rows);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Trimming moves the space left under the last whole row into the bottom margin:
    // 200-(24+6*25+4) = 22.
    if (trim) {
        const int left = grid->height() - (HeaderHeight(grid) + rows * pitch + border);
        SetBottomMargin(grid, std::max(0, left));
    }
    return rows;
}

int DigitsWidth(const QWidget* grid, int digits) {
    return grid->fontMetrics().horizontalAdvance(QStringLiteral("0")) * digits + 4;
}

int TextWidthOn(const QWidget* grid, std::u16string_view text) {
    return grid->fontMetrics().horizontalAdvance(Q(text));
}

int FewCharactersWidth(const QWidget* grid) {
    return TextWidthOn(grid, u"　あいうえお　");
}

// The floor is the smaller of the width and the sample width, so a column can shrink down to a few
// characters but is never widened.
ColumnFit ShrinkableColumn(int width, int share, int fewCharacters) {
    return {width, share, std::min(width, fewCharacters)};
}

int FontPixelHeight(const QWidget* control) {
    return EmPixels(control->font(), control) + 4;
}

// Splits the height the em box does not use between the top and bottom margins, then moves the
// text up by the family's correction. A control of fixed height keeps its height; otherwise its
// top and bottom margins are cleared and its size hint is used. Height 24 with em 12 gives centre
// (24-12-4)/2 = 4, and a correction of 2 gives top 2, bottom 2.
void SetControlFont(QWidget* control, const QFont& font) {
    control->setFont(font);
    QMargins m = control->contentsMargins();
    // The control's row, never the height of the panel around it.
    int height = control->height();
    if (control->minimumHeight() != control->maximumHeight()) {
        control->setContentsMargins(m.left(), 0, m.right(), 0);
        height = control->sizeHint().height();
    }
    const int centre = std::max(0, (height - EmPixels(font, control) - 4) / 2);
    const int top = std::max(0, centre - FontCorrection(font.family()));
    m.setTop(top);
    m.setBottom(std::max(0, centre - top));
    control->setContentsMargins(m);
}

namespace {

// What a column may give of its width when the room is short.
int SpareWidth(const ColumnFit& column, int width) {
    // A negative least marks a column that never shrinks.
    return column.least < 0 ? 0 : std::max(0, width - column.least);
}

// Takes `over` pixels from the columns with spare width, each in proportion
// to its spare, the rounding from the last ones; never more than they spare.
void GiveUpRoom(std::span<const ColumnFit> columns, std::vector<int>& widths, int over) {
    long long spare = 0;
    for (std::size_t i = 0; i < columns.size(); ++i)
        spare += SpareWidth(columns[i], widths[i]);
    if (spare == 0)
        return;
    // Capped at the total spare, so no width drops below its floor.
    const int taken = static_cast<int>(std::min<long long>(over, spare));
    std::vector<int> parts(columns.size(), 0);
    int given = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Over 30 with spares 20 and 40 gives parts 30*20/60 = 10 and 30*40/60 = 20.
        parts[i] = static_cast<int>(taken * SpareWidth(columns[i], widths[i]) / spare);
        given += parts[i];
    }
    // With spares 1, 1, 1 and over 2, each part rounds to 0, so the last two columns give one
    // pixel each.
    for (std::size_t i = columns.size(); i-- > 0 && given < taken;) {
        const int more = std::min(taken - given, SpareWidth(columns[i], widths[i]) - parts[i]);
        parts[i] += more;
        given += more;
    }
    for (std::size_t i = 0; i < columns.size(); ++i)
        widths[i] -= parts[i];
}

} // namespace

// Starts from each column's width, with negatives taken as 0. If the widths overflow the room,
// columns shrink through GiveUpRoom; if room is left, it is split by share. Widths 100 and 50 with
// shares 1 and 2 in room 200 leave 50: parts 16 and 33, and the last shared column takes the 1
// left over, giving 116 and 84.
std::vector<int> FitColumnWidths(std::span<const ColumnFit> columns, int room) {
    std::vector<int> widths;
    int used = 0;
    int shares = 0;
    for (const ColumnFit& column : columns) {
        widths.push_back(std::max(0, column.width));
        used += widths.back();
        shares += std::max(0, column.share);
    }
    const int left = room - used;
    if (left < 0)
        GiveUpRoom(columns, widths, -left);
    if (left <= 0 || shares == 0)
        return widths;
    // The last column with a share takes what the rounding leaves.
    int given = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].share <= 0)
            continue;
        const int part = left * columns[i].share / shares;
        widths[i] += part;
        given += part;
        last = i;
    }
    widths[last] += left - given;
    return widths;
}

// The widest of the row texts, plus the width DigitsWidth gives for one digit.
int NeededWidth(const QWidget* grid, int rows, const std::function<QString(int row)>& text) {
    const QFontMetrics metrics = grid->fontMetrics();
    int widest = 0;
    for (int row = 0; row < rows; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(text(row)));
    return widest + DigitsWidth(grid, 1);
}

int ColumnContentWidth(const QTableView* view, int column, int sampledRows) {
    const QAbstractItemModel* model = view->model();
    if (model == nullptr)
        return DigitsWidth(view, 1);
    const int rows = model->rowCount();
    // Samples evenly spaced rows: 1000 rows with 50 samples gives step 20, so rows 0, 20, … 980
    // are measured. The header caption is measured as well.
    const int step = std::max(1, rows / std::max(1, sampledRows));
    const int content = NeededWidth(view, (rows + step - 1) / step, [&](int sample) {
        return model->index(sample * step, column).data().toString();
    });
    const QString caption = model->headerData(column, Qt::Horizontal).toString();
    return std::max(content, NeededWidth(view, 1, [&caption](int) { return caption; }));
}

void SizeWindowToContent(QWidget* window, const QSize& least) {
    // Takes the larger of least and the size hint, then keeps within the screen's available size
    // less 32 by 64 pixels.
    QSize size = least.expandedTo(window->sizeHint());
    if (const QScreen* screen = window->screen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(32, 64));
    window->resize(size);
}

// Scans row by row, each row's columns in turn, and makes the first cell whose display text equals
// the text current. Returns false for no view, no model or no match.
bool SelectGridCellByText(QTableView* grid, std::u16string_view text) {
    if (grid == nullptr || grid->model() == nullptr)
        return false;
    const QAbstractItemModel* model = grid->model();
    const QString wanted = Q(text);
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int col = 0; col < model->columnCount(); ++col) {
            const QModelIndex index = model->index(row, col);
            if (model->data(index, Qt::DisplayRole).toString() == wanted) {
                grid->setCurrentIndex(index);
                return true;
            }
        }
    }
    return false;
}

} // namespace zl
