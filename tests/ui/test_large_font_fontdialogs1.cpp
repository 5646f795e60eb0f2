// The day dialogs at each font size (小 9, 中 10, 大 12 points): the small
// forms and notes that keep their size at the larger fonts stay at 10 points
// at most while the rest follows the font, and the plan dialog's term dates
// stand whole within their tab.
#include "tests/ui/EventBookWindow.h"
#include "ui/dialogs/Calculator.h"
#include "ui/dialogs/CountdownDialog.h"
#include "ui/dialogs/EventRuleDialog.h"
#include "ui/dialogs/PlanDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

namespace zl {
namespace {

constexpr int kFontSizes[] = {9, 10, 12};
constexpr int kRegularTab = 1;

class DayDialogFontTest : public test::EventDialogTest {
protected:
    void TearDown() override {
        QApplication::setFont(kept_);
        EventDialogTest::TearDown();
    }
    // The program's font at `points`, as the size buttons set it.
    static void UseFontSize(int points) {
        QFont f = QApplication::font();
        f.setPointSize(points);
        QApplication::setFont(f);
    }
    static int SmallFormPoints(int points) { return std::min(points, 10); }
    template <typename W> static int PointsOf(QWidget& form, const char* name) {
        W* widget = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget != nullptr ? widget->font().pointSize() : 0;
    }

private:
    QFont kept_ = QApplication::font();
};

TEST_F(DayDialogFontTest, ThePlanDialogKeepsItsDatesAndNoteSmallAndItsTermWhole) {
    for (int points : kFontSizes) {
        SCOPED_TRACE(points);
        UseFontSize(points);
        TCreatePlanForm form(*book, nullptr, PackDate(2024, 5, 1));
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("Page"));
        ASSERT_NE(tabs, nullptr);
        tabs->setCurrentIndex(kRegularTab);
        QCoreApplication::processEvents();

        EXPECT_EQ(PointsOf<QLineEdit>(form, "EditPlan"), points);
        for (const char* small : {"BtnStDate", "BtnEnDate", "BtnStTerm", "BtnEnTerm"})
            EXPECT_EQ(PointsOf<QPushButton>(form, small), SmallFormPoints(points)) << small;
        EXPECT_EQ(PointsOf<QLabel>(form, "Label9"), SmallFormPoints(points));

        QWidget* tab = tabs->widget(kRegularTab);
        for (const char* term : {"BtnStTerm", "BtnEnTerm"}) {
            auto* button = form.findChild<QPushButton*>(QString::fromLatin1(term));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(tab->rect().contains(button->geometry())) << term;
            EXPECT_GE(button->width(), button->sizeHint().width()) << term;
        }
    }
}

TEST_F(DayDialogFontTest, TheEventDialogAndTheCountdownNoteStayAtTenPointsAtMost) {
    for (int points : kFontSizes) {
        SCOPED_TRACE(points);
        UseFontSize(points);
        TCreateEventForm event(*book, nullptr);
        EXPECT_EQ(event.font().pointSize(), SmallFormPoints(points));
        EXPECT_EQ(PointsOf<QLineEdit>(event, "EditPlan"), SmallFormPoints(points));

        TShowEventForm countdown(*book);
        EXPECT_EQ(PointsOf<QLabel>(countdown, "Label1"), SmallFormPoints(points));
        EXPECT_EQ(PointsOf<QWidget>(countdown, "SpeedButton1"), points);
    }
}

// The pop-up calculator takes its field's window's font, its display two
// points larger as it shows, and its keys hold their captions whole.
TEST_F(DayDialogFontTest, TheCalculatorFollowsTheFontOfItsFieldsWindow) {
    for (int points : {9, 12}) {
        SCOPED_TRACE(points);
        QWidget window;
        QFont f = window.font();
        f.setPointSize(points);
        window.setFont(f);
        auto* field = new QLineEdit(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ShowCalculatorAt(field, QPoint(10, 10), TMCalcForm::kStartAsResult, {}, &window);
        TMCalcForm& calc = Calculator();
        EXPECT_EQ(calc.font().pointSize(), points);
        EXPECT_EQ(PointsOf<QLabel>(calc, "PnlDisplay"), points + 2);
        for (const char* name : {"BtnKey7", "BtnZero000", "BtnEnter"}) {
            auto* key = calc.findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_NE(key, nullptr) << name;
            EXPECT_EQ(key->font().pointSize(), points) << name;
            EXPECT_GE(key->width(), key->fontMetrics().horizontalAdvance(key->text())) << name;
            EXPECT_GE(key->height(), key->fontMetrics().height()) << name;
        }
        HideCalculator();
    }
}

} // namespace
} // namespace zl
