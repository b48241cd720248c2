// The written PNG files as outside readers see them: pngcheck lists the chunks and Pillow reads
// the resolution and the pixels.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestEnvironment.h"
#include "formats/png/PNGImage.h"
#include "platform/gfx/Image.h"

namespace {

using qc::png::PNGImage;
using qc::test::RunCommand;

const char* const kPython = "/usr/bin/python3";

// The process id in the name keeps test runs going on at the same time from writing each other's
// files.
std::filesystem::path TempPng(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("qc_png_") + std::to_string(::getpid()) + "_" + name + ".png");
}

TEST(PNGImageOracle, PngcheckAndPillowReadTheChunks) {
    QC_REQUIRE_TOOL("pngcheck");
    gfx::Image picture(6, 3, true);
    // Red grows by 40 per column up to 200 and blue by 90 per row up to 180, while green stays 0
    // and alpha 128. No value passes 255, and a swapped channel or flipped row changes the pixel
    // read back below.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            picture.SetPixel(x, y,
                             0x80000000u | std::uint32_t(x * 40) << 16 | std::uint32_t(y * 90));
    // The picture keeps its alpha of 128 in both rounds, so the opaque round shows that the flag
    // alone decides whether alpha is written.
    for (bool opaque : {false, true}) {
        const auto path = TempPng(opaque ? "opaque" : "alpha");
        ASSERT_TRUE(PNGImage::SavePNGToFile(path.string(), &picture, opaque));
        const auto check = RunCommand({qc::test::FindTool("pngcheck"), "-v", path.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("chunk bKGD"), std::string::npos) << check.out;
        EXPECT_NE(check.out.find("red = 0x00ff, green = 0x00ff, blue = 0x00ff"), std::string::npos)
            << check.out;
        // 96 dots per inch over 0.0254 m is 3779.5 pixels per metre, written as 3780.
        EXPECT_NE(check.out.find("3780x3780 pixels/meter (96 dpi)"), std::string::npos)
            << check.out;
        EXPECT_NE(check.out.find("superfast compression"), std::string::npos) << "zlib level 1";
        EXPECT_NE(check.out.find(opaque ? "RGB, non-interlaced" : "RGB+alpha, non-interlaced"),
                  std::string::npos)
            << check.out;

        // Without this Pillow folder only the pngcheck half of the test runs.
        if (std::filesystem::exists("/usr/lib/python3/dist-packages/PIL")) {
            // 3780 pixels per metre reads back as about 96.01 dpi, so the script rounds before
            // printing.
            const auto pil =
                RunCommand({kPython, "-c",
                            "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                            "dpi = im.info['dpi']\nprint(round(dpi[0]), round(dpi[1]), im.mode, "
                            "im.getpixel((5, 2)))",
                            path.string()});
            EXPECT_EQ(pil.exitCode, 0) << pil.err;
            // Pixel (5, 2): red 200, green 0, blue 180; alpha 128 unless opaque. Rows upright.
            EXPECT_EQ(pil.out,
                      opaque ? "96 96 RGB (200, 0, 180)\n" : "96 96 RGBA (200, 0, 180, 128)\n");
        }
        std::filesystem::remove(path);
    }
    // The picture is valid here, so the false comes from the missing folder.
    EXPECT_FALSE(PNGImage::SavePNGToFile("/nonexistent-folder/x.png", &picture, false));
}

} // namespace
