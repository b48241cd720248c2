// qcscene param-eval against an independent computation (closed forms, a natural spline from scipy,
// the system's AGG Bezier flattener), and the values its users rely on.
#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

using qc::test::RunCommand;

const char* const kPython = "/usr/bin/python3";

std::string Qcscene() {
    return (qc::test::BinaryDir() / "tools/qcscene/qcscene").string();
}

std::string Eval(std::vector<std::string> args) {
    args.insert(args.begin(), {Qcscene(), "param-eval"});
    auto r = RunCommand(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// One case per seed, so that CTest runs the seeds side by side.
class ParamEvalSeed : public ::testing::TestWithParam<int> {};

TEST_P(ParamEvalSeed, RandomKeySetsAgreeWithTheIndependentComputation) {
    QC_REQUIRE_TOOL(kPython);
    if (RunCommand({kPython, "-c", "import scipy.interpolate"}).exitCode != 0)
        GTEST_SKIP() << "python3-scipy not installed";
    const std::string checker =
        (qc::test::BinaryDir() / "src/model/params/qc_agg_curve4_check").string();
    const std::string script =
        (qc::test::SourceDir() / "tools/qcscene/param_eval_oracle.py").string();
    // 150 random key sets per seed, each evaluated frame by frame in two orders (and at random
    // times for doubles); one qcscene process answers all of them.
    auto r = RunCommand({kPython, script, Qcscene(), checker, std::to_string(GetParam()), "150"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("150 cases, 0 mismatches"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(ParamEval, ParamEvalSeed, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

TEST(ParamEval, ValuesOfTheModesAsTheUserSeesThem) {
    EXPECT_EQ(Eval({"--kind", "long", "--mode", "1", "--duration", "11", "--keys", "0:0,1:100",
                    "--frames", "5..5"}),
              "5 50\n");
    EXPECT_EQ(Eval({"--kind", "long", "--mode", "1", "--duration", "11", "--full-duration",
                    "--keys", "0:0,1:100", "--frames", "5..5"}),
              "5 45.454545454545453\n");
    EXPECT_EQ(Eval({"--kind", "double", "--mode", "2", "--duration", "11", "--keys",
                    "0:0,0.5:10,1:0", "--frames", "5..7", "--shuffle", "3"}),
              "5 10\n6 8\n7 6\n");
    EXPECT_EQ(Eval({"--kind", "bool", "--mode", "2", "--duration", "11", "--keys", "0:0,0.5:1,1:0",
                    "--frames", "4..5"}),
              "4 0\n5 1\n");
    EXPECT_EQ(Eval({"--kind", "color", "--mode", "2", "--duration", "3", "--keys", "0:0,1:255",
                    "--frames", "1..1"}),
              "1 128\n");
    EXPECT_EQ(Eval({"--kind", "double", "--mode", "2", "--duration", "11", "--keys",
                    "0:0,0.5:10,1:0", "--at", "7.5"}),
              "7.5 5\n");
    // Mode 3 with three keys: 29 samples per segment, none on the keys.
    const std::string curves =
        Eval({"--kind", "double", "--mode", "3", "--duration", "11", "--keys", "0:0,0.5:10,1:0",
              "--trajectories", "--frames", "0..-1"});
    EXPECT_EQ(std::count(curves.begin(), curves.end(), '\n'), 29 * 2 + 3);
    auto bad = RunCommand({Qcscene(), "param-eval", "--kind", "long", "--keys", "0:x"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.err.find("bad key value"), std::string::npos);

    // The batch form answers each line as the single form does, a failed line included.
    auto batch = RunCommand({Qcscene(), "param-eval", "--batch"},
                            "--kind\tlong\t--mode\t1\t--duration\t11\t--keys\t0:0,1:100\t"
                            "--frames\t5..5\n"
                            "--kind\tlong\t--keys\t0:x\n"
                            "--kind\tbool\t--mode\t2\t--duration\t11\t--keys\t0:0,0.5:1,1:0\t"
                            "--frames\t4..5\n");
    EXPECT_EQ(batch.out, "5 50\nend 0\nend 2\n4 0\n5 1\nend 0\n");
    EXPECT_EQ(batch.exitCode, 2);
}

} // namespace
