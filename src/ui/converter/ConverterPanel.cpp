/*
 * Builds the conversion panel and keeps its parts in step: the file list, the output path bar, the
 * profile boxes, the preview and the three settings pages. User actions change the profile manager
 * first, and RefreshOutputInfo then carries the result to the path bar and, through RefreshPages,
 * to the preview, the pages and the choices of the export run. The owner window supplies the mode,
 * the ribbon and the run, which may be null, so the run is looked up again at each use.
 * CreatePanel must be given the owner and the profiles before the window exists, because the
 * dialog's set-up already uses them. Work that needs the concrete manager goes through a cast to
 * CManagerProfiles and is left out when the cast fails.
 */
#include "ui/converter/ConverterPanel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "base/valueformat/ValueFormat.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/DialogKit.h"
#include "ui/converter/AudioExport.h"
#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterTables.h"
#include "ui/converter/ConverterTexts.h"
#include "ui/converter/EditorPanel.h"
#include "ui/converter/ExportRun.h"
#include "ui/converter/ManagerProfiles.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/profiles/WMInstaller.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {

namespace {

constexpr UINT kOutputLabel = 1214, kProfileLabel = 1215, kPreviewArea = 1312,
               kTitleSetLabel = 2370, kAudioTrackLabel = 2371;
// Commands of the ribbon and of the file list's menu that the panel handles.
constexpr UINT kAddFiles = ID_ADD_FILES, kAddDvd = ID_ADD_DVD, kCloseFile = ID_CLOSE_FILES,
               kCloseAll = ID_CLOSE_ALL_FILES, kInformation = ID_FILE_INFORMATION,
               kEditVideo = ID_SETMARKERS, kExportAudio = ID_EXPORT_AUDIO, kPlay = ID_PLAY_FILE,
               kStop = ID_STOP_FILE, kExpandAll = ID_EXPAND_ALL, kInvertChecks = ID_INVERT_CHECKS;
// The output type whose name is a folder ending in a slash instead of a file; OnChangeName treats
// it apart.
constexpr int kDvdFormat = 1;
constexpr DWORD kWarningOk = 0x101;
// The information area (the settings tabs), in dialog units.
constexpr int kInfoTop = 256, kInfoBottom = 360;

// Lays out the panel in dialog units. The file list, the path edit, the preview area and the tabs
// are only placeholders here: OnInitDialog and CreatePages read their rectangles and put the real
// controls in their place. The information button's text carries two captions split by a line
// break.
wk::DialogTemplate PanelTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{497, 365};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
    t.items = {
        dlg::Item(IDC_FILE_LIST, wk::kStaticClass, RECT{4, 4, 246, 190}),
        dlg::Label(kPreviewArea, "", RECT{252, 4, 493, 190}, wk::SS_CENTER),
        dlg::Label(kOutputLabel, "Output file(s):", RECT{4, 200, 70, 210}),
        dlg::EditBox(IDC_OUTPUT_PATH, RECT{72, 198, 400, 211}),
        dlg::Button(IDC_CHANGE_NAME, "Change name...", RECT{405, 197, 493, 212}),
        dlg::Label(kProfileLabel, "Profile:", RECT{4, 220, 70, 230}),
        dlg::Item(IDC_PROFILE_GROUP, wk::kComboBoxClass, RECT{72, 218, 170, 232},
                  wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP | wk::WS_VSCROLL),
        dlg::Item(IDC_PROFILE, wk::kComboBoxClass, RECT{174, 218, 400, 232},
                  wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP | wk::WS_VSCROLL),
        dlg::Button(IDC_EDIT_PROFILE, "Edit profile...", RECT{405, 217, 493, 232}),
        dlg::Label(kTitleSetLabel, "Title set:", RECT{4, 238, 70, 248}),
        dlg::Item(IDC_TITLE_SET, wk::kComboBoxClass, RECT{72, 236, 170, 250},
                  wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP | wk::WS_VSCROLL),
        dlg::Label(kAudioTrackLabel, "Audio track:", RECT{176, 238, 222, 248}),
        dlg::Item(IDC_AUDIO_TRACK, wk::kComboBoxClass, RECT{224, 236, 400, 250},
                  wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP | wk::WS_VSCROLL),
        dlg::Button(IDC_TOGGLE_INFO, "Show information\nHide information",
                    RECT{405, 236, 493, 251}),
        dlg::Item(IDC_SETTINGS_TABS, wk::kStaticClass, RECT{4, kInfoTop, 493, kInfoBottom}),
    };
    return t;
}

std::string Duration(double ms) {
    return ::FormatDurationFromDouble(ms, false, true);
}

} // namespace

// The command ranges also take in neighbouring ids the panel has no action for, so the handlers
// sort these out themselves: OnListCommand logs them and OnUpdateListCommand passes them on. Three
// kinds of path notification share one handler, as each ends in storing the bar's current path.
WK_BEGIN_MESSAGE_MAP(CTessalonPanel, wk::Dialog)
WK_ON_COMMAND_RANGE(ID_OPEN_FILES, ID_EXPORT_AUDIO, OnListCommand)
WK_ON_COMMAND_RANGE(ID_PLAY_FILE, ID_STOP_FILE, OnListCommand)
WK_ON_COMMAND_RANGE(ID_EXPAND_ALL, ID_INVERT_CHECKS, OnListCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_ADD_FILES, ID_EXPORT_AUDIO, OnUpdateListCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_PLAY_FILE, ID_STOP_FILE, OnUpdateListCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(ID_EXPAND_ALL, ID_INVERT_CHECKS, OnUpdateTreeCommand)
WK_ON_NOTIFY_RANGE(kPathChanged, IDC_OUTPUT_PATH, IDC_OUTPUT_PATH, OnPathNotify)
WK_ON_NOTIFY_RANGE(kPathChosen, IDC_OUTPUT_PATH, IDC_OUTPUT_PATH, OnPathNotify)
WK_ON_NOTIFY_RANGE(kPathEdited, IDC_OUTPUT_PATH, IDC_OUTPUT_PATH, OnPathNotify)
WK_ON_CBN_SELCHANGE(IDC_PROFILE_GROUP, OnProfileGroupChanged)
WK_ON_CBN_SELCHANGE(IDC_PROFILE, OnProfileChanged)
WK_ON_CBN_SELCHANGE(IDC_TITLE_SET, OnTitleSetChanged)
WK_ON_CBN_SELCHANGE(IDC_AUDIO_TRACK, OnAudioTrackChanged)
WK_ON_NOTIFY(wk::RVN_SELCHANGED, IDC_FILE_LIST, OnFileListSelChange)
WK_ON_NOTIFY(wk::NM_DBLCLK, IDC_FILE_LIST, OnFileListDblClick)
WK_ON_NOTIFY(wk::NM_RCLICK, IDC_FILE_LIST, OnFileListRClick)
WK_ON_NOTIFY(wk::RVN_ROWEXPANDED, IDC_FILE_LIST, OnFileListExpanded)
WK_ON_BN_CLICKED(IDC_CHANGE_NAME, OnChangeName)
WK_ON_BN_CLICKED(IDC_EDIT_PROFILE, OnEditProfile)
WK_ON_BN_CLICKED(IDC_TOGGLE_INFO, OnToggleInformation)
WK_ON_COMMAND(IDC_CONVERT, OnConvert)
WK_ON_NOTIFY(wk::TCN_SELCHANGE, IDC_SETTINGS_TABS, OnTabChanged)
WK_END_MESSAGE_MAP()

CTessalonPanel::CTessalonPanel() : wk::Dialog(IDD_CONVERSION_PANEL) {
    // The template has to be registered under its id before CreatePanel calls Create with that id.
    dlg::EnsureTemplate(IDD_CONVERSION_PANEL, PanelTemplate);
}

CTessalonPanel::~CTessalonPanel() {
    // The player is let go here while the panel's other members still exist, not during their
    // destruction.
    ReleasePreview();
}

// Stores both pointers before Create, since OnInitDialog runs within it and calls the owner
// directly; the owner therefore has to be non-null. The profiles may be null, and the methods that
// use them check for that.
BOOL CTessalonPanel::CreatePanel(wk::Wnd* ownerWindow, IConverterPanelOwner* owner,
                                 IConverterProfiles* profiles) {
    m_pOwner = owner;
    m_pProfileManager = profiles;
    return Create(IDD_CONVERSION_PANEL, ownerWindow);
}

// Replaces the placeholders, sets how each control follows the window's size and only then creates
// the pages, because they are placed by the tab control's rectangle. The ribbon and progress texts
// come last, as they refresh pages that must exist by then.
BOOL CTessalonPanel::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, IDC_PROFILE_GROUP, m_cmbProfileGroup);
    wk::DDX_Control(&dx, IDC_PROFILE, m_cmbProfile);
    wk::DDX_Control(&dx, IDC_TITLE_SET, m_cmbTitleSet);
    wk::DDX_Control(&dx, IDC_AUDIO_TRACK, m_cmbAudioTrack);
    // The bar takes the place of the template's edit; its key selects its recent folders.
    m_wndOutputPath.SetRecentKey("tessalon");
    if (wk::Wnd* placeholder = GetDlgItem(IDC_OUTPUT_PATH))
        m_wndOutputPath.ReplacePlaceholder(placeholder->m_hWnd);
    m_wndOutputPath.SetCueText(Text(21020));
    // The information button holds both of its captions.
    const std::string info = GetDlgItemText(IDC_TOGGLE_INFO);
    // "Show information" goes before the break and "Hide information" after it. A translation
    // without a break gives one caption that serves both states.
    const size_t cut = info.find('\n');
    m_strShowInfo = info.substr(0, cut);
    m_strHideInfo = cut == std::string::npos ? info : info.substr(cut + 1);
    SetDlgItemText(IDC_TOGGLE_INFO, m_strHideInfo);

    // The file list takes the place of its static.
    RECT r{};
    if (wk::Wnd* placeholder = GetDlgItem(IDC_FILE_LIST)) {
        // The rectangle has to be read before the placeholder is destroyed. It comes in screen
        // coordinates, while the new child needs the panel's.
        placeholder->GetWindowRect(&r);
        ScreenToClient(&r);
        placeholder->DestroyWindow();
    }
    m_wndFileList.CreateView(this, r, IDC_FILE_LIST, Text(1173));
    m_wndFileList.SetPanel(this);
    // A check mark in the list is passed to the run's row with the same index. The run is looked
    // up at each click, and rows it does not have are ignored, so the list also works with no run.
    m_wndFileList.onCheckChanged = [this](int row, bool checked) {
        if (CExportRun* run = m_pOwner ? m_pOwner->GetPagesRun() : nullptr;
            run && row >= 0 && std::size_t(row) < run->Rows().size())
            run->SetChecked(std::size_t(row), checked);
    };

    // The settings tabs take the place of their static.
    r = RECT{};
    if (wk::Wnd* placeholder = GetDlgItem(IDC_SETTINGS_TABS)) {
        placeholder->GetWindowRect(&r);
        ScreenToClient(&r);
        placeholder->DestroyWindow();
    }
    m_wndTabs.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, r, this, IDC_SETTINGS_TABS);
    // The order of these three captions must match the pages array in ShowPage: information,
    // additional settings, 360.
    for (UINT id : {407u, 450u, 452u})
        m_wndTabs.InsertItem(m_wndTabs.GetItemCount(), Text(id));
    // The saved wish to hide the information applies outside the export window only; there the
    // tabs stay visible.
    if (!settings::GetAppParams().ShowInfo && m_pOwner && !m_pOwner->IsExportMode())
        m_wndTabs.ShowWindow(wk::SW_HIDE);

    // The list and the preview share the width; everything below them keeps its height and
    // moves with the bottom edge.
    SetResize(IDC_FILE_LIST, 0, 0, 0.5, 1);
    SetResize(kPreviewArea, 0.5, 0, 1, 1);
    for (UINT id :
         {kOutputLabel, kProfileLabel, kTitleSetLabel, kAudioTrackLabel, UINT(IDC_TITLE_SET)})
        SetResize(id, 0, 1, 0, 1);
    SetResize(IDC_AUDIO_TRACK, 0, 1, 0, 1);
    SetResize(IDC_OUTPUT_PATH, 0, 1, 1, 1);
    // The group box's right edge and the profile box's left edge share the factor 0.1, so the gap
    // between them stays. With 200 extra pixels the first grows by 20, and the second moves by 20
    // and grows by 180.
    SetResize(IDC_PROFILE_GROUP, 0, 1, 0.1, 1);
    SetResize(IDC_PROFILE, 0.1, 1, 1, 1);
    for (UINT id : {IDC_CHANGE_NAME, IDC_EDIT_PROFILE, IDC_TOGGLE_INFO})
        SetResize(id, 1, 1, 1, 1);
    SetResize(IDC_SETTINGS_TABS, 0, 1, 1, 1);

    CreatePages();
    m_pOwner->SetPreview(true);
    m_pOwner->SetShutdownWhenDone(false);
    ApplyOutputFormatToRibbon();
    UpdateProgressCaptions(false);
    return TRUE;
}

// Converts the area's 104 dialog units (256 to 360) to pixels, so the result depends on the
// dialog's font and scale. Only the height matters; the rectangle's width is arbitrary. The cast
// is there because MapDialogRect is not const.
int CTessalonPanel::GetInfoAreaHeight() const {
    RECT r{0, kInfoTop, 10, kInfoBottom};
    const_cast<CTessalonPanel*>(this)->MapDialogRect(&r);
    return r.bottom - r.top;
}

// Switches the panel, its two editable pages and the owner's tabs together. The path bar and the
// pages are checked first, so the call is allowed before they have been created.
void CTessalonPanel::EnableControls(bool enable) {
    if (m_wndOutputPath.m_hWnd)
        m_wndOutputPath.EnableWindow(enable);
    for (UINT id : {UINT(IDC_FILE_LIST), UINT(IDC_PROFILE_GROUP), UINT(IDC_PROFILE),
                    UINT(IDC_CHANGE_NAME), UINT(IDC_EDIT_PROFILE), UINT(IDC_SETTINGS_TABS),
                    UINT(IDC_TITLE_SET), UINT(IDC_AUDIO_TRACK)})
        dlg::Enable(*this, id, enable);
    if (m_pAdditional)
        m_pAdditional->EnableControls(enable);
    if (m_p360)
        m_p360->EnableControls(enable);
    if (m_pOwner) {
        m_pOwner->EnableTabs(enable);
        // Comes after EnableTabs so that the editor tab stays usable even while the others are
        // being disabled.
        m_pOwner->EnableEditorTab(true);
    }
}

// The common last step after a change of source, format, profile or name. Without files the path
// bar is emptied, but the pages are refreshed all the same so that they can show their empty
// state.
void CTessalonPanel::RefreshOutputInfo() {
    if (!m_pProfileManager)
        return;
    if (m_pProfileManager->GetFileCount() > 0) {
        const std::string name = m_pProfileManager->GetOutputName(-1);
        m_pProfileManager->SetOutputName(-2, name);
        // The name is asked for again after storing it, so the bar shows what the manager made of
        // it and not the text handed in.
        m_wndOutputPath.SetPath(m_pProfileManager->GetOutputName(-1));
    } else {
        m_wndOutputPath.SetPath("");
    }
    RefreshPages();
}

// Writes the four status texts. Selection counts from 0 and the display from 1: index 0 of two
// files reads 01/02, and no valid selection reads 00/02 with zero times and a dash for the name.
// The command bars are redrawn only on request, which the dialog's set-up does not make.
void CTessalonPanel::UpdateProgressCaptions(bool redraw) {
    if (!m_pOwner || !m_pProfileManager)
        return;
    m_pOwner->EnableEditorTab(true);
    IConverterProfiles& pm = *m_pProfileManager;
    const int count = pm.GetFileCount();
    double total = 0;
    for (int i = 0; i < count; ++i)
        total += pm.GetFileDuration(i);
    const int sel = pm.GetSelectedFile();
    ProgressTexts t;
    char buf[512];
    if (sel < 0 || sel >= count) {
        std::snprintf(buf, sizeof buf, "%s: 00/%02d", Text(21015).c_str(), count);
        t.filesCount = buf;
        t.totalDuration = Text(21016) + ": 00:00:00/" + Duration(total);
        t.fileDuration = Text(21017) + ": 00:00:00/00:00:00";
        t.currentFile = Text(21018) + ": -";
    } else {
        std::snprintf(buf, sizeof buf, "%s: %02d/%02d", Text(21015).c_str(), sel + 1, count);
        t.filesCount = buf;
        const std::string d = Duration(pm.GetFileDuration(sel));
        t.totalDuration = Text(21016) + ": " + d + "/" + Duration(total);
        t.fileDuration = Text(21017) + ": " + d + "/" + d;
        // Long paths are cut to their first 70 characters to fit the status text.
        t.currentFile = Text(21018) + ": " + pm.GetFilePath(sel).substr(0, 70);
    }
    m_pOwner->SetProgressTexts(t);
    if (redraw)
        m_pOwner->RefreshCommandBars();
}

// An index outside the list leaves the selection alone, yet the captions are still brought up to
// date. Pass selectRow as false when the list's row must not be moved by this call.
void CTessalonPanel::SelectSourceFile(int index, bool selectRow) {
    if (m_pProfileManager && index >= 0 && index < m_pProfileManager->GetFileCount()) {
        m_pProfileManager->SelectFile(index);
        if (selectRow)
            m_wndFileList.SelectFileRow(index);
        RefreshOutputInfo();
    }
    UpdateProgressCaptions(true);
}

// Stores a new name for the current output. With updateControl false the bar's text is left as it
// is, which OnPathNotify needs because the text came from the bar itself and would otherwise be
// rewritten while it is edited.
void CTessalonPanel::SetOutputName(const std::string& path, bool updateControl) {
    if (!m_pProfileManager)
        return;
    if (updateControl && m_pProfileManager->GetFileCount() > 0)
        m_wndOutputPath.SetPath(path);
    m_pProfileManager->SetOutputName(-1, path);
    // A project's scenes go to one folder: the one given for the selected scene.
    if (CExportRun* run = m_pOwner && m_pOwner->IsExportMode() ? m_pOwner->GetPagesRun() : nullptr)
        run->FollowOutputFolder(path);
}

// Builds the suggestion used while no file is open. The folder comes from the settings, else from
// HOME, else from /tmp: with HOME=/home/user and no setting, the result is
// /home/user/Videos/Video_New. It only composes the name and creates nothing on disk.
void CTessalonPanel::UpdateOutputFileName() {
    std::string folder = settings::GetAppParams().VideoFolder;
    if (folder.empty()) {
        const char* home = std::getenv("HOME");
        folder = std::string(home && *home ? home : "/tmp") + "/Videos";
    }
    m_strDefaultOutputName = (std::filesystem::path(folder) / "Video_New").string();
}

// Rebuilds both boxes from the manager. Entry 0 of the group box stands for all profiles; each
// further entry keeps the index of the first profile of its group. For profiles A1, A2, B1 the
// group A holds 0 and B holds 2, which OnProfileGroupChanged and OnProfileChanged rely on.
void CTessalonPanel::FillProfileCombos() {
    m_cmbProfileGroup.ResetContent();
    m_cmbProfile.ResetContent();
    m_cmbProfileGroup.SetItemData(m_cmbProfileGroup.AddString(Text(21013)), 0);
    m_cmbProfileGroup.SetCurSel(0);
    if (!m_pProfileManager)
        return;
    IConverterProfiles& pm = *m_pProfileManager;
    const int current = pm.GetCurrentProfile();
    const std::string currentGroup = pm.GetProfileValue(current, "ProfileGroup");
    for (int i = 0; i < pm.GetProfileCount(); ++i) {
        const std::string group = pm.GetProfileValue(i, "ProfileGroup");
        const std::string name = pm.GetProfileValue(i, "ProfileName");
        // A group is added at its first profile only, so its item data stays the lowest index of
        // that group.
        int at = m_cmbProfileGroup.FindStringExact(-1, group);
        if (at < 0) {
            at = m_cmbProfileGroup.AddString(group);
            m_cmbProfileGroup.SetItemData(at, i);
        }
        if (group == currentGroup && !m_bAllProfiles)
            m_cmbProfileGroup.SetCurSel(at);
        if (m_bAllProfiles || group == currentGroup) {
            // In the list of all profiles the group is put before the name, since two groups may
            // use the same profile name.
            const int row = m_cmbProfile.AddString(m_bAllProfiles ? group + ": " + name : name);
            m_cmbProfile.SetItemData(row, i);
            if (i == current)
                m_cmbProfile.SetCurSel(row);
        }
    }
    ShowProfileInfo();
}

// Entry 0, or no selection, lists the profiles of all groups and keeps the current one. Another
// group makes its first profile current, but only if the current profile is not already in that
// group, so picking the same group again does not lose the user's choice.
void CTessalonPanel::OnProfileGroupChanged() {
    if (!m_pProfileManager)
        return;
    const int sel = m_cmbProfileGroup.GetCurSel();
    m_bAllProfiles = sel <= 0;
    if (!m_bAllProfiles) {
        const int first = int(m_cmbProfileGroup.GetItemData(sel));
        const int current = m_pProfileManager->GetCurrentProfile();
        if (m_pProfileManager->GetProfileValue(first, "ProfileGroup") !=
            m_pProfileManager->GetProfileValue(current, "ProfileGroup"))
            m_pProfileManager->SetCurrentProfile(first);
    }
    // The boxes are filled after the profile has been switched, as the filling takes the current
    // profile's group to decide what to list and select.
    FillProfileCombos();
    RefreshOutputInfo();
}

void CTessalonPanel::OnProfileChanged() {
    if (!m_pProfileManager)
        return;
    const int group = m_cmbProfileGroup.GetCurSel();
    // The profile's index is the group's first index plus the row: row 1 in a group starting at 4
    // gives profile 5, and the full list starts at 0. This needs a group's profiles to stand side
    // by side in the manager and the box to keep them in the order they were added.
    const int base = group > 0 ? int(m_cmbProfileGroup.GetItemData(group)) : 0;
    const int sel = m_cmbProfile.GetCurSel();
    if (sel >= 0)
        m_pProfileManager->SetCurrentProfile(base + sel);
    RefreshOutputInfo();
    ShowProfileInfo();
}

// Composes the group, name and description as markup. RefreshPages fills the same string with the
// comparison of input and output, so the one that ran last decides what the text holds.
void CTessalonPanel::ShowProfileInfo() {
    if (!m_pProfileManager) {
        m_strProfileInfo.clear();
        return;
    }
    const int i = m_pProfileManager->GetCurrentProfile();
    m_strProfileInfo = "<TextBlock Margin=\"5, 0, 0, 0\" FontWeight=\"Bold\">" +
                       m_pProfileManager->GetProfileValue(i, "ProfileGroup") + ": " +
                       m_pProfileManager->GetProfileValue(i, "ProfileName") +
                       "</TextBlock><TextBlock Margin=\"15, 2, 0, 7\">" +
                       m_pProfileManager->GetProfileValue(i, "ProfileDescription") + "</TextBlock>";
}

// The argument is the present state, not the wanted one: true hides the area, false shows it. The
// same height is given to the resize rules and to the owner, so the controls above keep their
// places when the window shrinks or grows by it.
void CTessalonPanel::ShowInformation(bool shownNow) {
    const int height = GetInfoAreaHeight();
    // The controls above the area take its room (or give it back) at the next sizing.
    ShiftResizeItems(POINT{0, 0}, SIZE{0, shownNow ? -height : height});
    if (shownNow) {
        m_wndTabs.ShowWindow(wk::SW_HIDE);
        // Must follow the change of the tab control, because ShowPage takes the page's visibility
        // from that control's style.
        ShowPage(m_wndTabs.GetCurSel());
        SetDlgItemText(IDC_TOGGLE_INFO, m_strShowInfo);
        m_bInfoShown = false;
        if (m_pOwner)
            m_pOwner->ResizeForInfoArea(false, height);
    } else {
        m_wndTabs.ShowWindow(wk::SW_SHOW);
        ShowPage(m_wndTabs.GetCurSel());
        SetDlgItemText(IDC_TOGGLE_INFO, m_strHideInfo);
        m_bInfoShown = true;
        if (m_pOwner)
            m_pOwner->ResizeForInfoArea(true, height);
    }
}

void CTessalonPanel::OnToggleInformation() {
    auto& p = settings::GetAppParams();
    // The old value goes in first and is flipped afterwards; flipping it earlier would ask for the
    // state already on screen.
    ShowInformation(p.ShowInfo != 0);
    p.ShowInfo = p.ShowInfo ? 0 : 1;
    base::SaveAppSetting(nullptr, &p.ShowInfo, -1);
}

// Shows the ribbon's formats for the manager's device, then refreshes the output and refills the
// profile boxes, as both depend on the format.
void CTessalonPanel::ApplyOutputFormatToRibbon() {
    if (m_pOwner && m_pProfileManager)
        m_pOwner->ShowFormatGroup(m_pProfileManager->GetDevice());
    RefreshOutputInfo();
    FillProfileCombos();
}

// Changes the output type and updates what depends on it. Type 5 needs its codecs and profiles, so
// it may be refused; the steps at the end run in that case too and show the type that stayed in
// force.
void CTessalonPanel::SelectOutputFormat(int format) {
    if (!m_pProfileManager)
        return;
    // Without Windows Media codecs the installer is offered; the codecs are read again after it.
    if (format == 5)
        if (auto* port = dynamic_cast<CManagerProfiles*>(m_pProfileManager);
            port && port->Manager().m_WMVideoCodecs.empty()) {
            // Offered only if the codec list is empty. After an OK the list is loaded again, so
            // the profile count tested next already reflects the installation; cancelling goes on
            // to that same test.
            CThemedDialog<CWMInstaller> installer(this);
            if (installer.DoModal() == wk::IDOK)
                port->Manager().LoadWMV();
        }
    // Without its profiles the previous type stays and the user is told the format cannot be used.
    if (format == 5 && m_pProfileManager->GetFormatProfileCount(5) == 0) {
        TaskMessageBoxSimple(nullptr, Text(23017), Text(20003), kWarningOk, this);
    } else {
        m_pProfileManager->SelectOutputFormat(format);
    }
    RefreshOutputInfo();
    FillProfileCombos();
    EnableControls(true);
}

// Rebuilds the rows from the manager, in the manager's order, so a row index serves for the
// manager, the list and the run alike. The list is emptied even without a manager.
void CTessalonPanel::RefillFileList() {
    m_wndFileList.ClearFiles();
    if (!m_pProfileManager)
        return;
    const bool exportMode = m_pOwner && m_pOwner->IsExportMode();
    CExportRun* run = m_pOwner ? m_pOwner->GetPagesRun() : nullptr;
    // Check boxes only where the outputs are separate: each checked row is one output.
    m_wndFileList.SetCheckBoxes(exportMode && m_pProfileManager->IsSeparate());
    m_wndFileList.SetExpandNewRows(exportMode);
    auto* managed = dynamic_cast<CManagerProfiles*>(m_pProfileManager);
    m_wndFileList.BeginUpdate();
    for (int i = 0; i < m_pProfileManager->GetFileCount(); ++i) {
        FileRowSource source;
        source.path = m_pProfileManager->GetFilePath(i);
        // Only the concrete manager can supply the file's descriptor; with another source of
        // profiles the row has just its path.
        source.desc = managed ? managed->Manager().GetFile(i) : nullptr;
        if (run && std::size_t(i) < run->Rows().size())
            source.checked = run->Rows()[std::size_t(i)].checked;
        m_wndFileList.AddFileRow(source);
    }
    m_wndFileList.EndUpdate();
    // Selected after the update has ended and the rows are in place; the clearing above removed
    // the earlier selection with its row.
    m_wndFileList.SelectFileRow(m_pProfileManager->GetSelectedFile());
}

// Closes the selected file and selects a neighbour. The flag makes a second close command return
// at once while the first is still running.
void CTessalonPanel::OnCloseFile() {
    if (m_bClosingFile || !m_pProfileManager)
        return;
    dlg::Busy busy(m_bClosingFile);
    const int index = m_pProfileManager->GetSelectedFile();
    const int count = m_pProfileManager->GetFileCount();
    if (index >= 0 && index < count) {
        m_pProfileManager->CloseFile(index);
        RefillFileList();
        const int left = m_pProfileManager->GetFileCount();
        if (left > 0) {
            // The file that moves up takes the freed index, else the new last one is used: of
            // three files, closing index 1 selects index 1 again, and closing index 2 selects
            // index 1.
            const int next = index < left ? index : left - 1;
            SelectSourceFile(next, true);
        } else {
            m_wndFileList.SelectFileRow(-1);
        }
        RefreshOutputInfo();
    }
    UpdateProgressCaptions(true);
    if (m_pOwner)
        m_pOwner->RefreshCommandBars();
}

void CTessalonPanel::OnCloseAllFiles() {
    if (!m_pProfileManager)
        return;
    // The manager is emptied before the list and the refresh, so RefreshOutputInfo finds no file
    // and clears the path bar.
    m_pProfileManager->CloseAllFiles(true);
    m_wndFileList.ClearFiles();
    RefreshOutputInfo();
    UpdateProgressCaptions(true);
    if (m_pOwner)
        m_pOwner->RefreshCommandBars();
}

// Exchanges the selected file with the one step places away; at either end, or with nothing
// selected, it does nothing. The selection is then moved to the new index so that it follows the
// file and repeated moves carry the same one along.
void CTessalonPanel::MoveSelected(int step) {
    if (!m_pProfileManager)
        return;
    const int index = m_pProfileManager->GetSelectedFile();
    const int to = index + step;
    if (index < 0 || to < 0 || to >= m_pProfileManager->GetFileCount())
        return;
    m_pProfileManager->SwapFiles(index, to);
    m_pProfileManager->SelectFile(to);
    RefillFileList();
    RefreshOutputInfo();
}

// Asks for a file name, or for a folder if the type is DVD. Cancelling leaves the name as it was.
void CTessalonPanel::OnChangeName() {
    if (!m_pProfileManager)
        return;
    IConverterProfiles& pm = *m_pProfileManager;
    const int type = pm.GetOutputFormat();
    std::string start;
    if (pm.GetFileCount() > 0) {
        start = pm.GetOutputName(-1);
        if (type == kDvdFormat) {
            // Without removing the slash, parent_path would return the output folder itself:
            // "/v/disc/" gives "/v/disc", while "/v/disc" gives "/v", where the choice should
            // start.
            if (!start.empty() && start.back() == '/')
                start.pop_back();
        } else {
            start = std::filesystem::path(start).filename().string();
        }
    } else {
        if (m_strDefaultOutputName.empty())
            UpdateOutputFileName();
        start = m_strDefaultOutputName;
    }
    if (type != kDvdFormat) {
        CFileDialogEx d(false, pm.GetFormatExtension(type), "*" + pm.GetFormatExtension(type), 2050,
                        pm.GetFormatFilter(type), this);
        if (d.DoModal() == wk::IDOK)
            SetOutputName(d.GetPathName(), true);
        return;
    }
    wk::FolderDialog d(std::filesystem::path(start).parent_path().string(), 69, this);
    d.m_strTitle = Text(20502);
    if (d.DoModal() == wk::IDOK && !d.GetPathName().empty()) {
        std::string folder = d.GetPathName();
        // Folder names are stored with a closing slash, the form the code above expects when it
        // opens this dialog again.
        if (folder.back() != '/')
            folder += '/';
        SetOutputName(folder, true);
    }
}

// Opens the editor on the output's descriptor, which it changes directly. The lists are copied
// beforehand, so cancelling can restore them; an OK copies the new ones to the project's scene or
// to the project. With separate outputs the selected file is the only source, with joined outputs
// the whole file list is.
void CTessalonPanel::OnEditVideo() {
    if (!m_pProfileManager)
        return;
    // Refreshing first applies the output settings, so the descriptor the editor is given matches
    // the chosen profile.
    RefreshOutputInfo();
    if (m_pProfileManager->GetFileCount() == 0)
        return;
    auto* managed = dynamic_cast<CManagerProfiles*>(m_pProfileManager);
    if (!managed)
        return;
    profiles::CProfileManager& manager = managed->Manager();
    const bool separate = manager.IsSeparateOutputs();
    CFileDesc* output =
        separate ? manager.GetFile(manager.m_nSelectedFile < 0 ? 0 : manager.m_nSelectedFile)
                 : manager.m_pJoinedFile;
    if (!output || !output->m_pDstFileDesc)
        return;
    CDstFileDesc& desc = *output->m_pDstFileDesc;
    // These are copies, not references; the editor's changes to the descriptor must not reach
    // them.
    const TEditLists before{desc.GetAppliedZones(), desc.GetCutAreas(), desc.GetOutputMarkers(),
                            desc.GetSourceMarkers()};
    CTessalonQuillcut panel(this);
    panel.m_pDstFileDesc = &desc;
    panel.m_pProfileManager = &manager;
    if (separate)
        panel.m_Sources.push_back(output);
    else
        for (std::int32_t i = 0; i < manager.GetFileCount(); ++i)
            panel.m_Sources.push_back(manager.GetFile(i));
    const INT_PTR result = panel.DoModal();
    const TEditLists after{desc.GetAppliedZones(), desc.GetCutAreas(), desc.GetOutputMarkers(),
                           desc.GetSourceMarkers()};
    if (result != wk::IDOK) {
        // Puts the lists back in the descriptor only. The scene and the project have not been
        // touched yet, so they need no undoing.
        desc.SetEditLists(before);
        QC_LOG_INFO("Edit video: cancelled");
        RefreshOutputInfo();
        return;
    }
    // The export window's lists belong to the scene or the project it exports.
    if (CExportRun* run = m_pOwner ? m_pOwner->GetPagesRun() : nullptr; run && run->IsAttached()) {
        // With no selection the first row is meant, the same choice as for the output above, so
        // the lists go to the scene that was edited.
        const std::size_t row = separate ? std::size_t(std::max(0, manager.m_nSelectedFile)) : 0;
        const project::CSceneSettings* scene =
            separate && row < run->Rows().size() ? run->Rows()[row].scene : nullptr;
        // The run holds the project's scenes as it reads them; the lists are the scene's own.
        if (scene)
            const_cast<project::CSceneSettings*>(scene)->SetEditLists(after);
        else if (project::CProject* project = run->GetProject())
            project->SetEditLists(after);
    }
    QC_LOG_INFO("Edit video: %zu cut area(s), %zu marker(s)", after.cutAreas.size(),
                after.sourceMarkers.size());
    // The pages show the output with its new length.
    RefreshOutputInfo();
}

// Exports the sound of the selected output, or of the joined one. The checks run from cheap to
// visible: no manager, file or descriptor ends it silently, and only a lack of sound is reported
// to the user.
void CTessalonPanel::OnExportAudio() {
    if (!m_pProfileManager)
        return;
    RefreshOutputInfo();
    auto* managed = dynamic_cast<CManagerProfiles*>(m_pProfileManager);
    if (!managed || m_pProfileManager->GetFileCount() == 0)
        return;
    profiles::CProfileManager& manager = managed->Manager();
    const bool separate = manager.IsSeparateOutputs();
    const std::int32_t row = std::max(0, manager.m_nSelectedFile);
    CFileDesc* output = separate ? manager.GetFile(row) : manager.m_pJoinedFile;
    if (!output || !output->m_pDstFileDesc)
        return;
    bool sound = false;
    if (separate) {
        sound = output->m_nAudioStreams > 0;
    } else {
        // For a joined output one source with sound is enough, and the search stops at the first.
        for (std::int32_t i = 0; i < manager.GetFileCount() && !sound; ++i)
            sound = manager.GetFile(i) && manager.GetFile(i)->m_nAudioStreams > 0;
    }
    if (!sound) {
        TaskMessageBoxSimple(nullptr,
                             base::CLanguageManager::Instance().GetStringByKey(
                                 "Errors.NoAudioTrackInProject", "The project has no sound."),
                             base::CLanguageManager::Instance().GetStringById(20004, "Error"),
                             0x201, this);
        return;
    }
    CThemedDialog<CAudioExport> dialog(this);
    dialog.m_pDstFileDesc = output->m_pDstFileDesc.get();
    dialog.m_pProfileManager = &manager;
    // The joined output has a single path, kept at index 0, whatever row is selected.
    dialog.m_strOutputPath = manager.GetOutputPath(separate ? row : 0);
    dialog.DoModal();
    // The export gave the descriptor its audio-only profile: the panel's own settings come back.
    manager.ApplyOutputSettings(true);
    RefreshOutputInfo();
}

// Carries out the commands of the ribbon and the list's menu. Playing and stopping are ignored
// while there is no preview, and the file information needs the concrete manager.
void CTessalonPanel::OnListCommand(UINT id) {
    switch (id) {
    case kCloseFile:
        OnCloseFile();
        break;
    case kCloseAll:
        OnCloseAllFiles();
        break;
    case kEditVideo:
        OnEditVideo();
        break;
    case kExportAudio:
        OnExportAudio();
        break;
    case kInformation:
        if (auto* managed = dynamic_cast<CManagerProfiles*>(m_pProfileManager)) {
            profiles::CProfileManager& manager = managed->Manager();
            CFileInfo info(this);
            info.m_pFileDesc = manager.GetFile(std::max(0, manager.m_nSelectedFile));
            info.DoModal();
        }
        break;
    case kPlay:
        if (m_pPreview)
            m_pPreview->PlayPause();
        break;
    case kStop:
        if (m_pPreview)
            m_pPreview->Stop();
        break;
    case kExpandAll:
    case kExpandAll + 1:
        // The id right after expand-all collapses the rows, since the comparison is false for it.
        m_wndFileList.ExpandAll(id == kExpandAll);
        break;
    case kInvertChecks - 2: // check all
    case kInvertChecks - 1: // uncheck all
    case kInvertChecks:
        // The mode is 1 to check all, 0 to uncheck all and 2 to invert; it is derived from the
        // id's distance to the invert command.
        m_wndFileList.ChangeChecks(id == kInvertChecks ? 2 : id == kInvertChecks - 2 ? 1 : 0);
        break;
    default:
        // Adding sources, playing, checks and the information dialog belong to the file list and
        // the pages; they are logged until those exist.
        QC_LOG_INFO("Conversion panel command %u", id);
        break;
    }
}

void CTessalonPanel::OnUpdateListCommand(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    // The ranges in the message map are wider than the commands the panel answers for. An id
    // outside this list is routed on, so that its real owner can set its state instead of the
    // panel greying it out.
    const bool relevant = id == kAddFiles || (id >= kAddDvd && id <= kCloseAll) ||
                          id == kInformation || id == kEditVideo || id == kExportAudio ||
                          (id >= kPlay && id <= kStop);
    if (!relevant) {
        ui->ContinueRouting();
        return;
    }
    const bool any = m_pProfileManager && m_pProfileManager->GetFileCount() > 0;
    // With an empty list only the two commands that add sources make sense.
    ui->Enable(any || id == kAddFiles || id == kAddDvd);
}

void CTessalonPanel::OnUpdateTreeCommand(wk::CmdUI* ui) {
    // Same condition as for the check boxes in RefillFileList, apart from the export mode: rows
    // count as outputs of their own only when the outputs are separate.
    ui->Enable(m_pProfileManager && m_pProfileManager->IsSeparate() &&
               m_pProfileManager->GetFileCount() > 0);
}

void CTessalonPanel::OnPathNotify(UINT, wk::NMHDR*, LRESULT*) {
    // False keeps the bar's text, which is where the path has just come from.
    SetOutputName(m_wndOutputPath.GetPath(), false);
}

void CTessalonPanel::OnFileListSelChange(wk::NMHDR*, LRESULT*) {
    m_wndFileList.OnSelChanged();
}

void CTessalonPanel::OnFileListDblClick(wk::NMHDR*, LRESULT*) {
    m_wndFileList.OnDoubleClick();
}

void CTessalonPanel::OnFileListRClick(wk::NMHDR* nm, LRESULT*) {
    POINT pt = reinterpret_cast<wk::NMReportRecordItem*>(nm)->pt;
    // The notification gives the point in the list's own coordinates, but a menu is placed in
    // screen coordinates.
    m_wndFileList.ClientToScreen(&pt);
    m_wndFileList.OnRightClick(pt);
}

void CTessalonPanel::OnFileListExpanded(wk::NMHDR*, LRESULT*) {
    m_wndFileList.OnRowExpanded();
}

// Sends a menu choice to whoever handles it. The ids for opening and adding go to the parent
// window; sent to the panel itself they would reach OnListCommand and merely be logged.
void CTessalonPanel::OnFileMenuCommand(UINT id) {
    // Adding sources is the window's (its flags say what may be added).
    if (id >= ID_OPEN_FILES && id <= ID_ADD_DVD) {
        if (wk::Wnd* window = GetParent())
            window->SendMessage(wk::WM_COMMAND, id, 0);
        return;
    }
    SendMessage(wk::WM_COMMAND, id, 0);
}

void CTessalonPanel::OnEditProfile() {
    // The profile editor edits the manager's lists in place; the combos show the result.
    if (auto* port = dynamic_cast<CManagerProfiles*>(m_pProfileManager)) {
        CThemedDialog<CProfilesEditor> editor(this);
        editor.m_pOwner = this;
        editor.m_pProfileManager = &port->Manager();
        editor.DoModal();
    }
    // Done after the dialog whatever its result, because the editor works on the live lists and
    // may have changed them before it was closed.
    RefreshProfileInfo();
}

void CTessalonPanel::RefreshProfileInfo() {
    // The boxes come first: filling them sets the short profile text, which the refresh then
    // replaces with the full comparison.
    FillProfileCombos();
    RefreshOutputInfo();
}

void CTessalonPanel::OnConvert() {
    if (m_pOwner)
        m_pOwner->OnConvertRequest();
}

} // namespace qc::ui

namespace qc::ui {

// Creates the preview and the three pages and hands them the same context, so they work on one
// panel, owner and manager. Called once from OnInitDialog, after the tab control exists.
void CTessalonPanel::CreatePages() {
    PageContext context;
    context.panel = this;
    context.owner = m_pOwner;
    context.profiles = m_pProfileManager;
    if (auto* port = dynamic_cast<CManagerProfiles*>(m_pProfileManager))
        context.manager = &port->Manager();
    // The preview over its slot, the three tabs' pages inside the tab control's area.
    m_pPreview = std::make_unique<CFilePreview>();
    m_pPreview->Attach(context, GetDlgItem(kPreviewArea));
    if (wk::Wnd* placeholder = GetDlgItem(kPreviewArea))
        placeholder->DestroyWindow();
    // The preview takes over the id only after the placeholder is gone, so two children never
    // share it. The resize rule is then given again for the new window.
    m_pPreview->SetDlgCtrlID(kPreviewArea);
    SetResize(kPreviewArea, 0.5, 0, 1, 1);
    // The tab control keeps the row of tabs; the pages take the area below it.
    RECT r{};
    m_wndTabs.GetWindowRect(&r);
    ScreenToClient(&r);
    // 24 pixels at 96 dpi, scaled to the screen: at 144 dpi the row is 36 pixels high.
    const int rowHeight = wk::MulDiv(24, wk::Dpi().y, 96);
    // The tab control shrinks to its row of tabs before the rest of its old rectangle, less a gap
    // of 2 pixels, goes to the pages. Its resize rule is set anew to match the smaller shape.
    m_wndTabs.MoveWindow(RECT{r.left, r.top, r.right, r.top + rowHeight});
    SetResize(IDC_SETTINGS_TABS, 0, 1, 1, 1);
    r.top += rowHeight + 2;
    // Keeps at least 60 pixels for a page if the template's area turns out very low.
    r.bottom = std::max(r.bottom, r.top + 60);
    m_pFileInfo = std::make_unique<CFileInfoView>();
    m_pAdditional = std::make_unique<CAdditionalSettings>();
    m_p360 = std::make_unique<C360VideoSettings>();
    m_pFileInfo->Attach(context, this);
    m_pAdditional->Attach(context, this);
    m_p360->Attach(context, this);
    for (wk::Dialog* page :
         {static_cast<wk::Dialog*>(m_pFileInfo.get()),
          static_cast<wk::Dialog*>(m_pAdditional.get()), static_cast<wk::Dialog*>(m_p360.get())}) {
        // The pages share one rectangle and lie on top of each other; ShowPage decides which of
        // them is seen. Each gets its template id as control id, so the resize rules can find it.
        page->MoveWindow(r);
        page->SetDlgCtrlID(page->GetTemplateId());
        SetResize(page->GetTemplateId(), 0, 1, 1, 1);
    }
    m_wndTabs.SetCurSel(0);
    ShowPage(0);
}

// Hides the other pages, then shows the chosen one, unless the tab control itself is hidden, in
// which case it stays hidden too. An index outside 0 to 2 hides the three pages and shows none.
void CTessalonPanel::ShowPage(int tab) {
    // The control's own style bit is read, so the answer is right even while the panel around it
    // is not on screen yet, as during set-up.
    const bool shown = (m_wndTabs.GetStyle() & wk::WS_VISIBLE) != 0;
    wk::Dialog* pages[3] = {m_pFileInfo.get(), m_pAdditional.get(), m_p360.get()};
    for (int i = 0; i < 3; ++i)
        if (pages[i] && pages[i]->GetSafeHwnd() && i != tab)
            pages[i]->ShowWindow(wk::SW_HIDE);
    if (tab >= 0 && tab < 3 && pages[tab] && pages[tab]->GetSafeHwnd()) {
        pages[tab]->ShowWindow(shown ? wk::SW_SHOW : wk::SW_HIDE);
        // A null insert-after with no "keep order" flag moves the page to the front of its
        // siblings, without changing its place or size.
        pages[tab]->SetWindowPos(nullptr, 0, 0, 0, 0, wk::SWP_NOMOVE | wk::SWP_NOSIZE);
    }
}

void CTessalonPanel::OnTabChanged(wk::NMHDR*, LRESULT* result) {
    ShowPage(m_wndTabs.GetCurSel());
    if (result)
        *result = 0;
}

void CTessalonPanel::RefreshPages() {
    // The current output shows what the chosen profile makes of it.
    if (auto* port = dynamic_cast<CManagerProfiles*>(m_pProfileManager))
        port->Manager().ApplyOutputSettings(false);
    if (m_pPreview && m_pPreview->GetSafeHwnd()) {
        // The preview is reset before it gets the selected file, so nothing of the previous one
        // remains. Without a selection it only takes on the output format.
        m_pPreview->Reset();
        const int sel = m_pProfileManager ? m_pProfileManager->GetSelectedFile() : -1;
        if (sel >= 0)
            m_pPreview->SetFile(sel);
        else
            m_pPreview->ApplyOutputFormat(false);
    }
    if (m_pFileInfo && m_pFileInfo->GetSafeHwnd()) {
        m_pFileInfo->UpdateInputInfo();
        // The input is read before the output part, and the markup is built once both are up to
        // date.
        m_pFileInfo->UpdateInfo();
        // The profile box's tooltip holds the same comparison.
        m_strProfileInfo = m_pFileInfo->MarkupStart() + m_pFileInfo->MarkupEnd();
    }
    if (m_pAdditional && m_pAdditional->GetSafeHwnd())
        m_pAdditional->UpdateInfo();
    if (m_p360 && m_p360->GetSafeHwnd())
        m_p360->EnableControls(true);
    if (CExportRun* run = m_pOwner ? m_pOwner->GetPagesRun() : nullptr) {
        // The run's choices are stored last, after the pages have adapted to the new format, so an
        // option the format switched off does not stay set in the run.
        if (m_pAdditional && m_pAdditional->GetSafeHwnd())
            m_pAdditional->StoreChoices(run->Choices());
        if (m_p360 && m_p360->GetSafeHwnd())
            m_p360->StoreChoices(run->Choices());
    }
}

// Writes the pages' edits to the project's documents and copies their options to the run. Unlike
// RefreshPages it does not reload the pages first, so typed values are kept. With no run the
// documents are still saved.
void CTessalonPanel::SavePages() {
    CExportRun* run = m_pOwner ? m_pOwner->GetPagesRun() : nullptr;
    if (m_pAdditional && m_pAdditional->GetSafeHwnd()) {
        m_pAdditional->SaveInfo();
        if (run)
            m_pAdditional->StoreChoices(run->Choices());
    }
    if (m_p360 && m_p360->GetSafeHwnd()) {
        m_p360->SaveInfo();
        if (run)
            m_p360->StoreChoices(run->Choices());
    }
}

// Passed on to the information page, which owns the handling of the track although the box sits on
// the panel.
void CTessalonPanel::OnAudioTrackChanged() {
    if (m_pFileInfo)
        m_pFileInfo->OnAudioTrackChanged();
}

void CTessalonPanel::OnTitleSetChanged() {
    // The source reopens on the title set: the controls stay disabled meanwhile, so nothing can
    // close the source under it.
    if (m_bSwitchingTitle || !m_pFileInfo)
        return;
    // The flag is set before the controls change, so a selection message that arrives during the
    // switch returns at once instead of starting a second one.
    dlg::Busy busy(m_bSwitchingTitle);
    EnableControls(false);
    m_pFileInfo->OnTitlesetChanged();
    EnableControls(true);
}

// Releases the player but keeps the preview window itself. It may be called before the preview was
// created.
void CTessalonPanel::ReleasePreview() {
    if (m_pPreview)
        m_pPreview->ReleasePlayer();
}

} // namespace qc::ui
