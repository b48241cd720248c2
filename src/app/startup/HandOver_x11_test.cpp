// The second instance of the real program against a stand-in first instance (a Python script that
// holds the product lock, publishes the hand-over block and answers on the hand-over socket).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace qc::app {
namespace {

namespace fs = std::filesystem;

// Joins the contents of all entries directly in the log folder, in whatever order the directory
// gives them, so callers can only search for substrings. A missing folder gives empty text, which
// would also satisfy a check that something is absent.
std::string ReadLogs() {
    std::string text;
    const char* data = std::getenv("XDG_DATA_HOME");
    const fs::path logs = fs::path(data ? data : "") / "Tolvane/Quillcut/Logs";
    if (fs::is_directory(logs))
        for (const auto& entry : fs::directory_iterator(logs))
            text += test::ReadFileBytes(entry.path());
    return text;
}

// Each case runs the Python script, which starts the program; what the script prints shows the
// records received, and the program's log shows which message box came up.
TEST(HandOver, SecondInstanceAgainstAStandInFirstInstance) {
    if (test::FindTool("python3").empty())
        GTEST_SKIP() << "python3 not installed";
    ::setenv("QUILLCUT_UNATTENDED", "1", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string fake =
        (test::SourceDir() / "src/app/startup/testdata/handover_fake.py").string();
    const std::string program = (test::BinaryDir() / "src/app/quillcut").string();
    // Boxes are logged with the caption before the text, the reverse of the order ShowError takes
    // them.
    const std::string single =
        "Message: Application already launched: Only a single instance of application can run. "
        "Close the executed application and try again.";
    struct Case {
        const char* what;
        std::string mode, replies;
        std::vector<std::string> args;
        // Compared as text, so the spacing must match what the script prints, with a space after
        // each comma.
        std::string records; // the JSON list the stand-in received
        std::string message; // empty: no message
    };
    // Reply "3" lets the loop go on, "1" is the busy answer and "close" reads as reply 0. Busy and
    // "close" therefore leave one record from two arguments. "b.VPROJ" pins that the extension's
    // case is ignored. In the last two rows "a.vproj" is a valid project, yet nothing is sent
    // because no live process id is found.
    const Case cases[] = {
        {"two projects opened",
         "listen",
         "3",
         {"a.vproj", "b.VPROJ"},
         R"(["a.vproj", "b.VPROJ"])",
         ""},
        {"busy stops after one",
         "listen",
         "1",
         {"a.vproj", "b.vproj"},
         R"(["a.vproj"])",
         "Message: Operation has been cancelled: Project can't be opened, so application is "
         "busy."},
        {"no reply",
         "listen",
         "close",
         {"a.vproj", "b.vproj"},
         R"(["a.vproj"])",
         "Message: Error: The application does not have permission to send a message."},
        {"only projects are sent", "listen", "3", {"a.txt", "b.vproj"}, R"(["b.vproj"])", ""},
        {"no arguments", "listen", "3", {}, "[]", single},
        {"only other files", "listen", "3", {"a.txt"}, "[]", single},
        {"not UTF-8 is refused", "listen", "3", {"\xff.vproj", "c.vproj"}, R"(["c.vproj"])", ""},
        {"lock held, no channel yet", "nochannel", "3", {"a.vproj"}, "[]", single},
        {"channel of a dead process", "deadpid", "3", {"a.vproj"}, "[]", single},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The checks below search the whole log, so a message left by an earlier case would fail
        // one that expects none.
        test::ResetTestEnvironment(c.what);
        ::setenv("QUILLCUT_UNATTENDED", "1", 1);
        std::vector<std::string> argv = {"python3", fake, c.mode, c.replies, program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const test::CommandResult result = test::RunCommand(argv);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find("\"exit\": 0"), std::string::npos) << result.out;
        // The closing brace pins the list as the last member of the printed object.
        EXPECT_NE(result.out.find("\"records\": " + c.records + "}"), std::string::npos)
            << result.out;
        const std::string log = ReadLogs();
        // Shows that the program took the second-instance path, even in cases where no message is
        // expected.
        EXPECT_NE(log.find("InstanceAlreadyExists = 1"), std::string::npos);
        if (c.message.empty())
            EXPECT_EQ(log.find("Message: "), std::string::npos) << log;
        else
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
}

} // namespace
} // namespace qc::app
