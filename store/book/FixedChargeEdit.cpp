/*
 * Turns a saved entry into a fixed charge inside one change scope of the book. The entry body is
 * read, the record's kind and value are set, and the switches are written into the body's extra
 * bytes and the quantity's sign. The body is then written back and the quantity mirrored in the
 * record's third key.
 */
#include "store/book/FixedChargeEdit.h"

#include "store/book/dzCargo.h"
#include "store/format/FixedChargeRecord.h"
#include "store/records/BodyAccess.h"

#include <cstdlib>

namespace zl {

bool StoreFixedChargeSwitches(dzCARGO& book, M_TAG& record, const FixedChargeSwitches& switches) {
    const dzCARGO::ChangeScope scope(book);
    std::optional<DvData> body = ReadEntryBody(&record);
    if (!body)
        return false;
    record.SetKind(RecordKind::FixedCharge);
    record.SetValue(body->itemId);
    body->entryFlags = DvData::kFixedCharge;
    body->statementWord = record.sortKey;
    const std::int32_t magnitude = std::abs(body->quantity);
    body->quantity = switches.estimate ? -magnitude : magnitude;
    constexpr std::size_t kExtraAt = 40;
    // FixedCharge offsets are absolute body offsets, and extra40 begins at body offset 40.
    auto byteAt = [&body](std::size_t offset) -> std::uint8_t& {
        return body->extra40[offset - kExtraAt];
    };
    byteAt(FixedCharge::kAmountKindAt) = switches.estimate ? 0 : 1;
    byteAt(FixedCharge::kHolidayShiftAt) = static_cast<std::uint8_t>(switches.holidayShift);
    if (switches.setActive)
        byteAt(FixedCharge::kActiveAt) = 1;
    byteAt(FixedCharge::kAutomaticAt) = switches.automatic ? 1 : 0;
    WriteEntryBody(record, *body);
    record.SetKey3(body->quantity);
    record.MarkDirty();
    return true;
}

} // namespace zl
