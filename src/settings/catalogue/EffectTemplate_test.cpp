/*
 * Exercises the template catalogue on small trees built by hand: look-ups, paths, names, state
 * display, copying, deletion, locking, list rows and variations. The fixture replaces the
 * program-wide environment for each of its tests and puts it back afterwards, so folders and
 * language set in one test do not reach the next. The row and variation tests do without the
 * fixture and take the environment as it stands. The deletion and thumbnail tests also create real
 * files below the test root and check which of them remain.
 */
#include "settings/catalogue/EffectTemplate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "TestEnvironment.h"

namespace fs = std::filesystem;
using namespace qc::catalogue;

namespace {

class CatalogueTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the reset: env refers to the same object, so a later copy would hold only
        // the blank values.
        saved = Environment();
        auto& env = Environment();
        // Also returns the language to 0 and empties the call-backs; the tests set only the
        // folders and addresses they need.
        env = {};
        env.programFolder = "/opt/qc/";
        env.userTemplateFolder = "/home/me/.local/share/Tolvane/Quillcut/Templates/";
        env.serviceBase = "https://templates.example";
    }
    void TearDown() override { Environment() = saved; }
    // The user flag is false unless asked for, unlike a node fresh from Create(), whose m_User is
    // true. The state stays 0, which is "not present".
    static TemplateRef Node(const std::string& uid, bool user = false,
                            const std::string& path = {}) {
        auto n = CEffectTemplate::Create();
        n->m_NodeUid = uid;
        n->m_User = user;
        n->m_Path = path;
        return n;
    }
    CatalogueEnvironment saved;
};

// The root's own source uid, LUT name and node id are empty, so a look-up that accepted "" would
// return the root instead of null.
TEST_F(CatalogueTree, LookUpsSkipEmptyIdsAndSearchDepthFirst) {
    auto root = Node("");
    auto folder = Node("F");
    auto leaf = Node("L");
    leaf->m_SourceUid = "S";
    leaf->m_LutName = "warm";
    folder->AddChild(leaf);
    root->AddChild(folder);
    EXPECT_FALSE(root->FindTemplate(""));
    EXPECT_FALSE(root->FindBySourceUid(""));
    EXPECT_FALSE(root->FindByLut(""));
    EXPECT_EQ(root->FindTemplate("L").Get(), leaf.Get());
    EXPECT_EQ(root->FindBySourceUid("S").Get(), leaf.Get());
    EXPECT_EQ(root->FindByLut("warm").Get(), leaf.Get());
    // Ids compare with case: "l" does not find "L".
    EXPECT_FALSE(root->FindTemplate("l"));
    EXPECT_EQ(root->FindParent(leaf.Get()).Get(), folder.Get());
    EXPECT_EQ(root->FindParent(folder.Get()).Get(), root.Get());
    EXPECT_EQ(folder->IndexOfChild(leaf.Get()), 0u);
    // A node that is not a child gives the list's size; with one child that is 1.
    EXPECT_EQ(folder->IndexOfChild(folder.Get()), 1u);
    EXPECT_EQ(root->CountDescendants(), 2);
    // The leaf is a grandchild of the root, so removal must reach below the direct children; the
    // second call finds nothing and returns false.
    EXPECT_TRUE(root->RemoveChild(leaf.Get()));
    EXPECT_FALSE(root->RemoveChild(leaf.Get()));
    EXPECT_EQ(leaf->GetRefCount(), 1); // the tree let go; the test's holder keeps it alive
}

// Locations 0 and 1 drop whatever precedes ".\" and append the rest to the program's "Templates/"
// folder or to the user template folder, and 5 acts like 1. Location 2 keeps the stored folder but
// exchanges its user part, "\Users\Old\" becoming "\Users\Me\"; a path without the ".\" part comes
// back unchanged.
TEST_F(CatalogueTree, PathsResolvePerLocation) {
    struct Case {
        std::string path;
        int location;
        std::string userFolder;
        std::string expected;
    } cases[] = {
        {".\\Transitions\\Fade.vproj", 0, "", "/opt/qc/Templates/./Transitions/Fade.vproj"},
        {".\\Transitions\\Fade.vproj", 1, "",
         "/home/me/.local/share/Tolvane/Quillcut/Templates/./Transitions/Fade.vproj"},
        {"C:\\Old\\.\\Transitions\\Fade.vproj", 0, "",
         "/opt/qc/Templates/./Transitions/Fade.vproj"},
        {".\\a.vproj", 5, "", "/home/me/.local/share/Tolvane/Quillcut/Templates/./a.vproj"},
        {"C:\\Users\\Old\\T\\.\\a.vproj", 2, "C:\\Users\\Me\\T\\", "C:\\Users\\Me\\T\\.\\a.vproj"},
        {"C:\\Users\\Old\\T\\a.vproj", 2, "C:\\Users\\Me\\T\\", "C:\\Users\\Old\\T\\a.vproj"},
        {"/home/old/T/./a.vproj", 2, "", "/home/me/T/./a.vproj"},
        {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        // Set on every round, because the folder from the previous case would otherwise still be
        // in force.
        if (!c.userFolder.empty())
            Environment().userTemplateFolder = c.userFolder;
        else
            Environment().userTemplateFolder = "/home/me/.local/share/Tolvane/Quillcut/Templates/";
        // This user folder differs from the stored path below the home folder, so the case shows
        // that only "/home/old/" is exchanged: "T" stays and ".local" does not appear.
        if (c.expected == "/home/me/T/./a.vproj")
            Environment().userTemplateFolder = "/home/me/.local/";
        EXPECT_EQ(ResolveTemplatePath(c.path, c.location), c.expected)
            << c.path << " @" << c.location;
    }
    EXPECT_EQ(GetFileTitle("/x/./Fade.vproj"), "Fade");
    // Without a "/" before the name there is no title, even though the extension is there.
    EXPECT_EQ(GetFileTitle("Fade.vproj"), "");
    EXPECT_EQ(GetUserSegment("C:\\Users\\Old\\T"), "\\Users\\Old\\");
    // The user part is found only behind a drive; a path that starts at "\Users\" has none.
    EXPECT_EQ(GetUserSegment("\\Users\\Old\\T"), "");
}

// The leading ".\" is dropped before joining. "/v3/" is added only to the service base, while the
// publisher's address is used as given and so must bring its own final slash. A path without ".\"
// has no address.
TEST_F(CatalogueTree, ServiceAddressUsesSlashesAndThePublisherUrl) {
    auto n = Node("A", false, ".\\Transitions\\Fade.vproj");
    EXPECT_EQ(n->GetServiceUrl(), "https://templates.example/v3/Transitions/Fade.vproj");
    Environment().customTemplateUrl = "http://127.0.0.1:9/pub/";
    EXPECT_EQ(n->GetServiceUrl(), "http://127.0.0.1:9/pub/Transitions/Fade.vproj");
    n->m_Path = "C:\\abs.vproj";
    EXPECT_EQ(n->GetServiceUrl(), "");
}

// A gallery's picture: the user's cached one first, else the one shipped beside the program;
// none for an unsafe uid or when neither file is there.
TEST_F(CatalogueTree, ThumbnailsComeFromTheCacheElseFromTheProgramFolder) {
    const fs::path root = qc::test::TestRoot() / "thumbs";
    auto& env = Environment();
    env.programFolder = (root / "prog").string() + "/";
    env.userDataFolder = (root / "data").string() + "/";
    fs::create_directories(root / "prog/Templates/Thumbnails");
    fs::create_directories(root / "data/FileCache/Templates/Thumbnails");
    const std::string shipped = env.programFolder + "Templates/Thumbnails/t.jpg";
    qc::test::WriteFileBytes(shipped, "shipped");
    EXPECT_EQ(FindThumbnailPath("t"), shipped);
    qc::test::WriteFileBytes(GetThumbnailCachePath("t"), "cached");
    EXPECT_EQ(FindThumbnailPath("t"), GetThumbnailCachePath("t"));
    EXPECT_EQ(FindThumbnailPath("none"), "");
    // A folder bearing the picture's name must not pass for the picture, so existence alone is not
    // enough.
    fs::create_directories(root / "prog/Templates/Thumbnails/dir.jpg");
    EXPECT_EQ(FindThumbnailPath("dir"), "");
    // This file lies exactly where "../x" would lead from the shipped thumbnails, so the empty
    // result comes from refusing the uid and not from a missing file.
    qc::test::WriteFileBytes(root / "prog/Templates/x.jpg", "outside");
    EXPECT_EQ(FindThumbnailPath("../x"), "");
    EXPECT_EQ(FindThumbnailPath(""), "");
}

// State 3 is present plus update, and 9 is present plus the sync mark, which shows nothing. State
// 0 asks for a download only when the node has a path, since a node without one has no file to
// fetch. Icon -1 means none.
TEST_F(CatalogueTree, StateTextAndIcon) {
    struct Case {
        std::uint32_t state;
        std::string path;
        std::string text;
        int icon;
    } cases[] = {
        {1, "x", "", -1},
        {0, "", "", -1},
        {0, "x", "Need to download", 1100},
        {3, "x", "Update available", 1101},
        {9, "x", "", -1},
    };
    for (const auto& c : cases) {
        auto n = Node("A", false, c.path);
        n->m_State = c.state;
        EXPECT_EQ(n->GetStateText(), c.text) << c.state;
        EXPECT_EQ(n->GetStateIcon(), c.icon) << c.state;
    }
}

TEST_F(CatalogueTree, NamesFallBackAsTheLanguageAsks) {
    // "de" is language 2; the other fifteen have no entry of their own and take the English text.
    auto names = NamesFromTranslation("en=Zoom;de=Zoomen", "Title");
    ASSERT_EQ(names.size(), 16u);
    for (const auto& [index, text] : names)
        EXPECT_EQ(text, index == 2 ? "Zoomen" : "Zoom") << index;
    EXPECT_EQ(NamesFromTranslation("", "Title")[3].second, "Title");
    // Text without any "code=" part is itself the name in every language; index 3 is just a
    // sample.
    EXPECT_EQ(NamesFromTranslation("Plain", "Title")[3].second, "Plain");

    Environment().language = 2;
    auto n = Node("A");
    EXPECT_EQ(n->GetName(), "No name");
    EXPECT_EQ(n->GetLocalizedName(true), "");
    // Language 2 falls back to the English entry, and its empty text is returned as it is: "No
    // name" stands only for a node with no names.
    n->m_Names = {{0, ""}};
    EXPECT_EQ(n->GetName(), "");
    EXPECT_EQ(n->GetLocalizedName(true), "");
    // An entry for the current language wins even when empty, so "Zoom" is not used.
    n->m_Names = {{0, "Zoom"}, {2, ""}};
    EXPECT_EQ(n->GetName(), "");
    n->SetName("Zoomen");
    // Still two: SetName changed the entry of language 2 in place and did not append a third.
    EXPECT_EQ(n->m_Names.size(), 2u);
    EXPECT_EQ(n->GetName(), "Zoomen");
}

TEST_F(CatalogueTree, AssignModes) {
    auto a = Node("A");
    auto b = Node("B");
    // 9 is kStatePresent with kStateSyncMark; an update strips the mark, 9 without 8 leaving 1.
    b->m_State = 9;
    b->m_User = false;
    b->m_Persist = false;
    b->m_Flags = 1;
    a->m_User = false;
    // Update: state 9 arrives as 1 and is not counted.
    EXPECT_FALSE(a->Assign(*b, kAssignUpdate));
    EXPECT_EQ(a->m_State, 1u);
    EXPECT_EQ(a->m_NodeUid, "A");
    EXPECT_EQ(a->m_Flags, 0);
    // Mode 0 takes the telemetry flag from a non-user node.
    EXPECT_TRUE(a->Assign(*b, 0));
    EXPECT_EQ(a->m_Flags, 1);
    // Identity copies the id, not the names.
    b->m_Names = {{0, "B"}};
    EXPECT_TRUE(a->Assign(*b, kAssignIdentity));
    EXPECT_EQ(a->m_NodeUid, "B");
    EXPECT_TRUE(a->m_Names.empty());
    // User nodes keep their names unless the copy is full.
    a->m_User = true;
    b->m_User = true;
    // False because the names, which do differ, are held back and nothing else counts as a change.
    EXPECT_FALSE(a->Assign(*b, 0));
    EXPECT_TRUE(a->m_Names.empty());
    auto c = b->Clone();
    // A clone is a full copy: a user node's names come along, and state 9 keeps the sync mark that
    // an update would strip.
    EXPECT_EQ(c->m_Names, b->m_Names);
    EXPECT_FALSE(c->m_Persist);
    EXPECT_EQ(c->m_State, 9u);
}

// Deleting F takes out G and S but not M, a user template. F still has to hold M, so it stays as a
// plain user folder with type 0 and no path. G's file goes, and S's stays because E, outside the
// folder, uses the same one.
TEST_F(CatalogueTree, DeleteKeepsAFolderHoldingAUserTemplate) {
    const fs::path base = qc::test::TestRoot() / "tpl";
    fs::create_directories(base / "FileCache/Templates/Thumbnails");
    Environment().userTemplateFolder = base.string() + "/";
    Environment().userDataFolder = base.string() + "/";
    qc::test::WriteFileBytes(base / "gone.vproj", "g");
    qc::test::WriteFileBytes(base / "shared.vproj", "s");
    qc::test::WriteFileBytes(base / "mine.vproj", "m");
    // G has the node id "G" and no source uid, so this picture belongs to it only through the
    // title of its path, "gone".
    qc::test::WriteFileBytes(base / "FileCache/Templates/Thumbnails/gone.jpg", "j");

    auto root = Node("R");
    // The root's path type decides whether files may be deleted: 1 here, the default 0 for root0
    // below.
    root->m_PathType = 1;
    auto folder = Node("F", false, ".\\f.vproj");
    folder->m_Type = 5;
    auto gone = Node("G", false, ".\\gone.vproj");
    auto shared = Node("S", false, ".\\shared.vproj");
    auto elsewhere = Node("E", false, ".\\shared.vproj");
    auto mine = Node("M", true, ".\\mine.vproj");
    for (auto* n : {folder.Get(), gone.Get(), shared.Get(), elsewhere.Get(), mine.Get()})
        n->m_PathType = 1;
    folder->AddChild(gone);
    folder->AddChild(shared);
    folder->AddChild(mine);
    root->AddChild(folder);
    root->AddChild(elsewhere);

    EXPECT_TRUE(CEffectTemplate::DeleteTemplate(*root, *folder));
    ASSERT_EQ(root->m_Children.size(), 2u);
    EXPECT_TRUE(folder->m_User);
    EXPECT_EQ(folder->m_Type, 0);
    EXPECT_TRUE(folder->m_Path.empty());
    ASSERT_EQ(folder->m_Children.size(), 1u);
    // The very same node, not a copy, so holders of M remain valid.
    EXPECT_EQ(folder->m_Children[0].Get(), mine.Get());
    EXPECT_FALSE(fs::exists(base / "gone.vproj"));
    EXPECT_FALSE(fs::exists(base / "FileCache/Templates/Thumbnails/gone.jpg"));
    EXPECT_TRUE(fs::exists(base / "shared.vproj")); // still used by "E"
    EXPECT_TRUE(fs::exists(base / "mine.vproj"));

    // Under a program-folder root no file is deleted.
    auto root0 = Node("R0");
    auto t = Node("T", false, ".\\mine.vproj");
    t->m_PathType = 1;
    root0->AddChild(t);
    EXPECT_TRUE(CEffectTemplate::DeleteTemplate(*root0, *t));
    EXPECT_TRUE(fs::exists(base / "mine.vproj"));
    // RemoveTemplate deletes unshared files of the subtree, user ones too.
    EXPECT_TRUE(root->RemoveTemplate(*folder));
    EXPECT_FALSE(fs::exists(base / "mine.vproj"));
    EXPECT_TRUE(fs::exists(base / "shared.vproj"));
}

TEST_F(CatalogueTree, MutexIsRecursiveAndSharedAcrossThreads) {
    auto root = Node("R");
    // Holds the catalogue mutex until the end of the test, including while the other thread runs.
    auto guard = root->LockChildren();
    guard->push_back(Node("A"));
    EXPECT_TRUE(root->FindTemplate("A")); // same thread takes it again
    bool otherGot = true;
    // A second thread is needed because this one could always take the recursive mutex again. It
    // uses try_lock since a blocking lock would wait for the guard while join() waits for the
    // thread.
    std::thread([&] {
        otherGot = CatalogueMutex().try_lock();
        if (otherGot)
            CatalogueMutex().unlock();
    }).join();
    EXPECT_FALSE(otherGot);
}

// A list row: an icon cell (or none), a name cell, child rows.
class FakeRow : public ITemplateRow {
public:
    bool iconCell = true;
    // Starts at an icon no node sets, so the first refresh counts as a change; iconSets counts
    // real changes only.
    int icon = -7, iconSets = 0;
    std::string tip = "old", name;
    std::vector<MyMem::TRefPtr<FakeRow>> children;
    bool SetStateItem(std::int32_t i, const std::string& text, bool iconOnly) override {
        // False tells the node that there is no icon item, which keeps SetBusyIcon from advancing.
        if (!iconCell)
            return false;
        if (icon != i) {
            icon = i;
            ++iconSets;
        }
        if (!iconOnly)
            tip = text;
        return true;
    }
    bool SetNameItem(const std::string& text) override {
        name = text;
        return true;
    }
    std::vector<const MyMem::IBaseUnknown*> ChildRows() const override {
        // The pointers carry no count; they stay valid only while this row keeps its children.
        std::vector<const MyMem::IBaseUnknown*> out;
        for (const auto& c : children)
            out.push_back(c.Get());
        return out;
    }
};

TemplateRef Bound(const std::string& id, const MyMem::TRefPtr<FakeRow>& row) {
    TemplateRef n = CEffectTemplate::Create();
    n->m_NodeUid = id;
    n->SetName(id + " name");
    // The node holds a count on its row but the row holds none on the node, so they form no cycle.
    // RebuildFromRecords finds the node again by this pointer.
    n->m_pRecord = MyMem::TRefPtr<MyMem::IBaseUnknown>(row.Get());
    return n;
}

TEST(CatalogueRows, RowsShowStateBusyFramesAndGiveTheirOrder) {
    MyMem::TRefPtr<FakeRow> row(new FakeRow);
    TemplateRef node = Bound("N", row);
    node->m_Path = ".\\n.vproj";
    node->m_State = 0; // not downloaded
    node->UpdateRecord();
    EXPECT_EQ(row->icon, 1100);
    EXPECT_EQ(row->tip, "Need to download");
    EXPECT_EQ(row->name, "N name");
    node->UpdateRecord();
    EXPECT_EQ(row->iconSets, 1); // unchanged: not set again

    // The icon is 1102 plus the frame, so 11 gives 1113 and returns 12. The wrap comes on the next
    // call, where 12 counts as 0, shows 1102 and returns 1; a negative frame is treated the same
    // way.
    const struct {
        int given, icon, next;
    } frames[] = {{0, 1102, 1}, {11, 1113, 12}, {12, 1102, 1}, {-3, 1102, 1}};
    for (const auto& f : frames) {
        EXPECT_EQ(node->SetBusyIcon(f.given), f.next) << f.given;
        EXPECT_EQ(row->icon, f.icon) << f.given;
    }
    EXPECT_EQ(row->tip, "Need to download"); // the busy frames leave the text
    row->iconCell = false;
    EXPECT_EQ(node->SetBusyIcon(5), 5);
    TemplateRef unbound = CEffectTemplate::Create();
    EXPECT_EQ(unbound->SetBusyIcon(3), 3);
    unbound->UpdateRecord(); // no row: nothing to do

    // The list reordered to B (with its child C) before A: the new tree follows the rows.
    MyMem::TRefPtr<FakeRow> top(new FakeRow), a(new FakeRow), b(new FakeRow), c(new FakeRow),
        stray(new FakeRow);
    TemplateRef root = CEffectTemplate::Create();
    TemplateRef na = Bound("A", a), nb = Bound("B", b), nc = Bound("C", c);
    na->AddChild(nc);
    root->AddChild(na);
    root->AddChild(nb);
    // C sits below A in the tree but below B in the rows, and stray is bound to no node, so the
    // rebuild has to pass over it.
    b->children = {c};
    top->children = {b, stray, a};
    TemplateRef rebuilt = CEffectTemplate::Create();
    root->RebuildFromRecords(top.Get(), *rebuilt);
    ASSERT_EQ(rebuilt->m_Children.size(), 2u);
    EXPECT_EQ(rebuilt->m_Children[0]->m_NodeUid, "B");
    ASSERT_EQ(rebuilt->m_Children[0]->m_Children.size(), 1u);
    EXPECT_EQ(rebuilt->m_Children[0]->m_Children[0]->m_NodeUid, "C");
    EXPECT_EQ(rebuilt->m_Children[1]->m_NodeUid, "A");
    // A's row has no rows below it, so its copy is empty although the old A still holds C:
    // children come from the rows, not from the copied node.
    EXPECT_TRUE(rebuilt->m_Children[1]->m_Children.empty());
    EXPECT_NE(rebuilt->m_Children[0].Get(), nb.Get()); // copies, the old tree untouched
    EXPECT_EQ(na->m_Children.size(), 1u);
}

TEST(CatalogueVariations, ChildrenGetTheirSoftAndSharpCopies) {
    TemplateRef folder = CEffectTemplate::Create();
    auto child = [](const std::string& id, int type, std::uint8_t variation) {
        TemplateRef n = CEffectTemplate::Create();
        n->m_NodeUid = id;
        n->m_SourceUid = "s-" + id;
        n->m_Type = type;
        n->m_Variation = variation;
        n->m_Names = {{0, id}};
        return n;
    };
    // D's 0x80 is 128, not below 64, so it gets no copies; W and the folder G, both at 0, get two
    // each.
    TemplateRef wipe = child("W", 2, 0), done = child("D", 2, 0x80), group = child("G", 0, 0);
    group->AddChild(child("G1", 2, 0));
    group->AddChild(child("G2", 2, 0x40)); // keeps its identity in the copies
    for (const TemplateRef& n : {wipe, done, group})
        folder->AddChild(n);
    MakeTemplateVariations(*folder, true, "soft", "sharp");
    std::vector<std::string> ids;
    for (const TemplateRef& n : folder->m_Children)
        ids.push_back(n->m_NodeUid);
    EXPECT_EQ(ids, (std::vector<std::string>{"W", "W~5", "W~0", "D", "G", "G", "G"}));
    EXPECT_EQ(folder->m_Children[1]->m_Names[0].second, "W soft");
    EXPECT_EQ(folder->m_Children[1]->m_SourceUid, "s-W~5");
    // With this bit the copy stands where D does, at 128, and would itself get no copies in
    // another run.
    EXPECT_EQ(folder->m_Children[1]->m_Variation, 0x80);
    EXPECT_EQ(folder->m_Children[2]->m_Names[0].second, "W sharp");
    // A folder (type 0) keeps its id; the templates below it are varied, 0x40 ones are not.
    const TemplateRef& softGroup = folder->m_Children[5];
    ASSERT_EQ(softGroup->m_Children.size(), 2u);
    EXPECT_EQ(softGroup->m_Children[0]->m_NodeUid, "G1~5");
    EXPECT_EQ(softGroup->m_Children[1]->m_NodeUid, "G2");
    EXPECT_EQ(group->m_Children[0]->m_NodeUid, "G1"); // the original untouched
    EXPECT_EQ(wipe->m_Names[0].second, "W");
    // The other order: sharp first.
    TemplateRef other = CEffectTemplate::Create();
    other->AddChild(child("X", 2, 0));
    MakeTemplateVariations(*other, false, "soft", "sharp");
    EXPECT_EQ(other->m_Children[1]->m_NodeUid, "X~0");
}

} // namespace
