/*
 * Carries out the edit commands shared by grids of ledger entries. EntryGridEditState reports
 * which commands apply to the selected entry, and the other functions perform them through the
 * book's edit buffers, ledger and record ordering. The book's copy and undo buffers are the shared
 * state: paste reads the copy buffer, undo applies the undo buffer, and removals go through the
 * edit buffers. Balance settings are recognised by the time code in their sort key. They may be
 * recalculated or removed, but never edited, copied or moved. The two move functions publish the
 * book's changes themselves once a record has been reordered.
 */
#include "ui/pages/EntryGridCommands.h"

#include "lib/AppUtils.h"
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"
#include "ui/dialogs/Calculator.h"
#include "ui/dialogs/EntryEditor.h"

namespace zl {
namespace {

// The time code of a balance setting.
constexpr int kBalanceSettingTime = 1020;
// Copy-buffer kinds of ledger entries start here.
constexpr std::int32_t kFirstLedgerKind = 1023;
constexpr const char16_t* kRemoveQuestion = u"削除してよろしいですか？\n\n品名：";
constexpr const char16_t* kEntryMemoJoint = u"、";
constexpr int kUndoMode = 0;
constexpr int kPasteMode = 1;

// Pasted into an account's ledger, the entry goes to the account shown.
void MoveToAccount(dzCARGO& book, M_TAG* produced, std::int32_t account) {
    // Nothing moves when no record was produced, or when no account is shown (an account of 0,
    // which the entry page always passes).
    if (produced == nullptr || account == 0)
        return;
    // The body is rewritten only when its account differs, so pasting into the account already
    // shown leaves the record alone.
    if (std::optional<DvData> body = ReadEntryBody(produced); body && body->accountId != account) {
        body->accountId = account;
        book.Ledger().ApplyEntryEdit(produced, *body, nullptr);
    }
}

} // namespace

bool IsBalanceSetting(const M_TAG& entry) {
    // The sort key is read as a packed date and only its time code is compared, so any day can
    // hold a balance setting.
    return DateTimeCode(static_cast<PackedDate>(entry.sortKey)) == kBalanceSettingTime;
}

EditCommandState EntryGridEditState(dzCARGO& book, const M_TAG* entry, bool removable) {
    EditCommandState state;
    state.edit = true;
    // Undo and paste depend only on the book's buffers, so they are reported even when no entry is
    // selected.
    state.undo = !book.EditBuffers().UndoBuffer().IsEmpty();
    state.paste = !book.EditBuffers().CopyBuffer().IsEmpty();
    if (entry == nullptr)
        return state;
    state.remove = removable;
    // A balance setting offers recalculation in place of editing. Other entries get copy and both
    // moves, with no check here that a neighbour row exists.
    if (IsBalanceSetting(*entry)) {
        state.calcBalance = true;
        state.edit = false;
    } else {
        state.copy = state.moveUp = state.moveDown = true;
    }
    return state;
}

bool ConfirmEntryRemoval(dzCARGO& book, M_TAG* entry) {
    const std::u16string question =
        std::u16string(kRemoveQuestion) + book.ItemNames().GetEntryItemName(ReadFullBody(entry));
    return ShowMessageBox(question, u"Zemlark", kMessageAskYesNo) == 1;
}

bool RemoveEntry(dzCARGO& book, M_TAG* entry) {
    if (entry == nullptr || !ConfirmEntryRemoval(book, entry))
        return false;
    book.EditBuffers().DeleteEntry(entry);
    return true;
}

void UndoLastEdit(dzCARGO& book) {
    book.EditBuffers().ApplyEditBuffer(nullptr, kUndoMode);
}

void CopyRecord(dzCARGO& book, M_TAG* record) {
    if (record != nullptr)
        book.EditBuffers().StoreEditBuffer(record, DataBuffer::kCopied);
}

void PasteEntry(dzCARGO& book, M_TAG* onto, std::int32_t shownAccount) {
    // Copy-buffer kinds below kFirstLedgerKind are not ledger entries, so the paste stops before
    // anything is read or changed.
    if (book.EditBuffers().CopyBuffer().kind < kFirstLedgerKind)
        return;
    // An entry from a statement keeps its memo in front of the pasted one.
    std::u16string importedMemo;
    // The target's memo is read before the paste, because afterwards `onto` holds the pasted memo,
    // which is read back below as `pasted`.
    if (const std::optional<DvData> body = ReadEntryBody(onto);
        body && body->entryFlags == DvData::kImported && body->memoId != 0)
        importedMemo = book.GetString(body->memoId);
    // A refused paste ends the command, with no account move and no memo merge.
    if (!book.EditBuffers().ApplyEditBuffer(onto, kPasteMode))
        return;
    MoveToAccount(book, book.EditBuffers().LastProducedRecord(), shownAccount);
    // Example: an imported memo "A" and a pasted memo "B" give "A", the joint, then "B". An empty
    // pasted memo leaves just "A".
    if (!importedMemo.empty() && onto != nullptr) {
        const DvData now = ReadEntryBody(onto).value_or(DvData{});
        std::u16string memo = importedMemo;
        if (now.memoId != 0) {
            if (const std::u16string pasted = book.GetString(now.memoId); !pasted.empty())
                memo += std::u16string(kEntryMemoJoint) + pasted;
        }
        // The joined memo may not fit. In that case the pasted memo stays as it is and the book's
        // full message is told.
        if (book.Ledger().HasRoomForEntry(onto, &memo))
            book.Ledger().SetEntryMemo(onto, memo);
        else
            book.GetPrompts().Tell(kBookFullMessage);
    }
}

bool EditEntry(M_TAG* entry) {
    HideCalculator();
    return ShowEditGoodsDialog(entry, TEditGoodsForm::kEntry) != nullptr;
}

void AdjustBalance(dzCARGO& book, M_TAG* entry) {
    if (entry == nullptr)
        return;
    // A null result from CalcBalanceAdjustment means nothing to adjust. Removal is then offered
    // with the usual confirmation question.
    if (book.Accounts().CalcBalanceAdjustment(entry) == nullptr)
        RemoveEntry(book, entry);
}

bool MoveEntryUp(dzCARGO& book, M_TAG* entry, M_TAG* above) {
    // Only a move the book accepted publishes changes. A null neighbour or a refused placement
    // returns false untouched.
    if (entry == nullptr || above == nullptr || !book.PlaceRecordBefore(entry, above))
        return false;
    book.PublishChanges();
    return true;
}

bool MoveEntryDown(dzCARGO& book, M_TAG* entry, M_TAG* below) {
    // Only a neighbour with the same sort key qualifies. After ResortRecordFrom the changes are
    // published and true is returned with no further check.
    if (entry == nullptr || below == nullptr || below->sortKey != entry->sortKey)
        return false;
    book.ResortRecordFrom(entry, below);
    book.PublishChanges();
    return true;
}

} // namespace zl
