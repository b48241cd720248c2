// Trajectory points on the canvas and in the grid: handle hits and drags, the selection frames,
// the point's overlay, the 96-dpi sizes at other screen densities, the settings rows with their
// read-only rules and group edits, and the trajectory's outline turning and rotation rows.
#include <gtest/gtest.h>

#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "base/timecode/TimeCode.h"
#include "effects/movement/MoveEffectEx.h"
#include "effects/movement/MovePointEffect.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/InputState.h"
#include "objects/text/TextGridTestRows.h"
#include "pixel/image/BufferedImage.h"

using qc::effects::CMoveEffectEx;
using qc::effects::CMovePointEffect;

namespace {

class Keys : public IInputState {
public:
    bool Ctrl = false;
    bool IsCtrlDown() const override { return Ctrl; }
};

class Editor : public IDiagramEditor {
public:
    int Mode = 0;
    bool ShowsRotationMarkers() const override { return false; }
    bool HasSelection() const override { return true; }
    CDiagramEntityContainer* GetDiagramEntityContainer() const override { return nullptr; }
    int GetInteractionMode() const override { return Mode; }
};

class Dpi : public IDpiService {
public:
    Dpi(int x, int y) : m_x(x), m_y(y) {}
    int GetDpiX() const override { return m_x; }
    int GetDpiY() const override { return m_y; }

private:
    int m_x, m_y;
};

class BlockHost : public ITimelineBlocksHost {
public:
    struct Look {
        const CBaseObject* object;
        std::uint32_t colour;
        int style;
    };
    std::vector<Look> looks;
    bool IsMixDetachedDrag(const CBaseObject*) const override { return false; }
    std::optional<bool> GetTimelineBlockSelection(const CBaseObject*) const override {
        return std::nullopt;
    }
    void SetObjectBlockLook(const CBaseObject* o, std::uint32_t colour, int style) override {
        looks.push_back({o, colour, style});
    }
};

// A scene container that may be shown by a canvas editor.
class EditorScene : public IObjectEditor {
public:
    std::uint32_t Background = 0x00FFFFFF;
    std::uint32_t GetCanvasBackgroundColor() const override { return Background; }
};
struct Container : qc::objtest::CTestContainer {
    IObjectEditor* Editor = nullptr;
    IObjectEditor* GetEditor() const override { return Editor; }
};

// A drawable (frames 0..100, 40 x 20) moved by a trajectory, its overlay drawn into 300 x 200.
struct Scene {
    Container container;
    CBaseObject* object = qc::objtest::MakeDrawable(1, 0, 100);
    CMoveEffectEx* trajectory = new CMoveEffectEx();
    CBufferedImage image;
    Keys keys;
    Scene() {
        object->SetRect(0, 0, 40, 20);
        trajectory->SetObjectId(2);
        trajectory->SetStartAndDuration(0, 100);
        trajectory->SetVisibilityState(1);
        object->AddChild(trajectory);
        trajectory->Release();
        container.AddTop(object);
        image.CreateDIB(300, 200, 32);
        SetInputState(&keys);
    }
    ~Scene() { SetInputState(nullptr); }
    CMovePointEffect* Point(double x, double y, int start, int mode = 4, bool key = true) {
        auto* p = new CMovePointEffect();
        p->SetObjectId(10 + int(trajectory->GetChildren().GetObjects().size()));
        p->SetPosition(x, y);
        p->SetStartAndDuration(start, 1);
        p->SetMode(mode);
        p->SetKeyPoint(key);
        p->SetVisibilityState(1);
        trajectory->AddChild(p);
        p->Release();
        container.Bind(p);
        trajectory->RelinkPathPoints();
        trajectory->RebuildPath(0);
        return p;
    }
    COLORREF Colour(int x, int y) const {
        const std::uint8_t* p = image.Pixels() + std::intptr_t(y) * image.Stride() + x * 4;
        return RGB(p[2], p[1], p[0]);
    }
    bool Drawn(int x, int y) const { return Colour(x, y) != 0; }
    void Clear() {
        for (int y = 0; y < 200; ++y)
            std::fill_n(image.Pixels() + std::intptr_t(y) * image.Stride(), 300 * 4, 0);
    }
};

} // namespace

TEST(MovePointCanvas, HandleHitsFollowModeCtrlAndDrawing) {
    Scene s;
    auto* p = s.Point(100, 50, 0);
    s.Point(200, 50, 50);
    Editor editor;
    // clang-format off
    struct Case { CPointD first, second; int mode; bool ctrl; int drawing; POINT at; int code; };
    const Case cases[] = {
        // A new point: both handles sit on it, taken only with Ctrl (the second first).
        {{0, 0}, {0, 0},    4, false, 0, {100, 50}, 1},
        {{0, 0}, {0, 0},    4, true,  0, {100, 50}, 21},
        {{-20, 0}, {20, 0}, 4, false, 0, {120, 50}, 21},
        {{-20, 0}, {20, 0}, 4, false, 0, {82, 52},  20},
        {{-20, 0}, {20, 0}, 4, false, 0, {100, 50}, 1},
        {{-2, 0}, {2, 0},   4, false, 0, {100, 50}, 1},   // a handle inside the point's square
        {{-2, 0}, {2, 0},   4, false, 5, {100, 50}, 21},  // ... wins while drawing
        {{-20, 0}, {20, 0}, 0, false, 0, {120, 50}, 0},   // not a Bezier span: no handles
        {{-20, 0}, {20, 0}, 4, false, 0, {140, 50}, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        p->SetHandles(c.first, c.second);
        p->SetMode(c.mode);
        s.keys.Ctrl = c.ctrl;
        editor.Mode = c.drawing;
        EXPECT_EQ(p->GetHitCodeInRect(c.at, RECT{}, &editor), c.code)
            << c.at.x << "," << c.at.y << " mode " << c.mode << " ctrl " << c.ctrl;
    }
    EXPECT_EQ(p->GetHitCodeInRect({100, 50}, RECT{}, nullptr), 0);
    EXPECT_EQ(p->GetCursor(20, -1, &editor), (EntityCursor{CursorKind::Resource, 330}));
    EXPECT_EQ(p->GetCursor(1, -1, &editor).kind, CursorKind::SizeAll);
}

TEST(MovePointCanvas, CtrlDragPullsHandlesOutAndTheSpanBends) {
    Scene s;
    auto* p = s.Point(100, 50, 0);
    s.Point(200, 50, 50);
    const double straightY = p->m_Path.size() > 2 ? p->m_Path[p->m_Path.size() / 2].Y : 50;
    // The editor drags the point's frame rectangle: its bottom-right is the handle end.
    s.keys.Ctrl = true;
    p->BeginPointDrag(21);
    p->DragPoint(21, CRectD{110, 80, 110, 80});
    EXPECT_EQ(p->SecondHandle(), (CPointD{10, 30}));
    EXPECT_EQ(p->FirstHandle(), (CPointD{-10, -30}));
    EXPECT_TRUE(p->IsSymmetric());
    ASSERT_GT(p->m_Path.size(), 2u);
    EXPECT_GT(p->m_Path[p->m_Path.size() / 2].Y, straightY + 1) << "the path was rebuilt";
    // A plain drag of the first handle of the symmetric pair mirrors the second.
    s.keys.Ctrl = false;
    p->BeginPointDrag(20);
    p->DragPoint(20, CRectD{90, 50, 90, 50});
    EXPECT_EQ(p->FirstHandle(), (CPointD{-20, -30}));
    EXPECT_EQ(p->SecondHandle(), (CPointD{20, 30}));
    // Not in a Bezier span: a drag changes nothing.
    p->SetMode(0);
    p->BeginPointDrag(21);
    p->DragPoint(21, CRectD{150, 50, 150, 50});
    EXPECT_EQ(p->SecondHandle(), (CPointD{20, 30}));
}

TEST(MovePointCanvas, SelectionFramesShowPointMarkersAndBezierHandles) {
    Scene s;
    auto* p = s.Point(100, 50, 0);
    s.Point(200, 120, 50, 0);
    p->SetHandles({-30, 0}, {30, 0});
    p->DrawSelectionFrame(s.image, RECT{100, 50, 100, 50});
    EXPECT_EQ(s.Colour(100, 47), RGB(0, 0, 0)) << "the marker's black middle";
    EXPECT_TRUE(s.Drawn(100 + 4, 50 + 4) || s.Drawn(100 - 4, 50 - 4)) << "its white frame";
    EXPECT_EQ(s.Colour(70, 50), RGB(205, 71, 71));
    EXPECT_EQ(s.Colour(130, 50), RGB(71, 205, 71));
    EXPECT_EQ(s.Colour(115, 50), RGB(71, 205, 71)) << "the line to the handle";
    // A point of a straight span shows its marker only.
    s.Clear();
    p->SetMode(0);
    p->DrawSelectionFrame(s.image, RECT{100, 50, 100, 50});
    EXPECT_FALSE(s.Drawn(70, 50));
    EXPECT_FALSE(s.Drawn(130, 50));
    // The trajectory's frame: a marker at every visible point, nothing between them.
    s.Clear();
    s.trajectory->DrawSelectionFrame(s.image, RECT{0, 0, 40, 20});
    EXPECT_TRUE(s.Drawn(101 + 3, 50));
    EXPECT_TRUE(s.Drawn(201 + 3, 120));
    EXPECT_FALSE(s.Drawn(150, 85));
}

TEST(MovePointCanvas, OverlayDotAndMovedOutlineWhileSelected) {
    Scene s;
    auto* p = s.Point(100, 50, 0, 0);
    s.Point(200, 50, 50, 0);
    const CRectD at = p->GetScaledRect(1);
    p->PostDrawServiceInRect(&s.image, at);
    EXPECT_FALSE(s.Drawn(100, 50)) << "nothing while neither is selected";
    s.object->Select(1);
    p->PostDrawServiceInRect(&s.image, at);
    EXPECT_EQ(s.Colour(100, 50), RGB(0xA0, 0x60, 0x60));
    // The moved object's 40 x 20 outline about the point, dashed.
    int left = 0, top = 0;
    for (int y = 42; y <= 58; ++y)
        left += s.Colour(80, y) == RGB(0x60, 0xA0, 0xA0);
    for (int x = 82; x <= 118; ++x)
        top += s.Colour(x, 40) == RGB(0x60, 0xA0, 0xA0);
    EXPECT_GT(left, 4);
    EXPECT_LT(left, 17) << "dashes, not a solid edge";
    EXPECT_GT(top, 8);
    // A point of the trajectory selected alone also shows it (the path stays while its points
    // are edited), and so does the overlay shown always.
    s.Clear();
    s.object->Select(0);
    p->Select(1);
    p->PostDrawServiceInRect(&s.image, at);
    EXPECT_TRUE(s.Drawn(100, 50));
    s.Clear();
    p->Select(0);
    s.trajectory->SetDisplayOption(0);
    p->PostDrawServiceInRect(&s.image, at);
    EXPECT_TRUE(s.Drawn(100, 50));
}

TEST(MovePointCanvas, UnselectedPointsShowTheOutlineOnlyNearTheCursorAndAtTheEnds) {
    Scene s;
    std::vector<CMovePointEffect*> points;
    for (const int start : {0, 20, 40, 60, 80, 99})
        points.push_back(s.Point(20 + 2 * start, 50, start, 0));
    for (CMovePointEffect* p : points)
        EXPECT_TRUE(p->ShowsMovedOutline()) << "no editor: every point";
    EditorScene editor;
    s.container.Editor = &editor;
    s.container.CurrentTime = 45;
    // clang-format off
    const bool shown[] = {true, false, true, true, false, true};
    // clang-format on
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(points[i]->ShowsMovedOutline(), shown[i]) << points[i]->GetStartTime();
    points[1]->Select(1);
    EXPECT_TRUE(points[1]->ShowsMovedOutline()) << "a selected point";
}

TEST(MovePointCanvas, OverlayColoursComeFromTheCanvasBackground) {
    Scene s;
    auto* p = s.Point(100, 50, 0, 0);
    s.Point(250, 50, 50, 0);
    s.object->Select(1);
    EditorScene editor;
    editor.Background = 0; // black: the path becomes 0x9F9F5F itself
    s.container.Editor = &editor;
    s.trajectory->PostDrawServiceInRect(&s.image, CRectD{});
    EXPECT_EQ(s.Colour(200, 50), RGB(0x5F, 0x9F, 0x9F));
    s.Clear();
    p->PostDrawServiceInRect(&s.image, p->GetScaledRect(1));
    EXPECT_EQ(s.Colour(100, 50), RGB(0x5F, 0x9F, 0x9F));
}

TEST(MovePointCanvas, OverlaySizesFollowTheScreenDpi) {
    // clang-format off
    struct Case { int dpi; int length; bool arrow; LONG dotEdge; };
    const Case cases[] = {
        {96,  100, true,  3},
        {192, 100, false, 6},  // 140 px needed at twice the density
        {192, 150, true,  6},
    };
    // clang-format on
    for (const Case& c : cases) {
        SetDpiService(std::make_shared<Dpi>(c.dpi, c.dpi));
        Scene s;
        s.object->Select(1);
        s.Point(20, 100, 0, 0);
        s.Point(20 + c.length, 100, 50, 0);
        s.container.CurrentTime = 0;
        s.trajectory->PostDrawServiceInRect(&s.image, CRectD{});
        const double scale = c.dpi / 96.0;
        // The arrowhead's base corner, 45 px along and 5 px aside (per-axis scaled).
        const int bx = 20 + int(std::lround(45 * scale)), by = 100 - int(std::lround(4 * scale));
        EXPECT_EQ(s.Drawn(bx, by), c.arrow) << c.dpi << " " << c.length;
        // The current position's dot at the first point: radius 3 px scaled.
        EXPECT_TRUE(s.Drawn(20, 100 - c.dotEdge)) << c.dpi;
        EXPECT_FALSE(s.Drawn(20, 100 - c.dotEdge - 2)) << c.dpi;
    }
    SetDpiService(nullptr);
}

namespace {

// Two points of one trajectory in a project of 30 frames per second, with the grid's rows.
struct GridScene : Scene {
    textobj::test::ScopedFactory factory;
    textobj::test::Grid grid;
    BlockHost host;
    CMovePointEffect* a = nullptr;
    CMovePointEffect* b = nullptr;
    GridScene() {
        qc::effects::RegisterMovementEffectClasses(CObjectFactory::Instance()); // their kinds
        container.Scene.Project.FrameRate = 30;
        qc::SetTimeFormatSettingReader([] { return 0; }); // hh:mm:ss.mmm
        a = Point(50, 50, 0);
        b = Point(150, 50, 20);
        Point(250, 50, 90);
        SetTimelineBlocksHost(&host);
    }
    ~GridScene() {
        SetTimelineBlocksHost(nullptr);
        qc::SetTimeFormatSettingReader(nullptr);
    }
    void Fill(CMovePointEffect* p) {
        // The rows of an earlier fill go with their categories.
        for (IGridItem* c : grid.categories)
            c->ReleaseItem();
        grid.categories.clear();
        GridRefreshContext context;
        context.grid = &grid;
        p->FillPropertyGrid(context);
    }
    IGridItem* Row(const char* caption) const { return grid.Find(caption); }
    void Change(CMovePointEffect* p, IGridItem* row) {
        PropertyChange change;
        change.notice.item = row;
        p->OnPropertyChanged(change);
    }
};

} // namespace

TEST(MovePointGrid, ReadOnlyRulesFollowTheKeyPointAndTheMode) {
    GridScene s;
    // clang-format off
    struct Case { bool key; int mode; bool spanEditable; bool numbersEditable; };
    const Case cases[] = {{true, 4, true, false}, {true, 3, true, true}, {false, 3, false, false}};
    // clang-format on
    for (const Case& c : cases) {
        s.b->SetKeyPoint(c.key);
        s.b->SetMode(c.mode);
        s.Fill(s.b);
        ASSERT_NE(s.Row("Mode"), nullptr);
        EXPECT_EQ(s.Row("Mode")->GetReadOnly(), !c.spanEditable);
        EXPECT_EQ(s.Row("Start speed (%)")->GetReadOnly(), !c.spanEditable);
        EXPECT_EQ(s.Row("Points number from previous paths")->GetReadOnly(), !c.numbersEditable);
        EXPECT_EQ(s.Row("Points number from next paths")->GetReadOnly(), !c.numbersEditable);
    }
    // Mode 3 chosen in the grid on a key point makes the neighbours' rows editable.
    s.b->SetKeyPoint(true);
    s.b->SetMode(4);
    s.Fill(s.b);
    dynamic_cast<IGridEnumItem*>(s.Row("Mode"))->SetEnum(3);
    s.Change(s.b, s.Row("Mode"));
    EXPECT_EQ(s.b->GetMode(), 3);
    EXPECT_FALSE(s.Row("Points number from previous paths")->GetReadOnly());
}

TEST(MovePointGrid, GroupEditsReachEveryPointAndColourTheBlocks) {
    GridScene s;
    const std::vector<CBaseObject*> group{s.b};
    s.a->SetEditGroup(&group);
    s.b->SetMode(0);
    s.Fill(s.a);
    EXPECT_TRUE(s.Row("Mode")->GetHighlight()) << "the members differ";
    // "Path's start point" off on both: relinked, the blocks take the second colour, style 8.
    dynamic_cast<IGridBoolItem*>(s.Row("Path's start point"))->SetBool(false);
    s.Change(s.a, s.Row("Path's start point"));
    EXPECT_FALSE(s.a->IsKeyPoint());
    EXPECT_FALSE(s.b->IsKeyPoint());
    const auto colours = qc::base::GetObjectTimelineColors(1003);
    ASSERT_EQ(s.host.looks.size(), 2u);
    for (const auto& look : s.host.looks) {
        EXPECT_EQ(look.colour, colours.second);
        EXPECT_EQ(look.style, 8);
    }
    EXPECT_TRUE(s.Row("Mode")->GetReadOnly());
    // The start speed to both, with its derived flag.
    s.Row("Start speed (%)")->SetValue("100.001");
    s.Change(s.a, s.Row("Start speed (%)"));
    EXPECT_TRUE(s.a->IsAccelerated());
    EXPECT_TRUE(s.b->IsAccelerated());
    s.a->SetEditGroup(nullptr);
}

TEST(MovePointGrid, DelayRowsTakeMillisecondsAndFrames) {
    GridScene s;
    s.Fill(s.b);
    IGridItem* ms = s.Row("Duration (ms)");
    IGridItem* frames = s.Row("Duration (frames)");
    ASSERT_NE(ms, nullptr);
    ASSERT_NE(frames, nullptr);
    // clang-format off
    struct Case { const char* text; int delay; };
    const Case cases[] = {{"00:00:01.000", 30}, {"00:00:01.001", 31}, {"00:00:00.000", 0}};
    // clang-format on
    for (const Case& c : cases) {
        ms->SetValue(c.text);
        s.Change(s.b, ms);
        EXPECT_EQ(s.b->GetDelay(), c.delay) << c.text;
        EXPECT_EQ(dynamic_cast<IGridNumberItem*>(frames)->GetNumber(), c.delay) << c.text;
    }
    dynamic_cast<IGridNumberItem*>(frames)->SetNumber(-5);
    s.Change(s.b, frames);
    EXPECT_EQ(s.b->GetDelay(), 0) << "negative delays become 0";
    // Points grouped with another kind of object show no point settings.
    CBaseObject* other = qc::objtest::MakeDrawable(9, 0, 10);
    const std::vector<CBaseObject*> mixed{other};
    s.b->SetEditGroup(&mixed);
    s.Fill(s.b);
    EXPECT_EQ(s.Row("Mode"), nullptr);
    s.b->SetEditGroup(nullptr);
    other->Release();
}

TEST(TrajectoryGrid, RotationRowsAndTheTurnedOutline) {
    GridScene s;
    s.Fill(s.a);
    GridRefreshContext context;
    textobj::test::Grid grid;
    context.grid = &grid;
    s.trajectory->FillPropertyGrid(context);
    IGridItem* angles = GetParamGridItem(s.trajectory->FindParameter("Angles"));
    IGridItem* rotate = GetParamGridItem(s.trajectory->FindParameter("RotateObject"));
    ASSERT_NE(angles, nullptr);
    ASSERT_NE(rotate, nullptr);
    EXPECT_TRUE(angles->GetReadOnly());
    ASSERT_NE(dynamic_cast<IGridBoolItem*>(rotate), nullptr);
    dynamic_cast<IGridBoolItem*>(rotate)->SetBool(true);
    PropertyChange change;
    change.notice.item = rotate;
    s.trajectory->OnPropertyChanged(change);
    EXPECT_FALSE(angles->GetReadOnly());
    // The points run along x: the outline turns only by "Rotate angles" (90) on top.
    s.trajectory->FindParameter("Angles")->SetKeyValue(0, 90.0);
    s.container.CurrentTime = 10;
    std::vector<CPointD> outline{{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    s.trajectory->GetOutline(1, CRectD{0, 0, 40, 20}, &outline, 0);
    EXPECT_NEAR(outline[0].x, 30, 1e-9);
    EXPECT_NEAR(outline[0].y, -10, 1e-9);
    CRectD box{0, 0, 40, 20};
    ASSERT_TRUE(s.trajectory->GetTransformedOutline(1, &box, &outline, 0));
    EXPECT_NEAR(outline[0].x, 0, 1e-9);
    EXPECT_NEAR(outline[0].y, 0, 1e-9);
    // Rotation off: the outline stays.
    s.trajectory->FindParameter("RotateObject")->SetKeyValue(0, false);
    s.trajectory->GetOutline(1, CRectD{0, 0, 40, 20}, &outline, 0);
    EXPECT_NEAR(outline[1].x, 40, 1e-9);
}
