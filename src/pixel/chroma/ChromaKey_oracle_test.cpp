// Every option set of every key type at kernel sizes 1, 3 and 7 against a numpy model written from
// the keying rules, byte for byte, on a 64 x 48 fixture; key type 2 keys against entries made
// from a mask image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/chroma/ChromaKey.h"
#include "pixel/chroma/ChromaModelRunner.h"
#include "pixel/kernels/KernelTestImages.h"

namespace qc::pixel {
namespace {

using kernel_images::Images;
using kernel_images::Pixel;

struct Case {
    int32_t key, aa, bl, mn, nx, ks;
    std::vector<uint32_t> colours;
    int32_t thresholds[6];
    double opacity;
    float similarity, blend;
};

using chroma_test::Put;

TEST(ChromaKeyOracle, MembersEqualTheModel) {
    QC_REQUIRE_TOOL("python3");
    constexpr int W = 64, H = 48;
    // Source: random pixels, and pixels a few steps from the key colours so that every box and
    // the band are reached.
    const std::vector<uint32_t> keys = {Pixel(30, 210, 40, 0), Pixel(200, 60, 20, 0),
                                        Pixel(128, 128, 128, 0)};
    std::mt19937 rng(125);
    std::vector<uint32_t> source(size_t(W) * H);
    for (uint32_t& p : source) {
        const uint32_t alpha = (rng() % 4 == 0) ? rng() & 0xFF : 255;
        if (rng() % 3 == 0) {
            p = rng() & 0xFFFFFF;
        } else {
            const uint32_t k = keys[rng() % keys.size()];
            const int spread = 1 + int(rng() % 40);
            auto near = [&](int v) {
                return std::clamp(v + int(rng() % (2 * spread + 1)) - spread, 0, 255);
            };
            p = Pixel(near(k & 0xFF), near((k >> 8) & 0xFF), near((k >> 16) & 0xFF), 0);
        }
        p = (p & 0xFFFFFF) | alpha << 24;
    }
    // Key type 2: a mask image of the key colours and a few others, turned into entries by the
    // member's conversion; the model converts the mask pixels itself.
    std::vector<uint32_t> maskPixels = keys;
    for (int i = 0; i < 5; ++i)
        maskPixels.push_back(rng() | 0xFF000000u);
    std::vector<uint32_t> mask = maskPixels;
    ChromaMakeMaskEntries(reinterpret_cast<uint8_t*>(mask.data()), int32_t(mask.size()));
    const int options[6][3] = {{1, 1, 1}, {1, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    std::vector<Case> cases;
    for (int key = 0; key < 3; ++key)
        for (const auto& o : options)
            for (int nx = 0; nx < 2; ++nx)
                for (int ks : {1, 3, 7}) {
                    Case c{key, o[0],  o[1], o[2], nx, ks, {}, {20, 12, 12, 70, 40, 45},
                           1.0, 30.0f, 0.2f};
                    c.colours = key == 0 ? std::vector<uint32_t>{keys[0]} : key == 1 ? keys : mask;
                    if (c.bl)
                        c.similarity = 0.05f;
                    if (ks == 3)
                        c.opacity = 0.6;
                    cases.push_back(c);
                }
    // Bad inputs: not-a-number settings, negative thresholds, empty mask lists.
    cases.push_back({1, 1, 1, 0, 1, 3, keys, {-20, -12, -12, -70, -40, -45}, 1.0, NAN, 0.2f});
    cases.push_back({1, 1, 0, 1, 0, 1, keys, {-20, 12, 12, 70, -40, 45}, 1.0, NAN, 0.2f});
    cases.push_back({2, 1, 0, 0, 1, 3, {}, {0, 0, 0, 0, 0, 0}, 1.0, 120.0f, 0.2f});
    cases.push_back({2, 0, 0, 1, 0, 7, {}, {256, -300, 256, 0, 0, 0}, 0.5, 0.0f, 0.0f});

    std::string input;
    Put(input, int32_t(cases.size()));
    Put(input, int32_t(W));
    Put(input, int32_t(H));
    for (uint32_t p : source)
        Put(input, p);
    std::vector<std::vector<uint32_t>> ours;
    for (const Case& c : cases) {
        Images im(W, H, c.opacity);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                im.src(x, y) = source[size_t(y) * W + x];
        const int32_t* t = c.thresholds;
        ChromaKeyRemoveColors(&im.params, c.key, c.aa, c.bl, c.mn, c.nx, c.ks,
                              reinterpret_cast<const uint8_t*>(c.colours.data()),
                              int32_t(c.colours.size()), t[0], t[1], t[2], t[3], t[4], t[5],
                              c.similarity, c.blend);
        std::vector<uint32_t> rows;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                rows.push_back(im.dst(x, y));
        ours.push_back(rows);
        // Mask entries go to the model as the mask image's pixels.
        const bool raw = c.key == 2 && !c.colours.empty();
        const std::vector<uint32_t>& given = raw ? maskPixels : c.colours;
        for (int32_t v : {c.key, c.aa, c.bl, c.mn, c.nx, c.ks, int32_t(given.size()), t[0], t[1],
                          t[2], t[3], t[4], t[5], im.params.opacity8, int32_t(raw)})
            Put(input, v);
        Put(input, c.similarity);
        Put(input, c.blend);
        for (uint32_t k : given)
            Put(input, k);
    }
    const auto model = chroma_test::RunModel("chroma_model.py", input, cases.size(), size_t(W) * H);
    ASSERT_EQ(model.size(), cases.size());
    size_t keyedPixels = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string name = ChromaKeyMemberName(c.key, c.aa, c.bl, c.mn, c.nx, c.ks);
        for (size_t p = 0; p < model[i].size(); ++p) {
            ASSERT_EQ(ours[i][p], model[i][p])
                << name << " case " << i << " pixel " << p % W << "," << p / W;
            keyedPixels += (ours[i][p] >> 24) != (source[p] >> 24);
        }
    }
    EXPECT_GT(keyedPixels, cases.size() * 100); // the fixture keys a good share of its pixels
}

} // namespace
} // namespace qc::pixel
