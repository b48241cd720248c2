// The curves page over a real container: a point added on the page reaches the effect's curve,
// and the container's undo takes it back.
#include <gtest/gtest.h>

#include "effects/color/ColorRegistration.h"
#include "effects/color/ToneEffects.h"
#include "model/container/ContainerTestSupport.h"
#include "model/objectbase/ObjectFactory.h"
#include "platform/window/headless/Harness.h"
#include "ui/colorpages/RGBYUVEffectsCurves.h"

namespace qc::ui {
namespace {

// Puts a curves page in a visible panel window and connects it to the container fixture, so that a
// test can edit an effect through the page and then inspect the container's undo list.
class CurvesUndo : public containertest::ContainerTest {
protected:
    void SetUp() override {
        ContainerTest::SetUp();
        RegisterColorEffectClasses(CObjectFactory::Instance());
        c.SetUndoLimit(-1);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{0, 0, 600, 600}, nullptr, 0));
        page.m_bAcceptCorrectionEffects = true;
        page.SetCurveMode(0, &templates);
        ASSERT_TRUE(page.Create(IDD_RGBYUV_CURVES, &parent));
    }
    // The page lets go of the effect and its curves here, before destruction of the fixture
    // begins.
    void TearDown() override { page.SetObject(nullptr, nullptr); }
    // Returns the first matching effect in Flat(), or null. The test searches again after an undo
    // instead of relying on its earlier pointer.
    CRGBCorrectionEffect* FindEffect() {
        for (CBaseObject* o : Flat())
            if (auto* e = dynamic_cast<CRGBCorrectionEffect*>(o))
                return e;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the page goes before the templates whose address
    // it was given and before its parent window.
    wk::test::Harness h;
    wk::Wnd parent;
    CRGBYUVEffectsCurves::Templates templates;
    CRGBYUVEffectsCurves page;
};

TEST_F(CurvesUndo, APointAddedOnThePageIsOneUndoStepOfTheContainer) {
    CBaseObject* clip = AddPlain(0, 25);
    c.SetActiveObject(clip, false, false);
    auto* effect = Add(new CRGBCorrectionEffect());
    page.SetObject(effect, &effect->Curves());
    // Counted after the page is attached, so the difference below comes from the inserted point
    // alone.
    const int before = c.GetUndoCount();
    page.InsertPointAt(0.25, 120);
    ASSERT_NE(effect->Curves().GetCurve(0), nullptr);
    // One insertion is expected to leave three points, so two must come with the new curve itself.
    EXPECT_EQ(effect->Curves().GetCurve(0)->GetKeyPointCount(), 3);
    EXPECT_EQ(c.GetUndoCount(), before + 1);
    EXPECT_TRUE(c.IsModified());
    // The page is detached before the undo, and the old effect pointer is not used afterwards.
    page.SetObject(nullptr, nullptr);
    c.Undo();
    CRGBCorrectionEffect* restored = FindEffect();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->Curves().GetCurve(0), nullptr);
    // Attached again, the page shows the identity and edits the restored effect.
    page.SetObject(restored, &restored->Curves());
    EXPECT_TRUE(page.DefaultsInUse());
    page.InsertPointAt(0.75, 40);
    ASSERT_NE(restored->Curves().GetCurve(0), nullptr);
    int value = 0;
    // Index 1 is the inserted point, which lies between the curve's first and last points.
    restored->Curves().GetCurve(0)->GetKeyValue(1, &value);
    EXPECT_EQ(value, 40);
}

} // namespace
} // namespace qc::ui
