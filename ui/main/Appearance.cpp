#include "ui/main/Appearance.h"
#include "ui/main/Startup.h"

#include "store/book/dzCargo.h"
#include "ui/dialogs/MCalender.h"
#include "ui/main/dzMain.h"
#include "ui/pages/Page.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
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

void ApplyViewSwitches(TWTallvaneForm& form, const ViewSettings& view) {
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, view.showHints != 0);
    form.setProperty("showHints", view.showHints != 0);
    form.ActionViewMonth->setChecked(view.monthView != 0);
    auto* layout = qobject_cast<QVBoxLayout*>(form.centralWidget()->layout());
    const bool atBottom = (view.menuBarPosition & 0x0F) > 1;
    layout->removeWidget(form.PnlMenuBar);
    layout->insertWidget(atBottom ? layout->count() : 0, form.PnlMenuBar);
    if ((view.showIndicator & 0x0F) != 0) {
        form.PnlWatch->show();
        const int barHeight = (form.PnlWatch->height() - 1) / 2;
        form.PnlwBar0->setFixedHeight(barHeight);
        form.PnlwBar1->setFixedHeight(barHeight);
        form.UpdateWatchPanel();
    } else {
        form.PnlWatch->hide();
    }
}

void ApplyWindowColors(TWTallvaneForm& form, const ColorScheme& c) {
    for (QLabel* bar : {form.wBar0, form.wBar1}) {
        SetBackground(bar, c[2]);
        bar->setStyleSheet(
            QStringLiteral("border: 1px solid %1;").arg(ColorFromTColor(c[1]).name()));
    }
    for (QWidget* panel :
         {static_cast<QWidget*>(form.PnlwBar0), static_cast<QWidget*>(form.PnlwBar1)})
        panel->update();
}

void ApplyWindowFonts(TWTallvaneForm& form) {
    const QFont f = form.font();
    form.PnlCalender->setFrameShape(QFrame::NoFrame);
    form.PnlCalender->setFont(WithSize(f, 14));
    form.SpBtnNowDay->setFont(WithSize(f, 15));
    form.PnlToday->setFont(WithSize(f, 10));
    QToolTip::setFont(f);
}

} // namespace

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
    const double ratio = form.screen() != nullptr ? form.screen()->devicePixelRatio() : 1.0;
    SetLayoutUnits(LayoutUnitsForPixelRatio(ratio));
    form.PnlFontSizeClick();
    if (dzCARGO* book = CurrentBook())
        ApplyViewSwitches(form, book->GetViewSettings());
    ApplyWindowColors(form, current);
    ApplyWindowFonts(form);
    const QFont f = form.font();
    for (Page* page : form.Pages())
        page->ApplyAppearance(current, f);
    TMDateForm& picker = MDateForm();
    picker.setFont(f);
    for (QWidget* w : form.findChildren<QWidget*>())
        w->update();
}

void TWTallvaneForm::PnlFontSizeClick() {
    // The one font choice: read at start-up, set by the size buttons and
    // the system settings, written at the end of the run.
    const UserSettings& chosen = Process().settings;
    if (chosen.FontSize != 0) {
        QFont f = font();
        if (!chosen.FontName.empty() && chosen.FontName != u"0")
            f.setFamily(QString::fromStdU16String(chosen.FontName));
        f.setPointSize(chosen.FontSize);
        setFont(f);
    }
    QApplication::setFont(font());
    QApplication::setFont(font(), "QMenu");
    MainMenuBar->setFont(font());
    SetBackground(PnlFontSize, CurrentColorScheme()[kSchemeOddRow]);
    const QFont small = WithSize(font(), 8);
    PnlFontSize->setFont(small);
    if (MarkedSizeButton != nullptr) {
        MarkedSizeButton->setChecked(false);
        MarkedSizeButton->setAutoRaise(true);
        MarkedSizeButton->setFont(small);
        MarkedSizeButton->setPalette(PnlFontSize->palette());
    }
    QToolButton* const buttons[] = {SpBtnFon1, SpBtnFon2, SpBtnFon3};
    MarkedSizeButton = buttons[SizeButtonForFontSize(font().pointSize()) - 1];
    MarkedSizeButton->setChecked(true);
    MarkedSizeButton->setAutoRaise(false);
    QFont bold = small;
    bold.setBold(true);
    MarkedSizeButton->setFont(bold);
    SetTextColor(MarkedSizeButton, 0xFF0000);
}

} // namespace zl
