// The splitter's first split as a person would store it: the value put into the registry file with
// jq, and read back with jq after the user moved the bar.

#include "ui/controls/SSplitter.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Registry.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/uihelpers/RegistryProfile.h"

namespace qc::ui {
namespace {

// Appends the current user's hive path as the last argument, so callers pass just the options and
// the filter. A failing jq is recorded with its error text, but the output is still returned and
// the test goes on.
std::string Jq(const std::vector<std::string>& args) {
    std::vector<std::string> argv{qc::test::FindTool("jq")};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(regstore::HivePath(HKEY_CURRENT_USER));
    const auto r = qc::test::RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(SplitterOracle, TheLeftWidthStoredWithJqIsTheFirstSplitAndStaysStored) {
    QC_REQUIRE_TOOL("jq");
    ASSERT_TRUE(regstore::WriteProfileInt("Settings", "PreviewPages", 0)); // makes the hive
    // The trailing 7 is the control id given to Create below. Another id there would look under
    // another key and miss the stored value.
    const std::string key = "Software\\Tolvane\\Quillcut\\splt\\init_v7";
    // jq has read the whole hive and exited before WriteFileBytes starts, because the argument is
    // evaluated first. The file can therefore be its own source.
    qc::test::WriteFileBytes(
        regstore::HivePath(HKEY_CURRENT_USER),
        Jq({"--arg", "k", key,
            ".keys[$k] = {\"VertSplitPos\": {\"type\": \"REG_DWORD\", \"data\": 130}}"}));

    wk::test::Harness h;
    UseRegistryProfile(h.GetApp());
    test::TestPage page;
    ASSERT_TRUE(page.Create());
    wk::Wnd left, right;
    ASSERT_TRUE(left.Create("Pane", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{}, &page, 0));
    ASSERT_TRUE(right.Create("Pane", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{}, &page, 0));
    CSSplitter splitter;
    ASSERT_TRUE(splitter.Create(wk::WS_CHILD | wk::WS_VISIBLE | CSSplitter::kVertical, &page, &left,
                                &right, 7, RECT{0, 0, 400, 200}, 50, 50));
    // The minimum of 50 would give a default of 100, so 130 must come from the hive.
    EXPECT_EQ(splitter.GetLeftWidth(), 130);
    EXPECT_EQ(left.GetRectInParent(), (RECT{0, 0, 130, 200}));

    // The split lies one pixel right of the left width, at 131. Dragging it to 260 gives 259.
    h.Press(splitter, POINT{131, 100});
    h.Move(splitter, POINT{260, 100});
    h.Release(splitter, POINT{260, 100});
    EXPECT_EQ(splitter.GetLeftWidth(), 259);
    EXPECT_EQ(Jq({"-c", "--arg", "k", key, ".keys[$k]"}),
              "{\"VertSplitPos\":{\"type\":\"REG_DWORD\",\"data\":130}}\n");
}

} // namespace
} // namespace qc::ui
