// The tables page's and the calendar page's reports on a book of twenty-five
// years: the twelve-month income and expense table of the 1,000,000-entry
// book to PDF (target: 200 ms), its fill alone, and the two calendars
// (ZL_BENCH_SIZES chooses other sizes).
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "lib/PackedDate.h"
#include "print/MonthlyStatementReport.h"
#include "print/PrintJob.h"
#include "print/PrinterSetup.h"
#include "store/book/dzCargo.h"

#include <QGuiApplication>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using zl::dzCARGO;
using zl::PackDate;

fs::path BenchFolder() {
    // Worked out once and kept, so the books, the PDF and RunBenchmarks share one folder.
    static const fs::path folder = zl::bench::BenchFolder("reports");
    return folder;
}

// The book at a day of its last year.
dzCARGO* BookOf(const benchmark::State& state) {
    // The date is set on every call, so each benchmark measures on 14 June 2024 whatever an
    // earlier benchmark left on the same book.
    dzCARGO* book = zl::bench::GeneratedBook(BenchFolder(), static_cast<int>(state.range(0)));
    // When no book could be made, null goes back unchanged and the caller skips with "no book".
    if (book != nullptr)
        book->SetCurrentDate(PackDate(2024, 6, 14));
    return book;
}

// One report of the book to an A4 PDF, landscape as a wide table wants it.
void ToPdf(benchmark::State& state, const std::function<zl::Report(dzCARGO&)>& report) {
    dzCARGO* book = BookOf(state);
    if (book == nullptr) {
        state.SkipWithError("no book");
        return;
    }
    // All three PDF benchmarks write to this one file, so each reads its own size right after its
    // loop, before the next overwrites it.
    const fs::path pdf = BenchFolder() / "report.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    zl::PrintLayout layout;
    zl::InitPrintLayout(layout);
    for (auto _ : state) {
        // The report is built from the book on each iteration, so building it is timed along with
        // the print; any outcome other than Printed marks the benchmark with an error.
        if (zl::PrintReport(printer, layout, report(*book)) != zl::PrintOutcome::Printed)
            state.SkipWithError("not printed");
    }
    // Read after the loop, so it is the size of the last document written.
    state.counters["pdf_kB"] = double(fs::file_size(pdf)) / 1e3;
}

void BM_TwelveMonthTableToPdf(benchmark::State& state) {
    // Passes 12 for the twelve months of the table.
    ToPdf(state, [](dzCARGO& book) { return zl::MonthlyStatementReport(book, 12); });
}

void BM_MonthCalendarToPdf(benchmark::State& state) {
    ToPdf(state, [](dzCARGO& book) { return zl::MonthCalendarReport(book); });
}

void BM_SixMonthScheduleToPdf(benchmark::State& state) {
    ToPdf(state, [](dzCARGO& book) { return zl::SixMonthScheduleReport(book); });
}

void BM_TwelveMonthTableFill(benchmark::State& state) {
    dzCARGO* book = BookOf(state);
    if (book == nullptr) {
        state.SkipWithError("no book");
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        // A new grid on each iteration, so every fill starts empty and the grid's construction is
        // part of the timed work.
        zl::MonthlyStatementGrid grid(12, 60);
        // Only the last fill's count is kept, and that becomes the rows counter.
        rows = zl::FillMonthlyStatementGrid(*book, grid);
    }
    state.counters["rows"] = rows;
}

} // namespace

int main(int argc, char** argv) {
    // Set before the QGuiApplication is made, so no display is needed; QPrinter and painting need
    // that application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Each size from BookSizes gets all four benchmarks, registered in this order and measured in
    // real time.
    for (const long size : zl::bench::BookSizes()) {
        benchmark::RegisterBenchmark("TwelveMonthTableToPdf", BM_TwelveMonthTableToPdf)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("TwelveMonthTableFill", BM_TwelveMonthTableFill)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("MonthCalendarToPdf", BM_MonthCalendarToPdf)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("SixMonthScheduleToPdf", BM_SixMonthScheduleToPdf)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // The same folder as BookOf's books is passed on to the run.
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
