// The open of a generated book, each measurement in its own process, so that
// no figure depends on what ran before it in the same heap: this program
// starts itself again ("--child MODE BOOK") for every iteration and times the
// child from its start. Sizes as bench_large_book (ZL_BENCH_SIZES).
//
// Lines (real time, whole process from the spawn):
// - Floor: a child that reads the whole book file and unscrambles every body
//   (a key stream of the record size plus 256 bytes, as the book's own);
// - OpenToFirstTotals: a child that opens the book and works out the
//   month's totals and every balance; `ready_ms` is spawn to totals,
//   `x_floor` that against the floor, `rss_x_file` / `rss_B_per_entry` the
//   resident memory the open added (after the totals) against the file;
// - FirstSaveAfterOpen: one entry changed after the open, `first_save_ms`
//   the save, `second_save_ms` the next one after another change;
// - FirstMemoSearch: the program's search for a memo word ("特売", as typed
//   into the search field) after the open (`search_ms`, `hits`);
// - FirstWalkOfEveryMemo: every entry's memo read and looked at once after
//   the open, record by record (`search_ms`);
// - Window: the program itself (build/zemlark) started offscreen on the book
//   with a home of its own; `window_MB` is its resident memory once it has
//   held still for a second, `window_x_file` that against the file;
// - Sqlite: when sqlite3 is on the PATH, the sqlite3 shell answering the
//   month's totals by item and every account's balance from a database of
//   the same entries (date, item, account, amount; no index).
#include "bench/BenchBooks.h"
#include "bench/BenchFolder.h"
#include "lib/ByteOrder.h"
#include "store/book/EntrySearch.h"
#include "store/book/ListTbl.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/records/BodyAccess.h"
#include "tools/BookMaker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zl::dzCARGO;
using zl::M_TAG;
using zl::PackDate;
using Clock = std::chrono::steady_clock;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// A field of a process's status (VmRSS, VmHWM) in bytes; 0 once it has gone.
double StatusBytesOf(const std::string& process, const char* field) {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size() + 1)) * 1024.0;
    return 0;
}

double StatusBytes(const char* field) {
    return StatusBytesOf("self", field);
}

// ---- the children

void Report(const char* name, double value) {
    std::printf("%s=%.6f\n", name, value);
}

int ChildFloor(const char* path) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0)
        return 1;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fs::file_size(path)));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    constexpr std::size_t kRecord = 64;
    std::vector<std::uint8_t> keys(kRecord + 256);
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<std::uint8_t>(i * 131 + 7);
    for (std::size_t at = 0, id = 0; at + kRecord <= done; at += kRecord, ++id) {
        const std::size_t offset = keys[id % 256];
        for (std::size_t j = 0; j < kRecord; ++j)
            bytes[at + j] ^= keys[offset + j];
    }
    benchmark::DoNotOptimize(bytes.data());
    Report("ready_ns", static_cast<double>(NowNs()));
    return 0;
}

void FirstTotals(dzCARGO& book) {
    book.Totals().SumMonthlyTotals(PackDate(2024, 12, 1), PackDate(2024, 12, 31), true);
    for (M_TAG* account : book.Accounts().Accounts())
        benchmark::DoNotOptimize(
            book.Totals().GetAccountBalance(account->value, PackDate(2024, 12, 31)));
}

M_TAG* MiddleEntry(dzCARGO& book) {
    M_TAG* node = book.Records().FirstAtOrAfter(zl::AsSortKey(PackDate(2012, 6, 1)));
    while (node != nullptr && !zl::IsLedgerKind(node->kind))
        node = node->next;
    return node;
}

std::size_t MemoHits(dzCARGO& book) {
    std::size_t hits = 0;
    for (M_TAG* node = book.GetTargetMarker()->next;
         node != nullptr && node != book.GetTailRecord(); node = node->next) {
        if (node->IsFree() || !zl::IsLedgerKind(node->kind))
            continue;
        const std::int32_t memo = zl::GetI32(zl::ReadRecordBody(node).data() + zl::DvData::kMemoAt);
        if (memo != 0 && book.GetString(memo).find(u"特売") != std::u16string::npos)
            ++hits;
    }
    return hits;
}

double MsSince(std::int64_t startNs) {
    return static_cast<double>(NowNs() - startNs) / 1e6;
}

int ChildBook(const std::string& mode, const char* path) {
    const double rssBefore = StatusBytes("VmRSS:");
    dzCARGO book;
    if (book.Open(zl::MString(fs::path(path).u16string())) != 1 || !book.LoadBook())
        return 1;
    book.SetCurrentDate(PackDate(2024, 12, 31));
    if (mode == "totals") {
        FirstTotals(book);
        Report("ready_ns", static_cast<double>(NowNs()));
        Report("rss_added", StatusBytes("VmRSS:") - rssBefore);
        Report("hwm", StatusBytes("VmHWM:"));
    } else if (mode == "save") {
        FirstTotals(book);
        M_TAG* entry = MiddleEntry(book);
        if (entry == nullptr)
            return 1;
        auto body = zl::DvData::FromBytes(
            std::span<const std::uint8_t, 64>(zl::ReadRecordBody(entry).data(), 64));
        for (const char* name : {"first_save_ms", "second_save_ms"}) {
            body.amount = body.amount % 1000 + 1;
            entry = book.Ledger().UpdateEntry(entry, body);
            const std::int64_t t0 = NowNs();
            if (entry == nullptr || !book.SaveBook(false))
                return 1;
            Report(name, MsSince(t0));
        }
    } else if (mode == "search") {
        const std::int64_t t0 = NowNs();
        const zl::ListTbl* found = zl::SearchEntries(book, u"特売", zl::SearchMode::New, nullptr);
        Report("search_ms", MsSince(t0));
        if (found == nullptr || found->Count() == 0)
            return 1;
        Report("hits", found->Count());
    } else if (mode == "memo") {
        const std::int64_t t0 = NowNs();
        benchmark::DoNotOptimize(MemoHits(book));
        Report("search_ms", MsSince(t0));
    }
    std::fflush(stdout);
    book.Close();
    return 0;
}

// ---- the parent

// Runs the program (or this one) with the arguments; the child's
// "name=value" lines, and "spawn_ns" / "exit_ns" around it.
std::map<std::string, double> RunChild(const std::vector<std::string>& args) {
    std::map<std::string, double> values;
    int out[2];
    if (::pipe(out) != 0)
        return values;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    values["spawn_ns"] = static_cast<double>(NowNs());
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        values["failed"] = 1;
        return values;
    }
    values["exit_ns"] = static_cast<double>(NowNs());
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
    }
    return values;
}

struct Book {
    fs::path file;
    double fileSize = 0;
    double floorMs = 0; // the best floor of this run
    fs::path database;  // the sqlite copy, when sqlite3 is there
};

Book* BookOf(int entries) {
    static std::map<int, std::unique_ptr<Book>> made;
    if (auto it = made.find(entries); it != made.end())
        return it->second.get();
    auto book = std::make_unique<Book>();
    book->file = zl::bench::BenchFolder("open") / std::to_string(entries) / "book.dvb";
    if (const std::string error = zl::BookMaker::MakeBookFile(book->file.u16string(), entries);
        !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    book->fileSize = static_cast<double>(fs::file_size(book->file));
    return made.emplace(entries, std::move(book)).first->second.get();
}

std::string SelfPath() {
    return fs::read_symlink("/proc/self/exe").string();
}

double ReadyMs(const std::map<std::string, double>& values) {
    return (values.at("ready_ns") - values.at("spawn_ns")) / 1e6;
}

// Iterations of a child: the real time of each from spawn to `until`
// (ready or exit), with the children's counters averaged.
void MeasureChild(benchmark::State& state, Book& book, const std::vector<std::string>& args,
                  bool toReady) {
    std::map<std::string, double> sums;
    double best = 1e300;
    for (auto _ : state) {
        const auto values = RunChild(args);
        if (values.count("failed") != 0) {
            state.SkipWithError("the child failed");
            return;
        }
        const double ms =
            toReady ? ReadyMs(values) : (values.at("exit_ns") - values.at("spawn_ns")) / 1e6;
        state.SetIterationTime(ms / 1e3);
        best = std::min(best, ms);
        for (const auto& [name, value] : values)
            sums[name] += value;
    }
    const double n = static_cast<double>(state.iterations());
    for (const auto& [name, sum] : sums) {
        if (name.ends_with("_ms") || name == "hits")
            state.counters[name] = sum / n;
    }
    state.counters["best_ms"] = best;
    if (sums.count("rss_added") != 0) {
        state.counters["rss_x_file"] = sums["rss_added"] / n / book.fileSize;
        state.counters["rss_B_per_entry"] = sums["rss_added"] / n / double(state.range(0));
        state.counters["hwm_MB"] = sums["hwm"] / n / 1e6;
    }
    if (book.floorMs > 0)
        state.counters["x_floor"] = best / book.floorMs;
}

#define ZL_BOOK_OR_SKIP(name)                                                                      \
    Book* name = BookOf(static_cast<int>(state.range(0)));                                         \
    if (name == nullptr)                                                                           \
        return state.SkipWithError("the book could not be made");

void BM_Floor(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    std::vector<std::string> args{SelfPath(), "--child", "floor", book->file.string()};
    double best = 1e300;
    for (auto _ : state) {
        const auto values = RunChild(args);
        if (values.count("failed") != 0)
            return state.SkipWithError("the child failed");
        const double ms = ReadyMs(values);
        best = std::min(best, ms);
        state.SetIterationTime(ms / 1e3);
    }
    book->floorMs = best;
    state.counters["best_ms"] = best;
    state.counters["file_MB"] = book->fileSize / 1e6;
}

void BM_OpenToFirstTotals(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    MeasureChild(state, *book, {SelfPath(), "--child", "totals", book->file.string()}, true);
}

void BM_FirstSaveAfterOpen(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    MeasureChild(state, *book, {SelfPath(), "--child", "save", book->file.string()}, false);
}

void BM_FirstMemoSearch(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    MeasureChild(state, *book, {SelfPath(), "--child", "search", book->file.string()}, false);
}

void BM_FirstWalkOfEveryMemo(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    MeasureChild(state, *book, {SelfPath(), "--child", "memo", book->file.string()}, false);
}

// The program's window on the book: started, watched until its resident
// memory holds still for a second (at most 30 s), then ended with SIGTERM.
void BM_Window(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    const fs::path program = fs::path(SelfPath()).parent_path().parent_path() / "zemlark";
    if (!fs::exists(program))
        return state.SkipWithError("the program is not built");
    const fs::path home = book->file.parent_path() / "home";
    fs::create_directories(home);
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "HOME=" + home.string(),
                                         "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                         "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                         "XDG_RUNTIME_DIR=" + home.string()};
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string programPath = program.string();
    std::string bookPath = book->file.string();
    char* argv[] = {programPath.data(), bookPath.data(), nullptr};
    double resident = 0;
    for (auto _ : state) {
        const std::int64_t start = NowNs();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()) != 0)
            return state.SkipWithError("the program did not start");
        double last = 0;
        std::int64_t stillSince = NowNs();
        while (NowNs() - stillSince < 1'000'000'000 && NowNs() - start < 30'000'000'000) {
            ::usleep(50'000);
            const double now = StatusBytesOf(std::to_string(pid), "VmRSS:");
            if (now != last) {
                last = now;
                stillSince = NowNs();
            }
        }
        resident = last;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        state.SetIterationTime(static_cast<double>(NowNs() - start) / 1e9);
    }
    state.counters["window_MB"] = resident / 1e6;
    state.counters["window_x_file"] = resident / book->fileSize;
}

bool HaveSqlite() {
    return RunChild({"sqlite3", "-version"}).count("failed") == 0;
}

// The book's dated entries as CSV for the sqlite3 shell's import.
bool WriteEntriesCsv(const fs::path& bookFile, const fs::path& csv) {
    dzCARGO open;
    if (open.Open(zl::MString(bookFile.u16string())) != 1 || !open.LoadBook())
        return false;
    std::FILE* out = std::fopen(csv.c_str(), "w");
    if (out == nullptr)
        return false;
    for (M_TAG* node = open.GetTargetMarker()->next;
         node != nullptr && node != open.GetTailRecord(); node = node->next) {
        if (!zl::IsDatedEntry(*node))
            continue;
        const std::span<std::uint8_t> body = zl::ReadRecordBody(node);
        if (body.size() < zl::DvData::kSize)
            continue;
        std::fprintf(out, "%d,%d,%d,%d\n", static_cast<std::int32_t>(node->sortKey),
                     zl::GetI32(body.data() + zl::DvData::kItemAt),
                     zl::GetI32(body.data() + zl::DvData::kAccountAt),
                     zl::GetI32(body.data() + zl::DvData::kAmountAt));
    }
    std::fclose(out);
    open.Close();
    return true;
}

void BM_Sqlite(benchmark::State& state) {
    ZL_BOOK_OR_SKIP(book);
    if (!HaveSqlite())
        return state.SkipWithError("sqlite3 is not installed");
    if (book->database.empty()) {
        const fs::path csv = book->file.parent_path() / "entries.csv";
        const fs::path db = book->file.parent_path() / "entries.sqlite";
        if (!WriteEntriesCsv(book->file, csv))
            return state.SkipWithError("the entries could not be written");
        const auto made =
            RunChild({"sqlite3", db.string(),
                      "CREATE TABLE e(day INTEGER, item INTEGER, account INTEGER, amount INTEGER);",
                      ".mode csv", ".import " + csv.string() + " e"});
        if (made.count("failed") != 0)
            return state.SkipWithError("the database could not be made");
        book->database = db;
    }
    // The day column holds the sort key, so a month is a range of it.
    const std::int32_t first = zl::AsSortKey(PackDate(2024, 12, 1));
    const std::int32_t end = zl::AsSortKey(PackDate(2025, 1, 1));
    const std::string query =
        "SELECT item, sum(amount) FROM e WHERE day >= " + std::to_string(first) + " AND day < " +
        std::to_string(end) + " GROUP BY item; SELECT account, sum(amount) FROM e WHERE day < " +
        std::to_string(end) + " GROUP BY account;";
    MeasureChild(state, *book, {"sqlite3", book->database.string(), query}, false);
}

void Register(const char* name, void (*fn)(benchmark::State&), int iterations) {
    for (long size : zl::bench::BookSizes())
        benchmark::RegisterBenchmark(name, fn)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(iterations);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        const std::string mode = argv[2];
        return mode == "floor" ? ChildFloor(argv[3]) : ChildBook(mode, argv[3]);
    }
    Register("Floor", BM_Floor, 5);
    Register("OpenToFirstTotals", BM_OpenToFirstTotals, 5);
    Register("FirstSaveAfterOpen", BM_FirstSaveAfterOpen, 3);
    Register("FirstMemoSearch", BM_FirstMemoSearch, 3);
    Register("FirstWalkOfEveryMemo", BM_FirstWalkOfEveryMemo, 3);
    Register("Window", BM_Window, 1);
    Register("Sqlite", BM_Sqlite, 5);
    return zl::bench::RunBenchmarks(argc, argv, zl::bench::BenchFolder("open"));
}
