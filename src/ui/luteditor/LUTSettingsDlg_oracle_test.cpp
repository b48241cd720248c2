// The LUT settings dialog's export of an empty LUT read back by OpenColorIO's ociobakelut.
#include "ui/luteditor/LUTSettingsDlg.h"

#include <cstdio>
#include <fstream>

#include "ui/luteditor/ColorAdjustmentsPane.h"
#include "ui/luteditor/LUTSettingsDlgTestSupport.h"

namespace qc::ui {
namespace {

using luttest::LutDialogTest;

TEST_F(LutDialogTest, AnEmptyLutExportsA64NodeCubeThatOcioReads) {
    CLUTSettingsDlg& d = Open(Empty());
    const std::string out = (dir / "empty.cube").string();
    // The queued path answers the file prompt that the export button, 2253, brings up, so it must
    // be queued before the click.
    wk::ModalAnswers::Get().QueueFile({out});
    Click(2253);
    std::ifstream in(out);
    std::string line, size;
    while (std::getline(in, line))
        if (line.rfind("LUT_3D_SIZE", 0) == 0)
            size = line;
    // The string stays empty when no file was written, so a missing export fails here.
    EXPECT_EQ(size, "LUT_3D_SIZE 64");
    const std::string back = (dir / "back.cube").string();
    const auto read = test::RunCommand(
        {"ociobakelut", "--lut", out, "--format", "iridas_cube", "--cubesize", "5", back});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    (void)d;
}

TEST_F(LutDialogTest, ABrightnessBarMovesTheExportedNodesOffTheIdentity) {
    CLUTSettingsDlg& d = Open(Empty());
    CColorAdjustmentsPane& bars = *d.AdjustmentsPane();
    // The high word carries the thumb position, and 60 arrives as the coefficient 0.6 checked
    // below; the end-scroll message that follows closes the drag.
    bars.SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(wk::SB_THUMBPOSITION, 60),
                     LPARAM(bars.GetBar(4).m_hWnd));
    bars.SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(wk::SB_ENDSCROLL, 0),
                     LPARAM(bars.GetBar(4).m_hWnd));
    EXPECT_DOUBLE_EQ(d.WorkingRecord().m_Coefficients[4], 0.6);
    EXPECT_TRUE(d.CanUndo());
    const std::string out = (dir / "bright.cube").string();
    wk::ModalAnswers::Get().QueueFile({out});
    Click(2253);
    // ociobakelut resamples it; the mean of its nodes is above the identity's 0.5.
    const std::string back = (dir / "bright_back.cube").string();
    const auto read = test::RunCommand(
        {"ociobakelut", "--lut", out, "--format", "iridas_cube", "--cubesize", "5", back});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    std::ifstream in(back);
    double sum = 0;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        double r = 0, g = 0, b = 0;
        // Header lines such as the size do not begin with a number, so only node lines give three
        // values.
        if (std::sscanf(line.c_str(), "%lf %lf %lf", &r, &g, &b) == 3)
            sum += r + g + b, n += 3;
    }
    // Five nodes a side make 125 nodes of three channels, 375 values; the check also keeps the
    // division below from a zero count.
    ASSERT_EQ(n, 3 * 125);
    EXPECT_GT(sum / n, 0.55);
}

} // namespace
} // namespace qc::ui
