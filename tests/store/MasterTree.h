#pragma once

#include "lib/MString.h"
#include "platform/Folders.h"
#include "store/Cargo.h"

namespace zl::test {

// Gives the book the master item-name tree that ships with the program.
inline bool LoadMasterTree(CARGO& book) {
    return book.ItemTree().Load(MString(platform::ResourceFolder() + u"dv品名ファイル.msr"), false);
}

} // namespace zl::test
