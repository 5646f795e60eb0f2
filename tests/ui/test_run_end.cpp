// The end of a run: the main window destroyed while one of its pages' grids
// has the keyboard, and the exit after memory ran out.
#include "platform/MessageHook.h"
#include "store/records/FatalStop.h"
#include "tests/ui/WindowWithBook.h"
#include "ui/main/EditCommands.h"

#include <QApplication>
#include <QPointer>

#include <stdexcept>

namespace zl {
namespace {

// Connected before the window is made, so that it hears each focus change
// before any slot of the window does.
class TeardownTest : public test::WindowWithBookTest {
protected:
    void SetUp() override {
        probe = QObject::connect(qApp, &QApplication::focusChanged, [this] { FocusChanged(); });
        WindowWithBookTest::SetUp();
    }
    void TearDown() override {
        QObject::disconnect(probe);
        WindowWithBookTest::TearDown();
    }

    // Once the window's destruction began, no slot of its own listens to
    // the application any more. A connection still there is cut here, so
    // that the test fails rather than crashes.
    void FocusChanged() {
        if (!tearingDown)
            return;
        ++changesInTeardown;
        for (const QPointer<QObject>& part : {edits, hooks})
            if (part && QObject::disconnect(qApp, &QApplication::focusChanged, part, nullptr))
                ++windowSlotsLeft;
    }

    QMetaObject::Connection probe;
    bool tearingDown = false;
    QPointer<QObject> edits;
    QPointer<QObject> hooks;
    int changesInTeardown = 0;
    int windowSlotsLeft = 0;
};

TEST_F(TeardownTest, TheWindowGoesWhileTheDayGridHasTheKeyboard) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Grid* grid = test::Control<Grid>(*form, "sInputGrid");
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([grid] { return QApplication::focusWidget() == grid; }));
    edits = &form->Edits();
    hooks = &form->ApplicationHooks();
    tearingDown = true;
    form.reset();
    EXPECT_GT(changesInTeardown, 0) << "the keyboard left the grid in the teardown";
    EXPECT_EQ(windowSlotsLeft, 0);
    EXPECT_TRUE(hooks.isNull());
}

using RunEndTest = test::WindowWithBookTest;

// The exit writes an unsaved change, except after memory ran out: then the
// last save stands.
TEST_F(RunEndTest, TheExitAfterMemoryRanOutLeavesTheLastSave) {
    ASSERT_TRUE(Book().SaveBook(true));
    Add(PackDate(2024, 5, 1), 40001201, Account(0), 500);
    const std::string saved = test::ReadFileBytes(path);
    SetFatalStopHandler([] { throw std::runtime_error("stopped"); });
    responder.Expect(platform::MessageAnswer::Ok, u"メモリが不足しています。");
    EXPECT_THROW(OutOfMemoryStop(MessageBoxPromptsInstance(), u"メモリが不足しています。"),
                 std::runtime_error);
    FinishBookOnExit();
    EXPECT_EQ(test::ReadFileBytes(path), saved);
    SetFatalStopHandler(nullptr);
    FinishBookOnExit();
    platform::SetUnattended(false);
    EXPECT_NE(test::ReadFileBytes(path), saved);
    DeleteCurrentBook();
}

} // namespace
} // namespace zl
