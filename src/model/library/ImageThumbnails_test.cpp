// Thumbnail loads through the image resource once it is registered.
#include "model/library/ImageThumbnails.h"

#include "LibraryTestSupport.h"
#include "base/thumbnail/ThumbnailImage.h"
#include "platform/imagekit/ImageKit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 64×32 JPEG, left half red, whose EXIF block says "turn 90 degrees clockwise" (6).
std::string TurnedJpeg() {
    // Every byte starts at 255, four to a pixel, so the picture is opaque white.
    Bytes pixels(64 * 32 * 4, 255);
    // i / 4 is the pixel number and % 64 its column: byte 256 is pixel 64, column 0 of the second
    // row. Clearing blue and green leaves only red.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        if ((i / 4) % 64 < 32)
            pixels[i] = pixels[i + 1] = 0;
    Bytes jpeg;
    EXPECT_TRUE(imgkit::EncodeJpeg(pixels.data(), 64, 32, 64 * 4, 95, jpeg));
    // The length 34 covers its own two bytes, 6 for "Exif" with two zeros, 8 for the TIFF header,
    // 2 for the entry count, 12 for the entry and 4 for the next offset.
    const Bytes app1 = {0xFF, 0xE1, 0, 34,   'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                        0,    1,    1, 0x12, 0,   3,   0,   0,   0, 1, 0,   6,   0, 0,  0, 0, 0, 0};
    // The segment belongs right behind the two-byte start marker of the JPEG.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return std::string(jpeg.begin(), jpeg.end());
}

TEST(ImageThumbnails, LoadsGoThroughTheImageResource) {
    qc::libtest::UseTestDataFolder();
    RegisterImageResourceThumbnails();
    for (int format : {qc::thumbnail::kThumbnailJpeg, qc::thumbnail::kThumbnailPng}) {
        auto image = qc::thumbnail::CreateThumbnailImage();
        // Height 0 lets the height follow the proportions: upright the picture is 32 × 64, so a
        // width of 16 gives 32.
        image->SetThumbnailSize(16, 0);
        image->SetThumbnailFormat(format);
        ASSERT_TRUE(image->LoadFromStream(qc::thumbnail::CreateThumbnailStream(TurnedJpeg()),
                                          "turned.jpg"));
        const IStreamPtr stream = image->GetThumbnailStream();
        ASSERT_TRUE(stream);
        std::string bytes;
        ASSERT_TRUE(qc::thumbnail::ReadWholeStream(*stream, 1 << 20, bytes));
        imgkit::Picture thumbnail;
        ASSERT_TRUE(imgkit::Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size(), 0, thumbnail));
        EXPECT_EQ(thumbnail.format, format == qc::thumbnail::kThumbnailJpeg ? imgkit::kFormatJpeg
                                                                            : imgkit::kFormatPng);
        // The resource turns the picture upright (the built-in loader would not): 16 × 32, the
        // red half on top.
        EXPECT_EQ(thumbnail.width, 16);
        EXPECT_EQ(thumbnail.height, 32);
        // Row 2, column 8 lies well inside the red half; +2 is red and +0 blue. JPEG is lossy,
        // hence limits instead of exact values.
        EXPECT_GT(thumbnail.bgra[(2 * 16 + 8) * 4 + 2], 200);
        EXPECT_LT(thumbnail.bgra[(2 * 16 + 8) * 4 + 0], 60);
    }
    // The factory is shared by the whole process, so it is taken out again after the test.
    qc::thumbnail::SetThumbnailImageFactory(nullptr);
}

} // namespace
