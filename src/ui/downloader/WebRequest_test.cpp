/*
 * Runs the request dialog from link to probed task against a local web site and compares the
 * task's fields with what the site served. The fixture publishes the pages, a clip and a picture.
 * Each site test builds a CWebTask, queues the answers its dialogs will take, lets DoModal run the
 * stages, then reads the task and the Cancelled flag. The answer queue is shared by the whole
 * process, so answers go in before DoModal and the fixture empties it around each test.
 */
#include <gtest/gtest.h>

#include "TemplateService.h"
#include "TestEnvironment.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/FakeWebBrowser.h"
#include "platform/window/headless/Harness.h"
#include "ui/downloader/Authentication.h"
#include "ui/downloader/WebRequest.h"

#include <filesystem>

namespace qc::ui::downloader {
namespace {

using qc::test::TestRoot;
namespace fs = std::filesystem;

class WebRequestSite : public ::testing::Test {
protected:
    void SetUp() override {
        // An answer left queued by an earlier test would otherwise be taken by this test's dialog.
        wk::ModalAnswers::Get().Clear();
        site = std::make_unique<qc::test::TemplateService>(
            TestRoot() / "site", qc::test::SourceDir() / "tests" / "fixtures" / "video_site.py");
        ASSERT_GT(site->Port(), 0);
        // The clip is 70,000 letters, not a real video: the tests compare only its address and its
        // size.
        clip = std::string(70000, 'm');
        site->Put("clip.mp4", clip);
        // The media address is relative, so a FileURL equal to the site's full /clip.mp4 address
        // shows that it was resolved against the page.
        site->Put("watch.html", "<html><head><title>Night train</title></head>"
                                "<body><video src=\"clip.mp4\"></video></body></html>");
        site->Put("thumbed.html", "<html><head><title>Pier</title>"
                                  "<meta property=\"og:image\" content=\"thumb.png\"></head>"
                                  "<body><video src=\"clip.mp4\"></video></body></html>");
        // 240 × 140: the left half red, the right half blue.
        gfx::Image picture(240, 140);
        for (int y = 0; y < 140; ++y)
            for (int x = 0; x < 240; ++x) {
                // Four bytes a pixel in the order blue, green, red, alpha: x = 119 gives 0, 0,
                // 255, 255 (red) and x = 120 gives 255, 0, 0, 255 (blue).
                std::uint8_t* p = picture.Row(y) + x * 4;
                p[0] = x < 120 ? 0 : 255, p[1] = 0, p[2] = x < 120 ? 255 : 0, p[3] = 255;
            }
        const fs::path png = TestRoot() / "thumb.png";
        ASSERT_TRUE(picture.SavePng(png.string()));
        site->Put("thumb.png", qc::test::ReadFileBytes(png));
        site->Put("empty.html", "<html><body>nothing here</body></html>");
        // Rules are keyed by the request path with its leading slash, while Put takes the bare
        // file name.
        site->SetRules(R"({"/watch.html": {"content_type": "text/html"},
                           "/empty.html": {"content_type": "text/html"},
                           "/thumbed.html": {"content_type": "text/html"},
                           "/thumb.png": {"content_type": "image/png"},
                           "/clip.mp4": {"content_type": "video/mp4"}})");
    }
    void TearDown() override { wk::ModalAnswers::Get().Clear(); }
    // Runs the dialog as an accepting answer does (json: the values it takes first).
    INT_PTR Run(CWebTask* task, const std::string& path, int& cancelled, INT_PTR answer = wk::IDOK,
                const std::string& json = {}) {
        // The request lives only for this call, so its Cancelled flag is copied out before it is
        // destroyed; the task belongs to the caller and keeps the results.
        CWebRequest request(task, nullptr);
        request.Link = site->Url(path);
        wk::ModalAnswers::Get().QueueModal("CWebRequest", answer, json);
        const INT_PTR r = request.DoModal();
        cancelled = request.Cancelled;
        return r;
    }
    // Declared first, so it is built before the site and destroyed after it.
    wk::test::Harness h;
    std::unique_ptr<qc::test::TemplateService> site;
    std::string clip;
};

TEST_F(WebRequestSite, AnalysesProbesAndTakesTheChosenInitialState) {
    TaskRef task(new CWebTask);
    // Starts in another mode than the expected one, so that kStoppedMode at the end can only come
    // from the answer's mode value 2.
    task->Mode = CWebTask::kDownloading;
    // Neither 0 nor 1, so the check below also proves that the flag was copied back.
    int cancelled = -1;
    EXPECT_EQ(Run(task.Get(), "/watch.html", cancelled, wk::IDOK, R"({"mode": 2})"), wk::IDOK);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(task->Mode, CWebTask::kStoppedMode); // "Manual start"
    EXPECT_EQ(task->Title, "Night train");
    EXPECT_EQ(task->FileURL, site->Url("/clip.mp4"));
    EXPECT_EQ(task->StreamType, 2);
    EXPECT_EQ(task->FileSize, std::int64_t(clip.size()));
    EXPECT_FALSE(task->IsRunning());
}

// The picture's size, colour type and two pixels, as ImageMagick reads the file.
std::string Identify(const fs::path& file) {
    // Without the tool the returned text matches no expected description, so the tests fail with a
    // readable reason instead of passing unchecked.
    const std::string tool = qc::test::FindTool("convert");
    if (tool.empty())
        return "no convert";
    // In a 120 × 70 picture (10,10) lies in the left half and (110,60) in the right half, one
    // sample for each colour.
    const auto r =
        qc::test::RunCommand({tool, file.string(), "-format",
                              "%m %w %h %z %[pixel:p{10,10}] %[pixel:p{110,60}]", "info:"});
    return r.exitCode == 0 ? r.out : r.err;
}

// The source is exactly twice the target in both directions, so each target pixel averages a 2 × 2
// block of a single colour. The border at x = 120 falls on x = 60 and the two samples stay pure
// red and pure blue.
TEST_F(WebRequestSite, ThumbnailsBecome120By70Bitmaps) {
    const fs::path folder = TestRoot() / "thumbs";
    fs::create_directories(folder);
    // Fetched: the downloaded file gives way to its 120 × 70 bitmap.
    TaskRef task(new CWebTask);
    task->ThumbnailFolder = folder.string() + "/";
    int cancelled = -1;
    EXPECT_EQ(Run(task.Get(), "/thumbed.html", cancelled), wk::IDOK);
    // The name comes from the page title, "Pier", with .jpg for the download and .bmp added for
    // the converted picture.
    EXPECT_EQ(task->DstThumbnailFileName, (folder / "Pier.jpg.bmp").string());
    EXPECT_FALSE(fs::exists(folder / "Pier.jpg"));
    EXPECT_EQ(Identify(folder / "Pier.jpg.bmp"), "BMP3 120 70 8 srgb(255,0,0) srgb(0,0,255)");
    // 54 bytes of headers (14 + 40), then 70 rows of 120 × 3 = 360 bytes. 360 is a multiple of 4,
    // so the rows need no padding: 25,254 bytes in all.
    EXPECT_EQ(fs::file_size(folder / "Pier.jpg.bmp"), 54u + 360u * 70u); // 24 bits a pixel
    EXPECT_EQ(task->FileSize, std::int64_t(clip.size()));
    // Without a thumbnail address there is no picture at all.
    TaskRef plain(new CWebTask);
    plain->ThumbnailFolder = folder.string() + "/";
    EXPECT_EQ(Run(plain.Get(), "/watch.html", cancelled), wk::IDOK);
    EXPECT_EQ(plain->DstThumbnailFileName, "");
    // The default pictures by service.
    ASSERT_TRUE(WriteThumbnailBmp(nullptr, 180, (folder / "YOUTUBE_THUMB.bmp").string()));
    ASSERT_TRUE(WriteThumbnailBmp(nullptr, 0, (folder / "YVIDEOSERVICE_THUMB.bmp").string()));
    for (const char* name : {"YOUTUBE_THUMB.bmp", "YVIDEOSERVICE_THUMB.bmp"}) {
        const std::string got = Identify(folder / name);
        // The first 14 characters cover format, width, height and depth; the pixel colours of the
        // default pictures are left unchecked.
        EXPECT_EQ(got.substr(0, 14), "BMP3 120 70 8 ") << name;
        EXPECT_EQ(fs::file_size(folder / name), 54u + 360u * 70u) << name;
    }
    // The folder "no" does not exist, so the file cannot be created.
    EXPECT_FALSE(WriteThumbnailBmp(nullptr, 0, (folder / "no" / "x.bmp").string()));
}

// All three cases return IDCANCEL; only Cancelled tells a failed analysis (0) from the user's own
// Cancel (1). The first two queue IDOK, which shows that a failure overrides the accepting answer.
TEST_F(WebRequestSite, FailuresAndCancel) {
    struct Case {
        const char* path;
        INT_PTR answer;
        int cancelled;
    } cases[] = {
        {"/empty.html", wk::IDOK, 0},     // no media: the caller tells the user
        {"/missing.html", wk::IDOK, 0},   // 404
        {"/watch.html", wk::IDCANCEL, 1}, // the user's Cancel
    };
    for (const Case& c : cases) {
        TaskRef task(new CWebTask);
        int cancelled = -1;
        EXPECT_EQ(Run(task.Get(), c.path, cancelled, c.answer), wk::IDCANCEL) << c.path;
        EXPECT_EQ(cancelled, c.cancelled) << c.path;
        // The worker must have ended by the time DoModal returns, after a Cancel too.
        EXPECT_FALSE(task->IsRunning()) << c.path;
    }
}

// A service (id 77) whose pages need a sign-in until it gets "ann" / "pw"; then the page's media
// is the site's clip.
struct SignInService : qc::media::services::IVideoServices {
    std::string media;
    int id = 77;
    // Each pair received, in order, including pairs that do not sign in.
    std::vector<std::pair<std::string, std::string>> credentials;
    bool signedIn = false;
    void SetModule(void*) override {}
    void WatchPage(const std::string&) override {}
    void StopWatch() override {}
    void OnResourceRequest(const std::string&, const std::string&) override {}
    bool GetServiceName(int, std::string& name) override { return name = "Members", true; }
    bool GetSignUpUrl(int, std::string& address) override {
        return address = "https://members.example/join", true;
    }
    bool ResolveUrl(const std::string& address, std::string& page, int& service) override {
        page = address, service = id;
        return true;
    }
    // The page counts as understood even while the result is false, so a page waiting for its
    // sign-in differs from one the service does not know.
    bool ParsePage(const std::string&, const std::string&, bool& understood,
                   const std::string&) override {
        understood = true;
        return signedIn;
    }
    int GetLinkCount() override { return 0; }
    std::string GetLink(int) override { return {}; }
    std::string GetTitle() override { return "Members only"; }
    // Each output may be null and is then skipped; before the sign-in the address is empty and
    // found is false.
    void GetMediaUrl(std::string* m, bool* more, bool* found) override {
        if (m)
            *m = signedIn ? media : std::string();
        if (more)
            *more = false;
        if (found)
            *found = signedIn;
    }
    std::string GetThumbnailUrl() override { return {}; }
    bool NeedsLogin() override { return !signedIn; }
    void SetCredentials(const std::string& login, const std::string& password) override {
        credentials.emplace_back(login, password);
        // Worked out afresh on each call, so a wrong pair after the right one signs out again.
        signedIn = login == "ann" && password == "pw";
    }
    bool GetProperty(int, int& value) override { return value = 2, true; }
    bool SetProperty(int, int) override { return true; }
};

TEST_F(WebRequestSite, SignInThenTheAnalysisAgain) {
    // Remembered credentials outlive a single dialog object, so they are dropped before the test
    // and again at its end.
    CAuthentication::ForgetCredentials();
    auto service = std::make_shared<SignInService>();
    service->media = site->Url("/clip.mp4");
    // The factory hands out the same object each time, which keeps the signed-in state across
    // analyses and lets the test inspect it afterwards.
    TaskRef task(new CWebTask([service] { return service; }));
    // The sign-in dialog takes the typed login and password, "Remember password" cleared.
    wk::ModalAnswers::Get().QueueModal("CAuthentication", wk::IDOK,
                                       R"({"login": "ann", "password": "pw", "remember": 0})");
    int cancelled = -1;
    EXPECT_EQ(Run(task.Get(), "/watch.html", cancelled), wk::IDOK);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(task->FileURL, site->Url("/clip.mp4"));
    EXPECT_EQ(task->FileSize, std::int64_t(clip.size()));
    ASSERT_FALSE(service->credentials.empty());
    EXPECT_EQ(service->credentials.back(), (std::pair<std::string, std::string>{"ann", "pw"}));
    // The next dialog shows the login but not the password.
    CAuthentication next(nullptr);
    // This answer carries no values, so Login and Password hold what the dialog filled in by
    // itself.
    wk::ModalAnswers::Get().QueueModal("CAuthentication", wk::IDOK, "");
    EXPECT_EQ(next.DoModal(), wk::IDOK);
    EXPECT_EQ(next.Login, "ann");
    EXPECT_EQ(next.Password, "");

    // A refused sign-in ends the request as cancelled (no error for the caller).
    CAuthentication::ForgetCredentials();
    // A new service is needed because the first one is already signed in and would not ask.
    auto again = std::make_shared<SignInService>();
    TaskRef refused(new CWebTask([again] { return again; }));
    wk::ModalAnswers::Get().QueueModal("CAuthentication", wk::IDCANCEL, "");
    EXPECT_EQ(Run(refused.Get(), "/watch.html", cancelled), wk::IDCANCEL);
    EXPECT_EQ(cancelled, 1);
    // A refused dialog must not pass anything on to the service.
    EXPECT_TRUE(again->credentials.empty());
    CAuthentication::ForgetCredentials();
}

TEST_F(WebRequestSite, AccountSignInPageThenTheAnalysisAgain) {
    // Service 180 signs in on its own page in the browser dialog, then the analysis runs again.
    auto service = std::make_shared<SignInService>();
    service->id = kYoutubeService;
    service->media = site->Url("/clip.mp4");
    TaskRef task(new CWebTask([service] { return service; }));
    // Built here instead of through Run because the two sign-in hooks have to be replaced before
    // DoModal.
    CWebRequest request(task.Get(), nullptr);
    request.Link = site->Url("/watch.html");
    int shown = 0;
    // Stands in for the browser dialog: it signs the service in directly and reports IDOK, after
    // which the second analysis finds the media.
    request.browserSignIn = [&] {
        ++shown;
        service->SetCredentials("ann", "pw");
        return INT_PTR(wk::IDOK);
    };
    request.signIn = [](int, const std::string&, const std::string&) {
        ADD_FAILURE() << "the form dialog is not for service 180";
        return INT_PTR(wk::IDCANCEL);
    };
    wk::ModalAnswers::Get().QueueModal("CWebRequest", wk::IDOK, "");
    EXPECT_EQ(request.DoModal(), wk::IDOK);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(task->FileURL, site->Url("/clip.mp4"));
}

TEST_F(WebRequestSite, AFailedAnalysisAsksTheHiddenBrowser) {
    // The page names no media; loaded in the hidden browser it asks for the clip.
    wk::test::FakeWebBrowsers browsers;
    // The page's HTML still names no media; the clip's address comes only from the requests the
    // fake browser reports.
    browsers.pages[site->Url("/empty.html")] = {{}, true, {site->Url("/clip.mp4")}};
    TaskRef task(new CWebTask);
    int cancelled = -1;
    EXPECT_EQ(Run(task.Get(), "/empty.html", cancelled), wk::IDOK);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(task->FileURL, site->Url("/clip.mp4"));
    EXPECT_EQ(task->FileSize, std::int64_t(clip.size()));
    // The hidden view starts on a blank page and returns to it afterwards, so the page does not
    // stay loaded.
    EXPECT_EQ(browsers.loads,
              (std::vector<std::string>{"about:blank", site->Url("/empty.html"), "about:blank"}));

    // A page that never asks for media: the polling ends after 4,500 polls (3 minutes).
    browsers.pages[site->Url("/empty.html")] = {};
    TaskRef none(new CWebTask);
    CWebRequest request(none.Get(), nullptr);
    request.Link = site->Url("/empty.html");
    int waited = 0;
    // Adds up the waits without sleeping, so three minutes of polling pass at once: 4,500 × 40 ms
    // = 180,000 ms.
    request.pause = [&](int ms) { waited += ms; };
    wk::ModalAnswers::Get().QueueModal("CWebRequest", wk::IDOK, "");
    EXPECT_EQ(request.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(waited, 4500 * 40);
}

} // namespace
} // namespace qc::ui::downloader
