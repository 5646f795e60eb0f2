#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/FixedChargeRecords.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace zl {
namespace {

constexpr std::int32_t kFood = 40001201;        // 食料品, an expense item
constexpr std::int32_t kSalary = 40001101;      // 給与, an income item
constexpr std::int32_t kTimeDeposit = 40002601; // 定期預金, below the savings group
constexpr PackedDate D(int y, int m, int d) {
    return PackDate(y, m, d);
}

// One entry as it must come back: date, item, account, amount, quantity,
// entry flags, receipt serial, memo.
using Row = std::tuple<PackedDate, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                       std::int32_t, std::int32_t, std::u16string>;

// A month of a new book, May 2024, written through the book's operations,
// saved, closed and opened again.
class BookEndToEnd : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    std::u16string path = dir.File(u"book.dvb");
    std::unique_ptr<dzCARGO> book = std::make_unique<dzCARGO>();
    std::int32_t cash = 0, bank = 0, card = 0, savings = 0, cardItem = 0;

    void TearDown() override { book->Close(); }

    M_TAG* Add(PackedDate date, std::int32_t item, std::int32_t account, std::int32_t amount,
               std::int32_t quantity = 1, std::int32_t serial = 0, std::u16string_view memo = {}) {
        DvData body;
        body.date = date;
        body.itemId = item;
        body.accountId = account;
        body.quantity = quantity;
        body.amount = amount;
        body.receiptSerial = serial;
        return book->Ledger().AddEntry(nullptr, body, memo, true);
    }
    std::vector<Row> DatedEntries() {
        std::vector<Row> rows;
        for (M_TAG* n = book->GetTargetMarker()->next; n != nullptr && n != book->GetTailRecord();
             n = n->next) {
            if (!IsDatedEntry(*n))
                continue;
            const DvData b = *ReadEntryBody(n);
            EXPECT_EQ(n->kind, b.itemId);
            EXPECT_EQ(n->value, b.amount);
            EXPECT_TRUE(DateEqual(static_cast<PackedDate>(n->sortKey), b.date));
            rows.emplace_back(D(DateYear(b.date), DateMonth(b.date), DateDay(b.date)), b.itemId,
                              b.accountId, b.amount, b.quantity, b.entryFlags, b.receiptSerial,
                              b.memoId != 0 ? book->Shops().GetStringText(b.memoId) : u"");
        }
        return rows;
    }
    double PeriodTotal(std::int32_t item) {
        return book->Totals().GetNodeTotals(item)[TotalsBlock::kPeriodSlot];
    }
};

TEST_F(BookEndToEnd, AMonthOfEveryKindOfEntrySurvivesSaveAndReopen) {
    ASSERT_TRUE(test::LoadMasterTree(*book, dir));
    ASSERT_TRUE(book->CreateBook(MString(path)));
    cash = book->Accounts().Accounts()[0]->id;
    bank = book->Accounts().Accounts()[1]->id;
    card = book->Accounts().Accounts()[2]->id;
    cardItem = book->Accounts().Accounts()[2]->value;
    M_TAG* deposit = book->Accounts().CreateAccount(u"定期", RecordKind::SavingsAccount,
                                                    kTimeDeposit, nullptr, nullptr);
    ASSERT_NE(deposit, nullptr);
    savings = deposit->id;
    book->Accounts().BuildAccountLists();

    ASSERT_NE(Add(D(2024, 5, 2), kFood, cash, 1200, 1, 0, u"パン"), nullptr); // cash
    ASSERT_NE(Add(D(2024, 5, 8), kFood, card, 3000), nullptr);                // card
    ASSERT_NE(Add(D(2024, 5, 10), kSalary, bank, 250000), nullptr);           // income
    ASSERT_NE(Add(D(2024, 5, 15), kTimeDeposit, bank, 50000), nullptr);       // to savings
    const std::int32_t serial = book->Ledger().NextReceiptSerial();           // a receipt
    ASSERT_GT(serial, 0);
    ASSERT_NE(Add(D(2024, 5, 20), kFood, cash, 500, 1, serial), nullptr);
    ASSERT_NE(Add(D(2024, 5, 20), kFood, cash, 800, 2, serial), nullptr);
    ASSERT_NE(Add(D(2024, 5, 25), kFood, cash, 2000, -1), nullptr); // an estimate
    // An automatic fixed charge every month on the 27th.
    ASSERT_NE(
        book->AddRecord(test::MakeFixedCharge(D(kNoParticularYear, 0, 27), kFood, bank, 4000)),
        nullptr);
    EXPECT_EQ(book->FixedCharges().AutoEnterFixedCosts(D(2024, 5, 1)), 1);
    ASSERT_NE(Add(D(2024, 5, 29), kFood, card, -1000), nullptr); // a refund on the card

    ASSERT_TRUE(book->SaveBook(true));
    book->Close();
    book = std::make_unique<dzCARGO>();
    ASSERT_EQ(book->Open(MString(path)), 1);
    ASSERT_TRUE(book->LoadBook());
    EXPECT_EQ(responder.Pending(), 0u);

    // In date order; lines of one day in the order they were added. The card
    // closes at the month end and pays at the next month's end: 30 June 2024
    // is a Sunday, so 1 July; it owes 3000 - 1000 for May.
    const int system = DvData::kBySystem;
    const std::vector<Row> expected{
        {D(2024, 5, 2), kFood, cash, 1200, 1, 0, 0, u"パン"},
        {D(2024, 5, 8), kFood, card, 3000, 1, 0, 0, u""},
        {D(2024, 5, 10), kSalary, bank, 250000, 1, 0, 0, u""},
        {D(2024, 5, 15), kTimeDeposit, bank, 50000, 1, 0, 0, u""},
        {D(2024, 5, 20), kFood, cash, 500, 1, 0, serial, u""},
        {D(2024, 5, 20), kFood, cash, 800, 2, 0, serial, u""},
        {D(2024, 5, 25), kFood, cash, 2000, -1, 0, 0, u""},
        {D(2024, 5, 27), kFood, bank, 4000, -1, system, 0, u""},
        {D(2024, 5, 29), kFood, card, -1000, 1, 0, 0, u""},
        {D(2024, 7, 1), cardItem, bank, 2000, -1, system, 0, u"5月分返済"},
    };
    EXPECT_EQ(DatedEntries(), expected);

    // May's totals (estimates count): food 1200 + 3000 + 500 + 800 + 2000 +
    // 4000 - 1000 = 10500; salary 250000; savings 50000. The card's item
    // carries its account's side, -3000 + 1000, and no payment falls in May.
    book->Totals().SumPeriodTotals(D(2024, 5, 1), D(2024, 5, 31), true);
    EXPECT_DOUBLE_EQ(PeriodTotal(kFood), 10500);
    EXPECT_DOUBLE_EQ(PeriodTotal(kSalary), 250000);
    EXPECT_DOUBLE_EQ(PeriodTotal(kTimeDeposit), 50000);
    EXPECT_DOUBLE_EQ(PeriodTotal(cardItem), -2000);

    // Balances at the month end: cash -1200 - 500 - 800 - 2000 = -4500; bank
    // 250000 - 50000 - 4000 = 196000; card -3000 + 1000 = -2000; the deposit
    // receives 50000. After the payment on 1 July the card is square and the
    // bank 2000 lower.
    struct Balance {
        std::int32_t account;
        PackedDate before;
        double amount;
    };
    const auto itemOf = [&](std::int32_t account) {
        return book->Accounts().FindAccount(account)->value;
    };
    for (const Balance& b :
         {Balance{cash, D(2024, 6, 1), -4500}, Balance{bank, D(2024, 6, 1), 196000},
          Balance{card, D(2024, 6, 1), -2000}, Balance{savings, D(2024, 6, 1), 50000},
          Balance{bank, D(2024, 7, 2), 194000}, Balance{card, D(2024, 7, 2), 0}})
        EXPECT_DOUBLE_EQ(book->Totals().GetAccountBalance(itemOf(b.account), b.before), b.amount)
            << "account " << b.account << " before " << b.before;
}

} // namespace
} // namespace zl
