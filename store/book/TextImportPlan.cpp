#include "store/book/TextImportPlan.h"

#include "lib/MString.h"
#include "lib/Prompts.h"
#include "store/book/BookShops.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/RecordKind.h"

#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zl::text_import {

namespace {

// A question names its parts in this many lines at most (the lines between
// them counted) and counts the rest, so that its box stays within the screen
// at the large font: the parts run to several lines each.
constexpr std::size_t kNamedLinesAtMost = 15;

std::size_t LineCount(std::u16string_view text) {
    return 1 + static_cast<std::size_t>(std::ranges::count(text, u'\n'));
}

} // namespace

// The parts joined by the separator, as many as fit kNamedLinesAtMost (one
// at least), the others counted in the unit.
std::u16string NamedParts(const std::vector<std::u16string>& parts, std::u16string_view separator,
                          std::u16string_view unit) {
    const std::size_t linesBetween = LineCount(separator) - 2;
    std::u16string text;
    std::size_t named = 0;
    std::size_t lines = 0;
    for (; named < parts.size(); ++named) {
        const std::size_t more = LineCount(parts[named]) + (named != 0 ? linesBetween : 0);
        if (named != 0 && lines + more > kNamedLinesAtMost)
            break;
        if (named != 0)
            text += separator;
        text += parts[named];
        lines += more;
    }
    if (named < parts.size())
        text.append(separator)
            .append(u"ほか")
            .append(Number(static_cast<std::int64_t>(parts.size() - named)))
            .append(unit);
    return text;
}

constexpr std::u16string_view kAccountNoticeTail =
    u"この口座は、あとで変更することができます。\n\n(参考)\n"
    u"環境設定ページの［口座の管理］で、口座名の編集や口座の「付け替え」ができます。\n"
    u"　※口座名の編集をするには、口座名をダブルクリックしてください。\n"
    u"　※口座の「付け替え」をするには、付け替えたい口座を付け替え先口座にドロップしてください。\n";

// The kind of account an account line's word names; any other word is the
// group of a savings account.
std::int32_t AccountKindOfWord(std::u16string_view word) {
    static constexpr std::array<std::pair<std::u16string_view, std::int32_t>, 4> kWords{
        {{u"現金口座", RecordKind::CashAccount},
         {u"電子口座", RecordKind::ElectronicMoneyAccount},
         {u"預金口座", RecordKind::BankAccount},
         {u"信販口座", RecordKind::CreditCardAccount}}};
    for (const auto& [text, kind] : kWords)
        if (text == word)
            return kind;
    return RecordKind::SavingsAccount;
}

AccountToMake AccountToMakeOf(std::u16string_view word, std::int32_t transferItemId) {
    const std::int32_t kind = AccountKindOfWord(word);
    if (kind != RecordKind::SavingsAccount)
        return {kind, 0, std::nullopt};
    if (transferItemId > 0)
        return {kind, transferItemId, std::nullopt};
    return {kind, 0, std::u16string(word)};
}

namespace {

// The accounts a text's lines make, in the order they make them: an account
// line's own account, and for an entry or fixed charge naming an account the
// book lacks, a bank account of the name (unless it names an item that is no
// account's), else "仮登録の口座".
class AccountPlan {
public:
    explicit AccountPlan(dzCARGO& book) : book_(book) {}

    // Whether the account line goes to "仮登録の口座"; the reason when the
    // account it names cannot be made.
    std::optional<std::u16string> TakeAccountLine(const TextLine& line, bool& toProvisional) {
        toProvisional = false;
        const std::u16string_view name = line.Field(1);
        if (Has(name))
            return std::nullopt;
        const std::u16string_view word = line.Field(0);
        const std::int32_t itemId = book_.Accounts().FindTransferItemId(name);
        if (AccountKindOfWord(word) != RecordKind::SavingsAccount && itemId < 0) {
            toProvisional = true;
            return NeedProvisional();
        }
        const AccountToMake account = AccountToMakeOf(word, itemId);
        if (!book_.Accounts().CanCreateAccount(name, account.kind, account.itemId, account.Group()))
            return u"この口座は作成できません。口座の種類（" + std::u16string(word) +
                   u"）の下に口座を作成できる"
                   u"品名がありません。";
        made_.insert(AccountNameOf(name));
        return std::nullopt;
    }

    // Whether an entry or fixed charge naming the account goes to
    // "仮登録の口座"; the reason when even that cannot be made.
    std::optional<std::u16string> TakeLedgerLine(std::u16string_view name, bool& toProvisional) {
        toProvisional = false;
        if (Has(name))
            return std::nullopt;
        if (!name.empty() && book_.Accounts().FindTransferItemId(name) >= 0 &&
            book_.Accounts().CanCreateAccount(name, RecordKind::BankAccount, 0, nullptr)) {
            made_.insert(AccountNameOf(name));
            unregistered_.emplace_back(name);
            return std::nullopt;
        }
        toProvisional = true;
        return NeedProvisional();
    }

    void AddNotices(std::vector<std::u16string>& notices) const {
        if (!unregistered_.empty()) {
            std::u16string names;
            for (const std::u16string& name : unregistered_)
                names.append(names.empty() ? u"" : u"、").append(name);
            notices.push_back(names +
                              u" は、未登録口座です。\nこの名称の口座を新たに作成し、その口座に"
                              u"データを格納します。\n" +
                              std::u16string(kAccountNoticeTail));
        }
        if (provisional_)
            notices.push_back(
                u"口座を特定できないデータがありました。\n口座を特定できないデータは、"
                u"すべて「仮登録の口座」に格納します。\n" +
                std::u16string(kAccountNoticeTail));
    }

private:
    bool Has(std::u16string_view name) {
        std::u16string key = AccountNameOf(name);
        if (made_.count(key) != 0)
            return true;
        const auto [at, first] = inBook_.try_emplace(std::move(key), false);
        if (first)
            at->second = book_.Accounts().FindAccountByName(name) != nullptr;
        return at->second;
    }

    std::optional<std::u16string> NeedProvisional() {
        if (Has(kProvisionalAccount))
            return std::nullopt;
        if (!book_.Accounts().CanCreateAccount(kProvisionalAccount, RecordKind::BankAccount, 0,
                                               nullptr))
            return u"口座を特定できないデータがありましたが、「仮登録の口座」を作成できません。";
        provisional_ = true;
        made_.insert(AccountNameOf(kProvisionalAccount));
        return std::nullopt;
    }

    dzCARGO& book_;
    std::unordered_set<std::u16string> made_;
    std::unordered_map<std::u16string, bool> inBook_;
    std::vector<std::u16string> unregistered_;
    bool provisional_ = false;
};

} // namespace

// The item the book has for a ledger line's name: the node of the name,
// else an item (at item depth) of the name cut to 20 units; null for none.
TNode* FindLineItem(dzCARGO& book, std::u16string_view name) {
    if (TNode* node = book.ItemTree().FindByText(name))
        return node;
    TNode* node =
        book.ItemNames().FindItemByName(WideCopyLimited(name, BookShops::kNameLimit), false);
    return node != nullptr && node->depth >= 3 ? node : nullptr;
}

namespace {

// Where a ledger line's item comes from: the book (a node above item depth
// makes no record, unless it is the balance-adjustment item), a private
// item line before it, else a provisional item.
ItemChoice ChooseItem(dzCARGO& book, const PrivateItemPlan& items, std::u16string_view name) {
    if (const TNode* node = FindLineItem(book, name))
        return node->depth >= 3 || node->id == BookAccounts::kBalanceAdjustItemId
                   ? ItemChoice::Found
                   : ItemChoice::Skipped;
    if (items.Makes(name) || items.Makes(WideCopyLimited(name, BookShops::kNameLimit)))
        return ItemChoice::Found;
    return ItemChoice::Provisional;
}

// The conversion rules the book cannot take: an item that neither the tree
// nor the text has, or no condition.
std::optional<std::u16string> RuleRefusal(const PrivateItemPlan& items, const TextLine& line) {
    if (!items.Known(line.Field(1)))
        return u"変換しようとする品名が存在しません。\n　品名：" + std::u16string(line.Field(1));
    if (line.Field(2).empty())
        return u"変換条件が指定されていないか空欄です。\n　該当行番号：" + Number(line.number) +
               u"行目";
    return std::nullopt;
}

} // namespace

// Decides, line by line in the file's order, what each line does in the
// book: the lines the book cannot take are left out (a question names
// them), the item and account of each ledger line, the accounts and
// provisional items it makes (told).
BookTextPlan PlanChanges(dzCARGO& book, std::vector<CheckedLine>& checked) {
    PrivateItemPlan items(book);
    AccountPlan accounts(book);
    std::vector<std::u16string> rules;
    bool provisionalItems = false;
    BookTextPlan plan;
    for (CheckedLine& line : checked) {
        std::optional<std::u16string> refusal;
        switch (line.kind) {
        case LineKind::PrivateItem:
            line.leftOut = !items.Take(*line.line);
            break;
        case LineKind::Rule:
            if (std::optional<std::u16string> left = RuleRefusal(items, *line.line)) {
                rules.push_back(std::move(*left));
                line.leftOut = true;
            }
            break;
        case LineKind::Account:
            refusal = accounts.TakeAccountLine(*line.line, line.toProvisionalAccount);
            break;
        case LineKind::Entry:
        case LineKind::FixedCharge:
        case LineKind::Budget:
            line.item = ChooseItem(book, items, line.line->Field(2));
            if (line.item == ItemChoice::Skipped)
                break;
            provisionalItems = provisionalItems || line.item == ItemChoice::Provisional;
            if (line.kind != LineKind::Budget)
                refusal = accounts.TakeLedgerLine(line.line->Field(5), line.toProvisionalAccount);
            break;
        default:
            break;
        }
        if (refusal) {
            plan.refusal = LineFault(line.line->number, *refusal);
            return plan;
        }
    }
    items.AddQuestions(plan.notes.questions);
    if (!rules.empty())
        plan.notes.questions.push_back(
            u"インポートしようとしている品名変換リストは登録できません。\n\n(原因)\n" +
            NamedParts(rules, u"\n") + std::u16string(kGoOnQuestion));
    accounts.AddNotices(plan.notes.notices);
    if (provisionalItems)
        plan.notes.notices.push_back(
            u"登録されていない品名がありました。\n未登録の品名は、支出の部/"
            u"仮登録品名という費目に仮登録します。\n\n仮登録品名に登録した品名は集計されないため、"
            u"あとで品名を変更してください。\n");
    return plan;
}

// Asks the questions (false at the first No), then tells the notices.
bool AskAndTell(Prompts& prompts, const BookTextNotes& notes) {
    for (const std::u16string& question : notes.questions)
        if (!prompts.Ask(question, kMessageAskYesNo))
            return false;
    for (const std::u16string& notice : notes.notices)
        prompts.Tell(notice);
    return true;
}

// The question before lines go in of which `inBook` are there already; the
// kind of line and what happens to those the book holds.
std::u16string HeldLinesQuestion(std::u16string_view what, std::u16string_view kind,
                                 std::int64_t count, std::u16string_view unit, std::int64_t inBook,
                                 std::u16string_view held, std::u16string_view outcome) {
    std::u16string text(u"このファイルの");
    text.append(what).append(u"を開いている家計簿に取り込みます。\n\n　");
    text.append(kind).append(u"：").append(Number(count)).append(unit);
    text.append(u"（うち").append(held).append(u"：").append(Number(inBook)).append(unit);
    text.append(u"）\n\n").append(outcome).append(u"\n\nインポートしますか？");
    return text;
}

} // namespace zl::text_import
