// The effect test path end to end: clips made by ffmpeg, effects attached by qcfx, pictures drawn
// by qcscene render, projects read back by qcstore and python3-olefile.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

std::string Tool(const char* folder) {
    return (qc::test::BinaryDir() / "tools" / folder / folder).string();
}
std::string At(const std::string& name) {
    return (qc::test::TestRoot() / name).string();
}

// testsrc2 at 320 x 180, 25 fps, 5 s: "opaque" without alpha (flagged opaque when read), "alpha"
// with alpha 255·x/W.
std::string MakeClip(const std::string& kind) {
    const std::string ffmpeg = qc::test::FindTool("ffmpeg");
    const std::string path = At(kind + ".mkv");
    std::vector<std::string> argv{
        ffmpeg, "-v",    "error", "-y",
        "-f",   "lavfi", "-i",    "testsrc2=size=320x180:rate=25:duration=5"};
    if (kind == "alpha")
        argv.insert(argv.end(),
                    {"-vf", "format=bgra,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='255*X/W'",
                     "-pix_fmt", "bgra"});
    else
        argv.insert(argv.end(), {"-pix_fmt", "bgr0"});
    argv.insert(argv.end(), {"-c:v", "ffv1", path});
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
}

std::string Render(const std::string& project, int frame, int picture,
                   const std::vector<std::string>& more = {}) {
    const std::string out = At("p" + std::to_string(frame) + ".bgra");
    std::vector<std::string> argv{Tool("qcscene"),       "render", "--project", project, "--frame",
                                  std::to_string(frame), "--out",  out};
    if (picture >= 0)
        argv.insert(argv.end(), {"--picture", std::to_string(picture)});
    argv.insert(argv.end(), more.begin(), more.end());
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return qc::test::ReadFileBytes(out);
}

// The id printed on the line "object N".
int ObjectId(const std::string& out) {
    const auto at = out.find("object ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 7));
}

TEST(Qcfx, FadeInRaisesAlphaAndLeavesThePlainPictureAfter) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::string project = At("fade.vproj");
    const auto r =
        RunCommand({Tool("qcfx"), "make", "--clip", clip, "--size", "320x180", "--rate", "25",
                    "--frames", "125", "--effect", "CFadeIn@0:101", "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int id = ObjectId(r.out);
    const std::string plain = Render(project, 101, id, {"--no-effects"});
    ASSERT_EQ(plain.size(), 320u * 180 * 4);
    for (auto [frame, alpha] : {std::pair{0, 0}, {50, 128}, {100, 255}}) {
        const std::string bytes = Render(project, frame, id);
        ASSERT_EQ(bytes.size(), plain.size());
        for (std::size_t i = 3; i < bytes.size(); i += 4 * 97)
            ASSERT_EQ(std::uint8_t(bytes[i]), alpha) << "frame " << frame << " at " << i;
    }
    EXPECT_EQ(Render(project, 101, id), plain);
}

TEST(Qcfx, FadeOutLevelsAndMixOut) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::string project = At("out.vproj");
    const auto r = RunCommand({Tool("qcfx"), "make", "--clip", clip, "--frames", "50", "--effect",
                               "1401@0:11", "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int effect = std::stoi(r.out.substr(r.out.find("effect ") + 7));
    for (int f = 0; f <= 10; ++f) {
        const auto p = RunCommand({Tool("qcfx"), "params", project, "--object",
                                   std::to_string(effect), "--at", std::to_string(f)});
        ASSERT_EQ(p.exitCode, 0) << p.err;
        EXPECT_NE(p.out.find("Levels=" + std::to_string(100 - 10 * f) + "\n"), std::string::npos)
            << f << ": " << p.out;
    }
    // The pooled fade of a mix: the outgoing object's alpha follows 100·(1 − k/9) %.
    const std::string mix = At("mix.vproj");
    const auto m = RunCommand(
        {Tool("qcfx"), "make", "--clip", clip, "--frames", "50", "--mix-out", "10", "--out", mix});
    ASSERT_EQ(m.exitCode, 0) << m.err;
    const int id = ObjectId(m.out);
    for (int k : {0, 4, 9}) {
        const std::string bytes = Render(mix, 40 + k, id);
        ASSERT_FALSE(bytes.empty());
        const int a = int(std::lround(100.0 * (1 - k / 9.0) / 100 * 32768));
        const int expected = (255 * a) >> 15;
        EXPECT_NEAR(std::uint8_t(bytes[3]), expected, 1) << k;
    }
}

TEST(Qcfx, ProjectsRoundTripThroughResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("alpha");
    const std::string project = At("three.vproj");
    const auto r =
        RunCommand({Tool("qcfx"), "make", "--clip", clip, "--frames", "50", "--effect", "1400@0:20",
                    "--effect", "CMakeOpaque", "--set", "TransparencyLevels=60", "--effect",
                    "CTintEffect", "--keys", "Levels=0:-3000,49:8000", "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int id = ObjectId(r.out);
    const std::string again = At("again.vproj");
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    const std::string before = Render(project, 10, id), after = Render(again, 10, id);
    EXPECT_EQ(before, after);
    // Time stamps aside, the stored trees are the same.
    auto strip = [](std::string dump) {
        std::string kept;
        std::size_t from = 0;
        while (from < dump.size()) {
            const std::size_t eol = std::min(dump.find('\n', from), dump.size());
            const std::string line = dump.substr(from, eol - from);
            if (line.find("SummaryInformation") == std::string::npos)
                kept += line + "\n";
            from = eol + 1;
        }
        return kept;
    };
    const auto d1 = RunCommand({Tool("qcstore"), "dump", project});
    const auto d2 = RunCommand({Tool("qcstore"), "dump", again});
    ASSERT_EQ(d1.exitCode, 0) << d1.err;
    EXPECT_EQ(strip(d1.out), strip(d2.out));
    // Every effect has its own storage with parameter storages under it.
    if (RunCommand({"/usr/bin/python3", "-c", "import olefile"}).exitCode == 0) {
        const auto o = RunCommand(
            {"/usr/bin/python3", "-c",
             "import olefile,sys\nf=olefile.OleFileIO(sys.argv[1])\n"
             "print('\\n'.join('/'.join(e) for e in f.listdir(streams=True,storages=True)))",
             project});
        ASSERT_EQ(o.exitCode, 0) << o.err;
        for (const char* storage :
             {"Scene0/Object0/Effect0/Param2", "Scene0/Object0/Effect1/Param1",
              "Scene0/Object0/Effect2/Param7"})
            EXPECT_NE(o.out.find(storage), std::string::npos) << storage;
    }
}

TEST(Qcfx, RefusesBadArguments) {
    const std::string out = At("x.vproj");
    const std::vector<std::vector<std::string>> cases = {
        {"make"},
        {"make", "--out", out},
        {"make", "--clip", "c.mkv", "--in", "p.vproj", "--out", out},
        {"make", "--clip", "c.mkv", "--size", "0x10", "--out", out},
        {"make", "--clip", "c.mkv", "--rate", "nan", "--out", out},
        {"make", "--clip", "c.mkv", "--set", "Levels=1", "--out", out},
        {"make", "--clip", "c.mkv", "--effect", "CNoSuchEffect", "--out", out},
        {"make", "--clip", "c.mkv", "--effect", "1400@5", "--out", out},
        {"make", "--clip", "c.mkv", "--effect", "1400", "--keys", "Levels=3", "--out", out},
        {"make", "--in", "p.vproj", "--out", out},
        {"params", "--object", "3"},
        {"params", "p.vproj", "--at", "x", "--object", "1"},
        {"nosuch"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{Tool("qcfx")};
        argv.insert(argv.end(), c.begin(), c.end());
        const auto r = RunCommand(argv);
        EXPECT_EQ(r.exitCode, 2) << c.size() << " " << c.back() << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(RunCommand({Tool("qcfx"), "make", "--clip", At("none.mkv"), "--out", out}).exitCode,
              1);
}

} // namespace
