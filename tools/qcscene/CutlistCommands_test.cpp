// The cut list through qcscene: a zone collapses to one mark and times map both ways.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {
std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}
} // namespace

TEST(QcsceneCutlist, PrintsTheZonesMarksAndMappings) {
    // Cutting 2 to 4 from a 10 second clip leaves 8. Displayed time 2 lies on the mark and maps to
    // the zone's far end, 4, while source time 3 lies inside the zone and falls back to 2.
    auto r = qc::test::RunCommand(
        {Qcscene(), "cutlist", "--clip", "10", "--zone", "2,4", "--d2s", "2", "--s2d", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "displayed duration 8\n"
                     "zone 0 start 2 length 2\n"
                     "mark 0 zone 0 displayed 2 start 2 length 2\n"
                     "clip 0 duration 10 deleted 2\n"
                     "DisplayToSource(2) = 4\n"
                     "SourceToDisplay(3) = 2\n");

    // An empty zone is well-formed input that the model refuses, so the exit code is 1, not the 2
    // of the malformed command lines below.
    r = qc::test::RunCommand({Qcscene(), "cutlist", "--clip", "10", "--zone", "3,3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
    for (auto bad : std::vector<std::vector<std::string>>{{"--zone", "1,2"},
                                                          {"--clip", "nan"},
                                                          {"--clip", "10", "--zone", "1"},
                                                          {"--clip", "10", "--d2s"},
                                                          {"--clip", "-1"}}) {
        // The program and command name go in front, so bad[2] is the case's own first argument.
        bad.insert(bad.begin(), {Qcscene(), "cutlist"});
        EXPECT_EQ(qc::test::RunCommand(bad).exitCode, 2) << bad[2];
    }
}
