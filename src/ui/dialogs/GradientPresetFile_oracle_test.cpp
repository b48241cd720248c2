// Gradient preset files against outside readers: olefile lists the storages, the property-set
// decoder reads the root section.

#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

#include "ui/dialogs/GradientPresetFile.h"

namespace qc::ui {
namespace {

using qc::test::RunCommand;
// Absolute path, so the interpreter does not depend on the PATH of the test run.
const char* const kPython = "/usr/bin/python3";

TEST(GradientPresetFileOracle, StoragesAndSectionAsOutsideReadersSeeThem) {
    QC_REQUIRE_TOOL(kPython);
    // Probes the module in a process of its own, so a machine without it skips the test instead of
    // failing it.
    if (RunCommand({kPython, "-c", "import olefile"}).exitCode != 0)
        GTEST_SKIP() << "python3-olefile is not installed";
    const std::filesystem::path dir = qc::test::TestRoot() / "grd_oracle";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "three.grd").string();
    // Stops run from position 0 to 10000. The list also serves as the opacity stops, which use the
    // low byte: 0xFF is opaque, 0x00 transparent.
    const std::vector<qc::pixel::agg_ext::GradientStop> stops{{0, 0xFF0000FF, 0},
                                                              {10000, 0xFFFF0000, 0}};
    std::vector<ObjectRef> presets;
    for (const char* name : {"One", "Two", "Three"})
        presets.push_back(MakeGradientPreset(name, stops, stops, {}));
    ASSERT_EQ(WriteGradientPresets(path, presets), GradientFileError::None);

    // Keeps root-level storages only, ignoring what a rectangle nests in its own; sorting makes
    // the result independent of directory order.
    const auto listed =
        RunCommand({kPython, "-c",
                    "import olefile,sys\n"
                    "o=olefile.OleFileIO(sys.argv[1])\n"
                    "print(' '.join(sorted(e[0] for e in o.listdir(streams=False, storages=True) "
                    "if len(e)==1)))",
                    path});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "ProfileSettings0 ProfileSettings1 ProfileSettings2\n");

    const auto dump =
        RunCommand({kPython, (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
                    path, "{BA94902B-587D-4CE6-9134-1ABED7F8C5C6}"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // Type 0x0003 is a signed 32-bit integer, so signature 0x82524C44 is expected as -2108535740.
    EXPECT_NE(dump.out.find("signature 0x0003 " + std::to_string(kGradientPresetsSignature)),
              std::string::npos)
        << dump.out;
    EXPECT_NE(dump.out.find("ProfilesCount 0x0003 3"), std::string::npos) << dump.out;

    std::vector<ObjectRef> back;
    ASSERT_EQ(ReadGradientPresets(path, back), GradientFileError::None);
    ASSERT_EQ(back.size(), 3u);
    // The last name shows that the order survives the round trip.
    EXPECT_EQ(back[2]->GetName(), "Three");
}

} // namespace
} // namespace qc::ui
