// The file dialogs remember where each kind of file was last chosen, with the
// settings: the real dialogs, offscreen, answered by their own controls.
#include "platform/MessageHook.h"
#include "platform/Settings.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace zl {
namespace {

QString Q(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

constexpr char16_t kTextFilter[] = u"テキストファイル(*.txt)|*.txt|全てのファイル(*.*)|*.*";
constexpr char16_t kBookFilter[] = u"Zemlarkファイル(*.dvb)|*.dvb";

class RememberedFoldersTest : public ::testing::Test {
protected:
    test::TempDir first;
    test::TempDir second;

    void SetUp() override {
        for (const char16_t* kind : {u"txt", u"dvb"})
            platform::SettingsStore::Remove(std::u16string(u"LastFolder_") + kind);
        ASSERT_TRUE(test::WriteFileBytes(first.File(u"家計簿.txt"), "a"));
        ASSERT_TRUE(test::WriteFileBytes(second.File(u"日記.txt"), "b"));
    }

    // The folder the real dialog of the question starts in; `choose`, when
    // given, is then chosen in it, else the dialog is cancelled.
    static QString StartOfDialog(const std::u16string& filter, const std::u16string& folder,
                                 const std::u16string& choose = {}) {
        QString start;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            start = dialog->directory().absolutePath() + u'/';
            if (choose.empty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(Q(choose));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const std::optional<std::u16string> chosen = AskFileName(
            nullptr, {FileDialogRequest::Kind::Open, u"ファイルを開く", folder, {}, filter});
        EXPECT_EQ(chosen.has_value(), !choose.empty());
        if (chosen) {
            EXPECT_EQ(*chosen, choose);
        }
        return start;
    }

    // The settings read again from their file, as the next start reads them.
    static void ReloadSettings() {
        ASSERT_TRUE(platform::SettingsStore::Sync());
        platform::SettingsStore::UseFileForTesting(platform::SettingsStore::FilePath());
    }
};

TEST_F(RememberedFoldersTest, TheNextDialogOfAKindStartsWhereTheLastEndedAfterARestart) {
    EXPECT_EQ(StartOfDialog(kTextFilter, first.Path(), second.File(u"日記.txt")), Q(first.Path()))
        << "nothing remembered yet: the dialog starts where its command asks";
    ReloadSettings();
    EXPECT_EQ(StartOfDialog(kTextFilter, first.Path()), Q(second.Path()))
        << "a text question starts where the last text was chosen";
    EXPECT_EQ(StartOfDialog(kBookFilter, first.Path()), Q(first.Path()))
        << "a book question is of another kind";
}

// Saving onto a file that is there asks first, in the program's own message
// box under the dialog's title (as wide as the title needs); a No keeps the
// dialog open, a Yes chooses the file.
TEST_F(RememberedFoldersTest, ReplacingAFileIsAskedInTheProgramsBoxUnderTheDialogsTitle) {
    using platform::MessageAnswer;
    const std::u16string title = u"家計簿データ(テキスト形式)のエクスポート";
    const std::u16string existing = first.File(u"家計簿.txt");
    test::Responder responder;
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        responder.Expect(answer, u"家計簿.txt");
        bool keptOpen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(Q(existing));
            QMetaObject::invokeMethod(dialog, "accept");
            keptOpen = dialog->isVisible();
            if (keptOpen)
                dialog->reject();
        });
        const std::optional<std::u16string> chosen = AskFileName(
            nullptr, {FileDialogRequest::Kind::Save, title, first.Path(), {}, kTextFilter});
        EXPECT_EQ(keptOpen, answer == MessageAnswer::No);
        EXPECT_EQ(chosen, answer == MessageAnswer::Yes ? std::optional(existing) : std::nullopt);
        ASSERT_FALSE(responder.Asked().empty());
        EXPECT_EQ(responder.Asked().back().caption, title);
    }
    EXPECT_EQ(responder.Pending(), 0u);
}

TEST_F(RememberedFoldersTest, ACancelledDialogKeepsTheFolderAndAGoneFolderIsForgotten) {
    StartOfDialog(kTextFilter, first.Path(), second.File(u"日記.txt"));
    EXPECT_EQ(StartOfDialog(kTextFilter, first.Path()), Q(second.Path()));
    ReloadSettings();
    EXPECT_EQ(StartOfDialog(kTextFilter, first.Path()), Q(second.Path()))
        << "the cancel before the restart changed nothing";
    ASSERT_TRUE(QDir(Q(second.Path())).removeRecursively());
    EXPECT_EQ(StartOfDialog(kTextFilter, first.Path()), Q(first.Path()))
        << "a folder that is gone: the dialog starts where its command asks";
}

} // namespace
} // namespace zl
