// A large book through the book file: opening up to the loaded records
// (the safety copy included), saving after one change, and closing.
#include "lib/ByteOrder.h"
#include "store/Cargo.h"
#include "store/DvData.h"
#include "store/MasterItemFile.h"
#include "store/RecordKind.h"
#include "store/SafetyCopy.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using zl::CARGO;
using zl::MString;

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("zl_bench_book_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// Entries on consecutive days from 2000 on, each with its 64-byte body.
void FillBook(CARGO& cargo, int records) {
    zl::PackedDate date = zl::PackDate(2000, 1, 1);
    for (int i = 0; i < records; ++i) {
        if (i % 30 == 0)
            zl::DateNextDay(date);
        zl::DvData entry;
        entry.date = date;
        entry.itemId = zl::RecordKind::LedgerFirst + i % 500;
        entry.entryFlags = zl::DvData::kByUser;
        entry.quantity = 1;
        entry.amount = 100 + i % 9000;
        zl::M_TAG* node = cargo.NewRecord();
        node->kind = entry.itemId;
        node->sortKey = static_cast<std::int32_t>(entry.date);
        node->value = entry.amount;
        node->key3 = entry.quantity;
        const auto bytes = entry.ToBytes();
        node->SetBody(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        cargo.AddRecord(node);
    }
}

// One book of the size per process, made on first use.
MString BookOf(int records) {
    static std::map<int, MString> made;
    if (auto it = made.find(records); it != made.end())
        return it->second;
    const auto path = BenchFolder() / ("book" + std::to_string(records) + ".dvb");
    MString book(path.u16string());
    CARGO cargo;
    if (!cargo.Create(book, 64))
        return MString();
    FillBook(cargo, records);
    cargo.Close();
    made.emplace(records, book);
    return book;
}

bool OpenLoaded(CARGO& cargo, const MString& book) {
    return cargo.Open(book) == 1 && cargo.LoadRecords();
}

void BM_OpenToRecordsLoaded(benchmark::State& state) {
    const MString book = BookOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CARGO cargo;
        if (!OpenLoaded(cargo, book)) {
            state.SkipWithError("the book did not open");
            break;
        }
        state.PauseTiming();
        cargo.Close();
        state.ResumeTiming();
    }
}

// The part of opening that copies the whole book beside it.
void BM_SafetyCopyOfBook(benchmark::State& state) {
    const MString book = BookOf(static_cast<int>(state.range(0)));
    const std::u16string copy = (BenchFolder() / "copy.$$$").u16string();
    for (auto _ : state) {
        if (!zl::CopyFileAtomically(book.Str(), copy)) {
            state.SkipWithError("the copy failed");
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(copy), ec);
}

void SaveAfterOneChange(benchmark::State& state, bool withItemFile) {
    const MString book = BookOf(static_cast<int>(state.range(0)));
    CARGO cargo;
    if (!OpenLoaded(cargo, book)) {
        state.SkipWithError("the book did not open");
        return;
    }
    if (withItemFile) {
        const auto items = (BenchFolder() / "items.dvf").u16string();
        if (!zl::CopyMasterItemFileTo(items) && !std::filesystem::exists(items)) {
            state.SkipWithError("no master item-name file");
            return;
        }
        cargo.SetItemFilePath(items);
        if (cargo.LoadItemFile(zl::kDefaultItemFileName) == 0) {
            state.SkipWithError("the item-name file did not load");
            return;
        }
    }
    zl::M_TAG* entry = cargo.Records().SlotNode(static_cast<std::int32_t>(state.range(0) / 2));
    std::int32_t amount = 1;
    for (auto _ : state) {
        zl::PutI32(std::span(entry->GetBody(), entry->BodySize()), 60, ++amount);
        entry->MarkDirty();
        if (!cargo.Save()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    cargo.Close();
}

void BM_SaveAfterOneChange(benchmark::State& state) {
    SaveAfterOneChange(state, false);
}
// The same with the book's item-name file, which every save writes too.
void BM_SaveAfterOneChangeWithItemFile(benchmark::State& state) {
    SaveAfterOneChange(state, true);
}

void BM_Close(benchmark::State& state) {
    const MString book = BookOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        CARGO cargo;
        if (!OpenLoaded(cargo, book)) {
            state.SkipWithError("the book did not open");
            break;
        }
        state.ResumeTiming();
        cargo.Close();
    }
}

BENCHMARK(BM_OpenToRecordsLoaded)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SafetyCopyOfBook)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterOneChange)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAfterOneChangeWithItemFile)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Close)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(BenchFolder(), ec);
    return 0;
}
