#pragma once
// The main window's export view and previews: the project built for export (or its current
// scene) and attached to the export window, the way back to the editor, and the preview builds
// of the project, a scene or the voice-over. An object of its own, holding the main window.

#include "model/project/Project.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CQuillcutMainDlg;

class CExportCommands {
public:
    explicit CExportCommands(CQuillcutMainDlg& main) : m_Main(main) {}

    void ExportProject(bool wholeProject);
    // closing: the main window closes (the editor is left as it is).
    void LeaveExportMode(bool closing = false);
    // The export view belongs to the current project: after the current project changed, the
    // other project's export is released at once and the view is built again for the current
    // one (posted, so that whatever made the change finishes first); without a current project
    // the view is left. While a run converts, nothing is released; the next idle pass after it
    // follows. True when the view already showed the current project (or no view is shown).
    bool FollowCurrentProject();
    // The project the export view was built for (null outside the view).
    project::CProject* GetExportedProject() const { return m_Project.Get(); }
    // The preview of the project, the current scene or the voice-over recording (by command).
    void RunPreview(UINT id);

    // The conversion commands of the export view: start, stop, the options to preview the
    // result or shut down when done, and the export targets' states.
    void OnStartConversion();
    void OnStopConversion();
    void OnConversionOption(UINT id);
    void OnUpdateExportModeCommand(wk::CmdUI* ui);
    void OnUpdateConversionOption(wk::CmdUI* ui);
    void OnUpdateExportTarget(wk::CmdUI* ui);

private:
    CQuillcutMainDlg& m_Main;
    // Held while the view shows it: the export window reads its scenes until it is released.
    project::ProjectRef m_Project;
};

} // namespace qc::ui
