/*
 * Tests the book's shops, tags, shop groups, conversion rules and named records through dzCARGO's
 * Shops() interface, on a fresh book made in a temporary directory. ShopsTest loads the master
 * tree, creates the book and scripts the dialogs: LineInputResponder answers name prompts and
 * Responder answers messages, each in the order the calls will ask. Names turns record lists into
 * their texts so whole lists compare in one check, and Shop writes a group number into a new
 * shop's body. Reopen closes the book and loads it again from its file, so what follows is read
 * back from disk.
 */
#include "lib/ByteOrder.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordBodies.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

using platform::MessageAnswer;
constexpr std::int32_t kShop = RecordKind::Shop;
constexpr std::int32_t kTag = RecordKind::Tag;
// Only ever passed as a requested kind: the cases below show a group is stored with kind kShop and
// is told apart by the group flag in its body.
constexpr std::int32_t kGroup = BookShops::kShopGroupKind;

std::span<const std::uint8_t> Body(M_TAG* node) {
    return ReadRecordBody(node);
}

// Keeps the nodes' order, so a test can compare a whole list and its order at once.
std::vector<std::u16string> Names(const std::vector<M_TAG*>& nodes) {
    std::vector<std::u16string> names;
    for (M_TAG* node : nodes)
        names.push_back(BookShops::GetRecordText(node));
    return names;
}

// ListTbl is read from index 1 through Count() inclusive.
std::vector<std::u16string> Names(const ListTbl& list) {
    std::vector<std::u16string> names;
    for (int i = 1; i <= list.Count(); ++i)
        names.push_back(BookShops::GetRecordText(list.Get(i)));
    return names;
}

// A new book: two tags and the eight default shop groups, numbered 1 to 8.
class ShopsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    test::LineInputResponder input;
    // A fixed clock keeps every date the book reads the same from run to run.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    // Reopen opens this same path again, so it must stay fixed for the fixture's life.
    std::u16string path = dir.File(u"家計簿.dvb");
    // Held by pointer so Reopen can throw the open book away and load a brand-new object.
    std::unique_ptr<dzCARGO> book = std::make_unique<dzCARGO>();

    void SetUp() override {
        ASSERT_TRUE(test::LoadMasterTree(*book, dir)); // a book loads only with its accounts
        // Gives the state each test starts from: two tags, 医療費 then 仕事経費, and eight groups
        // numbered 1 to 8.
        ASSERT_TRUE(book->CreateBook(MString(path)));
    }
    void TearDown() override {
        // Reopen replaces the pointer, so it is tested before closing.
        if (book)
            book->Close();
    }
    void Reopen() {
        book->Close();
        book = std::make_unique<dzCARGO>();
        // Open answers 1 when the file opens; LoadBook must follow before the shop and tag arrays
        // are filled.
        ASSERT_EQ(book->Open(MString(path)), 1);
        ASSERT_TRUE(book->LoadBook());
    }
    // Makes a shop by name, copies its whole body, writes the group number at its offset and
    // stores the copy back. Marking it dirty lets the change reach the file on Reopen. Group 0
    // leaves the shop in no group.
    M_TAG* Shop(std::u16string_view name, std::int16_t group = 0) {
        M_TAG* shop = book->Shops().CreateShopOrTag(kShop, name);
        std::vector<std::uint8_t> body(ReadRecordBody(shop).data(),
                                       ReadRecordBody(shop).data() + shop->BodySize());
        PutI16(body, ShopRecord::kGroupNumberOffset, group);
        shop->SetBody(std::move(body));
        shop->MarkDirty();
        return shop;
    }
    std::int32_t CountOfKind(std::int32_t kind) { return book->CountRecords(kind); }
};

TEST(ShopRecordBody, LayoutAndTheTwentyUnitCut) {
    ShopRecord shop;
    shop.kind = kShop;
    shop.name = u"ab";
    shop.isGroup = true;
    shop.group = 3;
    const RecordBody body = shop.ToBytes();
    RecordBody expected{};
    // Besides byte 0, the name's UTF-16 units sit from byte 4, low byte first; byte 56 holds the
    // group flag and byte 58 the group number. Every other byte stays zero.
    expected[0] = 70;
    expected[4] = 'a';
    expected[6] = 'b';
    expected[56] = 1;
    expected[58] = 3;
    EXPECT_EQ(body, expected);
    EXPECT_EQ(ShopRecord::FromBytes(body).name, u"ab");

    // A pair that would straddle the 20th unit is left out whole.
    const std::u16string nineteen(19, u'あ');
    // Nineteen units plus a two-unit surrogate pair make 21 units. The pair would fill units 20
    // and 21, so it is dropped whole and 19 units are kept.
    shop.name = nineteen + u"\U0001F600";
    EXPECT_EQ(ShopRecord::FromBytes(shop.ToBytes()).name, nineteen);
    shop.name = std::u16string(30, u'い');
    EXPECT_EQ(ShopRecord::FromBytes(shop.ToBytes()).name, std::u16string(20, u'い'));
    // Byte 44 is 4 + 20 × 2, the unit after the twentieth, and it stays zero.
    EXPECT_EQ(GetU16(shop.ToBytes(), 44), 0u);
}

// Each requested kind asks with its own prompt. A group comes back as kind kShop with its group
// flag set; the mail title kind is accepted too. The sort key equals the stored kind and the value
// starts at 0.
TEST_F(ShopsTest, CreateWithATypedNameAsksWithTheKindsPrompt) {
    struct Case {
        std::int32_t kind;
        std::u16string prompt;
        std::int32_t storedKind;
    };
    const Case cases[] = {
        {kGroup, u"グループ名を入力", kShop},
        {kShop, u"お店の名前を入力", kShop},
        {kTag, u"タグの名称を入力", kTag},
        {RecordKind::MailTitle, u"新規作成", RecordKind::MailTitle},
    };
    for (const Case& c : cases) {
        // The prompt is added to the answer, so each case makes a record with a new name.
        input.ExpectAnswer(u"新しい名前" + c.prompt, c.prompt);
        LineInputRequest request;
        M_TAG* made = book->Shops().CreateShopOrTag(c.kind, request);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->kind, c.storedKind);
        EXPECT_EQ(made->sortKey, c.storedKind);
        EXPECT_EQ(made->value, 0);
        EXPECT_EQ(BookShops::GetRecordText(made), u"新しい名前" + c.prompt);
        EXPECT_EQ(IsGroupRecord(Body(made)), c.kind == kGroup);
    }
    // Exactly one prompt per case. The shop prompt, the second, shows the length note and switches
    // the IME on.
    ASSERT_EQ(input.Asked().size(), 4u);
    EXPECT_EQ(input.Asked()[1].note, u"※ 20文字以内");
    EXPECT_TRUE(input.Asked()[1].imeOn);
}

TEST_F(ShopsTest, CancelOrAnEmptyNameCreatesNothing) {
    const std::int32_t slots = book->Records().SlotCount();
    // The expectations are queued in call order: cancel, empty answer, then a cancelled group.
    input.ExpectCancel(u"お店").ExpectAnswer(u"", u"お店").ExpectCancel(u"グループ");
    LineInputRequest request;
    EXPECT_EQ(book->Shops().CreateShopOrTag(kShop, request), nullptr);
    EXPECT_EQ(book->Shops().CreateShopOrTag(kShop, request), nullptr);
    EXPECT_EQ(book->Shops().CreateShopOrTag(kGroup, request), nullptr);
    EXPECT_EQ(book->Shops().CreateShopOrTag(kTag, u""), nullptr);
    // An unchanged slot count shows none of the four calls added a record, not even one freed
    // again.
    EXPECT_EQ(book->Records().SlotCount(), slots);
    // A cancelled group used up no number.
    EXPECT_EQ(GroupNumberOf(Body(book->Shops().CreateShopOrTag(kGroup, u"新グループ"))), 9);
}

// The third argument of ExpectAnswer picks an entry in the group list. That index is written back
// into the request and stored as the group number; here it is 2, with "なし" at index 0.
TEST_F(ShopsTest, ANewShopTakesTheGroupChosenBesideTheName) {
    const std::vector<std::u16string> groups = {u"なし", u"スーパー", u"コンビニ"};
    input.ExpectAnswer(u"駅前店", u"お店", 2);
    LineInputRequest request;
    request.groupList = &groups;
    M_TAG* shop = book->Shops().CreateShopOrTag(kShop, request);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(request.groupIndex, 2);
    EXPECT_EQ(GroupNumberOf(Body(shop)), 2);
    EXPECT_FALSE(IsGroupRecord(Body(shop)));
    ASSERT_EQ(input.Asked().size(), 1u);
    EXPECT_EQ(input.Asked()[0].groups, &groups);
}

TEST_F(ShopsTest, ANameAlreadyTakenGivesTheExistingRecord) {
    M_TAG* shop = book->Shops().CreateShopOrTag(kShop, u"八百屋");
    ASSERT_NE(shop, nullptr);
    const std::int32_t shops = CountOfKind(kShop);

    input.ExpectAnswer(u"八百屋", u"お店");
    LineInputRequest request;
    EXPECT_EQ(book->Shops().CreateShopOrTag(kShop, request), shop);
    EXPECT_EQ(book->Shops().CreateShopOrTag(kShop, u"八百屋"), shop);
    // 医療費 is the first default tag, so asking for it returns that tag.
    EXPECT_EQ(book->Shops().CreateShopOrTag(kTag, u"医療費"), book->Shops().TagArray()[0]);
    EXPECT_EQ(CountOfKind(kShop), shops);

    // A given name is cut to 20 units and then found under its stored name.
    const std::u16string longName(30, u'店');
    // A name given directly is cut to 20 units before the lookup. The second call therefore finds
    // the cut record, and the shop count rises by one only.
    M_TAG* cut = book->Shops().CreateShopOrTag(kShop, longName);
    EXPECT_EQ(BookShops::GetRecordText(cut), longName.substr(0, 20));
    EXPECT_EQ(book->Shops().CreateShopOrTag(kShop, longName), cut);
    EXPECT_EQ(CountOfKind(kShop), shops + 1);
}

TEST_F(ShopsTest, ATypedNameOverTheLimitIsTrimmedByTheInput) {
    // The trimming notice is answered Yes, and the 30 units typed are stored as 20.
    responder.Expect(MessageAnswer::Yes, u"文字数を制限内に調整しました。");
    input.ExpectAnswer(std::u16string(30, u'x'), u"タグ");
    LineInputRequest request;
    M_TAG* tag = book->Shops().CreateShopOrTag(kTag, request);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(BookShops::GetRecordText(tag), std::u16string(20, u'x'));
}

// Lookups by name also keep to the group flag: a group request finds the group and a shop request
// the plain shop. A plain shop takes no group number, so the highest stays 8.
TEST_F(ShopsTest, AShopAndAGroupOfOneNameAreDistinct) {
    M_TAG* group = book->Shops().FindNamedRecord(u"スーパー", kShop);
    ASSERT_TRUE(IsGroupRecord(Body(group)));
    M_TAG* shop = book->Shops().CreateShopOrTag(kShop, u"スーパー");
    ASSERT_NE(shop, group);
    EXPECT_FALSE(IsGroupRecord(Body(shop)));
    EXPECT_EQ(book->Shops().CreateShopOrTag(kGroup, u"スーパー"), group);
    EXPECT_EQ(book->Shops().CreateShopOrTag(kShop, u"スーパー"), shop);
    EXPECT_EQ(book->Shops().HighestGroupNumber(), 8);
}

// A new group takes the highest number plus one: 8 defaults give 9. After 9 and 8 are deleted,
// BuildShopArray must run before the highest reads 7, and the next group gets 8.
TEST_F(ShopsTest, ANewGroupNumbersOnFromTheHighestLeft) {
    M_TAG* ninth = book->Shops().CreateShopOrTag(kGroup, u"本屋");
    EXPECT_EQ(GroupNumberOf(Body(ninth)), 9);
    EXPECT_EQ(book->Shops().HighestGroupNumber(), 9);
    book->DeleteRecord(ninth);
    book->DeleteRecord(book->Shops().FindGroup(8, kShop));
    book->Shops().BuildShopArray();
    EXPECT_EQ(book->Shops().HighestGroupNumber(), 7);
    EXPECT_EQ(GroupNumberOf(Body(book->Shops().CreateShopOrTag(kGroup, u"花屋"))), 8);
}

TEST_F(ShopsTest, RenameAsksAgainWhileTheNameIsTaken) {
    M_TAG* tag = book->Shops().TagArray()[1];
    // The message about a taken name is answered Yes, and the prompt comes back.
    responder.Expect(MessageAnswer::Yes, u"同じ名称のデータがあります");
    input.ExpectAnswer(u"医療費", u"タグの編集").ExpectAnswer(u"交際費", u"タグの編集");
    LineInputRequest request;
    // The first prompt shows the current name 仕事経費. The refused 医療費 comes back in the field, and
    // only 交際費 is stored, which marks the tag dirty.
    EXPECT_EQ(book->Shops().EditShopOrTag(tag, request), tag);
    EXPECT_EQ(BookShops::GetRecordText(tag), u"交際費");
    EXPECT_NE(tag->flags & kTagDirty, 0);
    ASSERT_EQ(input.Asked().size(), 2u);
    EXPECT_EQ(input.Asked()[0].text, u"仕事経費");
    EXPECT_EQ(input.Asked()[0].note, u"※ 20文字以内");
    EXPECT_EQ(input.Asked()[1].text, u"医療費"); // the refused name stays in the field
    EXPECT_EQ(responder.Asked().size(), 1u);
}

// Renaming to its own name, cancelling or answering empty each return the record with its first 64
// bytes unchanged. A record of another kind, or null, gives nullptr.
TEST_F(ShopsTest, RenameToItsOwnNameCancelOrEmptyKeepTheRecord) {
    M_TAG* shop = book->Shops().CreateShopOrTag(kShop, u"魚屋");
    const std::vector<std::uint8_t> before(ReadRecordBody(shop).data(),
                                           ReadRecordBody(shop).data() + 64);
    input.ExpectAnswer(u"魚屋", u"お店の編集").ExpectCancel(u"お店の編集").ExpectAnswer(u"");
    LineInputRequest request;
    EXPECT_EQ(book->Shops().EditShopOrTag(shop, request), shop);
    EXPECT_EQ(book->Shops().EditShopOrTag(shop, request), shop);
    EXPECT_EQ(book->Shops().EditShopOrTag(shop, request), shop);
    EXPECT_EQ(
        std::vector<std::uint8_t>(ReadRecordBody(shop).data(), ReadRecordBody(shop).data() + 64),
        before);
    EXPECT_EQ(book->Shops().EditShopOrTag(book->Records().FindFirstOfKind(RecordKind::MailTitle),
                                          request),
              nullptr);
    EXPECT_EQ(book->Shops().EditShopOrTag(nullptr, request), nullptr);
}

TEST_F(ShopsTest, RenameKeepsTheGroupAndTheRestOfTheBody) {
    M_TAG* shop = Shop(u"古い名前の長いお店の名前です", 3);
    input.ExpectAnswer(u"新名");
    LineInputRequest request;
    book->Shops().EditShopOrTag(shop, request);
    const ShopRecord stored = ShopRecord::FromBytes(Body(shop));
    EXPECT_EQ(stored.name, u"新名");
    EXPECT_EQ(stored.group, 3);
    // Byte 10 lies past the two-unit new name and reads zero, though the old name ran longer.
    EXPECT_EQ(GetU16(Body(shop), 6 + 4), 0u); // no trace of the old name
}

// Builds shops with and without a group, a new tag, a shop renamed through the prompt and a ninth
// group. The shop array is rebuilt before its names are taken, so the order checked after Reopen
// is the built order.
TEST_F(ShopsTest, OrderNamesAndGroupsSurviveAReopen) {
    Shop(u"八百屋", 1);
    Shop(u"魚屋");
    M_TAG* tag = book->Shops().CreateShopOrTag(kTag, u"旅行");
    input.ExpectAnswer(u"肉屋");
    LineInputRequest request;
    book->Shops().EditShopOrTag(book->Shops().FindNamedRecord(u"魚屋", kShop), request);
    book->Shops().CreateShopOrTag(kGroup, u"本屋");
    book->Shops().BuildShopArray();
    const std::vector<std::u16string> shops = Names(book->Shops().ShopArray());
    // Ids are kept across the reopen, so the tag's text can be looked up by the id taken before
    // it.
    const std::int32_t tagId = tag->id;

    Reopen();
    EXPECT_EQ(Names(book->Shops().ShopArray()), shops);
    EXPECT_EQ(shops.back(), u"本屋");
    EXPECT_EQ(Names(book->Shops().TagArray()),
              (std::vector<std::u16string>{u"医療費", u"仕事経費", u"旅行"}));
    EXPECT_EQ(book->Shops().HighestGroupNumber(), 9);
    EXPECT_EQ(GroupNumberOf(Body(book->Shops().FindNamedRecord(u"八百屋", kShop))), 1);
    EXPECT_EQ(book->Shops().GetShopOrTagText(tagId, kTag), u"旅行");
}

// For an id of 0, GetShopName gives an empty text, while an id that is no shop gives お店不明.
// GetShopOrTagText gives nullopt when the id is 0 or has the wrong kind. FindNamedRecord matches
// whole names only, and an unknown group number yields an empty name.
TEST_F(ShopsTest, LookupsByIdNameAndGroup) {
    M_TAG* shop = Shop(u"八百屋", 2);
    book->Shops().BuildShopArray();
    const std::int32_t id = shop->id;
    const std::int32_t tagId = book->Shops().TagArray()[0]->id;

    EXPECT_EQ(book->Shops().FindShop(id), shop);
    EXPECT_EQ(book->Shops().GetShopName(id), u"八百屋");
    EXPECT_EQ(book->Shops().GetShopName(0), u"");
    EXPECT_EQ(book->Shops().GetShopName(tagId), u"お店不明");
    EXPECT_EQ(book->Shops().GetShopOrTagText(id, kShop), u"八百屋");
    EXPECT_EQ(book->Shops().GetShopOrTagText(tagId, kTag), u"医療費");
    EXPECT_EQ(book->Shops().GetShopOrTagText(0, kTag), std::nullopt);
    EXPECT_EQ(book->Shops().GetShopOrTagText(tagId, kShop), std::nullopt);
    EXPECT_EQ(book->Shops().FindListedRecord(tagId, kTag), book->Shops().TagArray()[0]);
    EXPECT_EQ(book->Shops().FindListedRecord(id, RecordKind::MailTitle), nullptr);
    EXPECT_EQ(book->Shops().GetGroupName(2, kShop), u"ドラッグストア");
    EXPECT_EQ(book->Shops().GetGroupName(20, kShop), u"");
    EXPECT_EQ(book->Shops().FindGroup(0, kShop), nullptr);
    EXPECT_EQ(book->Shops().FindNamedRecord(u"", kShop), nullptr);
    EXPECT_EQ(book->Shops().FindNamedRecord(u"八百", kShop), nullptr);
    EXPECT_EQ(BookShops::GetNamedRecordText(shop, kTag), u"");
    EXPECT_EQ(BookShops::GetRecordText(nullptr), u"");

    // A deleted shop is unknown at once, the cached lookup included.
    book->DeleteRecord(shop);
    // No rebuild comes between the delete and this lookup.
    EXPECT_EQ(book->Shops().FindShop(id), nullptr);
    EXPECT_EQ(book->Shops().GetShopName(id), u"お店不明");
}

// For a grouped shop the list is flagged 1 and holds the group record first, then that group's
// shops. For an ungrouped shop, or 0, it is flagged 0 and holds every plain shop. ListShopGroups
// holds the eight groups, and Current is the shop's group number, 0 for none.
TEST_F(ShopsTest, ShopsOfOneGroupAndTheGroupList) {
    M_TAG* a = Shop(u"A店", 3);
    Shop(u"B店");
    Shop(u"C店", 3);
    Shop(u"D店", 5);
    book->Shops().BuildShopArray();

    ListTbl& inGroup = book->Shops().ListShopsInGroup(a->id);
    EXPECT_EQ(inGroup.flag, 1);
    EXPECT_EQ(Names(inGroup), (std::vector<std::u16string>{u"コンビニ、100均", u"A店", u"C店"}));

    const std::int32_t ungrouped = book->Shops().FindNamedRecord(u"B店", kShop)->id;
    ListTbl& all = book->Shops().ListShopsInGroup(ungrouped);
    EXPECT_EQ(all.flag, 0);
    EXPECT_EQ(Names(all), (std::vector<std::u16string>{u"A店", u"B店", u"C店", u"D店"}));
    EXPECT_EQ(Names(book->Shops().ListShopsInGroup(0)), Names(all));

    // An id that names no shop limits the list to the shops in no group.
    ListTbl& none = book->Shops().ListShopsInGroup(book->Shops().TagArray()[0]->id);
    EXPECT_EQ(none.flag, 1);
    EXPECT_EQ(Names(none), (std::vector<std::u16string>{u"B店"}));

    ListTbl& groups = book->Shops().ListShopGroups(a->id);
    EXPECT_EQ(groups.Count(), 8);
    EXPECT_EQ(groups.Current(), 3);
    EXPECT_EQ(book->Shops().ListShopGroups(ungrouped).Current(), 0);
}

TEST_F(ShopsTest, LastAccountUsedAtAShop) {
    // Each entry is an account-book record with the date as its sort key and the shop and account
    // in its body.
    auto entry = [&](PackedDate date, std::int32_t shop, std::int32_t account) {
        DvData data;
        data.date = date;
        data.itemId = RecordKind::LedgerFirst + 10;
        data.shopId = shop;
        data.accountId = account;
        M_TAG* node = book->NewRecord();
        node->SetKind(data.itemId);
        node->SetSortKey(static_cast<std::int32_t>(date));
        const auto bytes = data.ToBytes();
        node->SetBody(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        book->AddRecord(node);
    };
    entry(PackDate(2024, 4, 1), 50, 101);
    entry(PackDate(2024, 4, 20), 50, 102);
    entry(PackDate(2024, 4, 25), 51, 103);
    entry(PackDate(2024, 5, 0), 50, 104); // a budget, no day
    // The April 20 entry is the latest with a day, so 102 beats 101. The May entry with day 0 is a
    // budget and is skipped though later. A shop with no entries gives 0.
    EXPECT_EQ(book->Shops().GetLastAccountAtShop(50), 102);
    EXPECT_EQ(book->Shops().GetLastAccountAtShop(51), 103);
    EXPECT_EQ(book->Shops().GetLastAccountAtShop(52), 0);
}

// The rule list is not built until BuildConversionRuleList runs. Text matches must be whole, so 電
// finds nothing. The # rule gets a number, 1000, written at byte 8, and a given amount of 1000
// picks it ahead of the text match. An empty text finds nothing at any amount.
TEST_F(ShopsTest, ConversionRulesInListOrderByTextOrNumber) {
    EXPECT_FALSE(book->Shops().ConversionRulesBuilt());
    M_TAG* power = book->CreateNamedRecord(u"電力", RecordKind::ConversionRule, 40000100);
    M_TAG* number = book->CreateNamedRecord(u"#", RecordKind::ConversionRule, 40000101);
    std::vector<std::uint8_t> body(ReadRecordBody(number).data(),
                                   ReadRecordBody(number).data() + 64);
    PutU32(body, 4, 0xFFFFFFFFu);
    PutI32(body, 8, 1000);
    number->SetBody(std::move(body));
    M_TAG* powerCompany = book->CreateNamedRecord(u"電力会社", RecordKind::ConversionRule, 1);

    EXPECT_EQ(book->Shops().BuildConversionRuleList(), 3);
    EXPECT_TRUE(book->Shops().ConversionRulesBuilt());
    EXPECT_EQ(book->Shops().ConversionRuleList().Get(1), power);
    EXPECT_EQ(book->Shops().ConversionRuleList().Get(3), powerCompany);

    EXPECT_EQ(book->Shops().FindConversionRule(u"電力", 0), power);
    EXPECT_EQ(book->Shops().FindConversionRule(u"電力会社", 0), powerCompany);
    EXPECT_EQ(book->Shops().FindConversionRule(u"電", 0), nullptr);
    EXPECT_EQ(book->Shops().FindConversionRule(u"電力", 1000), number);
    EXPECT_EQ(book->Shops().FindConversionRule(u"", 999), nullptr);
    EXPECT_EQ(book->Shops().FindConversionRule(u"", 0), nullptr);

    // A rule moved first is found first and listed first once rebuilt.
    M_TAG* again = book->CreateNamedRecord(u"電力", RecordKind::ConversionRule, 2);
    // FindConversionRule sees the new order at once, while ConversionRuleList shows it only after
    // a rebuild.
    book->ResortRecordFirst(again);
    EXPECT_EQ(book->Shops().FindConversionRule(u"電力", 0), again);
    EXPECT_EQ(book->Shops().BuildConversionRuleList(), 4);
    EXPECT_EQ(book->Shops().ConversionRuleList().Get(1), again);
}

TEST_F(ShopsTest, NamedRecordTextAndValue) {
    // The second title: the first holds slot 0, which no id names.
    M_TAG* title = book->GetRecordArray(RecordKind::MailTitle).at(1);
    // Given a value of 0, byte 60 reads 4 and value stays 0. Given 74, both hold 74. A title keeps
    // 25 units, not the 20 a shop keeps.
    EXPECT_EQ(book->Shops().SetRecordText(title, u"abc", 0), title);
    EXPECT_EQ(BookShops::GetRecordText(title), u"abc");
    EXPECT_EQ(GetI32(Body(title), 60), 4);
    EXPECT_EQ(title->value, 0);
    EXPECT_EQ(GetU16(Body(title), 10), 0u); // the old, longer text is cleared

    EXPECT_EQ(book->Shops().SetRecordText(title, std::u16string(30, u'z'), 74), title);
    EXPECT_EQ(BookShops::GetRecordText(title), std::u16string(25, u'z'));
    EXPECT_EQ(GetI32(Body(title), 60), 74);
    EXPECT_EQ(title->value, 74);
    EXPECT_NE(title->flags & kTagDirty, 0);

    const std::int32_t id = title->id;
    // Setting an empty text frees the record and returns nullptr. Its id then names nothing, so a
    // later set also gives nullptr.
    EXPECT_EQ(book->Shops().SetStringById(id, u"", RecordKind::MailTitle, 0), nullptr);
    EXPECT_TRUE(title->IsFree());
    EXPECT_EQ(book->Shops().SetStringById(id, u"x", RecordKind::MailTitle, 0), nullptr);
    EXPECT_EQ(book->Shops().SetRecordText(nullptr, u"x", 0), nullptr);
}

TEST_F(ShopsTest, StringTextIsItsFirstBlock) {
    const std::u16string text(40, u'm');
    M_TAG* string = book->CreateString(text);
    M_TAG* shortOne = book->CreateString(u"メモ");
    // Only the first 26 units of a 40-unit string are returned. An id that is not a string gives
    // an empty text.
    EXPECT_EQ(book->Shops().GetStringText(string->id), text.substr(0, 26));
    EXPECT_EQ(book->Shops().GetStringText(shortOne->id), u"メモ");
    EXPECT_EQ(book->Shops().GetStringText(book->Shops().TagArray()[0]->id), u"");

    EXPECT_EQ(book->Shops().SetStringById(shortOne->id, u"新しいメモ", 0, 0), shortOne);
    EXPECT_EQ(book->Shops().GetStringText(shortOne->id), u"新しいメモ");
}

} // namespace
} // namespace zl
