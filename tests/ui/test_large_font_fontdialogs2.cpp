// The book's list and settings dialogs, the statement import and the print
// dialogs at the small (小) and the large (大) font: each takes the chosen font
// and shows every caption, button and field whole, none over another and the
// window on a 1366×768 screen.
#include "lib/PrintLayout.h"
#include "tests/ui/WindowWithBook.h"
#include "ui/dialogs/AccountDialogs.h"
#include "ui/dialogs/BookSettingsDialog.h"
#include "ui/dialogs/ConversionRuleEditor.h"
#include "ui/dialogs/ConversionRuleList.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/FixedChargesDialog.h"
#include "ui/dialogs/InstitutionSettingsDialog.h"
#include "ui/dialogs/PasswordPrompt.h"
#include "ui/dialogs/PasswordSettingsDialog.h"
#include "ui/dialogs/PrintSettingsDialog.h"
#include "ui/dialogs/ShopAccountTagPicker.h"
#include "ui/dialogs/ShopListDialog.h"
#include "ui/dialogs/StatementImportDialog.h"
#include "ui/dialogs/SystemSettingsDialog.h"
#include "ui/widgets/FittedText.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPrinter>
#include <QScreen>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace zl {
namespace {

const QSize kScreen(1366, 768);

// What the user would call cut or squeezed: a control smaller than its
// text asks, or one reaching out of its parent.
std::string FaultOf(const QWidget& control) {
    const QSize has = control.size();
    QSize needs;
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        if (label->text().isEmpty() || label->pixmap().cacheKey() != 0)
            return {};
        needs =
            label->wordWrap() ? QSize(0, label->heightForWidth(has.width())) : label->sizeHint();
    } else if (qobject_cast<const QAbstractButton*>(&control) != nullptr ||
               qobject_cast<const QComboBox*>(&control) != nullptr) {
        needs = control.minimumSizeHint();
    } else if (qobject_cast<const QLineEdit*>(&control) != nullptr) {
        needs = QSize(0, control.minimumSizeHint().height());
    } else {
        return {};
    }
    std::string fault;
    if (has.width() < needs.width() || has.height() < needs.height())
        fault = "squeezed";
    const QWidget* parent = control.parentWidget();
    if (parent != nullptr && !parent->isWindow() && !parent->rect().contains(control.geometry()))
        fault += " out of its parent";
    return fault;
}

// Every shown control's fault, named by its form name or text.
std::vector<std::string> Faults(const QWidget& dialog) {
    std::vector<std::string> faults;
    for (const QWidget* control : dialog.findChildren<QWidget*>()) {
        if (!control->isVisibleTo(&dialog) || control->window() != &dialog)
            continue;
        // A spin box's own edit is framed and sized by the spin box.
        if (qobject_cast<const QAbstractSpinBox*>(control->parentWidget()) != nullptr)
            continue;
        const std::string fault = FaultOf(*control);
        if (fault.empty())
            continue;
        QString name = control->objectName();
        if (const auto* label = qobject_cast<const QLabel*>(control))
            name += QLatin1Char(' ') + label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            name += QLatin1Char(' ') + button->text();
        faults.push_back(name.toStdString() + ": " + fault + " " +
                         std::to_string(control->width()) + "x" +
                         std::to_string(control->height()));
    }
    const QSize window = dialog.frameGeometry().size();
    if (window.width() > kScreen.width() || window.height() > kScreen.height())
        faults.push_back("the window is larger than the screen");
    return faults;
}

struct FontSize {
    const char* button;
    int points;
};
const FontSize kSmall{"SpBtnFon1", 9};
const FontSize kLarge{"SpBtnFon3", 12};

class DialogsAtFontSizeTest : public test::WindowWithBookTest,
                              public ::testing::WithParamInterface<FontSize> {
protected:
    void SetUp() override {
        WindowWithBookTest::SetUp();
        QTest::mouseClick(test::Control<QToolButton>(*form, GetParam().button), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(form->font().pointSize(), GetParam().points);
    }
    // Shows the dialog as its command does, looks at it and saves a picture.
    void Look(QDialog& dialog, const char* name) {
        dialog.show();
        QApplication::processEvents();
        QApplication::processEvents();
        for (const std::string& fault : Faults(dialog))
            ADD_FAILURE() << name << " " << GetParam().points << "pt: " << fault;
        const std::string shot =
            std::string("font-") + std::to_string(GetParam().points) + "pt-" + name + ".png";
        SaveShot(dialog, shot.c_str());
        dialog.close();
    }
    // The dialog made as its command makes it, with the window's font.
    template <typename Dialog, typename... Made> void LookAt(const char* name, Made&&... made) {
        Dialog dialog(std::forward<Made>(made)...);
        dialog.setFont(form->font());
        Look(dialog, name);
    }
};

TEST_P(DialogsAtFontSizeTest, EveryDialogShowsItsControlsWhole) {
    dzCARGO& book = Book();
    QWidget* owner = form.get();
    LookAt<TSetFixedChargeForm>("fixed-charges", book, owner);
    LookAt<TAccountListForm>("accounts", book, owner);
    LookAt<TEditAccountForm>("account-editor", book, owner);
    LookAt<TConvAccountForm>("move-account", book, Account(0), owner);
    LookAt<TShowAccountForm>("balances", book, owner);
    LookAt<TSetShopForm>("shops", book, owner);
    LookAt<TSelectNoteForm>("shop-picker", book, 70, 0, true, owner);
    LookAt<TSelectNoteForm>("tag-picker", book, 73, 0, true, owner);
    LookAt<TSettingForm>("book-settings", book, BookSettingsPage::General, owner);
    LookAt<TNetBankForm>("statement-import", book, owner);
    LookAt<TEditWebBankForm>("institution", book, nullptr, owner);
    LookAt<TConvGoodsForm>("conversion-rules", book, owner);
    LookAt<TXcngGoodsForm>("conversion-rule", owner);
    LookAt<TSetPassWordForm>("password-settings", book, owner);
    LookAt<TGetPassWordForm>("password-prompt", owner);
    SystemSettingsServices services;
    services.font = form->font();
    LookAt<TSysSettingsForm>("system-settings", SystemSettingsValues{}, services, owner);
    QPrinter printer;
    LookAt<TSetPrintForm>("print-settings", PrintLayout{}, printer, owner);
}

// The card's remark (its debit account and days) is drawn at the list's
// font, not shrunk into a column the font outgrew; the window widens for it.
TEST_P(DialogsAtFontSizeTest, TheAccountListShowsEachRemarkAtTheListsFont) {
    TAccountListForm list(Book(), form.get());
    list.setFont(form->font());
    list.show();
    QApplication::processEvents();
    auto* grid = test::Control<Grid>(list, "Grid");
    int remarks = 0;
    for (int row = 1; row < grid->RowCount(); ++row) {
        const QString remark = grid->Text(4, row);
        if (remark.isEmpty())
            continue;
        ++remarks;
        EXPECT_GE(grid->ColWidth(4), grid->fontMetrics().horizontalAdvance(remark))
            << remark.toStdString();
    }
    EXPECT_GT(remarks, 0);
    int columns = 0;
    for (int col = 0; col < 5; ++col)
        columns += grid->ColWidth(col);
    // The columns fit, unless the window already stands as wide as the
    // screen lets it (the test's screen is narrower than a real one).
    const int widest = list.screen()->availableGeometry().width() - 32;
    if (list.width() < widest) {
        EXPECT_LE(columns, grid->viewport()->width());
    }
    EXPECT_LE(list.frameGeometry().width(), kScreen.width());
}

// The number's header and every kind (クレジット, 電子マネー) are drawn at the
// list's font: a cell loses 4 pixels on each side to its insets (2 off the
// grid's lines, 2 of the fitted text) before the text is fitted.
TEST_P(DialogsAtFontSizeTest, TheAccountListDrawsItsNumberAndKindsUnshrunk) {
    TAccountListForm list(Book(), form.get());
    list.setFont(form->font());
    list.show();
    QApplication::processEvents();
    auto* grid = test::Control<Grid>(list, "Grid");
    const QFontMetrics metrics(grid->font());
    const auto fitted = [&](int col, int row) {
        const QString text = grid->Text(col, row);
        const int pixels = QFontInfo(grid->font()).pixelSize();
        return FitTextToCell(metrics.horizontalAdvance(text), pixels, grid->ColWidth(col) - 8,
                             grid->RowHeight(row), [](int) { return 0; })
            .kind;
    };
    EXPECT_EQ(fitted(0, 0), FittedLayout::Kind::AsIs) << "番号";
    int kinds = 0;
    for (int row = 1; row < grid->RowCount(); ++row) {
        if (grid->Text(2, row).isEmpty())
            continue;
        ++kinds;
        EXPECT_EQ(fitted(2, row), FittedLayout::Kind::AsIs) << grid->Text(2, row).toStdString();
    }
    EXPECT_GT(kinds, 0);
}

// The rule editor shows its grey prompt whole while no item is chosen, and
// the label of either mode stands inside the window's margins.
TEST_P(DialogsAtFontSizeTest, TheRuleEditorShowsItsPromptAndEitherLabelWhole) {
    TXcngGoodsForm editor(form.get());
    editor.setFont(form->font());
    editor.show();
    QApplication::processEvents();
    auto* prompt = test::Control<QLineEdit>(editor, "XcngGoods");
    const QString shown = prompt->text();
    EXPECT_EQ(shown, QStringLiteral("(右のボタンで品名を選択してください)"));
    // With the cursor at its end, a field too narrow scrolls the beginning
    // of the text out of sight.
    prompt->setCursorPosition(static_cast<int>(shown.size()));
    EXPECT_EQ(prompt->cursorPositionAt(QPoint(4, prompt->height() / 2)), 0) << prompt->width();
    auto* mode = test::Control<QComboBox>(editor, "ModeCombo");
    auto* label = test::Control<QLabel>(editor, "LblWord");
    const QRect inside = editor.rect().marginsRemoved(editor.layout()->contentsMargins());
    for (const int index : {1, 0}) {
        mode->setCurrentIndex(index);
        emit mode->activated(index);
        QApplication::processEvents();
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->width(), label->sizeHint().width());
        EXPECT_LE(label->geometry().right(), inside.right());
    }
    SaveShot(editor, (std::to_string(GetParam().points) + "pt-conversion-rule-prompt.png").c_str());
}

// Qt's file dialog, as every question for a file shows it: the places
// beside the list (コンピュータ, home) are named whole at the window's font.
TEST_P(DialogsAtFontSizeTest, TheFileDialogNamesItsPlacesWhole) {
    QFileDialog files(form.get(), QStringLiteral("名前を付けて保存"));
    ListInProgramWords(files);
    files.show();
    QApplication::processEvents();
    auto* places = files.findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_NE(places, nullptr);
    ASSERT_GT(places->model()->rowCount(), 0);
    for (int row = 0; row < places->model()->rowCount(); ++row) {
        const QModelIndex place = places->model()->index(row, 0);
        EXPECT_LE(places->visualRect(place).right(), places->viewport()->width())
            << place.data().toString().toStdString();
    }
    EXPECT_LE(files.frameGeometry().width(), kScreen.width());
    SaveShot(files, (std::to_string(GetParam().points) + "pt-file-dialog.png").c_str());
}

INSTANTIATE_TEST_SUITE_P(BothEnds, DialogsAtFontSizeTest, ::testing::Values(kSmall, kLarge),
                         [](const auto& info) { return std::to_string(info.param.points) + "pt"; });

} // namespace
} // namespace zl
