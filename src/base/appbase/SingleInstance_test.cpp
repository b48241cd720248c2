// The product lock across processes: a second instance sees the first, the lock ends with the
// holder's process (also when it is killed), and programs the holder starts do not inherit it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "TestEnvironment.h"

extern char** environ;

namespace {
struct Holder {
    pid_t pid = -1;
    int in = -1, out = -1;
    std::string firstLine;
};

Holder StartHolder(const std::string& mode, const std::string& mutex) {
    Holder h;
    int inPipe[2], outPipe[2];
    if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC))
        return h;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    std::string exe = QC_APPBASE_HELPER;
    char* args[] = {exe.data(), const_cast<char*>(mode.c_str()), const_cast<char*>(mutex.c_str()),
                    nullptr};
    ::posix_spawn(&h.pid, exe.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    h.in = inPipe[1];
    h.out = outPipe[0];
    char c;
    while (::read(h.out, &c, 1) == 1 && c != '\n')
        h.firstLine += c;
    return h;
}

std::string Instance(const std::string& mutex) {
    auto r = qc::test::RunCommand({QC_APPBASE_HELPER, "instance", mutex});
    return r.out;
}

// Pids of /proc/locks entries on the file's inode.
std::set<pid_t> LockHolders(const std::string& path) {
    struct stat st {};
    std::set<pid_t> pids;
    if (::stat(path.c_str(), &st) != 0)
        return pids;
    std::ifstream in("/proc/locks");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string id, kind, mode, access, pid, device;
        ss >> id >> kind;
        if (kind == "->")
            ss >> kind; // a waiting entry
        ss >> mode >> access >> pid >> device;
        unsigned maj = 0, min = 0;
        unsigned long long ino = 0;
        if (std::sscanf(device.c_str(), "%x:%x:%llu", &maj, &min, &ino) != 3)
            continue;
        if (ino == st.st_ino && makedev(maj, min) == st.st_dev)
            pids.insert(pid_t(std::stol(pid)));
    }
    return pids;
}
} // namespace

TEST(SingleInstance, SecondSeesTheFirstAndAKilledHolderFreesTheLock) {
    const std::string mutex = "QuillcutTest-" + std::to_string(::getpid());
    Holder first = StartHolder("hold-spawn", mutex);
    ASSERT_GT(first.pid, 0);
    int child = 0, exists = -1;
    ASSERT_EQ(std::sscanf(first.firstLine.c_str(), "exists=%d child=%d", &exists, &child), 2)
        << first.firstLine;
    EXPECT_EQ(exists, 0);

    // Only the holder is listed, not the program it started.
    const std::string lockFile =
        (qc::test::TestRoot() / "run" / "Tolvane-Quillcut" / (mutex + ".lock")).string();
    EXPECT_EQ(LockHolders(lockFile), std::set<pid_t>{first.pid});

    EXPECT_EQ(Instance(mutex), "exists=1\n");

    ::kill(first.pid, SIGKILL);
    ::waitpid(first.pid, nullptr, 0);
    EXPECT_EQ(::kill(child, 0), 0) << "the started program still runs";
    EXPECT_EQ(Instance(mutex), "exists=0\n"); // the child does not hold the lock
    ::kill(child, SIGKILL);
    ::close(first.in);
    ::close(first.out);
}

TEST(SingleInstance, LockEndsWithAnOrderlyExit) {
    const std::string mutex = "QuillcutTest-" + std::to_string(::getpid());
    Holder first = StartHolder("hold", mutex);
    ASSERT_EQ(first.firstLine, "exists=0");
    EXPECT_EQ(Instance(mutex), "exists=1\n");
    ::close(first.in); // the holder ends
    ::waitpid(first.pid, nullptr, 0);
    ::close(first.out);
    EXPECT_EQ(Instance(mutex), "exists=0\n");
}
