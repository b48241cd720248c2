#include "base/http/ConnectionCause.h"

// The kernel's own tcp_info (with the byte counters); <netinet/tcp.h> has an older one of the same
// name, so this file includes neither it nor the HTTP library.
#include <fcntl.h>
#include <linux/tcp.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

namespace qc::http {

void CConnectionWitness::Watch(int socket) {
    Release();
    if (socket >= 0)
        m_Fd = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
}

void CConnectionWitness::Release() {
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = -1;
}

std::optional<std::uint64_t> CConnectionWitness::BytesReceived() const {
    if (m_Fd < 0)
        return std::nullopt;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(m_Fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return std::nullopt;
    return std::uint64_t(info.tcpi_bytes_received);
}

namespace {

// One connection attempt to the address; 0 when it connected, else the system's error.
int TryConnect(const addrinfo& address, std::chrono::steady_clock::time_point deadline,
               const std::function<bool()>& stopped) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0)
        return errno;
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            // Waited for in short steps, so that a stop ends the wait at once.
            error = ETIMEDOUT;
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline - std::chrono::steady_clock::now())
                                      .count();
                if (left <= 0 || (stopped && stopped()))
                    break;
                pollfd p{fd, POLLOUT, 0};
                const int n = ::poll(&p, 1, int(std::min<long long>(left, 20)));
                if (n > 0) {
                    socklen_t length = sizeof error;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                        error = errno;
                    break;
                }
                if (n < 0 && errno != EINTR) {
                    error = errno;
                    break;
                }
            }
        }
    }
    ::close(fd);
    return error;
}

} // namespace

std::string ConnectFailureCause(const std::string& host, int port, int limitMs,
                                const std::function<bool()>& stopped) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (resolved != 0) {
        const std::string why =
            resolved == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(resolved);
        return "the name " + host + " was not resolved (" + why + ")";
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(limitMs, 1));
    int error = 0;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        error = TryConnect(*a, deadline, stopped);
        if (error == 0)
            break;
    }
    ::freeaddrinfo(list);
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

} // namespace qc::http
