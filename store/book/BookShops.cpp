// Shops, shop groups and tags of a book (kinds 70 and 73), their arrays and
// group lists, the usual-goods and conversion-rule lists and the texts of
// named records.
#include "store/book/BookShops.h"

#include "store/book/dzCargo.h"

#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "lib/MString.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"

namespace zl {
namespace {
// Given for a non-zero shop id that matches no live record in the shop array.
constexpr std::u16string_view kUnknownShop = u"お店不明";
constexpr std::u16string_view kSameNameMessage = u"同じ名称のデータがあります";

std::span<std::uint8_t> BodyOf(M_TAG* node) {
    return ReadFullBody(node);
}

// A record of the kind still in the book (an array may hold one deleted since
// it was built).
bool IsLive(M_TAG* node, std::int32_t kind) {
    // Arrays and key lists can hold freed, unlinked or retyped records, so every lookup filters
    // them through this check.
    return node != nullptr && !node->IsFree() && node->IsLinked() && node->kind == kind &&
           !BodyOf(node).empty();
}

bool IsGroup(M_TAG* node) {
    return IsGroupRecord(BodyOf(node));
}
std::int32_t GroupOf(M_TAG* node) {
    return GroupNumberOf(BodyOf(node));
}

// Kind 69 asks for a group name, although the group is stored as kind 70.
std::u16string_view CreatePrompt(std::int32_t kind) {
    switch (kind) {
    case BookShops::kShopGroupKind:
        return u"グループ名を入力";
    case RecordKind::Shop:
        return u"お店の名前を入力";
    case RecordKind::Tag:
        return u"タグの名称を入力";
    default:
        return u"新規作成";
    }
}

// Caps typed names at kNameLimit (20) units.
void PrepareNameRequest(LineInputRequest& request, std::u16string_view prompt) {
    request.prompt = std::u16string(prompt);
    request.maxLength = BookShops::kNameLimit;
    request.ime = 1;
}
} // namespace

BookShops::BookShops(dzCARGO& book) : book_(book), records_(book.Records()) {}

// ---- arrays

std::vector<M_TAG*> BookShops::NamedRecordsOfKind(std::int32_t kind) {
    // Named kinds sort under their own kind, so their records sit together.
    std::vector<M_TAG*> found;
    // RecordsWithKey can give nodes that are no longer live, so only those passing IsLive are
    // kept.
    for (M_TAG* node : book_.RecordsWithKey(kind)) {
        if (IsLive(node, kind))
            found.push_back(node);
    }
    return found;
}

// The visible accounts (kind 38) are listed by the account store.
std::vector<M_TAG*>* BookShops::ArrayOfKind(std::int32_t kind) {
    // Only shops and tags have arrays; any other kind gives null, and lookups through it find
    // nothing.
    if (kind == RecordKind::Shop)
        return &shops_;
    if (kind == RecordKind::Tag)
        return &tags_;
    return nullptr;
}

void BookShops::BuildShopArray() {
    const dzCARGO::ChangeScope scope(book_);
    shops_ = NamedRecordsOfKind(RecordKind::Shop);
    // Recomputed from scratch as the largest group number among group records, or 0 when there are
    // none. With groups 1, 4 and 2 it is 4, and the next group gets 5.
    highestGroup_ = 0;
    for (M_TAG* node : shops_) {
        if (IsGroup(node))
            highestGroup_ = std::max(highestGroup_, GroupOf(node));
    }
}

const std::vector<M_TAG*>& BookShops::BuildNamedArray(std::int32_t kind) {
    const dzCARGO::ChangeScope scope(book_);
    // Any kind other than 73 rebuilds the shop array.
    if (kind == RecordKind::Tag) {
        tags_ = NamedRecordsOfKind(RecordKind::Tag);
        return tags_;
    }
    BuildShopArray();
    return shops_;
}

// ---- creating and renaming

M_TAG* BookShops::CreateShopOrTag(std::int32_t kind, LineInputRequest& request) {
    const dzCARGO::ChangeScope scope(book_);
    PrepareNameRequest(request, CreatePrompt(kind));
    MString name;
    // Cancel returns null, and no record is made.
    if (!book_.GetPrompts().AskLine(name, request))
        return nullptr;
    M_TAG* made = MakeShopOrTag(kind, name.View(), request.groupIndex);
    // The full-book message appears only when a non-empty name failed and the book cannot take a
    // record; an empty name returns null silently.
    if (made == nullptr && !name.View().empty() && !book_.Records().CanTakeRecord())
        book_.GetPrompts().Tell(kBookFullMessage);
    return made;
}

M_TAG* BookShops::CreateShopOrTag(std::int32_t kind, std::u16string_view name) {
    const dzCARGO::ChangeScope scope(book_);
    return MakeShopOrTag(kind, name, 0);
}

// A group is looked up among groups and a shop among shops, so that a shop
// never stands in for a group of the same name, nor a group for a shop.
M_TAG* BookShops::FindShopOrTagOfRole(std::u16string_view name, std::int32_t kind, bool group) {
    // Groups are stored as kind 70, so group lookups pass 70 with group true.
    for (M_TAG* node : NamedRecordsOfKind(kind)) {
        if (IsGroup(node) == group && GetRecordText(node) == name)
            return node;
    }
    return nullptr;
}

M_TAG* BookShops::AddShopOrTag(std::int32_t kind, std::u16string_view name) {
    const dzCARGO::ChangeScope scope(book_);
    return AddInGroup(kind, name, 0);
}

M_TAG* BookShops::MakeShopOrTag(std::int32_t kind, std::u16string_view name, std::int32_t group) {
    const bool isGroup = kind == BookShops::kShopGroupKind;
    // The name as it will be stored, so that a long name finds its record.
    const std::u16string_view stored = WideCopyLimited(name, BookShops::kNameLimit);
    if (stored.empty())
        return nullptr;
    // A record of the same role and stored name is returned unchanged instead of being duplicated;
    // a group and a shop may share a name.
    if (M_TAG* existing = FindShopOrTagOfRole(stored, isGroup ? RecordKind::Shop : kind, isGroup))
        return existing;
    return AddInGroup(kind, stored, group);
}

M_TAG* BookShops::AddInGroup(std::int32_t kind, std::u16string_view name, std::int32_t group) {
    const bool isGroup = kind == BookShops::kShopGroupKind;
    // The sort key is the kind itself, which keeps named records of a kind together in the list.
    const std::int32_t storedKind = isGroup ? RecordKind::Shop : kind;
    const std::u16string_view stored = WideCopyLimited(name, BookShops::kNameLimit);
    if (stored.empty())
        return nullptr;
    M_TAG* node = book_.NewRecord();
    if (node == nullptr)
        return nullptr;
    // A group number is given out only once its record is made.
    ShopRecord body;
    body.kind = storedKind;
    body.name = std::u16string(stored);
    body.isGroup = isGroup;
    // A new group takes one above the highest number; a shop or tag takes the caller's group.
    // highestGroup_ moves only when AddRecord succeeds, so with highest 4 a failed add leaves 4
    // and a successful one makes it 5.
    body.group = static_cast<std::int16_t>(isGroup ? highestGroup_ + 1 : group);
    const RecordBody bytes = body.ToBytes();
    node->SetKind(storedKind);
    node->SetSortKey(storedKind);
    node->SetValue(0);
    node->SetBody(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    M_TAG* added = book_.AddRecord(node);
    if (added != nullptr && isGroup)
        highestGroup_ = body.group;
    return added;
}

M_TAG* BookShops::EditShopOrTag(M_TAG* record, LineInputRequest& request) {
    const dzCARGO::ChangeScope scope(book_);
    if (record == nullptr)
        return nullptr;
    if (record->kind == RecordKind::Shop)
        PrepareNameRequest(request, u"お店の編集");
    else if (record->kind == RecordKind::Tag)
        PrepareNameRequest(request, u"タグの編集");
    else
        return nullptr;
    const std::span<std::uint8_t> body = BodyOf(record);
    if (body.empty())
        return record;
    MString name(GetRecordText(record));
    // Asks until no other record of the kind has the name, comparing the name cut to 20 units and
    // skipping the record itself. Cancel or an empty name keeps the old name.
    for (;;) {
        if (!book_.GetPrompts().AskLine(name, request) || name.IsEmpty())
            return record;
        const std::u16string_view stored = WideCopyLimited(name.View(), BookShops::kNameLimit);
        bool taken = false;
        for (M_TAG* other : NamedRecordsOfKind(record->kind))
            taken = taken || (other != record && GetRecordText(other) == stored);
        if (!taken)
            break;
        book_.GetPrompts().Tell(kSameNameMessage);
    }
    SetShopRecordName(body, name.View());
    record->MarkDirty();
    return record;
}

// ---- finds

M_TAG* BookShops::FindNamedRecord(std::u16string_view name, std::int32_t kind) {
    // An empty name never matches.
    if (name.empty())
        return nullptr;
    for (M_TAG* node : NamedRecordsOfKind(kind)) {
        if (GetRecordText(node) == name)
            return node;
    }
    return nullptr;
}

M_TAG* BookShops::FindListedRecord(std::int32_t id, std::int32_t kind) {
    const std::vector<M_TAG*>* array = ArrayOfKind(kind);
    if (array == nullptr)
        return nullptr;
    // Searches the array as last built; IsLive drops records deleted since then.
    for (M_TAG* node : *array) {
        if (node->id == id && IsLive(node, kind))
            return node;
    }
    return nullptr;
}

M_TAG* BookShops::FindShop(std::int32_t id) {
    // The cached reference is resolved through the record index and reused only while it is live
    // and has this id. A miss does a full search, and a failed search leaves the cache as it was.
    if (M_TAG* cached = records_.Resolve(shopCache_);
        cached != nullptr && cached->id == id && IsLive(cached, RecordKind::Shop))
        return cached;
    M_TAG* found = FindListedRecord(id, RecordKind::Shop);
    if (found != nullptr)
        shopCache_ = records_.RefOf(found);
    return found;
}

std::u16string BookShops::GetShopName(std::int32_t id) {
    if (id == 0)
        return {};
    M_TAG* shop = FindShop(id);
    // Id 0 gives empty text, and an id with no live shop gives kUnknownShop.
    return shop != nullptr ? GetRecordText(shop) : std::u16string(kUnknownShop);
}

std::optional<std::u16string> BookShops::GetShopOrTagText(std::int32_t id, std::int32_t kind) {
    if (id == 0)
        return std::nullopt;
    M_TAG* node = FindListedRecord(id, kind);
    if (node == nullptr)
        return std::nullopt;
    return GetRecordText(node);
}

M_TAG* BookShops::FindGroup(std::int32_t number, std::int32_t kind) {
    const std::vector<M_TAG*>* array = ArrayOfKind(kind);
    if (array == nullptr)
        return nullptr;
    for (M_TAG* node : *array) {
        if (IsLive(node, kind) && IsGroup(node) && GroupOf(node) == number)
            return node;
    }
    return nullptr;
}

std::u16string BookShops::GetGroupName(std::int32_t number, std::int32_t kind) {
    return GetRecordText(FindGroup(number, kind));
}

std::u16string BookShops::GetRecordText(M_TAG* record) {
    const std::span<std::uint8_t> body = BodyOf(record);
    return body.empty() ? std::u16string() : NamedRecordText(body);
}

std::u16string BookShops::GetNamedRecordText(M_TAG* record, std::int32_t kind) {
    return record != nullptr && record->kind == kind ? GetRecordText(record) : std::u16string();
}

// ---- group lists

ListTbl& BookShops::ListShopsInGroup(std::int32_t shopId) {
    ListTbl& list = groupShops_;
    // The member list is reused and cleared on each call.
    list.Clear();
    std::int32_t group = 0;
    if (shopId != 0) {
        M_TAG* shop = FindListedRecord(shopId, RecordKind::Shop);
        // A shop in no group gives 0, which lists every non-group shop. An unknown id gives -1,
        // which is clamped to 0 below but still takes the grouped path with flag 1.
        group = shop != nullptr ? GroupOf(shop) : -1;
    }
    std::vector<M_TAG*> live;
    // Uses shops_ as last built; it is not rebuilt here.
    for (M_TAG* node : shops_) {
        if (IsLive(node, RecordKind::Shop))
            live.push_back(node);
    }
    if (group == 0) {
        for (M_TAG* node : live) {
            if (!IsGroup(node))
                list.Append(node);
        }
        return list;
    }
    list.flag = 1;
    group = std::max(group, 0);
    // Two passes put the group records before the group's shops. For a shop in group 3, group 3's
    // records come first, then its shops.
    for (const bool groups : {true, false}) {
        for (M_TAG* node : live) {
            if (IsGroup(node) == groups && GroupOf(node) == group)
                list.Append(node);
        }
    }
    return list;
}

ListTbl& BookShops::ListShopGroups(std::int32_t shopId) {
    ListTbl& list = allGroups_;
    list.Clear();
    for (M_TAG* node : shops_) {
        if (IsLive(node, RecordKind::Shop) && IsGroup(node))
            list.Append(node);
    }
    // FindGroup can give null for a shop in no group, and that null is set as current.
    if (M_TAG* shop = FindListedRecord(shopId, RecordKind::Shop))
        list.SetCurrent(FindGroup(GroupOf(shop), RecordKind::Shop));
    return list;
}

std::int32_t BookShops::GetLastAccountAtShop(std::int32_t shopId) {
    // Ledger records sort last, so the walk ends at the first record before them.
    for (M_TAG* node = book_.GetTailRecord()->prev; node != nullptr && IsLedgerKind(node->kind);
         node = node->prev) {
        const std::span<std::uint8_t> body = BodyOf(node);
        if (body.empty())
            continue;
        const DvData entry = DvData::FromBytes(body.first<DvData::kSize>());
        if (DateDay(entry.date) != 0 && entry.shopId == shopId)
            return entry.accountId;
    }
    return 0;
}

// ---- usual goods, conversion rules and named-record texts

ListTbl& BookShops::UsualGoodsList() {
    // Created on first use and then kept.
    if (!usualGoods_)
        usualGoods_ = std::make_unique<ListTbl>();
    return *usualGoods_;
}

int BookShops::BuildUsualGoodsList() {
    return book_.Ledger().CollectRecords(UsualGoodsList(), RecordKind::UsualGoods);
}

ListTbl& BookShops::ConversionRuleList() {
    if (!conversionRules_)
        conversionRules_ = std::make_unique<ListTbl>();
    return *conversionRules_;
}

int BookShops::BuildConversionRuleList() {
    const dzCARGO::ChangeScope scope(book_);
    ListTbl& list = ConversionRuleList();
    list.Clear();
    for (M_TAG* rule : NamedRecordsOfKind(RecordKind::ConversionRule))
        list.Append(rule);
    // This flag is set here and is not cleared by anything in this class.
    conversionRulesBuilt_ = true;
    return list.Count();
}

// Searches the book's rules themselves, so that a rule made since the list
// was last built is found too.
M_TAG* BookShops::FindConversionRule(std::u16string_view text, std::int32_t number) {
    // With a number, text rules are never matched; with 0, only a text rule of exactly this text
    // matches.
    if (number == 0 && text.empty())
        return nullptr;
    for (M_TAG* rule : NamedRecordsOfKind(RecordKind::ConversionRule)) {
        const ConversionRule found = ConversionRule::FromBody(BodyOf(rule));
        if (number != 0 ? found.isNumber && found.amount == number
                        : !found.isNumber && NamedRecordText(BodyOf(rule)) == text)
            return rule;
    }
    return nullptr;
}

std::u16string BookShops::GetStringText(std::int32_t id) {
    return GetRecordText(book_.FindStringRecord(id, RecordKind::String));
}

M_TAG* BookShops::SetStringById(std::int32_t id, std::u16string_view text, std::int32_t kind,
                                std::int32_t value) {
    const dzCARGO::ChangeScope scope(book_);
    // Kind 0 means a plain string record.
    if (kind == 0)
        kind = RecordKind::String;
    return SetRecordText(book_.FindRecordById(id, kind), text, value);
}

M_TAG* BookShops::SetRecordText(M_TAG* record, std::u16string_view text, std::int32_t value) {
    const dzCARGO::ChangeScope scope(book_);
    // Callers must drop their pointer on null: an empty text deletes the record.
    if (record == nullptr || record->IsFree())
        return nullptr;
    const std::span<std::uint8_t> body = BodyOf(record);
    if (body.empty())
        return nullptr;
    if (text.empty()) {
        book_.DeleteRecord(record);
        return nullptr;
    }
    SetNamedRecordText(body, text, value);
    // The value is written both into the body and onto the record.
    record->SetValue(value);
    record->MarkDirty();
    return record;
}

std::optional<ConversionRule> ReadConversionRule(M_TAG* record) {
    if (record == nullptr || record->IsFree() || record->kind != RecordKind::ConversionRule)
        return std::nullopt;
    const std::span<std::uint8_t> body = ReadFullBody(record);
    if (body.empty())
        return std::nullopt;
    return ConversionRule::FromBody(body);
}

void WriteConversionRule(dzCARGO& book, M_TAG* record, const ConversionRule& rule) {
    const std::u16string text =
        rule.isNumber ? MString(static_cast<int>(rule.amount)).Str()
                      : std::u16string(WideCopyLimited(rule.text, ConversionRule::kTextUnits));
    // Null means no record or a deleted one (empty text), so the rule fields are not written.
    if (book.Shops().SetRecordText(record, text, rule.itemId) == nullptr)
        return;
    rule.PutRuleFields(ReadFullBody(record));
    record->MarkDirty();
}

} // namespace zl
