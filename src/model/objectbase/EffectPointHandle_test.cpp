// The centre handle of point effects: where the point lies for each coordinate type, its hit
// square, and drags that write the two parameters through the key operations.
#include "model/objectbase/EffectPointHandle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/objectbase/KeyPointOpsTestDouble.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"

namespace {

namespace ph = qc::pointhandle;

using KeyOpsScope = qc::objtest::KeyPointOpsScope;

// An effect of the rectangle (0, 0)-(200, 100) with both pairs of a centre.
struct PointScene {
    // The container is declared before the raw pointers beside it. It takes the object through
    // AddTop and the object takes the effect through AddChild, so the scene deletes nothing
    // itself.
    qc::objtest::CTestContainer container;
    CBaseObject* object = qc::objtest::MakeDrawable(1, 0, 101);
    qc::objtest::CTestClass<CBaseEffect>* effect =
        new qc::objtest::CTestClass<CBaseEffect>(1700, "CTestLight", kObjTracking, 0);
    CBaseParameter* params[4] = {};
    explicit PointScene(int duration = 101) {
        object->SetRect(0, 0, 200, 100);
        effect->SetStartAndDuration(0, duration);
        effect->SetRect(0, 0, 200, 100);
        const char* keys[4] = {"Angle", "Distance", "X", "Y"};
        // Angle and distance start at 0, X and Y at 5000, which is 50 % and so the middle (100,
        // 50) of the rectangle. The range of plus or minus 1000000 is wide enough that stored
        // values such as an angle of 27000 are not cut.
        for (int i = 0; i < 4; ++i) {
            auto p = std::make_unique<CParameterComplexLong>(nullptr, i == 2 || i == 3 ? 5000 : 0,
                                                             keys[i]);
            p->SetRange(-1000000, 1000000);
            params[i] = effect->InsertParameter(i, std::move(p));
        }
        object->AddChild(effect);
        // The effect was created with new, and this gives up that reference once the object holds
        // the effect. The pointer stays usable as long as the object does.
        effect->Release();
        container.AddTop(object);
    }
    // Frames are read over the effect's own duration, so a scene built with another duration needs
    // no change here.
    int Value(int i, int frame) const {
        return int(GetLongParamValueAt(params[i], frame, effect->GetDuration()));
    }
    // One BeginDrag serves every move in the list, so each move is measured from the same start
    // values and reference and not from the move before it. The ASSERT leaves only this helper
    // when it fails; the calling test goes on.
    void Drag(bool polar, std::vector<CPointD> moves) {
        ph::DragState drag;
        ASSERT_TRUE(
            ph::BeginDrag(*effect, params[polar ? 0 : 2], params[polar ? 1 : 3], polar, &drag));
        for (CPointD m : moves)
            ph::MoveHandle(*effect, params[polar ? 0 : 2], params[polar ? 1 : 3], polar, drag, m.x,
                           m.y);
    }
};

// The rectangle is 200 by 100 with its middle at (200, 100). Cartesian 50, 50 gives 100 + 100 and
// 50 + 50, and a zoom of 3 leaves a cartesian point alone. Polar (10, -5) at zoom 2 gives 200 + 20
// and 100 - 10. A bound point comes back unchanged whatever the rectangle and zoom.
TEST(EffectPointHandle, PointsForEachCoordinateType) {
    const CRectD r{100, 50, 300, 150};
    struct Case {
        int type;
        double a, b, zoom;
        CPointD expected;
    };
    for (const Case& c :
         {Case{ph::kCartesian, 50, 50, 1, {200, 100}}, Case{ph::kCartesian, 0, 100, 3, {100, 150}},
          Case{ph::kPolar, 10, -5, 1, {210, 95}}, Case{ph::kPolar, 10, -5, 2, {220, 90}},
          Case{ph::kBound, 7, 8, 2, {7, 8}}}) {
        const CPointD p = ph::PointInRect(c.type, c.a, c.b, r, c.zoom);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << c.type;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << c.type;
    }
    // 90° points down the canvas.
    const auto [a, b] = ph::PolarOffset(9000, 1000);
    // The tolerance allows for single-precision pi: the cosine of 90° comes out slightly off zero
    // and is then multiplied by the distance of 10 pixels.
    EXPECT_NEAR(a, 0, 1e-5);
    EXPECT_NEAR(b, 10, 1e-5);
}

// The point (50.7, 50.2) is cut to (50, 50), and half the marker of 8 is 4, so the square takes 46
// up to but not including 54 on both axes. That makes 53 a hit and 54 and 45 misses.
TEST(EffectPointHandle, HitSquareLeavesOutItsRightAndBottomEdges) {
    const SIZE marker{8, 8};
    struct Case {
        POINT at;
        int hit;
    };
    for (const Case& c : {Case{{50, 50}, 1}, Case{{46, 46}, 1}, Case{{53, 53}, 1},
                          Case{{54, 50}, -1}, Case{{50, 54}, -1}, Case{{45, 50}, -1}})
        EXPECT_EQ(ph::HitTest(c.at, {50.7, 50.2}, marker), c.hit) << c.at.x << "," << c.at.y;
    // A point that is not a number must be a miss, even with the mouse at the origin.
    EXPECT_EQ(ph::HitTest({0, 0}, {std::nan(""), 0}, marker), -1);
}

// From the middle (100, 50) to (100, 20) is 30 pixels up: 270° and 30 pixels, stored as 27000 and
// 3000. Moving to (140, 50) gives angle 0 and distance 4000. Both zooms must store the same
// numbers, because the mouse position is already in unscaled units.
TEST(EffectPointHandle, PolarDragsMeasureFromTheMiddleInUnscaledUnits) {
    for (double zoom : {1.0, 2.5}) {
        PointScene scene;
        scene.effect->SetZoom(zoom);
        scene.Drag(true, {{100, 20}}); // straight up from the middle (100, 50)
        EXPECT_EQ(scene.Value(0, 0), 27000) << zoom;
        EXPECT_EQ(scene.Value(1, 0), 3000) << zoom;
        scene.Drag(true, {{140, 50}}); // to the right
        EXPECT_EQ(scene.Value(0, 0), 0) << zoom;
        EXPECT_EQ(scene.Value(1, 0), 4000) << zoom;
        scene.Drag(true, {{100, 90}}); // down
        EXPECT_EQ(scene.Value(0, 0), 9000) << zoom;
    }
}

TEST(EffectPointHandle, ConstantParametersMoveWithoutKeysLinearOnesGetOne) {
    KeyOpsScope keys;
    {
        PointScene scene;
        // The cursor stands at 40 while the values are read at frames 0 and 90, which shows that
        // the whole constant moved and not one moment of it. 150 of 200 is 75 % and 25 of 100 is
        // 25 %.
        scene.container.CurrentTime = 40;
        const int count = scene.params[2]->GetKeyPointCount();
        scene.Drag(false, {{150, 25}});
        EXPECT_EQ(scene.params[2]->GetChangingMode(), 0);
        EXPECT_EQ(scene.params[2]->GetKeyPointCount(), count);
        EXPECT_EQ(scene.Value(2, 0), 7500);
        EXPECT_EQ(scene.Value(3, 90), 2500);
    }
    {
        PointScene scene;
        auto* x = dynamic_cast<CParameterComplexLong*>(scene.params[2]);
        x->SetChangingMode(1, true);
        ASSERT_EQ(x->GetKeyPointCount(), 2);
        x->GetPoints().back()->m_Value = 9000; // 50 % to 90 % over the span
        // The key's value was written directly, so the curve has to be recomputed before a value
        // between the keys can be read.
        x->RecalcCurves();
        scene.container.CurrentTime = 50; // halfway: 70 %
        EXPECT_EQ(scene.Value(2, 50), 7000);
        // 60 of 200 is 30 %, hence 3000 at the cursor. The parameter leaves linear mode 1 for mode
        // 2, since it now has a key between its ends.
        scene.Drag(false, {{60, 50}}); // 30 % at the cursor
        EXPECT_EQ(x->GetChangingMode(), 2);
        EXPECT_EQ(x->GetKeyPointCount(), 3);
        EXPECT_EQ(scene.Value(2, 50), 3000);
        EXPECT_EQ(scene.Value(2, 0), 5000) << "the end keys stay";
        EXPECT_EQ(scene.Value(2, 100), 9000);
        // The partner got its key at the cursor too, holding its value.
        EXPECT_EQ(scene.params[3]->GetKeyPointCount(), 3);
        // Y started the drag as a constant. It got a key only because X needed one, and 50 of 100
        // is still 50 %, so its value stays 5000.
        EXPECT_EQ(scene.Value(3, 50), 5000);
    }
}

// Durations 0, 1 and 2 all give a span of 1, and 50 gives 49. The lower bound keeps the span
// usable as a divisor.
TEST(EffectPointHandle, ShortEffectsUseASpanOfOne) {
    for (int duration : {0, 1, 2, 50}) {
        PointScene scene(duration);
        EXPECT_EQ(ph::KeySpan(*scene.effect), duration >= 2 ? duration - 1 : 1) << duration;
    }
}

// A binding holds a single value, so of the ids 12 and 13 only the first survives, and an empty
// list is stored as -1. Reading that back gives a list holding -1, while a null parameter gives an
// empty list; callers have to tell the two apart.
TEST(EffectPointHandle, BindingSubSelection) {
    PointScene scene;
    auto binding = std::make_unique<CParameterComplexLong>(nullptr, -1, "Bind");
    EXPECT_EQ(ph::BindingSubSelection(binding.get()), (std::vector<std::int32_t>{-1}));
    ph::SetBindingSubSelection(binding.get(), {12, 13});
    EXPECT_EQ(ph::BindingSubSelection(binding.get()), (std::vector<std::int32_t>{12}));
    ph::SetBindingSubSelection(binding.get(), {});
    EXPECT_EQ(ph::BindingSubSelection(binding.get()), (std::vector<std::int32_t>{-1}));
    EXPECT_TRUE(ph::BindingSubSelection(nullptr).empty());
}

} // namespace
