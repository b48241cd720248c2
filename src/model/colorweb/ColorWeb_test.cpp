/*
 * Checks the colour web from three sides: how it is built, loaded and compared, how it maps
 * colours, and how edits move its points. Point(r, c) takes ray first and circle second, while
 * Build and Rebuild take circles first and rays second. On the default web, ray r rests at hue r/6
 * and circle c at radius 0.2 * (c + 1), and most expected numbers below follow from that grid.
 * Mapping tests set ranges, coefficients or a point directly, then compare the mapped colour.
 * Editing tests select points, call BeginDrag, move or shift, and usually finish with EndDrag
 * before looking at pins and positions.
 */
#include "model/colorweb/ColorWeb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>

namespace qc::colorweb {
namespace {

// --- building, loading, comparing

TEST(ColorWebBuild, SixBySixWeb) {
    CColorWeb web;
    ASSERT_EQ(web.RayCount(), 6u);
    ASSERT_EQ(web.PointsPerRay(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_DOUBLE_EQ(web.RayHues()[std::size_t(k)], k / 6.0);
        EXPECT_NEAR(web.CircleRadii()[std::size_t(k)], 0.2 * (k + 1), 1e-12);
    }
    // The outermost radius must be exactly 1.2, while the radii above may carry rounding error
    // from the multiplication.
    EXPECT_EQ(web.CircleRadii().back(), 1.2);
    int pinned = web.Centre().pinned ? 1 : 0;
    for (std::size_t r = 0; r < 6; ++r)
        for (std::size_t c = 0; c < 6; ++c)
            pinned += web.Point(r, c).pinned ? 1 : 0;
    // The seven pins are the centre and the outermost point of each of the six rays, so a fresh
    // web has fixed ends between which free points can be spaced.
    EXPECT_EQ(pinned, 7);
    for (std::size_t r = 0; r < 6; ++r)
        EXPECT_TRUE(web.Point(r, 5).pinned);
    // Hue 0 points up.
    const CColorWebPoint& quarter = web.Point(0, 0);
    EXPECT_EQ(quarter.x, 0.0);
    EXPECT_NEAR(quarter.y, 0.2, 1e-12);
}

TEST(ColorWebBuild, CountsAndExtras) {
    CColorWeb web;
    web.Build(7, 40);
    // 40 rays are asked for and 36 are made, so the ray count is capped without rejecting the
    // call; the 7 circles go through unchanged.
    EXPECT_EQ(web.RayCount(), 36u);
    EXPECT_EQ(web.PointsPerRay(), 7u);
    web.Build(7, 0);
    EXPECT_EQ(web.RayCount(), 0u);
    web.Build(0, 6); // no circles: only the centre
    EXPECT_EQ(web.RayCount(), 0u);
    EXPECT_TRUE(web.Centre().pinned);

    // Extra rays are merged into the regular ones in ascending order. 0.5 coincides with 3/6 and
    // is not added twice, so 6 regular and 3 extra rays give 8, not 9.
    web.m_ExtraRays = {0.5, 0.55, 0.9};
    web.Build(6, 6);
    const std::vector<double> hues(web.RayHues().begin(), web.RayHues().end());
    const std::vector<double> expected{0, 1 / 6.0, 2 / 6.0, 0.5, 0.55, 4 / 6.0, 5 / 6.0, 0.9};
    ASSERT_EQ(hues.size(), expected.size());
    for (std::size_t i = 0; i < hues.size(); ++i)
        EXPECT_NEAR(hues[i], expected[i], 1e-12) << i;
    EXPECT_EQ(web.RayCount(), 8u);
}

TEST(ColorWebLoad, StagePointsAndCentre) {
    CColorWebData data;
    CColorWebStage& stage = data.m_Stages[0];
    stage.m_PinnedPoints = {MakePointId(2, 1)};
    stage.m_ChangedPoints = {MakePointId(1, 2), kCentreId};
    stage.m_ChangedHue = {0.2, 0.3};
    stage.m_ChangedSaturation = {0.5, 0.1};
    stage.m_ChangedLightness = {0.25, -0.5};
    stage.m_SelectedPoints = {MakePointId(0, 0), kCentreId};
    data.m_Coefficients = {0.5, 0, 0, 0, 0.1, 0};
    // Index -1 names no stage directly, and the web ends up with the contents of stage 0, the one
    // filled above.
    CColorWeb web(data, -1);
    EXPECT_TRUE(web.Point(2, 1).pinned);
    EXPECT_DOUBLE_EQ(web.Point(1, 2).hue, 0.2);
    EXPECT_DOUBLE_EQ(web.Point(1, 2).lightness, 0.25);
    EXPECT_DOUBLE_EQ(web.Centre().hue, 0.3);
    EXPECT_DOUBLE_EQ(web.Centre().saturation, 0.1);
    // Position follows from hue and saturation: x is sin(2π * hue) * saturation, here sin(2π *
    // 0.3) * 0.1, about 0.095. Hue therefore runs clockwise from the top.
    EXPECT_NEAR(web.Centre().x, std::sin(kTwoPi * 0.3) * 0.1, 1e-12);
    EXPECT_TRUE(web.Point(0, 0).selected);
    EXPECT_TRUE(web.Centre().selected);
    EXPECT_EQ(web.Coefficients()[4], 0.1);

    // Storing the web gives the same stage back.
    CColorWebStage back;
    web.StoreToStage(back);
    // These are vector comparisons, so order counts: the grid point has to be listed before the
    // centre. The pinned list must hold point (2, 1) alone, although a default web also pins its
    // centre and outermost points.
    EXPECT_EQ(back.m_ChangedPoints, stage.m_ChangedPoints);
    EXPECT_EQ(back.m_PinnedPoints, stage.m_PinnedPoints);
    EXPECT_EQ(back.m_SelectedPoints, stage.m_SelectedPoints);
}

TEST(ColorWebLoad, DamagedStagesStayInsideTheWeb) {
    CColorWebData data;
    data.m_Stages.resize(2);
    data.m_CurrentStage = 7; // outside the list: the first stage
    CColorWebStage& stage = data.m_Stages[0];
    // Both counts are out of range in opposite directions. With no circles there is nothing to put
    // on a ray, so the huge ray count must end as 0 rays rather than as a huge allocation.
    stage.m_Rays = 1000000000;
    stage.m_Circles = -1;
    // None of these ids names a point of a web: the ray or the circle is too large, or the number
    // as a whole is out of range or negative. Loading has to pass over them.
    stage.m_PinnedPoints = {MakePointId(40, 0), MakePointId(0, 900), 0x7FFFFFFF, -2};
    stage.m_ChangedPoints = {MakePointId(3, 3), MakePointId(70, 1), kCentreId};
    stage.m_ChangedHue = {0.1}; // shorter than the ids
    stage.m_ChangedSaturation = {0.2, 0.3, 0.4};
    stage.m_ChangedLightness = {0.1, 0.1, 0.1};
    stage.m_Ranges = {std::nan(""), 0.5};
    data.m_Coefficients = {std::nan(""), 0, 0, 0};
    CColorWeb web(data, 5);
    EXPECT_EQ(web.RayCount(), 0u); // circles -1 → no circles
    // A NaN is replaced by the neutral value of its slot: 1 for the first coefficient, which acts
    // as a factor, and 0 for the lower end of the hue range. The valid 0.5 beside it is kept.
    EXPECT_EQ(web.Coefficients()[0], 1.0);
    EXPECT_EQ(web.m_Ranges[0], 0.0);
    EXPECT_EQ(web.m_Ranges[1], 0.5);
    double h, s, l;
    // Without rays there is no cell to interpolate in, so the hue has to come back as it went in.
    web.RemapPoint(0.3, 0.4, 0.1, h, s, l);
    EXPECT_EQ(h, 0.3);
    const auto out = ColorWebDataMapper(data).Map({0.2f, 0.4f, 0.6f});
    EXPECT_TRUE(std::isfinite(out[0]));

    // With usable counts the same damaged lists are read again. Entry 0, point (3, 3), has all
    // three values and is applied. Entry 2, the centre, has a saturation and a lightness but no
    // hue, so its hue stays 0.
    stage.m_Circles = 6;
    stage.m_Rays = 6;
    CColorWeb six(data, 0);
    EXPECT_EQ(six.RayCount(), 6u);
    EXPECT_DOUBLE_EQ(six.Point(3, 3).hue, 0.1);
    EXPECT_EQ(six.Centre().hue, 0.0); // its values were missing
}

TEST(ColorWebData, IsEqualRules) {
    CColorWebData a, b;
    a.m_Stages.resize(2);
    b.m_Stages.resize(2);
    EXPECT_TRUE(a.IsEqual(b, true));
    b.m_CurrentStage = 1;
    // With false, the index of the current stage is part of the comparison, so two equal stages at
    // different indexes do not match. With true the index is ignored.
    EXPECT_FALSE(a.IsEqual(b, false));
    EXPECT_TRUE(a.IsEqual(b, true));
    b.m_CurrentStage = 0;
    // Selection, fade width and fade balance do not count when only the current stages are
    // compared.
    b.m_Stages[0].m_SelectedPoints = {kCentreId};
    b.m_Stages[0].m_HueFadeWidth = 0.3;
    b.m_Stages[0].m_HueFadeBalance = 0.1;
    EXPECT_TRUE(a.IsEqual(b, false));
    // -0.0 == 0.0 holds in C++, so this result shows that the coefficients are not compared with
    // plain ==.
    b.m_Coefficients[3] = -0.0;
    EXPECT_FALSE(a.IsEqual(b, false));
    b.m_Coefficients[3] = 0.0;
    b.m_Stages[1].m_ChangedHue = {std::nan("")};
    a.m_Stages[1].m_ChangedHue = {std::nan("")};
    EXPECT_FALSE(a.IsEqual(b, true));
    // Both sides are on stage 0, so the NaN lists in stage 1 are not reached.
    EXPECT_TRUE(a.IsEqual(b, false)); // only the current stages
    b.m_Stages.resize(3);
    EXPECT_FALSE(a.IsEqual(b, true));
}

TEST(ColorWebPoint, CoefficientsAndBoxClamp) {
    CColorWeb web;
    // The return value tells whether anything changed. 1 followed by zeros is what a new web
    // already holds, so this call reports false.
    EXPECT_FALSE(web.SetCoefficients({1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(web.HasCoefficientChanges(false));
    EXPECT_TRUE(web.SetCoefficients({0.5, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(web.HasCoefficientChanges(false));
    // Passing true leaves the altered first coefficient out of the answer.
    EXPECT_FALSE(web.HasCoefficientChanges(true));
    // Only the sign of a zero differs from the values already set, and that still counts as a
    // change.
    EXPECT_TRUE(web.SetCoefficients({0.5, 0, 0, -0.0, 0, 0}));

    CColorWebPoint p;
    p.hue = 0.125;
    p.saturation = 1.6;
    // Hue 0.125 points at the top right corner. Radius 1.6 gives x and y of about 1.13, so the
    // point is pulled back along its ray to (1, 1), at radius √2. The hue must not change on the
    // way.
    p.ClampPolarToBox(1, 1);
    EXPECT_DOUBLE_EQ(p.hue, 0.125);
    EXPECT_NEAR(p.saturation, std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    // Hue 0.25 points straight right, where the box edge is at radius 1, so the limit is tighter
    // here than towards a corner.
    p.hue = 0.25;
    p.saturation = 1.2;
    p.ClampPolarToBox(1, 1);
    EXPECT_NEAR(p.saturation, 1, 1e-6);
    EXPECT_NEAR(p.x, 1, 1e-12);

    p.hue = 1.25;
    p.WrapHue();
    EXPECT_DOUBLE_EQ(p.hue, 0.25);
    p.hue = -0.25;
    p.WrapHue();
    EXPECT_DOUBLE_EQ(p.hue, 0.75);
}

// --- mapping

CColorWeb WebWithRanges(std::vector<double> ranges, std::vector<double> fades) {
    CColorWeb web;
    web.m_Ranges = std::move(ranges);
    web.m_Fades = std::move(fades);
    // Ranges and fades are laid out as lower and upper end for hue, saturation and lightness in
    // turn. The web also keeps the hue fade as a total width and the upper end's share of it, so
    // both have to agree with m_Fades. A zero width would give 0/0, hence the 0.5. At least two
    // fades are needed.
    web.m_HueFadeWidth = web.m_Fades[0] + web.m_Fades[1];
    web.m_HueFadeBalance = web.m_HueFadeWidth > 0 ? web.m_Fades[1] / web.m_HueFadeWidth : 0.5;
    return web;
}

TEST(ColorWebMapping, RangeTests) {
    CColorWeb plain;
    EXPECT_FALSE(plain.GetRangeFlags().Any());

    // A lower hue end above the upper one means that the range runs through 0: 0.9 to 0.1 takes in
    // 0.95 and 0.05 but not 0.5.
    CColorWeb wrap = WebWithRanges({0.9, 0.1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0});
    const ColorWebRangeFlags f = wrap.GetRangeFlags();
    EXPECT_TRUE(f.hue);
    EXPECT_FALSE(f.hueUpward);
    EXPECT_TRUE(wrap.InRanges(0.95, 0.5, 0.5, f));
    EXPECT_TRUE(wrap.InRanges(0.05, 0.5, 0.5, f));
    EXPECT_FALSE(wrap.InRanges(0.5, 0.5, 0.5, f));

    // The fade widens the lower end from 0.02 to -0.03, below the start of the hue circle. Hue
    // 0.99 is therefore tested as -0.01, and its weight is (-0.01 + 0.03) / 0.05 = 0.4.
    CColorWeb up = WebWithRanges({0.02, 0.3, 0, 1, 0, 1}, {0.05, 0, 0, 0, 0, 0});
    const ColorWebWidened wid = up.GetWidenedRanges(true);
    const HueShift shift = ChooseHueShift(wid);
    EXPECT_EQ(shift, HueShift::MinusOne);
    std::array<double, 3> w{1, 1, 1};
    EXPECT_TRUE(up.RangeWeights(0.99, 0.5, 0.5, up.GetRangeFlags(), wid, w, shift));
    EXPECT_NEAR(w[0], 0.4, 1e-9);

    // Fades of 0.1 widen 0.2..0.6 to 0.1..0.7. The weight climbs from 0 to 1 across each fade:
    // 0.15 gives (0.15 - 0.1) / 0.1 = 0.5, 0.65 gives (0.7 - 0.65) / 0.1 = 0.5, and 0.75 is
    // outside.
    CColorWeb sat = WebWithRanges({0, 1, 0.2, 0.6, 0, 1}, {0, 0, 0.1, 0.1, 0, 0});
    const ColorWebWidened sw = sat.GetWidenedRanges(true);
    // clang-format off
    const struct { double s; bool inside; double weight; } cases[] = {
        {0.15, true, 0.5}, {0.4, true, 1.0}, {0.65, true, 0.5}, {0.75, false, 0.0},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::array<double, 3> weights{1, 1, 1};
        EXPECT_EQ(
            sat.RangeWeights(0.3, c.s, 0.5, sat.GetRangeFlags(), sw, weights, ChooseHueShift(sw)),
            c.inside)
            << c.s;
        if (c.inside) {
            EXPECT_NEAR(weights[1], c.weight, 1e-9) << c.s;
        }
    }
}

TEST(ColorWebMapping, WebAtRestIsIdentity) {
    CColorWebData data;
    ColorWebDataMapper mapper(data);
    // 33 steps per channel cover the colour cube, corners and greys included. Only the worst error
    // is kept, so a failure gives one number instead of thousands of messages.
    const int n = 33;
    double worst = 0;
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b) {
                const std::array<float, 3> in{float(r) / (n - 1), float(g) / (n - 1),
                                              float(b) / (n - 1)};
                const auto out = mapper.Map(in);
                for (int i = 0; i < 3; ++i)
                    worst = std::max(worst,
                                     double(std::fabs(out[std::size_t(i)] - in[std::size_t(i)])));
            }
    EXPECT_LT(worst, 1e-5);
}

TEST(ColorWebMapping, SaturationFactorInsideAndOutside) {
    CColorWebData data;
    data.m_Coefficients[0] = 0.5;
    // The saturation range starts at 0.4, so the first colour (0.6) is inside and the second (0.2)
    // outside. Both must still come out at half their saturation: the range does not limit the
    // factor.
    data.m_Stages[0].m_Ranges = {0, 1, 0.4, 1, 0, 1};
    ColorWebDataMapper mapper(data);
    for (const std::array<float, 3> rgb : {std::array<float, 3>{0.8f, 0.2f, 0.2f},    // s 0.6
                                           std::array<float, 3>{0.6f, 0.4f, 0.4f}}) { // s 0.2
        double h, s, l, h2, s2, l2;
        RgbToHslDouble(rgb[0], rgb[1], rgb[2], h, s, l);
        const auto out = mapper.Map(rgb);
        RgbToHslDouble(out[0], out[1], out[2], h2, s2, l2);
        EXPECT_NEAR(s2, s / 2, 1e-5);
        EXPECT_NEAR(l2, l, 1e-5);
        EXPECT_NEAR(h2, h, 1e-5);
    }
}

TEST(ColorWebMapping, OutputCurves) {
    CColorWeb web;
    web.SetCoefficients({1, 0, 0, 0, 0.2, 0});
    web.BuildCurves();
    for (int c = 0; c < 3; ++c) {
        // An offset of 0.2 raises each entry by 20/255, so entry 0 becomes 20/255 and entry 100
        // becomes 120/255. Entry 255 would reach 275/255 and is cut to exactly 1.
        EXPECT_NEAR(web.GetCurve(c)[0], 20.0f / 255, 1e-6);
        EXPECT_NEAR(web.GetCurve(c)[100], 120.0f / 255, 1e-6);
        EXPECT_EQ(web.GetCurve(c)[255], 1.0f);
    }
    for (double gamma : {-1.0, -3.0}) {
        web.SetCoefficients({1, 0, gamma, 0, 0, 0});
        web.BuildCurves();
        for (float v : web.GetCurve(1))
            EXPECT_EQ(v, 0.0f);
    }
    // A base pushed below 0 meets a fractional power: every entry still ends within 0..1.
    web.SetCoefficients({1, 0.3, 0.5, -0.5, -0.9, 0.2});
    // std::pow gives NaN for a negative base with a fractional exponent. NaN fails both
    // comparisons below, so this check covers it as well as values out of range.
    web.BuildCurves();
    for (int c = 0; c < 3; ++c)
        for (float v : web.GetCurve(c))
            EXPECT_TRUE(v >= 0 && v <= 1) << v;
    // Ties of the look-up round to even.
    EXPECT_EQ(web.ApplyCurves({0.5 / 255, 0, 1}, true)[0], web.GetCurve(0)[0]);
}

TEST(ColorWebMapping, MovedPointWarpsItsCell) {
    CColorWeb web;
    CColorWebPoint& p = web.Point(1, 2); // hue 1/6, radius 0.6
    p.hue = 1 / 6.0 + 0.05;
    p.lightness = 0.2;
    // Hue was written straight into the field, so x and y still describe the old place until this
    // call.
    p.UpdatePosition();
    double h = 1 / 6.0, s = 0.6, l = 0.5;
    double h2 = h, s2 = s, l2 = l;
    // The first two arguments say where to look in the web; h2, s2 and l2 are read and then
    // overwritten, so they start as the input colour. The colour sits exactly on the point's rest
    // position and takes its whole offset: lightness 0.5 + 0.2 = 0.7.
    web.MapColor(h, s, h2, s2, l2, 1.0, {1, 1, 1});
    EXPECT_NEAR(h2, 1 / 6.0 + 0.05, 1e-7); // single-precision π
    EXPECT_NEAR(s2, 0.6, 1e-9);
    EXPECT_NEAR(l2, 0.7, 1e-9);
    // Far from the moved point nothing changes.
    h2 = 0.6;
    s2 = 0.5;
    l2 = 0.5;
    // Hue 0.6 lies between rays 3 and 4, neither of which is the moved ray 1.
    web.MapColor(0.6, 0.5, h2, s2, l2, 1.0, {1, 1, 1});
    EXPECT_NEAR(h2, 0.6, 1e-7);
    EXPECT_NEAR(s2, 0.5, 1e-7);
    // Webs too thin for cells (one ray, one circle) leave colours unchanged or stay in limits.
    for (auto [circles, rays] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{2, 1}}) {
        CColorWeb thin;
        thin.Build(circles, rays);
        for (double sat : {0.0, 0.3, 0.9, 1.0}) {
            double hh = 0.4, ss = sat, ll = 0.5;
            thin.MapColor(0.4, sat, hh, ss, ll, 1.0, {1, 1, 1});
            EXPECT_TRUE(hh >= 0 && hh <= 1 && ss >= 0 && ss <= 1 && ll >= 0 && ll <= 1);
            double rh, rs, rl;
            thin.RemapPoint(0.4, sat, 0, rh, rs, rl);
            EXPECT_TRUE(std::isfinite(rh) && std::isfinite(rs) && std::isfinite(rl));
        }
    }
}

// --- editing

TEST(ColorWebEditing, DragMovesFreePointHalfWay) {
    CColorWeb web;
    // Point 2 selected on ray 0, points 1 and 4 pinned: point 3 is free between 2 and 4.
    web.Point(0, 1).pinned = true;
    web.Point(0, 4).pinned = true;
    web.Point(0, 2).selected = true;
    web.BeginDrag();
    ASSERT_EQ(web.DragRecords().size(), 1u);
    web.MoveSelectionBy(10, 0, 100); // +0.1 in x
    // The drag puts point 2 at (0.1, 0.6), and pinned point 4 rests at (0, 1.0). Point 3 is spaced
    // evenly between them, at (0.05, 0.8). Pinned point 1 keeps the drag from reaching further in.
    const CColorWebPoint& free = web.Point(0, 3);
    EXPECT_NEAR(free.x, 0.05, 1e-12);
    EXPECT_NEAR(free.y, 0.8, 1e-12);
    // Dragging pins a point, so that later spacing of its ray treats it as fixed.
    EXPECT_TRUE(web.Point(0, 2).pinned);
    EXPECT_NEAR(web.Point(0, 1).x, 0.0, 1e-12);
    web.EndDrag(true);
    EXPECT_FALSE(web.Point(0, 2).selected);
}

TEST(ColorWebEditing, DraggedCentreRespacesInnerPoints) {
    CColorWeb web;
    web.Centre().selected = true;
    web.BeginDrag();
    web.MoveSelectionBy(30, 0, 100); // centre to (0.3, 0)
    EXPECT_NEAR(web.Centre().x, 0.3, 1e-12);
    for (std::size_t r = 0; r < 6; ++r) {
        const CColorWebPoint& outer = web.Point(r, 5);
        for (std::size_t c = 0; c < 5; ++c) {
            // Six equal steps lead from the centre to the pinned outermost point. The innermost
            // point is one step out and keeps 5/6 of the centre's shift: on ray 0, where outer.x
            // is 0, its x becomes 0.25.
            const double t = double(5 - c) / 6; // weight towards the centre
            EXPECT_NEAR(web.Point(r, c).x, outer.x + (0.3 - outer.x) * t, 1e-9);
        }
    }
}

TEST(ColorWebEditing, DragPastTheBoxStopsOnIt) {
    CColorWeb web;
    web.Point(1, 3).selected = true; // hue 1/6
    web.BeginDrag();
    // Screen y grows downwards, so a negative second argument moves the point up. Divided by 100
    // this is a move of 5 units each way, far outside the box.
    web.MoveSelectionBy(500, -500, 100); // far up and right
    const CColorWebPoint& p = web.Point(1, 3);
    EXPECT_LE(std::fabs(p.x), 1.0);
    EXPECT_LE(std::fabs(p.y), 1.0);
    EXPECT_TRUE(p.x == 1.0 || p.y == 1.0);
    // After the stop the hue has to match the new position. Negating both arguments and adding π
    // puts the angle in 0..2π with 0 at the top: (1, 0) gives -π/2 + π, which is hue 0.25.
    EXPECT_NEAR(p.hue, (std::atan2(-p.x, -p.y) + kPi) / kTwoPi, 1e-12);
}

TEST(ColorWebEditing, ShiftOfCentreAtOriginChangesLightnessOnly) {
    CColorWeb web;
    web.Centre().selected = true;
    web.BeginDrag();
    // At the origin the hue has no direction and the saturation is 0, so only the lightness part
    // of the shift takes effect. The second shift would go beyond the limit and stops at 1.
    web.ShiftSelection(0.2, 0.3, 0.4);
    EXPECT_EQ(web.Centre().x, 0.0);
    EXPECT_EQ(web.Centre().saturation, 0.0);
    EXPECT_DOUBLE_EQ(web.Centre().lightness, 0.4);
    web.ShiftSelection(0, 0, 3);
    EXPECT_DOUBLE_EQ(web.Centre().lightness, 1.0);
}

TEST(ColorWebEditing, UnpinRestsAndRespaces) {
    CColorWeb web;
    web.Point(2, 2).selected = true;
    web.BeginDrag();
    web.MoveSelectionBy(-10, 10, 100);
    // Passing false keeps the selection, which the pin calls below work on.
    web.EndDrag(false);
    ASSERT_TRUE(web.Point(2, 2).pinned);
    EXPECT_TRUE(web.AreSelectedPinned());
    // The result is -1 after unpinning and 1 after pinning. Once point (2, 2) is free, the nearest
    // fixed neighbours are the centre and the outermost point, both at rest, so even spacing
    // returns the whole ray to rest.
    EXPECT_EQ(web.TogglePinSelected(), -1);
    for (std::size_t c = 0; c < 6; ++c) {
        const CColorWebPoint& p = web.Point(2, c);
        EXPECT_NEAR(p.x, p.restX, 1e-12) << c;
        EXPECT_NEAR(p.y, p.restY, 1e-12) << c;
        EXPECT_EQ(p.pinned, c == 5);
    }
    EXPECT_EQ(web.TogglePinSelected(), 1);
    EXPECT_TRUE(web.Point(2, 2).pinned);
}

TEST(ColorWebEditing, FindCellAndRebuild) {
    CColorWeb web;
    const ColorWebCell between = web.FindCell(0.75, 0.5);
    EXPECT_EQ(between.lowerRay, 4);
    EXPECT_EQ(between.upperRay, 5);
    // Hue 0.9 is past the last ray at 5/6, so the cell closes around the circle with ray 0 as its
    // upper side. Radius 0.5 lies between circles 1 (0.4) and 2 (0.6).
    const ColorWebCell above = web.FindCell(0.9, 0.5);
    EXPECT_EQ(above.lowerRay, 5);
    EXPECT_EQ(above.upperRay, 0);
    EXPECT_EQ(above.innerCircle, 1);
    EXPECT_EQ(above.outerCircle, 2);
    // Radius 0.1 is inside the innermost circle at 0.2, so circle 0 bounds the cell from outside.
    EXPECT_EQ(web.FindCell(0.1, 0.1).outerCircle, 0);

    web.Rebuild(9, 12);
    ASSERT_EQ(web.RayCount(), 12u);
    ASSERT_EQ(web.PointsPerRay(), 9u);
    for (std::size_t r = 0; r < 12; ++r)
        for (std::size_t c = 0; c < 9; ++c) {
            const CColorWebPoint& p = web.Point(r, c);
            EXPECT_EQ(p.pinned, c == 8);
            EXPECT_TRUE(CColorWeb::NearlyEqual(p.hue, p.restHue) &&
                        CColorWeb::NearlyEqual(p.saturation, p.restSaturation) && p.lightness == 0);
        }
}

TEST(ColorWebEditing, RebuildKeepsTheMapping) {
    CColorWeb web;
    web.Point(0, 2).selected = true;
    web.BeginDrag();
    web.MoveSelectionBy(8, 0, 100);
    web.EndDrag(true);
    double before[3], after[3];
    auto map = [&](CColorWeb& w, double* out) {
        // MapColor overwrites these three values, so each run has to start from the same colour.
        // Hue 0.02 at radius 0.45 is in a cell that touches the dragged point (0, 2), so the
        // comparison covers a colour that really is warped.
        out[0] = 0.02;
        out[1] = 0.45;
        out[2] = 0.5;
        w.MapColor(0.02, 0.45, out[0], out[1], out[2], 1.0, {1, 1, 1});
    };
    map(web, before);
    web.Rebuild(12, 12); // the old points lie on the new grid
    map(web, after);
    EXPECT_NEAR(before[0], after[0], 1e-3);
    EXPECT_NEAR(before[1], after[1], 1e-3);
}

TEST(ColorWebEditing, SelectionCommands) {
    CColorWeb web;
    web.Point(0, 0).selected = true;
    web.Point(3, 4).selected = true;
    EXPECT_FALSE(web.ToggleSelectRays());
    EXPECT_TRUE(web.Centre().selected);
    for (std::size_t c = 0; c < 6; ++c)
        EXPECT_TRUE(web.Point(3, c).selected && web.Point(0, c).selected);
    EXPECT_FALSE(web.Point(1, 0).selected);
    const ColorWebSelectionSummary summary = web.GetSelectionSummary();
    // Two full rays of six points and the centre make 13.
    EXPECT_EQ(summary.count, 13);
    EXPECT_FALSE(summary.hue || summary.saturation);
    EXPECT_TRUE(summary.lightness);
    web.ClearSelection();
    web.Point(2, 3).selected = true;
    web.Point(2, 4).selected = true;
    web.TogglePinNeighbours(); // points 2 and 5: 5 is the outermost, so only 2
    EXPECT_TRUE(web.Point(2, 2).pinned);
    EXPECT_TRUE(web.Point(2, 5).pinned);
    web.TogglePinNeighbours();
    EXPECT_FALSE(web.Point(2, 2).pinned);
}

// Random edit sequences keep every point inside the box and the lightness in limits, and every
// cell names points of the web.
TEST(ColorWebEditing, RandomEditsStayInLimits) {
    // The fixed seed makes a failing sequence come back on the next run.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> counts(0, 36);
    for (int sequence = 0; sequence < 1000; ++sequence) {
        CColorWeb web;
        // At least one circle is asked for, but the ray count may be 0, which leaves only the
        // centre. The edits have to cope with that too.
        web.Build(std::max(1, counts(rng)), counts(rng));
        for (int step = 0; step < 6; ++step) {
            web.ClearSelection();
            for (std::size_t r = 0; r < web.RayCount(); ++r)
                for (std::size_t c = 0; c < web.PointsPerRay(); ++c)
                    web.Point(r, c).selected = unit(rng) < 0.1;
            web.Centre().selected = unit(rng) < 0.2;
            switch (int(unit(rng) * 6)) {
            case 0:
                web.BeginDrag();
                // Up to 2 units in each direction, enough to push a point out of the box from
                // anywhere inside it.
                web.MoveSelectionBy(unit(rng) * 400 - 200, unit(rng) * 400 - 200, 100);
                web.EndDrag(unit(rng) < 0.5);
                break;
            case 1:
                web.BeginDrag();
                web.ShiftSelection(unit(rng) - 0.5, unit(rng) - 0.5, unit(rng) * 4 - 2);
                web.EndDrag(false);
                break;
            case 2:
                web.TogglePinSelected();
                break;
            case 3:
                web.TogglePinNeighbours();
                break;
            case 4:
                web.ResetSelectedComponent(int(unit(rng) * 3));
                break;
            default:
                web.Rebuild(std::max(1, counts(rng)), counts(rng));
            }
            // Rest positions beyond saturation 1 lie outside the box; a moved point never does.
            auto check = [&](const CColorWebPoint& p) {
                if (!p.IsAtRestPosition()) {
                    ASSERT_LE(std::fabs(p.x), 1.0 + 1e-12)
                        << std::setprecision(17) << p.x << " " << p.hue << " " << p.saturation
                        << " " << p.restX;
                    ASSERT_LE(std::fabs(p.y), 1.0 + 1e-12);
                }
                ASSERT_GE(p.lightness, -1.0);
                ASSERT_LE(p.lightness, 1.0);
            };
            for (std::size_t r = 0; r < web.RayCount(); ++r)
                for (std::size_t c = 0; c < web.PointsPerRay(); ++c)
                    check(web.Point(r, c));
            check(web.Centre());
            // Radii up to 1.5 go beyond the outermost circle at 1.2, so the cell has to be limited
            // there as well.
            const ColorWebCell cell = web.FindCell(unit(rng), unit(rng) * 1.5);
            if (web.RayCount() > 0) {
                // A negative index turns into a huge std::size_t, so one comparison checks both
                // ends. Without rays there are no points to name, hence the condition around it.
                ASSERT_LT(std::size_t(cell.lowerRay), web.RayCount());
                ASSERT_LT(std::size_t(cell.upperRay), web.RayCount());
                ASSERT_LT(std::size_t(cell.innerCircle), web.PointsPerRay());
                ASSERT_LT(std::size_t(cell.outerCircle), web.PointsPerRay());
            }
        }
    }
}

} // namespace
} // namespace qc::colorweb
