#include <gtest/gtest.h>

#include "TemplateService.h"
#include "TestEnvironment.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "ui/downloader/WebRequest.h"

namespace qc::ui::downloader {
namespace {

using qc::test::TestRoot;
namespace fs = std::filesystem;

class WebRequestSite : public ::testing::Test {
protected:
    void SetUp() override {
        wk::ModalAnswers::Get().Clear();
        site = std::make_unique<qc::test::TemplateService>(
            TestRoot() / "site", qc::test::SourceDir() / "tests" / "fixtures" / "video_site.py");
        ASSERT_GT(site->Port(), 0);
        clip = std::string(70000, 'm');
        site->Put("clip.mp4", clip);
        site->Put("watch.html", "<html><head><title>Night train</title></head>"
                                "<body><video src=\"clip.mp4\"></video></body></html>");
        site->Put("thumbed.html", "<html><head><title>Pier</title>"
                                  "<meta property=\"og:image\" content=\"thumb.png\"></head>"
                                  "<body><video src=\"clip.mp4\"></video></body></html>");
        site->Put("thumb.png", "\x89PNG\r\n\x1a\nthumbnail bytes");
        site->Put("empty.html", "<html><body>nothing here</body></html>");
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
        CWebRequest request(task, nullptr);
        request.Link = site->Url(path);
        wk::ModalAnswers::Get().QueueModal("CWebRequest", answer, json);
        const INT_PTR r = request.DoModal();
        cancelled = request.Cancelled;
        return r;
    }
    wk::test::Harness h;
    std::unique_ptr<qc::test::TemplateService> site;
    std::string clip;
};

TEST_F(WebRequestSite, AnalysesProbesAndTakesTheChosenInitialState) {
    TaskRef task(new CWebTask);
    task->Mode = CWebTask::kDownloading;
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

TEST_F(WebRequestSite, FetchesTheThumbnailIntoTheFolder) {
    const fs::path folder = TestRoot() / "thumbs";
    fs::create_directories(folder);
    TaskRef task(new CWebTask);
    task->ThumbnailFolder = folder.string() + "/";
    int cancelled = -1;
    EXPECT_EQ(Run(task.Get(), "/thumbed.html", cancelled), wk::IDOK);
    EXPECT_EQ(task->DstThumbnailFileName, (folder / "Pier.jpg").string());
    EXPECT_EQ(qc::test::ReadFileBytes(folder / "Pier.jpg"), "\x89PNG\r\n\x1a\nthumbnail bytes");
    EXPECT_EQ(task->FileSize, std::int64_t(clip.size()));
}

TEST_F(WebRequestSite, FailuresAndCancel) {
    struct Case {
        const char* path;
        INT_PTR answer;
        int cancelled;
    } cases[] = {
        {"/empty.html", wk::IDOK, 0},      // no media: the caller tells the user
        {"/missing.html", wk::IDOK, 0},    // 404
        {"/watch.html", wk::IDCANCEL, 1},  // the user's Cancel
    };
    for (const Case& c : cases) {
        TaskRef task(new CWebTask);
        int cancelled = -1;
        EXPECT_EQ(Run(task.Get(), c.path, cancelled, c.answer), wk::IDCANCEL) << c.path;
        EXPECT_EQ(cancelled, c.cancelled) << c.path;
        EXPECT_FALSE(task->IsRunning()) << c.path;
    }
}

} // namespace
} // namespace qc::ui::downloader
