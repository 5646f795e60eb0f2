/*
 * Tests how a book derives card payments and fixed charge entries. Each purchase on the card
 * account is followed by UpdateCardPayment, which rebuilds estimated payment entries from the
 * bank. Their dates come from the card's closing day, payment month and payment day, moved off the
 * book's holidays, and each payment carries the card record's value as its item. Fixed charge
 * records are written as entries for an accounting month by AutoEnterFixedCosts, counted against
 * the book by CountFixedChargesInBook, and offered when a book loads. The fixture pins the clock
 * to 1 May 2024 and loads the master item tree before CreateBook.
 */
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/DvData.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tests/store/FixedChargeRecords.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace zl {
namespace {

using platform::MessageAnswer;

constexpr std::int32_t kFood = 40001201; // 食料品, an expense item
// A short form of PackDate for the many dates below.
constexpr PackedDate D(int y, int m, int d) {
    return PackDate(y, m, d);
}

// Reads the first DvData::kSize bytes of a record's body as an entry.
DvData BodyOf(M_TAG* node) {
    return DvData::FromBytes(
        std::span<const std::uint8_t, DvData::kSize>(ReadRecordBody(node).data(), DvData::kSize));
}

// A new book on the master item tree with its holidays and the three
// accounts 現金支払, メインの金融機関 and クレジットカード (paid from the bank).
class FixedChargesTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    // A fixed local time; tests that depend on the current date move it or replace it.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    std::u16string path = dir.File(u"book.dvb");
    std::unique_ptr<dzCARGO> book = std::make_unique<dzCARGO>();
    // Set in SetUp from the second and third accounts of the new book.
    M_TAG* bank = nullptr;
    M_TAG* card = nullptr;

    // The master tree must be loaded before the book is created, and CreateBook needs the file
    // path inside dir.
    void SetUp() override {
        ASSERT_TRUE(test::LoadMasterTree(*book, dir));
        ASSERT_TRUE(book->CreateBook(MString(path)));
        bank = book->Accounts().Accounts()[1];
        card = book->Accounts().Accounts()[2];
    }
    // Tests may replace book to reopen the file, so TearDown closes whichever book is current.
    void TearDown() override {
        if (book)
            book->Close();
    }

    // Unpacks the card's terms, changes four fields and writes the account body back. In the cases
    // here, shift 1 moves a Sunday payment on to the next day and shift 0 leaves the date as it
    // is.
    void SetCardTerms(int closingDay, int paymentMonth, int paymentDay, int shift = 1) {
        AccountBody body = *book->Accounts().GetAccountBody(card->id);
        CardTerms terms = CardTerms::Unpack(body.cardTerms);
        terms.closingDay = closingDay;
        terms.paymentMonth = paymentMonth;
        terms.paymentDay = paymentDay;
        terms.holidayShift = shift;
        body.cardTerms = terms.Pack();
        ASSERT_TRUE(book->Accounts().SetAccountBody(card, body));
    }
    // A purchase on the card, followed by its payment as an entry edit does.
    M_TAG* Buy(PackedDate date, std::int32_t amount) {
        // Adds the purchase, then updates the card's payments with a delta of 0 so they are
        // recomputed from the entries.
        M_TAG* entry = AddEntry(date, kFood, card->id, amount);
        book->FixedCharges().UpdateCardPayment(card->id, date, 0);
        return entry;
    }
    M_TAG* AddEntry(PackedDate date, std::int32_t item, std::int32_t account, std::int32_t amount) {
        // Builds a detached entry and sets its body, item, key and value before it is added to the
        // book.
        auto node = book->ItemNames().NewDetachedEntry();
        DvData data;
        data.date = date;
        data.itemId = item;
        data.accountId = account;
        data.quantity = 1;
        data.amount = amount;
        const auto bytes = data.ToBytes();
        node->SetBody({bytes.begin(), bytes.end()});
        book->ItemNames().SetEntryItem(node.get(), book->ItemTree().FindById(item));
        // The sort key is the bare date, without kSortTop.
        node->SetSortKey(AsSortKey(date));
        node->SetValue(amount);
        return book->AddRecord(std::move(node));
    }
    // The card's payment entries in date order: date and amount.
    std::vector<std::pair<PackedDate, std::int32_t>> Payments() {
        std::vector<std::pair<PackedDate, std::int32_t>> found;
        // Scans the records between the target marker and the tail record; a payment is an entry
        // whose kind is the card record's value.
        for (M_TAG* n = book->GetTargetMarker()->next; n != nullptr && n != book->GetTailRecord();
             n = n->next)
            if (n->kind == card->value)
                found.emplace_back(static_cast<PackedDate>(n->sortKey), n->value);
        return found;
    }
    // Returns the first payment on the given date, or nullptr.
    M_TAG* PaymentOn(PackedDate date) {
        for (M_TAG* n = book->GetTargetMarker()->next; n != nullptr && n != book->GetTailRecord();
             n = n->next)
            if (n->kind == card->value && DateEqual(static_cast<PackedDate>(n->sortKey), date))
                return n;
        return nullptr;
    }
    M_TAG* AddFixedCharge(PackedDate cycle, std::int32_t account, std::int32_t amount,
                          std::uint8_t active = 1, std::uint8_t shift = 0) {
        // active and shift are switches passed to MakeFixedCharge; active 0 switches a charge off.
        return book->AddRecord(test::MakeFixedCharge(cycle, kFood, account, amount, active, shift));
    }
    // The dated entries of the item: date and amount.
    std::vector<std::pair<PackedDate, std::int32_t>> EntriesOf(std::int32_t item) {
        std::vector<std::pair<PackedDate, std::int32_t>> found;
        for (M_TAG* n = book->GetTargetMarker()->next; n != nullptr && n != book->GetTailRecord();
             n = n->next)
            if (n->kind == item)
                found.emplace_back(static_cast<PackedDate>(n->sortKey), n->value);
        return found;
    }
    using Dated = std::vector<std::pair<PackedDate, std::int32_t>>;
};

TEST_F(FixedChargesTest, CardPaymentFollowsThePurchasesOfItsPeriod) {
    // Closing on the 15th, paid on the 10th of the following month.
    SetCardTerms(15, 1, 10);
    Buy(D(2026, 3, 20), 3000);
    // Closing 15 April, paid on 10 May 2026, a Sunday: the next business day.
    M_TAG* payment = PaymentOn(D(2026, 5, 11));
    ASSERT_NE(payment, nullptr);
    const DvData body = BodyOf(payment);
    // The payment covers the full amount from the bank with quantity -1, is flagged both as
    // system-made and as an estimate, and its memo names the closing month.
    EXPECT_EQ(body.amount, 3000);
    EXPECT_EQ(body.quantity, -1);
    EXPECT_EQ(body.entryFlags, DvData::kBySystem);
    EXPECT_EQ(body.accountId, bank->id);
    EXPECT_EQ(body.itemId, card->value);
    EXPECT_NE(payment->flags & kTagEstimate, 0);
    EXPECT_EQ(book->GetString(body.memoId), u"4月分返済");

    // A purchase on the closing day of 15 April still belongs to the April period, so that payment
    // grows to 3000+1000=4000; 16 April falls in the next period, which closes on 15 May and is
    // paid on 10 June.
    Buy(D(2026, 4, 15), 1000);
    M_TAG* later = Buy(D(2026, 4, 16), 500);
    EXPECT_EQ(Payments(), (Dated{{D(2026, 5, 11), 4000}, {D(2026, 6, 10), 500}}));
    EXPECT_EQ(book->GetString(BodyOf(PaymentOn(D(2026, 6, 10))).memoId), u"5月分返済");

    // Paid into the card after the closing: owed less.
    AddEntry(D(2026, 4, 20), card->value, bank->id, 1500);
    // A transfer into the card between closing and payment lowers what is owed: 4000−1500=2500.
    book->FixedCharges().UpdateCardPayment(card->id, D(2026, 4, 1), 0);
    EXPECT_EQ(PaymentOn(D(2026, 5, 11))->value, 2500);

    // The only purchase of a period gone: its payment goes too.
    book->DeleteRecord(later);
    // With the only purchase of the May period deleted, the update removes its payment and leaves
    // April's.
    book->FixedCharges().UpdateCardPayment(card->id, D(2026, 4, 16), 0);
    EXPECT_EQ(PaymentOn(D(2026, 6, 10)), nullptr);
    EXPECT_NE(PaymentOn(D(2026, 5, 11)), nullptr);
}

// No SetCardTerms call: the new card closes at each month's end and pays at the end of the next
// month.
TEST_F(FixedChargesTest, DefaultCardAcrossAYearEndAndAShiftedMonthEnd) {
    // Month end closing, paid at the next month's end (28 February 2026 is
    // a Saturday, 31 January 2026 too).
    Buy(D(2025, 12, 20), 800);
    Buy(D(2026, 1, 15), 2000);
    Buy(D(2026, 2, 10), 700);
    // 20 December closes on 31 December and is paid on 31 January, a Saturday, so on 2 February.
    // January's payment moves from 28 February to 2 March, and February's stays on 31 March.
    EXPECT_EQ(Payments(),
              (Dated{{D(2026, 2, 2), 800}, {D(2026, 3, 2), 2000}, {D(2026, 3, 31), 700}}));
    // A late December purchase recomputes the later payments, each for its own period.
    Buy(D(2025, 12, 31), 100);
    // 31 December is still in the December period, so only the 2 February payment grows: 800+100.
    EXPECT_EQ(Payments(),
              (Dated{{D(2026, 2, 2), 900}, {D(2026, 3, 2), 2000}, {D(2026, 3, 31), 700}}));
}

TEST_F(FixedChargesTest, ConfirmedPaymentKeepsItsAmount) {
    SetCardTerms(20, 1, 10);
    Buy(D(2025, 12, 25), 1200); // closing 20 January 2026, paid 10 February
    M_TAG* payment = PaymentOn(D(2026, 2, 10));
    ASSERT_NE(payment, nullptr);
    // Clearing the estimate flag makes the payment a confirmed one.
    payment->SetFlag(kTagEstimate, false);
    Buy(D(2026, 1, 5), 300);
    // The 5 January purchase and a delta of 450 fall in the same period, yet the confirmed payment
    // stays at 1200 and no second payment appears.
    book->FixedCharges().UpdateCardPayment(card->id, D(2026, 1, 5), 450);
    EXPECT_EQ(Payments(), (Dated{{D(2026, 2, 10), 1200}}));
}

TEST_F(FixedChargesTest, DeltaGrowsTheEstimateAndOwedIsLimited) {
    // Deltas alone grow the 31 July estimate with no entry behind them, and the total of
    // 3,000,000,000 is held at 2,000,000,000.
    book->FixedCharges().UpdateCardPayment(card->id, D(2024, 6, 3), 1'500'000'000);
    book->FixedCharges().UpdateCardPayment(card->id, D(2024, 6, 4), 1'500'000'000);
    EXPECT_EQ(Payments(), (Dated{{D(2024, 7, 31), 2'000'000'000}}));
    AddEntry(D(2024, 6, 3), kFood, card->id, 1'500'000'000);
    AddEntry(D(2024, 6, 4), kFood, card->id, 1'500'000'000);
    AddEntry(D(2024, 6, 5), kFood, card->id, -1'000);
    // Rebuilt from entries that sum to 2,999,999,000, the owed amount is still held at the same
    // figure.
    book->FixedCharges().UpdateCardPayment(card->id, D(2024, 6, 5), 0);
    EXPECT_EQ(Payments(), (Dated{{D(2024, 7, 31), 2'000'000'000}}));
}

TEST_F(FixedChargesTest, PaymentHeldAtTheLimitPassesAChangeOn) {
    // June's payment (31 July) and July's (31 August, a Saturday: 2
    // September) are both held at the limit; what they cannot take falls
    // to August's payment (30 September).
    Buy(D(2024, 6, 3), 1'500'000'000);
    Buy(D(2024, 6, 4), 1'500'000'000);
    Buy(D(2024, 7, 5), 1'500'000'000);
    Buy(D(2024, 8, 6), 100);
    // The purchases sum to 4,500,000,100; two payments held at kOwedLimit leave 500,000,100 for 30
    // September, which puts the limit at 2,000,000,000.
    EXPECT_EQ(Payments(), (Dated{{D(2024, 7, 31), BookFixedCharges::kOwedLimit},
                                 {D(2024, 9, 2), BookFixedCharges::kOwedLimit},
                                 {D(2024, 9, 30), 500'000'100}}));
    // A June purchase leaves both held payments as they were; the change
    // still reaches August's.
    Buy(D(2024, 6, 10), 500);
    EXPECT_EQ(Payments(), (Dated{{D(2024, 7, 31), BookFixedCharges::kOwedLimit},
                                 {D(2024, 9, 2), BookFixedCharges::kOwedLimit},
                                 {D(2024, 9, 30), 500'000'600}}));
}

TEST_F(FixedChargesTest, NoPaymentsForLoansAndOtherAccounts) {
    // Purchases on the bank account make no payments, and after the switch to loan terms card
    // purchases make none either.
    AddEntry(D(2024, 6, 3), kFood, bank->id, 500);
    book->FixedCharges().UpdateCardPayment(bank->id, D(2024, 6, 3), 0);
    SetCardTerms(0, CardTerms::kLoan, 0);
    Buy(D(2024, 6, 3), 500);
    EXPECT_TRUE(Payments().empty());
}

TEST_F(FixedChargesTest, RecalcLeavesOtherEstimatesOfTheCardItem) {
    Buy(D(2024, 6, 3), 500); // paid 31 July
    // An estimated transfer into the card on no payment date of its terms.
    M_TAG* other = AddEntry(D(2024, 9, 20), card->value, bank->id, 900);
    other->SetFlag(kTagEstimate, true);
    // Recalculating from the target marker rebuilds the 31 July payment but keeps the 20 September
    // estimate, which falls on no payment date of the terms.
    book->FixedCharges().RecalcCardPayments(card->id, book->GetTargetMarker());
    EXPECT_EQ(Payments(), (Dated{{D(2024, 7, 31), 500}, {D(2024, 9, 20), 900}}));
}

TEST_F(FixedChargesTest, BusinessDaysOnTheBooksHolidays) {
    PackedDate date = D(2026, 5, 2);
    // Mode 1 moves forward past 3 to 6 May, mode 2 moves back from 6 May to 1 May, and mode 0
    // leaves the holiday 3 May as it is.
    book->FixedCharges().ShiftToBusinessDay(date, 1);
    EXPECT_EQ(date, D(2026, 5, 7)); // 3-5 May, and 6 May the substitute holiday
    date = D(2026, 5, 6);
    book->FixedCharges().ShiftToBusinessDay(date, 2);
    EXPECT_EQ(date, D(2026, 5, 1));
    date = D(2026, 5, 3);
    book->FixedCharges().ShiftToBusinessDay(date, 0);
    EXPECT_EQ(date, D(2026, 5, 3));
    // A personal holiday counts as well.
    ASSERT_NE(book->Calendar().CreateEvent(D(2026, 5, 7), u"休み", RecordKind::PersonalHoliday),
              nullptr);
    date = D(2026, 5, 2);
    // The personal holiday on 7 May pushes the forward shift on to 8 May.
    book->FixedCharges().ShiftToBusinessDay(date, 1);
    EXPECT_EQ(date, D(2026, 5, 8));
}

TEST_F(FixedChargesTest, AutomaticEntryOfTheAccountingMonth) {
    // The charge on the 31st of every month is entered on 28 February, the month's last day, and
    // the yearly 14 February charge falls in this month. The charge switched off is skipped. The
    // charge on the 1st lands on Sunday 1 February, and shift 1 moves it to 2 February. The run
    // returns 3.
    AddFixedCharge(D(44, 0, 31), bank->id, 5000);     // every month on the 31st
    AddFixedCharge(D(44, 2, 14), bank->id, 700);      // yearly, 14 February
    AddFixedCharge(D(44, 0, 10), bank->id, 900, 0);   // switched off
    AddFixedCharge(D(44, 0, 1), bank->id, 300, 1, 1); // 1 February 2026 a Sunday
    EXPECT_EQ(book->FixedCharges().AutoEnterFixedCosts(D(2026, 2, 20)), 3);
    EXPECT_EQ(EntriesOf(kFood),
              (Dated{{D(2026, 2, 2), 300}, {D(2026, 2, 14), 700}, {D(2026, 2, 28), 5000}}));
    // Each written entry is system-made and an estimate, comes from the bank, has no memo and has
    // quantity -1.
    for (M_TAG* n = book->GetTargetMarker()->next; n != nullptr && n != book->GetTailRecord();
         n = n->next) {
        if (n->kind != kFood)
            continue;
        const DvData body = BodyOf(n);
        EXPECT_EQ(body.entryFlags, DvData::kBySystem);
        EXPECT_EQ(body.quantity, -1);
        EXPECT_EQ(body.accountId, bank->id);
        EXPECT_EQ(body.memoId, 0);
        EXPECT_NE(n->flags & kTagEstimate, 0);
    }
    // Each run writes again; March has no yearly charge.
    EXPECT_EQ(book->FixedCharges().AutoEnterFixedCosts(D(2026, 3, 5)), 2);
}

// A second run in the month doubles the charges; the count tells it first.
TEST_F(FixedChargesTest, TheCountNamesTheChargesWhoseEntryTheBookHolds) {
    // Four charges are due in February, two of them alike.
    AddFixedCharge(D(44, 0, 31), bank->id, 5000);
    AddFixedCharge(D(44, 0, 10), bank->id, 900); // two alike
    AddFixedCharge(D(44, 0, 10), bank->id, 900);
    AddFixedCharge(D(44, 0, 20), card->id, 2000);
    const PackedDate inFebruary = D(2026, 2, 20);
    // The lambda recounts on each call, since the counts depend on what the book holds at that
    // moment.
    auto count = [&] { return book->FixedCharges().CountFixedChargesInBook(inFebruary); };
    EXPECT_EQ(count().due, 4);
    EXPECT_EQ(count().inBook, 0);
    // Typed by hand, the same item, day, amount and account: not the automatic entry.
    AddEntry(D(2026, 2, 28), kFood, bank->id, 5000);
    // A hand-made entry with the same item, day, amount and account lacks the system flag, so it
    // is not counted.
    EXPECT_EQ(count().inBook, 0);

    ASSERT_EQ(book->FixedCharges().AutoEnterFixedCosts(inFebruary), 4);
    EXPECT_EQ(count().due, 4);
    // After the automatic run each of the four charges is matched, both twins included; March
    // holds none of them.
    EXPECT_EQ(count().inBook, 4);
    EXPECT_EQ(book->FixedCharges().CountFixedChargesInBook(D(2026, 3, 20)).inBook, 0);
}

TEST_F(FixedChargesTest, AnEntryThatDiffersFromItsChargeIsNotCounted) {
    AddFixedCharge(D(44, 0, 10), bank->id, 900);
    // Each change alters one field that the count compares; "none" keeps the entry as written, and
    // only that entry is counted.
    const std::pair<const char*, std::function<void(DvData&)>> changes[] = {
        {"amount", [](DvData& e) { e.amount = 901; }},
        {"account", [&](DvData& e) { e.accountId = card->id; }},
        {"flags", [](DvData& e) { e.entryFlags = DvData::kImported; }},
        {"none", [](DvData&) {}},
    };
    for (const auto& [what, change] : changes) {
        ASSERT_EQ(book->FixedCharges().AutoEnterFixedCosts(D(2026, 2, 20)), 1);
        M_TAG* written = nullptr;
        // Free records are skipped, so the entry deleted in an earlier round is not found again.
        for (M_TAG* n = book->GetTargetMarker()->next; n != nullptr && n != book->GetTailRecord();
             n = n->next)
            if (n->kind == kFood && !n->IsFree())
                written = n;
        ASSERT_NE(written, nullptr);
        DvData body = BodyOf(written);
        change(body);
        // Writes the changed body back before counting.
        WriteEntryBody(*written, body);
        EXPECT_EQ(book->FixedCharges().CountFixedChargesInBook(D(2026, 2, 20)).inBook,
                  std::string(what) == "none" ? 1 : 0)
            << what;
        // Deletes the entry so that the next round starts with an empty February.
        ASSERT_TRUE(book->Ledger().DeleteEntry(written, false));
    }
}

TEST_F(FixedChargesTest, YearlyChargeAcrossAYearEndAndPaidByCard) {
    // With closing day 25, the 28 December charge is not entered by a run on 10 December but by
    // one on 10 January, and it keeps its December date.
    book->GetViewSettings().closingDay = 25;
    AddFixedCharge(D(44, 12, 28), card->id, 1200);
    EXPECT_EQ(book->FixedCharges().AutoEnterFixedCosts(D(2024, 12, 10)), 0);
    EXPECT_EQ(book->FixedCharges().AutoEnterFixedCosts(D(2025, 1, 10)), 1);
    EXPECT_EQ(EntriesOf(kFood), (Dated{{D(2024, 12, 28), 1200}}));
    // Its card payment follows: closing 31 December, paid 31 January 2025.
    EXPECT_EQ(Payments(), (Dated{{D(2025, 1, 31), 1200}}));
}

TEST_F(FixedChargesTest, LoadingOffersTheChargesOfANewAccountingMonth) {
    AddFixedCharge(D(44, 0, 5), bank->id, 4000);
    // Closed here so that each round opens the saved file in a new book.
    book->Close();
    for (MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        // Before each open the clock moves into June, a new accounting month.
        clock.Set(platform::MakeLocalTime(2024, 6, 2));
        book = std::make_unique<dzCARGO>();
        ASSERT_EQ(book->Open(MString(path)), 1);
        // The question must come up during LoadBook, and Pending 0 confirms that it was asked.
        responder.Expect(answer, u"今月分の固定費を自動記入しますか？\n記入対象期間：");
        ASSERT_TRUE(book->LoadBook());
        EXPECT_EQ(responder.Pending(), 0u);
        const Dated expected =
            answer == MessageAnswer::Yes ? Dated{{D(2024, 6, 5), 4000}} : Dated{};
        EXPECT_EQ(EntriesOf(kFood), expected);
        // After No, the book is opened in May and saved, so the next round's June load offers the
        // charges again.
        if (answer == MessageAnswer::No) {
            // Closed without a save date moving into June: back to May.
            book->Close();
            clock.Set(platform::MakeLocalTime(2024, 5, 20));
            book = std::make_unique<dzCARGO>();
            ASSERT_EQ(book->Open(MString(path)), 1);
            ASSERT_TRUE(book->LoadBook());
            book->SaveBook(true);
            book->Close();
        }
    }
}

// The rate follows the clock date at the time the book is made. Before 1 October 2019 kinds 1 and
// 2 both give 0.08. From that day kind 1 gives 0.10, kind 2 stays at 0.08, and kind 0 gives 0.
TEST(FixedChargesTax, RateOfTheCurrentDate) {
    {
        platform::FixedClock clock{platform::MakeLocalTime(2019, 9, 30)};
        dzCARGO book;
        EXPECT_DOUBLE_EQ(book.FixedCharges().GetTaxRate(1), 0.08);
        EXPECT_DOUBLE_EQ(book.FixedCharges().GetTaxRate(2), 0.08);
    }
    platform::FixedClock clock{platform::MakeLocalTime(2019, 10, 1)};
    dzCARGO book;
    EXPECT_DOUBLE_EQ(book.FixedCharges().GetTaxRate(1), 0.10);
    EXPECT_DOUBLE_EQ(book.FixedCharges().GetTaxRate(2), 0.08);
    EXPECT_DOUBLE_EQ(book.FixedCharges().GetTaxRate(0), 0);
}

TEST_F(FixedChargesTest, NewCardTermsMoveTheEstimatedPayments) {
    // Shift 0: payment days are not moved.
    SetCardTerms(15, 1, 10, 0);
    Buy(D(2024, 4, 3), 800);
    Buy(D(2024, 4, 20), 500);
    // 3 April closes on 15 April and is paid on 10 May; 20 April closes on 15 May and is paid on
    // 10 June.
    EXPECT_EQ(Payments(), (Dated{{D(2024, 5, 10), 800}, {D(2024, 6, 10), 500}}));

    // Closing on the 1st: both purchases close on 5/1 and are paid on 6/10.
    CardTerms terms = CardTerms::Unpack(book->Accounts().GetAccountBody(card->id)->cardTerms);
    terms.closingDay = 1;
    // SetCardTerms rebuilds the estimates: with closing day 1, both purchases close on 1 May and
    // are paid together on 10 June from the account passed in.
    ASSERT_TRUE(book->Accounts().SetCardTerms(card, terms, bank->id));
    EXPECT_EQ(Payments(), (Dated{{D(2024, 6, 10), 1300}}));
    EXPECT_EQ(BodyOf(PaymentOn(D(2024, 6, 10))).accountId, bank->id);
    // A loan has no estimated payments.
    terms.paymentMonth = CardTerms::kLoan;
    ASSERT_TRUE(book->Accounts().SetCardTerms(card, terms, bank->id));
    EXPECT_TRUE(Payments().empty());
    // The bank is not a card, so its terms are refused.
    EXPECT_FALSE(book->Accounts().SetCardTerms(bank, terms, 0));
}

TEST_F(FixedChargesTest, SwitchesAreCoupledAndDeleteClearsTheAccountMark) {
    M_TAG* first = AddFixedCharge(D(44, 0, 10), bank->id, 1000, 1);
    M_TAG* second = AddFixedCharge(D(44, 5, 0), card->id, 2000, 0);
    BookFixedCharges& charges = book->FixedCharges();
    // FixedCharges lists both charges, the first before the second.
    EXPECT_EQ(charges.FixedCharges(), (std::vector<M_TAG*>{first, second}));

    ASSERT_TRUE(BookFixedCharges::FixedChargeAutomatic(first));
    // Switching a charge off clears automatic as well; switching automatic on makes it active
    // again and marks the record dirty.
    charges.SetFixedChargeActive(first, false);
    EXPECT_FALSE(BookFixedCharges::FixedChargeActive(first));
    EXPECT_FALSE(BookFixedCharges::FixedChargeAutomatic(first));
    charges.SetFixedChargeAutomatic(first, true);
    EXPECT_TRUE(BookFixedCharges::FixedChargeActive(first));
    EXPECT_TRUE(BookFixedCharges::FixedChargeAutomatic(first));
    EXPECT_TRUE(first->flags & kTagDirty);

    TNode* food = book->ItemTree().FindById(kFood);
    // Deleting a charge clears the account mark on its item's tree node.
    food->SetAccountMark();
    ASSERT_TRUE(charges.DeleteFixedCharge(second));
    EXPECT_EQ(charges.FixedCharges(), (std::vector<M_TAG*>{first}));
    EXPECT_EQ(food->state & NodeState::kAccountMark, 0);
    // A record that is not a fixed charge is refused.
    EXPECT_FALSE(charges.DeleteFixedCharge(bank));
}

} // namespace
} // namespace zl
