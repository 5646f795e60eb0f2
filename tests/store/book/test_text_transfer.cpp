#include "lib/ByteOrder.h"
#include "lib/DateText.h"
#include "lib/MString.h"
#include "lib/TextEncoding.h"
#include "platform/Codec.h"
#include "platform/Folders.h"
#include "platform/NativeFile.h"
#include "store/book/TextExport.h"
#include "store/book/TextImport.h"
#include "store/book/TextImportApply.h"
#include "store/book/dzCargo.h"
#include "store/format/EventBody.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "tests/store/DiskFixtures.h"
#include "tests/store/NewBookFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/BookMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zl {
namespace {

using test::NewBookTest;

// Every record the text carries, as one comparable summary per kind.
struct BookDigest {
    // Keyed by the item's text, or "?" when the tree has no such id. Each record adds its value to
    // the sum and one to the count, so two books match only when every item has the same total
    // over the same number of records.
    std::map<std::u16string, std::pair<double, int>> perItem; // by item name: sum and count
    // One balance per account, in the order Accounts() lists them, so two digests are equal only
    // when the accounts also come in the same order.
    std::vector<double> balances;
    // One string per calendar record in list order. Each string is the kind as one character, the
    // date rule, the name, the memo, and the int at EventBody::kSecondAt as one character.
    std::vector<std::u16string> events; // kind, dates, name, memo
    // The defaulted comparison checks all three members, so a single EXPECT_EQ compares two whole
    // digests.
    friend bool operator==(const BookDigest&, const BookDigest&) = default;
};

// Sums a book up so that two books can be compared without regard to record ids, slots or string
// ids. Names stand in for ids, and memos are read through to their text.
BookDigest DigestOf(dzCARGO& book) {
    BookDigest digest;
    // Starts at the list head, not at the target marker as LedgerRecords does. Every kind of
    // record is seen, up to the tail record or the end of the list.
    for (M_TAG* node = book.Records().Head()->next; node != nullptr && node != book.GetTailRecord();
         node = node->next) {
        // Free slots hold no data and would differ between a book made fresh and one that was
        // edited.
        if (node->IsFree())
            continue;
        // For ledger records the lookup uses node->kind as the id of the item in the tree.
        if (IsLedgerKind(node->kind)) {
            const TNode* item = book.ItemTree().FindById(node->kind);
            // operator[] makes a zeroed entry the first time a name is seen, and the structured
            // binding writes straight into it.
            auto& [sum, count] =
                digest.perItem[item != nullptr ? std::u16string(item->Text().View()) : u"?"];
            sum += node->value;
            ++count;
        } else if ((node->kind >= RecordKind::Anniversary && node->kind <= RecordKind::Plan) ||
                   node->kind == RecordKind::Diary) {
            // The event's name, date rule and memo id all live in the full body, not in the tag.
            const std::span<std::uint8_t> body = ReadFullBody(node);
            // A memo id of 0 means the event has no memo, and an empty string is appended in its
            // place.
            const std::int32_t memo = EventMemoId(body);
            // u'0' + kind turns the kind into one character; kind 3, for example, gives u"3". The
            // kSecondAt value becomes one character too, so two events that differ only there do
            // not match.
            digest.events.push_back(
                std::u16string(1, char16_t(u'0' + node->kind)) + FormatDateRule(EventDate(body)) +
                EventName(body) + (memo != 0 ? book.GetString(memo) : u"") +
                std::u16string(1, char16_t(GetI32(body, EventBody::kSecondAt))));
        }
    }
    // Each balance is taken as of 2100/01/01, so it takes in every record dated before that day.
    for (M_TAG* account : book.Accounts().Accounts())
        digest.balances.push_back(
            book.Totals().GetAccountBalance(account->value, PackDate(2100, 1, 1)));
    return digest;
}

// A generated book is exported, imported into a new book, and exported again. The two texts must
// match byte for byte and the two books' digests must be equal.
TEST(TextTransfer, AGeneratedBookComesBackWholeThroughItsText) {
    test::TempDir dir;
    std::string error;
    // The book is made and opened in its own folder, so the copy can later be made in a folder of
    // its own beside it.
    std::unique_ptr<dzCARGO> original =
        BookMaker::MakeOpenBook(dir.File(u"original/book.dvb"), 30'000, error);
    ASSERT_NE(original, nullptr) << error;
    const std::u16string textPath = dir.File(u"book.txt");
    // The export functions return an empty string on success and a message otherwise; the same
    // pattern holds for the imports below.
    ASSERT_EQ(ExportBookText(*original, textPath), u"");
    const std::string first = test::ReadFileBytes(textPath);
    // The text starts with the UTF-8 byte order mark and uses CRLF line ends. The byte-for-byte
    // compare below relies on both texts being written the same way.
    ASSERT_EQ(first.substr(0, 3), "\xEF\xBB\xBF");
    ASSERT_NE(first.find("\r\n"), std::string::npos);

    const std::u16string copyPath = dir.File(u"copy/book.dvb");
    // The copy's folder is made before ImportIntoNewBook writes the new book into it.
    std::filesystem::create_directories(std::filesystem::path(dir.File(u"copy")));
    // Every item of the text is the tree's or made by its own lines (the
    // accounts' items among them): nothing is made provisional, or told.
    test::Responder responder;
    ASSERT_EQ(ImportIntoNewBook(textPath, copyPath, u""), u"");
    // The text carries every item the copy needs, so the import should have no question or notice
    // for the responder.
    EXPECT_TRUE(responder.Asked().empty());
    std::unique_ptr<dzCARGO> copy = BookMaker::OpenBookFile(copyPath, error);
    ASSERT_NE(copy, nullptr) << error;
    const std::string second = BookText(*copy);
    // On a mismatch, the output gives the offset of the first byte that differs rather than
    // dumping two large texts.
    EXPECT_TRUE(first == second)
        << "the texts differ from byte "
        << std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first -
               first.begin();

    // The plans and the diary travel in their own texts.
    ASSERT_EQ(ExportPlans(*original, dir.File(u"plans.txt")), u"");
    // Plans and diary days are not in the whole-book text, so they are exported to files of their
    // own.
    ASSERT_EQ(ExportDiary(*original, dir.File(u"diary.txt")), u"");
    // They are imported into the copy that was already made from the book text, so the digests
    // below cover ledger and calendar records together.
    ASSERT_EQ(ImportPlans(*copy, dir.File(u"plans.txt")), u"");
    ASSERT_EQ(ImportDiary(*copy, dir.File(u"diary.txt")), u"");
    EXPECT_EQ(PlansText(*copy), PlansText(*original));
    EXPECT_EQ(DiaryText(*copy), DiaryText(*original));
    // The three members are compared one by one so that a failure shows which part differs.
    const BookDigest before = DigestOf(*original);
    const BookDigest after = DigestOf(*copy);
    EXPECT_EQ(before.perItem, after.perItem);
    EXPECT_EQ(before.balances, after.balances);
    EXPECT_EQ(before.events, after.events);
    // Both books are closed before the TempDir goes away.
    original->Close();
    copy->Close();
}

} // namespace
} // namespace zl

namespace zl {
namespace {

// Converts results to UTF-8 so they can be compared with the Japanese messages in the source's
// literals and printed readably by gtest.
std::string Utf8Text(std::u16string_view text) {
    return ToUtf8(text);
}

// The book's dated ledger records (entries, budgets, fixed charges) in list order.
std::vector<std::pair<M_TAG*, DvData>> LedgerRecords(dzCARGO& book) {
    // Each DvData is copied out of the book, so an entry changed later in the test does not change
    // the list taken before.
    std::vector<std::pair<M_TAG*, DvData>> records;
    // Starts after the target marker, where the dated records begin in this list.
    for (M_TAG* node = book.GetTargetMarker()->next;
         node != nullptr && node != book.GetTailRecord(); node = node->next) {
        // A record's sortKey holds its packed date.
        const PackedDate date = static_cast<PackedDate>(node->sortKey);
        // A ledger record counts only with a real year. Fixed charges are let in by kind, because
        // their date has no particular year.
        const bool ledger = IsLedgerKind(node->kind) && DateYear(date) != kNoParticularYear;
        if (!node->IsFree() && (ledger || node->kind == RecordKind::FixedCharge))
            records.emplace_back(node, *ReadEntryBody(node));
    }
    return records;
}

// The fixture gives each test a new book in dir, a responder for its questions, and the cash, bank
// and card accounts the tests use.
class TextImportTest : public NewBookTest {
protected:
    // Writes the UTF-8 mark and the lines over in.txt and imports them into the fixture's book.
    // Returns the import's message, which is empty on success.
    std::u16string Import(std::string_view lines) {
        const std::u16string path = dir.File(u"in.txt");
        test::WriteFileBytes(path, std::string("\xEF\xBB\xBF") + std::string(lines));
        return ImportBookText(book, path);
    }
    // Gives -1 when the tree has no item of that text, so a comparison with a real id then fails.
    std::int32_t ItemId(std::u16string_view name) {
        const TNode* item = book.ItemTree().FindByText(name);
        return item != nullptr ? item->id : -1;
    }
};

constexpr std::string_view kHeader = "区分\t日付\t品名\t金額\t数量\t口座\tお店\tメモ\r\n";

// A whole-book text of `lines` purchases paid in cash, written into the
// folder; its path.
std::u16string WrittenText(const test::TempDir& dir, int lines) {
    // The lines are cash purchases on 食料品, one per line, each ending in CRLF.
    std::string text = "\xEF\xBB\xBF" + std::string(kHeader);
    for (int i = 0; i < lines; ++i)
        text += "0\t2024/03/" + std::to_string(i % 28 + 1) + "\t食料品\t" +
                std::to_string(100 + i) + "\t1\t現金支払\r\n";
    // The line count is in the file name, so the 10-line and the 3000-line texts in one folder do
    // not overwrite each other.
    const std::u16string path = dir.File(u"in" + test::U16(std::to_string(lines)) + u".txt");
    test::WriteFileBytes(path, text);
    return path;
}

// One text holds every kind of line the book text can carry. The test checks the record each line
// becomes, the accounts, shops and items the lines make, and the receipts that entry lines are
// grouped into.
TEST_F(TextImportTest, EveryLineKindBecomesItsRecord) {
    // The card line gives the name, the paying account, five card terms and the opening balance.
    // The fixed-charge line ends in its holiday shift, active and automatic flags.
    const std::string text =
        std::string(kHeader) +
        "現金口座\t現金支払\t1000\r\n"
        "預金口座\tみずほ\t50000\r\n"
        "信販口座\t青カード\tみずほ\t27\t1\t2\t15\t1\t-3000\r\n"
        "貯蓄\t定期預金\t200000\r\n"
        "お店\t駅前グループ\t駅前グループ\r\n"
        "お店\t駅前パン\t駅前グループ\r\n"
        "お店\t角の酒屋\r\n"
        "個人品名\t猫のえさ\t食料品\r\n"
        "品名ファイル\t/somewhere/else.dvf\r\n"
        "固定費\t0000/毎月/27\t外食\t3000\t1\tみずほ\t角の酒屋\t\t2\t1\t0\r\n"
        "予算\t2024/03/00\t食料品\t40000\t1\r\n"
        "0\t2024/03/05\t食料品\t1,200[89](55)\t2\tみずほ\t駅前パン\t//旅行//特売\r\n"
        "7\t2024/03/06\t猫のえさ\t500\t1\t青カード\r\n"
        "7\t2024/03/06\t外食\t800\t0\t青カード\r\n"
        "7\t2024/03/07\t外食\t900\t1\t青カード\r\n"
        "0\t2024/03/08\t未知の品名\t300\t1\t知らない口座\r\n"
        "0\t2024/03/09\t食料品\t-100\t1\t知らない口座\r\n";
    // 知らない口座 names no account in the book, and 未知の品名 names no item, so the import tells of both.
    responder.Expect(platform::MessageAnswer::Ok, u"知らない口座 は、未登録口座です。");
    responder.Expect(platform::MessageAnswer::Ok, u"登録されていない品名がありました。");
    ASSERT_EQ(Utf8Text(Import(text)), "");

    // Every account the text names must exist after the import, including the one made for the
    // unknown name.
    M_TAG* mizuho = book.Accounts().FindAccountByName(u"みずほ");
    M_TAG* blue = book.Accounts().FindAccountByName(u"青カード");
    M_TAG* savings = book.Accounts().FindAccountByName(u"定期預金");
    M_TAG* unknown = book.Accounts().FindAccountByName(u"知らない口座");
    ASSERT_NE(mizuho, nullptr);
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(savings, nullptr);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(mizuho->kind, RecordKind::BankAccount);
    EXPECT_EQ(savings->kind, RecordKind::SavingsAccount);
    // An account made for an unknown name gets the bank account kind.
    EXPECT_EQ(unknown->kind, RecordKind::BankAccount);
    // The 現金口座 line sets the opening balance of the fixture's cash account, which it names.
    EXPECT_EQ(book.Accounts().GetAccountBody(cash->id)->initialBalance, 1000);
    EXPECT_EQ(book.Accounts().GetAccountBody(mizuho->id)->initialBalance, 50000);
    EXPECT_EQ(book.Accounts().GetAccountBody(savings->id)->initialBalance, 200000);
    // The card is copied out of the book so its fields can be read after later changes.
    const AccountBody card = *book.Accounts().GetAccountBody(blue->id);
    EXPECT_EQ(card.kind, RecordKind::CreditCardAccount);
    EXPECT_EQ(card.link, mizuho->id);
    EXPECT_EQ(card.initialBalance, -3000);
    // The line's 27, 1, 2, 15 and 1 become the packed terms, with the final 1 read as true.
    EXPECT_EQ(CardTerms::Unpack(card.cardTerms), (CardTerms{27, 1, 2, 15, true}));

    M_TAG* group = book.Shops().FindNamedRecord(u"駅前グループ", RecordKind::Shop);
    M_TAG* bakery = book.Shops().FindNamedRecord(u"駅前パン", RecordKind::Shop);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(bakery, nullptr);
    // A shop line that names itself as its group makes a group record.
    EXPECT_TRUE(IsGroupRecord(ReadRecordBody(group)));
    // 駅前パン's line names 駅前グループ, so it takes that group's number.
    EXPECT_EQ(GroupNumberOf(ReadRecordBody(bakery)), GroupNumberOf(ReadRecordBody(group)));
    const TNode* catFood = book.ItemTree().FindByText(u"猫のえさ");
    ASSERT_NE(catFood, nullptr);
    EXPECT_EQ(catFood->Parent()->id, ItemId(u"食料品"));
    // The 個人品名 line makes a private child under the item it names.
    EXPECT_TRUE(catFood->IsPrivate());
    const TNode* provisional = book.ItemTree().FindByText(u"未知の品名");
    ASSERT_NE(provisional, nullptr);
    // An item the text names but the tree lacks is made under the provisional parent.
    EXPECT_EQ(provisional->Parent()->id, BookItemNames::kProvisionalParentId);

    const auto records = LedgerRecords(book);
    // Eight records in list order: the fixed charge, the budget, and six entries (one kind 0 line,
    // three kind 7 lines and two lines on the unknown account).
    ASSERT_EQ(records.size(), 8u);
    const auto& [fixedNode, fixed] = records[0];
    EXPECT_EQ(fixedNode->kind, RecordKind::FixedCharge);
    // For a fixed charge the tag's value holds the item's id.
    EXPECT_EQ(fixedNode->value, ItemId(u"外食"));
    EXPECT_EQ(fixed.entryFlags, DvData::kFixedCharge);
    // 0000/毎月/27 is stored with no particular year, month 0 and day 27.
    EXPECT_EQ(static_cast<PackedDate>(fixed.statementWord), PackDate(kNoParticularYear, 0, 27));
    EXPECT_EQ(fixed.accountId, mizuho->id);
    // extra40 starts at byte 40 of the body, hence the - 40 on each offset. The line's last three
    // fields, 2, 1 and 0, land at these offsets.
    EXPECT_EQ(fixed.extra40[FixedCharge::kHolidayShiftAt - 40], 2);
    EXPECT_EQ(fixed.extra40[FixedCharge::kActiveAt - 40], 1);
    EXPECT_EQ(fixed.extra40[FixedCharge::kAutomaticAt - 40], 0);

    const auto& [budgetNode, budget] = records[1];
    // A budget's day is 0, as in the line's 2024/03/00.
    EXPECT_EQ(static_cast<PackedDate>(budgetNode->sortKey), PackDate(2024, 3, 0));
    EXPECT_EQ(budget.entryFlags, DvData::kBudget);
    EXPECT_EQ(budget.amount, 40000);

    const DvData& bought = records[2].second;
    // In "1,200[89](55)" the comma is a thousands separator, the number in brackets goes to
    // includedTax and the one in parentheses to statementWord.
    EXPECT_EQ(bought.amount, 1200);
    EXPECT_EQ(bought.includedTax, 89);
    EXPECT_EQ(bought.statementWord, 55);
    EXPECT_EQ(bought.entryFlags, DvData::kImported);
    EXPECT_EQ(bought.quantity, 2);
    EXPECT_EQ(bought.shopId, bakery->id);
    // The memo field "//旅行//特売" gives the tag between the slash pairs and the memo after them.
    EXPECT_EQ(book.Shops().GetShopOrTagText(bought.tagId, RecordKind::Tag).value_or(u""), u"旅行");
    EXPECT_EQ(book.GetString(bought.memoId), u"特売");
    // A kind 0 line gets no receipt serial.
    EXPECT_EQ(bought.receiptSerial, 0);

    // One receipt per serial and day, renumbered by the book.
    const DvData& first = records[3].second;
    // The kind 7 lines on 03/06 share one receipt, and the one on 03/07 gets another.
    const DvData& second = records[4].second;
    const DvData& third = records[5].second;
    EXPECT_EQ(first.itemId, catFood->id);
    EXPECT_NE(first.receiptSerial, 0);
    EXPECT_EQ(second.receiptSerial, first.receiptSerial);
    // The second 03/06 line has quantity 0 in the text.
    EXPECT_EQ(second.quantity, 1) << "a quantity of 0 reads as 1";
    EXPECT_NE(third.receiptSerial, first.receiptSerial);
    EXPECT_EQ(first.accountId, blue->id);

    // Both unknown names resolve to what the import made: the provisional item and the new
    // account.
    EXPECT_EQ(records[6].second.itemId, provisional->id);
    EXPECT_EQ(records[6].second.accountId, unknown->id);
    // The second line on 知らない口座 finds the account made for the first.
    EXPECT_EQ(records[7].second.accountId, unknown->id) << "an unknown account is made once";
    EXPECT_EQ(records[7].second.amount, -100);
}

// The shops, groups and tags a text names are the book's when it has them
// in that role, else made once for all the lines naming them; a shop joins
// the group its line names when the first shop or group of that name is a
// group. A card line gives its terms to a card account only.
TEST_F(TextImportTest, ShopsGroupsAndTagsAreTheBooksOrMadeOnce) {
    // The book already holds 駅前パン as a shop, 駅前 as a group only, 商店街 as both a shop and a group
    // (the shop made first), and 旅行 as a tag.
    BookShops& shops = book.Shops();
    M_TAG* bakery = shops.CreateShopOrTag(RecordKind::Shop, u"駅前パン");
    M_TAG* station = shops.CreateShopOrTag(BookShops::kShopGroupKind, u"駅前");
    ASSERT_NE(shops.CreateShopOrTag(RecordKind::Shop, u"商店街"), nullptr);
    ASSERT_NE(shops.CreateShopOrTag(BookShops::kShopGroupKind, u"商店街"), nullptr);
    M_TAG* trip = shops.CreateShopOrTag(RecordKind::Tag, u"旅行");
    ASSERT_NE(bakery, nullptr);
    ASSERT_NE(station, nullptr);
    ASSERT_NE(trip, nullptr);
    // The bank account is copied out first, to show that the card line naming メインの金融機関 leaves it
    // unchanged.
    const AccountBody bankBefore = *book.Accounts().GetAccountBody(bank->id);
    // Lines name existing shops, groups and tags, new ones, the same new shop twice, a memo field
    // not in the //tag// form, and a shop line whose name is an existing group.
    const std::string text = std::string(kHeader) +
                             "お店\t駅前パン\t駅前\r\n"
                             "お店\t新しい店\t商店街\r\n"
                             "お店\t新グループ\t新グループ\r\n"
                             "お店\t角の店\t新グループ\r\n"
                             "お店\t駅前\r\n"
                             "信販口座\tクレジットカード\t現金支払\t10\t0\t1\t20\t0\t-500\r\n"
                             "信販口座\tメインの金融機関\t現金支払\t27\t1\t2\t15\t1\t-3000\r\n"
                             "0\t2024/03/05\t食料品\t100\t1\t現金支払\t駅前パン\t//旅行//特売\r\n"
                             "0\t2024/03/06\t食料品\t200\t1\t現金支払\t新しい店\t//旅行//\r\n"
                             "0\t2024/03/07\t食料品\t300\t1\t現金支払\t未知の店\t//買い物//メモ\r\n"
                             "0\t2024/03/08\t食料品\t400\t1\t現金支払\t未知の店\t/不完全//\r\n"
                             "0\t2024/03/09\t食料品\t500\t1\t現金支払\t駅前\r\n";
    ASSERT_EQ(Utf8Text(Import(text)), "");

    // Gathers every record of the kind whose text equals the name exactly, so a duplicate would
    // show up as a second element.
    auto named = [&](std::int32_t kind, std::u16string_view name) {
        std::vector<M_TAG*> found;
        for (M_TAG* record : shops.NamedRecordsOfKind(kind))
            if (BookShops::GetRecordText(record) == name)
                found.push_back(record);
        return found;
    };
    // A group number of 0 means no group, as the checks below use it.
    auto groupOf = [](M_TAG* record) { return GroupNumberOf(ReadRecordBody(record)); };
    auto isGroup = [](M_TAG* record) { return IsGroupRecord(ReadRecordBody(record)); };
    // The book's shop and tag are reused, not made again.
    EXPECT_EQ(named(RecordKind::Shop, u"駅前パン"), std::vector<M_TAG*>{bakery});
    // The 商店街 shop and group are still the only two records of that name.
    EXPECT_EQ(named(RecordKind::Shop, u"商店街").size(), 2u);
    EXPECT_EQ(named(RecordKind::Tag, u"旅行"), std::vector<M_TAG*>{trip});
    // The existing shop takes the existing group its line names.
    EXPECT_EQ(groupOf(bakery), groupOf(station)) << "the book's shop in the book's group";
    const std::vector<M_TAG*> newShop = named(RecordKind::Shop, u"新しい店");
    ASSERT_EQ(newShop.size(), 1u);
    // The first record named 商店街 is the shop, so the new shop does not join the group made second.
    EXPECT_EQ(groupOf(newShop[0]), 0) << "the first of the name is a shop";
    const std::vector<M_TAG*> newGroup = named(RecordKind::Shop, u"新グループ");
    const std::vector<M_TAG*> corner = named(RecordKind::Shop, u"角の店");
    ASSERT_EQ(newGroup.size(), 1u);
    ASSERT_EQ(corner.size(), 1u);
    // 新グループ names itself, so it is made as a group with a new number, and 角の店 joins it.
    EXPECT_TRUE(isGroup(newGroup[0]));
    EXPECT_NE(groupOf(newGroup[0]), groupOf(station));
    EXPECT_EQ(groupOf(corner[0]), groupOf(newGroup[0]));
    const std::vector<M_TAG*> stationNamed = named(RecordKind::Shop, u"駅前");
    ASSERT_EQ(stationNamed.size(), 2u) << "the book's group, and a shop of its name";
    // The record that is not the book's group is the shop the お店 line made.
    M_TAG* stationShop = stationNamed[0] == station ? stationNamed[1] : stationNamed[0];
    EXPECT_FALSE(isGroup(stationShop));
    const std::vector<M_TAG*> unknown = named(RecordKind::Shop, u"未知の店");
    const std::vector<M_TAG*> shopping = named(RecordKind::Tag, u"買い物");
    // 未知の店 is named by two entry lines but made only once.
    ASSERT_EQ(unknown.size(), 1u) << "made once for two lines";
    ASSERT_EQ(shopping.size(), 1u);

    const auto records = LedgerRecords(book);
    ASSERT_EQ(records.size(), 5u);
    struct Expected {
        M_TAG* shop;
        M_TAG* tag;
        std::u16string memo;
    };
    // The fourth memo "/不完全//" does not have the //tag// form and is kept whole as the memo. The
    // fifth entry's 駅前 resolves to the shop, not to the group of that name.
    const std::vector<Expected> expected{{bakery, trip, u"特売"},
                                         {newShop[0], trip, u""},
                                         {unknown[0], shopping[0], u"メモ"},
                                         {unknown[0], nullptr, u"/不完全//"},
                                         {stationShop, nullptr, u""}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const DvData& entry = records[i].second;
        EXPECT_EQ(entry.shopId, expected[i].shop->id);
        // tagId is 0 when the entry has no tag.
        EXPECT_EQ(entry.tagId, expected[i].tag != nullptr ? expected[i].tag->id : 0);
        EXPECT_EQ(entry.memoId != 0 ? book.GetString(entry.memoId) : u"", expected[i].memo);
    }

    const AccountBody cardBody = *book.Accounts().GetAccountBody(card->id);
    // The クレジットカード line names 現金支払, so the fixture's card now pays from cash.
    EXPECT_EQ(cardBody.link, cash->id);
    EXPECT_EQ(cardBody.initialBalance, -500);
    // The terms 10, 0, 1 and 20 and the flag 0 unpack to false.
    EXPECT_EQ(CardTerms::Unpack(cardBody.cardTerms), (CardTerms{10, 0, 1, 20, false}));
    const AccountBody bankBody = *book.Accounts().GetAccountBody(bank->id);
    // Of a card line naming a bank account, only what the tests check is compared here: link and
    // terms stay as they were.
    EXPECT_EQ(bankBody.link, bankBefore.link) << "a bank account takes no card terms";
    EXPECT_EQ(bankBody.cardTerms, bankBefore.cardTerms);
}

// The lines the book cannot take are named before anything goes in: a No
// leaves the book as it was, a Yes takes the other lines without them.
TEST_F(TextImportTest, ARuleTheBookCannotTakeIsAskedAboutFirst) {
    // Each case gives the rule line and the reason text the question has to carry.
    struct Case {
        const char* name;
        std::string line;
        std::u16string_view question;
    };
    const std::vector<Case> cases{
        {"missing item", "品名変換\t無い品名\t電力\t0\t1\r\n",
         u"(原因)\n変換しようとする品名が存在しません。\n　品名：無い品名"},
        {"empty condition", "品名変換\t電気代\t\t0\t1\r\n",
         u"(原因)\n変換条件が指定されていないか空欄です。\n　該当行番号：2行目"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rule line comes before one good entry, so what goes in after a Yes can be counted.
        const std::string text =
            std::string(kHeader) + c.line + "0\t2024/03/05\t食料品\t100\t1\t現金支払\r\n";
        const std::size_t before = LedgerRecords(book).size();
        // The first question is answered No, which must leave the book's ledger as it was.
        responder.Expect(platform::MessageAnswer::No,
                         std::u16string(u"インポートしようとしている品名変換リストは登録できません"
                                        u"。\n\n") +
                             std::u16string(c.question));
        // A No is not an error, so the message is empty.
        EXPECT_EQ(Utf8Text(Import(text)), "");
        EXPECT_EQ(LedgerRecords(book).size(), before);
        // Asked again, a Yes takes the entry without the rule.
        responder.Expect(platform::MessageAnswer::Yes, std::u16string(c.question));
        EXPECT_EQ(Utf8Text(Import(text)), "");
        // One more record, the entry, and BuildConversionRuleList is expected to give 0.
        EXPECT_EQ(LedgerRecords(book).size(), before + 1);
        EXPECT_EQ(book.Shops().BuildConversionRuleList(), 0);
    }
    // A number rule's condition that is no number refuses the file.
    const std::string fault =
        Utf8Text(Import(std::string(kHeader) + "品名変換\t電気代\t千円\t1\t1\r\n"));
    EXPECT_NE(fault.find("2行目\n　変換条件の金額が正しくありません"), std::string::npos) << fault;
}

// Accounts the entries name and the book lacks are told before they are
// made: each new name once, and the provisional account for the lines
// naming none (or an item that is no account).
TEST_F(TextImportTest, AccountsTheImportMakesAreToldFirst) {
    // Two lines name 謎の新口座, one names 別の新口座, one names an item (食料品) as the account, and one
    // leaves the account empty.
    const std::string text = std::string(kHeader) + "0\t2024/03/05\t食料品\t100\t1\t謎の新口座\r\n"
                                                    "0\t2024/03/06\t食料品\t100\t1\t謎の新口座\r\n"
                                                    "0\t2024/03/07\t食料品\t100\t1\t別の新口座\r\n"
                                                    "0\t2024/03/08\t食料品\t100\t1\t食料品\r\n"
                                                    "0\t2024/03/09\t食料品\t100\t1\t\r\n";
    // One notice names each new account once, in the order first seen, although 謎の新口座 is on two
    // lines.
    responder.Expect(platform::MessageAnswer::Ok,
                     u"謎の新口座、別の新口座 は、未登録口座です。\nこの名称の口座を新たに作成し");
    // The lines naming an item or no account go to the provisional account, and the import tells
    // so in a second notice.
    responder.Expect(platform::MessageAnswer::Ok,
                     u"口座を特定できないデータがありました。\n口座を特定できないデータは、すべて"
                     u"「仮登録の口座」に格納します。");
    ASSERT_EQ(Utf8Text(Import(text)), "");
    // Every question the test expected has been asked.
    EXPECT_EQ(responder.Pending(), 0u);
    M_TAG* made = book.Accounts().FindAccountByName(u"謎の新口座");
    M_TAG* provisional = book.Accounts().FindAccountByName(u"仮登録の口座");
    ASSERT_NE(made, nullptr);
    ASSERT_NE(provisional, nullptr);
    const auto records = LedgerRecords(book);
    ASSERT_EQ(records.size(), 5u);
    // The second line on 謎の新口座 uses the account made for the first.
    EXPECT_EQ(records[1].second.accountId, made->id);
    // The 食料品 and empty-account lines both land on 仮登録の口座.
    EXPECT_EQ(records[3].second.accountId, provisional->id);
    EXPECT_EQ(records[4].second.accountId, provisional->id);

    // Read again, the accounts are there and nothing is told.
    ASSERT_EQ(Utf8Text(Import(text)), "");
}

// The item-name import names the items the tree has already and those it
// cannot take before anything changes: a No leaves the tree as it was, a
// Yes to each adds the others.
TEST_F(TextImportTest, TheItemNameImportAsksAboutWhatTheTreeCannotTake) {
    // 猫のえさ is put in the tree and stored before the import, so the file's first line names an item
    // the tree already has.
    TNode* food = book.ItemTree().FindByText(u"食料品");
    ASSERT_NE(food, nullptr);
    TNode* catFood = book.ItemTree().AddNewChild(food, u"猫のえさ");
    book.ItemNames().StoreItemRecord(catFood);
    // The cash account's item's parent serves as a parent the import will not put a child under.
    // The assertion states what the test relies on about it.
    const TNode* cashItem =
        book.ItemTree().FindById(book.Accounts().GetAccountBody(cash->id)->itemId);
    const TNode* shallow = cashItem->Parent();
    ASSERT_TRUE(shallow->Kind() == 2 && shallow->depth < 4);
    // The file holds a duplicate of the tree's item, a new item twice, a child of that new item, a
    // child of a missing parent, and a child of the shallow parent.
    const std::u16string path = dir.File(u"items.txt");
    test::WriteFileBytes(path, "\xEF\xBB\xBF個人品名\t猫のえさ\t食料品\r\n"
                               "個人品名\t新しい品名\t食料品\r\n"
                               "個人品名\t新しい品名\t食料品\r\n"
                               "個人品名\t孫の品名\t新しい品名\r\n"
                               "個人品名\t迷子\t無い親\r\n"
                               "個人品名\t浅い\t" +
                                   Utf8Text(shallow->Text().View()) + "\r\n");
    // The place is shown in the question exactly as ParentPath(2, u"/") gives it.
    const std::string place = Utf8Text(catFood->ParentPath(2, u"/").View());
    // The text of the personal items is kept to prove that a No changes nothing.
    const std::string treeBefore = PersonalItemsText(book);

    // Both 猫のえさ and the second 新しい品名 line are named as already there, at food's place. The second
    // 新しい品名 counts because the first line of the file would add it.
    responder.Expect(platform::MessageAnswer::No,
                     test::U16("インポートしようとしている品名は既に登録されています。\n\n品名：猫"
                               "のえさ\n品名のある場所：" +
                               place + "\n\n品名：新しい品名\n品名のある場所：" + place +
                               "\n\nインポートを続行しますか？"));
    EXPECT_EQ(Utf8Text(ImportPersonalItems(book, path)), "");
    EXPECT_EQ(PersonalItemsText(book), treeBefore);
    EXPECT_EQ(book.ItemTree().FindByText(u"新しい品名"), nullptr);

    // A Yes to the duplicates leads to the second question, which names the refused lines and is
    // answered Yes too.
    responder.Expect(platform::MessageAnswer::Yes, u"既に登録されています。");
    responder.Expect(platform::MessageAnswer::Yes,
                     test::U16("インポートしようとしている品名は登録できません。\n\n(原因)\n"
                               "指定した親ノード品名が存在しません。\n　親ノード品名：無い親\n"
                               "　登録する品名：迷子\n\n指定した親ノード品名には子ノードを作成"
                               "できません。\n　親ノード品名：" +
                               Utf8Text(shallow->Text().View()) +
                               "\n　登録する品名：浅い\n\nインポートを続行しますか？"));
    EXPECT_EQ(Utf8Text(ImportPersonalItems(book, path)), "");
    // 新しい品名 goes in once, under 食料品.
    const TNode* added = book.ItemTree().FindByText(u"新しい品名");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Parent(), food);
    ASSERT_NE(book.ItemTree().FindByText(u"孫の品名"), nullptr);
    // 孫の品名's parent is made by the same file, and the child still finds it.
    EXPECT_EQ(book.ItemTree().FindByText(u"孫の品名")->Parent(), added);
    // The refused lines add nothing.
    EXPECT_EQ(book.ItemTree().FindByText(u"迷子"), nullptr);
    EXPECT_EQ(book.ItemTree().FindByText(u"浅い"), nullptr);
}

// Each refused line takes three lines of the question: it names as many as
// fit the lines a box shows within the screen at the large font and counts
// the rest.
TEST_F(TextImportTest, AQuestionAboutManyLinesNamesWhatFitsTheScreenAndCountsTheRest) {
    // No header: the items file's first line is already a data line.
    std::string text = "\xEF\xBB\xBF";
    std::string named;
    for (int n = 1; n <= 12; ++n) {
        const std::string name = "迷子" + std::to_string(n);
        text += "個人品名\t" + name + "\t無い親\r\n";
        // Only the first four lines are expected in the question; the other eight are counted.
        if (n <= 4)
            named +=
                "指定した親ノード品名が存在しません。\n　親ノード品名：無い親\n　登録する品名：" +
                name + "\n\n";
    }
    const std::u16string path = dir.File(u"items.txt");
    test::WriteFileBytes(path, text);
    // Twelve lines with four named leaves "ほか8件": 12 - 4 = 8.
    const std::u16string question =
        test::U16("インポートしようとしている品名は登録できません。\n\n(原因)\n" + named +
                  "ほか8件\n\nインポートを続行しますか？");
    responder.Expect(platform::MessageAnswer::No, question);
    EXPECT_EQ(Utf8Text(ImportPersonalItems(book, path)), "");
    ASSERT_EQ(responder.Asked().size(), 1u);
    const std::u16string& asked = responder.Asked().back().text;
    EXPECT_EQ(Utf8Text(asked), Utf8Text(question));
    // Each named line takes four line breaks (three lines and a blank), 16 for four, and the whole
    // question must keep within 24.
    EXPECT_LE(std::ranges::count(asked, u'\n'), 24);
    // The No leaves the tree as it was.
    EXPECT_EQ(book.ItemTree().FindByText(u"迷子1"), nullptr);
}

TEST_F(TextImportTest, ADamagedFileIsRefusedWithItsLineAndChangesNothing) {
    const std::string good = std::string(kHeader) + "0\t2024/03/05\t食料品\t100\t1\t現金支払\r\n";
    struct Case {
        const char* name;
        std::string text;
        const char* fault;
    };
    // In "amount 0", "abc" converts to 0. In "wrong encoding", the bytes FF FE cannot appear in
    // UTF-8. In "cut-off last line", the text ends without CRLF.
    const std::vector<Case> cases{
        {"missing field", good + "0\t2024/03/06\t食料品\t100\r\n",
         "3行目\n　項目が足りません：数量"},
        {"bad date", good + "0\t2024/13/40\t食料品\t100\t1\t現金支払\r\n", "3行目\n　日付の書式"},
        {"amount 0", good + "0\t2024/03/06\t食料品\tabc\t1\t現金支払\r\n",
         "3行目\n　金額の変換数値が0"},
        {"quantity out of range", good + "0\t2024/03/06\t食料品\t100\t300000000\t現金支払\r\n",
         "3行目\n　金額または数量が扱える範囲を超えて"},
        {"tax out of range", good + "0\t2024/03/06\t食料品\t100[99999999999]\t1\t現金支払\r\n",
         "3行目\n　金額または数量が扱える範囲を超えて"},
        {"unknown kind", good + "何か\t2024/03/06\r\n",
         "3行目\n　区分不明のデータです。不明の区分：何か"},
        {"wrong encoding", good + "0\t2024/03/06\t\xff\xfe\t100\t1\t現金支払\r\n",
         "3行目\n　文字コード"},
        {"cut-off last line", good + "0\t2024/03/06\t食料品\t10",
         "3行目\n　行が途中で切れています"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = LedgerRecords(book).size();
        const std::string fault = Utf8Text(Import(c.text));
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        // The good line before the fault is not taken either.
        EXPECT_EQ(LedgerRecords(book).size(), before) << "nothing of the file is taken";
    }
    // The edge of the range is accepted.
    EXPECT_EQ(Utf8Text(Import(good + "0\t2024/03/06\t食料品\t2000000000\t200000000\t現金支払\r\n")),
              "");
}

// The imports of each kind of text, by the name of the text.
std::u16string ImportOfKind(dzCARGO& book, std::string_view kind, const std::u16string& path) {
    // Any other kind name falls through to the personal item names.
    if (kind == "book")
        return ImportBookText(book, path);
    if (kind == "plans")
        return ImportPlans(book, path);
    if (kind == "diary")
        return ImportDiary(book, path);
    return ImportPersonalItems(book, path);
}

// A line the book could not take is refused by the plan, naming its line
// and why, before anything changes: neither the records in memory nor the
// file's bytes.
TEST_F(TextImportTest, ALineWithAnEmptyOrUnusableFieldIsRefusedBeforeAnythingChanges) {
    const std::string good = std::string(kHeader) + "0\t2024/03/05\t食料品\t100\t1\t現金支払\r\n";
    const std::string plans = "種別\t開始日\t開始時刻\t終了日\t終了時刻\t件名\tメモ\r\n"
                              "予定\t2024/05/01\t0\t0\t0\t買い物\r\n";
    struct Case {
        const char* kind;
        std::string text;
        const char* fault;
    };
    // Book cases cover empty shop, account and item names on every line kind that takes them, and
    // a date in full-width digits. The plans cases cover an empty subject and a full-width date.
    // The items case's valid first line must not go in either.
    const std::vector<Case> cases{
        {"book", good + "お店\t\r\n", "店名が空欄です"},
        {"book", good + "お店\t\t\r\n", "店名が空欄です"},
        {"book", good + "預金口座\t\t100\r\n", "口座名が空欄です"},
        {"book", good + "現金口座\t\t100\r\n", "口座名が空欄です"},
        {"book", good + "電子口座\t\t100\r\n", "口座名が空欄です"},
        {"book", good + "信販口座\t\tメインの金融機関\t27\t1\t2\t15\t1\t0\r\n", "口座名が空欄です"},
        {"book", good + "貯蓄\t\t100\r\n", "口座名が空欄です"},
        {"book", good + "0\t2024/03/06\t\t100\t1\t現金支払\r\n", "品名が空欄です"},
        {"book", good + "予算\t2024/03/00\t\t100\t1\r\n", "品名が空欄です"},
        {"book", good + "固定費\t0000/毎月/05\t\t100\t1\t現金支払\r\n", "品名が空欄です"},
        {"book", good + "個人品名\t\t食料品\r\n", "品名が空欄です"},
        {"book", good + "0\t２０２４/０３/０６\t食料品\t100\t1\t現金支払\r\n",
         "日付は全て半角で指定してください。年は４桁の西暦でなければなりません。"},
        {"plans", plans + "予定\t2024/05/02\t0\t0\t0\t\r\n", "件名が空欄です"},
        {"plans", plans + "予定\t２０２４/０５/０２\t0\t0\t0\t件名\r\n",
         "日付は全て半角で指定してください。"},
        {"items", "個人品名\t猫のえさ\t食料品\r\n個人品名\t\t食料品\r\n", "品名が空欄です"},
    };
    // Saved first, so that the unsaved flag is false and the file's bytes can be compared after
    // each refusal.
    ASSERT_TRUE(book.SaveBook(false));
    const std::u16string bookPath = dir.File(u"book.dvb");
    const std::string onDisk = test::ReadFileBytes(bookPath);
    // The slot count catches a record made and then freed, which a digest would not show.
    const std::int32_t slots = book.Records().SlotCount();
    const BookDigest before = DigestOf(book);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string path = dir.File(u"in.txt");
        test::WriteFileBytes(path, std::string("\xEF\xBB\xBF") + c.text);
        const std::string fault = Utf8Text(ImportOfKind(book, c.kind, path));
        EXPECT_NE(fault.find("何も取り込んでいません"), std::string::npos) << fault;
        EXPECT_NE(fault.find("該当行番号：" +
                             std::string(c.kind == std::string_view("items") ? "2" : "3") +
                             "行目\n"),
                  std::string::npos)
            << fault;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        EXPECT_EQ(book.Records().SlotCount(), slots) << "no record made";
        EXPECT_FALSE(book.HasUnsavedChanges());
        EXPECT_EQ(DigestOf(book), before);
        EXPECT_EQ(test::ReadFileBytes(bookPath), onDisk);
        // The items case's first line would add 猫のえさ, and nothing of it may stay.
        EXPECT_EQ(book.ItemTree().FindByText(u"猫のえさ"), nullptr);
    }
}

// A book that fills up part-way through an import (the n-th record cannot
// be made) takes nothing of the text: its file keeps its bytes, it saves
// nothing more, and opened again it is what it was before.
TEST_F(TextImportTest, AnImportStoppedPartWayByAFullBookTakesNothing) {
    struct Case {
        const char* kind;
        std::string text;
        const char* line;
    };
    // Each text needs more than the two records of room, so the book fills part-way.
    const std::vector<Case> cases{
        {"book",
         std::string(kHeader) + "お店\t駅前パン\r\n個人品名\t猫のえさ\t食料品\r\n"
                                "0\t2024/03/05\t食料品\t100\t1\t現金支払\r\n"
                                "0\t2024/03/06\t食料品\t200\t1\t新しい銀行\r\n"
                                "0\t2024/03/07\t食料品\t300\t1\t現金支払\r\n",
         "4行目"},
        {"plans",
         "種別\t開始日\t開始時刻\t終了日\t終了時刻\t件名\tメモ\r\n"
         "予定\t2024/05/01\t0\t0\t0\t一つ目\r\n予定\t2024/05/02\t0\t0\t0\t二つ目\r\n"
         "予定\t2024/05/03\t0\t0\t0\t三つ目\r\n予定\t2024/05/04\t0\t0\t0\t四つ目\r\n",
         "行目"},
        {"diary",
         "種別\t日付\t天気\t日記・メモ\r\n日記\t2024/05/01\t晴れ\t一日目\r\n"
         "日記\t2024/05/02\t雨\t二日目\r\n日記\t2024/05/03\t雨\t三日目\r\n"
         "日記\t2024/05/04\t雨\t四日目\r\n",
         "行目"},
        {"items",
         "個人品名\t猫のえさ\t食料品\r\n個人品名\t犬のえさ\t食料品\r\n"
         "個人品名\t鳥のえさ\t食料品\r\n",
         "行目"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A TempDir and book of its own for each case, so a stopped import cannot spill into the
        // next case.
        test::TempDir own;
        dzCARGO full;
        // The master tree is loaded before the book is made.
        ASSERT_TRUE(test::LoadMasterTree(full, own));
        const std::u16string bookPath = own.File(u"book.dvb");
        ASSERT_TRUE(full.CreateBook(MString(bookPath)));
        ASSERT_TRUE(full.SaveBook(false));
        // The bytes after the first save are what the file must keep.
        const std::string onDisk = test::ReadFileBytes(bookPath);
        const BookDigest before = DigestOf(full);
        // Room for two more records.
        full.Records().LimitSlotsTo(full.Records().SlotCount() + 2);
        const std::u16string path = own.File(u"in.txt");
        test::WriteFileBytes(path, std::string("\xEF\xBB\xBF") + c.text);
        std::string fault;
        {
            // The scope absorbs the import's notices and ends before the checks.
            platform::ScriptedResponder notices([](const std::string&) {});
            fault = Utf8Text(ImportOfKind(full, c.kind, path));
        }
        EXPECT_NE(fault.find("何も取り込んでいません"), std::string::npos) << fault;
        EXPECT_NE(fault.find(c.line), std::string::npos) << fault;
        // The message must say the book is full (一杯).
        EXPECT_NE(fault.find("一杯"), std::string::npos) << fault;
        // FileKeptAsSaved holds after the give-up.
        EXPECT_TRUE(full.FileKeptAsSaved());
        EXPECT_FALSE(full.HasUnsavedChanges());
        EXPECT_EQ(test::ReadFileBytes(bookPath), onDisk);
        full.Close();
        // Closing after the give-up must not write the file.
        EXPECT_EQ(test::ReadFileBytes(bookPath), onDisk) << "the close wrote nothing";
        // No safety copy is left beside the book.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(full.GetSafetyCopyPath())));

        dzCARGO reopened;
        ASSERT_TRUE(test::LoadMasterTree(reopened, own));
        // Open gives 1 on success, as asserted here.
        ASSERT_EQ(reopened.Open(MString(bookPath)), 1);
        ASSERT_TRUE(reopened.LoadBook());
        // The reopened book is compared with the digest taken right after the first save.
        EXPECT_EQ(DigestOf(reopened), before);
        EXPECT_EQ(reopened.ItemTree().FindByText(u"猫のえさ"), nullptr);
        EXPECT_EQ(reopened.Shops().FindNamedRecord(u"駅前パン", RecordKind::Shop), nullptr);
        EXPECT_EQ(reopened.Accounts().FindAccountByName(u"新しい銀行"), nullptr);
        reopened.Close();
    }
}

// The diary's question names the days whose diary the file replaces, as many
// as fit, and counts days, not lines.
TEST_F(TextImportTest, TheDiaryQuestionNamesTheDaysItWouldOverwrite) {
    // Twenty June days and 05/04 get a diary, so both imports below meet days that already have
    // one.
    const std::u16string text = u"前の日記";
    for (int day = 1; day <= 20; ++day)
        book.Calendar().CreateEvent(PackDate(2024, 6, day), text, RecordKind::Diary, &text);
    book.Calendar().CreateEvent(PackDate(2024, 5, 4), text, RecordKind::Diary, &text);
    const std::u16string path = dir.File(u"diary.txt");
    // 05/04 is on two lines and 05/05 on one, so the question counts two days, not three lines.
    test::WriteFileBytes(path, "\xEF\xBB\xBF種別\t日付\t天気\t日記・メモ\r\n"
                               "日記\t2024/05/04\t晴れ\t朝\r\n"
                               "日記\t2024/05/04\t晴れ\t夜\r\n"
                               "日記\t2024/05/05\t雨\t新しい日\r\n");
    std::vector<std::u16string> asked;
    // Answers No every time and keeps each question, so both imports change nothing.
    const ImportConfirm answer = [&](const std::u16string& question) {
        asked.push_back(question);
        return false;
    };
    EXPECT_EQ(ImportDiary(book, path, answer), u"");
    ASSERT_EQ(asked.size(), 1u);
    // 05/04 is named once although the file has it on two lines.
    EXPECT_EQ(Utf8Text(asked[0]), "このファイルの日記を開いている家計簿に取り込みます。\n\n"
                                  "　日記：2日（うち既に日記のある日：1日）\n\n"
                                  "次の日は、その日の日記をファイルの日記で書き換えます。\n"
                                  "　日付：2024/05/04\n\nインポートしますか？");

    std::string many = "\xEF\xBB\xBF種別\t日付\t天気\t日記・メモ\r\n";
    std::string named;
    // The days are written in descending order. Prepending builds the expected list in ascending
    // order, 06/01 to 06/15, which is how the question names them.
    for (int day = 20; day >= 1; --day) {
        const std::string date =
            "2024/06/" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        many += "日記\t" + date + "\t晴れ\t新しい\r\n";
        if (day <= 15)
            named = "　日付：" + date + "\n" + named;
    }
    test::WriteFileBytes(path, many);
    asked.clear();
    EXPECT_EQ(ImportDiary(book, path, answer), u"");
    ASSERT_EQ(asked.size(), 1u);
    const std::string question = Utf8Text(asked[0]);
    EXPECT_NE(question.find("　日記：20日（うち既に日記のある日：20日）"), std::string::npos)
        << question;
    // Of the 20 days, 15 are named and 20 - 15 = 5 are counted as "ほか5日".
    EXPECT_NE(question.find("書き換えます。\n" + named + "ほか5日\n\nインポートしますか？"),
              std::string::npos)
        << question;
}

// The save after the import fails: nothing of the text stays, in memory or
// for a later save, and the book opened again is the one before.
TEST_F(TextImportTest, AFailedSaveAfterTheImportTakesNothingAndTheBookOnDiskStaysAsItWas) {
    // The bytes after this save are what the failed save must leave.
    ASSERT_TRUE(book.SaveBook(false));
    const std::string onDisk = test::ReadFileBytes(dir.File(u"book.dvb"));
    std::string fault;
    {
        // Absorbs any notice so the check below can see that none was given.
        platform::ScriptedResponder told([](const std::string&) {});
        // The first write of the save after the import fails as a full disk.
        platform::SetWriteFaultPlan({.failAtWrite = 1, .diskFull = true});
        fault =
            Utf8Text(Import(std::string(kHeader) + "0\t2024/03/05\t食料品\t100\t1\t現金支払\r\n"));
        // Cleared at once, so the later saves in this test write normally.
        platform::ClearWriteFaultPlan();
        EXPECT_TRUE(told.Asked().empty()) << "the import's message says why the save failed";
    }
    // The message names the save's failure, that nothing was imported, that the file is as last
    // saved, and the file's path.
    EXPECT_EQ(fault, "インポートしたデータを保存できませんでした。何も取り込んでいません。"
                     "家計簿ファイルは前回の保存のままです。\n\n(原因)\n"
                     "・ディスクの空き容量が不足している。\n"
                     "・メディアが取り外された、または書込禁止になった。\n\nfile:" +
                         Utf8Text(dir.File(u"book.dvb")));
    // The book is given up and marked to be opened again from its file.
    EXPECT_TRUE(book.FileKeptAsSaved()) << "given up, to be opened again";
    EXPECT_FALSE(book.HasUnsavedChanges());
    EXPECT_TRUE(book.SaveBook(false));
    // The save reports success but writes nothing, so the bytes are still those before the import.
    EXPECT_TRUE(test::ReadFileBytes(dir.File(u"book.dvb")) == onDisk)
        << "a later save writes nothing";
    // The failed save leaves its safety copy, and the open says so.
    responder.Expect(platform::MessageAnswer::Ok, u"前回使用時、正しく終了していません。");
    dzCARGO reopened;
    SaveAndReopen(reopened);
    // No ledger record of the text is in the reopened book.
    EXPECT_TRUE(LedgerRecords(reopened).empty());
    reopened.Close();
}

// A real full disk: a 3,000-line text into the open book whose save finds
// no room. Nothing of it stays: the book opened again from its file has the
// records and gives the export it gave before, and the file keeps its bytes.
TEST(TextImportFullDiskTest, AnImportWhoseSaveFindsNoRoomTakesNothing) {
    // The test needs a mounted small disk, here of 8 << 20 bytes (8 MiB), and is skipped where
    // none can be mounted.
    test::SmallDisk disk(8 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason();
    test::TempDir dir;
    // The book sees a fixed time for the whole test.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    platform::ScriptedResponder told([](const std::string&) {}); // the save's and close's notices
    const std::u16string bookPath = disk.File(u"家計簿.dvb");
    std::string exported;
    BookDigest before;
    std::string onDisk;
    {
        dzCARGO book;
        ASSERT_TRUE(test::LoadMasterTree(book, dir));
        ASSERT_TRUE(book.CreateBook(MString(bookPath)));
        // Ten lines go in and are saved before the disk is filled, so the reopened book has
        // records to compare.
        ASSERT_EQ(ImportBookText(book, WrittenText(dir, 10)), u"");
        ASSERT_EQ(ExportBookText(book, dir.File(u"before.txt")), u"");
        exported = test::ReadFileBytes(dir.File(u"before.txt"));
        before = DigestOf(book);
        ASSERT_TRUE(book.SaveBook(false));
        onDisk = test::ReadFileBytes(bookPath);
        // The disk is filled with what Fill is given, and must succeed before the big import is
        // tried.
        ASSERT_TRUE(disk.Fill(64 * 1024));
        const std::size_t toldBefore = told.Asked().size();
        // The 3000-line text goes into a book whose save then finds no room.
        const std::string fault = Utf8Text(ImportBookText(book, WrittenText(dir, 3000)));
        EXPECT_EQ(fault, "インポートしたデータを保存できませんでした。何も取り込んでいません。"
                         "家計簿ファイルは前回の保存のままです。\n\n"
                         "ディスクの空き容量が不足しているため、家計簿ファイルを保存できません。"
                         "\n\nfile:" +
                             Utf8Text(bookPath));
        // The only message is the import's; the save adds no notice of its own.
        EXPECT_EQ(told.Asked().size(), toldBefore) << "the save tells nothing of its own";
        EXPECT_TRUE(book.FileKeptAsSaved());
        EXPECT_FALSE(book.HasUnsavedChanges());
        book.Close();
    }
    // Read after Close, so the close has had its chance to write.
    EXPECT_TRUE(test::ReadFileBytes(bookPath) == onDisk) << "the book's file keeps its bytes";
    // Room is given back before reopening.
    disk.Free();
    dzCARGO reopened;
    ASSERT_TRUE(test::LoadMasterTree(reopened, dir));
    ASSERT_EQ(reopened.Open(MString(bookPath)), 1);
    ASSERT_TRUE(reopened.LoadBook());
    EXPECT_EQ(DigestOf(reopened), before);
    ASSERT_EQ(ExportBookText(reopened, dir.File(u"after.txt")), u"");
    // The export of the reopened book must match the export taken before the failed import, byte
    // for byte.
    EXPECT_TRUE(test::ReadFileBytes(dir.File(u"after.txt")) == exported) << "the export as before";
    reopened.Close();
}

// An anniversary on 2024/05/03 with the memo, and a rainy diary day on
// 2024/05/04 of the text; the diary record.
M_TAG* AddAnniversaryAndDiary(dzCARGO& book, const std::u16string& memo,
                              const std::u16string& diaryText) {
    // The anniversary's memo is given by the caller, so the tests can put line breaks and tabs in
    // it.
    book.Calendar().CreateEvent(PackDate(2024, 5, 3), u"結婚記念日", RecordKind::Anniversary,
                                &memo);
    // The diary's text goes into its memo, and the diary gets a subject of its own.
    M_TAG* diary = book.Calendar().CreateEvent(PackDate(2024, 5, 4), u"雨の日。", RecordKind::Diary,
                                               &diaryText);
    // kSecondAt is set to 10; the export below writes this diary's third field as 雨.
    PutI32(ReadFullBody(diary), EventBody::kSecondAt, 10);
    return diary;
}

TEST_F(TextImportTest, PlansAndDiaryComeBackWithTheirMemosAndWeather) {
    // The diary text holds CRLF, which the export must write on one line.
    const std::u16string diaryText = u"雨の日。\r\n家で過ごした";
    M_TAG* diary = AddAnniversaryAndDiary(book, u"一行目\r\n二行目\tタブ", diaryText);
    const std::string plans = PlansText(book);
    const std::string diaries = DiaryText(book);
    // The CRLF in the memo comes out as two backslashes, and the tab as a space.
    EXPECT_NE(plans.find("記念\t2024/05/03\t0\t0\t0\t結婚記念日\t一行目\\\\二行目 タブ\r\n"),
              std::string::npos)
        << plans;
    EXPECT_NE(diaries.find("日記\t2024/05/04\t雨\t雨の日。\\\\家で過ごした\r\n"), std::string::npos)
        << diaries;

    // Into a book that has the diary day already: the day takes the file's text.
    book.Calendar().SetEventText(diary, nullptr, nullptr);
    const std::u16string other = u"別の日記";
    book.Calendar().SetEventText(diary, &other, &other);
    test::WriteFileBytes(dir.File(u"diary.txt"), diaries);
    ASSERT_EQ(Utf8Text(ImportDiary(book, dir.File(u"diary.txt"))), "");
    M_TAG* found = book.Calendar().FindEvent(PackDate(2024, 5, 4), RecordKind::Diary);
    ASSERT_NE(found, nullptr);
    // Searching after found gives nothing, so the day holds one diary only.
    EXPECT_EQ(book.Calendar().FindEvent(PackDate(2024, 5, 4), RecordKind::Diary, found), nullptr);
    // The import turns the two backslashes back into CRLF, and the memo equals the original text.
    EXPECT_EQ(book.GetString(EventMemoId(ReadFullBody(found))), diaryText);
    EXPECT_EQ(GetI32(ReadFullBody(found), EventBody::kSecondAt), 10);

    // An unknown kind 謎 is appended as the text's last line.
    test::WriteFileBytes(dir.File(u"plans.txt"), plans + "謎\t2024/05/05\t0\t0\t0\t件名\r\n");
    const std::string fault = Utf8Text(ImportPlans(book, dir.File(u"plans.txt")));
    // Every line of plans, the header included, ends in '\n', so the number of newlines plus 1 is
    // the number of the appended line.
    const std::string line = std::to_string(std::count(plans.begin(), plans.end(), '\n') + 1);
    EXPECT_NE(fault.find(line + "行目\n　種別不明のデータです。種別：謎"), std::string::npos)
        << fault;
}

// The book's own plans and diary read back: the question names what it
// holds already; a No leaves the book as it was, and a text of nothing held
// asks nothing.
TEST_F(TextImportTest, PlansAndDiaryDaysTheBookHoldsAreNamedBeforeTheyGoIn) {
    // An anniversary with a memo, a plan and a diary day are put in, and the plans and the diary
    // are then exported.
    const std::u16string memo = u"花を買う";
    book.Calendar().CreateEvent(PackDate(2024, 5, 3), u"結婚記念日", RecordKind::Anniversary,
                                &memo);
    book.Calendar().CreateEvent(PackDate(2024, 5, 4), u"歯医者", RecordKind::Plan);
    const std::u16string diaryText = u"晴れの日";
    book.Calendar().CreateEvent(PackDate(2024, 5, 4), diaryText, RecordKind::Diary, &diaryText);
    const std::u16string plans = dir.File(u"plans.txt");
    const std::u16string diary = dir.File(u"diary.txt");
    ASSERT_EQ(ExportPlans(book, plans), u"");
    ASSERT_EQ(ExportDiary(book, diary), u"");
    const std::string plansBefore = PlansText(book);
    const std::string diaryBefore = DiaryText(book);

    std::vector<std::u16string> asked;
    // answer(yes) gives a lambda that records the question and answers yes. asked lives in the
    // test, so the reference outlives each lambda.
    auto answer = [&](bool yes) {
        return [&asked, yes](const std::u16string& question) {
            asked.push_back(question);
            return yes;
        };
    };
    // Both plans are already in the book, and the No keeps it unchanged.
    EXPECT_EQ(ImportPlans(book, plans, answer(false)), u"");
    EXPECT_EQ(PlansText(book), plansBefore);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find(u"予定・記念日・休日：2件（うち既に家計簿にあるもの：2件）"),
              std::u16string::npos)
        << Utf8Text(asked[0]);
    // Because some items are already held, the question warns of doubles (二重).
    EXPECT_NE(asked[0].find(u"二重"), std::u16string::npos);

    // 05/04 already has a diary and 05/05 is new, so one of two days is held.
    test::WriteFileBytes(diary, "\xEF\xBB\xBF種別\t日付\t天気\t日記・メモ\r\n"
                                "日記\t2024/05/04\t雨\t雨の日\r\n"
                                "日記\t2024/05/05\t雨\t雨の日\r\n");
    EXPECT_EQ(ImportDiary(book, diary, answer(false)), u"");
    EXPECT_EQ(DiaryText(book), diaryBefore);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[1].find(u"日記：2日（うち既に日記のある日：1日）"), std::u16string::npos)
        << Utf8Text(asked[1]);

    // A plan that differs in its memo is new, and nothing is asked.
    test::WriteFileBytes(plans,
                         "\xEF\xBB\xBF種別\r\n記念\t2024/05/03\t0\t0\t0\t結婚記念日\t別\r\n");
    EXPECT_EQ(ImportPlans(book, plans, answer(false)), u"");
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_NE(PlansText(book), plansBefore);
}

TEST_F(TextImportTest, ALineEndingInAnEmptyFieldIsReadWhole) {
    // The issue's own line: a diary day with its weather and no text.
    test::WriteFileBytes(dir.File(u"diary.txt"), "\xEF\xBB\xBF種別\t日付\t天気\t日記・メモ\r\n"
                                                 "日記\t2024/03/06\t地ふぶき\t\r\n");
    // The line ends in a tab and an empty field, and must still read as four fields.
    ASSERT_EQ(Utf8Text(ImportDiary(book, dir.File(u"diary.txt"))), "");
    M_TAG* diary = book.Calendar().FindEvent(PackDate(2024, 3, 6), RecordKind::Diary);
    ASSERT_NE(diary, nullptr);
    // The weather 地ふぶき is stored as 7 at kSecondAt.
    EXPECT_EQ(GetI32(ReadFullBody(diary), EventBody::kSecondAt), 7);

    // The program's own texts of the book come back into another book.
    DvData entry;
    // One user entry of 480 on 食料品, paid in cash, gives the book text a line to carry into the
    // other book.
    entry.date = PackDate(2024, 3, 6);
    entry.itemId = ItemId(u"食料品");
    entry.accountId = cash->id;
    entry.entryFlags = DvData::kByUser;
    entry.quantity = 1;
    entry.amount = 480;
    ASSERT_NE(book.Ledger().AddEntry(nullptr, entry, u"", true), nullptr);
    const std::string diaries = DiaryText(book);
    ASSERT_EQ(ExportBookText(book, dir.File(u"book.txt")), u"");
    ASSERT_EQ(ExportDiary(book, dir.File(u"diary.txt")), u"");

    // A separate book on the same master tree takes both exports.
    dzCARGO other;
    ASSERT_TRUE(test::LoadMasterTree(other, dir));
    ASSERT_TRUE(other.CreateBook(MString(dir.File(u"other.dvb"))));
    EXPECT_EQ(Utf8Text(ImportBookText(other, dir.File(u"book.txt"))), "");
    EXPECT_EQ(Utf8Text(ImportDiary(other, dir.File(u"diary.txt"))), "");
    // The other book's diary text must equal this book's.
    EXPECT_EQ(DiaryText(other), diaries);
    EXPECT_EQ(LedgerRecords(other).size(), 1u);
    other.Close();
}

// A book of its own beside the fixture's, on the same master tree.
class OtherBook {
public:
    // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a constructor.
    OtherBook(const test::TempDir& dir, const std::u16string& name) {
        EXPECT_TRUE(test::LoadMasterTree(book, dir));
        EXPECT_TRUE(book.CreateBook(MString(dir.File(name))));
    }
    // Closed when the object goes, so each case's books are closed even when a check fails.
    ~OtherBook() { book.Close(); }
    dzCARGO book;
};

// A name the import takes comes out of the export so that the import takes
// it again to the same book; a field the export could not so write (one
// holding a tab or a line break, which only a quoted field can hold) is
// refused at its line before anything changes.
TEST_F(TextImportTest, ANameTheImportTakesReadsBackFromTheExportOrIsRefusedAtItsLine) {
    // What a case's name must be found as in both books.
    enum class Kind { Item, Shop, Account };
    struct Case {
        const char* what;
        std::string lines; // after the header; a refused one last
        Kind kind;
        // An empty name marks a case that must be refused.
        std::u16string name; // the name the book takes; empty: refused
        const char* fault = "";
    };
    // The kind and date of an entry line; the item comes next as field 3, the account as field 6
    // and the memo as field 8.
    const std::string entryOf = "0\t2024/03/05\t";
    // A field in double quotes may hold a tab or CR, and "" inside quotes stands for one quote. So
    // the field """" is a lone quote, and """猫" reads as "猫.
    const std::vector<Case> cases{
        {"item with a tab", "個人品名\t\"猫\tえさ\"\t食料品\r\n", Kind::Item, u"",
         "2番目の項目にタブまたは改行"},
        {"item with a CR", "個人品名\t\"猫\rえさ\"\t食料品\r\n", Kind::Item, u"",
         "2番目の項目にタブまたは改行"},
        {"entry's item with a tab", entryOf + "\"猫\tえさ\"\t100\t1\t現金支払\r\n", Kind::Item, u"",
         "3番目の項目にタブまたは改行"},
        {"item of a lone quote",
         "個人品名\t\"\"\"\"\t食料品\r\n" + entryOf + "\"\"\"\"\t100\t1\t現金支払\r\n", Kind::Item,
         u"\""},
        {"item beginning with a quote",
         "個人品名\t\"\"\"猫\"\t食料品\r\n" + entryOf + "\"\"\"猫\"\t100\t1\t現金支払\r\n",
         Kind::Item, u"\"猫"},
        {"item in quotes", "個人品名\t\"\"\"猫\"\"\"\t食料品\r\n", Kind::Item, u"\"猫\""},
        {"item with a quote inside", "個人品名\t猫\"えさ\t食料品\r\n", Kind::Item, u"猫\"えさ"},
        {"shop with a tab", "お店\t\"駅前\tパン\"\r\n", Kind::Shop, u"",
         "2番目の項目にタブまたは改行"},
        {"shop's group with a tab", "お店\t駅前パン\t\"駅前\tグループ\"\r\n", Kind::Shop, u"",
         "3番目の項目にタブまたは改行"},
        {"shop of a lone quote", "お店\t\"\"\"\"\r\n", Kind::Shop, u"\""},
        {"shop and group beginning with a quote",
         "お店\t\"\"\"駅前\"\t\"\"\"駅前\"\r\nお店\t\"\"\"パン\"\t\"\"\"駅前\"\r\n" + entryOf +
             "食料品\t100\t1\t現金支払\t\"\"\"パン\"\r\n",
         Kind::Shop, u"\"パン"},
        {"account with a tab", "預金口座\t\"みず\tほ\"\t100\r\n", Kind::Account, u"",
         "2番目の項目にタブまたは改行"},
        {"entry's account with a tab", entryOf + "食料品\t100\t1\t\"みず\tほ\"\r\n", Kind::Account,
         u"", "6番目の項目にタブまたは改行"},
        {"account of a lone quote",
         "預金口座\t\"\"\"\"\t100\r\n" + entryOf + "食料品\t100\t1\t\"\"\"\"\t\"\"\"\"\r\n",
         Kind::Account, u"\""},
        {"card paid from an account beginning with a quote",
         "預金口座\t\"\"\"銀行\"\t100\r\n"
         "信販口座\t\"\"\"カード\"\t\"\"\"銀行\"\t27\t1\t2\t15\t1\t0\r\n",
         Kind::Account, u"\"カード"},
        {"memo with a tab", entryOf + "食料品\t100\t1\t現金支払\t\t\"特\t売\"\r\n", Kind::Item, u"",
         "8番目の項目にタブまたは改行"},
    };
    // Looks the name up in the place its kind keeps it: the item tree, the shops or the accounts.
    auto holds = [](dzCARGO& in, Kind kind, std::u16string_view name) {
        switch (kind) {
        case Kind::Item:
            return in.ItemTree().FindByText(name) != nullptr;
        case Kind::Shop:
            return in.Shops().FindNamedRecord(name, RecordKind::Shop) != nullptr;
        default:
            return in.Accounts().FindAccountByName(name) != nullptr;
        }
    };
    // Numbers the book files, so each case makes new books without meeting the last case's files.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string suffix = test::U16(std::to_string(++n));
        const std::u16string bookPath = dir.File(u"first" + suffix + u".dvb");
        // A new book for each case, closed at the end of its loop pass.
        OtherBook first(dir, u"first" + suffix + u".dvb");
        const std::string before = BookText(first.book);
        ASSERT_TRUE(first.book.SaveBook(false));
        const std::string onDisk = test::ReadFileBytes(bookPath);
        const std::u16string path = dir.File(u"in.txt");
        test::WriteFileBytes(path, "\xEF\xBB\xBF" + std::string(kHeader) + c.lines);
        const std::string fault = Utf8Text(ImportBookText(first.book, path));
        if (c.name.empty()) {
            const auto lines = std::count(c.lines.begin(), c.lines.end(), '\n') + 1;
            EXPECT_NE(fault.find("何も取り込んでいません"), std::string::npos) << fault;
            EXPECT_NE(fault.find("該当行番号：" + std::to_string(lines) + "行目\n　" + c.fault),
                      std::string::npos)
                << fault;
            // A refusal leaves the text, the unsaved flag and the file's bytes as before.
            EXPECT_EQ(BookText(first.book), before);
            EXPECT_FALSE(first.book.HasUnsavedChanges());
            EXPECT_TRUE(test::ReadFileBytes(bookPath) == onDisk) << "the file kept";
            continue;
        }
        ASSERT_EQ(fault, "");
        EXPECT_TRUE(holds(first.book, c.kind, c.name));
        ASSERT_EQ(ExportBookText(first.book, dir.File(u"out.txt")), u"");
        // The first book's export, imported into a second new book, must give the same name, the
        // same text and the same digest.
        OtherBook second(dir, u"second" + suffix + u".dvb");
        EXPECT_EQ(Utf8Text(ImportBookText(second.book, dir.File(u"out.txt"))), "");
        EXPECT_TRUE(holds(second.book, c.kind, c.name));
        EXPECT_EQ(BookText(second.book), BookText(first.book));
        EXPECT_EQ(DigestOf(second.book), DigestOf(first.book));
    }
}

// The export's text as a user's editor saves it again.
std::string WithoutMark(std::string_view utf8) {
    // Strips the three-byte UTF-8 mark if present and keeps the text otherwise.
    return std::string(utf8.substr(utf8.starts_with("\xEF\xBB\xBF") ? 3 : 0));
}

// Writes FF FE and then each UTF-16 code unit low byte first; U+3042, for example, becomes the
// bytes 42 30.
std::string Utf16LEWithMark(std::string_view utf8) {
    std::string bytes("\xFF\xFE");
    for (const char16_t unit : FromUtf8(WithoutMark(utf8))) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// EncodeCp932 gives nothing for text it cannot encode. The test then fails and an empty string is
// used.
std::string ShiftJis(std::string_view utf8) {
    const std::optional<std::string> bytes = platform::EncodeCp932(FromUtf8(WithoutMark(utf8)));
    EXPECT_TRUE(bytes);
    return bytes.value_or("");
}

// The book's three texts read to the same book in each encoding an editor
// saves them in: UTF-8 with and without its mark, UTF-16LE with its mark,
// Shift-JIS without one.
TEST_F(TextImportTest, TheTextsReadToTheSameBookInEveryEncodingAnEditorSavesThemIn) {
    // The book gets accounts, a group, a private item, a budget, entries and an unknown item, so
    // each text has all its kinds of line.
    responder.Expect(platform::MessageAnswer::Ok, u"登録されていない品名がありました。");
    ASSERT_EQ(Utf8Text(Import(std::string(kHeader) +
                              "預金口座\tみずほ銀行\t50000\r\n"
                              "お店\t駅前グループ\t駅前グループ\r\n"
                              "お店\t駅前パン\t駅前グループ\r\n"
                              "個人品名\t猫のえさ\t食料品\r\n"
                              "予算\t2024/03/00\t食料品\t40000\t1\r\n"
                              "0\t2024/03/05\t食料品\t1,200[89]\t2\tみずほ銀行\t駅前パン\t特売\r\n"
                              "7\t2024/03/06\t猫のえさ\t500\t1\t現金支払\r\n"
                              "7\t2024/03/06\t未知の品名\t800\t1\t現金支払\r\n")),
              "");
    // The anniversary memo holds CRLF, a space and a full-width backslash sign, so each encoding
    // has to carry those through.
    AddAnniversaryAndDiary(book, u"一行目\r\n二行目 ＼記号", u"雨の日。\r\n家で過ごした");

    struct Text {
        const char* kind;
        std::string utf8;
        std::string (*of)(dzCARGO&);
    };
    // BookText is wrapped in a lambda to fit the plain function pointer the struct holds.
    const std::vector<Text> texts{{"book", BookText(book), [](dzCARGO& b) { return BookText(b); }},
                                  {"plans", PlansText(book), PlansText},
                                  {"diary", DiaryText(book), DiaryText}};
    struct Encoding {
        const char* name;
        std::string (*encode)(std::string_view);
    };
    const std::vector<Encoding> encodings{
        {"UTF-8 with its mark", [](std::string_view text) { return std::string(text); }},
        {"UTF-8 without a mark", WithoutMark},
        {"UTF-16LE with its mark", Utf16LEWithMark},
        {"Shift-JIS", ShiftJis},
    };
    // Each text and encoding pair imports into a new book: 3 texts by 4 encodings, 12 books.
    int n = 0;
    for (const Text& text : texts) {
        for (const Encoding& encoding : encodings) {
            SCOPED_TRACE(std::string(text.kind) + " in " + encoding.name);
            const std::u16string path = dir.File(u"in.txt");
            test::WriteFileBytes(path, encoding.encode(text.utf8));
            OtherBook other(dir, u"other" + test::U16(std::to_string(++n)) + u".dvb");
            // The book text carries the entry on 未知の品名, which a new book lacks, so that notice
            // comes each time.
            if (text.kind == std::string_view("book"))
                responder.Expect(platform::MessageAnswer::Ok,
                                 u"登録されていない品名がありました。");
            EXPECT_EQ(Utf8Text(ImportOfKind(other.book, text.kind, path)), "");
            // The imported book's own text, written in UTF-8 with its mark, must equal the text
            // that was encoded.
            EXPECT_EQ(text.of(other.book), text.utf8);
        }
    }
}

// A text the import cannot read is refused at the line that shows it, with
// what is wrong with it.
TEST_F(TextImportTest, ATextOfLineEndsOrBytesTheImportCannotReadIsRefusedAtItsLine) {
    const std::string diary = "種別\t日付\t天気\t日記・メモ\r\n"
                              "日記\t2024/05/04\t雨\t雨の日\r\n"
                              "日記\t2024/05/05\t晴れ\t晴れの日\r\n";
    // Erasing every '\n' leaves CR alone at each line end.
    auto loneCr = [](std::string text) {
        std::erase(text, '\n');
        return text;
    };
    struct Case {
        const char* what;
        std::string bytes;
        const char* fault;
    };
    const std::vector<Case> cases{
        {"lone CR line ends", "\xEF\xBB\xBF" + loneCr(diary), "1行目\n　行の終わりが CR だけ"},
        {"lone CR line ends without a mark", loneCr(diary), "1行目\n　行の終わりが CR だけ"},
        {"lone CR line ends in UTF-16", Utf16LEWithMark(loneCr(diary)),
         "1行目\n　行の終わりが CR だけ"},
        {"a lone CR inside a line", "\xEF\xBB\xBF" + diary + "日記\t2024/05/06\t雨\r雪\r\n",
         "4行目\n　行の終わりが CR だけ"},
        {"UTF-16 cut short", Utf16LEWithMark(diary.substr(0, diary.size() - 2)),
         "3行目\n　行が途中で切れています"},
        {"UTF-16 of an odd length", Utf16LEWithMark(diary) + "x", "3行目\n　行が途中で切れて"},
        {"neither UTF-8 nor Shift-JIS", ShiftJis(diary + "日記\t2024/05/06\t") + "\xFF\r\n",
         "4行目\n　文字コードが正しくありません。UTF-8 のテキストでも Shift-JIS"},
    };
    ASSERT_TRUE(book.SaveBook(false));
    const std::string onDisk = test::ReadFileBytes(dir.File(u"book.dvb"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string path = dir.File(u"diary.txt");
        test::WriteFileBytes(path, c.bytes);
        const std::string fault = Utf8Text(ImportDiary(book, path));
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        // The book has no diary, so its diary text is the mark and header alone.
        EXPECT_EQ(DiaryText(book), "\xEF\xBB\xBF種別\t日付\t天気\t日記・メモ\r\n");
        EXPECT_FALSE(book.HasUnsavedChanges());
        EXPECT_TRUE(test::ReadFileBytes(dir.File(u"book.dvb")) == onDisk) << "the file kept";
    }
}

TEST(TextFileNames, TheDialogsProposeTodaysDate) {
    // 2024/03/05 gives 240305 from two-digit year, month and day.
    EXPECT_EQ(DatedTextFileName(kBookTextNamePattern, PackDate(2024, 3, 5)), u"dzBackup240305.txt");
    // The year 2009 gives 09.
    EXPECT_EQ(DatedTextFileName(u"dzDiary%02d%02d%02d.txt", PackDate(2009, 11, 30)),
              u"dzDiary091130.txt");
}

} // namespace
} // namespace zl

namespace zl {
namespace {

// A new book takes the item-name file its text names, and keeps its path;
// when that file is not found it asks whether to take the default one, and
// a No makes no book.
TEST(TextIntoNewBook, TheItemNameFileTheTextNamesIsUsedOrAskedAbout) {
    // A new book is made from a text that names an item-name file. With the file there it is used
    // and its path kept; missing, the import asks whether to take the default.
    test::TempDir dir;
    test::Responder responder;
    std::filesystem::create_directories(std::filesystem::path(dir.File(u"own")));
    // A copy of the resource's item-name file under a name of its own, in a folder of its own.
    const std::u16string named = dir.File(u"own/わが家の品名.dvf");
    std::filesystem::copy_file(std::filesystem::path(platform::ResourceFolder()) /
                                   u"dv品名ファイル.msr",
                               std::filesystem::path(named));
    const std::u16string text = dir.File(u"in.txt");
    const std::u16string book = dir.File(u"new.dvb");
    // The text names the given item-name file, then has one entry.
    auto write = [&](const std::u16string& itemFile) {
        test::WriteFileBytes(text, "\xEF\xBB\xBF区分\t日付\r\n品名ファイル\t" + ToUtf8(itemFile) +
                                       "\r\n0\t2024/03/05\t食料品\t100\t1\t現金支払\r\n");
    };
    // Opens the made book, checks its one entry, reads its item-name file path, and deletes the
    // book so the next ImportIntoNewBook can make it again.
    auto itemFileOf = [&]() -> std::optional<std::u16string> {
        std::string error;
        std::unique_ptr<dzCARGO> made = BookMaker::OpenBookFile(book, error);
        EXPECT_NE(made, nullptr) << error;
        if (made == nullptr)
            return std::nullopt;
        EXPECT_EQ(LedgerRecords(*made).size(), 1u);
        std::optional<std::u16string> path = made->GetItemFilePath();
        made->Close();
        std::filesystem::remove(std::filesystem::path(book));
        return path;
    };

    write(named);
    ASSERT_EQ(ToUtf8(ImportIntoNewBook(text, book, u"")), "");
    EXPECT_EQ(itemFileOf(), std::optional(named));

    // The folder gone does not exist, so this path names no file.
    const std::u16string missing = dir.File(u"gone/どこにもない品名.dvf");
    write(missing);
    constexpr std::u16string_view kQuestion =
        u"バックアップファイルに指定されている品名ファイルが見つかりませんでした。\n\n"
        u"デフォルトの品名ファイルを使用しますか？";
    // A No makes no book, and the message says none was made.
    responder.Expect(platform::MessageAnswer::No, std::u16string(kQuestion));
    EXPECT_NE(ToUtf8(ImportIntoNewBook(text, book, u"")).find("作成していません"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(book)));

    // A Yes makes the book on the default item-name file, not on the missing path.
    responder.Expect(platform::MessageAnswer::Yes, std::u16string(kQuestion));
    ASSERT_EQ(ToUtf8(ImportIntoNewBook(text, book, u"")), "");
    EXPECT_NE(itemFileOf(), std::optional(missing));
    // The default item-name file is written beside the new book.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.File(u"dv品名ファイル.dvf"))))
        << "the default file beside the book";
}

TEST(TextIntoNewBook, AFailedImportLeavesNoBookBehind) {
    test::TempDir dir;
    test::Responder responder;
    const std::u16string text = dir.File(u"in.txt");
    const std::u16string book = dir.File(u"new.dvb");
    const std::string good =
        "\xEF\xBB\xBF区分\t日付\r\n0\t2024/03/05\t食料品\t100\t1\t現金支払\r\n";

    test::WriteFileBytes(text, good + "0\t2024/03/06\t食料品\r\n");
    EXPECT_NE(ToUtf8(ImportIntoNewBook(text, book, u"")).find("3行目"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(book)));

    test::WriteFileBytes(text, good);
    // The disk full from each write of the making on in turn: a failure leaves no
    // book, a success a whole one.
    for (int write = 1; write < 200; ++write) {
        platform::ScriptedResponder told([](const std::string&) {});
        platform::SetWriteFaultPlan({.failAtWrite = write, .diskFull = true});
        const std::string fault = ToUtf8(ImportIntoNewBook(text, book, u""));
        // If the fault is still pending, the making did fewer writes than the number set, so every
        // write has had its turn.
        const bool reached = !platform::WriteFaultPending();
        platform::ClearWriteFaultPlan();
        SCOPED_TRACE(write);
        // A failed make must leave no file, and its message names the book file and that none was
        // made.
        if (!fault.empty()) {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(book)));
            // No book was made, and the message says so.
            EXPECT_NE(fault.find("家計簿ファイル"), std::string::npos) << fault;
            EXPECT_NE(fault.find("作成"), std::string::npos) << fault;
            // "のまま" belongs to the message for an open book kept as it was, and must not appear
            // for a new book.
            EXPECT_EQ(fault.find("のまま"), std::string::npos) << fault;
        } else {
            std::string error;
            std::unique_ptr<dzCARGO> made = BookMaker::OpenBookFile(book, error);
            ASSERT_NE(made, nullptr) << error;
            EXPECT_EQ(LedgerRecords(*made).size(), 1u);
            made->Close();
            // A successful make is checked and then removed, so the next pass starts with no book.
            std::filesystem::remove(std::filesystem::path(book));
        }
        if (!reached) // every write of the making has had its turn
            break;
    }
    // With no fault plan set, the make succeeds.
    ASSERT_EQ(ToUtf8(ImportIntoNewBook(text, book, u"")), "");
    std::string error;
    std::unique_ptr<dzCARGO> made = BookMaker::OpenBookFile(book, error);
    ASSERT_NE(made, nullptr) << error;
    EXPECT_EQ(LedgerRecords(*made).size(), 1u);
    made->Close();
}

// A text refused at a line, one that does not read or one the new book
// cannot take, says which line and why, and that no book file was made;
// none is.
TEST(TextIntoNewBook, ATextRefusedAtALineSaysNoBookFileWasMade) {
    // Each case gives a line, the fault it should raise, and the text for the tree's 支出の部 item.
    struct Case {
        const char* name;
        std::string line;
        std::string fault;
        // The name 支出の部 has in the text's item-name file.
        std::u16string expense = u"支出の部";
    };
    const std::vector<Case> cases{
        {"a line that does not read", "0\t2024/03/06\t食料品\r\n", "3行目\n　項目が足りません"},
        {"an account the tree has no place for", "普通口座\t新しい口座\t1000\r\n",
         "3行目\n　この口座は作成できません。口座の種類（普通口座）の下に口座を作成できる品名が"
         "ありません。"},
        {"an unknown item and no 支出の部", "0\t2024/03/06\t未知の品名\t300\t1\t現金支払\r\n",
         "3行目\n　仮登録品名を作成できませんでした。", u"出費の部"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::Responder responder;
        const std::u16string items = dir.File(u"items.dvf");
        {
            // The item-name file is built from the resource's, with 支出の部 renamed as the case says.
            Tree tree;
            const std::u16string master = dir.File(u"master.dvf");
            ASSERT_TRUE(test::WriteFileBytes(
                master, test::ReadFileBytes(platform::ResourceFolder() + u"dv品名ファイル.msr")));
            ASSERT_TRUE(tree.Load(MString(master), false));
            tree.FindByText(u"支出の部")->SetText(c.expense);
            ASSERT_TRUE(tree.WriteFile(MString(items)));
        }
        const std::u16string text = dir.File(u"in.txt");
        const std::u16string book = dir.File(u"new.dvb");
        test::WriteFileBytes(text, "\xEF\xBB\xBF区分\t日付\r\n品名ファイル\t" + ToUtf8(items) +
                                       "\r\n" + c.line);
        const std::string fault = ToUtf8(ImportIntoNewBook(text, book, u""));
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        // The message ends by saying the import stopped and no book file was made.
        EXPECT_TRUE(
            fault.ends_with("\n\nインポートを中止しました。家計簿ファイルは作成していません。"))
            << fault;
        // No wording of a book kept as it was, since no book existed.
        EXPECT_EQ(fault.find("のまま"), std::string::npos) << fault;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(book)));
    }
}

} // namespace
} // namespace zl

namespace zl {
namespace {

class TextImportJobTest : public NewBookTest {
protected:
    // Writes the mark, kHeader and the lines over in.txt and gives its path.
    std::u16string Write(std::string_view lines) {
        const std::u16string path = dir.File(u"in.txt");
        test::WriteFileBytes(path, "\xEF\xBB\xBF" + std::string(kHeader) + std::string(lines));
        return path;
    }
    // Counts the ledger records after the target marker, whatever their date.
    std::size_t Entries() {
        std::size_t count = 0;
        for (M_TAG* node = book.GetTargetMarker()->next;
             node != nullptr && node != book.GetTailRecord(); node = node->next)
            count += !node->IsFree() && IsLedgerKind(node->kind);
        return count;
    }
};

// A fixed charge, a budget and two entries. The first entry has an empty shop field and the memo
// field //旅行//特売.
constexpr std::string_view kThreeKinds =
    "固定費\t0000/毎月/27\t外食\t3000\t1\t現金支払\r\n"
    "予算\t2024/03/00\t食料品\t40000\t1\r\n"
    "0\t2024/03/05\t食料品\t1200\t1\t現金支払\t\t//旅行//特売\r\n"
    "0\t2024/03/06\t外食\t800\t1\t現金支払\r\n";

TEST_F(TextImportJobTest, TheCountsSayWhatTheTextAddsAndWhichEntriesTheBookHolds) {
    const std::u16string path = Write(kThreeKinds);
    {
        // In a scope of its own, so the first import object is gone before the second reads the
        // same file.
        BookTextImport text;
        ASSERT_EQ(text.Read(path), u"");
        ASSERT_EQ(text.Check(&book), u"");
        // Count gives an optional, which is empty when stopped; value() asserts it is set.
        const BookTextCounts counts = text.Count(book).value();
        EXPECT_EQ(counts.entries, 2);
        EXPECT_EQ(counts.budgets, 1);
        EXPECT_EQ(counts.fixedCharges, 1);
        EXPECT_EQ(counts.entriesInBook, 0);
        // Read, Check and Count leave the book with no entries; only Apply writes.
        EXPECT_EQ(Entries(), 0u) << "reading, checking and counting change nothing";
        ASSERT_EQ(text.Apply(book), u"");
    }
    // The same file again: both entries (the tag apart, the memo the same) are found.
    BookTextImport again;
    ASSERT_EQ(again.Read(path), u"");
    ASSERT_EQ(again.Check(&book), u"");
    EXPECT_EQ(again.Count(book)->entriesInBook, 2);
    JobReport stop;
    // A step that returns false asks to stop, and Count then gives nothing.
    stop.step = [](std::int64_t) { return false; };
    EXPECT_FALSE(again.Count(book, stop)) << "counting can be stopped";
    // BookTextQuestion builds the question from the counts.
    const std::u16string question = BookTextQuestion(again.Count(book).value());
    EXPECT_NE(question.find(u"入出金：2件"), std::u16string::npos);
    EXPECT_NE(question.find(u"予算：1件"), std::u16string::npos);
    EXPECT_NE(question.find(u"固定費：1件"), std::u16string::npos);
    EXPECT_NE(question.find(u"既に家計簿にある"), std::u16string::npos);

    // An entry that differs in any one of day, amount, account or memo is new.
    const std::u16string other = Write("0\t2024/03/05\t食料品\t1200\t1\t現金支払\t\t別のメモ\r\n"
                                       "0\t2024/03/07\t外食\t800\t1\t現金支払\r\n"
                                       "0\t2024/03/06\t外食\t801\t1\t現金支払\r\n");
    BookTextImport different;
    ASSERT_EQ(different.Read(other), u"");
    ASSERT_EQ(different.Check(&book), u"");
    EXPECT_EQ(different.Count(book)->entriesInBook, 0);
    // With nothing held, the question says nothing of doubles.
    EXPECT_EQ(BookTextQuestion(different.Count(book).value()).find(u"二重"), std::u16string::npos);
}

// The book's own text read back into it: every budget and fixed charge, as
// every entry, is found already there, and a question that names them.
TEST_F(TextImportJobTest, TheOwnExportReadBackFindsEveryKindInTheBook) {
    // A second fixed charge on 0000/04/末日 with its three flags is added to kThreeKinds.
    ASSERT_EQ(
        ImportBookText(book, Write(std::string(kThreeKinds) +
                                   std::string("固定費\t0000/04/末日\t食料品\t85000\t1\t現金支払"
                                               "\t\t\t1\t1\t1\r\n"))),
        u"");
    BookTextImport text;
    // The book's own text is read from bytes, without a file.
    ASSERT_EQ(text.ReadBytes(BookText(book)), u"");
    ASSERT_EQ(text.Check(&book), u"");
    const BookTextCounts counts = text.Count(book).value();
    EXPECT_EQ(counts.fixedCharges, 2);
    EXPECT_EQ(counts.fixedChargesInBook, 2);
    EXPECT_EQ(counts.budgetsInBook, 1);
    EXPECT_EQ(counts.entriesInBook, 2);
    const std::u16string question = BookTextQuestion(counts);
    EXPECT_NE(question.find(u"固定費：2件（うち既に家計簿にあるもの：2件）"), std::u16string::npos)
        << ToUtf8(question);
    EXPECT_NE(question.find(u"予算：1件（うち既に家計簿にあるもの：1件）"), std::u16string::npos);
    EXPECT_NE(question.find(u"二重"), std::u16string::npos);

    // A charge or budget that differs in its cycle, month, amount or account is new.
    BookTextImport other;
    // Each charge differs from the book's in its day, amount or account, and each budget in its
    // month or amount.
    ASSERT_EQ(other.ReadBytes("\xEF\xBB\xBF" + std::string(kHeader) +
                              "固定費\t0000/毎月/28\t外食\t3000\t1\t現金支払\r\n"
                              "固定費\t0000/毎月/27\t外食\t3001\t1\t現金支払\r\n"
                              "固定費\t0000/毎月/27\t外食\t3000\t1\t別の口座\r\n"
                              "予算\t2024/04/00\t食料品\t40000\t1\r\n"
                              "予算\t2024/03/00\t食料品\t40001\t1\r\n"),
              u"");
    ASSERT_EQ(other.Check(&book), u"");
    EXPECT_EQ(other.Count(book)->fixedChargesInBook, 0);
    EXPECT_EQ(other.Count(book)->budgetsInBook, 0);
}

// The memos are compared as the book holds them now: cut to 50 units, and
// as changed since the last count.
TEST_F(TextImportJobTest, TheCountComparesTheMemosTheBookHoldsNow) {
    // A 60-unit memo, longer than the 50 units the book keeps.
    const std::string longMemo(60, 'm');
    const std::u16string path = Write("0\t2024/03/05\t食料品\t1200\t1\t現金支払\t\t" + longMemo +
                                      "\r\n0\t2024/03/06\t外食\t800\t1\t現金支払\t\t古いメモ\r\n");
    BookTextImport text;
    ASSERT_EQ(text.Read(path), u"");
    ASSERT_EQ(text.Check(&book), u"");
    ASSERT_EQ(text.Apply(book), u"");
    // Count compares the memo as the book cut it, and finds the entry.
    ASSERT_EQ(text.Count(book)->entriesInBook, 2) << "the long memo found as it was cut";

    M_TAG* dinner = nullptr;
    // Finds the entry whose value is 800, the dinner line's amount.
    for (M_TAG* node = book.GetTargetMarker()->next;
         node != nullptr && node != book.GetTailRecord(); node = node->next)
        if (!node->IsFree() && IsLedgerKind(node->kind) && node->value == 800)
            dinner = node;
    ASSERT_NE(dinner, nullptr);
    book.Ledger().SetEntryMemo(dinner, u"新しいメモ");
    // The same import object counts again against the book as it is now. The old memo no longer
    // matches, so one entry is held.
    EXPECT_EQ(text.Count(book)->entriesInBook, 1) << "the old memo is gone";
    const std::u16string renamed = Write("0\t2024/03/06\t外食\t800\t1\t現金支払\t\t新しいメモ\r\n");
    BookTextImport again;
    ASSERT_EQ(again.Read(renamed), u"");
    ASSERT_EQ(again.Check(&book), u"");
    // A text with the new memo finds the entry.
    EXPECT_EQ(again.Count(book)->entriesInBook, 1) << "the new memo is found";
}

TEST_F(TextImportJobTest, AStopAskedOnceWritingHasBegunIsRefusedAndEveryLineGoesIn) {
    std::string lines;
    // 28 days of 400 lines, 11,200 entries.
    for (int day = 1; day <= 28; ++day)
        for (int i = 0; i < 400; ++i)
            lines += "0\t2024/02/" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                     "\t食料品\t" + std::to_string(100 + i) + "\t1\t現金支払\r\n";
    BookTextImport text;
    ASSERT_EQ(text.Read(Write(lines)), u"");
    ASSERT_EQ(text.Check(&book), u"");
    bool writing = false;
    int stepsAfterWriting = 0;
    JobReport report;
    // Called when writing begins, before any record is in the book.
    report.beginWriting = [&] {
        EXPECT_EQ(Entries(), 0u) << "told before the first record goes in";
        writing = true;
    };
    // Every step asks to stop; a step taken after writing has begun adds 1.
    report.step = [&](std::int64_t) {
        stepsAfterWriting += writing;
        return false; // asks to stop at every step
    };
    // Apply refuses the stop once writing has begun, and still returns success.
    ASSERT_EQ(text.Apply(book, report), u"");
    EXPECT_TRUE(writing);
    EXPECT_GT(stepsAfterWriting, 0);
    // Every line goes in, never only part of the text.
    EXPECT_EQ(Entries(), 28u * 400u) << "never half";
}

TEST_F(TextImportJobTest, AStoppedExportLeavesTheFileAsItWas) {
    ASSERT_EQ(ImportBookText(book, Write(kThreeKinds)), u"");
    const std::u16string target = dir.File(u"out.txt");
    // The target already holds "before", so a stopped export can be seen to leave it.
    test::WriteFileBytes(target, "before");
    JobReport report;
    bool writing = false;
    // A stop asked before writing begins ends the export with nothing written, not even its
    // temporary file.
    report.step = [](std::int64_t) { return false; };
    report.beginWriting = [&] { writing = true; };
    EXPECT_EQ(ExportBookText(book, target, report), u"");
    EXPECT_FALSE(writing);
    EXPECT_EQ(test::ReadFileBytes(target), "before");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target + u".part")));

    // Allowed to go on, the export writes the book text over the target.
    report.step = [](std::int64_t) { return true; };
    EXPECT_EQ(ExportBookText(book, target, report), u"");
    EXPECT_TRUE(writing);
    EXPECT_EQ(test::ReadFileBytes(target), BookText(book));
}

// A text large enough to be split in stretches side by side reads as the
// same lines in each encoding, and a fault in a later stretch names its line
// in the file.
TEST_F(TextImportJobTest, ALargeTextReadInStretchesKeepsItsLinesAndTheirNumbers) {
    struct Case {
        const char* name;
        std::string (*encode)(std::string_view);
        std::string memo;
    };
    // U+0A01 before U+3000 puts the bytes of a UTF-16 line feed, 0A 00, inside
    // each line at an odd offset, where no line ends.
    const std::vector<Case> cases{
        {"UTF-8", [](std::string_view text) { return std::string(text); }, "ਁ　メモ"},
        {"UTF-16LE", Utf16LEWithMark, "ਁ　めも"},
        {"Shift-JIS", ShiftJis, "ｾﾞﾑ①髙メモ"},
    };
    // 10 << 20 is 10,485,760 bytes of encoded lines, enough for the text to be split.
    constexpr std::size_t kTwoStretchesAtLeast = std::size_t{10} << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string lines;
        std::size_t encodedSize = 0;
        int count = 0;
        // Lines are added until their encoded size reaches the limit; the header is not counted.
        while (encodedSize < kTwoStretchesAtLeast) {
            // The amount cycles 100 to 999, and each memo ends in the line's count, so the first
            // and last lines can be found in the export.
            const std::string line = "0\t2024/03/05\t食料品\t" + std::to_string(100 + count % 900) +
                                     "\t1\t現金支払\t\t" + c.memo + std::to_string(count) + "\r\n";
            encodedSize += c.encode(line).size();
            lines += line;
            ++count;
        }
        const std::u16string path = dir.File(u"in.txt");
        // The mark and header are prepended in UTF-8, and the encoder turns the whole into the
        // case's encoding.
        auto write = [&](const std::string& body) {
            return test::WriteFileBytes(path,
                                        c.encode("\xEF\xBB\xBF" + std::string(kHeader) + body));
        };
        // Month 13 makes the line fail. It comes after every good line, with one more good line
        // after it.
        const std::string bad = "0\t2024/13/05\t食料品\t100\t1\t現金支払\r\n";
        ASSERT_TRUE(write(lines + bad + "0\t2024/03/05\t食料品\t1\t1\t現金支払\r\n"));
        const std::size_t before = Entries();
        const std::u16string fault = ImportBookText(book, path);
        std::u16string named(u"：");
        named.append(test::U16(std::to_string(count + 2))).append(u"行目");
        EXPECT_NE(fault.find(named), std::u16string::npos) << test::Utf8(fault);
        // The fault comes late in the file, yet nothing of the text stays.
        EXPECT_EQ(Entries(), before);

        ASSERT_TRUE(write(lines));
        ASSERT_EQ(ImportBookText(book, path), u"");
        // Without the bad line, every line goes in.
        EXPECT_EQ(Entries(), before + static_cast<std::size_t>(count));
        const std::string text = BookText(book);
        EXPECT_NE(text.find("\t" + c.memo + "0\r\n"), std::string::npos);
        EXPECT_NE(text.find("\t" + c.memo + std::to_string(count - 1) + "\r\n"), std::string::npos);
    }
}

} // namespace
} // namespace zl

namespace zl {
namespace {

// A book of its own for each case, saved, with its file's bytes and records
// as they were.
struct SavedBook {
    // dir is declared before path, so path can be set from dir when the members are made.
    test::TempDir dir;
    dzCARGO book;
    std::u16string path = dir.File(u"book.dvb");
    std::string onDisk;

    // Loads the master tree, makes the book and saves it, then keeps the file's bytes for later
    // comparison.
    bool Make() {
        if (!test::LoadMasterTree(book, dir) || !book.CreateBook(MString(path)) ||
            !book.SaveBook(false))
            return false;
        onDisk = test::ReadFileBytes(path);
        return true;
    }
    // Reads the item-name file at the tree's path.
    std::string ItemFileBytes() { return test::ReadFileBytes(book.ItemTree().Path().Str()); }
};

std::size_t LedgerCount(dzCARGO& book) {
    return LedgerRecords(book).size();
}

// Texts where the plan and the apply once went apart: for each, the
// question's counts are what goes in, or the text is refused (or the change
// stops) before anything of it stays.
TEST(TextImportPlan, TheQuestionCountsWhatGoesInOrNothingChanges) {
    // Whether the text goes in, is refused by Plan, or stops during Apply.
    enum class Outcome { GoesIn, Refused, Stops };
    struct Case {
        const char* name;
        std::string lines;
        std::function<void(dzCARGO&)> setUp;
        Outcome outcome;
        // Compared with the entries count only for texts that are not refused.
        std::int64_t entries;     // the question's count
        std::string told;         // a notice told first, or the message of the refusal or stop
        std::string notTold = {}; // a notice never told
        // The records the book has room for once the import begins, if limited.
        std::optional<std::int32_t> room = std::nullopt;
    };
    const std::string entry = "0\t2024/03/05\t食料品\t100\t1\t現金支払\r\n";
    // Renames the tree item named kAccountsRootName to 貯蓄と投資, so the book finds no item under
    // which to make accounts.
    const auto noAccountsItem = [](dzCARGO& book) {
        book.ItemTree().FindByText(BookAccounts::kAccountsRootName)->SetText(u"貯蓄と投資");
    };
    const std::string noProvisionalAccount =
        "2行目\n　口座を特定できないデータがありましたが、「仮登録の口座」を作成できません。";
    // The memo case has room for one record, which the entry takes and the memo cannot. The
    // opening-balance case has room for none.
    const std::vector<Case> cases{
        {"an entry on a category",
         entry + "0\t2024/03/06\t支出の部\t200\t1\t現金支払\r\n",
         {},
         Outcome::GoesIn,
         1,
         "分類にはデータを格納できないため、次の行は取り込みません。\n\n　該当行番号：3行目　品名："
         "支出の部\n"},
        {"an entry on a savings account's own item",
         "貯蓄\tこども貯金\t200000\r\n0\t2024/03/06\tこども貯金\t5000\t1\t現金支払\r\n",
         {},
         Outcome::GoesIn,
         1,
         "",
         "登録されていない品名"},
        {"an entry on a private item",
         "個人品名\t猫のえさ\t食料品\r\n" + entry + "0\t2024/03/06\t猫のえさ\t300\t1\t現金支払\r\n",
         {},
         Outcome::GoesIn,
         2,
         "",
         "登録されていない品名"},
        {"unknown items",
         entry + "0\t2024/03/06\t未知の品名\t300\t1\t現金支払\r\n" +
             "0\t2024/03/07\t未知の品名\t300\t1\t現金支払\r\n",
         {},
         Outcome::GoesIn,
         3,
         "あとで品名を変更してください。\n\n　品名：未知の品名\n"},
        {"unknown items and no 支出の部", entry + "0\t2024/03/06\t未知の品名\t300\t1\t現金支払\r\n",
         [](dzCARGO& book) { book.ItemTree().FindByText(u"支出の部")->SetText(u"出費の部"); },
         Outcome::Refused, 0,
         "3行目\n　仮登録品名を作成できませんでした。品名ファイルに「支出の部」がないため"},
        {"an account of a kind with no item",
         "普通口座\t新しい口座\t1000\r\n" + entry,
         {},
         Outcome::Refused,
         0,
         "2行目\n　この口座は作成できません。口座の種類（普通口座）の下に口座を作成できる品名が"
         "ありません。"},
        {"a bank account and no item for accounts", "預金口座\t新しい口座\t1000\r\n" + entry,
         noAccountsItem, Outcome::Refused, 0,
         "2行目\n　この口座は作成できません。口座の種類（預金口座）の下に口座を作成できる品名が"
         "ありません。"},
        {"an entry's unknown account and no item for accounts",
         "0\t2024/03/05\t食料品\t100\t1\t新しい口座\r\n", noAccountsItem, Outcome::Refused, 0,
         noProvisionalAccount},
        {"an account line naming an item and no item for accounts", "預金口座\t食料品\t1000\r\n",
         noAccountsItem, Outcome::Refused, 0, noProvisionalAccount},
        {"an entry whose memo finds no room",
         "0\t2024/03/05\t食料品\t100\t1\t現金支払\t\tメモ\r\n",
         {},
         Outcome::Stops,
         1,
         "家計簿はインポートの前のままです。\n\n　該当行番号：2行目",
         "",
         1},
        {"an opening balance that finds no room",
         "現金口座\t現金支払\t1000\r\n" + entry,
         {},
         Outcome::Stops,
         1,
         "該当行番号：2行目",
         "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SavedBook saved;
        ASSERT_TRUE(saved.Make());
        dzCARGO& book = saved.book;
        // The case's change to the tree is made after the save, so Plan sees it.
        if (c.setUp)
            c.setUp(book);
        const BookDigest before = DigestOf(book);
        BookTextImport text;
        ASSERT_EQ(text.ReadBytes("\xEF\xBB\xBF" + std::string(kHeader) + c.lines), u"");
        ASSERT_EQ(text.Check(&book), u"");
        // Plan either refuses the text or gives an empty string, before anything is changed.
        const std::string refusal = Utf8Text(text.Plan(book));
        if (c.outcome == Outcome::Refused) {
            EXPECT_NE(refusal.find(c.told), std::string::npos) << refusal;
            // The file that has no place for provisional items is named.
            if (c.told.find("仮登録品名") != std::string::npos) {
                EXPECT_NE(refusal.find("品名ファイル：" + Utf8Text(book.ItemTree().Path().View())),
                          std::string::npos)
                    << refusal;
            }
            // Apply refuses with the same message as Plan, and the book, its flag and its file
            // stay as before.
            EXPECT_EQ(Utf8Text(text.Apply(book)), refusal);
            EXPECT_EQ(DigestOf(book), before);
            EXPECT_FALSE(book.HasUnsavedChanges());
            EXPECT_TRUE(test::ReadFileBytes(saved.path) == saved.onDisk) << "the file kept";
            continue;
        }
        ASSERT_EQ(refusal, "");
        const BookTextCounts counts = text.Count(book).value();
        EXPECT_EQ(counts.entries, c.entries);
        std::string told;
        {
            platform::ScriptedResponder notices([](const std::string&) {});
            // AskFirst gives the notices on the book's prompts; the scope gathers them into told.
            ASSERT_TRUE(text.AskFirst(book, book.GetPrompts()));
            for (const auto& asked : notices.Asked())
                told += Utf8Text(asked.text) + "\n--\n";
        }
        if (c.outcome == Outcome::GoesIn && !c.told.empty()) {
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
        }
        if (!c.notTold.empty()) {
            EXPECT_EQ(told.find(c.notTold), std::string::npos) << told;
        }
        const std::size_t ledgerBefore = LedgerCount(book);
        // Saved again after AskFirst, so a stop can be checked against the file's current bytes.
        ASSERT_TRUE(book.SaveBook(false));
        saved.onDisk = test::ReadFileBytes(saved.path);
        // The room is set after the save, just before Apply.
        if (c.room)
            book.Records().LimitSlotsTo(book.Records().SlotCount() + *c.room);
        const std::string fault = Utf8Text(text.Apply(book));
        if (c.outcome == Outcome::Stops) {
            EXPECT_NE(fault.find(c.told), std::string::npos) << fault;
            EXPECT_TRUE(book.FileKeptAsSaved());
            EXPECT_TRUE(test::ReadFileBytes(saved.path) == saved.onDisk) << "the file kept";
            continue;
        }
        ASSERT_EQ(fault, "");
        // The records that go in match the question's count exactly.
        EXPECT_EQ(LedgerCount(book) - ledgerBefore, static_cast<std::size_t>(counts.entries));
        // Texts that must not tell of unregistered items must also not make the provisional
        // parent.
        if (c.notTold == "登録されていない品名") {
            EXPECT_EQ(book.ItemTree().FindById(BookItemNames::kProvisionalParentId), nullptr);
        }
    }
}

// An apply that stops says what became of the book: the open book is as
// it was before; a new book made from the text is gone, no file made.
TEST(TextImportGiveUp, TheStopSaysWhatBecameOfTheBook) {
    using namespace text_import;
    // How the apply stops, what its message must say, and a phrase it must not contain.
    struct Case {
        StoppedBook stopped;
        std::string says;
        std::string never;
    };
    const std::string line = "\n\n　該当行番号：3行目\n　家計簿ファイルが一杯で、これ以上記録を追加"
                             "できません。";
    const std::vector<Case> cases{
        {StoppedBook::AsBefore,
         "インポートを中止しました。何も取り込んでいません。家計簿はインポートの前のままです。" +
             line,
         "作成していません"},
        {StoppedBook::NotMade,
         "インポートを中止しました。家計簿ファイルは作成していません。" + line, "のまま"},
    };
    for (const Case& c : cases) {
        SavedBook saved;
        ASSERT_TRUE(saved.Make());
        dzCARGO& book = saved.book;
        // Room for one record: the first shop finds it, and the second does not.
        book.Records().LimitSlotsTo(book.Records().SlotCount() + 1);
        const std::string message = Utf8Text(AsOneChange(
            book,
            [&]() -> ApplyOutcome {
                if (book.Shops().CreateShopOrTag(RecordKind::Shop, u"一軒目") == nullptr)
                    return ApplyFault{2, u"the first shop finds room"};
                if (book.Shops().CreateShopOrTag(RecordKind::Shop, u"二軒目") == nullptr)
                    return RecordNotMade(book, 3);
                return std::nullopt;
            },
            {}, c.stopped));
        // The stop's wording depends on whether the open book is kept or a new book is not made.
        EXPECT_EQ(message, c.says);
        EXPECT_EQ(message.find(c.never), std::string::npos) << message;
        EXPECT_TRUE(book.FileKeptAsSaved());
        EXPECT_TRUE(test::ReadFileBytes(saved.path) == saved.onDisk) << "the file kept";
    }
}

// A diary day whose text goes into a memo the book has no room for stops
// the import; the diary is never left with its subject alone.
TEST(TextImportPlan, ADiaryTextThatFindsNoRoomStopsTheImport) {
    SavedBook saved;
    ASSERT_TRUE(saved.Make());
    dzCARGO& book = saved.book;
    const std::u16string old = u"前の日記";
    // The day has a diary with no memo.
    book.Calendar().CreateEvent(PackDate(2024, 5, 4), old, RecordKind::Diary, nullptr);
    ASSERT_TRUE(book.SaveBook(false));
    saved.onDisk = test::ReadFileBytes(saved.path);
    // No room at all, so the diary text, which needs a memo, cannot go in.
    book.Records().LimitSlotsTo(book.Records().SlotCount());
    const std::u16string path = saved.dir.File(u"diary.txt");
    test::WriteFileBytes(path,
                         "\xEF\xBB\xBF種別\t日付\t天気\t日記・メモ\r\n"
                         "日記\t2024/05/04\t晴れ\t二十字を超える長い日記の本文がここに続きます"
                         "。\r\n");
    const std::string fault = Utf8Text(ImportDiary(book, path));
    EXPECT_NE(fault.find("何も取り込んでいません"), std::string::npos) << fault;
    EXPECT_NE(fault.find("2行目"), std::string::npos) << fault;
    EXPECT_TRUE(book.FileKeptAsSaved());
    EXPECT_TRUE(test::ReadFileBytes(saved.path) == saved.onDisk) << "the file kept";
}

// A full book stops the import part-way: the text for it, which makes a
// private item in the tree before the book fills.
constexpr std::string_view kStoppedText = "個人品名\t猫のえさ\t食料品\r\n"
                                          "0\t2024/03/05\t食料品\t100\t1\t現金支払\r\n"
                                          "0\t2024/03/06\t猫のえさ\t200\t1\t現金支払\r\n"
                                          "0\t2024/03/07\t食料品\t300\t1\t現金支払\r\n";

std::u16string StopAnImport(dzCARGO& book, const test::TempDir& dir) {
    // Room for two records, while the text needs more: a private item and three entries.
    book.Records().LimitSlotsTo(book.Records().SlotCount() + 2);
    const std::u16string path = dir.File(u"in.txt");
    test::WriteFileBytes(path, "\xEF\xBB\xBF" + std::string(kHeader) + std::string(kStoppedText));
    // The notices are absorbed until the import returns.
    platform::ScriptedResponder notices([](const std::string&) {});
    return ImportBookText(book, path);
}

// Changes the book holds before an import that stops are saved first: the
// file opens again whole, with them.
TEST(TextImportGiveUp, ABookWithUnsavedChangesOpensWholeAfterAStoppedImport) {
    test::TempDir dir;
    const std::u16string path = dir.File(u"book.dvb");
    {
        dzCARGO book;
        ASSERT_TRUE(test::LoadMasterTree(book, dir));
        // Made but not saved, so the entry below is an unsaved change when the import stops.
        ASSERT_TRUE(book.CreateBook(MString(path))); // never saved since
        DvData entry;
        entry.date = PackDate(2024, 3, 1);
        entry.itemId = book.ItemTree().FindByText(u"食料品")->id;
        entry.accountId = book.Accounts().Accounts()[0]->id;
        entry.entryFlags = DvData::kByUser;
        entry.quantity = 1;
        entry.amount = 480;
        // One user entry of 480, put in before the import.
        ASSERT_NE(book.Ledger().AddEntry(nullptr, entry, u"", true), nullptr);
        ASSERT_TRUE(book.HasUnsavedChanges());
        EXPECT_NE(Utf8Text(StopAnImport(book, dir)).find("何も取り込んでいません"),
                  std::string::npos);
        ASSERT_TRUE(book.FileKeptAsSaved());
        book.Close();
    }
    dzCARGO reopened;
    ASSERT_TRUE(test::LoadMasterTree(reopened, dir));
    ASSERT_EQ(reopened.Open(MString(path)), 1);
    ASSERT_TRUE(reopened.LoadBook());
    const auto records = LedgerRecords(reopened);
    // The entry made before the import is in the file; nothing of the text is.
    ASSERT_EQ(records.size(), 1u) << "the entry made before, nothing of the text";
    EXPECT_EQ(records[0].second.amount, 480);
    EXPECT_EQ(reopened.ItemTree().FindByText(u"猫のえさ"), nullptr);
    reopened.Close();
}

// Counts every BookChanged call it hears.
struct CountingListener : BookListener {
    int told = 0;
    void BookChanged(const BookChange&) override { ++told; }
};

// What a book does after a give-up reaches no one: no listener hears of a
// later change, and the item-name file, whose tree took the text's item in
// memory, is not written.
TEST(TextImportGiveUp, AfterAGiveUpNoListenerIsToldAndNoFileWritten) {
    SavedBook saved;
    ASSERT_TRUE(saved.Make());
    dzCARGO& book = saved.book;
    // The item-name file is saved, and its bytes kept, before the import.
    ASSERT_TRUE(book.SaveItemFile());
    const std::string items = saved.ItemFileBytes();
    CountingListener listener;
    book.AddListener(&listener);
    EXPECT_NE(Utf8Text(StopAnImport(book, saved.dir)).find("何も取り込んでいません"),
              std::string::npos);
    ASSERT_TRUE(book.FileKeptAsSaved());
    // The private item the text made stays in the tree in memory.
    EXPECT_NE(book.ItemTree().FindByText(u"猫のえさ"), nullptr) << "in memory only";
    // A later change, as the window's pages may make before it opens the
    // book again.
    book.Records().LimitSlotsTo(book.Records().SlotCount() + 16);
    EXPECT_NE(book.Shops().CreateShopOrTag(RecordKind::Shop, u"駅前パン"), nullptr);
    // The listener hears neither the import nor the later shop.
    EXPECT_EQ(listener.told, 0);
    // SaveItemFile returns false after the give-up.
    EXPECT_FALSE(book.SaveItemFile()) << "the tree's save button";
    // The item-name file and the book file keep the bytes from before the import.
    EXPECT_TRUE(saved.ItemFileBytes() == items) << "the item-name file kept";
    EXPECT_TRUE(test::ReadFileBytes(saved.path) == saved.onDisk) << "the book file kept";
    book.RemoveListener(&listener);
}

} // namespace
} // namespace zl
