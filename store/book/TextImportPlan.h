#pragma once

#include "lib/MString.h"
#include "store/book/TextImport.h"
#include "store/book/TextImportLines.h"
#include "store/book/dzCargo.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The plan of a text against the book it goes into: what every line does
// there, decided once (the item and account of each entry, the accounts
// and provisional items made, the lines left out, the lines refused), and
// the questions and notices asked from it. The apply only carries it out.
namespace zl::text_import {

// The parts joined by the separator, as many as fit the lines a question
// shows (one at least), the others counted in the unit.
std::u16string NamedParts(const std::vector<std::u16string>& parts, std::u16string_view separator,
                          std::u16string_view unit = u"件");

inline constexpr std::u16string_view kGoOnQuestion = u"\n\nインポートを続行しますか？";
inline constexpr std::u16string_view kProvisionalAccount = u"仮登録の口座";

// What a text does that the user is to hear of before it goes in: the
// questions for the lines the book cannot take (a Yes leaves them out), and
// the notices of the lines left out and of the accounts and provisional
// items it makes.
struct BookTextNotes {
    std::vector<std::u16string> questions;
    std::vector<std::u16string> notices;
};

// A record a line needs: one the book has, or the one the plan makes (its
// number among the plan's records of the kind); neither for none.
template <class Record> struct Needed {
    Record* had = nullptr;
    int made = -1;
    bool Any() const { return had != nullptr || made >= 0; }
};
using ItemNeeded = Needed<TNode>;
using AccountNeeded = Needed<M_TAG>;

// An item the text makes: by its private item line (under `parent`), with
// an account the plan makes, or under "仮登録品名" by the first line naming
// it.
struct ItemToMake {
    enum class By { PrivateLine, Account, Provisional };
    By by = By::Provisional;
    std::u16string name;
    ItemNeeded parent;
};

// How an account line makes the account the book lacks: the kind of its
// word; a savings or investment account stands for the transfer item of its
// name (`transferItemId`, FindTransferItemId's answer) when there is one, and
// is made under the group its word names otherwise.
struct AccountToMake {
    std::int32_t kind = 0;
    std::int32_t itemId = 0;
    std::optional<std::u16string> group;
    const std::u16string* Group() const { return group ? &*group : nullptr; }
};
AccountToMake AccountToMakeOf(std::u16string_view word, std::int32_t transferItemId);

// An account the text makes, by its account line or by the first entry or
// fixed charge naming it; with it comes its item (`item`, among the plan's
// items) unless it stands for a transfer item the book has.
struct AccountToCreate {
    std::u16string name;
    AccountToMake how;
    AccountNeeded debit;
    int item = -1;
};

// A shop, shop group or tag the lines name: the book's record (`had`), or
// one the plan makes, at the first line naming it. Each is listed once, and
// the lines name it by its place in the plan's list.
struct ShopOrTag {
    // RecordKind::Shop, BookShops::kShopGroupKind or RecordKind::Tag.
    std::int32_t kind = 0;
    // The name as the record holds it (cut to BookShops::kNameLimit).
    std::u16string name;
    M_TAG* had = nullptr;
};
inline constexpr int kNoShopOrTag = -1;

// What one line does, as the plan decided: whether it goes in, and the
// records it needs.
struct PlannedLine {
    const CheckedLine* checked = nullptr;
    // A ledger line's or a rule's item; the item a private item line makes.
    ItemNeeded item;
    // An entry's or fixed charge's account; the account of an account line.
    AccountNeeded account;
    // A card account line's debit account.
    AccountNeeded debit;
    // An entry's or fixed charge's shop; the shop (or group) a shop line
    // makes. Places in BookTextPlan::shopsAndTags, or kNoShopOrTag.
    int shop = kNoShopOrTag;
    // An entry's or fixed charge's tag, named by its memo's "//tag//".
    int tag = kNoShopOrTag;
    // The group a shop line's shop joins.
    int group = kNoShopOrTag;
    // False for a line the user was told is left out (or said Yes to).
    bool goesIn = true;
    // An account line that gives a card account its terms (and its balance
    // from the card's field).
    bool cardTerms = false;
};

// The plan of a text against a book: every line's part, the items and
// accounts made in the order the apply makes them, the shops, groups and
// tags the lines name, what goes in, what the user is to hear of first, and
// the message refusing the file when a line cannot go into the book at all.
// Made once; the apply only carries it out.
struct BookTextPlan {
    std::vector<PlannedLine> lines;
    std::vector<ItemToMake> items;
    std::vector<AccountToCreate> accounts;
    std::vector<ShopOrTag> shopsAndTags;
    // The ledger lines that go in (the counts of those in the book apart).
    BookTextCounts counts;
    BookTextNotes notes;
    std::u16string refusal;
};

// Decides, line by line in the file's order, what each line of a text does
// in the book (a whole-book text, or the lines of a private items file).
BookTextPlan PlanChanges(dzCARGO& book, const std::vector<CheckedLine>& checked);

// The question before lines go in of which `inBook` are there already; the
// kind of line and what happens to those the book holds.
std::u16string HeldLinesQuestion(std::u16string_view what, std::u16string_view kind,
                                 std::int64_t count, std::u16string_view unit, std::int64_t inBook,
                                 std::u16string_view held, std::u16string_view outcome);
// The kind of account an account line's word names; any other word is the
// group of a savings account.
std::int32_t AccountKindOfWord(std::u16string_view word);
// Asks the questions (false at the first No), then tells the notices.
bool AskAndTell(Prompts& prompts, const BookTextNotes& notes);

} // namespace zl::text_import
