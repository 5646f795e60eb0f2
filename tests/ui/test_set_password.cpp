/*
 * Checks the password dialog over a book opened from a file on disk: setting a password, the
 * refusal of bad entries, clearing it through its prompt, and failed writes. Reopen closes and
 * reopens the book, so the ExpectState checks after it read what was written to the file. Modal
 * prompts are answered in order by ModalSteps and message boxes by a Responder, both scoped to the
 * click that shows them. Write failures come from the platform's write fault plan, which TearDown
 * clears.
 */
#include "platform/NativeFile.h"
#include "tests/ui/FindControl.h"
#include "tests/ui/PasswordTestSupport.h"
#include "ui/dialogs/PasswordSettingsDialog.h"

#include <QCheckBox>
#include <QLabel>

namespace zl {
namespace {

using platform::MessageAnswer;
using test::ModalSteps;
using test::Prompt;

constexpr char16_t kCleared[] = u"パスワードを解除しました。";

// An open book and the dialog over it, shown.
class SetPasswordTest : public ::testing::Test {
protected:
    // Reopen with no password requires Open to answer 1, so every test starts on an unprotected
    // file.
    void SetUp() override { Reopen(); }
    void TearDown() override { platform::ClearWriteFaultPlan(); }

    // Closes the book and the dialog, opens the book again (unprotected, or
    // protected and unlocked with `password`) and shows a new dialog.
    void Reopen(const QString& password = {}) {
        // The dialog, made over *book, is destroyed before that book is closed and replaced.
        form.reset();
        if (book)
            book->Close();
        book = std::make_unique<CARGO>();
        // Open answers 1 for an unprotected file and -1 for a protected one, which must then be
        // unlocked with the password before the records load.
        ASSERT_EQ(book->Open(disk.path), password.isEmpty() ? 1 : -1);
        if (!password.isEmpty()) {
            std::string bytes = password.toStdString();
            ASSERT_TRUE(book->CheckPassword(bytes));
        }
        ASSERT_TRUE(book->LoadRecords());
        form = std::make_unique<TSetPassWordForm>(*book);
        form->show();
    }

    void Enter(const QString& first, const QString& second) {
        test::TypeInto(test::Control<QLineEdit>(*form, "EditPassWord1"), first);
        test::TypeInto(test::Control<QLineEdit>(*form, "EditPassWord2"), second);
        QTest::mouseClick(test::Control<QPushButton>(*form, "SetPassWordBtn"), Qt::LeftButton);
    }

    void ExpectState(bool protectedBook) {
        EXPECT_EQ(test::Control<QLabel>(*form, "CodeSetLabel")->text(),
                  protectedBook
                      ? QStringLiteral("現在、このファイルにはパスワードが設定されています。")
                      : QStringLiteral("現在、このファイルにはパスワードは設定されていません。"));
        EXPECT_EQ(test::Control<QPushButton>(*form, "SetPassWordBtn")->isEnabled(), !protectedBook);
        EXPECT_EQ(test::Control<QPushButton>(*form, "ClearPassWordBtn")->isEnabled(),
                  protectedBook);
        EXPECT_EQ(test::Control<QCheckBox>(*form, "MaskCheck")->isEnabled(), !protectedBook);
        // The fields are expected in the palette's button colour while the book is protected and
        // in its base colour otherwise.
        const QColor colour =
            QApplication::palette().color(protectedBook ? QPalette::Button : QPalette::Base);
        for (QLineEdit* edit : {test::Control<QLineEdit>(*form, "EditPassWord1"),
                                test::Control<QLineEdit>(*form, "EditPassWord2")}) {
            EXPECT_EQ(edit->isEnabled(), !protectedBook);
            EXPECT_EQ(edit->palette().color(QPalette::Base), colour);
            EXPECT_TRUE(edit->text().isEmpty());
        }
        EXPECT_EQ(book->HasPassword() != 0, protectedBook);
    }

    test::BookOnDisk disk;
    std::unique_ptr<CARGO> book;
    std::unique_ptr<TSetPassWordForm> form;
};

TEST_F(SetPasswordTest, SetReopenAskAndClear) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("パスワードの設定"));
    ExpectState(false);
    EXPECT_EQ(test::Control<QLineEdit>(*form, "EditPassWord1")->maxLength(), 32);
    // MaskCheck switches the echo mode of both fields; a second click brings back Password.
    QTest::mouseClick(test::Control<QCheckBox>(*form, "MaskCheck"), Qt::LeftButton);
    EXPECT_EQ(test::Control<QLineEdit>(*form, "EditPassWord1")->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(test::Control<QLineEdit>(*form, "EditPassWord2")->echoMode(), QLineEdit::Normal);
    QTest::mouseClick(test::Control<QCheckBox>(*form, "MaskCheck"), Qt::LeftButton);
    EXPECT_EQ(test::Control<QLineEdit>(*form, "EditPassWord2")->echoMode(), QLineEdit::Password);

    Enter(QStringLiteral("Abc123"), QStringLiteral("Abc123"));
    ExpectState(true);
    EXPECT_EQ(book->HasPassword() & 0x3FF, 13u) << "masked with the digest";
    Reopen(QStringLiteral("Abc123"));
    ExpectState(true);

    {
        // The first prompt gets the password in the wrong case, so the dialog asks again and only
        // the second answer clears it.
        ModalSteps steps({Prompt("abc123"), Prompt("Abc123")});
        test::Responder messages;
        messages.Expect(MessageAnswer::Ok, kCleared);
        QTest::mouseClick(test::Control<QPushButton>(*form, "ClearPassWordBtn"), Qt::LeftButton);
    }
    ExpectState(false);
    Reopen();
    ExpectState(false);
}

TEST_F(SetPasswordTest, RefusedEntriesLeaveTheBookUnprotected) {
    constexpr char16_t kMismatch[] = u"入力した二つのパスワードが一致していません。";
    constexpr char16_t kLength[] = u"パスワードの文字数が不正です。";
    constexpr char16_t kCharacters[] = u"パスワードに使用できない文字が含まれています。";
    struct Case {
        QString first;
        QString second;
        const char16_t* message;
    };
    // The cases show which check wins: a mismatch is told before the length, and a length outside
    // 4 to 16 before a bad character, as the 17-character entry ending in ! shows.
    const Case cases[] = {
        {QStringLiteral("abcd"), QStringLiteral("abce"), kMismatch},
        {QStringLiteral("a!"), QStringLiteral("a!!"), kMismatch},
        {QStringLiteral("ab1"), QStringLiteral("ab1"), kLength},
        {QStringLiteral("abcdefghij1234567"), QStringLiteral("abcdefghij1234567"), kLength},
        {QStringLiteral("abcdefghij123456!"), QStringLiteral("abcdefghij123456!"), kLength},
        {QStringLiteral("Ａ"), QStringLiteral("Ａ"), kLength},
        {QStringLiteral("abcdＡ"), QStringLiteral("abcdＡ"), kCharacters},
        {QStringLiteral("abc 12"), QStringLiteral("abc 12"), kCharacters},
        {QStringLiteral("abc_12"), QStringLiteral("abc_12"), kCharacters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.toStdString() + " / " + c.second.toStdString());
        {
            test::Responder messages;
            messages.Expect(MessageAnswer::Ok, c.message);
            Enter(c.first, c.second);
        }
        // After each refusal the book stays unprotected, the keyboard is back in the first field
        // and the entries remain, so the loop clears them before the next case.
        EXPECT_EQ(book->HasPassword(), 0u);
        EXPECT_EQ(form->focusWidget(), test::Control<QLineEdit>(*form, "EditPassWord1"));
        EXPECT_EQ(test::Control<QLineEdit>(*form, "EditPassWord1")->text(), c.first)
            << "the entries stay for correcting";
        test::Control<QLineEdit>(*form, "EditPassWord1")->clear();
        test::Control<QLineEdit>(*form, "EditPassWord2")->clear();
    }
}

TEST_F(SetPasswordTest, FourAndSixteenLettersOrDigitsAreAccepted) {
    // The shortest and longest accepted lengths, 4 and 16.
    for (const QString& password : {QStringLiteral("a1B2"), QStringLiteral("abcdefghij123456")}) {
        SCOPED_TRACE(password.toStdString());
        Enter(password, password);
        ExpectState(true);
        Reopen(password);
        {
            ModalSteps steps({Prompt(password)});
            test::Responder messages;
            messages.Expect(MessageAnswer::Ok, kCleared);
            QTest::mouseClick(test::Control<QPushButton>(*form, "ClearPassWordBtn"),
                              Qt::LeftButton);
        }
        Reopen();
    }
}

TEST_F(SetPasswordTest, CancellingThePromptKeepsThePassword) {
    Enter(QStringLiteral("Abc123"), QStringLiteral("Abc123"));
    {
        // A wrong answer, then a cancelled prompt: no message is expected and the password stays.
        ModalSteps steps({Prompt("Abc12"), Prompt("Abc123", false)});
        QTest::mouseClick(test::Control<QPushButton>(*form, "ClearPassWordBtn"), Qt::LeftButton);
    }
    ExpectState(true);
    Reopen(QStringLiteral("Abc123"));
}

TEST_F(SetPasswordTest, AFailedWriteIsToldAndTheStateShownAsItIs) {
    // The first write fails, so setting the password is refused and told, and the dialog still
    // shows the book unprotected.
    platform::SetWriteFaultPlan({.failAtWrite = 1});
    {
        test::Responder messages;
        messages.Expect(MessageAnswer::Ok, u"パスワードを設定できませんでした。");
        Enter(QStringLiteral("Abc123"), QStringLiteral("Abc123"));
    }
    ExpectState(false);

    platform::ClearWriteFaultPlan();
    Enter(QStringLiteral("Abc123"), QStringLiteral("Abc123"));
    {
        // The fault is armed only inside the prompt, after the password was set, so that the
        // clearing's write is the one that fails.
        ModalSteps steps({[](QWidget& widget) {
            platform::SetWriteFaultPlan({.failAtWrite = 1});
            Prompt("Abc123")(widget);
        }});
        test::Responder messages;
        messages.Expect(MessageAnswer::Ok, u"パスワードを解除できませんでした。");
        QTest::mouseClick(test::Control<QPushButton>(*form, "ClearPassWordBtn"), Qt::LeftButton);
    }
    platform::ClearWriteFaultPlan();
    ExpectState(true);
    // Reopening with the password shows that the file itself is still protected.
    Reopen(QStringLiteral("Abc123"));
}

} // namespace
} // namespace zl
