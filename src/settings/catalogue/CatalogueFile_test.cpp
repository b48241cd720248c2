/*
 * Checks that a template catalogue survives saving and loading through real files, and what is
 * left on disk when a save fails or a file is damaged or too big. The fixture points the shared
 * Environment at a program and a user folder below the test root. The tests build a tree with
 * SampleTree or write raw bytes, run SaveCatalogue or LoadCatalogue, and then compare the tree,
 * the file bytes and the leftover files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "settings/catalogue/EffectTemplate.h"

namespace fs = std::filesystem;
using namespace qc::catalogue;
using qc::test::ReadFileBytes;
using qc::test::WriteFileBytes;

namespace {

// Environment and the replace hook are process-wide, so TearDown puts both back. Otherwise a hook
// that captures a test's locals could be called after they are gone.
class CatalogueFile : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Environment();
        program = qc::test::TestRoot() / "prog";
        user = qc::test::TestRoot() / "user";
        fs::create_directories(program / "Templates");
        fs::create_directories(user);
        auto& env = Environment();
        env = {};
        // Paths are joined by plain concatenation, so both folders need their closing slash.
        env.programFolder = program.string() + "/";
        env.userTemplateFolder = user.string() + "/";
    }
    void TearDown() override {
        Environment() = saved;
        SetCatalogueReplaceHook({});
    }
    // A folder "F" with a German-named template and a second template.
    static TemplateRef SampleTree() {
        auto root = CEffectTemplate::Create();
        root->m_Removed = {"X1", "X2"};
        auto folder = CEffectTemplate::Create();
        folder->m_Type = 0;
        folder->m_NodeUid = "F";
        folder->m_Names = {{0, "Folder"}};
        folder->m_Expanded = false;
        auto t = CEffectTemplate::Create();
        t->m_NodeUid = "T";
        t->m_Names = {{0, "Zoom"}, {2, "Zoomen"}};
        t->m_Type = 1;
        t->m_Path = ".\\Zoom.vproj";
        t->m_PathType = 1;
        t->m_Version = 7;
        t->m_State = 3;
        t->m_ClassId = 1126;
        t->m_LutName = "warm";
        t->m_FadeIn = 2;
        t->m_Sync = false;
        t->m_Flags = 1;
        t->m_Variation = 0x20;
        folder->AddChild(t);
        auto second = CEffectTemplate::Create();
        second->m_NodeUid = "U";
        second->m_Type = 2;
        second->m_Transition = true;
        second->m_Duration = false;
        folder->AddChild(second);
        root->AddChild(folder);
        return root;
    }
    // Gives the saved form of a tree, so that two trees can be compared in one go over the fields
    // the writer puts out. A failed save is reported but does not stop the test.
    static std::string Text(CEffectTemplate& root) {
        std::string text;
        EXPECT_TRUE(SaveCatalogueText(root, text));
        return text;
    }
    CatalogueEnvironment saved;
    fs::path program, user;
};

TEST_F(CatalogueFile, SavedTreeLoadsBackEqual) {
    auto tree = SampleTree();
    ASSERT_TRUE(SaveCatalogue(*tree));
    auto loaded = CEffectTemplate::Create();
    ASSERT_TRUE(LoadCatalogue(*loaded));
    EXPECT_EQ(loaded->m_Removed, tree->m_Removed);
    EXPECT_EQ(Text(*loaded), Text(*tree));
    auto t = loaded->FindTemplate("T");
    ASSERT_TRUE(t);
    // A field lost in writing would be missing from both texts above and leave them equal, so some
    // fields are also checked one by one.
    EXPECT_EQ(t->m_Names,
              (std::vector<std::pair<std::int32_t, std::string>>{{0, "Zoom"}, {2, "Zoomen"}}));
    EXPECT_EQ(t->m_FadeIn, 2);
    EXPECT_FALSE(t->m_Sync);
    EXPECT_FALSE(loaded->FindTemplate("F")->m_Expanded);
    EXPECT_FALSE(loaded->FindTemplate("U")->m_Duration);
}

TEST_F(CatalogueFile, ReadsTheUserFileElseTheProgramOne) {
    auto tree = SampleTree();
    ASSERT_TRUE(SaveCatalogue(*tree, (program / "Templates").string()));
    auto fromProgram = CEffectTemplate::Create();
    ASSERT_TRUE(LoadCatalogue(*fromProgram));
    EXPECT_TRUE(fromProgram->FindTemplate("T"));

    // An empty but valid user catalogue still wins: the load succeeds with 0 nodes instead of
    // falling back to the program's tree.
    WriteFileBytes(user / kCatalogueFile, "<Templates/>");
    auto fromUser = CEffectTemplate::Create();
    EXPECT_TRUE(LoadCatalogue(*fromUser));
    EXPECT_EQ(fromUser->CountDescendants(), 0);
}

TEST_F(CatalogueFile, ReadValuesKeepTheirLowBits) {
    int variations = 0;
    // The hook has to run after the node's children are read, hence the check for one child, and
    // only once, since just the outer node asks for variations.
    Environment().makeVariations = [&](CEffectTemplate& node) {
        ++variations;
        EXPECT_EQ(node.m_Children.size(), 1u);
    };
    // 546 is 0x222, of which the low byte 0x22 is kept. 70000 does not fit 16 bits and becomes
    // 70000 - 65536 = 4464, and flags 7 keeps bit 0 only, giving 1.
    const std::string text = R"(<Templates><bag n="Template" f="33">
        <v n="type" t="i32">1</v><v n="variated" t="i32">546</v><v n="fin" t="i32">70000</v>
        <v n="flags" t="u32">7</v><v n="variate_childs" t="bool">1</v><v n="de" t="str">Zoomen</v>
        <bag n="Template" f="33"><v n="en" t="str">Child</v></bag></bag></Templates>)";
    auto root = CEffectTemplate::Create();
    ASSERT_TRUE(LoadCatalogue(*root, &text));
    const auto& n = *root->m_Children.at(0);
    EXPECT_EQ(n.m_Variation, 0x22 | 0x02);
    EXPECT_EQ(n.m_FadeIn, 70000 & 0xFFFF);
    EXPECT_EQ(n.m_Flags, 1);
    EXPECT_EQ(n.m_Names, (std::vector<std::pair<std::int32_t, std::string>>{{2, "Zoomen"}}));
    EXPECT_EQ(variations, 1);
    // Written back: "variated" keeps only the value bits and "variate_childs" is gone.
    auto written = Text(*root);
    EXPECT_NE(written.find(R"(<v n="variated" t="i32">32</v>)"), std::string::npos) << written;
    EXPECT_EQ(written.find("variate_childs"), std::string::npos);
    auto again = CEffectTemplate::Create();
    ASSERT_TRUE(LoadCatalogue(*again, &written));
    EXPECT_EQ(again->m_Children.at(0)->m_Variation, 0x20);
}

TEST_F(CatalogueFile, ReplacementLeavesOnlyTheCatalogue) {
    auto tree = SampleTree();
    ASSERT_TRUE(SaveCatalogue(*tree));
    const std::string first = ReadFileBytes(user / kCatalogueFile);
    // The changed version makes the two files differ, so the byte comparison below proves that the
    // second save replaced the first.
    tree->FindTemplate("T")->m_Version = 8;
    ASSERT_TRUE(SaveCatalogue(*tree));
    EXPECT_NE(ReadFileBytes(user / kCatalogueFile), first);
    EXPECT_FALSE(fs::exists(user / kCatalogueNewFile));
    EXPECT_FALSE(fs::exists(user / kCatalogueOldFile));

    // A stale old and new file from a crash do not stop the next save.
    WriteFileBytes(user / kCatalogueOldFile, "stale");
    WriteFileBytes(user / kCatalogueNewFile, "half");
    tree->FindTemplate("T")->m_Version = 9;
    ASSERT_TRUE(SaveCatalogue(*tree));
    EXPECT_FALSE(fs::exists(user / kCatalogueOldFile));
    auto loaded = CEffectTemplate::Create();
    ASSERT_TRUE(LoadCatalogue(*loaded));
    EXPECT_EQ(loaded->FindTemplate("T")->m_Version, 9);
}

TEST_F(CatalogueFile, FailedSavesKeepTheOldFile) {
    auto tree = SampleTree();
    ASSERT_TRUE(SaveCatalogue(*tree));
    const std::string before = ReadFileBytes(user / kCatalogueFile);
    tree->FindTemplate("T")->m_Version = 8;

    // With the hook returning false the replacement counts as failed: the old bytes must stay and
    // the new file must be gone.
    SetCatalogueReplaceHook([] { return false; });
    EXPECT_FALSE(SaveCatalogue(*tree));
    EXPECT_EQ(ReadFileBytes(user / kCatalogueFile), before);
    EXPECT_FALSE(fs::exists(user / kCatalogueNewFile));
    SetCatalogueReplaceHook({});

    if (::geteuid() != 0) { // root writes into read-only folders
        // Without write permission no file can be created in the folder. The check below is
        // EXPECT, not ASSERT, so that the permission is given back even when it fails.
        fs::permissions(user, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(SaveCatalogue(*tree));
        fs::permissions(user, fs::perms::owner_all);
        EXPECT_EQ(ReadFileBytes(user / kCatalogueFile), before);
    }
    EXPECT_FALSE(SaveCatalogue(*tree, (qc::test::TestRoot() / "missing/folder").string()));
}

TEST_F(CatalogueFile, AppNodesExpandFromTheirProject) {
    std::string opened;
    // Records the path asked for, and adds one child for a path with "good" in it, else fails.
    Environment().expandFromProject = [&](CEffectTemplate& node, const std::string& path) {
        opened = path;
        if (path.find("good") == std::string::npos)
            return false;
        auto child = CEffectTemplate::Create();
        child->m_NodeUid = "scene";
        node.AddChild(child);
        return true;
    };
    auto makeText = [](const std::string& path) {
        std::string pathValue = path.empty() ? "" : R"(<v n="path" t="str">)" + path + "</v>";
        return R"(<Templates><v n="removed" t="str">R</v><bag n="Template" f="33">)"
               R"(<v n="node" t="str">F</v><bag n="Template" f="33"><v n="ptype" t="i32">1</v>)" +
               pathValue + R"(<v n="app" t="bool">1</v></bag></bag></Templates>)";
    };
    // No path means nothing to open, and the load succeeds. A project that fails to open fails the
    // whole load and leaves the tree without even folder F, while the removed list is kept.
    for (const auto& [path, ok] : std::vector<std::pair<std::string, bool>>{
             {"", true}, {".\\good.vproj", true}, {".\\bad.vproj", false}}) {
        const std::string text = makeText(path);
        WriteFileBytes(user / kCatalogueFile, text);
        auto root = CEffectTemplate::Create();
        opened.clear();
        EXPECT_EQ(LoadCatalogue(*root), ok) << path << "\n" << text;
        EXPECT_EQ(root->m_Removed, std::vector<std::string>{"R"}) << path;
        EXPECT_EQ(root->m_Children.empty(), !ok) << path;
        if (!path.empty())
            EXPECT_EQ(opened, user.string() + "/./" + path.substr(2)) << path;
        else
            EXPECT_TRUE(opened.empty());
        if (path == ".\\good.vproj") {
            EXPECT_TRUE(root->FindTemplate("scene"));
        }
        // Given as a text, nothing is opened.
        auto fromText = CEffectTemplate::Create();
        opened.clear();
        EXPECT_TRUE(LoadCatalogue(*fromText, &text));
        EXPECT_TRUE(opened.empty());
        fs::remove(user / "templates_damaged.xml");
    }
}

TEST_F(CatalogueFile, DamagedOrHostileFilesLoadNothingAndKeepTheUserCopy) {
    std::string deep;
    for (int i = 0; i < 250; ++i)
        deep += "<Template>";
    // This text is well formed, about 26 MB at 26 bytes a node, so it is refused for its amount
    // and not for its syntax.
    std::string many = "<Templates>";
    for (int i = 0; i < 1000000; ++i)
        many += R"(<bag n="Template" f="33"/>)";
    many += "</Templates>";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", "<Templates><Template><en>Zo"},
        {"not xml", "\x01\x02 binary \xff"},
        {"deep", "<Templates>" + deep},
        {"empty", ""},
        {"a million nodes", many},
    };
    for (const auto& c : cases) {
        WriteFileBytes(user / kCatalogueFile, c.bytes);
        auto root = CEffectTemplate::Create();
        EXPECT_FALSE(LoadCatalogue(*root)) << c.name;
        EXPECT_TRUE(root->m_Children.empty()) << c.name;
        // The refused bytes must be kept exactly, since the save that follows writes an empty tree
        // as the new catalogue.
        EXPECT_EQ(ReadFileBytes(user / "templates_damaged.xml"), c.bytes) << c.name;
        // Saving the empty tree afterwards leaves the damaged copy alone.
        ASSERT_TRUE(SaveCatalogue(*root)) << c.name;
        EXPECT_EQ(ReadFileBytes(user / "templates_damaged.xml"), c.bytes) << c.name;
        fs::remove(user / "templates_damaged.xml");
    }
    // Over the size bound: not read at all.
    {
        // One byte over the bound. The opening tag puts 11 characters in place of 11 spaces, so
        // the length stays the same.
        std::string huge(kMaxCatalogueBytes + 1, ' ');
        huge.replace(0, 11, "<Templates>");
        WriteFileBytes(user / kCatalogueFile, huge);
    }
    auto big = CEffectTemplate::Create();
    EXPECT_FALSE(LoadCatalogue(*big));
}

// A user catalogue past the cap was copied aside whole (4 GB read in 15 s for a sparse 8 GiB
// file): it is now moved aside unread, its blocks untouched, and a copy under the cap still works.
TEST_F(CatalogueFile, AnOversizedCatalogueIsMovedAsideUnread) {
    const fs::path file = user / kCatalogueFile, kept = user / "templates_damaged.xml";
    WriteFileBytes(file, "");
    // Growing an empty file this way gives a sparse one: its size is 8 * 2^30 bytes, with hardly
    // any blocks in use.
    ASSERT_EQ(::truncate(file.c_str(), off_t(8) << 30), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    auto root = CEffectTemplate::Create();
    EXPECT_FALSE(LoadCatalogue(*root));
    struct stat after {};
    ASSERT_EQ(::stat(kept.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, off_t(8) << 30);
    // The same inode shows a rename, as a copy would be a new file. The block count shows that the
    // holes were not filled on the way.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_LE(after.st_blocks, before.st_blocks);
    EXPECT_FALSE(fs::exists(file));
    fs::remove(kept);
}

} // namespace
