// Writing a 30-line receipt into a generated book of 1,000,000 entries over
// twenty-five years (tools/BookMaker): the lines linked into the book with
// one account, one shop and one receipt serial and the card payment worked
// out again, as the receipt page's write does before its save. Paid in cash
// and by credit card.
#include "bench/BenchFolder.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "tools/BookMaker.h"
#include "ui/pages/ReceiptPage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kFirstFood = 40001201; // 食料品 .. お酒 of the master tree
constexpr int kFoodItems = 11;
constexpr int kEntries = 1'000'000;
constexpr int kLines = 30;

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = zl::bench::BenchFolder("receipt");
    return folder;
}

zl::dzCARGO& Book() {
    static std::unique_ptr<zl::dzCARGO> book = [] {
        std::string error;
        auto made =
            zl::BookMaker::MakeOpenBook((BenchFolder() / "book.dvb").u16string(), kEntries, error);
        if (made == nullptr) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        made->SetCurrentDate(zl::PackDate(2012, 6, 1));
        return made;
    }();
    return *book;
}

// The pending lines as the input panel adds them, half of them with a
// memo. A line keeps its node when it is written.
std::vector<zl::M_TAG*> AddPendingLines(zl::dzCARGO& book) {
    std::vector<zl::M_TAG*> lines;
    for (int i = 0; i < kLines; ++i) {
        zl::DvData body;
        body.date = 200;
        body.entryFlags = zl::DvData::kReceiptLine;
        body.itemId = kFirstFood + i % kFoodItems;
        body.quantity = 1;
        body.amount = 100 + i;
        zl::M_TAG* line = book.Ledger().AddEntry(nullptr, body, i % 2 == 0 ? u"特売" : u"", false);
        book.Ledger().PendingReceiptLines().Add(line);
        lines.push_back(line);
    }
    return lines;
}

std::int32_t AccountOfKind(zl::dzCARGO& book, std::int32_t kind) {
    for (zl::M_TAG* account : book.Accounts().Accounts())
        if (account->kind == kind)
            return account->id;
    return 0;
}

void WriteReceipt(benchmark::State& state, std::int32_t accountKind) {
    zl::dzCARGO& book = Book();
    const std::int32_t account = AccountOfKind(book, accountKind);
    if (account == 0) {
        state.SkipWithError("the book has no such account");
        return;
    }
    const std::int32_t shop = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<zl::M_TAG*> lines = AddPendingLines(book);
        state.ResumeTiming();
        const auto serial = zl::WriteReceiptLines(book, account, shop);
        benchmark::DoNotOptimize(serial);
        state.PauseTiming();
        // The book keeps its size: the receipt's entries go again.
        for (zl::M_TAG* entry : lines)
            book.Ledger().DeleteEntry(entry, false);
        state.ResumeTiming();
    }
}

void WriteReceiptInCash(benchmark::State& state) {
    WriteReceipt(state, zl::RecordKind::CashAccount);
}
BENCHMARK(WriteReceiptInCash)->Unit(benchmark::kMillisecond);

void WriteReceiptByCard(benchmark::State& state) {
    WriteReceipt(state, zl::RecordKind::CreditCardAccount);
}
BENCHMARK(WriteReceiptByCard)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
