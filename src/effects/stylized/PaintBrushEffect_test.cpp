// The paint brush transition: its stroke map and seeded order, the strokes of a frame, the CPU and
// GPU pictures (and how close they come), its saved seed and a property change racing a render.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "effects/stylized/PaintBrushEffect.h"
#include "effects/stylized/StylizedTestSupport.h"
#include "pixel/kernels/TickClock.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::lighttest::Drawn;
using qc::lighttest::FillGradient;
using qc::lighttest::Px;
namespace paint = qc::effects::paint;

namespace {

struct Paint : Drawn<CPaintBrushEffect> {
    explicit Paint(int mode = 1) {
        Set("EffectHWModes", mode);
        Set("PaintBrushBlur", 0);
    }
    CBufferedImage& Draw(CBufferedImage& image, int level, int frame = 10) {
        Set("Levels", level);
        At(image, frame);
        return effect->GetBufferedImage();
    }
};

// The largest alpha and the largest difference from the source over the picture.
struct Stats {
    int maxAlpha = 0, minAlpha = 255, worst = 0;
};
Stats Compare(CBufferedImage& own, CBufferedImage& source) {
    Stats s;
    if (!own.GetBits())
        return s;
    for (int y = 0; y < own.Height(); ++y)
        for (int x = 0; x < own.Width(); ++x) {
            s.maxAlpha = std::max<int>(s.maxAlpha, Px(own, x, y)[3]);
            s.minAlpha = std::min<int>(s.minAlpha, Px(own, x, y)[3]);
            for (int c = 0; c < 4; ++c)
                s.worst =
                    std::max(s.worst, std::abs(int(Px(own, x, y)[c]) - int(Px(source, x, y)[c])));
        }
    return s;
}

paint::StrokeMap Map(double angle, int corner = 0, double sx = 1, double sy = 1) {
    paint::MapInputs in;
    in.angleDegrees = angle;
    in.corner = corner;
    in.sx = sx;
    in.sy = sy;
    return paint::BuildStrokeMap(in);
}

} // namespace

TEST(PaintBrush, LevelsAtBothEndsOnTheCpu) {
    CBufferedImage image;
    FillGradient(image, 64, 36);
    struct Case {
        bool direct;
        int level;
        int maxAlpha, minAlpha;
    };
    for (const Case c : {Case{true, 0, 0, 0}, Case{false, 0, 255, 255}, Case{true, 100, 255, 255},
                         Case{false, 100, 0, 0}}) {
        Paint run;
        run.Set("Directly", c.direct ? 1 : 0);
        CBufferedImage& own = run.Draw(image, c.level);
        EXPECT_EQ(run.effect->LastPath(), 1);
        const Stats s = Compare(own, image);
        EXPECT_EQ(s.maxAlpha, c.maxAlpha) << c.direct << " " << c.level;
        EXPECT_EQ(s.minAlpha, c.minAlpha) << c.direct << " " << c.level;
        if (c.maxAlpha == 255) {
            EXPECT_LE(s.worst, 1) << "the whole source";
        }
    }
    // Below full strength the source shows through with the weight 1 - level.
    Paint half;
    half.Set("Directly", 0);
    qc::effects::SetStartEndValues(half.effect->StrengthParameter(), 50, 50);
    const Stats s = Compare(half.Draw(image, 100), image);
    EXPECT_NEAR(s.maxAlpha, 128, 1);
    EXPECT_NEAR(s.minAlpha, 128, 1);
}

TEST(PaintBrush, StraightAnglesGiveOneMoreStrokeParallelToTheEdges) {
    // Brush width 20 %: half width √2 × 0.1 / 2 of the unit square.
    const double halfW = std::sqrt(2.0) * 0.001 * 0.5 * 200;
    const paint::StrokeMap across = Map(0), down = Map(90), diagonal = Map(45), steep = Map(60);
    EXPECT_EQ(across.count, std::size_t(std::lround(1 / halfW) + 1));
    EXPECT_EQ(down.count, across.count);
    EXPECT_EQ(diagonal.count, std::size_t(std::lround(2 / halfW)));
    const double t = std::tan(60 * M_PI / 180);
    EXPECT_EQ(steep.count, std::size_t(std::lround(std::min((t + 1) / t, t + 1) / halfW)));
    for (std::size_t i = 0; i < across.count; ++i) {
        EXPECT_DOUBLE_EQ(across.starts[i].y, across.ends[i].y) << i;
        EXPECT_DOUBLE_EQ(down.starts[i].x, down.ends[i].x) << i;
    }
    // Diagonal strokes walk round the corners of the square and stay on its edges.
    for (std::size_t i = 0; i < diagonal.count; ++i) {
        const auto& s = diagonal.starts[i];
        const auto& e = diagonal.ends[i];
        EXPECT_NE(s.x == e.x, true) << i;
        for (double v : {s.x, s.y, e.x, e.y}) {
            EXPECT_GE(v, -1e-9) << i;
            EXPECT_LE(v, 1 + 1e-9) << i;
        }
    }
    EXPECT_NE(diagonal.starts.front().edge, diagonal.starts.back().edge);
    // A stored width out of range is clamped before anything is allocated.
    paint::MapInputs wild;
    wild.brushWidth = -5;
    wild.sx = 1e12;
    EXPECT_LE(paint::BuildStrokeMap(wild).count, 65536u);
}

TEST(PaintBrush, OrderTypesAndGroupSizes) {
    const std::size_t n = 40;
    // Type 4 lists about one and a half entries per stroke.
    const auto crossing = paint::BuildOrder(n, 1027, 4, 0);
    EXPECT_GE(crossing.size(), n + n / 2 - 1);
    EXPECT_LE(crossing.size(), n + n / 2 + 1);
    const auto random = paint::BuildOrder(n, 1027, 3, 0);
    ASSERT_EQ(random.size(), n);
    std::vector<bool> seen(n, false);
    for (const auto& [a, b] : random) {
        EXPECT_EQ(a, b);
        EXPECT_FALSE(seen[a]) << "each stroke once";
        seen[a] = true;
    }
    // Runs: group size 0 gives runs of one, 100 % long runs of neighbours.
    const auto neighbours = [](const paint::StrokeOrder& o) {
        int count = 0;
        for (std::size_t i = 1; i < o.size(); ++i)
            count += o[i].first == o[i - 1].first + 1;
        return count;
    };
    EXPECT_LT(neighbours(paint::BuildOrder(n, 1027, 2, 0)), 8);
    EXPECT_GT(neighbours(paint::BuildOrder(n, 1027, 2, 100)), 20);
    // The same seed gives the same order; another seed another.
    EXPECT_EQ(paint::BuildOrder(n, 77, 3, 0), paint::BuildOrder(n, 77, 3, 0));
    EXPECT_NE(paint::BuildOrder(n, 77, 3, 0), paint::BuildOrder(n, 78, 3, 0));
}

TEST(PaintBrush, UniformBelowIsTheStandardDistribution) {
    // Multiply-and-reject over the engine's 32-bit outputs: what the standard library draws.
    for (std::uint32_t k : {1u, 2u, 3u, 7u, 40u, 1000u, 0x80000001u}) {
        std::mt19937 a(1234), b(1234);
        std::uniform_int_distribution<std::uint32_t> d(0, k - 1);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(paint::UniformBelow(
                          [](void* e) { return std::uint32_t((*static_cast<std::mt19937*>(e))()); },
                          &a, k),
                      d(b))
                << k << " " << i;
    }
}

TEST(PaintBrush, FrameStrokesCompletePartialAndOverlap) {
    const paint::StrokeMap map = Map(45);
    const std::size_t N = map.count;
    paint::FrameInputs in;
    in.type = 0;
    // Halfway: the strokes before the half complete, one partial.
    in.b = 0.5;
    auto f = paint::ListFrameStrokes(map, {}, in);
    EXPECT_EQ(f.complete, std::size_t(std::ceil(0.5 * N)) - 1);
    ASSERT_EQ(f.strokes.size(), f.complete + 1);
    EXPECT_GT(f.strokes.back().f, 0);
    EXPECT_LE(f.strokes.back().f, 1);
    // Nearly at the end the last stroke is still partial.
    in.b = 0.99999;
    f = paint::ListFrameStrokes(map, {}, in);
    EXPECT_EQ(f.complete, N - 1);
    ASSERT_EQ(f.strokes.size(), N);
    EXPECT_LT(f.strokes.back().f, 1);
    EXPECT_GT(f.strokes.back().f, 0.99);
    // Overlap 100 %: every stroke starts with the transition and grows together.
    in.b = 0.1;
    in.overlap = 100;
    f = paint::ListFrameStrokes(map, {}, in);
    EXPECT_EQ(f.strokes.size(), N);
    for (std::size_t k = f.complete; k < N; ++k)
        EXPECT_NEAR(f.strokes[k].f, 0.1 * N / double(k + 1), 1e-5) << k;
    // Level 0: nothing; fully painted: nothing listed and f = 1.
    in.overlap = 0;
    in.b = 0;
    f = paint::ListFrameStrokes(map, {}, in);
    EXPECT_TRUE(f.strokes.empty());
    in.fullyPainted = true;
    f = paint::ListFrameStrokes(map, {}, in);
    EXPECT_TRUE(f.strokes.empty());
    EXPECT_EQ(f.lastF, 1);
}

TEST(PaintBrush, KeyedLevelsAtFrameFiftyEqualHeldLevelsOfFifty) {
    CBufferedImage image;
    FillGradient(image, 64, 36);
    Paint keyed;
    keyed.Set("PaintBrushBlur", 200);
    keyed.effect->FindParameter("Levels"); // the default 0 -> 100
    qc::effects::SetStartEndValues(keyed.effect->FindParameter("Levels"), 0, 100);
    keyed.At(image, 50);
    Paint held;
    held.Set("PaintBrushBlur", 200);
    held.Draw(image, 50, 50);
    EXPECT_EQ(keyed.effect->LastFrame().strokes.size(), held.effect->LastFrame().strokes.size());
    EXPECT_EQ(qc::lighttest::Bytes(keyed.effect->GetBufferedImage()),
              qc::lighttest::Bytes(held.effect->GetBufferedImage()));
    EXPECT_GT(keyed.effect->LastFrame().strokes.size(), 1u);
}

TEST(PaintBrush, SeedIsSavedAndGivesTheSameStrokes) {
    Paint run;
    PropertyValue unused;
    // A new map from the clock.
    qc::pixel::ScopedTickClock clock([] { return std::uint32_t(424242); });
    (void)run.effect->OnPropertyChanged(run.effect->FindParameter("PaintGenerateMap"));
    EXPECT_EQ(run.effect->RandValue(), 424242);
    run.Set("PaintMoveType", 3);
    CBufferedImage image;
    FillGradient(image, 64, 36);
    run.Draw(image, 40);
    const auto order = *run.effect->OrderSnapshot();
    const std::string path = (qc::test::TestRoot() / "paint.stg").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(run.effect->Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    Paint loaded;
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    ASSERT_TRUE(loaded.effect->Load(root, nullptr));
    EXPECT_EQ(loaded.effect->RandValue(), 424242);
    loaded.Set("PaintMoveType", 3);
    loaded.Draw(image, 40);
    EXPECT_EQ(*loaded.effect->OrderSnapshot(), order);
    EXPECT_EQ(qc::lighttest::Bytes(loaded.effect->GetBufferedImage()),
              qc::lighttest::Bytes(run.effect->GetBufferedImage()));
}

TEST(PaintBrush, GpuPictureComesWithinThreeLevelsOfTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    for (const auto& [w, h] : {std::pair{320, 180}, std::pair{180, 320}}) {
        CBufferedImage image;
        FillGradient(image, w, h);
        for (int level : {0, 30, 65, 100}) {
            Paint cpu(1), gl(2);
            CBufferedImage& a = cpu.Draw(image, level);
            CBufferedImage& b = gl.Draw(image, level);
            ASSERT_EQ(gl.effect->LastPath(), 2);
            ASSERT_TRUE(a.GetBits());
            ASSERT_TRUE(b.GetBits());
            if (const char* dump = std::getenv("QC_PAINT_DUMP")) {
                for (auto [img, tag] : {std::pair{&a, "cpu"}, std::pair{&b, "gpu"}}) {
                    const auto bytes = qc::lighttest::Bytes(*img);
                    FILE* f = std::fopen((std::string(dump) + "/" + tag + std::to_string(w) + "_" +
                                          std::to_string(level) + ".bgra")
                                             .c_str(),
                                         "wb");
                    std::fwrite(bytes.data(), 1, bytes.size(), f);
                    std::fclose(f);
                }
            }
            int close = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int d = 0;
                    for (int c = 0; c < 4; ++c)
                        d = std::max(d, std::abs(int(Px(a, x, y)[c]) - int(Px(b, x, y)[c])));
                    // Colour under no alpha carries no picture.
                    if (d <= 3 || (Px(a, x, y)[3] == 0 && Px(b, x, y)[3] <= 3))
                        ++close;
                }
            EXPECT_GE(close, int(0.99 * w * h)) << w << "x" << h << " level " << level;
        }
    }
    // Inverted at the end below full strength: the source with the weight 1 - level, as on the
    // CPU.
    CBufferedImage image;
    FillGradient(image, 64, 36);
    Paint half(2);
    half.Set("Directly", 0);
    qc::effects::SetStartEndValues(half.effect->StrengthParameter(), 50, 50);
    const Stats s = Compare(half.Draw(image, 100), image);
    EXPECT_EQ(half.effect->LastPath(), 2);
    EXPECT_NEAR(s.maxAlpha, 128, 1);
    EXPECT_NEAR(s.minAlpha, 128, 1);
}

TEST(PaintBrush, PropertyChangesRebuildTheOrderWhileARenderReadsIt) {
    // (Checked for races by the TSan build.)
    Paint run;
    run.Set("PaintMoveType", 2);
    CBufferedImage image;
    FillGradient(image, 48, 32);
    run.Draw(image, 30);
    std::atomic<bool> stop{false};
    std::thread ui([&] {
        // The edits' notifications: a group size rebuilds the order, a new map asks for a new
        // map and order in the next render.
        for (int i = 0; !stop; ++i)
            if (i % 8)
                run.effect->BuildStrokeOrder();
            else
                (void)run.effect->OnPropertyChanged(run.effect->FindParameter("PaintGenerateMap"));
    });
    for (int frame = 0; frame < 60; ++frame) {
        (void)frame; // the cursor stays; each round draws the frame again
        run.effect->InvalidateCache();
        run.effect->ApplyFilter(nullptr, {},
                                PreparedPicture{&image, 0, 0, 48 * 4096, 32 * 4096, 0});
        const auto order = run.effect->OrderSnapshot();
        ASSERT_TRUE(order);
        EXPECT_EQ(order->size(), run.effect->MapSnapshot()->count);
    }
    stop = true;
    ui.join();
}
