/*
 * Tests the book password prompt. SetUp writes a password into a book on disk with one CARGO, then
 * opens the file with another CARGO and expects -1. AskBookPassword is then driven through
 * ModalSteps, whose steps each receive a prompt widget and act on it. The tests cover retrying
 * until the password matches, cancelling, the kept font size, centring on the screen despite a
 * hidden parent, and TGetPassWordForm's masking, Escape and one-time UTF-8 hand-over.
 */
#include "tests/ui/FindControl.h"
#include "tests/ui/PasswordTestSupport.h"
#include "ui/main/Appearance.h"
#include "ui/main/Startup.h"

#include <QCheckBox>
#include <QScreen>

namespace zl {
namespace {

using test::ModalSteps;
using test::Prompt;

class PasswordPromptTest : public ::testing::Test {
protected:
    // Opens the book after giving it the password "Secret12".
    void SetUp() override {
        {
            // Scoped, so the setter is closed before book opens the same file.
            CARGO setter;
            ASSERT_EQ(setter.Open(disk.path), 1);
            ASSERT_TRUE(setter.LoadRecords());
            std::string password = "Secret12";
            ASSERT_TRUE(setter.SetPassword(password));
            setter.Close();
        }
        ASSERT_EQ(book.Open(disk.path), -1);
    }

    test::BookOnDisk disk;
    CARGO book;
};

TEST_F(PasswordPromptTest, AsksAgainWithoutAMessageUntilThePasswordMatches) {
    {
        // Three wrong entries, one of them empty, come before the matching one; LoadRecords then
        // succeeds on the unlocked book.
        ModalSteps steps({Prompt("secret12"), Prompt(""), Prompt("Secret1"), Prompt("Secret12")});
        EXPECT_TRUE(AskBookPassword(book, nullptr, QApplication::font()));
    }
    EXPECT_TRUE(book.LoadRecords());
}

TEST_F(PasswordPromptTest, CancelGivesUp) {
    // The matching password is typed, but the false flag cancels that prompt, so the call fails.
    ModalSteps steps({Prompt("wrong1"), Prompt("Secret12", false)});
    EXPECT_FALSE(AskBookPassword(book, nullptr, QApplication::font()));
}

// A book opened at start-up asks before the main window has taken the kept
// font: the prompt takes the kept size all the same.
TEST_F(PasswordPromptTest, ThePromptTakesTheKeptFontSize) {
    // FontSize is process-wide, so the settings are copied first and restored after the prompt.
    const UserSettings kept = Process().settings;
    Process().settings.FontSize = 12;
    int shownAt = 0;
    {
        ModalSteps steps({[&shownAt](QWidget& prompt) {
            shownAt = prompt.font().pointSize();
            prompt.close();
        }});
        // The prompt's point size is expected to be 12 through KeptFont, though no main window has
        // applied the setting.
        EXPECT_FALSE(AskBookPassword(book, nullptr, KeptFont(QApplication::font())));
    }
    Process().settings = kept;
    EXPECT_EQ(shownAt, 12);
}

// At start-up the prompt's parent is the main window not shown yet, in the
// screen's corner: the prompt stands in the middle of the screen all the same.
TEST_F(PasswordPromptTest, ThePromptStandsInTheMiddleOfTheScreen) {
    QWidget hiddenWindow;
    hiddenWindow.setGeometry(0, 0, 300, 200);
    QPoint offCentre;
    {
        ModalSteps steps({[&offCentre](QWidget& prompt) {
            const QRect area = prompt.screen()->availableGeometry();
            offCentre = prompt.frameGeometry().center() - area.center();
            prompt.close();
        }});
        EXPECT_FALSE(AskBookPassword(book, &hiddenWindow, QApplication::font()));
    }
    // Allows at most two pixels in total between the frame's centre and the available area's
    // centre.
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
}

TEST_F(PasswordPromptTest, EscapeDropsWhatWasTyped) {
    TGetPassWordForm form;
    ModalSteps steps({[](QWidget& widget) {
        auto& prompt = static_cast<TGetPassWordForm&>(widget);
        test::TypeInto(test::Control<QLineEdit>(prompt, "EditPassWord"),
                       QStringLiteral("Secret12"));
        QTest::keyClick(test::Control<QLineEdit>(prompt, "EditPassWord"), Qt::Key_Escape);
    }});
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    // After Escape, TakePassWord gives an empty string even though text was typed.
    EXPECT_EQ(form.TakePassWord(), "");
}

TEST_F(PasswordPromptTest, MaskToggleAndEnterTakeTheTypedTextAsUtf8Once) {
    TGetPassWordForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("パスワードを入力"));
    ModalSteps steps({[](QWidget& widget) {
        auto& prompt = static_cast<TGetPassWordForm&>(widget);
        EXPECT_EQ(prompt.focusWidget(), test::Control<QLineEdit>(prompt, "EditPassWord"));
        EXPECT_EQ(test::Control<QLineEdit>(prompt, "EditPassWord")->echoMode(),
                  QLineEdit::Password);
        QTest::mouseClick(test::Control<QCheckBox>(prompt, "MaskCheck"), Qt::LeftButton);
        EXPECT_EQ(test::Control<QLineEdit>(prompt, "EditPassWord")->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(prompt.focusWidget(), test::Control<QLineEdit>(prompt, "EditPassWord"));
        QTest::mouseClick(test::Control<QCheckBox>(prompt, "MaskCheck"), Qt::LeftButton);
        EXPECT_EQ(test::Control<QLineEdit>(prompt, "EditPassWord")->echoMode(),
                  QLineEdit::Password);
        test::TypeInto(test::Control<QLineEdit>(prompt, "EditPassWord"), QStringLiteral("pa日本"));
        QTest::keyClick(test::Control<QLineEdit>(prompt, "EditPassWord"), Qt::Key_Return);
    }});
    EXPECT_EQ(form.exec(), QDialog::Accepted);
    EXPECT_TRUE(test::Control<QLineEdit>(form, "EditPassWord")->text().isEmpty());
    // The expected bytes are the UTF-8 form of the typed text. Accepting empties the field, and a
    // second take gives an empty string.
    EXPECT_EQ(form.TakePassWord(), "pa\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(form.TakePassWord(), "") << "the form keeps no copy";
}

} // namespace
} // namespace zl
