#include "lib/ItemSearch.h"
#include "lib/Tree.h"
#include "tests/lib/TreeTestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

std::u16string Names(const std::vector<TNode*>& nodes) {
    std::u16string names;
    for (const TNode* n : nodes)
        names += (names.empty() ? u"" : u" ") + n->Text().Str();
    return names;
}

// Depths: 支出 1, 部 2, categories 3, items 4 and 5.
class ItemSearchTest : public ::testing::Test {
protected:
    Tree tree;
    void SetUp() override {
        test::BuildOutline(
            tree, u"支出(部(食費(ミルク パン(ミルクパン)) 予約ミルク(ミルク缶) 口座(ミルク銀行 "
                  u"ミルク証券)))");
        Node(u"予約ミルク")->flagsA |= NodeFlagA::kProtected;
        for (const char16_t* account : {u"ミルク銀行", u"ミルク証券"})
            Node(account)->flagsA = (Node(account)->flagsA & ~NodeFlagA::kKindMask) | 2;
        Node(u"ミルク銀行")->state |= NodeState::kAccountMark;
    }
    TNode* Node(std::u16string_view text) { return tree.FindByText(text); }
};

TEST_F(ItemSearchTest, OnlyPickableItemsAreOfferedInTreeOrder) {
    const ItemSearchResult found = SearchItems(tree, u"ﾐﾙｸ");
    // The protected category and the account item without its mark stay out;
    // a protected category's own items do not.
    EXPECT_EQ(Names(found.items), u"ミルク ミルクパン ミルク缶 ミルク銀行");
    EXPECT_EQ(found.marks, 6);
    EXPECT_EQ(ItemPlace(*Node(u"ミルクパン")).Str(), u"食費/パン");
    // The marks are gone afterwards.
    EXPECT_FALSE(Node(u"ミルク")->IsFound());
}

TEST_F(ItemSearchTest, BlankQueriesFindNothing) {
    for (std::u16string_view query : {u"", u"  ", u"　"}) {
        const ItemSearchResult found = SearchItems(tree, query);
        EXPECT_TRUE(found.items.empty());
        EXPECT_EQ(found.marks, 0);
    }
}

} // namespace
} // namespace zl
