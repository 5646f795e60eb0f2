#pragma once

#include "lib/PackedDate.h"
#include "store/book/ListTbl.h"
#include "store/format/DvData.h"
#include "store/records/BookChanges.h"
#include "store/records/Tag.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zl {

class dzCARGO;
class TagList;
class TNode;
class Tree;

// The book's entries with their memos and receipts: adding, changing and
// deleting entries, the memo index, the receipt lines that wait outside the
// book, the lists of entries the pages show and the load's one pass over
// the bodies, and the budgets.
// Reached as book.Ledger(). It asks the book for the record index, the item
// tree, the settings and the prompts, and asks the item names (an entry's item, its usage), the
// accounts (an entry's account, transfer accounts), the totals (the month
// sums of a change) and the fixed charges (the card payments a change asks for).
class BookLedger {
public:
    static constexpr std::size_t kEntryMemoLimit = 50;
    static constexpr std::int32_t kReceiptSerialLimit = 2'000'000'000;
    // Entry flags from this value on mark records that are no payment
    // (budgets, usual goods, fixed charges, receipt lines).
    static constexpr std::int32_t kNoPaymentFlags = 35;

    // A card payment an entry change asks for: the account's payment of the
    // closing period that holds the date is to be worked out again.
    struct CardPaymentUpdate {
        std::int32_t accountId = 0;
        PackedDate date = 0;
        friend bool operator==(const CardPaymentUpdate&, const CardPaymentUpdate&) = default;
    };
    // What an entry was and is, for the card payments of a change.
    struct EntryMoney {
        std::int32_t accountId = 0;
        PackedDate date = 0;
        std::int32_t amount = 0;
    };

    explicit BookLedger(dzCARGO& book);

    // The payments to update after an entry changed from `before` to
    // `after`, the earlier date first; none when nothing that counts changed.
    static std::vector<CardPaymentUpdate> CardPaymentUpdatesFor(const EntryMoney& before,
                                                                const EntryMoney& after);
    // The payments the last add, change or delete updated, in order.
    const std::vector<CardPaymentUpdate>& DueCardPayments() const { return dueCardPayments_; }

    // Fills an entry for the item: amount (kept when the body locks it),
    // quantity (negative: an estimate) and date (0: keep the entry's).
    M_TAG* PrepareEntry(TNode* item, std::int32_t amount, std::int32_t quantity, M_TAG* entry,
                        PackedDate date);
    // A new detached entry filled as above, dated the current date (or `date`).
    std::unique_ptr<M_TAG> PrepareEntry(TNode* item, std::int32_t amount, std::int32_t quantity,
                                        PackedDate date);
    // A new entry from a complete body and its memo (item null: the body's).
    // With `insert` it joins the book; without, it waits, owned by the book,
    // as a pending receipt line (the caller lists it). Null when refused.
    M_TAG* AddEntry(TNode* item, const DvData& body, std::u16string_view memo, bool insert);
    // An entry the system writes (a card's estimated payment): joins the book
    // like AddEntry, but asks for no card payments of its own.
    M_TAG* AddSystemEntry(TNode* item, const DvData& body, std::u16string_view memo);
    // Creates (entry null) or updates an entry from a complete body. A null
    // memo leaves the memo as it is; an empty one clears it. Null when the
    // body names an item or an account the book does not have.
    M_TAG* ApplyEntryEdit(M_TAG* entry, const DvData& body, const std::u16string* memo);
    // The same, leaving the memo as it is.
    M_TAG* UpdateEntry(M_TAG* entry, const DvData& body) {
        return ApplyEntryEdit(entry, body, nullptr);
    }
    // Deletes the entry with its memo (a memo another entry shares stays);
    // with `confirm` the user is asked first. True when deleted.
    bool DeleteEntry(M_TAG* entry, bool confirm);
    // Stores the entry's memo (cut to 50 units); an empty text clears it. A
    // memo the entry shares with another is split off first. The memo
    // record, or null when there is none; null too, with the entry as it
    // was, when the book has no room for the memo.
    M_TAG* SetEntryMemo(M_TAG* entry, std::u16string_view memo);
    // Whether the book has room for the edit: a new entry (null) with its
    // memo, or the memo (when given) stored as the entry's.
    bool HasRoomForEntry(M_TAG* entry, const std::u16string* memo);
    // The entry's tag and memo as the lists show them, "tag,memo": the memo's
    // first 25 units with "..." after a longer one, either text alone when
    // the other is missing, a single space when neither.
    std::u16string GetTagMemoShort(M_TAG* entry);
    // The same with the whole memo, at most 507 units; empty when neither.
    std::u16string GetTagMemo(M_TAG* entry);
    // An estimated entry becomes a confirmed one with the amount (not 0).
    bool ConfirmEstimate(M_TAG* entry, std::int32_t amount);
    // The next receipt serial; 0 once the counter stands at the limit.
    std::int32_t NextReceiptSerial();
    // Gives every entry of the receipt the body's date, account and shop;
    // the count of entries changed.
    int ApplyToReceipt(std::int32_t receiptSerial, const DvData& body);
    // Frees the pending receipt lines with their memos.
    void DiscardPendingEntries();
    // Takes a pending receipt line into the book, its item marked used with
    // the line's entry flags as a new entry's is; null when it is not one.
    M_TAG* InsertPendingEntry(M_TAG* line);
    // Makes sure a savings or investment item has an account, asking the
    // user; the item to book on, or null.
    TNode* EnsureTransferAccount(TNode* item);

    // The load's one pass over the bodies: the month sums, the memo index and
    // the entries whose body disagrees with their index record (told once).
    void ReadBodiesOnce();
    // Whether that pass found every entry's body naming the item, date,
    // amount and quantity its index record names: then the index speaks for
    // every body not in memory (one changed since stays in memory).
    bool IndexAgreesWithBodies() const { return indexAgrees_; }

    // --- budgets: one ledger record per item and month, dated with day 0 ---
    // The item's first budget record of the month; null when it has none.
    M_TAG* FindBudget(std::int32_t itemId, PackedDate month);
    // Every budget record of the item in the month takes the amount, or is
    // deleted for 0; without one, a record is made for an amount other than 0.
    void SetBudget(TNode* item, PackedDate month, std::int32_t amount);
    // Adds to the item's budget of the month (kept within ±2,000,000,000),
    // making the record when it has none.
    void AddToBudget(TNode* item, PackedDate month, std::int32_t amount);
    // Each budget of the month `from` other than 0 overwrites (or makes) the
    // same item's budget of every month in `to`; items the tree lacks are
    // skipped. The number of budgets copied.
    int CopyBudgetMonth(PackedDate from, std::span<const PackedDate> to);
    // Deletes every budget record of the months; their number.
    int ClearBudgets(std::span<const PackedDate> months);

    ListTbl& PendingReceiptLines() { return pendingReceipt_; }
    ListTbl& ShownLedger() { return shownLedger_; }
    // Clears the list and adds the records whose sort key is the key, in
    // list order; their count.
    int CollectRecords(ListTbl& list, std::int32_t key);
    // A new result list of the tables page's searches, owned by the book,
    // under the title the page's selection box shows for it.
    ListTbl& NewSearchList(std::u16string title = {});
    std::size_t SearchListCount() const { return searchLists_.size(); }
    // Null and empty past the last list.
    ListTbl* SearchList(std::size_t index) const;
    std::u16string SearchTitle(std::size_t index) const;
    void ClearSearchLists();
    // The entries whose memo holds any of the words, found through the memo
    // index, in no particular order. Each memo's text is read once and kept
    // (each distinct text once) until a record of its id changes.
    std::vector<M_TAG*> EntriesWithMemoWords(std::span<const std::u16string> words);
    // The memo texts of the entries as the searches keep them, each distinct
    // text with a number from 1 (the same for the same text; 0: no memo, or
    // an empty one). ReadMemoTexts reads them all the first time, afterwards
    // those changed since; the numbers hold until the book next changes.
    void ReadMemoTexts();
    // After ReadMemoTexts: the number of the memo's text.
    std::uint32_t MemoTextNumber(std::int32_t memoId);
    // The number of the text, nullopt when no memo read has it.
    std::optional<std::uint32_t> FindMemoText(std::u16string_view text) const;
    // What the searches keep learns of a change of the records: the memo
    // texts of the records it names are dropped, and the entry rows of the
    // dates it touched are made again at the next search.
    void NoteRecordChanges(const BookChange& change);
    // One dated entry as the searches scan it: its index fields side by side.
    struct EntryRow {
        M_TAG* node;
        std::int32_t id;
        std::int32_t sortKey;
        std::int32_t item;
        std::int32_t amount;
    };
    // The book's dated entries in book order, so that a search reads a
    // compact array rather than every node: made by one walk of the list,
    // afterwards only the dates a change touched are walked again (all of
    // them when records moved among equals or the whole book changed).
    const std::vector<EntryRow>& EntryRows();

private:
    // Where a new entry goes: a pending receipt line outside the book, an
    // entry of the book, or an entry the system writes (a card's payment).
    enum class EntryJoin { Pending, Book, System };

    // The one way a new entry is made from a complete body and its memo: one
    // body write, the item's usage noted once, a balance setting worked out,
    // linked into the book (or kept pending) and, when it asks for them, its
    // card payments brought up to date.
    M_TAG* CreateEntry(TNode* item, const DvData& body, std::u16string_view memo, EntryJoin join);
    // Entries of the book ask for card payments unless they are no payment
    // (budgets, usual goods, fixed charges, receipt lines); the system's own
    // payments ask for none.
    static bool AsksForCardPayments(EntryJoin join, const DvData& body);
    // The body with the node's fields that follow it (date, item, amount,
    // quantity, the estimate and income flags).
    static void WriteEntry(M_TAG& entry, TNode* item, const DvData& body);
    M_TAG* CreateBudget(TNode* item, PackedDate month, std::int32_t amount);
    M_TAG* InsertEntry(std::unique_ptr<M_TAG> entry);
    bool AskAboutReceipt();
    void NoteCardPayments(std::vector<CardPaymentUpdate> updates);
    bool MemoUsedByAnother(std::int32_t memoId, const M_TAG* entry);
    std::int32_t OwnMemoId(M_TAG* entry, const DvData& body);
    void NoteMemoUser(M_TAG* entry);
    void BuildMemoIndex();
    void DeleteEntryMemo(M_TAG& entry);
    std::unique_ptr<M_TAG> TakePendingEntry(M_TAG* line);

    dzCARGO& book_;
    TagList& records_;
    Tree& tree_;
    std::vector<std::unique_ptr<M_TAG>> pendingEntries_;
    std::vector<CardPaymentUpdate> dueCardPayments_;
    // Which entries name which memo, so that a shared memo is found without
    // a walk over the book; made on first use, checked on every use. The
    // pairs found by one pass over the book lie in one sorted block (twelve
    // bytes a memo user); the users noted after it in a map.
    class MemoUsers {
    public:
        void Clear();
        // During the pass, in any order; Seal makes them searchable.
        void Collect(std::int32_t memo, TagRef entry);
        void Seal();
        // After the pass: noted once.
        void Note(std::int32_t memo, TagRef entry);
        // The memo's users once those `gone` names are forgotten.
        template <class Gone> std::vector<TagRef> Keep(std::int32_t memo, Gone&& gone);
        // Whether the memo has been noted with a user (some may be gone since).
        bool Contains(std::int32_t memo) const;
        // Each user noted for the memo and not forgotten since.
        template <class Visit> void ForEachUser(std::int32_t memo, Visit&& visit) const {
            const auto [from, to] =
                std::equal_range(sealed_.begin(), sealed_.end(), Pair{memo, {}},
                                 [](const Pair& a, const Pair& b) { return a.memo < b.memo; });
            for (auto pair = from; pair != to; ++pair)
                if (pair->entry.id >= 0)
                    visit(pair->entry);
            if (const auto found = noted_.find(memo); found != noted_.end())
                for (const TagRef& ref : found->second)
                    visit(ref);
        }
        // Each memo noted with a user, once.
        template <class Visit> void ForEachMemo(Visit&& visit) const {
            for (std::size_t i = 0; i < sealed_.size(); ++i)
                if (i == 0 || sealed_[i].memo != sealed_[i - 1].memo)
                    visit(sealed_[i].memo);
            for (const auto& [memo, users] : noted_)
                if (!SealedHolds(memo))
                    visit(memo);
        }

        // Each memo with each user noted for it and not forgotten since.
        template <class Visit> void ForEachMemoUser(Visit&& visit) const {
            for (const Pair& pair : sealed_)
                if (pair.entry.id >= 0)
                    visit(pair.memo, pair.entry);
            for (const auto& [memo, users] : noted_)
                for (const TagRef& ref : users)
                    visit(memo, ref);
        }

    private:
        struct Pair {
            std::int32_t memo;
            TagRef entry;
        };
        bool SealedHolds(std::int32_t memo) const;

        std::vector<Pair> sealed_;
        std::unordered_map<std::int32_t, std::vector<TagRef>> noted_;
    };
    MemoUsers memoUsers_;
    bool memoIndexBuilt_ = false;
    bool indexAgrees_ = false;
    // The memo texts read by the searches: the distinct texts, and for each
    // memo's record id the position of its text + 1 (0: not read).
    std::vector<std::u16string> memoTexts_;
    // Found by a view of a text as well as by the text.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view text) const {
            return std::hash<std::u16string_view>()(text);
        }
    };
    std::unordered_map<std::u16string, std::uint32_t, TextHash, std::equal_to<>> memoTextPositions_;
    std::vector<std::uint32_t> memoTextOf_;
    // Whether every memo of the memo index has its text position; the ids
    // whose text was dropped since (any record id a change named).
    bool memoTextsRead_ = false;
    std::vector<std::int32_t> memoTextsDropped_;
    std::uint32_t MemoTextPosition(std::int32_t memoId);
    // The texts of the memos one record holds, read in one pass over the
    // bodies (in parts side by side) rather than record by record.
    void ReadShortMemoTexts();
    std::uint32_t PositionOfText(std::u16string text);
    std::vector<EntryRow> entryRows_;
    bool entryRowsMade_ = false;
    // The sort keys whose rows are to be walked again (both 0: none).
    std::int32_t staleFirstKey_ = 0;
    std::int32_t staleLastKey_ = 0;
    void MakeEntryRows(std::int32_t firstKey, std::int32_t lastKey);
    void MakeAllEntryRows(M_TAG* marker);
    static void AppendEntryRows(M_TAG* node, std::int32_t lastKey, std::vector<EntryRow>& rows);
    ListTbl pendingReceipt_;
    ListTbl shownLedger_;
    std::vector<std::unique_ptr<ListTbl>> searchLists_;
    std::vector<std::u16string> searchTitles_;
};

} // namespace zl
