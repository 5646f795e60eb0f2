#pragma once

#include "store/PasswordBlock.h"
#include "store/TagList.h"

#include <memory>
#include <string>

namespace zl {

class MFILE;

// The records of a book file and its password block: what the book file
// class owns beside its header. Every operation on the record list that the
// store uses goes through here; the book file passes its open file.
class BookRecords {
public:
    TagList& Records() { return records_; }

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

    // A new book: layout, key stream from the fresh table, the empty index.
    bool StartIndex(MFILE& file, std::int32_t base, std::int32_t recordSize);
    // An opened book, after the layout is set and, when protected, a
    // successful check: key stream and index. A refusal says so to the user.
    bool LoadRecords(MFILE& file);

private:
    TagList records_;
    PasswordBlock password_;
    bool tableUnmasked_ = false;
};

} // namespace zl
