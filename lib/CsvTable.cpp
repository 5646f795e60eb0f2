/*
 * Builds a CSV file image from rows of UTF-16 text. Each field has its line breaks turned into CR
 * LF, is quoted by MString::CsvQuoted, converted to UTF-8 and joined to the others by commas. The
 * byte-order mark comes first.
 */
#include "lib/CsvTable.h"

#include "lib/MString.h"
#include "lib/TextEncoding.h"

namespace zl {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// Every line break of the text as CR LF.
std::u16string WithCrLf(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit == u'\r' || unit == u'\n') {
            // A CR LF pair counts as one break, but a lone CR or LF becomes a pair of its own, so
            // "a\n\rb" gets two breaks.
            out += u"\r\n";
            if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

} // namespace

std::string CsvTableBytes(const std::vector<std::vector<std::u16string>>& rows) {
    std::string bytes = kUtf8Bom;
    for (const std::vector<std::u16string>& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            if (column > 0)
                bytes += ',';
            bytes += ToUtf8(MString(WithCrLf(row[column])).CsvQuoted().Str());
        }
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace zl
