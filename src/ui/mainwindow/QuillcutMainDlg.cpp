#include "ui/mainwindow/QuillcutMainDlg.h"

#include <unistd.h>

#include <cstring>

#include "base/appbase/AppStarted.h"
#include "model/project/ProjectsManager.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/PopupControl.h"
#include "ui/controls/PopupHandler.h"

namespace qc::ui {
namespace {

constexpr const char* kProgramTitle = "Quillcut";

wk::DialogTemplate MainTemplate() {
    wk::DialogTemplate t;
    t.caption = kProgramTitle;
    t.size = SIZE{480, 300};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME;
    return t;
}

constexpr UINT_PTR kCloseRequestTimer = 1;

bool HasProjectExtension(const std::string& path) {
    constexpr std::string_view ext = ".vproj";
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const std::string_view tail = std::string_view(path).substr(dot);
    if (tail.size() != ext.size())
        return false;
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ext[i])
            return false;
    return true;
}

} // namespace

bool DecodeHandOverRecord(const wk::COPYDATASTRUCT& record, std::string& path) {
    if (record.dwData != kHandOverDataTag || !record.lpData || record.cbData < 2 ||
        record.cbData % 2 != 0)
        return false;
    std::u16string text(record.cbData / 2, u'\0');
    std::memcpy(text.data(), record.lpData, record.cbData);
    if (text.back() != u'\0')
        return false;
    text.pop_back();
    if (text.empty() || text.find(u'\0') != std::u16string::npos)
        return false;
    path = text::Utf16ToUtf8(text);
    return true;
}

WK_BEGIN_MESSAGE_MAP(CQuillcutMainDlg, wk::Dialog)
WK_ON_WM_COPYDATA()
WK_ON_WM_DESTROY()
WK_ON_WM_CLOSE()
WK_ON_WM_TIMER()
// The popup messages report their clicks, states and moves to the handler through this window.
WK_MAP_ENTRY(wk::WM_POPUPCONTROL_NOTIFY, 0, 0, 0, Message,
             c_.result = OnPopupControlNotify(c_.wParam, c_.lParam);
             return true;)
WK_END_MESSAGE_MAP()

CQuillcutMainDlg::CQuillcutMainDlg(std::function<void()> orderlyClose, bool handOver)
    : wk::Dialog(MainTemplate()), m_orderlyClose(std::move(orderlyClose)), m_handOver(handOver) {}

CQuillcutMainDlg::~CQuillcutMainDlg() {
    StopHandOver();
    if (auto* manager = project::GetProjectsManager(); manager && manager->GetWindow() == this)
        manager->SetWindow(nullptr);
}

void CQuillcutMainDlg::OnCurrentProjectChanged(project::CProject* project) {
    std::string title = kProgramTitle;
    if (project) {
        std::string name = project->GetTitle();
        if (project->HasFilePath()) {
            const std::string& path = project->GetFilePath();
            const std::size_t slash = path.find_last_of('/');
            name = slash == std::string::npos ? path : path.substr(slash + 1);
        }
        title = name + " - " + title;
    }
    SetWindowText(title);
}

BOOL CQuillcutMainDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    if (auto* manager = project::GetProjectsManager())
        manager->SetWindow(this);
    // The hand-over channel holds this process's id; a second instance finds it by the fixed name
    // and connects to the listener's socket beside it.
    if (m_handOver)
        StartHandOver();
    if (m_closeRequestProbe)
        SetTimer(kCloseRequestTimer, 100);
    qc::appbase::SetAppStarted(true);
    return TRUE;
}

void CQuillcutMainDlg::StartHandOver() {
    m_handOverChannel.reset(ipc::SharedChannel::Create(kHandOverChannelName, 8, false));
    if (!m_handOverChannel) {
        QC_LOG_WARNING("Hand-over channel not created");
        return;
    }
    ipc::MappedFile* file = ipc::SharedChannel::GetFile(m_handOverChannel.get(), 0);
    void* view = file ? file->GetView(0) : nullptr;
    if (view) {
        const std::uint64_t pid = std::uint64_t(::getpid());
        std::memcpy(static_cast<char*>(view) + ipc::SharedChannel::DataOffset(), &pid, sizeof pid);
    }
    const std::string socketPath = wk::CopyDataSocketPath(kHandOverChannelName);
    if (socketPath.empty() || !m_copyDataServer.Start(socketPath, m_hWnd))
        QC_LOG_WARNING("Hand-over listener not started");
}

LRESULT CQuillcutMainDlg::OnCopyData(wk::Wnd* /*sender*/, wk::COPYDATASTRUCT* record) {
    std::string path;
    if (m_closing || !record || !DecodeHandOverRecord(*record, path) || !HasProjectExtension(path))
        return kHandOverBusy;
    // Opening projects comes with the editor page.
    QC_LOG_INFO("Hand-over project: %s", path.c_str());
    return kHandOverNotOpened;
}

void CQuillcutMainDlg::OnTimer(UINT_PTR id) {
    if (id == kCloseRequestTimer && m_closeRequestProbe && m_closeRequestProbe())
        BeginOrderlyClose();
}

void CQuillcutMainDlg::BeginOrderlyClose() {
    if (m_closing)
        return;
    m_closing = true;
    KillTimer(kCloseRequestTimer);
    StopHandOver();
    if (m_orderlyClose)
        m_orderlyClose();
    EndDialog(wk::IDCANCEL);
}

void CQuillcutMainDlg::OnCancel() {
    BeginOrderlyClose();
}

void CQuillcutMainDlg::OnOK() {
    BeginOrderlyClose();
}

void CQuillcutMainDlg::OnClose() {
    BeginOrderlyClose();
}

void CQuillcutMainDlg::OnDestroy() {
    if (auto* manager = project::GetProjectsManager(); manager && manager->GetWindow() == this)
        manager->SetWindow(nullptr);
    StopHandOver();
    Default();
}

void CQuillcutMainDlg::StopHandOver() {
    m_copyDataServer.Stop();
    m_handOverChannel.reset();
}

} // namespace qc::ui
