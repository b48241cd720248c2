/*
 * Pins down the address arithmetic, opacity rounding, 32-bit fill and private-state ownership that
 * kernels rely on. Binding is checked on a made-up address, which works because only pointer
 * values are compared and the test reads no pixel there. The fill runs on a real buffer stored
 * bottom-up.
 */
#include "pixel/core/ImageView.h"

#include <gtest/gtest.h>

#include <vector>

namespace qc::pixel {
namespace {

TEST(ImageView, BindingAndRows) {
    EffectKernelParams params;
    uint8_t* D = reinterpret_cast<uint8_t*>(uintptr_t(1) << 40);
    InitSourceImageView(params, D, -4096, 1024, 100, 1);
    // Row 99 lies lowest: 99 * 4096 = 405504 bytes below row 0.
    EXPECT_EQ(params.source.lowestRow, D - 405504);
    EXPECT_EQ(params.source.pitch, 4096);
    EXPECT_EQ(params.source.data, D);
    EXPECT_EQ(params.source.stride, -4096);
    EXPECT_EQ(params.source.workWidth, 1024);
    EXPECT_EQ(params.source.isHeapBuffer, 1);
    InitTargetImageView(params, D, 4096, 10, 100, 0);
    EXPECT_EQ(params.target.lowestRow, D);
    EXPECT_EQ(params.target.pitch, 4096);

    int32_t stride = -64;
    EXPECT_EQ(GetMemoryRow(D, 10, stride, 0), D - 9 * 64);
    EXPECT_EQ(stride, 64);
    stride = 64;
    EXPECT_EQ(GetLowestRow(D, 10, stride), D);
}

TEST(ImageView, KernelOpacity) {
    struct Case {
        double x;
        int o8, o8c, o16, o16c;
    };
    // 0.002 shows the rounding: 0.51 becomes 1 and 131.07 becomes 131, and each complement is what
    // remains to 255 or 65536.
    for (const Case& c : {Case{0.5, 128, 127, 32768, 32768}, Case{1.0, 255, 0, 65536, 0},
                          Case{0.002, 1, 254, 131, 65405}}) {
        EffectKernelParams p;
        SetKernelOpacity(p, c.x);
        EXPECT_DOUBLE_EQ(p.opacity, c.x);
        EXPECT_DOUBLE_EQ(p.opacityComplement, 1 - c.x);
        EXPECT_EQ(p.opacity8, c.o8) << c.x;
        EXPECT_EQ(p.opacity8Complement, c.o8c) << c.x;
        EXPECT_EQ(p.opacity16, c.o16) << c.x;
        EXPECT_EQ(p.opacity16Complement, c.o16c) << c.x;
    }
}

TEST(ImageView, FillUpwardsAndPrivateSettings) {
    std::vector<uint32_t> buf(4 * 3, 0);
    // Sixteen bytes are four pixels, so row 1 starts at buf[4], and buf[0] lies in a row the
    // two-row fill must not reach.
    auto* top = reinterpret_cast<uint8_t*>(&buf[8]); // row 0 is the highest row
    FillPixels32(top, 2, 2, -16, 0xAABBCCDD);
    EXPECT_EQ(buf[8], 0xAABBCCDD);
    EXPECT_EQ(buf[9], 0xAABBCCDD);
    EXPECT_EQ(buf[10], 0u);
    EXPECT_EQ(buf[4], 0xAABBCCDD);
    EXPECT_EQ(buf[0], 0u);
    FillPixels32(top, 2, 0, -16, 1);
    FillPixels32(top, 0, 2, -16, 1);
    EXPECT_EQ(buf[8], 0xAABBCCDD);

    static int deleted = 0;
    struct CState : CPrivateSettings {
        ~CState() override { ++deleted; }
    };
    EffectKernelParams params;
    params.privateSettings = new CState;
    DeletePrivateSettings(params);
    // The second call must find the pointer already null, or the state would be deleted twice.
    DeletePrivateSettings(params);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(params.privateSettings, nullptr);
}

} // namespace
} // namespace qc::pixel
