/*
 * Imports only the personal item lines (first field 個人品名) of a text file. Each line is checked
 * with CheckLine, and the first fault stops the import with its line number. The checked lines are
 * turned into a plan whose questions are asked in order; any refusal returns an empty string
 * before anything changes. The plan is then applied as one change.
 */
#include "store/book/TextImport.h"

#include "lib/Prompts.h"
#include "store/book/TextImportApply.h"
#include "store/book/TextImportLines.h"
#include "store/book/TextImportPlan.h"
#include "store/book/dzCargo.h"

#include <vector>

namespace zl {

using namespace text_import;

std::u16string ImportPersonalItems(dzCARGO& book, const std::u16string& path,
                                   const ImportConfirm& confirm) {
    TextLines lines;
    if (std::u16string fault = ReadFileLines(path, lines); !fault.empty())
        return fault;
    std::vector<CheckedLine> checked;
    for (const TextLine& line : lines) {
        if (line.Field(0) != u"個人品名")
            continue;
        CheckedLine one;
        if (std::u16string fault = CheckLine(&book, line, one); !fault.empty())
            return LineFault(line.number, fault);
        checked.push_back(one);
    }
    const BookTextPlan plan = PlanChanges(book, checked);
    // Without a callback, each question goes to the book's own yes/no prompt.
    const ImportConfirm ask = confirm ? confirm : [&book](const std::u16string& question) {
        return book.GetPrompts().Ask(question, kMessageAskYesNo);
    };
    for (const std::u16string& question : plan.notes.questions)
        if (!ask(question))
            return {};
    // The items' usage brought level before the save, as for a whole-book text.
    return AsOneChange(book, [&] {
        ApplyOutcome read = ApplyPlan(book, plan);
        book.ItemTree().RecomputeUsage();
        return read;
    });
}

} // namespace zl
