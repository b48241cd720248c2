// The log files as grep reads them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "base/appbase/ApplicationBase.h"
#include "base/fsutil/Paths.h"
#include "base/fsutil/ShellFolders.h"
#include "platform/win/Text.h"

namespace fs = std::filesystem;
using qc::base::CApplicationBase;

namespace {
// The process id gives test processes that run at the same time different lock names, so neither
// finds the other holding its product lock.
std::string MutexName() {
    return "QuillcutTest-" + std::to_string(::getpid());
}
fs::path QuillcutData() {
    return qc::test::TestRoot() / "data" / "Tolvane" / "Quillcut";
}
// The %s receives the logs folder through text::Format before InitP7Log sees the text.
const char* kConfig =
    "/P7.Dir=%s P7.On=0 /P7.Sink=FileBin /P7.Pool=32768 /P7.Files=5 /P7.Roll=50mb";
} // namespace

TEST(ApplicationBaseOracle, GrepFindsTheTraceStartLine) {
    QC_REQUIRE_TOOL("grep");
    CApplicationBase app(MutexName(), "Quillcut");
    const std::string logs = (QuillcutData() / "Logs").string() + "/";
    ASSERT_EQ(app.InitP7Log(qc::text::Format(kConfig, logs.c_str()), FALSE), TRUE);
    std::vector<std::string> files;
    qc::fsutil::FindFilesByMask(logs, "*.trace", files);
    ASSERT_EQ(files.size(), 1u);
    // With -F the pattern "[Main]" is plain text, not a bracket expression. The count of 1 means
    // one matching line, found while app is still alive, so the start line must reach the file
    // before the trace is closed.
    for (const char* pattern :
         {"Init P7 logging system: done", "[Main]", "CApplicationBase::InitP7Log"}) {
        auto r = qc::test::RunCommand({"grep", "-c", "-F", pattern, files[0]});
        EXPECT_EQ(r.out, "1\n") << pattern;
    }
}

TEST(ApplicationBaseOracle, GrepMatchesThePlainLogsFirstLine) {
    QC_REQUIRE_TOOL("grep");
    fs::create_directories(QuillcutData());
    // A regular file takes the place of the Logs folder, so InitP7Log returns FALSE and the plain
    // log is tested alone.
    qc::test::WriteFileBytes(QuillcutData() / "Logs", "not a folder");
    CApplicationBase app(MutexName(), "Quillcut");
    const std::string logs = (QuillcutData() / "Logs").string() + "/";
    EXPECT_EQ(app.InitP7Log(qc::text::Format(kConfig, logs.c_str()), FALSE), FALSE);
    ASSERT_EQ(app.InitLogging("Tolvane\\Quillcut"), TRUE);
    const std::string log = (QuillcutData() / "Quillcut.log").string();
    // grep splits lines at \n only, so the \r of the line end stays in the line and the pattern
    // must name it before $.
    auto r = qc::test::RunCommand(
        {"grep", "-c", "-P", R"(^\(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\): Init logging system: done\r$)",
         log});
    EXPECT_EQ(r.out, "1\n") << r.err;
}
