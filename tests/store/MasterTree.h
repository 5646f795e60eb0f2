#pragma once

#include "lib/MString.h"
#include "platform/Folders.h"
#include "store/file/Cargo.h"
#include "tests/support/TestSupport.h"

#include <string>

namespace zl::test {

// Gives the book a copy, in the folder, of the master item-name tree that
// ships with the program (the book writes its tree back when it closes).
inline bool LoadMasterTree(CARGO& book, const TempDir& folder) {
    const std::u16string copy = folder.File(u"dv品名ファイル.dvf");
    if (!WriteFileBytes(copy, ReadFileBytes(platform::ResourceFolder() + u"dv品名ファイル.msr")))
        return false;
    return book.ItemTree().Load(MString(copy), false);
}

} // namespace zl::test
