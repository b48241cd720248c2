/*
 * Drives the editor with simulated mouse, key and dialog input in a headless window and checks the
 * stop lists, the editor's fields and the events the host receives. The fixture owns the lists and
 * source colours and lends the editor pointers to them, so each edit can be read straight from the
 * fixture. Most tests click a marker first, because the strip and Delete act on the selected stop,
 * and clear the log before the step they examine.
 */
#include "ui/controls/GradientColorsEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/window/headless/Harness.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using qc::pixel::agg_ext::GradientStop;
using test::At;

// Keeps events as text in order of arrival, so one comparison checks kind, index and sequence
// together.
struct Log : CGradientColorsEditorEventor {
    std::vector<std::string> events;
    void OnStopSelected(CGradientColorsEditor*, int i) override {
        events.push_back("selected " + std::to_string(i));
    }
    void OnStopsChanged(CGradientColorsEditor*, int i) override {
        events.push_back("changed " + std::to_string(i));
    }
    void OnStopsChanging(CGradientColorsEditor*, int i) override {
        events.push_back("changing " + std::to_string(i));
    }
};

// A parent that gives its statics a background colour.
class Panel : public wk::Wnd {
public:
    COLORREF background = RGB(0xF0, 0xF0, 0xF0);

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnCtlColor(WPARAM w, LPARAM) {
        // The message passes its colour record by pointer in the first parameter; the nonzero
        // result says that it was filled in.
        auto* c = reinterpret_cast<wk::CtlColor*>(w);
        c->background = c->brush = background;
        return 1;
    }
};

WK_BEGIN_MESSAGE_MAP(Panel, wk::Wnd)
WK_ON_MESSAGE(wk::WM_CTLCOLORSTATIC, OnCtlColor)
WK_END_MESSAGE_MAP()

// 300 × 80 at 96 dpi: strip (6, 20) – (293, 60), W = 287; colour markers at rows 68..77, opacity
// markers at rows 1..10, each 10 pixels wide around x(p).
class GradientEditorTest : public ::testing::Test {
protected:
    // The parent must exist before the child is created on it. A failed creation stops the test,
    // since nothing after it would mean anything.
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{0, 0, 400, 200}, nullptr, 0));
        ASSERT_TRUE(editor.Create("CGradientColorsEditor", "", wk::WS_CHILD | wk::WS_VISIBLE,
                                  RECT{0, 0, 300, 80}, &parent, 2324));
        editor.m_pColorStops = &colours;
        editor.m_pAlphaStops = &alphas;
        editor.m_pStartColor = &startColour;
        editor.m_pStartAlpha = &startAlpha;
        editor.m_pEndColor = &endColour;
        editor.m_pEndAlpha = &endAlpha;
        editor.m_pMiddleColor = &middleColour;
        editor.m_pMiddleAlpha = &middleAlpha;
        editor.m_pEventor = &log;
    }
    // Repeats the editor's own rounding, so that the tests press the exact centre column of a
    // marker: X(5000) is 150.
    static int X(int position) { return 6 + int(std::lround(position * 287 / 10000.0)); }
    static POINT ColourMarker(int position) { return POINT{X(position), 72}; }
    static POINT AlphaMarker(int position) { return POINT{X(position), 5}; }
    wk::HWND H() const { return editor.m_hWnd; }

    // Declared before the windows, so it is built first and destroyed after them.
    wk::test::Harness h;
    Panel parent;
    CGradientColorsEditor editor;
    Log log;
    // Values are 0xAABBGGRR: red at the left end, blue at the right.
    std::vector<GradientStop> colours{{0, 0xFF0000FF, 0}, {10000, 0xFFFF0000, 0}};
    std::vector<GradientStop> alphas{{0, 0xFFFFFFFF, 0}, {10000, 0xFFFFFFFF, 0}};
    int32_t startColour = RGB(10, 20, 30), startAlpha = 200;
    int32_t endColour = RGB(0, 255, 0), endAlpha = 90;
    int32_t middleColour = 0, middleAlpha = 255;
};

TEST_F(GradientEditorTest, GeometryFollowsTheScaledSizes) {
    const RECT g = editor.GetStripRect();
    EXPECT_EQ(g.left, 6);
    EXPECT_EQ(g.top, 20);
    EXPECT_EQ(g.right, 293);
    EXPECT_EQ(g.bottom, 60);
    const RECT c = editor.GetMarkerRect(true, 5000);
    // The marker runs from 145 to 155 around x = 150.
    EXPECT_EQ(c.left, X(5000) - 5);
    EXPECT_EQ(c.right, X(5000) + 5);
    EXPECT_EQ(c.top, 68);
    EXPECT_EQ(c.bottom, 78);
    const RECT a = editor.GetMarkerRect(false, 0);
    EXPECT_EQ(a.top, 1);
    EXPECT_EQ(a.bottom, 11);
}

// With only two stops neither way of removal may act. The drag goes straight down, so the position
// does not change either, and pressing the selected marker again is silent: the log must stay
// empty.
TEST_F(GradientEditorTest, TwoStopListsSurviveDeleteAndDragOff) {
    h.Click(H(), ColourMarker(10000));
    EXPECT_EQ(editor.m_nSelectedStop, 2);
    log.events.clear();
    h.Key(wk::VK_DELETE, {}, H());
    h.Press(H(), ColourMarker(10000));
    h.Move(H(), POINT{X(10000), 200});
    h.Release(H(), POINT{X(10000), 200});
    EXPECT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[1].position, 10000);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(GradientEditorTest, DragPinsAtTheEndsAndReportsOnlyChanges) {
    // 5017 is where x = 150 lies (144 × 10000 / 287), so pressing there moves nothing.
    colours.insert(colours.begin() + 1, GradientStop{5017, 0xFF00FF00, 0});
    h.Press(H(), ColourMarker(5017));
    EXPECT_EQ(log.events, (std::vector<std::string>{"selected 2"}));
    h.Move(H(), POINT{X(5017), 72}); // no change of position
    EXPECT_EQ(log.events.size(), 1u);
    // Far left of the strip the position is clamped to 0.
    h.Move(H(), POINT{-50, 72});
    EXPECT_EQ(colours[1].position, 0);
    h.Move(H(), POINT{-80, 72}); // still pinned: nothing
    h.Move(H(), POINT{400, 72});
    EXPECT_EQ(colours[1].position, 10000);
    h.Release(H(), POINT{400, 72});
    EXPECT_EQ(log.events, (std::vector<std::string>{"selected 2", "changing 2", "changing 2"}));
    EXPECT_EQ(editor.m_nDragStop, 0);
    EXPECT_EQ(editor.m_nSelectedStop, 2);
    // The host's list keeps its order: the moved stop is still second.
    EXPECT_EQ(colours[1].value, 0xFF00FF00u);
}

// A third stop makes removal possible, as two must always remain.
TEST_F(GradientEditorTest, DraggingFarOffRemovesTheStop) {
    alphas.push_back(GradientStop{3000, 0x80808080, 0});
    h.Press(H(), AlphaMarker(3000));
    EXPECT_EQ(editor.m_nSelectedStop, -3);
    // 40 rows from G's far edge plus G's height is the limit: 60 + 40 = 100 stays.
    h.Move(H(), POINT{X(3000), 100});
    EXPECT_EQ(alphas.size(), 3u);
    log.events.clear();
    // One row further is 41 pixels below the strip, past the limit of 40. The removal is reported
    // as "changed", unlike one made with Delete.
    h.Move(H(), POINT{X(3000), 101});
    EXPECT_EQ(alphas.size(), 2u);
    EXPECT_EQ(log.events, (std::vector<std::string>{"selected 0", "changed 0"}));
    EXPECT_EQ(editor.m_nSelectedStop, 0);
    EXPECT_EQ(editor.m_nDragStop, 0);
}

TEST_F(GradientEditorTest, DoubleClickInABandAddsAStopWithTheLastClickedValue) {
    // Moves the second marker away, so that the double-click at the right edge cannot hit it and
    // open the dialog.
    colours[1].position = 5000;         // nothing at the right end
    h.DoubleClick(H(), POINT{293, 72}); // G.right is outside the band
    EXPECT_EQ(colours.size(), 2u);
    EXPECT_TRUE(log.events.empty());
    // Row 65 lies between the strip and the colour markers, so the click falls in the band
    // although a stop already stands at this x.
    h.DoubleClick(H(), POINT{6, 65});
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(colours[2].position, 0);
    EXPECT_EQ(colours[2].value, 0xFFFFFFFFu); // white before any click
    EXPECT_EQ(log.events, (std::vector<std::string>{"selected 3", "changed 3"}));
    // A stop from a host colour: the next new stop takes its value and source.
    alphas[1].source = 2;
    // This click loads the stop's value and source into the editor, from where the next addition
    // takes them.
    h.Click(H(), AlphaMarker(10000));
    log.events.clear();
    h.DoubleClick(H(), POINT{X(5000), 15});
    ASSERT_EQ(alphas.size(), 3u);
    // The pixel is converted back, so the result is 5017 and not 5000: a pixel is about 35
    // position units wide.
    EXPECT_EQ(alphas[2].position, std::lround((X(5000) - 6) * 10000 / 287.0));
    EXPECT_EQ(alphas[2].source, 2);
    EXPECT_EQ(editor.m_nSelectedStop, -3);
}

TEST_F(GradientEditorTest, ClickOnTheStripPicksTheColourOrTheAlpha) {
    alphas[1].value = 0x00000000; // transparent at the right end
    h.Click(H(), AlphaMarker(10000));
    log.events.clear();
    h.Click(H(), POINT{X(5000), 40});
    // u = 144 / 287: entry round(255 u) = 128 of 255 → 0 over 256 entries is alpha 127,
    // replicated; not the colour (white).
    EXPECT_EQ(alphas[1].value, 0x7F7F7F7Fu);
    EXPECT_EQ(alphas[1].source, 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"changed -2"}));
    EXPECT_EQ(editor.m_nCurrentAlpha, 0x7F7F7F7Fu);
    // Selecting a colour stop makes the next click on the strip pick a colour instead of an
    // opacity.
    h.Click(H(), ColourMarker(10000));
    h.Click(H(), POINT{6, 40}); // the left end: pure red
    EXPECT_EQ(colours[1].value, 0xFF0000FFu);
    EXPECT_EQ(editor.m_clrCurrent, 0xFF0000FFu);
    // Picking the same colour again reports nothing.
    log.events.clear();
    // The value is equal and the source is already 0, so there is nothing to tell the host.
    h.Click(H(), POINT{6, 40});
    EXPECT_TRUE(log.events.empty());
}

TEST_F(GradientEditorTest, OpacityDialogTakesTheLevelOfTheChosenColour) {
    struct Row {
        COLORREF chosen;
        uint32_t value;
    };
    for (const Row& r : {Row{RGB(255, 0, 0), 0x35353535u}, Row{RGB(0, 255, 0), 0xB6B6B6B6u},
                         Row{RGB(255, 255, 255), 0xFFFFFFFFu}}) {
        // Starting from source 1 also checks that a chosen level cuts the tie to the host's
        // opacity.
        alphas[0] = GradientStop{0, 0x10101010, 1};
        // The answer has to be set first, because the dialog opens and closes within the
        // double-click.
        h.AnswerColor(r.chosen);
        h.DoubleClick(H(), AlphaMarker(0));
        // Red gives 54 × 255 / 256 = 53 (0x35), green 182 (0xB6), and white keeps 255.
        EXPECT_EQ(alphas[0].value, r.value);
        EXPECT_EQ(alphas[0].source, 0);
        EXPECT_EQ(editor.m_nCurrentAlpha, r.value);
    }
    // A colour stop takes the chosen colour, opaque.
    h.AnswerColor(RGB(1, 2, 3));
    h.DoubleClick(H(), ColourMarker(10000));
    EXPECT_EQ(colours[1].value, 0xFF030201u);
}

TEST_F(GradientEditorTest, EqualPositionsHitTheFirstInListOrder) {
    // Both middle stops share one position, and four entries leave room for a deletion.
    colours = {{0, 0xFF0000FF, 0}, {4000, 0xFF00FF00, 0}, {4000, 0xFFFF0000, 0}, {10000, 0, 0}};
    EXPECT_EQ(editor.HitTest(ColourMarker(4000)), 2);
    h.Click(H(), ColourMarker(4000));
    h.Key(wk::VK_DELETE, {}, H());
    ASSERT_EQ(colours.size(), 3u);
    // The first of the pair is gone and the second has moved into its place.
    EXPECT_EQ(colours[1].value, 0xFFFF0000u);
    EXPECT_EQ(log.events.back(), "changing 0");
}

TEST_F(GradientEditorTest, OutlinesFollowTheBackgroundAndTheStripShowsTheGradient) {
    // The stops are given in reverse order, to show that painting copes with an unsorted list.
    colours = {{5000, 0xFFFF0000, 0}, {0, 0xFF0000FF, 0}};
    struct Row {
        COLORREF background;
        COLORREF outline;
    };
    // The middle row is the limit itself: 0x808080 still counts as a light background.
    for (const Row& r : {Row{RGB(0xF0, 0xF0, 0xF0), RGB(0x70, 0x70, 0x70)},
                         Row{RGB(0x80, 0x80, 0x80), RGB(0x70, 0x70, 0x70)},
                         Row{RGB(0x20, 0x20, 0x20), RGB(0xA0, 0xA0, 0xA0)}}) {
        parent.background = r.background;
        // The colour is asked for only while painting, so the editor must be repainted after the
        // panel changes.
        editor.Invalidate(FALSE);
        const gfx::Image shot = h.Render(H());
        // The outline's top edge of the first colour marker (position 5000), away from the tip.
        const COLORREF edge = At(shot, X(5000) - 3, 68);
        // The outline is drawn with smoothing, so its shade is compared with some tolerance.
        EXPECT_NEAR(GetRValue(edge), GetRValue(r.outline), 24) << std::hex << r.background;
        // Lower half: red at the left, blue from the middle on.
        EXPECT_EQ(At(shot, 6, 55), RGB(255, 0, 0));
        // Column 280 is past the last stop at 5000, whose colour holds to the right end.
        EXPECT_EQ(At(shot, 280, 55), RGB(0, 0, 255));
    }
    EXPECT_EQ(colours[0].position, 5000); // never sorted in place
}

// Only the colour list is emptied; that alone must leave the panel's background visible inside the
// frame.
TEST_F(GradientEditorTest, EmptyListsPaintNoStrip) {
    colours.clear();
    const gfx::Image shot = h.Render(H());
    EXPECT_EQ(At(shot, 150, 55), RGB(0xF0, 0xF0, 0xF0));
}

} // namespace
} // namespace qc::ui
