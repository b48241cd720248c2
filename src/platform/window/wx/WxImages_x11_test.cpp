/*
 * Checks both conversions against a running toolkit, which the fixture starts before each test and
 * shuts down after it.
 */
#include "platform/window/wx/WxImages.h"

#include <wx/cursor.h>

#include <gtest/gtest.h>

#include "platform/window/core/Cursor.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/wx/WxBackend.h"

namespace wk {
namespace {

class WxImagesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wxb::Initialize()); }
    void TearDown() override { wxb::Shutdown(); }
};

TEST_F(WxImagesTest, SvgPicturesAreDrawnAtTheirWidth) {
    ImageManager m;
    ASSERT_TRUE(m.SetVectorIcon(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                                R"(<rect x="0" y="0" width="5" height="10" fill="#ff0000"/></svg>)",
                                1, 32));
    const gfx::Image picture = m.GetImage(1, 32)->Render(ImageNormal);
    ASSERT_EQ(picture.Width(), 32);
    // The 10-unit view box is drawn 32 pixels wide, so the 5-unit rectangle covers x from 0 to 15:
    // x = 4 is opaque red and x = 28 lies outside it.
    EXPECT_EQ(picture.GetPixel(4, 16), 0xFFFF0000u);
    EXPECT_EQ(picture.GetPixel(28, 16) >> 24, 0u); // transparent right half
}

TEST_F(WxImagesTest, MadeCursorsBecomeToolkitCursors) {
    // Sixteen pixels take two bytes a row, so each plane has 32 bytes; those not listed are zero.
    const BYTE andPlane[2 * 16] = {0x0F, 0, 0x0F, 0};
    const BYTE xorPlane[2 * 16] = {0xF0, 0};
    const HCURSOR c = CreateCursor(3, 4, 16, 16, andPlane, xorPlane);
    wxCursor cursor;
    ASSERT_TRUE(wxb::MakeToolkitCursor(c, cursor));
    EXPECT_TRUE(cursor.IsOk());
    // A stock cursor has no stored planes, so the conversion refuses it.
    EXPECT_FALSE(wxb::MakeToolkitCursor(IDC_ARROW, cursor));
    SetCursor(c);
    SetCursor(IDC_ARROW);
    DestroyCursor(c);
}

} // namespace
} // namespace wk
