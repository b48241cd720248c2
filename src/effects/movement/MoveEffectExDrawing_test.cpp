// The trajectory's per-frame picture work: turning the object to its direction of motion, and
// hiding it while a movement map has lost its target.
#include <gtest/gtest.h>

#include "effects/movement/MoveEffectEx.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexDouble.h"
#include "pixel/image/BufferedImage.h"

using qc::effects::CMoveEffectEx;
using qc::effects::CMovePointEffect;

namespace {

// A drawable (object 1, frames 0..100, rectangle 0..40 x 0..20) moved by a trajectory.
struct Scene {
    qc::objtest::CTestContainer container;
    CBaseObject* object = qc::objtest::MakeDrawable(1, 0, 100);
    CMoveEffectEx* trajectory = new CMoveEffectEx();
    CBufferedImage picture;
    Scene() {
        object->SetRect(0, 0, 40, 20);
        trajectory->SetObjectId(2);
        trajectory->SetStartAndDuration(0, 100);
        trajectory->SetRect(0, 0, 40, 20);
        trajectory->SetVisibilityState(1);
        object->AddChild(trajectory);
        trajectory->Release();
        container.AddTop(object);
        picture.Create(40, 20, 32, true);
    }
    void Point(double x, double y, int start, int mode = 0) {
        auto* p = new CMovePointEffect();
        p->SetPosition(x, y);
        p->SetStartAndDuration(start, 1);
        p->SetMode(mode);
        p->SetVisibilityState(1);
        trajectory->AddChild(p);
        p->Release();
        trajectory->RelinkPathPoints();
        trajectory->RebuildPath(0);
    }
    void Rotate(bool on, double offset = 0) {
        trajectory->FindParameter("RotateObject")->SetKeyValue(0, on);
        trajectory->FindParameter("Angles")->SetKeyValue(0, offset);
    }
    PreparedPicture At(int frame) {
        container.CurrentTime = frame;
        PreparedPicture input;
        input.Image = &picture;
        input.Width = 40 * 4096;
        input.Height = 20 * 4096;
        trajectory->ApplyFilter(nullptr, POINT{0, 0}, input);
        return trajectory->GetPreparedPicture();
    }
};

class LostMap : public qc::objtest::CTestMoveMap {
public:
    int Lost = 1;
    int GetLostMethod() const override { return Lost; }
};

} // namespace

TEST(MoveEffectExDrawing, TurnsThePictureToTheDirectionOfMotion) {
    Scene s;
    s.Point(20, 10, 0);
    s.Point(20, 110, 50); // straight down: 90 degrees
    s.Rotate(true);
    // Left half red, right half blue: turned a quarter clockwise (y down), red lands on top.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* px = s.picture.Pixels() + std::intptr_t(y) * s.picture.Stride() + x * 4;
            px[0] = x < 20 ? 0 : 255;
            px[2] = x < 20 ? 255 : 0;
            px[3] = 255;
        }
    ASSERT_NEAR(*s.trajectory->RotationAngleAt(10), 90, 1e-9);
    const PreparedPicture out = s.At(10);
    ASSERT_EQ(out.Image, &s.trajectory->GetBufferedImage());
    // The input widened by a pixel on each side (42 x 22), turned a quarter: 22 x 42.
    EXPECT_EQ(out.Image->Width(), 22);
    EXPECT_EQ(out.Image->Height(), 42);
    EXPECT_EQ(out.Width, 22 * 4096);
    const auto at = [&](int x, int y) {
        return out.Image->Pixels() + std::intptr_t(y) * out.Image->Stride() + x * 4;
    };
    const std::uint8_t* top = at(11, 11);
    const std::uint8_t* bottom = at(11, 30);
    EXPECT_EQ(top[2], 255);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(bottom[0], 255);
    EXPECT_EQ(bottom[2], 0);
    // Without a new frame the cached picture follows a moved object.
    PreparedPicture moved;
    moved.Image = &s.picture;
    moved.X = 8 * 4096;
    moved.Width = 40 * 4096;
    moved.Height = 20 * 4096;
    s.trajectory->ApplyFilter(nullptr, POINT{0, 0}, moved);
    EXPECT_EQ(s.trajectory->GetPreparedPicture().X, out.X + 8 * 4096);
}

TEST(MoveEffectExDrawing, CasesWithoutRotationHandOnTheParentsPicture) {
    // clang-format off
    struct Case { const char* name; int points; int mode; bool rotate; double offset; };
    const Case cases[] = {
        {"one point",          1, 0, true,  0},
        {"hold span",          2, 1, true,  0},
        {"jump span",          2, 2, true,  0},
        {"rotation off",       2, 0, false, 0},
        {"whole turn",         2, 0, true,  360},  // moving right (0) plus a full turn
    };
    // clang-format on
    for (const Case& c : cases) {
        Scene s;
        s.Point(20, 10, 0, c.mode);
        if (c.points > 1)
            s.Point(120, 10, 50);
        s.Rotate(c.rotate, c.offset);
        const PreparedPicture out = s.At(10);
        EXPECT_EQ(out.Image, &s.picture) << c.name;
        EXPECT_EQ(out.Width, 40 * 4096) << c.name;
    }
}

TEST(MoveEffectExDrawing, LostMapTargetHidesTheObject) {
    Scene s;
    s.Point(20, 10, 0);
    s.Point(20, 110, 50);
    s.Rotate(true);
    auto* map = new LostMap();
    map->Map.FrameRate = 25;
    map->Map.Points = {{0, 0, true}, {1, 1, true}, {2, 2, false}};
    map->SetStartAndDuration(0, 100);
    s.trajectory->AddChild(map);
    map->Release();
    EXPECT_EQ(s.At(1).Image, &s.picture); // tracked: drawn, unrotated
    PreparedPicture lost = s.At(2);       // the map's point lost its target
    ASSERT_NE(lost.Image, &s.picture);
    EXPECT_FALSE(ImageHoldsPicture(*lost.Image));
    lost = s.At(10); // past the map's end
    EXPECT_FALSE(ImageHoldsPicture(*lost.Image));
    map->Lost = 2; // do nothing: the rotation runs
    EXPECT_EQ(s.At(10).Image->Height(), 42);
    map->Lost = 0;
    EXPECT_EQ(s.At(10).Image, &s.picture);
}

namespace {

// A trajectory shown on the canvas: the overlay drawn into a 300 x 200 canvas image.
struct Canvas : Scene {
    CBufferedImage overlay;
    // The overlay shows while the moved object is selected.
    Canvas() {
        overlay.CreateDIB(300, 200, 32);
        object->Select(1);
    }
    const std::uint8_t* Px(int x, int y) {
        return overlay.Pixels() + std::intptr_t(y) * overlay.Stride() + x * 4;
    }
    COLORREF Colour(int x, int y) {
        const std::uint8_t* p = Px(x, y);
        return RGB(p[2], p[1], p[0]);
    }
    bool Drawn(int x, int y) {
        const std::uint8_t* p = Px(x, y);
        return (p[0] | p[1] | p[2]) != 0;
    }
    void Draw() { trajectory->PostDrawServiceInRect(&overlay, CRectD{}); }
};

} // namespace

TEST(TrajectoryCanvas, PathHitsGiveWayToPointsAndReachFourPixels) {
    Scene s;
    s.Point(20, 50, 0);
    s.Point(220, 50, 50);
    const SIZE m = s.trajectory->GetSelectionMarkerSize();
    // clang-format off
    struct Case { POINT at; int code; };
    const Case cases[] = {
        {{120, 50}, 1}, {{124, 54}, 1}, {{120, 46}, 1}, {{125, 55}, 0}, {{120, 56}, 0},
        {{20, 50}, 0},  // on a point: the point is picked, not the path
        {{220, 50}, 0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(s.trajectory->GetHitCode(c.at, nullptr), c.code) << c.at.x << "," << c.at.y;
    EXPECT_TRUE(s.trajectory->BodyInRect(RECT{100, 40, 110, 60}));
    EXPECT_FALSE(s.trajectory->BodyInRect(RECT{100, 60, 110, 70}));
    EXPECT_FALSE(s.trajectory->BodyInRect(RECT{15, 45, 25, 55}));             // holds a point
    EXPECT_EQ(s.trajectory->GetHitCodeInRect({120, 50}, RECT{}, nullptr), 0); // no editor
    (void)m;
}

TEST(TrajectoryCanvas, OverlayArrowsAndAlternatingSpans) {
    Canvas c;
    c.Point(10, 20, 0);  // span 1: 70 px, no arrowhead
    c.Point(80, 20, 10); // span 2: 200 px, an arrowhead
    c.Point(280, 20, 20);
    c.Point(280, 120, 30); // span 3
    c.Draw();
    const COLORREF path = CMoveEffectEx::PathColour(RGB(255, 255, 255));
    const COLORREF light = CMoveEffectEx::LightPathColour(RGB(255, 255, 255));
    EXPECT_EQ(c.Colour(40, 20), path);
    EXPECT_EQ(c.Colour(200, 20), light);
    EXPECT_EQ(c.Colour(280, 80), path);
    // The first span's would-be arrowhead base (45 px along, 5 px aside) stays empty; the
    // second's is drawn.
    EXPECT_FALSE(c.Drawn(55, 16));
    EXPECT_TRUE(c.Drawn(125, 16));
}

TEST(TrajectoryCanvas, CurvedBezierSegmentsShowNoArrowhead) {
    Canvas c;
    c.Point(10, 100, 0, 4);
    c.Point(290, 100, 30, 4);
    c.trajectory->RebuildPath(0);
    c.Draw();
    EXPECT_TRUE(c.Drawn(55, 100));
    EXPECT_TRUE(c.Drawn(55, 96)); // a straight (handle-less) Bezier span arrows its first piece
    Canvas bent;
    bent.Point(10, 100, 0, 4);
    bent.Point(290, 100, 30, 4);
    auto* first = dynamic_cast<CMovePointEffect*>(bent.trajectory->GetChildren().GetObjects()[0]);
    first->SetHandles({0, 0}, {0, 0.5});
    bent.trajectory->RebuildPath(0);
    bent.Draw();
    int arrowPixels = 0;
    for (int y = 90; y <= 96; ++y)
        for (int x = 40; x <= 80; ++x)
            arrowPixels += bent.Drawn(x, y);
    EXPECT_EQ(arrowPixels, 0);
}

TEST(TrajectoryCanvas, TrackingRecordsAlternateGreenAndRed) {
    Canvas c;
    c.container.Tracking = true;
    std::vector<PathFrameRecord> records;
    for (int f = 0; f < 6; ++f)
        records.push_back({{20.0 + 40 * f, 50}, {20.0 + 40 * f, 50}, {}});
    c.trajectory->SetFrameRecords(records, {1, 1, 0, 0, 1, 1});
    c.container.CurrentTime = 50; // past the last record: its colour
    c.Draw();
    EXPECT_EQ(c.Colour(40, 50), RGB(0, 255, 0));
    EXPECT_EQ(c.Colour(120, 50), RGB(255, 0, 0)); // from the second to the fourth record
    EXPECT_EQ(c.Colour(90, 50), RGB(0, 255, 0));  // green runs to the first lost record
    EXPECT_EQ(c.Colour(170, 50), RGB(255, 0, 0)); // red runs on to where green starts again
    EXPECT_EQ(c.Colour(200, 50), RGB(0, 255, 0));
}
