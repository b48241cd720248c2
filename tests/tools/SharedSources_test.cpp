// A project of 200 video objects of one clip, all shown from the first frame (tiles of the
// picture), exported by qcexport: the process's threads and resident memory, sampled from
// /proc/<pid>/status while it runs, stay bounded, and the export holds every frame. Each object
// used to open a decoder of its own with a thread per CPU: the export ran thousands of threads
// and ran out of memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestEnvironment.h"

extern char** environ;

namespace {

// A sanitizer build runs several times slower and holds shadow memory: its bounds of time and
// memory are that much wider.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerSlowdown = 3;
#else
constexpr int kSanitizerSlowdown = 1;
#endif

namespace fs = std::filesystem;

std::string Tool(const std::string& name) {
    return (qc::test::BinaryDir() / "tools" / name / name).string();
}

struct Watched {
    int exitCode = -1;
    long peakRssKiB = 0;
    int peakThreads = 0;
};

// A field of /proc/<pid>/status (0 when the process is gone).
long StatusField(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::stol(line.substr(name.size() + 1));
    return 0;
}

// Runs the program and samples its threads and resident memory until it ends (waiting on the
// process between samples).
Watched RunWatched(const std::vector<std::string>& args) {
    Watched w;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return w;
    const int exited = int(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        w.peakThreads = std::max(w.peakThreads, int(StatusField(pid, "Threads")));
        // VmHWM: the most the process has held so far.
        w.peakRssKiB = std::max(w.peakRssKiB, StatusField(pid, "VmHWM"));
        pollfd p{exited, POLLIN, 0};
        if (exited < 0 || ::poll(&p, 1, 20) != 0)
            break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (exited >= 0)
        ::close(exited);
    w.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return w;
}

TEST(SharedSourcesTest, TwoHundredTilesOfOneClipExportWithinBounds) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("ffprobe");
    const fs::path dir = qc::test::TestRoot();
    auto made = qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-f",
                                      "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=1",
                                      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                      "yuv420p", (dir / "clip.mp4").string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // 20 x 10 tiles over a 640 x 360 picture, one layer each, 10 frames.
    std::ostringstream scene;
    scene << R"({"frameRate": 25, "width": 640, "height": 360, "frames": 10, "layers": [)";
    for (int i = 0; i < 200; ++i) {
        const int x = (i % 20) * 32, y = (i / 20) * 36;
        scene << (i ? "," : "") << R"({"title": "L)" << i << R"(", "objects": [{"id": "V)" << i
              << R"(", "clip": "clip.mp4", "start": 0, "duration": 10, "rect": [)" << x << ", " << y
              << ", " << x + 32 << ", " << y + 36 << "]}]}";
    }
    scene << "]}";
    qc::test::WriteFileBytes(dir / "tiles.json", scene.str());
    auto project =
        qc::test::RunCommand({Tool("qctimeline"), "make-project", (dir / "tiles.json").string(),
                              (dir / "tiles.vproj").string()});
    ASSERT_EQ(project.exitCode, 0) << project.err;

    const Watched run = RunWatched({Tool("qcexport"), "--project", (dir / "tiles.vproj").string(),
                                    "--out-folder", (dir / "out").string(), "--force"});
    ASSERT_EQ(run.exitCode, 0);
    // The program's own threads, a preparing thread per core and the decoders' threads: not one
    // decoder per object.
    const int cpus = int(std::thread::hardware_concurrency());
    EXPECT_LT(run.peakThreads, 6 * cpus + 40);
    EXPECT_LT(run.peakRssKiB, 700L * 1024 * kSanitizerSlowdown);
    std::string exported;
    for (const auto& e : fs::directory_iterator(dir / "out"))
        exported = e.path().string();
    const auto frames = qc::test::RunCommand(
        {qc::test::FindTool("ffprobe"), "-v", "error", "-count_frames", "-select_streams", "v:0",
         "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", exported});
    EXPECT_EQ(frames.out, "10\n");
}

} // namespace
