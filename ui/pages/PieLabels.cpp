#include "ui/pages/PieLabels.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zl {
namespace {

// Room around a label's text inside its box.
constexpr double kTextPadding = 1;
// A label would stand at the end of an arm of this share of the radius,
// out from the rim along its slice's middle.
constexpr double kWantedArm = 0.15;
// The pie sizes tried between the largest and the least.
constexpr int kPieSteps = 12;

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

double Normalized(double degrees) {
    const double turned = std::fmod(degrees, 360.0);
    return turned < 0 ? turned + 360 : turned;
}

// How far the pie reaches sideways from its centre over the rows from
// `top` to `bottom`.
double PieReachOver(double top, double bottom, QPointF centre, double radius) {
    if (top <= centre.y() && bottom >= centre.y())
        return radius;
    const double nearest = std::min(std::abs(top - centre.y()), std::abs(bottom - centre.y()));
    return nearest >= radius ? 0 : std::sqrt(radius * radius - nearest * nearest);
}

// A label of one side as the stacking sees it.
struct StackedLabel {
    std::size_t slice = 0;
    double wantedTop = 0;
    double height = 0;
};

// The tops of labels given from the top down, each as near where it wants
// to stand as the others let it, none touching the next, all between `low`
// and `high`, which must hold them. Labels that would touch are set one
// under the other as a run, which stands where its labels want to on the
// average; a run that then touches the one above joins it.
std::vector<double> StackTops(const std::vector<StackedLabel>& labels, double low, double high) {
    struct Run {
        std::size_t count = 0;
        double height = 0;    // its labels and the gaps between them
        double wantedSum = 0; // what each label wants of the run's top, added up
        double top = 0;
    };
    const auto settle = [&](Run& run) {
        run.top =
            std::clamp(run.wantedSum / double(run.count), low, std::max(low, high - run.height));
    };
    std::vector<Run> runs;
    for (const StackedLabel& label : labels) {
        Run run{1, label.height, label.wantedTop, 0};
        settle(run);
        while (!runs.empty() && runs.back().top + runs.back().height + kPieLabelGap > run.top) {
            Run above = runs.back();
            runs.pop_back();
            const double offset = above.height + kPieLabelGap;
            above.wantedSum += run.wantedSum - double(run.count) * offset;
            above.count += run.count;
            above.height = offset + run.height;
            settle(above);
            run = above;
        }
        runs.push_back(run);
    }
    std::vector<double> tops;
    std::size_t next = 0;
    for (const Run& run : runs) {
        double top = run.top;
        for (std::size_t i = 0; i < run.count; ++i, ++next) {
            tops.push_back(top);
            top += labels[next].height + kPieLabelGap;
        }
    }
    return tops;
}

// The labels of one side of the pie, given from the top down, placed
// beside it; those the room cannot hold are left out, the smallest slices'
// first where the side is too short for them all.
void PlaceSide(const std::vector<std::size_t>& side, const std::vector<PieLabelSlice>& slices,
               const QRectF& room, bool right, PieLabelLayout& layout) {
    const double wantedRadius = layout.radius * (1 + kWantedArm);
    std::vector<std::size_t> standing = side;
    const auto heightOf = [&](const std::vector<std::size_t>& labels) {
        double total = 0;
        for (std::size_t slice : labels)
            total += slices[slice].size.height() + kPieLabelGap;
        return total - kPieLabelGap;
    };
    const auto dropSmallest = [&](std::vector<std::size_t>& labels) {
        labels.erase(std::min_element(labels.begin(), labels.end(), [&](auto a, auto b) {
            return slices[a].value < slices[b].value;
        }));
    };
    while (!standing.empty() && heightOf(standing) > room.height())
        dropSmallest(standing);
    for (;;) {
        std::vector<StackedLabel> stacked;
        for (std::size_t slice : standing) {
            const double angle = Radians(slices[slice].middleAngle);
            const double height = slices[slice].size.height();
            const double wantedCentre = layout.centre.y() - wantedRadius * std::cos(angle);
            stacked.push_back({slice, wantedCentre - height / 2, height});
        }
        const std::vector<double> tops = StackTops(stacked, room.top(), room.bottom());
        std::vector<QRectF> boxes;
        std::vector<std::size_t> unheld;
        for (std::size_t i = 0; i < stacked.size(); ++i) {
            const QSizeF size = slices[stacked[i].slice].size;
            const double reach =
                PieReachOver(tops[i] - kPieLabelGap, tops[i] + size.height() + kPieLabelGap,
                             layout.centre, layout.radius) +
                kPieLabelArm;
            const double left =
                right ? layout.centre.x() + reach : layout.centre.x() - reach - size.width();
            boxes.emplace_back(QPointF(left, tops[i]), size);
            if (boxes.back().left() < room.left() || boxes.back().right() > room.right())
                unheld.push_back(stacked[i].slice);
        }
        if (unheld.empty()) {
            for (std::size_t i = 0; i < stacked.size(); ++i) {
                PieLabelPlace& place = layout.labels[stacked[i].slice];
                const double angle = Radians(slices[stacked[i].slice].middleAngle);
                place.shown = true;
                place.box = boxes[i];
                place.rim = layout.centre + QPointF(layout.radius * std::sin(angle),
                                                    -layout.radius * std::cos(angle));
                place.lineEnd =
                    QPointF(right ? place.box.left() : place.box.right(), place.box.center().y());
            }
            return;
        }
        // The smallest of those the room cannot hold beside the pie goes,
        // and the others are stacked again without it.
        const std::size_t smallest =
            *std::min_element(unheld.begin(), unheld.end(),
                              [&](auto a, auto b) { return slices[a].value < slices[b].value; });
        standing.erase(std::find(standing.begin(), standing.end(), smallest));
    }
}

PieLabelLayout LayoutAround(const std::vector<PieLabelSlice>& slices, const QRectF& room,
                            double radius) {
    PieLabelLayout layout;
    layout.centre = room.center();
    layout.radius = radius;
    layout.labels.resize(slices.size());
    std::vector<std::size_t> right;
    std::vector<std::size_t> left;
    for (std::size_t i = 0; i < slices.size(); ++i)
        (Normalized(slices[i].middleAngle) < 180 ? right : left).push_back(i);
    // From the top down: clockwise on the right, anticlockwise on the left.
    const auto angle = [&](std::size_t i) { return Normalized(slices[i].middleAngle); };
    std::sort(right.begin(), right.end(), [&](auto a, auto b) { return angle(a) < angle(b); });
    std::sort(left.begin(), left.end(), [&](auto a, auto b) { return angle(a) > angle(b); });
    PlaceSide(right, slices, room, true, layout);
    PlaceSide(left, slices, room, false, layout);
    return layout;
}

std::size_t ShownCount(const PieLabelLayout& layout) {
    return static_cast<std::size_t>(std::count_if(layout.labels.begin(), layout.labels.end(),
                                                  [](const PieLabelPlace& p) { return p.shown; }));
}

} // namespace

QSizeF PieLabelSize(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text) + 2 * kTextPadding,
            metrics.height() + 2 * kTextPadding};
}

PieLabelLayout PlacePieLabels(const std::vector<PieLabelSlice>& slices, const QRectF& room) {
    const double shorter = std::max(0.0, std::min(room.width(), room.height()));
    PieLabelLayout best;
    for (int step = 0; step <= kPieSteps; ++step) {
        const double share =
            kLargestPieShare - (kLargestPieShare - kSmallestPieShare) * step / kPieSteps;
        PieLabelLayout layout = LayoutAround(slices, room, shorter / 2 * share);
        if (ShownCount(layout) == slices.size())
            return layout;
        if (step == 0 || ShownCount(layout) > ShownCount(best))
            best = std::move(layout);
    }
    return best;
}

} // namespace zl
