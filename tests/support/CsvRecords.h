#pragma once

#include "lib/Csv.h"
#include "lib/TextEncoding.h"

#include <string>
#include <string_view>
#include <vector>

namespace zl::test {

// The records of CSV text (UTF-8 after its byte-order mark), each split by
// the CSV reader. A record runs over line breaks while a quoted field is open.
inline std::vector<std::vector<std::u16string>> ReadCsvRecords(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    const std::u16string text = FromUtf8(bytes);
    std::vector<std::vector<std::u16string>> records;
    std::size_t begin = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        if (quoted || text[i] != u'\n')
            continue;
        CSV splitter;
        splitter.Split(std::u16string_view(text).substr(begin, i + 1 - begin));
        std::vector<std::u16string>& record = records.emplace_back();
        for (int field = 0; field < splitter.Count(); ++field)
            record.emplace_back(*splitter.Field(field));
        begin = i + 1;
    }
    return records;
}

} // namespace zl::test
