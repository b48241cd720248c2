#pragma once
// The main window's export view and previews: the project built for export (or its current
// scene) and attached to the export window, the way back to the editor, and the preview builds
// of the project, a scene or the voice-over. It owns the view's state (whether it is shown and
// for what, the export tab's captions, the options for the end of a run) and works through the
// services, frame, project files, ribbon, export window and editor page it is given.

#include <atomic>
#include <cstdint>
#include <string>

#include "model/project/Project.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CMainDlg;
class CProjectFiles;
class CQuillcutDlg;
class IMainWindowFrame;
class CMainRibbon;
struct MainWindowServices;

// The export tab's caption and tooltip for the whole project and for the current scene.
struct ExportTabTexts {
    std::string tabCaption, tabTooltip;
    std::string sceneCaption, sceneTooltip;
};

class CExportCommands {
public:
    // taskFlags: the window's running tasks (bit 0: a conversion runs).
    CExportCommands(const MainWindowServices& services, IMainWindowFrame& frame,
                    CProjectFiles& files, CMainRibbon& ribbon, CMainDlg& converter,
                    CQuillcutDlg& editorPage, const std::atomic<std::uint32_t>& taskFlags)
        : m_Services(services), m_Frame(frame), m_Files(files), m_Ribbon(ribbon),
          m_Converter(converter), m_EditorPage(editorPage), m_TaskFlags(taskFlags) {}

    // The export view is shown; its project is being built (and attached) for it.
    bool IsExportMode() const { return m_bExportMode; }
    bool IsPreparing() const { return m_bExportPreparing; }
    // Tests show the view's commands without building a project.
    void SetExportModeForTest(bool on) { m_bExportMode = on; }
    // How many pauses of the waveform threads the view holds.
    int GetWaveformPauses() const { return m_WaveformPauses; }
    // What a finished run does next: preview its result, shut the computer down.
    bool PreviewWhenDone() const { return m_bPreviewWhenDone; }
    bool ShutDownWhenDone() const { return m_bShutDownWhenDone; }
    // The export tab's texts, taken when the ribbon is built.
    void SetTabTexts(ExportTabTexts texts) { m_TabTexts = std::move(texts); }
    const ExportTabTexts& GetTabTexts() const { return m_TabTexts; }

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
    const MainWindowServices& m_Services;
    IMainWindowFrame& m_Frame;
    CProjectFiles& m_Files;
    CMainRibbon& m_Ribbon;
    CMainDlg& m_Converter;
    CQuillcutDlg& m_EditorPage;
    const std::atomic<std::uint32_t>& m_TaskFlags;
    bool m_bExportMode = false;
    bool m_bExportPreparing = false;
    // The view shows the current scene (not the whole project).
    bool m_ExportedScene = false;
    int m_WaveformPauses = 0;
    bool m_bPreviewWhenDone = false;
    bool m_bShutDownWhenDone = false;
    ExportTabTexts m_TabTexts;
    // Held while the view shows it: the export window reads its scenes until it is released.
    project::ProjectRef m_Project;
};

} // namespace qc::ui
