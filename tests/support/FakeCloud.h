#pragma once
// The cloud store fixture (tests/fixtures/fake_cloud.py) run on 127.0.0.1 for one test: its REST
// API, its fault rules and its request log.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qc::test {

// A test CA and a certificate for 127.0.0.1 signed by it (PEM files made with openssl in dir).
struct TestCertificates {
    std::string ca, cert, key;
    explicit TestCertificates(const std::filesystem::path& dir);
};

class FakeCloud {
public:
    // Starts the store with the bearer token it accepts; waits for its port.
    explicit FakeCloud(const std::string& token = "test-token");
    // The same over https with this certificate and key (PEM files).
    FakeCloud(const std::string& token, const std::string& certFile, const std::string& keyFile);
    ~FakeCloud();
    FakeCloud(const FakeCloud&) = delete;
    FakeCloud& operator=(const FakeCloud&) = delete;

    int Port() const { return m_Port; }
    // "http://127.0.0.1:<port>" (https with a certificate)
    std::string Address() const;
    // Replaces the fault rules (a JSON list text, see the script).
    void SetRules(const std::string& json) const;
    // The request log, one JSON text per request, and its reset.
    std::vector<std::string> Requests() const;
    void ClearLog() const;

private:
    std::filesystem::path m_Work;
    pid_t m_Pid = -1;
    int m_Port = 0;
    bool m_Tls = false;
};

} // namespace qc::test
