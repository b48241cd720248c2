#include "base/resources/ResourceStore.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace fs = std::filesystem;
using qc::resources::ResourceStore;

TEST(ResourceStore, EmbeddedResourcesAndOverrideFolder) {
    std::string english =
        qc::test::ReadFileBytes(qc::test::SourceDir() / "resources/STRINGS/en.strings");
    ASSERT_FALSE(english.empty());
    // A repeated id makes the whole table unreadable; the error names its line.
    std::string error;
    auto table = ResourceStore::ParseStringTable(english, &error);
    ASSERT_TRUE(table) << error;
    EXPECT_GT(table->size(), 100u);
    ResourceStore embeddedOnly("");
    EXPECT_EQ(embeddedOnly.Load("STRINGS", "en.strings"), english);
    EXPECT_EQ(embeddedOnly.Load("strings", "EN.Strings"),
              english); // Windows resource names ignore case
    EXPECT_FALSE(embeddedOnly.Load("SVG", "missing.svg"));

    fs::path install = qc::test::TestRoot() / "install";
    fs::create_directories(install / "Resources/svg");
    fs::create_directories(install / "Resources/STRINGS");
    qc::test::WriteFileBytes(install / "Resources/svg/Icon.svg", "<svg/>");
    qc::test::WriteFileBytes(install / "Resources/STRINGS/en.strings",
                             "[Strings]\n26101=Overridden\n");
    qc::test::WriteFileBytes(install / "secret.txt", "do not serve");
    ResourceStore store(install.string());
    EXPECT_EQ(store.Load("SVG", "icon.SVG"), "<svg/>");
    EXPECT_TRUE(store.Exists("SVG", "Icon.svg"));
    EXPECT_EQ(store.LoadString(26101),
              "Overridden"); // the override folder wins over the embedded table

    // Names that could leave the folder are refused, even where a file is there.
    for (const char* name : {"../../secret.txt", "..", "a/b", "..\\secret.txt", "", "x..y"}) {
        EXPECT_FALSE(store.Load("SVG", name)) << name;
        EXPECT_FALSE(store.Exists("SVG", name)) << name;
    }
    EXPECT_FALSE(store.Load("..", "secret.txt"));
    EXPECT_FALSE(store.Load("SVG/..", "secret.txt"));
}

// The shipped English table reads as a whole: a repeated or malformed id would leave every text
// of the program empty.
TEST(ResourceStore, TheShippedEnglishTableParses) {
    const std::string text =
        qc::test::ReadFileBytes(qc::test::SourceDir() / "resources/STRINGS/en.strings");
    std::string error;
    const auto table = ResourceStore::ParseStringTable(text, &error);
    ASSERT_TRUE(table.has_value()) << error;
    EXPECT_GT(table->size(), 1000u);
}

TEST(ResourceStore, LanguageStringTableOverridesEnglish) {
    fs::path install = qc::test::TestRoot() / "install";
    fs::create_directories(install / "Localizations");
    qc::test::WriteFileBytes(
        install / "Localizations/German.strings",
        "\xEF\xBB\xBF[Strings]\n26101=Mischen\\nZweite Zeile\n26150 = C:\\\\Pfad\\tTab\n");
    qc::test::WriteFileBytes(install / "Localizations/broken.strings", "[Strings]\n1=a\n1=b\n");
    qc::test::WriteFileBytes(install / "Localizations/words.strings", "[Strings]\nabc=x\n");
    ResourceStore store(install.string());
    EXPECT_EQ(store.LoadString(26101), "Blend");
    EXPECT_EQ(store.LoadString(1), "");
    std::string text = "unchanged";
    EXPECT_FALSE(store.FindString(1, &text));
    EXPECT_EQ(text, "unchanged");

    ASSERT_TRUE(store.SetLanguageLibrary("german.dll")); // the file is found without regard to case
    EXPECT_EQ(store.LoadString(26101), "Mischen\nZweite Zeile");
    EXPECT_EQ(store.LoadString(26150), "C:\\Pfad\tTab");
    EXPECT_EQ(store.LoadString(28099), "Default charset"); // English fills the gaps

    for (const char* bad :
         {"broken.dll", "words.dll", "missing.dll", "../install/Localizations/German.dll"}) {
        EXPECT_FALSE(store.SetLanguageLibrary(bad)) << bad;
        EXPECT_EQ(store.LoadString(26101), "Blend") << bad;
    }
    ASSERT_TRUE(store.SetLanguageLibrary("german.dll"));
    ASSERT_TRUE(store.SetLanguageLibrary(""));
    EXPECT_EQ(store.LoadString(26101), "Blend");
}
