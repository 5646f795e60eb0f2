#include "store/book/SearchWords.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "tests/support/TestSupport.h"
#include "tools/BookMaker.h"
#include "ui/main/MainWindow.h"
#include "ui/main/RegistrySettings.h"
#include "ui/main/Startup.h"
#include "ui/pages/TablesPage.h"

#include <gtest/gtest.h>

namespace zl {
namespace {

// The phrase history of the entry search is written into the book when the
// window goes to the no-book state, and the next book loads its own.
TEST(SearchWordsAtClose, TheNoBookStateWritesTheHistoryIntoTheBook) {
    Process().settings = DefaultUserSettings();
    test::TempDir dir;
    test::Responder responder;
    const std::u16string path = dir.File(u"家計簿.dvb");
    ASSERT_EQ(BookMaker::MakeBookFile(path, 100), "");
    TWTallvaneForm form;
    auto open = [&] {
        dzCARGO* book = MakeCurrentBook();
        ASSERT_EQ(book->Open(MString(path)), 1);
        ASSERT_TRUE(book->LoadBook());
        form.ApplyOpenedBook();
    };
    open();
    ASSERT_TRUE(CurrentBook()->GetRecordRun(RecordKind::SearchWords).empty());
    auto* tables = form.findChild<TablesPage*>();
    tables->StoreSearchWords(false);
    ASSERT_EQ(tables->SearchWords().size(), 5u);
    form.ShowNoFileState();
    EXPECT_TRUE(tables->SearchWords().empty());

    open();
    EXPECT_EQ(CurrentBook()->GetRecordRun(RecordKind::SearchWords).size(), 5u);
    EXPECT_EQ(LoadSearchWords(*CurrentBook()).front(), u"今月");
    form.ShowNoFileState();
}

} // namespace
} // namespace zl
