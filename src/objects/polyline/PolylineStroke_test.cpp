// Frames of the variable group through the stroke-mesh road on the CPU: which pens take it, the
// image it makes and keeps, its growth beyond the rectangle and the blur margin.
#include <gtest/gtest.h>

#include <vector>

#include "objects/polyline/PolylineTestScene.h"

namespace {

using qc::pixel::CBufferedImage;
using qc::polylinetest::PolylineScene;

struct MeshScene : PolylineScene {
    MeshScene() : PolylineScene({{20, 200}, {80, 40}, {140, 200}, {200, 40}, {260, 200}}, false) {
        polyline->SetVariableStrokeOff(false);
        polyline->SetLineColor(0x0000FF);
        Set("PolylinePenWidth", 100);
    }
};

TEST(PolylineStroke, VariableGroupDrawsTheMeshOnTheCpu) {
    MeshScene scene;
    CBufferedImage& image = scene.Prepare();
    ASSERT_NE(image.GetBits(), nullptr);
    EXPECT_EQ(scene.polyline->GetStrokeJobCount(), 1);
    EXPECT_EQ(scene.Alpha(50, 120), 255); // on the first leg
    EXPECT_EQ(scene.Bgr(50, 120), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(scene.Alpha(140, 100), 0); // between the legs
    EXPECT_EQ(scene.Alpha(20, 230), 0);
    // The image is the stroke's box: within a pen's reach of the end points.
    const PreparedPicture& placed = scene.polyline->GetPreparedPicture();
    EXPECT_GT(placed.X / 4096.0, 20 - 6.0);
    EXPECT_LT(placed.X / 4096.0, 20 - 3.0);
    EXPECT_LT(placed.Y / 4096.0 + placed.Height / 4096.0, 200 + 6.0);
    EXPECT_EQ((scene.polyline->GetPictureFlags() & 4), 4u);
}

TEST(PolylineStroke, PointColoursAndWidthsShapeTheMesh) {
    MeshScene scene;
    scene.Set("PenMode", kPenPointColours);
    std::vector<CServicePoint*> points;
    for (CBaseObject* child : scene.polyline->GetChildren().GetObjects())
        points.push_back(dynamic_cast<CServicePoint*>(child));
    ASSERT_EQ(points.size(), 5u);
    const auto set = [](CBaseObject* o, const char* key, auto v) {
        o->FindParameter(key)->SetKeyValue(0, v);
    };
    // Blue on the last point; the middle point makes the line three times as wide there.
    set(points[4], "PointGradientSettings2", std::int32_t(1));
    set(points[4], "PointGradientColor2", std::uint32_t(0xFF0000));
    set(points[2], "PolyLine2Settings", std::int32_t(1));
    set(points[2], "PathWidth2", std::int32_t(300));
    ASSERT_NE(scene.Prepare().GetBits(), nullptr);
    EXPECT_EQ(scene.polyline->GetStrokeJobCount(), 1);
    // Red at the start, blue at the end.
    EXPECT_GE(scene.Bgr(24, 190)[2], 230);
    EXPECT_GE(scene.Bgr(256, 190)[0], 230);
    // 10 px of pen: near the first point 8 px beside the centre line (7.5 px across it) is
    // outside, next to the middle point (30 px of pen there) 12 px is inside.
    EXPECT_EQ(scene.Alpha(23.75 + 8, 190), 0);
    EXPECT_GT(scene.Alpha(140, 200 - 12), 0);
    // A changed width factor redraws; the same styles again keep the image.
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetStrokeJobCount(), 1);
    set(points[2], "PathWidth2", std::int32_t(200));
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetStrokeJobCount(), 2);
}

TEST(PolylineStroke, ImagePenAndClassicSettingsNeverMakeAStrokeJob) {
    MeshScene image;
    image.Set("PenMode", kPenImage);
    image.Prepare();
    MeshScene classic;
    classic.polyline->SetVariableStrokeOff(true);
    classic.Prepare();
    EXPECT_EQ(image.polyline->GetStrokeJobCount(), 0);
    EXPECT_EQ(classic.polyline->GetStrokeJobCount(), 0);
    EXPECT_NE(classic.Alpha(50, 120), 0);
}

TEST(PolylineStroke, PathOnlyReleasesEveryFrame) {
    MeshScene scene;
    scene.Prepare();
    scene.Set("PenMode", kPenPathOnly);
    for (int frame = 0; frame < 2; ++frame) {
        CBufferedImage& image = scene.Prepare();
        EXPECT_EQ(image.Width(), 0);
        EXPECT_EQ(scene.polyline->GetRenderedState().penMode, -1);
    }
    EXPECT_EQ(scene.polyline->GetStrokeJobCount(), 1);
}

TEST(PolylineStroke, HalfPixelRectangleReleasesTheImage) {
    MeshScene scene;
    scene.Prepare();
    scene.polyline->SetZoom(0.0015); // 0.48 x 0.36 px
    CBufferedImage& image = scene.Prepare();
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(scene.polyline->GetStrokeJobCount(), 1);
}

TEST(PolylineStroke, AnUnchangedPolylineKeepsItsImage) {
    MeshScene scene;
    scene.Prepare();
    const int redraws = scene.polyline->GetRedrawCount();
    const PreparedPicture first = scene.polyline->GetPreparedPicture();
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), redraws);
    EXPECT_EQ(scene.polyline->GetPreparedPicture().X, first.X);
    EXPECT_EQ(scene.polyline->GetPreparedPicture().Width, first.Width);
    scene.Set("PolylinePenWidth", 120);
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), redraws + 1);
}

TEST(PolylineStroke, FeatherBlurAndClipBordersRedraw) {
    MeshScene scene;
    scene.Prepare();
    int redraws = scene.polyline->GetRedrawCount();
    scene.Set("VPolylineUseBlur", 1);
    scene.Set("VPolylineBlurValue", 2.0);
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), ++redraws);
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), redraws);
    scene.Set("VPolylineBlurValue", 4.0);
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), ++redraws);
    scene.Set("VPolylineUseFeather", 1);
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), ++redraws);
    scene.polyline->SetClipBorders(true);
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), ++redraws);
    scene.Prepare();
    EXPECT_EQ(scene.polyline->GetRedrawCount(), redraws);
}

TEST(PolylineStroke, BlurGrowsTheImageByItsRadius) {
    MeshScene plain;
    plain.polyline->SetZoom(2.0);
    plain.Prepare();
    MeshScene blurred;
    blurred.polyline->SetZoom(2.0);
    blurred.Set("VPolylineUseBlur", 1);
    blurred.Set("VPolylineBlurValue", 3.0);
    blurred.Prepare();
    const PreparedPicture& a = plain.polyline->GetPreparedPicture();
    const PreparedPicture& b = blurred.polyline->GetPreparedPicture();
    EXPECT_EQ((b.Width - a.Width) / 4096, 12);
    EXPECT_EQ((b.Height - a.Height) / 4096, 12);
    EXPECT_EQ((a.X - b.X) / 4096, 6);
    EXPECT_EQ(blurred.polyline->GetRenderedState().blurLevel, 3.0);
}

TEST(PolylineStroke, ATurnedPolylineGrowsOnEverySide) {
    MeshScene scene;
    scene.polyline->SetRotateAngle(30.0);
    CBufferedImage& image = scene.Prepare();
    ASSERT_NE(image.GetBits(), nullptr);
    const PreparedPicture& placed = scene.polyline->GetPreparedPicture();
    // The object's rectangle (0, 0, 320, 240) lies inside the image with room on every side.
    EXPECT_LT(placed.X, 0);
    EXPECT_LT(placed.Y, 0);
    EXPECT_GT(placed.X + placed.Width, 320 * 4096);
    EXPECT_GT(placed.Y + placed.Height, 240 * 4096);
    // The stroke is drawn where the object's own pixels lie: the first leg at (50, 120).
    const int ix = int(50 - placed.X / 4096.0);
    const int iy = int(120 - placed.Y / 4096.0);
    EXPECT_EQ(image.GetBits()[std::ptrdiff_t(iy) * image.Stride() + ix * 4 + 3], 255);
}

TEST(PolylineStroke, FarAwayPointsAreDrawnClipped) {
    PolylineScene scene({{20, 20}, {1e7, 30}, {60, 200}}, false);
    scene.polyline->SetVariableStrokeOff(false);
    CBufferedImage& image = scene.Prepare();
    EXPECT_LE(image.Width(), 16384);
    EXPECT_LE(image.Height(), 16384);
}

} // namespace
