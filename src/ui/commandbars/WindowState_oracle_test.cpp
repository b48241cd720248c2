/*
 * Saves command bars under a profile name and has jq read the hive file, confirming independently
 * of the registry code that the layout is stored as a binary value.
 */
#include "ui/commandbars/WindowState.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/registry/Registry.h"

namespace qc::ui {
namespace {

TEST(WindowStateOracle, JqSeesBinaryStateUnderTheProfile) {
    QC_REQUIRE_TOOL("jq");
    wk::CommandBars bars;
    bars.Add(1, "Menu");
    // The section without the "-Options" suffix holds the layout, which is the one queried.
    SaveCommandBarsState(&bars, "TextConversion");
    auto r =
        test::RunCommand({test::FindTool("jq"), "-r",
                          ".keys[\"Software\\\\Tolvane\\\\Quillcut\\\\TextConversion\"].State.type",
                          regstore::HivePath(HKEY_CURRENT_USER)});
    EXPECT_EQ(r.out, "REG_BINARY\n") << r.err;
}

} // namespace
} // namespace qc::ui
