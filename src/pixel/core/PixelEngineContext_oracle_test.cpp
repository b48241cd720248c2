#include <gtest/gtest.h>

#include <sched.h>

#include <set>
#include <sstream>

#include "TestEnvironment.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel {
namespace {

// The physical core count equals the distinct (core, socket) pairs lscpu reports for the
// processors this process may run on (a cpuset or taskset can narrow them).
TEST(PixelEngineContextOracle, CoreCountMatchesLscpu) {
    QC_REQUIRE_TOOL("lscpu");
    const test::CommandResult r = test::RunCommand({test::FindTool("lscpu"), "-p=CPU,CORE,SOCKET"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    std::set<std::string> pairs;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        const int cpu = std::stoi(line.substr(0, comma));
        if (cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &allowed))
            pairs.insert(line.substr(comma + 1));
    }
    EXPECT_EQ(GetPhysicalCoreCount(GetPixelEngineContext()), static_cast<int32_t>(pairs.size()));
}

} // namespace
} // namespace qc::pixel
