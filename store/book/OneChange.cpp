/*
 * Runs a change of the book inside a change scope with quiet prompts, then saves it once, and
 * drops the change from memory when the work or the save fails. SaveHoldingNotices sends the
 * save's notices to a holder and repeats them to the book's prompts only when the save succeeded.
 * NotSavedNotice builds the text the caller shows after a failed save.
 */
#include "store/book/OneChange.h"

#include "lib/Prompts.h"
#include "store/book/dzCargo.h"
#include "store/records/PromptsScope.h"

namespace zl {
namespace {

// The save with its notices held back: those of a save that fails are the
// caller's to tell in its own words; a save asks nothing.
bool SaveHoldingNotices(dzCARGO& book, const std::function<bool()>& save) {
    // Taken before the quiet scope opens, so the held notices can be passed on to it afterwards.
    Prompts& prompts = book.GetPrompts();
    QuietPrompts held;
    bool saved = false;
    {
        const PromptsScope quietSave(book, held);
        saved = save ? save() : book.SaveBook(false);
    }
    // The notices of a failed save are dropped, because the caller words that failure itself.
    if (saved) {
        for (const std::u16string& text : held.Told())
            prompts.Tell(text);
    }
    return saved;
}

} // namespace

OneChangeEnd MakeOneChange(dzCARGO& book, const std::function<bool()>& work,
                           const std::function<bool()>& save) {
    // Earlier unsaved changes are written first, so giving up this change leaves the book as its
    // file holds it. If that save fails, nothing is done.
    if (book.HasUnsavedChanges() && !book.SaveBook(false))
        return OneChangeEnd::NotSavedBefore;
    {
        // The inner block closes the scope and the quiet prompts before the book is asked whether
        // anything changed.
        const dzCARGO::ChangeScope scope(book);
        QuietPrompts quiet;
        const PromptsScope quietChange(book, quiet);
        if (!work()) {
            // Whatever the work did before it stopped is dropped from memory and never saved.
            book.GiveUpUnsavedChanges();
            return OneChangeEnd::GivenUp;
        }
    }
    if (!book.HasUnsavedChanges())
        return OneChangeEnd::NothingChanged;
    if (SaveHoldingNotices(book, save))
        return OneChangeEnd::Saved;
    // A failed save drops the change as well, so no later save can write it.
    book.GiveUpUnsavedChanges();
    return OneChangeEnd::NotSaved;
}

std::u16string NotSavedNotice(std::u16string_view message, const dzCARGO& book) {
    std::u16string notice(message);
    // With no recorded fault the message stands alone; otherwise a blank line separates it from
    // the fault.
    if (!book.LastSaveFault().empty())
        notice.append(u"\n\n").append(book.LastSaveFault());
    return notice;
}

} // namespace zl
