#pragma once

#include "ui/widgets/PageCommands.h"

#include <cstdint>

namespace zl {

class M_TAG;
class dzCARGO;

// The edit rules every grid of entries shares (the day grid and the ledger
// lists): what may be done on the selected entry, and the commands on it.
// The book's copy and undo buffers hold what is copied and what can be undone.

// What the commands may do on `entry` (null: no entry selected); `removable`
// is false where the list must keep its entries.
EditCommandState EntryGridEditState(dzCARGO& book, const M_TAG* entry, bool removable);

// Whether the entry is a balance setting (adjusted, never copied or moved).
bool IsBalanceSetting(const M_TAG& entry);

// Asks "削除してよろしいですか？" with the entry's item name; true when agreed.
bool ConfirmEntryRemoval(dzCARGO& book, M_TAG* entry);
// Removes the entry after the question, kept for undo; true when removed.
bool RemoveEntry(dzCARGO& book, M_TAG* entry);

// Undoes the last edit the undo buffer holds.
void UndoLastEdit(dzCARGO& book);
// The record goes into the copy buffer (nothing for null).
void CopyRecord(dzCARGO& book, M_TAG* record);
// Pastes the copied entry onto `onto` (null: a new entry of the day). An
// entry from a statement keeps its memo in front of the pasted one; with
// `shownAccount` non-zero the pasted entry goes to that account.
void PasteEntry(dzCARGO& book, M_TAG* onto, std::int32_t shownAccount);
// The entry editor on the entry (null: a new one); true when it changed it.
bool EditEntry(M_TAG* entry);
// Recalculates the balance adjustment of a balance setting; where there is
// nothing to adjust (the book has said why) its removal is offered.
void AdjustBalance(dzCARGO& book, M_TAG* entry);
// Moves the entry before `above` or after `below`, both of its day; true
// when it moved.
bool MoveEntryUp(dzCARGO& book, M_TAG* entry, M_TAG* above);
bool MoveEntryDown(dzCARGO& book, M_TAG* entry, M_TAG* below);

} // namespace zl
