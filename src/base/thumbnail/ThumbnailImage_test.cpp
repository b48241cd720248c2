#include "base/thumbnail/ThumbnailImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/thumbnail/FitSize.h"

namespace qc::thumbnail {
namespace {

TEST(FitSizeKeepingAspect, DerivesTheMissingSide) {
    struct Case {
        std::int32_t w, h, tw, th, limit, ew, eh;
    };
    const Case cases[] = {
        {1920, 1080, 0, 0, 320, 320, 180},
        {1080, 1920, 0, 0, 320, 180, 320},
        {640, 360, 0, 0, 320, 320, 180},
        {200, 100, 0, 0, 320, 200, 100},   // smaller than the limit keeps its size
        {640, 480, 100, 0, 1280, 100, 74}, // 75 rounded, then made even
        {640, 480, 0, 99, 1280, 132, 99},
        {333, 333, 0, 0, 320, 320, 320},
        {1000, 3, 0, 0, 320, 320, 0},    // 0.96 rounds to 1, even gives 0
        {640, 480, 50, 60, 320, 50, 60}, // both given: unchanged
        {0, 480, 0, 0, 320, 0, 0},       // no source size: nothing to keep
    };
    for (const auto& c : cases) {
        auto [w, h] = FitSizeKeepingAspect(c.w, c.h, c.tw, c.th, c.limit);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h << " -> " << c.tw << "x" << c.th;
    }
}

RgbImage Gradient(std::int32_t w, std::int32_t h) {
    RgbImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(std::size_t(w) * h * 3);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            char* p = img.pixels.data() + (std::size_t(y) * w + x) * 3;
            p[0] = char(x * 255 / w);
            p[1] = char(y * 255 / h);
            p[2] = char(128);
        }
    return img;
}

TEST(ThumbnailImage, ReencodesAtTheRequestedSize) {
    std::string png;
    ASSERT_TRUE(EncodePng(Gradient(640, 360), png));
    for (int mode : {kThumbnailJpeg, kThumbnailPng}) {
        auto image = CreateThumbnailImage();
        image->SetThumbnailSize(320, 180);
        image->SetThumbnailFormat(mode);
        ASSERT_TRUE(image->LoadFromStream(CreateThumbnailStream(png), "thumbnail"));
        auto stream = image->GetThumbnailStream();
        ASSERT_TRUE(stream);
        std::string bytes;
        ASSERT_TRUE(ReadWholeStream(*stream, kMaxImageBytes, bytes));
        EXPECT_EQ(bytes.substr(0, 3) == "\xFF\xD8\xFF", mode == kThumbnailJpeg);
        RgbImage decoded;
        ASSERT_TRUE(DecodeImage(bytes, decoded));
        EXPECT_EQ(decoded.width, 320);
        EXPECT_EQ(decoded.height, 180);
        // The colour of a corner survives the scale (area average of a smooth gradient).
        EXPECT_NEAR((unsigned char)decoded.pixels[2], 128, 6);
    }
}

// Pictures come through the image kit: a 32-bit BMP decodes, its alpha composed onto black.
TEST(ThumbnailImage, DecodesTheImageKitsFormats) {
    std::string bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                       0,   0,   0, 2, 0, 0, 0, 1, 0, 0, 0,  1, 0, 32, 0}; // 2 × 1, 32 bits
    bmp.resize(54, '\0');
    bmp += std::string("\x0A\x14\xC8\xFF\x00\x00\xC8\x80", 8);
    RgbImage decoded;
    ASSERT_TRUE(DecodeImage(bmp, decoded));
    ASSERT_EQ(decoded.width, 2);
    ASSERT_EQ(decoded.height, 1);
    EXPECT_EQ(decoded.pixels, std::string("\xC8\x14\x0A\x64\x00\x00", 6));
}

TEST(ThumbnailImage, BrokenPicturesFailTheLoad) {
    std::string jpeg;
    ASSERT_TRUE(EncodeJpeg(Gradient(64, 48), 90, jpeg));
    const std::string inputs[] = {
        "",
        "not a picture",
        jpeg.substr(0, 40), // header cut short
        std::string("\x89PNG\r\n\x1A\n", 8) + "garbage",
    };
    for (const auto& bytes : inputs) {
        auto image = CreateThumbnailImage();
        EXPECT_FALSE(image->LoadFromStream(CreateThumbnailStream(bytes), "thumbnail"))
            << bytes.size();
        EXPECT_FALSE(image->GetThumbnailStream());
    }
    auto image = CreateThumbnailImage();
    EXPECT_FALSE(image->LoadFromStream(nullptr, "thumbnail"));
}

TEST(ThumbnailImage, RegisteredFactoryReplacesTheBuiltInOne) {
    struct Fake : IThumbnailImage {
        void SetThumbnailSize(std::int32_t, std::int32_t) override {}
        void SetThumbnailFormat(int) override {}
        bool LoadFromStream(const IStreamPtr&, const std::string&) override { return false; }
        IStreamPtr GetThumbnailStream() const override { return nullptr; }
    };
    auto fake = std::make_shared<Fake>();
    SetThumbnailImageFactory([fake] { return fake; });
    EXPECT_EQ(CreateThumbnailImage(), fake);
    SetThumbnailImageFactory(nullptr);
    EXPECT_NE(CreateThumbnailImage(), fake);
}

} // namespace
} // namespace qc::thumbnail

namespace {

// Thumbnails decode through the image kit, which loads libgomp (through libraw); libgomp refuses a
// bad OMP_NUM_THREADS on the terminal while the program loads. The refusal belongs in the log: this
// test runs itself again with such a value and reads the child's standard error and log.
TEST(StartupOutput, LibraryRefusalsAtLoadGoToTheLog) {
    if (std::getenv("QC_STARTUP_CHILD")) {
        qc::test::LogCapture log;
        std::printf("%s\n", log.Has("libgomp") ? "logged" : "not logged");
        return;
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto child =
        qc::test::RunCommand({"/usr/bin/env", "QC_STARTUP_CHILD=1", "OMP_NUM_THREADS=abc", self,
                              "--gtest_filter=StartupOutput.LibraryRefusalsAtLoadGoToTheLog"});
    EXPECT_EQ(child.exitCode, 0) << child.err;
    EXPECT_EQ(child.err.find("libgomp"), std::string::npos) << child.err;
    EXPECT_NE(child.out.find("\nlogged\n"), std::string::npos) << child.out;
}

} // namespace
