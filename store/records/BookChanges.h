#pragma once

#include <cstdint>
#include <vector>

namespace zl {

// What changed in the open book since the last notice: the records added,
// changed and removed (by record id), and the wider changes that make a
// listener look again at everything it shows.
struct BookChange {
    std::vector<std::int32_t> added;
    std::vector<std::int32_t> changed;
    std::vector<std::int32_t> removed;
    // The lowest and highest sort key touched (dates of entries and events);
    // both 0 when no dated record changed.
    std::int32_t firstKey = 0;
    std::int32_t lastKey = 0;
    // Records moved among equals or re-sorted: positions are no longer valid.
    bool orderChanged = false;
    // The view or book settings changed (colours, period, start page, ...).
    bool settingsChanged = false;
    // The item-name tree changed (names, order, usage, hidden items).
    bool itemsChanged = false;
    // The whole book may differ (opened, reloaded, a backup restored, an
    // undo of many records): show everything again.
    bool everything = false;

    bool Empty() const {
        return added.empty() && changed.empty() && removed.empty() && !orderChanged &&
               !settingsChanged && !itemsChanged && !everything;
    }
    // Whether a record with this sort key may have changed.
    bool TouchesKey(std::int32_t key) const {
        return everything || orderChanged || (firstKey != 0 && key >= firstKey && key <= lastKey);
    }
};

// Told by the open book after each operation that changed it. A listener
// must not change the book from inside the notice.
class BookListener {
public:
    virtual ~BookListener() = default;
    virtual void BookChanged(const BookChange& change) = 0;
    // The book is being deleted: forget it and never call it again.
    virtual void BookGone() {}
};

} // namespace zl
