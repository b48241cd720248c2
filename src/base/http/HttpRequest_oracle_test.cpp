// Both back ends against an independent HTTP server (Python's http.server) on 127.0.0.1.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "TestEnvironment.h"
#include "base/http/HttpRequest.h"

// POSIX leaves this declaration to the program. PythonServer passes it to posix_spawn, so the
// child gets the environment of the test process.
extern char** environ;

namespace qc::http {
namespace {

// Port 0 in the zeroed address makes bind pick an unused port, and getsockname reads which one it
// was. The socket is closed again so that the Python server can bind the same number, so the
// caller should use it soon.
int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Probes with a real TCP connection that is closed at once without a request; it succeeds as soon
// as something listens on the port.
bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(std::uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

class PythonServer {
public:
    // Starts the server as a child process and returns once its port accepts connections or the
    // wait has run out.
    PythonServer(const std::string& folder, int port) {
        std::vector<std::string> args = {"/usr/bin/python3", "-m",        "http.server",
                                         "--bind",           "127.0.0.1", std::to_string(port),
                                         "--directory",      folder};
        // posix_spawn wants mutable, null-terminated arguments. The pointers lead into the strings
        // of args, which must stay unchanged until the spawn.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output and error stream go to /dev/null, which keeps the server's request log out of the
        // test output.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_Pid = -1;
        // The pid stays at -1 after a failed spawn; the wait below, the destructor and started()
        // all go by that.
        posix_spawn_file_actions_destroy(&actions);
        // At most 200 pauses of 50 ms, so about 10 seconds; a failed spawn skips the wait.
        for (int i = 0; i < 200 && m_Pid > 0 && !Accepts(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Waiting after SIGTERM reaps the child, so neither a zombie nor a bound port is left behind.
    ~PythonServer() {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGTERM);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }
    // Tells only that the process was spawned; it is also true when the port did not open within
    // the wait.
    bool started() const { return m_Pid > 0; }

private:
    pid_t m_Pid = -1;
};

// md5sum prints 32 hex digits and then a file name, which is cut off here.
std::string Md5(const std::string& bytes) {
    auto r = test::RunCommand({"md5sum"}, bytes);
    return r.out.substr(0, 32);
}

TEST(HttpRequestOracle, GetFromAnIndependentServerKeepsEveryByte) {
    QC_REQUIRE_TOOL("/usr/bin/python3");
    QC_REQUIRE_TOOL("md5sum");
    auto folder = test::TestRoot() / "www";
    std::filesystem::create_directories(folder);
    std::string content;
    // Gives fixed binary content, cut to the low byte: i = 1 gives 7919 >> 3 = 989, stored as
    // 0xDD. With 300000 bytes and pieces of at most 32768, the body needs at least 10 calls of the
    // receiver.
    for (unsigned i = 0; i < 300000; ++i)
        content += char((i * 7919u) >> 3);
    test::WriteFileBytes(folder / "file.bin", content);
    ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1); // never through a proxy of the environment
    int port = FreeLoopbackPort();
    PythonServer server(folder.string(), port);
    ASSERT_TRUE(server.started());
    for (std::uint8_t backend : {HttpRequest::BackendHttplib, HttpRequest::BackendCurl}) {
        HttpRequest request;
        request.m_Backend = backend;
        ASSERT_EQ(request.Open("http://127.0.0.1:" + std::to_string(port) + "/file.bin", false), 0);
        std::string body;
        EXPECT_TRUE(request.Send("", nullptr, 0, 32768, [&](const char* d, size_t n) {
            body.append(d, n);
            return true;
        })) << int(backend);
        EXPECT_EQ(request.GetStatus(), 200);
        // Comparing digests keeps a failure message short where the bodies would print 300000
        // bytes.
        EXPECT_EQ(Md5(body), Md5(content)) << int(backend);

        // The same object is opened again without a Close in between, since Open closes the
        // earlier exchange first.
        ASSERT_EQ(request.Open("http://127.0.0.1:" + std::to_string(port) + "/absent.bin", false),
                  0);
        EXPECT_FALSE(request.Send("", nullptr, 0, 1024, [](const char*, size_t) { return true; }));
        EXPECT_EQ(request.GetStatus(), 404) << int(backend);
    }
}

} // namespace
} // namespace qc::http

namespace qc::http {
namespace {

// https is accepted, and a certificate that no authority signed is refused by both back ends.
TEST(HttpRequestOracle, HttpsChecksTheServerCertificate) {
    // Makes a self-signed certificate valid for one day. Its name matches the address, so the
    // missing authority is what is left to refuse, and -nodes leaves the key without a passphrase
    // for SSLServer to load.
    QC_REQUIRE_TOOL("openssl");
    auto cert = test::TestRoot() / "cert.pem", key = test::TestRoot() / "key.pem";
    auto r = test::RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                               "-keyout", key.string(), "-out", cert.string(), "-days", "1",
                               "-subj", "/CN=127.0.0.1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid());
    bool served = false;
    server.Get("/x", [&](const httplib::Request&, httplib::Response& res) {
        served = true;
        res.set_content("secret", "text/plain");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (std::uint8_t backend : {HttpRequest::BackendHttplib, HttpRequest::BackendCurl}) {
        HttpRequest request;
        request.m_Backend = backend;
        ASSERT_EQ(request.Open("https://127.0.0.1:" + std::to_string(port) + "/x", false), 0);
        std::string body;
        EXPECT_FALSE(request.Send("", nullptr, 0, 1024, [&](const char* d, size_t n) {
            body.append(d, n);
            return true;
        })) << int(backend);
        EXPECT_EQ(body, "") << int(backend);
        // The handshake fails before any HTTP reply, so this 500 is the object's own value for "no
        // response" and not a status from the server.
        EXPECT_EQ(request.GetStatus(), 500) << int(backend);
    }
    // Shows that neither back end sent its request before judging the certificate.
    EXPECT_FALSE(served);
    // Makes listen_after_bind return; without it the join below would wait forever.
    server.stop();
    thread.join();
}

} // namespace
} // namespace qc::http
