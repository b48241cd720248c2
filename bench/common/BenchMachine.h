#pragma once
// What the benchmarks read of the machine and the clock: the load average printed beside each
// figure, a CPU list as given on the command line or as the process was given them, and the
// seconds since a moment.

#include <sched.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qc::bench {

inline std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// "0-3,6" -> 0 1 2 3 6; empty on a bad list.
inline std::vector<int> ParseCpus(std::string_view text) {
    std::vector<int> cpus;
    std::stringstream list{std::string(text)};
    std::string item;
    while (std::getline(list, item, ',')) {
        const auto dash = item.find('-');
        const int from = std::atoi(item.substr(0, dash).c_str());
        const int to = dash == std::string::npos ? from : std::atoi(item.substr(dash + 1).c_str());
        if (item.empty() || from < 0 || to < from)
            return {};
        for (int c = from; c <= to; ++c)
            cpus.push_back(c);
    }
    return cpus;
}

// The last `most` CPUs of those this process may run on (its affinity, as taskset or a cpuset set
// it), in increasing order; all of them when it has fewer. Empty when the affinity cannot be read.
inline std::vector<int> AffinityCpus(std::size_t most) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return cpus;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && cpus.size() < most; --cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.insert(cpus.begin(), cpu);
    return cpus;
}

// "0,2,5": a CPU list as taskset takes it.
inline std::string CpuList(const std::vector<int>& cpus) {
    std::string text;
    for (int c : cpus)
        text += (text.empty() ? "" : ",") + std::to_string(c);
    return text;
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace qc::bench
