// Writers killed in the middle of a big write leave their temporary file beside the target; the
// next write of the same output, or the next start of the program for its own folders, leaves no
// temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <random>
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

// Before an export writes, it checks that its output folder takes a new file with a probe file
// that lives for a moment; a run killed in that moment left it ("qcaccesstest.XXXXXX", 0 bytes) for
// good. Every name an export makes in its folder is now one the sweeps know, and a probe that a
// killed run left (unlocked, empty) is gone after the next export.
TEST(ToolsLeftovers, AKilledExportsProbeIsGoneAfterTheNextExport) {
    const fs::path fixture = qc::test::TestRoot() / "probe-fixture";
    const fs::path folder = qc::test::TestRoot() / "probe-out";
    fs::create_directories(folder);
    ASSERT_EQ(
        qc::test::RunCommand({Tool("qcexport"), "--make-fixture", "background", fixture.string()})
            .exitCode,
        0);
    const fs::path left = folder / "quillcut_00000000deadbeef.tmp";
    qc::test::WriteFileBytes(left, "");
    // Probes of the earlier name: an empty one nobody holds goes; one a live process holds
    // (locked) and one with content (not a probe) stay.
    const fs::path oldProbe = folder / "qcaccesstest.a1B2c3",
                   heldProbe = folder / "qcaccesstest.Q9w8E7",
                   notProbe = folder / "qcaccesstest.zz00zz";
    qc::test::WriteFileBytes(oldProbe, "");
    qc::test::WriteFileBytes(heldProbe, "");
    qc::test::WriteFileBytes(notProbe, "user's bytes");
    const int held = ::open(heldProbe.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    const auto r = qc::test::RunCommand(
        {Tool("qcexport"), "--project", (fixture / "background.vproj").string(), "--out-folder",
         folder.string(), "--profile",
         (qc::test::SourceDir() / "tools/qcexport/fixtures/ffv1-flac.xml").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> made;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0)
                made.emplace_back(e->name);
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    ::close(watch);
    int temporaries = 0;
    for (const std::string& name : made) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".mkv")
            continue;
        EXPECT_EQ(KindOfLeftTemporary(name), LeftTemporary::kLocked) << name;
        ++temporaries;
    }
    EXPECT_GE(temporaries, 2) << "the probe and the writer's working file";
    EXPECT_FALSE(fs::exists(left));
    EXPECT_FALSE(fs::exists(oldProbe));
    EXPECT_TRUE(fs::exists(heldProbe));
    EXPECT_EQ(qc::test::ReadFileBytes(notProbe), "user's bytes");
    ::close(held);
    EXPECT_EQ(Temporaries(folder), std::vector<std::string>{});
}

// Starts the program and kills it after the `events`-th change (a file made, written, closed or
// renamed) in the folder; a program that ends first is left to end.
struct KillRun {
    bool killed = false;
    int seen = 0; // changes seen
};
KillRun KillAfterEvents(const std::vector<std::string>& args, const fs::path& folder, int events) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 ||
        ::inotify_add_watch(watch, folder.c_str(),
                            IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        if (watch >= 0)
            ::close(watch);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
        ::close(watch);
        return {};
    }
    const int process = int(::syscall(SYS_pidfd_open, pid, 0));
    bool killed = false, ended = false;
    int seen = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended && !killed && std::chrono::steady_clock::now() < until) {
        pollfd p[2] = {{watch, POLLIN, 0}, {process, POLLIN, 0}};
        if (::poll(p, process >= 0 ? 2 : 1, 1000) <= 0)
            continue;
        if (p[0].revents & POLLIN) {
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                seen += e->len > 0;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
            if (seen >= events)
                killed = ::kill(pid, SIGKILL) == 0;
        }
        if (process >= 0 && (p[1].revents & POLLIN))
            ended = true;
    }
    if (!ended && !killed)
        ::kill(pid, SIGKILL); // still running at the guard: ended, and not counted
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (process >= 0)
        ::close(process);
    ::close(watch);
    return {killed && WIFSIGNALED(status), seen};
}

// How many times each writer is killed: QC_LEFTOVER_KILLS when set (a hand run takes 100), else a
// few, so that the whole table stays well within its time on two cores.
int KillsPerWriter() {
    const char* given = std::getenv("QC_LEFTOVER_KILLS");
    const int n = given ? std::atoi(given) : 0;
    return n > 0 ? n : 4;
}

// Every family of writers of a file the user names, killed at random points of a long write many
// times; then the next write of the same output (or the next start, for the settings) leaves no
// temporary file in the folder.
TEST(ToolsLeftovers, WritersKilledAtRandomPointsLeaveNothingAfterTheNextWrite) {
    const fs::path in = qc::test::TestRoot() / "in";
    fs::create_directories(in / "tree");
    fs::create_directories(in / "small");
    // A project of 1,000 layers and one of a single layer; a profile list of 100,000 profiles
    // and one of three; a picture; a folder of 8 MB and one of a byte for disc images.
    std::string json = R"({"frameRate": 25, "layers": [)";
    for (int l = 0; l < 1000; ++l)
        json += std::string(l ? "," : "") + R"({"objects": [{"start": 0, "duration": 25}]})";
    json += "]}";
    qc::test::WriteFileBytes(in / "many.json", json);
    qc::test::WriteFileBytes(in / "one.json", R"({"layers": [{"objects": [{"duration": 25}]}]})");
    for (const char* name : {"many", "one"}) {
        const auto made = qc::test::RunCommand({Tool("qctimeline"), "make-project",
                                                (in / (std::string(name) + ".json")).string(),
                                                (in / (std::string(name) + ".vproj")).string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    const auto profiles = [](int count) {
        std::string text = "<ProfileList>";
        for (int i = 0; i < count; ++i)
            text += "<bag n=\"Profile\"><v n=\"Name\">Profile " + std::to_string(i) +
                    "</v><v n=\"Width\" t=\"i32\">1920</v></bag>";
        return text + "</ProfileList>";
    };
    qc::test::WriteFileBytes(in / "many.xml", profiles(100000));
    qc::test::WriteFileBytes(in / "one.xml", profiles(3));
    qc::test::WriteFileBytes(in / "in.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
                                            "height=\"8\"><rect width=\"8\" height=\"8\"/></svg>");
    {
        std::mt19937 bytes(7);
        std::string big(8 << 20, '\0');
        for (char& c : big)
            c = char(bytes());
        qc::test::WriteFileBytes(in / "tree/a.bin", big);
        qc::test::WriteFileBytes(in / "small/b.txt", "b");
    }
    const std::string form =
        (qc::test::SourceDir() / "src/objects/richtext/testdata/convert-o.json").string();
    // A template catalogue of 30,000 templates, one of one.
    const auto catalogue = [](int count) {
        std::string text = R"({"children": [{"names": {"en": "Fades"}, "node": "F", "type": 0,
                                "children": [)";
        for (int i = 0; i < count; ++i)
            text += std::string(i ? "," : "") + R"({"names": {"en": "Fade"}, "node": "T)" +
                    std::to_string(i) + R"(", "type": 2, "path": "F.vproj", "ptype": 1})";
        return text + "]}]}";
    };
    qc::test::WriteFileBytes(in / "many-templates.json", catalogue(30000));
    qc::test::WriteFileBytes(in / "one-template.json", catalogue(1));
    // A user template folder of 300 LUTs (each its own colours), listed in "LUTs/luts.xml".
    const fs::path user = qc::test::TestRoot() / "user";
    fs::create_directories(user / "LUTs");
    for (int i = 0; i < 300; ++i)
        qc::test::WriteFileBytes(user / "LUTs" / ("look" + std::to_string(i) + ".cube"),
                                 "TITLE \"Look " + std::to_string(i) +
                                     "\"\nLUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n"
                                     "1 0 1\n0 1 1\n1 1 " +
                                     std::to_string(i % 7) + "\n");
    const std::vector<std::string> luts = {Tool("qctemplates"), "lists", "--user", user.string()};
    const fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Tolvane/Quillcut";
    fs::create_directories(config);
    std::vector<std::string> fonts = {Tool("qcsettings"), "add-font"};
    for (int i = 0; i < 20; ++i)
        fonts.push_back("Font " + std::to_string(i));

    struct Family {
        const char* what;
        std::string folder; // the output's folder ("" : one of the test's own)
        // "{}" stands for the output, "{folder}" for its folder.
        std::vector<std::string> big, next;
        std::string output = "out"; // the output's name in the folder
    };
    const std::vector<Family> families = {
        {"a project saved by the program's save",
         "",
         {Tool("qcscene"), "resave", (in / "many.vproj").string(), "{}"},
         {Tool("qcscene"), "resave", (in / "one.vproj").string(), "{}"},
         "p.vproj"},
        {"a render",
         "",
         {Tool("qcscene"), "render", "--project", (in / "many.vproj").string(), "--frame", "0",
          "--out", "{}"},
         {Tool("qcscene"), "render", "--project", (in / "one.vproj").string(), "--frame", "0",
          "--out", "{}"},
         "r.png"},
        {"a profile list",
         "",
         {Tool("qcprofiles"), "copy", (in / "many.xml").string(), "{}"},
         {Tool("qcprofiles"), "copy", (in / "one.xml").string(), "{}"},
         "profiles.xml"},
        {"a stored form",
         "",
         {Tool("qctext"), "richtext", "--store", form, "--out", "{}"},
         {Tool("qctext"), "richtext", "--store", form, "--out", "{}"},
         "form.bin"},
        {"an image",
         "",
         {Tool("qcutil"), "svg-render", (in / "in.svg").string(), "2000x2000", "{}"},
         {Tool("qcutil"), "svg-render", (in / "in.svg").string(), "8x8", "{}"},
         "i.png"},
        {"a disc image",
         "",
         {Tool("qcdisc"), "write", "--image", "{}", (in / "tree").string()},
         {Tool("qcdisc"), "write", "--image", "{}", (in / "small").string()},
         "x.iso"},
        {"a template catalogue",
         "",
         {Tool("qctemplates"), "save", (in / "many-templates.json").string(), "{folder}"},
         {Tool("qctemplates"), "save", (in / "one-template.json").string(), "{folder}"},
         "templates.xml"},
        {"presets",
         "",
         {Tool("qcfx"), "make-delogo-presets", "{folder}"},
         {Tool("qcfx"), "make-delogo-presets", "{folder}"},
         "DeLogoPresets.vproj"},
        {"a LUT list", (user / "LUTs").string(), luts, luts, "luts.xml"},
        {"the settings", config.string(), fonts, {Tool("qcsettings"), "start"}, ""},
    };
    const int kills = KillsPerWriter();
    std::mt19937 random(std::random_device{}());
    for (const Family& f : families) {
        SCOPED_TRACE(f.what);
        const fs::path folder =
            f.folder.empty() ? qc::test::TestRoot() / ("out-" + std::to_string(&f - &families[0]))
                             : fs::path(f.folder);
        fs::create_directories(folder);
        const auto with = [&](std::vector<std::string> args) {
            for (std::string& a : args)
                if (a == "{}")
                    a = (folder / f.output).string();
                else if (a == "{folder}")
                    a = folder.string();
            return args;
        };
        // A whole run counts the changes the write makes; each kill then comes after a random
        // one of them.
        const KillRun whole = KillAfterEvents(with(f.big), folder, INT_MAX);
        ASSERT_GT(whole.seen, 0);
        int killed = 0, left = 0;
        for (int i = 0; i < kills; ++i) {
            int events = std::uniform_int_distribution<int>(1, whole.seen)(random);
            // A write that ended before its kill landed is tried again, killed earlier.
            for (int tries = 0; tries < 4; ++tries, events = std::max(1, events / 4)) {
                if (KillAfterEvents(with(f.big), folder, events).killed) {
                    ++killed;
                    break;
                }
            }
            left += !Temporaries(folder).empty();
        }
        std::printf("%s: %d of %d runs killed, a temporary file seen after %d (%d changes in a "
                    "whole run)\n",
                    f.what, killed, kills, left, whole.seen);
        EXPECT_GT(killed, 0) << "no run was killed before its end";
        const auto next = qc::test::RunCommand(with(f.next));
        ASSERT_EQ(next.exitCode, 0) << next.err;
        if (!f.output.empty()) {
            EXPECT_TRUE(fs::exists(folder / f.output));
        }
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
