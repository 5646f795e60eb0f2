#include "ui/widgets/TableView.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace zl {
namespace {

// A window, not shown yet, with a list of headed columns long enough for
// its scroll bar.
class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.setHorizontalHeaderLabels(
            {QStringLiteral("日付"), QStringLiteral("品名"), QStringLiteral("金額")});
        for (int row = 0; row < 60; ++row)
            model.appendRow({new QStandardItem(QStringLiteral("2024/05/01")),
                             new QStandardItem(QStringLiteral("お菓子")),
                             new QStandardItem(QString::number(row * 100))});
        view = new TableView(&window);
        view->setModel(&model);
        (new QVBoxLayout(&window))->addWidget(view);
        window.resize(320, 240);
    }
    QFont WithPoints(int points) const {
        QFont font = view->font();
        font.setPointSize(points);
        return font;
    }

    QWidget window;
    QStandardItemModel model;
    TableView* view = nullptr;
};

// The font set before the list first shows, as the start-up sets the kept
// font size, reaches the heading row; and so does the next one.
TEST_F(TableViewTest, TheHeadingsTakeTheFontSetBeforeTheFirstShowAndEachAfter) {
    view->setFont(WithPoints(14));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(view->horizontalHeader()->font().pointSize(), 14);
    view->setFont(WithPoints(9));
    QApplication::processEvents();
    EXPECT_EQ(view->horizontalHeader()->font().pointSize(), 9);
}

} // namespace
} // namespace zl
