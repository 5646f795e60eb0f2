// Day information on a generated book of 100,000 entries over twenty-five
// years (tools/BookMaker: entries on most days, plans, anniversaries, a
// weekly diary and the built-in holidays): the month calendar's 42 days and
// the six-month calendar's 186.
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "lib/DateText.h"
#include "store/book/CalendarLayout.h"
#include "store/book/dzCargo.h"
#include "tools/BookMaker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using zl::PackedDate;

constexpr int kEntries = 100'000;

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = zl::bench::BenchFolder("days");
    return folder;
}

zl::dzCARGO& GeneratedBook() {
    static zl::dzCARGO& book = zl::bench::MadeOpenBook(BenchFolder() / "book.dvb", kEntries);
    return book;
}

void BuildDays(benchmark::State& state) {
    zl::dzCARGO& book = GeneratedBook();
    const auto days = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PackedDate d = zl::PackDate(2024, 3, 1);
        for (int slot = 0; slot < days; ++slot, zl::DateNextDay(d))
            benchmark::DoNotOptimize(book.Calendar().BuildDayInfo(d, slot));
        book.Calendar().BuildDayInfo(d, -1);
    }
}
BENCHMARK(BuildDays)->Arg(42)->Arg(186)->Unit(benchmark::kMillisecond);

// The calendar page's month step: the next month's cells and days.
void CalendarMonthStep(benchmark::State& state) {
    zl::dzCARGO& book = GeneratedBook();
    PackedDate month = zl::PackDate(2014, 1, 15);
    for (auto _ : state) {
        zl::DateNextMonth(month);
        benchmark::DoNotOptimize(zl::CalendarLayout::Month(book, month));
    }
}
BENCHMARK(CalendarMonthStep)->Unit(benchmark::kMillisecond);

// A switch between the month and the six-month view and back.
void CalendarSwitchViews(benchmark::State& state) {
    zl::dzCARGO& book = GeneratedBook();
    const PackedDate day = zl::PackDate(2024, 3, 15);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zl::CalendarLayout::SixMonths(book, day));
        benchmark::DoNotOptimize(zl::CalendarLayout::Month(book, day));
    }
}
BENCHMARK(CalendarSwitchViews)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
