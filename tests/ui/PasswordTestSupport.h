#pragma once

#include "platform/Clock.h"
#include "store/file/Cargo.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FindControl.h"
#include "ui/dialogs/PasswordPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace zl::test {

// Types the text as key presses; characters beyond Latin-1 arrive as the
// text of a key the keyboard does not name, as a layout would send them.
inline void TypeInto(QLineEdit* edit, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The modal window that asks the user something now, if any. A job's
// progress window asks nothing: it shows once its job has run a while (a
// backup on the book's close, a save), which on a busy machine can be any
// job, and it is left to its job.
inline QWidget* AskingWindow() {
    QWidget* modal = QApplication::activeModalWidget();
    return qobject_cast<QProgressDialog*>(modal) != nullptr ? nullptr : modal;
}

// Drives the modal dialogs as they open, one step each, in order. A dialog
// that opens after the last step fails the test and is closed.
class ModalSteps {
public:
    using Step = std::function<void(QWidget&)>;

    explicit ModalSteps(std::deque<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    ~ModalSteps() { EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialog(s) never opened"; }

private:
    void Poll() {
        QWidget* modal = AskingWindow();
        if (modal == nullptr || modal->property("zlDriven").toBool() || AnsweredByItsStep(*modal))
            return;
        modal->setProperty("zlDriven", true);
        if (steps_.empty()) {
            ADD_FAILURE() << "unexpected dialog " << modal->objectName().toStdString();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        step(*modal);
    }

    // A question a driven dialog asks of its own (Qt's print dialog asking
    // whether to replace a file), which that dialog's step answers.
    static bool AnsweredByItsStep(const QWidget& modal) {
        const QWidget* owner = modal.parentWidget();
        return owner != nullptr && owner->window()->property("zlAnswersItsQuestions").toBool();
    }

    std::deque<Step> steps_;
    QTimer timer_;
};

// A step for the password prompt: types the password and presses OK, or
// Cancel when `ok` is false.
inline ModalSteps::Step Prompt(const QString& password, bool ok = true) {
    return [password, ok](QWidget& widget) {
        auto* form = qobject_cast<TGetPassWordForm*>(&widget);
        ASSERT_NE(form, nullptr);
        TypeInto(test::Control<QLineEdit>(*form, "EditPassWord"), password);
        QTest::mouseClick(ok ? test::Control<QPushButton>(*form, "Button1")
                             : test::Control<QPushButton>(*form, "Button2"),
                          Qt::LeftButton);
    };
}

// Counts the password prompts shown while it lives; types the passwords
// given, one a prompt, and presses OK; a null password, and every prompt
// after the last, is cancelled.
class PasswordPromptWatch {
public:
    explicit PasswordPromptWatch(std::deque<QString> passwords = {})
        : passwords_(std::move(passwords)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerShownPrompts(); });
        timer_.start(5);
    }
    int shown = 0;

private:
    void AnswerShownPrompts() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* prompt = qobject_cast<TGetPassWordForm*>(widget);
            if (prompt == nullptr || !prompt->isVisible() || prompt->property("zlSeen").toBool())
                continue;
            prompt->setProperty("zlSeen", true);
            ++shown;
            const QString password = passwords_.empty() ? QString() : passwords_.front();
            if (!passwords_.empty())
                passwords_.pop_front();
            if (password.isNull())
                prompt->reject();
            else
                Prompt(password)(*prompt);
        }
    }
    std::deque<QString> passwords_;
    QTimer timer_;
};

// A new empty book on disk, closed.
struct BookOnDisk {
    TempDir dir;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    MString path{dir.File(u"家計簿.dvb")};

    BookOnDisk() {
        CARGO book;
        EXPECT_TRUE(book.Create(path, 64));
        book.Close();
    }
};

} // namespace zl::test
