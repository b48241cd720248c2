// Our workbooks read by independent readers: olefile with a record walk of our own script,
// libgsf's listing, xlrd and catdoc's xls2csv; and files written by xlwt read by us. A reader
// that is not installed skips its part.
#include <gtest/gtest.h>

#include <string>

#include "TestEnvironment.h"
#include "platform/workbook/Workbook.h"

namespace qc::workbook {
namespace {

using qc::test::RunCommand;

// Both tests run this interpreter by its full path, so the search path has no part in which Python
// modules are found.
const char* const kPython = "/usr/bin/python3";

// A failed import ends the interpreter with a nonzero exit code, so a module that is not installed
// reads as false and the caller can skip.
bool PythonHas(const char* module) {
    return RunCommand({kPython, "-c", std::string("import ") + module}).exitCode == 0;
}

std::string Script() {
    return (qc::test::SourceDir() / "tools/qcworkbook/biffcheck.py").string();
}

// Two rows for the outside readers: twelve texts in row 0, and a sparse row 1 with cells in
// columns 0, 1, 8, 9 and 10. Column 8 needs characters beyond 8 bits.
Worksheet ChartSheet() {
    Worksheet s;
    const char* header[] = {"Argument", "Value 1", "Value 2",       "Value 3",
                            "Value 4",  "Special", "Argument name", "Value name",
                            "Legend",   "Color",   "Opacity",       "Default color"};
    // The bound must match the number of names in header.
    for (int c = 0; c < 12; ++c)
        s.SetText(0, c, header[c]);
    s.SetNumber(1, 0, 12.5);
    s.SetNumber(1, 1, 3);
    s.SetText(1, 8, "Ünïcode ✓");
    s.SetText(1, 9, "0x002a67ab");
    s.SetNumber(1, 10, 255);
    return s;
}

TEST(WorkbookOracle, OurFileReadByOthers) {
    if (!PythonHas("olefile"))
        GTEST_SKIP() << "python3-olefile missing";
    const std::string path = (qc::test::TestRoot() / "p.xls").string();
    // With true, row 0 uses the bold font; the weights checked below depend on it.
    ASSERT_TRUE(WriteWorkbookFile(path, ChartSheet(), true));
    auto own = RunCommand({kPython, Script(), path});
    ASSERT_EQ(own.exitCode, 0) << own.err;
    EXPECT_NE(own.out.find("\"streams\": [\"Workbook\"]"), std::string::npos) << own.out;
    // 200 twips are 10 points, and weight 700 is bold.
    EXPECT_NE(own.out.find("\"0,0\": {\"value\": \"Argument\", \"font\": {\"height\": 200, "
                           "\"weight\": 700, \"name\": \"Arial\"}}"),
              std::string::npos)
        << own.out;
    // Weight 400 shows that the bold font stops at row 0.
    EXPECT_NE(
        own.out.find("\"1,0\": {\"value\": 12.5, \"font\": {\"height\": 200, \"weight\": 400"),
        std::string::npos)
        << own.out;
    EXPECT_NE(own.out.find("\"1,8\": {\"value\": \"\\u00dcn\\u00efcode \\u2713\""),
              std::string::npos)
        << own.out;
    // An empty path means the tool was not found, which leaves out this block but not the rest of
    // the test.
    if (const std::string gsf = qc::test::FindTool("gsf"); !gsf.empty()) {
        auto listed = RunCommand({gsf, "list", path});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_NE(listed.out.find("Workbook"), std::string::npos) << listed.out;
    }
    if (PythonHas("xlrd")) {
        auto x = RunCommand({kPython, Script(), "--xlrd", path});
        ASSERT_EQ(x.exitCode, 0) << x.err;
        EXPECT_NE(x.out.find("\"rows\": 2"), std::string::npos) << x.out;
        // Column 11 is the last header, so this also shows that no text before it was lost.
        EXPECT_NE(x.out.find("\"0,11\": {\"value\": \"Default color\", \"font\": {\"height\": "
                             "200, \"weight\": 700"),
                  std::string::npos)
            << x.out;
        // The text looks like a hexadecimal number but must come back as text.
        EXPECT_NE(x.out.find("\"1,9\": {\"value\": \"0x002a67ab\""), std::string::npos) << x.out;
    }
    if (const std::string xls2csv = qc::test::FindTool("xls2csv"); !xls2csv.empty()) {
        auto csv = RunCommand({xls2csv, "-d", "utf-8", path});
        EXPECT_EQ(csv.exitCode, 0) << csv.err;
        EXPECT_NE(csv.out.find("\"Argument\",\"Value 1\""), std::string::npos) << csv.out;
        EXPECT_NE(csv.out.find("12.5"), std::string::npos) << csv.out;
    }
}

TEST(WorkbookOracle, XlwtFileReadByUs) {
    if (!PythonHas("xlwt"))
        GTEST_SKIP() << "python3-xlwt missing";
    const std::string path = (qc::test::TestRoot() / "q.xls").string();
    // Row 0 holds texts, rows 1 to 3 hold r, a value and a text in column 9, and row 4 holds one
    // long text. After -c the first argument is sys.argv[1], here the path.
    const std::string program =
        "import sys, xlwt\n"
        "b = xlwt.Workbook(); s = b.add_sheet('Data')\n"
        "for c, t in enumerate(['Argument', 'Value 1', 'Value 2']): s.write(0, c, t)\n"
        "for r, v in enumerate([25, 50, 100.5]):\n"
        "    s.write(r + 1, 0, r); s.write(r + 1, 1, v); s.write(r + 1, 9, '0x00ff')\n"
        "s.write(4, 1, 'Lettered text ' * 40)\n"
        "b.save(sys.argv[1])\n";
    auto made = RunCommand({kPython, "-c", program, path});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    Worksheet sheet;
    std::string message;
    ASSERT_EQ(ReadWorkbookFile(path, sheet, &message), ReadStatus::kOk) << message;
    EXPECT_EQ(sheet.RowCount(), 5);
    EXPECT_EQ(sheet.At(0, 1)->text, "Value 1");
    // Row 3 was written with r = 2, the third value.
    EXPECT_DOUBLE_EQ(sheet.At(3, 1)->number, 100.5);
    EXPECT_DOUBLE_EQ(sheet.At(2, 0)->number, 1);
    EXPECT_EQ(sheet.At(1, 9)->text, "0x00ff");
    // 14 characters 40 times make 560, more than kMaxCellText: that limit cuts texts when they are
    // written, not when they are read.
    EXPECT_EQ(sheet.At(4, 1)->text.size(), 14u * 40);
}

} // namespace
} // namespace qc::workbook
