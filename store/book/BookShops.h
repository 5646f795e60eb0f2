#pragma once

#include "lib/LineInput.h"
#include "store/book/ListTbl.h"
#include "store/format/ConversionRuleBody.h"
#include "store/records/Tag.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

class dzCARGO;
class TagList;

// The shops, shop groups and tags of the open book (kinds 70 and 73), their
// arrays and group lists, the usual-goods and conversion-rule lists and the
// texts of named records.
// Reached as book.Shops(). It asks the book for the record index, the item
// tree, the settings and the prompts, and asks the ledger (the usual-goods records).
class BookShops {
public:
    // The kind asked for when a shop group is made; it is stored as kind 70
    // with the group flag.
    static constexpr std::int32_t kShopGroupKind = 69;
    static constexpr std::int32_t kNameLimit = 20;

    explicit BookShops(dzCARGO& book);

    // Rebuilds the shop array (kind 70 in list order) and the highest group
    // number.
    void BuildShopArray();
    // Rebuilds the shop array (70) or the tag array (73) and returns it.
    const std::vector<M_TAG*>& BuildNamedArray(std::int32_t kind);
    // The arrays as last built; the callers rebuild them after a change.
    const std::vector<M_TAG*>& ShopArray() const { return shops_; }
    const std::vector<M_TAG*>& TagArray() const { return tags_; }
    std::int32_t HighestGroupNumber() const { return highestGroup_; }

    // A shop group (69), shop (70) or tag (73) under the name the user types
    // (Cancel or an empty name: null). A name already taken gives that
    // record; a new shop or tag goes into the group index of the request.
    M_TAG* CreateShopOrTag(std::int32_t kind, LineInputRequest& request);
    // The same under a given name (cut to 20 units), in no group.
    M_TAG* CreateShopOrTag(std::int32_t kind, std::u16string_view name);
    // A new record of the kind and name (cut to 20 units), in no group, for
    // a caller that has found the book to have none of the name: it looks
    // for none. Null for an empty name or when no record can be made.
    M_TAG* AddShopOrTag(std::int32_t kind, std::u16string_view name);
    // Renames a shop, group or tag under a typed name, asking again while
    // another record of its kind has that name. Null for other kinds.
    M_TAG* EditShopOrTag(M_TAG* record, LineInputRequest& request);

    // The live records of the kind (70 or 73), in list order.
    std::vector<M_TAG*> NamedRecordsOfKind(std::int32_t kind);
    // The first record of the kind named exactly so; null for an empty name.
    M_TAG* FindNamedRecord(std::u16string_view name, std::int32_t kind);
    // The shop or group of the shop array with this id.
    M_TAG* FindShop(std::int32_t id);
    // Empty for id 0, "お店不明" for an id that names no shop.
    std::u16string GetShopName(std::int32_t id);
    // The name of the shop (70) or tag (73); nullopt for id 0 or none.
    std::optional<std::u16string> GetShopOrTagText(std::int32_t id, std::int32_t kind);
    // The record with the id in the shop (70) or tag (73) array.
    M_TAG* FindListedRecord(std::int32_t id, std::int32_t kind);
    // The group record of the number in the shop (70) or tag (73) array.
    M_TAG* FindGroup(std::int32_t number, std::int32_t kind);
    std::u16string GetGroupName(std::int32_t number, std::int32_t kind);
    // The text at offset 4 of a record; empty for none.
    static std::u16string GetRecordText(M_TAG* record);
    // The same when the record has the kind, else empty.
    static std::u16string GetNamedRecordText(M_TAG* record, std::int32_t kind);

    ListTbl& GroupShopList() { return groupShops_; }
    ListTbl& AllGroupsList() { return allGroups_; }
    // The shops the pickers offer beside a shop: with a group, its group
    // records and then its shops (the list's flag 1); else every shop.
    ListTbl& ListShopsInGroup(std::int32_t shopId);
    // Every shop group, the shop's own group current.
    ListTbl& ListShopGroups(std::int32_t shopId);
    // The account of the newest dated entry at the shop, or 0.
    std::int32_t GetLastAccountAtShop(std::int32_t shopId);

    ListTbl& UsualGoodsList();
    // Fills the usual-goods list with the book's usual-goods records; their count.
    int BuildUsualGoodsList();

    ListTbl& ConversionRuleList();
    // Rebuilds the conversion-rule list (kind 74 in list order); its count.
    int BuildConversionRuleList();
    bool ConversionRulesBuilt() const { return conversionRulesBuilt_; }
    // With a number other than 0 the first number rule of that amount, else
    // the first text rule of exactly that text; null when none.
    M_TAG* FindConversionRule(std::u16string_view text, std::int32_t number);

    // The text held by the first block of the string with this id (at most
    // 26 units); empty when there is none.
    std::u16string GetStringText(std::int32_t id);
    // SetRecordText on the record of the id and kind (0: 130).
    M_TAG* SetStringById(std::int32_t id, std::u16string_view text, std::int32_t kind,
                         std::int32_t value);
    // Sets a named record's text (cut to 25 units) and value; an empty text
    // deletes the record. Null when there is no record left.
    M_TAG* SetRecordText(M_TAG* record, std::u16string_view text, std::int32_t value);

private:
    M_TAG* FindShopOrTagOfRole(std::u16string_view name, std::int32_t kind, bool group);
    M_TAG* MakeShopOrTag(std::int32_t kind, std::u16string_view name, std::int32_t group);
    M_TAG* AddInGroup(std::int32_t kind, std::u16string_view name, std::int32_t group);
    std::vector<M_TAG*>* ArrayOfKind(std::int32_t kind);

    dzCARGO& book_;
    TagList& records_;
    std::vector<M_TAG*> shops_;
    std::vector<M_TAG*> tags_;
    std::int32_t highestGroup_ = 0;
    TagRef shopCache_;
    bool conversionRulesBuilt_ = false;
    ListTbl groupShops_;
    ListTbl allGroups_;
    // Made on first use: most sessions never open them.
    std::unique_ptr<ListTbl> usualGoods_;
    std::unique_ptr<ListTbl> conversionRules_;
};

// The rule in the record; nullopt when the record is none, not a rule or has
// no body.
std::optional<ConversionRule> ReadConversionRule(M_TAG* record);
// Writes the rule into the record (text cut to 25 units, the item as the
// value) and marks it changed.
void WriteConversionRule(dzCARGO& book, M_TAG* record, const ConversionRule& rule);

} // namespace zl
