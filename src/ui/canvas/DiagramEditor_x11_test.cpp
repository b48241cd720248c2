// The canvas window on the real toolkit: objects painted into the window, selected and dragged
// through window messages, a wheel zoom about the mouse, read back from the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestEnvironment.h"
#include "platform/window/wx/PngProbe.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/canvas/DiagramEditor.h"

namespace qc::ui {
namespace {

using namespace wk;

// Drives a live editor window from start to finish: the fixture brings up the toolkit and then the
// cursor set, and takes them down in reverse order after the test body. The body puts one object
// into a container, shows it in an editor inside a frame, and sends mouse messages in client
// coordinates. Pending events are pumped before results are read. Results are checked in two ways,
// from the object's rectangle and zoom, and from pixels in PNG captures of the frame.
class CanvasX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wxb::Initialize());
        CreateCursorSet();
    }
    void TearDown() override {
        DestroyCursorSet();
        wxb::Shutdown();
    }
};

TEST_F(CanvasX11Test, PaintsSelectsDragsAndZooms) {
    QC_REQUIRE_TOOL("convert");
    Wnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Canvas", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 700, 560}, nullptr, 0));
    CDiagramEntityContainer container;
    container.SetVirtualSize({320, 240});
    container.SetUndoLimit(-1);
    auto* clip = new CDiagramEntity;
    clip->SetRect(80, 60, 240, 180);
    container.Add(clip);
    CDiagramEditor editor;
    ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 480}, &frame, &container));
    editor.SetBackgroundColor(0xFFFFFFFF);
    // With the grid off and a white background, a probed pixel can only differ from white because
    // of the object or its markers.
    editor.SetShowGrid(0);
    editor.SetMouseSnapSize(2);
    wxb::ProcessPending();
    // The scroll origin is added to canvas coordinates to get client ones, so the object's corner
    // is sent as origin + (80, 60). This holds only until the zoom changes.
    const POINT origin{editor.GetScrollOrigin().x, editor.GetScrollOrigin().y};
    const auto client = [&](int x, int y) { return POINT{origin.x + x, origin.y + y}; };
    // The frame is captured: client points of the canvas are shifted to it.
    RECT frameRect{};
    frame.GetWindowRect(&frameRect);
    POINT canvasScreen{0, 0};
    editor.ClientToScreen(&canvasScreen);
    // A client point goes to the screen and then back by the frame's corner. With the frame at
    // (40, 40) and the canvas at (45, 70), client (10, 10) is pixel (15, 40) of the picture.
    const auto shot = [&](POINT p) {
        return POINT{p.x + canvasScreen.x - frameRect.left, p.y + canvasScreen.y - frameRect.top};
    };
    const auto at = [](POINT p) { return MAKELPARAM(p.x, p.y); };
    const std::string before = (test::TestRoot() / "canvas-before.png").string();
    const std::string after = (test::TestRoot() / "canvas-after.png").string();

    ASSERT_TRUE(wxb::CaptureWindowPng(frame.m_hWnd, before));
    // The inside point is the middle of the object, (80 + 240) / 2 and (60 + 180) / 2, well away
    // from its edges.
    const POINT corner = client(80, 60), outside = client(60, 40), inside = client(160, 120);
    EXPECT_EQ(wk::test::ProbePng(before, shot(corner)), RGB(0, 0, 0)); // the outline
    EXPECT_EQ(wk::test::ProbePng(before, shot(inside)), RGB(255, 255, 255));

    // Press and release share one point, so this is a plain click that selects without moving the
    // object.
    editor.SendMessage(WM_MOUSEMOVE, 0, at(inside));
    editor.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(inside));
    editor.SendMessage(WM_LBUTTONUP, 0, at(inside));
    wxb::ProcessPending();
    EXPECT_TRUE(clip->IsSelected());
    ASSERT_TRUE(wxb::CaptureWindowPng(frame.m_hWnd, after));
    // When the variable names a directory, both pictures are copied there for a person to look at.
    if (const char* keep = std::getenv("QC_KEEP_SHOTS")) {
        test::RunCommand({"cp", before, std::string(keep) + "/canvas-before.png"});
        test::RunCommand({"cp", after, std::string(keep) + "/canvas-after.png"});
    }
    // The selection marker over the corner changed it; 20 px outside nothing changed.
    EXPECT_NE(wk::test::ProbePng(after, shot(POINT{corner.x + 2, corner.y + 2})),
              wk::test::ProbePng(before, shot(POINT{corner.x + 2, corner.y + 2})));
    EXPECT_EQ(wk::test::ProbePng(after, shot(outside)), wk::test::ProbePng(before, shot(outside)));

    // A drag by (+40, +20) in four steps, then undo.
    editor.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(inside));
    // The moves go to (+10, +5), (+20, +10), (+30, +15) and (+40, +20); the release repeats the
    // last point, so it adds no movement.
    for (int i = 1; i <= 4; ++i)
        editor.SendMessage(WM_MOUSEMOVE, MK_LBUTTON,
                           at(POINT{inside.x + 10 * i, inside.y + 5 * i}));
    editor.SendMessage(WM_LBUTTONUP, 0, at(POINT{inside.x + 40, inside.y + 20}));
    wxb::ProcessPending();
    EXPECT_EQ(clip->GetRectF(), (CRectD{120, 80, 280, 200}));
    editor.Undo();
    ASSERT_EQ(container.GetSize(), 1);
    // The object is read through the container and not through clip, so the check does not depend
    // on undo keeping the same instance.
    EXPECT_EQ(container.GetAt(0)->GetRectF(), (CRectD{80, 60, 240, 180}));

    // Ctrl and the wheel zoom in about the mouse.
    const POINT mouse = client(160, 120);
    const POINT canvasBefore = editor.ClientToCanvas(mouse);
    // The wheel message carries screen coordinates, unlike the button and move messages above, so
    // the point is converted first.
    POINT screen = mouse;
    editor.ClientToScreen(&screen);
    editor.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(int(MK_CONTROL), 120),
                       MAKELPARAM(screen.x, screen.y));
    wxb::ProcessPending();
    EXPECT_GT(editor.GetZoom(), 1.0);
    const POINT canvasAfter = editor.ClientToCanvas(mouse);
    // Canvas points are whole numbers, so rounding may shift the point under the mouse by one
    // unit.
    EXPECT_NEAR(canvasAfter.x, canvasBefore.x, 1);
    EXPECT_NEAR(canvasAfter.y, canvasBefore.y, 1);
    // The child window is destroyed before its parent, and both before TearDown shuts the toolkit
    // down.
    editor.DestroyWindow();
    frame.DestroyWindow();
}

} // namespace
} // namespace qc::ui
