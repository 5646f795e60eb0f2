// The whole book as text and back: writing the text of a large generated
// book (tools/BookMaker), reading it into a new book (checked, filled, saved
// and closed) from the same book's text in UTF-8, in Shift-JIS as a Windows
// editor or spreadsheet saves it, and in UTF-16LE with its mark, and reading
// it into the open book itself as a user who imports the same file again
// does (read, checked, counted for the question with every entry found in
// the book, filled and saved).
#include "bench/BenchFolder.h"
#include "lib/TextEncoding.h"
#include "platform/Codec.h"
#include "store/book/TextExport.h"
#include "store/book/TextImport.h"
#include "store/book/dzCargo.h"
#include "tools/BookMaker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

std::filesystem::path BenchFolder() {
    static const std::filesystem::path folder = zl::bench::BenchFolder("text");
    return folder;
}

// One generated book per size and process, opened on first use.
zl::dzCARGO* BookOf(int entries) {
    static std::map<int, std::unique_ptr<zl::dzCARGO>> made;
    if (auto it = made.find(entries); it != made.end())
        return it->second.get();
    const auto path = BenchFolder() / std::to_string(entries) / "book.dvb";
    std::string error;
    auto book = zl::BookMaker::MakeOpenBook(path.u16string(), entries, error);
    if (book == nullptr)
        std::fprintf(stderr, "%s\n", error.c_str());
    return made.emplace(entries, std::move(book)).first->second.get();
}

void BM_ExportBookText(benchmark::State& state) {
    zl::dzCARGO* book = BookOf(static_cast<int>(state.range(0)));
    if (book == nullptr) {
        state.SkipWithError("the book was not made");
        return;
    }
    const std::u16string text = (BenchFolder() / "export.txt").u16string();
    for (auto _ : state) {
        if (!zl::ExportBookText(*book, text).empty()) {
            state.SkipWithError("the text was not written");
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(text));
}

// The exported text (UTF-8 with its mark) in another encoding: as it is,
// in Shift-JIS without a mark, or in UTF-16LE with its mark; empty when the
// text has a character Shift-JIS cannot hold.
enum class TextCoding { kUtf8, kShiftJis, kUtf16 };

std::string Recoded(const std::string& utf8, TextCoding coding) {
    if (coding == TextCoding::kUtf8)
        return utf8;
    const std::u16string text = zl::FromUtf8(std::string_view(utf8).substr(3));
    if (coding == TextCoding::kShiftJis)
        return zl::platform::EncodeCp932(text).value_or("");
    std::string bytes("\xFF\xFE");
    bytes.reserve(2 + 2 * text.size());
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The book's text written in the encoding at `path`; false when it could not be.
bool WriteBookText(zl::dzCARGO& book, const std::filesystem::path& path, TextCoding coding) {
    const std::filesystem::path utf8 = BenchFolder() / "export-utf8.txt";
    if (!zl::ExportBookText(book, utf8.u16string()).empty())
        return false;
    std::ifstream in(utf8, std::ios::binary);
    const std::string bytes = Recoded(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), coding);
    if (bytes.empty())
        return false;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

void BM_ImportIntoNewBook(benchmark::State& state, TextCoding coding) {
    zl::dzCARGO* book = BookOf(static_cast<int>(state.range(0)));
    if (book == nullptr) {
        state.SkipWithError("the book was not made");
        return;
    }
    const std::filesystem::path folder = BenchFolder() / "import";
    std::filesystem::create_directories(folder);
    const std::filesystem::path text = BenchFolder() / "import-coded.txt";
    if (!WriteBookText(*book, text, coding)) {
        state.SkipWithError("the text was not written");
        return;
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(text)) / 1e6;
    const std::u16string copy = (folder / "copy.dvb").u16string();
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        std::filesystem::remove(copy, ignored);
        state.ResumeTiming();
        if (!zl::ImportIntoNewBook(text.u16string(), copy, {}).empty()) {
            state.SkipWithError("the text was not read");
            break;
        }
    }
}

// The generated book's file copied to `copy` and opened from there.
std::unique_ptr<zl::dzCARGO> OpenCopyOf(int entries, const std::filesystem::path& copy) {
    namespace fs = std::filesystem;
    const fs::path made = BenchFolder() / std::to_string(entries);
    fs::create_directories(copy.parent_path());
    std::error_code ignored;
    fs::copy_file(made / "book.dvb", copy, fs::copy_options::overwrite_existing, ignored);
    fs::copy_file(made / u"dv品名ファイル.dvf", copy.parent_path() / u"dv品名ファイル.dvf",
                  fs::copy_options::overwrite_existing, ignored);
    std::string error;
    return zl::BookMaker::OpenBookFile(copy.u16string(), error);
}

void BM_ImportIntoOpenBook(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    zl::dzCARGO* book = BookOf(entries);
    if (book == nullptr) {
        state.SkipWithError("the book was not made");
        return;
    }
    const std::u16string text = (BenchFolder() / "import.txt").u16string();
    zl::ExportBookText(*book, text);
    const std::filesystem::path copy = BenchFolder() / "open" / "book.dvb";
    std::int64_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<zl::dzCARGO> open = OpenCopyOf(entries, copy);
        if (open == nullptr) {
            state.SkipWithError("the copy did not open");
            break;
        }
        state.ResumeTiming();
        zl::BookTextImport import;
        if (!import.Read(text).empty() || !import.Check(open.get()).empty()) {
            state.SkipWithError("the text was not read");
            break;
        }
        found = import.Count(*open).value().entriesInBook;
        if (!import.Apply(*open).empty()) {
            state.SkipWithError("the text did not go in");
            break;
        }
        state.PauseTiming();
        open->CloseWithoutBackup();
        open.reset();
        state.ResumeTiming();
    }
    state.counters["entries_found"] = static_cast<double>(found);
}

BENCHMARK(BM_ExportBookText)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// The sizes of an import into a new book; the CPU time is the whole
// process's, as the reading runs side by side.
void ImportSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(100'000)
        ->Arg(1'000'000)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}
BENCHMARK_CAPTURE(BM_ImportIntoNewBook, utf8, TextCoding::kUtf8)->Apply(ImportSizes);
BENCHMARK_CAPTURE(BM_ImportIntoNewBook, shift_jis, TextCoding::kShiftJis)->Apply(ImportSizes);
BENCHMARK_CAPTURE(BM_ImportIntoNewBook, utf16, TextCoding::kUtf16)->Apply(ImportSizes);
BENCHMARK(BM_ImportIntoOpenBook)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return zl::bench::RunBenchmarks(argc, argv, BenchFolder());
}
