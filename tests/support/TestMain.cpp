// The main of every test program: a fresh home for each test, and the display rule for window
// tests.

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "TestEnvironment.h"

namespace {

class FreshHomeListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override {
        qc::test::ResetTestEnvironment(std::string(info.test_suite_name()) + "." + info.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { qc::test::RemoveTestEnvironment(); }
};

#ifdef QC_TEST_LABEL_x11
// Tests that need a display: without one they fail under CI and are skipped with a notice
// elsewhere.
class DisplayEnvironment : public ::testing::Environment {
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            return;
        const char* ci = std::getenv("CI");
        if (ci && std::strcmp(ci, "true") == 0) {
            FAIL() << "no display: window tests need xvfb-run (install xvfb)";
        }
        GTEST_SKIP() << "no display: window tests skipped (install xvfb to run them)";
    }
};
#endif

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomeListener);
#ifdef QC_TEST_LABEL_x11
    ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);
#endif
    return RUN_ALL_TESTS();
}
