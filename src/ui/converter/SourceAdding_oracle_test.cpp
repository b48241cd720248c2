// Sources added to the converter's list from files, folders and DVD folders, and converted with
// the lossless profile; the outputs are judged by ffprobe.
// The dialogs come before the test clips, whose namespace would take the media layer's name in
// these headers.
#include "ui/converter/AudioExport.h"
#include "ui/converter/EditorPanel.h"
#include "ui/uihelpers/ThemedWindows.h"

#include "ui/converter/SourceAdding.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/reader/TestClips.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/headless/Harness.h"
#include "ui/controls/DragDrop.h"
#include "ui/converter/ConverterTexts.h"
#include "ui/converter/ConverterWindow.h"
#include "ui/converter/ExportRun.h"
#include "ui/converter/LosslessManager.h"
#include "ui/converter/ManagerProfiles.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// A run's events that only report its progress.
exporting::ExportJobEvents Reporting(std::function<void(const ExportRunState&)> progress) {
    exporting::ExportJobEvents events;
    events.progress = std::move(progress);
    return events;
}

class SourceAddingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::FindTool("ffmpeg").empty() || test::FindTool("ffprobe").empty())
            GTEST_SKIP() << "ffmpeg not installed";
        ASSERT_TRUE(lossless.Make("Tessalon"));
        manager = lossless.manager.get();
        root = test::TestRoot() / "sources";
        fs::remove_all(root);
        fs::create_directories(root / "sub");
        clip = media::testclips::Make(
            "sources/a.mkv",
            {media::testclips::TestSource(160, 120, 25, 1), media::testclips::SineSource(48000, 1)},
            {"-c:v", "ffv1", "-c:a", "flac"});
        ASSERT_FALSE(clip.empty());
        fs::copy_file(clip, root / "sub" / "b.mkv");
        fs::copy_file(clip, root / ".hidden.mkv");
        test::WriteFileBytes(root / "notes.txt", "not a video");
        ASSERT_EQ(::mkfifo((root / "pipe.mkv").c_str(), 0600), 0);
        fs::create_directory_symlink(root, root / "sub" / "loop");
    }
    void TearDown() override { lossless.Release(); }
    std::string Probe(const fs::path& file, const std::string& entries) {
        return test::RunCommand({test::FindTool("ffprobe"), "-v", "error", "-count_frames",
                                 "-select_streams", "v:0", "-show_entries", "stream=" + entries,
                                 "-of", "csv=p=0", file.string()})
            .out;
    }

    LosslessTestManager lossless;
    profiles::CProfileManager* manager = nullptr;
    fs::path root, clip;
};

TEST_F(SourceAddingTest, FolderTreeAddsItsMediaFilesOnlyAndFollowsNoLink) {
    CSourceAdder adder(*manager);
    // The FIFO and a vanished file are refused before anything opens them.
    EXPECT_LT(adder.AddSourceFile((root / "pipe.mkv").string(), 0), 0);
    EXPECT_LT(adder.AddSourceFile((root / "gone.mkv").string(), 0), 0);
    // A project file that does not open: a failure, nothing added.
    test::WriteFileBytes(root / "broken.vproj", "not a project");
    EXPECT_LT(adder.AddSourceFile((root / "broken.vproj").string(), 0), 0);
    EXPECT_EQ(manager->GetFileCount(), 0);
    fs::remove(root / "broken.vproj");
    // a.mkv and sub/b.mkv: not the hidden file, the text, the FIFO or the loop back up.
    EXPECT_EQ(adder.AddSourceFolder(root.string()), 2);
    ASSERT_EQ(manager->GetFileCount(), 2);
    EXPECT_EQ(manager->m_nSelectedFile, 0);
    EXPECT_EQ(fs::path(manager->GetFile(0)->m_FileName).filename(), "a.mkv");
    EXPECT_EQ(fs::path(manager->GetFile(1)->m_FileName).filename(), "b.mkv");
}

TEST_F(SourceAddingTest, ADvdFolderOffersOnlyItsTitleSet) {
    const fs::path dvd = root / "disc";
    fs::create_directories(dvd / "VIDEO_TS");
    fs::copy_file(clip, dvd / "movie.mkv");
    EXPECT_EQ(CSourceAdder::FindDvdTitleSet(dvd.string()), "");
    test::WriteFileBytes(dvd / "VIDEO_TS.IFO", "DVDVIDEO-VMG");
    EXPECT_EQ(CSourceAdder::FindDvdTitleSet(dvd.string()), (dvd / "VIDEO_TS.IFO").string());
    test::WriteFileBytes(dvd / "VIDEO_TS" / "VIDEO_TS.IFO", "DVDVIDEO-VMG");
    EXPECT_EQ(CSourceAdder::FindDvdTitleSet(dvd.string() + "/"),
              (dvd / "VIDEO_TS" / "VIDEO_TS.IFO").string());
    // A title set cannot be read here: 23024, and the folder's other files stay out.
    CSourceAdder adder(*manager);
    std::vector<int> errors;
    adder.showError = [&](int id, const std::string&) { errors.push_back(id); };
    EXPECT_EQ(adder.AddSourceFolder(dvd.string()), 0);
    EXPECT_EQ(errors, std::vector<int>{23024});
    EXPECT_EQ(manager->GetFileCount(), 0);
}

TEST_F(SourceAddingTest, FileSourcesConvertToTheirOutputs) {
    CSourceAdder adder(*manager);
    ASSERT_GE(adder.AddSourceFile(clip.string(), 0), 0);
    ASSERT_GE(adder.AddSourceFile((root / "sub" / "b.mkv").string(), 0), 0);
    const fs::path out = test::TestRoot() / "converted";
    fs::remove_all(out);
    fs::create_directories(out);
    manager->SetSeparateOutputs(true);
    manager->SetOutputPath(0, (out / "a.mkv").string());
    manager->SetOutputPath(1, (out / "b.mkv").string());
    CExportRun run;
    int reports = 0;
    ASSERT_EQ(run.RunFiles(*manager, Reporting([&](const ExportRunState&) { ++reports; })), S_OK)
        << run.State().firstError;
    EXPECT_GE(reports, 2);
    ASSERT_EQ(run.State().written.size(), 2u);
    // The list is the pair's default one: the file's frame (160x120), every frame of it.
    for (const char* name : {"a.mkv", "b.mkv"})
        EXPECT_EQ(Probe(out / name, "codec_name,width,height,nb_read_frames"), "ffv1,160,120,25\n")
            << name;
    // The list stays as it was.
    EXPECT_EQ(manager->GetFileCount(), 2);
}

TEST_F(SourceAddingTest, JoinedFilesMakeOneOutput) {
    CSourceAdder adder(*manager);
    ASSERT_GE(adder.AddSourceFile(clip.string(), 0), 0);
    ASSERT_GE(adder.AddSourceFile((root / "sub" / "b.mkv").string(), 0), 0);
    const fs::path out = test::TestRoot() / "converted-joined";
    fs::remove_all(out);
    fs::create_directories(out);
    manager->SetSeparateOutputs(false);
    manager->ApplyOutputSettings(true);
    manager->SetOutputPath(-1, (out / "both.mkv").string());
    CExportRun run;
    // The run follows the joiner from the first source to the second, each named as current.
    std::vector<std::pair<int, std::string>> current;
    const auto follow = [&](const ExportRunState& s) {
        if (s.running && s.currentInput >= 0 &&
            (current.empty() || current.back().first != s.currentInput))
            current.emplace_back(s.currentInput, fs::path(s.currentName).filename().string());
    };
    ASSERT_EQ(run.RunFiles(*manager, Reporting(follow)), S_OK) << run.State().firstError;
    // (Reports come with the driver's clock: a short first source may pass between two.)
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back(), (std::pair<int, std::string>{1, "b.mkv"}));
    for (std::size_t i = 1; i < current.size(); ++i)
        EXPECT_LT(current[i - 1].first, current[i].first);
    ASSERT_EQ(run.State().written, std::vector<std::string>{(out / "both.mkv").string()});
    // Both files' frames, one after the other.
    EXPECT_EQ(Probe(out / "both.mkv", "codec_name,width,height,nb_read_frames"),
              "ffv1,160,120,50\n");
}

TEST_F(SourceAddingTest, AFileWithoutSoundConverts) {
    const std::string silent = media::testclips::Make(
        "sources/silent.mkv", {media::testclips::TestSource(160, 120, 25, 1)}, {"-c:v", "ffv1"});
    ASSERT_FALSE(silent.empty());
    CSourceAdder adder(*manager);
    ASSERT_GE(adder.AddSourceFile(silent, 0), 0);
    const fs::path out = test::TestRoot() / "converted-silent";
    fs::remove_all(out);
    fs::create_directories(out);
    manager->SetSeparateOutputs(true);
    manager->SetOutputPath(0, (out / "silent.mkv").string());
    CExportRun run;
    ASSERT_EQ(run.RunFiles(*manager, Reporting([](const ExportRunState&) {})), S_OK)
        << run.State().firstError;
    EXPECT_EQ(Probe(out / "silent.mkv", "codec_name,width,height,nb_read_frames"),
              "ffv1,160,120,25\n");
    // The profile's sound track is there, silent for the whole second.
    const std::string sound =
        test::RunCommand({test::FindTool("ffprobe"), "-v", "error", "-select_streams", "a:0",
                          "-show_entries", "stream=codec_type:format=duration", "-of", "csv=p=0",
                          (out / "silent.mkv").string()})
            .out;
    EXPECT_EQ(sound.rfind("audio\n", 0), 0u) << sound;
}

TEST_F(SourceAddingTest, FilesDroppedOnTheConvertersListAreAdded) {
    wk::test::Harness h;
    CManagerProfiles port(*manager);
    SetConverterProfileSource([&](ConverterForm) -> IConverterProfiles* { return &port; });
    struct Case {
        ConverterForm form;
        int rows; // after dropping a.mkv, a FIFO and a vanished path
    };
    for (const Case c : {Case{ConverterForm::Converter, 1}, Case{ConverterForm::Burner, 0},
                         Case{ConverterForm::Downloader, 0}}) {
        manager->CloseAllFiles(false);
        ToolWindowOptions o;
        o.form = c.form;
        o.title = ToolCaption(Text(ToolTextId(c.form)));
        CMainDlg d(o, nullptr);
        h.OnModal<CMainDlg>([&](CMainDlg& w) {
            w.ShowWindow(wk::SW_SHOW);
            CDragDropSource drag;
            drag.m_Files = {clip.string(), (root / "pipe.mkv").string(),
                            (root / "gone.mkv").string()};
            ASSERT_TRUE(drag.SetHDropData());
            const wk::HWND list = w.GetPanel() ? w.GetPanel()->GetFileList().m_hWnd : 0;
            h.PlanDrop(list, POINT{5, 5});
            DWORD effect = 0;
            drag.DoDragDrop(wk::DROPEFFECT_COPY, &effect);
            EXPECT_EQ(manager->GetFileCount(), c.rows) << int(c.form);
            w.EndDialog(wk::IDCANCEL);
        });
        h.AnswerTask(wk::IDOK); // the FIFO
        h.AnswerTask(wk::IDOK); // the vanished path
        d.DoModal();
    }
    SetConverterProfileSource(nullptr);
}

TEST_F(SourceAddingTest, DownloadedFilesOpenInTheInformationAndAudioExportDialogs) {
    wk::test::Harness h;
    CManagerProfiles port(*manager);
    SetConverterProfileSource([&](ConverterForm) -> IConverterProfiles* { return &port; });
    ToolWindowOptions o;
    o.form = ConverterForm::Downloader;
    o.title = ToolCaption(Text(ToolTextId(o.form)));
    CMainDlg d(o, nullptr);
    std::vector<std::string> shown;
    h.OnModal<CMainDlg>([&](CMainDlg& w) {
        h.OnModal<CFileInfo>([&](CFileInfo& info) {
            shown.push_back(info.m_pFileDesc ? info.m_pFileDesc->m_FileName : "none");
            info.EndDialog(wk::IDOK);
        });
        w.ShowDownloadedFileInfo(clip.string());
        h.OnModal<CThemedDialog<CAudioExport>>([&](CAudioExport& audio) {
            shown.push_back(audio.m_strOutputPath);
            audio.EndDialog(wk::IDCANCEL);
        });
        w.ExportDownloadedAudio(clip.string());
        // A file that does not open says so and shows no dialog.
        h.AnswerTask(wk::IDOK);
        w.ShowDownloadedFileInfo((root / "notes.txt").string());
        w.EndDialog(wk::IDCANCEL);
    });
    d.DoModal();
    // The export proposes the file's name in its own format.
    EXPECT_EQ(shown, (std::vector<std::string>{clip.string(), (root / "a.mp3").string()}));
    // The files the dialogs opened are not the converter's.
    EXPECT_EQ(manager->GetFileCount(), 0);
    SetConverterProfileSource(nullptr);
}

TEST_F(SourceAddingTest, AToolWindowConvertsAgainAfterADoneAndAFailedRun) {
    wk::test::Harness h;
    CManagerProfiles port(*manager);
    SetConverterProfileSource([&](ConverterForm) -> IConverterProfiles* { return &port; });
    CSourceAdder adder(*manager);
    ASSERT_GE(adder.AddSourceFile(clip.string(), 0), 0);
    manager->SetSeparateOutputs(true);
    const fs::path out = test::TestRoot() / "again";
    const fs::path locked = out / "locked";
    enum class Way { Done, DiskFull, ReadOnly };
    struct Step {
        fs::path target;
        Way way;
        INT_PTR answer; // of the one question the run asks
    };
    std::vector<Step> steps = {{out / "a.mkv", Way::Done, wk::IDOK},
                               {out / "b.mkv", Way::Done, wk::IDOK},
                               // The disk fills up after the output was begun: Yes stops.
                               {out / "c.mkv", Way::DiskFull, wk::IDYES},
                               {out / "d.mkv", Way::Done, wk::IDOK}};
    // (Root writes into a read-only folder.)
    if (::geteuid() != 0)
        steps.insert(steps.begin() + 3, {locked / "e.mkv", Way::ReadOnly, wk::IDNO});
    for (const ConverterForm form : {ConverterForm::Converter, ConverterForm::Stabilization}) {
        SCOPED_TRACE(int(form));
        fs::remove_all(out);
        fs::create_directories(locked);
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        ToolWindowOptions o;
        o.form = form;
        o.title = ToolCaption(Text(ToolTextId(form)));
        CMainDlg d(o, nullptr);
        std::vector<std::string> said;
        h.OnModal<CMainDlg>([&](CMainDlg& w) {
            std::vector<std::string> expected;
            for (const Step& step : steps) {
                SCOPED_TRACE(step.target.string());
                manager->SetOutputPath(0, step.target.string());
                w.GetPanel()->GetOutputPath().SetPath(step.target.string());
                w.SetFreeSpaceProbe([&](const std::string&, std::uint64_t& bytes) {
                    bytes = step.way == Way::DiskFull ? 1u << 20 : 1ull << 40;
                    return true;
                });
                h.AnswerTask(step.answer);
                const std::size_t before = h.ShownTasks().size();
                const int unanswered = h.Unanswered();
                w.OnConvertRequest();
                ASSERT_EQ(h.ShownTasks().size(), before + 1);
                EXPECT_EQ(h.Unanswered(), unanswered);
                said.push_back(h.ShownTasks().back().content);
                if (step.way == Way::Done) {
                    expected.push_back(step.target.filename().string());
                    EXPECT_EQ(Probe(step.target, "codec_name,width,height,nb_read_frames"),
                              "ffv1,160,120,25\n");
                }
                // The outputs and nothing else: no partial output, no working file.
                std::vector<std::string> left;
                for (const fs::path& folder : {out, locked})
                    for (const auto& e : fs::directory_iterator(folder))
                        if (e.path() != locked)
                            left.push_back(e.path().filename().string());
                std::sort(left.begin(), left.end());
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(left, expected);
                // The list keeps its file for the next run.
                EXPECT_EQ(manager->GetFileCount(), 1);
            }
            w.EndDialog(wk::IDCANCEL);
        });
        d.DoModal();
        fs::permissions(locked, fs::perms::owner_all);
        for (const std::string& text : said)
            EXPECT_EQ(text.find("read the source"), std::string::npos) << text;
    }
    SetConverterProfileSource(nullptr);
}

// A close that comes while "Conversion was completed!" shows asks nothing: the run is over and its
// file whole. The window closes once the message is answered.
TEST_F(SourceAddingTest, ClosingAtTheCompletionMessageAsksNothingAndCloses) {
    wk::test::Harness h;
    CManagerProfiles port(*manager);
    SetConverterProfileSource([&](ConverterForm) -> IConverterProfiles* { return &port; });
    CSourceAdder adder(*manager);
    ASSERT_GE(adder.AddSourceFile(clip.string(), 0), 0);
    const fs::path target = test::TestRoot() / "closing" / "a.mkv";
    fs::create_directories(target.parent_path());
    manager->SetOutputPath(0, target.string());
    ToolWindowOptions o;
    o.form = ConverterForm::Converter;
    o.title = ToolCaption(Text(ToolTextId(o.form)));
    CMainDlg d(o, nullptr);
    h.OnModal<CMainDlg>([&](CMainDlg& w) {
        w.GetPanel()->GetOutputPath().SetPath(target.string());
        h.AnswerTask([&](wk::TaskDialog&) {
            w.SendMessage(wk::WM_CLOSE, 0, 0);
            return INT_PTR(wk::IDOK);
        });
        w.OnConvertRequest();
        h.Advance(1000);
        EXPECT_TRUE(w.IsModalDone());
        if (!w.IsModalDone())
            w.EndDialog(wk::IDCANCEL);
    });
    d.DoModal();
    std::vector<std::string> said;
    for (const auto& t : h.ShownTasks())
        said.push_back(t.content);
    EXPECT_EQ(said, std::vector<std::string>{Text(23029)});
    EXPECT_EQ(Probe(target, "codec_name,nb_read_frames"), "ffv1,25\n");
    SetConverterProfileSource(nullptr);
}

// A full disk that "No" does not free is asked about again until the run is stopped: the output
// the writer had begun is not finished as though it were whole. The disk's query measures only
// what exists (as the file system's does: the output has no file of its own name before its end).
TEST_F(SourceAddingTest, ADiskThatStaysFullIsAskedAboutUntilTheRunStops) {
    wk::test::Harness h;
    CManagerProfiles port(*manager);
    SetConverterProfileSource([&](ConverterForm) -> IConverterProfiles* { return &port; });
    CSourceAdder adder(*manager);
    ASSERT_GE(adder.AddSourceFile(clip.string(), 0), 0);
    manager->SetSeparateOutputs(true);
    const fs::path out = test::TestRoot() / "full";
    fs::remove_all(out);
    fs::create_directories(out);
    const fs::path target = out / "c.mkv";
    ToolWindowOptions o;
    o.form = ConverterForm::Converter;
    o.title = ToolCaption(Text(ToolTextId(o.form)));
    CMainDlg d(o, nullptr);
    std::vector<std::string> measured;
    h.OnModal<CMainDlg>([&](CMainDlg& w) {
        manager->SetOutputPath(0, target.string());
        w.GetPanel()->GetOutputPath().SetPath(target.string());
        w.SetFreeSpaceProbe([&](const std::string& path, std::uint64_t& bytes) {
            measured.push_back(path);
            std::error_code ec;
            if (!fs::exists(path, ec))
                return false;
            bytes = 1u << 20;
            return true;
        });
        h.AnswerTask(wk::IDNO);
        h.AnswerTask(wk::IDYES);
        const std::size_t before = h.ShownTasks().size();
        w.OnConvertRequest();
        ASSERT_EQ(h.ShownTasks().size(), before + 2);
        EXPECT_EQ(h.ShownTasks()[before].content, h.ShownTasks()[before + 1].content);
        EXPECT_TRUE(fs::is_empty(out));
        w.EndDialog(wk::IDCANCEL);
    });
    d.DoModal();
    EXPECT_FALSE(measured.empty());
    SetConverterProfileSource(nullptr);
}

// What the window's ribbon shows on screen is what its window was last told to draw: a peer that
// keeps, at every redraw while the run goes on, the progress the ribbon then held.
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

TEST_F(SourceAddingTest, TheConversionTabDrawsTheRunsProgressWhileItGoes) {
    wk::test::Harness h;
    CManagerProfiles port(*manager);
    SetConverterProfileSource([&](ConverterForm) -> IConverterProfiles* { return &port; });
    CSourceAdder adder(*manager);
    ASSERT_GE(adder.AddSourceFile(clip.string(), 0), 0);
    manager->SetSeparateOutputs(true);
    const fs::path out = test::TestRoot() / "drawn";
    fs::remove_all(out);
    fs::create_directories(out);
    ToolWindowOptions o;
    o.form = ConverterForm::Converter;
    o.title = ToolCaption(Text(ToolTextId(o.form)));
    CMainDlg d(o, nullptr);
    std::vector<std::pair<int, std::string>> drawn; // total bar, elapsed text
    h.OnModal<CMainDlg>([&](CMainDlg& w) {
        wk::HWND ribbonWindow = 0;
        for (const wk::HWND child : w.GetChildren())
            if (auto* state = wk::GetControlState<wk::RibbonWindowState>(child);
                state && state->ribbon == w.GetRibbon())
                ribbonWindow = child;
        ASSERT_NE(ribbonWindow, wk::HWND(0));
        auto peer = std::make_unique<DrawnProgress>();
        peer->onSync = [&] {
            if (w.GetExportRun().State().running)
                drawn.emplace_back(w.GetRibbon()->FindControl(21019)->GetPos(),
                                   w.GetRibbon()->FindControl(21023)->GetCaption());
        };
        wk::FindWindowData(ribbonWindow)->peer = std::move(peer);
        manager->SetOutputPath(0, (out / "a.mkv").string());
        w.GetPanel()->GetOutputPath().SetPath((out / "a.mkv").string());
        h.AnswerTask(wk::IDOK);
        w.OnConvertRequest();
        wk::FindWindowData(ribbonWindow)->peer.reset();
        w.EndDialog(wk::IDCANCEL);
    });
    d.DoModal();
    SetConverterProfileSource(nullptr);
    // The pass's last report (100 %) was drawn before the run ended.
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().first, 100);
    EXPECT_NE(drawn.back().second.find("(100%)"), std::string::npos) << drawn.back().second;
}
} // namespace
} // namespace qc::ui
