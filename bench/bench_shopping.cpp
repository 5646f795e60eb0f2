// The shopping list's extractions on generated books (ZL_BENCH_SIZES, by
// default 10,000, 100,000 and 1,000,000 entries), the day after the last
// generated day: the items due again, those bought last month and not yet
// this one, and every item ever bought, each one walk over the ledger.
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "platform/Clock.h"
#include "store/book/ShoppingList.h"
#include "store/book/dzCargo.h"
#include "tools/BookMaker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zl::ShoppingExtraction;

// Built on the first call and returned from then on, so every size's book and the benchmark output
// share one shopping folder.
fs::path BenchFolder() {
    static const fs::path folder = zl::bench::BenchFolder("shopping");
    return folder;
}

// Keeps one book per entry count, made in its own subfolder and left open for the whole process,
// so all three extractions at a size share the same ledger. A failed make prints the error and
// returns null without storing anything, so a later call with that count tries again.
zl::dzCARGO* BookOf(int entries) {
    static std::map<int, std::unique_ptr<zl::dzCARGO>> made;
    if (auto it = made.find(entries); it != made.end())
        return it->second.get();
    const fs::path folder = BenchFolder() / std::to_string(entries);
    fs::create_directories(folder);
    std::string error;
    auto book = zl::BookMaker::MakeOpenBook((folder / "book.dvb").u16string(), entries, error);
    if (book == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    return made.emplace(entries, std::move(book)).first->second.get();
}

// state.range(0) is one of the sizes registered in main. The fixed clock is built before
// zl::Today() is read and lives until the function returns. Its date is January 10 of the year
// after BookMaker::kLastYear.
void Extract(benchmark::State& state, ShoppingExtraction extraction) {
    zl::dzCARGO* book = BookOf(static_cast<int>(state.range(0)));
    if (book == nullptr) {
        state.SkipWithError("the book could not be made");
        return;
    }
    const zl::platform::FixedClock clock(
        zl::platform::MakeLocalTime(zl::BookMaker::kLastYear + 1, 1, 10));
    const zl::PackedDate today = zl::Today();
    // Holds the size of the last iteration's result, which becomes the items counter once the loop
    // ends.
    std::size_t chosen = 0;
    for (auto _ : state) {
        chosen = zl::ExtractShoppingItems(*book, extraction, today).size();
        benchmark::DoNotOptimize(chosen);
    }
    state.counters["items"] = static_cast<double>(chosen);
}

void BM_UsualItems(benchmark::State& state) {
    Extract(state, ShoppingExtraction::Usual);
}
void BM_MissingItems(benchmark::State& state) {
    Extract(state, ShoppingExtraction::Missing);
}
void BM_BoughtItems(benchmark::State& state) {
    Extract(state, ShoppingExtraction::Bought);
}

// The default list is a comma-separated string of entry counts: 10,000, 100,000 and 1,000,000. Per
// the file's header, ZL_BENCH_SIZES can set other sizes.
std::vector<long> Sizes() {
    return zl::bench::BookSizes("10000,100000,1000000");
}

} // namespace

int main(int argc, char** argv) {
    using Bench = void (*)(benchmark::State&);
    const std::pair<const char*, Bench> benches[] = {
        {"UsualItems", BM_UsualItems},
        {"MissingItems", BM_MissingItems},
        {"BoughtItems", BM_BoughtItems},
    };
    // Each benchmark gets one Arg per size, so all three extractions run over the same set of
    // books.
    for (const auto& [name, function] : benches) {
        auto* b = benchmark::RegisterBenchmark(name, function);
        for (int size : Sizes())
            b->Arg(size);
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
