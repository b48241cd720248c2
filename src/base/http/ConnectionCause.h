#pragma once
// What the system saw of a connection an HTTP library gave up on: cpp-httplib reports a failed
// connection or read without the reason (it keeps no errno), so the transport finds it itself.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qc::http {

// A second descriptor of the socket a library connects with, taken as the library makes it, so
// that after a failure the transport can still ask the system how much the peer sent.
class CConnectionWitness {
public:
    CConnectionWitness() = default;
    ~CConnectionWitness() { Release(); }
    CConnectionWitness(const CConnectionWitness&) = delete;
    CConnectionWitness& operator=(const CConnectionWitness&) = delete;

    // Watches this socket from now on (the one watched before is let go).
    void Watch(int socket);
    void Release();
    // The bytes the peer sent on the watched connection (its end of the stream counts one), when
    // one is watched and the system tells.
    std::optional<std::uint64_t> BytesReceived() const;

private:
    int m_Fd = -1;
};

// Why no connection to host:port is made, in the system's words: the name that does not resolve,
// or why the addresses refused an attempt of this process's own (at most limitMs, ended early
// once stopped() says so). "" when the attempt connected after all.
std::string ConnectFailureCause(const std::string& host, int port, int limitMs,
                                const std::function<bool()>& stopped);

} // namespace qc::http
