#pragma once
// What the running program answers for itself on the automation channel, and the running of a
// parsed request on the UI thread. The channel (AutomationChannel.h) hands its requests here; the
// main window is the host. The requests and their replies are listed in AutomationVerbs.h.

#include <functional>
#include <string>
#include <vector>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Wnd.h"
#include "ui/automation/AutomationRequest.h"
#include "ui/automation/JsonWriter.h"

namespace qc::ui {

using wk::HWND;

class IAutomationHost {
public:
    virtual ~IAutomationHost() = default;
    // The main window (command and key targets; the root of "dump ui").
    virtual wk::Wnd* GetAutomationWindow() = 0;
    // The members that "dump ui" adds into its open object: the working child, the status panes.
    virtual void DescribeUi(CJsonWriter& w) = 0;
    // The members of "dump model", written into the reply's open object.
    virtual void DescribeModel(CJsonWriter& w) = 0;
    // Selects the ribbon tab of this id; false when there is none or the change was refused.
    virtual bool SelectTab(UINT id) = 0;
    // The window's command bars (the ribbon's tabs, groups and controls go into "dump ui" and
    // "control" acts on them); null when it has none.
    virtual wk::CommandBars* GetAutomationCommandBars() { return nullptr; }
    // A tool window open over the main window and its command bars: "control" looks there first
    // and runs the control for that window; null when none is open.
    virtual wk::Wnd* GetAutomationToolWindow() { return nullptr; }
    virtual wk::CommandBars* GetAutomationToolCommandBars() { return nullptr; }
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
    // The reply to a "command" or "tab" request, given once the work the command or the tab change
    // started has run (the builds of the preview or of the export window, which show their
    // progress and so run the requests' idle callbacks meanwhile); the default answers at once.
    virtual void CommandsRanRequest(std::string reply, std::function<void(std::string)> done) {
        done(std::move(reply));
    }
    // "caching idle": the reply once no caching command is queued or running (at most 10 s).
    virtual void CachingIdleRequest(std::function<void(std::string)> done) {
        done(AutomationError("no caching threads"));
    }
    // "converter wait idle|running [ms]": the reply (the export window's state) once the export
    // window is idle (running: converts), or an error after ms.
    virtual void ConverterWaitRequest(bool running, int ms, std::function<void(std::string)> done) {
        (void)running, (void)ms;
        done(AutomationError("no converter"));
    }
    // "player state", "player wait <ms>" and "player pause": the player window while it is open,
    // else the scene preview; the reply goes to done, at once or later.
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
    // The templates pane requests "dump templates" and "templates" (checked words); the reply.
    virtual std::string TemplatesRequest(const std::string& verb,
                                         const std::vector<std::string>& args) {
        (void)verb, (void)args;
        return AutomationError("no templates pane");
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

} // namespace qc::ui
