/*
 * Exercises the in-memory outline tree. It covers hiding and its inheritance, usage marks that
 * climb to ancestors and block deletion, moves with their refusals and their shifts of depth and
 * kind, ids from a fixed clock, ancestor text, cursor walks and the NodesBelow range, found, open
 * and list marks, folded search, per-node buffers, and freeing very large trees. Shapes come from
 * BuildOutline strings in which parentheses hold children, and Outline prints the same form back.
 * ExpectInvariants checks the tree after each change.
 */
#include "lib/PackedDate.h"
#include "lib/Tree.h"
#include "platform/Clock.h"
#include "tests/lib/TreeTestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {
using test::BuildOutline;
using test::ExpectInvariants;
using test::Outline;

// Callers dereference the result directly, so every name passed must match a node of the shape
// that was built.
TNode* Node(const Tree& t, std::u16string_view text) {
    TNode* n = t.FindByText(text);
    EXPECT_NE(n, nullptr) << test::Utf8(text);
    return n;
}

TEST(Tree, HiddenParentHidesNewChildrenUntilUnhidden) {
    Tree t;
    BuildOutline(t, u"a(b(c))");
    Node(t, u"a")->Hide();
    TNode* d = t.AddNewChild(Node(t, u"b"), u"d");
    // d is added after a was hidden, so the new child takes the inherited flag from its hidden
    // ancestor; c already had the flag from the Hide.
    EXPECT_TRUE(d->state & NodeState::kHiddenInherited);
    EXPECT_TRUE(Node(t, u"c")->state & NodeState::kHiddenInherited);
    ExpectInvariants(t);

    d->Unhide(); // climbs to the hidden ancestor and clears everything below it
    // Because of the climb, unhiding one deep node shows the whole subtree of a, including b and
    // c.
    for (auto name : {u"a", u"b", u"c", u"d"})
        EXPECT_FALSE(Node(t, name)->IsHidden()) << test::Utf8(name);
}

TEST(Tree, UnhideStopsBelowANodeHiddenItself) {
    Tree t;
    BuildOutline(t, u"a(b(c))");
    Node(t, u"b")->Hide();
    Node(t, u"a")->Hide();
    // b keeps its own kHidden after a is unhidden, and c stays hidden through b. Clearing stops at
    // a node that is hidden in its own right.
    Node(t, u"a")->Unhide();
    EXPECT_FALSE(Node(t, u"a")->IsHidden());
    EXPECT_TRUE(Node(t, u"b")->state & NodeState::kHidden);
    EXPECT_TRUE(Node(t, u"c")->state & NodeState::kHiddenInherited);
}

TEST(Tree, UsageMarksAncestorsAndBlocksDeletion) {
    Tree t;
    BuildOutline(t, u"a(b(c d) e)");
    // Usage on c marks c and every ancestor as in use. d and e stay unused, so only they can be
    // deleted, while a and b are refused.
    Node(t, u"c")->AddUsage(4);
    for (auto name : {u"a", u"b", u"c"})
        EXPECT_TRUE(Node(t, name)->IsInUse()) << test::Utf8(name);
    EXPECT_FALSE(Node(t, u"d")->IsInUse());
    EXPECT_FALSE(t.DeleteNode(Node(t, u"a")));
    EXPECT_FALSE(t.DeleteNode(Node(t, u"b")));
    EXPECT_TRUE(t.DeleteNode(Node(t, u"d")));
    EXPECT_TRUE(t.DeleteNode(Node(t, u"e")));
    EXPECT_EQ(Outline(t.Root()), u"a(b(c))");
    ExpectInvariants(t);
}

TEST(Tree, UnmarkUsedStopsAtWhatHoldsAMark) {
    struct Case {
        const char* what;
        void (*hold)(TNode* b);
        bool bStaysInUse;
    };
    const Case cases[] = {
        {"nothing", [](TNode*) {}, false},
        {"lock", [](TNode* b) { b->SetLock(true); }, true},
        {"account mark", [](TNode* b) { b->SetAccountMark(); }, true},
        {"usage bits", [](TNode* b) { b->usage = 16; }, true},
        {"a used sibling", [](TNode* b) { b->FirstChild()->NextSibling()->MarkUsed(); }, true},
    };
    // c is locked first, so it holds an in-use mark that climbs to b and a. hold then gives b a
    // mark of its own, and unlocking c clears marks upward until it reaches a node that still
    // holds one. With nothing held, b and a clear too.
    for (const auto& c : cases) {
        Tree t;
        BuildOutline(t, u"a(b(c d))");
        TNode* b = Node(t, u"b");
        TNode* cNode = Node(t, u"c");
        cNode->SetLock(true);
        c.hold(b);
        cNode->SetLock(false);
        EXPECT_FALSE(cNode->IsInUse()) << c.what;
        EXPECT_EQ(b->IsInUse(), c.bStaysInUse) << c.what;
        EXPECT_EQ(Node(t, u"a")->IsInUse(), c.bStaysInUse) << c.what;
    }
}

TEST(Tree, RecomputeUsageRebuildsMarksAndShowsUsedNodes) {
    Tree t;
    BuildOutline(t, u"a(b(c)) x(y)");
    Node(t, u"a")->Hide();
    Node(t, u"y")->state |= NodeState::kInUse; // stale
    Node(t, u"c")->usage = 4;
    // RecomputeUsage drops marks not backed by usage, as on y, and marks c's ancestors from its
    // usage. It also unhides the used chain, so a and c become visible.
    t.RecomputeUsage();
    EXPECT_TRUE(Node(t, u"a")->IsInUse());
    EXPECT_FALSE(Node(t, u"y")->IsInUse());
    EXPECT_FALSE(Node(t, u"a")->IsHidden());
    EXPECT_FALSE(Node(t, u"c")->IsHidden());
    ExpectInvariants(t);
}

// Moves on small shapes: the resulting outline, or the shape unchanged.
TEST(Tree, MovesOnShapes) {
    enum Op { After, Under, IndentOp, OutdentOp, Up, Down };
    struct Case {
        const char16_t* shape;
        Op op;
        const char16_t* target;
        const char16_t* node;
        bool ok;
        const char16_t* result;
    };
    const Case cases[] = {
        {u"a(b c) d", After, u"d", u"b", true, u"a(c) d b"},
        {u"a(b c) d", After, u"a", u"c", true, u"a(b) c d"},
        {u"a(b c) d", Under, u"d", u"a", true, u"d(a(b c))"},
        {u"a(b c) d", Under, u"b", u"a", false, u"a(b c) d"},   // into its own subtree
        {u"a(b(c)) d", After, u"c", u"a", false, u"a(b(c)) d"}, // next to its own descendant
        {u"a(b c) d", After, u"a", u"a", false, u"a(b c) d"},   // next to itself
        {u"a(b c) d", IndentOp, nullptr, u"c", true, u"a(b(c)) d"},
        {u"a(b c) d", IndentOp, nullptr, u"b", false, u"a(b c) d"}, // no previous sibling
        {u"a(b(c)) d", OutdentOp, nullptr, u"c", true, u"a(b c) d"},
        {u"a(b) d", OutdentOp, nullptr, u"a", false, u"a(b) d"}, // already at the top
        {u"a b c", Up, nullptr, u"c", true, u"a c b"},
        {u"a b c", Up, nullptr, u"a", false, u"a b c"},
        {u"a b c", Down, nullptr, u"a", true, u"b a c"},
        {u"a b c", Down, nullptr, u"c", false, u"a b c"},
    };
    // Each case builds a fresh tree. On refusal the outline must equal the starting shape, so a
    // failed move leaves nothing half-done.
    for (const auto& c : cases) {
        Tree t;
        BuildOutline(t, c.shape);
        TNode* node = Node(t, c.node);
        TNode* target = c.target ? Node(t, c.target) : nullptr;
        bool ok = false;
        switch (c.op) {
        case After:
            ok = t.MoveAfter(target, node);
            break;
        case Under:
            ok = t.MoveUnder(target, node);
            break;
        case IndentOp:
            ok = t.Indent(node);
            break;
        case OutdentOp:
            ok = t.Outdent(node);
            break;
        case Up:
            ok = t.MoveUp(node);
            break;
        case Down:
            ok = t.MoveDown(node);
            break;
        }
        EXPECT_EQ(ok, c.ok) << test::Utf8(c.shape) << " " << test::Utf8(c.node);
        EXPECT_EQ(Outline(t.Root()), c.result) << test::Utf8(c.shape) << " " << test::Utf8(c.node);
        ExpectInvariants(t);
    }
}

TEST(Tree, MoveRefusalsForHiddenAndPrivateParents) {
    Tree t;
    BuildOutline(t, u"a(h(x) p(q) n)");
    Node(t, u"h")->Hide();
    TNode* p = Node(t, u"p");
    p->state |= NodeState::kPrivate;
    Node(t, u"q")->state |= NodeState::kPrivate;
    TNode* n = Node(t, u"n");

    // Marking n used also marks its ancestor a, which is why a is cleared as well before the moves
    // are tried again.
    n->MarkUsed();
    EXPECT_FALSE(t.MoveAfter(Node(t, u"x"), n)); // in use, next to a node under a hidden parent
    EXPECT_FALSE(t.MoveUnder(Node(t, u"h"), n));
    EXPECT_FALSE(t.MoveAfter(Node(t, u"q"), n)); // not private, into a private subtree
    EXPECT_EQ(Outline(t.Root()), u"a(h(x) p(q) n)");

    n->state &= ~NodeState::kInUse;
    Node(t, u"a")->state &= ~NodeState::kInUse;
    ASSERT_TRUE(t.MoveUnder(Node(t, u"h"), n)); // unused: allowed, and hidden by its new parent
    EXPECT_TRUE(n->state & NodeState::kHiddenInherited);
    ASSERT_TRUE(t.MoveAfter(Node(t, u"a"), n)); // out again: inherited hiding cleared
    EXPECT_FALSE(n->IsHidden());
    ExpectInvariants(t);
}

TEST(Tree, MoveShiftsDepthAndKindOfTheWholeSubtree) {
    Tree t;
    BuildOutline(t, u"inc(cat(sub(leaf(tip)))) exp");
    Node(t, u"inc")->flagsA = 1;
    Node(t, u"exp")->flagsA = NodeFlagA::kProtected | 2;
    TNode* sub = Node(t, u"sub");
    ASSERT_EQ(sub->depth, 3);
    Node(t, u"tip")->AddUsage(4);
    Node(t, u"sub")->extra = NodeExtra::kProvisional;

    // Moving sub from depth 3 under exp at depth 1 takes one from every depth in the subtree. The
    // kind 2 held in exp's flagsA reaches sub, leaf and tip.
    ASSERT_TRUE(t.MoveUnder(Node(t, u"exp"), sub));
    EXPECT_EQ(sub->depth, 2);
    EXPECT_EQ(Node(t, u"leaf")->depth, 3);
    EXPECT_EQ(Node(t, u"tip")->depth, 4);
    for (auto name : {u"sub", u"leaf", u"tip"})
        EXPECT_EQ(Node(t, name)->Kind(), 2) << test::Utf8(name);
    EXPECT_EQ(sub->flagsA & NodeFlagA::kProtected, 0); // only the kind is copied
    EXPECT_EQ(sub->extra & NodeExtra::kProvisional, 0);
    // tip's usage now marks the chain up through exp.
    EXPECT_TRUE(Node(t, u"exp")->IsInUse());
    EXPECT_FALSE(Node(t, u"cat")->IsInUse()); // nothing used is left below it
    ExpectInvariants(t);
}

TEST(Tree, MoveBeyondTheFileDepthIsRefused) {
    Tree t;
    BuildOutline(t, u"a b");
    TNode* deep = Node(t, u"a");
    // The chain runs from a at depth 1 down to a node at kTreeMaxDepth, each new child one level
    // deeper.
    for (int d = 2; d <= kTreeMaxDepth; ++d)
        deep = t.AddNewChild(deep, u"x");
    ASSERT_EQ(deep->depth, kTreeMaxDepth);
    TNode* b = Node(t, u"b");
    t.AddNewChild(b, u"child");
    EXPECT_FALSE(t.MoveUnder(deep, b)); // b's child would land at 34
    EXPECT_FALSE(t.MoveUnder(deep->Parent(), b));
    // Under the grandparent, b lands at kTreeMaxDepth - 1 and its child exactly at the limit,
    // which is allowed.
    EXPECT_TRUE(t.MoveUnder(deep->Parent()->Parent(), b));
    EXPECT_EQ(b->FirstChild()->depth, kTreeMaxDepth);
}

TEST(Tree, IdsComeFromTheClockAndSkipTakenOnes) {
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1, 12, 0, 0, 790));
    Tree t;
    // 12:00:00.790 is 432007 tenths of a second since midnight.
    const std::int32_t seed = 432007 * 2000 + 123456790;
    // A node appended directly with id seed + 1 does not set Modified. The generated ids skip that
    // id, so a gets seed and b gets seed + 2.
    t.Root()->AppendChild(t.NewNode(u"taken", seed + 1));
    EXPECT_FALSE(t.Modified());

    TNode* a = t.AddNewChild(t.Root(), u"a");
    TNode* b = t.AddNewChild(t.Root(), u"b");
    // InsertNewAfter puts c right after a, though c's id is drawn after b's, so the outline reads
    // taken a c b.
    TNode* c = t.InsertNewAfter(a, u"c");
    EXPECT_EQ(a->id, seed);
    EXPECT_EQ(b->id, seed + 2);
    EXPECT_EQ(c->id, seed + 3);
    EXPECT_TRUE(a->flagsB & NodeFlagB::kGeneratedId);
    EXPECT_TRUE(t.Modified());
    EXPECT_EQ(t.IdSeed(), seed);
    EXPECT_EQ(t.NextId(), seed + 4);
    EXPECT_EQ(t.SeedDate(), (PackDate(2024, 5, 1) | (100 + 12 * 12)) | kDateFlagBit);
    EXPECT_EQ(Outline(t.Root()), u"taken a c b");

    // A later clock does not move an existing seed.
    clock.Set(platform::MakeLocalTime(2024, 5, 2, 1, 0, 0));
    // The next id continues from NextId, which is seed + 4, even with the next day's clock.
    EXPECT_EQ(t.AddNewChild(t.Root(), u"d")->id, seed + 4);
}

TEST(Tree, IdSeedOfTheDaysLastTenthStaysInRange) {
    platform::FixedClock clock(platform::MakeLocalTime(2024, 5, 1, 23, 59, 59, 999));
    Tree t;
    // The last tenth of the day is 863999, and 863999 × 2000 + 123456790 = 1851454790, still below
    // the int32 maximum of 2147483647.
    EXPECT_EQ(t.AddNewChild(t.Root(), u"late")->id, 863999 * 2000 + 123456790);
}

TEST(Tree, AncestorTextAndParentPath) {
    Tree t;
    BuildOutline(t, u"root(part(cat(item)))");
    const TNode* item = Node(t, u"item");
    const TNode* root = Node(t, u"root");
    struct Case {
        const TNode* node;
        int depth;
        const char16_t* ancestor;
        const char16_t* path;
    };
    const Case cases[] = {
        {item, 1, u"root", u"root/part/cat"},
        {item, 2, u"part", u"part/cat"},
        {item, 3, u"cat", u"cat"},
        {item, 4, u"item", u"item"},
        {item, 5, u"--", u"item"},
        {root, 1, u"root", u"root"},
        {item, 0, u"cat", u"root/part/cat"}, // below 1: the parent
    };
    // A depth past the node's own gives "--" as the ancestor and the node's own text as the path.
    // Depth 0 gives the parent as the ancestor and the same path as depth 1.
    for (const auto& c : cases) {
        EXPECT_EQ(c.node->AncestorText(c.depth).Str(), c.ancestor) << c.depth;
        EXPECT_EQ(c.node->ParentPath(c.depth, u"/").Str(), c.path) << c.depth;
    }
    // A node with empty text gives a fixed placeholder path instead of an empty string.
    TNode empty(u"", 1);
    EXPECT_EQ(empty.ParentPath(3, u"/").Str(), u"No Regist.");
}

TEST(Tree, WalksVisitNodesInPreOrder) {
    Tree t;
    BuildOutline(t, u"a(b(c d) e(f)) g(h(i))");
    std::u16string seen;
    // Iterate(true) restarts the tree's cursor and Iterate(false) advances it, visiting nodes in
    // pre-order.
    for (TNode* n = t.Iterate(true); n; n = t.Iterate(false))
        seen += n->Text().Str();
    EXPECT_EQ(seen, u"abcdefghi");

    seen.clear();
    // Starting the depth walk returns the first top node. Later calls give only nodes at depth 3,
    // in pre-order.
    EXPECT_EQ(t.IterateAtDepth(3, true), Node(t, u"a"));
    for (TNode* n = t.IterateAtDepth(3, false); n; n = t.IterateAtDepth(3, false))
        seen += n->Text().Str();
    EXPECT_EQ(seen, u"cdfi");

    seen.clear();
    // The subtree walk of a starts with a's first child, not a itself, and stops before g.
    for (TNode* n = t.BeginSubtreeOfText(u"a"); n; n = t.NextInSubtree())
        seen += n->Text().Str();
    EXPECT_EQ(seen, u"bcdef");
    EXPECT_EQ(Tree::NextAfterSubtree(Node(t, u"b")), Node(t, u"e"));
    EXPECT_EQ(Tree::NextAfterSubtree(Node(t, u"f")), Node(t, u"g"));
    EXPECT_EQ(Tree::NextAfterSubtree(Node(t, u"i")), nullptr);
    EXPECT_EQ(Node(t, u"a")->FindText(u"d"), Node(t, u"d"));
    EXPECT_EQ(Node(t, u"a")->FindText(u"h"), nullptr);
    // FindIdBelow searches only below its base, so h under g is not found from a; FindById
    // searches the whole tree.
    EXPECT_EQ(t.FindIdBelow(Node(t, u"h")->id, Node(t, u"a")), nullptr);
    EXPECT_EQ(t.FindById(Node(t, u"h")->id), Node(t, u"h"));
}

TEST(Tree, NodesBelowWalkASubtreeWithoutStateAndNest) {
    Tree t;
    BuildOutline(t, u"a(b(c d) e(f)) g(h(i))");
    const auto walk = [](const TNode* base) {
        std::u16string seen;
        for (TNode* n : NodesBelow(base))
            seen += n->Text().Str();
        return seen;
    };
    EXPECT_EQ(walk(t.Root()), u"abcdefghi");
    // A subtree ends at its base, though the base has later siblings.
    EXPECT_EQ(walk(Node(t, u"b")), u"cd");
    EXPECT_EQ(walk(Node(t, u"a")), u"bcdef");
    EXPECT_EQ(walk(Node(t, u"i")), u"");
    EXPECT_EQ(walk(nullptr), u"");
    // Walks nest, and the tree's own cursor walks are left alone.
    EXPECT_EQ(t.BeginSubtreeOfText(u"a"), Node(t, u"b"));
    std::u16string pairs;
    for (TNode* outer : NodesBelow(Node(t, u"g")))
        pairs += outer->Text().Str() + u":" + walk(outer) + u" ";
    // h's own walk yields i, and i's walk is empty, which gives "h:i i: ".
    EXPECT_EQ(pairs, u"h:i i: ");
    EXPECT_EQ(t.NextInSubtree(), Node(t, u"c"));
}

TEST(Tree, OpenWalkEntersOnlyOpenNodesAndSkipsHidden) {
    Tree t;
    BuildOutline(t, u"top(a(a1 a2) b(b1) c(c1) d)");
    TNode* top = Node(t, u"top");
    Node(t, u"a")->flagsB |= NodeFlagB::kOpen;
    Node(t, u"c")->flagsB |= NodeFlagB::kOpen;
    Node(t, u"a2")->Hide();
    Node(t, u"d")->Hide();
    std::u16string rows;
    // The base is returned and its children are listed even though top is not flagged open. a and
    // c are entered, b is listed but not entered, and hidden a2 and d are skipped.
    ASSERT_EQ(t.BeginOpenWalk(top), top);
    for (TNode* n = t.NextOpenNode(); n; n = t.NextOpenNode())
        rows += n->Text().Str() + u' ';
    EXPECT_EQ(rows, u"a a1 b c c1 ");
    // A hidden base gives no walk at all.
    EXPECT_EQ(t.BeginOpenWalk(Node(t, u"d")), nullptr);
}

TEST(Tree, MarksAndCollections) {
    Tree t;
    BuildOutline(t, u"a(b(c) d) e");
    EXPECT_EQ(t.SearchText(u"b"), 1);
    // Marking e's subtree adds e to the found set, so collecting in pre-order gives b, then e.
    Node(t, u"e")->MarkFoundSubtree();
    ASSERT_EQ(t.CollectFound(), (std::vector<TNode*>{Node(t, u"b"), Node(t, u"e")}));
    t.AddFoundToList();
    EXPECT_TRUE(Node(t, u"b")->state & NodeState::kOnList);
    t.ClearFound();
    EXPECT_TRUE(t.CollectFound().empty());

    // After OpenOnly(b) and opening c's ancestors, the open set is a and b. CloseBelow on a closes
    // b, and RestoreOpen brings the saved set back.
    t.OpenOnly(Node(t, u"b"));
    Node(t, u"c")->OpenAncestors();
    const std::vector<TNode*> open = t.CollectOpen();
    EXPECT_EQ(open, (std::vector<TNode*>{Node(t, u"a"), Node(t, u"b")}));
    Node(t, u"a")->CloseBelow();
    EXPECT_FALSE(Node(t, u"b")->IsOpen());
    t.RestoreOpen(open);
    EXPECT_TRUE(Node(t, u"b")->IsOpen());

    Node(t, u"d")->usage = 1;
    // b and e were put on the list by AddFoundToList, and d has usage 1. a and c hold none of
    // these marks.
    EXPECT_EQ(t.CollectStateNodes(),
              (std::vector<TNode*>{Node(t, u"b"), Node(t, u"d"), Node(t, u"e")}));
    EXPECT_EQ(Tree::ChildArray(Node(t, u"a")).size(), 2u);
    EXPECT_EQ(Node(t, u"d")->PrevSibling(), Node(t, u"b"));
    t.NumberNodes();
    // Numbering runs in pre-order starting at a: a 1, b 2, c 3, d 4, e 5.
    EXPECT_EQ(Node(t, u"e")->serial, 5u);
}

TEST(Tree, FoldedSearchFindsOtherWidthsAndKanaKinds) {
    Tree t;
    BuildOutline(t, u"光熱費(ガス代 電気代) ガスト");
    // The folded hiragana query matches the katakana in both ガス代 and ガスト, but not 電気代.
    EXPECT_EQ(t.SearchFolded(NormalizeForSearch(u"がす")), 2);
    EXPECT_EQ(t.CollectFound(), (std::vector<TNode*>{Node(t, u"ガス代"), Node(t, u"ガスト")}));
    t.ClearFound();
    EXPECT_EQ(t.SearchFolded(NormalizeForSearch(u"ｶﾞｽﾀﾞｲ")), 0); // 代 is not だい
    EXPECT_EQ(t.SearchFolded(NormalizeForSearch(u"ｶﾞｽ代")), 1);
}

TEST(Tree, NodeBuffersAreZeroedAndFreedByDeletion) {
    Tree t;
    BuildOutline(t, u"a(b) c");
    t.SetNodeBufferSize(16);
    // Buffers are looked up by node id. A null base finds b's buffer, while a base limits the
    // lookup to its own subtree, so with c as base the span is empty.
    std::span<std::uint8_t> buf = t.NodeBuffer(Node(t, u"b")->id, nullptr);
    ASSERT_EQ(buf.size(), 16u);
    buf[3] = 7;
    EXPECT_EQ(t.NodeBuffer(Node(t, u"b")->id, Node(t, u"a"))[3], 7);
    EXPECT_TRUE(t.NodeBuffer(Node(t, u"b")->id, Node(t, u"c")).empty());
    ASSERT_TRUE(t.DeleteNode(Node(t, u"c")));
    // After c is deleted, byte 3 of b's buffer reads zero again.
    EXPECT_EQ(t.NodeBuffer(Node(t, u"b")->id, nullptr)[3], 0);
}

TEST(Tree, HugeTreesAreFreedWithoutRecursion) {
    Tree t;
    TNode* deep = t.Root();
    for (int i = 0; i < 200000; ++i)
        deep = deep->AppendChild(t.NewNode(u"d", 1000 + i));
    TNode* wide = t.Root()->AppendChild(t.NewNode(u"w", 1));
    for (int i = 0; i < 200000; ++i)
        wide->InsertAfter(t.NewNode(u"s", 500000 + i));
    t.Root()->FirstChild()->DeleteChildren();
    t.Clear();
    EXPECT_EQ(t.FirstTopNode(), nullptr);
}

} // namespace
} // namespace zl
