/*
 * Builds the options dialog's pages for playback, audio recording, acceleration, proxy media and
 * the internet connection. Each page hands a table of rows to COptionsPage; a row with an empty
 * parameter name is one the page fills and stores with its own code. InitControls prepares lists
 * that depend on the machine, ReloadFromSettings shows the settings, the change handlers keep
 * members and devices in step with the controls, and ApplyExtra writes the remaining values into
 * the shared AppParams. Lists must be filled before a stored choice can be selected in them. Some
 * state outlives a page: the pending recorder folder and the saved profile choices are function
 * statics.
 */
#include "ui/options/DevicePages.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <unicode/unistr.h>

#include "base/appparams/AppParameters.h"
#include "base/http/ProxySettings.h"
#include "base/messages/Message.h"
#include "cloud/errors/NetErrc.h"
#include "media/profiles/PirrotProfileManager.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/Player.h"
#include "platform/registry/Registry.h"
#include "platform/win/Log.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/UserCredentialsDlg.h"

namespace qc::ui {

namespace {

using K = OptionKind;

OptionRow Check(UINT id, const char* caption, const char* parameter) {
    return OptionRow{K::Check, id, caption, parameter};
}
// With ComboIndex the items carry no number and their position is the value, so their order
// matters. With ComboData each item brings its own number and the list can be shown in a different
// order.
OptionRow Combo(K kind, UINT id, const char* caption, const char* parameter,
                std::vector<OptionItem> items) {
    OptionRow r{kind, id, caption, parameter};
    r.items = std::move(items);
    return r;
}
OptionRow Slider(UINT id, const char* caption, const char* parameter, int lo, int hi, UINT label) {
    OptionRow r{K::Slider, id, caption, parameter, lo, hi};
    r.valueLabel = label;
    return r;
}

// A name as a list shows it: valid UTF-8 (invalid bytes replaced), at most 255 characters.
std::string ShownName(const std::string& name) {
    // The limit counts UTF-16 units, not bytes: a Cyrillic letter takes two bytes in UTF-8 but one
    // unit here, while an emoji takes two units.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(name);
    if (u.length() > 255)
        u.truncate(255);
    // toUTF8String appends to its argument, so the string has to start empty.
    std::string out;
    u.toUTF8String(out);
    return out;
}

// The player's and the proxy's resize lists share these items. Both are ComboIndex rows, so moving
// an item here would change the meaning of saved values on both pages.
std::vector<OptionItem> ResizeModes() {
    return {{dlg::Str(26072, "Nearest neighbor interpolation")},
            {dlg::Str(26073, "Linear interpolation")},
            {dlg::Str(26074, "Cubic interpolation")},
            {dlg::Str(26075, "Supersampling interpolation")},
            {dlg::Str(26076, "Lanczos interpolation")}};
}

// Label of the value 0 in the playback quality and proxy lists.
std::string Origin() {
    return dlg::Key("Common.OriginQuality", "Original");
}

// ---- Player page

constexpr UINT kPlRenderer = 2252, kPlDevice = 2251, kPlRefresh = 2348, kPlBalance = 2316,
               kPlBalanceLabel = 1022, kPlBufferMax = 2436, kPlBufferMin = 2437;

// The renderer and device rows have no parameter: CPlayerPageDlg selects and stores them itself,
// and RefreshDevices fills the empty device list. The quality numbers run from 1 for 144P to 6 for
// 1080P, with 0 for the original.
std::vector<OptionRow> PlayerRows() {
    const std::string frames = " " + dlg::Str(27262, "frames");
    return {
        Combo(K::ComboIndex, kPlRenderer, "Audio renderer:", "",
              {{"ALSA"}, {"Default audio driver"}}),
        Combo(K::ComboData, kPlDevice, "Audio devices:", "", {}),
        OptionRow{K::Button, kPlRefresh, "Refresh", ""},
        Slider(kPlBalance, "Audio balance:", "VolumeBalance", -100, 100, kPlBalanceLabel),
        Combo(K::ComboData, 2318, "Default playback quality:", "DefaultPreviewQuality",
              {{Origin(), 0},
               {"1080P", 6},
               {"720P", 5},
               {"480P", 4},
               {"360P", 3},
               {"240P", 2},
               {"144P", 1}}),
        OptionRow{K::Number, kPlBufferMax, "Playback buffer size (max):", "PlaybackBufferSize", 2,
                  64, 1, frames},
        OptionRow{K::Number, kPlBufferMin, "Playback buffer size (min):", "PlaybackBufferMinSize",
                  2, 8, 1, frames},
        Combo(K::ComboIndex, 2317, "Video's resize mode:", "CoreResizeMode", ResizeModes()),
        Combo(K::ComboIndex, 2319, "Skip frames in the player:", "DropFramesInPlayer",
              {{"Do not skip frames"}, {"Skip every second frame"}, {"Skip two frames"}}),
        Check(2242, "Use double buffering during playback", "UseDblBuffering"),
        Check(2241, "Crop the frame to the scene size during playback", "PlaybackClipMode"),
        Check(2240, "Disable subpixel accuracy in player during preview",
              "DisableSubpixelsInPlayer"),
        Combo(K::ComboData, 2249, "Set prioirity while playback:", "PlaybackPriority",
              {{dlg::Key("AppSettings.Priority1", "High"), 128},
               {dlg::Key("AppSettings.Priority2", "Above normal"), 0x8000},
               {dlg::Key("AppSettings.Priority3", "Normal"), 32}}),
    };
}

// The output device names of a renderer (0 ALSA, 1 the default driver).
std::vector<std::string> OutputDevices(media::IPlayerAudioOutput* output, int renderer) {
    // A missing output object or a failed count gives an empty list, which the caller shows as the
    // default device alone.
    std::vector<std::string> names;
    if (!output)
        return names;
    // The audio API is set before the devices are counted, because RefreshDevices asks the same
    // object for the devices of two renderers in turn. Any renderer other than 1 counts as ALSA.
    output->SetInt32Property("UseAudioAPI", renderer == 1 ? 1 : 0);
    std::int32_t count = 0;
    if (FAILED(output->GetAudioDeviceCount(&count)))
        return names;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        // A device whose name can't be read still gets an empty entry. Skipping it would shift the
        // later names away from their device indices.
        if (FAILED(output->GetAudioDeviceName(i, &name)))
            name.clear();
        names.push_back(ShownName(name));
    }
    return names;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CPlayerPageDlg, COptionsPage)
WK_ON_CBN_SELCHANGE(kPlRenderer, OnRendererChanged)
WK_ON_CBN_SELCHANGE(kPlDevice, OnDeviceChanged)
WK_ON_BN_CLICKED(kPlRefresh, RefreshDevices)
WK_END_MESSAGE_MAP()

CPlayerPageDlg::CPlayerPageDlg() : COptionsPage(323, "Player Options", PlayerRows()) {}

// Copies the stored choice into the members that RefreshDevices works from. m_nDevice is a
// zero-based device index, with -1 for the default device, and counts within the list of
// m_nRenderer.
void CPlayerPageDlg::InitControls() {
    settings::AppParams& p = settings::GetAppParams();
    if (p.AudioRender < 0)
        p.AudioRender = 1; // decided at once, kept even when the dialog is cancelled
    m_nRenderer = p.AudioRender;
    m_nDevice = p.AudioPlayerDevice;
    RefreshDevices();
}

// Rebuilds the device list for the renderer selected in the combo box and carries the chosen
// device over by name. If device 1 of the old renderer is called "USB" and the new renderer lists
// "USB" as device 3, m_nDevice becomes 3 and row 4 is selected.
void CPlayerPageDlg::RefreshDevices() {
    wk::ComboBox* combo = GetCombo(kPlDevice);
    wk::ComboBox* renderer = GetCombo(kPlRenderer);
    if (!combo)
        return;
    combo->ResetContent();
    // Row 0 is the default device with data 0; device i follows with data i + 1. The handlers undo
    // this by subtracting 1 from positive data.
    combo->SetItemData(combo->AddString(dlg::Key("Common.DefaultADevice", "Default device")), 0);
    media::Ref<media::IPlayerAudioOutput> output;
    if (SUCCEEDED(media::create(media::CLSID_AudioOutputDevices, output)) && output) {
        std::vector<std::string> shown = OutputDevices(output.Get(), m_nRenderer);
        const int chosen = renderer ? renderer->GetCurSel() : -1;
        // m_nRenderer still names the previous renderer when the user has just picked another,
        // which is what lets the old index be turned into a name. On a plain refresh both are
        // equal and the index stays as it is.
        if (chosen >= 0 && chosen != m_nRenderer) {
            const std::vector<std::string> other = OutputDevices(output.Get(), chosen);
            // An index of -1, the default device, skips the search and so stays the default for
            // the new renderer too.
            if (m_nDevice >= 0 && m_nDevice < int(shown.size())) {
                // Both lists hold shown names, so they compare like with like. With duplicate
                // names the first match wins, and a name that isn't found falls back to the
                // default device.
                auto it = std::find(other.begin(), other.end(), shown[size_t(m_nDevice)]);
                m_nDevice = it == other.end() ? -1 : int(it - other.begin());
            }
            shown = other;
        }
        for (size_t i = 0; i < shown.size(); ++i)
            combo->SetItemData(combo->AddString(shown[i]), LPARAM(i + 1));
    }
    // An index past the end leaves the list without a selection: with two devices there are rows 0
    // to 2, and device 2 would need row 3. m_nDevice keeps its value, so a later refresh can
    // select the device if it is back.
    combo->SetCurSel(m_nDevice + 1 < combo->GetCount() ? m_nDevice + 1 : -1);
}

void CPlayerPageDlg::ReloadFromSettings(int reason) {
    COptionsPage::ReloadFromSettings(reason);
    const settings::AppParams& p = settings::GetAppParams();
    // The list has just the rows 0 and 1, so another stored value shows no selection.
    if (wk::ComboBox* c = GetCombo(kPlRenderer))
        c->SetCurSel(p.AudioRender == 0 || p.AudioRender == 1 ? p.AudioRender : -1);
    // The stored index is shifted by one for the default row: -1 selects row 0 and device 2
    // selects row 3, provided the list is that long.
    if (wk::ComboBox* c = GetCombo(kPlDevice))
        c->SetCurSel(p.AudioPlayerDevice + 1 >= 0 && p.AudioPlayerDevice + 1 < c->GetCount()
                         ? p.AudioPlayerDevice + 1
                         : -1);
}

// The list is rebuilt before m_nRenderer changes. The other way round, RefreshDevices would see no
// change of renderer and would apply the old device index to a list of different devices.
void CPlayerPageDlg::OnRendererChanged() {
    RefreshDevices();
    if (wk::ComboBox* c = GetCombo(kPlRenderer); c && c->GetCurSel() >= 0)
        m_nRenderer = c->GetCurSel();
}

void CPlayerPageDlg::OnDeviceChanged() {
    // Data 3 means device 2, and data 0, the default row, becomes -1.
    const int data = GetComboData(kPlDevice);
    m_nDevice = data > 0 ? data - 1 : -1;
}

void CPlayerPageDlg::ApplyExtra() {
    settings::AppParams& p = settings::GetAppParams();
    // The smaller buffer may not exceed the larger: a maximum of 4 with a minimum of 8 stores 4
    // for both. This reads the settings, not the controls, so the values of the two number rows
    // have to be in them already.
    p.PlaybackBufferMinSize = std::min(p.PlaybackBufferSize, p.PlaybackBufferMinSize);
    // Without a selection the stored renderer stays.
    if (wk::ComboBox* c = GetCombo(kPlRenderer); c && c->GetCurSel() >= 0)
        p.AudioRender = c->GetCurSel();
    const int data = GetComboData(kPlDevice);
    p.AudioPlayerDevice = data > 0 ? data - 1 : -1;
}

// ---- Audio recording page

std::string& PendingRecorderFolder() {
    // One text for the whole program, created on the first call and kept after the page is gone.
    // The page writes user edits here at once and reads the text back when it is shown; the
    // settings take it in ApplyExtra.
    static std::string folder;
    return folder;
}

// Used to prefer a microphone when no saved name matches. The name is lowered by ICU rather than
// byte by byte, so the Cyrillic word is found in capitals too.
bool IsMicrophoneName(const std::string& name) {
    std::string lower;
    icu::UnicodeString::fromUTF8(name).toLower().toUTF8String(lower);
    // The short words end in a space to keep them from matching longer words: "Mic (USB)" is found
    // through "mic ", while "Micro SD" is not.
    for (const char* word :
         {"microphone", "mic ", "mik ", "микрофон", "mikrofon", "microfoon", "microfono"})
        if (lower.find(word) != std::string::npos)
            return true;
    return false;
}

namespace {

// Control ids are unique within one page, not across pages: 2251 is the device list here and on
// the player page, and the update period on the internet page.
constexpr UINT kRecFormat = 2249, kRecProfile = 2250, kRecEditProfiles = 2260, kRecFolder = 2253,
               kRecDevice = 2251, kRecLine = 2252, kRecRefresh = 2348, kRecVolume = 2316,
               kRecVolumeLabel = 1022;

// Format rows follow FormatOrder, so a row's position is not its format id. Every id in that order
// must be a valid index into RecorderFormatTable.
std::vector<OptionRow> RecorderRows() {
    std::vector<OptionItem> formats;
    for (int id : CPirrotPageDlg::FormatOrder()) {
        std::string filter = profiles::RecorderFormatTable[size_t(id)].filter;
        // The label is the part of the filter before its first bar, so "A|B" shows "A". A filter
        // without a bar is shown whole, because substr accepts npos as a length.
        formats.push_back({filter.substr(0, filter.find('|'))});
    }
    return {
        Combo(K::ComboIndex, kRecFormat, "Formats:", "", formats),
        Combo(K::ComboIndex, kRecProfile, "Profiles:", "", {}),
        OptionRow{K::Button, kRecEditProfiles, "Edit profiles...", ""},
        OptionRow{K::Text, kRecFolder, "Output folder:", ""},
        Combo(K::ComboIndex, kRecDevice, "Audio devices:", "", {}),
        OptionRow{K::Button, kRecRefresh, "Refresh", ""},
        Combo(K::ComboData, kRecLine, "Input:", "", {}),
        Slider(kRecVolume, "Audio volume:", "", 0, 100, kRecVolumeLabel),
    };
}

constexpr const char* kRegistryKey = "Software\\Tolvane\\Quillcut";

// The per-format profile choices the program keeps: "UsedPirrotProfile_<format>" in the user's
// settings, read the first time they are asked for.
std::array<std::int32_t, profiles::kRecorderFormatCount>& SavedProfileIndices() {
    // The registry is read once, by the initializer. Later calls return the same array, so the
    // choices that ApplyExtra copies into it are what the next page starts from, even if writing
    // them to the registry failed.
    static std::array<std::int32_t, profiles::kRecorderFormatCount> saved = [] {
        // Starts at zero, so a key that can't be opened means the first profile for every format.
        std::array<std::int32_t, profiles::kRecorderFormatCount> read{};
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kRegistryKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            for (size_t i = 0; i < read.size(); ++i)
                base::ReadRegistryDword(key, ("UsedPirrotProfile_" + std::to_string(i)).c_str(), 0,
                                        &read[i]);
            RegCloseKey(key);
        }
        return read;
    }();
    return saved;
}

void WriteSavedProfileIndices() {
    HKEY key = nullptr;
    // If the key can't be opened or created, the choices last in memory until the program ends.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kRegistryKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    for (size_t i = 0; i < SavedProfileIndices().size(); ++i) {
        // A local copy gives RegSetValueEx an address to read the four bytes of the REG_DWORD
        // from.
        const std::int32_t value = SavedProfileIndices()[i];
        RegSetValueEx(key, ("UsedPirrotProfile_" + std::to_string(i)).c_str(), 0, REG_DWORD,
                      reinterpret_cast<const BYTE*>(&value), 4);
    }
    RegCloseKey(key);
}

} // namespace

// State of the recording page. The manager belongs to the program and the capture object to the
// page, and either can be missing while the page is open.
struct CPirrotPageDlg::Impl {
    std::function<profiles::CPirrotProfileManager*()> getProfiles;
    std::function<void(wk::Wnd*)> editProfiles;
    // Not owned; null until InitControls asks getProfiles for it.
    profiles::CPirrotProfileManager* manager = nullptr;
    // Created when the page is first shown with a usable manager. While it is null, the device and
    // line lists stay empty and their settings are left alone.
    media::Ref<media::ICapture> capture;
    // Whether RefillLines puts the saved line ahead of a microphone. It turns false once the user
    // picks a device, since the saved line was chosen for an earlier one.
    bool preferSavedLine = true;
    // True while the page itself writes the folder box, so that OnFolderChanged doesn't take the
    // text for a user's edit.
    bool filling = false;
    // The methods check this before they touch the manager.
    bool Valid() const { return manager && manager->IsReady(); }
};

// Maps a list row to a format id: row 0 is format 4, row 1 is format 0 and row 5 is format 7. The
// settings keep the id, so changing the order of the rows leaves saved choices valid.
const std::vector<int>& CPirrotPageDlg::FormatOrder() {
    static const std::vector<int> order{4, 0, 3, 2, 1, 7, 6, 8, 5};
    return order;
}

WK_BEGIN_MESSAGE_MAP(CPirrotPageDlg, COptionsPage)
WK_ON_CBN_SELCHANGE(kRecFormat, OnFormatChanged)
WK_ON_CBN_SELCHANGE(kRecProfile, OnProfileChanged)
WK_ON_CBN_SELCHANGE(kRecDevice, OnDeviceChanged)
WK_ON_CBN_SELCHANGE(kRecLine, OnLineChanged)
WK_ON_BN_CLICKED(kRecEditProfiles, OnEditProfiles)
WK_ON_BN_CLICKED(kRecRefresh, RefreshDevices)
WK_ON_EN_CHANGE(kRecFolder, OnFolderChanged)
WK_END_MESSAGE_MAP()

CPirrotPageDlg::CPirrotPageDlg(std::function<profiles::CPirrotProfileManager*()> profiles,
                               std::function<void(wk::Wnd*)> editProfiles)
    : COptionsPage(298, "Audio Recording Options", RecorderRows()), m_p(std::make_unique<Impl>()) {
    // Both functions are just stored here; the profiles are fetched in InitControls.
    m_p->getProfiles = std::move(profiles);
    m_p->editProfiles = std::move(editProfiles);
}

CPirrotPageDlg::~CPirrotPageDlg() = default;

media::ICapture* CPirrotPageDlg::GetCapture() const {
    return m_p->capture.Get();
}

void CPirrotPageDlg::InitControls() {
    m_p->manager = m_p->getProfiles ? m_p->getProfiles() : nullptr;
    // Without a usable manager the user gets a message and the page still opens, with an empty
    // profile list and no capture object.
    if (!m_p->Valid()) {
        INT_PTR answer = 0;
        msg::CMessage("Messages.IntegrationCorrupted", 0x200 | msg::kOk, 0).Show(answer, this);
    }
}

// Fills all the controls by hand and doesn't call the base class, since no row of this page names
// a parameter.
void CPirrotPageDlg::ReloadFromSettings(int reason) {
    const settings::AppParams& p = settings::GetAppParams();
    // The stored folder replaces the pending one, so edits that were not applied are dropped.
    PendingRecorderFolder() = p.AudioRecorderFolder;
    {
        // Setting the text raises the box's change notification; the guard covers just this block.
        dlg::Busy busy(m_p->filling);
        SetDlgItemText(kRecFolder, PendingRecorderFolder());
    }
    SetSliderPos(kRecVolume, p.AudioRecorderVolume);
    const auto& order = FormatOrder();
    auto at = std::find(order.begin(), order.end(), p.CurrentPirrotFormat);
    // A stored format that isn't in the list falls back to row 0, which is format 4.
    const int index = at == order.end() ? 0 : int(at - order.begin());
    if (wk::ComboBox* c = GetCombo(kRecFormat))
        c->SetCurSel(index);
    if (m_p->Valid()) {
        // The manager gets the saved choices of all formats before the format is set, so profile
        // picks made since the last OK are dropped and RefillProfiles selects the saved one.
        std::copy(SavedProfileIndices().begin(), SavedProfileIndices().end(),
                  m_p->manager->m_nProfileIndex);
        m_p->manager->SetFormat(order[size_t(index)]);
    }
    RefillProfiles();
    // Devices are read again only if the capture object exists. Otherwise OnPageShown creates it
    // and fills the lists then.
    if (reason == 1 && m_p->Valid() && m_p->capture)
        RefreshDevices();
}

// Sets a control by the name of its setting, as if the user had done it, and returns false when
// the value isn't in the list.
bool CPirrotPageDlg::SetControlValue(const std::string& parameter,
                                     const std::optional<double>& number,
                                     const std::optional<std::string>& text) {
    if (parameter == "AudioRecorderFolder" && text) {
        SetDlgItemText(kRecFolder, *text);
        // Stored directly as well, so the pending folder doesn't depend on the change notification
        // of the box.
        PendingRecorderFolder() = *text;
        return true;
    }
    if (parameter == "AudioRecorderVolume" && number) {
        SetSliderPos(kRecVolume, int(*number));
        return true;
    }
    if (parameter == "CurrentPirrotFormat" && number) {
        const auto& order = FormatOrder();
        // The number is a format id and has to be turned into a row: 7 selects row 5.
        auto at = std::find(order.begin(), order.end(), int(*number));
        if (at == order.end())
            return false;
        GetCombo(kRecFormat)->SetCurSel(int(at - order.begin()));
        // Selecting a row from code sends no change notification, so the handler is called here to
        // switch the manager and the profile list. The device and line lists below need the same.
        OnFormatChanged();
        return true;
    }
    if ((parameter == "AudioRecorderDevice" || parameter == "AudioRecorderLine") && text) {
        wk::ComboBox* c = GetCombo(parameter == "AudioRecorderDevice" ? kRecDevice : kRecLine);
        // The search start of -1 covers the whole list, and a result of -1 means the text isn't
        // there. Without the capture object both lists are empty and the value is refused.
        const int at = c ? c->FindStringExact(-1, *text) : -1;
        if (at < 0)
            return false;
        c->SetCurSel(at);
        parameter == "AudioRecorderDevice" ? OnDeviceChanged() : OnLineChanged();
        return true;
    }
    return COptionsPage::SetControlValue(parameter, number, text);
}

// These are the names SetControlValue handles itself; keep the two in step.
bool CPirrotPageDlg::ShowsParameter(const std::string& parameter) const {
    return parameter == "AudioRecorderFolder" || parameter == "AudioRecorderVolume" ||
           parameter == "CurrentPirrotFormat" || parameter == "AudioRecorderDevice" ||
           parameter == "AudioRecorderLine";
}

void CPirrotPageDlg::OnPageShown(bool) {
    {
        dlg::Busy busy(m_p->filling);
        // The pending folder is shared, so it is shown afresh in case it changed while the page
        // was hidden.
        SetDlgItemText(kRecFolder, PendingRecorderFolder());
    }
    // The capture object is created on the first visit and kept, so coming back to the page
    // doesn't disturb the selected device and line.
    if (m_p->Valid() && !m_p->capture) {
        const media::Result hr = media::create(media::CLSID_Capture, m_p->capture);
        if (FAILED(hr) || !m_p->capture) {
            QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
            // Left null after a failure, so the next time the page is shown it tries again.
            m_p->capture.Reset();
        } else {
            m_p->preferSavedLine = true;
            RefreshDevices();
        }
    }
}

void CPirrotPageDlg::OnFolderChanged() {
    if (!m_p->filling)
        PendingRecorderFolder() = GetDlgItemText(kRecFolder);
}

// Rebuilds the profile list for the manager's current format. Without a usable manager the list is
// just emptied.
void CPirrotPageDlg::RefillProfiles() {
    QC_LOG_INFO("OnChangeFormat: start");
    if (wk::ComboBox* c = GetCombo(kRecProfile)) {
        c->ResetContent();
        if (m_p->Valid()) {
            for (std::int32_t i = 0; i < m_p->manager->GetProfileCount(); ++i) {
                auto profile = m_p->manager->GetProfile(i);
                // A profile that can't be fetched still gets an empty row, because a row's
                // position is used as the profile index here and in OnProfileChanged.
                c->AddString(ShownName(profile ? profile->GetString("ProfileName", 0, "") : ""));
            }
            c->SetCurSel(m_p->manager->GetProfileIndex());
        }
    }
    QC_LOG_INFO("OnChangeFormat: end");
}

void CPirrotPageDlg::OnFormatChanged() {
    wk::ComboBox* c = GetCombo(kRecFormat);
    const int index = c ? c->GetCurSel() : -1;
    // The row is turned into a format id before the manager sees it.
    if (m_p->Valid() && index >= 0 && index < int(FormatOrder().size()))
        m_p->manager->SetFormat(FormatOrder()[size_t(index)]);
    RefillProfiles();
}

void CPirrotPageDlg::OnProfileChanged() {
    if (wk::ComboBox* c = GetCombo(kRecProfile); c && m_p->Valid() && c->GetCurSel() >= 0)
        m_p->manager->SetProfileIndex(c->GetCurSel());
}

void CPirrotPageDlg::OnEditProfiles() {
    if (m_p->editProfiles && m_p->Valid())
        m_p->editProfiles(this);
    // The editor may have changed the profiles or their names, so the list is built again when it
    // returns.
    RefillProfiles();
}

// Reads the recording devices again and selects one: the saved device if it is present, else a
// microphone, else the first. This also runs for the Refresh button, and it refills the line list
// afterwards.
void CPirrotPageDlg::RefreshDevices() {
    QC_LOG_INFO("OnBnClickedRefreshdevices: start");
    wk::ComboBox* combo = GetCombo(kRecDevice);
    if (m_p->capture && combo) {
        combo->ResetContent();
        m_p->capture->RefreshDevices();
        // Starts at zero, so a failed call leaves an empty list and no device is selected.
        std::int32_t count = 0;
        m_p->capture->GetDeviceCount(&count);
        const std::string& saved = settings::GetAppParams().AudioRecorderDevice;
        int microphone = -1, savedAt = -1;
        for (std::int32_t i = 0; i < count; ++i) {
            std::string name;
            if (FAILED(m_p->capture->GetDeviceName(i, &name)))
                name.clear();
            // ApplyExtra saves the text of the control, which is the shown name, so the comparison
            // below needs the shown form as well. A device without a readable name keeps its row,
            // since row i is device i.
            name = ShownName(name);
            combo->AddString(name);
            if (IsMicrophoneName(name))
                microphone = i;
            if (!saved.empty() && saved == name)
                savedAt = i;
        }
        // With no saved match and the devices "Line", "USB Microphone" and "Webcam Microphone",
        // the last microphone is taken, so device 2 is chosen.
        const int chosen = savedAt >= 0 ? savedAt : microphone >= 0 ? microphone : 0;
        if (count > 0) {
            m_p->capture->SelectDevice(chosen);
            combo->SetCurSel(chosen);
        }
        // Comes after SelectDevice, because the lines listed are those of the selected device.
        RefillLines();
    }
    QC_LOG_INFO("OnBnClickedRefreshdevices: end");
}

void CPirrotPageDlg::OnDeviceChanged() {
    wk::ComboBox* combo = GetCombo(kRecDevice);
    if (!m_p->capture || !combo || combo->GetCurSel() < 0)
        return;
    m_p->capture->SelectDevice(combo->GetCurSel());
    // Set before the refill, so the new device starts on its microphone line if it has one.
    m_p->preferSavedLine = false;
    RefillLines();
}

// Lists the lines of the selected device, selects one and sends it the slider's volume.
// OnDeviceChanged and RefreshDevices both end here.
void CPirrotPageDlg::RefillLines() {
    QC_LOG_INFO("OnChandeDevice: start");
    wk::ComboBox* combo = GetCombo(kRecLine);
    if (m_p->capture && combo) {
        combo->ResetContent();
        const std::string& saved = settings::GetAppParams().AudioRecorderLine;
        int microphone = -1, savedAt = -1;
        // The lines are read a second time only when the first pass added none.
        for (int pass = 0; pass < 2 && combo->GetCount() == 0; ++pass) {
            m_p->capture->RefreshLines();
            std::int32_t count = 0;
            m_p->capture->GetLineCount(&count);
            for (std::int32_t i = 0; i < count; ++i) {
                std::string name;
                if (FAILED(m_p->capture->GetLineName(i, &name)))
                    name.clear();
                name = ShownName(name);
                // The row count before AddString is the row this line is about to take, so it is
                // recorded ahead of the insertion.
                if (IsMicrophoneName(name))
                    microphone = combo->GetCount();
                if (!saved.empty() && saved == name)
                    savedAt = combo->GetCount();
                // The row carries its line index, which SelectLine is given later.
                combo->SetItemData(combo->AddString(name), LPARAM(i));
            }
        }
        if (combo->GetCount() > 0) {
            // With the lines "Mic In" and "Line" and "Line" saved, row 1 is chosen while the saved
            // line is preferred, and row 0 after the user has picked a device. With neither a
            // saved line nor a microphone it is row 0.
            const int chosen = m_p->preferSavedLine ? (savedAt >= 0      ? savedAt
                                                       : microphone >= 0 ? microphone
                                                                         : 0)
                                                    : (microphone >= 0 ? microphone
                                                       : savedAt >= 0  ? savedAt
                                                                       : 0);
            m_p->capture->SelectLine(std::int32_t(combo->GetItemData(chosen)));
            // The volume is sent once a line is selected, as OnSliderChanged passes nothing on
            // before that.
            if (wk::SliderCtrl* s = GetSlider(kRecVolume))
                m_p->capture->SetVolume(s->GetPos());
            combo->SetCurSel(chosen);
        }
    }
    QC_LOG_INFO("OnChandeDevice: end");
}

void CPirrotPageDlg::OnLineChanged() {
    wk::ComboBox* combo = GetCombo(kRecLine);
    if (m_p->capture && combo && combo->GetCurSel() >= 0)
        m_p->capture->SelectLine(std::int32_t(combo->GetItemData(combo->GetCurSel())));
}

void CPirrotPageDlg::OnSliderChanged(UINT id, int pos) {
    wk::ComboBox* line = GetCombo(kRecLine);
    // Without a selected line the slider just moves; RefillLines sends its position when it
    // selects a line.
    if (id == kRecVolume && m_p->capture && line && line->GetCurSel() >= 0)
        m_p->capture->SetVolume(pos);
}

void CPirrotPageDlg::ApplyExtra() {
    settings::AppParams& p = settings::GetAppParams();
    // Taken from the pending text rather than from the box, which the handlers keep equal to it.
    p.AudioRecorderFolder = PendingRecorderFolder();
    if (wk::ComboBox* c = GetCombo(kRecFormat);
        c && c->GetCurSel() >= 0 && c->GetCurSel() < int(FormatOrder().size()))
        p.CurrentPirrotFormat = FormatOrder()[size_t(c->GetCurSel())];
    if (m_p->Valid()) {
        // Copied back for all formats, not just the current one, as the user may have switched
        // formats and picked a profile in several of them.
        std::copy(std::begin(m_p->manager->m_nProfileIndex),
                  std::end(m_p->manager->m_nProfileIndex), SavedProfileIndices().begin());
        WriteSavedProfileIndices();
    }
    // Without a capture object the lists were not filled. Their empty texts would overwrite the
    // saved device and line, so these settings, and the volume with them, stay as they are.
    if (m_p->capture) {
        p.AudioRecorderDevice = GetDlgItemText(kRecDevice);
        p.AudioRecorderLine = GetDlgItemText(kRecLine);
        if (wk::SliderCtrl* s = GetSlider(kRecVolume))
            p.AudioRecorderVolume = s->GetPos();
    }
}

// ---- Acceleration page

namespace {

constexpr UINT kAcUseGpu = 2029, kAcAdapter = 2416, kAcHwDecode = 2024, kAcHwStoryboard = 2032,
               kAcDecoderType = 2323, kAcMinResolution = 2322;

std::vector<OptionRow> AccelerationRows() {
    return {
        Check(2020, "Use multi-core processing to create a scene (program needs to be restarted)",
              "ThreadsForScenes"),
        Check(2030, "Use multi-core for video processing", "ThreadsForObjects"),
        Check(2021, "Use asynchronous video encoding and writing to file", "ThreadsForReadWrite"),
        Check(2023, "Use multi-core processing when video encoding", "ThreadsInEncoder"),
        Check(2022, "Use multi-core processing when video decoding", "ThreadsInDecoder"),
        Check(kAcUseGpu, "Use video card for HW processing:", "UseHWProcessing"),
        [] {
            // Combo has no argument for sameLine, so a small function builds the row and sets the
            // field. InitControls fills the list.
            OptionRow r = Combo(K::ComboIndex, kAcAdapter, "Graphics adapter:", "", {});
            r.sameLine = true;
            return r;
        }(),
        Check(2025, "Use hardware acceleration for encoding video", "UseHWInEncoder"),
        Check(kAcHwDecode,
              "Use hardware acceleration for decoding video (may be slower than software)",
              "UseHWInDecoder"),
        Check(kAcHwStoryboard, "Use hardware acceleration for video decoding during storyboarding",
              "UseHWForStoryboard"),
        Combo(K::ComboData, kAcDecoderType, "Hardware decoder type:", "HWDecoderType",
              {{dlg::Key("HWSettings.NVidia", "NVIDIA"), 1},
               {dlg::Key("HWSettings.IntelQSV", "Intel Quick Sync"), 3},
               {dlg::Key("HWSettings.DXVA", "DXVA"), 4},
               {dlg::Key("HWSettings.D3D11VA", "D3D11VA"), 5},
               {dlg::Key("HWSettings.CudaVA", "CUDA"), 6}}),
        Combo(K::ComboData, kAcMinResolution,
              "Minimum resolution for HW decoding:", "HWMinResolution",
              {{dlg::Key("HWSettings.AnyResolution", "Any resolution"), 0},
               {"1080P", 6},
               {"720P", 5},
               {"480P", 4}}),
        Combo(K::ComboData, 2324, "Use video pre-reading:", "PreReadingMode",
              {{dlg::Key("HWSettings.PreReadingMode1", "Don't use"), 0},
               {dlg::Key("HWSettings.PreReadingMode2", "For the current object"), 1},
               {dlg::Key("HWSettings.PreReadingMode3", "For every object"), 2}}),
        Check(2026, "Optimize project before preview", "PrepareForPreview"),
        Check(2027, "Optimize project before export", "PrepareForExport"),
        Check(2028, "Close video decoder as object is inactive", "CloseDecoderDueVideoInactive"),
        Check(2031, "Close HW video decoder as object is inactive",
              "CloseHWDecoderDueVideoInactive"),
        Combo(K::ComboData, 2318, "Video's deinterlacing mode:", "CoreDeinterlacingMode",
              {{dlg::Str(26160, "Don't use deinterlacing"), -1},
               {dlg::Str(26163, "Top method"), 2},
               {dlg::Str(26165, "Top linear method"), 3},
               {dlg::Str(26164, "Bottom method"), 4},
               {dlg::Str(26166, "Bottom linear method"), 5},
               {dlg::Str(26161, "Middle method"), 1},
               {dlg::Str(26162, "Blending method"), 0},
               {dlg::Str(26167, "Blending top priority method"), 6},
               {dlg::Str(26168, "Blending bottom priority method"), 7}}),
        Combo(K::ComboData, 2320, "Aspect correction mode:", "ReAspectMode",
              {{dlg::Key("Quality.Quality", "Quality"), 1},
               {dlg::Key("Quality.FastProcessing", "Fast processing"), 0}}),
    };
}

// Takes the row by value and returns it, so that it can wrap a Combo call inside the table.
OptionRow HiddenRow(OptionRow row) {
    row.hidden = true;
    return row;
}

// Numbers, not positions, are the values in the ComboData lists: the ProRes formats are shown
// before DNxHR although their numbers are higher. The resolutions use the player page's numbers,
// with 7 added for 2160P.
std::vector<OptionRow> ProxyRows() {
    return {
        Combo(K::ComboData, 2320, "Proxy for preview:", "PreviewProxy",
              {{Origin(), 0},
               {"1080P", 6},
               {"720P", 5},
               {"480P", 4},
               {"360P", 3},
               {"240P", 2},
               {"144P", 1}}),
        Combo(K::ComboData, 2321, "Proxy for export:", "ExportProxy",
              {{Origin(), 0}, {"2160P", 7}, {"1080P", 6}, {"720P", 5}, {"480P", 4}}),
        HiddenRow(Combo(K::ComboData, 2322, "Proxy media resolution:", "ProxyResolution",
                        {{dlg::Key("AppSettings.ProxyRes0", "As the source"), 0},
                         {dlg::Key("AppSettings.ProxyRes1", "1/2 of the source"), 1},
                         {dlg::Key("AppSettings.ProxyRes2", "1/4 of the source"), 2},
                         {dlg::Key("AppSettings.ProxyRes3", "1/8 of the source"), 3},
                         {dlg::Key("AppSettings.ProxyRes4", "1/16 of the source"), 4},
                         {dlg::Key("AppSettings.ProxyRes5", "1/32 of the source"), 5}})),
        Combo(K::ComboIndex, 2317, "Proxy resize mode:", "ProxyResizeMode", ResizeModes()),
        Combo(K::ComboData, 2324, "Hardware decoder type:", "ProxyHWAccelType",
              {{dlg::Key("HWSettings.Auto", "Auto"), 256},
               {dlg::Key("HWSettings.Software", "Software"), 0},
               {dlg::Key("HWSettings.NVidia", "NVIDIA"), 1},
               {dlg::Key("HWSettings.IntelQSV", "Intel Quick Sync"), 3},
               {dlg::Key("HWSettings.DXVA", "DXVA"), 4},
               {dlg::Key("HWSettings.D3D11VA", "D3D11VA"), 5},
               {dlg::Key("HWSettings.CudaVA", "CUDA"), 6}}),
        Combo(K::ComboData, 2323, "Proxy media format:", "ProxyMediaFormat",
              {{"H264", 0},
               {"H265", 1},
               {"ProRes 4444 XQ", 8},
               {"ProRes 4444", 9},
               {"ProRes 422 HQ", 10},
               {"ProRes 422", 11},
               {"ProRes 422 LT", 12},
               {"ProRes 422 Proxy", 13},
               {"DNxHR 444", 2},
               {"DNxHR HQX", 3},
               {"DNxHR HQ", 4},
               {"DNxHR SQ", 5},
               {"DNxHR LB", 6}}),
    };
}

} // namespace

WK_BEGIN_MESSAGE_MAP(COptimizationPage, COptionsPage)
WK_ON_BN_CLICKED(kAcHwDecode, UpdateEnabling)
WK_ON_BN_CLICKED(kAcHwStoryboard, UpdateEnabling)
WK_END_MESSAGE_MAP()

COptimizationPage::COptimizationPage(std::function<std::vector<GraphicsAdapter>()> adapters)
    : COptionsPage(288, "Acceleration Options", AccelerationRows()),
      m_Adapters(std::move(adapters)) {}

// Fills the adapter list and m_AdapterNames side by side: row i of the list is name i. The two
// must keep the same length and order, because the selection is turned into a name by its
// position.
void COptimizationPage::InitControls() {
    const std::vector<GraphicsAdapter> adapters =
        m_Adapters ? m_Adapters() : std::vector<GraphicsAdapter>{};
    m_AdapterNames.clear();
    wk::ComboBox* c = GetCombo(kAcAdapter);
    if (c)
        c->ResetContent();
    for (const GraphicsAdapter& adapter : adapters) {
        // The plain name is kept apart from the label, which can be shortened or end in the
        // not-usable text. The settings store and compare the plain name.
        m_AdapterNames.push_back(adapter.name);
        if (!c)
            continue;
        // "%s (%s)": the adapter's name and the not-usable text.
        c->AddString(adapter.usable ? ShownName(adapter.name)
                                    : ShownName(adapter.name) + " (" +
                                          dlg::Key("Common.CardNotUsable", "not usable") + ")");
    }
}

void COptimizationPage::ReloadFromSettings(int reason) {
    COptionsPage::ReloadFromSettings(reason);
    const std::string& wanted = settings::GetAppParams().OpenGLDeviceName;
    // An adapter that is no longer present gives no selection, and ApplyExtra then leaves the
    // stored name alone.
    auto it = std::find(m_AdapterNames.begin(), m_AdapterNames.end(), wanted);
    if (wk::ComboBox* c = GetCombo(kAcAdapter))
        c->SetCurSel(it == m_AdapterNames.end() ? -1 : int(it - m_AdapterNames.begin()));
    // Runs after the base class, since it reads the check boxes.
    UpdateEnabling();
}

// The decoder type applies to decoding and to storyboarding, the minimum resolution to decoding
// alone. With just the storyboard box checked, the type is enabled and the resolution is not.
void COptimizationPage::UpdateEnabling() {
    dlg::Enable(*this, kAcDecoderType, IsChecked(kAcHwDecode) || IsChecked(kAcHwStoryboard));
    dlg::Enable(*this, kAcMinResolution, IsChecked(kAcHwDecode));
}

bool COptimizationPage::ShowsParameter(const std::string& parameter) const {
    return parameter == "OpenGLDeviceName" || COptionsPage::ShowsParameter(parameter);
}

bool COptimizationPage::SetControlValue(const std::string& parameter,
                                        const std::optional<double>& number,
                                        const std::optional<std::string>& text) {
    if (parameter == "OpenGLDeviceName") {
        // A call without text is treated like an unknown adapter and returns false.
        auto it = text ? std::find(m_AdapterNames.begin(), m_AdapterNames.end(), *text)
                       : m_AdapterNames.end();
        if (it == m_AdapterNames.end())
            return false;
        GetCombo(kAcAdapter)->SetCurSel(int(it - m_AdapterNames.begin()));
        return true;
    }
    const bool done = COptionsPage::SetControlValue(parameter, number, text);
    // A check box set from code sends no click, so the dependent lists are updated here.
    UpdateEnabling();
    return done;
}

void COptimizationPage::ApplyExtra() {
    wk::ComboBox* c = GetCombo(kAcAdapter);
    const int at = c ? c->GetCurSel() : -1;
    if (at >= 0 && at < int(m_AdapterNames.size()))
        settings::GetAppParams().OpenGLDeviceName = m_AdapterNames[size_t(at)];
}

// Every row names its parameter, so the page adds no handling of its own.
CProxyPageDlg::CProxyPageDlg() : COptionsPage(311, "Proxy Options", ProxyRows()) {}

// ---- Internet connection page

namespace {

constexpr UINT kNetUpdate = 2251, kNetUseProxy = 2246, kNetAddress = 1006, kNetPort = 1004,
               kNetNeedAuth = 1223, kNetProxyLogin = 1007, kNetProxyPassword = 1005,
               kNetCloudSeparator = 2358, kNetLogin = 1008, kNetPassword = 1009, kNetLogout = 2254,
               kNetSave = 2253, kNetMapSeparator = 2359, kNetProvider = 2625,
               kNetMapLanguage = 2626, kNetApiKey = 1010, kNetCopyright = 1224;
// Shown in the password box in place of a known cloud password, so the real one isn't put into the
// control. OnSave refuses it as a password.
constexpr char kPlaceholder[] = "*****";

std::vector<OptionRow> InternetRows() {
    std::vector<OptionItem> periods;
    const char* const names[] = {"Every time",    "Every day",   "Twice a week", "Every week",
                                 "Twice a month", "Every month", "Never"};
    // The captions have consecutive string ids: period 2 uses 20272, "Twice a week". The position
    // is what UpdatePeriod stores, so 6 means no checks.
    for (int i = 0; i < 7; ++i)
        periods.push_back({dlg::Str(UINT(20270 + i), names[i])});
    // Languages are stored by number, with -1 for the automatic choice, so their order in the list
    // is free.
    std::vector<OptionItem> languages{{dlg::Key("GPSPath.MapLanguage", "Auto"), -1}};
    const std::pair<const char*, int> langs[] = {
        {"English", 0}, {"Deutsch", 2}, {"Français", 5},  {"Italiano", 6},
        {"Русский", 1}, {"Español", 7}, {"Português", 8}, {"Polski", 3},
        {"Türkçe", 11}, {"日本語", 4},  {"中文简体", 9},  {"हिंदी", 12},
        {"বাংলা", 14},  {"فارسی", 10},  {"اردو", 13},     {"العربية", 15}};
    for (const auto& [name, id] : langs)
        languages.push_back({name, id});
    OptionRow password{K::Text, kNetProxyPassword, "Proxy password:", ""};
    // Makes the box show mask characters instead of the text.
    password.extraStyle = wk::ES_PASSWORD;
    OptionRow cloudPassword{K::Text, kNetPassword, "Password:", ""};
    cloudPassword.extraStyle = wk::ES_PASSWORD;
    return {
        Combo(K::ComboIndex, kNetUpdate, "Check for updates every:", "UpdatePeriod", periods),
        Check(kNetUseProxy, "Use a proxy server", "UseProxy"),
        OptionRow{K::Text, kNetAddress, "Proxy address:", "ProxyIP"},
        OptionRow{K::Text, kNetPort, "Proxy port:", ""},
        Check(kNetNeedAuth, "Proxy server needs authentication", "NeedAuth"),
        OptionRow{K::Text, kNetProxyLogin, "Proxy login:", "ProxyLogin"},
        password,
        OptionRow{K::Separator, kNetCloudSeparator, "Cloud credentials", ""},
        OptionRow{K::Text, kNetLogin, "Login:", ""},
        cloudPassword,
        OptionRow{K::Button, kNetSave, "Save", ""},
        OptionRow{K::Button, kNetLogout, "Logout", ""},
        OptionRow{K::Separator, kNetMapSeparator, "Map settings", ""},
        Combo(K::ComboIndex, kNetProvider, "Map provider:", "",
              {{dlg::Key("AppSettings.OpenStreetMap", "OpenStreetMap")},
               {dlg::Key("AppSettings.GoogleMaps", "Google Maps")}}),
        Combo(K::ComboData, kNetMapLanguage, "Map language:", "", languages),
        OptionRow{K::Text, kNetApiKey, "API key:", ""},
        Check(kNetCopyright, "Add copyright information by default", "MapCopyrightDef"),
    };
}

// A pasted key keeps its printable characters only.
std::string CleanKey(const std::string& key) {
    std::string out;
    // The cast matters where char is signed: bytes from 0x80 up would be negative and would be
    // dropped, breaking UTF-8 text. "ab\r\nc" becomes "abc", and spaces are kept.
    for (char c : key)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
            out += c;
    return out;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CInternetPageDlg, COptionsPage)
WK_ON_BN_CLICKED(kNetUseProxy, OnUseProxy)
WK_ON_BN_CLICKED(kNetNeedAuth, OnNeedAuth)
WK_ON_BN_CLICKED(kNetSave, OnSave)
WK_ON_BN_CLICKED(kNetLogout, OnLogout)
WK_ON_CBN_SELCHANGE(kNetProvider, OnProviderChanged)
WK_ON_EN_CHANGE(kNetLogin, OnLoginChanged)
WK_ON_EN_CHANGE(kNetPassword, OnPasswordChanged)
WK_END_MESSAGE_MAP()

CInternetPageDlg::CInternetPageDlg(CloudSignIn signIn, std::string* keptPassword)
    : COptionsPage(328, "Internet connection", InternetRows()), m_SignIn(std::move(signIn)),
      m_pKeptPassword(keptPassword) {}

// The API keys held for both providers are wiped together with the page.
CInternetPageDlg::~CInternetPageDlg() {
    WipeText(m_PendingKeys[0]);
    WipeText(m_PendingKeys[1]);
}

const char* CInternetPageDlg::PasswordPlaceholder() {
    return kPlaceholder;
}

// Skips leading white space and reads digits up to the first other character: " 8080x" gives 8080.
// Text without digits, an empty one included, gives 0, while a minus sign or a value over 65535
// gives no port.
std::optional<int> CInternetPageDlg::ParsePort(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && text[i] == '-')
        return std::nullopt;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so a long run of digits is refused before the number could
        // overflow.
        if (value > 65535)
            return std::nullopt;
    }
    return int(value);
}

void CInternetPageDlg::InitControls() {
    SelectComboData(kNetMapLanguage, settings::GetAppParams().GPXMapLanguage);
    // Save stays disabled until the login or the password is edited.
    dlg::Enable(*this, kNetSave, false);
}

void CInternetPageDlg::SetPasswordText(const std::string& text) {
    const bool ready = m_bReady;
    m_bReady = false; // a text set here is no edit of the user's
    SetDlgItemText(kNetPassword, text);
    // The earlier state is put back rather than true, so a call made while the page is being
    // filled doesn't turn edit handling on too soon.
    m_bReady = ready;
}

void CInternetPageDlg::ReloadFromSettings(int reason) {
    // Keeps the change handlers from taking the texts set below for edits, which would enable
    // Save.
    m_bReady = false;
    COptionsPage::ReloadFromSettings(reason);
    const settings::AppParams& p = settings::GetAppParams();
    SetDlgItemText(kNetPort, std::to_string(p.ProxyPort));
    SetDlgItemText(kNetProxyPassword, p.ProxyPassword);
    SetDlgItemText(kNetLogin, p.CloudUserLogin);
    // The password is looked up just to learn whether there is one. The credential store is asked
    // first, then the string kept by the caller, which may be absent. With an empty login neither
    // is asked and the box stays empty.
    std::string known;
    if (!p.CloudUserLogin.empty() &&
        !GetCredentialStore().GetUserPassword(p.CloudUserLogin, known) && m_pKeptPassword)
        known = *m_pKeptPassword;
    SetDlgItemText(kNetPassword, known.empty() ? "" : kPlaceholder);
    WipeText(known);
    m_nProvider = std::clamp(p.GPXMapProvider, 0, 1);
    if (wk::ComboBox* c = GetCombo(kNetProvider))
        c->SetCurSel(m_nProvider);
    // One key box serves two providers: slot 0 holds the OpenStreetMap key and slot 1 the Google
    // key, and the box shows the slot of m_nProvider.
    m_PendingKeys[0] = p.APIKeyOSM;
    m_PendingKeys[1] = p.APIKeyGoogle;
    SetDlgItemText(kNetApiKey, m_PendingKeys[m_nProvider]);
    dlg::Enable(*this, kNetCopyright, m_nProvider == 0);
    dlg::Enable(*this, kNetMapLanguage, m_nProvider == 1);
    ApplyProxyEnabling();
    m_bReady = true;
}

void CInternetPageDlg::ApplyProxyEnabling() {
    const bool use = IsChecked(kNetUseProxy);
    for (UINT id : {kNetAddress, kNetPort, kNetNeedAuth})
        dlg::Enable(*this, id, use);
    // Login and password need both boxes checked. With the proxy off they are disabled even if
    // authentication is still checked.
    const bool auth = use && IsChecked(kNetNeedAuth);
    dlg::Enable(*this, kNetProxyLogin, auth);
    dlg::Enable(*this, kNetProxyPassword, auth);
}

void CInternetPageDlg::OnUseProxy() {
    ApplyProxyEnabling();
}

void CInternetPageDlg::OnNeedAuth() {
    // The proxy box needn't be read here: this check box is enabled only while the proxy is in
    // use.
    const bool auth = IsChecked(kNetNeedAuth);
    dlg::Enable(*this, kNetProxyLogin, auth);
    dlg::Enable(*this, kNetProxyPassword, auth);
}

void CInternetPageDlg::OnProviderChanged() {
    wk::ComboBox* c = GetCombo(kNetProvider);
    const int now = c ? std::clamp(c->GetCurSel(), 0, 1) : 0;
    // The box still shows the old provider's key, so it is stored under the old index before
    // m_nProvider changes. Typing "A" for provider 0 and switching to 1 puts "A" into slot 0 and
    // shows slot 1.
    m_PendingKeys[m_nProvider] = CleanKey(GetDlgItemText(kNetApiKey));
    m_nProvider = now;
    SetDlgItemText(kNetApiKey, m_PendingKeys[now]);
    dlg::Enable(*this, kNetCopyright, now == 0);
    dlg::Enable(*this, kNetMapLanguage, now == 1);
}

void CInternetPageDlg::OnLoginChanged() {
    if (m_bReady)
        dlg::Enable(*this, kNetSave, true);
}

void CInternetPageDlg::OnPasswordChanged() {
    if (!m_bReady)
        return;
    dlg::Enable(*this, kNetSave, true);
    // Tells OnSave to read the box. While this is false the box may hold the placeholder, and the
    // password comes from the store instead.
    m_bPasswordEdited = true;
}

// Signs in to the cloud with the login and password and stores them if that succeeds. It acts at
// once and doesn't wait for the dialog's OK. With no password there is no sign-in, and the login
// alone is saved.
void CInternetPageDlg::OnSave() {
    settings::AppParams& p = settings::GetAppParams();
    const std::string login = GetDlgItemText(kNetLogin);
    std::string password;
    if (m_bPasswordEdited) {
        password = GetDlgItemText(kNetPassword);
        if (password == kPlaceholder)
            password.clear(); // the placeholder is never a password
        // A password is text: a NUL cuts it where the credential store would.
        password = password.substr(0, password.find('\0'));
    } else if (!GetCredentialStore().GetUserPassword(login, password) && m_pKeptPassword) {
        // The password wasn't edited and the store has none for this login, so the caller's kept
        // one is used.
        password = *m_pKeptPassword;
    }
    if (password.empty()) {
        // A password the user emptied means the stored credentials are to go. If it wasn't edited,
        // there was simply none to find, and the store is left alone.
        if (m_bPasswordEdited) {
            m_bPasswordEdited = false;
            GetCredentialStore().DeleteCloudCredentials();
        }
        p.CloudUserLogin = login;
        base::SaveAppSetting(nullptr, &p.CloudUserLogin, -1);
        dlg::Enable(*this, kNetSave, false);
        return;
    }
    // Filled from the controls, so the sign-in uses the proxy as it is shown now, before OK has
    // stored it.
    http::ProxySettings proxy;
    const bool useProxy = IsChecked(kNetUseProxy);
    if (useProxy) {
        proxy.useProxy = true;
        proxy.host = GetDlgItemText(kNetAddress);
        // A port that can't be used, such as "70000", is replaced by the stored one.
        proxy.port = ParsePort(GetDlgItemText(kNetPort)).value_or(p.ProxyPort);
        proxy.needAuth = IsChecked(kNetNeedAuth);
        proxy.login = GetDlgItemText(kNetProxyLogin);
        proxy.password = GetDlgItemText(kNetProxyPassword);
    }
    // A null proxy pointer means the proxy box is off. Without a sign-in function the result is 5,
    // which takes the failure path below.
    const int result = m_SignIn ? m_SignIn(login, password, useProxy ? &proxy : nullptr) : 5;
    WipeText(proxy.password);
    // After a failure nothing is stored, and Save and the edited mark stay as they were, so the
    // user can correct the text and try again.
    if (result != 0) {
        WipeText(password);
        INT_PTR answer = 0;
        msg::CMessage(cloud::GetNetErrcKey(result), 513, msg::DefaultMessageOptions(0))
            .Show(answer, this);
        return;
    }
    m_bPasswordEdited = false;
    GetCredentialStore().SetUserPassword(login, password);
    p.CloudUserLogin = login;
    // The kept copy has to be taken before the local password is wiped.
    if (m_pKeptPassword)
        *m_pKeptPassword = password;
    WipeText(password);
    base::SaveAppSetting(nullptr, &p.CloudUserLogin, -1);
    // Goes through SetPasswordText, so the placeholder doesn't count as an edit and enable Save
    // again.
    SetPasswordText(kPlaceholder);
    dlg::Enable(*this, kNetSave, false);
}

// Removes the stored credentials and the caller's kept password. The login stays in its box and in
// the settings.
void CInternetPageDlg::OnLogout() {
    GetCredentialStore().DeleteCloudCredentials();
    if (m_pKeptPassword)
        WipeText(*m_pKeptPassword);
    SetPasswordText("");
    m_bPasswordEdited = false;
}

bool CInternetPageDlg::ShowsParameter(const std::string& parameter) const {
    return parameter == "ProxyPort" || parameter == "ProxyPassword" ||
           parameter == "GPXMapProvider" || parameter == "GPXMapLanguage" ||
           parameter == "APIKeyOSM" || parameter == "APIKeyGoogle" ||
           COptionsPage::ShowsParameter(parameter);
}

bool CInternetPageDlg::SetControlValue(const std::string& parameter,
                                       const std::optional<double>& number,
                                       const std::optional<std::string>& text) {
    if (parameter == "ProxyPort") {
        // Text wins over a number, and with neither the box is emptied. The range isn't checked
        // until ParsePort reads the box.
        SetDlgItemText(kNetPort, text ? *text : number ? std::to_string(int(*number)) : "");
        return true;
    }
    if (parameter == "ProxyPassword" && text) {
        SetDlgItemText(kNetProxyPassword, *text);
        return true;
    }
    if (parameter == "GPXMapProvider" && number) {
        GetCombo(kNetProvider)->SetCurSel(std::clamp(int(*number), 0, 1));
        // Called by hand so that the key box and the enabled options follow the new provider.
        OnProviderChanged();
        return true;
    }
    if (parameter == "GPXMapLanguage" && number)
        return SelectComboData(kNetMapLanguage, int(*number));
    if ((parameter == "APIKeyOSM" || parameter == "APIKeyGoogle") && text) {
        const int provider = parameter == "APIKeyOSM" ? 0 : 1;
        // The shown provider's key has to go into the box: its slot is overwritten from the box on
        // a provider change or on OK, so a key put there directly would be lost. The other
        // provider's key goes straight to its slot.
        if (provider == m_nProvider)
            SetDlgItemText(kNetApiKey, *text);
        else
            m_PendingKeys[provider] = CleanKey(*text);
        return true;
    }
    return COptionsPage::SetControlValue(parameter, number, text);
}

// Stores the values of the rows without a parameter. The cloud login and password are not among
// them; OnSave handles those.
void CInternetPageDlg::ApplyExtra() {
    settings::AppParams& p = settings::GetAppParams();
    // A port out of 0..65535 is refused: the previous value stays.
    if (const auto port = ParsePort(GetDlgItemText(kNetPort)))
        p.ProxyPort = *port;
    p.ProxyPassword = GetDlgItemText(kNetProxyPassword);
    wk::ComboBox* provider = GetCombo(kNetProvider);
    p.GPXMapProvider = provider ? std::clamp(provider->GetCurSel(), 0, 1) : 0;
    // The box may hold a newer key than its slot, so it is collected before both slots are stored.
    m_PendingKeys[m_nProvider] = CleanKey(GetDlgItemText(kNetApiKey));
    p.APIKeyOSM = m_PendingKeys[0];
    p.APIKeyGoogle = m_PendingKeys[1];
    // No selection is clamped to row 0, the automatic choice, which stores -1. With an empty list
    // the stored language stays.
    if (wk::ComboBox* c = GetCombo(kNetMapLanguage); c && c->GetCount() > 0)
        p.GPXMapLanguage = int(c->GetItemData(std::clamp(c->GetCurSel(), 0, c->GetCount() - 1)));
}

} // namespace qc::ui
