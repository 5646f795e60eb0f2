/*
 * Checks that opening a second book from the File menu leaves no item node of the first book in
 * the receipt page's pickers. The fixture starts each test with a fresh ProcessState and two books
 * made the same way in a temp folder. Afterwards it clears the file dialog presenter and resets
 * the process state. The test shows the receipt page so its grids fill with the first book's
 * nodes, switches to the SpBtnSInput page, then answers the open command's file dialog with the
 * second path. Each non-null pointer in the three picker grids must then be one of the open book's
 * categories.
 */
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "store/book/dzCargo.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/FindControl.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/widgets/Grid.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace zl {
namespace {

QString Q(const std::u16string& s) {
    return QString::fromStdU16String(s);
}

// Another book opened from the File menu after the receipt page was shown:
// nothing of the first book's item tree may stay in the window.
class BookSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ProcessState is process-wide, so it is reset here and in TearDown to keep tests apart.
        Process() = ProcessState{};
        ASSERT_TRUE(QFile::copy(Q(platform::ResourceFolder() + kMasterItemFileName),
                                Q(dir.File(kItemFileName))));
        first = test::MakeClosedBook(dir, u"first.dvb");
        second = test::MakeClosedBook(dir, u"second.dvb");
    }
    void TearDown() override {
        SetFileDialogPresenter({});
        CloseBookAtExit();
        Process() = ProcessState{};
    }
    void Click(const char* name) {
        QTest::mouseClick(test::Control<QToolButton>(form, name), Qt::LeftButton);
    }

    test::TempDir dir;
    std::u16string first, second;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    TWTallvaneForm form;
};

TEST_F(BookSwitchTest, TheReceiptPickersHoldOnlyTheOpenBooksItems) {
    ASSERT_GT(OpenBookFile(&form, first), 0);
    form.ApplyOpenedBook();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Click("SpBtnRInput");
    Grid* categories = test::Control<Grid>(form, "ItemGrid");
    // A non-null first cell shows the pickers were filled from the first book before the switch.
    ASSERT_NE(categories->ObjectPointer<TNode>(0, 0), nullptr) << "the categories are shown";
    auto* goods = test::Control<QLineEdit>(form, "EditGoods");
    const QString firstShown = goods->text();
    Click("SpBtnSInput");

    // The presenter stands in for the file dialog and returns the second path without showing
    // anything. TearDown clears it.
    SetFileDialogPresenter([this](QWidget*, const FileDialogRequest&) { return second; });
    test::Action(form, "ActionFileOpen")->trigger();
    ASSERT_EQ(CurrentBook()->BookPath().Str(), second);
    const std::vector<TNode*>& shown = CurrentBook()->ItemNames().Categories();
    // Cells are compared by pointer: a node of the closed book is a different object even when its
    // name matches.
    for (const char* name : {"ItemGrid", "AccountGrid", "rGoodsGrid"}) {
        Grid* grid = test::Control<Grid>(form, name);
        for (int r = 0; r < grid->RowCount(); ++r)
            for (int c = 0; c < grid->ColCount(); ++c) {
                TNode* node = grid->ObjectPointer<TNode>(c, r);
                EXPECT_TRUE(node == nullptr ||
                            std::find(shown.begin(), shown.end(), node) != shown.end())
                    << name << " keeps an item of the book that was closed";
            }
    }
    Click("SpBtnRInput");
    // Both books come from MakeClosedBook, so the goods field shows the same text although its
    // node now belongs to the second book.
    EXPECT_EQ(goods->text(), firstShown) << "the second book has the same item names";
    EXPECT_EQ(categories->ObjectPointer<TNode>(0, 0),
              CurrentBook()->ItemNames().Categories().front());
}

} // namespace
} // namespace zl
