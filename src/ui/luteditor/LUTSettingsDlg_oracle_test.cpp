// The LUT settings dialog's export of an empty LUT read back by OpenColorIO's ociobakelut.
#include "ui/luteditor/LUTSettingsDlg.h"

#include <fstream>

#include "ui/luteditor/LUTSettingsDlgTestSupport.h"

namespace qc::ui {
namespace {

using luttest::LutDialogTest;

TEST_F(LutDialogTest, AnEmptyLutExportsA64NodeCubeThatOcioReads) {
    CLUTSettingsDlg& d = Open(Empty());
    const std::string out = (dir / "empty.cube").string();
    wk::ModalAnswers::Get().QueueFile({out});
    Click(2253);
    std::ifstream in(out);
    std::string line, size;
    while (std::getline(in, line))
        if (line.rfind("LUT_3D_SIZE", 0) == 0)
            size = line;
    EXPECT_EQ(size, "LUT_3D_SIZE 64");
    const std::string back = (dir / "back.cube").string();
    const auto read = test::RunCommand(
        {"ociobakelut", "--lut", out, "--format", "iridas_cube", "--cubesize", "5", back});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    (void)d;
}

} // namespace
} // namespace qc::ui
