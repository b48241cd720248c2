#pragma once
// The template service fixture (tests/fixtures/template_service.py) run on 127.0.0.1 for one
// test: a folder it serves, a JSON rule file read for every request, and its request log.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qc::test {

// Starts a fixture server (argv[0] found on PATH) whose first line on standard output is the port
// it listens on; returns that port (0 when it did not start) and the process in `pid`.
int StartPortServer(const std::vector<std::string>& argv, pid_t& pid);
// Ends a server that StartPortServer started and waits for it.
void StopPortServer(pid_t& pid);

class TemplateService {
public:
    // Starts the server over `root` (made when missing); waits for its port.
    explicit TemplateService(const std::filesystem::path& root);
    ~TemplateService();
    TemplateService(const TemplateService&) = delete;
    TemplateService& operator=(const TemplateService&) = delete;

    int Port() const { return m_Port; }
    std::string Url(const std::string& path) const;
    const std::filesystem::path& Root() const { return m_Root; }
    // Writes a file under the served folder.
    void Put(const std::string& relative, const std::string& bytes) const;
    // Replaces the rules (a JSON object text, see the script).
    void SetRules(const std::string& json) const;
    // The request log, one JSON text per request, and its reset.
    std::vector<std::string> Requests() const;
    void ClearLog() const;
    // Packs <root>/<folder>/templates.xml into templates.zip and templates.md5.
    void Pack(const std::string& folder) const;
    static std::filesystem::path Script();

private:
    std::filesystem::path m_Root, m_Work;
    pid_t m_Pid = -1;
    int m_Port = 0;
};

} // namespace qc::test
