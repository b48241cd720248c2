// The plain log is UTF-8 as an outside converter reads it.

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/log/Logging.h"
#include "platform/win/Log.h"

// Converting from UTF-8 to UTF-8 makes iconv decode every byte, and it fails on an invalid
// sequence. Exit code 0 together with output equal to the input therefore shows that the whole
// file is well-formed.
TEST(LoggingOracle, CyrillicPlainLogPassesIconvUnchanged) {
    QC_REQUIRE_TOOL("iconv");
    auto path = qc::test::TestRoot() / "Quillcut.log";
    ASSERT_TRUE(qc::logging::StartPlainLog(path.string()));
    QC_LOG_INFO("Проект «Лето» сохранён: %s", "Видео.mp4");
    qc::logging::CloseLogging();
    std::string bytes = qc::test::ReadFileBytes(path);
    ASSERT_NE(bytes.find("Проект «Лето» сохранён: Видео.mp4\r\n"), std::string::npos);
    auto result = qc::test::RunCommand({"iconv", "-f", "UTF-8", "-t", "UTF-8", path.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, bytes);
}
