/*
 * Makes item-name files from the master in the resource folder. CopyMasterItemFileTo copies
 * through a staged file and places it only where nothing exists. CopyMasterItemFileBeside picks a
 * free name beside a book and retries when that name is taken before the copy lands.
 */
#include "store/file/MasterItemFile.h"

#include "lib/FilePaths.h"
#include "platform/Folders.h"
#include "store/file/FileMoves.h"
#include "store/file/SafetyCopy.h"

namespace zl {

std::u16string MasterItemFilePath() {
    return platform::ResourceFolder() + std::u16string(kMasterItemFileName);
}

bool CopyMasterItemFileTo(const std::u16string& target) {
    const std::u16string master = MasterItemFilePath();
    // This early test refuses a present target before any bytes are copied; PlaceFileIfAbsent
    // tests again at the moment of placing.
    if (!FileExistsMString(MString(master)) || FileExistsMString(MString(target)))
        return false;
    const std::u16string staged = target + u".~new";
    if (!CopyFileAtomically(master, staged))
        return false;
    const bool placed = PlaceFileIfAbsent(staged, target);
    // The staged name is removed whether or not it was placed; after a hard link, the target keeps
    // the data under its own name.
    RemoveFileAt(staged);
    return placed;
}

std::optional<std::u16string> CopyMasterItemFileBeside(std::u16string_view bookPath) {
    const std::u16string wanted = PathDirPart(bookPath) + std::u16string(kDefaultItemFileName);
    // A name taken between the choice and the copy is not overwritten: try the next.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<std::u16string> target = UniqueFileName(MString(wanted));
        if (!target)
            return std::nullopt;
        if (CopyMasterItemFileTo(*target))
            return target;
        // A target that now exists was taken by another file, so a fresh name is chosen. An absent
        // one means the copy failed, and retrying would not help.
        if (!FileExistsMString(MString(*target)))
            return std::nullopt; // the copy itself failed
    }
    return std::nullopt;
}

} // namespace zl
