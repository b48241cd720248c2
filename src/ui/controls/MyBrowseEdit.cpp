/*
 * Browsing in folder mode shows the folder picker, and a folder chosen there gets a trailing "/",
 * goes to the bound string and then into the edit. Outside folder mode the base class's file
 * browsing runs unchanged. SetFolderMode decides both which path ChooseFile takes and which flags
 * the picker later receives.
 */
#include "ui/controls/MyBrowseEdit.h"

#include <filesystem>
#include <system_error>

namespace qc::ui {
namespace {

std::string WithTrailingSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

} // namespace

void CMyBrowseEdit::SetFolderMode(bool on) {
    m_bFolderMode = on;
    SetDlgFlags(wk::OFN_EXPLORER | wk::OFN_HIDEREADONLY |
                (on ? wk::OFN_PATHMUSTEXIST : wk::OFN_FILEMUSTEXIST));
}

void CMyBrowseEdit::ChooseDirectory() {
    wk::BrowseEdit::ChooseDirectory();
    const std::string text = GetWindowText();
    const std::string fixed = WithTrailingSlash(text);
    if (fixed != text)
        SetWindowText(fixed);
    if (m_pBoundPath)
        *m_pBoundPath = fixed;
}

void CMyBrowseEdit::ChooseFile() {
    if (!m_bFolderMode) {
        wk::BrowseEdit::ChooseFile();
        return;
    }
    m_bBrowsing = true;
    const std::string text = GetWindowText();
    std::string initial = text;
    // Text that names no existing folder gives way to the initial folder; with none set, the text
    // itself is passed on.
    if (!IsFolder(text) && !GetInitialFolder().empty())
        initial = GetInitialFolder();
    wk::FolderDialog dlg(initial, GetDlgFlags(), GetParent());
    if (dlg.DoModal() == wk::IDOK) {
        const std::string folder = WithTrailingSlash(dlg.GetPathName());
        if (m_pBoundPath)
            *m_pBoundPath = folder;
        SetWindowText(folder);
    }
    m_bBrowsing = false;
}

} // namespace qc::ui
