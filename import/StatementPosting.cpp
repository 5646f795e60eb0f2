// Choosing the statement rows not yet posted, and posting them.
#include "import/StatementPosting.h"

#include "import/ConversionRules.h"
#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "store/book/OneChange.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace zl {
namespace {

// The separator placed between a scheduled entry's own memo and the row's description when the row
// settles that entry.
constexpr std::u16string_view kMemoJoin = u"、";

// The account a posting goes to, with its own item.
struct Target {
    std::int32_t accountId = 0;
    std::int32_t ownItemId = 0;
};

// A null account gives {0, 0}. An account without a readable body keeps ownItemId 0, so InTarget
// then matches by account id alone.
Target TargetOf(dzCARGO& book, M_TAG* account) {
    Target target;
    if (account == nullptr)
        return target;
    target.accountId = account->id;
    if (std::optional<AccountBody> body = book.Accounts().GetAccountBody(account->id))
        target.ownItemId = body->itemId;
    return target;
}

bool InTarget(const DvData& entry, const Target& target) {
    // An entry counts when it is in the account, or when it is on the account's own item. A zero
    // ownItemId never matches, so entries with item 0 are not taken in by it.
    return entry.accountId == target.accountId ||
           (target.ownItemId != 0 && entry.itemId == target.ownItemId);
}

// Calls `visit(node, body)` for every dated entry up to the last day, in
// date order; stops early when it returns true.
// The walk starts at the first dated record and makes no marker, so that
// reviewing rows leaves the book as it is.
template <typename Visit> void WalkEntriesUntil(dzCARGO& book, PackedDate lastDay, Visit visit) {
    for (M_TAG* node = book.Records().FirstAtOrAfter(RecordKind::FirstDatedKey);
         node != nullptr && node != book.GetTailRecord(); node = node->next) {
        if (!IsDatedEntry(*node))
            continue;
        // The sort key is read as the entry's date; since the walk runs in date order, the first
        // entry past lastDay ends it.
        if (DateGreater(static_cast<PackedDate>(node->sortKey), lastDay))
            return;
        // An entry whose body cannot be read is skipped, not visited.
        if (std::optional<DvData> body = ReadEntryBody(node); body && visit(node, *body))
            return;
    }
}

using PostedKey = std::pair<std::uint32_t, std::int32_t>; // date, statement word

// An empty memo gives the description alone; "A" and "B" give "A、B".
std::u16string JoinedMemo(std::u16string memo, std::u16string_view description) {
    if (!memo.empty())
        memo += kMemoJoin;
    memo += description;
    return memo;
}

// Turns a scheduled entry of the row's settle item, date and amount into the
// row's posted entry; false when there is none. An estimate takes the row's
// amount first.
bool SettleScheduledEntry(dzCARGO& book, const Target& target, const BankData& row) {
    // All candidates are gathered before any is changed, so no entry is updated while the walk
    // runs.
    std::vector<M_TAG*> candidates;
    WalkEntriesUntil(book, row.Date, [&](M_TAG* node, const DvData& body) {
        // Only system-made entries of exactly the row's date and settle item, in the target,
        // qualify.
        if (DateEqual(body.date, row.Date) && body.entryFlags == DvData::kBySystem &&
            body.itemId == static_cast<std::int32_t>(row.ReconcileItemId) && InTarget(body, target))
            candidates.push_back(node);
        return false;
    });
    for (M_TAG* candidate : candidates) {
        if (candidate->IsFree())
            continue;
        // An estimate takes the row's amount before its body is reread, so the amount test below
        // passes for it. Any other entry must already hold the row's amount.
        if ((candidate->flags & kTagEstimate) != 0)
            book.Ledger().ConfirmEstimate(candidate, row.Amount);
        std::optional<DvData> body = ReadEntryBody(candidate);
        if (!body || body->amount != row.Amount)
            continue;
        const std::u16string memo = JoinedMemo(
            body->memoId != 0 ? book.GetString(body->memoId) : u"", row.Description.View());
        // This returns at once without trying the other candidates; the caller then posts the row
        // as a new entry.
        if (!book.Ledger().HasRoomForEntry(candidate, &memo))
            return false; // the entry is not settled without its memo
        body->entryFlags = DvData::kImported;
        // The imported flag and the row's Balance as statement word are what MarkRowsInBook later
        // matches.
        body->statementWord = row.Balance;
        if (book.Ledger().UpdateEntry(candidate, *body) == nullptr)
            continue;
        book.Ledger().SetEntryMemo(candidate, memo);
        candidate->MarkDirty();
        // Only the first candidate that takes the update is settled.
        return true;
    }
    return false;
}

bool PostNewEntry(dzCARGO& book, const Target& target, const BankData& row) {
    DvData body;
    body.date = row.Date;
    body.itemId = row.Item->id;
    body.accountId = target.accountId;
    body.entryFlags = DvData::kImported;
    body.statementWord = row.Balance;
    body.quantity = 1;
    body.amount = row.Amount;
    TNode* item = row.Item;
    // Both the account found by the row's item and a nonzero own item are needed. Otherwise the
    // deposit is posted plainly into the target.
    if (row.Direction == BankData::kDeposit && row.Item->Kind() == 2) {
        // Money that came from another account of the book: that account
        // paid it into this one.
        if (M_TAG* from = book.Accounts().FindAccountByItem(row.Item->id);
            from != nullptr && target.ownItemId != 0) {
            body.accountId = from->id;
            body.itemId = target.ownItemId;
            // The entry moves to the paying account on this account's own item, and no item node
            // is passed to AddEntry.
            item = nullptr;
        }
    }
    return book.Ledger().AddEntry(item, body, row.Description.View(), true) != nullptr;
}

} // namespace

bool IsPostable(const StatementRow& row) {
    return row.data.State == BankData::kMarked && row.data.Item != nullptr;
}

void MarkRowsInBook(dzCARGO& book, M_TAG* account, std::vector<StatementRow>& rows) {
    const Target target = TargetOf(book, account);
    // The latest date among the sound rows. It stays 0 when every row is faulty or there are none;
    // then no walk is made, and every row ends up not in the book.
    PackedDate lastDay = 0;
    for (const StatementRow& row : rows) {
        if (row.data.State != BankData::kFaulty && DateGreater(row.data.Date, lastDay))
            lastDay = row.data.Date;
    }
    // Counts entries per (date, statement word), and each match below uses up one. Two alike rows
    // against one entry give inBook to the first row only.
    std::map<PostedKey, int> posted;
    if (lastDay != 0) {
        WalkEntriesUntil(book, lastDay, [&](M_TAG*, const DvData& body) {
            if (body.entryFlags == DvData::kImported && InTarget(body, target))
                ++posted[{DateKey(body.date), body.statementWord}];
            return false;
        });
    }
    for (StatementRow& row : rows) {
        // Reset for every row, so faulty rows always end up false.
        row.inBook = false;
        if (row.data.State == BankData::kFaulty)
            continue;
        const auto found = posted.find({DateKey(row.data.Date), row.data.Balance});
        if (found != posted.end() && found->second > 0) {
            --found->second;
            row.inBook = true;
        }
    }
}

void AutoSelectRows(dzCARGO& book, M_TAG* account, std::vector<StatementRow>& rows) {
    MarkRowsInBook(book, account, rows);
    for (StatementRow& row : rows) {
        if (row.data.State != BankData::kFaulty)
            row.data.State = row.inBook ? BankData::kUnmarked : BankData::kMarked;
    }
}

bool PrepareStatementRows(dzCARGO& book, M_TAG* account, std::vector<StatementRow>& rows,
                          const ProgressCallback& progress) {
    constexpr int kSteps = 3;
    // Faulty rows are set aside before the conversion rules run, so those rows never get an item.
    SetAsideFaultyRows(rows);
    if (!TellProgress(progress, 1, kSteps))
        return false;
    ApplyConversionRules(book, rows);
    if (!TellProgress(progress, 2, kSteps))
        return false;
    AutoSelectRows(book, account, rows);
    return TellProgress(progress, kSteps, kSteps);
}

PostingOutcome PostStatementRows(dzCARGO& book, M_TAG* account, std::vector<StatementRow>& rows,
                                 bool newestFirst, const ProgressCallback& progress,
                                 const std::function<void()>& alongside) {
    PostingOutcome outcome;
    // With a null account or no rows, nothing is touched and the outcome is all zeros.
    if (account == nullptr || rows.empty())
        return outcome;
    const Target target = TargetOf(book, account);
    // What the rows were, for a posting that is given up.
    std::vector<std::pair<std::uint32_t, bool>> before;
    // One (state, inBook) pair per row by index, put back when the posting is given up.
    before.reserve(rows.size());
    for (const StatementRow& row : rows)
        before.emplace_back(row.data.State, row.inBook);
    // Posting asks nothing; should a question come, it must not stop the
    // batch halfway. A row that cannot be posted keeps its mark, and the
    // others go in. A save that fails is told with what became of the posting.
    const OneChangeEnd end = MakeOneChange(book, [&] {
        const auto total = static_cast<std::int64_t>(rows.size());
        std::int64_t seen = 0;
        auto post = [&](StatementRow& row) {
            constexpr std::int64_t kRowsPerStep = 1024;
            // Told only at every 1024th row, so 3000 rows are told at 1024 and 2048. The answer is
            // ignored.
            if (++seen % kRowsPerStep == 0)
                TellProgress(progress, seen, total);
            if (!IsPostable(row))
                return;
            // A failed settle (no candidate, or no room for the memo) falls through to a new
            // entry.
            const bool done =
                (row.data.ReconcileItemId != 0 && SettleScheduledEntry(book, target, row.data)) ||
                PostNewEntry(book, target, row.data);
            // A row that failed keeps its state and its inBook as they were.
            if (done) {
                row.data.State = BankData::kUnmarked;
                row.inBook = true;
                ++outcome.posted;
            }
        };
        if (newestFirst)
            std::for_each(rows.rbegin(), rows.rend(), post);
        else
            std::for_each(rows.begin(), rows.end(), post);
        // Runs after every row is posted, inside the same change, so one save writes both.
        if (alongside)
            alongside();
        return true;
    });
    // A book in reference mode never counts as saved, even when the change ended Saved.
    outcome.saved = end == OneChangeEnd::Saved && !book.ReferenceMode();
    // Both endings put every row back, set posted to 0 and mark the posting given up.
    if (end == OneChangeEnd::NotSaved || end == OneChangeEnd::GivenUp) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            std::tie(rows[i].data.State, rows[i].inBook) = before[i];
        outcome.posted = 0;
        outcome.givenUp = true;
        // Only NotSaved adds why the save failed; GivenUp gets the plain message.
        outcome.givenUpNotice = end == OneChangeEnd::NotSaved
                                    ? NotSavedNotice(kPostingNotSavedMessage, book)
                                    : std::u16string(kPostingNotSavedMessage);
    }
    return outcome;
}

MarkedRows CountMarkedRows(const std::vector<StatementRow>& rows) {
    MarkedRows marked;
    for (const StatementRow& row : rows) {
        // Counts the same rows a posting run takes, so the question matches what is posted.
        if (!IsPostable(row))
            continue;
        ++marked.postable;
        marked.inBook += row.inBook ? 1 : 0;
    }
    return marked;
}

std::u16string PostingQuestion(std::u16string_view sourceName, std::u16string_view accountName,
                               const MarkedRows& marked, std::u16string_view fileNote) {
    std::u16string text(sourceName);
    text += u"形式のデータを\n「";
    text += accountName;
    text += u"」口座に取り込みます。\n";
    // The count of rows already in the book, with its warning, appears only when there is one or
    // more.
    if (marked.inBook > 0) {
        text += u"\n　記帳する明細：" + GroupedDigits(marked.postable) +
                u"件（うち既に家計簿にあるもの：" + GroupedDigits(marked.inBook) + u"件）\n";
        text += u"既に家計簿にあるもの（同じ日付・明細の取込データがあるもの）は、記帳すると二重に"
                u"なります。\n\n";
    }
    // The file note, framed by blank lines, appears only when the file broke off.
    if (!fileNote.empty())
        text.append(u"\n").append(fileNote).append(u"\n\n");
    text += u"よろしいですか？";
    return text;
}

} // namespace zl
