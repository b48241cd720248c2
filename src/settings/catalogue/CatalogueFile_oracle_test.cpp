// "templates.xml" as xmllint reads it: which values each node writes.

#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "settings/catalogue/EffectTemplate.h"

using namespace qc::catalogue;

TEST(CatalogueFileOracle, WrittenValuesFollowTheirConditions) {
    QC_REQUIRE_TOOL("xmllint");
    const auto folder = qc::test::TestRoot() / "cat";
    std::filesystem::create_directories(folder);

    auto root = CEffectTemplate::Create();
    root->m_Removed = {"A", "B"};
    auto add = [&](const std::string& uid, auto&& set) {
        auto n = CEffectTemplate::Create();
        n->m_NodeUid = uid;
        set(*n);
        root->AddChild(n);
        return n;
    };
    add("english", [](CEffectTemplate& n) {
        n.m_Names = {{0, "Zoom"}, {2, "Zoom"}, {5, "Zoumer"}};
        n.m_Type = 0;
    });
    add("template", [](CEffectTemplate& n) {
        n.m_Type = 1;
        n.m_Variation = 0x22;
        n.m_Sync = false;
    });
    add("german", [](CEffectTemplate& n) {
        n.m_Names = {{2, ""}};
        n.m_Type = 0;
        n.m_Preset = false;
    });
    auto hidden = add("hidden", [](CEffectTemplate& n) { n.m_Persist = false; });
    auto below = CEffectTemplate::Create();
    below->m_NodeUid = "below";
    hidden->AddChild(below);
    ASSERT_TRUE(SaveCatalogue(*root, folder.string()));
    const std::string file = (folder / kCatalogueFile).string();

    auto xpath = [&](const std::string& expr) {
        auto r = qc::test::RunCommand({qc::test::FindTool("xmllint"), "--xpath", expr, file});
        EXPECT_EQ(r.exitCode, 0) << expr << r.err;
        return r.out;
    };
    auto node = [](const std::string& uid) {
        return "/Templates/bag[@n='Template'][v[@n='node']='" + uid + "']";
    };
    struct Row {
        std::string expr, expected;
    } rows[] = {
        {"count(/Templates/v[@n='removed'])", "2"},
        {"string(/Templates/v[@n='removed'][2])", "B"},
        {"count(/Templates/bag[@n='Template'])", "3"}, // "hidden" is not written
        {"count(//v[@n='node'][.='below'])", "0"},
        // A name equal to the English one is left out; a different one is kept.
        {"count(" + node("english") + "/v[@n='de'])", "0"},
        {"string(" + node("english") + "/v[@n='fr'])", "Zoumer"},
        // Without an English name, an empty name in another language equals it and is left out.
        {"count(" + node("german") + "/v[@n='de'])", "0"},
        // Folders write "default" and "preset" only when they differ from the reader's defaults.
        {"count(" + node("english") + "/v[@n='default' or @n='preset'])", "0"},
        {"count(" + node("german") + "/v[@n='preset'])", "1"},
        {"count(" + node("template") + "/v[@n='default' or @n='preset'])", "2"},
        {"string(" + node("template") + "/v[@n='variated'])", "32"},
        {"count(//v[@n='variate_childs' or @n='app'])", "0"},
        // "sync" only as false; "user", "expanded" and "preview_expanded" always.
        {"count(//v[@n='sync'])", "1"},
        {"count(" + node("template") + "/v[@n='sync'])", "1"},
        {"count(//v[@n='user'])", "3"},
        {"count(//v[@n='expanded'])", "3"},
        {"count(//v[@n='preview_expanded'])", "3"},
        {"count(//v[@n='state'])", "3"},
        {"count(//v[@n='path' or @n='uid' or @n='lut' or @n='link' or @n='cid' or @n='icon'])",
         "0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(xpath(row.expr), row.expected + "\n") << row.expr;
}
