/*
 * Exercises the Grid widget and its GridModel: fixed rows and columns that stay while the rest
 * scrolls, keyboard and mouse navigation, and the in-cell line editor with its commit hook. It
 * also covers painting by colour scheme and by draw hook, escaped hints, model resizing and a long
 * list served by a text source. Grid calls take the column before the row, while Model().index and
 * visualRect take the row first, as Qt does. The editor tests drive ShowEditor, CommitEditor and
 * FinishEditor against hooks returning Taken or Refused, and check that a refused text keeps its
 * editor on its cell.
 */
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zl {
namespace {

// A 12 x 100 grid with two fixed rows and one fixed column, shown.
class GridTest : public ::testing::Test {
protected:
    // Every cell gets the text col:row so that the hook tests can compare against Grid::Text, and
    // the window must be exposed before CellRect gives real geometry.
    void SetUp() override {
        grid.resize(320, 240);
        grid.SetColCount(12);
        grid.SetRowCount(100);
        grid.SetFixedRows(2);
        grid.SetFixedCols(1);
        for (int c = 0; c < 12; ++c)
            for (int r = 0; r < 100; ++r)
                grid.SetText(c, r, QStringLiteral("%1:%2").arg(c).arg(r));
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    Grid grid;
};

TEST_F(GridTest, FixedRowsAndColumnsStayPutWhileTheRestScrolls) {
    const QRect corner = grid.CellRect(0, 0);
    const QRect header = grid.CellRect(0, 1);
    const QRect firstBody = grid.CellRect(1, 2);
    ASSERT_FALSE(corner.isEmpty());
    // Before any scrolling, the first body row and column shown are the first ones after the fixed
    // area.
    EXPECT_EQ(grid.TopRow(), 2);
    EXPECT_EQ(grid.LeftCol(), 1);

    grid.SetTopRow(60);
    grid.SetLeftCol(6);
    QApplication::processEvents();

    EXPECT_EQ(grid.TopRow(), 60);
    EXPECT_EQ(grid.LeftCol(), 6);
    EXPECT_EQ(grid.CellRect(0, 0), corner);
    EXPECT_EQ(grid.CellRect(0, 1), header);
    // The scrolled cells take the place of the first body cell; the ones
    // scrolled past are not shown.
    EXPECT_EQ(grid.CellRect(6, 60).topLeft(), firstBody.topLeft());
    EXPECT_TRUE(grid.CellRect(1, 2).isEmpty());
    // The fixed column follows the rows, the fixed rows follow the columns.
    EXPECT_EQ(grid.CellRect(0, 60).top(), firstBody.top());
    EXPECT_EQ(grid.CellRect(6, 0).left(), firstBody.left());
    EXPECT_EQ(grid.MouseToCell(corner.center()), QPoint(0, 0));
    // A point in the first body column at the header row's height maps to column 6, row 1: the
    // fixed row reports the scrolled column under it.
    EXPECT_EQ(grid.MouseToCell(QPoint(firstBody.center().x(), header.center().y())), QPoint(6, 1));
    EXPECT_EQ(grid.MouseToCell(firstBody.center()), QPoint(6, 60));
}

TEST_F(GridTest, KeysMoveTheCurrentCellWithinTheScrollingCells) {
    grid.setFocus();
    grid.SetCurrentCell(1, 2);
    // Up and Left from the first body cell stay on it, because the fixed rows and column never
    // become current. Ctrl+End then moves to the last row and scrolls, while the corner stays
    // shown.
    QTest::keyClick(&grid, Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 1);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid.Row(), 99);
    EXPECT_GT(grid.TopRow(), 2);
    EXPECT_FALSE(grid.CellRect(0, 0).isEmpty());
}

TEST_F(GridTest, ClickReportsTheCellInBodyAndFixedArea) {
    std::vector<QPoint> clicked;
    QObject::connect(&grid, &Grid::cellClicked, [&](int col, int row) {
        clicked.push_back({col, row});
    });
    for (const QPoint cell : {QPoint(3, 4), QPoint(3, 0), QPoint(0, 5)}) {
        const QPoint at = grid.CellRect(cell.x(), cell.y()).center();
        // The click is sent to whichever child widget lies under the cell centre, with the point
        // mapped into that child's coordinates, as a real click would land.
        QWidget* target = grid.childAt(at);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&grid, at));
    }
    EXPECT_EQ(clicked, (std::vector<QPoint>{{3, 4}, {3, 0}, {0, 5}}));
}

struct EditorCase {
    const char* name;
    Qt::Key key;
    bool commits;
};

class GridEditorTest : public GridTest, public ::testing::WithParamInterface<EditorCase> {};

TEST_P(GridEditorTest, EditorOverTheCellCommitsOrCancels) {
    // Scrolling to row 40 puts row 41 in the body, so the editor is placed over a scrolled cell.
    grid.SetTopRow(40);
    QApplication::processEvents();
    std::vector<std::pair<QPoint, QString>> commits;
    QLineEdit* editor =
        grid.ShowEditor(3, 41, grid.Text(3, 41), [&](int c, int r, const QString& t) {
            commits.push_back({{c, r}, t});
            return Grid::Commit::Taken;
        });
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->geometry(), grid.visualRect(grid.Model().index(41, 3)));
    QTest::keyClicks(editor, QStringLiteral("1250"));
    QTest::keyClick(editor, GetParam().key);
    // Return and Enter hand the text to the hook and Escape drops it; in each of the three cases
    // the editor closes.
    EXPECT_FALSE(grid.EditorShown());
    if (GetParam().commits) {
        ASSERT_EQ(commits.size(), 1u);
        EXPECT_EQ(commits[0].first, QPoint(3, 41));
        EXPECT_EQ(commits[0].second, QStringLiteral("1250"));
    } else {
        EXPECT_TRUE(commits.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, GridEditorTest,
                         ::testing::Values(EditorCase{"Return", Qt::Key_Return, true},
                                           EditorCase{"Enter", Qt::Key_Enter, true},
                                           EditorCase{"Escape", Qt::Key_Escape, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, LeavingTheEditorCommitsOnce) {
    int commits = 0;
    QLineEdit* editor = grid.ShowEditor(2, 3, QStringLiteral("x"), [&](int, int, const QString&) {
        ++commits;
        return Grid::Commit::Taken;
    });
    ASSERT_NE(editor, nullptr);
    QLineEdit other(&grid);
    other.show();
    other.setFocus();
    EXPECT_EQ(commits, 0) << "the commit waits until the focus has moved";
    QApplication::processEvents();
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(grid.EditorShown());
    // Column 0 is fixed, so no editor opens there and nullptr comes back.
    EXPECT_EQ(grid.ShowEditor(0, 5, {}, {}), nullptr) << "no editor over a fixed cell";
}

// A menu takes the keyboard and gives it back: the edit goes on.
TEST_F(GridTest, AMenuOpenedOverTheEditorEndsNoEdit) {
    int commits = 0;
    QLineEdit* editor = grid.ShowEditor(2, 3, QStringLiteral("x"), [&](int, int, const QString&) {
        ++commits;
        return Grid::Commit::Taken;
    });
    ASSERT_NE(editor, nullptr);
    QMenu menu;
    menu.addAction(QStringLiteral("a"));
    menu.popup(grid.mapToGlobal(QPoint(10, 10)));
    // The popup takes the keyboard, yet this neither commits nor closes the editor, which gets the
    // focus back once the menu closes.
    QApplication::processEvents();
    EXPECT_EQ(commits, 0);
    EXPECT_TRUE(grid.EditorShown());
    menu.close();
    QApplication::processEvents();
    EXPECT_TRUE(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(commits, 1);
}

// A hook that refuses every text but digits, counting what it was offered.
struct DigitsOnly {
    std::vector<QString> offered;
    // Each text is recorded before it is checked; an empty text fails toInt and so is refused as
    // well.
    Grid::Commit operator()(int, int, const QString& text) {
        offered.push_back(text);
        bool number = false;
        text.toInt(&number);
        return number ? Grid::Commit::Taken : Grid::Commit::Refused;
    }
};

// A refused text stays alone in its editor on its cell, selected: another
// cell opens no editor of its own. Once mended it is taken.
TEST_F(GridTest, ARefusedTextStaysInItsEditorOnItsCell) {
    DigitsOnly hook;
    // std::ref passes the hook by reference, so the test can read its offered list afterwards.
    QLineEdit* editor = grid.ShowEditor(2, 3, {}, std::ref(hook));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("abc"));
    // Moving the current cell offers abc, which is refused: the current cell stays at (2,3) and no
    // second editor opens at (4,6).
    grid.SetCurrentCell(4, 6);
    EXPECT_EQ(grid.ShowEditor(4, 6, {}, std::ref(hook)), nullptr);
    EXPECT_EQ(hook.offered, std::vector<QString>{QStringLiteral("abc")});
    ASSERT_EQ(grid.Editor(), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->selectedText(), QStringLiteral("abc"));
    EXPECT_EQ(QPoint(grid.Col(), grid.Row()), QPoint(2, 3));
    EXPECT_EQ(editor->geometry(), grid.visualRect(grid.Model().index(3, 2)));
    EXPECT_EQ(grid.viewport()->findChildren<QLineEdit*>().size(), 1);

    QTest::keyClicks(editor, QStringLiteral("12"));
    // CommitEditor returns true once the hook takes the mended text, and the editor closes.
    EXPECT_TRUE(grid.CommitEditor());
    EXPECT_EQ(hook.offered.back(), QStringLiteral("12"));
    EXPECT_FALSE(grid.EditorShown());
}

// Finishing the edit (the grid is left): a text refused already goes
// without being offered again; a fresh one is offered, and goes even when
// refused. A grid no longer shown keeps no refused text.
TEST_F(GridTest, AFinishedEditKeepsNoRefusedText) {
    DigitsOnly hook;
    QLineEdit* editor = grid.ShowEditor(2, 3, {}, std::ref(hook));
    QTest::keyClicks(editor, QStringLiteral("abc"));
    EXPECT_FALSE(grid.CommitEditor());
    // FinishEditor after a refusal does not offer abc a second time, and it closes the editor
    // anyway.
    grid.FinishEditor();
    EXPECT_EQ(hook.offered.size(), 1u) << "refused once, told once";
    EXPECT_FALSE(grid.EditorShown());

    editor = grid.ShowEditor(2, 3, {}, std::ref(hook));
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    grid.FinishEditor();
    EXPECT_EQ(hook.offered.back(), QStringLiteral("xyz"));
    EXPECT_FALSE(grid.EditorShown());

    editor = grid.ShowEditor(2, 3, {}, std::ref(hook));
    QTest::keyClicks(editor, QStringLiteral("q"));
    grid.hide();
    // After the grid is hidden, CommitEditor reports true even though DigitsOnly refuses q, and
    // the editor goes.
    EXPECT_TRUE(grid.CommitEditor());
    EXPECT_EQ(hook.offered.back(), QStringLiteral("q"));
    EXPECT_FALSE(grid.EditorShown());
    // Posted deferred deletes are run first, so an editor whose deletion is still pending is not
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(grid.viewport()->findChildren<QLineEdit*>().empty());
}

TEST_F(GridTest, CellsArePaintedByColourIndex) {
    ChooseColorScheme(2);
    const ColorScheme& scheme = FixedColorScheme(2);
    grid.SetCurrentCell(2, 4);
    grid.selectionModel()->select(grid.Model().index(4, 2), QItemSelectionModel::ClearAndSelect);
    const QImage shot = grid.grab().toImage();
    const auto background = [&](int col, int row) {
        const QRect r = grid.CellRect(col, row);
        // A pixel one in from the cell's bottom-left corner stays clear of grid lines and text,
        // and the mask drops the alpha byte so only the colour is compared.
        return QColor(shot.pixel(r.left() + 1, r.bottom() - 1)).rgb() & 0xFFFFFF;
    };
    const auto expected = [&](int index) {
        return ColorFromTColor(scheme[index]).rgb() & 0xFFFFFF;
    };
    EXPECT_EQ(background(0, 0), expected(kSchemeFixed));
    EXPECT_EQ(background(3, 1), expected(kSchemeFixed));
    EXPECT_EQ(background(0, 5), expected(kSchemeFixed));
    // Rows 5 and 6 show the odd and even row colours, while the selected current cell (2,4) shows
    // the selected background instead.
    EXPECT_EQ(background(3, 5), expected(kSchemeOddRow));
    EXPECT_EQ(background(3, 6), expected(kSchemeEvenRow));
    EXPECT_EQ(background(2, 4), expected(kSchemeSelectedBack));
    ChooseColorScheme(0);
}

TEST_F(GridTest, DrawHookPaintsEveryShownCell) {
    std::set<std::pair<int, int>> painted;
    grid.SetDrawCellHook([&](QPainter& p, const GridCell& cell) {
        painted.insert({cell.col, cell.row});
        EXPECT_EQ(cell.text, grid.Text(cell.col, cell.row));
        EXPECT_EQ(cell.fixed, cell.col < 1 || cell.row < 2);
        grid.PaintCellDefault(p, cell);
    });
    // grab() paints the widget once, calling the hook for each cell in view; cell (11,99) lies
    // outside the 320 by 240 view.
    grid.grab();
    EXPECT_TRUE(painted.count({0, 0}));
    EXPECT_TRUE(painted.count({4, 1}));
    EXPECT_TRUE(painted.count({0, 7}));
    EXPECT_TRUE(painted.count({2, 3}));
    EXPECT_FALSE(painted.count({11, 99}));
}

TEST(GridModelTest, HintsAreShownAsPlainText) {
    GridModel model;
    model.SetColCount(2);
    model.SetRowCount(2);
    model.SetHintSource(
        [](int col, int) { return col == 1 ? QStringLiteral("<img src=x>メモ") : QString(); });
    const QString hint = model.data(model.index(0, 1), Qt::ToolTipRole).toString();
    // The hint's markup comes back escaped so that a tooltip shows it as text, and a column whose
    // source gives an empty string has no tooltip at all.
    EXPECT_TRUE(hint.contains(QStringLiteral("&lt;img"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("&gt;メモ"))) << hint.toStdString();
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
}

TEST(GridModelTest, ShrinkingDropsCellsAndGrowingStartsEmpty) {
    GridModel model;
    model.SetColCount(3);
    model.SetRowCount(3);
    model.SetText(2, 2, QStringLiteral("a"));
    model.SetObject(2, 2, 42);
    model.SetText(5, 5, QStringLiteral("outside"));
    model.SetRowCount(2);
    model.SetRowCount(3);
    // Shrinking to 2 rows drops the text and object of row 2, so growing back finds them empty;
    // text set at (5,5), outside the 3 by 3 model, is not kept.
    EXPECT_TRUE(model.Text(2, 2).isEmpty());
    EXPECT_EQ(model.Object(2, 2), 0u);
    EXPECT_TRUE(model.Text(5, 5).isEmpty());
}

TEST(GridLongListTest, TwoHundredThousandRowsScrollAtOnce) {
    Grid grid;
    grid.resize(400, 300);
    QElapsedTimer timer;
    timer.start();
    grid.SetColCount(9);
    grid.SetFixedRows(1);
    grid.SetRowCount(200000);
    // Cell text comes from the source, so row 100000, column 3 gives 100000 * 10 + 3 = 1000003.
    grid.Model().SetTextSource([](int col, int row) { return QString::number(row * 10 + col); });
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.SetTopRow(199990);
    grid.repaint();
    grid.SetTopRow(100000);
    grid.repaint();
    // Setting up, showing and both scroll-and-repaint passes must finish within three seconds
    // together.
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(grid.TopRow(), 100000);
    EXPECT_EQ(grid.Text(3, 100000), QStringLiteral("1000003"));
}

} // namespace
} // namespace zl
