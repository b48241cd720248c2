// qcscene's entity commands end to end: the text form as printed and parsed, and the stored entity
// section as olefile lists it.
#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}

TEST(EntityCommands, TextFormIsPrintedWithEscapes) {
    // Colon and comma separate the fields of the text form, so inside a title or name they are
    // printed as \colon and \comma.
    auto r = RunCommand({Qcscene(), "entity-text", "--type", "basic", "--rect", "10,20,110,70",
                         "--title", "a:b", "--name", "x,y", "--group", "2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "basic:10.000000,20.000000,110.000000,70.000000,a\\colonb,x\\commay,2,0;\n");

    // The width of 40, from 10 to 50, is cut to the maximum of 3, which moves the right edge to
    // 13. The -1 sets no limit on the height, so the bottom stays at 2 although it is less than
    // the top. The type falls back to basic.
    r = RunCommand(
        {Qcscene(), "entity-text", "--rect", "10,5,50,2", "--min", "-1,-1", "--max", "3,-1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "basic:10.000000,5.000000,13.000000,2.000000,,,0,0;\n");

    // Too few numbers, text that is not numeric and an empty value each end in the same message
    // naming the option.
    for (const char* bad : {"10,20,110", "a,b,c,d", ""}) {
        r = RunCommand({Qcscene(), "entity-text", "--rect", bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--rect"), std::string::npos) << r.err;
    }
}

TEST(EntityCommands, ParseAcceptsRefusesAndHandsBackTheTail) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* out;
    };
    // A missing eighth field reads as link 0, while a missing seventh is refused. Fields after the
    // eighth come back as the tail, and a box header is accepted once the type is set to match.
    const Case cases[] = {
        {{"basic:1,2,3,4,t,n,5;"}, 0, "basic:1.000000,2.000000,3.000000,4.000000,t,n,5,0;\n"},
        {{"basic:1,2,3,4,t,n;"}, 1, ""},
        {{"basic:1,2,3,4,t,n,5,6,e1,e2;"},
         0,
         "basic:1.000000,2.000000,3.000000,4.000000,t,n,5,6;\ntail: e1,e2\n"},
        {{"box:1,2,3,4,t,n,5;"}, 1, ""},
        {{"box:1,2,3,4,t,n,5;", "--type", "box"},
         0,
         "box:1.000000,2.000000,3.000000,4.000000,t,n,5,0;\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{Qcscene(), "entity-parse"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = RunCommand(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0];
        if (c.exitCode == 1) {
            EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
        }
    }
}

TEST(EntityCommands, SectionRoundTripsThroughAFile) {
    const std::string path = (qc::test::TestRoot() / "e.stg").string();
    // Both passes save to the same path, so the second replaces an existing file, and the listing
    // after the loop sees the one saved without record streams.
    for (bool records : {true, false}) {
        std::vector<std::string> argv{Qcscene(),     "entity-save", "--file", path,     "--rect",
                                      "1.5,2,30,40", "--title",     "T",      "--link", "4"};
        if (records)
            argv.push_back("--record-streams");
        auto r = RunCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = RunCommand({Qcscene(), "entity-load", "--file", path});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The link and the fractional coordinate come back from the file. No limits were given, so
        // the minimum of 1,1 and maximum of -1,-1 are the entity's defaults.
        EXPECT_EQ(r.out, "basic:1.500000,2.000000,30.000000,40.000000,T,,0,4;\n"
                         "minimum 1,1 maximum -1,-1 visible 1 userlock 0\n");
    }
    // Python is needed for the listing alone, so the requirement follows the round trips.
    QC_REQUIRE_TOOL("/usr/bin/python3");
    auto list =
        RunCommand({"/usr/bin/python3", "-c",
                    "import olefile,sys;print(olefile.OleFileIO(sys.argv[1]).listdir())", path});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // The entity section's property-set stream, named after its format id.
    EXPECT_EQ(list.out, "[['\\x05Rdcpkhb1O0c0e3woV2fq4vo5Ob']]\n");
}

} // namespace
