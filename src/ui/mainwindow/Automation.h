#pragma once
// The automation channel: a local socket that lets a test drive the running program. It is off
// unless the program starts with --automation. Each connection carries one request line (at most
// 64 KiB, ending in a newline) and gets one JSON reply line. The request runs on the UI thread as
// a posted message; its reply is sent once the queue has gone idle after it, so that everything
// the request set off has been handled.
//
// Requests:
//   ready | settle | quit | dump ui | dump model | time-offset <seconds>
//   command <id> [to <window>] | update <id> [to <window>] | tab <id>
//     (to: the command or its state update goes to that window, not the main window)
//   control <id> get | set-text <text> | select <index> | set-pos <pos> | execute
//   key <vk> [ctrl] [shift] [alt] [to <window>]   (that window takes the focus first)
//   click <window-id> <x> <y> [left|right|double]
//   drop <window-id> <x> <y> <path or file: URI>...
//   answer task <button> [check] | file <path>... | modal <class> <result> [json] | menu <id> |
//          color <rgb>
//   render <window-id> <png>
//   pane <id> float|dock|hide|show|autohide
//   dump canvas | hit <window-id> <x> <y> | select <object-id>...
//   dump grid | grid set <caption path> <text> | grid button <caption path> <id>
//     (a caption path joins the rows' captions from the top category down with "/", quoted when
//     it holds spaces; a leading ".../" stands for any ancestors)
//   dump markup <window-id or control id> (the elements of a markup page: type, tag, text, rect
//     in client pixels, hover)
//   show popup <ms> <placement> <template> <caption>|<text> | message <key> <flags> |
//        meter <levels> [<peaks>] | search [cue text]

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/CopyData.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

using wk::HWND;

// The longest request line, its newline included.
constexpr std::size_t kMaxAutomationRequest = 65536;
// The message that runs a request on the UI thread (WPARAM: the request's number).
constexpr UINT kAutomationMessage = wk::WM_APP + 0x3A1;

struct AutomationRequest {
    std::string verb;              // "ready", "command", "dump ui", ...
    std::vector<std::string> args; // the words after the verb (set-text keeps its text whole)
};

// Splits and checks a request line; false with the reason when it is not a request.
bool ParseAutomationRequest(const std::string& line, AutomationRequest& out, std::string& error);

// A JSON string literal of UTF-8 text.
std::string JsonQuote(const std::string& text);
// {"ok":false,"error":"..."}
std::string AutomationError(const std::string& message);

// What the running program answers for itself.
class IAutomationHost {
public:
    virtual ~IAutomationHost() = default;
    // The main window (command and key targets; the root of "dump ui").
    virtual wk::Wnd* GetAutomationWindow() = 0;
    // JSON members (without braces) that "dump ui" adds: the working child, the status panes.
    virtual std::string DumpUiMembers() = 0;
    // The JSON object of "dump model".
    virtual std::string DumpModel() = 0;
    // Selects the ribbon tab of this id; false when there is none or the change was refused.
    virtual bool SelectTab(UINT id) = 0;
    // The window's command bars (the ribbon's tabs, groups and controls go into "dump ui" and
    // "control" acts on them); null when it has none.
    virtual wk::CommandBars* GetAutomationCommandBars() { return nullptr; }
    // Shows the command bars again after a request changed them.
    virtual void RefreshCommandBars() {}
    virtual void SetTimeOffset(double seconds) = 0;
    // A docking pane request ("pane" request: the words after "pane"); the reply.
    virtual std::string PaneRequest(const std::vector<std::string>& args) {
        (void)args;
        return AutomationError("no panes");
    }
    // The scene canvas requests "dump canvas", "hit" and "select" (checked words); the reply.
    virtual std::string CanvasRequest(const std::string& verb,
                                      const std::vector<std::string>& args) {
        (void)verb, (void)args;
        return AutomationError("no canvas");
    }
    // The timeline requests "dump timeline" and "idle-timers <window>" (checked words); the reply
    // goes to done, at once or later.
    virtual void TimelineRequest(const std::string& verb, const std::vector<std::string>& args,
                                 std::function<void(std::string)> done) {
        (void)verb, (void)args;
        done(AutomationError("no timeline"));
    }
    // The scene preview's requests "player state", "player wait <ms>" and "player pause"; the
    // reply goes to done, at once or later.
    // "caching idle": the reply once no caching command is queued or running (at most 10 s).
    virtual void CachingIdleRequest(std::function<void(std::string)> done) {
        done(AutomationError("no caching threads"));
    }
    virtual void PlayerRequest(const std::vector<std::string>& args,
                               std::function<void(std::string)> done) {
        (void)args;
        done(AutomationError("no player"));
    }
    // The properties grid requests "dump grid" and "grid" (checked words); the reply.
    virtual std::string GridRequest(const std::string& verb, const std::vector<std::string>& args) {
        (void)verb, (void)args;
        return AutomationError("no properties grid");
    }
    // Begins the orderly close.
    virtual void RequestQuit() = 0;
    // Brings a piece on screen for a test ("show" request: the words after "show"); the reply.
    virtual std::string Show(const std::vector<std::string>& args) {
        (void)args;
        return AutomationError("nothing can be shown");
    }
};

// Runs a parsed request on the UI thread and gives its reply. `done` receives the reply line; it
// is called when the queue has gone idle after the request (from the idle pass).
void RunAutomationRequest(const AutomationRequest& request, IAutomationHost& host,
                          std::function<void(std::string)> done);

// The window and every ancestor have the visible style.
bool IsWindowShown(HWND h);

// The window tree of a window: {"id","class","text","visible","rect","children":[...]}, with
// "hscroll" and "vscroll" where the window shows a scroll bar of its own.
std::string DumpWindowTree(HWND h);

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
    bool Start(const std::string& socketPath, HWND target, IAutomationHost* host);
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
    void Serve(int fd);

    wk::LocalSocketServer m_Server;
    HWND m_Target = 0;
    IAutomationHost* m_Host = nullptr;
    struct Shared {
        std::mutex mutex;
        std::condition_variable answered;
        std::map<WPARAM, std::shared_ptr<Job>> jobs;
        WPARAM nextNumber = 1;
        bool stopping = false;
    };
    std::shared_ptr<Shared> m_Shared = std::make_shared<Shared>();
    std::chrono::milliseconds m_ReplyTimeout{60000};
};

} // namespace qc::ui
