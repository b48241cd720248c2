#pragma once
// The converter's profile editor: a modal dialog hosting the profiles panel (the tree of profile
// groups and profiles of the current device group and output format, with the commands that add,
// copy, move, delete, save and restore them) and, below it, the format page that edits the
// selected profile's streams. Every change of a control is written into the profile at once;
// "Apply profile" rebuilds the manager's profile list, "Save profiles" also writes the user file.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/profiles/FormatLimitations.h"
#include "media/profiles/ProfileManager.h"
#include "media/profiles/ProfileNames.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SpinEditEx.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::ui {

constexpr UINT IDD_PROFILES_PANEL = 408, IDD_PROFILES_EDITOR = 409, IDD_AVI_PROFILE_PAGE = 410,
               IDD_WM_PROFILE_PAGE = 411, IDD_RM_PROFILE_PAGE = 417;

// Controls of the panel.
constexpr UINT IDC_PP_TITLE = 1141, IDC_PP_TREE = 1315, IDC_PP_UP = 1139, IDC_PP_DOWN = 1140,
               IDC_PP_GROUP = 1137, IDC_PP_DEFAULTS = 1151, IDC_PP_NAME = 1142,
               IDC_PP_DESCRIPTION = 1143, IDC_PP_COUNT = 1144, IDC_PP_ADD = 1145,
               IDC_PP_INSERT = 1149, IDC_PP_DELETE = 1146, IDC_PP_SAVE = 1147,
               IDC_PP_RESTORE = 1148, IDC_PP_APPLY = 1150;

// Controls of the format pages. The pages sit inside the editor beside the panel, whose controls
// keep their numbers: the pages' are those numbers plus 1000, so that every control of the editor
// has an id of its own (an automation request names a control by its id).
constexpr UINT IDC_PG_VCODEC = 2141, IDC_PG_VCONFIG = 2136, IDC_PG_PRESET = 2149,
               IDC_PG_RESOLUTION = 2143, IDC_PG_WIDTH = 2144, IDC_PG_HEIGHT = 2145,
               IDC_PG_MODE = 2155, IDC_PG_BITRATE = 2142, IDC_PG_QUALITY = 2148,
               IDC_PG_FILESIZE = 2150, IDC_PG_FRAMERATE = 2146, IDC_PG_ASPECT = 2147,
               IDC_PG_ACODEC = 2151, IDC_PG_ACONFIG = 2137, IDC_PG_ABITRATE = 2152,
               IDC_PG_FREQUENCY = 2153, IDC_PG_CHANNELS = 2154, IDC_PG_BITRATE_LABEL = 2180,
               IDC_PG_QUALITY_LABEL = 2181, IDC_PG_FILESIZE_LABEL = 2182;
// The Real Media page's own controls.
constexpr UINT IDC_RM_ENCODING = 2176, IDC_RM_VMODE = 2177, IDC_RM_VCOMPLEXITY = 2179,
               IDC_RM_AMODE = 2155, IDC_RM_ACOMPLEXITY = 2156, IDC_RM_FLAVOR = 2181;
// The Windows Media page's audio controls.
constexpr UINT IDC_WM_ACODEC = 2048, IDC_WM_AFORMAT = 2055;

// What the dialog asks of the window that opened it: the conversion panel shows the edited list.
class IProfilesEditorOwner {
public:
    virtual ~IProfilesEditorOwner() = default;
    virtual void RefreshProfileInfo() = 0;
};

// The Configure buttons of the pages (the codec settings dialogs); does nothing until set.
using CodecSettingsHandler = std::function<void(wk::Dialog& page, bool audio)>;
void SetCodecSettingsHandler(CodecSettingsHandler handler);

using ProfileGroupList = std::vector<std::unique_ptr<profiles::ProfileGroupItem>>;
// Deletes every group (releasing their documents) and leaves the list empty.
void ClearProfileGroups(ProfileGroupList& groups);
// Deletes the group at the index and closes the gap; an index out of range does nothing.
void DeleteProfileGroup(int index, ProfileGroupList& groups);

// A copy of a profile document whose stream formats are copies too (null when it cannot be made).
media::Ref<media::IPropertyBag> CopyProfileDocument(media::IPropertyBag* source);

class CProfilesPanel;

// What the three format pages share: their place under the panel and the calls the panel makes.
class CProfilePage : public wk::Dialog {
public:
    using wk::Dialog::Dialog;
    BOOL Initialize(CProfilesPanel* panel, profiles::CProfileManager* manager, int type);
    virtual void FillLists() = 0;
    virtual void UpdateSelection() = 0;
    void OnOK() override {}
    void OnCancel() override;
    int GetFormatType() const { return m_nType; }
    CProfilesPanel* GetPanel() const { return m_pPanel; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    virtual void OnInitialized() {}
    // Stores the controls into the current profile.
    virtual void Apply() = 0;
    // The size combo: the Custom item gives 352 x 288, a listed item its pair; then Apply.
    void OnSizeChosen();
    // Width or height typed: the matching listed size (searched from position 1), else Custom.
    void OnSizeTyped();
    // A combo of table rows from a limitation list, item data = the row.
    static void FillRows(wk::ComboBox& box, const profiles::LimitationEntry* list, int rows,
                         const std::function<std::string(int)>& name);
    // The codec combos; installedDivX shows the installed DivX codec's name for its row.
    void FillCodecs(wk::ComboBox& video, wk::ComboBox& audio,
                    const profiles::FormatLimitations& limits, bool installedDivX);
    // The current document with its streams; null without one.
    media::Ref<media::IPropertyBag> Document() const;
    // Builds the new stream entries first; only when they all exist are the old replaced. The
    // document goes to the panel; false (and one error line) leaves it as it was.
    bool StoreStreams(media::IPropertyBag* document, media::Object* video, media::Object* audio,
                      int aspect);
    // Writes into the new video entry what it asks of its encoder beyond the format: what the
    // document's old entry asked while the codec stays, and the rate factor of the chosen mode.
    static void ApplyEncoderTuning(media::IPropertyBag& document, media::IPropertyBag& entry,
                                   media::Object* video);
    // Combo helpers: select the position whose item data is value (position 0 when absent).
    static void SelectByData(wk::ComboBox& box, int value);
    static int SelectedData(wk::ComboBox& box, int fallback = 0);
    // Resolution combo: the listed pairs, then the Custom item.
    void FillResolutions(wk::ComboBox& box, const profiles::LimitationEntry* list);
    void SelectResolution(wk::ComboBox& box, int width, int height, int from);
    void FillFramerates(wk::ComboBox& box, const profiles::LimitationEntry* list);
    void FillAspects(wk::ComboBox& box, const profiles::LimitationEntry* list);
    void SetupSize(wk::ComboBox& sizes, CSpinEditEx& width, CSpinEditEx& height);
    bool ResolutionPair(int position, int& width, int& height) const;

    CProfilesPanel* m_pPanel = nullptr;
    profiles::CProfileManager* m_pManager = nullptr;
    int m_nType = -1;
    bool m_bUpdating = false;
    const profiles::LimitationEntry* m_pResolutions = nullptr;
    wk::ComboBox* m_pSizeBox = nullptr;
    CSpinEditEx* m_pWidth = nullptr;
    CSpinEditEx* m_pHeight = nullptr;
};

// The page of every output format but Windows Media and Real Media.
class CAVIProfilesEditor : public CProfilePage {
public:
    CAVIProfilesEditor();
    BOOL OnInitDialog() override;
    void FillLists() override;
    void UpdateSelection() override;
    void ApplySettings(bool codecChanged);
    void ShowEncoderModeControls(int mode);
    void FillPresets(media::IVideoFormat* format);
    void UpdateMTVAudioBitrates();
    const profiles::FormatLimitations& Limitations() const { return m_Limits; }
    // The table rows of the chosen video and audio codecs (item data; -1 when none is chosen).
    int GetVideoCodecRow();
    int GetAudioCodecRow();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnInitialized() override;
    void Apply() override;
    void OnCbnSelchangeVideoCodec();
    void OnCbnSelchangeResolution();
    void OnEnKillfocusWidth();
    void OnEnKillfocusHeight();
    void OnCbnSelchangeFramerate();
    void OnCbnSelchangeEncoderMode();
    void OnCbnSelchangeAudioCodec();
    void OnSettingChanged();
    void OnConfigureVideo();
    void OnConfigureAudio();

private:
    void EnableForVideoCodec(int v);
    void EnableForAudioCodec(int a);
    void FillAudioBitrates(int codec);
    void FillFrequencies(int codec);
    void AdjustSize(CSpinEditEx& edit);
    profiles::FormatLimitations m_Limits;
    std::string m_strFrequencySuffix;
    wk::ComboBox m_cmbVideoCodec, m_cmbPreset, m_cmbResolution, m_cmbMode, m_cmbFramerate,
        m_cmbAspect, m_cmbAudioCodec, m_cmbAudioBitrate, m_cmbFrequency, m_cmbChannels;
    CSpinEditEx m_Width, m_Height, m_Bitrate, m_Quality, m_FileSize;
};

// The Real Media page.
class CRMProfilesEditor : public CProfilePage {
public:
    CRMProfilesEditor();
    BOOL OnInitDialog() override;
    void FillLists() override;
    void UpdateSelection() override;
    void ApplySettings();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnInitialized() override;
    void Apply() override;
    void OnSettingChanged();
    void OnEnKillfocusSize(UINT id);
    void OnCbnSelchangeAudioCodec();

private:
    void FillFlavors(int codec);
    void SetBitrateLabel(int encodingType);
    profiles::FormatLimitations m_Limits;
    std::string m_strBitrateLabel, m_strMaxBitrateLabel;
    wk::ComboBox m_cmbVideoCodec, m_cmbResolution, m_cmbFramerate, m_cmbVideoMode, m_cmbComplexity,
        m_cmbAspect, m_cmbEncoding, m_cmbAudioCodec, m_cmbAudioMode, m_cmbAudioComplexity,
        m_cmbFlavor;
    CSpinEditEx m_Width, m_Height, m_Bitrate, m_Quality;
};

// The Windows Media page: codecs and audio formats from the manager's Windows Media lists.
class CWMProfilesEditor : public CProfilePage {
public:
    CWMProfilesEditor();
    BOOL OnInitDialog() override;
    void FillLists() override;
    void UpdateSelection() override;
    void ApplySettings();
    int FillAudioFormats();

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnInitialized() override;
    void Apply() override;
    void OnSettingChanged();
    void OnEnKillfocusWidth();
    void OnEnKillfocusHeight();
    void OnCbnSelchangeAudioCodec();

private:
    profiles::FormatLimitations m_Limits;
    wk::ComboBox m_cmbVideoCodec, m_cmbResolution, m_cmbAspect, m_cmbFramerate, m_cmbAudioCodec,
        m_cmbAudioFormat;
    CSpinEditEx m_Width, m_Height, m_Bitrate, m_Quality;
};

class CProfilesEditor;

class CProfilesPanel : public wk::Dialog {
public:
    CProfilesPanel();
    ~CProfilesPanel() override;
    BOOL CreatePanel(CProfilesEditor* host);
    BOOL OnInitDialog() override;
    void FillProfiles(bool showPage);
    void UpdateSelection(bool selectInTree);
    media::Ref<media::IPropertyBag> GetProfileConfig() const;
    void SetProfileConfig(media::IPropertyBag* document);
    // The profile whose document the page edits (the current one, else the group's first).
    profiles::ProfileItem* GetEditedProfile() const;
    // After an edit of the profile's streams: a name or description made from what it wrote is
    // made again from what it writes now (boxes and tree follow); typed ones stay.
    void FollowEdit(profiles::ProfileItem& profile, const profiles::MadeTexts& made);

    CProfilePage* GetPage() const { return m_pPage; }
    CAVIProfilesEditor& GetAVIPage() { return m_AVIPage; }
    CRMProfilesEditor& GetRMPage() { return m_RMPage; }
    CWMProfilesEditor& GetWMPage() { return m_WMPage; }
    profiles::CProfileManager* GetManager() const { return m_pManager; }
    wk::TreeCtrl& GetTree() { return m_Tree; }
    wk::ComboBox& GetGroupBox() { return m_cmbGroup; }
    bool IsUpdating() const { return m_bUpdating; }
    // Counted each time a change handler acts (tests check that filling acts on nothing).
    int m_nHandlerActions = 0;

    void OnOK() override;
    void OnCancel() override;
    void OnTvnSelchangedProfiles(wk::NMHDR* nm, LRESULT* result);
    void OnCbnEditchangeFilter();
    void OnCbnSelchangeFilter();
    void OnCbnKillfocusFilter();
    void OnEnChangeName();
    void OnEnChangeDescription();
    void OnBnClickedSaveProfiles();
    // Tells the user what fitting the profiles to the writer changed, once.
    void ReportWriterChanges();
    void OnBnClickedRestoreProfiles();
    void OnBnClickedRestoreDefaults();
    void OnBnClickedAddProfile();
    void OnBnClickedInsertProfile();
    void OnBnClickedDeleteProfile();
    void OnBnClickedMoveUp();
    void OnBnClickedMoveDown();
    void OnBnClickedApplyProfile();

protected:
    WK_DECLARE_MESSAGE_MAP()

private:
    void Move(int step);
    int GroupIndex(const profiles::ProfileGroupItem* group) const;
    // Moves the current profile to the end of target and drops its emptied group.
    void MoveProfileTo(profiles::ProfileGroupItem* target);
    void MergeCurrentGroupInto(profiles::ProfileGroupItem* target);
    CProfilesEditor* m_pHost = nullptr;
    IProfilesEditorOwner* m_pOwner = nullptr;
    profiles::CProfileManager* m_pManager = nullptr;
    bool m_bUpdating = false;
    bool m_bTreeNotify = true;
    wk::TreeCtrl m_Tree;
    wk::ComboBox m_cmbGroup;
    CXTPButtonEx m_btnUp, m_btnDown, m_btnApply;
    std::optional<gfx::Font> m_ApplyFont;
    CProfilePage* m_pPage = nullptr;
    CAVIProfilesEditor m_AVIPage;
    CWMProfilesEditor m_WMPage;
    CRMProfilesEditor m_RMPage;
};

class CProfilesEditor : public wk::Dialog {
public:
    explicit CProfilesEditor(wk::Wnd* parent = nullptr);
    ~CProfilesEditor() override;
    BOOL OnInitDialog() override;
    void OnCancel() override { OnBnClickedCancel(); }
    void OnOK() override {}
    void OnBnClickedCancel();
    CProfilesPanel& GetPanel() { return m_Panel; }

    IProfilesEditorOwner* m_pOwner = nullptr;
    profiles::CProfileManager* m_pProfileManager = nullptr;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnDestroy();

private:
    CProfilesPanel m_Panel;
};

} // namespace qc::ui
