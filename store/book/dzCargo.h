#pragma once

#include "lib/LineInput.h"
#include "lib/PackedDate.h"
#include "store/book/BookAccounts.h"
#include "store/book/BookCalendar.h"
#include "store/book/BookEditBuffers.h"
#include "store/book/BookFixedCharges.h"
#include "store/book/BookItemNames.h"
#include "store/book/BookLedger.h"
#include "store/book/BookShops.h"
#include "store/book/BookTotals.h"
#include "store/book/DataBuffer.h"
#include "store/book/DayInfo.h"
#include "store/book/ItemHistory.h"
#include "store/book/ListTbl.h"
#include "store/book/MonthSums.h"
#include "store/book/Totals.h"
#include "store/file/Cargo.h"
#include "store/format/AccountBody.h"
#include "store/format/BookSettings.h"
#include "store/format/DvData.h"
#include "store/format/ViewSettings.h"
#include "store/records/BookChanges.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zl {

// The open household book: the book file with everything that knows what
// its records mean. The user interface makes one when a book is opened or
// created (MakeCurrentBook) and deletes it when the book is closed.
class dzCARGO : public CARGO {
public:
    dzCARGO();
    ~dzCARGO() override;

    // After Open and, for a protected book, the password: loads the item-name
    // file (unless a tree is loaded), the records and the settings, finds the
    // indicator records and makes the anchor when it is missing. False when
    // the book cannot be used (the user has been told).
    bool LoadBook();
    // A new book at the path with its default records, left open; asks
    // before replacing an existing file. Nothing is saved here.
    bool CreateBook(const MString& path);
    // Stores the changed view settings, closes the book file and makes the
    // dated backup (the progress told of its bytes).
    void Close(const ProgressCallback& backupProgress = {});
    // The same without the dated backup: for a book that a job has just made
    // from a copy of its data.
    void CloseWithoutBackup();
    // Saves the book (nothing in reference mode); every save also brings the
    // safety copy up to date, so `refresh` asks for nothing more. False when
    // the book did not reach the disk whole (the user has been told). The
    // progress, when given, is told all through the save (CARGO::Save).
    bool SaveBook(bool refresh, const ProgressCallback& progress = {});
    // SaveBook with its flushes on a thread of their own (CARGO::SaveAside):
    // for the saves that follow the user's edits.
    bool SaveBookAside();
    // Whether the book holds a change no completed save has written yet.
    bool HasUnsavedChanges() const {
        return !FileKeptAsSaved() &&
               (Records().HasUnsavedRecords() || itemsUnsaved_ || pendingChange_.itemsChanged);
    }
    // The change made in memory since the last save must never reach the
    // disk (a job that stopped half-way): it is told to no listener, nothing
    // more is saved (KeepFileAsSaved), and the book is to be opened again
    // from its file, which holds it as it was before.
    void GiveUpUnsavedChanges();

    // The named marker of kind 1022, made on first use: scanning on from it
    // visits the dated records (fixed charges, entries, budgets) in date order.
    M_TAG* GetTargetMarker();
    // The sentinel after the last record: scans go newest-first from its
    // previous link.
    M_TAG* GetTailRecord() { return Records().Tail(); }
    // The open book file, for a copy of it taken while it is open.
    using CARGO::BookFile;

    // --- change notice ---
    // Listeners are told after each operation that changed the book; the
    // book does not own them, and a listener removes itself before it goes.
    void AddListener(BookListener* listener);
    void RemoveListener(BookListener* listener);
    // Sends what changed since the last notice to every listener, when
    // anything did.
    void PublishChanges();
    // What has changed and not yet been sent (the record list's part is
    // added when it is sent).
    BookChange& PendingChange() { return pendingChange_; }
    // Each item's dated entries, kept up to date by the change notice.
    ItemEntryIndex& ItemEntries() { return itemEntries_; }
    // Adds what the record list recorded to the pending change.
    void CollectRecordChanges();
    // Takes what the record list recorded since the last collection as the
    // book's own bookkeeping: the book's caches hear of it, its listeners
    // never do.
    void TakeOwnRecordChanges();
    // Usage bits for the item; the item tree counts as changed when its
    // marks did.
    void AddItemUsage(TNode* item, std::uint32_t bits);

    // Whether an operation (a batch among them) is under way.
    bool InOperation() const { return operationDepth_ > 0; }
    // Held by every public operation that may change the book: when the
    // outermost one ends, what changed is sent. Nothing is sent while an
    // operation is under way or a notice is being sent.
    class ChangeScope {
    public:
        explicit ChangeScope(dzCARGO& book) : book_(book) { ++book_.operationDepth_; }
        ~ChangeScope() {
            if (--book_.operationDepth_ == 0)
                book_.PublishChanges();
        }
        ChangeScope(const ChangeScope&) = delete;
        ChangeScope& operator=(const ChangeScope&) = delete;

    private:
        dzCARGO& book_;
    };

    // --- settings ---
    // Reads the kind-30 records into the two blocks, publishes them and sets
    // the year-start date.
    void LoadSettings();
    // Stores the view settings in their record when they changed (always
    // with `force`); nothing in reference mode. The file is written at the
    // next save.
    void SaveViewSettings(bool force);
    // Stores the main window's placement; a minimised window (state 1)
    // leaves the stored one as it is.
    void SetWindowPlacement(int height, int width, int top, int left, int state);
    ViewSettings& GetViewSettings() { return viewSettings_; }
    const ViewSettings& GetViewSettings() const { return viewSettings_; }
    BookSettings& GetBookSettings() { return bookSettings_; }
    // Month: the first month of the accounting year; day: the closing day; year 0.
    PackedDate YearStartDate() const { return yearStart_; }

    // --- dates ---
    PackedDate CurrentDate() const { return currentDate_; }
    PackedDate PreviousDate() const { return previousDate_; }
    void SetPreviousDate(PackedDate date) { previousDate_ = date; }

    // Whether loading should offer the automatic fixed charges: the last
    // save lies before the current date in an accounting month of another
    // number (month numbers only).
    static bool AccountingMonthChanged(PackedDate lastSave, PackedDate current, int closingDay);
    // Whether some fixed charge is marked for automatic entry.
    bool HasAutomaticFixedCharge();
    // The question shown when the accounting month changed.
    std::u16string FixedChargeQuestion() const;

    // --- records found at load ---
    // The household-indicator records 1 and 2; null when absent.
    M_TAG* IndicatorRecord(int which);
    // Finds the indicator records again (after one was added).
    void FindIndicatorRecords();

    // The day the user works on, without the flag bit and the time.
    void SetCurrentDate(PackedDate date);

    // --- the parts ---
    // Each owns its records and rules; its header says which other parts it
    // asks. Callers reach the part and call it: book.Ledger().AddEntry(...).
    BookLedger& Ledger() { return ledger_; }
    BookEditBuffers& EditBuffers() { return editBuffers_; }
    BookAccounts& Accounts() { return accounts_; }
    BookTotals& Totals() { return totals_; }
    BookShops& Shops() { return shops_; }
    BookItemNames& ItemNames() { return itemNames_; }
    BookCalendar& Calendar() { return calendar_; }
    BookFixedCharges& FixedCharges() { return fixedCharges_; }
    const BookLedger& Ledger() const { return ledger_; }
    const BookAccounts& Accounts() const { return accounts_; }
    const BookShops& Shops() const { return shops_; }
    const BookItemNames& ItemNames() const { return itemNames_; }
    const BookCalendar& Calendar() const { return calendar_; }
    const BookFixedCharges& FixedCharges() const { return fixedCharges_; }

private:
    bool SaveBookThrough(const std::function<bool()>& save);
    bool LoadItems();
    void SetYearStartDate();
    // Reconciles book and tree; tells the user of an older tree. The tree's
    // revision against the book's: 1 newer, 0 the same (or older).
    int ReconcileItemFile();
    bool EnsureAnchor();
    void CreateDefaultRecords();
    M_TAG* ResolveMarker(TagRef& marker, std::int32_t kind);
    // The parts are made in this order (each may look at those before it
    // and at the book's own state) and go in the reverse order.
    BookItemNames itemNames_{*this};
    BookTotals totals_{*this};
    BookAccounts accounts_{*this};

    TagRef targetMarker_;
    PackedDate currentDate_ = 0;
    PackedDate previousDate_ = 0;
    PackedDate yearStart_ = 0;
    ViewSettings viewSettings_;
    BookSettings bookSettings_;
    TagRef indicators_[2];

    BookShops shops_{*this};
    BookCalendar calendar_{*this};
    BookLedger ledger_{*this};
    BookEditBuffers editBuffers_{*this};
    BookFixedCharges fixedCharges_{*this};

    std::vector<BookListener*> listeners_;
    BookChange pendingChange_;
    bool itemsUnsaved_ = false; // an item change told since the last completed save
    ItemEntryIndex itemEntries_{Records()};
    int operationDepth_ = 0;
    bool publishing_ = false;
};

// The open book: null while none is open; at most one exists.
dzCARGO* CurrentBook();
// Makes the book object for a book about to be opened or created; null when
// one exists already (it must be deleted first).
dzCARGO* MakeCurrentBook();
// Deletes the book object (the book must have been closed, or never opened).
void DeleteCurrentBook();

// The item-name tree and the settings blocks of the open book, published
// when it loads its settings; null while no book has.
Tree* CurrentTree();
ViewSettings* CurrentViewSettings();
BookSettings* CurrentBookSettings();

} // namespace zl
