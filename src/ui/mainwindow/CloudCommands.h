#pragma once
// The main window's cloud commands: hidden until the cloud check (on a thread of its own) allows
// them, each control hidden once while hidden; the idle pass reveals them when the check's reply
// allows it. The check's state outlives the window: only the close waits for it, a short while.
// It is given the frame it posts the deferred refresh to.

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/mainwindow/CloudCheck.h"

namespace wk {
class BarControl;
}

namespace qc::ui {

class IMainWindowFrame;

class CCloudCommands {
public:
    CCloudCommands(IMainWindowFrame& frame) : m_Frame(frame) {}

    // Starts the check against the host (empty: no check, the commands stay hidden).
    void StartCheck(const CloudFetch& fetch, const std::string& host);
    // A control of a cloud command is hidden while the check has not allowed them.
    void OnCloudCommandUpdate(UINT id, const std::shared_ptr<ICloudControl>& control);
    // The same for a command-bar control (one wrapper kept per control).
    void OnCloudBarControlUpdate(UINT id, wk::BarControl* control);
    void RevealCloudIfAllowed();
    // Waits for the check at most this long (the close); true when it has ended.
    bool WaitForCloudCheck(std::chrono::milliseconds bound);
    void SetCloudHidden(bool hidden) { m_bHideCloud = hidden; }
    bool IsCloudHidden() const { return m_bHideCloud; }
    std::size_t GetHiddenCloudControlCount() const { return m_HiddenCloudControls.size(); }

private:
    IMainWindowFrame& m_Frame;
    std::shared_ptr<std::atomic<bool>> m_bCloudCheckDone =
        std::make_shared<std::atomic<bool>>(false);
    bool m_bHideCloud = true;
    std::future<bool> m_CloudCheck;
    std::vector<std::shared_ptr<ICloudControl>> m_HiddenCloudControls;
    std::map<wk::BarControl*, std::shared_ptr<ICloudControl>> m_CloudControls;
};

} // namespace qc::ui
