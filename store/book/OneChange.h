#pragma once

#include <functional>

namespace zl {

class dzCARGO;

// How a change made as one change of the book ended.
enum class OneChangeEnd {
    Saved,          // made and saved
    NothingChanged, // the work changed nothing: nothing saved
    NotSavedBefore, // the book's earlier changes did not reach the disk: nothing done
    GivenUp,        // the work stopped: what it did is given up
    NotSaved        // made, the save after it failed (told by the save): given up as GivenUp
};

// Runs `work` as one change of the book that asks nothing (its questions
// are answered quietly), then saves once (`save`, SaveBook when empty) when
// it changed anything. The book is saved first when it holds changes no
// save has written, so that its file holds it as it was: when the work
// returns false, or the save after it fails, what it did is given up (told
// to no listener, never saved, dzCARGO::GiveUpUnsavedChanges) and the book
// is to be opened again from its file: the change is on disk whole or not
// at all, never left in memory for a later save.
OneChangeEnd MakeOneChange(dzCARGO& book, const std::function<bool()>& work,
                           const std::function<bool()>& save = {});

} // namespace zl
