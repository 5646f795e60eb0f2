#include "store/book/TextImport.h"

#include "lib/ByteOrder.h"
#include "lib/Csv.h"
#include "lib/DateText.h"
#include "lib/InParts.h"
#include "lib/MFile.h"
#include "lib/MString.h"
#include "lib/PackedDate.h"
#include "lib/Prompts.h"
#include "lib/TextEncoding.h"
#include "platform/Folders.h"
#include "store/book/BookShops.h"
#include "store/book/TextExport.h"
#include "store/book/TextImportApply.h"
#include "store/book/TextImportLines.h"
#include "store/book/TextImportPlan.h"
#include "store/book/dzCargo.h"
#include "store/format/AccountBody.h"
#include "store/format/ConversionRuleBody.h"
#include "store/format/EventBody.h"
#include "store/format/FixedChargeRecord.h"
#include "store/format/RecordKind.h"
#include "store/format/ShopRecord.h"
#include "store/records/BodyAccess.h"
#include "store/records/PromptsScope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zl {

using namespace text_import;

std::u16string ImportPersonalItems(dzCARGO& book, const std::u16string& path,
                                   const ImportConfirm& confirm) {
    TextLines lines;
    if (std::u16string fault = ReadFileLines(path, lines); !fault.empty())
        return fault;
    std::vector<CheckedLine> checked;
    PrivateItemPlan plan(book);
    for (const TextLine& line : lines) {
        if (line.Field(0) != u"個人品名")
            continue;
        CheckedLine one;
        if (std::u16string fault = CheckLine(&book, line, one); !fault.empty())
            return LineFault(line.number, fault);
        one.leftOut = !plan.Take(line);
        checked.push_back(one);
    }
    std::vector<std::u16string> questions;
    plan.AddQuestions(questions);
    const ImportConfirm ask = confirm ? confirm : [&book](const std::u16string& question) {
        return book.GetPrompts().Ask(question, kMessageAskYesNo);
    };
    for (const std::u16string& question : questions)
        if (!ask(question))
            return {};
    // The items' usage brought level before the save, as for a whole-book text.
    return AsOneChange(book, [&] {
        ApplyOutcome read = ApplyLines(book, checked);
        book.ItemTree().RecomputeUsage();
        return read;
    });
}

} // namespace zl
