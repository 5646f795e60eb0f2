#pragma once

// Books on disk for the window's tests: made, set up and closed again.
#include "lib/PackedDate.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "store/format/RecordKind.h"
#include "store/format/ViewSettings.h"
#include "tests/support/TestSupport.h"
#include "ui/main/Startup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zl::test {

// A new book in `dir`, using the item-name file there, its view settings
// given by `setUp`.
inline std::u16string MakeClosedBook(const TempDir& dir, std::u16string_view name,
                                     const std::function<void(ViewSettings&)>& setUp = {}) {
    const std::u16string path = dir.File(name);
    dzCARGO* book = MakeCurrentBook();
    EXPECT_NE(book->LoadItemFile(dir.File(kItemFileName)), 0);
    EXPECT_TRUE(book->CreateBook(MString(path)));
    book->StoreItemFileIdentity();
    if (setUp) {
        setUp(book->GetViewSettings());
        book->GetViewSettings().changed = 1;
    }
    book->Close();
    DeleteCurrentBook();
    return path;
}

// A new book in `dir` protected by `password`, closed.
inline std::u16string MakeProtectedBook(const TempDir& dir, std::u16string_view name,
                                        std::string password) {
    const std::u16string path = dir.File(name);
    dzCARGO book;
    EXPECT_NE(book.LoadItemFile(dir.File(kItemFileName)), 0);
    EXPECT_TRUE(book.CreateBook(MString(path)));
    EXPECT_TRUE(book.SetPassword(password));
    book.Close();
    return path;
}

// One dated entry the user made (2024/04/20, 食料品 1,280円 at 八百屋).
inline void AddGroceryEntry(dzCARGO& book) {
    DvData entry;
    entry.date = PackDate(2024, 4, 20);
    entry.itemId = 40001201; // 食料品
    entry.accountId = book.Accounts().Accounts()[0]->id;
    entry.entryFlags = DvData::kByUser;
    entry.quantity = 1;
    entry.amount = 1'280;
    EXPECT_NE(book.Ledger().AddEntry(nullptr, entry, u"八百屋", true), nullptr);
}

// The book's dated ledger entries.
inline std::size_t DatedEntryCount(dzCARGO& book) {
    std::size_t count = 0;
    for (M_TAG* node = book.GetTargetMarker()->next;
         node != nullptr && node != book.GetTailRecord(); node = node->next)
        count += !node->IsFree() && IsLedgerKind(node->kind) &&
                 DateYear(static_cast<PackedDate>(node->sortKey)) != kNoParticularYear;
    return count;
}

} // namespace zl::test
