// Adding and deleting one entry with a memo on a book of 1,000,000 entries
// over twenty-five years; the first memo check of a book (which notes the
// memo of every entry once) on its own; the last entry of an item.
#include "platform/Folders.h"
#include "store/DvData.h"
#include "store/RecordKind.h"
#include "store/dzCargo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using zl::PackedDate;

constexpr std::int32_t kFood = 40001201; // 食料品 of the master tree
constexpr int kEntries = 1'000'000;

std::unique_ptr<zl::dzCARGO> MillionEntryBook() {
    const auto folder =
        std::filesystem::temp_directory_path() / ("zl_bench_entries_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto tree = folder / "items.dvf";
    std::filesystem::copy_file(std::filesystem::path(zl::platform::ResourceFolder()) /
                                   u"dv品名ファイル.msr",
                               tree, std::filesystem::copy_options::overwrite_existing);
    auto book = std::make_unique<zl::dzCARGO>();
    book->ItemTree().Load(zl::MString(tree.u16string()), false);
    book->CreateBook(zl::MString((folder / "book.dvb").u16string()));
    const std::int32_t cash = book->Accounts()[0]->id;
    PackedDate d = zl::PackDate(2000, 1, 1);
    for (int i = 0; i < kEntries; ++i) {
        if (i % 110 == 0)
            zl::DateNextDay(d);
        zl::DvData entry;
        entry.date = d;
        entry.itemId = kFood;
        entry.accountId = cash;
        entry.quantity = 1;
        entry.amount = 100 + i % 1000;
        if (i % 10 == 0)
            entry.memoId = book->CreateString(u"毎日の買い物")->id;
        zl::M_TAG* node = book->NewRecord();
        node->kind = kFood;
        node->sortKey = static_cast<std::int32_t>(d);
        node->value = entry.amount;
        node->key3 = 1;
        const auto bytes = entry.ToBytes();
        node->SetBody(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        book->AddRecord(node);
    }
    book->SetCurrentDate(zl::PackDate(2012, 6, 1));
    return book;
}

zl::DvData EntryBody(zl::dzCARGO& book) {
    zl::DvData body;
    body.date = zl::PackDate(2012, 6, 1);
    body.itemId = kFood;
    body.accountId = book.Accounts()[0]->id;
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
        zl::M_TAG* entry = book.AddEntry(nullptr, EntryBody(book), u"牛乳", true);
        state.ResumeTiming();
        book.DeleteEntry(entry, false);
    }
}
BENCHMARK(FirstMemoCheck)->Iterations(1)->Unit(benchmark::kMillisecond);

void AddAndDeleteEntry(benchmark::State& state) {
    zl::dzCARGO& book = Book();
    const zl::DvData body = EntryBody(book);
    for (auto _ : state) {
        zl::M_TAG* entry = book.AddEntry(nullptr, body, u"牛乳とパン", true);
        benchmark::DoNotOptimize(entry);
        book.DeleteEntry(entry, false);
    }
}
BENCHMARK(AddAndDeleteEntry)->Unit(benchmark::kMicrosecond);

// The only entry of its item: deleting it looks through the book for
// another use of the item.
void AddAndDeleteOnlyEntryOfItsItem(benchmark::State& state) {
    zl::dzCARGO& book = Book();
    zl::DvData body = EntryBody(book);
    body.itemId = 40001101; // 給与
    for (auto _ : state) {
        zl::M_TAG* entry = book.AddEntry(nullptr, body, u"", true);
        benchmark::DoNotOptimize(entry);
        book.DeleteEntry(entry, false);
    }
}
BENCHMARK(AddAndDeleteOnlyEntryOfItsItem)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
