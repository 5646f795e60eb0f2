/*
 * Tests for the single-line input dialog, each driven through its real controls. The fixture
 * clears the line-input presenter and installs the dialog, then restores the previous presenter
 * afterwards, so other tests keep whatever presenter they had. Each test queues a driver with
 * WhenShown before calling the show function. That call blocks in the dialog's modal loop, and the
 * zero-delay timer then runs the driver against the active modal widget. The test finally checks
 * what the show call returned and what it wrote back into the text and the request.
 */
#include "ui/dialogs/LineInput.h"

#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace zl {
namespace {

// Runs `drive` on the dialog once it is shown modally.
void WhenShown(std::function<void(TLInputForm&)> drive) {
    // The zero-delay timer fires only once the event loop runs, which is inside the modal dialog's
    // own loop, so the dialog is already the active modal widget.
    QTimer::singleShot(0, [drive = std::move(drive)] {
        auto* form = qobject_cast<TLInputForm*>(QApplication::activeModalWidget());
        // A failed assertion here ends only this lambda, so the dialog then stays open.
        ASSERT_NE(form, nullptr);
        drive(*form);
    });
}

class LineInputDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous presenter is saved here so that TearDown can restore it.
        previous_ = SetLineInputPresenter({});
        InstallLineInputDialog();
    }
    void TearDown() override { SetLineInputPresenter(previous_); }
    LineInputPresenter previous_;
};

TEST_F(LineInputDialogTest, SeventyTypedCharactersAreCutToSixtyFourWithTheMessage) {
    LineInputRequest request;
    InitLineInputRequest(request);
    request.prompt = u"新しいタグの名前を入力してください。";
    WhenShown([](TLInputForm& form) {
        EXPECT_EQ(test::Control<QLabel>(form, "LblTitle")->text(),
                  QStringLiteral("新しいタグの名前を入力してください。"));
        EXPECT_EQ(test::Control<QLabel>(form, "LblComment")->text(),
                  QStringLiteral("※ 64文字以内"));
        EXPECT_FALSE(test::Control<QWidget>(form, "PnlGroup")->isVisibleTo(&form));
        test::Control<QLineEdit>(form, "EditWord")->clear();
        // Seventy characters are typed, six more than the 64 the comment label shows, so the
        // dialog has to cut the text down and report it.
        QTest::keyClicks(test::Control<QLineEdit>(form, "EditWord"), QString(70, QLatin1Char('t')));
        QTest::mouseClick(test::Control<QPushButton>(form, "BtnOk"), Qt::LeftButton);
    });
    test::Responder messages;
    // The responder answers the notice that the text was adjusted to the limit; without it the OK
    // press would stop at that message.
    messages.Expect(platform::MessageAnswer::Ok, u"文字数を制限内に調整しました。");
    MString text(u"old");
    EXPECT_TRUE(ShowLineInputRequest(text, request));
    EXPECT_EQ(text.Str(), std::u16string(64, u't'));
}

TEST_F(LineInputDialogTest, CancelKeepsTheTextAndTheGroupChangeIsKept) {
    const std::vector<std::u16string> groups = {u"スーパー", u"コンビニ", u"通販"};
    LineInputRequest request;
    request.prompt = u"お店";
    request.groupList = &groups;
    // Index 2 preselects 通販, so moving to 0 (スーパー) is a change the test can see after Cancel.
    request.groupIndex = 2;
    WhenShown([](TLInputForm& form) {
        EXPECT_TRUE(test::Control<QWidget>(form, "PnlGroup")->isVisibleTo(&form));
        EXPECT_EQ(test::Control<QComboBox>(form, "CmbGroup")->count(), 3);
        EXPECT_EQ(test::Control<QComboBox>(form, "CmbGroup")->currentIndex(), 2);
        EXPECT_EQ(test::Control<QLineEdit>(form, "EditWord")->text(), QStringLiteral("元の名前"));
        test::Control<QComboBox>(form, "CmbGroup")->setCurrentIndex(0);
        QTest::keyClicks(test::Control<QLineEdit>(form, "EditWord"), QStringLiteral("abc"));
        QTest::keyClick(test::Control<QLineEdit>(form, "EditWord"), Qt::Key_Escape);
    });
    MString text(u"元の名前");
    EXPECT_FALSE(ShowLineInputRequest(text, request));
    EXPECT_EQ(text.Str(), u"元の名前");
    // On Cancel the text stays 元の名前, but the group choice is still written back into the request.
    EXPECT_EQ(request.groupIndex, 0);
}

TEST_F(LineInputDialogTest, EnterTakesAnAnswerWithinTheLimit) {
    WhenShown([](TLInputForm& form) {
        EXPECT_EQ(test::Control<QLabel>(form, "LblComment")->text(),
                  QStringLiteral("※ 英数字8文字以内"));
        test::Control<QLineEdit>(form, "EditWord")->setText(QStringLiteral("pass1234"));
        QTest::keyClick(test::Control<QLineEdit>(form, "EditWord"), Qt::Key_Return);
    });
    MString text;
    // A limit of -8 shows the label "※ 英数字8文字以内", and the eight-character answer fits within it.
    EXPECT_TRUE(ShowLineInputDialog(u"パスワード", text, u"", -8, false));
    EXPECT_EQ(text.Str(), u"pass1234");
}

} // namespace
} // namespace zl
