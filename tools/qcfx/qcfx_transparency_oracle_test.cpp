// The transparency effects through the tools: each class made on a green-screen clip by qcfx,
// resaved by qcscene, drawn the same before and after; the background remover's CPU picture equal
// to the chroma key's numpy model under the switches its settings give.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>

#include "QcfxTestSupport.h"

using namespace qcfxtest;

namespace {

// testsrc2 at 320 x 180 with a pure green box at (100, 50) of 120 x 80.
std::string MakeGreenScreenClip() {
    const std::string path = At("green.mkv");
    const auto r =
        RunCommand({qc::test::FindTool("ffmpeg"), "-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=size=320x180:rate=25:duration=5,format=bgr0,"
                    "drawbox=x=100:y=50:w=120:h=80:color=0x00FF00:t=fill",
                    "-pix_fmt", "bgr0", "-c:v", "ffv1", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
}

// The id printed on the line "effect N ...".
int EffectId(const std::string& out) {
    const auto at = out.find("effect ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 7));
}

std::map<std::string, double> Params(const std::string& project, int id, int frame) {
    const auto r = RunCommand({Tool("qcfx"), "params", project, "--object", std::to_string(id),
                               "--at", std::to_string(frame)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, double> values;
    std::size_t from = 0;
    while (from < r.out.size()) {
        const std::size_t eol = std::min(r.out.find('\n', from), r.out.size());
        const std::string line = r.out.substr(from, eol - from);
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = std::stod(line.substr(eq + 1));
        from = eol + 1;
    }
    return values;
}

template <class T> void Put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

} // namespace

TEST(QcfxTransparency, EveryClassRoundTripsThroughResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeGreenScreenClip();
    const std::vector<std::vector<std::string>> effects = {
        {"CClippingEffect"},
        {"CBackgroundRemoverEffect2"},
        {"CBackgroundRemoverEffect"},
        {"CTransparentBorderEffect", "--set", "BorderSize=8"},
    };
    for (const auto& effect : effects) {
        SCOPED_TRACE(effect.front());
        const Resaved r = MakeAndResave(clip, effect);
        ASSERT_FALSE(r.before.empty());
        EXPECT_EQ(r.before, r.after);
        if (effect.front() == "CBackgroundRemoverEffect2") {
            // The stage keys end in the stage's number; the extra-colour list is stored.
            for (const char* key : {"PropName_StageOrder3", "PropName_StageFilterType3",
                                    "PropName_ColorsVar", "ObjectID (0x0003) = -1"})
                EXPECT_NE(r.dump.find(key), std::string::npos) << key;
        }
    }
}

// The remover on the CPU keys the clip's frame exactly as the numpy model of the chroma key does
// with the switches derived from its settings (key type 0 for the one key colour).
TEST(QcfxTransparency, RemoverEqualsTheChromaModelOnTheGreenScreen) {
    QC_REQUIRE_TOOL("ffmpeg");
    if (!HaveNumpy())
        GTEST_SKIP() << "numpy is not installed";
    const std::string clip = MakeGreenScreenClip();
    const std::vector<std::vector<std::string>> settings = {
        {},
        {"--set", "AddaptiveAlfa=1", "--set", "BlendValue=300", "--set", "KernelSize=3", "--set",
         "MaxBrightnessThreshold=200"},
        {"--set", "AddaptiveAlfa=1", "--set", "SimilarityValue=40", "--set", "KernelSize=7",
         "--set", "MinBrightnessThreshold=0", "--set", "MinChromaticityUThreshold=0", "--set",
         "MinChromaticityVThreshold=0"},
    };
    constexpr int W = 320, H = 180;
    for (std::size_t n = 0; n < settings.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string project = At("remover.vproj");
        std::vector<std::string> argv{
            Tool("qcfx"), "make",  "--clip", clip,       "--frames",
            "50",         "--out", project,  "--effect", "CBackgroundRemoverEffect2"};
        argv.insert(argv.end(), settings[n].begin(), settings[n].end());
        const auto r = RunCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const int id = ObjectId(r.out), effect = EffectId(r.out);
        const std::string source = Render(project, 20, id, {"--no-effects"});
        const std::string keyed = Render(project, 20, id);
        ASSERT_EQ(source.size(), std::size_t(W) * H * 4);
        ASSERT_EQ(keyed.size(), source.size());
        auto p = Params(project, effect, 20);
        const auto i32 = [&](const char* key) { return std::int32_t(std::lround(p[key])); };
        std::string input;
        Put<std::int32_t>(input, 1);
        Put<std::int32_t>(input, W);
        Put<std::int32_t>(input, H);
        input += source;
        const bool minFlag = i32("MinBrightnessThreshold") > 0 ||
                             i32("MinChromaticityUThreshold") > 0 ||
                             i32("MinChromaticityVThreshold") > 0;
        const bool noMax = i32("MaxBrightnessThreshold") == 255 &&
                           i32("MaxChromaticityUThreshold") == 255 &&
                           i32("MaxChromaticityVThreshold") == 255;
        const float blend = float(p["BlendValue"] / 1000.0);
        for (std::int32_t v :
             {0, i32("AddaptiveAlfa"), blend > 0.0001f ? 1 : 0, minFlag ? 1 : 0, noMax ? 1 : 0,
              i32("KernelSize"), 1, i32("MinBrightnessThreshold"), i32("MinChromaticityUThreshold"),
              i32("MinChromaticityVThreshold"), i32("MaxBrightnessThreshold"),
              i32("MaxChromaticityUThreshold"), i32("MaxChromaticityVThreshold"), 255, 0})
            Put<std::int32_t>(input, v);
        Put<float>(input, float(p["SimilarityValue"]));
        Put<float>(input, blend);
        Put<std::uint32_t>(input, 0x0000FF00u); // green as B, G, R, 0
        const std::string in = At("chroma.in"), out = At("chroma.out");
        std::ofstream(in, std::ios::binary).write(input.data(), std::streamsize(input.size()));
        const auto m = RunCommand(
            {kPython, (qc::test::SourceDir() / "src/pixel/chroma/oracle/chroma_model.py").string(),
             in, out});
        ASSERT_EQ(m.exitCode, 0) << m.err;
        const std::string model = qc::test::ReadFileBytes(out);
        ASSERT_EQ(model.size(), keyed.size());
        int differs = 0;
        for (std::size_t i = 0; i < model.size(); ++i)
            differs += model[i] != keyed[i];
        EXPECT_EQ(differs, 0);
        // The box is keyed; with the defaults the pattern around it is kept.
        const auto alpha = [&](int x, int y) {
            return std::uint8_t(keyed[(std::size_t(y) * W + std::size_t(x)) * 4 + 3]);
        };
        EXPECT_EQ(alpha(160, 90), 0);
        if (n == 0) {
            EXPECT_EQ(alpha(20, 20), 255);
        }
    }
}

// "Apply to source" on an image object: the remover keys the picture the object reads (the
// drawing's green square), before the object places it; the black circle stays.
TEST(QcfxTransparency, RemoverAppliedToAnImageObjectsSource) {
    const std::string dir = At("images");
    const auto f = RunCommand({Tool("qcscene"), "make-fixture", "image", dir});
    ASSERT_EQ(f.exitCode, 0) << f.err;
    const std::string project = At("keyed-image.vproj");
    // Object 5 is the drawing: a green square inset 10 with a black circle, borders cut by 10.
    const auto r = RunCommand({Tool("qcfx"), "make", "--in", dir + "/image.vproj", "--object", "5",
                               "--out", project, "--effect", "CBackgroundRemoverEffect2", "--set",
                               "ApplyEffectToSource=1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string picture = Render(project, 10, 5);
    ASSERT_EQ(picture.size(), std::size_t(160) * 160 * 4);
    const auto alpha = [&](int x, int y) {
        return std::uint8_t(picture[(std::size_t(y) * 160 + std::size_t(x)) * 4 + 3]);
    };
    EXPECT_EQ(alpha(5, 5), 0);
    EXPECT_EQ(alpha(150, 150), 0);
    EXPECT_EQ(alpha(80, 80), 255);
}
