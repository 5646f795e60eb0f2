// Reading and writing the item-name tree file.

#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "lib/FilePaths.h"
#include "lib/PackedDate.h"
#include "lib/Tree.h"
#include "lib/TreeFileLayout.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace zl {
namespace {
using namespace tree_file;

constexpr char16_t kFormatMessage[] =
    u"異なった形式・バージョンのファイルを開こうとしているか、ファイルが破壊されています。\n"
    u"アプリケーションのバージョンアップを行ってください。処理を中断します。\n\n";
constexpr char16_t kVersionMessage[] =
    u"未定義バージョンのファイルを開こうとしています。\n"
    u"このファイルを使用するためには、アプリケーションのバージョンアップを行ってください。\n\n";
constexpr char16_t kFileNameLabel[] = u"ファイル名：\n";
constexpr char16_t kRepairMessage[] =
    u"異常データがありました(Tree)\n異常データを切り離し処理を続行します。";
constexpr char16_t kNewFileMessage[] = u"新しいツリーファイルを作成します";
constexpr char16_t kSaveFailedMessage[] =
    u"品名ファイルを保存できませんでした。\n保存前のファイルはそのまま残っています。\n\n";
constexpr char16_t kConfirmCaption[] = u"確認";
// The temporary file beside the tree file while it is being replaced.
constexpr char16_t kSavingSuffix[] = u".saving";

std::filesystem::path FsPath(const MString& path) {
    return std::filesystem::path(path.Str());
}

void RemoveFile(const MString& path) {
    std::error_code ec;
    std::filesystem::remove(FsPath(path), ec);
}

// Copies of a tree file are named with the extension upper-cased; on a
// case-sensitive file system "x.dvf" also finds "x.DVF".
MString ExistingTreePath(const MString& path) {
    if (FileExistsMString(path) || !path.Str().ends_with(u".dvf"))
        return path;
    const std::optional<std::u16string> upper = PathChangeExt(path.View(), u"DVF");
    return upper && FileExistsMString(MString(*upper)) ? MString(*upper) : path;
}

// The path with the extension "dvf"; empty when that path would be too long.
MString WithTreeExtension(const MString& path) {
    return MString(PathChangeExt(path.View(), u"dvf").value_or(std::u16string()));
}

void ShowFileMessage(std::u16string_view message, const MString& path) {
    MString text(message);
    text.Append(kFileNameLabel).AppendString(path);
    ShowMessageBox(text.View(), nullptr, kMessageInfo);
}

struct NodeRecord {
    std::int32_t id = 0;
    int depth = 0;
    std::uint16_t flags = 0;
    MString text;
};

MString DecodeText(std::span<const std::uint8_t> bytes, bool narrow) {
    MString text;
    if (narrow) {
        text.AssignNarrow(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return text;
    }
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(GetU16(bytes, i * 2));
    return MString(std::move(units));
}

// The node records after the header, up to the first one that fails its
// checks (the end of the tree). False when the file ends inside a record.
bool ParseRecords(std::span<const std::uint8_t> file, bool narrow, std::vector<NodeRecord>& out) {
    std::size_t pos = kHeaderSize;
    while (pos < file.size()) {
        if (file.size() - pos < kRecordSize)
            return false;
        const std::span<const std::uint8_t> rec = file.subspan(pos, kRecordSize);
        const std::int32_t extraBytes = GetI32(rec, 4);
        const int depth = GetI16(rec, 8);
        const int length = GetI16(rec, 10);
        const int skipBytes = GetI16(rec, 14);
        if (depth < 1 || depth > kTreeMaxDepth || length < 0 || length > kTreeMaxTextBytes)
            return true;
        // A negative skip would move backwards through the file.
        if (extraBytes < 0 || skipBytes < 0)
            return true;
        pos += kRecordSize;
        if (file.size() - pos < static_cast<std::size_t>(length))
            return false;
        NodeRecord node;
        node.id = GetI32(rec, 0);
        node.depth = depth;
        node.flags = GetU16(rec, 12);
        node.text = DecodeText(file.subspan(pos, static_cast<std::size_t>(length)), narrow);
        out.push_back(std::move(node));
        pos += static_cast<std::size_t>(length);
        const std::uint64_t skip =
            static_cast<std::uint64_t>(extraBytes) + static_cast<std::uint64_t>(skipBytes);
        if (skip > file.size() - pos)
            return true;
        pos += skip;
    }
    return true;
}

void AppendRecord(std::vector<std::uint8_t>& out, const TNode& node) {
    const std::u16string_view text = WideCopyLimited(node.Text().View(), kTreeMaxTextUnits);
    const std::size_t at = out.size();
    out.resize(at + kRecordSize + text.size() * 2, 0);
    const std::span<std::uint8_t> rec(out);
    PutI32(rec, at, node.id);
    PutI32(rec, at + 4, 0);
    PutI16(rec, at + 8, static_cast<std::int16_t>(node.depth));
    PutI16(rec, at + 10, static_cast<std::int16_t>(text.size() * 2));
    PutU16(rec, at + 12, node.Flags());
    PutI16(rec, at + 14, 0);
    for (std::size_t i = 0; i < text.size(); ++i)
        PutU16(rec, at + kRecordSize + i * 2, static_cast<std::uint16_t>(text[i]));
}

bool OpenTreeFile(const MString& path, MFILE& file) {
    return file.Open(path, MFILE::kReadWrite | MFILE::kShareDenyWrite) ||
           file.Open(path, MFILE::kRead | MFILE::kShareDenyNone);
}

bool ReadWholeFile(MFILE& file, std::vector<std::uint8_t>& bytes) {
    const std::int64_t size = file.Size();
    if (size < 0)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    return bytes.empty() || file.ReadExact(bytes.data(), bytes.size());
}
} // namespace

bool Tree::Load(const MString& path, bool changeExt) {
    const MString filePath = ExistingTreePath(changeExt ? WithTreeExtension(path) : path);
    if (filePath.IsEmpty() || !FileExistsMString(filePath))
        return false;
    // Our own hold on the file would turn the new open read-only.
    if (held_.IsOpen() && held_.Path() == filePath)
        ReleaseHeldFile();
    MFILE file;
    if (!OpenTreeFile(filePath, file))
        return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(file, bytes) || bytes.empty())
        return false;

    HeaderImage image{};
    if (bytes.size() < kHeaderSize) {
        ShowFileMessage(kFormatMessage, filePath);
        return false;
    }
    std::memcpy(image.data(), bytes.data(), kHeaderSize);
    image[34] = 0;
    if (std::memcmp(&image[kHeaderTextAt], kHeaderText, kHeaderTextCompared) != 0) {
        ShowFileMessage(kFormatMessage, filePath);
        return false;
    }
    const std::int32_t version = GetI32(image, kVersionAt);
    if (version > kVersion) {
        ShowFileMessage(kVersionMessage, filePath);
        return false;
    }
    std::vector<NodeRecord> records;
    if (!ParseRecords(bytes, version <= kLastNarrowVersion, records)) {
        ShowFileMessage(kFormatMessage, filePath);
        return false;
    }

    // The file is sound: only now does it replace what the tree held.
    Clear();
    header_ = image;
    PutU32(header_, kSerialAt, 0);
    TNode* current = &root_;
    for (NodeRecord& r : records) {
        auto node = std::make_unique<TNode>(r.text.View(), r.id);
        node->serial = TakeSerial();
        node->depth = r.depth;
        node->SetFlags(r.flags);
        while (current->depth > r.depth)
            current = current->Parent();
        if (current->depth == r.depth) {
            current = current->LinkAfterAsIs(std::move(node));
            continue;
        }
        if (current->HasChildren()) {
            // Only a depth sequence that does not fit a tree gets here.
            ShowMessageBox(kRepairMessage, kConfirmCaption, kMessageInfo);
            current->DeleteChildren();
        }
        current = current->LinkLastChildAsIs(std::move(node));
    }
    HoldFile(std::move(file), std::move(bytes));
    path_ = filePath;
    loaded_ = true;
    return true;
}

std::vector<std::uint8_t> Tree::FileImage(std::uint32_t dateWord) const {
    HeaderImage header = header_;
    PutI32(header, kVersionAt, kVersion);
    std::memset(&header[kHeaderTextAt], 0, kHeaderTextSize);
    std::memcpy(&header[kHeaderTextAt], kHeaderText, sizeof(kHeaderText) - 1);
    PutU32(header, kDateWordAt, dateWord);
    PutU32(header, kReservedAt, 0);
    std::vector<std::uint8_t> out(header.begin(), header.end());
    for (const TNode* n = FirstTopNode(); n != nullptr;) {
        // Private and run-time nodes stay out of the file with their subtrees.
        if (n->IsPrivate() || (n->flagsB & NodeFlagB::kRunTime)) {
            n = NextAfterSubtree(n);
            continue;
        }
        AppendRecord(out, *n);
        n = n->FirstChild() != nullptr ? n->FirstChild() : NextAfterSubtree(n);
    }
    return out;
}

bool Tree::Save(const MString* path) {
    if (path != nullptr)
        return !path->IsEmpty() && SaveByPath(WithTreeExtension(*path), false);
    if (!held_.IsOpen()) {
        ShowMessageBox(kNewFileMessage, kConfirmCaption, kMessageInfo);
        return !path_.IsEmpty() && SaveByPath(WithTreeExtension(path_), true);
    }
    // Another instance holds the file for writing: it is that one's to write.
    if (held_.ReadOnly())
        return false;
    std::uint32_t date = DateWord();
    if (DateKey(date) == 0)
        date = GetNow(false);
    const MString heldPath = held_.Path();
    std::vector<std::uint8_t> image = FileImage(date);
    // Nothing changed since the file was read or written: it stays as it is.
    if (HeldFileHolds(image)) {
        SetDateWord(date);
        return true;
    }
    if (!WriteImageReplacing(heldPath, image, true)) {
        ShowFileMessage(kSaveFailedMessage, heldPath);
        return false;
    }
    SetDateWord(date);
    return true;
}

bool Tree::WriteFile(const MString& path) {
    return !path.IsEmpty() && SaveByPath(path, false);
}

bool Tree::SaveByPath(const MString& path, bool hold) {
    if (path.IsEmpty())
        return false;
    // A file that another open keeps from writers is left alone.
    MFILE probe;
    if (probe.Open(path, MFILE::kWrite | MFILE::kShareDenyNone)) {
        probe.CloseHandle();
    } else if (probe.LastError() != platform::FileError::NotFound) {
        ShowFileMessage(kSaveFailedMessage, path);
        return false;
    }
    SetDateWord(0);
    if (!WriteImageReplacing(path, FileImage(0), hold)) {
        ShowFileMessage(kSaveFailedMessage, path);
        return false;
    }
    if (hold)
        path_ = path;
    return true;
}

// Writes the whole image to a file beside the old one and renames it over
// the old one once it is complete on disk: a failed write leaves the old file
// as it was. With `hold` the new file becomes the held file (writes denied to
// others from before the rename, so the hold has no gap).
bool Tree::WriteImageReplacing(const MString& path, const std::vector<std::uint8_t>& image,
                               bool hold) {
    MString temp(path);
    temp.Append(kSavingSuffix);
    MFILE out;
    if (!out.Create(temp))
        return false;
    out.CloseHandle();
    bool ok = out.Open(temp, MFILE::kReadWrite | MFILE::kShareDenyWrite) &&
              out.WriteAll(image.data(), image.size()) && out.Flush();
    if (ok) {
        std::error_code ec;
        const auto old = std::filesystem::status(FsPath(path), ec);
        if (!ec && std::filesystem::exists(old))
            std::filesystem::permissions(FsPath(temp), old.permissions(), ec);
        ok = out.MoveTo(path);
    }
    if (!ok) {
        out.CloseHandle();
        RemoveFile(temp);
        return false;
    }
    if (hold)
        HoldFile(std::move(out), image);
    else
        out.CloseHandle();
    return true;
}

void Tree::HoldFile(MFILE file, std::vector<std::uint8_t> bytes) {
    held_ = std::move(file);
    heldBytes_ = std::move(bytes);
}

void Tree::ReleaseHeldFile() {
    held_.CloseHandle();
    heldBytes_.clear();
    heldBytes_.shrink_to_fit();
}

bool Tree::HeldFileHolds(const std::vector<std::uint8_t>& image) const {
    return held_.IsOpen() && heldBytes_ == image && held_.IsStillAtPath();
}

} // namespace zl
