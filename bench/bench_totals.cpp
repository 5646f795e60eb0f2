// Totals and balances on books of twenty years: a year's monthly totals
// with the carry-over and roll-ups, one month's totals, and one account's
// balance, each on an unchanged book and right after an entry changed.
#include "lib/PackedDate.h"
#include "platform/Folders.h"
#include "store/DvData.h"
#include "store/dzCargo.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using zl::dzCARGO;
using zl::PackDate;

constexpr std::int32_t kExpenses = 40000002; // 支出の部
constexpr std::int32_t kSalary = 40001101;
constexpr std::array<std::int32_t, 8> kExpenseItems{40001201, 40001202, 40001203, 40001204,
                                                    40001210, 40001301, 40001302, 40001401};

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("zl_bench_totals_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

// The entries of twenty years (2005-2024), spread evenly over the days:
// expenses from the three accounts, a salary into the bank each month and
// the card paid from the bank.
void FillBook(dzCARGO& book, int entries) {
    const auto& accounts = book.Accounts();
    const double days = double(zl::DateDiffDays(PackDate(2024, 12, 31), PackDate(2005, 1, 1)));
    for (int i = 0; i < entries; ++i) {
        zl::DvData data;
        data.date = zl::DateAddDays(PackDate(2005, 1, 1), double(std::int64_t(i * days / entries)));
        data.entryFlags = zl::DvData::kByUser;
        data.quantity = 1;
        bool income = false;
        if (i % 97 == 0) {
            data.itemId = kSalary;
            data.accountId = accounts[1]->id;
            data.amount = 300'000;
            income = true;
        } else if (i % 89 == 0) {
            data.itemId = accounts[2]->value;
            data.accountId = accounts[1]->id;
            data.amount = 30'000;
        } else {
            data.itemId = kExpenseItems[i % kExpenseItems.size()];
            data.accountId = accounts[i % 3]->id;
            data.amount = 100 + i % 5'000;
        }
        auto node = zl::TagList::MakeDetached();
        const auto bytes = data.ToBytes();
        node->AttachBody({bytes.begin(), bytes.end()});
        node->sortKey = zl::AsSortKey(data.date);
        node->kind = data.itemId;
        node->value = data.amount;
        node->key3 = data.quantity;
        if (income)
            node->flags2 |= zl::kTagIncome;
        book.AddRecord(std::move(node));
    }
}

// One new book of the size per process on the master item tree, kept open.
dzCARGO* BookOf(int entries) {
    static std::map<int, std::unique_ptr<dzCARGO>> made;
    if (auto it = made.find(entries); it != made.end())
        return it->second.get();
    const auto folder = BenchFolder() / std::to_string(entries);
    std::filesystem::create_directories(folder);
    const auto tree = folder / "dv品名ファイル.dvf";
    std::filesystem::copy_file(
        std::filesystem::path(zl::platform::ResourceFolder()) / "dv品名ファイル.msr", tree);
    auto book = std::make_unique<dzCARGO>();
    if (!book->ItemTree().Load(zl::MString(tree.u16string()), false) ||
        !book->CreateBook(zl::MString((folder / "book.dvb").u16string())) ||
        book->AccountCount() < 3)
        return nullptr;
    FillBook(*book, entries);
    return made.emplace(entries, std::move(book)).first->second.get();
}

// Marks the newest entry changed, as an edit does.
void TouchNewestEntry(dzCARGO& book) {
    book.GetTailRecord()->prev->MarkDirty();
}

void YearTotals(dzCARGO& book) {
    book.SumMonthlyTotals(PackDate(2024, 4, 1), PackDate(2025, 3, 31), true);
    std::array<double, zl::TotalsBlock::kSlots> row{};
    book.RollUpTotalsWithCarry(book.ItemTree().FindById(kExpenses), row, 12, true);
    benchmark::DoNotOptimize(row);
}

void BM_YearTotals(benchmark::State& state) {
    dzCARGO* book = BookOf(int(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    for (auto _ : state)
        YearTotals(*book);
}

void BM_YearTotalsAfterAnEdit(benchmark::State& state) {
    dzCARGO* book = BookOf(int(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    for (auto _ : state) {
        TouchNewestEntry(*book);
        YearTotals(*book);
    }
}

void BM_MonthTotals(benchmark::State& state) {
    dzCARGO* book = BookOf(int(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    for (auto _ : state)
        book->SumMonthlyTotals(PackDate(2024, 6, 1), PackDate(2024, 6, 30), false);
}

void BM_AccountBalance(benchmark::State& state) {
    dzCARGO* book = BookOf(int(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    const std::int32_t bankItem = book->Accounts()[1]->value;
    for (auto _ : state)
        benchmark::DoNotOptimize(book->GetAccountBalance(bankItem, PackDate(2024, 12, 15)));
}

void BM_AccountBalanceAfterAnEdit(benchmark::State& state) {
    dzCARGO* book = BookOf(int(state.range(0)));
    if (book == nullptr)
        return state.SkipWithError("no book");
    const std::int32_t bankItem = book->Accounts()[1]->value;
    for (auto _ : state) {
        TouchNewestEntry(*book);
        benchmark::DoNotOptimize(book->GetAccountBalance(bankItem, PackDate(2024, 12, 15)));
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_YearTotals)->Apply(Sizes);
BENCHMARK(BM_YearTotalsAfterAnEdit)->Apply(Sizes);
BENCHMARK(BM_MonthTotals)->Apply(Sizes);
BENCHMARK(BM_AccountBalance)->Apply(Sizes);
BENCHMARK(BM_AccountBalanceAfterAnEdit)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
    return 0;
}
