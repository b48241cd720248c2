// The main window's export view and previews: the project (or its current scene) built for
// export and attached to the export window, leaving the export view, and the preview builds.

#include "ui/mainwindow/ExportCommands.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "model/project/ProjectsManager.h"
#include "model/project/Scene.h"
#include "platform/win/Log.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {

namespace {

constexpr DWORD kError = 0x200, kWarning = 0x100;

} // namespace

// ---- previews

void CExportCommands::RunPreview(UINT id) {
    // The build runs between two pauses, of the caching and of the source player. They are lifted
    // in reverse order at the end, after the messages and the adding of recorded files, so every
    // path past this check has to reach the last two lines.
    auto* manager = project::GetProjectsManager();
    project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
    if (!project)
        return;
    // Any id other than the two named here builds with mode 5; the voice-over command is one of
    // them.
    const int mode = id == ID_PROJECT_PREVIEWPROJECT ? 4 : id == ID_PREVIEW_SCENE ? 3 : 5;
    m_Files.Shell().FlushDeferredActions();
    m_Frame.PauseCaching(true);
    m_Files.Shell().PauseSourcePlayer(true);
    const int result = m_Services.project.buildProject
                           ? m_Services.project.buildProject(*project, mode)
                           : project->BuildProject(mode, nullptr, 0);
    // The voice-over accepts only 0 and 1, while the other previews fail only above 1. A result of
    // 2 fails for both, and -1 fails for the voice-over alone.
    const bool failed = id == ID_STANDARD_VOICE_OVER ? (result != 0 && result != 1) : result > 1;
    if (failed) {
        if (id == ID_PROJECT_PREVIEWPROJECT)
            AskProjectMessage(24117, "Project preview error.", kError | msg::kOk, "",
                              &m_Frame.Window());
        else
            AskProjectMessage(24083, "An error occurred while previewing the scene.",
                              kError | msg::kOk, "", &m_Frame.Window());
    } else if (id == ID_STANDARD_VOICE_OVER && result == 0 &&
               !project->GetRecordedTakes().empty()) {
        // Asked only after a result of 0 with takes present; a result of 1 is no failure, but it
        // offers nothing to add.
        if (AskProjectMessage(24088,
                              "You've recorded several files. Do you want to add them to the "
                              "scene?",
                              kWarning | msg::kYes | msg::kNo, "", &m_Frame.Window()) == wk::IDYES)
            m_Files.Shell().AddRecordedFiles();
    }
    m_Files.Shell().PauseSourcePlayer(false);
    m_Frame.PauseCaching(false);
}

// ---- export view

namespace {

// The built project, or its current scene, in the export window.
int AttachExport(CMainDlg& window, project::CProject& project, bool wholeProject) {
    // Without an export window the finished build still counts as a failure, and ExportProject
    // reports it like a failed build.
    if (!window.m_hWnd)
        return project::CProject::kBuildNoConverter;
    project::CScene* scene =
        wholeProject ? nullptr
                     : dynamic_cast<project::CScene*>(project.GetCurrentScene(false).Get());
    // A null scene stands for the whole project.
    window.OpenExport(project, scene);
    return project::CProject::kBuildDone;
}

} // namespace

// Switches the window to the export view first and builds afterwards, so a build that does not
// succeed has to be undone through LeaveExportMode. While the view is shown, another call does
// nothing.
void CExportCommands::ExportProject(bool wholeProject) {
    if (m_bExportMode)
        return;
    auto* manager = project::GetProjectsManager();
    project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
    if (!project)
        return;
    // A playing preview stops first: the export is built from the scene it plays, and both
    // setting that scene's time gave the export the preview's frames.
    if (editor::ISceneWindow* scene = editor::GetEditorContext().SceneWindow;
        scene && scene->IsPlaying())
        scene->StopPreview();
    m_Files.Shell().FlushDeferredActions();
    // The flag and the project are set before the build because LeaveExportMode goes by them:
    // without the flag it would lift neither the caching pause nor the waveform pause.
    m_bExportMode = true;
    m_ExportedScene = !wholeProject;
    m_Project = project;
    m_Frame.PauseCaching(true);
    // Counted even when no service takes the pause, and LeaveExportMode counts it down in the same
    // way.
    ++m_WaveformPauses;
    if (m_Services.project.pauseWaveforms)
        m_Services.project.pauseWaveforms(true);
    m_Files.Shell().EnableControls(0, 1);
    if (m_Converter.m_hWnd)
        m_Converter.ShowWindow(wk::SW_SHOW);
    m_Ribbon.ShowTab(MainTab::Conversion, true);
    if (m_EditorPage.m_hWnd)
        m_EditorPage.ShowWindow(wk::SW_HIDE);
    // The scene's captions replace the tab's only when there are any; LeaveExportMode puts the
    // project's captions back.
    if (m_Ribbon.HasTab(MainTab::Export)) {
        if (!wholeProject && !m_TabTexts.sceneCaption.empty())
            m_Ribbon.SetTabTexts(MainTab::Export, m_TabTexts.sceneTooltip, m_TabTexts.sceneCaption);
        m_Ribbon.ShowExportTab();
        if (m_Converter.m_hWnd)
            m_Converter.SetFocus();
    }
    m_Ribbon.Refresh();
    // The project is built for export, then the built project (or its current scene) is
    // attached to the export window. A build the services stand in for attaches nothing.
    using project::CProject;
    const int mode = wholeProject ? CProject::kBuildExport : CProject::kBuildExportScene;
    int result = CProject::kBuildDone;
    // While this is set, FollowCurrentProject leaves the view alone, so a half-built export is not
    // released from there.
    m_bExportPreparing = true;
    if (m_Services.project.buildProject) {
        result = m_Services.project.buildProject(*project, mode);
    } else {
        project::PlaybackViewContext view;
        result = project->BuildProject(mode, &view, std::intptr_t(m_Frame.Window().m_hWnd));
        // The result of attaching replaces that of the build, so both kinds of failure take the
        // same way below.
        if (result == CProject::kBuildDone)
            result = AttachExport(m_Converter, *project, wholeProject);
    }
    m_bExportPreparing = false;
    if (result == CProject::kBuildDone)
        return;
    // A cancelled build goes back to the editor without a message.
    if (result == CProject::kBuildCancelled) {
        LeaveExportMode(false);
        return;
    }
    std::string text = LoadText(24082, "An error occurred while exporting the project.");
    // Only these two results add a second line with the reason; others show the general text
    // alone.
    if (result == CProject::kBuildNoScene || result == CProject::kBuildNoPlayer) {
        text += "\n";
        text += base::CLanguageManager::Instance().GetStringByKey(
            result == CProject::kBuildNoScene ? "Errors.NoEnabledScenes" : "Errors.COM");
    }
    QC_LOG_ERROR("Export failed (%d): %s", result, text.c_str());
    // The text is split at its first line break. "An error occurred while exporting the project."
    // followed by a reason gives the first part as headline and the reason as content. Without a
    // break the headline stays empty and everything is content.
    std::string headline, content = text;
    if (const std::size_t nl = text.find('\n'); nl != std::string::npos) {
        headline = text.substr(0, nl);
        content = text.substr(nl + 1);
    }
    ShowTaskMessage(headline, content, kError | msg::kOk, nullptr, 0, nullptr, 0, nullptr);
    // The message is closed before the view is left. The previous tab is restored only after that,
    // once the conversion tab is hidden again.
    LeaveExportMode(false);
    if (m_Ribbon.RestorePreviousTab())
        m_Ribbon.Refresh();
}

// Can be called when no export view is shown: the pauses are lifted and the project reloaded only
// in export mode, while the export window is released and the editor brought back in either case.
void CExportCommands::LeaveExportMode(bool closing) {
    if (!m_TabTexts.tabCaption.empty())
        m_Ribbon.SetTabTexts(MainTab::Export, m_TabTexts.tabTooltip, m_TabTexts.tabCaption);
    // The export window lets go of the scenes before the reference to their project is dropped
    // below.
    m_Converter.ReleaseExport();
    m_Files.Shell().CloseConverterFiles();
    auto* manager = project::GetProjectsManager();
    project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
    // The project the view was built for ends its export (its scenes leave the export's play
    // mode): the current project, unless the current project changed while the view showed.
    const project::ProjectRef built = m_Project ? m_Project : project;
    // The local reference keeps the project alive for the reload that follows.
    m_Project.Reset();
    // This has to run before the flag is cleared below, as it depends on it.
    if (built && m_bExportMode)
        built->ReloadChangedResources(m_ExportedScene ? 7 : 0, nullptr);
    // Clearing the flag together with the pauses makes a second call harmless to the count: it
    // goes from 1 to 0 once and not below.
    if (m_bExportMode) {
        m_bExportMode = false;
        --m_WaveformPauses;
        if (m_Services.project.pauseWaveforms)
            m_Services.project.pauseWaveforms(false);
        m_Frame.PauseCaching(false);
    }
    if (closing)
        return;
    m_Files.Shell().EnableControls(1, 1);
    m_Frame.ResetPlaybackStatus();
    // The current project decides here, not the exported one; with none open the time is set to
    // zero.
    if (project)
        m_Files.Shell().UpdatePlaybackPosition();
    else
        m_Files.Shell().SetTimelineTimeText("00:00:00.000");
    if (m_EditorPage.m_hWnd)
        m_EditorPage.ShowWindow(wk::SW_SHOW);
    if (m_Converter.m_hWnd)
        m_Converter.ShowWindow(wk::SW_HIDE);
    m_Ribbon.ShowTab(MainTab::Conversion, false);
    m_Ribbon.Refresh();
}

// True tells the caller to go on with the view as it is. False means that the view was left or
// that a run still holds the old project.
bool CExportCommands::FollowCurrentProject() {
    if (!m_bExportMode || m_bExportPreparing)
        return true;
    auto* manager = project::GetProjectsManager();
    project::ProjectRef current = manager ? manager->GetProject() : project::ProjectRef();
    // The comparison is by identity. A closed project gives null, which differs from the exported
    // one and so counts as a change.
    if (current.Get() == m_Project.Get())
        return true;
    // A run reads the scenes of the project it was started for until it ends.
    if (m_TaskFlags.load() & 1)
        return false;
    const bool wholeProject = !m_ExportedScene;
    QC_LOG_INFO("Export view: the current project changed; the list is built again");
    LeaveExportMode(false);
    // The view is left before this command is posted, because ExportProject returns at once while
    // the export mode is on. Without a current project nothing is posted and the editor stays.
    if (current && m_Frame.Window().m_hWnd)
        m_Frame.Window().PostMessage(
            wk::WM_COMMAND, wholeProject ? ID_PROJECT_BUILDPROJECT : ID_SCENE_EXPORT_SCENE, 0);
    return false;
}

// If the project changed, the click starts nothing; the view may be rebuilt for the new project,
// and the user has to start again there.
void CExportCommands::OnStartConversion() {
    if (!FollowCurrentProject())
        return;
    // A run in progress is not started a second time.
    if (m_Converter.m_hWnd && !(m_TaskFlags.load() & 1))
        m_Converter.PostMessage(wk::WM_COMMAND, 1013, 0);
}

// Only raises the abort flag and does not wait for the run to end. Without a run the flag is left
// untouched.
void CExportCommands::OnStopConversion() {
    if (m_TaskFlags.load() & 1)
        m_Converter.m_bAbortConversion.exchange(1);
}

void CExportCommands::OnConversionOption(UINT id) {
    if (id == ID_PREVIEW_WHEN_DONE) {
        m_bPreviewWhenDone = !m_bPreviewWhenDone;
        return;
    }
    // Switching the shutdown on asks for confirmation; switching it off does not. The option is
    // already set while the dialog is open and is taken back unless the dialog ends with OK.
    const bool wasOff = !m_bShutDownWhenDone;
    m_bShutDownWhenDone = !m_bShutDownWhenDone;
    if (wasOff) {
        CThemedDialog<CSwitchOff> confirm(&m_Frame.Window());
        if (confirm.DoModal() != wk::IDOK)
            m_bShutDownWhenDone = false;
    }
}

void CExportCommands::OnUpdateExportModeCommand(wk::CmdUI* ui) {
    ui->Enable(m_bExportMode);
}

// Any id other than the preview option shows the shutdown state, matching how OnConversionOption
// tells the two apart.
void CExportCommands::OnUpdateConversionOption(wk::CmdUI* ui) {
    ui->SetCheck(ui->m_nID == ID_PREVIEW_WHEN_DONE ? m_bPreviewWhenDone : m_bShutDownWhenDone);
}

// The export window decides on its targets itself, but only once it exists and is initialised;
// until then they are disabled.
void CExportCommands::OnUpdateExportTarget(wk::CmdUI* ui) {
    if (m_Converter.m_hWnd && m_Converter.IsInitialized())
        m_Converter.OnUpdateExportRibbonCommand(ui);
    else
        ui->Enable(FALSE);
}

} // namespace qc::ui
