/*
 * Builds a filled sample book on disk and opens it. MakeBookFile copies the master item-name file
 * next to the book, creates and closes a new book on it, opens it again through OpenBookFile and
 * hands it to FillBook. FillBook adds two accounts, shops, tags, fixed charges and calendar
 * events, then spreads the entries evenly over kFirstYear to kLastYear. While filling, it keeps
 * each card's monthly total and books it as a bank payment when the month changes. MakeOpenBook
 * chains these steps and returns the saved book opened again.
 */
#include "tools/BookMaker.h"

#include "lib/PackedDate.h"
#include "platform/Folders.h"
#include "store/format/AccountBody.h"
#include "store/format/DvData.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordKind.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace zl::BookMaker {
namespace {

// FindById looks this id up as the root of the expense subtree; the salary id is booked as the
// item of salary entries.
constexpr std::int32_t kExpenses = 40000002; // 支出の部
constexpr std::int32_t kSalary = 40001101;   // 給与
// Both cards close at the month end and are paid the next month on these days.
constexpr int kFirstCardPaymentDay = 10;
constexpr int kSecondCardPaymentDay = 27;

constexpr std::array<std::u16string_view, 12> kShopNames{
    u"スーパー丸八",       u"コンビニ北口店", u"ドラッグ松本",   u"八百屋さくら",
    u"ホームセンター大和", u"書店ひかり",     u"駅前ベーカリー", u"ガソリン東和",
    u"100円ショップ",      u"電器のタナカ",   u"市場の魚屋",     u"町のクリーニング"};
constexpr std::array<std::u16string_view, 3> kTagNames{u"旅行", u"子ども", u"交際"};
constexpr std::array<std::u16string_view, 8> kMemos{
    u"特売",   u"週末のまとめ買い", u"ポイント5倍の日", u"お弁当の材料",
    u"来客用", u"子どもの学用品",   u"定期購入",        u"割引券を使用"};

// The leaves of the expense tree: the item names entries are booked on.
std::vector<TNode*> ExpenseLeaves(Tree& tree) {
    std::vector<TNode*> leaves;
    TNode* expenses = tree.FindById(kExpenses);
    if (expenses == nullptr)
        return leaves;
    // Walks every node below the expense root; only childless nodes at depth 3 or deeper count, so
    // an empty or missing subtree gives an empty list.
    for (TNode* node = tree.NextInSubtree(expenses); node != nullptr; node = tree.NextInSubtree())
        if (!node->HasChildren() && node->depth >= 3)
            leaves.push_back(node);
    return leaves;
}

// What the book is made of besides its entries.
struct Parts {
    std::vector<TNode*> items;
    std::vector<std::int32_t> shops;
    std::vector<std::int32_t> tags;
    M_TAG* cash = nullptr;
    M_TAG* bank = nullptr;
    M_TAG* card = nullptr;
    M_TAG* secondBank = nullptr;
    M_TAG* secondCard = nullptr;
};

// Month-end closing, paid the next month on the day, no holiday shift; as a
// loan (no estimated payments) while the book is filled.
void SetCardTerms(dzCARGO& book, M_TAG* card, int paymentDay, bool whileFilling) {
    if (card == nullptr)
        return;
    // An account without a body keeps its terms unchanged.
    std::optional<AccountBody> body = book.Accounts().GetAccountBody(card->id);
    if (!body)
        return;
    CardTerms terms = CardTerms::Unpack(body->cardTerms);
    terms.closingDay = CardTerms::kMonthEnd;
    terms.paymentMonth = whileFilling ? CardTerms::kLoan : 1;
    terms.paymentDay = paymentDay;
    terms.holidayShift = 0;
    body->cardTerms = terms.Pack();
    book.Accounts().SetAccountBody(card, *body);
}

Parts MakeParts(dzCARGO& book) {
    Parts parts;
    parts.items = ExpenseLeaves(book.ItemTree());
    const auto& accounts = book.Accounts().Accounts();
    // at() throws when the book has fewer than three accounts; MakeBookFile refuses such a book
    // before FillBook runs.
    parts.cash = accounts.at(0);
    parts.bank = accounts.at(1);
    parts.card = accounts.at(2);
    parts.secondBank = book.Accounts().CreateAccount(u"ゆうちょ銀行", RecordKind::BankAccount, 0,
                                                     nullptr, nullptr);
    parts.secondCard = book.Accounts().CreateAccount(
        u"ショッピングカード", RecordKind::CreditCardAccount, 0, nullptr, parts.secondBank);
    book.Accounts().BuildAccountLists();
    // Every card purchase would work out its payment again from the first
    // entry on: the generator books the payments itself instead.
    SetCardTerms(book, parts.card, kFirstCardPaymentDay, true);
    SetCardTerms(book, parts.secondCard, kSecondCardPaymentDay, true);
    // A shop or tag whose creation returns null is skipped, so these lists can be shorter than the
    // name tables or empty; EntryOf checks for empty.
    for (std::u16string_view name : kShopNames)
        if (M_TAG* shop = book.Shops().CreateShopOrTag(RecordKind::Shop, name))
            parts.shops.push_back(shop->id);
    for (std::u16string_view name : kTagNames)
        if (M_TAG* tag = book.Shops().CreateShopOrTag(RecordKind::Tag, name))
            parts.tags.push_back(tag->id);
    book.Shops().BuildShopArray();
    book.Shops().BuildNamedArray(RecordKind::Tag);
    return parts;
}

void AddFixedCharge(dzCARGO& book, TNode* item, M_TAG* account, PackedDate cycle,
                    std::int32_t amount) {
    DvData data;
    data.date = cycle;
    data.itemId = item->id;
    data.accountId = account->id;
    data.entryFlags = DvData::kFixedCharge;
    data.statementWord = static_cast<std::int32_t>(cycle);
    data.extra40 = {1, 1, 1, 0, 0, 0, 0, 0};
    data.quantity = -1;
    data.amount = amount;
    auto node = book.ItemNames().NewDetachedEntry();
    const auto bytes = data.ToBytes();
    node->SetBody({bytes.begin(), bytes.end()});
    node->SetKind(RecordKind::FixedCharge);
    node->SetValue(item->id);
    node->SetSortKey(AsSortKey(cycle));
    book.AddRecord(std::move(node));
}

void AddFixedCharges(dzCARGO& book, const Parts& parts) {
    const std::size_t n = parts.items.size();
    // Needs at least one item, which FillBook ensures. With 10 items the charges go on items 0, 3,
    // 5 and 9; with a single item all four go on item 0.
    AddFixedCharge(book, parts.items[0], parts.bank, PackDate(44, 0, 27), 85'000);
    AddFixedCharge(book, parts.items[n / 3], parts.card, PackDate(44, 0, 5), 6'800);
    AddFixedCharge(book, parts.items[n / 2], parts.bank, PackDate(44, 4, 30), 39'000);
    AddFixedCharge(book, parts.items[n - 1], parts.secondBank, PackDate(44, 13, 20), 4'200);
}

void AddEvents(dzCARGO& book) {
    book.Calendar().CreateEvent(PackDate(1975, 6, 12), u"父の誕生日", RecordKind::Anniversary);
    book.Calendar().CreateEvent(PackDate(2003, 10, 4), u"結婚記念日", RecordKind::Anniversary);
    book.Calendar().CreateEvent(PackDate(2008, 2, 29), u"長女の誕生日", RecordKind::Anniversary);
    // Each year gets a plan with a memo and a personal holiday; the memo lives until the end of
    // the loop body, after the call that receives its address.
    for (int year = kFirstYear; year <= kLastYear; ++year) {
        const std::u16string memo = u"持ち物を確認";
        book.Calendar().CreateEvent(PackDate(year, 8, 13), u"帰省", RecordKind::Plan, &memo);
        book.Calendar().CreateEvent(PackDate(year, 12, 29), u"年末休み",
                                    RecordKind::PersonalHoliday);
    }
}

// A purchase, or on the 25th the salary, on the i-th entry of the day.
DvData EntryOf(const Parts& parts, PackedDate day, std::uint32_t serial, bool salary) {
    DvData data;
    data.date = day;
    data.entryFlags = DvData::kByUser;
    data.quantity = 1;
    if (salary) {
        data.itemId = kSalary;
        // Salary alternates between the two banks by serial parity; its amount runs from 280,000
        // to 319,999.
        data.accountId = (serial % 2 == 0 ? parts.bank : parts.secondBank)->id;
        data.amount = 280'000 + static_cast<std::int32_t>(serial % 40'000);
        return data;
    }
    // A cheap mixing of the serial so that neighbours differ.
    const std::uint32_t mix = serial * 2654435761u;
    // Separate bit ranges of mix choose the item, payer, shop, tag and amount, so these choices do
    // not move together from one serial to the next.
    data.itemId = parts.items[mix % parts.items.size()]->id;
    // Cash fills two of the four slots, so about half of the purchases are paid in cash.
    const std::array<M_TAG*, 4> payers{parts.cash, parts.card, parts.cash, parts.secondCard};
    M_TAG* payer = payers[(mix >> 8) % payers.size()];
    // Falls back to cash if the second card could not be created.
    data.accountId = (payer != nullptr ? payer : parts.cash)->id;
    // About three purchases in four get a shop and one in ten gets a tag; the amount runs from 80
    // to 6,079.
    if (!parts.shops.empty() && (mix >> 12) % 4 != 0)
        data.shopId = parts.shops[(mix >> 14) % parts.shops.size()];
    if (!parts.tags.empty() && (mix >> 18) % 10 == 0)
        data.tagId = parts.tags[(mix >> 20) % parts.tags.size()];
    data.amount = 80 + static_cast<std::int32_t>((mix >> 4) % 6'000);
    return data;
}

std::u16string_view MemoOf(std::uint32_t serial) {
    // Every third serial gets a memo, cycling through the table: serial 0 gets memo 0, serial 3
    // memo 1, serial 24 memo 0 again; the others get an empty view.
    return serial % 3 == 0 ? kMemos[(serial / 3) % kMemos.size()] : std::u16string_view();
}

// What a card owes for the month so far; at the month's end it becomes the
// confirmed payment from the card's bank the next month, as a user books it
// once the statement has come.
struct CardMonth {
    M_TAG* card = nullptr;
    M_TAG* debit = nullptr;
    int paymentDay = 0;
    std::int64_t owed = 0;
};

void BookCardPayment(dzCARGO& book, CardMonth& month, PackedDate closedMonth) {
    if (month.card == nullptr || month.owed == 0)
        return;
    DvData data;
    // The 1 matches the paymentMonth that SetCardTerms sets once filling is over.
    data.date = CardSchedule::PaymentDate(closedMonth, 1, month.paymentDay);
    data.itemId = month.card->value;
    data.accountId = month.debit->id;
    data.entryFlags = DvData::kByUser;
    data.quantity = 1;
    data.amount = static_cast<std::int32_t>(month.owed);
    book.Ledger().AddEntry(nullptr, data, u"カード引落", true);
    // Resetting owed starts the next month from zero; a month with nothing owed books no payment.
    month.owed = 0;
}

} // namespace

void FillBook(dzCARGO& book, int entries) {
    Parts parts = MakeParts(book);
    if (parts.items.empty())
        return;
    AddFixedCharges(book, parts);
    AddEvents(book);

    const PackedDate first = PackDate(kFirstYear, 1, 1);
    const PackedDate end = PackDate(kLastYear + 1, 1, 1);
    const double days = double(DateDiffDays(end, first));
    std::array<CardMonth, 2> cards{
        CardMonth{parts.card, parts.bank, kFirstCardPaymentDay},
        CardMonth{parts.secondCard, parts.secondBank, kSecondCardPaymentDay}};
    std::uint32_t serial = 0;
    PackedDate lastDay = first;
    for (int i = 0; i < entries; ++i, ++serial) {
        // Entry i falls on day floor(i * days / entries). Example: with 365 days and 730 entries,
        // entries 0 and 1 fall on the first day, 2 and 3 on the second. With fewer entries than
        // days, some days get none. Zero or negative entries add nothing.
        const PackedDate day = DateAddDays(first, double(std::int64_t(i * days / entries)));
        const bool newDay = i == 0 || DateDiffDays(day, lastDay) != 0;
        // Checked before lastDay moves on, so the payment is dated from the month just closed and
        // booked before the new month's first entry; at i == 0 day equals lastDay, so nothing is
        // booked.
        if (DateMonth(day) != DateMonth(lastDay))
            for (CardMonth& card : cards)
                BookCardPayment(book, card, lastDay);
        // One diary note, on the first entry of each day whose DayOfWeek is 0.
        if (newDay && DayOfWeek(day) == 0)
            book.Calendar().CreateEvent(day, u"晴れ。買い物に出かけた", RecordKind::Diary);
        lastDay = day;
        // Salary goes only on the first entry of a 25th; a month where no entry lands on the 25th
        // has no salary.
        const DvData body = EntryOf(parts, day, serial, newDay && DateDay(day) == 25);
        book.Ledger().AddEntry(nullptr, body, MemoOf(serial), true);
        // Only purchases paid by a card add to that card's total.
        for (CardMonth& card : cards)
            if (card.card != nullptr && body.accountId == card.card->id)
                card.owed += body.amount;
    }
    // The last month's payments are still to come: the book's own estimates.
    for (const CardMonth& card : cards) {
        // The last month's totals are never booked as payments; the cards get non-loan terms and
        // the book works out the estimated payment itself.
        SetCardTerms(book, card.card, card.paymentDay, false);
        if (card.card != nullptr && card.owed != 0)
            book.FixedCharges().UpdateCardPayment(card.card->id, lastDay, 0);
    }
    book.SetCurrentDate(PackDate(kLastYear, 12, 31));
}

std::string MakeBookFile(const std::u16string& bookPath, int entries) {
    namespace fs = std::filesystem;
    const fs::path book(bookPath);
    // A bare file name puts the book and its item-name file in the current folder.
    const fs::path folder = book.has_parent_path() ? book.parent_path() : fs::path(".");
    std::error_code ec;
    // An error here is not reported directly; a folder that cannot be made shows up as a failure
    // of the copy that follows.
    fs::create_directories(folder, ec);
    const fs::path tree = folder / u"dv品名ファイル.dvf";
    fs::copy_file(fs::path(platform::ResourceFolder()) / u"dv品名ファイル.msr", tree,
                  fs::copy_options::overwrite_existing, ec);
    if (ec)
        return "cannot copy the master item-name file: " + ec.message();
    // Removes any earlier book at the path; a missing file is not an error.
    fs::remove(book, ec);
    // As the program makes a new book: created on the tree, closed, and
    // opened again, so that the book's own load finishes it.
    {
        dzCARGO created;
        if (!created.ItemTree().Load(MString(tree.u16string()), false))
            return "cannot load the item-name file";
        // Fewer than three accounts fails here, because MakeParts takes the first three by
        // position.
        if (!created.CreateBook(MString(book.u16string())) || created.Accounts().AccountCount() < 3)
            return "cannot create the book";
        created.StoreItemFileIdentity();
        created.Close();
    }
    std::string error;
    const std::unique_ptr<dzCARGO> made = OpenBookFile(bookPath, error);
    if (made == nullptr)
        return error;
    FillBook(*made, entries);
    if (!made->SaveBook(false))
        return "cannot save the book";
    made->Close();
    return {};
}

std::unique_ptr<dzCARGO> OpenBookFile(const std::u16string& bookPath, std::string& error) {
    auto book = std::make_unique<dzCARGO>();
    // Only a result of exactly 1 from Open counts as opened; on failure the half-opened book is
    // destroyed with the unique_ptr.
    if (book->Open(MString(bookPath)) != 1 || !book->LoadBook()) {
        error = "cannot open the book";
        return nullptr;
    }
    return book;
}

std::unique_ptr<dzCARGO> MakeOpenBook(const std::u16string& bookPath, int entries,
                                      std::string& error) {
    error = MakeBookFile(bookPath, entries);
    if (!error.empty())
        return nullptr;
    std::unique_ptr<dzCARGO> book = OpenBookFile(bookPath, error);
    // The returned book also gets the last day of kLastYear as its current date, as FillBook gave
    // the saved book.
    if (book != nullptr)
        book->SetCurrentDate(PackDate(kLastYear, 12, 31));
    return book;
}

} // namespace zl::BookMaker
