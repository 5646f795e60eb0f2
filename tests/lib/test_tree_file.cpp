/*
 * Builds tree files byte by byte and checks how Tree loads, repairs, refuses and saves them. Le32
 * and Le16 make little-endian fields. Header lays out a 128-byte header holding the version, a
 * 32-byte text, the date at offset 36 and the revision at offset 48. Record lays out a 16-byte
 * head (id, extra, depth, text byte length, flags, skip) followed by the text. Each TreeFileTest
 * writes into its own temporary directory, and saved files are compared against the same builders,
 * patching the serial-count word at offset 60.
 */
#include "lib/MFile.h"
#include "lib/PackedDate.h"
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "platform/NativeFile.h"
#include "tests/lib/TreeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace zl {
namespace {
using platform::MessageAnswer;
using test::BuildOutline;
using test::Outline;

// Hand-built tree files.
std::string Le32(std::uint32_t v) {
    // static_cast<char> keeps the low eight bits of each shift, so the bytes come out least
    // significant first.
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}
std::string Le16(std::uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// The text is padded with zero bytes to 32, and the whole header to 128, so unused words stay
// zero.
std::string Header(std::int32_t version = 30, std::uint32_t date = 0, std::int32_t revision = 0) {
    std::string h = Le32(static_cast<std::uint32_t>(version));
    std::string text = "This is TreeNodeFile(Ver3.0)";
    text.resize(32, '\0');
    h += text + Le32(date) + Le32(0) + Le32(0) + Le32(static_cast<std::uint32_t>(revision));
    h.resize(128, '\0');
    return h;
}

std::string Utf16Bytes(std::u16string_view s) {
    std::string out;
    for (char16_t u : s)
        out += Le16(u);
    return out;
}

std::string Record(std::int32_t id, int depth, std::string_view textBytes, std::uint16_t flags = 0,
                   std::int32_t extra = 0, std::int16_t skip = 0) {
    // The text length is a byte count, so UTF-16 text of n units stores 2n. Depth, length, flags
    // and skip are 16-bit; id and extra are 32-bit.
    return Le32(static_cast<std::uint32_t>(id)) + Le32(static_cast<std::uint32_t>(extra)) +
           Le16(static_cast<std::uint16_t>(depth)) +
           Le16(static_cast<std::uint16_t>(textBytes.size())) + Le16(flags) +
           Le16(static_cast<std::uint16_t>(skip)) + std::string(textBytes);
}

std::string Record16(std::int32_t id, int depth, std::u16string_view text,
                     std::uint16_t flags = 0) {
    return Record(id, depth, Utf16Bytes(text), flags);
}

MString M(const std::u16string& s) {
    return MString(s);
}

class TreeFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::u16string Path(std::u16string_view name) const { return dir.File(name); }
    std::u16string Write(std::u16string_view name, const std::string& bytes) const {
        const std::u16string p = Path(name);
        EXPECT_TRUE(test::WriteFileBytes(p, bytes));
        return p;
    }
};

TEST_F(TreeFileTest, WritesTheExactLayout) {
    Tree t;
    BuildOutline(t, u"食費(外食)");
    TNode* food = t.FindByText(u"食費");
    food->flagsA = NodeFlagA::kProtected | 0;
    food->flagsB = NodeFlagB::kOpen;
    t.SetRevision(40000100);
    ASSERT_TRUE(t.WriteFile(M(Path(u"a.msr"))));

    std::string expected = Header(30, 0, 40000100);
    // The food record's flags word is 0x2080, combining its protected flagsA and its open flagsB.
    std::memcpy(&expected[60], Le32(2).data(), 4); // two serials handed out
    expected += Record16(100, 1, u"食費", 0x2080) + Record16(101, 2, u"外食");
    EXPECT_EQ(test::ReadFileBytes(Path(u"a.msr")), expected);
}

TEST_F(TreeFileTest, LoadKeepsTheFileAndSaveByPathRoundTrips) {
    const std::string bytes = Header(30, PackDate(2024, 4, 1), 7) +
                              Record16(40000001, 1, u"家計簿の分類", 0x80) +
                              Record16(40000002, 2, u"支出の部") + Record16(40001000, 3, u"") +
                              Record16(40001001, 3, u"食費", 0x2000) + Record16(40001002, 1, u"x");
    const std::u16string p = Write(u"book.dvf", bytes);
    Tree t;
    // The path given ends in .txt and the second argument is true. The test expects the tree to
    // load book.dvf and report that path.
    ASSERT_TRUE(t.Load(M(Path(u"book.txt")), true));
    EXPECT_TRUE(t.Loaded());
    EXPECT_EQ(t.Path().Str(), p);
    EXPECT_TRUE(t.HasHeldFile());
    EXPECT_FALSE(t.HeldFileReadOnly());
    EXPECT_EQ(Outline(t.Root()), u"家計簿の分類(支出の部(食費)) x");
    EXPECT_TRUE(t.FindById(40001000)->Text().IsEmpty()); // an empty name keeps its place
    EXPECT_EQ(t.FindById(40001000)->NextSibling(), t.FindById(40001001));
    EXPECT_EQ(t.FindById(40001001)->Flags(), 0x2000);
    EXPECT_EQ(t.Revision(), 7);

    ASSERT_TRUE(t.WriteFile(M(Path(u"copy.dvf"))));
    std::string expected = bytes;
    std::memcpy(&expected[36], Le32(0).data(), 4); // a copy by path starts without a date
    // Five records were loaded, so the serial word is 5.
    std::memcpy(&expected[60], Le32(5).data(), 4);
    EXPECT_EQ(test::ReadFileBytes(Path(u"copy.dvf")), expected);
}

TEST_F(TreeFileTest, OldVersionNarrowNamesAreReadAndWrittenBackAsUtf16) {
    const std::string food = "\x90\x48\x94\xEF"; // 食費 in CP932
    // Version 29 stores names as narrow code-page bytes. The save writes version 30, with UTF-16
    // records of the same ids and depths.
    const std::u16string p =
        Write(u"old.dvf", Header(29) + Record(40000001, 1, food) + Record(40000002, 2, "abc"));
    Tree t;
    ASSERT_TRUE(t.Load(M(p), false));
    EXPECT_EQ(Outline(t.Root()), u"食費(abc)");
    ASSERT_TRUE(t.Save(nullptr));
    const std::string saved = test::ReadFileBytes(p);
    EXPECT_EQ(saved.substr(0, 4), Le32(30));
    EXPECT_EQ(saved.substr(128), Record16(40000001, 1, u"食費") + Record16(40000002, 2, u"abc"));
}

TEST_F(TreeFileTest, RecordsThatFailTheirChecksEndTheTree) {
    struct Case {
        const char* what;
        std::string bad;
    };
    // Depth 0 and depth 33 are out of range, a text length of 256 is refused, and a negative extra
    // or skip is refused too.
    const Case cases[] = {
        {"depth 0", Record16(9, 0, u"bad")},
        {"depth 33", Record16(9, 33, u"bad")},
        {"length 256", Record(9, 1, std::string(256, 'a'))},
        {"negative extra bytes", Record(9, 1, Utf16Bytes(u"bad"), 0, -16)},
        {"negative skip", Record(9, 1, Utf16Bytes(u"bad"), 0, 0, -20)},
    };
    // Each bad record sits between a and b. The load still succeeds but stops at the bad record,
    // so only a remains.
    for (const auto& c : cases) {
        const std::u16string p =
            Write(u"t.dvf", Header() + Record16(1, 1, u"a") + c.bad + Record16(2, 1, u"b"));
        Tree t;
        ASSERT_TRUE(t.Load(M(p), false)) << c.what;
        EXPECT_EQ(Outline(t.Root()), u"a") << c.what;
    }
    // Skip counts move over bytes a newer writer put there.
    const std::u16string p =
        Write(u"t.dvf", Header() + Record(1, 1, Utf16Bytes(u"a"), 0, 3, 2) + "12345" +
                            Record16(2, 1, u"b") + Record(3, 1, Utf16Bytes(u"c"), 0, 400));
    // a has extra 3 and skip 2, and the five bytes 12345 after its text are passed over, so b is
    // read from its start. c, with extra 400 and no bytes after it, still loads.
    Tree t;
    ASSERT_TRUE(t.Load(M(p), false));
    EXPECT_EQ(Outline(t.Root()), u"a b c");
}

TEST_F(TreeFileTest, DepthSequencesAreLinkedAndRepaired) {
    const std::u16string p1 =
        Write(u"a.dvf", Header() + Record16(1, 1, u"a") + Record16(2, 2, u"b") +
                            Record16(3, 3, u"c") + Record16(4, 2, u"d"));
    Tree t;
    ASSERT_TRUE(t.Load(M(p1), false));
    // A record one level deeper becomes a child of the one before it. A lower depth climbs back to
    // that level, so d joins b under a.
    EXPECT_EQ(Outline(t.Root()), u"a(b(c) d)");

    const std::u16string p2 = Write(u"b.dvf", Header() + Record16(1, 1, u"a") +
                                                  Record16(2, 3, u"c") + Record16(3, 2, u"d"));
    test::Responder r;
    r.Expect(MessageAnswer::Ok, u"異常データがありました(Tree)");
    // c jumps from depth 1 to depth 3. It is dropped with one notice, and d at depth 2 still links
    // under a.
    ASSERT_TRUE(t.Load(M(p2), false));
    EXPECT_EQ(r.Asked()[0].caption, u"確認");
    EXPECT_EQ(Outline(t.Root()), u"a(d)");
}

TEST_F(TreeFileTest, BadFilesAreRefusedWithAMessageAndChangeNothing) {
    std::string wrongText = Header() + Record16(1, 1, u"x");
    // Offset 10 lies inside the 32-byte header text, which starts at offset 4.
    wrongText[10] = 'X';
    struct Case {
        const char* what;
        std::string bytes;
        const char16_t* message;
    };
    // The short header stops at 60 of its 128 bytes. The cut record keeps 9 of its 16 head bytes,
    // and the cut text keeps 20 of the 24 bytes of a record with a four-unit name.
    const Case cases[] = {
        {"wrong header text", wrongText, u"ファイルが破壊されています"},
        {"short header", Header().substr(0, 60), u"ファイルが破壊されています"},
        {"newer version", Header(31) + Record16(1, 1, u"x"), u"未定義バージョン"},
        {"cut inside a record", Header() + Record16(1, 1, u"x") + Record16(2, 1, u"y").substr(0, 9),
         u"ファイルが破壊されています"},
        {"cut inside a text",
         Header() + Record16(1, 1, u"x") + Record16(2, 1, u"long").substr(0, 20),
         u"ファイルが破壊されています"},
    };
    const std::string good = Header() + Record16(50, 1, u"good");
    for (const auto& c : cases) {
        const std::u16string goodPath = Write(u"good.dvf", good);
        Tree t;
        ASSERT_TRUE(t.Load(M(goodPath), false));
        const std::u16string badPath = Write(u"bad.dvf", c.bytes);
        {
            test::Responder r;
            r.Expect(MessageAnswer::Ok, c.message);
            EXPECT_FALSE(t.Load(M(badPath), false)) << c.what;
            // The notice names the refused file after a fixed label and a line break.
            EXPECT_NE(r.Asked().at(0).text.find(u"ファイル名：\n" + badPath), std::u16string::npos);
        }
        // A refused load keeps the previous tree, path and held file. So the save that follows
        // writes the good file, and the bad one keeps its bytes.
        EXPECT_EQ(Outline(t.Root()), u"good") << c.what;
        EXPECT_EQ(t.Path().Str(), goodPath);
        EXPECT_EQ(test::ReadFileBytes(badPath), c.bytes);
        // The tree still saves to its own file.
        t.FindById(50)->SetText(u"kept");
        EXPECT_TRUE(t.Save(nullptr)) << c.what;
        EXPECT_EQ(test::ReadFileBytes(badPath), c.bytes);
    }
    Tree t;
    EXPECT_FALSE(t.Load(M(Path(u"missing.dvf")), false)); // silently
    // An empty file is refused too.
    EXPECT_FALSE(t.Load(M(Write(u"empty.dvf", "")), false));
}

TEST_F(TreeFileTest, AFailedSaveKeepsTheOldFileAndSays) {
    const std::string bytes = Header() + Record16(1, 1, u"a") + Record16(2, 1, u"b");
    const std::u16string p = Write(u"t.dvf", bytes);
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1));
    Tree t;
    ASSERT_TRUE(t.Load(M(p), false));
    t.AddNewChild(t.Root(), u"new");
    // Three fault plans make the first write fail in different ways. Each save returns false with
    // a notice, the original bytes remain, and the .saving path reads as empty.
    const platform::WriteFaultPlan plans[] = {
        {1, false, false}, {1, true, false}, {1, false, true}};
    for (const auto& plan : plans) {
        platform::SetWriteFaultPlan(plan);
        test::Responder r;
        r.Expect(MessageAnswer::Ok, u"品名ファイルを保存できませんでした");
        EXPECT_FALSE(t.Save(nullptr));
        platform::ClearWriteFaultPlan();
        EXPECT_EQ(test::ReadFileBytes(p), bytes);
        EXPECT_EQ(test::ReadFileBytes(p + u".saving"), "");
    }
    // Still held: the next save writes in place.
    ASSERT_TRUE(t.Save(nullptr));
    // After the faults are cleared, the retry writes the added node.
    Tree back;
    ASSERT_TRUE(back.Load(M(p), false));
    EXPECT_EQ(Outline(back.Root()), u"a b new");
}

TEST_F(TreeFileTest, SavingInPlaceDatesTheFileAndCutsOldContent) {
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1, 9, 30));
    const std::u16string p =
        Write(u"t.dvf", Header() + Record16(1, 1, u"a") + Record16(2, 1, u"longer name"));
    Tree t;
    ASSERT_TRUE(t.Load(M(p), false));
    ASSERT_TRUE(t.DeleteNode(t.FindById(2)));
    // The in-place save stamps the clock's date at offset 36 and drops the deleted record's bytes
    // from the end. The serial word still reads 2, although one node was deleted.
    ASSERT_TRUE(t.Save(nullptr));
    std::string expected = Header(30, PackDate(2024, 5, 1)) + Record16(1, 1, u"a");
    std::memcpy(&expected[60], Le32(2).data(), 4);
    EXPECT_EQ(test::ReadFileBytes(p), expected);

    clock.Set(platform::MakeLocalTime(2025, 1, 2));
    // This save runs with a 2025 clock, but the date from the first dated save stays in the file.
    ASSERT_TRUE(t.Save(nullptr));
    EXPECT_EQ(test::ReadFileBytes(p).substr(36, 4), Le32(PackDate(2024, 5, 1))); // kept

    const MString other(Path(u"other.txt"));
    // Saving to another path writes other.dvf with no date and leaves the tree on its held file.
    ASSERT_TRUE(t.Save(&other));
    EXPECT_EQ(test::ReadFileBytes(Path(u"other.dvf")).substr(36, 4), Le32(0));
    EXPECT_EQ(t.Path().Str(), p); // still the held file's tree
}

// A save that would write the bytes the held file already holds leaves the
// file alone; any change, or a file replaced or removed under the tree, is
// written as before.
TEST_F(TreeFileTest, ASaveWritesTheFileOnlyWhenItsBytesWouldChange) {
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1, 9, 30));
    const std::u16string p =
        Write(u"t.dvf", Header() + Record16(1, 1, u"a") + Record16(2, 1, u"b"));
    Tree t;
    ASSERT_TRUE(t.Load(M(p), false));
    ASSERT_TRUE(t.Save(nullptr)); // dates the file
    const std::string saved = test::ReadFileBytes(p);
    // Opens p with full sharing. IsFileAt later tells whether this handle still refers to the file
    // at p, which stops being true once a save has replaced the file.
    auto heldNow = [&] {
        platform::NativeFile probe;
        EXPECT_TRUE(probe.Open(p, platform::FileAccess::Read, platform::FileShare::DenyNone));
        return probe;
    };

    platform::NativeFile before = heldNow();
    ASSERT_TRUE(t.Save(nullptr));
    EXPECT_TRUE(before.IsFileAt(p)) << "nothing changed: not written again";
    EXPECT_EQ(test::ReadFileBytes(p), saved);

    t.FindById(2)->SetText(u"c");
    ASSERT_TRUE(t.Save(nullptr));
    EXPECT_FALSE(before.IsFileAt(p)) << "a rename is written";
    EXPECT_NE(test::ReadFileBytes(p).find(Utf16Bytes(u"c")), std::string::npos);
    const std::string renamed = test::ReadFileBytes(p);

    const std::u16string other = Write(u"other.dvf", Header() + Record16(1, 1, u"z"));
    // The file is replaced behind the tree. Although the tree's bytes match its last save, it
    // writes them over the new file.
    std::filesystem::rename(std::filesystem::path(other), std::filesystem::path(p));
    ASSERT_TRUE(t.Save(nullptr));
    EXPECT_EQ(test::ReadFileBytes(p), renamed) << "the file in its place is written over";

    // Once the file is removed, the next save creates it again with the same bytes.
    ASSERT_TRUE(std::filesystem::remove(std::filesystem::path(p)));
    ASSERT_TRUE(t.Save(nullptr));
    EXPECT_EQ(test::ReadFileBytes(p), renamed) << "a removed file is written again";
}

TEST_F(TreeFileTest, AFileHeldByAnotherTreeOpensReadOnlyAndIsNotWritten) {
    const std::string bytes = Header() + Record16(1, 1, u"a");
    const std::u16string p = Write(u"t.dvf", bytes);
    Tree first;
    Tree second;
    ASSERT_TRUE(first.Load(M(p), false));
    // The second load of a file that the first tree holds gets a read-only hold. Its save then
    // fails, and the file keeps its bytes.
    ASSERT_TRUE(second.Load(M(p), false));
    EXPECT_FALSE(first.HeldFileReadOnly());
    EXPECT_TRUE(second.HeldFileReadOnly());
    second.AddNewChild(second.Root(), u"lost");
    EXPECT_FALSE(second.Save(nullptr));
    EXPECT_EQ(test::ReadFileBytes(p), bytes);

    // Still held for writing after the first tree's save replaced the file.
    ASSERT_TRUE(first.Save(nullptr));
    Tree third;
    // A new load after the first tree's save is still read-only, so the first tree holds the
    // replacing file for writing too.
    ASSERT_TRUE(third.Load(M(p), false));
    EXPECT_TRUE(third.HeldFileReadOnly());
    // And a copy by path refuses to write over the held file.
    test::Responder r;
    r.Expect(MessageAnswer::Ok, u"品名ファイルを保存できませんでした");
    // A copy by path onto the held file is refused with the save-failure notice.
    EXPECT_FALSE(second.WriteFile(M(p)));
}

TEST_F(TreeFileTest, PrivateAndRunTimeSubtreesAndLongNamesAreWrittenSafely) {
    Tree t;
    BuildOutline(t, u"a(p(p1) r(r1) b)");
    t.FindByText(u"p")->state |= NodeState::kPrivate;
    t.FindByText(u"p1")->state |= NodeState::kPrivate;
    t.FindByText(u"r")->flagsB |= NodeFlagB::kRunTime;
    // 126 units and a surrogate pair: the pair does not fit in 127.
    const std::u16string longName = std::u16string(126, u'あ') + u"\U0001F600" + u"tail";
    t.FindByText(u"b")->SetText(longName);
    // p and p1 are private and r is run-time, so neither subtree reaches the file. b's name is cut
    // to 126 units, since 126 plus the two-unit pair exceeds 127.
    ASSERT_TRUE(t.WriteFile(M(Path(u"t.dvf"))));
    Tree back;
    ASSERT_TRUE(back.Load(M(Path(u"t.dvf")), false));
    EXPECT_EQ(Outline(back.Root()), u"a(" + std::u16string(126, u'あ') + u")");
}

TEST_F(TreeFileTest, WithoutAHeldFileTheFirstSaveCreatesAndHoldsIt) {
    Tree t;
    BuildOutline(t, u"a");
    // The path ends in an upper-case .DVF; after the save, the test expects it to be held as .dvf.
    t.SetPath(MString(Path(u"new.DVF")));
    test::Responder r;
    r.Expect(MessageAnswer::Ok, u"新しいツリーファイルを作成します");
    // With no held file, the first save shows one notice, creates the file and holds it; the
    // second save asks nothing.
    ASSERT_TRUE(t.Save(nullptr));
    EXPECT_TRUE(t.HasHeldFile());
    EXPECT_EQ(t.Path().Str(), Path(u"new.dvf"));
    ASSERT_TRUE(t.Save(nullptr)); // no second question
    Tree back;
    EXPECT_TRUE(back.Load(M(Path(u"new.dvf")), false));
}

TEST_F(TreeFileTest, AnUpperCaseExtensionIsFound) {
    Write(u"copy(1).DVF", Header() + Record16(1, 1, u"a"));
    Tree t;
    // The load with true and a .dvb name finds the existing file with the .DVF extension, and Path
    // keeps that case.
    ASSERT_TRUE(t.Load(M(Path(u"copy(1).dvb")), true));
    EXPECT_EQ(t.Path().Str(), Path(u"copy(1).DVF"));
}

} // namespace
} // namespace zl
