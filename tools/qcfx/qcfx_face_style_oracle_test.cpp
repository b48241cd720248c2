// The AI effects end to end: the face landmarks effect with Debian's dlib model on the astronaut
// photograph (a still clip made by ffmpeg) and the style effect with a small Torch7 network
// written by the test, made by qcfx, drawn by qcscene render, kept by qcscene resave.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QcfxTestSupport.h"
#include "TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using qc::test::RunCommand;
using qcfxtest::At;
using qcfxtest::Render;
using qcfxtest::Tool;

const char* const kFaceModel = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
const char* const kAstronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

// The program's models folder in the test's home.
std::string ModelsFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string base =
        data && *data ? std::string(data) : (qc::test::TestRoot() / ".local/share").string();
    return base + "/Tolvane/Quillcut/Templates/Models/";
}

std::string Ffmpeg(const std::vector<std::string>& args, const std::string& out) {
    std::vector<std::string> argv{qc::test::FindTool("ffmpeg"), "-v", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(out);
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
}

// Pure red pixels (B, G, R, A bytes) in a rectangle of a 512-pixel-wide picture.
int RedIn(const std::string& picture, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = (std::size_t(y) * 512 + x) * 4;
            if (i + 3 < picture.size() && std::uint8_t(picture[i + 2]) > 240 &&
                std::uint8_t(picture[i + 1]) < 16 && std::uint8_t(picture[i]) < 16)
                ++n;
        }
    return n;
}

TEST(QcfxAi, FaceLandmarksOnThePhotographAndAfterResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    if (!fs::exists(kFaceModel) || !fs::exists(kAstronaut))
        GTEST_SKIP() << "libdlib-data or python3-skimage not installed";
    fs::create_directories(ModelsFolder() + "FaceModels");
    fs::copy_file(kFaceModel, ModelsFolder() + "FaceModels/facelndm.dat");
    const std::string still = Ffmpeg(
        {"-loop", "1", "-i", kAstronaut, "-t", "1", "-r", "25", "-pix_fmt", "bgr0", "-c:v", "ffv1"},
        At("still.mkv"));
    const std::string red =
        Ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=40x20", "-frames:v", "1"}, At("red.png"));
    const std::string project = At("face.vproj"), again = At("face-again.vproj");
    const auto made = RunCommand({Tool("qcfx"), "make", "--clip", still, "--size", "512x512",
                                  "--frames", "25", "--effect", "1612", "--resource", "3=" + red,
                                  "--set", "Width3=1000", "--set", "Smooth3=2", "--out", project});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const int effect = std::stoi(made.out.substr(made.out.find("effect ") + 7));
    const int object = qcfxtest::ObjectId(made.out);
    const std::string plain = Render(project, 3, object, {"--no-effects"});
    const std::string drawn = Render(project, 3, object);
    ASSERT_EQ(drawn.size(), 512u * 512 * 4);
    // The face's box is about (179, 83) to (267, 171); slot 3 (51 px wide) sits on the eye at
    // the left of the picture, inside the face's ellipse.
    EXPECT_EQ(RedIn(plain, 170, 80, 280, 180), 0);
    EXPECT_GT(RedIn(drawn, 180, 90, 250, 125), 400);
    EXPECT_EQ(RedIn(drawn, 0, 300, 512, 512), 0) << "nothing below the face";
    // Resaved: the same picture, the slot's smoothing kept.
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    EXPECT_EQ(Render(again, 3, object), drawn);
    const auto params = RunCommand(
        {Tool("qcfx"), "params", again, "--object", std::to_string(effect), "--at", "3"});
    ASSERT_EQ(params.exitCode, 0) << params.err;
    EXPECT_NE(params.out.find("Smooth3=2"), std::string::npos) << params.out;
    EXPECT_NE(params.out.find("Width3=1000"), std::string::npos);
    // The slots' ObjectIDs in the shared section of the effects' extra values, read by olefile:
    // ten empty slots and the picture's id.
    if (RunCommand({qcfxtest::kPython, "-c", "import olefile"}).exitCode == 0) {
        const std::string ids =
            qcfxtest::StoredPropertyInts(again, "A14E2763-ECA4-4708-B74C-C5EB88090089");
        // (olefile reads the 32-bit -1 as 4294967295.)
        std::string empties;
        for (int i = 0; i < 10; ++i)
            empties += ", 4294967295";
        EXPECT_EQ(ids, "[2" + empties + "]\n") << "the picture is the library's resource 2";
    }
}

TEST(QcfxAi, StyleNetworkThroughTheToolsAndAfterResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    if (!qcfxtest::HaveNumpy())
        GTEST_SKIP() << "python3-numpy not installed";
    const std::string script =
        (qc::test::SourceDir() / "src/platform/media/analysis/oracle/style_net.py").string();
    fs::create_directories(ModelsFolder());
    ASSERT_EQ(RunCommand({qcfxtest::kPython, script, "write", ModelsFolder() + "tiny.t7"}).exitCode,
              0);
    const std::string clip = qcfxtest::MakeClip("opaque");
    const std::string project = At("style.vproj"), again = At("style-again.vproj");
    const int id = qcfxtest::MakeProject(clip, project,
                                         {"--effect", "1611", "--choose", "DNN_StyleGan_Type=0",
                                          "--set", "DNN_StyleGan_Resolution=0"});
    ASSERT_TRUE(fs::exists(ModelsFolder() + "models.xml")) << "the catalogue lists the network";
    const std::string plain = Render(project, 10, id, {"--no-effects"});
    const std::string styled = Render(project, 10, id);
    ASSERT_EQ(styled.size(), 320u * 180 * 4);
    qc::test::WriteFileBytes(At("plain.raw"), plain);
    ASSERT_EQ(RunCommand({qcfxtest::kPython, script, "eval", At("plain.raw"), At("want.raw"), "320",
                          "180"})
                  .exitCode,
              0);
    const std::string want = qc::test::ReadFileBytes(At("want.raw"));
    ASSERT_EQ(want.size(), styled.size());
    int worst = 0;
    for (std::size_t i = 0; i < want.size(); ++i)
        if (i % 4 != 3)
            worst = std::max(worst,
                             std::abs(int(std::uint8_t(want[i])) - int(std::uint8_t(styled[i]))));
    EXPECT_LE(worst, 1);
    // Resaved: the model is found again by its MD5.
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    EXPECT_EQ(Render(again, 10, id), styled);
}

} // namespace
