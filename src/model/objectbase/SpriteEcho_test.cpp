// The echo of a moving picture: the three modes on the CPU, the SIMD blend rows against the
// scalar ones, the size check, and the GL device against the CPU.

#include "model/objectbase/SpriteEcho.h"

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "pixel/image/BufferedImage.h"

using qc::pixel::CBufferedImage;

namespace {

using Pixel = std::array<std::uint8_t, 4>; // B, G, R, A

void Fill(CBufferedImage& image, int width, int height, Pixel p) {
    ASSERT_TRUE(image.Create(width, height, 32, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(image.Pixels() + y * image.Stride() + 4 * x, p.data(), 4);
}

Pixel At(CBufferedImage& image, int x, int y) {
    Pixel p;
    std::memcpy(p.data(), image.GetBits() + y * image.Stride() + 4 * x, 4);
    return p;
}

// One CPU echo of single-colour pictures; the result pixel of the image and of the echo.
std::pair<Pixel, Pixel> EchoOnce(Pixel image, Pixel echo, int strength, int mode) {
    CBufferedImage i, e;
    Fill(i, 9, 2, image);
    Fill(e, 9, 2, echo);
    ApplyEchoEffect({nullptr, &i, &e, strength, mode});
    return {At(i, 8, 1), At(e, 0, 0)};
}

void FillRandom(CBufferedImage& image, int width, int height, std::uint32_t seed) {
    ASSERT_TRUE(image.Create(width, height, 32, false));
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            image.Pixels()[y * image.Stride() + x] = std::uint8_t(random());
}

std::vector<std::uint8_t> Bytes(CBufferedImage& image) {
    const std::uint8_t* bits = image.GetBits();
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.Height(); ++y)
        out.insert(out.end(), bits + y * image.Stride(),
                   bits + y * image.Stride() + 4 * image.Width());
    return out;
}

} // namespace

TEST(SpriteEcho, ModesCombineImageAndFadedEcho) {
    const Pixel image{100, 50, 200, 128}, echo{20, 240, 60, 200};
    // Strength 155 fades the echo's alpha by 100: f = 100.
    {
        const auto [i, e] = EchoOnce(image, echo, 155, kEchoAdd);
        EXPECT_EQ(i, e) << "both pictures take the result";
        EXPECT_EQ(i[3], 228);
        // The alpha-weighted mean of the two colours.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(i[c], (image[c] * 128 + echo[c] * 100) / 228.0, 1) << c;
    }
    {
        const auto [i, e] = EchoOnce(image, echo, 155, kEchoMaximum);
        EXPECT_EQ(i[3], 128);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(i[c], std::max(image[c] * 128, echo[c] * 100) / 128.0, 1) << c;
    }
    {
        const auto [i, e] = EchoOnce(image, echo, 155, kEchoBlend);
        EXPECT_EQ(i[3], 128) << "the image's alpha";
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(i[c], (echo[c] * 100 + image[c] * 155) / 255.0, 0.5) << c;
    }
    // A mode outside the three changes nothing.
    EXPECT_EQ(EchoOnce(image, echo, 155, 3).first, image);
    // White on white through the reciprocal table: R[510] = 128 gives 254, the alpha clips.
    EXPECT_EQ(EchoOnce({255, 255, 255, 255}, {255, 255, 255, 255}, 255, kEchoAdd).first,
              (Pixel{254, 254, 254, 255}));
}

TEST(SpriteEcho, StrengthKeepsOrRemovesTheEcho) {
    const Pixel image{100, 50, 200, 128}, echo{20, 240, 60, 200};
    // Strength 255 keeps the echo's alpha as it is.
    EXPECT_EQ(EchoOnce(image, echo, 255, kEchoMaximum).first[3], 200);
    EXPECT_EQ(EchoOnce(image, echo, 255, kEchoAdd).first[3], 255);
    // Strength 0 removes it: add and maximum give the image, blend the image's colours.
    for (int mode : {kEchoAdd, kEchoMaximum, kEchoBlend}) {
        const Pixel out = EchoOnce(image, echo, 0, mode).first;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out[c], image[c], 1) << mode << " " << c;
    }
    // Add with both alphas 0: transparent black.
    EXPECT_EQ(EchoOnce({90, 90, 90, 0}, {80, 80, 80, 0}, 200, kEchoAdd).first, (Pixel{0, 0, 0, 0}));
}

TEST(SpriteEcho, SimdBlendRowsMatchScalarRows) {
    std::mt19937 random(7);
    for (int pixels : {1, 7, 8, 9, 16, 23, 64}) {
        for (int strength : {0, 1, 128, 154, 254, 255}) {
            std::vector<std::uint8_t> image(std::size_t(pixels) * 4), echo(image.size());
            for (auto& b : image)
                b = std::uint8_t(random());
            for (auto& b : echo)
                b = std::uint8_t(random());
            auto i1 = image, e1 = echo, i2 = image, e2 = echo;
            qc::echo::BlendRow(i1.data(), e1.data(), pixels, strength, true);
            qc::echo::BlendRow(i2.data(), e2.data(), pixels, strength, false);
            ASSERT_EQ(i1, i2) << pixels << " " << strength;
            ASSERT_EQ(e1, e2);
            ASSERT_EQ(i1, e1);
        }
    }
}

TEST(SpriteEcho, SizesThatDifferDropTheEcho) {
    qc::test::LogCapture log;
    CBufferedImage image, echo;
    Fill(image, 4, 3, {1, 2, 3, 4});
    Fill(echo, 5, 3, {9, 9, 9, 9});
    std::int64_t size = 60;
    std::int32_t time = 12;
    ApplyEchoEffect({nullptr, &image, &echo, 200, kEchoAdd, &size, &time});
    EXPECT_TRUE(
        log.Contains("Echo images sizes are different, echo:5x3, image:4x3", "ApplyEchoEffect"));
    EXPECT_EQ(echo.Pixels(), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(time, -1);
    EXPECT_EQ(At(image, 3, 2), (Pixel{1, 2, 3, 4}));
    // Nothing to combine: nothing happens.
    CBufferedImage empty;
    ApplyEchoEffect({nullptr, &image, &empty, 200, kEchoAdd, &size, &time});
    EXPECT_EQ(At(image, 0, 0), (Pixel{1, 2, 3, 4}));
}

TEST(SpriteEcho, DeviceAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int mode : {kEchoAdd, kEchoMaximum, kEchoBlend}) {
        SCOPED_TRACE(mode);
        CBufferedImage cpuImage, cpuEcho, gpuImage, gpuEcho;
        FillRandom(cpuImage, 24, 16, 1);
        FillRandom(cpuEcho, 24, 16, 2);
        FillRandom(gpuImage, 24, 16, 1);
        FillRandom(gpuEcho, 24, 16, 2);
        // Without a texture the image is combined on the CPU even with a device.
        device->TestHooks().lastProgramId = 0;
        ApplyEchoEffect({nullptr, &cpuImage, &cpuEcho, 180, mode});
        EXPECT_NE(device->TestHooks().lastProgramId.load(), 1100);
        ASSERT_EQ(qc::opengl::UploadToGLImage(*device, gpuImage, true), 0);
        std::string text;
        ApplyEchoEffect({nullptr, &gpuImage, &gpuEcho, 180, mode, nullptr, nullptr, &text});
        EXPECT_FALSE(text.empty()) << "the caller keeps the program text";
        EXPECT_NE(gpuImage.TextureId(), -1) << "combined on the device";
        const auto a = Bytes(cpuImage), b = Bytes(gpuImage), e = Bytes(gpuEcho);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(b, e);
        int largest = 0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            // Fully transparent pixels have no colour to compare.
            if (a[k | 3] == 0 && b[k | 3] == 0)
                continue;
            largest = std::max(largest, std::abs(int(a[k]) - int(b[k])));
        }
        EXPECT_LE(largest, 2);
    }
    // A failing job leaves the work to the CPU.
    qc::test::LogCapture log;
    CBufferedImage cpuImage, cpuEcho, image, echo;
    FillRandom(cpuImage, 24, 16, 3);
    FillRandom(cpuEcho, 24, 16, 4);
    FillRandom(image, 24, 16, 3);
    FillRandom(echo, 24, 16, 4);
    ApplyEchoEffect({nullptr, &cpuImage, &cpuEcho, 200, kEchoBlend});
    ASSERT_EQ(qc::opengl::UploadToGLImage(*device, image, true), 0);
    device->TestHooks().failedUploadMaps = 1; // the echo buffer's upload
    ApplyEchoEffect({nullptr, &image, &echo, 200, kEchoBlend});
    EXPECT_TRUE(log.Contains("Sprite echo effect opengl fail: 16"));
    EXPECT_EQ(Bytes(image), Bytes(cpuImage));
}
