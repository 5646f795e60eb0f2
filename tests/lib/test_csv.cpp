/*
 * Tests the line splitter CSV and the file reader CWord. CSV::Split turns one decoded line into
 * fields, handling quotes, tab mode and the line end. CWord::ReadLine pulls bytes from a
 * ByteStream, takes the encoding from a byte-order mark or a default, decodes the bytes and splits
 * each line the same way. FieldsOf copies the fields out of either class so that whole lines
 * compare as vectors. ReadAll calls ReadLine until it returns nothing and collects every line of a
 * byte string. Further cases check CR detection, cut lines, chunked file reads, lenient CP932
 * decoding and how far ChosenOrGuessedEncoding reads before it decides.
 */
#include "lib/Csv.h"
#include "tests/support/Cp932Reference.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zl {
namespace {

// CSV::Field gives a value that must be dereferenced, so the loop stays below Count(), where every
// index has a field.
std::vector<std::u16string> FieldsOf(const CSV& csv) {
    std::vector<std::u16string> fields;
    for (int i = 0; i < csv.Count(); ++i) {
        fields.emplace_back(*csv.Field(i));
    }
    return fields;
}

// Unlike CSV, CWord::Field returns the text itself, with an empty string for an index out of
// range, so no dereference is needed.
std::vector<std::u16string> FieldsOf(const CWord& reader) {
    std::vector<std::u16string> fields;
    for (int i = 0; i < reader.Count(); ++i) {
        fields.emplace_back(reader.Field(i));
    }
    return fields;
}

using Fields = std::vector<std::u16string>;

TEST(CsvSplit, LinesIntoFields) {
    struct Case {
        std::u16string line;
        Fields fields;
    };
    // Each case gives one line and the fields Split must leave. A single tab anywhere in the line
    // switches the whole line to tab separation.
    const Case cases[] = {
        {u"a,b,c", {u"a", u"b", u"c"}},
        {u"1,\"a,b\",3", {u"1", u"a,b", u"3"}},
        {u"a,b\tc", {u"a,b", u"c"}},                 // a tab anywhere: commas are data
        {u"\"x\",y\t\"p,q\"", {u"x", u"y", u"p,q"}}, // tab mode: a quote then a comma still closes
        {u"a,b,", {u"a", u"b", u""}},                // a separator at the end: an empty last field
        {u"a,,b", {u"a", u"", u"b"}},
        {u",a", {u"", u"a"}},
        {u"a\t\tb\t", {u"a", u"", u"b", u""}},
        {u"a,b\r\n", {u"a", u"b"}},
        {u"a,b\n", {u"a", u"b"}},
        {u"a,b,\r\n", {u"a", u"b", u""}},
        {u"\"a\",", {u"a", u""}},
        {u",", {u"", u""}},
        {u"a\r\nb,c", {u"a"}}, // the line ends at the first break
        {u"\"a\"\r\n", {u"a"}},
        {u"\"a\"\"b\",c", {u"a\"b", u"c"}}, // a doubled quote stands for one
        {u"\"a\"\",b\",c", {u"a\",b", u"c"}},
        {u"\"\"\"\"", {u"\""}},
        {u"\"\",x", {u"", u"x"}},
        {u"\"open, to the end\r\n", {u"open, to the end"}},
        {u"\"a\"b,c", {u"a\"b,c"}},   // a quote followed by data is data
        {u"x\"y,z", {u"x\"y", u"z"}}, // quotes matter only at a field's start
        {std::u16string(u"a,b\0c,d", 7), {u"a", u"b"}},
        {u"日本,円", {u"日本", u"円"}},
    };
    // A fresh CSV for each case keeps fields from the previous line out of the count.
    for (const Case& c : cases) {
        CSV csv;
        csv.Split(c.line);
        EXPECT_EQ(FieldsOf(csv), c.fields) << test::Utf8(c.line);
    }
}

TEST(CsvSplit, EmptyLineHasNoField) {
    for (std::u16string_view line : {u"", u"\r\n", u"\n"}) {
        CSV csv;
        // Split returns the first field, so a line with no text, or with only a line break, gives
        // no result and no fields. By contrast "," gives two empty fields.
        EXPECT_FALSE(csv.Split(line));
        EXPECT_EQ(csv.Count(), 0);
        EXPECT_FALSE(csv.Field(0));
    }
}

TEST(CsvSplit, ResultsAndCursor) {
    CSV csv;
    // Split's result is the first field. Next then walks from the second field on and returns
    // nothing after the last one.
    EXPECT_EQ(csv.Split(u"one,,three"), u"one");
    EXPECT_FALSE(csv.AllEmpty());
    EXPECT_FALSE(csv.TabMode());
    EXPECT_FALSE(csv.Field(3));
    EXPECT_FALSE(csv.Field(-1));
    EXPECT_EQ(csv.Next(), u"");
    EXPECT_EQ(csv.Next(), u"three");
    EXPECT_FALSE(csv.Next());
    csv.Rewind();
    EXPECT_EQ(csv.Field(0), u"one");

    // Two tabs make three empty fields. The first comes back as an empty string, not as no result,
    // and AllEmpty turns true.
    EXPECT_EQ(csv.Split(u"\t\t"), u"");
    EXPECT_EQ(csv.Count(), 3);
    EXPECT_TRUE(csv.AllEmpty());
    EXPECT_TRUE(csv.TabMode());
}

// defaultEncoding picks the decoding for a stream without a byte-order mark. ReadLine returns
// nothing once the bytes are used up, which ends the loop.
std::vector<Fields> ReadAll(std::string bytes, int defaultEncoding = 0) {
    ByteStream stream(std::move(bytes));
    CWord reader;
    std::vector<Fields> lines;
    while (reader.ReadLine(stream, defaultEncoding)) {
        lines.push_back(FieldsOf(reader));
    }
    return lines;
}

// The text ends in CR LF, so an appended "x" forms a second line that has no line end.
const std::string kUtf8Japanese = "\xE6\x97\xA5\xE6\x9C\xAC,\xE5\x86\x86\r\n"; // 日本,円

TEST(CWordRead, EveryReadableEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
        int defaultEncoding;
        std::vector<Fields> lines;
    };
    // Every readable case decodes to these two lines. The last one, "x", has no line end, so a
    // final line without a break is still returned.
    const std::vector<Fields> japanese = {{u"日本", u"円"}, {u"x"}};
    // The case names state what each default number selects, and a mark overrides the default.
    // Both UTF-16BE cases yield no lines at all. The line-feed-byte case shows that UTF-16LE
    // breaks are found on whole code units: the unit U+0D0A is a character, not an LF.
    const Case cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + kUtf8Japanese + "x", 0, japanese},
        {"UTF-8 mark wins over the default", "\xEF\xBB\xBF" + kUtf8Japanese + "x", 1, japanese},
        {"no mark, default UTF-8", kUtf8Japanese + "x", 2, japanese},
        {"no mark is CP932", "\x93\xFA\x96\x7B,\x89\x7E\r\nx", 0, japanese},
        {"no mark, default CP932", "\x93\xFA\x96\x7B,\x89\x7E\r\nx", 1, japanese},
        {"UTF-16LE with mark", std::string("\xFF\xFE\xE5\x65\x2C\x67,\0\x86\x51\r\0\n\0x\0", 16), 0,
         japanese},
        {"no mark, default UTF-16LE", std::string("\xE5\x65\x2C\x67,\0\x86\x51\r\0\n\0x\0", 14), 3,
         japanese},
        {"UTF-16LE unit with a line-feed byte",
         std::string("\xFF\xFE\x0A\x0D\n\0x\0", 8),
         0,
         {{u"\u0D0A"}, {u"x"}}},
        {"UTF-16BE", std::string("\xFE\xFF\0a\0\n", 6), 0, {}},
        {"no mark, default UTF-16BE", "a\n", 4, {}},
        {"LF lines", "a,b\nc\n", 0, {{u"a", u"b"}, {u"c"}}},
        {"empty file", "", 0, {}},
        {"mark only", "\xEF\xBB\xBF", 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadAll(c.bytes, c.defaultEncoding), c.lines) << c.name;
    }
}

TEST(CWordRead, UTF8WithoutMarkIsNotReadAsUtf8ByDefault) {
    // With no default (0) and no mark, the bytes are read as CP932, as in the "no mark is CP932"
    // case. The one line comes back, but not as the kanji.
    const std::vector<Fields> lines = ReadAll(kUtf8Japanese);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0], (Fields{u"日本", u"円"}));
}

// A blank line returns an empty string rather than nothing, so a caller must test the optional,
// not its text, to find the end. The blank line has zero fields, yet Field(0) still gives an empty
// string.
TEST(CWordRead, EmptyLineIsNotTheEnd) {
    ByteStream stream(std::string("a\r\n\r\nb\r\n"));
    CWord reader;
    EXPECT_EQ(reader.ReadLine(stream), u"a");
    const std::optional<std::u16string_view> empty = reader.ReadLine(stream);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, u"");
    EXPECT_EQ(reader.Count(), 0);
    EXPECT_EQ(reader.Field(0), u"");
    EXPECT_EQ(reader.ReadLine(stream), u"b");
    EXPECT_EQ(reader.Field(-1), u"");
    EXPECT_EQ(reader.Field(1), u"");
    EXPECT_FALSE(reader.ReadLine(stream));
}

// 3000 bytes is more than the 2048 that LineBufferSize reports for a default reader. Even so, the
// memo comes back whole and the next line starts cleanly.
TEST(CWordRead, LongLineComesBackWhole) {
    const std::string memo(3000, 'm');
    const std::vector<Fields> lines = ReadAll("1\t" + memo + "\r\n2\tshort\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (Fields{u"1", std::u16string(3000, u'm')}));
    EXPECT_EQ(lines[1], (Fields{u"2", u"short"}));
}

// Each bad sequence becomes U+FFFD in place. In the CP932 line, a lead byte followed by a space
// gives U+FFFD and keeps the space. In the UTF-8 line, a cut three-byte sequence and a lone
// continuation byte each give one U+FFFD, while the full four-byte sequence decodes to one
// character.
TEST(CWordRead, UndecodableBytesBecomeReplacementsAndTheLineStays) {
    // 0x81 0x20 is no CP932 character; the rest of the line must survive.
    EXPECT_EQ(ReadAll("\x93\xFA,\x81 x,\x89\x7E\n"),
              (std::vector<Fields>{{u"日", u"\uFFFD x", u"円"}}));
    // A cut and a stray UTF-8 sequence.
    EXPECT_EQ(ReadAll("\xEF\xBB\xBF"
                      "a\xE6\x97,\x80z,\xF0\x9F\x98\x80\n"),
              (std::vector<Fields>{{u"a\uFFFD", u"\uFFFDz", u"\U0001F600"}}));
}

// Lines of CP932 pieces drawn from a fixed seed: characters of every kind
// the code page has and bytes that are none, a lead byte alone at a line's
// end among them. No separator and no quote, so each line is one field.
std::vector<std::string> VariedCp932Lines(int count) {
    const std::vector<std::string_view> pieces{"abc ",
                                               "\\",
                                               "\xB6\xDE\xD7\xB0\xB8",
                                               "\x93\xFA\x96\x7B",
                                               "\x81\x60",
                                               "\x87\x40",
                                               "\x87\x8A",
                                               "\xED\x40",
                                               "\xFA\x40",
                                               "\xFB\xFC",
                                               "\xF0\x40",
                                               "\x81\x20",
                                               "\x85\x40",
                                               "\xA0",
                                               "\x80",
                                               "\xFD",
                                               "\xFF",
                                               "\xEF\x7F",
                                               "\x82\x7F",
                                               "\x9F\xFC"};
    // The fixed seed makes every run draw the same lines, so a failing line number always points
    // to the same text.
    std::mt19937 random(932);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line;
        // random() % 12 is 0 to 11, and the loop runs n + 1 times, so every line gets 1 to 12
        // pieces before the optional cut lead byte.
        for (int n = static_cast<int>(random() % 12); n >= 0; --n)
            line += pieces[random() % pieces.size()];
        // About one line in eight ends in a lone lead byte, and the CR LF that follows it must
        // still end the line.
        if (random() % 8 == 0)
            line += '\x82'; // a lead byte cut off by the line's end
        lines.push_back(line);
    }
    return lines;
}

// Line by line as the reader reads a file (in pieces of its own size, which
// cut characters), and whole, the text is what a converter opened for each
// call makes of it, a byte that is no character made U+FFFD.
TEST(CWordRead, AVariedCp932TextReadsAsAConverterOpenedForEachCallReadsIt) {
    // The expected text decodes each line by itself and then appends CR LF. A decoder that let a
    // cut lead byte pair with the following CR would not match.
    const std::vector<std::string> lines = VariedCp932Lines(10000);
    std::string text;
    std::u16string expectedWhole;
    for (const std::string& line : lines) {
        text += line + "\r\n";
        expectedWhole += test::Cp932LenientOneConverterPerCall(line) + u"\r\n";
    }
    // 128 << 10 is 131072 bytes, the size the message calls the reader's piece. A longer text
    // makes refills cut characters at piece boundaries.
    ASSERT_GT(text.size(), std::size_t{128} << 10) << "longer than the reader's piece of a file";
    EXPECT_EQ(test::Cp932LenientOneConverterPerCall(text), expectedWhole);
    // DecodeCp932Lenient over the whole text must equal the per-call converter's result, just as
    // the per-line reading below must.
    EXPECT_EQ(DecodeCp932Lenient(text), expectedWhole);

    test::TempDir dir;
    const std::u16string path = dir.File(u"varied.csv");
    ASSERT_TRUE(test::WriteFileBytes(path, text));
    MFILE file;
    ASSERT_TRUE(file.Open(MString(path), MFILE::kRead | MFILE::kShareDenyWrite));
    ByteStream stream(file);
    CWord reader;
    std::size_t read = 0;
    // kEncodingNoMark reads unmarked bytes as the code page. No line has a separator or a quote,
    // so each line is exactly one field.
    while (reader.ReadLine(stream, kEncodingNoMark)) {
        ASSERT_LT(read, lines.size());
        ASSERT_EQ(reader.Count(), lines[read].empty() ? 0 : 1) << "line " << read + 1;
        ASSERT_EQ(reader.Field(0), test::Cp932LenientOneConverterPerCall(lines[read]))
            << "line " << read + 1;
        ++read;
    }
    EXPECT_EQ(read, lines.size());
}

// ReadRawLine returns the first line as undecoded bytes after the mark. The reader has already
// taken its encoding from that mark, so the next ReadLine decodes the second line as UTF-16LE.
TEST(CWordRead, RawLineSkipsAHeaderAfterTheMark) {
    ByteStream stream(std::string("\xFF\xFE"
                                  "h\0e\0a\0d\0\n\0"
                                  "1\0,\0"
                                  "2\0\n\0",
                                  20));
    CWord reader;
    const std::optional<std::string_view> header = reader.ReadRawLine(stream);
    ASSERT_TRUE(header);
    EXPECT_EQ(*header, std::string_view("h\0e\0a\0d\0\n\0", 10));
    EXPECT_EQ(reader.Encoding(), kEncodingUtf16LE);
    EXPECT_EQ(reader.ReadLine(stream), u"1");
    // ReadLine returned only the first field, "1". The reader still holds both fields of that
    // line.
    EXPECT_EQ(FieldsOf(reader), (Fields{u"1", u"2"}));
    EXPECT_FALSE(reader.ReadRawLine(stream));
}

// A CR that is not the one before a line's LF: the line ends of a text
// whose lines end in a CR alone, all of which read as one line.
TEST(CWordRead, ACarriageReturnInsideALineIsSeen) {
    struct Case {
        std::string bytes;
        bool held;
    };
    const std::string utf16Mark("\xFF\xFE", 2);
    // With no CR the answer is false even when no LF ends the text, and a CR just before CR LF
    // counts as held. In the last case, 0x0D is only the low byte of another character.
    const Case cases[] = {
        {"a,b\r\n", false},
        {"a,b\n", false},
        {"a,b", false},
        {"a\rb\r", true},
        {"a\rb\r\n", true},
        {"a,b\r", true},
        {"\r\n", false},
        {"\r\r\n", true},
        {utf16Mark + std::string("a\0\r\0\n\0", 6), false},
        {utf16Mark + std::string("a\0\r\0b\0\r\0", 8), true},
        {utf16Mark + std::string("\r\x01\n\0", 4), false}, // U+010D is no CR
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ByteStream stream(c.bytes);
        CWord reader;
        ASSERT_TRUE(reader.ReadLine(stream, kEncodingUtf8));
        EXPECT_EQ(reader.HoldsCarriageReturn(), c.held);
    }
}

// The mark and "a\n" take six bytes. The trailing 'b' is one byte and makes no UTF-16 unit, so it
// is dropped and no second line appears.
TEST(CWordRead, OddLastByteOfUtf16IsDropped) {
    EXPECT_EQ(ReadAll(std::string("\xFF\xFE"
                                  "a\0\n\0"
                                  "b",
                                  7)),
              (std::vector<Fields>{{u"a"}}));
}

// Some 200 KB of lines give lines, and their three-byte kanji, a chance to straddle the points
// where the reader refills from the file. Each line must still come back whole and in order.
TEST(CWordRead, ReadsAFileInChunks) {
    test::TempDir dir;
    const std::u16string path = dir.File(u"statement.csv");
    std::string bytes = "\xEF\xBB\xBF";
    for (int i = 0; i < 20000; ++i) {
        bytes += std::to_string(i) + ",\xE5\x86\x86\r\n";
    }
    ASSERT_TRUE(test::WriteFileBytes(path, bytes));

    MFILE file;
    ASSERT_TRUE(file.Open(MString(path), MFILE::kRead | MFILE::kShareDenyWrite));
    ByteStream stream(file);
    // 8000 is above the minimum, so LineBufferSize keeps it as given.
    CWord reader(8000);
    EXPECT_EQ(reader.LineBufferSize(), 8000);
    int lines = 0;
    while (reader.ReadLine(stream)) {
        ASSERT_EQ(FieldsOf(reader), (Fields{test::U16(std::to_string(lines)), u"円"})) << lines;
        ++lines;
    }
    EXPECT_EQ(lines, 20000);
}

// The 200000-byte memo must be assembled across reads of the file before the second line is
// started.
TEST(CWordRead, ALineLongerThanAReadOfTheFileComesBackWhole) {
    test::TempDir dir;
    const std::u16string path = dir.File(u"long.csv");
    const std::string memo(200'000, 'm');
    ASSERT_TRUE(test::WriteFileBytes(path, "1," + memo + "\n2,x\n"));
    MFILE file;
    ASSERT_TRUE(file.Open(MString(path), MFILE::kRead | MFILE::kShareDenyWrite));
    ByteStream stream(file);
    CWord reader;
    ASSERT_TRUE(reader.ReadLine(stream, kEncodingUtf8));
    EXPECT_EQ(FieldsOf(reader), (Fields{u"1", std::u16string(memo.begin(), memo.end())}));
    ASSERT_TRUE(reader.ReadLine(stream, kEncodingUtf8));
    EXPECT_EQ(FieldsOf(reader), (Fields{u"2", u"x"}));
    EXPECT_FALSE(reader.ReadLine(stream, kEncodingUtf8));
}

TEST(CWordRead, ALineBeyondTheLongestIsReportedAsCut) {
    // The first ReadLine stops after kLongestLine units and sets LineCut. The five units left over
    // come back as a line of their own, after which LineCut is clear again.
    ByteStream stream(std::string(CWord::kLongestLine + 5, 'x') + "\nshort\n");
    CWord reader;
    ASSERT_TRUE(reader.ReadLine(stream, kEncodingUtf8));
    EXPECT_TRUE(reader.LineCut());
    EXPECT_EQ(reader.LineUnits(), CWord::kLongestLine);
    EXPECT_EQ(reader.ReadLine(stream), u"xxxxx");
    EXPECT_FALSE(reader.LineCut());
    EXPECT_EQ(reader.ReadLine(stream), u"short");
    EXPECT_FALSE(reader.LineCut());
}

// Lines "0,東" on: the kanji in UTF-8 or in the code page.
std::string NumberedLines(int count, const std::string& kanji) {
    // Numbering from 0 makes the first line read "0," followed by the kanji, whichever bytes
    // encode it.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(i) + "," + kanji + "\r\n";
    return text;
}

// A marked file is taken at its mark and one that cannot be UTF-8 at the
// first byte that says so: neither is read on into memory. Only a file that
// is UTF-8 so far is looked at to its end. The reader then starts at the
// first line either way.
TEST(ChosenOrGuessedEncoding, ReadsNoFurtherThanTheDecisionNeeds) {
    // These are the same kanji in UTF-8 and in code-page bytes, so every case reads back the same
    // first line.
    const std::string utf8 = "\xE6\x9D\xB1";
    const std::string cp932 = "\x93\x8C";
    struct Case {
        const char* what;
        std::string bytes;
        int chosen;
        int encoding;
        bool readWhole;
    };
    // readWhole is true only where no byte has yet ruled out UTF-8. The other cases must decide
    // within a quarter of the file. The marked case yields kEncodingUnknown, and the reader then
    // finds the mark itself.
    const Case cases[] = {
        {"marked, a byte not UTF-8 at the end",
         "\xEF\xBB\xBF" + NumberedLines(50'000, utf8) + cp932, kEncodingUnknown, kEncodingUnknown,
         false},
        {"the code page", NumberedLines(50'000, cp932), kEncodingUnknown, kEncodingNoMark, false},
        {"UTF-8 throughout", NumberedLines(50'000, utf8), kEncodingUnknown, kEncodingUtf8, true},
        {"chosen by the user", NumberedLines(50'000, cp932), kEncodingNoMark, kEncodingNoMark,
         false},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = dir.File(u"statement.csv");
        ASSERT_TRUE(test::WriteFileBytes(path, c.bytes));
        MFILE file;
        ASSERT_TRUE(file.Open(MString(path), MFILE::kRead | MFILE::kShareDenyWrite));
        ByteStream stream(file);
        const int encoding = ChosenOrGuessedEncoding(stream, c.chosen);
        EXPECT_EQ(encoding, c.encoding);
        // Skip(0) serves as how far the file has been consumed by the guess.
        const std::int64_t read = file.Skip(0);
        if (c.readWhole)
            EXPECT_EQ(read, static_cast<std::int64_t>(c.bytes.size()));
        else
            EXPECT_LT(read, static_cast<std::int64_t>(c.bytes.size() / 4));
        CWord reader;
        ASSERT_TRUE(reader.ReadLine(stream, encoding));
        EXPECT_EQ(FieldsOf(reader), (Fields{u"0", u"東"}));
        // The handle is closed before the next case rewrites the same path.
        file.CloseHandle();
    }
}

TEST(CWord, SmallBufferSizeIsRaised) {
    // A requested size of 10 is raised to 1024, and a default reader gets 2048.
    EXPECT_EQ(CWord(10).LineBufferSize(), 1024);
    EXPECT_EQ(CWord().LineBufferSize(), 2048);
}

} // namespace
} // namespace zl
