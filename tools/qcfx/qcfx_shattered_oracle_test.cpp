// The shattered-glass transition through the tools on a 640 x 360 testsrc2 clip: qcfx makes the
// project, qcscene draws it on a GL device without a display, ImageMagick compares the frames;
// the pattern printed by qcfx survives a resave.
#include "QcfxTestSupport.h"

using namespace qcfxtest;

namespace {

// 25 fps for 4 seconds gives the 100 frames that MakeShattered passes as --frames. FFV1 is
// lossless, so the frame comparisons see no codec noise. Each call overwrites the same file (-y).
std::string MakeWideClip() {
    const std::string path = At("wide.mkv");
    const auto r = RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi",
                               "-i", "testsrc2=size=640x360:rate=25:duration=4", "-pix_fmt", "bgr0",
                               "-c:v", "ffv1", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
}

// A project of the clip (100 frames) carrying the transition with the settings; its id.
int MakeShattered(const std::string& clip, const std::string& project,
                  const std::vector<std::string>& sets) {
    std::vector<std::string> argv{
        Tool("qcfx"), "make",     "--clip", clip,       "--size",
        "640x360",    "--frames", "100",    "--effect", "CShatteredEffect"};
    // Each NAME=VALUE entry gets its own --set flag, so an empty list leaves the effect as qcfx
    // makes it.
    for (const std::string& s : sets)
        argv.insert(argv.end(), {"--set", s});
    argv.insert(argv.end(), {"--out", project});
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The id is read from qcfx's output: "effect " is 7 characters long, and stoi stops at the
    // first non-digit after it. Without that word the result is -1, which callers needing the id
    // must check.
    const auto at = r.out.find("effect ");
    return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 7));
}

// Returns the path of the PNG, not its bytes; a second call with the same name overwrites the
// picture. Passing `more` replaces the default, so a caller with its own flags has to repeat --gl.
std::string RenderPng(const std::string& project, int frame, const std::string& name,
                      const std::vector<std::string>& more = {"--gl"}) {
    const std::string out = At(name + ".png");
    std::vector<std::string> argv{Tool("qcscene"),       "render", "--project", project, "--frame",
                                  std::to_string(frame), "--out",  out};
    argv.insert(argv.end(), more.begin(), more.end());
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
}

// ImageMagick's count of pixels that differ by more than one step.
long DifferingPixels(const std::string& a, const std::string& b) {
    const auto r =
        RunCommand({qc::test::FindTool("compare"), "-metric", "AE", "-fuzz", "1", a, b, "null:"});
    // compare exits with 0 for similar pictures and 1 for different ones, so both are valid
    // results; a higher code is an error. It prints the metric to stderr, which is why the count
    // is parsed from r.err.
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.err;
    try {
        return std::stol(r.err);
    } catch (...) {
        // The failure has to be recorded here, because the -1 returned next would satisfy an upper
        // bound such as EXPECT_LE.
        ADD_FAILURE() << "compare printed \"" << r.err << "\"";
        return -1;
    }
}

} // namespace

TEST(QcfxShattered, TheFirstFrameIsTheClip) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL("compare");
    const std::string clip = MakeWideClip();
    for (const char* samples : {"-1", "4"}) {
        SCOPED_TRACE(samples);
        const std::string project = At(std::string("start") + samples + ".vproj");
        MakeShattered(
            clip, project,
            {"SH_InitialZOffset=0", "SH_ZValue=0", std::string("SH_MSAAAmount=") + samples});
        const std::string drawn = RenderPng(project, 0, "drawn");
        // The reference goes through the same GL path, so only the effect can make a difference.
        const std::string plain = RenderPng(project, 0, "plain", {"--gl", "--no-effects"});
        // With multisampling a sample or two may fall in the float slivers between shards.
        EXPECT_LE(DifferingPixels(drawn, plain), samples[0] == '-' ? 0 : 3);
        // Halfway through the 100 frames, more than a quarter of the picture, 57,600 of 230,400
        // pixels, must have changed.
        EXPECT_GT(DifferingPixels(RenderPng(project, 50, "middle"), plain), 640 * 360 / 4);
    }
}

// The two settings mirror each other around 100: level 30 with Directly on must draw the same as
// 100 - 30 = 70 with it off, down to the PNG bytes.
TEST(QcfxShattered, DirectlyThirtyIsOffSeventy) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeWideClip();
    MakeShattered(clip, At("on.vproj"), {"Directly=1", "Levels=30"});
    MakeShattered(clip, At("off.vproj"), {"Directly=0", "Levels=70"});
    const std::string a = qc::test::ReadFileBytes(RenderPng(At("on.vproj"), 20, "on"));
    const std::string b = qc::test::ReadFileBytes(RenderPng(At("off.vproj"), 20, "off"));
    // Two empty reads would compare equal, so one side is checked first.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST(QcfxShattered, PatternAndMeshSurviveAResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeWideClip();
    const std::string project = At("p.vproj"), again = At("p2.vproj");
    const int id = MakeShattered(clip, project, {"SH_SplitAgain=50", "SH_ZValue=40"});
    ASSERT_GE(id, 0);
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    for (const char* command : {"shattered-pattern", "shattered-mesh"}) {
        // The same id addresses the object in both projects, so the resave has to keep ids as
        // well.
        const auto a = RunCommand({Tool("qcfx"), command, project, "--object", std::to_string(id)});
        const auto b = RunCommand({Tool("qcfx"), command, again, "--object", std::to_string(id)});
        ASSERT_EQ(a.exitCode, 0) << a.err;
        EXPECT_EQ(a.out, b.out) << command;
        // Equal but nearly empty outputs would prove nothing, hence the minimum size.
        EXPECT_GT(a.out.size(), 1000u) << command;
    }
    const auto pattern =
        RunCommand({Tool("qcfx"), "shattered-pattern", project, "--object", std::to_string(id)});
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(pattern.out.rfind("{\"seed\": 100, \"polygons\": [", 0), 0u) << pattern.out;
    const auto mesh =
        RunCommand({Tool("qcfx"), "shattered-mesh", project, "--object", std::to_string(id)});
    EXPECT_EQ(mesh.out.rfind("shards ", 0), 0u);
    EXPECT_NE(mesh.out.find(" walls "), std::string::npos);
    // The tool's own frame.
    const auto r = RunCommand(
        {Tool("qcfx"), "shattered-render", project, "--frame", "30", "--out", At("own.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "640 360\n");
    // A PNG file starts with the byte 0x89, so the letters are at offsets 1 to 3.
    EXPECT_EQ(qc::test::ReadFileBytes(At("own.png")).substr(1, 3), "PNG");
}
