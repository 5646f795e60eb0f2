#include "ui/widgets/JobProgress.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zl {
namespace {

class JobProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner.resize(400, 300);
        owner.show();
    }
    QWidget owner;
};

QPushButton* CancelButton(const JobProgress& progress) {
    return progress.Dialog()->findChild<QPushButton*>();
}

TEST_F(JobProgressTest, CancelBeforeWritingStopsTheJob) {
    JobProgress progress(&owner, QStringLiteral("書き出し"), 100);
    EXPECT_TRUE(progress.Step(10));
    progress.Dialog()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(progress.Dialog()));
    ASSERT_NE(CancelButton(progress), nullptr);
    EXPECT_EQ(CancelButton(progress)->text(), QStringLiteral("キャンセル"));
    QTest::mouseClick(CancelButton(progress), Qt::LeftButton);
    EXPECT_FALSE(progress.Step(20));
    EXPECT_TRUE(progress.Cancelled());
}

TEST_F(JobProgressTest, EscapeCancelsBeforeWriting) {
    JobProgress progress(&owner, QStringLiteral("読み込み"), 100);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(progress.Dialog(), &escape);
    EXPECT_FALSE(progress.Step(1));
}

TEST_F(JobProgressTest, NoCancelOnceWritingHasBegun) {
    JobProgress progress(&owner, QStringLiteral("読み込み"), 100);
    progress.Report().beginWriting();
    EXPECT_EQ(CancelButton(progress), nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(progress.Dialog(), &escape);
    progress.Dialog()->show();
    EXPECT_FALSE(progress.Dialog()->close());
    EXPECT_TRUE(progress.Report().step(50));
    EXPECT_FALSE(progress.Cancelled());
}

// Work run aside keeps the window answering: a cancel clicked meanwhile is
// seen once the work has ended.
TEST_F(JobProgressTest, WorkRunAsideCanBeCancelledWhileItRuns) {
    JobProgress progress(&owner, QStringLiteral("読み込み"), 1);
    bool clicked = false;
    QTimer::singleShot(50, &owner, [&] {
        CancelButton(progress)->click();
        clicked = true;
    });
    std::atomic<bool> ended = false;
    EXPECT_FALSE(progress.RunAside([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ended = true;
    }));
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(ended);

    JobProgress another(&owner, QStringLiteral("読み込み"), 1);
    EXPECT_TRUE(another.RunAside([] {}));
}

// A quick run shows nothing; a job that has run for its moment shows its
// window at its first step after it, however short the job.
TEST_F(JobProgressTest, TheWindowShowsAtTheFirstStepPastItsDelay) {
    struct Case {
        int delayMs;
        bool shown;
    };
    for (const Case c : {Case{0, true}, Case{400, false}}) {
        SCOPED_TRACE(c.delayMs);
        JobProgress::SetShowDelayMs(c.delayMs);
        JobProgress progress(&owner, QStringLiteral("書き出し"), 100);
        JobProgress::SetShowDelayMs(400);
        progress.Step(1);
        EXPECT_EQ(progress.Dialog()->isVisible(), c.shown);
    }
}

// Work run aside tells no steps: its bar shows the job busy while it runs,
// not a count standing at 0%, and counts again once it has ended.
TEST_F(JobProgressTest, WorkRunAsideShowsABusyBar) {
    JobProgress progress(&owner, QStringLiteral("読み込み"), 1);
    int maximumWhileRunning = -1;
    QTimer::singleShot(50, &owner, [&] { maximumWhileRunning = progress.Dialog()->maximum(); });
    EXPECT_TRUE(
        progress.RunAside([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }));
    EXPECT_EQ(maximumWhileRunning, 0);
    EXPECT_GT(progress.Dialog()->maximum(), 0);
}

// A modal window that opens while a job's window lives (a question, a
// notice, a file dialog) is not blocked or covered by it: the progress
// window is off the screen while that is open, its own show timer firing
// meanwhile included, and comes back at the job's next step; a window the
// job runs within does not hold it back.
TEST_F(JobProgressTest, AWindowThatAsksPutsTheProgressAsideUntilItCloses) {
    struct Case {
        const char* what;
        int delayMs; // before the job's window shows
        bool within; // the job runs within the window that opens
    };
    for (const Case c : {Case{"asked while the window shows", 0, false},
                         Case{"its moment comes while it asks", 300, false},
                         Case{"a job within a modal dialog", 0, true}}) {
        SCOPED_TRACE(c.what);
        QDialog asking(&owner);
        asking.setModal(true);
        if (c.within)
            asking.show();
        JobProgress::SetShowDelayMs(c.delayMs);
        JobProgress progress(c.within ? static_cast<QWidget*>(&asking) : &owner,
                             QStringLiteral("インポート"), 100);
        JobProgress::SetShowDelayMs(400);
        progress.Step(1);
        if (c.within) {
            EXPECT_TRUE(progress.Dialog()->isVisible());
            continue;
        }
        bool hiddenMeanwhile = false;
        bool askingOnTop = false;
        QTimer::singleShot(0, &asking, [&] {
            QTest::qWait(c.delayMs + 300); // the job's show timer fires here
            hiddenMeanwhile = !progress.Dialog()->isVisible();
            askingOnTop = QApplication::activeModalWidget() == &asking;
            asking.accept();
        });
        asking.exec();
        EXPECT_TRUE(hiddenMeanwhile);
        EXPECT_TRUE(askingOnTop);
        EXPECT_FALSE(progress.Dialog()->isVisible()) << "back only when the job goes on";
        progress.Step(2);
        EXPECT_TRUE(progress.Dialog()->isVisible());
    }
}

} // namespace
} // namespace zl
