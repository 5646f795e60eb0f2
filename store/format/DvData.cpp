/*
 * Converts a 64-byte ledger entry body to and from the DvData fields, using one list of word
 * offsets for both directions so reading and writing cannot place a field differently.
 */
#include "store/format/DvData.h"

#include "lib/ByteOrder.h"

#include <algorithm>

namespace zl {
namespace {
// The word fields at their offsets; 28..35 and 40..47 are byte runs.
template <typename Entry, typename Visit> void ForEachWord(Entry& e, Visit visit) {
    // Entry is a template so ToBytes can pass a const entry and FromBytes a writable one, the
    // visitor taking a value or a reference.
    visit(DvData::kItemAt, e.itemId);
    visit(DvData::kShopAt, e.shopId);
    visit(DvData::kAccountAt, e.accountId);
    visit(DvData::kFlagsAt, e.entryFlags);
    visit(DvData::kTagAt, e.tagId);
    visit(DvData::kStatementAt, e.statementWord);
    visit(DvData::kReceiptSerialAt, e.receiptSerial);
    visit(DvData::kIncludedTaxAt, e.includedTax);
    visit(DvData::kMemoAt, e.memoId);
    visit(DvData::kQuantityAt, e.quantity);
    visit(DvData::kAmountAt, e.amount);
}
} // namespace

std::array<std::uint8_t, DvData::kSize> DvData::ToBytes() const {
    std::array<std::uint8_t, kSize> b{};
    PutU32(b, kDateAt, date);
    ForEachWord(*this, [&](std::size_t at, std::int32_t v) { PutI32(b, at, v); });
    // The byte runs at 28..35 and 40..47 are copied as they are, so a read and rewrite gives them
    // back unchanged.
    std::copy(reserved28.begin(), reserved28.end(), b.begin() + 28);
    std::copy(extra40.begin(), extra40.end(), b.begin() + 40);
    return b;
}

DvData DvData::FromBytes(std::span<const std::uint8_t, kSize> bytes) {
    DvData e;
    e.date = GetU32(bytes, kDateAt);
    ForEachWord(e, [&](std::size_t at, std::int32_t& v) { v = GetI32(bytes, at); });
    std::copy_n(bytes.begin() + 28, 8, e.reserved28.begin());
    std::copy_n(bytes.begin() + 40, 8, e.extra40.begin());
    return e;
}

} // namespace zl
