/*
 * Picks the start-up font and applies a colour scheme, the layout units and the kept font choice
 * to the main window. ApplyAppearance runs the steps in order: it selects the scheme, applies the
 * screen's layout units and settles the fonts through PnlFontSizeClick. It then sets the window's
 * colours and view switches, each page and the date picker, and repaints every child widget. The
 * user's font choice lives in the process settings, and KeptFont reads it. PnlFontSizeClick keeps
 * markedSizeButton_ between calls so that the previous size mark can be undone.
 */
#include "ui/main/Appearance.h"
#include "ui/main/Startup.h"

#include "store/book/dzCargo.h"
#include "ui/dialogs/DatePicker.h"
#include "ui/main/MainWindow.h"
#include "ui/pages/Page.h"
#include "ui/widgets/ImageCollection.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace zl {
namespace {

const char16_t* const kStartupFonts[] = {u"メイリオ", u"Meiryo UI", u"Calibri"};
// Japanese interface fonts found on Linux desktops, best first.
const char16_t* const kJapaneseFonts[] = {u"Noto Sans CJK JP", u"Noto Sans JP", u"IPAGothic",
                                          u"IPAPGothic",       u"IPAexGothic",  u"TakaoPGothic",
                                          u"VL PGothic"};

QString Q(const char16_t* text) {
    return QString::fromUtf16(text);
}

} // namespace

// Names are matched case-insensitively, the start-up list before the Japanese list, so an earlier
// name wins. Failing both, the first family supporting Japanese writing is taken, and last the
// application font's own family.
QString StartupFontFamily() {
    const QStringList installed = QFontDatabase::families();
    for (const char16_t* name : kStartupFonts)
        if (installed.contains(Q(name), Qt::CaseInsensitive))
            return Q(name);
    for (const char16_t* name : kJapaneseFonts)
        if (installed.contains(Q(name), Qt::CaseInsensitive))
            return Q(name);
    for (const QString& family : installed)
        if (QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese))
            return family;
    return QApplication::font().family();
}

// For example 9 gives 1, 10 or 11 give 2, and any other size, 8 or 12 alike, gives 3; the result
// is a 1-based index into the three size buttons.
int SizeButtonForFontSize(int pointSize) {
    if (pointSize == 9)
        return 1;
    if (pointSize == 10 || pointSize == 11)
        return 2;
    return 3;
}

void InitColorSchemes(TWTallvaneForm& form) {
    ApplyAppearance(form, 0);
}

void ApplyAppearance(TWTallvaneForm& form, int scheme) {
    ChooseColorScheme(scheme);
    const ColorScheme& current = CurrentColorScheme();
    // A window not yet placed on a screen is laid out at ratio 1.0.
    const double ratio = form.screen() != nullptr ? form.screen()->devicePixelRatio() : 1.0;
    ApplyLayoutUnits(form, LayoutUnitsForPixelRatio(ratio));
    // The font choice is settled before the window's colours and the pages, since those read
    // form.font() for their own sizes.
    form.PnlFontSizeClick();
    dzCARGO* book = CurrentBook();
    form.ApplyWindowAppearance(current, book != nullptr ? &book->GetViewSettings() : nullptr);
    const QFont f = form.font();
    for (Page* page : form.Pages())
        page->ApplyAppearance(current, f);
    TMDateForm& picker = MDateForm();
    picker.setFont(f);
    for (QWidget* w : form.findChildren<QWidget*>())
        w->update();
}

void ApplyLayoutUnits(TWTallvaneForm& form, const LayoutUnits& units) {
    SetLayoutUnits(units);
    // The image lists are refitted before the window sizes its glyphs, because SizeButtonGlyphs
    // reads the main list's new size.
    TImageForm::FitToLayoutUnits(units);
    form.SizeButtonGlyphs(units);
}

void TWTallvaneForm::SizeButtonGlyphs(const LayoutUnits& units) {
    const int small = TImageForm::Instance().List(ImageListId::MainImgListMain16).size;
    mainToolBar_->setIconSize(QSize(small, small));
    goTodayButton_->setIconSize(TodayLampSize(units));
}

void TWTallvaneForm::ApplyWindowAppearance(const ColorScheme& scheme, const ViewSettings* view) {
    if (view != nullptr)
        ApplyViewSwitches(*view);
    for (QLabel* bar : {watchBar0_, watchBar1_}) {
        SetBackground(bar, scheme[2]);
        bar->setStyleSheet(
            QStringLiteral("border: 1px solid %1;").arg(ColorFromTColor(scheme[1]).name()));
    }
    for (QWidget* panel :
         {static_cast<QWidget*>(watchBarPanel0_), static_cast<QWidget*>(watchBarPanel1_)})
        panel->update();
    const QFont f = font();
    dateNavigation_->setFrameShape(QFrame::NoFrame);
    dateNavigation_->setFont(WithSize(f, 14));
    currentDateButton_->setFont(WithSize(f, 15));
    todayLabel_->setFont(WithSize(f, 10));
    QToolTip::setFont(f);
}

void TWTallvaneForm::ApplyViewSwitches(const ViewSettings& view) {
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, view.showHints != 0);
    setProperty("showHints", view.showHints != 0);
    SetMonthViewChecked(view.monthView != 0);
    auto* layout = qobject_cast<QVBoxLayout*>(centralWidget()->layout());
    // Only the low four bits count: 0x02 puts the menu panel last, 0x11 keeps it first.
    const bool atBottom = (view.menuBarPosition & 0x0F) > 1;
    layout->removeWidget(menuBarPanel_);
    layout->insertWidget(atBottom ? layout->count() : 0, menuBarPanel_);
    if ((view.showIndicator & 0x0F) != 0) {
        watchPanel_->show();
        // The two bars share the panel's height less one pixel, rounded down: a panel 41 high
        // gives bars of 20.
        const int barHeight = (watchPanel_->height() - 1) / 2;
        watchBarPanel0_->setFixedHeight(barHeight);
        watchBarPanel1_->setFixedHeight(barHeight);
        UpdateWatchPanel();
    } else {
        watchPanel_->hide();
    }
}

QFont KeptFont(QFont base) {
    const UserSettings& chosen = Process().settings;
    // A size of 0 means nothing was chosen, and the kept family is then ignored as well.
    if (chosen.FontSize == 0)
        return base;
    // An empty name or the name "0" keeps the base family while the chosen size is still applied.
    if (!chosen.FontName.empty() && chosen.FontName != u"0")
        base.setFamily(QString::fromStdU16String(chosen.FontName));
    base.setPointSize(chosen.FontSize);
    return base;
}

void TWTallvaneForm::PnlFontSizeClick() {
    // The one font choice: read at start-up, set by the size buttons and
    // the system settings, written at the end of the run.
    if (Process().settings.FontSize != 0)
        setFont(KeptFont(font()));
    QApplication::setFont(font());
    QApplication::setFont(font(), "QMenu");
    menuBar_->setFont(font());
    SetBackground(fontSizePanel_, CurrentColorScheme()[kSchemeOddRow]);
    const QFont small = WithSize(font(), 8);
    fontSizePanel_->setFont(small);
    // The button marked last time goes back to the plain look before the current size's button is
    // marked.
    if (markedSizeButton_ != nullptr) {
        markedSizeButton_->setChecked(false);
        markedSizeButton_->setAutoRaise(true);
        markedSizeButton_->setFont(small);
        markedSizeButton_->setPalette(fontSizePanel_->palette());
    }
    QToolButton* const buttons[] = {smallFontButton_, mediumFontButton_, largeFontButton_};
    // A point size of 11 marks the middle button; a font sized in pixels reports -1 and so marks
    // the large one.
    markedSizeButton_ = buttons[SizeButtonForFontSize(font().pointSize()) - 1];
    markedSizeButton_->setChecked(true);
    markedSizeButton_->setAutoRaise(false);
    QFont bold = small;
    bold.setBold(true);
    markedSizeButton_->setFont(bold);
    SetTextColor(markedSizeButton_, 0xFF0000);
}

} // namespace zl
