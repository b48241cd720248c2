/*
 * Runs the template lists against real files in a scratch program folder and user folder. The
 * tests write small property documents by hand, load them through the settings object, change the
 * lists in memory, save them and read them back. The last test drives the whole start-up loading
 * and checks the order of its splash texts and which folder's file wins. That run writes to the
 * process-wide catalogue environment, so the fixture copies it beforehand and puts it back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "platform/media/core/PropertyBag.h"
#include "settings/appsettings/TemplateSetsFixture.h"

namespace qc::settings {
namespace {

namespace fs = std::filesystem;
using qc::test::WriteFileBytes;

struct TemplateSets : test::TemplateSetsFixture {
    // Copied while the fixture is built, before a test can change the environment.
    catalogue::CatalogueEnvironment savedEnvironment = catalogue::Environment();

    void SetUp() override {
        fs::create_directories(program / "Templates");
        fs::create_directories(program / "Shortcuts");
        fs::create_directories(user);
    }
    // Putting the copy back also drops the callbacks InitTemplates installs, one of which points
    // to this test's settings object.
    void TearDown() override { catalogue::Environment() = savedEnvironment; }
    // Wraps entries in a root element, so the tests spell out just the part they vary.
    static std::string Bag(const std::string& root, const std::string& body) {
        return "<" + root + ">" + body + "</" + root + ">";
    }
};

TEST_F(TemplateSets, TwistPresetsReadMissingCellsAsZeroAndRoundTrip) {
    // Four values, then an empty list: the empty user file still counts as loaded.
    WriteFileBytes(
        user / "colortwist.tmpl",
        Bag("Properties",
            R"(<bag n="Template" f="33"><v n="Name" t="str">Warm</v>)"
            R"(<v n="T00" t="i32">5</v><v n="T01" t="i32">-2</v><v n="T12" t="i32">7</v>)"
            R"(<v n="T23" t="i32">9</v></bag>)"));
    // Not a property document: had the loader gone to this file the result would be 1, so the 0
    // below shows that the user's file was enough.
    WriteFileBytes(program / "Templates/colortwist.tmpl", "not read");
    ASSERT_EQ(settings->LoadTwistTemplates(), 0);
    ASSERT_EQ(settings->m_TwistTemplates.size(), 1u);
    const auto& m = settings->m_TwistTemplates[0].matrix;
    EXPECT_EQ(settings->m_TwistTemplates[0].name, "Warm");
    EXPECT_EQ(m[0][0], 5);
    EXPECT_EQ(m[0][1], -2);
    EXPECT_EQ(m[1][2], 7);
    EXPECT_EQ(m[2][3], 9);
    // The file has no "T10", so this cell must come out as 0.
    EXPECT_EQ(m[1][0], 0);

    // The list already holds "Warm", so 400 more make the 401 checked below.
    for (int i = 0; i < 400; ++i)
        settings->m_TwistTemplates.push_back({"P" + std::to_string(i), {}});
    ASSERT_EQ(settings->SaveTwistTemplates(), 0);
    auto doc = media::CreatePropertyBag();
    ASSERT_TRUE(SUCCEEDED(doc->LoadFromFile(user / "colortwist.tmpl")));
    EXPECT_EQ(doc->GetInt("TemplatesCount", 0, 0), 401);
    ASSERT_EQ(settings->LoadTwistTemplates(), 0);
    EXPECT_EQ(settings->m_TwistTemplates.size(), 401u);
    EXPECT_EQ(settings->m_TwistTemplates[0].matrix[2][3], 9);

    WriteFileBytes(user / "colortwist.tmpl", Bag("Properties", ""));
    EXPECT_EQ(settings->LoadTwistTemplates(), 0);
    EXPECT_TRUE(settings->m_TwistTemplates.empty());
    // A damaged user file falls back to the program's, a damaged program file gives 1.
    WriteFileBytes(user / "colortwist.tmpl", "<broken");
    // Both files are unreadable by now: the user's was just damaged and the program's was never a
    // valid document.
    EXPECT_EQ(settings->LoadTwistTemplates(), 1);
}

TEST_F(TemplateSets, FavouritesKeepEmptyEntriesAndSaveAnEmptyRoot) {
    WriteFileBytes(
        user / "favorites.xml",
        Bag("favorites",
            R"(<v n="node" t="str">A</v><v n="node" t="str"></v><v n="node" t="str">A</v>)"));
    ASSERT_TRUE(settings->LoadFavoriteTemplates((user / "favorites.xml").string()));
    // The repeat and the empty entry survive loading, which gives the removal below two "A"
    // entries to take out in one call. The second removal then finds nothing.
    EXPECT_EQ(settings->m_FavoriteTemplates, (std::vector<std::string>{"A", "", "A"}));
    auto node = catalogue::CEffectTemplate::Create();
    node->m_NodeUid = "A";
    EXPECT_TRUE(settings->IsFavorite(*node));
    EXPECT_TRUE(settings->RemoveFavorite(*node));
    EXPECT_FALSE(settings->RemoveFavorite(*node));
    EXPECT_EQ(settings->m_FavoriteTemplates, std::vector<std::string>{""});
    settings->m_FavoriteTemplates.clear();
    ASSERT_TRUE(settings->SaveFavorites());
    QC_REQUIRE_TOOL("xmllint");
    // An outside tool counts the children of the root, so the empty file is not judged by the same
    // code that wrote it.
    auto r = qc::test::RunCommand({qc::test::FindTool("xmllint"), "--xpath", "count(/favorites/*)",
                                   (user / "favorites.xml").string()});
    EXPECT_EQ(r.out, "0\n") << r.err;
}

TEST_F(TemplateSets, QuickAccessIdsAndIcons) {
    const std::string oddIcon = "ABC";
    // 2,097,152 digits, twice the limit. The length is even and the digits are valid, so nothing
    // but the size check can refuse this text.
    const std::string hugeIcon(std::size_t(1) << 21, 'A');
    WriteFileBytes(
        user / "quickaccess.xml",
        Bag("quickaccess",
            R"(<bag n="qa" f="33"><v n="node" t="str">noid</v><v n="iconid" t="i32">1000</v></bag>)"
            R"(<bag n="qa" f="33"><v n="id" t="i32">250</v><v n="node" t="str">B</v>)"
            R"(<v n="icon" t="str">89504E47</v></bag>)"
            R"(<bag n="qa" f="33"><v n="id" t="i32">7</v><v n="icon" t="str">)" +
                oddIcon +
                R"(</v></bag><bag n="qa" f="33"><v n="id" t="i32">8</v><v n="icon" t="str">)" +
                hugeIcon + "</v></bag>"));
    std::int32_t maxId = 100;
    // The stale entry has to vanish on loading: the size must be 4 and not 5.
    std::vector<structQuickAccessItem> list{{1, "stale"}};
    ASSERT_TRUE(
        settings->LoadQuickAccessTemplates(&list, maxId, (user / "quickaccess.xml").string()));
    ASSERT_EQ(list.size(), 4u);
    // An entry without an id gets -1, which does not affect the highest id. From a start of 100
    // and the ids -1, 250, 7 and 8 the result is 250.
    EXPECT_EQ(list[0].id, -1);
    EXPECT_EQ(list[0].iconId, 1000);
    EXPECT_EQ(list[1].icon, "89504E47");
    EXPECT_EQ(list[2].icon, ""); // odd length
    EXPECT_EQ(list[3].icon, ""); // over 1 MiB
    EXPECT_EQ(maxId, 250);
    ASSERT_NE(settings->FindQuickAccessItem(&list, 250), nullptr);
    EXPECT_EQ(settings->FindQuickAccessItem(&list, 250)->node, "B");

    // An entry with a picture and an icon id keeps only the picture.
    list[1].iconId = 1001;
    const std::string saved = (user / "saved.xml").string();
    ASSERT_TRUE(settings->SaveQuickAccessTemplates(&list, saved));
    // The null list is refused before the file is opened, so the load that follows still finds the
    // four entries of the first save.
    EXPECT_FALSE(settings->SaveQuickAccessTemplates(nullptr, saved));
    std::int32_t again = 100;
    // Null selects the settings' own list, which the remaining checks then work on.
    ASSERT_TRUE(settings->LoadQuickAccessTemplates(nullptr, again, saved));
    EXPECT_EQ(settings->m_QuickAccessTemplates[1].iconId, -1);
    EXPECT_EQ(settings->m_QuickAccessTemplates[1].icon, "89504E47");
    EXPECT_EQ(settings->m_QuickAccessTemplates[0].iconId, 1000);

    auto node = catalogue::CEffectTemplate::Create();
    node->m_NodeUid = "B";
    EXPECT_TRUE(settings->IsInQuickAccess(nullptr, *node));
    EXPECT_TRUE(settings->RemoveFromQuickAccess(nullptr, *node));
    EXPECT_FALSE(settings->IsInQuickAccess(nullptr, *node));
    EXPECT_TRUE(settings->RemoveQuickAccessItem(nullptr, 7));
    EXPECT_FALSE(settings->RemoveQuickAccessItem(nullptr, 7));
    // Of four entries "B" and the one with id 7 are gone, leaving the one without an id and number
    // 8.
    EXPECT_EQ(settings->m_QuickAccessTemplates.size(), 2u);
}

TEST_F(TemplateSets, InitTemplatesLoadsInOrderAndPrefersUserFiles) {
    std::vector<std::string> texts;
    settings->SetSplashTextHandler(
        [&](IAppWindow*, const std::string& text) { texts.push_back(text); });
    // The content does not matter here; the scheme list takes just the file name.
    WriteFileBytes(program / "Shortcuts/Default.xml", "<x/>");
    // Favourites exist in both folders and the user's "U" must win. Quick access exists in the
    // program folder alone, so its id 300 shows the fallback at work.
    WriteFileBytes(user / "favorites.xml", Bag("favorites", R"(<v n="node" t="str">U</v>)"));
    WriteFileBytes(program / "Templates/favorites.xml",
                   Bag("favorites", R"(<v n="node" t="str">P</v>)"));
    WriteFileBytes(program / "Templates/quickaccess.xml",
                   Bag("quickaccess", R"(<bag n="qa" f="33"><v n="id" t="i32">300</v></bag>)"));
    WriteFileBytes(program / "Templates/templates.xml",
                   Bag("Templates", R"(<bag n="Template" f="33"><v n="node" t="str">N</v></bag>)"));
    bool audio = false;
    struct Splash : IAppWindow {
    } splashWindow;
    // Without preloading, the transitions text must be absent, so "Loading user templates"
    // directly follows the first text.
    params.PreloadTemplates = 0;
    ASSERT_TRUE(settings->InitTemplates(&splashWindow, [&] { audio = true; }));
    // The five texts from "DNN" to "VirtualDub" are reported from inside LoadPresetLists, which is
    // handed the same text function.
    const std::vector<std::string> expected{
        "Loading templates list",       "Loading user templates",
        "Loading Projects templates",   "Loading Twists presets",
        "Loading LUT presets",          "Loading DNN presets",
        "Loading segmentation presets", "Loading face landmark presets",
        "Loading particles presets",    "Loading VirtualDub presets",
        "Loading curves presets",       "Loading quick style presets",
        "Loading timeline colors"};
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(audio);
    EXPECT_EQ(settings->m_ShortcutSchemes, std::vector<std::string>{"Default.xml"});
    EXPECT_EQ(settings->m_FavoriteTemplates, std::vector<std::string>{"U"});
    EXPECT_EQ(settings->m_QuickAccessMaxId, 300);
    ASSERT_TRUE(settings->m_TemplateCatalogue);
    EXPECT_TRUE(settings->m_TemplateCatalogue->FindTemplate("N"));
    // The folder handed to the catalogue ends in a slash, as file names are appended to it
    // directly.
    EXPECT_EQ(catalogue::Environment().userTemplateFolder, user.string() + "/");

    // With transitions preloaded their text comes after the catalogue; no splash, no texts.
    texts.clear();
    params.PreloadTemplates = 1;
    ASSERT_TRUE(settings->InitTemplates(&splashWindow));
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], "Loading transitions templates");
    texts.clear();
    // The text handler is still set, so it is the missing window alone that silences the texts.
    ASSERT_TRUE(settings->InitTemplates(nullptr));
    EXPECT_TRUE(texts.empty());
}

} // namespace
} // namespace qc::settings
