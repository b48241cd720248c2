/*
 * Exercises URL parsing, streaming, redirects, the proxy, time limits, cancelling and error texts
 * of HttpRequest against servers on the loopback address. The parameterised tests run once for
 * each back end and share a fixture that starts an in-process server with fixed routes, and its
 * Run helper does Open and then Send on one reused request. Settings made on that request, such as
 * a user agent, a stop or time limits, therefore last from one Run to the next within a test.
 * Misbehaving servers run as separate processes, one for each case. The URL and settings tests
 * need no server.
 */
#include "base/http/HttpRequest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TemplateService.h"
#include "TestEnvironment.h"
#include "platform/registry/Profile.h"

namespace qc::http {
namespace {

// A loopback server run by the test on 127.0.0.1 only.
class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer() { Stop(); }
    httplib::Server& server() { return m_Server; }
    // Binds before the thread starts, so the port is known as soon as this returns. A failed
    // ASSERT leaves only this function, not the test that called it.
    void Start() {
        m_Port = m_Server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_Port, 0);
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        // Holds the caller back until the accept loop runs, so a request or a Stop that follows at
        // once meets a running server.
        while (!m_Server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // May be called twice: after the first join the thread is no longer joinable, so the
    // destructor does nothing after an explicit Stop.
    void Stop() {
        if (m_Thread.joinable()) {
            m_Server.stop();
            m_Thread.join();
        }
    }
    int port() const { return m_Port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }

private:
    httplib::Server m_Server;
    std::thread m_Thread;
    int m_Port = 0;
};

// Fixed content whose i / 7 term breaks the repeat after 256 bytes: index 0 gives 0, while index
// 256 gives 33536 + 36, which is 36 in the low byte. Pieces lost or swapped at such a distance
// therefore show up in a comparison.
std::string Payload(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + i / 7) & 0xFF);
    return s;
}

class HttpRequestTest : public ::testing::TestWithParam<std::uint8_t> {
protected:
    // Runs before each parameterised test, so every one of them gets a fresh server on a port of
    // its own.
    void SetUp() override {
        // libcurl follows the desktop's proxy variables: the loopback servers are always reached
        // directly.
        ::setenv("no_proxy", "127.0.0.1,localhost,::1", 1);
        auto& s = m_Server.server();
        s.Get("/data", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(Payload(200000), "application/octet-stream");
        });
        s.Get("/r301", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/data", 301);
        });
        s.Get("/r302", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/data", 302);
        });
        // Redirects to itself and never gives a final reply, so a request for it can end only when
        // the client gives up.
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/loop", 302);
        });
        // The handler runs on a server thread while the test sets the target, hence the lock.
        s.Get("/away", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_AwayMutex);
            res.set_redirect(m_AwayTarget, 302);
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        // Sends back the two request headers joined by "|", so a test can read from the body what
        // really went over the wire.
        s.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("User-Agent") + "|" +
                                req.get_header_value("Accept"),
                            "text/plain");
        });
        // Leads to the echo above by a redirect, to show that the second request carries the same
        // headers as the first.
        s.Get("/to-headers", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/headers", 302);
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("type=" + req.get_header_value("Content-Type") + ";body=" + req.body,
                            "text/plain");
        });
        s.Post("/refuse", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("error page", "text/plain");
        });
        m_Server.Start();
    }

    // Runs one request; the body arrives in `body`.
    bool Run(const std::string& url, std::string& body, int verb = HttpRequest::VerbGet,
             const std::string& headers = "", const std::string& post = "",
             std::uint32_t chunk = 32768) {
        // Sets the back end before Open, as the request's contract asks, and on each call, so a
        // test need not do it itself.
        m_Request.m_Backend = GetParam();
        m_Request.m_Verb = verb;
        // A refused URL and a failed Send both give false here; after a refused URL the body still
        // holds its former content.
        if (m_Request.Open(url, false) != 0)
            return false;
        body.clear();
        // The body is handed over for a GET as well; it is then empty unless the caller passed
        // one.
        return m_Request.Send(headers, post.data(), std::uint32_t(post.size()), chunk,
                              [&](const char* d, size_t n) {
                                  body.append(d, n);
                                  return true;
                              });
    }

    // The mutex and the target stand before m_Server because members are destroyed in reverse
    // order: the server's threads, which use both, are joined before either goes away.
    std::mutex m_AwayMutex;
    std::string m_AwayTarget;
    LoopbackServer m_Server;
    // Declared last and so destroyed first, before m_Server is stopped and joined.
    HttpRequest m_Request;
};

TEST(HttpUrl, ParsesHttpAndHttpsOnly) {
    ParsedUrl u;
    // The fragment after "#" is a matter for the client and does not become part of the path that
    // is sent.
    ASSERT_TRUE(ParseHttpUrl("http://example.test:8080/a/b?c=d#frag", u));
    EXPECT_EQ(u.host, "example.test");
    EXPECT_EQ(u.port, 8080);
    EXPECT_EQ(u.path, "/a/b?c=d");
    // The scheme is lowered, the brackets of the IPv6 literal are dropped and the missing port
    // becomes the one of https.
    ASSERT_TRUE(ParseHttpUrl("HTTPS://[::1]/x", u));
    EXPECT_EQ(u.scheme, "https");
    EXPECT_EQ(u.host, "::1");
    EXPECT_EQ(u.port, 443);
    ASSERT_TRUE(ParseHttpUrl("http://h", u));
    EXPECT_EQ(u.path, "/");
    EXPECT_EQ(u.port, 80);
    // Covers another scheme, a missing host, ports outside 1 to 65535, an empty port or one with a
    // letter, blanks, and an unclosed bracket. The last entry holds a CR LF, which would otherwise
    // begin a header line of its own in the request.
    for (const char* bad :
         {"ftp://h/x", "file:///etc/passwd", "http://", "http://h:0/", "http://h:70000/",
          "http://h:/", "http://h:8x/", "http://a b/", "http://h/a b", "not a url", "http://[::1/",
          "http://h/\r\nX-Injected: 1"}) {
        EXPECT_FALSE(ParseHttpUrl(bad, u)) << bad;
    }
}

TEST(HttpUrl, ContentTypeIsTheHeaderLineNotAFixedOffset) {
    EXPECT_EQ(FindContentType("Content-Type: application/octet-stream\r\n"),
              "application/octet-stream");
    // The name matches in any case and the blanks around the value are trimmed, while those inside
    // it stay.
    EXPECT_EQ(FindContentType("X-Other: 1\r\ncontent-type:  text/plain ; charset=utf-8 \r\n"),
              "text/plain ; charset=utf-8");
    // The whole name has to match: one that merely ends in "Content-Type" does not count.
    EXPECT_EQ(FindContentType("X-Content-Type: nope\r\n"), "");
    EXPECT_EQ(FindContentType(""), "");
}

TEST_P(HttpRequestTest, OpenRefusesOtherSchemesAndResetsOnClose) {
    m_Request.m_Backend = GetParam();
    EXPECT_EQ(m_Request.Open("ftp://127.0.0.1/x", false), 3);
    EXPECT_EQ(m_Request.Open("no url", false), 3);
    // After a failed Open there is no request to send, so Send fails without calling the receiver
    // for a body.
    EXPECT_FALSE(m_Request.Send("", nullptr, 0, 1024, [](const char*, size_t) { return true; }));
    // Nothing is sent in this step, so no server has to listen on port 1.
    EXPECT_EQ(m_Request.Open("https://127.0.0.1:1/x", false), 0);
    EXPECT_EQ(m_Request.GetPath(), "/x");
    m_Request.Close();
    // 200 is also the status of a closed object, so by itself it does not prove that an exchange
    // took place.
    EXPECT_EQ(m_Request.GetStatus(), 200);
    EXPECT_EQ(m_Request.GetPath(), "");
}

TEST_P(HttpRequestTest, GetStreamsTheBodyFromTheUrlsPort) {
    std::string body;
    ASSERT_TRUE(Run(m_Server.Url("/data"), body));
    EXPECT_EQ(m_Request.GetStatus(), 200);
    EXPECT_EQ(body, Payload(200000));
    ASSERT_TRUE(Run(m_Server.Url("/headers"), body));
    // With no user agent and no header text given, both back ends must send the same default
    // values.
    EXPECT_EQ(body, "Mozilla/5.0 (compatible; )|*/*");
    // A caller's "User-Agent", also after a redirect; the reply's header lines stay readable.
    m_Request.m_UserAgent = "ZarnikEditor/1.0";
    for (const char* path : {"/headers", "/to-headers"}) {
        ASSERT_TRUE(Run(m_Server.Url(path), body)) << path;
        EXPECT_EQ(body, "ZarnikEditor/1.0|*/*") << path;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that lets parameters follow the type.
        EXPECT_EQ(FindContentType(m_Request.GetResponseHeaders()).rfind("text/plain", 0), 0u);
    }
}

TEST_P(HttpRequestTest, RedirectsAreFollowedAndLoopsEnd) {
    std::string body;
    for (const char* path : {"/r301", "/r302"}) {
        EXPECT_TRUE(Run(m_Server.Url(path), body)) << path;
        // The size shows that the body is that of /data alone, with nothing added from the
        // redirect reply.
        EXPECT_EQ(body.size(), 200000u) << path;
    }
    EXPECT_FALSE(Run(m_Server.Url("/loop"), body));

    // To another server (another port): followed as well.
    LoopbackServer other;
    other.server().Get("/there", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("arrived", "text/plain");
    });
    other.Start();
    {
        // Set only now because the port of the other server is not known before its Start.
        std::lock_guard lock(m_AwayMutex);
        m_AwayTarget = other.Url("/there");
    }
    EXPECT_TRUE(Run(m_Server.Url("/away"), body));
    EXPECT_EQ(body, "arrived");
    // The other server is a local and is stopped before the fixture's request is destroyed.
    // Closing here drops the connection first, so that stop need not wait for it.
    m_Request.Close();
}

TEST_P(HttpRequestTest, NotFoundGivesFalseAfterTheErrorPage) {
    std::string body;
    EXPECT_FALSE(Run(m_Server.Url("/missing"), body));
    EXPECT_EQ(m_Request.GetStatus(), 404);
    // A status other than 200 makes Send fail, yet the receiver still gets the page that came with
    // it.
    EXPECT_EQ(body, "not here");
}

TEST_P(HttpRequestTest, PostSendsTheContentTypeOfTheHeaderLine) {
    std::string body;
    // Content-Type stands second, so it must be found by name and not by position. The explicit
    // length 5 keeps the zero byte and the "c" after it, which a body treated as a C string would
    // lose.
    ASSERT_TRUE(Run(m_Server.Url("/echo"), body, HttpRequest::VerbPost,
                    "X-First: 1\r\nContent-Type: application/octet-stream\r\n",
                    std::string("a&b\0c", 5)));
    // An array keeps the embedded zero byte; sizeof less 1 drops just the terminating one.
    const char expected[] = "type=application/octet-stream;body=a&b\0c";
    EXPECT_EQ(body, std::string(expected, sizeof expected - 1));
    EXPECT_FALSE(Run(m_Server.Url("/refuse"), body, HttpRequest::VerbPost, "", "x"));
    EXPECT_EQ(m_Request.GetStatus(), 500);
}

TEST_P(HttpRequestTest, ChunksAreBoundedAndARefusalStops) {
    m_Request.m_Backend = GetParam();
    ASSERT_EQ(m_Request.Open(m_Server.Url("/data"), false), 0);
    size_t largest = 0, total = 0;
    // At most 1024 bytes a piece means at least 196 calls for 200000 bytes, whatever sizes the
    // back end reads from the network.
    ASSERT_TRUE(m_Request.Send("", nullptr, 0, 1024, [&](const char*, size_t n) {
        largest = std::max(largest, n);
        total += n;
        return true;
    }));
    EXPECT_LE(largest, 1024u);
    EXPECT_EQ(total, 200000u);

    ASSERT_EQ(m_Request.Open(m_Server.Url("/data"), false), 0);
    size_t calls = 0;
    // The receiver accepts pieces 1 and 2 and refuses the third. A count of exactly 3 afterwards
    // proves that it is not called again once it has refused.
    EXPECT_FALSE(
        m_Request.Send("", nullptr, 0, 1024, [&](const char*, size_t) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3u);
}

TEST_P(HttpRequestTest, ProxyWithBasicCredentials) {
    LoopbackServer proxy;
    // The pattern takes a request target of any form. The proxy answers by itself and forwards
    // nothing, so the word "proxied" in a body proves that the request came here and not to the
    // target server.
    proxy.server().Get(".*", [](const httplib::Request& req, httplib::Response& res) {
        std::string auth = req.get_header_value("Proxy-Authorization");
        if (auth != "Basic dXNlcjpwYXNz") { // user:pass
            res.status = 407;
            // A 407 reply names the accepted scheme in this header, which a client may wait for
            // before it sends credentials.
            res.set_header("Proxy-Authenticate", "Basic realm=\"test\"");
            res.set_content("auth " + auth, "text/plain");
            return;
        }
        res.set_content("proxied " + req.path, "text/plain");
    });
    proxy.Start();
    std::string target = m_Server.Url("/data");
    auto run = [&](const std::string& user, const std::string& password, std::string& body) {
        m_Request.m_Backend = GetParam();
        m_Request.m_ProxyHost = "127.0.0.1";
        m_Request.m_ProxyPort = proxy.port();
        EXPECT_EQ(m_Request.Open(target, true), 0);
        // Comes after Open because Open first closes, and so releases, what the object held from
        // the run before.
        m_Request.SetProxyCredentials(user, password);
        body.clear();
        return m_Request.Send("", nullptr, 0, 32768, [&](const char* d, size_t n) {
            body.append(d, n);
            return true;
        });
    };
    std::string body;
    EXPECT_FALSE(run("", "", body));
    EXPECT_EQ(m_Request.GetStatus(), 407);
    // The password alone is dropped, so the proxy sees the same request as in the run without
    // credentials.
    EXPECT_FALSE(run("", "pass", body)); // no user name: no credentials at all
    EXPECT_EQ(m_Request.GetStatus(), 407);
    EXPECT_TRUE(run("user", "pass", body)) << body;
    EXPECT_EQ(m_Request.GetStatus(), 200);
    EXPECT_NE(body.find("proxied"), std::string::npos) << body;
    // The path inside the reply shows that the proxy was told which resource was wanted.
    EXPECT_NE(body.find("/data"), std::string::npos) << body;
    m_Request.Close(); // lets the proxy stop without waiting for the kept-alive connection
}

TEST_P(HttpRequestTest, SilentServerEndsAfterTheTimeOuts) {
    // A loopback listener that takes the connection into its backlog and never answers.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The kernel completes connections for a listening socket without an accept, so the connect
    // limit is met and the wait for the reply is what runs out.
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);

    m_Request.m_Backend = GetParam();
    // Connect 300 ms, read and write 1000 ms each; the other limits keep their defaults. As the
    // whole-exchange limit stays at 300 seconds, an end after about one second comes from the read
    // limit.
    m_Request.m_Timeouts = {300, 1000, 1000};
    ASSERT_EQ(m_Request.Open("http://127.0.0.1:" + std::to_string(port) + "/", false), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m_Request.Send("", nullptr, 0, 1024, [](const char*, size_t) { return true; }));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(m_Request.GetStatus(), 500);
    // Far below the default 10 s: the injected time-out was used.
    EXPECT_LT(waited, std::chrono::seconds(8));
    ::close(fd);
}

// A request waiting on a server that answers nothing ends when its stop is raised from another
// thread (the time-outs are far away), and a raised stop fails the next Send before it sends.
TEST_P(HttpRequestTest, ARaisedStopEndsARequestWaitingOnASilentServer) {
    // Shared with the server's handler threads, which may outlive this body until the server
    // stops.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        int entered = 0;
        bool release = false;
    };
    // The handler captures the shared pointer by value and so keeps the gate alive by itself. The
    // references below are only short names for this test body.
    const auto gate = std::make_shared<Gate>();
    std::mutex& mutex = gate->mutex;
    std::condition_variable& changed = gate->changed;
    int& entered = gate->entered;
    bool& release = gate->release;
    auto silent = [gate](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(gate->mutex);
        ++gate->entered;
        gate->changed.notify_all();
        // Parks the handler thread until the test releases it. wait frees the mutex meanwhile, so
        // the test can read the count and set the flag.
        gate->changed.wait(lock, [&] { return gate->release; });
        res.set_content("late", "text/plain");
    };
    m_Server.server().Get("/silent", silent);
    m_Server.server().Post("/silent", silent);
    for (const int verb : {int(HttpRequest::VerbGet), int(HttpRequest::VerbPost)}) {
        SCOPED_TRACE(verb);
        auto stop = std::make_shared<TransferStop>();
        m_Request.m_Stop = stop;
        // Ten minutes each for connecting, reading and writing, so a prompt end can only come from
        // the raised stop.
        m_Request.m_Timeouts = {600000, 600000, 600000};
        // The count runs on over both rounds: it is 0 before the GET and 1 before the POST, so the
        // wait below is for this round's handler.
        const int before = entered;
        // Starts as true so that the check after the join passes only if Run really returned
        // false.
        bool sent = true;
        std::thread client([&] {
            std::string body;
            sent = Run(m_Server.Url("/silent"), body, verb, "", "x");
        });
        {
            std::unique_lock lock(mutex);
            // Raising the stop only after the handler was entered makes sure that the request has
            // gone out and is waiting for its reply.
            changed.wait(lock, [&] { return entered > before; });
        }
        stop->Raise();
        // The client thread uses m_Request until it ends, so its results may be read only after
        // this join.
        client.join();
        EXPECT_FALSE(sent);
        EXPECT_EQ(m_Request.GetTransportError(), HttpRequest::TransportError::Cancelled);

        std::string body;
        // The stop is still raised, so even a route that answers normally must fail, with no byte
        // delivered.
        EXPECT_FALSE(Run(m_Server.Url("/data"), body));
        EXPECT_EQ(m_Request.GetTransportError(), HttpRequest::TransportError::Cancelled);
        EXPECT_TRUE(body.empty());
        // Clearing the stop is enough to make the same request object usable again; the next Run
        // fetches the whole body.
        stop->Clear();
        EXPECT_TRUE(Run(m_Server.Url("/data"), body));
        EXPECT_EQ(body, Payload(200000));
    }
    // One entry for each verb: a back end that silently repeated the interrupted request would
    // raise the count.
    EXPECT_EQ(entered, 2);
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so that a handler about to wait cannot miss it. Without the release
        // the handlers would stay parked and Stop could not join the server.
        release = true;
        changed.notify_all();
    }
    m_Server.Stop(); // the handlers end before the test does
}

// A server of tests/fixtures/hostile_http.py in one mode, for the life of the object.
class HostileServer {
public:
    // A constructor cannot return a failure, so the tests check that Port() is above 0 before they
    // use the server.
    explicit HostileServer(const std::string& mode) {
        m_Port = qc::test::StartPortServer(
            {"python3", (qc::test::SourceDir() / "tests/fixtures/hostile_http.py").string(), mode},
            m_Pid);
    }
    ~HostileServer() { qc::test::StopPortServer(m_Pid); }
    int Port() const { return m_Port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_Port); }

private:
    pid_t m_Pid = -1;
    int m_Port = 0;
};

// Each hostile server ends the exchange at the limit it passes, soon, with the address and the
// limit in the error; the wait never reaches the far larger limits of a default exchange.
TEST_P(HttpRequestTest, HostileServersEndAtTheirLimitNamingTheAddress) {
    // One expected outcome: a maxBody of 0 sets no bound, and words is the exact text that follows
    // the address in the error.
    struct Case {
        const char* mode;
        std::uint64_t maxBody;
        HttpRequest::TransportError error;
        const char* words;
    };
    // The last two rows use the same server. Without a bound its slow body ends at the minimum
    // rate; with a bound of 1 << 20 = 1048576 bytes the announced length alone ends the exchange.
    const Case cases[] = {
        // libcurl sees the request go out and counts the reply limit from then; cpp-httplib
        // does not, and a header that drips outlasts its wait for each read: the connect and
        // reply limits together end it, and the message names both.
        {"drip", 0, HttpRequest::TransportError::Timeout,
         GetParam() == HttpRequest::BackendCurl
             ? "no reply within 1500 ms"
             : "no whole reply header within 2500 ms (the connect and reply limits, 1000 + "
               "1500 ms)"},
        {"silent", 0, HttpRequest::TransportError::Timeout, "no reply within 1500 ms"},
        {"drip-body", 0, HttpRequest::TransportError::Timeout,
         "slower than 50 bytes a second over 1000 ms"},
        {"liar", 0, HttpRequest::TransportError::Timeout,
         "slower than 50 bytes a second over 1000 ms"},
        {"liar", 1 << 20, HttpRequest::TransportError::TooLarge,
         "the reply announces 5000000000 bytes, more than the 1048576 bytes taken"},
    };
    for (const Case& c : cases) {
        // Both verbs run because HttpRequest declares a separate cpp-httplib function for GET.
        for (const int verb : {int(HttpRequest::VerbGet), int(HttpRequest::VerbPost)}) {
            SCOPED_TRACE(std::string(c.mode) + (verb == HttpRequest::VerbGet ? " GET" : " POST"));
            HostileServer server(c.mode);
            ASSERT_GT(server.Port(), 0);
            HttpRequest request;
            request.m_Backend = GetParam();
            request.m_Verb = verb;
            // In order: connect 1000 ms, read and write 1500 ms, whole exchange 6000 ms, at least
            // 50 bytes a second over windows of 1000 ms. That asks for 50 * 1000 / 1000 = 50 bytes
            // in a window.
            request.m_Timeouts = {1000, 1500, 1500, 6000, 50, 1000};
            request.m_MaxBodyBytes = c.maxBody;
            ASSERT_EQ(request.Open("http://" + server.Address() + "/catalogue", false), 0);
            const auto start = std::chrono::steady_clock::now();
            std::string body;
            EXPECT_FALSE(request.Send("", "x", 1, 1024, [&](const char* d, size_t n) {
                body.append(d, n);
                return true;
            }));
            const auto waited = std::chrono::steady_clock::now() - start;
            // Lies below the whole-exchange limit of 6000 ms, so a case that ended only there
            // would fail here.
            EXPECT_LT(waited, std::chrono::milliseconds(5000));
            EXPECT_EQ(request.GetTransportError(), c.error);
            EXPECT_EQ(request.GetTransportErrorText(),
                      "http://" + server.Address() + "/catalogue: " + c.words);
            // The size is refused after the status line has come in, so its 200 stays. A timeout
            // gives 500, even for a body that turned too slow after a complete header.
            EXPECT_EQ(request.GetStatus(),
                      c.error == HttpRequest::TransportError::TooLarge ? 200 : 500);
        }
    }
}

// Every failure names the address and its cause, whichever back end runs: cpp-httplib keeps no
// reason of its own, and used to say only "cannot connect" or that the reply ended early.
TEST_P(HttpRequestTest, EveryFailureNamesTheAddressAndTheCause) {
    const bool curl = GetParam() == HttpRequest::BackendCurl;
    // A port bound and never listened on refuses connections.
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof bound;
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    // The socket stays open until the end of the test, which keeps the port number from being
    // taken by a program that would answer.
    const std::string refusing = "127.0.0.1:" + std::to_string(ntohs(bound.sin_port));
    // A label longer than 63 characters is no DNS name: the resolver fails it without asking
    // any server.
    const std::string unnamed = std::string(70, 'q') + ".test";
    struct Case {
        const char* mode; // of the hostile server, or "" for the address given
        std::string address;
        HttpRequest::TransportError error;
        std::string words;
    };
    // Rows with an empty mode use the given address; the others start a server of that mode and
    // take its address instead.
    const std::vector<Case> cases = {
        {"", refusing, HttpRequest::TransportError::Connect, "cannot connect: Connection refused"},
        {"", unnamed + ":80", HttpRequest::TransportError::Connect,
         "cannot connect: the name " + unnamed + " was not resolved"},
        {"silent", "", HttpRequest::TransportError::Timeout, "no reply within 700 ms"},
        {"close", "", HttpRequest::TransportError::Other,
         "the connection closed without an answer"},
        // A reset is named where the back end sees it (cpp-httplib does not tell it apart).
        {"reset", "", HttpRequest::TransportError::Other,
         curl ? "the connection was reset without an answer"
              : "the connection closed without an answer"},
        {"garbage", "", HttpRequest::TransportError::Other, "the answer is not an HTTP reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.mode ? c.mode : c.address.c_str());
        // Stays empty for the rows with a fixed address; otherwise it ends its server process at
        // the end of each pass.
        std::unique_ptr<HostileServer> server;
        std::string address = c.address;
        if (*c.mode) {
            server = std::make_unique<HostileServer>(c.mode);
            ASSERT_GT(server->Port(), 0);
            address = server->Address();
        }
        HttpRequest request;
        request.m_Backend = GetParam();
        // A minimum rate of 0 switches that check off, and the 700 ms read limit passes long
        // before the 6000 ms for the whole exchange.
        request.m_Timeouts = {2000, 700, 700, 6000, 0, 1000};
        const std::string url = "http://" + address + "/catalogue";
        ASSERT_EQ(request.Open(url, false), 0);
        EXPECT_FALSE(request.Send("", nullptr, 0, 1024, [](const char*, size_t) { return true; }));
        EXPECT_EQ(request.GetTransportError(), c.error);
        const std::string& text = request.GetTransportErrorText();
        // Only the beginning is compared, so a back end may add details of its own after the
        // expected words.
        EXPECT_EQ(text.rfind(url + ": " + c.words, 0), 0u) << text;
        // The text has to stay on one line, whatever the system or the library put into it.
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        EXPECT_EQ(request.GetStatus(), 500);
    }
    ::close(sock);
}

// A cancel raised from another thread ends an exchange with a silent server at once, long before
// any limit.
TEST_P(HttpRequestTest, ACancelEndsTheExchangeAtOnce) {
    HostileServer server("silent");
    ASSERT_GT(server.Port(), 0);
    HttpRequest request;
    request.m_Backend = GetParam();
    // All four limits are 60 seconds, the whole-exchange one included, so none of them can explain
    // an end within a second.
    request.m_Timeouts = {60000, 60000, 60000, 60000};
    // The flag must exist before the client thread starts; after that only its atomic value
    // changes while Send runs.
    request.m_Cancel = std::make_shared<std::atomic<bool>>(false);
    ASSERT_EQ(request.Open("http://" + server.Address() + "/", false), 0);
    std::chrono::steady_clock::duration waited{};
    bool sent = true;
    std::thread client([&] {
        sent = request.Send("", nullptr, 0, 1024, [](const char*, size_t) { return true; });
    });
    // The server is another process and cannot tell the test that the request arrived, so a fixed
    // pause stands in for that signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the request is on its way
    const auto raised = std::chrono::steady_clock::now();
    request.m_Cancel->store(true);
    client.join();
    // Counted from the raise and not from the start of Send, so the pause of 300 ms is not part of
    // it.
    waited = std::chrono::steady_clock::now() - raised;
    EXPECT_FALSE(sent);
    EXPECT_EQ(request.GetTransportError(), HttpRequest::TransportError::Cancelled);
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
}

// The limits of the settings replace an exchange's own, each one that is set.
TEST(HttpLimits, SettingsReplaceTheOwnLimits) {
    const HttpTimeouts own{5000, 10000, 10000, 300000, 1024, 30000};
    // With nothing stored in the section, the exchange's own values must come back unchanged.
    HttpTimeouts t = ApplyNetworkSettings(own);
    EXPECT_EQ(t.connectMs, 5000);
    EXPECT_EQ(t.totalMs, 300000);
    ASSERT_TRUE(regstore::WriteProfileInt("Network", "ExchangeTimeout", 2500));
    // A stored 0 counts as set and switches the minimum rate off; it must not be taken for a
    // missing entry.
    ASSERT_TRUE(regstore::WriteProfileInt("Network", "MinimumRate", 0));
    ASSERT_TRUE(regstore::WriteProfileInt("Network", "ReplyTimeout", 700));
    t = ApplyNetworkSettings(own);
    EXPECT_EQ(t.connectMs, 5000);
    EXPECT_EQ(t.readMs, 700);
    // The one ReplyTimeout entry replaces both the read and the write limit.
    EXPECT_EQ(t.writeMs, 700);
    EXPECT_EQ(t.totalMs, 2500);
    EXPECT_EQ(t.minBytesPerSecond, 0);
    // RateWindow was not stored, so the own window stays although the rate beside it was replaced.
    EXPECT_EQ(t.rateWindowMs, 30000);
    // A null key removes the whole section, so the stored limits do not reach tests that run later
    // in the same process; the next line shows the own value back in force.
    ASSERT_TRUE(regstore::WriteProfileString("Network", nullptr, nullptr));
    EXPECT_EQ(ApplyNetworkSettings(own).totalMs, 300000);
}

// Runs each parameterised test twice, and the name function ends the test names in Httplib or Curl
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Backends, HttpRequestTest,
                         ::testing::Values(std::uint8_t(HttpRequest::BackendHttplib),
                                           std::uint8_t(HttpRequest::BackendCurl)),
                         [](const auto& info) { return info.param == 0 ? "Httplib" : "Curl"; });

} // namespace
} // namespace qc::http
