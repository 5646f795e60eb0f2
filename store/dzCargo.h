#pragma once

#include "lib/PackedDate.h"
#include "store/BookSettings.h"
#include "store/Cargo.h"
#include "store/DataBuffer.h"
#include "store/ListTbl.h"
#include "store/ViewSettings.h"

#include <memory>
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
    // dated backup.
    void Close();
    // Saves the book (nothing in reference mode); every save also brings the
    // safety copy up to date, so `refresh` asks for nothing more. False when
    // the book did not reach the disk whole (the user has been told).
    bool SaveBook(bool refresh);

    // The named marker of kind 1022, made on first use: scanning on from it
    // visits the dated records (fixed charges, entries, budgets) in date order.
    M_TAG* GetTargetMarker();
    // The sentinel after the last record: scans go newest-first from its
    // previous link.
    M_TAG* GetTailRecord() { return Records().Tail(); }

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
    // The flag bit and the time of day are cleared.
    void SetCurrentDate(PackedDate date) { AssignDateOnly(currentDate_, date); }
    // The fiscal year of the current date: "2024年" or "2024年度" (a year
    // starting in another month than January), with the half-year name
    // when `half`. `accounting`: the year-start month and closing day of
    // the view settings; else the six-month view's first month, closing day 0.
    std::u16string FormatFiscalYear(bool accounting, bool half) const;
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

    // --- lists ---
    ListTbl& PendingReceiptLines() { return pendingReceipt_; }
    ListTbl& ShownLedger() { return shownLedger_; }
    ListTbl& GroupShopList() { return groupShops_; }
    ListTbl& AllGroupsList() { return allGroups_; }
    ListTbl& UsualGoodsList();
    ListTbl& ConversionRuleList();
    // A new result list of the tables page's searches, owned by the book.
    ListTbl& NewSearchList();
    std::size_t SearchListCount() const { return searchLists_.size(); }
    void ClearSearchLists() { searchLists_.clear(); }

    // --- edit buffers ---
    DataBuffer& CopyBuffer() { return copyBuffer_; }
    DataBuffer& UndoBuffer() { return undoBuffer_; }
    DataBuffer& SpareBuffer() { return spareBuffer_; }
    // The copy buffer for a copy, the spare buffer for action 6, else the undo buffer.
    DataBuffer& BufferFor(std::int32_t action);
    // The record the last undo or paste produced; null when none or gone.
    M_TAG* LastProducedRecord() { return Records().Resolve(lastProduced_); }
    void SetLastProducedRecord(M_TAG* record) { lastProduced_ = Records().RefOf(record); }

private:
    void SetYearStartDate();
    // Reconciles book and tree; tells the user of an older tree. The tree's
    // revision against the book's: 1 newer, 0 the same (or older).
    int ReconcileItemFile();
    void FindIndicatorRecords();
    bool EnsureAnchor();
    void CreateDefaultRecords();
    M_TAG* ResolveMarker(TagRef& marker, std::int32_t kind);

    TagRef targetMarker_;
    PackedDate currentDate_ = 0;
    PackedDate previousDate_ = 0;
    PackedDate yearStart_ = 0;
    ViewSettings viewSettings_;
    BookSettings bookSettings_;
    TagRef indicators_[2];
    TagRef lastProduced_;
    std::vector<std::unique_ptr<ListTbl>> searchLists_;
    ListTbl pendingReceipt_;
    ListTbl shownLedger_;
    std::unique_ptr<ListTbl> usualGoods_;
    std::unique_ptr<ListTbl> conversionRules_;
    ListTbl groupShops_;
    ListTbl allGroups_;
    DataBuffer copyBuffer_;
    DataBuffer undoBuffer_;
    DataBuffer spareBuffer_;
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
