/*
 * Runs the node, user and identity calls against a fake store and checks both ends: the request as
 * the store logged it, and the value or exception the caller gets. A test makes its client through
 * the fixture, scripts odd replies with SetRules and reads the traffic back through Log(). Rules
 * and log belong to the fixture's store, so SetRules or ClearLog has to come before the call it is
 * meant for. Ids count from 1 in each new store, which is why the rules name /nodes/1 after a
 * single NewFile.
 */
#include "cloud/api/Apis.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <thread>

#include "FakeCloud.h"

namespace org::openapitools::client::api {
namespace {

using model::AddNodeBody;
using web::json::value;

// The store and the client both get this token, and the expected headers spell it out as "Bearer
// test-token", so the three change together.
constexpr const char* kToken = "test-token";

// The token goes in through the OAuth2 settings and not as a ready header, so the tests also show
// that the client turns it into Authorization itself.
web::http::client::http_client_config BearerConfig(const std::string& token) {
    web::http::client::http_client_config http;
    web::http::oauth2::experimental::oauth2_config oauth("", "", "", "", "");
    web::http::oauth2::experimental::oauth2_token bearer(token);
    oauth.set_token(bearer);
    http.set_oauth2(oauth);
    return http;
}

// GoogleTest builds a new fixture for each test, so ids, rules and log start afresh and the tests
// do not depend on their order.
class CloudApi : public ::testing::Test {
protected:
    // The adjustment runs after the defaults are set and before the client is built, so it can
    // override the address, the token settings or the user agent.
    std::shared_ptr<ApiClient> Client(const std::function<void(ApiConfiguration&)>& adjust = {}) {
        auto config = std::make_shared<ApiConfiguration>();
        // The address gets an extra slash here, yet the logged paths are expected to begin with
        // /api/api/v1, so MakeApiBaseUrl has to cope with a trailing slash.
        config->setBaseUrl(MakeApiBaseUrl(m_Cloud.Address() + "/"));
        config->setHttpConfig(BearerConfig(kToken));
        config->setUserAgent("quillcut-test");
        // An empty std::function tests false; calling it would throw std::bad_function_call.
        if (adjust)
            adjust(*config);
        return std::make_shared<ApiClient>(config);
    }
    // Gives the requests so far in the order they are listed, so log[0] is the first since
    // ClearLog and back() the latest. It is a copy: requests made later need another call.
    std::vector<value> Log() const {
        std::vector<value> entries;
        for (const auto& line : m_Cloud.Requests())
            entries.push_back(value::parse(line));
        return entries;
    }
    // Type 1 makes a file; the folder in the request table below uses type 0. get() waits, so the
    // node exists in the store when this returns.
    std::shared_ptr<model::Node> NewFile(NodeApi& api, const std::string& name) {
        auto body = std::make_shared<AddNodeBody>();
        body->setName(name);
        body->setType(1);
        return api.createNode(body).get();
    }
    // A member, so it is still there when the clients, which are locals and temporaries of a test
    // body, go away.
    qc::test::FakeCloud m_Cloud{kToken};
};

template <class F> ApiException ApiFailure(F&& call) {
    try {
        call();
    } catch (const ApiException& e) {
        // ApiException is also a std::exception, so its handler must stand before the general one,
        // or refusals would be counted as other exceptions.
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other exception: " << e.what();
        return ApiException(0, "");
    }
    ADD_FAILURE() << "no exception";
    return ApiException(0, "");
}

std::string Content(const ApiException& e) {
    if (!e.getContent())
        return "<none>";
    std::ostringstream out;
    // This reads the stream to its end, so the content of one failure can be taken only once.
    out << e.getContent()->rdbuf();
    return out.str();
}

// Goes through the operations in one table and compares method, path, query, headers and body with
// what the store logged.
TEST_F(CloudApi, EveryOperationSendsItsRequest) {
    auto client = Client();
    NodeApi nodes(client);
    const auto file = NewFile(nodes, "a.txt");
    ASSERT_EQ(file->getId(), 1);
    ASSERT_EQ(file->getCellId(), 1);
    m_Cloud.ClearLog();

    // This filter asks for a.txt, but by the time it is sent the update row has renamed the file
    // to b.txt, so the expected list is empty.
    auto filter = std::make_shared<model::FilterNodeList_request>();
    filter->setName("a.txt");
    filter->setDeleted(false);
    auto update = std::make_shared<model::UpdateNodeBody>();
    update->setName("b.txt");
    auto upload = std::make_shared<model::CellUploadingBody>();
    upload->setMimeType("video/mp4");
    // 12000000 bytes in chunks of 5242880 make two full chunks (10485760) and a rest of 1514240,
    // hence the three upload URLs expected below.
    upload->setSize(12000000);
    upload->setChunkSize(5242880);
    auto replace = std::make_shared<model::CellReplaceBody>();
    replace->setCellId(1);
    auto abort = std::make_shared<model::CellAbortMultipartUploadingBody>();
    abort->setUploadId("upload-1");
    auto folder = std::make_shared<AddNodeBody>();
    folder->setName("Clips");
    folder->setType(0);

    struct Row {
        std::function<void()> call;
        const char* method;
        const char* path;
        // Parameters appear in name order, not argument order: parent 0, page 2 and perPage 50
        // give page=2&parent=0&perPage=50. A given 0 is sent, while an absent optional leaves no
        // key. Values are percent-encoded, as "a b&c" becomes a%20b%26c.
        const char* query;
        // An optional body left out of a POST still goes out as the JSON text null, so those rows
        // hold the string "null" and not nullptr.
        const char* body; // nullptr: no body
    };
    UsersApi users(client);
    IamApi iam(client);
    // The rows run in this order on one store and build on each other. The first adds a folder to
    // the file made above, so the lists hold 2 nodes; the update changes the name that the filter
    // looks for; the file is deleted only after the rows that need it.
    const Row rows[] = {
        {[&] { EXPECT_EQ(nodes.createNode(folder).get()->getName(), "Clips"); }, "POST", "/nodes",
         "", R"({"name":"Clips","type":0})"},
        {[&] { EXPECT_EQ(nodes.getNode(1).get()->getName(), "a.txt"); }, "GET", "/nodes/1", "",
         nullptr},
        {[&] { EXPECT_EQ(nodes.updateNode(1, update).get()->getName(), "b.txt"); }, "PATCH",
         "/nodes/1", "", R"({"name":"b.txt"})"},
        {[&] { EXPECT_EQ(nodes.getNodeList({}, {}, {}).get().size(), 2u); }, "GET", "/nodes", "",
         nullptr},
        {[&] { (void)nodes.getNodeList(std::nullopt, 2, std::nullopt).get(); }, "GET", "/nodes",
         "page=2", nullptr},
        {[&] { EXPECT_EQ(nodes.getNodeList(0, 2, 50).get().size(), 2u); }, "GET", "/nodes",
         "page=2&parent=0&perPage=50", nullptr},
        {[&] { EXPECT_EQ(nodes.filterNodeList(std::nullopt).get().size(), 2u); }, "POST",
         "/nodes/filter", "", "null"},
        {[&] { EXPECT_TRUE(nodes.filterNodeList(filter).get().empty()); }, "POST", "/nodes/filter",
         "", R"({"deleted":false,"name":"a.txt"})"},
        {[&] { EXPECT_EQ(nodes.getCell(1).get()->getStatus()->getValue(), 5); }, "GET", "/cells/1",
         "", nullptr},
        {[&] { EXPECT_TRUE(nodes.getCellDownloadInfo(1, "a b&c").get()->sizeIsSet()); }, "GET",
         "/cells/1/download", "name=a%20b%26c", nullptr},
        {[&] { EXPECT_EQ(nodes.getCellUploadUrls(1, upload).get()->getUrls().size(), 3u); }, "POST",
         "/cells/1/upload", "", R"({"chunkSize":5242880,"mimeType":"video/mp4","size":12000000})"},
        {[&] { EXPECT_TRUE(nodes.replaceCellInNode(1, replace).get()->idIsSet()); }, "PUT",
         "/nodes/1/cells", "", R"({"cellId":1})"},
        {[&] { nodes.completeCellUploading(1, std::nullopt).get(); }, "POST",
         "/cells/1/upload/complete", "", "null"},
        {[&] { nodes.abortCellUploading(1, abort).get(); }, "POST", "/cells/1/upload/abort", "",
         R"({"uploadId":"upload-1"})"},
        {[&] { nodes.deleteNode(1).get(); }, "DELETE", "/nodes/1", "", nullptr},
        {[&] { EXPECT_EQ(iam.toSession().get()->getUser()->getId(), 42); }, "GET", "/whoami", "",
         nullptr},
        {[&] { EXPECT_EQ(users.getUserStorage(42).get()->getStorage()->getQuota(), 10737418240); },
         "GET", "/users/42/storage", "", nullptr},
    };
    for (const Row& row : rows) {
        // With the log emptied here, the single entry expected below can only come from this row.
        m_Cloud.ClearLog();
        // An assertion rather than an expectation: later rows rely on what this one did, so the
        // test stops here.
        ASSERT_NO_THROW(row.call()) << row.method << " " << row.path;
        const auto log = Log();
        ASSERT_EQ(log.size(), 1u) << row.path;
        const value& entry = log[0];
        EXPECT_EQ(entry.at("method").as_string(), row.method) << row.path;
        EXPECT_EQ(entry.at("path").as_string(), std::string("/api/api/v1") + row.path);
        EXPECT_EQ(entry.at("query").as_string(), row.query) << row.path;
        const auto& headers = entry.at("headers");
        EXPECT_EQ(headers.at("Accept").as_string(), "application/json") << row.path;
        // The header is expected on GET and DELETE as well, although they send no body.
        EXPECT_EQ(headers.at("Content-Type").as_string(), "application/json") << row.path;
        EXPECT_EQ(headers.at("Authorization").as_string(), "Bearer test-token") << row.path;
        EXPECT_EQ(headers.at("User-Agent").as_string(), "quillcut-test") << row.path;
        // The store logs a missing body as an empty string, which keeps it apart from the text
        // null.
        EXPECT_EQ(entry.at("body").as_string(), row.body ? row.body : "") << row.path;
    }
}

// Checks which setting wins when a header is given twice, and what happens without a token.
TEST_F(CloudApi, DefaultHeadersAndUserAgent) {
    struct Case {
        std::map<std::string, std::string> defaults;
        std::string userAgent;
        std::string sentAgent;
    };
    // First, an empty user agent is still sent, as an empty header. Second, a User-Agent among the
    // default headers beats the configured one. Third, the operation's own Accept beats a default
    // Accept, while an unrelated default header passes through.
    const Case cases[] = {
        {{}, "", ""},
        {{{"User-Agent", "Own/1"}}, "quillcut-test", "Own/1"},
        {{{"Accept", "text/plain"}, {"X-Extra", "kept"}}, "ua", "ua"},
    };
    for (const Case& c : cases) {
        m_Cloud.ClearLog();
        auto client = Client([&](ApiConfiguration& config) {
            config.getDefaultHeaders() = c.defaults;
            config.setUserAgent(c.userAgent);
        });
        (void)NodeApi(client).getNodeList({}, {}, {}).get();
        const auto log = Log();
        ASSERT_EQ(log.size(), 1u);
        const auto& headers = log[0].at("headers");
        // at() throws on a missing field, so this check makes an absent header a plain test
        // failure.
        ASSERT_TRUE(headers.has_field("User-Agent"));
        EXPECT_EQ(headers.at("User-Agent").as_string(), c.sentAgent);
        EXPECT_EQ(headers.at("Accept").as_string(), "application/json");
        if (c.defaults.count("X-Extra")) {
            EXPECT_EQ(headers.at("X-Extra").as_string(), "kept");
        }
    }
    // Without the bearer token the store refuses the call.
    auto anonymous = Client([](ApiConfiguration& config) { config.setHttpConfig({}); });
    // The adjustment replaces the whole HTTP configuration, and the bearer token goes with it.
    const auto e = ApiFailure([&] { (void)IamApi(anonymous).toSession().get(); });
    EXPECT_EQ(e.error_code().value(), 401);
    EXPECT_STREQ(e.what(), "error calling toSession: Unauthorized");
}

// The calls below have no get(): the exception must come from the call itself, before there is a
// task. The empty log at the end proves that nothing was sent.
TEST_F(CloudApi, MissingBodiesFailBeforeAnyRequest) {
    NodeApi nodes(Client());
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { (void)nodes.createNode(nullptr); },
         "Missing required parameter 'addNodeBody' when calling NodeApi->createNode"},
        {[&] { (void)nodes.getCellUploadUrls(1, nullptr); },
         "Missing required parameter 'cellUploadingBody' when calling NodeApi->getCellUploadUrls"},
        {[&] { (void)nodes.replaceCellInNode(1, nullptr); },
         "Missing required parameter 'cellReplaceBody' when calling NodeApi->replaceCellInNode"},
        {[&] { (void)nodes.updateNode(1, nullptr); },
         "Missing required parameter 'updateNodeBody' when calling NodeApi->updateNode"},
    };
    for (const Case& c : cases) {
        const auto e = ApiFailure(c.call);
        // This 400 is made on the client's side and is no answer of the store, so there is no
        // content to go with it.
        EXPECT_EQ(e.error_code().value(), 400);
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.getContent(), nullptr);
    }
    EXPECT_TRUE(m_Cloud.Requests().empty());
}

// Covers what becomes of a reply once it has arrived: the status, the content type and the JSON
// are each checked, and the response handler sees the statuses on the way.
TEST_F(CloudApi, ReplyChecks) {
    auto client = Client();
    std::vector<int> seen;
    client->setResponseHandler([&](web::http::status_code status, const web::http::http_headers&) {
        seen.push_back(status);
    });
    NodeApi nodes(client);
    NewFile(nodes, "a.txt");

    // The id is not checked before sending: -1 goes into the path as it is, and the store's 404
    // decides.
    const auto missing = ApiFailure([&] { (void)nodes.getNode(-1).get(); });
    EXPECT_EQ(missing.error_code().value(), 404);
    EXPECT_STREQ(missing.what(), "error calling getNode: Not Found");
    EXPECT_EQ(Content(missing), R"({"error": "no such node"})");
    EXPECT_EQ(Log().back().at("path").as_string(), "/api/api/v1/nodes/-1");

    // A content type that starts with application/json passes, even application/jsonx, and so does
    // a missing one. The statuses 302 and 399 are parsed like a success, while 500 and 503 fail
    // with the reply's reason in the text.
    struct Case {
        const char* rule;
        int code;         // 0: parsed
        const char* what; // for a failure
    };
    // clang-format off
    const Case cases[] = {
        {R"({"content_type": "text/html", "body": "<html/>"})", 500,
         "error calling getNode: unexpected response type: text/html"},
        {R"({"content_type": "application/json; charset=utf-8"})", 0, ""},
        {R"({"content_type": "application/jsonx"})", 0, ""},
        {R"({"no_content_type": true})", 0, ""},
        {R"({"status": 302})", 0, ""},
        {R"({"status": 399})", 0, ""},
        {R"({"status": 503, "reason": "Busy", "body": "try later"})", 503,
         "error calling getNode: Busy"},
        {R"({"status": 500, "reason": "bad\u0001reason"})", 500,
         "error calling getNode: bad\u0001reason"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Skipping the rule's opening brace splices it into the object begun here: {"status": 302}
        // becomes [{"method": "GET", "path": "/api/api/v1/nodes/1", "status": 302}].
        m_Cloud.SetRules(std::string("[") + R"({"method": "GET", "path": "/api/api/v1/nodes/1", )" +
                         (c.rule + 1) + "]");
        if (c.code == 0) {
            EXPECT_EQ(nodes.getNode(1).get()->getName(), "a.txt") << c.rule;
            continue;
        }
        const auto e = ApiFailure([&] { (void)nodes.getNode(1).get(); });
        EXPECT_EQ(e.error_code().value(), c.code) << c.rule;
        EXPECT_STREQ(e.what(), c.what);
        EXPECT_NE(Content(e), "<none>");
    }
    m_Cloud.SetRules("[]");
    EXPECT_EQ(seen.front(), 200); // the creation
    // The second reply was the 404 for node -1, so the handler runs for failures too.
    EXPECT_EQ(seen[1], 404);
    // A single 503 also shows that a refused call is not repeated.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 503), 1);

    // Lists: an object is the JSON library's error, an empty array an empty list.
    m_Cloud.SetRules(R"([{"path": "/api/api/v1/nodes", "json": {"id": 1}, "times": 1},
                         {"path": "/api/api/v1/nodes", "json": []}])");
    // The first rule holds for one request only, so this call gets the object and the next one the
    // empty array.
    EXPECT_THROW((void)nodes.getNodeList({}, {}, {}).get(), web::json::json_exception);
    EXPECT_TRUE(nodes.getNodeList({}, {}, {}).get().empty());
    // A reply that is not JSON, an empty one included.
    // (hexadecimal bodies: "{"id": ", empty, and a string of invalid UTF-8)
    for (const char* body : {"7b226964223a20", "", "22fffe22"}) {
        m_Cloud.SetRules(std::string(R"([{"path": "/api/api/v1/nodes/1", "body_hex": ")") + body +
                         "\"}]");
        EXPECT_THROW((void)nodes.getNode(1).get(), web::json::json_exception) << body;
    }
    // A deleted node answers 204 with no body.
    m_Cloud.SetRules("[]");
    EXPECT_NO_THROW(nodes.deleteNode(1).get());
}

// A transfer that breaks must surface as a plain http_exception with a system error code, never as
// an ApiException, which stands for an answer of the service.
TEST_F(CloudApi, TransportFailures) {
    NodeApi nodes(Client());
    NewFile(nodes, "a.txt");
    struct Case {
        const char* rule;
        std::errc code;
    };
    // clang-format off
    const Case cases[] = {
        {R"({"truncate": 5})", std::errc::io_error},
        {R"({"drop": true})", std::errc::io_error},
        {R"({"huge": 100000000})", std::errc::message_size},
        {R"({"long_header": 1000000})", std::errc::io_error},
    };
    // clang-format on
    for (const Case& c : cases) {
        m_Cloud.SetRules(std::string(R"([{"path": "/api/api/v1/nodes/1", )") + (c.rule + 1) + "]");
        try {
            (void)nodes.getNode(1).get();
            ADD_FAILURE() << c.rule;
        } catch (const ApiException& e) {
            // ApiException derives from http_exception, so it has to be caught first or the mix-up
            // would go unnoticed.
            ADD_FAILURE() << c.rule << ": " << e.what();
        } catch (const web::http::http_exception& e) {
            // Comparing whole error codes checks the category as well as the number.
            EXPECT_EQ(e.error_code(), std::make_error_code(c.code)) << c.rule << ": " << e.what();
        }
    }

    // A refused connection: a port nobody listens on.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind picks a free one and getsockname reads it back. The socket never
    // listens and is closed before the call, so connecting there is refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    auto refused = Client([&](ApiConfiguration& config) {
        // sin_port is in network byte order; without ntohs the URL would name another port on a
        // little-endian machine.
        config.setBaseUrl(
            MakeApiBaseUrl("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port))));
    });
    try {
        (void)NodeApi(refused).getNode(1).get();
        ADD_FAILURE() << "no failure";
    } catch (const ApiException& e) {
        ADD_FAILURE() << e.what();
    } catch (const web::http::http_exception& e) {
        EXPECT_EQ(e.error_code(), std::make_error_code(std::errc::connection_refused)) << e.what();
    }
    // A base URL that is no URI fails at the call.
    auto broken = Client([](ApiConfiguration& config) { config.setBaseUrl("http://bad host"); });
    EXPECT_THROW((void)NodeApi(broken).getNode(1), web::uri_exception);
}

TEST_F(CloudApi, RedirectsKeepTheTokenAtItsOrigin) {
    NodeApi nodes(Client());
    NewFile(nodes, "a.txt");
    // Within the origin the token goes along.
    m_Cloud.SetRules(
        R"([{"path": "/api/api/v1/nodes/1", "redirect": "/api/api/v1/nodes/2", "times": 1}])");
    // Drops the creation from the log, so log[0] is the call and log[1] the redirected request.
    m_Cloud.ClearLog();
    EXPECT_THROW((void)nodes.getNode(1).get(), ApiException); // node 2 does not exist: 404
    auto log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].at("headers").at("Authorization").as_string(), "Bearer test-token");

    // Another origin never sees it.
    qc::test::FakeCloud other(kToken);
    m_Cloud.SetRules(R"([{"path": "/api/api/v1/nodes/1", "redirect": ")" + other.Address() +
                     R"(/api/api/v1/whoami"}])");
    // The other store knows the same token and would accept it, so its 401 already shows that none
    // arrived; the logged headers confirm it.
    const auto e = ApiFailure([&] { (void)nodes.getNode(1).get(); });
    EXPECT_EQ(e.error_code().value(), 401);
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_FALSE(value::parse(other.Requests()[0]).at("headers").has_field("Authorization"));

    // Other schemes are not followed.
    for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/x"}) {
        m_Cloud.SetRules(std::string(R"([{"path": "/api/api/v1/nodes/1", "redirect": ")") + target +
                         "\"}]");
        EXPECT_THROW((void)nodes.getNode(1).get(), web::http::http_exception) << target;
    }
}

// Cancels one request on its way and then checks that the client stays unusable.
TEST_F(CloudApi, CancelledRequest) {
    pplx::cancellation_token_source source;
    // The token is part of the configuration, so it governs each call of this client and not a
    // single request.
    auto client =
        Client([&](ApiConfiguration& config) { config.setCancellationToken(source.get_token()); });
    // The delay holds the reply back, so that the cancellation meets a transfer still in progress.
    m_Cloud.SetRules(R"([{"path": "/api/api/v1/nodes/1", "delay": 20}])");
    auto task = NodeApi(client).getNode(1);
    // The store logs the request before it waits: the transfer is under way then.
    while (m_Cloud.Requests().empty())
        std::this_thread::yield();
    source.cancel();
    try {
        (void)task.get();
        ADD_FAILURE() << "not cancelled";
    } catch (const web::http::http_exception& e) {
        // 125 is the number of operation_canceled, and the text is the system's wording for it.
        EXPECT_EQ(e.error_code().value(), 125);
        EXPECT_STREQ(e.what(), "Operation canceled");
    }
    // Once cancelled, further calls fail alike without a request.
    m_Cloud.ClearLog();
    // A cancelled token source cannot be reset, so going on would take a client with a new token.
    EXPECT_THROW((void)NodeApi(client).getNode(1).get(), web::http::http_exception);
    EXPECT_TRUE(m_Cloud.Requests().empty());
}

TEST_F(CloudApi, HostileReplies) {
    NodeApi nodes(Client());
    NewFile(nodes, "a.txt");
    // Unlike the tables above, the text comes without braces, since this helper closes the object
    // itself.
    auto rule = [&](const std::string& text) {
        m_Cloud.SetRules(R"([{"path": "/api/api/v1/nodes/1", )" + text + "}]");
    };
    // Nesting this deep must end in a parse error and not exhaust the stack.
    rule(R"("deep": 100000)");
    EXPECT_THROW((void)nodes.getNode(1).get(), web::json::json_exception);
    rule(R"("body": "{\"size\": 1e400, \"name\": \"x\", \"name\": \"y\"}")");
    // 1e400 is beyond the range of a double; the size then counts as set but reads 0. Which of two
    // equal keys wins is left open.
    const auto node = nodes.getNode(1).get();
    EXPECT_TRUE(node->sizeIsSet());
    EXPECT_EQ(node->getSize(), 0);
    EXPECT_TRUE(node->getName() == "x" || node->getName() == "y");
    m_Cloud.SetRules(R"([{"path": "/api/api/v1/nodes", "many": 1000000}])");
    EXPECT_EQ(nodes.getNodeList({}, {}, {}).get().size(), 1000000u);
}

// Fills in an Operation by hand to reach checks that the ready-made API calls do not trigger. The
// same object is changed step by step, so the order of the parts matters.
TEST_F(CloudApi, MediaTypeChecksOfAnOperation) {
    auto client = Client();
    Operation op;
    op.apiName = "TestApi";
    op.name = "probe";
    op.method = "POST";
    op.path = "/nodes/filter";
    op.produces = {"text/plain"};
    // No get() here either: an unsuitable media type is refused while the request is being built.
    auto e = ApiFailure([&] { (void)SendOperation(client, op); });
    EXPECT_EQ(e.error_code().value(), 400);
    EXPECT_STREQ(e.what(), "TestApi->probe does not produce any supported media type");
    op.produces = {"application/json"};
    // The reply type has just been made acceptable, so the check of the request type is reached
    // and answers 415 instead of 400.
    op.consumes = {"text/plain"};
    e = ApiFailure([&] { (void)SendOperation(client, op); });
    EXPECT_EQ(e.error_code().value(), 415);
    EXPECT_STREQ(e.what(), "TestApi->probe does not consume any supported media type");
    EXPECT_TRUE(m_Cloud.Requests().empty());

    // Multipart both ways: the body is a form under the body's name, and a JSON reply is not
    // taken as multipart.
    op.produces = {"multipart/form-data"};
    op.consumes = {"multipart/form-data"};
    op.takesBody = true;
    op.bodyName = "filterNodeListRequest";
    auto filter = std::make_shared<model::FilterNodeList_request>();
    filter->setName("n");
    op.body = filter;
    // A reply without a content type passes the type check, so the failure comes from reading it
    // and is worded "unsupported response type", not "unexpected".
    m_Cloud.SetRules(R"([{"path": "/api/api/v1/nodes/filter", "no_content_type": true}])");
    e = ApiFailure(
        [&] { (void)ReadRecord<model::Node>(SendOperation(client, op), op.name).get(); });
    EXPECT_EQ(e.error_code().value(), 500);
    EXPECT_STREQ(e.what(), "error calling probe: unsupported response type");
    const auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].at("headers").at("Accept").as_string(), "multipart/form-data");
    // rfind with position 0 is a test for the beginning; the boundary that follows is left
    // unchecked.
    EXPECT_EQ(log[0]
                  .at("headers")
                  .at("Content-Type")
                  .as_string()
                  .rfind("multipart/form-data; boundary=", 0),
              0u);
    // The form field is called after the body's name and the member, then come an empty line and
    // the value "n".
    EXPECT_NE(
        log[0].at("body").as_string().find("name=\"filterNodeListRequest.name\"\r\n\r\nn\r\n"),
        std::string::npos);

    // The argument checks of the request call itself.
    const auto json = std::make_shared<model::JsonBody>(value::null());
    const std::map<std::string, std::string> none, form{{"k", "v"}};
    const std::map<std::string, std::shared_ptr<model::HttpContent>> files{
        {"f", model::ModelBase::toHttpContent("f", std::string("x"))}};
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // A body excludes form fields as well as files. The last case passes no body, so that only the
    // content type can be at fault.
    const Case cases[] = {
        {[&] {
             (void)client->callApi("/x", "POST", none, json, none, form, {}, "application/json");
         },
         "Cannot have body and form params"},
        {[&] {
             (void)client->callApi("/x", "POST", none, json, none, none, files, "application/json");
         },
         "Cannot have body and file params"},
        {[&] {
             (void)client->callApi("/x", "POST", none, nullptr, none, none, files,
                                   "application/json");
         },
         "Operations with file parameters must be called with multipart/form-data"},
    };
    for (const Case& c : cases) {
        e = ApiFailure(c.call);
        EXPECT_EQ(e.error_code().value(), 400);
        EXPECT_STREQ(e.what(), c.message);
    }
    // The one entry is the multipart request above; none of the refused calls was sent.
    EXPECT_EQ(Log().size(), 1u);
}

// Eight threads call one NodeApi at the same time, and each must get the reply to its own request.
TEST_F(CloudApi, ThreadsShareOneApi) {
    auto client = Client();
    const auto nodes = std::make_shared<NodeApi>(client);
    for (int i = 0; i < 8; ++i)
        NewFile(*nodes, "file" + std::to_string(i));
    // Sized before the threads start: each writes only its own element, so the vector needs no
    // lock.
    std::vector<std::string> names(8);
    std::vector<std::thread> threads;
    // i is captured by value because the loop changes it meanwhile. File i has id i + 1, since the
    // store counts from 1.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { names[i] = nodes->getNode(i + 1).get()->getName(); });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(names[i], "file" + std::to_string(i));

    // A task outlives the API object that started it: its continuation holds the client.
    pplx::task<std::shared_ptr<model::Node>> task;
    {
        NodeApi shortLived(Client());
        task = shortLived.getNode(1);
    }
    EXPECT_EQ(task.get()->getName(), "file0");
}

} // namespace
} // namespace org::openapitools::client::api
