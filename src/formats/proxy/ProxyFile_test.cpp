// Proxy creation: sizes, encoder choices, the helper's arguments, progress blocks, the run loop
// over a scripted helper (progress through the listener, cancel, the retry without hardware) and
// the refusals.
#include "formats/proxy/ProxyFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <utility> // before the network layer, which needs std::exchange

#include <boost/asio.hpp>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestEnvironment.h"
#include "model/library/ResourceVideo.h"

namespace {

using namespace qc::formats;
namespace fs = std::filesystem;

// Drives proxy creation from end to end with a source video whose properties are set by hand and a
// helper process played by a thread, so no encoder and no media file is needed. The fixture writes
// an executable script at the helper path, because that path is checked before a start, and puts
// the scripted runner into the services. CProxyFile then calls Start, the worker thread connects
// back to the progress port found in its arguments, and Poll tells when it ended. The tests
// compare the recorded argument vectors and kills with the files left in the cache folder. The
// simpler tests call the size, encoder, argument and parsing functions directly.
class CSourceVideo : public CResourceVideo {
public:
    CSourceVideo(int width, int height, double durationMs) : CResourceVideo(nullptr) {
        m_nImageSizeCX = width;
        m_nImageSizeCY = height;
        m_dSrcDuration = durationMs;
        m_strMD5 = "0123456789abcdef0123456789abcdef";
        m_strCachedFile = "/media/clip.mp4";
    }
    void AddAudio(const std::string& codec, int id) {
        TAudioStreamInfo stream;
        stream.CodecName = codec;
        stream.CodecId = id;
        m_MediaInfoHolder.Info.AudioStreams.push_back(stream);
    }
};

// A helper that runs on a thread: it connects to the progress port when one is given, sends the
// blocks, writes the output and ends with the exit code; a kill ends it with 1 at once.
class CScriptedRunner : public IProxyHelperRunner {
public:
    // Each string goes out in one write followed by a pause, so the blocks normally reach the
    // listener as separate reads. This matters because only the first numeric report of a block
    // counts.
    std::vector<std::string> blocks;
    int exitCode = 0;
    bool connect = true;
    int holdMs = 0; // connected and silent that long before the blocks
    // Gets one argument vector per Start call, so its size is the number of attempts, retries
    // included.
    std::vector<std::vector<std::string>> starts;
    std::vector<std::string> folders;
    // Atomic because two threads share them: the caller sets killed and the worker reads it, while
    // the worker sets finished and Poll reads it.
    std::atomic<bool> killed{false}, finished{false};
    int kills = 0;
    std::thread worker;

    ~CScriptedRunner() override {
        // Destroying a std::thread that is still joinable terminates the program, and the worker
        // uses members of this object, so it has to end first.
        if (worker.joinable())
            worker.join();
    }
    pid_t Start(const std::string&, const std::vector<std::string>& arguments,
                const std::string& folder) override {
        // A retry reuses the runner. Assigning to a joinable std::thread would terminate the
        // program, so the previous worker is joined first.
        if (worker.joinable())
            worker.join();
        starts.push_back(arguments);
        folders.push_back(folder);
        // Reset after the join, so that the old worker cannot set finished again, and before the
        // new thread starts, so that its own result is not overwritten.
        killed = finished = false;
        std::string port, output;
        for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments[i] == "-progress")
                port = arguments[i + 1].substr(arguments[i + 1].rfind(':') + 1);
            if (arguments[i + 1] == "-y")
                output = arguments[i];
        }
        // Leaves a log in the working folder so that the tests can check that creation removes it.
        std::ofstream(fs::path(folder) / "progress.log") << "log";
        // Port and output are captured by copy because they are locals of Start, which returns
        // while the worker still runs.
        worker = std::thread([this, port, output] {
            // Written before the first look at killed, so a cancelled run also leaves a ".tmp"
            // that creation has to delete.
            std::ofstream(output) << "encoded";
            if (!port.empty() && connect) {
                boost::asio::io_context io;
                boost::asio::ip::tcp::socket socket(io);
                boost::system::error_code error;
                // The overloads taking an error code are used here and for the write: an exception
                // leaving the thread function would terminate the test program when the listener
                // has already closed.
                socket.connect({boost::asio::ip::address_v4::loopback(),
                                static_cast<unsigned short>(std::stoi(port))},
                               error);
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                for (const std::string& block : blocks) {
                    if (killed)
                        break;
                    boost::asio::write(socket, boost::asio::buffer(block), error);
                    // Spreads the blocks over time so that a cancel can arrive between two of
                    // them; killed is looked at before each block.
                    std::this_thread::sleep_for(std::chrono::milliseconds(120));
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            }
            // Set last, after the socket went out of scope and closed, so the join in Poll has
            // next to nothing left to wait for.
            finished = true;
        });
        return 4242;
    }
    // Looks at killed first, so a killed run gives 1 even if the worker had already finished.
    // After an exit code from a normal end the caller must not poll again, since the join at the
    // end needs a joinable worker.
    std::optional<int> Poll(pid_t) override {
        if (killed) {
            if (worker.joinable())
                worker.join();
            return 1;
        }
        if (!finished)
            return std::nullopt;
        worker.join();
        return exitCode;
    }
    // Only raises the flag. The worker is joined by the next Poll, so its files may still be
    // changing until that call returns.
    void Kill(pid_t) override {
        ++kills;
        killed = true;
    }
};

class ProxyFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = qc::test::TestRoot() / "proxy";
        fs::create_directories(root);
        helper = (root / "Fennix").string();
        std::ofstream(helper) << "#!/bin/sh\nexit 0\n";
        // A file made by ofstream has no execute permission, so it is given here. Mode 0755 lets
        // only the owner write, which the helper check demands.
        fs::permissions(helper, fs::perms(0755));
        services.helperPath = helper;
        // The services hold a plain pointer and do not own the runner. Copies of the services
        // share this one, so its records cover every CProxyFile a test makes from them.
        services.runner = &runner;
        services.acceptTimeout = std::chrono::milliseconds(2000);
    }
    // Must spell the same digest as CSourceVideo, because the digest names the folder below the
    // proxy folder.
    fs::path Folder() const { return root / "cache" / "0123456789abcdef0123456789abcdef"; }

    fs::path root;
    std::string helper;
    CScriptedRunner runner;
    ProxyServices services;
};

TEST(ProxySize, TargetHeightsAndWidths) {
    struct Case {
        int index, width, height, ax, ay, outW, outH;
    } cases[] = {
        {6, 1920, 1080, 0, 0, 1920, 1080}, {5, 1920, 1080, 0, 0, 1280, 720},
        {6, 1990, 1120, 0, 0, 1990, 1120}, {7, 854, 480, 0, 0, 854, 480},
        {4, 1440, 1080, 4, 3, 640, 480},   {4, 1920, 1080, 16, 9, 854, 480},
        {9, 1920, 1080, 0, 0, 1920, 1080}, // outside the table: the source's lines
    };
    for (const Case& c : cases) {
        // Two steps, as the second depends on the first: the index and the source's lines give the
        // target height, from which the frame size follows.
        const int target = CProxyFile::ProxyTargetHeight(c.index, c.height);
        const ProxyFrameSize size =
            CProxyFile::ComputeProxySize(target, c.width, c.height, c.ax, c.ay);
        EXPECT_EQ(size, (ProxyFrameSize{c.outW, c.outH})) << c.index << " " << c.height;
    }
}

TEST(ProxyEncoder, ChoicesByHardwarePresetAndAdapter) {
    // A null name expects no preset name at all, as for id 7, which still encodes with libx264.
    struct Case {
        int hardware, preset;
        const char* adapter;
        const char* decoding;
        const char* encoder;
        const char* name;
        const char* format;
    } cases[] = {
        {0, 7, "", "", "libx264 -preset fast -crf 23", nullptr, "-f mov"},
        {256, 1, "AMD Radeon RX 6600", "-hwaccel d3d11va",
         "hevc_amf -quality quality -rc:v cqp -qp_i 28 -qp_p 28 -qp_b 28", "h265",
         "-f mov -tag:v hvc1"},
        {0, 0, "NVIDIA GeForce", "", "libx264 -preset fast -crf 23", "h264", "-f mov"},
        {256, 0, "NVIDIA GeForce", "-hwaccel cuda",
         "h264_nvenc -preset fast -rc:v vbr -cq 23 -b:v 0 -maxrate 0 -bf 0", "h264", "-f mov"},
        {256, 0, "", "-hwaccel dxva2", "libx264 -preset fast -crf 23", "h264", "-f mov"},
        {3, 1, "", "-hwaccel qsv", "hevc_qsv -preset veryfast -global_quality 28", "h265",
         "-f mov -tag:v hvc1"},
        {1, 4, "Intel UHD", "-hwaccel nvdec", "dnxhd -profile:v dnxhr_hq -pix_fmt yuv422p",
         "dnxhr_hq", "-f mov"},
        {2, 0, "Mesa Intel(R) Graphics", "", "h264_qsv -preset veryfast -global_quality 23", "h264",
         "-f mov"},
        {99, 13, "nvidia", "", "prores_ks -profile:v 0 -pix_fmt yuv422p10le", "prores_422proxy",
         "-f mov"},
    };
    for (const Case& c : cases) {
        const ProxyEncoderChoice choice = ChooseProxyEncoder(c.hardware, c.preset, c.adapter);
        EXPECT_EQ(choice.decoding, c.decoding) << c.hardware << "/" << c.preset;
        EXPECT_EQ(choice.encoder, c.encoder) << c.hardware << "/" << c.preset;
        EXPECT_EQ(choice.presetName.has_value(), c.name != nullptr);
        if (c.name) {
            EXPECT_EQ(*choice.presetName, c.name);
        }
        EXPECT_EQ(choice.format, c.format);
    }
    // "GeForce " is eight characters long, so the match starts at index 8 although the case
    // differs.
    EXPECT_EQ(FindNoCase("GeForce NVIDIA", "nvidia"), 8);
    EXPECT_EQ(FindNoCase("ab", ""), -1);
    EXPECT_EQ(FindNoCase("ab", "abc"), -1);
    EXPECT_EQ(ProxyScaleFilter(4), "lanczos");
    EXPECT_EQ(ProxyScaleFilter(42), "bilinear");
}

TEST(ProxyArguments, TextFormAndVector) {
    EncoderArguments a;
    a.progress = "-progress tcp://127.0.0.1:5000";
    a.decoding = "-hwaccel cuda";
    // Quotes, a line break and a text that looks like another option must all stay inside one
    // argument.
    a.input = "/media/it's \"odd\"\n-i x.mp4";
    a.encoder = "h264_nvenc -preset fast -rc:v vbr -cq 23 -b:v 0 -maxrate 0 -bf 0";
    a.scaleFilter = "scale = 854:480 : flags = bilinear";
    a.audio = "-c:a copy";
    a.format = "-f mov";
    a.outputBase = "/p/0123456789abcdef0123456789abcdef/480p_h264";
    // The text form puts quotes around the paths without escaping those inside, so it cannot be
    // split back into arguments. The helper is started from the vector instead.
    EXPECT_EQ(a.ToText(),
              "-progress tcp://127.0.0.1:5000 -hwaccel cuda -i \"/media/it's \"odd\"\n-i x.mp4\" "
              "-c:v h264_nvenc -preset fast -rc:v vbr -cq 23 -b:v 0 -maxrate 0 -bf 0 -vf "
              "\"scale = 854:480 : flags = bilinear\" -g 1 -c:a copy -f mov "
              "\"/p/0123456789abcdef0123456789abcdef/480p_h264.tmp\" -y -proxy");
    const std::vector<std::string> argv = a.ToArgv();
    const std::vector<std::string> expected = {"-progress",
                                               "tcp://127.0.0.1:5000",
                                               "-hwaccel",
                                               "cuda",
                                               "-i",
                                               a.input,
                                               "-c:v",
                                               "h264_nvenc",
                                               "-preset",
                                               "fast",
                                               "-rc:v",
                                               "vbr",
                                               "-cq",
                                               "23",
                                               "-b:v",
                                               "0",
                                               "-maxrate",
                                               "0",
                                               "-bf",
                                               "0",
                                               "-vf",
                                               "scale = 854:480 : flags = bilinear",
                                               "-g",
                                               "1",
                                               "-c:a",
                                               "copy",
                                               "-f",
                                               "mov",
                                               a.outputBase + ".tmp",
                                               "-y",
                                               "-proxy"};
    EXPECT_EQ(argv, expected);
    // Empty parts keep their separating spaces in the text form and vanish from the vector.
    EncoderArguments plain;
    plain.input = "-starts-with-dash.mp4";
    plain.encoder = "libx264 -preset fast -crf 23";
    plain.audio = "-c:a aac";
    plain.format = "-f mov";
    plain.outputBase = "/p/x/480p";
    // The two leading spaces belong to the empty progress and decoding parts, and the double space
    // after "23" to the empty scale filter.
    EXPECT_EQ(plain.ToText(), "  -i \"-starts-with-dash.mp4\" -c:v libx264 -preset fast -crf 23  "
                              "-g 1 -c:a aac -f mov \"/p/x/480p.tmp\" -y -proxy");
    // With the empty parts gone, "-i" is element 0 and the input follows it as element 1, so its
    // leading dash is not taken for an option.
    EXPECT_EQ(plain.ToArgv()[1], "-starts-with-dash.mp4");
}

TEST(ProxyProgressBlock, OnlyTheFirstNumericReportOfABlockCounts) {
    ProxyServices services;
    CProxyFile file(services);
    EXPECT_FALSE(file.ParseProgressBlock("frame=10\nout_time_ms=2500000\nout_time_ms=3000000\n"));
    EXPECT_TRUE(file.ProgressReported());
    // A new object, because the reported flag and an unfinished line carry over from block to
    // block.
    CProxyFile other(services);
    EXPECT_FALSE(other.ParseProgressBlock("out_time_ms=N/A\nprogress=continue\n"));
    EXPECT_FALSE(other.ProgressReported());
    // Over ten million characters without a line end. They must not count as a report, nor spoil
    // the split line that the same object reads next.
    EXPECT_FALSE(other.ParseProgressBlock(std::string(10 << 20, 'x')));
    EXPECT_FALSE(other.ProgressReported());
    // A line split between two blocks is read whole.
    EXPECT_FALSE(other.ParseProgressBlock("out_time"));
    // The first part has no line end and is kept; joined with this one it reads
    // "out_time_ms=4000000".
    EXPECT_FALSE(other.ParseProgressBlock("_ms=4000000\n"));
    EXPECT_TRUE(other.ProgressReported());
}

TEST_F(ProxyFileTest, EncodesWithProgressThroughTheListener) {
    CSourceVideo video(1920, 1080, 4000);
    video.AddAudio("flac", 0);
    // The values are microseconds despite the key's name, and whole seconds are reported: 2500000
    // becomes 2. In the second block "N/A" is skipped, 2500000 is taken and 3000000 ignored, so 2
    // and 4 must be seen but never 3.
    runner.blocks = {"frame=1\nout_time_ms=1000000\nprogress=continue\n",
                     "out_time_ms=N/A\nout_time_ms=2500000\nout_time_ms=3000000\n",
                     "out_time_ms=4000000\nprogress=end\n"};
    std::vector<std::int64_t> seen;
    CProxyFile file(services);
    ProxyLink link;
    const bool ok = file.CreateProxyFile(link, (root / "cache").string(), video, 0, 4, 4,
                                         [&](int phase, std::int64_t current, std::int64_t total) {
                                             EXPECT_EQ(phase, 0);
                                             // The source lasts 4000 ms, and the callback is given
                                             // seconds.
                                             EXPECT_EQ(total, 4);
                                             seen.push_back(current);
                                             return false;
                                         });
    ASSERT_TRUE(ok);
    const fs::path final = Folder() / "480p_dnxhr_hq.mov";
    EXPECT_EQ(link.path, final.string());
    EXPECT_EQ(link.md5.size(), 32u);
    EXPECT_TRUE(fs::exists(final));
    EXPECT_FALSE(fs::exists(Folder() / "480p_dnxhr_hq.tmp"));
    EXPECT_FALSE(fs::exists(Folder() / "progress.log"));
    EXPECT_EQ(runner.folders.at(0), Folder().string());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 2), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 4), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), 3), seen.end());
    const auto& argv = runner.starts.at(0);
    // The source's flac track is expected to be encoded to aac rather than copied.
    EXPECT_NE(std::find(argv.begin(), argv.end(), "aac"), argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "scale = 854:480 : flags = bilinear"),
              argv.end());

    // The same settings again: linked at once, nothing started.
    ProxyLink again;
    // An empty callback is allowed. Calling an empty std::function throws, so creation has to test
    // it before use.
    EXPECT_TRUE(file.CreateProxyFile(again, (root / "cache").string(), video, 0, 4, 4, {}));
    EXPECT_EQ(again.path, final.string());
    EXPECT_EQ(runner.starts.size(), 1u);
}

TEST_F(ProxyFileTest, CancelEndsTheHelperAndLeavesNothing) {
    CSourceVideo video(1920, 1080, 10000);
    // Reports seconds 1 to 8 of 10. The callback cancels from 2 on, well before the helper would
    // end by itself.
    for (int i = 1; i <= 8; ++i)
        runner.blocks.push_back("out_time_ms=" + std::to_string(i * 1000000) + "\n");
    CProxyFile file(services);
    ProxyLink link;
    EXPECT_FALSE(
        file.CreateProxyFile(link, (root / "cache").string(), video, 0, 7, 4,
                             [](int, std::int64_t current, std::int64_t) { return current >= 2; }));
    EXPECT_EQ(runner.kills, 1);
    EXPECT_TRUE(link.path.empty());
    EXPECT_FALSE(fs::exists(Folder() / "480p.tmp"));
    EXPECT_FALSE(fs::exists(Folder() / "480p.mov"));
    EXPECT_FALSE(fs::exists(Folder() / "progress.log"));
    // Cancelled before the start: nothing runs.
    EXPECT_FALSE(file.CreateProxyFile(link, (root / "cache").string(), video, 0, 7, 4,
                                      [](int, std::int64_t, std::int64_t) { return true; }));
    EXPECT_EQ(runner.starts.size(), 1u);
}

TEST_F(ProxyFileTest, HardwareFailureIsRetriedWithoutHardware) {
    CSourceVideo video(1280, 720, 2000);
    // Exit code 1 at once and without a connection meets the conditions for a retry: a failure
    // within 5 s and no progress reported.
    runner.exitCode = 1;
    runner.connect = false;
    int questions = 0;
    CProxyFile file(services);
    ProxyLink link;
    EXPECT_FALSE(file.CreateProxyFile(link, (root / "cache").string(), video, 1, 0, 4,
                                      [&](int phase, std::int64_t, std::int64_t) {
                                          // Adds 1 for a phase-1 call and 0 otherwise. The answer
                                          // false means "do not cancel" in phase 0 and "go on with
                                          // the retry" in phase 1.
                                          questions += phase == 1;
                                          return false;
                                      }));
    EXPECT_EQ(questions, 1);
    // An ASSERT, because the checks below index both attempts and would read past the end if the
    // retry were missing.
    ASSERT_EQ(runner.starts.size(), 2u);
    const auto has = [](const std::vector<std::string>& argv, const char* word) {
        return std::find(argv.begin(), argv.end(), word) != argv.end();
    };
    EXPECT_TRUE(has(runner.starts[0], "-hwaccel"));
    EXPECT_TRUE(has(runner.starts[0], "h264_nvenc"));
    EXPECT_FALSE(has(runner.starts[1], "-hwaccel"));
    EXPECT_TRUE(has(runner.starts[1], "libx264"));
    // A phase-1 answer of true stops before the retry; a CPU preset is never retried.
    runner.starts.clear();
    // True only in phase 1; the same answer in phase 0 would cancel the first attempt, and the
    // retry question would not be reached.
    file.CreateProxyFile(link, (root / "cache").string(), video, 1, 0, 4,
                         [](int phase, std::int64_t, std::int64_t) { return phase == 1; });
    EXPECT_EQ(runner.starts.size(), 1u);
    runner.starts.clear();
    // Hardware type 1 still applies to decoding here, but preset 4 encodes to DNxHR, and only h264
    // and h265 attempts are repeated.
    file.CreateProxyFile(link, (root / "cache").string(), video, 1, 4, 4, {});
    EXPECT_EQ(runner.starts.size(), 1u);
}

TEST_F(ProxyFileTest, RefusedHelpersFoldersAndDigests) {
    CSourceVideo video(1920, 1080, 2000);
    ProxyLink link;
    {
        ProxyServices s = services;
        s.helperPath = (root / "missing").string();
        EXPECT_FALSE(
            CProxyFile(s).CreateProxyFile(link, (root / "cache").string(), video, 0, 7, 4, {}));
    }
    // Each mode breaks one condition: 0775 lets the group write, 0757 lets others write, and 0644
    // cannot be executed.
    for (const auto mode : {fs::perms(0775), fs::perms(0757), fs::perms(0644)}) {
        fs::permissions(helper, mode);
        EXPECT_FALSE(IsTrustedHelper(helper)) << int(mode);
        EXPECT_FALSE(CProxyFile(services).CreateProxyFile(link, (root / "cache").string(), video, 0,
                                                          7, 4, {}));
    }
    // Restored before the next checks, so that their refusals come from the folder and the digest
    // and not from the helper.
    fs::permissions(helper, fs::perms(0755));
    EXPECT_TRUE(IsTrustedHelper(helper));
    // A directory usually has execute bits too, but it is not a regular file.
    EXPECT_FALSE(IsTrustedHelper(root.string()));
    EXPECT_TRUE(runner.starts.empty());
    // A proxy folder below a file cannot be made; a digest that is not one names no folder.
    std::ofstream((root / "plain").string()) << "x";
    EXPECT_FALSE(
        CProxyFile(services).CreateProxyFile(link, (root / "plain").string(), video, 0, 7, 4, {}));
    // Used as a folder name, this text would lead out of the proxy folder.
    video.m_strMD5 = "../../etc";
    EXPECT_FALSE(
        CProxyFile(services).CreateProxyFile(link, (root / "cache").string(), video, 0, 7, 4, {}));
    EXPECT_TRUE(runner.starts.empty());
}

TEST_F(ProxyFileTest, SilentPeerAndNoConnectionStillEndWithTheHelper) {
    CSourceVideo video(1920, 1080, 3000);
    int pumps = 0;
    services.pumpPaint = [&] { ++pumps; };
    for (const bool connect : {true, false}) {
        // A peer that connects and stays silent, then a helper that never connects.
        runner.connect = connect;
        runner.holdMs = 1200; // long enough for several reports on a loaded machine
        // Much shorter than the 1200 ms hold, so in the second pass the wait for a connection runs
        // out while the helper is still working, and creation must carry on without it.
        services.acceptTimeout = std::chrono::milliseconds(200);
        // Otherwise the second pass would find the proxy of the first and link it without starting
        // the helper.
        fs::remove_all(Folder());
        pumps = 0;
        CProxyFile file(services);
        ProxyLink link;
        int reports = 0;
        EXPECT_TRUE(file.CreateProxyFile(link, (root / "cache").string(), video, 0, 7, 4,
                                         [&](int, std::int64_t current, std::int64_t total) {
                                             ++reports;
                                             EXPECT_LE(current, total);
                                             return false;
                                         }));
        EXPECT_GT(reports, 2);
        EXPECT_GT(pumps, 2); // the loop never waits on the silent connection
        // Reports made while the helper is silent do not count as progress from the encoder, which
        // is what decides about a retry.
        EXPECT_FALSE(file.ProgressReported());
        EXPECT_TRUE(fs::exists(Folder() / "480p.mov"));
    }
}

// The resources pane's call: the program's services make the proxy and the video keeps the link.
TEST_F(ProxyFileTest, VideoKeepsTheLinkOfItsNewProxy) {
    CSourceVideo video(1920, 1080, 1000);
    // The provider is kept globally and captures this fixture, so it has to be removed before the
    // fixture is destroyed.
    SetProgramProxyServices([this] { return services; });
    EXPECT_TRUE(CreateVideoProxy(video, (root / "cache").string(), 0, 0, 4, {}));
    EXPECT_EQ(video.GetProxyFile(), (Folder() / "480p_h264.mov").string());
    EXPECT_EQ(video.GetProxyMD5().size(), 32u);
    runner.exitCode = 1;
    CSourceVideo other(1920, 1080, 1000);
    // Resolution index 5 asks for 720 lines. Index 4 would find the 480-line proxy made above and
    // succeed without running the failing helper.
    EXPECT_FALSE(CreateVideoProxy(other, (root / "cache").string(), 0, 0, 5, {}));
    EXPECT_TRUE(other.GetProxyFile().empty());
    // An empty provider replaces the lambda, so no later creation can reach the destroyed fixture.
    SetProgramProxyServices({});
}

} // namespace
