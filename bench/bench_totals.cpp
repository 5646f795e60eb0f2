// Totals and balances on generated books (tools/BookMaker: 2000-2024): a
// year's monthly totals with the carry-over and roll-ups, one month's
// totals, and one account's balance, each on an unchanged book and right
// after an entry changed.
#include "bench/BenchFolder.h"
#include "lib/PackedDate.h"
#include "store/book/dzCargo.h"
#include "tools/BookMaker.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using zl::dzCARGO;
using zl::PackDate;

// The item id whose totals the year benchmark rolls up with carry-over.
constexpr std::int32_t kExpenses = 40000002; // 支出の部

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = zl::bench::BenchFolder("totals");
    return folder;
}

// One generated book of the size per process, kept open.
dzCARGO* BookOf(int entries) {
    // Keyed by entry count. Books that failed are not stored, so each later call with that size
    // tries to make the book again.
    static std::map<int, std::unique_ptr<dzCARGO>> made;
    if (auto it = made.find(entries); it != made.end())
        return it->second.get();
    const auto path = BenchFolder() / std::to_string(entries) / "book.dvb";
    std::string error;
    std::unique_ptr<dzCARGO> book = zl::BookMaker::MakeOpenBook(path.u16string(), entries, error);
    if (book == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    return made.emplace(entries, std::move(book)).first->second.get();
}

// Marks the newest entry changed, as an edit does.
void TouchNewestEntry(dzCARGO& book) {
    // Takes the record just before the tail record and marks it dirty. The next totals call then
    // runs on a book with a changed entry.
    book.GetTailRecord()->prev->MarkDirty();
}

void YearTotals(dzCARGO& book) {
    // Sums the months of April 2024 through March 2025 with the flag set to true. The month
    // benchmark instead sums one month with the flag false.
    book.Totals().SumMonthlyTotals(PackDate(2024, 4, 1), PackDate(2025, 3, 31), true);
    // Zero-filled with kSlots values before the roll-up, so no value is left over from a previous
    // iteration.
    std::array<double, zl::TotalsBlock::kSlots> row{};
    // Rolls the expense item up into `row` over 12 months with carry-over. DoNotOptimize keeps the
    // result from being dropped.
    book.Totals().RollUpTotalsWithCarry(book.ItemTree().FindById(kExpenses), row, 12, true);
    benchmark::DoNotOptimize(row);
}

void BM_YearTotals(benchmark::State& state) {
    dzCARGO* book = BookOf(int(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    for (auto _ : state)
        YearTotals(*book);
}

void BM_YearTotalsAfterAnEdit(benchmark::State& state) {
    dzCARGO* book = BookOf(int(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    for (auto _ : state) {
        // The marking sits inside the timed loop. Each iteration therefore measures totals right
        // after a change, and includes the cost of the mark.
        TouchNewestEntry(*book);
        YearTotals(*book);
    }
}

void BM_MonthTotals(benchmark::State& state) {
    dzCARGO* book = BookOf(int(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    for (auto _ : state)
        book->Totals().SumMonthlyTotals(PackDate(2024, 6, 1), PackDate(2024, 6, 30), false);
}

void BM_AccountBalance(benchmark::State& state) {
    dzCARGO* book = BookOf(int(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    // Reads the value of the second account and uses it as the item for the balance on 2024-12-15.
    // It is read once, outside the timing.
    const std::int32_t bankItem = book->Accounts().Accounts()[1]->value;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            book->Totals().GetAccountBalance(bankItem, PackDate(2024, 12, 15)));
}

void BM_AccountBalanceAfterAnEdit(benchmark::State& state) {
    dzCARGO* book = BookOf(int(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    const std::int32_t bankItem = book->Accounts().Accounts()[1]->value;
    for (auto _ : state) {
        TouchNewestEntry(*book);
        benchmark::DoNotOptimize(
            book->Totals().GetAccountBalance(bankItem, PackDate(2024, 12, 15)));
    }
}

// Every totals benchmark runs at the same three sizes and reports in milliseconds. Each size is a
// separate book from BookOf.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_YearTotals)->Apply(Sizes);
BENCHMARK(BM_YearTotalsAfterAnEdit)->Apply(Sizes);
BENCHMARK(BM_MonthTotals)->Apply(Sizes);
BENCHMARK(BM_AccountBalance)->Apply(Sizes);
BENCHMARK(BM_AccountBalanceAfterAnEdit)->Apply(Sizes);

} // namespace

// Runs the registered benchmarks with this file's folder.
int main(int argc, char** argv) {
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
