/*
 * Renders the distort effect on small synthetic pictures and checks the pixels, along with its
 * stored parameters, grid rows, saved seed and canvas handles. A test builds a Distort run, sets
 * raw stored values and calls At, which hands back either the untouched input picture or one owned
 * by the effect. Since the effect reuses its picture for the next frame, results that must last
 * are copied with Keep before SamePixels compares them. Seeds come from the tick clock, so tests
 * that need a known or changing seed install a fake one before the effect is made. The last tests
 * start a GL device and hold the programs against the processor's result.
 */
#include "effects/geometry/DistortEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

// The grid rows of the tests hold fonts.
#include "platform/win/FontTypes.h"

#include "TestEnvironment.h"
#include "effects/geometry/GeometryTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/GridItem.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "objects/text/TextGridTestRows.h"
#include "pixel/kernels/TickClock.h"
#include "platform/ipp/IppImage.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;

namespace {

// The fake clock's reading, shared by the whole test program: a value left by one test is still
// there for the next, so tests that expect an exact seed assign it first.
std::uint32_t g_ticks = 1000;
// A clock that stands still: a seed taken from it equals the number the test put into g_ticks.
std::uint32_t Ticks() {
    return g_ticks;
}
// A clock that moves on by one at each reading, so two seeds drawn one after the other differ.
std::uint32_t Counting() {
    return g_ticks++;
}

// The effect under test with its type already set. Mode 1 renders on the processor and mode 2 asks
// for the GL program, which can still end on the processor when the program cannot draw. The
// strength is the effect's level in percent.
struct Distort : qc::geomtest::Run<CDistortEffect> {
    // The effect and its parent cover the picture drawn at (0, 0).
    Distort(int width, int height, int type, int mode = 1, int strength = 100)
        : qc::geomtest::Run<CDistortEffect>(mode, strength) {
        effect->SetRect(0, 0, width, height);
        // The circle measures its radii against the diagonal of the parent's rectangle, so the
        // parent needs the picture's size for the expected numbers below to hold.
        effect->GetParentObject()->SetRect(0, 0, width, height);
        SetFirst("Type", type);
    }
    // Stores one value as both start and end, which keeps the parameter constant over the effect's
    // whole length. Values are raw, without dividers: 1800 stands for 180 degrees. An unknown key
    // fails the test and returns before the null pointer is used, but the calling test runs on.
    void Set(const char* key, std::int32_t value) {
        CBaseParameter* p = effect->FindParameter(key);
        ASSERT_NE(p, nullptr) << key;
        // The setter for start and end values takes a different type in each parameter class,
        // hence the casts. Parameters of other classes, such as choices, get the value through
        // their key 0.
        if (auto* l = dynamic_cast<CParameterComplexLong*>(p))
            l->SetStartEndValues(value, value);
        else if (auto* b = dynamic_cast<CParameterComplexBool*>(p))
            b->SetStartEndValues(value != 0, value != 0);
        else if (auto* d = dynamic_cast<CParameterComplexDouble*>(p))
            d->SetStartEndValues(double(value), double(value));
        else
            p->SetKeyValue(0, value);
    }
};

// A smooth opaque picture (both paths interpolate alike only where neighbours are close).
void FillSmooth(CBufferedImage& image, int w, int h) {
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = Px(image, x, y);
            // The sine and cosine stay between 28 and 228, so the conversion to a byte cannot
            // overflow, and neighbours differ by about 11 to 13 levels at most.
            p[0] = std::uint8_t(128 + 100 * std::sin(x * 0.11));
            p[1] = std::uint8_t(128 + 100 * std::cos(y * 0.13));
            // A ramp that would jump from 255 to 0 where x + y reaches 256. The largest picture
            // filled here is 96 by 64, whose sum ends at 95 + 63 = 158, so no such jump occurs.
            p[2] = std::uint8_t((x + y) & 255);
            p[3] = 255;
        }
    image.SetOpaque(true);
}

// A copy of a picture that outlives the effect's next frame.
void Keep(CBufferedImage& from, CBufferedImage& to) {
    ASSERT_TRUE(to.Create(from.Width(), from.Height(), 32, false));
    ASSERT_NE(from.GetBits(), nullptr);
    // Copied row by row at four bytes a pixel, so the two buffers need not have the same distance
    // between rows.
    for (int y = 0; y < from.Height(); ++y)
        std::memcpy(Px(to, 0, y), Px(from, 0, y), size_t(from.Width()) * 4);
}

// Exact equality without tolerance. A different size or a missing buffer counts as different, so
// the pixel comparison runs on two existing buffers of one size.
bool SamePixels(CBufferedImage& a, CBufferedImage& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || !a.GetBits() || !b.GetBits())
        return false;
    return qc::geomtest::WorstDifference(a, b) == 0;
}

} // namespace

// ---- parameters, grid and persistence -----------------------------------------------------------

TEST(DistortEffect, NewEffectIsTheRandomCellMosaic) {
    // The clock has to be in place before the effect is constructed, because the constructor takes
    // the first seed from it.
    qc::pixel::ScopedTickClock clock(Ticks);
    g_ticks = 4242;
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    Distort run(64, 32, 1);
    CDistortEffect& e = *run.effect;
    const CDistortEffect::Settings s = e.Evaluate(0);
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.cellSize, 16);
    EXPECT_EQ(s.angleChoice, 0);
    EXPECT_FALSE(s.dynamic);
    EXPECT_EQ(e.Seed(), 4242u);
    EXPECT_EQ(e.GetClassId(), 1311);
    EXPECT_TRUE(e.IsKindOf("CDistortEffect"));
    EXPECT_TRUE(e.IsKindOf("CAdjustmentsEffect"));
    e.FillPropertyGrid(GridRefreshContext{&grid});
    // The map answers whether a row is hidden, so false below means that the row is shown.
    const auto hidden = e.RowsHidden();
    EXPECT_FALSE(hidden.at("GenerateMap"));
    EXPECT_FALSE(hidden.at("Dynamic"));
    EXPECT_FALSE(hidden.at("CellSize"));
    EXPECT_TRUE(hidden.at("SwirlAngle"));
    EXPECT_TRUE(hidden.at("CenterX"));
    // "Generate another map" takes a new seed from the clock.
    g_ticks = 77;
    (void)e.OnPropertyChanged(e.FindParameter("GenerateMap"));
    EXPECT_EQ(e.Seed(), 77u);
}

// The steps build on each other: each change starts from the bindings and switches that the steps
// before it left behind, so their order matters.
TEST(DistortEffect, GridRulesFollowTypeBindingAndToggles) {
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    Distort run(64, 32, 10);
    CDistortEffect& e = *run.effect;
    // The map's at throws for an unknown key, so a misspelt row name fails the test instead of
    // reading as a visible row.
    auto hidden = [&](const char* key) { return e.RowsHidden().at(key); };
    // Storing a value does not by itself tell the effect about it; the second call reports the
    // change, as an edit in the grid does.
    auto change = [&](const char* key, std::int32_t value) {
        run.Set(key, value);
        (void)e.OnPropertyChanged(e.FindParameter(key));
    };
    e.FillPropertyGrid(GridRefreshContext{&grid});
    EXPECT_FALSE(hidden("PolarWidth"));
    EXPECT_FALSE(hidden("PolarAngleDeltaCCW"));
    change("PolarOneAngle", 1);
    EXPECT_TRUE(hidden("PolarWidth"));
    EXPECT_TRUE(hidden("PolarAngleDeltaCCW"));
    EXPECT_FALSE(hidden("PolarAngleDeltaCW"));
    // Random only while "PolarUseRandom" is on.
    EXPECT_FALSE(hidden("Dynamic"));
    change("PolarUseRandom", 0);
    EXPECT_TRUE(hidden("Dynamic"));
    EXPECT_TRUE(hidden("GenerateMap"));
    // A bound centre lists the container's tracking points and hides the centre's rows.
    auto* point = new qc::objtest::CTestTrackingPoint();
    point->SetObjectId(77);
    point->SetStartAndDuration(0, 100);
    point->SetRect(5, 5, 6, 6);
    run.container.AddTop(point);
    EXPECT_TRUE(hidden("Distort_BindTo2"));
    EXPECT_FALSE(hidden("CenterX"));
    // Index 2 is the centre, after inner (0) and outer (1); the value 10 means bound to a tracking
    // point and 0 means taken from parameters.
    change("Distort_CoordType2", 10);
    EXPECT_FALSE(hidden("Distort_BindTo2"));
    for (const char* key : {"CenterX", "CenterY", "ShowCenter"})
        EXPECT_TRUE(hidden(key)) << key;
    auto* bind = dynamic_cast<CParameterEnum*>(e.FindParameter("Distort_BindTo2"));
    // The list must offer the point by its object id, 77, since that id is what a binding stores.
    EXPECT_TRUE(bind->HasItemValue(77));
    // The circle with both points bound keeps "Show radiuses" but not "Show angles".
    change("Type", 14);
    // The centre is still stored as bound from the step before, yet its rows disappear because the
    // circle has no centre of its own to place.
    EXPECT_TRUE(hidden("Distort_CoordType2"));
    EXPECT_TRUE(hidden("CenterX"));
    EXPECT_FALSE(hidden("CircleIRadius"));
    // With the inner point bound, its radius and the sector's start come from that point, so both
    // rows go. The outer point still uses parameters, which keeps the angle switch useful.
    change("Distort_CoordType0", 10);
    EXPECT_TRUE(hidden("CircleIRadius"));
    EXPECT_TRUE(hidden("CircleSectorStart"));
    EXPECT_FALSE(hidden("ShowCircleA"));
    change("Distort_CoordType1", 10);
    EXPECT_TRUE(hidden("ShowCircleA"));
    EXPECT_FALSE(hidden("ShowCircleR"));
    // The two switches exclude each other; turning one off leaves the other off.
    CBaseParameter* radii = e.FindParameter("ShowCircleR");
    CBaseParameter* angles = e.FindParameter("ShowCircleA");
    // The radius switch starts out on. From here each call to OnPropertyChanged counts as one
    // press: the handler flips the switch itself, so no value is set beforehand.
    EXPECT_EQ(radii->GetChecked(), 1);
    (void)e.OnPropertyChanged(angles);
    EXPECT_EQ(angles->GetChecked(), 1);
    EXPECT_EQ(radii->GetChecked(), 0);
    (void)e.OnPropertyChanged(radii);
    EXPECT_EQ(radii->GetChecked(), 1);
    EXPECT_EQ(angles->GetChecked(), 0);
    (void)e.OnPropertyChanged(radii);
    EXPECT_EQ(radii->GetChecked(), 0);
    EXPECT_EQ(angles->GetChecked(), 0);
}

TEST(DistortEffect, SeedSurvivesSavingLoadingAndCopying) {
    const std::string path = (qc::test::TestRoot() / "distort.stg").string();
    CDistortEffect saved;
    // The top bit is set, so a seed that was cut to 31 bits or limited to the positive signed
    // range on its way through the file would not come back equal.
    saved.SetSeed(0xDEADBEEF);
    saved.FindParameter("Type")->SetKeyValue(0, std::int32_t(4));
    {
        // The inner block ends the writer's life after the commit, so the file is closed before
        // the reader below opens it.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_FALSE(root.IsFailed());
        EXPECT_TRUE(saved.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    CDistortEffect loaded;
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        EXPECT_TRUE(loaded.Load(root, nullptr));
    }
    EXPECT_EQ(loaded.Seed(), 0xDEADBEEFu);
    EXPECT_EQ(loaded.Evaluate(0).type, 4);
    std::unique_ptr<CBaseObject> clone(static_cast<CBaseObject*>(loaded.Clone(0)));
    EXPECT_EQ(static_cast<CDistortEffect*>(clone.get())->Seed(), 0xDEADBEEFu);
    // A file without the section keeps the seed the effect was made with.
    qc::pixel::ScopedTickClock clock(Ticks);
    g_ticks = 5;
    // Made after the clock was set to 5, so this is its constructed seed. The load reports success
    // although the section is absent, and must leave that seed alone.
    CDistortEffect older;
    EXPECT_TRUE(qc::effecttest::LoadWithSection(older, {}, nullptr));
    EXPECT_EQ(older.Seed(), 5u);
}

// ---- rendering ----------------------------------------------------------------------------------

TEST(DistortEffect, NothingIsDrawnAtLevelZeroTinyCellsOrFromBadNumbers) {
    struct Case {
        const char* what;
        int type, strength, cell;
        double zoom;
        bool nanCentre;
    };
    // clang-format off
    const Case cases[] = {
        {"level 0",                 3, 0,   16, 1.0,  false},
        {"cell below 2 px zoomed",  1, 100, 3,  0.3,  false},
        {"NaN centre",              2, 100, 16, 1.0,  true},
    };
    // clang-format on
    for (const Case& c : cases) {
        CBufferedImage image;
        FillPattern(image, 40, 30);
        Distort run(40, 30, c.type, 1, c.strength);
        // The zoom scales the cell: 3 * 0.3 = 0.9 pixels, which is under the limit of 2. The other
        // cases pass the default of 16.
        run.Set("CellSize", c.cell);
        run.effect->SetZoom(c.zoom);
        // Set takes whole numbers, so the value that is not a number has to go straight into the
        // parameter.
        if (c.nanCentre)
            dynamic_cast<CParameterComplexDouble*>(run.effect->FindParameter("CenterX"))
                ->SetStartEndValues(std::nan(""), std::nan(""));
        const PreparedPicture out = run.At(image);
        // The very same image object must come back and the effect's own picture must have no
        // buffer. Equal pixels alone would not tell a skipped frame from a copied one.
        EXPECT_EQ(out.Image, &image) << c.what;
        EXPECT_EQ(run.effect->GetBufferedImage().GetBits(), nullptr) << c.what;
    }
}

TEST(DistortEffect, StoredTypesWithoutAWarpDrawTheMosaic) {
    CBufferedImage image;
    FillPattern(image, 48, 32);
    Distort mosaic(48, 32, 1);
    // With the default choice 0 the cells turn by the seed, which each effect holds for itself. A
    // set angle makes the pictures comparable between effects.
    mosaic.SetFirst("Angle", 2);
    CBufferedImage expected;
    Keep(*mosaic.At(image).Image, expected);
    for (int stored : {9, 13, 0, 99}) {
        Distort run(48, 32, stored);
        run.SetFirst("Angle", 2);
        CBufferedImage* out = run.At(image).Image;
        // Rules out the input being passed through, so the comparison below is about a picture
        // that was really drawn.
        ASSERT_NE(out, &image) << stored;
        EXPECT_TRUE(SamePixels(*out, expected)) << stored;
    }
}

TEST(DistortEffect, CircleBecomesASquareAboutTheOldCentre) {
    CBufferedImage image;
    FillPattern(image, 100, 60);
    Distort run(100, 60, 14);
    const PreparedPicture out = run.At(image);
    // The reference length: the diagonal of 100 by 60 is about 116.6, so D is about 40.8. The
    // default radii 3000 and 6500 are 0.3 and 0.65 of it, about 12.2 and 26.5 pixels.
    const double D = std::hypot(100.0, 60.0) * 0.35;
    const long k = std::lround(2 * 0.65 * D);
    ASSERT_NE(out.Image, &image);
    // Sizes and positions are in 1/4096 pixel. Here k = lround(53.06) = 53, so the square is 2 *
    // 53 + 2 = 108 pixels wide, and 8192 * 53 + 8192 = 108 * 4096.
    EXPECT_EQ(out.Width, int(8192 * k + 8192));
    EXPECT_EQ(out.Height, out.Width);
    EXPECT_EQ(out.Image->Width(), 2 * k + 2);
    EXPECT_NEAR((out.X + out.Width / 2.0) / 4096, 50, 0.5);
    EXPECT_NEAR((out.Y + out.Height / 2.0) / 4096, 30, 0.5);
    // Sector 0 to 3600 is the full ring: every point between the radii is drawn.
    CBufferedImage& square = *out.Image;
    const double c = square.Width() / 2.0, rin = 0.3 * D, rout = 0.65 * D;
    int inside = 0, drawn = 0;
    for (int y = 0; y < square.Height(); ++y)
        for (int x = 0; x < square.Width(); ++x) {
            // A band of two to three pixels around both radii is left out, because the edges are
            // smoothed there and alpha may take values in between.
            const double r = std::hypot(x - c, y - c);
            if (r > rin + 2 && r < rout - 2) {
                ++inside;
                drawn += Px(square, x, y)[3] == 255;
            }
            if (r < rin - 2 || r > rout + 3) {
                EXPECT_EQ(Px(square, x, y)[3], 0) << x << "," << y;
            }
        }
    // The ring between the margins holds roughly 1250 pixels. The lower bound keeps the equality
    // below from passing on an empty count.
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(drawn, inside);
}

TEST(DistortEffect, CircleLevelBlendsOverTheSquare) {
    CBufferedImage image;
    FillPattern(image, 100, 60);
    Distort full(100, 60, 14), half(100, 60, 14, 1, 50);
    CBufferedImage warped;
    Keep(*full.At(image).Image, warped);
    const PreparedPicture out = half.At(image);
    CBufferedImage& mixed = *out.Image;
    ASSERT_EQ(mixed.Width(), warped.Width());
    // Where the source's first pixel lies in the square. The 108 pixel square shares its centre
    // with the 100 by 60 picture, so the offsets are about (108 - 100) / 2 = 4 and (108 - 60) / 2
    // = 24.
    const int ox = int(std::floor(-out.X / 4096.0)), oy = int(std::floor(-out.Y / 4096.0));
    const int a = half.effect->KernelContext().opacity8;
    int worst = 0;
    for (int y = 0; y < mixed.Height(); ++y)
        for (int x = 0; x < mixed.Width(); ++x) {
            const int sx = x - ox, sy = y - oy;
            const bool in = sx >= 0 && sx < 100 && sy >= 0 && sy < 60;
            for (int ch = 0; ch < 4; ++ch) {
                // Beyond the source there is nothing underneath, so the warp is just scaled by the
                // level there and fades towards transparent.
                const int under = in ? Px(image, sx, sy)[ch] : 0;
                const int want =
                    int(std::lround((under * (255 - a) + Px(warped, x, y)[ch] * a) / 255.0));
                worst = std::max(worst, std::abs(want - int(Px(mixed, x, y)[ch])));
            }
        }
    // One level of difference is allowed for rounding, as the blend works on bytes while the
    // expected value is computed in floating point.
    EXPECT_LE(worst, 1);
}

TEST(DistortEffect, DynamicSeedsEveryFrameAndAnimates) {
    qc::pixel::ScopedTickClock clock(Counting);
    for (int type : {1, 4, 8, 10}) {
        CBufferedImage image;
        FillPattern(image, 64, 48);
        Distort run(64, 48, type);
        // Lets the ripple's rings start near the centre. A span with no room for a ring leaves the
        // picture as it is, and the small picture offers little room.
        run.Set("ZDropMinRadius", 2);
        CDistortEffect& e = *run.effect;
        EXPECT_FALSE(e.IsAnimatedAt(11)) << type;
        run.Set("Dynamic", 1);
        EXPECT_TRUE(e.IsAnimatedAt(11)) << type;
        run.At(image);
        const std::uint32_t first = e.Last().seed;
        // Forces the second call to draw again; a result kept from the first frame would bring no
        // new seed.
        run.effect->InvalidateCache();
        run.At(image);
        EXPECT_NE(e.Last().seed, first) << type;
    }
    // Off: the stored seed every frame and the same picture.
    CBufferedImage image;
    FillPattern(image, 64, 48);
    Distort run(64, 48, 4);
    CBufferedImage first;
    Keep(*run.At(image).Image, first);
    EXPECT_EQ(run.effect->Last().seed, run.effect->Seed());
    run.effect->InvalidateCache();
    EXPECT_TRUE(SamePixels(*run.At(image).Image, first));
    // Polar rings without randomness are not animated by "Dynamic".
    Distort polar(64, 48, 10);
    // Dynamic has nothing to act on once the rings' randomness is off, so the switch alone must
    // not make the effect count as animated.
    polar.Set("PolarUseRandom", 0);
    polar.Set("Dynamic", 1);
    EXPECT_FALSE(polar.effect->IsAnimatedAt(11));
}

TEST(DistortEffect, MovingBoundCentreAnimates) {
    CBufferedImage image;
    FillPattern(image, 40, 40);
    Distort run(40, 40, 2);
    auto* point = new qc::objtest::CTestTrackingPoint();
    point->SetObjectId(77);
    point->SetStartAndDuration(0, 100);
    point->SetRect(10, 10, 11, 11);
    run.container.AddTop(point);
    run.SetFirst("Distort_CoordType2", 10);
    run.SetFirst("Distort_BindTo2", 77);
    // Drawing records the centre that was used. IsAnimatedAt then compares the point's present
    // place with it: unmoved means still, moved from 10, 10 to 20, 12 means animated.
    run.At(image);
    EXPECT_FALSE(run.effect->IsAnimatedAt(11));
    point->SetRect(20, 12, 21, 13);
    EXPECT_TRUE(run.effect->IsAnimatedAt(11));
    // A deleted point: the middle of the object.
    run.SetFirst("Distort_BindTo2", 78);
    EXPECT_TRUE(run.effect->IsAnimatedAt(11));
    // An unbound effect with its centre at the default 50 percent. Equal pictures show that the
    // missing id 78 leads to the same middle.
    Distort middle(40, 40, 2);
    CBufferedImage a, b;
    Keep(*run.At(image).Image, a);
    Keep(*middle.At(image).Image, b);
    EXPECT_TRUE(SamePixels(a, b));
}

TEST(DistortEffect, ZDropRadiiAndFlags) {
    CBufferedImage image;
    FillPattern(image, 60, 40);
    {
        // No maximum: the rings reach the farthest corner, so the corners move too.
        Distort run(60, 40, 8);
        run.Set("ZDropMinRadius", 0);
        run.Set("ZDropMaxWaveDistance", 30);
        run.Set("ZDropMaxWaveWidth", 30);
        run.Set("ZDropWaveWidthDelta", 0);
        CBufferedImage& out = *run.At(image).Image;
        EXPECT_EQ(run.effect->Last().kernelStatus, 0);
        EXPECT_GT(qc::geomtest::WorstDifference(out, image), 0);
        // Bit 31 stands for smooth edges and the low part, 2, for linear interpolation, which is
        // the default mode.
        EXPECT_EQ(run.effect->Last().flags, 0x80000002u);
    }
    {
        // A span not holding one ring leaves the picture.
        Distort run(60, 40, 8, 2);
        // A span of 14 - 10 = 4 is too narrow for a ring at the default distances. The kernel
        // reports this with a nonzero status and the source must survive unchanged.
        run.Set("ZDropMinRadius", 10);
        run.Set("ZDropMaxRadius", 14);
        run.Set("UseAntiAliasing", 0);
        CBufferedImage& out = *run.At(image).Image;
        EXPECT_NE(run.effect->Last().kernelStatus, 0);
        EXPECT_TRUE(SamePixels(out, image));
        EXPECT_EQ(run.effect->Last().flags, 2u); // smooth edges off: bit 31 clear
    }
}

TEST(DistortEffect, WarpEdgeCases) {
    CBufferedImage image;
    FillPattern(image, 64, 48);
    {
        // A quarter turn of every 16-pixel cell: each cell's rows become its columns.
        Distort run(64, 48, 1);
        run.SetFirst("Angle", 1);
        CBufferedImage& out = *run.At(image).Image;
        int worst = 0;
        for (int cy = 0; cy < 48; cy += 16)
            for (int cx = 0; cx < 48; cx += 16)
                for (int i = 0; i < 16; ++i)
                    for (int j = 0; j < 16; ++j) {
                        // For example, the cell's output pixel (0, 0) comes from (15, 0) and the
                        // output pixel (0, 15) from (0, 0). A quarter turn lands exactly on
                        // pixels, so even linear sampling must give no difference.
                        const std::uint8_t* a = Px(out, cx + j, cy + i);
                        const std::uint8_t* b = Px(image, cx + 15 - i, cy + j);
                        worst = std::max(worst, std::abs(int(a[0]) - int(b[0])) +
                                                    std::abs(int(a[1]) - int(b[1])));
                    }
        EXPECT_EQ(worst, 0);
    }
    {
        // Random turns: fixed by the seed.
        Distort a(64, 48, 1), b(64, 48, 1), c(64, 48, 1);
        a.effect->SetSeed(7);
        b.effect->SetSeed(7);
        c.effect->SetSeed(8);
        CBufferedImage x;
        Keep(*a.At(image).Image, x);
        EXPECT_TRUE(SamePixels(x, *b.At(image).Image));
        EXPECT_FALSE(SamePixels(x, *c.At(image).Image));
    }
    {
        // Fisheye: outside the disc transparent.
        Distort run(64, 48, 2);
        // Half of the default 10000. The corners then lie outside the disc, while (32, 24), the
        // middle of the picture, stays inside it.
        run.Set("FishEyeRadius", 5000);
        CBufferedImage& out = *run.At(image).Image;
        EXPECT_EQ(Px(out, 0, 0)[3], 0);
        EXPECT_EQ(Px(out, 63, 47)[3], 0);
        EXPECT_EQ(Px(out, 32, 24)[3], 255);
    }
    {
        // Lens at depth 0: the picture unchanged.
        Distort run(64, 48, 6);
        // The lens depth defaults to 0, so no parameter needs to be set here.
        EXPECT_TRUE(SamePixels(*run.At(image).Image, image));
    }
}

TEST(DistortEffect, PolarRingsTurnByTheirAngles) {
    CBufferedImage image;
    FillPattern(image, 101, 101);
    struct Case {
        bool one;
        int cw, ccw, start;
    };
    // One angle: ring k turns by start + k * CW; two: even rings by start + CCW, odd by start + CW.
    for (const Case c :
         {Case{true, 1800, 0, 0}, Case{false, 1800, 0, 0}, Case{false, 0, 1800, 0}}) {
        Distort run(101, 101, 10);
        // Nearest sampling copies pixels whole, which lets a turned point be compared with its
        // source exactly.
        run.SetFirst("Mode", 1);
        run.Set("PolarUseRandom", 0);
        run.SetFirst("PolarOneAngle", c.one ? 1 : 0);
        run.Set("PolarAngleDeltaCW", c.cw);
        run.Set("PolarAngleDeltaCCW", c.ccw);
        run.Set("PolarWidth", 10);
        CBufferedImage& out = *run.At(image).Image;
        // A point at distance 5 (ring 0) and at 15 (ring 1) right of the centre (50.5, 50.5).
        auto turned = [&](int ring) {
            // A half turn about 50.5 sends column 55 to 101 - 55 = 46. The warp counts rows from
            // the bottom, so row 50 goes to 51 there, which is row 49 from the top, hence 99 - y.
            const int x = 50 + 5 + 10 * ring, y = 50;
            const std::uint8_t* at = Px(out, x, y);
            const std::uint8_t* opposite = Px(image, 101 - x, 99 - y);
            return at[0] == opposite[0] && at[1] == opposite[1];
        };
        // With one angle of 180 degrees, ring 0 turns by 0 * 180 and stays, while ring 1 turns by
        // 1 * 180. With two angles, ring 0 follows the CCW value and ring 1 the CW value.
        const bool ring0 = c.one ? false : c.ccw == 1800;
        const bool ring1 = c.one ? true : c.cw == 1800;
        EXPECT_EQ(turned(0), ring0) << c.one << c.cw << c.ccw;
        EXPECT_EQ(turned(1), ring1) << c.one << c.cw << c.ccw;
    }
}

TEST(DistortEffect, KeyedLevelMixesTheWarpWithTheSource) {
    CBufferedImage image;
    FillPattern(image, 48, 32);
    Distort full(48, 32, 3);
    full.Set("SwirlAngle", 300);
    CBufferedImage warped;
    Keep(*full.At(image).Image, warped);
    Distort run(48, 32, 3);
    run.Set("SwirlAngle", 300);
    // A length of 101 frames puts the last one at 100, so a level running from 0 to 100 stands at
    // 50 on frame 50.
    run.effect->SetStartAndDuration(0, 101);
    qc::effects::SetStartEndValues(run.effect->StrengthParameter(), 0, 100);
    run.container.CurrentTime = 50;
    run.effect->ApplyFilter(nullptr, {}, PreparedPicture{&image, 0, 0, 48 * 4096, 32 * 4096, 0});
    CBufferedImage& out = *run.effect->GetPreparedPicture().Image;
    EXPECT_EQ(run.effect->KernelContext().opacity8, 128);
    CBufferedImage expected;
    Keep(warped, expected);
    // Builds the expected picture with the same kind of blend: the weights 127 and 128 add up to
    // 255, and a row of 48 pixels at four bytes is 192 bytes long.
    for (int y = 0; y < 32; ++y)
        ASSERT_EQ(qc::ipp::AlphaCompPlusC4(Px(image, 0, y), 192, 127, Px(warped, 0, y), 192, 128,
                                           Px(expected, 0, y), 192, {48, 1}),
                  qc::ipp::kStsNoErr);
    // Shows that mixing changes the picture clearly, so an effect that ignored its level could not
    // pass the equality below.
    EXPECT_GT(qc::geomtest::WorstDifference(expected, warped), 10);
    EXPECT_TRUE(SamePixels(out, expected));
}

// ---- handles ------------------------------------------------------------------------------------

TEST(DistortEffect, HandlesByTypeAndTheirDrags) {
    // A 200 x 100 object: D = 0.35 x its diagonal; the centre (100, 50).
    Distort run(200, 100, 3);
    CDistortEffect& e = *run.effect;
    const CRectD rect{0, 0, 200, 100};
    EXPECT_EQ(e.GetHandleHitCode({100, 50}, rect), -1); // swirl: no centre handle
    run.SetFirst("Type", 2);
    EXPECT_EQ(e.GetHandleHitCode({100, 50}, rect), 1);
    const RECT screen{0, 0, 200, 100};
    EXPECT_EQ(e.GetHitCodeInRect({100, 50}, screen, nullptr), 10);
    EXPECT_EQ(e.GetHitCodeInRect({10, 10}, screen, nullptr), 0);
    // The circle: inner on the line through the centre, outer straight above it.
    run.SetFirst("Type", 14);
    // The diagonal is about 223.6, so D is about 78.3. The inner handle sits near x = 123.5, and
    // the outer one near y = -0.9, just above the object, so handles must also be found outside
    // the rectangle.
    const double D = std::hypot(200.0, 100.0) * 0.35;
    EXPECT_EQ(e.GetHandleHitCode({100 + 0.3 * D, 50}, rect), 20);
    EXPECT_EQ(e.GetHandleHitCode({100, 50 - 0.65 * D}, rect), 30);
    EXPECT_EQ(e.GetCursor(20, 0, nullptr).kind, CursorKind::SizeWE);
    EXPECT_EQ(e.GetCursor(30, 0, nullptr).kind, CursorKind::SizeNS);
    e.BeginHandleDrag(20);
    e.DragHandleTo(20, 100 + 0.35 * D, 50);
    // The radius is stored in ten-thousandths of the reference length: 0.35 * D becomes 3500.
    EXPECT_EQ(e.Evaluate(0).circleInner, 3500);
    // Sector handles: straight below gives 90 degrees, to the right a full turn.
    CBaseParameter* angles = e.FindParameter("ShowCircleA");
    (void)e.OnPropertyChanged(angles);
    ASSERT_TRUE(e.HandlePoint(200).has_value());
    EXPECT_EQ(e.GetHandleHitCode(*e.HandlePoint(200), rect), 200);
    e.BeginHandleDrag(200);
    // Straight below the centre (100, 50) on a canvas whose y runs down. Angles are stored in
    // tenths of a degree, so 90 degrees reads 900.
    e.DragHandleTo(200, 100, 90);
    EXPECT_EQ(e.Evaluate(0).sectorStart, 900);
    e.BeginHandleDrag(300);
    // Pointing right could mean 0 or a full turn. The end handle takes the full turn, so a sector
    // closing there does not collapse to nothing.
    e.DragHandleTo(300, 180, 50);
    EXPECT_EQ(e.Evaluate(0).sectorEnd, 3600);
    const EntityCursor rotation = e.GetCursor(200, 0, nullptr);
    EXPECT_EQ(rotation.kind, CursorKind::Resource);
    EXPECT_EQ(rotation.resourceId, 310 + 6); // -90 degrees = 270: the seventh sector
    // Both switches off: no handles.
    (void)e.OnPropertyChanged(angles);
    EXPECT_FALSE(e.HandlePoint(20).has_value());
    // The earlier drag moved the inner radius to 0.35 * D, so this asks at the handle's present
    // place and not at its default one.
    EXPECT_EQ(e.GetHandleHitCode({100 + 0.35 * D, 50}, rect), -1);
}

TEST(DistortEffect, DraggingAnAnimatedParameterAddsAKeyFirst) {
    // The program's key operations: a linear parameter gets free keys and a key at the cursor.
    CKeyPointOps ops;
    // The operations are registered for the whole program and live on this function's stack, so
    // the earlier ones are kept here and put back at the end.
    IKeyPointOps* previous = SetKeyPointOps(&ops);
    Distort run(200, 100, 14);
    CDistortEffect& e = *run.effect;
    e.SetStartAndDuration(0, 101);
    auto* inner = dynamic_cast<CParameterComplexLong*>(e.FindParameter("CircleIRadius"));
    inner->SetStartEndValues(1000, 5000);
    inner->SetChangingModeQuiet(1);
    // Frame 40 lies between the two end keys, so an edit there needs a key of its own. The linear
    // value at this frame is 1000 + 0.4 * 4000 = 2600, and the drag below asks for 2000.
    run.container.CurrentTime = 40;
    e.BeginHandleDrag(20);
    const double D = std::hypot(200.0, 100.0) * 0.35;
    e.DragHandleTo(20, 100 + 0.2 * D, 50);
    EXPECT_EQ(inner->GetChangingMode(), 2);
    ASSERT_EQ(inner->GetKeyPointCount(), 3);
    bool exact = false;
    EXPECT_EQ(ops.FindKeyPointAtFrame(40, 100, inner, &exact), 1);
    EXPECT_TRUE(exact);
    // The end keys must keep their values: the drag belongs to the new middle key and must not
    // shift the animation around it.
    EXPECT_EQ(inner->GetKeyPoint(0)->m_Value, 1000);
    EXPECT_EQ(inner->GetKeyPoint(2)->m_Value, 5000);
    SetKeyPointOps(previous);
}

TEST(DistortEffect, BoundCentreDrawsASquareAroundItsPoint) {
    Distort run(100, 100, 2);
    CDistortEffect& e = *run.effect;
    auto* point = new qc::objtest::CTestTrackingPoint();
    point->SetObjectId(77);
    point->SetStartAndDuration(0, 100);
    point->SetRect(30, 30, 31, 31);
    run.container.AddTop(point);
    e.Select(1);
    CBufferedImage canvas;
    ASSERT_TRUE(canvas.Create(100, 100, 32, true));
    e.PostDrawServiceInRect(&canvas, {0, 0, 100, 100});
    EXPECT_GT(Px(canvas, 50, 50 - e.GetSelectionMarkerSize().cy / 4)[3], 0); // the round handle
    // A fresh canvas, so the round handle drawn before cannot satisfy or spoil the checks that
    // follow.
    ASSERT_TRUE(canvas.Create(100, 100, 32, true));
    run.SetFirst("Distort_CoordType2", 10);
    run.SetFirst("Distort_BindTo2", 77);
    // A bound centre follows its point and cannot be dragged, so no handle answers at the middle
    // of the object.
    EXPECT_EQ(e.GetHandleHitCode({50, 50}, {0, 0, 100, 100}), -1);
    e.PostDrawServiceInRect(&canvas, {0, 0, 100, 100});
    const auto bound = GetBoundTrackingPoint(&e, 77);
    ASSERT_TRUE(bound.has_value());
    const int half = e.GetSelectionMarkerSize().cx / 2;
    // Half a marker to the left of the point is the square's left edge. The middle of the object,
    // where the round handle was, must stay empty.
    EXPECT_GT(Px(canvas, int(bound->x) - half, int(bound->y))[3], 0);
    EXPECT_EQ(Px(canvas, 50, 50)[3], 0);
}

TEST(DistortEffect, ReferencedPointsFollowACopy) {
    CDistortEffect e;
    e.FindParameter("Distort_BindTo0")->SetKeyValue(0, std::int32_t(5));
    e.FindParameter("Distort_BindTo2")->SetKeyValue(0, std::int32_t(7));
    // The order is inner, outer, centre, and an unbound entry holds its place as -1, so the ids
    // can be exchanged by position after a copy.
    EXPECT_EQ(e.GetSubSelection(true), (std::vector<std::int32_t>{5, -1, 7}));
    EXPECT_TRUE(e.GetSubSelection(false).empty());
    e.SetSubSelection({15, -1, 17}, true);
    EXPECT_EQ(e.GetSubSelection(true), (std::vector<std::int32_t>{15, -1, 17}));
    // A list of the wrong length is not applied in part: all three bindings fall back to -1,
    // including the first, for which an id was given.
    e.SetSubSelection({15}, true);
    EXPECT_EQ(e.GetSubSelection(true), (std::vector<std::int32_t>{-1, -1, -1}));
}

// ---- GL -----------------------------------------------------------------------------------------

TEST(DistortEffect, ProgramsAgreeWithTheProcessor) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // Each row names a warp and the raw values set on both effects. The random variants are left
    // out because their patterns differ between the two paths.
    struct Case {
        const char* what;
        int type;
        std::vector<std::pair<const char*, int>> set;
        int strength = 100;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"mosaic 90",    1,  {{"Angle", 1}, {"CellSize", 12}}},
        {"fisheye",      2,  {{"FishEyeRadius", 8000}}},
        {"swirl",        3,  {{"SwirlAngle", 200}}},
        {"whirlpool",    11, {{"WhirpoolAngle", 2000}, {"WhirpoolCoef", 100}}},
        {"twirl",        12, {{"TwirlAngle", 3000}}},
        {"twirl square", 12, {{"TwirlAngle", 3000}, {"TwirlSquare", 1}}},
        {"polar one",    10, {{"PolarUseRandom", 0}, {"PolarOneAngle", 1}, {"PolarWidth", 9}}},
        {"polar two",    10, {{"PolarUseRandom", 0}, {"PolarWidth", 9}}},
        {"wave",         5,  {{"WaveAngle", 300}, {"WaveAmplitude", 50}}},
        {"zwave",        7,  {}},
        {"lens",         6,  {{"LenseZDistance", 200}, {"LenseRadius1", 30}}},
        {"circle",       14, {}},
        {"circle sector", 14, {{"CircleSectorStart", 300}, {"CircleSectorEnd", 2700}}},
        {"swirl half",   3,  {{"SwirlAngle", 200}}, 50},
        {"circle half",  14, {}, 50},
    };
    // clang-format on
    for (const Case& c : cases) {
        CBufferedImage a, b;
        FillSmooth(a, 96, 64);
        FillSmooth(b, 96, 64);
        Distort cpu(96, 64, c.type, 1, c.strength), gpu(96, 64, c.type, 2, c.strength);
        for (auto [key, value] : c.set) {
            cpu.Set(key, value);
            gpu.Set(key, value);
        }
        cpu.SetFirst("Mode", 2);
        gpu.SetFirst("Mode", 2);
        const PreparedPicture x = cpu.At(a);
        const PreparedPicture y = gpu.At(b);
        // Without this check a program that fell back to the processor would be compared with the
        // processor itself and agree for no reason.
        EXPECT_TRUE(gpu.effect->Last().gpu) << c.what;
        ASSERT_EQ(x.Width, y.Width) << c.what;
        ASSERT_EQ(x.X, y.X) << c.what;
        ASSERT_NE(y.Image->GetBits(), nullptr) << c.what;
        int compared = 0, over = 0;
        // The outermost rows and columns are skipped so that the 3 by 3 neighbourhood tested below
        // stays inside the picture.
        for (int r = 1; r < x.Image->Height() - 1; ++r)
            for (int col = 1; col < x.Image->Width() - 1; ++col) {
                // Away from soft edges: both pictures opaque around the pixel.
                bool solid = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        solid = solid && Px(*x.Image, col + dx, r + dy)[3] == 255 &&
                                Px(*y.Image, col + dx, r + dy)[3] == 255;
                if (!solid)
                    continue;
                ++compared;
                // A channel may be off by two levels. The break counts a pixel once, however many
                // of its channels differ.
                for (int ch = 0; ch < 4; ++ch)
                    if (std::abs(int(Px(*x.Image, col, r)[ch]) - int(Px(*y.Image, col, r)[ch])) >
                        2) {
                        ++over;
                        break;
                    }
            }
        EXPECT_GT(compared, 500) << c.what;
        // One pixel in a hundred may miss the tolerance: a fully opaque 96 by 64 picture compares
        // 94 * 62 = 5828 pixels and allows 58.
        EXPECT_LE(over, compared / 100) << c.what << " " << over << " of " << compared;
    }
}

TEST(DistortEffect, ProgramsOfTheRandomWarpsFollowTheSeed) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int type : {1, 4, 8, 10}) {
        CBufferedImage a, b, c;
        FillSmooth(a, 64, 48);
        FillSmooth(b, 64, 48);
        FillSmooth(c, 64, 48);
        Distort x(64, 48, type, 2), y(64, 48, type, 2), z(64, 48, type, 2);
        for (Distort* run : {&x, &y, &z})
            run->Set("ZDropMinRadius", 2);
        x.effect->SetSeed(3);
        // 3 and 259 share the low byte 3 and must draw the same picture, while 200 has another low
        // byte and must not.
        y.effect->SetSeed(3 + 256); // the programs use the low byte
        z.effect->SetSeed(200);
        CBufferedImage first;
        Keep(*x.At(a).Image, first);
        EXPECT_TRUE(x.effect->Last().gpu) << type;
        EXPECT_TRUE(SamePixels(first, *y.At(b).Image)) << type;
        EXPECT_FALSE(SamePixels(first, *z.At(c).Image)) << type;
        // Compares with the source as well, since a program that merely passed the picture through
        // would also agree between equal seeds.
        EXPECT_GT(qc::geomtest::WorstDifference(first, a), 0) << type;
    }
}

TEST(DistortEffect, ProgramEdgesAndFallBack) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // Smooth edges fade where the source point leaves the picture; hard edges cut.
    for (int aa : {0, 1}) {
        CBufferedImage image;
        FillSmooth(image, 64, 48);
        Distort run(64, 48, 3, 2);
        run.Set("SwirlAngle", 300);
        run.Set("UseAntiAliasing", aa);
        CBufferedImage* out = run.At(image).Image;
        ASSERT_NE(out->GetBits(), nullptr);
        // Counts pixels with an alpha strictly between 0 and 255 and fully transparent ones. The
        // swirl must leave some transparent pixels in both settings, and partly covered ones just
        // with smooth edges on.
        int partial = 0, clear = 0;
        for (int y = 0; y < out->Height(); ++y)
            for (int x = 0; x < out->Width(); ++x) {
                const int alpha = Px(*out, x, y)[3];
                partial += alpha != 0 && alpha != 255;
                clear += alpha == 0;
            }
        EXPECT_GT(clear, 0) << aa;
        if (aa)
            EXPECT_GT(partial, 0);
        else
            EXPECT_EQ(partial, 0);
    }
    // Level 0.5: half the source and half the warp.
    {
        CBufferedImage a, b, c;
        FillSmooth(a, 64, 48);
        FillSmooth(b, 64, 48);
        FillSmooth(c, 64, 48);
        Distort full(64, 48, 7, 2), half(64, 48, 7, 2, 50);
        CBufferedImage warped;
        Keep(*full.At(a).Image, warped);
        CBufferedImage& mixed = *half.At(b).Image;
        ASSERT_NE(mixed.GetBits(), nullptr);
        int worst = 0;
        // Four pixels along each border are left out, where the warp may reach beyond the picture
        // and alpha comes into play. The untouched copy c serves as the source half of the
        // average.
        for (int y = 4; y < 44; ++y)
            for (int x = 4; x < 60; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    const double want = (Px(c, x, y)[ch] + Px(warped, x, y)[ch]) / 2.0;
                    worst = std::max(worst, int(std::fabs(want - Px(mixed, x, y)[ch]) + 0.5));
                }
        EXPECT_LE(worst, 2);
    }
    // A failed job: logged, and the processor's picture in the same call.
    CBufferedImage a, b;
    FillSmooth(a, 64, 48);
    FillSmooth(b, 64, 48);
    Distort cpu(64, 48, 5, 1), gpu(64, 48, 5, 2);
    // Makes one job fail on purpose. The program's id is still recorded, since it tells what was
    // asked for, while the gpu flag tells what really drew the frame.
    device.device->TestHooks().failedJobs = 1;
    CBufferedImage* y = gpu.At(b).Image;
    EXPECT_FALSE(gpu.effect->Last().gpu);
    EXPECT_EQ(gpu.effect->Last().programId, 1064);
    EXPECT_TRUE(SamePixels(*cpu.At(a).Image, *y));
    // Too small a ripple span stays on the processor, which leaves the picture.
    Distort drop(64, 48, 8, 2);
    drop.Set("ZDropMinRadius", 10);
    drop.Set("ZDropMaxRadius", 12);
    CBufferedImage* kept = drop.At(a).Image;
    EXPECT_FALSE(drop.effect->Last().gpu);
    EXPECT_TRUE(SamePixels(*kept, a));
}
