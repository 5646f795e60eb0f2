#include "ui/pages/PieLabels.h"
#include "ui/widgets/Styling.h"

#include <QFont>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zl {
namespace {

struct Share {
    const char16_t* name;
    double percent;
};

struct SliceSet {
    const char* name;
    std::vector<Share> shares;
};

// The slices as the month pie lays them: from three o'clock clockwise,
// each labelled with its name and share as the chart page writes them.
std::vector<PieLabelSlice> Slices(const std::vector<Share>& shares, const QFont& font,
                                  std::vector<QString>* texts = nullptr) {
    double total = 0;
    for (const Share& share : shares)
        total += share.percent;
    std::vector<PieLabelSlice> slices;
    double start = 90;
    for (const Share& share : shares) {
        const double span = share.percent / total * 360;
        const QString text = QString::fromUtf16(share.name) + QStringLiteral(" ") +
                             QString::number(share.percent * 100 / total, 'f', 1) +
                             QStringLiteral(" %");
        slices.push_back({start + span / 2, share.percent, PieLabelSize(text, font)});
        if (texts != nullptr)
            texts->push_back(text);
        start += span;
    }
    return slices;
}

// Whether the box meets the disk: its point nearest the centre inside it.
bool MeetsPie(const QRectF& box, QPointF centre, double radius) {
    const double x = std::clamp(centre.x(), box.left(), box.right());
    const double y = std::clamp(centre.y(), box.top(), box.bottom());
    return std::hypot(x - centre.x(), y - centre.y()) <= radius;
}

// Runs of narrow slices side by side, at the small and the large display
// font, in a chart's usual room and in a cramped one: every label that
// stands is whole inside the room and touches no other label and not the
// pie; the largest slice's label always stands, and where the room holds
// them all, all do.
TEST(PieLabels, EveryLabelStandsWholeInTheRoomApartFromTheOthersAndThePie) {
    const std::vector<SliceSet> sets{
        {"five neighbours under 1 %",
         {{u"食費", 48.2},
          {u"住居費", 38.0},
          {u"水道光熱費", 7.5},
          {u"仮登録品名", 0.4},
          {u"交際費", 0.3},
          {u"医療費", 0.6},
          {u"交通費", 0.7},
          {u"通信費", 0.8},
          {u"日用品", 3.5}}},
        {"a month's twelve categories",
         {{u"食費", 31.0},
          {u"日用品", 4.2},
          {u"住居費", 27.5},
          {u"水道光熱費", 6.8},
          {u"通信費", 3.1},
          {u"交通費", 2.2},
          {u"医療費", 1.4},
          {u"教養娯楽費", 8.9},
          {u"交際費", 4.6},
          {u"衣服・美容費", 3.3},
          {u"保険料", 5.1},
          {u"仮登録品名", 0.9}}},
        {"one slice of 99 %",
         {{u"住居費", 99.0}, {u"交際費", 0.4}, {u"医療費", 0.3}, {u"通信費", 0.3}}},
    };
    struct Size {
        const char* name;
        int formPoints;
    };
    struct Room {
        const char* name;
        QRectF area;
        bool holdsAll;
    };
    for (const SliceSet& set : sets)
        for (const Size size : {Size{"小", 9}, Size{"大", 12}})
            for (const Room& room : {Room{"usual", QRectF(40, 60, 620, 460), true},
                                     Room{"cramped", QRectF(10, 30, 330, 240), false}}) {
                SCOPED_TRACE(std::string(set.name) + " at " + size.name + " in the " + room.name +
                             " room");
                QFont font;
                font.setPointSize(BreakdownLegendPointSize(size.formPoints));
                std::vector<QString> texts;
                const std::vector<PieLabelSlice> slices = Slices(set.shares, font, &texts);
                const PieLabelLayout layout = PlacePieLabels(slices, room.area);
                ASSERT_EQ(layout.labels.size(), slices.size());
                EXPECT_TRUE(
                    room.area.contains(QRectF(layout.centre - QPointF(layout.radius, layout.radius),
                                              QSizeF(2 * layout.radius, 2 * layout.radius))))
                    << "the pie itself";
                std::size_t shown = 0;
                for (std::size_t a = 0; a < slices.size(); ++a) {
                    const PieLabelPlace& place = layout.labels[a];
                    if (!place.shown)
                        continue;
                    ++shown;
                    const std::string name = texts[a].toStdString();
                    EXPECT_TRUE(room.area.contains(place.box)) << name;
                    EXPECT_EQ(place.box.size(), slices[a].size) << name;
                    EXPECT_FALSE(MeetsPie(place.box, layout.centre, layout.radius)) << name;
                    // The line meets the label on its side that faces the pie.
                    const bool right = place.box.left() > layout.centre.x();
                    EXPECT_EQ(place.lineEnd, QPointF(right ? place.box.left() : place.box.right(),
                                                     place.box.center().y()))
                        << name;
                    EXPECT_NEAR(std::hypot(place.rim.x() - layout.centre.x(),
                                           place.rim.y() - layout.centre.y()),
                                layout.radius, 0.01)
                        << name;
                    for (std::size_t b = a + 1; b < slices.size(); ++b) {
                        if (layout.labels[b].shown) {
                            EXPECT_FALSE(place.box.intersects(layout.labels[b].box))
                                << name << " and " << texts[b].toStdString();
                        }
                    }
                }
                const auto largest = std::max_element(
                    slices.begin(), slices.end(),
                    [](const auto& a, const auto& b) { return a.value < b.value; });
                EXPECT_TRUE(layout.labels[std::size_t(largest - slices.begin())].shown);
                if (room.holdsAll) {
                    EXPECT_EQ(shown, slices.size());
                }
            }
}

// A room too small for any label beside the pie leaves them all out,
// and the pie still stands in it.
TEST(PieLabels, ARoomWithNoSpaceBesideThePieLeavesTheLabelsOut) {
    QFont font;
    font.setPointSize(BreakdownLegendPointSize(12));
    const std::vector<PieLabelSlice> slices =
        Slices({{u"仮登録品名", 60}, {u"教養娯楽費", 40}}, font);
    const QRectF room(0, 0, 90, 90);
    const PieLabelLayout layout = PlacePieLabels(slices, room);
    for (const PieLabelPlace& place : layout.labels)
        EXPECT_FALSE(place.shown);
    EXPECT_GT(layout.radius, 0);
    EXPECT_LE(layout.radius, 45 * kLargestPieShare);
}

} // namespace
} // namespace zl
