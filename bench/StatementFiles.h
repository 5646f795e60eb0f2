#pragma once

#include "lib/TextEncoding.h"
#include "platform/Codec.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace zl::bench {

// A bank statement in the CSV layout of the second built-in institution:
// `lines` rows over 2024, every third a deposit, the rest card payments.
inline std::string CsvStatement(int lines) {
    std::string text = "\xEF\xBB\xBF日付,摘要,摘要内容,支払い金額,預かり金額,差引残高,メモ\r\n";
    for (int i = 0; i < lines; ++i) {
        const int day = i % 28 + 1;
        text += "2024/" + std::to_string(i % 12 + 1) + "/" + std::to_string(day) +
                ",カード,ｽｰﾊﾟｰ ｾﾞﾑﾗｰｸ店," + (i % 3 == 0 ? std::string() : "\"1,234\"") + "," +
                (i % 3 == 0 ? "\"250,000\"" : "") + ",\"" + std::to_string(1000000 + i) + "\",\r\n";
    }
    return text;
}

// The same statement without its byte-order mark: in UTF-8, or in the code
// page (CP932) as most banks write it.
inline std::string UnmarkedCsvStatement(int lines) {
    return CsvStatement(lines).substr(3);
}
inline std::string Cp932CsvStatement(int lines) {
    return zl::platform::EncodeCp932(zl::FromUtf8(UnmarkedCsvStatement(lines))).value_or("");
}

// The bytes as a file of the temporary folder, named for this process so
// that benches run side by side do not share it.
inline std::filesystem::path WriteTemp(const char* name, const std::string& bytes) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace zl::bench
