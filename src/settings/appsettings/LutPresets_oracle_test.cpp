// The LUT presets against md5sum and xmllint.

#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "platform/win/Text.h"
#include "settings/appsettings/TemplateSetsFixture.h"

namespace qc::settings {
namespace {

namespace fs = std::filesystem;
using qc::test::RunCommand;
using qc::test::WriteFileBytes;

// The smallest 3D table, 2 x 2 x 2 with 8 rows that map each corner to itself. Two calls with the
// same title give identical bytes, and so the same file digest.
std::string Cube(const char* title) {
    return std::string("TITLE \"") + title +
           "\"\nLUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
}

// Both LUT folders exist before the first scan, because saving does not create the user's one.
struct LutPresets : test::TemplateSetsFixture {
    void SetUp() override {
        QC_REQUIRE_TOOL("xmllint");
        QC_REQUIRE_TOOL("md5sum");
        fs::create_directories(program / "Templates/LUTs");
        fs::create_directories(user / "LUTs");
        Restart();
    }
    // Stands for a program start: a new settings object scans the folders, while the files and the
    // list written by the scan before stay on disk.
    void Restart() {
        NewSettings();
        settings->FindLUTTemplates();
    }
    std::string Md5sum(const fs::path& file) {
        // md5sum prints the 32 hex digits first and the file name after them.
        return RunCommand({qc::test::FindTool("md5sum"), file.string()}).out.substr(0, 32);
    }
    std::string XPath(const std::string& expr) {
        // Queries the user's list file. xmllint ends its output with a newline, hence the "\n" in
        // the expected values.
        auto r = RunCommand(
            {qc::test::FindTool("xmllint"), "--xpath", expr, (user / "LUTs/luts.xml").string()});
        return r.out;
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (const auto& preset : settings->m_LUTTemplates)
            titles.push_back(preset.title);
        return titles;
    }
};

TEST_F(LutPresets, FolderScanListCacheAndDuplicates) {
    WriteFileBytes(user / "LUTs/warm.cube", Cube("Warm"));
    WriteFileBytes(user / "LUTs/copy.cube", Cube("Warm")); // byte-identical: not a second preset
    WriteFileBytes(user / "LUTs/cold.cube", Cube("Cold") + "# other bytes\n");
    WriteFileBytes(program / "Templates/LUTs/same.cube", Cube("Warm"));
    Restart();
    // Four files give two presets: copy.cube and same.cube repeat the bytes of warm.cube.
    // cold.cube holds the same table but other bytes, so it is the file digest that decides.
    ASSERT_EQ(settings->m_LUTTemplates.size(), 2u) << ::testing::PrintToString(Titles());
    for (const auto& preset : settings->m_LUTTemplates) {
        // The case of the hex digits is not part of the check.
        EXPECT_TRUE(qc::text::EqualsNoCase(preset.MD5, Md5sum(preset.path))) << preset.path;
        EXPECT_FALSE(preset.LUTMD5.empty());
    }
    EXPECT_EQ(XPath("count(//bag[@n='LUT'])"), "2\n");
    // The name is taken from the preset because either of the two identical files may be the one
    // that was kept.
    const std::string warmPath = settings->m_LUTTemplates[0].path;
    const std::string warmName = fs::path(warmPath).filename().string();
    EXPECT_EQ(XPath("string(//bag[@n='LUT'][v[@n='Path']='" + warmName + "']/v[@n='MD5'])"),
              settings->m_LUTTemplates[0].MD5 + "\n");

    // A deleted file drops from the list and from the rewritten list file.
    fs::remove(user / "LUTs/cold.cube");
    // The list on disk still names cold.cube at this point. Its entry is skipped because the file
    // is gone, and the save within the scan writes the list without it.
    Restart();
    EXPECT_EQ(settings->m_LUTTemplates.size(), 1u);
    EXPECT_EQ(XPath("count(//bag[@n='LUT'])"), "1\n");

    // The program list naming its identical copy with a table digest adds it as a second preset;
    // program presets never reach the user's list file.
    WriteFileBytes(
        program / "Templates/LUTs/luts.xml",
        R"(<Properties><bag n="LUT" f="33"><v n="Type" t="i32">2</v><v n="Title" t="str">Same</v>)"
        R"(<v n="Path" t="str">same.cube</v><v n="LUTMD5" t="str">ABC</v><v n="MD5" t="str">X</v></bag>)"
        R"(<bag n="LUT" f="33"><v n="Path" t="str">../../../etc/passwd</v><v n="LUTMD5" t="str">A</v></bag>)"
        R"(</Properties>)");
    Restart();
    // same.cube is listed with a table digest, so it is neither opened nor compared and joins as a
    // second preset. The other entry has a digest too, but its path leaves the folder and it is
    // dropped.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Warm", "Same"}));
    // Saves once more with the program preset in memory; the scan itself saves before it reads the
    // program folder.
    settings->SaveCustomLUTs();
    EXPECT_EQ(XPath("count(//bag[@n='LUT'])"), "1\n");
}

TEST_F(LutPresets, MissingTableDigestIsReadAgainAndNoFolderIsNotCreated) {
    WriteFileBytes(user / "LUTs/warm.cube", Cube("Warm"));
    WriteFileBytes(
        user / "LUTs/luts.xml",
        R"(<Properties><bag n="LUT" f="33"><v n="Type" t="i32">2</v><v n="Title" t="str">Mine</v>)"
        R"(<v n="Path" t="str">warm.cube</v><v n="MD5" t="str">stored</v></bag></Properties>)");
    Restart();
    // The entry has a file digest but no table digest, so the file is opened for the missing one.
    // Title and file digest still come from the list.
    ASSERT_EQ(settings->m_LUTTemplates.size(), 1u);
    EXPECT_EQ(settings->m_LUTTemplates[0].title, "Mine"); // the list's values win
    EXPECT_EQ(settings->m_LUTTemplates[0].MD5, "stored");
    EXPECT_FALSE(settings->m_LUTTemplates[0].LUTMD5.empty());
    // A node that is missing or empty would print a bare newline, so any other output shows that
    // the digest was written back.
    EXPECT_NE(XPath("string(//v[@n='LUTMD5'])"), "\n");

    fs::remove_all(user / "LUTs");
    // The scan also saves, so this covers the writing side: with the folder gone it must stop
    // before creating anything.
    Restart();
    EXPECT_FALSE(fs::exists(user / "LUTs"));
}

} // namespace
} // namespace qc::settings
