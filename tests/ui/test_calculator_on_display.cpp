// The calculator of the daily page's amount on an X display with a window
// manager, worked as a user works it: clicks and keys through the X server
// (xdotool), a picker's window taking the focus from the main window and
// handing it back. Skipped elsewhere (ctest runs it on a private display:
// calculator_on_display_xcb).
#include "tests/ui/BookOnDisplay.h"
#include "tests/ui/FindControl.h"
#include "ui/dialogs/Calculator.h"
#include "ui/dialogs/EntryEditor.h"
#include "ui/dialogs/ShopAccountTagPicker.h"
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace zl {
namespace {

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Waits, handling events, until `done` or the time is up: by default far
// longer than any load makes the X server and the window manager take.
bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QTest::qWait(50);
    return done();
}

TSelectNoteForm* ShownPicker() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* picker = qobject_cast<TSelectNoteForm*>(window); picker && picker->isVisible())
            return picker;
    return nullptr;
}

using CalculatorOnDisplayTest = test::BookOnDisplayTest;

// 480 typed into the calculator of the amount, then an account picked in the
// account picker: the amount is in the field when the picker has gone.
TEST_F(CalculatorOnDisplayTest, AnAmountTypedBeforeTheAccountPickerStaysInTheField) {
    auto* money = test::Control<QLineEdit>(*form, "EditMoney");
    auto* account = test::Control<QToolButton>(*form, "BtnAccount");
    // A new book starts with the calculator on.
    ASSERT_TRUE(test::Control<QToolButton>(*form, "BtnCalc")->isChecked());
    test::ClickAt(money->mapToGlobal(money->rect().center()));
    ASSERT_TRUE(WaitFor([] { return Calculator().isVisible(); }));
    test::Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"),
                   QStringLiteral("480")});
    ASSERT_TRUE(WaitFor([] { return Calculator().Engine().Entry() == u"480"; }));

    // The user looks at the picker a moment, then clicks the cash account.
    QTimer user;
    QElapsedTimer shown;
    bool clicked = false;
    QObject::connect(&user, &QTimer::timeout, [&] {
        TSelectNoteForm* picker = ShownPicker();
        if (picker == nullptr || clicked || QApplication::activeWindow() != picker)
            return;
        if (!shown.isValid())
            shown.start();
        if (shown.elapsed() < 300)
            return;
        auto* list = test::Control<QListWidget>(*picker, "List");
        const QList<QListWidgetItem*> cash = list->findItems(Q(u"現金支払"), Qt::MatchContains);
        if (cash.isEmpty())
            return;
        clicked = true;
        list->scrollToItem(cash.front());
        const QRect row = list->visualItemRect(cash.front());
        test::ClickAt(list->viewport()->mapToGlobal(row.center()));
    });
    user.start(50);
    // The main part of the split button, away from its arrow.
    test::ClickAt(account->mapToGlobal(QPoint(account->width() / 3, account->height() / 2)));
    EXPECT_TRUE(WaitFor([&] { return clicked && ShownPicker() == nullptr; }))
        << "the picker was not answered";
    user.stop();
    // Back in the main window with the account picked, the amount is kept.
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(WaitFor([&] { return account->text() == Q(u"現金支払"); }));
    EXPECT_EQ(money->text(), QStringLiteral("480"));
}

// The entry editor of a category, framed by the window manager: its
// calculator stands beside it on the screen and covers none of its frame.
TEST_F(CalculatorOnDisplayTest, TheEntryEditorsCalculatorStandsBesideItsFrame) {
    auto* categories = test::Control<Grid>(*form, "ItmGrid");
    QRect editorFrame;
    QRect calculator;
    QRect screen;
    QTimer user;
    bool looking = false; // the nested waits below run this timer again
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<TEditGoodsForm*>(QApplication::activeModalWidget());
        if (looking || editor == nullptr || !Calculator().isVisible() ||
            editor->frameGeometry() == editor->geometry())
            return;
        looking = true;
        const bool placed = test::WaitUntilPlaced(*editor);
        // The calculator follows the editor's frame once the window manager
        // has moved it there, which may come after the editor's own size.
        if (placed)
            WaitFor(
                [&] { return !Calculator().frameGeometry().intersects(editor->frameGeometry()); });
        looking = false;
        if (!placed)
            return;
        user.stop();
        editorFrame = editor->frameGeometry();
        calculator = Calculator().frameGeometry();
        screen = editor->screen()->availableGeometry();
        editor->reject();
    });
    user.start(50);
    test::ClickAt(categories->mapToGlobal(categories->CellRect(0, 2).center()));
    ASSERT_TRUE(WaitFor([&] { return editorFrame.isValid(); }))
        << "the entry editor did not show framed with its calculator";
    EXPECT_FALSE(calculator.intersects(editorFrame));
    EXPECT_TRUE(screen.contains(calculator));
}

} // namespace
} // namespace zl
