/*
 * SetUp copies the master item-name file into a temporary folder and creates the book through the
 * current-book slot. It then closes and drops that book, so OpenBookFile reads it from disk as a
 * real start does. The window is sized to 1024x700 and waited on until exposed. The helpers add
 * entries as the input panel does, click grid cells and save screenshots.
 */
#pragma once

// The main window over a new book on the master item-name file, opened as
// the program opens one, for the tests of the window's commands.
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "store/book/dzCargo.h"
#include "store/format/DvData.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UserEntry.h"
#include "tests/ui/FindControl.h"
#include "ui/main/Appearance.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Startup.h"
#include "ui/widgets/Grid.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace zl::test {

// The length is passed explicitly, so the view need not end in a null character.
inline QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

class WindowWithBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process state is reset to its defaults here and again in TearDown, so nothing set by
        // one test reaches the next.
        Process() = ProcessState{};
        const std::u16string master = platform::ResourceFolder() + kMasterItemFileName;
        ASSERT_TRUE(QFile::copy(QString::fromStdU16String(master),
                                QString::fromStdU16String(dir.File(kItemFileName))));
        dzCARGO* book = MakeCurrentBook();
        // LoadItemFile returns zero on failure, which stops the test here.
        ASSERT_NE(book->LoadItemFile(dir.File(kItemFileName)), 0);
        ASSERT_TRUE(book->CreateBook(MString(path)));
        book->StoreItemFileIdentity();
        book->Close();
        DeleteCurrentBook();
        form = std::make_unique<TWTallvaneForm>();
        // The hook runs after the window exists but before any book is open.
        BeforeBook();
        ASSERT_GT(OpenBookFile(form.get(), path), 0);
        form->ApplyOpenedBook();
        form->resize(1024, 700);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        CloseBookAtExit();
        Process() = ProcessState{};
        if (form)
            ApplyAppearance(*form, 0);
        form.reset();
    }

    // What the start-up reads between making the window and opening the
    // book (the kept settings).
    virtual void BeforeBook() {}

    dzCARGO& Book() { return *CurrentBook(); }
    M_TAG* Account(int index) {
        return Book().Accounts().Accounts()[static_cast<std::size_t>(index)];
    }
    // An entry as the input panel makes it (card payments follow).
    M_TAG* Add(PackedDate date, std::int32_t item, M_TAG* account, std::int32_t amount,
               std::u16string_view memo = u"") {
        const DvData body = test::UserEntryBody(date, item, account->id, amount);
        // The body is built with the account's id. A failed add is recorded as a test failure, and
        // the null entry is still returned to the caller.
        M_TAG* entry = Book().Ledger().AddEntry(nullptr, body, memo, true);
        EXPECT_NE(entry, nullptr);
        return entry;
    }
    static void ClickCell(Grid& grid, int col, int row) {
        // The click goes to the viewport, so the cell centre is mapped from the grid's coordinates
        // into the viewport's.
        const QPoint at = grid.viewport()->mapFrom(&grid, grid.CellRect(col, row).center());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    }
    static void SaveShot(QWidget& widget, const char* name) {
        // The short wait lets queued events such as pending repaints run before the widget is
        // grabbed.
        QTest::qWait(30);
        EXPECT_TRUE(widget.grab().save(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                       QLatin1String(name)));
    }

    TempDir dir;
    std::u16string path = dir.File(u"家計簿.dvb");
    Responder responder;
    // The clock is fixed on 2024-05-15 for these tests.
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 15)};
    std::unique_ptr<TWTallvaneForm> form;
};

} // namespace zl::test
