// Edits of the calendar page: the month memo, subjects typed over a cell
// and plans moved to another day.
#include "lib/ByteOrder.h"
#include "store/book/CalendarEdits.h"
#include "store/book/DataBuffer.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/EventBookFixture.h"

namespace zl::test {
namespace {

using platform::MessageAnswer;

class CalendarEditsTest : public EventBookTest {
protected:
    // Any day of May picks the May memo; the memo itself is stored at day 0, where MonthMemo looks
    // it up.
    static constexpr PackedDate kMay = PackDate(2024, 5, 17);
    M_TAG* MonthMemo() {
        return book.Calendar().FindEvent(PackDate(2024, 5, 0), RecordKind::MonthMemo);
    }
    // FindEvent with a previous record continues after it, so the loop collects each plan of the
    // day until it returns null.
    std::vector<M_TAG*> PlansOn(PackedDate day) {
        std::vector<M_TAG*> found;
        for (M_TAG* p = book.Calendar().FindEvent(day, RecordKind::Plan); p != nullptr;
             p = book.Calendar().FindEvent(day, RecordKind::Plan, p))
            found.push_back(p);
        return found;
    }
};

TEST_F(CalendarEditsTest, MonthMemoIsMadeChangedAndDeleted) {
    EXPECT_EQ(MonthMemoText(book, kMay), u"");
    // The first store creates the record; the second store below changes it.
    ASSERT_TRUE(StoreMonthMemo(book, kMay, u"旅行の積立"));
    ASSERT_NE(MonthMemo(), nullptr);
    // The record's name is fixed, whatever the memo text is.
    EXPECT_EQ(Name(MonthMemo()), u"月のメモ");
    EXPECT_EQ(DateDay(EventDate(Body(MonthMemo()))), 0);
    // The memo belongs to the whole month: 1 May reads it and 1 June does not.
    EXPECT_EQ(MonthMemoText(book, PackDate(2024, 5, 1)), u"旅行の積立");
    EXPECT_EQ(MonthMemoText(book, PackDate(2024, 6, 1)), u"");

    ASSERT_TRUE(StoreMonthMemo(book, kMay, u"変更"));
    EXPECT_EQ(MonthMemoText(book, kMay), u"変更");
    // Searching past the memo finds nothing, so the second store changed the record instead of
    // adding one.
    EXPECT_EQ(book.Calendar().FindEvent(PackDate(2024, 5, 0), RecordKind::MonthMemo, MonthMemo()),
              nullptr);

    // An empty text deletes the memo.
    ASSERT_TRUE(StoreMonthMemo(book, kMay, u""));
    EXPECT_EQ(MonthMemo(), nullptr);
    EXPECT_TRUE(StoreMonthMemo(book, kMay, u"")); // nothing to delete, nothing made
    EXPECT_EQ(MonthMemo(), nullptr);
}

TEST_F(CalendarEditsTest, MonthMemoIsCutTo2048UnitsWithoutSplittingAPair) {
    // 2047 units leave room for one more unit only, so the whole pair is dropped and 2047 remain.
    std::u16string text(2047, u'あ');
    text += u"\U0001F600"; // the pair would end at unit 2049
    ASSERT_TRUE(StoreMonthMemo(book, kMay, text));
    EXPECT_EQ(MonthMemoText(book, kMay), std::u16string(2047, u'あ'));
    // Plain text longer than the limit is cut to exactly kMonthMemoLimit units.
    ASSERT_TRUE(StoreMonthMemo(book, kMay, std::u16string(3000, u'x')));
    EXPECT_EQ(MonthMemoText(book, kMay).size(), kMonthMemoLimit);
}

TEST_F(CalendarEditsTest, SubjectsCreateRenameAndDeletePlans) {
    const PackedDate day = PackDate(2024, 6, 3);
    // A null plan creates one on the day, and the undo buffer then holds a created action.
    ASSERT_TRUE(CommitPlanSubject(book, nullptr, day, u"歯医者"));
    ASSERT_EQ(PlansOn(day).size(), 1u);
    M_TAG* plan = PlansOn(day)[0];
    EXPECT_EQ(Name(plan), u"歯医者");
    // A subject alone makes no memo record: the memo id stays 0.
    EXPECT_EQ(EventMemoId(Body(plan)), 0);
    EXPECT_EQ(book.EditBuffers().UndoBuffer().action, DataBuffer::kCreated);

    // Passing the plan renames it in place and records a change for undo.
    ASSERT_TRUE(CommitPlanSubject(book, plan, day, u"眼科"));
    EXPECT_EQ(Name(plan), u"眼科");
    EXPECT_EQ(book.EditBuffers().UndoBuffer().action, DataBuffer::kChanged);

    // emptying a single plan's subject deletes it without a question
    ASSERT_TRUE(CommitPlanSubject(book, plan, day, u""));
    EXPECT_TRUE(PlansOn(day).empty());
    EXPECT_EQ(book.EditBuffers().UndoBuffer().action, DataBuffer::kDeleted);
    EXPECT_TRUE(responder.Asked().empty());
}

TEST_F(CalendarEditsTest, EmptyingADayOfAPeriodicPlanAsks) {
    std::vector<M_TAG*> series;
    for (int d = 1; d <= 3; ++d) {
        M_TAG* p = book.Calendar().CreateEvent(PackDate(2024, 7, d), u"ジム", RecordKind::Plan);
        series.push_back(p);
        // Each plan's series field holds the first plan's id, which makes the three a periodic
        // series.
        PutI32(ReadRecordBody(p), EventBody::kSeriesAt, series[0]->id);
    }
    responder.Expect(MessageAnswer::Cancel, u"定期的な予定を削除しようとしています。");
    // Answering Cancel to the question keeps every plan and returns false.
    EXPECT_FALSE(CommitPlanSubject(book, series[1], PackDate(2024, 7, 2), u""));
    for (int d = 1; d <= 3; ++d)
        EXPECT_EQ(PlansOn(PackDate(2024, 7, d)).size(), 1u);
    responder.Expect(MessageAnswer::Yes, u"定期的な予定を削除しようとしています。");
    // Answering Yes deletes only the plan of the edited day; the 3 July plan stays.
    EXPECT_TRUE(CommitPlanSubject(book, series[1], PackDate(2024, 7, 2), u""));
    EXPECT_TRUE(PlansOn(PackDate(2024, 7, 2)).empty());
    EXPECT_EQ(PlansOn(PackDate(2024, 7, 3)).size(), 1u);
}

TEST_F(CalendarEditsTest, MovingKeepsTimesSpanAndSecretMark) {
    struct Case {
        PackedDate start;
        PackedDate end; // 0: one day
        PackedDate to;
        PackedDate newStart;
        PackedDate newEnd;
    };
    PackedDate at930 = PackDate(2024, 6, 10), at1800 = PackDate(2024, 6, 12);
    SetTimeOfDay(at930, 9, 30);
    SetTimeOfDay(at1800, 18, 0);
    PackedDate moved930 = PackDate(2024, 7, 1), moved1800 = PackDate(2024, 7, 3);
    SetTimeOfDay(moved930, 9, 30);
    SetTimeOfDay(moved1800, 18, 0);
    // The cases: a one-day plan, and a timed span of 10 to 12 June moved to 1 July with its times
    // kept. Then a secret span moved to 30 May, whose end becomes 1 June with the bit. Last, an
    // end word holding only the secret bit, which stays as it is.
    const Case cases[] = {
        {PackDate(2024, 6, 10), 0, PackDate(2024, 6, 20), PackDate(2024, 6, 20), 0},
        {at930, at1800, PackDate(2024, 7, 1), moved930, moved1800},
        {PackDate(2024, 6, 10), PackDate(2024, 6, 12) | EventBody::kSecretPlanBit,
         PackDate(2024, 5, 30), PackDate(2024, 5, 30),
         PackDate(2024, 6, 1) | EventBody::kSecretPlanBit},
        {PackDate(2024, 6, 10), EventBody::kSecretPlanBit, PackDate(2024, 6, 11),
         PackDate(2024, 6, 11), EventBody::kSecretPlanBit},
    };
    for (const Case& c : cases) {
        M_TAG* plan = book.Calendar().CreateEvent(c.start, u"出張", RecordKind::Plan);
        SetSecondWord(plan, c.end);
        // Emptied so that the action checked below is the move's own.
        book.EditBuffers().UndoBuffer().Empty();
        ASSERT_TRUE(MovePlanToDay(book, plan, c.to));
        EXPECT_EQ(EventDate(Body(plan)), c.newStart);
        EXPECT_EQ(EventSecondWord(Body(plan)), c.newEnd);
        // The sort key and the year value are derived again from the new start.
        EXPECT_EQ(plan->sortKey, EventKey(c.newStart, RecordKind::Plan));
        EXPECT_EQ(plan->value, DateYear(c.newStart));
        EXPECT_EQ(book.EditBuffers().UndoBuffer().action, DataBuffer::kChanged);
        EXPECT_EQ(book.Calendar().FindEvent(c.to, RecordKind::Plan), plan);
        // Deleted so that the next case's plan is alone on its day.
        book.Calendar().DeleteEvent(plan, false);
    }
    M_TAG* anniversary =
        book.Calendar().CreateEvent(PackDate(2024, 6, 1), u"記念日", RecordKind::Anniversary);
    // Only plans move: an anniversary and a null record both return false.
    EXPECT_FALSE(MovePlanToDay(book, anniversary, PackDate(2024, 6, 2)));
    EXPECT_FALSE(MovePlanToDay(book, nullptr, PackDate(2024, 6, 2)));
}

} // namespace
} // namespace zl::test
