/*
 * Drives CWebTask and the saved-list functions against a local HTTP server run from a Python
 * script, and compares files on disk, result codes, request headers and posted progress values
 * with what is expected. The fixture makes its media clips when the suite starts and gives each of
 * its tests a fresh site. A test puts bodies on the site, sets JSON rules that shape its answers,
 * runs a task and then reads the task's fields, the disk or the site's request log. Rules stay in
 * force until they are replaced, so loops over several cases set them again for each case. The
 * list tests at the end need no site: they write the XML file, load it and compare the tasks.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <tuple>

#include "TemplateService.h"
#include "TestEnvironment.h"
#include "media/webtask/WebTask.h"
#include "media/webtask/WebTaskList.h"
#include "platform/media/services/VideoServiceTable.h"

namespace qc::media::webtask {
namespace {

using qc::test::ReadFileBytes;
using qc::test::TestRoot;
using qc::test::WriteFileBytes;
namespace fs = std::filesystem;

// Collects the progress values in the order they are posted. The worker appends while the test
// thread may be reading, hence the lock; a test that has already called Join() reads the values
// without it.
struct Recorder : IWebTaskOwner {
    std::mutex lock;
    std::vector<std::int64_t> values;
    void OnWebTaskProgress(CWebTask*, std::int64_t value) override {
        std::lock_guard g(lock);
        values.push_back(value);
    }
};

// A linear congruential generator, so the same seed gives the same bytes on every run. The byte is
// taken from bits 16 to 23 because the low bits of such a generator repeat after short periods;
// the unsigned arithmetic wraps by definition.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (auto& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    return s;
}

class Site : public ::testing::Test {
protected:
    // Runs the script once for all tests of the suite. The process id in the folder name keeps
    // test processes running side by side out of each other's clips.
    static void SetUpTestSuite() {
        s_Media = new fs::path(fs::temp_directory_path() /
                               ("qc-video-site-" + std::to_string(::getpid())));
        const auto r =
            qc::test::RunCommand({"python3", Script().string(), "media", s_Media->string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    static void TearDownTestSuite() {
        // With an error_code, remove_all reports a failure there instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(*s_Media, ec);
        delete s_Media;
    }
    static fs::path Script() {
        return qc::test::SourceDir() / "tests" / "fixtures" / "video_site.py";
    }
    void SetUp() override {
        m_Site = std::make_unique<qc::test::TemplateService>(TestRoot() / "site", Script());
        ASSERT_GT(m_Site->Port(), 0);
        for (const char* name : {"clip.flv", "clip.mp4", "clip.wmv"})
            m_Site->Put(name, ReadFileBytes(*s_Media / name));
        // 3 MiB, or 3145728 bytes, with a fixed seed. The copy in m_Big is also what the tests
        // compare downloaded files with.
        m_Big = RandomBytes(3u << 20, 7);
        m_Site->Put("big.bin", m_Big);
    }
    // Bytes the site wrote for a path over all answers.
    std::int64_t Sent(const std::string& path) const {
        std::int64_t total = 0;
        for (const auto& line : m_Site->Requests()) {
            const std::string key = "{\"path\": \"" + path + "\", \"sent\": ";
            if (line.rfind(key, 0) == 0)
                total += std::atoll(line.c_str() + key.size());
        }
        return total;
    }
    // Gives one entry per GET for the path, in log order, and an empty string for a request
    // without a Range header. The length of the result therefore also tells how many requests were
    // made.
    std::vector<std::string> RangesAsked(const std::string& path) const {
        std::vector<std::string> out;
        for (const auto& line : m_Site->Requests()) {
            if (line.find("\"method\": \"GET\"") == std::string::npos ||
                line.find("\"path\": \"" + path + "\"") == std::string::npos)
                continue;
            // The searched text is 10 characters long, so at + 10 is the first character of the
            // value, which runs to the next quote: a header logged as "Range": "bytes=5000-" gives
            // bytes=5000-.
            const std::size_t at = line.find("\"Range\": \"");
            out.push_back(at == std::string::npos
                              ? ""
                              : line.substr(at + 10, line.find('"', at + 10) - at - 10));
        }
        return out;
    }
    // Owned by the suite, not by a test: set in SetUpTestSuite and deleted in TearDownTestSuite,
    // while each test only reads the folder.
    static inline fs::path* s_Media = nullptr;
    std::unique_ptr<qc::test::TemplateService> m_Site;
    std::string m_Big;
};

// Resumed downloads against the site: what is on disk before, the site's behaviour, and the file
// that must result (always the source, whole).
TEST_F(Site, ResumedDownloadsEndWithTheWholeSource) {
    const std::string flv = ReadFileBytes(*s_Media / "clip.flv");
    const std::string junk(5000, 'j');
    // Exactly 5000 bytes come before the clip, so a request from offset 5000 is answered with the
    // clip's own first byte.
    m_Site->Put("spliced.flv", junk + flv);
    struct Case {
        const char* name;
        const char* path;
        int service;
        int streamType;
        std::string rules;
        // Also passed to DownloadUrl as the offset to resume from, so it has to equal the length
        // of the file written beforehand.
        std::size_t onDisk; // bytes of the source kept before the download
        std::string source; // what the file must be afterwards
        std::int64_t fileSize;
        // An empty string stands for a request without a Range header, as RangesAsked returns it.
        std::vector<std::string> ranges; // Range headers the site saw
    };
    const std::string mib = std::to_string(1u << 20);
    // A second, empty range means the task rejected the answer to the resumed request and asked
    // again for the whole file. The cases 102400 and 102401 mark the boundary for service 180: a
    // repeat of 102400 bytes is accepted with one request, one byte more costs a second. The two
    // malformed Content-Range starts, a negative one and one too large for 64 bits, also lead to a
    // second request.
    const std::vector<Case> cases = {
        {"range honoured",
         "/big.bin",
         0,
         2,
         "{}",
         1u << 20,
         m_Big,
         std::int64_t(m_Big.size()),
         {"bytes=" + mib + "-"}},
        {"range ignored, whole length",
         "/big.bin",
         0,
         2,
         R"({"*": {"range": false}})",
         1u << 20,
         m_Big,
         std::int64_t(m_Big.size()),
         {"bytes=" + mib + "-"}},
        {"service 180 repeats 102400",
         "/big.bin",
         180,
         2,
         R"({"*": {"repeat": 102400}})",
         1u << 20,
         m_Big,
         std::int64_t(m_Big.size()),
         {"bytes=" + mib + "-"}},
        {"service 180 repeats 102401",
         "/big.bin",
         180,
         2,
         R"({"*": {"repeat": 102401}})",
         1u << 20,
         m_Big,
         std::int64_t(m_Big.size()),
         {"bytes=" + mib + "-", ""}},
        {"dword unit",
         "/big.bin",
         0,
         2,
         R"({"*": {"range_unit": "dword"}})",
         1u << 20,
         m_Big,
         std::int64_t(m_Big.size()),
         {"bytes=" + mib + "-"}},
        {"qword unit",
         "/big.bin",
         0,
         2,
         R"({"*": {"range_unit": "qword"}})",
         1u << 20,
         m_Big,
         std::int64_t(m_Big.size()),
         {"bytes=" + mib + "-"}},
        {"word unit",
         "/big.bin",
         0,
         2,
         R"({"*": {"range_unit": "word"}})",
         1u << 20,
         m_Big,
         std::int64_t(m_Big.size()),
         {"bytes=" + mib + "-"}},
        {"negative start refused",
         "/big.bin",
         0,
         2,
         R"({"*": {"range": false, "content_range": "bytes -5-"}})",
         1u << 20,
         m_Big,
         std::int64_t(m_Big.size()),
         {"bytes=" + mib + "-", ""}},
        {"overflowing start refused",
         "/big.bin",
         0,
         2,
         R"({"*": {"range": false, "content_range": "qword 99999999999999999999-"}})",
         1u << 20,
         m_Big,
         std::int64_t(m_Big.size()),
         {"bytes=" + mib + "-", ""}},
        // The answer from offset 5000 starts with a whole FLV header: the file is rewritten from
        // 0 with it.
        {"FLV header at the offset",
         "/spliced.flv",
         0,
         0,
         "{}",
         5000,
         flv,
         std::int64_t(junk.size() + flv.size()),
         {"bytes=5000-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Site->SetRules(c.rules);
        // RangesAsked reads the whole log, so requests of the previous case have to be gone before
        // this one runs.
        m_Site->ClearLog();
        // The path is a C string; wrapping the literal in std::string makes this a comparison of
        // text rather than of pointers.
        const std::string served = c.path == std::string("/spliced.flv") ? junk + flv : m_Big;
        const std::string local = (TestRoot() / "dl.bin").string();
        // The partial file is a true prefix of what the site serves. In the spliced case it holds
        // just the 5000 junk bytes, none of which may remain in the result.
        WriteFileBytes(local, served.substr(0, c.onDisk));
        CWebTask task;
        task.Service = c.service;
        task.StreamType = c.streamType;
        // In the spliced case this is the length of junk and clip together, although the finished
        // file holds the clip alone; the download must still succeed.
        task.FileSize = c.fileSize;
        EXPECT_EQ(task.DownloadUrl(m_Site->Url(c.path), local, std::int64_t(c.onDisk), true), 0);
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
        EXPECT_TRUE(ReadFileBytes(local) == c.source);
        WriteFileBytes(TestRoot() / "expected", c.source);
        EXPECT_EQ(qc::test::RunCommand({"cmp", local, (TestRoot() / "expected").string()}).exitCode,
                  0);
        // One request when the answer continued the file; a second one without Range otherwise.
        EXPECT_EQ(RangesAsked(c.path), c.ranges);
    }
}

// Answers that end a transfer with a result code, and what is left on disk.
TEST_F(Site, TransferResults) {
    struct Case {
        const char* name;
        std::string rules;
        int result;
        bool fileMade;
        std::int64_t received;
    };
    const std::int64_t whole = std::int64_t(m_Big.size());
    // Results seen here: 0 for success, 2 for an error status or a redirect that leaves HTTP, 3
    // for an HTML page, 5 for a body shorter than announced. An empty and a short body share
    // result 5 and differ on disk: with no byte received no file is made, while 5000 received
    // bytes stay in one.
    const std::vector<Case> cases = {
        {"html page", R"({"*": {"html": true}})", 3, false, 0},
        {"empty body, length announced", R"({"*": {"truncate": 0}})", 5, false, 0},
        {"short body", R"({"*": {"truncate": 5000}})", 5, true, 5000},
        {"no length, clean end", R"({"*": {"no_length": true}})", 0, true, whole},
        {"error status", R"({"*": {"status": 404}})", 2, false, 0},
        {"redirect to file:", R"({"*": {"redirect": "file:///etc/passwd"}})", 2, false, 0},
        {"redirect to ftp:", R"({"*": {"redirect": "ftp://127.0.0.1/big.bin"}})", 2, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Site->SetRules(c.rules);
        const fs::path local = TestRoot() / "out.bin";
        // A file left by the previous case would make the existence check below pass or fail for
        // the wrong reason.
        fs::remove(local);
        CWebTask task;
        task.FileSize = whole;
        EXPECT_EQ(task.DownloadUrl(m_Site->Url("/big.bin"), local.string(), 0, true), c.result);
        EXPECT_EQ(fs::exists(local), c.fileMade);
        EXPECT_EQ(task.Received.load(), c.received);
    }
    // The destination is a folder.
    m_Site->SetRules("{}");
    // One task serves both calls below: result 4 when the destination cannot be opened as a file,
    // then 1 for an address without a host.
    CWebTask task;
    EXPECT_EQ(task.DownloadUrl(m_Site->Url("/big.bin"), TestRoot().string(), 0, true), 4);
    // An address that cannot be split.
    EXPECT_EQ(task.DownloadUrl("http://", (TestRoot() / "x").string(), 0, true), 1);
}

// Progress counts up to 10000 for the whole file; -1 and then -2 follow as end marks. The clock is
// replaced so that the number of seconds passing during a transfer is known exactly.
TEST_F(Site, ProgressIsPostedOncePerSecondWhenChangedAndEnds) {
    // The clock lambdas hold this by reference and advance it on each call, so every look at the
    // clock sees a new second. It has to outlive the workers, which the Join() in each pass
    // ensures.
    std::int64_t now = 100;
    struct Case {
        const char* name;
        std::int64_t fileSize;
        std::function<std::int64_t()> clock;
        std::vector<std::int64_t> expected; // empty: checked by rule below
    };
    // With file size 0 no share can be worked out, so the value stays 0. It is posted once
    // although the clock moves on, because an unchanged value is not posted again.
    const std::vector<Case> cases = {
        {"one second only", std::int64_t(m_Big.size()), [] { return std::int64_t(5); }, {}},
        {"file size 0", 0, [&now] { return now++; }, {0, -1, -2}},
        {"every read a new second", std::int64_t(m_Big.size()), [&now] { return now++; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the task and so destroyed after it; the task posts to this object
        // through a plain pointer while its worker runs.
        Recorder recorder;
        CWebTask task;
        task.FileURL = m_Site->Url("/big.bin");
        task.DstFileName = (TestRoot() / "p.bin").string();
        task.FileSize = c.fileSize;
        task.StreamType = 2;
        // Set before StartDownload, since the worker uses the clock from its start.
        task.Clock = c.clock;
        task.StartDownload(&recorder, false);
        task.Join();
        EXPECT_TRUE(task.Result.load());
        if (!c.expected.empty()) {
            EXPECT_EQ(recorder.values, c.expected);
            continue;
        }
        EXPECT_EQ(recorder.values.back(), -2);
        if (std::string(c.name) == "one second only") {
            // The clock stands still at 5, so only the first progress value is posted, and the
            // final 10000 is not.
            ASSERT_EQ(recorder.values.size(), 3u); // the first value, then the two ends
            EXPECT_EQ(recorder.values[1], -1);
            EXPECT_GT(recorder.values[0], 0);
            // On the scale of 10000 this is less than one percent, about 31457 of the 3145728
            // bytes, so the value comes from an early read.
            EXPECT_LT(recorder.values[0], 100);
            continue;
        }
        // At least two progress values before the two end marks, so the loop below has a pair to
        // compare.
        ASSERT_GE(recorder.values.size(), 4u);
        EXPECT_EQ(recorder.values[recorder.values.size() - 2], -1);
        EXPECT_EQ(recorder.values[recorder.values.size() - 3], 10000);
        // The bound leaves out the end marks -1 and -2, which would break the rising order: with
        // five values the pairs (0,1) and (1,2) are compared. Adding 2 to i rather than
        // subtracting it from size() keeps the unsigned arithmetic from wrapping.
        for (std::size_t i = 1; i + 2 < recorder.values.size(); ++i)
            EXPECT_LT(recorder.values[i - 1], recorder.values[i]); // changed every time
    }
}

TEST_F(Site, StopTaskJoinsASlowTransferAndANewJobStarts) {
    // Slows the answer so that the stop arrives while the body is still being sent; the check on
    // Received further down confirms that it did.
    m_Site->SetRules(R"({"*": {"slow": true}})");
    Recorder recorder;
    CWebTask task;
    task.FileURL = m_Site->Url("/big.bin");
    task.DstFileName = (TestRoot() / "slow.bin").string();
    task.FileSize = std::int64_t(m_Big.size());
    task.StreamType = 2;
    task.StartDownload(&recorder, false);
    // Wait until bytes arrive.
    while (task.Received.load() < 2048)
        std::this_thread::yield();
    task.StopTask();
    // Checked without a Join(): StopTask itself must not return before the worker has ended.
    EXPECT_FALSE(task.IsRunning());
    EXPECT_FALSE(task.Result.load());
    {
        // The block releases the lock before the second download starts. Held any longer, it would
        // block the new worker in OnWebTaskProgress and the test thread in Join().
        std::lock_guard g(recorder.lock);
        ASSERT_FALSE(recorder.values.empty());
        EXPECT_EQ(recorder.values.back(), -1); // no -2 after a stop
    }
    EXPECT_LT(task.Received.load(), std::int64_t(m_Big.size()));
    m_Site->SetRules("{}");
    task.StartDownload(&recorder, true);
    task.Join();
    EXPECT_TRUE(task.Result.load());
    // The second job uses the same task and destination, so the partial file of the stopped job
    // must end up as the whole source.
    EXPECT_TRUE(ReadFileBytes(task.DstFileName) == m_Big);
}

// A stop ends a download waiting on a server that answers nothing, or that went silent after the
// first bytes, inside the HTTP layer: the time-out here is ten minutes.
TEST_F(Site, StopTaskEndsATransferWaitingOnASilentServer) {
    struct Case {
        const char* rules;
        std::uint8_t backend;
    };
    const Case cases[] = {
        {R"({"*": {"hang": true}})", qc::http::HttpRequest::BackendHttplib},
        {R"({"*": {"hang": true}})", qc::http::HttpRequest::BackendCurl},
        {R"({"*": {"stall": 4096}})", qc::http::HttpRequest::BackendHttplib},
        {R"({"*": {"stall": 4096}})", qc::http::HttpRequest::BackendCurl},
    };
    for (const Case& c : cases) {
        // The label relies on the httplib backend having the value 0.
        SCOPED_TRACE(std::string(c.rules) + (c.backend ? " curl" : " httplib"));
        m_Site->SetRules(c.rules);
        // The log is not cleared between cases, so the wait below looks for a change from this
        // count rather than for a first entry.
        const std::size_t asked = m_Site->Requests().size();
        Recorder recorder;
        CWebTask task;
        task.Backend = c.backend;
        // Far longer than a test run should take, so a StopTask that merely waited for the
        // time-out would show at once.
        task.TimeoutMs = 600000;
        task.FileURL = m_Site->Url("/big.bin");
        task.DstFileName = (TestRoot() / "silent.bin").string();
        task.FileSize = std::int64_t(m_Big.size());
        task.StreamType = 2;
        task.StartDownload(&recorder, false);
        // Each rule needs its own sign that the worker is blocked in the HTTP layer. A stalled
        // answer delivers 4096 bytes first, so Received shows it; a hanging one delivers none, so
        // the request appearing in the site's log is the sign.
        if (std::string(c.rules).find("stall") != std::string::npos) {
            while (task.Received.load() < 4096)
                std::this_thread::yield();
        } else {
            while (m_Site->Requests().size() == asked)
                std::this_thread::yield();
        }
        task.StopTask();
        EXPECT_FALSE(task.IsRunning());
        EXPECT_FALSE(task.Result.load());
        std::lock_guard g(recorder.lock);
        // Walks the values instead of looking at the last one, since a transfer that got no bytes
        // may have posted nothing.
        for (const std::int64_t v : recorder.values)
            EXPECT_NE(v, -2); // a stopped worker does not report its end
    }
}

TEST_F(Site, SizeProbeReadsFlvMetadataFromTheHead) {
    CWebTask task;
    task.StreamType = 0;
    ASSERT_TRUE(task.ProbeFileSize(m_Site->Url("/clip.flv")));
    EXPECT_EQ(task.FileSize, std::int64_t(ReadFileBytes(*s_Media / "clip.flv").size()));
    EXPECT_EQ(task.Duration, 3);
    EXPECT_EQ(task.Width, 320);
    EXPECT_EQ(task.Height, 240);
    // The size and the metadata have to be found with at most 51200 bytes, or 50 KiB, of the body
    // received.
    EXPECT_LE(task.Received.load(), 51200);
}

// The thumbnail job names the picture after the title and fetches it; an HTML answer leaves none.
TEST_F(Site, ThumbnailJob) {
    // Random bytes, so the job cannot depend on the picture being a valid JPEG.
    const std::string jpeg = RandomBytes(3000, 9);
    m_Site->Put("t.jpg", jpeg);
    const std::string folder = (TestRoot() / "thumbs").string();
    std::filesystem::create_directories(folder);
    // The order matters: the first pass leaves "Cat_ video.jpg" on disk, so the second has to
    // choose the name with "_1", and that file must then not exist because the answer was HTML.
    for (const bool html : {false, true}) {
        m_Site->SetRules(html ? R"({"*": {"html": true}})" : "{}");
        CWebTask task;
        task.ThumbnailFolder = folder;
        task.Title = "Cat: video";
        task.ThumbnailURL = m_Site->Url("/t.jpg");
        task.StartThumbnail();
        task.Join();
        EXPECT_EQ(task.Result.load(), !html);
        EXPECT_EQ(fs::path(task.DstThumbnailFileName).filename(),
                  html ? "Cat_ video_1.jpg" : "Cat_ video.jpg");
        EXPECT_EQ(fs::exists(task.DstThumbnailFileName), !html);
        if (!html) {
            EXPECT_TRUE(ReadFileBytes(task.DstThumbnailFileName) == jpeg);
        }
        // This counter belongs to the video; the 3000 bytes of the picture must not show up in it.
        EXPECT_EQ(task.DownloadedSize.load(), 0);
    }
}

TEST(WebTask, FlvMetadataIsClamped) {
    // Builds one metadata entry as AMF0 stores it: the key, the zero byte that marks a number,
    // then the double with its highest byte first. For -4 the bits are C010000000000000 in hex, so
    // the bytes C0 and 10 come first, followed by six zeros. The trailing x characters keep the
    // value away from the end of the buffer.
    auto amf = [](const char* key, double v) {
        std::string s = key;
        s += '\0';
        std::uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 7; i >= 0; --i)
            s += char(bits >> (i * 8));
        return s + std::string(16, 'x');
    };
    CWebTask task;
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so the parser
    // has to limit the values first: NaN and -4 become 0, and 1e300 becomes the largest 32-bit
    // integer.
    const std::string bytes =
        amf("duration", std::nan("")) + amf("width", 1e300) + amf("height", -4);
    task.ParseFlvMetadata(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EXPECT_EQ(task.Duration, 0);
    EXPECT_EQ(task.Width, INT32_MAX);
    EXPECT_EQ(task.Height, 0);
}

TEST_F(Site, GenericPagesAndDirectLinks) {
    // Holds two titles and relative addresses: og:title has to win over the title element, its
    // entity has to be decoded, and the links have to be made absolute.
    m_Site->Put("watch.html", "<html><head><title>Page title</title>"
                              "<meta property=\"og:title\" content=\"Tom &amp; Jerry\">"
                              "<meta property=\"og:image\" content=\"/thumb.jpg\"></head><body>"
                              "<video src=\"clip.mp4\" type=\"video/mp4\"></video></body></html>");
    // Covers attributes in single quotes, a title with blanks around it that must be trimmed, and
    // a video named only by a meta element.
    m_Site->Put("og.html", "<html><head><title> Only title </title><meta property='og:video:url' "
                           "content='/clip.flv'></head></html>");
    m_Site->Put("source.html",
                "<video poster=/p.jpg><source src=\"clip.wmv\" type=\"video/x-ms-wmv\"></video>");
    // The video tag here is text inside a script string and must not count as media.
    m_Site->Put(
        "empty.html",
        "<html><body><p>No media</p><script>var v='<video src=x.mp4>'</script></body></html>");
    m_Site->SetRules(R"({"/watch.html": {"content_type": "text/html; charset=utf-8"},
                         "/og.html": {"content_type": "text/html"},
                         "/source.html": {"content_type": "text/html"},
                         "/empty.html": {"content_type": "text/html"}})");
    struct Case {
        const char* page;
        bool ok;
        const char* file;
        const char* title;
        const char* thumb;
        int streamType;
    };
    // The expected stream type follows the media: 0 for flv, 1 for wmv, 2 for mp4. A direct link
    // to a file takes its title from the file name without the extension. The type given for the
    // failing page is not compared.
    const Case cases[] = {
        {"/watch.html", true, "/clip.mp4", "Tom & Jerry", "/thumb.jpg", 2},
        {"/og.html", true, "/clip.flv", "Only title", "", 0},
        {"/source.html", true, "/clip.wmv", "", "/p.jpg", 1},
        {"/clip.mp4", true, "/clip.mp4", "clip", "", 2},
        {"/empty.html", false, "", "", "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        CWebTask task;
        EXPECT_EQ(task.GetVideoInfo(m_Site->Url(c.page)), c.ok);
        EXPECT_EQ(task.FileURL, *c.file ? m_Site->Url(c.file) : "");
        EXPECT_EQ(task.Title, c.title);
        EXPECT_EQ(task.ThumbnailURL, *c.thumb ? m_Site->Url(c.thumb) : "");
        if (c.ok) {
            EXPECT_EQ(task.StreamType, c.streamType);
        }
        EXPECT_EQ(task.Service, 0);
        EXPECT_EQ(task.ServiceName, "Unknown");
    }
}

// Page texts are read up to 8 MiB: media named beyond that is not seen; binary bodies are no media.
TEST_F(Site, AnalysisReadsAtMostEightMiBOfAPage) {
    // 9 MiB of blanks inside an HTML comment, more than the limit on its own. It pushes the video
    // of late.html out of reach, while in early.html the video comes before it.
    const std::string filler = "<!--" + std::string(9u << 20, ' ') + "-->";
    m_Site->Put("late.html", "<html>" + filler + "<video src=\"clip.mp4\"></video></html>");
    m_Site->Put("early.html", "<html><video src=\"clip.mp4\"></video>" + filler + "</html>");
    m_Site->Put("binary.html", RandomBytes(200000, 3));
    // The binary body is labelled as HTML too, so it has to be rejected for its content and not
    // for its type.
    m_Site->SetRules(R"({"*": {"content_type": "text/html"}})");
    const std::pair<const char*, bool> cases[] = {
        {"/late.html", false}, {"/early.html", true}, {"/binary.html", false}};
    for (const auto& [page, found] : cases) {
        CWebTask task;
        EXPECT_EQ(task.GetVideoInfo(m_Site->Url(page)), found) << page;
    }
}

// A component that answers the first page with three further pages, and a media on each.
class PagesComponent : public services::IVideoServices {
public:
    void SetModule(void*) override {}
    void WatchPage(const std::string&) override {}
    void StopWatch() override {}
    void OnResourceRequest(const std::string&, const std::string&) override {}
    // A null name from the table becomes an empty string, and the call then reports failure.
    bool GetServiceName(int id, std::string& name) override {
        name = services::FindServiceName(id) ? services::FindServiceName(id) : "";
        return !name.empty();
    }
    bool GetSignUpUrl(int, std::string&) override { return false; }
    bool ResolveUrl(const std::string& a, std::string& page, int& service) override {
        page = a;
        service = 180;
        return true;
    }
    bool ParsePage(const std::string& a, const std::string&, bool& understood,
                   const std::string&) override {
        // An address containing "list" switches the component to its first-page answers: three
        // links and no media. Any other address gives no links and one media, so GetLinkCount and
        // GetMediaUrl depend on the last page parsed.
        m_First = a.find("list") != std::string::npos;
        understood = true;
        m_Page = a;
        return true;
    }
    int GetLinkCount() override { return m_First ? 3 : 0; }
    std::string GetLink(int i) override { return m_Base + "/clip.flv?v=" + std::to_string(i); }
    std::string GetTitle() override { return "t"; }
    // Each output may be null and is then skipped. On the list page found is false, which sends
    // the task on to the links.
    void GetMediaUrl(std::string* media, bool* more, bool* found) override {
        if (media)
            *media = m_Page + "&media";
        if (more)
            *more = false;
        if (found)
            *found = !m_First;
    }
    std::string GetThumbnailUrl() override { return {}; }
    bool NeedsLogin() override { return false; }
    void SetCredentials(const std::string&, const std::string&) override {}
    // The comma expression stores 0 in v first and then returns true.
    bool GetProperty(int, int& v) override { return v = 0, true; }
    bool SetProperty(int, int) override { return true; }
    std::string m_Base, m_Page;
    bool m_First = false;
};

TEST_F(Site, FurtherPagesFollowTheFirstAndLeaveTheRest) {
    m_Site->Put("list.html", "<html></html>");
    const std::string base = m_Site->Url("");
    // The factory captures base by reference, which works because base is declared before the task
    // and outlives it.
    CWebTask task([&] {
        auto c = std::make_shared<PagesComponent>();
        // GetLink puts its own slash after the base, so one at the end is dropped here to avoid a
        // double slash.
        c->m_Base = base.substr(0, base.size() - (base.back() == '/' ? 1 : 0));
        return c;
    });
    ASSERT_TRUE(task.GetVideoInfo(m_Site->Url("/list.html")));
    EXPECT_EQ(task.Service, 180);
    EXPECT_EQ(task.ServiceName, "YouTube");
    // Of the three links the task follows v=0 itself and leaves v=1 and v=2 for the caller, in
    // that order.
    ASSERT_EQ(task.PendingPages.size(), 2u);
    EXPECT_NE(task.PendingPages[0].find("v=1"), std::string::npos);
    EXPECT_NE(task.FileURL.find("v=0&media"), std::string::npos);
}

TEST(WebTask, FileNamesAndTimes) {
    // Each forbidden character becomes one underscore, even where it takes three bytes, as U+FFA7
    // and U+FFBB do. Other non-ASCII letters stay, and a name that is empty or consists of dots is
    // replaced as a whole.
    const std::pair<std::string, std::string> names[] = {
        {"a:b?c", "a_b_c"},
        {"<>&\"|\\:*?/", "__________"},
        {"line\nbreak\x7f", "line_break_"},
        {".", "FLVVideo"},
        {"..", "FLVVideo"},
        {"", "FLVVideo"},
        {"x\xEF\xBE\xA7y\xEF\xBE\xBB", "x_y_"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& [title, stem] : names)
        EXPECT_EQ(CWebTask::SanitizeFileName(title), stem) << title;
    EXPECT_EQ(CWebTask::SanitizeFileName(std::string(300, 'a')).size(), 255u);
    // Two-byte characters are never cut in half.
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "\xC3\xA9";
    // The 4 is taken off the limit of 255 bytes, leaving 251. That is odd and each character here
    // takes two bytes, so a clean cut ends at 250 or below; an odd size would mean half a
    // character.
    const std::string cut = CWebTask::SanitizeFileName(accents, 4);
    EXPECT_LE(cut.size(), 251u);
    EXPECT_EQ(cut.size() % 2, 0u);

    CWebTask task;
    task.ThumbnailFolder = (TestRoot() / "thumbs").string();
    fs::create_directories(task.ThumbnailFolder);
    task.Title = "My: clip";
    for (const char* expected : {"My_ clip.jpg", "My_ clip_1.jpg", "My_ clip_2.jpg"}) {
        task.NameThumbnail();
        EXPECT_EQ(fs::path(task.DstThumbnailFileName).filename(), expected);
        // Occupies the name just given, so the next NameThumbnail() has to move on to the
        // following number.
        WriteFileBytes(task.DstThumbnailFileName, "x");
    }

    const char* old = std::getenv("TZ");
    // Copied because the setenv call below may invalidate the pointer from getenv; afterwards the
    // pointer only tells whether the variable was set at all.
    const std::string saved = old ? old : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    std::string date, time;
    FormatTaskTime(1714813507, date, time); // 2024-05-04 09:05:07 UTC
    // The month has no leading zero while the day has one.
    EXPECT_EQ(date, "5/04/2024");
    EXPECT_EQ(time, "09:05:07");
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(WebTask, ServiceTable) {
    EXPECT_EQ(services::VideoServiceTable().size(), 221u);
    // Names are matched without regard to case, as the table spells this one "YouTube".
    EXPECT_EQ(services::FindServiceId("youtube"), 180);
    // Two ids belong to this name: the search by name gives 220, while the next line finds the
    // same name under 221.
    EXPECT_EQ(services::FindServiceId("vKontakte"), 220);
    EXPECT_STREQ(services::FindServiceName(221), "vKontakte");
    EXPECT_EQ(services::FindServiceId("NoSuchSite"), -1);
    // A task whose services object could not be made cannot analyse pages.
    CWebTask lone(nullptr);
    EXPECT_FALSE(lone.GetVideoInfo("http://127.0.0.1:9/page.html"));
    EXPECT_EQ(lone.ServiceName, "Unknown");
}

// Saves three tasks that each carry something the loader must correct or keep, loads them, checks
// that a second save and load changes nothing, and ends with a hand-written file full of extreme
// values.
TEST(WebTaskList, SavedListRoundTripsAndHostileFilesAreBounded) {
    const std::string path = WebLinksFilePath(true);
    ASSERT_EQ(path, (TestRoot() / "data" / "Tolvane" / "Pellisk" / "weblinks.xml").string());
    const fs::path thumbs = TestRoot() / "thumbs";
    fs::create_directories(thumbs);
    const std::string done = (TestRoot() / "done.flv").string();
    WriteFileBytes(done, std::string(1234, 'd'));
    std::vector<MyMem::TRefPtr<CWebTask>> saved;
    for (int i = 0; i < 3; ++i)
        saved.push_back(MyMem::TRefPtr<CWebTask>::Attach(new CWebTask));
    saved[0]->Mode = 0;
    saved[0]->Title = "a <b> & c";
    saved[0]->DstFileName = done;
    // Larger than 32 bits can hold, so a narrower type anywhere between saving and loading would
    // show.
    saved[0]->FileSize = 5'000'000'000;
    saved[0]->ServiceName = "youtube";
    // Contradicts the name on purpose: on loading a known name decides the id, giving 180. The
    // second task has an unknown name, so its stored id 77 is kept.
    saved[0]->Service = 3;
    saved[0]->DstThumbnailFileName = (thumbs / "a.jpg").string();
    saved[1]->Mode = 3;
    saved[1]->DstFileName = TestRoot().string(); // a folder
    saved[1]->ServiceName = "NoSuchSite";
    saved[1]->Service = 77;
    // Begins with the thumbnail folder as text but leads out of it through "..", so a plain prefix
    // comparison would accept it.
    saved[1]->DstThumbnailFileName = (thumbs / ".." / "escape.jpg").string();
    saved[2]->Mode = 3;
    saved[2]->DstFileName = done;
    saved[2]->Duration = 205;
    // SaveWebTasks takes plain pointers; the references in saved keep the tasks alive during the
    // call.
    std::vector<CWebTask*> raw;
    for (auto& t : saved)
        raw.push_back(t.Get());
    ASSERT_TRUE(SaveWebTasks(path, raw));
    // The count is read by xmllint, a separate parser, so an error shared by the writer and the
    // loader cannot hide. The line after strips the newline that the tool prints.
    const auto count =
        qc::test::RunCommand({"xmllint", "--xpath", "string(/WebTasks/Count)", path});
    EXPECT_EQ(count.out.substr(0, count.out.find_last_not_of("\n") + 1), "3");

    auto loaded = LoadWebTasks(path, services::CreateVideoServices, thumbs.string());
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0]->Mode, 2); // was downloading: stopped, not started
    EXPECT_EQ(loaded[0]->Service, 180);
    EXPECT_EQ(loaded[0]->Title, "a <b> & c");
    EXPECT_EQ(loaded[0]->FileSize, 5'000'000'000);
    // The test never set this value; it matches the 1234 bytes of the file on disk.
    EXPECT_EQ(loaded[0]->DownloadedSize.load(), 1234);
    EXPECT_EQ(loaded[0]->DstThumbnailFileName, (thumbs / "a.jpg").string());
    EXPECT_EQ(loaded[1]->Mode, 2);
    EXPECT_EQ(loaded[1]->Service, 77);
    EXPECT_EQ(loaded[1]->DownloadedSize.load(), 0);
    EXPECT_EQ(loaded[1]->DstThumbnailFileName, "");
    // Mode 3 is kept because the destination is a regular file; the second task also had mode 3
    // but pointed to a folder and came back as 2.
    EXPECT_EQ(loaded[2]->Mode, 3);
    EXPECT_EQ(loaded[2]->Duration, 205);
    EXPECT_EQ(loaded[2]->CreateTime, saved[2]->CreateTime);
    // Exporting the loaded list and importing it again gives equal tasks.
    std::vector<CWebTask*> again;
    for (auto& t : loaded)
        again.push_back(t.Get());
    ASSERT_TRUE(SaveWebTasks(path, again));
    const auto reloaded = LoadWebTasks(path, services::CreateVideoServices, thumbs.string());
    ASSERT_EQ(reloaded.size(), loaded.size());
    // Gathers the compared fields in a tuple so that one comparison covers them all.
    // DownloadedSize goes in through load(), since an atomic cannot be copied.
    auto fields = [](const CWebTask& t) {
        return std::make_tuple(t.Mode, t.Service, t.ServiceName, t.NeedPassword, t.StreamType,
                               t.HDVideo, t.VideoURL, t.ThumbnailURL, t.FileURL, t.Title,
                               t.FileSize, t.Duration, t.Width, t.Height, t.CreateTime,
                               t.DownloadedSize.load(), t.DstFileName, t.DstThumbnailFileName,
                               t.DateText, t.TimeText);
    };
    for (std::size_t i = 0; i < loaded.size(); ++i)
        EXPECT_TRUE(fields(*loaded[i]) == fields(*reloaded[i])) << i;

    // A Count of 10^9 with two sections, a huge title, negative and huge sizes.
    WriteFileBytes(
        path, "<WebTasks><Count>1000000000</Count>"
              "<Task-0><Title>" +
                  std::string(10u << 20, 't') +
                  "</Title><FileSize>-7</FileSize>"
                  "<Duration>99999999999</Duration><DownloadedSize>-5</DownloadedSize></Task-0>"
                  "<Task-1><Mode>1</Mode><FileSize>99999999999999999999</FileSize></Task-1>"
                  "</WebTasks>");
    loaded = LoadWebTasks(path, services::CreateVideoServices, thumbs.string());
    // The sections present set the limit, not the Count of 1000000000.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_LE(loaded[0]->Title.size(), 4096u);
    // -1 stands for an unknown size. The negative value here and the 20-digit one of the second
    // task, which does not fit in 64 bits, both end up there.
    EXPECT_EQ(loaded[0]->FileSize, -1);
    // 99999999999 does not fit in 32 bits and is dropped to 0, whereas too large a number in FLV
    // metadata is cut to the maximum.
    EXPECT_EQ(loaded[0]->Duration, 0);
    EXPECT_EQ(loaded[0]->DownloadedSize.load(), 0);
    // Mode 1 loads as stopped, just as mode 0 did for the first saved task.
    EXPECT_EQ(loaded[1]->Mode, 2);
    EXPECT_EQ(loaded[1]->FileSize, -1);
    EXPECT_EQ(loaded[1]->ServiceName, "Unknown");
}

} // namespace
} // namespace qc::media::webtask
