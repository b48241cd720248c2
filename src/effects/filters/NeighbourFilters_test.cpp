/*
 * Runs the neighbourhood, noise, pixelize and Wiener filters over small made-up pictures and
 * checks the pixels that come out. A drawing case builds a fresh effect through a Make factory,
 * gives it to an EffectRun with strength, render mode and zoom, and feeds it a picture with On,
 * which returns either the same image (nothing to do) or the drawn result. Mode 1 draws on the CPU
 * and mode 2 through OpenGL, so the GL tests run twin effects over equal pictures and compare
 * them. Tests that depend on seeds install a stepping tick clock first, because an effect takes
 * its seed at construction.
 */
#include "effects/filters/NeighbourFilters.h"

#include <gtest/gtest.h>

#include "effects/base/FilterTestSupport.h"
#include "effects/filters/NoiseFilters.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "pixel/kernels/TickClock.h"

using namespace qc::filtertest;

namespace {

using Factory = std::function<CAdjustmentsEffect*()>;
// The settings are captured by value, so one factory can be called repeatedly and gives
// independent effects with equal parameters; the CPU and GL comparisons rely on this for their
// twins.
template <class T> Factory Make(std::vector<std::pair<const char*, int>> settings = {}) {
    return [settings] {
        auto* e = new T();
        for (auto [k, v] : settings)
            Set(*e, k, v);
        return e;
    };
}

// Starts at 1000 and steps by 7919 at every reading, so the first reading is 8919 and two readings
// in a row differ. That keeps renewed seeds distinct without waiting for real time to pass.
std::uint32_t g_ticks = 1000;
std::uint32_t TestTicks() {
    return g_ticks += 7919;
}

// A flat grey picture with one pixel of the given colour at (4, 4).
void Spot(CBufferedImage& image, std::uint8_t value, std::uint8_t alpha) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(image.Create(9, 9, 32, false));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            std::uint8_t* p = At(image, x, y);
            p[0] = p[1] = p[2] = 100;
            p[3] = 255;
        }
    // The centre of the 9 x 9 picture lies four pixels from each edge, so the small windows used
    // here meet the spot without reaching the border.
    std::uint8_t* p = At(image, 4, 4);
    p[0] = p[1] = p[2] = value;
    p[3] = alpha;
    // The spot may be transparent, so the picture must not be flagged opaque or its alpha could be
    // disregarded.
    image.SetOpaque(false);
}

} // namespace

// Covers both reasons for passing a picture on: a window, cell or level too small to change a
// pixel, and a strength of 0.
TEST(NeighbourFilters, NothingToDoPassesThePictureOn) {
    struct Case {
        const char* what;
        Factory make;
        int strength;
        // Zoom scales the level before it is rounded: level 2 at zoom 0.7 is 1.4 pixels, which
        // rounds to 1 and leaves nothing to do.
        double zoom = 1;
    } cases[] = {
        {"maximal 1", Make<CMaximalEffect>({{"Levels", 1}}), 100},
        {"maximal rounds to 1", Make<CMaximalEffect>({{"Levels", 2}}), 100, 0.7},
        {"median 1", Make<CMedianEffect>({{"Levels", 1}}), 100},
        {"minimal 1", Make<CMinimalEffect>({{"Levels", 1}}), 100},
        {"maximal strength 0", Make<CMaximalEffect>(), 0},
        {"median strength 0", Make<CMedianEffect>(), 0},
        {"minimal strength 0", Make<CMinimalEffect>(), 0},
        {"noise 0", Make<CNoiseEffect>({{"Levels", 0}}), 100},
        {"noise strength 0", Make<CNoiseEffect>(), 0},
        {"pixelize cells of 1", Make<CPixelizeEffect>({{"Levels", 1}}), 100},
        {"pixelize strength 0", Make<CPixelizeEffect>(), 0},
    };
    for (const Case& c : cases) {
        EffectRun run(c.make(), c.strength, 1, c.zoom);
        CBufferedImage image;
        Pattern(image, 16, 12);
        // The pointer is compared, not the pixels: an equal copy in the effect's own image would
        // fail here.
        EXPECT_EQ(run.On(image), &image) << c.what;
    }
}

// Level 2 gives a window of 3 x 3, so an extreme at (4, 4) must reach the nine pixels from (3, 3)
// to (5, 5) and no further. The loops look at 5 x 5 pixels to see the ring of sixteen unchanged
// ones as well.
TEST(NeighbourFilters, WindowsSpreadExtremesToTheirNeighbours) {
    {
        EffectRun run(Make<CMinimalEffect>({{"Levels", 2}})());
        CBufferedImage image;
        Spot(image, 10, 0);
        CBufferedImage* out = run.On(image);
        ASSERT_NE(out, &image);
        for (int y = 2; y <= 6; ++y)
            for (int x = 2; x <= 6; ++x) {
                // The minimum works on alpha as on colour: the spot's alpha 0 and value 10 both
                // replace the surrounding 255 and 100.
                const bool inside = std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1;
                EXPECT_EQ(At(*out, x, y)[3], inside ? 0 : 255) << x << "," << y;
                EXPECT_EQ(At(*out, x, y)[0], inside ? 10 : 100) << x << "," << y;
            }
    }
    {
        EffectRun run(Make<CMaximalEffect>({{"Levels", 2}})());
        CBufferedImage image;
        Spot(image, 240, 255);
        CBufferedImage* out = run.On(image);
        ASSERT_NE(out, &image);
        for (int y = 2; y <= 6; ++y)
            for (int x = 2; x <= 6; ++x) {
                const bool inside = std::abs(x - 4) <= 1 && std::abs(y - 4) <= 1;
                EXPECT_EQ(At(*out, x, y)[1], inside ? 240 : 100) << x << "," << y;
            }
    }
    {
        // Sharpen level 0 keeps flat areas and still lifts a spot by about 4/3.
        EffectRun run(Make<CSharpenEffect>({{"Levels", 0}})());
        CBufferedImage image;
        Spot(image, 160, 255);
        CBufferedImage* out = run.On(image);
        ASSERT_NE(out, &image);
        EXPECT_EQ(At(*out, 1, 1)[0], 100);
        // The spot is 60 above the grey of 100, so the centre becomes 100 + 80 = 180. Its left
        // neighbour drops by 60 / 24, which is 2 in whole numbers, to 98; the tolerance of 1
        // covers the rounding of the true 2.5.
        EXPECT_NEAR(At(*out, 4, 4)[0], 100 + 60 * 4 / 3, 1);
        EXPECT_NEAR(At(*out, 3, 4)[0], 100 - 60 / 24, 1);
    }
}

// Without "Dynamic" the pattern depends on the seed alone, so it repeats at any frame and survives
// saving; with it, each drawn frame takes a new seed.
TEST(NeighbourFilters, SeedsRepeatUnlessDynamic) {
    // Has to be in place before the factories run, since the constructor already reads the clock
    // for the first seed.
    qc::pixel::ScopedTickClock clock(TestTicks);
    for (Factory make : {Make<CDiffuseEffect>(), Make<CNoiseEffect>({{"Dynamic", 0}})}) {
        EffectRun run(make());
        auto* seeded = dynamic_cast<CSeededFilter*>(run.effect);
        ASSERT_NE(seeded, nullptr);
        CBufferedImage a, b;
        Pattern(a, 24, 16);
        Pattern(b, 24, 16);
        // Frames 3 and 40 are drawn from equal pictures, so a pattern that leaned on the frame
        // number would show up as a difference.
        CBufferedImage* x = run.On(a, 3);
        ASSERT_NE(x, &a);
        // The bytes are copied out before the second run, because that run may draw into the same
        // image.
        const std::vector<std::uint8_t> first = Bytes(*x);
        CBufferedImage* y = run.On(b, 40);
        EXPECT_EQ(first, Bytes(*y)) << run.effect->GetRuntimeClassName();
        EXPECT_FALSE(seeded->IsAnimatedAt(41));
        // Saved and loaded: the same seed.
        const std::string path = (qc::test::TestRoot() / "seed.stg").string();
        {
            CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
            ASSERT_TRUE(seeded->Save(root, nullptr));
            ASSERT_TRUE(root.Commit());
        }
        std::unique_ptr<CBaseObject> copy(run.effect->Clone(0));
        auto* loaded = dynamic_cast<CSeededFilter*>(copy.get());
        // The clone brings the seed along, so it is moved off by one; otherwise the comparison
        // after loading would pass even if nothing had been read.
        loaded->SetSeed(seeded->Seed() + 1);
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        ASSERT_TRUE(loaded->Load(root, nullptr));
        EXPECT_EQ(loaded->Seed(), seeded->Seed());
        // Dynamic: a new seed and picture at every frame, animated everywhere.
        Set(*run.effect, "Dynamic", 1);
        EXPECT_TRUE(seeded->IsAnimatedAt(41));
        // Taken before the run, because drawing a dynamic frame is what replaces the seed.
        const std::uint32_t before = seeded->Seed();
        CBufferedImage c;
        Pattern(c, 24, 16);
        CBufferedImage* z = run.On(c, 41);
        EXPECT_NE(seeded->Seed(), before);
        EXPECT_NE(first, Bytes(*z)) << run.effect->GetRuntimeClassName();
    }
}

// The first part checks mono noise in the default opaque mode, the second the semitransparent mode
// with its alpha level at 0.
TEST(NeighbourFilters, NoiseChannelsAndAlpha) {
    {
        EffectRun run(Make<CNoiseEffect>({{"Levels", 500}, {"Dynamic", 0}})());
        CBufferedImage image;
        Pattern(image, 32, 8);
        CBufferedImage* out = run.On(image);
        ASSERT_NE(out, &image);
        int moved = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x) {
                const std::uint8_t* p = At(*out, x, y);
                EXPECT_EQ(p[3], 255);
                const std::uint8_t* s = At(image, x, y);
                // Mono: one shift for all three channels (unless clamped).
                const int db = p[0] - s[0], dg = p[1] - s[1];
                // A channel at 0 or 255 may have lost part of its shift to clamping, so only
                // pixels with both channels strictly between are compared.
                if (p[0] > 0 && p[0] < 255 && p[1] > 0 && p[1] < 255) {
                    EXPECT_EQ(db, dg) << x << "," << y;
                }
                // Equal shifts would also be found in an untouched picture; of the 256 pixels more
                // than 100 must really have changed.
                moved += db != 0;
            }
        EXPECT_GT(moved, 100);
    }
    {
        EffectRun run(Make<CNoiseEffect>({{"AlfaChannelUsage", 2}, {"Dynamic", 0}})());
        CBufferedImage image;
        Pattern(image, 16, 8, true);
        CBufferedImage* out = run.On(image);
        ASSERT_NE(out, &image);
        // Mode 2 alone does not make the result transparent: "ALevels" is 0 by default, so the
        // source's opaque flag and alpha stay.
        EXPECT_TRUE(out->IsOpaque());
        EXPECT_EQ(At(*out, 3, 3)[3], 255);
    }
}

TEST(NeighbourFilters, PixelizeCellSizes) {
    struct Case {
        std::vector<std::pair<const char*, int>> settings;
        double zoom;
        int width;
        // Expected sizes, in order: 10 px x 0.5 = 5; 105 / 10 columns = 10.5, rounded away from
        // zero to 11; 20 % of 105 = 21; 10 px x factor 2 = 20. The height of 100 gives 10 in the
        // last three.
        int cw, ch;
    } cases[] = {
        {{}, 0.5, 100, 5, 5},
        {{{"CellMode", 2}}, 1, 105, 11, 10},
        {{{"CellMode", 1}, {"CellWidth", 2000}}, 1, 105, 21, 10},
        {{{"XFactor", 20000}}, 1, 100, 20, 10},
    };
    for (const Case& c : cases) {
        EffectRun run(Make<CPixelizeEffect>(c.settings)(), 100, 1, c.zoom);
        CBufferedImage image;
        Pattern(image, 10, 10);
        // The draw comes first because CellSize reads the effect's current frame and zoom. The
        // size of this picture plays no part, as the width and height are passed in below.
        run.On(image);
        int cw = 0, ch = 0;
        static_cast<CPixelizeEffect*>(run.effect)->CellSize(c.width, 100, &cw, &ch);
        EXPECT_EQ(cw, c.cw);
        EXPECT_EQ(ch, c.ch);
    }
    // Not simple: alpha is averaged over the cell.
    EffectRun run(Make<CPixelizeEffect>({{"Levels", 2}, {"Simple", 0}})());
    CBufferedImage image;
    Spot(image, 100, 0);
    CBufferedImage* out = run.On(image);
    ASSERT_NE(out, &image);
    // Cells of 2 x 2 put (4, 4) to (5, 5) together: one alpha of 0 and three of 255 average to
    // 191.25, stored as 191 in the whole cell.
    EXPECT_EQ(At(*out, 4, 4)[3], 191);
    EXPECT_EQ(At(*out, 5, 5)[3], 191);
}

TEST(NeighbourFilters, WienerAnchorFollowsTheMask) {
    CWienerEffect wiener;
    Set(wiener, "MaskWidth", 5);
    // With "Center" on by default the anchor is half the mask in whole numbers: 5 / 2 = 2 across
    // and 3 / 2 = 1 down.
    wiener.UpdateAnchor(wiener.FindParameter("MaskWidth"));
    auto anchor = [&](const char* key) {
        return GetLongParamValueAt(wiener.FindParameter(key), 0, 10);
    };
    EXPECT_EQ(anchor("AnchorX"), 2);
    EXPECT_EQ(anchor("AnchorY"), 1);
    wiener.FindParameter("Center")->SetKeyValue(0, std::int32_t(0));
    wiener.UpdateAnchor(wiener.FindParameter("Center"));
    // With "Center" off the anchor is moved only when it falls outside: X was 2 and a width of 2
    // allows 0 to 1, so it becomes 1, while Y is 1 already and stays. One call for the height
    // settles both axes.
    Set(wiener, "MaskWidth", 2);
    Set(wiener, "MaskHeight", 2);
    wiener.UpdateAnchor(wiener.FindParameter("MaskHeight"));
    EXPECT_EQ(anchor("AnchorX"), 1);
    EXPECT_EQ(anchor("AnchorY"), 1);
}

TEST(NeighbourFilters, OldProjectsLoadTheirLevels) {
    CMedianEffect median;
    ASSERT_TRUE(qc::effecttest::LoadWithSection(
        median, {0xA9C8C506, 0x1DE7, 0x4ED0, {0x8C, 0x2A, 0x4C, 0x05, 0x44, 0xA7, 0xDA, 0x79}},
        [](CPropertiesWriter& w) {
            w.WriteInt("BegLevel", 2);
            w.WriteInt("EndLevel", 6);
        }));
    // The old begin and end levels become a ramp over the duration: frame 50 of 0 to 100 is
    // halfway from 2 to 6, hence 4.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(median.FindParameter("Levels"), 50, 101), 4);
    CNoiseEffect noise;
    ASSERT_TRUE(qc::effecttest::LoadWithSection(
        noise, {0x2F351B4A, 0xF133, 0x4186, {0xAC, 0x19, 0x31, 0xEA, 0x0F, 0x4A, 0x2B, 0x70}},
        [](CPropertiesWriter& w) {
            w.WriteInt("BegLevel", 50);
            w.WriteInt("EndLevel", 200);
            w.WriteInt("Dynamic", 0);
            // The seed sits in the same section as the old levels, so loading must replace the one
            // taken from the clock at construction.
            w.WriteUInt("RandValue", 1234);
        }));
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(noise.FindParameter("Levels"), 0, 101), 50);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(noise.FindParameter("Levels"), 100, 101), 200);
    EXPECT_EQ(GetIntParamValueAt(noise.FindParameter("Dynamic"), 50, 101), 0);
    EXPECT_EQ(noise.Seed(), 1234u);
    CEmbossEffect emboss;
    ASSERT_TRUE(qc::effecttest::LoadWithSection(
        emboss, {0xA7111EBB, 0xBCB9, 0x4F43, {0x81, 0x4B, 0xD9, 0x69, 0x9C, 0xAA, 0x01, 0x6E}},
        [](CPropertiesWriter& w) {
            w.WriteInt("BegLevel", 3);
            w.WriteInt("BegAngle", 90);
            w.WriteInt("EndAngle", 90);
        }));
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(emboss.FindParameter("Angle"), 5, 10), 90);
}

TEST(NeighbourFilters, ShadersAgreeWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    struct Case {
        const char* what;
        Factory make;
        int strength = 100;
    } cases[] = {
        {"maximal", Make<CMaximalEffect>()},
        {"maximal half", Make<CMaximalEffect>(), 50},
        {"minimal", Make<CMinimalEffect>({{"Levels", 2}})},
        {"median", Make<CMedianEffect>({{"Levels", 3}})},
        {"median 11 x 11", Make<CMedianEffect>({{"Levels", 6}})},
        {"sharpen", Make<CSharpenEffect>()},
        {"sharpen 0", Make<CSharpenEffect>({{"Levels", 0}})},
    };
    for (const Case& c : cases) {
        // Two separate effects, so that neither path can pick up an image or state left by the
        // other.
        EffectRun cpu(c.make(), c.strength, 1), gpu(c.make(), c.strength, 2);
        // Opaque: on the CPU the median and sharpen filter alpha too, the GPU keeps it.
        CBufferedImage a, b;
        Pattern(a, 48, 40, true);
        Pattern(b, 48, 40, true);
        CBufferedImage* x = cpu.On(a);
        CBufferedImage* y = gpu.On(b);
        ASSERT_NE(x, &a) << c.what;
        ASSERT_NE(y, &b) << c.what;
        // A texture id shows that the result came from the GL path; without this check a fallback
        // to the CPU would agree trivially.
        EXPECT_GE(y->TextureId(), 0) << c.what;
        const Difference d = Compare(*x, *y, 2, 6);
        EXPECT_LE(d.over, d.count / 1000) << c.what << " worst " << d.worst;
    }
    // Windows wider than 11 pixels draw on the CPU even in OpenGL mode.
    EffectRun wide(Make<CMedianEffect>({{"Levels", 7}})(), 100, 2);
    CBufferedImage image;
    Pattern(image, 32, 32);
    wide.On(image);
    EXPECT_FALSE(static_cast<CMedianEffect*>(wide.effect)->LastFrameOnGpu());
    EffectRun narrow(Make<CMedianEffect>({{"Levels", 6}})(), 100, 2);
    CBufferedImage image2;
    Pattern(image2, 32, 32);
    narrow.On(image2);
    EXPECT_TRUE(static_cast<CMedianEffect*>(narrow.effect)->LastFrameOnGpu());
    // Emboss below 10 % is flat grey with the source's alpha on the GPU.
    EffectRun emboss(Make<CEmbossEffect>({{"Amount", 5}})(), 100, 2);
    CBufferedImage image3;
    Pattern(image3, 16, 16);
    CBufferedImage* e = emboss.On(image3);
    ASSERT_NE(e, &image3);
    EXPECT_NEAR(At(*e, 5, 5)[0], 128, 1);
    EXPECT_NEAR(At(*e, 5, 5)[2], 128, 1);
    EXPECT_EQ(At(*e, 5, 5)[3], At(image3, 5, 5)[3]);
}

TEST(NeighbourFilters, FailedShaderJobDrawsTheCpuPicture) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    qc::pixel::ScopedTickClock clock(TestTicks);
    for (Factory make : {Make<COilPaintEffect>(), Make<CDiffuseEffect>(), Make<CEmbossEffect>(),
                         Make<CMaximalEffect>(), Make<CMedianEffect>(), Make<CMinimalEffect>(),
                         Make<CSharpenEffect>(), Make<CNoiseEffect>({{"Dynamic", 0}})}) {
        EffectRun cpu(make(), 100, 1), gpu(make(), 100, 2);
        // The twins read the clock at different ticks, so their seeds differ until one is copied;
        // filters without a seed give a null cast and are skipped.
        if (auto* s = dynamic_cast<CSeededFilter*>(gpu.effect))
            s->SetSeed(dynamic_cast<CSeededFilter*>(cpu.effect)->Seed());
        CBufferedImage a, b;
        Pattern(a, 24, 16);
        Pattern(b, 24, 16);
        // Armed just before the GL run so that the one failure hits this effect's job. The counter
        // being back at 0 afterwards proves that a GL job was really tried.
        device->TestHooks().failedJobs = 1;
        CBufferedImage* y = gpu.On(b);
        EXPECT_EQ(device->TestHooks().failedJobs.load(), 0);
        // No tolerance here: after the failure both pictures come from the same CPU kernel and
        // must match exactly.
        EXPECT_TRUE(SamePixels(*cpu.On(a), *y)) << cpu.effect->GetRuntimeClassName();
    }
}

// Emboss at full amount on both paths: the relief along the light's direction agrees (the amount
// of a parameter without a range was read as 0 before: strength 1 on the CPU, flat on the GPU).
TEST(NeighbourFilters, EmbossShaderAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int angle : {0, 90}) {
        EffectRun cpu(Make<CEmbossEffect>({{"Angle", angle}, {"Levels", 2}})(), 100, 1);
        EffectRun gpu(Make<CEmbossEffect>({{"Angle", angle}, {"Levels", 2}})(), 100, 2);
        CBufferedImage a, b;
        Pattern(a, 32, 32);
        Pattern(b, 32, 32);
        CBufferedImage* x = cpu.On(a);
        CBufferedImage* y = gpu.On(b);
        int worst = 0, relief = 0;
        // The two outermost rows and columns on each side are left out of the comparison.
        for (int r = 2; r < 30; ++r)
            for (int c = 2; c < 30; ++c)
                for (int k = 0; k < 3; ++k) {
                    worst = std::max(worst, std::abs(int(At(*x, c, r)[k]) - int(At(*y, c, r)[k])));
                    relief = std::max(relief, std::abs(int(At(*x, c, r)[k]) - 127));
                }
        // The CPU halves the difference in whole levels before the amount (10) multiplies it.
        EXPECT_LE(worst, 5) << angle;
        // Two flat grey pictures would agree too, so a relief of more than 40 levels away from mid
        // grey is demanded for each angle.
        EXPECT_GT(relief, 40) << angle;
    }
}
