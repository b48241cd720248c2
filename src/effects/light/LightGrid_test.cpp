// The light effects' rows in the property grid: which are hidden or read-only for the values the
// grid was filled with, and after an edit.
#include <gtest/gtest.h>

#include "effects/light/BokehGlareEffect.h"
#include "effects/light/GodRaysEffect.h"
#include "effects/light/LightTestSupport.h"
#include "effects/light/MainLightEffect.h"
#include "effects/light/RaindropsEffect.h"
#include "effects/light/ShadowEffect.h"
#include "model/params/GridItem.h"
#include "objects/text/TextGridTestRows.h"

using qc::lighttest::Drawn;

namespace {

// The key must name a declared parameter, since the result of FindParameter is used at once. A
// parameter without a row fails through EXPECT_NE and then reads as false, so a missing row cannot
// slip through an EXPECT_FALSE.
bool ReadOnly(CBaseObject& e, const char* key) {
    const IGridItem* item = e.FindParameter(key)->GetGridItem();
    EXPECT_NE(item, nullptr) << key;
    return item && item->GetReadOnly();
}

bool Hidden(CBaseObject& e, const char* key) {
    const IGridItem* item = e.FindParameter(key)->GetGridItem();
    EXPECT_NE(item, nullptr) << key;
    return item && item->IsHidden();
}

// Construction order matters: Drawn attaches the effect first, then the row factory scope and the
// grid come to life, and the constructor body fills the grid last. The rows therefore exist before
// a test asks for them.
template <class Effect> struct Filled : Drawn<Effect> {
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    Filled() { this->effect->FillPropertyGrid(GridRefreshContext{&grid}); }
    // Set only writes the value and drops the cache, so the edit is reported by hand. The value
    // has to be stored first because the effect's handler reads its parameters again to decide the
    // row states.
    void Change(const char* key, std::int32_t value) {
        this->Set(key, value);
        (void)this->effect->OnPropertyChanged(this->effect->FindParameter(key));
    }
};

} // namespace

TEST(LightGrid, MainLightSwitchesMakeTheirRowsReadOnly) {
    Filled<CGLFlareEffect> run;
    CGLFlareEffect& e = *run.effect;
    EXPECT_FALSE(ReadOnly(e, "GLFlare_DynBeams"));
    run.Change("GLFlare_EnableLight", 0);
    EXPECT_TRUE(ReadOnly(e, "GLFlare_DynBeams"));
    // Switching off one flare locks that flare's channel rows but leaves its own switch editable,
    // otherwise it could not be turned on again. Flare 1 shows that the neighbours are untouched.
    run.Change("GLFlare_Enabled_2", 0);
    EXPECT_TRUE(ReadOnly(e, "GLFlareSettings_2b"));
    EXPECT_FALSE(ReadOnly(e, "GLFlareSettings_1b"));
    EXPECT_FALSE(ReadOnly(e, "GLFlare_Enabled_2"));
    // The common switch also locks the single switches: flare 0 is still on here, yet both its
    // switch and its channel rows become read-only.
    run.Change("GLFlare_EnableAllFlares", 0);
    EXPECT_TRUE(ReadOnly(e, "GLFlare_Enabled_0"));
    EXPECT_TRUE(ReadOnly(e, "GLFlareSettings_0r"));
    // The show-centre button toggles; a bound type unchecks it.
    CBaseParameter* show = e.FindParameter("GLFlareShowCenter");
    (void)e.OnPropertyChanged(show);
    EXPECT_EQ(qc::lighttest::SwitchOf(e, "GLFlareShowCenter"), 0);
    (void)e.OnPropertyChanged(show);
    EXPECT_EQ(qc::lighttest::SwitchOf(e, "GLFlareShowCenter"), 1);
    // The button is checked again at this point, so the 0 that follows comes from the change of
    // type and not from the toggles above.
    run.Change("GLFlare_Polar", 10);
    EXPECT_EQ(qc::lighttest::SwitchOf(e, "GLFlareShowCenter"), 0);
}

TEST(LightGrid, BokehRaindropsAndShadowRules) {
    Filled<CGLFlareRadialEffect> bokeh;
    EXPECT_TRUE(ReadOnly(*bokeh.effect, "GLFlareR_Color")) << "random colour on";
    bokeh.Change("GLFlareR_RandomColor", 0);
    EXPECT_FALSE(ReadOnly(*bokeh.effect, "GLFlareR_Color"));

    // The state after the fill is asserted before each edit, so the opposite state afterwards must
    // come from the edit.
    Filled<CGLWaterDropEffect> drops;
    EXPECT_FALSE(ReadOnly(*drops.effect, "GLWDR_BlurQuality"));
    EXPECT_FALSE(ReadOnly(*drops.effect, "GLWDR_ShowTrail")) << "sliding drops";
    drops.Change("GLWDR_BlurType", 0);
    EXPECT_TRUE(ReadOnly(*drops.effect, "GLWDR_BlurQuality"));
    drops.Change("GLWDR_Type", 1);
    EXPECT_TRUE(ReadOnly(*drops.effect, "GLWDR_ShowTrail"));

    Filled<CShadowEffect> shadow;
    EXPECT_TRUE(ReadOnly(*shadow.effect, "Dynamic")) << "noise off";
    shadow.Change("RandomNoise", 1);
    EXPECT_FALSE(ReadOnly(*shadow.effect, "Dynamic"));
}

TEST(LightGrid, CoordinateTypesShowOnlyTheirOwnRows) {
    // Rows of a light's centre for each coordinate type: angle/distance, X/Y, the show-centre
    // button and the binding (hidden = true).
    struct Case {
        int type;
        bool polar, cartesian, show, bind;
    };
    // The cases run on one effect in this order, so each step also has to show rows that the step
    // before it hid. Type 10 leaves only the binding visible, and the last case, type 0, must
    // bring X and Y back.
    const Case cases[] = {{1, false, true, false, true},
                          {10, true, true, true, false},
                          {0, true, false, false, true}};
    Filled<CGLGodraysEffect> rays;
    CGLGodraysEffect& e = *rays.effect;
    // No edit has happened yet: the fill alone has to apply the rule of the default type.
    EXPECT_FALSE(Hidden(e, "GLGodray_X")) << "cartesian by default";
    EXPECT_TRUE(Hidden(e, "GLGodray_Angle"));
    EXPECT_TRUE(Hidden(e, "GodR_BindTo"));
    for (const Case& c : cases) {
        rays.Change("GLGodray_Polar", c.type);
        EXPECT_EQ(Hidden(e, "GLGodray_Angle"), c.polar) << c.type;
        EXPECT_EQ(Hidden(e, "GLGodray_Distance"), c.polar) << c.type;
        EXPECT_EQ(Hidden(e, "GLGodray_X"), c.cartesian) << c.type;
        EXPECT_EQ(Hidden(e, "GLGodray_Y"), c.cartesian) << c.type;
        EXPECT_EQ(Hidden(e, "GLGodrayShowCenter"), c.show) << c.type;
        EXPECT_EQ(Hidden(e, "GodR_BindTo"), c.bind) << c.type;
    }

    // The shadow's point is always polar: only the bound type hides angle and distance.
    Filled<CShadowEffect> shadow;
    CShadowEffect& s = *shadow.effect;
    EXPECT_FALSE(Hidden(s, "Angle"));
    EXPECT_TRUE(Hidden(s, "Shadow_BindTo"));
    shadow.Change("Shadow_CoordType", 10);
    EXPECT_TRUE(Hidden(s, "Angle"));
    EXPECT_TRUE(Hidden(s, "Distance"));
    EXPECT_TRUE(Hidden(s, "ShowCenter"));
    EXPECT_FALSE(Hidden(s, "Shadow_BindTo"));
    // Type 0 shows angle and distance for the shadow, while the same number hides them for the god
    // rays above.
    shadow.Change("Shadow_CoordType", 0);
    EXPECT_FALSE(Hidden(s, "Distance"));
    EXPECT_TRUE(Hidden(s, "Shadow_BindTo"));
}

TEST(LightGrid, ShadowModeAndNoiseRowsHideTheirCounterparts) {
    Filled<CShadowEffect> run;
    CShadowEffect& s = *run.effect;
    EXPECT_FALSE(Hidden(s, "Blur"));
    EXPECT_FALSE(Hidden(s, "Size"));
    EXPECT_TRUE(Hidden(s, "LongShadowBlur"));
    EXPECT_TRUE(Hidden(s, "GenerateMap")) << "noise off";
    run.Change("LongShadow", 1);
    EXPECT_TRUE(Hidden(s, "Blur"));
    EXPECT_TRUE(Hidden(s, "Size"));
    EXPECT_FALSE(Hidden(s, "LongShadowBlur"));
    // The long shadow mode is still on here, which shows that the map row follows the noise
    // switches and not the mode.
    run.Change("RandomNoise", 1);
    EXPECT_FALSE(Hidden(s, "GenerateMap")) << "still noise";
    run.Change("Dynamic", 1);
    EXPECT_TRUE(Hidden(s, "GenerateMap")) << "a dynamic noise has no map to renew";
    // Both noise switches stay on, so going back to the plain mode is the only reason for the blur
    // rows to swap.
    run.Change("LongShadow", 0);
    EXPECT_FALSE(Hidden(s, "Blur"));
    EXPECT_TRUE(Hidden(s, "LongShadowBlur"));
}
