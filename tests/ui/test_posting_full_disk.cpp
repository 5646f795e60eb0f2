// The statement posting from the window's command on a small disk that is
// full when the posting's save comes: the posting is given up whole and the
// window shows the book as its file holds it.
#include "import/StatementPosting.h"
#include "lib/FilePaths.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "store/book/TextExport.h"
#include "store/book/dzCargo.h"
#include "tests/store/DiskFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/BookFiles.h"
#include "tests/ui/FindControl.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/ImportRowsModel.h"
#include "ui/dialogs/StatementImportDialog.h"
#include "ui/main/FileCommands.h"
#include "ui/main/ImportCommand.h"
#include "ui/main/MainWindow.h"
#include "ui/main/NetBankImport.h"
#include "ui/main/Startup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

namespace zl {
namespace {

using platform::MessageAnswer;

// Wraps UTF-16 text for the Qt file calls. The length is passed explicitly, so no terminator is
// needed.
QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A bank statement of `rows` purchases in the layout of 三菱UFJ銀行.
std::string BankCsv(int rows) {
    std::string csv = "\xEF\xBB\xBF日付,摘要,摘要内容,支払い金額,預かり金額,差引残高,メモ\r\n";
    // After the header, the dates cycle through months 1 to 4 and days 1 to 28, so every date is
    // valid. Amounts rise from 1000 and the balance falls by one each row, and each row ends with
    // CRLF.
    for (int i = 0; i < rows; ++i)
        csv += "2024/" + std::to_string(i % 4 + 1) + "/" + std::to_string(i % 28 + 1) +
               ",カード,ｽｰﾊﾟｰ," + std::to_string(1000 + i) + ",," + std::to_string(5000000 - i) +
               ",\r\n";
    return csv;
}

TEST(PostingFullDiskTest, APostingWhoseSaveFindsNoRoomIsGivenUpAndTheWindowShowsTheFile) {
    // A disk of 8 << 20 bytes (8 MiB). The test is skipped where such a disk cannot be mounted.
    test::SmallDisk disk(8 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason();
    test::TempDir dir;
    test::Responder responder;
    platform::FixedClock clock{platform::MakeLocalTime(2024, 5, 1)};
    ASSERT_TRUE(QFile::copy(Q(platform::ResourceFolder() + kMasterItemFileName),
                            Q(dir.File(kItemFileName))));
    // The book is made in the temp folder and copied to the small disk with the item file beside
    // it. The copy on the disk is the one opened.
    const std::u16string made = test::MakeClosedBook(dir, u"家計簿.dvb");
    const std::u16string path = disk.File(u"家計簿.dvb");
    ASSERT_TRUE(QFile::copy(Q(made), Q(path)));
    ASSERT_TRUE(QFile::copy(Q(dir.File(kItemFileName)), Q(disk.File(kItemFileName))));
    const std::u16string statement = dir.File(u"明細.csv");
    // A 3,000-row statement, which the review must list in full before posting.
    ASSERT_TRUE(test::WriteFileBytes(statement, BankCsv(3000)));

    InstallNetBankImport();
    TWTallvaneForm form;
    FileCommands files(form);
    ASSERT_TRUE(files.ChangeBook([&] { return NextBook{path}; }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // One entry is saved before the import, so a count of one afterwards means the posting never
    // reached the file.
    test::AddGroceryEntry(*CurrentBook());
    ASSERT_TRUE(CurrentBook()->SaveBook(false));
    SetFileDialogPresenter(
        [&](QWidget*, const FileDialogRequest&) { return std::optional(statement); });

    std::u16string told;
    bool drove = false;
    bool stayedOpen = false;
    {
        // The question, then the outcome once the book is opened again (on
        // the full disk it opens for reference, which it tells); the save
        // tells nothing of its own.
        platform::ScriptedResponder answers([](const std::string&) {});
        answers.Expect(MessageAnswer::Yes, u"口座に取り込みます");
        // Queued with no delay, this runs once the review dialog's modal loop is under way. It
        // picks the statement format, loads the rows, fills the disk, and only then posts.
        QTimer::singleShot(0, [&] {
            auto* review = qobject_cast<TNetBankForm*>(QApplication::activeModalWidget());
            ASSERT_NE(review, nullptr);
            auto* type = test::Control<QComboBox>(*review, "CmbType");
            const int csv = type->findText(QStringLiteral("三菱UFJ銀行(CSV形式)"));
            ASSERT_GE(csv, 0);
            type->setCurrentIndex(csv);
            // setCurrentIndex does not emit activated, the signal a user's choice sends, so it is
            // emitted by hand.
            emit type->activated(csv);
            QTest::mouseClick(test::Control<QPushButton>(*review, "BtnImport"), Qt::LeftButton);
            ASSERT_EQ(review->Rows().rowCount(), 3000);
            // The disk is filled only after the rows are loaded. Loading still has room, and only
            // the posting's save meets the full disk.
            ASSERT_TRUE(disk.Fill(16 * 1024));
            QTest::mouseClick(test::Control<QPushButton>(*review, "ImportBtn0"), Qt::LeftButton);
            drove = true;
            // Records whether the review is still shown after posting, and closes it if so, so the
            // modal loop ends.
            stayedOpen = review->isVisible();
            if (stayedOpen)
                review->reject();
        });
        form.ActionImportNetBankExecute(&form);
        ASSERT_FALSE(answers.Asked().empty());
        // No message may report a save failure of its own. The last message asked carries the
        // outcome.
        for (const auto& asked : answers.Asked())
            EXPECT_EQ(asked.text.find(u"家計簿ファイルの保存に失敗しました"), std::u16string::npos)
                << platform::DiagnosticText(asked.text);
        told = answers.Asked().back().text;
    }
    // Clears the file dialog and import hooks so they do not reach later tests.
    SetFileDialogPresenter({});
    SetStatementImportFactory({});
    EXPECT_TRUE(drove);
    EXPECT_FALSE(stayedOpen) << "the review closes for the book to be opened again";
    EXPECT_EQ(told,
              std::u16string(kPostingNotSavedMessage) +
                  u"\n\nディスクの空き容量が不足しているため、家計簿ファイルを保存できません。"
                  u"\n\nfile:" +
                  path);
    ASSERT_NE(CurrentBook(), nullptr);
    EXPECT_EQ(CurrentBook()->BookPath().Str(), path);
    EXPECT_FALSE(CurrentBook()->FileKeptAsSaved()) << "opened again from its file";
    EXPECT_EQ(test::DatedEntryCount(*CurrentBook()), 1u);
    // With room again, saving and reopening from the same path shows that the file still holds one
    // entry.
    disk.Free();
    ASSERT_TRUE(CurrentBook()->SaveBook(false));
    ASSERT_TRUE(files.ChangeBook([&] { return NextBook{path}; }));
    EXPECT_EQ(test::DatedEntryCount(*CurrentBook()), 1u) << "no save wrote the posting";
    // Off the small disk while it is there.
    ASSERT_TRUE(files.ChangeBook([&] { return NextBook{made}; }));
    CloseBookAtExit();
    QDir(Q(DataFolder(kDataFolderName))).removeRecursively();
}

} // namespace
} // namespace zl
