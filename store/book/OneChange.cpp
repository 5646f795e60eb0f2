#include "store/book/OneChange.h"

#include "lib/Prompts.h"
#include "store/book/dzCargo.h"
#include "store/records/PromptsScope.h"

namespace zl {

OneChangeEnd MakeOneChange(dzCARGO& book, const std::function<bool()>& work,
                           const std::function<bool()>& save) {
    if (book.HasUnsavedChanges() && !book.SaveBook(false))
        return OneChangeEnd::NotSavedBefore;
    {
        const dzCARGO::ChangeScope scope(book);
        QuietPrompts quiet;
        const PromptsScope quietChange(book, quiet);
        if (!work()) {
            book.GiveUpUnsavedChanges();
            return OneChangeEnd::GivenUp;
        }
    }
    if (!book.HasUnsavedChanges())
        return OneChangeEnd::NothingChanged;
    const bool saved = save ? save() : book.SaveBook(false);
    if (saved)
        return OneChangeEnd::Saved;
    book.GiveUpUnsavedChanges();
    return OneChangeEnd::NotSaved;
}

} // namespace zl
