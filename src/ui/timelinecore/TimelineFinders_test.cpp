#include "ui/timelinecore/TimelineFinders.h"

#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace {

class CMixed : public CBaseObject {
public:
    int Left = 0;
    int GetLeftMix() const override { return Left; }
};

// A report with one row per layer of the host, each holding its objects' blocks.
struct Timeline {
    CVideoObjectHost host;
    wk::ReportModel report;
    wk::TrackSelectedBlocks selected;

    CMyReportRecord* AddRow(CLayerObject* layer, std::vector<CBaseObject*> objects) {
        auto* row = new CMyReportRecord(nullptr, layer, layer);
        int previous = kNoPreviousEnd;
        for (CBaseObject* o : objects) {
            row->AddObjectBlocks(o, previous);
            previous = std::max(previous, o->GetStartTime() + o->GetDuration());
        }
        report.GetRecords()->Add(row);
        return row;
    }
    CBaseObject* AddObject(int start, int duration) {
        auto* o = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
        o->SetStartTime(start);
        o->SetDurationSimple(duration, false);
        return o;
    }
};

} // namespace

TEST(TimelineFinders, BlocksRowsAndLayers) {
    Timeline t;
    CLayerObject layer1, layer2;
    CBaseObject* a = t.AddObject(0, 100);
    CBaseObject* b = t.AddObject(200, 100);
    a->AddMarker(std::make_shared<CMarkerObject>());
    CMyReportRecord* row1 = t.AddRow(&layer1, {a});
    CMyReportRecord* row2 = t.AddRow(&layer2, {b});
    t.report.Populate();
    const wk::ReportRecords& records = *t.report.GetRecords();

    // A key of a with a marker kind placed before its clip: the ordinary finder skips it, the
    // key finder takes it whatever its kind.
    auto* marked = new CMyTrackBlock();
    marked->LinkedObject = ObjectRef(a);
    marked->BlockIsKey = TRUE;
    marked->MarkerType = kBlockKindMarker;
    CMyTrackBlock* clip = FindTrackBlock(records, a);
    ASSERT_NE(clip, nullptr);
    row1->GetTrackItem()->Remove(clip);
    row1->GetTrackItem()->Add(marked);
    EXPECT_EQ(FindTrackBlock(records, a), nullptr);
    EXPECT_EQ(FindTrackBlockOfKind(records, a, true), marked);
    EXPECT_EQ(FindTrackBlockOfKind(records, a, false), nullptr);
    row1->AddObjectBlocks(a, kNoPreviousEnd);
    EXPECT_EQ(FindTrackBlock(records, a)->MarkerType, kBlockKindObject);

    EXPECT_EQ(FindBlockRecord(records, FindTrackBlock(records, b)), row2);
    EXPECT_EQ(FindLayerRow(records, &layer2), row2);
    EXPECT_EQ(FindLayerRecord(records, b), row2);
    EXPECT_EQ(FindLayerRecord(records, nullptr), nullptr);
    qc::objtest::CTestMovePoint point;
    EXPECT_EQ(FindLayerRecord(records, &point), nullptr);

    // Selection: no selected row, a selected block: the block's row gives the layer.
    t.selected.Add(FindTrackBlock(records, b));
    EXPECT_EQ(GetSelectedLayer(t.report, t.selected, false), nullptr);
    EXPECT_EQ(GetSelectedLayer(t.report, t.selected, true), &layer2);
    bool several = true;
    EXPECT_EQ(GetFirstSelectedObject(t.selected, &several), b);
    EXPECT_FALSE(several);
    t.report.GetSelectedRows()->Add(t.report.GetRows()->Find(row1));
    EXPECT_EQ(GetSelectedLayer(t.report, t.selected, true), &layer1);
    EXPECT_EQ(GetSelectedRowObject(t.report, &several), a);
    std::vector<CLayerObject*> layers;
    t.report.GetSelectedRows()->Add(t.report.GetRows()->Find(row2));
    EXPECT_EQ(GetSelectedLayers(t.report, &layers), 2);
    EXPECT_EQ(layers, (std::vector<CLayerObject*>{&layer1, &layer2}));
}

TEST(TimelineFinders, NeighbourMarkers) {
    wk::TrackModel model;
    std::optional<int> previous = 1, next = 1;
    FindNeighbourMarkers(*model.GetMarkers(), 50, &previous, &next);
    EXPECT_FALSE(previous);
    EXPECT_FALSE(next);
    for (int p : {80, 10, 50, 30, 120})
        model.GetMarkers()->Add(p, "");
    FindNeighbourMarkers(*model.GetMarkers(), 50, &previous, &next);
    EXPECT_EQ(previous, 30);
    EXPECT_EQ(next, 80);
}

TEST(TimelineFinders, FitRange) {
    TFitRangeInput in;
    in.sceneDuration = 100;
    TFitRange r;
    EXPECT_TRUE(ComputeFitRange(in, &r));
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.end, 112);
    in.movementMapProject = true;
    EXPECT_TRUE(ComputeFitRange(in, &r));
    EXPECT_EQ(r.end, 100);
    in.sceneEarliestStart = -20;
    EXPECT_TRUE(ComputeFitRange(in, &r));
    EXPECT_EQ(r.start, -20);
    in.wholeScene = false;
    EXPECT_FALSE(ComputeFitRange(in, &r));
    EXPECT_EQ(r.end, 1000);
}

TEST(TimelineFinders, SmallManagerRules) {
    EXPECT_EQ(GetObjectDepth(nullptr), 1);
    CVideoObjectHost host;
    auto* top = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    EXPECT_EQ(GetObjectDepth(top), 2);
    EXPECT_EQ(GetNthParent(top, 1), top);
    EXPECT_EQ(GetNthParent(top, 2), nullptr);

    struct Step {
        int current, count, direction;
        std::optional<int> select;
        int result;
    };
    // clang-format off
    const Step steps[] = {
        {2, 3, 1, std::nullopt, 3}, // innermost level: the count, nothing selected
        {0, 3, 0, std::nullopt, 0}, // scene level: 0
        {1, 3, 1, 2, 0}, {1, 3, 0, 0, 0}, {1, 3, 5, std::nullopt, 1}, {-1, 0, 1, std::nullopt, 0},
    };
    // clang-format on
    for (const Step& s : steps) {
        TLevelTabStep r = StepLevelTab(s.current, s.count, s.direction);
        EXPECT_EQ(r.select, s.select) << s.current << " " << s.direction;
        if (!s.select) {
            EXPECT_EQ(r.result, s.result) << s.current << " " << s.direction;
        }
    }

    // 5 px inside the right edge at 96 DPI is out of view; 7 px is in.
    EXPECT_FALSE(IsTimeCursorInView(95, 0, 100, 96));
    EXPECT_TRUE(IsTimeCursorInView(93, 0, 100, 96));
    EXPECT_FALSE(IsTimeCursorInView(88, 0, 100, 192));

    struct Scroll {
        int cursor, mode;
        int start, end;
    };
    // clang-format off
    const Scroll scrolls[] = {
        {500, 0, 450, 550}, {20, 0, -30, 70}, {500, 1, 500, 600}, {990, 1, 900, 1000},
        {-50, 1, -100, 0}, {100, 1, 0, 100},
    };
    // clang-format on
    for (const Scroll& s : scrolls) {
        TScrollRange r =
            ComputeCursorScrollRange(false, s.cursor, -100, 1000, 100.0, 200.9, s.mode);
        EXPECT_TRUE(r.scroll);
        EXPECT_EQ(r.start, s.start) << s.cursor << " mode " << s.mode;
        EXPECT_EQ(r.end, s.end) << s.cursor << " mode " << s.mode;
    }
    EXPECT_FALSE(ComputeCursorScrollRange(true, 0, 0, 10, 0, 10, 0).scroll);
}

TEST(TimelineFinders, MixOverlaps) {
    CVideoObjectHost host;
    auto make = [&](int start, int duration, int mix) {
        auto* o = static_cast<CMixed*>(host.AddTop(new CMixed()));
        o->SetStartTime(start);
        o->SetDurationSimple(duration, false);
        o->SetRecordedEnd(start + duration);
        o->Left = mix;
        return o;
    };
    CMixed* a = make(0, 100, 0);
    CMixed* b = make(80, 100, 20);
    CMixed* plain = make(300, 50, 0);
    // No moved object with a mix: the overlaps must be resolved.
    EXPECT_FALSE(CanKeepMixOverlaps({plain}, {a, plain}));
    // A mixed into B: kept.
    EXPECT_TRUE(CanKeepMixOverlaps({b}, {a, b, plain}));
    // The first object has a mix-in of its own: fails at once.
    CMixed* first = make(-50, 40, 10);
    EXPECT_FALSE(CanKeepMixOverlaps({b}, {first, a, b}));
}

TEST(TimelineFinders, KeyEditorTabTooltip) {
    CVideoObject video;
    video.SetTitle("Clip");
    const std::string text = FormatKeyEditorTabTooltip(&video, nullptr);
    EXPECT_EQ(text.substr(text.find(':')), ": \"Clip\"\n");
}

namespace {

TEST(TimelineFinders, NeighbourEdgesAndTrajectoryFlagChanges) {
    // Edges exactly at the cursor count for neither side.
    const TNeighbourEdges e = FindNeighbourEdges({0, 40, 60, 100, 50}, 50);
    EXPECT_EQ(e.previous, 40);
    EXPECT_EQ(e.next, 60);
    EXPECT_FALSE(FindNeighbourEdges({10}, 10).previous);
    EXPECT_FALSE(FindNeighbourEdges({}, 5).next);

    const struct {
        std::vector<std::uint8_t> flags;
        int duration;
        std::vector<int> want;
    } cases[] = {
        // Changes at 2 and 4 from start 10.
        {{0, 0, 1, 1, 0}, 5, {12, 14}},
        // Only the first n = duration records are looked at.
        {{0, 0, 1, 1, 0}, 3, {12}},
        // The last flag looked at is 1 and the list is shorter than the effect: its end counts.
        {{0, 1, 1}, 8, {11, 13}},
        {{0, 0, 0}, 8, {}},
        {{}, 8, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> edges;
        AddTrajectoryFlagEdges(c.flags, 10, c.duration, &edges);
        EXPECT_EQ(edges, c.want) << c.flags.size() << " " << c.duration;
    }
}

TEST(TimelineFinders, KeyPointCursorTargets) {
    // An object at 100 lasting 50 frames: key frames 100 + round(position x 49).
    const std::vector<double> three{0.0, 0.5, 1.0}; // 100, 125, 149
    const struct {
        std::vector<double> keys;
        int mode, cursor;
        bool next;
        int want;
    } cases[] = {
        {three, 2, 110, true, 125},
        {three, 2, 110, false, 100},
        {three, 3, 125, true, 149},
        {three, 4, 130, false, 125},
        // Constant and linear modes only visit the ends.
        {three, 0, 110, true, 149},
        {three, 1, 130, false, 100},
        // No key after the cursor: the object's last frame; none before: its start.
        {{0.0, 0.5}, 2, 130, true, 149},
        {three, 2, 90, false, 100},
        // A single key in a constant mode is visited once.
        {{0.5}, 0, 110, true, 125},
        {{0.5}, 1, 130, false, 125},
        {{}, 2, 120, true, 149},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyPointCursorTarget(c.keys, c.mode, 100, 50, 49, c.cursor, c.next), c.want)
            << c.keys.size() << " mode " << c.mode << " cursor " << c.cursor << " " << c.next;
}

} // namespace
