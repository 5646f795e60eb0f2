#include "store/book/TextImportPlan.h"

#include "lib/MString.h"
#include "lib/Prompts.h"
#include "store/book/BookShops.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"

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

constexpr std::u16string_view kProvisionalItemsNotice =
    u"登録されていない品名がありました。\n未登録の品名は、支出の部/"
    u"仮登録品名という費目に仮登録します。\n\n仮登録品名に登録した品名は集計されないため、"
    u"あとで品名を変更してください。\n";

// Decides what each line of a text does in the book, in the file's order:
// the records each line needs, found in the book once or made by the plan
// once, and what the user is told and asked about first.
class Planner {
public:
    explicit Planner(dzCARGO& book) : book_(book) {}

    BookTextPlan Plan(const std::vector<CheckedLine>& checked) {
        plan_.lines.reserve(checked.size());
        for (const CheckedLine& line : checked) {
            PlannedLine& planned = plan_.lines.emplace_back();
            planned.checked = &line;
            if (std::optional<std::u16string> refusal = PlanLine(planned)) {
                plan_.refusal = LineFault(line.line->number, *refusal);
                return std::move(plan_);
            }
        }
        AddNotes();
        return std::move(plan_);
    }

private:
    // What a private item line's item is: where it goes, to place a child
    // below it.
    struct ItemPlace {
        ItemNeeded needed;
        std::u16string name;
        int depth = 0;
        int kind = 0;
        std::u16string place; // its ancestors from depth 2, joined by "/"
    };

    // The reason when the line cannot go into the book at all.
    std::optional<std::u16string> PlanLine(PlannedLine& planned) {
        const CheckedLine& line = *planned.checked;
        switch (line.kind) {
        case LineKind::PrivateItem:
            planned.goesIn = TakePrivateItem(*line.line, planned);
            return std::nullopt;
        case LineKind::Rule:
            planned.goesIn = TakeRule(*line.line, planned);
            return std::nullopt;
        case LineKind::Account:
            return TakeAccountLine(*line.line, planned);
        case LineKind::Shop:
            TakeShopLine(*line.line, planned);
            return std::nullopt;
        case LineKind::Entry:
        case LineKind::FixedCharge:
        case LineKind::Budget:
            return TakeLedgerLine(line, planned);
        default:
            return std::nullopt;
        }
    }

    // ---- items

    // An item made by the plan, found by its name.
    void NameMadeItem(const std::u16string& name, int made) { madeItems_.try_emplace(name, made); }
    int AddItem(ItemToMake item) {
        const int made = static_cast<int>(plan_.items.size());
        NameMadeItem(item.name, made);
        plan_.items.push_back(std::move(item));
        return made;
    }

    // The item a ledger line's or rule's name stands for: the node of the
    // name in the book, else an item (at item depth) of the name cut to 20
    // units, else one the plan makes of either name.
    ItemNeeded ItemOfName(std::u16string_view name) {
        if (TNode* node = book_.ItemTree().FindByText(name))
            return {node, -1};
        const std::u16string cut(WideCopyLimited(name, BookShops::kNameLimit));
        if (TNode* node = book_.ItemNames().FindItemByName(cut, false);
            node != nullptr && node->depth >= 3)
            return {node, -1};
        for (const std::u16string& key : {std::u16string(name), cut})
            if (const auto made = madeItems_.find(key); made != madeItems_.end())
                return {nullptr, made->second};
        return {};
    }

    // False when the line cannot go in.
    bool TakePrivateItem(const TextLine& line, PlannedLine& planned) {
        const std::u16string name(WideCopyLimited(line.Field(1), BookShops::kNameLimit));
        const std::u16string_view parentName = line.Field(2);
        if (const std::optional<std::u16string> place = PlaceOf(name)) {
            registered_.push_back(u"品名：" + name + u"\n品名のある場所：" + *place);
            return false;
        }
        const std::optional<ItemPlace> parent = PlaceNamed(parentName);
        if (!parent || !TakesChildren(*parent)) {
            std::u16string text(parent ? u"指定した親ノード品名には子ノードを作成できません。"
                                       : u"指定した親ノード品名が存在しません。");
            text.append(u"\n　親ノード品名：").append(parentName);
            text.append(u"\n　登録する品名：").append(name);
            refused_.push_back(std::move(text));
            return false;
        }
        planned.item.made = AddItem({ItemToMake::By::PrivateLine, name, parent->needed});
        privateItems_.emplace(name, ItemPlace{planned.item, name, parent->depth + 1, parent->kind,
                                              PlaceBelow(*parent)});
        return true;
    }

    std::optional<ItemPlace> PlaceNamed(std::u16string_view name) const {
        if (const auto made = privateItems_.find(std::u16string(name)); made != privateItems_.end())
            return made->second;
        TNode* node = book_.ItemTree().FindByText(name);
        if (node == nullptr)
            return std::nullopt;
        return ItemPlace{{node, -1},
                         std::u16string(node->Text().View()),
                         node->depth,
                         node->Kind(),
                         node->ParentPath(2, u"/").Str()};
    }

    // Where an item of the name is already: in the tree or made by a line.
    std::optional<std::u16string> PlaceOf(std::u16string_view name) const {
        if (const auto made = privateItems_.find(std::u16string(name)); made != privateItems_.end())
            return made->second.place;
        const TNode* node = book_.ItemNames().FindItemByName(name, false);
        if (node == nullptr)
            return std::nullopt;
        return node->ParentPath(2, u"/").Str();
    }

    // The place of a child of the node: the node's own place and name.
    static std::u16string PlaceBelow(const ItemPlace& parent) {
        return parent.depth > 2 ? parent.place + u"/" + parent.name : parent.name;
    }

    // Deep enough for a private item: any node at depth 4 or more, an
    // expense node at depth 2 or 3, an income node at depth 3.
    static bool TakesChildren(const ItemPlace& parent) {
        return parent.depth >= 4 || (parent.kind == 0 && parent.depth >= 2) ||
               (parent.kind == 1 && parent.depth == 3);
    }

    // The conversion rules the book cannot take: an item that neither the
    // tree nor the text has, or no condition.
    bool TakeRule(const TextLine& line, PlannedLine& planned) {
        planned.item = ItemOfName(line.Field(1));
        if (!planned.item.Any())
            rules_.push_back(u"変換しようとする品名が存在しません。\n　品名：" +
                             std::u16string(line.Field(1)));
        else if (line.Field(2).empty())
            rules_.push_back(u"変換条件が指定されていないか空欄です。\n　該当行番号：" +
                             Number(line.number) + u"行目");
        else
            return true;
        return false;
    }

    // A ledger line's item: the book's or the plan's; a node above item
    // depth (other than the balance-adjustment item) makes no record, and
    // the line is named; a name nothing has is made a provisional item,
    // when the item-name file has the place for one.
    std::optional<std::u16string> TakeLedgerLine(const CheckedLine& line, PlannedLine& planned) {
        const std::u16string_view name = line.line->Field(2);
        planned.item = ItemOfName(name);
        if (const TNode* node = planned.item.had;
            node != nullptr && node->depth < 3 && node->id != BookAccounts::kBalanceAdjustItemId) {
            planned.goesIn = false;
            skipped_.push_back(u"　該当行番号：" + Number(line.line->number) + u"行目　品名：" +
                               std::u16string(name));
            return std::nullopt;
        }
        if (!planned.item.Any()) {
            if (!book_.ItemNames().CanCreateProvisionalItems())
                return u"仮登録品名を作成できませんでした。品名ファイルに「支出の部」がないため、"
                       u"未登録の品名を仮登録できません。\n　品名：" +
                       std::u16string(name) + u"\n　品名ファイル：" + book_.ItemTree().Path().Str();
            const std::u16string cut(WideCopyLimited(name, BookShops::kNameLimit));
            planned.item.made = AddItem({ItemToMake::By::Provisional, cut, {}});
            NameMadeItem(std::u16string(name), planned.item.made);
            provisionalItems_.push_back(cut);
        }
        switch (line.kind) {
        case LineKind::Entry:
            ++plan_.counts.entries;
            break;
        case LineKind::Budget:
            ++plan_.counts.budgets;
            return std::nullopt;
        default:
            ++plan_.counts.fixedCharges;
            break;
        }
        std::optional<std::u16string> refusal =
            AccountOfLedgerLine(line.line->Field(5), planned.account);
        planned.shop = ShopOrTagNamed(RecordKind::Shop, line.line->Field(6));
        planned.tag = ShopOrTagNamed(RecordKind::Tag, SplitTaggedMemo(line.line->Field(7)).tag);
        return refusal;
    }

    // ---- accounts

    // The account of the name, the book's or the plan's; neither when none.
    AccountNeeded FindAccount(std::u16string_view name) {
        std::u16string key = AccountNameOf(name);
        if (const auto made = madeAccounts_.find(key); made != madeAccounts_.end())
            return {nullptr, made->second};
        const auto [at, first] = accountsInBook_.try_emplace(std::move(key), nullptr);
        if (first)
            at->second = book_.Accounts().FindAccountByName(name);
        return {at->second, -1};
    }

    // An account the plan makes, with the item it makes unless it stands
    // for a transfer item the book has.
    AccountNeeded AddAccount(std::u16string_view name, AccountToMake how, AccountNeeded debit) {
        const int made = static_cast<int>(plan_.accounts.size());
        const std::u16string stored = AccountNameOf(name);
        madeAccounts_.emplace(stored, made);
        const int item = how.itemId == 0 ? AddItem({ItemToMake::By::Account, stored, {}}) : -1;
        plan_.accounts.push_back({stored, std::move(how), debit, item});
        return {nullptr, made};
    }

    // The kind of the account, the book's or the plan's.
    std::int32_t KindOfAccount(const AccountNeeded& account) const {
        return account.had != nullptr
                   ? account.had->kind
                   : plan_.accounts[static_cast<std::size_t>(account.made)].how.kind;
    }

    // The reason when the account named cannot be made. A card line gives
    // its terms to a card account, and to none of another kind.
    std::optional<std::u16string> TakeAccountLine(const TextLine& line, PlannedLine& planned) {
        const bool cardLine = AccountKindOfWord(line.Field(0)) == RecordKind::CreditCardAccount;
        if (cardLine)
            planned.debit = FindAccount(line.Field(2));
        std::optional<std::u16string> refusal = AccountOfAccountLine(line, planned);
        planned.cardTerms =
            !refusal && cardLine && KindOfAccount(planned.account) == RecordKind::CreditCardAccount;
        return refusal;
    }

    std::optional<std::u16string> AccountOfAccountLine(const TextLine& line, PlannedLine& planned) {
        const std::u16string_view name = line.Field(1);
        const std::u16string_view word = line.Field(0);
        if ((planned.account = FindAccount(name)).Any())
            return std::nullopt;
        const std::int32_t itemId = book_.Accounts().FindTransferItemId(name);
        if (AccountKindOfWord(word) != RecordKind::SavingsAccount && itemId < 0)
            return ProvisionalAccount(planned.account);
        AccountToMake how = AccountToMakeOf(word, itemId);
        if (!book_.Accounts().CanCreateAccount(name, how.kind, how.itemId, how.Group()))
            return u"この口座は作成できません。口座の種類（" + std::u16string(word) +
                   u"）の下に口座を作成できる"
                   u"品名がありません。";
        planned.account = AddAccount(name, std::move(how), planned.debit);
        return std::nullopt;
    }

    // An entry's or fixed charge's account: the one it names, a new bank
    // account of the name (unless it names an item that is no account's),
    // else "仮登録の口座"; the reason when even that cannot be made.
    std::optional<std::u16string> AccountOfLedgerLine(std::u16string_view name,
                                                      AccountNeeded& account) {
        if ((account = FindAccount(name)).Any())
            return std::nullopt;
        if (!name.empty() && book_.Accounts().FindTransferItemId(name) >= 0 &&
            book_.Accounts().CanCreateAccount(name, RecordKind::BankAccount, 0, nullptr)) {
            account = AddAccount(name, {RecordKind::BankAccount, 0, std::nullopt}, {});
            unregistered_.emplace_back(name);
            return std::nullopt;
        }
        return ProvisionalAccount(account);
    }

    std::optional<std::u16string> ProvisionalAccount(AccountNeeded& account) {
        if ((account = FindAccount(kProvisionalAccount)).Any())
            return std::nullopt;
        if (!book_.Accounts().CanCreateAccount(kProvisionalAccount, RecordKind::BankAccount, 0,
                                               nullptr))
            return u"口座を特定できないデータがありましたが、「仮登録の口座」を作成できません。";
        account = AddAccount(kProvisionalAccount, {RecordKind::BankAccount, 0, std::nullopt}, {});
        provisionalAccount_ = true;
        return std::nullopt;
    }

    // ---- shops, shop groups and tags

    // The book's shops, groups or tags (one role each) by name, the first
    // in list order standing for its name, as BookShops finds them.
    using RecordsByName = std::unordered_map<std::u16string, M_TAG*>;
    struct BookNamedRecords {
        RecordsByName shops;
        RecordsByName groups;
        RecordsByName tags;
        // Shops and groups alike: the first record of kind 70 of the name.
        RecordsByName shopKind;
    };

    // Read once, at the first line naming a shop, group or tag.
    const BookNamedRecords& NamedInBook() {
        if (namedInBook_)
            return *namedInBook_;
        BookNamedRecords& named = namedInBook_.emplace();
        for (M_TAG* record : book_.Shops().NamedRecordsOfKind(RecordKind::Shop)) {
            std::u16string name = BookShops::GetRecordText(record);
            const bool group = IsGroupRecord(ReadFullBody(record));
            (group ? named.groups : named.shops).try_emplace(name, record);
            named.shopKind.try_emplace(std::move(name), record);
        }
        for (M_TAG* record : book_.Shops().NamedRecordsOfKind(RecordKind::Tag))
            if (!IsGroupRecord(ReadFullBody(record)))
                named.tags.try_emplace(BookShops::GetRecordText(record), record);
        return named;
    }

    static std::size_t KindSlot(std::int32_t kind) {
        return kind == RecordKind::Shop ? 0 : kind == BookShops::kShopGroupKind ? 1 : 2;
    }

    // The place in the plan's list of the shop, group or tag of the name
    // (cut as the record keeps it): the book's, else one the plan makes;
    // none for an empty name.
    int ShopOrTagNamed(std::int32_t kind, std::u16string_view name) {
        const std::u16string stored(WideCopyLimited(name, BookShops::kNameLimit));
        if (stored.empty())
            return kNoShopOrTag;
        if (const int listed = ListedShopOrTag(kind, stored); listed != kNoShopOrTag)
            return listed;
        const BookNamedRecords& book = NamedInBook();
        const RecordsByName& ofKind = kind == RecordKind::Shop            ? book.shops
                                      : kind == BookShops::kShopGroupKind ? book.groups
                                                                          : book.tags;
        const auto had = ofKind.find(stored);
        return ListShopOrTag(kind, stored, had != ofKind.end() ? had->second : nullptr);
    }

    int ListedShopOrTag(std::int32_t kind, const std::u16string& name) const {
        const std::unordered_map<std::u16string, int>& listed = listed_[KindSlot(kind)];
        const auto found = listed.find(name);
        return found != listed.end() ? found->second : kNoShopOrTag;
    }

    // Its place in the plan's list, listed now when it is not yet.
    int ListShopOrTag(std::int32_t kind, const std::u16string& name, M_TAG* had) {
        if (const int listed = ListedShopOrTag(kind, name); listed != kNoShopOrTag)
            return listed;
        const int place = static_cast<int>(plan_.shopsAndTags.size());
        listed_[KindSlot(kind)].emplace(name, place);
        if (had == nullptr && kind != RecordKind::Tag)
            madeShopKind_.try_emplace(name, place);
        plan_.shopsAndTags.push_back({kind, name, had});
        return place;
    }

    // A shop line: a group of its name when it names itself as its group;
    // else the shop, in the group its line names when the first shop or
    // group of that name, the book's or one made before, is a group.
    void TakeShopLine(const TextLine& line, PlannedLine& planned) {
        const std::u16string_view name = line.Field(1);
        const std::u16string_view group = line.Field(2);
        if (name == group) {
            planned.shop = ShopOrTagNamed(BookShops::kShopGroupKind, name);
            return;
        }
        planned.shop = ShopOrTagNamed(RecordKind::Shop, name);
        if (group.empty())
            return;
        const std::u16string key(group);
        const BookNamedRecords& book = NamedInBook();
        if (const auto first = book.shopKind.find(key); first != book.shopKind.end()) {
            if (IsGroupRecord(ReadFullBody(first->second)))
                planned.group = ListShopOrTag(BookShops::kShopGroupKind, key, first->second);
        } else if (const auto made = madeShopKind_.find(key); made != madeShopKind_.end()) {
            if (plan_.shopsAndTags[static_cast<std::size_t>(made->second)].kind ==
                BookShops::kShopGroupKind)
                planned.group = made->second;
        }
    }

    // ---- what the user hears first

    void AddNotes() {
        std::vector<std::u16string>& questions = plan_.notes.questions;
        if (!registered_.empty())
            questions.push_back(u"インポートしようとしている品名は既に登録されています。\n\n" +
                                NamedParts(registered_, u"\n\n") + std::u16string(kGoOnQuestion));
        if (!refused_.empty())
            questions.push_back(u"インポートしようとしている品名は登録できません。\n\n(原因)\n" +
                                NamedParts(refused_, u"\n\n") + std::u16string(kGoOnQuestion));
        if (!rules_.empty())
            questions.push_back(
                u"インポートしようとしている品名変換リストは登録できません。\n\n(原因)\n" +
                NamedParts(rules_, u"\n") + std::u16string(kGoOnQuestion));
        std::vector<std::u16string>& notices = plan_.notes.notices;
        if (!skipped_.empty())
            notices.push_back(u"品名に分類（支出の部など）が指定されている行がありました。\n"
                              u"分類にはデータを格納できないため、次の行は取り込みません。\n\n" +
                              NamedParts(skipped_, u"\n") + u"\n");
        if (!unregistered_.empty()) {
            std::u16string names;
            for (const std::u16string& name : unregistered_)
                names.append(names.empty() ? u"" : u"、").append(name);
            notices.push_back(names +
                              u" は、未登録口座です。\nこの名称の口座を新たに作成し、その口座に"
                              u"データを格納します。\n" +
                              std::u16string(kAccountNoticeTail));
        }
        if (provisionalAccount_)
            notices.push_back(
                u"口座を特定できないデータがありました。\n口座を特定できないデータは、"
                u"すべて「仮登録の口座」に格納します。\n" +
                std::u16string(kAccountNoticeTail));
        if (!provisionalItems_.empty()) {
            std::vector<std::u16string> named;
            for (const std::u16string& name : provisionalItems_)
                named.push_back(u"　品名：" + name);
            notices.push_back(std::u16string(kProvisionalItemsNotice) + u"\n" +
                              NamedParts(named, u"\n") + u"\n");
        }
    }

    dzCARGO& book_;
    BookTextPlan plan_;
    std::unordered_map<std::u16string, int> madeItems_;
    std::unordered_map<std::u16string, ItemPlace> privateItems_;
    std::unordered_map<std::u16string, int> madeAccounts_;
    std::unordered_map<std::u16string, M_TAG*> accountsInBook_;
    std::optional<BookNamedRecords> namedInBook_;
    // The shops, groups and tags listed, by kind (KindSlot) and name; the
    // shops and groups the plan makes by name, the first made for a name.
    std::array<std::unordered_map<std::u16string, int>, 3> listed_;
    std::unordered_map<std::u16string, int> madeShopKind_;
    std::vector<std::u16string> registered_;
    std::vector<std::u16string> refused_;
    std::vector<std::u16string> rules_;
    std::vector<std::u16string> skipped_;
    std::vector<std::u16string> unregistered_;
    std::vector<std::u16string> provisionalItems_;
    bool provisionalAccount_ = false;
};

} // namespace

BookTextPlan PlanChanges(dzCARGO& book, const std::vector<CheckedLine>& checked) {
    return Planner(book).Plan(checked);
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
