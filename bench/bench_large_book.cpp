// The book store on generated books of 10,000, 100,000 and 1,000,000 entries
// (ZL_BENCH_SIZES=10000,100000 narrows the sizes): opening, saving, totals,
// balances, one account's ledger, a memo search and single entries. Each
// figure is also given as a multiple of the floor ("x_floor"): reading the
// whole book file from the page cache and unscrambling every body once.
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "lib/ByteOrder.h"
#include "platform/Folders.h"
#include "store/book/LedgerRows.h"
#include "store/book/SummaryTable.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tools/BookMaker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zl::dzCARGO;
using zl::M_TAG;
using zl::PackDate;
using zl::PackedDate;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kFood = 40001201; // 食料品 of the master tree
constexpr std::int32_t kExpenses = 40000002;

fs::path BenchFolder() {
    static const fs::path folder = zl::bench::BenchFolder("large");
    return folder;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// "VmHWM" or "VmRSS" of this process in bytes.
double StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size() + 1)) * 1024.0;
    return 0;
}

// Gives freed heap back and lets VmHWM start again from the present
// resident set.
void ResetPeakMemory() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::vector<char> ReadWholeFile(const fs::path& path) {
    std::vector<char> bytes(fs::file_size(path));
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (fd >= 0)
        ::close(fd);
    bytes.resize(done);
    return bytes;
}

// One generated book per size: the file that the open benchmark opens, and
// an open copy of it that the other benchmarks work on.
struct BenchBook {
    fs::path file;
    std::uintmax_t fileSize = 0;
    std::unique_ptr<dzCARGO> open;
    double floorSeconds = 0;
    double firstMemoSearch = -1; // seconds
};

bool OpenBook(dzCARGO& book, const fs::path& path) {
    return book.Open(zl::MString(path.u16string())) == 1 && book.LoadBook();
}

// Reads the book file and unscrambles every body with the open copy's keys.
void ReadAndUnscramble(const BenchBook& book) {
    std::vector<char> bytes = ReadWholeFile(book.file);
    const zl::TagList& records = book.open->Records();
    const std::size_t size = static_cast<std::size_t>(records.RecordSize());
    for (std::int32_t id = 0; id < records.SlotCount(); ++id) {
        const std::size_t at = static_cast<std::size_t>(records.Base()) + std::size_t(id) * size;
        if (at + size > bytes.size())
            break;
        records.UnscrambleBody(id,
                               std::span(reinterpret_cast<std::uint8_t*>(bytes.data() + at), size));
    }
    benchmark::DoNotOptimize(bytes.data());
}

// The best of five reads of the book file with every body unscrambled.
double FloorSeconds(const BenchBook& book) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        ReadAndUnscramble(book);
        best = std::min(best, Seconds(Clock::now() - t0));
    }
    return best;
}

BenchBook* BookOf(int entries) {
    static std::map<int, std::unique_ptr<BenchBook>> made;
    if (auto it = made.find(entries); it != made.end())
        return it->second.get();
    auto book = std::make_unique<BenchBook>();
    const fs::path folder = BenchFolder() / std::to_string(entries);
    book->file = folder / "book.dvb";
    const auto started = Clock::now();
    const std::string error = zl::BookMaker::MakeBookFile(book->file.u16string(), entries);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    std::fprintf(stderr, "made the book of %d entries in %.2f s\n", entries,
                 Seconds(Clock::now() - started));
    book->fileSize = fs::file_size(book->file);
    const fs::path work = folder / "work";
    fs::create_directories(work);
    fs::copy_file(book->file, work / "book.dvb");
    fs::copy_file(folder / u"dv品名ファイル.dvf", work / u"dv品名ファイル.dvf");
    book->open = std::make_unique<dzCARGO>();
    if (!OpenBook(*book->open, work / "book.dvb"))
        return nullptr;
    book->open->SetCurrentDate(PackDate(zl::BookMaker::kLastYear, 12, 31));
    book->floorSeconds = FloorSeconds(*book);
    return made.emplace(entries, std::move(book)).first->second.get();
}

// Runs `measured` once an iteration, `between` (if any) outside the timing,
// and reports the time per operation as a multiple of the floor.
template <class Measured, class Between>
void Measure(benchmark::State& state, const BenchBook& book, Measured measured, Between between) {
    double spent = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        measured();
        spent += Seconds(Clock::now() - t0);
        if constexpr (!std::is_same_v<Between, std::nullptr_t>) {
            state.PauseTiming();
            between();
            state.ResumeTiming();
        }
    }
    if (state.iterations() > 0)
        state.counters["x_floor"] = spent / double(state.iterations()) / book.floorSeconds;
}

template <class Measured>
void Measure(benchmark::State& state, const BenchBook& book, Measured measured) {
    Measure(state, book, measured, nullptr);
}

// A cash or card entry of food in the middle of the book.
zl::DvData NewEntry(const M_TAG* account) {
    zl::DvData body;
    body.date = PackDate(2018, 6, 1);
    body.itemId = kFood;
    body.accountId = account->id;
    body.entryFlags = zl::DvData::kByUser;
    body.quantity = 1;
    body.amount = 480;
    return body;
}

// The book of the size after as many entries were added and deleted again
// and the book saved: every deleted entry's slot stays behind as a free
// slot, so the file holds twice the slots it uses.
BenchBook* FreeSlotBookOf(int entries) {
    static std::map<int, std::unique_ptr<BenchBook>> made;
    if (auto it = made.find(entries); it != made.end())
        return it->second.get();
    const BenchBook* plain = BookOf(entries);
    if (plain == nullptr)
        return nullptr;
    const fs::path folder = BenchFolder() / (std::to_string(entries) + "-free");
    const fs::path work = folder / "work";
    fs::create_directories(work);
    const fs::path itemFile = plain->file.parent_path() / u"dv品名ファイル.dvf";
    fs::copy_file(plain->file, work / "book.dvb");
    fs::copy_file(itemFile, work / u"dv品名ファイル.dvf");
    auto book = std::make_unique<BenchBook>();
    book->open = std::make_unique<dzCARGO>();
    dzCARGO& open = *book->open;
    if (!OpenBook(open, work / "book.dvb"))
        return nullptr;
    const zl::DvData body = NewEntry(open.Accounts().Accounts().at(0));
    for (int i = 0; i < entries; ++i) {
        M_TAG* entry = open.Ledger().AddEntry(nullptr, body, u"", true);
        if (entry == nullptr || !open.Ledger().DeleteEntry(entry, false))
            return nullptr;
    }
    if (!open.SaveBook(false))
        return nullptr;
    open.Close();
    book->file = folder / "book.dvb";
    fs::copy_file(work / "book.dvb", book->file);
    fs::copy_file(itemFile, folder / u"dv品名ファイル.dvf");
    book->fileSize = fs::file_size(book->file);
    book->open = std::make_unique<dzCARGO>();
    if (!OpenBook(*book->open, work / "book.dvb"))
        return nullptr;
    book->open->SetCurrentDate(PackDate(zl::BookMaker::kLastYear, 12, 31));
    std::fprintf(stderr, "the book of %d entries has %d free slots of %d, %.1f MB\n", entries,
                 book->open->Records().FreeCount(), book->open->Records().SlotCount(),
                 double(book->fileSize) / 1e6);
    book->floorSeconds = FloorSeconds(*book);
    return made.emplace(entries, std::move(book)).first->second.get();
}

#define ZL_BOOK_OR_SKIP(book)                                                                      \
    BenchBook* book = BookOf(static_cast<int>(state.range(0)));                                    \
    if (book == nullptr)                                                                           \
    return state.SkipWithError("the book could not be made or opened")

// A benchmark on the plain book and its twin on the book with many free slots.
#define ZL_ON_BOTH_BOOKS(name)                                                                     \
    void BM_##name(benchmark::State& state) {                                                      \
        if (BenchBook* book = BookOf(static_cast<int>(state.range(0))))                            \
            return name(state, *book);                                                             \
        state.SkipWithError("the book could not be made or opened");                               \
    }                                                                                              \
    void BM_##name##WithManyFreeSlots(benchmark::State& state) {                                   \
        if (BenchBook* book = FreeSlotBookOf(static_cast<int>(state.range(0))))                    \
            return name(state, *book);                                                             \
        state.SkipWithError("the book could not be made or opened");                               \
    }

void BM_Floor(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    Measure(state, *book, [&] { ReadAndUnscramble(*book); });
    state.counters["file_MB"] = double(book->fileSize) / 1e6;
}

// Open to ready, with the peak memory of one open book: its resident set
// above what the process held before, per entry and against the file size.
void BM_OpenBook(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    auto opened = std::make_unique<dzCARGO>();
    bool failed = false;
    ResetPeakMemory();
    const double before = StatusBytes("VmRSS:");
    Measure(
        state, *book,
        [&] {
            opened = std::make_unique<dzCARGO>();
            failed = failed || !OpenBook(*opened, book->file);
        },
        [&] {
            opened->Close();
            opened.reset();
        });
    const double peak = StatusBytes("VmHWM:") - before;
    if (failed)
        return state.SkipWithError("the book did not open");
    state.counters["peak_B_per_entry"] = peak / double(state.range(0));
    state.counters["peak_x_file"] = peak / double(book->fileSize);
    state.counters["VmHWM_MB"] = StatusBytes("VmHWM:") / 1e6;
}

// A dated entry of the item in the middle of the book.
M_TAG* MiddleEntry(dzCARGO& book) {
    M_TAG* node = book.Records().FirstAtOrAfter(zl::AsSortKey(PackDate(2012, 6, 1)));
    while (node != nullptr && !zl::IsLedgerKind(node->kind))
        node = node->next;
    return node;
}

// The middle entry, changed one yen at a time.
struct EditedEntry {
    M_TAG* entry = nullptr;
    zl::DvData body;

    explicit EditedEntry(dzCARGO& book) : entry(MiddleEntry(book)) {
        if (entry != nullptr)
            body = zl::DvData::FromBytes(
                std::span<const std::uint8_t, 64>(zl::ReadRecordBody(entry).data(), 64));
    }
    bool Change(dzCARGO& book) {
        body.amount = body.amount % 1000 + 1;
        entry = book.Ledger().UpdateEntry(entry, body);
        return entry != nullptr;
    }
};

void SaveAfterOneChange(benchmark::State& state, BenchBook& book) {
    dzCARGO& open = *book.open;
    EditedEntry edited(open);
    if (edited.entry == nullptr)
        return state.SkipWithError("no entry");
    bool failed = false;
    Measure(state, book, [&] { failed = failed || !edited.Change(open) || !open.SaveBook(false); });
    if (failed)
        state.SkipWithError("the save failed");
}
ZL_ON_BOTH_BOOKS(SaveAfterOneChange)

void BM_SaveAfterChangingEveryBody(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    dzCARGO& open = *book->open;
    bool failed = false;
    auto changeEveryEntry = [&] {
        for (M_TAG* node = open.GetTargetMarker()->next;
             node != nullptr && node != open.GetTailRecord(); node = node->next) {
            if (node->IsFree() || !zl::IsLedgerKind(node->kind) || node->BodySize() < 64)
                continue;
            std::uint8_t* bytes = zl::ReadRecordBody(node).data();
            bytes[61] ^= 0x01; // the amount changes by 256 and back on the next round
            node->MarkDirty();
        }
    };
    changeEveryEntry();
    Measure(
        state, *book, [&] { failed = failed || !open.SaveBook(false); }, changeEveryEntry);
    if (failed)
        state.SkipWithError("the save failed");
}

void BM_MonthTotalsOfAYear(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    dzCARGO& open = *book->open;
    Measure(state, *book, [&] {
        open.Totals().SumMonthlyTotals(PackDate(2024, 1, 1), PackDate(2024, 12, 31), true);
        std::array<double, zl::TotalsBlock::kSlots> row{};
        open.Totals().RollUpTotalsWithCarry(open.ItemTree().FindById(kExpenses), row, 12, true);
        benchmark::DoNotOptimize(row);
    });
}

void BM_AccountBalances(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    dzCARGO& open = *book->open;
    Measure(state, *book, [&] {
        for (M_TAG* account : open.Accounts().Accounts())
            benchmark::DoNotOptimize(
                open.Totals().GetAccountBalance(account->value, PackDate(2024, 12, 31)));
    });
}

// The fixed charges' question: how many of the month's automatic charges
// the book holds already, each charge looked up on its day.
void BM_FixedChargesInBook(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    dzCARGO& open = *book->open;
    Measure(state, *book, [&] {
        benchmark::DoNotOptimize(
            open.FixedCharges().CountFixedChargesInBook(PackDate(2024, 5, 10)));
    });
}

// The bank's ledger of 2024 as the ledger page lists it: its entries and
// the payments into it, with the balance before the year.
void BM_AccountLedgerOfAYear(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    dzCARGO& open = *book->open;
    M_TAG* bank = open.Accounts().Accounts().at(1);
    const std::int32_t end = zl::AsSortKey(PackDate(2025, 1, 1));
    Measure(state, *book, [&] {
        zl::ListTbl& ledger = open.Ledger().ShownLedger();
        ledger.Clear();
        benchmark::DoNotOptimize(
            open.Totals().GetAccountBalance(bank->value, PackDate(2024, 1, 1)));
        for (M_TAG* node = open.Records().FirstAtOrAfter(zl::AsSortKey(PackDate(2024, 1, 1)));
             node != nullptr && node != open.GetTailRecord() && node->sortKey < end;
             node = node->next) {
            if (node->IsFree() || !zl::IsLedgerKind(node->kind))
                continue;
            const std::uint8_t* body = zl::ReadRecordBody(node).data();
            if (node->kind == bank->value || zl::GetI32(body + 12) == bank->id)
                ledger.Add(node);
        }
        benchmark::DoNotOptimize(ledger.Count());
    });
}

// The tables page's ledger of the bank: the fiscal year (a mode switch) and
// one accounting month (a month step), collected and classified.
void CollectBankLedger(benchmark::State& state, PackedDate first, PackedDate last) {
    ZL_BOOK_OR_SKIP(book);
    dzCARGO& open = *book->open;
    zl::LedgerChoice choice;
    choice.record = open.Accounts().Accounts().at(1);
    Measure(state, *book, [&] {
        zl::CollectLedger(open, choice, first, last, open.Ledger().ShownLedger());
        benchmark::DoNotOptimize(
            open.Totals().GetAccountBalance(open.Ledger().ShownLedger().accountId, first));
    });
}
void BM_LedgerYearCollect(benchmark::State& state) {
    CollectBankLedger(state, PackDate(2024, 1, 1), PackDate(2024, 12, 31));
}
void BM_LedgerMonthStep(benchmark::State& state) {
    CollectBankLedger(state, PackDate(2024, 6, 1), PackDate(2024, 6, 30));
}

// The tables page's summary tables: the table built (its sum passes and
// roll-ups) and every cell's text made, as a mode switch does. With `step`
// the current date moves a month back and forth, as the month buttons do.
void BuildSummary(benchmark::State& state, zl::SummaryTable::Kind kind, bool step) {
    ZL_BOOK_OR_SKIP(book);
    dzCARGO& open = *book->open;
    const std::vector<zl::SummaryRowNode> rows = zl::SummaryCategoryRows(open);
    bool later = false;
    Measure(state, *book, [&] {
        if (step)
            later = !later;
        open.SetCurrentDate(PackDate(2024, later ? 7 : 6, 15));
        const zl::SummaryTable table = zl::SummaryTable::Build(open, kind, rows);
        std::size_t length = 0;
        for (int r = 0; r < table.RowCount(); ++r)
            for (int c = 0; c < table.ColumnCount(); ++c)
                length += table.Text(c, r).size();
        benchmark::DoNotOptimize(length);
    });
}
void BM_SummaryTwelveMonths(benchmark::State& state) {
    BuildSummary(state, zl::SummaryTable::kTwelveMonths, false);
}
void BM_SummarySixMonths(benchmark::State& state) {
    BuildSummary(state, zl::SummaryTable::kSixMonths, false);
}
void BM_SummaryDaily(benchmark::State& state) {
    BuildSummary(state, zl::SummaryTable::kDaily, false);
}
void BM_SummaryDailyMonthStep(benchmark::State& state) {
    BuildSummary(state, zl::SummaryTable::kDaily, true);
}

// Every entry whose memo holds the word, over the whole book.
std::size_t MemoHits(dzCARGO& book) {
    std::size_t hits = 0;
    for (M_TAG* node = book.GetTargetMarker()->next;
         node != nullptr && node != book.GetTailRecord(); node = node->next) {
        if (node->IsFree() || !zl::IsLedgerKind(node->kind))
            continue;
        const std::int32_t memo = zl::GetI32(zl::ReadRecordBody(node).data() + 52);
        if (memo != 0 && book.GetString(memo).find(u"特売") != std::u16string::npos)
            ++hits;
    }
    return hits;
}

// The search on the open book; `first_ms` is the first search of the book,
// which reads the bodies when nothing before it did.
void BM_MemoSearch(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    dzCARGO& open = *book->open;
    std::size_t hits = 0;
    Measure(state, *book, [&] {
        const auto t0 = Clock::now();
        hits = MemoHits(open);
        if (book->firstMemoSearch < 0)
            book->firstMemoSearch = Seconds(Clock::now() - t0);
    });
    state.counters["hits"] = double(hits);
    state.counters["first_ms"] = book->firstMemoSearch * 1e3;
}

// A book opened afresh, then the search over the whole book: every body
// and memo read from the file for the first time.
void BM_OpenToFirstMemoSearch(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    std::unique_ptr<dzCARGO> opened;
    bool failed = false;
    double searching = 0;
    Measure(
        state, *book,
        [&] {
            opened = std::make_unique<dzCARGO>();
            failed = failed || !OpenBook(*opened, book->file);
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(MemoHits(*opened));
            searching += Seconds(Clock::now() - t0);
        },
        [&] {
            opened->Close();
            opened.reset();
        });
    if (failed)
        return state.SkipWithError("the book did not open");
    if (state.iterations() > 0)
        state.counters["search_ms"] = searching / double(state.iterations()) * 1e3;
}

void AddAndDelete(benchmark::State& state, BenchBook& book, int account) {
    dzCARGO& open = *book.open;
    const zl::DvData body =
        NewEntry(open.Accounts().Accounts().at(static_cast<std::size_t>(account)));
    bool failed = false;
    Measure(state, book, [&] {
        M_TAG* entry = open.Ledger().AddEntry(nullptr, body, u"牛乳とパン", true);
        failed = failed || entry == nullptr || !open.Ledger().DeleteEntry(entry, false);
    });
    if (failed)
        state.SkipWithError("the entry was not added and deleted");
}

void BM_AddAndDeleteEntry(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    AddAndDelete(state, *book, 0);
}
// The same on a card: the add works out the card's payment again.
void AddAndDeleteCardPurchase(benchmark::State& state, BenchBook& book) {
    AddAndDelete(state, book, 2);
}
ZL_ON_BOTH_BOOKS(AddAndDeleteCardPurchase)

// The month totals of the shown month and every account's balance.
void FirstTotals(dzCARGO& open) {
    open.Totals().SumMonthlyTotals(PackDate(2024, 12, 1), PackDate(2024, 12, 31), true);
    for (M_TAG* account : open.Accounts().Accounts())
        benchmark::DoNotOptimize(
            open.Totals().GetAccountBalance(account->value, PackDate(2024, 12, 31)));
}

// From nothing to a loaded book showing the month's totals and balances.
void OpenToFirstTotals(benchmark::State& state, BenchBook& book) {
    std::unique_ptr<dzCARGO> opened;
    bool failed = false;
    Measure(
        state, book,
        [&] {
            opened = std::make_unique<dzCARGO>();
            failed = failed || !OpenBook(*opened, book.file);
            opened->SetCurrentDate(PackDate(2024, 12, 31));
            FirstTotals(*opened);
        },
        [&] {
            opened->Close();
            opened.reset();
        });
    if (failed)
        state.SkipWithError("the book did not open");
}
ZL_ON_BOTH_BOOKS(OpenToFirstTotals)

// An entry of the middle of the book changed, then the first totals.
void FirstTotalsAfterAnEdit(benchmark::State& state, BenchBook& book) {
    dzCARGO& open = *book.open;
    EditedEntry edited(open);
    if (edited.entry == nullptr)
        return state.SkipWithError("no entry");
    Measure(
        state, book, [&] { FirstTotals(open); }, [&] { edited.Change(open); });
}
ZL_ON_BOTH_BOOKS(FirstTotalsAfterAnEdit)

// An item of the master tree that no record of the book uses.
zl::TNode* UnusedItem(dzCARGO& open) {
    for (zl::TNode* node : zl::NodesBelow(open.ItemTree().Root()))
        if (!node->HasChildren() && !node->IsInUse() && node->usage == 0 &&
            open.Records().CountOfKind(node->id).Total() == 0)
            return node;
    return nullptr;
}

// An entry of an item that has no other entry, added (not measured) and
// deleted (measured): the item goes out of use and back every time.
void BM_DeleteLastEntryOfItem(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    dzCARGO& open = *book->open;
    zl::TNode* item = UnusedItem(open);
    if (item == nullptr)
        return state.SkipWithError("every item is in use");
    zl::DvData body = NewEntry(open.Accounts().Accounts().at(0));
    body.itemId = item->id;
    M_TAG* entry = open.Ledger().AddEntry(item, body, u"", true);
    bool followed = entry != nullptr && item->usage != 0 && item->IsInUse();
    Measure(
        state, *book,
        [&] {
            followed = followed && open.Ledger().DeleteEntry(entry, false) && item->usage == 0 &&
                       !item->IsInUse();
        },
        [&] {
            entry = open.Ledger().AddEntry(item, body, u"", true);
            followed = followed && entry != nullptr && item->usage != 0 && item->IsInUse();
        });
    if (entry != nullptr)
        open.Ledger().DeleteEntry(entry, false);
    if (!followed)
        state.SkipWithError("the item's usage did not follow its one entry");
}

// A fresh copy of the book file and its item names, for an open that edits.
fs::path FreshCopy(const BenchBook& book) {
    const fs::path folder = book.file.parent_path() / "fresh";
    fs::create_directories(folder);
    const auto overwrite = fs::copy_options::overwrite_existing;
    fs::copy_file(book.file, folder / "book.dvb", overwrite);
    fs::copy_file(book.file.parent_path() / u"dv品名ファイル.dvf", folder / u"dv品名ファイル.dvf",
                  overwrite);
    return folder / "book.dvb";
}

// The steps of a first edit, each timed on its own (ms a run).
class EditSteps {
public:
    explicit EditSteps(benchmark::State& state) : state_(state) {}
    template <class Step> void Time(const char* name, Step&& step) {
        const auto t0 = Clock::now();
        step();
        spent_[name] += Seconds(Clock::now() - t0);
    }
    ~EditSteps() {
        for (const auto& [name, seconds] : spent_)
            state_.counters[name] =
                seconds * 1e3 / double(std::max<std::int64_t>(state_.iterations(), 1));
    }

private:
    benchmark::State& state_;
    std::map<std::string, double> spent_;
};

// The first totals, an entry added, the totals, the entry deleted and the
// totals again, each step timed.
bool FirstEdit(dzCARGO& open, EditSteps& steps) {
    const zl::DvData body = NewEntry(open.Accounts().Accounts().at(2));
    M_TAG* entry = nullptr;
    bool deleted = false;
    steps.Time("1_totals_ms", [&] { FirstTotals(open); });
    steps.Time("2_add_ms",
               [&] { entry = open.Ledger().AddEntry(nullptr, body, u"牛乳とパン", true); });
    steps.Time("3_totals_ms", [&] { FirstTotals(open); });
    steps.Time("4_delete_ms",
               [&] { deleted = entry != nullptr && open.Ledger().DeleteEntry(entry, false); });
    steps.Time("5_totals_ms", [&] { FirstTotals(open); });
    return deleted;
}

// From nothing to the first card purchase added and deleted, with the totals
// after each: a fresh copy opened, then the first edit's steps.
void BM_OpenToFirstEdit(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    std::unique_ptr<dzCARGO> opened;
    bool failed = false;
    fs::path copy = FreshCopy(*book);
    EditSteps steps(state);
    Measure(
        state, *book,
        [&] {
            opened = std::make_unique<dzCARGO>();
            steps.Time("0_open_ms", [&] { failed = failed || !OpenBook(*opened, copy); });
            opened->SetCurrentDate(PackDate(2024, 12, 31));
            failed = failed || !FirstEdit(*opened, steps);
        },
        [&] {
            opened->Close();
            opened.reset();
            copy = FreshCopy(*book);
        });
    if (failed)
        state.SkipWithError("the book did not open, or the entry was not added and deleted");
}

// The first edit after a batch that changed every entry (not measured),
// as an import or an item merge does.
void BM_FirstEditAfterABatch(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    dzCARGO& open = *book->open;
    EditSteps steps(state);
    // The batch's own change notice, at the end of its scope, is timed too
    // ("0_batch_notice_ms"); the changes themselves are not.
    auto changeEveryEntry = [&](bool timed) {
        std::optional<dzCARGO::ChangeScope> scope(std::in_place, open);
        for (M_TAG* node = open.GetTargetMarker()->next;
             node != nullptr && node != open.GetTailRecord(); node = node->next) {
            if (!node->IsFree() && zl::IsLedgerKind(node->kind) &&
                zl::ReadRecordBody(node).size() >= 64)
                node->MarkDirty();
        }
        if (timed)
            steps.Time("0_batch_notice_ms", [&] { scope.reset(); });
    };
    bool failed = false;
    changeEveryEntry(false);
    Measure(
        state, *book, [&] { failed = failed || !FirstEdit(open, steps); },
        [&] { changeEveryEntry(true); });
    if (failed)
        state.SkipWithError("the entry was not added and deleted");
}

std::vector<long> Sizes() {
    return zl::bench::BookSizes("10000,100000,1000000");
}

void Register(const char* name, void (*function)(benchmark::State&), benchmark::TimeUnit unit) {
    auto* b = benchmark::RegisterBenchmark(name, function);
    for (int size : Sizes())
        b->Arg(size);
    b->Unit(unit)->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    Register("Floor", BM_Floor, benchmark::kMillisecond);
    Register("OpenBook", BM_OpenBook, benchmark::kMillisecond);
    Register("SaveAfterOneChange", BM_SaveAfterOneChange, benchmark::kMillisecond);
    Register("SaveAfterChangingEveryBody", BM_SaveAfterChangingEveryBody, benchmark::kMillisecond);
    Register("MonthTotalsOfAYear", BM_MonthTotalsOfAYear, benchmark::kMillisecond);
    Register("AccountBalances", BM_AccountBalances, benchmark::kMillisecond);
    Register("FixedChargesInBook", BM_FixedChargesInBook, benchmark::kMicrosecond);
    Register("AccountLedgerOfAYear", BM_AccountLedgerOfAYear, benchmark::kMillisecond);
    Register("LedgerYearCollect", BM_LedgerYearCollect, benchmark::kMillisecond);
    Register("LedgerMonthStep", BM_LedgerMonthStep, benchmark::kMillisecond);
    Register("SummaryTwelveMonths", BM_SummaryTwelveMonths, benchmark::kMillisecond);
    Register("SummarySixMonths", BM_SummarySixMonths, benchmark::kMillisecond);
    Register("SummaryDaily", BM_SummaryDaily, benchmark::kMillisecond);
    Register("SummaryDailyMonthStep", BM_SummaryDailyMonthStep, benchmark::kMillisecond);
    Register("MemoSearch", BM_MemoSearch, benchmark::kMillisecond);
    Register("AddAndDeleteEntry", BM_AddAndDeleteEntry, benchmark::kMicrosecond);
    Register("AddAndDeleteCardPurchase", BM_AddAndDeleteCardPurchase, benchmark::kMillisecond);
    Register("FirstTotalsAfterAnEdit", BM_FirstTotalsAfterAnEdit, benchmark::kMillisecond);
    Register("OpenToFirstTotals", BM_OpenToFirstTotals, benchmark::kMillisecond);
    Register("DeleteLastEntryOfItem", BM_DeleteLastEntryOfItem, benchmark::kMillisecond);
    Register("OpenToFirstEdit", BM_OpenToFirstEdit, benchmark::kMillisecond);
    Register("FirstEditAfterABatch", BM_FirstEditAfterABatch, benchmark::kMillisecond);
    // On the book after as many adds and deletes as it has entries, and a save.
    Register("AddAndDeleteCardPurchaseWithManyFreeSlots",
             BM_AddAndDeleteCardPurchaseWithManyFreeSlots, benchmark::kMillisecond);
    Register("SaveAfterOneChangeWithManyFreeSlots", BM_SaveAfterOneChangeWithManyFreeSlots,
             benchmark::kMillisecond);
    Register("FirstTotalsAfterAnEditWithManyFreeSlots", BM_FirstTotalsAfterAnEditWithManyFreeSlots,
             benchmark::kMillisecond);
    Register("OpenToFirstTotalsWithManyFreeSlots", BM_OpenToFirstTotalsWithManyFreeSlots,
             benchmark::kMillisecond);
    Register("OpenToFirstMemoSearch", BM_OpenToFirstMemoSearch, benchmark::kMillisecond);
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
