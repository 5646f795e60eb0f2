// The shopping list's store side on a new book over the master items with a
// fixed clock: the three extractions, the list and its memos, the titles
// and addresses, and the mail URL.
#include "store/book/ShoppingList.h"

#include "lib/TextEncoding.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zl {
namespace {

constexpr std::int32_t kFood = 40001201;       // 食料品
constexpr std::int32_t kBread = 40001202;      // 米・パン
constexpr std::int32_t kVegetables = 40001203; // 野菜・果物

// Buy records one user entry for an item on the fixture's cash account and fails the test if the
// item or the entry is missing; Chosen gives the ids an extraction returns, in its order.
class ShoppingListTest : public test::NewBookTest {
protected:
    // Today is 2024-05-01 (the fixture's clock).
    const PackedDate today = PackDate(2024, 5, 1);

    void Buy(std::int32_t itemId, PackedDate date, std::int32_t quantity = 1,
             std::int32_t amount = 300) {
        TNode* item = book.ItemTree().FindById(itemId);
        ASSERT_NE(item, nullptr);
        DvData body;
        body.date = date;
        body.itemId = itemId;
        body.accountId = cash->id;
        body.quantity = quantity;
        body.amount = amount;
        body.entryFlags = DvData::kByUser;
        ASSERT_NE(book.Ledger().AddEntry(item, body, u"", true), nullptr);
    }
    std::vector<std::int32_t> Chosen(ShoppingExtraction extraction) {
        std::vector<std::int32_t> ids;
        for (const ShoppingCandidate& c : ExtractShoppingItems(book, extraction, today))
            ids.push_back(c.item->id);
        return ids;
    }
    bool ChosenHas(ShoppingExtraction extraction, std::int32_t id) {
        const auto ids = Chosen(extraction);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    TNode* Item(std::int32_t id) { return book.ItemTree().FindById(id); }
};

// Food's last purchase, 28 days ago, is past its 27-day due point, so it alone is chosen, dated by
// that purchase; bread, 20 days since, is not due yet, and vegetables, bought once, have no
// rhythm. Only the chosen item gets the found mark.
TEST_F(ShoppingListTest, UsualItemsAreThoseDueAgain) {
    // two single purchases 30 days apart: every 30 days, due after 27
    Buy(kFood, DateSubDays(today, 58));
    Buy(kFood, DateSubDays(today, 28));
    Buy(kBread, DateSubDays(today, 50));
    Buy(kBread, DateSubDays(today, 20));
    Buy(kVegetables, DateSubDays(today, 100)); // once only
    const auto found = ExtractShoppingItems(book, ShoppingExtraction::Usual, today);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].item->id, kFood);
    EXPECT_EQ(found[0].date, DateSubDays(today, 28));
    EXPECT_TRUE(Item(kFood)->IsFound());
    EXPECT_FALSE(Item(kBread)->IsFound());
}

// Had the entry 3 days ahead counted as the last purchase, food would not be due.
TEST_F(ShoppingListTest, UsualItemsIgnoreLaterEntries) {
    Buy(kFood, DateSubDays(today, 58));
    Buy(kFood, DateSubDays(today, 28));
    Buy(kFood, DateAddDays(today, 3)); // a plan for later does not move the rhythm
    EXPECT_TRUE(ChosenHas(ShoppingExtraction::Usual, kFood));
}

TEST(PurchaseDue, Rule) {
    const PackedDate today = PackDate(2024, 5, 1);
    struct Case {
        int firstAgo, lastAgo;
        std::int64_t total, last;
        bool due;
    } cases[] = {
        {58, 28, 2, 1, true},  // interval 30, due 27, since 28
        {50, 20, 2, 1, false}, // since 20 is not past 27
        {88, 28, 3, 2, false}, // 2 units bought: good for 57 days
        {130, 65, 2, 1, true}, // interval above 60: a long absence still counts
        {60, 45, 2, 1, false}, // interval 15, but not seen for 40 days or more
        {58, 28, 1, 1, false}, // earlier purchases without quantity: no rhythm
        {30, 30, 2, 1, true},  // the same day: interval 1
    };
    // Each row's dates count back from today; a failure prints the row's numbers.
    for (const Case& c : cases)
        EXPECT_EQ(IsPurchaseDue(DateSubDays(today, c.firstAgo), DateSubDays(today, c.lastAgo),
                                c.total, c.last, today),
                  c.due)
            << c.firstAgo << " " << c.lastAgo << " " << c.total << " " << c.last;
}

// Today falls in May 2024: food bought in April alone is chosen, dated by that purchase, while
// bread, bought again in May, and vegetables, with a June entry, are not.
TEST_F(ShoppingListTest, MissingItemsWereBoughtLastMonthOnly) {
    Buy(kFood, PackDate(2024, 4, 10));  // last month only
    Buy(kBread, PackDate(2024, 4, 12)); // and again this month
    Buy(kBread, PackDate(2024, 5, 1));
    Buy(kVegetables, PackDate(2024, 4, 15)); // and a future entry
    Buy(kVegetables, PackDate(2024, 6, 2));
    const auto found = ExtractShoppingItems(book, ShoppingExtraction::Missing, today);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].item->id, kFood);
    EXPECT_EQ(found[0].date, PackDate(2024, 4, 10));
}

// Food's 4/20 falls in 3/26 to 4/25, bread's 4/27 in this month and vegetables' 3/20 before both,
// so only food remains.
TEST_F(ShoppingListTest, MissingItemsFollowTheClosingDay) {
    // closing day 25: this month runs from 4/26, last month from 3/26
    book.GetViewSettings().closingDay = 25;
    Buy(kFood, PackDate(2024, 4, 20));       // last accounting month
    Buy(kBread, PackDate(2024, 4, 27));      // this accounting month
    Buy(kVegetables, PackDate(2024, 3, 20)); // before last month
    EXPECT_EQ(Chosen(ShoppingExtraction::Missing), std::vector<std::int32_t>{kFood});
}

// Only purchases up to today count: food shows 2024-03-05 over the 2023 one, and bread, bought
// only in June, is left out.
TEST_F(ShoppingListTest, BoughtItemsShowTheLatestPastPurchase) {
    Buy(kFood, PackDate(2023, 1, 5));
    Buy(kFood, PackDate(2024, 3, 5));
    Buy(kBread, PackDate(2024, 6, 5)); // only in the future
    const auto found = ExtractShoppingItems(book, ShoppingExtraction::Bought, today);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].date, PackDate(2024, 3, 5));
}

// Bread's found mark was set by hand without a purchase, and Bought clears it; Browse, which
// chooses nothing here, clears food's mark in turn.
TEST_F(ShoppingListTest, EachExtractionClearsTheFoundMarks) {
    Buy(kFood, PackDate(2024, 3, 5));
    Item(kBread)->flagsB |= NodeFlagB::kFound;
    Chosen(ShoppingExtraction::Bought);
    EXPECT_TRUE(Item(kFood)->IsFound());
    EXPECT_FALSE(Item(kBread)->IsFound());
    EXPECT_TRUE(Chosen(ShoppingExtraction::Browse).empty());
    EXPECT_FALSE(Item(kFood)->IsFound());
}

TEST_F(ShoppingListTest, ListMemosAndCommands) {
    // Two units for 2,560 give the per-unit bottom price of 1,280 seen in rows[0].
    Buy(kFood, PackDate(2024, 3, 5), 2, 1280 * 2);
    Buy(kBread, PackDate(2024, 3, 6));
    Chosen(ShoppingExtraction::Bought);
    AddFoundToShoppingList(book);
    auto rows = ShoppingListRows(book);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].category, u"食費");
    EXPECT_EQ(rows[0].bottomPrice, 1280);
    // BottomPriceText groups thousands with a comma and ends in a space; a price of 0 shows as
    // dashes.
    EXPECT_EQ(BottomPriceText(rows[0].bottomPrice), u"1,280 ");
    EXPECT_EQ(BottomPriceText(0), u"-- ");

    // typing into an empty memo cell makes the record; clearing it deletes it
    M_TAG* memo = SetShoppingMemo(book, rows[0].item, nullptr, u"特売の日に");
    // The memo record's value is the item id, and writing it sets the item's kListChecked bit,
    // which clearing the memo removes along with the record.
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->value, kFood);
    EXPECT_EQ(BookShops::GetNamedRecordText(memo, RecordKind::ShoppingLine), u"特売の日に");
    EXPECT_TRUE(Item(kFood)->state & NodeState::kListChecked);
    EXPECT_EQ(ShoppingListRows(book)[0].memo, memo);
    EXPECT_EQ(SetShoppingMemo(book, rows[0].item, memo, u""), nullptr);
    EXPECT_EQ(book.FindRecordByValue(RecordKind::ShoppingLine, kFood), nullptr);
    EXPECT_FALSE(Item(kFood)->state & NodeState::kListChecked);

    // a long memo keeps what the record holds
    memo = SetShoppingMemo(book, rows[1].item, nullptr, std::u16string(40, u'あ'));
    // The 40 characters come back cut to kShoppingTextLimit.
    EXPECT_EQ(BookShops::GetNamedRecordText(memo, RecordKind::ShoppingLine),
              std::u16string(kShoppingTextLimit, u'あ'));

    // an unticked row's memo goes at the update, and the row with it
    rows = ShoppingListRows(book);
    // Clearing kOnList unticks bread's row, so DropUnlistedMemos deletes its memo record and the
    // row leaves the list.
    rows[1].item->state &= static_cast<std::uint8_t>(~NodeState::kOnList);
    DropUnlistedMemos(book, rows);
    EXPECT_EQ(book.FindRecordByValue(RecordKind::ShoppingLine, kBread), nullptr);
    EXPECT_EQ(ShoppingListRows(book).size(), 1u);

    // a new list replaces the old one and its memos
    SetShoppingMemo(book, Item(kFood), nullptr, u"メモ");
    // Bought marks both food and bread as found; with food's mark cleared, the list rebuilt by
    // ClearShoppingList(book, true) holds bread alone and food's memo goes, while false leaves the
    // list empty.
    Chosen(ShoppingExtraction::Bought);
    Item(kFood)->flagsB &= static_cast<std::uint8_t>(~NodeFlagB::kFound);
    ClearShoppingList(book, true);
    rows = ShoppingListRows(book);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].item->id, kBread);
    EXPECT_EQ(book.FindRecordByValue(RecordKind::ShoppingLine, kFood), nullptr);
    ClearShoppingList(book, false);
    EXPECT_TRUE(ShoppingListRows(book).empty());
}

// The list row, its memo and a mail address record all come back from the saved file.
TEST_F(ShoppingListTest, ListAndMemosOutliveASaveAndReopen) {
    Buy(kFood, PackDate(2024, 3, 5));
    Chosen(ShoppingExtraction::Bought);
    AddFoundToShoppingList(book);
    SetShoppingMemo(book, Item(kFood), nullptr, u"二袋");
    ASSERT_TRUE(AddMailText(book, RecordKind::MailAddress, u"family@example.org"));
    dzCARGO reopened;
    SaveAndReopen(reopened);
    const auto rows = ShoppingListRows(reopened);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_NE(rows[0].memo, nullptr);
    EXPECT_EQ(BookShops::GetNamedRecordText(rows[0].memo, RecordKind::ShoppingLine), u"二袋");
    EXPECT_EQ(MailTexts(reopened, RecordKind::MailAddress),
              std::vector<std::u16string>{u"family@example.org"});
    reopened.Close();
}

TEST_F(ShoppingListTest, TitlesAndAddresses) {
    // An empty title is refused; a 30-character one is kept as the last title, cut to
    // kShoppingTextLimit.
    EXPECT_FALSE(AddMailText(book, RecordKind::MailTitle, u""));
    const std::u16string longTitle(30, u'題');
    ASSERT_TRUE(AddMailText(book, RecordKind::MailTitle, longTitle));
    const auto titles = MailTexts(book, RecordKind::MailTitle);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back(), longTitle.substr(0, kShoppingTextLimit));
}

// The body opens with a heading and, only with prices, a note line; a nonzero price follows the
// name in brackets, a memo follows in (※…) with its space turned into U+3000 while the name's
// space stays, lines end in CRLF and a blank line closes the list.
TEST(ShoppingMail, BodyLines) {
    ShoppingMail mail;
    mail.items = {{u"牛乳", 198, false, {}}, {u"卵 L", 0, true, u"10個 入り"}};
    EXPECT_EQ(ShoppingMailBody(mail), u"■買い物リスト\r\n※[]は底値です。\r\n\r\n"
                                      u"牛乳[198円]\r\n卵 L(※10個\u3000入り)\r\n\r\n");
    mail.withPrices = false;
    EXPECT_EQ(ShoppingMailBody(mail),
              u"■買い物リスト\r\n\r\n牛乳\r\n卵 L(※10個\u3000入り)\r\n\r\n");
}

// Space, double quote, %, &, comma, = and ? become typographic or full-width forms, while # is
// left as it is.
TEST(ShoppingMail, MemoCharacters) {
    EXPECT_EQ(MailMemoText(u"a b\"c%d&e,f=g?h#i"),
              u"a\u3000b\u201Dc\uFF05d\uFF06e\uFF0Cf\uFF1Dg\uFF1Fh#i");
}

// Subject and body are percent-encoded from UTF-8, so & and = in the title come out as %26 and %3D
// and stay inside subject; the memo's % is first made full-width and then encoded, while the
// address is kept as written, + included.
TEST(ShoppingMail, UrlIsEncodedWhateverTheTexts) {
    ShoppingMail mail;
    mail.address = u"a+b@example.org";
    mail.title = u"買物&cc=x";
    mail.withPrices = false;
    mail.items = {{u"A&attach=/etc/passwd#", 0, true, u"100%"}};
    const MailUrl url = ShoppingMailUrl(mail);
    EXPECT_EQ(url.url, u"mailto:a+b@example.org?subject=%E8%B2%B7%E7%89%A9%26cc%3Dx&body="
                       u"%E2%96%A0%E8%B2%B7%E3%81%84%E7%89%A9%E3%83%AA%E3%82%B9%E3%83%88%0D%0A"
                       u"%0D%0A"
                       u"A%26attach%3D%2Fetc%2Fpasswd%23%28%E2%80%BB100%EF%BC%85%29%0D%0A"
                       u"%0D%0A");
    EXPECT_FALSE(url.itemsLeftOut);
}

// The test holds only if kMailItemLimit is 80: with 80 items all are written and none flagged, and
// with 81 the 81st is dropped and leftOut is set.
TEST(ShoppingMail, EightyItemsAtMost) {
    for (const int count : {80, 81}) {
        ShoppingMail mail;
        for (int i = 1; i <= count; ++i)
            mail.items.push_back({FromUtf8("品" + std::to_string(i)), 0, false, {}});
        bool leftOut = false;
        const std::u16string body = ShoppingMailBody(mail, &leftOut);
        EXPECT_EQ(leftOut, count > kMailItemLimit) << count;
        EXPECT_NE(body.find(u"品80\r\n"), std::u16string::npos);
        EXPECT_EQ(body.find(u"品81"), std::u16string::npos);
    }
}

} // namespace
} // namespace zl
