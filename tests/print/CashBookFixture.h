#pragma once

#include "print/CashBookReports.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "tests/store/NewBookFixture.h"

#include <string>
#include <vector>

namespace zl::test {

constexpr std::int32_t kFood = 40001201;   // 食料品, an expense item
constexpr std::int32_t kSalary = 40001101; // 給与, an income item
constexpr PackedDate kMay1 = PackDate(2024, 5, 1);

// A new book (現金支払, メインの金融機関, クレジットカード) whose entries
// the tests add through the store, as the daily entry page does.
class CashBookTest : public NewBookTest {
protected:
    void SetUp() override {
        NewBookTest::SetUp();
        book.SetCurrentDate(kMay1);
    }

    M_TAG* Add(PackedDate date, std::int32_t item, std::int32_t amount, const M_TAG* account,
               std::u16string_view memo = u"", std::int32_t quantity = 1, std::int32_t shop = 0) {
        DvData body;
        body.date = date;
        body.itemId = item;
        body.accountId = account->id;
        body.shopId = shop;
        body.entryFlags = DvData::kByUser;
        body.quantity = quantity;
        body.amount = amount;
        return book.Ledger().AddEntry(nullptr, body, memo, true);
    }
    // Money moved from one account into another.
    M_TAG* Move(PackedDate date, std::int32_t amount, const M_TAG* from, const M_TAG* into) {
        return Add(date, into->value, amount, from);
    }
    // An entry with a tag (made when new) in front of its memo.
    M_TAG* AddTagged(PackedDate date, std::int32_t item, std::int32_t amount, const M_TAG* account,
                     std::u16string_view tag, std::u16string_view memo) {
        DvData body;
        body.date = date;
        body.itemId = item;
        body.accountId = account->id;
        body.tagId = book.Shops().CreateShopOrTag(RecordKind::Tag, tag)->id;
        book.Shops().BuildNamedArray(RecordKind::Tag);
        body.entryFlags = DvData::kByUser;
        body.quantity = 1;
        body.amount = amount;
        return book.Ledger().AddEntry(nullptr, body, memo, true);
    }
    std::int32_t Shop(std::u16string_view name) {
        const std::int32_t id = book.Shops().CreateShopOrTag(RecordKind::Shop, name)->id;
        book.Shops().BuildShopArray();
        return id;
    }
};

// A grid row as one text, cells joined by '|', for compact expectations.
inline std::u16string RowText(const ReportGrid& grid, int row) {
    std::u16string text;
    for (int column = 0; column < grid.ColumnCount(); ++column) {
        if (column > 0)
            text.push_back(u'|');
        text.append(grid.Text(row, column));
    }
    return text;
}

} // namespace zl::test
