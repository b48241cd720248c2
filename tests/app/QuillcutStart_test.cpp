// The program starts in an empty home, writes its trace into the user's data folder and ends
// cleanly.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"

namespace fs = std::filesystem;

TEST(QuillcutStart, StartsLogsAndEnds) {
    for (int run = 0; run < 2;
         ++run) { // the second start finds the first one's trace and no lock left
        auto result = qc::test::RunCommand({QC_QUILLCUT_PATH});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
    fs::path logs = qc::test::TestRoot() / "data" / "Tolvane" / "Quillcut" / "Logs";
    ASSERT_TRUE(fs::is_directory(logs));
    std::vector<std::string> traces;
    for (const auto& entry : fs::directory_iterator(logs))
        if (entry.path().extension() == ".trace")
            traces.push_back(qc::test::ReadFileBytes(entry.path()));
    ASSERT_EQ(traces.size(), 2u);
    for (const auto& text : traces) {
        EXPECT_NE(text.find("Init P7 logging system: done"), std::string::npos) << text;
        EXPECT_NE(text.find("Version = 0.1.0.0"), std::string::npos) << text;
        EXPECT_NE(text.find("InstanceAlreadyExists = 0"), std::string::npos) << text;
        EXPECT_NE(text.find("[Main]"), std::string::npos) << text;
    }
}
