#pragma once
// Wall time of one run of an outside program (an anchor of the benchmarks), started with an
// argument vector and looked up on PATH.

#include <string>
#include <vector>

#include "MeasuredRun.h"

namespace qc::bench {

// Seconds from start to exit, or -1 when the program does not start or does not exit with 0.
inline double TimedRun(std::vector<std::string> args) {
    const RunResult result = MeasuredRun(std::move(args));
    return result.ok ? result.seconds : -1;
}

} // namespace qc::bench
