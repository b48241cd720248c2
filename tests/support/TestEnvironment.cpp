/*
 * Gives each test a private directory tree, points the process environment into it, and provides
 * the helpers for running programs and reading or writing files. ResetTestEnvironment drops the
 * previous tree, makes a new one and publishes it through g_root, which TestRoot returns;
 * RemoveTestEnvironment deletes it and clears g_root. TestRoot is therefore empty outside that
 * span. The variables belong to the whole process, so programs started by RunCommand inherit them.
 */
#include "TestEnvironment.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace qc::test {
namespace fs = std::filesystem;

namespace {
fs::path g_root;
fs::path g_base; // TMPDIR as it was when the program started

// Remembers the first answer because ResetTestEnvironment overwrites TMPDIR. Read afresh, it would
// place the second test's root inside the first test's folder, which is deleted by then. An empty
// TMPDIR counts as unset.
const fs::path& BaseTemp() {
    if (g_base.empty()) {
        const char* t = std::getenv("TMPDIR");
        g_base = (t && *t) ? fs::path(t) : fs::path("/tmp");
    }
    return g_base;
}

// create_directories leaves the permissions to the umask, so the mode is set explicitly
// afterwards.
void MakeDir(const fs::path& p, mode_t mode) {
    fs::create_directories(p);
    ::chmod(p.c_str(), mode);
}

void SetEnv(const char* name, const fs::path& value) {
    ::setenv(name, value.c_str(), 1);
}
} // namespace

const fs::path& TestRoot() {
    return g_root;
}

fs::path SourceDir() {
    const char* s = std::getenv("QC_SOURCE_DIR");
    return s ? fs::path(s) : fs::path(QC_SOURCE_DIR_DEFAULT);
}

fs::path BinaryDir() {
    const char* s = std::getenv("QC_BINARY_DIR");
    return s ? fs::path(s) : fs::path(QC_BINARY_DIR_DEFAULT);
}

void ResetTestEnvironment(const std::string& testName) {
    RemoveTestEnvironment();
    std::string pattern = (BaseTemp() / "qc-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer with a
    // terminating null. Afterwards the buffer holds the real folder name.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed: " + std::string(strerror(errno)));
    g_root = fs::path(buf.data());

    MakeDir(g_root / "config", 0700);
    MakeDir(g_root / "etc-xdg", 0755);
    MakeDir(g_root / "data", 0700);
    MakeDir(g_root / "run", 0700);
    MakeDir(g_root / "tmp", 0700);
    MakeDir(g_root / "cache", 0700);

    SetEnv("HOME", g_root);
    SetEnv("XDG_CONFIG_HOME", g_root / "config");
    SetEnv("XDG_CONFIG_DIRS", g_root / "etc-xdg");
    SetEnv("XDG_DATA_HOME", g_root / "data");
    SetEnv("XDG_RUNTIME_DIR", g_root / "run");
    SetEnv("XDG_CACHE_HOME", g_root / "cache");
    SetEnv("TMPDIR", g_root / "tmp");

    // Fonts: the machine's font folders are read, but the cache lives in the build tree (shared by
    // the tests, never the user's) and no user or machine configuration is read.
    fs::path fcCache = BinaryDir() / "test-cache" / "fontconfig";
    std::error_code ec;
    fs::create_directories(fcCache, ec);
    // When the folder cannot be made in the build tree, the cache goes into the test's own root
    // and is lost with it.
    if (ec)
        fcCache = g_root / "cache" / "fontconfig";
    fs::path fontsConf = g_root / "fonts.conf";
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // complete and closed before FONTCONFIG_FILE names it.
    std::ofstream(fontsConf)
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
        << "<fontconfig>\n  <dir>/usr/share/fonts</dir>\n"
        << "  <dir>" << (SourceDir() / "tests" / "fixtures" / "fonts").string()
        << "</dir>\n  <cachedir>" << fcCache.string() << "</cachedir>\n</fontconfig>\n";
    SetEnv("FONTCONFIG_FILE", fontsConf);
    ::setenv("QC_TEST_NAME", testName.c_str(), 1);
}

void RemoveTestEnvironment() {
    if (g_root.empty())
        return;
    const char* keep = std::getenv("QC_KEEP_TEST_DIRS");
    // Only the first character is looked at. A kept folder is still forgotten below, so the next
    // reset makes a new one and leaves it alone. Errors while deleting are dropped and do not fail
    // the test.
    if (!(keep && *keep == '1')) {
        std::error_code ec;
        fs::remove_all(g_root, ec);
    }
    g_root.clear();
}

std::string FindTool(const std::string& name) {
    // A name with a slash is taken as a path and not searched for on PATH.
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::stringstream ss(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        // An empty PATH entry traditionally means the current directory; it is skipped here.
        if (dir.empty())
            continue;
        fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0)
            return p.string();
    }
    return {};
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input) {
    CommandResult result;
    if (argv.empty())
        return result;
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec leaves the child with just the copies that dup2 makes as 0, 1 and 2. If it
    // also kept the write end of its own input, it would never see that input end.
    if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC))
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // posix_spawnp returns the error number instead of setting errno, hence strerror(rc). The
    // parent's remaining pipe ends must be closed on this path too.
    if (rc != 0) {
        ::close(inPipe[1]);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        result.err = "cannot start " + argv[0] + ": " + strerror(rc);
        return result;
    }
    // Feed input and drain both outputs together so neither pipe can fill up and block the child.
    struct sigaction ign {
    }, old{};
    // A child may exit without reading its input; the write then fails with an error instead of
    // SIGPIPE ending the test program. This is done after the spawn because an ignored signal
    // stays ignored in a started program.
    ign.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ign, &old);
    size_t written = 0;
    int inFd = inPipe[1];
    // With nothing to send, the pipe is closed at once so that a child reading its input meets end
    // of file and does not wait.
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    int fds[2] = {outPipe[0], errPipe[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    // Runs until both outputs have reached their end and the input is closed. Finished descriptors
    // are set to -1 and left out of the next poll, so n is between 1 and 3.
    while (open > 0 || inFd >= 0) {
        pollfd p[3];
        int n = 0;
        for (int i = 0; i < 2; ++i)
            if (fds[i] >= 0)
                p[n++] = {fds[i], POLLIN, 0};
        if (inFd >= 0)
            p[n++] = {inFd, POLLOUT, 0};
        if (::poll(p, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int k = 0; k < n; ++k) {
            // Any event counts, not just POLLIN: a closed output may report only a hang-up, and
            // the read below then returns 0 and retires it.
            if (!p[k].revents)
                continue;
            if (p[k].fd == inFd) {
                ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
                if (w > 0)
                    written += size_t(w);
                // Closing after the last byte tells the child its input is complete. A failed
                // write also ends the feeding, while the outputs go on being drained.
                if (w < 0 || written == input.size()) {
                    ::close(inFd);
                    inFd = -1;
                }
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if (p[k].fd != fds[i])
                    continue;
                char chunk[65536];
                ssize_t r = ::read(fds[i], chunk, sizeof chunk);
                if (r > 0) {
                    sinks[i]->append(chunk, size_t(r));
                } else if (r == 0 || errno != EINTR) {
                    ::close(fds[i]);
                    fds[i] = -1;
                    --open;
                }
            }
        }
    }
    ::sigaction(SIGPIPE, &old, nullptr);
    int status = 0;
    // Waiting comes after the draining, since a child blocked on a full output pipe would never
    // exit. An interrupted wait is repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

int DescriptorsOn(const fs::path& file) {
    int n = 0;
    std::error_code ec;
    // Each entry here is a link naming what the descriptor has open, so a file opened twice counts
    // 2. A link that cannot be read yields an empty path and adds nothing.
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code link;
        n += fs::read_symlink(fd.path(), link) == file ? 1 : 0;
    }
    return n;
}

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // Copies the stream buffer unformatted, so zero bytes and line ends come through unchanged.
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole content. The parent folder must already exist, as opening a stream does not
// create it.
void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace qc::test
