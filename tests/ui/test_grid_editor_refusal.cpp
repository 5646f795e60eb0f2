// A grid editor whose text is refused, left for the menu bar: the real window
// with the window system's message box, driven as a user's events come, one
// from the event loop after another.
#include "platform/MessageHook.h"
#include "platform/gui/MessageBox.h"
#include "tests/store/BudgetRecords.h"
#include "tests/ui/WindowWithBook.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <vector>

namespace zl {
namespace {

using Action = std::function<void(QWidget* top)>;

// The widget a user's key goes to: the open menu, the box, else the focus.
QWidget* KeyTarget(QWidget& window) {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
    return QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window;
}

// Runs each action from a timer of its own, as the window system's events
// come, so that a box one of them opens runs its loop while the next come;
// waits until all have run. The timers go with this call: on a busy machine
// the last can still be waiting when it returns, and must not run after.
void RunAsEvents(QWidget& window, std::vector<Action> actions) {
    std::size_t started = 0;
    const QObject timers;
    std::function<void()> next = [&] {
        if (started == actions.size())
            return;
        const std::size_t now = started++;
        QTimer::singleShot(20, &timers, next);
        actions[now](KeyTarget(window));
    };
    next();
    EXPECT_TRUE(QTest::qWaitFor([&] { return started == actions.size(); }, 5000));
    QTest::qWait(100);
}

class GridEditorRefusalTest : public test::WindowWithBookTest {
protected:
    void SetUp() override {
        WindowWithBookTest::SetUp();
        platform::InstallWidgetMessageBox();
    }
    void TearDown() override {
        // A box left open would hold the next test.
        while (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        platform::SetMessagePresenter([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unscripted message: " << platform::DiagnosticText(r.text);
            return platform::MessageAnswer::Closed;
        });
        WindowWithBookTest::TearDown();
    }

    Grid& OpenBudgetPage() {
        auto* pages = test::Control<QTabWidget>(*form, "MainPage");
        const int tab = pages->indexOf(test::Control(*form, "TabSheetBudget"));
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                          pages->tabBar()->tabRect(tab).center());
        return *test::Control<Grid>(*form, "BgtGrid");
    }
    static QMessageBox* OpenBox() {
        return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    }
};

// A minus in a budget cell, Alt+S, Escape: the menu bar borrows the keyboard
// and gives it back, the editor keeps what was typed, and the refusal comes
// once the user ends the edit.
TEST_F(GridEditorRefusalTest, ARefusedBudgetTextOutlivesTheMenuBarTakingTheKeys) {
    Grid& grid = OpenBudgetPage();
    ClickCell(grid, 2, 5);
    ASSERT_NE(grid.Editor(), nullptr);
    QPointer<QLineEdit> editor = grid.Editor();
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [k, m](QWidget* top) { QTest::keyClick(top, k, m); };
    };
    RunAsEvents(*form, {[](QWidget* top) { QTest::keyClicks(top, QStringLiteral("-50")); },
                        key(Qt::Key_S, Qt::AltModifier), key(Qt::Key_Escape), key(Qt::Key_Escape)});
    EXPECT_EQ(OpenBox(), nullptr) << "no box while the menu bar had the keys";
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), QStringLiteral("-50"));
    EXPECT_TRUE(editor->hasFocus());

    QString refusal;
    RunAsEvents(*form, {key(Qt::Key_Return), [&refusal](QWidget*) {
                            if (QMessageBox* box = OpenBox()) {
                                refusal = box->text();
                                box->accept();
                            }
                        }});
    EXPECT_TRUE(refusal.contains(QStringLiteral("数値がマイナスです"))) << refusal.toStdString();
    ASSERT_NE(grid.Editor(), nullptr) << "the editor comes back with the refused text";
    EXPECT_EQ(grid.Editor()->text(), QStringLiteral("-50"));
}

// The line editors shown over the grid's cells.
std::vector<QLineEdit*> ShownEditors(Grid& grid) {
    std::vector<QLineEdit*> shown;
    for (QLineEdit* editor : grid.viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            shown.push_back(editor);
    return shown;
}

// A minus in a budget cell and a click on another cell: after the refusal's
// OK the editor stays alone on its cell with the text selected. Leaving the
// page drops the refused text without asking again over the next page, and
// back on the page the cell shows what is stored: nothing.
TEST_F(GridEditorRefusalTest, ARefusedTextStaysInItsOwnEditorUntilThePageIsLeft) {
    Grid& grid = OpenBudgetPage();
    ClickCell(grid, 2, 5);
    ASSERT_NE(grid.Editor(), nullptr);
    const QPoint other = grid.viewport()->mapFrom(&grid, grid.CellRect(3, 5).center());
    QString refusal;
    const Action answer = [&refusal](QWidget*) {
        if (QMessageBox* box = OpenBox()) {
            refusal = box->text();
            box->accept();
        }
    };
    RunAsEvents(*form,
                {[](QWidget* top) { QTest::keyClicks(top, QStringLiteral("-5")); },
                 [&](QWidget*) { QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, other); },
                 answer});
    EXPECT_TRUE(refusal.contains(QStringLiteral("数値がマイナスです"))) << refusal.toStdString();
    EXPECT_EQ(OpenBox(), nullptr);
    ASSERT_EQ(ShownEditors(grid), std::vector<QLineEdit*>{grid.Editor()});
    EXPECT_EQ(QPoint(grid.Col(), grid.Row()), QPoint(2, 5));
    EXPECT_EQ(grid.Editor()->geometry(), grid.visualRect(grid.Model().index(5, 2)));
    EXPECT_EQ(grid.Editor()->selectedText(), QStringLiteral("-5"));
    EXPECT_EQ(form->focusWidget(), grid.Editor()) << "the keys go to it again";

    auto* pages = test::Control<QTabWidget>(*form, "MainPage");
    QWidget* budget = pages->currentWidget();
    refusal.clear();
    RunAsEvents(*form, {[&](QWidget*) { pages->setCurrentIndex(0); }, answer});
    EXPECT_NE(pages->currentWidget(), budget);
    EXPECT_TRUE(refusal.isEmpty()) << "asked again over the next page: " << refusal.toStdString();
    RunAsEvents(*form, {[&](QWidget*) { pages->setCurrentWidget(budget); }, answer});
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    EXPECT_TRUE(ShownEditors(grid).empty());
    EXPECT_FALSE(grid.EditorShown());
    EXPECT_TRUE(test::BudgetsOf(Book()).empty());
}

// A minus typed in a budget cell, then a click on another page's tab: the
// refusal is told over the budget page, which stays with the text selected
// in its cell; a second click leaves, the cell showing what is stored. An
// amount typed and the tab clicked is stored, and the page is left at once.
TEST_F(GridEditorRefusalTest, ATabClickedOverAFreshTextTellsTheRefusalOnItsOwnPage) {
    Grid& grid = OpenBudgetPage();
    auto* pages = test::Control<QTabWidget>(*form, "MainPage");
    QWidget* budget = pages->currentWidget();
    const auto clickTab = [pages](int tab) {
        return [pages, tab](QWidget*) {
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                              pages->tabBar()->tabRect(tab).center());
        };
    };
    QWidget* pageUnderTheBox = nullptr;
    const Action answer = [&](QWidget*) {
        if (QMessageBox* box = OpenBox()) {
            pageUnderTheBox = pages->currentWidget();
            box->accept();
        }
    };
    ClickCell(grid, 2, 5);
    RunAsEvents(*form, {[](QWidget* top) { QTest::keyClicks(top, QStringLiteral("-5")); },
                        clickTab(0), answer});
    EXPECT_EQ(pageUnderTheBox, budget) << "the refusal is told over its own page";
    EXPECT_EQ(pages->currentWidget(), budget);
    ASSERT_EQ(ShownEditors(grid), std::vector<QLineEdit*>{grid.Editor()});
    EXPECT_EQ(grid.Editor()->selectedText(), QStringLiteral("-5"));

    pageUnderTheBox = nullptr;
    RunAsEvents(*form, {clickTab(0), answer});
    EXPECT_EQ(pageUnderTheBox, nullptr) << "told once";
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_FALSE(grid.EditorShown());

    OpenBudgetPage();
    ClickCell(grid, 2, 5);
    ASSERT_NE(grid.Editor(), nullptr);
    RunAsEvents(*form, {[&](QWidget*) { QTest::keyClicks(grid.Editor(), QStringLiteral("5000")); },
                        clickTab(0), answer});
    EXPECT_EQ(pageUnderTheBox, nullptr);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(test::BudgetsOf(Book()).size(), 1u);
}

} // namespace
} // namespace zl
