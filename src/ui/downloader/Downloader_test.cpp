#include <gtest/gtest.h>

// The player headers come before the task headers declare qc::media.
// clang-format off
#include "ui/player/PlayerWindowTestDoubles.h"
#include "ui/downloader/DownloaderPlayer.h"
// clang-format on

#include <filesystem>
#include <map>

#include "TestEnvironment.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/downloader/Downloader.h"

namespace qc::ui::downloader {
namespace {

namespace fs = std::filesystem;
using qc::test::TestRoot;

TEST(Downloader, LinksFromTheUrlBox) {
    const std::string big = "http://127.0.0.1/" + std::string(2 << 20, 'a');
    struct Case {
        std::string typed, expected;
    } cases[] = {
        {"HTTPS://Example.org/Watch?v=1", "https://Example.org/Watch?v=1"}, // only the scheme
        {"  http://127.0.0.1:8080/a.html \n", "http://127.0.0.1:8080/a.html"},
        {"http://xn--bcher-kva.example/v", "http://xn--bcher-kva.example/v"},
        {"http://b\xc3\xbc"
         "cher.example/v",
         "http://b\xc3\xbc"
         "cher.example/v"},
        {"http:", ""},
        {"abc", ""}, // five characters or fewer: no scheme, refused as typed
        {"example.org/watch", ""},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"data:text/html,<b>x</b>", ""},
        {"ftp://example.org/a.flv", ""},
        {"http://a.org/x\ny", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeLink(c.typed), c.expected) << c.typed;
    EXPECT_EQ(NormalizeLink(big).size(), kMaxLinkLength);
}

TEST(Downloader, GoToSiteAddresses) {
    struct Case {
        const char* url;
        const char* opened;
    } cases[] = {
        {"https://example.org/v", "https://example.org/v"}, // not "http://https://..."
        {"http://example.org/v", "http://example.org/v"},
        {"HTTP://example.org/v", "HTTP://example.org/v"},
        {"example.org/v", "http://example.org/v"},
        {"example.org:8080/v", "http://example.org:8080/v"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"mailto:a@b", ""},
        {"", ""},
        {"http://a.org/ x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SiteAddress(c.url), c.opened) << c.url;
}

TEST(Downloader, FileNamesAndOutputFolders) {
    EXPECT_EQ(TaskFileName("/v/", "", 0), "/v/FLVVideo.flv");
    EXPECT_EQ(TaskFileName("/v", "Clip", 1), "/v/Clip.wmv");
    EXPECT_EQ(TaskFileName("/v/", "a:b?c", 2), "/v/a_b_c.mp4");
    EXPECT_EQ(TaskFileName("/v/", "Clip", 7), "/v/Clip");
    EXPECT_EQ(TaskFileName("/v/", "../up", 0), "/v/.._up.flv");
    EXPECT_EQ(OutputFolderSetting("/"), "/");
    EXPECT_EQ(OutputFolderSetting("/data/Video"), "/data/Video/");
    EXPECT_EQ(OutputFolderSetting("/data/Video/"), "/data/Video/");
}

TEST(Downloader, ThumbnailPictures) {
    const fs::path dir = TestRoot() / "thumbs";
    fs::create_directories(dir);
    gfx::Image source(120, 70);
    ASSERT_TRUE(source.SavePng((dir / "a.jpg").string())); // named .jpg, detected by signature
    auto picture = LoadThumbnailPicture((dir / "a.jpg").string());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 120);
    EXPECT_EQ(picture->Height(), 70);
    qc::test::WriteFileBytes(dir / "html.jpg", "<html>not a picture</html>");
    EXPECT_EQ(LoadThumbnailPicture((dir / "html.jpg").string()), nullptr);
    EXPECT_EQ(LoadThumbnailPicture((dir / "missing.jpg").string()), nullptr);
    // A PNG header declaring 20000 × 20000 pixels is refused before anything is allocated.
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR", 8);
    png += std::string("\0\0\x4e\x20\0\0\x4e\x20\x08\x06\0\0\0", 13);
    png += std::string(4, '\0') + std::string(64, '\0');
    qc::test::WriteFileBytes(dir / "huge.png", png);
    EXPECT_EQ(LoadThumbnailPicture((dir / "huge.png").string()), nullptr);
}

// What the converter window got.
struct HostSpy : IDownloaderHost {
    std::string url = "x";
    bool converting = false;
    std::vector<std::string> added;
    int conversionTab = 0;
    std::string GetRibbonUrl() override { return url; }
    void SetRibbonUrl(const std::string& text) override { url = text; }
    void OnOutputFolderChanged() override {}
    bool IsConverting() override { return converting; }
    int AddFileToConverter(const std::string& path) override {
        added.push_back(path);
        return 0;
    }
    void SelectConversionTab() override { ++conversionTab; }
    std::vector<std::string> fileCommands;
    void ExportDownloadedAudio(const std::string& path) override {
        fileCommands.push_back("audio " + path);
    }
    void ShowDownloadedFileInfo(const std::string& path) override {
        fileCommands.push_back("info " + path);
    }
};

// A page the fake request finds.
struct Page {
    std::string title, fileUrl;
    int streamType = 0;
    std::vector<std::string> pending{};
    bool ok = true;
};

class DownloaderPanel : public ::testing::Test {
protected:
    void SetUp() override {
        wk::ModalAnswers::Get().Clear();
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 900, 600}, nullptr, 0));
        out = TestRoot() / "out";
        fs::create_directories(out);
        panel.outputFolder = out.string() + "/";
        panel.strings = [](unsigned id) { return "S" + std::to_string(id); };
        panel.runRequest = [this](CWebTask& task, const std::string& link, bool& cancelled) {
            calls.push_back(link);
            modes.push_back(task.Mode);
            hd.push_back(task.HDVideo);
            const auto it = pages.find(link);
            if (it == pages.end() || !it->second.ok) {
                cancelled = it == pages.end();
                return INT_PTR(wk::IDCANCEL);
            }
            task.VideoURL = link;
            task.Title = it->second.title;
            task.FileURL = it->second.fileUrl;
            task.StreamType = it->second.streamType;
            task.PendingPages = it->second.pending;
            task.Mode = CWebTask::kStoppedMode; // manual start: nothing downloads
            return INT_PTR(wk::IDOK);
        };
        panel.online = net;
        ASSERT_TRUE(panel.CreatePanel(&owner, &host));
        panel.TaskList().DeleteAllTasks();
    }
    void TearDown() override {
        panel.ShutdownPanel();
        wk::ModalAnswers::Get().Clear();
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> t;
        for (int i = 0; i < panel.TaskList().GetTaskCount(); ++i)
            t.push_back(panel.TaskList().GetTask(i)->Title);
        return t;
    }
    void Select(std::set<int> rows) {
        panel.TaskList().List().selected = std::move(rows);
        panel.TaskList().Rebuild();
    }
    // A task put straight into the list.
    CWebTask* Put(const std::string& title, int mode, const std::string& file = {}) {
        TaskRef t(new CWebTask);
        t->Title = title;
        t->Mode = mode;
        t->FileURL = "http://"; // fails at once if anything starts it
        t->VideoURL = "http://127.0.0.1/" + title;
        t->DstFileName = file;
        panel.TaskList().List().tasks.push_back(t);
        panel.TaskList().Rebuild();
        return t.Get();
    }
    std::size_t Pending() { return wk::ModalAnswers::Get().Describe().size(); }

    struct Net : qc::http::IOnlineState {
        bool on = true;
        bool IsOnline() override { return on; }
    };
    std::shared_ptr<Net> net = std::make_shared<Net>();
    wk::test::Harness h;
    wk::Wnd owner;
    CDownloader panel;
    HostSpy host;
    fs::path out;
    std::map<std::string, Page> pages;
    std::vector<std::string> calls;
    std::vector<int> modes;
    std::vector<int> hd;
};

TEST_F(DownloaderPanel, LinkRuns) {
    pages["http://s/a"] = {"A", "http://s/a.flv"};
    pages["http://s/list"] = {"List", "http://s/l.flv", 0, {"http://s/p1", "http://s/p2"}};
    pages["http://s/p1"] = {"P1", "http://s/p1.mp4", 2};
    pages["http://s/p2"] = {"", "http://s/p2.flv", 0};
    pages["http://s/odd"] = {"Odd", "http://s/odd.bin", 7};

    // Nothing queued: the request starts at once; with a waiting task it waits.
    ASSERT_TRUE(panel.AddLink("http://s/a"));
    EXPECT_EQ(modes.back(), CWebTask::kDownloading);
    Put("Waiting", CWebTask::kWaiting);
    ASSERT_TRUE(panel.AddLink("http://s/odd"));
    EXPECT_EQ(modes.back(), CWebTask::kWaiting);
    // The HD box: on → HDVideo 18; off (saved as the setting) → 0.
    auto* box = dynamic_cast<wk::Button*>(panel.GetDlgItem(CDownloader::kHdCheck));
    ASSERT_NE(box, nullptr);
    box->SetCheck(1);
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kHdCheck, 0);
    wk::ModalAnswers::Get().QueueTask(wk::IDNO, false); // "Link already exist"
    ASSERT_TRUE(panel.AddLink("http://s/a"));
    EXPECT_EQ(hd.back(), 18);
    box->SetCheck(0);
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kHdCheck, 0);
    EXPECT_EQ(settings::GetAppParams().HDQuality, 0);
    wk::ModalAnswers::Get().QueueTask(wk::IDNO, false); // "Link already exist"
    ASSERT_TRUE(panel.AddLink("http://s/a"));
    EXPECT_EQ(hd.back(), 0);
    EXPECT_EQ(Pending(), 0u);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Odd", "A", "Waiting"}));
    EXPECT_EQ(panel.TaskList().GetTask(0)->DstFileName, out.string() + "/Odd");
    panel.TaskList().DeleteTask(2);

    // A play list: one request per further page, in order, each new task at the top.
    calls.clear();
    ASSERT_TRUE(panel.AddLink("http://s/list"));
    EXPECT_EQ(calls, (std::vector<std::string>{"http://s/list", "http://s/p1", "http://s/p2"}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"", "P1", "List", "Odd", "A"}));
    EXPECT_EQ(panel.TaskList().GetTask(0)->DstFileName, out.string() + "/FLVVideo.flv");
    EXPECT_EQ(panel.TaskList().GetTask(1)->DstFileName, out.string() + "/P1.mp4");

    // "Link already exist": No adds nothing but succeeds; Cancel ends the run; Yes replaces.
    wk::ModalAnswers::Get().QueueTask(wk::IDNO, false);
    host.url = "http://s/a";
    panel.DownloadRibbonUrl();
    EXPECT_EQ(host.url, "");
    EXPECT_EQ(Titles().size(), 5u);
    wk::ModalAnswers::Get().QueueTask(wk::IDCANCEL, false);
    calls.clear();
    EXPECT_FALSE(panel.AddLink("http://s/list"));
    EXPECT_EQ(calls.size(), 1u); // the further pages were never asked for
    CWebTask* old = panel.TaskList().GetTask(4);
    wk::ModalAnswers::Get().QueueTask(wk::IDYES, false);
    EXPECT_TRUE(panel.AddLink("http://s/a"));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "", "P1", "List", "Odd"}));
    EXPECT_NE(panel.TaskList().GetTask(0), old);
    EXPECT_EQ(Pending(), 0u);
}

TEST_F(DownloaderPanel, ShutdownSavesTheListOnce) {
    pages["http://s/keep"] = {"Keep", "http://s/keep.flv"};
    ASSERT_TRUE(panel.AddLink("http://s/keep"));
    panel.ShutdownPanel();
    EXPECT_EQ(panel.TaskList().GetTaskCount(), 0);
    panel.ShutdownPanel();
    panel.DestroyWindow();
    CDownloader again;
    again.online = net;
    ASSERT_TRUE(again.CreatePanel(&owner, &host));
    ASSERT_EQ(again.TaskList().GetTaskCount(), 1);
    EXPECT_EQ(again.TaskList().GetTask(0)->Title, "Keep");
    EXPECT_EQ(again.TaskList().GetTask(0)->Mode, CWebTask::kStoppedMode);
    again.TaskList().DeleteAllTasks();
    again.TaskList().ExportLinks();
}

TEST_F(DownloaderPanel, ExistingFilesAndFailedRequests) {
    pages["http://s/b"] = {"B", "http://s/b.flv"};
    pages["http://s/bad"] = {"Bad", "", 0, {}, false};
    qc::test::WriteFileBytes((out / "B.flv").string(), "old");
    // "This file has already existed": Cancel ends the run, Yes keeps the name.
    wk::ModalAnswers::Get().QueueTask(wk::IDCANCEL, false);
    EXPECT_FALSE(panel.AddLink("http://s/b"));
    EXPECT_EQ(panel.TaskList().GetTaskCount(), 0);
    wk::ModalAnswers::Get().QueueTask(wk::IDYES, false);
    EXPECT_TRUE(panel.AddLink("http://s/b"));
    EXPECT_EQ(panel.TaskList().GetTask(0)->DstFileName, (out / "B.flv").string());
    // A failed request the user did not cancel: "Service not detected!" (no service), no task.
    wk::ModalAnswers::Get().QueueTask(wk::IDOK, false);
    EXPECT_FALSE(panel.AddLink("http://s/bad"));
    EXPECT_EQ(Pending(), 0u);
    // Cancelled by the user: no message at all.
    EXPECT_FALSE(panel.AddLink("http://s/unknown"));
    // Refused links never reach a request.
    calls.clear();
    wk::ModalAnswers::Get().QueueTask(wk::IDOK, false);
    EXPECT_FALSE(panel.AddLink("file:///etc/passwd"));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(panel.TaskList().GetTaskCount(), 1);
    // Offline: "Check the Internet connection" and no request; this machine's site still works.
    net->on = false;
    pages["http://127.0.0.1:9/c"] = {"C", "http://127.0.0.1:9/c.flv"};
    wk::ModalAnswers::Get().QueueTask(wk::IDOK, false);
    EXPECT_FALSE(panel.AddLink("http://example.org/c"));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Pending(), 0u);
    EXPECT_TRUE(panel.AddLink("http://127.0.0.1:9/c"));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(DownloaderPanel, StartStopAndDelete) {
    CWebTask* done = Put("Done", CWebTask::kDownloaded, (out / "shared.flv").string());
    done->DownloadedSize = 1234;
    Put("Twin", CWebTask::kStoppedMode, (out / "shared.flv").string());
    CWebTask* waiting = Put("Wait", CWebTask::kWaiting, (out / "w.flv").string());
    qc::test::WriteFileBytes((out / "shared.flv").string(), "data");

    // Start on a downloaded task answered No: unchanged.
    Select({0});
    wk::ModalAnswers::Get().QueueTask(wk::IDNO, false);
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kCmdStart, 0);
    EXPECT_EQ(done->Mode, CWebTask::kDownloaded);
    EXPECT_EQ(done->DownloadedSize.load(), 1234);
    // Stop/wait: waiting → stopped → waiting.
    Select({2});
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kStopWait, 0);
    EXPECT_EQ(waiting->Mode, CWebTask::kStoppedMode);
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kCmdStopWait, 0);
    EXPECT_EQ(waiting->Mode, CWebTask::kWaiting);

    // Deleting one of two tasks that share a file does not ask; the file stays.
    wk::ModalAnswers::Get().QueueTask(wk::IDYES, false);
    Select({1});
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kCmdDelete, 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Done", "Wait"}));
    EXPECT_EQ(Pending(), 1u);
    EXPECT_TRUE(fs::exists(out / "shared.flv"));
    // Put the twin back and delete both: one question, the file goes.
    Put("Twin", CWebTask::kStoppedMode, (out / "shared.flv").string());
    Select({0, 2});
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kDelete, 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Wait"}));
    EXPECT_EQ(Pending(), 0u);
    EXPECT_FALSE(fs::exists(out / "shared.flv"));
}

TEST_F(DownloaderPanel, ConvertSortAndProgress) {
    CWebTask* tasks[4];
    const char* titles[4] = {"B", "D", "A", "C"};
    for (int mode = 0; mode < 4; ++mode)
        tasks[mode] =
            Put(titles[mode], mode, (out / (std::string(titles[mode]) + ".flv")).string());
    Select({0, 1, 2, 3});
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kConvert, 0);
    EXPECT_EQ(host.added, (std::vector<std::string>{tasks[2]->DstFileName, tasks[3]->DstFileName}));
    EXPECT_EQ(host.conversionTab, 1);
    host.converting = true;
    wk::ModalAnswers::Get().QueueTask(wk::IDOK, false);
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kCmdConvert, 0);
    EXPECT_EQ(host.added.size(), 2u);
    EXPECT_EQ(Pending(), 0u);
    // "Export audio" and "Information" take the first selected task's file to the converter.
    Select({1, 3});
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kCmdExportAudio, 0);
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kCmdInformation, 0);
    EXPECT_EQ(host.fileCommands, (std::vector<std::string>{"audio " + tasks[1]->DstFileName,
                                                           "info " + tasks[1]->DstFileName}));

    // Progress for a task that is not downloading leaves its row (and its mode).
    const std::string before = panel.TaskList().RowMarkup(2);
    tasks[2]->DownloadedSize = 999;
    panel.SendMessage(CDownloader::WM_WEBTASK_PROGRESS, WPARAM(tasks[2]), 5000);
    panel.SendMessage(CDownloader::WM_WEBTASK_PROGRESS, WPARAM(tasks[2]), LPARAM(-2));
    EXPECT_EQ(panel.TaskList().RowMarkup(2), before);
    EXPECT_EQ(tasks[2]->Mode, CWebTask::kStoppedMode);
    // The end of a download: downloaded on success, stopped with the error mark otherwise.
    tasks[0]->Result = false;
    panel.SendMessage(CDownloader::WM_WEBTASK_PROGRESS, WPARAM(tasks[0]), LPARAM(-2));
    EXPECT_EQ(tasks[0]->Mode, CWebTask::kStoppedMode);
    // A task no row holds is ignored.
    CWebTask stray;
    panel.SendMessage(CDownloader::WM_WEBTASK_PROGRESS, WPARAM(&stray), LPARAM(-2));

    // Sorting: the main part does nothing before a choice; the first choice sorts descending,
    // the next click ascending.
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kSortButton, 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"B", "D", "A", "C"}));
    // The drop-down part of the split button opens the sort menu.
    wk::Wnd* sort = panel.GetDlgItem(CDownloader::kSortButton);
    ASSERT_NE(sort, nullptr);
    RECT r{};
    sort->GetClientRect(&r);
    wk::ModalAnswers::Get().QueueMenu(kSortByTitle);
    sort->SendMessage(wk::WM_LBUTTONDOWN, wk::MK_LBUTTON,
                      wk::MAKELPARAM(r.right - 3, r.bottom / 2));
    EXPECT_EQ(panel.GetSortKey(), unsigned(kSortByTitle));
    EXPECT_EQ(sort->GetWindowText(), "S33117");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"D", "C", "B", "A"}));
    EXPECT_TRUE(panel.IsSortDescending());
    panel.SendMessage(wk::WM_COMMAND, CDownloader::kSortButton, 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "B", "C", "D"}));
}

// The preview pane over a fake player: the first selected task's file, Play/Pause/Stop, and the
// pause while the data runs out during a download.
class DownloaderPreview : public DownloaderPanel {
protected:
    void SetUp() override {
        DownloaderPanel::SetUp();
        fake = ::media::MakeRef<qc::ui::test::FakePlayer>();
        clip = ::media::MakeRef<qc::ui::test::FakeMediaFile>();
        clip->video = {::media::VideoFormatInfo{
            .codecName = "h264", .width = 320, .height = 180, .frameRate = 25}};
        clip->durationMs = 4000;
        preview = std::make_unique<CDownloaderPlayer>(fake.Get());
        preview->View().openFile = [this](const std::string& path) {
            opened.push_back(path);
            return fs::exists(path) ? ::media::Ref<::media::IMediaFile>(clip.Get())
                                    : ::media::Ref<::media::IMediaFile>();
        };
        ASSERT_TRUE(preview->Create(&owner, RECT{0, 0, 320, 240}));
        panel.preview = preview.get();
    }
    void TearDown() override {
        panel.preview = nullptr;
        preview->ClosePlayer();
        DownloaderPanel::TearDown();
    }
    void Command(UINT id) { panel.SendMessage(wk::WM_COMMAND, id, 0); }
    void SelectionMoved() { panel.SendMessage(CDownloader::WM_DOWNLOADER_SELCHANGE, 0, 0); }
    ::media::Ref<qc::ui::test::FakePlayer> fake;
    ::media::Ref<qc::ui::test::FakeMediaFile> clip;
    std::unique_ptr<CDownloaderPlayer> preview;
    std::vector<std::string> opened;
};

TEST_F(DownloaderPreview, TheSelectedTasksFileIsPlayedPausedAndStopped) {
    const std::string file = (out / "clip.mp4").string();
    qc::test::WriteFileBytes(file, "data");
    Put("Missing", CWebTask::kWaiting, (out / "none.mp4").string());
    CWebTask* done = Put("Done", CWebTask::kDownloaded, file);
    // A task whose file is not there: nothing to play.
    Select({0});
    SelectionMoved();
    EXPECT_FALSE(preview->View().HasMedia());
    EXPECT_EQ(preview->View().m_Time.GetText(), "00:00 / 00:00");
    Command(CDownloader::kCmdPlay);
    EXPECT_FALSE(preview->View().IsPlaying());
    // The downloaded one: loaded and cued; selecting it again changes nothing.
    Select({1});
    SelectionMoved();
    EXPECT_EQ(preview->GetCurrentTask(), done);
    EXPECT_TRUE(preview->View().HasMedia());
    EXPECT_EQ(preview->View().m_Time.GetText(), "00:00 / 00:04");
    fake->calls.clear();
    opened.clear();
    SelectionMoved();
    EXPECT_TRUE(fake->calls.empty());
    EXPECT_TRUE(opened.empty());
    // Play opens the file again (what came meanwhile) and plays from where it was.
    fake->position = 1500;
    Command(CDownloader::kCmdPlay);
    EXPECT_EQ(opened, std::vector<std::string>{file});
    EXPECT_TRUE(preview->View().IsPlaying());
    EXPECT_NE(std::find(fake->calls.begin(), fake->calls.end(), "seek 1500"), fake->calls.end());
    Command(CDownloader::kCmdPause);
    EXPECT_EQ(fake->state, ::media::kPlayerPaused);
    Command(CDownloader::kCmdPlay);
    Command(CDownloader::kCmdStop);
    EXPECT_FALSE(preview->View().IsPlaying());
    EXPECT_EQ(fake->position, 0);
    // Deleting the previewed task unloads it first.
    wk::ModalAnswers::Get().QueueTask(wk::IDNO, false);
    Command(CDownloader::kCmdDelete);
    EXPECT_EQ(preview->GetCurrentTask(), nullptr);
    EXPECT_FALSE(preview->View().HasMedia());
}

// Play on an MP4 task whose file now tells another length: the task takes it with the frame
// size and the list is saved; the same length again saves nothing; another stream type keeps its.
TEST_F(DownloaderPreview, PlayGivesAnMp4TaskItsLengthAndSavesTheList) {
    const fs::path list = TestRoot() / "preview-links.xml";
    panel.TaskList().List().listFile = list.string();
    int saves = 0;
    preview->saveTasks = [&] {
        ++saves;
        panel.TaskList().ExportLinks();
    };
    const std::string file = (out / "grown.mp4").string();
    qc::test::WriteFileBytes(file, "data");
    CWebTask* mp4 = Put("Grown", CWebTask::kDownloaded, file);
    mp4->StreamType = 2;
    mp4->Duration = 3;
    CWebTask* flv = Put("Flv", CWebTask::kDownloaded, file);
    flv->Duration = 3;
    Select({0});
    Command(CDownloader::kCmdPlay);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(mp4->Duration, 4);
    EXPECT_EQ(mp4->Width, 320);
    EXPECT_EQ(mp4->Height, 180);
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        const std::string query = "xmllint --xpath 'string(//*[local-name()=\"Duration\" or "
                                  "@name=\"Duration\"])' '" +
                                  list.string() + "' > '" + list.string() + ".txt'";
        ASSERT_EQ(std::system(query.c_str()), 0);
        const std::string text = qc::test::ReadFileBytes(list.string() + ".txt");
        EXPECT_EQ(text.substr(0, text.find('\n')), "4");
    }
    Command(CDownloader::kCmdPause);
    Command(CDownloader::kCmdPlay);
    EXPECT_EQ(saves, 1);
    Select({1});
    Command(CDownloader::kCmdPlay);
    EXPECT_EQ(flv->Duration, 3);
    EXPECT_EQ(saves, 1);
}

// The seek bar released at the end of the data the player has, with more downloaded since: the
// file is opened again first; released inside the data, or with nothing new, it only seeks.
TEST_F(DownloaderPreview, SeekingToTheEndOfTheDataOpensTheGrownFile) {
    const std::string file = (out / "growing.mp4").string();
    qc::test::WriteFileBytes(file, "data");
    CWebTask* task = Put("Growing", CWebTask::kDownloading, file);
    task->DownloadedSize = 1000;
    Select({0});
    Command(CDownloader::kCmdPlay);
    ASSERT_TRUE(preview->View().IsPlaying());
    opened.clear();
    preview->View().onSlider(2000, true);
    preview->View().onSlider(4000, true); // nothing new yet
    EXPECT_TRUE(opened.empty());
    task->DownloadedSize = 5000;
    clip->durationMs = 8000;
    preview->View().onSlider(3950, true);
    EXPECT_EQ(opened, std::vector<std::string>{file});
    EXPECT_TRUE(preview->View().IsPlaying());
    EXPECT_EQ(fake->position, 3950);
    EXPECT_EQ(preview->View().GetDuration(), 8000);
}

TEST_F(DownloaderPreview, MovingTheVolumeUnmutes) {
    auto& params = settings::GetAppParams();
    const int volume = params.Volume, mute = params.Mute;
    params.Mute = 1;
    params.Volume = 80;
    CEmbeddedPlayer& view = preview->View();
    view.ToggleMute();
    view.ToggleMute(); // shown muted again
    EXPECT_EQ(view.m_Volume.GetValue(), 0);
    view.m_Volume.SetValue(40);
    view.SendMessage(WM_CONTROL_CHANGING, WPARAM(view.m_Volume.m_hWnd), 0);
    EXPECT_EQ(params.Mute, 0);
    EXPECT_EQ(view.m_Volume.GetValue(), 40);
    params.Volume = volume, params.Mute = mute;
}

TEST_F(DownloaderPreview, PlaybackWaitsForDataWhileTheTaskDownloads) {
    const std::string file = (out / "part.mp4").string();
    qc::test::WriteFileBytes(file, "data");
    CWebTask* task = Put("Part", CWebTask::kDownloading, file);
    task->DownloadedSize = 1000;
    Select({0});
    Command(CDownloader::kCmdPlay);
    ASSERT_TRUE(preview->View().IsPlaying());
    // 1.5 s before the end of the data, and opening it again gives no more: buffering.
    fake->position = 2500;
    fake->Raise(::media::kPlayerEventPosition);
    h.Pump();
    EXPECT_TRUE(preview->IsBuffering());
    EXPECT_FALSE(preview->View().IsPlaying());
    // Progress of less than six seconds of media changes nothing; more resumes at the position.
    task->DownloadedSize = 1000 + BufferingNeed(0, 0);
    panel.SendMessage(CDownloader::WM_WEBTASK_PROGRESS, WPARAM(task), 10);
    EXPECT_TRUE(preview->IsBuffering());
    clip->durationMs = 9000;
    task->DownloadedSize = 1001 + BufferingNeed(0, 0);
    panel.SendMessage(CDownloader::WM_WEBTASK_PROGRESS, WPARAM(task), 20);
    EXPECT_FALSE(preview->IsBuffering());
    EXPECT_TRUE(preview->View().IsPlaying());
    EXPECT_EQ(fake->position, 2500);
    EXPECT_EQ(BufferingNeed(0, 0), 396000);
    EXPECT_EQ(BufferingNeed(1000000, 200000), 900000);
}

// The task buttons' tip window: the button's text titled "Information" after 500 ms over the
// button, gone once the pointer leaves it; nothing over other windows or with a button held.
TEST_F(DownloaderPanel, TaskButtonsShowTheirTextsInTheTipWindow) {
    wk::Wnd* start = panel.GetDlgItem(CDownloader::kStart);
    ASSERT_NE(start, nullptr);
    CTipWindow& tip = panel.TipWindow();
    h.Move(start->m_hWnd, POINT{5, 5});
    h.Pump();
    EXPECT_TRUE(tip.IsPending());
    EXPECT_FALSE(tip.IsShown());
    EXPECT_EQ(tip.GetDelay(), 500u);
    h.Advance(499);
    h.Pump();
    EXPECT_FALSE(tip.IsShown());
    // Further moves over the same button do not start the delay again.
    h.Move(start->m_hWnd, POINT{6, 6});
    h.Advance(1);
    h.Pump();
    ASSERT_TRUE(tip.IsShown());
    EXPECT_EQ(tip.GetTitle(), "S20001");
    EXPECT_EQ(tip.GetText(), "S21212");
    RECT button{};
    start->GetWindowRect(&button);
    panel.ScreenToClient(&button);
    EXPECT_EQ(tip.GetToolRect(), button);
    EXPECT_EQ(tip.GetMargins().cx, 4);
    EXPECT_EQ(tip.GetLineSpacing(), 4);
    // The pointer goes over the list: the tip goes and none comes.
    h.Move(panel.TaskList().m_hWnd, POINT{20, 20});
    h.Pump();
    h.Advance(600);
    h.Pump();
    EXPECT_FALSE(tip.IsShown());
    EXPECT_FALSE(tip.IsPending());
    // Each button its own text.
    h.Move(panel.GetDlgItem(CDownloader::kConvert)->m_hWnd, POINT{5, 5});
    h.Advance(500);
    h.Pump();
    EXPECT_EQ(tip.GetText(), "S21215");
    EXPECT_TRUE(tip.IsShown());
    h.Key(wk::VK_ESCAPE, {}, panel.TaskList().m_hWnd);
    h.Pump();
    EXPECT_FALSE(tip.IsShown());
}

// The page: the "Video Player" pane beside the panel, its arrangement kept between sessions.
class DownloaderPage : public ::testing::Test {
protected:
    void SetUp() override {
        wk::ModalAnswers::Get().Clear();
        h.GetApp().SetProfileStore(
            [this](const std::string& s, const std::string& e, std::string& v) {
                auto it = store.find(s + "/" + e);
                if (it == store.end())
                    return false;
                v = it->second;
                return true;
            },
            [this](const std::string& s, const std::string& e, const std::string& v) {
                store[s + "/" + e] = v;
                return true;
            });
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 900, 600}, nullptr, 0));
        fake = ::media::MakeRef<qc::ui::test::FakePlayer>();
    }
    void TearDown() override {
        if (page) {
            page->ShutdownPage();
            page.reset();
        }
        h.GetApp().SetProfileStore(nullptr, nullptr);
        wk::ModalAnswers::Get().Clear();
    }
    CDownloaderDialog& Make() {
        if (page)
            page->ShutdownPage();
        page = std::make_unique<CDownloaderDialog>();
        page->m_pPlayerToUse = fake.Get();
        page->Panel().online = std::make_shared<Online>();
        EXPECT_TRUE(page->CreatePage(&owner, &host));
        page->Panel().TaskList().DeleteAllTasks();
        page->MoveWindow(0, 0, 900, 600, TRUE);
        page->ShowWindow(wk::SW_SHOW);
        h.Pump();
        return *page;
    }
    RECT PanelRect() {
        RECT r{};
        page->Panel().GetWindowRect(&r);
        page->ScreenToClient(&r);
        return r;
    }
    struct Online : qc::http::IOnlineState {
        bool IsOnline() override { return true; }
    };
    wk::test::Harness h;
    std::map<std::string, std::string> store;
    wk::Wnd owner;
    HostSpy host;
    ::media::Ref<qc::ui::test::FakePlayer> fake;
    std::unique_ptr<CDownloaderDialog> page;
};

TEST_F(DownloaderPage, WithoutAStoredLayoutThePaneWaitsHiddenAtTheRight) {
    CDownloaderDialog& p = Make();
    wk::DockingPane* pane = p.GetPlayerPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetID(), 110u);
    EXPECT_EQ(pane->GetTitle(), "Video Player");
    EXPECT_EQ(pane->GetState(), wk::DockingState::AutoHide);
    EXPECT_EQ(p.GetDockingPaneManager().GetAutoHideSide(pane), wk::DockSide::Right);
    EXPECT_EQ(pane->GetMinTrackSize().cx, 200);
    EXPECT_EQ(pane->GetMinTrackSize().cy, 150);
    EXPECT_EQ(pane->GetDockSize().cx, CDownloaderDialog::kPlayerPaneWidth);
    // Not attached while it waits; the panel has all but the edge strip.
    EXPECT_EQ(pane->GetChild(), nullptr);
    EXPECT_EQ(p.GetPlayerAttachCount(), 0);
    EXPECT_FALSE(p.Player().View().IsWindowVisible());
    EXPECT_EQ(PanelRect(), (RECT{0, 0, 900 - wk::DockingFrames::kStripSize, 600}));
    ASSERT_NE(p.GetDockingFrames().GetStrip(wk::DockSide::Right), nullptr);
    // Enter and Esc change nothing.
    p.SendMessage(wk::WM_COMMAND, wk::IDOK, 0);
    p.SendMessage(wk::WM_COMMAND, wk::IDCANCEL, 0);
    EXPECT_TRUE(p.IsWindowVisible());
    EXPECT_EQ(pane->GetState(), wk::DockingState::AutoHide);
}

TEST_F(DownloaderPage, ThePlayerPageGoesIntoThePaneWhenItIsFirstShown) {
    CDownloaderDialog& p = Make();
    wk::DockingPane* pane = p.GetPlayerPane();
    wk::DockingPaneManager& m = p.GetDockingPaneManager();
    // Opened from its tab: slides out with the player page in it.
    p.GetDockingFrames().ClickStripButton(110);
    h.Pump();
    EXPECT_EQ(m.GetSlidOutPane(), pane);
    EXPECT_EQ(pane->GetChild(), &p.Player().View());
    EXPECT_EQ(p.GetPlayerAttachCount(), 1);
    EXPECT_TRUE(p.Player().View().IsWindowVisible());
    m.SlideIn();
    m.ShowPane(pane, false);
    EXPECT_EQ(p.GetPlayerAttachCount(), 1);
    // Play docks it at the right and gives the panel what is left; resizing keeps that so.
    m.SlideIn();
    const fs::path file = TestRoot() / "page" / "clip.mp4";
    fs::create_directories(file.parent_path());
    qc::test::WriteFileBytes(file, "data");
    auto clip = ::media::MakeRef<qc::ui::test::FakeMediaFile>();
    clip->video = {::media::VideoFormatInfo{
        .codecName = "h264", .width = 320, .height = 180, .frameRate = 25}};
    clip->durationMs = 4000;
    p.Player().View().openFile = [&](const std::string&) {
        return ::media::Ref<::media::IMediaFile>(clip.Get());
    };
    TaskRef task(new CWebTask);
    task->Title = "Clip";
    task->Mode = CWebTask::kDownloaded;
    task->FileURL = "http://";
    task->DstFileName = file.string();
    p.Panel().TaskList().List().tasks.push_back(task);
    p.Panel().TaskList().List().selected = {0};
    p.Panel().TaskList().Rebuild();
    p.Panel().SendMessage(wk::WM_COMMAND, CDownloader::kCmdPlay, 0);
    EXPECT_EQ(pane->GetState(), wk::DockingState::Docked);
    EXPECT_EQ(m.GetDockedSide(pane), wk::DockSide::Right);
    EXPECT_EQ(m.GetActivePane(), pane);
    EXPECT_EQ(PanelRect(), m.GetClientRect());
    EXPECT_EQ(PanelRect().right, 900 - pane->GetDockSize().cx);
    p.MoveWindow(0, 0, 700, 500, TRUE);
    h.Pump();
    EXPECT_EQ(PanelRect(), m.GetClientRect());
    EXPECT_EQ(PanelRect(), (RECT{0, 0, 700 - pane->GetDockSize().cx, 500}));
    RECT view{};
    p.Player().View().GetWindowRect(&view);
    EXPECT_GT(view.Width(), 100);
    EXPECT_EQ(p.GetPlayerAttachCount(), 1);
    // Hiding the page stops the preview.
    EXPECT_EQ(fake->state, ::media::kPlayerPlaying);
    p.ShowWindow(wk::SW_HIDE);
    EXPECT_NE(fake->state, ::media::kPlayerPlaying);
    p.ShowWindow(wk::SW_SHOW);
    // Pause on a closed pane shows it again.
    m.ClosePane(pane);
    p.Panel().SendMessage(wk::WM_COMMAND, CDownloader::kCmdPause, 0);
    EXPECT_FALSE(pane->IsClosed());
    EXPECT_EQ(p.GetPlayerAttachCount(), 1);
}

TEST_F(DownloaderPage, TheArrangementIsKeptAsDownloaderLayout) {
    const std::string key = "DockingPaneLayouts/DownloaderLayout";
    Make().ShowPlayerPane();
    page->ShutdownPage();
    ASSERT_EQ(store.count(key), 1u);
    wk::DockingLayout saved;
    ASSERT_TRUE(saved.FromXml(store[key]));
    ASSERT_NE(saved.FindPane(110), nullptr);
    // The next page comes up docked, the player page in the pane from its first layout.
    CDownloaderDialog& again = Make();
    wk::DockingPane* pane = again.GetPlayerPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetState(), wk::DockingState::Docked);
    EXPECT_EQ(pane->GetChild(), &again.Player().View());
    EXPECT_EQ(again.GetPlayerAttachCount(), 1);
    EXPECT_EQ(PanelRect(), again.GetDockingPaneManager().GetClientRect());
    // Panes of another page in the stored text are dropped; a text that does not read, or
    // holds no player pane, gives the hidden default.
    wk::DockingLayout other = saved;
    wk::DockingLayout::PaneEntry extra = saved.panes.front();
    extra.id = 999;
    extra.group = -1;
    other.panes.push_back(extra);
    store[key] = other.ToXml();
    EXPECT_EQ(Make().GetDockingPaneManager().GetPanes().size(), 1u);
    for (const std::string& text : {std::string("<not a layout"), wk::DockingLayout().ToXml()}) {
        page->ShutdownPage();
        page.reset();
        store[key] = text;
        EXPECT_EQ(Make().GetPlayerPane()->GetState(), wk::DockingState::AutoHide) << text;
    }
}

} // namespace
} // namespace qc::ui::downloader
