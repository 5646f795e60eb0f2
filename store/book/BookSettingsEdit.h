#pragma once

#include "store/format/BookSettings.h"
#include "store/format/ViewSettings.h"
#include "store/records/IndicatorBody.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zl {

class dzCARGO;
class M_TAG;

// Everything the per-book settings dialog edits, copied from the book when
// the dialog opens and given back to it in one go when the user agrees, so
// that cancelling leaves the book as it was.

// One line of the mail titles or addresses: its record (null for a new line).
struct MailListLine {
    M_TAG* record = nullptr;
    std::u16string text;
};

// One of the two household indicators; `present` when the book has its record.
struct IndicatorSetting {
    bool present = false;
    IndicatorBody body;
};

// A background and a text colour (0x00BBGGRR).
struct ColourPair {
    std::uint32_t background = 0;
    std::uint32_t text = 0;
};

// The eight colour cells of the calendar page, in the dialog's order:
// 平日, 土曜, 日曜, 祝日, 今日, 今月外, 私休日, 行事.
constexpr int kColourCells = 8;
constexpr int kEventColourCell = 7; // an event has a text colour only
using ColourPairs = std::array<ColourPair, kColourCells>;
// The pairs as the book's day types hold them.
ColourPairs ColourPairsOf(const BookSettings& settings);
// The pairs written to their day types, each weekday chosen as a day off
// (bit k: weekday k, 0 Monday .. 4 Friday) in the personal-holiday pair.
void ApplyColourPairs(BookSettings& settings, const ColourPairs& pairs, std::uint32_t daysOff);

struct BookSettingsEdit {
    ViewSettings view;
    BookSettings book;
    std::vector<MailListLine> titles;
    std::vector<MailListLine> addresses;
    std::array<IndicatorSetting, 2> indicators;
    bool resetHolidays = false;

    static BookSettingsEdit From(dzCARGO& book);
};

// Gives the edit to the book as one change: the view and book settings
// stored in their records (and the accounting year's start worked out
// again), the titles and addresses in the edit's order, the indicator
// records, and, when asked, the holidays and observances back to the
// built-in table. False, with nothing changed, when the book has no room
// for the records the edit makes.
bool ApplyBookSettingsEdit(dzCARGO& book, const BookSettingsEdit& edit);

// The holidays and observances (kinds 7, 8, 9 and 16) back to the built-in table.
void ResetHolidays(dzCARGO& book);

} // namespace zl
