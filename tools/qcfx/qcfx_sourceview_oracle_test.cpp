// The 360-degree and 3-D source effects end to end: testsrc2 clips made by ffmpeg, the effects
// attached by qcfx to the video object that reads them, its pictures drawn by qcscene render and
// compared with ffmpeg's v360, stereo3d and crop filters.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QcfxTestSupport.h"
#include "TestEnvironment.h"

namespace {

using namespace qcfxtest;
using qc::test::RunCommand;

// testsrc2 of the size, 12 frames at 25 fps, kept losslessly as BGR0.
std::string SizedClip(const std::string& size) {
    const std::string path = At("src" + size + ".mkv");
    const auto r = RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi",
                               "-i", "testsrc2=size=" + size + ":rate=25:duration=0.48", "-pix_fmt",
                               "bgr0", "-c:v", "ffv1", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
}

// Frame 10 of the clip through ffmpeg's filters, as BGRA bytes.
std::string Ffmpeg(const std::string& clip, const std::string& filters) {
    const std::string out = At("theirs.bgra");
    const auto r = RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-i", clip, "-vf",
                               "select=eq(n\\,10)," + filters + ",format=bgra", "-frames:v", "1",
                               "-f", "rawvideo", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return qc::test::ReadFileBytes(out);
}

// The object's picture at frame 10 with one effect (qcfx --set values) on the clip.
Picture WithEffect(const std::string& clip, const std::string& size, const std::string& effect,
                   const std::vector<std::string>& set) {
    std::vector<std::string> args{"--effect", effect};
    for (const std::string& s : set)
        args.insert(args.end(), {"--set", s});
    const std::string project = At("view.vproj");
    return Draw(project, MakeProject(clip, project, args, size));
}

// Mean absolute difference over the colour channels (infinite for pictures of different sizes).
double MeanDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty())
        return INFINITY;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(Byte(a, i + c)) - int(Byte(b, i + c)));
    return sum / double(a.size() / 4 * 3);
}

} // namespace

// The flat views of a 3840 x 1920 equirectangular frame: their sizes by angle and aspect.
TEST(QcfxSourceView, Flat360ViewSizes) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = SizedClip("3840x1920");
    // (The projects are the views' size: the object's picture is not resized.)
    struct Size {
        const char *angle, *aspect, *project;
        int w, h;
    };
    for (const Size s :
         {Size{"90", "1", "1280x720", 1280, 720}, Size{"120", "2", "2217x1662", 2217, 1662}}) {
        const Picture p = WithEffect(
            clip, s.project, "CVideo360Effect",
            {std::string("ViewingAngle=") + s.angle, std::string("AspectRatio=") + s.aspect});
        EXPECT_EQ(p.w, s.w) << s.angle;
        EXPECT_EQ(p.h, s.h) << s.angle;
    }
}

// The views' directions against ffmpeg's v360 looking the same way, within a mean of 8 levels
// (vertical field from the 16:9 view: 2·atan(tan 45° · 9/16)).
TEST(QcfxSourceView, Flat360ViewsMatchV360) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = SizedClip("3840x1920");
    const std::string vfov = std::to_string(2 * std::atan(9.0 / 16) * 180 / M_PI);
    // X angle 0 looks at the frame's first column (v360's yaw 180), the angle grows to the right
    // (v360's yaw falls); the Y angle is v360's pitch.
    struct View {
        const char *x, *y, *yaw, *pitch;
    };
    std::vector<std::string> views;
    for (const View v :
         {View{"1800", "0", "0", "0"}, View{"0", "0", "180", "0"}, View{"900", "0", "-90", "0"},
          View{"1800", "900", "0", "90"}, View{"1800", "300", "0", "30"}}) {
        const Picture ours = WithEffect(
            clip, "1280x720", "CVideo360Effect",
            {"AspectRatio=1", std::string("XAngles=") + v.x, std::string("YAngles=") + v.y});
        ASSERT_EQ(ours.w, 1280);
        ASSERT_EQ(ours.h, 720);
        const std::string theirs =
            Ffmpeg(clip, std::string("v360=input=e:output=flat:h_fov=90:v_fov=") + vfov +
                             ":w=1280:h=720:yaw=" + v.yaw + ":pitch=" + v.pitch);
        EXPECT_LE(MeanDifference(ours.bytes, theirs), 8) << "X " << v.x << " Y " << v.y;
        views.push_back(ours.bytes);
    }
    // The opposite view and the one straight up are other pictures than the one ahead.
    EXPECT_GT(MeanDifference(views[0], views[1]), 30);
    EXPECT_GT(MeanDifference(views[0], views[3]), 30);
}

// The second parts of stereoscopic frames: the right half of a side-by-side frame equals ffmpeg's
// stereo3d and crop byte for byte; the lower half of a top-bottom frame with "VR3D" off is
// stretched back to the whole frame; interleaved rows keep rows 1, 3, 5 ...
TEST(QcfxSourceView, StereoPartsMatchFfmpeg) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string wide = SizedClip("3840x1080");
    const Picture right = WithEffect(wide, "1920x1080", "CVideo3DEffect",
                                     {"3DType=0", "VisibleImagePart=1", "VR3D=1"});
    EXPECT_EQ(right.w, 1920);
    EXPECT_EQ(right.h, 1080);
    EXPECT_TRUE(right.bytes == Ffmpeg(wide, "stereo3d=sbsl:mr")) << "stereo3d";
    EXPECT_TRUE(right.bytes == Ffmpeg(wide, "crop=1920:1080:1920:0")) << "crop";

    const std::string clip = SizedClip("640x360");
    const Picture stretched =
        WithEffect(clip, "640x360", "CVideo3DEffect",
                   {"3DType=1", "VisibleImagePart=1", "VR3D=0", "InterpolationMode=2"});
    EXPECT_EQ(stretched.w, 640);
    EXPECT_EQ(stretched.h, 360);
    EXPECT_LE(MeanDifference(stretched.bytes,
                             Ffmpeg(clip, "crop=640:180:0:180,scale=640:360:flags=bilinear")),
              3);
    const Picture odd =
        WithEffect(clip, "640x180", "CVideo3DEffect", {"3DType=2", "VisibleImagePart=1", "VR3D=1"});
    EXPECT_EQ(odd.w, 640);
    EXPECT_EQ(odd.h, 180);
    EXPECT_TRUE(odd.bytes == Ffmpeg(clip, "field=bottom")) << "odd rows";
}
