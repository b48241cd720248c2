#pragma once
// One run of an outside program (an anchor or a process of our own), started with an argument
// vector and looked up on PATH: its wall time, CPU time and peak resident memory, optionally
// pinned to a set of CPUs that its threads and children inherit.

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace qc::bench {

struct RunOptions {
    // The CPUs the program runs on (empty: those of the caller).
    std::vector<int> cpus;
    // Where its standard output goes (empty: the caller's).
    std::string stdoutPath;
};

struct RunResult {
    bool ok = false; // started and exited with 0
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the program and the children it waited for
    long maxRssKiB = 0;    // wait4's ru_maxrss
};

inline RunResult MeasuredRun(std::vector<std::string> args, const RunOptions& options = {}) {
    RunResult result;
    if (args.empty())
        return result;
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : options.cpus)
        CPU_SET(cpu, &set);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return result;
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (!options.cpus.empty() && sched_setaffinity(0, sizeof set, &set) != 0)
            _exit(127);
        if (!options.stdoutPath.empty()) {
            const int fd = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0)
                _exit(127);
            close(fd);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return result;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.maxRssKiB = usage.ru_maxrss;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

} // namespace qc::bench
