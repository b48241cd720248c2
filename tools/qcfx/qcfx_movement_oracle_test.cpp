// Trajectories made by qcfx, read back through the stored project: the object's rectangle along
// its path (qcfx where), the picture drawn there (qcscene render), the stored keys read by the
// independent compound-file decoder and a resave that keeps the file as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "QcfxTestSupport.h"

using namespace qcfxtest;

namespace {

// The name becomes the project's file stem, so callers that need two projects at once pass two
// names. Failures are recorded with EXPECT rather than ASSERT because this function returns a
// value, and googletest's ASSERT macros work only in functions returning void.
std::string MakeTrajectory(const std::string& clip, const std::string& name,
                           const std::string& points) {
    const std::string project = At(name + ".vproj");
    const auto r = RunCommand({Tool("qcfx"), "make", "--clip", clip, "--size", "320x180",
                               "--frames", "125", "--trajectory", points, "--out", project});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The id must be 1 because CentreAt asks for object 1 literally instead of taking an id.
    EXPECT_EQ(ObjectId(r.out), 1) << r.out;
    return project;
}

// The centre of the object's rectangle at frame f.
std::pair<double, double> CentreAt(const std::string& project, int frame) {
    const auto r = RunCommand(
        {Tool("qcfx"), "where", project, "--object", "1", "--at", std::to_string(frame)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The zeros keep the arithmetic below defined when sscanf matches fewer than four numbers; the
    // count check then reports the real cause.
    double l = 0, t = 0, rr = 0, b = 0;
    EXPECT_EQ(std::sscanf(r.out.c_str(), "rect %lf %lf %lf %lf", &l, &t, &rr, &b), 4) << r.out;
    // A trajectory here may move the rectangle but not stretch it, so the width stays that of the
    // 320 px project at whatever frame is asked for.
    EXPECT_DOUBLE_EQ(rr - l, 320);
    return {(l + rr) / 2, (t + b) / 2};
}

} // namespace

// Checks positions only, through qcfx where, so no picture is drawn. Each case writes a project,
// reads it back and compares the centre at one frame.
TEST(QcfxMovementOracle, ObjectFollowsItsTrajectoryThroughTheStoredProject) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    // clang-format off
    struct Case { const char* points; int frame; double x, y; };
    // A point reads x,y@frame, then optional fields: mode, delay and a flag. Rows 1 and 2: halfway
    // at frame 10, then held at the last point. Rows 3 and 4: a delay of 2 from frame 10 starts
    // the move at 12, so frame 14 is 2/8 of 100, or 25, and frame 11 is still 0. Rows 5 and 6:
    // with the flag 0 the inner frames 3 and 7 do not count, and 30 units spread over 30 frames.
    // Row 7: mode 1 stays put. Row 8: mode 2 has jumped to the next point once its delay of 5 is
    // over.
    const Case cases[] = {
        {"0,0@0;100,0@20",                           10, 50, 0},
        {"0,0@0;100,0@20",                           30, 100, 0},
        {"0,0@10:0:2;100,0@20",                      14, 25, 0},
        {"0,0@10:0:2;100,0@20",                      11, 0, 0},
        {"0,0@0;10,0@3:0:0:0;20,0@7:0:0:0;30,0@30", 10, 10, 0},
        {"0,0@0;10,0@3:0:0:0;20,0@7:0:0:0;30,0@30", 25, 25, 0},
        {"0,0@0:1;100,50@20",                        10, 0, 0},
        {"0,0@0:2:5;100,50@20",                      6, 100, 50},
    };
    // clang-format on
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own file, so a failing case can be inspected without a
        // later one having overwritten it.
        const std::string project = MakeTrajectory(clip, "track" + std::to_string(n++), c.points);
        const auto [x, y] = CentreAt(project, c.frame);
        EXPECT_NEAR(x, c.x, 1e-9) << c.points << " at " << c.frame;
        EXPECT_NEAR(y, c.y, 1e-9) << c.points << " at " << c.frame;
    }
}

TEST(QcfxMovementOracle, RenderedFrameShowsThePictureAtItsRectangle) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    // The centre runs from (160, 90) to (260, 90): at frame 10 the picture sits 50 px right.
    const std::string project = MakeTrajectory(clip, "render", "160,90@0;260,90@20");
    // The reference has the same size, length and clip and also carries a trajectory, but one
    // whose two points coincide. Position is then the only thing that can differ between the two
    // renders.
    const std::string still = MakeTrajectory(clip, "still", "160,90@0;160,90@20");
    // Both renders use frame 10, since testsrc2 changes from frame to frame and a shift could not
    // be told from a change of content otherwise.
    const std::string moved = Render(project, 10, -1);
    const std::string reference = Render(still, 10, -1);
    ASSERT_EQ(moved.size(), std::size_t(320 * 180 * 4));
    ASSERT_EQ(reference.size(), moved.size());
    int same = 0, checked = 0;
    // The grid starts at x = 60, ten pixels inside the shifted picture's left edge at 50, so the
    // lookup at x - 50 stays at 10 or more. 23 rows by 50 columns give 1150 samples.
    for (int y = 10; y < 170; y += 7)
        for (int x = 60; x < 310; x += 5) {
            const std::size_t at = (std::size_t(y) * 320 + x) * 4;
            const std::size_t from = (std::size_t(y) * 320 + (x - 50)) * 4;
            ++checked;
            // Three bytes are compared, the colour channels of a pixel; the fourth, alpha, is left
            // out.
            same += moved.compare(at, 3, reference, from, 3) == 0;
        }
    // Of 1150 samples at least 1093 must match, as the integer threshold is 1092. Up to 57 may
    // differ without failing the test.
    EXPECT_GT(same, checked * 95 / 100) << same << " of " << checked;
    // Left of the shifted picture nothing of the clip is drawn.
    const std::size_t left = (std::size_t(90) * 320 + 20) * 4;
    // Pixel (20, 90) lies inside the unmoved clip but left of x = 50, so equal colours here would
    // mean the picture had been stretched or drawn twice rather than moved.
    EXPECT_NE(moved.compare(left, 3, reference, left, 3), 0);
}

TEST(QcfxMovementOracle, StoredKeysAndResave) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    // The points cover different stored fields: the first has mode 4 and a delay of 3, the second
    // the flag 0, the third only a position and a frame.
    const std::string project = MakeTrajectory(clip, "keys", "0,0@0:4:3;10,0@5:0:0:0;100,0@20");
    const std::string again = At("keys2.vproj");
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    const auto d1 = RunCommand({Tool("qcstore"), "dump", project});
    const auto d2 = RunCommand({Tool("qcstore"), "dump", again});
    ASSERT_EQ(d1.exitCode, 0) << d1.err;
    EXPECT_EQ(WithoutTimeStamps(d1.out), WithoutTimeStamps(d2.out));
    // Exact equality of the doubles is intended: both projects should hold the same stored numbers
    // and so give the same result.
    EXPECT_EQ(CentreAt(again, 10), CentreAt(project, 10));

    // The resave checks come first so that they still run where olefile is missing; only the look
    // at single keys is skipped.
    if (RunCommand({kPython, "-c", "import olefile"}).exitCode != 0)
        GTEST_SKIP() << "python3-olefile is not installed";
    const auto dump = RunCommand(
        {kPython, (qc::test::SourceDir() / "tools/qcstore/oledump.py").string(), project});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::string& out = dump.out;
    // The trajectory's section (outside a tracking scene: no tracking keys), then the points'.
    std::vector<std::size_t> sections;
    // Cuts the dump at each occurrence of this format id. Section 0 is the trajectory and sections
    // 1 to 3 are its points in order.
    for (std::size_t at = out.find("57EEB338"); at != std::string::npos;
         at = out.find("57EEB338", at + 1))
        sections.push_back(at);
    // One trajectory plus three points. This has to be an ASSERT, as the code below indexes up to
    // sections[3].
    ASSERT_EQ(sections.size(), 4u) << out;
    EXPECT_EQ(out.find("TrackingPos"), std::string::npos);
    EXPECT_EQ(out.find("MoveMapInfoSize"), std::string::npos);
    // A section's text ends where the next begins, so a key found in it belongs to that point and
    // not to a neighbour.
    const std::string first = out.substr(sections[1], sections[2] - sections[1]);
    EXPECT_NE(first.find("DelayDuration"), std::string::npos) << first;
    EXPECT_EQ(first.find("Mode (0x0003) = 4"), std::string::npos) << first; // the default
    const std::string second = out.substr(sections[2], sections[3] - sections[2]);
    EXPECT_NE(second.find("TrackStartPoint"), std::string::npos) << second;
    EXPECT_EQ(second.find("\"CP\""), std::string::npos) << second;
}

namespace {

// A project whose object follows a movement map of those points (at 25 map points a second in a
// 25 fps project); the id of the map effect.
int MakeMoveMap(const std::string& clip, const std::string& project, const std::string& points) {
    const auto r = RunCommand({Tool("qcfx"), "make", "--clip", clip, "--size", "320x180",
                               "--frames", "125", "--move-map", points, "--out", project});
    // A failed run is recorded here, and the caller's check of the returned id then stops the
    // test.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The id follows the word "map " in the tool's output; skipping 4 characters lands on its
    // first digit. Output without that word gives -1, which callers reject with ASSERT_GT.
    const auto at = r.out.find("map ");
    return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 4));
}

} // namespace

TEST(QcfxMovementOracle, ObjectFollowsItsMovementMapThroughTheStoredProject) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string clip = MakeClip("opaque");
    const std::string project = At("map.vproj");
    // The third point is untracked: the map puts it on the line between its neighbours.
    const int map = MakeMoveMap(clip, project, "0,0;10,0;20,4:2;30,10;50,20@25");
    ASSERT_GT(map, 0);
    // The map's first point keeps the object at its centre (160, 90); one point a frame.
    struct Case {
        int frame;
        double x, y;
    };
    // The expected centre is (160, 90) plus the map point minus the first map point. Frame 2 is
    // the untracked one: its own y of 4 is ignored and the middle of (10, 0) and (30, 10) is (20,
    // 5), hence (180, 95). Frame 40 is past the last point and keeps its place, (210, 110).
    for (const Case& c : {Case{0, 160, 90}, Case{1, 170, 90}, Case{2, 180, 95}, Case{3, 190, 100},
                          Case{4, 210, 110}, Case{40, 210, 110}}) {
        const auto [x, y] = CentreAt(project, c.frame);
        EXPECT_NEAR(x, c.x, 1e-9) << c.frame;
        EXPECT_NEAR(y, c.y, 1e-9) << c.frame;
    }
    // The untracked point becomes a hidden interval of the converted trajectory.
    const auto r = RunCommand({Tool("qcfx"), "convert-map", project, "--object",
                               std::to_string(map), "--curve", "-1", "--hide-lost"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The five map points all survive, the hidden interval starts at index 2 and has length 1, and
    // the first point is written in project coordinates, 160 90 instead of 0 0.
    EXPECT_NE(r.out.find("counts 5 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("hidden 2 1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("point 160 90\n"), std::string::npos) << r.out;
}

// The same path goes to the tool as a map and to a Python script as a table; the script then
// judges the tool's simplified points for several tolerances.
TEST(QcfxMovementOracle, SimplifiedMapPointsFollowTheNumpyModel) {
    QC_REQUIRE_TOOL("ffmpeg");
    if (RunCommand({kPython, "-c", "import numpy"}).exitCode != 0)
        GTEST_SKIP() << "python3-numpy is not installed";
    const std::string clip = MakeClip("opaque");
    // A wandering path whose speed changes: 80 tracked points.
    std::string points, table;
    // Up to i = 40 x advances by about 2 per point, afterwards by about 3.5, with sines on top.
    // The extra term is 0 at i = 40, so the speed changes there without a jump in position.
    for (int i = 0; i < 80; ++i) {
        const double x = 2.0 * i + 6 * std::sin(i * 0.21) + (i > 40 ? 1.5 * (i - 40) : 0);
        const double y = 30 * std::sin(i * 0.07) + 3 * std::cos(i * 0.9);
        char entry[64];
        // Both texts are printed with the same six decimals, so the model works from exactly the
        // numbers the tool parses, not from the unrounded doubles.
        std::snprintf(entry, sizeof entry, "%.6f,%.6f;", x, y);
        points += entry;
        std::snprintf(entry, sizeof entry, "%.6f %.6f\n", x, y);
        table += entry;
    }
    const std::string project = At("wander.vproj");
    // The list ends in a semicolon before "@25", unlike the shorter map in the test above, so this
    // call relies on the tool accepting a trailing separator.
    const int map = MakeMoveMap(clip, project, points + "@25");
    ASSERT_GT(map, 0);
    const std::string mapFile = At("wander.txt");
    {
        // The file is closed before the script runs; otherwise buffered rows could be missing when
        // it reads the table.
        std::FILE* f = std::fopen(mapFile.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(table.c_str(), f);
        std::fclose(f);
    }
    // The tolerances run from nearly exact to coarse on one stored map, so each conversion starts
    // from the same points.
    for (const char* tolerance : {"0.05", "1", "3.5", "12"}) {
        const auto r = RunCommand({Tool("qcfx"), "convert-map", project, "--object",
                                   std::to_string(map), "--curve", "-1", "--tolerance", tolerance});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string converted = At("wander.out");
        std::FILE* f = std::fopen(converted.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(r.out.c_str(), f);
        std::fclose(f);
        const auto check =
            RunCommand({kPython, (qc::test::SourceDir() / "tools/qcfx/movemap_oracle.py").string(),
                        mapFile, converted, tolerance});
        EXPECT_EQ(check.exitCode, 0) << tolerance << ": " << check.out << check.err;
        // The exact text is checked along with the exit code, so a script that ends early without
        // reaching a verdict does not pass.
        EXPECT_EQ(check.out, "ok\n") << tolerance;
    }
}
