// Undo and redo over stored scenes: the dumps of the saved scenes before an edit and after its
// undo, and after the edit and after its redo, are the same.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {
std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}
std::string Dump(const std::string& file) {
    const auto r = qc::test::RunCommand({Qcscene(), "dump", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}
} // namespace

TEST(QcsceneUndo, UndoAndRedoGiveBackTheStoredScenes) {
    for (const char* mode : {"full", "partial"}) {
        const auto dir = qc::test::TestRoot() / mode;
        std::filesystem::create_directories(dir);
        std::vector<std::string> command{Qcscene(), "undo-roundtrip", "--dir", dir.string()};
        if (std::string(mode) == "partial")
            command.push_back("--partial");
        const auto r = qc::test::RunCommand(command);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string before = Dump((dir / "before.scn").string());
        const std::string edited = Dump((dir / "edited.scn").string());
        EXPECT_NE(before, edited) << mode;
        EXPECT_NE(before.find("Intro"), std::string::npos) << before;
        EXPECT_EQ(Dump((dir / "undone.scn").string()), before) << mode;
        EXPECT_EQ(Dump((dir / "redone.scn").string()), edited) << mode;
    }
}
