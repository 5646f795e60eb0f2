#pragma once

#include <cstdint>

namespace zl {

// The printer page geometry for a print job or a preview, kept for the run
// only: 16-bit words, millimetres unless said otherwise.
struct PrintLayout {
    std::int16_t resolution = 0; // printer dots per inch, rounded to tens
    std::int16_t outputMode = 0; // 0: printer output
    std::int16_t topMargin = 0;
    std::int16_t bottomMargin = 0;
    std::int16_t leftMargin = 0;
    std::int16_t rightMargin = 0;
    // Paper the printer cannot reach on each side: the smallest margins allowed.
    std::int16_t topBorder = 0;
    std::int16_t bottomBorder = 0;
    std::int16_t leftBorder = 0;
    std::int16_t rightBorder = 0;
    // A quarter of the printable height, and of the printable width.
    std::int16_t largestTopBottomMargin = 0;
    std::int16_t largestLeftRightMargin = 0;
    std::int16_t paperHeight = 0;    // tenths of a millimetre
    std::int16_t paperWidth = 0;     // tenths of a millimetre
    std::int16_t physicalHeight = 0; // printer dots
    std::int16_t physicalWidth = 0;  // printer dots
    std::int16_t printableHeight = 0;
    std::int16_t printableWidth = 0;
    std::int16_t verticalOffset = 0;   // printer dots from the paper edge to the printable corner
    std::int16_t horizontalOffset = 0; // printer dots
};

} // namespace zl
