// The four controls on one page of a real window, read back from the screen with ImageMagick.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/SSplitter.h"
#include "ui/controls/SliderEx3.h"
#include "ui/controls/SpinEditEx.h"
#include "ui/controls/Volume.h"

namespace qc::ui {
namespace {

class ControlsOnScreen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wk::wxb::Initialize()); }
    void TearDown() override { wk::wxb::Shutdown(); }
};

std::string Rgb(COLORREF c) {
    return "srgb(" + std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," +
           std::to_string(GetBValue(c)) + ")";
}

// The colour of a pixel of a PNG file, as ImageMagick reads it.
std::string PixelOf(const std::string& png, int x, int y) {
    const std::string fx = "%[pixel:p{" + std::to_string(x) + "," + std::to_string(y) + "}]";
    const auto r =
        qc::test::RunCommand({qc::test::FindTool("convert"), png, "-format", fx, "info:"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST_F(ControlsOnScreen, SpinSliderVolumeAndSplitterShowWhereTheirGeometrySays) {
    QC_REQUIRE_TOOL("convert");
    test::TestPage page;
    ASSERT_TRUE(page.CreateEx(0, "Frame", "Controls", wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE,
                              RECT{40, 40, 480, 340}, nullptr, 0));
    // Placeholders as a dialog template would make them, then the controls over them.
    wk::Edit editSpot;
    wk::Static sliderSpot, volumeSpot;
    ASSERT_TRUE(editSpot.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 110, 40}, &page, 100));
    ASSERT_TRUE(
        sliderSpot.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 50, 310, 80}, &page, 200));
    ASSERT_TRUE(
        volumeSpot.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 90, 110, 110}, &page, 300));
    CSpinEditEx field;
    ASSERT_TRUE(field.SubclassWithSpin(editSpot.m_hWnd, wk::UDS_ALIGNRIGHT));
    CSliderEx3 slider;
    ASSERT_TRUE(slider.SubclassWindow(sliderSpot.m_hWnd));
    slider.SetSelection(20, 80);
    slider.SetPos(50);
    CVolume volume;
    ASSERT_TRUE(volume.SubclassWindow(volumeSpot.m_hWnd));
    volume.SetPos(60);
    test::Pane left(RGB(200, 40, 40)), right(RGB(40, 40, 200));
    for (test::Pane* p : {&left, &right})
        ASSERT_TRUE(
            p->Create("Pane", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 10, 10}, &page, 0));
    CSSplitter splitter;
    ASSERT_TRUE(splitter.Create(wk::WS_CHILD | wk::WS_VISIBLE | CSSplitter::kVertical, &page, &left,
                                &right, 400, RECT{10, 130, 410, 280}, 50, 50));
    splitter.SetSplitPosition(150);

    // The slider's thumb fades in when first shown.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (slider.GetThumbFadeLevel() < CSliderEx3::kFadeSteps &&
           std::chrono::steady_clock::now() < deadline) {
        wk::wxb::ProcessPending();
        std::this_thread::yield();
    }
    ASSERT_EQ(slider.GetThumbFadeLevel(), CSliderEx3::kFadeSteps);

    const std::string shot = (qc::test::TestRoot() / "controls.png").string();
    ASSERT_TRUE(wk::wxb::CaptureWindowPng(page, shot));

    const RECT span = slider.GetSpanRect();
    const RECT thumb = slider.GetThumbRect();
    EXPECT_EQ(PixelOf(shot, 10 + span.left + 1, 50 + span.top + 2), Rgb(RGB(127, 201, 250)));
    EXPECT_EQ(PixelOf(shot, 10 + span.right - 20, 50 + span.top + 3), Rgb(RGB(1, 76, 182)));
    EXPECT_EQ(PixelOf(shot, 10 + thumb.left, 50 + thumb.top + 4), Rgb(RGB(1, 76, 182)));
    EXPECT_EQ(PixelOf(shot, 10 + thumb.left + thumb.right / 2 - thumb.left / 2, 50 + thumb.top + 4),
              Rgb(RGB(127, 201, 250)));

    // The level edge at 60 of 100 pixels: a bar on its left in the level colour, one on its right
    // in the shadow colour.
    const int edge = 10 + volume.GetLevelX();
    const int row = 90 + volume.GetTrackRect().bottom - 1;
    EXPECT_EQ(PixelOf(shot, edge - 2, row), Rgb(RGB(0, 102, 208)));
    EXPECT_EQ(PixelOf(shot, edge + 2, row), Rgb(wk::GetSysColor(wk::COLOR_BTNSHADOW)));

    // The bar: the splitter's own background between the panes.
    const int split = 10 + splitter.GetVertBarRect().left + splitter.GetBarWidth();
    EXPECT_EQ(PixelOf(shot, split - 2, 200), Rgb(RGB(200, 40, 40)));
    EXPECT_EQ(PixelOf(shot, split, 200), Rgb(wk::GetSysColor(wk::COLOR_BTNFACE)));
    EXPECT_EQ(PixelOf(shot, split + 2, 200), Rgb(RGB(40, 40, 200)));

    // An arrow of the toolkit's spin button steps the toolkit's entry.
    EXPECT_EQ(wk::wxb::WidgetText(field), "0");
    ASSERT_TRUE(wk::wxb::PressSpinArrow(field.GetSpin(), true));
    wk::wxb::ProcessPending();
    EXPECT_EQ(wk::wxb::WidgetText(field), "1");
    ASSERT_TRUE(wk::wxb::PressSpinArrow(field.GetSpin(), false));
    ASSERT_TRUE(wk::wxb::PressSpinArrow(field.GetSpin(), false));
    EXPECT_EQ(wk::wxb::WidgetText(field), "0"); // the bottom of 0..100
    EXPECT_EQ(page.PassedNotify(wk::UDN_DELTAPOS), 3);
}

} // namespace
} // namespace qc::ui
