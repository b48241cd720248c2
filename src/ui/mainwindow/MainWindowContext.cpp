// The main window as the editing operations reach it through the editor context.

#include "ui/mainwindow/MainWindowContext.h"
#include "base/messages/Message.h"
#include "ui/mainwindow/QuillcutMainDlg.h"

namespace qc::ui {

// Each call goes straight on to the part of the window that does the work: the frame, the editor
// page, the project files, the movement maps or the text groups. Only the two message boxes do
// more: they build a message, show it over the frame's window and return the answer as an int. The
// context holds nothing but references, so those parts have to outlive it.
void CMainWindowContext::UpdateCommandBars() {
    m_Frame.UpdateCommandBars();
}

int CMainWindowContext::MessageBoxKey(const std::string& key, unsigned flags,
                                      const std::string& arg) {
    INT_PTR answer = 0;
    const msg::CMessage message(key.c_str(), flags, 0);
    // An empty argument takes the plain call; only a message with something to fill in goes
    // through ShowFormat. The answer stays 0 if neither call sets it.
    if (arg.empty())
        message.Show(answer, &m_Frame.Window());
    else
        message.ShowFormat(answer, &m_Frame.Window(), arg.c_str());
    return int(answer);
}

int CMainWindowContext::MessageBoxId(std::uint32_t id, unsigned flags, const std::string& arg) {
    INT_PTR answer = 0;
    const msg::CMessage message(id, flags, 0);
    if (arg.empty())
        message.Show(answer, &m_Frame.Window());
    else
        message.ShowFormat(answer, &m_Frame.Window(), arg.c_str());
    return int(answer);
}

void CMainWindowContext::RunSourcesPaneCommand() {
    m_EditorPage.ShowPane(editor::IContextEditorPage::kSourceViewerPane);
}

void CMainWindowContext::UpdateTextStyleCombo() {
    m_Text.UpdateTextStyleCombo();
}

editor::IContextMainWindow::MoveMapProject
CMainWindowContext::CreateMoveMapProject(CBaseObject* source, CResourceVideo* video) {
    return m_MoveMaps.CreateMoveMapProject(source, video);
}

void CMainWindowContext::EditMoveMap(project::CProject* mapProject, CResourceMoveMap* map) {
    m_MoveMaps.EditMoveMap(mapProject, map);
}

std::unique_ptr<project::IProjectProgress>
CMainWindowContext::MakeProgressWindow(const std::string& text) {
    return m_Files.MakeProgress(text, false);
}

bool CMainWindowContext::CreateMovementMapFor(CBaseObject* video) {
    return m_MoveMaps.CreateMovementMapFor(video);
}

bool CMainWindowContext::CanCreateMovementMap() const {
    return m_MoveMaps.CanCreateMovementMap();
}

} // namespace qc::ui
