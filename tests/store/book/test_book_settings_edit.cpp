// The per-book settings given back to a new book in one go: the settings
// blocks, the calendar colours and days off, the mail titles and addresses
// in their new order, the indicator records and the holiday reset, each
// across a save and reopen.
#include "store/book/BookSettingsEdit.h"

#include "lib/ByteOrder.h"
#include "store/book/ShoppingList.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/HolidayCount.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

// The fixture supplies the new book as book, plus SaveAndReopen.
class BookSettingsEditTest : public test::NewBookTest {};

TEST(ColourPairs, CellsWriteTheirDayTypes) {
    BookSettings settings = BookSettings::Defaults();
    ColourPairs pairs = ColourPairsOf(settings);
    // Each cell gets its own background 0x100 + cell and text 0x200 + cell, so the cell a day type
    // took its colours from can be read back from either value.
    for (int cell = 0; cell < kColourCells; ++cell)
        pairs[cell] = {0x100u + static_cast<std::uint32_t>(cell),
                       0x200u + static_cast<std::uint32_t>(cell)};
    ApplyColourPairs(settings, pairs, 1u << 2); // Wednesday off
    // Each pair is a day type and the cell whose colours it must carry. Several types share a
    // cell, and type 2 takes cell 6 only because bit 2 is set in daysOff.
    const std::pair<int, int> typeToCell[] = {{15, 0}, {0, 0},  {1, 0},  {2, 6}, {3, 0},
                                              {4, 0},  {5, 1},  {6, 2},  {8, 3}, {7, 3},
                                              {13, 4}, {14, 5}, {11, 6}, {9, 7}, {10, 7}};
    for (const auto& [type, cell] : typeToCell) {
        EXPECT_EQ(settings.background[type], 0x100u + cell) << type;
        EXPECT_EQ(settings.text[type], 0x200u + cell) << type;
    }
    EXPECT_EQ(settings.daysOff, 1u << 2);
    // Reading the pairs back, cell 6 shows the colour written to it.
    EXPECT_EQ(ColourPairsOf(settings)[6].background, 0x106u);
    // Wednesday is a weekday again
    ApplyColourPairs(settings, pairs, 0);
    // With no days off, type 2 falls back to cell 0's colours, 0x100.
    EXPECT_EQ(settings.background[2], 0x100u);
    EXPECT_EQ(settings.daysOff, 0u);
}

TEST_F(BookSettingsEditTest, EverythingOutlivesASaveAndReopen) {
    // From copies the book's settings into an editable value; the book itself changes only when
    // ApplyBookSettingsEdit runs.
    BookSettingsEdit edit = BookSettingsEdit::From(book);
    edit.view.closingDay = 25;
    edit.view.fiscalStartMonth = 1;
    edit.view.startPage = ViewSettings::kStartPageCalendarSixMonths;
    edit.view.calendarFirstWeekday = 0;
    ColourPairs pairs = ColourPairsOf(edit.book);
    pairs[1].background = 0x00FFEEDD;
    ApplyColourPairs(edit.book, pairs, 1u << 2);
    // the titles: the new book's ones, a new one before them
    ASSERT_EQ(edit.titles.size(), 2u);
    const std::u16string first = edit.titles[0].text;
    const std::u16string second = edit.titles[1].text;
    // A null record pointer marks a title with no record yet; inserting it at the front must put
    // it first after saving.
    edit.titles.insert(edit.titles.begin(), {nullptr, u"週末の買い出し"});
    edit.addresses.push_back({nullptr, u"family@example.org"});
    edit.addresses.push_back({nullptr, u"me@example.org"});
    // Indicator slot 1 of the edit becomes IndicatorRecord(2); slot 0, not shown, leaves
    // IndicatorRecord(1) null.
    edit.indicators[1].body.shown = true;
    edit.indicators[1].body.itemId = IndicatorBody::kSavings;
    edit.indicators[1].body.withSubtree = true;
    edit.indicators[1].body.balance = true;
    edit.indicators[1].body.amount = 1500000;
    ApplyBookSettingsEdit(book, edit);

    // The year start follows fiscalStartMonth and closingDay: month 1, day 25.
    EXPECT_EQ(DateMonth(book.YearStartDate()), 1);
    EXPECT_EQ(DateDay(book.YearStartDate()), 25);
    ASSERT_NE(book.IndicatorRecord(2), nullptr);
    // The raw body is checked by offset: the indicator key at 0, the item at 4, then the shown
    // flag and the three true flags as ones at 8, 10, 12 and 13.
    const std::span<std::uint8_t> body = ReadRecordBody(book.IndicatorRecord(2));
    EXPECT_EQ(GetI32(body, 0), UndatedKey(RecordKind::Indicator));
    EXPECT_EQ(GetI32(body, 4), IndicatorBody::kSavings);
    EXPECT_EQ(GetU16(body, 8), 1);
    EXPECT_EQ(body[10], 1);
    EXPECT_EQ(body[12], 1);
    EXPECT_EQ(body[13], 1);
    EXPECT_EQ(book.IndicatorRecord(1), nullptr); // the first is not shown: no record made

    dzCARGO reopened;
    SaveAndReopen(reopened);
    EXPECT_EQ(reopened.GetViewSettings().closingDay, 25);
    EXPECT_EQ(reopened.GetViewSettings().fiscalStartMonth, 1);
    // 42 is the stored value of kStartPageCalendarSixMonths.
    EXPECT_EQ(reopened.GetViewSettings().startPage, 42);
    EXPECT_EQ(reopened.GetViewSettings().calendarFirstWeekday, 0);
    // Comparing the whole BookSettings covers the colour change and Wednesday off.
    EXPECT_EQ(reopened.GetBookSettings(), edit.book);
    EXPECT_EQ(MailTexts(reopened, RecordKind::MailTitle),
              (std::vector<std::u16string>{u"週末の買い出し", first, second}));
    EXPECT_EQ(MailTexts(reopened, RecordKind::MailAddress),
              (std::vector<std::u16string>{u"family@example.org", u"me@example.org"}));
    const auto indicator = ReadIndicatorBody(reopened.IndicatorRecord(2));
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->amount, 1500000);

    // one line moved down, one edited, one deleted
    BookSettingsEdit again = BookSettingsEdit::From(reopened);
    // After the swap, index 0 holds the old second title, and that one is renamed, so the expected
    // order is the renamed title, then 週末の買い出し, then second.
    std::swap(again.titles[0], again.titles[1]);
    again.titles[0].text = u"いつもの買物";
    again.addresses.erase(again.addresses.begin());
    ApplyBookSettingsEdit(reopened, again);
    EXPECT_EQ(MailTexts(reopened, RecordKind::MailTitle),
              (std::vector<std::u16string>{u"いつもの買物", u"週末の買い出し", second}));
    EXPECT_EQ(reopened.GetRecordArray(RecordKind::MailTitle)[0]->value, 7);
    EXPECT_EQ(MailTexts(reopened, RecordKind::MailAddress),
              std::vector<std::u16string>{u"me@example.org"});
    reopened.Close();
}

TEST_F(BookSettingsEditTest, HolidaysGoBackToTheBuiltInTable) {
    // A new book starts with the built-in holidays, more than ten of them.
    const int fresh = test::CountHolidays(book);
    ASSERT_GT(fresh, 10);
    // the user removes two holidays
    int removed = 0;
    // next is taken before DeleteEvent so the walk can go on after its node is removed; only live
    // nodes of kind 8 are deleted, and the loop stops after two.
    for (M_TAG* node = book.Calendar().GetEventMarker()->next; node != nullptr && removed < 2;) {
        M_TAG* next = node->next;
        if (node->kind == 8 && !node->IsFree()) {
            ASSERT_TRUE(book.Calendar().DeleteEvent(node, false));
            ++removed;
        }
        node = next;
    }
    ASSERT_EQ(test::CountHolidays(book), fresh - 2);
    BookSettingsEdit edit = BookSettingsEdit::From(book);
    // resetHolidays brings the count back to the fresh book's, and the reopen shows the restored
    // holidays are saved.
    edit.resetHolidays = true;
    ApplyBookSettingsEdit(book, edit);
    EXPECT_EQ(test::CountHolidays(book), fresh);
    dzCARGO reopened;
    SaveAndReopen(reopened);
    EXPECT_EQ(test::CountHolidays(reopened), fresh);
    reopened.Close();
}

} // namespace
} // namespace zl
