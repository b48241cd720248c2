#include "platform/win/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct Line {
    int level;
    std::string function, message;
};
struct Recorder : qc::log::ISink {
    std::vector<Line> lines;
    void Write(qc::log::Level level, const char*, int, std::string_view function,
               std::string_view message) override {
        lines.push_back({level, std::string(function), std::string(message)});
    }
};

namespace inner {
struct CApplicationBase {
    void InitP7Log() { QC_LOG_INFO("Init %s logging system: %s", "P7", "done"); }
};
} // namespace inner
} // namespace

TEST(Log, StatementsReachTheSinkWithClassAndMethod) {
    auto rec = std::make_shared<Recorder>();
    qc::log::SetSink(rec);
    inner::CApplicationBase().InitP7Log();
    std::string longText(10239, 'x');
    QC_LOG_TEXT(qc::log::Error, longText);
    qc::log::SetSink(nullptr);
    QC_LOG_INFO("after close"); // no sink: nothing, no failure
    ASSERT_EQ(rec->lines.size(), 2u);
    EXPECT_EQ(rec->lines[0].function, "CApplicationBase::InitP7Log");
    EXPECT_EQ(rec->lines[0].message, "Init P7 logging system: done");
    EXPECT_EQ(rec->lines[0].level, qc::log::Info);
    EXPECT_EQ(rec->lines[1].message.size(), 10239u);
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
