// The shattered transition drawn on the device: the unbroken picture at the start, the reversed
// direction, the flown-away end, the overlay and the fade, multisampling limits, the failure paths
// and the bounds on loaded values out of range.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "effects/transitions/ShatteredEffect.h"
#include "effects/transitions/TransitionTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/params/ParameterComplexDouble.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;

namespace {

struct ShatterRun : qc::transtest::Run<CShatteredEffect> {
    explicit ShatterRun(int level, int strength = 100) : Run(level, strength) {}
    // Still shards: no forces, no turns, no initial shift.
    ShatterRun& Still() {
        for (const char* key :
             {"SH_ZForce", "SH_ZForceDelta", "SH_ZAngleD", "SH_XAngleD", "SH_YAngleD"})
            Set(key, 0);
        effect->FindParameter("SH_InitialZOffset")->SetKeyValue(0, std::int32_t(0));
        return *this;
    }
    ShatterRun& Set(const char* key, std::int32_t v) {
        Run::Set(key, v);
        return *this;
    }
    ShatterRun& First(const char* key, std::int32_t v) {
        effect->FindParameter(key)->SetKeyValue(0, v);
        return *this;
    }
};

[[maybe_unused]] void Dump(CBufferedImage& image, const char* name) {
    if (!std::getenv("QC_SHATTER_DUMP"))
        return;
    std::string bytes;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint8_t* p = Px(image, x, y);
            bytes += char(p[2]);
            bytes += char(p[1]);
            bytes += char(p[0]);
            bytes += char(p[3]);
        }
    qc::test::WriteFileBytes(std::string("/tmp/sg_") + name + ".rgba", bytes);
}

int CountAlpha(CBufferedImage& image, int alpha) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            n += Px(image, x, y)[3] == alpha;
    return n;
}

} // namespace

TEST(ShatteredGpu, TheStartShowsTheUnbrokenPicture) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int samples : {-1, 4}) {
        CBufferedImage image;
        FillPattern(image, 64, 36);
        ShatterRun run(0);
        run.First("SH_InitialZOffset", 0).Set("SH_ZValue", 0).First("SH_MSAAAmount", samples);
        CBufferedImage& out = run.Draw(image);
        ASSERT_NE(out.GetBits(), nullptr) << samples;
        Dump(out, samples > 0 ? "start4" : "start1");
        CBufferedImage expected;
        FillPattern(expected, 64, 36);
        // Without multisampling every pixel is the picture's. With it, a sample may fall into
        // the float slivers between neighbouring shards' collinear edges (their corners do not
        // coincide): a pixel or two then miss a quarter of their coverage.
        int off = 0;
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 64; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    if (std::abs(int(Px(out, x, y)[ch]) - int(Px(expected, x, y)[ch])) > 1) {
                        ++off;
                        break;
                    }
        EXPECT_LE(off, samples > 1 ? 3 : 0) << samples;
        EXPECT_GT(run.effect->DrawData().ShardCount, 20);
        EXPECT_FALSE(out.IsOpaque());
    }
}

TEST(ShatteredGpu, DirectlyRunsTheTransitionBackwards) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    CBufferedImage a, b;
    FillPattern(a, 64, 36);
    FillPattern(b, 64, 36);
    ShatterRun on(30), off(70);
    on.First("Directly", 1);
    off.First("Directly", 0);
    CBufferedImage& x = on.Draw(a);
    CBufferedImage& y = off.Draw(b);
    ASSERT_NE(x.GetBits(), nullptr);
    ASSERT_NE(y.GetBits(), nullptr);
    EXPECT_EQ(qc::geomtest::WorstDifference(x, y), 0);
    // And the picture really moved by then.
    CBufferedImage source;
    FillPattern(source, 64, 36);
    EXPECT_GT(qc::geomtest::WorstDifference(x, source), 16);
}

TEST(ShatteredGpu, TheEndOverlayAndFade) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    const int W = 64, H = 36;
    {
        // At the end with the default forces the shards have flown past the viewer.
        CBufferedImage image;
        FillPattern(image, W, H);
        ShatterRun run(100);
        CBufferedImage& out = run.Draw(image);
        ASSERT_NE(out.GetBits(), nullptr);
        Dump(out, "end");
        // The shards pushed away from the viewer are gone; those still in front are near it.
        EXPECT_GT(CountAlpha(out, 0), W * H * 6 / 10);
        EXPECT_FALSE(out.IsOpaque());
    }
    {
        // A quarter strength: the unbroken picture at 0.75 over what is left.
        CBufferedImage image;
        FillPattern(image, W, H);
        ShatterRun run(100, 25);
        CBufferedImage& out = run.Draw(image);
        ASSERT_NE(out.GetBits(), nullptr);
        CBufferedImage source;
        FillPattern(source, W, H);
        int checked = 0;
        for (int y = 2; y < H - 2; y += 5)
            for (int x = 2; x < W - 2; x += 5) {
                const std::uint8_t* p = Px(out, x, y);
                if (p[3] > 150)
                    continue; // a shard still in view
                // Blended over transparency: colour x 0.75, alpha 0.75 x 0.75.
                EXPECT_NEAR(p[3], 143, 2) << x << "," << y;
                EXPECT_NEAR(p[1], Px(source, x, y)[1] * 0.75, 2) << x << "," << y;
                ++checked;
            }
        EXPECT_GT(checked, 20);
    }
    {
        // Fade 100 at half time halves the alpha of a shard that has not moved.
        CBufferedImage image;
        FillPattern(image, W, H);
        ShatterRun run(50);
        run.Still().Set("SH_Fade", 100);
        CBufferedImage& out = run.Draw(image);
        ASSERT_NE(out.GetBits(), nullptr);
        EXPECT_FLOAT_EQ(run.effect->LastUniforms().alpha, 0.5f);
        EXPECT_NEAR(Px(out, W / 2 + 3, H / 2 + 3)[3], 128, 1);
        EXPECT_NEAR(Px(out, 5, 5)[3], 128, 1);
    }
}

TEST(ShatteredGpu, MultisamplingIsLimitedToTheDevice) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    CBufferedImage image;
    FillPattern(image, 48, 32);
    ShatterRun run(40);
    run.First("SH_MSAAAmount", 8);
    CBufferedImage& out = run.Draw(image);
    ASSERT_NE(out.GetBits(), nullptr);
    const int expected = std::min(8, device->MaxSamples());
    EXPECT_EQ(run.effect->DrawData().Samples, expected);
    if (expected > 1) {
        EXPECT_EQ(std::int32_t(device->MsaaFramebuffer().texture), expected);
        EXPECT_GE(device->MsaaFramebuffer().width, 48);
        // Resetting the effect's state queues the device's operation 18: the target is freed.
        run.effect->ResetWaveformState();
        EXPECT_EQ(qc::opengl::test::OnGLThread(*device, [](auto*) { return 0; }), 0);
        EXPECT_EQ(device->MsaaFramebuffer().framebuffer, qc::opengl::kNoName);
    }
}

TEST(ShatteredGpu, FailuresAreLoggedAndAnEmptyPatternKeepsTheMesh) {
    {
        // No device: the own image is released, nothing is logged.
        qc::test::LogCapture log;
        CBufferedImage image;
        FillPattern(image, 32, 32);
        ShatterRun run(50);
        CBufferedImage* out = run.At(image).Image;
        EXPECT_EQ(out, &image);
        EXPECT_TRUE(ImageIsEmpty(run.effect->GetBufferedImage()));
        EXPECT_TRUE(log.Lines().empty());
    }
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    {
        qc::test::LogCapture log;
        CBufferedImage image;
        FillPattern(image, 32, 32);
        ShatterRun run(50);
        device->TestHooks().failedJobResult = 13;
        device->TestHooks().failedJobs = 1;
        run.At(image);
        bool found = false;
        for (const auto& e : log.Entries())
            found |= e.level == qc::log::Error &&
                     e.function == "CShatteredEffect::DrawAdjustments" &&
                     e.message == "Shattered effect fail: 13";
        EXPECT_TRUE(found) << ::testing::PrintToString(log.Lines());
    }
    {
        CBufferedImage image;
        FillPattern(image, 32, 32);
        ShatterRun run(50);
        run.Draw(image);
        const int shards = run.effect->DrawData().ShardCount;
        const int built = run.effect->BuiltStamp();
        ASSERT_GT(shards, 0);
        // A grid of no columns makes no cells: the mesh stays and the build is retried.
        run.First("SH_GenerationType", 1).Set("SH_XStep", 0);
        run.effect->OnPropertyChanged(run.effect->FindParameter("SH_GenerationType"));
        CBufferedImage again;
        FillPattern(again, 32, 32);
        run.container.CurrentTime = 11;
        run.effect->ApplyFilter(nullptr, {},
                                PreparedPicture{&again, 0, 0, 32 * 4096, 32 * 4096, 0});
        EXPECT_EQ(run.effect->DrawData().ShardCount, shards);
        EXPECT_EQ(run.effect->BuiltStamp(), built);
        EXPECT_EQ(run.effect->GenerationStamp(), 0);
    }
}

// With the boundaries extended the canvas is the project's frame and the picture keeps its place;
// a bound centre without a tracking point is the middle and builds the mesh once.
TEST(ShatteredGpu, ExtendedCanvasAndUnboundCentre) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    CBufferedImage image;
    FillPattern(image, 64, 36);
    ShatterRun run(0);
    run.First("SH_InitialZOffset", 0).Set("SH_ZValue", 0);
    CBaseParameter* extend = run.effect->FindParameter("ExpendBounderies");
    for (int k = 0; k < extend->GetKeyPointCount(); ++k)
        extend->SetKeyValue(k, true);
    const PreparedPicture placed = run.At(image);
    ASSERT_NE(placed.Image, nullptr);
    CBufferedImage& out = *placed.Image;
    ASSERT_NE(out.GetBits(), nullptr);
    EXPECT_EQ(out.Width(), 1920);
    EXPECT_EQ(out.Height(), 1080);
    EXPECT_TRUE(run.effect->DrawData().PlacementOn);
    CBufferedImage expected;
    FillPattern(expected, 64, 36);
    int off = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 64; ++x)
            off += std::abs(int(Px(out, x, y)[1]) - int(Px(expected, x, y)[1])) > 1;
    EXPECT_EQ(off, 0);
    EXPECT_EQ(Px(out, 500, 500)[3], 0);
    EXPECT_EQ(Px(out, 70, 10)[3], 0);

    CBufferedImage small;
    FillPattern(small, 64, 36);
    ShatterRun bound(50);
    bound.First("SH_CoordType", 10);
    bound.Draw(small);
    const int built = bound.effect->BuiltStamp();
    EXPECT_GT(built, 0);
    CBufferedImage again;
    FillPattern(again, 64, 36);
    bound.container.CurrentTime = 12;
    bound.effect->ApplyFilter(nullptr, {}, PreparedPicture{&again, 0, 0, 64 * 4096, 36 * 4096, 0});
    EXPECT_EQ(bound.effect->BuiltStamp(), built);
    EXPECT_EQ(bound.effect->GenerationStamp(), built);
}

// A canvas wider than the device's largest texture: the job fails and says so, nothing breaks.
TEST(ShatteredGpu, ACanvasBeyondTheLargestTextureFailsCleanly) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    qc::test::LogCapture log;
    CBufferedImage image;
    FillPattern(image, 64, 36);
    ShatterRun run(50);
    run.container.CurrentTime = 10;
    run.effect->ApplyFilter(nullptr, {}, PreparedPicture{&image, 0, 0, 40000 * 4096, 36 * 4096, 0});
    EXPECT_TRUE(log.Has("Shattered effect fail: ")) << ::testing::PrintToString(log.Lines());
    // The device still works.
    CBufferedImage again;
    FillPattern(again, 64, 36);
    ShatterRun next(0);
    EXPECT_NE(next.Draw(again).GetBits(), nullptr);
}

// Values loaded out of their ranges, a zero duration and a zero-size picture end in bounded work.
TEST(ShatteredGpu, OutOfRangeValuesAreClampedWhereTheyAreUsed) {
    struct Case {
        const char* key;
        std::int32_t value;
        bool grid;
    } cases[] = {
        {"SH_RadialFissuresMin", -5, false},
        {"SH_RadialFissuresMin", 0, false},
        {"SH_RadialFissuresMin", 1000000, false},
        {"SH_CracksAmount", 0, false},
        {"SH_XStep", 1000, true},
        {"SH_MinArea", 0, false},
    };
    for (const Case& c : cases) {
        CShatteredEffect e;
        e.SetStartAndDuration(0, 100);
        CBaseParameter* p = e.FindParameter(c.key);
        for (int k = 0; k < p->GetKeyPointCount(); ++k)
            p->SetKeyValue(k, c.value);
        if (c.grid) {
            e.FindParameter("SH_GenerationType")->SetKeyValue(0, std::int32_t(1));
            CBaseParameter* y = e.FindParameter("SH_YStep");
            for (int k = 0; k < y->GetKeyPointCount(); ++k)
                y->SetKeyValue(k, std::int32_t(1000));
        }
        if (c.value == 0 && std::string(c.key) == "SH_MinArea") {
            CBaseParameter* s = e.FindParameter("SH_SplitAgain");
            for (int k = 0; k < s->GetKeyPointCount(); ++k)
                s->SetKeyValue(k, std::int32_t(100));
        }
        EXPECT_TRUE(e.RebuildMesh(0, 64, 36)) << c.key << " " << c.value;
        EXPECT_GT(e.DrawData().ShardCount, 0);
        EXPECT_LE(std::size_t(e.DrawData().ShardCount), qc::effects::shattered::kMaxShards + 2);
    }
    // NaN centre values fall back to the middle.
    CShatteredEffect nan;
    nan.SetStartAndDuration(0, 100);
    auto* cx = static_cast<CParameterComplexDouble*>(nan.FindParameter("SH_CenterX"));
    for (int k = 0; k < cx->GetKeyPointCount(); ++k)
        cx->SetKeyValue(k, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(nan.RebuildMesh(0, 64, 36));
    for (const auto& s : nan.DrawData().Shards)
        EXPECT_TRUE(std::isfinite(s.Centroid[0]) && std::isfinite(s.CenterDistance));
    // Duration 0 and a zero-size picture.
    CShatteredEffect zero;
    zero.SetStartAndDuration(0, 0);
    EXPECT_TRUE(zero.RebuildMesh(0, 0, 0));
}

// The UI thread presses "Generate another map" and edits pattern parameters while a worker
// rebuilds: the seed and the stamp are shared without a lock (run under the tsan preset).
TEST(ShatteredEffect, GenerateMapWhileAWorkerBuilds) {
    CShatteredEffect e;
    e.SetStartAndDuration(0, 100);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (int i = 0; i < 200 && !stop.load(); ++i)
            (void)e.RebuildMesh(i % 100, 64, 36);
    });
    for (int i = 0; i < 200; ++i) {
        e.OnPropertyChanged(e.FindParameter("SH_GenerateMap"));
        e.OnPropertyChanged(e.FindParameter("SH_CracksAmount"));
        e.SetSeed(i);
    }
    stop = true;
    worker.join();
    // A change during a build leaves the stamp at 0, so the next frame builds again.
    e.SetSeed(5);
    EXPECT_TRUE(e.RebuildMesh(0, 64, 36));
    EXPECT_FALSE(e.RebuildMesh(0, 64, 36));
}
