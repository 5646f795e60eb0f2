#pragma once

#include "lib/MString.h"

#include <string_view>
#include <vector>

namespace zl {

class TNode;
class Tree;

// What a search by parts of an item name finds.
struct ItemSearchResult {
    // The items offered, in tree order.
    std::vector<TNode*> items;
    // How many marks the words made (a node found by two words counts twice).
    int marks = 0;
};

// The query is folded for searching and cut at blanks; every word marks the
// nodes whose folded text contains it, so several words find the items that
// contain any of them. The tree's found marks are cleared before and after.
ItemSearchResult SearchItems(Tree& tree, std::u16string_view query);

// Whether a node may be picked as an entry's item: depth 3 and deeper, but
// no protected category and no account item that is not marked as an account.
bool IsPickableItem(const TNode& node);

// Where an item stands: its ancestors' texts from depth 3 to its parent,
// joined by "/".
MString ItemPlace(const TNode& node);

} // namespace zl
