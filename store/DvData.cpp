/*
 * Converts a DvData entry to and from its fixed-size byte image. The date is an unsigned word at
 * offset 0. Eleven signed words sit at the offsets ForEachWord lists, and two 8-byte runs at 28
 * and 40 are copied raw. Both directions go through the same ForEachWord table, so they cannot
 * disagree on an offset.
 */
#include "store/DvData.h"

#include "lib/ByteOrder.h"

#include <algorithm>

namespace zl {
namespace {
// The word fields at their offsets; 28..35 and 40..47 are byte runs.
template <typename Entry, typename Visit> void ForEachWord(Entry& e, Visit visit) {
    // Visit receives each field by reference, so a single table serves both reading and writing.
    visit(4, e.itemId);
    visit(8, e.shopId);
    visit(12, e.accountId);
    visit(16, e.entryFlags);
    visit(20, e.tagId);
    visit(24, e.statementWord);
    visit(36, e.receiptSerial);
    visit(48, e.includedTax);
    visit(52, e.memoId);
    visit(56, e.quantity);
    visit(60, e.amount);
}
} // namespace

std::array<std::uint8_t, DvData::kSize> DvData::ToBytes() const {
    // Value-initialised, so any byte no field covers stays zero.
    std::array<std::uint8_t, kSize> b{};
    PutU32(b, 0, date);
    ForEachWord(*this, [&](std::size_t at, std::int32_t v) { PutI32(b, at, v); });
    std::copy(reserved28.begin(), reserved28.end(), b.begin() + 28);
    std::copy(extra40.begin(), extra40.end(), b.begin() + 40);
    return b;
}

DvData DvData::FromBytes(std::span<const std::uint8_t, kSize> bytes) {
    DvData e;
    // The date is read as unsigned and every other word as signed, matching ToBytes.
    e.date = GetU32(bytes, 0);
    ForEachWord(e, [&](std::size_t at, std::int32_t& v) { v = GetI32(bytes, at); });
    std::copy_n(bytes.begin() + 28, 8, e.reserved28.begin());
    std::copy_n(bytes.begin() + 40, 8, e.extra40.begin());
    return e;
}

} // namespace zl
