// The daily entry page on generated books of 100,000 and 1,000,000 entries
// (ZL_BENCH_SIZES narrows the sizes), offscreen: a step to the next or the
// previous day, to the next or the previous month, and an entry added with
// the Enter key, each from the input event to the window repainted; and the
// entry added and saved, from the key press to the entry on disk.
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "lib/Tree.h"
#include "platform/MessageHook.h"
#include "platform/NativeFile.h"
#include "platform/Settings.h"
#include "store/book/dzCargo.h"
#include "tools/BookMaker.h"
#include "ui/main/MainWindow.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"
#include "ui/pages/InputPanel.h"
#include "ui/widgets/Grid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <chrono>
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
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kSweets = 40001208; // お菓子 of the master tree

fs::path BenchFolder() {
    static const fs::path folder = zl::bench::BenchFolder("daily");
    return folder;
}

std::vector<long> Sizes() {
    return zl::bench::BookSizes("100000,1000000");
}

// The main window on the daily page of a generated book of `entries`
// entries, shown offscreen at the default size on 15 May 2024.
class Session;
std::unique_ptr<Session> session;

class Session {
public:
    static Session& For(int entries) {
        if (!session || session->entries_ != entries) {
            session.reset();
            session = std::make_unique<Session>(entries);
        }
        return *session;
    }

    explicit Session(int entries) : entries_(entries) {
        const fs::path path = BenchFolder() / ("book" + std::to_string(entries) + ".dvb");
        if (!fs::exists(path))
            zl::BookMaker::MakeBookFile(path.u16string(), entries);
        dzCARGO* book = zl::MakeCurrentBook();
        ok_ = book->Open(zl::MString(path.u16string())) == 1 && book->LoadBook();
        if (!ok_)
            return;
        book->SetCurrentDate(PackDate(2024, 5, 15));
        form_.ApplyOpenedBook();
        form_.resize(1024, 700);
        form_.show();
        QApplication::processEvents();
        // The first add after an open builds the book's lazy indexes: once, here.
        AddEntry();
        Undo();
    }
    ~Session() {
        if (dzCARGO* book = zl::CurrentBook()) {
            book->Close();
            zl::DeleteCurrentBook();
        }
    }
    bool Ok() const { return ok_; }

    void Click(const char* name) {
        QTest::mouseClick(form_.findChild<QToolButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    void Repaint() { form_.repaint(); }
    // An item picked, an amount typed, then Enter: the add itself.
    void PrepareEntry() {
        auto* panel = form_.findChild<zl::InputPanel*>();
        panel->SetInputItem(zl::CurrentBook()->ItemTree().FindById(kSweets));
        form_.findChild<QLineEdit*>(QStringLiteral("EditMoney"))->setText(QStringLiteral("480"));
    }
    void PressEnter() {
        QTest::keyClick(form_.findChild<QLineEdit*>(QStringLiteral("EditValue")), Qt::Key_Return);
    }
    void AddEntry() {
        PrepareEntry();
        PressEnter();
        Repaint();
    }
    void Undo() {
        zl::CurrentBook()->EditBuffers().ApplyEditBuffer(nullptr, 0);
        QApplication::processEvents();
    }
    int DayRows() {
        return static_cast<int>(form_.findChild<zl::Grid*>(QStringLiteral("sInputGrid"))->Tag());
    }

private:
    int entries_;
    bool ok_ = false;
    zl::TWTallvaneForm form_;
};

void Steps(benchmark::State& state, const char* forward, const char* back) {
    Session& session = Session::For(static_cast<int>(state.range(0)));
    if (!session.Ok()) {
        state.SkipWithError("the book did not open");
        return;
    }
    bool ahead = true;
    Clock::duration handling{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        session.Click(ahead ? forward : back);
        handling += Clock::now() - start;
        session.Repaint();
        ahead = !ahead;
    }
    state.counters["day_rows"] = session.DayRows();
    // The click's handling alone (the page's refill), without the painting.
    state.counters["handling_ms"] =
        benchmark::Counter(std::chrono::duration<double, std::milli>(handling).count() /
                           static_cast<double>(state.iterations()));
}

void DayStep(benchmark::State& state) {
    Steps(state, "SpBtnNDay", "SpBtnLDay");
}

void MonthStep(benchmark::State& state) {
    Steps(state, "SpBtnNMonth", "SpBtnLManth");
}

void AddEntry(benchmark::State& state) {
    Session& session = Session::For(static_cast<int>(state.range(0)));
    if (!session.Ok()) {
        state.SkipWithError("the book did not open");
        return;
    }
    Clock::duration handling{};
    for (auto _ : state) {
        state.PauseTiming();
        session.PrepareEntry();
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        session.PressEnter();
        handling += Clock::now() - start;
        session.Repaint();
        state.PauseTiming();
        session.Undo(); // the day keeps its size
        state.ResumeTiming();
    }
    state.counters["handling_ms"] =
        benchmark::Counter(std::chrono::duration<double, std::milli>(handling).count() /
                           static_cast<double>(state.iterations()));
}

// An entry added with Enter and on disk: the key press, the page repainted
// and the save the window makes of an accepted edit (the same save, without
// the wait that gathers quick edits into one).
// The key press to the entry in the book file, as the program saves after
// an edit: `save_ms` the save's writes (the entry then outlasts the program),
// `flush_ms` the flushes and the safety copy on their own thread after it
// (the entry then outlasts a power cut), waited for here; `book_B` and
// `copy_B` the bytes the save wrote into the book and into its safety copy.
void AddEntryToDisk(benchmark::State& state) {
    Session& session = Session::For(static_cast<int>(state.range(0)));
    if (!session.Ok()) {
        state.SkipWithError("the book did not open");
        return;
    }
    dzCARGO& book = *zl::CurrentBook();
    Clock::duration saving{};
    Clock::duration flushing{};
    std::int64_t bookBytes = 0;
    std::int64_t copyBytes = 0;
    bool saved = true;
    for (auto _ : state) {
        state.PauseTiming();
        session.PrepareEntry();
        state.ResumeTiming();
        session.PressEnter();
        session.Repaint();
        zl::platform::StartCountingWrites();
        const Clock::time_point start = Clock::now();
        saved = book.SaveBookAside() && saved;
        const Clock::time_point written = Clock::now();
        state.PauseTiming();
        saved = book.SettleLastSave() && saved;
        zl::platform::StopCountingWrites();
        bookBytes += zl::platform::BytesWrittenTo(book.BookPath().Str());
        copyBytes += zl::platform::BytesWrittenTo(book.GetSafetyCopyPath());
        saving += written - start;
        flushing += Clock::now() - written;
        session.Undo();
        saved = book.SaveBookAside() && book.SettleLastSave() && saved;
        state.ResumeTiming();
    }
    if (!saved)
        state.SkipWithError("a save failed");
    const auto perIteration = [&](Clock::duration total) {
        return benchmark::Counter(std::chrono::duration<double, std::milli>(total).count() /
                                  static_cast<double>(state.iterations()));
    };
    state.counters["save_ms"] = perIteration(saving);
    state.counters["flush_ms"] = perIteration(flushing);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["book_B"] = static_cast<double>(bookBytes) / iterations;
    state.counters["copy_B"] = static_cast<double>(copyBytes) / iterations;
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
    zl::platform::SetMessagePresenter([](const zl::platform::MessageRequest& request) {
        std::fprintf(stderr, "message: %s\n", zl::platform::DiagnosticText(request.text).c_str());
        return zl::platform::MessageAnswer::Ok;
    });
    zl::Process().settings = zl::DefaultUserSettings();
    for (int size : Sizes()) {
        for (auto [name, fn] :
             {std::pair{"DayStep", &DayStep}, std::pair{"MonthStep", &MonthStep},
              std::pair{"AddEntry", &AddEntry}, std::pair{"AddEntryToDisk", &AddEntryToDisk}})
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    session.reset(); // the window goes before the application
    std::error_code ignored;
    fs::remove_all(BenchFolder(), ignored);
    return 0;
}
