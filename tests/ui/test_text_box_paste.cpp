// Pastes with nothing on the clipboard, into every text a user writes in: the
// diary and the calendar's month memo (the program's multi-line text box), the
// input panel's memo and a grid's in-place editor (single-line boxes). With no
// program owning the clipboard, the data handed over is missing or has no
// format; each paste gesture must leave the box as it was and the program
// running. A paste of real text still goes in.
#include "tests/ui/ShownWindow.h"
#include "tests/ui/WindowWithBook.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/TextBox.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace zl {
namespace {

enum class Clipboard { Cleared, WithoutFormats, WithText };
enum class Gesture { CtrlV, ShiftInsert, MiddleClick };

constexpr auto kPastedText = u"貼り付けた文字";

void SetClipboard(Clipboard content) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        if (mode == QClipboard::Selection && !clipboard->supportsSelection())
            continue;
        switch (content) {
        case Clipboard::Cleared:
            clipboard->clear(mode);
            break;
        case Clipboard::WithoutFormats:
            clipboard->setMimeData(new QMimeData, mode);
            break;
        case Clipboard::WithText:
            clipboard->setText(test::Q(kPastedText), mode);
            break;
        }
    }
    QApplication::processEvents();
}

// The widget a mouse click lands on: a text box's viewport, a line edit itself.
QWidget* MouseTarget(QWidget* box) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(box))
        return area->viewport();
    return box;
}

void Paste(QWidget* box, Gesture gesture) {
    box->setFocus();
    switch (gesture) {
    case Gesture::CtrlV:
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Gesture::ShiftInsert:
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Gesture::MiddleClick: {
        QWidget* target = MouseTarget(box);
        QTest::mouseClick(target, Qt::MiddleButton, {}, target->rect().center());
        break;
    }
    }
    QApplication::processEvents();
}

QString TextOf(QWidget* box) {
    if (auto* lines = qobject_cast<QPlainTextEdit*>(box))
        return lines->toPlainText();
    if (auto* line = qobject_cast<QLineEdit*>(box))
        return line->text();
    ADD_FAILURE() << "not a text box";
    return {};
}

struct PasteCase {
    Clipboard content;
    Gesture gesture;
};

std::string CaseName(const ::testing::TestParamInfo<PasteCase>& info) {
    static const char* const contents[] = {"Cleared", "WithoutFormats", "WithText"};
    static const char* const gestures[] = {"CtrlV", "ShiftInsert", "MiddleClick"};
    return std::string(contents[static_cast<int>(info.param.content)]) +
           gestures[static_cast<int>(info.param.gesture)];
}

class TextBoxPasteTest : public test::WindowWithBookTest,
                         public ::testing::WithParamInterface<PasteCase> {
protected:
    void SetUp() override {
        WindowWithBookTest::SetUp();
        ASSERT_TRUE(test::ShowActive(*form));
        if (GetParam().gesture == Gesture::MiddleClick &&
            !QGuiApplication::clipboard()->supportsSelection())
            GTEST_SKIP() << "a middle click pastes only where the platform has a selection "
                            "(run the test on xcb)";
    }
    void TearDown() override {
        SetClipboard(Clipboard::Cleared);
        WindowWithBookTest::TearDown();
    }

    // Pastes into the box, which held nothing: it holds the pasted text or
    // still nothing, and the program goes on.
    void ExpectPasteInto(QWidget* box) {
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(TextOf(box).isEmpty());
        SetClipboard(GetParam().content);
        Paste(box, GetParam().gesture);
        const QString expected =
            GetParam().content == Clipboard::WithText ? test::Q(kPastedText) : QString();
        EXPECT_EQ(TextOf(box), expected);
        // the context menu offers a paste only when there is something to paste
        if (auto* lines = qobject_cast<QPlainTextEdit*>(box)) {
            const std::unique_ptr<QMenu> menu(lines->createStandardContextMenu());
            auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
            ASSERT_NE(paste, nullptr);
            EXPECT_EQ(paste->isEnabled(), GetParam().content == Clipboard::WithText);
        }
    }
    // Runs `step` on the modal dialog the action opens, then closes it.
    void InModalDialog(const char* action, std::function<void(QWidget&)> step) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            step(*dialog);
            ran = true;
            dialog->close();
        });
        test::Action(*form, action)->trigger();
        EXPECT_TRUE(ran);
    }
};

TEST_P(TextBoxPasteTest, IntoTheDiary) {
    InModalDialog("ActionEventDiary", [this](QWidget& diary) {
        auto* text = test::Control<QPlainTextEdit>(diary, "Diary");
        EXPECT_NE(dynamic_cast<TextBox*>(text), nullptr) << "the program's own text box";
        ExpectPasteInto(text);
        // a changed diary asks before it is left unsaved
        if (!text->toPlainText().isEmpty())
            responder.Expect(platform::MessageAnswer::Yes);
    });
}

TEST_P(TextBoxPasteTest, IntoTheCalendarMonthMemo) {
    test::Action(*form, "ActionView4")->trigger();
    QApplication::processEvents();
    auto* memo = test::Control<QPlainTextEdit>(*form, "CalMemo");
    EXPECT_NE(dynamic_cast<TextBox*>(memo), nullptr) << "the program's own text box";
    ExpectPasteInto(memo);
}

TEST_P(TextBoxPasteTest, IntoTheInputPanelMemo) {
    ExpectPasteInto(test::Control<QLineEdit>(*form, "EditMemo"));
}

TEST_P(TextBoxPasteTest, IntoAGridEditor) {
    Grid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    grid.resize(300, 120);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ExpectPasteInto(grid.ShowEditor(1, 1, {}, {}));
}

INSTANTIATE_TEST_SUITE_P(
    EveryGesture, TextBoxPasteTest,
    ::testing::Values(PasteCase{Clipboard::Cleared, Gesture::CtrlV},
                      PasteCase{Clipboard::Cleared, Gesture::ShiftInsert},
                      PasteCase{Clipboard::Cleared, Gesture::MiddleClick},
                      PasteCase{Clipboard::WithoutFormats, Gesture::CtrlV},
                      PasteCase{Clipboard::WithoutFormats, Gesture::ShiftInsert},
                      PasteCase{Clipboard::WithoutFormats, Gesture::MiddleClick},
                      PasteCase{Clipboard::WithText, Gesture::CtrlV},
                      PasteCase{Clipboard::WithText, Gesture::MiddleClick}),
    CaseName);

} // namespace
} // namespace zl
