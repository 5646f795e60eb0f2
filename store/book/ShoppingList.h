#pragma once

#include "lib/PackedDate.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zl {

class dzCARGO;
class M_TAG;
class TNode;

// The shopping list: the items proposed from the book's purchases, the list
// to send (list marks on the item nodes, one kind-63 memo record per item),
// the mail titles (kind 60) and addresses (kind 61), and the mail itself.

// How the proposed items are found; the order of the page's choices.
enum class ShoppingExtraction {
    Usual = 0,   // bought regularly and due again
    Missing = 1, // bought last accounting month, not yet this one
    Bought = 2,  // ever bought
    Browse = 3,  // chosen by the user from the item list
};

// One proposed item and the date of the entry that decided it.
struct ShoppingCandidate {
    TNode* item = nullptr;
    PackedDate date = 0;
};

// The used expense items the extraction chooses, in tree order, each marked
// found (the found marks of the tree are cleared first). Entries after
// `today` count only for the missing items. One walk over the ledger.
std::vector<ShoppingCandidate> ExtractShoppingItems(dzCARGO& book, ShoppingExtraction extraction,
                                                    PackedDate today);

// Whether an item bought on the earliest and latest of its past purchases
// (with the summed quantity of them all and that of the latest) is due again.
bool IsPurchaseDue(PackedDate first, PackedDate last, std::int64_t totalQuantity,
                   std::int64_t lastQuantity, PackedDate today);

// One line of the list to send.
struct ShoppingListRow {
    TNode* item = nullptr;
    std::u16string category;
    std::int32_t bottomPrice = 0;
    M_TAG* memo = nullptr; // its kind-63 record, or null
};

// The expense items on the list, in tree order.
std::vector<ShoppingListRow> ShoppingListRows(dzCARGO& book);

// The found items join the list.
void AddFoundToShoppingList(dzCARGO& book);
// The list and every memo go; with `thenAddFound` the found items make the new list.
void ClearShoppingList(dzCARGO& book, bool thenAddFound);
// The memos of the rows whose items were taken off the list go.
void DropUnlistedMemos(dzCARGO& book, const std::vector<ShoppingListRow>& rows);
// The memo of a list row: the record's text set (an empty text deletes it),
// or a new record for a text typed into an empty cell. The memo record left.
M_TAG* SetShoppingMemo(dzCARGO& book, TNode* item, M_TAG* memo, std::u16string_view text);

// The stored texts of the mail titles (kind 60) or addresses (kind 61).
std::vector<std::u16string> MailTexts(dzCARGO& book, std::int32_t kind);
// Stores a title or address (cut to the record's 25 units); false for an
// empty text or a full book.
bool AddMailText(dzCARGO& book, std::int32_t kind, std::u16string_view text);
// The longest text a title, address or memo record keeps.
constexpr int kShoppingTextLimit = 25;
// The most items one mail names.
constexpr int kMailItemLimit = 80;

// "#,### " for a bottom price, "-- " for none.
std::u16string BottomPriceText(std::int32_t price);

// What one item line of the mail says.
struct MailItem {
    std::u16string name;
    std::int32_t bottomPrice = 0; // 0: no price shown
    bool hasMemo = false;
    std::u16string memo;
};
struct ShoppingMail {
    std::u16string address; // empty: the mail program asks
    std::u16string title;
    bool withPrices = true;
    std::vector<MailItem> items;
};
struct MailUrl {
    std::u16string url;        // a mailto URL, every text percent-encoded
    bool itemsLeftOut = false; // more items than one mail names
};
// The mail's body: its header lines and one line per item (at most 80),
// each ending in CR LF, and an empty last line.
std::u16string ShoppingMailBody(const ShoppingMail& mail, bool* itemsLeftOut = nullptr);
MailUrl ShoppingMailUrl(const ShoppingMail& mail);
// The mail as text to paste into a mail by hand: the address (when there is
// one), the title and the body, lines ending in LF.
std::u16string ShoppingMailText(const ShoppingMail& mail);
// The memo as the mail carries it: the characters that mail programs read
// as separators become their full-width forms.
std::u16string MailMemoText(std::u16string_view memo);
// UTF-8 percent-encoding of everything but the unreserved characters (and
// the `keep` ones).
std::u16string PercentEncode(std::u16string_view text, std::string_view keep = {});

} // namespace zl
