// The key search at a frame through qcscene: key frames round half away from zero.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {
std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}
} // namespace

TEST(QcsceneKeyOps, FindsTheKeyAtOrAfterAFrame) {
    // Keys at 0, 0.5 and 1 over 101 frames stand on frames 0, 51 (50.5 rounds up) and 101.
    const std::pair<const char*, const char*> cases[] = {{"50", "1\n"},        {"51", "1 exact\n"},
                                                         {"101", "2 exact\n"}, {"102", "-1\n"},
                                                         {"0", "0 exact\n"},   {"-3", "0\n"}};
    for (const auto& [frame, expected] : cases) {
        auto r = qc::test::RunCommand({Qcscene(), "keyops", "find", "--keys", "0,0.5,1",
                                       "--duration", "101", "--frame", frame});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, expected) << frame;
    }
    // Duration 0: every key stands on frame 0.
    auto r = qc::test::RunCommand(
        {Qcscene(), "keyops", "find", "--keys", "0,1", "--duration", "0", "--frame", "0"});
    EXPECT_EQ(r.out, "0 exact\n");
    for (auto bad : std::vector<std::vector<std::string>>{
             {"find", "--keys", "0,nan,1", "--duration", "10", "--frame", "1"},
             {"find", "--keys", "0,0.7,0.5", "--duration", "10", "--frame", "1"},
             {"find", "--keys", "0,1", "--duration", "10"},
             {"lookup", "--keys", "0,1", "--duration", "10", "--frame", "1"},
             {"find", "--keys", "0,1", "--duration", "ten", "--frame", "1"}}) {
        bad.insert(bad.begin(), {Qcscene(), "keyops"});
        EXPECT_EQ(qc::test::RunCommand(bad).exitCode, 2) << bad[3];
    }
}
