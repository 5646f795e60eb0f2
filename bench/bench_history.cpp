// The purchase history and price statistics of one item on a generated book
// of 1,000,000 entries over twenty-five years (tools/BookMaker): the item
// with the most entries, topped up to 20,000. The first history of a book (which
// makes the per-item index in one walk) on its own; then a history as the
// dialog asks for it; then the history after an entry of the item was
// added (the add, its notice, which the index follows, and the history).
#include "bench/BenchFolder.h"
#include "store/book/ItemHistory.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/records/BodyAccess.h"
#include "tools/BookMaker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kEntries = 1'000'000;
constexpr std::int64_t kWantedEntries = 20'000;

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = zl::bench::BenchFolder("history");
    return folder;
}

struct BenchBook {
    std::unique_ptr<zl::dzCARGO> book;
    std::int32_t item = 0;
    std::int64_t itemEntries = 0;
};

// The item with the most entries, counted by a walk before any history.
void PickItem(BenchBook& bench) {
    std::unordered_map<std::int32_t, std::int64_t> counts;
    for (zl::M_TAG* node = bench.book->Records().Head()->next; node != nullptr; node = node->next)
        if (zl::IsDatedEntry(*node))
            ++counts[node->kind];
    for (const auto& [item, count] : counts) {
        if (bench.item == 0 || count > bench.itemEntries) {
            bench.item = item;
            bench.itemEntries = count;
        }
    }
}

// Purchases of the item over the book's years until it has 20,000 entries.
void TopUpItem(BenchBook& bench) {
    zl::dzCARGO& book = *bench.book;
    zl::DvData body;
    body.itemId = bench.item;
    body.accountId = book.Accounts().Accounts()[0]->id;
    body.entryFlags = zl::DvData::kByUser;
    for (std::int64_t n = bench.itemEntries; n < kWantedEntries; ++n) {
        body.date = zl::PackDate(2000 + static_cast<int>(n % 25), 1 + static_cast<int>(n % 12),
                                 1 + static_cast<int>(n % 28));
        body.quantity = 1 + static_cast<std::int32_t>(n % 4);
        body.amount = body.quantity * (80 + static_cast<std::int32_t>(n % 50));
        book.Ledger().AddEntry(nullptr, body, u"", true);
    }
    book.PublishChanges();
    bench.itemEntries = std::max(bench.itemEntries, kWantedEntries);
}

BenchBook& Book() {
    static BenchBook bench = [] {
        BenchBook made;
        std::string error;
        made.book =
            zl::BookMaker::MakeOpenBook((BenchFolder() / "book.dvb").u16string(), kEntries, error);
        if (made.book == nullptr) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        PickItem(made);
        TopUpItem(made);
        return made;
    }();
    return bench;
}

// The history of all periods and its statistics, as the dialog shows them.
zl::PurchaseStats History(BenchBook& bench) {
    zl::ItemEntryIndex& index = bench.book->ItemEntries();
    const zl::HistoryRange range =
        zl::HistoryPeriodRange(zl::HistoryPeriod::kAll, zl::PackDate(2025, 1, 1));
    const std::vector<zl::M_TAG*> entries = zl::CollectItemHistory(index, bench.item, range);
    std::vector<zl::Purchase> purchases;
    purchases.reserve(entries.size());
    for (zl::M_TAG* entry : entries)
        purchases.push_back(zl::PurchaseOf(*entry));
    std::optional<zl::Purchase> before;
    if (zl::M_TAG* previous = zl::EntryBeforeRange(index, bench.item, range))
        before = zl::PurchaseOf(*previous);
    return zl::ComputePurchaseStats(purchases, true, before);
}

void FirstItemHistory(benchmark::State& state) {
    BenchBook& bench = Book();
    for (auto _ : state)
        benchmark::DoNotOptimize(History(bench));
    state.counters["entries"] = static_cast<double>(bench.itemEntries);
}
BENCHMARK(FirstItemHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

void ItemHistory(benchmark::State& state) {
    BenchBook& bench = Book();
    for (auto _ : state)
        benchmark::DoNotOptimize(History(bench));
    state.counters["entries"] = static_cast<double>(bench.itemEntries);
}
BENCHMARK(ItemHistory)->Unit(benchmark::kMillisecond);

void ItemHistoryAfterAnEdit(benchmark::State& state) {
    BenchBook& bench = Book();
    zl::dzCARGO& book = *bench.book;
    zl::DvData body;
    body.date = zl::PackDate(2012, 6, 1);
    body.itemId = bench.item;
    body.accountId = book.Accounts().Accounts()[0]->id;
    body.entryFlags = zl::DvData::kByUser;
    body.quantity = 2;
    body.amount = 480;
    for (auto _ : state) {
        zl::M_TAG* entry = book.Ledger().AddEntry(nullptr, body, u"", true);
        book.PublishChanges();
        benchmark::DoNotOptimize(History(bench));
        state.PauseTiming();
        book.Ledger().DeleteEntry(entry, false);
        book.PublishChanges();
        state.ResumeTiming();
    }
}
BENCHMARK(ItemHistoryAfterAnEdit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
