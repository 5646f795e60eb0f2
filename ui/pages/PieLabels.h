#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace zl {

// Where the month pie's labels stand: each beside its slice, on the slice's
// side of the pie, one under the other so that none touches another or the
// pie, all inside the room. Worked out from the slices' angles and the
// labels' sizes only, so that it needs no chart to be seen.

// One slice as its label needs it.
struct PieLabelSlice {
    double middleAngle = 0; // degrees, 0 at twelve o'clock, clockwise
    double value = 0;       // where not every label stands, the larger stand first
    QSizeF size;            // the label's box (PieLabelSize)
};

// One slice's label: where its box stands and its line from the slice's
// rim to the middle of the box's side that faces the pie, or left out (the
// legend still names the slice).
struct PieLabelPlace {
    bool shown = false;
    QRectF box;
    QPointF rim;
    QPointF lineEnd;
};

struct PieLabelLayout {
    QPointF centre;
    double radius = 0;
    std::vector<PieLabelPlace> labels; // in the order of the slices
};

// The pie's diameter as a share of the room's shorter side: as large as
// three quarters while every label stands beside it, down to this least.
inline constexpr double kLargestPieShare = 0.75;
inline constexpr double kSmallestPieShare = 0.3;
// Room kept between two labels, and between a label and the pie (where
// its line runs).
inline constexpr double kPieLabelGap = 2;
inline constexpr double kPieLabelArm = 8;

// The box a label's text takes in the font, with a little room around it.
QSizeF PieLabelSize(const QString& text, const QFont& font);

// The pie centred in `room` and its labels: the largest pie around which
// every label stands; when no pie does, the one around which the most
// stand (the larger slices' labels first), the others left out.
PieLabelLayout PlacePieLabels(const std::vector<PieLabelSlice>& slices, const QRectF& room);

} // namespace zl
