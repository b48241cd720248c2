/*
 * Resizes one synthetic picture with ResizeImage and with Pillow, which runs in a Python child
 * process, and bounds the largest difference between the two. The pixels travel as headerless RGBA
 * files under the test root, while sizes and the filter name travel as arguments, so both sides
 * must agree on tightly packed rows of four bytes a pixel. The test skips itself where Pillow
 * cannot be imported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/resize/ImageResize.h"

namespace qc::pixel {
namespace {

// A smooth picture with edges and texture, opaque (Pillow resamples RGBA premultiplied; opacity
// avoids that).
std::vector<uint8_t> Photo(int w, int h) {
    std::vector<uint8_t> v(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &v[(size_t(y) * w + x) * 4];
            const double r = std::hypot(x - w * 0.4, y - h * 0.6);
            // The sine terms stay inside a byte, 7 to 247 here and 27 to 227 for the third
            // channel, so the casts never wrap and add no false edges.
            p[0] = uint8_t(127 + 120 * std::sin(x * 0.07) * std::cos(y * 0.05));
            p[1] = uint8_t(r < h * 0.3 ? 200 : 60 + (x * 150) / w);
            p[2] = uint8_t(127 + 100 * std::sin(r * 0.15));
            p[3] = 255;
        }
    return v;
}

// The order of the unpacked arguments must match the command built in the test; with -c, argv[0]
// is the switch itself.
const char* kScript = R"(
import sys
from PIL import Image
src, w, h, dw, dh, f, out = sys.argv[1:]
w, h, dw, dh = int(w), int(h), int(dw), int(dh)
im = Image.frombytes('RGBA', (w, h), open(src, 'rb').read())
filters = {'bilinear': Image.BILINEAR, 'bicubic': Image.BICUBIC, 'lanczos': Image.LANCZOS, 'box': Image.BOX}
open(out, 'wb').write(im.resize((dw, dh), filters[f]).tobytes())
)";

TEST(ImageResizeOracle, MatchesPillowOnPhotos) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    const auto probe = test::RunCommand({"/usr/bin/python3", "-c", "import PIL"});
    if (probe.exitCode != 0)
        GTEST_SKIP() << "python3-pil not installed";
    const int w = 160, h = 120;
    const auto src = Photo(w, h);
    const auto in = test::TestRoot() / "src.raw";
    test::WriteFileBytes(in, std::string(src.begin(), src.end()));
    struct Case {
        int32_t mode;
        const char* filter;
        int dw, dh;
    };
    // Reductions with modes 2, 6 and 16 carry the antialiasing flag because Pillow always widens
    // its filter when it shrinks. Mode 8 pairs with the box filter at whole ratios: 160x120 to
    // 80x60 averages 2x2 blocks.
    const Case cases[] = {
        {2 | RESIZE_ANTIALIASING, "bilinear", 97, 61},
        {6 | RESIZE_ANTIALIASING, "bicubic", 97, 61},
        {16 | RESIZE_ANTIALIASING, "lanczos", 97, 61},
        {6 | RESIZE_ANTIALIASING, "bicubic", 230, 170},
        {16, "lanczos", 230, 170},
        {8, "box", 80, 60},
        {8, "box", 40, 30},
    };
    for (const Case& c : cases) {
        const auto out = test::TestRoot() / "out.raw";
        const auto r = test::RunCommand({"/usr/bin/python3", "-c", kScript, in.string(),
                                         std::to_string(w), std::to_string(h), std::to_string(c.dw),
                                         std::to_string(c.dh), c.filter, out.string()});
        // Stops here because out.raw is reused by each case: after a failed run it could still
        // hold the previous case's pixels.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string expected = test::ReadFileBytes(out);
        std::vector<uint8_t> ours(size_t(c.dw) * c.dh * 4);
        ASSERT_TRUE(ResizeImage(nullptr, src.data(), w * 4, {w, h}, ours.data(), c.dw * 4,
                                {c.dw, c.dh}, c.mode));
        ASSERT_EQ(expected.size(), ours.size());
        // Pillow renormalises its window at the picture's edges where we replicate edge pixels:
        // compare inside.
        int worst = 0;
        // On a reduction the widened Lanczos window reaches 3 target pixels from the centre; pixel
        // 3 has its centre at 3.5, so its window stays inside the picture.
        for (int y = 3; y < c.dh - 3; ++y)
            for (int x = 3; x < c.dw - 3; ++x)
                for (int ch = 0; ch < 4; ++ch) {
                    const size_t i = (size_t(y) * c.dw + x) * 4 + ch;
                    // The cast through uint8_t matters where char is signed: byte 200 would
                    // otherwise read as -56.
                    worst = std::max(worst, std::abs(int(uint8_t(expected[i])) - int(ours[i])));
                }
        EXPECT_LE(worst, 2) << c.filter << " " << c.dw << "x" << c.dh;
    }
}

} // namespace
} // namespace qc::pixel
