#pragma once

#include "lib/PrintLayout.h"
#include "print/PrintJob.h"
#include "print/PrinterSetup.h"
#include "tests/print/CashBookFixture.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace zl::test {

// A PDF printer on the paper, as the print dialog leaves it when the user
// prints to a file.
inline void UsePdf(QPrinter& printer, const QString& path, QPageSize::PageSizeId paper,
                   QPageLayout::Orientation orientation = QPageLayout::Portrait) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(paper));
    printer.setPageOrientation(orientation);
}

// The output of a poppler tool; empty when it did not run.
inline QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of one page (from 1) as pdftotext -layout lays it out.
inline QString PageText(const QString& pdf, int page) {
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                    QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
}

// A field of pdfinfo ("Pages", "Page size").
inline QString PdfInfo(const QString& pdf, const QString& field) {
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(u'\n')) {
        if (line.startsWith(field + u':'))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

// A cash book test whose printer writes A4 PDF into the test folder, with
// a print layout of the run's defaults.
class PdfCashBookTest : public CashBookTest {
protected:
    QPrinter printer{QPrinter::HighResolution};
    PrintLayout layout = [] {
        PrintLayout initial;
        InitPrintLayout(initial);
        return initial;
    }();
    QString pdf = QString::fromStdU16String(dir.File(u"report.pdf"));

    void SetUp() override {
        CashBookTest::SetUp();
        UsePdf(printer, pdf, QPageSize::A4);
    }
};

} // namespace zl::test
