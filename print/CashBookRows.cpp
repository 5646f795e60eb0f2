#include "print/CashBookRows.h"

#include "lib/ByteOrder.h"
#include "lib/NumberFormat.h"
#include "lib/Tree.h"
#include "store/book/LedgerRows.h"
#include "store/book/ListTbl.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace zl {

namespace {

constexpr int kCategoryDepth = 3;
constexpr std::uint32_t kOneDay = 1u << 10;

std::int32_t DayStartKey(PackedDate day) {
    return AsSortKey(day & ~(kDateTimeMask | kDateFlagBit));
}

// The entries with a day whose keys lie from the first day to the end of the last.
template <class Visit>
void ForEachEntryOfDays(dzCARGO& book, PackedDate first, PackedDate last, Visit&& visit) {
    const std::int32_t from = DayStartKey(first);
    const std::int32_t to = DayStartKey(last) + static_cast<std::int32_t>(kOneDay);
    for (M_TAG* node = book.Records().FirstAtOrAfter(from); node != nullptr && node->sortKey < to;
         node = node->next) {
        if (node->IsFree() || !IsLedgerKind(node->kind) || DateDay(PackedDate(node->sortKey)) == 0)
            continue;
        const std::span<std::uint8_t> body = ReadRecordBody(node);
        if (body.size() < DvData::kSize)
            continue;
        visit(*node, body.data());
    }
}

std::u16string QuantitySuffix(std::int32_t quantity) {
    const long long magnitude = std::llabs(static_cast<long long>(quantity));
    if (magnitude <= 1)
        return {};
    std::u16string suffix(u"　×");
    suffix.append(GroupedDigits(static_cast<double>(magnitude)));
    return suffix;
}

// The texts every cash book line has: shop, memo, amount and its side. The
// side is the one the ledger lists give the entry's class, the amount its
// magnitude, so a refund is printed as money in as the lists show it.
CashBookLine LineOf(dzCARGO& book, M_TAG& entry, const std::uint8_t* body, bool moneyIn) {
    CashBookLine line;
    line.date = PackedDate(entry.sortKey);
    line.amount = static_cast<std::int32_t>(std::llabs(static_cast<long long>(entry.value)));
    line.income = moneyIn;
    if (const std::int32_t shop = GetI32(body + DvData::kShopAt); shop != 0)
        line.shop = book.Shops().GetShopName(shop);
    if (const std::int32_t memo = GetI32(body + DvData::kMemoAt); memo != 0)
        line.memo = book.GetString(memo);
    return line;
}

} // namespace

EntryItemTexts ItemTextsOf(dzCARGO& book, M_TAG& entry) {
    EntryItemTexts texts;
    if (const TNode* node = book.ItemTree().FindById(entry.kind)) {
        texts.category = node->AncestorText(kCategoryDepth).Str();
        texts.item = node->Text().Str();
    } else {
        const std::span<std::uint8_t> body = ReadRecordBody(&entry);
        texts.item = !body.empty() ? book.ItemNames().GetEntryItemName(body) : u"*";
        texts.category = book.ItemNames().CreateProvisionalItem(texts.item, entry.kind) != nullptr
                             ? u"仮登録品名"
                             : u"(未登録)";
    }
    texts.item.append(QuantitySuffix(entry.key3));
    return texts;
}

std::vector<CashBookLine> DailyCashBookLines(dzCARGO& book, PackedDate day) {
    std::vector<CashBookLine> lines;
    ForEachEntryOfDays(book, day, day, [&](M_TAG& entry, const std::uint8_t* body) {
        // The item's texts come first: an item the tree lacks is named from
        // the entry before its provisional item is made. Then the side the
        // day grid gives the day's entries, from the item the entry now has.
        EntryItemTexts texts = ItemTextsOf(book, entry);
        book.ItemNames().GetEntryItem(&entry);
        const bool moneyIn = ListTbl::Classify(entry, 0, 0) == ListTbl::kIncome;
        CashBookLine line = LineOf(book, entry, body, moneyIn);
        line.category = std::move(texts.category);
        line.item = std::move(texts.item);
        line.account = book.Accounts().GetAccountName(GetI32(body + DvData::kAccountAt));
        // The day's book shows the tag in front of the memo, as the day grid does.
        line.memo = book.Ledger().GetTagMemo(&entry);
        lines.push_back(std::move(line));
    });
    return lines;
}

AccountLedger AccountLedgerOf(dzCARGO& book, const M_TAG& account, PackedDate first,
                              PackedDate last) {
    AccountLedger ledger;
    ledger.accountName = book.Accounts().GetAccountName(account.id);
    // The same entries and balances as the tables page's ledger of the account.
    LedgerChoice choice;
    choice.mode = LedgerChoice::kAccount;
    choice.record = const_cast<M_TAG*>(&account);
    ListTbl list;
    CollectLedger(book, choice, first, last, list);
    const double opening = book.Totals().GetAccountBalance(list.accountId, first);
    ledger.openingBalance = opening;
    const std::vector<LedgerRow> rows = LedgerRowsOf(list);
    const std::vector<std::int64_t> balances = RunningBalances(rows, std::llround(opening));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        M_TAG& entry = *rows[i].entry;
        const std::uint8_t* body = ReadRecordBody(&entry).data();
        CashBookLine line = LineOf(book, entry, body, LedgerMoneyIn(rows[i]));
        if (rows[i].listClass == ListTbl::kTransferIn ||
            rows[i].listClass == ListTbl::kTransferWithin) {
            line.category = u"(口座移動)";
            line.item = book.Accounts().GetAccountName(GetI32(body + DvData::kAccountAt)) + u"より";
            line.income = true;
        } else {
            EntryItemTexts texts = ItemTextsOf(book, entry);
            line.category = std::move(texts.category);
            line.item = std::move(texts.item);
        }
        line.balance = static_cast<double>(balances[i]);
        ledger.lines.push_back(std::move(line));
    }
    return ledger;
}

} // namespace zl
