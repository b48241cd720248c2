/*
 * Runs the maximum, minimum, median, box, sharpen and Wiener filters on small synthetic pictures
 * and compares the target with values worked out by hand, by brute force or by a second run. The
 * fixture owns the source and target and exposes the params through which a kernel reaches them,
 * so a test fills the source, runs the filter and then reads the target. A table of function
 * pointers lets the same loops drive the filters that run in stripes. The last test makes buffer
 * allocation fail and checks both the pixels left behind and the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "LogCapture.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;
using H = CEffectsDrawHelper;

// The same size and seed give the same picture, which lets a test filter two separate copies and
// compare them. Each pixel is one 32-bit draw, so alpha is noise as well.
Images Noisy(int w, int h, uint32_t seed = 7, double opacity = 1.0) {
    Images im(w, h, opacity);
    std::mt19937 rng(seed);
    for (uint32_t& p : im.source)
        p = rng();
    return im;
}

// Every filter that runs in stripes, by name.
struct Filter {
    const char* name;
    // The first argument is the threading switch, kOff or kOn; lambdas without captures convert to
    // this plain pointer type.
    void (*run)(const int*, EffectKernelParams&, int32_t);
};
// The last argument of run is a radius for the first five entries but the level for sharpen, so a
// loop over radii runs sharpen at levels 2, 5 and 40.
const Filter kFilters[] = {
    {"maximal", [](const int* s, EffectKernelParams& p, int32_t r) { H::EffectMaximal(s, p, r); }},
    {"minimal", [](const int* s, EffectKernelParams& p, int32_t r) { H::EffectMinimal(s, p, r); }},
    {"median", [](const int* s, EffectKernelParams& p, int32_t r) { H::EffectMedian(s, p, r, 0); }},
    {"median keeping alpha",
     [](const int* s, EffectKernelParams& p, int32_t r) { H::EffectMedian(s, p, r, 1); }},
    {"box", [](const int* s, EffectKernelParams& p, int32_t r) { H::EffectBoxBlur(s, p, r, r); }},
    {"sharpen", [](const int* s, EffectKernelParams& p, int32_t r) { H::EffectSharpen(s, p, r); }},
};

TEST(NeighbourhoodFilters, RadiusOneRankFiltersKeepThePicture) {
    for (const Filter& f : kFilters) {
        // The box blur leaves the target alone at these radii instead of copying, and sharpen
        // takes a level, so neither fits the check. Building a std::string compares the text and
        // not the pointers.
        if (f.name == std::string("box") || f.name == std::string("sharpen"))
            continue;
        // A radius of 1 means a mask of one pixel, whose maximum, minimum and median are the pixel
        // itself; 0 and -5 must give the same plain copy.
        for (int r : {1, 0, -5}) {
            Images im = Noisy(9, 7);
            f.run(&kOff, im.params, r);
            EXPECT_EQ(im.target, im.source) << f.name << " radius " << r;
        }
    }
}

TEST(NeighbourhoodFilters, DotGrowsUnderMaximumAndVanishesUnderMinimum) {
    const int n = 21, r = 3;
    Images grow(n, n), shrink(n, n);
    for (Images* im : {&grow, &shrink}) {
        im->fill(Pixel(0, 0, 0, 255));
        im->src(10, 10) = Pixel(255, 255, 255, 255);
    }
    H::EffectMaximal(&kOff, grow.params, r);
    H::EffectMinimal(&kOff, shrink.params, r);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // With r = 3 the mask reaches two pixels each way, so the white dot at (10, 10) grows
            // to the 5 x 5 square from 8 to 12.
            const bool inside = std::abs(x - 10) <= r - 1 && std::abs(y - 10) <= r - 1;
            EXPECT_EQ(grow.dst(x, y), inside ? 0xFFFFFFFFu : Pixel(0, 0, 0, 255)) << x << "," << y;
            // Every mask that covers the dot also covers black pixels, so the minimum is black
            // even at the dot itself.
            EXPECT_EQ(shrink.dst(x, y), Pixel(0, 0, 0, 255));
        }
}

TEST(NeighbourhoodFilters, MedianWithKeepAlphaFiltersColoursOnly) {
    // Both pictures come from the default seed, so the only difference between the two runs is the
    // last argument of EffectMedian.
    Images all = Noisy(16, 12), colours = Noisy(16, 12);
    H::EffectMedian(&kOff, all.params, 2, 0);
    H::EffectMedian(&kOff, colours.params, 2, 1);
    for (size_t i = 0; i < all.target.size(); ++i) {
        EXPECT_EQ(colours.target[i] & 0xFFFFFF, all.target[i] & 0xFFFFFF);
        EXPECT_EQ(A(colours.target[i]), A(colours.source[i]));
    }
    // Median of the 3 x 3 neighbourhood at an inner pixel, channel by channel.
    for (int c = 0; c < 4; ++c) {
        std::vector<int> v;
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i)
                v.push_back(int(all.src(5 + i, 6 + j) >> (8 * c)) & 0xFF);
        // Nine values are collected, so index 4 is the middle one; nth_element puts it in place
        // without sorting the rest.
        std::nth_element(v.begin(), v.begin() + 4, v.end());
        EXPECT_EQ(int(all.dst(5, 6) >> (8 * c)) & 0xFF, v[4]) << c;
    }
}

TEST(NeighbourhoodFilters, StripedEqualsWholeForEveryFilter) {
    // The workers must be running before the kOn runs below, and 101 rows do not divide evenly
    // among four of them.
    CStripeExecutor::GetInstance()->StartWorkers(4);
    for (const Filter& f : kFilters)
        for (int r : {2, 5, 40}) {
            // At radius 40 the mask reaches beyond the 37 columns on both sides, so edge handling
            // is compared too, at an opacity below 1.
            Images whole = Noisy(37, 101, 3, 0.6), striped = Noisy(37, 101, 3, 0.6);
            f.run(&kOff, whole.params, r);
            f.run(&kOn, striped.params, r);
            EXPECT_EQ(striped.target, whole.target) << f.name << " " << r;
        }
    // The executor is a shared instance, so the workers are stopped here and not left to later
    // tests.
    CStripeExecutor::GetInstance()->StopWorkers();
}

TEST(NeighbourhoodFilters, SharpenKeepsFlatColourAndWeighsTheCentre) {
    for (int level : {0, 50, 100, 150})
        for (const int* threads : {&kOff, &kOn}) {
            Images im(8, 6);
            // On a flat picture the centre and its neighbours are equal, so equality at each
            // level, alpha 77 included, shows that the weights add up to one.
            im.fill(Pixel(12, 130, 250, 77));
            H::EffectSharpen(threads, im.params, level);
            EXPECT_EQ(im.target, im.source) << level;
        }
    // A dot of 20 on black: level 0 weighs the centre 4/3 (27), level 100 weighs it 9 (180); the
    // neighbours go negative and stop at 0.
    for (auto [level, centre] : {std::pair{0, 27}, std::pair{100, 180}}) {
        Images im(5, 5);
        im.fill(Pixel(0, 0, 0, 0));
        im.src(2, 2) = Pixel(20, 20, 20, 20);
        H::EffectSharpen(&kOff, im.params, level);
        // At level 0, 20 * 4/3 is 26.67 and rounds to 27. Alpha is weighed like the colours, so
        // all four channels carry the same value.
        EXPECT_EQ(im.dst(2, 2), Pixel(centre, centre, centre, centre)) << level;
        EXPECT_EQ(im.dst(1, 2), 0u);
    }
}

TEST(NeighbourhoodFilters, BoxBlurIsTheMeanOfThePaddedPicture) {
    const int rx = 3, ry = 2;
    for (const int* threads : {&kOff, &kOn}) {
        // A 6 x 5 source in a 13 x 10 target leaves an odd number of spare columns and rows, so
        // the margins cannot be equal on both sides.
        SizedImages im(6, 5, 13, 10, 1.0);
        H::EffectBoxBlur(threads, im.params, rx, ry);
        // Mean over the (2rx - 1) x (2ry - 1) mask, the padded picture's edges replicated.
        for (int y = 0; y < im.th; ++y)
            for (int x = 0; x < im.tw; ++x)
                for (int c = 0; c < 4; ++c) {
                    // The brute-force sum takes 5 x 3 = 15 samples; clamping the coordinates
                    // repeats the edge pixels of the padded picture.
                    int sum = 0;
                    for (int j = -(ry - 1); j <= ry - 1; ++j)
                        for (int i = -(rx - 1); i <= rx - 1; ++i)
                            sum += int(im.padded(std::clamp(x + i, 0, im.tw - 1),
                                                 std::clamp(y + j, 0, im.th - 1)) >>
                                       (8 * c)) &
                                   0xFF;
                    const double mean = double(sum) / ((2 * rx - 1) * (2 * ry - 1));
                    // A mean rounded to the nearest level is at most 0.5 away, while one cut down
                    // could miss by 14/15, so 0.51 tells the two apart.
                    EXPECT_NEAR(int(im.dst(x, y) >> (8 * c)) & 0xFF, mean, 0.51)
                        << x << "," << y << " channel " << c;
                }
    }
}

TEST(NeighbourhoodFilters, BoxBlurOpacityAndRadiusOne) {
    // Opacity 0: the source back at the centre, the margins' alpha 0.
    SizedImages clear(6, 5, 12, 9, 0.0);
    H::EffectBoxBlur(&kOff, clear.params, 4, 4);
    for (int y = 0; y < clear.th; ++y)
        for (int x = 0; x < clear.tw; ++x) {
            // The source is centred: (12 - 6) / 2 = 3 columns and (9 - 5) / 2 = 2 rows of margin.
            const int sx = x - 3, sy = y - 2;
            if (sx >= 0 && sx < 6 && sy >= 0 && sy < 5)
                EXPECT_EQ(clear.dst(x, y), clear.src(sx, sy)) << x << "," << y;
            else
                EXPECT_EQ(A(clear.dst(x, y)), 0) << x << "," << y;
        }
    // Radii 1 (and below) blur nothing and leave the target alone.
    for (int r : {1, 0, -3}) {
        SizedImages same(6, 5, 12, 9, 1.0);
        H::EffectBoxBlur(&kOff, same.params, r, r);
        // 0x5A5A5A5A is what the fixture's target holds before the call, so its survival shows
        // that nothing was written.
        EXPECT_EQ(same.target, std::vector<uint32_t>(same.target.size(), 0x5A5A5A5A));
    }
}

TEST(NeighbourhoodFilters, WienerKeepsAlphaAndCutsTheMaskToThePicture) {
    Images flat(7, 5);
    flat.fill(Pixel(40, 90, 200, 33));
    H::EffectWiener(&kOff, flat.params, 3, 3, 1, 1, 0.01, 0.01, 0.01);
    // In a flat neighbourhood the local mean equals the pixel and the variance is zero, so the
    // filter has nothing to change.
    EXPECT_EQ(flat.target, flat.source);

    Images huge = Noisy(7, 5), cut = Noisy(7, 5);
    // A 50 x 40 mask is larger than the 7 x 5 picture and must act exactly like a 7 x 5 mask with
    // the same anchor.
    H::EffectWiener(&kOff, huge.params, 50, 40, 3, 2, 0.02, 0.03, 0.04);
    H::EffectWiener(&kOff, cut.params, 7, 5, 3, 2, 0.02, 0.03, 0.04);
    EXPECT_EQ(huge.target, cut.target);
    // Without this check the equality above would also pass if both calls merely copied the
    // source.
    EXPECT_NE(cut.target, cut.source);
    for (size_t i = 0; i < cut.target.size(); ++i)
        EXPECT_EQ(A(cut.target[i]), A(cut.source[i]));
}

TEST(NeighbourhoodFilters, FailedBuffersAreLoggedAndLeaveRowsUnfiltered) {
    qc::test::LogCapture capture;
    {
        Images im = Noisy(10, 10);
        const auto before = im.target;
        // The pictures are built before this guard, so only buffers requested during the kernel
        // calls fail, until the block ends.
        ipp::ScopedAllocationFailure fail;
        H::EffectMaximal(&kOff, im.params, 3);
        H::EffectSharpen(&kOff, im.params, 50);
        EXPECT_EQ(im.target, before);
    }
    {
        // The padded source cannot be made: it is built in the target, and the blur's own buffer
        // failing too leaves that copy.
        SizedImages im(4, 3, 9, 8, 1.0);
        ipp::ScopedAllocationFailure fail;
        H::EffectBoxBlur(&kOff, im.params, 3, 3);
        for (int y = 0; y < im.th; ++y)
            for (int x = 0; x < im.tw; ++x)
                EXPECT_EQ(im.dst(x, y), im.padded(x, y)) << x << "," << y;
    }
    std::vector<std::string> functions;
    for (const auto& line : capture.Entries()) {
        EXPECT_EQ(line.message, "Buffer allocation fail");
        functions.push_back(line.function);
    }
    // The order follows the calls above. EffectBoxBlur appears twice for its single call: once for
    // the padded source and once for the blur's own buffer.
    EXPECT_EQ(functions, (std::vector<std::string>{"CEffectsDrawHelper::EffectMaximal",
                                                   "CEffectsDrawHelper::EffectSharpen",
                                                   "CEffectsDrawHelper::EffectBoxBlur",
                                                   "CEffectsDrawHelper::EffectBoxBlur"}));
}

} // namespace
} // namespace qc::pixel
