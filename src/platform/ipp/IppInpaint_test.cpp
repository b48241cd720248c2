/*
 * Runs the whole inpainting sequence on a small picture with a 6 x 4 masked block, for both
 * methods and for a filled and an empty mask. The work is done in place, so the untouched copy of
 * the picture serves as the reference. Size queries feed the buffers, which ties the reported
 * sizes to what the later calls use.
 */
#include "platform/ipp/IppInpaint.h"

#include <gtest/gtest.h>

#include <vector>

namespace qc::ipp {
namespace {

// Inpainting rebuilds only the masked pixels; an empty mask changes nothing.
TEST(IppInpaint, OnlyMaskedPixelsChange) {
    const Size roi{24, 16};
    std::vector<uint8_t> picture(24 * 16 * 3), mask(24 * 16, 0);
    // A varied pattern matters: in a flat picture the rebuilt pixels could equal the old ones and
    // the change count would stay 0.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = uint8_t(i * 13);
    for (int y = 6; y < 10; ++y)
        for (int x = 8; x < 14; ++x)
            mask[y * 24 + x] = 255;
    int32_t marchBytes = 0, stateBytes = 0, workBytes = 0;
    ASSERT_EQ(FastMarchingGetBufferSize(roi, &marchBytes), 0);
    std::vector<float> distance(24 * 16);
    AlignedBuffer march{size_t(marchBytes)};
    ASSERT_EQ(FastMarching_8u32f_C1(mask.data(), 24, distance.data(), 96, roi, 3, march.get()), 0);
    EXPECT_EQ(distance[0], 0);
    // Pixel (10, 7) lies in the block of columns 8 to 13 and rows 6 to 9; the nearest pixel
    // outside is (10, 5), so its distance is 2.
    EXPECT_GT(distance[7 * 24 + 10], 1);
    for (int flags : {kInpaintTelea, kInpaintNavierStokes}) {
        for (bool empty : {false, true}) {
            // Declared before the state and alive through the run, since the state keeps only a
            // pointer to it.
            std::vector<uint8_t> m = empty ? std::vector<uint8_t>(mask.size(), 0) : mask;
            ASSERT_EQ(InpaintGetSize(m.data(), 24, roi, 3, flags, 3, &stateBytes, &workBytes), 0);
            AlignedBuffer stateBuffer{size_t(stateBytes)}, work{size_t(workBytes)};
            InpaintState* state = nullptr;
            ASSERT_EQ(InpaintInit(&state, distance.data(), 96, m.data(), 24, roi, 3, flags,
                                  stateBuffer.get(), nullptr),
                      0);
            auto out = picture;
            ASSERT_EQ(Inpaint_8u_C3(out.data(), 72, out.data(), 72, roi, state, work.get()), 0);
            int changed = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                // Three bytes share one mask entry, so byte i belongs to pixel i / 3.
                if (!m[i / 3]) {
                    ASSERT_EQ(out[i], picture[i]);
                }
                changed += out[i] != picture[i];
            }
            EXPECT_EQ(changed > 0, !empty) << flags;
        }
    }
    // An unknown method (2) and then a zero radius must each be refused.
    EXPECT_EQ(InpaintGetSize(mask.data(), 24, roi, 3, 2, 3, &stateBytes, &workBytes),
              kStsBadArgErr);
    EXPECT_EQ(InpaintGetSize(mask.data(), 24, roi, 0, 0, 3, &stateBytes, &workBytes),
              kStsBadArgErr);
}

} // namespace
} // namespace qc::ipp
