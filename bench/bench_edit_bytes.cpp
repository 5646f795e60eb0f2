// What one accepted edit costs the disk, on generated books of 10,000,
// 100,000 and 1,000,000 entries (ZL_BENCH_SIZES narrows the sizes): an entry
// added as the daily page adds it, its amount changed, and an entry removed,
// each saved as the auto-save saves an accepted edit (the save's writes, then
// its flushes and the safety copy on their own thread, waited for here).
// Besides the time of the save: `book_B` and `copy_B`, the bytes written into
// the book and into its safety copy for the edit, counted at the platform's
// file writes.
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "lib/Tree.h"
#include "platform/NativeFile.h"
#include "store/book/BookEditBuffers.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/records/BodyAccess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>

namespace {

namespace fs = std::filesystem;
using zl::dzCARGO;
using zl::M_TAG;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kSweets = 40001208; // お菓子 of the master tree

fs::path BenchFolder() {
    static const fs::path folder = zl::bench::BenchFolder("edit_bytes");
    return folder;
}

// A purchase of sweets on 15 May of the book's last year, the day the
// daily page benchmark works on, from the first account.
zl::DvData DailyEntry(dzCARGO& book) {
    zl::DvData body;
    body.date = zl::PackDate(zl::BookMaker::kLastYear, 5, 15);
    body.itemId = kSweets;
    body.accountId = book.Accounts().Accounts().at(0)->id;
    body.entryFlags = zl::DvData::kByUser;
    body.quantity = 1;
    body.amount = 480;
    return body;
}

M_TAG* AddDailyEntry(dzCARGO& book) {
    return book.EditBuffers().AddEntry(book.ItemTree().FindById(kSweets), DailyEntry(book), u"");
}

// A save as the auto-save makes it, its flushes waited for: so that no
// figure pays for a flush an earlier save left to the next one.
bool SaveAsTheAutoSave(dzCARGO& book) {
    const bool saved = book.SaveBookAside();
    return book.SettleLastSave() && saved;
}

// The edit's save as the auto-save makes it, timed and its bytes counted.
class SaveMeter {
public:
    explicit SaveMeter(dzCARGO& book) : book_(book) {}

    bool Save() {
        zl::platform::StartCountingWrites();
        const Clock::time_point start = Clock::now();
        bool saved = book_.SaveBookAside();
        const Clock::time_point written = Clock::now();
        saved = book_.SettleLastSave() && saved;
        const Clock::time_point settled = Clock::now();
        zl::platform::StopCountingWrites();
        saving_ += written - start;
        flushing_ += settled - written;
        bookBytes_ += zl::platform::BytesWrittenTo(book_.BookPath().Str());
        copyBytes_ += zl::platform::BytesWrittenTo(book_.GetSafetyCopyPath());
        ++saves_;
        return saved;
    }

    void Report(benchmark::State& state) const {
        if (saves_ == 0)
            return;
        const double saves = static_cast<double>(saves_);
        state.counters["save_ms"] =
            std::chrono::duration<double, std::milli>(saving_).count() / saves;
        state.counters["flush_ms"] =
            std::chrono::duration<double, std::milli>(flushing_).count() / saves;
        state.counters["book_B"] = static_cast<double>(bookBytes_) / saves;
        state.counters["copy_B"] = static_cast<double>(copyBytes_) / saves;
    }

private:
    dzCARGO& book_;
    Clock::duration saving_{};
    Clock::duration flushing_{};
    std::int64_t bookBytes_ = 0;
    std::int64_t copyBytes_ = 0;
    long saves_ = 0;
};

dzCARGO* BookOrSkip(benchmark::State& state) {
    dzCARGO* book = zl::bench::GeneratedBook(BenchFolder(), static_cast<int>(state.range(0)));
    if (book == nullptr)
        state.SkipWithError("the book could not be made or opened");
    else
        book->SetCurrentDate(zl::PackDate(zl::BookMaker::kLastYear, 5, 15));
    return book;
}

// An entry added and removed again, each saved: the figures are those of
// the save after the add, or after the removal (the time per iteration is
// the whole round).
enum class Counted { Add, Removal };
void AddAndRemove(benchmark::State& state, Counted counted) {
    dzCARGO* book = BookOrSkip(state);
    if (book == nullptr)
        return;
    SaveMeter meter(*book);
    const auto save = [&](Counted step) {
        return step == counted ? meter.Save() : SaveAsTheAutoSave(*book);
    };
    bool ok = true;
    for (auto _ : state) {
        M_TAG* entry = AddDailyEntry(*book);
        ok = entry != nullptr && save(Counted::Add) && ok;
        ok = entry != nullptr && book->EditBuffers().DeleteEntry(entry) && save(Counted::Removal) &&
             ok;
    }
    if (!ok)
        return state.SkipWithError("the entry was not added, removed and saved");
    meter.Report(state);
}

void AddedEntry(benchmark::State& state) {
    AddAndRemove(state, Counted::Add);
}

void RemovedEntry(benchmark::State& state) {
    AddAndRemove(state, Counted::Removal);
}

// The amount of an entry of that day changed and saved.
void ChangedAmount(benchmark::State& state) {
    dzCARGO* book = BookOrSkip(state);
    if (book == nullptr)
        return;
    M_TAG* entry = AddDailyEntry(*book);
    if (entry == nullptr || !SaveAsTheAutoSave(*book))
        return state.SkipWithError("the entry was not added");
    SaveMeter meter(*book);
    zl::DvData body = DailyEntry(*book);
    bool ok = true;
    for (auto _ : state) {
        body.amount = body.amount % 1000 + 1;
        entry = book->EditBuffers().EditEntry(entry, body, nullptr);
        ok = entry != nullptr && meter.Save() && ok;
        if (entry == nullptr)
            break;
    }
    ok = entry != nullptr && book->EditBuffers().DeleteEntry(entry) && SaveAsTheAutoSave(*book) &&
         ok;
    if (!ok)
        return state.SkipWithError("the entry was not changed and saved");
    meter.Report(state);
}

} // namespace

int main(int argc, char** argv) {
    for (long size : zl::bench::BookSizes("10000,100000,1000000"))
        for (auto [name, fn] :
             {std::pair{"AddedEntry", &AddedEntry}, std::pair{"ChangedAmount", &ChangedAmount},
              std::pair{"RemovedEntry", &RemovedEntry}})
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.5);
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
