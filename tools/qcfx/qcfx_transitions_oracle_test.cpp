// The transitions through the tools: each class made on a clip by qcfx, resaved by qcscene, drawn
// the same before and after, its stored tree unchanged.
#include "QcfxTestSupport.h"

using namespace qcfxtest;

TEST(QcfxTransitions, EveryClassRoundTripsThroughResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::vector<std::vector<std::string>> effects = {
        {"CChessEffect", "--set", "CellWidth=40"},
        {"CWipeEffect", "--set", "ModeType=2", "--set", "ModeCenter=1305"},
        {"CPushEffect", "--set", "ModeType=1", "--set", "GradientLength=0"},
        {"CMosaicEffect", "--set", "ModeType=3113"},
        {"CSwingEffect"},
        {"CPageTurnEffect", "--set", "PTE_Mode=1"},
        {"CDiffuseFXEffect", "--set", "ModeType=3"},
        {"CFadeFXEffect", "--set", "ModeType=10"},
    };
    for (const auto& effect : effects) {
        SCOPED_TRACE(effect.front());
        const Resaved r = MakeAndResave(clip, effect);
        const std::string& before = r.before;
        ASSERT_FALSE(before.empty());
        // The diffuse pattern follows the clock: only its size is compared.
        if (effect.front() == "CDiffuseFXEffect")
            EXPECT_EQ(before.size(), r.after.size());
        else
            EXPECT_EQ(before, r.after);
        // Part of the object is shown and part not, two fifths into the effect.
        int hidden = 0, shown = 0;
        for (std::size_t i = 3; i < before.size(); i += 4)
            (std::uint8_t(before[i]) == 0 ? hidden : shown) += 1;
        EXPECT_GT(hidden, 0);
        EXPECT_GT(shown, 0);
    }
}

// The id printed on the line "incoming N".
int IncomingId(const std::string& out) {
    const auto at = out.find("incoming ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 9));
}

// A mix of 25 frames whose incoming object carries a side wipe: in every mix frame the incoming
// clip shows where ffmpeg's wipe of the matching direction shows its second input (the front
// column aside), and the transition stays in the file through a resave.
TEST(QcfxTransitions, MixInWipeShowsTheIncomingClipWhereFfmpegsWipeDoes) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::string project = At("mix.vproj"), again = At("mix2.vproj");
    const auto r = RunCommand({Tool("qcfx"), "make", "--clip", clip, "--frames", "50", "--mix",
                               "25", "--transition",
                               "CWipeEffect:ModeType=1,ModeSide=1201,GradientLength=0,"
                               "CellSizeType=2,CellWidthDivider=1,CellHeightDivider=1",
                               "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int incoming = IncomingId(r.out);
    ASSERT_GE(incoming, 0) << r.out;
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);

    // ffmpeg's wipe of a black first input into a white second one over the mix. The transition's
    // levels run from 0 at the first mix frame to 100 at the last (frame k of 25 at k / 24), so
    // the wipe lasts 24 frame times.
    const std::string wiped = At("xfade.gray");
    const auto f =
        RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                    "color=black:size=320x180:rate=25:duration=2", "-f", "lavfi", "-i",
                    "color=white:size=320x180:rate=25:duration=2", "-filter_complex",
                    "[0][1]xfade=transition=wipeleft:duration=0.96:offset=1,format=gray", "-f",
                    "rawvideo", wiped});
    ASSERT_EQ(f.exitCode, 0) << f.err;
    const std::string frames = qc::test::ReadFileBytes(wiped);
    constexpr int W = 320, H = 180;
    ASSERT_GE(frames.size(), std::size_t(50) * W * H);
    for (const std::string& file : {project, again})
        for (int k = 0; k < 25; ++k) {
            SCOPED_TRACE(file + " mix frame " + std::to_string(k));
            const std::string picture = Render(file, 25 + k, incoming);
            ASSERT_EQ(picture.size(), std::size_t(W) * H * 4);
            int differs = 0;
            const char* second = frames.data() + std::size_t(25 + k) * W * H;
            for (int y = 0; y < H; ++y) {
                const char* row = second + std::size_t(y) * W;
                // The front: the column where ffmpeg's picture turns from one input to the other.
                int front = -10;
                for (int x = 1; x < W; ++x)
                    if ((std::uint8_t(row[x]) > 127) != (std::uint8_t(row[x - 1]) > 127))
                        front = x;
                for (int x = 0; x < W; ++x) {
                    const bool wanted = std::uint8_t(row[x]) > 127;
                    const bool shown =
                        std::uint8_t(picture[(std::size_t(y) * W + std::size_t(x)) * 4 + 3]) > 0;
                    if (wanted != shown && x != front && x != front - 1)
                        ++differs;
                }
            }
            EXPECT_EQ(differs, 0);
        }
}

// qcexport draws a project as qcscene render does, and a wipe mix as a wipe: the outgoing (grey)
// clip takes the wipe's leaving side, so at each pixel of the mix frames one clip or the other
// shows whole, as in ffmpeg's wipe of the two (no dissolve of the outgoing clip on top).
TEST(QcfxTransitions, ExportedWipeMixWipesLikeFfmpeg) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string ffmpeg = qc::test::FindTool("ffmpeg");
    const std::string clip = At("white-grey.mkv");
    ASSERT_EQ(RunCommand({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                          "color=white:size=320x180:rate=25:duration=1", "-f", "lavfi", "-i",
                          "color=0x808080:size=320x180:rate=25:duration=1", "-filter_complex",
                          "[0][1]concat=n=2:v=1", "-pix_fmt", "bgr0", "-c:v", "ffv1", clip})
                  .exitCode,
              0);
    const std::string project = At("export-mix.vproj");
    const auto r = RunCommand({Tool("qcfx"), "make", "--clip", clip, "--frames", "50", "--mix",
                               "25", "--transition",
                               "CWipeEffect:ModeType=1,ModeSide=1201,GradientLength=0,"
                               "CellSizeType=2,CellWidthDivider=1,CellHeightDivider=1",
                               "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string profile = At("ffv1-bgra-320x180.xml");
    {
        std::FILE* f = std::fopen(profile.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Properties>\n"
                   "<bag n=\"VideoStreamInfo\" f=\"1\"><format n=\"AVFormat\" kind=\"video\" "
                   "CodecId=\"34\" Width=\"320\" Height=\"180\" PixelFormat=\"28\" "
                   "FrameRate=\"25\" /></bag>\n<v n=\"ContainerType\" t=\"i32\">106</v>\n"
                   "</Properties>\n",
                   f);
        std::fclose(f);
    }
    const std::string folder = At("export-mix");
    const auto e = RunCommand({Tool("qcexport"), "--project", project, "--join", "--profile",
                               profile, "--out-folder", folder, "--force"});
    ASSERT_EQ(e.exitCode, 0) << e.err;
    const std::string written = e.out.substr(0, e.out.find('\n'));
    const auto decoded = RunCommand(
        {ffmpeg, "-v", "error", "-i", written, "-pix_fmt", "bgra", "-f", "rawvideo", "-"});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;

    const std::string wiped = At("xfade-gw.gray");
    ASSERT_EQ(RunCommand({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                          "color=0x808080:size=320x180:rate=25:duration=2", "-f", "lavfi", "-i",
                          "color=white:size=320x180:rate=25:duration=2", "-filter_complex",
                          "[0][1]xfade=transition=wipeleft:duration=0.96:offset=1,format=gray",
                          "-f", "rawvideo", wiped})
                  .exitCode,
              0);
    const std::string model = qc::test::ReadFileBytes(wiped);
    constexpr int W = 320, H = 180;
    constexpr std::size_t kFrame = std::size_t(W) * H;
    ASSERT_GE(model.size(), 50 * kFrame);
    ASSERT_GE(decoded.out.size(), 50 * kFrame * 4);
    for (int k = 1; k < 25; ++k) {
        SCOPED_TRACE("mix frame " + std::to_string(k));
        const char* want = model.data() + std::size_t(25 + k) * kFrame;
        const char* got = decoded.out.data() + std::size_t(25 + k) * kFrame * 4;
        // Grey where ffmpeg shows the outgoing clip, white where it shows the incoming one.
        std::size_t near = 0;
        for (std::size_t i = 0; i < kFrame; ++i)
            near += std::abs(int(std::uint8_t(got[i * 4])) - int(std::uint8_t(want[i]))) <= 8;
        EXPECT_GE(double(near) / double(kFrame), 0.95);
        if (k % 6 != 0)
            continue;
        const std::string scene = Render(project, 25 + k, -1);
        ASSERT_EQ(scene.size(), kFrame * 4);
        int worst = 0;
        for (std::size_t i = 0; i < scene.size(); ++i)
            if (i % 4 != 3)
                worst = std::max(worst,
                                 std::abs(int(std::uint8_t(scene[i])) - int(std::uint8_t(got[i]))));
        // The picture is qcscene's within the export's own rounding of the levels.
        EXPECT_LE(worst, 3);
    }
}

// The other wipes and the push with a mode that has an opposite mix as cross transitions too:
// exported, every pixel of the mix frames is one clip or the other (no dissolve, no gap), and the
// incoming (white) clip covers more of the frame as the mix goes on.
TEST(QcfxTransitions, CrossTransitionsOfEveryModeShowOneClipOrTheOther) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string ffmpeg = qc::test::FindTool("ffmpeg");
    const std::string clip = At("white-grey-modes.mkv");
    ASSERT_EQ(RunCommand({ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
                          "color=white:size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                          "color=0x808080:size=160x120:rate=25:duration=1", "-filter_complex",
                          "[0][1]concat=n=2:v=1", "-pix_fmt", "bgr0", "-c:v", "ffv1", clip})
                  .exitCode,
              0);
    const std::string profile = At("ffv1-bgra-160x120.xml");
    qc::test::WriteFileBytes(profile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Properties>\n"
                                      "<bag n=\"VideoStreamInfo\" f=\"1\"><format n=\"AVFormat\" "
                                      "kind=\"video\" CodecId=\"34\" Width=\"160\" Height=\"120\" "
                                      "PixelFormat=\"28\" FrameRate=\"25\" /></bag>\n"
                                      "<v n=\"ContainerType\" t=\"i32\">106</v>\n</Properties>\n");
    const char* const specs[] = {
        "CWipeEffect:ModeType=2,ModeCenter=1305,GradientLength=0",
        "CWipeEffect:ModeType=6,ModeClock=2,GradientLength=0",
        "CWipeEffect:ModeType=0,ModeDoor=1101,GradientLength=0",
        "CPushEffect:ModeType=1,ModeSide=2201,GradientLength=0",
    };
    constexpr std::size_t kFrame = 160 * 120;
    for (const char* spec : specs) {
        SCOPED_TRACE(spec);
        const std::string project = At("modes.vproj"), folder = At("modes");
        ASSERT_EQ(RunCommand({Tool("qcfx"), "make", "--clip", clip, "--size", "160x120", "--frames",
                              "50", "--mix", "25", "--transition", spec, "--out", project})
                      .exitCode,
                  0);
        const auto e = RunCommand({Tool("qcexport"), "--project", project, "--join", "--profile",
                                   profile, "--out-folder", folder, "--force"});
        ASSERT_EQ(e.exitCode, 0) << e.err;
        const auto decoded =
            RunCommand({ffmpeg, "-v", "error", "-i", e.out.substr(0, e.out.find('\n')), "-pix_fmt",
                        "gray", "-f", "rawvideo", "-"});
        ASSERT_GE(decoded.out.size(), 50 * kFrame);
        double before = 0;
        for (int f : {28, 37, 46}) {
            std::size_t white = 0, other = 0;
            for (std::size_t i = 0; i < kFrame; ++i) {
                const int v = std::uint8_t(decoded.out[std::size_t(f) * kFrame + i]);
                white += v >= 247;
                other += v < 247 && std::abs(v - 128) > 8;
            }
            EXPECT_LE(double(other) / kFrame, 0.01) << "frame " << f;
            EXPECT_GT(double(white) / kFrame, before) << "frame " << f;
            before = double(white) / kFrame;
        }
    }
}
