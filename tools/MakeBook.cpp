// zemlark-make-book --entries N --out BOOK.dvb [--at YYYYMMDD]: writes a
// realistic book of N entries, with the item-name file beside it, for
// benchmarks and tests. With --at the clock stands at noon of that day and
// the random bytes repeat, so the same operations write the same bytes every
// time (a book so written has a known key table: for comparisons only).
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "tools/BookMaker.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: zemlark-make-book --entries N --out BOOK.dvb [--at YYYYMMDD]\n");
    return 2;
}

// Noon of the day YYYYMMDD; nullopt when it is no such day.
std::optional<zl::platform::LocalTime> ParseDay(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.size() != 8)
        return std::nullopt;
    const int year = static_cast<int>(value / 10000);
    const int month = static_cast<int>(value / 100 % 100);
    const int day = static_cast<int>(value % 100);
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    return zl::platform::MakeLocalTime(year, month, day);
}

} // namespace

int main(int argc, char** argv) {
    long entries = -1;
    std::string out;
    std::optional<zl::platform::LocalTime> at;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const std::string_view value = argv[i + 1];
        if (option == "--entries") {
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), entries);
            if (error != std::errc() || end != value.data() + value.size())
                return Usage();
        } else if (option == "--at") {
            at = ParseDay(value);
            if (!at)
                return Usage();
        } else if (option == "--out") {
            out = value;
        } else {
            return Usage();
        }
    }
    if (argc % 2 == 0 || entries < 0 || entries > 20'000'000 || out.empty())
        return Usage();
    if (at) {
        zl::platform::SetFixedNow(at);
        zl::platform::SetRepeatableRandom(1);
    }
    const std::string error = zl::BookMaker::MakeBookFile(std::filesystem::path(out).u16string(),
                                                          static_cast<int>(entries));
    if (!error.empty()) {
        std::fprintf(stderr, "zemlark-make-book: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
