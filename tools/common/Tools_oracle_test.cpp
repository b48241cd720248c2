// Every developer tool run as a person would: --help gives the usage on stdout, and a bad argument
// is refused with a message on stderr and exit status 2 instead of being taken as 0 or a default.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OddFiles.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"
#include "ui/automation/AutomationVerbs.h"

namespace {

std::string Tool(const std::string& name) {
    return (qc::test::BinaryDir() / "tools" / name / name).string();
}

const char* const kTools[] = {"qcfx",     "qcutil",     "qcscene", "qcstore",    "qcsettings",
                              "qcexport", "qccompose",  "qcmedia", "qcconvert",  "qcdrive",
                              "qctext",   "qctimeline", "qcui",    "qcprofiles", "qccloud",
                              "qcdisc",   "qctemplates"};

TEST(ToolsOracle, EveryToolAnswersHelp) {
    for (const char* tool : kTools) {
        auto r = qc::test::RunCommand({Tool(tool), "--help"});
        EXPECT_EQ(r.exitCode, 0) << tool << ": " << r.err;
        EXPECT_EQ(r.out.rfind("usage: " + std::string(tool), 0), 0u) << tool << ": " << r.out;
        EXPECT_EQ(r.err, "") << tool;
    }
    // The usage says the units and codes.
    EXPECT_NE(qc::test::RunCommand({Tool("qcutil"), "--help"}).out.find("milliseconds"),
              std::string::npos);
    EXPECT_NE(
        qc::test::RunCommand({Tool("qccompose"), "--help"}).out.find("0 (transparent) to 255"),
        std::string::npos);
    EXPECT_NE(qc::test::RunCommand({Tool("qcmedia"), "help"}).out.find("qcutil format-name"),
              std::string::npos);
    // qcdrive lists every request of the automation channel.
    const std::string drive = qc::test::RunCommand({Tool("qcdrive"), "--help"}).out;
    for (const qc::ui::AutomationVerb& v : qc::ui::kAutomationVerbs)
        EXPECT_NE(drive.find(std::string("\n  ") + v.form + "\n"), std::string::npos) << v.form;
}

TEST(ToolsOracle, BadArgumentsAreRefused) {
    const std::string log = (qc::test::TestRoot() / "no-such-folder" / "x.log").string();
    const std::vector<std::vector<std::string>> cases = {
        {"qcutil", "timecode", "--mode", "2", "--fps", "0", "37"},
        {"qcutil", "timecode", "--mode", "2", "--fps", "-25", "37"},
        {"qcutil", "timecode", "--mode", "2", "--fps", "nan", "37"},
        {"qcutil", "timecode", "--mode", "2", "--fps", "inf", "37"},
        {"qcutil", "timecode", "--mode", "7", "--fps", "25", "37"},
        {"qcutil", "timecode", "--mode", "2", "--fps", "25", "--ms", "x"},
        {"qcutil", "nosuch"},
        {"qcscene", "param-eval", "--kind", "long", "--mode", "9", "--duration", "11", "--keys",
         "0:0,1:100", "--frames", "5..5"},
        {"qcscene", "nosuch"},
        {"qccompose", "--target", "2x2", "--layer", "2x2", "--code", "999"},
        {"qccompose", "--target", "2x2", "--layer", "2x2", "--opacity", "300"},
        {"qccompose", "--target", "2x2", "--layer", "2x2", "--mask-mode", "5"},
        {"qcsettings", "sysinfo", log},
        {"qcsettings", "low-memory", "abc"},
        {"qcsettings", "callbacks", "abc", "16"},
        {"qcsettings", "callbacks", "1", "64"},
        {"qcsettings", "theme-suffix", "abc"},
        {"qcsettings", "start", "--memory", "lots"},
        {"qcstore", "make-sample", "out.cfb", "--bogus"},
        {"qcstore", "dump"},
        {"qcmedia", "--bogus", "x.mp4"},
        {"qcmedia"},
        {"qcconvert", "--profile", "p.xml", "--split-ms", "0", "in.mkv", "out.mkv"},
        {"qcconvert", "--profile", "p.xml", "--marker", "5:cut", "in.mkv", "out.mkv"},
        {"qcconvert", "in.mkv", "out.mkv"},
        {"qcprofiles", "tables", "--type", "29", "--group", "0"},
        {"qcprofiles", "tables", "--type", "1"},
        {"qcprofiles", "copy", "in.prop"},
        {"qcprofiles", "nosuch"},
        {"qcprofiles", "list", "--group", "0"},
        {"qcprofiles", "dump", "--group", "17", "--type", "0"},
        {"qcprofiles", "recorder", "dump", "--format", "9"},
        {"qcprofiles", "recorder", "list"},
        {"qcconvert", "--profile", "p.xml", "--group", "0", "--type", "27", "in.mkv", "out.mkv"},
        {"qcconvert", "--group", "0", "in.mkv", "out.mkv"},
        {"qcexport", "--synthetic", "320x240@0:scenes=3", "--profile", "p.xml", "out.mkv"},
        {"qcexport", "--synthetic", "320x240@30:scenes=2*3", "--profile", "p.xml", "out.mkv"},
        {"qcexport", "--synthetic", "320x240@30:audio=48000/9:scenes=3", "--profile", "p.xml",
         "out.mkv"},
        {"qcexport", "--synthetic", "320x240@30", "--profile", "p.xml", "out.mkv"},
        {"qcexport", "--synthetic", "320x240@30:scenes=3", "--mode", "5", "--profile", "p.xml",
         "out.mkv"},
    };
    for (auto args : cases) {
        const std::string what = args[0] + " " + (args.size() > 1 ? args[1] : "");
        args[0] = Tool(args[0]);
        auto r = qc::test::RunCommand(args);
        EXPECT_EQ(r.exitCode, 2) << what << ": " << r.out << r.err;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_NE(r.err.find(": "), std::string::npos) << what << ": " << r.err;
    }
}

// The tools that share the argument walker name the option that lacks its value, and the part
// of an argument that is not a whole number in range.
TEST(ToolsOracle, MissingValuesAndBadNumbersAreNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {{"qcconvert", "in.mkv", "out.mkv", "--profile"},         "--profile needs a value"},
        {{"qcexport", "out.mkv", "--synthetic"},                   "--synthetic needs a value"},
        {{"qcexport", "--project", "p.qcp", "--scene"},            "--scene needs a value"},
        {{"qcmedia", "write", "out.mkv", "--container"},           "--container needs a value"},
        {{"qcmedia", "sequence", "--out"},                         "--out needs a value"},
        {{"qcexport", "--synthetic", "0x240@30:scenes=3", "--profile", "p.xml", "out.mkv"},
         "the width wants a whole number in 1..65536: \"0\""},
        {{"qcmedia", "write", "--container", "x", "out.mkv"},      "not a whole number in 0..1000: \"x\""},
        {{"qcmedia", "join", "x.mkv", "--size", "99999x2"},        "not a whole number in 1.."},
    };
    // clang-format on
    for (Case c : cases) {
        const std::string what = c.args[0] + " " + c.args.back();
        c.args[0] = Tool(c.args[0]);
        auto r = qc::test::RunCommand(c.args);
        EXPECT_EQ(r.exitCode, 2) << what << ": " << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << what << ": " << r.err;
    }
}

// qcmedia says why a file does not open, takes names that start with "-" after "--", and keeps its
// JSON valid UTF-8 for a name that is not.
TEST(ToolsOracle, QcmediaNamesAndErrors) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("python3");
    const auto folder = qc::test::TestRoot();
    const std::string dashed = (folder / "-still.png").string();
    const std::string odd = (folder / "bad\xff\xfe.png").string();
    for (const std::string& name : {dashed, odd})
        ASSERT_EQ(qc::test::RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-f", "lavfi",
                                        "-i", "testsrc2=size=32x32", "-frames:v", "1", name})
                      .exitCode,
                  0);
    auto r = qc::test::RunCommand({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" -- -still.png", "sh",
                                   folder.string(), Tool("qcmedia")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"containerType\":151"), std::string::npos) << r.out;

    const std::string json = (folder / "out.json").string();
    r = qc::test::RunCommand({Tool("qcmedia"), odd});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    qc::test::WriteFileBytes(json, r.out);
    auto check = qc::test::RunCommand({"python3", "-c",
                                       "import json,sys; print(json.loads(open(sys.argv[1], "
                                       "'rb').read().decode('utf-8'))['file'])",
                                       json});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find("bad\xef\xbf\xbd"), std::string::npos) << check.out;

    const std::string text = (folder / "text.mp4").string();
    qc::test::WriteFileBytes(text, "not a media file\n");
    r = qc::test::RunCommand({Tool("qcmedia"), text});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot open " + text + ": 0x8007000B ERROR_BAD_FORMAT: "),
              std::string::npos)
        << r.err;
}

} // namespace

namespace {

// Inputs that never end or block, and times that would write gigabytes: refused with a reason,
// quickly. (A FIFO once blocked "qcmedia write --frames" and the profile readers, /dev/zero and a
// sparse 8 GiB file encoded without end, a silence of 1e308 ms wrote PCM until the disk filled,
// and a rate of 4000000000 was cast to int.)
TEST(ToolsOracle, HostileInputsAndTimesAreRefused) {
    const std::string out = (qc::test::TestRoot() / "out.mkv").string();
    const std::string pcm = (qc::test::TestRoot() / "out.pcm").string();
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* message;
    };
    std::vector<Case> cases;
    for (const auto& odd : qc::test::MakeOddFiles(std::uint64_t(8) << 30, ".bgra")) {
        cases.push_back(
            {{"qcmedia", "write", "--video", "ffv1:16x16:25", "--frames", odd.path, out},
             1,
             odd.label == "past-cap" ? "more than" : "not a regular file"});
        if (odd.label == "fifo" || odd.label == "folder") {
            cases.push_back(
                {{"qcexport", "--synthetic", "320x240@30:scenes=3", "--profile", odd.path, out},
                 1,
                 "profile"});
        }
    }
    cases.push_back({{"qcmedia", "sequence", "--silence", "1e308", "--out", pcm}, 2, "not a time"});
    cases.push_back(
        {{"qcmedia", "sequence", "--part", "a.wav:1e308", "--out", pcm}, 2, "not a time"});
    cases.push_back({{"qcmedia", "sequence", "--silence", "-5", "--out", pcm}, 2, "not a time"});
    cases.push_back(
        {{"qcmedia", "sequence", "--silence", "10", "--audio", "s16:4000000000:2", "--out", pcm},
         2,
         "not a whole number"});
    cases.push_back({{"qcmedia", "join", "x.mkv", "--size", "99999x2"}, 2, "not a whole number"});
    for (auto c : cases) {
        const std::string what = c.args[0] + " " + c.args[1] + " " + c.args[c.args.size() - 2];
        c.args[0] = Tool(c.args[0]);
        auto r = qc::test::RunCommand(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << what << ": " << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << what << ": " << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(pcm));
}

} // namespace

namespace {

namespace fs = std::filesystem;

struct OutputWriter {
    const char* what;
    std::vector<std::string> args; // the tool's name, then its arguments; "@" is the output
    const char* name;
};

// Every tool's writer of a named file, with the inputs each takes (made under root).
std::vector<OutputWriter> OutputWriters(const fs::path& root) {
    const fs::path in = root / "in";
    fs::create_directories(in / "tree");
    if (qc::test::RunCommand({Tool("qcscene"), "make-fixture", "shapes", (root / "fx").string()})
            .exitCode != 0)
        return {};
    const std::string project = (root / "fx" / "shapes.vproj").string();
    auto input = [&](const std::string& name, const std::string& bytes) {
        qc::test::WriteFileBytes(in / name, bytes);
        return (in / name).string();
    };
    const std::string scene =
        input("s.json", R"({"frameRate": 25, "width": 320, "height": 240, "frames": 100,)"
                        R"( "layers": [{"title": "Layer 1", "objects": []}]})");
    const std::string oneObject =
        input("one.json", R"({"layers": [{"objects": [{"duration": 25}]}]})");
    const std::string records = input("t.json", R"({"records": [{"char": "a"}]})");
    const std::string svg = input("in.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
                                            "height=\"8\"><rect width=\"8\" height=\"8\"/></svg>");
    const std::string web = input("web.json", R"({"nodes": []})");
    const std::string profiles =
        input("one.xml", "<ProfileList><bag n=\"Profile\"><v n=\"Name\">P</v></bag></ProfileList>");
    const std::string spec =
        input("spec.json",
              R"({"uid": "cv-in", "type": 3, "title": "Ease in", "objects": [{"class": 11}]})");
    const std::string frames = input("f.bgra", std::string(16 * 16 * 4 * 3, '\0'));
    input("tree/b.txt", "b");
    const std::string tone = (in / "tone.wav").string(), clip = (in / "clip.mkv").string();
    if (qc::test::RunCommand({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                              "sine=f=440:r=8000:d=1", "-ac", "1", tone})
            .exitCode != 0)
        return {};
    if (qc::test::RunCommand({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                              "testsrc=size=64x48:rate=25:duration=1", "-c:v", "ffv1", clip})
            .exitCode != 0)
        return {};
    const std::string ffv1 =
        (qc::test::SourceDir() / "tools/qcexport/fixtures/ffv1-flac.xml").string();
    return {
        {"project resave", {"qcscene", "resave", project, "@"}, "p.vproj"},
        {"render",
         {"qcscene", "render", "--project", project, "--frame", "0", "--out", "@"},
         "f.png"},
        {"scene project", {"qcscene", "project-save", "@"}, "s.vproj"},
        {"waveform",
         {"qcscene", "waveform", "--src", tone, "--rate", "8000", "--channels", "1", "--out", "@"},
         "w.peaks"},
        {"audio mix",
         {"qcscene", "audio-mix", "--rate", "8000", "--channels", "1", "--scene-ms", "500", "--obj",
          "audio:" + tone + ":start=0:dur=500", "--out", "@"},
         "m.wav"},
        {"level strip",
         {"qcscene", "level-strip", "--src", tone, "--now", "100", "--out", "@"},
         "l.png"},
        {"layer", {"qcscene", "layer-save", "--file", "@"}, "layer.bin"},
        {"entity", {"qcscene", "entity-save", "--file", "@"}, "entity.bin"},
        {"compound file", {"qcstore", "make-sample", "@"}, "sample.cfb"},
        {"effect project",
         {"qcfx", "make", "--clip", clip, "--size", "64x48", "--rate", "25", "--frames", "25",
          "--out", "@"},
         "fx.vproj"},
        {"LUT", {"qcutil", "lut-bake", web, "@"}, "l.cube"},
        {"shortcuts", {"qcutil", "shortcuts-write", "@"}, "k.xml"},
        {"SVG picture", {"qcutil", "svg-render", svg, "8x8", "@"}, "i.png"},
        {"published settings", {"qcsettings", "start", "--publish", "@"}, "pub.xml"},
        {"system lines", {"qcsettings", "sysinfo", "@"}, "sys.log"},
        {"synthetic export",
         {"qcexport", "--synthetic", "320x240@30:scenes=3", "--profile", ffv1, "@"},
         "e.mkv"},
        {"composed picture",
         {"qccompose", "--target", "32x32", "--layer", "16x16", "--out", "@"},
         "c.png"},
        {"encoded frames",
         {"qcmedia", "write", "--video", "ffv1:16x16:25", "--frames", frames, "@"},
         "w.mkv"},
        {"conversion", {"qcconvert", "--profile", ffv1, clip, "@"}, "v.mkv"},
        {"disc image", {"qcdisc", "write", "--image", "@", (in / "tree").string()}, "x.iso"},
        {"stored form", {"qctext", "richtext", "--store", records, "--out", "@"}, "t.form"},
        {"text picture",
         {"qctext", "string", "--box", "32x16", "--text", "a", "--out", "@"},
         "t.png"},
        {"built project", {"qctimeline", "make-project", scene, "@"}, "m.vproj"},
        {"track row",
         {"qctimeline", "render-row", oneObject, "--row", "0", "--px-per-frame", "1", "--out", "@"},
         "r.png"},
        {"profile list", {"qcprofiles", "copy", profiles, "@"}, "profiles.xml"},
        {"template", {"qctemplates", "make-template", spec, "@"}, "tpl.vproj"},
    };
}

qc::test::CommandResult RunWriter(std::vector<std::string> args, const std::string& out) {
    args[0] = Tool(args[0]);
    for (std::string& a : args)
        if (a == "@")
            a = out;
    return qc::test::RunCommand(args);
}

} // namespace

// Given an output path that was a device, these tools used to exit 0 and leave a regular file in
// the device's place (run as root, a machine lost /dev/full that way), or handed the path to a
// library that removed it after a failed write (a device, a link to one), or wrote into /dev/null
// and reported success. Every tool's writer of a named file now refuses a device (made with mknod
// in the test's folder), a link to it, /dev/null, a FIFO, a socket and a folder with a message that
// names it, and leaves it as it was; through a link to a regular file it writes the file the link
// names, keeps the link, and keeps the replaced file's mode and (run as root) its owner and group.
TEST(ToolsOutputs, RefuseSpecialTargetsAndFollowLinks) {
    QC_REQUIRE_TOOL("ffmpeg");
    const fs::path root = qc::test::TestRoot() / "outputs";
    const std::vector<OutputWriter> writers = OutputWriters(root);
    ASSERT_FALSE(writers.empty());
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t kUser = 65534;
    constexpr gid_t kGroup = 65534;
    for (const OutputWriter& w : writers) {
        SCOPED_TRACE(w.what);
        for (const auto& target :
             qc::test::MakeOddTargets((root / "odd" / w.name).string(), w.name)) {
            SCOPED_TRACE(target.label);
            const auto r = RunWriter(w.args, target.path);
            EXPECT_NE(r.exitCode, 0);
            EXPECT_NE(r.err.find(target.path), std::string::npos) << r.err;
            EXPECT_TRUE(qc::test::IsOddTargetIntact(target));
        }
        // Through a link to a user's file: written there, the link kept, mode and owner kept.
        const fs::path here = root / "links" / w.name, there = root / "real" / w.name;
        fs::create_directories(here);
        fs::create_directories(there);
        qc::test::WriteFileBytes(there / w.name, "old");
        ASSERT_EQ(::chmod((there / w.name).c_str(), 0640), 0);
        if (asRoot) {
            ASSERT_EQ(::chown((there / w.name).c_str(), kUser, kGroup), 0);
        }
        fs::create_symlink(there / w.name, here / w.name);
        const auto r = RunWriter(w.args, (here / w.name).string());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(here / w.name));
        EXPECT_GT(fs::file_size(there / w.name), 3u);
        struct stat st {};
        ASSERT_EQ(::stat((there / w.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
        if (asRoot) {
            EXPECT_EQ(st.st_uid, kUser);
            EXPECT_EQ(st.st_gid, kGroup);
        }
        // Nothing left beside either.
        EXPECT_EQ(std::distance(fs::directory_iterator(here), fs::directory_iterator()), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(there), fs::directory_iterator()), 1);
    }
}

// The machine's own /dev/null, written by a user who could not remove it even if a writer tried.
TEST(ToolsOutputsAsAUser, DevNullIsRefused) {
    QC_REQUIRE_TOOL("ffmpeg");
    const fs::path root = qc::test::TestRoot() / "outputs";
    const std::vector<OutputWriter> writers = OutputWriters(root);
    ASSERT_FALSE(writers.empty());
    const fs::path saidFolder = root / "said";
    fs::create_directories(saidFolder);
    ASSERT_EQ(::chmod(saidFolder.c_str(), 0777), 0);
    for (const OutputWriter& w : writers) {
        SCOPED_TRACE(w.what);
        const std::string said = (saidFolder / w.name).string();
        const int status = qc::test::RunUnprivileged([&] {
            ::setenv("TMPDIR", saidFolder.c_str(), 1); // the test's own is root's
            const auto r = RunWriter(w.args, "/dev/null");
            qc::test::WriteFileBytes(said, r.err);
            return r.exitCode;
        });
        EXPECT_NE(status, 0);
        EXPECT_NE(qc::test::ReadFileBytes(said).find("/dev/null"), std::string::npos)
            << qc::test::ReadFileBytes(said);
        struct stat st {};
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3));
    }
}

// A report printed onto a full disc used to end with status 0: the tool never learnt that its
// lines went nowhere. Each tool's standard output is checked once it ends; one that did not reach
// its file fails the run with a message.
TEST(ToolsOracle, AReportThatWasNotWrittenFails) {
    QC_REQUIRE_TOOL("sh");
    const std::string input = (qc::test::TestRoot() / "report-input.txt").string();
    qc::test::WriteFileBytes(input, "some bytes");
    // The kinds table and the fonts fill the output's buffer more than once: the failed write
    // happened before the last flush, which had no cause to give (and qcdrive did not check).
    const std::vector<std::vector<std::string>> reports = {
        {"qcutil", "md5", input},     {"qcsettings", "theme-suffix", "35632"},
        {"qctimeline", "--help"},     {"qcdrive", "--help"},
        {"qcutil", "kinds", "--csv"}, {"qcutil", "fonts"},
    };
    for (const auto& report : reports) {
        SCOPED_TRACE(report[0] + " " + report[1]);
        std::string command = "exec '" + Tool(report[0]) + "'";
        for (std::size_t i = 1; i < report.size(); ++i)
            command += " '" + report[i] + "'";
        const auto fine = qc::test::RunCommand({"sh", "-c", command});
        EXPECT_EQ(fine.exitCode, 0) << fine.err;
        EXPECT_FALSE(fine.out.empty());
        const auto full = qc::test::RunCommand({"sh", "-c", command + " >/dev/full"});
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_EQ(full.err,
                  report[0] + ": the output was not written: no space left on the disk\n");
    }
}
