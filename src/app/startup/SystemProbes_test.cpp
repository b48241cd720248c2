#include "app/startup/SystemProbes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"

namespace qc::app {
namespace {

// Standard error of the process, caught in a file while it lives.
class StderrCatcher {
public:
    explicit StderrCatcher(std::string path) : m_path(std::move(path)) {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCatcher() { Release(); }
    std::string Release() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        return test::ReadFileBytes(m_path);
    }

private:
    std::string m_path;
    int m_saved = -1;
};

// On a machine without a sound device ALSA printed its errors on the terminal at every start.
// ALSA is asked for a card that no machine has, so the probe meets the same refusal everywhere:
// the refusal goes to the log, the terminal stays quiet and the dummy driver takes over with one
// warning.
TEST(SystemProbes, AudioWithoutADeviceFallsBackQuietlyToTheDummyDriver) {
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("AUDIODEV", "hw:97,0", 1);
    test::LogCapture log;
    StderrCatcher catcher((test::TestRoot() / "stderr.txt").string());
    const std::uint32_t result = ProbeAudioOutput();
    const std::string printed = catcher.Release();
    ::unsetenv("AUDIODEV");
    ::unsetenv("SDL_AUDIODRIVER");

    EXPECT_EQ(printed, "");
    EXPECT_EQ(result, 0u);
    int warnings = 0;
    for (const auto& e : log.Entries())
        if (e.level >= log::Warning)
            ++warnings;
    EXPECT_EQ(warnings, 1) << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Has("sound goes to the dummy driver")) << ::testing::PrintToString(log.Lines());
    EXPECT_TRUE(log.Has("ALSA")) << ::testing::PrintToString(log.Lines());
}

} // namespace
} // namespace qc::app
