/*
 * Finds pickable items by words of their name, using the tree's found marks as scratch state. Each
 * word marks matching nodes; the marked nodes are collected and filtered through IsPickableItem,
 * and the marks are cleared again so the next search starts with none.
 */
#include "lib/ItemSearch.h"

#include "lib/AppUtils.h"
#include "lib/PackedDate.h"
#include "lib/Tree.h"

namespace zl {

ItemSearchResult SearchItems(Tree& tree, std::u16string_view query) {
    ItemSearchResult result;
    tree.ClearFound();
    // Blank words are skipped: an empty word would match every name.
    if (const auto words = SplitWords(NormalizeForSearch(query)))
        for (const std::u16string& word : *words)
            result.marks += tree.SearchFolded(word);
    // No marks means nothing to collect, and the marks are already clear.
    if (result.marks == 0)
        return result;
    for (TNode* node : tree.CollectFound()) {
        if (IsPickableItem(*node))
            result.items.push_back(node);
    }
    tree.ClearFound();
    return result;
}

bool IsPickableItem(const TNode& node) {
    if (node.depth < 3)
        return false;
    if (node.depth == 3 && (node.flagsA & NodeFlagA::kProtected) != 0)
        return false;
    // Kind 2 nodes pass only with the account mark; every other kind passes at this depth.
    return node.Kind() != 2 || (node.state & NodeState::kAccountMark) != 0;
}

MString ItemPlace(const TNode& node) {
    return node.ParentPath(3, u"/");
}

} // namespace zl
