/*
 * Runs the installer dialog in a headless window harness against local servers and checks its
 * messages, button state, progress positions and the file left on disk. Each test goes through
 * Run, which sets up a TestInstaller, opens it modally and hands it to the test's own steps. Those
 * steps press the button and pump messages until the attempt ends, because worker results reach
 * the dialog only through the message queue. Messages shown pile up in the harness for the length
 * of a test, while installerAsked collects the paths offered to RunInstaller.
 */
#include "ui/profiles/WMInstaller.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "TemplateService.h"
#include "TestEnvironment.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// Fixes the online answer, so the tests do not depend on the state of the machine's network.
struct FixedOnline : http::IOnlineState {
    explicit FixedOnline(bool on) : online(on) {}
    bool IsOnline() override { return online; }
    bool online;
};

// The dialog with its progress positions recorded and the installer asks counted.
class TestInstaller : public CWMInstaller {
public:
    using CWMInstaller::CWMInstaller;
    // The position is read after the handler has run, so the list holds what the bar really
    // showed, including the 0 it is reset to at the end.
    LRESULT OnDownloadNotifyRecorded(WPARAM w, LPARAM l) {
        const LRESULT r = OnDownloadNotify(w, l);
        positions.push_back(m_Progress.GetPos());
        return r;
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == UINT(http::CFileDownloader::kProgressMessage)) {
            // Set before the handler runs, but within the same dispatch: a test that sees it after
            // Pump also finds the handler's work done.
            if (std::int64_t(l) == http::CFileDownloader::kWorkerEnded)
                ended = true;
            return OnDownloadNotifyRecorded(w, l);
        }
        return CWMInstaller::WindowProc(msg, w, l);
    }
    std::vector<int> positions;
    bool ended = false;
};

class WMInstallerTest : public ::testing::Test {
public:
    void SetUp() override {
        // The folder is wiped each time, since a file left by an earlier run with the right size
        // would suppress the download.
        root = qc::test::TestRoot() / "wm_installer";
        fs::remove_all(root);
        fs::create_directories(root / "program");
        destination = CWMInstaller::DestinationFor((root / "program").string() + "/");
    }
    INT_PTR Run(bool online, const std::string& url,
                const std::function<void(TestInstaller&)>& act) {
        TestInstaller dialog;
        // These fields replace what the constructor chose. They must be set before DoModal,
        // because OnInitDialog copies the destination and the online state into the downloader.
        dialog.m_Online = std::make_shared<FixedOnline>(online);
        dialog.m_strDestination = destination;
        dialog.m_pDownloader->m_Url = url;
        dialog.m_OnRunInstaller = [&](const std::string& path) { installerAsked.push_back(path); };
        h.OnModal<TestInstaller>([&](TestInstaller& d) {
            act(d);
            // Closes a dialog that the steps left open, as DoModal would not return otherwise.
            // Such a run yields IDCANCEL.
            if (!d.IsModalDone())
                d.OnCancel();
        });
        return dialog.DoModal();
    }
    // Pumps until the worker's end arrived (the worker ends by itself: the fixture answers).
    void WaitForEnd(TestInstaller& d) {
        // Only the end of a download sets the flag. An attempt that stops after the size query
        // never does, so those tests wait with WaitForInstall instead.
        while (!d.ended) {
            h.Pump();
            std::this_thread::yield();
        }
    }
    // Pumps until the press of "Install WM" has come to its end.
    void WaitForInstall(TestInstaller& d) {
        while (d.IsInstalling()) {
            h.Pump();
            std::this_thread::yield();
        }
    }
    // The first line of each message shown (a failed transfer goes on with what the transport
    // said).
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        // Text without a line break is taken whole, because find then gives npos. The list covers
        // every Run of the test so far, not just the last one.
        for (const auto& t : h.ShownTasks())
            out.push_back(t.content.substr(0, t.content.find('\n')));
        return out;
    }
    static void Install(wk::Dialog& d) {
        // SendMessage returns after OnInstall has finished, so the next line of a test sees the
        // state that OnInstall left.
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(IDC_WMI_INSTALL, wk::BN_CLICKED),
                      LPARAM(d.GetDlgItemHwnd(IDC_WMI_INSTALL)));
    }

    wk::test::Harness h;
    fs::path root;
    std::string destination;
    std::vector<std::string> installerAsked;
};

// These repeat the texts passed to Fail, so a change of wording there has to be made here too.
const char* const kNoConnection = "Check the Internet connection and try again.";
const char* const kFailed = "Error during downloading Window Media codecs.";

TEST_F(WMInstallerTest, DestinationIsAboveTheProgramFolder) {
    EXPECT_EQ(CWMInstaller::DestinationFor("/opt/quillcut/bin/"), "/opt/quillcut/WMFdist.exe");
    EXPECT_EQ(GetWMRuntimeUrl(), "");
}

TEST_F(WMInstallerTest, OfflineAndEmptyAddressReportAndStayOpen) {
    // The answer is queued before the dialog opens, because Fail shows its message box while the
    // test's steps are still running.
    h.AnswerTask(wk::IDOK);
    Run(false, "http://127.0.0.1:9/WMFdist.exe", [&](TestInstaller& d) {
        EXPECT_EQ(d.GetWindowText(), "Windows Media installer");
        Install(d);
        EXPECT_FALSE(d.IsModalDone());
    });
    h.AnswerTask(wk::IDOK);
    // The connection counts as present here, so the failure comes from the worker's size query and
    // has to be waited for.
    Run(true, "", [&](TestInstaller& d) {
        Install(d);
        WaitForInstall(d);
        EXPECT_TRUE(d.GetDlgItem(IDC_WMI_INSTALL)->IsWindowEnabled());
    });
    EXPECT_EQ(Messages(), (std::vector<std::string>{kNoConnection, kFailed}));
    // Neither run learned a size, and RunInstaller is not asked before one is known.
    EXPECT_TRUE(installerAsked.empty());
    EXPECT_EQ(h.ShownTasks().at(0).title, "Error");
}

TEST_F(WMInstallerTest, DownloadedFileIsRefusedAndNeverRun) {
    qc::test::TemplateService service(root / "served");
    const std::string body(300000, 'x');
    service.Put("WMFdist.exe", body);
    h.AnswerTask(wk::IDOK);
    const INT_PTR result = Run(true, service.Url("/WMFdist.exe"), [&](TestInstaller& d) {
        Install(d);
        // Still disabled, because no message from the worker has been pumped since the press.
        EXPECT_FALSE(d.GetDlgItem(IDC_WMI_INSTALL)->IsWindowEnabled());
        WaitForEnd(d);
        EXPECT_FALSE(d.IsModalDone());
        EXPECT_TRUE(d.GetDlgItem(IDC_WMI_INSTALL)->IsWindowEnabled());
        EXPECT_EQ(d.m_Progress.GetPos(), 0);
        int highest = 0;
        for (int p : d.positions)
            highest = std::max(highest, p);
        // The scale ends below 1000: all 300000 bytes give 300000 * 1000 / 300001, cut to 999.
        EXPECT_LE(highest, 999);
        EXPECT_GE(highest, 990);
    });
    EXPECT_EQ(result, wk::IDCANCEL);
    EXPECT_EQ(fs::file_size(destination), body.size());
    EXPECT_EQ(installerAsked.size(), 2u); // before the download and after it
    EXPECT_EQ(Messages(), std::vector<std::string>{kFailed});

    // The complete file is handed over at once, refused again, and not fetched again.
    service.ClearLog();
    h.AnswerTask(wk::IDOK);
    installerAsked.clear();
    Run(true, service.Url("/WMFdist.exe"), [&](TestInstaller& d) {
        Install(d);
        WaitForInstall(d);
        EXPECT_FALSE(d.IsModalDone());
        // No download was started: the matching size ended the attempt in OnSizeQueried.
        EXPECT_FALSE(d.ended);
    });
    EXPECT_EQ(installerAsked, std::vector<std::string>{destination});
    // Only the size was asked.
    EXPECT_EQ(service.Requests().size(), 1u);
}

TEST_F(WMInstallerTest, ShortReplyFailsAndCloseStopsADownload) {
    qc::test::TemplateService service(root / "served");
    service.Put("WMFdist.exe", std::string(200000, 'y'));
    service.SetRules(R"({"/WMFdist.exe": {"truncate": 5000}})");
    h.AnswerTask(wk::IDOK);
    Run(true, service.Url("/WMFdist.exe"), [&](TestInstaller& d) {
        Install(d);
        WaitForEnd(d);
        EXPECT_TRUE(d.GetDlgItem(IDC_WMI_INSTALL)->IsWindowEnabled());
    });
    EXPECT_EQ(Messages(), std::vector<std::string>{kFailed});
    // The message names the address and what went wrong.
    EXPECT_NE(
        h.ShownTasks().at(0).content.find(service.Url("/WMFdist.exe") + ": the connection ended"),
        std::string::npos)
        << h.ShownTasks().at(0).content;

    // A length of 5 GB announced with a short body: the bar stays in its range, the end fails.
    fs::remove(destination);
    service.SetRules(R"({"/WMFdist.exe": {"huge_length": true}})");
    h.AnswerTask(wk::IDOK);
    Run(true, service.Url("/WMFdist.exe"), [&](TestInstaller& d) {
        Install(d);
        WaitForEnd(d);
        // 5000000000 is more than 32 bits can hold, so this also checks that the size is not cut.
        // Against such a total even 5000000 received bytes leave the bar at 0.
        EXPECT_EQ(d.m_pDownloader->m_TotalSize, 5000000000u);
        for (int p : d.positions) {
            EXPECT_GE(p, 0);
            EXPECT_LE(p, 999);
        }
        EXPECT_FALSE(d.IsModalDone());
    });
    EXPECT_EQ(Messages(), (std::vector<std::string>{kFailed, kFailed}));

    // A slow reply: Close stops the worker (joined) and keeps the partial file.
    fs::remove(destination);
    service.SetRules(R"({"/WMFdist.exe": {"slow": true}})");
    const INT_PTR result = Run(true, service.Url("/WMFdist.exe"), [&](TestInstaller& d) {
        Install(d);
        // Waits for some data first, so that closing has a partial file to leave behind.
        while (d.m_pDownloader->Position() < 2048) {
            h.Pump();
            std::this_thread::yield();
        }
        d.OnCancel();
    });
    EXPECT_EQ(result, wk::IDCANCEL);
    ASSERT_TRUE(fs::exists(destination));
    EXPECT_GT(fs::file_size(destination), 0u);
    // Less than the served 200000 bytes shows that the transfer was really broken off.
    EXPECT_LT(fs::file_size(destination), 200000u);
}

// A server that never answers, drips its header or lies about its length holds only the worker:
// the press of "Install WM" returns at once and the dialog goes on answering; the attempt ends at
// the exchange's limit with a message naming the server and the limit. Close during a silent
// query ends the exchange at once, long before any limit.
TEST_F(WMInstallerTest, HostileServersHoldOnlyTheWorker) {
    // The mode is passed to the server script, and the words must close the message shown for it.
    const struct {
        const char* mode;
        const char* words;
    } cases[] = {{"silent", "no reply within 1500 ms"},
                 {"drip", "no whole reply header within 2500 ms (the connect and reply limits, "
                          "1000 + 1500 ms)"},
                 {"liar", "slower than 50 bytes a second over 1000 ms"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        pid_t pid = -1;
        const int port = qc::test::StartPortServer(
            {"python3", (qc::test::SourceDir() / "tests/fixtures/hostile_http.py").string(),
             c.mode},
            pid);
        ASSERT_GT(port, 0);
        const std::string address = "127.0.0.1:" + std::to_string(port);
        fs::remove(destination);
        h.AnswerTask(wk::IDOK);
        Run(true, "http://" + address + "/WMFdist.exe", [&](TestInstaller& d) {
            // Short limits keep the test quick and reappear in the expected words, such as 1000 +
            // 1500 = 2500 ms for the dripped header. Change both together.
            d.m_pDownloader->m_Timeouts = {1000, 1500, 1500, 60000, 50, 1000};
            const auto start = std::chrono::steady_clock::now();
            Install(d);
            // 500 ms is below every time limit set above, so a press that waited for the server
            // would not pass.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
            EXPECT_TRUE(d.IsInstalling());
            d.SetWindowText("still answering");
            EXPECT_EQ(d.GetWindowText(), "still answering");
            WaitForInstall(d);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(6000));
            EXPECT_TRUE(d.GetDlgItem(IDC_WMI_INSTALL)->IsWindowEnabled());
            EXPECT_FALSE(d.IsModalDone());
        });
        ASSERT_FALSE(h.ShownTasks().empty());
        // The last message belongs to this case, as those of the earlier cases are still in the
        // list.
        const std::string& shown = h.ShownTasks().back().content;
        EXPECT_EQ(shown, std::string(kFailed) + "\nhttp://" + address + "/WMFdist.exe: " + c.words);
        qc::test::StopPortServer(pid);
    }

    pid_t pid = -1;
    const int port = qc::test::StartPortServer(
        {"python3", (qc::test::SourceDir() / "tests/fixtures/hostile_http.py").string(), "silent"},
        pid);
    ASSERT_GT(port, 0);
    // Counted beforehand to show that closing during a query adds no message.
    const size_t shown = Messages().size();
    const INT_PTR result = Run(
        true, "http://127.0.0.1:" + std::to_string(port) + "/WMFdist.exe", [&](TestInstaller& d) {
            Install(d);
            const auto start = std::chrono::steady_clock::now();
            // OnCancel stops the worker before it returns, so the time measured includes ending
            // the silent exchange.
            d.OnCancel();
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        });
    EXPECT_EQ(result, wk::IDCANCEL);
    EXPECT_EQ(Messages().size(), shown);
    qc::test::StopPortServer(pid);
}

} // namespace
} // namespace qc::ui
