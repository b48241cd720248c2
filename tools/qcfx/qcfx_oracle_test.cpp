// The effect test path end to end: clips made by ffmpeg, effects attached by qcfx, pictures drawn
// by qcscene render, projects read back by qcstore and python3-olefile, pictures checked against
// numpy models (tone_oracle.py) and ffmpeg's filters.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QcfxTestSupport.h"
#include "TestEnvironment.h"

namespace {

using namespace qcfxtest;
using qc::test::RunCommand;

// The fade covers 101 frames, 0 to 100, so its alpha is exactly 0 at the first frame and 255 at
// the last. Frame 101 is the first one outside it.
TEST(Qcfx, FadeInRaisesAlphaAndLeavesThePlainPictureAfter) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::string project = At("fade.vproj");
    const auto r =
        RunCommand({Tool("qcfx"), "make", "--clip", clip, "--size", "320x180", "--rate", "25",
                    "--frames", "125", "--effect", "CFadeIn@0:101", "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int id = ObjectId(r.out);
    // Taken at frame 101 because it is compared at the end with the same frame drawn with effects
    // on; the clip's content differs between frames.
    const std::string plain = Render(project, 101, id, {"--no-effects"});
    ASSERT_EQ(plain.size(), 320u * 180 * 4);
    // Halfway, at frame 50, 255 times 0.5 is 127.5, which is expected to round up to 128.
    for (auto [frame, alpha] : {std::pair{0, 0}, {50, 128}, {100, 255}}) {
        const std::string bytes = Render(project, frame, id);
        ASSERT_EQ(bytes.size(), plain.size());
        // Starts at the alpha byte of the first pixel and visits every 97th pixel. As 320 is not a
        // multiple of 97, the samples fall in changing columns instead of one vertical line.
        for (std::size_t i = 3; i < bytes.size(); i += 4 * 97)
            ASSERT_EQ(std::uint8_t(bytes[i]), alpha) << "frame " << frame << " at " << i;
    }
    // Outside its interval the effect must leave no trace, so the whole picture is compared byte
    // for byte.
    EXPECT_EQ(Render(project, 101, id), plain);
}

// Two ways of fading out are covered: an effect of class 1401 whose level is read as a number, and
// the fade made by --mix-out, whose result is measured in the drawn alpha.
TEST(Qcfx, FadeOutLevelsAndMixOut) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::string project = At("out.vproj");
    const auto r = RunCommand({Tool("qcfx"), "make", "--clip", clip, "--frames", "50", "--effect",
                               "1401@0:11", "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The effect's own id follows "effect " in the output, seven characters on. The params command
    // needs this id, not the one ObjectId gives for drawing.
    const int effect = std::stoi(r.out.substr(r.out.find("effect ") + 7));
    // Eleven frames make ten steps of 10: Levels is 100 at frame 0, 50 at frame 5 and 0 at frame
    // 10.
    for (int f = 0; f <= 10; ++f) {
        const auto p = RunCommand({Tool("qcfx"), "params", project, "--object",
                                   std::to_string(effect), "--at", std::to_string(f)});
        ASSERT_EQ(p.exitCode, 0) << p.err;
        // The newline in the searched text ends the number, so that looking for 10 does not match
        // 100.
        EXPECT_NE(p.out.find("Levels=" + std::to_string(100 - 10 * f) + "\n"), std::string::npos)
            << f << ": " << p.out;
    }
    // The pooled fade of a mix: the outgoing object's alpha follows 100·(1 − k/9) %.
    const std::string mix = At("mix.vproj");
    const auto m = RunCommand(
        {Tool("qcfx"), "make", "--clip", clip, "--frames", "50", "--mix-out", "10", "--out", mix});
    ASSERT_EQ(m.exitCode, 0) << m.err;
    const int id = ObjectId(m.out);
    // The mix takes the last 10 of 50 frames, 40 to 49, so k runs from 0 to 9 and the divisor is
    // 9, which brings the last frame to zero.
    for (int k : {0, 4, 9}) {
        const std::string bytes = Render(mix, 40 + k, id);
        ASSERT_FALSE(bytes.empty());
        // The level is turned into a 15-bit fixed-point factor, where 32768 stands for 1. For k =
        // 4 the level is 55.56 %, a is 18204 and the alpha expected below is 255 * 18204 >> 15 =
        // 141. k = 0 gives 255 and k = 9 gives 0.
        const int a = int(std::lround(100.0 * (1 - k / 9.0) / 100 * 32768));
        const int expected = (255 * a) >> 15;
        // Only the first pixel's alpha is read. The tolerance of 1 leaves room for a different
        // rounding in the renderer.
        EXPECT_NEAR(std::uint8_t(bytes[3]), expected, 1) << k;
    }
}

// Stacks three effects with different kinds of parameters on one object: an interval, a fixed
// value and a pair of keys. A resave must keep both the drawn picture and the stored tree.
TEST(Qcfx, ProjectsRoundTripThroughResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("alpha");
    const std::string project = At("three.vproj");
    // Order matters on this command line: --set and --keys belong to the effect named before them,
    // so 60 goes to CMakeOpaque and the Levels keys to CTintEffect.
    const auto r =
        RunCommand({Tool("qcfx"), "make", "--clip", clip, "--frames", "50", "--effect", "1400@0:20",
                    "--effect", "CMakeOpaque", "--set", "TransparencyLevels=60", "--effect",
                    "CTintEffect", "--keys", "Levels=0:-3000,49:8000", "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const int id = ObjectId(r.out);
    const std::string again = At("again.vproj");
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    // At frame 10 the 20-frame fade is under way and the tint lies between its keys at 0 and 49,
    // so a lost interval or key would be likely to show in the picture.
    const std::string before = Render(project, 10, id), after = Render(again, 10, id);
    EXPECT_EQ(before, after);
    // Time stamps aside, the stored trees are the same.
    const auto d1 = RunCommand({Tool("qcstore"), "dump", project});
    const auto d2 = RunCommand({Tool("qcstore"), "dump", again});
    ASSERT_EQ(d1.exitCode, 0) << d1.err;
    EXPECT_EQ(WithoutTimeStamps(d1.out), WithoutTimeStamps(d2.out));
    // Every effect has its own storage with parameter storages under it.
    if (RunCommand({"/usr/bin/python3", "-c", "import olefile"}).exitCode == 0) {
        // Lists storages as well as streams, joined with slashes, so that the nesting of scene,
        // object, effect and parameter can be checked as plain text.
        const auto o = RunCommand(
            {"/usr/bin/python3", "-c",
             "import olefile,sys\nf=olefile.OleFileIO(sys.argv[1])\n"
             "print('\\n'.join('/'.join(e) for e in f.listdir(streams=True,storages=True)))",
             project});
        ASSERT_EQ(o.exitCode, 0) << o.err;
        // One parameter storage is looked for under each of the three effects, numbered from 0 in
        // the order they were given.
        for (const char* storage :
             {"Scene0/Object0/Effect0/Param2", "Scene0/Object0/Effect1/Param1",
              "Scene0/Object0/Effect2/Param7"})
            EXPECT_NE(o.out.find(storage), std::string::npos) << storage;
    }
}

// Exit code 2 stands for a command line the tool rejects, 1 for a well-formed one that fails while
// running. No ffmpeg is needed, as no case gets as far as a usable clip.
TEST(Qcfx, RefusesBadArguments) {
    const std::string out = At("x.vproj");
    // The cases include missing or conflicting inputs, a zero width, a rate that is not a number,
    // --set with no effect before it, an unknown class, an interval without a length and a key
    // without a frame. The file names are never created by this test, so the refusal has to come
    // from the arguments.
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
        // A refusal must also say something on the error stream, not just return a code.
        EXPECT_FALSE(r.err.empty());
    }
    // The arguments are complete here and only the clip does not exist, which is why 1 is expected
    // rather than 2.
    EXPECT_EQ(RunCommand({Tool("qcfx"), "make", "--clip", At("none.mkv"), "--out", out}).exitCode,
              1);
}

// ---- tone and colour effects
// ----------------------------------------------------------------------

TEST(QcfxTone, AutomaticEffectsEqualTheirModels) {
    QC_REQUIRE_NUMPY();
    // Each row holds the arguments that attach the effect, the name of the model to compare with
    // and the model's own arguments. These four effects run with their default settings, so the
    // model's list is empty.
    ExpectModels({
        {{"--effect", "CAutoLevelsEffect"}, "autolevels", {}},
        {{"--effect", "CAutoContrastEffect"}, "autocontrast", {}},
        {{"--effect", "CAutoGammaEffect"}, "autogamma", {}},
        {{"--effect", "CAutoGammaInvEffect"}, "autogammainv", {}},
    });
}

TEST(QcfxTone, EqualizeAndGrayscaleEqualTheirModels) {
    QC_REQUIRE_NUMPY();
    // The last row sets no mode but gives the model 2, so it also pins down the default of
    // GrayscaleMode.
    ExpectModels({
        {{"--effect", "CEqualizeEffect"}, "equalize", {}},
        {{"--effect", "CGrayscaleEffect", "--set", "GrayscaleMode=0"}, "grayscale", {"0"}},
        {{"--effect", "CGrayscaleEffect", "--set", "GrayscaleMode=1"}, "grayscale", {"1"}},
        {{"--effect", "CGrayscaleEffect"}, "grayscale", {"2"}},
    });
}

TEST(QcfxTone, ColourEffectsEqualTheirModels) {
    QC_REQUIRE_NUMPY();
    // The model's numbers repeat the effect's settings in the order of the row. Where a setting is
    // left out, the model gets the expected default: 0 for BLevels and CLevels in the third row,
    // and 128 for each colour in the first ColorizeMode=1 row. Changing a default in the effect
    // therefore breaks these rows.
    ExpectModels({
        {{"--effect", "CBrightnessContrastGammaEffect", "--set", "BLevels=30", "--set",
          "CLevels=20", "--set", "GLevels=-10"},
         "bcg",
         {"30", "20", "-10"}},
        {{"--effect", "CBrightnessContrastGammaEffect", "--set", "BLevels=-40", "--set",
          "CLevels=50", "--set", "GLevels=60"},
         "bcg",
         {"-40", "50", "60"}},
        {{"--effect", "CBrightnessContrastGammaEffect", "--set", "GLevels=-100"},
         "bcg",
         {"0", "0", "-100"}},
        {{"--effect", "CColorizeEffect", "--set", "RLevels=255", "--set", "GLevels=255", "--set",
          "BLevels=255"},
         "colorize",
         {"255", "255", "255"}},
        {{"--effect", "CColorizeEffect", "--set", "RLevels=512", "--set", "GLevels=0", "--set",
          "BLevels=0"},
         "colorize",
         {"512", "0", "0"}},
        {{"--effect", "CColorizeEffect", "--set", "ColorizeMode=1"},
         "colorizeblend",
         {"128", "128", "128"}},
        {{"--effect", "CColorizeEffect", "--set", "ColorizeMode=1", "--set", "RLevels=300", "--set",
          "GLevels=40", "--set", "BLevels=200"},
         "colorizeblend",
         {"300", "40", "200"}},
        {{"--effect", "CColorQuantizationEffect", "--set", "Levels=2"}, "ends", {}},
    });
}

// ffmpeg's colorchannelmixer serves as an independent implementation of the same matrix, with the
// comparison left to tone_oracle.py.
TEST(QcfxTone, TwistFollowsColorChannelMixer) {
    QC_REQUIRE_NUMPY();
    const std::string clip = MakeClip("opaque");
    // Rows give blue, green and red; columns weigh blue, green and red. No constants.
    const std::string project = At("twist.vproj");
    // The values are in thousandths. With index order blue, green, red, t01=300 is the mixer's
    // bg=0.3, t21=-450 is rg=-0.45 and t12=-1500 is gr=-1.5. The coefficients not set here are the
    // effect's defaults, 1.4 on the diagonal and -0.2 beside it. The fourth column is zeroed
    // because the mixer has no constant term to match it.
    const int id =
        MakeProject(clip, project,
                    {"--effect", "CColorTwistEffect", "--set", "t03=0", "--set", "t13=0", "--set",
                     "t23=0", "--set", "t01=300", "--set", "t21=-450", "--set", "t12=-1500"});
    const std::string result = RenderFile(project, id, "twist");
    const std::string mixed = At("mixer.bgra");
    // The filter picks frame 10, which has to be the frame RenderFile draws. The backslash keeps
    // ffmpeg from reading the comma inside eq() as the start of the next filter.
    const auto r =
        RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-i", clip, "-vf",
                    "select=eq(n\\,10),format=bgra,colorchannelmixer=rr=1.4:rg=-0.45:rb=-0.2:"
                    "gr=-1.5:gg=1.4:gb=-0.2:br=-0.2:bg=0.3:bb=1.4",
                    "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgra", mixed});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto m =
        RunCommand({kPython, (qc::test::SourceDir() / "tools/qcfx/tone_oracle.py").string(), mixed,
                    "320", "180", "near", result, mixed, "1"});
    // The script's verdict arrives as its exit code; its output is shown only to explain a
    // failure.
    EXPECT_EQ(m.exitCode, 0) << m.out << m.err;
}

TEST(QcfxTone, OpenGLAgreesOnTheAutomaticEffects) {
    QC_REQUIRE_NUMPY();
    // These rows name "gl" in place of a model and give it no arguments: the OpenGL picture is
    // held against the effect's other path, not against a formula.
    ExpectModels({{{"--effect", "CAutoLevelsEffect"}, "gl", {}},
                  {{"--effect", "CAutoContrastEffect"}, "gl", {}},
                  {{"--effect", "CAutoGammaEffect"}, "gl", {}},
                  {{"--effect", "CAutoGammaInvEffect"}, "gl", {}}});
}

TEST(QcfxTone, OpenGLAgreesOnEqualizeAndGrayscale) {
    QC_REQUIRE_NUMPY();
    // Only the histogram effect sets EffectHWModes; the other rows keep all their defaults.
    ExpectModels({{{"--effect", "CEqualizeHistogramEffect", "--set", "EffectHWModes=2"}, "gl", {}},
                  {{"--effect", "CEqualizeEffect"}, "gl", {}},
                  {{"--effect", "CGrayscaleEffect"}, "gl", {}},
                  {{"--effect", "CColorQuantizationEffect"}, "gl", {}}});
}

TEST(QcfxTone, OpenGLAgreesOnBrightnessAndRgb) {
    QC_REQUIRE_NUMPY();
    // Both effects get values away from neutral, so that agreement between the paths is not just
    // two unchanged pictures.
    ExpectModels(
        {{{"--effect", "CBrightnessContrastGammaEffect", "--set", "BLevels=30", "--set",
           "CLevels=20", "--set", "GLevels=-10"},
          "gl",
          {}},
         {{"--effect", "CRGBCorrectionEffect", "--set", "RMultiplier=1300", "--set", "GLevels=-20"},
          "gl",
          {}}});
}

TEST(QcfxTone, OpenGLAgreesOnColorizeAndTwist) {
    QC_REQUIRE_NUMPY();
    // Colorize appears in both of its modes, as each is a separate calculation that could diverge
    // on its own.
    ExpectModels(
        {{{"--effect", "CColorizeEffect", "--set", "RLevels=200", "--set", "GLevels=50"}, "gl", {}},
         {{"--effect", "CColorizeEffect", "--set", "ColorizeMode=1"}, "gl", {}},
         {{"--effect", "CColorTwistEffect"}, "gl", {}}});
}

// One grey value turns black under both stretches on either path; white stays white.
TEST(QcfxTone, FlatFramesUnderTheStretches) {
    QC_REQUIRE_TOOL("ffmpeg");
    // 0x64 is 100, a middle grey with no spread between darkest and lightest value. A stretch has
    // no range to work with there, so the result is a convention that both paths must share.
    for (const auto& [colour, black] : {std::pair{"0x646464", true}, {"0xFFFFFF", false}}) {
        const std::string flat = At("flat.mkv");
        // ffv1 is lossless and bgr0 stores the colours without conversion to YUV, so each pixel
        // reaches the effects with exactly the given value. The -y option matters because the
        // second colour overwrites the first one's file.
        ASSERT_EQ(RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi",
                              "-i", std::string("color=c=") + colour + ":s=64x48:d=1", "-pix_fmt",
                              "bgr0", "-c:v", "ffv1", flat})
                      .exitCode,
                  0);
        const std::string project = At("flat.vproj");
        // The two stretches are stacked, so levels receives what contrast has already made of the
        // frame. The size is passed because this clip is 64x48, and the byte count below depends
        // on it.
        const int id = MakeProject(
            flat, project, {"--effect", "CAutoContrastEffect", "--effect", "CAutoLevelsEffect"},
            "64x48");
        for (bool gl : {false, true}) {
            const std::string bytes = qc::test::ReadFileBytes(
                RenderFile(project, id, "flat",
                           gl ? std::vector<std::string>{"--gl"} : std::vector<std::string>{}));
            ASSERT_EQ(bytes.size(), 64u * 48 * 4);
            // Checks the green byte of every 61st pixel, 51 of the 3072. Grey input makes one
            // channel enough.
            for (std::size_t i = 0; i < bytes.size(); i += 4 * 61)
                ASSERT_EQ(std::uint8_t(bytes[i + 1]), black ? 0 : 255)
                    << colour << (gl ? " gl" : " cpu");
        }
    }
}

// Every effect keeps its parameters through a resave; a two-key parameter of each reads back as
// keyed.
TEST(QcfxTone, ParametersRoundTripAndKeysEvaluate) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    // Pairs each class with one of its parameters that accepts keys. The order matters: the ids
    // printed by qcfx are matched to this table by position.
    const std::pair<const char*, const char*> keyed[] = {
        {"CAutoLevelsEffect", "TransparencyLevels"},
        {"CAutoContrastEffect", "TransparencyLevels"},
        {"CAutoGammaEffect", "TransparencyLevels"},
        {"CAutoGammaInvEffect", "TransparencyLevels"},
        {"CBrightnessContrastGammaEffect", "CLevels"},
        {"CRGBCorrectionEffect", "RMultiplier"},
        {"CColorizeEffect", "GLevels"},
        {"CColorQuantizationEffect", "Levels"},
        {"CColorTwistEffect", "t12"},
        {"CEqualizeEffect", "TransparencyLevels"},
        {"CEqualizeHistogramEffect", "Levels"},
        {"CGrayscaleEffect", "TransparencyLevels"},
    };
    std::vector<std::string> argv{Tool("qcfx"), "make", "--clip", clip, "--frames", "125"};
    // Every effect gets the same two keys, 10 at frame 0 and 60 at frame 100, so the same expected
    // values serve the whole table.
    for (const auto& [effect, key] : keyed)
        argv.insert(argv.end(), {"--effect", effect, "--keys", std::string(key) + "=0:10,100:60"});
    const std::string project = At("keys.vproj");
    argv.insert(argv.end(), {"--out", project});
    const auto r = RunCommand(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // "effect N CLASSID CLASS" per effect, in order.
    std::vector<int> effects;
    // The search is case-sensitive and includes the space, so the "Effect" at the end of a class
    // name does not count as another entry.
    for (std::size_t at = r.out.find("effect "); at != std::string::npos;
         at = r.out.find("effect ", at + 1))
        effects.push_back(std::stoi(r.out.substr(at + 7)));
    // Must stop the test when it fails, since the loop below uses an index into effects to read
    // keyed as well.
    ASSERT_EQ(effects.size(), std::size(keyed));
    // Frame 50 on every effect, the two keys themselves on every sixth (a run per value).
    for (std::size_t i = 0; i < effects.size(); ++i)
        for (auto [frame, value] : {std::pair{50, 35}, {0, 10}, {100, 60}}) {
            // Frame 50 lies halfway, 10 + 50 * 50 / 100 = 35, and proves interpolation for each
            // effect. The keys themselves are read for indexes 0 and 6 only, which makes 16 runs
            // of the tool instead of 36.
            if (frame != 50 && i % 6 != 0)
                continue;
            const auto p = RunCommand({Tool("qcfx"), "params", project, "--object",
                                       std::to_string(effects[i]), "--at", std::to_string(frame)});
            ASSERT_EQ(p.exitCode, 0) << p.err;
            EXPECT_NE(p.out.find(std::string(keyed[i].second) + "=" + std::to_string(value) + "\n"),
                      std::string::npos)
                << keyed[i].first << " at " << frame << ": " << p.out;
        }
    const int id = ObjectId(r.out);
    // All twelve effects sit on one object, so a single resave covers every class.
    ExpectResaveKeeps(project, id, At("keys-again.vproj"));
}

// An effect of a class this build does not know (9990) is kept as it was stored: a resave writes
// the same tree, and the object's picture is drawn without it.
TEST(Qcfx, UnknownEffectClassSavesBackUnchanged) {
    QC_REQUIRE_TOOL("ffmpeg");
    // Checked before any project is made, because the unknown class can only be written into the
    // file with olefile.
    if (RunCommand({kPython, "-c", "import olefile"}).exitCode != 0)
        GTEST_SKIP() << "python3-olefile is not installed";
    const std::string clip = MakeClip("opaque");
    const std::string project = At("unknown.vproj");
    // Starts from a known class, 1400, so that the tool builds a valid project; the class id is
    // replaced in the file afterwards.
    const auto r = RunCommand({Tool("qcfx"), "make", "--clip", clip, "--frames", "50", "--effect",
                               "1400@0:20", "--out", project});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The object's id stays valid after the change below, which touches only the effect's class
    // id.
    const int id = ObjectId(r.out);
    // The class id is stored twice (the parent's list and the effect's own properties), each a
    // 32-bit integer property.
    const auto o = RunCommand({kPython, "-c",
                               "import olefile,struct,sys\n"
                               "f=olefile.OleFileIO(sys.argv[1],write_mode=True)\n"
                               "old,new=struct.pack('<II',3,1400),struct.pack('<II',3,9990)\n"
                               "n=0\n"
                               "for e in f.listdir():\n"
                               "  d=f.openstream(e).read()\n"
                               "  if e[-1].startswith('\\x05') and old in d:\n"
                               "    n+=d.count(old); f.write_stream(e,d.replace(old,new))\n"
                               "f.close()\n"
                               "print(n)\n",
                               project});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    // Both copies must have been replaced, or the parent's list and the effect would disagree
    // about the class. The old and new patterns are each 8 bytes, the type 3 and the number, so no
    // stream changes its length, which olefile's write_stream requires.
    ASSERT_EQ(o.out, "2\n");
    const std::string again = At("unknown-again.vproj");
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    const auto d1 = RunCommand({Tool("qcstore"), "dump", project});
    const auto d2 = RunCommand({Tool("qcstore"), "dump", again});
    ASSERT_EQ(d1.exitCode, 0) << d1.err;
    // Looks in the resaved file for the new id, so that the comparison of the trees cannot pass
    // with the effect missing from both.
    EXPECT_NE(d2.out.find("ClassID (0x0003) = 9990"), std::string::npos);
    EXPECT_EQ(WithoutTimeStamps(d1.out), WithoutTimeStamps(d2.out));
    // Frame 10 lies inside the interval of the original fade. If the effect were still applied,
    // its alpha would set this picture apart from the one drawn without effects.
    EXPECT_EQ(Render(again, 10, id), Render(project, 10, id, {"--no-effects"}));
}

} // namespace
