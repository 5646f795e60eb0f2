#pragma once

#include "lib/JobReport.h"
#include "lib/PackedDate.h"

#include <optional>
#include <string>
#include <string_view>

namespace zl {

class dzCARGO;

// The book as tab-separated UTF-8 text (byte-order mark, CR LF line ends),
// the form the text import reads back: a field that begins with a double
// quote is written in quotes, its quotes doubled, as the reader takes a
// quoted field; any other as it stands. Each writer gives the text; the
// Export functions write it to a file as a whole (a temporary file renamed
// into place, so a failed write leaves an existing file as it was) and give
// the empty text on success, else the message to show.

// The whole book: accounts, shops, private items, fixed charges, budgets
// and entries; a portable backup and the source of a new book.
std::string BookText(dzCARGO& book);
// The same, stepping through the book's records; nullopt when the one
// waiting asked to stop.
std::optional<std::string> BookText(dzCARGO& book, const JobReport& report);
// The user's own item names, one "個人品名" line each.
std::string PersonalItemsText(dzCARGO& book);
// Anniversaries, personal holidays, plans and observances.
std::string PlansText(dzCARGO& book);
// The diary.
std::string DiaryText(dzCARGO& book);

// A stop asked for before the file is written leaves it as it was and gives
// the empty text.
std::u16string ExportBookText(dzCARGO& book, const std::u16string& path,
                              const JobReport& report = {});
std::u16string ExportPersonalItems(dzCARGO& book, const std::u16string& path);
std::u16string ExportPlans(dzCARGO& book, const std::u16string& path);
std::u16string ExportDiary(dzCARGO& book, const std::u16string& path);

// Writes the bytes to the path through a temporary file beside it, telling
// `report` the bytes written as it goes; empty on success, else the message
// to show.
std::u16string WriteTextFile(const std::u16string& path, std::string_view bytes,
                             const JobReport& report = {});

// The message of a text file that could not be written.
inline constexpr std::u16string_view kTextWriteFailed = u"指定したファイルに書き込めませんでした。";

// The dated name the file dialogs propose: the pattern's three %02d become
// the year (two digits), month and day of `today`.
std::u16string DatedTextFileName(std::u16string_view pattern, PackedDate today);
inline constexpr std::u16string_view kBookTextNamePattern = u"dzBackup%02d%02d%02d.txt";

// The weather word of a diary code, empty for a code without one; the code
// of a word, 0 for an unknown one.
std::u16string_view WeatherWord(int code);
int WeatherCode(std::u16string_view word);

} // namespace zl
