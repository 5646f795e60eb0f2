#pragma once

#include "platform/HttpsGet.h"

#include <QObject>

#include <functional>
#include <string>

namespace zl {

struct UserSettings;

inline constexpr char16_t kNoticeShownMessage[] =
    u"更新情報があります。\n「家計簿をつける」ページの下欄をご覧ください。";
inline constexpr char16_t kNoNoticeMessage[] = u"更新情報はありません。";

// The maker's notice: fetched from the web host ("WebHost") as
// https://<host>/tallvane/Vellumit.dat, kept in the application-data folder
// Tallvane until the user clicks it, shown on the daily page's notice line.
// A download runs in the event loop; the window never waits for it.
class NoticeCheck : public QObject {
    Q_OBJECT
public:
    using ShowNotice = std::function<void(const std::u16string& text, const std::u16string& link)>;

    NoticeCheck(UserSettings& settings, ShowNotice show, QObject* parent = nullptr);

    // A kept notice is shown again; without one a download runs when the
    // last one is at least `intervalDays` old. Forced (the Help command):
    // the folder is made, a kept notice fetched again, and the outcome told.
    // Only once the folder exists does an unforced check run at all.
    void CheckUpdateNotice(int intervalDays, bool forced);
    // The check at start-up and the Help command's.
    void CheckAtStartup() { CheckUpdateNotice(7, false); }
    void ActionCheckUpdateExecute() { CheckUpdateNotice(0, true); }
    bool Running() const { return fetch_->Running(); }

    // A click on the notice: its link opened (web addresses only), the check
    // recorded, the kept notice removed.
    void NoticeClick(const std::u16string& link);

    // The request's limits and trusted certificates (tests shorten the wait).
    void SetFetchOptions(const platform::HttpsGetOptions& options) { options_ = options; }

signals:
    // A check has ended; whether a notice is shown.
    void checkFinished(bool shown);

private:
    void Downloaded(const platform::HttpsGetResult& result);
    // The kept file's notice shown, or the file removed.
    bool ShowKeptNotice();
    void Finish(bool shown, const std::u16string& failure = {});

    UserSettings& settings_;
    ShowNotice show_;
    platform::HttpsGet* fetch_;
    platform::HttpsGetOptions options_;
    std::u16string path_;
    bool forced_ = false;
};

// Whether a notice's link may be opened: an http or https address.
bool IsNoticeLink(const std::u16string& link);

} // namespace zl
