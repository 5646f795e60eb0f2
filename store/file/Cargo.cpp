#include "store/file/Cargo.h"

#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "lib/FilePaths.h"
#include "lib/TextEncoding.h"
#include "platform/Codec.h"
#include "platform/Crypto.h"
#include "store/file/Backups.h"
#include "store/file/FileMoves.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <span>

namespace zl {
namespace {

constexpr std::u16string_view kImproperEndMessage =
    u"前回使用時、正しく終了していません。\n前回入力したデータの一部が消失している可能性があります"
    u"。"
    u"\n\n(原因)"
    u"\n・システムを終了せずにパソコンの電源を切ってしまった。\n・Zemlarkを強制終了させた。";
constexpr std::u16string_view kReferenceModeHead =
    u"参照モードでオープンします。\n参照モードでは、既存データの閲覧のみ可能です。\n"
    u"データの追加・編集を行ってもファイルに反映されません。\n\n";
constexpr std::u16string_view kReadOnlyFileReason =
    u"このファイルは書込不可能なメディア上にあるか、[読み取り専用]属性がセットされています。";
constexpr std::u16string_view kNoCopyAtOpenTail =
    u"\n安全のためのコピーなしに書き込むと、書込中の異常終了で家計簿ファイルが使用できなくなる"
    u"おそれがあります。\n\n";
constexpr std::u16string_view kNoRoomForCopy =
    u"ディスクの空き容量が不足しているため、安全のためのコピーを作成できません。";
constexpr std::u16string_view kFolderNotWritable =
    u"このファイルのあるフォルダーに書き込めないため、安全のためのコピーを作成できません。";
constexpr std::u16string_view kCopyNotMade = u"安全のためのコピーを作成できません。";
constexpr std::u16string_view kCreateFailedMessage =
    u"ファイルの作成に失敗しました。\n\n(原因)"
    u"\n・書込禁止メディアにファイルを作成しようとしている。\n"
    u"・同一名のファイルがあり、別のアプリケーションまたはユーザーがそのファイルを使用している。\n"
    u"・同一名のファイルがあり、読み取り専用属性がセットされている。";
constexpr std::u16string_view kRestoreFailedMessage =
    u"前回使用時の安全のためのコピーから家計簿ファイルを復元できませんでした。\n"
    u"コピーはそのまま残してあります。\n\nfile:";
constexpr std::u16string_view kSaveRefusedHead = u"家計簿ファイルの保存に失敗しました。\n\n";
constexpr std::u16string_view kSaveRefusedTail =
    u"\n家計簿ファイルには書き込んでいません。前回保存した内容のまま残してあります。\n"
    u"入力した内容はまだ保存されていません。空き容量を確保してから、もう一度保存してください。";
constexpr std::u16string_view kNoRoomForBook =
    u"ディスクの空き容量が不足しているため、家計簿ファイルを保存できません。";
constexpr std::u16string_view kCopyBehindMessage =
    u"家計簿ファイルを保存しましたが、安全のためのコピーを更新できませんでした。\n\n"
    u"ディスクの空き容量を確保してください。コピーを更新できないままでは、次の保存はできません。"
    u"\n\nfile:";
constexpr std::u16string_view kSaveFailedHead =
    u"家計簿ファイルの保存に失敗しました。\n\n"
    u"前回保存した内容は安全のためのコピーに残してあり、次回のオープン時に復元されます。\n\n";
constexpr std::u16string_view kSaveFailedCause =
    u"(原因)"
    u"\n・ディスクの空き容量が不足している。\n・メディアが取り外された、または書込禁止になった。";
// Before the book's path, after a save's fault.
constexpr std::u16string_view kFileLabel = u"\n\nfile:";

std::u16string WithPath(std::u16string_view text, const MString& path) {
    std::u16string message(text);
    message.append(path.View());
    return message;
}

// Why a safety copy could not be made, from the error of the failed copy.
std::u16string_view NoCopyReason(std::uint32_t error) {
    switch (error) {
    case platform::FileError::DiskFull:
        return kNoRoomForCopy;
    case platform::FileError::AccessDenied:
        return kFolderNotWritable;
    default:
        return kCopyNotMade;
    }
}
} // namespace

CARGO::CARGO() = default;

CARGO::~CARGO() {
    WaitForSaveAside();
    file_.CloseHandle();
}

void CARGO::WaitForSaveAside() {
    if (saveSettling_.valid())
        saveSettling_.wait();
}

int CARGO::Open(const MString& path) {
    SettleLastSave();
    safetyCopyPath_ = SafetyCopyPath(path.View());
    noCopyError_.reset();
    bool improperEnd = false;
    Attempt attempt = OpenForWriting(path, improperEnd);
    if (attempt == Attempt::Restored)
        attempt = OpenForWriting(path, improperEnd);
    if (attempt == Attempt::Restored) // a copy cannot reappear; never loop
        attempt = Attempt::Failed;
    if (attempt == Attempt::Failed)
        return kOpenFailed;
    if (!file_.IsOpen())
        return OpenForReading(path, file_.LastError(), improperEnd);
    if (improperEnd)
        TellUser(kImproperEndMessage);
    return OpenResult();
}

// Opens the book for writing, denying others to write. A safety copy left by
// a run that did not end replaces the book only when the book is not whole;
// a whole book is at least as new as any copy made of it.
CARGO::Attempt CARGO::OpenForWriting(const MString& path, bool& improperEnd) {
    if (!file_.Open(path, MFILE::kReadWrite | MFILE::kShareDenyWrite))
        return Attempt::Opened; // not open: the caller falls back to reading
    if (FileExistsMString(MString(safetyCopyPath_))) {
        improperEnd = true;
        if (!IsWholeBook(file_) && IsWholeBookAt(safetyCopyPath_)) {
            file_.CloseHandle();
            if (!RenameFileOver(safetyCopyPath_, path.Str())) {
                TellUser(WithPath(kRestoreFailedMessage, path));
                return Attempt::Failed;
            }
            return Attempt::Restored;
        }
    }
    if (!ReadHeader()) {
        file_.CloseHandle();
        return Attempt::Failed;
    }
    if (!IsWholeBook(file_)) {
        TellUser(BookHeaderFaultMessage(BookHeader::Fault::Broken, path.View()));
        file_.CloseHandle();
        return Attempt::Failed;
    }
    // Never written without a whole copy beside it: without one the book is
    // only read. The copy's file is made and its room reserved here, so a
    // folder that refuses it or a disk without room shows before the book is
    // read; its bytes are written through a handle of its own while the
    // records are read (SettleOpenCopy waits for them). The book is whole on
    // disk and nothing is written into it before the next save, which
    // flushes the copy first: the open does not wait for the flush.
    std::uint32_t copyError = 0;
    auto source = std::make_unique<MFILE>();
    auto copy = std::make_unique<StartedCopy>();
    if (!source->Open(file_.Path(), MFILE::kRead | MFILE::kShareDenyNone)) {
        copyError = FailureOf(*source);
    } else if (copy->Start(file_.Size(), safetyCopyPath_, &copyError)) {
        StartOpenCopy(std::move(source), std::move(copy));
        return Attempt::Opened;
    }
    file_.CloseHandle();
    noCopyError_ = copyError;
    return Attempt::Opened;
}

void CARGO::StartOpenCopy(std::unique_ptr<MFILE> source, std::unique_ptr<StartedCopy> copy) {
    safetyCopyBehind_ = false;
    copyFlushPending_ = true;
    std::promise<std::optional<std::uint32_t>> copied;
    openCopied_ = copied.get_future();
    openCopyFlush_ = std::async(
        std::launch::async, [source = std::move(source), copy = std::move(copy),
                             copied = std::move(copied), copyPath = safetyCopyPath_]() mutable {
            std::uint32_t error = 0;
            const bool made = copy->Finish(*source, CopyFlush::Later, &error);
            copy.reset();
            source.reset();
            copied.set_value(made ? std::nullopt : std::optional<std::uint32_t>(error));
            return made && FlushSafetyCopy(copyPath);
        });
}

bool CARGO::SettleOpenCopy() {
    if (!openCopied_.valid())
        return !referenceMode_;
    const std::optional<std::uint32_t> failed = openCopied_.get();
    if (!failed)
        return true;
    // No whole copy beside the book: it is only read, as when the open
    // found no room for one.
    openCopyFlush_.get();
    copyFlushPending_ = false;
    safetyCopyBehind_ = true;
    noCopyError_ = *failed;
    referenceMode_ = true;
    TellUser(ReferenceModeMessage());
    return false;
}

std::u16string CARGO::ReferenceModeMessage() const {
    std::u16string message(kReferenceModeHead);
    if (noCopyError_) {
        message.append(NoCopyReason(*noCopyError_));
        message.append(kNoCopyAtOpenTail);
        message.append(safetyCopyPath_);
    } else {
        message.append(kReadOnlyFileReason);
    }
    return message;
}

int CARGO::OpenForReading(const MString& path, std::uint32_t writeError, bool improperEnd) {
    if (!file_.Open(path, MFILE::kRead | MFILE::kShareDenyNone))
        return kOpenFailed;
    if (!ReadHeader()) {
        file_.CloseHandle();
        return kOpenFailed;
    }
    referenceMode_ = true;
    if (!noCopyError_ && writeError == platform::FileError::SharingViolation) {
        inUse_ = true;
        file_.CloseHandle();
        return kOpenFailed;
    }
    if (improperEnd)
        TellUser(kImproperEndMessage);
    TellUser(ReferenceModeMessage());
    return OpenResult();
}

int CARGO::OpenResult() {
    return HasPassword() != 0 ? kOpenedPasswordNeeded : kOpened;
}

bool CARGO::ReadHeader() {
    std::optional<BookHeader> read = ReadBookHeader(file_);
    if (!read)
        return false;
    const BookHeader::Fault fault = read->Check();
    if (fault != BookHeader::Fault::None) {
        TellUser(BookHeaderFaultMessage(fault, file_.Path().View()));
        return false;
    }
    header_ = *read;
    oldFormat_ = header_.OldFormat();
    itemPathNarrow_ = oldFormat_;
    Records().SetLayout(header_.RecordBase(), header_.RecordCount(), header_.RecordSize());
    return true;
}

// The records are read while the open's safety copy is written.
bool CARGO::LoadRecords() {
    recordsLoaded_ = file_.IsOpen() && BookRecords::LoadRecords(file_);
    SettleOpenCopy();
    return recordsLoaded_;
}

bool CARGO::Create(const MString& path, int recordSize) {
    SettleLastSave();
    safetyCopyPath_ = SafetyCopyPath(path.View());
    if (!file_.Create(path)) {
        TellUser(kCreateFailedMessage);
        return false;
    }
    header_ = BookHeader();
    header_.SetRecordCount(0);
    header_.SetRecordSize(recordSize);
    header_.StampForSave(0, GetNow(true));
    if (!WriteHeader() || !InitPasswordBlock(file_) ||
        !StartIndex(file_, header_.RecordBase(), recordSize) || !file_.Flush()) {
        file_.CloseHandle();
        RemoveFileAt(path.Str());
        TellUser(kCreateFailedMessage);
        return false;
    }
    // A new book has no safety copy until it is opened.
    referenceMode_ = false;
    safetyCopyBehind_ = true;
    recordsLoaded_ = true;
    return true;
}

std::optional<std::u16string> CARGO::GetItemFilePath() const {
    const std::string bytes = header_.ItemPathBytes();
    if (bytes.empty())
        return std::nullopt;
    if (itemPathNarrow_)
        return platform::DecodeCp932(bytes);
    return FromUtf8(bytes);
}

bool CARGO::SetItemFilePath(std::u16string_view path) {
    // A path too long for the header's field keeps only the file's name,
    // which the open finds beside the book and in the data folders.
    if (!header_.SetItemPathBytes(ToUtf8(path)) &&
        !header_.SetItemPathBytes(ToUtf8(PathFileName(path))))
        return false;
    itemPathNarrow_ = false;
    return true;
}

// The changed bodies, then the whole index; `written` gets what reached the file.
bool CARGO::WriteRecords(std::vector<ByteRange>& written, const ProgressCallback& progress) {
    TagList& records = Records();
    const std::int64_t size = records.RecordSize();
    std::vector<std::int32_t> ids;
    // The bodies take the first half of the progress, the index the second.
    const bool bodies = records.WriteDirtyBodies(&ids, ProgressPart(progress, 0, 1, 2));
    for (std::int32_t id : ids)
        AddByteRange(written, {records.Base() + id * size, size});
    return bodies && records.WriteIndex(&file_, &written, ProgressPart(progress, 1, 2, 2));
}

bool CARGO::WriteHeader() {
    const auto bytes = header_.Bytes();
    return file_.Seek(0) == 0 && file_.WriteAll(bytes.data(), bytes.size());
}

bool CARGO::WriteSaveState(bool inProgress) {
    header_.SetSaveInProgress(inProgress);
    std::array<std::uint8_t, 4> word{};
    PutU32(word, 0, inProgress ? 1 : 0);
    const auto at = static_cast<std::int64_t>(BookHeader::kSaveStateOffset);
    return file_.Seek(at) == at && file_.WriteAll(word.data(), word.size()) && file_.Flush();
}

bool CARGO::Save(const ProgressCallback& progress) {
    // The writes take most of a save's time; the flush and the copy the rest.
    constexpr std::int64_t kWritten = 2;
    constexpr std::int64_t kSettled = 3;
    std::vector<ByteRange> written;
    const Written outcome = WriteSave(written, ProgressPart(progress, 0, kWritten, kSettled));
    if (outcome != Written::Written)
        return outcome == Written::Nothing;
    if (!progress) {
        // The copy's flush waits for the next write into the book.
        return TakeSettled(SettleSave(file_, file_, safetyCopyPath_, written, safetyCopyBehind_,
                                      CopyFlush::Later));
    }
    if (!SettleAside(std::move(written)))
        return false;
    constexpr auto kTellEvery = std::chrono::milliseconds(15);
    while (saveSettling_.valid() && saveSettling_.wait_for(kTellEvery) != std::future_status::ready)
        TellProgress(progress, kWritten, kSettled);
    const bool whole = SettleLastSave();
    TellProgress(progress, kSettled, kSettled);
    return whole;
}

bool CARGO::SaveAside() {
    std::vector<ByteRange> written;
    const Written outcome = WriteSave(written);
    if (outcome != Written::Written)
        return outcome == Written::Nothing;
    return SettleAside(std::move(written));
}

bool CARGO::SettleAside(std::vector<ByteRange> written) {
    // A handle of the book's own open for the flush (no position of the
    // book's moves), and one of its own for reading the book into the copy.
    auto flusher = std::make_unique<MFILE>();
    auto reader = std::make_unique<MFILE>();
    if (!flusher->OpenDuplicate(file_) ||
        !reader->Open(file_.Path(), MFILE::kRead | MFILE::kShareDenyNone))
        return TakeSettled(SettleSave(file_, file_, safetyCopyPath_, written, safetyCopyBehind_,
                                      CopyFlush::Later));
    saveSettling_ =
        std::async(std::launch::async, [flusher = std::move(flusher), reader = std::move(reader),
                                        copyPath = safetyCopyPath_, written = std::move(written),
                                        behind = safetyCopyBehind_] {
            return SettleSave(*flusher, *reader, copyPath, written, behind, CopyFlush::Now);
        });
    return true;
}

bool CARGO::SettleLastSave() {
    if (!saveSettling_.valid())
        return lastSaveWhole_;
    return TakeSettled(saveSettling_.get());
}

bool CARGO::LastSaveSettled() const {
    return !saveSettling_.valid() ||
           saveSettling_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

CARGO::Written CARGO::WriteSave(std::vector<ByteRange>& written, const ProgressCallback& progress) {
    lastSaveFault_.clear();
    SettleOpenCopy();
    SettleLastSave();
    if (referenceMode_ || fileKeptAsSaved_ || !file_.IsOpen() || !recordsLoaded_)
        return Written::Nothing;
    SaveItemFile();
    if (blockTorn_) { // the copy brings the whole book back at the next open
        TellSaveRefused(kCopyNotMade);
        return Written::Failed;
    }
    if (!BringSafetyCopyLevel()) {
        TellSaveRefused(NoCopyReason(copyError_));
        return Written::Failed;
    }
    if (!file_.Reserve(SavedBookSize())) {
        TellSaveRefused(kNoRoomForBook);
        return Written::Failed;
    }
    bool ok = WriteSaveState(true) && WriteRecords(written, progress);
    if (ok) {
        if (tree_.Loaded() && tree_.Modified())
            header_.SetItemTreeNextId(static_cast<std::uint32_t>(tree_.NextId()));
        header_.StampForSave(Records().SlotCount(), GetNow(true));
        header_.SetSaveInProgress(false);
        ok = WriteHeader();
    }
    lastSaveWhole_ = ok;
    if (!ok) {
        ReportSaveFailure();
        return Written::Failed;
    }
    return Written::Written;
}

// The book flushed, then its safety copy brought level with it: by the
// ranges the save wrote, or copied whole when that fails or the copy was
// behind. The copy is touched only once the book is whole on disk.
CARGO::SaveSettled CARGO::SettleSave(MFILE& book, MFILE& reader, const std::u16string& copyPath,
                                     std::span<const ByteRange> written, bool copyBehind,
                                     CopyFlush copyFlush) {
    if (!book.Flush())
        return {};
    return RefreshCopy(reader, copyPath, written, copyBehind, copyFlush);
}

CARGO::SaveSettled CARGO::RefreshCopy(MFILE& reader, const std::u16string& copyPath,
                                      std::span<const ByteRange> written, bool copyBehind,
                                      CopyFlush copyFlush) {
    SaveSettled settled;
    settled.bookFlushed = true;
    if (!copyBehind && UpdateSafetyCopy(reader, copyPath, written) &&
        (copyFlush == CopyFlush::Later || FlushSafetyCopy(copyPath))) {
        settled.copyLevel = true;
        settled.copyFlushPending = copyFlush == CopyFlush::Later;
        return settled;
    }
    settled.copyLevel = CopyFileAtomically(reader, copyPath, &settled.copyError);
    return settled;
}

bool CARGO::TakeSettled(const SaveSettled& settled) {
    if (!settled.bookFlushed) {
        lastSaveWhole_ = false;
        ReportSaveFailure();
        return false;
    }
    const bool wasBehind = safetyCopyBehind_;
    safetyCopyBehind_ = !settled.copyLevel;
    copyFlushPending_ = settled.copyFlushPending;
    if (safetyCopyBehind_) {
        copyError_ = settled.copyError;
        if (!wasBehind)
            TellUser(WithPath(kCopyBehindMessage, MString(safetyCopyPath_)));
    }
    return true;
}

// The size of the book once the save has written every record and the index.
std::int64_t CARGO::SavedBookSize() {
    const TagList& records = Records();
    const std::int64_t slots = records.SlotCount();
    const std::int64_t size = std::int64_t{records.Base()} + slots * records.RecordSize() +
                              static_cast<std::int64_t>(TagList::kIndexHeadSize) +
                              slots * static_cast<std::int64_t>(TagList::kNodeRecordSize);
    return std::max(size, file_.Size());
}

// A write into the book needs a whole copy of the book as it is: one that a
// refresh could not bring along (or a new book's first) is copied whole now.
// After a failed save the book is torn and the copy holds the last whole
// book, so it stays. False when no whole copy of the book exists and none
// can be made: then nothing may be written into the book.
bool CARGO::BringSafetyCopyLevel() {
    if (copyFlushPending_ && lastSaveWhole_) {
        copyFlushPending_ = false;
        const bool flushed =
            openCopyFlush_.valid() ? openCopyFlush_.get() : FlushSafetyCopy(safetyCopyPath_);
        safetyCopyBehind_ = safetyCopyBehind_ || !flushed;
    } else if (openCopyFlush_.valid()) {
        openCopyFlush_.get(); // a later flush is the copy's own
    }
    if (!safetyCopyBehind_ || !lastSaveWhole_)
        return true;
    std::uint32_t error = 0;
    safetyCopyBehind_ = !CopyFileAtomically(file_, safetyCopyPath_, &error);
    copyError_ = error;
    return !safetyCopyBehind_;
}

void CARGO::TellSaveRefused(std::u16string_view reason) {
    KeepSaveFault(reason);
    std::u16string message(kSaveRefusedHead);
    message.append(reason).append(kSaveRefusedTail).append(kFileLabel);
    TellUser(WithPath(message, file_.Path()));
}

void CARGO::ReportSaveFailure() {
    safetyCopyBehind_ = true;
    KeepSaveFault(kSaveFailedCause);
    std::u16string message(kSaveFailedHead);
    message.append(kSaveFailedCause).append(kFileLabel);
    TellUser(WithPath(message, file_.Path()));
}

void CARGO::KeepSaveFault(std::u16string_view reason) {
    std::u16string fault(reason);
    fault.append(kFileLabel);
    lastSaveFault_ = WithPath(fault, file_.Path());
}

// After a completed save, or a password change, written into the book.
void CARGO::RefreshSafetyCopy(const std::vector<ByteRange>& written) {
    TakeSettled(RefreshCopy(file_, safetyCopyPath_, written, safetyCopyBehind_, CopyFlush::Later));
}

bool CARGO::SetPassword(std::string& password) {
    return ChangePasswordBlock([&] { return BookRecords::SetPassword(file_, password); }, password);
}

bool CARGO::ClearPassword() {
    std::string none;
    return ChangePasswordBlock([&] { return BookRecords::ClearPassword(file_); }, none);
}

// A password change is written as a save is: a whole copy level beside the
// book first, the book marked while its block is written, and the copy
// brought level at once, so that a crash at any later moment finds the book
// with the password of the last completed change. Refused (nothing written)
// when the book is read only, torn by a failed save, or no copy can be made.
bool CARGO::ChangePasswordBlock(const std::function<bool()>& change, std::string& password) {
    std::array<std::uint8_t, PasswordBlock::kSize> before{};
    SettleOpenCopy();
    SettleLastSave();
    const bool ready = !referenceMode_ && file_.IsOpen() && lastSaveWhole_ &&
                       BringSafetyCopyLevel() &&
                       file_.Seek(PasswordBlock::kFileOffset) == PasswordBlock::kFileOffset &&
                       file_.ReadExact(before.data(), before.size());
    if (!ready) {
        WipeBytes(std::span<char>(password));
        return false;
    }
    const bool changed = WriteSaveState(true) && change() && WriteSaveState(false);
    if (!changed) {
        // The block as it was, so that the book is whole again; else it stays
        // marked and the copy brings the old block back at the next open.
        lastSaveWhole_ = file_.Seek(PasswordBlock::kFileOffset) == PasswordBlock::kFileOffset &&
                         file_.WriteAll(before.data(), before.size()) && WriteSaveState(false);
        blockTorn_ = !lastSaveWhole_;
        WipeBytes(std::span<std::uint8_t>(before));
        return false;
    }
    WipeBytes(std::span<std::uint8_t>(before));
    const std::vector<ByteRange> written{
        {PasswordBlock::kFileOffset, static_cast<std::int64_t>(PasswordBlock::kSize)}};
    RefreshSafetyCopy(written);
    return true;
}

void CARGO::Close() {
    if (!file_.IsOpen())
        return;
    const bool whole = Save() && lastSaveWhole_; // the open's copy settled first
    if (openCopyFlush_.valid())                  // a book never saved: the copy goes now
        openCopyFlush_.wait();
    tree_.CloseFile();
    file_.CloseHandle();
    if (!referenceMode_ && whole)
        RemoveFileAt(safetyCopyPath_);
}

bool CARGO::MakeDatedBackup(const ProgressCallback& progress) const {
    if (referenceMode_ || file_.Path().View().empty())
        return false;
    return MakeDatedBackupOf(file_.Path().Str(), progress);
}

} // namespace zl
