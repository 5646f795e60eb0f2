#include "ui/widgets/JobProgress.h"

#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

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

} // namespace
} // namespace zl
