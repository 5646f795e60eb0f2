/*
 * Tests the calculator at two levels. CalcEngine is driven directly by key sequences and checked
 * for what it shows and the entry it holds. The shared form from Calculator() is opened over a
 * QLineEdit through ShowCalculatorAt, and the tests check what reaches the field and the callback
 * on Enter, Escape, hide, re-show and deletion of the field. Press turns letter codes into the
 * engine's special calls, so each table row reads as typed keys. Every form test shares one
 * calculator, so the fixture hides it after each test and each test shows it again before using
 * it.
 */
#include "ui/dialogs/CalcEngine.h"
#include "ui/dialogs/Calculator.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zl {
namespace {

// Key sequences: digits and '+', '-', '%', '=' as typed; 'H' and 'E' are the
// 3% and 5% keys, 'R' the rounding switch, 'B' back space, 'C' AC and 'z'
// the calculator's own 0 key.
void Press(CalcEngine& calc, std::u16string_view keys) {
    for (const char16_t key : keys) {
        switch (key) {
        case u'H':
            calc.Discount(3);
            break;
        case u'E':
            calc.Discount(5);
            break;
        case u'R':
            calc.ToggleRounding();
            break;
        case u'B':
            calc.BackSpace();
            break;
        case u'C':
            calc.AllClear();
            break;
        case u'z':
            calc.Zeros(1);
            break;
        default:
            // Every other character must be accepted by Key. On failure the character code is
            // printed, and ASSERT_TRUE returns from Press, so the remaining keys of the sequence
            // are not pressed.
            ASSERT_TRUE(calc.Key(key)) << static_cast<int>(key);
        }
    }
}

// name becomes the test's name through the lambda at the end of the instantiation. display is
// compared character for character, including the full-width operator signs and trailing spaces.
// entry is the amount the engine holds.
struct CalcCase {
    const char* name;
    std::u16string_view keys;
    std::u16string_view display;
    std::u16string_view entry;
};

class CalcSequence : public ::testing::TestWithParam<CalcCase> {};

// Worked rows: 1000E takes 5% of 1000, which is 50, so = gives 950, and after + the same 50 is
// added, giving 1050. In 1000+200E= the 10 taken from 200 leaves 1190. 3% of 999 is 29.97, which
// becomes 30 with rounding on (R) and 29 without. In 1000+10%= the 10% is of 1000, giving 1100.
TEST_P(CalcSequence, ShowsAndHolds) {
    CalcEngine calc;
    Press(calc, GetParam().keys);
    EXPECT_EQ(calc.Display(), GetParam().display);
    EXPECT_EQ(calc.Entry(), GetParam().entry);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, CalcSequence, ::testing::Values(
    CalcCase{"AddThenEquals",        u"1200+300=",  u"1,500. ",           u"1500"},
    CalcCase{"DiscountSubtracts",    u"1000E",      u"1,000 － 50  ",     u"50"},
    CalcCase{"DiscountAfterPlusAdds",u"1000+E",     u"1,000 ＋ 50  ",     u"50"},
    CalcCase{"DiscountResult",       u"1000E=",     u"950. ",             u"950"},
    CalcCase{"PlusDiscountResult",   u"1000+E=",    u"1,050. ",           u"1050"},
    CalcCase{"ChainWithDiscount",    u"1000+200E=", u"1,190. ",           u"1190"},
    CalcCase{"RoundUp",              u"R999H",      u"999 － 30  ",       u"30"},
    CalcCase{"RoundUpResult",        u"R999H=",     u"969. ",             u"969"},
    CalcCase{"RoundDown",            u"999H",       u"999 － 29  ",       u"29"},
    CalcCase{"PercentOfLast",        u"1000+10%=",  u"1,100. ",           u"1100"},
    CalcCase{"PlusTwiceKeepsOne",    u"1200++",     u"1,200 ＋   ",       u""},
    CalcCase{"MinusReplacesPlus",    u"1200+-300=", u"900. ",             u"900"},
    CalcCase{"BackSpaceRecalls",     u"1200+B",     u"1,200  ",           u"1200"},
    CalcCase{"BackSpaceDigit",       u"123B",       u"12  ",              u"12"},
    CalcCase{"OwnZeroOnEmpty",       u"z",          u"0  ",               u""},
    CalcCase{"KeyboardZeroOnEmpty",  u"05",         u"5  ",               u"05"},
    CalcCase{"OperatorOnEmptyTape",  u"-300=",      u"-300. ",            u"-300"},
    CalcCase{"AllClear",             u"12+3C",      u"0  ",               u""},
    CalcCase{"DigitAfterResult",     u"1+2=7",      u"7  ",               u"7"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(CalcEngine, ZerosAndDigitsStopAtTheEntryLengthUntilALongResult) {
    CalcEngine calc;
    Press(calc, u"99999");
    // The first Zeros(3) makes 99999000 (eight places). The second would make eleven, so the entry
    // stops at the ten-place limit.
    calc.Zeros(3);
    calc.Zeros(3);
    EXPECT_EQ(calc.Entry(), u"9999900000"); // ten places, the rest cut
    // The sum 19999899999 has eleven places, so after a result the entry is held to
    // kResultEntryLimit instead of ten.
    Press(calc, u"+9999999999=");
    EXPECT_EQ(calc.Entry(), u"19999899999");
    EXPECT_EQ(calc.EntryLimit(), CalcEngine::kResultEntryLimit);
    calc.Zeros(2); // after a result the zeros only clear the entry
    EXPECT_EQ(calc.Entry(), u"");
}

TEST(CalcEngine, RoundingUpANegativeAmountKeepsItsSign) {
    CalcEngine calc;
    calc.ToggleRounding();
    Press(calc, u"-999=");
    // -999 after = is held as a result. Its 3% is -29.97, and with rounding on the magnitude goes
    // up to 30 while the minus sign stays.
    calc.Discount(3);
    EXPECT_EQ(calc.Entry(), u"-30");
}

// The calculator over a field, as the entry forms open it.
class CalculatorFormTest : public ::testing::Test {
protected:
    // Calculator() returns one form shared by every test, so hiding it here keeps the target and
    // state of one test out of the next.
    void TearDown() override { HideCalculator(); }
    // Buttons are found by object name, so renaming one in the form breaks these lookups.
    QPushButton* Key(const char* name) {
        return Calculator().findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QLineEdit field{QStringLiteral("1200")};
    // Counts calls of the callback given to ShowCalculatorAt, that is, how many times a result was
    // sent.
    int sent = 0;
};

TEST_F(CalculatorFormTest, StartsFromTheFieldAndSendsTheResultOnEnter) {
    ShowCalculatorAt(&field, QPoint(10, 10), TMCalcForm::kStartAsResult, [this] { ++sent; });
    TMCalcForm& calc = Calculator();
    EXPECT_EQ(calc.Engine().Entry(), u"1200");
    // With kStartAsResult the field's text is taken as a shown result, so the +300 typed next
    // continues from it: 1200 + 300 = 1500.
    EXPECT_TRUE(calc.Engine().ResultShown());
    QTest::keyClicks(&calc, QStringLiteral("+300"));
    QTest::keyClick(&calc, Qt::Key_Return);
    EXPECT_EQ(field.text(), QStringLiteral("1500"));
    EXPECT_EQ(sent, 1);
}

TEST_F(CalculatorFormTest, StartsEmptyWithoutFlagsAndDigitsAfterAResultStartAnew) {
    ShowCalculatorAt(&field, QPoint(10, 10), 0);
    EXPECT_EQ(Calculator().Engine().Entry(), u"");
    // With flags 0 the field's 1200 is not taken, and Enter stays disabled while there is nothing
    // to send.
    EXPECT_FALSE(Key("BtnEnter")->isEnabled());
    ShowCalculatorAt(&field, QPoint(10, 10), TMCalcForm::kAbove | TMCalcForm::kStartAsResult);
    // After a result, a digit starts a new entry ("7") instead of being appended to 1200.
    QTest::mouseClick(Key("BtnKey7"), Qt::LeftButton);
    EXPECT_EQ(Calculator().Engine().Entry(), u"7");
}

TEST_F(CalculatorFormTest, EscapeLeavesTheFieldAsItWas) {
    ShowCalculatorAt(&field, QPoint(10, 10), TMCalcForm::kStartAsResult, [this] { ++sent; });
    QTest::keyClicks(&Calculator(), QStringLiteral("+5"));
    QTest::keyClick(&Calculator(), Qt::Key_Escape);
    EXPECT_FALSE(Calculator().isVisible());
    EXPECT_EQ(field.text(), QStringLiteral("1200"));
    EXPECT_EQ(sent, 0);
}

// What a hide leaves in the field (1200 shown as a result): the calculation
// completed, or the field untouched when nothing new was typed.
TEST_F(CalculatorFormTest, HidingSendsACalculationUnderWay) {
    // Each row gives the keys typed over 1200, whether AC is pressed afterwards, the text the
    // field should keep, and whether the hide should mark the field modified.
    const struct {
        const char* typed;
        bool allClearAfter;
        const char* kept;
        bool written;
    } cases[] = {
        {"+34", false, "1234", true}, {"+34+", false, "1234", true}, {"5", false, "5", true},
        {"", false, "1200", false},   {"-", false, "1200", false},   {"5", true, "1200", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field.setText(QStringLiteral("1200"));
        // Clearing the flag means isModified afterwards shows only whether the hide itself wrote
        // to the field.
        field.setModified(false);
        ShowCalculatorAt(&field, QPoint(10, 10), TMCalcForm::kStartAsResult);
        QTest::keyClicks(&Calculator(), QString::fromLatin1(c.typed));
        if (c.allClearAfter)
            QTest::mouseClick(Key("BtnKeyAC"), Qt::LeftButton);
        // "+34" and "+34+" both complete to 1234, and a digit after the result sends 5. Nothing
        // typed, a lone operator, or AC leaves 1200 and the flag unset.
        HideCalculator();
        EXPECT_EQ(field.text(), QString::fromLatin1(c.kept));
        EXPECT_EQ(field.isModified(), c.written);
    }
}

// The field set anew under it (its panel cleared): it goes on from that.
TEST_F(CalculatorFormTest, AFieldSetAnewUnderItIsWhatItGoesOnFrom) {
    ShowCalculatorAt(&field, QPoint(10, 10), TMCalcForm::kStartAsResult);
    QTest::keyClicks(&Calculator(), QStringLiteral("+5"));
    // Clearing the field under the calculator also clears its panel, so the display shows 0 and
    // the pending +5 is dropped.
    field.clear();
    EXPECT_EQ(Calculator().Engine().Display(), u"0  ");
    QTest::keyClicks(&Calculator(), QStringLiteral("7"));
    // Setting the field again replaces the entry, so the "7" typed before is gone.
    field.setText(QStringLiteral("300"));
    EXPECT_EQ(Calculator().Engine().Entry(), u"300");
    // Because nothing was typed after the field was set to 300, the hide writes nothing, and the
    // unset modified flag shows this.
    field.setModified(false);
    HideCalculator();
    EXPECT_EQ(field.text(), QStringLiteral("300"));
    EXPECT_FALSE(field.isModified());
}

// Shown for another field while it still shows, it sends to the first.
TEST_F(CalculatorFormTest, ShownAnewItSendsWhatItHeldFirst) {
    QLineEdit second;
    ShowCalculatorAt(&field, QPoint(10, 10), TMCalcForm::kStartAsResult);
    QTest::keyClicks(&Calculator(), QStringLiteral("+5"));
    // Showing for the second field first sends the pending 1200+5 to the first field, and only
    // then switches the target. The empty second field leaves the entry empty.
    ShowCalculatorAt(&second, QPoint(10, 10), TMCalcForm::kStartAsResult);
    EXPECT_EQ(field.text(), QStringLiteral("1205"));
    EXPECT_EQ(Calculator().Target(), &second);
    EXPECT_EQ(Calculator().Engine().Entry(), u"");
}

TEST_F(CalculatorFormTest, AFieldThatIsGoneIsNotWritten) {
    auto gone = std::make_unique<QLineEdit>(QStringLiteral("10"));
    ShowCalculatorAt(gone.get(), QPoint(10, 10), TMCalcForm::kStartAsResult);
    QTest::keyClicks(&Calculator(), QStringLiteral("+5"));
    // The field is deleted while the calculator still points at it. Enter and hide must then write
    // nowhere, and the target reads as null.
    gone.reset();
    QTest::keyClick(&Calculator(), Qt::Key_Return);
    HideCalculator();
    EXPECT_EQ(Calculator().Target(), nullptr);
}

} // namespace
} // namespace zl
