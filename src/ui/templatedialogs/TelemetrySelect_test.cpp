// "Telemetry templates" over a small catalogue: which templates it offers, when "Add" is on, what
// OK gives (only template files that are there), the first built-in quick-access entry chosen at
// open, answers by node id, and the placement kept per interface language.
#include "ui/templatedialogs/TelemetrySelect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/WindowPlacement.h"
#include "platform/window/headless/Harness.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/opengl/AppOpenGL.h"
#include "settings/params/AppParams.h"
#include "ui/templates/TemplatesPane.h"

namespace qc::ui {
namespace {

using catalogue::CEffectTemplate;
using catalogue::TemplateRef;

// The uid also serves as source uid and name, so expectations can name a node by one word. Without
// a path, the node fails IsUsableTemplate.
TemplateRef Node(const std::string& uid, int type, bool telemetry, const std::string& path = {}) {
    TemplateRef n = CEffectTemplate::Create();
    n->m_NodeUid = uid;
    n->m_SourceUid = uid;
    n->m_Names = {{0, uid}};
    n->m_Type = type;
    n->m_Flags = telemetry ? 0x02 : 0;
    n->m_Path = path;
    n->m_PathType = 2;
    return n;
}

// Gives each test a temporary folder and a catalogue with one "widgets" folder. That folder holds
// a template with a file, one whose file is missing, one whose path is a directory, an unmarked
// one, and a marked folder with one more template inside.
class TelemetrySelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("telemetry_select_" + std::to_string(::getpid()));
        // The process id in the name separates runs at the same time; anything left under a reused
        // id is removed first.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "dir.vproj");
        std::ofstream(folder / "speed.vproj") << "x";
        std::ofstream(folder / "speed2.vproj") << "x";
        settingsObject = std::make_unique<settings::CAppSettings>(&adapters, params);
        // The slash at the end is needed because the dialog appends the list's file name directly.
        settingsObject->SetUserTemplateFolder(folder.string() + "/");
        // The dialog finds the settings through this global pointer, so TearDown resets it before
        // the object goes away.
        settings::SetAppSettings(settingsObject.get());
        root = CEffectTemplate::Create();
        TemplateRef widgets = Node("widgets", 0, false);
        widgets->AddChild(Node("speed", 3, true, (folder / "speed.vproj").string()));
        widgets->AddChild(Node("alt", 3, true, (folder / "missing.vproj").string()));
        widgets->AddChild(Node("dir", 3, true, (folder / "dir.vproj").string()));
        // Points at the same existing file as "speed", so only the missing mark can keep it out of
        // the list.
        widgets->AddChild(Node("plain", 3, false, (folder / "speed.vproj").string()));
        TemplateRef group = Node("group", 0, true);
        group->AddChild(Node("speed2", 3, true, (folder / "speed2.vproj").string()));
        widgets->AddChild(group);
        root->AddChild(widgets);
        settingsObject->m_TemplateCatalogue = root;
        // Neither list file exists yet. A test that needs one writes it, and the others open with
        // no quick-access entries.
        CTelemetrySelect::BuiltInListPath() = (folder / "builtin.xml").string();
        CTelemetrySelect::UserListPath() = (folder / "user.xml").string();
    }
    void TearDown() override {
        wk::ModalAnswers::Get().Clear();
        CTelemetrySelect::BuiltInListPath().clear();
        CTelemetrySelect::UserListPath().clear();
        settings::SetAppSettings(nullptr);
        std::filesystem::remove_all(folder);
    }
    void BuiltIn(const std::string& node) {
        // Writes a built-in list with a single entry. A failed ASSERT leaves this helper only, not
        // the test that called it.
        std::vector<settings::structQuickAccessItem> list(1);
        list[0].id = 1;
        list[0].node = node;
        ASSERT_TRUE(
            settingsObject->SaveQuickAccessTemplates(&list, (folder / "builtin.xml").string()));
    }
    // Opens the dialog, lets act look at it and end it (OK when it does not).
    INT_PTR Run(const std::function<void(CTelemetrySelect&)>& act,
                std::vector<std::string>* result) {
        CTelemetrySelect d;
        // The hook is registered before DoModal, since that call doesn't return until the dialog
        // has ended.
        h.OnModal<CTelemetrySelect>([&](CTelemetrySelect& w) {
            act(w);
            // An act that already called OnOK or OnCancel must not have the dialog ended a second
            // time.
            if (!w.IsModalDone())
                w.OnOK();
        });
        const INT_PTR r = d.DoModal();
        if (result)
            *result = d.GetResult();
        return r;
    }
    // The number is the id of the Add button in the dialog's template.
    bool AddOn(CTelemetrySelect& d) { return d.GetDlgItem(2453)->IsWindowEnabled() != FALSE; }

    wk::test::Harness h;
    std::filesystem::path folder;
    opengl::AdapterList adapters;
    settings::AppParams params;
    std::unique_ptr<settings::CAppSettings> settingsObject;
    TemplateRef root;
};

TEST_F(TelemetrySelectTest, OffersTheTelemetryTemplatesDepthFirst) {
    TemplateRef into = CEffectTemplate::Create();
    CTelemetrySelect::CollectTelemetryTemplates(*root, *into);
    std::string uids;
    for (const TemplateRef& t : into->m_Children)
        uids += t->m_NodeUid + " ";
    // "plain" lacks the mark, and the marked folder "group" gives its child "speed2" instead of
    // itself.
    EXPECT_EQ(uids, "speed alt dir speed2 ");
}

TEST_F(TelemetrySelectTest, AddFollowsTheChosenTemplatesFile) {
    BuiltIn("speed2");
    std::vector<std::string> result;
    Run(
        [&](CTelemetrySelect& d) {
            ASSERT_NE(d.GetTemplatesPane(), nullptr);
            ASSERT_EQ(d.GetTemplatesPane()->GetSelection().size(), 1u);
            EXPECT_EQ(d.GetTemplatesPane()->GetSelection()[0]->m_NodeUid, "speed2")
                << "the first built-in entry is chosen at open";
            EXPECT_TRUE(AddOn(d));
            const struct {
                const char* uid;
                bool on;
            } cases[] = {{"alt", false}, {"dir", false}, {"speed", true}};
            for (const auto& c : cases) {
                // Calls the handler directly, so the viewer and the button change but the pane's
                // selection stays on "speed2".
                d.OnTemplateChosen(d.GetTemplatesPane()->FindTemplate(c.uid));
                EXPECT_EQ(AddOn(d), c.on) << c.uid;
            }
            d.OnTemplateChosen(TemplateRef());
            EXPECT_FALSE(AddOn(d)) << "no template";
        },
        &result);
    // The last call left Add disabled, yet OK still gives "speed2", because the result comes from
    // the pane's selection and not from the button's state.
    EXPECT_EQ(result, std::vector<std::string>{"speed2"});
}

TEST_F(TelemetrySelectTest, UnreadableQuickAccessListsLeaveTheFirstTemplateChosen) {
    // The first text is no XML at all; the second is well-formed, but its entry names no node.
    // Both must lead to the first template of the list, "speed".
    for (const char* content : {"not xml at all", "<quickaccess><qa id=\"3\"/></quickaccess>"}) {
        std::ofstream(folder / "builtin.xml") << content;
        std::ofstream(folder / "user.xml") << content;
        std::vector<std::string> result;
        Run(
            [&](CTelemetrySelect& d) {
                ASSERT_EQ(d.GetTemplatesPane()->GetSelection().size(), 1u) << content;
                EXPECT_EQ(d.GetTemplatesPane()->GetSelection()[0]->m_NodeUid, "speed") << content;
            },
            &result);
        EXPECT_EQ(result, std::vector<std::string>{"speed"}) << content;
    }
}

TEST_F(TelemetrySelectTest, OkWithOnlyAFolderChosenGivesNothing) {
    // Starts with an entry, so an empty vector at the end shows that the dialog's result really
    // was copied over it.
    std::vector<std::string> result{"x"};
    const INT_PTR r = Run(
        [&](CTelemetrySelect& d) {
            // "dir" carries the mark and is offered in the pane, but its path is a directory, so
            // the final filter drops it.
            d.GetTemplatesPane()->SelectTemplates({d.GetTemplatesPane()->FindTemplate("dir")});
            d.OnOK();
        },
        &result);
    EXPECT_EQ(r, wk::IDOK);
    EXPECT_TRUE(result.empty());
}

TEST_F(TelemetrySelectTest, AnswersNameTemplatesByNodeId) {
    // In the first case "alt" is found but dropped because its file is missing, and the order of
    // the other two is kept. In the second, "plain" was not collected into the pane, and the path
    // is looked up as a node id and matches none.
    const struct {
        const char* json;
        std::vector<std::string> result;
    } cases[] = {
        {R"({"templates":["speed","alt","speed2"]})", {"speed", "speed2"}},
        {R"({"templates":["plain","../../etc/passwd"]})", {}},
    };
    for (const auto& c : cases) {
        // The answer is queued before DoModal and ends the dialog by itself, so this test needs no
        // modal hook.
        wk::ModalAnswers::Get().QueueModal("CTelemetrySelect", wk::IDOK, c.json);
        CTelemetrySelect d;
        EXPECT_EQ(d.DoModal(), wk::IDOK);
        EXPECT_EQ(d.GetResult(), c.result) << c.json;
    }
}

TEST_F(TelemetrySelectTest, PlacementKeptPerLanguage) {
    // Cancel is used here to show that the placement is saved on that way out too.
    Run([](CTelemetrySelect& d) { d.OnCancel(); }, nullptr);
    wk::WindowPlacement stored;
    EXPECT_EQ(CTelemetrySelect::PlacementKey(), "CTelemetrySelect0");
    EXPECT_TRUE(wk::LoadWindowPlacement(CTelemetrySelect::PlacementKey(), stored));
}

} // namespace
} // namespace qc::ui
