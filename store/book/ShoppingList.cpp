/*
 * Picks shopping candidates from the ledger's entries for expense items, keeps the shopping list
 * and its memos in the item tree, and formats the list for mail. ExpenseItems collects the used
 * items below the expense root. WalkEntries feeds their dated entries, in list order from a start
 * record, into one ItemPurchases per item, and ExtractShoppingItems then chooses items by the
 * extraction mode and marks them found in the tree. Being on the list and having a memo are bits
 * in each node's state, and a memo is a ShoppingLine record keyed by the item's id.
 * ShoppingMailBody builds the text that ShoppingMailUrl percent-encodes into a mailto link and
 * ShoppingMailText shows as plain lines.
 */
#include "store/book/ShoppingList.h"

#include "lib/NumberFormat.h"
#include "lib/TextEncoding.h"
#include "lib/Tree.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace zl {
namespace {

constexpr std::u16string_view kExpenseRoot = u"支出の部";
constexpr int kCategoryDepth = 3;

// The value is widened before llabs, so the most negative 32-bit value still has a magnitude.
std::int64_t Magnitude(std::int32_t n) {
    return std::llabs(static_cast<long long>(n));
}

// The record's sort key is read as a packed date. WalkEntries skips any record whose date has day
// 0.
PackedDate EntryDate(const M_TAG& entry) {
    return static_cast<PackedDate>(static_cast<std::int32_t>(entry.sortKey));
}

// The sort key the dated records of a day start at.
std::int32_t DayStartKey(PackedDate day) {
    return static_cast<std::int32_t>(PackDate(DateYear(day), DateMonth(day), DateDay(day)));
}

// What one walk over the ledger keeps for one item.
struct ItemPurchases {
    TNode* item = nullptr;
    int count = 0;
    PackedDate first = 0;
    PackedDate last = 0;
    std::int64_t totalQuantity = 0;
    std::int64_t lastQuantity = 0;
    bool found = false; // the missing items' mark
    // The date of the item's latest entry seen in the Missing walk; its month decides `found`.
    PackedDate deciding = 0;
};

// The used items below "支出の部" in tree order, and where each one's
// purchases are kept.
class ExpenseItems {
public:
    // Items with usage 0 are left out. `byId_` holds each item's index in `items_`, which stays
    // valid as the vector grows, and the list keeps tree order.
    explicit ExpenseItems(Tree& tree) {
        const TNode* root = tree.FindByText(kExpenseRoot);
        for (TNode* node : NodesBelow(root)) {
            if (node->usage == 0)
                continue;
            byId_.emplace(node->id, items_.size());
            items_.push_back({node});
        }
    }
    ItemPurchases* Find(std::int32_t id) {
        const auto it = byId_.find(id);
        // Null for any id that was not collected.
        return it != byId_.end() ? &items_[it->second] : nullptr;
    }
    std::vector<ItemPurchases>& Items() { return items_; }
    bool Empty() const { return items_.empty(); }

private:
    std::vector<ItemPurchases> items_;
    std::unordered_map<std::int32_t, std::size_t> byId_;
};

// Visits the entries (dated ledger records) of the used expense items from
// the first record at or after `fromKey`, in date order, while `visit` says go on.
template <class Visit>
void WalkEntries(dzCARGO& book, ExpenseItems& items, M_TAG* start, Visit&& visit) {
    // The walk ends at the list's tail or a null link. Free slots, kinds below kFirstItemId and
    // records whose date has day 0 are passed over.
    for (M_TAG* node = start; node != nullptr && node != book.Records().Tail(); node = node->next) {
        if (node->IsFree() || node->kind < kFirstItemId || DateDay(EntryDate(*node)) == 0)
            continue;
        // A record's kind is read as its item's id. Entries of items that were not collected are
        // skipped without stopping the walk.
        ItemPurchases* item = items.Find(node->kind);
        if (item != nullptr && !visit(*item, *node))
            return;
    }
}

} // namespace

bool IsPurchaseDue(PackedDate first, PackedDate last, std::int64_t totalQuantity,
                   std::int64_t lastQuantity, PackedDate today) {
    // The days between the first and last purchase, divided by the quantity bought before the last
    // purchase and rounded half up, give the days per unit. That interval times the last quantity,
    // less 3, is the day the purchase falls due. For example, 60 days with 4 earlier units and 2
    // at the last purchase give interval 15 and due 27, so 30 days after the last purchase it is
    // due.
    const std::int64_t earlier = totalQuantity - lastQuantity;
    // Earlier purchases stored without a quantity give no buying rhythm.
    if (earlier <= 0)
        return false;
    const double days = static_cast<double>(DateDiffDays(last, first));
    std::int64_t interval = static_cast<std::int64_t>(std::trunc(days / earlier + 0.5));
    // A zero interval is raised to 1, so the due day still grows with the quantity.
    if (interval == 0)
        interval = 1;
    const std::int64_t due = interval * lastQuantity - 3;
    const std::int64_t since = DateDiffDays(today, last);
    // Unless the interval is over 60 days, an item drops out once 40 or more days have passed
    // since its last purchase.
    return (interval > 60 || since < 40) && since > due;
}

std::vector<ShoppingCandidate> ExtractShoppingItems(dzCARGO& book, ShoppingExtraction extraction,
                                                    PackedDate today) {
    Tree& tree = book.ItemTree();
    // Found marks from an earlier extraction are cleared first, even for Browse, which then
    // returns nothing.
    tree.ClearFound();
    std::vector<ShoppingCandidate> chosen;
    if (extraction == ShoppingExtraction::Browse)
        return chosen;
    ExpenseItems items(tree);
    if (items.Empty())
        return chosen;
    const std::uint32_t todayKey = DateKey(today);
    M_TAG* marker = book.GetTargetMarker();
    // Without a target marker, the Usual and Bought walks start from null and visit nothing.
    M_TAG* start = marker != nullptr ? marker->next : nullptr;

    switch (extraction) {
    case ShoppingExtraction::Usual:
    case ShoppingExtraction::Bought:
        WalkEntries(book, items, start, [&](ItemPurchases& item, const M_TAG& entry) {
            const PackedDate date = EntryDate(entry);
            if (DateKey(date) > todayKey)
                return false; // the ledger is in date order: the rest lies ahead
            // The first date is kept once. Each entry moves `last` and adds its quantity, so
            // totalQuantity includes the last purchase.
            if (item.count++ == 0)
                item.first = date;
            item.last = date;
            item.lastQuantity = Magnitude(entry.key3);
            item.totalQuantity += item.lastQuantity;
            return true;
        });
        break;
    case ShoppingExtraction::Missing: {
        // This accounting month and the one before are found from the book's closing day. The walk
        // starts at the first record at or after the start day of the earlier month.
        const PackedDate thisMonth = AccountingMonthStart(today, book.GetViewSettings().closingDay);
        PackedDate monthAgo = today;
        DatePrevMonth(monthAgo);
        const PackedDate lastMonth =
            AccountingMonthStart(monthAgo, book.GetViewSettings().closingDay);
        const std::uint32_t thisMonthKey = DateKey(thisMonth);
        M_TAG* from = book.Records().FirstAtOrAfter(DayStartKey(lastMonth));
        // A start record that sorts before the target marker is replaced by the record after the
        // marker.
        if (from != nullptr && marker != nullptr &&
            static_cast<std::int32_t>(from->sortKey) < static_cast<std::int32_t>(marker->sortKey))
            from = start;
        WalkEntries(book, items, from, [&](ItemPurchases& item, const M_TAG& entry) {
            const PackedDate date = EntryDate(entry);
            // Each later entry overwrites both fields, so the item's latest entry from last month
            // on decides. The item is found only if that entry falls before this month, that is,
            // bought last month but not yet this month.
            item.found = DateKey(date) < thisMonthKey;
            item.deciding = date;
            return true;
        });
        break;
    }
    case ShoppingExtraction::Browse:
        break;
    }

    for (ItemPurchases& item : items.Items()) {
        PackedDate date = 0;
        switch (extraction) {
        case ShoppingExtraction::Usual:
            // Usual needs at least two purchases, because one purchase gives no interval.
            if (item.count >= 2 &&
                IsPurchaseDue(item.first, item.last, item.totalQuantity, item.lastQuantity, today))
                date = item.last;
            break;
        case ShoppingExtraction::Missing:
            if (item.found)
                date = item.deciding;
            break;
        case ShoppingExtraction::Bought:
            if (item.count > 0)
                date = item.last;
            break;
        case ShoppingExtraction::Browse:
            break;
        }
        if (date == 0)
            continue;
        // The chosen item is marked found in the tree, and the candidate carries the date that
        // chose it.
        item.item->flagsB |= NodeFlagB::kFound;
        chosen.push_back({item.item, date});
    }
    return chosen;
}

std::vector<ShoppingListRow> ShoppingListRows(dzCARGO& book) {
    std::vector<ShoppingListRow> rows;
    const TNode* root = book.ItemTree().FindByText(kExpenseRoot);
    for (TNode* node : NodesBelow(root)) {
        // Only items marked as on the list make rows.
        if ((node->state & NodeState::kOnList) == 0)
            continue;
        ShoppingListRow row;
        row.item = node;
        row.category = node->AncestorText(kCategoryDepth).Str();
        row.bottomPrice = book.Totals().GetBottomPrice(node->id, 0, 0);
        // A memo record is looked up only when the item's checked bit is set.
        if ((node->state & NodeState::kListChecked) != 0)
            row.memo = book.FindRecordByValue(RecordKind::ShoppingLine, node->id);
        rows.push_back(std::move(row));
    }
    return rows;
}

void AddFoundToShoppingList(dzCARGO& book) {
    const dzCARGO::ChangeScope scope(book);
    book.ItemTree().AddFoundToList();
    book.PendingChange().itemsChanged = true;
}

void ClearShoppingList(dzCARGO& book, bool thenAddFound) {
    const dzCARGO::ChangeScope scope(book);
    // Every memo record goes along with the checked and on-list marks; the found items can then be
    // put back on the list at once.
    book.DeleteRecordsOfKind(RecordKind::ShoppingLine);
    book.ItemTree().ClearListChecks();
    book.ItemTree().ClearListMarks();
    if (thenAddFound)
        book.ItemTree().AddFoundToList();
    book.PendingChange().itemsChanged = true;
}

void DropUnlistedMemos(dzCARGO& book, const std::vector<ShoppingListRow>& rows) {
    const dzCARGO::ChangeScope scope(book);
    for (const ShoppingListRow& row : rows) {
        TNode* item = row.item;
        // Only items that still carry the memo mark but have left the list are cleaned: their memo
        // record is deleted and the mark cleared.
        if ((item->state & NodeState::kListChecked) == 0 || (item->state & NodeState::kOnList) != 0)
            continue;
        if (M_TAG* memo = book.FindRecordByValue(RecordKind::ShoppingLine, item->id))
            book.DeleteRecord(memo);
        item->state &= static_cast<std::uint8_t>(~NodeState::kListChecked);
        book.PendingChange().itemsChanged = true;
    }
}

M_TAG* SetShoppingMemo(dzCARGO& book, TNode* item, M_TAG* memo, std::u16string_view text) {
    const dzCARGO::ChangeScope scope(book);
    // Text over the limit is cut. An existing memo is rewritten even with empty text, while empty
    // text and no memo create nothing.
    text = text.substr(0, kShoppingTextLimit);
    if (memo != nullptr) {
        memo = book.Shops().SetRecordText(memo, text, memo->value);
    } else if (!text.empty()) {
        memo = book.CreateNamedRecord(text, RecordKind::ShoppingLine, item->id);
    }
    const std::uint8_t before = item->state;
    // The checked bit follows whether a memo record exists after the change. The tree is flagged
    // changed only when the bit moved.
    if (memo != nullptr)
        item->state |= NodeState::kListChecked;
    else
        item->state &= static_cast<std::uint8_t>(~NodeState::kListChecked);
    if (item->state != before)
        book.PendingChange().itemsChanged = true;
    return memo;
}

std::vector<std::u16string> MailTexts(dzCARGO& book, std::int32_t kind) {
    std::vector<std::u16string> texts;
    for (M_TAG* record : book.GetRecordArray(kind))
        texts.push_back(BookShops::GetNamedRecordText(record, kind));
    return texts;
}

bool AddMailText(dzCARGO& book, std::int32_t kind, std::u16string_view text) {
    const dzCARGO::ChangeScope scope(book);
    return book.CreateNamedRecord(text.substr(0, kShoppingTextLimit), kind, 0) != nullptr;
}

std::u16string BottomPriceText(std::int32_t price) {
    // A zero price shows as dashes, and both forms end in a space.
    if (price == 0)
        return u"-- ";
    std::u16string text = GroupedDigits(price);
    text += u' ';
    return text;
}

std::u16string MailMemoText(std::u16string_view memo) {
    std::u16string sent(memo);
    // These ASCII characters are replaced by full-width or typographic forms, so the memo keeps
    // none of them.
    for (char16_t& c : sent) {
        switch (c) {
        case u' ':
            c = u'\u3000';
            break;
        case u'"':
            c = u'\u201D';
            break;
        case u'%':
            c = u'\uFF05';
            break;
        case u'&':
            c = u'\uFF06';
            break;
        case u',':
            c = u'\uFF0C';
            break;
        case u'=':
            c = u'\uFF1D';
            break;
        case u'?':
            c = u'\uFF1F';
            break;
        default:
            break;
        }
    }
    return sent;
}

std::u16string PercentEncode(std::u16string_view text, std::string_view keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::u16string encoded;
    // Works on the UTF-8 bytes. ASCII letters, digits, -._~ and any ASCII byte in `keep` pass
    // through, and every other byte becomes %XX in upper-case hex; for example, é gives %C3%A9.
    for (const char byte : ToUtf8(text)) {
        const auto c = static_cast<unsigned char>(byte);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~' || (c < 0x80 && keep.find(byte) != std::string_view::npos);
        if (unreserved) {
            encoded += static_cast<char16_t>(c);
        } else {
            encoded += u'%';
            encoded += static_cast<char16_t>(kHex[c >> 4]);
            encoded += static_cast<char16_t>(kHex[c & 0x0F]);
        }
    }
    return encoded;
}

std::u16string ShoppingMailBody(const ShoppingMail& mail, bool* itemsLeftOut) {
    constexpr std::u16string_view kBreak = u"\r\n";
    std::u16string body = u"■買い物リスト";
    body += kBreak;
    if (mail.withPrices) {
        body += u"※[]は底値です。";
        body += kBreak;
    }
    body += kBreak;
    int lines = 0;
    for (const MailItem& item : mail.items) {
        // Only the first kMailItemLimit items are written, and `itemsLeftOut` reports whether any
        // were dropped.
        if (lines == kMailItemLimit)
            break;
        body += item.name;
        // The bottom price appears in brackets only when prices are wanted and it is not 0.
        if (mail.withPrices && item.bottomPrice != 0) {
            body += u'[';
            body += FromUtf8(std::to_string(item.bottomPrice));
            body += u"円]";
        }
        if (item.hasMemo) {
            body += u"(※";
            body += MailMemoText(item.memo);
            body += u')';
        }
        body += kBreak;
        ++lines;
    }
    body += kBreak;
    if (itemsLeftOut != nullptr)
        *itemsLeftOut = mail.items.size() > static_cast<std::size_t>(kMailItemLimit);
    return body;
}

MailUrl ShoppingMailUrl(const ShoppingMail& mail) {
    MailUrl result;
    const std::u16string body = ShoppingMailBody(mail, &result.itemsLeftOut);
    result.url = u"mailto:";
    // The address keeps '@' and '+' as they are. The subject and body are fully encoded, so the
    // body's CR LF breaks become %0D%0A.
    result.url += PercentEncode(mail.address, "@+");
    result.url += u"?subject=";
    result.url += PercentEncode(mail.title);
    result.url += u"&body=";
    result.url += PercentEncode(body);
    return result;
}

std::u16string ShoppingMailText(const ShoppingMail& mail) {
    std::u16string text;
    if (!mail.address.empty())
        text += u"宛先: " + mail.address + u"\n";
    text += u"タイトル: " + mail.title + u"\n\n";
    // The carriage returns of the body's line breaks are dropped, which leaves LF-only lines.
    for (const char16_t c : ShoppingMailBody(mail)) {
        if (c != u'\r')
            text += c;
    }
    return text;
}

} // namespace zl
