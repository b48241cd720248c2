#include "model/cutlist/TimeLineModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

CTimeLineModel TenSeconds() {
    CTimeLineModel m;
    EXPECT_EQ(m.AddClip(1, 10.0), 0);
    return m;
}

TEST(TimeLineModel, AZoneCollapsesIntoOneMarkAndMapsTimesBothWays) {
    CTimeLineModel m = TenSeconds();
    EXPECT_EQ(m.GetDisplayedDuration(), 10.0);
    EXPECT_EQ(m.AddDelZone(4, 2), 0); // either order
    EXPECT_DOUBLE_EQ(m.GetDisplayedDuration(), 8.0);
    ASSERT_EQ(m.GetZoneMarkCount(), 1);
    EXPECT_EQ(m.GetZoneMarkZoneId(0), 0);
    EXPECT_EQ(m.GetZoneMarks()[0].m_dDisplayedPos, 2.0);
    EXPECT_EQ(m.DisplayToSource(2), 4.0);
    EXPECT_EQ(m.DisplayToSource(1.5), 1.5);
    EXPECT_EQ(m.SourceToDisplay(3), 2.0); // inside the zone: snaps to its end
    EXPECT_EQ(m.SourceToDisplay(6), 4.0);
    EXPECT_EQ(m.SourceToDisplay(2), 2.0); // at the start: not yet inside
    EXPECT_EQ(m.FindClip(0)->m_dDeletedTime, 2.0);
    double start = 0, length = 0;
    EXPECT_TRUE(m.GetDelZone(0, &start, &length));
    EXPECT_EQ(start, 2.0);
    EXPECT_EQ(length, 2.0);
    EXPECT_EQ(m.GetSelectedDelZone(), 0);
}

// Zones are given in displayed time and land in source time after the marks before them.
TEST(TimeLineModel, ZoneMarksAreRebuiltWithOverlapsReducedAndCutAtTheEnd) {
    struct Case {
        const char* what;
        double from1, to1, from2, to2; // second zone in displayed time after the first
        int marks;
        double start0, length0; // first remaining mark (source)
        double deleted;         // the clip's deleted time
    };
    // clang-format off
    const Case cases[] = {
        {"new zone's range holds the old mark: the old mark goes", 2, 4, 1, 3, 1, 1, 4, 4},
        {"new zone after the old mark moves by its length",        2, 4, 3, 5, 2, 2, 2, 4},
        {"new zone before the old mark stays where it is",         6, 8, 1, 2, 2, 6, 2, 3},
        {"zone at the clips' end gets no mark",                    2, 4, 8, 9, 1, 2, 2, 2},
        {"zone running past the end gets a shortened mark",        2, 4, 7, 12, 2, 2, 2, 3},
    };
    // clang-format on
    for (const Case& c : cases) {
        CTimeLineModel m = TenSeconds();
        ASSERT_GE(m.AddDelZone(c.from1, c.to1), 0) << c.what;
        ASSERT_GE(m.AddDelZone(c.from2, c.to2), 0) << c.what;
        EXPECT_EQ(m.GetDelZoneCount(), 2) << c.what;
        ASSERT_EQ(m.GetZoneMarkCount(), c.marks) << c.what;
        EXPECT_DOUBLE_EQ(m.GetZoneMarks()[0].m_dStart, c.start0) << c.what;
        EXPECT_DOUBLE_EQ(m.GetZoneMarks()[0].m_dLength, c.length0) << c.what;
        EXPECT_DOUBLE_EQ(m.FindClip(0)->m_dDeletedTime, c.deleted) << c.what;
        EXPECT_DOUBLE_EQ(m.GetDisplayedDuration(), 10 - c.deleted) << c.what;
        EXPECT_EQ(m.GetSelectedDelZone(), 1) << c.what;
    }
}

TEST(TimeLineModel, ClipsFollowEachOtherAndShareTheZones) {
    CTimeLineModel m;
    EXPECT_EQ(m.AddClip(1, 4), 0);
    EXPECT_EQ(m.AddClip(1, 6), 1);
    EXPECT_EQ(m.AddDelZone(3, 5), 0); // source 3..5 spans both clips
    EXPECT_DOUBLE_EQ(m.FindClip(0)->m_dDeletedTime, 1);
    EXPECT_DOUBLE_EQ(m.FindClip(1)->m_dDeletedTime, 1);
    EXPECT_EQ(m.FindClip(2), nullptr);
    // A zone starting at the clips' end before a clip was added gets its mark with the clip.
    CTimeLineModel late;
    EXPECT_EQ(late.AddDelZone(1, 2), 0);
    EXPECT_EQ(late.GetZoneMarkCount(), 0);
    late.AddClip(1, 5);
    EXPECT_EQ(late.GetZoneMarkCount(), 1);
    EXPECT_DOUBLE_EQ(late.GetDisplayedDuration(), 4);
}

TEST(TimeLineModel, MarkersFollowTheZonesAndHideInsideThem) {
    CTimeLineModel m = TenSeconds();
    EXPECT_EQ(m.AddMarker(10.5, 0), -1); // beyond the displayed duration
    EXPECT_EQ(m.AddMarker(-0.1, 0), -1);
    const int a = m.AddMarker(3, 7);
    const int b = m.AddMarker(6, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(m.GetSelectedMarker(), b);
    EXPECT_EQ(m.GetMarkers()[0].m_nFlag, 7);

    m.AddDelZone(2, 4); // holds marker a's source position 3
    EXPECT_EQ(m.GetMarkerPosition(a), -1);
    EXPECT_EQ(m.GetMarkerSourcePosition(a), 3);
    EXPECT_EQ(m.GetMarkerPosition(b), 4); // moved left by the zone
    EXPECT_EQ(m.GetMarkerSourcePosition(b), 6);
    // A new marker after the zone keeps its source position behind it.
    const int c = m.AddMarker(5, 0);
    EXPECT_EQ(m.GetMarkerSourcePosition(c), 7);

    m.RemoveDelZone(0);
    EXPECT_EQ(m.GetMarkerPosition(a), 3);
    EXPECT_EQ(m.GetMarkerPosition(b), 6);

    // A dragged marker takes its source position from its displayed one.
    m.AddDelZone(1, 2);
    m.GetMarkers()[1].m_dPosition = 3;
    m.UpdateMarkerSourcePositions();
    EXPECT_EQ(m.GetMarkerSourcePosition(b), 4);

    // Removing a selected marker selects the one before, or after for the first.
    m.SelectMarker(c);
    EXPECT_TRUE(m.RemoveMarker(c));
    EXPECT_EQ(m.GetSelectedMarker(), b);
    m.SelectMarker(a);
    EXPECT_TRUE(m.RemoveMarker(a));
    EXPECT_EQ(m.GetSelectedMarker(), b);
    EXPECT_FALSE(m.RemoveMarker(42));
    EXPECT_EQ(m.GetMarkerId(5), -1);
    EXPECT_EQ(m.GetMarkerPosition(42), -1);
}

TEST(TimeLineModel, RemovingAZoneHandsOnItsSelectionAndSelectsTheRestoredSpan) {
    CTimeLineModel m = TenSeconds();
    const int first = m.AddDelZone(1, 2);
    const int second = m.AddDelZone(3, 4); // source 4..5
    const int third = m.AddDelZone(5, 6);  // source 7..8
    EXPECT_EQ(m.GetSelectedDelZone(), third);
    double start = -1, end = -1;
    EXPECT_TRUE(m.RemoveDelZone(third, &start, &end));
    EXPECT_EQ(m.GetSelectedDelZone(), second);
    EXPECT_DOUBLE_EQ(start, 5); // source 7..8 with two seconds cut before it
    EXPECT_DOUBLE_EQ(end, 6);
    EXPECT_DOUBLE_EQ(m.GetSelectionStart(), 5);
    EXPECT_DOUBLE_EQ(m.GetSelectionEnd(), 6);

    m.SelectDelZone(first);
    EXPECT_TRUE(m.RemoveDelZone(first));
    EXPECT_EQ(m.GetSelectedDelZone(), second); // the first hands on to the one after it
    EXPECT_DOUBLE_EQ(m.GetSelectionMin(), 1);
    EXPECT_DOUBLE_EQ(m.GetSelectionMax(), 2);

    EXPECT_FALSE(m.RemoveDelZone(99));
    EXPECT_EQ(m.GetDelZoneCount(), 1);
    m.AddDelZone(8, 9);
    m.RemoveAllDelZones();
    EXPECT_EQ(m.GetDelZoneCount(), 0);
    EXPECT_EQ(m.GetZoneMarkCount(), 0);
    EXPECT_EQ(m.GetDelZoneId(0), -1);
    EXPECT_EQ(m.GetZoneMarkZoneId(-1), -1);
    double s = 0, l = 0;
    EXPECT_FALSE(m.GetDelZone(first, &s, &l));
    EXPECT_EQ(s, -1);
    EXPECT_EQ(l, -1);
    // Ids are never reused.
    EXPECT_EQ(m.AddDelZone(1, 2), 4);
}

TEST(TimeLineModel, BadTimesAreRefusedNotCompared) {
    CTimeLineModel m = TenSeconds();
    for (double bad : {kNaN, kInf, -kInf}) {
        EXPECT_EQ(m.AddDelZone(bad, 2), -1);
        EXPECT_EQ(m.AddDelZone(1, bad), -1);
        EXPECT_EQ(m.AddMarker(bad, 0), -1);
        EXPECT_EQ(m.SourceToDisplay(bad), -1);
        EXPECT_EQ(m.DisplayToSource(bad), -1);
        EXPECT_EQ(m.AddClip(1, bad), -1);
        m.SetSelection(2, 3);
        m.SetSelection(bad, 1);
        m.SetSelection(1, bad);
        EXPECT_EQ(m.GetSelectionStart(), 2);
        EXPECT_EQ(m.GetSelectionEnd(), 3);
        EXPECT_EQ(m.TimeToOffset(bad), CTimeLineModel::kNoOffset);
    }
    EXPECT_EQ(m.AddDelZone(3, 3), -1); // an empty range makes no zone
    EXPECT_EQ(m.AddClip(1, -1), -1);
    EXPECT_EQ(m.GetDelZoneCount(), 0);
    EXPECT_EQ(m.GetClips().size(), 1u);
}

TEST(TimeLineModel, NothingMapsIntoTheViewWhileTheDisplayedDurationIsZero) {
    CTimeLineModel empty;
    empty.SetVisibleWidth(500);
    EXPECT_EQ(empty.GetDisplayedDuration(), 0);
    for (double t : {0.0, 1.0, -1.0})
        EXPECT_EQ(empty.TimeToOffset(t), CTimeLineModel::kNoOffset);
    EXPECT_EQ(empty.GetMaxZoom(-1), 100);
    EXPECT_EQ(empty.GetSecondsPerPixel(), 0);
    EXPECT_EQ(empty.AddMarker(0, 0), 0); // 0 lies within 0 to 0
    EXPECT_EQ(empty.SetSelection(1, 1), CTimeLineModel::SelectionPaint::Scrolled);
    EXPECT_EQ(empty.GetHorzScroll().m_nOffset, 0);
    EXPECT_FALSE(empty.SetZoom(-1));
    // Everything cut away.
    CTimeLineModel cut = TenSeconds();
    cut.SetVisibleWidth(500);
    cut.AddDelZone(0, 10);
    EXPECT_EQ(cut.GetDisplayedDuration(), 0);
    EXPECT_EQ(cut.TimeToOffset(0), CTimeLineModel::kNoOffset);
}

TEST(TimeLineModel, SelectionKeepsItsStartInView) {
    CTimeLineModel m = TenSeconds();
    m.SetVisibleWidth(500);
    ASSERT_TRUE(m.SetZoom(1000)); // 5000 pixels, 500 a second
    EXPECT_EQ(m.GetHorzScroll().m_nMax, 4500);
    using P = CTimeLineModel::SelectionPaint;
    EXPECT_EQ(m.SetSelection(0.5, 0.5), P::Repaint);
    EXPECT_EQ(m.SetSelection(0.5001, 0.5001), P::None); // the same pixel
    EXPECT_EQ(m.SetSelection(3, 4), P::Scrolled);
    EXPECT_EQ(m.GetHorzScroll().m_nOffset, 1500);
    EXPECT_EQ(m.TimeToOffset(3), 0);
    EXPECT_EQ(m.SetSelection(9.9, 9.9), P::Scrolled);
    EXPECT_EQ(m.GetHorzScroll().m_nOffset, 4500); // clamped to the maximum
    m.m_bKeepInView = 0;
    EXPECT_EQ(m.SetSelection(0, 0), P::Repaint);
    EXPECT_EQ(m.GetHorzScroll().m_nOffset, 4500);
    EXPECT_EQ(m.SetSelectionMode(0), 1);
    EXPECT_EQ(m.SetSelectionMode(1), 0);
}

TEST(TimeLineModel, ZoomFitsTheSelectionUpToOneFramePerTickStep) {
    CTimeLineModel m = TenSeconds();
    m.SetVisibleWidth(500);
    // Without a selection a fit only raises the zoom to 100.
    EXPECT_FALSE(m.SetZoom(-1));
    EXPECT_EQ(m.GetZoom(), 100);
    EXPECT_TRUE(m.SetZoom(50) == false && m.GetZoom() == 100);

    EXPECT_EQ(m.GetMaxZoom(-1), 1001); // 1000 frames x 5 px x 100 / 500 + 1
    m.SetSelection(4, 5);
    EXPECT_TRUE(m.SetZoom(-1));
    EXPECT_EQ(m.GetZoom(), 1000);
    // Centred: both ends at equal distance from the view's edges.
    EXPECT_EQ(m.TimeToOffset(4), 0);
    EXPECT_EQ(m.TimeToOffset(5), 500);

    CTimeLineModel slow = TenSeconds();
    slow.SetVisibleWidth(500);
    slow.SetFrameRate(30);
    EXPECT_EQ(slow.GetMaxZoom(-1), 301);
    EXPECT_EQ(slow.GetMaxZoom(100), 1001);
    slow.SetSelection(4, 5);
    EXPECT_TRUE(slow.SetZoom(-1));
    EXPECT_EQ(slow.GetZoom(), 301);
    const int xs = slow.TimeToOffset(4), xe = slow.TimeToOffset(5);
    EXPECT_EQ(xs, 175);
    EXPECT_EQ(500 - xe, 175);
}

TEST(TimeLineModel, ZoomKeepsAVisibleAnchorInPlace) {
    CTimeLineModel m = TenSeconds();
    m.SetVisibleWidth(500);
    m.SetSelection(2, 2); // at pixel 100
    EXPECT_TRUE(m.SetZoom(400));
    EXPECT_EQ(m.TimeToOffset(2), 100);
    // Neither end visible: the view's centre stays.
    m.SetScrollOffset(1500); // centre at pixel 1750 of 2000: 8.75 s
    m.SetSelection(0, 1);
    m.SetScrollOffset(1500);
    EXPECT_TRUE(m.SetZoom(800));
    EXPECT_EQ(m.TimeToOffset(8.75), 250);
}

TEST(TimeLineModel, ScrollRangeCountsInUnitsBeyond16Bits) {
    CTimeLineModel m = TenSeconds();
    m.SetVisibleWidth(500);
    // clang-format off
    const struct { std::int64_t zoom; int max, unit, bar; } cases[] = {
        {100,  0,     1, 0},
        {200,  500,   1, 500},
        {6653, 32765, 1, 32765},     // 33265 - 500
        {8100, 40000, 2, 20000},     // a zoomed width 40000 beyond the visible width
        {200000000, 1000000000 - 500, 30519, 32767},
    };
    // clang-format on
    for (const auto& c : cases) {
        m.SetZoom(c.zoom);
        const TimeLineScroll& s = m.GetHorzScroll();
        EXPECT_EQ(s.m_nMax, c.max) << c.zoom;
        EXPECT_EQ(s.m_nUnit, c.unit) << c.zoom;
        EXPECT_EQ(s.m_nBarRange, c.bar) << c.zoom;
        EXPECT_EQ(s.m_bEnabled, c.max > 0) << c.zoom;
    }
    // Keeping the relative offset scales it with the maximum.
    m.SetZoom(300); // max 1000
    m.SetScrollOffset(500);
    m.SetVisibleWidth(250); // zoomed 750, max 500
    m.ResetHorzRange(true);
    EXPECT_EQ(m.GetHorzScroll().m_nOffset, 250);
}

// Long sources (visualisation objects run 2^40 ms) and high zooms stay in range: the zoomed width
// is capped so offsets and the scroll maximum fit in int.
TEST(TimeLineModel, LongSourcesAndHighZoomsDoNotOverflow) {
    CTimeLineModel m;
    m.AddClip(1, std::ldexp(1.0, 40) / 1000.0);
    m.SetVisibleWidth(500);
    const std::int64_t maxZoom = m.GetMaxZoom(-1);
    EXPECT_EQ(maxZoom, m.GetZoomLimit());
    EXPECT_GT(maxZoom, 100);
    m.SetSelection(1.0, 1.5);
    EXPECT_TRUE(m.SetZoom(-1));
    EXPECT_EQ(m.GetZoom(), maxZoom);
    EXPECT_LE(m.GetZoomedWidth(), CTimeLineModel::kMaxZoomedWidth);
    EXPECT_GT(m.GetHorzScroll().m_nMax, 0);
    EXPECT_LE(m.GetHorzScroll().m_nBarRange, 32767);
    m.SetZoom(std::numeric_limits<std::int64_t>::max());
    EXPECT_LE(m.GetZoomedWidth(), CTimeLineModel::kMaxZoomedWidth);
    EXPECT_GE(m.TimeToOffset(1e18), 0);
    EXPECT_EQ(m.AddDelZone(1, 2), 0);
    EXPECT_DOUBLE_EQ(m.DisplayToSource(1), 2);
}

} // namespace
