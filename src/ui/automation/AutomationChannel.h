#pragma once
// The automation channel: a local socket that lets a test drive the running program. It is off
// unless the program starts with --automation. Each connection carries one request line (at most
// 64 KiB, ending in a newline) and gets one JSON reply line. The request runs on the UI thread as
// a posted message; its reply is sent once the queue has gone idle after it, so that everything
// the request set off has been handled. The requests are listed in AutomationVerbs.h.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/window/core/CopyData.h"
#include "platform/window/core/Wnd.h"
#include "ui/automation/AutomationRequest.h"

namespace qc::ui {

class IAutomationHost;

// The message that runs a request on the UI thread (WPARAM: the request's number).
constexpr UINT kAutomationMessage = wk::WM_APP + 0x3A1;

class CAutomationChannel {
public:
    CAutomationChannel() = default;
    ~CAutomationChannel();
    CAutomationChannel(const CAutomationChannel&) = delete;
    CAutomationChannel& operator=(const CAutomationChannel&) = delete;

    // The channel's socket in the runtime folder (empty when the folder is refused).
    static std::string DefaultSocketPath();
    // Listens on the socket; requests are posted to `target` as kAutomationMessage, which its
    // handler passes to OnMessage.
    bool Start(const std::string& socketPath, wk::HWND target, IAutomationHost* host);
    void Stop();
    bool IsRunning() const { return m_Server.IsRunning(); }
    const std::string& GetPath() const { return m_Server.GetPath(); }

    // The target's handler of kAutomationMessage (UI thread).
    void OnMessage(WPARAM number);

    // How long a connection waits for its reply.
    void SetReplyTimeout(std::chrono::milliseconds timeout) { m_ReplyTimeout = timeout; }

private:
    struct Job {
        AutomationRequest request;
        bool taken = false;
        bool answered = false;
        std::string reply;
    };

    wk::LocalSocketServer m_Server;
    wk::HWND m_Target = 0;
    IAutomationHost* m_Host = nullptr;
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        std::map<WPARAM, std::shared_ptr<Job>> jobs;
        WPARAM nextNumber = 1;
        bool stopping = false;
    };
    std::shared_ptr<Shared> m_Shared = std::make_shared<Shared>();
    // One connection: its request line, posted to the target, and the reply once answered.
    static void Serve(int fd, const std::shared_ptr<Shared>& shared, wk::HWND target,
                      std::chrono::milliseconds timeout);
    std::chrono::milliseconds m_ReplyTimeout{60000};
};

} // namespace qc::ui
