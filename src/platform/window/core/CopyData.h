#pragma once
// The WM_COPYDATA hand-over between two instances: a Unix stream socket in the user's runtime
// folder. The second instance sends {tag, bytes}; the listener thread passes them to a window on
// the UI thread (a cross-thread SendMessage) and writes back its answer. No answer, or no listener,
// is 0.
//
// Request: u64 LE tag, u32 LE byte count (at most kMaxCopyDataBytes), the bytes. Reply: i32 LE.

#include <atomic>
#include <string>
#include <thread>

#include "platform/window/core/Wnd.h"

namespace wk {

constexpr std::uint32_t kMaxCopyDataBytes = 65536;

// The socket of a named channel in the program's runtime folder (empty, with a log line, when the
// folder is refused).
std::string CopyDataSocketPath(const std::string& channel);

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
    bool IsRunning() const { return m_Thread.joinable(); }

private:
    void Run();
    void Serve(int fd);
    std::string m_Path;
    HWND m_Target = 0;
    int m_Listen = -1;
    int m_WakePipe[2] = {-1, -1};
    std::thread m_Thread;
};

// Sends a hand-over request and waits for the answer (0 when nobody answers within the timeout).
int SendCopyData(const std::string& socketPath, ULONG_PTR tag, const std::string& bytes,
                 int timeoutMs = 10000);

} // namespace wk
