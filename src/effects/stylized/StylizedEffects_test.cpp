// The stylised effects as classes: their names, ids and kind flags, their creation by the factory
// and what a copy keeps.
#include <gtest/gtest.h>

#include "effects/stylized/BlurBackgroundEffect.h"
#include "effects/stylized/FlowBurnEffects.h"
#include "effects/stylized/MatrixEffect.h"
#include "effects/stylized/PaintBrushEffect.h"
#include "effects/stylized/StylizedRegistration.h"
#include "effects/stylized/StylizedTestSupport.h"
#include "model/objectbase/ObjectFactory.h"
#include "pixel/kernels/TickClock.h"

// Creates the effects by id alone and checks what each answers about itself. The class names are
// compared through IsKindOf, which must also accept the two base names.
TEST(StylizedEffects, ClassesAnswerTheirNamesIdsAndKinds) {
    struct Case {
        int id;
        const char* name;
        std::uint32_t flags;
    };
    const Case cases[] = {{1313, "CBlurBackgroundEffect", 0x40000000},
                          {1614, "CMatrixEffect", 0x800000},
                          {1509, "CGLFlowTransformEffect", 0x8000 | 0x800000},
                          {1508, "CGLPaperBurnEffect", 0x8000 | 0x800000},
                          {1511, "CPaintBrushEffect", 0x8000 | 0x800000}};
    CObjectFactory factory;
    RegisterStylizedEffectClasses(factory);
    for (const Case& c : cases) {
        CBaseObject* o = factory.Create(c.id);
        ASSERT_NE(o, nullptr) << c.id;
        EXPECT_TRUE(o->IsKindOf(c.name)) << c.id;
        EXPECT_TRUE(o->IsKindOf("CAdjustmentsEffect")) << c.id;
        EXPECT_TRUE(o->IsKindOf("CBaseVisualEffect")) << c.id;
        EXPECT_EQ(o->GetClassId(), c.id);
        // The mask lets an effect carry further kind flags: the case lists only those that must be
        // set.
        EXPECT_EQ(o->GetKindFlags() & c.flags, c.flags) << c.id;
        // The clone is a separate object with its own reference, so both it and the original are
        // released.
        CBaseObject* clone = static_cast<CBaseObject*>(o->Clone(0));
        EXPECT_TRUE(clone->IsKindOf(c.name)) << c.id;
        clone->Release();
        o->Release();
    }
}

TEST(StylizedEffects, CopiesKeepTheMapSeedButNotThePaintSeed) {
    CGLFlowTransformEffect flow;
    {
        // The fixed tick gives 1250 mod 1000 = 250, and 250 / 1000 = 0.25. The clock's scope ends
        // before the clone is made, so the copy's 0.25 has to come from the source and not from a
        // new reading.
        qc::pixel::ScopedTickClock clock([] { return std::uint32_t(1250); });
        (void)flow.OnPropertyChanged(flow.FindParameter("GLFlow_GenerateMap"));
    }
    EXPECT_FLOAT_EQ(flow.RandValue(), 0.25f) << "(ticks mod 1000) / 1000";
    auto* copy = static_cast<CGLFlowTransformEffect*>(flow.Clone(0));
    EXPECT_FLOAT_EQ(copy->RandValue(), 0.25f);
    copy->Release();
    CPaintBrushEffect paint;
    {
        // The button is run at tick 99 so that the source has been given a new map before it is
        // cloned; the clone must still answer 1027.
        qc::pixel::ScopedTickClock clock([] { return std::uint32_t(99); });
        (void)paint.OnPropertyChanged(paint.FindParameter("PaintGenerateMap"));
    }
    auto* brush = static_cast<CPaintBrushEffect*>(paint.Clone(0));
    EXPECT_EQ(brush->RandValue(), 1027) << "the copy keeps its own seed";
    brush->Release();
    // The direction from outside: "m_bDirectly" off paints out.
    PropertyValue off = std::int32_t(0);
    paint.SetProperty("m_bDirectly", off);
    EXPECT_EQ(qc::lighttest::SwitchOf(paint, "Directly"), 0);
    CGLPaperBurnEffect burn;
    // The paper burn takes the same property name but keeps it in a switch of its own, where on
    // reads back as 1.
    PropertyValue on = std::int32_t(1);
    burn.SetProperty("m_bDirectly", on);
    EXPECT_EQ(qc::lighttest::SwitchOf(burn, "GLPBr_Inverse"), 1);
}

TEST(StylizedEffects, SwitchesLockTheirRows) {
    // Both fixtures install a grid item factory, so the flow checks are finished before the paint
    // fixture is built.
    qc::stylizedtest::Filled<CGLFlowTransformEffect> flow;
    EXPECT_FALSE(flow.ReadOnly("GLFGlowT_FadeThershold")) << "fade-out on";
    flow.Change("GLFGlowT_UseFade", 0);
    EXPECT_TRUE(flow.ReadOnly("GLFGlowT_FadeThershold"));
    qc::stylizedtest::Filled<CPaintBrushEffect> paint;
    EXPECT_TRUE(paint.ReadOnly("PaintGroupSize")) << "type 1";
    paint.Change("PaintMoveType", 2);
    EXPECT_FALSE(paint.ReadOnly("PaintGroupSize"));
    // Going from 2 to 4 locks the row again, which shows that the lock follows the current type
    // and is not released for good by the first change.
    paint.Change("PaintMoveType", 4);
    EXPECT_TRUE(paint.ReadOnly("PaintGroupSize"));
}
