#pragma once

#include "lib/LineInput.h"
#include "store/book/ListTbl.h"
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
// texts of named records. The book's own methods of the same names call here.
class BookShops {
public:
    explicit BookShops(dzCARGO& book);

    void BuildShopArray();
    const std::vector<M_TAG*>& BuildNamedArray(std::int32_t kind);
    const std::vector<M_TAG*>& ShopArray() const { return shops_; }
    const std::vector<M_TAG*>& TagArray() const { return tags_; }
    std::int32_t HighestGroupNumber() const { return highestGroup_; }

    M_TAG* CreateShopOrTag(std::int32_t kind, LineInputRequest& request);
    M_TAG* CreateShopOrTag(std::int32_t kind, std::u16string_view name);
    M_TAG* EditShopOrTag(M_TAG* record, LineInputRequest& request);

    M_TAG* FindNamedRecord(std::u16string_view name, std::int32_t kind);
    M_TAG* FindShop(std::int32_t id);
    std::u16string GetShopName(std::int32_t id);
    std::optional<std::u16string> GetShopOrTagText(std::int32_t id, std::int32_t kind);
    M_TAG* FindListedRecord(std::int32_t id, std::int32_t kind);
    M_TAG* FindGroup(std::int32_t number, std::int32_t kind);
    std::u16string GetGroupName(std::int32_t number, std::int32_t kind);
    static std::u16string GetRecordText(M_TAG* record);
    static std::u16string GetNamedRecordText(M_TAG* record, std::int32_t kind);

    ListTbl& GroupShopList() { return groupShops_; }
    ListTbl& AllGroupsList() { return allGroups_; }
    ListTbl& ListShopsInGroup(std::int32_t shopId);
    ListTbl& ListShopGroups(std::int32_t shopId);
    std::int32_t GetLastAccountAtShop(std::int32_t shopId);

    ListTbl& UsualGoodsList();
    int BuildUsualGoodsList();

    ListTbl& ConversionRuleList();
    int BuildConversionRuleList();
    bool ConversionRulesBuilt() const { return conversionRulesBuilt_; }
    M_TAG* FindConversionRule(std::u16string_view text, std::int32_t number);

    std::u16string GetStringText(std::int32_t id);
    M_TAG* SetStringById(std::int32_t id, std::u16string_view text, std::int32_t kind,
                         std::int32_t value);
    M_TAG* SetRecordText(M_TAG* record, std::u16string_view text, std::int32_t value);

private:
    // The live records of the kind, in list order.
    std::vector<M_TAG*> NamedRecordsOfKind(std::int32_t kind);
    M_TAG* FindShopOrTagOfRole(std::u16string_view name, std::int32_t kind, bool group);
    M_TAG* MakeShopOrTag(std::int32_t kind, std::u16string_view name, std::int32_t group);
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

} // namespace zl
