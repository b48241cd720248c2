// The side wipes' hard-edged masks beside ffmpeg's xfade wipes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "pixel/kernels/wipe/WipeTestPictures.h"

namespace qc::pixel {
namespace {

using wipe_test::Pictures;

TEST(WipeOracle, SideWipesMatchXfadeOffTheFront) {
    QC_REQUIRE_TOOL("ffmpeg");
    // One cell across a bottom-up picture (as the canvas image holds it) and no soft edge. xfade
    // runs from its first input to its second over one second at 10 frames per second, so frame
    // n is at progress 1 - n/10 of the first input; its first input stands for the shown
    // picture. The sizes keep every front off whole pixels, so only the front column or row
    // itself may differ (the two place it one pixel apart).
    const int w = 16, h = 12;
    const struct {
        int mode;
        const char* transition;
        bool columns;
        bool fromStart; // the front is at size * p (else at size * (1 - p))
    } cases[] = {{1200, "wipeleft", true, true},
                 {1201, "wiperight", true, false},
                 {1202, "wipeup", false, true},
                 {1203, "wipedown", false, false}};
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transition);
        const auto result =
            test::RunCommand({test::FindTool("ffmpeg"), "-v", "error", "-nostdin", "-f", "lavfi",
                              "-i", "color=c=white:s=" + size + ":r=10:d=2", "-f", "lavfi", "-i",
                              "color=c=black:s=" + size + ":r=10:d=2", "-filter_complex",
                              std::string("[0][1]xfade=transition=") + c.transition +
                                  ":duration=1:offset=0,format=gray",
                              "-f", "rawvideo", "-"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        ASSERT_GE(result.out.size(), size_t(10) * w * h);
        for (int n : {1, 3, 6, 8}) {
            const double p = 1 - n / 10.0;
            Pictures pic(w, h, 0xFFFFFFFFu);
            pic.Wipe(1, c.mode, w, h, p, 0, 255, 1, true);
            const int front = int((c.columns ? w : h) * (c.fromStart ? p : 1 - p));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if ((c.columns ? x : y) == front)
                        continue;
                    const bool first =
                        uint8_t(result.out[size_t(n) * w * h + size_t(y) * w + x]) > 128;
                    // Picture row y (top first) is memory row h - 1 - y of the bottom-up image.
                    const bool shown = pic.target[size_t(h - 1 - y) * w + x] != 0;
                    ASSERT_EQ(shown, first) << "p " << p << " at " << x << "," << y;
                }
        }
    }
}

} // namespace
} // namespace qc::pixel
