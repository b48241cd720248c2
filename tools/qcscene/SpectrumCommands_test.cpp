// qcscene spectrum-bands: the analyser's band values over ffmpeg-made blocks equal a numpy model
// written from its steps, across windows, measures, weights, distributions and smoothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// Tests the two spectrum commands from outside, through the files and JSON they produce. The band
// tests make sound with ffmpeg, run the analyser on it and let a Python script check the JSON
// against the same settings. The render tests read the raw picture back and either count its
// pixels or pass it to a small numpy model. The tests use fixed file names under the test root and
// overwrite them from case to case, so a picture that is needed later must be copied first.
const char* const kPython = "/usr/bin/python3";

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}
std::string Work(const std::string& name) {
    return (qc::test::TestRoot() / name).string();
}

// Writes one stereo file of 16-bit little-endian samples without a header, as spectrum-bands reads
// it. It returns void because ASSERT_EQ needs that, and a failed assertion leaves only this
// helper, not the test that called it.
void Make(const std::vector<std::string>& lavfi, const std::string& out) {
    std::vector<std::string> cmd{"ffmpeg", "-v", "error", "-y"};
    for (const auto& in : lavfi) {
        cmd.push_back("-f");
        cmd.push_back("lavfi");
        cmd.push_back("-i");
        cmd.push_back(in);
    }
    // Two sources are merged so that each becomes a channel of its own, which lets a test tell the
    // channels apart. A single source is converted to two channels instead.
    if (lavfi.size() > 1) {
        cmd.push_back("-filter_complex");
        cmd.push_back("amerge=inputs=2");
    } else {
        cmd.push_back("-ac");
        cmd.push_back("2");
    }
    cmd.insert(cmd.end(), {"-f", "s16le", Work(out)});
    ASSERT_EQ(RunCommand(cmd).exitCode, 0) << out;
}

TEST(QcsceneSpectrumBands, BandValuesEqualTheModel) {
    QC_REQUIRE_TOOL("ffmpeg");
    QC_REQUIRE_TOOL(kPython);
    Make({"sine=frequency=1000:sample_rate=44100:duration=1"}, "sine.raw");
    Make({"anoisesrc=d=1:c=pink:r=44100:a=0.5:seed=7"}, "noise.raw");
    // The channels carry different tones, 440 Hz and 3000 Hz, so picking the wrong channel or
    // mixing by mistake shows in the bands.
    Make({"sine=f=440:r=22050:d=1", "sine=f=3000:r=22050:d=1"}, "two.raw");
    // rate fft bands window length peak magnitude bin-w band-w distribution max-freq
    // acceleration step channel frames pcm
    const char* cases[][16] = {
        {"44100", "1024", "16", "4", "0", "0", "0", "0", "0", "lin", "0", "0", "1", "-1", "3",
         "sine.raw"},
        {"44100", "1024", "16", "1", "700", "1", "1", "1", "1", "lin", "0", "0", "1", "0", "3",
         "sine.raw"},
        {"44100", "2048", "32", "3", "0", "0", "2", "3", "3", "human", "0", "1", "0.1", "-1", "5",
         "sine.raw"},
        {"44100", "1024", "64", "4", "0", "1", "0", "0", "4", "lin", "88200", "2", "0.25", "-1",
         "8", "noise.raw"},
        {"44100", "2048", "32", "0", "0", "0", "0", "0", "1", "human", "0", "2", "0.3", "-1", "4",
         "noise.raw"},
        {"44100", "2048", "32", "0", "0", "1", "0", "0", "1", "human", "22050", "0", "1", "-1", "2",
         "noise.raw"},
        {"44100", "256", "128", "0", "0", "0", "0", "0", "0", "lin", "0", "0", "1", "-1", "20",
         "noise.raw"},
        {"22050", "4096", "40", "2", "3000", "0", "3", "1", "1", "human", "0", "1", "0.05", "1",
         "2", "two.raw"},
        {"22050", "512", "20", "5", "0", "0", "1", "0", "0", "lin", "22050", "0", "1", "-1", "6",
         "two.raw"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> cmd{Qcscene(),
                                     "spectrum-bands",
                                     "--rate",
                                     c[0],
                                     "--channels",
                                     "2",
                                     "--fft",
                                     c[1],
                                     "--bands",
                                     c[2],
                                     "--window",
                                     c[3],
                                     "--window-length",
                                     c[4],
                                     "--peak-method",
                                     c[5],
                                     "--magnitude-mode",
                                     c[6],
                                     "--bin-weighting",
                                     c[7],
                                     "--band-weighting",
                                     c[8],
                                     "--max-freq",
                                     c[10],
                                     "--acceleration",
                                     c[11],
                                     "--step",
                                     c[12],
                                     "--frames",
                                     c[14],
                                     "--pcm",
                                     Work(c[15])};
        // The command accepts no name for the linear layout, so "lin" is expressed by leaving the
        // option out. The model further down does get the word.
        if (std::string(c[9]) == "human")
            cmd.insert(cmd.end(), {"--distribution", "human"});
        // -1 stands for the mix and is the command's default, so the option is given only to pick
        // a channel.
        if (std::string(c[13]) != "-1")
            cmd.insert(cmd.end(), {"--channel", c[13]});
        auto run = RunCommand(cmd);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before the model opens it.
        std::ofstream(Work("bands.json")) << run.out;
        // The closing brace is part of the search, so the count must be exactly 0: after the first
        // frame no further buffer may be allocated.
        EXPECT_NE(run.out.find("\"allocations_after_first\": 0}"), std::string::npos);
        std::vector<std::string> model{
            kPython,
            (qc::test::SourceDir() / "tools/qcscene/spectrum_oracle.py").string(),
            Work("bands.json"),
            Work(c[15]),
            c[0],
            "2"};
        // Passes columns 1 to 14 in table order. The rate in column 0 and the sound file in column
        // 15 are already in the list, so a new column has to keep these limits and the script in
        // step.
        for (int i = 1; i < 15; ++i)
            model.push_back(c[i]);
        auto oracle = RunCommand(model);
        EXPECT_EQ(oracle.exitCode, 0)
            << c[1] << "/" << c[2] << "/" << c[9] << ": " << oracle.out << oracle.err;
    }
}

TEST(QcsceneSpectrumBands, BadConfigurationsFail) {
    // 4096 zero bytes are 2048 mono samples, since the channel count defaults to 1.
    std::ofstream(Work("zero.raw")) << std::string(4096, '\0');
    // The first two pairs have an FFT size that must be refused, the last two a band count that
    // must be: none at all, and 33 for 64 points. Status 1 shows that the analyser refused them,
    // as a usage error would give 2.
    for (auto [fft, bands] : {std::pair{"1000", "8"}, std::pair{"262144", "8"},
                              std::pair{"64", "0"}, std::pair{"64", "33"}}) {
        auto run = RunCommand({Qcscene(), "spectrum-bands", "--fft", fft, "--bands", bands, "--pcm",
                               Work("zero.raw")});
        EXPECT_EQ(run.exitCode, 1) << fft << " " << bands << run.out;
    }
    // A block shorter than N frames: no frame.
    auto shortBlock = RunCommand(
        {Qcscene(), "spectrum-bands", "--fft", "4096", "--bands", "8", "--pcm", Work("zero.raw")});
    // One block needs 4096 samples and the file has 2048, so nothing is processed. That counts as
    // success with an empty list.
    EXPECT_EQ(shortBlock.exitCode, 0);
    EXPECT_NE(shortBlock.out.find("{\"frames\": []"), std::string::npos) << shortBlock.out;
}

// The picture spectrum-render writes: rows top to bottom, B, G, R, A.
struct Raw {
    int w, h;
    std::vector<unsigned char> px;
    bool Lit(int x, int y) const { // y counted from the bottom
        // The rows are stored from the top, so y is turned over: with a height of 50, y = 0 reads
        // row 49. Alpha is left out because an opaque black background has it set as well.
        const unsigned char* p = px.data() + (std::size_t(h - 1 - y) * w + x) * 4;
        return p[0] || p[1] || p[2];
    }
    // Coverage of a white drawing on black: green / 255.
    double Cover(int x, int y) const {
        // The + 1 selects green. The result is a true coverage only for white on black, where an
        // edge pixel half covered reads about 0.5.
        return px[(std::size_t(h - 1 - y) * w + x) * 4 + 1] / 255.0;
    }
};

// Runs spectrum-render and reads the picture back. The pixels start as zeros, so a missing or
// short file reads as black. Each call overwrites render.bgra.
Raw Render(const std::vector<std::string>& extra, int w, int h) {
    std::vector<std::string> cmd{Qcscene(),  "spectrum-render", "--width", std::to_string(w),
                                 "--height", std::to_string(h), "--out",   Work("render.bgra")};
    cmd.insert(cmd.end(), extra.begin(), extra.end());
    auto run = RunCommand(cmd);
    // EXPECT is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(Work("render.bgra"), std::ios::binary);
    Raw r{w, h, std::vector<unsigned char>(std::size_t(w) * h * 4)};
    in.read(reinterpret_cast<char*>(r.px.data()), std::streamsize(r.px.size()));
    return r;
}

TEST(QcsceneSpectrumRender, BarWidthsAndHeights) {
    struct Case {
        const char* settings;
        int width;
    };
    // 160 pixels for 8 bands give each band 20. A negative width is a percentage of that, so -70
    // means 14 pixels; a positive one is in pixels; and 0 fills the band less the margin on both
    // sides, 20 - 2 * 2 = 16.
    for (const Case c : {Case{"{\"bar_width\": -70}", 14}, Case{"{\"bar_width\": 5}", 5},
                         Case{"{\"bar_width\": 0, \"margin\": 2}", 16}}) {
        const Raw r = Render({"--type", "1", "--bands", "8", "--values", "10,20,30,40,5,0,50,25",
                              "--settings", c.settings},
                             160, 50);
        const int values[] = {10, 20, 30, 40, 5, 0, 50, 25};
        for (int b = 0; b < 8; ++b) {
            // Counted up the column in the middle of the band, which even the 5 pixel bar covers.
            // At one pixel per unit the count equals the value.
            int lit = 0;
            // Sums the coverage along the bottom row instead of counting pixels, so a bar with
            // partly covered edges still adds up to its exact width. Band 5 has the value 0 and
            // must leave the row black.
            double wide = 0;
            for (int y = 0; y < 50; ++y)
                lit += r.Lit(b * 20 + 10, y);
            for (int x = b * 20; x < b * 20 + 20; ++x)
                wide += r.Cover(x, 0);
            EXPECT_EQ(lit, values[b]) << c.settings << " band " << b;
            EXPECT_NEAR(wide, values[b] ? c.width : 0, 0.02) << c.settings << " band " << b;
        }
    }
    // NaN values draw as 0.
    const Raw nan = Render({"--type", "1", "--bands", "2", "--values", "nan,10"}, 20, 20);
    // Two bands on 20 pixels get 10 each, so column 5 is the middle of the NaN band.
    for (int y = 0; y < 20; ++y)
        EXPECT_FALSE(nan.Lit(5, y)) << y;
}

TEST(QcsceneSpectrumRender, BlurIsABoxFilterOfTheLineWithTheSharpLineOnTop) {
    QC_REQUIRE_TOOL(kPython);
    // Mask m with the anchor at index m / 2, edges repeated, the mean rounded to nearest: within
    // one step of what the renderer wrote. Where the sharp line covered a pixel fully, the border
    // colour (when opaque) replaces the blur; where it did not touch, the blur stays.
    const char* model = R"(
import sys
import numpy as np
m, border, start = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
def bgra(c):
    return np.array([(c >> 16) & 255, (c >> 8) & 255, c & 255, c >> 24])
line = np.fromfile(sys.argv[1], dtype=np.uint8).reshape(50, 60, 4).astype(np.float64)
got = np.fromfile(sys.argv[2], dtype=np.uint8).reshape(50, 60, 4).astype(np.int64)
a = m // 2
pad = np.pad(line, ((a, m - 1 - a), (a, m - 1 - a), (0, 0)), mode="edge")
acc = np.zeros_like(line)
for dy in range(m):
    for dx in range(m):
        acc += pad[dy:dy + 50, dx:dx + 60]
want = np.floor(acc / (m * m) + 0.5).astype(np.int64)
background = line[0, 0]
untouched = (line == background).all(axis=2)
diff = np.abs(want - got)[untouched].max()
bad = 0
if border >> 24 == 255:
    full = (line == bgra(start)).all(axis=2)
    bad = int((got[full] != bgra(border)).any(axis=1).sum()) + int(full.sum() == 0)
    print("full", int(full.sum()), "not the border colour", bad)
print("largest difference", diff, "lit", int((~untouched).sum()))
sys.exit(0 if diff <= 1 and bad == 0 and (~untouched).sum() > 0 else 1)
)";
    struct Case {
        const char* settings;
        const char* mask;
        const char* border;
    };
    for (const Case& c : std::vector<Case>{
             // Three colours, no border colour: the blurred trail alone.
             {"{\"start\": 4278190335, \"middle\": 4278255360, \"end\": 4294901760, "
              "\"value_a\": 3}",
              "4", "0"},
             // One colour, an opaque white border line over a 3 x 3 blur; a thick flat line so
             // that the band at row 25 is fully covered.
             {"{\"start\": 4278190335, \"value_a\": 9, \"value_b\": 4294967295, "
              "\"mask\": 3}",
              "3", "4294967295"},
         }) {
        // The position of the values matters: args[5] is replaced below for the case without a
        // border.
        std::vector<std::string> args{"--type",     "4",        "--bands",
                                      "6",          "--values", "25,25,25,25,25,25",
                                      "--settings", c.settings};
        // Uneven values make the line slope, so the blur is tested in both directions. The border
        // case keeps the flat line, since it needs pixels that the line covers fully.
        if (std::string(c.border) == "0")
            args[5] = "5,30,12,44,20,8";
        Render(args, 60, 50);
        // The next Render writes to the same file name, so the blurred picture has to be put aside
        // first.
        std::filesystem::copy_file(Work("render.bgra"), Work("blurred.bgra"),
                                   std::filesystem::copy_options::overwrite_existing);
        // Everything else stays the same, so the second picture is the sharp line from which the
        // model works out the blur.
        args.insert(args.end(), {"--unblurred", "1"});
        Render(args, 60, 50);
        // The sharp line comes first and the blurred picture second. The last argument is the
        // start colour, 0xFF0000FF, an opaque red with red in the low byte; the model uses it to
        // find fully covered pixels.
        auto oracle = RunCommand({kPython, "-c", model, Work("render.bgra"), Work("blurred.bgra"),
                                  c.mask, c.border, "4278190335"});
        EXPECT_EQ(oracle.exitCode, 0) << c.settings << "\n" << oracle.out << oracle.err;
    }
}

} // namespace
