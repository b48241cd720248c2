#include "platform/window/core/CopyData.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/crash/CrashReport.h"
#include "platform/ipc/RuntimeFolder.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"

namespace wk {

bool SocketTransfer(int fd, char* data, size_t n, bool reading,
                    std::chrono::steady_clock::time_point deadline) {
    size_t done = 0;
    while (done < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        pollfd p{fd, short(reading ? POLLIN : POLLOUT), 0};
        const int r = poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        const ssize_t k = reading ? ::recv(fd, data + done, n - done, 0)
                                  : ::send(fd, data + done, n - done, MSG_NOSIGNAL);
        if (k < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (k <= 0)
            return false;
        done += size_t(k);
    }
    return true;
}

bool SocketReadLine(int fd, size_t maxBytes, std::chrono::steady_clock::time_point deadline,
                    std::string& line, bool* tooLong) {
    line.clear();
    if (tooLong)
        *tooLong = false;
    char c = 0;
    while (SocketTransfer(fd, &c, 1, true, deadline)) {
        if (c == '\n')
            return true;
        if (line.size() + 1 >= maxBytes) {
            if (tooLong)
                *tooLong = true;
            return false;
        }
        line.push_back(c);
    }
    return false;
}

namespace {

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

} // namespace

std::string CopyDataSocketPath(const std::string& channel) {
    std::string why;
    const auto folder = qc::ipc::GetRuntimeFolder(&why);
    if (!folder) {
        QC_LOG_ERROR("no runtime folder for the hand-over: %s", why.c_str());
        return {};
    }
    return *folder + channel + ".sock";
}

LocalSocketServer::~LocalSocketServer() {
    Stop();
}

bool LocalSocketServer::Start(const std::string& socketPath, Serve serve) {
    Stop();
    sockaddr_un addr;
    if (!FillAddress(socketPath, addr)) {
        QC_LOG_ERROR("socket path \"%s\" unusable", socketPath.c_str());
        return false;
    }
    m_Listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Listen < 0)
        return false;
    ::unlink(socketPath.c_str());
    const mode_t old = ::umask(077);
    const bool bound = ::bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (bound)
        ::chmod(socketPath.c_str(), 0600);
    if (!bound || ::listen(m_Listen, 8) != 0 || ::pipe2(m_WakePipe, O_CLOEXEC) != 0) {
        QC_LOG_ERROR("socket \"%s\" not listening: %s", socketPath.c_str(), std::strerror(errno));
        ::close(m_Listen);
        m_Listen = -1;
        return false;
    }
    m_Path = socketPath;
    m_Serve = std::move(serve);
    m_Thread = std::thread([this] { Run(); });
    return true;
}

void LocalSocketServer::Stop() {
    if (!m_Thread.joinable())
        return;
    const char c = 1;
    (void)!::write(m_WakePipe[1], &c, 1);
    m_Thread.join();
    ::close(m_Listen);
    ::close(m_WakePipe[0]);
    ::close(m_WakePipe[1]);
    m_Listen = m_WakePipe[0] = m_WakePipe[1] = -1;
    ::unlink(m_Path.c_str());
}

void LocalSocketServer::Run() {
    crash::ProtectThread();
    while (true) {
        pollfd p[2] = {{m_Listen, POLLIN, 0}, {m_WakePipe[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[1].revents)
            return;
        const int fd = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Only the same user may connect.
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid())
            QC_LOG_WARNING("connection to \"%s\" from uid %u refused", m_Path.c_str(),
                           unsigned(cred.uid));
        else if (m_Serve)
            m_Serve(fd);
        ::close(fd);
    }
}

CopyDataServer::~CopyDataServer() {
    Stop();
}

bool CopyDataServer::Start(const std::string& socketPath, HWND target) {
    m_Server.Stop();
    m_Target = target;
    return m_Server.Start(socketPath, [this](int fd) { Serve(fd); });
}

void CopyDataServer::Stop() {
    m_Server.Stop();
}

void CopyDataServer::Serve(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    unsigned char header[12];
    if (!SocketTransfer(fd, reinterpret_cast<char*>(header), sizeof header, true, deadline))
        return;
    std::uint64_t tag = 0;
    std::uint32_t count = 0;
    for (int i = 0; i < 8; ++i)
        tag |= std::uint64_t(header[i]) << (8 * i);
    for (int i = 0; i < 4; ++i)
        count |= std::uint32_t(header[8 + i]) << (8 * i);
    if (count > kMaxCopyDataBytes) {
        QC_LOG_WARNING("hand-over of %u bytes refused (at most %u)", count, kMaxCopyDataBytes);
        return;
    }
    std::string bytes(count, '\0');
    if (count && !SocketTransfer(fd, bytes.data(), count, true, deadline))
        return;
    COPYDATASTRUCT cds;
    cds.dwData = ULONG_PTR(tag);
    cds.cbData = count;
    cds.lpData = bytes.data();
    LRESULT answer = 0;
    App* app = App::Get();
    if (!app || !app->SendFromWorker(m_Target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                     10000, &answer))
        answer = 0;
    const std::int32_t reply = std::int32_t(answer);
    char out[4];
    for (int i = 0; i < 4; ++i)
        out[i] = char((std::uint32_t(reply) >> (8 * i)) & 0xFF);
    SocketTransfer(fd, out, sizeof out, false,
                   std::chrono::steady_clock::now() + std::chrono::seconds(5));
}

int SendCopyData(const std::string& socketPath, ULONG_PTR tag, const std::string& bytes,
                 int timeoutMs) {
    if (bytes.size() > kMaxCopyDataBytes)
        return 0;
    sockaddr_un addr;
    if (!FillAddress(socketPath, addr))
        return 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    int reply = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string request;
        for (int i = 0; i < 8; ++i)
            request.push_back(char((std::uint64_t(tag) >> (8 * i)) & 0xFF));
        for (int i = 0; i < 4; ++i)
            request.push_back(char((std::uint32_t(bytes.size()) >> (8 * i)) & 0xFF));
        request += bytes;
        unsigned char in[4];
        if (SocketTransfer(fd, request.data(), request.size(), false, deadline) &&
            SocketTransfer(fd, reinterpret_cast<char*>(in), 4, true, deadline))
            reply = int(std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8) |
                        (std::uint32_t(in[2]) << 16) | (std::uint32_t(in[3]) << 24));
    }
    ::close(fd);
    return reply;
}

} // namespace wk
