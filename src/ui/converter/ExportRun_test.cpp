#include "ui/converter/ExportRun.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/sysinfo/MemoryStatus.h"
#include "media/projectplayback/ExportFixtures.h"
#include "model/project/ProjectTestDoubles.h"
#include "model/project/Scene.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/shell/FileManager.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterPanel.h"
#include "ui/converter/ConverterTexts.h"
#include "ui/converter/ConverterWindow.h"
#include "ui/converter/EditorPanel.h"
#include "ui/converter/LosslessManager.h"
#include "ui/converter/ManagerProfiles.h"
#include "ui/converter/SourceAdding.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// The background fixture (scenes "A", disabled "B", "C:1") exported through the window's run with
// the lossless profile of qcexport's fixtures in the PC's MKV list.
class ExportRunTest : public project::testing::ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        project::InstallSceneFactory();
        ASSERT_TRUE(lossless.Make("Quillcut"));
        manager = lossless.manager.get();
        p = MakeBackgroundFixture();
        ASSERT_TRUE(p);
        fs::remove_all(host.videos);
        fs::create_directories(host.videos);
    }
    void TearDown() override {
        run.Detach();
        lossless.Release();
        ProjectTest::TearDown();
    }
    std::size_t Attach() {
        p->BuildProject(project::CProject::kBuildExport, nullptr, 0);
        return run.Attach(*p, nullptr, *manager);
    }
    // The fixture's events with a progress handler.
    exporting::ExportJobEvents
    Reporting(std::function<void(const ExportRunState&)> progress) const {
        exporting::ExportJobEvents e = events;
        e.progress = std::move(progress);
        return e;
    }

    LosslessTestManager lossless;
    profiles::CProfileManager* manager = nullptr;
    project::ProjectRef p;
    CExportRun run;
    exporting::ExportJobEvents events; // what the caller of a run fills
};

TEST_F(ExportRunTest, OneCheckedRowPerEnabledSceneSharedWithTheManager) {
    ASSERT_EQ(Attach(), 2u);
    EXPECT_EQ(run.Rows()[0].path, "Title: bg - A");
    EXPECT_EQ(run.Rows()[1].path, "Title: bg - C:1");
    EXPECT_TRUE(run.Rows()[0].checked && run.Rows()[1].checked);
    ASSERT_EQ(manager->GetFileCount(), 2);
    EXPECT_EQ(manager->GetOutputPath(1), run.GetOutputName(1));
    EXPECT_EQ(fs::path(run.GetOutputName(0)).extension(), ".mkv");
    run.Detach();
    EXPECT_EQ(manager->GetFileCount(), 0);
}

// A project file added as a source opens under the progress window; a cancel there adds nothing.
TEST_F(ExportRunTest, AProjectSourceOpensUnderItsProgressWindow) {
    const fs::path file = fs::path(host.videos) / "bg.vproj";
    project::ProjectSaveContext save;
    ASSERT_TRUE(p->SaveProject(file.string(), save));
    struct Progress final : project::IProjectProgress {
        explicit Progress(bool c) : cancel(c) {}
        void SetPos(int) override {}
        void SetRange(int) override {}
        void SetBase(int) override {}
        void SetStep(double) override {}
        bool IsCancelled() const override { return cancel; }
        bool cancel;
    };
    // Opening shows the window; a cancel in it makes the project a failed source.
    manager->CloseAllFiles(false);
    CSourceAdder adder(*manager);
    std::vector<std::string> shown;
    adder.showProgress = [&](const std::string& text) {
        shown.push_back(text);
        return std::unique_ptr<project::IProjectProgress>(std::make_unique<Progress>(true));
    };
    EXPECT_LT(adder.AddSourceFile(file.string(), 0), 0);
    EXPECT_EQ(shown, std::vector<std::string>{"Project opening in progress."});
    EXPECT_EQ(manager->GetFileCount(), 0);
    manager->CloseAllFiles(false);
}

TEST_F(ExportRunTest, RunsTheCheckedRowsAndReportsProgress) {
    // The upload tool is told each output's title, comment and keywords.
    p->GetMetaTagsBlock().title = "Trip \"one\"";
    p->GetMetaTagsBlock().keywords = "sea; boat";
    ASSERT_EQ(Attach(), 2u);
    // Nothing checked and not all asked: nothing written.
    run.SetChecked(0, false);
    run.SetChecked(1, false);
    EXPECT_EQ(run.Run(false, events), S_FALSE);
    EXPECT_TRUE(run.State().written.empty());
    // One row: one output; the unchecked row stays in the list.
    run.SetChecked(1, true);
    int reports = 0;
    bool sawRunning = false;
    ASSERT_EQ(run.Run(false, Reporting([&](const ExportRunState& s) {
                          ++reports;
                          sawRunning = sawRunning || s.running;
                      })),
              S_OK);
    EXPECT_TRUE(sawRunning);
    EXPECT_GE(reports, 2);
    ASSERT_EQ(run.State().written.size(), 1u);
    EXPECT_NE(run.State().written[0].find("C_1"), std::string::npos) << run.State().written[0];
    ASSERT_EQ(run.State().writtenTags.size(), 1u);
    EXPECT_EQ(run.State().writtenTags[0].title, "Trip \"one\"");
    EXPECT_EQ(run.State().writtenTags[0].comment, "Three solid scenes");
    EXPECT_EQ(run.State().writtenTags[0].keywords, "sea; boat");
    EXPECT_TRUE(fs::is_regular_file(run.State().written[0]));
    EXPECT_EQ(run.State().fileCount, 1);
    EXPECT_EQ(run.State().totalPercent, 100);
    EXPECT_EQ(run.Rows().size(), 2u);
    EXPECT_EQ(manager->GetFileCount(), 2);
    // All: both, the existing output replaced when the question says Yes.
    int asked = 0;
    events.askOverwrite = [&](const std::string&) {
        ++asked;
        return exporting::OverwriteAnswer::Yes;
    };
    // Each output's finishing is announced with its path, then its progress up to 100 %, then
    // its end, before the next.
    std::vector<std::string> finishing;
    std::vector<std::int32_t> percents;
    events.finishingBegins = [&](const std::string& path) { finishing.push_back(path); };
    events.finishingProgress = [&](std::int32_t p) { percents.push_back(p); };
    events.finishingEnds = [&] {
        finishing.push_back("end " + std::to_string(percents.empty() ? -1 : percents.back()));
        percents.clear();
    };
    ASSERT_EQ(run.Run(true, events), S_OK);
    EXPECT_EQ(run.State().written.size(), 2u);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(finishing.size(), 4u);
    EXPECT_EQ(finishing[0], run.State().written[0]);
    EXPECT_EQ(finishing[1], "end 100");
    EXPECT_EQ(finishing[2], run.State().written[1]);
    EXPECT_EQ(finishing[3], "end 100");
    events.finishingBegins = nullptr;
    events.finishingProgress = nullptr;
    events.finishingEnds = nullptr;
    // A stop request ends the run without its files counted as written.
    events.askOverwrite = [](const std::string&) { return exporting::OverwriteAnswer::Yes; };
    const HRESULT stopped = run.Run(true, Reporting([&](const ExportRunState& s) {
                                        if (s.running)
                                            run.RequestStop();
                                    }));
    EXPECT_TRUE(FAILED(stopped));
    EXPECT_TRUE(run.State().firstError.empty());
}

// The export window over a host window, with the project attached as the main window does.
class ExportWindowTest : public ExportRunTest {
protected:
    void SetUp() override {
        ExportRunTest::SetUp();
        if (wide)
            p->SetResolution(640, 360);
        port = std::make_unique<CManagerProfiles>(*manager);
        SetConverterProfileSource(
            [this](ConverterForm) -> IConverterProfiles* { return port.get(); });
        ASSERT_TRUE(
            owner.Create("QcTestOwner", "", wk::WS_POPUP, RECT{0, 0, 800, 600}, nullptr, 0));
        bars = std::make_unique<wk::CommandBars>(&owner);
        ribbonHost.ribbon = bars->AddRibbonBar("The Ribbon");
        ribbonHost.formatsTab = ribbonHost.ribbon->AddTab(22019, "Export project");
        ribbonHost.conversionTab = ribbonHost.ribbon->AddTab(22020, "Conversion");
        w.SetTaskFlags(&word);
        w.SetExportRibbon(ribbonHost);
        ports.isProjectModified = [this] { return modified; };
        ports.saveProject = [this] {
            ++saves;
            return true;
        };
        w.SetExportHostPorts(ports);
        ASSERT_TRUE(w.CreateExportWindow(&owner));
        w.ShowWindow(wk::SW_SHOW);
        p->BuildProject(project::CProject::kBuildExport, nullptr, 0);
        w.OpenExport(*p, nullptr);
        ASSERT_EQ(w.GetExportRun().Rows().size(), 2u);
        settings::GetAppParams().MsgSaveOnExport = 1;
    }
    void TearDown() override {
        w.DetachExportSource();
        w.DestroyWindow();
        owner.DestroyWindow();
        SetConverterProfileSource(nullptr);
        port.reset();
        ExportRunTest::TearDown();
    }
    void Convert() { w.SendMessage(wk::WM_COMMAND, IDC_CONVERT, 0); }
    bool Shown(const std::string& text) const {
        for (const auto& t : h.ShownTasks())
            if (t.content.find(text) != std::string::npos ||
                t.instruction.find(text) != std::string::npos)
                return true;
        return false;
    }

    wk::test::Harness h;
    std::unique_ptr<CManagerProfiles> port;
    wk::Wnd owner;
    std::unique_ptr<wk::CommandBars> bars;
    ExportRibbonHost ribbonHost;
    std::atomic<std::uint32_t> word{0};
    ExportHostPorts ports;
    bool modified = false;
    int saves = 0;
    bool wide = false; // a 16:9 project in place of the fixture's 4:3 one
    CMainDlg w;
};

class WideExportWindowTest : public ExportWindowTest {
protected:
    void SetUp() override {
        wide = true;
        ExportWindowTest::SetUp();
    }
};

TEST_F(ExportWindowTest, NothingCheckedAsksWhetherAllGo) {
    for (std::size_t i = 0; i < 2; ++i)
        w.GetExportRun().SetChecked(i, false);
    h.AnswerTask(wk::IDNO);
    Convert();
    EXPECT_TRUE(w.GetExportRun().State().written.empty());
    EXPECT_FALSE(w.GetExportRun().State().finished);
    EXPECT_EQ(word.load(), 0u);
    h.AnswerTask(wk::IDYES);
    h.AnswerTask(20117); // the completion message: "Show in folder"
    std::vector<std::string> shown;
    shell::SetShowItemsCall([&](const std::vector<std::string>& uris) {
        shown = uris;
        return true;
    });
    Convert();
    shell::SetShowItemsCall(nullptr);
    ASSERT_EQ(w.GetExportRun().State().written.size(), 2u);
    EXPECT_TRUE(Shown(Text(23029)));
    // The file manager is asked to show both outputs (as file URIs).
    ASSERT_EQ(shown.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        std::string uri = "file://";
        for (char c : w.GetExportRun().State().written[i])
            uri += c == ' ' ? std::string("%20") : std::string(1, c);
        EXPECT_EQ(shown[i], uri);
    }
    EXPECT_EQ(word.load(), 0u);
    EXPECT_EQ(w.m_bAbortConversion.load(), 1);
    // A run this short tells no time left yet.
    EXPECT_EQ(w.GetProgressTexts().remaining, "-");
}

// The editor's ribbon shows the export's run: its window draws each report's figures while the
// export goes on (a peer keeps what the ribbon held at every redraw).
TEST_F(ExportWindowTest, TheEditorsRibbonDrawsTheExportsProgress) {
    struct DrawnProgress final : wk::Peer {
        std::function<void()> onSync;
        void Sync(unsigned what) override {
            if ((what & wk::SyncState) && onSync)
                onSync();
        }
        void Invalidate(const RECT*) override {}
        void Update() override {}
        void SetRedraw(bool) override {}
    };
    wk::RibbonGroup* g = ribbonHost.conversionTab->AddGroup(25008, "Video conversion");
    g->Add(wk::ControlProgress, 21019);
    g->Add(wk::ControlLabel, 21023);
    wk::RibbonWindow shown;
    ASSERT_TRUE(shown.Create(ribbonHost.ribbon, &owner));
    std::vector<std::pair<int, std::string>> drawn; // total bar, elapsed text
    auto peer = std::make_unique<DrawnProgress>();
    peer->onSync = [&] {
        if (w.GetExportRun().State().running)
            drawn.emplace_back(g->GetControl(0)->GetPos(), g->GetControl(1)->GetCaption());
    };
    wk::FindWindowData(shown.m_hWnd)->peer = std::move(peer);
    h.AnswerTask(wk::IDOK); // the completion message
    Convert();
    wk::FindWindowData(shown.m_hWnd)->peer.reset();
    shown.DestroyWindow();
    ASSERT_EQ(w.GetExportRun().State().written.size(), 2u);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().first, 100);
    EXPECT_NE(drawn.back().second.find("(100%)"), std::string::npos) << drawn.back().second;
}

// A finished DVD in the export window: Yes hands the folder to the main window, which opens the
// burner window once the run has ended; No hands nothing over.
TEST_F(ExportWindowTest, AFinishedDvdGoesToTheBurnerWindowOnYes) {
    std::vector<std::string> handed;
    ports.burnDvdFolder = [&](const std::string& folder) { handed.push_back(folder); };
    w.SetExportHostPorts(ports);
    h.AnswerTask(wk::IDNO);
    EXPECT_FALSE(w.OfferDvdBurning("/out/Movie/"));
    h.AnswerTask(wk::IDYES);
    EXPECT_TRUE(w.OfferDvdBurning("/out/Movie/"));
    EXPECT_EQ(handed, std::vector<std::string>{"/out/Movie/"});
    EXPECT_TRUE(Shown(Text(23051)));
}

// A finished conversion for the video site: Yes starts the upload tool once per file, each file
// its own argument; without the tool the user hears it is not there; No starts nothing.
TEST_F(ExportWindowTest, AFinishedSiteConversionOffersTheUpload) {
    std::vector<std::vector<std::string>> started;
    bool toolThere = true;
    SetUploadLauncher([&](const std::vector<std::string>& args) {
        if (toolThere)
            started.push_back(args);
        return toolThere;
    });
    const std::vector<std::string> files{"/out/a b.mp4", "/out/c;rm -rf x.mp4"};
    h.AnswerTask(wk::IDNO);
    EXPECT_TRUE(w.OfferUpload(files));
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(Shown(Text(23076)));
    h.AnswerTask(wk::IDYES);
    EXPECT_TRUE(w.OfferUpload(files));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1], (std::vector<std::string>{"/out/c;rm -rf x.mp4", "", "", ""}));
    toolThere = false;
    h.AnswerTask(wk::IDYES);
    h.AnswerTask(wk::IDOK);
    EXPECT_TRUE(w.OfferUpload(files));
    EXPECT_TRUE(Shown(Text(24010)));
    EXPECT_FALSE(w.OfferUpload({})); // nothing written: nothing asked
    SetUploadLauncher(nullptr);
}

// Export pressed while the project's list is still being made: the button is disabled, and a
// press that comes anyway starts the export once the list is there (it did nothing and said
// nothing).
TEST_F(ExportWindowTest, AnExportAskedForBeforeTheListStartsWithIt) {
    auto enabled = [&](UINT id) {
        wk::CmdUIState ui;
        ui.m_nID = id;
        ui.DoUpdate(&w, TRUE);
        return ui.enabled;
    };
    EXPECT_TRUE(enabled(25036));
    w.DetachExportSource();
    EXPECT_FALSE(enabled(25036));
    EXPECT_FALSE(enabled(25037));
    qc::test::LogCapture log;
    Convert();
    h.Pump();
    EXPECT_EQ(log.Count("Export window: the export starts once the project's list is made"), 1);
    EXPECT_TRUE(w.GetExportRun().State().written.empty());
    h.AnswerTask(wk::IDOK); // the completion message
    p->BuildProject(project::CProject::kBuildExport, nullptr, 0);
    w.OpenExport(*p, nullptr);
    EXPECT_TRUE(enabled(25036));
    h.Pump();
    EXPECT_EQ(w.GetExportRun().State().written.size(), 2u);
    // Once done, a new list does not start another export by itself.
    const int commands = w.m_ExportCommands;
    w.DetachExportSource();
    p->BuildProject(project::CProject::kBuildExport, nullptr, 0);
    w.OpenExport(*p, nullptr);
    h.Pump();
    EXPECT_EQ(w.m_ExportCommands, commands);
}

// A second cut out in "Cutting and splitting": once it closes, the information page gives the
// output's new length (it kept the uncut length).
TEST_F(ExportWindowTest, TheInformationPageTakesTheLengthOfTheCutOutput) {
    CTessalonPanel* panel = w.GetPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetFileInfo(), nullptr);
    auto length = [&] { return panel->GetFileInfo()->VideoCell(6, 2); };
    const std::string before = length();
    h.OnModal<CTessalonQuillcut>([](CTessalonQuillcut& e) {
        for (UINT id : {IDC_ED_HOME, IDC_ED_START_SEL, IDC_ED_NEXT_FRAME, IDC_ED_NEXT_FRAME,
                        IDC_ED_NEXT_FRAME, IDC_ED_NEXT_FRAME, IDC_ED_NEXT_FRAME, IDC_ED_END_SEL,
                        IDC_ED_CUT, IDC_ED_APPLY})
            e.SendMessage(wk::WM_COMMAND, id, 0);
    });
    panel->OnEditVideo();
    // "hh:mm:ss.mmm" in seconds.
    auto seconds = [](const std::string& text) {
        int h = 0, m = 0;
        double sec = -1;
        return std::sscanf(text.c_str(), "%d:%d:%lf", &h, &m, &sec) == 3 ? h * 3600 + m * 60 + sec
                                                                         : -1.0;
    };
    ASSERT_GT(seconds(before), 0.5) << before;
    EXPECT_GT(seconds(length()), 0) << length();
    EXPECT_LT(seconds(length()), seconds(before) - 0.1) << before << " " << length();
}

// "Cutting and splitting" plays the output that will be written: with the profile leaving the
// frame to the project, a 16:9 project plays at its own size, not squeezed to a 4:3 frame.
TEST_F(WideExportWindowTest, CuttingAndSplittingPlaysTheOutputInTheProjectsShape) {
    CTessalonPanel* panel = w.GetPanel();
    ASSERT_NE(panel, nullptr);
    int width = 0, height = 0;
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& e) {
        media::IMediaSource* joined =
            e.m_pDstFileDesc ? e.m_pDstFileDesc->GetJoinerSource() : nullptr;
        media::Ref<media::Object> format;
        if (joined && SUCCEEDED(joined->GetVideoFormat(-1, format)))
            if (auto video = media::Query<media::IVideoFormat>(format)) {
                width = video->GetInfo().width;
                height = video->GetInfo().height;
            }
        e.SendMessage(wk::WM_COMMAND, wk::IDCANCEL, 0);
    });
    panel->OnEditVideo();
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
}

TEST_F(ExportWindowTest, SaveOnExportCancelledChangesNothing) {
    modified = true;
    h.AnswerTask(wk::IDCANCEL);
    Convert();
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(w.GetExportRun().State().finished);
    h.AnswerTask(wk::IDYES); // save
    h.AnswerTask(wk::IDOK);  // done
    Convert();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(w.GetExportRun().State().written.size(), 2u);
}

TEST_F(ExportWindowTest, StoppedFromTheWindowShowsNothingAndAnErrorShowsItsMessage) {
    // The stop command waits in the queue; the run handles it at its first report.
    w.PostMessage(wk::WM_COMMAND, 25038, 0);
    const std::size_t before = h.ShownTasks().size();
    Convert();
    EXPECT_TRUE(FAILED(w.GetExportRun().State().result));
    EXPECT_EQ(h.ShownTasks().size(), before);
    EXPECT_EQ(word.load(), 0u);
    // An output "folder" that is a file: "create the output file" failed.
    const fs::path file = fs::path(host.videos) / "plain-file";
    test::WriteFileBytes(file, "x");
    w.GetPanel()->SetOutputName((file / "a.mkv").string(), true); // the selected row
    manager->SetOutputPath(1, (file / "c.mkv").string());
    h.AnswerTask(wk::IDOK);
    Convert();
    EXPECT_TRUE(FAILED(w.GetExportRun().State().result));
    EXPECT_EQ(w.GetExportRun().State().errorCode, 4);
    EXPECT_TRUE(Shown(Text(23071)));
}

// A folder given in the path bar for the selected scene takes the project's every scene, each
// under its own name (the second scene went to the folder of the previous export).
TEST_F(ExportWindowTest, EveryScenesOutputGoesToTheFolderGiven) {
    const fs::path folder = fs::path(host.videos) / "sc";
    fs::create_directories(folder);
    CExportRun& run = w.GetExportRun();
    const std::string second = fs::path(run.GetOutputName(1)).filename().string();
    w.GetPanel()->SetOutputName((folder / "first.mkv").string(), true);
    EXPECT_EQ(run.GetOutputName(0), (folder / "first.mkv").string());
    EXPECT_EQ(run.GetOutputName(1), (folder / second).string());
    h.AnswerTask(wk::IDOK); // done
    Convert();
    ASSERT_EQ(run.State().written.size(), 2u);
    EXPECT_EQ(run.State().written[0], (folder / "first.mkv").string());
    EXPECT_EQ(run.State().written[1], (folder / second).string());
    for (const std::string& file : run.State().written)
        EXPECT_TRUE(fs::exists(file)) << file;
}

TEST_F(ExportWindowTest, LowPageFileAsksOncePerIntervalAndNoStopsTheRun) {
    sysinfo::MemoryStatus low;
    low.ullAvailPageFile = 50ull << 20;
    low.ullTotalPageFile = 1ull << 30;
    sysinfo::SetMemoryStatusSource([&] { return std::optional<sysinfo::MemoryStatus>(low); });
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    w.SetRunClock([&] { return now; });
    h.AnswerTask(wk::IDYES);
    EXPECT_EQ(w.CheckPageFileSize(1, true), wk::IDYES);
    EXPECT_EQ(w.CheckPageFileSize(1, true), 1); // within the interval: not asked
    now += std::chrono::seconds(2);
    h.AnswerTask(wk::IDYES);
    EXPECT_EQ(w.CheckPageFileSize(1, true), wk::IDYES);
    // During a run No stops it with the memory message.
    now += std::chrono::seconds(2);
    h.AnswerTask(wk::IDNO);
    h.AnswerTask(wk::IDOK);
    Convert();
    EXPECT_EQ(w.GetExportRun().State().errorCode, 9);
    EXPECT_TRUE(FAILED(w.GetExportRun().State().result));
    // Two checks, the question in the run and the error message (the key's text; no
    // completion message).
    EXPECT_EQ(h.ShownTasks().size(), 4u);
    EXPECT_FALSE(Shown(Text(23029)));
    sysinfo::SetMemoryStatusSource(nullptr);
}

// The speed shows from the first report that has an elapsed time; the time left from 31 s on.
TEST(ExportRunFigures, SpeedShowsAtOnceAndRemainingWaitsForThirtyOneSeconds) {
    using namespace std::chrono;
    struct Case {
        nanoseconds elapsed;
        double done, total;      // ms of the output
        double speed, remaining; // -1: not known yet
    };
    const Case cases[] = {
        {nanoseconds(0), 0, 2000, -1, -1},
        {milliseconds(400), 100, 2000, 25.0 * 100 / 400, -1},
        {seconds(30), 1000, 2000, 25.0 / 30.0, -1},
        {nanoseconds(30'999'999'999), 1000, 2000, 25.0 * 1000 / 30999, -1},
        {seconds(31), 1000, 2000, 25.0 / 31.0, 31.0},
        {seconds(40), 0, 2000, 0.0, -1}, // nothing done: no remaining time
        {seconds(62), 2000, 2000, 25.0 * 2.0 / 62.0, 0.0},
    };
    for (const Case& c : cases) {
        ExportRunState s;
        s.done = c.done;
        s.total = c.total;
        CExportRun::ComputeFigures(s, c.elapsed, 25);
        EXPECT_DOUBLE_EQ(s.elapsedSeconds,
                         double(duration_cast<milliseconds>(c.elapsed).count()) / 1000.0);
        EXPECT_NEAR(s.speedFps, c.speed, 1e-9) << c.elapsed.count();
        EXPECT_NEAR(s.remainingSeconds, c.remaining, 1e-9) << c.elapsed.count();
    }
}

TEST_F(ExportRunTest, PausedTimeCountsForNothingAndTheWakeLockIsReleased) {
    ASSERT_EQ(Attach(), 2u);
    // Two outputs: at least one report each. A virtual clock: every report moves it 10 s on;
    // the pause lasts one virtual minute.
    auto now = std::chrono::steady_clock::time_point{};
    run.SetClock([&] { return now; });
    int held = 0, released = 0, pausedPumps = 0;
    events.holdAwake = [&] {
        ++held;
        return std::function<void()>([&] { ++released; });
    };
    std::vector<double> elapsed;
    bool pausedOnce = false;
    events.pump = [&](bool paused) {
        if (!paused)
            return;
        ++pausedPumps;
        now += std::chrono::seconds(60);
        run.SetPaused(false);
    };
    ASSERT_EQ(run.Run(false, Reporting([&](const ExportRunState& s) {
                          if (!s.running || s.reports == 0)
                              return;
                          elapsed.push_back(s.elapsedSeconds);
                          if (!pausedOnce && s.reports == 1) {
                              pausedOnce = true;
                              run.SetPaused(true);
                          }
                          now += std::chrono::seconds(10);
                      })),
              S_OK);
    EXPECT_EQ(pausedPumps, 1);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(released, 1);
    ASSERT_GE(elapsed.size(), 2u);
    // The reports after the pause go on in steps of 10 s: the paused minute is not in them.
    for (std::size_t i = 1; i < elapsed.size(); ++i)
        EXPECT_NEAR(elapsed[i] - elapsed[i - 1], 10.0, 1e-9) << i;
}

TEST_F(ExportRunTest, StopsByThePageFileAndTheUsersPathStands) {
    ASSERT_EQ(Attach(), 2u);
    run.SetChecked(0, false);
    // The user's path (typed into the path box) goes into the run.
    const std::string mine = (fs::path(host.videos) / "mine.mkv").string();
    manager->SetOutputPath(1, mine);
    int held = 0, released = 0;
    events.holdAwake = [&] {
        ++held;
        return std::function<void()>([&] { ++released; });
    };
    ASSERT_EQ(run.Run(false, events), S_OK);
    ASSERT_EQ(run.State().written.size(), 1u);
    EXPECT_EQ(run.State().written[0], mine);
    EXPECT_EQ(manager->GetOutputPath(1), mine);
    // The page file runs low and the user says No: stopped with code 9, the lock let go.
    events.askOverwrite = [](const std::string&) { return exporting::OverwriteAnswer::Yes; };
    int asked = 0;
    events.checkPageFile = [&] {
        ++asked;
        return false;
    };
    const HRESULT r = run.Run(false, events);
    EXPECT_TRUE(FAILED(r));
    EXPECT_NE(r, E_ABORT);
    EXPECT_EQ(run.State().errorCode, 9);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(held, 2);
    EXPECT_EQ(released, 2);
}

TEST_F(ExportRunTest, NoToTheOverwriteQuestionTakesThePickedPath) {
    ASSERT_EQ(Attach(), 2u);
    run.SetChecked(0, false);
    ASSERT_EQ(run.Run(false, events), S_OK);
    const std::string first = run.State().written.at(0);
    const auto before = fs::last_write_time(first);
    const std::string picked = (fs::path(host.videos) / "other.mkv").string();
    int questions = 0, dialogs = 0;
    events.askOverwrite = [&](const std::string&) {
        ++questions;
        return exporting::OverwriteAnswer::No;
    };
    // The first dialog is cancelled (the question comes again), the second picks a path.
    events.askSavePath = [&](const std::string&) {
        return ++dialogs == 1 ? std::string() : picked;
    };
    ASSERT_EQ(run.Run(false, events), S_OK);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(dialogs, 2);
    ASSERT_EQ(run.State().written.size(), 1u);
    EXPECT_EQ(run.State().written[0], picked);
    EXPECT_EQ(fs::last_write_time(first), before);
}

TEST_F(ExportRunTest, ReadOnlyFolderOffersAnotherOrStops) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    ASSERT_EQ(Attach(), 2u);
    run.SetChecked(0, false);
    const fs::path locked = fs::path(host.videos) / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    manager->SetOutputPath(1, (locked / "out.mkv").string());
    events.askOtherFolder = [](const std::string&) { return std::string(); };
    EXPECT_TRUE(FAILED(run.Run(false, events)));
    EXPECT_TRUE(run.State().written.empty());
    const fs::path other = fs::path(host.videos) / "other";
    fs::create_directories(other);
    events.askOtherFolder = [&](const std::string&) { return other.string() + "/"; };
    ASSERT_EQ(run.Run(false, events), S_OK);
    ASSERT_EQ(run.State().written.size(), 1u);
    EXPECT_EQ(fs::path(run.State().written[0]), other / "out.mkv");
    fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(ExportRunTest, TheUsersFolderBecomesTheProjectsOwn) {
    ASSERT_EQ(Attach(), 2u);
    p->SetModified(false);
    EXPECT_FALSE(run.WriteOutputFolderBack());
    EXPECT_FALSE(p->GetModifiedFlag());
    const fs::path elsewhere = fs::path(host.videos) / "elsewhere";
    manager->SetOutputPath(0, (elsewhere / "a.mkv").string());
    EXPECT_TRUE(run.WriteOutputFolderBack());
    EXPECT_TRUE(p->GetModifiedFlag());
    EXPECT_EQ(p->Values().useDefaultVideoFolder, 0);
    EXPECT_EQ(fs::path(p->GetVideoFolder()), elsewhere / "");
}

} // namespace
} // namespace qc::ui
