#pragma once

#include "store/format/RecordBodies.h"

#include <cstdint>
#include <span>
#include <string>

namespace zl {

// The body of an institution (kind 47): a bank or card company whose
// statements the import reads, with the layout of its CSV files. Columns are
// numbered from 0; kNoColumn means none.
struct InstitutionRecord {
    static constexpr std::size_t kNameOffset = 4;
    static constexpr std::size_t kNameUnits = 20;
    static constexpr std::size_t kOriginOffset = 46;
    static constexpr std::size_t kStartRowOffset = 47;
    static constexpr std::size_t kTypeOffset = 48;
    static constexpr std::size_t kColumnsOffset = 49;
    static constexpr std::size_t kHomeUrlOffset = 52;
    static constexpr std::size_t kLoginUrlOffset = 56;

    static constexpr std::uint8_t kBuiltInBank = '*';
    static constexpr std::uint8_t kBuiltInCard = '+';
    static constexpr std::uint8_t kUserMade = '(';

    static constexpr int kOfx = 0;
    static constexpr int kCsv = 1;
    // The date form whose year, month and day stand in three columns.
    static constexpr int kDateInThreeColumns = 2;
    static constexpr int kNoColumn = 15;

    std::u16string name;
    std::uint8_t origin = 0;
    // Lines before the first data line, minus one (-1: data from line 1).
    std::int8_t startRow = 0;
    int fileType = kOfx;
    int dateForm = 0;
    int dateColumn = 0;
    int description1Column = 0;
    int description2Column = 0;
    int depositColumn = 0;
    int withdrawalColumn = 0;
    int balanceColumn = 0;
    std::int32_t homeUrlId = 0;
    std::int32_t loginUrlId = 0;

    bool IsBuiltIn() const { return origin == kBuiltInBank || origin == kBuiltInCard; }
    bool IsCsv() const { return fileType == kCsv; }
    // Lines the CSV reader skips before the data (never below 0).
    int LinesToSkip() const { return startRow + 1 > 0 ? startRow + 1 : 0; }
    // The description-2 column, when there is one (0 and 15 both mean none).
    bool HasDescription2() const { return description2Column >= 1 && description2Column <= 14; }

    // The name is cut to 20 units, never inside a surrogate pair.
    RecordBody ToBytes() const;
    static InstitutionRecord FromBytes(std::span<const std::uint8_t> body);
};

} // namespace zl
