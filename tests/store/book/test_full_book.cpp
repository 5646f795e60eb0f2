// The writers of texts on a book whose slots are all in use: each fails
// whole, tells its caller so, and leaves every record as it was.
#include "store/book/BookSettingsEdit.h"
#include "store/book/CalendarEdits.h"
#include "store/book/Institutions.h"
#include "store/book/TextImport.h"
#include "store/format/EventBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/NewBookFixture.h"
#include "tests/support/UserEntry.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace zl {
namespace {

using test::NewBookTest;

// Every slot as the book holds it: in use or free, its stored fields and
// its body.
using SlotState = std::tuple<std::int32_t, bool, std::int32_t, std::int32_t, std::int32_t,
                             std::vector<std::uint8_t>>;

// Takes a snapshot of every slot in id order, free ones included. The body bytes are copied out of
// the span so the snapshot doesn't follow later changes to the book's storage. Two snapshots
// compare equal with == only when no slot's state, stored fields or body changed.
std::vector<SlotState> SlotsOf(dzCARGO& book) {
    std::vector<SlotState> slots;
    for (std::int32_t id = 0; id < book.Records().SlotCount(); ++id) {
        M_TAG* node = book.Records().SlotNode(id);
        const std::span<std::uint8_t> body = ReadRecordBody(node);
        slots.emplace_back(id, node->IsFree(), node->kind, node->sortKey, node->value,
                           std::vector<std::uint8_t>(body.begin(), body.end()));
    }
    return slots;
}

// Builds a text of `units` copies of one character. The lengths set how much body room a text
// needs; the setups mark 30 units as two blocks.
std::u16string Text(std::size_t units) {
    return std::u16string(units, u'あ');
}

// An entry of 食料品 paid in cash, with the memo.
M_TAG* AddEntry(dzCARGO& book, std::u16string_view memo) {
    // This needs the item tree to hold 食料品 and the book to have at least one account, since both
    // lookups are used unchecked. The entry is dated 2024-05-03 for 480, and the memo-replacing
    // writers find it by that date.
    const DvData entry =
        test::UserEntryBody(PackDate(2024, 5, 3), book.ItemTree().FindByText(u"食料品")->id,
                            book.Accounts().Accounts()[0]->id, 480);
    // A failed add returns null, which is how the "entry made" writer detects failure.
    return book.Ledger().AddEntry(nullptr, entry, memo, true);
}

// Each writer: what it replaces is made first (while the book has room),
// then the write is tried on the full book; true when it reported success.
// `tells`: the writer tells the user itself that the book is full.
struct Writer {
    // Used as the test case's name through CaseName and printed by PrintTo.
    const char* name;
    // May be empty. It runs before the book is saved and capped, so anything it makes gets a slot.
    std::function<void(dzCARGO&, const test::TempDir&)> before;
    // Returns true only when the writer reported success. On the full book every case expects
    // false.
    std::function<bool(dzCARGO&, const test::TempDir&)> write;
    // When set, the case expects the book-full message and answers it Ok.
    bool tells = false;
};

// Both diary setups create their diary on this date, so the replacing writes target the existing
// record.
M_TAG* DiaryOf(dzCARGO& book) {
    return book.Calendar().FindEvent(PackDate(2024, 5, 4), RecordKind::Diary);
}

// At 380 units, longer than every text the setups store (20 to 30 units), so each replacing write
// has to grow its record.
const std::u16string kLongText = Text(380);

const Writer kWriters[] = {
    {"diary text replaced",
     [](dzCARGO& b, const test::TempDir&) {
         const std::u16string memo = Text(30); // two blocks
         b.Calendar().CreateEvent(PackDate(2024, 5, 4), u"前の日記", RecordKind::Diary, &memo);
     },
     [](dzCARGO& b, const test::TempDir&) {
         const std::u16string name = u"新しい日記";
         // Both name and text are replaced; the bool result is the writer's own report.
         return b.Calendar().SetEventText(DiaryOf(b), &name, &kLongText);
     }},
    {"diary made",
     {},
     [](dzCARGO& b, const test::TempDir&) {
         return b.Calendar().CreateEvent(PackDate(2024, 5, 4), u"日記", RecordKind::Diary,
                                         &kLongText) != nullptr;
     }},
    {"diary import over a diary",
     [](dzCARGO& b, const test::TempDir&) {
         const std::u16string memo = Text(30);
         b.Calendar().CreateEvent(PackDate(2024, 5, 4), u"前の日記", RecordKind::Diary, &memo);
     },
     [](dzCARGO& b, const test::TempDir& dir) {
         // The file is UTF-8 with a byte order mark, tab-separated, with a header row and one
         // diary row on the same date as the existing diary.
         const std::u16string path = dir.File(u"diary.txt");
         test::WriteFileBytes(path, "\xEF\xBB\xBF種別\t日付\t天気\t日記・メモ\r\n日記\t2024/05/"
                                    "04\t晴れ\t" +
                                        test::Utf8(kLongText) + "\r\n");
         // ImportDiary reports success with an empty result, so anything it returns counts as
         // failure.
         return ImportDiary(b, path).empty();
     }},
    {"entry memo replaced", [](dzCARGO& b, const test::TempDir&) { AddEntry(b, Text(20)); },
     [](dzCARGO& b, const test::TempDir&) {
         // The setup added the only entry on 2024-05-03, so the first record with that date's sort
         // key is that entry.
         M_TAG* entry = b.Records().FirstWithKey(AsSortKey(PackDate(2024, 5, 3)));
         return b.Ledger().SetEntryMemo(entry, Text(50)) != nullptr;
     }},
    {"entry edited with a longer memo",
     [](dzCARGO& b, const test::TempDir&) { AddEntry(b, Text(20)); },
     [](dzCARGO& b, const test::TempDir&) {
         M_TAG* entry = b.Records().FirstWithKey(AsSortKey(PackDate(2024, 5, 3)));
         // value() stops the case if the body can't be read, rather than editing a default body.
         DvData edited = ReadEntryBody(entry).value();
         // The amount changes along with the memo, so the edit rewrites the body's fields as well
         // as its text.
         edited.amount = 999;
         const std::u16string memo = Text(50);
         return b.Ledger().ApplyEntryEdit(entry, edited, &memo) != nullptr;
     }},
    {"entry made with a memo",
     {},
     [](dzCARGO& b, const test::TempDir&) { return AddEntry(b, u"メモ") != nullptr; }},
    {"shop name",
     {},
     [](dzCARGO& b, const test::TempDir&) {
         return b.Shops().CreateShopOrTag(RecordKind::Shop, u"駅前パン") != nullptr;
     }},
    {"tag name",
     {},
     [](dzCARGO& b, const test::TempDir&) {
         return b.Shops().CreateShopOrTag(RecordKind::Tag, u"旅行") != nullptr;
     }},
    {"account name",
     {},
     [](dzCARGO& b, const test::TempDir&) {
         return b.Accounts().CreateAccount(u"財布", RecordKind::CashAccount, 0, nullptr, nullptr) !=
                nullptr;
     }},
    {"conversion rule",
     {},
     [](dzCARGO& b, const test::TempDir&) {
         // A new named record that refers to the 食料品 item's id. Like the shop, tag and account
         // writers, it needs a new slot.
         return b.CreateNamedRecord(u"デンキ", RecordKind::ConversionRule,
                                    b.ItemTree().FindByText(u"食料品")->id) != nullptr;
     }},
    {"item move with the old names in the memos",
     [](dzCARGO& b, const test::TempDir&) { AddEntry(b, Text(25)); },
     [](dzCARGO& b, const test::TempDir&) {
         TNode* from = b.ItemTree().FindByText(u"食料品");
         TNode* to = b.ItemTree().FindByText(u"外食");
         // Moves 食料品 to 外食; the target is passed first. The setup's entry carries a 25-unit memo,
         // and this writer shows the full-book message itself.
         return b.ItemNames().ReassignItem(to, from, false);
     },
     true},
    {"month memo replaced",
     [](dzCARGO& b, const test::TempDir&) { StoreMonthMemo(b, PackDate(2024, 5, 1), Text(30)); },
     [](dzCARGO& b, const test::TempDir&) {
         // Replaces the 30-unit memo stored under the same month key, day 1 of the month.
         return StoreMonthMemo(b, PackDate(2024, 5, 1), kLongText);
     }},
    {"plan memo",
     [](dzCARGO& b, const test::TempDir&) {
         b.Calendar().CreateEvent(PackDate(2024, 5, 6), u"歯医者", RecordKind::Plan);
     },
     [](dzCARGO& b, const test::TempDir&) {
         M_TAG* plan = b.Calendar().FindEvent(PackDate(2024, 5, 6), RecordKind::Plan);
         const std::u16string name = u"歯医者（再診）";
         // The plan was made with no text, so this write adds a memo of 380 units and renames the
         // series.
         return b.Calendar().EditEventSeries(plan, &name, &kLongText);
     },
     true},
    {"anniversary",
     {},
     [](dzCARGO& b, const test::TempDir&) {
         return b.Calendar().CreateEvent(PackDate(2024, 5, 7), u"結婚記念日",
                                         RecordKind::Anniversary, &kLongText) != nullptr;
     }},
    {"settings: a new mail title",
     {},
     [](dzCARGO& b, const test::TempDir&) {
         // From copies the current settings. The added title has a null record, so applying it has
         // to create one.
         BookSettingsEdit edit = BookSettingsEdit::From(b);
         edit.titles.push_back({nullptr, u"買い物リスト"});
         return ApplyBookSettingsEdit(b, edit);
     }},
    {"institution address",
     {},
     [](dzCARGO& b, const test::TempDir&) {
         // A null record makes SaveInstitution create a new institution; the address is over 60
         // units long.
         InstitutionEdit edit;
         edit.name = u"みどり銀行";
         edit.address = u"https://bank.example/" + Text(60);
         return SaveInstitution(b, nullptr, edit) != nullptr;
     }},
};

// gtest finds this by argument-dependent lookup and prints a Writer by its name instead of its
// bytes.
void PrintTo(const Writer& writer, std::ostream* out) {
    *out << writer.name;
}

class FullBookWriterTest : public NewBookTest, public ::testing::WithParamInterface<Writer> {};

// Order matters. The setup runs while slots remain, the book is saved, slot creation is capped,
// the snapshot is taken, and only then is the write tried.
TEST_P(FullBookWriterTest, FailsWholeAndSaysSo) {
    const Writer& writer = GetParam();
    if (writer.before)
        writer.before(book, dir);
    // The setup's records are saved before the cap, so the snapshot starts from a saved book.
    ASSERT_TRUE(book.SaveBook(false));
    // Capping at the current count leaves the write no way to add a slot.
    book.Records().LimitSlotsTo(book.Records().SlotCount());
    // With a free slot the write could succeed by reusing it, so a case with one left would test
    // nothing.
    ASSERT_EQ(book.Records().FreeCount(), 0) << "no free slot to reuse";
    const std::vector<SlotState> before = SlotsOf(book);
    // The answer is registered before the write because the writer shows the message during the
    // call.
    if (writer.tells)
        responder.Expect(platform::MessageAnswer::Ok, u"家計簿ファイルが一杯で");
    EXPECT_FALSE(writer.write(book, dir)) << "no success is reported";
    // One comparison covers both rules: no slot was freed or taken, and no partial write changed
    // any stored field or body.
    EXPECT_TRUE(SlotsOf(book) == before) << "every record as it was";
}

INSTANTIATE_TEST_SUITE_P(TextWriters, FullBookWriterTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                             // gtest test names must be made of letters, digits and underscores,
                             // so the case name is derived from the writer's descriptive name.
                             return test::CaseName(info.param.name);
                         });

} // namespace
} // namespace zl
