#include "FakeCloud.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

#include "TestEnvironment.h"

extern char** environ;

namespace qc::test {

FakeCloud::FakeCloud(const std::string& token) {
    m_Work = TestRoot() / ("cloud-" + std::to_string(::getpid()) + "-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(m_Work);
    SetRules("[]");
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    const std::string script = (SourceDir() / "tests" / "fixtures" / "fake_cloud.py").string(),
                      log = (m_Work / "log.jsonl").string(),
                      rules = (m_Work / "rules.json").string();
    std::vector<std::string> args{"python3", script, "--port",  "0",   "--log",
                                  log,       "--rules", rules, "--token", token};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_Pid, "python3", &actions, nullptr, argv.data(), environ) != 0)
        m_Pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFd[1]);
    std::string line;
    char c;
    while (::read(pipeFd[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(pipeFd[0]);
    m_Port = line.empty() ? 0 : std::atoi(line.c_str());
}

FakeCloud::~FakeCloud() {
    if (m_Pid > 0) {
        ::kill(m_Pid, SIGTERM);
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
    }
}

std::string FakeCloud::Address() const {
    return "http://127.0.0.1:" + std::to_string(m_Port);
}

void FakeCloud::SetRules(const std::string& json) const {
    const auto tmp = m_Work / "rules.json.tmp";
    WriteFileBytes(tmp, json);
    std::filesystem::rename(tmp, m_Work / "rules.json");
}

std::vector<std::string> FakeCloud::Requests() const {
    std::vector<std::string> lines;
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
