// The shadow effect on the CPU: the record it derives, the pictures of the shadow kernels, the
// noise seed, the older section and key-framed offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/light/LightTestSupport.h"
#include "effects/light/ShadowEffect.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelInstaller.h"
#include "pixel/kernels/TickClock.h"
#include "storage/keyed/StorageWriter.h"

using qc::lighttest::Drawn;
using qc::lighttest::Px;

namespace {

// Stands in for the tick clock so that the tests decide which seed the effect gets.
std::uint32_t g_clock = 500;
std::uint32_t TestClock() {
    return g_clock;
}

// A 40 × 30 opaque block in the middle of a transparent 60 × 50 picture.
void FillBlock(CBufferedImage& image, std::uint8_t alpha = 255) {
    // A fatal check in a helper leaves just the helper; the calling test goes on.
    ASSERT_TRUE(image.Create(60, 50, 32, true));
    for (int y = 10; y < 40; ++y)
        for (int x = 10; x < 50; ++x) {
            // The three colour bytes differ from one another, so swapped channels would show in a
            // comparison. Alpha is the fourth byte.
            std::uint8_t* p = Px(image, x, y);
            p[0] = 200, p[1] = 100, p[2] = 50, p[3] = alpha;
        }
    image.SetOpaque(false);
}

// An effect ready to be drawn, set to the CPU path. The device tests change the same parameter to
// 2 on one of their two instances.
struct Shadow : Drawn<CShadowEffect> {
    Shadow() { Set("EffectHWModes", 1); }
    // The own picture's bytes after drawing at the frame (rows from the top).
    std::vector<std::uint8_t> Draw(CBufferedImage& image, int frame, PreparedPicture* placed) {
        *placed = At(image, frame);
        return qc::lighttest::Bytes(*placed->Image);
    }
};

// width is that of the enlarged output, not of the source, and the rows are expected without
// padding.
int AlphaAt(const std::vector<std::uint8_t>& bytes, int width, int x, int y) {
    return bytes[(std::size_t(y) * width + x) * 4 + 3];
}

} // namespace

// Checks the derived record indirectly: the effect's picture must equal, byte for byte, one drawn
// by the kernel from a record written by hand.
TEST(Shadow, DefaultsFallRightAndDownAndEqualTheKernelWithTheDerivedRecord) {
    Shadow run;
    CBufferedImage image;
    FillBlock(image);
    PreparedPicture placed;
    const auto bytes = run.Draw(image, 10, &placed);
    // Blur 10, inflate 17, offset trunc(cos 45° · 10) = 7 on both axes.
    EXPECT_EQ(placed.X, -10 * 4096);
    EXPECT_EQ(placed.Y, -10 * 4096);
    const int W = placed.Width >> 12, H = placed.Height >> 12;
    // The source width, the right margin, the offset, and the 10 pixels by which the shadow sticks
    // out on the left (17 - 7).
    EXPECT_EQ(W, 60 + 17 + 7 + 10);
    EXPECT_EQ(H, 50 + 17 + 7 + 10);
    // Below-right of the block the shadow is stronger than above-left.
    EXPECT_GT(AlphaAt(bytes, W, 10 + 50 + 4, 10 + 40 + 4),
              AlphaAt(bytes, W, 10 + 10 - 4, 10 + 10 - 4));
    // The same picture from the kernel called directly with the record.
    qc::pixel::ShadowKernelParams p;
    // The same numbers MakeRecord derives: 180 - 45 = 135 degrees, a length of 1000 / 100 = 10,
    // and the source moved by the 10 pixels added at the left and top.
    p.blurRadius = 10;
    p.drawUnblurred = 1;
    p.angle = 135;
    p.length = 10;
    p.objectLeft = 10, p.objectTop = 10, p.objectRight = 70, p.objectBottom = 60;
    p.shadowLeft = 0, p.shadowTop = 0, p.shadowRight = 60 + 34, p.shadowBottom = 50 + 34;
    CBufferedImage own;
    ASSERT_TRUE(own.CreateIfNeeded(W, H, 32, true));
    // The effect turns its record over in the same way, so the comparison holds for either row
    // order.
    if (own.Stride() < 0) {
        // The kernel counts rows from the lowest address: a bottom-up image's last row.
        p.objectTop = H - 60, p.objectBottom = H - 10;
        p.shadowTop = 0, p.shadowBottom = H;
    }
    qc::pixel::EffectKernelParams k;
    qc::pixel::InitSourceImageView(k, image.GetBits(), image.Stride(), 60, 50, 1);
    qc::pixel::InitTargetImageView(k, own.GetBits(), own.Stride(), W, H, 1);
    qc::pixel::SetKernelOpacity(k, 1.0);
    qc::pixel::CEffectsDrawHelper::EffectDropShadow(k, p, nullptr);
    qc::pixel::DeletePrivateSettings(k);
    const auto target = qc::lighttest::Bytes(own);
    ASSERT_EQ(bytes.size(), target.size());
    int differs = 0, first = -1;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != target[i]) {
            ++differs;
            if (first < 0)
                first = int(i);
        }
    // The message is evaluated just when the check fails, so bytes[first] is not read while first
    // is still -1.
    EXPECT_EQ(differs, 0) << "first at pixel " << first / 4 % W << "," << first / 4 / W << " "
                          << int(bytes[first]) << " vs " << int(target[first]);
}

// Covers the three states of a binding: no such point, a point in place, and a point that has
// moved since the last offset was taken.
TEST(Shadow, BoundOffsetPointsAtTheTrackingPointOrIsNone) {
    Shadow run;
    run.Set("Shadow_CoordType", 10);
    run.Set("Shadow_BindTo", 77);
    // No object with the id 77 exists yet, so the offset falls back to zero distance.
    auto o = run.effect->FrameOffset();
    EXPECT_EQ(o.angle, 0);
    EXPECT_EQ(o.distance, 0);
    // A point 20 px right of the rectangle's centre: the shadow falls to the right.
    run.effect->SetRect(0, 0, 60, 50);
    auto* point = new qc::objtest::CTestTrackingPoint();
    point->SetObjectId(77);
    point->SetStartAndDuration(0, 101);
    point->SetRect(50, 25, 51, 26);
    run.container.AddTop(point);
    o = run.effect->FrameOffset();
    EXPECT_NEAR(o.distance, 20, 1e-4);
    EXPECT_NEAR(o.dx, 1, 1e-6);
    EXPECT_NEAR(o.dy, 0, 1e-6);
    // The FrameOffset call above has stored this offset, so nothing has moved. After the next
    // SetRect the stored pair no longer matches.
    EXPECT_FALSE(run.effect->IsAnimatedAt(11));
    point->SetRect(30, 45, 31, 46); // straight down
    EXPECT_TRUE(run.effect->IsAnimatedAt(11));
    o = run.effect->FrameOffset();
    EXPECT_NEAR(o.dy, 1, 1e-6);
}

TEST(Shadow, IncreaseIntensityDoublesTheDropShadowOnly) {
    // Builds a fresh effect and picture for each call, so the cases cannot share a cached result.
    auto alpha = [](int size, bool longMode) {
        Shadow run;
        run.Set("Size", size);
        run.Set("LongShadow", longMode);
        CBufferedImage image;
        FillBlock(image);
        PreparedPicture placed;
        const auto bytes = run.Draw(image, 10, &placed);
        const int W = placed.Width >> 12;
        // In the drop shadow's output the block ends at 60 and 50 because of the 10 pixels added
        // at the left and top. Eight pixels further lies in the soft shadow, clear of the source.
        return longMode ? AlphaAt(bytes, W, 58, 48) : AlphaAt(bytes, W, 10 + 50 + 8, 10 + 40 + 8);
    };
    const int plain = alpha(0, false), doubled = alpha(64, false);
    // Without a visible shadow to start from, doubling it would prove nothing.
    ASSERT_GT(plain, 10);
    // 64 adds the shadow once more, and the sum stops at 255.
    EXPECT_NEAR(doubled, std::min(255, 2 * plain), 2);
    EXPECT_EQ(alpha(0, true), alpha(64, true)) << "the long shadow ignores the intensity";
}

TEST(Shadow, NoiseStandsStillUnlessDynamicAndANewMapChangesIt) {
    // Has to be installed before the effect is made, because the constructor reads its seed from
    // the clock.
    qc::pixel::ScopedTickClock clock(TestClock);
    g_clock = 500;
    Shadow run;
    run.Set("RandomNoise", 1);
    run.Set("RandomTreshold", 50);
    CBufferedImage image;
    FillBlock(image);
    PreparedPicture placed;
    const auto a = run.Draw(image, 10, &placed);
    // The clock moves on between the draws, so a seed read anew at draw time would give a
    // different picture.
    g_clock = 900;
    const auto b = run.Draw(image, 11, &placed);
    EXPECT_EQ(a, b) << "the stored seed";
    EXPECT_FALSE(run.effect->IsAnimatedAt(12));
    // Plays the press of the button; the new seed is the clock's current value, 900.
    run.effect->OnPropertyChanged(run.effect->FindParameter("GenerateMap"));
    EXPECT_EQ(run.effect->Seed(), 900u);
    const auto c = run.Draw(image, 12, &placed);
    EXPECT_NE(a, c);
    // The noise is already on, which "Dynamic" needs before the effect reports itself animated.
    run.Set("Dynamic", 1);
    EXPECT_TRUE(run.effect->IsAnimatedAt(13));
}

TEST(Shadow, BlurZeroDrawsAHardShadowAndDistanceZeroTheSilhouette) {
    Shadow hard;
    hard.Set("Blur", 0);
    CBufferedImage image;
    FillBlock(image);
    PreparedPicture placed;
    const auto bytes = hard.Draw(image, 10, &placed);
    const int W = placed.Width >> 12;
    EXPECT_EQ(placed.X, 0) << "no inflation, offset 7 right";
    // The block's shadow spans 17 to 57 across and 17 to 47 down. (53, 43) lies in it but outside
    // the source block, which ends at 50 and 40, so the alpha is the shadow's own.
    EXPECT_EQ(AlphaAt(bytes, W, 10 + 40 + 3, 10 + 30 + 3), 255) << "the unblurred shadow";
    EXPECT_EQ(AlphaAt(bytes, W, 5, 5), 0);

    Shadow silhouette;
    silhouette.Set("LongShadow", 1);
    silhouette.Set("Distance", 0);
    silhouette.Set("Color", 0x0000FF);
    CBufferedImage half;
    FillBlock(half, 128);
    const auto s = silhouette.Draw(half, 10, &placed);
    // With no distance the long shadow's output does not grow, and the silhouette sits exactly
    // behind the source.
    EXPECT_EQ(placed.Width >> 12, 60);
    // The source alone has alpha 128 there, so more than that shows that the shadow is drawn
    // beneath it.
    EXPECT_GT(AlphaAt(s, 60, 20, 20), 128) << "the silhouette under the translucent source";
}

// Relies on the left margin of 17 being larger than the offset: the left edge goes from -17 to -7.
// Beyond 17 it would stop at the source's own edge.
TEST(Shadow, KeyedDistanceMovesTheShadowByTenPixelsAtFrameFifty) {
    Shadow run;
    // Half of 2000 is 1000, which is 10 pixels at frame 50.
    run.Keys("Distance", 0, 2000);
    run.Set("Angle", 0); // straight to the right: direction (1, 0)
    CBufferedImage image;
    FillBlock(image);
    PreparedPicture at0, at50;
    run.Draw(image, 0, &at0);
    run.Draw(image, 50, &at50);
    EXPECT_EQ((at50.X - at0.X) >> 12, 10) << "the inflated shadow's left edge moved right";
    EXPECT_EQ(at0.Y, at50.Y);
}

TEST(Shadow, TheOlderSectionLoadsConstants) {
    CShadowEffect e;
    const FMTID old = {
        0xA14E2763, 0xECA4, 0x4708, {0xB7, 0x4C, 0xC5, 0xEB, 0x88, 0x09, 0x00, 0x89}};
    EXPECT_TRUE(qc::effecttest::LoadWithSection(e, old, [](CPropertiesWriter& w) {
        // The angle has to be present, as it decides how the section is read. The size is left out
        // on purpose for the last check.
        w.WriteInt("ShadowFXAngle", 9000);
        w.WriteInt("ShadowFXDistance", 2500);
        w.WriteInt("ShadowFXBlur", 4);
    }));
    int first = 0, last = 0;
    // Equal start and end values show that the parameter was loaded as a constant.
    GetStartEndIntValues(e.FindParameter("Angle"), &first, &last);
    EXPECT_EQ(first, 9000);
    EXPECT_EQ(last, 9000);
    GetStartEndIntValues(e.FindParameter("Distance"), &first, &last);
    EXPECT_EQ(first, 2500);
    GetStartEndIntValues(e.FindParameter("Blur"), &first, &last);
    EXPECT_EQ(first, 4);
    GetStartEndIntValues(e.FindParameter("Size"), &first, &last);
    EXPECT_EQ(first, 0) << "a missing value is 0";
}

namespace {

// The share of the pixels either picture covers whose alpha and premultiplied colours lie within 3
// of each other (a colour under alpha 0 is no colour).
double ShareWithin3(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t close = 0, all = 0;
    for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        // Pixels empty in both pictures are left out, since a large transparent border would
        // otherwise lift the share.
        if (a[i + 3] == 0 && b[i + 3] == 0)
            continue;
        ++all;
        bool near = std::abs(int(a[i + 3]) - int(b[i + 3])) <= 3;
        // Scales the colours by their alpha first, so a colour difference weighs little where the
        // pixel is nearly transparent.
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(a[i + c] * a[i + 3] / 255 - b[i + c] * b[i + 3] / 255) <= 3;
        close += near;
    }
    // Two empty pictures give 0 and not 1, so drawing nothing fails the comparison.
    return all ? double(close) / double(all) : 0;
}

} // namespace

TEST(Shadow, TheDeviceDrawsTheDropShadowAsTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    struct Case {
        int blur, size;
    };
    // Varies the radius from a hard edge to a wide blur, and adds the doubled intensity at two
    // radii.
    for (const Case c : {Case{0, 0}, Case{10, 0}, Case{25, 0}, Case{10, 64}, Case{4, 64}}) {
        Shadow cpu, gl;
        gl.Set("EffectHWModes", 2);
        for (Shadow* s : {&cpu, &gl}) {
            s->Set("Blur", c.blur);
            s->Set("Size", c.size);
            s->Set("Color", 0x204080);
        }
        CBufferedImage a, b;
        // A translucent block lets the shadow show through, so the mixing of source and shadow is
        // compared too.
        FillBlock(a, 200);
        FillBlock(b, 200);
        PreparedPicture pa, pb;
        const auto x = cpu.Draw(a, 10, &pa);
        const auto y = gl.Draw(b, 10, &pb);
        // Both paths draw from a record made before the path is chosen, so the placements must
        // match exactly, while the pixels may differ a little.
        ASSERT_EQ(pa.Width, pb.Width);
        ASSERT_EQ(pa.X, pb.X);
        // The picture must be the effect's own and not the source handed through.
        EXPECT_NE(pb.Image, &b);
        EXPECT_GE(ShareWithin3(x, y), 0.99) << "blur " << c.blur << " size " << c.size;
    }
}

TEST(Shadow, TheDeviceDrawsTheLongShadowAsTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    // The long shadow reaches the output's edges, where the recursive blur extends each line by
    // its end values: a symmetric sampled blur there darkened the border (blur 20 agreed on half
    // the pixels only).
    struct Case {
        // Angle and distance are in the parameters' hundredths, the blur in its own whole units.
        int angle, distance, blur;
        double share;
    };
    // The angles send the shadow right and down (4500), left and up (20000), right and up (30000),
    // left and down (13500) and straight down (9000), so the source is placed at each corner of
    // the output. One case has no distance and skips the extrusion.
    for (const Case c :
         {Case{4500, 2000, 0, 0.99}, Case{20000, 3000, 0, 0.99}, Case{4500, 0, 0, 0.99},
          Case{30000, 2500, 6, 0.99}, Case{4500, 2500, 20, 0.99}, Case{9000, 2500, 20, 0.99},
          Case{30000, 2500, 20, 0.99}, Case{13500, 1500, 40, 0.99}}) {
        Shadow cpu, gl;
        gl.Set("EffectHWModes", 2);
        for (Shadow* s : {&cpu, &gl}) {
            s->Set("LongShadow", 1);
            s->Set("Angle", c.angle);
            s->Set("Distance", c.distance);
            s->Set("LongShadowBlur", c.blur);
            s->Set("Color", 0x204080);
        }
        CBufferedImage a, b;
        // Opaque: over translucent pixels the device mixes the source's colour by its alpha alone,
        // the kernel blends both alphas.
        FillBlock(a);
        FillBlock(b);
        PreparedPicture pa, pb;
        const auto x = cpu.Draw(a, 10, &pa);
        const auto y = gl.Draw(b, 10, &pb);
        ASSERT_EQ(pa.Width, pb.Width);
        // The height is compared as well, since the long shadow grows each axis separately.
        ASSERT_EQ(pa.Height, pb.Height);
        ASSERT_EQ(pa.X, pb.X);
        EXPECT_NE(pb.Image, &b);
        EXPECT_GE(ShareWithin3(x, y), c.share) << c.angle << " " << c.distance << " " << c.blur;
    }
}
