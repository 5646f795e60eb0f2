/*
 * Checks that reading a number from a line edit takes or refuses the text with the expected value,
 * message and focus, and that help topics map to page names and open on the configured host. Each
 * number case puts text in a shown edit, moves the focus to another control and scripts a
 * test::Responder to answer Ok to the expected message. It then checks both the returned value and
 * whether the edit got the focus back. The help tests catch opened addresses in a shell hook and
 * set or remove the WebHost setting around the calls.
 */
#include "ui/widgets/FormHelpers.h"

#include "platform/Settings.h"
#include "platform/gui/Desktop.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zl {
namespace {

struct NumberCase {
    const char* name;
    const char16_t* text;
    // The cases show three modes. Mode 1 refuses zero and negatives and returns -1 on refusal.
    // Mode -1 refuses negatives but takes a fraction cut to 0, and returns -1 on refusal. Mode 0
    // returns 0 on refusal.
    int mode;
    int result;
    const char16_t* refusal; // part of the message, or null when taken
};

class ReadNumberEditTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberEditTest, TakesOrRefuses) {
    const NumberCase& c = GetParam();
    QWidget form;
    auto* edit = new QLineEdit(&form);
    auto* other = new QPushButton(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    edit->setText(QString::fromUtf16(c.text));
    // The focus is moved away first, so the final check can tell that the edit took the focus back
    // only when it refused.
    other->setFocus();
    test::Responder r;
    if (c.refusal)
        r.Expect(platform::MessageAnswer::Ok, c.refusal);
    EXPECT_EQ(ReadNumberEdit(edit, c.mode), c.result);
    EXPECT_EQ(edit->hasFocus(), c.refusal != nullptr);
}

// What an amount field does not take, in place of the commas and yen signs
// it reads.
constexpr const char16_t* kNotNumber =
    u"数値変換できない文字が含まれているか、空欄になっています。\n\n"
    u"数字、\"-\"(マイナス)、\".\"(小数点)のほかの文字や記号、空白は数値に変換できません。\n"
    u"\"，\"(コンマ)と\"\\\"(円記号)は読み飛ばします。";
constexpr const char16_t* kTooLarge = u"±20億を超える数値";
constexpr const char16_t* kZero = u"数値が0(ゼロ)です";
constexpr const char16_t* kNegative = u"数値がマイナスです";

// The limit is ±2000000000, inclusive. The text -0.5 is cut toward zero before the sign and zero
// checks, so mode -1 takes it as 0 while mode 1 refuses it with kZero rather than kNegative.
// Full-width digits are read, but a trailing full-width space is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumberEditTest,
    ::testing::Values(NumberCase{"limit", u"2000000000", 0, 2000000000, nullptr},
                      NumberCase{"negativeLimit", u"-2000000000", 0, -2000000000, nullptr},
                      NumberCase{"overLimit", u"2000000001", 0, 0, kTooLarge},
                      NumberCase{"overLimitPositive", u"-2000000001", 1, -1, kTooLarge},
                      NumberCase{"fractionCutToZero", u"0.9", 1, -1, kZero},
                      NumberCase{"negativeCutToZeroTaken", u"-0.5", -1, 0, nullptr},
                      NumberCase{"negativeHalfRefusedAsZero", u"-0.5", 1, -1, kZero},
                      NumberCase{"negativeRefused", u"-3", 1, -1, kNegative},
                      NumberCase{"negativeRefusedNotNegative", u"-3", -1, -1, kNegative},
                      NumberCase{"zeroAnyMode", u"0", 0, 0, nullptr},
                      NumberCase{"exponent", u"1e3", 1, -1, kNotNumber},
                      NumberCase{"empty", u"", 0, 0, kNotNumber},
                      NumberCase{"fullWidthDigits", u"１２３", 0, 123, nullptr},
                      NumberCase{"fullWidthSpace", u"12\u3000", 1, -1, kNotNumber},
                      NumberCase{"comma", u"1,000", -1, 1000, nullptr},
                      NumberCase{"yenSign", u"\\100", 0, 100, nullptr},
                      NumberCase{"notANumber", u"nan", 0, 0, kNotNumber},
                      NumberCase{"infinity", u"inf", 1, -1, kNotNumber},
                      NumberCase{"hugeExponent", u"1e400", 0, 0, kNotNumber}),
    [](const auto& info) { return std::string(info.param.name); });

// A count field's refusal names the digits only.
TEST(ReadNumberFieldTest, ACountFieldsRefusalSaysItTakesDigits) {
    QWidget form;
    auto* count = new QLineEdit(&form);
    // Marking the empty field as a count makes its refusal carry the digits-only wording. The
    // empty text gives nullopt, and a Pending() of 0 shows that the scripted message was used.
    FilterAmountInput(count, TypedNumber::Count);
    test::Responder r;
    r.Expect(platform::MessageAnswer::Ok,
             u"\n\n数字のほかの文字や記号、空白は数値に変換できません。");
    EXPECT_EQ(ReadNumberField(count, kNumberPositive), std::nullopt);
    EXPECT_EQ(r.Pending(), 0u);
}

TEST(HelpPageTest, TopicsChooseTheirPages) {
    // Topic 14 maps to help_10, 46 to help_80, 50 to help_70 and 66 to help_a0, while 0 and 100
    // both give index.
    const std::pair<int, const char16_t*> cases[] = {
        {100, u"index"},  {101, u"help_101"}, {901, u"help_901"}, {14, u"help_10"},
        {46, u"help_80"}, {50, u"help_70"},   {66, u"help_a0"},   {0, u"index"},
    };
    for (const auto& [topic, page] : cases)
        EXPECT_EQ(HelpPageForTopic(topic), page) << topic;
}

TEST(HelpPageTest, OpensTheAddressOnTheConfiguredHostByTheSendersTag) {
    std::vector<std::u16string> opened;
    platform::SetShellHook([&](const platform::ShellRequest& r) {
        opened.push_back(r.target);
        return true;
    });
    // With no host set, asking for help tells the user there is no page and opens nothing.
    platform::SettingsStore::Remove(u"WebHost");
    {
        test::Responder told;
        told.Expect(platform::MessageAnswer::Ok, u"使い方のページがありません");
        ShowContextHelp(46);
    }
    EXPECT_TRUE(opened.empty()) << "nothing to open without a host";

    platform::SettingsStore::WriteString(u"WebHost", u"help.example.org");
    QPushButton button;
    // The sender's tag of 430 wins over topic 46, so the first address ends in help_430; without a
    // sender the same topic gives help_80.
    SetTagOf(&button, 430);
    ShowContextHelp(46, &button);
    ShowContextHelp(46);
    OpenHelpPage(u"selgoods");
    // The hook and the host are cleared before the check, so later tests neither push into this
    // test's vector nor see the host.
    platform::SetShellHook({});
    platform::SettingsStore::Remove(u"WebHost");
    EXPECT_EQ(opened, (std::vector<std::u16string>{
                          u"https://help.example.org/tallvane/help/help_430.shtml",
                          u"https://help.example.org/tallvane/help/help_80.shtml",
                          u"https://help.example.org/tallvane/help/selgoods.shtml"}));
}

} // namespace
} // namespace zl
