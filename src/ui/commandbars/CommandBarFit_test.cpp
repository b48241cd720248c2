#include "ui/commandbars/CommandBarFit.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

struct RecordingLayout : IResizeLayout {
    POINT moved{}, maxGrown{}, minGrown{};
    void MoveControls(int dx, int dy) override { moved.x += dx, moved.y += dy; }
    void GrowMaxSize(int dx, int dy) override { maxGrown.x += dx, maxGrown.y += dy; }
    void GrowMinSize(int dx, int dy) override { minGrown.x += dx, minGrown.y += dy; }
};

TEST(CommandBarFit, HostFollowsTheRoomOfItsBars) {
    wk::test::Harness h;
    wk::Wnd host;
    ASSERT_TRUE(host.CreateEx(0, "wkDrawn", "", wk::WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0));
    wk::CommandBars bars(&host);
    wk::CommandBar* ribbon = bars.Add(1, "Ribbon", wk::BarDock::Top, 100);
    bars.Add(2, "Status", wk::BarDock::Bottom, 20);
    RecordingLayout layout;
    CommandBarFit fit{&host, &bars, &layout};

    FitCommandBars(fit, true); // not enabled
    EXPECT_EQ(fit.margins, (RECT{}));
    fit.enabled = true;
    FitCommandBars(fit, true); // after building the bars: grows by their room
    EXPECT_EQ(fit.margins, (RECT{0, 100, 0, 20}));
    EXPECT_EQ(host.GetRectInParent(), (RECT{0, 0, 400, 420}));
    EXPECT_EQ(layout.moved, (POINT{0, 100}));
    EXPECT_EQ(layout.minGrown, (POINT{0, 120}));

    // The ribbon collapses: the dialog shrinks by the difference and its controls move up.
    ribbon->SetThickness(30);
    FitCommandBars(fit, true);
    EXPECT_EQ(host.GetRectInParent(), (RECT{0, 0, 400, 350}));
    EXPECT_EQ(layout.moved, (POINT{0, 30}));
    EXPECT_EQ(layout.maxGrown, (POINT{0, 50}));
    EXPECT_FALSE(fit.busy);

    // From a size handler (no move): the layout follows, the window is left alone.
    ribbon->SetThickness(60);
    FitCommandBars(fit, false);
    EXPECT_EQ(host.GetRectInParent(), (RECT{0, 0, 400, 350}));
    EXPECT_EQ(layout.moved, (POINT{0, 60}));
    EXPECT_EQ(layout.minGrown, (POINT{0, 50}));

    fit.busy = true; // re-entered while moving: nothing
    ribbon->SetThickness(0);
    FitCommandBars(fit, true);
    EXPECT_EQ(fit.margins.top, 60);
    host.DestroyWindow();
}

} // namespace
} // namespace qc::ui
