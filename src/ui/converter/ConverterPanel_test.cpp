/*
 * Drives the conversion panel inside a converter window that runs modally on a headless harness,
 * and checks what the controls show against the profiles object behind them. Each test hands its
 * steps to the fixture, which opens the window, runs them inside the modal loop and then ends the
 * dialog. The window gets the fixture's own profiles object through a source function set
 * beforehand, so a test can change files and formats directly and look at the panel's reaction.
 * Such direct changes bypass the panel, so its refresh or change handler is called before the
 * controls are read.
 */
#include "ui/converter/ConverterPanel.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/converter/ConverterWindow.h"

namespace qc::ui {
namespace {

// Owns the harness and the profiles, which outlive the window because the window is a local of
// Run.
class ConversionPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are shared beyond one test, so both values are set each time; the
        // information toggle test relies on starting from ShowInfo 1.
        settings::GetAppParams().UsedDevice = 0;
        settings::GetAppParams().ShowInfo = 1;
        SetConverterProfileSource(
            [this](ConverterForm) -> IConverterProfiles* { return &profiles; });
        // Format 27 (the PC's MP4), the format device 0 starts on.
        profiles.SetProfiles({{27, "HD", "720p", "Small HD"},
                              {27, "HD", "1080p", "Full HD"},
                              {27, "Web", "Small", "For pages"},
                              {1, "DVD", "PAL", ""}});
    }
    // The source function captures the fixture, so it is taken out before the fixture is
    // destroyed.
    void TearDown() override { SetConverterProfileSource(nullptr); }
    // DoModal returns only after the dialog is ended, so the handler that runs the steps is
    // registered first. A failed ASSERT inside the steps returns from their lambda alone, and
    // EndDialog is still reached.
    void Run(std::function<void(CMainDlg&, CTessalonPanel&)> act) {
        ToolWindowOptions o;
        o.form = ConverterForm::Burner; // no drive watcher
        CMainDlg d(o, nullptr);
        h.OnModal<CMainDlg>([&](CMainDlg& w) {
            act(w, *w.GetPanel());
            w.EndDialog(wk::IDCANCEL);
        });
        d.DoModal();
    }
    // Asks the target's own update handlers about the command and reads the answer from the state
    // object, so no button or menu item has to exist for the id.
    static bool Enabled(wk::Wnd& target, UINT id) {
        wk::CmdUIState s;
        s.m_nID = id;
        s.DoUpdate(&target, TRUE);
        return s.enabled;
    }
    static std::vector<std::string> Items(wk::ComboBox& box) {
        std::vector<std::string> out;
        for (int i = 0; i < box.GetCount(); ++i)
            out.push_back(box.GetLBText(i));
        return out;
    }
    wk::test::Harness h;
    CConverterProfiles profiles;
};

TEST_F(ConversionPanelTest, CommandsNeedSourcesAndTreeCommandsSeparateOutputs) {
    Run([&](CMainDlg&, CTessalonPanel& panel) {
        for (UINT id : {ID_ADD_FILES, ID_ADD_DVD})
            EXPECT_TRUE(Enabled(panel, id)) << id;
        for (UINT id : {ID_CLOSE_FILES, ID_CLOSE_ALL_FILES, ID_FILE_INFORMATION, ID_SETMARKERS,
                        ID_EXPORT_AUDIO, ID_PLAY_FILE, ID_EXPAND_ALL, ID_INVERT_CHECKS})
            EXPECT_FALSE(Enabled(panel, id)) << id;
        // No panel call follows the new file, so the update handlers have to look at the current
        // file count each time they are asked.
        profiles.AddFile("/v/a.mp4", 1000);
        // The u suffix gives the braced list one element type, which the range-based loop needs to
        // deduce it.
        for (UINT id : {ID_CLOSE_FILES, ID_SETMARKERS, ID_STOP_FILE, 35776u})
            EXPECT_TRUE(Enabled(panel, id)) << id;
        // The file is still there, so separate outputs being off is enough to disable this
        // command.
        profiles.SetSeparate(false);
        EXPECT_FALSE(Enabled(panel, 35776));
    });
}

TEST_F(ConversionPanelTest, DefaultOutputFileFollowsTheVideosFolder) {
    Run([&](CMainDlg&, CTessalonPanel& panel) {
        auto& p = settings::GetAppParams();
        // The folder is a shared setting and is put back at the end. The checks between are
        // EXPECTs, which let the test go on to that line when they fail.
        const std::string kept = p.VideoFolder;
        p.VideoFolder = "/media/clips";
        panel.UpdateOutputFileName();
        EXPECT_EQ(panel.GetDefaultOutputName(), "/media/clips/Video_New");
        // With a trailing slash this time: the joined name must still have a single separator
        // before Video_New.
        p.VideoFolder = "/media/other/";
        panel.UpdateOutputFileName();
        EXPECT_EQ(panel.GetDefaultOutputName(), "/media/other/Video_New");
        p.VideoFolder = kept;
    });
}

TEST_F(ConversionPanelTest, ProfileGroupsAndAllProfiles) {
    Run([&](CMainDlg&, CTessalonPanel& panel) {
        // The DVD group is missing because its profile has format 1 while the current format is
        // 27. HD appears once although two profiles carry it.
        EXPECT_EQ(Items(panel.GetGroupBox()),
                  (std::vector<std::string>{"All profiles", "HD", "Web"}));
        // Row 0 is the entry for all profiles, so the first real group, that of current profile 0,
        // is row 1.
        EXPECT_EQ(panel.GetGroupBox().GetCurSel(), 1);
        EXPECT_EQ(Items(panel.GetProfileBox()), (std::vector<std::string>{"720p", "1080p"}));
        EXPECT_NE(panel.GetProfileInfo().find("HD: 720p"), std::string::npos);
        // "All profiles": group and name of every profile of the format.
        panel.GetGroupBox().SetCurSel(0);
        // Setting the selection from code sends no change notification, as in Win32, so the
        // handler is called by hand.
        panel.OnProfileGroupChanged();
        EXPECT_EQ(Items(panel.GetProfileBox()),
                  (std::vector<std::string>{"HD: 720p", "HD: 1080p", "Web: Small"}));
        // A group of another profile: its first profile becomes current.
        panel.GetGroupBox().SetCurSel(2);
        panel.OnProfileGroupChanged();
        // Profile indexes are positions in the SetProfiles list, not combo rows: Web's Small is
        // row 0 of its box but profile 2.
        EXPECT_EQ(profiles.GetCurrentProfile(), 2);
        EXPECT_EQ(Items(panel.GetProfileBox()), (std::vector<std::string>{"Small"}));
        // Within a group the current profile stays.
        profiles.SetCurrentProfile(1);
        // The profile was changed behind the panel's back, so the combos are rebuilt from it
        // before the group is chosen again.
        panel.FillProfileCombos();
        panel.GetGroupBox().SetCurSel(1);
        panel.OnProfileGroupChanged();
        // Profile 1 already belongs to HD; falling back to the group's first profile would give 0.
        EXPECT_EQ(profiles.GetCurrentProfile(), 1);
        panel.GetProfileBox().SetCurSel(0);
        panel.OnProfileChanged();
        EXPECT_EQ(profiles.GetCurrentProfile(), 0);
    });
}

TEST_F(ConversionPanelTest, ClosingAndMovingRows) {
    for (const char* f : {"/v/a.mp4", "/v/b.mp4", "/v/c.mp4"})
        profiles.AddFile(f, 1000);
    Run([&](CMainDlg&, CTessalonPanel& panel) {
        panel.RefillFileList();
        panel.MoveSelected(-1); // the first row up: nothing
        EXPECT_EQ(profiles.GetFilePath(0), "/v/a.mp4");
        panel.SelectSourceFile(2, true);
        panel.MoveSelected(1); // the last row down: nothing
        EXPECT_EQ(profiles.GetFilePath(2), "/v/c.mp4");
        // The order becomes a, c, b, and the selection moves along with c to index 1.
        panel.MoveSelected(-1);
        EXPECT_EQ(profiles.GetFilePath(1), "/v/c.mp4");
        EXPECT_EQ(profiles.GetSelectedFile(), 1);
        // Index 2 is now b. Closing it leaves a and c, so the selection falls back to index 1 and
        // the path shows c.
        panel.SelectSourceFile(2, true);
        panel.OnCloseFile(); // the last row: the one before is selected
        EXPECT_EQ(profiles.GetSelectedFile(), 1);
        EXPECT_EQ(panel.GetFileList().GetSelectedFileIndex(), 1);
        EXPECT_EQ(panel.GetOutputPath().GetPath(), "/v/c.mp4");
        panel.OnCloseFile();
        panel.OnCloseFile(); // the only row: no selection, an empty path showing the cue text
        EXPECT_EQ(profiles.GetFileCount(), 0);
        EXPECT_EQ(panel.GetFileList().GetSelectedFileIndex(), -1);
        EXPECT_EQ(panel.GetOutputPath().GetPath(), "");
        EXPECT_EQ(panel.GetOutputPath().GetCueText(),
                  "Enter output file name (to make changes press \"Change name...\")");
    });
}

TEST_F(ConversionPanelTest, ListMenuFollowsTheWindowsFlagsAndRunsOnThePanel) {
    for (const char* f : {"/v/a.mp4", "/v/b.mp4"})
        profiles.AddFile(f, 1000);
    Run([&](CMainDlg& w, CTessalonPanel& panel) {
        panel.RefillFileList();
        CReportViewEx& list = panel.GetFileList();
        ASSERT_EQ(list.GetFileRowCount(), 2);
        EXPECT_FALSE(list.HasCheckBoxes()); // only the export window's separate outputs
        // The answer is queued before the click because the menu is answered while OnRightClick is
        // still running.
        h.AnswerMenu(25032);                // Close file
        list.OnRightClick(POINT{10, 10});
        ASSERT_FALSE(h.ShownMenus().empty());
        const std::vector<std::string>& items = h.ShownMenus().back();
        auto has = [&](const char* text) {
            return std::find(items.begin(), items.end(), text) != items.end();
        };
        EXPECT_FALSE(has("Check all"));
        EXPECT_FALSE(has("Invert checks"));
        EXPECT_TRUE(has("Expand all"));
        // The expected entries are taken from the window's own flags, so the menu is held to them
        // whatever their values are.
        EXPECT_EQ(has("Add files"), w.CanAddFiles());
        EXPECT_EQ(has("Add DVD"), w.HasDvdDrives());
        EXPECT_EQ(has("Close file"), !w.HasFixedFiles());
        EXPECT_TRUE(has("Edit video")); // "Set markers" only in the export window
        // A dash is a separator. Groups whose commands are left out must not leave one at either
        // end or two in a row.
        EXPECT_NE(items.front(), "-");
        EXPECT_NE(items.back(), "-");
        for (std::size_t i = 1; i < items.size(); ++i)
            EXPECT_FALSE(items[i] == "-" && items[i - 1] == "-") << i;
        if (!w.HasFixedFiles()) {
            EXPECT_EQ(profiles.GetFileCount(), 1); // the chosen command ran on the panel
        }
        // Delete closes the current file; with none left it does nothing.
        ASSERT_FALSE(w.HasFixedFiles());
        // The loop ends only if every key press removes a file, which is why fixed files are ruled
        // out just before it.
        while (profiles.GetFileCount() > 0)
            list.OnKey(46);
        list.OnKey(46);
        EXPECT_EQ(list.GetFileRowCount(), 0);
    });
}

TEST_F(ConversionPanelTest, IdleCaptionsCountAndSum) {
    profiles.AddFile("/v/a.mp4", 61000);
    profiles.AddFile("/v/b.mp4", 2000);
    Run([&](CMainDlg& w, CTessalonPanel& panel) {
        panel.SelectSourceFile(1, true);
        const ProgressTexts& t = w.GetProgressTexts();
        // Index 1 is shown as position 2, padded to two digits.
        EXPECT_EQ(t.filesCount, "Files count: 02/02");
        // Durations are in milliseconds: 61000 + 2000 is 63 s, or 00:01:03. The left part is the
        // selected file's own 2 s, not the time summed up to it.
        EXPECT_EQ(t.totalDuration, "Total duration: 00:00:02/00:01:03");
        EXPECT_EQ(t.fileDuration, "File duration: 00:00:02/00:00:02");
        EXPECT_EQ(t.currentFile, "Current file: /v/b.mp4");
        profiles.CloseAllFiles(false);
        panel.UpdateProgressCaptions(true);
        // With no file the position is 00 as well, not an index of 0 plus one.
        EXPECT_EQ(w.GetProgressTexts().filesCount, "Files count: 00/00");
        EXPECT_EQ(w.GetProgressTexts().currentFile, "Current file: -");
    });
}

TEST_F(ConversionPanelTest, InformationToggleResizesTheWindowAndFlipsTheSetting) {
    Run([&](CMainDlg& w, CTessalonPanel& panel) {
        RECT before{};
        w.GetWindowRect(&before);
        const int area = panel.GetInfoAreaHeight();
        // With a height of 0 the size comparison below would hold even if the toggle did nothing.
        ASSERT_GT(area, 0);
        panel.OnToggleInformation();
        RECT after{};
        w.GetWindowRect(&after);
        EXPECT_EQ((before.bottom - before.top) - (after.bottom - after.top), area);
        EXPECT_EQ(settings::GetAppParams().ShowInfo, 0);
        EXPECT_FALSE(panel.IsInformationShown());
        // The button names what the next press will do, so it offers to show the area once that is
        // hidden.
        EXPECT_EQ(panel.GetDlgItemText(IDC_TOGGLE_INFO), "Show information");
        panel.OnToggleInformation();
        w.GetWindowRect(&after);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        EXPECT_EQ(settings::GetAppParams().ShowInfo, 1);
    });
}

// Shown again, the information grows the window upwards where its bottom would leave the work
// area (a window standing low on a 1080-px screen ran off it).
TEST_F(ConversionPanelTest, InformationShownAgainKeepsTheWindowOnTheWorkArea) {
    h.SetWorkArea(RECT{0, 0, 1920, 1040});
    Run([&](CMainDlg& w, CTessalonPanel& panel) {
        panel.OnToggleInformation(); // hidden
        RECT r{};
        w.GetWindowRect(&r);
        const int height = r.bottom - r.top;
        // Leaves 5 px below the window. With a height of 400 and an area of 200 it stands at 635
        // to 1035; growing downwards would end at 1235, so it must end up at 440 to 1040.
        w.MoveWindow(100, 1040 - height - 5, r.right - r.left, height, TRUE);
        panel.OnToggleInformation(); // shown again
        RECT after{};
        w.GetWindowRect(&after);
        EXPECT_EQ(after.bottom - after.top, height + panel.GetInfoAreaHeight());
        EXPECT_EQ(after.bottom, 1040);
        EXPECT_EQ(after.left, 100);
    });
}

TEST_F(ConversionPanelTest, TheOutputPathBarTellsThePanelEveryChange) {
    profiles.AddFile("/v/a.mp4", 1000);
    Run([&](CMainDlg&, CTessalonPanel& panel) {
        panel.SelectSourceFile(0, true);
        COutputPathBar& bar = panel.GetOutputPathBar();
        EXPECT_EQ(bar.GetDlgCtrlID(), int(IDC_OUTPUT_PATH));
        EXPECT_EQ(bar.GetInstanceKey(), "tessalon");
        EXPECT_EQ(bar.GetFullPath(), "/v/a.mp4");
        // A typed path and a segment click each reach the output name the run writes to.
        bar.BeginPathEdit(true);
        bar.GetEdit().SetWindowText("/tmp/typed");
        bar.EndPathEdit(true);
        // The typed name had no extension; the one of the MP4 format is added.
        EXPECT_EQ(bar.GetFullPath(), "/tmp/typed.mp4");
        EXPECT_EQ(profiles.GetOutputName(-1), "/tmp/typed.mp4");
        // The segment rectangles are brought up to date for the new path before they are used to
        // aim the click.
        bar.UpdateLayout();
        const auto& segments = bar.GetSegments();
        ASSERT_EQ(segments.size(), 3u);
        RECT root = segments[1].area;
        // The arrow is cut off the target so that the click lands on the segment's text, which
        // selects the folder.
        root.right = segments[1].arrow.left;
        h.Click(bar.m_hWnd, POINT{(root.left + root.right) / 2, (root.top + root.bottom) / 2});
        // Segment 1 is the root folder; the click changes the folder and keeps the file name typed
        // before.
        EXPECT_EQ(profiles.GetOutputName(-1), "/typed.mp4");
        // Disabled with the other controls.
        panel.EnableControls(false);
        EXPECT_FALSE(bar.IsWindowEnabled());
        EXPECT_FALSE(bar.GetEdit().IsWindowEnabled());
        panel.EnableControls(true);
        EXPECT_TRUE(bar.GetEdit().IsWindowEnabled());
    });
}

TEST_F(ConversionPanelTest, ChangeNameAsksForAFileOrForTheDvdsFolder) {
    profiles.AddFile("/v/a.mp4", 1000);
    Run([&](CMainDlg&, CTessalonPanel& panel) {
        h.AnswerFile({"/out/film.mp4"});
        panel.OnChangeName();
        EXPECT_EQ(panel.GetOutputPath().GetPath(), "/out/film.mp4");
        EXPECT_EQ(profiles.GetOutputName(-1), "/out/film.mp4");
        profiles.SelectOutputFormat(1); // DVD: a folder, ending in "/"
        h.AnswerFolder("/out/dvd");
        panel.OnChangeName();
        // The folder was answered without a final slash, which is added to the output name.
        EXPECT_EQ(profiles.GetOutputName(-1), "/out/dvd/");
        ASSERT_FALSE(h.FolderDialogStarts().empty());
        // The folder dialog opens in the folder of the earlier output, /out/film.mp4.
        EXPECT_EQ(h.FolderDialogStarts().back(), "/out");
    });
}

} // namespace
} // namespace qc::ui
