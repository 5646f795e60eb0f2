/*
 * Tests calendar events on a book from EventBookFixture: how holiday table rows become record
 * bodies, the keys that imported records keep, how CreateEvent lays out a record, and how dates,
 * names and memos change afterwards. Periodic plans are made by writing one shared series id into
 * each plan's body. Deleting or editing one of them asks a question, and the answer decides
 * whether one day or the whole series is touched; that answer must be scripted on the fixture's
 * responder before the call. The last tests check the text FormatEventText builds from its flags
 * and the fiscal year labels FormatFiscalYear gives for the current date of 1 May 2024.
 */
#include "tests/store/EventBookFixture.h"

#include "lib/HolidayTable.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

namespace zl {
namespace {

using platform::MessageAnswer;
using test::EventBookTest;

// Finds a table row by its name; a missing name throws, so a renamed row fails the test instead of
// returning a bad reference.
const HolidayTableEntry& Row(std::u16string_view name) {
    for (const HolidayTableEntry& row : HolidayTable())
        if (name == row.name)
            return row;
    throw std::out_of_range("no such row");
}

TEST(HolidayRowBody, RowsBecomeRuleWords) {
    // 成人の日 from 2000: the second Monday of January.
    for (const HolidayTableEntry& row : HolidayTable()) {
        // Each January row with this day rule is checked, so every one of them must give the same
        // words.
        if (row.month != 1 || row.dayRule != -20)
            continue;
        const RecordBody body = HolidayRowBody(row);
        // The body holds both rule words; the first is also the sort key the imported record
        // carries in ImportedRecordsKeepTheirKeys.
        EXPECT_EQ(EventDate(body), 0x3E808014u);
        EXPECT_EQ(EventSecondWord(body), 0x7D008014u);
        EXPECT_EQ(GetI32(body, EventBody::kKindAt), 7);
        EXPECT_EQ(EventName(body), u"成人の日");
    }
    const RecordBody setsubun = HolidayRowBody(Row(u"節分"));
    // The first word of 節分 carries a time code in its low bits, from which SolarTermShift gives
    // -1; the term's hour and minute sit in separate body bytes.
    EXPECT_EQ(EventDate(setsubun), PackDate(1989, 2, 4) | 501);
    EXPECT_EQ(SolarTermShift(DateTimeCode(EventDate(setsubun))), -1);
    EXPECT_EQ(setsubun[EventBody::kTermHourAt], 5);
    EXPECT_EQ(setsubun[EventBody::kTermMinuteAt], 27);

    const RecordBody winter = HolidayRowBody(Row(u"冬至"));
    EXPECT_EQ(EventDate(winter), PackDate(1989, 12, 22));
    EXPECT_EQ(winter[EventBody::kTermHourAt], 6);
    EXPECT_EQ(winter[EventBody::kTermMinuteAt], 22);
    // The correction byte is read back as signed, so a stored -24 is not read as 232.
    EXPECT_EQ(static_cast<std::int8_t>(winter[EventBody::kTermCorrectionAt]), -24);

    const RecordBody oneOff = HolidayRowBody(Row(u"休日(昭和天皇の大喪の礼)"));
    EXPECT_EQ(EventDate(oneOff), PackDate(1989, 2, 24));
    // A one-off holiday has no second word, like the single-year rules in the pack table.
    EXPECT_EQ(EventSecondWord(oneOff), 0u);

    const RecordBody anyYear = HolidayRowBody(Row(u"七夕"));
    // A row for any year packs kNoParticularYear into the first word and 4000 into the second.
    EXPECT_EQ(EventDate(anyYear), PackDate(kNoParticularYear, 7, 7));
    EXPECT_EQ(EventSecondWord(anyYear), PackDate(4000, 7, 7));
}

TEST_F(EventBookTest, ImportedRecordsKeepTheirKeys) {
    M_TAG* rule = book.Calendar().FindEvent(PackDate(2000, 1, 0) | 20, RecordKind::NationalHoliday);
    ASSERT_NE(rule, nullptr);
    // The sort key is the first rule word with kSortTop set, and a rule with a last year gets
    // value 0.
    EXPECT_EQ(rule->sortKey, AsSortKey(0x3E808014u | kSortTop));
    EXPECT_EQ(rule->value, 0); // a rule with a last year
    M_TAG* oneOff = book.Calendar().FindEvent(PackDate(2019, 10, 22), RecordKind::OtherHoliday);
    ASSERT_NE(oneOff, nullptr);
    // A one-off record keeps its year as its value and the key that EventKey builds from its date
    // and kind.
    EXPECT_EQ(oneOff->value, 2019);
    EXPECT_EQ(oneOff->sortKey, EventKey(PackDate(2019, 10, 22), RecordKind::OtherHoliday));
}

TEST_F(EventBookTest, CreateEventLaysOutTheRecord) {
    // An empty name creates no record.
    EXPECT_EQ(book.Calendar().CreateEvent(PackDate(2024, 5, 1), u"", RecordKind::Plan), nullptr);

    // 19 units and a surrogate pair: the pair does not fit and is left out whole.
    const std::u16string name = std::u16string(19, u'あ') + u"\U0001F600";
    // The 60-unit memo is stored whole as a string record, unlike the shortened name.
    const std::u16string memo(60, u'm');
    PackedDate at = PackDate(2024, 5, 1);
    SetTimeOfDay(at, 9, 30);
    M_TAG* plan = book.Calendar().CreateEvent(at, name, RecordKind::Plan, &memo);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(Name(plan), std::u16string(19, u'あ'));
    EXPECT_EQ(EventDate(Body(plan)), at);
    EXPECT_EQ(GetI32(Body(plan), EventBody::kKindAt), RecordKind::Plan);
    EXPECT_EQ(book.GetString(EventMemoId(Body(plan))), memo);
    // A timed plan's sort key is its date with the time of day and kSortTop, and its value holds
    // the year.
    EXPECT_EQ(plan->sortKey, AsSortKey(at | kSortTop));
    EXPECT_EQ(plan->value, 2024);
    EXPECT_EQ(plan->key3, 0);

    M_TAG* untimed = book.Calendar().CreateEvent(PackDate(2024, 5, 1), u"買い物", RecordKind::Plan);
    // An untimed plan gets 12 in the low bits of its key instead, and having no memo leaves memo
    // id 0.
    EXPECT_EQ(untimed->sortKey, AsSortKey(PackDate(2024, 5, 1) | kSortTop | 12));
    EXPECT_EQ(EventMemoId(Body(untimed)), 0);
    // The third argument continues the search after that record. The untimed plan is found before
    // the timed one although it was made later, and after the timed one the day has no more plans.
    EXPECT_EQ(book.Calendar().FindEvent(PackDate(2024, 5, 1), RecordKind::Plan), untimed);
    EXPECT_EQ(book.Calendar().FindEvent(PackDate(2024, 5, 1), RecordKind::Plan, untimed), plan);
    EXPECT_EQ(book.Calendar().FindEvent(PackDate(2024, 5, 1), RecordKind::Plan, plan), nullptr);
}

TEST_F(EventBookTest, SetEventDateResortsAndSetEventTextReplacesTheMemo) {
    M_TAG* plan = book.Calendar().CreateEvent(PackDate(2024, 5, 1), u"歯医者", RecordKind::Plan);
    const std::u16string renamed = u"眼科";
    // Passing a name renames the plan as the date moves; the old date no longer finds it, and its
    // value follows the new year.
    book.Calendar().SetEventDate(plan, PackDate(2025, 6, 2), &renamed);
    EXPECT_EQ(book.Calendar().FindEvent(PackDate(2024, 5, 1), RecordKind::Plan), nullptr);
    EXPECT_EQ(book.Calendar().FindEvent(PackDate(2025, 6, 2), RecordKind::Plan), plan);
    EXPECT_EQ(Name(plan), u"眼科");
    EXPECT_EQ(plan->value, 2025);

    const std::u16string memo = u"保険証を持参";
    // A null name leaves the name alone, as the last check shows.
    book.Calendar().SetEventText(plan, nullptr, &memo);
    const std::int32_t memoId = EventMemoId(Body(plan));
    EXPECT_EQ(book.GetString(memoId), memo);
    const std::u16string longer(40, u'x');
    book.Calendar().SetEventText(plan, nullptr, &longer);
    // A longer memo is written under the same string id.
    EXPECT_EQ(EventMemoId(Body(plan)), memoId);
    EXPECT_EQ(book.GetString(memoId), longer);
    const std::u16string empty;
    // An empty memo clears the id to 0 and removes the string record.
    book.Calendar().SetEventText(plan, nullptr, &empty);
    EXPECT_EQ(EventMemoId(Body(plan)), 0);
    EXPECT_EQ(book.FindStringRecord(memoId), nullptr);
    EXPECT_EQ(Name(plan), u"眼科");
}

// Each test starts with a June series; tests that need more series build them in other months.
class SeriesTest : public EventBookTest {
protected:
    std::vector<M_TAG*> days;

    void SetUp() override {
        EventBookTest::SetUp();
        days = MakeSeries(6);
    }
    // Three days of one periodic plan (with memos) on the 1st to 3rd of the
    // month, and a single plan on the 4th.
    std::vector<M_TAG*> MakeSeries(int month) {
        std::vector<M_TAG*> made;
        for (int day = 1; day <= 3; ++day) {
            const std::u16string memo = u"メモ";
            M_TAG* plan = book.Calendar().CreateEvent(PackDate(2024, month, day), u"ジム",
                                                      RecordKind::Plan, &memo);
            // The first plan's own id becomes the series id, and it is written into all three
            // bodies.
            const std::int32_t series = made.empty() ? plan->id : made[0]->id;
            // Writes into the first 64 bytes of the stored body in place.
            PutI32({ReadRecordBody(plan).data(), 64}, EventBody::kSeriesAt, series);
            made.push_back(plan);
        }
        // The fourth plan has no series id, so it stays a single plan.
        made.push_back(
            book.Calendar().CreateEvent(PackDate(2024, month, 4), u"単発", RecordKind::Plan));
        return made;
    }
    // Counts the days from 1 to 4 on which FindEvent finds a plan, at most one per day.
    int PlansLeft(int month = 6) {
        int count = 0;
        for (int day = 1; day <= 4; ++day)
            count +=
                book.Calendar().FindEvent(PackDate(2024, month, day), RecordKind::Plan) != nullptr;
        return count;
    }
};

TEST_F(SeriesTest, DeletingOneDayOrTheSeries) {
    struct Case {
        MessageAnswer answer;
        bool done;
        int left;
    };
    // Cancel leaves all four plans. Yes deletes only the asked day, leaving 3. No deletes the
    // whole series, leaving only the single plan.
    const Case cases[] = {
        {MessageAnswer::Cancel, false, 4},
        {MessageAnswer::Yes, true, 3},
        {MessageAnswer::No, true, 1},
    };
    // Each case makes its own series in a new month, so earlier deletions cannot change the
    // counts.
    int month = 7;
    for (const Case& c : cases) {
        const std::vector<M_TAG*> series = MakeSeries(month);
        // Emptied first, so the undo action reflects this delete alone.
        book.EditBuffers().UndoBuffer().Empty();
        responder.Expect(c.answer, u"定期的な予定を削除しようとしています。");
        const std::int32_t memoId = EventMemoId(Body(series[1]));
        EXPECT_EQ(book.Calendar().DeleteEvent(series[1], true), c.done);
        EXPECT_EQ(PlansLeft(month), c.left);
        // The June series has the same name but a different series id, and none of it goes.
        EXPECT_EQ(PlansLeft(6), 4); // another series with the same subject stays
        EXPECT_EQ(book.EditBuffers().UndoBuffer().action,
                  c.done ? DataBuffer::kDeleted : DataBuffer::kEmpty);
        if (c.done) {
            // The deleted plan's memo moves into the undo buffer, and its string record is
            // removed.
            EXPECT_EQ(book.EditBuffers().UndoBuffer().memo, u"メモ");
            EXPECT_EQ(book.FindStringRecord(memoId), nullptr);
        }
        ++month;
    }
}

TEST_F(SeriesTest, DeletingWithoutAQuestionTakesTheSeries) {
    // Without a question the whole series goes, and nothing reaches the undo buffer.
    EXPECT_TRUE(book.Calendar().DeleteEvent(days[0], false));
    EXPECT_EQ(PlansLeft(), 1);
    EXPECT_TRUE(book.EditBuffers().UndoBuffer().IsEmpty());
    EXPECT_TRUE(responder.Asked().empty());
}

TEST_F(SeriesTest, ASinglePlanAsksTheSimpleQuestion) {
    // A plan without a series id gets the plain question; No keeps it and returns false.
    responder.Expect(MessageAnswer::No, u"削除してよろしいですか？");
    EXPECT_FALSE(book.Calendar().DeleteEvent(days[3], true));
    responder.Expect(MessageAnswer::Yes, u"削除してよろしいですか？");
    EXPECT_TRUE(book.Calendar().DeleteEvent(days[3], true));
    EXPECT_EQ(PlansLeft(), 3);
}

TEST_F(SeriesTest, EditingTheSeries) {
    const std::u16string name = u"ヨガ";
    // Cancel changes nothing and returns false. Yes renames only the asked plan. No renames each
    // plan of the series, including one renamed before.
    responder.Expect(MessageAnswer::Cancel, u"定期的な予定を修正しようとしています。");
    EXPECT_FALSE(book.Calendar().EditEventSeries(days[0], &name, nullptr));
    responder.Expect(MessageAnswer::Yes);
    EXPECT_TRUE(book.Calendar().EditEventSeries(days[0], &name, nullptr));
    EXPECT_EQ(Name(days[0]), u"ヨガ");
    EXPECT_EQ(Name(days[1]), u"ジム");
    const std::u16string other = u"水泳";
    responder.Expect(MessageAnswer::No);
    EXPECT_TRUE(book.Calendar().EditEventSeries(days[2], &other, nullptr));
    EXPECT_EQ(Name(days[0]), u"水泳");
    EXPECT_EQ(Name(days[1]), u"水泳");
    EXPECT_EQ(Name(days[3]), u"単発");
    // Without a series id, and for other kinds: no question.
    EXPECT_TRUE(book.Calendar().EditEventSeries(days[3], &name, nullptr));
    EXPECT_EQ(Name(days[3]), u"ヨガ");
    // With neither a name nor a memo to set, the call returns false.
    EXPECT_FALSE(book.Calendar().EditEventSeries(days[3], nullptr, nullptr));
}

TEST_F(EventBookTest, DeleteByKind) {
    struct Case {
        std::int32_t kind;
        bool asks;
    };
    // Holidays and solar terms are deleted without asking; the other kinds ask first, and No keeps
    // the record.
    const Case cases[] = {
        {RecordKind::NationalHoliday, false},
        {RecordKind::SolarTerm, false},
        {RecordKind::Anniversary, true},
        {RecordKind::MonthMemo, true},
        {RecordKind::Diary, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        M_TAG* event = book.Calendar().CreateEvent(PackDate(2024, 8, 1), u"記録", c.kind);
        if (c.asks) {
            responder.Expect(MessageAnswer::No, u"削除してよろしいですか？");
            EXPECT_FALSE(book.Calendar().DeleteEvent(event, true));
            responder.Expect(MessageAnswer::Yes, u"削除してよろしいですか？");
        }
        EXPECT_TRUE(book.Calendar().DeleteEvent(event, true));
        EXPECT_EQ(book.Calendar().FindEvent(PackDate(2024, 8, 1), c.kind), nullptr);
    }
    // Neither a null pointer nor the calendar's marker record can be deleted.
    EXPECT_FALSE(book.Calendar().DeleteEvent(nullptr, true));
    EXPECT_FALSE(book.Calendar().DeleteEvent(book.Calendar().GetEventMarker(), true));
}

TEST_F(EventBookTest, DisplayText) {
    PackedDate start = PackDate(2024, 5, 1);
    SetTimeOfDay(start, 9, 30);
    PackedDate end = PackDate(2024, 5, 3);
    SetTimeOfDay(end, 17, 0);
    const std::u16string memo = u"一行目\r\n二行目";
    M_TAG* trip = book.Calendar().CreateEvent(start, u"出張", RecordKind::Plan, &memo);
    // Setting the end as the second word gives the plan a period from 1 to 3 May.
    test::EventBookTest::SetSecondWord(trip, end);
    M_TAG* plain = book.Calendar().CreateEvent(PackDate(2024, 5, 1), u"散歩", RecordKind::Plan);

    struct Case {
        M_TAG* event;
        int flags;
        const char16_t* text;
    };
    // The memo's lines are joined without the line break inside parentheses, and the period shows
    // from start to end with weekdays. The plan without time, memo or period gives only a leading
    // space before its name.
    const Case cases[] = {
        {trip, 0, u"出張"},
        {trip, BookCalendar::kEventStartTime, u" 09:30 出張"},
        {trip, BookCalendar::kEventStartTime | BookCalendar::kEventEndTime, u" 09:30-17:00 出張"},
        {trip, BookCalendar::kEventMemo, u"出張(一行目二行目)"},
        {trip, BookCalendar::kEventPeriod, u"出張 <期間:5/1(水)～5/3(金)> "},
        {plain,
         BookCalendar::kEventStartTime | BookCalendar::kEventMemo | BookCalendar::kEventPeriod,
         u" 散歩"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(book.Calendar().FormatEventText(PackDate(2024, 5, 2), Body(c.event), c.flags),
                  c.text);
}

TEST_F(EventBookTest, FiscalYearLabel) {
    // The current date is 2024-05-01.
    ViewSettings& v = book.GetViewSettings();
    struct Case {
        int start, closing, sixMonthFirst, style;
        bool fromYearStart, half;
        const char16_t* text;
    };
    // Start month 4 puts May 2024 in 2024年度, start month 1 names the calendar year, and start
    // month 6 puts May in 2023年度. Start month 11 with halves puts May in the second half of
    // 2023年度, and the style field picks the 上期 or 後半 wording.
    const Case cases[] = {
        {4, 0, 4, 1, true, false, u"2024年度"},     {1, 0, 4, 1, true, false, u"2024年"},
        {6, 0, 4, 1, true, false, u"2023年度"},     {4, 0, 4, 0, true, true, u"2024年度上期"},
        {11, 0, 4, 2, true, true, u"2023年度後半"}, {4, 0, 1, 1, false, false, u"2024年"},
        {4, 25, 6, 1, false, false, u"2023年度"},
    };
    for (const Case& c : cases) {
        v.fiscalStartMonth = static_cast<std::uint8_t>(c.start);
        v.closingDay = static_cast<std::uint8_t>(c.closing);
        v.sixMonthFirstMonth = static_cast<std::uint8_t>(c.sixMonthFirst);
        v.halfYearNames = static_cast<std::uint8_t>(c.style);
        EXPECT_EQ(book.Calendar().FormatFiscalYear(c.fromYearStart, c.half), c.text);
    }
}

} // namespace
} // namespace zl
