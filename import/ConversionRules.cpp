// Item-conversion rules: their body, matching statement rows, the default
// rules and saving what the rule editor chose.
#include "import/ConversionRules.h"

#include "lib/ByteOrder.h"
#include "lib/MString.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <array>
#include <string>

namespace zl {
namespace {

// The item given to a deposit when no rule matches and no item of the same name can take the row.
constexpr std::int32_t kIncomeTopId = 40'000'008;
// The item given to withdrawals, and to rows with neither direction, when nothing else applies.
constexpr std::u16string_view kOtherItemName = u"その他";
// Compared with TNode::Kind() to keep an income-class item from taking a withdrawal.
constexpr int kExpenseClass = 0;
// Compared with TNode::Kind() to keep an expense-class item from taking a deposit.
constexpr int kIncomeClass = 1;

// One rule that AddDefaultConversionRules seeds. An empty itemName stands for the cash account's
// item, so these rules need a cash account.
struct DefaultRule {
    std::u16string_view text;
    std::uint16_t mask;
    std::u16string_view itemName; // empty: the cash account's own item
};

// clang-format off
constexpr std::array<DefaultRule, 8> kDefaultRules{{
    {u"電力", ConversionRule::kWithdrawals, u"電気代"},
    {u"ガス", ConversionRule::kWithdrawals, u"ガス代"},
    {u"水道", ConversionRule::kWithdrawals, u"水道代"},
    {u"税", ConversionRule::kWithdrawals, u"税金"},
    {u"手数料", ConversionRule::kWithdrawals, u"各種手数料"},
    {u"利息", ConversionRule::kDeposits, u"利息"},
    {u"ＡＴＭ", ConversionRule::kBoth, u""},
    {u"ATM", ConversionRule::kBoth, u""},
}};
// clang-format on

std::u16string CutRuleText(std::u16string_view text) {
    // Every comparison and every stored text goes through this same cut, so a long choice still
    // matches a rule saved from that same long text.
    return std::u16string(WideCopyLimited(text, ConversionRule::kTextUnits));
}

// Widens the ASCII digits one unit at a time, which is exact for digits and the minus sign: -250
// becomes u"-250".
std::u16string NumberText(std::int64_t value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

// Walks the records of the conversion-rule kind in record order and drops the freed ones.
std::vector<M_TAG*> RuleRecords(dzCARGO& book) {
    std::vector<M_TAG*> rules;
    for (M_TAG* r = book.Records().FindFirstOfKind(RecordKind::ConversionRule); r != nullptr;
         r = book.Records().FindNextOfKind(RecordKind::ConversionRule, r)) {
        if (!r->IsFree())
            rules.push_back(r);
    }
    return rules;
}

// A rule other than `except` with the same amount (number rule) or text.
M_TAG* FindSameRule(dzCARGO& book, const RuleChoice& choice, const M_TAG* except) {
    // The text is cut once, up front, to match how stored rule texts were cut.
    const std::u16string text = CutRuleText(choice.text);
    for (M_TAG* record : RuleRecords(book)) {
        const std::optional<ConversionRule> rule = ReadConversionRule(record);
        // Records that do not parse are skipped. A number rule is never the same as a text rule,
        // even when the amount's digits equal the text.
        if (record == except || !rule || rule->isNumber != choice.isNumber)
            continue;
        if (choice.isNumber ? rule->amount == choice.amount : rule->text == text)
            return record;
    }
    return nullptr;
}

// First tries a user item named exactly like the description, unless its class is the opposite of
// the row's direction. Rows with neither direction are never refused. Then deposits get the income
// top item and all other rows get その他. Either lookup can come back null.
TNode* FallbackItem(dzCARGO& book, const BankData& row) {
    if (TNode* own = book.ItemNames().FindUserItemByName(row.Description.View())) {
        const bool refused =
            (row.Direction == BankData::kWithdrawal && own->Kind() == kIncomeClass) ||
            (row.Direction == BankData::kDeposit && own->Kind() == kExpenseClass);
        if (!refused)
            return own;
    }
    if (row.Direction == BankData::kDeposit)
        return book.ItemTree().FindById(kIncomeTopId);
    return book.ItemTree().FindByText(kOtherItemName);
}

// The first rule in list order that matches and whose item still exists wins. A rule whose item is
// gone is passed over for the next one. With no match, the reconcile id is cleared and the
// fallback item is used.
void ApplyToRow(dzCARGO& book, const std::vector<ConversionRule>& rules, BankData& row) {
    for (const ConversionRule& rule : rules) {
        if (!RuleMatches(rule, row))
            continue;
        if (TNode* item = book.ItemTree().FindById(rule.itemId)) {
            row.Item = item;
            row.ReconcileItemId = rule.settle ? static_cast<std::uint32_t>(item->id) : 0;
            return;
        }
    }
    row.ReconcileItemId = 0;
    row.Item = FallbackItem(book, row);
}

} // namespace

// A row with neither direction (0) matches no rule. A number rule needs an amount exactly equal to
// the row's magnitude, and a text rule needs its text somewhere inside the description. An empty
// text rule never matches.
bool RuleMatches(const ConversionRule& rule, const BankData& row) {
    if ((rule.mask & row.Direction) == 0)
        return false;
    if (rule.isNumber)
        return rule.amount == row.Amount;
    return !rule.text.empty() &&
           row.Description.View().find(rule.text) != std::u16string_view::npos;
}

// Does nothing for an empty list, not even rebuilding the rule list. Rows whose item was fixed by
// hand keep it.
void ApplyConversionRules(dzCARGO& book, std::vector<StatementRow>& rows) {
    if (rows.empty())
        return;
    // Built afresh: it is quick, and the list never lags behind the book.
    book.Shops().BuildConversionRuleList();
    std::vector<ConversionRule> rules;
    const ListTbl& list = book.Shops().ConversionRuleList();
    // The list is 1-based: indexes run from 1 through Count().
    for (int i = 1; i <= list.Count(); ++i) {
        if (std::optional<ConversionRule> rule = ReadConversionRule(list.Get(i)))
            rules.push_back(std::move(*rule));
    }
    for (StatementRow& row : rows) {
        if (row.data.ManualItem == 0)
            ApplyToRow(book, rules, row.data);
    }
}

// Returns how many rules were made. A rule is skipped when its item is not found or its record
// cannot be created. With a null cash account, or one without a body, both ATM rules are skipped.
int AddDefaultConversionRules(dzCARGO& book, M_TAG* cashAccount) {
    const dzCARGO::ChangeScope scope(book);
    TNode* cashItem = nullptr;
    if (cashAccount != nullptr) {
        if (std::optional<AccountBody> account = book.Accounts().GetAccountBody(cashAccount->id))
            cashItem = book.ItemTree().FindById(account->itemId);
    }
    int made = 0;
    for (const DefaultRule& row : kDefaultRules) {
        TNode* item = row.itemName.empty() ? cashItem : book.ItemTree().FindByText(row.itemName);
        if (item == nullptr)
            continue;
        M_TAG* record = book.CreateNamedRecord(row.text, RecordKind::ConversionRule, item->id);
        if (record == nullptr)
            continue;
        ConversionRule rule;
        rule.text = std::u16string(row.text);
        rule.mask = row.mask;
        rule.itemId = item->id;
        WriteConversionRule(book, record, rule);
        // Each made rule adds kRuleUsage to its item's usage.
        item->AddUsage(ConversionRule::kRuleUsage);
        ++made;
    }
    book.Shops().BuildConversionRuleList();
    return made;
}

// With no chosen item, it returns an empty result: no rule and no refusal. When editing, it
// refuses if another rule has the same word, and otherwise rewrites the edited record in place.
// For a new rule, it updates the row, reuses or creates the record and moves it to the front.
RuleSaveResult SaveConversionRule(dzCARGO& book, M_TAG* editing, BankData* row,
                                  const RuleChoice& choice, TNode* heldItem) {
    const dzCARGO::ChangeScope scope(book);
    RuleSaveResult result;
    if (choice.item == nullptr)
        return result;
    M_TAG* record = editing;
    if (editing != nullptr) {
        if (M_TAG* other = FindSameRule(book, choice, editing)) {
            const std::optional<ConversionRule> rule = ReadConversionRule(other);
            TNode* otherItem = rule ? book.ItemTree().FindById(rule->itemId) : nullptr;
            result.refusal =
                u"既に変換条件があります。\n\n　変換する語句: " +
                (choice.isNumber ? NumberText(choice.amount) : CutRuleText(choice.text)) +
                u"\n　変換する品名: " +
                (otherItem != nullptr ? otherItem->Text().Str() : u"(品名不明)");
            return result;
        }
    } else {
        // A new record is needed only when the choice is not row-only and no rule has the same
        // word. Only then is the book's capacity checked, so reusing a rule or fixing a single row
        // still works in a full book.
        const bool makesRule =
            !(row != nullptr && choice.rowOnly) && FindSameRule(book, choice, nullptr) == nullptr;
        if (makesRule && !book.Records().CanTakeRecord()) {
            result.refusal = std::u16string(kBookFullMessage); // the row stays as it was
            return result;
        }
        if (row != nullptr) {
            row->ReconcileItemId = 0;
            // A row-only choice fixes the row's item and sets ManualItem, so later rule passes
            // skip the row. No rule is written.
            if (choice.rowOnly) {
                row->ManualItem = 1;
                row->Item = choice.item;
                return result;
            }
            row->ManualItem = 0;
            if (choice.settle)
                row->ReconcileItemId = static_cast<std::uint32_t>(choice.item->id);
        }
        // An existing rule with the same word is reused and overwritten with the new choice,
        // rather than duplicated.
        record = FindSameRule(book, choice, nullptr);
        if (record == nullptr) {
            record = book.CreateNamedRecord(choice.isNumber ? NumberText(choice.amount)
                                                            : CutRuleText(choice.text),
                                            RecordKind::ConversionRule, choice.item->id);
            if (record == nullptr)
                return result;
        }
        // The rule just chosen is to decide before any older one.
        book.ResortRecordFirst(record);
    }
    // The body is built entirely from the choice: a number rule stores empty text, and a text rule
    // stores amount 0.
    ConversionRule rule;
    rule.isNumber = choice.isNumber;
    rule.text = choice.isNumber ? std::u16string() : CutRuleText(choice.text);
    rule.amount = choice.isNumber ? choice.amount : 0;
    rule.mask = choice.direction;
    rule.settle = choice.settle;
    rule.itemId = choice.item->id;
    WriteConversionRule(book, record, rule);
    choice.item->AddUsage(ConversionRule::kRuleUsage);
    // When the previously held item differs from the chosen one, its usage is updated with false.
    if (heldItem != nullptr && heldItem != choice.item)
        book.ItemNames().UpdateItemUsage(heldItem, false);
    // Rebuilt so that the list shows the new body and order right away.
    book.Shops().BuildConversionRuleList();
    result.rule = record;
    return result;
}

// kWithdrawals gives 出金 and kDeposits gives 入金; any other mask, kBoth included, gives 入出金. Then 金額
// or 文字 is appended for number or text, so a deposit text rule reads 入金文字.
std::u16string RuleConditionText(const ConversionRule& rule) {
    std::u16string text;
    switch (rule.mask) {
    case ConversionRule::kWithdrawals:
        text = u"出金";
        break;
    case ConversionRule::kDeposits:
        text = u"入金";
        break;
    default:
        text = u"入出金";
        break;
    }
    return text + (rule.isNumber ? u"金額" : u"文字");
}

// Number rules show their amount as decimal digits; text rules show their stored, already cut
// text.
std::u16string RuleWordText(const ConversionRule& rule) {
    return rule.isNumber ? NumberText(rule.amount) : rule.text;
}

} // namespace zl
