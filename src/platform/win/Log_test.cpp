/*
 * Checks that log statements reach an installed sink with their level, message and shortened
 * function name, and that a statement without a sink is dropped. The first test drives the QC_LOG
 * macros and reads back what the capture holds; the second calls FunctionName directly on fixed
 * signatures.
 */
#include "platform/win/Log.h"

#include <gtest/gtest.h>

#include <string>

#include "LogCapture.h"

namespace {
namespace inner {
struct CApplicationBase {
    void InitP7Log() { QC_LOG_INFO("Init %s logging system: %s", "P7", "done"); }
};
} // namespace inner
} // namespace

TEST(Log, StatementsReachTheSinkWithClassAndMethod) {
    qc::test::LogCapture log;
    inner::CApplicationBase().InitP7Log();
    // Far longer than the 1024-byte stack buffer in Write; WriteText hands the text on
    // unformatted, so all 10239 characters are expected.
    std::string longText(10239, 'x');
    QC_LOG_TEXT(qc::log::Error, longText);
    qc::log::SetSink(nullptr);
    QC_LOG_INFO("after close"); // no sink: nothing, no failure
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].function, "CApplicationBase::InitP7Log");
    EXPECT_EQ(entries[0].message, "Init P7 logging system: done");
    EXPECT_EQ(entries[0].level, qc::log::Info);
    EXPECT_EQ(entries[1].message.size(), 10239u);
}

TEST(Log, FunctionNames) {
    struct Case {
        const char* pretty;
        const char* expected;
    } cases[] = {
        {"int main()", "main"},
        {"bool CApplicationBase::InitP7Log(const char*, bool)", "CApplicationBase::InitP7Log"},
        {"static void qc::base::CStorage::Commit()", "CStorage::Commit"},
        {"std::vector<int> CFoo<std::map<int, int> >::Get(int) const",
         "CFoo<std::map<int, int> >::Get"},
        {"void CBar::operator()(int)", "CBar::operator()"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qc::log::FunctionName(c.pretty), c.expected) << c.pretty;
}
