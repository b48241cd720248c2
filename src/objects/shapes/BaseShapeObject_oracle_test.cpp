// The shape section as the independent property-set decoder prints it: keys in table order, and a
// save, load and save again writes the same section.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "objects/shapes/ShapeTestDoubles.h"

namespace {

using namespace qc::shapetest;
using qc::test::RunCommand;

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value; a
// failed save is therefore reported and the path still returned. The file holds the object only
// after the commit.
std::string Save(CBaseShapeObject& o, const std::string& name) {
    const std::string path = (qc::test::TestRoot() / name).string();
    CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
    EXPECT_TRUE(o.Save(root, nullptr));
    EXPECT_TRUE(root.Commit());
    return path;
}

// Reads the file with a separate Python script rather than the project's own reader, so a mistake
// shared by writer and reader cannot hide. On failure the script's error output appears in the
// test message.
std::string Dump(const std::string& path) {
    const auto dump = RunCommand({"/usr/bin/python3",
                                  (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
                                  path, "{CB08FBF9-B0F3-4B93-820E-1FD6753D74F1}"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
}

// Property names in the order the decoder lists them.
std::vector<std::string> Names(const std::string& dump) {
    std::vector<std::string> names;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        // Only lines indented by two spaces describe properties; rfind with position 0 tests just
        // the start of the line. The second word of such a line is the name.
        if (line.rfind("  ", 0) != 0) {
            continue;
        }
        std::istringstream fields(line);
        std::string id;
        std::string name;
        fields >> id >> name;
        names.push_back(name);
    }
    return names;
}

TEST(BaseShapeObjectOracle, SectionListsKeysInTableOrderAndSurvivesARoundTrip) {
    QC_REQUIRE_TOOL("python3");
    CTestRectangleShape shape;
    // Moved off its default of 1 so that the key is written at all. PointGradient and
    // InvertPenColors stay at their defaults and are therefore absent from the expected list.
    shape.GetShapeSettings().ShowRect = 0;
    shape.GetShapeSettings().GradientMode = 2;
    shape.GetShapeSettings().AbsOffsetX2 = 123.25;
    // The stop is added behind the one at 10000, so it must appear as index 2 despite its lower
    // position. Its colour exceeds the int32 range and so checks the signed round trip.
    shape.GetColorStops().push_back({2500, 0xFF336699u, 0});
    const std::string first = Dump(Save(shape, "first.obj"));

    const std::vector<std::string> expected = {
        "ShowRect",          "LineWidth",          "Transparency",      "ShapeColor",
        "FillBackground",    "BackgroundColor",    "BackgroundAlfa",    "BackgroundColor2",
        "BackgroundAlfa2",   "BackgroundColor3",   "BackgroundAlfa3",   "GradientColorsCount",
        "GradientColor0",    "GradientColorPos0",  "GradientColorSrc0", "GradientColor1",
        "GradientColorPos1", "GradientColorSrc1",  "GradientColor2",    "GradientColorPos2",
        "GradientColorSrc2", "GradientAlfasCount", "GradientAlfa0",     "GradientAlfaPos0",
        "GradientAlfaSrc0",  "GradientAlfa1",      "GradientAlfaPos1",  "GradientAlfaSrc1",
        "InvertColors",      "GradientType",       "GradientMode",      "UseRelativeCoordinates",
        "AbsOffset_X1",      "AbsOffset_Y1",       "AbsOffset_X2",      "AbsOffset_Y2",
        "RelativeOffset_X1", "RelativeOffset_Y1",  "RelativeOffset_X2", "RelativeOffset_Y2",
        "GradientOffset",    "AspectScaling",      "Scale_X",           "Scale_Y",
        "PatternModeX",      "PatternModeY",       "PatternOffsetX",    "PatternOffsetY",
        "PatternID",         "UseAntiAliasing"};
    EXPECT_EQ(Names(first), expected);
    // 123.25 has an exact binary form, so the printed text is not subject to rounding.
    EXPECT_NE(first.find("123.25"), std::string::npos);

    CTestRectangleShape loaded;
    {
        // The inner block destroys the reader before the second save starts.
        CStorageReader root =
            CStorageReader::OpenFileStorage((qc::test::TestRoot() / "first.obj").string(), false);
        ASSERT_TRUE(loaded.Load(root, nullptr));
    }
    // Compares the whole dumps, so values count as well as names and their order.
    EXPECT_EQ(Dump(Save(loaded, "second.obj")), first);
}

} // namespace
