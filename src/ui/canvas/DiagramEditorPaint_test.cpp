#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/CanvasRaster.h"
#include "ui/canvas/DiagramEditor.h"

namespace qc::ui {
namespace {

using namespace wk;

// 0xAARRGGBB of an image pixel.
std::uint32_t Px(pixel::CBufferedImage& img, int x, int y) {
    const std::uint8_t* p = img.GetBits() + std::int64_t(y) * img.Stride() + x * 4;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

struct PaintFixture : ::testing::Test {
    wk::test::Harness h;
    Wnd parent;
    CDiagramEntityContainer container;
    CDiagramEditor editor;
    settings::AppParams saved = settings::GetAppParams();
    pixel::CBufferedImage img;

    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 900},
                                    nullptr, 0));
        CreateCursorSet();
    }
    void TearDown() override {
        settings::GetAppParams() = saved;
        editor.DestroyWindow();
        DestroyCursorSet();
    }
    void Open(SIZE paper, RECT rect = RECT{0, 0, 600, 400}) {
        container.SetVirtualSize(paper);
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, rect, &parent, &container));
        editor.SetBackgroundColor(0xFF000000); // opaque black paper
    }
    void Image(int w, int h) {
        ASSERT_TRUE(img.CreateDIB(w, h, 32));
        img.Fill(0xFF000000);
    }
};

TEST_F(PaintFixture, GridAsDotsIncludesPaperEdges) {
    Open({100, 100});
    editor.SetGridSize(16, 16);
    settings::GetAppParams().GridAsDots = 1;
    Image(120, 120);
    editor.DrawGrid(img, {0, 0, 100, 100}, 1.0);
    const std::uint32_t grid = 0xFFC0C0C0;
    for (POINT p : {POINT{0, 0}, POINT{16, 0}, POINT{0, 16}, POINT{32, 48}, POINT{96, 96}})
        EXPECT_EQ(Px(img, p.x, p.y), grid) << p.x << "," << p.y;
    for (POINT p : {POINT{8, 0}, POINT{0, 8}, POINT{1, 0}, POINT{0, 1}, POINT{17, 16}})
        EXPECT_EQ(Px(img, p.x, p.y), 0xFF000000u) << p.x << "," << p.y;
}

TEST_F(PaintFixture, GridLinesCountColumnsToThePaperEnd) {
    Open({100, 100});
    editor.SetGridSize(16, 16);
    settings::GetAppParams().GridAsDots = 0;
    Image(120, 120);
    editor.DrawGrid(img, {0, 0, 100, 100}, 1.0);
    int columns = 0;
    for (int x = 0; x < 120; ++x)
        columns += Px(img, x, 5) != 0xFF000000u;
    EXPECT_EQ(columns, 7); // 0, 16, ..., 96
    EXPECT_NE(Px(img, 96, 5), 0xFF000000u);
}

TEST_F(PaintFixture, GridColourAndSpacingRules) {
    Open({100, 100});
    editor.SetGridColor(0xFF00FF00); // green field
    settings::AppParams& params = settings::GetAppParams();
    params.GridAsDots = 0;
    params.DetectGridColor = 0;
    params.GridColor = 0xFF0000FF; // red, as stored
    Image(120, 120);
    editor.DrawGrid(img, {0, 0, 100, 100}, 1.0);
    EXPECT_EQ(Px(img, 0, 5), 0xFFFF0000u);
    // A spacing below one unit draws nothing (and divides by nothing).
    for (SIZE g : {SIZE{0, 16}, SIZE{16, 0}, SIZE{-4, -4}}) {
        Image(120, 120);
        editor.SetGridSize(g.cx, g.cy);
        editor.DrawGrid(img, {0, 0, 100, 100}, 1.0);
        EXPECT_EQ(Px(img, 0, 0), 0xFF000000u);
    }
}

TEST_F(PaintFixture, MarginFrameAtZoomTwo) {
    Open({200, 100});
    editor.SetMargins(8, 8, 8, 16);
    Image(450, 250);
    editor.DrawMargins(img, {0, 0, 400, 200}, 2.0);
    const std::uint32_t margin = 0xFF8080FF; // 0xFFFF8080 with red in the low byte
    for (POINT p : {POINT{16, 16}, POINT{383, 16}, POINT{16, 167}, POINT{383, 167}, POINT{200, 16},
                    POINT{16, 100}})
        EXPECT_EQ(Px(img, p.x, p.y), margin) << p.x << "," << p.y;
    for (POINT p : {POINT{15, 16}, POINT{384, 16}, POINT{16, 168}, POINT{16, 15}})
        EXPECT_EQ(Px(img, p.x, p.y), 0xFF000000u) << p.x << "," << p.y;
}

TEST_F(PaintFixture, TranslucentPaperShowsTheCheckerboard) {
    Open({100, 100});
    Image(64, 64);
    for (int fill : {1, 0}) {
        editor.SetFillPaper(fill);
        editor.SetBackgroundColor(0x800000FF); // half-transparent red
        editor.EraseBackground(img, {0, 0, 64, 64});
        const std::uint32_t a = Px(img, 0, 0), b = Px(img, 8, 0);
        EXPECT_NE(a, b) << fill; // two cells of the checkerboard
        const auto red = [](std::uint32_t c) { return (c >> 16) & 0xFF; };
        const auto blue = [](std::uint32_t c) { return c & 0xFF; };
        if (fill)
            EXPECT_GT(red(a), blue(a));
        else
            EXPECT_EQ(red(a), blue(a));
    }
    editor.SetFillPaper(1);
    editor.SetBackgroundColor(0xFF0000FF); // opaque red: a plain fill
    editor.EraseBackground(img, {0, 0, 64, 64});
    EXPECT_EQ(Px(img, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Px(img, 8, 0), 0xFFFF0000u);
}

TEST_F(PaintFixture, PaintModesKeepOrSuspendTheImage) {
    Open({100, 100});
    editor.SetShowGrid(0);
    editor.SetBackgroundColor(0xFF0000FF);
    gfx::Image first = h.Render(editor);
    // The paper is centred in the 600 x 400 client.
    EXPECT_EQ(first.Row(200)[300 * 4 + 2], 0xFF);
    EXPECT_EQ(first.Row(50)[300 * 4 + 2], 0xA0); // outside the paper
    editor.SetPaintMode(1);
    editor.SetBackgroundColor(0xFF00FF00);
    gfx::Image kept = h.Render(editor);
    EXPECT_EQ(kept.Row(200)[300 * 4 + 2], 0xFF); // still red: the kept image is copied
    EXPECT_EQ(kept.Row(200)[300 * 4 + 1], 0x00);
    editor.SetPaintMode(2);
    (void)h.Render(editor);
    EXPECT_EQ(Px(editor.GetCanvasImage(), 300, 200), 0xFFFF0000u); // nothing composed
    editor.SetPaintMode(0);
    editor.Invalidate();
    (void)h.Render(editor);
    EXPECT_EQ(Px(editor.GetCanvasImage(), 300, 200), 0xFF00FF00u);
}

TEST_F(PaintFixture, ObjectsShowOnEveryPaint) {
    Open({100, 100});
    editor.SetShowGrid(0);
    editor.SetBackgroundColor(0xFFFFFFFF);
    auto* e = new CDiagramEntity;
    e->SetRect(10, 10, 50, 50);
    container.Add(e);
    // The paper's (10, 20) is client (260, 170) in the 600 x 400 client; the outline is black.
    for (int paint = 0; paint < 3; ++paint) {
        editor.Invalidate();
        const gfx::Image shot = h.Render(editor);
        EXPECT_EQ(shot.Row(170)[260 * 4], 0x00) << paint;
        EXPECT_EQ(shot.Row(170)[280 * 4], 0xFF) << paint;
    }
}

TEST(CanvasRaster, CompositingRules) {
    using canvas::Blend;
    struct Case {
        Blend rule;
        std::uint8_t dst, src, srcAlpha, expected;
    } cases[] = {
        {Blend::Normal, 100, 200, 255, 200},    {Blend::Normal, 0, 255, 128, 128},
        {Blend::Difference, 200, 50, 255, 150}, {Blend::Difference, 50, 200, 255, 150},
        {Blend::Invert, 55, 0, 255, 200},       {Blend::Invert, 100, 0, 0, 100},
        {Blend::InvertRgb, 55, 255, 255, 200},  {Blend::InvertRgb, 55, 0, 255, 0},
    };
    for (const Case& c : cases) {
        std::uint8_t px[4] = {c.dst, c.dst, c.dst, 255};
        canvas::BlendPixel(px, {c.src, c.src, c.src, c.srcAlpha}, 255, c.rule);
        EXPECT_NEAR(px[0], c.expected, 1) << int(c.rule) << " " << int(c.dst) << " " << int(c.src);
    }
}

TEST(CanvasRaster, EllipseApproximationPointCount) {
    // n = round(2 pi / (2 acos(r / (r + 0.125)))) for r = 16 and r = 4.
    EXPECT_EQ(canvas::EllipsePoints(0, 0, 16, 16).size(), 25u);
    EXPECT_EQ(canvas::EllipsePoints(0, 0, 4, 4).size(), 13u);
    EXPECT_TRUE(canvas::EllipsePoints(0, 0, 0, 0).empty());
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

TEST(CanvasRaster, FillsAndStrokesCoverTheirShapes) {
    pixel::CBufferedImage img;
    ASSERT_TRUE(img.CreateDIB(40, 40, 32));
    img.Fill(0xFF000000);
    canvas::PixelView v{img.GetBits(), img.Width(), img.Height(), img.Stride()};
    canvas::FillPolygon(v, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, {255, 0, 0, 255},
                        canvas::Blend::Normal);
    EXPECT_EQ(Px(img, 20, 20), 0xFFFF0000u);
    EXPECT_EQ(Px(img, 5, 5), 0xFF000000u);
    canvas::StrokePolyline(v, {{0, 35.5}, {40, 35.5}}, false, 1, {0, 0, 255, 255},
                           canvas::Blend::Normal);
    EXPECT_EQ(Px(img, 20, 35), 0xFF0000FFu);
    // Points that are not finite draw nothing.
    canvas::FillPolygon(v, {{0, 0}, {std::nan(""), 5}, {5, 5}}, {0, 255, 0, 255},
                        canvas::Blend::Normal);
    EXPECT_EQ(Px(img, 1, 1), 0xFF000000u);
}

// An object that takes part in the alignment guides.
class GuideObject : public CDiagramEntity {
public:
    bool HasKindFlags(std::uint64_t flags) const override { return (flags & ~1ull) == 0; }
};

TEST_F(PaintFixture, GuidesShowWhileAnObjectMoves) {
    Open({400, 300});
    auto* fixed = new GuideObject;
    fixed->SetRect(10, 10, 100, 100);
    container.Add(fixed);
    auto* moving = new GuideObject;
    moving->SetRect(105, 10, 200, 100);
    container.Add(moving);
    container.Select(moving, 1);
    Image(400, 300);
    editor.DrawAlignmentGuides(img, 1.0);
    EXPECT_EQ(Px(img, 100, 200), 0xFF000000u); // only while a drag is under way
    editor.SetInteractMode(CDiagramEditor::InteractMoving);
    editor.DrawAlignmentGuides(img, 1.0);
    // The left edge meets the other's right edge (x 100); the tops meet at y 10. White over
    // black by difference.
    EXPECT_EQ(Px(img, 100, 200), 0xFFFFFFFFu);
    EXPECT_EQ(Px(img, 300, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Px(img, 99, 200), 0xFF000000u);
    editor.SetInteractMode(CDiagramEditor::InteractNone);
}

} // namespace
} // namespace qc::ui
