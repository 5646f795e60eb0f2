#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zl {

class dzCARGO;

// How a change made as one change of the book ended.
enum class OneChangeEnd {
    Saved,          // made and saved
    NothingChanged, // the work changed nothing: nothing saved
    NotSavedBefore, // the book's earlier changes did not reach the disk: nothing done
    GivenUp,        // the work stopped: what it did is given up
    NotSaved        // made, the save after it failed: given up as GivenUp (NotSavedNotice)
};

// Runs `work` as one change of the book that asks nothing (its questions
// are answered quietly), then saves once (`save`, SaveBook when empty) when
// it changed anything. The book is saved first when it holds changes no
// save has written, so that its file holds it as it was: when the work
// returns false, or the save after it fails, what it did is given up (told
// to no listener, never saved, dzCARGO::GiveUpUnsavedChanges) and the book
// is to be opened again from its file: the change is on disk whole or not
// at all, never left in memory for a later save. The save after the work
// tells nothing when it fails (its message would offer a later save of what
// is given up): the caller tells NotSavedNotice. What a save that succeeds
// tells is told.
OneChangeEnd MakeOneChange(dzCARGO& book, const std::function<bool()>& work,
                           const std::function<bool()>& save = {});

// What the user is told of a change given up after its save failed
// (OneChangeEnd::NotSaved): `message`, saying what became of the change,
// then why the save failed (dzCARGO::LastSaveFault).
std::u16string NotSavedNotice(std::u16string_view message, const dzCARGO& book);

} // namespace zl
