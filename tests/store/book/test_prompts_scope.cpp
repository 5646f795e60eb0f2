#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "store/book/dzCargo.h"
#include "store/records/PromptsScope.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

class PromptsScopeTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder; // fails on any question nobody scripted
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    std::u16string path = dir.File(u"家計簿.dvb");
};

// Making a book over an existing file asks before overwriting it: inside a
// quiet scope the answer is No without a box, and the file stays.
TEST_F(PromptsScopeTest, QuietBatchIsAskedNothingAndOverwritesNothing) {
    ASSERT_TRUE(test::WriteFileBytes(path, "not a book"));
    dzCARGO book;
    ASSERT_TRUE(test::LoadMasterTree(book, dir));
    QuietPrompts quiet;
    {
        const PromptsScope scope(book, quiet);
        EXPECT_FALSE(book.CreateBook(MString(path)));
    }
    EXPECT_TRUE(responder.Asked().empty());
    ASSERT_EQ(quiet.Told().size(), 1u);
    EXPECT_NE(quiet.Told()[0].find(path), std::u16string::npos);
    EXPECT_EQ(test::ReadFileBytes(path), "not a book");

    // Outside the scope the book asks through the box again.
    responder.Expect(platform::MessageAnswer::No, u"上書きしてよろしいですか");
    EXPECT_FALSE(book.CreateBook(MString(path)));
    EXPECT_EQ(responder.Asked().size(), 1u);
}

TEST_F(PromptsScopeTest, NestedScopesGiveBackTheEarlierPrompts) {
    dzCARGO book;
    Prompts& start = book.GetPrompts();
    QuietPrompts outer;
    QuietPrompts inner;
    {
        const PromptsScope first(book, outer);
        {
            const PromptsScope second(book, inner);
            EXPECT_EQ(&book.GetPrompts(), &inner);
            EXPECT_EQ(&book.Records().GetPrompts(), &inner); // the index stops through them too
        }
        EXPECT_EQ(&book.GetPrompts(), &outer);
    }
    EXPECT_EQ(&book.GetPrompts(), &start);
}

} // namespace
} // namespace zl
