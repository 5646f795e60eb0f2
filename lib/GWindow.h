#pragma once

#include "lib/PrintLayout.h"

namespace zl {

// 25.399 millimetres to the inch, as every page computation here counts them.
constexpr double kMillimetresPerInch = 25.399;

double MmToInch(double millimetres);
double InchToMm(double inches);

// A rectangle of report coordinates; right and bottom are the last dot inside.
struct GRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    GRect() = default;
    GRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    void Set(int l, int t, int r, int b) { *this = GRect(l, t, r, b); }
    friend bool operator==(const GRect&, const GRect&) = default;
};

// The page extent as last given to GWindow::SetMapping.
struct PageExtent {
    int x0 = 0;
    int y0 = 0;
    int width = 0;
    int height = 0;
};

struct DevicePoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const DevicePoint&, const DevicePoint&) = default;
};

// The page geometry under the report canvas, in device dots. Report
// coordinates are device dots from the top-left corner of the drawable area
// (where the left and top margins meet); nothing is scaled.
class GWindow {
public:
    GWindow() = default;
    virtual ~GWindow() = default;
    GWindow(const GWindow&) = delete;
    GWindow& operator=(const GWindow&) = delete;

    // Records the page extent (in the caller's units; it does not scale the
    // drawing) and recomputes the drawable area once the device size is known.
    void SetMapping(int x0, int y0, int width, int height);
    // Device size in dots, height first. Redoes the set-up from the recorded
    // extent when a mapping was set or the size changed.
    void SetDeviceSize(int height, int width);
    // Margins from a print layout, measured from the paper edge while the
    // device origin lies at the printable corner. A margin that would reach
    // into the unprintable strip is 0.
    void SetPrinterMargins(const PrintLayout& layout);
    // Margins in whole millimetres; a negative value is 0.
    void SetMargins(int left, int right, int top, int bottom);
    void ClearMargins();

    // The report point in device dots; also kept as the last mapped point.
    DevicePoint ToDevice(int x, int y);
    int MmToDots(double millimetres) const;

    // Text at a report point in a point size (0: the current font).
    virtual void TextOutAtSize(int x, int y, const char16_t* text, int points);
    virtual int TextWidthFor(const char16_t* text, int points) = 0;

    void SetResolution(int dotsPerInch) { resolution_ = dotsPerInch; }
    // The print layout while a print job runs; null in the preview.
    void SetPrintLayout(const PrintLayout* layout) { printLayout_ = layout; }

    int Resolution() const { return resolution_; }
    bool DeviceSizeKnown() const { return deviceSizeKnown_; }
    bool MappingSet() const { return mappingSet_; }
    int DrawableWidth() const { return drawableWidth_; }
    int DrawableHeight() const { return drawableHeight_; }
    int DeviceWidth() const { return deviceWidth_; }
    int DeviceHeight() const { return deviceHeight_; }
    int LeftMargin() const { return leftMargin_; }
    int RightMargin() const { return rightMargin_; }
    int TopMargin() const { return topMargin_; }
    int BottomMargin() const { return bottomMargin_; }
    DevicePoint LastPoint() const { return lastPoint_; }
    PageExtent Extent() const { return extent_; }
    const PrintLayout* Layout() const { return printLayout_; }

private:
    void StoreMargins(int left, int right, int top, int bottom);
    void RedoSetUpWhenReady();
    void ComputeDrawableArea();

    int resolution_ = 0;
    bool deviceSizeKnown_ = false;
    bool mappingSet_ = false;
    PageExtent extent_;
    DevicePoint lastPoint_;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    int deviceHeight_ = 0;
    int deviceWidth_ = 0;
    int leftMargin_ = 0;
    int rightMargin_ = 0;
    int topMargin_ = 0;
    int bottomMargin_ = 0;
    const PrintLayout* printLayout_ = nullptr;
};

} // namespace zl
