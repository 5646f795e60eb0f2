#pragma once

// Books on disk for the window's tests: made, set up and closed again.
#include "store/book/dzCargo.h"
#include "store/format/ViewSettings.h"
#include "tests/support/TestSupport.h"
#include "ui/main/Startup.h"

#include <gtest/gtest.h>

#include <functional>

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

} // namespace zl::test
