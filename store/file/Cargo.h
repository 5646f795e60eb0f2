#pragma once

#include "lib/MFile.h"
#include "lib/MString.h"
#include "lib/PackedDate.h"
#include "lib/Tree.h"
#include "store/file/SafetyCopy.h"
#include "store/format/BookHeader.h"
#include "store/records/BookRecords.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zl {

// The book file: its header, the safety copy beside it while it is open for
// writing, and the dated backups. Held for writing by one open at a time (in
// this process or another); every other open falls back to reading. The
// record index and the password block come with BookRecords.
class CARGO : public BookRecords {
public:
    CARGO();
    virtual ~CARGO();
    CARGO(const CARGO&) = delete;
    CARGO& operator=(const CARGO&) = delete;

    // What Open returns.
    enum OpenOutcome : int {
        kOpenFailed = 0,
        kOpened = 1,
        kOpenedPasswordNeeded = -1,
    };
    // Opens an existing book: kOpened, kOpenedPasswordNeeded (open, and a
    // password is needed), kOpenFailed (told to the user, except when
    // another program holds the book: then InUse()).
    int Open(const MString& path);
    // A new empty book (count 0, the given record size), left open with its
    // records ready.
    bool Create(const MString& path, int recordSize);
    // After opening and, for a protected book, a matching CheckPassword:
    // the key stream and the record index. A refusal is told to the user.
    // Ends with SettleOpenCopy.
    bool LoadRecords();
    // Waits for the safety copy the open makes beside the reading of the
    // records. False when it could not be made: the book is then only read
    // (told to the user).
    bool SettleOpenCopy();
    std::uint32_t HasPassword() { return BookRecords::HasPassword(file_); }
    bool CheckPassword(std::string& password) {
        return BookRecords::CheckPassword(file_, password);
    }
    // The key the records are read with, for opening this book again from
    // its file without its password; empty before the records are loaded.
    BookKey HeldKey() const { return recordsLoaded_ ? BookRecords::HeldKey() : BookKey(); }
    // After an Open that needs a password, in its place: the records are to
    // be read with the key this book held when it was open before. False
    // when that key does not read the file (it is another book now).
    bool UnlockWith(const BookKey& key) { return BookRecords::UnlockWith(file_, key); }
    // Set or clear the password in the book and in its safety copy at once;
    // refused (nothing written) where a save would be.
    bool SetPassword(std::string& password);
    bool ClearPassword();
    // Writes the changed bodies, the record index and the header (nothing
    // before the records are loaded); a failure is told to the user and
    // leaves the safety copy as it was. Refused, with the book untouched and
    // the changes kept for a later save, when no whole copy of the book
    // exists and none can be made, or the disk has no room for the save.
    // True when the book is whole on disk. With a progress the flush and the
    // copy's refresh run on a thread of their own, the progress told (and
    // its caller free to paint) while they run; it cannot stop the save.
    bool Save(const ProgressCallback& progress = {});
    // Save's writes, with its flushes and the safety copy's refresh left to a
    // thread of their own (the user goes on while the disk catches up):
    // true when the book's bytes were written (they outlast the program; a
    // power cut before the flush ends takes the book back to its safety
    // copy, the last save before). Every later write into the book, the
    // close and SettleLastSave wait for that thread first.
    bool SaveAside();
    // Why the last failed save failed: the reason its message gives, with
    // the book's path, for a caller that tells the user in its own words
    // what became of the changes. Cleared when a save begins.
    const std::u16string& LastSaveFault() const { return lastSaveFault_; }
    // Waits for the flushes of a SaveAside and tells what failed in them:
    // true when the last save is whole on disk.
    bool SettleLastSave();
    // Whether SettleLastSave would not wait.
    bool LastSaveSettled() const;
    // Saves, closes the item-name file and the book and, when the book was
    // written whole, deletes the safety copy.
    void Close();
    // The dated backup of the closed book in "tvBackup" beside it, the
    // progress told of the bytes copied.
    bool MakeDatedBackup(const ProgressCallback& progress = {}) const;

    // From now on nothing is written into the book file or its item-name
    // file, and a close leaves both as the last save left them: the records
    // in memory hold a change that must never reach the disk (a job that
    // failed half-way), and the book is to be opened again from its file.
    void KeepFileAsSaved() { fileKeptAsSaved_ = true; }
    bool FileKeptAsSaved() const { return fileKeptAsSaved_; }

    bool IsOpen() const { return file_.IsOpen(); }
    bool ReferenceMode() const { return referenceMode_; }
    bool InUse() const { return inUse_; }
    bool OldFormat() const { return oldFormat_; }
    bool RecordsLoaded() const { return recordsLoaded_; }

    // --- the item-name file ---
    Tree& ItemTree() { return tree_; }
    const Tree& ItemTree() const { return tree_; }
    // Where LoadItemFile found the item-name file.
    enum ItemFilePlace : int {
        kNoItemFileLoaded = 0,
        kItemFileAtStoredPath = 1, // or the default name when it names a folder
        kItemFileInBookFolder = 2,
        kItemFileInDataFolder = 3,
        kItemFileInSharedDocuments = 4,
    };
    // Finds and loads the book's item-name file, keeping it open: the
    // ItemFilePlace it came from, kNoItemFileLoaded when none loads. A stored path written on
    // Windows is looked for by its file name. A `defaultName` with a folder is a file chosen by the
    // caller: it is tried first, in place of the stored path.
    int LoadItemFile(std::u16string_view defaultName);
    // Records in the header which tree file the book now uses.
    void StoreItemFileIdentity();
    // After the records are read: 1 when the tree's revision is newer than
    // the book last saw, -1 when older, 0 when the same. A tree other than the
    // book's last never hands out ids the book already uses.
    int CheckItemFileRevision();
    // Writes the loaded tree to its held file while the book is open.
    bool SaveItemFile();
    // The folder the start-up made, third place an item-name file is looked
    // for (empty: the Documents folder).
    static void SetDataFolderPath(std::u16string folder);
    static const std::u16string& DataFolderPath();

    // The item-name file path stored in the header (nullopt when empty).
    std::optional<std::u16string> GetItemFilePath() const;
    // Stores the path as UTF-8; one too long for the header keeps only the
    // file name; false (the old path kept) when even that does not fit.
    bool SetItemFilePath(std::u16string_view path);
    PackedDate GetLastSaveDate() const { return header_.LastSave(); }
    const BookHeader& Header() const { return header_; }
    const MString& BookPath() const { return file_.Path(); }
    const std::u16string& GetSafetyCopyPath() const { return safetyCopyPath_; }

protected:
    MFILE& BookFile() { return file_; }
    BookHeader& MutableHeader() { return header_; }

private:
    enum class Attempt { Opened, Restored, Failed };
    Attempt OpenForWriting(const MString& path, bool& improperEnd);
    int OpenForReading(const MString& path, std::uint32_t writeError, bool improperEnd);
    bool ReadHeader();
    bool WriteSaveState(bool inProgress);
    bool WriteHeader();
    bool WriteRecords(std::vector<ByteRange>& written, const ProgressCallback& progress);
    // The part of a save that writes into the book, without its flush.
    enum class Written { Nothing, Written, Failed };
    Written WriteSave(std::vector<ByteRange>& written, const ProgressCallback& progress = {});
    // The flush and the copy's refresh of a written save started on a
    // thread of their own (done here when the handles for it cannot be
    // had: false when that flush failed).
    bool SettleAside(std::vector<ByteRange> written);
    // What a save's flush of the book and the refresh of its safety copy
    // found: done on the saving thread or on one of their own, through the
    // handles given (`reader` reads the book), touching nothing else.
    struct SaveSettled {
        bool bookFlushed = false;
        bool copyLevel = false; // the copy holds the saved book
        bool copyFlushPending = false;
        std::uint32_t copyError = 0;
    };
    static SaveSettled SettleSave(MFILE& book, MFILE& reader, const std::u16string& copyPath,
                                  std::span<const ByteRange> written, bool copyBehind,
                                  CopyFlush copyFlush);
    // The copy's part of SettleSave, for a book already flushed.
    static SaveSettled RefreshCopy(MFILE& reader, const std::u16string& copyPath,
                                   std::span<const ByteRange> written, bool copyBehind,
                                   CopyFlush copyFlush);
    // The book's state after a settled save, and its notices; false when the
    // flush failed.
    bool TakeSettled(const SaveSettled& settled);
    bool BringSafetyCopyLevel();
    void RefreshSafetyCopy(const std::vector<ByteRange>& written);
    // Waits for a SaveAside's thread without telling anything (the book goes).
    void WaitForSaveAside();
    std::int64_t SavedBookSize();
    // A notice of the book file, to the book's prompts.
    void TellUser(std::u16string_view text) { GetPrompts().Tell(text); }
    void TellSaveRefused(std::u16string_view reason);
    void ReportSaveFailure();
    void KeepSaveFault(std::u16string_view reason);
    bool ChangePasswordBlock(const std::function<bool()>& change, std::string& password);
    int OpenResult();
    std::u16string ReferenceModeMessage() const;
    // The open's safety copy written and flushed on a thread of its own.
    void StartOpenCopy(std::unique_ptr<MFILE> source, std::unique_ptr<StartedCopy> copy);

    bool TryItemFile(const std::u16string& path);

    BookHeader header_;
    MFILE file_;
    Tree tree_;
    std::u16string safetyCopyPath_;
    bool oldFormat_ = false;
    // The stored item path is in the system code page (an old book not yet rewritten).
    bool itemPathNarrow_ = false;
    bool referenceMode_ = false;
    bool fileKeptAsSaved_ = false;
    bool inUse_ = false;
    // The safety copy lacks an earlier save and must be copied whole.
    bool safetyCopyBehind_ = false;
    // The copy was made or brought level without a flush; the next write
    // into the book flushes it first.
    bool copyFlushPending_ = false;
    // The copy made at the open and its flush, running beside the load: only
    // that file is touched; the end of the load waits for the copy
    // (`openCopied_`: nullopt when made, else why not) and the next write
    // into the book for its flush.
    std::future<std::optional<std::uint32_t>> openCopied_;
    std::future<bool> openCopyFlush_;
    // The flushes of the last SaveAside, on their thread.
    std::future<SaveSettled> saveSettling_;
    // Why the last whole copy failed (a platform::FileError number).
    std::uint32_t copyError_ = 0;
    // Set when the open found that no safety copy can be made.
    std::optional<std::uint32_t> noCopyError_;
    bool lastSaveWhole_ = true;
    std::u16string lastSaveFault_;
    // A password block write failed and could not be undone.
    bool blockTorn_ = false;
    bool recordsLoaded_ = false;
};

} // namespace zl
