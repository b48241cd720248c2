#include "ui/burner/BurnerPanel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "platform/media/disc/ScriptedDrives.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/PropExchange.h"
#include "platform/window/headless/Harness.h"
#include "ui/burner/BurnerRecords.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui::burner {
namespace {

namespace fs = std::filesystem;

struct Host : IConverterHost {
    std::string panes[4];
    void SetStatusPaneText(int pane, const std::string& text) override { panes[pane] = text; }
    void RecalcCommandBars() override {}
};

class BurnerPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallTaskMessagePresenter();
        // No drives but the image recorder.
        CBurnerPanel::SetDiscIOFactory([] {
            return media::CreateDiscIO(std::make_unique<media::ScriptedDriveProvider>(
                std::make_shared<media::ScriptedDriveProvider::Script>()));
        });
        ASSERT_TRUE(owner.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 900, 600}, nullptr, 0));
        ASSERT_TRUE(panel.Create(&owner, &host));
        panel.MoveWindow(0, 0, 880, 560, TRUE);
        panel.ShowWindow(wk::SW_SHOW);
        root = qc::test::TestRoot();
        wk::ModalAnswers::Get().Clear();
    }
    void TearDown() override { wk::ModalAnswers::Get().Clear(); }
    std::string File(const std::string& rel, const std::string& bytes = "data") {
        const fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        qc::test::WriteFileBytes(p, bytes);
        return p.string();
    }
    void AddFiles(std::vector<std::string> paths) {
        wk::ModalAnswers::Get().QueueFile(std::move(paths));
        panel.OnAddFiles();
        h.Pump();
    }
    void AddFilesInto(BurnerFile& folder, std::vector<std::string> paths) {
        BurnerFile* was = panel.CurrentFolder();
        panel.SetCurrentFolder(&folder);
        AddFiles(std::move(paths));
        panel.SetCurrentFolder(was);
    }
    std::vector<std::string> Names(const BurnerFile& folder) const {
        std::vector<std::string> names;
        for (const auto& c : folder.children)
            names.push_back(c->name);
        return names;
    }
    // The names of the image's items under an item, in the image's order.
    std::vector<std::string> ImageNames(std::int32_t parent) {
        std::vector<std::string> names;
        std::int32_t at = -1;
        panel.Image()->GetFirstChild(parent, &at);
        while (at != -1) {
            media::Value v;
            panel.Image()->GetItemProperty(2, at, &v);
            names.push_back(v.AsString().value_or("?"));
            panel.Image()->GetNextSibling(at, &at);
        }
        return names;
    }
    // A point on a folder's row of the tree (its parents expanded to show it).
    DropInfo OnTreeRow(const BurnerFile& folder) {
        wk::TreeCtrl& tree = panel.Tree();
        for (wk::HTREEITEM p = tree.GetParentItem(folder.treeItem); p; p = tree.GetParentItem(p))
            tree.Expand(p, true);
        RECT r{};
        EXPECT_TRUE(tree.GetItemRect(folder.treeItem, &r, TRUE));
        DropInfo info;
        info.hWnd = tree.m_hWnd;
        info.pt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        return info;
    }
    std::size_t Asked() const { return h.ShownTasks().size(); }
    std::string LastAsked() const {
        return h.ShownTasks().empty() ? "" : h.ShownTasks().back().content;
    }

    wk::test::Harness h;
    wk::Wnd owner;
    Host host;
    CBurnerPanel panel;
    fs::path root;
};

TEST_F(BurnerPanelTest, AddedFilesAskBeforeReplacingANamesake) {
    const std::string old = File("elsewhere/A.TXT", "old");
    const std::string fresh = File("x/a.txt", "new!");
    AddFiles({old});
    ASSERT_EQ(Names(panel.Root()), std::vector<std::string>{"A.TXT"});
    // No keeps the old file.
    h.AnswerTask(wk::IDNO);
    AddFiles({fresh});
    EXPECT_EQ(LastAsked(), "This file has already existed. Replace it?");
    EXPECT_EQ(panel.Root().children.front()->sourcePath, old);
    // Yes replaces it: the image takes the new file before the old one goes.
    h.AnswerTask(wk::IDYES);
    AddFiles({fresh});
    ASSERT_EQ(Names(panel.Root()), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(panel.Root().children.front()->sourcePath, fresh);
    EXPECT_EQ(ImageNames(0), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(panel.Root().children.front()->imageIndex, 2);
    // Three files, the second clashing, Cancel: only the first is added.
    const std::string one = File("y/one.bin"), clash = File("y/A.txt"), three = File("y/three.bin");
    h.AnswerTask(wk::IDCANCEL);
    AddFiles({one, clash, three});
    EXPECT_EQ(Names(panel.Root()), (std::vector<std::string>{"a.txt", "one.bin"}));
    EXPECT_EQ(panel.List().GetRows()->GetCount(), 2);
}

TEST_F(BurnerPanelTest, NewFoldersAndRenames) {
    panel.OnCreateFolder();
    panel.List().EndEdit(false);
    panel.OnCreateFolder();
    panel.List().EndEdit(false);
    panel.OnCreateFolder();
    panel.List().EndEdit(false);
    EXPECT_EQ(Names(panel.Root()),
              (std::vector<std::string>{"New_folder", "New_folder2", "New_folder3"}));
    EXPECT_EQ(ImageNames(0),
              (std::vector<std::string>{"New_folder\\", "New_folder2\\", "New_folder3\\"}));
    // A folder of a name differing only in case does not take "New_folder".
    panel.RenameRow(0, "new_folder");
    h.Pump();
    panel.RenameRow(1, "other");
    h.Pump();
    panel.RenameRow(2, "third");
    h.Pump();
    panel.OnCreateFolder();
    panel.List().EndEdit(false);
    EXPECT_EQ(panel.Root().children.back()->name, "New_folder");

    AddFiles({File("r/x.txt"), File("r/y.txt")});
    const int x = int(panel.Root().children.size()) - 2;
    panel.RenameRow(x, "a:b?.txt");
    h.Pump();
    EXPECT_EQ(panel.RowNode(x)->name, "a_b_.txt");
    EXPECT_EQ(panel.RowNode(x)->extension, ".txt");
    panel.RenameRow(x, "   ");
    h.Pump();
    EXPECT_EQ(panel.RowNode(x)->name, "_");
    // A sibling's name: told, the edit opened again, the duplicate kept.
    const std::size_t asked = Asked();
    h.AnswerTask(wk::IDOK);
    panel.RenameRow(x, "Y.TXT");
    h.Pump();
    ASSERT_EQ(Asked(), asked + 1);
    EXPECT_EQ(LastAsked(), "File with the same name has already existed.");
    EXPECT_TRUE(panel.List().IsEditMode());
    panel.List().EndEdit(false);
    EXPECT_EQ(panel.RowNode(x)->name, "Y.TXT");
    // The root keeps the first 32 characters of its name, which is the volume name.
    panel.SetCurrentFolder(&panel.Root());
    panel.RenameCurrentFolder("0123456789012345678901234567890123456789");
    h.Pump();
    EXPECT_EQ(panel.Root().name, "01234567890123456789012345678901");
    EXPECT_EQ(panel.Tree().GetItemText(panel.Root().treeItem), panel.Root().name);
}

TEST_F(BurnerPanelTest, DvdVideoProjectsHoldTheirTwoFolders) {
    // Empty: switching makes the two folders without asking.
    const std::size_t asked = Asked();
    ASSERT_TRUE(panel.SetProjectType(kProjectDvd));
    EXPECT_EQ(Asked(), asked);
    EXPECT_EQ(Names(panel.Root()), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS"}));
    ASSERT_EQ(panel.CurrentFolder()->name, "VIDEO_TS");
    EXPECT_EQ(panel.Image()->GetMode(), media::kDiscImageDvdVideo);
    AddFiles({File("dvd/readme.txt"), File("dvd/VTS_01_1.VOB"), File("dvd/VIDEO_TS.ifo")});
    EXPECT_EQ(Names(*panel.CurrentFolder()),
              (std::vector<std::string>{"VTS_01_1.VOB", "VIDEO_TS.ifo"}));
    EXPECT_FALSE(panel.IsCommandEnabled(CBurnerPanel::kCreateFolder));
    panel.OnCreateFolder();
    EXPECT_EQ(panel.CurrentFolder()->children.size(), 2u);
    // A folder from disk replaces VIDEO_TS's content and brings only its DVD files.
    File("disk/VIDEO_TS/VTS_02_1.VOB");
    File("disk/VIDEO_TS/notes.txt");
    wk::ModalAnswers::Get().QueueFile({(root / "disk/VIDEO_TS").string()});
    panel.OnAddFolder();
    h.Pump();
    EXPECT_EQ(Names(*panel.CurrentFolder()), std::vector<std::string>{"VTS_02_1.VOB"});
    // With children a switch asks; No keeps everything.
    h.AnswerTask(wk::IDNO);
    EXPECT_FALSE(panel.SetProjectType(kProjectData));
    EXPECT_EQ(LastAsked(), "Are you sure that you want to create a new image?");
    EXPECT_EQ(panel.GetProjectType(), kProjectDvd);
    EXPECT_EQ(Names(panel.Root()), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS"}));
    h.AnswerTask(wk::IDYES);
    EXPECT_TRUE(panel.SetProjectType(kProjectData));
    EXPECT_TRUE(panel.Root().children.empty());
    EXPECT_TRUE(ImageNames(0).empty());
}

TEST_F(BurnerPanelTest, FoldersFromDiskDeletesAndTheSizeLine) {
    File("tree/Sub/deep.bin", std::string(3'000'000, 'x'));
    File("tree/top.txt", "t");
    wk::ModalAnswers::Get().QueueFile({(root / "tree").string()});
    panel.OnAddFolder();
    h.Pump();
    ASSERT_EQ(Names(panel.Root()), std::vector<std::string>{"tree"});
    BurnerFile& tree = *panel.Root().children.front();
    EXPECT_EQ(Names(tree), (std::vector<std::string>{"Sub", "top.txt"}));
    EXPECT_EQ(ImageNames(tree.imageIndex), (std::vector<std::string>{"Sub\\", "top.txt"}));
    EXPECT_EQ(panel.GetTotalSize(panel.Root()), 3'000'001);
    // The size line shows the image's size in MiB.
    std::int64_t blocks = 0;
    ASSERT_EQ(panel.Image()->GetSizeInBlocks(&blocks), S_OK);
    EXPECT_EQ(panel.SizeLine().GetShownSize(), int(blocks * 2048 / (1 << 20)));
    EXPECT_GE(panel.SizeLine().GetShownSize(), 2);
    // The same folder again: asked, No keeps it once.
    h.AnswerTask(wk::IDNO);
    wk::ModalAnswers::Get().QueueFile({(root / "tree").string()});
    panel.OnAddFolder();
    h.Pump();
    EXPECT_EQ(panel.Root().children.size(), 1u);
    // Opening the folder row, then deleting a row there, then the folder from the tree.
    panel.List().GetSelectedRows()->Select(panel.List().GetRows()->GetAt(0));
    panel.OnOpenItem();
    ASSERT_EQ(panel.CurrentFolder(), &tree);
    panel.List().GetSelectedRows()->Select(panel.List().GetRows()->GetAt(1));
    panel.OnDelete();
    EXPECT_EQ(Names(tree), std::vector<std::string>{"Sub"});
    EXPECT_EQ(ImageNames(tree.imageIndex), std::vector<std::string>{"Sub\\"});
    panel.Tree().SetFocus();
    panel.OnDelete();
    EXPECT_EQ(panel.CurrentFolder(), &panel.Root());
    EXPECT_TRUE(panel.Root().children.empty());
    EXPECT_TRUE(ImageNames(0).empty());
    EXPECT_EQ(panel.SizeLine().GetShownSize(), 0);
    // The root itself is never deleted.
    panel.OnDelete();
    EXPECT_TRUE(panel.Root().isFolder);
}

TEST_F(BurnerPanelTest, DropsMoveNodesAndAddOutsideFiles) {
    panel.OnCreateFolder();
    panel.List().EndEdit(false);
    panel.OnCreateFolder();
    panel.List().EndEdit(false);
    BurnerFile& a = *panel.Root().children[0];
    BurnerFile& b = *panel.Root().children[1];
    AddFiles({File("d/one.txt"), File("d/two.txt")});
    // Files from outside dropped on a folder row go into that folder.
    DropInfo onA;
    onA.hWnd = panel.List().m_hWnd;
    const RECT rowA = panel.List().GetRows()->GetAt(0)->GetRect();
    onA.pt = POINT{rowA.left + 20, (rowA.top + rowA.bottom) / 2};
    onA.files = {File("out/z.txt"), File("out/sub/in.txt")};
    onA.files.push_back((root / "out/sub").string());
    DWORD effect = 0;
    panel.OnDropFiles(onA, 0, &effect);
    EXPECT_EQ(effect, wk::DROPEFFECT_COPY);
    EXPECT_EQ(Names(a), (std::vector<std::string>{"z.txt", "in.txt", "sub"}));
    EXPECT_EQ(panel.CurrentFolder(), &a);
    // Moving B into A: its image item moves too; then A into its own sub-folder is refused.
    panel.DragList() = {&b};
    {
        DropInfo at = OnTreeRow(a);
        panel.OnDropFiles(at, 0, &effect);
    }
    panel.DragList().clear();
    EXPECT_EQ(Names(panel.Root()), (std::vector<std::string>{"New_folder", "one.txt", "two.txt"}));
    EXPECT_EQ(Names(a).back(), "New_folder2");
    EXPECT_EQ(ImageNames(a.imageIndex).back(), "New_folder2\\");
    BurnerFile& inner = *a.children.back();
    panel.SetCurrentFolder(&inner);
    panel.DragList() = {&a};
    {
        DropInfo at = OnTreeRow(inner);
        panel.OnDropFiles(at, 0, &effect);
    }
    panel.DragList().clear();
    EXPECT_EQ(panel.Root().children.front().get(), &a);
    EXPECT_TRUE(inner.children.empty());
    // A clash asks: No leaves the node where it was, Yes replaces the namesake.
    panel.SetCurrentFolder(&panel.Root());
    BurnerFile* one = panel.Root().children[1].get();
    ASSERT_EQ(one->name, "one.txt");
    AddFilesInto(inner, {File("e/one.txt")});
    panel.DragList() = {one};
    panel.SetCurrentFolder(&inner);
    h.AnswerTask(wk::IDNO);
    {
        DropInfo at = OnTreeRow(inner);
        panel.OnDropFiles(at, 0, &effect);
    }
    EXPECT_EQ(LastAsked(), "This file has already existed. Replace it?");
    EXPECT_EQ(Names(inner), std::vector<std::string>{"one.txt"});
    EXPECT_EQ(inner.children.front()->sourcePath, (root / "e/one.txt").string());
    h.AnswerTask(wk::IDYES);
    {
        DropInfo at = OnTreeRow(inner);
        panel.OnDropFiles(at, 0, &effect);
    }
    panel.DragList().clear();
    ASSERT_EQ(Names(inner), std::vector<std::string>{"one.txt"});
    EXPECT_EQ(inner.children.front().get(), one);
    EXPECT_EQ(ImageNames(inner.imageIndex), std::vector<std::string>{"one.txt"});
}

// A folder dragged out of the tree is the panel's own move: dropped on another folder's row it
// moves there, in the image too; a DVD-Video compilation drags nothing.
TEST_F(BurnerPanelTest, AFolderDraggedFromTheTreeMovesOntoAnotherFolder) {
    for (int i = 0; i < 2; ++i) {
        panel.OnCreateFolder();
        panel.List().EndEdit(false);
    }
    BurnerFile& a = *panel.Root().children[0];
    BurnerFile& b = *panel.Root().children[1];
    int drags = 0;
    wk::SetDragInterceptor([&](wk::DataObject& data, DWORD, DWORD* chosen) {
        ++drags;
        DropInfo at = OnTreeRow(b);
        POINT screen = at.pt;
        wk::ClientToScreen(panel.Tree().m_hWnd, &screen);
        *chosen = wk::DeliverDrop(panel.Tree().m_hWnd, data, 0, screen);
        return *chosen ? wk::DRAGDROP_S_DROP : wk::DRAGDROP_S_CANCEL;
    });
    OnTreeRow(a); // shown
    wk::user::BeginTreeDrag(panel.Tree(), a.treeItem, POINT{});
    EXPECT_EQ(drags, 1);
    EXPECT_TRUE(panel.DragList().empty());
    ASSERT_EQ(panel.Root().children.size(), 1u);
    ASSERT_EQ(b.children.size(), 1u);
    EXPECT_EQ(b.children[0].get(), &a);
    EXPECT_EQ(ImageNames(b.imageIndex), std::vector<std::string>{"New_folder\\"});
    h.AnswerTask(wk::IDYES);
    ASSERT_TRUE(panel.SetProjectType(1));
    h.Pump();
    wk::user::BeginTreeDrag(panel.Tree(), panel.Root().children[0]->treeItem, POINT{});
    EXPECT_EQ(drags, 1);
    wk::SetDragInterceptor(nullptr);
}

// Folders from disk: a link to a folder (here a loop) is not followed, nesting stops at its
// depth, pipes are skipped, linked files are taken.
TEST_F(BurnerPanelTest, FoldersFromDiskSkipLinkedFoldersPipesAndDeepNesting) {
    File("loop/a/in.txt");
    fs::create_directory_symlink("..", root / "loop/a/link");
    fs::create_symlink(root / "loop/a/in.txt", root / "loop/same.txt");
    ASSERT_EQ(::mkfifo((root / "loop/pipe").c_str(), 0600), 0);
    fs::path deep = root / "deep";
    for (int i = 0; i < CBurnerPanel::kMaxFolderDepth + 5; ++i)
        deep /= "d";
    fs::create_directories(deep);
    DropInfo drop;
    drop.hWnd = panel.List().m_hWnd;
    drop.pt = POINT{5, 500};
    drop.files = {(root / "loop").string(), (root / "deep").string()};
    DWORD effect = 0;
    panel.OnDropFiles(drop, 0, &effect);
    ASSERT_EQ(Names(panel.Root()), (std::vector<std::string>{"loop", "deep"}));
    const BurnerFile& loop = *panel.Root().children[0];
    EXPECT_EQ(Names(loop), (std::vector<std::string>{"a", "same.txt"}));
    EXPECT_EQ(Names(*loop.children[0]), std::vector<std::string>{"in.txt"});
    int levels = 0;
    for (const BurnerFile* at = panel.Root().children[1].get(); !at->children.empty();
         at = at->children.front().get())
        ++levels;
    EXPECT_EQ(levels, CBurnerPanel::kMaxFolderDepth - 1);
}

// A name that is not UTF-8 is shown, and written, with replacement characters; the file is
// still read from its raw path.
TEST_F(BurnerPanelTest, NamesThatAreNotUtf8ShowReplacementCharacters) {
    const std::string raw = File("u/bad\xFFname.txt", "12345");
    File("u/dir\xFE/in.txt");
    AddFiles({raw});
    ASSERT_EQ(panel.Root().children.size(), 1u);
    const BurnerFile& file = *panel.Root().children[0];
    EXPECT_EQ(file.name, "bad\xEF\xBF\xBDname.txt");
    EXPECT_EQ(file.sourcePath, raw);
    EXPECT_EQ(file.size, 5);
    EXPECT_EQ(ImageNames(0), std::vector<std::string>{file.name});
    std::int64_t blocks = 0;
    EXPECT_EQ(panel.Image()->GetSizeInBlocks(&blocks), S_OK);
    DropInfo drop;
    drop.hWnd = panel.List().m_hWnd;
    drop.pt = POINT{5, 500};
    drop.files = {(root / "u/dir\xFE").string()};
    DWORD effect = 0;
    panel.OnDropFiles(drop, 0, &effect);
    ASSERT_EQ(panel.Root().children.size(), 2u);
    EXPECT_EQ(panel.Root().children[1]->name, "dir\xEF\xBF\xBD");
    EXPECT_EQ(Names(*panel.Root().children[1]), std::vector<std::string>{"in.txt"});
}

// A folder's name is edited in its tree label: cleaned, renamed in the image, sorted among its
// siblings; a sibling's name is told and the edit opened again; the shortcuts are off meanwhile.
TEST_F(BurnerPanelTest, TreeLabelEditsRenameFolders) {
    for (int i = 0; i < 2; ++i) {
        panel.OnCreateFolder();
        panel.List().EndEdit(false);
    }
    BurnerFile& a = *panel.Root().children[0];
    BurnerFile& b = *panel.Root().children[1];
    wk::TreeCtrl& tree = panel.Tree();
    tree.SetFocus();
    panel.SetCurrentFolder(&a);
    panel.OnRename();
    EXPECT_EQ(tree.GetEditItem(), a.treeItem);
    EXPECT_FALSE(panel.ShortcutsOn());
    wk::user::EndTreeLabelEdit(tree, "z<1>", false);
    h.Pump();
    EXPECT_TRUE(panel.ShortcutsOn());
    EXPECT_EQ(a.name, "z_1_");
    EXPECT_EQ(tree.GetItemText(a.treeItem), a.name);
    EXPECT_EQ(ImageNames(0), (std::vector<std::string>{"z_1_\\", "New_folder2\\"}));
    // The tree lists the folders by name, the list keeps their order.
    EXPECT_EQ(tree.GetChildItem(panel.Root().treeItem), b.treeItem);
    // A cancel changes nothing.
    panel.OnRename();
    wk::user::EndTreeLabelEdit(tree, "ignored", true);
    h.Pump();
    EXPECT_EQ(a.name, "z_1_");
    EXPECT_TRUE(panel.ShortcutsOn());
    // A sibling's name: 23040, the edit opened again on that folder, the duplicate kept.
    const std::size_t asked = Asked();
    h.AnswerTask(wk::IDOK);
    panel.OnRename();
    wk::user::EndTreeLabelEdit(tree, "NEW_FOLDER2", false);
    h.Pump();
    ASSERT_EQ(Asked(), asked + 1);
    EXPECT_EQ(LastAsked(), "Directory with the same name has already existed.");
    EXPECT_EQ(tree.GetEditItem(), a.treeItem);
    EXPECT_EQ(a.name, "NEW_FOLDER2");
    wk::user::EndTreeLabelEdit(tree, "", false); // blanks: "_"
    h.Pump();
    EXPECT_EQ(a.name, "_");
    // The root's label is the volume name.
    panel.SetCurrentFolder(&panel.Root());
    panel.OnRename();
    wk::user::EndTreeLabelEdit(tree, "  My disc  ", false);
    h.Pump();
    EXPECT_EQ(panel.Root().name, "My disc");
    // A folder made while the tree has the focus starts its label edit at once.
    panel.OnCreateFolder();
    ASSERT_EQ(panel.Root().children.size(), 3u);
    EXPECT_EQ(tree.GetEditItem(), panel.Root().children[2]->treeItem);
    EXPECT_EQ(panel.CurrentFolder(), panel.Root().children[2].get());
    EXPECT_FALSE(panel.ShortcutsOn());
    wk::user::EndTreeLabelEdit(tree, "made", false);
    h.Pump();
    EXPECT_EQ(panel.Root().children[2]->name, "made");
    // A DVD-Video compilation's folders below the root are not renamed.
    h.AnswerTask(wk::IDYES);
    ASSERT_TRUE(panel.SetProjectType(1));
    h.Pump();
    ASSERT_EQ(Names(panel.Root()), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS"}));
    panel.SetCurrentFolder(panel.Root().children.back().get());
    panel.OnRename();
    EXPECT_EQ(tree.GetEditItem(), 0u);
}

// Over the tree a drag goes to the folder under the pointer, which becomes the current folder
// (expanded, the list showing it); empty space takes nothing.
TEST_F(BurnerPanelTest, TreeDropsGoToTheFolderUnderThePointer) {
    panel.OnCreateFolder();
    panel.List().EndEdit(false);
    BurnerFile& a = *panel.Root().children[0];
    panel.SetCurrentFolder(&a);
    panel.OnCreateFolder();
    panel.List().EndEdit(false);
    BurnerFile& inner = *a.children[0];
    panel.SetCurrentFolder(&panel.Root());
    DWORD effect = 0;
    DropInfo over = OnTreeRow(a);
    panel.OnDragOver(over, 0, &effect);
    EXPECT_EQ(effect, wk::DROPEFFECT_COPY);
    EXPECT_EQ(panel.CurrentFolder(), &a);
    EXPECT_EQ(panel.Tree().GetSelectedItem(), a.treeItem);
    ASSERT_EQ(panel.List().GetRows()->GetCount(), 1); // the list shows A
    // The hovered folder's children are shown: the next hover may reach them.
    RECT r{};
    EXPECT_TRUE(panel.Tree().GetItemRect(inner.treeItem, &r));
    DropInfo nowhere;
    nowhere.hWnd = panel.Tree().m_hWnd;
    nowhere.pt = POINT{5, 500};
    panel.OnDragOver(nowhere, 0, &effect);
    EXPECT_EQ(effect, wk::DROPEFFECT_NONE);
    nowhere.files = {File("t/x.txt")};
    panel.OnDropFiles(nowhere, 0, &effect);
    EXPECT_EQ(effect, wk::DROPEFFECT_NONE);
    EXPECT_TRUE(inner.children.empty());
    DropInfo onInner = OnTreeRow(inner);
    onInner.files = {File("t/x.txt"), (root / "t/gone.txt").string()};
    panel.OnDropFiles(onInner, 0, &effect);
    EXPECT_EQ(effect, wk::DROPEFFECT_COPY);
    EXPECT_EQ(Names(inner), std::vector<std::string>{"x.txt"}); // a vanished path is skipped
    EXPECT_EQ(panel.CurrentFolder(), &inner);
    // A folder dragged from the tree onto its own sub-folder stays where it was.
    panel.DragList() = {&a};
    {
        DropInfo at = OnTreeRow(inner);
        panel.OnDropFiles(at, 0, &effect);
    }
    panel.DragList().clear();
    EXPECT_EQ(panel.Root().children.front().get(), &a);
    EXPECT_EQ(inner.children.size(), 1u);
}

// The Size and Modified columns sort by their values, unsigned; the rows keep their nodes in
// any order.
TEST_F(BurnerPanelTest, SizeAndTimeColumnsSortByValue) {
    struct Case {
        std::uint64_t a, b;
        int order;
    };
    for (const Case& c : std::vector<Case>{{9, 10, -1},
                                           {1ull << 40, 1ull << 39, 1},
                                           {1ull << 63, 5, 1}, // no sign
                                           {7, 7, 0}}) {
        CReportRecordItemUint64 a("x", c.a), b("y", c.b);
        EXPECT_EQ(a.Compare(nullptr, &b), c.order) << c.a << " vs " << c.b;
    }
    CReportRecordItemUint64 value("1 Kb", 1024);
    wk::ReportItemText text("1 Kb");
    EXPECT_EQ(value.Compare(nullptr, &text), 0);
    // The value travels with the cell's own properties; a loaded row holds no node.
    wk::PropExchange out;
    value.DoPropExchange(&out);
    std::string error;
    auto in = wk::PropExchange::Parse(out.GetBytes(), &error);
    ASSERT_TRUE(in) << error;
    CReportRecordItemUint64 back;
    back.DoPropExchange(in.get());
    EXPECT_EQ(back.GetUint64(), 1024u);
    EXPECT_EQ(back.GetValue(), "1 Kb");
    BurnerFile node;
    CBurnReportRecord record(&node), loaded;
    wk::PropExchange rowOut;
    record.DoPropExchange(&rowOut);
    auto rowIn = wk::PropExchange::Parse(rowOut.GetBytes(), &error);
    ASSERT_TRUE(rowIn);
    loaded.DoPropExchange(rowIn.get());
    EXPECT_EQ(loaded.GetFile(), nullptr);

    AddFiles({File("s/ten.bin", "0123456789"), File("s/nine.bin", "012345678"),
              File("s/big.bin", std::string(2000, 'x'))});
    wk::ReportControl& list = panel.List();
    ASSERT_TRUE(list.SortBy(list.GetColumns()->GetAt(1), TRUE));
    std::vector<std::string> order;
    for (int i = 0; i < list.GetRows()->GetCount(); ++i)
        order.push_back(panel.RowNode(i)->name);
    EXPECT_EQ(order, (std::vector<std::string>{"nine.bin", "ten.bin", "big.bin"}));
    // A rename of the first row shown renames its node.
    panel.RenameRow(0, "9.bin");
    h.Pump();
    EXPECT_EQ(panel.Root().children[1]->name, "9.bin");
}

// "Close all files" empties the compilation without a question and keeps a DVD-Video
// compilation's two folders; the ribbon offers it whenever the list is shown.
TEST_F(BurnerPanelTest, CloseAllFilesEmptiesTheCompilation) {
    AddFiles({File("c/one.txt"), File("c/two.txt")});
    ASSERT_EQ(Names(panel.Root()).size(), 2u);
    EXPECT_TRUE(panel.IsCommandEnabled(CBurnerPanel::kCloseAll));
    panel.SendMessage(wk::WM_COMMAND, CBurnerPanel::kCloseAll, 0);
    h.Pump();
    EXPECT_TRUE(Names(panel.Root()).empty());
    EXPECT_EQ(panel.List().GetRows()->GetCount(), 0);
    EXPECT_TRUE(ImageNames(0).empty());

    ASSERT_TRUE(panel.SetProjectType(kProjectDvd));
    AddFiles({File("c/VTS_01_1.VOB")});
    ASSERT_EQ(Names(*panel.CurrentFolder()), std::vector<std::string>{"VTS_01_1.VOB"});
    panel.SendMessage(wk::WM_COMMAND, CBurnerPanel::kCloseAll, 0);
    h.Pump();
    EXPECT_EQ(Names(panel.Root()), (std::vector<std::string>{"AUDIO_TS", "VIDEO_TS"}));
    EXPECT_TRUE(panel.Root().children[1]->children.empty());
}

// The Size, Modified and Source columns show a file's size, date and time and path whole, also in
// a desktop font larger than the one their first widths were made for.
TEST_F(BurnerPanelTest, SizeTimeAndSourceShowWhole) {
    wk::ReportControl& list = panel.List();
    list.GetPaintManager()->m_fontText = gfx::Font("DejaVu Sans", 15);
    AddFiles({File("w/a-folder-with-a-rather-long-name/a-file-with-a-name.bin",
                   std::string(3000, 'x'))});
    for (int i : {1, 2, 3}) {
        wk::ReportColumn* column = list.GetColumns()->GetAt(i);
        ASSERT_NE(column, nullptr);
        EXPECT_GE(column->GetWidth(), list.GetBestFitWidth(column)) << column->GetCaption();
    }
}

// Rows show their type's desktop icon, one picture per extension in any case; a name without an
// extension shows the plain file picture.
TEST_F(BurnerPanelTest, RowsShowTheirTypesIcons) {
    AddFiles({File("i/a.png"), File("i/b.PNG"), File("i/c.txt"), File("i/noext")});
    std::vector<int> icons;
    for (int i = 0; i < panel.List().GetRows()->GetCount(); ++i)
        icons.push_back(panel.List().GetRecords()->GetAt(i)->GetItem(0)->GetIconIndex());
    EXPECT_EQ(icons, (std::vector<int>{4, 4, 5, 3}));
    EXPECT_NE(panel.List().GetImageManager()->GetImage(5, 16), nullptr);
}

// The "Burner" shortcuts act while the list has the focus: Ctrl+A selects every row, Del deletes
// them, Enter opens a folder row and Backspace goes up; an open name edit turns them off.
TEST_F(BurnerPanelTest, ShortcutsOfTheList) {
    EXPECT_EQ(panel.Shortcuts().FindShortcutText(CBurnerPanel::kDeleteKey), "Del");
    panel.OnCreateFolder();
    panel.List().EndEdit(false);
    AddFiles({File("k/one.txt"), File("k/two.txt")});
    panel.List().SetFocus();
    h.Key('A', {wk::VK_CONTROL});
    h.Pump();
    EXPECT_EQ(panel.List().GetSelectedRows()->GetCount(), 3);
    panel.List().GetSelectedRows()->Select(panel.List().GetRows()->GetAt(2));
    h.Key(wk::VK_DELETE);
    h.Pump();
    EXPECT_EQ(Names(panel.Root()), (std::vector<std::string>{"New_folder", "one.txt"}));
    panel.List().GetSelectedRows()->Select(panel.List().GetRows()->GetAt(0));
    h.Key(wk::VK_RETURN);
    h.Pump();
    ASSERT_EQ(panel.CurrentFolder(), panel.Root().children.front().get());
    panel.List().SetFocus();
    h.Key(wk::VK_BACK);
    h.Pump();
    EXPECT_EQ(panel.CurrentFolder(), &panel.Root());
    // While a name is edited, Del reaches the edit, not the compilation.
    panel.List().SetFocus();
    panel.List().GetSelectedRows()->Select(panel.List().GetRows()->GetAt(1));
    panel.OnRename();
    ASSERT_TRUE(panel.List().IsEditMode());
    wk::NMReportKey key;
    key.hdr.code = wk::RVN_KEYDOWN;
    key.hdr.idFrom = CBurnerPanel::kListId;
    key.nVKey = wk::VK_DELETE;
    panel.SendMessage(wk::WM_NOTIFY, CBurnerPanel::kListId, LPARAM(&key));
    EXPECT_EQ(panel.Root().children.size(), 2u);
    panel.List().EndEdit(false);
}

TEST_F(BurnerPanelTest, MenusFollowTheCommandRules) {
    AddFiles({File("m/one.txt"), File("m/two.txt")});
    panel.List().GetSelectedRows()->Clear();
    EXPECT_FALSE(panel.IsCommandEnabled(CBurnerPanel::kDelete));
    EXPECT_FALSE(panel.IsCommandEnabled(CBurnerPanel::kRenameList));
    panel.OnSelectAll();
    EXPECT_EQ(panel.List().GetSelectedRows()->GetCount(), 2);
    EXPECT_FALSE(panel.IsCommandEnabled(CBurnerPanel::kRenameList));
    EXPECT_TRUE(panel.IsCommandEnabled(CBurnerPanel::kDelete));
    panel.List().GetSelectedRows()->Select(panel.List().GetRows()->GetAt(0));
    panel.OnInvertSelection();
    ASSERT_EQ(panel.List().GetSelectedRows()->GetCount(), 1);
    EXPECT_EQ(panel.List().GetSelectedRows()->GetAt(0)->GetIndex(), 1);
    // The list's menu, its Delete chosen, removes the selected row.
    h.AnswerMenu(CBurnerPanel::kDelete);
    wk::NMReportRecordItem click;
    click.hdr.code = wk::NM_RCLICK;
    click.hdr.idFrom = CBurnerPanel::kListId;
    click.hdr.hwndFrom = panel.List().m_hWnd;
    panel.SendMessage(wk::WM_NOTIFY, CBurnerPanel::kListId, LPARAM(&click));
    ASSERT_FALSE(h.ShownMenus().empty());
    EXPECT_EQ(h.ShownMenus().back().front(), "Add files");
    EXPECT_EQ(Names(panel.Root()), std::vector<std::string>{"one.txt"});
}

} // namespace
} // namespace qc::ui::burner
