// The chart page on a generated book of 1,000,000 entries (ZL_BENCH_SIZES
// narrows or widens the sizes), offscreen: the year chart and the month pie
// of the expense section drawn again, as after a move of the date. Each
// gives the page's own work (the monthly pass, the figures and the chart's
// series) as handling_ms and Qt's painting of the page as paint_ms; the
// figures alone (pass and figures, no chart) are *Figures.
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "lib/PackedDate.h"
#include "lib/Tree.h"
#include "platform/MessageHook.h"
#include "store/book/dzCargo.h"
#include "tools/BookMaker.h"
#include "ui/pages/ChartFigures.h"
#include "ui/pages/ChartPage.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zl::dzCARGO;
using zl::PackDate;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kExpenses = 40000002; // 支出の部

fs::path BenchFolder() {
    static const fs::path folder = zl::bench::BenchFolder("chart");
    return folder;
}

std::vector<long> Sizes() {
    return zl::bench::BookSizes("1000000");
}

// One generated book per size, open on 15 May 2024 without the animation.
dzCARGO* BookOf(int entries) {
    static std::map<int, std::unique_ptr<dzCARGO>> made;
    if (auto it = made.find(entries); it != made.end())
        return it->second.get();
    const fs::path path = BenchFolder() / std::to_string(entries) / "book.dvb";
    std::string error;
    std::unique_ptr<dzCARGO> book = zl::BookMaker::MakeOpenBook(path.u16string(), entries, error);
    if (book == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    book->SetCurrentDate(PackDate(2024, 5, 15));
    book->GetViewSettings().chartAnimate = 0;
    return made.emplace(entries, std::move(book)).first->second.get();
}

// The page on the book, shown offscreen in the span asked for.
class Session {
public:
    Session(dzCARGO& book, bool year) {
        book.GetViewSettings().chartSpan = year ? 0 : 1;
        page_.resize(1000, 600);
        page_.SetBook(&book);
        page_.show();
        page_.Enter();
        QApplication::processEvents();
    }
    ~Session() { page_.SetBook(nullptr); }
    // What the window asks after the current date moved: the chart drawn anew.
    void Redraw() { page_.CurrentDateChanged(); }
    void Repaint() { page_.repaint(); }

private:
    zl::ChartPage page_;
};

void Chart(benchmark::State& state, bool year) {
    dzCARGO* book = BookOf(static_cast<int>(state.range(0)));
    if (book == nullptr) {
        state.SkipWithError("the book did not open");
        return;
    }
    Session session(*book, year);
    Clock::duration handling{};
    Clock::duration painting{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        session.Redraw();
        const Clock::time_point drawn = Clock::now();
        session.Repaint();
        handling += drawn - start;
        painting += Clock::now() - drawn;
    }
    const auto perIteration = [&](Clock::duration d) {
        return benchmark::Counter(std::chrono::duration<double, std::milli>(d).count() /
                                  static_cast<double>(state.iterations()));
    };
    state.counters["handling_ms"] = perIteration(handling);
    state.counters["paint_ms"] = perIteration(painting);
}

void YearChart(benchmark::State& state) {
    Chart(state, true);
}

void MonthChart(benchmark::State& state) {
    Chart(state, false);
}

void Figures(benchmark::State& state, bool year, int closingDay = 0) {
    dzCARGO* book = BookOf(static_cast<int>(state.range(0)));
    if (book == nullptr) {
        state.SkipWithError("the book did not open");
        return;
    }
    zl::TNode* expenses = book->ItemTree().FindById(kExpenses);
    book->GetViewSettings().closingDay = static_cast<std::uint8_t>(closingDay);
    std::size_t shown = 0;
    for (auto _ : state) {
        zl::PackedDate last = book->CurrentDate();
        const zl::PackedDate first =
            year ? zl::GetFiscalYearRange(last, 4, 0) : zl::GetAccountingMonthRange(last, 0);
        book->Totals().SumMonthlyTotals(first, last, false);
        shown = year ? zl::YearFigures(*book, *expenses, false, 4).series.size()
                     : zl::MonthFigures(*book, *expenses, false, 5).slices.size();
        benchmark::DoNotOptimize(shown);
    }
    book->GetViewSettings().closingDay = 0;
    state.counters["shown"] = static_cast<double>(shown);
}

void YearFigures(benchmark::State& state) {
    Figures(state, true);
}

void MonthFigures(benchmark::State& state) {
    Figures(state, false);
}

// A closing day splits every month: the shorter part of each is walked.
void YearFiguresClosingOn25th(benchmark::State& state) {
    Figures(state, true, 25);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zl::platform::SetMessagePresenter([](const zl::platform::MessageRequest& request) {
        std::fprintf(stderr, "message: %s\n", zl::platform::DiagnosticText(request.text).c_str());
        return zl::platform::MessageAnswer::Ok;
    });
    for (int size : Sizes()) {
        for (auto [name, fn] :
             {std::pair{"YearChart", &YearChart}, std::pair{"MonthChart", &MonthChart},
              std::pair{"YearFigures", &YearFigures}, std::pair{"MonthFigures", &MonthFigures},
              std::pair{"YearFiguresClosingOn25th", &YearFiguresClosingOn25th}})
            benchmark::RegisterBenchmark(name, fn)->Arg(size)->Unit(benchmark::kMillisecond);
    }
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
