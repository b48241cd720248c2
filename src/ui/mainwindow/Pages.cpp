#include "ui/mainwindow/Pages.h"

#include <mutex>

#include "platform/win/Log.h"
#include "platform/window/core/WindowData.h"

namespace qc::ui {

void RegisterMainWindowTemplates() {
    static std::once_flag once;
    std::call_once(once, [] {
        wk::DialogTemplate main;
        main.id = IDD_MAIN_WINDOW;
        main.caption = kProgramTitle;
        main.size = SIZE{640, 400};
        main.style = wk::WS_POPUP | wk::WS_OVERLAPPEDWINDOW;
        wk::RegisterDialogTemplate(main);

        wk::DialogTemplate page;
        page.id = IDD_PAGE;
        page.size = SIZE{320, 200};
        page.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        wk::RegisterDialogTemplate(page);
    });
}

WK_BEGIN_MESSAGE_MAP(CMainDlg, wk::Dialog)
WK_ON_MESSAGE(1013, OnEngineNotice)
WK_ON_COMMAND(1013, OnExportCommand)
WK_END_MESSAGE_MAP()

namespace {
wk::DialogTemplate ToolTemplate(const std::string& title) {
    wk::DialogTemplate t;
    t.caption = title;
    t.size = SIZE{480, 320};
    t.style = wk::WS_POPUP | wk::WS_OVERLAPPEDWINDOW;
    return t;
}

} // namespace

CMainDlg::CMainDlg(const ToolWindowOptions& options, wk::Wnd* parent)
    : wk::Dialog(ToolTemplate(options.title), parent), m_Options(options) {}

void CMainDlg::SetTaskRunning(int bit, bool running) {
    if (!m_pTaskFlags || bit < 0 || bit > 3)
        return;
    if (running)
        m_pTaskFlags->fetch_or(1u << bit);
    else
        m_pTaskFlags->fetch_and(~(1u << bit));
}

void CMainDlg::OnClose() {
    m_Closed = true;
}

LRESULT CMainDlg::OnEngineNotice(WPARAM w, LPARAM l) {
    QC_LOG_INFO("Converter notice 1013: %lld, %lld", static_cast<long long>(w),
                static_cast<long long>(l));
    return 0;
}

} // namespace qc::ui
