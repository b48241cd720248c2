// The downloader's sign-in and hidden browser on the real web engine, against the fixture site.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "TemplateService.h"
#include "TestEnvironment.h"
#include "platform/media/services/VideoServices.h"
#include "platform/registry/Profile.h"
#include "platform/window/wx/WxBackend.h"
#include "platform/window/wx/webview/WebViewBrowser.h"
#include "ui/downloader/BrowserPanel.h"

namespace qc::ui::downloader {
namespace {

namespace fs = std::filesystem;

// Pumps the toolkit until done() holds or 30 seconds have passed; whether it held.
template <class F> bool PumpUntil(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        wk::wxb::ProcessPending();
        std::this_thread::yield();
    }
    return done();
}

class BrowserX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wk::wxb::Initialize());
        if (!wk::webview::InstallWebBrowser())
            GTEST_SKIP() << "no web engine";
        site = std::make_unique<qc::test::TemplateService>(qc::test::TestRoot() / "site",
                                                           qc::test::SourceDir() / "tests" /
                                                               "fixtures" / "video_site.py");
        site->Put("login.html",
                  "<html><body><form method=\"post\" action=\"/signin\">"
                  "<input name=\"email\" type=\"text\"><input name=\"Email\" type=\"text\">"
                  "<input name=\"pass\" type=\"password\"><input name=\"password2\" "
                  "type=\"password\"><input name=\"keep\" type=\"checkbox\" value=\"1\">"
                  "<input name=\"first\" type=\"submit\" value=\"A\">"
                  "<input name=\"last\" type=\"submit\" value=\"B\"></form></body></html>");
        site->Put("watch.html", "<html><body><p>clip</p>"
                                "<video src=\"clip.mp4\" preload=\"auto\"></video></body></html>");
        site->Put("clip.mp4", std::string(4096, 'm'));
        site->SetRules(R"({"/login.html": {"content_type": "text/html"},
                           "/watch.html": {"content_type": "text/html"},
                           "/clip.mp4": {"content_type": "video/mp4"}})");
        ASSERT_TRUE(frame.CreateEx(0, "Frame", "Sign-in", wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE,
                                   RECT{40, 40, 640, 440}, nullptr, 0));
    }
    void TearDown() override {
        wk::SetWebBrowserFactory({});
        regstore::WriteProfileString("Downloader", nullptr, nullptr);
    }
    std::unique_ptr<qc::test::TemplateService> site;
    wk::Wnd frame;
};

TEST_F(BrowserX11, TheLoginFormIsFilledAndPosted) {
    regstore::WriteProfileString("Downloader", "FacebookLoginPage",
                                 site->Url("/login.html").c_str());
    CBrowserPanel panel;
    panel.ServiceId = kFacebookService;
    panel.Login = "ann@example.test";
    panel.Password = "p w&x";
    ASSERT_TRUE(panel.Create(&frame));
    ASSERT_NE(panel.Browser().Browser(), nullptr);
    panel.StartTimer();
    ASSERT_TRUE(PumpUntil([&] { return panel.Result != -1; }));
    EXPECT_EQ(panel.Result, 0);
    // The post carries the login in "email" (not "Email"), the password in both fields, the
    // check box set and the later submit button.
    std::string body;
    for (const std::string& line : site->Requests())
        if (line.find("\"POST\"") != std::string::npos) {
            const std::size_t at = line.find("\"body_file\": \"");
            ASSERT_NE(at, std::string::npos) << line;
            const std::size_t end = line.find('"', at + 14);
            std::ifstream in(line.substr(at + 14, end - at - 14), std::ios::binary);
            body.assign(std::istreambuf_iterator<char>(in), {});
        }
    EXPECT_EQ(body, "email=ann%40example.test&Email=&pass=p+w%26x&password2=p+w%26x&keep=1&last=B");
}

TEST_F(BrowserX11, TheHiddenBrowserSeesThePagesMediaRequest) {
    auto services = qc::media::services::CreateVideoServices();
    const std::string page = site->Url("/watch.html");
    services->WatchPage(page);
    CExplorer1 hidden;
    ASSERT_TRUE(hidden.Create("", 0, RECT{0, 0, 400, 100}, &frame, 0xE900));
    wk::WebBrowser* browser = hidden.Browser();
    ASSERT_NE(browser, nullptr);
    browser->SetSilent(true);
    browser->onResourceRequest = [&](const std::string& url) {
        services->OnResourceRequest(url, std::string());
    };
    browser->Navigate(page);
    bool found = false;
    ASSERT_TRUE(PumpUntil([&] {
        services->GetMediaUrl(nullptr, nullptr, &found);
        return found;
    }));
    std::string media;
    services->GetMediaUrl(&media, nullptr, &found);
    EXPECT_EQ(media, site->Url("/clip.mp4"));
    services->StopWatch();
}

} // namespace
} // namespace qc::ui::downloader
