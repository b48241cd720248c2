#include <gtest/gtest.h>

#include <random>

#include "FakeCloud.h"
#include "TestEnvironment.h"

namespace {

std::string Qccloud() {
    return (qc::test::BinaryDir() / "tools" / "qccloud" / "qccloud").string();
}

TEST(QccloudOracle, RoundTripThroughTheStoreOverTls) {
    const qc::test::TestCertificates certificates(qc::test::TestRoot() / "tls");
    qc::test::FakeCloud cloud("test-token", certificates.cert, certificates.key);
    const std::string address = cloud.Address();
    ASSERT_EQ(address.rfind("https://", 0), 0u);
    auto run = [&](std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {Qccloud(), "--address", address, "--ca", certificates.ca});
        return qc::test::RunCommand(args, input);
    };
    // Without the test CA the store is not trusted.
    EXPECT_EQ(qc::test::RunCommand({Qccloud(), "--address", address, "login", "user@example.test"},
                                   "secret\n")
                  .exitCode,
              1);
    auto login = run({"login", "user@example.test", "--remember"}, "secret\n");
    ASSERT_EQ(login.exitCode, 0) << login.err;
    EXPECT_EQ(run({"login", "user@example.test"}, "wrong\n").exitCode, 1);

    ASSERT_EQ(run({"mkdir", "Clips"}).exitCode, 0);
    std::string bytes(12000000, '\0');
    std::mt19937 random(3);
    for (auto& c : bytes)
        c = char(random());
    const auto local = qc::test::TestRoot() / "big.bin";
    qc::test::WriteFileBytes(local, bytes);
    ASSERT_EQ(run({"put", local.string(), "Clips/big.bin"}).exitCode, 0);
    const auto ls = run({"ls", "Clips"});
    ASSERT_EQ(ls.exitCode, 0);
    EXPECT_NE(ls.out.find("file\t12000000\tbig.bin"), std::string::npos) << ls.out;
    const auto back = qc::test::TestRoot() / "back.bin";
    ASSERT_EQ(run({"get", "Clips/big.bin", back.string()}).exitCode, 0);
    EXPECT_EQ(qc::test::RunCommand({"cmp", local.string(), back.string()}).exitCode, 0);
    EXPECT_EQ(run({"find", "Clips/big.bin"}).exitCode, 0);
    EXPECT_EQ(run({"find", "Clips/none.bin"}).exitCode, 1);
    EXPECT_EQ(run({"resolve", "Nowhere/x"}).exitCode, 1);
    ASSERT_EQ(run({"put", local.string(), "Clips/copy.bin"}).exitCode, 0);
    EXPECT_EQ(run({"rename", "Clips/copy.bin", "moved.bin"}).exitCode, 0);
    EXPECT_EQ(run({"find", "Clips/moved.bin"}).exitCode, 0);
    EXPECT_EQ(run({"rm", "Clips/moved.bin"}).exitCode, 0);
    EXPECT_EQ(run({"find", "Clips/moved.bin"}).exitCode, 1);
    ASSERT_EQ(run({"mkdir", "Old"}).exitCode, 0);
    EXPECT_EQ(run({"recycle", "Old"}).exitCode, 0);
    EXPECT_EQ(run({"ls"}).out.find("Old"), std::string::npos);
    const auto usage = run({"usage"});
    EXPECT_EQ(usage.out, "quota 10737418240 used 12000000\n");
    EXPECT_EQ(run({"logout"}).exitCode, 0);
    EXPECT_EQ(run({"ls"}).exitCode, 1); // no stored password any more
    // Nothing printed or logged by the tool holds the password.
    for (const auto& line : cloud.Requests())
        if (line.find("/login/self-service/login\"") == std::string::npos) {
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        }
}

} // namespace
