#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

// The line just before the data of a sample statement (1-based): the first
// line with the most fields; 0 for no line.
int SampleStartLine(const std::vector<int>& fieldCounts);

// The layout rows the column guess fills: date, description 1, description
// 2, deposit, withdrawal, balance.
constexpr int kLayoutRows = 6;

// Guesses the columns from the headings of the line before the data: for
// each heading (column c, 1-based, from left), the first keyword it
// contains gives its row column c unless the row already has one. 0 = none.
void GuessColumns(const std::vector<std::u16string>& headings,
                  std::array<int, kLayoutRows>& columns);

} // namespace zl
