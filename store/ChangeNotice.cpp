#include "store/dzCargo.h"

#include <algorithm>

namespace zl {

void dzCARGO::AddListener(BookListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void dzCARGO::RemoveListener(BookListener* listener) {
    std::erase(listeners_, listener);
}

void dzCARGO::PublishChanges() {
    if (pendingChange_.Empty())
        return;
    const BookChange change = std::move(pendingChange_);
    pendingChange_ = BookChange{};
    // A copy of the list: a listener may remove itself while it is told.
    const std::vector<BookListener*> listeners = listeners_;
    for (BookListener* listener : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->BookChanged(change);
}

} // namespace zl
