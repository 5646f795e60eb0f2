/*
 * Gives the entry forms three choosers by filling an EntryChoosers with lambdas and passing it to
 * SetEntryChoosers: the item search, the item picker, and the shop, account or tag picker. The
 * note picker returns only an id, which PickedRecord turns back into a record of the current book.
 */
#include "ui/dialogs/EntryPickers.h"

#include "lib/MString.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/EntryChoosers.h"
#include "ui/dialogs/ItemPicker.h"
#include "ui/dialogs/ItemSearchDialog.h"
#include "ui/dialogs/ShopAccountTagPicker.h"

namespace zl {

namespace {

// Null when no book is open or the picker returned 0; accounts are looked up in the account list,
// every other kind in the shop list by id and kind.
M_TAG* PickedRecord(std::int32_t id, std::int32_t kind) {
    dzCARGO* book = CurrentBook();
    if (book == nullptr || id == 0)
        return nullptr;
    return kind == TSelectNoteForm::kAccounts ? book->Accounts().FindAccount(id)
                                              : book->Shops().FindListedRecord(id, kind);
}

} // namespace

void InstallEntryPickers() {
    EntryChoosers choosers;
    choosers.searchItem = [](QWidget*, const std::u16string& text, TNode* current,
                             bool registerNew) {
        return ShowSearchResultDialog(MString(text), current, registerNew);
    };
    choosers.pickItem = [](QWidget*, QPoint at, TNode* current) {
        return ShowSelGoodsDialog(nullptr, current, at.x(), at.y(), nullptr, false);
    };
    choosers.pickNote = [](QWidget* parent, QPoint, std::int32_t kind, std::int32_t currentId) {
        return PickedRecord(ShowSelectNoteDialog(currentId, kind, parent, false), kind);
    };
    SetEntryChoosers(std::move(choosers));
}

} // namespace zl
