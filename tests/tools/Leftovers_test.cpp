// Writers killed in the middle of a big write leave their temporary file beside the target; the
// next write of the same output, or the next start of the program for its own folders, leaves no
// temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "platform/win/SaveFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qc::fsutil::KindOfLeftTemporary;
using qc::fsutil::LeftTemporary;

std::string Tool(const std::string& name) {
    return (qc::test::BinaryDir() / "tools" / name / name).string();
}

std::vector<std::string> Temporaries(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (KindOfLeftTemporary(e.path().filename().string()) != LeftTemporary::kNone)
            out.push_back(e.path().filename().string());
    return out;
}

// Starts the program, waits (inotify) until a temporary file is made in the folder and kills the
// program there and then: true when it was killed in the middle of its write.
bool KillMidWrite(const std::vector<std::string>& args, const fs::path& folder) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    bool seen = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (started && !seen && std::chrono::steady_clock::now() < until) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && KindOfLeftTemporary(e->name) != LeftTemporary::kNone)
                seen = true;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    ::close(watch);
    if (!started)
        return false;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seen && WIFSIGNALED(status);
}

struct Writer {
    const char* what;
    std::string output;                  // in the test's folder
    std::vector<std::string> big, small; // a long write and a short one of the output
};

TEST(ToolsLeftovers, AKilledWriteLeavesNothingAfterTheNextWrite) {
    const fs::path folder = qc::test::TestRoot() / "out";
    fs::create_directories(folder);
    // A scene description of 4,000 layers (its save takes a while) and one of a single layer.
    std::string json = R"({"frameRate": 25, "layers": [)";
    for (int l = 0; l < 4000; ++l)
        json += std::string(l ? "," : "") + R"({"objects": [{"start": 0, "duration": 25}]})";
    json += "]}";
    const fs::path many = qc::test::TestRoot() / "many.json";
    const fs::path one = qc::test::TestRoot() / "one.json";
    qc::test::WriteFileBytes(many, json);
    qc::test::WriteFileBytes(one, R"({"layers": [{"objects": [{"duration": 25}]}]})");
    const std::string profile =
        (qc::test::SourceDir() / "tools/qcexport/fixtures/ffv1-flac.xml").string();
    const std::vector<Writer> writers = {
        {"an export",
         (folder / "movie.mkv").string(),
         {Tool("qcexport"), "--synthetic", "1280x720@30:scenes=3000", "--profile", profile},
         {Tool("qcexport"), "--synthetic", "320x240@30:scenes=3", "--profile", profile}},
        {"a project save",
         (folder / "p.vproj").string(),
         {Tool("qctimeline"), "make-project", many.string()},
         {Tool("qctimeline"), "make-project", one.string()}},
    };
    for (Writer w : writers) {
        SCOPED_TRACE(w.what);
        w.big.push_back(w.output);
        w.small.push_back(w.output);
        ASSERT_TRUE(KillMidWrite(w.big, folder));
        EXPECT_FALSE(Temporaries(folder).empty()) << "the kill left no temporary file";
        const auto again = qc::test::RunCommand(w.small);
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_TRUE(fs::exists(w.output));
        EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
    }
}

// The program's own folders: what killed writes left there (the settings hive's, a list's, a
// download's) goes at the next start, while a live writer's file and the files themselves stay.
TEST(ToolsLeftovers, TheNextStartSweepsTheProgramsFolders) {
    const fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Tolvane/Quillcut";
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "Tolvane/Quillcut";
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const std::vector<fs::path> left = {
        config / "registry-user.json.tmp1234567", data / "Templates/LUTs/luts.xml.new",
        data / "Templates/templates_new.xml", data / "FileCache/Templates/glow.vproj.part"};
    for (const fs::path& p : left) {
        fs::create_directories(p.parent_path());
        qc::test::WriteFileBytes(p, "left by a killed write");
        fs::last_write_time(p, hourAgo);
    }
    const fs::path kept = data / "Templates/LUTs/warm.cube";
    qc::test::WriteFileBytes(kept, "a LUT");
    const auto run = qc::test::RunCommand({Tool("qcsettings"), "start"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("left temporary files removed: 4"), std::string::npos) << run.out;
    for (const fs::path& p : left)
        EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(kept));
}

} // namespace
