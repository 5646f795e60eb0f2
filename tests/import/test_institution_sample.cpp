/*
 * Tests the sample helpers. SampleStartLine picks the first line whose field count is largest,
 * counted from 1, with 0 for no lines. GuessColumns fills kLayoutRows slots with 1-based column
 * numbers taken from headings, 0 meaning none.
 */
#include "import/InstitutionSample.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

TEST(InstitutionSample, TheStartLineIsTheFirstWithTheMostFields) {
    EXPECT_EQ(SampleStartLine({2, 5, 5}), 2);
    EXPECT_EQ(SampleStartLine({5, 5, 3}), 1);
    EXPECT_EQ(SampleStartLine({1, 3, 2, 7}), 4);
    EXPECT_EQ(SampleStartLine({}), 0);
}

TEST(InstitutionSample, HeadingsGiveTheColumnsByTheFirstKeywordTheyHold) {
    std::array<int, kLayoutRows> columns{};
    GuessColumns({u"利用日", u"利用店名・商品名", u"利用者", u"支払方法", u"利用金額", u"残高"},
                 columns);
    // 利用店 counts as a description, never as a withdrawal; 支払方法 takes
    // the withdrawal before 利用金額 comes.
    EXPECT_EQ(columns, (std::array<int, kLayoutRows>{1, 2, 0, 0, 4, 6}));

    std::array<int, kLayoutRows> bank{};
    // In this bank case, slot 1 takes 詳細１ and slot 2 takes 詳細２, while the 受入 and 払出 amounts fill
    // slots 3 and 4.
    GuessColumns({u"取引日", u"受入・払出", u"受入金額（円）", u"払出金額（円）", u"詳細１",
                  u"詳細２", u"現在（貯金）残高（円）"},
                 bank);
    EXPECT_EQ(bank, (std::array<int, kLayoutRows>{1, 5, 6, 3, 4, 7}));
}

TEST(InstitutionSample, ARowAlreadyChosenKeepsItsColumn) {
    std::array<int, kLayoutRows> columns{3, 0, 0, 0, 0, 0};
    GuessColumns({u"日付", u"摘要"}, columns);
    EXPECT_EQ(columns[0], 3);
    EXPECT_EQ(columns[1], 2);
}

} // namespace
} // namespace zl
