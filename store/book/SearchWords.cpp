/*
 * Reads and writes the search-phrase history, with one phrase in each search-word record at a
 * fixed place in its body. A book that holds no such record gets a default list.
 */
#include "store/book/SearchWords.h"

#include "store/book/dzCargo.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <algorithm>

namespace zl {
namespace {
// The offset passed to BodyText and PutBodyText where a phrase's text starts.
constexpr std::size_t kPhraseAt = 4;
} // namespace

std::vector<std::u16string> LoadSearchWords(dzCARGO& book) {
    std::vector<std::u16string> phrases;
    for (M_TAG* record : book.GetRecordRun(RecordKind::SearchWords))
        phrases.push_back(BodyText(ReadFullBody(record), kPhraseAt, kSearchWordUnits));
    // Only a book with no search-word records gets the defaults; a stored empty phrase still
    // counts as stored.
    if (phrases.empty())
        phrases = {u"今月", u"前月", u"今年", u"前年", u"今月　食費"};
    return phrases;
}

bool StoreSearchWords(dzCARGO& book, std::span<const std::u16string> phrases) {
    const std::vector<M_TAG*> stored = book.GetRecordRun(RecordKind::SearchWords);
    const std::size_t count = std::min(phrases.size(), kStoredSearchWords);
    for (std::size_t i = 0; i < count; ++i) {
        // Existing records are reused in list order, and new ones are made only past their end, so
        // a shorter list leaves the later records as they were.
        M_TAG* record = i < stored.size()
                            ? stored[i]
                            : book.CreateUndatedRecord(RecordKind::SearchWords, RecordBody{});
        if (record == nullptr)
            return false;
        PutBodyText(ReadFullBody(record), kPhraseAt, phrases[i], kSearchWordUnits);
        // Marked dirty because its body was rewritten in place.
        record->MarkDirty();
    }
    return true;
}

} // namespace zl
