// Downloads through outside servers on loopback: tinyproxy (a proxy with and without Basic
// credentials, read through GetProxySettings) and pyftpdlib (FTP for the form client).

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "LogCapture.h"
#include "TemplateService.h"
#include "TestEnvironment.h"
#include "base/http/HttpRequest.h"
#include "base/http/ProxySettings.h"
#include "base/http/W3Client.h"

extern char** environ;

namespace qc::http {
namespace {

using qc::test::TestRoot;
using qc::test::WriteFileBytes;

// A program run for one test, ended when the test ends.
class Child {
public:
    explicit Child(std::vector<std::string> args, int* portFromStdout = nullptr) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_Pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (portFromStdout) {
            std::string line;
            char c;
            while (::read(fds[0], &c, 1) == 1 && c != '\n')
                line += c;
            *portFromStdout = std::atoi(line.c_str());
        }
        ::close(fds[0]);
    }
    ~Child() {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGTERM);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }
    bool Started() const { return m_Pid > 0; }

private:
    pid_t m_Pid = -1;
};

int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// Waits until something accepts connections on the port (the proxy has started).
void WaitForListener(int port) {
    for (;;) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (ok)
            return;
        std::this_thread::yield();
    }
}

bool HasPyftpdlib() {
    return std::filesystem::exists("/usr/bin/python3") &&
           qc::test::RunCommand({"/usr/bin/python3", "-c", "import pyftpdlib"}).exitCode == 0;
}

class ProxyOracle : public ::testing::TestWithParam<std::uint8_t> {};

TEST_P(ProxyOracle, ThroughTinyproxyWithAndWithoutCredentials) {
    QC_REQUIRE_TOOL("tinyproxy");
    qc::test::TemplateService service(TestRoot() / "served");
    ASSERT_GT(service.Port(), 0);
    service.Put("f.txt", "through the proxy");
    const std::string secret = "pr0xy-s3cret-word";
    for (bool auth : {false, true}) {
        SCOPED_TRACE(auth ? "credentials" : "open proxy");
        const int port = FreePort();
        const auto conf = TestRoot() / (auth ? "auth.conf" : "open.conf");
        const auto log = TestRoot() / (auth ? "auth.log" : "open.log");
        std::string text = "Port " + std::to_string(port) +
                           "\nListen 127.0.0.1\nAllow 127.0.0.1\n" + "LogFile \"" + log.string() +
                           "\"\nLogLevel Connect\nMaxClients 10\n";
        if (auth)
            text += "BasicAuth u " + secret + "\n";
        WriteFileBytes(conf, text);
        Child proxy({qc::test::FindTool("tinyproxy"), "-d", "-c", conf.string()});
        ASSERT_TRUE(proxy.Started());
        WaitForListener(port);

        qc::test::LogCapture capture;
        for (const std::string& password : {secret, std::string("wrong")}) {
            SetProxySettingsSource([&] {
                ProxySettings p;
                p.useProxy = true;
                p.host = "127.0.0.1";
                p.port = port;
                p.needAuth = auth;
                p.login = "u";
                p.password = password;
                return p;
            });
            service.ClearLog();
            HttpRequest request;
            request.m_Backend = GetParam();
            const ProxySettings settings = GetProxySettings();
            ApplyProxyAddress(request, settings);
            ASSERT_EQ(request.Open(service.Url("/f.txt"), settings.useProxy), 0);
            ApplyProxyLogin(request, settings);
            std::string body;
            const bool ok = request.Send("", nullptr, 0, 1024, [&](const char* d, std::size_t n) {
                body.append(d, n);
                return true;
            });
            const bool right = !auth || password == secret;
            EXPECT_EQ(ok, right) << password;
            if (right) {
                EXPECT_EQ(body, "through the proxy");
                const auto requests = service.Requests();
                ASSERT_EQ(requests.size(), 1u);
                EXPECT_NE(requests[0].find("\"Via\""), std::string::npos) << requests[0];
                EXPECT_EQ(requests[0].find("Proxy-Authorization"), std::string::npos);
            } else {
                // tinyproxy refuses with 401; other proxies with 407: either way nothing reaches
                // the server.
                EXPECT_TRUE(request.GetStatus() == 407 || request.GetStatus() == 401)
                    << request.GetStatus();
                EXPECT_TRUE(service.Requests().empty());
            }
            if (!auth)
                break;
        }
        for (const auto& line : capture.Lines())
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
    SetProxySettingsSource({});
}

INSTANTIATE_TEST_SUITE_P(Backends, ProxyOracle,
                         ::testing::Values(HttpRequest::BackendHttplib, HttpRequest::BackendCurl),
                         [](const auto& info) { return info.param == 0 ? "httplib" : "curl"; });

TEST(FtpOracle, FormClientGetsAFileFromPyftpdlib) {
    if (!HasPyftpdlib())
        GTEST_SKIP() << "outside tool not installed: python3-pyftpdlib";
    const auto folder = TestRoot() / "ftp";
    std::filesystem::create_directories(folder);
    std::string data(300000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + i / 13) & 0xFF);
    WriteFileBytes(folder / "file.bin", data);
    const std::string script = "import sys\n"
                               "from pyftpdlib.authorizers import DummyAuthorizer\n"
                               "from pyftpdlib.handlers import FTPHandler\n"
                               "from pyftpdlib.servers import FTPServer\n"
                               "a=DummyAuthorizer(); a.add_user('u','p',sys.argv[1],perm='elr')\n"
                               "h=FTPHandler; h.authorizer=a\n"
                               "s=FTPServer(('127.0.0.1',0),h)\n"
                               "print(s.socket.getsockname()[1],flush=True)\n"
                               "s.serve_forever()\n";
    int port = 0;
    Child server({"/usr/bin/python3", "-c", script, folder.string()}, &port);
    ASSERT_GT(port, 0);
    W3Client client;
    ASSERT_TRUE(client.Open("ftp://u:p@127.0.0.1:" + std::to_string(port) + "/file.bin"));
    EXPECT_EQ(client.Protocol(), W3Client::kFtp);
    ASSERT_TRUE(client.Send(client.CurrentPath(), W3Client::kGet));
    EXPECT_EQ(client.QueryContentLength(), data.size());
    std::string body;
    char block[4096];
    std::size_t n;
    while ((n = client.Read(block, sizeof block)) > 0)
        body.append(block, n);
    EXPECT_EQ(body, data);
    W3Client wrong;
    ASSERT_TRUE(wrong.Open("ftp://u:bad@127.0.0.1:" + std::to_string(port) + "/file.bin"));
    EXPECT_FALSE(wrong.Send(wrong.CurrentPath(), W3Client::kGet));
}

} // namespace
} // namespace qc::http
