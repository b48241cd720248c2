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
    EXPECT_EQ(s.At(1).Image, &s.picture);   // tracked: drawn, unrotated
    PreparedPicture lost = s.At(2);          // the map's point lost its target
    ASSERT_NE(lost.Image, &s.picture);
    EXPECT_FALSE(ImageHoldsPicture(*lost.Image));
    lost = s.At(10);                         // past the map's end
    EXPECT_FALSE(ImageHoldsPicture(*lost.Image));
    map->Lost = 2;                           // do nothing: the rotation runs
    EXPECT_EQ(s.At(10).Image->Height(), 42);
    map->Lost = 0;
    EXPECT_EQ(s.At(10).Image, &s.picture);
}
