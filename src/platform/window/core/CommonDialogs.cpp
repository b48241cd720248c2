#include "platform/window/core/CommonDialogs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/win/Log.h"
#include "platform/window/core/App.h"

extern char** environ;

namespace wk {

void TaskDialog::SetVerifyCheckbox(bool checked) {
    if (checked)
        m_dwFlags |= TDF_VERIFICATION_FLAG_CHECKED;
    else
        m_dwFlags &= ~TDF_VERIFICATION_FLAG_CHECKED;
}

void TaskDialog::EnableHyperlinks(bool on) {
    m_dwFlags = on ? (m_dwFlags | TDF_ENABLE_HYPERLINKS) : (m_dwFlags & ~TDF_ENABLE_HYPERLINKS);
}

void TaskDialog::EnableCancellation(bool on) {
    m_dwFlags = on ? (m_dwFlags | TDF_ALLOW_DIALOG_CANCELLATION)
                   : (m_dwFlags & ~TDF_ALLOW_DIALOG_CANCELLATION);
}

void TaskDialog::SetRtlLayout(bool on) {
    m_dwFlags = on ? (m_dwFlags | TDF_RTL_LAYOUT) : (m_dwFlags & ~TDF_RTL_LAYOUT);
}

void TaskDialog::AddButton(const std::string& text, int id) {
    for (auto& b : m_Buttons)
        if (b.id == id) {
            b.text = text;
            return;
        }
    m_Buttons.push_back(ButtonInfo{id, text});
}

std::vector<TaskDialog::ButtonInfo> TaskDialog::AllButtons() const {
    static const struct {
        DWORD flag;
        int id;
        const char* text;
    } common[] = {{TDCBF_OK_BUTTON, IDOK, "OK"},
                  {TDCBF_YES_BUTTON, IDYES, "&Yes"},
                  {TDCBF_NO_BUTTON, IDNO, "&No"},
                  {TDCBF_RETRY_BUTTON, IDRETRY, "&Retry"},
                  {TDCBF_CANCEL_BUTTON, IDCANCEL, "Cancel"},
                  {TDCBF_CLOSE_BUTTON, IDCLOSE, "&Close"}};
    std::vector<ButtonInfo> out = m_Buttons;
    for (const auto& c : common)
        if (m_dwCommonButtons & c.flag)
            out.push_back(ButtonInfo{c.id, c.text});
    // Without any button the platform shows OK.
    if (out.empty())
        out.push_back(ButtonInfo{IDOK, "OK"});
    return out;
}

std::string TaskDialog::EffectiveTitle() const {
    if (!m_strWindowTitle.empty())
        return m_strWindowTitle;
    App* app = App::Get();
    return app ? app->m_pszAppName : std::string();
}

INT_PTR TaskDialog::DoModal(Wnd* owner) {
    if (owner)
        m_pOwner = owner;
    m_bVerificationChecked = (m_dwFlags & TDF_VERIFICATION_FLAG_CHECKED) != 0;
    App* app = App::Get();
    if (!app || !app->GetBackend()) {
        QC_LOG_ERROR("no backend: task dialog \"%s\" not shown", m_strMainInstruction.c_str());
        return IDCANCEL;
    }
    Wnd* ownerWnd = m_pOwner ? m_pOwner->GetTopLevelParent() : AfxGetMainWnd();
    const bool disable = ownerWnd && ownerWnd->IsWindow() && ownerWnd->IsWindowEnabled();
    if (disable)
        ownerWnd->EnableWindow(FALSE);
    const INT_PTR result = app->GetBackend()->RunTaskDialog(*this);
    if (disable && ownerWnd->IsWindow())
        ownerWnd->EnableWindow(TRUE);
    return result;
}

int MessageBox(Wnd* owner, const std::string& text, const std::string& caption, UINT type) {
    TaskDialog td;
    td.SetWindowTitle(caption);
    td.SetContent(text);
    switch (type & 0xF) {
    case MB_OKCANCEL:
        td.SetCommonButtons(TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON);
        break;
    case MB_YESNOCANCEL:
        td.SetCommonButtons(TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON);
        break;
    case MB_YESNO:
        td.SetCommonButtons(TDCBF_YES_BUTTON | TDCBF_NO_BUTTON);
        break;
    case MB_RETRYCANCEL:
        td.SetCommonButtons(TDCBF_RETRY_BUTTON | TDCBF_CANCEL_BUTTON);
        break;
    default:
        td.SetCommonButtons(TDCBF_OK_BUTTON);
        break;
    }
    switch (type & 0xF0) {
    case MB_ICONERROR:
        td.SetMainIcon(TD_ERROR_ICON);
        break;
    case MB_ICONWARNING:
        td.SetMainIcon(TD_WARNING_ICON);
        break;
    case MB_ICONQUESTION:
    case MB_ICONINFORMATION:
        td.SetMainIcon(TD_INFORMATION_ICON);
        break;
    default:
        break;
    }
    // Escape may close a box that has a Cancel button or only OK, as the platform's boxes allow.
    if ((type & 0xF) != MB_YESNO)
        td.EnableCancellation();
    const INT_PTR r = td.DoModal(owner);
    // A Yes/No box cannot be cancelled: Escape there means No.
    if (r == IDCANCEL && (type & 0xF) == MB_YESNO)
        return IDNO;
    if (r == IDCANCEL && (type & 0xF) == MB_OK)
        return IDOK;
    return int(r);
}

void TaskDialog::OnHyperlinkClicked(const std::string& href) {
    ShellOpen(href);
}

bool ShellOpen(const std::string& target) {
    if (target.empty())
        return false;
    // The target goes as one argument to the desktop's opener, never through a shell.
    std::vector<std::string> args{"xdg-open", target};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        QC_LOG_ERROR("xdg-open could not be started for \"%s\"", target.c_str());
        return false;
    }
    // xdg-open returns quickly after handing over; reap it so no zombie is left.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

FileDialog::FileDialog(bool open, const std::string& defExt, const std::string& fileName,
                       DWORD flags, const std::string& filter, Wnd* parent)
    : m_bOpenFileDialog(open), m_strDefExt(defExt), m_strFileName(fileName), m_dwFlags(flags),
      m_Filters(ParseFilter(filter)), m_pParent(parent) {}

std::vector<FileDialog::Filter> FileDialog::ParseFilter(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t bar = text.find('|', start);
        const std::string part =
            text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (part.empty())
            break; // "||" ends the list
        parts.push_back(part);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<Filter> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        out.push_back(Filter{parts[i], parts[i + 1]});
    return out;
}

INT_PTR FileDialog::DoModal() {
    m_Paths.clear();
    App* app = App::Get();
    if (!app || !app->GetBackend()) {
        QC_LOG_ERROR("no backend: file dialog not shown");
        return IDCANCEL;
    }
    return app->GetBackend()->RunFileDialog(*this);
}

void FileDialog::SetResult(std::vector<std::string> paths, int filterIndex) {
    m_Paths = std::move(paths);
    m_nFilterIndex = filterIndex;
    // A typed name without extension gets the default one when saving.
    if (!m_bOpenFileDialog && !m_strDefExt.empty())
        for (auto& p : m_Paths)
            if (std::filesystem::path(p).extension().empty())
                p += "." + m_strDefExt;
}

std::string FileDialog::GetPathName() const {
    return m_Paths.empty() ? std::string() : m_Paths.front();
}
std::string FileDialog::GetFileName() const {
    return std::filesystem::path(GetPathName()).filename().string();
}

std::string FileDialog::GetFileExt() const {
    const std::string ext = std::filesystem::path(GetPathName()).extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

std::string FileDialog::GetFolderPath() const {
    return std::filesystem::path(GetPathName()).parent_path().string();
}

INT_PTR ColorDialog::DoModal() {
    App* app = App::Get();
    if (!app || !app->GetBackend()) {
        QC_LOG_ERROR("no backend: colour dialog not shown");
        return IDCANCEL;
    }
    return app->GetBackend()->RunColorDialog(*this);
}

} // namespace wk
