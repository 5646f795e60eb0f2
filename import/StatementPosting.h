#pragma once

#include "import/StatementReaders.h"
#include "lib/Progress.h"

#include <functional>
#include <string>
#include <vector>

namespace zl {

class dzCARGO;
class M_TAG;

// Tells each sound row whether the account has taken it in before (its
// `inBook`): an entry of the row's date, made from a statement (flags 34),
// with the row's statement word, in the account or on the account's own
// item. Each such entry accounts for one row only, so of two rows that look
// alike only one is in the book while only one of them was posted.
void MarkRowsInBook(dzCARGO& book, M_TAG* account, std::vector<StatementRow>& rows);

// Marks every sound row for posting, except the rows in the book already
// (MarkRowsInBook).
void AutoSelectRows(dzCARGO& book, M_TAG* account, std::vector<StatementRow>& rows);

// A fresh read made ready for review: faulty rows set aside, the items from
// the conversion rules, the rows not posted before marked. The progress is
// told of the three steps; false when it asked to stop (the rows are then
// not ready). The book is never changed, so that the posting after it is
// the one change a save writes.
bool PrepareStatementRows(dzCARGO& book, M_TAG* account, std::vector<StatementRow>& rows,
                          const ProgressCallback& progress = {});

// Whether the next posting run takes the row: marked, and with an item.
bool IsPostable(const StatementRow& row);

// What a posting run did.
struct PostingOutcome {
    int posted = 0;     // rows posted or settled
    bool saved = false; // the book reached the disk (nothing saved when none was posted)
    // The save after the posting failed: nothing of it stays (the rows as
    // they were, none posted), and the book is to be opened again from its
    // file, which holds it as it was before (dzCARGO::GiveUpUnsavedChanges).
    bool givenUp = false;
    // What the user is told of a posting given up: kPostingNotSavedMessage
    // and why the save failed.
    std::u16string givenUpNotice;
};

// Posts the marked rows that have an item into the account as one change of
// the book, oldest first (`newestFirst`: the rows run from the bottom), and
// saves the book once when any was posted. A row with a settle item first
// settles a scheduled entry of that item, date and amount (an estimate takes
// the row's amount); otherwise it becomes a new entry. A deposit on another
// account's own item goes into that account, on this account's own item.
// Posted rows are unmarked and in the book; a row that could not be posted
// keeps its mark. When the save fails, the posting is given up whole.
// The progress is told of the rows as they go (its answer cannot stop the
// batch: the book takes every row or, should the program end, none).
// `alongside`, when given, makes the caller's own changes of the review
// (what it remembers of the user's choices) within the same change, saved
// by its one save.
PostingOutcome PostStatementRows(dzCARGO& book, M_TAG* account, std::vector<StatementRow>& rows,
                                 bool newestFirst, const ProgressCallback& progress = {},
                                 const std::function<void()>& alongside = {});

// The rows the next posting run takes, and how many of them are in the book
// already.
struct MarkedRows {
    int postable = 0;
    int inBook = 0;
};
MarkedRows CountMarkedRows(const std::vector<StatementRow>& rows);

// The question asked before posting; it names the marked rows that are in
// the book already, which posting doubles, and repeats what the review told
// of the file (StatementRead::fileNote: a file that broke off early).
std::u16string PostingQuestion(std::u16string_view sourceName, std::u16string_view accountName,
                               const MarkedRows& marked = {}, std::u16string_view fileNote = {});
constexpr std::u16string_view kPostedMessage = u"データを取り込みました。";
// After a posting whose save failed, which was given up.
constexpr std::u16string_view kPostingNotSavedMessage =
    u"記帳したデータを保存できませんでした。何も記帳していません。家計簿ファイルは前回の保存のまま"
    u"です。";
// After a posting into a book opened for reference, which never reaches the disk.
constexpr std::u16string_view kPostedNotWrittenMessage =
    u"参照モードで開いているため、取り込んだデータはファイルに書き込まれていません。";

} // namespace zl
