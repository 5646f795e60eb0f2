#pragma once

#include "store/book/dzCargo.h"

namespace zl::test {

// The holidays and observances of the book (event kinds 7, 8, 9 and 16),
// the ones the built-in table makes.
inline int CountHolidays(dzCARGO& book) {
    int n = 0;
    for (M_TAG* node = book.Calendar().GetEventMarker()->next; node != nullptr && node->sortKey < 0;
         node = node->next)
        if (!node->IsFree() &&
            (node->kind == 7 || node->kind == 8 || node->kind == 9 || node->kind == 16))
            ++n;
    return n;
}

} // namespace zl::test
