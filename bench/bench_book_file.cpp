// A large generated book (tools/BookMaker) through the book file: opening
// up to the loaded records (the safety copy included), saving after one
// change, and closing.
#include "bench/BenchFolder.h"
#include "lib/ByteOrder.h"
#include "store/file/Cargo.h"
#include "store/file/MasterItemFile.h"
#include "store/file/SafetyCopy.h"
#include "store/format/DvData.h"
#include "store/records/BodyAccess.h"
#include "tools/BookMaker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using zl::CARGO;
using zl::MString;

// Made once per process. main passes it to RunBenchmarks, which removes it and every book in it
// when the run ends.
std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = zl::bench::BenchFolder("book");
    return folder;
}

// One generated book of the size per process, made on first use.
MString BookOf(int entries) {
    // Keyed by entry count, so each size is generated once and later benchmarks of that size reuse
    // the file. A failed make is not stored, so the next call tries again.
    static std::map<int, MString> made;
    if (auto it = made.find(entries); it != made.end())
        return it->second;
    const auto path = BenchFolder() / std::to_string(entries) / "book.dvb";
    const std::string error = zl::BookMaker::MakeBookFile(path.u16string(), entries);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        // An empty name makes the caller's open fail, and the benchmark skips itself.
        return MString();
    }
    MString book(path.u16string());
    made.emplace(entries, book);
    return book;
}

bool OpenLoaded(CARGO& cargo, const MString& book) {
    // Open counts as success only when it returns exactly 1. LoadRecords runs only after a
    // successful open.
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
        // Closing is left out of the timing so that it measures opening alone; BM_Close measures
        // the close.
        state.PauseTiming();
        cargo.Close();
        state.ResumeTiming();
    }
}

// The part of opening that copies the whole book beside it.
void BM_SafetyCopyOfBook(benchmark::State& state) {
    const MString book = BookOf(static_cast<int>(state.range(0)));
    // Every iteration overwrites the same copy, so only one copy takes up disk space. It is
    // deleted after the loop and any error is ignored.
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
    // Opened once, outside the timing, so each iteration measures only a save with one dirty
    // record.
    CARGO cargo;
    if (!OpenLoaded(cargo, book)) {
        state.SkipWithError("the book did not open");
        return;
    }
    if (withItemFile) {
        const auto items = (BenchFolder() / "items.dvf").u16string();
        // A failed copy is tolerated when an item file is already at that path.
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
    // The entry before the tail record, which needs at least one entry in the book.
    zl::M_TAG* entry = cargo.Records().Tail()->prev; // the newest entry
    std::int32_t amount = 1;
    for (auto _ : state) {
        // The amount changes on every pass (2, 3, 4, …), so each save writes a value that differs
        // from the one on disk.
        zl::PutI32(zl::ReadRecordBody(entry), zl::DvData::kAmountAt, ++amount);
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
        // The open is paused out of the timing, so only Close is measured.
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
// Only at 100,000 entries, unlike the other benchmarks, which also run at 1,000,000.
BENCHMARK(BM_SaveAfterOneChangeWithItemFile)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Close)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
