#include "store/file/KeptFiles.h"

#include "lib/FilePaths.h"
#include "store/file/Backups.h"
#include "store/file/Cargo.h"
#include "store/file/FileCopies.h"
#include "store/file/SafetyCopy.h"

namespace zl {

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

} // namespace zl
