// The book's item-name tree file: where it is found, which one the book was
// last used with, and its saving with the book.
#include "store/file/Cargo.h"

#include "lib/FilePaths.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace zl {
namespace {
std::u16string& DataFolderSetting() {
    static std::u16string folder;
    return folder;
}

// A path written on Windows (a drive letter or backslashes), or one relative
// to nothing we know, names its file only.
bool UsableAsWritten(std::u16string_view path) {
    return !path.empty() && path.front() == u'/' && path.find(u'\\') == std::u16string_view::npos;
}

std::u16string WithSlash(std::u16string folder) {
    if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\')
        folder.push_back(u'/');
    return folder;
}

std::u16string DataOrDocumentsFolder() {
    if (!CARGO::DataFolderPath().empty())
        return WithSlash(CARGO::DataFolderPath());
    return DocumentsFolder().value_or(std::u16string());
}

// Something other than a regular file (a FIFO, a device) is never read as a tree.
bool NotARegularFile(const std::u16string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(std::filesystem::path(path), ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}
} // namespace

void CARGO::SetDataFolderPath(std::u16string folder) {
    DataFolderSetting() = std::move(folder);
}
const std::u16string& CARGO::DataFolderPath() {
    return DataFolderSetting();
}

bool CARGO::TryItemFile(const std::u16string& path) {
    if (path.empty())
        return false;
    const std::u16string dvf = PathChangeExt(path, u"dvf").value_or(std::u16string());
    if (dvf.empty() || NotARegularFile(dvf))
        return false;
    return tree_.Load(MString(path), true);
}

int CARGO::LoadItemFile(std::u16string_view defaultName) {
    std::u16string path = GetItemFilePath().value_or(std::u16string());
    if (itemPathNarrow_ && !path.empty())
        SetItemFilePath(path); // kept in UTF-8 from now on
    const std::u16string bookFolder = PathDirPart(file_.Path().View());
    int attempt = 1;
    // A file named with its folder is the one the caller chose (another
    // file, or a fresh copy of the master): it is taken over the stored one.
    if (!PathDirPart(defaultName).empty())
        path = std::u16string(defaultName);
    if (path.empty()) {
        if (!PathDirPart(defaultName).empty()) {
            path = std::u16string(defaultName);
        } else if (!bookFolder.empty()) {
            path = bookFolder + std::u16string(defaultName);
            attempt = 2;
        } else {
            path = DataOrDocumentsFolder() + std::u16string(defaultName);
            attempt = 3;
        }
    }
    const std::u16string name = PathFileName(path);
    if (name.empty())
        return kNoItemFileLoaded;
    std::vector<std::u16string> tried;
    // A file is read once, however many of the places name it (a broken
    // file is reported once).
    auto tryOnce = [&](const std::u16string& candidate) {
        if (std::find(tried.begin(), tried.end(), candidate) != tried.end())
            return false;
        tried.push_back(candidate);
        return TryItemFile(candidate);
    };
    if ((attempt != 1 || UsableAsWritten(path)) && tryOnce(path))
        return attempt;
    for (++attempt; attempt <= 4; ++attempt) {
        std::u16string folder;
        if (attempt == 2)
            folder = bookFolder;
        else if (attempt == 3)
            folder = DataOrDocumentsFolder();
        else
            folder = PublicDocumentsFolder().value_or(std::u16string());
        if (!folder.empty() && tryOnce(folder + name))
            return attempt;
    }
    return kNoItemFileLoaded;
}

void CARGO::StoreItemFileIdentity() {
    if (!tree_.Loaded())
        return;
    header_.SetItemTreeIdentity(
        {tree_.DateWord(), tree_.SeedDate(), static_cast<std::uint32_t>(tree_.Revision()),
         static_cast<std::uint32_t>(tree_.IdSeed()), static_cast<std::uint32_t>(tree_.NextId())});
}

int CARGO::CheckItemFileRevision() {
    if (!tree_.Loaded())
        return 0;
    BookHeader::TreeIdentity book = header_.ItemTreeIdentity();
    const bool otherTree = tree_.SeedDate() != book[1] ||
                           static_cast<std::uint32_t>(tree_.IdSeed()) != book[3] ||
                           DateKey(tree_.DateWord()) != DateKey(book[0]);
    if (otherTree) {
        if (tree_.IdSeed() == 0)
            tree_.NewNode(u"", 0); // seeds the tree; the node is not kept
        const auto bookNextId = static_cast<std::int32_t>(book[4]);
        if (tree_.NextId() < bookNextId)
            tree_.SetNextId(bookNextId);
    }
    const std::int32_t seen = static_cast<std::int32_t>(book[2]);
    if (tree_.Revision() == seen)
        return 0;
    book[2] = static_cast<std::uint32_t>(tree_.Revision());
    header_.SetItemTreeIdentity(book);
    return tree_.Revision() > seen ? 1 : -1;
}

bool CARGO::SaveItemFile() {
    // A book whose tree was never loaded has no tree file to write.
    if (!file_.IsOpen() || !tree_.Loaded() || fileKeptAsSaved_)
        return false;
    return tree_.Save(nullptr);
}

} // namespace zl
