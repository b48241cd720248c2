#include "ui/downloader/WebRequest.h"

#include <chrono>
#include <thread>

#include "platform/window/core/App.h"
#include "ui/dialogs/DialogKit.h"

namespace qc::ui::downloader {

namespace {

wk::DialogTemplate RequestTemplate() {
    using R = CWebRequest;
    wk::DialogTemplate t;
    t.caption = "Downloading initialization. Please wait...";
    t.size = SIZE{352, 86};
    t.style = wk::WS_POPUP | wk::WS_CAPTION;
    t.items = {
        dlg::Label(R::kStateLabel, "State:", RECT{7, 9, 40, 19}),
        dlg::Label(R::kStateText,
                   "video service searching\nthumbnail downloading\ndetecting file properties",
                   RECT{44, 9, 345, 19}),
        dlg::Group(R::kGroup, "Initial state", RECT{7, 24, 290, 79}),
        dlg::Radio(R::kStartNow, "Start to download immediately", RECT{14, 36, 283, 46}, true),
        dlg::Radio(R::kWait, "Wait until last downloading is completed", RECT{14, 49, 283, 59},
                   false),
        dlg::Radio(R::kManual, "Manual start", RECT{14, 62, 283, 72}, false),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{295, 65, 345, 79}),
    };
    return t;
}

} // namespace

CWebRequest::CWebRequest(CWebTask* task, wk::Wnd* parent) : wk::Dialog(IDD, parent), m_Task(task) {
    dlg::EnsureTemplate(IDD, RequestTemplate);
}

CWebRequest::~CWebRequest() = default;

BOOL CWebRequest::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    const std::string text = GetDlgItemText(kStateText);
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = text.find('\n', at);
        m_Stages[i] = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    ShowStage(m_Stages[0], 3);
    const int mode = m_Task ? m_Task->Mode : 0;
    CheckDlgButton(mode == 1 ? kWait : mode == 2 ? kManual : kStartNow, 1);
    return TRUE;
}

void CWebRequest::ShowStage(const std::string& stage, int dots) {
    if (m_hWnd)
        SetDlgItemText(kStateText, stage + std::string(std::size_t(dots), '.'));
}

void CWebRequest::Wait(const std::string& stage) {
    for (int c = 0; m_Task->IsRunning() && !Cancelled;) {
        if (c % 10 == 0)
            ShowStage(stage, c / 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (m_hWnd)
            wk::PumpMessages(0);
        c = (c + 1) % 40;
    }
    if (!Cancelled)
        m_Task->Join();
}

int CWebRequest::RunStages() {
    if (!m_Task)
        return wk::IDCANCEL;
    m_Task->VideoURL = Link;
    m_Task->StartGetInfo();
    Wait(m_Stages[0]);
    Cancelled = Cancelled || m_Task->StopFlag.load();
    m_Task->StopTask();
    if (Cancelled || !m_Task->Result.load())
        return wk::IDCANCEL;
    if (!m_Task->ThumbnailURL.empty() && !m_Task->ThumbnailFolder.empty()) {
        m_Task->StartThumbnail();
        Wait(m_Stages[1]);
        m_Task->StopTask();
    }
    if (Cancelled)
        return wk::IDCANCEL;
    m_Task->StartProbe();
    Wait(m_Stages[2]);
    m_Task->StopTask();
    return !Cancelled && m_Task->Result.load() ? wk::IDOK : wk::IDCANCEL;
}

INT_PTR CWebRequest::DoModal() {
    const INT_PTR result = wk::Dialog::DoModal();
    // Ended before its stages ran: only the user (or an answer standing for the user) does that.
    if (result != wk::IDOK && !m_bStarted)
        Cancelled = 1;
    return result;
}

void CWebRequest::OnAutomationAnswer(const std::string& json) {
    m_bAnswered = true;
    // {"mode": N}: the initial state chosen as its radio button would (0 now, 1 wait, 2 manual).
    const std::size_t at = json.find("\"mode\"");
    const std::size_t digit = at == std::string::npos ? at : json.find_first_of("012", at + 6);
    if (digit != std::string::npos && m_Task) {
        const int mode = json[digit] - '0';
        for (UINT id : {kStartNow, kWait, kManual})
            CheckDlgButton(id, id == kStartNow + UINT(mode) ? 1 : 0);
        SendMessage(wk::WM_COMMAND, kStartNow + UINT(mode), 0);
    }
}

void CWebRequest::OnOK() {
    // An accepting answer runs the request as the dialog would, without its loop.
    if (m_bAnswered && !m_bStarted) {
        m_bStarted = true;
        EndDialog(RunStages());
    }
}

void CWebRequest::OnCancel() {
    Cancelled = 1;
    if (m_Task)
        m_Task->StopTask();
    if (!m_bStarted)
        EndDialog(wk::IDCANCEL);
}

LRESULT CWebRequest::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_COMMAND && m_Task) {
        const UINT id = UINT(w & 0xFFFF);
        if (id == kStartNow || id == kWait || id == kManual)
            m_Task->Mode = int(id - kStartNow);
    }
    if (msg == wk::WM_SHOWWINDOW && w && !m_bStarted)
        PostMessage(WM_START_REQUEST);
    if (msg == WM_START_REQUEST && !m_bStarted) {
        m_bStarted = true;
        const int result = RunStages();
        if (m_hWnd && !IsModalDone())
            EndDialog(result);
        return 0;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

} // namespace qc::ui::downloader
