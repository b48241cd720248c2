#pragma once
// The browse edit of the option pages and wizards: in folder mode the browse button opens the
// folder picker (at the folder the text names when it exists) and keeps folder paths ending in
// "/"; every chosen folder is also written to a bound string.

#include <string>

#include "platform/window/core/BrowseEdit.h"

namespace qc::ui {

class CMyBrowseEdit : public wk::BrowseEdit {
public:
    // Folder mode: folders must exist; otherwise files must.
    void SetFolderMode(bool on);
    bool GetFolderMode() const { return m_bFolderMode; }
    void SetBoundPath(std::string* path) { m_pBoundPath = path; }
    void ChooseDirectory() override;
    void ChooseFile() override;

private:
    bool m_bFolderMode = false;
    std::string* m_pBoundPath = nullptr;
};

} // namespace qc::ui
