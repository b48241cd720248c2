#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "FakeCloud.h"
#include "TestEnvironment.h"
#include "platform/registry/Profile.h"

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

// Against a store that stalls, drops the connection or answers nonsense once the user is signed
// in, ls, usage and get used to end with status 1 and no word. Each now prints one line that
// names the address it reached for and the cause. (The reply limit is set short, so the stall is
// over in a second.)
TEST(QccloudOracle, EveryNetworkFailureIsNamedInOneLine) {
    ASSERT_TRUE(regstore::WriteProfileInt("Network", "ReplyTimeout", 1000));
    qc::test::FakeCloud cloud("test-token");
    const std::string address = cloud.Address();
    auto run = [&](std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), {Qccloud(), "--address", address});
        return qc::test::RunCommand(args, input);
    };
    ASSERT_EQ(run({"login", "user@example.test", "--remember"}, "secret\n").exitCode, 0);
    const auto local = qc::test::TestRoot() / "clip.bin";
    qc::test::WriteFileBytes(local, "twelve bytes");
    ASSERT_EQ(run({"put", local.string(), "clip.bin"}).exitCode, 0);
    const std::string back = (qc::test::TestRoot() / "back.bin").string();
    // A download onto a device (or a link to one) is refused before anything is fetched.
    const auto link = qc::test::TestRoot() / "null-link";
    std::filesystem::create_symlink("/dev/null", link);
    for (const std::string& device : {std::string("/dev/null"), link.string()}) {
        const auto r = run({"get", "clip.bin", device});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "qccloud: " + device +
                             ": not a regular file, not written (a character device)\n");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    const std::string nodes = "/api/api/v1/nodes";
    struct Case {
        std::string rule;
        std::vector<std::string> args;
        std::string where, cause;
    };
    const std::vector<Case> cases = {
        {R"({"path": "/api/api/v1/nodes", "delay": 5})", {"ls"}, nodes, "no reply within 1000 ms"},
        {R"({"path": "/api/api/v1/whoami", "delay": 5})",
         {"usage"},
         "/api/api/v1/whoami",
         "no reply within 1000 ms"},
        {R"({"path": "/api/api/v1/nodes/filter", "delay": 5})",
         {"get", "clip.bin", back},
         nodes + "/filter",
         "no reply within 1000 ms"},
        {R"({"path": "/api/api/v1/nodes", "drop": true})",
         {"ls"},
         nodes,
         "the connection closed without an answer"},
        {R"({"path": "/api/api/v1/nodes", "body": "not json at all"})",
         {"ls"},
         ": ",
         "the answer could not be read"},
        {R"({"path": "/api/api/v1/nodes", "status": 503, "reason": "Busy"})",
         {"ls"},
         ": ",
         "the service answered 503: error calling getNodeList: Busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        cloud.SetRules("[" + c.rule + "]");
        const auto r = run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind("qccloud: " + address + c.where, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(back));

    // A service that is not there at all: the sign-in names the address and the refusal.
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof bound;
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    ::close(sock); // bound, never listened on: connections to it are refused
    const std::string gone = "http://127.0.0.1:" + std::to_string(ntohs(bound.sin_port));
    const auto r = qc::test::RunCommand({Qccloud(), "--address", gone, "ls"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(gone + "/"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Connection refused"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    // A failed sign-in says its text, never the key of it ("Errors.CloudURL" for an address the
    // client refuses before any connection: plain HTTP to a host that is not this machine).
    const std::pair<std::string, std::string> signIns[] = {
        {gone, "The cloud does not answer."},
        {"http://nohost.invalid/", "The cloud address is not valid."},
    };
    for (const auto& [to, text] : signIns) {
        const auto in = qc::test::RunCommand({Qccloud(), "--address", to, "login", "u"}, "pw\n");
        EXPECT_EQ(in.exitCode, 1);
        EXPECT_NE(in.err.find("qccloud: sign-in failed: " + text), std::string::npos) << in.err;
        EXPECT_EQ(in.err.find("Errors."), std::string::npos) << in.err;
    }

    // Credentials that cannot be stored (the user's configuration folder cannot be made) say why.
    const auto blocked = qc::test::TestRoot() / "blocked";
    qc::test::WriteFileBytes(blocked, "a file where the folder would be");
    const auto stored = qc::test::RunCommand(
        std::vector<std::string>{"env", "XDG_CONFIG_HOME=" + (blocked / "config").string(),
                                 Qccloud(), "--address", address, "login", "user@example.test",
                                 "--remember"},
        "secret\n");
    EXPECT_EQ(stored.exitCode, 1);
    EXPECT_NE(stored.err.find("the credentials could not be stored: "), std::string::npos)
        << stored.err;
    EXPECT_NE(stored.err.find("Not a directory"), std::string::npos) << stored.err;
}

} // namespace
