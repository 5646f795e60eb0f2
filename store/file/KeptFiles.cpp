#include "store/file/KeptFiles.h"

#include "lib/FilePaths.h"
#include "store/file/Backups.h"
#include "store/file/Cargo.h"
#include "store/file/FileCopies.h"
#include "store/file/SafetyCopy.h"

#include <filesystem>

namespace zl {
namespace {

BookFile BookFileByName(const std::u16string& path) {
    if (IsAnySafetyCopyPath(path))
        return BookFile::SafetyCopy;
    if (IsAnyDatedBackupPath(path))
        return BookFile::DatedBackup;
    return BookFile::None;
}

// Whether a plain file starts as a book file does: the header's format text
// in its place. A book too broken or too new to open is still a book.
bool ReadsAsBook(const std::u16string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec))
        return false;
    MFILE file;
    if (!file.Open(MString(path), MFILE::kRead | MFILE::kShareDenyNone))
        return false;
    const std::optional<BookHeader> header = ReadBookHeader(file);
    file.CloseHandle();
    return header && header->Check() != BookHeader::Fault::OtherFormat;
}

} // namespace

KeptFile KeptFileAt(const std::u16string& bookPath, const std::u16string& itemFilePath,
                    const std::u16string& path) {
    if (bookPath.empty() || path.empty())
        return KeptFile::None;
    if (IsSamePlace(path, bookPath))
        return KeptFile::Book;
    if (IsSamePlace(path, SafetyCopyPath(bookPath)))
        return KeptFile::SafetyCopy;
    if (IsSamePlace(path, itemFilePath))
        return KeptFile::ItemFile;
    // A backup by its name in the backups' folder, reached by any way there.
    const std::u16string resolved = ResolvedPath(path);
    if (IsDatedBackupName(PathFileName(resolved), bookPath) &&
        IsSamePlace(PathDirPart(resolved), DatedBackupFolder(bookPath)))
        return KeptFile::DatedBackup;
    return KeptFile::None;
}

KeptFile KeptFileAt(const CARGO& book, const std::u16string& path) {
    if (!book.IsOpen())
        return KeptFile::None;
    return KeptFileAt(book.BookPath().Str(), book.ItemTree().Path().Str(), path);
}

BookFile BookFileAt(const std::u16string& path) {
    if (path.empty())
        return BookFile::None;
    const std::u16string resolved = ResolvedPath(path);
    for (const std::u16string* name : {&path, &resolved})
        if (const BookFile byName = BookFileByName(*name); byName != BookFile::None)
            return byName;
    return ReadsAsBook(resolved) ? BookFile::Book : BookFile::None;
}

} // namespace zl
