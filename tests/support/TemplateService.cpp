#include "TemplateService.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "TestEnvironment.h"

extern char** environ;

namespace qc::test {

std::filesystem::path TemplateService::Script() {
    return SourceDir() / "tests" / "fixtures" / "template_service.py";
}

TemplateService::TemplateService(const std::filesystem::path& root,
                                 const std::filesystem::path& scriptPath)
    : m_Root(root) {
    std::filesystem::create_directories(m_Root);
    m_Work = TestRoot() / ("service-" + std::to_string(::getpid()) + "-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(m_Work);
    SetRules("{}");
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    const std::string script = scriptPath.string(), rootText = m_Root.string(),
                      portFile = (m_Work / "port").string(), log = (m_Work / "log.jsonl").string(),
                      config = (m_Work / "rules.json").string();
    std::vector<std::string> args{"python3", script, "serve", "--root", rootText, "--port-file",
                                  portFile, "--log", log, "--config", config};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_Pid, "python3", &actions, nullptr, argv.data(), environ) != 0)
        m_Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFd[1]);
    // The script prints its port once it listens.
    std::string line;
    char c;
    while (::read(pipeFd[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(pipeFd[0]);
    m_Port = line.empty() ? 0 : std::atoi(line.c_str());
}

TemplateService::~TemplateService() {
    if (m_Pid > 0) {
        ::kill(m_Pid, SIGTERM);
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
    }
}

std::string TemplateService::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

void TemplateService::Put(const std::string& relative, const std::string& bytes) const {
    const auto path = m_Root / relative;
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path, bytes);
}

void TemplateService::SetRules(const std::string& json) const {
    const auto tmp = m_Work / "rules.json.tmp";
    WriteFileBytes(tmp, json);
    std::filesystem::rename(tmp, m_Work / "rules.json");
}

std::vector<std::string> TemplateService::Requests() const {
    std::vector<std::string> lines;
    std::ifstream in(m_Work / "log.jsonl");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

void TemplateService::ClearLog() const { WriteFileBytes(m_Work / "log.jsonl", ""); }

void TemplateService::Pack(const std::string& folder) const {
    RunCommand({"python3", Script().string(), "pack", (m_Root / folder).string()});
}

} // namespace qc::test
