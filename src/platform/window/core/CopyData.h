#pragma once
// The WM_COPYDATA hand-over between two instances: a Unix stream socket in the user's runtime
// folder. The second instance sends {tag, bytes}; the listener thread passes them to a window on
// the UI thread (a cross-thread SendMessage) and writes back its answer. No answer, or no listener,
// is 0.
//
// Request: u64 LE tag, u32 LE byte count (at most kMaxCopyDataBytes), the bytes. Reply: i32 LE.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/window/core/Wnd.h"

namespace wk {

constexpr std::uint32_t kMaxCopyDataBytes = 65536;

// The socket of a named channel in the program's runtime folder (empty, with a log line, when the
// folder is refused).
std::string CopyDataSocketPath(const std::string& channel);

// A Unix stream socket in the user's runtime folder, listened on by one thread: each connection
// of the same user (SO_PEERCRED) is served in turn; connections of other users are closed unread.
// The socket file is created with mode 0600 and removed when the server stops.
class LocalSocketServer {
public:
    using Serve = std::function<void(int fd)>;
    LocalSocketServer() = default;
    ~LocalSocketServer();
    LocalSocketServer(const LocalSocketServer&) = delete;
    LocalSocketServer& operator=(const LocalSocketServer&) = delete;

    // An existing socket file is replaced.
    bool Start(const std::string& socketPath, Serve serve);
    void Stop();
    bool IsRunning() const { return m_Thread.joinable(); }
    const std::string& GetPath() const { return m_Path; }

private:
    void Run();
    std::string m_Path;
    Serve m_Serve;
    int m_Listen = -1;
    int m_WakePipe[2] = {-1, -1};
    std::thread m_Thread;
};

// Reads or writes exactly n bytes before the deadline.
bool SocketTransfer(int fd, char* data, size_t n, bool reading,
                    std::chrono::steady_clock::time_point deadline);
// Reads one line ending in '\n' (not kept), at most maxBytes long with its newline. False when the
// peer closed or the deadline passed before a newline, or the line is longer (tooLong set).
bool SocketReadLine(int fd, size_t maxBytes, std::chrono::steady_clock::time_point deadline,
                    std::string& line, bool* tooLong = nullptr);

class CopyDataServer {
public:
    CopyDataServer() = default;
    ~CopyDataServer();
    CopyDataServer(const CopyDataServer&) = delete;
    CopyDataServer& operator=(const CopyDataServer&) = delete;

    // Listens on the socket and hands every request to the window. An existing socket file is
    // replaced.
    bool Start(const std::string& socketPath, HWND target);
    void Stop();
    bool IsRunning() const { return m_Server.IsRunning(); }

private:
    void Serve(int fd);
    HWND m_Target = 0;
    LocalSocketServer m_Server;
};

// Sends a hand-over request and waits for the answer (0 when nobody answers within the timeout).
int SendCopyData(const std::string& socketPath, ULONG_PTR tag, const std::string& bytes,
                 int timeoutMs = 10000);

} // namespace wk
