// The telemetry fixture judged by outside readers: the widget's speed and elevation series are
// the values gpxpy reads from ride.gpx, the bound text prints Python's formatting of them in km/h,
// the widget's picture is its background colour over the whole frame, the text's picture has ink
// that changes with the value, and a resaved project dumps the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// Runs the built qcscene program as a child process and lets two inline Python scripts judge the
// files it leaves. The test makes the fixture, picks the ids of the widget and its text out of
// printed output, saves both series and the texts for the first script, renders three pictures for
// the second, and last compares dumps before and after a resave. Later steps read files that
// earlier ones wrote to the same folder, so their order matters. A script reports a mismatch
// through sys.exit with a message, which gives a nonzero status and puts the message on stderr.
std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools" / "qcscene" / "qcscene").string();
}

constexpr const char* kPython = "/usr/bin/python3";

// argv: gpx, speed series, elevation series, texts ("frame\ttext" at frames 25k).
const char* kSeries = R"PY(
import sys, gpxpy
with open(sys.argv[1]) as f:
    pts = gpxpy.parse(f).tracks[0].segments[0].points
t0 = pts[0].time.timestamp()
# A point without a time has no place on the time line.
timed = [p for p in pts if p.time is not None]
times = [round((p.time.timestamp() - t0) * 1000) for p in timed]
speeds = [float(p.extensions[0].text) for p in pts]
def read(path):
    with open(path) as f:
        return [tuple(float(x) for x in line.split("\t")) for line in f if line.strip()]
for name, path, want in (("speed", sys.argv[2], speeds),
                         ("elevation", sys.argv[3], [p.elevation for p in pts])):
    got = read(path)
    want = [v for p, v in zip(pts, want) if p.time is not None]
    if len(got) != len(want):
        sys.exit(f"{name}: {len(got)} samples, gpxpy {len(want)}")
    for i, ((t, v), tw, vw) in enumerate(zip(got, times, want)):
        if abs(t - tw) > 1e-9 or abs(v - vw) > 1e-9:
            sys.exit(f"{name} {i}: {t} {v} vs {tw} {vw}")
with open(sys.argv[4]) as f:
    texts = dict(line.rstrip("\n").split("\t") for line in f if line.strip())
for k, v in enumerate(speeds):
    if pts[k].time is None:
        continue
    want = "%0.1f" % (v * 3.6)
    if texts.get(str(25 * k)) != want:
        sys.exit(f"frame {25 * k}: {texts.get(str(25 * k))!r} vs {want!r}")
print("same")
)PY";

// Arguments are the widget's picture, then the text's at an early and at a late frame. The fixture
// sets the brush to 0x403020 with red in the low byte, hence 0x20, 0x30, 0x40 here. The text
// pictures are widened to int so that their difference cannot wrap around in 8 bits.
const char* kPictures = R"PY(
import sys, numpy as np
from PIL import Image
bg = np.asarray(Image.open(sys.argv[1]).convert("RGBA"))
if bg.shape[:2] != (240, 320):
    sys.exit(f"widget picture {bg.shape}")
# The widget's picture holds its text (40..280 x 80..160); everywhere else the background.
outside = np.ones(bg.shape[:2], bool)
outside[80:160, 40:280] = False
if not (bg[outside] == np.array([0x20, 0x30, 0x40, 255], dtype=np.uint8)).all():
    sys.exit("widget picture is not its background colour outside the text")
a = np.asarray(Image.open(sys.argv[2]).convert("RGBA")).astype(int)
b = np.asarray(Image.open(sys.argv[3]).convert("RGBA")).astype(int)
if (a[..., 3] > 128).sum() < 50:
    sys.exit("the text has no ink")
if a.shape != b.shape or np.abs(a - b).sum() == 0:
    sys.exit("the text's picture does not change with the value")
print("same")
)PY";

TEST(TelemetryFixture, SeriesTextsAndPicturesAgreeWithOutsideReaders) {
    QC_REQUIRE_TOOL(kPython);
    if (RunCommand({kPython, "-c", "import gpxpy, numpy, PIL"}).exitCode != 0)
        GTEST_SKIP() << "python3-gpxpy, numpy or PIL not installed";
    const std::filesystem::path dir = qc::test::TestRoot() / "telemetry";
    const auto made = RunCommand({Qcscene(), "make-fixture", "telemetry", dir.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::smatch m;
    // The widget's id is the number printed before "43 Speed". The match points into made.out, so
    // the id is copied out as a string before m is used again below.
    ASSERT_TRUE(std::regex_search(made.out, m, std::regex("(\\d+) 43 Speed"))) << made.out;
    const std::string control = m[1].str();
    const std::string project = (dir / "telemetry.vproj").string();
    // The text is the widget's child.
    const auto dumped = RunCommand({Qcscene(), "dump", project});
    // Takes the first child of the first object; the failure message is cut to 2000 characters of
    // the dump.
    ASSERT_TRUE(std::regex_search(dumped.out, m, std::regex("Object0/Effect0/  ObjectID = (\\d+)")))
        << dumped.out.substr(0, 2000);
    const std::string text = m[1].str();

    // Returns the path of the saved file. It uses EXPECT because ASSERT needs a function returning
    // void, so after a failed command the output is still written and the test goes on.
    auto save = [&](const std::vector<std::string>& command, const char* file) {
        const auto r = RunCommand(command);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        qc::test::WriteFileBytes(dir / file, r.out);
        return (dir / file).string();
    };
    const std::string speed = save(
        {Qcscene(), "telemetry-series", "--project", project, "--object", control, "--metric", "0"},
        "speed.txt");
    const std::string elevation = save(
        {Qcscene(), "telemetry-series", "--project", project, "--object", control, "--metric", "1"},
        "elevation.txt");
    // The ride spans 59 s at 25 fps, 59 * 25 + 1 = 1476 frames, so the last is 1475. The script
    // looks at frame 25k for point k and passes over point 30, which has no time.
    const std::string texts = save({Qcscene(), "telemetry-text", "--project", project, "--object",
                                    text, "--frames", "0..1475"},
                                   "texts.txt");
    const auto series =
        RunCommand({kPython, "-c", kSeries, (dir / "ride.gpx").string(), speed, elevation, texts});
    EXPECT_EQ(series.exitCode, 0) << series.err << series.out;

    // Frame 25 is point 1, at 5.25 m/s or "18.9" km/h, and frame 1475 is point 59, at 8.45 m/s or
    // "30.4". The two text pictures therefore have to differ.
    for (auto [id, frame, file] : {std::tuple{control, "25", "widget.png"},
                                   {text, "25", "text25.png"},
                                   {text, "1475", "text1475.png"}}) {
        const auto r = RunCommand({Qcscene(), "render", "--project", project, "--frame", frame,
                                   "--picture", id, "--out", (dir / file).string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const auto pictures =
        RunCommand({kPython, "-c", kPictures, (dir / "widget.png").string(),
                    (dir / "text25.png").string(), (dir / "text1475.png").string()});
    EXPECT_EQ(pictures.exitCode, 0) << pictures.err << pictures.out;

    const std::string again = (dir / "again.vproj").string();
    ASSERT_EQ(RunCommand({Qcscene(), "resave", project, again}).exitCode, 0);
    const auto first = RunCommand({Qcscene(), "dump", project});
    const auto second = RunCommand({Qcscene(), "dump", again});
    // Comparing inside EXPECT_TRUE keeps a failure to this short message, where EXPECT_EQ would
    // print both dumps.
    EXPECT_TRUE(first.out == second.out) << "the resaved project dumps otherwise";
    // Two empty or cut-off dumps would also be equal, so these checks require that the dump really
    // holds resource and range data.
    EXPECT_NE(first.out.find("ResourceUID"), std::string::npos);
    EXPECT_NE(first.out.find("Ranges"), std::string::npos);
}

} // namespace
