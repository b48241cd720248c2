// qctemplates against jq and xmllint: a JSON tree saved as "templates.xml" and dumped back.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

std::string Qctemplates() {
    return (qc::test::BinaryDir() / "tools" / "qctemplates" / "qctemplates").string();
}

TEST(QctemplatesOracle, SaveThenDumpKeepsTheTree) {
    QC_REQUIRE_TOOL("jq");
    QC_REQUIRE_TOOL("xmllint");
    const fs::path folder = qc::test::TestRoot() / "cat";
    fs::create_directories(folder);
    const fs::path in = qc::test::TestRoot() / "in.json";
    qc::test::WriteFileBytes(in, R"({"removed":["OLD"],"children":[
        {"names":{"en":"Fades","de":"Blenden"},"node":"F","type":0,"children":[
          {"names":{"en":"Fade"},"node":"T","type":2,"path":".\\Transitions\\Fade.vproj","ptype":1,
           "transition":true,"fin":70000,"variated":34,"sync":false}]}]})");
    auto saved = qc::test::RunCommand({Qctemplates(), "save", in.string(), folder.string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const std::string xml = (folder / "templates.xml").string();
    auto lint = qc::test::RunCommand(
        {qc::test::FindTool("xmllint"), "--xpath", "string(//bag[v[@n='node']='T']/v[@n='path'])", xml});
    EXPECT_EQ(lint.out, ".\\Transitions\\Fade.vproj\n");

    auto dump = qc::test::RunCommand({Qctemplates(), "dump", "--folder", folder.string()});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    auto jq = [&](const std::string& filter) {
        return qc::test::RunCommand({"jq", "-c", filter}, dump.out).out;
    };
    EXPECT_EQ(jq(".removed"), "[\"OLD\"]\n");
    EXPECT_EQ(jq(".children[0].names | [.en, .de]"), "[\"Fades\",\"Blenden\"]\n");
    EXPECT_EQ(jq(".children[0].children[0] | [.node, .type, .transition, .fin, .variated, .sync]"),
              "[\"T\",2,true,4464,32,false]\n");

    // Bad input: not JSON, a missing folder.
    qc::test::WriteFileBytes(in, "{not json");
    EXPECT_EQ(qc::test::RunCommand({Qctemplates(), "save", in.string(), folder.string()}).exitCode, 1);
    EXPECT_EQ(qc::test::RunCommand({Qctemplates(), "dump", "--folder", (folder / "none").string()}).exitCode, 1);
}

} // namespace
