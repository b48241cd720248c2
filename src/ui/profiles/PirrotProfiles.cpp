/*
 * Runs the dialog in which a recorder's profiles are listed, edited, reordered, saved and chosen.
 * CPirrotProfilesEditor fills its client area with one CPirrotProfilesPanel, which holds two audio
 * editors and shows the Windows Media one for format 1 and the general one otherwise. They share
 * one CPirrotProfileManager: a handler takes the current profile with index -1, changes it and
 * hands it back with SetProfile. Lists must be filled before UpdateSelection picks entries in
 * them, since it works with positions. Updating flags are up during a refresh so that the handlers
 * do not take it for user input.
 */
#include "ui/profiles/PirrotProfiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/convert/StreamInfo.h"
#include "media/profiles/ValueTables.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/FormatSettings.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"
#include "ui/controls/DialogKit.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

using namespace profiles;

namespace {

// A drop-down list takes no typed text, so the handlers can work from the selected position alone
// and need no parsing.
constexpr DWORD kList = wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP;
constexpr const char* kAudioStreamInfo = "AudioStreamInfo";
constexpr const char* kVideoStreamInfo = "VideoStreamInfo";

wk::DialogItem Combo(UINT id, RECT r) {
    return dlg::Item(id, wk::kComboBoxClass, r, kList);
}

// Holds no controls of its own; the panel has the same 300 x 266 size and is moved over the client
// area in OnInitDialog.
wk::DialogTemplate EditorTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{300, 266};
    t.caption = "Profiles editor";
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
    return t;
}

// The area under IDC_PR_LINE stays free for the audio editors. The line ends at 185, which leaves
// 266 - 185 = 81 units, enough for the taller editor of 74.
wk::DialogTemplate PanelTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{300, 266};
    t.style = wk::WS_CHILD;
    t.items = {
        dlg::Label(1200, "Profiles:", RECT{6, 6, 80, 16}),
        dlg::Item(IDC_PR_LIST, wk::kListBoxClass, RECT{6, 18, 268, 88},
                  wk::WS_VSCROLL | wk::WS_BORDER | wk::WS_TABSTOP),
        dlg::Button(IDC_PR_UP, "Move up", RECT{272, 18, 294, 36}),
        dlg::Button(IDC_PR_DOWN, "Move down", RECT{272, 40, 294, 58}),
        dlg::Label(1201, "Profile name:", RECT{6, 96, 70, 106}),
        dlg::EditBox(IDC_PR_NAME, RECT{72, 94, 294, 107}),
        dlg::Label(1202, "Description:", RECT{6, 112, 70, 122}),
        dlg::EditBox(IDC_PR_DESCRIPTION, RECT{72, 110, 294, 123}),
        dlg::Label(1203, "Profiles count:", RECT{6, 128, 70, 138}),
        dlg::EditBox(IDC_PR_COUNT, RECT{72, 126, 130, 139}, wk::ES_READONLY),
        dlg::Button(IDC_PR_ADD, "Add profile", RECT{6, 146, 78, 160}),
        dlg::Button(IDC_PR_INSERT, "Insert profile", RECT{82, 146, 154, 160}),
        dlg::Button(IDC_PR_DELETE, "Delete profile", RECT{158, 146, 230, 160}),
        dlg::Button(IDC_PR_SAVE, "Save profiles", RECT{6, 164, 78, 178}),
        dlg::Button(IDC_PR_RESTORE, "Restore profiles", RECT{82, 164, 154, 178}),
        dlg::Button(IDC_PR_APPLY, "Apply profile", RECT{214, 164, 294, 178}, wk::BS_DEFPUSHBUTTON),
        dlg::Label(IDC_PR_LINE, "", RECT{6, 184, 294, 185}),
    };
    return t;
}

wk::DialogTemplate AudioTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{300, 74};
    t.style = wk::WS_CHILD;
    t.items = {
        dlg::Group(IDC_AE_GROUP, "Audio settings", RECT{6, 2, 294, 70}),
        dlg::Label(1200, "Audio codec:", RECT{12, 16, 70, 26}),
        Combo(IDC_AE_CODEC, RECT{72, 14, 200, 26}),
        dlg::Button(IDC_AE_CONFIGURE, "Configure...", RECT{206, 13, 288, 27}),
        dlg::Label(1201, "Audio bitrate:", RECT{12, 34, 70, 44}),
        Combo(IDC_AE_BITRATE, RECT{72, 32, 140, 44}),
        dlg::Label(1202, "Frequency:", RECT{150, 34, 196, 44}),
        Combo(IDC_AE_FREQUENCY, RECT{200, 32, 288, 44}),
        dlg::Label(1203, "Channels:", RECT{12, 52, 70, 62}),
        Combo(IDC_AE_CHANNELS, RECT{72, 50, 140, 62}),
    };
    return t;
}

// Reuses the group and codec ids of AudioTemplate. They do not clash because each editor is a
// dialog window of its own and looks its controls up among its own children.
wk::DialogTemplate WMTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{300, 56};
    t.style = wk::WS_CHILD;
    t.items = {
        dlg::Group(IDC_AE_GROUP, "Audio settings", RECT{6, 2, 294, 52}),
        dlg::Label(1200, "Audio codec:", RECT{12, 16, 70, 26}),
        Combo(IDC_AE_CODEC, RECT{72, 14, 288, 26}),
        dlg::Label(1201, "Audio format:", RECT{12, 34, 70, 44}),
        Combo(IDC_WME_FORMAT, RECT{72, 32, 288, 44}),
    };
    return t;
}

std::string Position(int position, int total) {
    // Two 32-bit numbers take at most 11 characters each, so with the slash and the closing zero
    // 24 bytes are enough.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d", position, total);
    return buf;
}

// Gives an empty reference for a null profile, so callers can pass the result of GetProfile
// unchecked and test just the format.
media::Ref<media::IAudioFormat> AudioOf(media::IPropertyBag* profile) {
    return profile ? GetAudioStreamFormat(profile, 0, 1) : media::Ref<media::IAudioFormat>();
}

// Puts the format as the profile's only audio stream.
bool PutAudioStream(media::IPropertyBag* profile, media::IAudioFormat* format) {
    // Only adds the new stream. Callers must Remove the old kAudioStreamInfo child first, as the
    // codec handler and ReplaceStream do, or the old one is not taken out here.
    media::Ref<media::IPropertyBag> stream;
    const media::Result r = media::create(media::CLSID_PropertyDocument, stream);
    if (FAILED(r)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(r));
        return false;
    }
    // The format object itself goes into the stream's properties, not a copy made here;
    // ReplaceStream therefore clones catalogue formats before calling.
    stream->Put(media::keys::AVFormat, 0,
                media::Value(media::Ref<media::Object>(static_cast<media::Object*>(format))));
    profile->SetChild(kAudioStreamInfo, -1, stream.Get(), media::kChildElement);
    return true;
}

// The result doubles as a combo box position, because the boxes are filled in the order of these
// lists. -1 means the value is not offered.
int IndexOf(const std::vector<int>& list, int value) {
    auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : int(it - list.begin());
}

} // namespace

// ---- Tables

const std::vector<int>& RecorderFormatCodecs(int format) {
    static const std::vector<int> table[kRecorderFormatCount] = {
        {2},                     // MP3
        {},                      // WMA: the Windows Media editor
        {3},                     // AAC
        {3, 2, 24, 8, 7, 10, 9}, // M4A
        {5, 4, 8, 7, 11, 1},     // WAV
        {8, 7, 22},              // AIFF
        {13},                    // OGG
        {10, 9},                 // AMR
        {8, 7, 22},              // AU
    };
    // A format out of range gets this empty list, so callers can loop over the result or search it
    // without a check. Both tables are static, which keeps the returned reference valid.
    static const std::vector<int> none;
    return format >= 0 && format < kRecorderFormatCount ? table[format] : none;
}

// Tells which bitrates, frequencies and channel counts a codec row offers, again as table rows and
// not as values. An empty list makes FillLists disable that box. Row 9, for example, has eight
// bitrates but a single frequency and a single channel entry, so the bitrate is its one real
// choice.
const AudioCodecCapability& AudioCodecCapabilities(int row) {
    // These two lists must stand before the capability objects, whose initializers read them.
    static const std::vector<int> rates = {8, 7, 6, 5, 4, 3, 2, 1}; // 48000 ... 8000
    static const std::vector<int> stereoMono = {2, 1};
    static const AudioCodecCapability nothing;
    static const AudioCodecCapability plain{{}, rates, stereoMono};
    static const AudioCodecCapability mp3{{14, 13, 12, 11, 10, 9, 8, 7, 6, 5}, rates, stereoMono};
    static const AudioCodecCapability aac{
        {13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 2, 0}, rates, stereoMono};
    static const AudioCodecCapability vorbis{
        {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 2, 0}, rates, stereoMono};
    static const AudioCodecCapability amrNb{{27, 26, 25, 24, 23, 22, 21, 20}, {1}, {1}};
    static const AudioCodecCapability amrWb{{36, 35, 34, 33, 32, 31, 30, 29, 28}, {3}, {1}};
    static const AudioCodecCapability gsm{{}, {1}, {1}};
    switch (row) {
    case 1:
    case 4:
    case 5:
    case 7:
    case 8:
    case 22:
    case 24:
        return plain;
    case 2:
        return mp3;
    case 3:
        return aac;
    case 13:
        return vorbis;
    case 9:
        return amrNb;
    case 10:
        return amrWb;
    case 11:
        return gsm;
    default:
        return nothing;
    }
}

// Makes the format a profile gets when the user picks another codec. The result is empty if
// creation fails, and a row without an entry in the settings below keeps the new object's
// defaults.
media::Ref<media::IAudioFormat> CreateDefaultAudioFormat(int row) {
    // Rows 2 and 3 need their own encoder classes: GetCodecRow recognises these two by the kind of
    // the object, and the other rows by codec id on a generic format.
    GUID clsid = media::CLSID_AudioFormat;
    if (row == 2)
        clsid = media::CLSID_Mp3EncoderFormat;
    else if (row == 3)
        clsid = media::CLSID_AacEncoderFormat;
    media::Ref<media::IAudioFormat> format;
    const media::Result r = media::create(clsid, format);
    if (FAILED(r) || !format) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(r));
        return {};
    }
    // A zero in rate, channels or bitrate means that the created object's own default stays. Row 9
    // sets 8000 Hz, one channel and 12000 bits per second, while row 2 sets just the codec and
    // 128000.
    struct Setting {
        int row;
        std::int32_t codec, rate, channels, bitrate;
    };
    static const Setting settings[] = {
        {2, 0x15001, 0, 0, 128000},   {3, 0x15002, 0, 0, 128000},     {4, 0x11006, 0, 0, 0},
        {5, 0x11001, 0, 0, 0},        {7, 0x10007, 0, 0, 0},          {8, 0x10006, 0, 0, 0},
        {9, 0x12000, 8000, 1, 12000}, {10, 0x12001, 16000, 1, 24000}, {11, 0x15021, 8000, 1, 13000},
        {13, 0x15006, 0, 0, 128000},  {22, 0x10001, 0, 0, 0},         {24, 0x1500F, 0, 0, 0}};
    for (const Setting& s : settings)
        if (s.row == row) {
            // The info is changed in a local variable and takes effect with SetInfo below, so
            // fields not named in the table keep their values.
            media::AudioFormatInfo info = format->GetInfo();
            info.codecId = s.codec;
            if (s.rate)
                info.sampleRate = s.rate;
            if (s.channels) {
                info.channels = s.channels;
                // The speaker mask has to follow the channel count, or the two would contradict
                // each other in one format.
                info.channelMask = media::DefaultChannelMask(s.channels);
            }
            if (s.bitrate)
                info.bitrate = s.bitrate;
            format->SetInfo(info);
        }
    return format;
}

// ---- The audio editor

WK_BEGIN_MESSAGE_MAP(CAudioProfilesEditor, wk::Dialog)
WK_ON_CBN_SELCHANGE(IDC_AE_CODEC, OnCbnSelchangeComboAudiocodecs)
WK_ON_CBN_SELCHANGE(IDC_AE_BITRATE, OnBitrateChanged)
WK_ON_CBN_SELCHANGE(IDC_AE_FREQUENCY, OnFrequencyChanged)
WK_ON_CBN_SELCHANGE(IDC_AE_CHANNELS, OnChannelsChanged)
WK_ON_BN_CLICKED(IDC_AE_CONFIGURE, OnConfigure)
WK_END_MESSAGE_MAP()

CAudioProfilesEditor::CAudioProfilesEditor() : wk::Dialog(IDD_AUDIO_PROFILE_EDITOR) {
    // The template has to be registered under its id before Create asks for that id, hence in the
    // constructor.
    dlg::EnsureTemplate(IDD_AUDIO_PROFILE_EDITOR, AudioTemplate);
}

BOOL CAudioProfilesEditor::Create(CPirrotProfilesPanel* panel, CPirrotProfileManager* manager) {
    // Both pointers are stored before the window is made, so they are already set for messages
    // that arrive during creation. They are borrowed and not deleted here.
    m_pPanel = panel;
    m_pManager = manager;
    return wk::Dialog::Create(IDD_AUDIO_PROFILE_EDITOR, panel);
}

BOOL CAudioProfilesEditor::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // Loaded once and kept, since FillLists adds it to each frequency. The leading space belongs
    // to the suffix, so the table names need none.
    m_strFrequencySuffix = " " + dlg::Str(20037, "Hz");
    // The boxes are only bound here. They stay empty until the panel calls FillCodecs, when the
    // recorder format is known.
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, IDC_AE_CODEC, m_cmbCodec);
    wk::DDX_Control(&dx, IDC_AE_BITRATE, m_cmbBitrate);
    wk::DDX_Control(&dx, IDC_AE_FREQUENCY, m_cmbFrequency);
    wk::DDX_Control(&dx, IDC_AE_CHANNELS, m_cmbChannels);
    return TRUE;
}

// Passes a cancel up to the panel, which passes it to the host, so that the whole dialog closes
// and not this child alone.
void CAudioProfilesEditor::OnCancel() {
    if (m_pPanel)
        m_pPanel->OnCancel();
}

// Finds the AudioCodecTable row of the profile's audio. 0 stands for no audio or an unlisted kind
// of format and has empty capability lists; 1 is the answer for a generic format whose codec id is
// not in the table.
int CAudioProfilesEditor::GetCodecRow(media::IPropertyBag* profile) {
    media::Ref<media::IAudioFormat> format = AudioOf(profile);
    if (!format)
        return 0;
    switch (format->GetKind()) {
    case media::kAudioFormatGeneric: {
        const std::int32_t codec = format->GetInfo().codecId;
        // The first row with the id wins, so the order of AudioCodecTable matters if two rows
        // share one id.
        for (std::size_t i = 0; i < AudioCodecTable.size(); ++i)
            if (AudioCodecTable[i].codecId == codec)
                return int(i);
        return 1;
    }
    case media::kAudioFormatMp3Encoder:
        return 2;
    case media::kAudioFormatAacEncoder:
        return 3;
    default:
        return 0;
    }
}

int CAudioProfilesEditor::CurrentRow() {
    return m_pManager ? GetCodecRow(m_pManager->GetProfile(-1).Get()) : 0;
}

// Needed when the recorder format changes, as the codec choice depends on it. It selects nothing;
// UpdateSelection has to follow.
void CAudioProfilesEditor::FillCodecs() {
    m_cmbCodec.ResetContent();
    if (m_pManager)
        for (int row : RecorderFormatCodecs(m_pManager->GetFormat()))
            m_cmbCodec.AddString(AudioCodecTable[std::size_t(row)].name);
    FillLists();
}

void CAudioProfilesEditor::FillLists() {
    m_cmbBitrate.ResetContent();
    m_cmbFrequency.ResetContent();
    m_cmbChannels.ResetContent();
    // Remembers the codec row the three lists were built for. UpdateSelection compares it with the
    // profile's row and rebuilds the lists only when they differ.
    m_nListsRow = CurrentRow();
    const AudioCodecCapability& caps = AudioCodecCapabilities(m_nListsRow);
    m_cmbBitrate.EnableWindow(!caps.bitrates.empty());
    m_cmbFrequency.EnableWindow(!caps.frequencies.empty());
    m_cmbChannels.EnableWindow(!caps.channels.empty());
    const std::string kbps = dlg::Str(20035, "kbps");
    // Entries are added in capability order, so position i in a box stands for element i of its
    // list. UpdateSelection and OnValueChanged rely on this; sorting a box would break both.
    for (int r : caps.bitrates)
        m_cmbBitrate.AddString(std::string(AudioBitrateTable[std::size_t(r)].name) + kbps);
    for (int r : caps.frequencies)
        m_cmbFrequency.AddString(FrequencyTable[std::size_t(r)].name + m_strFrequencySuffix);
    for (int r : caps.channels)
        m_cmbChannels.AddString(ChannelsTable[std::size_t(r)].name);
}

// Brings the boxes in line with the current profile and changes nothing in it. A value that
// matches no entry leaves its box as it is.
void CAudioProfilesEditor::UpdateSelection() {
    if (!m_pManager)
        return;
    media::Ref<media::IPropertyBag> profile = m_pManager->GetProfile(-1);
    const int row = GetCodecRow(profile.Get());
    // Another profile of the list may have another codec: its own lists first.
    if (row != m_nListsRow)
        FillLists();
    // The codec may be missing from this recorder format's list; the box then keeps its selection.
    const int at = IndexOf(RecorderFormatCodecs(m_pManager->GetFormat()), row);
    if (at >= 0)
        m_cmbCodec.SetCurSel(at);
    media::Ref<media::IAudioFormat> format = AudioOf(profile.Get());
    if (!format)
        return;
    const media::AudioFormatInfo info = format->GetInfo();
    const AudioCodecCapability& caps = AudioCodecCapabilities(row);
    // Bitrates are compared in whole kilobits: 128000 / 1000 gives 128 and finds the entry with
    // 128. The remainder is dropped, so 128500 would show the same entry.
    for (std::size_t i = 0; i < caps.bitrates.size(); ++i)
        if (AudioBitrateTable[std::size_t(caps.bitrates[i])].kilobits == info.bitrate / 1000) {
            m_cmbBitrate.SetCurSel(int(i));
            break;
        }
    for (std::size_t i = 0; i < caps.frequencies.size(); ++i)
        if (FrequencyTable[std::size_t(caps.frequencies[i])].hertz == info.sampleRate) {
            m_cmbFrequency.SetCurSel(int(i));
            break;
        }
    for (std::size_t i = 0; i < caps.channels.size(); ++i)
        if (ChannelsTable[std::size_t(caps.channels[i])].channels == info.channels) {
            m_cmbChannels.SetCurSel(int(i));
            break;
        }
}

// Replaces the profile's audio stream by a default one of the chosen codec, so bitrate, frequency
// and channels set for the former codec are not carried over.
void CAudioProfilesEditor::OnCbnSelchangeComboAudiocodecs() {
    if (!m_pManager || (m_pPanel && m_pPanel->IsUpdating()))
        return;
    media::Ref<media::IPropertyBag> profile = m_pManager->GetProfile(-1);
    if (!profile)
        return;
    const std::vector<int>& codecs = RecorderFormatCodecs(m_pManager->GetFormat());
    const int selected = m_cmbCodec.GetCurSel();
    // Compares the chosen position with that of the codec in use. With the M4A list, a profile of
    // row 2 is at position 1: choosing position 1 again does nothing, and position 0 switches to
    // row 3. A codec outside the list gives -1 and is left alone.
    const int at = IndexOf(codecs, GetCodecRow(profile.Get()));
    if (at < 0 || at == selected || selected < 0 || selected >= int(codecs.size()))
        return;
    profile->Remove(kAudioStreamInfo, -1);
    if (media::Ref<media::IAudioFormat> format =
            CreateDefaultAudioFormat(codecs[std::size_t(selected)]))
        PutAudioStream(profile.Get(), format.Get());
    // Must come before FillLists, which asks the manager for the current profile to learn the
    // codec whose lists it should show.
    m_pManager->SetProfile(profile.Get(), -1);
    FillLists();
    UpdateSelection();
}

// Common handler of the three value boxes: 0 is the bitrate, 1 the frequency and 2 the channels.
// The same number picks the list, the box and the field, so the three choices below must agree.
void CAudioProfilesEditor::OnValueChanged(int which) {
    if (!m_pManager || (m_pPanel && m_pPanel->IsUpdating()))
        return;
    media::Ref<media::IPropertyBag> profile = m_pManager->GetProfile(-1);
    media::Ref<media::IAudioFormat> format = AudioOf(profile.Get());
    if (!format)
        return;
    const AudioCodecCapability& caps = AudioCodecCapabilities(GetCodecRow(profile.Get()));
    media::AudioFormatInfo info = format->GetInfo();
    const std::vector<int>& list = which == 0   ? caps.bitrates
                                   : which == 1 ? caps.frequencies
                                                : caps.channels;
    wk::ComboBox& box = which == 0 ? m_cmbBitrate : which == 1 ? m_cmbFrequency : m_cmbChannels;
    auto value = [&](int r) {
        return which == 0   ? AudioBitrateTable[std::size_t(r)].kilobits
               : which == 1 ? FrequencyTable[std::size_t(r)].hertz
                            : ChannelsTable[std::size_t(r)].channels;
    };
    // Brought to the unit of the table, kilobits for the bitrate, so that it can be compared with
    // value().
    const int current = which == 0   ? info.bitrate / 1000
                        : which == 1 ? info.sampleRate
                                     : info.channels;
    // Stays -1 when the current value is not among the entries. Otherwise choosing the entry
    // already in use returns below, and the format keeps its exact number, for instance 128500
    // shown as 128.
    int at = -1;
    for (std::size_t i = 0; i < list.size() && at < 0; ++i)
        if (value(list[i]) == current)
            at = int(i);
    // A value outside the list (the format object's own default) takes the chosen entry too.
    const int selected = box.GetCurSel();
    if (at == selected || selected < 0 || selected >= int(list.size()))
        return;
    const int v = value(list[std::size_t(selected)]);
    // The table holds kilobits and the format bits per second, so choosing 128 stores 128000.
    if (which == 0) {
        info.bitrate = v * 1000;
    } else if (which == 1) {
        info.sampleRate = v;
    } else {
        info.channels = v;
        // Kept in step with the channel count, as in CreateDefaultAudioFormat.
        info.channelMask = media::DefaultChannelMask(v);
    }
    format->SetInfo(info);
    m_pManager->SetProfile(profile.Get(), -1);
}

void CAudioProfilesEditor::OnBitrateChanged() {
    OnValueChanged(0);
}
void CAudioProfilesEditor::OnFrequencyChanged() {
    OnValueChanged(1);
}
void CAudioProfilesEditor::OnChannelsChanged() {
    OnValueChanged(2);
}

// Opens the settings dialog for the codec selected in the box, if its row is among those listed
// below. The profile is stored only when the dialog reports acceptance.
void CAudioProfilesEditor::OnConfigure() {
    if (!m_pManager)
        return;
    const std::vector<int>& codecs = RecorderFormatCodecs(m_pManager->GetFormat());
    const int sel = m_cmbCodec.GetCurSel();
    // No selection or one past the list becomes -1, which is not among the configurable rows and
    // so ends the call.
    const int row = sel >= 0 && sel < int(codecs.size()) ? codecs[std::size_t(sel)] : -1;
    const int configurable[] = {2, 3, 4, 9, 10, 11, 13, 24};
    if (std::find(std::begin(configurable), std::end(configurable), row) == std::end(configurable))
        return;
    if (media::IProfileConfig* config = GetProfileConfig()) {
        media::Ref<media::IPropertyBag> profile = m_pManager->GetProfile(-1);
        if (media::Ref<media::IAudioFormat> format = AudioOf(profile.Get())) {
            std::int32_t accepted = 0;
            config->ShowSettingsDialog(format.Get(), 0, static_cast<wk::Wnd*>(this), &accepted);
            if (accepted == 1)
                m_pManager->SetProfile(profile.Get(), -1);
        }
    }
    // The dialog may have changed the bitrate or other values, so the boxes are read again from
    // the profile.
    UpdateSelection();
}

// ---- The Windows Media editor

WK_BEGIN_MESSAGE_MAP(CWMAudioProfilesEditor, wk::Dialog)
WK_ON_CBN_SELCHANGE(IDC_AE_CODEC, OnCodecChanged)
WK_ON_CBN_SELCHANGE(IDC_WME_FORMAT, OnFormatChanged)
WK_END_MESSAGE_MAP()

CWMAudioProfilesEditor::CWMAudioProfilesEditor() : wk::Dialog(IDD_WMAUDIO_PROFILE_EDITOR) {
    dlg::EnsureTemplate(IDD_WMAUDIO_PROFILE_EDITOR, WMTemplate);
}

BOOL CWMAudioProfilesEditor::Create(CPirrotProfilesPanel* panel, CPirrotProfileManager* manager) {
    m_pPanel = panel;
    m_pManager = manager;
    return wk::Dialog::Create(IDD_WMAUDIO_PROFILE_EDITOR, panel);
}

BOOL CWMAudioProfilesEditor::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, IDC_AE_CODEC, m_cmbCodec);
    wk::DDX_Control(&dx, IDC_WME_FORMAT, m_cmbFormat);
    return TRUE;
}

void CWMAudioProfilesEditor::OnCancel() {
    if (m_pPanel)
        m_pPanel->OnCancel();
}

// The codecs come from the manager's m_WMAudioCodecs and not from RecorderFormatCodecs, whose list
// for this format is empty. A box position is therefore an index into that vector.
void CWMAudioProfilesEditor::FillCodecs() {
    dlg::Busy busy(m_bUpdating);
    m_cmbCodec.ResetContent();
    if (m_pManager)
        for (const WMAudioCodec& codec : m_pManager->m_WMAudioCodecs)
            m_cmbCodec.AddString(codec.name);
    FillFormats();
}

// Lists the formats of the codec the profile uses, not of the one selected in the codec box. After
// a codec change the profile must therefore be replaced first.
void CWMAudioProfilesEditor::FillFormats() {
    m_cmbFormat.ResetContent();
    if (!m_pManager)
        return;
    media::Ref<media::IAudioFormat> format = AudioOf(m_pManager->GetProfile(-1).Get());
    if (!format)
        return;
    // Codecs are matched by the format's codecTag here, whereas the general editor goes by
    // codecId.
    const std::uint32_t tag = format->GetInfo().codecTag;
    for (const WMAudioCodec& codec : m_pManager->m_WMAudioCodecs)
        if (std::uint32_t(codec.codecId) == tag) {
            for (const WMAudioFormat& f : codec.formats)
                m_cmbFormat.AddString(f.description);
            break;
        }
}

// Makes the given catalogue format the profile's audio and stores the profile. With video set it
// also removes the video stream; only OnFormatChanged asks for that.
void CWMAudioProfilesEditor::ReplaceStream(media::IPropertyBag* profile,
                                           media::IAudioFormat* format, bool video) {
    // A clone goes into the profile, so that later edits there do not reach the entry in
    // m_WMAudioCodecs. If no clone results, the profile keeps its old stream.
    media::Ref<media::IAudioFormat> copy =
        media::Query<media::IAudioFormat>(media::CloneFormat(static_cast<media::Object*>(format)));
    if (!copy)
        return;
    if (video)
        profile->Remove(kVideoStreamInfo, -1);
    profile->Remove(kAudioStreamInfo, -1);
    PutAudioStream(profile, copy.Get());
    m_pManager->SetProfile(profile, -1);
}

// Selects codec and format of the current profile. Unlike its counterpart in the general editor it
// can also change the profile: if no catalogue format matches, the first one of the codec is
// stored.
void CWMAudioProfilesEditor::UpdateSelection() {
    if (!m_pManager)
        return;
    dlg::Busy busy(m_bUpdating);
    media::Ref<media::IPropertyBag> profile = m_pManager->GetProfile(-1);
    media::Ref<media::IAudioFormat> format = AudioOf(profile.Get());
    if (!profile)
        return;
    media::AudioFormatInfo info = format ? format->GetInfo() : media::AudioFormatInfo{};
    const auto& codecs = m_pManager->m_WMAudioCodecs;
    // Falls back to the first codec when no tag matches. Since the vector may be empty, c is
    // checked again before it is used as an index.
    int c = 0;
    for (std::size_t i = 0; i < codecs.size(); ++i)
        if (std::uint32_t(codecs[i].codecId) == info.codecTag) {
            c = int(i);
            break;
        }
    int k = -1;
    // The same extra-byte count and the same 18 + extra bytes.
    auto extra = [](const media::Bytes& w) {
        return w.size() >= 18 ? int(w[16] | w[17] << 8) : -1;
    };
    if (c < int(codecs.size()) && format) {
        const int n = extra(info.waveFormat);
        for (std::size_t i = 0; i < codecs[std::size_t(c)].formats.size() && k < 0; ++i) {
            const auto& f = codecs[std::size_t(c)].formats[i].format;
            if (!f || n < 0)
                continue;
            const media::Bytes w = f->GetInfo().waveFormat;
            // Both blocks must be checked to hold len bytes before memcmp reads them; the order of
            // the conditions below ensures that.
            const std::size_t len = 18 + std::size_t(n);
            if (extra(w) == n && w.size() >= len && info.waveFormat.size() >= len &&
                std::memcmp(w.data(), info.waveFormat.data(), len) == 0)
                k = int(i);
        }
    }
    // The box still shows another codec, so the format list belongs to that one and is rebuilt
    // before a position in it is selected.
    if (m_cmbCodec.GetCurSel() != c)
        FillFormats();
    m_cmbCodec.SetCurSel(c);
    m_cmbFormat.SetCurSel(k < 0 ? 0 : k);
    // The box now shows the first format, so the profile is given that format too; otherwise
    // screen and profile would differ. FillFormats empties the list again, which is why the
    // selection is set once more.
    if (k < 0 && !codecs.empty() && !codecs[std::size_t(c)].formats.empty()) {
        ReplaceStream(profile.Get(), codecs[std::size_t(c)].formats[0].format.Get(), false);
        FillFormats();
        m_cmbFormat.SetCurSel(0);
    }
}

// Moves the profile to the chosen codec, preferring its 128 kbps, 44100 Hz stereo format and
// taking the codec's first one if there is none.
void CWMAudioProfilesEditor::OnCodecChanged() {
    if (m_bUpdating || !m_pManager || (m_pPanel && m_pPanel->IsUpdating()))
        return;
    const int c = m_cmbCodec.GetCurSel();
    const auto& codecs = m_pManager->m_WMAudioCodecs;
    media::Ref<media::IPropertyBag> profile = m_pManager->GetProfile(-1);
    if (!profile || c < 0 || c >= int(codecs.size()) || codecs[std::size_t(c)].formats.empty())
        return;
    const auto& formats = codecs[std::size_t(c)].formats;
    const WMAudioFormat* chosen = &formats[0];
    for (const WMAudioFormat& f : formats)
        if (f.format) {
            const auto i = f.format->GetInfo();
            // Dividing first allows for bitrates that are not round: 128016 / 1000 is 128 and
            // still counts.
            if (i.bitrate / 1000 == 128 && i.sampleRate == 44100 && i.channels == 2) {
                chosen = &f;
                break;
            }
        }
    if (!chosen->format)
        return;
    ReplaceStream(profile.Get(), chosen->format.Get(), false);
    // ReplaceStream has stored the new stream by now, so the list shows the new codec's formats
    // and UpdateSelection can find the chosen one among them.
    FillFormats();
    UpdateSelection();
}

// Needs no refill: the format stays within the selected codec, so both lists remain right.
void CWMAudioProfilesEditor::OnFormatChanged() {
    if (m_bUpdating || !m_pManager || (m_pPanel && m_pPanel->IsUpdating()))
        return;
    const int c = m_cmbCodec.GetCurSel(), k = m_cmbFormat.GetCurSel();
    const auto& codecs = m_pManager->m_WMAudioCodecs;
    media::Ref<media::IPropertyBag> profile = m_pManager->GetProfile(-1);
    if (!profile || c < 0 || c >= int(codecs.size()) || k < 0 ||
        k >= int(codecs[std::size_t(c)].formats.size()))
        return;
    if (const auto& f = codecs[std::size_t(c)].formats[std::size_t(k)].format)
        ReplaceStream(profile.Get(), f.Get(), true);
}

// ---- The panel

WK_BEGIN_MESSAGE_MAP(CPirrotProfilesPanel, wk::Dialog)
WK_ON_BN_CLICKED(IDC_PR_ADD, OnBnClickedAdd)
WK_ON_BN_CLICKED(IDC_PR_INSERT, OnBnClickedInsert)
WK_ON_BN_CLICKED(IDC_PR_DELETE, OnBnClickedDelete)
WK_ON_BN_CLICKED(IDC_PR_UP, OnBnClickedUp)
WK_ON_BN_CLICKED(IDC_PR_DOWN, OnBnClickedDown)
WK_ON_BN_CLICKED(IDC_PR_SAVE, OnBnClickedSave)
WK_ON_BN_CLICKED(IDC_PR_RESTORE, OnBnClickedRestore)
WK_ON_BN_CLICKED(IDC_PR_APPLY, OnBnClickedApply)
WK_ON_LBN_SELCHANGE(IDC_PR_LIST, OnLbnSelchangeList)
WK_ON_EN_CHANGE(IDC_PR_NAME, OnEnChangeText)
WK_ON_EN_CHANGE(IDC_PR_DESCRIPTION, OnEnChangeText)
WK_END_MESSAGE_MAP()

CPirrotProfilesPanel::CPirrotProfilesPanel() : wk::Dialog(IDD_PIRROT_PROFILES_PANEL) {
    dlg::EnsureTemplate(IDD_PIRROT_PROFILES_PANEL, PanelTemplate);
}

// The editors are created from OnInitDialog during the Create call below and are given m_pManager
// there, so it has to be set first.
BOOL CPirrotProfilesPanel::Create(CPirrotProfilesEditor* parent, CPirrotProfileManager* manager) {
    m_pHost = parent;
    m_pManager = manager;
    if (!wk::Dialog::Create(IDD_PIRROT_PROFILES_PANEL, parent))
        return FALSE;
    ShowWindow(wk::SW_SHOW);
    return TRUE;
}

BOOL CPirrotProfilesPanel::OnInitDialog() {
    // Keeps the change handlers quiet while the controls are being set up.
    dlg::Busy busy(m_bUpdating);
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, IDC_PR_LIST, m_List);
    wk::DDX_Control(&dx, IDC_PR_UP, m_btnUp);
    wk::DDX_Control(&dx, IDC_PR_DOWN, m_btnDown);
    wk::DDX_Control(&dx, IDC_PR_APPLY, m_btnApply);
    // The move buttons show their pictures, their words as tips.
    for (CXTPButtonEx* b : {&m_btnUp, &m_btnDown}) {
        b->SetFlatStyle(TRUE);
        MoveCaptionToTooltip(b);
    }
    m_btnUp.SetSvgIcon(SIZE{0, 0}, "SIGNUP_SVG");
    m_btnDown.SetSvgIcon(SIZE{0, 0}, "SIGNDOWN_SVG");
    // The editors below the line, the panel's width, their own height.
    RECT line{}, client{};
    if (wk::Wnd* l = GetDlgItem(IDC_PR_LINE)) {
        l->GetWindowRect(&line);
        ScreenToClient(&line);
    }
    GetClientRect(&client);
    // Both editors get the same place, one over the other; FillProfiles later hides both and shows
    // the one for the format.
    for (wk::Dialog* editor :
         {static_cast<wk::Dialog*>(&m_AudioEditor), static_cast<wk::Dialog*>(&m_WMEditor)}) {
        const BOOL made = editor == &m_AudioEditor ? m_AudioEditor.Create(this, m_pManager)
                                                   : m_WMEditor.Create(this, m_pManager);
        if (!made)
            continue;
        // Measured before the move, because just the width is to change and the template's height
        // must be kept.
        RECT own{};
        editor->GetClientRect(&own);
        editor->MoveWindow(0, line.top + 2, client.right, own.bottom - own.top);
        editor->SetDlgCtrlID(editor->GetTemplateId());
        editor->ShowWindow(wk::SW_SHOW);
    }
    return TRUE;
}

// Rebuilds the list from the manager. Pass true when the recorder format may have changed, as this
// also chooses and fills the editor; the buttons that change just the list of profiles pass false.
void CPirrotProfilesPanel::FillProfiles(bool withEditor) {
    // An edit box reports a change for text set by code too. Without the flag, clearing the name
    // below would reach OnEnChangeText and write the empty name into the current profile.
    dlg::Busy busy(m_bUpdating);
    if (withEditor) {
        m_AudioEditor.ShowWindow(wk::SW_HIDE);
        m_WMEditor.ShowWindow(wk::SW_HIDE);
    }
    m_List.ResetContent();
    SetDlgItemText(IDC_PR_NAME, "");
    SetDlgItemText(IDC_PR_DESCRIPTION, "");
    SetDlgItemText(IDC_PR_COUNT, "0/0");
    if (!m_pManager)
        return;
    for (std::int32_t i = 0; i < m_pManager->GetProfileCount(); ++i) {
        media::Ref<media::IPropertyBag> p = m_pManager->GetProfile(i);
        // A profile that cannot be had still gets an empty line, so that list positions stay equal
        // to profile indexes.
        m_List.AddString(p ? p->GetString("ProfileName", 0, "") : std::string());
    }
    if (withEditor) {
        if (m_pManager->GetFormat() == 1) {
            m_WMEditor.FillCodecs();
            m_WMEditor.ShowWindow(wk::SW_SHOW);
        } else {
            m_AudioEditor.FillCodecs();
            m_AudioEditor.ShowWindow(wk::SW_SHOW);
        }
    }
    // Comes after the editor's lists are filled, because it selects entries in them.
    UpdateSelection();
}

// Shows the current profile in the fields, the list and the editor in use. Without a profile
// nothing is written, so after FillProfiles the fields stay blank and the count stays 0/0.
void CPirrotProfilesPanel::UpdateSelection() {
    // Put back at the end instead of being cleared, because FillProfiles calls this with the flag
    // already up and must keep it.
    const bool was = m_bUpdating;
    m_bUpdating = true;
    const std::int32_t count = m_pManager ? m_pManager->GetProfileCount() : 0;
    media::Ref<media::IPropertyBag> p = m_pManager ? m_pManager->GetProfile(-1) : nullptr;
    if (p && count > 0) {
        const int index = m_pManager->GetProfileIndex();
        SetDlgItemText(IDC_PR_NAME, p->GetString("ProfileName", 0, ""));
        SetDlgItemText(IDC_PR_DESCRIPTION, p->GetString("ProfileDescription", 0, ""));
        // Indexes start at 0 and the display at 1: index 2 of five profiles reads 3/5.
        SetDlgItemText(IDC_PR_COUNT, Position(index + 1, count));
        m_List.SetCurSel(index);
        if (m_pManager->GetFormat() == 1)
            m_WMEditor.UpdateSelection();
        else
            m_AudioEditor.UpdateSelection();
    }
    m_bUpdating = was;
}

void CPirrotProfilesPanel::OnBnClickedAdd() {
    if (!m_pManager)
        return;
    m_pManager->InsertProfile(true, -1);
    // Makes the last profile current, so the refill shows the one just added.
    m_pManager->SetProfileIndex(m_pManager->GetProfileCount() - 1);
    FillProfiles(false);
}

void CPirrotProfilesPanel::OnBnClickedInsert() {
    if (!m_pManager)
        return;
    // The new profile goes right behind the current one and becomes current itself: with index 2
    // it is inserted at 3.
    const int next = m_pManager->GetProfileIndex() + 1;
    m_pManager->InsertProfile(true, next);
    m_pManager->SetProfileIndex(next);
    FillProfiles(false);
}

void CPirrotProfilesPanel::OnBnClickedDelete() {
    if (!m_pManager)
        return;
    m_pManager->DeleteProfile(m_pManager->GetProfileIndex());
    // Deleting the last entry can leave the index past the end: with index 2 and two profiles
    // left, 2 >= 2 sends it back to the first. With none left it becomes 0 and UpdateSelection
    // shows no profile.
    if (m_pManager->GetProfileIndex() >= m_pManager->GetProfileCount())
        m_pManager->SetProfileIndex(0);
    FillProfiles(false);
}

void CPirrotProfilesPanel::OnBnClickedUp() {
    if (!m_pManager)
        return;
    const int i = m_pManager->GetProfileIndex();
    // The first profile cannot go higher; the list is just refilled then.
    if (i >= 1) {
        m_pManager->MoveProfile(i - 1, -1);
        // The selection follows the moved profile, so repeated clicks carry the same one further
        // up.
        m_pManager->SetProfileIndex(i - 1);
    }
    FillProfiles(false);
}

void CPirrotProfilesPanel::OnBnClickedDown() {
    if (!m_pManager)
        return;
    const int i = m_pManager->GetProfileIndex();
    // With three profiles the last index is 2, and 2 < 2 fails, so the last one stays where it is.
    if (i < m_pManager->GetProfileCount() - 1) {
        m_pManager->MoveProfile(i + 1, -1);
        m_pManager->SetProfileIndex(i + 1);
    }
    FillProfiles(false);
}

void CPirrotProfilesPanel::OnBnClickedSave() {
    if (m_pManager)
        m_pManager->SaveProfiles();
    FillProfiles(false);
}

void CPirrotProfilesPanel::OnBnClickedRestore() {
    if (!m_pManager)
        return;
    m_pManager->RestoreProfiles();
    // The restored list may be shorter than the edited one, so the index is checked as after a
    // deletion.
    if (m_pManager->GetProfileIndex() >= m_pManager->GetProfileCount())
        m_pManager->SetProfileIndex(0);
    FillProfiles(false);
}

// Closes the host with IDOK and does not save; writing the profiles is left to the Save button.
// The panel is a child window, so the result has to be set on the host.
void CPirrotProfilesPanel::OnBnClickedApply() {
    if (m_pHost)
        m_pHost->EndDialog(wk::IDOK);
}

// Also the end of the way for a cancel in either audio editor, both of which call this method.
void CPirrotProfilesPanel::OnCancel() {
    if (m_pHost)
        m_pHost->EndDialog(wk::IDCANCEL);
}

void CPirrotProfilesPanel::OnLbnSelchangeList() {
    if (m_bUpdating || !m_pManager)
        return;
    const int sel = m_List.GetCurSel();
    if (sel < 0)
        return;
    // The index must be set before UpdateSelection, which reads whichever profile is current.
    m_pManager->SetProfileIndex(sel);
    UpdateSelection();
}

// Serves both the name and the description box and stores both texts at each change, so the
// profile follows the typing without a separate confirmation.
void CPirrotProfilesPanel::OnEnChangeText() {
    if (m_bUpdating || !m_pManager)
        return;
    media::Ref<media::IPropertyBag> p = m_pManager->GetProfile(-1);
    if (!p)
        return;
    const std::string name = GetDlgItemText(IDC_PR_NAME);
    p->PutString("ProfileName", 0, name);
    p->PutString("ProfileDescription", 0, GetDlgItemText(IDC_PR_DESCRIPTION));
    const int index = m_pManager->GetProfileIndex();
    m_pManager->SetProfile(p.Get(), index);
    // From here on the list is changed by code, and the flag keeps OnLbnSelchangeList from acting
    // on it.
    dlg::Busy busy(m_bUpdating);
    // A list box cannot rename a line, so it is removed and inserted again at the same index. The
    // removal drops the selection, which is then set anew.
    m_List.DeleteString(index);
    m_List.InsertString(index, name);
    m_List.SetCurSel(index);
}

// ---- The dialog

CPirrotProfilesEditor::CPirrotProfilesEditor(wk::Wnd* parent)
    : wk::Dialog(IDD_PIRROT_PROFILES_EDITOR, parent) {
    dlg::EnsureTemplate(IDD_PIRROT_PROFILES_EDITOR, EditorTemplate);
}

// m_pManager has to be set before the dialog runs, since it is handed to the panel here. With a
// null manager the panel still opens, but with an empty list and the count 0/0.
BOOL CPirrotProfilesEditor::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    SetWindowText(dlg::Str(21620, "Profiles editor"));
    dlg::CenterOnOwner(*this);
    if (m_Panel.Create(this, m_pManager)) {
        RECT client{};
        GetClientRect(&client);
        m_Panel.MoveWindow(client);
        // True makes the panel also pick and fill the audio editor, which at this point has no
        // entries yet.
        m_Panel.FillProfiles(true);
        m_Panel.UpdateSelection();
    }
    return TRUE;
}

} // namespace qc::ui
