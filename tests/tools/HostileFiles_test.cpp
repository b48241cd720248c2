// Every tool that reads a file named on its command line refuses a folder, a FIFO (which a plain
// open waits on for ever), /dev/zero (which never ends) and a sparse file past the format's cap:
// a message that names the file and the reason, and a non-zero exit. A tool that hangs is stopped
// by timeout(1) and fails the case instead of the whole run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OddFiles.h"
#include "TestEnvironment.h"

namespace {

std::string Tool(const std::string& name) {
    return (qc::test::BinaryDir() / "tools" / name / name).string();
}

struct Reader {
    std::string tool;
    std::vector<std::string> args; // "{}" stands for the file
    std::string extension;
    std::uint64_t pastCap;
};

TEST(ToolsHostileFiles, EveryReaderRefusesSpecialAndOversizedFiles) {
    QC_REQUIRE_TOOL("timeout");
    const std::uint64_t kPast64GiB = (std::uint64_t(64) << 30) + 1;
    const std::vector<Reader> readers = {
        {"qcutil", {"lut", "{}"}, ".cube", (std::uint64_t(256) << 20) + 1},
        {"qcutil", {"md5", "{}"}, "", (std::uint64_t(4) << 30) + 1},
        {"qcutil", {"xmp-read", "{}"}, ".xmp", (std::uint64_t(128) << 20) + 1},
        {"qcutil", {"xmp-write", "{}"}, ".json", (std::uint64_t(16) << 20) + 1},
        {"qcutil", {"audio-sync", "{}", "{}"}, ".wav", kPast64GiB},
        {"qcstore", {"dump", "{}"}, ".cfb", kPast64GiB},
        {"qcscene", {"dump", "{}"}, ".cfb", kPast64GiB},
        {"qccompose",
         {"--target", "4x4", "--layer", "{}", "--dump"},
         ".png",
         (std::uint64_t(512) << 20) + 1},
    };
    for (const Reader& r : readers) {
        for (const auto& f : qc::test::MakeOddFiles(r.pastCap, r.extension)) {
            std::vector<std::string> argv = {"timeout", "20", Tool(r.tool)};
            for (const std::string& a : r.args)
                argv.push_back(a == "{}" ? f.path : a);
            SCOPED_TRACE(r.tool + " " + r.args[0] + " " + f.label);
            const auto run = qc::test::RunCommand(argv);
            EXPECT_NE(run.exitCode, 124) << "still reading when stopped";
            EXPECT_NE(run.exitCode, 0);
            EXPECT_NE(run.err.find(f.path + ": "), std::string::npos) << run.err;
            const char* reason = f.label == "past-cap" ? ", more than the " : "not a regular file";
            EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        }
        std::filesystem::remove_all(qc::test::TestRoot() / "special");
    }
}

// A damaged file whose sub-storage cannot be opened (a stored name the name rules refuse) is
// dumped with the failure reported, where qcscene used to list the failed storage and crash.
TEST(ToolsHostileFiles, DumpsReportASubStorageThatCannotBeOpened) {
    const std::string path = (qc::test::TestRoot() / "badname.cfb").string();
    const auto made = qc::test::RunCommand({Tool("qcstore"), "make-sample", path});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string list = qc::test::RunCommand({Tool("qcstore"), "dump", path}).out;
    const std::size_t slash = list.find("/\n");
    ASSERT_NE(slash, std::string::npos) << "the sample holds no storage";
    const std::size_t start = list.rfind('\n', slash) + 1;
    std::string name = list.substr(start, slash - start);
    std::u16string name16(name.begin(), name.end());
    std::string bytes = qc::test::ReadFileBytes(path);
    const std::string stored(reinterpret_cast<const char*>(name16.data()), name16.size() * 2);
    const std::size_t at = bytes.find(stored);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = '!'; // a character the name rules refuse
    qc::test::WriteFileBytes(path, bytes);
    name[0] = '!';
    for (const std::string tool : {"qcstore", "qcscene"}) {
        const auto run = qc::test::RunCommand({Tool(tool), "dump", path});
        EXPECT_EQ(run.exitCode, 1) << tool << run.err;
        EXPECT_NE(run.out.find(name + "/\t<error 0x800300FC>"), std::string::npos)
            << tool << run.out;
    }
}

} // namespace
