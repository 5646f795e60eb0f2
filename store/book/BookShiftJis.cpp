/*
 * Converts a book whose texts are stored as narrow (AssignNarrow) text into UTF-16 in place, after
 * copying the book file beside itself under a marked name. ConvertShiftJisBook makes that copy and
 * takes a snapshot of every non-free record. It passes each record to ConvertRecord, which
 * rewrites name fields, turns narrow objects into chained strings, and clears and renumbers ledger
 * fields. It then re-keys balance-adjustment and timed ledger records and saves. Receipt serials
 * restart at zero; NextConversionSerial gives one per distinct ledger date key, tracked in a
 * receipts vector shared across the pass.
 */
#include "store/book/BookItemNames.h"

#include "store/book/dzCargo.h"

#include "store/records/BodyAccess.h"

#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "lib/FilePaths.h"
#include "store/file/SafetyCopy.h"
#include "store/format/DvData.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"

#include <algorithm>

namespace zl {
namespace {
// The copy's name joins the book's directory, base name, this mark and the upper-case extension;
// UniqueFileName then picks a name not yet taken.
constexpr std::u16string_view kCopyMark = u"(ShiftJIS).";
// Shown with the book's path appended when the copy cannot be made, and the conversion stops
// before any record is touched.
constexpr std::u16string_view kCopyFailedMessage =
    u"旧形式の家計簿ファイルのコピーを作成できませんでした。\n家計簿ファイルは変換されていません。"
    u"\n\nfile:";

// Field widths in wide units: names take 20, and the old text records and conversion rules take
// 25. A field of n units spans 2n+2 bytes including its terminator, so 20 units span 42 bytes.
constexpr std::size_t kNameUnits = 20;
constexpr std::size_t kNamedUnits = 25;
// Ledger-body offsets: an old-format entry (flags -1) holds an object id at 20, which is deleted.
// The value at 28 and the statement survive the clear only for an entry marked imported by a 1 at
// 44.
constexpr std::size_t kOldObjectAt = 20;
constexpr std::size_t kKeptAt28 = 28;
constexpr std::size_t kOldImportMarkAt = 44;
// Bytes 16 up to 52 of each ledger body are zeroed before the new flags are written.
constexpr std::size_t kClearFrom = 16;
constexpr std::size_t kClearTo = 52;
// The memo string id sits at 52 in ledger bodies and at 56 in events and institutions; an
// institution also has a text object at 52.
constexpr std::size_t kMemoAt = 52;
constexpr std::size_t kEventMemoAt = 56;
constexpr std::size_t kInstitutionTextAt = 52;
// Both shop group fields are zeroed, so converted shops start in no group.
constexpr std::size_t kShopGroupFlagAt = 56;
constexpr std::size_t kShopGroupAt = 58;
// The low 10 bits of a ledger sort key are a time code. Codes 1 to 1000 are receipt times, and
// balance adjustments are re-keyed with 1020.
constexpr std::int32_t kLastReceiptTimeCode = 1000;
constexpr std::uint32_t kTimeCodeMask = 0x3FF;
constexpr std::uint32_t kBalanceTimeCode = 1020;
// Past this count NextConversionSerial gives 0, and the entry gets no serial.
constexpr std::int32_t kSerialLimit = 2'000'000'000;

// Kinds with one text field at offset 4 of up to 25 units; ConvertRecord also rewrites their body
// length.
bool IsOldTextRecord(std::int32_t kind) {
    return kind == RecordKind::MailTitle || kind == RecordKind::MailAddress ||
           kind == RecordKind::ShoppingLine || kind == RecordKind::StringMarker ||
           kind == RecordKind::TargetMarker;
}

// Holiday kinds through plans, plus month memos and diaries: the name is at 12 and the memo object
// at 56.
bool IsConvertedEvent(std::int32_t kind) {
    return (kind >= RecordKind::NationalHoliday && kind <= RecordKind::Plan) ||
           kind == RecordKind::MonthMemo || kind == RecordKind::Diary;
}

// The narrow text of a field that held `units` wide units, up to its NUL.
std::u16string NarrowField(std::span<const std::uint8_t> body, std::size_t offset,
                           std::size_t units) {
    // Reads at most 2*units+2 bytes, clipped to the body's end and stopped at the first zero byte.
    // For example, units 20 at offset 12 reads bytes 12 to 53.
    const std::size_t end = std::min(body.size(), offset + 2 * units + 2);
    std::string bytes;
    for (std::size_t i = offset; i < end && body[i] != 0; ++i)
        bytes.push_back(static_cast<char>(body[i]));
    return MString().AssignNarrow(bytes).Str();
}

// Rewrites a narrow text field as UTF-16 of at most `units` units; the count.
std::size_t ConvertField(std::span<std::uint8_t> body, std::size_t offset, std::size_t units) {
    const std::u16string text = NarrowField(body, offset, units);
    // The old span, terminator included, is zeroed first so that no narrow bytes are left behind a
    // shorter UTF-16 text.
    std::fill_n(body.begin() + static_cast<std::ptrdiff_t>(offset), 2 * units + 2, 0);
    return PutBodyText(body, offset, text, units);
}

// Uses the object's bytes up to the first zero as narrow text.
std::u16string NarrowBytesText(const std::vector<std::uint8_t>& bytes) {
    std::string narrow;
    for (std::uint8_t b : bytes) {
        if (b == 0)
            break;
        narrow.push_back(static_cast<char>(b));
    }
    return MString().AssignNarrow(narrow).Str();
}

} // namespace

std::int32_t BookItemNames::NextConversionSerial() {
    // The serial lives in the view settings and is marked changed, so it is saved with them.
    ViewSettings& view = book_.GetViewSettings();
    if (view.receiptSerial >= kSerialLimit)
        return 0;
    ++view.receiptSerial;
    view.changed = 1;
    return view.receiptSerial;
}

bool BookItemNames::ConvertShiftJisBook() {
    // Keeps the whole conversion a single change to the book.
    const dzCARGO::ChangeScope scope(book_);
    const std::u16string book = book_.BookPath().Str();
    std::u16string copy = PathDirPart(book) + PathBaseName(book).value_or(u"") +
                          std::u16string(kCopyMark) + PathExtUpper(book).value_or(u"");
    const std::optional<std::u16string> target = UniqueFileName(MString(copy));
    // The file is flushed before copying so the copy holds what is in memory; a failure in naming,
    // flushing or copying returns false with no record converted.
    if (!target || !book_.BookFile().Flush() || !CopyFileAtomically(book_.BookFile(), *target)) {
        book_.GetPrompts().Tell(std::u16string(kCopyFailedMessage) + book);
        return false;
    }
    // Restarting at 0 makes the first converted receipt get serial 1.
    book_.GetViewSettings().receiptSerial = 0;
    book_.GetViewSettings().changed = 1;

    // The nodes are collected first, because conversion creates strings and deletes objects while
    // it runs. Walking the live list could skip or revisit records.
    std::vector<M_TAG*> nodes;
    for (M_TAG* n = records_.Head()->next; n != nullptr; n = n->next)
        if (!n->IsFree())
            nodes.push_back(n);
    std::vector<std::pair<PackedDate, std::int32_t>> receipts;
    for (M_TAG* node : nodes)
        ConvertRecord(node, receipts);
    for (M_TAG* node : nodes) {
        // The first pass can free nodes (deleted objects), so those are skipped here.
        if (node->IsFree())
            continue;
        const auto key = static_cast<std::uint32_t>(node->sortKey);
        const bool balance = node->kind == BookAccounts::kBalanceAdjustItemId;
        const bool timed = IsLedgerKind(node->kind) && (key & kTimeCodeMask) != 0;
        if (!balance && !timed)
            continue;
        // The time code is cleared from the key, and balance adjustments get 1020 in its place.
        // For example, a key with low bits 5 ends with low bits 0. The new key goes into both the
        // sort key and the body's first four bytes before the record is resorted.
        const std::uint32_t date = (key & ~kTimeCodeMask) | (balance ? kBalanceTimeCode : 0);
        node->SetSortKey(static_cast<std::int32_t>(date));
        if (std::span<std::uint8_t> body = ReadFullBody(node); !body.empty())
            PutU32(body, 0, date);
        book_.ResortRecord(node);
    }
    // The view settings are saved first; the result of the book save is what the caller gets.
    book_.SaveViewSettings(false);
    return book_.SaveBook(true);
}

void BookItemNames::ConvertRecord(M_TAG* node,
                                  std::vector<std::pair<PackedDate, std::int32_t>>& receipts) {
    const std::span<std::uint8_t> body = ReadFullBody(node);
    // A record without a body is left as it is and not marked dirty.
    if (body.empty())
        return;
    // A narrow object rewritten as a chained string in its place.
    auto convertObject = [&](std::size_t offset) {
        // Id 0 means no object. When the object's strings can be read, they become one new string
        // whose id replaces the old one, and the object is deleted. When they cannot, the field
        // becomes 0 and the object stays.
        const std::int32_t id = GetI32(body, offset);
        if (id == 0)
            return;
        const std::optional<std::vector<std::uint8_t>> bytes = book_.GetObjectStrings(id);
        std::int32_t newId = 0;
        if (bytes) {
            M_TAG* string = book_.CreateString(NarrowBytesText(*bytes));
            newId = string != nullptr ? string->id : 0;
            book_.DeleteObjectById(id);
        }
        PutI32(body, offset, newId);
    };
    const std::int32_t kind = node->kind;
    if (IsConvertedEvent(kind)) {
        ConvertField(body, 12, kNameUnits);
        convertObject(kEventMemoAt);
    } else if ((kind >= RecordKind::CashAccount && kind <= RecordKind::InvestmentAccount) ||
               kind == RecordKind::PrivateItem) {
        ConvertField(body, 12, kNameUnits);
    } else if (kind == RecordKind::Institution) {
        ConvertField(body, 4, kNameUnits);
        convertObject(kEventMemoAt);
        convertObject(kInstitutionTextAt);
    } else if (IsOldTextRecord(kind)) {
        const std::size_t length = ConvertField(body, 4, kNamedUnits);
        // The body length becomes the unit count plus the terminator, so a 7-unit text gives 8.
        PutI32(body, kBodyLengthOffset, static_cast<std::int32_t>(length + 1));
    } else if (kind == RecordKind::Shop) {
        ConvertField(body, 4, kNameUnits);
        PutU16(body, kShopGroupFlagAt, 0);
        PutU16(body, kShopGroupAt, 0);
    } else if (kind == RecordKind::FixedCharge) {
        PutI32(body, DvData::kFlagsAt, DvData::kFixedCharge);
    } else if (kind == RecordKind::ConversionRule) {
        // A -1 at offset 4 leaves that field unconverted.
        if (GetI32(body, 4) != -1)
            ConvertField(body, 4, kNamedUnits);
    } else if (IsLedgerKind(kind)) {
        const std::int32_t oldFlags = GetI32(body, DvData::kFlagsAt);
        std::int32_t flags = oldFlags;
        const std::int32_t statement = GetI32(body, DvData::kStatementAt);
        const std::int32_t kept28 = GetI32(body, kKeptAt28);
        bool keepStatement = false;
        // Old-format entry: its object is deleted and it becomes plain, or imported when 44 holds
        // 1. Only an imported entry gets its statement and the value at 28 written back after the
        // clear.
        if (oldFlags == -1) {
            book_.DeleteObjectById(GetI32(body, kOldObjectAt));
            flags = DvData::kPlain;
            if (GetI32(body, kOldImportMarkAt) == 1) {
                flags = DvData::kImported;
                keepStatement = true;
            }
        }
        const auto date = static_cast<PackedDate>(node->sortKey);
        // Day 0 with a non-zero year means a budget entry, which overrides any flags set above.
        if (DateDay(date) == 0 && DateYear(date) != 0)
            flags = DvData::kBudget;
        std::fill(body.begin() + kClearFrom, body.begin() + kClearTo, 0);
        PutI32(body, DvData::kFlagsAt, flags);
        if (keepStatement) {
            PutI32(body, DvData::kStatementAt, statement);
            PutI32(body, kKeptAt28, kept28);
        }
        const auto timeCode = static_cast<std::int32_t>(date & kTimeCodeMask);
        std::int32_t serial = 0;
        // Entries with the same full key and a receipt time code share one serial. The first D|3
        // seen gets the next serial n, each later D|3 reuses n, and a later D|4 gets n+1.
        if (timeCode >= 1 && timeCode <= kLastReceiptTimeCode &&
            kind != BookAccounts::kBalanceAdjustItemId) {
            const auto found = std::find_if(receipts.begin(), receipts.end(),
                                            [&](const auto& r) { return r.first == date; });
            if (found != receipts.end()) {
                serial = found->second;
            } else {
                serial = NextConversionSerial();
                receipts.emplace_back(date, serial);
            }
        }
        PutI32(body, DvData::kReceiptSerialAt, serial);
        if (const std::int32_t memoId = GetI32(body, kMemoAt); memoId != 0) {
            if (M_TAG* memo = book_.FindStringRecord(memoId); memo != nullptr) {
                // The memo's first block is read as narrow text from offset 4 and stored again;
                // the id that ReplaceString returns is written back, since it can differ.
                const std::span<std::uint8_t> memoBody = ReadFullBody(memo);
                const std::u16string text = memoBody.empty()
                                                ? std::u16string()
                                                : NarrowField(memoBody, 4, kStringBlockUnits - 1);
                if (const std::optional<std::int32_t> stored = book_.ReplaceString(memoId, text))
                    PutI32(body, kMemoAt, *stored);
            }
        }
    } else {
        // Other kinds are untouched and not marked dirty.
        return;
    }
    node->MarkDirty();
}

} // namespace zl
