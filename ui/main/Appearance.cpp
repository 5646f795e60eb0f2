#include "ui/main/Appearance.h"
#include "ui/main/Startup.h"

#include "store/dzCargo.h"
#include "ui/dialogs/MCalender.h"
#include "ui/main/Grid.h"
#include "ui/main/GridFit.h"
#include "ui/main/dzMain.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zl {
namespace {

constexpr std::array<TColor, 16> kChartPalette = {
    0x29BE73, 0xCC9BF9, 0xDDD99A, 0x3FF2FF, 0xA650F5, 0x0A1AFE, 0x64B24D, 0x008CFF,
    0x72CCFE, 0xA0B35A, 0x795BF8, 0xB2722D, 0xA25318, 0x1CC37F, 0x0017BF, 0x795BF8};

constexpr std::array<TColor, 4> kSeasonColors = {0xAC5CF5, 0xFF3030, 0x0078EB, 0x6E6E6E};

const char16_t* const kStartupFonts[] = {u"メイリオ", u"Meiryo UI", u"Calibri"};
// Japanese interface fonts found on Linux desktops, best first.
const char16_t* const kJapaneseFonts[] = {u"Noto Sans CJK JP", u"Noto Sans JP", u"IPAGothic",
                                          u"IPAPGothic",       u"IPAexGothic",  u"TakaoPGothic",
                                          u"VL PGothic"};

QString Q(const char16_t* text) {
    return QString::fromUtf16(text);
}

LayoutUnits& Units() {
    static LayoutUnits units;
    return units;
}

void SetBackground(QWidget* widget, TColor color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ColorFromTColor(color));
    palette.setColor(QPalette::Base, ColorFromTColor(color));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void SetTextColor(QWidget* widget, TColor color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, ColorFromTColor(color));
    palette.setColor(QPalette::ButtonText, ColorFromTColor(color));
    widget->setPalette(palette);
}

QFont WithSize(QFont font, int points) {
    font.setPointSize(points);
    return font;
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

void ApplySchemeColors(TWTallvaneForm& form, const ColorScheme& c) {
    for (QWidget* w :
         {static_cast<QWidget*>(form.InputPanel), static_cast<QWidget*>(form.sInputPanel),
          static_cast<QWidget*>(form.tvPanel), static_cast<QWidget*>(form.PnlrTop),
          static_cast<QWidget*>(form.BudgetPanel)})
        SetBackground(w, c[10]);
    SetBackground(form.PnlrBtm, c[1]);
    SetBackground(form.PnlSetSum, c[12]);
    for (Grid* grid : {form.ItemGrid})
        SetBackground(grid, c[12]);
    for (Grid* grid : {form.AccountGrid, form.rGoodsGrid, form.ItmGrid, form.GoodsGrid})
        SetBackground(grid, c[13]);
    for (QWidget* w : {static_cast<QWidget*>(form.ViewGrid), static_cast<QWidget*>(form.BgtGrid),
                       static_cast<QWidget*>(form.ListSelBox)})
        SetBackground(w, c[2]);
    for (QLabel* bar : {form.wBar0, form.wBar1}) {
        SetBackground(bar, c[2]);
        bar->setStyleSheet(
            QStringLiteral("border: 1px solid %1;").arg(ColorFromTColor(c[1]).name()));
    }
    for (QWidget* panel :
         {static_cast<QWidget*>(form.PnlwBar0), static_cast<QWidget*>(form.PnlwBar1)})
        panel->update();
}

void ApplyFonts(TWTallvaneForm& form) {
    const QFont f = form.font();
    const LayoutUnits& units = CurrentLayoutUnits();
    form.PnlCalender->setFrameShape(QFrame::NoFrame);
    form.PnlCalender->setFont(WithSize(f, 14));
    form.SpBtnNowDay->setFont(WithSize(f, 15));
    form.PnlToday->setFont(WithSize(f, 10));
    for (Grid* grid :
         {form.sInputGrid, form.ItmGrid, form.GoodsGrid, form.TotalGrid, form.ItemGrid,
          form.AccountGrid, form.rGoodsGrid, form.rInputGrid, form.ViewGrid, form.ListGrid,
          form.CalGrid, form.SelectShopingGrid, form.ShopingListGrid, form.BgtGrid})
        grid->setFont(f);
    form.PnlSpeed->setFont(WithSize(f, 9));
    form.BtnSum->setFont(WithSize(f, std::min(f.pointSize(), 10)));
    form.InputPanel->setFont(WithSize(f, 11));
    QFont notice = WithSize(f, 10);
    notice.setUnderline(true);
    form.LblMes0->setFont(notice);
    SetTextColor(form.LblMes0, 0xFF0000);
    for (QLineEdit* edit : {form.EditGoods, form.EditMoney, form.EditValue})
        SetControlFont(edit, form.InputPanel->font());
    SetControlFont(form.EditMemo, f);
    form.InputSearchBtn->setFixedHeight(form.EditGoods->sizeHint().height() + 2);
    for (QWidget* w : {static_cast<QWidget*>(form.SpBtn11), static_cast<QWidget*>(form.SpBtn12),
                       static_cast<QWidget*>(form.SpBtn13), static_cast<QWidget*>(form.BtnList),
                       static_cast<QWidget*>(form.BtnFind), static_cast<QWidget*>(form.BtnGroup)})
        w->setFont(f);
    form.PnlListTitle->setFont(WithSize(f, f.pointSize() + 4));
    QFont find = form.BtnNewFind->font();
    find.setPixelSize(std::max(1, form.EditFind->sizeHint().height() - units.rowPadding));
    form.EditFind->setFont(find);
    form.LinkFind->setFont(WithSize(f, 9));
    const int itemHeight = SelectionItemHeight(f);
    for (int i = 0; i < form.ListSelBox->count(); ++i)
        form.ListSelBox->item(i)->setSizeHint(QSize(0, itemHeight));
    form.ListSelBox->setProperty("itemHeight", itemHeight);
    if (QChart* chart = form.Chart1->chart()) {
        chart->setTitleFont(WithSize(f, f.pointSize() + 2));
        QFont legend = chart->legend()->font();
        legend.setFamily(f.family());
        chart->legend()->setFont(legend);
    }
    if (QChart* chart = form.Chart2->chart()) {
        chart->setTitleFont(f);
        QFont legend = chart->legend()->font();
        legend.setFamily(f.family());
        legend.setPointSize(BreakdownLegendPointSize(f.pointSize()));
        chart->legend()->setFont(legend);
    }
    SetBackground(form.CalMemo, 0xF7F7F7);
    form.BudgetPanel->setFont(WithSize(f, std::min(f.pointSize(), 10)));
    form.AddListSpBtn->setFont(WithSize(f, 10));
    form.SpBtnNewList->setFont(WithSize(f, 10));
    form.ItemNameCngBtn->setFixedHeight(form.EditNodeName->sizeHint().height() + 2);
    const std::pair<QLabel*, TColor> legends[] = {
        {form.Label6, 0xFF00FF}, {form.Label15, 0xFF0000}, {form.Label12, 0x008000}};
    for (const auto& [label, color] : legends) {
        label->setFont(f);
        SetTextColor(label, color);
    }
    QToolTip::setFont(f);
    SetBackground(form.EditText, 0xF8F8F8);
}

} // namespace

const std::array<TColor, 16>& ChartPalette() {
    return kChartPalette;
}

TColor SeasonColorOfMonth(int month) {
    int shifted = month - 2;
    if (shifted < 0)
        shifted = 11;
    return kSeasonColors[static_cast<std::size_t>(shifted / 3)];
}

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

LayoutUnits LayoutUnitsForPixelRatio(double devicePixelRatio) {
    LayoutUnits units;
    units.glyphSize = static_cast<int>(16 * devicePixelRatio);
    if (units.glyphSize <= 0)
        units.glyphSize = 16;
    units.rowPadding = static_cast<int>(units.glyphSize * 0.4 + 0.5) + 2;
    return units;
}

const LayoutUnits& CurrentLayoutUnits() {
    return Units();
}
void SetLayoutUnits(const LayoutUnits& units) {
    Units() = units;
}

int SizeButtonForFontSize(int pointSize) {
    if (pointSize == 9)
        return 1;
    if (pointSize == 10 || pointSize == 11)
        return 2;
    return 3;
}

int FontHeightOf(const QFont& font) {
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    return -static_cast<int>(std::lround(font.pointSizeF() * 96.0 / 72.0));
}

int SelectionItemHeight(const QFont& font) {
    return std::abs(FontHeightOf(font)) + 17;
}

int BreakdownLegendPointSize(int formPointSize) {
    return std::max(formPointSize - 2, 9);
}

void InitColorSchemes(TWTallvaneForm& form) {
    form.LblChExplain->setText(
        Q(u"※操作説明\n　[凡例をクリック]\n・内訳グラフを表示します。\n　[グラフをクリック]"
          u"\n・金額を表示します。\n　[グラフをダブルクリック]\n・内訳グラフを表示します。"));
    ApplyAppearance(form, 0);
    const char16_t* const daily[] = {u"日付", u"費目", u"品名", u"金額", u"口座", u"お店", u"メモ"};
    for (int c = 0; c < 7; ++c)
        form.sInputGrid->SetText(c, 0, Q(daily[c]));
    const char16_t* const receipt[] = {u"番号", u"費目", u"品名", u"金額", u"メモ", u"タグ"};
    for (int c = 0; c < 6; ++c)
        form.rInputGrid->SetText(c, 0, Q(receipt[c]));
}

void ApplyAppearance(TWTallvaneForm& form, int scheme) {
    ChooseColorScheme(scheme);
    const ColorScheme& current = CurrentColorScheme();
    const double ratio = form.screen() != nullptr ? form.screen()->devicePixelRatio() : 1.0;
    SetLayoutUnits(LayoutUnitsForPixelRatio(ratio));
    form.PnlFontSizeClick();
    if (dzCARGO* book = CurrentBook())
        ApplyViewSwitches(form, book->GetViewSettings());
    ApplySchemeColors(form, current);
    ApplyFonts(form);
    const QFont f = form.font();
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
