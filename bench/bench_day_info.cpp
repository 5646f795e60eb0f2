// Day information on a book of twenty years: a diary text and a plan on
// every day, entries on every day, and the built-in holidays; the month
// calendar's 42 days and the six-month calendar's 186.
#include "lib/DateText.h"
#include "store/CalendarLayout.h"
#include "store/DvData.h"
#include "store/RecordKind.h"
#include "store/dzCargo.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using zl::PackedDate;

zl::dzCARGO& TwentyYearBook() {
    static std::unique_ptr<zl::dzCARGO> book = [] {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("zl_bench_days_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        auto made = std::make_unique<zl::dzCARGO>();
        made->CreateBook(zl::MString((folder / "book.dvb").u16string()));
        for (PackedDate d = zl::PackDate(2005, 1, 1); zl::DateLess(d, zl::PackDate(2025, 1, 1));
             zl::DateNextDay(d)) {
            made->CreateEvent(d, u"晴れ", zl::RecordKind::Diary);
            made->CreateEvent(d, u"予定", zl::RecordKind::Plan);
            for (int i = 0; i < 3; ++i) {
                zl::DvData entry;
                entry.date = d;
                entry.itemId = zl::RecordKind::LedgerFirst + i;
                entry.amount = 100;
                zl::M_TAG* node = made->NewRecord();
                node->kind = entry.itemId;
                node->sortKey = static_cast<std::int32_t>(d);
                const auto bytes = entry.ToBytes();
                node->SetBody(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
                made->AddRecord(node);
            }
        }
        return made;
    }();
    return *book;
}

void BuildDays(benchmark::State& state) {
    zl::dzCARGO& book = TwentyYearBook();
    const auto days = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PackedDate d = zl::PackDate(2024, 3, 1);
        for (int slot = 0; slot < days; ++slot, zl::DateNextDay(d))
            benchmark::DoNotOptimize(book.BuildDayInfo(d, slot));
        book.BuildDayInfo(d, -1);
    }
}
BENCHMARK(BuildDays)->Arg(42)->Arg(186)->Unit(benchmark::kMillisecond);

// The calendar page's month step: the next month's cells and days.
void CalendarMonthStep(benchmark::State& state) {
    zl::dzCARGO& book = TwentyYearBook();
    PackedDate month = zl::PackDate(2014, 1, 15);
    for (auto _ : state) {
        zl::DateNextMonth(month);
        benchmark::DoNotOptimize(zl::CalendarLayout::Month(book, month));
    }
}
BENCHMARK(CalendarMonthStep)->Unit(benchmark::kMillisecond);

// A switch between the month and the six-month view and back.
void CalendarSwitchViews(benchmark::State& state) {
    zl::dzCARGO& book = TwentyYearBook();
    const PackedDate day = zl::PackDate(2024, 3, 15);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zl::CalendarLayout::SixMonths(book, day));
        benchmark::DoNotOptimize(zl::CalendarLayout::Month(book, day));
    }
}
BENCHMARK(CalendarSwitchViews)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
