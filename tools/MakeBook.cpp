// zemlark-make-book --entries N --out BOOK.dvb: writes a realistic book of
// N entries, with the item-name file beside it, for benchmarks and tests.
#include "tools/BookMaker.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: zemlark-make-book --entries N --out BOOK.dvb\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long entries = -1;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string_view value = argv[i + 1];
        if (option == "--entries") {
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), entries);
            if (error != std::errc() || end != value.data() + value.size())
                return Usage();
        } else if (option == "--out") {
            out = value;
        } else {
            return Usage();
        }
    }
    if (argc % 2 == 0 || entries < 0 || entries > 20'000'000 || out.empty())
        return Usage();
    const std::string error = zl::BookMaker::MakeBookFile(std::filesystem::path(out).u16string(),
                                                          static_cast<int>(entries));
    if (!error.empty()) {
        std::fprintf(stderr, "zemlark-make-book: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
