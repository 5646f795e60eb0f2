// Moving all data of one account to another ("口座の付替え") on the generated
// book of 1,000,000 entries, the source account holding 100,000 of them, or
// every entry of the accounts other than cards (ZL_BENCH_ENTRIES narrows
// the book). Each run opens a fresh copy of the
// book outside the timing; the timing holds the move and the save it ends
// with.
#include "bench/BenchFolder.h"
#include "lib/ByteOrder.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/records/BodyAccess.h"
#include "tools/BookMaker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using zl::dzCARGO;
using zl::M_TAG;

constexpr std::u16string_view kSourceName = u"移動元の口座";

fs::path Folder() {
    static const fs::path folder = zl::bench::BenchFolder("accounts");
    return folder;
}

int BookEntries() {
    const char* wanted = std::getenv("ZL_BENCH_ENTRIES");
    return wanted != nullptr ? std::atoi(wanted) : 1'000'000;
}

// The generated book with a bank account of its own that the first
// 1/`share` of the entries (of the accounts other than cards) are booked
// from; its path, empty when it cannot be made.
const fs::path& PreparedBook(int share) {
    static std::map<int, fs::path> made;
    if (const auto it = made.find(share); it != made.end())
        return it->second;
    const fs::path prepared = [share] {
        const fs::path path = Folder() / ("made" + std::to_string(share)) / "book.dvb";
        fs::create_directories(path.parent_path());
        if (const std::string error = zl::BookMaker::MakeBookFile(path.u16string(), BookEntries());
            !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return fs::path();
        }
        std::string error;
        std::unique_ptr<dzCARGO> book = zl::BookMaker::OpenBookFile(path.u16string(), error);
        if (book == nullptr)
            return fs::path();
        M_TAG* source = book->Accounts().CreateAccount(kSourceName, zl::RecordKind::BankAccount, 0,
                                                       nullptr, nullptr);
        book->Accounts().BuildAccountLists();
        int moved = 0;
        const int wanted = BookEntries() / share;
        for (M_TAG* node = book->GetTargetMarker()->next;
             node != nullptr && node != book->GetTailRecord() && moved < wanted;
             node = node->next) {
            if (!zl::IsDatedEntry(*node) || (node->flags & zl::kTagEstimate) != 0)
                continue;
            const std::span<std::uint8_t> body = zl::ReadRecordBody(node);
            if (body.size() < zl::DvData::kSize)
                continue;
            const M_TAG* account =
                book->Accounts().FindAccount(zl::GetI32(body, zl::DvData::kAccountAt));
            if (account == nullptr || account->kind == zl::RecordKind::CreditCardAccount)
                continue;
            zl::PutI32(body, zl::DvData::kAccountAt, source->id);
            node->MarkDirty();
            ++moved;
        }
        std::fprintf(stderr, "the source account holds %d entries\n", moved);
        book->SaveBook(false);
        book->Close();
        return path;
    }();
    return made.emplace(share, prepared).first->second;
}

void BM_MoveAllDataOfAnAccount(benchmark::State& state) {
    const fs::path& prepared = PreparedBook(static_cast<int>(state.range(0)));
    if (prepared.empty())
        return state.SkipWithError("the book could not be made");
    const fs::path work = Folder() / "work";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(work);
        fs::create_directories(work);
        for (const auto& file : fs::directory_iterator(prepared.parent_path()))
            if (file.is_regular_file())
                fs::copy_file(file.path(), work / file.path().filename());
        std::string error;
        std::unique_ptr<dzCARGO> book =
            zl::BookMaker::OpenBookFile((work / "book.dvb").u16string(), error);
        M_TAG* source = book != nullptr ? book->Accounts().FindAccountByName(kSourceName) : nullptr;
        M_TAG* destination = nullptr;
        if (book != nullptr)
            for (M_TAG* account : book->Accounts().Accounts())
                if (account->kind == zl::RecordKind::BankAccount && account != source)
                    destination = account;
        if (source == nullptr || destination == nullptr)
            return state.SkipWithError("the accounts are missing");
        state.ResumeTiming();
        benchmark::DoNotOptimize(book->Accounts().MergeAccounts(destination, source, false));
        state.PauseTiming();
        book->Close();
        book.reset();
        state.ResumeTiming();
    }
}
// The argument: the source holds 1/N of the entries.
BENCHMARK(BM_MoveAllDataOfAnAccount)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return zl::bench::RunBenchmarks(argc, argv, Folder());
}
