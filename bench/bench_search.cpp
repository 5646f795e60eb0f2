// The entry search of the tables page over a generated book: a memo word,
// an item name and an amount, each a new result list as the page makes it.
//
//   build/bench/bench_search                      # the 1,000,000-entry book
//   ZL_BENCH_ENTRIES=100000 build/bench/bench_search
#include "bench/BenchFolder.h"
#include "store/book/EntrySearch.h"
#include "store/book/ListTbl.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "tools/BookMaker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using zl::dzCARGO;
using Clock = std::chrono::steady_clock;

fs::path Folder() {
    static const fs::path folder = zl::bench::BenchFolder("search");
    return folder;
}

int Entries() {
    const char* wanted = std::getenv("ZL_BENCH_ENTRIES");
    return wanted != nullptr ? std::atoi(wanted) : 1'000'000;
}

fs::path BookFile() {
    static const fs::path file = [] {
        const fs::path path = Folder() / "book.dvb";
        const std::string error = zl::BookMaker::MakeBookFile(path.u16string(), Entries());
        if (!error.empty())
            std::fprintf(stderr, "%s\n", error.c_str());
        return path;
    }();
    return file;
}

std::unique_ptr<dzCARGO> OpenBook(const fs::path& file) {
    auto book = std::make_unique<dzCARGO>();
    if (book->Open(zl::MString(file.u16string())) != 1 || !book->LoadBook())
        return nullptr;
    return book;
}

// A copy of the book for the fresh opens, since the shared one holds the file.
fs::path CopyFile() {
    static const fs::path copy = [] {
        const fs::path path = Folder() / "copy.dvb";
        fs::copy_file(BookFile(), path, fs::copy_options::overwrite_existing);
        return path;
    }();
    return copy;
}

// The open book the searches share; `first_ms` is the first search of each
// text (the first of all reads the bodies and memos from the file).
dzCARGO* SharedBook() {
    static const std::unique_ptr<dzCARGO> book = OpenBook(BookFile());
    return book.get();
}

void Search(benchmark::State& state, std::u16string_view text) {
    dzCARGO* book = SharedBook();
    if (book == nullptr)
        return state.SkipWithError("the book did not open");
    int hits = 0;
    static std::map<std::u16string, double> firsts;
    double& first = firsts.try_emplace(std::u16string(text), -1.0).first->second;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const zl::ListTbl* found = zl::SearchEntries(*book, text, zl::SearchMode::New, nullptr);
        if (first < 0)
            first = std::chrono::duration<double>(Clock::now() - t0).count();
        hits = found != nullptr ? found->Count() : -1;
        state.PauseTiming();
        book->Ledger().ClearSearchLists();
        state.ResumeTiming();
    }
    state.counters["hits"] = hits;
    state.counters["first_ms"] = first * 1e3;
}

void BM_MemoWord(benchmark::State& state) {
    Search(state, u"特売");
}
// The memo search without its result list: what finding the entries costs.
void BM_MemoWordFindOnly(benchmark::State& state) {
    dzCARGO* book = SharedBook();
    if (book == nullptr)
        return state.SkipWithError("the book did not open");
    for (auto _ : state)
        benchmark::DoNotOptimize(zl::FindEntries(*book, u"特売", zl::SearchMode::New, nullptr));
}
void BM_ItemName(benchmark::State& state) {
    Search(state, u"食料品");
}
void BM_Amount(benchmark::State& state) {
    Search(state, u"1000");
}
void BM_MonthOfAnItem(benchmark::State& state) {
    Search(state, u"今月 食費");
}

// The amount search after an entry was added and deleted again: the
// entry rows are made anew first.
void BM_AmountAfterAnEdit(benchmark::State& state) {
    dzCARGO* book = SharedBook();
    if (book == nullptr)
        return state.SkipWithError("the book did not open");
    zl::DvData body;
    body.date = zl::PackDate(2024, 6, 1);
    body.itemId = 40001201; // 食料品
    body.accountId = book->Accounts().Accounts().front()->id;
    body.entryFlags = zl::DvData::kByUser;
    body.quantity = 1;
    body.amount = 500;
    for (auto _ : state) {
        state.PauseTiming();
        book->Ledger().DeleteEntry(book->Ledger().AddEntry(nullptr, body, u"", true), false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(zl::SearchEntries(*book, u"1000", zl::SearchMode::New, nullptr));
        state.PauseTiming();
        book->Ledger().ClearSearchLists();
        state.ResumeTiming();
    }
}

// A fresh open, then the memo search: every memo read from the file first.
void BM_OpenToFirstMemoSearch(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<dzCARGO> book = OpenBook(CopyFile());
        if (book == nullptr)
            return state.SkipWithError("the book did not open");
        state.ResumeTiming();
        benchmark::DoNotOptimize(zl::SearchEntries(*book, u"特売", zl::SearchMode::New, nullptr));
        state.PauseTiming();
        book->Close();
        book.reset();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv) {
    for (auto* b : {benchmark::RegisterBenchmark("MemoWord", BM_MemoWord),
                    benchmark::RegisterBenchmark("MemoWordFindOnly", BM_MemoWordFindOnly),
                    benchmark::RegisterBenchmark("ItemName", BM_ItemName),
                    benchmark::RegisterBenchmark("Amount", BM_Amount),
                    benchmark::RegisterBenchmark("MonthOfAnItem", BM_MonthOfAnItem),
                    benchmark::RegisterBenchmark("AmountAfterAnEdit", BM_AmountAfterAnEdit)})
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("OpenToFirstMemoSearch", BM_OpenToFirstMemoSearch)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    return zl::bench::RunBenchmarks(argc, argv, Folder());
}
