/*
 * Drives the institution form TEditWebBankForm through its real controls over a new book that
 * starts with the ten institutions AddDefaultInstitutions adds. A scripted file dialog hands the
 * form a sample statement copied into the temporary folder. The tests then read the record the
 * form saved, or count the book's institutions, to check the layout, name and address it stored.
 * The fixture's helpers type into fields, click grid cells and pick list entries. One test swaps
 * in a shell hook to see which addresses the Test button passes on.
 */
#include "platform/gui/Desktop.h"
#include "store/book/Institutions.h"
#include "store/book/dzCargo.h"
#include "store/records/BodyAccess.h"
#include "tests/store/MasterTree.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FileDialogScript.h"
#include "tests/ui/FindControl.h"
#include "ui/dialogs/InstitutionSettingsDialog.h"
#include "ui/widgets/Grid.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace zl {
namespace {

using test::Utf8;

// A new book with its built-in institutions, and a sample statement.
class EditWebBankTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::Responder responder;
    dzCARGO book;
    // Members are built in declaration order, so dir exists before File() is called on it here.
    std::u16string sample = dir.File(u"yucho.csv");

    void SetUp() override {
        ASSERT_TRUE(test::LoadMasterTree(book, dir));
        ASSERT_TRUE(book.CreateBook(MString(dir.File(u"book.dvb"))));
        // Ten records are there before any test runs; a saved new institution makes eleven, and a
        // refused one leaves ten.
        ASSERT_EQ(AddDefaultInstitutions(book), 10);
        ASSERT_TRUE(test::WriteFileBytes(
            sample, test::ReadFileBytes(test::U16(
                        (std::filesystem::path(ZL_TEST_DATA_DIR).parent_path().parent_path() /
                         "import/data/yucho.csv")
                            .string()))));
    }
    void TearDown() override { book.Close(); }

    // Opens the sample through the sample button and the program's file
    // dialog.
    void OpenSample(TEditWebBankForm& form) {
        // The answer is queued before the click, so the file dialog the click opens finds the
        // sample path already waiting.
        dialogs.Answer(sample);
        QTest::mouseClick(test::Control<QPushButton>(form, "OpnCsv"), Qt::LeftButton);
    }
    test::DialogScript dialogs;

    // Selecting all and pressing Delete empties the field with real key events before the text is
    // typed; an empty text leaves the field empty.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // The helper takes column then row, but the model index is row then column; the click lands on
    // the centre of that cell in viewport coordinates.
    static void ClickCell(Grid& grid, int col, int row) {
        const QRect cell = grid.visualRect(grid.model()->index(row, col));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    }
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand to run the
    // form's handler. A failed visibility assert ends only this helper, not the calling test.
    static void Choose(QComboBox* list, int index) {
        ASSERT_TRUE(list->isVisible());
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
};

TEST_F(EditWebBankTest, ASampleGivesTheLayoutAndSavingStoresIt) {
    TEditWebBankForm form(book, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    OpenSample(form);
    // The sample button must open exactly one Open dialog, with this title and this filter of
    // pairs separated by '|'.
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(dialogs.asked[0].title, u"CSVファイルを開く");
    EXPECT_EQ(dialogs.asked[0].filter, u"CSVファイル(*.csv)|*.csv|全てのファイル(*.*)|*.*");
    // Line 8 has the most fields: the data begin on line 9.
    EXPECT_EQ(test::Control<Grid>(form, "ParaGrid")->Text(1, 0),
              QStringLiteral("9行目 (2024/01/05)"));
    EXPECT_EQ(test::Control<Grid>(form, "ParaGrid")->Text(1, 1), QStringLiteral("1列目"));
    EXPECT_EQ(test::Control<Grid>(form, "ParaGrid")->Text(1, 2), QStringLiteral("5列目"));
    EXPECT_EQ(test::Control<Grid>(form, "ParaGrid")->Text(1, 6), QStringLiteral("7列目"));
    // Column 1 of ParaGrid holds the chosen row and columns; the main Grid's header cell (1, 8)
    // shows the date heading.
    EXPECT_EQ(test::Control<Grid>(form, "Grid")->Text(1, 8), QStringLiteral("取引日"));
    EXPECT_TRUE(
        test::Control<QLabel>(form, "LblFile")->text().startsWith(QStringLiteral(" File: ")));
    Type(test::Control<QLineEdit>(form, "EditName"), QStringLiteral("My Yucho"));
    Type(test::Control<QLineEdit>(form, "EditUrl1"), QStringLiteral("https://example.jp/login"));
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/edit-web-bank.png");
    // The screenshot is written next to the test binary; the assert fails if it cannot be saved.
    ASSERT_TRUE(form.grab().save(path));
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnOk"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);

    const InstitutionRecord saved = *ReadInstitution(form.Record());
    // The first built-in institution gives the layout the sample should reproduce; every column
    // and the start row are compared with it.
    const InstitutionRecord yucho = BuiltInInstitutions()[0].Record();
    EXPECT_EQ(saved.name, u"My Yucho");
    EXPECT_EQ(saved.origin, InstitutionRecord::kUserMade);
    EXPECT_EQ(saved.startRow, yucho.startRow);
    EXPECT_EQ(saved.dateColumn, yucho.dateColumn);
    EXPECT_EQ(saved.description1Column, yucho.description1Column);
    EXPECT_EQ(saved.description2Column, yucho.description2Column);
    EXPECT_EQ(saved.depositColumn, yucho.depositColumn);
    EXPECT_EQ(saved.withdrawalColumn, yucho.withdrawalColumn);
    EXPECT_EQ(saved.balanceColumn, yucho.balanceColumn);
    EXPECT_EQ(InstitutionAddress(book, saved), u"https://example.jp/login");
    // Ten built-in records plus the one saved here make eleven.
    EXPECT_EQ(InstitutionRecords(book).size(), 11u);
}

TEST_F(EditWebBankTest, ChoosingTheFirstLineAndAColumnThroughTheLists) {
    TEditWebBankForm form(book, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    OpenSample(form);
    ClickCell(*test::Control<Grid>(form, "ParaGrid"), 1, 0);
    Choose(test::Control<QComboBox>(form, "CmbRow"), 0); // 1行目: nothing is skipped
    ClickCell(*test::Control<Grid>(form, "ParaGrid"), 1, 3);
    // Index 0 of the column list clears the second description, and the list hides once a choice
    // is made.
    Choose(test::Control<QComboBox>(form, "CmbCol"), 0); // no second description
    EXPECT_FALSE(test::Control<QComboBox>(form, "CmbCol")->isVisible());
    Type(test::Control<QLineEdit>(form, "EditName"), QStringLiteral("Bank"));
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnOk"), Qt::LeftButton);
    const std::span<std::uint8_t> body = ReadFullBody(form.Record());
    // The stored bytes at offsets 47 and 51 are checked directly against the values these two
    // choices give.
    EXPECT_EQ(static_cast<std::int8_t>(body[47]), -1);
    EXPECT_EQ(body[51] >> 4, 15);
}

TEST_F(EditWebBankTest, ABuiltInBankKeepsItsLayoutAndAddress) {
    M_TAG* record = InstitutionRecords(book)[1];
    // The body is copied into a vector before the form opens, so the later comparison sees the
    // bytes as they were.
    const std::vector<std::uint8_t> before(ReadFullBody(record).begin(),
                                           ReadFullBody(record).end());
    TEditWebBankForm form(book, record);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(test::Control<QLineEdit>(form, "EditName")->text(), QStringLiteral("三菱UFJ銀行"));
    EXPECT_EQ(test::Control<Grid>(form, "ParaGrid")->Text(1, 0), QStringLiteral("2行目"));
    EXPECT_EQ(test::Control<Grid>(form, "ParaGrid")->Text(1, 2), QStringLiteral("3列目"));
    // The built-in record has no second description column, so that cell is empty.
    EXPECT_EQ(test::Control<Grid>(form, "ParaGrid")->Text(1, 3), QString());
    EXPECT_FALSE(test::Control<QGroupBox>(form, "GrpCsv")->isEnabled());
    Type(test::Control<QLineEdit>(form, "EditName"), QStringLiteral("MUFG"));
    // The address field is emptied, yet every byte from offset 46 on must match the copy taken
    // before the form opened.
    Type(test::Control<QLineEdit>(form, "EditUrl1"), QString());
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnOk"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const std::span<std::uint8_t> after = ReadFullBody(record);
    EXPECT_TRUE(std::equal(before.begin() + 46, before.end(), after.begin() + 46));
    EXPECT_EQ(ReadInstitution(record)->name, u"MUFG");
}

TEST_F(EditWebBankTest, AnEmptyNameLeavesTheDialogOpen) {
    TEditWebBankForm form(book, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(test::Control<QPushButton>(form, "BtnOk"), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(InstitutionRecords(book).size(), 10u);
}

TEST_F(EditWebBankTest, TheTestButtonOpensOnlyWebAddresses) {
    std::vector<std::u16string> opened;
    // The hook records each target instead of opening it. It is cleared before the check, so the
    // lambda holding a reference to opened is not left installed.
    platform::SetShellHook([&](const platform::ShellRequest& request) {
        opened.push_back(request.target);
        return true;
    });
    TEditWebBankForm form(book, nullptr);
    form.show();
    for (const char* typed : {"www.example.jp", "file:///etc/passwd", "/usr/bin/xterm"}) {
        Type(test::Control<QLineEdit>(form, "EditUrl1"), QString::fromUtf8(typed));
        QTest::mouseClick(test::Control<QPushButton>(form, "BtnTest"), Qt::LeftButton);
    }
    platform::SetShellHook({});
    EXPECT_EQ(opened, (std::vector<std::u16string>{u"https://www.example.jp"}));
}

} // namespace
} // namespace zl
