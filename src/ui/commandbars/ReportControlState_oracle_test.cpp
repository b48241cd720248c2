/*
 * Saves a one-column list and lets jq, a reader independent of the registry code, confirm in the
 * hive file that the layout was stored as a binary value.
 */
#include "ui/commandbars/ReportControlState.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/registry/Registry.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

TEST(ReportControlStateOracle, JqSeesTheLayoutAsBinaryState) {
    QC_REQUIRE_TOOL("jq");
    wk::test::Harness h;
    wk::ReportControl list;
    list.AddColumn(new wk::ReportColumn(0, "Name", 100));
    SaveReportControlState(&list, "TimelineLayers");
    // The -r option prints the type without JSON quotes, and jq ends its output with a line feed,
    // hence the "\n" expected below.
    auto r =
        test::RunCommand({test::FindTool("jq"), "-r",
                          ".keys[\"Software\\\\Tolvane\\\\Quillcut\\\\TimelineLayers\"].State.type",
                          regstore::HivePath(HKEY_CURRENT_USER)});
    EXPECT_EQ(r.out, "REG_BINARY\n") << r.err;
}

} // namespace
} // namespace qc::ui
