#pragma once

#include "ui/widgets/JobProgress.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

namespace zl::test {

// While it lives, the progress windows of long jobs show at their first step
// and hand every step to `watch`, as the user would see it there.
class WatchedProgress {
public:
    explicit WatchedProgress(JobProgress::StepWatcher watch) {
        JobProgress::SetShowDelayMs(0);
        JobProgress::SetStepWatcher(std::move(watch));
    }
    ~WatchedProgress() {
        JobProgress::SetStepWatcher({});
        JobProgress::SetShowDelayMs(400);
    }
    WatchedProgress(const WatchedProgress&) = delete;
    WatchedProgress& operator=(const WatchedProgress&) = delete;
};

// Clicks the cancel of the progress window once it shows this caption.
class CancelAtCaption {
public:
    explicit CancelAtCaption(QString caption)
        : watched_([this, caption](QProgressDialog& progress, std::int64_t) {
              if (clicked || progress.labelText() != caption)
                  return;
              auto* cancel = progress.findChild<QPushButton*>();
              ASSERT_NE(cancel, nullptr) << caption.toStdString();
              QTest::mouseClick(cancel, Qt::LeftButton);
              clicked = true;
          }) {}
    bool clicked = false;

private:
    WatchedProgress watched_;
};

// The progress window of a job that writes from its first step says what it
// does and offers no cancel: an Escape and a close of the window leave it up.
inline void ExpectNoCancel(QProgressDialog& progress, const QString& caption) {
    EXPECT_EQ(progress.labelText(), caption);
    EXPECT_EQ(progress.findChild<QPushButton*>(), nullptr);
    QTest::keyClick(&progress, Qt::Key_Escape);
    EXPECT_FALSE(progress.close());
    EXPECT_TRUE(progress.isVisible());
}

} // namespace zl::test
