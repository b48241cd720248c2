/*
 * Keeps one window alive for a series of long steps, steered by the flags m_bShown and m_bCancel.
 * Reports enter through OnProgress, which writes the caller's answer, moves the bar and pumps
 * messages; a Cancel click sets a flag that the following report turns into -1. Finish hides the
 * window and resets both flags without destroying it. AttachFinishingWindow routes an export's
 * finishing callbacks into the same path.
 */
#include "ui/converter/FileOpenProgress.h"

#include <algorithm>

#include "media/export/ExportJob.h"
#include "platform/window/core/App.h"
#include "ui/controls/DialogKit.h"
#include "ui/converter/ConverterTexts.h"

namespace qc::ui {

namespace {

constexpr UINT kFileLabel = 1242, kFileText = 1096, kProgressBar = 1094, kCancelButton = 1178;

wk::DialogTemplate FileOpenTemplate() {
    wk::DialogTemplate t;
    t.id = IDD_FILE_OPEN_PROGRESS;
    t.caption = "Information";
    t.size = SIZE{260, 62};
    t.style = wk::WS_POPUP | wk::WS_CAPTION;
    t.items = {
        dlg::Label(kFileLabel, "File:", RECT{6, 6, 30, 16}),
        dlg::Label(kFileText, "", RECT{32, 6, 254, 16}),
        dlg::Item(kProgressBar, wk::kProgressClass, RECT{6, 22, 254, 32}),
        dlg::Button(kCancelButton, "Cancel", RECT{200, 40, 254, 56}),
    };
    return t;
}

} // namespace

COnFileOpen::COnFileOpen(wk::Wnd* parent) : wk::Dialog(IDD_FILE_OPEN_PROGRESS), m_pParent(parent) {
    dlg::EnsureTemplate(IDD_FILE_OPEN_PROGRESS, FileOpenTemplate);
}

// A failed Create leaves m_bCreated false, so the next call tries again; this is why callers still
// test handles and controls for null afterwards.
void COnFileOpen::EnsureCreated() {
    if (m_bCreated)
        return;
    m_bCreated = Create(IDD_FILE_OPEN_PROGRESS, m_pParent) != FALSE;
}

BOOL COnFileOpen::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    SetWindowText(Text(20001));
    if (wk::Wnd* label = GetDlgItem(kFileLabel))
        label->SetWindowText(Text(1242));
    if (wk::Wnd* cancel = GetDlgItem(kCancelButton))
        cancel->SetWindowText(Text(1178));
    m_wndProgress.SubclassDlgItem(kProgressBar, this);
    m_wndProgress.SetRange32(0, 100);
    m_wndProgress.SetPos(0);
    // Centred on the parent.
    if (m_pParent && m_pParent->m_hWnd) {
        RECT parent{}, own{};
        m_pParent->GetWindowRect(&parent);
        GetWindowRect(&own);
        const int w = own.right - own.left, h = own.bottom - own.top;
        // A parent spanning 0 to 400 and a window 300 wide give (0 + 400 - 300) / 2 = 50 as the
        // left edge.
        MoveWindow((parent.left + parent.right - w) / 2, (parent.top + parent.bottom - h) / 2, w, h,
                   FALSE);
    }
    return TRUE;
}

void COnFileOpen::SetFileName(const std::string& path) {
    EnsureCreated();
    if (wk::Wnd* text = GetDlgItem(kFileText))
        text->SetWindowText(path);
}

void COnFileOpen::OnCancel() {
    EnsureCreated();
    m_bCancel = true; // the next report cancels the step
}

void COnFileOpen::OnProgress(int percent, std::int16_t* answer) {
    EnsureCreated();
    if (m_bCancel) {
        if (answer)
            *answer = -1;
        // Finish also clears the cancel flag, so one click refuses one report and a later step
        // starts uncancelled.
        Finish();
        return;
    }
    if (answer)
        *answer = 0;
    if (m_wndProgress.m_hWnd && percent != m_wndProgress.GetPos())
        m_wndProgress.SetPos(percent);
    if (percent == 100) {
        Finish();
        return;
    }
    if (!m_bShown) {
        // The mode selects one of three consecutive texts: Creating (1) gives 21026, and an
        // out-of-range 7 is clamped to 2 and gives 21027. The caption is set just when the window
        // goes from hidden to shown, so SetMode has to come before that report.
        SetWindowText(Text(UINT(21025 + std::clamp(m_nMode, 0, 2))));
        ShowWindow(wk::SW_SHOW);
        m_bShown = true;
    }
    wk::PumpMessages(m_hWnd);
}

void COnFileOpen::Finish() {
    EnsureCreated();
    const bool wasShown = m_bShown;
    m_bCancel = false;
    if (m_hWnd)
        ShowWindow(wk::SW_HIDE);
    m_bShown = false;
    if (m_wndProgress.m_hWnd)
        m_wndProgress.SetPos(0);
    if (wasShown) {
        wk::PumpMessages(m_hWnd);
        if (m_hWnd)
            ShowWindow(wk::SW_HIDE);
    }
}

void AttachFinishingWindow(exporting::ExportJobEvents& events, wk::Wnd* parent,
                           std::unique_ptr<COnFileOpen>& window, std::function<void()> shown,
                           std::function<void()> cancel) {
    // The callbacks hold `window` by reference, so the caller's pointer must outlive their use by
    // the events object.
    auto report = [&window, cancel](std::int32_t percent) {
        std::int16_t answer = 0;
        window->OnProgress(percent, &answer);
        if (answer < 0 && cancel)
            cancel();
    };
    events.finishingBegins = [&window, parent, shown, report](const std::string& path) {
        if (!window)
            window = std::make_unique<COnFileOpen>(parent);
        window->SetMode(COnFileOpen::Finalizing);
        window->SetFileName(path);
        // This report is what shows the window, unless a cancel is pending; hence the IsShown test
        // before `shown` is told.
        report(0);
        if (window->IsShown() && shown)
            shown();
        wk::PumpMessages(0);
    };
    events.finishingProgress = [&window, report](std::int32_t percent) {
        if (window)
            report(percent);
    };
    events.finishingEnds = [&window] {
        if (window)
            window->Finish();
    };
}

} // namespace qc::ui
