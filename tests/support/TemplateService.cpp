/*
 * Runs a helper server as a child process for the lifetime of one object. The constructor prepares
 * the folders and a first rule file, then StartPortServer blocks until the child reports its port;
 * the destructor ends the child and reaps it. In between, the test and the server meet in files
 * under m_Work: rules go in through rules.json and requests come back through log.jsonl.
 */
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

int StartPortServer(const std::vector<std::string>& args, pid_t& pid) {
    pid = -1;
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe. The parent closes its own
    // copy after the spawn, since while it held one the read loop would never see end of file from
    // a child that exits without printing.
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    // posix_spawnp takes pointers to mutable text, so the arguments are copied. The copy must stay
    // unchanged until the spawn, as argv points into its strings.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // After a failed spawn the value of pid is unspecified; -1 makes StopPortServer skip it. The
    // read below then meets end of file and the result is 0.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFd[1]);
    // The server prints its port once it listens.
    std::string line;
    char c;
    // Blocks until a newline or end of file. The line "8123" gives 8123, and text that does not
    // start with a number gives 0.
    while (::read(pipeFd[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(pipeFd[0]);
    return line.empty() ? 0 : std::atoi(line.c_str());
}

void StopPortServer(pid_t& pid) {
    // The guard matters because kill treats 0 and negative numbers as groups of processes, -1
    // being every process the caller may signal. Setting pid to -1 afterwards makes a second call
    // do nothing.
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    pid = -1;
}

std::filesystem::path TemplateService::Script() {
    return SourceDir() / "tests" / "fixtures" / "template_service.py";
}

TemplateService::TemplateService(const std::filesystem::path& root,
                                 const std::filesystem::path& scriptPath)
    : m_Root(root) {
    std::filesystem::create_directories(m_Root);
    // The process id and the object's address keep two services that are alive at once in separate
    // folders.
    m_Work = TestRoot() / ("service-" + std::to_string(::getpid()) + "-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(m_Work);
    // The rules are in place before the server starts, so its first request already finds a file
    // to read.
    SetRules("{}");
    m_Port = StartPortServer({"python3", scriptPath.string(), "serve", "--root", m_Root.string(),
                              "--port-file", (m_Work / "port").string(), "--log",
                              (m_Work / "log.jsonl").string(), "--config",
                              (m_Work / "rules.json").string()},
                             m_Pid);
}

TemplateService::~TemplateService() {
    StopPortServer(m_Pid);
}

std::string TemplateService::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

void TemplateService::Put(const std::string& relative, const std::string& bytes) const {
    // An absolute path given as relative would replace m_Root here instead of being joined to it.
    const auto path = m_Root / relative;
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path, bytes);
}

void TemplateService::SetRules(const std::string& json) const {
    // Written in full beside the target and then renamed over it, so a server reading at that
    // moment gets either the old rules or the new ones, not half a file.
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

void TemplateService::ClearLog() const {
    WriteFileBytes(m_Work / "log.jsonl", "");
}

void TemplateService::Pack(const std::string& folder) const {
    RunCommand({"python3", Script().string(), "pack", (m_Root / folder).string()});
}

} // namespace qc::test
