#pragma once
// The voice recorder's "Profiles editor": the profiles of the recorder format chosen on the
// options page, with their name and description, the commands that add, copy, delete, move, save
// and restore them, and below them the audio editor of the selected profile (codec, bit rate,
// sample rate, channels) or, for WMA, the Windows Media editor (codec and format). Every change
// is written into the manager's profile at once; only "Save profiles" writes the profile file.

#include <array>
#include <cstdint>
#include <vector>

#include "media/profiles/PirrotProfileManager.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {

constexpr UINT IDD_WMAUDIO_PROFILE_EDITOR = 299, IDD_PIRROT_PROFILES_PANEL = 300,
               IDD_PIRROT_PROFILES_EDITOR = 301, IDD_AUDIO_PROFILE_EDITOR = 302;
constexpr UINT IDC_PR_LIST = 1138, IDC_PR_UP = 1139, IDC_PR_DOWN = 1140, IDC_PR_NAME = 1142,
               IDC_PR_DESCRIPTION = 1143, IDC_PR_COUNT = 1144, IDC_PR_ADD = 1145,
               IDC_PR_INSERT = 1149, IDC_PR_DELETE = 1146, IDC_PR_SAVE = 1147,
               IDC_PR_RESTORE = 1148, IDC_PR_APPLY = 1150, IDC_PR_LINE = 2418;
constexpr UINT IDC_AE_GROUP = 35666, IDC_AE_CODEC = 1151, IDC_AE_BITRATE = 1152,
               IDC_AE_FREQUENCY = 1153, IDC_AE_CHANNELS = 1154, IDC_AE_CONFIGURE = 1136,
               IDC_WME_FORMAT = 1055;

// The AudioCodecTable rows each recorder format offers, in their order (none for WMA).
const std::vector<int>& RecorderFormatCodecs(int format);
// The AudioBitrateTable, FrequencyTable and ChannelsTable rows a codec row offers.
struct AudioCodecCapability {
    std::vector<int> bitrates, frequencies, channels;
};
const AudioCodecCapability& AudioCodecCapabilities(int codecRow);
// The audio format a codec row starts with when the user picks it (null when it cannot be made).
media::Ref<media::IAudioFormat> CreateDefaultAudioFormat(int codecRow);

class CPirrotProfilesPanel;

class CAudioProfilesEditor : public wk::Dialog {
public:
    CAudioProfilesEditor();
    BOOL Create(CPirrotProfilesPanel* panel, profiles::CPirrotProfileManager* manager);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void FillCodecs();
    void FillLists();
    void UpdateSelection();
    // The codec row of a profile's audio format: 0 for a format of an unknown kind.
    static int GetCodecRow(media::IPropertyBag* profile);

    void OnCbnSelchangeComboAudiocodecs();
    void OnBitrateChanged();
    void OnFrequencyChanged();
    void OnChannelsChanged();
    void OnConfigure();

protected:
    WK_DECLARE_MESSAGE_MAP()

private:
    // One of the three value boxes changed: the list, the box and the format's value.
    void OnValueChanged(int which);
    int CurrentRow();
    CPirrotProfilesPanel* m_pPanel = nullptr;
    profiles::CPirrotProfileManager* m_pManager = nullptr;
    std::string m_strFrequencySuffix;
    int m_nListsRow = -1; // the codec row the three value boxes were filled for
    wk::ComboBox m_cmbCodec, m_cmbBitrate, m_cmbFrequency, m_cmbChannels;
};

class CWMAudioProfilesEditor : public wk::Dialog {
public:
    CWMAudioProfilesEditor();
    BOOL Create(CPirrotProfilesPanel* panel, profiles::CPirrotProfileManager* manager);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void FillCodecs();
    void FillFormats();
    void UpdateSelection();
    void OnCodecChanged();
    void OnFormatChanged();

protected:
    WK_DECLARE_MESSAGE_MAP()

private:
    // Replaces the profile's audio stream by a copy of the format (and its video streams too when
    // asked); stores the profile.
    void ReplaceStream(media::IPropertyBag* profile, media::IAudioFormat* format, bool video);
    CPirrotProfilesPanel* m_pPanel = nullptr;
    profiles::CPirrotProfileManager* m_pManager = nullptr;
    wk::ComboBox m_cmbCodec, m_cmbFormat;
    bool m_bUpdating = false;
};

class CPirrotProfilesEditor;

class CPirrotProfilesPanel : public wk::Dialog {
public:
    CPirrotProfilesPanel();
    BOOL Create(CPirrotProfilesEditor* parent, profiles::CPirrotProfileManager* manager);
    BOOL OnInitDialog() override;
    void FillProfiles(bool withEditor);
    void UpdateSelection();
    void OnOK() override { OnBnClickedApply(); }
    void OnCancel() override;

    void OnBnClickedAdd();
    void OnBnClickedInsert();
    void OnBnClickedDelete();
    void OnBnClickedUp();
    void OnBnClickedDown();
    void OnBnClickedSave();
    void OnBnClickedRestore();
    void OnBnClickedApply();
    void OnLbnSelchangeList();
    void OnEnChangeText();

    CAudioProfilesEditor& GetAudioEditor() { return m_AudioEditor; }
    CWMAudioProfilesEditor& GetWMEditor() { return m_WMEditor; }
    wk::ListBox& GetList() { return m_List; }
    bool IsUpdating() const { return m_bUpdating; }

protected:
    WK_DECLARE_MESSAGE_MAP()

private:
    CPirrotProfilesEditor* m_pHost = nullptr;
    profiles::CPirrotProfileManager* m_pManager = nullptr;
    bool m_bUpdating = false;
    wk::ListBox m_List;
    CXTPButtonEx m_btnUp, m_btnDown, m_btnApply;
    CThemedFrame<CAudioProfilesEditor> m_AudioEditor;
    CThemedFrame<CWMAudioProfilesEditor> m_WMEditor;
};

class CPirrotProfilesEditor : public wk::Dialog {
public:
    explicit CPirrotProfilesEditor(wk::Wnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override { EndDialog(wk::IDOK); }
    void OnCancel() override { EndDialog(wk::IDCANCEL); }
    CPirrotProfilesPanel& GetPanel() { return m_Panel; }

    profiles::CPirrotProfileManager* m_pManager = nullptr;

private:
    CThemedFrame<CPirrotProfilesPanel> m_Panel;
};

} // namespace qc::ui
