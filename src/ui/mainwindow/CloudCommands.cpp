// The main window's cloud commands, hidden until the cloud check allows them.

#include <algorithm>
#include <thread>

#include "platform/window/core/CommandBars.h"
#include "ui/mainwindow/CloudCommands.h"
#include "ui/mainwindow/QuillcutMainDlg.h"

namespace qc::ui {

namespace {

// Adapts a bar control to ICloudControl through a plain pointer it does not own, so the control
// must stay alive as long as the wrapper may be called.
class BarCloudControl : public ICloudControl {
public:
    explicit BarCloudControl(wk::BarControl* control) : m_Control(control) {}
    void SetVisible(bool visible) override {
        if (m_Control)
            m_Control->SetVisible(visible);
    }

private:
    wk::BarControl* m_Control;
};

} // namespace

void CCloudCommands::StartCheck(const CloudFetch& fetch, const std::string& host) {
    if (host.empty())
        return;
    try {
        // The task captures copies of the flag's shared pointer, the fetch and the address, and
        // nothing of this object, so the detached thread can outlive it. A packaged_task's future
        // also does not block when destroyed, unlike one from std::async.
        std::packaged_task<bool()> task(
            [done = m_bCloudCheckDone, fetch, url = CloudServiceUrl(host)] {
                return CheckCloudAvailability(done, fetch, url);
            });
        m_CloudCheck = task.get_future();
        std::thread(std::move(task)).detach();
    } catch (...) {
        // If the thread cannot start, an invalid future makes WaitForCloudCheck return true at
        // once and the commands stay hidden.
        m_CloudCheck = std::future<bool>();
    }
}

void CCloudCommands::OnCloudBarControlUpdate(UINT id, wk::BarControl* control) {
    // The hidden list finds duplicates by comparing shared pointers, so a fresh wrapper on each
    // update would add the same control again and again.
    auto& wrapper = m_CloudControls[control];
    if (!wrapper)
        wrapper = std::make_shared<BarCloudControl>(control);
    OnCloudCommandUpdate(id, wrapper);
}

void CCloudCommands::OnCloudCommandUpdate(UINT id, const std::shared_ptr<ICloudControl>& control) {
    if (!m_bHideCloud || !IsCloudCommand(id) || !control)
        return;
    control->SetVisible(false);
    if (std::find(m_HiddenCloudControls.begin(), m_HiddenCloudControls.end(), control) ==
        m_HiddenCloudControls.end())
        m_HiddenCloudControls.push_back(control);
}

void CCloudCommands::RevealCloudIfAllowed() {
    // The exchange consumes the flag, so a finished check is handled in one pass and later passes
    // return here.
    if (!m_bCloudCheckDone->exchange(false) || !m_bHideCloud)
        return;
    if (!m_CloudCheck.valid())
        return;
    // Moving the future out leaves the member invalid, so get() runs once. The flag is set just
    // before the task returns, so get() may wait briefly.
    std::future<bool> check = std::move(m_CloudCheck);
    if (check.get())
        return;
    // Cleared before the controls are shown, so a later update no longer hides them.
    m_bHideCloud = false;
    for (const auto& control : m_HiddenCloudControls)
        control->SetVisible(true);
    m_HiddenCloudControls.clear();
    m_Frame.Window().PostMessage(WM_DEFERRED_COMMAND, 0, 0);
}

bool CCloudCommands::WaitForCloudCheck(std::chrono::milliseconds bound) {
    if (!m_CloudCheck.valid())
        return true;
    return m_CloudCheck.wait_for(bound) == std::future_status::ready;
}

} // namespace qc::ui
