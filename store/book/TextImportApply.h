#pragma once

#include "lib/JobReport.h"
#include "store/book/TextImportLines.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The apply of a planned text: the plan carried out as one change of the
// book that asks nothing, saved once; should a record still not be made,
// what it did is given up and the book is left as its file holds it.
namespace zl::text_import {

// What stopped the apply of a plan: the line and the cause.
struct ApplyFault {
    int line = 0;
    std::u16string cause;
};
using ApplyOutcome = std::optional<ApplyFault>;

// Why a record of the line could not be made.
ApplyFault RecordNotMade(dzCARGO& book, int line);
// Carries out the plan of a whole-book text (each line's CheckedLine); asks
// nothing. The fault of the line whose record could not be made, if any.
ApplyOutcome ApplyLines(dzCARGO& book, const std::vector<CheckedLine>& lines,
                        const JobReport& report = {});
// Runs the work as one change of the book that asks nothing, then saves
// once; the message of a failure. The book is saved first, so that its file
// holds it as it was: when the work stops part-way, what it did is given
// up (told to no one, never saved) and the book is to be opened again from
// its file.
std::u16string AsOneChange(dzCARGO& book, const std::function<ApplyOutcome()>& work,
                           const JobReport& report = {});

} // namespace zl::text_import
