/*
 * Checks the glitch effect at two levels: some tests read the stage records that BuildRecords
 * makes from the settings, the others draw pictures through EffectRun and compare pixels. Settings
 * go in through the parameters as stored integers, before dividers, and come out in the records as
 * scaled and limited values. Where seeds matter, a counting clock stands in for the tick clock, so
 * that new effects get different seeds in a repeatable way. A drawn frame is told from a
 * passed-through one by whether On returns the address of its input.
 */
#include "effects/signal/GlitchEffect.h"

#include <gtest/gtest.h>

#include "effects/base/FilterTestSupport.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/TickClock.h"

using namespace qc::filtertest;

namespace {

// Shared by all tests in the program and not reset between them, so absolute ticks depend on which
// tests ran before. Expectations should rest on relations between seeds, not on fixed values.
std::uint32_t g_ticks = 5000;
// Every read is 977 later than the one before, 5977 and then 6954 in a fresh run, so effects built
// back to back still see different times.
std::uint32_t CountingTicks() {
    return g_ticks += 977;
}

// Stages count from 0 here, but the parameter keys end in 1 to 3: "BlockWidth" with stage 0 sets
// "BlockWidth1".
void SetStage(CBaseObject& e, const char* key, int stage, int value) {
    Set(e, (std::string(key) + char('1' + stage)).c_str(), value);
}

// The glitch of frame f on a fixed noisy picture.
std::vector<std::uint8_t> Frame(EffectRun& run, int f) {
    CBufferedImage image;
    Pattern(image, 64, 40, true);
    CBufferedImage* out = run.On(image, f);
    EXPECT_NE(out, &image);
    // Getting the input back means that nothing was drawn. The empty result keeps an untouched
    // picture from being compared as if it were a glitched one.
    return out == &image ? std::vector<std::uint8_t>{} : Bytes(*out);
}

TEST(GlitchEffect, NewEffectUsesStageZeroOnly) {
    CGlitchEffect e;
    const CGlitchEffect::FrameRecords r = e.BuildRecords(0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.order[k], k);
        EXPECT_EQ(r.list.stages[k].use, k == 0) << k;
    }
    EXPECT_EQ(r.list.stages[0].effectType, 6);
    EXPECT_EQ(r.list.stages[0].transferType, 3);
    EXPECT_EQ(r.list.callback, qc::pixel::GlitchBlockCallback);
    // 8454016 is 0x80FF80.
    EXPECT_EQ(r.colours.colour[0], 8454016u);
    EXPECT_EQ(e.GetClassId(), 1609);
    EXPECT_TRUE(e.IsKindOf("CGlitchEffect"));
    EXPECT_TRUE(e.IsKindOf("CAdjustmentsEffect"));
    EXPECT_NE(e.FindParameter("ObjectPreset"), nullptr) << "presets are offered";
    EXPECT_EQ(e.FindParameter("EffectHWModes"), nullptr) << "no processing mode";
    // Intensity and the stage settings are constants, the powers key-framed.
    EXPECT_EQ(e.FindParameter("GlitchIntensity")->GetFlags() & 4, 4);
    EXPECT_EQ(e.FindParameter("GlitchTransferPower")->GetFlags() & 4, 0);
    EXPECT_EQ(e.FindParameter("StageOrder2")->GetFlags() & 4, 4);
    EXPECT_EQ(e.FindParameter("StagePower3")->GetFlags() & 4, 0);
}

TEST(GlitchEffect, SeedsDifferBetweenEffectsAndSurviveSavingAndCopying) {
    qc::pixel::ScopedTickClock clock(CountingTicks);
    auto* a = new CGlitchEffect();
    auto* b = new CGlitchEffect();
    EXPECT_NE(a->Seed(0), b->Seed(0));
    // Seed 0 is the first tick T0 and seed 1 adds the next tick to it. With reads of 5977 and
    // 6954, seed 1 is 5977 + 6954 = 12931.
    EXPECT_EQ(a->Seed(1), a->Seed(0) + (a->Seed(0) + 977)) << "T0 + T1";
    EXPECT_NE(a->Seed(1), a->Seed(2));
    // 5000 hundredths of a percent lets block sizes fall by up to half, at random. The picture
    // then depends on the seed, which the frame comparisons below need.
    for (CGlitchEffect* e : {a, b})
        for (const char* key : {"BlockWidthDelta", "BlockHeightDelta"})
            SetStage(*e, key, 0, 5000);
    EffectRun ra(a), rb(b);
    std::vector<std::vector<std::uint8_t>> frames;
    for (int f : {3, 17, 60})
        frames.push_back(Frame(ra, f));
    EXPECT_NE(frames[0], Frame(rb, 3)) << "another seed, another glitch";

    const std::string path = (qc::test::TestRoot() / "glitch.stg").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(a->Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    auto* loaded = new CGlitchEffect();
    // The new effect must start with another seed, or the equality after loading would hold even
    // if Load restored nothing.
    EXPECT_NE(loaded->Seed(0), a->Seed(0));
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        ASSERT_TRUE(loaded->Load(root, nullptr));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loaded->Seed(i), a->Seed(i));
    EffectRun rl(loaded);
    // Equal seeds alone would not show that the block settings were stored too; equal pixels at
    // three frames cover both.
    EXPECT_EQ(Frame(rl, 3), frames[0]);
    EXPECT_EQ(Frame(rl, 17), frames[1]);
    EXPECT_EQ(Frame(rl, 60), frames[2]);

    std::unique_ptr<CBaseObject> copy(a->Clone(0));
    auto* c = dynamic_cast<CGlitchEffect*>(copy.get());
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c->Seed(i), a->Seed(i));
}

TEST(GlitchEffect, GenerateAnotherMapChangesOnlyThatStage) {
    qc::pixel::ScopedTickClock clock(CountingTicks);
    CGlitchEffect e;
    const std::uint32_t before[3] = {e.Seed(0), e.Seed(1), e.Seed(2)};
    // The handler is called directly with the row's parameter, as if the grid had reported it. Key
    // digit 2 means stage index 1, so only the middle seed may move.
    e.OnPropertyChanged(e.FindParameter("GenerateMap2"));
    EXPECT_EQ(e.Seed(0), before[0]);
    EXPECT_NE(e.Seed(1), before[1]);
    EXPECT_EQ(e.Seed(2), before[2]);
}

TEST(GlitchEffect, EffectTypeDecidesWhichRowsShow) {
    // The flags say what is hidden, so false means shown: type 6 shows the channel switches, type
    // 7 the colour, types 1, 3, 4, 5 and 8 the wave row, and types 0 and 11 none of them.
    struct Case {
        int type;
        bool channels, wave, colour; // hidden
    } cases[] = {
        // clang-format off
        {6, false, true,  true},
        {7, true,  true,  false},
        {4, true,  false, true},
        {1, true,  false, true},
        {3, true,  false, true},
        {5, true,  false, true},
        {8, true,  false, true},
        {0, true,  true,  true},
        {11, true, true,  true},
        // clang-format on
    };
    for (const Case& c : cases) {
        for (const char* key : {"UseRed", "UseGreen", "UseBlue"})
            EXPECT_EQ(CGlitchEffect::RowHiddenForType(key, c.type), c.channels) << c.type << key;
        EXPECT_EQ(CGlitchEffect::RowHiddenForType("WaveFrequency", c.type), c.wave) << c.type;
        EXPECT_EQ(CGlitchEffect::RowHiddenForType("Color", c.type), c.colour) << c.type;
        // A row that does not depend on the effect type stays visible for every type in the table.
        EXPECT_FALSE(CGlitchEffect::RowHiddenForType("BlockWidth", c.type));
    }
}

TEST(GlitchEffect, StagesRunInTheirStableOrder) {
    struct Case {
        // Orders are listed by stage, applied stages by position. For {1, 1, 0} stage 2 has the
        // lowest order and runs first; stages 0 and 1 tie and keep their index order, giving {2,
        // 0, 1}.
        int orders[3];
        int applied[3];
    } cases[] = {
        {{2, 0, 1}, {1, 2, 0}},
        {{1, 1, 0}, {2, 0, 1}},
        {{3, 3, 3}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        CGlitchEffect e;
        for (int i = 0; i < 3; ++i)
            SetStage(e, "StageOrder", i, c.orders[i]);
        SetStage(e, "StageEffectType", 0, 7);
        e.FindParameter("Color1")->SetKeyValue(0, std::uint32_t(0x00123456));
        const CGlitchEffect::FrameRecords r = e.BuildRecords(5);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(r.order[k], c.applied[k]);
            EXPECT_EQ(r.list.stages[k].stageNumber, c.applied[k]);
        }
        // Colours are indexed by stage and not by position, so the expected slot stays 0 even in
        // the first case, where stage 0 runs last.
        EXPECT_EQ(r.colours.colour[0], 0x00123456u) << "stage 0's own colour, by stage number";
    }
}

TEST(GlitchEffect, RecordsFollowTheSettings) {
    qc::objtest::CTestContainer container;
    auto* e = new CGlitchEffect();
    qc::effecttest::AttachShown(container, e, 0, 100);
    container.Scene.Project.FrameRate = 25;
    // Deltas 0: every minimum is its maximum.
    CGlitchEffect::FrameRecords r = e->BuildRecords(0);
    // This is a reference into r, so it shows new values as soon as r is assigned again; the
    // checks through it must come before the next BuildRecords.
    const qc::pixel::GlitchStageSettings& s = r.list.stages[0];
    EXPECT_EQ(s.transferPowerMin, s.transferPowerMax);
    EXPECT_EQ(s.effectPowerMin, s.effectPowerMax);
    EXPECT_EQ(s.intensityMin, s.intensityMax);
    EXPECT_DOUBLE_EQ(s.intensityMax, 80);
    EXPECT_EQ(s.blockWidthMin, s.blockWidthMax);
    EXPECT_DOUBLE_EQ(s.blockWidthMax, 50);
    EXPECT_DOUBLE_EQ(s.startOffset, 80);
    EXPECT_EQ(s.waveFrequencyMax, 400);
    // 400 less 20 % is 400 - 80 = 320.
    EXPECT_EQ(s.waveFrequencyMin, 320) << "the default wave delta of 20 %";
    // Frequency 0: one period over the whole effect (100 frames at 25 fps).
    EXPECT_EQ(s.frequencyMax, 4001);
    EXPECT_EQ(s.frequencyMin, 4001);

    struct Fade {
        int fadeIn, fadeOut;
        int inFrames, outFrames;
    } fades[] = {
        // clang-format off
        {1000, 0,    25,  0},
        {1001, 0,    26,  0},
        {2000, 2000, 50,  50},
        {40,   1,    1,   1},
        // clang-format on
    };
    // Durations are in milliseconds and round up to whole frames: 1001 x 25 / 1000 = 25.025 gives
    // 26, and even 1 ms gives a full frame.
    for (const Fade& f : fades) {
        SetStage(*e, "FadeInDuration", 0, f.fadeIn);
        SetStage(*e, "FadeOutDuartion", 0, f.fadeOut);
        r = e->BuildRecords(0);
        EXPECT_EQ(r.list.stages[0].fadeInMax, f.inFrames) << f.fadeIn;
        EXPECT_EQ(r.list.stages[0].fadeOutMax, f.outFrames) << f.fadeOut;
    }
    // Cut to the duration, the fade-out to what remains.
    e->SetStartAndDuration(0, 30);
    SetStage(*e, "FadeInDuration", 0, 2000);
    SetStage(*e, "FadeOutDuartion", 0, 2000);
    r = e->BuildRecords(0);
    // 2000 ms would be 50 frames but the effect lasts 30, so the fade-in takes all 30 and 0 remain
    // for the fade-out.
    EXPECT_EQ(r.list.stages[0].fadeInMax, 30);
    EXPECT_EQ(r.list.stages[0].fadeOutMax, 0);
    EXPECT_EQ(CGlitchEffect::FramesOf(1000, 25), 25);
    EXPECT_EQ(CGlitchEffect::FramesOf(1001, 25), 26);
    EXPECT_EQ(CGlitchEffect::FramesOf(1000, 29.97), 30);

    // Deltas and the global scales.
    SetStage(*e, "StageIntensityDelta", 0, 2500);
    SetStage(*e, "FrequencyDelta", 0, 500);
    SetStage(*e, "Frequency", 0, 1000);
    Set(*e, "GlitchTransferPower", 500);
    r = e->BuildRecords(0);
    // 2500 hundredths of a percent is 25 %, and 80 x 0.75 = 60.
    EXPECT_DOUBLE_EQ(r.list.stages[0].intensityMin, 60);
    EXPECT_EQ(r.list.stages[0].frequencyMax, 1000);
    // The integer rows count their delta in tenths of a percent: 500 is 50 %, which halves 1000.
    EXPECT_EQ(r.list.stages[0].frequencyMin, 500);
    EXPECT_DOUBLE_EQ(r.list.stages[0].transferPowerMax, 50);
    // A full delta, 10000 for doubles and 1000 for integers, brings the minimum down to 0.
    EXPECT_DOUBLE_EQ(CGlitchEffect::MinimumOf(50.0, 10000.0), 0);
    EXPECT_EQ(CGlitchEffect::MinimumOf(400, 1000), 0);
}

TEST(GlitchEffect, FillWithColourUsesTheStagesOwnColour) {
    // Stage 0 alone, one block over the whole picture without transfer: every pixel takes the
    // stage's colour (made opaque).
    auto* e = new CGlitchEffect();
    SetStage(*e, "StageEffectType", 0, 7);
    SetStage(*e, "StagePower", 0, 0);
    SetStage(*e, "StageIntensity", 0, 1000);
    SetStage(*e, "StartOffset", 0, 0);
    // The stored 10000 stands for 100 %, so a single block spans the picture in both directions.
    for (const char* key : {"BlockWidth", "BlockHeight", "BlockDistanceX", "BlockDistanceY"})
        SetStage(*e, key, 0, 10000);
    e->FindParameter("Color1")->SetKeyValue(0, std::uint32_t(0x00336699));
    EffectRun run(e);
    CBufferedImage image;
    Pattern(image, 32, 20, false);
    CBufferedImage* out = run.On(image, 7);
    ASSERT_NE(out, &image);
    int coloured = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x) {
            // Bits 16 to 23 of the colour value land in byte 0 of the pixel. The stored colour has
            // a zero top byte, yet alpha must come out as 255.
            const std::uint8_t* p = At(*out, x, y);
            coloured += p[0] == 0x33 && p[1] == 0x66 && p[2] == 0x99 && p[3] == 255;
        }
    EXPECT_EQ(coloured, 32 * 20);
}

TEST(GlitchEffect, StoredValuesOutOfRangeAndSeedZeroAreHeld) {
    CGlitchEffect e;
    // Values are written through the parameters without regard to the choices or ranges of their
    // rows, as a damaged project could hold them; BuildRecords has to limit them.
    e.FindParameter("StageEffectType1")->SetKeyValue(0, std::int32_t(99));
    e.FindParameter("StageTransferType1")->SetKeyValue(0, std::int32_t(-4));
    SetStage(e, "BlockWidth", 0, 50000);
    SetStage(e, "StartOffset", 0, -7000);
    SetStage(e, "StageOrder", 0, 40);
    e.SetSeed(0, 0);
    const CGlitchEffect::FrameRecords r = e.BuildRecords(0);
    const int k = 2; // order 40 held to 3: applied last
    EXPECT_EQ(r.order[k], 0);
    EXPECT_EQ(r.list.stages[k].effectType, 11);
    EXPECT_EQ(r.list.stages[k].transferType, 0);
    EXPECT_DOUBLE_EQ(r.list.stages[k].blockWidthMax, 100);
    EXPECT_DOUBLE_EQ(r.list.stages[k].startOffset, -100);
    // The zero was set on the effect itself; the replacement by 1 is looked for in the record
    // handed to the renderer.
    EXPECT_EQ(r.list.stages[k].seed, 1u) << "xorshift never leaves 0";
}

TEST(GlitchEffect, WithoutSse2OrPictureTheFramePassesThrough) {
    {
        // The override lasts only for this block, so the empty-picture case below runs with the
        // real CPU features and tests the missing pixels alone.
        qc::pixel::ScopedCpuFeatureOverride noSse2(qc::pixel::CPU_MMX | qc::pixel::CPU_SSE);
        EffectRun run(new CGlitchEffect());
        CBufferedImage image;
        Pattern(image, 32, 20);
        EXPECT_EQ(run.On(image), &image);
    }
    EffectRun run(new CGlitchEffect());
    CBufferedImage empty;
    EXPECT_EQ(run.On(empty), &empty);
}

TEST(GlitchEffect, StrengthMixesWithTheSource) {
    qc::pixel::ScopedTickClock clock(CountingTicks);
    auto* full = new CGlitchEffect();
    auto* half = new CGlitchEffect();
    // Without equal seeds the two effects would draw different glitches, and the half-strength
    // result could not be predicted from the full one.
    for (int i = 0; i < 3; ++i)
        half->SetSeed(i, full->Seed(i));
    EffectRun a(full), b(half, 50);
    CBufferedImage x, y, source;
    Pattern(x, 48, 30, true);
    Pattern(y, 48, 30, true);
    // A third copy of the same pattern stays out of both runs, so the expected mix starts from
    // untouched source pixels.
    Pattern(source, 48, 30, true);
    CBufferedImage* fx = a.On(x, 12);
    CBufferedImage* hx = b.On(y, 12);
    ASSERT_NE(fx, &x);
    ASSERT_NE(hx, &y);
    EXPECT_FALSE(hx->IsOpaque());
    const int level = half->KernelContext().opacity8;
    // Half strength of 255 is 127.5, so either neighbouring level is accepted.
    EXPECT_NEAR(level, 128, 1);
    int worst = 0;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 48; ++c)
            for (int ch = 0; ch < 4; ++ch) {
                // Adding 127 before dividing by 255 rounds to the nearest value. With level 128, a
                // glitch byte of 200 and a source byte of 100 give (25600 + 12700 + 127) / 255 =
                // 150.
                const int expected =
                    (At(*fx, c, r)[ch] * level + At(source, c, r)[ch] * (255 - level) + 127) / 255;
                worst = std::max(worst, std::abs(expected - At(*hx, c, r)[ch]));
            }
    EXPECT_LE(worst, 1);
}

} // namespace
