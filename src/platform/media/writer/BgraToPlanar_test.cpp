/*
 * Checks that BgraToPlanar gives the same bytes as libswscale for a BGRA to 4:2:0 conversion, and
 * that it refuses sizes it cannot take. Seeded pictures go through a whole-picture scaler into one
 * buffer and through the converter into another. The lowest chroma rows of the second buffer are
 * then replaced by those of a scaler run on the bottom strip alone. The planes must match row by
 * row, so a rounding difference of one in a single sample fails the test.
 */
#include "platform/media/writer/BgraToPlanar.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace media {
namespace {

// The writer's scaler: BGRA to limited-range 4:2:0 at the same size, bicubic, with a matrix.
SwsContext* Scaler(int width, int height, int matrix) {
    SwsContext* s = sws_alloc_context();
    av_opt_set_int(s, "srcw", width, 0);
    av_opt_set_int(s, "srch", height, 0);
    av_opt_set_int(s, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(s, "dstw", width, 0);
    av_opt_set_int(s, "dsth", height, 0);
    av_opt_set_int(s, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(s, "sws_flags", SWS_BICUBIC, 0);
    // A context that failed to initialise is freed here, so the caller gets either a usable scaler
    // or null and must check before scaling.
    if (sws_init_context(s, nullptr, nullptr) < 0) {
        sws_freeContext(s);
        return nullptr;
    }
    // Both range arguments are 0, which means limited range in and out. Brightness is 0, and 1 <<
    // 16 is 1.0 in 16.16 fixed point for contrast and saturation, so only the matrix shapes the
    // colours.
    sws_setColorspaceDetails(s, sws_getCoefficients(SWS_CS_DEFAULT), 0, sws_getCoefficients(matrix),
                             0, 0, 1 << 16, 1 << 16);
    return s;
}

// A 4:2:0 picture with its own memory. Pitches are rounded up to a multiple of 64: width 1922
// gives (1922 + 63) & ~63 = 1984 for luma, and its chroma width 961 gives 1024. Each plane has 64
// spare bytes at its end. Width and height must be even, since chroma takes half of each.
struct Yuv {
    int width, height, lumaPitch, chromaPitch;
    std::vector<std::uint8_t> planes[3];
    Yuv(int w, int h)
        : width(w), height(h), lumaPitch((w + 63) & ~63), chromaPitch((w / 2 + 63) & ~63) {
        planes[0].assign(std::size_t(lumaPitch) * h + 64, 0);
        planes[1].assign(std::size_t(chromaPitch) * (h / 2) + 64, 0);
        planes[2] = planes[1];
    }
    std::uint8_t* Row(int p, int y) {
        return planes[p].data() + std::size_t(p ? chromaPitch : lumaPitch) * y;
    }
    PlanarTarget Target() {
        PlanarTarget t;
        for (int p = 0; p < 3; ++p) {
            t.planes[p] = planes[p].data();
            t.pitches[p] = p ? chromaPitch : lumaPitch;
        }
        return t;
    }
    void Scale(SwsContext* s, const std::uint8_t* bgra, int pitch, int rows) {
        // The unnamed entries of these four-element arrays become null or 0, as a packed source
        // has one plane and the target three.
        const std::uint8_t* src[4] = {bgra};
        const int srcPitch[4] = {pitch};
        std::uint8_t* dst[4] = {planes[0].data(), planes[1].data(), planes[2].data()};
        const int dstPitch[4] = {lumaPitch, chromaPitch, chromaPitch};
        sws_scale(s, src, srcPitch, 0, rows, dst, dstPitch);
    }
};

enum class Content { Noise, Extremes, NearGrey };

// The same seed and size give the same bytes, so a failure can be repeated. The fourth byte of
// each pixel, alpha, is 255. Extremes keeps only the low bit of the random value, as 0 or 255;
// NearGrey stays within 120 to 135.
std::vector<std::uint8_t> Picture(int w, int h, Content content, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bgra(std::size_t(w) * h * 4);
    for (std::size_t i = 0; i < bgra.size(); ++i) {
        std::uint8_t v = std::uint8_t(random());
        if (content == Content::Extremes)
            v = (v & 1) ? 255 : 0;
        else if (content == Content::NearGrey)
            v = std::uint8_t(120 + v % 16);
        bgra[i] = i % 4 == 3 ? 255 : v;
    }
    return bgra;
}

// Every sample of the scaler's conversion, the bottom chroma rows taken from the scaler's
// conversion of the bottom strip as the writer takes them; with the AVX2 kernels (where the
// processor has them) and the SSE2 ones. Widths that are no multiple of 32 end in the narrow
// kernels' tails.
TEST(BgraToPlanarTest, GivesTheScalersBytes) {
    struct Case {
        int width, height, matrix;
        Content content;
    } cases[] = {
        {1920, 1080, SWS_CS_ITU709, Content::Noise},
        {1920, 1080, SWS_CS_ITU709, Content::Extremes},
        {1920, 1080, SWS_CS_ITU709, Content::NearGrey},
        {1366, 768, SWS_CS_ITU709, Content::Noise},
        {1922, 1082, SWS_CS_BT2020, Content::Noise},
        {34, 40, SWS_CS_ITU709, Content::Noise},
        {3840, 2160, SWS_CS_ITU709, Content::Noise},
    };
    for (const Case& c : cases)
        for (const bool wide : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " matrix " << c.matrix
                                            << " content " << int(c.content) << " wide " << wide);
            const std::vector<std::uint8_t> bgra =
                Picture(c.width, c.height, c.content, unsigned(c.width + c.height));
            const int pitch = c.width * 4;
            SwsContext* whole = Scaler(c.width, c.height, c.matrix);
            SwsContext* strip = Scaler(c.width, BgraToPlanar::kBottomRows, c.matrix);
            ASSERT_TRUE(whole && strip);
            // The strip has its own buffer of kBottomRows rows, because its scaler treats it as a
            // complete picture.
            Yuv expected(c.width, c.height), ours(c.width, c.height),
                bottom(c.width, BgraToPlanar::kBottomRows);
            expected.Scale(whole, bgra.data(), pitch, c.height);
            BgraToPlanar converter;
            ASSERT_TRUE(converter.Prepare(c.width, c.height, sws_getCoefficients(c.matrix), wide));
            converter.Convert(bgra.data(), pitch, ours.Target());
            bottom.Scale(strip,
                         bgra.data() + std::size_t(c.height - BgraToPlanar::kBottomRows) * pitch,
                         pitch, BgraToPlanar::kBottomRows);
            // Counts upwards from the last chroma row, k = 0 being row 539 of a 1080-line picture
            // and the last row of the strip. This must follow Convert, so that the strip's rows
            // are the ones compared.
            for (int k = 0; k < BgraToPlanar::kBottomChromaRows; ++k)
                for (int p = 1; p < 3; ++p)
                    std::memcpy(ours.Row(p, c.height / 2 - 1 - k),
                                bottom.Row(p, BgraToPlanar::kBottomRows / 2 - 1 - k),
                                std::size_t(c.width / 2));
            for (int p = 0; p < 3; ++p) {
                const int w = p ? c.width / 2 : c.width, h = p ? c.height / 2 : c.height;
                int differing = 0, firstRow = -1;
                // Only the w picture bytes of a row are compared, not the padding up to the pitch.
                // The post-increment yields 0 just once, so firstRow keeps the first mismatch
                // while differing counts them all.
                for (int y = 0; y < h; ++y)
                    if (std::memcmp(expected.Row(p, y), ours.Row(p, y), std::size_t(w)) != 0 &&
                        !differing++)
                        firstRow = y;
                EXPECT_EQ(differing, 0) << "plane " << p << " first differing row " << firstRow;
            }
            sws_freeContext(whole);
            sws_freeContext(strip);
        }
}

TEST(BgraToPlanarTest, RefusesOddSizesAndPicturesShorterThanTwoStrips) {
    BgraToPlanar converter;
    const int* table = sws_getCoefficients(SWS_CS_ITU709);
    EXPECT_FALSE(converter.Prepare(1919, 1080, table));
    EXPECT_FALSE(converter.Prepare(1920, 1079, table));
    // The height is even but two rows short of two strips, so only the shortness can cause the
    // refusal. The last check takes exactly two strips and must succeed, which pins the limit from
    // both sides.
    EXPECT_FALSE(converter.Prepare(64, 2 * BgraToPlanar::kBottomRows - 2, table));
    EXPECT_FALSE(converter.Prepare(0, 1080, table));
    EXPECT_FALSE(converter.Prepare(1920, 1080, nullptr));
    EXPECT_TRUE(converter.Prepare(64, 2 * BgraToPlanar::kBottomRows, table));
}

} // namespace
} // namespace media
