#pragma once
// The main window as the automation channel's host: the requests it routes to the editor page,
// the scene window, the timeline and the caching threads, and what it writes for "dump ui" and
// "dump model" (MainWindowDescribe.cpp). It owns the showcase it opens and works through the
// frame and the window's parts it is given.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/automation/AutomationHost.h"

namespace wk {
class StatusBar;
class TrayIcon;
} // namespace wk

namespace qc::ui {

class CAutomationShowcase;
class CExportCommands;
class CMainDlg;
class CMovementMaps;
class CProjectFiles;
class CQuillcutDlg;
class CToolLauncher;
class CTrayCommands;
class CWelcomePage;
class IMainWindowFrame;
class CMainRibbon;
template <class T> class CThemedFrame;

// The parts of the main window the automation reads and steers.
struct MainWindowParts {
    CThemedFrame<CWelcomePage>& startPage;
    CQuillcutDlg& editorPage;
    CMainDlg& converter;
    wk::StatusBar& statusBar;
    wk::TrayIcon& trayIcon;
    CMainRibbon& ribbon;
    CProjectFiles& files;
    CExportCommands& exportView;
    CMovementMaps& moveMaps;
    CToolLauncher& tools;
    CTrayCommands& tray;
};

class CMainWindowAutomation final : public IAutomationHost {
public:
    CMainWindowAutomation(IMainWindowFrame& frame, MainWindowParts parts);
    ~CMainWindowAutomation() override;

    // The showcase window goes (the main window closes).
    void CloseShowcase();

    wk::Wnd* GetAutomationWindow() override;
    wk::CommandBars* GetAutomationCommandBars() override;
    wk::Wnd* GetAutomationToolWindow() override;
    wk::CommandBars* GetAutomationToolCommandBars() override;
    void RefreshCommandBars() override;
    void DescribeUi(CJsonWriter& w) override;
    void DescribeModel(CJsonWriter& w) override;
    bool SelectTab(UINT id) override;
    void SetTimeOffset(double seconds) override;
    void RequestQuit() override;
    std::string Show(const std::vector<std::string>& args) override;
    std::string PaneRequest(const std::vector<std::string>& args) override;
    void TimelineRequest(const std::string& verb, const std::vector<std::string>& args,
                         std::function<void(std::string)> done) override;
    void PlayerRequest(const std::vector<std::string>& args,
                       std::function<void(std::string)> done) override;
    void CommandsRanRequest(std::string reply, std::function<void(std::string)> done) override;
    void CachingIdleRequest(std::function<void(std::string)> done) override;
    void ConverterWaitRequest(bool running, int ms, std::function<void(std::string)> done) override;
    std::string CanvasRequest(const std::string& verb,
                              const std::vector<std::string>& args) override;
    std::string GridRequest(const std::string& verb, const std::vector<std::string>& args) override;
    std::string TemplatesRequest(const std::string& verb,
                                 const std::vector<std::string>& args) override;
    // Answers the waiting "caching idle" requests that are due.
    void CheckCachingIdle();

private:
    // A request answered once its state holds ("caching idle", "converter wait"), or with the
    // timeout's error at its deadline.
    struct Waiter {
        std::chrono::steady_clock::time_point deadline;
        std::function<void(std::string)> done;
        std::function<bool()> ready;
        std::function<std::string()> reply;
        std::string timeout;
    };
    void AddWaiter(Waiter waiter);

    IMainWindowFrame& m_Frame;
    MainWindowParts m_Parts;
    std::vector<Waiter> m_Waiters;
    std::unique_ptr<CAutomationShowcase> m_Showcase;
};

} // namespace qc::ui
