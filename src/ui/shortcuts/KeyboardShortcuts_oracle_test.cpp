#include "ui/shortcuts/KeyboardShortcuts.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace qc::ui {
namespace {

TEST(ShortcutsOracle, WrittenSchemeIsWellFormedForXmllint) {
    const std::string xmllint = test::FindTool("xmllint");
    if (xmllint.empty())
        GTEST_SKIP() << "xmllint not installed";
    std::vector<ShortcutGroupContent> groups;
    for (const auto& g : ShortcutGroups())
        groups.push_back({g.name, g.tableId, {}});
    wk::Shortcut s{7006, {}, {}};
    ASSERT_TRUE(wk::ParseShortcutKeys("Ctrl+Shift+Alt+Win+Ctrl+Break, Num /", s));
    groups[1].shortcuts.push_back(s);
    const auto path = test::TestRoot() / "scheme.xml";
    ASSERT_TRUE(SaveKeyboardShortcuts(path.string(), groups));
    auto lint = test::RunCommand({xmllint, "--noout", path.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    auto root =
        test::RunCommand({xmllint, "--xpath", "string(/Shortcuts/@CompactMode)", path.string()});
    EXPECT_EQ(root.out, "1\n");
    auto key = test::RunCommand(
        {xmllint, "--xpath", "string(/Shortcuts/Timeline/Shortcut/@Key)", path.string()});
    EXPECT_EQ(key.out, "Ctrl+Shift+Alt+Win+Ctrl+Break, Num /\n");
}

} // namespace
} // namespace qc::ui
