#pragma once
// The main window as the editing operations reach it through the editor context: its message
// boxes, the command bars' refresh, the text style box, the sources pane and the movement maps.
// It is given the frame, the editor page, the project files, the movement maps and the text
// groups.

#include "model/editorcontext/EditorContext.h"

namespace qc::ui {

class CMovementMaps;
class CProjectFiles;
class CQuillcutDlg;
class CRibbonText;
class IMainWindowFrame;

class CMainWindowContext final : public editor::IContextMainWindow {
public:
    CMainWindowContext(IMainWindowFrame& frame, CQuillcutDlg& editorPage, CProjectFiles& files,
                       CMovementMaps& moveMaps, CRibbonText& text)
        : m_Frame(frame), m_EditorPage(editorPage), m_Files(files), m_MoveMaps(moveMaps),
          m_Text(text) {}

    void UpdateCommandBars() override;
    // The editing operations' messages: a language key with one string argument.
    int MessageBoxKey(const std::string& key, unsigned flags, const std::string& arg) override;
    int MessageBoxId(std::uint32_t id, unsigned flags, const std::string& arg) override;
    // Pane 119 (the source viewer) is shown.
    void RunSourcesPaneCommand() override;
    void UpdateTextStyleCombo() override;
    MoveMapProject CreateMoveMapProject(CBaseObject* source, CResourceVideo* video) override;
    void EditMoveMap(project::CProject* mapProject, CResourceMoveMap* map) override;
    std::unique_ptr<project::IProjectProgress> MakeProgressWindow(const std::string& text) override;
    bool CreateMovementMapFor(CBaseObject* video) override;
    bool CanCreateMovementMap() const override;

private:
    IMainWindowFrame& m_Frame;
    CQuillcutDlg& m_EditorPage;
    CProjectFiles& m_Files;
    CMovementMaps& m_MoveMaps;
    CRibbonText& m_Text;
};

} // namespace qc::ui
