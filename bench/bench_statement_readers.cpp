// Reading statements: a 100,000-line bank CSV and a 100,000-transaction OFX
// text, and the largest OFX file the reader takes.
#include "bench/StatementFiles.h"
#include "import/StatementReaders.h"
#include "store/book/Institutions.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The number of rows written for the CSV and OFX texts, and the exact row count that every read
// must return.
constexpr int kLines = 100'000;

// Builds one bank statement in JPY with `transactions` STMTTRN blocks. Transaction i is posted on
// January (10 + i % 18), 2024, for -(100 + i % 5000), with FITID i, so each id is unique. For
// example, i = 20 gives day 12, amount -120 and FITID 20.
std::string OfxStatement(int transactions) {
    std::string text =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX>\r\n<SIGNONMSGSRSV1>"
        "<SONRS><FI><ORG>ゼムラーク銀行</FI></SONRS></SIGNONMSGSRSV1>\r\n"
        "<BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>JPY\r\n<BANKACCTFROM><ACCTID>1234"
        "</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n";
    // The text grows with each block, so the cost of building it is linear in the count.
    // ReadOfxFileAtLimit rebuilds it once per probe, outside the timed loop.
    for (int i = 0; i < transactions; ++i) {
        text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>202401" + std::to_string(10 + i % 18) +
                "<TRNAMT>-" + std::to_string(100 + i % 5000) + "<FITID>" + std::to_string(i) +
                "<NAME>カード スーパー</STMTTRN>\r\n";
    }
    return text + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
}

// The bank CSV as the statement import reads it, in one of its encodings:
// left to the program (自動判定, 0), which looks for a mark and guesses
// between UTF-8 and the code page, or given (1 Shift-JIS, 2 UTF-8).
void ReadCsv100k(benchmark::State& state, std::string (*statement)(int), int encoding) {
    // The file is written once, before timing starts. Its size on disk is reported as the MB
    // counter.
    const std::filesystem::path path =
        zl::bench::WriteTemp("zl-bench-statement.csv", statement(kLines));
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    // The layout is the record of the second built-in institution. The same layout is used for all
    // six CSV variants.
    const zl::InstitutionRecord layout = zl::BuiltInInstitutions()[1].Record();
    const zl::MString file(std::u16string(path.u16string()));
    for (auto _ : state) {
        const zl::StatementRead read = zl::ReadInstitutionCsv(file, layout, encoding);
        // A read only counts if it has kLines rows, result 0, and the expected word in the first
        // row's description. Otherwise the run is marked as an error, so a wrong decoding cannot
        // pass as a fast one.
        if (read.rows.size() != kLines || read.result != 0 ||
            read.rows[0].data.Description.Str().find(u"ｽｰﾊﾟｰ") == std::u16string::npos)
            state.SkipWithError("unexpected read");
        benchmark::DoNotOptimize(read.rows.data());
    }
    // Removed after the loop so that one run's temporary file is not left for the next capture.
    std::filesystem::remove(path);
}
// The six captures pair each generated statement with encoding 0 (automatic), 1 (Shift-JIS) or 2
// (UTF-8). This times detection against a given encoding for the same bytes.
BENCHMARK_CAPTURE(ReadCsv100k, marked_utf8_automatic, zl::bench::CsvStatement, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadCsv100k, marked_utf8_given, zl::bench::CsvStatement, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadCsv100k, cp932_automatic, zl::bench::Cp932CsvStatement, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadCsv100k, cp932_given, zl::bench::Cp932CsvStatement, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadCsv100k, unmarked_utf8_automatic, zl::bench::UnmarkedCsvStatement, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadCsv100k, unmarked_utf8_given, zl::bench::UnmarkedCsvStatement, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The text is built once outside the loop, so only the in-memory parse is timed.
void ReadOfxText100k(benchmark::State& state) {
    const std::string text = OfxStatement(kLines);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    for (auto _ : state) {
        const zl::StatementRead read = zl::ReadOfxText(text);
        if (read.rows.size() != kLines || read.result != 0)
            state.SkipWithError("unexpected read");
        benchmark::DoNotOptimize(read.rows.data());
    }
}
BENCHMARK(ReadOfxText100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The largest file under the 4,000,000-byte limit.
void ReadOfxFileAtLimit(benchmark::State& state) {
    // Grows in steps of 1000 while the next step would still be under kOfxSizeLimit. The written
    // file therefore holds the largest multiple of 1000 transactions below the limit, and the
    // start value of 1000 is the floor.
    int transactions = 1000;
    while (OfxStatement(transactions + 1000).size() < zl::kOfxSizeLimit)
        transactions += 1000;
    const std::filesystem::path path =
        zl::bench::WriteTemp("zl-bench-statement.ofx", OfxStatement(transactions));
    state.counters["transactions"] = transactions;
    const zl::MString file(std::u16string(path.u16string()));
    for (auto _ : state) {
        const zl::StatementRead read = zl::ReadOfxStatement(file);
        // Only the row count is checked here; unlike the other OFX benchmark, the result code is
        // not checked.
        if (static_cast<int>(read.rows.size()) != transactions)
            state.SkipWithError("unexpected read");
        benchmark::DoNotOptimize(read.rows.data());
    }
    std::filesystem::remove(path);
}
BENCHMARK(ReadOfxFileAtLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
