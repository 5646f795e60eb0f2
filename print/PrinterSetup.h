#pragma once

#include "lib/MString.h"
#include "lib/PrintLayout.h"

#include <string>

class QPrinter;

namespace zl {

// What a printer tells of its page, as the geometry reading needs it.
struct PrinterCaps {
    std::u16string name;
    int physicalWidth = 0;  // dots
    int physicalHeight = 0; // dots
    int offsetX = 0;        // dots from the paper edge to the printable corner
    int offsetY = 0;
    int printableWidthMm = 0;
    int printableHeightMm = 0;
};

constexpr int kDefaultMargin = 15;

// Margins 15 mm on every side and printer output; the rest untouched.
void InitPrintLayout(PrintLayout& layout);

// The geometry of the printer into the record, its margins pulled into the
// range that geometry allows (raised to the border, then lowered to a
// quarter of the printable size). False, and the record untouched, when the
// printer gives no usable page.
bool ReadPrinterLayout(PrintLayout& layout, const PrinterCaps& caps);
// The same from the program's printer.
bool ReadPrinterLayout(PrintLayout& layout);

// The physical page less the two margins of its direction, in dots.
int PrintableHeightPx(const PrintLayout& layout);
int PrintableWidthPx(const PrintLayout& layout);
// Dots over millimetres as dots per inch, rounded; 0 for no length.
int PixelsPerInch(int dots, double millimetres);

// The page the printer offers with the page margins at its smallest.
PrinterCaps CapsOf(QPrinter& printer);

// The program's printer, the print layout of the run and the name of the
// printer it was last read from. The printer goes before the application.
QPrinter& CurrentPrinter();
PrintLayout& CurrentPrintLayout();
const MString& PrinterNameText();

// The one font every report is set in, for the run: IPAGothic, which holds
// Latin letters, kana and kanji alike, unless the print settings name another.
inline constexpr char16_t kDefaultReportFont[] = u"IPAGothic";
std::u16string& CurrentReportFontName();

} // namespace zl
