#pragma once

#include "import/StatementReaders.h"
#include "lib/Csv.h"

#include <string>

namespace zl {

// The lines of a CSV statement, counted from 1, each checked against the
// line limit of a statement. `encoding` as the user chose it; 自動判定 (0)
// reads a file of UTF-8 as UTF-8 (ChosenOrGuessedEncoding).
class StatementLines {
public:
    StatementLines(ByteStream& stream, int encoding)
        : stream_(stream), encoding_(ChosenOrGuessedEncoding(stream, encoding)) {}

    // Reads and splits the next line; false at the end and for a line that
    // is too long (Fault() then tells).
    bool Next();
    // Skips the next line unread; false at the end or for a cut line.
    bool Skip();
    int Line() const { return line_; }
    CWord& Word() { return word_; }
    const CWord& Word() const { return word_; }
    // 0, or the result that ends the read (a line too long).
    int Fault() const { return fault_; }

private:
    ByteStream& stream_;
    int encoding_;
    CWord word_;
    int line_ = 0;
    int fault_ = 0;
};

// "12行目".
std::u16string LinePlace(int line);

// Marks the row faulty for a reason; several reasons are joined.
void AddRowFault(StatementRow& row, int fault, std::u16string_view reason);
// The reasons of the readers.
std::u16string DateFault(std::u16string_view text);
std::u16string AmountRangeFault(std::u16string_view text);

// Reads a row's date text: the date and its shown form when it is a
// statement date of those years, else the text as it is and the row's date
// fault. False when the date was refused.
bool ReadRowDate(std::u16string_view text, StatementRow& row, StatementYears years);

} // namespace zl
