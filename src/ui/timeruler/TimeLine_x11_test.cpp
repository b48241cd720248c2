// The time-line window on the real toolkit: a 10 s clip with a zone cut out, shown in a frame,
// captured from the screen; the ruler's labels read back by OCR and the zone's collapsed span
// found in the zone-mark colour where displayed time puts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestEnvironment.h"
#include "platform/window/core/Controls.h"
#include "platform/window/wx/PngProbe.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/icons/IconLoader.h"
#include "ui/timeruler/TimeLine.h"

namespace {

class TimeLineX11Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wk::wxb::Initialize()); }
    void TearDown() override { wk::wxb::Shutdown(); }
};

TEST_F(TimeLineX11Test, RulerLabelsReadBackAndTheZoneMarkSitsAtItsDisplayedTime) {
    QC_REQUIRE_TOOL("convert");
    QC_REQUIRE_TOOL("tesseract");
    wk::Wnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Time line", wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE,
                               RECT{40, 40, 700, 340}, nullptr, 0));
    wk::Static placeholder;
    ASSERT_TRUE(placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 624, 260},
                                   &frame, 1100));
    CTimeLine tl;
    ASSERT_TRUE(tl.Attach(placeholder.m_hWnd));
    CTimeLineEvents events;
    tl.SetEvents(&events, 25);
    auto clip = std::make_unique<TimeLineClip>();
    clip->m_dDuration = 10;
    clip->m_Caption.m_strText = "clip.mp4";
    int id = -1;
    tl.AddClip(std::move(clip), &id);
    ASSERT_EQ(id, 0);
    const int zone = tl.AddDelZone(2, 4);
    ASSERT_EQ(zone, 0);
    ASSERT_EQ(tl.GetDisplayedDuration(), 8);
    tl.SetZoom(160); // 800 px for 8 s: a label every half second
    // A header button with one of the program's pictures.
    const gfx::Image picture = qc::ui::LoadPictureResource("playlist_normal");
    ASSERT_FALSE(picture.IsNull());
    auto icon = std::make_unique<wk::Icon>(picture.Width());
    ASSERT_TRUE(icon->SetRasterIcon(picture));
    int button = -1;
    tl.GetScaleLine()->AddHeaderButton(std::move(icon), &button);
    EXPECT_EQ(button, 0);
    tl.SetSelection(0.25, 0.25);
    wk::wxb::ProcessPending();

    const std::string png = (qc::test::TestRoot() / "timeline.png").string();
    ASSERT_TRUE(wk::wxb::CaptureWindowPng(frame, png));
    if (const char* keep = std::getenv("QC_KEEP_SHOTS"))
        qc::test::RunCommand({"cp", png, std::string(keep) + "/timeline.png"});

    // The label the ruler put at one second, cut out 3x enlarged for OCR.
    const int left = 10 + tl.GetTimeAreaLeft(), top = 10 + 1;
    int labelX = -1;
    for (const auto& label : tl.GetScaleLine()->GetDrawnLabels())
        if (label.text == "00:01.0")
            labelX = 10 + label.x;
    ASSERT_EQ(labelX, left + 100);
    const std::string crop = (qc::test::TestRoot() / "label.png").string();
    auto r = qc::test::RunCommand(
        {qc::test::FindTool("convert"), png, "-crop",
         "56x12+" + std::to_string(labelX - 28) + "+" + std::to_string(top + 7), "+repage",
         "-colorspace", "gray", "-scale", "300%", "-bordercolor", "white", "-border", "12", crop});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // One thread: tesseract's worker threads crawl on a loaded machine.
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    r = qc::test::RunCommand({qc::test::FindTool("tesseract"), crop, "-", "--psm", "7", "-c",
                              "tessedit_char_whitelist=0123456789:."});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("00:01.0"), std::string::npos) << r.out;

    // The zone collapsed at displayed 2 s: its mark at the top of the scale line, selected.
    const int x = left + tl.GetModel().TimeToOffset(2);
    EXPECT_EQ(x, left + 200);
    EXPECT_EQ(wk::test::ProbePng(png, POINT{x, top + 1}), RGB(192, 128, 64));
    EXPECT_EQ(wk::test::ProbePng(png, POINT{x - 2, top}), RGB(144, 80, 0));
    EXPECT_NE(wk::test::ProbePng(png, POINT{x + 6, top + 1}), RGB(192, 128, 64));
    // The button's picture at its place in the header (a few of its opaque pixels as they are).
    const RECT frameRect = tl.GetScaleLine()->GetHeaderButtonRect(0);
    int opaque = 0;
    for (int y = 0; y < picture.Height(); y += 3) {
        for (int x = 0; x < picture.Width(); x += 3) {
            const std::uint32_t argb = picture.GetPixel(x, y);
            if ((argb >> 24) != 0xFF || opaque == 4)
                continue;
            ++opaque;
            EXPECT_EQ(wk::test::ProbePng(
                          png, POINT{10 + frameRect.left + 4 + x, 10 + frameRect.top + 4 + y}),
                      RGB(BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb)))
                << x << "," << y;
        }
    }
    EXPECT_GT(opaque, 0);
    // The position cursor in blue.
    const int cursor = left + tl.GetModel().TimeToOffset(0.25);
    EXPECT_EQ(wk::test::ProbePng(png, POINT{cursor, top + 15}), RGB(0, 0, 255));
}

} // namespace
