// The end of a run: the main window destroyed while one of its pages' grids
// has the keyboard, and the exit after memory ran out.
#include "platform/MessageHook.h"
#include "store/records/FatalStop.h"
#include "tests/ui/WindowWithBook.h"
#include "ui/main/EditCommands.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include <stdexcept>

namespace zl {
namespace {

// A widget with a tool tip that counts the tool-tip events it receives: an
// application event filter of the window's hints takes them before it does.
class TipProbe : public QWidget {
public:
    TipProbe() { setToolTip(QStringLiteral("probe")); }
    // Whether a tool-tip event sent to the probe reached it.
    bool TipReached() {
        const int before = tips_;
        QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QApplication::sendEvent(this, &help);
        QToolTip::hideText();
        return tips_ > before;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        ++tips_;
        return true;
    }

private:
    int tips_ = 0;
};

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

    // Once the window's destruction began, its hooks on the application
    // are gone, and with them every slot of the window that listens to the
    // application and every event filter it put on it. A connection still
    // there is cut here, so that the test fails rather than crashes.
    void FocusChanged() {
        if (!tearingDown)
            return;
        ++changesInTeardown;
        if (hooks)
            ++hooksLeft;
        for (const QPointer<QObject>& part : {edits, hooks})
            if (part && QObject::disconnect(qApp, &QApplication::focusChanged, part, nullptr))
                ++windowSlotsLeft;
        if (!tips.TipReached())
            ++windowFiltersLeft;
    }

    QMetaObject::Connection probe;
    TipProbe tips;
    bool tearingDown = false;
    QPointer<QObject> edits;
    QPointer<QObject> hooks;
    int changesInTeardown = 0;
    int hooksLeft = 0;
    int windowSlotsLeft = 0;
    int windowFiltersLeft = 0;
};

TEST_F(TeardownTest, TheWindowGoesWhileTheDayGridHasTheKeyboard) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    Grid* grid = test::Control<Grid>(*form, "sInputGrid");
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([grid] { return QApplication::focusWidget() == grid; }));
    ASSERT_FALSE(tips.TipReached()) << "the window's hints take every tool tip while it lives";
    edits = &form->Edits();
    hooks = &form->ApplicationHooks();
    tearingDown = true;
    form.reset();
    EXPECT_GT(changesInTeardown, 0) << "the keyboard left the grid in the teardown";
    EXPECT_EQ(hooksLeft, 0) << "the window's hooks were there when the keyboard left the grid";
    EXPECT_EQ(windowSlotsLeft, 0) << "a slot of the window heard the focus change";
    EXPECT_EQ(windowFiltersLeft, 0) << "the window's hints filtered an event";
    EXPECT_TRUE(tips.TipReached());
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
