// qctimeline place: a drag played on a scene description, as the timeline does it.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

// The test runs the built tool as a separate process, so exit codes and printed text are all it
// can check.
std::string Qctimeline() {
    return (qc::test::BinaryDir() / "tools" / "qctimeline" / "qctimeline").string();
}

} // namespace

// A covers frames 0 to 100 and B is dragged to 88. Plain placement pushes B to 100, where A ends;
// with --overlap it stays at 88 and the shared 100 - 88 = 12 frames become the mix on both sides.
// In the resize, the end of C stays at 250 + 100 = 350, so a left edge at 192 gives length 158,
// and the 8 frames before the end of P at 200 become the mix.
TEST(QctimelinePlace, PrintsWhereTheClipsAndMixesEndUp) {
    struct Case {
        const char* name;
        const char* scene;
        std::vector<std::string> options;
        std::string want;
    };
    const char* ab = R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 100},
                                                {"id": "B", "start": 300, "duration": 100}]}]})";
    const Case cases[] = {
        {"general placement",
         ab,
         {"--object", "B", "--to", "88"},
         "  A position=0 length=100 mixIn=0 mixOut=0\n"
         "  B position=100 length=100 mixIn=0 mixOut=0\nchanged=0\n"},
        {"mix by overlap",
         ab,
         {"--object", "B", "--to", "88", "--overlap"},
         "  A position=0 length=100 mixIn=0 mixOut=12\n"
         "  B position=88 length=100 mixIn=12 mixOut=0\nchanged=0\n"},
        {"Alt resize into the previous clip",
         R"({"layers": [{"objects": [{"id": "P", "start": 0, "duration": 200},
                                     {"id": "C", "start": 250, "duration": 100}]}]})",
         {"--object", "C", "--to", "192", "--mode", "left", "--alt"},
         "  P position=0 length=200 mixIn=0 mixOut=8\n"
         "  C position=192 length=158 mixIn=8 mixOut=0\nchanged=1\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case a scene file of its own.
        const auto scene = qc::test::TestRoot() / ("scene" + std::to_string(++n) + ".json");
        qc::test::WriteFileBytes(scene, c.scene);
        std::vector<std::string> argv = {Qctimeline(), "place", scene.string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        auto r = qc::test::RunCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "row Layer 1\n" + c.want);
    }
    // Without --to the command line is incomplete, which is exit code 2.
    auto bad = qc::test::RunCommand({Qctimeline(), "place", "x.json", "--object", "B"});
    EXPECT_EQ(bad.exitCode, 2);
}
