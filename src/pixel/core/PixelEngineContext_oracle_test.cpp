#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "TestEnvironment.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel {
namespace {

// The physical core count equals the distinct (core, socket) pairs lscpu reports.
TEST(PixelEngineContextOracle, CoreCountMatchesLscpu) {
    QC_REQUIRE_TOOL("lscpu");
    const test::CommandResult r = test::RunCommand({test::FindTool("lscpu"), "-p=CORE,SOCKET"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> pairs;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            pairs.insert(line);
    EXPECT_EQ(GetPhysicalCoreCount(GetPixelEngineContext()), static_cast<int32_t>(pairs.size()));
}

} // namespace
} // namespace qc::pixel
