/*
 * Splits a path into folder, name and extension by scanning back for the last '/' or '\\' and then
 * the last dot after it. The public path helpers all build on that one split. Folder lookups go
 * through the platform layer and give a folder only when it exists or, if asked, once it has been
 * made; Subfolder adds the trailing separator. PathChangeExt and UniqueFileName check each path
 * against the system's byte limit before returning it. ListFileNames filters the platform's
 * listing through FileNameMatch and sorts what is left.
 */
#include "lib/FilePaths.h"

#include "lib/TextEncoding.h"
#include "platform/Folders.h"

#include <string>

namespace zl {
namespace {
bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// Where the last component starts.
std::size_t NameStart(std::u16string_view path) {
    // Counting down from the size keeps i - 1 from underflowing: "a/b" gives 2, and a path without
    // a separator gives 0, so the whole path is the name.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSeparator(path[i - 1]))
            return i;
    }
    return 0;
}

struct PathParts {
    std::u16string_view folder; // with its trailing separator
    std::u16string_view name;   // without extension
    std::u16string_view ext;    // with its dot; empty when there is none
};

PathParts Split(std::u16string_view path) {
    const std::size_t start = NameStart(path);
    PathParts parts;
    parts.folder = path.substr(0, start);
    const std::u16string_view last = path.substr(start);
    // Only the last component is searched, so a dot in a folder never starts an extension;
    // ".profile" gives an empty name, so PathBaseName returns nullopt for it.
    const std::size_t dot = last.rfind(u'.');
    if (dot == std::u16string_view::npos) {
        parts.name = last;
    } else {
        parts.name = last.substr(0, dot);
        parts.ext = last.substr(dot);
    }
    return parts;
}

std::u16string UpperAscii(std::u16string_view text) {
    std::u16string upper(text);
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return upper;
}

std::u16string WithSeparator(std::u16string_view folder) {
    std::u16string result(folder);
    // Either separator counts as an ending, so a folder written with a backslash keeps it and gets
    // no extra '/'.
    if (result.empty() || !IsSeparator(result.back()))
        result += u'/';
    return result;
}

std::optional<std::u16string> IfExists(const std::u16string& folder) {
    if (folder.empty() || !platform::DirectoryExists(folder))
        return std::nullopt;
    return folder;
}

// folder + name + '/', made when missing and `create` is set; never below an
// unnamed folder.
std::optional<std::u16string> Subfolder(std::u16string_view folder, std::u16string_view name,
                                        bool create) {
    if (folder.empty() || name.empty())
        return std::nullopt;
    std::u16string path = WithSeparator(folder);
    path += name;
    // The folder is made only when it is missing and create is set; a failed make gives nullopt.
    if (!platform::DirectoryExists(path) && !(create && platform::MakeDirectory(path)))
        return std::nullopt;
    return WithSeparator(path);
}

// The system's own folder, made with every missing level when asked.
bool EnsureSystemFolder(const std::u16string& folder, bool create) {
    if (platform::DirectoryExists(folder))
        return true;
    if (!create)
        return false;
    // The search starts at 1 so that a leading '/' is skipped, and each prefix before a '/' is
    // made in turn: "/h/u/app/" makes "/h", then "/h/u", then "/h/u/app". The loop stops at the
    // first failure, and the final existence check gives the result.
    for (std::size_t end = folder.find(u'/', 1); end != std::u16string::npos;
         end = folder.find(u'/', end + 1)) {
        if (!platform::MakeDirectory(folder.substr(0, end)))
            return false;
    }
    return platform::DirectoryExists(folder);
}
} // namespace

std::u16string PathDirPart(std::u16string_view path) {
    return std::u16string(Split(path).folder);
}

std::u16string PathFileName(std::u16string_view path) {
    return std::u16string(path.substr(NameStart(path)));
}

std::optional<std::u16string> PathBaseName(std::u16string_view path) {
    const PathParts parts = Split(path);
    if (parts.name.empty())
        return std::nullopt;
    return std::u16string(parts.name);
}

std::optional<std::u16string> PathExtUpper(std::u16string_view path) {
    const PathParts parts = Split(path);
    if (parts.ext.empty())
        return std::nullopt;
    // substr(1) drops the dot, so a name ending in a dot gives an empty string rather than
    // nullopt.
    return UpperAscii(parts.ext.substr(1));
}

std::optional<std::u16string> PathChangeExt(std::u16string_view path, std::u16string_view ext) {
    const PathParts parts = Split(path);
    std::u16string result(parts.folder);
    result += parts.name;
    // The dot is written even when ext is empty: "a.csv" with "" gives "a.".
    result += u'.';
    result += ext;
    if (!PathFitsSystem(result))
        return std::nullopt;
    return result;
}

bool PathFitsSystem(std::u16string_view path) {
    // Three bytes at most for a unit, four for a pair: most paths need no count.
    return path.size() * 3 <= kMaxPathBytes || ToUtf8(path).size() <= kMaxPathBytes;
}

bool FileExistsMString(const MString& path) {
    return platform::PathExists(path.Str());
}

std::optional<std::u16string> DocumentsFolder() {
    return IfExists(platform::DocumentsFolder());
}

std::optional<std::u16string> PublicDocumentsFolder() {
    return IfExists(platform::SharedDocumentsFolder());
}

std::optional<std::u16string> DocumentsSubfolder(std::u16string_view name, bool create) {
    const auto docs = DocumentsFolder();
    if (!docs)
        return std::nullopt;
    return Subfolder(*docs, name, create);
}

std::optional<std::u16string> AppDataFolder(std::optional<std::u16string_view> name, bool create) {
    const std::u16string root = platform::AppDataFolder();
    if (root.empty() || !EnsureSystemFolder(root, create))
        return std::nullopt;
    if (!name)
        return root;
    return Subfolder(root, *name, create);
}

std::optional<std::u16string> EnsureSubfolder(std::u16string_view base, std::u16string_view name) {
    return Subfolder(base, name, true);
}

std::u16string ExeFolder() {
    return platform::ResourceFolder();
}

std::u16string DataFolder(std::optional<std::u16string_view> name) {
    // Subfolder runs with create false here, so a missing named folder falls back to Documents
    // itself.
    if (const auto docs = DocumentsFolder()) {
        if (name) {
            if (auto named = Subfolder(*docs, *name, false))
                return *named;
        }
        return *docs;
    }
    // No Documents folder: the program's own per-user folder, never a
    // read-only one such as the program's.
    if (auto own = AppDataFolder(name, true))
        return *own;
    // If the named per-user folder cannot be made, the bare per-user folder is tried instead.
    return AppDataFolder(std::nullopt, true).value_or(std::u16string());
}

std::optional<std::u16string> UniqueFileName(const MString& path) {
    constexpr int kLastNumber = 1023;
    if (!PathFitsSystem(path.View()))
        return std::nullopt;
    if (!FileExistsMString(path))
        return path.Str();
    const std::u16string folder = PathDirPart(path.View());
    const std::u16string base = PathBaseName(path.View()).value_or(std::u16string());
    const std::u16string ext = PathExtUpper(path.View()).value_or(std::u16string());
    // Names are case-sensitive here: a number is taken when a file has it
    // with the extension in capitals or as the path writes it.
    const std::u16string ownExt =
        ext.empty() ? ext : PathFileName(path.View()).substr(base.size() + 1);
    for (int n = 1; n <= kLastNumber; ++n) {
        MString candidate(folder + base);
        // For "/d/b.dvb" and n = 1 this gives "/d/b(1).", so asWritten is "/d/b(1).dvb" and
        // candidate is "/d/b(1).DVB".
        candidate.Append(u"(").AppendInt(n).Append(u").");
        MString asWritten(candidate.Str() + ownExt);
        candidate.Append(ext);
        // Upper-casing only changes ASCII letters, so asWritten has the same length and needs no
        // check of its own. Since candidates only grow with n's digits, the first one that is too
        // long ends the search.
        if (!PathFitsSystem(candidate.View()))
            return std::nullopt;
        if (!FileExistsMString(candidate) && !FileExistsMString(asWritten))
            return candidate.Str();
    }
    return std::nullopt;
}

bool FileNameMatch::Matches(std::u16string_view name) const {
    // Checked first so that a prefix and suffix cannot overlap in a short name: "ab" fails for
    // prefix "ab" and suffix "b".
    if (name.size() < prefix.size() + suffix.size())
        return false;
    if (!name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    // With middleUnits 3, prefix "r" and suffix ".csv", "r001.csv" matches and "r01.csv" does not.
    return !middleUnits || name.size() - prefix.size() - suffix.size() == *middleUnits;
}

std::vector<std::u16string> ListFileNames(std::u16string_view folder, const FileNameMatch& match) {
    std::vector<std::u16string> names;
    for (std::u16string& name : platform::FolderFileNames(std::u16string(folder))) {
        if (match.Matches(name))
            names.push_back(std::move(name));
    }
    // Only the names that matched are sorted.
    platform::SortFileNames(names);
    return names;
}

} // namespace zl
