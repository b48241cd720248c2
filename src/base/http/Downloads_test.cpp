#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "OddFiles.h"
#include "TemplateService.h"
#include "TestEnvironment.h"
#include "base/http/FileDownloader.h"
#include "base/http/W3Client.h"
#include "base/http/WinInetHelper.h"

namespace qc::http {
namespace {

using qc::test::ReadFileBytes;
using qc::test::TemplateService;
using qc::test::TestRoot;
using qc::test::WriteFileBytes;

std::string Payload(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + i / 7) & 0xFF);
    return s;
}

bool Logged(const TemplateService& service, const std::string& text) {
    for (const auto& line : service.Requests())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::string ReadAll(W3Client& client) {
    std::string body;
    char block[4096];
    std::size_t n;
    while ((n = client.Read(block, sizeof block)) > 0)
        body.append(block, n);
    return body;
}

TEST(SplitUrl, SchemesPortsAndUserInformation) {
    struct Row {
        const char* url;
        const char* scheme;
        const char* user;
        const char* password;
        const char* host;
        int port;
        const char* path;
    } rows[] = {
        {"example.test/a", "http", "", "", "example.test", 80, "/a"},
        {"host:8080/a/b", "http", "", "", "host", 8080, "/a/b"},
        {"https://u:p@h", "https", "u", "p", "h", 443, "/"},
        {"ftp://user@h/x/y", "ftp", "user", "", "h", 21, "/x/y"},
        {"HTTP://h:81/q?x=1", "http", "", "", "h", 81, "/q?x=1"},
    };
    for (const auto& r : rows) {
        std::string scheme, user, password, host, path;
        int port = 0;
        ASSERT_TRUE(SplitUrl(r.url, scheme, user, password, host, port, path)) << r.url;
        EXPECT_EQ(scheme, r.scheme) << r.url;
        EXPECT_EQ(user, r.user) << r.url;
        EXPECT_EQ(password, r.password) << r.url;
        EXPECT_EQ(host, r.host) << r.url;
        EXPECT_EQ(port, r.port) << r.url;
        EXPECT_EQ(path, r.path) << r.url;
    }
    std::string s, u, p, h, path;
    int port;
    for (const char* bad : {"http://h:/x", "http://h:99999/", "http://:80/", "http://h:8a/"})
        EXPECT_FALSE(SplitUrl(bad, s, u, p, h, port, path)) << bad;
}

TEST(ContentRange, StartOffsetsAndUnits) {
    struct Row {
        const char* headers;
        bool ok;
        std::uint64_t start;
    } rows[] = {
        {"content-range: bytes 1048576-2097151/2097152\r\n", true, 1048576},
        {"Content-Range: bytes word 10-\r\n", true, 20},
        {"content-range: qword 4-\r\n", true, 32},
        {"content-range: bytes -5-\r\n", false, 0},
        {"content-range: qword 99999999999999999999-\r\n", false, 0},
        {"content-range: qword 9999999999999999999-\r\n", false, 0},
        {"content-type: text/plain\r\n", false, 0},
    };
    for (const auto& r : rows) {
        std::uint64_t start = 0;
        EXPECT_EQ(ParseContentRangeStart(r.headers, 1u << 30, start), r.ok) << r.headers;
        if (r.ok) {
            EXPECT_EQ(start, r.start) << r.headers;
        }
    }
    std::uint64_t start = 0;
    EXPECT_FALSE(ParseContentRangeStart("content-range: bytes 5000-\r\n", 4096, start));
}

class ServiceTest : public ::testing::TestWithParam<std::uint8_t> {
protected:
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        m_Service = std::make_unique<TemplateService>(TestRoot() / "served");
        ASSERT_GT(m_Service->Port(), 0);
    }
    std::unique_ptr<TemplateService> m_Service;
};

TEST_P(ServiceTest, W3ClientSendsCredentialsRangesAndForms) {
    m_Service->Put("f.bin", Payload(5000));
    W3Client client;
    client.m_Backend = GetParam();
    EXPECT_EQ(client.Read(nullptr, 0), 0u);
    char byte;
    EXPECT_EQ(client.Read(&byte, 1), 0u); // no request

    const std::string base = "u:p@127.0.0.1:" + std::to_string(m_Service->Port());
    ASSERT_TRUE(client.Open(base + "/f.bin"));
    EXPECT_EQ(client.Port(), m_Service->Port());
    EXPECT_EQ(client.CurrentPath(), "/f.bin");
    ASSERT_TRUE(client.Send("/f.bin", W3Client::kGet));
    EXPECT_EQ(client.QueryContentLength(), 5000u);
    EXPECT_EQ(ReadAll(client), Payload(5000));
    EXPECT_TRUE(Logged(*m_Service, "\"Authorization\": \"Basic dTpw\""));
    EXPECT_FALSE(Logged(*m_Service, "\"Range\""));

    m_Service->ClearLog();
    client.m_ExtraHeaders = "Authorization: Bearer own\r\n";
    ASSERT_TRUE(client.Send("/f.bin", W3Client::kGet, {}, 1000));
    EXPECT_EQ(client.Status(), 206);
    EXPECT_EQ(ReadAll(client), Payload(5000).substr(1000));
    EXPECT_TRUE(Logged(*m_Service, "\"Range\": \"bytes=1000-\""));
    EXPECT_TRUE(Logged(*m_Service, "Bearer own"));
    EXPECT_FALSE(Logged(*m_Service, "dTpw"));
    client.m_ExtraHeaders.clear();

    m_Service->ClearLog();
    client.AddFormField("a", "1");
    client.AddFormField("b", "2");
    ASSERT_TRUE(client.Send("/form", W3Client::kPostUrlEncoded));
    EXPECT_EQ(ReadAll(client), "ok");
    const auto requests = m_Service->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("\"Content-Length\": \"7\""), std::string::npos) << requests[0];
    const auto at = requests[0].find("\"body_file\": \"") + 14;
    EXPECT_EQ(ReadFileBytes(requests[0].substr(at, requests[0].find('"', at) - at)), "a=1&b=2");

    W3Client empty;
    empty.m_Backend = GetParam();
    ASSERT_TRUE(empty.Open(m_Service->Url("/m")));
    m_Service->ClearLog();
    ASSERT_TRUE(empty.Send("/m", W3Client::kPostMultipart));
    EXPECT_EQ(ReadAll(empty), "ok");
    const auto line = m_Service->Requests().at(0);
    const auto b = line.find("\"body_file\": \"") + 14;
    EXPECT_EQ(ReadFileBytes(line.substr(b, line.find('"', b) - b)),
              "----MULTI-PARTS-FORM-DATA-BOUNDARY--\r\n");
}

TEST_P(ServiceTest, MultipartPartsReadBackByPythonsParser) {
    const std::string file = (TestRoot() / "big.bin").string();
    WriteFileBytes(file, Payload(3 << 20));
    W3Client client;
    client.m_Backend = GetParam();
    ASSERT_TRUE(client.Open(m_Service->Url("/upload")));
    const std::string ten(10240, 'x'), other(10240, 'y');
    client.AddFormField("first", ten);
    client.AddFormField("file", file, true);
    client.AddFormField("second", other);
    m_Service->ClearLog();
    ASSERT_TRUE(client.Send("/upload", W3Client::kPostMultipart));
    EXPECT_EQ(ReadAll(client), "ok");
    const auto line = m_Service->Requests().at(0);
    const auto b = line.find("\"body_file\": \"") + 14;
    const std::string bodyFile = line.substr(b, line.find('"', b) - b);
    const std::string script = "import sys,email,hashlib\n"
                               "data=open(sys.argv[1],'rb').read()\n"
                               "msg=email.message_from_bytes(b'Content-Type: multipart/form-data; "
                               "boundary=--MULTI-PARTS-FORM-DATA-BOUNDARY\\r\\n\\r\\n'+data)\n"
                               "for p in msg.get_payload():\n"
                               "  body=p.get_payload(decode=True)\n"
                               "  "
                               "print(p.get_param('name',header='content-disposition'),len(body),"
                               "hashlib.md5(body).hexdigest())\n";
    const auto result = qc::test::RunCommand({"python3", "-c", script, bodyFile});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto md5 = [](const std::string& bytes) {
        const std::string path = (TestRoot() / "part").string();
        WriteFileBytes(path, bytes);
        auto r = qc::test::RunCommand({"md5sum", path});
        return r.out.substr(0, 32);
    };
    EXPECT_EQ(result.out, "first 10240 " + md5(ten) + "\nfile " + std::to_string(3 << 20) + " " +
                              md5(Payload(3 << 20)) + "\nsecond 10240 " + md5(other) + "\n");
}

// A downloader's progress messages as they arrived.
struct Messages {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::int64_t> values;
    CFileDownloader::ProgressSink Sink() {
        return [this](CFileDownloader*, std::int64_t v) {
            std::lock_guard lock(mutex);
            values.push_back(v);
            changed.notify_all();
        };
    }
    void WaitFor(std::int64_t v) {
        std::unique_lock lock(mutex);
        changed.wait(lock,
                     [&] { return std::find(values.begin(), values.end(), v) != values.end(); });
    }
    void WaitForFirst() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !values.empty(); });
    }
};

class FakeOnline : public IOnlineState {
public:
    std::atomic<bool> online{true};
    bool IsOnline() override { return online; }
};

TEST_P(ServiceTest, DownloaderModes) {
    const std::string data = Payload(2 << 20);
    m_Service->Put("file.bin", data);
    const std::string local = (TestRoot() / "local.bin").string();
    struct Row {
        const char* name;
        const char* rules;
        std::size_t existing; // bytes of the file already there (resume when > 0)
        int result;
        bool equal; // the local file equals the served one afterwards
    } rows[] = {
        {"whole", "{}", 0, 0, true},
        {"resume", "{}", 1 << 20, 0, true},
        {"range ignored", R"({"*": {"range": false}})", 1 << 20, 0, true},
        {"truncated", R"({"*": {"truncate": 100000}})", 0, 5, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(local);
        if (row.existing)
            WriteFileBytes(local, data.substr(0, row.existing));
        m_Service->SetRules(row.rules);
        m_Service->ClearLog();
        auto downloader = MyMem::TRefPtr<CFileDownloader>::Adopt(new CFileDownloader);
        downloader->m_Backend = GetParam();
        downloader->m_Url = m_Service->Url("/file.bin");
        downloader->m_FilePath = local;
        int waits = 0;
        downloader->m_Sleep = [&waits](int) { ++waits; };
        ASSERT_TRUE(downloader->QueryFileSize(downloader->m_Url));
        EXPECT_EQ(downloader->m_TotalSize, data.size());
        Messages messages;
        downloader->Start(messages.Sink(), row.existing > 0);
        messages.WaitFor(CFileDownloader::kWorkerEnded);
        downloader->Stop();
        EXPECT_EQ(downloader->LastResult(), row.result);
        EXPECT_EQ(ReadFileBytes(local) == data, row.equal);
        std::vector<std::int64_t> values = messages.values;
        ASSERT_GE(values.size(), 2u);
        EXPECT_EQ(values[values.size() - 2], CFileDownloader::kClosed);
        EXPECT_EQ(values.back(), CFileDownloader::kWorkerEnded);
        for (std::size_t i = 1; i + 2 < values.size(); ++i)
            EXPECT_LT(values[i - 1], values[i]);
        if (row.result == 5) {
            EXPECT_EQ(waits, 40);
        }
        if (std::string(row.name) == "resume") {
            EXPECT_EQ(downloader->Position(), data.size());
            EXPECT_EQ(downloader->m_Received.load(), data.size() - row.existing); // not sent again
            EXPECT_TRUE(Logged(*m_Service, "bytes=1048576-"));
        }
        if (std::string(row.name) == "range ignored") {
            EXPECT_EQ(downloader->m_Received.load(), data.size());
        }
    }
}

TEST_P(ServiceTest, DownloaderPagesStopsOfflineAndSchemes) {
    const std::string data = Payload(200000);
    m_Service->Put("file.bin", data);
    const std::string local = (TestRoot() / "keep.bin").string();
    WriteFileBytes(local, "precious");
    auto run = [&](CFileDownloader& d, bool stopEarly) {
        Messages messages;
        d.Start(messages.Sink(), false);
        if (stopEarly) {
            messages.WaitForFirst(); // the first block arrived
            d.Stop();
        } else {
            messages.WaitFor(CFileDownloader::kWorkerEnded);
            d.Stop();
        }
        return std::find(messages.values.begin(), messages.values.end(),
                         CFileDownloader::kWorkerEnded) != messages.values.end();
    };
    // A download named onto a FIFO or a device used to block or to pour the bytes into it: it
    // fails as a file failure, and the node stays.
    for (const auto& target :
         qc::test::MakeOddTargets((TestRoot() / "odd-downloads").string(), "file.bin")) {
        SCOPED_TRACE(target.label);
        auto d = MyMem::TRefPtr<CFileDownloader>::Adopt(new CFileDownloader);
        d->m_Backend = GetParam();
        d->m_Url = m_Service->Url("/file.bin");
        d->m_FilePath = target.path;
        Messages messages;
        d->Start(messages.Sink(), false);
        messages.WaitFor(CFileDownloader::kClosed); // a file failure stops the worker
        d->Stop();
        EXPECT_EQ(d->LastResult(), CFileDownloader::kFileFailed);
        EXPECT_TRUE(qc::test::IsOddTargetIntact(target));
    }
    {
        m_Service->SetRules(R"({"*": {"html": true}})");
        auto d = MyMem::TRefPtr<CFileDownloader>::Adopt(new CFileDownloader);
        d->m_Backend = GetParam();
        d->m_Url = m_Service->Url("/file.bin");
        d->m_FilePath = local;
        run(*d, false);
        EXPECT_EQ(d->LastResult(), CFileDownloader::kHtmlPage);
        EXPECT_EQ(ReadFileBytes(local), "precious");
    }
    for (bool known : {true, false}) {
        SCOPED_TRACE(known ? "known length" : "no length");
        m_Service->SetRules(known ? R"({"*": {"slow": true}})"
                                  : R"({"*": {"slow": true, "no_length": true}})");
        auto d = MyMem::TRefPtr<CFileDownloader>::Adopt(new CFileDownloader);
        d->m_Backend = GetParam();
        d->m_Url = m_Service->Url("/file.bin");
        d->m_FilePath = (TestRoot() / "slow.bin").string();
        d->m_TotalSize = data.size();
        const bool ended = run(*d, true);
        EXPECT_FALSE(ended); // no end message after a stop
        EXPECT_EQ(d->LastResult(),
                  known ? CFileDownloader::kIncomplete : CFileDownloader::kStopped);
    }
    {
        m_Service->SetRules("{}");
        auto online = std::make_shared<FakeOnline>();
        online->online = false;
        auto d = MyMem::TRefPtr<CFileDownloader>::Adopt(new CFileDownloader);
        d->m_Backend = GetParam();
        d->m_Online = online;
        d->m_Url = m_Service->Url("/file.bin");
        EXPECT_FALSE(d->QueryFileSize(d->m_Url));
        run(*d, false);
        EXPECT_EQ(d->LastResult(), CFileDownloader::kConnectionLost);
    }
    {
        // An https URL on the fixture's port stays https: the plain server sees no request.
        m_Service->ClearLog();
        auto d = MyMem::TRefPtr<CFileDownloader>::Adopt(new CFileDownloader);
        d->m_Backend = GetParam();
        d->m_Url = "https://127.0.0.1:" + std::to_string(m_Service->Port()) + "/file.bin";
        d->m_Timeouts = {3000, 3000, 3000};
        run(*d, false);
        EXPECT_NE(d->LastResult(), CFileDownloader::kOk);
        for (const auto& line : m_Service->Requests())
            EXPECT_EQ(line.find("\"GET\""), std::string::npos) << line;
    }
    {
        m_Service->SetRules(R"({"*": {"huge_length": true}})");
        auto d = MyMem::TRefPtr<CFileDownloader>::Adopt(new CFileDownloader);
        d->m_Backend = GetParam();
        d->m_Url = m_Service->Url("/file.bin");
        d->m_Sleep = [](int) {};
        ASSERT_TRUE(d->QueryFileSize(d->m_Url));
        EXPECT_EQ(d->m_TotalSize, 5000000000ull);
        Messages messages;
        d->Start(messages.Sink(), false);
        messages.WaitFor(CFileDownloader::kWorkerEnded);
        d->Stop();
        EXPECT_EQ(d->LastResult(), CFileDownloader::kIncomplete);
        for (std::size_t i = 0; i + 2 < messages.values.size(); ++i) {
            EXPECT_GE(messages.values[i], 0);
            EXPECT_LE(messages.values[i], 10000 * std::int64_t(data.size()) / 5000000000 + 1);
        }
    }
}

TEST_P(ServiceTest, HostileRepliesEndCleanly) {
    m_Service->Put("f.bin", "data");
    auto get = [&](const std::string& rules, int timeoutMs) {
        m_Service->SetRules(rules);
        HttpRequest request;
        request.m_Backend = GetParam();
        request.m_Timeouts = {timeoutMs, timeoutMs, timeoutMs};
        EXPECT_EQ(request.Open(m_Service->Url("/f.bin"), false), 0);
        std::string body;
        const bool ok = request.Send("", nullptr, 0, 1024, [&](const char* d, std::size_t n) {
            body.append(d, n);
            return true;
        });
        return ok ? body : std::string("<failed>");
    };
    for (const char* target :
         {"file:///etc/passwd", "ftp://127.0.0.1/f.bin", "https://127.0.0.1:1/f.bin"})
        EXPECT_EQ(get(std::string(R"({"/f.bin": {"redirect": ")") + target + "\"}}", 5000),
                  "<failed>")
            << target;
    EXPECT_EQ(get(R"({"/f.bin": {"long_header": 1048576}})", 5000), "<failed>");
    EXPECT_EQ(get(R"({"/f.bin": {"hang": true}})", 1000), "<failed>"); // the time-outs end it
    EXPECT_EQ(get("{}", 5000), "data");
}

class CancelFirst : public CWinInetHelperEvents {
public:
    int calls = 0;
    void OnDataRead(const std::string&, std::uint64_t, std::int64_t, int& cancel) override {
        ++calls;
        cancel = 1;
    }
};

TEST_P(ServiceTest, GetClientDecodesBodies) {
    CWinInetHelper helper;
    helper.m_Backend = GetParam();
    std::string stream;
    std::size_t count = 0;
    char buffer[16];
    EXPECT_EQ(helper.Send(0), 1);
    EXPECT_EQ(helper.Read(buffer, sizeof buffer, count), 1);
    EXPECT_EQ(helper.ReadToStream(stream), 1);
    EXPECT_EQ(helper.Open("ftp://127.0.0.1/x", false), 1);

    const std::string text = Payload(300000);
    m_Service->Put("g.bin", text);
    m_Service->SetRules(R"({"/g.bin": {"gzip": true}})");
    ASSERT_EQ(helper.Open(m_Service->Url("/g.bin"), false), 0);
    ASSERT_EQ(helper.Send(0), 0);
    ASSERT_EQ(helper.ReadToStream(stream), 0);
    EXPECT_EQ(helper.ContentEncoding(), "gzip");
    std::string decoded;
    EXPECT_EQ(DecodeBody(helper, stream, decoded), 0);
    EXPECT_EQ(decoded, text);
    EXPECT_NE(stream, text);
    EXPECT_EQ(DecodeBody(helper, stream, decoded, 1000), 1); // beyond the cap
    EXPECT_TRUE(decoded.empty());

    m_Service->SetRules(R"({"/g.bin": {"content_type": "text/html; Charset=UTF-8"}})");
    m_Service->Put("g.bin", "caf\xC3\xA9");
    stream.clear();
    ASSERT_EQ(helper.Open(m_Service->Url("/g.bin"), false), 0);
    ASSERT_EQ(helper.Send(0), 0);
    ASSERT_EQ(helper.ReadToStream(stream), 0);
    EXPECT_EQ(DecodeBody(helper, stream, decoded), 0); // identity: copied
    EXPECT_EQ(decoded, stream);
    std::string body;
    GetBodyText(helper, body, stream);
    EXPECT_EQ(body, "caf\xC3\xA9");

    const std::string cp1251 = "\xcf\xf0\xe8\xe2\xe5\xf2"; // a greeting in the Russian code page
    m_Service->Put("r.txt", cp1251);
    m_Service->SetRules(R"({"/r.txt": {"content_type": "text/plain"}})");
    stream.clear();
    ASSERT_EQ(helper.Open(m_Service->Url("/r.txt"), false), 0);
    ASSERT_EQ(helper.Send(0), 0);
    ASSERT_EQ(helper.ReadToStream(stream), 0);
    GetBodyText(helper, body, stream, 1);
    const std::string src = (TestRoot() / "cp.txt").string();
    WriteFileBytes(src, cp1251);
    EXPECT_EQ(body, qc::test::RunCommand({"iconv", "-f", "CP1251", "-t", "UTF-8", src}).out);
    GetBodyText(helper, body,
                "a\x81"
                "b");
    EXPECT_EQ(body, "a\xEF\xBF\xBD"
                    "b"); // a byte Windows-1252 leaves undefined

    CancelFirst events;
    helper.m_Events = &events;
    m_Service->SetRules("{}");
    m_Service->Put("g.bin", text);
    stream.clear();
    ASSERT_EQ(helper.Open(m_Service->Url("/g.bin"), false), 0);
    ASSERT_EQ(helper.Send(0), 0);
    EXPECT_EQ(helper.ReadToStream(stream), 0);
    EXPECT_EQ(events.calls, 1);
    EXPECT_EQ(stream.size(), 1024u);
    helper.Close();
    EXPECT_TRUE(std::filesystem::is_empty(std::getenv("TMPDIR")));
}

TEST(GetClient, GzipBombStopsAtTheCap) {
    // 2 GiB of zeros deflate to about 2 MiB; inflating stops at the cap.
    const std::string script = "import zlib,sys\n"
                               "c=zlib.compressobj(9,zlib.DEFLATED,31)\n"
                               "block=bytes(1<<20)\n"
                               "out=[c.compress(block) for _ in range(2048)]\n"
                               "sys.stdout.buffer.write(b''.join(out)+c.flush())\n";
    auto bomb = qc::test::RunCommand({"python3", "-c", script});
    ASSERT_EQ(bomb.exitCode, 0);
    std::string out;
    EXPECT_EQ(GunzipInMemory(bomb.out, out, kMaxDecodedBody), 1);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(GunzipInMemory("not gzip", out, kMaxDecodedBody), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServiceTest,
                         ::testing::Values(HttpRequest::BackendHttplib, HttpRequest::BackendCurl),
                         [](const auto& info) { return info.param == 0 ? "httplib" : "curl"; });

} // namespace
} // namespace qc::http
