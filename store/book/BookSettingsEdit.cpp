/*
 * Carries the book's settings through an edit. From copies the view and book settings, the mail
 * title and address lines and both indicators into a BookSettingsEdit. ApplyBookSettingsEdit first
 * checks that the book has room for the records the edit adds, then writes the edit back: the
 * settings object, the line records synced with the edited lines, the indicator records, and
 * optionally fresh holidays. After saving the view settings, it reloads all settings from the
 * records. Colour cells map onto calendar day types through one table that is read in both
 * directions.
 */
#include "store/book/BookSettingsEdit.h"

#include "lib/ByteOrder.h"
#include "store/book/ShoppingList.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <initializer_list>

namespace zl {
namespace {

// The day types each colour cell writes; the first is the one it is read from.
const std::array<std::initializer_list<int>, kColourCells> kCellDayTypes = {{
    {15, 0, 1, 2, 3, 4}, // 平日
    {5},                 // 土曜
    {6},                 // 日曜
    {8, 7},              // 祝日
    {13},                // 今日
    {14},                // 今月外
    {11},                // 私休日
    {9, 10},             // 行事
}};
// This is the index of the personal holiday cell in the table above, and its colours go to
// weekdays marked off.
constexpr int kPersonalHolidayCell = 6;
constexpr int kWeekdays = 5;
// The indicator body holds the key at 0 and the slot number at 8, and bytes from 24 up to 32 are
// zeroed after each write.
constexpr std::size_t kIndicatorKeyAt = 0;
constexpr std::size_t kIndicatorWhichAt = 8;
constexpr std::size_t kIndicatorZeroFrom = 24;
constexpr std::size_t kIndicatorZeroTo = 32;

std::vector<MailListLine> LinesOf(dzCARGO& book, std::int32_t kind) {
    std::vector<MailListLine> lines;
    for (M_TAG* record : book.GetRecordArray(kind))
        lines.push_back({record, BookShops::GetNamedRecordText(record, kind)});
    return lines;
}

void StoreBookSettings(dzCARGO& book, const BookSettings& settings) {
    const auto bytes = settings.ToBytes();
    // The settings record is found by its value, and when there is none a new object is made.
    M_TAG* record = book.FindRecordByValue(RecordKind::Settings, RecordKind::BookSettingsValue);
    if (record == nullptr)
        book.CreateObject(bytes, RecordKind::Settings, RecordKind::BookSettingsValue);
    else
        book.SetObjectBytes(record, bytes);
}

void StoreMailLines(dzCARGO& book, std::int32_t kind, const std::vector<MailListLine>& lines) {
    // Records that no line refers to are deleted first.
    for (M_TAG* record : book.GetRecordArray(kind)) {
        const bool kept = std::any_of(lines.begin(), lines.end(), [record](const MailListLine& l) {
            return l.record == record;
        });
        if (!kept)
            book.DeleteRecord(record);
    }
    std::vector<M_TAG*> ordered;
    for (const MailListLine& line : lines) {
        if (line.text.empty())
            continue;
        // Text is cut to kShoppingTextLimit units. An existing record is rewritten only when its
        // text differs, and it is given a length one past the text.
        const std::u16string_view text =
            std::u16string_view(line.text).substr(0, kShoppingTextLimit);
        M_TAG* record = line.record;
        if (record == nullptr)
            record = book.CreateNamedRecord(text, kind, 0);
        else if (BookShops::GetNamedRecordText(record, kind) != text)
            record = book.Shops().SetRecordText(record, text,
                                                static_cast<std::int32_t>(text.size()) + 1);
        if (record != nullptr)
            ordered.push_back(record);
    }
    // each goes behind its equals: the book keeps the lines' order
    for (M_TAG* record : ordered)
        book.ResortRecord(record);
}

void StoreIndicator(dzCARGO& book, int which, const IndicatorSetting& setting) {
    // Slot which+1 is used, so the edit's indicators 0 and 1 map to records 1 and 2.
    M_TAG* record = book.IndicatorRecord(which + 1);
    // A missing record is made only for a shown indicator.
    if (record == nullptr) {
        if (!setting.body.shown)
            return;
        std::unique_ptr<M_TAG> made = book.ItemNames().NewDetachedEntry();
        const std::int32_t key = UndatedKey(RecordKind::Indicator);
        made->SetKind(RecordKind::Indicator);
        made->SetSortKey(key);
        std::span<std::uint8_t> body = made->BodyInMemory();
        PutI32(body, kIndicatorKeyAt, key);
        PutU16(body, kIndicatorWhichAt, static_cast<std::uint16_t>(which));
        record = book.AddRecord(std::move(made));
        // The lookup is refreshed so that IndicatorRecord finds the new record from now on.
        book.FindIndicatorRecords();
        if (record == nullptr)
            return;
    }
    const std::span<std::uint8_t> body = ReadRecordBody(record);
    if (body.size() < 64)
        return;
    IndicatorBody written = setting.body;
    written.which = which;
    written.ToBytes(body.first<64>());
    // This runs after ToBytes, so these bytes end up zero whatever ToBytes wrote there.
    std::fill(body.begin() + kIndicatorZeroFrom, body.begin() + kIndicatorZeroTo, 0);
    record->MarkDirty();
}

} // namespace

ColourPairs ColourPairsOf(const BookSettings& settings) {
    ColourPairs pairs;
    for (int cell = 0; cell < kColourCells; ++cell) {
        // Each cell is read from its first day type, so the 祝日 cell takes type 8.
        const auto type = static_cast<std::size_t>(*kCellDayTypes[cell].begin());
        pairs[cell] = {settings.background[type], settings.text[type]};
    }
    return pairs;
}

void ApplyColourPairs(BookSettings& settings, const ColourPairs& pairs, std::uint32_t daysOff) {
    // Every day type of a cell gets its colours, so the 平日 cell sets six types.
    for (int cell = 0; cell < kColourCells; ++cell)
        for (const int type : kCellDayTypes[cell]) {
            settings.background[static_cast<std::size_t>(type)] = pairs[cell].background;
            settings.text[static_cast<std::size_t>(type)] = pairs[cell].text;
        }
    // Only bits 0 to 4 of daysOff are kept. Each marked weekday then takes the personal holiday
    // colours over those the 平日 cell gave it, so with daysOff 0b101, types 0 and 2 change.
    settings.daysOff = 0;
    for (int weekday = 0; weekday < kWeekdays; ++weekday) {
        if ((daysOff & (1u << weekday)) == 0)
            continue;
        settings.daysOff |= 1u << weekday;
        settings.background[static_cast<std::size_t>(weekday)] =
            pairs[kPersonalHolidayCell].background;
        settings.text[static_cast<std::size_t>(weekday)] = pairs[kPersonalHolidayCell].text;
    }
}

BookSettingsEdit BookSettingsEdit::From(dzCARGO& book) {
    BookSettingsEdit edit;
    edit.view = book.GetViewSettings();
    edit.book = book.GetBookSettings();
    edit.titles = LinesOf(book, RecordKind::MailTitle);
    edit.addresses = LinesOf(book, RecordKind::MailAddress);
    // A slot without a record gets a default body showing month expense with its subtree.
    for (int i = 0; i < 2; ++i) {
        if (const auto body = ReadIndicatorBody(book.IndicatorRecord(i + 1))) {
            edit.indicators[static_cast<std::size_t>(i)] = {true, *body};
        } else {
            IndicatorBody fresh;
            fresh.itemId = IndicatorBody::kMonthExpense;
            fresh.which = i;
            fresh.withSubtree = true;
            edit.indicators[static_cast<std::size_t>(i)] = {false, fresh};
        }
    }
    return edit;
}

void ResetHolidays(dzCARGO& book) {
    const dzCARGO::ChangeScope scope(book);
    M_TAG* marker = book.Calendar().GetEventMarker();
    // The walk covers the records after the event marker while their sort key stays negative.
    for (M_TAG* node = marker->next; node != nullptr && node->sortKey < 0;) {
        M_TAG* next = node->next; // the deletion unlinks the node
        const std::int32_t kind = node->kind;
        // Freed records are passed over, and only events of these kinds are deleted before the
        // holiday table is imported again.
        if (!node->IsFree() && (kind == 7 || kind == 8 || kind == 9 || kind == 16))
            book.Calendar().DeleteEvent(node, false);
        node = next;
    }
    book.Calendar().ImportHolidayTable();
}

namespace {

// The records the edit makes beyond those it frees: a settings record
// missing, the blocks of the book settings beyond their chain, new title
// and address lines (less the lines taken away), the indicators shown
// anew (which take fresh slots).
struct RecordsNeeded {
    std::int64_t records = 0;
    std::int64_t freshSlots = 0;
};

// This counts net new records for one list: new non-empty lines minus the records whose line was
// removed. With 3 records, 2 kept and 1 new line, the result is 1 - (3 - 2) = 0, and it can go
// negative.
std::int64_t LinesAdded(dzCARGO& book, std::int32_t kind, const std::vector<MailListLine>& lines) {
    std::int64_t added = 0;
    std::int64_t kept = 0;
    for (const MailListLine& line : lines) {
        if (line.record == nullptr && !line.text.empty())
            ++added;
        else if (line.record != nullptr)
            ++kept;
    }
    return added - (std::ssize(book.GetRecordArray(kind)) - kept);
}

RecordsNeeded RecordsNeededBy(dzCARGO& book, const BookSettingsEdit& edit) {
    RecordsNeeded needed;
    // A missing view settings record counts as one record to make.
    if (book.FindRecordByValue(RecordKind::Settings, RecordKind::ViewSettingsValue) == nullptr)
        ++needed.records;
    const auto bytes = edit.book.ToBytes();
    const std::int64_t blocks =
        std::ssize(ObjectBlockBodies(RecordKind::Settings, bytes, RecordKind::BookSettingsValue));
    // When the book settings object exists, only blocks beyond those it already holds are new;
    // otherwise every block is new.
    if (M_TAG* record =
            book.FindRecordByValue(RecordKind::Settings, RecordKind::BookSettingsValue)) {
        const std::optional<std::vector<std::uint8_t>> held = book.GetObjectStrings(record->id);
        const std::int64_t heldBlocks =
            held ? std::ssize(ObjectBlockBodies(RecordKind::Settings, *held, 0)) : 0;
        needed.records += std::max<std::int64_t>(0, blocks - heldBlocks);
    } else {
        needed.records += blocks;
    }
    // Titles and addresses are summed before clamping, so removed lines in one list offset new
    // lines in the other.
    needed.records +=
        std::max<std::int64_t>(0, LinesAdded(book, RecordKind::MailTitle, edit.titles) +
                                      LinesAdded(book, RecordKind::MailAddress, edit.addresses));
    // A shown indicator with no record needs a fresh slot.
    for (int i = 0; i < 2; ++i)
        if (edit.indicators[static_cast<std::size_t>(i)].body.shown &&
            book.IndicatorRecord(i + 1) == nullptr)
            ++needed.freshSlots;
    return needed;
}

} // namespace

bool ApplyBookSettingsEdit(dzCARGO& book, const BookSettingsEdit& edit) {
    const dzCARGO::ChangeScope scope(book);
    // Room is checked before anything is written, so a book without room is left unchanged and
    // false is returned.
    if (const RecordsNeeded needed = RecordsNeededBy(book, edit);
        !book.HasRoomFor(needed.records, needed.freshSlots))
        return false;
    ViewSettings& view = book.GetViewSettings();
    view = edit.view;
    view.changed = 1;
    // The in-memory settings are set first and then stored as records.
    book.GetBookSettings() = edit.book;
    StoreBookSettings(book, edit.book);
    StoreMailLines(book, RecordKind::MailTitle, edit.titles);
    StoreMailLines(book, RecordKind::MailAddress, edit.addresses);
    for (int i = 0; i < 2; ++i)
        StoreIndicator(book, i, edit.indicators[static_cast<std::size_t>(i)]);
    if (edit.resetHolidays)
        ResetHolidays(book);
    book.SaveViewSettings(true);
    // read back from the records: both blocks published, the year's start worked out
    book.LoadSettings();
    book.PendingChange().settingsChanged = true;
    return true;
}

} // namespace zl
