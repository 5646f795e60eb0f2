#pragma once

#include <string>
#include <vector>

namespace zl {

// The bytes of a table as a CSV file: the UTF-8 byte-order mark, then one
// line per row, its fields made CSV fields (MString::CsvQuoted) and joined
// by commas, each line ended with CR LF. A line break inside a field (CR,
// LF or CR LF) is written as CR LF, inside the field's quotes.
std::string CsvTableBytes(const std::vector<std::vector<std::u16string>>& rows);

} // namespace zl
