// Formatting and parsing a million dates.
#include "lib/DateText.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The number of consecutive days used by both benchmarks; SetItemsProcessed multiplies by it so
// the rate is dates per second.
constexpr int kDates = 1000000;

// Consecutive days from 1 January 1900; DateNextDay steps d in place, and the reserve avoids
// reallocations while filling.
std::vector<zl::PackedDate> MillionDates() {
    std::vector<zl::PackedDate> dates;
    dates.reserve(kDates);
    zl::PackedDate d = zl::PackDate(1900, 1, 1);
    for (int i = 0; i < kDates; ++i) {
        dates.push_back(d);
        zl::DateNextDay(d);
    }
    return dates;
}

void BM_FormatDate(benchmark::State& state, const char16_t* code) {
    // Built before the timed loop, so making the dates is not timed.
    const std::vector<zl::PackedDate> dates = MillionDates();
    for (auto _ : state) {
        std::size_t units = 0;
        for (zl::PackedDate d : dates)
            units += zl::FormatDate(d, code).size();
        // The summed sizes keep the formatting calls from being dropped as unused.
        benchmark::DoNotOptimize(units);
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
// Each capture runs the same benchmark with its own format code.
BENCHMARK_CAPTURE(BM_FormatDate, slash_long, u"/L")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatDate, era_month, u"MW")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatDate, weekday, u"DJ")->Unit(benchmark::kMillisecond);

void BM_ParseDateText(benchmark::State& state) {
    std::vector<std::u16string> texts;
    texts.reserve(kDates);
    for (zl::PackedDate d : MillionDates())
        texts.push_back(zl::FormatDate(d, u"/L"));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (const std::u16string& text : texts)
            sum += zl::ParseDateText(text).value_or(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_ParseDateText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
