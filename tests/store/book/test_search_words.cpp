/*
 * Tests the stored search phrases on a new book: without any, the five defaults come back, and
 * stored phrases are kept as at most 21 records of at most 28 UTF-16 units each across a save and
 * reopen.
 */
#include "store/book/SearchWords.h"

#include "store/format/RecordKind.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

using test::NewBookTest;
using SearchWordsTest = NewBookTest;

TEST_F(SearchWordsTest, ABookWithoutPhrasesOffersTheDefaults) {
    EXPECT_EQ(LoadSearchWords(book),
              (std::vector<std::u16string>{u"今月", u"前月", u"今年", u"前年", u"今月　食費"}));
}

TEST_F(SearchWordsTest, TwentyOnePhrasesCutTo28UnitsComeBackAfterAReopen) {
    std::vector<std::u16string> phrases;
    for (char16_t c = u'A'; c < u'A' + 23; ++c)
        phrases.push_back(std::u16string{u'語', c});
    // A surrogate pair across the 28th unit is not split.
    phrases[0] = std::u16string(27, u'x');
    // Twenty-seven units plus a two-unit surrogate pair make 29 before y; a cut at 28 would split
    // the pair, so the pair and y are both dropped.
    phrases[0].append(u"\U00020BB7y");
    ASSERT_TRUE(StoreSearchWords(book, phrases));
    dzCARGO reopened;
    ASSERT_NO_FATAL_FAILURE(SaveAndReopen(reopened));
    std::vector<std::u16string> expected(phrases.begin(), phrases.begin() + 21);
    expected[0] = std::u16string(27, u'x');
    EXPECT_EQ(LoadSearchWords(reopened), expected);

    // A shorter history overwrites the first records; the later ones stay.
    const std::vector<std::u16string> shorter{u"食費", u"交通費"};
    // Storing two phrases overwrites records 1 and 2 only; the run still holds 21.
    ASSERT_TRUE(StoreSearchWords(reopened, shorter));
    const std::vector<std::u16string> loaded = LoadSearchWords(reopened);
    ASSERT_EQ(loaded.size(), 21u);
    EXPECT_EQ(loaded[0], u"食費");
    EXPECT_EQ(loaded[1], u"交通費");
    EXPECT_EQ(loaded[2], phrases[2]);
    EXPECT_EQ(reopened.GetRecordRun(RecordKind::SearchWords).size(), 21u);
    reopened.Close();
}

} // namespace
} // namespace zl
