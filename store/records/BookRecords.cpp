/*
 * Implements the record-list forwarding and the password steps of a book. The record edits pass
 * straight to the TagList, and AddRecord and the resorts mark a node dirty only when it was
 * linked. The password methods share two flags. CheckPassword sets tableUnmasked_ and UnlockWith
 * sets keyTaken_. LoadRecords reads both to choose between building the key stream from the
 * password block's table and keeping the key already taken, then clears them. The caller's
 * password buffer is wiped whatever the result.
 */
#include "store/records/BookRecords.h"

#include "lib/AppUtils.h"

#include <cstring>

namespace zl {
namespace {
std::span<const std::uint8_t> PasswordBytes(const std::string& password) {
    // strlen stops at the first NUL, so the password's bytes end there. An empty string, or one
    // that starts with NUL, gives an empty span, which CheckPassword refuses.
    const std::size_t length = std::strlen(password.c_str());
    return {reinterpret_cast<const std::uint8_t*>(password.data()), length};
}
} // namespace

M_TAG* BookRecords::NewRecord() {
    return records_.NewNode();
}

M_TAG* BookRecords::AddRecord(M_TAG* node) {
    // When InsertSorted fails the node stays unlinked and unmarked, and the caller gets null.
    if (!records_.InsertSorted(node))
        return nullptr;
    return node->MarkDirty();
}

M_TAG* BookRecords::AddRecord(std::unique_ptr<M_TAG> detached) {
    return AddRecord(records_.Adopt(std::move(detached)));
}

void BookRecords::ResortRecord(M_TAG* node) {
    records_.Unlink(node);
    if (records_.InsertSorted(node))
        node->MarkDirty();
}

void BookRecords::ResortRecordFirst(M_TAG* node) {
    records_.Unlink(node);
    if (records_.InsertSortedFrom(node, nullptr, true))
        node->MarkDirty();
}

bool BookRecords::PlaceRecordBefore(M_TAG* node, M_TAG* other) {
    return records_.MoveBeside(node, other, true);
}

void BookRecords::ResortRecordFrom(M_TAG* node, M_TAG* hint) {
    // The node moves only when its key is not below the hint's, so the sorted search can start at
    // the hint. Otherwise it is left where it is.
    if (node == nullptr || hint == nullptr || node->sortKey < hint->sortKey)
        return;
    records_.Unlink(node);
    records_.InsertSortedFrom(node, hint, true);
}

std::uint32_t BookRecords::HasPassword(MFILE& file) {
    // Reading the block cancels any earlier check or taken key, so a later LoadRecords cannot rely
    // on them.
    tableUnmasked_ = false;
    keyTaken_ = false;
    const bool read = password_.Read(file);
    password_.Wipe();
    return read ? password_.Flags() : 0;
}

bool BookRecords::InitPasswordBlock(MFILE& file) {
    tableUnmasked_ = false;
    if (!password_.InitNew())
        return false;
    if (!password_.Write(file)) {
        password_.Wipe();
        return false;
    }
    return true;
}

bool BookRecords::SetPassword(MFILE& file, std::string& password) {
    tableUnmasked_ = false;
    bool done = false;
    // Only a book whose flags are 0, with no password yet, is protected. The block is written only
    // when Protect succeeds.
    if (password_.Read(file) && password_.Flags() == 0 &&
        password_.Protect(PasswordBytes(password)))
        done = password_.Write(file);
    WipeBytes(password);
    password_.Wipe();
    return done;
}

bool BookRecords::CheckPassword(MFILE& file, std::string& password) {
    tableUnmasked_ = false;
    keyTaken_ = false;
    const std::span<const std::uint8_t> bytes = PasswordBytes(password);
    // The conditions short-circuit, so an empty password never reads the file.
    bool matches = !bytes.empty() && password_.Read(file) && password_.Unmask(bytes);
    WipeBytes(password);
    // Matching check bytes are not enough: the unmasked table must also decode the record bodies.
    if (matches && !records_.TableDecodesRecords(file, password_.Table()))
        matches = false;
    if (!matches) {
        password_.Wipe();
        return false;
    }
    tableUnmasked_ = true;
    return true;
}

bool BookRecords::ClearPassword(MFILE& file) {
    // This works only straight after a successful CheckPassword, while the table is still held
    // unmasked.
    if (!tableUnmasked_)
        return false;
    tableUnmasked_ = false;
    password_.Unprotect();
    const bool written = password_.Write(file);
    password_.Wipe();
    return written;
}

bool BookRecords::UnlockWith(MFILE& file, const BookKey& key) {
    tableUnmasked_ = false;
    // Whether the key was taken is kept so that LoadRecords reads with it instead of building a
    // stream.
    keyTaken_ = records_.TakeKey(file, key);
    return keyTaken_;
}

bool BookRecords::StartIndex(MFILE& file, std::int32_t base, std::int32_t recordSize) {
    records_.SetLayout(base, 0, recordSize);
    records_.BuildKeyStream(password_.Table());
    password_.Wipe();
    return records_.WriteIndex(&file);
}

bool BookRecords::LoadRecords(MFILE& file) {
    bool unlocked = tableUnmasked_ || keyTaken_;
    // An unprotected book (flags 0) needs no check, and its table is read as stored.
    if (!unlocked && password_.Flags() == 0)
        unlocked = password_.Read(file) && password_.Flags() == 0;
    // A key from UnlockWith is already in the list, so no stream is built over it.
    if (unlocked && !keyTaken_)
        records_.BuildKeyStream(password_.Table());
    // Both flags are cleared before the index is read, so one unlock serves one load.
    tableUnmasked_ = false;
    keyTaken_ = false;
    const bool loaded = unlocked && records_.ReadIndex(file);
    password_.Wipe();
    if (!loaded)
        GetPrompts().Tell(u"ファイルが破損しています。\n\nこの家計簿ファイルは使用できません。");
    return loaded;
}

} // namespace zl
