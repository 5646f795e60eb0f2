// Printing on a book of twenty-five years: the daily cash book of every day
// of 2024 of the 1,000,000-entry book into one PDF document (ZL_BENCH_SIZES
// chooses other sizes), and one day alone.
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "lib/PackedDate.h"
#include "print/CashBookReports.h"
#include "print/MCanvas.h"
#include "print/PrintJob.h"
#include "print/PrinterSetup.h"
#include "store/book/dzCargo.h"
#include "tools/BookMaker.h"

#include <QGuiApplication>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zl::dzCARGO;
using zl::PackDate;

// The folder is worked out once and kept in a function-local static, so the books, the PDF and
// RunBenchmarks all use the same place.
fs::path BenchFolder() {
    static const fs::path folder = zl::bench::BenchFolder("print");
    return folder;
}

dzCARGO* BookOf(const benchmark::State& state) {
    // The benchmark's argument is the entry count of the generated book; a null book makes both
    // benchmarks skip with "no book".
    return zl::bench::GeneratedBook(BenchFolder(), static_cast<int>(state.range(0)));
}

// The year's days, each day's cash book on its own pages of one document.
zl::Report YearOfDailyCashBooks(dzCARGO& book, int& pages) {
    // The lambda holds the book and the page count by reference, so both must outlive the returned
    // report, and the count grows only while PrintReport runs the lambda.
    return {u"日別出納簿", [&book, &pages](zl::MCanvas& canvas) {
                // The loop runs from 1 January 2024 while the day is before 1 January 2025, so
                // each of the 366 days of 2024 gets its cash book.
                for (zl::PackedDate day = PackDate(2024, 1, 1);
                     zl::DateLess(day, PackDate(2025, 1, 1)); zl::DateNextDay(day)) {
                    // Only the first day goes on the page the print starts with; each later day
                    // begins a new page, so no blank page leads the document.
                    if (day != PackDate(2024, 1, 1))
                        canvas.NewPage();
                    // The day is handed to the cash book only through the book's current date, so
                    // it is set before each print.
                    book.SetCurrentDate(day);
                    zl::PrintDailyCashBook(book, canvas);
                    // This counts days, not PDF pages: a day whose cash book fills several pages
                    // still adds one, which is why the counter is named "days".
                    ++pages;
                }
            }};
}

void BM_DailyCashBooksOfAYearToPdf(benchmark::State& state) {
    dzCARGO* book = BookOf(state);
    if (book == nullptr) {
        state.SkipWithError("no book");
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((BenchFolder() / "year.pdf").string()));
    printer.setPageSize(QPageSize(QPageSize::A4));
    zl::PrintLayout layout;
    zl::InitPrintLayout(layout);
    int pages = 0;
    for (auto _ : state) {
        // Reset on each iteration so the counter shows one year's days rather than a sum over
        // iterations.
        pages = 0;
        // The report is built anew on each iteration and writes over the same year.pdf; any
        // outcome other than Printed marks the benchmark with an error.
        if (zl::PrintReport(printer, layout, YearOfDailyCashBooks(*book, pages)) !=
            zl::PrintOutcome::Printed)
            state.SkipWithError("not printed");
    }
    state.counters["days"] = pages;
    // Read after the last iteration, so it is the size of the final document.
    state.counters["pdf_MB"] = double(fs::file_size(BenchFolder() / "year.pdf")) / 1e6;
}

void BM_DailyCashBookFill(benchmark::State& state) {
    dzCARGO* book = BookOf(state);
    if (book == nullptr) {
        state.SkipWithError("no book");
        return;
    }
    book->SetCurrentDate(PackDate(2024, 6, 14));
    for (auto _ : state) {
        // A fresh grid on each iteration keeps the rows of the previous fill out of the
        // measurement, and its construction is timed too.
        zl::ReportGrid grid(zl::DailyCashBookColumns());
        benchmark::DoNotOptimize(zl::FillDailyCashBookGrid(*book, grid, 52));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Set before the QGuiApplication is made, so no display is needed; QPrinter and painting need
    // that application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Each size from BookSizes gets both benchmarks, measured in real time.
    for (const long size : zl::bench::BookSizes()) {
        benchmark::RegisterBenchmark("DailyCashBooksOfAYearToPdf", BM_DailyCashBooksOfAYearToPdf)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("DailyCashBookFill", BM_DailyCashBookFill)
            ->Arg(size)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
