// The conversion pane: its ribbon tabs (devices, formats, the Conversion tab with the run's
// figures), their commands, the options, the DVD drives' menu and the adding of sources.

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
#include "ui/converter/ConverterRibbonBuild.h"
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

// Every ribbon window of the top-level window holding the window that shows the ribbon draws its
// model again, at once: the converter's own, or the editor's ribbon the export window fills.
void RedrawRibbonWindows(wk::Wnd& from, const wk::RibbonBar* ribbon) {
    // The walk starts at the top-level window, because in the export window the ribbon belongs to
    // a host outside this dialog's own children. Without a top-level parent it starts at the given
    // window.
    wk::Wnd* top = from.GetTopLevelParent();
    std::vector<wk::HWND> pending{top ? top->m_hWnd : from.m_hWnd};
    while (!pending.empty()) {
        const wk::HWND h = pending.back();
        pending.pop_back();
        // Only windows whose state points at this very ribbon model are redrawn; the children of
        // all others are still searched.
        if (auto* state = wk::GetControlState<wk::RibbonWindowState>(h);
            state && state->ribbon == ribbon) {
            // The toolkit takes the new state and draws it now, not a report later.
            wk::SyncPeer(h, wk::SyncState);
            wk::PumpPaintMessages(h);
            // Looked up after the paint messages have run and tested for null, so a handle that no
            // longer resolves is passed over.
            if (wk::WindowData* d = wk::FindWindowData(h); d && d->peer)
                d->peer->Update();
        }
        if (wk::Wnd* w = wk::Wnd::FromHandle(h))
            for (const wk::HWND child : w->GetChildren())
                pending.push_back(child);
    }
}

// Whether this build can write the output format type at all (asked once per type).
bool FormatWritable(int format) {
    // A number outside the table, such as the negative one FormatOfCommand can give, is not judged
    // here and counts as writable.
    if (format < 0 || format >= profiles::kOutputFormatTypeCount)
        return true;
    // Zero means not asked yet, 1 writable and -1 not writable. The answers last as long as the
    // process and are stored without a lock, so calls belong on one thread.
    static std::array<signed char, profiles::kOutputFormatTypeCount> known{};
    signed char& answer = known[std::size_t(format)];
    if (answer == 0)
        answer = profiles::FormatHasWriter(format) ? 1 : -1;
    return answer > 0;
}

} // namespace

void CMainDlg::BuildDevicesTab(ConverterRibbonBuild& b) {
    wk::RibbonTab* t = b.Tab(TabDevices, kTabDevices);
    wk::RibbonGroup* g = t->AddGroup(kGroupDevices, Text(kGroupDevices));
    for (int d : kShownDevices) {
        // The command id is the first device id plus the device number, so device 3 gets
        // ID_FIRST_DEVICE + 3. OnUpdateDevice subtracts the same base to find the device again.
        const UINT id = ID_FIRST_DEVICE + UINT(d);
        if (wk::BarControl* c = b.Button(g, id)) {
            c->SetCaption(TooltipOf(id));
            c->SetDescription(DescriptionOf(id));
        }
    }
    b.ExportGroup(t);
}

void CMainDlg::BuildFormatsTab(ConverterRibbonBuild& b) {
    wk::RibbonTab* t = b.Tab(TabFormats, kTabFormats);
    wk::RibbonGroup* devices = t->AddGroup(kGroupDevices, Text(kGroupDevices));
    b.Add(devices, wk::ControlGallery, kDeviceGallery, wk::ButtonAutomatic, false, 380);
    int buttons = 0;
    for (int d : kShownDevices) {
        // Each shown device gets its own group under the same title. All start hidden, and
        // ShowFormatGroup later shows the one of the chosen device.
        wk::RibbonGroup* g = t->AddGroup(kGroupFormats, Text(kGroupFormats));
        g->SetControlsCentering(true);
        for (int f : ConverterDevices()[size_t(d)].formats)
            if (wk::BarControl* c = b.Button(g, FormatCommand(f))) {
                ++buttons;
                // A format this build cannot write says why (it stays greyed).
                if (std::string why; !profiles::FormatHasWriter(f, &why)) {
                    c->SetTooltip(TooltipOf(FormatCommand(f)) + "\n" + why);
                    c->SetDescription(why);
                }
            }
        g->SetVisible(false);
        // Stored by device number and not by position in the list of shown devices, so devices
        // that are not shown get no group here.
        m_pFormatGroups[size_t(d)] = g;
    }
    b.ExportGroup(t);
    // With fewer than two format buttons over all devices there is nothing to choose. SelectDevice
    // later decides again for the chosen device alone.
    if (buttons < 2)
        t->SetVisible(false);
}

void CMainDlg::BuildConversionTab(ConverterRibbonBuild& b) {
    wk::RibbonTab* t = b.Tab(TabConversion, kTabConversion);
    wk::RibbonGroup* g = t->AddGroup(kGroupConversion, Text(kGroupConversion));
    g->SetControlsCentering(true);
    // The captions set here are placeholders; SetProgressTexts finds the labels by id and replaces
    // them during a run.
    auto label = [&](UINT id, const std::string& caption, bool begin) {
        if (wk::BarControl* c = b.Add(g, wk::ControlLabel, id, wk::ButtonCaption, begin))
            c->SetCaption(caption);
    };
    label(ID_FILES_COUNT, Text(ID_FILES_COUNT) + ": 00/00", false);
    label(ID_TOTAL_DURATION, Text(ID_TOTAL_DURATION) + ": 00:00:00/00:00:00", false);
    // The bar is wider when the language number is 1, and the file bar below is narrower on
    // screens up to 1200 pixels wide.
    b.Add(g, wk::ControlProgress, ID_CONVERTER_TOTAL_PROGRESS, wk::ButtonAutomatic, false,
          b.language == 1 ? 220 : 176);
    label(ID_CURRENT_FILE, Text(ID_CURRENT_FILE) + ": -", true);
    label(ID_FILE_DURATION, Text(ID_FILE_DURATION) + ": 00:00:00/00:00:00", false);
    b.Add(g, wk::ControlProgress, ID_CONVERTER_FILE_PROGRESS, wk::ButtonAutomatic, false,
          wk::GetSystemMetrics(wk::SM_CXSCREEN) <= 1200 ? 280 : 340);
    // Only the speed label begins a new section; the elapsed and remaining times follow it in the
    // same one.
    for (UINT id : {kSpeedLabel, kElapsedLabel, kRemainingLabel})
        label(id, "-", id == kSpeedLabel);
    b.Add(g, wk::ControlCheckBox, kPreviewCheck, wk::ButtonCaption, true);
    b.Add(g, wk::ControlCheckBox, kShutdownCheck, wk::ButtonCaption);
    b.Button(g, kStartConversion, true);
    // Stop and Continue start hidden beside Start, and OnPauseConversion swaps the two during a
    // run.
    if (auto* c =
            b.Add(g, wk::ControlSplitButtonPopup, kStopConversion, wk::ButtonIconAndCaptionBelow))
        c->SetVisible(false);
    if (auto* c = b.Add(g, wk::ControlSplitButtonPopup, kContinueConversion,
                        wk::ButtonIconAndCaptionBelow))
        c->SetVisible(false);
}

void CMainDlg::SetProgressTexts(const ProgressTexts& texts) {
    // The texts are kept even when there is no ribbon to show them.
    m_Progress = texts;
    // In the export window the figures go to the host's ribbon, otherwise to the converter's own.
    wk::RibbonBar* ribbon = m_Flags.exportMode ? m_ExportHost.ribbon : m_pRibbonBar;
    if (!ribbon)
        return;
    const std::pair<UINT, const std::string*> labels[] = {
        {ID_FILES_COUNT, &m_Progress.filesCount},
        {ID_TOTAL_DURATION, &m_Progress.totalDuration},
        {ID_FILE_DURATION, &m_Progress.fileDuration},
        {ID_CURRENT_FILE, &m_Progress.currentFile},
        {kSpeedLabel, &m_Progress.speed},
        {kElapsedLabel, &m_Progress.elapsed},
        {kRemainingLabel, &m_Progress.remaining}};
    bool changed = false;
    // An empty text leaves the old caption standing and an equal one is skipped, so a report that
    // brings nothing new causes no redraw.
    for (const auto& [id, text] : labels)
        if (wk::BarControl* c = ribbon->FindControl(id))
            if (!text->empty() && c->GetCaption() != *text) {
                c->SetCaption(*text);
                changed = true;
            }
    // The bars follow the same rule: only a changed position is set and counts as a reason to
    // redraw.
    for (const auto& [id, pos] : {std::pair{ID_CONVERTER_TOTAL_PROGRESS, m_Progress.totalPercent},
                                  std::pair{ID_CONVERTER_FILE_PROGRESS, m_Progress.filePercent}})
        if (wk::BarControl* c = ribbon->FindControl(id); c && c->GetPos() != pos) {
            c->SetPos(pos);
            changed = true;
        }
    // The window showing the ribbon draws the new texts and bars now, while the run goes on.
    if (changed)
        RedrawRibbonWindows(*this, ribbon);
}

void CMainDlg::ShowFormatGroup(int device) {
    // The device number must lie between 0 and kDeviceCount - 1, as it is also used as an index
    // below. Devices without a group are skipped.
    auto& groups = m_Flags.exportMode ? m_ExportHost.formatGroups : m_pFormatGroups;
    for (int d = 0; d < kDeviceCount; ++d)
        if (groups[size_t(d)])
            groups[size_t(d)]->SetVisible(d == device);
    // A device offering one format has no format choice to show.
    if (!m_Flags.exportMode && m_Tabs[TabFormats] && m_pFormatGroups[size_t(device)]) {
        const bool several = ConverterDevices()[size_t(device)].formats.size() >= 2;
        (void)several;
    }
    // The ribbon may be filled before its window exists, so the refresh depends on the handle.
    if (m_wndRibbon.m_hWnd)
        m_wndRibbon.Refresh();
}

// The first taker wins: a visible downloader for the playback commands, then the burner page, then
// this window's own handling. Whatever is left goes to the conversion panel.
void CMainDlg::OnFileCommand(UINT id) {
    // Play, Pause and Stop on the Downloader tab preview the selected task.
    if (id >= ID_PLAY_FILE && id <= ID_STOP_FILE && m_pDownloader &&
        m_pDownloader->IsWindowVisible()) {
        m_pDownloader->Panel().SendMessage(wk::WM_COMMAND, id, 0);
        return;
    }
    if (m_pBurner && m_pBurner->IsWindowVisible() && GetActiveMode() == kModeBurner) {
        m_pBurner->SendMessage(wk::WM_COMMAND, id, 0);
        return;
    }
    if (!m_pConverterPanel)
        return;
    // The drives' menu opens at the window's top left corner and sends its commands to this
    // window.
    if (id == kAddDvd && m_pDrives) {
        wk::Menu menu = m_pDrives->BuildMenu();
        RECT r{};
        GetWindowRect(&r);
        menu.TrackPopupMenu(wk::TPM_LEFTALIGN, r.left, r.top, this);
        return;
    }
    // With a file manager of its own the window runs the file dialogs itself. Without one, these
    // commands go on to the panel below.
    if (FileManager() && (id == ID_OPEN_FILES || id == ID_ADD_FILES)) {
        AddFiles(id == ID_OPEN_FILES);
        return;
    }
    if (FileManager() && (id == ID_ADD_FOLDER || id == ID_CREATE_DISC_FOLDER)) {
        AddFolder(false);
        return;
    }
    // For the panel, Open is Close all followed by Add. This closes the files before the panel
    // asks for new ones, unlike AddFiles, which closes them only after the dialog was confirmed.
    if (id == ID_OPEN_FILES) {
        m_pConverterPanel->OnCloseAllFiles();
        id = ID_ADD_FILES;
    }
    // The panel gets the plain Add folder command in place of the disc folder one.
    if (id == ID_CREATE_DISC_FOLDER)
        id = ID_ADD_FOLDER;
    m_pConverterPanel->SendMessage(wk::WM_COMMAND, id, 0);
}

void CMainDlg::OnUpdateFileCommand(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    const int mode = GetActiveMode();
    // Stays false in every mode not named below and whenever something is running, so the commands
    // are greyed by default.
    bool on = false;
    if (mode == kModeConversion && !Busy()) {
        // This relies on the ids from ID_OPEN_FILES to ID_CREATE_DISC_FOLDER lying in one run.
        if (id >= ID_OPEN_FILES && id <= ID_CREATE_DISC_FOLDER)
            on = true;
        else if (id == kAddDvd)
            on = m_Flags.dvdDrives;
        else if (id == ID_CLOSE_FILES || id == ID_CLOSE_ALL_FILES || id == ID_FILE_INFORMATION)
            on = HasFiles();
    } else if (mode == kModeBurner && !Busy()) {
        // Adding a DVD and file information have no use in the burner mode. A burner page that
        // does not exist yet does not grey the rest.
        on = id != kAddDvd && id != ID_FILE_INFORMATION &&
             (!m_pBurner || m_pBurner->IsCommandEnabled(id));
    }
    ui->Enable(on);
}

void CMainDlg::OnConversionCommand(UINT id) {
    if (!m_pConverterPanel)
        return;
    const bool converting = (GetActivity() & kActivityConverting) != 0;
    // The panel's Convert command both starts and stops, so the converting test decides which
    // buttons may send it. The start is posted, letting the ribbon's command return before the run
    // begins; the stop is sent and acts at once.
    if ((id == kExportButton || id == kStartConversion) && !converting)
        m_pConverterPanel->PostMessage(wk::WM_COMMAND, IDC_CONVERT, 0);
    else if ((id == kStopConversion || id == ID_STOP_CONVERSION2) && converting)
        m_pConverterPanel->SendMessage(wk::WM_COMMAND, IDC_CONVERT, 0);
    else if ((id == kContinueConversion || id == ID_PAUSE_CONVERSION) && converting)
        OnPauseConversion();
}

// Without a panel there is no button to press, so the request is made directly.
void CMainDlg::OnConvertButton() {
    // The conversion panel's Convert button, as the main window's export commands press it.
    if (m_pConverterPanel)
        m_pConverterPanel->SendMessage(wk::WM_COMMAND, IDC_CONVERT, 0);
    else
        OnConvertRequest();
}

void CMainDlg::OnPauseConversion() {
    if (!(GetActivity() & kActivityConverting))
        return;
    // The flag is flipped first, and both the run and the buttons are then set from it. A first
    // press turns it to true: the run pauses, Stop disappears and Continue appears.
    m_bPaused = !m_bPaused;
    m_ExportRun.SetPaused(m_bPaused);
    // Both the own ribbon and the export host's are brought into line; a missing one is skipped.
    for (wk::RibbonBar* ribbon :
         {m_pRibbonBar, m_Flags.exportMode ? m_ExportHost.ribbon : nullptr}) {
        if (!ribbon)
            continue;
        // Start stays hidden while a run exists, paused or not, so that exactly one of Stop and
        // Continue is shown.
        if (wk::BarControl* c = ribbon->FindControl(kStartConversion))
            c->SetVisible(false);
        if (wk::BarControl* c = ribbon->FindControl(kStopConversion))
            c->SetVisible(!m_bPaused);
        if (wk::BarControl* c = ribbon->FindControl(kContinueConversion))
            c->SetVisible(m_bPaused);
    }
    RefreshCommandBars();
}

void CMainDlg::OnUpdateConversionCommand(wk::CmdUI* ui) {
    const bool burning = (GetActivity() & kActivityBurning) != 0;
    // The export window converts once the project's list is there (a press before it did
    // nothing); the converter once it lists a file.
    const bool there =
        m_Flags.exportMode ? m_ExportRun.IsAttached() && !m_ExportRun.Rows().empty() : HasFiles();
    // Burning blocks these commands but a running conversion does not, since the run must still be
    // open to Stop and Pause.
    ui->Enable(m_bInitialized && !burning && there);
}

void CMainDlg::OnDeviceGallery() {
    OnDeviceCommand(kDeviceGallery);
}

void CMainDlg::OnDeviceCommand(UINT id) {
    if (id == kDeviceGallery && m_pRibbonBar) {
        // The gallery's own command says only that something was picked. The selected item's id is
        // the device command, which is then handled like a press on that device's button.
        auto* gallery = dynamic_cast<wk::Gallery*>(m_pRibbonBar->FindControl(kDeviceGallery));
        const wk::GalleryItem* item = gallery && gallery->GetItems()
                                          ? gallery->GetItems()->GetItem(gallery->GetSelectedItem())
                                          : nullptr;
        if (!item)
            return;
        id = UINT(item->id);
    }
    SelectDevice(DeviceOfCommand(id));
}

void CMainDlg::SelectDevice(int device) {
    auto& params = settings::GetAppParams();
    if (device != params.UsedDevice) {
        // The choice is saved only when it changed, and even when there is no profile manager to
        // take it.
        params.UsedDevice = device;
        base::SaveAppSetting(nullptr, &params.UsedDevice, -1);
    }
    if (!m_pProfileManager)
        return;
    // Until the window is initialised the device is applied even if the manager already has it, so
    // that the format groups and the tab get their first state.
    if (device != m_pProfileManager->GetDevice() || !m_bInitialized) {
        m_pProfileManager->SetDevice(device);
        if (m_pConverterPanel) {
            m_pConverterPanel->ApplyOutputFormatToRibbon();
            // Before initialisation has finished the controls are left as they are.
            if (m_bInitialized)
                m_pConverterPanel->EnableControls(true);
        } else {
            ShowFormatGroup(device);
        }
        // A device with one format leaves nothing to choose, so the tab appears only from two
        // formats up. The export host's tab is left alone.
        if (m_Tabs[TabFormats] && !m_Flags.exportMode)
            m_Tabs[TabFormats]->SetVisible(ConverterDevices()[size_t(device)].formats.size() >= 2);
    }
    // Runs even when the device stayed the same, so the preset word and the bars always match the
    // choice.
    AfterChoice();
}

void CMainDlg::AfterChoice() {
    // The word belongs to someone else and is rewritten in place, from its old value and the
    // manager's present device and format.
    if (m_pPresetWord && m_pProfileManager)
        *m_pPresetWord = PresetWordAfterChoice(*m_pPresetWord, m_pProfileManager->GetDevice(),
                                               m_pProfileManager->GetOutputFormat());
    RefreshCommandBars();
}

void CMainDlg::OnFormatCommand(UINT id) {
    if (!m_pProfileManager)
        return;
    // The same command is looked up for the current device. A negative result means it names no
    // format there, and picking the format already in use changes nothing.
    const int format = FormatOfCommand(m_pProfileManager->GetDevice(), id);
    if (format < 0 || format == m_pProfileManager->GetOutputFormat())
        return;
    // The panel takes the choice when there is one; only without it is the manager set directly.
    if (m_pConverterPanel)
        m_pConverterPanel->SelectOutputFormat(format);
    else
        m_pProfileManager->SelectOutputFormat(format);
    AfterChoice();
}

void CMainDlg::OnUpdateDevice(wk::CmdUI* ui) {
    if (!m_bInitialized || !m_pProfileManager) {
        ui->Enable(FALSE);
        return;
    }
    ui->Enable(!Busy());
    const int device = m_pProfileManager->GetDevice();
    if (ui->m_nID == kDeviceGallery) {
        if (auto* g = dynamic_cast<wk::Gallery*>(ui->m_pControl)) {
            // The list is cut to a single id, so one device at most is checked. For device 2 that
            // is ID_FIRST_DEVICE + 2, the id its own button carries.
            g->CheckedIds().assign(1, int(ID_FIRST_DEVICE) + device);
        }
        return;
    }
    ui->SetCheck(int(ui->m_nID) - int(ID_FIRST_DEVICE) == device);
}

void CMainDlg::OnUpdateFormat(wk::CmdUI* ui) {
    if (!m_bInitialized || !m_pProfileManager) {
        ui->Enable(FALSE);
        return;
    }
    bool on = !Busy();
    // These two are offered only if the manager has profiles for them. The format number passed is
    // the command's distance from ID_EXPORT_TO_AVI.
    if (ui->m_nID == ID_EXPORT_TO_WMV || ui->m_nID == ID_EXPORT_TO_RM)
        on = on &&
             m_pProfileManager->GetFormatProfileCount(int(ui->m_nID) - int(ID_EXPORT_TO_AVI)) > 0;
    // Formats whose encoders this build lacks are not offered as if they worked.
    on = on && FormatWritable(FormatOfCommand(m_pProfileManager->GetDevice(), ui->m_nID));
    ui->Enable(on);
    // The format in use stays checked even when it is greyed.
    ui->SetCheck(FormatCommand(m_pProfileManager->GetOutputFormat()) == ui->m_nID);
}

void CMainDlg::OnExportRibbonCommand(UINT id) {
    // Ids outside both ranges are ignored.
    if (id >= ID_FIRST_DEVICE && id <= ID_LAST_DEVICE)
        OnDeviceCommand(id);
    else if (id >= ID_FIRST_FORMAT && id <= ID_LAST_FORMAT)
        OnFormatCommand(id);
}

void CMainDlg::OnUpdateExportRibbonCommand(wk::CmdUI* ui) {
    // The ranges are tried in turn, and what fits neither is taken for a device command, the
    // gallery included.
    if (ui->m_nID >= ID_INFORMATION_CONVERT && ui->m_nID <= ID_INFORMATION_PAUSECONVERT)
        OnUpdateConversionCommand(ui);
    else if (ui->m_nID >= ID_FIRST_FORMAT && ui->m_nID <= ID_LAST_FORMAT)
        OnUpdateFormat(ui);
    else
        OnUpdateDevice(ui);
}

void CMainDlg::OnOption(UINT id) {
    if (id == kPreviewCheck) {
        m_bPreview = !m_bPreview;
        return;
    }
    // Every id other than the preview's counts as the shutdown option. The flag is set before the
    // dialog opens and taken back unless the user confirms; switching it off asks nothing.
    m_bShutdownWhenDone = !m_bShutdownWhenDone;
    if (m_bShutdownWhenDone) {
        CSwitchOff dialog(this);
        if (dialog.DoModal() != wk::IDOK)
            m_bShutdownWhenDone = false;
    }
    RefreshCommandBars();
}

void CMainDlg::OnUpdateOption(wk::CmdUI* ui) {
    // Both options stay available during a run.
    ui->Enable(TRUE);
    ui->SetCheck(ui->m_nID == kPreviewCheck ? m_bPreview : m_bShutdownWhenDone);
}

void CMainDlg::OnDriveCommand(UINT id) {
    if (!m_pConverterPanel)
        return;
    // Opening a DVD from the hard disk is left to the panel, under its Add DVD command.
    if (id == ID_DVD_FROM_HDD) {
        m_pConverterPanel->SendMessage(wk::WM_COMMAND, kAddDvd, 0);
        return;
    }
    const std::string path = m_pDrives ? m_pDrives->GetDvdPath(int(id - ID_FIRST_DRIVE)) : "";
    if (!path.empty())
        QC_LOG_INFO("Open DVD: %s", path.c_str());
    m_pConverterPanel->UpdateProgressCaptions(true);
    RefreshCommandBars();
    m_pConverterPanel->EnableControls(true);
}

void CMainDlg::OnUpdateDriveCommand(wk::CmdUI* ui) {
    if (!m_Flags.dvdDrives) {
        // Without DVD drives the decision is passed on and this handler neither enables nor greys
        // the item.
        ui->ContinueRouting();
        return;
    }
    const bool idle = GetActiveMode() == kModeConversion && !Busy();
    if (ui->m_nID == ID_DVD_FROM_HDD)
        ui->Enable(idle);
    else
        ui->Enable(idle &&
                   (!m_pDrives || m_pDrives->IsDriveItemEnabled(int(ui->m_nID - ID_FIRST_DRIVE))));
}

bool CMainDlg::TakesDrops() const {
    // Drops are for the converter's own, changeable list while nothing runs. They also need a file
    // manager, because AddPaths does nothing without one.
    return !m_Flags.exportMode && !m_Flags.fixedFiles && !Busy() &&
           GetActiveMode() != kModeBurner && GetActiveMode() != kModeDownloader && FileManager();
}

void CMainDlg::CListDrop::OnDragEnter(DropInfo&, DWORD, DWORD* effect) {
    *effect = owner.TakesDrops() ? wk::DROPEFFECT_COPY : wk::DROPEFFECT_NONE;
}

// Asked again on each move, since the window may become busy while the drag is going on.
void CMainDlg::CListDrop::OnDragOver(DropInfo&, DWORD, DWORD* effect) {
    *effect = owner.TakesDrops() ? wk::DROPEFFECT_COPY : wk::DROPEFFECT_NONE;
}

void CMainDlg::CListDrop::OnDropFiles(DropInfo& info, DWORD, DWORD* effect) {
    // The last move's answer may be out of date by now, so the state is tested once more before
    // anything is added.
    if (!owner.TakesDrops()) {
        *effect = wk::DROPEFFECT_NONE;
        return;
    }
    *effect = wk::DROPEFFECT_COPY;
    // Paths that vanished or are not regular files are refused by the adding itself.
    owner.AddPaths(info.files);
}

profiles::CProfileManager* CMainDlg::FileManager() const {
    // Null when there is no profile manager or it is of another kind. Callers take null to mean
    // that adding files is not this window's work.
    auto* port = dynamic_cast<CManagerProfiles*>(m_pProfileManager);
    return port ? &port->Manager() : nullptr;
}

void CMainDlg::AfterAdding(bool wasEmpty) {
    if (CTessalonPanel* panel = m_pConverterPanel.get()) {
        // The list is refilled before the selection, since row 0 must exist to be selected.
        panel->RefillFileList();
        // The first file is selected only when the list went from empty to filled; adding to a
        // filled list keeps the user's selection.
        if (wasEmpty && HasFiles())
            panel->SelectSourceFile(0, true);
        panel->RefreshOutputInfo();
        panel->UpdateProgressCaptions(true);
        // Undoes the EnableControls(false) of AddPaths and AddFolder, so each of them must end
        // here after it has locked the panel.
        panel->EnableControls(true);
    }
    RefreshCommandBars();
}

void CMainDlg::AddFiles(bool replacing) {
    profiles::CProfileManager* manager = FileManager();
    if (!manager || Busy())
        return;
    COpenFileDialog d("", "", 6656, support::GetVideoFileFilter(), this);
    if (d.DoModal() != wk::IDOK)
        return;
    // The old files are closed only after the dialog was confirmed, so Cancel keeps the list.
    // AddPaths then finds the list empty, and the first new file gets selected.
    if (replacing)
        manager->CloseAllFiles(true);
    AddPaths(d.GetPathNames());
}

void CMainDlg::AddPaths(const std::vector<std::string>& paths) {
    profiles::CProfileManager* manager = FileManager();
    if (!manager || Busy())
        return;
    // Read before anything is added, because AfterAdding can no longer tell whether the list was
    // empty.
    const bool wasEmpty = manager->GetFileCount() == 0;
    if (m_pConverterPanel)
        m_pConverterPanel->EnableControls(false);
    CSourceAdder& adder = SourceAdder(*manager);
    // A negative result means the file was refused. Each refusal shows its own message with the
    // path, and the loop goes on with the remaining files.
    for (const std::string& path : paths)
        if (adder.AddSourceFile(path, 0) < 0)
            TaskMessageBoxSimple(nullptr, Text(23024) + "\n" + path, Text(20004), kErrorOk, this);
    AfterAdding(wasEmpty);
}

void CMainDlg::AddFolder(bool dvd) {
    profiles::CProfileManager* manager = FileManager();
    if (!manager || Busy())
        return;
    wk::FolderDialog d("-", 69, this);
    d.m_strTitle = Text(20501);
    // Both Cancel and an empty path end here, before the panel is locked.
    if (d.DoModal() != wk::IDOK || d.GetPathName().empty())
        return;
    const bool wasEmpty = manager->GetFileCount() == 0;
    if (m_pConverterPanel)
        m_pConverterPanel->EnableControls(false);
    CSourceAdder& adder = SourceAdder(*manager);
    if (dvd) {
        // For a DVD the folder is searched for a title set, and that one file is added as the
        // source. If none is found nothing is added and no message appears, but the panel is still
        // unlocked below.
        const std::string set = CSourceAdder::FindDvdTitleSet(d.GetPathName());
        if (!set.empty() && adder.AddSourceFile(set, 0) < 0)
            TaskMessageBoxSimple(nullptr, Text(23024) + "\n" + set, Text(20004), kErrorOk, this);
    } else {
        adder.AddSourceFolder(d.GetPathName());
    }
    AfterAdding(wasEmpty);
}

CSourceAdder& CMainDlg::SourceAdder(profiles::CProfileManager& manager) {
    // Built on first use and kept. The manager passed in counts only then, so later calls must
    // mean the same one.
    if (!m_pSourceAdder) {
        m_pSourceAdder = std::make_unique<CSourceAdder>(manager);
        m_pFileOpen = std::make_unique<COnFileOpen>(this);
        // The adder gets a plain pointer, so the progress object is held in a member beside it and
        // must live as long as the adder uses it.
        m_pSourceAdder->fileOpen = m_pFileOpen.get();
        // The callbacks hold this window's pointer, which is sound because the adder is its member
        // and must not outlive it. Any answer but Yes counts as No.
        m_pSourceAdder->askOpenProtected = [this] {
            return TaskMessageBoxSimple(nullptr, Text(23033), Text(20002), kConfirmYesNo, this) ==
                   wk::IDYES;
        };
        m_pSourceAdder->askIndex = [this] {
            return TaskMessageBoxSimple(nullptr, Text(23026), Text(20002), kConfirmYesNo, this) ==
                   wk::IDYES;
        };
        // An empty string tells the adder that no path was chosen.
        m_pSourceAdder->askIndexPath = [this] {
            CFileDialogEx d(false, "*.wmv", "", 2050, "Windows Media Video (*.wmv)|*.wmv||", this);
            return d.DoModal() == wk::IDOK ? d.GetPathName() : std::string();
        };
        // Without playback services the adder receives a null progress and has to work without
        // one.
        m_pSourceAdder->showProgress = [this](const std::string& text) {
            project::IPlaybackServices* services = project::GetPlaybackServices();
            return services ? services->ShowProgress(std::intptr_t(m_hWnd), text)
                            : std::unique_ptr<project::IProjectProgress>();
        };
        // The adder's error number is itself the id of the text to show; the second argument is
        // not used.
        m_pSourceAdder->showError = [this](int id, const std::string&) {
            TaskMessageBoxSimple(nullptr, Text(UINT(id)), Text(20004), kErrorOk, this);
        };
    }
    return *m_pSourceAdder;
}

} // namespace qc::ui
