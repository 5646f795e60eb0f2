#include "ui/main/PrintCommands.h"

#include "lib/AppUtils.h"
#include "print/CashBookReports.h"
#include "print/MCanvas.h"
#include "store/book/dzCargo.h"
#include "ui/dialogs/PrintImage.h"
#include "ui/dialogs/PrintJob.h"
#include "ui/dialogs/SetPrintFacter.h"
#include "ui/main/Startup.h"
#include "ui/pages/TablesPage.h"

#include <QString>

namespace zl {
namespace {

constexpr char16_t kNothingToPrint[] = u"表示している内容は印刷できません。";

} // namespace

bool PagePrints(PrintSource::PageKind page) {
    return page != PrintSource::PageKind::Other;
}

std::u16string PrintJobTitle(const PrintSource& source, const dzCARGO& book) {
    switch (source.page) {
    case PrintSource::PageKind::Entry:
        return u"日別出納簿";
    case PrintSource::PageKind::Tables:
        if (source.listMode == TablesPage::kAccountMode)
            return u"口座別出納簿";
        if (source.listMode == TablesPage::kDailyMode ||
            source.listMode == TablesPage::kSixMonthMode) {
            const ViewSettings& view = book.GetViewSettings();
            const int monthIndex =
                FiscalMonthIndex(book.CurrentDate(), view.fiscalStartMonth, view.closingDay);
            return std::u16string(HalfYearName(monthIndex, view.halfYearNames)) + u"収支一覧表";
        }
        if (source.listMode == TablesPage::kTwelveMonthMode)
            return u"年間月収支一覧表";
        break;
    case PrintSource::PageKind::Calendar:
        if (source.monthCalendar) {
            const std::u16string month =
                QString::number(DateMonth(book.CurrentDate())).toStdU16String();
            return month + u"月カレンダー";
        }
        return u"６ヶ月カレンダー";
    case PrintSource::PageKind::Other:
        break;
    }
    return u"印刷中";
}

Report ReportOf(const PrintSource& source, dzCARGO& book) {
    Report report{PrintJobTitle(source, book), {}};
    if (source.page == PrintSource::PageKind::Entry) {
        report.paint = DailyCashBookReport(book).paint;
    } else if (source.page == PrintSource::PageKind::Tables &&
               source.listMode == TablesPage::kAccountMode) {
        report.paint = AccountCashBookReport(book, source.tablesMonth).paint;
    }
    // The summary tables and the calendars have no report of their own yet.
    return report;
}

PrintCommands::PrintCommands(QWidget& form, std::function<PrintSource()> source)
    : form_(form), source_(std::move(source)) {}

std::optional<Report> PrintCommands::PrintableReport() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return std::nullopt;
    Report report = ReportOf(source_(), *book);
    if (!report.paint) {
        // An empty page would come out of the printer and be told as printed.
        ShowMessageBox(kNothingToPrint, nullptr, kMessageInfo);
        return std::nullopt;
    }
    return report;
}

void PrintCommands::ActionPrintExecute() {
    if (std::optional<Report> report = PrintableReport())
        RunPrintJob(&form_, *report);
}

void PrintCommands::ActionPrintPreViewExecute() {
    if (std::optional<Report> report = PrintableReport())
        ShowPrintPreview(&form_, *report);
}

void PrintCommands::ActionPrintSettingsExecute() {
    ShowPrintSettings(&form_);
}

void PrintCommands::RenderPrintPage() {
    dzCARGO* book = CurrentBook();
    if (book == nullptr)
        return;
    if (const Report report = ReportOf(source_(), *book); report.paint)
        report.paint(ReportCanvas());
}

} // namespace zl
