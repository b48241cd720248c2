// The effect-framework helpers: time texts typed into masks, the media-information texts, the
// direction cursors and the processing-mode parameter with its resolution.

#include "model/params/EffectHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "base/langstrings/ProgramStringSource.h"
#include "model/params/AppOpenGLTestDouble.h"
#include "model/params/ParameterLong.h"

namespace {

// In mode 2 the digits after the point are frames: 12 frames at 25 per second are 480 ms, which
// gives 1480 with the full second. Without a frame rate that part is dropped and 1000 remains. In
// modes 0 and below the whole text is a frame count, so 50 / 25 gives 2000 ms.
TEST(EffectHelpers, TimeTexts) {
    struct Case {
        int mode;
        double rate;
        const char* text;
        bool withSign;
        double ms;
    } cases[] = {
        {1, 30, "00:01:02.500", false, 62500},
        {2, 25, "00:00:01.12", false, 1480},
        {1, 30, "-00:00:01.000", true, -1000},
        {1, 30, "+00:00:01.000", true, 1000},
        {1, 30, "__:__:03.___", false, 3000},
        {1, 30, "1:00:00", false, 3600000},   // no point: whole seconds
        {1, 30, "00:00:01.5", false, 1005},   // digits after the point are a whole number
        {1, 30, "ab:cd:xy.zz", false, 0},     // fields that are not numbers read as 0
        {1, 30, "00:0x:02.500", false, 2500}, // a field stops at its first non-digit
        {1, 30, " 0: 1:02.000", true, 62000}, // blanks of a signed mask read as 0
        {7, 30, "00:00:02.250", false, 2250}, // other positive modes read as mode 1
        {0, 25, "50", false, 2000},           // a frame count
        {-1, 25, "-25", true, -1000},
        {0, 0, "50", false, 0}, // no frame rate: no time
        {2, 0, "00:00:01.12", false, 1000},
        {1, 30, "", false, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ParseTimeString({c.mode, c.rate}, c.text, c.withSign), c.ms) << c.text;
    // Without the sign option a sign is not a time code's: the field reads as a number.
    EXPECT_DOUBLE_EQ(ParseTimeString({1, 30}, "-00:00:01.000", false), 1000);
}

TEST(EffectHelpers, MediaInformationTexts) {
    // The language manager is a singleton that outlives this local source, so the source has to be
    // taken out again before the test ends.
    qc::base::CProgramStringSource strings;
    qc::base::CLanguageManager::Instance().SetStringSource(&strings);
    EXPECT_EQ(FormatBitrateText(128000), "128 kbps");
    // Kilobits are cut off, not rounded: 1999 / 1000 gives 1.
    EXPECT_EQ(FormatBitrateText(1999), "1 kbps");
    // This rate does not fit into 32 bits and pins the 64-bit parameter.
    EXPECT_EQ(FormatBitrateText(6000000000LL), "6000000 kbps");
    EXPECT_EQ(FormatBitrateText(0), "-");
    EXPECT_EQ(FormatBitrateText(-5), "-");
    qc::base::CLanguageManager::Instance().SetStringSource(nullptr);

    EXPECT_EQ(FormatRatioText(16, 9, 1, 1), "16:9");
    EXPECT_EQ(FormatRatioText(1, 1, 1, 1), "-");
    EXPECT_EQ(FormatRatioText(0, 9, 1, 1), "-");
    EXPECT_EQ(FormatRatioText(4, 0, 1, 1), "-");
    // Only a zero or the reference pair gives a dash; a negative side is printed as it is.
    EXPECT_EQ(FormatRatioText(-4, 3, 1, 1), "-4:3");
}

TEST(EffectHelpers, DirectionCursors) {
    // The offsets follow the resource numbers from 310 on, not the clockwise order of the sectors:
    // up is resource 317, hence 7.
    const int up = kCursorDirectionalFirst + 7, upRight = kCursorDirectionalFirst + 6,
              right = kCursorDirectionalFirst + 5, downRight = kCursorDirectionalFirst + 2,
              down = kCursorDirectionalFirst + 0, downLeft = kCursorDirectionalFirst + 1,
              left = kCursorDirectionalFirst + 3, upLeft = kCursorDirectionalFirst + 4;
    struct Case {
        double angle;
        int shared, distinct;
    } cases[] = {
        {0, kCursorSizeNS, up},           {22.5, kCursorSizeNS, up}, // a boundary: the earlier
        {22.6, kCursorSizeNESW, upRight}, {67.5, kCursorSizeNESW, upRight},
        {90, kCursorSizeWE, right},       {135, kCursorSizeNWSE, downRight},
        {180, kCursorSizeNS, down},       {202.5, kCursorSizeNS, down},
        {225, kCursorSizeNESW, downLeft}, {270, kCursorSizeWE, left},
        {315, kCursorSizeNWSE, upLeft},   {337.5, kCursorSizeNWSE, upLeft},
        {337.6, kCursorSizeNS, up},       {360, kCursorSizeNS, up},
        {361, kCursorNone, kCursorNone},  {-0.1, kCursorNone, kCursorNone},
        {NAN, kCursorNone, kCursorNone},
    };
    // Opposite directions share a double arrow because the sector is taken modulo 4: 225 degrees
    // is sector 5 and uses the arrow of sector 1. Not-a-number fails the range check and gives no
    // cursor.
    for (const auto& c : cases) {
        EXPECT_EQ(GetDirectionCursor(false, c.angle), c.shared) << c.angle;
        EXPECT_EQ(GetDirectionCursor(true, c.angle), c.distinct) << c.angle;
    }
}

TEST(EffectHelpers, ProcessingModeParameter) {
    auto& lang = qc::base::CLanguageManager::Instance();
    lang.SetStringByKey("EffectHWModes.Name", "GPU use");
    lang.SetStringByKey("EffectHWModes.NameTooltip", "Where the effect is drawn");
    lang.SetStringByKey("EffectHWModes.AutoMode", "Automatic");
    lang.SetStringByKey("EffectHWModes.SWMode", "CPU");
    lang.SetStringByKey("EffectHWModes.HWMode", "OpenGL");

    CParameterEnum parent(nullptr, 0, "Cat");
    CParameterEnum* p = nullptr;
    // The result reports whether the device runs, not whether the parameter was created, so p is
    // filled in spite of the false.
    EXPECT_FALSE(AddProcessingModeParameter(&parent, &p, 2)); // no device
    ASSERT_NE(p, nullptr);
    // The caller owns the new parameter. Since parent is declared earlier, it is destroyed after
    // the child that points to it.
    std::unique_ptr<CParameterEnum> owned(p);
    EXPECT_EQ(p->GetKind(), kParamEnum);
    EXPECT_EQ(p->GetKeyName(), "EffectHWModes");
    EXPECT_EQ(p->GetOwner(), &parent);
    EXPECT_EQ(p->GetValue(), 2);
    EXPECT_EQ(p->GetFlags(), 32);
    EXPECT_EQ(p->GetLevel(), 2);
    EXPECT_EQ(p->GetCaption(), "GPU use");
    EXPECT_EQ(p->GetDescription(), ""); // no "Desc" text: left as it was
    EXPECT_EQ(p->GetTooltip(), "Where the effect is drawn");
    ASSERT_EQ(p->GetItemCount(), 3);
    EXPECT_EQ(p->GetItemCaption(0), "Automatic");
    EXPECT_EQ(p->GetItemValue(2), kProcessingOpenGL);
    EXPECT_EQ(p->GetItemCaption(2), "OpenGL");

    // Without the language texts the caption stays "Processing mode".
    CParameterEnum* bare = nullptr;
    lang.SetStringByKey("EffectHWModes.Name", "");
    AddProcessingModeParameter(nullptr, &bare, 0);
    std::unique_ptr<CParameterEnum> ownedBare(bare);
    EXPECT_EQ(bare->GetCaption(), "Processing mode");
}

TEST(EffectHelpers, ProcessingModeResolution) {
    EXPECT_EQ(ResolveProcessingMode(kProcessingOpenGL), kProcessingCPU); // nothing installed

    qc::base::AppParameterEntry table[] = {{qc::base::kAppParamBool, "UseHWProcessing", nullptr},
                                           {}};
    // The table holds the address of this variable, so the loop below changes the setting by
    // assigning to it.
    std::int32_t useHW = 1;
    table[0].variable = &useHW;
    qc::base::SetAppParameterTable(table);
    CFakeAppOpenGL gl;
    SetAppOpenGLAccess(&gl);
    // An explicit OpenGL choice ignores the setting and may start a stopped device. Automatic mode
    // never starts one: even with the setting on it falls back to the CPU. In the last row the
    // start is tried once, fails, and the CPU is used.
    struct Case {
        bool running, startSucceeds;
        std::int32_t useHW, mode, expected;
        int starts;
    } cases[] = {
        {true, false, 1, 0, 2, 0}, {true, false, 0, 0, 1, 0}, {true, false, 1, 1, 1, 0},
        {true, false, 0, 2, 2, 0}, {false, true, 1, 0, 1, 0}, {false, true, 1, 1, 1, 0},
        {false, true, 0, 2, 2, 1}, {false, true, 0, 0, 1, 0}, {false, false, 1, 2, 1, 1},
    };
    for (const auto& c : cases) {
        // A fresh fake sets the count of starts back to zero, so each row checks its own attempts.
        gl = CFakeAppOpenGL{};
        gl.running = c.running;
        gl.startSucceeds = c.startSucceeds;
        useHW = c.useHW;
        EXPECT_EQ(ResolveProcessingMode(c.mode), c.expected)
            << c.running << c.startSucceeds << c.useHW << c.mode;
        EXPECT_EQ(gl.starts, c.starts);
    }
    // The device and the table are locals reached through global pointers, so both must be removed
    // before they go out of scope.
    SetAppOpenGLAccess(nullptr);
    qc::base::SetAppParameterTable(nullptr);
}

} // namespace
