#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace zl::bench {

// This run's folder for its books, "zl_bench_<name>_<pid>" in the
// temporary folder, made on first use.
inline std::filesystem::path BenchFolder(std::string_view name) {
    auto path = std::filesystem::temp_directory_path() /
                ("zl_bench_" + std::string(name) + "_" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    return path;
}

// Runs the benchmarks the command line asks for, then removes the folder.
inline int RunBenchmarks(int argc, char** argv, const std::filesystem::path& folder) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}

} // namespace zl::bench
