#pragma once

#include "lib/LineInput.h"
#include "lib/PackedDate.h"
#include "store/BookSettings.h"
#include "store/Cargo.h"
#include "store/DataBuffer.h"
#include "store/ListTbl.h"
#include "store/ViewSettings.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

    // --- shops, shop groups, tags and conversion rules ---
    // The kind asked for when a shop group is made; it is stored as kind 70
    // with the group flag.
    static constexpr std::int32_t kShopGroupKind = 69;
    static constexpr std::int32_t kNameLimit = 20;
    // Rebuilds the shop array (kind 70 in list order) and the highest group
    // number.
    void BuildShopArray();
    // Rebuilds the shop array (70) or the tag array (73) and returns it.
    const std::vector<M_TAG*>& BuildNamedArray(std::int32_t kind);
    // The arrays as last built; the callers rebuild them after a change.
    const std::vector<M_TAG*>& ShopArray() const { return shops_; }
    const std::vector<M_TAG*>& TagArray() const { return tags_; }
    std::int32_t HighestGroupNumber() const { return highestGroup_; }
    // A shop group (69), shop (70) or tag (73) under the name the user types
    // (Cancel or an empty name: null). A name already taken gives that
    // record; a new shop or tag goes into the group index of the request.
    M_TAG* CreateShopOrTag(std::int32_t kind, LineInputRequest& request);
    // The same under a given name (cut to 20 units), in no group.
    M_TAG* CreateShopOrTag(std::int32_t kind, std::u16string_view name);
    // Renames a shop, group or tag under a typed name, asking again while
    // another record of its kind has that name. Null for other kinds.
    M_TAG* EditShopOrTag(M_TAG* record, LineInputRequest& request);
    // The first record of the kind named exactly so; null for an empty name.
    M_TAG* FindNamedRecord(std::u16string_view name, std::int32_t kind);
    // The shop or group of the shop array with this id.
    M_TAG* FindShop(std::int32_t id);
    // Empty for id 0, "お店不明" for an id that names no shop.
    std::u16string GetShopName(std::int32_t id);
    // The name of the shop (70) or tag (73); nullopt for id 0 or none.
    std::optional<std::u16string> GetShopOrTagText(std::int32_t id, std::int32_t kind);
    // The record with the id in the shop (70) or tag (73) array.
    M_TAG* FindListedRecord(std::int32_t id, std::int32_t kind);
    // The group record of the number in the shop (70) or tag (73) array.
    M_TAG* FindGroup(std::int32_t number, std::int32_t kind);
    std::u16string GetGroupName(std::int32_t number, std::int32_t kind);
    // The text at offset 4 of a record; empty for none.
    static std::u16string GetRecordText(M_TAG* record);
    // The same when the record has the kind, else empty.
    static std::u16string GetNamedRecordText(M_TAG* record, std::int32_t kind);
    // The shops the pickers offer beside a shop: with a group, its group
    // records and then its shops (the list's flag 1); else every shop.
    ListTbl& ListShopsInGroup(std::int32_t shopId);
    // Every shop group, the shop's own group current.
    ListTbl& ListShopGroups(std::int32_t shopId);
    // The account of the newest dated entry at the shop, or 0.
    std::int32_t GetLastAccountAtShop(std::int32_t shopId);
    // Rebuilds the conversion-rule list (kind 74 in list order); its count.
    int BuildConversionRuleList();
    bool ConversionRulesBuilt() const { return conversionRulesBuilt_; }
    // With a number other than 0 the first number rule of that amount, else
    // the first text rule of exactly that text; null when none.
    M_TAG* FindConversionRule(std::u16string_view text, std::int32_t number);
    // The text held by the first block of the string with this id (at most
    // 26 units); empty when there is none.
    std::u16string GetStringText(std::int32_t id);
    // SetRecordText on the record of the id and kind (0: 130).
    M_TAG* SetStringById(std::int32_t id, std::u16string_view text, std::int32_t kind,
                         std::int32_t value);
    // Sets a named record's text (cut to 25 units) and value; an empty text
    // deletes the record. Null when there is no record left.
    M_TAG* SetRecordText(M_TAG* record, std::u16string_view text, std::int32_t value);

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

    // shops, shop groups, tags and conversion rules
    std::vector<M_TAG*> NamedRecordsOfKind(std::int32_t kind);
    M_TAG* FindShopOrTagOfRole(std::u16string_view name, std::int32_t kind, bool group);
    M_TAG* MakeShopOrTag(std::int32_t kind, std::u16string_view name, std::int32_t group);
    std::vector<M_TAG*>* ArrayOfKind(std::int32_t kind);
    std::vector<M_TAG*> shops_;
    std::vector<M_TAG*> tags_;
    std::int32_t highestGroup_ = 0;
    TagRef shopCache_;
    bool conversionRulesBuilt_ = false;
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
