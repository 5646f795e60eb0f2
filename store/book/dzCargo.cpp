/*
 * Runs the book object's life: load, create, close and save, along with its view and book settings
 * and the records it finds at load. LoadBook goes in a fixed order: item file, records, bodies,
 * settings, items, accounts, shops and tags, the fixed-charge question at a month change,
 * indicators and, last, the anchor. A single dzCARGO lives at a time in BookSlot. LoadSettings
 * publishes its tree and settings through three globals that CurrentTree and the others return,
 * and the destructor clears each one only while it still points into this book.
 */
#include "store/book/dzCargo.h"

#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "lib/DateText.h"
#include "lib/FilePaths.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>

namespace zl {
namespace {
// The record size handed to Create when a new book file is made.
constexpr int kBookRecordSize = 64;
constexpr std::u16string_view kItemFileName = u"dv品名ファイル.dvf";
constexpr std::u16string_view kOlderItemFileMessage =
    u"古いバージョンの品名ファイルを使用しようとしています。\n\n品名ファイルを更新してください。";
constexpr std::u16string_view kMarkerText = u"ターゲットマーカー";
// The name of the view settings record; its settings bytes start kViewSettingsAt bytes into the
// body.
constexpr std::u16string_view kViewSettingsText = u" ";
constexpr std::size_t kViewSettingsAt = 4;
// Household indicators: which of the two (u16).
constexpr std::size_t kIndicatorWhichAt = 8;
// The window state SetWindowPlacement ignores, so the placement kept is always the last one that
// was not minimised.
constexpr int kMinimised = 1;

constexpr std::u16string_view kOverwriteQuestion =
    u"作成しようとしている家計簿ファイルは既に存在しています。\n上書きしてよろしいですか？\n\n"
    u"上書きしようとしているファイル名：\n";
constexpr std::u16string_view kMonthChangedQuestion =
    u"月(集計期間)が変わりました。\n\n今月分の固定費を自動記入しますか？\n記入対象期間：";

constexpr std::u16string_view kMailTitles[] = {
    u"★お買い物リストを送ります★",
    u"★帰りに買ってきてください★",
};
constexpr std::u16string_view kDefaultTags[] = {u"医療費", u"仕事経費"};
constexpr std::u16string_view kDefaultShopGroups[] = {
    u"スーパー", u"ドラッグストア", u"コンビニ、100均", u"ホームセンター",
    u"服屋さん", u"電器屋さん",     u"お食事処",        u"病院・調剤薬局",
};

// A function-local static holds the one book; MakeCurrentBook refuses to make a second one while
// it is set.
std::unique_ptr<dzCARGO>& BookSlot() {
    static std::unique_ptr<dzCARGO> book;
    return book;
}
// Set by LoadSettings and cleared by the destructor of the book they point into.
Tree* g_tree = nullptr;
ViewSettings* g_viewSettings = nullptr;
BookSettings* g_bookSettings = nullptr;

// The i32 at kBodyLengthOffset, which tells view settings from book settings; 0 when the body is
// too short to hold it.
std::int32_t BodyValue(M_TAG& node) {
    const std::span<std::uint8_t> body = ReadRecordBody(&node);
    if (body.size() < kBodyLengthOffset + 4)
        return 0;
    return GetI32(body, kBodyLengthOffset);
}
} // namespace

// The year start is first taken from the default view settings; LoadSettings works it out again
// once the stored ones are read.
dzCARGO::dzCARGO()
    : currentDate_(Today()), previousDate_(Today()), bookSettings_(BookSettings::Defaults()) {
    SetYearStartDate();
}

dzCARGO::~dzCARGO() {
    // Whoever still listens must not reach this book once it is gone.
    const std::vector<BookListener*> listeners = std::exchange(listeners_, {});
    for (BookListener* listener : listeners)
        listener->BookGone();
    if (g_tree == &ItemTree())
        g_tree = nullptr;
    if (g_viewSettings == &viewSettings_)
        g_viewSettings = nullptr;
    if (g_bookSettings == &bookSettings_)
        g_bookSettings = nullptr;
}

// ---- settings

void dzCARGO::SetYearStartDate() {
    SetDate(yearStart_, 0, viewSettings_.fiscalStartMonth, viewSettings_.closingDay);
}

void dzCARGO::LoadSettings() {
    const ChangeScope scope(*this);
    bool viewRead = false;
    bool bookRead = false;
    // Settings objects sort under top + 30, the named record under 30.
    std::vector<M_TAG*> settings = RecordsWithKey(UndatedKey(RecordKind::Settings));
    // The named record goes after the object records, so an object record of a kind wins as the
    // first one read.
    for (M_TAG* named : RecordsWithKey(RecordKind::Settings))
        settings.push_back(named);
    for (M_TAG* node : settings) {
        if (node->kind != RecordKind::Settings)
            continue;
        const std::int32_t value = BodyValue(*node);
        // The first record of each kind is the one the stores write.
        if (value == RecordKind::ViewSettingsValue && !viewRead) {
            const std::uint8_t* body = ReadRecordBody(node).data();
            std::span<const std::uint8_t, ViewSettings::kSize> bytes(body + kViewSettingsAt,
                                                                     ViewSettings::kSize);
            viewSettings_ = ViewSettings::FromBytes(bytes);
            viewRead = true;
        } else if (value == RecordKind::BookSettingsValue && !bookRead) {
            std::array<std::uint8_t, BookSettings::kSize> bytes{};
            // A short object leaves the default book settings in place, yet still counts as read,
            // so a later record of this kind is never tried.
            if (GetObjectBytes(node, bytes, bytes.size()) == bytes.size())
                bookSettings_ = BookSettings::FromBytes(bytes);
            bookRead = true;
        }
    }
    // Published only after the settings are read, so CurrentViewSettings never returns the
    // defaults of a loaded book.
    g_tree = &ItemTree();
    g_viewSettings = &viewSettings_;
    g_bookSettings = &bookSettings_;
    SetYearStartDate();
}

void dzCARGO::SaveViewSettings(bool force) {
    const ChangeScope scope(*this);
    // Reference mode never writes; without force, only settings marked changed are stored.
    if (ReferenceMode() || (!force && viewSettings_.changed == 0))
        return;
    M_TAG* record = FindRecordByValue(RecordKind::Settings, RecordKind::ViewSettingsValue);
    if (record == nullptr)
        record = CreateNamedRecord(kViewSettingsText, RecordKind::Settings,
                                   RecordKind::ViewSettingsValue);
    std::uint8_t* body = ReadRecordBody(record).data();
    if (body == nullptr || record->BodySize() < kViewSettingsAt + ViewSettings::kSize)
        return; // not stored: they stay marked changed
    // Cleared before the compare, so a record that already holds equal bytes is left as it is and
    // never marked dirty.
    viewSettings_.changed = 0;
    const auto bytes = viewSettings_.ToBytes();
    if (std::equal(bytes.begin(), bytes.end(), body + kViewSettingsAt))
        return; // the record holds them already
    std::copy(bytes.begin(), bytes.end(), body + kViewSettingsAt);
    record->MarkDirty();
}

void dzCARGO::SetWindowPlacement(int height, int width, int top, int left, int state) {
    if (state == kMinimised)
        return;
    ViewSettings& v = viewSettings_;
    bool changed = false;
    const auto stateByte = static_cast<std::uint8_t>(state);
    if (v.windowState != stateByte) {
        v.windowState = stateByte;
        changed = true;
    }
    const auto h = static_cast<std::int16_t>(height);
    const auto w = static_cast<std::int16_t>(width);
    const auto t = static_cast<std::int16_t>(top);
    const auto l = static_cast<std::int16_t>(left);
    // The placement is narrowed to 16 bits before the compare, so only a change in the stored
    // values counts.
    if (v.windowHeight != h || v.windowWidth != w || v.windowTop != t || v.windowLeft != l) {
        v.windowHeight = h;
        v.windowWidth = w;
        v.windowTop = t;
        v.windowLeft = l;
        changed = true;
    }
    // A changed placement forces the save; otherwise it saves only what was already marked
    // changed.
    SaveViewSettings(changed);
}

// ---- dates

void dzCARGO::SetCurrentDate(PackedDate date) {
    // The flag bit and the time are stripped, so the current date is always a plain day.
    currentDate_ = date & ~(kDateFlagBit | kDateTimeMask);
}

// ---- markers and records found at load

M_TAG* dzCARGO::GetTargetMarker() {
    const ChangeScope scope(*this);
    // The cached reference is used only while it still resolves to a marker; otherwise the marker
    // is searched for, then made, and the records' head is returned when none can be made.
    if (M_TAG* cached = Records().Resolve(targetMarker_);
        cached != nullptr && cached->kind == RecordKind::TargetMarker)
        return cached;
    M_TAG* marker = FirstRecordOfKind(RecordKind::TargetMarker);
    if (marker == nullptr)
        marker = CreateNamedRecord(kMarkerText, RecordKind::TargetMarker, 0);
    if (marker == nullptr)
        return Records().Head();
    targetMarker_ = Records().RefOf(marker);
    return marker;
}

void dzCARGO::FindIndicatorRecords() {
    // Both slots are cleared first; only a which of 0 or 1 fills a slot, and a later record with
    // the same which replaces an earlier one.
    indicators_[0] = indicators_[1] = {};
    for (M_TAG* node : RecordsWithKey(UndatedKey(RecordKind::Indicator))) {
        if (node->kind != RecordKind::Indicator)
            continue;
        const std::span<std::uint8_t> body = ReadRecordBody(node);
        if (body.size() < kIndicatorWhichAt + 2)
            continue;
        const std::uint16_t which = GetU16(body, kIndicatorWhichAt);
        if (which <= 1)
            indicators_[which] = Records().RefOf(node);
    }
}

// which counts from 1 here while the slots count from 0: IndicatorRecord(1) reads indicators_[0].
M_TAG* dzCARGO::IndicatorRecord(int which) {
    if (which < 1 || which > 2)
        return nullptr;
    M_TAG* node = Records().Resolve(indicators_[which - 1]);
    return node != nullptr && node->kind == RecordKind::Indicator ? node : nullptr;
}

bool dzCARGO::EnsureAnchor() {
    TagList& records = Records();
    if (records.SearchStart() != records.Head()) // the anchor leads the records
        return true;
    // An anchor is made only when the search starts at the head and no anchor record exists.
    if (CountRecords(RecordKind::Anchor) > 0)
        return true;
    return CreateUndatedRecord(RecordKind::Anchor, {}) != nullptr;
}

// ---- the month change

bool dzCARGO::AccountingMonthChanged(PackedDate lastSave, PackedDate current, int closingDay) {
    // Only a later current date counts, and then only when its accounting month differs; moving
    // the date back never asks about fixed charges.
    return DateLess(lastSave, current) &&
           AccountingMonthOf(lastSave, closingDay) != AccountingMonthOf(current, closingDay);
}

bool dzCARGO::HasAutomaticFixedCharge() {
    // Fixed charges sort by their cycle date in year 44, before every entry.
    const auto end = static_cast<std::int32_t>(PackDate(kNoParticularYear + 1, 0, 0));
    // The scan stops at the first record sorted past year 44, since fixed charges sort before
    // every entry.
    for (M_TAG* node = Records().SearchStart()->next; node != nullptr && node->sortKey < end;
         node = node->next) {
        if (node->kind != RecordKind::FixedCharge)
            continue;
        const std::span<std::uint8_t> body = ReadRecordBody(node);
        if (!body.empty() && FixedCharge::EntersAutomatically(body))
            return true;
    }
    return false;
}

std::u16string dzCARGO::FixedChargeQuestion() const {
    // last starts at the current date; the range shown runs from the date GetAccountingMonthRange
    // returns to last as that call leaves it.
    PackedDate last = currentDate_;
    const PackedDate first = GetAccountingMonthRange(last, viewSettings_.closingDay);
    std::u16string text(kMonthChangedQuestion);
    text += FormatDate(first, u"W");
    text += u"～";
    text += FormatDate(last, u"W");
    return text;
}

// ---- load, create, close, save

// Everything after the records reads them; the anchor comes last so that a
// book missing it gets exactly one.
bool dzCARGO::LoadBook() {
    const ChangeScope scope(*this);
    // The load reads a few hundred scattered records after its pass over
    // the bodies: each alone, so that the open keeps no more than them.
    const OneBodyReads eachAlone(Records());
    // The whole book is reported as changed once the scope ends.
    pendingChange_.everything = true;
    // The item file is read only when the tree holds no items yet.
    if (!ItemTree().Loaded())
        LoadItemFile(kItemFileName);
    if (!LoadRecords())
        return false;
    Ledger().ReadBodiesOnce();
    LoadSettings();
    // An old-format book is converted from Shift JIS after the settings and before the items; a
    // failed conversion fails the load.
    if (OldFormat() && !ItemNames().ConvertShiftJisBook())
        return false;
    if (!LoadItems())
        return false;
    // A book for which BuildAccountLists returns 0 fails to load.
    if (Accounts().BuildAccountLists() == 0)
        return false;
    Shops().BuildShopArray();
    Shops().BuildNamedArray(RecordKind::Tag);
    // The question comes last in the condition, so it is asked only after a month change and only
    // when some fixed charge enters automatically.
    if (AccountingMonthChanged(GetLastSaveDate(), currentDate_, viewSettings_.closingDay) &&
        HasAutomaticFixedCharge() && GetPrompts().Ask(FixedChargeQuestion(), kMessageAskYesNo))
        FixedCharges().AutoEnterFixedCosts(currentDate_);
    FindIndicatorRecords();
    return EnsureAnchor();
}

// The book's side of the item names: the tree's revision against the book's,
// the private items, the item states and, once, the tax classes.
// Without a tree (the caller found none) the item records are left alone.
bool dzCARGO::LoadItems() {
    if (!ItemTree().Loaded())
        return true;
    // A revision above 0 reloads the item records with that in mind and then merges the private
    // items.
    const int revision = ReconcileItemFile();
    if (!ItemNames().LoadItemRecords(revision > 0) || !ItemNames().LoadItemStates())
        return false;
    if (revision > 0)
        ItemNames().MergePrivateItems();
    ItemNames().InitTaxClasses();
    return true;
}

int dzCARGO::ReconcileItemFile() {
    const int revision = CheckItemFileRevision();
    // A negative revision is an older item file: the user is told, and the load goes on as
    // revision 0.
    if (revision >= 0)
        return revision;
    GetPrompts().Tell(kOlderItemFileMessage);
    return 0;
}

bool dzCARGO::CreateBook(const MString& path) {
    const ChangeScope scope(*this);
    pendingChange_.everything = true;
    if (FileExistsMString(path)) {
        std::u16string question(kOverwriteQuestion);
        question += path.View();
        // A No returns false before the file is touched.
        if (!GetPrompts().Ask(question, kMessageStopYesNo))
            return false;
    }
    if (!Create(path, kBookRecordSize))
        return false;
    CreateDefaultRecords();
    return true;
}

void dzCARGO::CreateDefaultRecords() {
    Calendar().GetEventMarker();
    for (std::u16string_view title : kMailTitles)
        CreateNamedRecord(title, RecordKind::MailTitle, 0);
    Calendar().ImportHolidayTable();
    // Reads any settings records and publishes the globals before the accounts, tags and shop
    // groups are made.
    LoadSettings();
    Accounts().CreateDefaultAccounts();
    for (std::u16string_view tag : kDefaultTags)
        Shops().CreateShopOrTag(RecordKind::Tag, tag);
    for (std::u16string_view group : kDefaultShopGroups)
        Shops().CreateShopOrTag(BookShops::kShopGroupKind, group);
    // The shop and tag arrays are rebuilt after the defaults are made, as LoadBook does.
    Shops().BuildShopArray();
    Shops().BuildNamedArray(RecordKind::Tag);
}

void dzCARGO::Close(const ProgressCallback& backupProgress) {
    const ChangeScope scope(*this);
    if (!IsOpen())
        return;
    CloseWithoutBackup();
    // The dated backup is made only after the book is closed.
    MakeDatedBackup(backupProgress);
}

void dzCARGO::CloseWithoutBackup() {
    const ChangeScope scope(*this);
    if (!IsOpen())
        return;
    // The view settings and item states are written while the book is still open.
    SaveViewSettings(false);
    ItemNames().SaveItemStates();
    CARGO::Close();
}

bool dzCARGO::SaveBook(bool /*refresh*/, const ProgressCallback& progress) {
    return SaveBookThrough([&] { return Save(progress); });
}

bool dzCARGO::SaveBookAside() {
    return SaveBookThrough([&] { return SaveAside(); });
}

bool dzCARGO::SaveBookThrough(const std::function<bool()>& save) {
    const ChangeScope scope(*this);
    // Reference mode reports success without writing anything.
    if (ReferenceMode())
        return true;
    // A save changes nothing anyone shows: the item states it writes mirror
    // the tree, whose changes were told when they were made. What was
    // changed before it is told as ever.
    CollectRecordChanges();
    ItemNames().SaveItemStates();
    const bool saved = save();
    // Runs whether or not the save succeeded; only a failed save keeps itemsUnsaved_ set.
    TakeOwnRecordChanges();
    if (!saved)
        return false;
    itemsUnsaved_ = false;
    return true;
}

// ---- the one book object

dzCARGO* CurrentBook() {
    return BookSlot().get();
}

dzCARGO* MakeCurrentBook() {
    // Null while a book exists; DeleteCurrentBook must come first.
    if (BookSlot())
        return nullptr;
    BookSlot() = std::make_unique<dzCARGO>();
    return BookSlot().get();
}

void DeleteCurrentBook() {
    // The destructor runs here and clears the globals that point into the book.
    BookSlot().reset();
}

Tree* CurrentTree() {
    // Null until a book's LoadSettings has run, and again once that book is destroyed.
    return g_tree;
}
ViewSettings* CurrentViewSettings() {
    return g_viewSettings;
}
BookSettings* CurrentBookSettings() {
    return g_bookSettings;
}

} // namespace zl
