/*
 * Gathers the changes made to the book's records into one pending BookChange and tells the item
 * entries and every registered listener about it once no change scope is open.
 * CollectRecordChanges merges each batch taken from Records() into pendingChange_ and passes every
 * batch to the ledger. PublishChanges moves the pending change out before notifying, so changes
 * made while listeners run start a fresh pending change, and the publishing_ flag keeps a listener
 * from publishing again from inside a notice. GiveUpUnsavedChanges and TakeOwnRecordChanges drop
 * changes without telling the listeners.
 */
#include "store/book/dzCargo.h"

#include "store/format/RecordKind.h"

#include <algorithm>

namespace zl {

// Null pointers and duplicates are ignored, so each listener is told at most once per publish.
void dzCARGO::AddListener(BookListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void dzCARGO::RemoveListener(BookListener* listener) {
    std::erase(listeners_, listener);
}

void dzCARGO::CollectRecordChanges() {
    const RecordChanges taken = Records().TakeChanges();
    const BookChange& records = taken.change;
    // The ledger sees every batch, including those that TakeOwnRecordChanges keeps from the
    // listeners.
    ledger_.NoteRecordChanges(records);
    BookChange& change = pendingChange_;
    // Both lists are in order: merged, each id once.
    auto append = [](std::vector<std::int32_t>& into, const std::vector<std::int32_t>& ids) {
        const auto had = static_cast<std::ptrdiff_t>(into.size());
        into.insert(into.end(), ids.begin(), ids.end());
        std::inplace_merge(into.begin(), into.begin() + had, into.end());
        into.erase(std::unique(into.begin(), into.end()), into.end());
    };
    append(change.added, records.added);
    append(change.changed, records.changed);
    append(change.removed, records.removed);
    // A key range of 0 to 0 means no range. A new range widens the pending one: pending 10–20 with
    // a batch of 5–12 gives 5–20.
    if (records.firstKey != 0 || records.lastKey != 0) {
        const bool had = change.firstKey != 0 || change.lastKey != 0;
        change.firstKey = had ? std::min(change.firstKey, records.firstKey) : records.firstKey;
        change.lastKey = had ? std::max(change.lastKey, records.lastKey) : records.lastKey;
    }
    change.orderChanged |= records.orderChanged;
    change.everything |= records.everything;
    // The kinds of the records touched decide whether settings or items changed.
    for (const std::int32_t kind : taken.kinds) {
        if (kind == RecordKind::Settings)
            change.settingsChanged = true;
        else if (kind == RecordKind::PrivateItem || kind == RecordKind::ItemStates)
            change.itemsChanged = true;
    }
}

void dzCARGO::TakeOwnRecordChanges() {
    // The ledger notes these changes, but they never enter pendingChange_, so no listener hears of
    // them.
    ledger_.NoteRecordChanges(Records().TakeChanges().change);
}

void dzCARGO::AddItemUsage(TNode* item, std::uint32_t bits) {
    if (item == nullptr)
        return;
    const std::uint32_t usage = item->usage;
    const bool inUse = item->IsInUse();
    item->AddUsage(bits);
    // Marks the items changed only when the usage bits or the in-use state actually differ from
    // before.
    if (item->usage != usage || item->IsInUse() != inUse)
        pendingChange_.itemsChanged = true;
}

void dzCARGO::GiveUpUnsavedChanges() {
    KeepFileAsSaved();
    // Records taken here reach neither the ledger nor the listeners.
    Records().TakeChanges();
    pendingChange_ = BookChange{};
    itemsUnsaved_ = false;
}

void dzCARGO::PublishChanges() {
    // Publishing waits while a change scope is open and is refused during a publish or while the
    // file is kept as saved. Whatever is pending stays for a later call.
    if (operationDepth_ > 0 || publishing_ || FileKeptAsSaved())
        return;
    CollectRecordChanges();
    if (pendingChange_.Empty())
        return;
    // Resetting after the move leaves pendingChange_ a valid empty change for whatever listeners
    // cause.
    const BookChange change = std::move(pendingChange_);
    pendingChange_ = BookChange{};
    itemsUnsaved_ = itemsUnsaved_ || change.itemsChanged;
    publishing_ = true;
    // The destructor clears publishing_ even when a listener throws.
    struct EndOfNotice {
        bool& publishing;
        ~EndOfNotice() { publishing = false; }
    } endOfNotice{publishing_};
    itemEntries_.Apply(change);
    // A copy of the list: a listener may remove itself while it is told.
    const std::vector<BookListener*> listeners = listeners_;
    // Listeners removed during the loop are skipped; listeners added during it are not told this
    // time.
    for (BookListener* listener : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->BookChanged(change);
}

} // namespace zl
