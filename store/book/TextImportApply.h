#pragma once

#include "lib/JobReport.h"
#include "store/book/TextImportPlan.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
// Carries out the plan (each line's records, the items and accounts it
// makes, as the plan named them); asks nothing and looks nothing up again.
// The fault of the line whose record could not be made, if any.
ApplyOutcome ApplyPlan(dzCARGO& book, const BookTextPlan& plan, const JobReport& report = {});

// What the book is after an apply that stopped: the open book as it was,
// or no book at all (a new book made from the text, which goes again).
enum class StoppedBook { AsBefore, NotMade };
// The message of a new book's import that stopped before the book was whole.
inline constexpr std::u16string_view kNewBookNotMade =
    u"インポートを中止しました。家計簿ファイルは作成していません。";

// Runs the work as one change of the book (MakeOneChange) and gives the
// message of a failure, which says what became of the book.
std::u16string AsOneChange(dzCARGO& book, const std::function<ApplyOutcome()>& work,
                           const JobReport& report = {},
                           StoppedBook stopped = StoppedBook::AsBefore);

} // namespace zl::text_import
