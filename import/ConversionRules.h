#pragma once

#include "import/StatementReaders.h"
#include "store/book/BookShops.h"
#include "store/format/ConversionRuleBody.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

class dzCARGO;
class M_TAG;
class TNode;

// Whether the row's description or amount matches the rule and its
// direction is one the rule covers. The book's rules apply in list order;
// the first that matches wins.
bool RuleMatches(const ConversionRule& rule, const BankData& row);

// Gives every row whose item is not fixed its item: the first matching rule
// whose item still exists (with the rule's settle flag, the row's
// ReconcileItemId); else the user's own item named as the description (when
// its class fits the direction); else the top of the income items for a
// deposit and "その他" for any other row.
void ApplyConversionRules(dzCARGO& book, std::vector<StatementRow>& rows);

// The rules a book gets when it has none: utilities, taxes, fees and
// interest by their item names, and the cash withdrawals (ＡＴＭ, ATM) on the
// cash account's own item. A rule whose item is missing is left out. The
// number made.
int AddDefaultConversionRules(dzCARGO& book, M_TAG* cashAccount);

// What the rule editor hands back.
struct RuleChoice {
    bool isNumber = false;
    std::u16string text;
    std::int32_t amount = 0;
    std::uint16_t direction = 0; // the mask
    bool settle = false;
    TNode* item = nullptr;
    bool rowOnly = false; // the item is for the row alone: no rule is made
};

// The outcome of saving a choice: the rule made or changed (null when none
// was), and the message that refused it.
struct RuleSaveResult {
    M_TAG* rule = nullptr;
    std::u16string refusal;
};

// Saves the editor's choice. Editing a rule (`editing`): refused when
// another rule has the same text or amount. From a row: the row takes the
// item (fixed when row-only, then no rule is made). A new rule takes an
// existing one of the same text or amount, else is created; either way it
// goes first, so it is applied first. `heldItem` is the item the rule had
// before; its usage is recomputed when it changed.
RuleSaveResult SaveConversionRule(dzCARGO& book, M_TAG* editing, BankData* row,
                                  const RuleChoice& choice, TNode* heldItem);

// The list dialog's condition text: "出金文字", "入出金金額", ...
std::u16string RuleConditionText(const ConversionRule& rule);
// The matched text, or the amount as a whole number.
std::u16string RuleWordText(const ConversionRule& rule);

} // namespace zl
