// Clipboard bitmaps checked against Pillow's reading and writing of the same DIB layout (a BMP file
// is a 14-byte file header followed by the DIB).
#include "platform/window/core/DataExchange.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace wk {
namespace {

// Lays out the 14 bytes in front of a DIB: the letters BM, the whole file's size, a zero field and
// the offset of the pixels counted from the start of the file, hence the two additions of 14.
std::string FileHeader(size_t dibSize, size_t pixelOffsetInDib) {
    std::string h = "BM";
    auto u32 = [&](std::uint32_t v) {
        // Writes the low byte first whatever the host's byte order: the pixel offset 14 + 40 = 54
        // becomes 36 00 00 00.
        for (int i = 0; i < 4; ++i)
            h.push_back(char((v >> (8 * i)) & 0xFF));
    };
    u32(std::uint32_t(14 + dibSize));
    u32(0);
    u32(std::uint32_t(14 + pixelOffsetInDib));
    return h;
}

TEST(DibOracle, PillowReadsOurBitmapsAndWeReadItsBitmaps) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    const auto probe = qc::test::RunCommand({"/usr/bin/python3", "-c", "import PIL"});
    if (probe.exitCode != 0)
        GTEST_SKIP() << "Pillow not installed";

    gfx::Image picture(3, 2);
    picture.Fill(0xFF000000u);
    picture.SetPixel(0, 0, 0xFFFF0000u);
    picture.SetPixel(1, 0, 0xFF00FF00u);
    picture.SetPixel(2, 1, 0xFF0000FFu);
    const std::string dib = BuildDib(picture);
    const auto ours = qc::test::TestRoot() / "ours.bmp";
    // The 40 claims that the pixels follow the header directly. If BuildDib ever put masks in
    // between, this offset would have to grow with them.
    qc::test::WriteFileBytes(ours, FileHeader(dib.size(), 40) + dib);
    const auto read =
        qc::test::RunCommand({"/usr/bin/python3", "-c",
                              "import sys; from PIL import Image\n"
                              "im = Image.open(sys.argv[1]).convert('RGB')\n"
                              "print(im.size[0], im.size[1], *[im.getpixel((x, y)) for (x, y) in "
                              "((0, 0), (1, 0), (2, 1), (1, 1))])",
                              ours.string()});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // Three different colours in different corners would expose flipped rows or swapped red and
    // blue; (1, 1) shows the black fill.
    EXPECT_EQ(read.out, "3 2 (255, 0, 0) (0, 255, 0) (0, 0, 255) (0, 0, 0)\n");

    // Pillow writes a 24-bit bottom-up bitmap with padded rows.
    const auto theirs = qc::test::TestRoot() / "theirs.bmp";
    const auto write = qc::test::RunCommand(
        {"/usr/bin/python3", "-c",
         "import sys; from PIL import Image\n"
         "im = Image.new('RGB', (3, 2))\n"
         "im.putpixel((0, 0), (10, 20, 30)); im.putpixel((2, 1), (40, 50, 60))\n"
         "im.save(sys.argv[1])",
         theirs.string()});
    ASSERT_EQ(write.exitCode, 0) << write.err;
    const std::string file = qc::test::ReadFileBytes(theirs);
    ASSERT_GT(file.size(), 14u);
    gfx::Image back;
    // ParseDib takes the DIB alone, so the file header is cut off first.
    ASSERT_TRUE(ParseDib(file.substr(14), back));
    EXPECT_EQ(back.Width(), 3);
    // 10, 20, 30 are 0A, 14, 1E in hex; a 24-bit pixel has no alpha and comes back opaque.
    EXPECT_EQ(back.GetPixel(0, 0), 0xFF0A141Eu);
    EXPECT_EQ(back.GetPixel(2, 1), 0xFF28323Cu);
}

} // namespace
} // namespace wk
