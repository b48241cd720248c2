// Every tool that reads a file named on its command line refuses a folder, a FIFO (which a plain
// open waits on for ever), /dev/zero (which never ends) and a sparse file past the format's cap:
// a message that names the file and the reason, and a non-zero exit. A tool that hangs is stopped
// by timeout(1) and fails the case instead of the whole run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "OddFiles.h"
#include "TestEnvironment.h"

namespace {

std::string Tool(const std::string& name) {
    return (qc::test::BinaryDir() / "tools" / name / name).string();
}

struct Reader {
    std::string tool;
    std::vector<std::string> args; // "{}" stands for the file
    std::string extension;
    std::uint64_t pastCap;
};

// An output beside the special files.
std::string Out(const std::string& extension) {
    return (qc::test::TestRoot() / ("out." + extension)).string();
}

TEST(ToolsHostileFiles, EveryReaderRefusesSpecialAndOversizedFiles) {
    QC_REQUIRE_TOOL("timeout");
    const std::uint64_t kPast64GiB = (std::uint64_t(64) << 30) + 1;
    const std::uint64_t kPastToolInput = (std::uint64_t(64) << 20) + 1;
    const std::vector<Reader> readers = {
        {"qcutil", {"lut", "{}"}, ".cube", (std::uint64_t(256) << 20) + 1},
        {"qcutil", {"md5", "{}"}, "", (std::uint64_t(4) << 30) + 1},
        {"qcutil", {"xmp-read", "{}"}, ".xmp", (std::uint64_t(128) << 20) + 1},
        {"qcutil", {"xmp-write", "{}"}, ".json", (std::uint64_t(16) << 20) + 1},
        {"qcutil", {"audio-sync", "{}", "{}"}, ".wav", kPast64GiB},
        {"qcstore", {"dump", "{}"}, ".cfb", kPast64GiB},
        {"qcscene", {"dump", "{}"}, ".cfb", kPast64GiB},
        {"qccompose",
         {"--target", "4x4", "--layer", "{}", "--dump"},
         ".png",
         (std::uint64_t(512) << 20) + 1},
        // qctext aborted on a folder (an uncaught stream failure) and read a FIFO for ever.
        {"qctext", {"richtext", "--dump", "{}"}, ".form", kPastToolInput},
        {"qctext", {"richtext", "--store", "{}", "--out", Out("form")}, ".json", kPastToolInput},
        {"qctext", {"edit-script", "{}"}, ".script", kPastToolInput},
        {"qctext",
         {"render", "--form", "{}", "--size", "8x8", "--out", Out("png")},
         ".form",
         kPastToolInput},
        {"qctext", {"convert", "--form", "{}", "--mode", "0", "--dump"}, ".json", kPastToolInput},
        // The scene descriptions were read from a FIFO, /dev/zero or a sparse file until 4 GB.
        {"qctimeline", {"rows", "{}"}, ".json", kPastToolInput},
        {"qcutil", {"gpx-read", "{}"}, ".gpx", (std::uint64_t(256) << 20) + 1},
        {"qcutil", {"svg-render", "{}", "8x8", Out("png")}, ".svg", (std::uint64_t(64) << 20) + 1},
        {"qcutil", {"zip-entry", "{}", "0"}, ".zip", std::uint64_t(0xFFFFFFFF) + 1},
    };
    for (const Reader& r : readers) {
        for (const auto& f : qc::test::MakeOddFiles(r.pastCap, r.extension)) {
            std::vector<std::string> argv = {"timeout", "20", Tool(r.tool)};
            for (const std::string& a : r.args)
                argv.push_back(a == "{}" ? f.path : a);
            SCOPED_TRACE(r.tool + " " + r.args[0] + " " + f.label);
            const auto run = qc::test::RunCommand(argv);
            EXPECT_NE(run.exitCode, 124) << "still reading when stopped";
            EXPECT_NE(run.exitCode, 0);
            EXPECT_NE(run.err.find(f.path + ": "), std::string::npos) << run.err;
            const char* reason = f.label == "past-cap" ? ", more than the " : "not a regular file";
            EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        }
        std::filesystem::remove_all(qc::test::TestRoot() / "special");
    }
}

// The tools whose readers report through the program's own open (a project, a medium): each ends
// normally with a failure on a folder, a FIFO and /dev/zero, never by a signal or a hang.
TEST(ToolsHostileFiles, EveryToolEndsNormallyOnSpecialFiles) {
    QC_REQUIRE_TOOL("timeout");
    const std::vector<Reader> readers = {
        {"qcmedia", {"{}"}, ".mp4", 0},
        {"qcmedia", {"info-text", "{}"}, ".mp4", 0},
        {"qcexport", {"--project", "{}"}, ".vproj", 0},
        {"qcfx", {"params", "{}", "--object", "1", "--at", "0"}, ".vproj", 0},
        {"qcscene", {"resave", "{}", Out("vproj")}, ".vproj", 0},
        {"qcutil", {"gpmf-read", "{}"}, ".gpmf", 0},
        {"qcconvert", {"--profile", "{}", "{}", Out("mp4")}, ".xml", 0},
        {"qcprofiles", {"copy", "{}", Out("xml")}, ".xml", 0},
    };
    for (const Reader& r : readers) {
        for (const auto& f : qc::test::MakeOddFiles(1, r.extension)) {
            if (f.label == "past-cap")
                continue;
            std::vector<std::string> argv = {"timeout", "20", Tool(r.tool)};
            for (const std::string& a : r.args)
                argv.push_back(a == "{}" ? f.path : a);
            SCOPED_TRACE(r.tool + " " + r.args[0] + " " + f.label);
            const auto run = qc::test::RunCommand(argv);
            EXPECT_NE(run.exitCode, 124) << "still reading when stopped";
            EXPECT_TRUE(run.exitCode == 1 || run.exitCode == 2) << run.exitCode << run.err;
            EXPECT_FALSE(run.err.empty());
        }
        std::filesystem::remove_all(qc::test::TestRoot() / "special");
    }
}

// Outputs go through the safe save: a FIFO (or another special file) named as the output is
// refused at once instead of being opened and written through, and a temporary file that a
// stopped save left beside the output goes with the next save.
TEST(ToolsHostileFiles, OutputsAreSavedSafely) {
    QC_REQUIRE_TOOL("timeout");
    const std::string svg = (qc::test::TestRoot() / "in.svg").string();
    qc::test::WriteFileBytes(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
                                  "height=\"8\"><rect width=\"8\" height=\"8\"/></svg>");
    const std::string fixture =
        (qc::test::SourceDir() / "src/objects/richtext/testdata/convert-o.json").string();
    struct Writer {
        std::string tool;
        std::vector<std::string> args; // "{}" stands for the output
        bool safeSave = true;          // false: the media writer's own working files
    };
    const std::string frames = (qc::test::TestRoot() / "in.bgra").string();
    qc::test::WriteFileBytes(frames, std::string(8 * 8 * 4, '\x40'));
    const Writer writers[] = {
        {"qcutil", {"svg-render", svg, "8x8", "{}"}},
        {"qctext", {"richtext", "--store", fixture, "--out", "{}"}},
        {"qcmedia", {"sequence", "--silence", "100", "--out", "{}"}},
        // The media writer replaced a FIFO (or, for a user allowed to, a device) by its file.
        {"qcmedia", {"write", "--video", "ffv1:8x8:25", "--frames", frames, "{}"}, false},
    };
    for (const Writer& w : writers) {
        const auto command = [&](const std::string& out) {
            std::vector<std::string> argv = {"timeout", "20", Tool(w.tool)};
            for (const std::string& a : w.args)
                argv.push_back(a == "{}" ? out : a);
            return qc::test::RunCommand(argv);
        };
        SCOPED_TRACE(w.tool + " " + w.args[0]);
        for (const auto& f : qc::test::MakeOddFiles(1)) {
            if (f.label == "past-cap")
                continue;
            const auto run = command(f.path);
            EXPECT_NE(run.exitCode, 124) << f.label << ": written through";
            EXPECT_EQ(run.exitCode, 1) << f.label << run.err;
            EXPECT_NE(run.err.find(f.path + ": not a regular file"), std::string::npos) << run.err;
        }
        std::filesystem::remove_all(qc::test::TestRoot() / "special");
        if (!w.safeSave)
            continue;
        const std::string out = (qc::test::TestRoot() / "saved.out").string();
        const std::string stale = out + ".tmp123456";
        qc::test::WriteFileBytes(stale, "left by a stopped save");
        qc::test::WriteFileBytes(out, "previous");
        const auto run = command(out);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(std::filesystem::exists(stale));
        EXPECT_NE(qc::test::ReadFileBytes(out), "previous");
        for (const auto& e : std::filesystem::directory_iterator(qc::test::TestRoot()))
            EXPECT_EQ(e.path().filename().string().find("saved.out.tmp"), std::string::npos);
    }
}

// A stopped save of a project leaves its side file ".NAME.saving"; the next save of the same
// project removes it.
TEST(ToolsHostileFiles, ProjectSavesRemoveTheirStaleSideFile) {
    const auto folder = qc::test::TestRoot() / "saves";
    const auto made =
        qc::test::RunCommand({Tool("qcscene"), "make-fixture", "shapes", folder.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string out = (folder / "out.vproj").string();
    const std::string side = (folder / ".out.vproj.saving").string();
    qc::test::WriteFileBytes(side, "left by a stopped save");
    const auto run =
        qc::test::RunCommand({Tool("qcscene"), "resave", (folder / "shapes.vproj").string(), out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(side));
}

// Edit scripts: a select to 2147483647 marked characters one by one up to INT_MAX (2^31 steps), and
// 50,000 pastes (each laying the text out again) ran for hours.
TEST(ToolsHostileFiles, EditScriptsAreBounded) {
    QC_REQUIRE_TOOL("timeout");
    const auto script = [](const char* name, const std::string& text) {
        const std::string path = (qc::test::TestRoot() / name).string();
        qc::test::WriteFileBytes(path, text);
        return path;
    };
    const auto select =
        qc::test::RunCommand({"timeout", "20", Tool("qctext"), "edit-script",
                              script("select.script", "char abc\nselect -1 2147483647\n")});
    EXPECT_EQ(select.exitCode, 0) << select.err;
    EXPECT_NE(select.out.find("2 select: result=- text=\"abc\" caret=3"), std::string::npos)
        << select.out;
    EXPECT_NE(select.out.find("selection=0,3"), std::string::npos) << select.out;
    std::string pastes = "clip-text hello world \n";
    for (int i = 0; i < 50000; ++i)
        pastes += "key V ctrl\n";
    const auto pasted = qc::test::RunCommand(
        {"timeout", "20", Tool("qctext"), "edit-script", script("pastes.script", pastes)});
    EXPECT_EQ(pasted.exitCode, 2);
    EXPECT_NE(pasted.err.find("more than 5000 steps"), std::string::npos) << pasted.err;
}

// A damaged file whose sub-storage cannot be opened (a stored name the name rules refuse) is
// dumped with the failure reported, where qcscene used to list the failed storage and crash.
TEST(ToolsHostileFiles, DumpsReportASubStorageThatCannotBeOpened) {
    const std::string path = (qc::test::TestRoot() / "badname.cfb").string();
    const auto made = qc::test::RunCommand({Tool("qcstore"), "make-sample", path});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string list = qc::test::RunCommand({Tool("qcstore"), "dump", path}).out;
    const std::size_t slash = list.find("/\n");
    ASSERT_NE(slash, std::string::npos) << "the sample holds no storage";
    const std::size_t start = list.rfind('\n', slash) + 1;
    std::string name = list.substr(start, slash - start);
    std::u16string name16(name.begin(), name.end());
    std::string bytes = qc::test::ReadFileBytes(path);
    const std::string stored(reinterpret_cast<const char*>(name16.data()), name16.size() * 2);
    const std::size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = '!'; // a character the name rules refuse
    qc::test::WriteFileBytes(path, bytes);
    name[0] = '!';
    for (const std::string tool : {"qcstore", "qcscene"}) {
        const auto run = qc::test::RunCommand({Tool(tool), "dump", path});
        EXPECT_EQ(run.exitCode, 1) << tool << run.err;
        EXPECT_NE(run.out.find(name + "/\t<error 0x800300FC>"), std::string::npos)
            << tool << run.out;
    }
}

} // namespace

namespace {

// Writes a 1 s clip and a scene description of `layers` layers of `perLayer` objects on it, one
// second each, one after another in each layer; runs `qctimeline rows` on it (the limit only stops
// a run that hangs) and checks that a row line and a clip line per object come out.
void RowsOfManyObjectsOnOneClip(int layers, int perLayer) {
    const std::filesystem::path folder = qc::test::TestRoot();
    const auto clip =
        qc::test::RunCommand({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                              "testsrc=size=64x48:rate=25:duration=1", "-c:v", "libx264",
                              "-pix_fmt", "yuv420p", (folder / "clip.mp4").string()});
    ASSERT_EQ(clip.exitCode, 0) << clip.err;
    std::string json = R"({"frameRate": 25, "layers": [)";
    for (int l = 0; l < layers; ++l) {
        json +=
            (l ? R"(,{"title": "L)" : R"({"title": "L)") + std::to_string(l) + R"(", "objects": [)";
        for (int i = 0; i < perLayer; ++i)
            json +=
                (i ? R"(,{"clip": "clip.mp4", "start": )" : R"({"clip": "clip.mp4", "start": )") +
                std::to_string(i * 25) + R"(, "duration": 25})";
        json += "]}";
    }
    json += "]}";
    const std::string description = (folder / "many.json").string();
    qc::test::WriteFileBytes(description, json);
#if defined(__SANITIZE_ADDRESS__)
    // Sanitised builds run it about five times slower (the 100,000 objects in about 51 s).
    const char* guard = "250";
#else
    const char* guard = "50";
#endif
    const auto run =
        qc::test::RunCommand({"timeout", guard, Tool("qctimeline"), "rows", description});
    ASSERT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), layers * (perLayer + 1));
    // The layer added last is the top row.
    EXPECT_EQ(run.out.rfind("row L" + std::to_string(layers - 1) + " ", 0), 0u)
        << run.out.substr(0, 200);
    const std::string last = "position=" + std::to_string((perLayer - 1) * 25) + " length=25 ";
    EXPECT_NE(run.out.find(last, run.out.size() - 200), std::string::npos)
        << run.out.substr(run.out.size() - 200);
}

} // namespace

// A scene description of 100,000 objects on one clip (one layer): the scene was built and its
// rows read with a search of every object per added object, for hours (about 11 s now on a loaded
// machine). The rows come out whole.
TEST(ToolsHostileFiles, SceneOfAHundredThousandObjectsOnOneClipEnds) {
    QC_REQUIRE_TOOL("timeout");
    QC_REQUIRE_TOOL("ffmpeg");
    RowsOfManyObjectsOnOneClip(1, 100000);
}

// 50,000 layers of one object each: every new layer's name was checked against every layer, and
// each layer's objects found by a search of every object (over 30 s; about 10 s now).
TEST(ToolsHostileFiles, SceneOfFiftyThousandLayersOnOneClipEnds) {
    QC_REQUIRE_TOOL("timeout");
    QC_REQUIRE_TOOL("ffmpeg");
    RowsOfManyObjectsOnOneClip(50000, 1);
}

// A scene of more layers than one picture is tall (400 rows of 100 px): every row was painted in
// one window and the picture refused, so render-row answered "row 0 is not shown". The row asked
// for is now painted alone, with its clip named by its id.
TEST(ToolsHostileFiles, RenderRowPaintsARowOfATallScene) {
    std::string json = R"({"frameRate": 25, "layers": [)";
    for (int l = 0; l < 400; ++l)
        json += (l ? "," : "") + std::string(R"({"objects": [{"id": "C)") + std::to_string(l) +
                R"(", "start": )" + std::to_string(l) + R"(, "duration": 20}]})";
    json += "]}";
    const std::string description = (qc::test::TestRoot() / "tall.json").string();
    qc::test::WriteFileBytes(description, json);
    for (const auto& [row, id, left] :
         {std::tuple{0, "C399", 399}, {250, "C149", 149}, {399, "C0", 0}}) {
        SCOPED_TRACE(row);
        const std::string png = (qc::test::TestRoot() / "row.png").string();
        const auto run =
            qc::test::RunCommand({Tool("qctimeline"), "render-row", description, "--row",
                                  std::to_string(row), "--px-per-frame", "1", "--out", png});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.rfind("clip " + std::string(id) + " " + std::to_string(left) + " ", 0),
                  0u)
            << run.out;
        EXPECT_TRUE(std::filesystem::exists(png));
    }
}
