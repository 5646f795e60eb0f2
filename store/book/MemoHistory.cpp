/*
 * Lists an item's recent memos by walking the record list backwards from the tail, so the newest
 * entry comes first. It skips records that are not dated entries, entries of other items and
 * entries without a memo.
 */
#include "store/book/MemoHistory.h"

#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"

#include <algorithm>

namespace zl {

std::vector<std::u16string> RecentItemMemos(dzCARGO& book, std::int32_t itemId, std::size_t limit) {
    std::vector<std::u16string> memos;
    M_TAG* head = book.Records().Head();
    for (M_TAG* r = book.GetTailRecord()->prev; r != nullptr && r != head; r = r->prev) {
        if (memos.size() >= limit)
            break;
        if (!IsDatedEntry(*r))
            continue;
        const std::optional<DvData> body = ReadEntryBody(r);
        if (!body || body->itemId != itemId || body->memoId == 0)
            continue;
        std::u16string memo = book.GetString(body->memoId);
        // Duplicates are found by a linear search, which stays cheap while the limit is small.
        if (!memo.empty() && std::find(memos.begin(), memos.end(), memo) == memos.end())
            memos.push_back(std::move(memo));
    }
    return memos;
}

} // namespace zl
