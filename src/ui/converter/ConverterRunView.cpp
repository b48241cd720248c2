// The converter window's runs: what a run checks and saves first, the window while it goes (the
// Conversion tab, its buttons, the title, the status bar), the export job's events filled with the
// window's questions, pump and progress, and what the user is told when it ends.

#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterWindow.h"
#include "ui/converter/MarkupButton.h"
#include "ui/downloader/Downloader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "base/appparams/AppParameters.h"
#include <filesystem>

#include <thread>
#include <utility>

#include "base/appbase/ApplicationBase.h"
#include "base/fsutil/ShellFolders.h"
#include "base/resources/ResourceStore.h"
#include "base/support/SupportMail.h"
#include "base/sysinfo/MemoryStatus.h"
#include "base/valueformat/ValueFormat.h"
#include "media/export/ExportTables.h"
#include "media/profiles/WriterChecks.h"
#include "platform/media/core/FileUtil.h"
#include "platform/session/Logind.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/core/WindowPlacement.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/DialogKit.h"
#include "ui/converter/ConverterIds.h"
#include "ui/converter/ConverterTables.h"
#include "ui/converter/ConverterTexts.h"
#include "ui/converter/FileOpenProgress.h"
#include "ui/converter/ManagerProfiles.h"
#include "ui/converter/SourceAdding.h"
#include "ui/converter/SwitchOff.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/ribbon/RibbonControls.h"
#include "ui/ribbon/RibbonFrame.h"
#include "ui/ribbon/RibbonGalleries.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/ThemedWindows.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

using namespace converterids;

namespace {
// Made on first use and empty until SetUploadLauncher fills it.
UploadLauncher& Uploader() {
    static UploadLauncher launcher;
    return launcher;
}
} // namespace

void SetUploadLauncher(UploadLauncher launcher) {
    Uploader() = std::move(launcher);
}

bool LaunchUpload(const std::vector<std::string>& args) {
    // Without a launcher this gives false, which OfferUpload reports in the same way as a launch
    // that failed.
    return Uploader() && Uploader()(args);
}

bool CMainDlg::OfferUpload(const std::vector<std::string>& written) {
    // The empty check comes first, so no question is asked when nothing was written. The result
    // tells whether there was something to offer: declining still gives true.
    if (written.empty() || TaskMessageBoxSimple(nullptr, Text(23076), Text(20001),
                                                kInformationYesNo, this) != wk::IDYES)
        return !written.empty();
    // The file, then its title, comment and keywords.
    const std::vector<OutputTags>& tags = m_ExportRun.State().writtenTags;
    for (std::size_t i = 0; i < written.size(); ++i) {
        // Tags are matched to files by position; a file past the end of the tags goes out with
        // empty ones.
        const OutputTags t = i < tags.size() ? tags[i] : OutputTags{};
        const std::vector<std::string> args{written[i], t.title, t.comment, t.keywords};
        if (!LaunchUpload(args)) {
            TaskMessageBoxSimple(nullptr, Text(24010), Text(20004), kErrorOk, this);
            // The first failure ends the loop, so the user sees one message rather than one for
            // each remaining file.
            break;
        }
    }
    return true;
}

bool CMainDlg::OfferDvdBurning(const std::string& folder) {
    // The host's burning callback takes precedence in export mode. Elsewhere the window's own
    // burner is needed, and without either the question is not asked.
    const bool exportWindow = m_Flags.exportMode && m_HostPorts.burnDvdFolder;
    if ((!m_pBurner && !exportWindow) || folder.empty() ||
        TaskMessageBoxSimple(nullptr, Text(23051), Text(20001), 0x306, this) != wk::IDYES)
        return false;
    if (exportWindow) {
        m_HostPorts.burnDvdFolder(folder);
        return true;
    }
    // The folder is handed over before the burner tab is shown, and stays handed over when there
    // is no tab to select.
    m_pBurner->SetPendingDvdFolder(folder);
    if (wk::RibbonTab* t = m_Tabs[TabBurner]; t && m_pRibbonBar) {
        m_pRibbonBar->SelectTab(m_pRibbonBar->IndexOfTab(t));
        ShowPages();
    }
    return true;
}

void CMainDlg::OnConvertRequest() {
    // Counts each request, including those that stop a run or are put off.
    ++m_ExportCommands;
    if (GetActivity() & kActivityConverting) {
        // The Convert button during a run stops it (and ends a pause).
        m_bPaused = false;
        m_ExportRun.SetPaused(false);
        // This merely raises the flag. ShowRunProgress passes it to the job at the next progress
        // report, so the run goes on until then.
        m_bAbortConversion.exchange(1);
        return;
    }
    if (m_Flags.exportMode && !m_ExportRun.IsAttached()) {
        // The list of the project's scenes is still being made: the export waits for it.
        m_bConvertWhenAttached = true;
        QC_LOG_INFO("Export window: the export starts once the project's list is made");
        return;
    }
    RunExport();
}

void CMainDlg::OpenExport(project::CProject& project, project::CScene* scene) {
    // The export needs the manager behind the port, which CManagerProfiles gives access to; any
    // other implementation ends here with a log entry.
    auto* port = dynamic_cast<CManagerProfiles*>(m_pProfileManager);
    if (!port) {
        QC_LOG_ERROR("Export window: no profile manager for the project");
        return;
    }
    m_ExportRun.Attach(project, scene, port->Manager());
    ReloadExportSource();
    // The exchange clears the waiting request even if attaching failed, so it is used at most
    // once. The command is posted rather than run in place, which lets this method finish before
    // the conversion begins.
    if (std::exchange(m_bConvertWhenAttached, false) && m_ExportRun.IsAttached())
        PostMessage(wk::WM_COMMAND, IDC_CONVERT, 0);
    RefreshCommandBars();
}

void CMainDlg::ShowRunProgress(const ExportRunState& state) {
    // The row of the source being converted stands out while the run goes on.
    if (m_pConverterPanel && m_pConverterPanel->GetFileList().m_hWnd)
        m_pConverterPanel->GetFileList().HighlightFile(state.running ? state.currentInput : -1);
    char buf[512];
    // Starts from the texts shown last, so the fields not set below keep their values.
    ProgressTexts texts = m_Progress;
    std::snprintf(buf, sizeof buf, "%s: %02d/%02d", Text(21015).c_str(), state.file,
                  state.fileCount);
    texts.filesCount = buf;
    if (state.running) {
        std::snprintf(buf, sizeof buf, "%s: %s/%s", Text(21016).c_str(),
                      FormatDurationFromDouble(state.done).c_str(),
                      FormatDurationFromDouble(state.total).c_str());
        texts.totalDuration = buf;
        std::snprintf(buf, sizeof buf, "%s: %s/%s", Text(21017).c_str(),
                      FormatDurationFromDouble(state.itemPosition).c_str(),
                      FormatDurationFromDouble(state.itemDuration).c_str());
        texts.fileDuration = buf;
        if (!state.currentName.empty()) {
            // The name is cut after 70 bytes to keep the caption short.
            std::snprintf(buf, sizeof buf, "%s: %.70s", Text(21018).c_str(),
                          state.currentName.c_str());
            texts.currentFile = buf;
        }
    }
    // The 0.05 lifts values just below a whole number before the fraction is dropped: 99.96
    // becomes 100, while 49.5 stays 49.
    const int total = std::min(int(state.totalPercent + 0.05), 100);
    texts.totalPercent = total;
    texts.filePercent = std::min(int(state.filePercent + 0.05), 100);
    // Elapsed, speed and remaining: "-" until the run has gone 31 s.
    const std::string elapsed = FormatDuration(std::int64_t(state.elapsedSeconds * 1000));
    // A negative speed or remaining time means there is no figure yet.
    const std::string speed = state.speedFps >= 0
                                  ? FormatDoubleUpTo2(state.speedFps, 3, true) + " " + Text(20036)
                                  : std::string("-");
    const std::string remaining = state.remainingSeconds >= 0
                                      ? FormatDuration(std::int64_t(state.remainingSeconds * 1000))
                                      : std::string("-");
    const std::string name = state.currentName.empty() ? kIdleTitle : state.currentName;
    if (state.running) {
        std::snprintf(buf, sizeof buf, "%s (%i%%)", elapsed.c_str(), total);
        texts.elapsed = buf;
        texts.speed = speed;
        texts.remaining = remaining;
        // Pane 1 holds the speed, 2 the elapsed time and 3 the remaining time. Pane 0 keeps the
        // text BeginRunView put there.
        if (!m_Flags.exportMode && m_wndStatusBar.m_hWnd) {
            std::snprintf(buf, sizeof buf, "%s: %s (%i%%)", Text(21011).c_str(), elapsed.c_str(),
                          total);
            m_wndStatusBar.SetPaneText(2, buf);
            std::snprintf(buf, sizeof buf, "%s: %s", Text(21012).c_str(), remaining.c_str());
            m_wndStatusBar.SetPaneText(3, buf);
            std::snprintf(buf, sizeof buf, "%s: %s", Text(21010).c_str(), speed.c_str());
            m_wndStatusBar.SetPaneText(1, buf);
        }
        std::snprintf(buf, sizeof buf, "%i%% %s", total, name.c_str());
        // The title is overwritten at each report; EndRunView puts back the one saved by
        // BeginRunView.
        if (wk::Wnd* w = TitleWindow())
            w->SetWindowText(buf);
        if (m_Flags.exportMode && m_HostPorts.setTrayTooltip) {
            // The tray shows the percentage of the current file with up to two decimals, unlike
            // the window title, which shows the whole run's.
            std::snprintf(buf, sizeof buf, "%s%% - %s",
                          FormatDoubleUpTo2(state.filePercent, 2, true).c_str(), name.c_str());
            m_HostPorts.setTrayTooltip(buf);
        }
    }
    SetProgressTexts(texts);
    // "Preview": the frame the run wrote last shows in the preview pane.
    if (state.running && IsPreview() && m_pConverterPanel && m_pConverterPanel->GetPreview())
        if (::media::Ref<::media::Object> frame = m_ExportRun.GetLastVideoFrame())
            m_nPreviewFrames += m_pConverterPanel->GetPreview()->ShowConversionFrame(frame.Get());
    // The stop button and the questions of the run set this flag from their own handlers; here it
    // reaches the job.
    if (m_bAbortConversion.load())
        m_ExportRun.RequestStop();
}

// In export mode the title belongs to the main window, or to the owner if there is no main window.
// The result can be null, so callers check it.
wk::Wnd* CMainDlg::TitleWindow() {
    if (!m_Flags.exportMode)
        return this;
    wk::Wnd* main = wk::AfxGetMainWnd();
    return main ? main : GetOwner();
}

void CMainDlg::ShowRunButtons(bool running) {
    // In export mode the host window's ribbon carries these buttons too, so both are updated; a
    // ribbon that does not exist is skipped.
    for (wk::RibbonBar* ribbon :
         {m_pRibbonBar, m_Flags.exportMode ? m_ExportHost.ribbon : nullptr}) {
        if (!ribbon)
            continue;
        if (wk::BarControl* c = ribbon->FindControl(kStartConversion))
            c->SetVisible(!running);
        if (wk::BarControl* c = ribbon->FindControl(kStopConversion))
            c->SetVisible(running);
        // Hidden at the start and at the end alike, because a run begins unpaused and no pause
        // outlives it.
        if (wk::BarControl* c = ribbon->FindControl(kContinueConversion))
            c->SetVisible(false);
    }
    RefreshCommandBars();
}

bool CMainDlg::SaveBeforeExport() {
    // Without a host that can tell whether the project changed there is nothing to save, and the
    // export goes on.
    if (!m_HostPorts.isProjectModified || !m_HostPorts.isProjectModified())
        return true;
    auto& params = settings::GetAppParams();
    // The setting decides when the question is turned off; otherwise the user's answer replaces
    // it.
    bool save = params.UseSaveOnExport != 0;
    if (params.MsgSaveOnExport) {
        const INT_PTR answer = MessageBoxKey("Messages.SaveOnExport", kConfirmYesNoCancel, this);
        if (answer == wk::IDCANCEL)
            return false;
        save = answer == wk::IDYES;
    }
    // If saving was chosen, a failed save or a missing save callback gives false, and PrepareRun
    // then calls off the export.
    return !save || (m_HostPorts.saveProject && m_HostPorts.saveProject());
}

INT_PTR CMainDlg::CheckPageFileSize(int intervalSeconds, bool ask) {
    const auto now = m_RunClock ? m_RunClock() : std::chrono::steady_clock::now();
    // With an interval of 1, a second call within one second returns at once. The value 1 lets the
    // caller go on, since it looks for IDNO.
    if (m_bPageFileChecked && now - m_LastPageFileCheck <= std::chrono::seconds(intervalSeconds))
        return 1;
    m_bPageFileChecked = true;
    // The time is noted before the reading, so a failed reading also waits for the next interval.
    m_LastPageFileCheck = now;
    const std::optional<sysinfo::MemoryStatus> status = sysinfo::ReadMemoryStatus();
    // The limit is 100 MiB (100 * 1024 * 1024 bytes). A status that cannot be read counts as
    // enough memory.
    if (!status || status->ullAvailPageFile >= 104857600ull)
        return 1;
    const double mib = 1024.0 * 1024.0;
    QC_LOG_INFO("dwMemoryLoad: %i", int(status->dwMemoryLoad));
    QC_LOG_INFO("ullTotalPhys: %f", double(status->ullTotalPhys) / mib);
    QC_LOG_INFO("ullAvailPhys: %f", double(status->ullAvailPhys) / mib);
    QC_LOG_INFO("ullTotalPageFile: %f", double(status->ullTotalPageFile) / mib);
    QC_LOG_INFO("ullAvailPageFile: %f", double(status->ullAvailPageFile) / mib);
    QC_LOG_INFO("ullTotalVirtual: %f", double(status->ullTotalVirtual) / mib);
    QC_LOG_INFO("ullAvailVirtual: %f", double(status->ullAvailVirtual) / mib);
    QC_LOG_INFO("ullAvailExtendedVirtual: %f", double(status->ullAvailExtendedVirtual) / mib);
    std::string text =
        base::CLanguageManager::Instance().GetStringByKey("Messages.LowAvailPageFile");
    if (ask)
        text += " " + base::CLanguageManager::Instance().GetStringByKey("Messages.ContinueOp");
    // Without a question there is just an OK button, so the result matters to callers that pass
    // ask as true.
    return MessageBoxText(text, ask ? kWarningYesNo : kWarningOk, this);
}

void CMainDlg::ShowRunError(const ExportRunState& state) {
    // The code picks either a numbered string or, when that number is 0, a named message. The
    // disk-full case is tested first because it can name the output concerned.
    const exporting::ErrorMessage message = exporting::GetConversionErrorMessage(state.errorCode);
    // A full disk is said with the output it stopped ("<path>: no space left on the disk.").
    if (::media::IsDiskFull(HRESULT(state.errorSubcode)) && !state.firstError.empty())
        TaskMessageBoxSimple(nullptr, state.firstError, Text(20004), kErrorOk, this);
    else if (message.stringId == 0)
        MessageBoxKey(message.key, kErrorOk, this);
    else
        TaskMessageBoxSimple(nullptr, Text(UINT(message.stringId)), Text(20004), kErrorOk, this);
}

// Checks come first, while returning early still leaves the window untouched. From BeginRunView
// on, the code runs through to EndRunView, which undoes the changes.
void CMainDlg::RunExport() {
    if (!PrepareRun())
        return;
    const RunView view = BeginRunView();
    m_ExportRun.SetClock(m_RunClock);
    // The stabilisation tool's runs analyse and stabilise every item (its ribbon's settings).
    m_ExportRun.Choices().stabilize = m_Flags.stabilization;
    // Both counters cover one run, so they start again from 0 here.
    m_nPreviewFrames = 0;
    m_nFinishingWindows = 0;
    // An export, or a window without a file manager, runs the attached project; otherwise the
    // sources of the file manager are converted.
    const HRESULT result = m_Flags.exportMode || !FileManager()
                               ? m_ExportRun.Run(false, MakeRunEvents())
                               : m_ExportRun.RunFiles(*FileManager(), MakeRunEvents());
    const ExportRunState state = m_ExportRun.State();
    // Read before EndRunView, which sets the same flag and would make a finished run look stopped.
    const bool stopped = m_bAbortConversion.load() != 0;
    if (m_Flags.exportMode && m_HostPorts.setTrayTooltip)
        m_HostPorts.setTrayTooltip(kIdleTitle);
    // S_FALSE skips the closing messages, but the window is still put back to idle below.
    if (result != S_FALSE)
        ShowRunEnd(result, state, stopped);
    EndRunView(view);
}

bool CMainDlg::PrepareRun() {
    // Messages are handled during a run, so a second start can arrive in the middle of one and is
    // refused here.
    if (Busy() || m_ExportRun.State().running)
        return false;
    if (!SaveBeforeExport())
        return false;
    if (!m_Flags.exportMode && !HasFiles()) {
        // Nothing to convert yet: the files are asked for first.
        AddFiles(true);
        // The user may have closed the dialog without choosing a file.
        if (!HasFiles())
            return false;
    }
    // What the pages hold goes into the run's choices and the outputs' documents first.
    if (m_pConverterPanel)
        m_pConverterPanel->SavePages();
    // A path typed into the path box counts as given when the run starts.
    if (m_pConverterPanel && HasFiles()) {
        const std::string typed = m_pConverterPanel->GetOutputPath().GetPath();
        // A path equal to the current output name is not given again.
        if (!typed.empty() && typed != m_pProfileManager->GetOutputName(-1))
            m_pConverterPanel->SetOutputName(typed, false);
    }
    // Nothing checked: the user says whether all go.
    bool anyChecked = false;
    for (const ExportRow& row : m_ExportRun.Rows())
        anyChecked = anyChecked || row.checked;
    // An empty list skips the question, as there would be nothing to check.
    if (!anyChecked && !m_ExportRun.Rows().empty()) {
        QC_LOG_INFO("No files for conversion");
        if (MessageBoxKey("Messages.NoItemsForConversion", kConfirmYesNo, this) != wk::IDYES)
            return false;
        for (std::size_t i = 0; i < m_ExportRun.Rows().size(); ++i)
            m_ExportRun.SetChecked(i, true);
        // The file list shows its own check marks, so it is brought in line with the run's rows.
        if (m_pConverterPanel)
            m_pConverterPanel->GetFileList().ChangeChecks(1);
    }
    return true;
}

// Records the title, the selected tab and the Conversion tab's visibility before changing them.
// EndRunView needs the returned record to restore them.
CMainDlg::RunView CMainDlg::BeginRunView() {
    RunView view;
    view.titleWindow = TitleWindow();
    view.title = view.titleWindow ? view.titleWindow->GetWindowText() : std::string();
    // The Conversion tab shows the run; the tab in use comes back after it.
    view.ribbon = m_Flags.exportMode ? m_ExportHost.ribbon : m_pRibbonBar;
    view.conversionTab = m_Flags.exportMode ? m_ExportHost.conversionTab : m_Tabs[TabConversion];
    view.previousTab = view.ribbon ? view.ribbon->GetSelectedTab() : nullptr;
    // Must be read before the tab is made visible below, or a tab hidden earlier would stay
    // visible after the run.
    view.conversionVisible = view.conversionTab && view.conversionTab->IsVisible();
    if (view.ribbon && view.conversionTab) {
        view.conversionTab->SetVisible(true);
        view.ribbon->SelectTab(view.ribbon->IndexOfTab(view.conversionTab));
    }
    // EndRunView leaves this flag set. If it were not cleared here, the first progress report
    // would stop the new run.
    m_bAbortConversion.exchange(0);
    m_bPaused = false;
    // Paired with the call in EndRunView that passes false.
    SetTaskRunning(0, true);
    ++m_nRunsStarted;
    if (m_pConverterPanel)
        m_pConverterPanel->EnableControls(false);
    // The Conversion tab with its stop and pause buttons stays reachable.
    for (wk::RibbonTab* t :
         {m_Tabs[TabConversion], m_Flags.exportMode ? m_ExportHost.conversionTab : nullptr})
        if (t)
            t->SetEnabled(true);
    if (m_wndStatusBar.m_hWnd) {
        m_wndStatusBar.SetPaneText(0, Text(23037));
        // Panes 1 to 3 stay blank until the first report of the run fills them.
        for (int i = 1; i < 4; ++i)
            m_wndStatusBar.SetPaneText(i, "");
    }
    ShowRunButtons(true);
    return view;
}

exporting::ExportJobEvents CMainDlg::MakeRunEvents() {
    // Nearly every callback below holds this window's pointer, so the events must not be used
    // after the window is gone.
    exporting::ExportJobEvents events;
    events.progress = [this](const ExportRunState& state) { ShowRunProgress(state); };
    events.freeSpace = m_FreeSpace;
    events.askOverwrite = [this](const std::string&) {
        switch (TaskMessageBoxSimple(nullptr, Text(23028), Text(20002), kInformationYesNo | 0x8,
                                     this)) {
        case wk::IDYES:
            return exporting::OverwriteAnswer::Yes;
        case wk::IDNO:
            return exporting::OverwriteAnswer::No;
        // Any answer other than yes or no, such as cancelling, stops the whole run and not just
        // this output.
        default:
            m_bAbortConversion.exchange(1);
            return exporting::OverwriteAnswer::Cancel;
        }
    };
    events.askSavePath = [this](const std::string& path) {
        IConverterProfiles* pm = m_pProfileManager;
        // Without a profile manager the dialog opens with no extension and no filter.
        const int type = pm ? pm->GetOutputFormat() : 0;
        const std::string ext = pm ? pm->GetFormatExtension(type) : std::string();
        CFileDialogEx d(false, ext, std::filesystem::path(path).filename().string(), 0x802,
                        pm ? pm->GetFormatFilter(type) : std::string(), this);
        // Cancelling gives an empty path and, unlike the question about another folder, leaves the
        // abort flag alone.
        return d.DoModal() == wk::IDOK ? d.GetPathName() : std::string();
    };
    events.askOtherFolder = [this](const std::string& path) {
        char text[4096];
        // The language string is itself the printf format and receives one string argument, so a
        // translation must keep to a single %s.
        std::snprintf(text, sizeof text, Text(24064).c_str(), path.c_str());
        if (TaskMessageBoxSimple(nullptr, text, Text(20003), kInformationYesNo, this) !=
            wk::IDYES) {
            // Refusing the other folder ends the run; accepting it gives the user's video folder
            // below.
            m_bAbortConversion.exchange(1);
            return std::string();
        }
        return fsutil::GetShellFolder(fsutil::CSIDL_MYVIDEO, true);
    };
    events.askDiskFull = [this](std::int64_t) {
        if (TaskMessageBoxSimple(nullptr, Text(23032), Text(20002), kConfirmYesNo, this) !=
            wk::IDYES)
            return false;
        // Yes means stop: the flag is set and true returned. Any other answer returns false and
        // leaves the flag alone.
        m_bAbortConversion.exchange(1);
        return true;
    };
    events.checkPageFile = [this] {
        // With the setting off no check is made. Otherwise memory is looked at no more than about
        // once a second, and just a plain no gives false.
        return !settings::GetAppParams().MsgLowAvailPageFile ||
               CheckPageFileSize(1, true) != wk::IDNO;
    };
    events.holdAwake = [] {
        // A std::function has to be copyable, so the lock sits in a shared pointer that the copies
        // share. Calling the returned function releases it.
        auto lock = std::make_shared<session::InhibitLock>(
            session::Inhibit("sleep:idle", "Quillcut", "Converting video", "block"));
        return std::function<void()>([lock] { lock->Release(); });
    };
    // The window stays alive during the run: messages are handled between reports (the commands
    // that would pull the run's sources away are refused while it converts).
    events.pump = [this](bool paused) {
        // Handlers run in here may change m_bPaused or the abort flag, which is why both are read
        // afterwards.
        wk::PumpMessages(0);
        // The idle step too: the update handlers and the calls waiting for an idle queue.
        if (wk::App* app = wk::App::Get(); app && !app->HasPending()) {
            // An open modal dialog gets the idle step in place of the application, and it runs
            // when no message is waiting.
            if (wk::Dialog* modal = app->GetModal())
                app->ModalIdle(*modal, 0);
            else
                app->OnIdle(0);
        }
        // An abort overrides a pause, so a paused run can still reach its stop.
        m_ExportRun.SetPaused(m_bPaused && !m_bAbortConversion.load());
        // m_bPaused is looked at again because the messages just handled may have ended the pause.
        // The 50 ms sleep keeps a paused run from spinning.
        if (paused && m_bPaused)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    // MP4 and DVD outputs take a while to finish (the index moves to the front, the disc's files
    // are laid out): the finishing window names the output and shows how far it is.
    const int outputType = m_pProfileManager ? m_pProfileManager->GetOutputFormat() : 0;
    // Done last, on events that are already filled in. The first callback counts the windows, the
    // second raises the same abort flag as the stop button.
    if (outputType == kOutputFormatMP4 || outputType == profiles::kOutputFormatDVD)
        AttachFinishingWindow(
            events, this, m_pFileOpen, [this] { ++m_nFinishingWindows; },
            [this] { m_bAbortConversion.exchange(1); });
    return events;
}

void CMainDlg::ShowRunEnd(HRESULT result, const ExportRunState& state, bool stopped) {
    if (state.errorCode != 0 || FAILED(result)) {
        // A stop by the user can end in a failed result without an error code, and nothing is said
        // then. A nonzero code is reported even after a stop.
        if (!stopped || state.errorCode != 0) {
            QC_LOG_ERROR("Conversion failed: code = %d, subcode = %d, HRESULT = 0x%.8X",
                         state.errorCode, state.errorSubcode, unsigned(result));
            ShowRunError(state);
        }
    } else if (!stopped) {
        QC_LOG_INFO("Conversion succeded: code = %d, subcode = %d, HRESULT = 0x%.8X", 0,
                    state.errorSubcode, unsigned(result));
        // Asked before the closing messages; a result of 1 from the dialog carries out the power
        // action.
        if (IsShutdownWhenDone()) {
            CThemedDialog<CShutdownConfirmation> confirm(this);
            if (confirm.DoModal() == 1)
                PerformPowerAction();
        }
        // Done: "Show in folder" opens the outputs' folder with them selected.
        static const std::int32_t kShowInFolder[] = {20117};
        const bool dvd =
            m_pProfileManager && m_pProfileManager->GetOutputFormat() == profiles::kOutputFormatDVD;
        const bool upload =
            m_pProfileManager && m_pProfileManager->GetOutputFormat() == kOutputFormatYouTube;
        // An upload format takes precedence over the rest. A DVD offer replaces the closing
        // message, so a user who declines it sees no further box.
        if (upload) {
            OfferUpload(state.written);
        } else if (m_Flags.exportMode && dvd && m_HostPorts.burnDvdFolder) {
            OfferDvdBurning(m_pProfileManager->GetOutputName(0));
        } else if (m_Flags.exportMode) {
            // The button's id comes back as the result, so 20117 means the folder was asked for;
            // other answers just close the message.
            if (ShowTaskMessage("", Text(23029), 0x301, this, 0, kShowInFolder, 1, nullptr) ==
                20117)
                OpenFolderAndSelectFiles(state.written);
        } else if (m_pBurner && dvd) {
            OfferDvdBurning(m_pProfileManager->GetOutputName(0));
        } else {
            TaskMessageBoxSimple(nullptr, Text(23029), Text(20001), 0x301, this);
        }
    }
}

void CMainDlg::EndRunView(const RunView& view) {
    // Back to idle.
    if (m_pConverterPanel) {
        // The list is filled again so that its rows match the state the run left behind.
        m_pConverterPanel->RefillFileList();
        m_pConverterPanel->RefreshOutputInfo();
    }
    ShowRunButtons(false);
    // The captions are left alone while the window is closing.
    if (m_pConverterPanel && !(GetActivity() & kActivityClosing))
        m_pConverterPanel->UpdateProgressCaptions(true);
    if (m_wndStatusBar.m_hWnd)
        for (int i = 0; i < 4; ++i)
            m_wndStatusBar.SetPaneText(i, "");
    // The choice holds for one run. ShowRunEnd has already read it, and the next run must not
    // inherit it.
    SetShutdownWhenDone(false);
    // The window may have been destroyed while the run handled messages, so its handle is tested
    // before the title goes back.
    if (view.titleWindow && wk::IsWindow(view.titleWindow->m_hWnd))
        view.titleWindow->SetWindowText(view.title);
    m_bPaused = false;
    // The flag stays raised while idle; BeginRunView lowers it for the next run.
    m_bAbortConversion.exchange(1);
    SetTaskRunning(0, false);
    if (m_pConverterPanel)
        m_pConverterPanel->EnableControls(true);
    RefreshCommandBars();
    // The earlier tab is selected before the Conversion tab may be hidden, so the tab being hidden
    // is not the selected one. If the user was already on the Conversion tab, it simply stays.
    if (view.ribbon && view.previousTab && view.previousTab != view.conversionTab) {
        view.ribbon->SelectTab(view.ribbon->IndexOfTab(view.previousTab));
        if (view.conversionTab)
            view.conversionTab->SetVisible(view.conversionVisible);
    }
    if (m_Flags.exportMode) {
        // Only the times, speed and percentages are reset; the file count and names of the last
        // run remain readable.
        ProgressTexts texts = m_Progress;
        texts.speed = texts.elapsed = texts.remaining = "-";
        texts.totalPercent = texts.filePercent = 0;
        SetProgressTexts(texts);
    }
}

void CMainDlg::RebuildExportSources() {
    auto* port = dynamic_cast<CManagerProfiles*>(m_pProfileManager);
    project::CProject* project = m_ExportRun.GetProject();
    // Does nothing until a project has been attached through OpenExport.
    if (!port || !project)
        return;
    // Joining is the opposite of separate outputs, and is set before Attach so that the choice is
    // in place when the sources are attached again.
    m_ExportRun.Choices().join = !port->IsSeparate();
    m_ExportRun.Attach(*project, m_ExportRun.GetScene(), port->Manager());
    ReloadExportSource();
}

void CMainDlg::DetachExportSource() {
    // The output folder the user gave becomes the project's own.
    if (m_Flags.exportMode && m_ExportRun.WriteOutputFolderBack())
        QC_LOG_INFO("Export window: the project's output folder follows the user's path");
    m_ExportRun.Detach();
    // Drops a waiting request, so that opening another project later does not start a conversion
    // by itself.
    m_bConvertWhenAttached = false;
    if (m_pConverterPanel)
        m_pConverterPanel->RefillFileList();
    if (m_pProfileManager)
        m_pProfileManager->CloseAllFiles(true);
    // The list is filled a second time because closing the sources changed what it has to show.
    if (m_pConverterPanel)
        m_pConverterPanel->RefillFileList();
    m_pPresetWord = nullptr;
}

void CMainDlg::ReloadExportSource() {
    if (m_wndStatusBar.m_hWnd)
        for (int i = 0; i < 4; ++i)
            m_wndStatusBar.SetPaneText(i, "");
    if (CTessalonPanel* panel = m_pConverterPanel.get()) {
        // The rows are made first, then the first source is selected if there is one, and the
        // output details follow from that selection.
        panel->RefillFileList();
        if (m_pProfileManager && m_pProfileManager->GetFileCount() > 0)
            panel->SelectSourceFile(0, true);
        panel->RefreshOutputInfo();
        panel->UpdateProgressCaptions(true);
    }
    RefreshCommandBars();
}

} // namespace qc::ui
