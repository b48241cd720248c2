#include "platform/imagekit/ImageKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/imagekit/TestPictures.h"
#include <png.h>
#include <webp/encode.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A w×h picture whose pixel (x, y) has B = x, G = y, R = 7, A = 255 - x.
Bytes Gradient(int w, int h) {
    Bytes p(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* px = &p[(std::size_t(y) * w + x) * 4];
            px[0] = std::uint8_t(x), px[1] = std::uint8_t(y), px[2] = 7,
            px[3] = std::uint8_t(255 - x);
        }
    return p;
}

Bytes EncodePng(const Bytes& bgra, int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w, image.height = h, image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), w * 4, nullptr));
    Bytes out(size);
    EXPECT_TRUE(
        png_image_write_to_memory(&image, out.data(), &size, 0, bgra.data(), w * 4, nullptr));
    return out;
}

Bytes Be(std::initializer_list<int> v) {
    return Bytes(v.begin(), v.end());
}

// A big-endian TIFF block with one directory entry (tag, type, count, value).
Bytes Tiff(bool big, unsigned tag, unsigned type, unsigned count, unsigned value) {
    auto u16 = [&](Bytes& b, unsigned v) {
        if (big)
            b.push_back(std::uint8_t(v >> 8)), b.push_back(std::uint8_t(v));
        else
            b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
    };
    auto u32 = [&](Bytes& b, unsigned v) {
        if (big)
            u16(b, v >> 16), u16(b, v & 0xFFFF);
        else
            u16(b, v & 0xFFFF), u16(b, v >> 16);
    };
    Bytes b = big ? Be({'M', 'M'}) : Be({'I', 'I'});
    u16(b, 42), u32(b, 8), u16(b, 1), u16(b, tag), u16(b, type), u32(b, count), u16(b, value),
        u16(b, 0), u32(b, 0);
    return b;
}

TEST(ImageKit, PngRoundTripKeepsPixelsAndAlpha) {
    const Bytes pixels = Gradient(5, 3);
    const Bytes png = EncodePng(pixels, 5, 3);
    imgkit::Picture picture;
    ASSERT_TRUE(imgkit::Decode(png.data(), png.size(), 0, picture));
    EXPECT_EQ(picture.format, imgkit::kFormatPng);
    EXPECT_EQ(picture.width, 5);
    EXPECT_EQ(picture.height, 3);
    EXPECT_EQ(picture.bgra, pixels);
    EXPECT_EQ(picture.colorType, imgkit::kColorRgb | imgkit::kColorAlpha);
}

TEST(ImageKit, WebPLosslessDecodesAndReportsSize) {
    const Bytes pixels = Gradient(6, 4);
    std::uint8_t* encoded = nullptr;
    const std::size_t n = WebPEncodeLosslessBGRA(pixels.data(), 6, 4, 24, &encoded);
    ASSERT_GT(n, 0u);
    const Bytes webp(encoded, encoded + n);
    WebPFree(encoded);
    int w = 0, h = 0;
    EXPECT_TRUE(imgkit::GetWebPSize(webp.data(), webp.size(), w, h));
    EXPECT_EQ(w * 10 + h, 64);
    imgkit::Picture picture;
    ASSERT_TRUE(imgkit::Decode(webp.data(), webp.size(), 0, picture));
    EXPECT_EQ(picture.format, imgkit::kFormatWebP);
    EXPECT_EQ(picture.bgra, pixels);
}

TEST(ImageKit, JpegEncodesAndDecodesBack) {
    Bytes pixels(16 * 8 * 4, 0);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i + 2] = 200, pixels[i + 3] = 255; // red
    Bytes jpeg;
    ASSERT_TRUE(imgkit::EncodeJpeg(pixels.data(), 16, 8, 64, 70, jpeg));
    imgkit::Picture picture;
    ASSERT_TRUE(imgkit::Decode(jpeg.data(), jpeg.size(), 0, picture));
    EXPECT_EQ(picture.format, imgkit::kFormatJpeg);
    EXPECT_EQ(picture.width, 16);
    EXPECT_NEAR(picture.bgra[2], 200, 4);
    EXPECT_EQ(picture.bgra[3], 255);
}

TEST(ImageKit, BmpBottomUp24BitDecodes) {
    // 2×2, 24-bit, rows padded to 8 bytes; bottom row first.
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                 0,   0,   0, 2, 0, 0, 0, 2, 0, 0, 0,  1, 0, 24, 0};
    bmp.resize(54, 0);
    const Bytes rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    bmp.insert(bmp.end(), rows.begin(), rows.end());
    imgkit::Picture picture;
    ASSERT_TRUE(imgkit::Decode(bmp.data(), bmp.size(), 0, picture));
    EXPECT_EQ(picture.bgra, Be({7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}));
}

// Catches decoders that allocate what a header declares or read past the data.
TEST(ImageKit, BadInputsFailWithoutAllocating) {
    const Bytes png = EncodePng(Gradient(4, 4), 4, 4);
    Bytes huge = png;
    // IHDR width and height = 30000 (CRC left wrong: libpng checks size before the CRC matters).
    for (int i : {16, 20}) {
        huge[i] = 0, huge[i + 1] = 0, huge[i + 2] = 0x75, huge[i + 3] = 0x30;
    }
    Bytes jpeg;
    ASSERT_TRUE(imgkit::EncodeJpeg(Gradient(8, 8).data(), 8, 8, 32, 70, jpeg));
    const struct {
        const char* name;
        Bytes bytes;
        int format;
    } cases[] = {
        {"empty", {}, 0},
        {"truncated png", Bytes(png.begin(), png.begin() + 40), 0},
        {"huge png", huge, 0},
        {"truncated jpeg", Bytes(jpeg.begin(), jpeg.begin() + 20), 0},
        {"png as webp", png, imgkit::kFormatWebP},
        {"unknown", Be({1, 2, 3, 4, 5, 6, 7, 8, 9}), 0},
        {"bmp rows missing", Bytes({'B', 'M', 0, 0,    0,    0, 0, 0, 0, 0, 54, 0, 0, 0, 40,
                                    0,   0,   0, 0xFF, 0xFF, 0, 0, 2, 0, 0, 0,  1, 0, 24}),
         0},
    };
    for (const auto& c : cases) {
        Bytes data = c.bytes;
        if (std::string(c.name) == "bmp rows missing")
            data.resize(60, 0);
        imgkit::Picture picture;
        std::string error;
        EXPECT_FALSE(imgkit::Decode(data.data(), data.size(), c.format, picture, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(picture.bgra.empty()) << c.name;
    }
}

TEST(ImageKit, ReadExifOrientationTable) {
    Bytes prefixed = Be({'E', 'x', 'i', 'f', 0, 0});
    const Bytes mm = Tiff(true, 274, 3, 1, 6);
    prefixed.insert(prefixed.end(), mm.begin(), mm.end());
    Bytes lowOffset = Tiff(false, 274, 3, 1, 6);
    lowOffset[4] = 4;
    Bytes pastEnd = Tiff(false, 274, 3, 1, 6);
    pastEnd.resize(pastEnd.size() - 6);
    const struct {
        const char* name;
        Bytes bytes;
        bool found;
        int value;
    } cases[] = {
        {"big-endian", Tiff(true, 274, 3, 1, 6), true, 6},
        {"little-endian long", Tiff(false, 274, 4, 1, 3), true, 3},
        {"Exif prefix", prefixed, true, 6},
        {"short Exif prefix", Be({'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42}), false, 0},
        {"first offset below 8", lowOffset, false, 0},
        {"entries past the end", pastEnd, false, 0},
        {"type 5", Tiff(false, 274, 5, 1, 6), false, 0},
        {"value 0", Tiff(false, 274, 3, 1, 0), false, 0},
        {"value 9", Tiff(false, 274, 3, 1, 9), false, 0},
        {"other tag", Tiff(false, 275, 3, 1, 6), false, 0},
        {"bad order mark", Be({'X', 'X', 0, 42, 0, 0, 0, 8}), false, 0},
        {"seven bytes", Be({'I', 'I', 42, 0, 8, 0, 0}), false, 0},
    };
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(imgkit::ReadExifOrientation(c.bytes.data(), c.bytes.size(), value), c.found)
            << c.name;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.name;
        }
    }
}

TEST(ImageKit, OrientationTurnsPicturesUpright) {
    // 3×2 picture labelled a b c / d e f (one byte a pixel in B).
    auto make = [] {
        imgkit::Picture p;
        p.width = 3, p.height = 2;
        for (std::uint8_t v : {'a', 'b', 'c', 'd', 'e', 'f'})
            p.bgra.insert(p.bgra.end(), {v, 0, 0, 255});
        return p;
    };
    const struct {
        int orientation;
        int width;
        const char* rows;
    } cases[] = {
        {1, 3, "abcdef"}, {2, 3, "cbafed"}, {3, 3, "fedcba"}, {4, 3, "defabc"},
        {5, 2, "adbecf"}, {6, 2, "daebfc"}, {7, 2, "fcebda"}, {8, 2, "cfbead"},
    };
    for (const auto& c : cases) {
        imgkit::Picture p = make();
        imgkit::ApplyOrientation(p, c.orientation);
        std::string got;
        for (std::size_t i = 0; i < p.bgra.size(); i += 4)
            got += char(p.bgra[i]);
        EXPECT_EQ(p.width, c.width) << c.orientation;
        EXPECT_EQ(got, c.rows) << c.orientation;
    }
}

} // namespace

namespace {

using namespace imgkit::testpictures;

TEST(ImageKit, MetafileRasterisesAtItsFrameSize) {
    const Bytes wmf = Metafile(200, 100, 50, 25, 150, 75, 0x000000FF); // red
    imgkit::Picture picture;
    std::string error;
    ASSERT_TRUE(imgkit::Decode(wmf.data(), wmf.size(), 0, picture, &error)) << error;
    EXPECT_EQ(picture.format, imgkit::kFormatWmf);
    EXPECT_EQ(picture.width, 200);
    EXPECT_EQ(picture.height, 100);
    const std::uint8_t* inside = &picture.bgra[(50 * 200 + 100) * 4];
    EXPECT_EQ(Bytes(inside, inside + 4), Be({0, 0, 255, 255}));
    const std::uint8_t* outside = &picture.bgra[(5 * 200 + 5) * 4];
    EXPECT_EQ(Bytes(outside, outside + 4), Be({255, 255, 255, 255})); // white paper
}

TEST(ImageKit, LinearDngDecodesAsCameraRaw) {
    const Bytes dng = LinearDng(64, 48);
    for (int format : {imgkit::kFormatRaw, imgkit::kFormatUnknown}) {
        imgkit::Picture picture;
        std::string error;
        ASSERT_TRUE(imgkit::Decode(dng.data(), dng.size(), format, picture, &error)) << error;
        EXPECT_EQ(picture.format, imgkit::kFormatRaw);
        EXPECT_EQ(picture.width, 64);
        EXPECT_EQ(picture.height, 48);
        // Red rises to the right, green downwards.
        const auto at = [&](int x, int y) { return &picture.bgra[(std::size_t(y) * 64 + x) * 4]; };
        EXPECT_GT(at(63, 24)[2], at(0, 24)[2] + 100);
        EXPECT_GT(at(32, 47)[1], at(32, 0)[1] + 100);
    }
}

TEST(ImageKit, CapsRefuseMetafilesAndRawBeforeDrawing) {
    const Bytes wmf = Metafile(200, 100, 50, 25, 150, 75, 0x000000FF);
    const Bytes dng = LinearDng(64, 48);
    imgkit::Picture picture;
    EXPECT_FALSE(imgkit::Decode(wmf.data(), wmf.size(), 0, picture, nullptr, 200 * 100 - 1));
    EXPECT_FALSE(
        imgkit::Decode(dng.data(), dng.size(), imgkit::kFormatRaw, picture, nullptr, 64 * 48 - 1));
    EXPECT_TRUE(picture.bgra.empty());
}

// Headers that declare pictures far beyond the cap, with a few bytes of data: each decoder must
// refuse before it allocates (a 65535 × 65535 picture would take 16 GiB).
TEST(ImageKit, HugeDeclaredSizesFailBeforeAllocating) {
    auto with = [](Bytes header, std::size_t padTo) {
        header.resize(std::max(header.size(), padTo), 0);
        return header;
    };
    Bytes tga = with({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 24, 0x20}, 64);
    Bytes pcx = with({0x0A, 5, 1, 8, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 128);
    pcx[65] = 3, pcx[66] = 0xFF, pcx[67] = 0xFF;
    const std::string pnmText = "P6\n60000 60000\n255\n";
    const std::string pgxText = "PG ML + 8 60000 60000\n";
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0};
    gif.insert(gif.end(), 6, 0); // two-colour table
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    Bytes bmp = {'B', 'M', 0, 0,    0,    0, 0, 0,    0,    0, 54, 0, 0, 0,  40,
                 0,   0,   0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0,  1, 0, 24, 0};
    bmp.resize(64, 0);
    Bytes ico = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 22, 0, 0, 0};
    ico.insert(ico.end(), bmp.begin() + 14, bmp.end());
    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0};
    for (const auto& [tag, value] : std::initializer_list<std::pair<int, int>>{
             {256, 0xFFFF}, {257, 0xFFFF}, {262, 2}, {273, 80}, {279, 16}}) // LONG values
        tiff.insert(tiff.end(), {std::uint8_t(tag), std::uint8_t(tag >> 8), 4, 0, 1, 0, 0, 0,
                                 std::uint8_t(value), std::uint8_t(value >> 8), 0, 0});
    tiff.resize(100, 0);
    Bytes jbig = {0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 128, 8, 0, 3, 0};
    jbig.resize(40, 0);
    const struct {
        const char* name;
        Bytes bytes;
        int format;
    } cases[] = {
        {"tga", tga, imgkit::kFormatTga},
        {"pcx", pcx, imgkit::kFormatPcx},
        {"wbmp", with({0, 0, 0x83, 0xFF, 0x7F, 0x83, 0xFF, 0x7F}, 64), imgkit::kFormatWbmp},
        {"pnm", with(Bytes(pnmText.begin(), pnmText.end()), 64), 0},
        {"pgx", with(Bytes(pgxText.begin(), pgxText.end()), 64), 0},
        {"sun",
         with({0x59, 0xA6, 0x6A, 0x95, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF,
               0,    0,    0,    24,   0, 0, 0,    0,    0, 0, 0,    1},
              64),
         0},
        {"gif", gif, 0},
        {"bmp", bmp, 0},
        {"ico", ico, imgkit::kFormatIco},
        {"tiff", tiff, 0},
        {"jbig", jbig, imgkit::kFormatJbig},
    };
    for (const auto& c : cases) {
        imgkit::Picture picture;
        std::string error;
        EXPECT_FALSE(imgkit::Decode(c.bytes.data(), c.bytes.size(), c.format, picture, &error))
            << c.name;
        EXPECT_NE(error.find("pixels"), std::string::npos) << c.name << ": " << error;
    }
}

// Sizes under the cap whose compressed data cannot fill them (8000 × 8000 from 200 bytes) fail
// before the pixels are allocated.
TEST(ImageKit, RunLengthDataTooShortForItsSizeFails) {
    Bytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x1F, 0x40, 0x1F, 24, 0x20};
    Bytes pcx = {0x0A, 5, 1, 8, 0, 0, 0, 0, 0x3F, 0x1F, 0x3F, 0x1F};
    pcx.resize(128, 0);
    pcx[65] = 3, pcx[66] = 0x40, pcx[67] = 0x1F;
    Bytes sun = {0x59, 0xA6, 0x6A, 0x95, 0, 0, 0x1F, 0x40, 0, 0, 0x1F, 0x40, 0, 0, 0, 24,
                 0,    0,    0,    0,    0, 0, 0,    2,    0, 0, 0,    0,    0, 0, 0, 0};
    for (Bytes* file : {&tga, &pcx, &sun}) {
        for (int i = 0; i < 100; ++i) // runs of the longest kind
            file->insert(file->end(), {0xFF, 0x80, 0xFF});
        imgkit::Picture picture;
        std::string error;
        EXPECT_FALSE(imgkit::Decode(file->data(), file->size(), 0, picture, &error));
        EXPECT_NE(error.find("too short for its size"), std::string::npos) << error;
    }
}

TEST(ImageKit, CodesWithoutDecoderFailLikeUnknownKinds) {
    const Bytes png = EncodePng(Gradient(2, 2), 2, 2);
    for (int format : {int(imgkit::kFormatSka), int(imgkit::kFormatSvg), 17, 20, -1}) {
        imgkit::Picture picture;
        std::string error;
        EXPECT_FALSE(imgkit::Decode(png.data(), png.size(), format, picture, &error)) << format;
        EXPECT_EQ(error, "format not supported") << format;
    }
}

} // namespace
