/*
 * Tests the PNG decoder by round trip and by refusal: tiny pictures are encoded in memory, and for
 * the size cap their headers are patched to claim other dimensions.
 */
#include "pixel/image/PngDecode.h"

#include <gtest/gtest.h>

#include "platform/imagekit/ImageKit.h"
#include "platform/imagekit/TestPictures.h"

namespace qc::pixel {
namespace {

std::vector<std::uint8_t> EncodePng(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 0x80);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(imgkit::EncodePng(pixels.data(), width, height, width * 4, bytes));
    return bytes;
}

// Writes v with its highest byte first, the order PNG uses for its integers: 16384 becomes 00 00
// 40 00.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

TEST(PngDecode, DecodesStraightBgra) {
    const std::vector<std::uint8_t> png = EncodePng(3, 2);
    DecodedPicture picture;
    ASSERT_TRUE(DecodePngBgra(png.data(), png.size(), picture));
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.bgra, std::vector<std::uint8_t>(24, 0x80));
}

// A small file that claims a huge picture is refused from its header, before the pixels are
// allocated (16384 x 16384 would take 1 GiB); as are bytes that are no PNG.
TEST(PngDecode, RefusesPicturesPastThePixelCapAndNonPng) {
    std::vector<std::uint8_t> png = EncodePng(1, 1);
    struct Case {
        std::uint32_t width, height;
    };
    // The cases lie just or far past 2^27 pixels: 16384 × 8193 is one row too many, and 1000000 ×
    // 135 exceeds the cap by 782272.
    for (const Case& c : {Case{16384, 16384}, Case{1000000, 135}, Case{16384, 8193}}) {
        std::vector<std::uint8_t> big = png;
        Put32(big, 16, c.width); // IHDR data starts at 16
        Put32(big, 20, c.height);
        // The checksum covers the chunk's 4 type bytes and 13 data bytes; left stale, it could
        // cause the refusal instead of the size.
        Put32(big, 29, imgkit::testpictures::PngChunkCrc(big.data() + 12, 17));
        DecodedPicture picture;
        std::string error;
        EXPECT_FALSE(DecodePngBgra(big.data(), big.size(), picture, &error)) << c.width;
        EXPECT_NE(error.find("more than the 134217728"), std::string::npos) << error;
        EXPECT_TRUE(picture.bgra.empty());
    }
    DecodedPicture picture;
    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(DecodePngBgra(junk, sizeof junk, picture));
    EXPECT_FALSE(DecodePngBgra(png.data(), 0, picture));
}

} // namespace
} // namespace qc::pixel
