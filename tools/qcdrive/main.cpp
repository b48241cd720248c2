// qcdrive: one request to the automation channel of a running quillcut (started with
// --automation), its JSON reply on stdout. Exit status: 0 for a reply with "ok":true, 1 for an
// error reply, 2 for a usage error or no reply.
//
//   qcdrive [--socket PATH] [--timeout SECONDS] [--wait SECONDS] WORD...
//
// The words are joined with single spaces into the request line. --wait waits up to that long for
// the channel to appear (a program that is still starting), watching its folder for changes.
// --help prints the usage with every request and what its reply holds (AutomationVerbs.h).

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ToolArgs.h"
#include "platform/ipc/RuntimeFolder.h"
#include "ui/automation/AutomationVerbs.h"

namespace {

constexpr const char* kUsage =
    "usage: qcdrive [--socket PATH] [--timeout SECONDS] [--wait SECONDS] REQUEST...\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Text over lines of at most `width` columns, each indented, broken between words.
void PrintWrapped(const std::string& text, std::size_t indent, std::size_t width) {
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            std::printf("%*s%s\n", int(indent), "", line.c_str());
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    if (!line.empty())
        std::printf("%*s%s\n", int(indent), "", line.c_str());
}

// The usage, then every request with what its reply holds besides "ok".
int Help() {
    std::fputs(kUsage, stdout);
    std::fputs("\nSends one request line to the automation channel of a running quillcut "
               "--automation\n(default socket: $XDG_RUNTIME_DIR/Tolvane-Quillcut/automation.sock) "
               "and prints its\none-line JSON reply: {\"ok\":true,...} or "
               "{\"ok\":false,\"error\":\"...\"}.\n"
               "  --socket PATH      the channel's socket\n"
               "  --timeout SECONDS  how long to wait for the reply (default 60)\n"
               "  --wait SECONDS     how long to wait for the channel to appear (default 0)\n"
               "Exit status: 0 for an \"ok\":true reply, 1 for an error reply, 2 for a usage "
               "error or no reply.\n\nRequests (the reply's members below each):\n",
               stdout);
    for (const qc::ui::AutomationVerb& v : qc::ui::kAutomationVerbs) {
        std::printf("  %s\n", v.form);
        PrintWrapped(v.reply, 6, 100);
    }
    return 0;
}

std::string Parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Connects, waiting up to waitSeconds for the socket: every failed attempt waits for a change in
// the socket's folder (or in its parent while the folder does not exist), at most 200 ms.
int Connect(const sockaddr_un& addr, const std::string& path, int waitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    while (true) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        const int error = errno;
        ::close(fd);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0 || (error != ENOENT && error != ECONNREFUSED)) {
            errno = error;
            return -1;
        }
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0)
            return -1;
        std::string folder = Parent(path);
        if (::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO) < 0)
            ::inotify_add_watch(watch, Parent(folder).c_str(), IN_CREATE | IN_MOVED_TO);
        pollfd p{watch, POLLIN, 0};
        ::poll(&p, 1, int(std::min<long long>(left, 200)));
        ::close(watch);
    }
}

} // namespace

static int DriveMain(int argc, char** argv) {
    std::string socketPath;
    int timeoutSeconds = 60;
    int waitSeconds = 0;
    std::string request;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--socket" && i + 1 < argc)
            socketPath = argv[++i];
        else if (a == "--timeout" && i + 1 < argc)
            timeoutSeconds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--wait" && i + 1 < argc)
            waitSeconds = std::max(0, std::atoi(argv[++i]));
        else if (a == "--help" || a == "-h")
            return Help();
        else
            break;
    }
    for (; i < argc; ++i)
        request += (request.empty() ? "" : " ") + std::string(argv[i]);
    if (request.empty())
        return Usage();
    if (socketPath.empty()) {
        std::string why;
        const auto folder = qc::ipc::GetRuntimeFolder(&why);
        if (!folder) {
            std::fprintf(stderr, "qcdrive: no runtime folder: %s\n", why.c_str());
            return 2;
        }
        socketPath = *folder + "automation.sock";
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "qcdrive: socket path too long\n");
        return 2;
    }
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size());
    const int fd = Connect(addr, socketPath, waitSeconds);
    if (fd < 0) {
        std::fprintf(stderr, "qcdrive: cannot connect to %s: %s\n", socketPath.c_str(),
                     std::strerror(errno));
        return 2;
    }
    request += "\n";
    for (std::size_t done = 0; done < request.size();) {
        const ssize_t k = ::send(fd, request.data() + done, request.size() - done, MSG_NOSIGNAL);
        if (k <= 0) {
            std::fprintf(stderr, "qcdrive: request not sent\n");
            return 2;
        }
        done += std::size_t(k);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    std::string reply;
    while (reply.empty() || reply.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            break;
        char buf[4096];
        const ssize_t k = ::recv(fd, buf, sizeof buf, 0);
        if (k <= 0)
            break;
        reply.append(buf, std::size_t(k));
    }
    ::close(fd);
    if (reply.empty()) {
        std::fprintf(stderr, "qcdrive: no reply\n");
        return 2;
    }
    std::fwrite(reply.data(), 1, reply.size(), stdout);
    if (reply.back() != '\n')
        std::fputc('\n', stdout);
    return reply.rfind("{\"ok\":true", 0) == 0 ? 0 : 1;
}

// A reply or help printed onto an output that takes no more (a full disk) fails the run, saying
// why.
int main(int argc, char** argv) {
    return qctools::RunGuarded("qcdrive", DriveMain, argc, argv);
}
