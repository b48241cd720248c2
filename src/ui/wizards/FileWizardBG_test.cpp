// The background templates dialog run headless: categories and remembered templates, the double
// click, the import into the user's folder (plain names, ".vproj" only, the replace question) and
// the capture tools' launcher.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "model/project/PlaybackHosts.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Theme.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/player/PlayerWindowTestDoubles.h"
#include "ui/wizards/FileWizardBG.h"
#include "ui/wizards/WizardProjectSettingsDlg.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// Gives the tests two template categories of three scenes each, held in memory, and swaps the
// program-wide sources for its own. Settings, string source, message presenter and project source
// are global, so SetUp replaces them and TearDown puts them back; a test that installs further
// hooks has to remove them itself. Message boxes are recorded in messages and answered from answer
// instead of waiting for a user.
class TemplatesDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before anything else, because the dialog writes the user's choice into these
        // settings while it runs.
        saved = settings::GetAppParams();
        base::CLanguageManager::Instance().SetStringSource(&strings);
        project::InstallSceneFactory();
        // Titles carry both indices: "T12" is the third scene of the second category.
        for (int c = 0; c < 2; ++c) {
            project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
            p->GetMetaTagsBlock().title = c == 0 ? "Nature" : "Party";
            for (int s = 0; s < 3; ++s)
                p->AddNewScene()->SetTitle("T" + std::to_string(c) + std::to_string(s));
            categories.push_back(p);
        }
        // The source returns the same project objects the fixture holds, so tests can compare
        // scenes and projects by pointer.
        BackgroundTemplateProjects() = [this] { return categories; };
        // Stores "headline|text" and replies at once with answer, so a message raised inside a
        // modal dialog cannot stall the run.
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& text,
                                            DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            auto*) {
            messages.push_back(headline + "|" + text);
            return answer;
        });
    }
    // The presenter and the project source capture this, so they have to go before the fixture is
    // destroyed.
    void TearDown() override {
        msg::SetTaskMessagePresenter(nullptr);
        base::CLanguageManager::Instance().SetStringSource(nullptr);
        BackgroundTemplateProjects() = nullptr;
        settings::GetAppParams() = saved;
    }
    wk::test::Harness h;
    base::CProgramStringSource strings;
    settings::AppParams saved;
    std::vector<project::ProjectRef> categories;
    std::vector<std::string> messages;
    // The reply given to message boxes; No unless a test changes it.
    INT_PTR answer = msg::kAnswerNo;
};

// Each category keeps its own last template while the dialog is open, and the setting follows the
// current one.
TEST_F(TemplatesDialogTest, CategoriesRememberTheirTemplateAndADoubleClickConfirms) {
    settings::GetAppParams().UsedBackgroundCat = 1;
    settings::GetAppParams().UsedBackground = 2;
    CFileWizardBG d;
    // The callback is registered before DoModal and works on the open dialog; it has to end by
    // closing it, here through the double click.
    h.OnModal<CFileWizardBG>([](CFileWizardBG& w) {
        EXPECT_EQ(w.GetCategory(), 1);
        EXPECT_EQ(w.GetTemplate(), 2);
        w.ShowCategory(0); // not visited yet: its first template
        EXPECT_EQ(w.GetTemplate(), 0);
        w.SelectTemplate(1);
        w.ShowCategory(1);
        // Category 1 was left on template 2, and choosing template 1 in category 0 did not disturb
        // that.
        EXPECT_EQ(w.GetTemplate(), 2);
        w.ShowCategory(0);
        EXPECT_EQ(w.GetTemplate(), 1);
        // A double click selects the row, then confirms.
        wk::user::Select(w.GetList()->GetSafeHwnd(), 2);
        // The dialog is still open here: the setting is written on selection, not on OK.
        EXPECT_EQ(settings::GetAppParams().UsedBackground, 2);
        wk::user::Activate(w.GetList()->GetSafeHwnd(), 2);
    });
    EXPECT_EQ(d.DoModal(), wk::IDOK);
    // The settings opened with 1 and 2; category 0 is what was on show when the dialog was
    // confirmed.
    EXPECT_EQ(settings::GetAppParams().UsedBackgroundCat, 0);
    EXPECT_EQ(settings::GetAppParams().UsedBackground, 2);
    // A stored category out of range starts on the first.
    settings::GetAppParams().UsedBackgroundCat = 7;
    CFileWizardBG again;
    h.OnModal<CFileWizardBG>([](CFileWizardBG& w) {
        // Only indices 0 and 1 exist, so the stored 7 falls back to 0.
        EXPECT_EQ(w.GetCategory(), 0);
        wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
    });
    EXPECT_EQ(again.DoModal(), wk::IDCANCEL);
}

// The list shows each template's thumbnail; the selected one wears its highlighted look, and a
// scene without a thumbnail has no picture.
TEST_F(TemplatesDialogTest, TheListShowsThumbnailsAndHighlightsTheSelectedOne) {
    // Gives each scene its own shade, 0x40, 0x80 or 0xC0, in the red byte for the first category
    // and the blue byte for the second. The shift binds tighter than the bitwise or, so the alpha
    // byte stays 0xFF.
    TemplateThumbnailSource() = [this](project::CProject* p, int scene) {
        gfx::Image picture;
        if (p == categories[1].Get() && scene == 1)
            return picture; // none
        // Drawn larger than the list's size: it is scaled to 100 by 70.
        if (picture.Create(200, 140))
            picture.Fill(0xFF000000u | std::uint32_t(0x40 * (scene + 1))
                                           << (p == categories[0].Get() ? 16 : 0));
        return picture;
    };
    settings::GetAppParams().UsedBackgroundCat = 0;
    settings::GetAppParams().UsedBackground = 1;
    CFileWizardBG d;
    h.OnModal<CFileWizardBG>([&](CFileWizardBG& w) {
        wk::ListCtrl* list = w.GetList();
        EXPECT_EQ(list->GetView(), wk::LV_VIEW_ICON);
        EXPECT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->GetItemText(0, 0), "T00");
        // Plain pictures come first, so with three of them the highlighted look of picture i is
        // picture i + 3.
        EXPECT_EQ(list->GetImageCount(false), 6) << "three plain pictures, three highlighted";
        EXPECT_EQ(w.GetHighlighted(), 1);
        EXPECT_EQ(list->GetItemImage(0), 0);
        // Item 1 is selected: 1 + 3 = 4.
        EXPECT_EQ(list->GetItemImage(1), 4) << "the selected template: its highlighted look";
        EXPECT_EQ(list->GetItemImage(2), 2);
        // The mouse over an item highlights it; over the selection nothing changes; leaving
        // restores the plain look.
        RECT client{};
        list->GetClientRect(&client);
        // The coordinates below count on cells 116 pixels wide, two to a row, which puts item 2 at
        // the start of the second row.
        ASSERT_GE(client.right, 2 * (100 + 16));
        // Sends the message straight to the list in client coordinates, so no real pointer is
        // involved.
        auto move = [&](int x, int y) {
            list->SendMessage(wk::WM_MOUSEMOVE, 0, wk::MAKELPARAM(x, y));
        };
        move(10, 10);
        EXPECT_EQ(w.GetHovered(), 0);
        EXPECT_EQ(list->GetItemImage(0), 3);
        // x = 126 lies just past the first 116 pixel cell, so the mouse is now over item 1, the
        // selection.
        move(116 + 10, 10);
        EXPECT_EQ(w.GetHovered(), 1);
        // Item 0 gets its plain picture back when the mouse goes on to another item, without a
        // leave message in between.
        EXPECT_EQ(list->GetItemImage(0), 0);
        EXPECT_EQ(list->GetItemImage(1), 4);
        // y = 108 is past the first row, as cells are 98 pixels high; item 2 takes picture 2 + 3 =
        // 5.
        move(10, 98 + 10); // the second row of cells
        EXPECT_EQ(list->GetItemImage(1), 4) << "still the selection";
        EXPECT_EQ(list->GetItemImage(2), 5);
        // Sent by hand, since the simulated moves bring no leave message of their own.
        list->SendMessage(wk::WM_MOUSELEAVE, 0, 0);
        EXPECT_EQ(w.GetHovered(), -1);
        EXPECT_EQ(list->GetItemImage(2), 2);
        // Hovers item 0 first, so that the selection lands on an item that is already highlighted
        // by the mouse.
        move(10, 10);
        wk::user::Select(list->GetSafeHwnd(), 0);
        EXPECT_EQ(w.GetHovered(), -1) << "selected under the mouse";
        // The picture stays 3, but item 0 now wears it as the selection, so a later mouse move
        // must not take it away.
        EXPECT_EQ(list->GetItemImage(0), 3);
        EXPECT_EQ(list->GetItemImage(1), 1);
        wk::user::Select(list->GetSafeHwnd(), 2);
        EXPECT_EQ(w.GetTemplate(), 2);
        EXPECT_EQ(list->GetItemImage(0), 0);
        EXPECT_EQ(list->GetItemImage(1), 1) << "plain again";
        EXPECT_EQ(list->GetItemImage(2), 5);
        // A click beside the items keeps the selection.
        wk::NMLISTVIEW nm;
        // Builds the click notification by hand, with item -1 for a click on the empty area.
        nm.hdr.hwndFrom = list->GetSafeHwnd();
        nm.hdr.idFrom = CFileWizardBG::kList;
        nm.hdr.code = wk::NM_CLICK;
        nm.iItem = -1;
        // Goes to the list page, the parent of the list, which passes it on to the dialog.
        w.GetEffectsPage().GetListPage().SendMessage(wk::WM_NOTIFY, CFileWizardBG::kList,
                                                     LPARAM(&nm));
        EXPECT_EQ(w.GetTemplate(), 2);
        EXPECT_EQ(w.GetHighlighted(), 2);
        // The other category: its own pictures; the scene without one is left out.
        w.ShowCategory(1);
        // Two scenes have a thumbnail, so there are two plain and two highlighted pictures.
        EXPECT_EQ(list->GetImageCount(false), 4);
        // Item 0 is selected as the first template of a category not visited before; its
        // highlighted look is 0 + 2 = 2.
        EXPECT_EQ(list->GetItemImage(0), 2);
        EXPECT_EQ(list->GetItemImage(1), -1);
        // The scene without a thumbnail takes no place among the pictures, so item 2 uses plain
        // picture 1 and item and picture indices differ.
        EXPECT_EQ(list->GetItemImage(2), 1);
        wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
    });
    EXPECT_EQ(d.DoModal(), wk::IDCANCEL);
    // The source captures the fixture, so it is removed before the test ends.
    TemplateThumbnailSource() = nullptr;
    // The highlighted look: a frame in the highlight colour, the picture tinted towards it.
    gfx::Image plain(100, 70);
    plain.Fill(0xFF000000);
    const gfx::Image lit = HighlightedThumbnail(plain);
    const COLORREF c = wk::Theme::Get().GetColor(wk::ThemeColor::Highlight);
    // A COLORREF holds red in its lowest byte while the pixel holds blue there, so the colour is
    // repacked before the two are compared.
    EXPECT_EQ(lit.GetPixel(0, 0) & 0xFFFFFF,
              std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 | GetBValue(c));
    EXPECT_EQ(lit.GetPixel(50, 35) >> 24, 0xFFu);
    // Away from the frame, black moves a quarter of the way to the highlight colour: a blue of 200
    // would give 50.
    EXPECT_EQ(lit.GetPixel(50, 35) & 0xFF, std::uint32_t(GetBValue(c)) / 4);
}

// The preview above the list shows the selected template's own scene through the file emulator,
// opened paused and looping; a splitter divides the preview and the list.
TEST_F(TemplatesDialogTest, PreviewShowsTheSelectedTemplateAboveTheList) {
    // Records the scenes it is given and ignores the other settings. The list belongs to the
    // factory, so the record survives each emulator.
    struct Emulator final : project::IProjectFileEmulator {
        explicit Emulator(std::vector<project::CScene*>& s) : scenes(s) {}
        void SetProject(project::CProject*) override {}
        void SetScene(project::CScene* scene) override { scenes.push_back(scene); }
        void SetBackgroundDrawingMode(int) override {}
        void SetPreviewQuality(int) override {}
        void SetDropFrames(int) override {}
        void SetFormat(int, int, int, int, double, std::uint32_t) override {}
        media::Ref<media::Object> GetMediaSource() override {
            return media::Ref<media::Object>(
                static_cast<media::IMediaFile*>(media::MakeRef<test::FakeMediaFile>().Get()));
        }
        std::vector<project::CScene*>& scenes;
    };
    struct Factory final : project::IFileEmulatorFactory {
        std::unique_ptr<project::IProjectFileEmulator> CreateFileEmulator() override {
            return std::make_unique<Emulator>(scenes);
        }
        std::vector<project::CScene*> scenes;
    } factory;
    // Registers the address of a local object, so it must be cleared before the test returns.
    project::SetFileEmulatorFactory(&factory);
    media::Ref<test::FakePlayer> player;
    // Keeps a reference to the latest player made, so its state can still be read after the dialog
    // has closed.
    CPreviewFileWizard::PlayerFactory() = [&] {
        player = media::MakeRef<test::FakePlayer>();
        return media::Ref<media::IPlayer>(player.Get());
    };
    // Taken as pointers so the preview can be checked to play the category's own scene object and
    // not merely one with the same title.
    auto* t12 = dynamic_cast<project::CScene*>(categories[1]->GetScene(2).Get());
    auto* t01 = dynamic_cast<project::CScene*>(categories[0]->GetScene(1).Get());
    ASSERT_TRUE(t12 && t01);
    // Different lengths, so the time text and the duration show which scene is loaded.
    t12->SetDuration(40, false, nullptr);
    t01->SetDuration(75, false, nullptr);
    settings::GetAppParams().UsedBackgroundCat = 1;
    settings::GetAppParams().UsedBackground = 2;
    CFileWizardBG d;
    h.OnModal<CFileWizardBG>([&](CFileWizardBG& w) {
        CPreviewFileWizardBG& preview = w.GetPreview();
        EXPECT_TRUE(preview.IsWindowVisible());
        EXPECT_EQ(preview.GetPreviewScene(), t12)
            << "the remembered template, from its own project";
        EXPECT_EQ(preview.GetPlays(), 1);
        EXPECT_TRUE(preview.IsLooping());
        EXPECT_EQ(player->state, media::kPlayerPaused) << "opened paused on its first frame";
        EXPECT_EQ(preview.GetDlgItemText(CPreviewFileWizard::kTime), "00:00/00:01");
        w.ShowCategory(0);
        w.SelectTemplate(1);
        EXPECT_EQ(preview.GetPreviewScene(), t01);
        // Play 1 was t12 at opening, play 2 is t00, which ShowCategory selects by itself, and play
        // 3 is t01.
        EXPECT_EQ(preview.GetPlays(), 3);
        // Frames become milliseconds at the project's rate: at 25 frames per second 75 frames
        // would be 3000.
        EXPECT_DOUBLE_EQ(preview.GetDuration(), 75 * 1000.0 / categories[0]->GetFrameRate());
        w.SelectTemplate(1);
        EXPECT_EQ(preview.GetPlays(), 3) << "choosing it again keeps the preview";
        auto* t00 = dynamic_cast<project::CScene*>(categories[0]->GetScene(0).Get());
        // One entry per play, so choosing t01 a second time did not reach the emulator either.
        EXPECT_EQ(factory.scenes, (std::vector<project::CScene*>{t12, t00, t01}));
        // The splitter holds the preview above the list.
        RECT page{}, list{};
        preview.GetWindowRect(&page);
        w.GetList()->GetWindowRect(&list);
        EXPECT_LE(page.bottom, list.top);
        // The preview gets the larger share of the height.
        EXPECT_GT(page.bottom - page.top, list.bottom - list.top);
        EXPECT_EQ(preview.GetParent()->GetSafeHwnd(),
                  w.GetEffectsPage().GetSplitter().GetSafeHwnd());
        wk::user::Click(w.GetDlgItemHwnd(wk::IDCANCEL));
    });
    EXPECT_EQ(d.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(player->state, media::kPlayerStopped) << "closing stops the preview";
    // Both factories refer to locals of this test, so they are reset before those go out of scope.
    CPreviewFileWizard::PlayerFactory() = nullptr;
    project::SetFileEmulatorFactory(nullptr);
}

// Copies real files between two folders under the test root and checks names, contents and the two
// callbacks.
TEST_F(TemplatesDialogTest, ImportTakesProjectFilesUnderTheirPlainNames) {
    const fs::path from = qc::test::TestRoot() / "from", to = qc::test::TestRoot() / "Projects";
    fs::create_directories(from / "sub");
    for (const char* name : {"a.vproj", "b.VPROJ", "c.txt", "sub/d.vproj"})
        std::ofstream(from / name) << "x";
    // Has the right extension but no content, which counts as a failed copy.
    std::ofstream(from / "empty.vproj").close();
    std::vector<std::string> failed;
    // No replace callback is needed while none of the names exists in the target. The target
    // folder is not made here; the import creates it.
    const int copied = ImportTemplateProjects(
        {(from / "a.vproj").string(), (from / "b.VPROJ").string(), (from / "c.txt").string(),
         (from / "empty.vproj").string()},
        to.string() + "/", nullptr, [&](const std::string& n) { failed.push_back(n); });
    // Of four files two are copied; the text file is passed over without a report, the empty
    // project is reported.
    EXPECT_EQ(copied, 2);
    EXPECT_TRUE(fs::exists(to / "a.vproj"));
    EXPECT_TRUE(fs::exists(to / "b.VPROJ"));
    EXPECT_FALSE(fs::exists(to / "c.txt"));
    EXPECT_EQ(failed, (std::vector<std::string>{"empty.vproj"})); // a 0-byte file
    // A file of that name: asked; No fails and is reported, Yes replaces through a rename.
    std::ofstream(from / "a.vproj") << "new";
    std::vector<std::string> asked;
    failed.clear();
    // Builds a replace callback that notes the name and gives a fixed answer. yes is captured by
    // value because the parameter is gone once ask returns.
    auto ask = [&](bool yes) {
        return [&, yes](const std::string& n) {
            asked.push_back(n);
            return yes;
        };
    };
    EXPECT_EQ(ImportTemplateProjects({(from / "a.vproj").string()}, to.string() + "/", ask(false),
                                     [&](const std::string& n) { failed.push_back(n); }),
              0);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.vproj"}));
    EXPECT_EQ(failed, (std::vector<std::string>{"a.vproj"}));
    // The source already holds "new", so the old "x" shows that a refusal leaves the target
    // untouched.
    EXPECT_EQ(qc::test::ReadFileBytes(to / "a.vproj"), "x");
    // d.vproj has no counterpart in the target and is copied without a question; a.vproj is
    // replaced. Nothing fails, so no failure callback is passed.
    EXPECT_EQ(ImportTemplateProjects({(from / "sub/d.vproj").string(), (from / "a.vproj").string()},
                                     to.string() + "/", ask(true), nullptr),
              2);
    EXPECT_EQ(qc::test::ReadFileBytes(to / "a.vproj"), "new");
    EXPECT_TRUE(fs::exists(to / "d.vproj")); // the plain name, not its folder
    // A leftover ".part" name would mean a temporary file was not renamed or removed.
    for (const auto& entry : fs::directory_iterator(to))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos);
}

// Runs the launcher with recorded hooks in place of real processes: ShowProjectSettings gives 1
// when the tool was started and 2 when it was not.
TEST_F(TemplatesDialogTest, CaptureToolsStartOnlyTrustedProgramsAndWaitForThem) {
    const fs::path folder = qc::test::TestRoot() / "prog";
    fs::create_directories(folder / "Tools");
    CaptureToolServices& tools = CaptureTools();
    // The services are global; the copy is put back at the end because the new hooks refer to
    // locals.
    const CaptureToolServices kept = tools;
    tools = {};
    tools.programFolder = folder.string() + "/";
    std::vector<std::vector<std::string>> started;
    int hidden = 0, shown = 0, saves = 0, waits = 0;
    // Notes the command line and returns a made-up process id, so nothing is really started.
    tools.spawn = [&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return 4242;
    };
    // Answers true on the third call, which makes the launcher poll more than once.
    tools.waitProgram = [&](int, int) { return ++waits >= 3; };
    tools.hideMainWindow = [&](bool hide) { ++(hide ? hidden : shown); };
    tools.saveSettings = [&] { ++saves; };
    qc::test::LogCapture log;
    // Missing: reported, not started.
    EXPECT_EQ(CWizardProjectSettingsDlg::ShowProjectSettings(0, 4), 2);
    EXPECT_TRUE(log.Contains("\tMorwen.exe not found"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("not implemented"), std::string::npos);
    // Group-writable: refused like a missing one, with a log line.
    const fs::path tool = folder / "Tools/Delvia";
    std::ofstream(tool) << "#!/bin/sh\nexit 0\n";
    ::chmod(tool.c_str(), 0775);
    // Mode 0775 lets the group write to the file, so the result is 2 and nothing reaches spawn.
    EXPECT_EQ(CWizardProjectSettingsDlg::ShowProjectSettings(0, 5), 2);
    EXPECT_TRUE(log.Has("not a trusted program"));
    EXPECT_TRUE(started.empty());
    // Trusted: the window steps aside until the tool ends; the kind is remembered.
    ::chmod(tool.c_str(), 0755);
    // With mode 0755 the same file is started; the permission bits are all that changed.
    EXPECT_EQ(CWizardProjectSettingsDlg::ShowProjectSettings(0, 5), 1);
    // The command line is the full path alone, without arguments.
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{tool.string()}}));
    // Hidden once and shown once: the main window comes back after the wait.
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(settings::GetAppParams().DefProjectType, 3);
    EXPECT_TRUE(log.Contains("Launch Delvia.exe: done"));
    // While the tool runs a second start is ignored and the wizard's close waits for the tool.
    project::ProjectRef p = project::CProject::CreateNew(nullptr, false);
    CWizardProjectSettingsDlg wizard(p.Get(), 0);
    int secondStart = -1;
    bool openWhileRunning = false;
    waits = 0;
    // The first poll runs while the launcher is still waiting, so the nested start and the cancel
    // both happen in the middle of a running tool.
    tools.waitProgram = [&](int, int) {
        if (waits++ == 0) {
            secondStart = CWizardProjectSettingsDlg::ShowProjectSettings(0, 5);
            wizard.OnCancel();
            // The cancel has been asked for, yet the dialog must still be open at this point.
            openWhileRunning = !wizard.IsModalDone();
        }
        return waits >= 2;
    };
    h.OnModal<CWizardProjectSettingsDlg>([](CWizardProjectSettingsDlg& w) {
        wk::user::Click(w.GetDlgItemHwnd(CWizardProjectSettingsDlg::kTileFirst + 4));
        wk::user::Click(w.GetDlgItemHwnd(wk::IDOK));
    });
    // The cancel made during the wait takes effect once the tool has ended, so the result is
    // IDCANCEL although OK was clicked.
    EXPECT_EQ(wizard.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(secondStart, 2);
    EXPECT_TRUE(openWhileRunning);
    // One start from the direct call above and one from the wizard; the nested attempt added none.
    EXPECT_EQ(started.size(), 2u);
    // Other kinds: nothing to start.
    EXPECT_EQ(CWizardProjectSettingsDlg::ShowProjectSettings(0, 1), 1);
    tools = kept;
}

} // namespace
} // namespace qc::ui
