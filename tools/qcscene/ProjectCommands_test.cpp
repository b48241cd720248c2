// qcscene's project commands: a new project file as olefile, libgsf and the independent
// property-set decoder read it, and the backup a second save leaves.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

const char* const kPython = "/usr/bin/python3";

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}
std::string QcstoreScript(const char* name) {
    return (qc::test::SourceDir() / "tools/qcstore" / name).string();
}

// One saved file goes through four readers: olefile, gsf, the property dumper and qcscene itself.
// Each run's exit code is asserted first, since its output means nothing after a failure.
TEST(QcsceneProject, NewProjectPassesIndependentReaders) {
    QC_REQUIRE_TOOL(kPython);
    QC_REQUIRE_TOOL("gsf");
    const std::string x = (qc::test::TestRoot() / "new.vproj").string();
    auto saved = RunCommand({Qcscene(), "project-save", x});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;

    auto ole = RunCommand({kPython, "-c",
                           "import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
                           "print(sorted(e[0] for e in o.listdir()), o.sectorsize)",
                           x});
    ASSERT_EQ(ole.exitCode, 0) << ole.err;
    // The names are printed sorted, so this text also proves that no other top-level name lies
    // between the two.
    EXPECT_NE(ole.out.find("'ObjectLibrary', 'Scene0'"), std::string::npos) << ole.out;
    // The sector size is printed after the list; 4096 bytes is the sector size of a version 4
    // compound file.
    EXPECT_NE(ole.out.find(" 4096"), std::string::npos) << ole.out;

    auto gsf = RunCommand({"gsf", "list", x});
    ASSERT_EQ(gsf.exitCode, 0) << gsf.err;
    EXPECT_NE(gsf.out.find(" Scene0\n"), std::string::npos) << gsf.out;
    EXPECT_NE(gsf.out.find(" ObjectLibrary\n"), std::string::npos) << gsf.out;

    auto props = RunCommand(
        {kPython, QcstoreScript("propsetdump.py"), x, "{BB419701-82F8-419C-BD16-C3873FD951E0}"});
    ASSERT_EQ(props.exitCode, 0) << props.err;
    // The dumper prints the property type before the value: 0x0003 is a signed 32-bit integer,
    // hence the negative number, and 0x001F is a wide string.
    EXPECT_NE(props.out.find(" signature 0x0003 -196554425\n"), std::string::npos) << props.out;
    EXPECT_NE(props.out.find(" IsComplete 0x0003 1\n"), std::string::npos);
    EXPECT_NE(props.out.find(" AppVersion 0x001F '10,2,3,680'\n"), std::string::npos);
    // These two names must be absent from a new project, so the search has to fail.
    EXPECT_EQ(props.out.find("IncludeMarkers"), std::string::npos);
    EXPECT_EQ(props.out.find("SaveMeta"), std::string::npos);

    auto opened = RunCommand({Qcscene(), "project-open", x});
    ASSERT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_NE(opened.out.find("IsComplete=1\n"), std::string::npos) << opened.out;
    EXPECT_NE(opened.out.find("scenes=1\n"), std::string::npos) << opened.out;
}

TEST(QcsceneProject, RecordStreamsAndBackup) {
    QC_REQUIRE_TOOL(kPython);
    const std::string x = (qc::test::TestRoot() / "records.vproj").string();
    auto saved = RunCommand({Qcscene(), "project-save", x, "--record-streams", "--backup"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    auto dump = RunCommand({kPython, QcstoreScript("oledump.py"), x});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // A reverse search from position 0 can match only at the very start, so the dump must begin
    // with this name and a tab.
    EXPECT_EQ(dump.out.rfind("59amn41b15d401iaea332g7m5i2d\t", 0), 0u) << dump.out;
    EXPECT_NE(dump.out.find("IsComplete (0x0003) = 1"), std::string::npos) << dump.out;
    // The backup must be a readable project in its own right, not just an existing file.
    EXPECT_EQ(RunCommand({Qcscene(), "project-open", x + ".bak"}).exitCode, 0);

    const std::string bad = (qc::test::TestRoot() / "bad.vproj").string();
    // An unreadable file gives exit code 1, while a missing OUT gives 2, the code for wrong usage.
    qc::test::WriteFileBytes(bad, "not a project");
    EXPECT_EQ(RunCommand({Qcscene(), "project-open", bad}).exitCode, 1);
    EXPECT_EQ(RunCommand({Qcscene(), "project-save"}).exitCode, 2);
}

} // namespace
