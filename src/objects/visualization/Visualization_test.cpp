/*
 * Checks the calculations behind the visualisations with plain numbers: bytes per frame, the last
 * frame's time, fitting and cropping, FFT size, echo fade, gradients and render sides. The later
 * tests use an abstraction object without a container, to see which preset file it picks and what
 * it draws when it has no renderer. Presets and registered classes are shared by the process, so a
 * test that sets them clears them at its end.
 */
#include <gtest/gtest.h>

#include "gl/abstraction/AbstractionRenderer.h"
#include "gl/device/OpenGL.h"
#include "model/library/MediaObjectCommon.h"
#include "objects/visualization/AudioAbstractionObject.h"
#include "objects/visualization/AudioBandsObject.h"
#include "platform/media/core/ClassRegistry.h"

#include "LogCapture.h"

using namespace qc::visualization;

// One frame at 25 fps is 44100 / 25 = 1764 samples, and 2 channels of 16 bits take 4 bytes a
// sample: 7056.
TEST(VisualizationTiming, BytesPerFrameFollowTheAnchor) {
    EXPECT_EQ(BytesForFrames(1, 25.0, 1.0, 44100, 2), 7056);
    // At 29.97 fps the running total stays exact: frames take 5884 or 5888 bytes.
    std::int64_t previous = 0;
    for (int n = 1; n <= 300; ++n) {
        const std::int64_t total = BytesForFrames(n, 29.97, 1.0, 44100, 2);
        // A frame is 44100 / 29.97 = 1471.47 samples, so steps alternate between 1471 and 1472.
        // The total is computed from the start each time, which keeps the cut fractions from
        // adding up. The 0.0001 keeps a product that should be whole from falling just below it.
        EXPECT_EQ(total, 4 * std::int64_t(44100.0 * n / 29.97 + 0.0001)) << n;
        const std::int64_t step = total - previous;
        EXPECT_TRUE(step == 5884 || step == 5888) << n << " " << step;
        previous = total;
    }
    // A frame rate of 0 gives 0 bytes instead of a division by zero.
    EXPECT_EQ(BytesForFrames(1, 0.0, 1.0, 44100, 2), 0);
}

// Frames last 40 ms at 25 fps. A frame starting exactly at 1000 would show nothing of the source,
// so 960 is the last; with an end of 1010 the frame at 1000 still counts. A length of 0 gives 0,
// not -40.
TEST(VisualizationTiming, HeldLastFrameStartsBeforeTheEnd) {
    EXPECT_DOUBLE_EQ(LastFrameTime(1000.0, 1.0, 25.0), 960.0);
    EXPECT_DOUBLE_EQ(LastFrameTime(1010.0, 1.0, 25.0), 1000.0);
    EXPECT_DOUBLE_EQ(LastFrameTime(0.0, 1.0, 25.0), 0.0);
}

TEST(VisualizationPlacement, FitsAndCrops) {
    const FixedRect r{0, 0, 500 * 4096, 500 * 4096};
    // The width is the limit: 500 * 720 / 1280 = 281.25 high, with (500 - 281.25) / 2 = 109.375
    // above.
    const FixedRect p = FitFrameIntoRect(r, 1280, 720);
    EXPECT_EQ((p.right - p.left) >> 12, 500);
    EXPECT_EQ((p.bottom - p.top) >> 12, 281);
    EXPECT_EQ(p.top >> 12, 109);
    // The four cuts, then the expected position and size for a 100 x 50 frame. In the first row
    // 100 - 10 - 20 leaves 70 and 50 - 5 - 5 leaves 40.
    struct Case {
        int l, t, r, b, x, w, y, h;
    } cases[] = {
        {10, 5, 20, 5, 10, 70, 5, 40}, // ordinary cuts
        {60, 0, 50, 0, 0, 100, 0, 50}, // more than the width: nothing cut
        {60, 0, 40, 0, 60, 0, 0, 50},  // exactly the width: width 0
        {-5, -5, 0, 0, 0, 100, 0, 50}, // negatives count as 0
    };
    for (const Case& c : cases) {
        const Crop crop = CropBorders(100, 50, c.l, c.t, c.r, c.b);
        EXPECT_EQ(crop.x, c.x);
        EXPECT_EQ(crop.width, c.w);
        EXPECT_EQ(crop.y, c.y);
        EXPECT_EQ(crop.height, c.h);
    }
}

// A size of 0 means automatic, which here gives twice the number of bands up to the maximum; a
// size that was set, such as 512, is kept.
TEST(SpectrumSettings, FftSizeAndEchoFade) {
    EXPECT_EQ(ChooseFftSize(0, 32), 64);
    EXPECT_EQ(ChooseFftSize(0, 64), 128);
    EXPECT_EQ(ChooseFftSize(0, 1), 2);
    EXPECT_EQ(ChooseFftSize(0, 100000), FFTVisualizeNS::kMaxFftSize);
    EXPECT_EQ(ChooseFftSize(512, 32), 512);
    EXPECT_EQ(EchoFade(0), 255);
    // The fade is not linear: halfway gives 32, about an eighth of 255, not 128.
    EXPECT_EQ(EchoFade(50), 32);
    EXPECT_EQ(EchoFade(100), 0);
}

TEST(SpectrumSettings, UniformStopsHandNoTable) {
    CAudioSpectrumObject object;
    std::vector<std::uint32_t> table;
    // The table gets one entry for each of the 100 steps. The uniform colour is not needed when a
    // table is built, so null is passed for it.
    EXPECT_TRUE(object.BuildGradient(100, table, nullptr));
    ASSERT_EQ(table.size(), 100u);
    for (auto& s : object.ColorStops())
        s.source = 0, s.value = 0xFF112233;
    std::uint32_t uniform = 0;
    // With all stops alike no table is needed: false tells the caller to use the single colour
    // instead.
    EXPECT_FALSE(object.BuildGradient(100, table, &uniform));
    EXPECT_EQ(uniform & 0xFFFFFF, 0x112233u);
}

// Sides go down to a multiple of 32 and stay within 32 and 4096: 1000 is 31 * 32 + 8 and gives
// 992, while 20 is raised to 32. Fractions are rounded first, so 1919.6 reaches 1920.
TEST(AbstractionSettings, RenderSidesAndPresets) {
    EXPECT_EQ(RoundRenderSide(1000), 992);
    EXPECT_EQ(RoundRenderSide(20), 32);
    EXPECT_EQ(RoundRenderSide(1919.6), 1920);
    EXPECT_EQ(RoundRenderSide(1080), 1056);
    EXPECT_EQ(RoundRenderSide(100000), 4096);
    EXPECT_EQ(PresetValue(2, 5), 2 * 65536 + 5);

    AbstractionPresetLibrary library;
    library.Folder = "/presets";
    library.Groups.push_back(
        {"A",
         {{"one", "a/one.milk", "h1"}, {"up", "../x.milk", "h2"}, {"abs", "/etc/x.milk", "h3"}}});
    SetAbstractionPresets(library);
    CAudioAbstractionObject object;
    object.SetPresetValue(PresetValue(0, 0));
    EXPECT_EQ(object.GetPresetFile(), "/presets/a/one.milk");
    // A preset path that climbs out of the library folder gives no file, and neither does the
    // absolute path after it.
    object.SetPresetValue(PresetValue(0, 1));
    EXPECT_EQ(object.GetPresetFile(), "");
    object.SetPresetValue(PresetValue(0, 2));
    EXPECT_EQ(object.GetPresetFile(), "");
    // There is no group 3; a value that points outside the library gives an empty name.
    object.SetPresetValue(PresetValue(3, 0));
    EXPECT_EQ(object.GetPresetFile(), "");
    SetAbstractionPresets({});
}

TEST(AbstractionSettings, WithoutARendererOnlyTheBackground) {
    CAudioAbstractionObject object;
    CBufferedImage frame;
    ASSERT_TRUE(frame.Create(8, 4, 32, true));
    bool alpha = true;
    // With neither a renderer nor a filled background nothing is drawn, which the false result
    // reports.
    EXPECT_FALSE(object.Render(0.0, frame, alpha));
    object.m_FillBackground = 1;
    // The colour keeps red in its low byte, while the frame stores blue first, so red ends up in
    // the third byte of a pixel.
    object.m_BackgroundColor = 0x0000FF; // red
    EXPECT_TRUE(object.Render(0.0, frame, alpha));
    // A filled background covers the whole frame, so it is reported as having no transparency.
    EXPECT_FALSE(alpha);
    const std::uint8_t* p = frame.Pixels();
    EXPECT_EQ(p[0], 0);   // blue
    EXPECT_EQ(p[2], 255); // red
    EXPECT_EQ(p[3], 255);
    // No preset library: nothing to build, nothing to retry.
    object.InitRender();
    EXPECT_EQ(object.GetRendererFailures(), 0);
}

// The renderer is there but no GL device runs: the object logs the creation failure as for a
// missing library, counts it, retries on the next frame and shows its background meanwhile.
TEST(AbstractionSettings, RendererWithoutAContextLeavesTheBackground) {
    // The test depends on no GL device running; with one, creating the renderer could succeed.
    ASSERT_EQ(qc::opengl::GetRunningDevice(), nullptr);
    qc::opengl::RegisterAbstractionRenderer();
    AbstractionPresetLibrary library;
    library.Folder = "/nonexistent";
    library.Groups.push_back({"g", {{"p", "p.milk", "h"}}});
    SetAbstractionPresets(library);
    CAudioAbstractionObject object;
    qc::test::LogCapture log;
    object.InitRender();
    // The second call shows that a failure does not stop later attempts: it tries, counts and logs
    // again.
    object.InitRender();
    EXPECT_EQ(object.GetRendererFailures(), 2);
    int lines = 0;
    for (const std::string& line : log.Lines())
        lines +=
            line.find("CAudioAbstractionObject::InitRender Create interface fail: 0x80004005") !=
            std::string::npos;
    EXPECT_EQ(lines, 2);
    CBufferedImage frame;
    ASSERT_TRUE(frame.Create(8, 4, 32, true));
    object.m_FillBackground = 1;
    object.m_BackgroundColor = 0x00FF00;
    bool alpha = true;
    EXPECT_TRUE(object.Render(0.0, frame, alpha));
    EXPECT_EQ(frame.Pixels()[1], 255);
    media::RegisterClass(CLSID_AudioAbstractionRenderer, nullptr);
    SetAbstractionPresets({});
}
