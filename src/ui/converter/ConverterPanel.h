#pragma once
// The conversion panel of the converter window: the source files, the output name, the output
// profile chosen in two combo boxes (group and profile), the settings tabs of the information
// area and the commands of the file list. Running a conversion and adding sources are the run's
// and the file list's; the panel asks its owner (the converter window) for the rest.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/TabControl.h"
#include "ui/controls/ShellBreadcrumbCtrl.h"
#include "ui/converter/ConverterProfiles.h"
#include "ui/converter/ReportViewEx.h"
#include "ui/profiles/ProfilesEditor.h"

namespace qc::ui {

class CExportRun;
class CFilePreview;
class CFileInfoView;
class CAdditionalSettings;
class C360VideoSettings;

constexpr UINT IDD_CONVERSION_PANEL = 405;
constexpr UINT IDC_OUTPUT_PATH = 1021, IDC_CHANGE_NAME = 1018, IDC_PROFILE_GROUP = 1142,
               IDC_PROFILE = 1004, IDC_EDIT_PROFILE = 1006, IDC_TOGGLE_INFO = 1136,
               IDC_SETTINGS_TABS = 2015, IDC_FILE_LIST = 1311, IDC_MOVE_UP = 1007,
               IDC_MOVE_DOWN = 1014, IDC_CONVERT = 1013, IDC_TITLE_SET = 1047,
               IDC_AUDIO_TRACK = 1140;
// The output path control's notifications (a new path).
constexpr UINT kPathChanged = 0x1000, kPathChosen = 0x1001, kPathEdited = 0x1004;

// The seven progress texts the run writes and the ribbon labels 21015-21018, 21022-21024 show,
// and the two bars 21019, 21021.
struct ProgressTexts {
    std::string filesCount, totalDuration, fileDuration, currentFile, speed, elapsed, remaining;
    int totalPercent = 0, filePercent = 0;
};

// What the panel asks of the window that owns it.
class IConverterPanelOwner {
public:
    virtual ~IConverterPanelOwner() = default;
    virtual std::uint32_t GetActivity() const = 0;
    virtual bool IsExportMode() const = 0;
    virtual bool HasFixedFiles() const = 0;
    virtual bool HasDvdDrives() const = 0;
    virtual void RefreshCommandBars() = 0;
    virtual void EnableEditorTab(bool enable) = 0;
    virtual void EnableTabs(bool enable) = 0;
    // The information area was shown (expand) or hidden; height in pixels.
    virtual void ResizeForInfoArea(bool expand, int height) = 0;
    virtual void SetProgressTexts(const ProgressTexts& texts) = 0;
    // Only the device's format group stays visible on the Formats tab.
    virtual void ShowFormatGroup(int device) = 0;
    virtual void OnConvertRequest() = 0;
    virtual bool IsPreview() const = 0;
    virtual void SetPreview(bool on) = 0;
    virtual bool IsShutdownWhenDone() const = 0;
    virtual void SetShutdownWhenDone(bool on) = 0;
    // The run whose choices the settings pages edit (null: none).
    virtual CExportRun* GetPagesRun() { return nullptr; }
    // The export window's sources made again from its project (the join choice changed).
    virtual void RebuildExportSources() {}
    // Files may be added to the list (the converter tools).
    virtual bool CanAddFiles() const { return true; }
};

// The output path control: a path, its cue text while empty, the recent folders under a key, and
// the notifications 0x1000, 0x1001 and 0x1004 to the parent when the user gives a new path.
class IOutputPathControl {
public:
    virtual ~IOutputPathControl() = default;
    virtual void SetPath(const std::string& path) = 0;
    virtual std::string GetPath() const = 0;
    virtual void SetCueText(const std::string& text) = 0;
    virtual const std::string& GetCueText() const = 0;
    virtual void SetRecentKey(const std::string& key) = 0;
    virtual wk::Wnd* GetWindow() = 0;
};

// The output-path bar as the output path control: its notifications reach the panel as WM_NOTIFY.
class COutputPathBar : public CShellBreadcrumbCtrl, public IOutputPathControl {
public:
    void SetPath(const std::string& path) override { CShellBreadcrumbCtrl::SetPath(path); }
    std::string GetPath() const override { return GetFullPath(); }
    void SetCueText(const std::string& text) override { SetPrompt(text); }
    const std::string& GetCueText() const override { return GetPrompt(); }
    void SetRecentKey(const std::string& key) override { SetInstanceKey(key); }
    wk::Wnd* GetWindow() override { return this; }
};

class CTessalonPanel : public wk::Dialog, public IProfilesEditorOwner {
public:
    CTessalonPanel();
    ~CTessalonPanel() override;
    // Creates the panel as a child of the owner window.
    BOOL CreatePanel(wk::Wnd* ownerWindow, IConverterPanelOwner* owner,
                     IConverterProfiles* profiles);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}

    void EnableControls(bool enable);
    void RefreshOutputInfo();
    void UpdateProgressCaptions(bool redraw);
    void SelectSourceFile(int index, bool selectRow);
    void SetOutputName(const std::string& path, bool updateControl);
    // The default output file: "Video_New" in the videos folder (VideoFolder; the user's Videos
    // folder when it is empty), taken anew after the folder changed.
    void UpdateOutputFileName();
    const std::string& GetDefaultOutputName() const { return m_strDefaultOutputName; }
    void FillProfileCombos();
    // The profile combos and the output information after the profiles were edited.
    void RefreshProfileInfo() override;
    void OnProfileGroupChanged();
    void OnProfileChanged();
    // Shows or hides the information area: shownNow tells whether it is shown now.
    void ShowInformation(bool shownNow);
    void OnToggleInformation();
    bool IsInformationShown() const { return m_bInfoShown; }
    int GetInfoAreaHeight() const;
    // The device's format group on the ribbon, the output information and the profiles.
    void ApplyOutputFormatToRibbon();
    void SelectOutputFormat(int format);
    void OnCloseFile();
    void OnCloseAllFiles();
    void MoveSelected(int step);
    void OnChangeName();
    // The editor dialog's port (opened modally over the window).
    void OnEditVideo();
    void OnExportAudio();
    void RefillFileList();
    bool IsAllProfiles() const { return m_bAllProfiles; }

    IOutputPathControl& GetOutputPath() { return m_wndOutputPath; }
    COutputPathBar& GetOutputPathBar() { return m_wndOutputPath; }
    wk::ComboBox& GetGroupBox() { return m_cmbProfileGroup; }
    wk::ComboBox& GetProfileBox() { return m_cmbProfile; }
    CReportViewEx& GetFileList() { return m_wndFileList; }
    IConverterPanelOwner* GetOwner() const { return m_pOwner; }
    IConverterProfiles* GetProfiles() const { return m_pProfileManager; }
    // A command of the list's menu (and Insert): adding goes to the window, the rest here.
    void OnFileMenuCommand(UINT id);
    // The current source's title sets and audio tracks (filled by the information page).
    wk::ComboBox& GetTitleSetBox() { return m_cmbTitleSet; }
    wk::ComboBox& GetAudioTrackBox() { return m_cmbAudioTrack; }
    void OnTitleSetChanged();
    void OnAudioTrackChanged();
    const std::string& GetProfileInfo() const { return m_strProfileInfo; }
    // The pages of the information area and the preview (null before the panel is made).
    CFilePreview* GetPreview() const { return m_pPreview.get(); }
    CFileInfoView* GetFileInfo() const { return m_pFileInfo.get(); }
    CAdditionalSettings* GetAdditional() const { return m_pAdditional.get(); }
    C360VideoSettings* Get360() const { return m_p360.get(); }
    // Shows the page of a tab (0 information, 1 additional, 2 360/3D).
    void ShowPage(int tab);
    // The settings pages' check boxes and edits into the run's record and the output's documents.
    void SavePages();
    // The preview's player stops for good (the window closes).
    void ReleasePreview();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnListCommand(UINT id);
    void OnUpdateListCommand(wk::CmdUI* ui);
    void OnUpdateTreeCommand(wk::CmdUI* ui);
    void OnPathNotify(UINT id, wk::NMHDR* nm, LRESULT* result);
    void OnFileListSelChange(wk::NMHDR* nm, LRESULT* result);
    void OnFileListDblClick(wk::NMHDR* nm, LRESULT* result);
    void OnFileListRClick(wk::NMHDR* nm, LRESULT* result);
    void OnFileListExpanded(wk::NMHDR* nm, LRESULT* result);
    void OnEditProfile();
    void OnConvert();
    void OnTabChanged(wk::NMHDR* nm, LRESULT* result);

private:
    void ShowProfileInfo();
    void CreatePages();
    void RefreshPages();
    std::unique_ptr<CFilePreview> m_pPreview;
    std::unique_ptr<CFileInfoView> m_pFileInfo;
    std::unique_ptr<CAdditionalSettings> m_pAdditional;
    std::unique_ptr<C360VideoSettings> m_p360;
    IConverterPanelOwner* m_pOwner = nullptr;
    IConverterProfiles* m_pProfileManager = nullptr;
    COutputPathBar m_wndOutputPath;
    wk::ComboBox m_cmbProfileGroup, m_cmbProfile;
    wk::ComboBox m_cmbTitleSet, m_cmbAudioTrack;
    bool m_bSwitchingTitle = false;
    CReportViewEx m_wndFileList;
    wk::TabControl m_wndTabs;
    std::string m_strShowInfo, m_strHideInfo, m_strProfileInfo;
    std::string m_strDefaultOutputName;
    bool m_bAllProfiles = false, m_bClosingFile = false, m_bInfoShown = true;
};

} // namespace qc::ui
