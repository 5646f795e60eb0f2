#pragma once

#include "platform/MessageHook.h"
#include "store/records/FatalStop.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace zl::fuzz {

// What a fuzz target needs before its first input: every message answered
// with OK, the fatal stop turned into an exception, a private folder.
class Harness {
public:
    Harness() {
        platform::SetMessagePresenter(
            [](const platform::MessageRequest&) { return platform::MessageAnswer::Ok; });
        SetFatalStopHandler([] { throw std::runtime_error("fatal stop"); });
        folder_ =
            std::filesystem::temp_directory_path() / ("zl-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    ~Harness() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // The file's path in the folder, as the store takes it.
    std::u16string File(const std::string& name) const { return (folder_ / name).u16string(); }

    // Writes the bytes as the file, removing what an earlier input left.
    void Put(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
            std::filesystem::remove_all(entry.path(), ec);
        if (std::FILE* f = std::fopen((folder_ / name).c_str(), "wb")) {
            if (size > 0)
                std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
    }

private:
    std::filesystem::path folder_;
};

} // namespace zl::fuzz
