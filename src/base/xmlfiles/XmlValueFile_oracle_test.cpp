// Files written by CXmlValueFile as xmllint reads them.

#include <string>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/xmlfiles/XmlValueFile.h"

// Checks the saved file with an independent parser. The inner block matters: the file is written
// when xml is destroyed, which must happen before xmllint runs.
TEST(XmlValueFileOracle, XmllintReadsTheValues) {
    QC_REQUIRE_TOOL("xmllint");
    std::string file = (qc::test::TestRoot() / "f.xml").string();
    {
        CXmlValueFile xml(file.c_str(), true);
        ASSERT_TRUE(xml.SetInt("WebTasks", "Count", 42));
        // Non-ASCII letters and markup characters show that encoding and escaping survive the
        // round trip.
        ASSERT_TRUE(xml.SetString("WebTasks\\Task-0", "Name", "Größe & <mehr>"));
    }
    auto count = qc::test::RunCommand(
        {qc::test::FindTool("xmllint"), "--xpath", "string(/WebTasks/Count)", file});
    EXPECT_EQ(count.exitCode, 0) << count.err;
    EXPECT_EQ(count.out, "42\n");
    auto name = qc::test::RunCommand(
        {qc::test::FindTool("xmllint"), "--xpath", "string(/WebTasks/Task-0/Name)", file});
    EXPECT_EQ(name.out, "Größe & <mehr>\n");
    auto children = qc::test::RunCommand(
        {qc::test::FindTool("xmllint"), "--xpath", "count(/WebTasks/*)", file});
    // Count and Task-0 are the two children, so both setters reused one WebTasks element.
    EXPECT_EQ(children.out, "2\n");
}
