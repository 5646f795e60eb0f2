/*
 * Reads a printer's page geometry into the print layout record and keeps the run's printer, layout
 * and report font. CapsOf asks Qt for the paper and page rectangles with zero margins.
 * ReadPrinterLayout turns those dots and millimetres into a rounded resolution, paper size,
 * hardware borders and margin limits. It then pulls the stored margins into that range. The pixel
 * helpers turn the margins back into dots for the page mapping. Function-local statics hold the
 * single printer, the layout, the last printer name and the font name.
 */
#include "print/PrinterSetup.h"

#include "lib/GWindow.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace zl {

namespace {

// Holds the printer that CurrentPrinter creates lazily; the post routine resets it.
std::unique_ptr<QPrinter>& PrinterHolder() {
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

// The name of the printer last passed to ReadPrinterLayout, kept even when its page was refused.
MString& PrinterName() {
    static MString name;
    return name;
}

std::int16_t Word(long long value) {
    // Saturates to the int16 range instead of wrapping; for example, 40000 becomes 32767.
    return static_cast<std::int16_t>(std::clamp<long long>(value, INT16_MIN, INT16_MAX));
}

std::int16_t Clamped(std::int16_t margin, std::int16_t border, std::int16_t largest) {
    // The border raises the margin first and the largest margin then caps it. For example, margin
    // 2, border 5, largest 71 gives 5. When the border exceeds the largest, the largest wins.
    return std::min(std::max(margin, border), largest);
}

} // namespace

void InitPrintLayout(PrintLayout& layout) {
    // Only the margins and outputMode are set; the geometry fields wait for ReadPrinterLayout.
    layout.topMargin = layout.bottomMargin = kDefaultMargin;
    layout.leftMargin = layout.rightMargin = kDefaultMargin;
    layout.outputMode = 0;
}

bool ReadPrinterLayout(PrintLayout& layout, const PrinterCaps& caps) {
    // Stored before the checks, so PrinterNameText names the printer even when its page is
    // refused.
    PrinterName() = MString(caps.name);
    const int resolution =
        PixelsPerInch(caps.physicalWidth - 2 * caps.offsetX, caps.printableWidthMm);
    if (caps.physicalWidth <= 0 || caps.physicalHeight <= 0 || caps.printableHeightMm <= 0 ||
        resolution <= 0)
        return false;
    // Rounded to the nearest ten dpi. For example, 597 and 604 both become 600; every later
    // conversion divides by this rounded value.
    layout.resolution = Word(static_cast<long long>(resolution / 10.0 + 0.5) * 10);
    const double dpi = layout.resolution;
    layout.paperHeight =
        Word(static_cast<long long>(InchToMm(caps.physicalHeight / dpi) * 10 + 0.5));
    layout.paperWidth = Word(static_cast<long long>(InchToMm(caps.physicalWidth / dpi) * 10 + 0.5));
    layout.topBorder =
        caps.offsetY == 0 ? 0 : Word(static_cast<long long>(InchToMm(caps.offsetY / dpi) + 0.5));
    // Whatever height is left below the printable area, in whole millimetres and never below 0.
    // For example, (2970 - 287*10 - 5*10)/10 gives 5.
    layout.bottomBorder = Word(std::max<long long>(
        0, (layout.paperHeight - caps.printableHeightMm * 10 - layout.topBorder * 10) / 10));
    layout.leftBorder =
        caps.offsetX == 0 ? 0 : Word(static_cast<long long>(InchToMm(caps.offsetX / dpi) + 0.5));
    // The right border is taken to equal the left one.
    layout.rightBorder = std::max<std::int16_t>(0, layout.leftBorder);
    // A margin may take at most a quarter of the printable size; for example, 287 mm allows 71.
    layout.largestTopBottomMargin = Word(caps.printableHeightMm / 4);
    layout.largestLeftRightMargin = Word(caps.printableWidthMm / 4);
    layout.physicalHeight = Word(caps.physicalHeight);
    layout.physicalWidth = Word(caps.physicalWidth);
    layout.printableHeight = Word(caps.printableHeightMm);
    layout.printableWidth = Word(caps.printableWidthMm);
    layout.verticalOffset = Word(caps.offsetY);
    layout.horizontalOffset = Word(caps.offsetX);

    layout.topMargin = Clamped(layout.topMargin, layout.topBorder, layout.largestTopBottomMargin);
    layout.bottomMargin =
        Clamped(layout.bottomMargin, layout.bottomBorder, layout.largestTopBottomMargin);
    layout.leftMargin =
        Clamped(layout.leftMargin, layout.leftBorder, layout.largestLeftRightMargin);
    layout.rightMargin =
        Clamped(layout.rightMargin, layout.rightBorder, layout.largestLeftRightMargin);
    return true;
}

bool ReadPrinterLayout(PrintLayout& layout) {
    return ReadPrinterLayout(layout, CapsOf(CurrentPrinter()));
}

int PrintableHeightPx(const PrintLayout& layout) {
    // The margins in millimetres become dots at the layout's resolution. For example, 15 + 15 mm
    // at 600 dpi is about 708 dots off a 7016-dot page.
    return layout.physicalHeight -
           static_cast<int>((MmToInch(layout.topMargin) + MmToInch(layout.bottomMargin)) *
                            layout.resolution);
}

int PrintableWidthPx(const PrintLayout& layout) {
    return layout.physicalWidth -
           static_cast<int>((MmToInch(layout.leftMargin) + MmToInch(layout.rightMargin)) *
                            layout.resolution);
}

int PixelsPerInch(int dots, double millimetres) {
    // Returns 0 when there is no length, which ReadPrinterLayout then refuses. For example, 4724
    // dots over 200 mm (7.874 inches) gives 600.
    if (millimetres <= 0)
        return 0;
    return static_cast<int>(dots / MmToInch(millimetres) + 0.5);
}

PrinterCaps CapsOf(QPrinter& printer) {
    // The page rectangle is the hardware's printable area once the page
    // margins are at the printer's smallest.
    printer.setFullPage(false);
    // These settings stay on the printer after the call, so later jobs on it also start from zero
    // page margins.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    PrinterCaps caps;
    // A PDF printer with no name of its own reports "PDF".
    caps.name = printer.outputFormat() == QPrinter::PdfFormat && printer.printerName().isEmpty()
                    ? u"PDF"
                    : printer.printerName().toStdU16String();
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const QRectF pageMm = printer.pageRect(QPrinter::Millimeter);
    caps.physicalWidth = static_cast<int>(std::lround(paper.width()));
    caps.physicalHeight = static_cast<int>(std::lround(paper.height()));
    // The offsets are how far the page rectangle starts from the paper's corner, in device pixels.
    caps.offsetX = static_cast<int>(std::lround(page.left() - paper.left()));
    caps.offsetY = static_cast<int>(std::lround(page.top() - paper.top()));
    caps.printableWidthMm = static_cast<int>(std::lround(pageMm.width()));
    caps.printableHeightMm = static_cast<int>(std::lround(pageMm.height()));
    return caps;
}

QPrinter& CurrentPrinter() {
    std::unique_ptr<QPrinter>& printer = PrinterHolder();
    if (!printer) {
        // Created on first use at high resolution.
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Without a printer of the system's own, the PDF output starts on A4.
        if (QPrinterInfo::defaultPrinter().isNull())
            printer->setPageSize(QPageSize(QPageSize::A4));
        // Destroys the printer while QCoreApplication still exists, not during static destruction
        // after it has gone.
        qAddPostRoutine([] { PrinterHolder().reset(); });
    }
    return *printer;
}

PrintLayout& CurrentPrintLayout() {
    // Initialised once, on the first call, with the default margins.
    static PrintLayout layout = [] {
        PrintLayout initial;
        InitPrintLayout(initial);
        return initial;
    }();
    return layout;
}

const MString& PrinterNameText() {
    return PrinterName();
}

std::u16string& CurrentReportFontName() {
    // A mutable reference; a name set here is used for the rest of the run.
    static std::u16string name = kDefaultReportFont;
    return name;
}

} // namespace zl
