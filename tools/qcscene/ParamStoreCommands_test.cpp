// qcscene's stored-parameter commands end to end: every key form of the four key-framed kinds
// round-trips, and olefile with a struct decoder reads the binary key streams independently.
#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

// Runs the built qcscene as a child process and judges it by exit code and output. Each test works
// on one file, p.stg, which every round trip writes anew. The script reads the file without the
// program's own loader, so an error that its writer and reader share can still be noticed.
std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}
std::string Oracle() {
    return (qc::test::SourceDir() / "tools/qcscene/param_store_oracle.py").string();
}

TEST(ParamStoreCommands, KeyFormsRoundTripAndStreamsDecodeIndependently) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    const std::string path = (qc::test::TestRoot() / "p.stg").string();
    for (const char* kind : {"long", "double", "color", "bool"}) {
        // Two keys in mode 0 are stored under numbered names and three keys in mode 4 as arrays,
        // as the dump test below shows; 30000 covers a long key list. With four kinds and three
        // modes this makes 36 runs.
        for (const char* keys : {"2", "3", "30000"}) {
            for (const char* mode : {"0", "2", "4"}) {
                SCOPED_TRACE(std::string(kind) + " " + keys + " mode " + mode);
                auto r = RunCommand({Qcscene(), "param-roundtrip", "--kind", kind, "--keys", keys,
                                     "--mode", mode, "--file", path});
                // This has to stop the test, because the script would otherwise read a file left
                // by an earlier combination.
                ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
                EXPECT_EQ(r.out, std::string(keys) + " keys equal\n");
                auto o = RunCommand({"/usr/bin/python3", Oracle(), path, kind, keys, mode});
                EXPECT_EQ(o.exitCode, 0) << o.out << o.err;
                EXPECT_EQ(o.out.substr(0, 2), "ok") << o.out << o.err;
            }
        }
    }
}

TEST(ParamStoreCommands, DumpShowsThePerKeyNamesAndArrays) {
    const std::string path = (qc::test::TestRoot() / "p.stg").string();
    ASSERT_EQ(
        RunCommand({Qcscene(), "param-roundtrip", "--kind", "long", "--keys", "2", "--file", path})
            .exitCode,
        0);
    auto d = RunCommand({Qcscene(), "dump", path});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    // The values follow from the fill pattern: the second of two keys is at 1/1 = 1 and key 0 has
    // the value -300. The newline in each string keeps "= 1" from matching "= 10".
    for (const char* line : {"  ValuesCount = 2\n", "  StartTime1 = 1\n", "  ParamValue0 = -300\n",
                             "  PointsNumberNextPath1 = 0\n", "  StretchMode = 1\n"})
        EXPECT_NE(d.out.find(line), std::string::npos) << line << d.out;

    ASSERT_EQ(RunCommand({Qcscene(), "param-roundtrip", "--kind", "long", "--keys", "3", "--mode",
                          "4", "--file", path})
                  .exitCode,
              0);
    d = RunCommand({Qcscene(), "dump", path});
    for (const char* line : {"  AValuesCount = 3\n", "  StartTime = [3 elements]\n",
                             "  Inited = [3 elements]\n", "  mDY2 = [3 elements]\n"})
        EXPECT_NE(d.out.find(line), std::string::npos) << line << d.out;
    // "ValuesCount = " is also the tail of "AValuesCount = ", so its first match must lie one
    // character after the start of the longer name. A plain ValuesCount listed earlier would break
    // the equality.
    EXPECT_EQ(d.out.find("ValuesCount = "), d.out.find("AValuesCount = ") + 1);
}

TEST(ParamStoreCommands, BadArgumentsAreRefused) {
    const std::string path = (qc::test::TestRoot() / "p.stg").string();
    // Each case breaks one rule: an unknown kind, too few keys, a key count that is no number, no
    // file, and a mode above 4. The first passes the option parser and is refused when the
    // parameter is made.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--kind", "font", "--keys", "2", "--file", path},
             {"--kind", "long", "--keys", "1", "--file", path},
             {"--kind", "long", "--keys", "x", "--file", path},
             {"--kind", "long", "--keys", "2"},
             {"--kind", "long", "--keys", "2", "--mode", "5", "--file", path}}) {
        // After the insertion args[3] is the kind and args[5] the key count, so each case must
        // begin with --kind and --keys for the failure message to be right.
        args.insert(args.begin(), {Qcscene(), "param-roundtrip"});
        EXPECT_EQ(RunCommand(args).exitCode, 2) << args[3] << " " << args[5];
    }
}

} // namespace
