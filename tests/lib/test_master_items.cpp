/*
 * Loads the master item file from the resource folder before each test. The tests check that it
 * saves back byte for byte, and that the nodes other code finds by id or by name are there with
 * the expected depth, kind and protection. They also check that every id lies between kFirstItemId
 * and the tree's revision.
 */
#include "lib/Tree.h"
#include "platform/Folders.h"
#include "tests/lib/TreeTestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

class MasterItems : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh tree loaded from the same file.
        path = platform::ResourceFolder() + u"dv品名ファイル.msr";
        ASSERT_TRUE(tree.Load(MString(path), false)) << test::Utf8(path);
    }
    std::u16string path;
    Tree tree;
};

TEST_F(MasterItems, LoadsAndSavesByteForByte) {
    test::TempDir dir;
    ASSERT_TRUE(tree.WriteFile(MString(dir.File(u"copy.msr"))));
    const std::string original = test::ReadFileBytes(path);
    // Any change in how the file is loaded or saved shows up as a byte difference here.
    EXPECT_EQ(test::ReadFileBytes(dir.File(u"copy.msr")), original);
    // Fixed header words: no date, no seed, so every build writes the same file.
    EXPECT_EQ(tree.DateWord(), 0u);
    EXPECT_EQ(tree.SeedDate(), 0u);
    EXPECT_EQ(tree.IdSeed(), 0);
    EXPECT_EQ(tree.NextId(), 0);
    test::ExpectInvariants(tree);
}

TEST_F(MasterItems, HoldsTheNodesTheBookRelies) {
    struct Case {
        std::int32_t id;
        const char16_t* name;
        int depth;
        int kind;
        bool isProtected;
    };
    // All nine nodes are protected. The check by name also shows that each name's first match is
    // the node with that id.
    const Case cases[] = {
        {40000001, u"家計簿の分類", 1, 0, true}, {40000004, u"収入の部", 2, 1, true},
        {40000008, u"収入", 3, 1, true},         {40000002, u"支出の部", 2, 0, true},
        {40000016, u"資産の部", 2, 2, true},     {40000032, u"貯蓄・投資", 3, 2, true},
        {40000064, u"貯蓄", 4, 2, true},         {40000128, u"投資", 4, 2, true},
        {40002500, u"その他", 3, 0, true},
    };
    for (const auto& c : cases) {
        const TNode* n = tree.FindById(c.id);
        ASSERT_NE(n, nullptr) << c.id;
        EXPECT_EQ(n->Text().Str(), c.name) << c.id;
        EXPECT_EQ(n->depth, c.depth) << c.id;
        EXPECT_EQ(n->Kind(), c.kind) << c.id;
        EXPECT_EQ((n->flagsA & NodeFlagA::kProtected) != 0, c.isProtected) << c.id;
        EXPECT_EQ(tree.FindByText(c.name), n) << c.id; // the first of its name
    }
    // Looked up by name: the tax-class subtrees and the default conversion rules.
    struct Named {
        const char16_t* name;
        const char16_t* category;
    };
    const Named named[] = {
        {u"食費", u"食費"},           {u"外食", u"食費"},         {u"お酒", u"食費"},
        {u"電気代", u"水道光熱費"},   {u"ガス代", u"水道光熱費"}, {u"水道代", u"水道光熱費"},
        {u"税金", u"税金・社会保険"}, {u"各種手数料", u"その他"}, {u"利息", u"収入"},
        {u"給与", u"収入"},           {u"賞与", u"収入"},
    };
    for (const auto& n : named) {
        const TNode* node = tree.FindByText(n.name);
        ASSERT_NE(node, nullptr) << test::Utf8(n.name);
        // For items, AncestorText(3) returns the text of their depth-3 ancestor. For 食費, which is
        // itself at depth 3, it returns its own text.
        EXPECT_EQ(node->AncestorText(3).Str(), n.category) << test::Utf8(n.name);
    }
    EXPECT_EQ(tree.FindByText(u"利息")->Kind(), 1);
    // The test expects these ids to be missing from the master file.
    EXPECT_EQ(tree.FindById(40000256), nullptr); // made by the book when needed
    EXPECT_EQ(tree.FindById(40000512), nullptr); // made at run time
}

TEST_F(MasterItems, IdsStayBelowTheRevisionAndTheUsersRange) {
    int count = 0;
    // Iterate(true) starts the walk and Iterate(false) returns each next node, until it returns
    // null.
    for (const TNode* n = tree.Iterate(true); n; n = tree.Iterate(false)) {
        EXPECT_GE(n->id, kFirstItemId) << test::Utf8(n->Text().View());
        EXPECT_LE(n->id, tree.Revision()) << test::Utf8(n->Text().View());
        EXPECT_FALSE(n->Text().IsEmpty());
        ++count;
    }
    EXPECT_LT(tree.Revision(), 44000000);
    // More than 50 nodes rules out a file that loads but holds almost nothing.
    EXPECT_GT(count, 50);
}

} // namespace
} // namespace zl
