/*
 * Keeps the page geometry in device dots. Margins arrive in millimetres or from a print layout,
 * are turned into dots at the set resolution and floored at 0. The drawable area is the device
 * size less both margins of each axis. SetMapping and SetDeviceSize may come in either order: the
 * drawable area is computed only once the device size is known, and margin setters redo it only
 * when both have been given.
 */
#include "lib/GWindow.h"

#include <algorithm>

namespace zl {

double MmToInch(double millimetres) {
    return millimetres / kMillimetresPerInch;
}

double InchToMm(double inches) {
    return inches * kMillimetresPerInch;
}

void GWindow::SetMapping(int x0, int y0, int width, int height) {
    extent_ = PageExtent{x0, y0, width, height};
    mappingSet_ = true;
    if (deviceSizeKnown_) {
        ComputeDrawableArea();
    }
}

void GWindow::SetDeviceSize(int height, int width) {
    const bool changed = height != deviceHeight_ || width != deviceWidth_;
    deviceHeight_ = height;
    deviceWidth_ = width;
    deviceSizeKnown_ = true;
    // A changed size redoes the set-up even before any SetMapping; that call records the current
    // extent and marks the mapping as set.
    if (mappingSet_ || changed) {
        SetMapping(extent_.x0, extent_.y0, extent_.width, extent_.height);
    }
}

void GWindow::SetPrinterMargins(const PrintLayout& layout) {
    // The right and bottom margins gain the offset that the left and top lose. For example, a 5 mm
    // left margin at 600 dpi is 118 dots; with a horizontal offset of 150 it gives -32, stored as
    // 0.
    StoreMargins(MmToDots(layout.leftMargin) - layout.horizontalOffset,
                 MmToDots(layout.rightMargin) + layout.horizontalOffset,
                 MmToDots(layout.topMargin) - layout.verticalOffset,
                 MmToDots(layout.bottomMargin) + layout.verticalOffset);
    RedoSetUpWhenReady();
}

void GWindow::SetMargins(int left, int right, int top, int bottom) {
    StoreMargins(MmToDots(left), MmToDots(right), MmToDots(top), MmToDots(bottom));
    RedoSetUpWhenReady();
}

void GWindow::ClearMargins() {
    // Unlike the other margin setters, this leaves the drawable area as last computed.
    StoreMargins(0, 0, 0, 0);
}

DevicePoint GWindow::ToDevice(int x, int y) {
    lastPoint_ = DevicePoint{x + leftMargin_, y + topMargin_};
    return lastPoint_;
}

int GWindow::MmToDots(double millimetres) const {
    // The 0.5 rounds to the nearest dot; for example, 10 mm at 300 dpi is 118.115, plus 0.5 is
    // 118.615, truncated to 118.
    return static_cast<int>(millimetres / kMillimetresPerInch * resolution_ + 0.5);
}

void GWindow::TextOutAtSize(int, int, const char16_t*, int) {}

void GWindow::StoreMargins(int left, int right, int top, int bottom) {
    leftMargin_ = std::max(left, 0);
    rightMargin_ = std::max(right, 0);
    topMargin_ = std::max(top, 0);
    bottomMargin_ = std::max(bottom, 0);
}

void GWindow::RedoSetUpWhenReady() {
    if (deviceSizeKnown_ && mappingSet_) {
        SetMapping(extent_.x0, extent_.y0, extent_.width, extent_.height);
    }
}

void GWindow::ComputeDrawableArea() {
    drawableHeight_ = deviceHeight_ - (topMargin_ + bottomMargin_);
    drawableWidth_ = deviceWidth_ - (leftMargin_ + rightMargin_);
}

} // namespace zl
