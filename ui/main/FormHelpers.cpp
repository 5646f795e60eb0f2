/*
 * Reads whole numbers from edit fields with the standard refusals, keeps integer tags on controls
 * as a dynamic property, and turns help topics into pages on the maker's web host. ReadNumberEdit
 * parses the text and lets RefusalOf pick the first refusal that applies. A refusal is told and
 * the mode's failure value is returned; otherwise the value is cut toward zero. Help goes from a
 * topic, or a sender's tag, through HelpPageForTopic and HelpPageUrl to the browser, and stops
 * quietly when the settings hold no host.
 */
#include "ui/main/FormHelpers.h"

#include "lib/AppUtils.h"
#include "lib/MString.h"
#include "platform/Settings.h"
#include "platform/gui/Desktop.h"

#include <QLineEdit>
#include <QVariant>

#include <cmath>
#include <optional>

namespace zl {
namespace {
constexpr double kLargestNumber = 2000000000.0;

constexpr std::u16string_view kNotANumberText =
    u"数値変換できない文字が含まれているか、空欄になっています。\n\n"
    u"全角の数字や全角スペース文字が含まれていませんか？\n"
    u"また、\"，\"(コンマ)や\"\\\"(円記号)なども数値に変換できません。\n\n"
    u"※入力をキャンセルするには[ESC]キーを押してください。";
constexpr std::u16string_view kTooLargeText =
    u"±20億を超える数値は入力できません。\n\n※入力をキャンセルするには[ESC]キーを押してください。";
constexpr std::u16string_view kZeroText =
    u"数値が0(ゼロ)です。\n0以外の値を入力してください。\n\n"
    u"※入力をキャンセルするには[ESC]キーを押してください。";
constexpr std::u16string_view kNegativeText = u"数値がマイナスです。\n1未満の値は入力できません。";

// The refusal of a text, or nothing when the value is taken.
std::optional<std::u16string_view> RefusalOf(std::optional<double> value, int mode) {
    // The checks run in order. A value beyond the limit is refused before the cast to int below,
    // so the truncation cannot overflow.
    if (!value)
        return kNotANumberText;
    if (std::fabs(*value) > kLargestNumber)
        return kTooLargeText;
    // Example: 0.7 truncates to 0 and is refused as zero in kNumberPositive. -0.5 also truncates
    // to 0, so kNumberNotNegative takes it rather than refusing it as negative.
    const int n = static_cast<int>(std::trunc(*value));
    if (n == 0 && mode == kNumberPositive)
        return kZeroText;
    // In kNumberPositive a value such as -3 passes the zero check and is refused here; only
    // kNumberAny takes negatives.
    if (n < 0 && mode != kNumberAny)
        return kNegativeText;
    return std::nullopt;
}

struct TopicPage {
    int topic;
    std::u16string_view page;
};
constexpr TopicPage kTopicPages[] = {
    {14, u"help_10"}, {30, u"help_20"}, {32, u"help_30"}, {34, u"help_40"}, {42, u"help_50"},
    {44, u"help_60"}, {46, u"help_80"}, {50, u"help_70"}, {66, u"help_a0"},
};
// Topics from this number on map straight to a numbered page; lower ones map only through the
// table above.
constexpr int kFirstNumberedTopic = 101;
} // namespace

int ReadNumberEdit(QLineEdit* edit, int mode) {
    const std::u16string text = edit->text().toStdU16String();
    const std::optional<double> value = ParseNumberText(text);
    if (const auto refusal = RefusalOf(value, mode)) {
        ShowMessageBox(*refusal, nullptr, kMessageInfo);
        if (edit->isEnabled() && edit->isVisible())
            edit->setFocus();
        // The failure value is 0 for kNumberAny, which takes negatives, and -1 for the other
        // modes, which never return a negative.
        return mode == kNumberAny ? 0 : -1;
    }
    return static_cast<int>(std::trunc(*value));
}

int TagOf(const QObject* object) {
    // A null object, or one without the property, reads as 0.
    return object ? object->property(kTagProperty).toInt() : 0;
}

void SetTagOf(QObject* object, int tag) { object->setProperty(kTagProperty, tag); }

std::u16string MakerWebHost() {
    return platform::SettingsStore::ReadString(u"WebHost").value_or(std::u16string());
}

std::u16string HelpPageForTopic(int topic) {
    // Example: topic 301 gives "help_301", 30 gives "help_20" from the table, and an unlisted
    // topic such as 5 gives "index".
    if (topic >= kFirstNumberedTopic)
        return u"help_" + QString::number(topic).toStdU16String();
    for (const TopicPage& entry : kTopicPages)
        if (entry.topic == topic)
            return std::u16string(entry.page);
    return u"index";
}

std::u16string HelpPageUrl(std::u16string_view page) {
    const std::u16string host = MakerWebHost();
    if (host.empty())
        return {};
    return u"https://" + host + u"/tallvane/help/" + std::u16string(page) + u".shtml";
}

void OpenHelpPage(std::u16string_view page) {
    const std::u16string url = HelpPageUrl(page);
    if (!url.empty())
        platform::OpenUrl(url);
}

void OpenHelpPageString(const QString& page) { OpenHelpPage(page.toStdU16String()); }

void ShowContextHelp(int topic, const QObject* sender) {
    // A given sender's tag is used even when it is 0 or unset, which leads to the index page.
    OpenHelpPage(HelpPageForTopic(sender ? TagOf(sender) : topic));
}

} // namespace zl
