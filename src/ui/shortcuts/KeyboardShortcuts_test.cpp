#include "ui/shortcuts/KeyboardShortcuts.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "settings/params/AppParams.h"
#include "ui/shortcuts/ExchangeXml.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

struct ShortcutsFixture : ::testing::Test {
    fs::path user = test::TestRoot() / "data";
    fs::path program = test::TestRoot() / "install";

    void SetUp() override {
        fs::create_directories(user / "Shortcuts");
        fs::create_directories(program / "Shortcuts");
        settings::GetAppParams().AppDataPath = user.string() + "/";
        settings::GetAppParams().UsedShortcuts.clear();
        SetShortcutsProgramFolder(program.string());
    }
    void TearDown() override {
        SetShortcutsProgramFolder({});
        settings::GetAppParams().UsedShortcuts.clear();
    }
    static std::vector<std::pair<UINT, std::string>> Entries(const wk::ShortcutManager& m) {
        std::vector<std::pair<UINT, std::string>> out;
        for (const auto& s : m.GetShortcuts())
            out.emplace_back(s.command, wk::FormatShortcutKeys(s));
        return out;
    }
    using Entries_t = std::vector<std::pair<UINT, std::string>>;
    Entries_t Load(unsigned table, const char* group) {
        wk::ShortcutManager m;
        m.AddShortcut(1, "F1"); // replaced by whatever loads
        LoadKeyboardShortcuts(&m, table, group);
        return Entries(m);
    }
};

// The timeline's built-in table (accelerators 223 and the two-stroke additions).
ShortcutsFixture::Entries_t TimelineBuiltIn() {
    wk::ShortcutManager m;
    LoadBuiltInShortcuts(m, 223);
    return ShortcutsFixture::Entries(m);
}
const ShortcutsFixture::Entries_t kTimelineBuiltIn = TimelineBuiltIn();

TEST_F(ShortcutsFixture, WithoutFilesEveryGroupHasItsBuiltInTable) {
    const Entries_t timeline = Load(223, "Timeline");
    EXPECT_EQ(timeline, kTimelineBuiltIn);
    // Every line of the table, then the two-stroke shortcuts.
    ASSERT_EQ(timeline.size(), 41u);
    EXPECT_EQ(timeline.front(), (std::pair<UINT, std::string>{35008, "M"}));
    EXPECT_EQ(timeline[4], (std::pair<UINT, std::string>{7019, "Ctrl+Right Arrow"}));
    EXPECT_EQ(timeline[36], (std::pair<UINT, std::string>{35000, "Del"}));
    EXPECT_EQ(
        Entries_t(timeline.end() - 4, timeline.end()),
        (Entries_t{{7022, "M, M"}, {7006, "Num /, Num /"}, {7006, "/, /"}, {7006, "\\, \\"}}));
    const Entries_t curve = Load(274, "Curve");
    ASSERT_EQ(curve.size(), 17u);
    EXPECT_EQ(curve[8], (std::pair<UINT, std::string>{7220, "Ins"}));
    EXPECT_EQ(curve.back(), (std::pair<UINT, std::string>{7022, "M, M"}));
    EXPECT_TRUE(Load(221, "Main").empty());
    LoadKeyboardShortcuts(nullptr, 223, "Timeline"); // nothing happens
    // The timeline answers M with the quick marker at once, and M, M with the marker command.
    wk::ShortcutManager m;
    LoadKeyboardShortcuts(&m, 223, "Timeline");
    EXPECT_EQ(m.TranslateKey('M', 0), 35008u);
    EXPECT_EQ(m.TranslateKey('M', 0), 7022u);
}

TEST_F(ShortcutsFixture, WhichFileIsRead) {
    const std::string compact = R"(<?xml version="1.0" encoding="UTF-8"?>
<Shortcuts CompactMode="1"><Timeline><Shortcut Id="%ID%" Key="Ctrl+K"/></Timeline></Shortcuts>)";
    auto withId = [&](const char* id) {
        std::string t = compact;
        t.replace(t.find("%ID%"), 4, id);
        return t;
    };
    test::WriteFileBytes(program / "Shortcuts" / "Default.dxml", withId("10"));
    EXPECT_EQ(Load(223, "Timeline"), (Entries_t{{10, "Ctrl+K"}}));
    // A scheme missing from the user folder comes from the program folder under its own name.
    settings::GetAppParams().UsedShortcuts = "Mine.xml";
    test::WriteFileBytes(program / "Shortcuts" / "Mine.xml", withId("11"));
    EXPECT_EQ(Load(223, "Timeline"), (Entries_t{{11, "Ctrl+K"}}));
    test::WriteFileBytes(user / "Shortcuts" / "Mine.xml", withId("12"));
    EXPECT_EQ(Load(223, "Timeline"), (Entries_t{{12, "Ctrl+K"}}));
    // A name reaching outside the folders is not followed.
    settings::GetAppParams().UsedShortcuts = "../Mine.xml";
    EXPECT_EQ(Load(223, "Timeline"), (Entries_t{{10, "Ctrl+K"}}));
}

TEST_F(ShortcutsFixture, ReadingGroupsFromTheFile) {
    struct Case {
        const char* what;
        const char* xml;
        Entries_t timeline;
    };
    const Case cases[] = {
        {"compact attributes; unparsable and leading-digit ids",
         R"(<Shortcuts CompactMode="1"><Timeline>
              <Shortcut Id="5" Key="0xbf"/><Shortcut Id="6" Key="Ctrl+Foo"/>
              <Shortcut Id="7x" Key="Shift+Del"/><Shortcut Id="x" Key="Home"/>
            </Timeline></Shortcuts>)",
         {{5, "/"}, {7, "Shift+Del"}, {0, "Home"}}},
        {"child elements without CompactMode",
         R"(<Shortcuts><Timeline><Shortcut><Id>9</Id><Key>Ctrl+Shift+N</Key></Shortcut></Timeline></Shortcuts>)",
         {{9, "Ctrl+Shift+N"}}},
        // Values sought in child elements: the attributes are not seen and the entries dropped.
        {"attributes without CompactMode",
         R"(<Shortcuts><Timeline><Shortcut Id="9" Key="N"/></Timeline></Shortcuts>)",
         {}},
        {"CompactMode 0",
         R"(<Shortcuts CompactMode="0"><Timeline><Shortcut Id="9" Key="N"/></Timeline></Shortcuts>)",
         {}},
        {"group missing: built-in", R"(<Shortcuts CompactMode="1"><Main/></Shortcuts>)",
         kTimelineBuiltIn},
        {"malformed: built-in", R"(<Shortcuts CompactMode="1"><Timeline><Shortcut)",
         kTimelineBuiltIn},
        {"another root: built-in", R"(<Keys CompactMode="1"><Timeline/></Keys>)", kTimelineBuiltIn},
        {"group name compares exactly", R"(<Shortcuts CompactMode="1"><timeline/></Shortcuts>)",
         kTimelineBuiltIn},
    };
    for (const auto& c : cases) {
        test::WriteFileBytes(user / "Shortcuts" / "Default.xml", c.xml);
        EXPECT_EQ(Load(223, "Timeline"), c.timeline) << c.what;
    }
    test::WriteFileBytes(
        user / "Shortcuts" / "Default.xml",
        R"(<Shortcuts CompactMode="1"><Timeline><Shortcut Id="5" Key="0xbf"/></Timeline></Shortcuts>)");
    wk::ShortcutManager m;
    LoadKeyboardShortcuts(&m, 223, "Timeline");
    ASSERT_EQ(m.GetShortcuts().size(), 1u);
    EXPECT_EQ(m.GetShortcuts()[0].first.key, 191);
    EXPECT_EQ(m.TranslateKey(191, 0), 5u);
}

TEST_F(ShortcutsFixture, WrittenSchemeLayoutAndRoundTrip) {
    std::vector<ShortcutGroupContent> groups;
    for (auto it = ShortcutGroups().rbegin(); it != ShortcutGroups().rend(); ++it)
        groups.push_back({it->name, it->tableId, {}});
    wk::Shortcut s{7022, {}, {}};
    ASSERT_TRUE(wk::ParseShortcutKeys("M, M", s));
    groups[7].shortcuts.push_back(s); // Timeline
    wk::Shortcut zero{0, {}, {}};
    ASSERT_TRUE(wk::ParseShortcutKeys("Ctrl+Num +", zero));
    groups[7].shortcuts.push_back(zero);
    const fs::path path = user / "Shortcuts" / "Default.xml";
    ASSERT_TRUE(SaveKeyboardShortcuts(path.string(), groups));

    const std::string text = test::ReadFileBytes(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
    EXPECT_NE(text.find("\r\n<Shortcuts CompactMode=\"1\">\r\n\t<Main />"), std::string::npos);
    EXPECT_NE(text.find("\t\t<Shortcut Id=\"7022\" Key=\"M, M\" />\r\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t<Shortcut Key=\"Ctrl+Num +\" />\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    size_t lines = 0, crs = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        lines += text[i] == '\n';
        crs += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    }
    EXPECT_EQ(lines, crs);
    size_t at = 0;
    for (const auto& g : ShortcutGroups()) { // ascending table numbers
        const size_t next = text.find("<" + std::string(g.name), at);
        ASSERT_NE(next, std::string::npos) << g.name;
        at = next;
    }
    EXPECT_EQ(Load(223, "Timeline"), (Entries_t{{7022, "M, M"}, {0, "Ctrl+Num +"}}));
    EXPECT_TRUE(Load(221, "Main").empty()); // an empty group in the file: no built-ins
}

} // namespace
} // namespace qc::ui
