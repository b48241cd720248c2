// The proxy helper end to end: the program's proxy creation starts the real helper on a clip that
// ffmpeg made, and ffprobe reads what it wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"
#include "base/digest/Hashes.h"
#include "formats/proxy/ProxyFile.h"
#include "model/library/ResourceVideo.h"

namespace {

using namespace qc::formats;
using qc::test::RunCommand;
namespace fs = std::filesystem;

// A video resource whose fields are filled by hand. The MD5 matters most: the proxy's folder in
// the cache is named after it. The size is that of the MakeClip clips; a test with another clip
// sets its own.
class CClipVideo : public CResourceVideo {
public:
    CClipVideo(const std::string& path, double durationMs) : CResourceVideo(nullptr) {
        m_nImageSizeCX = 1920;
        m_nImageSizeCY = 1080;
        m_dSrcDuration = durationMs;
        m_strMD5 = qc::hashes::GetFileMD5(path, true);
        m_strCachedFile = path;
    }
};

// The program's runner, recording each start.
class CRecordingRunner : public IProxyHelperRunner {
public:
    // The arguments are recorded before the real start, so an attempt that fails to start is
    // recorded too.
    pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& folder) override {
        starts.push_back(arguments);
        return real->Start(program, arguments, folder);
    }
    std::optional<int> Poll(pid_t process) override { return real->Poll(process); }
    void Kill(pid_t process) override { real->Kill(process); }
    std::unique_ptr<IProxyHelperRunner> real = MakeSpawnRunner();
    // One argument list per start, in order: front() is the first attempt and back() the last.
    std::vector<std::vector<std::string>> starts;
};

// GoogleTest builds a new fixture for each test, so starts begins empty every time. services holds
// a plain pointer to runner, which therefore has to live as long as any CProxyFile that uses them.
class FennixOracle : public ::testing::Test {
protected:
    void SetUp() override {
        root = qc::test::TestRoot() / "fennix";
        fs::create_directories(root);
        services.helperPath = (qc::test::BinaryDir() / "src/app/Fennix").string();
        services.runner = &runner;
    }
    // Makes a 1920x1080 H.264 clip at 25 frames a second with a sine tone, so 4 seconds are 100
    // frames. The exit code is checked with EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::string MakeClip(const std::string& name, int seconds) {
        const std::string path = (root / name).string();
        const auto made =
            RunCommand({"ffmpeg",    "-v",
                        "error",     "-y",
                        "-f",        "lavfi",
                        "-i",        "testsrc=s=1920x1080:r=25:d=" + std::to_string(seconds),
                        "-f",        "lavfi",
                        "-i",        "sine=d=" + std::to_string(seconds),
                        "-c:v",      "libx264",
                        "-preset",   "ultrafast",
                        "-c:a",      "aac",
                        "-shortest", path});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        return path;
    }

    fs::path root;
    CRecordingRunner runner;
    ProxyServices services;
};

TEST_F(FennixOracle, DnxhrProxyWithProgressAndItsLink) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("ffprobe");
    CClipVideo video(MakeClip("four.mp4", 4), 4000);
    std::vector<std::int64_t> positions;
    CProxyFile file(services);
    ProxyLink link;
    ASSERT_TRUE(file.CreateProxyFile(link, (root / "cache").string(), video, 0, 4, 4,
                                     [&](int phase, std::int64_t current, std::int64_t total) {
                                         EXPECT_EQ(phase, 0);
                                         // Progress is counted in whole seconds here: the 4000 ms
                                         // clip has a total of 4.
                                         EXPECT_EQ(total, 4);
                                         positions.push_back(current);
                                         // false lets the encoding go on; true would cancel it, as
                                         // CancelEndsTheHelper does.
                                         return false;
                                     }));
    const fs::path made = root / "cache" / video.m_strMD5 / "480p_dnxhr_hq.mov";
    EXPECT_EQ(link.path, made.string());
    EXPECT_EQ(link.md5, qc::hashes::GetFileMD5(made.string(), true));
    EXPECT_TRUE(file.ProgressReported());
    EXPECT_TRUE(std::any_of(positions.begin(), positions.end(), [](auto p) { return p >= 1; }));
    const auto probe =
        RunCommand({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                    "stream=codec_name,width,height", "-of", "csv=p=0", made.string()});
    // 480 lines at 16:9 would be 853.33 wide, which becomes the even 854. ffprobe reports DNxHR
    // under the codec name dnxhd.
    EXPECT_EQ(probe.out, "dnxhd,854,480\n");
    const auto keys = RunCommand({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                  "frame=key_frame", "-of", "csv=p=0", made.string()});
    // ffprobe prints one digit per frame, so counting '1' counts key frames: 4 s at 25 frames a
    // second are 100, and the absence of '0' shows that no frame depends on another.
    EXPECT_EQ(std::count(keys.out.begin(), keys.out.end(), '1'), 100);
    EXPECT_EQ(keys.out.find('0'), std::string::npos);
    // Only the finished proxy may be left in the folder, with no temporary file beside it.
    for (const auto& entry : fs::directory_iterator(made.parent_path()))
        EXPECT_EQ(entry.path().filename(), "480p_dnxhr_hq.mov");
}

// A phone clip stored on its side makes an upright proxy of the size its resource lists, with no
// display matrix of its own (the proxy would be turned twice); a resource that keeps its display
// matrix off makes its proxy as stored.
TEST_F(FennixOracle, ProxyOfATurnedClipIsUprightUnlessItsResourceSaysNot) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("ffprobe");
    const std::string stored = (root / "stored.mp4").string();
    const std::string phone = (root / "phone.mp4").string();
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=s=320x192:r=25:d=1", "-c:v", "libx264", "-preset", "ultrafast",
                          "-pix_fmt", "yuv420p", stored})
                  .exitCode,
              0);
    // The stream is copied, so the coded picture stays 320x192 and only the container says that it
    // is turned.
    ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-i", stored, "-c", "copy",
                          "-metadata:s:v", "rotate=90", phone})
                  .exitCode,
              0);
    for (const bool upright : {true, false}) {
        SCOPED_TRACE(upright);
        CClipVideo video(phone, 1000);
        video.SetUseDisplayMatrix(upright ? 1 : 0);
        // The sides are swapped for the upright case because the proxy's size is expected to
        // follow what the resource lists.
        video.m_nImageSizeCX = upright ? 192 : 320; // as the resource lists it
        video.m_nImageSizeCY = upright ? 320 : 192;
        CProxyFile file(services);
        ProxyLink link;
        // Both passes use the same clip and thus the same MD5 and proxy name; separate caches keep
        // the second from meeting the first one's file.
        const std::string cache = (root / (upright ? "cache" : "stored")).string();
        ASSERT_TRUE(file.CreateProxyFile(link, cache, video, 0, 0, 0, nullptr));
        const auto probe =
            RunCommand({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                        "stream=width,height:stream_side_data", "-of", "csv=p=0", link.path});
        // stream_side_data is asked for as well, so a display matrix in the proxy would add to
        // this line and the exact comparison would fail.
        EXPECT_EQ(probe.out, upright ? "192,320\n" : "320,192\n");
        // Its first frame is ffmpeg's decode of the clip, upright or as stored (H.264's loss
        // aside).
        const fs::path a = root / "proxy.png", b = root / "clip.png";
        ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-i", link.path, "-frames:v", "1",
                              a.string()})
                      .exitCode,
                  0);
        // ffmpeg turns its input by default; -autorotate 0 makes it decode the picture as stored,
        // to match the second pass.
        ASSERT_EQ(RunCommand({"ffmpeg", "-v", "error", "-y", "-autorotate", upright ? "1" : "0",
                              "-i", phone, "-frames:v", "1", b.string()})
                      .exitCode,
                  0);
        // The psnr filter reports its result in the log at info level, hence -v info here and the
        // reading of err instead of out.
        const auto psnr = RunCommand({"ffmpeg", "-v", "info", "-i", a.string(), "-i", b.string(),
                                      "-lavfi", "psnr", "-f", "null", "-"});
        const auto at = psnr.err.find("average:");
        ASSERT_NE(at, std::string::npos) << psnr.err;
        // Takes the text between "average:", which is 8 characters long, and the next space:
        // "average:38.52 min:" gives "38.52". Identical pictures give "inf", counted as 100 below.
        const std::string value = psnr.err.substr(at + 8, psnr.err.find(' ', at) - at - 8);
        EXPECT_GT(value == "inf" ? 100.0 : std::stod(value), 30.0) << value;
    }
}

// Cancels once a second of the clip is done, by returning true from the progress callback;
// CreateProxyFile must then report failure well within the time limit.
TEST_F(FennixOracle, CancelEndsTheHelper) {
    QC_REQUIRE_TOOL("ffmpeg");
    CClipVideo video(MakeClip("long.mp4", 8), 8000);
    CProxyFile file(services);
    ProxyLink link;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(
        file.CreateProxyFile(link, (root / "cache").string(), video, 0, 4, 4,
                             [](int, std::int64_t current, std::int64_t) { return current >= 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    const fs::path folder = root / "cache" / video.m_strMD5;
    // The folder has to exist, since is_empty throws for a missing path, but the unfinished output
    // must be gone from it.
    EXPECT_TRUE(fs::is_empty(folder));
}

// The proxy has to exist in the end even when the hardware attempt fails. The helper exits with 1
// before opening the input when no VAAPI device can be created, which makes that attempt short.
TEST_F(FennixOracle, HardwareAttemptFailsFastAndIsRetriedInSoftware) {
    QC_REQUIRE_TOOL("ffmpeg");
    CClipVideo video(MakeClip("two.mp4", 2), 2000);
    CProxyFile file(services);
    ProxyLink link;
    EXPECT_TRUE(file.CreateProxyFile(link, (root / "cache").string(), video, 1, 0, 1, {}));
    EXPECT_TRUE(fs::exists(root / "cache" / video.m_strMD5 / "144p_h264.mov"));
    ASSERT_FALSE(runner.starts.empty());
    // The last start is the one that made the file, so it must name the software encoder.
    const auto& last = runner.starts.back();
    EXPECT_NE(std::find(last.begin(), last.end(), "libx264"), last.end());
    if (runner.starts.size() == 2) { // no VAAPI device here: the first attempt failed
        const auto& first = runner.starts.front();
        EXPECT_NE(std::find(first.begin(), first.end(), "h264_nvenc"), first.end());
    }
}

// Starts the helper directly, without CProxyFile, to check its own limits on the command line. The
// first run is one it accepts, which shows that the refusals after it do not come from the common
// arguments.
TEST_F(FennixOracle, AloneItRefusesWhatTheProgramNeverAsks) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("one.mp4", 1);
    // Has the form of an MD5 in hex, 32 digits, like the cache folders the proxies go to.
    const fs::path folder = root / "0123456789abcdef0123456789abcdef";
    fs::create_directories(folder);
    // argv is taken by value so that the program's path can be put in front of the caller's list.
    const auto run = [&](std::vector<std::string> argv) {
        argv.insert(argv.begin(), services.helperPath);
        return RunCommand(argv).exitCode;
    };
    const std::string out = (folder / "480p.tmp").string();
    EXPECT_EQ(run({"-i", clip, "-c:v", "libx264", "-preset", "fast", "-crf", "23", "-f", "mov",
                   "-vf", "scale = 32:32 : flags = bilinear", out, "-y", "-proxy"}),
              0);
    // Removed so that the empty folder at the end proves that the refused runs wrote nothing.
    fs::remove(out);
    // A filter other than scale is refused.
    EXPECT_EQ(run({"-i", clip, "-c:v", "libx264", "-preset", "fast", "-crf", "23", "-f", "mov",
                   "-vf", "drawtext=text=x", out, "-y", "-proxy"}),
              1);
    // The input is given as a bare file name instead of a full path.
    EXPECT_EQ(run({"-i", "one.mp4", "-c:v", "libx264", "-preset", "fast", "-crf", "23", "-f", "mov",
                   out, "-y", "-proxy"}),
              1);
    // The output lies directly in root, outside a folder named like an MD5.
    EXPECT_EQ(run({"-i", clip, "-c:v", "libx264", "-preset", "fast", "-crf", "23", "-f", "mov",
                   (root / "480p.tmp").string(), "-y", "-proxy"}),
              1);
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_FALSE(fs::exists(root / "480p.tmp"));
}

} // namespace
