/*
 * Tests how a book finds, loads and keeps its item tree file. The fixture gives each test its own
 * books, data, shared and other folders, points CARGO's data folder and the shared-documents
 * setting at them, and clears both at teardown because they are process-wide. The tests cover the
 * order in which folders are searched, old books that store the tree path in a narrow encoding,
 * and the header words that track the tree's revision and next id. They also cover a tree held by
 * two books, and copying a master tree from a resource folder set through an environment variable.
 */
#include "lib/ByteOrder.h"
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/Settings.h"
#include "store/file/Cargo.h"
#include "store/file/MasterItemFile.h"
#include "tests/lib/TreeTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace zl {
namespace {

using platform::MessageAnswer;

class CargoItemFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    // Members start in order, so dir exists before Folder makes these subfolders; each path ends
    // in a slash so names can be appended.
    std::u16string books = Folder(u"books/");
    std::u16string data = Folder(u"data/");
    std::u16string shared = Folder(u"shared/");
    std::u16string elsewhere = Folder(u"elsewhere/");
    std::u16string book = books + u"家計簿.dvb";

    void SetUp() override {
        CARGO::SetDataFolderPath(data);
        platform::SettingsStore::WriteString(u"SharedDocumentsFolder", shared);
    }
    // Both settings are global; left set, they would carry into later tests.
    void TearDown() override {
        CARGO::SetDataFolderPath({});
        platform::SettingsStore::WriteString(u"SharedDocumentsFolder", u"");
    }
    std::u16string Folder(std::u16string_view name) {
        std::filesystem::create_directories(std::filesystem::path(dir.File(name)));
        return dir.File(name);
    }
    // A tree file of two items with the given revision.
    static void WriteTree(const std::u16string& path, std::int32_t revision = 1,
                          std::int32_t firstId = 0) {
        Tree tree;
        test::BuildOutline(tree, u"支出(食費)");
        // firstId 0 keeps the id the outline builder gave.
        if (firstId != 0)
            tree.FirstTopNode()->id = firstId;
        tree.SetRevision(revision);
        ASSERT_TRUE(tree.WriteFile(MString(path)));
    }
    std::uint32_t HeaderWord(std::size_t at) {
        const std::string bytes = test::ReadFileBytes(book);
        // Reads the 4-byte word at offset at of the book as GetU32 decodes it.
        return GetU32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
    }
    void PokeHeader(std::size_t at, std::string_view bytes) {
        std::string image = test::ReadFileBytes(book);
        image.replace(at, bytes.size(), bytes);
        ASSERT_TRUE(test::WriteFileBytes(book, image));
    }
    void PokeWord(std::size_t at, std::uint32_t value) {
        std::uint8_t word[4];
        PutU32(word, value);
        PokeHeader(at, std::string(word, word + 4));
    }
    void MakeBook() {
        CARGO cargo;
        ASSERT_TRUE(cargo.Create(MString(book), 64));
        cargo.Close();
    }
};

TEST_F(CargoItemFileTest, WhereTheItemFileIsFound) {
    struct Case {
        const char* what;
        std::u16string stored; // the header's item path
        std::u16string defaultName;
        std::u16string present; // the one tree file on disk
        // LoadItemFile returns where the file was found: 1 the stored or given path, 2 beside the
        // book, 3 the data folder, 4 the shared documents, 0 nowhere.
        int result;
    };
    const std::u16string name = u"dv品名ファイル.dvf";
    const std::u16string windows = u"C:\\Users\\花子\\Documents\\Tallvane\\我が家.dvf";
    const std::vector<Case> cases = {
        {"beside the book", u"", name, books + name, 2},
        {"in the data folder", u"", name, data + name, 3},
        {"in the shared documents", u"", name, shared + name, 4},
        {"nowhere", u"", name, u"", 0},
        {"the stored path", elsewhere + u"x.dvf", name, elsewhere + u"x.dvf", 1},
        {"a stored path gone, the name beside the book", elsewhere + u"x.dvf", name,
         books + u"x.dvf", 2},
        {"a stored path with another extension", elsewhere + u"x.bak", name, elsewhere + u"x.dvf",
         1},
        {"a default name with a folder", u"", elsewhere + u"y.dvf", elsewhere + u"y.dvf", 1},
        {"a chosen file over a stored path found nowhere", elsewhere + u"gone.dvf",
         elsewhere + u"y.dvf", elsewhere + u"y.dvf", 1},
        {"a Windows path, beside the book", windows, name, books + u"我が家.dvf", 2},
        {"a Windows path, in the data folder", windows, name, data + u"我が家.dvf", 3},
        {"a Windows path, upper-case extension", windows, name, books + u"我が家.DVF", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty folders, so only the one file in present can be found.
        for (const std::u16string& folder : {books, data, shared, elsewhere}) {
            for (const auto& entry :
                 std::filesystem::directory_iterator(std::filesystem::path(folder)))
                std::filesystem::remove(entry.path());
        }
        if (!c.present.empty())
            WriteTree(c.present);
        CARGO cargo;
        ASSERT_TRUE(cargo.Create(MString(book), 64));
        ASSERT_TRUE(cargo.SetItemFilePath(c.stored));
        EXPECT_EQ(cargo.LoadItemFile(c.defaultName), c.result);
        if (c.result != 0) {
            EXPECT_TRUE(cargo.ItemTree().HasHeldFile());
            EXPECT_EQ(std::filesystem::path(cargo.ItemTree().Path().Str()),
                      std::filesystem::path(c.present));
            EXPECT_EQ(test::Outline(cargo.ItemTree().Root()), u"支出(食費)");
        }
        // Finding the file elsewhere never rewrites the path stored in the header.
        EXPECT_EQ(cargo.GetItemFilePath().value_or(u""), c.stored) << "the stored path stays";
        cargo.Close();
        EXPECT_FALSE(cargo.ItemTree().HasHeldFile()) << "closing the book closes its tree file";
    }
}

TEST_F(CargoItemFileTest, SomethingOtherThanAFileIsNeverReadAsATree) {
    // A FIFO with the expected name sits beside the book; it is passed over, and the data folder's
    // tree is loaded (result 3).
    ASSERT_EQ(mkfifo(test::Utf8(books + u"dv品名ファイル.dvf").c_str(), 0600), 0);
    WriteTree(data + u"dv品名ファイル.dvf");
    CARGO cargo;
    ASSERT_TRUE(cargo.Create(MString(book), 64));
    EXPECT_EQ(cargo.LoadItemFile(u"dv品名ファイル.dvf"), 3);
    cargo.Close();
}

TEST_F(CargoItemFileTest, AnOldBooksNarrowPathIsReadAndKeptInUtf8) {
    const std::u16string tree = elsewhere + u"品名.dvf";
    WriteTree(tree);
    MakeBook();
    // The older version word makes Open read the path at offset 84 as CP932 text ended by a zero
    // byte.
    PokeWord(80, 20101107);
    const std::string narrow = platform::EncodeCp932(tree).value();
    PokeHeader(84, narrow + std::string(1, '\0'));
    {
        CARGO cargo;
        ASSERT_EQ(cargo.Open(MString(book)), 1);
        ASSERT_TRUE(cargo.OldFormat());
        EXPECT_EQ(cargo.LoadItemFile(u"dv品名ファイル.dvf"), 1);
        EXPECT_EQ(cargo.GetItemFilePath(), tree);
        ASSERT_TRUE(cargo.LoadRecords());
        cargo.Close();
    }
    const std::string utf8 = test::Utf8(tree);
    // After the close, the same offset holds the path in UTF-8, ended by a zero byte.
    EXPECT_EQ(test::ReadFileBytes(book).substr(84, utf8.size() + 1), utf8 + std::string(1, '\0'));
    CARGO reopened;
    ASSERT_EQ(reopened.Open(MString(book)), 1);
    EXPECT_EQ(reopened.GetItemFilePath(), tree);
    reopened.Close();
}

TEST_F(CargoItemFileTest, RevisionAndIdentityOfTheTree) {
    const std::u16string tree = books + u"dv品名ファイル.dvf";
    WriteTree(tree, 5);
    {
        CARGO cargo;
        ASSERT_TRUE(cargo.Create(MString(book), 64));
        ASSERT_EQ(cargo.LoadItemFile(u"dv品名ファイル.dvf"), 2);
        // The tree's id seed is set before its first save.
        cargo.ItemTree().NewNode(u"seed", 0); // the tree gets its id seed
        ASSERT_TRUE(cargo.ItemTree().Save(nullptr));
        cargo.StoreItemFileIdentity();
        EXPECT_EQ(cargo.CheckItemFileRevision(), 0);
        cargo.Close();
    }
    auto open = [&](CARGO& cargo) {
        ASSERT_EQ(cargo.Open(MString(book)), 1);
        ASSERT_EQ(cargo.LoadItemFile(u"dv品名ファイル.dvf"), 2);
        ASSERT_TRUE(cargo.LoadRecords());
    };
    auto setTreeRevision = [&](std::int32_t revision) {
        Tree t;
        ASSERT_TRUE(t.Load(MString(tree), true));
        t.SetRevision(revision);
        ASSERT_TRUE(t.Save(nullptr));
    };
    struct Step {
        std::int32_t treeRevision;
        int result;
    };
    // Each step sets the tree's revision, reopens and checks it: equal to the header gives 0,
    // higher 1, lower -1; repeating a step gives 0 because the header then holds the new revision.
    for (const Step& step : {Step{5, 0}, Step{6, 1}, Step{6, 0}, Step{4, -1}, Step{4, 0}}) {
        setTreeRevision(step.treeRevision);
        CARGO cargo;
        open(cargo);
        EXPECT_EQ(cargo.CheckItemFileRevision(), step.result) << "revision " << step.treeRevision;
        cargo.Close();
        // After each close, the header word at 364 equals the tree's revision.
        EXPECT_EQ(HeaderWord(364), static_cast<std::uint32_t>(step.treeRevision));
    }
}

TEST_F(CargoItemFileTest, AnotherTreeNeverHandsOutIdsTheBookUses) {
    const std::u16string tree = books + u"dv品名ファイル.dvf";
    WriteTree(tree);
    MakeBook();
    PokeWord(372, 150'000'000); // the next id of the tree the book used before
    PokeWord(368, 123'456'790);
    CARGO cargo;
    ASSERT_EQ(cargo.Open(MString(book)), 1);
    ASSERT_EQ(cargo.LoadItemFile(u"dv品名ファイル.dvf"), 2);
    ASSERT_TRUE(cargo.LoadRecords());
    ASSERT_EQ(cargo.ItemTree().IdSeed(), 0);
    // Checking the revision seeds the fresh tree and raises its next id to at least the header's,
    // so ids the book already used are not handed out again.
    cargo.CheckItemFileRevision();
    EXPECT_NE(cargo.ItemTree().IdSeed(), 0) << "seeded now";
    EXPECT_GE(cargo.ItemTree().NextId(), 150'000'000);
    const std::int32_t fresh = cargo.ItemTree().NewNode(u"新しい品名", 0)->id;
    EXPECT_GE(fresh, 150'000'000);
    cargo.Close();
    // Close saves the tree and writes its next id, fresh + 1, into the header.
    EXPECT_EQ(HeaderWord(372), static_cast<std::uint32_t>(fresh + 1))
        << "a changed tree's next id reaches the header at the save";
    Tree reread;
    ASSERT_TRUE(reread.Load(MString(tree), true));
    EXPECT_EQ(reread.NextId(), fresh + 1) << "the tree file was saved with the book";
}

TEST_F(CargoItemFileTest, ATreeAnotherBookHoldsOpensReadOnly) {
    const std::u16string tree = books + u"dv品名ファイル.dvf";
    WriteTree(tree);
    const std::u16string other = books + u"もう一冊.dvb";
    CARGO first;
    ASSERT_TRUE(first.Create(MString(book), 64));
    ASSERT_EQ(first.LoadItemFile(u"dv品名ファイル.dvf"), 2);
    EXPECT_FALSE(first.ItemTree().HeldFileReadOnly());

    CARGO second;
    ASSERT_TRUE(second.Create(MString(other), 64));
    ASSERT_EQ(second.LoadItemFile(u"dv品名ファイル.dvf"), 2);
    // The first book holds the tree file, so the second gets it read-only.
    EXPECT_TRUE(second.ItemTree().HeldFileReadOnly());
    const std::string before = test::ReadFileBytes(tree);
    second.ItemTree().AddNewChild(second.ItemTree().FirstTopNode(), u"外食");
    EXPECT_TRUE(second.Save()) << "the book is saved; its tree is the holder's to write";
    // The second book's tree change is never written to the file.
    EXPECT_EQ(test::ReadFileBytes(tree), before);
    second.Close();

    first.ItemTree().AddNewChild(first.ItemTree().FirstTopNode(), u"日用品");
    EXPECT_TRUE(first.Save());
    Tree reread;
    ASSERT_TRUE(reread.Load(MString(tree), true));
    // The first book's save writes its tree, so the reread outline shows the added child.
    EXPECT_EQ(test::Outline(reread.Root()), u"支出(食費 日用品)");
    first.Close();
}

class MasterItemFileTest : public CargoItemFileTest {
protected:
    // resources must exist before SetUp writes the master tree into it.
    std::u16string resources = Folder(u"resources/");
    std::string oldResources;

    void SetUp() override {
        CargoItemFileTest::SetUp();
        // The old value is kept so TearDown can put it back.
        if (const char* env = std::getenv("ZEMLARK_RESOURCE_DIR"))
            oldResources = env;
        setenv("ZEMLARK_RESOURCE_DIR", test::Utf8(resources).c_str(), 1);
        // The master tree has revision 7, which a loaded copy then shows.
        WriteTree(resources + u"dv品名ファイル.msr", 7);
    }
    void TearDown() override {
        setenv("ZEMLARK_RESOURCE_DIR", oldResources.c_str(), 1);
        if (oldResources.empty())
            unsetenv("ZEMLARK_RESOURCE_DIR");
        CargoItemFileTest::TearDown();
    }
};

TEST_F(MasterItemFileTest, ANewBookGetsACopyOfTheMasterAndNothingIsOverwritten) {
    CARGO cargo;
    ASSERT_TRUE(cargo.Create(MString(book), 64));
    // Before any copy exists, no tree file is found.
    ASSERT_EQ(cargo.LoadItemFile(kDefaultItemFileName), 0);

    const std::optional<std::u16string> copy = CopyMasterItemFileBeside(book);
    ASSERT_EQ(copy, books + u"dv品名ファイル.dvf");
    EXPECT_EQ(test::ReadFileBytes(*copy), test::ReadFileBytes(MasterItemFilePath()));
    EXPECT_EQ(cargo.LoadItemFile(kDefaultItemFileName), 2);
    EXPECT_EQ(cargo.ItemTree().Revision(), 7);

    // The name is taken: a numbered copy, the first file untouched.
    ASSERT_TRUE(test::WriteFileBytes(*copy, "mine"));
    const std::optional<std::u16string> second = CopyMasterItemFileBeside(book);
    // With the name taken, the copy gets a numbered name and an upper-case extension.
    ASSERT_EQ(second, books + u"dv品名ファイル(1).DVF");
    EXPECT_EQ(test::ReadFileBytes(*copy), "mine");
    ASSERT_TRUE(cargo.SetItemFilePath(*second));
    // Result 1: the stored path now points at the numbered copy.
    EXPECT_EQ(cargo.LoadItemFile(kDefaultItemFileName), 1);

    EXPECT_FALSE(CopyMasterItemFileTo(*copy)) << "never over an existing file";
    EXPECT_EQ(test::ReadFileBytes(*copy), "mine");
    // A copy into a free path succeeds and leaves only the named file in that folder.
    EXPECT_TRUE(CopyMasterItemFileTo(data + u"dv品名ファイル.dvf"));
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(data)))
        EXPECT_EQ(entry.path().filename().u16string(), u"dv品名ファイル.dvf")
            << "no staging file left";
    cargo.Close();

    std::filesystem::remove(std::filesystem::path(MasterItemFilePath()));
    // With the master removed, no copy is made and nullopt comes back.
    EXPECT_EQ(CopyMasterItemFileBeside(book), std::nullopt) << "no master, no copy";
}

} // namespace
} // namespace zl
