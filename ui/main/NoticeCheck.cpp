/*
 * Checks for an update notice over HTTPS when NoticeCheckDue says a check is due, keeps the last
 * received notice in a file in the application data folder, and shows it through the callback
 * given at construction. CheckUpdateNotice chooses between showing the kept file, stopping, or
 * starting a fetch. Downloaded then validates the reply, records the check date, and either saves
 * or removes the file. A completed check ends in Finish, which reports by message box only for a
 * forced check and always emits checkFinished. NoticeClick opens a valid link and removes the kept
 * file.
 */
#include "ui/main/NoticeCheck.h"

#include "lib/AppUtils.h"
#include "lib/FilePaths.h"
#include "lib/NoticeRecord.h"
#include "platform/Settings.h"
#include "ui/main/RegistrySettings.h"
#include "ui/widgets/FormHelpers.h"

#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <optional>

namespace zl {
namespace {

constexpr char16_t kFolderName[] = u"Tallvane";
constexpr char16_t kNoticePath[] = u"/tallvane/Vellumit.dat";
constexpr char16_t kConnectionHint[] = u"\n\n  Are you connected to the internet ??";
constexpr char16_t kNoHostMessage[] =
    u"お知らせの取得先（Webサイト）が設定されていないため、お知らせを確認できません。\n\n"
    u"取得先は、次の設定ファイルに販売元が案内するWebサイトを書き込むと設定されます。\n";
constexpr char16_t kDamagedMessage[] = u"受け取った更新情報が正しくありません。";

QString Q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::optional<std::u16string> NoticeFolder(bool create) {
    return AppDataFolder(kFolderName, create);
}

// Reads at most kNoticeRecordSize bytes; a missing or unreadable file yields an empty vector.
std::vector<std::uint8_t> ReadNoticeFile(const std::u16string& path) {
    QFile file(Q(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(kNoticeRecordSize);
    return {bytes.begin(), bytes.end()};
}

// QSaveFile replaces the target only on commit, so a failed write leaves the previous file in
// place.
bool SaveNoticeFile(const std::u16string& path, const std::vector<std::uint8_t>& body) {
    QSaveFile file(Q(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(reinterpret_cast<const char*>(body.data()), static_cast<qint64>(body.size()));
    return file.commit();
}

void RemoveNoticeFile(const std::u16string& path) {
    QFile::remove(Q(path));
}

std::u16string StatusMessage(int status) {
    return u"更新情報を取得できませんでした (HTTP " + QString::number(status).toStdU16String() +
           u")。";
}

} // namespace

// Accepts only a valid URL that has a host and an http or https scheme, compared
// case-insensitively.
bool IsNoticeLink(const std::u16string& link) {
    const QUrl url(Q(link), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("https") || scheme == QStringLiteral("http"));
}

NoticeCheck::NoticeCheck(UserSettings& settings, ShowNotice show, QObject* parent)
    : QObject(parent), settings_(settings), show_(std::move(show)),
      fetch_(new platform::HttpsGet(this)) {}

void NoticeCheck::CheckUpdateNotice(int intervalDays, bool forced) {
    // A second request while a fetch runs starts nothing.
    if (fetch_->Running()) {
        // The check under way tells its outcome when the command asked.
        forced_ = forced_ || forced;
        return;
    }
    forced_ = forced;
    // Only a forced check creates the folder; an unforced check finishes quietly when the folder
    // is absent.
    const std::optional<std::u16string> folder = NoticeFolder(forced);
    if (!folder) {
        Finish(false);
        return;
    }
    path_ = *folder + kNoticeFileName;
    // An unforced check that finds a kept file shows it and fetches nothing.
    if (!forced && QFile::exists(Q(path_))) {
        Finish(ShowKeptNotice());
        return;
    }
    // Without a stored stamp, NoticeCheckDue receives an empty last-check date.
    const std::optional<PackedDate> lastCheck =
        settings_.UpdateStored ? std::optional<PackedDate>(settings_.UpdateStamp) : std::nullopt;
    if (!NoticeCheckDue(lastCheck, Today(), intervalDays)) {
        Finish(false);
        return;
    }
    const std::u16string host = MakerWebHost();
    if (host.empty()) {
        Finish(false, kNoHostMessage + platform::SettingsStore::FilePath());
        return;
    }
    // A fetch that fails to start reports the same no-host message.
    if (!fetch_->Start(u"https://" + host + kNoticePath, options_,
                       [this](const platform::HttpsGetResult& result) { Downloaded(result); }))
        Finish(false, kNoHostMessage + platform::SettingsStore::FilePath());
}

void NoticeCheck::Downloaded(const platform::HttpsGetResult& result) {
    // Whatever fails leaves the kept notice, the settings and the file as they were.
    if (result.outcome != platform::HttpsGetResult::Outcome::Received) {
        Finish(false, result.error + kConnectionHint);
        return;
    }
    // Any status of 400 or above fails; 404, for example, reports "(HTTP 404)".
    if (result.status >= 400) {
        Finish(false, StatusMessage(result.status));
        return;
    }
    const std::optional<NoticeRecord> record = ReadNoticeRecord(result.body);
    if (!record) {
        Finish(false, kDamagedMessage);
        return;
    }
    // The check date is saved only after a valid record arrives, and before deciding whether to
    // show it.
    SaveUpdateDate(settings_, forced_);
    // A record that NoticeNumberShown rejects also removes the kept file, so it is not shown again
    // from disk.
    if (!NoticeNumberShown(record->number, settings_.UpdateStamp)) {
        RemoveNoticeFile(path_);
        Finish(false);
        return;
    }
    SaveNoticeFile(path_, result.body);
    show_(record->text, record->link);
    Finish(true);
}

bool NoticeCheck::ShowKeptNotice() {
    const std::optional<NoticeRecord> record = ReadNoticeRecord(ReadNoticeFile(path_));
    if (!record || !NoticeNumberShown(record->number, settings_.UpdateStamp)) {
        RemoveNoticeFile(path_);
        return false;
    }
    show_(record->text, record->link);
    return true;
}

// A forced check shows the shown message, the given failure text, or, without either, the
// no-notice message; forced_ is cleared once it has been used.
void NoticeCheck::Finish(bool shown, const std::u16string& failure) {
    if (forced_) {
        forced_ = false;
        const std::u16string message =
            shown ? kNoticeShownMessage : (failure.empty() ? kNoNoticeMessage : failure);
        ShowMessageBox(message, nullptr, kMessageInfo);
    }
    emit checkFinished(shown);
}

// The link opens only if IsNoticeLink accepts it, but the date is saved and the file removed
// either way. The folder is looked up afresh instead of using path_, so this works before any
// check has set path_.
void NoticeCheck::NoticeClick(const std::u16string& link) {
    if (IsNoticeLink(link))
        OpenWebAddress(link);
    SaveUpdateDate(settings_, false);
    if (const std::optional<std::u16string> folder = NoticeFolder(false))
        RemoveNoticeFile(*folder + kNoticeFileName);
}

} // namespace zl
