// Which points of a GPS path get labels, their texts, and a label drawn into the image.
#include <gtest/gtest.h>

#include "model/params/ParameterFont.h"
#include "objects/gps/GpsPathObject.h"

namespace qc::gps {
namespace {

using qc::formats::TelemetryPoint;
using qc::formats::TelemetrySegment;

// Nine points with equal steps, those listed named.
TelemetrySegment Track(const std::vector<int>& named) {
    TelemetrySegment track;
    track.points.resize(9);
    for (int i : named)
        track.points[std::size_t(i)].name = "P" + std::to_string(i);
    return track;
}
const GpsPathSteps kSteps{{0, 1, 1, 1, 1, 1, 1, 1, 1}, 8, false, false};

std::vector<GpsLabelChoice> Select(const TelemetrySegment& track, int mode, double lengthPercent,
                                   bool force) {
    GpsFrameValues v;
    v.textMode = mode;
    v.textType = 0;
    v.start = 0;
    v.length = lengthPercent * 10;
    v.forceText = force;
    return SelectGpsLabels(track, kSteps, v);
}

TEST(GpsPathLabels, ChoiceByTextMode) {
    using C = GpsLabelChoice;
    struct Case {
        std::vector<int> named;
        int mode;
        double length;
        bool force;
        std::vector<C> labels;
    };
    // The visible part ends between points 4 and 5 (56.25 %).
    for (const Case& c : std::vector<Case>{
             {{3, 5, 7}, 3, 56.25, true, {{5, 1}}},
             {{3, 5, 7}, 4, 56.25, true, {{3, 0}, {5, 1}}},
             {{3, 7}, 4, 56.25, false, {{3, 0}}},
             {{3, 7}, 4, 56.25, true, {{3, 0}, {7, 1}}},
             // Mode 2 ending exactly on point 4: no extra label; at 45 % point 5 is added.
             {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 2, 50, true, {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
             {{0, 1, 2, 3, 4, 5, 6, 7, 8},
              2,
              45,
              true,
              {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
             // Mode 1: every labelled point whatever the part.
             {{2, 8}, 1, 10, false, {{2, 3}, {8, 3}}},
             {{2, 8}, 0, 100, true, {}},
         }) {
        EXPECT_EQ(Select(Track(c.named), c.mode, c.length, c.force), c.labels)
            << "mode " << c.mode << " length " << c.length;
    }
}

TEST(GpsPathLabels, TextsByType) {
    TelemetryPoint p;
    p.name = "N";
    p.cmt = "C";
    EXPECT_EQ(GetGpsPointLabelText(p, 2), "N (C)");
    EXPECT_EQ(GetGpsPointLabelText(p, 0), "N");
    EXPECT_EQ(GetGpsPointLabelText(p, 1), "C");
    EXPECT_EQ(GetGpsPointLabelText(p, 7), "");
    p.name.clear();
    EXPECT_EQ(GetGpsPointLabelText(p, 2), "C");
    p.name = "N";
    p.cmt.clear();
    EXPECT_EQ(GetGpsPointLabelText(p, 2), "N");
    // 100 KB of text is cut to the limit, never inside a character.
    p.name = std::string(1, 'a') + std::string(100 * 1024, '\xC3');
    for (std::size_t i = 2; i < p.name.size(); i += 2)
        p.name[i] = '\xA9';
    const std::string cut = GetGpsPointLabelText(p, 0);
    EXPECT_LE(cut.size(), kMaxGpsLabelBytes);
    EXPECT_NE(std::uint8_t(cut.back()), 0xC3);
}

TEST(GpsPathLabels, TheFontFollowsTheZoom) {
    auto o = MyMem::TRefPtr<CGPSPathObject>::Adopt(new CGPSPathObject());
    EXPECT_EQ(o->LabelFont(2.0).lfHeight, -34);
    EXPECT_EQ(o->LabelFont(1.0).lfHeight, -17);
    const LOGFONTW small = o->LabelFont(0.3);
    EXPECT_EQ(small.lfHeight, -6); // trunc(0.3 x -17 - 0.999)
    EXPECT_EQ(std::u16string(small.lfFaceName), u"Arial");
}

} // namespace
} // namespace qc::gps
