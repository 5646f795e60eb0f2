/*
 * Packs an institution record into a record body and reads it back; the date form, file type and
 * six column numbers share bytes as pairs of four-bit values, while the name and the two URL
 * string ids are stored whole.
 */
#include "store/format/InstitutionRecord.h"

#include "lib/ByteOrder.h"
#include "store/format/RecordKind.h"

namespace zl {
namespace {
// Each value keeps only its low four bits: Nibbles(2, 5) is 0x25 and High and Low give 2 and 5
// back, while 17 would be stored as 1.
std::uint8_t Nibbles(int high, int low) {
    return static_cast<std::uint8_t>(((high & 0x0F) << 4) | (low & 0x0F));
}
int High(std::uint8_t byte) {
    return byte >> 4;
}
int Low(std::uint8_t byte) {
    return byte & 0x0F;
}
} // namespace

RecordBody InstitutionRecord::ToBytes() const {
    RecordBody body{};
    // The kind word is written here, but FromBytes does not read it.
    PutI32(body, 0, RecordKind::Institution);
    PutBodyText(body, kNameOffset, name, kNameUnits);
    body[kOriginOffset] = origin;
    // startRow goes in as one byte and comes back signed, so -1 is stored as 0xFF and read as -1;
    // values above 127 come back negative.
    body[kStartRowOffset] = static_cast<std::uint8_t>(startRow);
    body[kTypeOffset] = Nibbles(dateForm, fileType);
    body[kColumnsOffset] = Nibbles(description1Column, dateColumn);
    body[kColumnsOffset + 1] = Nibbles(depositColumn, withdrawalColumn);
    body[kColumnsOffset + 2] = Nibbles(description2Column, balanceColumn);
    PutI32(body, kHomeUrlOffset, homeUrlId);
    PutI32(body, kLoginUrlOffset, loginUrlId);
    return body;
}

InstitutionRecord InstitutionRecord::FromBytes(std::span<const std::uint8_t> body) {
    InstitutionRecord record;
    record.name = BodyText(body, kNameOffset, kNameUnits);
    record.origin = body[kOriginOffset];
    record.startRow = static_cast<std::int8_t>(body[kStartRowOffset]);
    record.fileType = Low(body[kTypeOffset]);
    record.dateForm = High(body[kTypeOffset]);
    record.dateColumn = Low(body[kColumnsOffset]);
    record.description1Column = High(body[kColumnsOffset]);
    record.depositColumn = High(body[kColumnsOffset + 1]);
    record.withdrawalColumn = Low(body[kColumnsOffset + 1]);
    record.description2Column = High(body[kColumnsOffset + 2]);
    record.balanceColumn = Low(body[kColumnsOffset + 2]);
    record.homeUrlId = GetI32(body, kHomeUrlOffset);
    record.loginUrlId = GetI32(body, kLoginUrlOffset);
    return record;
}

} // namespace zl
