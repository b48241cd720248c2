// The table listings of qcutil, called in-process.
#include "TablesCommand.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace qc::tables;

namespace {

// Runs a command in-process and returns what it wrote to its output stream. The error text is
// dropped, so a test that needs the message has to call the command itself. Leave rc null when the
// exit code does not matter.
std::string RunTo(int (*command)(const std::vector<std::string>&, std::ostream&, std::ostream&),
                  const std::vector<std::string>& args, int* rc = nullptr) {
    std::ostringstream out, err;
    const int r = command(args, out, err);
    if (rc)
        *rc = r;
    return out.str();
}

// The counts and rows below pin the present content of the tables, so a change to a table needs
// the matching change here.
TEST(TablesCommandTest, CsvListingsOfTheTables) {
    // Rows per table in the marks listing, and the sequences of one base in insertion order.
    std::map<std::string, int> rows;
    std::vector<std::string> sequences;
    std::istringstream marks(RunTo(RunMarksCommand, {"--csv"}));
    for (std::string line; std::getline(marks, line);) {
        const std::string table = line.substr(0, line.find(','));
        ++rows[table];
        // With start position 0, rfind can match only at the beginning of the line, which makes
        // this a prefix test.
        if (line.rfind("DevanagariSequence,U+0930,", 0) == 0)
            sequences.push_back(line);
    }
    // Comparing the whole map also catches a table name that is not expected, besides a wrong
    // count.
    EXPECT_EQ(rows,
              (std::map<std::string, int>{
                  {"Devanagari", 30}, {"Tamil", 10}, {"Hebrew", 49}, {"DevanagariSequence", 5}}));
    EXPECT_EQ(sequences, (std::vector<std::string>{"DevanagariSequence,U+0930,U+0941,1",
                                                   "DevanagariSequence,U+0930,U+0942,1"}));
    std::istringstream marks2(RunTo(RunMarksCommand, {"--csv"}));
    // A set, since the rows below are looked up without regard to their order.
    std::set<std::string> lines;
    for (std::string line; std::getline(marks2, line);)
        lines.insert(line);
    for (const char* row :
         {"Devanagari,U+093F,0xE000", "Hebrew,U+05C1,0xE008", "Hebrew,U+05C2,0xE007",
          "Tamil,U+0BD7,0xE001", "DevanagariSequence,U+0939,U+093F U+0902,2"})
        EXPECT_TRUE(lines.count(row)) << row;

    const std::string keys = RunTo(RunMediaKeysCommand, {});
    EXPECT_EQ(std::count(keys.begin(), keys.end(), '\n'), 148);

    int rc = 0;
    EXPECT_EQ(RunTo(RunFormatNameCommand, {"125"}, &rc), "MP4\n");
    EXPECT_EQ(rc, 0);
    for (const char* code : {"0", "13", "99", "108", "154"})
        EXPECT_EQ(RunTo(RunFormatNameCommand, {code}), "\n") << code;
    RunTo(RunFormatNameCommand, {}, &rc);
    EXPECT_NE(rc, 0);
    // Anything but a whole 32-bit number is refused with a message, not answered with a name.
    for (const char* bad : {"abc", "", "12x", "1.5", " 125", "+125", "0x7D", "4294967421"}) {
        // Separate streams instead of RunTo, because the error text is examined too.
        std::ostringstream out, err;
        EXPECT_EQ(RunFormatNameCommand({bad}, out, err), 2) << bad;
        EXPECT_EQ(out.str(), "") << bad;
        EXPECT_NE(err.str().find("not a format code"), std::string::npos) << bad;
    }
    // A negative number is still a whole 32-bit number, so it is answered with an empty name and
    // not refused. The failed call without arguments left rc nonzero, so the 0 here comes from
    // this call.
    EXPECT_EQ(RunTo(RunFormatNameCommand, {"-1"}, &rc), "\n");
    EXPECT_EQ(rc, 0);
    RunTo(RunMarksCommand, {}, &rc);
    EXPECT_NE(rc, 0);
}

} // namespace
