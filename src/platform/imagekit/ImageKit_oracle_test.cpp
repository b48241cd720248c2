// Pictures written by outside encoders (ImageMagick, OpenJPEG's tools, heif-enc) decode with the
// right format code, size and transparency, and the pixels equal what Pillow reads from the same
// file. Truncated and damaged copies of them fail cleanly.

#include "platform/imagekit/ImageKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "platform/imagekit/TestPictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qc::test::ReadFileBytes;
using qc::test::RunCommand;
using qc::test::TestRoot;

// The string's chars may be signed; copying them into unsigned bytes keeps each bit pattern, so a
// char of -1 comes out as 255.
Bytes ReadBytes(const std::filesystem::path& path) {
    const std::string s = ReadFileBytes(path);
    return Bytes(s.begin(), s.end());
}

// 24×16: B rises along x, G along y; the left columns are transparent, then half, then opaque.
Bytes SourcePixels(int w, int h) {
    Bytes p(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are tightly packed, 4 bytes a pixel, so for w = 24 the pixel (1, 2) starts at
            // (2 * 24 + 1) * 4 = 196.
            std::uint8_t* px = &p[(std::size_t(y) * w + x) * 4];
            // The steps fit the 24 × 16 size: the largest values are 23 * 10 = 230 and 15 * 15 =
            // 225. A picture wider than 26 or higher than 18 would wrap past 255 and stop being a
            // ramp.
            px[0] = std::uint8_t(x * 10), px[1] = std::uint8_t(y * 15), px[2] = 128;
            px[3] = x < 4 ? 0 : x < 8 ? 128 : 255;
        }
    return p;
}

// The cap checks below derive from these: 24 * 16 is 384 pixels, so a cap of 383 must refuse the
// picture.
constexpr int kWidth = 24, kHeight = 16;

// Fixture that turns one known picture into files of other encoders. SetUp writes the source PNG,
// Convert hands it to ImageMagick, and ExpectSameAsPillow compares what imgkit decoded with
// Pillow's reading of the same file. Each test starts from a freshly written source.
class ImageKitOracle : public ::testing::Test {
protected:
    void SetUp() override {
        QC_REQUIRE_TOOL("convert");
        Bytes png;
        // The pixel vector is a temporary; it lives until the whole call ends, so the pointer from
        // data() stays valid while the encoder reads it. The row step is 24 * 4 = 96 bytes.
        ASSERT_TRUE(imgkit::EncodePng(SourcePixels(kWidth, kHeight).data(), kWidth, kHeight,
                                      kWidth * 4, png));
        source = (TestRoot() / "source.png").string();
        qc::test::WriteFileBytes(source, std::string(png.begin(), png.end()));
    }
    // Converts the source with ImageMagick into the named file.
    std::string Convert(const std::string& name, std::vector<std::string> options = {}) {
        // ImageMagick chooses the output encoder from the extension of this name, so the extension
        // in a test's table decides which format is written.
        const std::string target = (TestRoot() / name).string();
        std::vector<std::string> argv = {"convert", source};
        // Options go between input and output because ImageMagick applies them in order to the
        // picture already read.
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(target);
        const auto result = RunCommand(argv);
        // A function that returns a value cannot use ASSERT, so a failed conversion is recorded
        // here and the caller goes on with the path; its own checks then fail as well.
        EXPECT_EQ(result.exitCode, 0) << name << ": " << result.err;
        return target;
    }
    // Pillow's reading of a file as RGBA rows; false when Pillow cannot read it.
    static bool PillowPixels(const std::string& path, int& w, int& h, Bytes& rgba) {
        // The reply is a text line "width height" followed by raw RGBA bytes. The flush matters:
        // the text layer has its own buffer, and without it the size line could arrive after the
        // pixels written straight to the binary layer.
        static const char* script = "import sys\n"
                                    "from PIL import Image\n"
                                    "im = Image.open(sys.argv[1]).convert('RGBA')\n"
                                    "sys.stdout.write('%d %d\\n' % im.size)\n"
                                    "sys.stdout.flush()\n"
                                    "sys.stdout.buffer.write(im.tobytes())\n";
        // With -c, Python puts the first extra argument in sys.argv[1], which is where the script
        // looks for the path.
        const auto result = RunCommand({"/usr/bin/python3", "-c", script, path});
        // Only the first newline ends the size line; later bytes equal to 10 are pixel data.
        const auto eol = result.out.find('\n');
        if (result.exitCode != 0 || eol == std::string::npos ||
            std::sscanf(result.out.c_str(), "%d %d", &w, &h) != 2)
            return false;
        rgba.assign(result.out.begin() + std::ptrdiff_t(eol) + 1, result.out.end());
        // A short or overlong reply counts as unreadable: "24 16" must be followed by exactly 24 *
        // 16 * 4 = 1536 bytes.
        return rgba.size() == std::size_t(w) * h * 4;
    }
    // Compares with Pillow: equal colours wherever either side is not fully transparent.
    static void ExpectSameAsPillow(const std::string& path, const imgkit::Picture& picture) {
        // The ASSERTs below leave this helper only, not the test that called it, so a table loop
        // goes on with its next file after a mismatch in size.
        int w = 0, h = 0;
        Bytes rgba;
        ASSERT_TRUE(PillowPixels(path, w, h, rgba)) << path;
        // Both sizes must match before the loop, because it uses one index for both pixel buffers.
        ASSERT_EQ(w, picture.width) << path;
        ASSERT_EQ(h, picture.height) << path;
        int differences = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            const std::uint8_t* ours = &picture.bgra[i];
            const std::uint8_t* theirs = &rgba[i];
            // Alpha has to match exactly. Where both alphas are 0 the colours may differ, since
            // encoders are free to store anything under invisible pixels. Indexes 0 and 2 are
            // crossed because our pixels are BGRA and Pillow's are RGBA.
            const bool same = ours[3] == theirs[3] &&
                              (ours[3] == 0 || (ours[0] == theirs[2] && ours[1] == theirs[1] &&
                                                ours[2] == theirs[0]));
            // Only the first three differing pixels are reported, so a wholly wrong picture gives
            // three messages instead of 384.
            if (!same && differences++ < 3)
                ADD_FAILURE() << path << ": pixel " << i / 4 << " ours BGRA " << int(ours[0]) << ","
                              << int(ours[1]) << "," << int(ours[2]) << "," << int(ours[3])
                              << " Pillow RGBA " << int(theirs[0]) << "," << int(theirs[1]) << ","
                              << int(theirs[2]) << "," << int(theirs[3]);
        }
    }
    // Path of the PNG written by SetUp; Convert and the heif-enc tests read it.
    std::string source;
};

// Looks at every fourth byte from index 3, the alphas. Half transparent counts too, and an empty
// picture gives false.
bool HasTransparency(const imgkit::Picture& picture) {
    for (std::size_t i = 3; i < picture.bgra.size(); i += 4)
        if (picture.bgra[i] != 255)
            return true;
    return false;
}

// Each row is converted, then decoded three times: with the format left open, with the format
// named, and with a cap that is too small.
TEST_F(ImageKitOracle, ImageMagickPicturesDecodeLikePillow) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        int format;
        // Expected both of the pixels and of the alpha flag in colorType, so a decoder that sets
        // one without the other fails.
        bool transparent;
        bool pillow; // Pillow reads the format
    } cases[] = {
        {"a.bmp", {}, imgkit::kFormatBmp, true, true},
        {"opaque.bmp", {"-alpha", "off", "-colors", "16"}, imgkit::kFormatBmp, false, true},
        {"a.gif", {}, imgkit::kFormatGif, true, true},
        {"a.jpg", {}, imgkit::kFormatJpeg, false, true},
        {"a.png", {}, imgkit::kFormatPng, true, true},
        {"a.ico", {}, imgkit::kFormatIco, true, true},
        {"a.tif", {}, imgkit::kFormatTiff, true, true},
        {"opaque.tif", {"-alpha", "off", "-compress", "lzw"}, imgkit::kFormatTiff, false, true},
        {"a.tga", {}, imgkit::kFormatTga, true, true},
        {"rle.tga", {"-compress", "RLE"}, imgkit::kFormatTga, true, true},
        {"a.pcx", {"-alpha", "off"}, imgkit::kFormatPcx, false, true},
        {"palette.pcx",
         {"-alpha", "off", "-colors", "200", "-type", "Palette"},
         imgkit::kFormatPcx,
         false,
         true},
        {"a.wbmp", {}, imgkit::kFormatWbmp, false, false},
        {"a.jp2", {}, imgkit::kFormatJp2, true, true},
        {"a.j2k", {"-alpha", "off"}, imgkit::kFormatJpc, false, true},
        {"a.pnm", {"-alpha", "off"}, imgkit::kFormatPnm, false, true},
        {"grey.pgm", {"-colorspace", "gray"}, imgkit::kFormatPnm, false, true},
        {"a.pam", {}, imgkit::kFormatPnm, true, false},
        {"a.sun", {"-alpha", "off"}, imgkit::kFormatRas, false, true},
        // 32-bit pixels with alpha in their first byte (Pillow takes that byte for padding).
        {"alpha.sun", {}, imgkit::kFormatRas, true, false},
        {"a.jbg", {"-monochrome"}, imgkit::kFormatJbig, false, false},
    };
    for (const auto& c : cases) {
        const std::string path = Convert(c.name, c.options);
        const Bytes bytes = ReadBytes(path);
        imgkit::Picture picture;
        std::string error;
        // Format 0 names no decoder, so the kind has to be found from the bytes; the check of
        // picture.format below shows which one was chosen. A failure here ends the whole test, not
        // just this row.
        ASSERT_TRUE(imgkit::Decode(bytes.data(), bytes.size(), 0, picture, &error))
            << c.name << ": " << error;
        EXPECT_EQ(picture.format, c.format) << c.name;
        EXPECT_EQ(picture.width, kWidth) << c.name;
        EXPECT_EQ(picture.height, kHeight) << c.name;
        EXPECT_EQ(HasTransparency(picture), c.transparent) << c.name;
        EXPECT_EQ((picture.colorType & imgkit::kColorAlpha) != 0, c.transparent) << c.name;
        // The code the caller names decodes the same bytes.
        imgkit::Picture named;
        EXPECT_TRUE(imgkit::Decode(bytes.data(), bytes.size(), c.format, named)) << c.name;
        EXPECT_EQ(named.bgra, picture.bgra) << c.name;
        // A cap one pixel below the picture refuses it.
        imgkit::Picture capped;
        // The last argument is the pixel limit, here 383 for a picture of 384. The named format
        // keeps detection out of this check.
        EXPECT_FALSE(imgkit::Decode(bytes.data(), bytes.size(), c.format, capped, nullptr,
                                    kWidth * kHeight - 1))
            << c.name;
        if (c.pillow)
            ExpectSameAsPillow(path, picture);
    }
}

// JPEG ink values must be converted to RGB on decoding; taken over as they are, they would give
// quite different colours.
TEST_F(ImageKitOracle, CmykJpegComesOutInRgb) {
    const Bytes bytes = ReadBytes(
        Convert("print.jpg", {"-alpha", "off", "-colorspace", "CMYK", "-quality", "100"}));
    imgkit::Picture picture;
    ASSERT_TRUE(imgkit::Decode(bytes.data(), bytes.size(), 0, picture));
    // The source's last opaque column, bottom row: B 230, G 225, R 128.
    const std::uint8_t* px = &picture.bgra[(std::size_t(kHeight - 1) * kWidth + kWidth - 1) * 4];
    // The margin of 12 allows for JPEG loss and for rounding on the way to CMYK and back; alpha
    // has no such loss and must be exact.
    EXPECT_NEAR(px[0], 230, 12);
    EXPECT_NEAR(px[1], 225, 12);
    EXPECT_NEAR(px[2], 128, 12);
    EXPECT_EQ(px[3], 255);
}

// All three files come from the same source with the same option, so their dots must agree one by
// one. A decoder that swaps black and white gets every pixel wrong.
TEST_F(ImageKitOracle, BilevelPicturesKeepBlackAndWhite) {
    // The monochrome conversion as PNG is the reference for the formats Pillow cannot read.
    const std::string reference = Convert("mono.png", {"-monochrome"});
    int w = 0, h = 0;
    Bytes rgba;
    ASSERT_TRUE(PillowPixels(reference, w, h, rgba));
    for (const char* name : {"mono.jbg", "mono.wbmp"}) {
        const Bytes bytes = ReadBytes(Convert(name, {"-monochrome"}));
        imgkit::Picture picture;
        ASSERT_TRUE(imgkit::Decode(bytes.data(), bytes.size(), 0, picture)) << name;
        // Equal sizes are needed before the loop, which indexes both buffers with i.
        ASSERT_EQ(picture.bgra.size(), rgba.size()) << name;
        int wrong = 0;
        // One channel is enough, since black and white have equal B, G and R; that is also why our
        // B can be compared with Pillow's R. Mismatches are counted and reported once a file.
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            wrong += picture.bgra[i] != rgba[i];
        EXPECT_EQ(wrong, 0) << name;
    }
}

// The path is PGM to JPEG 2000 to PGX. Every step keeps the pixels, so the decoded PGX can be
// compared with Pillow's reading of the PGM at the start.
TEST_F(ImageKitOracle, PgxFromOpenJpegToolsEqualsItsSource) {
    QC_REQUIRE_TOOL("opj_compress");
    QC_REQUIRE_TOOL("opj_decompress");
    const std::string pgm = Convert("grey.pgm", {"-colorspace", "gray"});
    const std::string j2k = (TestRoot() / "grey.j2k").string();
    const std::string pgx = (TestRoot() / "grey.pgx").string();
    // Three resolutions mean two halvings, from 24 × 16 down to 6 × 4.
    ASSERT_EQ(RunCommand({"opj_compress", "-n", "3", "-i", pgm, "-o", j2k}).exitCode, 0);
    ASSERT_EQ(RunCommand({"opj_decompress", "-i", j2k, "-o", pgx}).exitCode, 0);
    // One file a component: grey_0.pgx.
    const Bytes bytes = ReadBytes(TestRoot() / "grey_0.pgx");
    imgkit::Picture picture;
    std::string error;
    ASSERT_TRUE(imgkit::Decode(bytes.data(), bytes.size(), 0, picture, &error)) << error;
    EXPECT_EQ(picture.format, imgkit::kFormatPgx);
    // opj_compress is lossless by default: the PGX holds the PGM's pixels.
    ExpectSameAsPillow(pgm, picture);
}

// Quality 90 loses detail, so this checks the format, the size and that some transparency
// survives, but not the pixel values.
TEST_F(ImageKitOracle, HeifFromHeifEncDecodesWithAlpha) {
    QC_REQUIRE_TOOL("heif-enc");
    const std::string heic = (TestRoot() / "a.heic").string();
    const auto made = RunCommand({"heif-enc", "-q", "90", source, "-o", heic});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const Bytes bytes = ReadBytes(heic);
    imgkit::Picture picture;
    std::string error;
    ASSERT_TRUE(imgkit::Decode(bytes.data(), bytes.size(), 0, picture, &error)) << error;
    EXPECT_EQ(picture.format, imgkit::kFormatHeif);
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    EXPECT_TRUE(HasTransparency(picture));
    imgkit::Picture named;
    EXPECT_TRUE(imgkit::Decode(bytes.data(), bytes.size(), imgkit::kFormatHeif, named));
    EXPECT_FALSE(imgkit::Decode(bytes.data(), bytes.size(), imgkit::kFormatHeif, named, nullptr,
                                kWidth * kHeight - 1));
}

// Checks the generated DNG rather than imgkit: an independent reader must accept the file that the
// decoding tests build with the same function.
TEST_F(ImageKitOracle, RawIdentifyReadsTheTestDng) {
    QC_REQUIRE_TOOL("raw-identify");
    const imgkit::testpictures::Bytes dng = imgkit::testpictures::LinearDng(64, 48);
    const std::string path = (TestRoot() / "linear.dng").string();
    qc::test::WriteFileBytes(path, std::string(dng.begin(), dng.end()));
    const auto result = RunCommand({"raw-identify", "-v", path});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The search is for raw-identify's literal wording, spaces included, so a change in its column
    // layout would fail the test too.
    EXPECT_NE(result.out.find("Image size:    64 x 48"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("DNG Version: 1.4"), std::string::npos) << result.out;
}

TEST_F(ImageKitOracle, ExifOrientationWrittenByExiftoolIsFound) {
    QC_REQUIRE_TOOL("exiftool");
    for (const char* name : {"turned.jpg", "turned.webp"}) {
        // The exclamation mark forces the exact size. Without it ImageMagick would keep the 3:2
        // shape of the source and the height would not be 300.
        const std::string path = Convert(name, {"-alpha", "off", "-resize", "400x300!"});
        // The # makes exiftool take 6 as the stored number instead of a description, and
        // -overwrite_original keeps it from leaving a backup copy beside the file.
        const auto tagged =
            RunCommand({"exiftool", "-q", "-overwrite_original", "-Orientation#=6", path});
        ASSERT_EQ(tagged.exitCode, 0) << name << ": " << tagged.err;
        const Bytes bytes = ReadBytes(path);
        imgkit::Picture picture;
        ASSERT_TRUE(imgkit::Decode(bytes.data(), bytes.size(), 0, picture)) << name;
        // Still 400 wide: Decode returns the pixels as stored and leaves turning them to
        // ApplyOrientation.
        EXPECT_EQ(picture.width, 400) << name;
        int orientation = 0;
        ASSERT_TRUE(
            imgkit::ReadExifOrientation(picture.exif.data(), picture.exif.size(), orientation))
            << name;
        EXPECT_EQ(orientation, 6) << name;
        // Turned clockwise: the old bottom-left corner is now the top-left one.
        const std::uint8_t* bottomLeft = &picture.bgra[std::size_t(299) * 400 * 4];
        // The values are copied out before the turn, because ApplyOrientation rearranges the
        // pixels and bottomLeft must not be used afterwards.
        const int blue = bottomLeft[0], green = bottomLeft[1];
        imgkit::ApplyOrientation(picture, orientation);
        // A quarter turn swaps the sides, 400 × 300 to 300 × 400.
        EXPECT_EQ(picture.width, 300) << name;
        EXPECT_EQ(picture.height, 400) << name;
        EXPECT_NEAR(picture.bgra[0], blue, 12) << name;
        EXPECT_NEAR(picture.bgra[1], green, 12) << name;
    }
}

// Damaged copies of real files fail with a reason and leave no pixels; none may crash or read
// past its data (the sanitizer builds watch that).
TEST_F(ImageKitOracle, TruncatedAndDamagedFilesFail) {
    QC_REQUIRE_TOOL("heif-enc");
    const std::string heic = (TestRoot() / "a.heic").string();
    ASSERT_EQ(RunCommand({"heif-enc", source, "-o", heic}).exitCode, 0);
    // Fourteen converted files, the HEIC and the DNG make 16, each cut in three ways: 48 decodes.
    // EXPECT in the inner loop lets all of them run.
    std::vector<std::pair<std::string, Bytes>> files;
    for (const char* name : {"a.png", "a.jpg", "a.tif", "a.gif", "a.webp", "a.jp2", "a.j2k",
                             "a.bmp", "a.ico", "a.tga", "a.pcx", "a.sun", "a.pnm", "a.jbg"})
        files.emplace_back(name,
                           ReadBytes(Convert(name, std::string(name) == "a.jbg"
                                                       ? std::vector<std::string>{"-monochrome"}
                                                       : std::vector<std::string>{})));
    files.emplace_back("a.heic", ReadBytes(heic));
    files.emplace_back("a.dng", imgkit::testpictures::LinearDng(64, 48));
    for (const auto& [name, bytes] : files) {
        // The cuts below take begin() + 40, which must lie inside the file and leave something
        // out.
        ASSERT_GT(bytes.size(), 50u) << name;
        // The kind is taken from the whole file. A piece of eight bytes might no longer be
        // recognised, and naming the format sends it to the decoder meant to be tested.
        const int format = imgkit::DetectFormat(bytes.data(), bytes.size());
        const struct {
            const char* what;
            Bytes data;
        } cases[] = {
            {"half", Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2))},
            {"forty bytes", Bytes(bytes.begin(), bytes.begin() + 40)},
            {"eight bytes", Bytes(bytes.begin(), bytes.begin() + 8)},
        };
        for (const auto& c : cases) {
            // Fresh objects for each cut, so pixels or a message left by an earlier decode cannot
            // affect the checks.
            imgkit::Picture picture;
            std::string error;
            const bool decoded =
                imgkit::Decode(c.data.data(), c.data.size(), format, picture, &error);
            EXPECT_FALSE(decoded) << name << " " << c.what;
            EXPECT_TRUE(picture.bgra.empty()) << name << " " << c.what;
            EXPECT_FALSE(error.empty()) << name << " " << c.what;
        }
    }
}

} // namespace
