// The block layout as an outside dump tool shows it.

#include <gtest/gtest.h>
#include <unistd.h>

#include "TestEnvironment.h"
#include "platform/ipc/SharedChannel.h"

using namespace qc::ipc;

TEST(SharedChannelOracle, XxdShowsHeaderSizeAndTotal) {
    QC_REQUIRE_TOOL("xxd");
    const std::string name = "qc-test-" + std::to_string(::getpid());
    SharedChannelPtr channel(SharedChannel::Create(name, 8, false));
    ASSERT_TRUE(channel);
    auto result = qc::test::RunCommand({"xxd", "-l", "12", "/dev/shm/" + name});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // xxd prints bytes in file order, so the little-endian header size 172 (0xac) shows as ac00
    // 0000, and the 64-bit total 172 + 8 = 180 (0xb4) as b400 0000 0000 0000.
    EXPECT_NE(result.out.find("ac00 0000 b400 0000 0000 0000"), std::string::npos) << result.out;
}
