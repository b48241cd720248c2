// Fitting frame sizes to a device's presets, checked by cases and against an independent model.

#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/project/DeviceTable.h"

namespace qc::project {
namespace {

TEST(SnapToDevicePreset, StrictDevicesTakeTheNearestPresetOthersKeepTheSize) {
    struct Case {
        int device, w, h, ew, eh;
    } cases[] = {
        {0, 1440, 810, 1440, 810},   // free configuration never changes
        {1, 1281, 719, 1281, 719},   // nor do the other open devices
        {8, 1920, 1088, 1024, 576},  // nothing near: the first preset not larger in area
        {9, 1280, 718, 1280, 720},   // same width, height within 39, aspect within 1
        {2, 1080, 1350, 1080, 1350}, // exact
        {11, 100, 100, 1080, 1920},  // nothing fits or is smaller: the first preset
        {9, 1920, 1199, 1920, 1200}, // same width at tolerance 0
        {8, 0, 0, 0, 0},             // no size is left alone
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        SnapToDevicePreset(c.device, w, h);
        EXPECT_EQ(w, c.ew) << c.device << " " << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.device << " " << c.w << "x" << c.h;
    }
    EXPECT_STREQ(DeviceWarningKey(2), "ProfileWarnings.Instagram");
    EXPECT_STREQ(DeviceWarningKey(11), "ProfileWarnings.IGTV");
    EXPECT_EQ(DeviceWarningKey(9), nullptr);
}

TEST(SnapToDevicePreset, AgreesWithTheModelOnRandomSizes) {
    QC_REQUIRE_TOOL("python3");
    std::mt19937 random(190);
    std::uniform_int_distribution<int> side(1, 4000);
    std::ostringstream in, expected;
    for (int device = 0; device < kDeviceCount; ++device)
        for (int i = 0; i < 2000; ++i) {
            int w = side(random), h = side(random);
            if (i % 4 == 0) { // near a preset, where the tolerances matter
                const auto presets = DevicePresets(device);
                const ResolutionPreset& p = presets[std::size_t(i / 4) % presets.size()];
                w = std::max(1, p.width + side(random) % 81 - 40);
                h = std::max(1, p.height + side(random) % 81 - 40);
            }
            in << device << ' ' << w << ' ' << h << '\n';
            SnapToDevicePreset(device, w, h);
            expected << w << ' ' << h << '\n';
        }
    const auto model = (test::SourceDir() / "src/model/project/device_snap_model.py").string();
    const test::CommandResult run = test::RunCommand({"python3", model}, in.str());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream got(run.out), want(expected.str()), asked(in.str());
    std::string g, w, a;
    int line = 0, differ = 0;
    while (std::getline(want, w)) {
        std::getline(got, g);
        std::getline(asked, a);
        ++line;
        if (g != w && ++differ <= 5)
            ADD_FAILURE() << "line " << line << " (" << a << "): model " << g << ", ours " << w;
    }
    EXPECT_EQ(differ, 0);
}

} // namespace
} // namespace qc::project
