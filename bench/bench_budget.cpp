// The budget page on generated books (ZL_BENCH_SIZES narrows the sizes,
// 1,000,000 entries by default), offscreen: the page filled for the fiscal
// year of 15 May 2024, and the start month's budgets (one for each of 60
// items) copied to every month through the tool button, the page refilled
// by the book's change notice.
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "lib/Tree.h"
#include "platform/MessageHook.h"
#include "platform/Settings.h"
#include "store/book/dzCargo.h"
#include "tools/BookMaker.h"
#include "ui/pages/BudgetPage.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zl::dzCARGO;
using zl::PackDate;

constexpr int kBudgetedItems = 60;

fs::path BenchFolder() {
    static const fs::path folder = zl::bench::BenchFolder("budget");
    return folder;
}

std::vector<long> Sizes() {
    return zl::bench::BookSizes("1000000");
}

// The budget page on a generated book, an April budget on the first items
// below the expense root.
class Session {
public:
    explicit Session(int entries) : entries_(entries) {
        const fs::path path = BenchFolder() / ("book" + std::to_string(entries) + ".dvb");
        std::string error;
        book_ = zl::BookMaker::MakeOpenBook(path.u16string(), entries, error);
        if (book_ == nullptr)
            return;
        book_->SetCurrentDate(PackDate(2024, 5, 15));
        int budgeted = 0;
        for (zl::TNode* node : zl::NodesBelow(book_->ItemTree().FindByText(u"支出の部")))
            if (node->depth == 4 && budgeted < kBudgetedItems)
                book_->Ledger().SetBudget(node, PackDate(2024, 4, 0), 1'000 * ++budgeted);
        page_.resize(1024, 700);
        page_.SetBook(book_.get());
        page_.show();
        page_.Enter();
        QApplication::processEvents();
    }
    ~Session() {
        page_.SetBook(nullptr);
        if (book_)
            book_->Close();
    }
    int Entries() const { return entries_; }
    bool Ok() const { return book_ != nullptr; }
    zl::BudgetPage& Page() { return page_; }
    dzCARGO& Book() { return *book_; }

private:
    int entries_;
    std::unique_ptr<dzCARGO> book_;
    zl::BudgetPage page_;
};

std::unique_ptr<Session> session;

Session* SessionFor(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    if (!session || session->Entries() != entries) {
        session.reset();
        session = std::make_unique<Session>(entries);
    }
    if (!session->Ok()) {
        state.SkipWithError("the book was not made");
        return nullptr;
    }
    return session.get();
}

void FillPage(benchmark::State& state) {
    Session* s = SessionFor(state);
    if (s == nullptr)
        return;
    for (auto _ : state)
        s->Page().RefreshBudgetPage();
}

// Every iteration first takes the copies away again, so that each copy
// makes its 660 records.
void CopyStartMonthToEveryMonth(benchmark::State& state) {
    Session* s = SessionFor(state);
    if (s == nullptr)
        return;
    auto* button = s->Page().findChild<QToolButton*>(QStringLiteral("ToolButton3"));
    const std::span<const zl::PackedDate> months = s->Page().Table().Months();
    const std::vector<zl::PackedDate> later(months.begin() + 1, months.end());
    for (auto _ : state) {
        state.PauseTiming();
        s->Book().Ledger().ClearBudgets(later);
        state.ResumeTiming();
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const fs::path home = BenchFolder() / "home";
    fs::create_directories(home);
    qputenv("HOME", home.string().c_str());
    qputenv("XDG_CONFIG_HOME", (home / ".config").string().c_str());
    qputenv("XDG_DATA_HOME", (home / ".local/share").string().c_str());
    QApplication app(argc, argv);
    zl::platform::SettingsStore::UseFileForTesting((home / "settings.ini").u16string());
    // The copy's question is answered Yes.
    zl::platform::SetMessagePresenter(
        [](const zl::platform::MessageRequest&) { return zl::platform::MessageAnswer::Yes; });
    for (int size : Sizes()) {
        for (auto [name, fn] :
             {std::pair{"FillPage", &FillPage},
              std::pair{"CopyStartMonthToEveryMonth", &CopyStartMonthToEveryMonth}})
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session.reset(); // the page goes before the application
    std::error_code ignored;
    fs::remove_all(BenchFolder(), ignored);
    return 0;
}
