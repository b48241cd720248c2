/*
 * Checks imgkit's decoders, encoders and orientation code on pictures built in memory, without any
 * outside program. Small builders put headers and pixel bytes together, a test passes them to
 * Decode with a format code or 0 for detection, and then looks at the picture or at the error
 * text. A large part concerns refusals: damaged files, sizes above the pixel cap, and sizes that
 * the data present cannot fill. Those tests match words of the error text, so rewording a message
 * in the decoders can break them. The tests share only the builders and keep no state between
 * them.
 */
#include "platform/imagekit/ImageKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>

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
            // The widest gradient used here is 8 pixels, so alpha stays between 248 and 255. No
            // pixel is fully transparent, which matters because a lossless encoder may drop the
            // colour of invisible pixels and the exact comparisons would then fail.
            px[0] = std::uint8_t(x), px[1] = std::uint8_t(y), px[2] = 7,
            px[3] = std::uint8_t(255 - x);
        }
    return p;
}

// Writes the PNG with libpng directly, so decoding tests that use it do not depend on imgkit's own
// encoder. This is the simplified libpng interface, which needs the version field set and the rest
// of the structure zeroed before use.
Bytes EncodePng(const Bytes& bgra, int w, int h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w, image.height = h, image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With no output buffer, libpng only reports the bytes needed in size; the second call writes
    // into a vector of that length. The row step counts 8-bit components, so w * 4.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), w * 4, nullptr));
    Bytes out(size);
    EXPECT_TRUE(
        png_image_write_to_memory(&image, out.data(), &size, 0, bgra.data(), w * 4, nullptr));
    return out;
}

// Takes ints so that character and number literals can be mixed without narrowing errors; each
// value is cut to its low byte.
Bytes Be(std::initializer_list<int> v) {
    return Bytes(v.begin(), v.end());
}

// A big-endian TIFF block with one directory entry (tag, type, count, value).
Bytes Tiff(bool big, unsigned tag, unsigned type, unsigned count, unsigned value) {
    // For tag 274 (0x0112) this appends 01 12 in big-endian order and 12 01 in little-endian
    // order.
    auto u16 = [&](Bytes& b, unsigned v) {
        if (big)
            b.push_back(std::uint8_t(v >> 8)), b.push_back(std::uint8_t(v));
        else
            b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8));
    };
    // The halves must follow the same order as the bytes within them, or the number would be mixed
    // up: 8 becomes 00 00 00 08 or 08 00 00 00.
    auto u32 = [&](Bytes& b, unsigned v) {
        if (big)
            u16(b, v >> 16), u16(b, v & 0xFFFF);
        else
            u16(b, v & 0xFFFF), u16(b, v >> 16);
    };
    Bytes b = big ? Be({'M', 'M'}) : Be({'I', 'I'});
    // The commas run left to right, so this is the file order: mark 42, directory offset 8 (right
    // after the header), one entry, and a next-directory offset of 0; 26 bytes in all. The value
    // is two bytes followed by two zero bytes, which suits a SHORT in either order but a LONG only
    // in little-endian, so the LONG case in the table below uses that order.
    u16(b, 42), u32(b, 8), u16(b, 1), u16(b, tag), u16(b, type), u32(b, count), u16(b, value),
        u16(b, 0), u32(b, 0);
    return b;
}

// PNG is lossless, so the whole buffer must match, half transparent pixels included: a decoder
// that premultiplied the colours would fail here.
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
    // The row step is 6 * 4 = 24 bytes. libwebp returns 0 on failure; otherwise it allocates the
    // output, which has to go back through WebPFree, hence the copy into a vector first.
    const std::size_t n = WebPEncodeLosslessBGRA(pixels.data(), 6, 4, 24, &encoded);
    ASSERT_GT(n, 0u);
    const Bytes webp(encoded, encoded + n);
    WebPFree(encoded);
    int w = 0, h = 0;
    EXPECT_TRUE(imgkit::GetWebPSize(webp.data(), webp.size(), w, h));
    // Checks both sides in one number: 6 * 10 + 4.
    EXPECT_EQ(w * 10 + h, 64);
    imgkit::Picture picture;
    ASSERT_TRUE(imgkit::Decode(webp.data(), webp.size(), 0, picture));
    EXPECT_EQ(picture.format, imgkit::kFormatWebP);
    EXPECT_EQ(picture.bgra, pixels);
}

TEST(ImageKit, JpegEncodesAndDecodesBack) {
    Bytes pixels(16 * 8 * 4, 0);
    // A flat colour has no detail for the encoder to lose, which is why a margin of 4 is enough at
    // quality 70.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        pixels[i + 2] = 200, pixels[i + 3] = 255; // red
    Bytes jpeg;
    ASSERT_TRUE(imgkit::EncodeJpeg(pixels.data(), 16, 8, 64, 70, jpeg));
    imgkit::Picture picture;
    ASSERT_TRUE(imgkit::Decode(jpeg.data(), jpeg.size(), 0, picture));
    EXPECT_EQ(picture.format, imgkit::kFormatJpeg);
    EXPECT_EQ(picture.width, 16);
    EXPECT_NEAR(picture.bgra[2], 200, 4);
    // JPEG stores no alpha, so the decoder has to fill in 255.
    EXPECT_EQ(picture.bgra[3], 255);
}

TEST(ImageKit, BmpBottomUp24BitDecodes) {
    // 2×2, 24-bit, rows padded to 8 bytes; bottom row first.
    Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                 0,   0,   0, 2, 0, 0, 0, 2, 0, 0, 0,  1, 0, 24, 0};
    // The bytes listed above end just after the bit depth. The zeros fill the header up to 54 and
    // also mean no compression and no palette.
    bmp.resize(54, 0);
    const Bytes rows = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    bmp.insert(bmp.end(), rows.begin(), rows.end());
    imgkit::Picture picture;
    ASSERT_TRUE(imgkit::Decode(bmp.data(), bmp.size(), 0, picture));
    // The file's second row comes first in the result. B, G, R keep their order, the two padding
    // bytes of each row vanish and alpha becomes 255.
    EXPECT_EQ(picture.bgra, Be({7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}));
}

// Catches decoders that allocate what a header declares or read past the data.
TEST(ImageKit, BadInputsFailWithoutAllocating) {
    const Bytes png = EncodePng(Gradient(4, 4), 4, 4);
    Bytes huge = png;
    // IHDR width and height = 30000 (CRC left wrong: libpng checks size before the CRC matters).
    for (int i : {16, 20}) {
        // 0x7530 is 30000. Width starts at byte 16, after the 8-byte signature, the chunk length
        // and the chunk type; height follows at 20. Together they declare 900 million pixels.
        huge[i] = 0, huge[i + 1] = 0, huge[i + 2] = 0x75, huge[i + 3] = 0x30;
    }
    Bytes jpeg;
    ASSERT_TRUE(imgkit::EncodeJpeg(Gradient(8, 8).data(), 8, 8, 32, 70, jpeg));
    // Cases differ in where decoding must stop: no data at all, a cut just after the PNG header
    // chunk, a declared size, a named format that does not fit the bytes, and no recognisable
    // kind.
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
        // The header declares 65535 × 2 pixels at 24 bits, so one row alone needs 196,608 bytes.
        // Padding to 60 completes the 54-byte header and leaves only 6 bytes of pixels.
        if (std::string(c.name) == "bmp rows missing")
            data.resize(60, 0);
        imgkit::Picture picture;
        std::string error;
        // The PNG named as WebP must fail too: a named format is binding and detection must not
        // step in.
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
    // Moves the directory offset from 8 to 4, into the header itself.
    lowOffset[4] = 4;
    Bytes pastEnd = Tiff(false, 274, 3, 1, 6);
    // Cuts 26 bytes to 20. The entry runs from byte 10 to 22, so it now ends outside the data
    // although the directory's count is still readable.
    pastEnd.resize(pastEnd.size() - 6);
    // Orientation is tag 274 with a value from 1 to 8, stored as type 3 (SHORT) or 4 (LONG). The
    // refused cases each break one of these rules or the block's structure. The short prefix
    // leaves four bytes after "Exif", fewer than the eight a TIFF header needs.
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
        // The value is compared only when one is expected; what a failed call leaves in it is not
        // tested.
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
        // The letter goes into B and the other channels stay constant, so reading every fourth
        // byte later gives the order of the pixels as text.
        for (std::uint8_t v : {'a', 'b', 'c', 'd', 'e', 'f'})
            p.bgra.insert(p.bgra.end(), {v, 0, 0, 255});
        return p;
    };
    // Rows are the expected letters read from the top left. For 6, a clockwise quarter turn, the
    // left column read upwards (d, a) becomes the top row, then e b and f c: "daebfc".
    // Orientations 5 to 8 swap the sides, so the width becomes 2.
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
        // Height needs no check of its own here: six letters at the right width leave only one
        // possible number of rows.
        EXPECT_EQ(p.width, c.width) << c.orientation;
        EXPECT_EQ(got, c.rows) << c.orientation;
    }
}

} // namespace

namespace {

using namespace imgkit::testpictures;

TEST(ImageKit, MetafileRasterisesAtItsFrameSize) {
    // A 200 × 100 frame with a rectangle from (50, 25) to (150, 75). Metafile colours keep red in
    // the lowest byte, so 0x000000FF is pure red.
    const Bytes wmf = Metafile(200, 100, 50, 25, 150, 75, 0x000000FF); // red
    imgkit::Picture picture;
    std::string error;
    ASSERT_TRUE(imgkit::Decode(wmf.data(), wmf.size(), 0, picture, &error)) << error;
    EXPECT_EQ(picture.format, imgkit::kFormatWmf);
    EXPECT_EQ(picture.width, 200);
    EXPECT_EQ(picture.height, 100);
    // Pixel (100, 50), the middle of the rectangle. Red is the third byte in BGRA, hence 0, 0,
    // 255, 255.
    const std::uint8_t* inside = &picture.bgra[(50 * 200 + 100) * 4];
    EXPECT_EQ(Bytes(inside, inside + 4), Be({0, 0, 255, 255}));
    const std::uint8_t* outside = &picture.bgra[(5 * 200 + 5) * 4];
    EXPECT_EQ(Bytes(outside, outside + 4), Be({255, 255, 255, 255})); // white paper
}

TEST(ImageKit, LinearDngDecodesAsCameraRaw) {
    const Bytes dng = LinearDng(64, 48);
    // Named or left open, the file must come out as camera raw. A DNG is built on TIFF, so
    // detection has to tell it from an ordinary TIFF.
    for (int format : {imgkit::kFormatRaw, imgkit::kFormatUnknown}) {
        imgkit::Picture picture;
        std::string error;
        ASSERT_TRUE(imgkit::Decode(dng.data(), dng.size(), format, picture, &error)) << error;
        EXPECT_EQ(picture.format, imgkit::kFormatRaw);
        EXPECT_EQ(picture.width, 64);
        EXPECT_EQ(picture.height, 48);
        // Red rises to the right, green downwards.
        const auto at = [&](int x, int y) { return &picture.bgra[(std::size_t(y) * 64 + x) * 4]; };
        // Developing a raw picture changes absolute levels, so only the direction and a rise of
        // more than 100 are asked for. Index 2 is red, index 1 green.
        EXPECT_GT(at(63, 24)[2], at(0, 24)[2] + 100);
        EXPECT_GT(at(32, 47)[1], at(32, 0)[1] + 100);
    }
}

TEST(ImageKit, CapsRefuseMetafilesAndRawBeforeDrawing) {
    const Bytes wmf = Metafile(200, 100, 50, 25, 150, 75, 0x000000FF);
    const Bytes dng = LinearDng(64, 48);
    imgkit::Picture picture;
    // Limits of 19,999 and 3,071 are each one pixel below what the file declares.
    EXPECT_FALSE(imgkit::Decode(wmf.data(), wmf.size(), 0, picture, nullptr, 200 * 100 - 1));
    EXPECT_FALSE(
        imgkit::Decode(dng.data(), dng.size(), imgkit::kFormatRaw, picture, nullptr, 64 * 48 - 1));
    // One picture served both calls, so this shows that neither left pixels behind.
    EXPECT_TRUE(picture.bgra.empty());
}

// Headers that declare pictures far beyond the cap, with a few bytes of data: each decoder must
// refuse before it allocates (a 65535 × 65535 picture would take 16 GiB).
TEST(ImageKit, HugeDeclaredSizesFailBeforeAllocating) {
    // Pads with zeros and never shortens: a header already longer than padTo stays whole.
    auto with = [](Bytes header, std::size_t padTo) {
        header.resize(std::max(header.size(), padTo), 0);
        return header;
    };
    // Type 2 is uncompressed true colour; the two sizes are 65535 each, followed by 24 bits a
    // pixel and the flag for rows stored from the top.
    Bytes tga = with({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 24, 0x20}, 64);
    Bytes pcx = with({0x0A, 5, 1, 8, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 128);
    // Three planes of 65535 bytes a line. The header gives the last column and row, not the size,
    // so 0xFFFF counted from 0 declares 65536.
    pcx[65] = 3, pcx[66] = 0xFF, pcx[67] = 0xFF;
    // 60000 * 60000 is 3.6 billion, beyond a signed 32-bit product; a size check done in int would
    // overflow here.
    const std::string pnmText = "P6\n60000 60000\n255\n";
    const std::string pgxText = "PG ML + 8 60000 60000\n";
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0};
    gif.insert(gif.end(), 6, 0); // two-colour table
    // The image block repeats the full canvas size, then holds two bytes of LZW data, the end of
    // the data and the end of the file.
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    Bytes bmp = {'B', 'M', 0, 0,    0,    0, 0, 0,    0,    0, 54, 0, 0, 0,  40,
                 0,   0,   0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0,  1, 0, 24, 0};
    bmp.resize(64, 0);
    Bytes ico = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0, 40, 0, 0, 0, 22, 0, 0, 0};
    // An icon stores its bitmap without the 14-byte file header, so the copy starts at byte 14.
    // The directory's own size bytes are 0, which means 256, so the huge size is found only in the
    // bitmap header.
    ico.insert(ico.end(), bmp.begin() + 14, bmp.end());
    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 5, 0};
    // Width, height, RGB, and one strip of 16 bytes at offset 80. Five entries of 12 bytes from
    // byte 10, plus the next-directory offset, end at 74, so the strip does not overlap them.
    for (const auto& [tag, value] : std::initializer_list<std::pair<int, int>>{
             {256, 0xFFFF}, {257, 0xFFFF}, {262, 2}, {273, 80}, {279, 16}}) // LONG values
        tiff.insert(tiff.end(), {std::uint8_t(tag), std::uint8_t(tag >> 8), 4, 0, 1, 0, 0, 0,
                                 std::uint8_t(value), std::uint8_t(value >> 8), 0, 0});
    tiff.resize(100, 0);
    // Width and height are big-endian 32-bit numbers from byte 4; 00 01 00 00 is 65536 for each.
    Bytes jbig = {0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 128, 8, 0, 3, 0};
    jbig.resize(40, 0);
    // WBMP sizes are stored seven bits a byte, the top bit meaning that more follow: 0x83 0xFF
    // 0x7F is 3 * 16384 + 127 * 128 + 127 = 65535.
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
        // The message must speak of pixels. These files are broken in other ways too, and without
        // this check a refusal for missing data would pass as a refusal for size.
        EXPECT_NE(error.find("pixels"), std::string::npos) << c.name << ": " << error;
    }
}

// Sizes under the cap whose compressed data cannot fill them (8000 × 8000 from 200 bytes) fail
// before the pixels are allocated.
TEST(ImageKit, RunLengthDataTooShortForItsSizeFails) {
    // 0x40 0x1F is 8000 in little-endian order, and type 10 is run-length true colour.
    Bytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x1F, 0x40, 0x1F, 24, 0x20};
    Bytes pcx = {0x0A, 5, 1, 8, 0, 0, 0, 0, 0x3F, 0x1F, 0x3F, 0x1F};
    pcx.resize(128, 0);
    // The last column 0x1F3F is 7999, so the width is 8000, and each of the three planes has 8000
    // bytes a line.
    pcx[65] = 3, pcx[66] = 0x40, pcx[67] = 0x1F;
    Bytes sun = {0x59, 0xA6, 0x6A, 0x95, 0, 0, 0x1F, 0x40, 0, 0, 0x1F, 0x40, 0, 0, 0, 24,
                 0,    0,    0,    0,    0, 0, 0,    2,    0, 0, 0,    0,    0, 0, 0, 0};
    for (Bytes* file : {&tga, &pcx, &sun}) {
        // Adds 300 bytes. A TGA run makes at most 128 pixels from four bytes, so they can code no
        // more than 9,600 of the 64 million pixels declared. Sun runs reach 256 bytes from three,
        // still far below the 192 million needed.
        for (int i = 0; i < 100; ++i) // runs of the longest kind
            file->insert(file->end(), {0xFF, 0x80, 0xFF});
        imgkit::Picture picture;
        std::string error;
        EXPECT_FALSE(imgkit::Decode(file->data(), file->size(), 0, picture, &error));
        // The size itself is under the cap, so the refusal has to come from comparing it with the
        // length of the data.
        EXPECT_NE(error.find("too short for its size"), std::string::npos) << error;
    }
}

TEST(ImageKit, CodesWithoutDecoderFailLikeUnknownKinds) {
    const Bytes png = EncodePng(Gradient(2, 2), 2, 2);
    // The data is a valid PNG, so a success would mean that Decode ignored the code it was given.
    // The message must be the same for codes that have a name and for plain numbers such as 17 or
    // -1.
    for (int format : {int(imgkit::kFormatSka), int(imgkit::kFormatSvg), 17, 20, -1}) {
        imgkit::Picture picture;
        std::string error;
        EXPECT_FALSE(imgkit::Decode(png.data(), png.size(), format, picture, &error)) << format;
        EXPECT_EQ(error, "format not supported") << format;
    }
}

} // namespace

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 2 × 2 TGA of the image type (1 mapped, 2 true colour, 3 grey; +8 run-length), depth and
// colour map (entries of mapBits), with exactly the pixel bytes the depth declares.
Bytes Tga(int type, int bpp, int mapEntries = 0, int mapBits = 0) {
    Bytes b = {0,
               std::uint8_t(mapEntries ? 1 : 0),
               std::uint8_t(type),
               0,
               0,
               std::uint8_t(mapEntries),
               0,
               std::uint8_t(mapBits),
               0,
               0,
               0,
               0,
               2,
               0,
               2,
               0,
               std::uint8_t(bpp),
               0x20};
    // Entry sizes round up to whole bytes: 4 entries of 15 bits take 4 * 2 = 8 bytes.
    b.insert(b.end(), std::size_t(mapEntries) * ((mapBits + 7) / 8), 0x40);
    // Four pixels, again rounded up: 15 bits give 8 bytes, 24 bits give 12. In mapped pictures
    // 0x11 is index 17, beyond the four map entries, and those cases still expect a picture, so
    // the decoder must cope with indexes outside the map.
    b.insert(b.end(), std::size_t(4) * ((bpp + 7) / 8), 0x11);
    return b;
}

// A 2 × 2 BMP of the depth, compression and colour count, with the bytes its rows declare.
Bytes Bmp(int bpp, int compression = 0, int colours = 0) {
    // Rows are padded to four bytes: 2 pixels of 24 bits are 48 bits, (48 + 31) / 32 * 4 = 8
    // bytes.
    const std::size_t stride = (std::size_t(2) * unsigned(bpp) + 31) / 32 * 4;
    // Four bytes an entry. A colour count of 0 means the full table, 256 entries or 1,024 bytes at
    // 8 bits; a count of 3 at 4 bits gives 12 bytes.
    const std::size_t palette = bpp <= 8 ? std::size_t(colours ? colours : 1 << bpp) * 4 : 0;
    // Compression 3 puts three 32-bit channel masks between header and pixels.
    const std::size_t masks = compression == 3 ? 12 : 0;
    // 54 is the 14-byte file header plus the 40-byte information header. The pixel offset must
    // count all that follows them, or the decoder would read masks or palette as pixels.
    const std::uint32_t offset = std::uint32_t(54 + masks + palette);
    Bytes b = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
    imgkit::testpictures::PutLe32(b, offset);
    imgkit::testpictures::PutLe32(b, 40);
    imgkit::testpictures::PutLe32(b, 2);
    imgkit::testpictures::PutLe32(b, 2);
    imgkit::testpictures::PutLe16(b, 1);
    imgkit::testpictures::PutLe16(b, unsigned(bpp));
    imgkit::testpictures::PutLe32(b, std::uint32_t(compression));
    // Image size and the two resolutions, all left at 0. They have to be written so that the
    // colour count lands in its own field.
    for (int i = 0; i < 3; ++i)
        imgkit::testpictures::PutLe32(b, 0);
    imgkit::testpictures::PutLe32(b, std::uint32_t(colours));
    imgkit::testpictures::PutLe32(b, 0);
    // Masks for 5 bits of red, 6 of green and 5 of blue, written only when the compression asks
    // for them.
    for (std::uint32_t m : {0xF800u, 0x07E0u, 0x001Fu})
        if (masks)
            imgkit::testpictures::PutLe32(b, m);
    b.insert(b.end(), palette, 0x22);
    // At 4 bits 0x33 is index 3 twice, so the case with three colours points one past its last
    // entry (2) and must still decode.
    b.insert(b.end(), stride * 2, 0x33);
    return b;
}

// An icon holding the bitmap of a BMP (its rows, then a 1-bit mask) at twice its height.
Bytes Ico(int bpp) {
    Bytes dib = Bmp(bpp);
    // Removes the file header, which icons do not have; the information header is now at byte 0
    // and its height at byte 8.
    dib.erase(dib.begin(), dib.begin() + 14);
    dib[8] = 4; // the colour rows and the mask rows
    // The 1-bit mask has two rows, each padded to four bytes. Zero bits mark pixels that are
    // shown.
    dib.insert(dib.end(), 8, 0);
    Bytes b = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, std::uint8_t(bpp), 0};
    imgkit::testpictures::PutLe32(b, std::uint32_t(dib.size()));
    // The bitmap starts at 22, after the 6-byte icon header and one 16-byte directory entry.
    imgkit::testpictures::PutLe32(b, 22);
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

// A 2 × 2 PCX of the depth and planes, its lines uncompressed (bytes below 0xC0).
Bytes Pcx(int bpp, int planes) {
    Bytes b(128, 0);
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = std::uint8_t(bpp);
    b[8] = 1, b[10] = 1; // x and y from 0 to 1
    b[65] = std::uint8_t(planes);
    // PCX lines have an even number of bytes: 2 pixels of 1, 4 or 8 bits all take 2 bytes a plane,
    // 16 bits take 4.
    const unsigned lineBytes = (2u * unsigned(bpp) + 15) / 16 * 2;
    b[66] = std::uint8_t(lineBytes);
    // Every plane has its own line in each of the two rows, so 8 bits with 3 planes makes 2 * 3 *
    // 2 = 12 bytes.
    b.insert(b.end(), std::size_t(lineBytes) * unsigned(planes) * 2, 0x05);
    // One plane of 8 bits holds palette indexes, and the 256-colour table stands at the end of the
    // file: the marker 12, then 256 * 3 = 768 bytes.
    if (bpp == 8 && planes == 1) {
        b.push_back(12);
        b.insert(b.end(), 768, 0x66);
    }
    return b;
}

// A 2 × 2 Sun raster of the depth with exactly the rows it declares.
Bytes Ras(int depth) {
    Bytes b;
    // Eight big-endian words: the file mark, width, height, depth, a data length of 0, type 1 and
    // no colour map.
    for (std::uint32_t v : {0x59A66A95u, 2u, 2u, std::uint32_t(depth), 0u, 1u, 0u, 0u})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(std::uint8_t(v >> s));
    // Rows round up to 16 bits: 2 pixels at 24 bits give (48 + 15) / 16 * 2 = 6 bytes, and the
    // last factor counts the two rows.
    b.insert(b.end(), (std::size_t(2) * unsigned(depth) + 15) / 16 * 2 * 2, 0x44);
    return b;
}

// The caller works out dataBytes from the header: a 16-bit PGM of 2 × 2 needs 4 * 2 = 8, a PBM one
// byte for each row.
Bytes Text(const std::string& header, std::size_t dataBytes) {
    Bytes b(header.begin(), header.end());
    b.insert(b.end(), dataBytes, 0x30);
    return b;
}

// Every small-raster decoder reads exactly the bytes its declared depth gives a pixel. Each
// picture below ends where its rows end, so a decoder that reads more (a true-colour TGA of 8
// bits a pixel read three bytes for each) reads past the buffer, which the asan preset reports.
// Depths a format does not define are refused with a reason, the others decode.
TEST(ImageKit, SmallRastersReadOnlyTheBytesTheirDepthDeclares) {
    struct Case {
        const char* name;
        Bytes bytes;
        int format;
        bool decodes;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"tga true 8",         Tga(2, 8),         imgkit::kFormatTga, false},
        {"tga true 1",         Tga(2, 1),         imgkit::kFormatTga, false},
        {"tga true 12",        Tga(2, 12),        imgkit::kFormatTga, false},
        {"tga true rle 8",     Tga(10, 8),        imgkit::kFormatTga, false},
        {"tga true 15",        Tga(2, 15),        imgkit::kFormatTga, true},
        {"tga true 16",        Tga(2, 16),        imgkit::kFormatTga, true},
        {"tga true 24",        Tga(2, 24),        imgkit::kFormatTga, true},
        {"tga true 32",        Tga(2, 32),        imgkit::kFormatTga, true},
        {"tga grey 8",         Tga(3, 8),         imgkit::kFormatTga, true},
        {"tga grey 16",        Tga(3, 16),        imgkit::kFormatTga, true},
        {"tga grey 24",        Tga(3, 24),        imgkit::kFormatTga, false},
        {"tga mapped 8 of 15", Tga(1, 8, 4, 15),  imgkit::kFormatTga, true},
        {"tga mapped 8 of 24", Tga(1, 8, 4, 24),  imgkit::kFormatTga, true},
        {"tga mapped 16 of 32",Tga(1, 16, 4, 32), imgkit::kFormatTga, true},
        {"tga mapped 24",      Tga(1, 24, 4, 24), imgkit::kFormatTga, false},
        {"bmp 1",              Bmp(1),            0,                  true},
        {"bmp 2",              Bmp(2),            0,                  false},
        {"bmp 4 of 3 colours", Bmp(4, 0, 3),      0,                  true},
        {"bmp 8",              Bmp(8),            0,                  true},
        {"bmp 16",             Bmp(16),           0,                  true},
        {"bmp 16 fields",      Bmp(16, 3),        0,                  true},
        {"bmp 24",             Bmp(24),           0,                  true},
        {"bmp 24 fields",      Bmp(24, 3),        0,                  false},
        {"bmp 32",             Bmp(32),           0,                  true},
        {"bmp 64",             Bmp(64),           0,                  false},
        {"ico 4",              Ico(4),            imgkit::kFormatIco, true},
        {"ico 32",             Ico(32),           imgkit::kFormatIco, true},
        {"ico 3",              Ico(3),            imgkit::kFormatIco, false},
        {"pcx 1 x 1",          Pcx(1, 1),         imgkit::kFormatPcx, true},
        {"pcx 1 x 4",          Pcx(1, 4),         imgkit::kFormatPcx, true},
        {"pcx 4 x 1",          Pcx(4, 1),         imgkit::kFormatPcx, true},
        {"pcx 8 x 1",          Pcx(8, 1),         imgkit::kFormatPcx, true},
        {"pcx 8 x 3",          Pcx(8, 3),         imgkit::kFormatPcx, true},
        {"pcx 8 x 4",          Pcx(8, 4),         imgkit::kFormatPcx, true},
        {"pcx 8 x 2",          Pcx(8, 2),         imgkit::kFormatPcx, false},
        {"pcx 4 x 3",          Pcx(4, 3),         imgkit::kFormatPcx, false},
        {"pcx 16 x 1",         Pcx(16, 1),        imgkit::kFormatPcx, false},
        {"wbmp",               Bytes{0, 0, 2, 2, 0x80, 0x40}, imgkit::kFormatWbmp, true},
        {"wbmp type 1",        Bytes{1, 0, 2, 2, 0x80, 0x40}, imgkit::kFormatWbmp, false},
        {"pbm binary",         Text("P4\n2 2\n", 2),            0, true},
        {"pgm 16-bit",         Text("P5\n2 2\n65535\n", 8),     0, true},
        {"ppm",                Text("P6\n2 2\n255\n", 12),      0, true},
        {"pam 4",              Text("P7\nWIDTH 2\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nENDHDR\n", 16),
                               0, true},
        {"pam 5",              Text("P7\nWIDTH 2\nHEIGHT 2\nDEPTH 5\nMAXVAL 255\nENDHDR\n", 20),
                               0, false},
        {"sun 1",              Ras(1),            0,                  true},
        {"sun 8",              Ras(8),            0,                  true},
        {"sun 24",             Ras(24),           0,                  true},
        {"sun 32",             Ras(32),           0,                  true},
        {"sun 4",              Ras(4),            0,                  false},
        {"sun 16",             Ras(16),           0,                  false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A heap block of exactly the file's size: a read past its end is an overflow.
        const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.bytes.size()]);
        // The vector may own more memory than its size, and a small overrun inside that spare room
        // could go unnoticed; this block has none.
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        imgkit::Picture picture;
        std::string error;
        const bool ok = imgkit::Decode(exact.get(), c.bytes.size(), c.format, picture, &error);
        // Both directions count: a depth the table allows but the decoder refuses fails just like
        // one wrongly accepted.
        EXPECT_EQ(ok, c.decodes) << c.name << ": " << error;
        if (ok) {
            EXPECT_EQ(picture.width, 2) << c.name;
            EXPECT_EQ(picture.height, 2) << c.name;
        } else {
            EXPECT_FALSE(error.empty()) << c.name;
            EXPECT_TRUE(picture.bgra.empty()) << c.name;
        }
    }
    // The refusal of the depth that overflowed says what the format takes.
    const Bytes eight = Tga(2, 8);
    imgkit::Picture picture;
    std::string error;
    EXPECT_FALSE(imgkit::Decode(eight.data(), eight.size(), imgkit::kFormatTga, picture, &error));
    EXPECT_EQ(error, "TGA true colour takes 15, 16, 24 or 32 bits per pixel");
}

} // namespace

namespace {

// Overwrites bytes in place, highest first, and does not grow the vector, so at + bytes must lie
// inside it. With two bytes 16383 becomes 3F FF, and anything above 16 bits is dropped.
void PutBe(Bytes& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * (bytes - 1 - i)));
}

// Files of a few dozen bytes that declare a canvas just under the pixel cap (16384 × 16383):
// they took 1.8 GB and seconds each. What their data can code is far less, so each is refused
// before the pixels are allocated.
TEST(ImageKit, CanvasesTheirDataCannotFillAreRefusedBeforeAllocating) {
    // 268,419,072 pixels, which would take over 1 GB at four bytes each. Since this is under the
    // cap, only a look at the amount of data can refuse the files.
    const std::uint32_t w = 16384, h = 16383;
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x00, 0x40, 0xFF, 0x3F, 0x80, 0, 0};
    gif.insert(gif.end(), 6, 0); // two-colour table
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 0x00, 0x40, 0xFF, 0x3F, 0, 2, 2, 0x4C, 0x01, 0, 0x3B});
    // Guards the hand-written bytes: 13 of header, 6 of colour table, 16 for the picture and the
    // end mark.
    ASSERT_EQ(gif.size(), 35u);

    Bytes png = EncodePng(Gradient(1, 1), 1, 1);
    PutBe(png, 16, w, 4);
    PutBe(png, 20, h, 4);
    // The checksum covers the chunk type and its 13 data bytes, 17 from byte 12, so it is computed
    // after both sizes are in place. With a wrong one the file could be refused for the checksum
    // and the length test would not be reached.
    PutBe(png, 29, imgkit::testpictures::PngChunkCrc(png.data() + 12, 17), 4);

    Bytes jpeg;
    ASSERT_TRUE(imgkit::EncodeJpeg(Gradient(8, 8).data(), 8, 8, 32, 70, jpeg));
    // Starts behind the two-byte start mark. The bound keeps i + 8, the last byte of the width,
    // inside the file.
    for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) { // the frame header: height, then width
            // After the mark come two bytes of length and one of precision, which puts the height
            // at i + 5 and the width at i + 7. Only the sizes change; the coded data is still that
            // of an 8 × 8 picture.
            PutBe(jpeg, i + 5, h, 2);
            PutBe(jpeg, i + 7, w, 2);
            break;
        }

    Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 6, 0};
    // Grey at 8 bits, so the strip would need one byte a pixel, but it declares 16. Six entries
    // and the next-directory offset end at byte 86, the strip runs from 90 to 106.
    for (const auto& [tag, type, value] :
         std::initializer_list<std::tuple<int, int, std::uint32_t>>{
             {256, 4, w}, {257, 4, h}, {258, 3, 8}, {262, 3, 1}, {273, 4, 90}, {279, 4, 16}})
        tiff.insert(tiff.end(), {std::uint8_t(tag), std::uint8_t(tag >> 8), std::uint8_t(type), 0,
                                 1, 0, 0, 0, std::uint8_t(value), std::uint8_t(value >> 8),
                                 std::uint8_t(value >> 16), std::uint8_t(value >> 24)});
    tiff.resize(106, 0);

    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {{"gif", gif}, {"png", png}, {"jpeg", jpeg}, {"tiff", tiff}};
    for (const auto& c : cases) {
        imgkit::Picture picture;
        std::string error;
        EXPECT_FALSE(imgkit::Decode(c.bytes.data(), c.bytes.size(), 0, picture, &error)) << c.name;
        // This text tells the refusal for missing data from the one for a size above the cap.
        EXPECT_NE(error.find("too short for its size"), std::string::npos)
            << c.name << ": " << error;
        EXPECT_TRUE(picture.bgra.empty()) << c.name;
    }
}

// A metafile whose frame claims a huge size (here 12,000 × 8,000 pixels) is drawn at most
// 2^22 pixels large, keeping its shape, instead of a canvas of gigabytes.
TEST(ImageKit, MetafileOfAHugeFrameIsDrawnAtACappedSize) {
    const Bytes wmf = imgkit::testpictures::Metafile(12000, 8000, 0, 0, 6000, 4000, 0x000000FF);
    imgkit::Picture picture;
    std::string error;
    ASSERT_TRUE(imgkit::Decode(wmf.data(), wmf.size(), 0, picture, &error)) << error;
    // 2^22 is 4,194,304 pixels. At a shape of 3:2 that allows about 2508 × 1672 instead of the 96
    // million pixels of the frame. The product is taken in 64 bits so that an uncapped size could
    // not overflow it.
    EXPECT_LE(std::int64_t(picture.width) * picture.height, std::int64_t(1) << 22);
    EXPECT_NEAR(double(picture.width) / picture.height, 1.5, 0.01);
    // The lower bound catches a canvas shrunk much further than the limit requires.
    EXPECT_GT(picture.width, 2000);
    // The drawing scales with the canvas: red fills the top left quarter.
    const std::uint8_t* quarter =
        &picture.bgra[(std::size_t(picture.height / 4) * picture.width + picture.width / 4) * 4];
    EXPECT_EQ(Bytes(quarter, quarter + 4), Be({0, 0, 255, 255}));
}

} // namespace

namespace {

// Lossless WebP from our encoder decodes to the same pixels, from top-down and bottom-up memory
// (the bottom-up form must not come out flipped); a row step shorter than a row is refused.
TEST(ImageKit, LosslessWebpEncodingKeepsEveryPixel) {
    const Bytes pixels = Gradient(7, 5);
    Bytes webp;
    // The row step is 7 * 4 = 28 bytes.
    ASSERT_TRUE(imgkit::EncodeWebpLossless(pixels.data(), 7, 5, 28, webp));
    imgkit::Picture picture;
    ASSERT_TRUE(imgkit::Decode(webp.data(), webp.size(), 0, picture));
    EXPECT_EQ(picture.width, 7);
    EXPECT_EQ(picture.height, 5);
    EXPECT_EQ(picture.bgra, pixels);

    // Bottom-up memory is described by a pointer to its last row, here 4 * 28 = 112 bytes in, and
    // a negative step that walks back to the start. The encoder's first row is therefore row 4 of
    // the gradient.
    const std::uint8_t* lastRow = pixels.data() + 4 * 28;
    ASSERT_TRUE(imgkit::EncodeWebpLossless(lastRow, 7, 5, -28, webp));
    ASSERT_TRUE(imgkit::Decode(webp.data(), webp.size(), 0, picture));
    Bytes flipped;
    // Builds the expected picture by copying the rows from 4 down to 0, the order in which the
    // encoder was told to read them.
    for (int y = 4; y >= 0; --y)
        flipped.insert(flipped.end(), pixels.begin() + y * 28, pixels.begin() + (y + 1) * 28);
    EXPECT_EQ(picture.bgra, flipped);

    // A row of 7 pixels needs 28 bytes, so a step of 20 would make rows overlap.
    EXPECT_FALSE(imgkit::EncodeWebpLossless(pixels.data(), 7, 5, 20, webp));
    // The vector still held the file from the call before, so a refusal has to clear the output
    // rather than leave an old picture in it.
    EXPECT_TRUE(webp.empty());
    EXPECT_FALSE(imgkit::EncodeWebpLossless(nullptr, 7, 5, 28, webp));
    EXPECT_FALSE(imgkit::EncodeWebpLossless(pixels.data(), 0, 5, 28, webp));
}

} // namespace
