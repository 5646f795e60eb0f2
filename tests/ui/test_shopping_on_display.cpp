// The shopping list's mail title and address on an X display with a window
// manager, written as a user writes them: clicks and keys through the X
// server (xdotool) into the real window, each registered with its 登録
// button and read again from the book file after the program has ended.
// Skipped elsewhere (ctest runs it on a private display:
// shopping_on_display_xcb).
#include "store/book/ShoppingList.h"
#include "store/book/dzCargo.h"
#include "store/format/RecordKind.h"
#include "tests/ui/BookOnDisplay.h"
#include "tests/ui/FindControl.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace zl {
namespace {

struct MailBox {
    const char* box;
    const char* button;
    std::int32_t kind;
    const char* typed;
};
constexpr MailBox kBoxes[] = {
    {"MailTitleBox", "RegistTitleBtn", RecordKind::MailTitle, "abc1"},
    {"MailAddressBox", "RegistMailBtn", RecordKind::MailAddress, "ann2"},
};

class ShoppingOnDisplayTest : public test::BookOnDisplayTest {
protected:
    void ShowShoppingPage() {
        auto* pages = test::Control<QTabWidget>(*form, "MainPage");
        const int tab = pages->indexOf(test::Control(*form, "TabSheetShoping"));
        ASSERT_GE(tab, 0);
        QTabBar* bar = pages->tabBar();
        test::ClickAt(bar->mapToGlobal(bar->tabRect(tab).center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages->currentIndex() == tab; }, 4000));
    }
    static QPoint CentreOf(const QWidget& widget) {
        return widget.mapToGlobal(widget.rect().center());
    }
    static bool Holds(dzCARGO& book, const MailBox& mail) {
        const auto texts = MailTexts(book, mail.kind);
        return std::find(texts.begin(), texts.end(),
                         QString::fromLatin1(mail.typed).toStdU16String()) != texts.end();
    }
};

TEST_F(ShoppingOnDisplayTest, ATypedTitleAndAddressAreRegisteredAndKeptAcrossAReopen) {
    ShowShoppingPage();
    for (const MailBox& mail : kBoxes) {
        SCOPED_TRACE(mail.box);
        auto* box = test::Control<QComboBox>(*form, mail.box);
        auto* button = test::Control<QPushButton>(*form, mail.button);
        ASSERT_FALSE(button->isEnabled());
        test::ClickAt(CentreOf(*box));
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 4000));
        test::Xdotool(
            {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        test::Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"),
                       QString::fromLatin1(mail.typed)});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return box->currentText() == QString::fromLatin1(mail.typed); }, 4000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 2000))
            << "the register button stayed grey";
        test::ClickAt(CentreOf(*button));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Holds(*CurrentBook(), mail); }, 4000));
        EXPECT_FALSE(button->isEnabled());
    }

    // The program ends, as the user quits it, and the book is read again.
    const std::u16string path = CurrentBook()->BookPath().Str();
    CloseBookAtExit();
    form.reset();
    dzCARGO reopened;
    ASSERT_EQ(reopened.Open(MString(path)), 1);
    ASSERT_TRUE(reopened.LoadBook());
    for (const MailBox& mail : kBoxes)
        EXPECT_TRUE(Holds(reopened, mail)) << mail.box;
    reopened.Close();
}

} // namespace
} // namespace zl
