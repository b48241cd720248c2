// The tools that talk to a service, against a server on 127.0.0.1 that drips its reply a byte at a
// time, never answers, or announces 5 GB and sends ten bytes (tests/fixtures/hostile_http.py):
// with short limits in the settings (section "Network"), each run ends soon after the exchange's
// limit with a message that names the server and the limit.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "TemplateService.h"
#include "TestEnvironment.h"
#include "base/regkey/RegistryKey.h"
#include "cloud/client/CloudCredentials.h"
#include "platform/registry/Profile.h"

namespace {

// A sanitizer build runs several times slower and holds shadow memory: its bounds of time and
// memory are that much wider.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerSlowdown = 3;
#else
constexpr int kSanitizerSlowdown = 1;
#endif

std::string Tool(const std::string& name) {
    return (qc::test::BinaryDir() / "tools" / name / name).string();
}

// One server of the fixture in one mode, for the life of the object.
class HostileServer {
public:
    explicit HostileServer(const std::string& mode) {
        m_Port = qc::test::StartPortServer(
            {"python3", (qc::test::SourceDir() / "tests/fixtures/hostile_http.py").string(), mode},
            m_Pid);
    }
    ~HostileServer() { qc::test::StopPortServer(m_Pid); }
    int Port() const { return m_Port; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_Port); }

private:
    pid_t m_Pid = -1;
    int m_Port = 0;
};

// The limits every exchange of the tools takes from the settings.
void SetShortLimits() {
    ASSERT_TRUE(regstore::WriteProfileInt("Network", "ConnectTimeout", 1000));
    ASSERT_TRUE(regstore::WriteProfileInt("Network", "ReplyTimeout", 1500));
    ASSERT_TRUE(regstore::WriteProfileInt("Network", "ExchangeTimeout", 4000));
    ASSERT_TRUE(regstore::WriteProfileInt("Network", "MinimumRate", 50));
    ASSERT_TRUE(regstore::WriteProfileInt("Network", "RateWindow", 1000));
}

// A signed-in user for qccloud: the login and the stored password.
void StoreCloudUser() {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, "Software\\Tolvane\\Quillcut", KEY_WRITE));
    ASSERT_TRUE(key.SetString("CloudUserLogin", "user@example.test"));
    ASSERT_TRUE(qc::cloud::cred::SetUserPassword("user@example.test", "secret"));
}

struct ClientRun {
    std::string what;
    std::vector<std::string> argv;
    // Where the message is: standard error, or the installer's JSON on standard output.
    bool messageOnStdout = false;
    // The client talks through libcurl (else cpp-httplib).
    bool curl = false;
};

TEST(ToolsHostileServers, EveryClientEndsAtItsLimitNamingTheServer) {
    QC_REQUIRE_TOOL("python3");
    SetShortLimits();
    StoreCloudUser();
    const struct {
        const char* mode;
        const char* limit; // what the message says timed out
    } modes[] = {{"drip", nullptr}, {"silent", "no reply within 1500 ms"}, {"liar", ""}};
    for (const auto& m : modes) {
        HostileServer server(m.mode);
        ASSERT_GT(server.Port(), 0);
        const std::string base = server.Base();
        const std::string destination = (qc::test::TestRoot() / "WMFdist.exe").string();
        const std::vector<ClientRun> runs = {
            {"qctemplates sync",
             {Tool("qctemplates"), "sync", "--base", base, "--mode", "0", "--folder",
              (qc::test::TestRoot() / "templates").string()}},
            {"qccloud ls", {Tool("qccloud"), "--address", base, "ls"}, false, true},
            {"the runtime installer",
             {Tool("qcui"), "run", "CWMInstaller", "--args",
              R"({"url": ")" + base + R"(/WMFdist.exe", "install": true, "wait": true,
                  "destination": ")" +
                  destination + R"("})",
              "--answers", R"({"task": 1})", "--dump"},
             true}};
        for (const ClientRun& run : runs) {
            SCOPED_TRACE(std::string(m.mode) + ": " + run.what);
            const auto start = std::chrono::steady_clock::now();
            const auto result = qc::test::RunCommand(run.argv);
            const auto waited = std::chrono::steady_clock::now() - start;
            // The exchange's whole limit is 4 s; the runs end well before the defaults (10 s and
            // more for a reply, 30 s for the rate window).
            EXPECT_LT(waited, std::chrono::milliseconds(6000) * kSanitizerSlowdown);
            const std::string& message = run.messageOnStdout ? result.out : result.err;
            EXPECT_EQ(result.exitCode, run.messageOnStdout ? 0 : 1) << result.err;
            EXPECT_NE(message.find(base + "/"), std::string::npos) << message;
            if (!m.limit) // a dripped header: the reply limit from the sending (libcurl) or
                          // the connect and reply limits together (cpp-httplib)
                EXPECT_TRUE(message.find(run.curl
                                             ? "no reply within 1500 ms"
                                             : "no whole reply header within 2500 ms (the connect "
                                               "and reply limits, 1000 + 1500 ms)") !=
                            std::string::npos)
                    << message;
            else if (*m.limit)
                EXPECT_NE(message.find(m.limit), std::string::npos) << message;
            else // the size was announced: it is refused at once, or the body is too slow
                EXPECT_TRUE(
                    message.find("the reply announces 5000000000 bytes") != std::string::npos ||
                    message.find("slower than 50 bytes a second over 1000 ms") != std::string::npos)
                    << message;
        }
    }
}

} // namespace
