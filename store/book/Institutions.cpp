/*
 * Creates, edits, reads and deletes the book's institution records. Adds and saves convert the
 * record's body to an InstitutionRecord with FromBytes, change it, and write it back whole through
 * Store, which marks the record dirty. Every add, save and delete queues the record's id in the
 * book's pending change as added, changed or removed. Address texts live in the book's string
 * store, and a body keeps only their ids. The built-in table gives each of ten institutions a
 * name, origin, start row, four layout bytes and an address.
 */
#include "store/book/Institutions.h"

#include "lib/ByteOrder.h"
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"

#include <algorithm>

namespace zl {
namespace {
// clang-format off
constexpr BuiltInInstitution kBuiltIn[] = {
    {u"ゆうちょ銀行",      '*', 7,  {0x11, 0x40, 0x23, 0x56}, u"https://www.jp-bank.japanpost.jp/"},
    {u"三菱UFJ銀行",       '*', 0,  {0x01, 0x20, 0x43, 0xF5}, u"https://www.bk.mufg.jp/"},
    {u"三井住友銀行",      '*', 0,  {0x01, 0x30, 0x21, 0xF4}, u"https://www.smbc.co.jp/"},
    {u"みずほ銀行",        '*', 10, {0x01, 0x41, 0x32, 0xFF}, u"https://www.mizuhobank.co.jp/"},
    {u"楽天銀行",          '*', 0,  {0x11, 0x30, 0x11, 0xF2}, u"https://www.rakuten-bank.co.jp/"},
    {u"PayPay銀行",        '*', 0,  {0x21, 0x70, 0x98, 0xFA}, u"https://www.paypay-bank.co.jp/"},
    {u"住信SBIネット銀行", '*', 0,  {0x01, 0x10, 0x32, 0x54}, u"https://www.netbk.co.jp/"},
    {u"ソニー銀行",        '*', 0,  {0x31, 0x10, 0x34, 0x25}, u"https://sonybank.net/"},
    {u"新生銀行",          '*', 8,  {0x01, 0x20, 0x43, 0x15}, u"https://www.sbishinseibank.co.jp/"},
    {u"楽天カード",        '+', 0,  {0x01, 0x10, 0xF7, 0xFF}, u"https://www.rakuten-card.co.jp/"},
};
// clang-format on

} // namespace

// The name goes into its fixed-width field, the origin and start row into single bytes, and the
// four layout bytes from the type offset on. Every other byte stays zero, so both address ids
// start as 0.
RecordBody BuiltInInstitution::Body() const {
    const BuiltInInstitution& row = *this;
    RecordBody body{};
    PutI32(body, 0, RecordKind::Institution);
    PutBodyText(body, InstitutionRecord::kNameOffset, row.name, InstitutionRecord::kNameUnits);
    body[InstitutionRecord::kOriginOffset] = row.origin;
    body[InstitutionRecord::kStartRowOffset] = static_cast<std::uint8_t>(row.startRow);
    std::copy(row.layout.begin(), row.layout.end(), body.begin() + InstitutionRecord::kTypeOffset);
    return body;
}

namespace {

// The stored nibble of a 1-based column choice (0: none).
int ColumnNibble(int oneBased) {
    // Choices 1..15 become 0..14. A choice of 0 (none) gives -1 and 16 gives 15; both lie outside
    // that range and become kNoColumn.
    const int column = oneBased - 1;
    return column >= 0 && column <= 14 ? column : InstitutionRecord::kNoColumn;
}

// The whole serialized body is copied over the stored one, so every field of the InstitutionRecord
// is written, not only the changed ones.
void Store(M_TAG* record, const InstitutionRecord& institution) {
    const RecordBody bytes = institution.ToBytes();
    std::copy(bytes.begin(), bytes.end(), ReadFullBody(record).begin());
    record->MarkDirty();
}
} // namespace

std::span<const BuiltInInstitution> BuiltInInstitutions() {
    return kBuiltIn;
}

int AddDefaultInstitutions(dzCARGO& book) {
    int added = 0;
    for (const BuiltInInstitution& row : kBuiltIn) {
        const RecordBody body = row.Body();
        M_TAG* record = book.CreateUndatedRecord(RecordKind::Institution, body);
        // A failed creation stops the loop, so the rows after it are not added, and the returned
        // count tells how many were.
        if (record == nullptr || ReadFullBody(record).empty())
            break;
        InstitutionRecord institution = InstitutionRecord::FromBytes(ReadFullBody(record));
        // Two separate strings with the same text are created. Either id stays 0 when its string
        // cannot be created.
        if (M_TAG* home = book.CreateString(row.address))
            institution.homeUrlId = home->id;
        if (M_TAG* login = book.CreateString(row.address))
            institution.loginUrlId = login->id;
        Store(record, institution);
        book.PendingChange().added.push_back(record->id);
        ++added;
    }
    return added;
}

std::vector<M_TAG*> InstitutionRecords(dzCARGO& book) {
    return book.GetRecordRun(RecordKind::Institution);
}

std::optional<InstitutionRecord> ReadInstitution(M_TAG* record) {
    if (record == nullptr || record->kind != RecordKind::Institution)
        return std::nullopt;
    const std::span<std::uint8_t> body = ReadFullBody(record);
    if (body.empty())
        return std::nullopt;
    return InstitutionRecord::FromBytes(body);
}

std::u16string InstitutionAddress(dzCARGO& book, const InstitutionRecord& institution) {
    return institution.loginUrlId != 0 ? book.GetString(institution.loginUrlId) : std::u16string();
}

M_TAG* SaveInstitution(dzCARGO& book, M_TAG* record, const InstitutionEdit& edit) {
    if (edit.name.empty())
        return nullptr;
    const bool created = record == nullptr;
    const std::optional<InstitutionRecord> before =
        created ? std::nullopt : ReadInstitution(record);
    // The stored address id lets StringBlocksToAdd count what replacing that string needs; a new
    // record has none.
    const std::int32_t addressId = before ? before->loginUrlId : 0;
    // The record and its address are had before either is written.
    if (!book.HasRoomFor((created ? 1 : 0) + book.StringBlocksToAdd(addressId, edit.address)))
        return nullptr;
    if (created) {
        const RecordBody zero{};
        record = book.CreateUndatedRecord(RecordKind::Institution, zero);
    }
    // The record is read back after creating, so a failed creation (a null record) ends here with
    // null.
    std::optional<InstitutionRecord> read = ReadInstitution(record);
    if (!read)
        return nullptr;
    InstitutionRecord institution = *read;
    institution.name = edit.name;
    // An empty address leaves the stored id. When ReplaceString gives no id, the old id is kept as
    // well.
    if (!edit.address.empty()) {
        if (const std::optional<std::int32_t> stored =
                book.ReplaceString(institution.loginUrlId, edit.address))
            institution.loginUrlId = *stored;
    }
    if (edit.csv) {
        institution.fileType = InstitutionRecord::kCsv;
        // The line before the data is 1-based and stored 0-based: startLine 3 gives 2, and the
        // default -1 gives -2. The clamp keeps the value within a signed byte.
        institution.startRow = static_cast<std::int8_t>(std::clamp(edit.startLine - 1, -128, 127));
        using Column = InstitutionEdit::Column;
        institution.dateColumn = ColumnNibble(edit.columns[Column::kDate]);
        institution.description1Column = ColumnNibble(edit.columns[Column::kDescription1]);
        institution.description2Column = ColumnNibble(edit.columns[Column::kDescription2]);
        institution.depositColumn = ColumnNibble(edit.columns[Column::kDeposit]);
        institution.withdrawalColumn = ColumnNibble(edit.columns[Column::kWithdrawal]);
        institution.balanceColumn = ColumnNibble(edit.columns[Column::kBalance]);
    } else {
        // OFX needs no column layout, so every column, the start row and the date form are zeroed.
        institution.fileType = InstitutionRecord::kOfx;
        institution.dateForm = 0;
        institution.startRow = 0;
        institution.dateColumn = institution.description1Column = 0;
        institution.description2Column = institution.depositColumn = 0;
        institution.withdrawalColumn = institution.balanceColumn = 0;
    }
    if (institution.origin == 0)
        institution.origin = InstitutionRecord::kUserMade;
    Store(record, institution);
    (created ? book.PendingChange().added : book.PendingChange().changed).push_back(record->id);
    return record;
}

bool DeleteInstitution(dzCARGO& book, M_TAG* record) {
    if (!ReadInstitution(record))
        return false;
    // The id is taken before deletion, while the record can still be read.
    const std::int32_t id = record->id;
    if (!book.DeleteRecord(record))
        return false;
    book.PendingChange().removed.push_back(id);
    return true;
}

} // namespace zl
