// qcui as a reviewer runs it: one dialog per run, checked with jq.

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

std::string Qcui() {
    return (qc::test::BinaryDir() / "tools/qcui/qcui").string();
}

bool Jq(const std::string& json, const std::string& filter) {
    const auto r = qc::test::RunCommand({qc::test::FindTool("jq"), "-e", filter}, json);
    return r.exitCode == 0;
}

TEST(Qcui, OpenFileDialogRemembersTheTypeBetweenRuns) {
    if (qc::test::FindTool("jq").empty())
        GTEST_SKIP() << "jq is not installed";
    const std::string home = qc::test::TestRoot().string();
    const std::string filter = "Movies (*.mov)|*.mov|All (*.*)|*.*||";
    auto first = qc::test::RunCommand(
        {Qcui(), "run", "COpenFileDialog", "--args", "{\"filter\":\"" + filter + "\"}", "--answers",
         "{\"file\":[\"" + home + "/x.mov\"],\"filter\":2,\"check\":true}", "--dump"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(Jq(first.out, ".result==1 and .members.filterIndex==2")) << first.out;
    auto second = qc::test::RunCommand(
        {Qcui(), "run", "COpenFileDialog", "--args", "{\"filter\":\"" + filter + "\"}", "--dump"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(Jq(second.out, ".result==2 and .members.filterIndex==2 and .members.check"))
        << second.out;
}

TEST(Qcui, EveryDialogRunsAndRefusesBadArguments) {
    if (qc::test::FindTool("jq").empty())
        GTEST_SKIP() << "jq is not installed";
    const auto list = qc::test::RunCommand({Qcui(), "list"});
    ASSERT_EQ(list.exitCode, 0);
    std::istringstream names(list.out);
    int count = 0;
    for (std::string name; std::getline(names, name); ++count) {
        const auto r = qc::test::RunCommand({Qcui(), "run", name, "--dump"});
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
        EXPECT_TRUE(Jq(r.out, ".result != null and (.members|type)==\"object\"")) << name;
    }
    EXPECT_GE(count, 11);
    const auto ok = qc::test::RunCommand(
        {Qcui(), "run", "CNormalizeSettings", "--answers", "{\"result\":1}", "--dump"});
    EXPECT_TRUE(Jq(ok.out, ".result==1 and .members.level==80 and (.members.withFilters|not)"))
        << ok.out;
    EXPECT_EQ(qc::test::RunCommand({Qcui(), "run", "CNope", "--dump"}).exitCode, 1);
    EXPECT_EQ(qc::test::RunCommand({Qcui(), "run", "CNormalizeSettings", "--args", "[1"}).exitCode,
              2);
    EXPECT_EQ(qc::test::RunCommand({Qcui(), "run", "CNormalizeSettings", "--bogus"}).exitCode, 2);
}

} // namespace
