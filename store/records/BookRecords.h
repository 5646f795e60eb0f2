#pragma once

#include "lib/Prompts.h"
#include "store/format/PasswordBlock.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/BookKey.h"
#include "store/records/TagList.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

class MFILE;

// What the user is told when a change needs records the book has no room for.
inline constexpr std::u16string_view kBookFullMessage =
    u"家計簿ファイルが一杯で、これ以上記録を追加できません。";

// The records of a book file and its password block: what the book file
// class owns beside its header. Every operation on the record list that the
// store uses goes through here; the book file passes its open file.
class BookRecords {
public:
    TagList& Records() { return records_; }
    const TagList& Records() const { return records_; }

    // Who answers the book's questions and reads its notices: the message
    // box unless the book is given others (tests, batch work). The book does
    // not own them; they outlive it or are given back before they go.
    void SetPrompts(Prompts& prompts) { records_.SetPrompts(prompts); }
    Prompts& GetPrompts() const { return records_.GetPrompts(); }

    // A free slot first, else a fresh one; not linked. Null when the book is full.
    M_TAG* NewRecord();
    // Links a node from NewRecord after its equals and marks it changed.
    M_TAG* AddRecord(M_TAG* node);
    // Gives a detached node a fresh slot at the end, links and marks it.
    M_TAG* AddRecord(std::unique_ptr<M_TAG> detached);
    // After the node's sort key changed.
    void ResortRecord(M_TAG* node);
    // Puts the node first among its equals.
    void ResortRecordFirst(M_TAG* node);
    bool PlaceRecordBefore(M_TAG* node, M_TAG* other);
    void ResortRecordFrom(M_TAG* node, M_TAG* hint);

    // --- creating records ---
    // A named record (kind 0: 130): at most 25 units of text; with value 0
    // the body keeps the text length + 1. Null for an empty text.
    M_TAG* CreateNamedRecord(std::u16string_view text, std::int32_t kind, std::int32_t value);
    // An undated record: the data (at most 64 bytes) with the kind over offset 0.
    M_TAG* CreateUndatedRecord(std::int32_t kind, std::span<const std::uint8_t> data);
    // A chained string cut at `limit` units (0: none); the first block, or
    // null for an empty text.
    M_TAG* CreateString(std::u16string_view text, std::size_t limit = 0,
                        std::int32_t kind = RecordKind::String);
    // A continuation block of a string, not yet added; linked from `previous`.
    M_TAG* NewStringBlock(M_TAG* previous);
    // A chained object of the data; its first block keeps the value. Null
    // for no data.
    M_TAG* CreateObject(std::span<const std::uint8_t> data, std::int32_t kind, std::int32_t value);
    // An object holding a text (UTF-16LE and its terminator); the first block
    // keeps the byte length + 2, the node the value.
    M_TAG* CreateObjectFromText(std::u16string_view text, std::int32_t kind, std::int32_t value);
    // A continuation block of an object (0xAC filler), not yet added.
    M_TAG* NewObjectBlock(M_TAG* previous);

    // --- strings and objects ---
    // The text of the string whose first block has this id; empty when
    // there is none. A broken chain gives what was read before the break.
    std::u16string GetString(std::int32_t id);
    // Rewrites the string in place (surplus old blocks stay linked behind);
    // an empty text deletes the chain and gives 0. A missing string is made
    // anew. The id of the string; nullopt, with the string as it was, when
    // the book has no room for the blocks the text needs.
    std::optional<std::int32_t> ReplaceString(std::int32_t id, std::u16string_view text,
                                              std::size_t limit = 0);
    // How many records storing the text as the string `id` adds (0 or a
    // missing id: a new string).
    std::int64_t StringBlocksToAdd(std::int32_t id, std::u16string_view text,
                                   std::size_t limit = 0);
    // Whether the book can take `records` more records beside `freshSlots`
    // detached ones.
    bool HasRoomFor(std::int64_t records, std::int64_t freshSlots = 0) const {
        return records_.HasRoomFor(records, freshSlots);
    }
    // Copies the object's bytes (52 a block) into the buffer, up to `size`
    // bytes (0: the size the first block keeps) and never beyond the buffer;
    // the count copied.
    std::size_t GetObjectBytes(M_TAG* first, std::span<std::uint8_t> buffer, std::size_t size = 0);
    // The object with this id found from the head; nullopt when there is
    // none. `size` 0: the size the first block keeps, at most what its chain holds.
    std::optional<std::vector<std::uint8_t>> GetObjectStrings(std::int32_t id,
                                                              std::size_t size = 0);
    // Rewrites the object with the data, adding blocks as needed and
    // deleting those beyond the last one written.
    bool SetObjectBytes(M_TAG* first, std::span<const std::uint8_t> data);
    // The same for a text; the first block keeps its byte length + 2.
    bool SetObjectText(M_TAG* first, std::u16string_view text);

    // --- finding and listing ---
    M_TAG* FindRecordByValue(std::int32_t kind, std::int32_t value);
    // Null for id 0, a free slot or another kind.
    M_TAG* FindRecordById(std::int32_t id, std::int32_t kind);
    M_TAG* FindStringRecord(std::int32_t id, std::int32_t kind = RecordKind::String);
    // The string marker (kind 129), made on first use.
    M_TAG* GetStringMarker();
    // The records whose sort key is the key, in list order.
    std::vector<M_TAG*> RecordsWithKey(std::int32_t key);
    std::int32_t CountRecords(std::int32_t kind);
    // The first record in use of the kind in list order, or null: from the
    // kind's run under its own key when that run holds all of them.
    M_TAG* FirstRecordOfKind(std::int32_t kind);
    // The records of the kind in list order.
    std::vector<M_TAG*> GetRecordArray(std::int32_t kind);
    // For kinds stored as undated records: their consecutive run among the
    // first records (empty when there is none).
    std::vector<M_TAG*> GetRecordRun(std::int32_t kind);

    // --- deleting ---
    // Offset 0 of the body becomes 0, the slot is freed; false for null.
    bool DropRecord(M_TAG* node);
    // Drops the first block and every continuation block it leads to.
    bool DeleteObjectChain(M_TAG* first);
    bool DeleteObjectById(std::int32_t id);
    void DeleteRecordsOfKind(std::int32_t kind);
    // Any record of the list, with the chains it names: the memo of an
    // event, the two texts of an institution.
    bool DeleteRecord(M_TAG* node);
    // A detached record is simply let go.
    void DeleteRecord(std::unique_ptr<M_TAG> detached) { detached.reset(); }

    // The password block. Passwords are UTF-8 bytes up to the first NUL;
    // the caller's buffer is zero afterwards, whatever the result.
    bool ReadPasswordBlock(MFILE& file) { return password_.Read(file); }
    bool WritePasswordBlock(MFILE& file) { return password_.Write(file); }
    void WipePasswordBlock() { password_.Wipe(); }
    // The flags word (non-zero: a password is set); 0 when unreadable.
    std::uint32_t HasPassword(MFILE& file);
    // A new book's block; false (nothing written) without a random source.
    bool InitPasswordBlock(MFILE& file);
    // Refused on a book that has a password, and for an empty password.
    bool SetPassword(MFILE& file, std::string& password);
    // True when the password unlocks the book: the check bytes agree and
    // the bodies that name their kind decode to it.
    bool CheckPassword(MFILE& file, std::string& password);
    // After a successful check: stores the table unmasked.
    bool ClearPassword(MFILE& file);
    // The key the records are read with (a copy).
    BookKey HeldKey() const { return records_.HeldKey(); }
    // For a protected book, in place of CheckPassword: the records are to
    // be read with `key`, which this book held when it was open before.
    // False (nothing taken) when it does not decode the book's records.
    bool UnlockWith(MFILE& file, const BookKey& key);

    // A new book: layout, key stream from the fresh table, the empty index.
    bool StartIndex(MFILE& file, std::int32_t base, std::int32_t recordSize);
    // An opened book, after the layout is set and, when protected, a
    // successful check: key stream and index. A refusal says so to the user.
    bool LoadRecords(MFILE& file);

private:
    std::optional<std::vector<M_TAG*>> WholeRunOfKind(std::int32_t kind);
    // The blocks of a chain in order, from the first block; a block counts
    // only while it is a linked continuation block of the chain's kind.
    std::vector<M_TAG*> ChainBlocks(M_TAG* first, std::int32_t continuationKind);
    // Adds the blocks from `first` on, each new block made by `newBlock`;
    // nothing stays when the book cannot take them all.
    M_TAG* AddChain(M_TAG* first, const std::vector<RecordBody>& bodies,
                    M_TAG* (BookRecords::*newBlock)(M_TAG*));
    M_TAG* AddObjectBlocks(std::span<const std::uint8_t> data, std::int32_t kind,
                           std::int32_t value, std::int32_t lengthWord);
    bool RewriteObject(M_TAG* first, std::span<const std::uint8_t> data,
                       std::optional<std::int32_t> lengthWord);
    void DeleteStringNamedAt(M_TAG* node, std::size_t offset);

    TagList records_;
    TagRef stringMarker_;
    PasswordBlock password_;
    bool tableUnmasked_ = false;
    // UnlockWith took a key: LoadRecords reads with it.
    bool keyTaken_ = false;
};

} // namespace zl
