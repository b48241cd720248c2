/*
 * Makes throwaway TLS certificates with openssl and runs a Python server as a child process that
 * tests talk to over loopback. Test and server share a working folder: the rules go in through one
 * file and the requests come back through another. The constructor writes the rules before it
 * starts the process, and the destructor stops it.
 */
#include "FakeCloud.h"

#include <cstdint>
#include <fstream>

#include "TemplateService.h"
#include "TestEnvironment.h"

namespace qc::test {

TestCertificates::TestCertificates(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    ca = (dir / "ca.pem").string();
    cert = (dir / "server.pem").string();
    key = (dir / "server.key").string();
    const std::string caKey = (dir / "ca.key").string(), csr = (dir / "server.csr").string(),
                      ext = (dir / "ext.cnf").string();
    // Clients match an IP address against the subjectAltName, and openssl x509 -req takes it from
    // this file at the signing step below.
    WriteFileBytes(ext, "subjectAltName=IP:127.0.0.1\n");
    EXPECT_EQ(RunCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                          caKey, "-out", ca, "-days", "2", "-subj", "/CN=Quillcut test CA"})
                  .exitCode,
              0);
    EXPECT_EQ(RunCommand({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                          csr, "-subj", "/CN=127.0.0.1"})
                  .exitCode,
              0);
    EXPECT_EQ(RunCommand({"openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", caKey,
                          "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", ext})
                  .exitCode,
              0);
}

// Empty certificate paths leave m_Tls false, so this form serves plain http.
FakeCloud::FakeCloud(const std::string& token) : FakeCloud(token, {}, {}) {}

FakeCloud::FakeCloud(const std::string& token, const std::string& certFile,
                     const std::string& keyFile)
    : m_Tls(!certFile.empty()) {
    // Process id plus object address keep the folders of fixtures alive at the same time apart,
    // even across parallel test processes.
    m_Work = TestRoot() / ("cloud-" + std::to_string(::getpid()) + "-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(m_Work);
    SetRules("[]");
    std::vector<std::string> args{
        "python3", (SourceDir() / "tests" / "fixtures" / "fake_cloud.py").string(),
        "--port",  "0",
        "--log",   (m_Work / "log.jsonl").string(),
        "--rules", (m_Work / "rules.json").string(),
        "--token", token};
    if (m_Tls)
        args.insert(args.end(), {"--tls-cert", certFile, "--tls-key", keyFile});
    // Port 0 lets the system pick a free port; the real one is known only from here on.
    m_Port = StartPortServer(args, m_Pid);
}

FakeCloud::~FakeCloud() {
    StopPortServer(m_Pid);
}

std::string FakeCloud::Address() const {
    return (m_Tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_Port);
}

void FakeCloud::SetRules(const std::string& json) const {
    const auto tmp = m_Work / "rules.json.tmp";
    WriteFileBytes(tmp, json);
    // A rename within one folder replaces the file in one step, so a reader gets the old or the
    // new list, not half of one.
    std::filesystem::rename(tmp, m_Work / "rules.json");
}

std::vector<std::string> FakeCloud::Requests() const {
    std::vector<std::string> lines;
    // A log that does not exist yet reads as no requests.
    std::ifstream in(m_Work / "log.jsonl");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

void FakeCloud::ClearLog() const {
    WriteFileBytes(m_Work / "log.jsonl", "");
}

} // namespace qc::test
