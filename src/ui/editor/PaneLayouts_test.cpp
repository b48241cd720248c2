/*
 * Checks the list, menu, screen variant and clean-up functions, mostly against real files in a
 * temporary folder. The fixture builds a program folder and a user folder before each test, and
 * the tests fill them with small files whose names and places matter, while the content counts for
 * layouts.xml alone. The menu test uses made-up paths, since the functions it calls do not touch
 * the disk.
 */
#include "ui/editor/PaneLayouts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace qc::ui {
namespace {

class PaneLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep runs side by side from sharing a folder; the remove_all
        // below clears what an interrupted run with the same id may have left.
        root = fs::temp_directory_path() /
               ("qc_panelayouts_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        program = root / "program";
        user = root / "user";
        builtin = program / "Templates" / "PanesLayout";
        fs::create_directories(builtin / "1360");
        fs::create_directories(builtin / "1600");
        fs::create_directories(user / "PanesLayout");
    }
    void TearDown() override { fs::remove_all(root); }
    static void Write(const fs::path& p, const std::string& text = "<DockingLayout/>") {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    fs::path root, program, user, builtin;
};

TEST_F(PaneLayoutsTest, SmallScreensTakeTheVariantOfABuiltInLayout) {
    Write(builtin / "Editing.layout");
    Write(builtin / "1360" / "Editing.layout");
    Write(builtin / "Grading.layout");
    Write(builtin / "1600" / "Grading.layout");
    Write(builtin / "Plain.layout");
    Write(user / "PanesLayout" / "Mine.layout");
    // Editing has a 1360 file alone, Grading a 1600 file alone and Plain neither, so the rows walk
    // through the variant, the fallback to 1600 and the fallback to the original. A width of 1366
    // asks for 1360 first.
    const struct {
        fs::path in;
        int width, dpi;
        fs::path want;
    } cases[] = {
        {builtin / "Editing.layout", 1366, 96, builtin / "1360" / "Editing.layout"},
        {builtin / "Editing.layout", 1600, 96, builtin / "Editing.layout"}, // no 1600 variant
        {builtin / "Grading.layout", 1366, 96, builtin / "1600" / "Grading.layout"},
        {builtin / "Grading.layout", 1700, 96, builtin / "1600" / "Grading.layout"},
        {builtin / "Plain.layout", 1366, 96, builtin / "Plain.layout"},
        {builtin / "Editing.layout", 3840, 192, builtin / "Editing.layout"}, // 1920 in 96-DPI units
        {builtin / "Editing.layout", 1920, 96, builtin / "Editing.layout"},
        {user / "PanesLayout" / "Mine.layout", 1366, 96, user / "PanesLayout" / "Mine.layout"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PickLayoutForScreen(c.in, c.width, c.dpi, program), c.want) << c.in;
}

TEST_F(PaneLayoutsTest, ListReadsItsEntriesThenTheFolderFiles) {
    const fs::path folder = user / "PanesLayout";
    Write(builtin / "Editing.layout");
    Write(folder / "Mine.layout");
    Write(folder / "Other.layout");
    Write(folder / "Zeta.LAYOUT");
    // The entries cover a marker path with backslashes, an empty title that takes the file's stem,
    // and a missing file that is dropped.
    Write(folder / "layouts.xml", R"(<PaneLayouts>
  <bag n="PaneDesc"><v n="Title">Built in</v><v n="Path">%AppPath%\Templates\PanesLayout\Editing.layout</v></bag>
  <bag n="PaneDesc"><v n="Title"></v><v n="Path">Mine.layout</v></bag>
  <bag n="PaneDesc"><v n="Title">Gone</v><v n="Path">/nowhere/Gone.layout</v></bag>
</PaneLayouts>)");
    auto list = LoadPaneLayoutList(user, program);
    // Two listed entries survive, then Other.layout and Zeta.LAYOUT follow from the folder;
    // Mine.layout is not added a second time.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0],
              (PaneLayoutEntry{"Built in", program / "Templates/PanesLayout/Editing.layout"}));
    EXPECT_EQ(list[1], (PaneLayoutEntry{"Mine", folder / "Mine.layout"}));
    EXPECT_EQ(list[2].title, "Other");
    EXPECT_EQ(list[3].path, folder / "Zeta.LAYOUT"); // case kept

    // Written back: built-in paths with the program marker; read back the same.
    ASSERT_TRUE(SavePaneLayoutList(list, folder, program));
    std::ifstream in(folder / "layouts.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("%AppPath%\\Templates/PanesLayout/Editing.layout"), std::string::npos)
        << text;
    EXPECT_NE(text.find("PaneDesc"), std::string::npos);
    // The check for well-formed XML runs where xmllint is installed; elsewhere the test goes on
    // without it.
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(
            std::system(("xmllint --noout '" + (folder / "layouts.xml").string() + "'").c_str()),
            0);
    }
    // Other and Zeta now come from the list instead of the folder scan, so equality shows that
    // titles and order survive the round trip.
    EXPECT_EQ(LoadPaneLayoutList(user, program), list);

    // A list that does not parse leaves the folder's files alone.
    Write(folder / "layouts.xml", "<PaneLayouts><PaneDesc>");
    // The built-in entry was known from the list alone, so Mine, Other and Zeta are left.
    EXPECT_EQ(LoadPaneLayoutList(user, program).size(), 3u);
    // Nor does an oversized one.
    Write(folder / "layouts.xml",
          "<PaneLayouts>" + std::string(kMaxLayoutListBytes, ' ') + "</PaneLayouts>");
    // The two tags put the text 27 bytes above the limit.
    EXPECT_EQ(LoadPaneLayoutList(user, program).size(), 3u);
    // A missing base folder is made.
    EXPECT_TRUE(LoadPaneLayoutList(root / "fresh", program).empty());
    EXPECT_TRUE(fs::is_directory(root / "fresh" / "PanesLayout"));
}

TEST_F(PaneLayoutsTest, MenuAndCommands) {
    std::vector<PaneLayoutEntry> list;
    for (int i = 0; i < 12; ++i)
        list.push_back({"L" + std::to_string(i), "/x/L" + std::to_string(i) + ".layout"});
    const auto menu = PaneLayoutMenu(list);
    ASSERT_EQ(menu.size(), 12u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(menu[i].id, 22350u + i);
    for (int i = 9; i < 12; ++i) {
        EXPECT_EQ(menu[i].id, 22360u);
        EXPECT_EQ(menu[i].data, 22350u + i);
    }
    EXPECT_EQ(PaneLayoutIndex(22352, 0, 12), 2);
    EXPECT_EQ(PaneLayoutIndex(22360, (22361u << 16) | 1, 12), 11);
    EXPECT_EQ(PaneLayoutIndex(22360, 22361u << 16, 12), -1); // no low byte
    EXPECT_EQ(PaneLayoutIndex(22358, 0, 3), -1);             // past the list

    EXPECT_FALSE(AddSavedPaneLayout(list, "/x/L3.layout"));
    EXPECT_TRUE(AddSavedPaneLayout(list, "/x/New.layout"));
    EXPECT_EQ(list.back().title, "New");
}

TEST_F(PaneLayoutsTest, TheEditorDeletesOnlyUserLayoutFiles) {
    const fs::path folder = user / "PanesLayout";
    Write(builtin / "Editing.layout");
    Write(folder / "Mine.layout");
    Write(folder / "notes.txt");
    Write(root / "elsewhere.layout");
    fs::create_symlink(root / "elsewhere.layout", folder / "Link.layout");
    // Most of these must survive being dropped: a wrong extension, a file outside the folder, a
    // link inside it to that file, and a path that starts in the folder but climbs out through
    // ".." twice.
    const std::vector<PaneLayoutEntry> before = {
        {"b", builtin / "Editing.layout"}, {"m", folder / "Mine.layout"},
        {"t", folder / "notes.txt"},       {"e", root / "elsewhere.layout"},
        {"l", folder / "Link.layout"},     {"d", folder / ".." / ".." / "elsewhere.layout"},
    };
    // The built-in entry is kept by being in the second list, so Deletable is not asked about it
    // here.
    const auto deleted = DeleteDroppedPaneLayouts(before, {before[0]}, folder);
    EXPECT_EQ(deleted, (std::vector<fs::path>{folder / "Mine.layout"}));
    EXPECT_TRUE(fs::exists(builtin / "Editing.layout"));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    EXPECT_TRUE(fs::exists(root / "elsewhere.layout"));
    EXPECT_TRUE(fs::is_symlink(folder / "Link.layout"));

    // Cancel: the files the old list did not hold go; listed ones stay.
    Write(folder / "Kept.layout");
    Write(folder / "Fresh.layout");
    // Link.layout is unlisted too and still in the folder, so its absence from the answer shows
    // that links are refused after Cancel as well.
    const auto cancelled = DeleteNewPaneLayouts({{"k", folder / "Kept.layout"}}, folder);
    EXPECT_EQ(cancelled, (std::vector<fs::path>{folder / "Fresh.layout"}));
    EXPECT_TRUE(fs::exists(folder / "Kept.layout"));
}

} // namespace
} // namespace qc::ui
