// The start-up password prompt on an X display with a window manager: the
// prompt, framed by the manager, stands in the middle of the screen while
// the main window does not show yet. Skipped elsewhere (ctest runs it on a
// private display: password_prompt_on_display_xcb).
#include "tests/ui/BookOnDisplay.h"
#include "tests/ui/PasswordTestSupport.h"

#include <QScreen>

namespace zl {
namespace {

TEST(PasswordPromptOnDisplayTest, TheFramedPromptStandsInTheMiddleOfTheScreen) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "a window manager's frame on an X display (run it on xcb)";
    test::BookOnDisk disk;
    {
        CARGO setter;
        ASSERT_EQ(setter.Open(disk.path), 1);
        ASSERT_TRUE(setter.LoadRecords());
        std::string password = "Secret12";
        ASSERT_TRUE(setter.SetPassword(password));
        setter.Close();
    }
    CARGO book;
    ASSERT_EQ(book.Open(disk.path), -1);
    // The main window at start-up: not shown yet, in the screen's corner.
    QWidget hiddenWindow;
    hiddenWindow.setGeometry(0, 0, 300, 200);
    QRect frame;
    QRect area;
    {
        test::ModalSteps steps({[&](QWidget& prompt) {
            const bool framed = QTest::qWaitFor(
                [&] {
                    return prompt.frameGeometry() != prompt.geometry() &&
                           test::WindowSizeOnServer(prompt) == prompt.size();
                },
                5000);
            EXPECT_TRUE(framed) << "the window manager did not frame the prompt";
            // The move that centres the framed prompt reaches the server and
            // the window manager after the frame is known: wait for it.
            area = prompt.screen()->availableGeometry();
            static_cast<void>(QTest::qWaitFor(
                [&] {
                    return (prompt.frameGeometry().center() - area.center()).manhattanLength() <= 2;
                },
                5000)); // the check below says how far off it stayed
            frame = prompt.frameGeometry();
            prompt.close();
        }});
        EXPECT_FALSE(AskBookPassword(book, &hiddenWindow, QApplication::font()));
    }
    const QPoint offCentre = frame.center() - area.center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
}

} // namespace
} // namespace zl
