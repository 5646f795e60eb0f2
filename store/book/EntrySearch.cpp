/*
 * Turns a search text into terms and finds the ledger entries they match. ReadSearchTerms splits
 * the text into words, takes the first usable amount and reads relative month and year words into
 * a period set against the book's current date. FindEntries then gathers the items, accounts and
 * shops the other words name, marks the entries whose memos hold any word and the entries of the
 * shown list, and walks the ledger's entry rows (only the period's rows when dated), keeping each
 * entry that matches any term. SearchEntries puts those entries into a new search list of the book
 * under the terms' label.
 */
#include "store/book/EntrySearch.h"

#include "lib/AppUtils.h"
#include "lib/ByteOrder.h"
#include "lib/DateText.h"
#include "lib/Tree.h"
#include "store/book/ListTbl.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/records/BodyAccess.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace zl {
namespace {

constexpr std::array<std::u16string_view, 3> kLastMonthWords{u"前月", u"先月", u"昨月"};
constexpr std::array<std::u16string_view, 3> kLastYearWords{u"前年", u"去年", u"昨年"};

// Whole-word equality only, so a word that merely contains a date word is not read as one.
template <std::size_t N>
bool OneOf(const std::array<std::u16string_view, N>& words, std::u16string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// to_string gives ASCII digits, with a leading '-' for negatives, and each char is widened to one
// char16_t.
std::u16string Number(int value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

// A word of decimal digits only whose value is an amount an entry can hold;
// 0 for any other word (a longer run of digits is searched as text only).
std::int32_t AmountOf(std::u16string_view word) {
    std::string digits;
    for (const char16_t c : word) {
        if (c < u'0' || c > u'9')
            return 0;
        digits.push_back(static_cast<char>(c));
    }
    // from_chars reports result_out_of_range for a run past the int32 range, e.g. "3000000000", so
    // that word gives 0; "0" and "000" parse to 0 and so never count as an amount.
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

// The label of a month search whose month is not today's: its month number
// with "月" in this calendar year, else the year and month.
std::u16string MonthLabel(PackedDate month) {
    if (DateYear(month) == DateYear(Today()))
        return Number(DateMonth(month)) + u"月";
    return FormatDate(month, u"M");
}

// last is the given date itself and first is what GetAccountingMonthRange returns for it and the
// closing day; both ends are kept by the scan.
void SetMonthPeriod(SearchTerms& terms, PackedDate month, int closingDay) {
    terms.last = month;
    terms.first = GetAccountingMonthRange(terms.last, closingDay);
    terms.dated = true;
}

// The year period holds the given date; its first day comes from the fiscal start month and the
// closing day.
void SetYearPeriod(SearchTerms& terms, PackedDate year, const ViewSettings& view) {
    terms.last = year;
    terms.first = GetFiscalYearRange(terms.last, view.fiscalStartMonth, view.closingDay);
    terms.dated = true;
}

// Reads one date word into the terms; false for any other word.
bool ReadDateWord(dzCARGO& book, std::u16string_view word, SearchTerms& terms) {
    const ViewSettings& view = book.GetViewSettings();
    const PackedDate current = book.CurrentDate();
    // A label is set only when the current date is not today, so a search made on today keeps the
    // typed text that ReadSearchTerms set as the label.
    const bool currentIsToday = DateIsToday(current);
    if (word == u"今月") {
        if (!currentIsToday)
            terms.label = MonthLabel(current);
        SetMonthPeriod(terms, current, view.closingDay);
        return true;
    }
    if (OneOf(kLastMonthWords, word)) {
        PackedDate month = current;
        DatePrevMonth(month);
        if (!currentIsToday)
            terms.label = MonthLabel(month);
        SetMonthPeriod(terms, month, view.closingDay);
        return true;
    }
    // Year words change the label only when the current date's year differs from today's: a
    // current date in year Y labels a last-year word "Y-1年".
    const bool otherYear = DateYear(current) != DateYear(Today());
    if (word == u"今年") {
        if (otherYear)
            terms.label = Number(DateYear(current)) + u"年";
        SetYearPeriod(terms, current, view);
        return true;
    }
    if (OneOf(kLastYearWords, word)) {
        if (otherYear)
            terms.label = Number(DateYear(current) - 1) + u"年";
        PackedDate year = current;
        // The whole current date moves back one year, and SetYearPeriod then takes the fiscal year
        // holding that date.
        DateSubYears(year, 1);
        SetYearPeriod(terms, year, view);
        return true;
    }
    // Any other word, an amount included, leaves the terms untouched.
    return false;
}

bool Holds(std::u16string_view text, std::u16string_view word) {
    return text.find(word) != std::u16string_view::npos;
}

// Which items, accounts and shops the words name.
struct NamedHits {
    std::vector<std::int32_t> items; // sorted item ids
    std::vector<std::int32_t> accounts;
    std::vector<std::int32_t> shops;

    // binary_search is only valid once SortUnique has run on the vector; FindEntries sorts all
    // three before the scan.
    static bool Has(const std::vector<std::int32_t>& ids, std::int32_t id) {
        return std::binary_search(ids.begin(), ids.end(), id);
    }
};

// Only nodes at depth 3 count as categories, and only on an exact text match; the first such node
// in NodesBelow order wins.
const TNode* CategoryNamed(const Tree& tree, std::u16string_view word) {
    for (const TNode* node : NodesBelow(tree.Root()))
        if (node->depth == 3 && node->Text().Str() == word)
            return node;
    return nullptr;
}

// A category typed whole names every item below it; any other word names
// the items whose own text holds it, and the accounts and shops whose name
// holds it.
void NoteNamesOf(dzCARGO& book, std::u16string_view word, NamedHits& hits) {
    const Tree& tree = book.ItemTree();
    // A category match returns at once, so that word is not also looked for in item text, accounts
    // or shops.
    if (const TNode* category = CategoryNamed(tree, word)) {
        hits.items.push_back(category->id);
        for (const TNode* node : NodesBelow(category))
            hits.items.push_back(node->id);
        return;
    }
    for (const TNode* node : NodesBelow(tree.Root()))
        if (Holds(node->Text().Str(), word))
            hits.items.push_back(node->id);
    for (const M_TAG* account : book.Accounts().Accounts())
        if (Holds(book.Accounts().GetAccountName(account->id), word))
            hits.accounts.push_back(account->id);
    for (M_TAG* shop : book.Shops().ShopArray())
        if (Holds(BookShops::GetRecordText(shop), word))
            hits.shops.push_back(shop->id);
}

// Several words can name the same record; sorting brings equal ids together so unique can drop the
// repeats.
void SortUnique(std::vector<std::int32_t>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Marks by record id, for the records a search looks up on every entry.
class RecordMarks {
public:
    // One slot more than the count, so ids 1 to slots index directly; id 0, negatives and ids past
    // the end are ignored by Set and read as false by Get.
    explicit RecordMarks(std::int32_t slots) : marks_(static_cast<std::size_t>(slots) + 1) {}
    void Set(std::int32_t id) {
        if (id > 0 && static_cast<std::size_t>(id) < marks_.size())
            marks_[static_cast<std::size_t>(id)] = true;
    }
    bool Get(std::int32_t id) const {
        return id > 0 && static_cast<std::size_t>(id) < marks_.size() &&
               marks_[static_cast<std::size_t>(id)];
    }

private:
    std::vector<bool> marks_;
};

// Whether the entry's account or shop is one the words name.
bool NamedByBody(M_TAG& entry, const NamedHits& hits) {
    // A body shorter than a DvData record has no account or shop field, so such an entry is never
    // named by its body.
    const std::span<const std::uint8_t> body = ReadFullBody(&entry);
    if (body.size() < DvData::kSize)
        return false;
    if (NamedHits::Has(hits.accounts, GetI32(body.data() + DvData::kAccountAt)))
        return true;
    // A shop of 0 is never looked up, so it never matches.
    const std::int32_t shop = GetI32(body.data() + DvData::kShopAt);
    return shop != 0 && NamedHits::Has(hits.shops, shop);
}

// Used only when an amount was given: for 1000, Add finds 1000 or more, Narrow 1000 or less, and
// New exactly 1000.
bool AmountMatches(std::int32_t amount, std::int32_t asked, SearchMode mode) {
    switch (mode) {
    case SearchMode::Add:
        return amount >= asked;
    case SearchMode::Narrow:
        return amount <= asked;
    default:
        return amount == asked;
    }
}

using EntryRow = BookLedger::EntryRow;

// The entries a scan of the terms looks at: the period's, else all (also
// when the shown list's entries are added whatever their date).
std::span<const EntryRow> ScannedRows(dzCARGO& book, const SearchTerms& terms, bool allDates) {
    const std::vector<EntryRow>& rows = book.Ledger().EntryRows();
    if (!terms.dated || allDates)
        return rows;
    // Rebuilding from year, month and day drops any other bits a PackedDate may carry, so keys
    // compare by day alone.
    const auto keyOf = [](PackedDate d) {
        return AsSortKey(PackDate(DateYear(d), DateMonth(d), DateDay(d)));
    };
    const std::int32_t firstKey = keyOf(terms.first);
    // The end key is the day after last, so the lower_bound on it keeps every row of last itself;
    // both bounds rely on the rows being in sortKey order.
    const std::int32_t endKey = keyOf(DateAddDays(terms.last, 1));
    const auto byKey = [](const EntryRow& row, std::int32_t key) { return row.sortKey < key; };
    const auto begin = std::lower_bound(rows.begin(), rows.end(), firstKey, byKey);
    const auto end = std::lower_bound(begin, rows.end(), endKey, byKey);
    return {begin, end};
}

} // namespace

std::optional<SearchTerms> ReadSearchTerms(dzCARGO& book, std::u16string_view text) {
    std::optional<std::vector<std::u16string>> words = SplitWords(text);
    if (!words)
        return std::nullopt;
    SearchTerms terms;
    // The whole text is the label unless a date word, read while the current date is not today,
    // replaces it.
    terms.label = std::u16string(text);
    terms.words = std::move(*words);
    // Every word is read as a date word, even after one has matched, so with two date words the
    // later one sets the period.
    for (const std::u16string& word : terms.words) {
        // Only the first word giving a nonzero amount counts.
        if (terms.amount == 0)
            terms.amount = AmountOf(word);
        ReadDateWord(book, word, terms);
    }
    return terms;
}

std::optional<EntrySearchResult> FindEntries(dzCARGO& book, std::u16string_view text,
                                             SearchMode mode, const ListTbl* shown) {
    std::optional<SearchTerms> read = ReadSearchTerms(book, text);
    if (!read)
        return std::nullopt;
    const SearchTerms& terms = *read;
    const std::int32_t slots = book.Records().SlotCount();

    NamedHits hits;
    // The shop array is rebuilt before NoteNamesOf walks ShopArray.
    book.Shops().BuildShopArray();
    for (const std::u16string& word : terms.words) {
        // A throwaway SearchTerms tests each word without changing terms; date words name no item,
        // account or shop.
        SearchTerms dateOnly;
        if (!ReadDateWord(book, word, dateOnly))
            NoteNamesOf(book, word, hits);
    }
    SortUnique(hits.items);
    SortUnique(hits.accounts);
    SortUnique(hits.shops);
    // Bodies are read only when some account or shop was named, sparing a body read for every
    // scanned entry otherwise.
    const bool bodiesNeeded = !hits.accounts.empty() || !hits.shops.empty();

    // Every word is also looked for in the memos, date words and numbers too.
    RecordMarks memoHits(slots);
    for (M_TAG* entry : book.Ledger().EntriesWithMemoWords(terms.words))
        memoHits.Set(entry->id);

    // Add and Narrow work on the shown list only without an amount; with an amount they compare
    // amounts over the whole book instead.
    const bool listMode = mode != SearchMode::New && terms.amount == 0;
    RecordMarks inShown(slots);
    // Only dated entries of the shown list that are not hidden are marked, reading its rows from 1
    // to Count().
    if (mode != SearchMode::New && shown != nullptr) {
        for (int i = 1; i <= shown->Count(); ++i) {
            const M_TAG* entry = shown->Get(i);
            if (entry != nullptr && IsDatedEntry(*entry) && (entry->flags & kTagHidden) == 0)
                inShown.Set(entry->id);
        }
    }

    EntrySearchResult result;
    result.label = terms.label;
    // Adding to the shown list scans every row, so shown entries outside the period are not lost.
    const bool addingShown = listMode && mode == SearchMode::Add;
    for (const EntryRow& row : ScannedRows(book, terms, addingShown)) {
        M_TAG& entry = *row.node;
        if (listMode) {
            // Narrow drops every entry not shown; Add keeps every shown entry unchecked, before
            // the date test, so shown entries outside the period stay.
            const bool listed = inShown.Get(row.id);
            if (!listed && mode == SearchMode::Narrow)
                continue;
            if (listed && mode == SearchMode::Add) {
                result.entries.push_back(&entry);
                continue;
            }
        }
        const PackedDate date = static_cast<PackedDate>(row.sortKey);
        // In a dated scan this repeats the range ScannedRows applied; in an all-dates Add scan it
        // drops the unshown entries outside the period.
        if (terms.dated && (DateLess(date, terms.first) || DateGreater(date, terms.last)))
            continue;
        // The terms are alternatives: a lone date word finds every entry of the period, otherwise
        // any named item, amount match, memo mark or named account or shop is enough; the body
        // read comes last, after the cheaper tests.
        const bool found = terms.DateOnly() || NamedHits::Has(hits.items, row.item) ||
                           (terms.amount != 0 && AmountMatches(row.amount, terms.amount, mode)) ||
                           memoHits.Get(row.id) || (bodiesNeeded && NamedByBody(entry, hits));
        if (found)
            result.entries.push_back(&entry);
    }
    return result;
}

ListTbl* SearchEntries(dzCARGO& book, std::u16string_view text, SearchMode mode,
                       const ListTbl* shown) {
    std::optional<EntrySearchResult> found = FindEntries(book, text, mode, shown);
    if (!found)
        return nullptr;
    // The new list takes the label, and entries go in the scan's row order.
    ListTbl& list = book.Ledger().NewSearchList(std::move(found->label));
    for (M_TAG* entry : found->entries) {
        book.ItemNames().GetEntryItem(entry);
        list.AddClassified(entry, 0);
    }
    return &list;
}

} // namespace zl
