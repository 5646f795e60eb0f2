/*
 * Checks CsvTableBytes, which turns rows of UTF-16 fields into UTF-8 CSV bytes. The output starts
 * with a byte-order mark, quotes fields where needed and ends every row with CR LF. The second
 * test feeds those bytes to the test CSV record reader and expects the table back. The one
 * difference is that line breaks inside a field return as CR LF.
 */
#include "lib/CsvTable.h"

#include "tests/support/CsvRecords.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

using Table = std::vector<std::vector<std::u16string>>;

TEST(CsvTableBytes, MarkFieldsAndLineEnds) {
    struct Case {
        std::u16string field;
        std::string written;
    };
    // clang-format off
    const Case cases[] = {
        {u"食費", "\xE9\xA3\x9F\xE8\xB2\xBB"},
        {u"", ""},
        {u"1,200 ", "\"1,200 \""},             // amounts of 1,000 and more are quoted
        {u"800 ", "800 "},                     // the trailing blank stays
        {u"say \"hi\"", "\"say \"\"hi\"\"\""},
        {u"a\nb", "\"a\r\nb\""},               // every line break is CR LF, quoted
        {u"a\r\nb", "\"a\r\nb\""},
        {u"a\rb", "\"a\r\nb\""},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each field is the second of a two-field row, so the row reads: mark, "x,", the written
        // form, then CR LF.
        EXPECT_EQ(CsvTableBytes({{u"x", c.field}}), "\xEF\xBB\xBF"
                                                    "x," +
                                                        c.written + "\r\n")
            << std::string(c.written);
    }
    // An empty table is the mark alone, with no line end. Two rows are simply joined, each ending
    // in CR LF.
    EXPECT_EQ(CsvTableBytes({}), "\xEF\xBB\xBF");
    EXPECT_EQ(CsvTableBytes({{u"a", u"b"}, {u"c", u"d"}}), "\xEF\xBB\xBF"
                                                           "a,b\r\nc,d\r\n");
}

TEST(CsvTableBytes, TheCsvReaderReadsEveryFieldBack) {
    const Table table{
        {u"番号", u"日付", u"メモ"},
        {u"1", u"05/03", u"米, 味噌 \"特売\""},
        {u"2", u"05/10", u"一行目\n二行目\r\n三行目"},
        {u"3", u"", u"\"\""},
    };
    Table expected = table;
    // The bare LF between the first two lines was written as CR LF, so that is what is read back.
    expected[2][2] = u"一行目\r\n二行目\r\n三行目";
    EXPECT_EQ(test::ReadCsvRecords(CsvTableBytes(table)), expected);
}

} // namespace
} // namespace zl
