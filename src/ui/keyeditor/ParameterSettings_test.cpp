// The key editor page on the headless backend: key-point commands with the real spline editor and
// key edits, zoom and the ruler's view, the work area and cursor, markers and the object's moves.
#include "ui/keyeditor/ParameterSettings.h"

#include <map>

#include <gtest/gtest.h>

#include "model/params/KeyView.h"
#include "platform/window/core/ModalAnswers.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"
#include "ui/timelinecore/MyTrackMarker.h"

namespace qc::ui {
namespace {

using splinetest::SetKeys;

void SetColorKeys(CParameterComplexColor& p, std::vector<std::pair<double, std::uint32_t>> keys,
                  int mode) {
    p.DeleteAllPoints();
    CKeyView k(&p);
    for (auto [pos, v] : keys)
        k.Insert(k.Count(), pos, double(v));
    p.SetChangingModeQuiet(mode);
}

class RecordingHost : public IKeyEditorHost {
public:
    std::map<int, std::string> boxes;
    std::map<int, std::string> panes;
    std::vector<int> asked;
    int answer = wk::IDYES;
    int barRefreshes = 0;
    std::string GetBoxText(int id) override { return boxes[id]; }
    void SetBoxText(int id, const std::string& text) override { boxes[id] = text; }
    void RefreshCommandBars() override { ++barRefreshes; }
    void SetStatusPane(int pane, const std::string& text) override { panes[pane] = text; }
    bool editing = true;
    int popups = 0;
    std::optional<std::pair<int, int>> timelineArea;
    bool IsEditingAllowed() override { return editing; }
    bool playing = false;
    std::vector<int> seeks;
    bool IsScenePlaying() override { return playing; }
    void SeekScene(int t) override { seeks.push_back(t); }
    std::vector<int> follows;
    void FollowScenePlayback(int t) override { follows.push_back(t); }
    void SetPopupOpen(bool open) override { popups += open; }
    std::optional<std::pair<int, int>> GetTimelineWorkArea() override { return timelineArea; }
    std::vector<int> synced;
    void SyncTimelineMarker(const MarkerRef&, int levelTime) override {
        synced.push_back(levelTime);
    }
    int MessageBoxId(int id, unsigned) override {
        asked.push_back(id);
        return answer;
    }
};

class RecordingEvents : public timeline::CParameterSettingsEvents {
public:
    std::vector<std::pair<bool, int>> moves; // (final, level time)
    void OnCursorPositionChanged(timeline::IKeyEditorPage*, int t) override {
        moves.emplace_back(true, t);
    }
    void OnCursorPositionChanging(timeline::IKeyEditorPage*, int t) override {
        moves.emplace_back(false, t);
    }
};

class KeyEditorPage : public ::testing::Test {
protected:
    void SetUp() override {
        settings::GetAppParams().TimelineScaleMode = 0;
        container.SetUndoLimit(20);
        object = objtest::MakeDrawable(7, 100, 101); // key-frame span 100
        container.AddTop(object);
        dbl = Add(std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 100.0}, "Level",
                                                            "Level"));
        dbl->SetRange(0.0, 100.0);
        SetKeys(*dbl, {{0, 10}, {0.2, 20}, {0.4, 40}, {0.6, 60}, {1, 90}}, 2);
        lng = Add(
            std::make_unique<CParameterComplexLong>(nullptr, std::pair{0, 10}, "Count", "Count"));
        lng->SetRange(0, 10);
        col = Add(std::make_unique<CParameterComplexColor>(nullptr, 0x0000FFu, "Tint", "Tint"));
        bln = Add(std::make_unique<CParameterComplexBool>(nullptr, true, "On", "On"));
        ASSERT_TRUE(panel.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 900, 300}, nullptr, 0));
    }
    template <class P> P* Add(std::unique_ptr<P> p) {
        P* raw = p.get();
        object->GetParameters().push_back(std::move(p));
        return raw;
    }
    void Open(CBaseParameter* p, int cursor = 0) {
        page = std::make_unique<CParameterSettings>();
        page->SetObject(object, p);
        page->SetHost(&host);
        page->SetEvents(&events);
        page->SetInitialCursor(cursor);
        ASSERT_TRUE(page->Create(&panel, POINT{0, 0}, 500));
        page->GetCurve().m_LabelFont = "DejaVu Sans";
    }
    int Snapshots() const { return int(container.snapshots.size()); }
    std::vector<int> Frames(CBaseParameter* p) {
        std::vector<int> out;
        CKeyView k(p);
        for (int i = 0; i < k.Count(); ++i)
            out.push_back(int(KeyPointFrame(k.Position(i), 100)));
        return out;
    }

    wk::test::Harness h;
    splinetest::CountingContainer container;
    objtest::CTestDrawable* object = nullptr;
    CParameterComplexDouble* dbl = nullptr;
    CParameterComplexLong* lng = nullptr;
    CParameterComplexColor* col = nullptr;
    CParameterComplexBool* bln = nullptr;
    wk::Wnd panel;
    RecordingHost host;
    RecordingEvents events;
    std::unique_ptr<CParameterSettings> page;
};

TEST_F(KeyEditorPage, ModeCyclingByKind) {
    struct Case {
        CBaseParameter* p;
        std::vector<int> cycle;
    };
    for (const Case& c :
         {Case{dbl, {0, 1, 2, 3, 4, 0}}, Case{col, {0, 1, 2, 4, 0}}, Case{bln, {0, 1, 2, 0}}}) {
        c.p->SetChangingModeQuiet(0);
        Open(c.p);
        const int before = Snapshots();
        for (size_t i = 1; i < c.cycle.size(); ++i) {
            page->RunCommand(kCmdNextChangingMode);
            EXPECT_EQ(c.p->GetChangingMode(), c.cycle[i]) << c.p->GetKeyName() << " " << i;
        }
        EXPECT_EQ(Snapshots() - before, int(c.cycle.size()) - 1);
    }
    // A mode command naming the current mode records nothing; a disallowed one is refused.
    Open(col);
    const int before = Snapshots();
    page->RunCommand(ChangingModeCommand(col->GetChangingMode()));
    page->RunCommand(7226);
    EXPECT_NE(col->GetChangingMode(), 3);
    EXPECT_EQ(Snapshots(), before);
    EXPECT_FALSE(page->IsCommandEnabled(7226));
}

TEST_F(KeyEditorPage, InsertAndRemovePointsAtTheCursor) {
    Open(dbl, 30);
    const double shape = GetDoubleParamValueAt(dbl, 30, 101);
    page->RunCommand(kCmdInsertPoint);
    EXPECT_EQ(Frames(dbl), (std::vector<int>{0, 20, 30, 40, 60, 100}));
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(2)->m_Value, shape);
    EXPECT_EQ(page->GetCurve().GetSelectedPoint(), 2);
    EXPECT_EQ(Snapshots(), 1);
    // A second insert at the same frame: the message, no second key.
    page->RunCommand(kCmdInsertPoint);
    EXPECT_EQ(host.asked, std::vector<int>{kKeyAlreadySetMessage});
    EXPECT_EQ(dbl->GetKeyPointCount(), 6);
    // Removing the selected inner point; an end point refuses with 24061.
    page->RunCommand(kCmdRemovePoint);
    EXPECT_EQ(Frames(dbl), (std::vector<int>{0, 20, 40, 60, 100}));
    EXPECT_EQ(page->GetCurve().GetSelectedPoint(), -1);
    page->GetCurve().SelectPoint(0);
    page->RunCommand(kCmdRemovePoint);
    EXPECT_EQ(host.asked.back(), kKeyEndsMessage);
    EXPECT_EQ(dbl->GetKeyPointCount(), 5);
    // Bad selections change nothing.
    page->GetCurve().m_SelectedPoint = 17;
    page->RunCommand(kCmdRemovePoint);
    EXPECT_EQ(dbl->GetKeyPointCount(), 5);
}

TEST_F(KeyEditorPage, RemoveAllKeepsTheEndsAndTheLastSelection) {
    Open(dbl);
    page->GetCurve().SelectPoint(4);
    page->RunCommand(kCmdRemoveAllPoints);
    EXPECT_EQ(host.asked, std::vector<int>{24062});
    EXPECT_EQ(Frames(dbl), (std::vector<int>{0, 100}));
    EXPECT_EQ(page->GetCurve().GetSelectedPoint(), 1);
    EXPECT_EQ(container.snapshots, std::vector<std::string>{"Undo remove all control points"});
    // No: nothing; linear: not asked.
    SetKeys(*dbl, {{0, 10}, {0.5, 50}, {1, 90}}, 2);
    host.answer = wk::IDNO;
    page->RunCommand(kCmdRemoveAllPoints);
    EXPECT_EQ(dbl->GetKeyPointCount(), 3);
    dbl->SetChangingModeQuiet(1);
    page->RunCommand(kCmdRemoveAllPoints);
    EXPECT_EQ(host.asked.size(), 2u);
}

TEST_F(KeyEditorPage, PointBoxes) {
    Open(dbl);
    page->GetCurve().SelectPoint(2); // frame 40
    page->OnSplineChanged();
    EXPECT_EQ(host.boxes[kKeyValueEdit], FormatKeyValue(dbl, 40));
    // A time beyond the next point lands on its frame (25 frames a second).
    host.boxes[kKeyTimeEdit] = "00:00:09.000";
    page->RunCommand(kKeyTimeEdit);
    EXPECT_EQ(Frames(dbl)[2], 60);
    EXPECT_EQ(Snapshots(), 1);
    // An unchanged value records nothing; garbage is read and clamped; a new value one step.
    host.boxes[kKeyValueEdit] = FormatKeyValue(dbl, 40);
    page->RunCommand(kKeyValueEdit);
    EXPECT_EQ(Snapshots(), 1);
    host.boxes[kKeyValueEdit] = "1e9";
    page->RunCommand(kKeyValueEdit);
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(2)->m_Value, 100);
    EXPECT_EQ(Snapshots(), 2);
    host.boxes[kKeyValueEdit] = "100";
    page->RunCommand(kCmdApplyPointBoxes);
    EXPECT_EQ(Snapshots(), 2);
}

TEST_F(KeyEditorPage, DoubleClicks) {
    // An empty place of a linear parameter: mode 2 and a key with the clicked value.
    SetKeys(*dbl, {{0, 10}, {1, 90}}, 1);
    Open(dbl);
    page->OnSplineDoubleClick(-1, 0.25, 70, false);
    EXPECT_EQ(dbl->GetChangingMode(), 2);
    EXPECT_EQ(Frames(dbl), (std::vector<int>{0, 25, 100}));
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(1)->m_Value, 70);
    EXPECT_EQ(page->GetCursorFrame(), 25);
    EXPECT_EQ(Snapshots(), 1); // one for the mode switch and the key
    // On a key's frame: 24060.
    page->OnSplineDoubleClick(-1, 0.25, 30, false);
    EXPECT_EQ(host.asked, std::vector<int>{kKeyAlreadySetMessage});
    // A colour point opens the colour dialog and never asks to delete.
    SetColorKeys(*col, {{0, 0x0000FF}, {0.5, 0x00FF00}, {1, 0xFF0000}}, 2);
    Open(col);
    wk::ModalAnswers::Get().QueueColor(0x123456);
    page->GetCurve().SelectPoint(1);
    page->OnSplineDoubleClick(1, 0.5, 0, false);
    EXPECT_EQ(col->GetKeyPoint(1)->m_Value, 0x123456u);
    EXPECT_EQ(host.asked.size(), 1u);
    // A double point in mode 3: asked, then removed.
    SetKeys(*dbl, {{0, 10}, {0.5, 50}, {1, 90}}, 3);
    Open(dbl);
    page->GetCurve().SelectPoint(1);
    page->OnSplineDoubleClick(1, 0.5, 50, false);
    EXPECT_EQ(host.asked.back(), 24063);
    EXPECT_EQ(dbl->GetKeyPointCount(), 2);
}

TEST_F(KeyEditorPage, CopyAndPasteConvertAndClamp) {
    SetKeys(*dbl, {{0, 0}, {0.5, 55.6}, {1, 100}}, 3);
    Open(dbl);
    page->RunCommand(kCmdCopyPoints);
    Open(lng);
    EXPECT_TRUE(page->IsCommandEnabled(kCmdPastePoints));
    page->RunCommand(kCmdPastePoints);
    ASSERT_EQ(lng->GetKeyPointCount(), 3);
    EXPECT_EQ(lng->GetKeyPoint(1)->m_Value, 10);
    EXPECT_EQ(lng->GetKeyPoint(2)->m_Value, 10);
    EXPECT_EQ(lng->GetChangingMode(), 3);
    Open(col);
    EXPECT_FALSE(page->IsCommandEnabled(kCmdPastePoints));
}

TEST_F(KeyEditorPage, ZoomAndView) {
    Open(dbl);
    EXPECT_EQ(page->GetVerticalZoom(), 0); // 0..100 spans less than 360
    auto* wide = Add(
        std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 0.0}, "Wide", "Wide"));
    wide->SetRange(-500.0, 500.0);
    SetKeys(*wide, {{0, -500}, {0.5, 200}, {1, 500}}, 2);
    Open(wide);
    EXPECT_GT(page->GetVerticalZoom(), 0);
    EXPECT_EQ(page->GetZoomSlider().GetPos(),
              int(std::lround(SliderFromZoom(page->GetVerticalZoom()))));
    // Zoom steps: 90 → 100 and 10 → 0.
    page->OnZoomSlider(90);
    page->RunCommand(kKeyZoomInId);
    EXPECT_EQ(page->GetZoomSlider().GetPos(), 100);
    page->OnZoomSlider(10);
    page->RunCommand(kKeyZoomOutId);
    EXPECT_EQ(page->GetZoomSlider().GetPos(), 0);
    EXPECT_EQ(page->GetVerticalZoom(), 0);
    // A wheel notch on a 60-frame view of a 100-frame line moves 6 frames and stops at the end.
    page->SetViewRange(20, 80, true);
    page->HandleWheel(-120, 0, false);
    EXPECT_EQ(page->GetViewRange(), (TViewRange{26, 86}));
    page->HandleWheel(-1200, 0, false);
    EXPECT_EQ(page->GetViewRange(), (TViewRange{40, 100}));
    EXPECT_DOUBLE_EQ(page->GetCurve().m_ScrollX, 40.0 / 60);
    // The wheel over the curve, which passes it to the page, only counts with the curve focused.
    page->SetViewRange(20, 80, true);
    page->SetFocus();
    page->GetCurve().SendMessage(wk::WM_MOUSEWHEEL, wk::MAKEWPARAM(0, -120), 0);
    EXPECT_EQ(page->GetViewRange(), (TViewRange{20, 80}));
    page->GetCurve().SetFocus();
    page->GetCurve().SendMessage(wk::WM_MOUSEWHEEL, wk::MAKEWPARAM(0, -120), 0);
    EXPECT_EQ(page->GetViewRange(), (TViewRange{26, 86}));
    // Ranges are stored per parameter and reopen with TimelineScaleMode 2.
    settings::GetAppParams().TimelineScaleMode = 2;
    wide->SetKeyEditorRange(true, 150, 200); // beyond the object's 100 frames
    Open(wide);
    EXPECT_EQ(page->GetViewRange(), (TViewRange{50, 100}));
    page->RunCommand(kCmdScale100);
    EXPECT_EQ(page->GetViewRange(), (TViewRange{0, 100}));
}

TEST_F(KeyEditorPage, WorkAreaAndCursor) {
    Open(dbl, 95);
    page->GetRuler().SetWorkArea(10, 20);
    page->OnRulerNotify(wk::TRVN_WORKAREACHANGED, nullptr, false, false);
    page->RunCommand(kCmdMoveWorkArea);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMin(), 95);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMax(), 100);
    EXPECT_EQ(page->GetCursorFrame(), 95); // the page's own commands never move the cursor
    page->GetRuler().SetWorkArea(0, 100);
    page->OnRulerNotify(wk::TRVN_WORKAREACHANGED, nullptr, false, false);
    EXPECT_EQ(page->GetCursorFrame(), 0); // the start was dragged: the cursor follows it
    page->SetCursorFrame(60, true);
    page->RunCommand(kCmdAlignWorkArea);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMin(), 0);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMax(), 60);
    EXPECT_EQ(page->GetCursorFrame(), 60);
    // Dragging the area's end moves the cursor there.
    page->GetRuler().SetWorkArea(0, 80);
    page->OnRulerNotify(wk::TRVN_WORKAREACHANGED, nullptr, false, false);
    EXPECT_EQ(page->GetCursorFrame(), 80);
    // Shift-clicks with the scene cursor at local frame 10.
    container.CurrentTime = 110;
    page->GetRuler().SetTimeLinePosition(40);
    page->OnRulerNotify(wk::TRVN_TIMELINECHANGED, nullptr, true, false);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMin(), 10);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMax(), 40);
    page->GetRuler().SetTimeLinePosition(5);
    page->OnRulerNotify(wk::TRVN_TIMELINECHANGED, nullptr, true, false);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMin(), 5);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMax(), 10);
    // While the scene plays a ruler move seeks the scene and leaves the work area.
    host.playing = true;
    page->GetRuler().SetTimeLinePosition(33);
    page->OnRulerNotify(wk::TRVN_TIMELINECHANGED, nullptr, true, false);
    EXPECT_EQ(host.seeks, std::vector<int>{133});
    EXPECT_EQ(page->GetRuler().GetWorkAreaMax(), 10);
    // Every scrolling mode seeks; only the follow mode (2) hands the position to the follow logic.
    const int scrolling = settings::GetAppParams().TimelineScrollingByCursor;
    for (int mode = 0; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        settings::GetAppParams().TimelineScrollingByCursor = mode;
        host.seeks.clear();
        host.follows.clear();
        page->GetRuler().SetTimeLinePosition(20 + mode);
        page->OnRulerNotify(wk::TRVN_TIMELINECHANGED, nullptr, false, false);
        EXPECT_EQ(host.seeks, std::vector<int>{120 + mode});
        EXPECT_EQ(host.follows, mode == 2 ? std::vector<int>{122} : std::vector<int>{});
    }
    settings::GetAppParams().TimelineScrollingByCursor = scrolling;
    host.playing = false;
    // Cursor moves reach the owner in level time (the object starts at 100).
    events.moves.clear();
    page->SetCursorFrame(150, true); // clamped to the span
    EXPECT_EQ(events.moves, (std::vector<std::pair<bool, int>>{{true, 200}}));
    // An empty work area refuses scaling.
    page->GetRuler().SetWorkArea(30, 30);
    page->RunCommand(kCmdScaleByWorkArea);
    EXPECT_EQ(host.asked, std::vector<int>{24049});
    // Next and previous key.
    page->SetCursorFrame(30, true);
    page->RunCommand(kCmdCursorNextKey);
    EXPECT_EQ(page->GetCursorFrame(), 40);
    EXPECT_EQ(page->GetCurve().GetSelectedPoint(), 2);
    page->RunCommand(kCmdCursorPrevKey);
    EXPECT_EQ(page->GetCursorFrame(), 20);
    page->RunCommand(kCmdCursorNextSecond);
    EXPECT_EQ(page->GetCursorFrame(), 45);
}

// The timeline shows its cursor on the page: a time past the object's span stands at the span's
// end, and the page tells its owner nothing back (the timeline keeps the time it was given).
TEST_F(KeyEditorPage, TheTimelinesCursorIsShownWithoutAnswer) {
    Open(dbl, 10);
    events.moves.clear();
    timeline::IKeyEditorPage& shown = *page;
    shown.SetCursor(250);
    EXPECT_EQ(page->GetCursorFrame(), 100);
    shown.SetCursor(-20);
    EXPECT_EQ(page->GetCursorFrame(), 0);
    shown.SetCursor(40);
    EXPECT_EQ(shown.GetCursor(), 40);
    EXPECT_TRUE(events.moves.empty());
    // The page's own moves still reach the owner.
    page->SetCursorFrame(30, true);
    EXPECT_EQ(events.moves, (std::vector<std::pair<bool, int>>{{true, 130}}));
}

TEST_F(KeyEditorPage, MarkersAndObjectMoves) {
    Open(dbl, 50);
    const MarkerRef scene = MakeSharedMarker(), own = MakeSharedMarker();
    object->AddMarker(own);
    auto addMarker = [&](const MarkerRef& record, int position) {
        CMyTrackMarker* m = CMyTrackMarker::NewTrackMarker();
        m->SetMarkerRecord(record);
        m->SetPosition(position);
        page->GetRuler().GetMarkers()->Add(m);
        return m;
    };
    CMyTrackMarker* sceneMarker = addMarker(scene, 60);
    CMyTrackMarker* ownMarker = addMarker(own, 70);
    page->CollectMarkerFrames(false);
    EXPECT_EQ(page->GetCurve().m_Markers, (std::vector<int>{60, 70}));
    // A Ctrl drag keeps the cursor and shows the marker's time until the drag ends.
    sceneMarker->SetPosition(75);
    page->OnRulerNotify(wk::TRVN_BEGINDRAGMARKER, sceneMarker, false, true);
    page->OnRulerNotify(wk::TRVN_MARKERCHANGED, sceneMarker, false, true);
    EXPECT_EQ(page->GetCursorFrame(), 50);
    EXPECT_EQ(host.panes[2], FormatTimeCode(MakeTimeCodeFormatForRate(25), 75, false));
    EXPECT_EQ(Snapshots(), 1);
    // The scene marker's record keeps scene time (the object starts at 100); the timeline follows.
    EXPECT_EQ(scene->m_StartTime, 175);
    EXPECT_EQ(host.synced, (std::vector<int>{175, 175}));
    page->OnRulerNotify(wk::TRVN_ENDDRAGMARKER, sceneMarker, false, false);
    EXPECT_EQ(host.panes[2], FormatTimeCode(MakeTimeCodeFormatForRate(25), 50, false));
    // Without Ctrl the cursor follows.
    page->OnRulerNotify(wk::TRVN_MARKERCHANGED, sceneMarker, false, false);
    EXPECT_EQ(page->GetCursorFrame(), 75);
    EXPECT_EQ(Snapshots(), 1); // one step per drag
    // The object's own marker keeps the object's time.
    ownMarker->SetPosition(72);
    page->OnRulerNotify(wk::TRVN_BEGINDRAGMARKER, ownMarker, false, true);
    EXPECT_EQ(own->m_StartTime, 72);
    ownMarker->SetPosition(70);
    sceneMarker->SetPosition(60);
    // The object moves 25 frames later: same scene time for the cursor, scene markers earlier.
    page->OnObjectStartChanged(object, 100, 125);
    EXPECT_EQ(page->GetCursorFrame(), 50);
    EXPECT_EQ(sceneMarker->GetPosition(), 35);
    EXPECT_EQ(ownMarker->GetPosition(), 70);
    EXPECT_EQ(page->GetTimeOrigin(), 125);
    page->OnObjectStartChanged(nullptr, 0, 10);
    EXPECT_EQ(page->GetTimeOrigin(), 125);
}

TEST_F(KeyEditorPage, FollowsTheObjectThroughTheApplicationSignals) {
    opengl::AdapterList adapters;
    settings::AppParams params;
    settings::CAppSettings app(&adapters, params);
    settings::SetAppSettings(&app);
    Open(dbl, 50);
    object->SetStartTime(125); // 25 frames later: the cursor keeps its scene time
    EXPECT_EQ(page->GetCursorFrame(), 25);
    EXPECT_EQ(page->GetTimeOrigin(), 125);
    object->SetDurationSimple(61);
    EXPECT_EQ(page->GetDuration(), 60);
    EXPECT_EQ(page->GetViewRange(), (TViewRange{0, 60}));
    page.reset(); // the connections end with the page
    object->SetDurationSimple(81);
    settings::SetAppSettings(nullptr);
}

TEST_F(KeyEditorPage, ShorteningAWholeViewShowsTheNewWholeSpan) {
    Open(dbl);
    EXPECT_EQ(page->GetViewRange(), (TViewRange{0, 100}));
    object->SetDurationSimple(61);
    page->OnObjectDurationChanged(object);
    EXPECT_EQ(page->GetDuration(), 60);
    EXPECT_EQ(page->GetViewRange(), (TViewRange{0, 60}));
    page->SetViewRange(10, 50, true);
    object->SetDurationSimple(41);
    page->OnObjectDurationChanged(object);
    EXPECT_EQ(page->GetViewRange(), (TViewRange{10, 40}));
}

TEST_F(KeyEditorPage, HoverTipWaitsForReleasedButtons) {
    Open(dbl);
    const auto a = page->GetCurve().GetDrawArea();
    const POINT key = page->GetCurve().ValueToPoint(a, 0.4, 40);
    page->OnCurveMouseMove(key, 0);
    EXPECT_TRUE(page->IsTipShown());
    EXPECT_FALSE(page->GetTipText().empty());
    page->OnCurveMouseMove(key, wk::MK_LBUTTON);
    EXPECT_FALSE(page->IsTipShown());
}

TEST_F(KeyEditorPage, PointValueSpinsByKind) {
    dbl->SetDividerAndStep(1, 5);
    Open(dbl);
    page->GetCurve().SelectPoint(1);
    host.boxes[kKeyValueEdit] = "20";
    page->OnPointValueSpin(2);
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(1)->m_Value, 30);
    host.boxes[kKeyValueEdit] = "95";
    page->OnPointValueSpin(3);
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(1)->m_Value, 100); // clamped
    // Integers: only the box steps, inside the range.
    Open(lng);
    host.boxes[kKeyValueEdit] = "9";
    page->OnPointValueSpin(5);
    EXPECT_EQ(host.boxes[kKeyValueEdit], FormatKeyValue(lng, 10));
    // Booleans: on for up, off for down (point 0 in constant mode).
    bln->SetChangingModeQuiet(0);
    Open(bln);
    page->OnPointValueSpin(-1);
    EXPECT_FALSE(bln->GetKeyPoint(0)->m_Value);
    page->OnPointValueSpin(1);
    EXPECT_TRUE(bln->GetKeyPoint(0)->m_Value);
}

TEST_F(KeyEditorPage, CursorPositionDialogCancelPutsTheCursorBack) {
    Open(dbl, 30);
    wk::ModalAnswers::Get().QueueModal("CTimelineCursorPositionDlg", wk::IDCANCEL, "");
    page->RunCommand(kCmdSetCursorPosition);
    EXPECT_EQ(page->GetCursorFrame(), 30);
    wk::ToolInfo ti;
    const auto a = page->GetCurve().GetDrawArea();
    const POINT at = page->GetCurve().ValueToPoint(a, 0.4, 40);
    ASSERT_GE(page->OnToolHitTest(at, &ti), 0);
    EXPECT_EQ(ti.rect.right - ti.rect.left, 8);
    EXPECT_EQ(ti.text.rfind("Information\n", 0), 0u) << ti.text;
}

TEST_F(KeyEditorPage, RulerMenusAndTimelineWorkArea) {
    Open(dbl, 40);
    page->GetRuler().SetWorkArea(10, 30);
    page->OnRulerNotify(wk::TRVN_WORKAREACHANGED, nullptr, false, false);
    wk::ModalAnswers::Get().QueueMenu(kCmdMoveWorkArea);
    page->OnRulerNotify(wk::TRVN_WORKAREARCLICK, nullptr, false, false);
    EXPECT_EQ(host.popups, 1);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMin(), 40);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMax(), 60);
    wk::ModalAnswers::Get().QueueMenu(kCmdCursorNextFrame);
    page->OnRulerNotify(wk::TRVN_HEADERRCLICK, nullptr, false, false);
    EXPECT_EQ(page->GetCursorFrame(), 41);
    // The timeline's work area in level time; the object starts at 100.
    host.timelineArea = std::pair{120, 150};
    page->RunCommand(ID_SYNCH_WITH_TIMELINE);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMin(), 20);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMax(), 50);
    // Not while editing is not allowed.
    host.editing = false;
    page->RunCommand(kCmdAlignWorkArea);
    page->OnRulerNotify(wk::TRVN_HEADERRCLICK, nullptr, false, false);
    EXPECT_EQ(page->GetRuler().GetWorkAreaMax(), 50);
    EXPECT_EQ(host.popups, 2);
}

TEST_F(KeyEditorPage, PathPropertiesBezierHandlesAndAlignment) {
    SetKeys(*dbl, {{0, 10}, {0.5, 50}, {1, 90}}, 3);
    Open(dbl);
    page->GetCurve().SelectPoint(1);
    EXPECT_TRUE(page->IsCommandChecked(7226));
    EXPECT_TRUE(page->IsCommandChecked(7118));  // a new key is a curve key
    EXPECT_FALSE(page->IsCommandEnabled(7119)); // only for the end of a trajectory
    page->RunCommand(7116);
    EXPECT_TRUE(page->IsCommandChecked(7116));
    page->RunCommand(7119);
    EXPECT_EQ(dbl->GetKeyPoint(1)->GetCurveType(), 0);
    EXPECT_TRUE(page->IsCommandChecked(7119));
    EXPECT_EQ(Snapshots(), 2);
    // Bezier mirroring of the inner point's handles.
    dbl->SetChangingModeQuiet(4);
    dbl->GetKeyPoint(1)->SetHandle1(0.1, 5);
    dbl->GetKeyPoint(1)->SetFlag(kCurveHandle1Set, true);
    // Point 1 ends its trajectory as a linear change: nothing to mirror; as a curve it can. With
    // no trajectory end up to it the first point's change kind decides.
    EXPECT_FALSE(page->IsCommandEnabled(kCmdBezierMirrorLeft));
    EXPECT_FALSE(page->IsCommandEnabled(kCmdBezierMirrorRight));
    dbl->GetKeyPoint(1)->SetCurveType(3);
    EXPECT_TRUE(page->IsCommandEnabled(kCmdBezierMirrorRight));
    dbl->GetKeyPoint(1)->SetSmooth(false);
    dbl->GetKeyPoint(0)->SetCurveType(0);
    EXPECT_FALSE(page->IsCommandEnabled(kCmdBezierMirrorLeft));
    dbl->GetKeyPoint(0)->SetCurveType(3);
    EXPECT_TRUE(page->IsCommandEnabled(kCmdBezierMirrorLeft));
    page->RunCommand(kCmdBezierMirrorLeft);
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(1)->GetHandle2().dx, -0.1);
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(1)->GetHandle2().dy, -5);
    page->GetCurve().SelectPoint(0);
    EXPECT_FALSE(page->IsCommandEnabled(kCmdBezierMirrorRight));
    // The alignment cycle 0 → 1 → 2 → 0, checked when current.
    const int start = dbl->GetStretchMode();
    page->RunCommand(kCmdNextAlignment);
    EXPECT_EQ(dbl->GetStretchMode(), (start + 1) % 3);
    EXPECT_TRUE(page->IsCommandChecked(UINT(7227 + (start + 1) % 3)));
    page->RunCommand(UINT(7227 + (start + 1) % 3)); // the current one: nothing
    EXPECT_EQ(Snapshots(), 4);
}

TEST_F(KeyEditorPage, BadKeyListsAndShortObjectsChangeNothingUnsafely) {
    // No keys (a transfer can leave none), a NaN position, a one-frame object.
    object->SetDurationSimple(1);
    dbl->DeleteAllPoints();
    dbl->SetChangingModeQuiet(2);
    Open(dbl);
    EXPECT_EQ(page->GetDuration(), 1);
    for (UINT id :
         std::vector<UINT>{kCmdInsertPoint, kCmdRemovePoint, kCmdRemoveAllPoints, kCmdCursorNextKey,
                           kCmdCursorPrevKey, ID_SET_CURSOR_TO_POINT_POSITION, UINT(kKeyTimeEdit),
                           UINT(kKeyValueEdit), kCmdNextChangingMode, kCmdIncreaseScale,
                           kCmdDecreaseScale, UINT(7116), kCmdBezierMirrorLeft})
        page->RunCommand(id);
    EXPECT_LE(dbl->GetKeyPointCount(), 1);
    SetKeys(*dbl, {{0, 10}, {std::nan(""), 50}, {1, 90}}, 2);
    object->SetDurationSimple(101);
    page->OnObjectDurationChanged(object);
    page->SetCursorFrame(50, true);
    page->RunCommand(kCmdCursorNextKey);
    page->RunCommand(kCmdInsertPoint);
    page->GetCurve().m_SelectedPoint = -1;
    page->RunCommand(kCmdRemovePoint);
    host.boxes[kKeyValueEdit] = "not a number";
    page->RunCommand(kKeyValueEdit);
    EXPECT_GE(dbl->GetKeyPointCount(), 3);
}

TEST_F(KeyEditorPage, WithoutAParameterCommandsAreOff) {
    Open(nullptr);
    EXPECT_FALSE(page->IsCommandEnabled(kCmdInsertPoint));
    page->RunCommand(kCmdInsertPoint);
    page->RunCommand(kCmdNextChangingMode);
    page->RunCommand(kCmdRemoveAllPoints);
    EXPECT_EQ(Snapshots(), 0);
    EXPECT_EQ(page->GetTelemetryGauge(), nullptr);
}

} // namespace
} // namespace qc::ui
