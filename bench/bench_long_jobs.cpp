// The long jobs of a large book, each on the generated book of 1,000,000
// entries (ZL_BENCH_SIZES chooses others): a 100,000-row bank statement
// read, made ready for review and posted with its save (and the bytes that
// post writes into the book and its safety copy); the close with its dated
// backup; the account cash book of a month (every account) printed into a
// PDF file, and the grid the preview fills for its first page. A job that
// changes the book runs on a fresh copy of it, opened outside the timing.
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "bench/StatementFiles.h"
#include "import/StatementPosting.h"
#include "import/StatementReaders.h"
#include "platform/NativeFile.h"
#include "print/CashBookReports.h"
#include "print/MCanvas.h"
#include "print/PrintJob.h"
#include "print/PrinterSetup.h"
#include "store/book/Institutions.h"
#include "store/book/dzCargo.h"
#include "store/file/Backups.h"
#include "tools/BookMaker.h"

#include <QGuiApplication>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using zl::dzCARGO;
using zl::M_TAG;
using Clock = std::chrono::steady_clock;

constexpr int kStatementRows = 100'000;

fs::path Folder() {
    static const fs::path folder = zl::bench::BenchFolder("long_jobs");
    return folder;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The generated book of the size, made once, as a closed file.
const fs::path& MadeBook(long entries) {
    static std::map<long, fs::path> made;
    fs::path& path = made[entries];
    if (path.empty()) {
        const fs::path file = Folder() / ("made" + std::to_string(entries)) / "book.dvb";
        if (const std::string error =
                zl::BookMaker::MakeBookFile(file.u16string(), static_cast<int>(entries));
            !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        path = file;
    }
    return path;
}

// A fresh copy of the made book (with the files beside it), opened.
std::unique_ptr<dzCARGO> FreshCopy(long entries) {
    const fs::path& made = MadeBook(entries);
    const fs::path work = Folder() / "work";
    fs::remove_all(work);
    fs::create_directories(work);
    for (const auto& file : fs::directory_iterator(made.parent_path()))
        if (file.is_regular_file())
            fs::copy_file(file.path(), work / file.path().filename());
    std::string error;
    std::unique_ptr<dzCARGO> book =
        zl::BookMaker::OpenBookFile((work / made.filename()).u16string(), error);
    if (book == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return book;
}

M_TAG* FirstBankAccount(dzCARGO& book) {
    for (M_TAG* account : book.Accounts().Accounts())
        if (account->kind == zl::RecordKind::BankAccount)
            return account;
    return nullptr;
}

// A statement of 100,000 rows read, made ready and posted (each row given
// an item, as the review leaves them), with the book's save.
void BM_StatementImport(benchmark::State& state) {
    const fs::path file = zl::bench::WriteTemp("zl-bench-long-statement.csv",
                                               zl::bench::CsvStatement(kStatementRows));
    const zl::InstitutionRecord layout = zl::BuiltInInstitutions()[1].Record();
    double readMs = 0;
    double prepareMs = 0;
    double postMs = 0;
    double postBookBytes = 0;
    double postCopyBytes = 0;
    int posted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<dzCARGO> book = FreshCopy(state.range(0));
        M_TAG* account = FirstBankAccount(*book);
        zl::TNode* item = book->ItemNames().FindItemByName(u"食料品", false);
        if (account == nullptr || item == nullptr)
            return state.SkipWithError("no bank account or item");
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        zl::StatementRead read = zl::ReadInstitutionCsv(zl::MString(file.u16string()), layout, 0);
        readMs += MsSince(start);
        start = Clock::now();
        zl::PrepareStatementRows(*book, account, read.rows);
        prepareMs += MsSince(start);
        for (zl::StatementRow& row : read.rows)
            if (row.data.Item == nullptr)
                row.data.Item = item;
        zl::platform::StartCountingWrites();
        start = Clock::now();
        const zl::PostingOutcome outcome =
            zl::PostStatementRows(*book, account, read.rows, read.newestFirst);
        postMs += MsSince(start);
        zl::platform::StopCountingWrites();
        postBookBytes += zl::platform::BytesWrittenTo(book->BookPath().Str());
        postCopyBytes += zl::platform::BytesWrittenTo(book->GetSafetyCopyPath());
        posted = outcome.posted;
        state.PauseTiming();
        book->Close();
        book.reset();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["read_ms"] = readMs / runs;
    state.counters["prepare_ms"] = prepareMs / runs;
    state.counters["post_ms"] = postMs / runs;
    state.counters["posted"] = posted;
    // What the post writes, its one save: the book and its safety copy.
    state.counters["post_book_MB"] = postBookBytes / runs / 1e6;
    state.counters["post_copy_MB"] = postCopyBytes / runs / 1e6;
    fs::remove(file);
}

// The close of the book as the program ends: its last save and the dated
// backup of the closed file; the backup alone besides.
void BM_CloseWithDatedBackup(benchmark::State& state) {
    double backupMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<dzCARGO> book = FreshCopy(state.range(0));
        const std::u16string path = book->BookPath().Str();
        state.ResumeTiming();
        book->Close();
        state.PauseTiming();
        const Clock::time_point start = Clock::now();
        if (!zl::MakeDatedBackupOf(path))
            state.SkipWithError("no backup");
        backupMs += MsSince(start);
        state.ResumeTiming();
    }
    state.counters["backup_alone_ms"] = backupMs / static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(fs::file_size(MadeBook(state.range(0)))) / 1e6;
}

// The account cash book of June 2024, every account, into one PDF.
void BM_AccountCashBookToPdf(benchmark::State& state) {
    dzCARGO* book = zl::bench::GeneratedBook(Folder(), static_cast<int>(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    const fs::path pdf = Folder() / "account.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setPageSize(QPageSize(QPageSize::A4));
    zl::PrintLayout layout;
    zl::InitPrintLayout(layout);
    std::int64_t pages = 0;
    const zl::ProgressCallback count = [&pages](std::int64_t, std::int64_t total) {
        pages = total;
        return true;
    };
    for (auto _ : state) {
        if (zl::PrintReport(printer, layout,
                            zl::AccountCashBookReport(*book, zl::PackDate(2024, 6, 14)),
                            count) != zl::PrintOutcome::Printed)
            state.SkipWithError("not printed");
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pdf_MB"] = static_cast<double>(fs::file_size(pdf)) / 1e6;
}

// What the preview does before it paints the first page of the same report:
// every row of the month laid out.
void BM_AccountCashBookGrid(benchmark::State& state) {
    dzCARGO* book = zl::bench::GeneratedBook(Folder(), static_cast<int>(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    int rows = 0;
    for (auto _ : state) {
        zl::ReportGrid grid(zl::AccountCashBookColumns());
        rows = zl::FillAccountCashBookGrid(*book, zl::PackDate(2024, 6, 14), grid, 52);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (const long size : zl::bench::BookSizes()) {
        benchmark::RegisterBenchmark("StatementImport100k", BM_StatementImport)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark("CloseWithDatedBackup", BM_CloseWithDatedBackup)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark("AccountCashBookToPdf", BM_AccountCashBookToPdf)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("AccountCashBookGrid", BM_AccountCashBookGrid)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return zl::bench::RunBenchmarks(argc, argv, Folder());
}
