#pragma once

#include "lib/PackedDate.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zl {

class dzCARGO;
class M_TAG;

// The month memo: one kind-20 event per month, dated with the month's year
// and month and day 0, its memo string the text.
constexpr std::size_t kMonthMemoLimit = 2048;
constexpr std::u16string_view kMonthMemoName = u"月のメモ";

// The memo of the month that holds `month`; empty when it has none.
std::u16string MonthMemoText(dzCARGO& book, PackedDate month);
// Stores the memo of the month, cut to 2,048 units (never inside a
// surrogate pair); an empty text deletes the month's memo record. False,
// with the month's memo as it was, when the book has no room for it.
bool StoreMonthMemo(dzCARGO& book, PackedDate month, std::u16string_view text);

// What a subject typed over a calendar cell does: a new plan on `day` when
// `plan` is null, else the plan renamed (a periodic plan asks whether the
// whole series changes) or, for an empty subject, deleted (a day of a
// periodic plan asks first; a single plan goes without a question). Each
// change is kept in the undo buffer. True when the book changed.
bool CommitPlanSubject(dzCARGO& book, M_TAG* plan, PackedDate day, std::u16string_view subject);

// Moves a plan or personal holiday to `day`, keeping its time of day, its
// span of days (the end moves with it, keeping its time) and its secret
// mark; kept in the undo buffer and re-sorted. False for anything else.
bool MovePlanToDay(dzCARGO& book, M_TAG* plan, PackedDate day);

} // namespace zl
