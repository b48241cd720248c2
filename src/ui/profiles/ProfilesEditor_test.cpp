/*
 * Drives the profile editor dialog through a headless window harness and checks what each edit
 * does to the profile list, the profile documents and the controls. The fixture installs a profile
 * configuration and builds a manager over a fresh folder; Make fills the manager's list, and Run
 * opens the modal dialog over it and hands the open dialog to a callback. Inside the callback,
 * small helpers change controls and send the notifications that the dialog would get from a user's
 * action. Results are read back from the shared manager, mostly while the dialog is open, because
 * cancelling empties the list. Tests that look at a profile after closing use Apply or hold a
 * reference to the document.
 */
#include "ui/profiles/ProfilesEditor.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "media/convert/StreamInfo.h"
#include "media/profiles/ValueTables.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;
using profiles::CProfileManager;
using ProfileItemPtr = profiles::ProfileItem*;

// Stands in for the window that opened the editor and counts how often the dialog asks it to
// refresh, so a test can require exactly one refresh per closing.
struct FakeOwner : IProfilesEditorOwner {
    void RefreshProfileInfo() override { ++refreshes; }
    int refreshes = 0;
};

// One manager serves a whole test, while each Run builds a new editor over it. Make therefore has
// to come before Run, and a table test calls Make again for each case to drop what the last case
// did.
class ProfilesEditorTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
        // The configuration is a global of the profiles code, reached by plain pointer. The
        // fixture's own reference in config keeps the object there until TearDown clears the
        // global.
        profiles::SetProfileConfig(config.Get());
        root = qc::test::TestRoot() / "profiles_editor";
        // Files saved by an earlier test or run would otherwise still be found. The user data
        // folder, set through XDG_DATA_HOME, lies under the same root, so it starts out absent
        // too.
        fs::remove_all(root);
        fs::create_directories(root / "install");
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        profiles::ProfileManagerOptions options;
        // The string of a path has no slash at its end, so one is added here to pass the folder
        // with its separator.
        options.installFolder = (root / "install").string() + "/";
        manager = std::make_unique<CProfileManager>("Tessalon", "Profiles", 0, options);
        manager->m_nGroup = 0;
    }
    void TearDown() override {
        // The manager is destroyed while the configuration is still installed, and only then is
        // the global cleared. The config member itself is released later, with the fixture.
        manager.reset();
        profiles::SetProfileConfig(nullptr);
    }
    // The list of the format: groups of profiles named by the texts.
    void Make(int type, std::vector<std::pair<std::string, std::vector<std::string>>> groups,
              int device = 0) {
        // The device group is set before SelectFormat, so the format is selected with its group
        // already in place.
        manager->m_nGroup = device;
        manager->SelectFormat(type);
        // Drops whatever the list holds after SelectFormat, so that the tree shows just the groups
        // and names the test gave and exact comparisons hold.
        manager->ClearProfiles();
        for (auto& [group, names] : groups)
            for (auto& name : names) {
                // Groups are made only through their profiles: a group with no names adds nothing.
                // The parameter is taken by value, which lets the loop pass a pointer to its own
                // copy of the group name. A failed assertion here leaves Make alone; the calling
                // test goes on.
                auto doc = manager->CreateProfile(&group);
                ASSERT_TRUE(doc);
                // The name goes into the document before AddProfile gets it, so the list item is
                // made from a document that already has its name.
                doc->PutString("ProfileName", 0, name);
                manager->AddProfile(doc.Get());
            }
        manager->SetProfileIndex(0);
    }
    // Runs the dialog; act sees it open.
    INT_PTR Run(std::function<void(CProfilesEditor&, CProfilesPanel&)> act) {
        CProfilesEditor editor;
        editor.m_pOwner = &owner;
        editor.m_pProfileManager = manager.get();
        // The handler has to be registered before DoModal, which does not return until the dialog
        // has ended. It captures act by reference, which is fine because act outlives that call.
        h.OnModal<CProfilesEditor>([&](CProfilesEditor& d) {
            act(d, d.GetPanel());
            // An act that did not close the dialog, or that left early through a failed assertion,
            // still gets it closed here, or DoModal would not return. The result is then IDCANCEL;
            // an act that closed the dialog keeps its own result.
            if (!d.IsModalDone())
                d.EndDialog(wk::IDCANCEL);
        });
        return editor.DoModal();
    }
    // Gives one line per group in list order, so groups and their order can be compared at once. A
    // group "A" with profiles x and w gives "A: x w"; a group without profiles would give "A:"
    // with no space after it.
    std::vector<std::string> Tree() const {
        std::vector<std::string> out;
        for (auto& g : manager->m_ProfileGroups) {
            std::string line = g->name + ":";
            for (auto& p : g->items)
                line += " " + p->name;
            out.push_back(line);
        }
        return out;
    }
    // Group and profile are positions in the manager's present list, so they shift after a move, a
    // delete or a rename. A negative profile selects the group's own node. The group is checked;
    // the profile must be below the group's size.
    void Select(CProfilesPanel& panel, int group, int profile) {
        ASSERT_LT(std::size_t(group), manager->m_ProfileGroups.size());
        auto& g = manager->m_ProfileGroups[std::size_t(group)];
        void* item = profile < 0 ? g->treeItem : g->items[std::size_t(profile)]->treeItem;
        // The tree is moved first and the handler is then called directly with a zeroed
        // notification, so the handler cannot learn the new item from the notification and has to
        // find it elsewhere, such as in the tree.
        panel.GetTree().SelectItem(reinterpret_cast<wk::HTREEITEM>(item));
        wk::NMHDR nm{};
        LRESULT r = 0;
        panel.OnTvnSelchangedProfiles(&nm, &r);
    }
    static void Command(wk::Dialog& d, UINT id, UINT code) {
        // Built like a control's message to its parent: the control's id in the low word, the
        // notification code in the high word and the control's window as the last parameter.
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), code), LPARAM(d.GetDlgItemHwnd(id)));
    }
    // Gives -1 when nothing is selected, which SelText turns into an empty string.
    static int Sel(wk::Dialog& d, UINT id) {
        return int(wk::SendMessage(d.GetDlgItemHwnd(id), wk::CB_GETCURSEL, 0, 0));
    }
    static std::string SelText(wk::Dialog& d, UINT id) {
        wk::ComboBox* box = static_cast<wk::ComboBox*>(d.GetDlgItem(id));
        const int sel = Sel(d, id);
        return sel < 0 ? std::string() : box->GetLBText(sel);
    }
    static std::vector<std::string> Items(wk::Dialog& d, UINT id) {
        auto* box = static_cast<wk::ComboBox*>(d.GetDlgItem(id));
        std::vector<std::string> out;
        for (int i = 0; i < box->GetCount(); ++i)
            out.push_back(box->GetLBText(i));
        return out;
    }
    // CB_SETCURSEL moves the selection without notifying the parent, as it does on Windows, so
    // CBN_SELCHANGE is sent by hand. Without it the box would show the item but the page would not
    // act on it.
    static void Choose(wk::Dialog& d, UINT id, int item) {
        wk::SendMessage(d.GetDlgItemHwnd(id), wk::CB_SETCURSEL, WPARAM(item), 0);
        Command(d, id, wk::CBN_SELCHANGE);
    }
    // Takes the first item whose text matches exactly. A text that is not in the box records a
    // failure and leaves the box as it was, so tests look through Items first for codecs and rates
    // that may not be offered.
    static void ChooseText(wk::Dialog& d, UINT id, const std::string& text) {
        auto items = Items(d, id);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == text) {
                Choose(d, id, int(i));
                return;
            }
        ADD_FAILURE() << "no item " << text;
    }
    // Leaving the field is what makes the generic page take a typed value, hence the EN_KILLFOCUS.
    // With leave false only the text changes, for a page that stores on each keystroke.
    static void Type(wk::Dialog& d, UINT id, const std::string& text, bool leave = true) {
        d.SetDlgItemText(id, text);
        if (leave)
            Command(d, id, wk::EN_KILLFOCUS);
    }
    // Looks the format up in the current profile's document on each call, because an edit may put
    // another format object there. A current profile is required; the result may be null when the
    // document has no usable stream entry.
    media::Ref<media::IVideoFormat> Video() {
        return GetVideoStreamFormat(manager->m_pCurrentProfile->document.Get(), 0, 1);
    }
    media::Ref<media::IAudioFormat> Audio() {
        return GetAudioStreamFormat(manager->m_pCurrentProfile->document.Get(), 0, 1);
    }

    // Declared first and so destroyed last: the headless window system outlives the manager and
    // the other members.
    wk::test::Harness h;
    media::Ref<media::IProfileConfig> config;
    std::unique_ptr<CProfileManager> manager;
    FakeOwner owner;
    fs::path root;
};

// Format numbers for Make, which passes them to SelectFormat. The Windows Media and Real Media
// tests pass theirs, 5 and 6, directly.
constexpr int kMP4 = 27, kMTS = 28, kDVD = 1, kM4V = 10, kMTV = 14;

// ---- The panel

TEST_F(ProfilesEditorTest, PanelEditsTheGroupList) {
    // One edit of the panel: the list to start from, what is selected, the act, and the tree
    // expected afterwards.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> groups;
        int group, profile; // selected (profile -1: the whole group)
        std::function<void(ProfilesEditorTest&, CProfilesPanel&)> act;
        std::vector<std::string> tree;
        std::string selected; // name of the selected profile ("" none)
    };
    const Case cases[] = {
        {"delete the only profile",
         {{"A", {"x"}}},
         0,
         0,
         [](auto&, CProfilesPanel& p) { p.OnBnClickedDeleteProfile(); },
         {"Common: " + std::string()},
         ""},
        {"a typed group for the only profile",
         {{"A", {"x"}}, {"C", {"y"}}},
         0,
         0,
         [](auto& t, CProfilesPanel& p) {
             // Typing alone moves nothing; the CBN_KILLFOCUS that follows commits the name. x was
             // the only profile of A, so A disappears, and the new group B goes to the end, after
             // C.
             p.GetGroupBox().SetWindowText("B");
             t.Command(p, IDC_PP_GROUP, wk::CBN_KILLFOCUS);
         },
         {"C: y", "B: x"},
         "x"},
        {"a whole group renamed to an existing one merges",
         {{"A", {"x", "w"}}, {"B", {"y"}}},
         0,
         -1,
         [](auto& t, CProfilesPanel& p) {
             // With the whole group selected the typed name applies to all its profiles. B exists
             // already, so x and w are appended behind y in their old order and A is gone.
             p.GetGroupBox().SetWindowText("B");
             t.Command(p, IDC_PP_GROUP, wk::CBN_KILLFOCUS);
         },
         {"B: y x w"},
         ""},
        {"control characters leave a typed name",
         {{"A", {"x"}}},
         0,
         -1,
         [](auto& t, CProfilesPanel& p) {
             // The literal is split because a hex escape takes every hex digit that follows:
             // written in one piece, the "e" of "ew" would become part of the escape. The two
             // control characters, the tab and the outer spaces all go, leaving "New".
             p.GetGroupBox().SetWindowText(" N\x01\x1B"
                                           "ew\t ");
             t.Command(p, IDC_PP_GROUP, wk::CBN_KILLFOCUS);
         },
         {"New: x"},
         ""},
        {"a group name of 10,000 characters",
         {{"A", {"x"}}},
         0,
         -1,
         [](auto& t, CProfilesPanel& p) {
             // The name must come through whole: the expected tree holds all 10,000 characters, so
             // a length limit anywhere on the way would show.
             p.GetGroupBox().SetWindowText(std::string(10000, 'g'));
             t.Command(p, IDC_PP_GROUP, wk::CBN_KILLFOCUS);
         },
         {std::string(10000, 'g') + ": x"},
         ""},
        {"move up on a group's first profile",
         {{"A", {"x", "w"}}},
         0,
         0,
         [](auto&, CProfilesPanel& p) { p.OnBnClickedMoveUp(); },
         {"A: x w"},
         "x"},
        {"move down on the last group",
         {{"A", {"x"}}, {"B", {"y"}}},
         1,
         -1,
         [](auto&, CProfilesPanel& p) { p.OnBnClickedMoveDown(); },
         {"A: x", "B: y"},
         ""},
        {"move down a profile",
         {{"A", {"x", "w"}}},
         0,
         0,
         [](auto&, CProfilesPanel& p) { p.OnBnClickedMoveDown(); },
         {"A: w x"},
         "x"},
        {"insert copies before",
         {{"A", {"x", "w"}}},
         0,
         1,
         [](auto&, CProfilesPanel& p) { p.OnBnClickedInsertProfile(); },
         {"A: x w w"},
         "w"},
        {"picking a group moves the profile",
         {{"A", {"x"}}, {"B", {"y"}}},
         0,
         0,
         [](auto& t, CProfilesPanel& p) { t.Choose(p, IDC_PP_GROUP, 1); },
         {"B: y x"},
         "x"},
        {"delete a whole group",
         {{"A", {"x"}}, {"B", {"y"}}},
         0,
         -1,
         [](auto&, CProfilesPanel& p) { p.OnBnClickedDeleteProfile(); },
         {"B: y"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(kMP4, c.groups);
        Run([&](CProfilesEditor&, CProfilesPanel& panel) {
            Select(panel, c.group, c.profile);
            c.act(*this, panel);
            auto tree = Tree();
            // The replacement profile gets its name from the defaults, so this case checks the
            // group name, the count and the document instead of the tree text. The tree given in
            // its table row is not compared.
            if (std::string(c.what) == "delete the only profile") {
                // A new default profile in a new "Common" group.
                ASSERT_EQ(manager->m_ProfileGroups.size(), 1u);
                EXPECT_EQ(manager->m_ProfileGroups[0]->name, "Common");
                EXPECT_EQ(manager->m_ProfileGroups[0]->items.size(), 1u);
                EXPECT_TRUE(manager->m_ProfileGroups[0]->items[0]->document);
            } else {
                EXPECT_EQ(tree, c.tree);
            }
            // An empty expected name means that no check is made, which is how the cases that act
            // on a whole group or delete a profile leave the selection open.
            if (!c.selected.empty() && manager->m_pCurrentProfile) {
                EXPECT_EQ(manager->m_pCurrentProfile->name, c.selected);
            }
        });
    }
}

TEST_F(ProfilesEditorTest, CountBoxOkInTheGroupBoxAndFillingActsOnNothing) {
    Make(kMP4, {{"A", {"a1", "a2"}}, {"B", {"b1", "b2", "b3"}}});
    Run([&](CProfilesEditor& d, CProfilesPanel& panel) {
        // Filling the boxes and the tree sets the same controls a user would. The counter has to
        // stay at 0 after opening and after a forced refill, which shows that the panel does not
        // take its own filling for edits.
        EXPECT_EQ(panel.m_nHandlerActions, 0);
        panel.FillProfiles(true);
        EXPECT_EQ(panel.m_nHandlerActions, 0);
        Select(panel, 1, 0);
        // Profiles in the selected group over profiles in the whole list: B has 3, and A and B
        // together have 2 + 3 = 5.
        EXPECT_EQ(panel.GetDlgItemText(IDC_PP_COUNT), "3/5");
        EXPECT_EQ(panel.GetDlgItemText(IDC_PP_NAME), "b1");
        // Renaming through the name box shows in the tree at once.
        panel.SetDlgItemText(IDC_PP_NAME, "first of B");
        EXPECT_EQ(manager->m_pCurrentProfile->name, "first of B");
        // IDOK with the focus in the group box commits the typed name and closes nothing.
        panel.GetGroupBox().SetFocus();
        panel.GetGroupBox().SetWindowText("Z");
        panel.SendMessage(wk::WM_COMMAND, wk::IDOK, 0);
        EXPECT_FALSE(d.IsModalDone());
        // The renamed profile has left B for a new group Z at the end; b2 and b3 stay behind.
        EXPECT_EQ(Tree(), (std::vector<std::string>{"A: a1 a2", "B: b2 b3", "Z: first of B"}));
        // While a group name is typed, tree selection changes are ignored until the box is left.
        ProfileItemPtr typedFor = manager->m_pCurrentProfile;
        panel.GetGroupBox().SetWindowText("Y");
        // CBN_EDITCHANGE is what tells the panel that a name is being typed. From here until
        // CBN_KILLFOCUS the current profile has to stay, or the name would be given to whichever
        // item was selected in the meantime.
        Command(panel, IDC_PP_GROUP, wk::CBN_EDITCHANGE);
        Select(panel, 0, 0);
        EXPECT_EQ(manager->m_pCurrentProfile, typedFor);
        Command(panel, IDC_PP_GROUP, wk::CBN_KILLFOCUS);
        // Y went to the profile it was typed for, not to a1, although the tree was moved there. Z
        // held only that profile and so is gone.
        EXPECT_EQ(Tree(), (std::vector<std::string>{"A: a1 a2", "B: b2 b3", "Y: first of B"}));
        Select(panel, 0, 0);
        EXPECT_EQ(manager->m_pCurrentProfile->name, "a1");
    });
}

TEST_F(ProfilesEditorTest, SaveWritesTheUserFileAndRestoreDefaultsAsksFirst) {
    Make(kMP4, {{"A", {"a1", "a2"}}, {"B", {"b1"}}});
    Run([&](CProfilesEditor&, CProfilesPanel& panel) {
        Select(panel, 1, 0);
        panel.OnBnClickedSaveProfiles();
        const std::string file = manager->GetUserProfilePath(false);
        ASSERT_TRUE(fs::exists(file)) << file;
        // The check that the saved file is well-formed XML runs only where xmllint is installed;
        // the test passes without it.
        const std::string lint = qc::test::FindTool("xmllint");
        if (!lint.empty()) {
            auto r = qc::test::RunCommand({lint, "--noout", file});
            EXPECT_EQ(r.exitCode, 0) << r.err;
        }
        // No: nothing changes.
        h.AnswerTask(wk::IDNO);
        // The answer is set before the click, because the question is modal and is answered inside
        // this call.
        panel.OnBnClickedRestoreDefaults();
        EXPECT_EQ(manager->GetProfileCount(), 3);
        ASSERT_FALSE(h.ShownTasks().empty());
        EXPECT_EQ(h.ShownTasks().back().title, "Confirmation");
        EXPECT_NE(h.ShownTasks().back().content.find("restore default profiles"),
                  std::string::npos);
        h.AnswerTask(wk::IDYES);
        panel.OnBnClickedRestoreDefaults();
        // After Yes, the number of profiles depends on the default list and is not checked. What
        // must hold is that the list is not empty and that index 0 and the current profile both
        // mean the first profile of the first group.
        EXPECT_EQ(manager->GetProfileIndex(), 0);
        ASSERT_FALSE(manager->m_ProfileGroups.empty());
        EXPECT_EQ(manager->m_pCurrentProfile, manager->m_ProfileGroups[0]->items[0].get());
    });
}

// ---- The dialog

TEST_F(ProfilesEditorTest, DialogCaptionCancelAndRelease) {
    Make(kMTS, {{"A", {"a1"}}});
    // This reference keeps the document alive after cancelling has emptied the manager's list, so
    // that its bit rate can be read at the end.
    media::Ref<media::IPropertyBag> held = manager->GetProfile(0);
    bool sawPage = false;
    const INT_PTR result = Run([&](CProfilesEditor& d, CProfilesPanel& panel) {
        EXPECT_EQ(d.GetWindowText(), "MTS profile editor");
        EXPECT_EQ(panel.GetDlgItemText(IDC_PP_TITLE), "Profile editor for PC");
        sawPage = panel.GetPage() == &panel.GetAVIPage();
        // The bit rate typed and the dialog closed with Esc while the field has the focus.
        CAVIProfilesEditor& page = panel.GetAVIPage();
        page.GetDlgItem(IDC_PG_BITRATE)->SetFocus();
        // No EN_KILLFOCUS is sent, so the value is still pending in the field when the cancel
        // command arrives, and closing has to store it.
        page.SetDlgItemText(IDC_PG_BITRATE, "1234");
        d.SendMessage(wk::WM_COMMAND, wk::IDCANCEL, 0);
        EXPECT_TRUE(d.IsModalDone());
        EXPECT_EQ(owner.refreshes, 1);
    });
    EXPECT_TRUE(sawPage);
    EXPECT_EQ(result, wk::IDCANCEL);
    // Cancel releases the whole list and the current profile with it, so code that runs after the
    // dialog must not count on either.
    EXPECT_TRUE(manager->m_ProfileGroups.empty());
    EXPECT_EQ(manager->m_pCurrentProfile, nullptr);
    auto video = GetVideoStreamFormat(held.Get(), 0, 1);
    ASSERT_TRUE(video);
    // Cancelling does not undo edits in the document: the typed 1234 kbps is there, stored as 1234
    // * 1000 bits per second.
    EXPECT_EQ(video->GetInfo().bitrate, 1234000);
}

TEST_F(ProfilesEditorTest, TheCaptionButtonActsAsCancel) {
    Make(kMP4, {{"A", {"a1"}}});
    const INT_PTR result = Run([&](CProfilesEditor& d, CProfilesPanel&) {
        // The close button goes the way of the cancel command: the same result, one refresh for
        // the owner and an emptied list.
        d.SendMessage(wk::WM_CLOSE, 0, 0);
        EXPECT_TRUE(d.IsModalDone());
    });
    EXPECT_EQ(result, wk::IDCANCEL);
    EXPECT_EQ(owner.refreshes, 1);
    EXPECT_TRUE(manager->m_ProfileGroups.empty());
}

TEST_F(ProfilesEditorTest, ApplyRebuildsTheListAndClosesWithOk) {
    Make(kMP4, {{"A", {"a1", "a2"}}});
    const INT_PTR result = Run([&](CProfilesEditor&, CProfilesPanel& panel) {
        Select(panel, 0, 1);
        // The new profile goes behind a2 and becomes the current one. That gives the count of 3
        // and the index of 2 expected below, which also show that Apply, unlike Cancel, leaves the
        // manager with a filled list.
        panel.OnBnClickedAddProfile();
        Command(panel, IDC_PP_APPLY, wk::BN_CLICKED);
    });
    EXPECT_EQ(result, wk::IDOK);
    EXPECT_EQ(owner.refreshes, 1);
    EXPECT_EQ(manager->GetProfileCount(), 3);
    EXPECT_EQ(manager->GetProfileIndex(), 2);
}

TEST_F(ProfilesEditorTest, CopiesOwnTheirFormats) {
    Make(kMP4, {{"A", {"a1"}}});
    Run([&](CProfilesEditor&, CProfilesPanel& panel) {
        Select(panel, 0, 0);
        // Held from before the copy is made, so both formats can be compared after the edit. If
        // the copy shared the format object, the 777 kbps would show up in the original too.
        auto original = Video();
        panel.OnBnClickedAddProfile();
        CAVIProfilesEditor& page = panel.GetAVIPage();
        Type(page, IDC_PG_BITRATE, "777");
        EXPECT_EQ(Video()->GetInfo().bitrate, 777000);
        EXPECT_NE(original->GetInfo().bitrate, 777000);
    });
}

// ---- The generic page

TEST_F(ProfilesEditorTest, GenericPageRules) {
    // Type and device go to Make as the format and its device group; act then drives the generic
    // page with the first profile selected, where there is one.
    struct Case {
        const char* what;
        int type, device;
        std::function<void(ProfilesEditorTest&, CAVIProfilesEditor&)> act;
    };
    const Case cases[] = {
        {"DVD 720x480 gives 29.970, 720x576 and Custom 25", kDVD, 1,
         [](auto& t, CAVIProfilesEditor& p) {
             t.ChooseText(p, IDC_PG_RESOLUTION, "720 x 480 pixels");
             EXPECT_EQ(t.SelText(p, IDC_PG_FRAMERATE), "29.970 fps");
             t.ChooseText(p, IDC_PG_RESOLUTION, "720 x 576 pixels");
             EXPECT_EQ(t.SelText(p, IDC_PG_FRAMERATE), "25 fps");
             // Custom does not keep the size of the entry chosen before it: the stored width
             // becomes 352, not 720.
             t.ChooseText(p, IDC_PG_RESOLUTION, "Custom...");
             EXPECT_EQ(t.SelText(p, IDC_PG_FRAMERATE), "25 fps");
             EXPECT_EQ(t.Video()->GetInfo().width, 352);
         }},
        {"M4V typed 640x480 is Custom, loaded 640x480 the first item", kM4V, 3,
         [](auto& t, CAVIProfilesEditor& p) {
             // The same size is reached in two ways. Typed by hand, it leaves the box on
             // "Custom..."; when UpdateSelection loads the page from the profile again, 640x480 is
             // matched to the first item of the list.
             t.Type(p, IDC_PG_WIDTH, "640");
             t.Type(p, IDC_PG_HEIGHT, "480");
             EXPECT_EQ(t.SelText(p, IDC_PG_RESOLUTION), "Custom...");
             p.UpdateSelection();
             EXPECT_EQ(t.Sel(p, IDC_PG_RESOLUTION), 0);
         }},
        {"widths 7, 0, 721", kMP4, 0,
         [](auto& t, CAVIProfilesEditor& p) {
             // A small width is raised and an odd one lowered to a size that can be encoded: 7
             // becomes 16 and 721 becomes 720. Zero is kept as 0 and not raised to 16.
             for (auto [typed, stored] : {std::pair{"7", 16}, {"0", 0}, {"721", 720}}) {
                 t.Type(p, IDC_PG_WIDTH, typed);
                 EXPECT_EQ(t.Video()->GetInfo().width, stored) << typed;
             }
         }},
        {"ProRes and DNxHD disable the rate controls", kMP4, 0,
         [](auto& t, CAVIProfilesEditor& p) {
             for (UINT id : {IDC_PG_MODE, IDC_PG_BITRATE})
                 EXPECT_TRUE(p.GetDlgItem(id)->IsWindowEnabled());
             auto items = t.Items(p, IDC_PG_VCODEC);
             for (const char* name : {"Apple ProRes", "DNxHD"}) {
                 // Which codecs the box offers can vary, so one that is not in the list is passed
                 // over.
                 if (std::find(items.begin(), items.end(), name) == items.end())
                     continue;
                 t.ChooseText(p, IDC_PG_VCODEC, name);
                 for (UINT id : {IDC_PG_MODE, IDC_PG_BITRATE, IDC_PG_QUALITY, IDC_PG_FILESIZE})
                     EXPECT_FALSE(p.GetDlgItem(id)->IsWindowEnabled()) << name << " " << id;
             }
         }},
        {"encoder modes show their field", kMP4, 0,
         [](auto& t, CAVIProfilesEditor& p) {
             // The number is both the position in the mode box and the value stored as
             // encoderMode. Each of these modes has to show its own label and hide the other two.
             for (auto [mode, label] : {std::pair{2, IDC_PG_QUALITY_LABEL},
                                        {3, IDC_PG_FILESIZE_LABEL},
                                        {1, IDC_PG_BITRATE_LABEL}}) {
                 t.Choose(p, IDC_PG_MODE, mode);
                 // Reads the label's own style bit, so the answer does not depend on whether its
                 // parent windows are visible.
                 for (UINT l : {IDC_PG_QUALITY_LABEL, IDC_PG_FILESIZE_LABEL, IDC_PG_BITRATE_LABEL})
                     EXPECT_EQ((p.GetDlgItem(l)->GetStyle() & wk::WS_VISIBLE) != 0, l == label)
                         << mode;
                 EXPECT_EQ(t.Video()->GetInfo().encoderMode, mode);
             }
         }},
        {"AAC selects 44100 Hz and Stereo, AC3 320 kbps", kMP4, 0,
         [](auto& t, CAVIProfilesEditor& p) {
             t.ChooseText(p, IDC_PG_ACODEC, "AAC MPEG2/4");
             EXPECT_EQ(t.SelText(p, IDC_PG_FREQUENCY), "44100 Hz");
             EXPECT_EQ(t.SelText(p, IDC_PG_CHANNELS), "Stereo");
             auto items = t.Items(p, IDC_PG_ACODEC);
             if (std::find(items.begin(), items.end(), "AC3 Audio") != items.end()) {
                 t.ChooseText(p, IDC_PG_ACODEC, "AC3 Audio");
                 EXPECT_EQ(t.SelText(p, IDC_PG_ABITRATE), "320 kbps");
             }
         }},
        {"700 Mb is stored as 716800 KiB", kMP4, 0,
         [](auto& t, CAVIProfilesEditor& p) {
             // The file size mode is chosen first, since the size field belongs to it. The field
             // is in megabytes and the format stores KiB: 700 * 1024 = 716800.
             t.Choose(p, IDC_PG_MODE, 3);
             t.Type(p, IDC_PG_FILESIZE, "700");
             EXPECT_EQ(t.Video()->GetInfo().targetSizeKiB, 716800);
             p.UpdateSelection();
             // Only the leading digits are compared, which leaves open what text follows the
             // number.
             EXPECT_EQ(p.GetDlgItemText(IDC_PG_FILESIZE).substr(0, 3), "700");
         }},
        {"MTV at 16 and 12 fps", kMTV, 14,
         [](auto& t, CAVIProfilesEditor& p) {
             // The audio bit rates offered depend on the frame rate, so the box is read anew after
             // each choice instead of being kept: five rates at 16 fps, three others at 12 fps, of
             // which only 192 kbps is in both lists.
             auto rates = [&] { return t.Items(p, IDC_PG_ABITRATE); };
             auto items = t.Items(p, IDC_PG_FRAMERATE);
             if (std::find(items.begin(), items.end(), "16 fps") != items.end()) {
                 t.ChooseText(p, IDC_PG_FRAMERATE, "16 fps");
                 EXPECT_EQ(rates(), (std::vector<std::string>{"320 kbps", "256 kbps", "192 kbps",
                                                              "128 kbps", "64 kbps"}));
             }
             if (std::find(items.begin(), items.end(), "12 fps") != items.end()) {
                 t.ChooseText(p, IDC_PG_FRAMERATE, "12 fps");
                 EXPECT_EQ(rates(), (std::vector<std::string>{"192 kbps", "96 kbps", "48 kbps"}));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.type, {{"A", {"a1"}}}, c.device);
        Run([&](CProfilesEditor&, CProfilesPanel& panel) {
            ASSERT_EQ(panel.GetPage(), &panel.GetAVIPage());
            // MTV's groups hold no profile list: its page is driven without a profile.
            if (!manager->m_ProfileGroups.empty())
                Select(panel, 0, 0);
            c.act(*this, panel.GetAVIPage());
        });
    }
}

TEST_F(ProfilesEditorTest, GenericPageOnABadProfile) {
    Make(kMP4, {{"A", {"a1"}}});
    // No stream entries, a NaN frame rate would come from nowhere: the page makes a format.
    auto doc = manager->GetProfile(0);
    doc->Remove(kVideoStreamInfo, 0);
    Run([&](CProfilesEditor&, CProfilesPanel& panel) {
        Select(panel, 0, 0);
        CAVIProfilesEditor& page = panel.GetAVIPage();
        // With the entry removed there is no format to change, so this edit has to create one and
        // put it in the document; otherwise Video() would give null.
        Type(page, IDC_PG_BITRATE, "900");
        ASSERT_TRUE(Video());
        EXPECT_EQ(Video()->GetInfo().bitrate, 900000);
        // A huge width shows clamped.
        auto v = Video();
        // GetInfo gives a copy, so the values count only after SetInfo. The page does not know of
        // this change, hence the UpdateSelection call. The NaN frame rate has no check of its own:
        // loading the page merely has to get through it.
        auto info = v->GetInfo();
        info.width = 1000000000;
        info.frameRate = std::nan("");
        v->SetInfo(info);
        page.UpdateSelection();
        EXPECT_EQ(page.GetDlgItemText(IDC_PG_WIDTH).substr(0, 4), "8400");
    });
}

TEST_F(ProfilesEditorTest, AFormatThatCannotBeMadeLeavesTheProfileAsItWas) {
    Make(kMP4, {{"A", {"a1"}}});
    Run([&](CProfilesEditor&, CProfilesPanel& panel) {
        Select(panel, 0, 0);
        CAVIProfilesEditor& page = panel.GetAVIPage();
        // A copy of the values, not of the reference, so that a change made to the format in place
        // would also be noticed.
        const auto before = Video()->GetInfo();
        // Without the profile configuration no new format can be made for another codec.
        profiles::SetProfileConfig(nullptr);
        const auto codecs = Items(page, IDC_PG_VCODEC);
        // Takes an item other than the selected one, so that the choice really asks for a
        // different codec.
        const int other = Sel(page, IDC_PG_VCODEC) == 0 ? 1 : 0;
        ASSERT_GT(codecs.size(), 1u);
        Choose(page, IDC_PG_VCODEC, other);
        ASSERT_TRUE(Video());
        // Failing to make the new format must lose neither stream: the old video format stays with
        // equal values, and the audio stream is still there.
        EXPECT_EQ(Video()->GetInfo(), before);
        EXPECT_EQ(GetAudioStreamCount(manager->m_pCurrentProfile->document.Get()), 1);
        // Put back while the dialog is still open, so that closing it runs with a configuration
        // again.
        profiles::SetProfileConfig(config.Get());
    });
}

// The factory's constant-quality, ProRes and DNxHR profiles ask their encoders for more than the
// format holds (options, a picture format). An edit rebuilt the stream entry from the format
// alone, so any change of a box lost them (a DNxHR profile could then not be written at all), and
// the "Constant rate factor" mode's quality reached no encoder.
TEST_F(ProfilesEditorTest, EditsKeepWhatTheEncoderIsAskedAndTheModeSetsIt) {
    Make(kMP4, {{"A", {"a1"}}});
    auto doc = manager->GetProfile(0);
    auto h264 = profiles::CreateVideoInterface(kMP4, manager->GetVideoCodecIndex(28, 0));
    ASSERT_TRUE(h264);
    media::VideoFormatInfo crf = h264->GetInfo();
    crf.bitrate = 0;
    crf.encoderMode = 0; // constant rate factor, 59 %: factor 21
    crf.quality = 59;
    h264->SetInfo(crf);
    media::Ref<media::IPropertyBag> entry;
    ASSERT_EQ(doc->GetChild(kVideoStreamInfo, 0, 1, entry), S_OK);
    // The entry fetched is the profile's own, not a copy: the format, the options and the pixel
    // format put here are what the dialog finds when it opens.
    entry->Put(media::keys::AVFormat, 0, media::Value(media::Ref<media::Object>(h264.Get())));
    entry->PutString(media::keys::EncoderOptions, 0, "crf=21;profile=high");
    entry->PutString(media::keys::PixelFormat, 0, "yuv420p");
    // Fetches the entry again on each call, since an edit may replace it. "(none)" means that the
    // key is absent, "(no entry)" that the stream itself is.
    auto asked = [&](const char* key) {
        media::Ref<media::IPropertyBag> e;
        EXPECT_EQ(manager->m_pCurrentProfile->document->GetChild(kVideoStreamInfo, 0, 1, e), S_OK);
        return e ? e->GetString(key, 0, "(none)") : std::string("(no entry)");
    };
    Run([&](CProfilesEditor&, CProfilesPanel& panel) {
        Select(panel, 0, 0);
        CAVIProfilesEditor& page = panel.GetAVIPage();
        Type(page, IDC_PG_WIDTH, "640");
        EXPECT_EQ(Video()->GetInfo().width, 640);
        // The edit of the width kept both options but wrote the factor anew from the quality: crf
        // has moved from the front to the end, still 21 for 59 %.
        EXPECT_EQ(asked(media::keys::EncoderOptions), "profile=high;crf=21");
        EXPECT_EQ(asked(media::keys::PixelFormat), "yuv420p");
        // A higher quality is a lower factor: 59 % gave 21 and 65 % gives 18. The option next to
        // it stays.
        Type(page, IDC_PG_QUALITY, "65");
        EXPECT_EQ(asked(media::keys::EncoderOptions), "profile=high;crf=18");
        // Another codec: the old encoder's options go, the mode's factor is the new one's.
        ChooseText(page, IDC_PG_VCODEC, "H.265 / HEVC");
        EXPECT_EQ(Video()->GetInfo().codecId, 179);
        EXPECT_EQ(asked(media::keys::EncoderOptions), "crf=18");
        EXPECT_EQ(asked(media::keys::PixelFormat), "(none)");
        // A bit rate asked is what the encoder gets.
        Choose(page, IDC_PG_MODE, 1);
        Type(page, IDC_PG_BITRATE, "3000");
        EXPECT_EQ(Video()->GetInfo().bitrate, 3000000);
        EXPECT_EQ(asked(media::keys::EncoderOptions), "(none)");
    });
}

// A profile named from what it writes is named anew by an edit of its streams (an HEVC copy of an
// MPEG-4 profile kept its MPEG-4 name until renamed), in the name box and the tree; a name the
// user typed stays.
TEST_F(ProfilesEditorTest, AMadeNameFollowsTheEditATypedOneStays) {
    Make(kMP4, {{"A", {"made", "Mine"}}});
    auto made = manager->GetProfile(0);
    const profiles::ProfileTexts texts = profiles::DescribeProfile(*made);
    ASSERT_EQ(texts.name, "MPEG-4 - 320x240, 24 fps - 600 kbps - AAC 128 kbps");
    // The texts written are exactly what DescribeProfile returns for this document, which is what
    // makes the profile count as named from its content. The assertion above pins the starting
    // name, so the change of codec is the only difference expected later.
    made->PutString("ProfileName", 0, texts.name);
    made->PutString("ProfileDescription", 0, texts.description);
    Run([&](CProfilesEditor&, CProfilesPanel& panel) {
        Select(panel, 0, 0);
        CAVIProfilesEditor& page = panel.GetAVIPage();
        ChooseText(page, IDC_PG_VCODEC, "H.265 / HEVC");
        ASSERT_EQ(Video()->GetInfo().codecId, 179);
        const std::string name = manager->m_pCurrentProfile->name;
        EXPECT_EQ(name, "HEVC - 320x240, 24 fps - 600 kbps - AAC 128 kbps");
        EXPECT_EQ(panel.GetDlgItemText(IDC_PP_NAME), name);
        EXPECT_EQ(panel.GetTree().GetItemText(wk::HTREEITEM(manager->m_pCurrentProfile->treeItem)),
                  name);
        // The description follows what is written too.
        EXPECT_EQ(panel.GetDlgItemText(IDC_PP_DESCRIPTION),
                  profiles::DescribeProfile(*manager->m_pCurrentProfile->document).description);
        // Typed by the user: kept through the edit.
        Select(panel, 0, 1);
        // The same edit as above, on a profile whose name does not match its content. The page
        // object is the panel's one generic page, so the reference from before the selection
        // change still serves.
        ChooseText(page, IDC_PG_VCODEC, "H.265 / HEVC");
        ASSERT_EQ(Video()->GetInfo().codecId, 179);
        EXPECT_EQ(manager->m_pCurrentProfile->name, "Mine");
        EXPECT_EQ(panel.GetDlgItemText(IDC_PP_NAME), "Mine");
        Command(panel, IDC_PP_APPLY, wk::BN_CLICKED);
    });
    // Apply left the list filled, so the names can be read from the documents themselves and not
    // only from the list items. The rfind call with position 0 tests that the text starts with
    // "HEVC - ".
    EXPECT_EQ(manager->GetProfile(0)->GetString("ProfileName", 0, "").rfind("HEVC - ", 0), 0u);
    EXPECT_EQ(manager->GetProfile(1)->GetString("ProfileName", 0, ""), "Mine");
}

// ---- The Windows Media page

TEST_F(ProfilesEditorTest, WindowsMediaPage) {
    // The lambdas use EXPECT because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    auto makeVideo = [](std::uint32_t fourCC) {
        media::Ref<media::IVideoFormat> f;
        EXPECT_EQ(media::create(media::CLSID_VideoFormat, f), S_OK);
        media::VideoFormatInfo i;
        i.fccHandler = fourCC;
        i.width = 320;
        i.height = 240;
        f->SetInfo(i);
        return f;
    };
    auto makeAudio = [](int kbps, int rate, int channels) {
        media::Ref<media::IAudioFormat> f;
        EXPECT_EQ(media::create(media::CLSID_AudioFormat, f), S_OK);
        media::AudioFormatInfo i;
        // The same id as the codec entry below, so the formats belong to the codec that lists
        // them.
        i.codecId = 0x161;
        i.bitrate = kbps * 1000;
        i.sampleRate = rate;
        i.channels = channels;
        f->SetInfo(i);
        return f;
    };
    // The codec lists are set by the test, before the dialog opens, so that the positions and
    // counts checked below do not depend on the codecs of the machine.
    manager->m_WMVideoCodecs = {{"Windows Media Video 7", 0x31564D57, makeVideo(0x31564D57)},
                                {"Windows Media Video 9", 0x33564D57, makeVideo(0x33564D57)}};
    manager->m_WMAudioCodecs = {{"Windows Media Audio 9",
                                 0x161,
                                 {{"64 kbps, 44 kHz, stereo", makeAudio(64, 44100, 2)},
                                  {"96 kbps, 44 kHz, stereo", makeAudio(96, 44100, 2)},
                                  {"128 kbps, 44 kHz, stereo", makeAudio(128, 44100, 2)}}}};
    Make(5, {{"A", {"a1"}}});
    // A stored audio format matching none of the codec's shows the first.
    {
        auto doc = manager->GetProfile(0);
        media::Ref<media::IPropertyBag> entry;
        ASSERT_EQ(media::create(media::CLSID_PropertyDocument, entry), S_OK);
        // 20 kbps at 8000 Hz in mono differs from all three formats listed above in bit rate,
        // sample rate and channels, so no entry can match it.
        entry->Put(media::keys::AVFormat, 0,
                   media::Value(media::Ref<media::Object>(makeAudio(20, 8000, 1).Get())));
        // Removing entry 0 moves the others down, so the loop takes the first one until none is
        // left. The entry added afterwards is then the only audio stream.
        while (doc->GetCount(kAudioStreamInfo))
            doc->Remove(kAudioStreamInfo, 0);
        doc->SetChild(kAudioStreamInfo, -1, entry.Get(), media::kChildElement);
    }
    Run([&](CProfilesEditor&, CProfilesPanel& panel) {
        ASSERT_EQ(panel.GetPage(), &panel.GetWMPage());
        Select(panel, 0, 0);
        CWMProfilesEditor& p = panel.GetWMPage();
        EXPECT_EQ(Sel(p, IDC_WM_AFORMAT), 0);
        Choose(p, IDC_PG_VCODEC, 1);
        // Every keystroke stores the bit rate.
        Type(p, IDC_PG_BITRATE, "1500", false);
        EXPECT_EQ(Video()->GetInfo().bitrate, 1500000);
        EXPECT_EQ(Video()->GetInfo().fccHandler, 0x33564D57u);
        // Width and height are rounded differently here: a width goes down, 3 to 0 and 13 to 12,
        // while a height of 13 goes up to 16.
        for (auto [id, typed, stored] : {std::tuple{IDC_PG_WIDTH, "3", 0},
                                         {IDC_PG_WIDTH, "13", 12},
                                         {IDC_PG_HEIGHT, "13", 16}}) {
            Type(p, id, typed);
            const auto info = Video()->GetInfo();
            EXPECT_EQ(id == IDC_PG_WIDTH ? info.width : info.height, stored) << typed;
        }
        Choose(p, IDC_WM_ACODEC, 0);
        // Choosing the codec by hand selects the 128 kbps entry, the third, and stores its format,
        // whereas loading the unmatched format above only showed the first entry.
        EXPECT_EQ(Sel(p, IDC_WM_AFORMAT), 2);
        EXPECT_EQ(Audio()->GetInfo().bitrate, 128000);
    });
}

// ---- The Real Media page

TEST_F(ProfilesEditorTest, RealMediaPage) {
    Make(6, {{"A", {"a1"}}});
    Run([&](CProfilesEditor&, CProfilesPanel& panel) {
        ASSERT_EQ(panel.GetPage(), &panel.GetRMPage());
        Select(panel, 0, 0);
        CRMProfilesEditor& p = panel.GetRMPage();
        // The number is the position in the encoding box. The label has to follow each choice,
        // also back from "Bitrate:" to "Max bitrate:".
        for (auto [type, label] :
             {std::pair{2, "Max bitrate:"}, {1, "Bitrate:"}, {4, "Max bitrate:"}}) {
            Choose(p, IDC_RM_ENCODING, type);
            // The label is checked only when the video format has Real settings to hold the
            // encoding type.
            if (media::Query<media::IRealVideoSettings>(Video().Get())) {
                EXPECT_EQ(p.GetDlgItemText(IDC_PG_BITRATE_LABEL), label) << type;
            }
        }
        // Rounded to a near multiple of 16, up or down: 13 to 16, and 355 to 352, which is 22 *
        // 16.
        for (auto [typed, stored] : {std::pair{"13", 16}, {"355", 352}}) {
            Type(p, IDC_PG_WIDTH, typed);
            EXPECT_EQ(Video()->GetInfo().width, stored) << typed;
        }
        if (auto a = Audio()) {
            // The audio format of a new profile, where there is one, has no flavour behind it yet,
            // so its rates and channels are all zero.
            EXPECT_EQ(a->GetInfo().bitrate, 0);
            EXPECT_EQ(a->GetInfo().sampleRate, 0);
            EXPECT_EQ(a->GetInfo().channels, 0);
        }
        auto codecs = Items(p, IDC_PG_ACODEC);
        if (!codecs.empty() && codecs[0] == "No audio") {
            Choose(p, IDC_PG_ACODEC, 0);
            // Flavours belong to a codec: with "No audio" the list has to be emptied as well as
            // disabled, so that no old flavour stays selected.
            EXPECT_EQ(Items(p, IDC_RM_FLAVOR).size(), 0u);
            EXPECT_FALSE(p.GetDlgItem(IDC_RM_FLAVOR)->IsWindowEnabled());
        }
    });
}

TEST_F(ProfilesEditorTest, RealMediaFlavoursAndTheMobilesGroup) {
    media::Ref<media::IAudioFormat> flavour;
    ASSERT_EQ(media::create(media::CLSID_AudioFormat, flavour), S_OK);
    // Both flavours share one format object, which is enough because only their texts, their order
    // and the selection are checked.
    manager->m_RMAudioCodecs = {
        {"RealAudio", 0x13000, {{"8 kbps Voice", flavour}, {"16 kbps Music", flavour}}}};
    Make(6, {{"A", {"a1"}}});
    Run([&](CProfilesEditor&, CProfilesPanel& panel) {
        Select(panel, 0, 0);
        CRMProfilesEditor& p = panel.GetRMPage();
        auto codecs = Items(p, IDC_PG_ACODEC);
        // Taken from the codec table, so the test follows the name shown in the box if the table's
        // text changes.
        const std::string real = profiles::AudioCodecTable[16].name;
        if (std::find(codecs.begin(), codecs.end(), real) != codecs.end()) {
            ChooseText(p, IDC_PG_ACODEC, real);
            EXPECT_EQ(Items(p, IDC_RM_FLAVOR),
                      (std::vector<std::string>{"8 kbps Voice", "16 kbps Music"}));
            EXPECT_EQ(Sel(p, IDC_RM_FLAVOR), 0);
        }
    });
    // The Mobiles group offers only RealVideo 8.
    const auto limits = profiles::BuildFormatLimitations(5, 6);
    // The limits matter only where the group offers the format at all. The count is asserted
    // before the first list element is used as an index into the codec table.
    if (limits.VideoCodecLimitations && profiles::GroupOffersFormat(5, 6)) {
        ASSERT_EQ(limits.VideoCodecLimitations->count, 1);
        EXPECT_STREQ(
            profiles::VideoCodecTable[std::size_t(limits.VideoCodecLimitations->list[0])].name,
            "RealVideo 8");
    }
}

} // namespace
} // namespace qc::ui
