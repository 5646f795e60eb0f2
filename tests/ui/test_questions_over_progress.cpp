// The questions and notices of a long job on an X display with a window
// manager, answered as a user answers them: the program's own message boxes,
// waited at past the moment the job's progress window shows, then a key
// pressed or a button clicked through the X server. Skipped elsewhere
// (ctest runs it on a private display: questions_over_progress_xcb).
#include "lib/FilePaths.h"
#include "platform/Folders.h"
#include "platform/MessageHook.h"
#include "platform/gui/MessageBox.h"
#include "store/book/TextExport.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/BookOnDisplay.h"
#include "tests/ui/FindControl.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/widgets/JobProgress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace zl {
namespace {

// How long the user looks at a question before answering: well past the
// moment a job's progress window shows.
constexpr int kLookAtQuestionMs = 1500;
// How long an answer may take to close the box before the program counts as
// not answering.
constexpr int kAnswerWithinMs = 4000;

// How a box is answered: a key (xdotool's name of it) or a click on the
// button of that text.
struct Gesture {
    enum Kind { Key, Click } kind;
    QString what;
};

// A user at the display: answers each message box in turn with its gesture
// through the X server (xdotool), after looking at it a while; keeps what
// did not go as a user expects. A box that does not answer is closed with
// its scripted button at last, so that the run goes on.
class UserAtDisplay : public QObject {
public:
    explicit UserAtDisplay(std::deque<Gesture> script) : script_(std::move(script)) {
        connect(&look_, &QTimer::timeout, this, [this] { Look(); });
        look_.start(50);
    }
    std::vector<std::string> faults;
    std::vector<QString> texts; // of the boxes answered

private:
    static QMessageBox* ShownBox() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible())
                return box;
        return nullptr;
    }
    static bool ProgressShows() {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(window) != nullptr && window->isVisible())
                return true;
        return false;
    }
    static QAbstractButton* Button(QMessageBox& box, const QString& text) {
        for (QAbstractButton* button : box.buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    void Look() {
        // The box answered has closed: the next gesture is for the next box.
        if (pending_ && (box_.isNull() || !box_->isVisible())) {
            pending_ = false;
            NextGesture();
        }
        QMessageBox* box = ShownBox();
        if (box == nullptr)
            return;
        if (box != box_) {
            box_ = box;
            gestured_ = false;
            since_.start();
        }
        if (!gestured_ && since_.elapsed() >= kLookAtQuestionMs)
            Answer(*box);
        else if (gestured_ && pending_ && since_.elapsed() >= kAnswerWithinMs)
            GiveUp(*box);
    }

    void Answer(QMessageBox& box) {
        gestured_ = true;
        since_.start();
        pending_ = !script_.empty();
        texts.push_back(box.text());
        if (script_.empty()) {
            faults.push_back("an unscripted box: " + box.text().toStdString());
            return;
        }
        const std::string about = box.text().left(40).toStdString();
        if (ProgressShows())
            faults.push_back("a progress window shows over the box: " + about);
        if (QApplication::activeWindow() != &box)
            faults.push_back("the box is not the active window: " + about);
        const Gesture& gesture = script_.front();
        if (gesture.kind == Gesture::Key) {
            test::Xdotool(
                {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), gesture.what});
            return;
        }
        QAbstractButton* button = Button(box, gesture.what);
        if (button == nullptr) {
            faults.push_back("no button " + gesture.what.toStdString() + ": " + about);
            return;
        }
        test::ClickAt(button->mapToGlobal(button->rect().center()));
    }

    // The program did not take the answer: the box is closed as the script
    // answers it, so that the job ends and the test can tell.
    void GiveUp(QMessageBox& box) {
        const Gesture gesture = script_.front();
        faults.push_back("the program did not take " + gesture.what.toStdString() +
                         " at: " + box.text().left(40).toStdString());
        pending_ = false;
        NextGesture();
        QAbstractButton* button = box.defaultButton();
        if (gesture.kind == Gesture::Click)
            button = Button(box, gesture.what);
        else if (gesture.what == QStringLiteral("Escape") ||
                 gesture.what == QStringLiteral("alt+n"))
            button = box.escapeButton();
        if (button != nullptr)
            button->click();
        else
            box.reject();
    }
    void NextGesture() {
        if (!script_.empty())
            script_.pop_front();
    }

    std::deque<Gesture> script_;
    QTimer look_;
    QPointer<QMessageBox> box_;
    QElapsedTimer since_;
    bool gestured_ = false;
    bool pending_ = false; // a gesture made, its box not yet closed
};

// The file dialogs answered with one file, the program's own message boxes
// shown for the questions (the test program's presenter fails on any).
class RealQuestions {
public:
    explicit RealQuestions(std::u16string file) {
        previous_ = SetFileDialogPresenter(
            [file](QWidget*, const FileDialogRequest&) { return std::optional(file); });
        platform::InstallWidgetMessageBox();
    }
    ~RealQuestions() {
        SetFileDialogPresenter(std::move(previous_));
        platform::SetMessagePresenter([](const platform::MessageRequest& r) {
            ADD_FAILURE() << "unscripted message: " << platform::DiagnosticText(r.text);
            return platform::MessageAnswer::Closed;
        });
    }
    RealQuestions(const RealQuestions&) = delete;
    RealQuestions& operator=(const RealQuestions&) = delete;

private:
    FileDialogPresenter previous_;
};

enum class TextFile { OwnExport, Damaged };

struct AskingCase {
    const char* name;
    const char* command;
    TextFile file;
    std::vector<Gesture> gestures; // each box in turn
    std::size_t entriesAfter;      // the book held 1
};

void PrintTo(const AskingCase& c, std::ostream* out) {
    *out << c.name;
}

const Gesture kReturn{Gesture::Key, QStringLiteral("Return")};

std::vector<AskingCase> AskingCases() {
    const Gesture escape{Gesture::Key, QStringLiteral("Escape")};
    const Gesture altN{Gesture::Key, QStringLiteral("alt+n")};
    const Gesture clickYes{Gesture::Click, QStringLiteral("はい(&Y)")};
    const Gesture clickNo{Gesture::Click, QStringLiteral("いいえ(&N)")};
    const Gesture clickOk{Gesture::Click, QStringLiteral("OK")};
    return {
        {"IntoTheBookYesByReturn", "ActionImport", TextFile::OwnExport, {kReturn, kReturn}, 2},
        {"IntoTheBookYesByClick", "ActionImport", TextFile::OwnExport, {clickYes, clickOk}, 2},
        {"IntoTheBookNoByEscape", "ActionImport", TextFile::OwnExport, {escape}, 1},
        {"IntoTheBookNoByAltN", "ActionImport", TextFile::OwnExport, {altN}, 1},
        {"IntoTheBookNoByClick", "ActionImport", TextFile::OwnExport, {clickNo}, 1},
        {"IntoTheBookDamagedToldOkByReturn", "ActionImport", TextFile::Damaged, {kReturn}, 1},
        {"AsANewBookDamagedToldOkByClick",
         "ActionImportCreateNew",
         TextFile::Damaged,
         {clickOk},
         1},
    };
}

class QuestionsOverProgressTest : public test::BookOnDisplayTest,
                                  public ::testing::WithParamInterface<AskingCase> {
protected:
    void BeforeShown(dzCARGO& book) override { test::AddGroceryEntry(book); }
    std::u16string Text(TextFile kind) {
        const std::u16string text = dir.File(u"book.txt");
        if (kind == TextFile::OwnExport)
            EXPECT_EQ(ExportBookText(*CurrentBook(), text), u"");
        else
            test::WriteFileBytes(text,
                                 "\xEF\xBB\xBF区分\r\n0\t2024/04/31\t食料品\t500\t1\t現金\r\n");
        return text;
    }
    static std::size_t EntryCount() { return test::DatedEntryCount(*CurrentBook()); }
};

// Each box the job shows while its progress window lives is on top, active
// and answers the user's key or click once they have looked at it a while;
// the job then goes on to its end as the answer says.
TEST_P(QuestionsOverProgressTest, TheJobsBoxAnswersAfterAWait) {
    const AskingCase& c = GetParam();
    const std::u16string bookPath = CurrentBook()->BookPath().Str();
    RealQuestions questions(Text(c.file));
    std::deque<Gesture> script(c.gestures.begin(), c.gestures.end());
    UserAtDisplay user(script);
    test::Action(*form, c.command)->trigger();
    QTest::qWait(200); // the user sees the last box close
    for (const std::string& fault : user.faults)
        ADD_FAILURE() << fault;
    EXPECT_EQ(user.texts.size(), c.gestures.size());
    ASSERT_NE(CurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook()->BookPath().Str(), bookPath);
    EXPECT_EQ(EntryCount(), c.entriesAfter);
}

// A click on the main window while a job runs and its progress window has not
// shown yet does not start another command inside the job: it reaches the
// button once the job has ended.
TEST(JobBeforeItsWindowTest, AClickWaitsUntilTheJobHasEnded) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "a user's click through an X server (run it on xcb)";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    QWidget owner;
    owner.resize(300, 200);
    QPushButton button(QStringLiteral("印刷"), &owner);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    JobProgress::SetShowDelayMs(60000);
    {
        JobProgress progress(&owner, QStringLiteral("書き出し"), 100);
        test::ClickAt(button.mapToGlobal(button.rect().center()));
        QElapsedTimer running;
        running.start();
        // Past half way from the start, so that the dialog's own guess of the
        // time left stays short of its delay and it does not show.
        for (int step = 0; running.elapsed() < 800; step = (step + 1) % 50) {
            progress.Step(50 + step);
            QTest::qSleep(5);
        }
        EXPECT_FALSE(progress.Dialog()->isVisible());
        EXPECT_EQ(clicks, 0) << "the click reached the window while the job ran";
    }
    JobProgress::SetShowDelayMs(400);
    // The click held back is handed on with what the X server sends next, as
    // the user's mouse moves on.
    test::Xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--sync"),
                   QStringLiteral("1"), QStringLiteral("0")});
    for (int waited = 0; clicks == 0 && waited < 2000; waited += 50)
        QTest::qWait(50);
    EXPECT_EQ(clicks, 1) << "the click was lost";
}

INSTANTIATE_TEST_SUITE_P(Jobs, QuestionsOverProgressTest, ::testing::ValuesIn(AskingCases()),
                         [](const ::testing::TestParamInfo<AskingCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace zl
