// The object editor's effect table and the timing of new effects.

#include <gtest/gtest.h>

#include "ui/dialogs/ObjectEditorEffects.h"

#include "audio/effects/AudioEffectRegistration.h"
#include "effects/color/ColorRegistration.h"
#include "effects/light/LightRegistration.h"
#include "effects/transparency/TransparencyRegistration.h"
#include "model/objectbase/ObjectFactory.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {
namespace {

// The commands are the registered classes' own: each effect declares its command and placement.
TEST(ObjectEditorEffects, TableRangesAndTiming) {
    CObjectFactory& factory = CObjectFactory::Instance();
    RegisterTransparencyEffectClasses(factory);
    RegisterColorEffectClasses(factory);
    RegisterLightEffectClasses(factory);
    RegisterAudioEffectClasses(factory);
    ASSERT_TRUE(FindEffectCommand(35025));
    EXPECT_EQ(FindEffectCommand(35025)->classId, 1400);
    EXPECT_EQ(FindEffectCommand(35502)->placement, EffectPlacement::End);
    EXPECT_EQ(FindEffectCommand(35354)->classId, 1124); // colour twist
    EXPECT_FALSE(FindEffectCommand(0));                 // no command adds the first remover
    EXPECT_FALSE(FindEffectCommand(35357));             // "Color grading": handled, no effect
    EXPECT_TRUE(IsHandledEffectCommand(35357));
    // "Lens flare" has a row but no handled range: it adds nothing.
    EXPECT_TRUE(FindEffectCommand(35400));
    EXPECT_FALSE(IsHandledEffectCommand(35400));
    for (unsigned c = ID_CHESS; c <= ID_PAINT_BRUSH; ++c)
        EXPECT_TRUE(IsDisabledEffectCommand(c)) << c;
    EXPECT_FALSE(IsDisabledEffectCommand(35025));

    struct Case {
        EffectPlacement placement;
        bool audio;
        int frames;
        double rate;
        EffectTiming expected;
    };
    for (const Case& c : {
             Case{EffectPlacement::Start, false, 20, 30, {0, 0, 0, 20}}, // fade-in: 0 .. 20
             Case{EffectPlacement::End, false, 20, 30, {1, 1, 0, 20}},   // fade-out: start 0
             Case{EffectPlacement::Start, true, 60, 30, {0, 0, 0, 45}},  // audio: 1.5 s
             Case{EffectPlacement::Start, true, 45, 30, {0, 0, 0, 45}},
             Case{EffectPlacement::End, false, 100, 25, {1, 1, 75, 25}},
             Case{EffectPlacement::Start, false, 100, 29.97, {0, 0, 0, 30}}, // rounded up
             Case{EffectPlacement::Whole, false, 77, 25, {0, 1, 0, 77}},
             Case{EffectPlacement::End, false, 0, 25, {1, 1, 0, 0}},
         }) {
        const EffectTiming t = PlaceNewEffect(c.placement, c.audio, c.frames, c.rate);
        EXPECT_EQ(t.linkStart, c.expected.linkStart) << c.frames;
        EXPECT_EQ(t.linkEnd, c.expected.linkEnd) << c.frames;
        EXPECT_EQ(t.start, c.expected.start) << c.frames;
        EXPECT_EQ(t.duration, c.expected.duration) << c.frames;
    }
}

} // namespace
} // namespace qc::ui
