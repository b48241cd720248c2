#pragma once
// The main window's export view and previews: the project built for export (or its current
// scene) and attached to the export window, the way back to the editor, and the preview builds
// of the project, a scene or the voice-over. An object of its own, holding the main window.

#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CQuillcutMainDlg;

class CExportCommands {
public:
    explicit CExportCommands(CQuillcutMainDlg& main) : m_Main(main) {}

    void ExportProject(bool wholeProject);
    // closing: the main window closes (the editor is left as it is).
    void LeaveExportMode(bool closing = false);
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
};

} // namespace qc::ui
