#pragma once
// What the benchmarks read of the machine and the clock: the load average printed beside each
// figure, a CPU list as given on the command line, and the seconds since a moment.

#include <chrono>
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

inline double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace qc::bench
