#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace zl {

class M_TAG;
class TNode;

// The pickers the entry forms open: the item search (with the text and the
// current item; `registerNew` lets the search register a new name), the
// item picker at a screen point, and the shop (70), account (38) and tag
// (73) picker. Each gives the chosen item or record, or null for none. The
// program installs them once; a picker not installed offers nothing, except
// the shop, account and tag picker, which falls back to a plain menu of the
// book's shops, visible accounts or tags.
struct EntryChoosers {
    std::function<TNode*(QWidget* parent, const std::u16string& text, TNode* current,
                         bool registerNew)>
        searchItem;
    std::function<TNode*(QWidget* parent, QPoint at, TNode* current)> pickItem;
    std::function<M_TAG*(QWidget* parent, QPoint at, std::int32_t kind, std::int32_t currentId)>
        pickNote;
};

void SetEntryChoosers(EntryChoosers choosers);
const EntryChoosers& GetEntryChoosers();

} // namespace zl
