#pragma once

#include "lib/PackedDate.h"
#include "store/BookSettings.h"
#include "store/Cargo.h"
#include "store/DataBuffer.h"
#include "store/DayInfo.h"
#include "store/ListTbl.h"
#include "store/ViewSettings.h"

#include <array>
#include <memory>
#include <span>
#include <string>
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

    // --- events, day information and holidays (store/Events.cpp, store/DayInfo.cpp) ---
public:
    static constexpr int kDayInfoSlots = 186;

    // The kind-0 marker that precedes every event, made when missing; the
    // head of the records when it cannot be made.
    M_TAG* GetEventMarker();
    // The next event of the kind on the date's calendar day after `after`
    // (null: from the first), or null.
    M_TAG* FindEvent(PackedDate date, std::int32_t kind, M_TAG* after = nullptr);
    // A new event; its name is cut to 20 units and a memo string is made
    // for a memo that is not empty. Null for an empty name or a full book.
    M_TAG* CreateEvent(PackedDate date, std::u16string_view name, std::int32_t kind,
                       const std::u16string* memo = nullptr);
    // Moves the event to the date (re-sorting it) and renames it when a name is given.
    void SetEventDate(M_TAG* event, PackedDate date, const std::u16string* name = nullptr);
    // Renames the event and replaces its memo (an empty memo deletes it),
    // each only when given.
    void SetEventText(M_TAG* event, const std::u16string* name, const std::u16string* memo);
    // For a day of a periodic plan or personal holiday asks whether to change
    // this day (Yes) or the whole series (No); false when nothing changed.
    bool EditEventSeries(M_TAG* event, const std::u16string* name, const std::u16string* memo);
    // Deletes the event with its memo after the question of its kind.
    // Without `confirm` nothing is asked, and a day of a periodic plan goes
    // with its whole series. True when done.
    bool DeleteEvent(M_TAG* event, bool confirm);
    // Display flags of FormatEventText.
    enum EventTextFlags : int {
        kEventStartTime = 1,
        kEventEndTime = 2,
        kEventPeriod = 4,
        kEventMemo = 8,
        kEventElapsedYears = 16,
    };
    // The text of an event as shown on `day`.
    std::u16string FormatEventText(PackedDate day, std::span<const std::uint8_t> body, int flags);
    // Fills the slot (0..185) with the day's information and returns it; a
    // negative slot ends a run and returns null. Days may be built in any order.
    DayInfo* BuildDayInfo(PackedDate date, int slot);
    // The same into a DayInfo of the caller's, leaving the slots alone.
    DayInfo DayInfoOf(PackedDate date);
    DayInfo& DayInfoSlot(int slot) { return dayInfo_.at(static_cast<std::size_t>(slot)); }
    // Event records of every row of the built-in holiday table.
    void ImportHolidayTable();
    // The accounting year of the current date: "2024年度" (or "年" for a
    // year from January), with the half-year name when `withHalf`. `fromYearStart`
    // takes the year-start month and closing day, else the six-month
    // calendar's first month.
    std::u16string FormatFiscalYear(bool fromYearStart, bool withHalf);

private:
    struct EventCache {
        std::uint64_t revision = ~std::uint64_t{0};
        std::vector<M_TAG*> recurring;        // events that may fall on other days than their date
        std::vector<M_TAG*> recurringNational;
    };
    const EventCache& RecurringEvents();
    std::vector<M_TAG*> EventsDatedOn(PackedDate day);
    std::vector<M_TAG*> CandidateEvents(PackedDate day);
    bool IsNationalHoliday(PackedDate day);
    bool IsSubstituteHoliday(PackedDate day);
    bool IsCitizensHoliday(PackedDate day);
    void FillDayInfo(DayInfo& info, PackedDate day);
    std::vector<M_TAG*> SeriesOf(M_TAG* event);

    TagRef eventMarker_;
    EventCache eventCache_;
    std::array<DayInfo, kDayInfoSlots> dayInfo_{};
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
