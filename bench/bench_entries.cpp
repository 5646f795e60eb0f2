// Adding and deleting one entry with a memo on a generated book of
// 1,000,000 entries over twenty-five years (tools/BookMaker); the first memo check of a book (which
// notes the memo of every entry once) on its own; the last entry of an item.
#include "bench/BenchFolder.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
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

constexpr std::int32_t kFood = 40001201; // 食料品 of the master tree
constexpr int kEntries = 1'000'000;

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = zl::bench::BenchFolder("entries");
    return folder;
}

std::unique_ptr<zl::dzCARGO> MillionEntryBook() {
    std::string error;
    auto book =
        zl::BookMaker::MakeOpenBook((BenchFolder() / "book.dvb").u16string(), kEntries, error);
    if (book == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    book->SetCurrentDate(zl::PackDate(2012, 6, 1));
    return book;
}

zl::DvData EntryBody(zl::dzCARGO& book) {
    zl::DvData body;
    body.date = zl::PackDate(2012, 6, 1);
    body.itemId = kFood;
    body.accountId = book.Accounts().Accounts()[0]->id;
    body.entryFlags = zl::DvData::kByUser;
    body.quantity = 1;
    body.amount = 480;
    return body;
}

zl::dzCARGO& Book() {
    static std::unique_ptr<zl::dzCARGO> book = MillionEntryBook();
    return *book;
}

void FirstMemoCheck(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        zl::dzCARGO& book = Book();
        zl::M_TAG* entry = book.Ledger().AddEntry(nullptr, EntryBody(book), u"牛乳", true);
        state.ResumeTiming();
        book.Ledger().DeleteEntry(entry, false);
    }
}
BENCHMARK(FirstMemoCheck)->Iterations(1)->Unit(benchmark::kMillisecond);

void AddAndDeleteEntry(benchmark::State& state) {
    zl::dzCARGO& book = Book();
    const zl::DvData body = EntryBody(book);
    for (auto _ : state) {
        zl::M_TAG* entry = book.Ledger().AddEntry(nullptr, body, u"牛乳とパン", true);
        benchmark::DoNotOptimize(entry);
        book.Ledger().DeleteEntry(entry, false);
    }
}
BENCHMARK(AddAndDeleteEntry)->Unit(benchmark::kMicrosecond);

// The only entry of its item: deleting it looks through the book for
// another use of the item.
void AddAndDeleteOnlyEntryOfItsItem(benchmark::State& state) {
    zl::dzCARGO& book = Book();
    zl::DvData body = EntryBody(book);
    body.itemId = 40001102; // 賞与, which the generated books do not use
    for (auto _ : state) {
        zl::M_TAG* entry = book.Ledger().AddEntry(nullptr, body, u"", true);
        benchmark::DoNotOptimize(entry);
        book.Ledger().DeleteEntry(entry, false);
    }
}
BENCHMARK(AddAndDeleteOnlyEntryOfItsItem)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
