#pragma once

#include "lib/MString.h"
#include "store/book/dzCargo.h"
#include "tools/BookMaker.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zl::bench {

// The generated book of `entries` entries in the folder, made and opened on
// first use and kept open for the run; null when it could not be made.
inline dzCARGO* GeneratedBook(const std::filesystem::path& folder, int entries) {
    static std::map<std::pair<std::filesystem::path, int>, std::unique_ptr<dzCARGO>> made;
    const auto key = std::make_pair(folder, entries);
    if (auto it = made.find(key); it != made.end())
        return it->second.get();
    const std::filesystem::path file = folder / std::to_string(entries) / "book.dvb";
    const std::string error = BookMaker::MakeBookFile(file.u16string(), entries);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return nullptr;
    }
    auto book = std::make_unique<dzCARGO>();
    if (book->Open(MString(file.u16string())) != 1 || !book->LoadBook())
        return nullptr;
    return made.emplace(key, std::move(book)).first->second.get();
}

// The generated book of `entries` entries at `file`, made and opened on first
// use as the program would have saved it; the run ends when it cannot be made.
inline dzCARGO& MadeOpenBook(const std::filesystem::path& file, int entries) {
    std::string error;
    static std::map<std::filesystem::path, std::unique_ptr<dzCARGO>> made;
    std::unique_ptr<dzCARGO>& book = made[file];
    if (book == nullptr)
        book = BookMaker::MakeOpenBook(file.u16string(), entries, error);
    if (book == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return *book;
}

// The book sizes of a run: the comma-separated list of ZL_BENCH_SIZES, else
// the program's own (1,000,000 entries unless it names others).
inline std::vector<long> BookSizes(const char* byDefault = "1000000") {
    const char* wanted = std::getenv("ZL_BENCH_SIZES");
    std::stringstream list(wanted != nullptr ? wanted : byDefault);
    std::vector<long> sizes;
    for (std::string size; std::getline(list, size, ',');)
        if (!size.empty())
            sizes.push_back(std::stol(size));
    return sizes;
}

} // namespace zl::bench
