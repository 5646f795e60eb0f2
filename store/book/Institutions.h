#pragma once

#include "store/format/InstitutionRecord.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

class dzCARGO;
class M_TAG;

// One institution the program knows from the start.
struct BuiltInInstitution {
    std::u16string_view name;
    std::uint8_t origin;
    std::int8_t startRow;
    std::array<std::uint8_t, 4> layout; // body bytes 48 to 51
    std::u16string_view address;

    // The record's body, without its address ids.
    RecordBody Body() const;
    InstitutionRecord Record() const { return InstitutionRecord::FromBytes(Body()); }
};

// The ten built-in institutions, in the order a new book lists them.
std::span<const BuiltInInstitution> BuiltInInstitutions();

// Adds the built-in institutions to the book, each with its address stored
// as both home page and login page; the number added (fewer when the book
// is full).
int AddDefaultInstitutions(dzCARGO& book);

// The book's institutions in list order.
std::vector<M_TAG*> InstitutionRecords(dzCARGO& book);

// The institution's body; nullopt when the record is none or has no body.
std::optional<InstitutionRecord> ReadInstitution(M_TAG* record);

// The login-page address that the lists show and open; empty when none.
std::u16string InstitutionAddress(dzCARGO& book, const InstitutionRecord& institution);

// What the settings dialog saves: the name, the address, and for a CSV
// institution the line just before the data (1-based; 0 none) and the
// columns by row (date, description 1, description 2, deposit, withdrawal,
// balance), each 1-based with 0 for none.
struct InstitutionEdit {
    enum Column { kDate, kDescription1, kDescription2, kDeposit, kWithdrawal, kBalance };
    std::u16string name;
    std::u16string address;
    bool csv = true;
    int startLine = -1;
    std::array<int, 6> columns{};
};

// Writes the edit into the record, or into a new institution (record null):
// the name (cut to 20 units); the address when one is given (an empty one
// keeps the stored address); for CSV the start line and the columns (a
// column outside 1 to 15 becomes none), for OFX no layout. The stored date
// form is kept. A record without an origin becomes the user's own. The
// record, or null when the name is empty or the book cannot take a new one.
M_TAG* SaveInstitution(dzCARGO& book, M_TAG* record, const InstitutionEdit& edit);

// Deletes an institution with its address texts.
bool DeleteInstitution(dzCARGO& book, M_TAG* record);

} // namespace zl
