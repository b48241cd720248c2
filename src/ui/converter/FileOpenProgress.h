#pragma once
// The small window that shows the progress of a long file step of the converter (opening a
// source, creating or finishing an output) and lets the user cancel it. It listens to a source
// descriptor's progress; it is made when first needed and shows only once a step has started and
// is below 100 %.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/filedesc/FileDesc.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"

namespace qc::exporting {
struct ExportJobEvents;
}

namespace qc::ui {

constexpr UINT IDD_FILE_OPEN_PROGRESS = 416;

class COnFileOpen : public wk::Dialog, public IFileEventListener {
public:
    // The step the window names while shown.
    enum Mode { Opening = 0, Creating = 1, Finalizing = 2 };
    explicit COnFileOpen(wk::Wnd* parent);

    void SetMode(int mode) { m_nMode = mode; }
    int GetMode() const { return m_nMode; }
    void EnsureCreated();
    void SetFileName(const std::string& path);
    // A progress report: *answer -1 cancels the step, 0 lets it go on.
    void OnProgress(int percent, std::int16_t* answer);
    void Finish();
    bool IsShown() const { return m_bShown; }
    bool IsCancelRequested() const { return m_bCancel; }
    int GetPos() const { return m_wndProgress.m_hWnd ? m_wndProgress.GetPos() : 0; }

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {}
    // ---- IFileEventListener
    void OnFileEvent(std::int32_t value, std::int16_t* flag) override { OnProgress(value, flag); }

private:
    wk::Wnd* m_pParent;
    wk::Progress m_wndProgress;
    int m_nMode = Opening;
    bool m_bShown = false, m_bCancel = false, m_bCreated = false;
};

// The finishing window of a run (made in `window` when first needed, over `parent`): shown with
// each output's path as its finishing begins, its bar following the finishing's progress, hidden
// once the output is closed. `shown` is told each time it shows; a Cancel in it calls `cancel`.
void AttachFinishingWindow(exporting::ExportJobEvents& events, wk::Wnd* parent,
                           std::unique_ptr<COnFileOpen>& window, std::function<void()> shown,
                           std::function<void()> cancel);

} // namespace qc::ui
