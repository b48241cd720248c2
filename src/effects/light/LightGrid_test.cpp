// The light effects' rows in the property grid: which are hidden or read-only for the values the
// grid was filled with, and after an edit (the rows of switches, lists, colours, buttons and
// categories: the test grid makes no number rows and keeps no hidden state).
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

bool ReadOnly(CBaseObject& e, const char* key) {
    const IGridItem* item = e.FindParameter(key)->GetGridItem();
    EXPECT_NE(item, nullptr) << key;
    return item && item->GetReadOnly();
}

template <class Effect> struct Filled : Drawn<Effect> {
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    Filled() { this->effect->FillPropertyGrid(GridRefreshContext{&grid}); }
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
    run.Change("GLFlare_Enabled_2", 0);
    EXPECT_TRUE(ReadOnly(e, "GLFlareSettings_2b"));
    EXPECT_FALSE(ReadOnly(e, "GLFlareSettings_1b"));
    EXPECT_FALSE(ReadOnly(e, "GLFlare_Enabled_2"));
    run.Change("GLFlare_EnableAllFlares", 0);
    EXPECT_TRUE(ReadOnly(e, "GLFlare_Enabled_0"));
    EXPECT_TRUE(ReadOnly(e, "GLFlareSettings_0r"));
    // The show-centre button toggles; a bound type unchecks it.
    CBaseParameter* show = e.FindParameter("GLFlareShowCenter");
    (void)e.OnPropertyChanged(show);
    EXPECT_EQ(e.SwitchAt("GLFlareShowCenter"), 0);
    (void)e.OnPropertyChanged(show);
    EXPECT_EQ(e.SwitchAt("GLFlareShowCenter"), 1);
    run.Change("GLFlare_Polar", 10);
    EXPECT_EQ(e.SwitchAt("GLFlareShowCenter"), 0);
}

TEST(LightGrid, BokehRaindropsAndShadowRules) {
    Filled<CGLFlareRadialEffect> bokeh;
    EXPECT_TRUE(ReadOnly(*bokeh.effect, "GLFlareR_Color")) << "random colour on";
    bokeh.Change("GLFlareR_RandomColor", 0);
    EXPECT_FALSE(ReadOnly(*bokeh.effect, "GLFlareR_Color"));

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
