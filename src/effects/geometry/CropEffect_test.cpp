/*
 * Runs the crop effect over small generated pictures and checks the pixels, the placement in
 * 1/4096 pixel and the key-framed borders it leaves behind. The fixture lays the effect's
 * rectangle exactly over the picture, so on a 100 pixel side a border of 1000 is one pixel and
 * expected values can be worked out by hand. The editing tests set the container's cursor frame
 * first, because handles and menu commands act at that frame. The shader test draws equal inputs
 * on the CPU and the device and allows a small difference.
 */
#include "effects/geometry/CropEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effects/geometry/GeometryTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/entities/EntityServices.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterComplexLong.h"
#include "platform/win/FontTypes.h"
// (the rows need the font types first)
#include "objects/text/TextGridTestRows.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;

namespace {

// The effect's rectangle covers the picture drawn at (0, 0); borders in 1/1000 %.
struct Crop : qc::geomtest::Run<CCropEffect> {
    // Mode 0 stretches the cut-out back over the picture, mode 1 keeps it in place. The rectangle
    // has to match the picture's size, since the percentages in the tests are read as pixel
    // positions.
    Crop(int width, int height, int cropMode = 0, int aspect = 0) {
        effect->SetRect(0, 0, width, height);
        SetFirst("CropMode", cropMode);
        SetFirst("ARMode", aspect);
    }
    // Start and end get the same value, so a border does not change over time and the frame a test
    // draws at has no influence on the result.
    void Borders(int l, int t, int r, int b) {
        const char* keys[4] = {"LeftX", "TopY", "RightX", "BottomY"};
        const int v[4] = {l, t, r, b};
        for (int i = 0; i < 4; ++i)
            qc::effects::SetStartEndValues(effect->FindParameter(keys[i]), v[i], v[i]);
    }
    // The default frame 10 is the cursor frame the drag tests use; a test that edits at another
    // frame has to pass that frame.
    int Border(const char* key, int frame = 10) {
        return int(GetLongParamValueAt(effect->FindParameter(key), frame, effect->GetDuration()));
    }
};

// The largest channel difference where the CPU picture is opaque around the pixel (the CPU cuts
// the edge of a crop reaching outside the picture hard, the device's framed copy softly).
int WorstInside(CBufferedImage& a, CBufferedImage& b) {
    // The outermost pixels are skipped because their 3 x 3 neighbourhood would leave the picture.
    // The result is also 0 when no pixel has a fully opaque neighbourhood.
    int worst = 0;
    for (int y = 1; y + 1 < a.Height(); ++y)
        for (int x = 1; x + 1 < a.Width(); ++x) {
            // One neighbour with alpha below 255 is enough to leave the pixel out, which keeps
            // softened edges from counting as a difference.
            bool inside = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    inside = inside && Px(a, x + dx, y + dy)[3] == 255;
            if (inside)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(int(Px(a, x, y)[c]) - int(Px(b, x, y)[c])));
        }
    return worst;
}

// The program's key operations for the drags at a frame.
struct KeyOpsScope {
    // The order of the members matters: the operations exist before they are installed, and the
    // destructor puts the previous ones back before this object's own are destroyed.
    CKeyPointOps ops;
    IKeyPointOps* previous = SetKeyPointOps(&ops);
    ~KeyOpsScope() { SetKeyPointOps(previous); }
};

} // namespace

// A crop of the full picture already has the picture's aspect, so all three aspect settings must
// give the same pixels. The width of 40 pixels is 40 * 4096 = 163840 placement units.
TEST(CropEffect, DefaultBordersShowTheWholePicture) {
    for (int aspect : {0, 1, 2}) {
        CBufferedImage image;
        FillPattern(image, 40, 30);
        Crop run(40, 30, 0, aspect);
        const PreparedPicture out = run.At(image);
        // Even with nothing cut off the effect hands on a picture of its own and not the input.
        ASSERT_NE(out.Image, &image);
        ASSERT_EQ(out.Image->Width(), 40);
        EXPECT_EQ(qc::geomtest::WorstDifference(*out.Image, image), 0) << aspect;
        EXPECT_EQ(out.X, 0);
        EXPECT_EQ(out.Width, 40 * 4096);
        // The left edge lying on the picture's side counts as reaching outside it.
        EXPECT_FALSE(out.Image->IsOpaque());
    }
}

// On 100 pixels the borders 25000 and 75000 lie at pixels 25 and 75. The result is 50 wide and
// moves right by 25 * 4096 units, so what remains stays where it was.
TEST(CropEffect, CropBordersKeepsThePlaceOfWhatRemains) {
    CBufferedImage image;
    FillPattern(image, 100, 20);
    Crop run(100, 20, 1);
    run.Borders(25000, 0, 75000, 100000);
    const PreparedPicture out = run.At(image);
    ASSERT_EQ(out.Image->Width(), 50);
    EXPECT_EQ(out.X, 25 * 4096);
    EXPECT_EQ(out.Width, 50 * 4096);
    EXPECT_EQ(out.Height, 20 * 4096);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(std::memcmp(Px(*out.Image, x, y), Px(image, x + 25, y), 4), 0);
    // Both edges fall between whole pixels, so no column is partly covered, and the left edge lies
    // inside the picture, unlike with the default borders.
    EXPECT_TRUE(out.Image->IsOpaque());
}

// A left border of 25500 lies at 25.5 pixels, so column 25 is half covered: 0.5 * 255 rounds to
// 128. The corner pixels expect three quarters, 0.75 * 255 = 191.
TEST(CropEffect, EdgesBetweenPixelsFadeInAlpha) {
    CBufferedImage image;
    FillPattern(image, 100, 20);
    Crop run(100, 20, 1);
    run.Borders(25500, 0, 75000, 100000);
    const PreparedPicture out = run.At(image);
    ASSERT_EQ(out.Image->Width(), 50);
    EXPECT_EQ(Px(*out.Image, 0, 5)[3], 128); // half of the left column
    EXPECT_EQ(Px(*out.Image, 0, 0)[3], 191); // its corners three quarters
    EXPECT_EQ(Px(*out.Image, 0, 19)[3], 191);
    EXPECT_EQ(Px(*out.Image, 1, 5)[3], 255);
    // The right border lies at exactly 75 pixels, so the last column has no fade, not even in its
    // corner.
    EXPECT_EQ(Px(*out.Image, 49, 0)[3], 255);
    EXPECT_FALSE(out.Image->IsOpaque());
}

// An empty crop is not the same as no crop: the effect returns its own picture without pixels and
// a width of 0, and does not pass the input through.
TEST(CropEffect, EqualLeftAndRightShowNothing) {
    CBufferedImage image;
    FillPattern(image, 100, 20);
    Crop run(100, 20, 1);
    run.Borders(40000, 0, 40000, 100000);
    const PreparedPicture out = run.At(image);
    EXPECT_NE(out.Image, &image);
    EXPECT_EQ(out.Width, 0);
    EXPECT_EQ(out.Image->GetBits(), nullptr);
}

// The crop is 100 x 25 pixels in a 100 x 50 picture. Narrowing to 2:1 gives 50 x 25 about x = 50,
// so 25 % to 75 %. Growing gives 100 x 50 about y = 12.5, so -12.5 to 37.5 pixels, which is -25 %
// to 75 %.
TEST(CropEffect, AspectCorrectionsKeepTheCentre) {
    // A crop twice as wide as the picture's aspect: the smaller correction narrows it, the bigger
    // one makes it taller, both about the same centre.
    struct Case {
        int aspect;
        int l, t, r, b; // the same crop without correction
    };
    for (const Case& c : {Case{1, 25000, 0, 75000, 50000}, Case{2, 0, -25000, 100000, 75000}}) {
        CBufferedImage a, b;
        FillPattern(a, 100, 50);
        FillPattern(b, 100, 50);
        Crop corrected(100, 50, 0, c.aspect), plain(100, 50, 0, 0);
        corrected.Borders(0, 0, 100000, 50000);
        plain.Borders(c.l, c.t, c.r, c.b);
        const PreparedPicture x = corrected.At(a);
        const PreparedPicture y = plain.At(b);
        ASSERT_EQ(x.Image->Width(), 100);
        EXPECT_EQ(qc::geomtest::WorstDifference(*x.Image, *y.Image), 0) << c.aspect;
    }
}

// Strength 50 becomes a weight of 128 out of 255 for the cropped picture and 127 for the input.
// The division by 255 truncates, and the expected value repeats that.
TEST(CropEffect, HalfStrengthMixesWithThePicture) {
    CBufferedImage image, cropped;
    FillPattern(image, 40, 20);
    FillPattern(cropped, 40, 20);
    Crop full(40, 20), half(40, 20);
    qc::effects::SetStartEndValues(half.effect->StrengthParameter(), 50, 50);
    full.Borders(50000, 0, 100000, 100000);
    half.Borders(50000, 0, 100000, 100000);
    CBufferedImage* x = full.At(image).Image;
    CBufferedImage* y = half.At(cropped).Image;
    for (int c = 0; c < 3; ++c) {
        const int expected = (Px(*x, 10, 10)[c] * 128 + Px(image, 10, 10)[c] * 127) / 255;
        EXPECT_EQ(Px(*y, 10, 10)[c], expected);
    }
}

// With the tools open and the crop selected the input itself comes back, which the pointer
// comparison proves. The container mode is changed behind the effect's back, so the cache is
// dropped by hand before drawing again.
TEST(CropEffect, OpenToolsShowTheWholePictureWhileEditing) {
    CBufferedImage image;
    FillPattern(image, 100, 20);
    Crop run(100, 20, 1);
    run.Borders(25000, 0, 75000, 100000);
    run.effect->Select(1);
    run.effect->OpenTools();
    EXPECT_EQ(run.At(image).Image, &image);
    // Played or exported, the crop applies.
    run.container.ContainerMode = 1;
    run.effect->InvalidateCache();
    EXPECT_EQ(run.At(image).Image->Width(), 50);
    run.container.ContainerMode = 0;
    run.effect->CloseTools();
    // Closing the tools asks for one more drawing; once that frame is made the effect counts as
    // still again.
    EXPECT_TRUE(run.effect->IsAnimatedAt(10)); // every switch draws again
    EXPECT_EQ(run.At(image).Image->Width(), 50);
    EXPECT_FALSE(run.effect->IsAnimatedAt(10));
}

// The canvas rectangle equals the effect's, so canvas and scene coordinates agree. Codes 2, 3, 4
// run along the top, 8 and 9 are the left and right middle, 5, 6, 7 run along the bottom and 1 is
// the inside.
TEST(CropEffect, HandlesAreHitWhileTheToolsAreOpen) {
    Crop run(100, 100);
    run.Borders(20000, 20000, 80000, 60000);
    run.container.CurrentTime = 10;
    const RECT rect{0, 0, 100, 100};
    EXPECT_EQ(run.effect->GetServiceHitCode({20, 20}, rect), -1); // hidden tools
    run.effect->Select(1);
    // Selection alone is not enough: while the tools are closed the crop claims no hit.
    EXPECT_EQ(run.effect->GetHitCodeInRect({5, 5}, rect, nullptr), 0);
    run.effect->OpenTools();
    struct Case {
        POINT p;
        int code;
    };
    for (const Case& c :
         {Case{{20, 20}, 2}, Case{{50, 20}, 3}, Case{{80, 20}, 4}, Case{{80, 40}, 9},
          Case{{80, 60}, 7}, Case{{50, 60}, 6}, Case{{20, 60}, 5}, Case{{20, 40}, 8},
          Case{{40, 30}, 1}, Case{{5, 5}, -1}})
        EXPECT_EQ(run.effect->GetServiceHitCode(c.p, rect), c.code) << c.p.x << "," << c.p.y;
    EXPECT_EQ(run.effect->GetHitCodeInRect({40, 30}, rect, nullptr), 10);
    EXPECT_EQ(run.effect->GetHitCodeInRect({5, 5}, rect, nullptr), 11);
    const CRectD centre = run.effect->GetHandleFrame(1);
    // The inside is represented by the centre of the crop: (20 + 80) / 2 = 50 and (20 + 60) / 2 =
    // 40.
    EXPECT_DOUBLE_EQ(centre.left, 50);
    EXPECT_DOUBLE_EQ(centre.top, 40);
    EXPECT_DOUBLE_EQ(run.effect->GetServiceX(9), 80);
    EXPECT_DOUBLE_EQ(run.effect->GetServiceY(6), 60);
    EXPECT_DOUBLE_EQ(run.effect->GetServiceX(0), 0);
}

// The right edge is pulled to 10 while the left one lies at 20. The handle turns into its mirror,
// code 8: the pointer now sets the left border, and the right border keeps its starting 80000.
TEST(CropEffect, DraggingPastTheOppositeEdgeTurnsTheHandle) {
    Crop run(100, 100);
    run.Borders(20000, 20000, 80000, 60000);
    run.container.CurrentTime = 10;
    run.effect->BeginHandleDrag(9);
    run.effect->DragHandleTo(9, 10, 40); // right-middle dragged left of the left edge
    EXPECT_EQ(run.effect->LastDragCode(), 8);
    EXPECT_EQ(run.Border("LeftX"), 10000);
    EXPECT_EQ(run.Border("RightX"), 80000);
    // The inside moves all four borders by one amount.
    run.Borders(20000, 20000, 80000, 60000);
    run.effect->BeginServiceDrag(1);
    // The centre moves from (50, 40) to (60, 50), so each border grows by 10000. For code 1 the
    // last two arguments play no part.
    run.effect->DragService(1, 60, 50, 0, 0);
    EXPECT_EQ(run.Border("LeftX"), 30000);
    EXPECT_EQ(run.Border("RightX"), 90000);
    EXPECT_EQ(run.Border("TopY"), 30000);
    EXPECT_EQ(run.Border("BottomY"), 70000);
}

TEST(CropEffect, MenuCommandsSetTheBorders) {
    qc::effecttest::MenuScope scope;
    auto& menus = scope.menus;
    CBufferedImage image;
    FillPattern(image, 100, 50);
    Crop run(100, 50, 1);
    run.Borders(20000, 20000, 60000, 40000);
    // A frame has to be drawn before the commands, because drawing records the input's placement
    // from which the parent's borders and aspect are taken.
    run.At(image);
    // Zero size collapses onto the centre; in "Crop borders" nothing is shown.
    menus->answer = qc::effects::kRegionZeroSize;
    EXPECT_TRUE(run.effect->OnInplaceButton(run.effect->FindParameter("CuttedBorders"),
                                            CCropEffect::kMenuButton));
    EXPECT_EQ(run.Border("LeftX"), 40000);
    EXPECT_EQ(run.Border("RightX"), 40000);
    EXPECT_EQ(run.Border("TopY"), 30000);
    EXPECT_TRUE(run.effect->ToolsOpen()); // any command opens the tools
    ASSERT_EQ(menus->shown.front().text, "Edit parameter");
    run.effect->CloseTools();
    run.effect->InvalidateCache();
    EXPECT_EQ(run.At(image).Width, 0);
    // The parent's borders: the crop equals the incoming picture.
    run.effect->RunMenuCommand(qc::effects::kRegionParentBorders);
    EXPECT_EQ(run.Border("LeftX"), 0);
    EXPECT_EQ(run.Border("RightX"), 100000);
    EXPECT_EQ(run.Border("BottomY"), 100000);
    // Width by the parent's aspect around the same centre.
    run.Borders(20000, 20000, 60000, 40000);
    // The crop is 20 % of 50 = 10 pixels high. At the parent's 2:1 it becomes 20 pixels wide about
    // x = 40, which gives 30000 and 50000.
    run.effect->RunMenuCommand(qc::effects::kRegionParentWidth);
    EXPECT_EQ(run.Border("LeftX"), 30000);
    EXPECT_EQ(run.Border("RightX"), 50000);
    // Outside the effect's time only the first item can be chosen.
    run.container.CurrentTime = 500;
    const std::vector<MenuItem> items = run.effect->MenuItems();
    EXPECT_EQ(items.front().text, "Apply effect");
    EXPECT_TRUE(items.front().enabled);
    // Entries with id 0 are exempt from the check, as they are no commands.
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_FALSE(items[i].enabled && items[i].id != 0) << i;
}

TEST(CropEffect, NextPointTakesTheKeyAfterTheCursor) {
    KeyOpsScope keys;
    Crop run(100, 100);
    // Keys at frames 0, 50 and 99; the cursor on the one at 50.
    const char* names[4] = {"LeftX", "TopY", "RightX", "BottomY"};
    // Key positions are fractions of the last frame, so frame 50 is 50.0 / 99. Inserting behind
    // the first key keeps the list in time order, and the curves are recalculated because the
    // points were edited directly.
    for (int i = 0; i < 4; ++i) {
        auto* p = dynamic_cast<CParameterComplexLong*>(run.effect->FindParameter(names[i]));
        p->SetChangingMode(2, true);
        p->GetPoints().insert(
            p->GetPoints().begin() + 1,
            std::make_unique<CParameterComplexLong::KeyPoint>(50.0 / 99, 1000 * i));
        p->GetPoints().back()->m_Value = 7000 + i;
        p->RecalcCurves();
    }
    // The next key after frame 50 is the last one, so its values 7000 to 7003 must be written at
    // the cursor's frame.
    run.container.CurrentTime = 50;
    run.effect->RunMenuCommand(qc::effects::kRegionNextBorders);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run.Border(names[i], 50), 7000 + i) << names[i];
}

TEST(CropEffect, ButtonsOpenAndCloseTheTools) {
    Crop run(100, 100);
    run.effect->OnPropertyChanged(run.effect->FindParameter("CropTools"));
    EXPECT_TRUE(run.effect->ToolsOpen());
    run.effect->OnPropertyChanged(run.effect->FindParameter("ApplyEffect"));
    EXPECT_FALSE(run.effect->ToolsOpen());
}

TEST(CropEffect, ShaderAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    struct Case {
        int cropMode, resize;
        int l, t, r, b;
    };
    for (const Case& c :
         {Case{0, 2, 10000, 20000, 70000, 90000}, Case{0, 1, 10000, 20000, 70000, 90000},
          Case{0, 2, 0, 0, 100000, 100000}, Case{0, 2, -20000, -10000, 80000, 90000},
          Case{1, 2, 10500, 20000, 70000, 90300}}) {
        CBufferedImage a, b;
        qc::geomtest::FillGradient(a, 64, 40);
        qc::geomtest::FillGradient(b, 64, 40);
        Crop cpu(64, 40, c.cropMode), gpu(64, 40, c.cropMode);
        // Both runs get the same borders and resize mode; the processing mode set afterwards is
        // the only difference between them.
        for (Crop* run : {&cpu, &gpu}) {
            run->Borders(c.l, c.t, c.r, c.b);
            run->SetFirst("Mode", c.resize);
        }
        gpu.SetMode(2);
        const PreparedPicture x = cpu.At(a);
        const PreparedPicture y = gpu.At(b);
        ASSERT_EQ(x.Width, y.Width);
        ASSERT_EQ(x.X, y.X);
        ASSERT_NE(y.Image->GetBits(), nullptr);
        EXPECT_LE(WorstInside(*x.Image, *y.Image), 2) << c.cropMode << " " << c.l;
    }
    // A failed job draws the same frame on the CPU.
    CBufferedImage a, b;
    qc::geomtest::FillGradient(a, 64, 40);
    qc::geomtest::FillGradient(b, 64, 40);
    Crop cpu(64, 40), gpu(64, 40);
    cpu.Borders(10000, 20000, 70000, 90000);
    gpu.Borders(10000, 20000, 70000, 90000);
    gpu.SetMode(2);
    // One job is made to fail. The counter back at 0 proves that the device was tried, and the
    // exact match proves that the CPU drew the frame.
    device.device->TestHooks().failedJobs = 1;
    const PreparedPicture y = gpu.At(b);
    EXPECT_EQ(device.device->TestHooks().failedJobs.load(), 0);
    EXPECT_EQ(qc::geomtest::WorstDifference(*cpu.At(a).Image, *y.Image), 0);
}

// The canvas's point protocol: a handle is a control point whose frame the canvas moves.
TEST(CropEffect, CanvasDragsAHandleAsAControlPoint) {
    Crop run(100, 100);
    run.Borders(20000, 20000, 80000, 60000);
    run.container.CurrentTime = 10;
    const RECT rect{0, 0, 200, 200}; // the canvas at zoom 2
    run.effect->Select(1);
    run.effect->OpenTools();
    // At zoom 2 the canvas point (160, 80) is the scene point (80, 40), the middle of the right
    // edge. The frame read further down is in scene coordinates.
    EXPECT_EQ(run.effect->GetHitCodeInRect({160, 80}, rect, nullptr), 10);
    const int marker = run.effect->GetPointHit({160, 80}, rect, nullptr);
    ASSERT_EQ(marker, 9); // right-middle
    run.effect->SetActivePoint(marker);
    const CRectD frame = run.effect->GetFrameRect();
    EXPECT_DOUBLE_EQ(frame.left, 80);
    EXPECT_DOUBLE_EQ(frame.top, 40);
    run.effect->BeginPointDrag(marker);
    // The canvas passes the point as a rectangle without size; x = 90 makes the right border 90000
    // and leaves the left one alone.
    run.effect->DragPoint(marker, {90, 40, 90, 40});
    run.effect->EndPointDrag(marker);
    EXPECT_EQ(run.Border("RightX"), 90000);
    EXPECT_EQ(run.Border("LeftX"), 20000);
}

// The grid: the menu button on the borders' heading, and a click on it reaching the menu through
// the effect's grid edit.
TEST(CropEffect, GridRowsAndTheMenuButton) {
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    qc::effecttest::MenuScope scope;
    Crop run(100, 100, 1);
    run.container.CurrentTime = 10;
    // The grid has to be filled first, since the button hangs on the heading's grid item, which
    // does not exist before.
    run.effect->FillPropertyGrid(GridRefreshContext{&grid});
    CBaseParameter* borders = run.effect->FindParameter("CuttedBorders");
    ASSERT_NE(borders->GetGridItem(), nullptr);
    IGridInplaceButton* button =
        borders->GetGridItem()->FindInplaceButton(CCropEffect::kMenuButton);
    ASSERT_NE(button, nullptr);
    scope.menus->answer = qc::effects::kRegionEdit; // "Edit parameter": the tools open
    PropertyChange change;
    change.notice.item = borders->GetGridItem();
    change.notice.button = button;
    change.notice.kind = CCropEffect::kMenuButton;
    EXPECT_EQ(static_cast<CAdjustmentsEffect*>(run.effect)->OnPropertyChanged(change), 1);
    EXPECT_FALSE(scope.menus->shown.empty());
    EXPECT_TRUE(run.effect->ToolsOpen());
}
