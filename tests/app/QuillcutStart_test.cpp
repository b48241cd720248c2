// The program starts in an empty home, writes its trace into the user's data folder, runs until it
// is asked to close and ends cleanly; a second start finds the first one's trace and no lock left.
// Each run logs its start-up steps in order and its settings object's shut-down.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

fs::path LogsFolder() {
    return qc::test::TestRoot() / "data" / "Tolvane" / "Quillcut" / "Logs";
}

std::string AllTraces() {
    std::string text;
    if (fs::is_directory(LogsFolder()))
        for (const auto& entry : fs::directory_iterator(LogsFolder()))
            if (entry.path().extension() == ".trace")
                text += qc::test::ReadFileBytes(entry.path());
    return text;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(QuillcutStart, StartsLogsAndEnds) {
    ::setenv("QUILLCUT_UNATTENDED", "1", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (std::size_t run = 1; run <= 2; ++run) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::execl(QC_QUILLCUT_PATH, QC_QUILLCUT_PATH, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait until the windows exist, then ask for the orderly close (a request that comes
        // before the main window runs is taken up when it starts).
        for (int i = 0; i < 600 && Count(AllTraces(), "bInitWindows = 1") < run; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 300 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "still running 15 s after SIGTERM\n" << AllTraces();
        }
        ASSERT_TRUE(WIFEXITED(status)) << AllTraces();
        EXPECT_EQ(WEXITSTATUS(status), 0) << AllTraces();
    }
    ASSERT_TRUE(fs::is_directory(LogsFolder()));
    std::vector<std::string> traces;
    for (const auto& entry : fs::directory_iterator(LogsFolder()))
        if (entry.path().extension() == ".trace")
            traces.push_back(qc::test::ReadFileBytes(entry.path()));
    ASSERT_EQ(traces.size(), 2u);
    for (const auto& text : traces) {
        EXPECT_NE(text.find("Init P7 logging system: done"), std::string::npos) << text;
        // The version the start page and the outputs' tags show.
        EXPECT_NE(text.find("Version = 1.0.0.1"), std::string::npos) << text;
        EXPECT_NE(text.find("InstanceAlreadyExists = 0"), std::string::npos) << text;
        EXPECT_NE(text.find("[Main]"), std::string::npos) << text;
        // The start's steps in order, the locale and font data made with the windows, and the
        // settings object's shut-down.
        std::size_t at = 0;
        for (const char* line :
             {"InitProjectManager = 1", "InitGDIObjects = 1", "Initialize = 1",
              "InitGlobalCache = 1", "All inited = 1", "enumerating locales: start",
              "enumerating locales: done", "enumerating fonts: start", "enumerating fonts: done",
              "bInitWindows = 1", "CAppSettings::Done: start", "CAppSettings::Done: done"}) {
            const std::size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n"
                                                << text;
            at = found;
        }
    }
}
