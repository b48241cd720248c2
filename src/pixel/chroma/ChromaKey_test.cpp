// The chroma key: which member a call reaches, the record of a pixel, the box tests, the band
// (cut and ramp), the smoothing window, the cache, the cross-fade and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "pixel/chroma/ChromaCallGuard.h"
#include "pixel/chroma/ChromaKey.h"
#include "pixel/chroma/ChromaPixel.h"
#include "pixel/chroma/ChromaSettings.h"
#include "pixel/kernels/KernelTestImages.h"
#include "platform/ipp/IppCore.h"
#include "platform/ipp/IppImage.h"

namespace qc::pixel {
namespace {

using kernel_images::A;
using kernel_images::Images;
using kernel_images::Pixel;

// Switches and settings of one call; the defaults are the remover's colour mode.
struct Call {
    int32_t key = 1, aa = 0, bl = 0, mn = 1, nx = 1, ks = 1;
    std::vector<uint32_t> colours{Pixel(0, 255, 0, 0)};
    int32_t count = -100; // -100: the list's size
    int32_t minY = 50, minU = 20, minV = 20, maxY = 255, maxU = 255, maxV = 255;
    float similarity = 10.0f, blend = 0.0f;

    void Run(EffectKernelParams& p) const {
        ChromaKeyRemoveColors(&p, key, aa, bl, mn, nx, ks,
                              reinterpret_cast<const uint8_t*>(colours.data()),
                              count == -100 ? int32_t(colours.size()) : count, minY, minU, minV,
                              maxY, maxU, maxV, similarity, blend);
    }
};

// The alpha a one-pixel-wide key gives `pixel` (a 1 x 1 image).
uint8_t KeyedAlpha(const Call& c, uint32_t pixel) {
    Images im(1, 1);
    im.src(0, 0) = pixel;
    c.Run(im.params);
    EXPECT_EQ(im.dst(0, 0) & 0xFFFFFF, pixel & 0xFFFFFF);
    return uint8_t(A(im.dst(0, 0)));
}

std::string Name(int k, int aa, int bl, int mn, int nx, int ks) {
    return "CCommonYUVChromakey<" + std::to_string(k) + "," + std::to_string(aa) + "," +
           std::to_string(bl) + "," + std::to_string(mn) + "," + std::to_string(nx) + "," +
           std::to_string(ks) + ">::RemoveColorsByColor";
}

TEST(ChromaKeyDispatch, EverySwitchSetReachesTheMemberItNames) {
    // The member is identified by its log line when its first allocation fails.
    qc::test::LogCapture capture;
    const int sizes[] = {1, 3, 5, 7, 15, 31, 63};
    const uint32_t green = Pixel(0, 255, 0, 0);
    size_t lines = 0;
    for (int k = 0; k < 3; ++k)
        for (int aa = 0; aa < 2; ++aa)
            for (int bl = 0; bl < 2; ++bl)
                for (int mn = 0; mn < 2; ++mn)
                    for (int nx = 0; nx < 2; ++nx)
                        for (int ks : sizes) {
                            Images im(3, 2);
                            im.fill(Pixel(1, 2, 3, 4));
                            {
                                ipp::ScopedAllocationFailure fail;
                                ChromaKeyRemoveColors(&im.params, k, aa * 2, bl, mn, nx, ks,
                                                      reinterpret_cast<const uint8_t*>(&green), 1,
                                                      1, 1, 1, 9, 9, 9, 10.0f, 0.5f);
                            }
                            // Flags count when not 0; blend only with adaptive alpha.
                            const std::string want = Name(k, aa, aa ? bl : 0, mn, nx, ks);
                            ASSERT_EQ(capture.Entries().size(), ++lines);
                            EXPECT_EQ(capture.Entries().back().function, want);
                            EXPECT_EQ(capture.Entries().back().message, "Buffer allocation fail");
                            EXPECT_EQ(ChromaKeyMemberName(k, aa, bl, mn, nx, ks), want);
                            EXPECT_TRUE(std::all_of(im.target.begin(), im.target.end(),
                                                    [](uint32_t p) { return p == 0x5A5A5A5Au; }));
                            EXPECT_EQ(im.params.privateSettings, nullptr) << want;
                        }
    // Kernel sizes outside the seven run as 1.
    for (int ks : {0, -1, 2, 4, 9, 16, 62, 64, std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(ChromaKeyMemberName(1, 1, 1, 1, 0, ks), Name(1, 1, 1, 1, 0, 1)) << ks;
    EXPECT_EQ(ChromaKeyMemberName(1, 0, 1, 1, 0, 7), Name(1, 0, 0, 1, 0, 7));
    EXPECT_EQ(ChromaKeyMemberName(0, 0, 0, 50, 1, 1), Name(0, 0, 0, 1, 1, 1));
}

TEST(ChromaKeyDispatch, OtherKeyTypesTouchNothing) {
    qc::test::LogCapture capture;
    for (int k : {3, -1, 100}) {
        Images im(4, 3);
        im.fill(Pixel(0, 255, 0, 255));
        const auto source = im.source;
        Call c;
        c.key = k;
        c.Run(im.params);
        EXPECT_EQ(im.source, source);
        EXPECT_TRUE(std::all_of(im.target.begin(), im.target.end(),
                                [](uint32_t p) { return p == 0x5A5A5A5Au; }));
        EXPECT_EQ(im.params.privateSettings, nullptr);
        EXPECT_EQ(ChromaKeyMemberName(k, 1, 1, 1, 1, 1), "");
    }
    EXPECT_TRUE(capture.Entries().empty());
}

// clang-format off
struct RecordCase {
    const char* what;
    int key;
    std::vector<uint32_t> colours;
    uint32_t pixel;
    int32_t y2, u2, v2;
    float distance;
};
const RecordCase kRecordCases[] = {
    {"grey against green", 1, {Pixel(0, 255, 0, 0)}, Pixel(128, 128, 128, 255), 484, 7056, 11236, 135.24792f},
    {"green 200 against green", 1, {Pixel(0, 255, 0, 0)}, Pixel(0, 200, 0, 255), 1089, 324, 529, 29.206163f},
    {"one step darker", 1, {Pixel(0, 255, 0, 0)}, Pixel(0, 254, 0, 255), 1, 0, 0, 0.0f},
    {"far in U and V: capped", 1, {Pixel(255, 0, 255, 0)}, Pixel(0, 255, 0, 255), 1936, 28561, 45796, 256.0f},
    {"two keys, minima apart", 1, {Pixel(0, 255, 0, 0), Pixel(255, 0, 0, 0)}, Pixel(40, 180, 60, 7), 484, 1156, 784, 67.23094f},
    {"red one below the key", 1, {Pixel(10, 20, 30, 0)}, Pixel(10, 20, 29, 0), 1, 0, 1, 1.0f},
    {"red one above the key", 1, {Pixel(10, 20, 30, 0)}, Pixel(10, 20, 31, 0), 0, 1, 0, 1.0f},
    {"blue one above the key", 0, {Pixel(10, 20, 30, 0)}, Pixel(11, 20, 30, 0), 0, 0, 1, 1.0f},
    {"blue one below the key", 0, {Pixel(10, 20, 30, 0)}, Pixel(9, 20, 30, 0), 1, 1, 0, 1.0f},
    {"the key colour itself", 1, {Pixel(77, 66, 55, 9)}, Pixel(77, 66, 55, 200), 0, 0, 0, 0.0f},
    {"byte 3 of a key is not read", 1, {Pixel(77, 66, 55, 255)}, Pixel(77, 66, 55, 200), 0, 0, 0, 0.0f},
    {"key type 0 is not capped", 0, {Pixel(255, 0, 254, 0)}, Pixel(0, 255, 0, 255), 1936, 28900, 45796, std::sqrt(74696.0f)},
    {"empty list", 1, {}, Pixel(1, 2, 3, 4), 65536, 65536, 65536, 256.0f},
    {"key type 0, empty list", 0, {}, Pixel(1, 2, 3, 4), 65536, 65536, 65536, 256.0f},
    {"mask entry equal to the pixel", 2, {Pixel(20, 43, 149, 0)}, Pixel(0, 255, 0, 255), 0, 0, 0, 0.0f},
    {"magenta against a green mask", 2, {Pixel(20, 43, 149, 0)}, Pixel(255, 0, 255, 255), 1936, 28224, 45796, 256.0f},
};
// clang-format on

TEST(ChromaKeyRecord, WorkedValues) {
    for (const RecordCase& c : kRecordCases) {
        const auto* keys = reinterpret_cast<const uint8_t*>(c.colours.data());
        const ChromaRecord r =
            ChromaMakeRecord(c.key, true, keys, int32_t(c.colours.size()), c.pixel);
        EXPECT_EQ(r.BrightnessDiff2, c.y2) << c.what;
        EXPECT_EQ(r.ChromaUDiff2, c.u2) << c.what;
        EXPECT_EQ(r.ChromaVDiff2, c.v2) << c.what;
        EXPECT_EQ(r.ChromaDistance, c.distance) << c.what;
        EXPECT_EQ(r.Pixel, c.pixel) << c.what;
        // Without adaptive alpha no distance is formed.
        EXPECT_EQ(
            ChromaMakeRecord(c.key, false, keys, int32_t(c.colours.size()), c.pixel).ChromaDistance,
            0.0f)
            << c.what;
    }
    // Key type 1 with one colour equals key type 0 up to the cap.
    const uint32_t key = Pixel(0, 255, 0, 0);
    for (uint32_t px : {Pixel(0, 0, 0, 0), Pixel(255, 255, 255, 0), Pixel(12, 200, 99, 0)}) {
        const auto k = reinterpret_cast<const uint8_t*>(&key);
        const ChromaRecord a = ChromaMakeRecord(0, true, k, 1, px);
        const ChromaRecord b = ChromaMakeRecord(1, true, k, 1, px);
        EXPECT_EQ(a.BrightnessDiff2, b.BrightnessDiff2);
        EXPECT_EQ(a.ChromaDistance, b.ChromaDistance);
    }
}

// A pixel whose U and V differences to the grey key are 30 and 40 (distance 50) with Y far away.
uint32_t Distance50Pixel() {
    const uint32_t grey = Pixel(128, 128, 128, 0);
    for (int b = 0; b < 256; ++b)
        for (int r = 0; r < 256; ++r) {
            const ChromaRecord rec = ChromaMakeRecord(
                1, true, reinterpret_cast<const uint8_t*>(&grey), 1, Pixel(b, 128, r, 0));
            if (rec.ChromaUDiff2 == 900 && rec.ChromaVDiff2 == 1600 && rec.BrightnessDiff2 > 0)
                return Pixel(b, 128, r, 0);
        }
    ADD_FAILURE() << "no pixel";
    return 0;
}

TEST(ChromaKeyBand, RampAndCutWorkedValues) {
    const uint32_t px = Distance50Pixel();
    Call c;
    c.colours = {Pixel(128, 128, 128, 0)};
    c.aa = 1;
    c.mn = 0;
    struct Case {
        int bl;
        float s, b;
        uint32_t alphaIn;
        int want;
    };
    // clang-format off
    const Case cases[] = {
        {1, 0.0f, 1.0f, 255, 50},  {1, 0.1f, 0.2f, 255, 122}, {1, 0.1f, 0.2f, 128, 61},
        {1, 0.1f, 0.2f, 0, 0},     {1, 50.0f / 255, 1.0f, 255, 0},
        {0, 50.0f, 0.0f, 200, 0},  {0, 49.99f, 0.0f, 200, 200}, {0, 0.0f, 0.0f, 0, 0},
        {1, NAN, 0.2f, 77, 77},    {1, 0.1f, NAN, 77, 77},    {0, NAN, 0.0f, 77, 77},
    };
    // clang-format on
    for (const Case& k : cases) {
        c.bl = k.bl;
        c.similarity = k.s;
        c.blend = k.b;
        EXPECT_EQ(KeyedAlpha(c, px | k.alphaIn << 24), k.want)
            << k.bl << " " << k.s << " " << k.b << " " << k.alphaIn;
    }
    // The ramp's own steps: width 127.5 and 255, clamps, and alpha 0.
    using chroma_detail::RampAlpha;
    const float half = 1.0f / (0.5f * 255.0f), full = 1.0f / (1.0f * 255.0f);
    EXPECT_EQ(RampAlpha(100.0f, 0.0f, half, 255), 200);
    EXPECT_EQ(RampAlpha(50.0f, 0.0f, full, 128), 25);
    EXPECT_EQ(RampAlpha(255.0f, 0.0f, half, 100), 200);
    EXPECT_EQ(RampAlpha(127.5f, 0.0f, half, 255), 255);
    EXPECT_EQ(RampAlpha(300.0f, 0.0f, half, 255), 255);
    EXPECT_EQ(RampAlpha(10.0f, 10.0f, half, 255), 0);
    EXPECT_EQ(RampAlpha(5.0f, 10.0f, half, 255), 0);
    EXPECT_EQ(RampAlpha(200.0f, 10.0f, half, 0), 0);
    // Distance 100 against (0.1, 0.2): 372.5 clamps to 255.
    EXPECT_EQ(RampAlpha(100.0f, 0.1f * 255.0f, 1.0f / (0.2f * 255.0f), 255), 255);
    // A reciprocal that overflows leaves the 32-bit range: the most negative integer, alpha 0.
    EXPECT_EQ(RampAlpha(100.0f, 0.0f, std::numeric_limits<float>::infinity(), 255), 0);
}

// Key type 2 gives exact control of the three differences: the entry is the pixel's Y, U, V
// minus the wanted differences. Grey 128 converts to Y 128, U 127, V 127.
uint32_t MaskEntry(int dy, int du, int dv) {
    return Pixel(127 - dv, 127 - du, 128 - dy, 0);
}

TEST(ChromaKeyBoxes, InclusiveBoundsAndTheirInterplay) {
    const uint32_t grey = Pixel(128, 128, 128, 180);
    struct Case {
        const char* what;
        int aa, mn, nx;
        int dy, du, dv;
        int32_t minY, minU, minV, maxY, maxU, maxV;
        float s;
        int want;
    };
    // clang-format off
    const Case cases[] = {
        {"2500 passes the lower box",           0, 1, 1, 50, 0, 0,  50, 20, 20, 255, 255, 255, 10, 0},
        {"2601 fails it",                       0, 1, 1, 51, 0, 0,  50, 20, 20, 255, 255, 255, 10, 180},
        {"U on its bound",                      0, 1, 1, 0, 20, -20, 50, 20, 20, 255, 255, 255, 10, 0},
        {"V one over",                          0, 1, 1, 0, 20, 21, 50, 20, 20, 255, 255, 255, 10, 180},
        {"no lower box: a copy",                0, 0, 1, 0, 0, 0,   50, 20, 20, 255, 255, 255, 10, 180},
        {"threshold 0 keys only exact",         0, 1, 1, 1, 0, 0,   0, 5, 5, 255, 255, 255, 10, 180},
        {"threshold 0, exact match",            0, 1, 1, 0, 1, 0,   0, 5, 5, 255, 255, 255, 10, 0},
        {"the key itself at thresholds 0",      0, 1, 1, 0, 0, 0,   0, 0, 1, 255, 255, 255, 10, 0},
        {"negative thresholds: magnitudes",     0, 1, 1, 50, 0, 0,  -50, -20, -20, 255, 255, 255, 10, 0},
        {"outside the upper box keeps alpha",   1, 0, 0, 41, 0, 0,  0, 0, 0, 40, 255, 255, 256, 180},
        {"on the upper bound: the band",        1, 0, 0, 40, 0, 0,  0, 0, 0, 40, 255, 255, 256, 0},
        {"max below min acts as min",           1, 0, 0, 40, 0, 0,  40, 0, 0, 10, 255, 255, 256, 0},
        {"max below min, one over",             1, 0, 0, 41, 0, 0,  40, 0, 0, 10, 255, 255, 256, 180},
        {"no maximum: every pixel in the band", 1, 0, 1, 200, 0, 0, 0, 0, 0, 10, 10, 10, 256, 0},
        {"lower box before the band",           1, 1, 0, 3, 3, 3,   3, 3, 3, 255, 255, 255, -1, 0},
        {"max 254 leaves 255 out",              1, 0, 0, 0, 0, 0,   0, 0, 0, 255, 255, 254, 256, 0},
    };
    // clang-format on
    for (const Case& k : cases) {
        Call c;
        c.key = 2;
        c.aa = k.aa;
        c.mn = k.mn;
        c.nx = k.nx;
        c.colours = {MaskEntry(k.dy, k.du, k.dv)};
        c.minY = k.minY, c.minU = k.minU, c.minV = k.minV;
        c.maxY = k.maxY, c.maxU = k.maxU, c.maxV = k.maxV;
        c.similarity = k.s;
        EXPECT_EQ(KeyedAlpha(c, grey), k.want) << k.what;
    }
    // Several key colours: Y from one, U and V from the other (record 4, 1, 4).
    Call c;
    c.colours = {Pixel(60, 100, 80, 0), Pixel(200, 30, 20, 0)};
    c.minY = c.minU = c.minV = 3;
    EXPECT_EQ(KeyedAlpha(c, Pixel(240, 70, 65, 99)), 0);
    c.minY = c.minU = c.minV = 1;
    EXPECT_EQ(KeyedAlpha(c, Pixel(240, 70, 65, 99)), 99);
}

// The alpha of every pixel of a keyed image, row by row from row 0.
std::vector<int> Alphas(Images& im) {
    std::vector<int> a;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            a.push_back(A(im.dst(x, y)));
    return a;
}

TEST(ChromaKeyWindow, MeanOverTheWindowWithZeroMargins) {
    // Uniform distance 50; the ramp with start 0 and width 255 at alpha 255 shows the mean.
    const uint32_t px = Distance50Pixel() | 0xFF000000u;
    Call c;
    c.colours = {Pixel(128, 128, 128, 0)};
    c.aa = 1, c.bl = 1, c.mn = 0, c.nx = 1;
    c.similarity = 0.0f, c.blend = 1.0f;
    const float inv = 1.0f / 255.0f;
    auto ramp = [&](float sum, float divisor) {
        return int(chroma_detail::RampAlpha(sum / divisor, 0.0f, inv, 255));
    };
    const int corner = ramp(200.0f, 9), edge = ramp(300.0f, 9), inner = ramp(450.0f, 9);
    EXPECT_EQ(corner, 22);
    EXPECT_EQ(edge, 33);
    {
        Images im(4, 3);
        im.fill(px);
        c.ks = 3;
        c.Run(im.params);
        const std::vector<int> want = {corner, edge, edge,   corner, edge, inner,
                                       inner,  edge, corner, edge,   edge, corner};
        EXPECT_EQ(Alphas(im), want);
    }
    {
        // One row: the row and two zero rows in every window.
        Images im(3, 1);
        im.fill(px);
        c.Run(im.params);
        EXPECT_EQ(Alphas(im),
                  (std::vector<int>{ramp(100.0f, 9), ramp(150.0f, 9), ramp(100.0f, 9)}));
    }
    {
        // One column at 63: 32 rows of the column in the middle window, divided by 3969.
        Images im(1, 40);
        im.fill(px);
        c.ks = 63;
        c.Run(im.params);
        const std::vector<int> got = Alphas(im);
        for (int y = 0; y < 40; ++y) {
            float sum = 0.0f;
            for (int r = y - 31; r <= y + 31; ++r)
                if (r >= 0 && r < 40)
                    sum += 50.0f;
            EXPECT_EQ(got[size_t(y)], ramp(sum, 3969)) << y;
        }
    }
    {
        // Without adaptive alpha every kernel size gives the image of size 1.
        Images ramp256 = kernel_images::BigRamp();
        Call plain;
        plain.colours = {Pixel(100, 120, 140, 0), Pixel(10, 250, 10, 0)};
        plain.minY = 60, plain.minU = 40, plain.minV = 40;
        plain.Run(ramp256.params);
        for (int ks : {3, 15, 63}) {
            Images other = kernel_images::BigRamp();
            plain.ks = ks;
            plain.Run(other.params);
            EXPECT_EQ(other.target, ramp256.target) << ks;
        }
        EXPECT_NE(ramp256.target, ramp256.source);
    }
}

TEST(ChromaKeyCache, KeptRebuiltAndDropped) {
    Images im(8, 4);
    im.fill(Pixel(0, 255, 0, 255));
    Call c; // default colour mode: green, lower box only
    c.key = 0;
    c.Run(im.params);
    auto* cache = dynamic_cast<CChromaSettings*>(im.params.privateSettings);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->ColourCount(), 1);
    EXPECT_EQ(A(im.dst(3, 2)), 0);
    // Kept across calls and across members of key types 0 and 1.
    c.key = 1, c.aa = 1, c.ks = 7;
    c.Run(im.params);
    EXPECT_EQ(im.params.privateSettings, cache);
    // A count that differs rebuilds.
    c.colours.push_back(Pixel(255, 0, 0, 0));
    c.Run(im.params);
    EXPECT_EQ(cache->ColourCount(), 2);
    // A key-type-2 call leaves it alone.
    Call mask;
    mask.key = 2;
    mask.Run(im.params);
    EXPECT_EQ(im.params.privateSettings, cache);
    EXPECT_EQ(cache->ColourCount(), 2);
    // The same count with other colours keys against the new colours (the key colour is
    // key-framed, so it may change from frame to frame).
    Call red;
    red.key = 0;
    red.colours = {Pixel(0, 0, 255, 0)};
    red.Run(im.params);
    EXPECT_EQ(A(im.dst(3, 2)), 255);
    im.fill(Pixel(0, 0, 255, 255));
    red.Run(im.params);
    EXPECT_EQ(A(im.dst(3, 2)), 0);
    DeletePrivateSettings(im.params);
    EXPECT_EQ(im.params.privateSettings, nullptr);
    red.Run(im.params);
    EXPECT_NE(im.params.privateSettings, nullptr);
    // A failed rebuild leaves no cache behind, and the target unwritten.
    qc::test::LogCapture capture;
    Images fresh(5, 5);
    fresh.fill(Pixel(0, 0, 255, 255));
    fresh.params.privateSettings = im.params.privateSettings;
    im.params.privateSettings = nullptr;
    {
        ipp::ScopedAllocationFailure fail;
        c.Run(fresh.params);
    }
    EXPECT_EQ(fresh.params.privateSettings, nullptr);
    EXPECT_TRUE(std::all_of(fresh.target.begin(), fresh.target.end(),
                            [](uint32_t p) { return p == 0x5A5A5A5Au; }));
    // Record rows failing after the tables: the cache stays, the target is untouched.
    {
        ipp::ScopedAllocationFailure fail(1);
        c.Run(fresh.params);
    }
    EXPECT_NE(fresh.params.privateSettings, nullptr);
    EXPECT_TRUE(std::all_of(fresh.target.begin(), fresh.target.end(),
                            [](uint32_t p) { return p == 0x5A5A5A5Au; }));
    ASSERT_EQ(capture.Entries().size(), 2u);
    EXPECT_EQ(capture.Entries()[1].function, Name(1, 1, 0, 1, 1, 7));
}

TEST(ChromaKeyCrossFade, OpacityAndRowOrder) {
    // The composition equals the rounded cross-fade on every (weight, source, target) byte.
    std::vector<uint8_t> s(256 * 256 * 4), t(s.size()), out(s.size());
    for (int i = 0; i < 256 * 256; ++i) {
        std::memset(&s[size_t(i) * 4], i >> 8, 4);
        std::memset(&t[size_t(i) * 4], i & 0xFF, 4);
    }
    for (int ka = 0; ka < 256; ++ka) {
        ipp::AlphaCompPlusC4(s.data(), 1024, uint8_t(255 - ka), t.data(), 1024, uint8_t(ka),
                             out.data(), 1024, {256, 256});
        for (int i = 0; i < 256 * 256; ++i) {
            const int p = (255 - ka) * (i >> 8) + ka * (i & 0xFF) + 128;
            ASSERT_EQ(out[size_t(i) * 4 + 1], std::min((p + (p >> 8)) >> 8, 255)) << ka << " " << i;
        }
    }
    Images keyed = kernel_images::BigRamp();
    Call c;
    c.aa = 1, c.bl = 1, c.mn = 1, c.nx = 0, c.ks = 5;
    c.colours = {Pixel(100, 120, 140, 0)};
    c.similarity = 0.05f, c.blend = 0.3f;
    c.Run(keyed.params);
    for (double opacity : {0.0, 0.5}) {
        Images im = kernel_images::BigRamp(opacity);
        c.Run(im.params);
        const int ka = opacity == 0.0 ? 0 : 128;
        EXPECT_EQ(im.params.opacity8, ka);
        for (size_t i = 0; i < im.target.size(); ++i)
            for (int b = 0; b < 32; b += 8) {
                const int sb = (im.source[i] >> b) & 0xFF, db = (keyed.target[i] >> b) & 0xFF;
                ASSERT_EQ(int((im.target[i] >> b) & 0xFF), ((255 - ka) * sb + ka * db + 127) / 255)
                    << opacity << " " << i;
            }
    }
    // Top-down views key the same rows as the bottom-up ones.
    Images top = kernel_images::BigRamp();
    InitSourceImageView(top.params, reinterpret_cast<uint8_t*>(top.source.data()), 1024, 256, 256,
                        1);
    InitTargetImageView(top.params, reinterpret_cast<uint8_t*>(top.target.data()), 1024, 256, 256,
                        1);
    c.Run(top.params);
    EXPECT_EQ(top.target, keyed.target);
}

TEST(ChromaKeyInputs, EmptyImagesListsAndRefusals) {
    qc::test::LogCapture capture;
    auto untouched = [](const Images& im) {
        return std::all_of(im.target.begin(), im.target.end(),
                           [](uint32_t p) { return p == 0x5A5A5A5Au; });
    };
    Call c;
    c.aa = 1, c.ks = 3;
    for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}}) {
        Images im(4, 4, 0.5);
        InitSourceImageView(im.params, im.params.source.data, im.params.source.stride, w, h, 1);
        c.Run(im.params);
        EXPECT_TRUE(untouched(im));
    }
    {
        // A target smaller than the source is refused.
        Images im(4, 4);
        InitTargetImageView(im.params, im.params.target.data, im.params.target.stride, 4, 3, 1);
        c.Run(im.params);
        EXPECT_TRUE(untouched(im));
    }
    // An empty or negative list keys as an empty list: distance 256 for key types 0 and 1.
    for (int key : {0, 1})
        for (int32_t count : {0, -1, std::numeric_limits<int32_t>::min()}) {
            Call e;
            e.key = key, e.count = count, e.aa = 1, e.mn = 1, e.nx = 1;
            e.similarity = 256.0f;
            EXPECT_EQ(KeyedAlpha(e, Pixel(0, 255, 0, 99)), 0) << key << " " << count;
            e.similarity = 255.9f;
            EXPECT_EQ(KeyedAlpha(e, Pixel(0, 255, 0, 99)), 99) << key << " " << count;
            e.nx = 0; // nothing lies in the upper box
            e.similarity = 1000.0f;
            EXPECT_EQ(KeyedAlpha(e, Pixel(0, 255, 0, 99)), 99) << key << " " << count;
        }
    EXPECT_TRUE(capture.Entries().empty());
    // A count whose tables cannot be had.
    Images im(4, 4);
    Call huge;
    huge.count = std::numeric_limits<int32_t>::max();
    huge.Run(im.params);
    EXPECT_TRUE(untouched(im));
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "Buffer allocation fail");
    // The table sizes that do not fit are refused before the heap is asked.
    ChromaTableBuffer buffer;
    EXPECT_EQ(ChromaTablesReallocate(buffer, 2001599834386887ull), nullptr);
    EXPECT_NE(ChromaTablesReallocate(buffer, 0), nullptr);
    EXPECT_EQ(buffer.data, buffer.inlineArea);
    ASSERT_NE(ChromaTablesReallocate(buffer, 2), nullptr);
    EXPECT_TRUE(buffer.onHeap);
    buffer.data[100] = 42;
    ASSERT_NE(ChromaTablesReallocate(buffer, 3), nullptr);
    EXPECT_EQ(buffer.data[100], 42);
}

TEST(ChromaKeyInputs, OneRowImagesAndInPlaceKeying) {
    // A source that is its own target is keyed as a separate one.
    Images separate = kernel_images::BigRamp();
    Call c;
    c.aa = 1, c.mn = 1, c.nx = 0, c.ks = 7, c.similarity = 40.0f;
    c.colours = {Pixel(30, 200, 60, 0), Pixel(200, 20, 20, 0)};
    c.Run(separate.params);
    Images same = kernel_images::BigRamp();
    InitTargetImageView(same.params, same.params.source.data, same.params.source.stride, 256, 256,
                        1);
    c.Run(same.params);
    EXPECT_EQ(same.source, separate.target);
    // One row at every kernel size carries its own pixels.
    for (int ks : {1, 3, 63}) {
        Images row(5, 1);
        for (int x = 0; x < 5; ++x)
            row.src(x, 0) = Pixel(x * 40, 255 - x * 30, x, 200);
        c.ks = ks;
        c.Run(row.params);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(row.dst(x, 0) & 0xFFFFFF, row.src(x, 0) & 0xFFFFFF) << ks;
    }
}

TEST(ChromaKeyMask, EntriesOfTheMaskImage) {
    struct Case {
        uint32_t pixel;
        int v, u, y;
    };
    // clang-format off
    const Case cases[] = {
        {Pixel(0, 255, 0, 7), 20, 43, 149},   {Pixel(255, 0, 0, 0), 106, 255, 29},
        {Pixel(0, 0, 255, 9), 255, 84, 76},   {Pixel(255, 255, 255, 255), 127, 127, 255},
        {Pixel(0, 0, 0, 1), 127, 127, 0},     {Pixel(100, 100, 100, 3), 127, 127, 100},
        {Pixel(200, 200, 200, 3), 127, 127, 200}, {Pixel(255, 0, 255, 0), 234, 211, 105},
    };
    // clang-format on
    std::vector<uint32_t> mask;
    for (const Case& c : cases)
        mask.push_back(c.pixel);
    ChromaMakeMaskEntries(reinterpret_cast<uint8_t*>(mask.data()), int32_t(mask.size()));
    for (size_t i = 0; i < mask.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(mask[i], Pixel(c.v, c.u, c.y, c.pixel >> 24)) << i;
    }
    // Nothing happens for an empty or negative count or a missing list.
    std::vector<uint32_t> kept = {Pixel(1, 2, 3, 4)};
    ChromaMakeMaskEntries(reinterpret_cast<uint8_t*>(kept.data()), 0);
    ChromaMakeMaskEntries(reinterpret_cast<uint8_t*>(kept.data()), -3);
    ChromaMakeMaskEntries(nullptr, 5);
    EXPECT_EQ(kept[0], Pixel(1, 2, 3, 4));
    // A pixel keyed against the entries made from a mask holding its colour matches exactly, and
    // the distance never passes 256 however far the nearest entry lies.
    std::mt19937 rng(39102);
    std::vector<uint32_t> pixels(64);
    for (uint32_t& p : pixels)
        p = rng();
    std::vector<uint32_t> entries = pixels;
    ChromaMakeMaskEntries(reinterpret_cast<uint8_t*>(entries.data()), int32_t(entries.size()));
    const auto* keys = reinterpret_cast<const uint8_t*>(entries.data());
    for (uint32_t p : pixels) {
        const ChromaRecord r = ChromaMakeRecord(2, true, keys, int32_t(entries.size()), p);
        EXPECT_EQ(r.BrightnessDiff2 + r.ChromaUDiff2 + r.ChromaVDiff2, 0);
        EXPECT_EQ(r.ChromaDistance, 0.0f);
        EXPECT_LE(ChromaMakeRecord(2, true, keys, 1, Pixel(rng() & 0xFF, rng() & 0xFF, 0, 0))
                      .ChromaDistance,
                  256.0f);
    }
}

TEST(ChromaKeyMask, EmptyListsAndExactChannels) {
    // An empty list: distance 256 and squares 65536 everywhere.
    for (int32_t count : {0, -1}) {
        Call c;
        c.key = 2, c.aa = 1, c.mn = 0, c.nx = 1, c.count = count;
        c.similarity = 256.0f;
        EXPECT_EQ(KeyedAlpha(c, Pixel(9, 9, 9, 200)), 0) << count;
        c.similarity = 255.99f;
        EXPECT_EQ(KeyedAlpha(c, Pixel(9, 9, 9, 200)), 200) << count;
        c.similarity = NAN;
        EXPECT_EQ(KeyedAlpha(c, Pixel(9, 9, 9, 200)), 200) << count;
        // With the upper box, thresholds inside 0..255 keep every pixel out.
        c.nx = 0, c.similarity = 1e9f;
        for (int32_t t : {0, 128, 255, -255}) {
            c.maxY = c.maxU = c.maxV = t;
            c.minY = c.minU = c.minV = 0;
            EXPECT_EQ(KeyedAlpha(c, Pixel(9, 9, 9, 200)), 200) << count << " " << t;
        }
        // The window of a 3 x 3 image: a corner's mean is 4 x 256 / 9, an edge's 6 x 256 / 9.
        Images im(3, 3);
        im.fill(Pixel(9, 9, 9, 200));
        c.nx = 1, c.ks = 3, c.similarity = 4.0f * 256.0f / 9.0f;
        c.Run(im.params);
        EXPECT_EQ(Alphas(im), (std::vector<int>{0, 200, 0, 200, 200, 200, 0, 200, 0})) << count;
        // Without adaptive alpha only thresholds of 256 or more in magnitude key a pixel.
        Call m;
        m.key = 2, m.aa = 0, m.mn = 1, m.count = count;
        m.minY = 256, m.minU = -256, m.minV = 300;
        EXPECT_EQ(KeyedAlpha(m, Pixel(9, 9, 9, 200)), 0) << count;
        m.minY = 255;
        EXPECT_EQ(KeyedAlpha(m, Pixel(9, 9, 9, 200)), 200) << count;
    }
    // Thresholds (10, 0, 0): U and V must each match some entry exactly, Y lie within 10. Grey 128
    // is Y 128, U 127, V 127.
    Call c;
    c.key = 2, c.aa = 0, c.mn = 1;
    c.minY = 10, c.minU = 0, c.minV = 0;
    const uint32_t grey = Pixel(128, 128, 128, 90);
    struct Case {
        std::vector<uint32_t> entries;
        int want;
    };
    const Case cases[] = {
        {{MaskEntry(10, 0, 0)}, 0},
        {{MaskEntry(-10, 0, 0)}, 0},
        {{MaskEntry(11, 0, 0)}, 90},
        {{MaskEntry(0, 1, 0)}, 90},
        {{MaskEntry(0, 0, -1)}, 90},
        {{MaskEntry(40, 1, 9), MaskEntry(3, 9, 0)}, 90}, // U matches nowhere
        {{MaskEntry(40, 0, 9), MaskEntry(30, 9, 0), MaskEntry(-7, 5, 5)}, 0},
    };
    for (const Case& k : cases) {
        c.colours = k.entries;
        EXPECT_EQ(KeyedAlpha(c, grey), k.want) << k.entries.size();
        // Neither the no-maximum flag nor the kernel size changes these members.
        for (int nx : {0, 1})
            for (int ks : {3, 15}) {
                Call o = c;
                o.nx = nx, o.ks = ks, o.maxY = o.maxU = o.maxV = 0;
                EXPECT_EQ(KeyedAlpha(o, grey), k.want) << nx << " " << ks;
            }
    }
    // The cache of an earlier key-type-0 call stays as it was.
    Images im(2, 2);
    im.fill(grey);
    Call k0;
    k0.key = 0;
    k0.Run(im.params);
    CPrivateSettings* const before = im.params.privateSettings;
    ASSERT_NE(before, nullptr);
    c.Run(im.params);
    EXPECT_EQ(im.params.privateSettings, before);
}

// A key-type-0 pixel with the given record against `key`, found by search.
uint32_t FindKeyType0Pixel(uint32_t key, int32_t y2, int32_t u2Max, int32_t v2Max) {
    const auto* k = reinterpret_cast<const uint8_t*>(&key);
    for (int b = 0; b < 256; b += 1)
        for (int g = 0; g < 256; g += 1)
            for (int r = 0; r < 256; r += 5) {
                const ChromaRecord rec = ChromaMakeRecord(0, true, k, 1, Pixel(b, g, r, 0));
                if (rec.BrightnessDiff2 == y2 && rec.ChromaUDiff2 <= u2Max &&
                    rec.ChromaVDiff2 <= v2Max)
                    return Pixel(b, g, r, 0);
            }
    ADD_FAILURE() << "no pixel with " << y2;
    return 0;
}

TEST(ChromaKeyTypeZero, OptionSetsOnOneKeyColour) {
    const uint32_t key = Pixel(10, 20, 30, 0);
    Call c;
    c.key = 0;
    c.colours = {key};
    // Blend: the ramp starts at similarity x 255, here 25.5.
    using chroma_detail::RampAlpha;
    const float start = 0.1f * 255.0f, inv = 1.0f / (0.2f * 255.0f);
    EXPECT_EQ(RampAlpha(25.5f, start, inv, 255), 0);
    EXPECT_EQ(RampAlpha(26.0f, start, inv, 255), 2);
    {
        // Every pixel gets the ramp (no lower box); alpha 0 stays 0 with and without the upper
        // box; outside the upper box a pixel keeps its alpha.
        Call b = c;
        b.aa = 1, b.bl = 1, b.mn = 0, b.similarity = 0.0f, b.blend = 1.0f;
        const uint32_t far = Pixel(200, 20, 30, 0); // large U, V distance from the key
        const ChromaRecord rec =
            ChromaMakeRecord(0, true, reinterpret_cast<const uint8_t*>(&key), 1, far);
        const int want = int(rec.ChromaDistance); // start 0, width 255, alpha 255
        b.nx = 1;
        EXPECT_EQ(KeyedAlpha(b, far | 0xFF000000u), std::min(want, 255));
        EXPECT_EQ(KeyedAlpha(b, far), 0);
        EXPECT_EQ(KeyedAlpha(b, key | 0xFF000000u), 0); // the key itself
        b.nx = 0, b.minY = b.minU = b.minV = 0, b.maxY = b.maxU = b.maxV = 10;
        EXPECT_EQ(KeyedAlpha(b, far | 0xFF000000u), 255);
        EXPECT_EQ(KeyedAlpha(b, far), 0);
    }
    // Upper bounds of adaptive alpha alone: maximum 0 admits exact differences only; minimum
    // -100 with maximum 50 gives the bound 10000.
    Call a = c;
    a.aa = 1, a.bl = 0, a.mn = 0, a.nx = 0, a.similarity = 1000.0f;
    a.minY = a.minU = a.minV = 0;
    a.maxY = 0, a.maxU = 0, a.maxV = 1;
    EXPECT_EQ(KeyedAlpha(a, Pixel(11, 20, 30, 77)), 0);  // differences 0, 0, -1
    EXPECT_EQ(KeyedAlpha(a, Pixel(10, 20, 29, 77)), 77); // differences -1, 0, -1
    a.minY = -100, a.maxY = 50, a.maxU = a.maxV = 255;
    EXPECT_EQ(KeyedAlpha(a, FindKeyType0Pixel(key, 10000, 65025, 65025) | 77u << 24), 0);
    EXPECT_EQ(KeyedAlpha(a, FindKeyType0Pixel(key, 10201, 65025, 65025) | 77u << 24), 77);
    // NaN similarity: with the lower box only the box keys.
    Call n = c;
    n.aa = 1, n.bl = 0, n.mn = 1, n.nx = 1, n.similarity = NAN;
    n.minY = n.minU = n.minV = 1;
    EXPECT_EQ(KeyedAlpha(n, Pixel(10, 20, 29, 77)), 0);
    EXPECT_EQ(KeyedAlpha(n, Pixel(10, 20, 27, 77)), 77);
    // Without adaptive alpha: inclusive lower box; (0, 5, 5) against (1, 0, 1) on a pixel one
    // step below the key in red.
    Call m = c;
    m.aa = 0, m.mn = 1;
    m.minY = 0, m.minU = 5, m.minV = 5;
    EXPECT_EQ(KeyedAlpha(m, Pixel(10, 20, 29, 77)), 77);
    m.minY = 1, m.minU = 0, m.minV = 1;
    EXPECT_EQ(KeyedAlpha(m, Pixel(10, 20, 29, 77)), 0);
    m.minY = m.minU = m.minV = 0;
    EXPECT_EQ(KeyedAlpha(m, key | 0x12000000u), 0);
    // The plain copy, which still builds the cache.
    Images im = kernel_images::BigRamp();
    m.mn = 0;
    m.Run(im.params);
    EXPECT_EQ(im.target, im.source);
    EXPECT_NE(dynamic_cast<CChromaSettings*>(im.params.privateSettings), nullptr);
}

#ifndef NDEBUG
TEST(ChromaKeyDeathTest, OverlappingCallsOnOneRecordAssert) {
    // The members rebuild the record's cache without a lock.
    EffectKernelParams shared, other;
    EXPECT_DEATH(
        {
            ChromaCallGuard a(&shared);
            ChromaCallGuard b(&shared);
        },
        "share one kernel record");
    ChromaCallGuard a(&shared);
    ChromaCallGuard b(&other);
}
#endif

} // namespace
} // namespace qc::pixel
