#include <gtest/gtest.h>

#include <vector>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"
#include "pixel/kernels/key/YUVMap.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;
using H = CEffectsDrawHelper;

constexpr uint32_t kGreen = 65280; // 0x00BBGGRR
constexpr uint32_t kGrey = 0x00808080;

struct Tolerances {
    int innerY = 50, innerU = 20, innerV = 20, outerY = 128, outerU = 50, outerV = 50;
    int adaptive = 0, factor = 200, offset = 0;
};

void ByColor(Images& im, uint32_t key, const Tolerances& t) {
    H::RemoveBackgroundByColor(&kOff, im.params, key, 40, t.innerY, t.innerU, t.innerV, t.outerY,
                               t.outerU, t.outerV, t.adaptive, t.factor, t.offset);
}
void ByImage(Images& im, const ImageView* key, const Tolerances& t) {
    H::RemoveBackgroundByImage(&kOff, im.params, key, 40, t.innerY, t.innerU, t.innerV, t.outerY,
                               t.outerU, t.outerV, t.adaptive, t.factor, t.offset);
}

// Pixels: pure green, white, (R 50, G 255, B 0) just outside the default inner box (dY 12,
// dU -8, dV 21), and (R 210, G 180, B 166) at (51, -11, 14) from grey 128.
Images Probe() {
    Images im(4, 1);
    im.source = {Pixel(0, 255, 0, 255), Pixel(255, 255, 255, 200), Pixel(0, 255, 50, 255),
                 Pixel(166, 180, 210, 255)};
    return im;
}

TEST(BackgroundRemover, KeyColour) {
    Images hard = Probe();
    ByColor(hard, kGreen, {});
    EXPECT_EQ(hard.target[0], Pixel(0, 255, 0, 0)) << "green keyed out";
    EXPECT_EQ(hard.target[1], hard.source[1]) << "white kept";
    EXPECT_EQ(hard.target[2], hard.source[2]) << "outside the inner box";

    // Adaptive: D = trunc(sqrt(64 + 441)) = 22, F = (22 * 200) >> 6 = 68, A = 255 * 68 >> 8 = 67.
    Tolerances adaptive;
    adaptive.adaptive = 1;
    Images soft = Probe();
    ByColor(soft, kGreen, adaptive);
    EXPECT_EQ(A(soft.target[2]), 67);
    EXPECT_EQ(A(soft.target[0]), 0);
    EXPECT_EQ(A(soft.target[1]), 200) << "outside the outer box";
    adaptive.offset = 188; // F = 256 keeps the alpha; F <= 0 clears it
    Images kept = Probe();
    ByColor(kept, kGreen, adaptive);
    EXPECT_EQ(A(kept.target[2]), 255);
    adaptive.offset = -68;
    Images cleared = Probe();
    ByColor(cleared, kGreen, adaptive);
    EXPECT_EQ(A(cleared.target[2]), 0);
}

TEST(BackgroundRemover, OuterBelowInnerIsRaisedForTheColourOnly) {
    Tolerances t;
    t.adaptive = 1;
    t.outerU = t.outerV = 10; // raised to 20 by the colour kernel
    Images colour = Probe();
    ByColor(colour, kGrey, t);
    // D = trunc(sqrt(121 + 196)) = 17, F = 17 * 200 >> 6 = 53, A = 255 * 53 >> 8 = 52.
    EXPECT_EQ(A(colour.target[3]), 52);

    uint32_t grey = Pixel(128, 128, 128, 255);
    const ImageView key{reinterpret_cast<uint8_t*>(&grey), 1, 1, 4};
    Images image = Probe();
    ByImage(image, &key, t);
    EXPECT_EQ(A(image.target[3]), 255) << "outside the outer box of the key image";
    t.outerU = t.outerV = 50;
    Images inside = Probe();
    ByImage(inside, &key, t);
    EXPECT_EQ(A(inside.target[3]), 52);
}

TEST(BackgroundRemover, KeyImageRowsAndMissingPixels) {
    // Row 0: a far colour first ends the row; row 1: green matches.
    std::vector<uint32_t> keyPixels = {Pixel(0, 0, 255, 255), Pixel(0, 255, 0, 255),
                                       Pixel(0, 255, 0, 255), Pixel(0, 0, 255, 255)};
    const ImageView key{reinterpret_cast<uint8_t*>(keyPixels.data()), 2, 2, 8};
    Tolerances t;
    Images hard = Probe();
    ByImage(hard, &key, t);
    EXPECT_EQ(A(hard.target[0]), 0);
    EXPECT_EQ(A(hard.target[1]), 200);
    t.adaptive = 1;
    Images soft = Probe();
    ByImage(soft, &key, t);
    EXPECT_EQ(A(soft.target[0]), 0) << "the inner match of row 1";
    EXPECT_EQ(A(soft.target[2]), 255) << "the far colour opens each row";
    // Without key pixels only the adaptive rule acts, with E = 65536: D = 256, F = 800.
    t.offset = -700; // F = 100: A = A * 100 >> 8
    Images none = Probe();
    ByImage(none, nullptr, t);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(A(none.target[i]), A(none.source[i]) * 100 >> 8);
}

TEST(BackgroundRemover, TablesFollowTheKeyColourAndTheOpacityMixesAlpha) {
    Images im = Probe();
    ByColor(im, kGreen, {});
    auto* map = dynamic_cast<CYUVMap*>(im.params.privateSettings);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->KeyColor(), kGreen);
    // A key-framed key colour takes effect: white as key keys white out, not green.
    ByColor(im, 0x00FFFFFF, {});
    EXPECT_EQ(A(im.target[0]), 255);
    EXPECT_EQ(A(im.target[1]), 0);
    // At 40 % the alpha is mixed too: 255 * 0.6 -> 153 for the keyed pixel.
    Images mixed = Probe();
    SetKernelOpacity(mixed.params, 0.4);
    ByColor(mixed, kGreen, {});
    EXPECT_EQ(mixed.target[0], Pixel(0, 255, 0, 153));
    EXPECT_EQ(mixed.target[1], mixed.source[1]);
}

} // namespace
} // namespace qc::pixel
