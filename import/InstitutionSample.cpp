/*
 * Guesses a statement layout from a sample file. The heading line is the first line with the most
 * fields. Each heading is matched against a keyword table whose row numbers index the column
 * array.
 */
#include "import/InstitutionSample.h"

namespace zl {
namespace {
// row indexes the column array in the header's order: date, description 1, description 2, deposit,
// withdrawal, balance.
struct Keyword {
    int row;
    std::u16string_view text;
};
// Searched in this order; the first keyword a heading contains wins.
// clang-format off
constexpr Keyword kKeywords[] = {
    {0, u"取引日"}, {0, u"日付"}, {0, u"年月日"}, {0, u"利用日"}, {0, u"取引日"}, {0, u"年"},
    {1, u"詳細１"}, {1, u"摘要"}, {1, u"内容"}, {1, u"利用店"}, {1, u"利用先"}, {1, u"商品"},
    {2, u"詳細２"}, {2, u"摘要内容"},
    {3, u"受入金額"}, {3, u"預"}, {3, u"預入"}, {3, u"入金"}, {3, u"預金"}, {3, u"入出金"},
    {4, u"払出金額"}, {4, u"支払"}, {4, u"引出"}, {4, u"利用金"}, {4, u"出金"}, {4, u"利用店"},
    {5, u"現在"}, {5, u"残高"}, {5, u"残高"},
};
// clang-format on
} // namespace

int SampleStartLine(const std::vector<int>& fieldCounts) {
    int line = 0;
    int most = 0;
    for (std::size_t i = 0; i < fieldCounts.size(); ++i) {
        if (fieldCounts[i] > most) {
            most = fieldCounts[i];
            line = static_cast<int>(i) + 1;
        }
    }
    return line;
}

void GuessColumns(const std::vector<std::u16string>& headings,
                  std::array<int, kLayoutRows>& columns) {
    for (std::size_t c = 0; c < headings.size(); ++c) {
        if (headings[c].empty())
            continue;
        for (const Keyword& keyword : kKeywords) {
            if (headings[c].find(keyword.text) == std::u16string::npos)
                continue;
            int& column = columns[static_cast<std::size_t>(keyword.row)];
            // A row keeps the leftmost column that matched. The break stops a heading from filling
            // more than one row.
            if (column == 0)
                column = static_cast<int>(c) + 1;
            break;
        }
    }
}

} // namespace zl
