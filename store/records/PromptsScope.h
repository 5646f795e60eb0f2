#pragma once

#include "lib/Prompts.h"
#include "store/records/BookRecords.h"

namespace zl {

// Gives the book other prompts for as long as the scope lives and the
// earlier ones back when it ends: batch work that must not ask runs its
// book inside one over QuietPrompts.
class PromptsScope {
public:
    PromptsScope(BookRecords& book, Prompts& prompts) : book_(book), earlier_(book.GetPrompts()) {
        book_.SetPrompts(prompts);
    }
    ~PromptsScope() { book_.SetPrompts(earlier_); }
    PromptsScope(const PromptsScope&) = delete;
    PromptsScope& operator=(const PromptsScope&) = delete;

private:
    BookRecords& book_;
    Prompts& earlier_;
};

} // namespace zl
