#include "ui/main/FileCommands.h"

#include "lib/AppUtils.h"
#include "lib/FilePaths.h"
#include "platform/Folders.h"
#include "store/book/dzCargo.h"
#include "store/file/Backups.h"
#include "store/file/FileCopies.h"
#include "store/file/FileMoves.h"
#include "store/file/SafetyCopy.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"

namespace zl {
namespace {

using Kind = FileDialogRequest::Kind;

constexpr char16_t kBookFilter[] = u"Zemlarkファイル(*.dvb)|*.dvb";
constexpr char16_t kOpenFilter[] = u"Zemlarkファイル(*.dvb)|*.dvb|全てのファイル(*.*)|*.*";
constexpr char16_t kBackupFilter[] = u"バックアップファイル(*.bak)|*.bak";
constexpr char16_t kNewBookName[] = u"ユーザーの通帳";
constexpr char16_t kBackupFolder[] = u"tvBackup";

constexpr char16_t kSaveAsFailed[] =
    u"新しいファイルの作成に失敗しました。\n\n作成しようとしているファイルは現在使用されているか、"
    u"書込が禁止されています。";
constexpr char16_t kRestoreOverwrite[] =
    u"復元しようとしているものと同じ名前の家計簿ファイルがあります。\n上書きしてよろしいですか？"
    u"\n\n上書きしようとしているファイル名：\n";
constexpr char16_t kRestoreFailed[] =
    u"復元に失敗しました。\n\n上書きしようとしているファイルの属性が[読み取り専用]"
    u"になっているか、他のユーザーが使用中です。";
constexpr char16_t kAborted[] = u"処理を中断しました";
constexpr char16_t kItemFileExists[] = u"既に品名ファイルがあります。上書きしてよろしいですか？";
constexpr char16_t kSameItemFile[] =
    u"処理を中断しました。\nコピー先とコピー元のファイルが同じです。";
constexpr char16_t kItemFileCopyFailed[] =
    u"コピーに失敗しました。\n\n上書きしようとしているファイルを使用中か、\nファイル属性が["
    u"読み取り専用]になっています。";
constexpr char16_t kItemFileRemade[] = u"品名ファイルを再作成しました。";

std::u16string DefaultFolder() {
    return DataFolder(kDataFolderName);
}

std::optional<std::u16string> OpenBookPath() {
    const dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return std::nullopt;
    return book->BookPath().Str();
}

bool FileExists(const std::u16string& path) {
    return FileExistsMString(MString(path));
}

// A book file just replaced by a copy: a safety copy left beside it by a
// crash belongs to the file that was there, and opening must not take it
// for the remains of the new one.
void ForgetSafetyCopyOf(const std::u16string& book) {
    const std::u16string copy = SafetyCopyPath(book);
    if (!copy.empty() && FileExists(copy))
        RemoveFileAt(copy);
}

// Puts back what a restore replaced when the restored book does not open:
// the book file from the ".bak" copy made of it (none when there was no
// file), and the chosen backup from the copy set aside, since closing the
// book may have dropped it or written today's over it (which holds no more
// than the book put back). True when the book file is as it was.
bool UndoRestore(const std::u16string& chosen, const std::u16string& staged,
                 const std::u16string& target, bool keptOld) {
    CopyFileOver(staged, chosen);
    const bool putBack = keptOld ? CopyFileOver(target + u".bak", target) == FileCopyResult::Copied
                                 : RemoveFileAt(target);
    if (!putBack)
        return false;
    ForgetSafetyCopyOf(target);
    return true;
}

std::u16string WithSeparator(std::u16string folder) {
    if (!folder.empty() && folder.back() != u'/')
        folder.push_back(u'/');
    return folder;
}

} // namespace

std::u16string NewBookName(const std::u16string& folder) {
    const std::u16string first = WithSeparator(folder) + kNewBookName + u".dvb";
    const std::optional<std::u16string> unused = UniqueFileName(MString(first));
    return PathBaseName(unused.value_or(first)).value_or(kNewBookName);
}

namespace {

// The copy of an item-name file that CopyMasterItemFile makes.
struct ItemFileCopy {
    std::u16string source;
    std::u16string target;
};

// Chooses the copy CopyMasterItemFile makes and asks about it; nothing when
// it is not made (the user told or asked). No file `keptBook` keeps is
// written over.
std::optional<ItemFileCopy> PlanItemFileCopy(int mode, const std::optional<std::u16string>& folder,
                                             const dzCARGO* keptBook) {
    std::optional<std::u16string> targetFolder = folder;
    if (!targetFolder)
        targetFolder =
            mode % 10 == 1 ? PublicDocumentsFolder() : DocumentsSubfolder(kDataFolderName, true);
    if (!targetFolder || targetFolder->empty())
        return std::nullopt;
    const std::u16string target = WithSeparator(*targetFolder) + kItemFileName;
    // The open book's tree is written back to its file: a copy under it
    // would be overwritten, or would overwrite the book's own names. No
    // other file the book keeps is written over either.
    if (RefuseWritingOverBookFile(keptBook, target, kItemFileCopyDestination))
        return std::nullopt;
    if (FileExists(target) && ShowMessageBox(kItemFileExists, nullptr, kMessageStopYesNo) != 1)
        return std::nullopt;

    std::u16string source = platform::ResourceFolder() + kMasterItemFileName;
    if (mode < 10) {
        const std::optional<std::u16string> data = DocumentsSubfolder(kDataFolderName, false);
        if (data && FileExists(WithSeparator(*data) + kItemFileName))
            source = WithSeparator(*data) + kItemFileName;
    }
    if (source == target || IsSameFile(source, target)) {
        ShowMessageBox(kSameItemFile, nullptr, kMessageInfo);
        return std::nullopt;
    }
    return ItemFileCopy{source, target};
}

// Makes the copy; the failure to tell, empty when it is made.
std::u16string MakeItemFileCopy(const ItemFileCopy& copy) {
    if (CopyFileOver(copy.source, copy.target) != FileCopyResult::Copied)
        return kItemFileCopyFailed;
    return {};
}

} // namespace

bool CopyMasterItemFile(int mode, const std::optional<std::u16string>& folder) {
    const std::optional<ItemFileCopy> copy = PlanItemFileCopy(mode, folder, CurrentBook());
    if (!copy)
        return false;
    if (const std::u16string fault = MakeItemFileCopy(*copy); !fault.empty()) {
        ShowMessageBox(fault, nullptr, kMessageInfo);
        return false;
    }
    return true;
}

void FileCommands::ReleaseBook() {
    if (CurrentBook() != nullptr) {
        form_.HidePages();
        form_.ResetMainPages();
    }
    form_.ShowNoFileState();
}

bool FileCommands::OpenInWindow(const std::u16string& path, const BookKey& heldKey) {
    const int opened = OpenBookFile(&form_, path, heldKey);
    if (opened == kBookInUseElsewhere)
        ShowMessageBox(kBookInUseMessage, nullptr, kMessageInfo);
    if (opened > 0 && opened != kBookInUseElsewhere && CurrentBook() != nullptr) {
        form_.ApplyOpenedBook();
        return true;
    }
    form_.UpdateFileHistory();
    return false;
}

bool FileCommands::ChangeBook(const MakeNextBook& makeNext) {
    struct GivenUpBook {
        std::u16string path;
        BookKey key;
    };
    std::optional<GivenUpBook> given;
    if (dzCARGO* book = CurrentBook()) {
        // Only a book that reached its disk whole is freed: it comes back
        // from that file when the change fails.
        if (!book->SaveBook(true))
            return false;
        given = GivenUpBook{book->BookPath().Str(), book->HeldKey()};
    }
    ReleaseBook();
    const MadeNextBook made = makeNext();
    std::u16string told = made.told;
    bool opened = false;
    bool comesBack = given.has_value();
    if (const std::optional<NextBook>& next = made.book) {
        const bool itsOwnFile = given && IsSamePlace(next->path, given->path);
        const bool keyHeld = given && (next->sameBook || itsOwnFile);
        const BookKey none;
        opened = OpenInWindow(next->path, keyHeld ? given->key : none);
        if (!opened) {
            const bool putBack = next->putBack && next->putBack();
            if (putBack)
                told = next->toldWhenPutBack;
            // The book's own file, which did not open, is not tried again.
            comesBack = comesBack && (putBack || !itsOwnFile);
        }
    }
    if (!opened && comesBack)
        OpenInWindow(given->path, given->key);
    if (!told.empty())
        ShowMessageBox(told, nullptr, kMessageInfo);
    return opened;
}

bool FileCommands::ReopenBookFromItsFile() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return false;
    book->KeepFileAsSaved();
    const std::u16string path = book->BookPath().Str();
    return ChangeBook([&] { return NextBook{path}; });
}

void FileCommands::ActionFileOpenExecute() {
    const std::optional<std::u16string> chosen = AskFileName(
        &form_, {Kind::Open, u"家計簿ファイルを開く", DefaultFolder(), {}, kOpenFilter});
    if (chosen)
        ReplaceOpenBook(*chosen);
}

void FileCommands::ReplaceOpenBook(const std::u16string& path) {
    if (CloseBook(&form_))
        ChangeBook([&] { return NextBook{path}; });
}

void FileCommands::OpenHandedOverBook(const std::u16string& path) {
    if (const std::optional<std::u16string> open = OpenBookPath(); open && IsSameFile(*open, path))
        return;
    ReplaceOpenBook(path);
}

void FileCommands::OpenRecentFile(int tag) {
    if (!CloseBook(&form_))
        return;
    const std::vector<std::u16string>& recent = Process().settings.RecentFiles;
    if (tag < 0 || static_cast<std::size_t>(tag) >= recent.size())
        return;
    const std::u16string path = recent[static_cast<std::size_t>(tag)];
    ChangeBook([&] { return NextBook{path}; });
}

void FileCommands::ActionFileSaveAsExecute() {
    if (CurrentBook() == nullptr || !CloseBook(&form_))
        return;
    const std::u16string old = CurrentBook()->BookPath().Str();
    const std::optional<std::u16string> chosen =
        AskFileNameToWrite(&form_,
                           {Kind::Save, u"名前を付けて保存", DefaultFolder(),
                            PathBaseName(old).value_or(u""), kBookFilter},
                           kSaveAsDestination, WrittenFile::Book);
    if (!chosen)
        return;
    // The name the extension changed is put to the writers' rule as well.
    const std::optional<std::u16string> target = PathChangeExt(*chosen, u"dvb");
    if (!target ||
        RefuseWritingOverBookFile(CurrentBook(), *target, kSaveAsDestination, WrittenFile::Book))
        return;
    // The copy is the book's own bytes: the key it was written with opens it.
    ChangeBook([&]() -> MadeNextBook {
        switch (CopyFileOver(old, *target)) {
        case FileCopyResult::Copied:
            ForgetSafetyCopyOf(*target);
            return NextBook{*target, true};
        case FileCopyResult::SameFile:
            return NextBook{old};
        case FileCopyResult::TargetInUse:
        case FileCopyResult::Failed:
            break;
        }
        return MadeNextBook::Failed(kSaveAsFailed);
    });
}

void FileCommands::ActionFileNewExecute() {
    if (!CloseBook(&form_))
        return;
    const std::u16string folder = DefaultFolder();
    const std::optional<std::u16string> chosen = AskFileNameToWrite(
        &form_, {Kind::Save, u"ファイルを新規作成", folder, NewBookName(folder), kBookFilter},
        kNewBookDestination, WrittenFile::Book);
    if (!chosen)
        return;
    // The name the extension changed is put to the writers' rule as well.
    const std::optional<std::u16string> path = PathChangeExt(*chosen, u"dvb");
    if (!path ||
        RefuseWritingOverBookFile(CurrentBook(), *path, kNewBookDestination, WrittenFile::Book))
        return;
    // The save dialog asked about the file it named; a name the extension
    // changed is asked about by the book.
    if (MakeNewBookFile(&form_, *path, *path == *chosen))
        ChangeBook([&] { return NextBook{*path}; });
}

void FileCommands::ActionBackupRestoreExecute() {
    const std::optional<std::u16string> previous = OpenBookPath();
    const std::u16string folder = previous ? PathDirPart(*previous) : DefaultFolder();
    const std::optional<std::u16string> chosen =
        AskFileName(&form_, {Kind::Open,
                             u"バックアップファイルの復元",
                             EnsureSubfolder(folder, kBackupFolder).value_or(folder),
                             {},
                             kBackupFilter});
    if (!chosen)
        return;
    const std::optional<std::u16string> bookName =
        BookNameOfBackup(PathBaseName(*chosen).value_or(u""));
    if (!bookName) {
        ShowMessageBox(kAborted, nullptr, kMessageInfo);
        return;
    }
    const std::u16string target = folder + *bookName + u".dvb";
    const bool keepOld = FileExists(target);
    if (keepOld && ShowMessageBox(kRestoreOverwrite + target, nullptr, kMessageStopYesNo) != 1) {
        ShowMessageBox(kAborted, nullptr, kMessageInfo);
        return;
    }
    if (!CloseBook(&form_))
        return;
    // Closing the book makes today's backup and drops the oldest: the chosen
    // one may be either, so it is set aside beside the target first.
    const std::u16string staged = WithFittedSuffix(target, u".~restore");
    if (!CopyFileAtomically(*chosen, staged)) {
        RemoveFileAt(staged);
        ShowMessageBox(kRestoreFailed, nullptr, kMessageInfo);
        return;
    }
    ChangeBook([&]() -> MadeNextBook {
        // The old file is kept under its name with ".bak" after it; without
        // that copy nothing is overwritten.
        bool restored =
            !keepOld || CopyFileOver(target, target + u".bak") == FileCopyResult::Copied;
        restored = restored && CopyFileOver(staged, target) == FileCopyResult::Copied;
        if (!restored)
            return MadeNextBook::Failed(kRestoreFailed);
        ForgetSafetyCopyOf(target);
        // A restored book that does not open (its password is not known
        // any more) is no restore: the file that was there comes back, and
        // the chosen backup as it was chosen.
        return NextBook{target, false,
                        [&] { return UndoRestore(*chosen, staged, target, keepOld); }, kAborted};
    });
    RemoveFileAt(staged);
}

void FileCommands::ActionGoodsCreateExecute() {
    const std::optional<std::u16string> path = OpenBookPath();
    if (!path)
        return;
    // The book's own item-name file is the one remade: it is copied once
    // the book is freed, and the book opens again on the copy.
    const std::optional<ItemFileCopy> copy = PlanItemFileCopy(10, PathDirPart(*path), nullptr);
    if (!copy)
        return;
    ChangeBook([&] {
        const std::u16string fault = MakeItemFileCopy(*copy);
        return MadeNextBook(NextBook{*path}, fault.empty() ? kItemFileRemade : fault);
    });
}

void FileCommands::ActionGoodsCreateMyDocumentExecute() {
    CopyMasterItemFile(10, std::nullopt);
}

void FileCommands::ActionGoodsCreateAllDocumentExecute() {
    if (const std::optional<std::u16string> shared = SharedFolderOrChoose(&form_))
        CopyMasterItemFile(1, shared);
}

void FileCommands::ActionGoodsReNewExecute() {
    if (dzCARGO* book = CurrentBook()) {
        book->ItemNames().ImportMasterItems();
        form_.MainPageChange();
    }
}

} // namespace zl
