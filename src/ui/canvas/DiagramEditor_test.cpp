#include "ui/canvas/DiagramEditor.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

using namespace wk;

// An entity that counts for the scroll extent.
class ObjectEntity : public CDiagramEntity {
public:
    bool HasKindFlags(std::uint64_t flags) const override { return (flags & ~1ull) == 0; }
};

// An entity that is not shown at the current time.
class HiddenEntity : public CDiagramEntity {
public:
    bool IsShownAtCursor() const override { return false; }
};

// An entity whose markers give no cursor.
class Cursorless : public CDiagramEntity {
public:
    EntityCursor GetCursor(int, int, const IDiagramEditor*) const override { return {}; }
};

CDiagramEntity* Plain(double l, double t, double r, double b) {
    auto* e = new CDiagramEntity;
    e->SetRect(l, t, r, b);
    return e;
}

struct EditorFixture : ::testing::Test {
    wk::test::Harness h;
    Wnd parent;
    CDiagramEntityContainer container;
    CDiagramEditor editor;

    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 900},
                                    nullptr, 0));
        CreateCursorSet();
    }
    void TearDown() override {
        editor.DestroyWindow();
        DestroyCursorSet();
    }
    void Open(SIZE paper, RECT rect = RECT{0, 0, 400, 300}) {
        container.SetVirtualSize(paper);
        container.SetUndoLimit(-1);
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, rect, &parent, &container));
    }
    SCROLLINFO Bar(int bar) const {
        SCROLLINFO si{};
        editor.GetScrollInfo(bar, &si, SIF_ALL);
        return si;
    }
    SIZE Client() const {
        RECT r{};
        editor.GetClientRect(&r);
        return {r.right - r.left, r.bottom - r.top};
    }
};

TEST_F(EditorFixture, ClassDefaultsAndTimer) {
    Open({1000, 500});
    EXPECT_EQ(editor.GetZoom(), 1.0);
    EXPECT_EQ(editor.GetZoomStep(), 0.01);
    EXPECT_EQ(editor.GetMaxZoom(), 10.0);
    EXPECT_EQ(editor.GetMinZoom(), 0.0);
    EXPECT_EQ(editor.GetGridSize(), (SIZE{8, 8}));
    int l, t, r, b;
    editor.GetMargins(l, t, r, b);
    EXPECT_EQ((RECT{l, t, r, b}), (RECT{8, 8, 8, 16}));
    EXPECT_EQ(editor.GetSnapSize(), 8);
    EXPECT_EQ(editor.GetSnapToObjects(), 1);
    EXPECT_EQ(editor.GetShowGrid(), 1);
    EXPECT_TRUE(editor.ShowsRotationMarkers());
    EXPECT_EQ(editor.GetRefreshTimer(), CDiagramEditor::kRefreshTimerId);
    EXPECT_EQ(editor.GetDiagramEntityContainer(), &container);
}

TEST_F(EditorFixture, ZoomStaysWithinLimits) {
    Open({1000, 500});
    editor.SetZoomLimits(0.1, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double request, expected;
    } cases[] = {{0.05, 0.1}, {0.1, 0.1}, {2, 2}, {11, 10}, {nan, 10}, {inf, 10}, {-inf, 10}};
    for (const Case& c : cases) {
        editor.SetZoom(c.request);
        EXPECT_EQ(editor.GetZoom(), c.expected) << c.request;
    }
    editor.SetZoomLocked(true);
    editor.SetZoom(3);
    EXPECT_EQ(editor.GetZoom(), 10);
}

TEST_F(EditorFixture, UndoSkipCountSwallowsSteps) {
    Open({1000, 500});
    editor.SetUndoSkipCount(2);
    editor.PushUndo();
    editor.PushUndo();
    EXPECT_EQ(container.GetUndoCount(), 0);
    editor.PushUndo();
    EXPECT_EQ(container.GetUndoCount(), 1);
    EXPECT_EQ(editor.GetUndoSkipCount(), 0);
}

TEST_F(EditorFixture, ScrollRangesFollowPaperZoomAndObjects) {
    Open({1000, 500});
    SIZE c = Client();
    EXPECT_EQ(Bar(SB_HORZ).nMax, 1040); // paper plus 2 % each side
    EXPECT_EQ(Bar(SB_VERT).nMax, 520);
    EXPECT_EQ(int(Bar(SB_HORZ).nPage), c.cx);
    EXPECT_EQ(editor.GetScrollOrigin(), (POINT{20, 10}));
    // An object left of the paper widens the horizontal margin on both sides.
    auto* e = new ObjectEntity;
    e->SetRect(-50, 100, 50, 200);
    editor.AddObject(e);
    EXPECT_EQ(Bar(SB_HORZ).nMax, 1140);
    EXPECT_EQ(editor.GetScrollOrigin().x, 70);
    // A paper smaller than the client is centred and its bars are disabled.
    editor.SetPaperSize({100, 80});
    editor.SetZoom(0.5);
    c = Client();
    EXPECT_EQ(Bar(SB_VERT).nMax, 0);
    EXPECT_EQ(editor.GetScrollOrigin().y, (c.cy - 40) / 2);
    // Huge or non-finite object coordinates do not upset the ranges.
    auto* huge = new ObjectEntity;
    huge->SetRect(-1e300, 0, std::numeric_limits<double>::quiet_NaN(), 10);
    editor.AddObject(huge);
    EXPECT_GE(Bar(SB_HORZ).nMax, 0);
}

TEST_F(EditorFixture, ZeroVirtualSizeFollowsTheClient) {
    Open({0, 0});
    EXPECT_EQ(container.GetVirtualSize(), (SIZE{0, 0}));
    EXPECT_EQ(editor.GetPaperSize(), Client());
    editor.MoveWindow(0, 0, 600, 350);
    EXPECT_EQ(editor.GetPaperSize(), Client());
    EXPECT_EQ(container.GetVirtualSize(), (SIZE{0, 0}));
}

TEST_F(EditorFixture, OwnContainerWhenNoneIsGiven) {
    ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &parent));
    ASSERT_NE(editor.GetContainer(), nullptr);
    // A new container has no paper size of its own: the paper follows the client area.
    EXPECT_EQ(editor.GetContainer()->GetVirtualSize(), (SIZE{0, 0}));
    EXPECT_EQ(editor.GetPaperSize(), Client());
    editor.SetContainer(&container);
    EXPECT_EQ(editor.GetContainer(), &container);
}

TEST_F(EditorFixture, ZOrderCommandsNeedExactlyOneSelected) {
    Open({1000, 500});
    CDiagramEntity* a = Plain(0, 0, 10, 10);
    CDiagramEntity* b = Plain(5, 5, 20, 20);
    editor.AddObject(a);
    editor.AddObject(b);
    const auto order = [&] { return container.GetAt(0) == a ? "ab" : "ba"; };
    editor.Bottom(); // none selected
    EXPECT_STREQ(order(), "ab");
    a->Select(1);
    b->Select(1);
    editor.Bottom();
    editor.Front();
    editor.Down();
    EXPECT_STREQ(order(), "ab");
    a->Select(0);
    editor.Bottom();
    EXPECT_STREQ(order(), "ba");
    EXPECT_EQ(container.GetUndoCount(), 0);
}

TEST_F(EditorFixture, CutRecordsTwoStepsAndDuplicateSelectsTheCopy) {
    Open({1000, 500});
    CDiagramEntity* a = Plain(0, 0, 10, 10);
    editor.AddObject(a);
    editor.AddObject(Plain(50, 50, 60, 60));
    a->Select(1);
    EXPECT_EQ(editor.GetEditedObject(), a);
    editor.Duplicate();
    EXPECT_EQ(editor.GetObjectCount(), 3);
    EXPECT_EQ(editor.GetSelectCount(), 1);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(container.GetUndoCount(), 1);
    editor.Cut();
    EXPECT_EQ(container.GetUndoCount(), 3);
    EXPECT_EQ(editor.GetObjectCount(), 2);
    editor.ReloadContainer();
    EXPECT_EQ(editor.GetObjectCount(), 0);
    EXPECT_EQ(container.GetUndoCount(), 0);
}

TEST_F(EditorFixture, HitTestingAndCursorsFollowTheSelection) {
    Open({300, 200}); // fits the client: no scrolling
    CDiagramEntity* a = Plain(100, 50, 200, 150);
    editor.AddObject(a);
    const RECT ra = editor.CanvasRectToClientInt(a->GetRectF());
    const POINT centre{(ra.left + ra.right) / 2, (ra.top + ra.bottom) / 2};
    const POINT topLeft{ra.left, ra.top};
    // Over an unselected entity: hit, but no cursor.
    EXPECT_EQ(editor.HitTestEntity(a, centre, ra), HitBody);
    EXPECT_EQ(editor.GetEntityCursorForPoint(centre), EntityCursor{});
    EXPECT_EQ(editor.GetCursorForPoint(centre), HCURSOR(0));
    a->Select(1);
    EXPECT_EQ(editor.HitTestEntity(a, topLeft, ra), HitTopLeft);
    EXPECT_EQ(editor.GetEntityCursorForPoint(topLeft).kind, CursorKind::SizeNWSE);
    EXPECT_EQ(editor.GetCursorForPoint(topLeft), GetCursorSet()->m_hSizeNWSE);
    EXPECT_EQ(editor.GetEntityCursorForPoint(centre), EntityCursor{}); // a plain body

    // A hidden entity is never hit, whatever its rectangle.
    auto* hidden = new HiddenEntity;
    hidden->SetRect(100, 50, 200, 150);
    editor.AddObject(hidden);
    EXPECT_EQ(editor.HitTestEntity(hidden, centre, ra), HitNone);

    // Overlapping markers: the later selected entity decides, even with no cursor.
    auto* later = new Cursorless;
    later->SetRect(100, 50, 180, 120);
    editor.AddObject(later);
    later->Select(1);
    EXPECT_EQ(editor.GetEntityCursorForPoint(topLeft), EntityCursor{});
    later->Select(0);
    EXPECT_EQ(editor.GetEntityCursorForPoint(topLeft).kind, CursorKind::SizeNWSE);
}

TEST_F(EditorFixture, AutoScrollCursorsPointAwayFromTheAnchor) {
    Open({300, 200});
    const CursorSet* set = GetCursorSet();
    struct Case {
        int dx, dy, index; // up, up-right, right, down-right, down, down-left, left, up-left
    } cases[] = {{10, -30, 0}, {20, -30, 1}, {20, 0, 2},  {20, 30, 3},
                 {0, 30, 4},   {-20, 30, 5}, {-20, 0, 6}, {-20, -30, 7}};
    editor.SetAutoScroll(true, {100, 100});
    for (const Case& c : cases)
        EXPECT_EQ(editor.GetCursorForPoint({100 + c.dx, 100 + c.dy}), set->m_hResize[c.index])
            << c.dx << "," << c.dy;
    EXPECT_NE(set->m_hResize[0], HCURSOR(0));
}

TEST_F(EditorFixture, AlignmentGuidesFromObjectsMarginsAndMiddle) {
    Open({1000, 500});
    editor.SetSnapSize(12);
    editor.SetMargins(10, 10, 10, 10);
    const auto add = [&](double l, double t, double r, double b) {
        auto* e = new ObjectEntity;
        e->SetRect(l, t, r, b);
        editor.AddObject(e);
        return e;
    };
    add(0, 300, 100, 400);
    CDiagramEntity* moving = add(105, 100, 205, 150);
    moving->Select(1);
    CDiagramEditor::Alignment a;
    EXPECT_FALSE(editor.FindAlignment(false, a, true, false)); // not dragging
    struct Case {
        const char* name;
        int mode, subMode, middle;
        CRectD rect;
        bool snapX;
        int kindX;
        double guideX;
    } cases[] = {
        {"left edge onto the other's right edge",
         CDiagramEditor::InteractMoving,
         0,
         0,
         {105, 100, 205, 150},
         true,
         1,
         100},
        {"right edge onto the other's left edge",
         CDiagramEditor::InteractMovePending,
         0,
         0,
         {-105, 100, -5, 150},
         true,
         0,
         0},
        {"centres only with middle alignment",
         CDiagramEditor::InteractMoving,
         0,
         0,
         {25, 100, 85, 150},
         false,
         0,
         0},
        {"centre onto centre",
         CDiagramEditor::InteractMoving,
         0,
         1,
         {25, 100, 85, 150},
         true,
         2,
         50},
        {"never the centre while resizing",
         CDiagramEditor::InteractResizing,
         HitRight,
         1,
         {25, 100, 85, 150},
         false,
         0,
         0},
        {"the moving edge while resizing",
         CDiagramEditor::InteractResizing,
         HitLeft,
         0,
         {105, 100, 205, 150},
         true,
         1,
         100},
        {"a fixed edge while resizing",
         CDiagramEditor::InteractResizing,
         HitRight,
         0,
         {105, 100, 205, 150},
         false,
         0,
         0},
    };
    for (const Case& c : cases) {
        editor.SetInteractMode(c.mode, c.subMode);
        editor.SetSnapToCenters(c.middle);
        moving->SetRect(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        editor.FindAlignment(false, a, true, false);
        EXPECT_EQ(a.snapX, c.snapX) << c.name;
        if (c.snapX) {
            EXPECT_EQ(a.kindX, c.kindX) << c.name;
            EXPECT_EQ(a.guideX, c.guideX) << c.name;
            EXPECT_FALSE(a.marginX) << c.name;
        }
    }
    // Margins and the paper's middle.
    editor.SetInteractMode(CDiagramEditor::InteractMoving);
    editor.SetSnapToCenters(0);
    moving->SetRect(885, 100, 985, 150);
    ASSERT_TRUE(editor.FindAlignment(false, a, false, true));
    EXPECT_TRUE(a.marginX);
    EXPECT_EQ(a.guideX, 990);
    EXPECT_EQ(a.kindX, 0);
    editor.SetSnapToSceneMiddle(1);
    moving->SetRect(400, 200, 495, 240);
    ASSERT_TRUE(editor.FindAlignment(false, a, false, false));
    EXPECT_EQ(a.guideX, 500);
    EXPECT_EQ(a.guideY, 250);
}

TEST(DiagramEditorWithoutContainer, GettersAnswerNothingAndCommandsDoNothing) {
    CDiagramEditor editor;
    EXPECT_EQ(editor.GetObjectCount(), 0);
    EXPECT_EQ(editor.GetSelectCount(), 0);
    EXPECT_FALSE(editor.HasSelection());
    EXPECT_EQ(editor.GetLastSelectedObject(), nullptr);
    EXPECT_EQ(editor.GetEditedObject(), nullptr);
    EXPECT_EQ(editor.GetPaperSize(), (SIZE{0, 0}));
    EXPECT_EQ(editor.GetContentExtent(), (SIZE{0, 0}));
    EXPECT_FALSE(editor.FromString("anything"));
    editor.DeleteSelected();
    editor.Cut();
    editor.Copy();
    editor.Duplicate();
    editor.Down();
    editor.GroupSelected(false);
    editor.ReloadContainer();
    editor.PushUndo();
    editor.SetPaperSize({10, 10});
    EXPECT_EQ(editor.AddObject(nullptr), 0);
}

} // namespace
} // namespace qc::ui
