/*
 * Keeps the book header and the loaded item tree in step through five identity words: the tree's
 * date, seed date, revision, id seed and next id. StoreItemFileIdentity writes them from the tree.
 * CheckItemFileRevision compares them with the tree when the book is opened. SaveItemFile records
 * the next id and saves the tree.
 */
#include "store/Cargo.h"

#include "lib/PackedDate.h"

namespace zl {
namespace {
// Index positions within BookHeader::TreeIdentity.
constexpr std::size_t kDateWord = 0;
constexpr std::size_t kSeedDateWord = 1;
constexpr std::size_t kRevisionWord = 2;
constexpr std::size_t kIdSeedWord = 3;
constexpr std::size_t kNextIdWord = 4;
} // namespace

void CARGO::StoreItemFileIdentity() {
    if (!tree_.Loaded())
        return;
    BookHeader::TreeIdentity words{};
    words[kDateWord] = tree_.DateWord();
    words[kSeedDateWord] = tree_.SeedDate();
    words[kRevisionWord] = static_cast<std::uint32_t>(tree_.Revision());
    words[kIdSeedWord] = static_cast<std::uint32_t>(tree_.IdSeed());
    words[kNextIdWord] = static_cast<std::uint32_t>(tree_.NextId());
    header_.SetItemTreeIdentity(words);
}

int CARGO::CheckItemFileRevision() {
    BookHeader::TreeIdentity words = header_.ItemTreeIdentity();
    // The tree counts as another one when its seed date, id seed or date differs from what the
    // header records.
    const bool otherTree = words[kSeedDateWord] != tree_.SeedDate() ||
                           static_cast<std::int32_t>(words[kIdSeedWord]) != tree_.IdSeed() ||
                           !DateEqual(words[kDateWord], tree_.DateWord());
    if (otherTree) {
        if (tree_.IdSeed() == 0)
            tree_.NewNode(u"", 0); // seeds the ids; the node itself is not wanted
        const auto bookNext = static_cast<std::int32_t>(words[kNextIdWord]);
        // Raising NextId to the book's value means ids handed out afterwards start no lower than
        // the one the book recorded.
        if (tree_.NextId() < bookNext) {
            tree_.SetNextId(bookNext);
            tree_.SetModified(true);
        }
    }
    const std::int32_t bookRevision = static_cast<std::int32_t>(words[kRevisionWord]);
    // Equal revisions leave the header unchanged.
    if (tree_.Revision() == bookRevision)
        return 0;
    words[kRevisionWord] = static_cast<std::uint32_t>(tree_.Revision());
    header_.SetItemTreeIdentity(words);
    // The header takes the tree's revision; the result tells which side was newer. For example,
    // header 7 and tree 9 gives 1, and the header then says 9.
    return tree_.Revision() > bookRevision ? 1 : -1;
}

bool CARGO::SaveItemFile() {
    if (!file_.IsOpen() || !tree_.Loaded())
        return false;
    if (tree_.Modified())
        header_.SetItemTreeNextId(static_cast<std::uint32_t>(tree_.NextId()));
    return tree_.Save(nullptr);
}

} // namespace zl
