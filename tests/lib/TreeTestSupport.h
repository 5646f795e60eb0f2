#pragma once

#include "lib/Tree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace zl::test {

// Builds nodes from an outline such as "a(b c(d)) e": names separated by
// blanks, children in parentheses. Ids are 100, 101, ... in outline order.
inline void BuildOutline(Tree& tree, std::u16string_view outline) {
    TNode* parent = tree.Root();
    TNode* last = nullptr;
    std::int32_t id = 100;
    std::size_t i = 0;
    while (i < outline.size()) {
        const char16_t c = outline[i];
        if (c == u' ') {
            ++i;
        } else if (c == u'(') {
            parent = last;
            ++i;
        } else if (c == u')') {
            last = parent;
            parent = parent->Parent();
            ++i;
        } else {
            std::size_t end = outline.find_first_of(u" ()", i);
            if (end == std::u16string_view::npos)
                end = outline.size();
            last = parent->AppendChild(tree.NewNode(outline.substr(i, end - i), id++));
            i = end;
        }
    }
}

// The outline of a tree, in the form BuildOutline reads.
inline std::u16string Outline(const TNode* parent) {
    std::u16string out;
    for (const TNode* c = parent->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (!out.empty())
            out += u' ';
        out += c->Text().Str();
        if (c->HasChildren())
            out += u'(' + Outline(c) + u')';
    }
    return out;
}

// The invariants every operation keeps: depth = parent's + 1, in-use marks
// closed upwards, hiding closed downwards, private children private.
inline void ExpectInvariants(const Tree& tree) {
    for (const TNode* n = tree.FirstTopNode(); n != nullptr;) {
        const TNode* p = n->Parent();
        EXPECT_EQ(n->depth, p->depth + 1) << "depth of " << n->id;
        if (p != tree.Root()) {
            if (n->IsInUse()) {
                EXPECT_TRUE(p->IsInUse()) << "in use above " << n->id;
            }
            if (p->IsHidden()) {
                EXPECT_TRUE(n->state & NodeState::kHiddenInherited) << "hiding below " << p->id;
            }
            if (p->IsPrivate()) {
                EXPECT_TRUE(n->IsPrivate()) << "private below " << p->id;
            }
        }
        if (n->FirstChild() != nullptr)
            n = n->FirstChild();
        else
            n = Tree::NextAfterSubtree(n);
    }
}

} // namespace zl::test
