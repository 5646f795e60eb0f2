/*
 * Checks how conversion rules give items to statement rows: the order rules are tried in,
 * direction masks, number rules with settling, fallback items, and the user's own item names. The
 * fixture book's rules are written straight as ConversionRule records and the shop rule list is
 * rebuilt after each one. Other tests go through SaveConversionRule and cover a new rule going
 * first, an equal text being reused, text cut to 25 units, refused edits and choices for one row
 * only. A final test takes the rules through an exported book text into a new book and compares
 * what statements get in both books.
 */
#include "import/ConversionRules.h"
#include "lib/Tree.h"
#include "store/book/TextExport.h"
#include "store/book/TextImport.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "tests/store/NewBookFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

namespace zl {
namespace {

using test::Utf8;

// kIncomeTop is the item a deposit row ends up with when nothing matches, as the cases below
// expect.
constexpr std::int32_t kPower = 40001401; // 電気代
constexpr std::int32_t kGas = 40001402;   // ガス代
constexpr std::int32_t kIncomeTop = 40000008;

class ConversionRulesTest : public test::NewBookTest {
protected:
    // A number rule (nonzero amount) is stored under the name "#", and its text is left for
    // matching. The record's value is the item id. The rule list is rebuilt so the next
    // ApplyConversionRules sees the new rule.
    M_TAG* AddRule(std::u16string_view text, std::uint16_t mask, std::int32_t item,
                   bool settle = false, std::int32_t amount = 0) {
        M_TAG* record =
            book.CreateNamedRecord(amount != 0 ? u"#" : text, RecordKind::ConversionRule, item);
        ConversionRule rule;
        rule.isNumber = amount != 0;
        rule.text = std::u16string(text);
        rule.amount = amount;
        rule.mask = mask;
        rule.settle = settle;
        rule.itemId = item;
        WriteConversionRule(book, record, rule);
        book.Shops().BuildConversionRuleList();
        return record;
    }
    static StatementRow Row(std::u16string_view description, std::uint32_t direction,
                            std::int32_t amount = 500) {
        StatementRow row;
        row.data.State = BankData::kMarked;
        row.data.Description = MString(description);
        row.data.Direction = direction;
        row.data.Amount = amount;
        return row;
    }
    // "(none)" stands in for a missing item, so failure messages still print something.
    std::u16string ItemOf(const StatementRow& row) {
        return row.data.Item != nullptr ? row.data.Item->Text().Str() : u"(none)";
    }
    std::int32_t ItemIdOf(const StatementRow& row) {
        return row.data.Item != nullptr ? row.data.Item->id : 0;
    }
    // If the id is not in the tree, item is null.
    RuleChoice Choice(std::u16string_view text, std::uint16_t direction, std::int32_t item) {
        RuleChoice choice;
        choice.text = std::u16string(text);
        choice.direction = direction;
        choice.item = book.ItemTree().FindById(item);
        return choice;
    }
    // The rule list is 1-based, so it is read from 1 to Count inclusive.
    std::vector<M_TAG*> Rules() {
        book.Shops().BuildConversionRuleList();
        std::vector<M_TAG*> rules;
        for (int i = 1; i <= book.Shops().ConversionRuleList().Count(); ++i)
            rules.push_back(book.Shops().ConversionRuleList().Get(i));
        return rules;
    }
};

TEST_F(ConversionRulesTest, RowsTakeTheFirstRuleThatMatchesTheirDirectionElseAFallback) {
    AddRule(u"電力", ConversionRule::kWithdrawals, kPower);
    AddRule(u"電力会社", ConversionRule::kWithdrawals, kGas);
    AddRule(u"利息", ConversionRule::kDeposits, 40001107);
    // No item has this id, so the rule cannot give one.
    AddRule(u"消えた", ConversionRule::kBoth, 49'999'999); // its item is gone
    // A number rule for 1000 on withdrawals with settle set: a match also sets ReconcileItemId.
    AddRule(u"", ConversionRule::kWithdrawals, kGas, true, 1000);
    struct Case {
        std::u16string_view description;
        std::uint32_t direction;
        std::int32_t amount;
        std::int32_t item;
        std::uint32_t reconcile;
    };
    // その他 is where a withdrawal row with no match ends up.
    const std::int32_t other = book.ItemTree().FindByText(u"その他")->id;
    // clang-format off
    const Case cases[] = {
        {u"東京電力会社", BankData::kWithdrawal, 500, kPower, 0},
        {u"利息", BankData::kWithdrawal, 500, other, 0},         // the rule takes deposits only
        {u"利息", BankData::kDeposit, 500, 40001107, 0},
        {u"何か", BankData::kWithdrawal, 1000, kGas, kGas},        // number rule, settle flag
        {u"何か", BankData::kDeposit, 1000, kIncomeTop, 0},        // not in the rule's direction
        {u"消えた", BankData::kWithdrawal, 500, other, 0},
    };
    // clang-format on
    std::vector<StatementRow> rows;
    for (const Case& c : cases)
        rows.push_back(Row(c.description, c.direction, c.amount));
    // Rows are filled in place, so the same indices line up with the cases.
    ApplyConversionRules(book, rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(Utf8(cases[i].description) + " row " + std::to_string(i));
        EXPECT_EQ(ItemIdOf(rows[i]), cases[i].item) << Utf8(ItemOf(rows[i]));
        EXPECT_EQ(rows[i].data.ReconcileItemId, cases[i].reconcile);
    }
}

TEST_F(ConversionRulesTest, AUserItemNamedAsTheRowMustFitItsDirection) {
    // A user item whose name is exactly the row's description is picked without any rule.
    TNode* own =
        book.ItemNames().CreateProvisionalItem(u"町内会費", 0); // an expense item of the user's
    ASSERT_NE(own, nullptr);
    std::vector<StatementRow> rows{Row(u"町内会費", BankData::kWithdrawal),
                                   Row(u"町内会費", BankData::kDeposit)};
    ApplyConversionRules(book, rows);
    EXPECT_EQ(rows[0].data.Item, own);
    // The expense item does not fit a deposit, so that row falls back to kIncomeTop.
    EXPECT_EQ(ItemIdOf(rows[1]), kIncomeTop);
}

TEST_F(ConversionRulesTest, ARowWithItsItemFixedKeepsIt) {
    AddRule(u"電力", ConversionRule::kWithdrawals, kPower);
    std::vector<StatementRow> rows{Row(u"電力", BankData::kWithdrawal)};
    // ManualItem marks the item as fixed, so the matching 電力 rule does not replace kGas.
    rows[0].data.ManualItem = 1;
    rows[0].data.Item = book.ItemTree().FindById(kGas);
    ApplyConversionRules(book, rows);
    EXPECT_EQ(ItemIdOf(rows[0]), kGas);
}

TEST_F(ConversionRulesTest, ABookGetsTheDefaultRulesWhoseItemsItHas) {
    // After the rename there is no item named 税金, and, as the test's name says, the default rule
    // that needs it is left out, so seven rules are added.
    book.ItemTree().FindByText(u"税金")->SetText(u"租税");
    EXPECT_EQ(AddDefaultConversionRules(book, cash), 7);
    const std::vector<M_TAG*> rules = Rules();
    ASSERT_EQ(rules.size(), 7u);
    const ConversionRule first = *ReadConversionRule(rules[0]);
    EXPECT_EQ(first.text, u"電力");
    EXPECT_EQ(first.mask, ConversionRule::kWithdrawals);
    EXPECT_EQ(first.itemId, kPower);
    const ConversionRule atm = *ReadConversionRule(rules[6]);
    EXPECT_EQ(atm.text, u"ATM");
    EXPECT_EQ(atm.mask, ConversionRule::kBoth);
    // The ATM rule points at the cash account's item, which is the account record's value, and the
    // rule record's value carries the same id.
    EXPECT_EQ(atm.itemId, cash->value);
    EXPECT_EQ(rules[6]->value, cash->value);
}

TEST_F(ConversionRulesTest, ANewRuleGoesFirstAndAnEqualOneIsTakenNotDoubled) {
    M_TAG* power = AddRule(u"電力", ConversionRule::kWithdrawals, kPower);
    M_TAG* gas = AddRule(u"ガス", ConversionRule::kWithdrawals, kGas);
    RuleChoice choice = Choice(u"ガス", ConversionRule::kBoth, kPower);
    // The text ガス equals an existing rule's, so that record is updated (item kPower, both
    // directions) and moved to the front, not added a second time.
    EXPECT_EQ(SaveConversionRule(book, nullptr, nullptr, choice, nullptr).rule, gas);
    EXPECT_EQ(Rules(), (std::vector<M_TAG*>{gas, power}));
    EXPECT_EQ(ReadConversionRule(gas)->itemId, kPower);
    EXPECT_EQ(ReadConversionRule(gas)->mask, ConversionRule::kBoth);

    // The 30-unit text is stored cut to its first 25 units, あ through の.
    choice.text = u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ"; // 30 units
    M_TAG* longRule = SaveConversionRule(book, nullptr, nullptr, choice, nullptr).rule;
    ASSERT_NE(longRule, nullptr);
    EXPECT_EQ(ReadConversionRule(longRule)->text, choice.text.substr(0, 25));
    // The same long text again finds the cut rule.
    EXPECT_EQ(SaveConversionRule(book, nullptr, nullptr, choice, nullptr).rule, longRule);
    EXPECT_EQ(Rules().size(), 3u);
    // The row's description holds the 25-unit cut text between two x characters, so the long rule
    // matches and gives kPower.
    std::vector<StatementRow> rows{
        Row(u"xあいうえおかきくけこさしすせそたちつてとなにぬねのx", BankData::kWithdrawal)};
    ApplyConversionRules(book, rows);
    EXPECT_EQ(ItemIdOf(rows[0]), kPower);
}

TEST_F(ConversionRulesTest, EditingToAnotherRulesTextIsRefusedButKeepingItsOwnIsNot) {
    M_TAG* power = AddRule(u"電力", ConversionRule::kWithdrawals, kPower);
    AddRule(u"ガス", ConversionRule::kWithdrawals, kGas);
    RuleChoice choice = Choice(u"ガス", 1, kPower);
    // Editing the 電力 rule to the text ガス clashes with the other rule: no rule is returned, the
    // refusal names that rule's word and its item ガス代, and 電力 is left as it was.
    const RuleSaveResult refused = SaveConversionRule(book, power, nullptr, choice, nullptr);
    EXPECT_EQ(refused.rule, nullptr);
    EXPECT_EQ(refused.refusal,
              u"既に変換条件があります。\n\n　変換する語句: ガス\n　変換する品名: ガス代");
    EXPECT_EQ(ReadConversionRule(power)->text, u"電力");

    // Keeping the rule's own text is no clash, so the settle change is saved.
    choice.text = u"電力";
    choice.settle = true;
    EXPECT_EQ(SaveConversionRule(book, power, nullptr, choice, nullptr).rule, power);
    EXPECT_TRUE(ReadConversionRule(power)->settle);
}

TEST_F(ConversionRulesTest, AChoiceForTheRowAloneFixesTheRowAndMakesNoRule) {
    StatementRow row = Row(u"電力", BankData::kWithdrawal);
    row.data.ReconcileItemId = kPower;
    RuleChoice choice = Choice(u"電力", 1, kGas);
    choice.rowOnly = true;
    // A choice for the row alone writes no rule: the row is marked manual, takes kGas, and loses
    // the reconcile item it had.
    EXPECT_EQ(SaveConversionRule(book, nullptr, &row.data, choice, nullptr).rule, nullptr);
    EXPECT_EQ(row.data.ManualItem, 1u);
    EXPECT_EQ(ItemIdOf(row), kGas);
    EXPECT_EQ(row.data.ReconcileItemId, 0u);
    EXPECT_TRUE(Rules().empty());

    choice.rowOnly = false;
    choice.settle = true;
    // As a saved rule with settle, the row goes back to automatic and the rule's item becomes the
    // reconcile item.
    ASSERT_NE(SaveConversionRule(book, nullptr, &row.data, choice, nullptr).rule, nullptr);
    EXPECT_EQ(row.data.ManualItem, 0u);
    EXPECT_EQ(row.data.ReconcileItemId, static_cast<std::uint32_t>(kGas));
}

// A rule as the statement import reads it, its item by name.
using RuleSeen = std::tuple<bool, std::u16string, std::int32_t, std::uint16_t, std::u16string>;

// Items are given by name, not id, so rules from two books with different ids can be compared.
std::vector<RuleSeen> RulesSeen(dzCARGO& book) {
    std::vector<RuleSeen> seen;
    book.Shops().BuildConversionRuleList();
    for (int i = 1; i <= book.Shops().ConversionRuleList().Count(); ++i) {
        const ConversionRule rule = *ReadConversionRule(book.Shops().ConversionRuleList().Get(i));
        const TNode* item = book.ItemTree().FindById(rule.itemId);
        seen.emplace_back(rule.isNumber, rule.text, rule.amount, rule.mask,
                          item != nullptr ? item->Text().Str() : u"(none)");
    }
    return seen;
}

// Text and number rules on expense, income, private and account items, in
// one direction or both, through the book's text into a new book: each
// comes back in its place with its item marked as used by a rule, and a
// statement then takes the same items; a rule whose item is gone is left out.
TEST_F(ConversionRulesTest, TheRulesComeBackWholeThroughTheBooksText) {
    TNode* catFood =
        book.ItemTree().AddNewChild(book.ItemTree().FindByText(u"食料品"), u"猫のえさ");
    ASSERT_NE(catFood, nullptr);
    // The new item is stored as a record so that the export includes it.
    book.ItemNames().StoreItemRecord(catFood);
    const std::int32_t cashItem = book.Accounts().GetAccountBody(cash->id)->itemId;
    const std::int32_t bankItem = book.Accounts().GetAccountBody(bank->id)->itemId;
    AddRule(u"電力", ConversionRule::kWithdrawals, kPower);
    AddRule(u"", ConversionRule::kDeposits, 40001107, false, 1000); // 利息
    AddRule(u"ペット", ConversionRule::kWithdrawals, catFood->id);
    AddRule(u"ATM", ConversionRule::kBoth, cashItem);
    AddRule(u"", ConversionRule::kDeposits, bankItem, false, 30000);
    AddRule(u"消えた", ConversionRule::kBoth, 49'999'999);
    std::vector<RuleSeen> expected = RulesSeen(book);
    // pop_back drops the last listed rule, which the test expects to be the 消えた rule; that rule is
    // then left out of the copy.
    expected.pop_back();

    const std::u16string text = dir.File(u"book.txt");
    // Both export and import return an empty string on success and a message otherwise.
    ASSERT_EQ(ExportBookText(book, text), u"");
    std::filesystem::create_directories(std::filesystem::path(dir.File(u"copy")));
    const std::u16string copyPath = dir.File(u"copy/book.dvb");
    ASSERT_EQ(Utf8(ImportIntoNewBook(text, copyPath, u"")), "");
    dzCARGO copy;
    ASSERT_EQ(copy.Open(MString(copyPath)), 1);
    ASSERT_TRUE(copy.LoadBook());
    EXPECT_EQ(RulesSeen(copy), expected);
    for (const RuleSeen& rule : RulesSeen(copy)) {
        const TNode* item = copy.ItemTree().FindByText(std::get<4>(rule));
        ASSERT_NE(item, nullptr);
        // Each restored rule's item has the kRuleUsage bit set.
        EXPECT_EQ(item->usage & ConversionRule::kRuleUsage, ConversionRule::kRuleUsage)
            << Utf8(std::get<4>(rule));
    }

    // A lambda gives two identical fresh sets of rows, one for each book.
    auto rows = [] {
        return std::vector<StatementRow>{
            Row(u"東京電力", BankData::kWithdrawal),       Row(u"利息", BankData::kDeposit, 1000),
            Row(u"ペットショップ", BankData::kWithdrawal), Row(u"ATM引出", BankData::kWithdrawal),
            Row(u"ATM預入", BankData::kDeposit),           Row(u"振込", BankData::kDeposit, 30000),
            Row(u"振込", BankData::kWithdrawal, 30000)};
    };
    std::vector<StatementRow> original = rows();
    std::vector<StatementRow> restored = rows();
    ApplyConversionRules(book, original);
    ApplyConversionRules(copy, restored);
    for (std::size_t i = 0; i < original.size(); ++i)
        EXPECT_EQ(Utf8(ItemOf(restored[i])), Utf8(ItemOf(original[i]))) << i;
    EXPECT_EQ(ItemOf(restored[2]), u"猫のえさ");
    // The 30000 rule takes deposits only, so the withdrawal of 30000 must not get the bank item
    // that the deposit got.
    EXPECT_NE(ItemOf(restored[6]), ItemOf(restored[5])) << "a deposit rule takes no withdrawal";
    copy.Close();
}

TEST(ConversionRuleTextTest, ConditionAndWord) {
    ConversionRule rule;
    rule.isNumber = true;
    rule.amount = 1200;
    rule.mask = 3;
    EXPECT_EQ(RuleConditionText(rule), u"入出金金額");
    // A number rule's word is its amount written out in decimal; a text rule's word is its text.
    EXPECT_EQ(RuleWordText(rule), u"1200");
    rule = ConversionRule();
    rule.text = u"電力";
    rule.mask = 1;
    EXPECT_EQ(RuleConditionText(rule), u"出金文字");
    EXPECT_EQ(RuleWordText(rule), u"電力");
}

} // namespace
} // namespace zl
