// The "Export audio" dialog.

#include "ui/converter/AudioExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "media/convert/FormatsConverterEx.h"
#include "media/profiles/ProfileManager.h"
#include "media/profiles/ValueTables.h"
#include "model/filedesc/DstFileDesc.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/profiles/ProfileConfig.h"
#include "platform/media/writer/WriterFit.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "ui/automation/JsonWriter.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

// Runs an audio export from a modal dialog, with the conversion going on inside the button's own
// handler. Choosing a format refills the option lists from shared tables and gives the output path
// the matching extension. Export then turns the selected rows into a format object, applies it to
// the destination descriptor and hands that descriptor's joiner to a driver, which calls back into
// the dialog for the file name, progress and errors. The callbacks and Export share m_bIdle, which
// is false during a run and set to true to ask for a stop, and m_bFailed, which records an error.
CAudioExport* g_Open = nullptr;

std::string Str(UINT id, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringById(id, fallback);
}

// Rows of AudioExportBitrates in the order shown, highest first: row 14 is 320 and row 2 is 32.
// These are positions, so reordering that table changes what is offered here.
const std::vector<int> kMp3Bitrates = {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
// Rows of AudioExportRates, from 48000 (row 8) down to 8000 (row 1). Row 0, "Original", is left
// out, so a run gets a concrete rate.
const std::vector<int> kRates = {8, 7, 6, 5, 4, 3, 2, 1};
const std::vector<int> kChannels = {2, 1};

// The manager's audio format object of a format and codec row; without a manager the same
// default format of the application's profile configuration.
media::Ref<media::IAudioFormat> AudioFormatFor(const profiles::CProfileManager* manager,
                                               std::int32_t type, std::int32_t codec) {
    // codec is a row of AudioCodecTable, not a codec id; the fallback below translates it and
    // therefore has to check its range first. An empty reference means failure, which Export
    // reports as an error.
    if (manager)
        return manager->CreateAudioInterface(type, codec);
    media::IProfileConfig* config = profiles::GetProfileConfig();
    if (!config || codec < 0 || codec >= std::int32_t(profiles::AudioCodecTable.size()))
        return {};
    media::Ref<media::Object> object;
    if (FAILED(config->GetDefaultStreamFormat(1, type,
                                              profiles::AudioCodecTable[std::size_t(codec)].codecId,
                                              media::kDefaultAudioStream, 0, object)))
        return {};
    return media::Query<media::IAudioFormat>(object);
}

} // namespace

// The position in this table is the format index used throughout: row i belongs to m_Radios[i] and
// to control IDC_WAV + i. The radio loops count to 6, so a new format needs a row, a radio, an
// adjoining id and new loop limits together. M4A and AAC share codec row 3 and differ in container
// and extension. AMR offers bitrate rows 27 to 20 (12.2 to 4.75), 8000 Hz and mono.
const std::vector<AudioExportFormat>& AudioExportFormats() {
    static const std::vector<AudioExportFormat> t = {
        {".wav", 1, 1, {}, kRates, kChannels, "WAV Audio (*.wav)|*.wav||"},
        {".mp3", 2, 2, kMp3Bitrates, kRates, kChannels, "MPEG Audio (*.mp3)|*.mp3||"},
        {".m4a", 126, 3, kMp3Bitrates, kRates, kChannels, "M4A Audio (*.m4a)|*.m4a||"},
        {".aac", 0, 3, kMp3Bitrates, kRates, kChannels, "AAC Audio (*.aac)|*.aac||"},
        {".ogg", 101, 13, kMp3Bitrates, kRates, kChannels, "Ogg Vorbis (*.ogg)|*.ogg||"},
        {".amr",
         7,
         9,
         {27, 26, 25, 24, 23, 22, 21, 20},
         {1},
         {1},
         "3gpp AMR Audio (*.amr)|*.amr||"},
    };
    return t;
}

// Goes from format index to codec row to codec id and asks whether an encoder exists for it. An
// index or row out of range counts as not writable. OnInitDialog and EnableControls both rely on
// this answer to keep a radio greyed.
bool AudioExportFormatWritable(int index) {
    const auto& formats = AudioExportFormats();
    if (index < 0 || std::size_t(index) >= formats.size())
        return false;
    const int row = formats[std::size_t(index)].codec;
    if (row < 0 || std::size_t(row) >= profiles::AudioCodecTable.size())
        return false;
    return media::HasEncoderFor(profiles::AudioCodecTable[std::size_t(row)].codecId,
                                media::MediaKind::Audio);
}

// Looked up by row, because the values are whole numbers and not unique: "6.7 " and "6.6 " both
// give 7. The text is what the user sees, the value what Export multiplies by 1000, so "12.2 "
// yields 12000.
const std::vector<AudioExportValue>& AudioExportBitrates() {
    static const std::vector<AudioExportValue> t = {
        {"16 ", 16},    {"24 ", 24},    {"32 ", 32},    {"40 ", 40},    {"48 ", 48},
        {"64 ", 64},    {"80 ", 80},    {"96 ", 96},    {"112 ", 112},  {"128 ", 128},
        {"160 ", 160},  {"192 ", 192},  {"224 ", 224},  {"256 ", 256},  {"320 ", 320},
        {"384 ", 384},  {"448 ", 448},  {"512 ", 512},  {"576 ", 576},  {"640 ", 640},
        {"4.75 ", 4},   {"5.15 ", 5},   {"5.9 ", 6},    {"6.7 ", 7},    {"7.4 ", 8},
        {"7.95 ", 9},   {"10.2 ", 10},  {"12.2 ", 12},  {"6.6 ", 7},    {"8.85 ", 9},
        {"12.65 ", 13}, {"14.25 ", 14}, {"15.85 ", 16}, {"18.25 ", 18}, {"19.85 ", 20},
        {"23.05 ", 23}, {"23.85 ", 24},
    };
    return t;
}

// The rows are not in numeric order: 12000 is row 12, after 96000. Format lists name rows, so
// insert new rates at the end.
const std::vector<AudioExportValue>& AudioExportRates() {
    static const std::vector<AudioExportValue> t = {
        {"Original", 0},  {"8000", 8000},   {"11025", 11025}, {"16000", 16000}, {"22050", 22050},
        {"24000", 24000}, {"32000", 32000}, {"44100", 44100}, {"48000", 48000}, {"64000", 64000},
        {"88200", 88200}, {"96000", 96000}, {"12000", 12000},
    };
    return t;
}

const std::vector<AudioExportValue>& AudioExportChannels() {
    static const std::vector<AudioExportValue> t = {{"Original", 0}, {"Mono", 1}, {"Stereo", 2}};
    return t;
}

// A dot counts as the start of an extension only inside the last path component and not as its
// first character. "/a/song.wav" with ".mp3" gives "/a/song.mp3"; "/a.b/song" gives
// "/a.b/song.mp3", as the dot lies before the slash; "/a/.song" gives "/a/.song.mp3".
std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return path + extension;
    return path.substr(0, dot) + extension;
}

const wk::DialogTemplate& CAudioExport::Template() {
    // Built on first use and kept in static storage, so the reference passed to the base class
    // stays valid for the life of every dialog.
    static const wk::DialogTemplate t = [] {
        wk::DialogTemplate t;
        t.id = IDD;
        t.size = SIZE{260, 196};
        t.caption = "Export audio";
        t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU;
        // Most controls start from this visible child style. "Split files" is given WS_CHILD
        // without WS_VISIBLE, so it exists and can be bound but is not shown.
        const DWORD child = wk::WS_CHILD | wk::WS_VISIBLE;
        const DWORD radio = child | wk::WS_TABSTOP | wk::BS_AUTORADIOBUTTON;
        const DWORD combo = child | wk::WS_TABSTOP | wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL;
        const DWORD button = child | wk::WS_TABSTOP;
        t.items = {
            {IDC_FORMAT_GROUP, wk::kButtonClass, "Output format", RECT{7, 4, 253, 50},
             child | wk::BS_GROUPBOX, 0},
            {IDC_WAV, wk::kButtonClass, "WAV (PCM)", RECT{14, 16, 90, 28}, radio | wk::WS_GROUP, 0},
            {IDC_MP3, wk::kButtonClass, "MP3", RECT{94, 16, 170, 28}, radio, 0},
            {IDC_M4A, wk::kButtonClass, "M4A (AAC)", RECT{174, 16, 250, 28}, radio, 0},
            {IDC_AAC, wk::kButtonClass, "AAC", RECT{14, 32, 90, 44}, radio, 0},
            {IDC_OGG, wk::kButtonClass, "OGG (Vorbis)", RECT{94, 32, 170, 44}, radio, 0},
            {IDC_AMR, wk::kButtonClass, "AMR (AMRNB)", RECT{174, 32, 250, 44}, radio, 0},
            {IDC_BITRATE_LABEL, wk::kStaticClass, "Bitrate:", RECT{7, 58, 80, 68}, child, 0},
            {IDC_BITRATE, wk::kComboBoxClass, "", RECT{7, 70, 80, 84}, combo, 0},
            {IDC_RATE_LABEL, wk::kStaticClass, "Frequency:", RECT{93, 58, 166, 68}, child, 0},
            {IDC_RATE, wk::kComboBoxClass, "", RECT{93, 70, 166, 84}, combo, 0},
            {IDC_CHANNELS_LABEL, wk::kStaticClass, "Channels:", RECT{180, 58, 253, 68}, child, 0},
            {IDC_CHANNELS, wk::kComboBoxClass, "", RECT{180, 70, 253, 84}, combo, 0},
            {IDC_OUTPUT_LABEL, wk::kStaticClass, "Output file(s):", RECT{7, 90, 253, 100}, child,
             0},
            {IDC_OUTPUT, wk::kEditClass, "", RECT{7, 102, 196, 116},
             child | wk::WS_TABSTOP | wk::WS_BORDER, 0},
            {IDC_BROWSE, wk::kButtonClass, "Browse...", RECT{200, 102, 253, 116}, button, 0},
            {IDC_USE_ZONES, wk::kButtonClass, "Use Areas of Deletion", RECT{7, 122, 160, 134},
             child | wk::WS_TABSTOP | wk::BS_AUTOCHECKBOX, 0},
            {IDC_SPLIT, wk::kButtonClass, "Split files", RECT{190, 122, 253, 134},
             wk::WS_CHILD | wk::BS_AUTOCHECKBOX, 0},
            {IDC_PROGRESS, wk::kProgressClass, "", RECT{7, 142, 253, 152}, child, 0},
            {IDC_EXPORT, wk::kButtonClass, "Export", RECT{142, 172, 196, 188}, button, 0},
            {IDC_CLOSE, wk::kButtonClass, "Close", RECT{200, 172, 253, 188}, button, 0},
        };
        return t;
    }();
    return t;
}

CAudioExport::CAudioExport(wk::Wnd* parent) : wk::Dialog(Template(), parent) {}

CAudioExport::~CAudioExport() {
    // Another dialog may have registered itself since, so the pointer is cleared only if it still
    // refers to this one.
    if (g_Open == this)
        g_Open = nullptr;
}

// Null until a dialog has reached OnInitDialog. The pointer is not owned and is cleared by the
// destructor, not by closing the window.
CAudioExport* CAudioExport::GetOpen() {
    return g_Open;
}

// The range 1155 to 1160 is IDC_WAV to IDC_AMR written as numbers; change both together.
WK_BEGIN_MESSAGE_MAP(CAudioExport, wk::Dialog)
WK_ON_COMMAND_RANGE(1155, 1160, OnFormat)
WK_ON_BN_CLICKED(IDC_CLOSE, OnCloseClicked)
WK_ON_BN_CLICKED(IDC_BROWSE, OnBrowseClicked)
WK_ON_BN_CLICKED(IDC_EXPORT, OnExportClicked)
WK_END_MESSAGE_MAP()

void CAudioExport::DoDataExchange(wk::DDX* dx) {
    wk::Dialog::DoDataExchange(dx);
    // Relies on the six radio ids being consecutive and in the order of AudioExportFormats.
    for (int i = 0; i < 6; ++i)
        wk::DDX_Control(dx, IDC_WAV + UINT(i), m_Radios[i]);
    wk::DDX_Control(dx, IDC_BITRATE, m_Bitrate);
    wk::DDX_Control(dx, IDC_RATE, m_Rate);
    wk::DDX_Control(dx, IDC_CHANNELS, m_Channels);
    wk::DDX_Control(dx, IDC_OUTPUT, m_Output);
    wk::DDX_Control(dx, IDC_PROGRESS, m_Progress);
    wk::DDX_Control(dx, IDC_USE_ZONES, m_UseZones);
    wk::DDX_Control(dx, IDC_SPLIT, m_Split);
    wk::DDX_Control(dx, IDC_EXPORT, m_ExportButton);
    wk::DDX_Control(dx, IDC_CLOSE, m_CloseButton);
    wk::DDX_Control(dx, IDC_BROWSE, m_BrowseButton);
}

BOOL CAudioExport::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    g_Open = this;
    QC_LOG_INFO("CAudioExport: %s", m_strOutputPath.c_str());
    SetWindowText(
        base::CLanguageManager::Instance().GetStringByKey("AudioExport.Caption", "Export audio"));
    m_Progress.SetRange32(0, 100);
    m_Progress.SetPos(0);
    // Kept because Export replaces this caption with the cancel text during a run and has to put
    // it back.
    m_strExportCaption = m_ExportButton.GetWindowText();
    m_strCancelCaption = Str(20103, "Cancel");
    // A format whose encoder this build lacks is greyed, its caption saying why (in the room of
    // the button: its name, without the codec's, and the reason).
    for (int i = 0; i < 6; ++i)
        if (!AudioExportFormatWritable(i)) {
            const std::string caption = m_Radios[i].GetWindowText();
            // "M4A (AAC)" becomes "M4A: no encoder". "MP3" has no " (", so find returns npos and
            // substr keeps the whole name.
            m_Radios[i].SetWindowText(caption.substr(0, caption.find(" (")) + ": no encoder");
            m_Radios[i].EnableWindow(FALSE);
        }
    // MP3 is the starting choice. This also fills the lists and rewrites the extension of
    // m_strOutputPath, so the opener has to set the path before the dialog starts.
    SelectFormat(1);
    return TRUE;
}

void CAudioExport::OnFormat(UINT id) {
    // Turns the control id into a table index: IDC_OGG, 1159, minus 1155 is 4.
    SelectFormat(int(id) - int(IDC_WAV));
}

// An index out of range is ignored and the former choice stays. That keeps m_nFormat a valid row,
// which Browse, EnableControls and Export depend on when they index the table unchecked.
void CAudioExport::SelectFormat(int index) {
    if (index < 0 || index >= int(AudioExportFormats().size()))
        return;
    m_nFormat = index;
    // Sets all six, since a call from code has no click behind it to move the check mark.
    for (int i = 0; i < 6; ++i)
        m_Radios[i].SetCheck(i == index ? 1 : 0);
    const AudioExportFormat& f = AudioExportFormats()[std::size_t(index)];
    // Fills one combo with the rows named in list and selects the preferred value, or the first
    // entry if the format does not offer it. For MP3, 128 is row 9 and lands at position 5; AMR
    // has no 128 and starts at 12.2. An empty list, as for WAV bitrates, leaves the combo disabled
    // and without a selection.
    const auto fill = [](wk::ComboBox& combo, const std::vector<int>& list,
                         const std::vector<AudioExportValue>& table, const std::string& unit,
                         std::int32_t preferred) {
        combo.ResetContent();
        int chosen = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const AudioExportValue& v = table[std::size_t(list[i])];
            const int at = combo.AddString(v.text + unit);
            // The item carries its table row, not its value or list position, so that Selected can
            // find the value again.
            combo.SetItemData(at, LPARAM(list[i]));
            if (v.value == preferred)
                chosen = int(i);
        }
        if (!list.empty())
            combo.SetCurSel(chosen);
        combo.EnableWindow(!list.empty());
    };
    // The bitrate texts end in a space already ("128 ").
    fill(m_Bitrate, f.bitrates, AudioExportBitrates(), Str(20035, "kbps"), 128);
    // Unlike the bitrate texts, the rate texts have no trailing space, so the unit brings one.
    fill(m_Rate, f.rates, AudioExportRates(), " " + Str(20037, "Hz"), 44100);
    fill(m_Channels, f.channels, AudioExportChannels(), "", 2);
    m_strOutputPath = ReplaceExtension(m_strOutputPath, f.extension);
    ShowPath();
}

void CAudioExport::ShowPath() {
    // Without a window for the edit the path just stays in m_strOutputPath. Export copies in the
    // other direction, from the edit to the member.
    if (m_Output.m_hWnd)
        m_Output.SetWindowText(m_strOutputPath);
}

// Goes from selection to item data to table row: MP3's "128 " entry holds row 9, whose value is
// 128. Returns -1 for no selection or a row outside the table; Export reads a bitrate of -1 as
// "this format has none".
int CAudioExport::Selected(const wk::ComboBox& combo,
                           const std::vector<AudioExportValue>& table) const {
    const int sel = combo.GetCurSel();
    if (sel < 0)
        return -1;
    const auto index = std::size_t(combo.GetItemData(sel));
    return index < table.size() ? table[index].value : -1;
}

// Returns false and leaves the path alone if the user backs out. Besides the Browse button,
// GetOutputFileName uses it after a "No" to overwriting.
bool CAudioExport::Browse() {
    const AudioExportFormat& f = AudioExportFormats()[std::size_t(m_nFormat)];
    CFileDialogEx dialog(false, std::string("*") + f.extension, m_strOutputPath,
                         wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST, f.filter, this);
    if (dialog.DoModal() != wk::IDOK)
        return false;
    m_strOutputPath = dialog.GetPathName();
    ShowPath();
    return true;
}

void CAudioExport::OnBrowseClicked() {
    Browse();
}

void CAudioExport::OnCloseClicked() {
    // Ignored during a run: Export is then still on the stack beneath the message pump, using this
    // dialog and its driver.
    if (m_bIdle)
        EndDialog(wk::IDCANCEL);
}

// Sends the dialog's cancel command through the same idle check instead of letting the base class
// end it.
void CAudioExport::OnCancel() {
    OnCloseClicked();
}

// The Export button is left out on purpose of the list below, as it serves as Cancel during a run.
// The bitrate combo comes back only for a format that has bitrates, so it stays grey for WAV.
void CAudioExport::EnableControls(bool enable) {
    const bool bitrates = !AudioExportFormats()[std::size_t(m_nFormat)].bitrates.empty();
    m_Bitrate.EnableWindow(enable && bitrates);
    for (wk::Wnd* w :
         {static_cast<wk::Wnd*>(&m_Rate), static_cast<wk::Wnd*>(&m_Channels),
          static_cast<wk::Wnd*>(&m_BrowseButton), static_cast<wk::Wnd*>(&m_CloseButton),
          static_cast<wk::Wnd*>(&m_UseZones), static_cast<wk::Wnd*>(&m_Split)})
        w->EnableWindow(enable);
    // Asks about the encoder again, or the end of a run would enable radios that OnInitDialog had
    // greyed.
    for (int i = 0; i < 6; ++i)
        m_Radios[i].EnableWindow(enable && AudioExportFormatWritable(i));
}

void CAudioExport::OnExportClicked() {
    if (!m_bIdle) {
        // A click while exporting asks for a stop; the next callback turns it into one.
        m_bIdle = true;
        return;
    }
    Export();
}

// Runs start to finish on the caller's stack and returns after the result has been shown. Without
// a destination descriptor it returns at once, with no state changed and no message.
void CAudioExport::Export() {
    if (!m_pDstFileDesc)
        return;
    m_bIdle = false;
    EnableControls(false);
    m_ExportButton.SetWindowText(m_strCancelCaption);
    const bool useZones = m_UseZones.GetCheck() == 1;
    // The overwrite answer and the error record belong to one run, so they are cleared here. A
    // last result of 0 stands for "stopped" unless a later branch sets 1 or -1.
    m_bOverwriteAll = false;
    m_bFailed = false;
    m_nFirstError = 0;
    m_nLastResult = 0;
    // The path typed into the edit is the output.
    if (m_Output.m_hWnd)
        m_strOutputPath = m_Output.GetWindowText();
    const AudioExportFormat& f = AudioExportFormats()[std::size_t(m_nFormat)];
    const auto showError = [this] {
        TaskMessageBoxSimple(
            nullptr, Str(23030, "Error during conversion. The conversion was not completed!"),
            Str(20004, "Error"), 0x201, this);
    };
    media::Ref<media::IAudioFormat> format = AudioFormatFor(m_pProfileManager, m_nFormat, f.codec);
    if (!format) {
        QC_LOG_ERROR("CAudioExport: no audio format for %s", f.extension);
        m_nLastResult = -1;
        showError();
    } else {
        const int bitrate = Selected(m_Bitrate, AudioExportBitrates());
        const int rate = Selected(m_Rate, AudioExportRates());
        const int channels = Selected(m_Channels, AudioExportChannels());
        // Works on a copy: fields not set below keep the format object's defaults, and nothing
        // takes effect until SetInfo.
        media::AudioFormatInfo info = format->GetInfo();
        info.sampleRate = std::max(0, rate);
        info.channels = std::max(0, channels);
        info.channelMask = media::DefaultChannelMask(info.channels);
        // MP3 at 128 gives 128000. WAV has no bitrate selection, so Selected returned -1 and the
        // figure comes from rate and channels: 44100 * 2 * 2 = 176400. It therefore has to follow
        // the two assignments above.
        info.bitrate = bitrate >= 0 ? bitrate * 1000 : info.sampleRate * info.channels * 2;
        format->SetInfo(info);
        m_nLastBitrate = info.bitrate;
        m_nLastRate = info.sampleRate;
        m_nLastChannels = info.channels;

        media::Ref<media::IPropertyBag> profile = media::CreatePropertyBag();
        media::Ref<media::IPropertyBag> stream = media::CreatePropertyBag();
        if (!profile || !stream) {
            QC_LOG_ERROR("CAudioExport::OnBnClickedButtonSave: Create interface fail: 0x%.8X",
                         unsigned(E_OUTOFMEMORY));
        } else {
            // The format goes into the stream bag, the stream bag into the profile, and the
            // profile to the descriptor. This has to happen before Convert, which takes its joiner
            // from that same descriptor.
            stream->Put(media::keys::AVFormat, 0,
                        media::Value(media::Ref<media::Object>(format.Get())));
            profile->SetChild(media::keys::AudioStreamInfo, -1, stream.Get(), media::kChildElement);
            m_pDstFileDesc->ApplyOutputSettings(1, false, true, useZones, profile.Get(),
                                                f.container);
        }
        m_pDriver = std::make_unique<CFormatsConverterEx>();
        // Makes this dialog the receiver of the driver's callbacks, so it must be set before
        // Convert.
        m_pDriver->m_pOwner = this;
        // Starts as a failure so that a descriptor without a joiner ends in the error message.
        HRESULT result = E_FAIL;
        if (media::ISequence* joiner = m_pDstFileDesc->GetJoiner())
            result = m_pDriver->Convert(joiner);
        m_pDriver.reset();
        m_Progress.SetPos(0);
        // Three outcomes: a recorded error or a failed result shows the error; a run with m_bIdle
        // still false is complete; otherwise the user stopped it, and the last result stays 0 with
        // no message.
        if ((m_bFailed && m_nFirstError != 0) || FAILED(result)) {
            m_nLastResult = -1;
            showError();
        } else if (!m_bIdle) {
            m_nLastResult = 1;
            static const std::int32_t kShowInFolder[] = {20117};
            // The extra button's id comes back as the answer; any other answer just closes the
            // message.
            if (ShowTaskMessage("", Str(23029, "Conversion was completed!"), 0x301, this, 0,
                                kShowInFolder, 1, nullptr) == 20117)
                OpenFolderAndSelectFiles({m_strOutputPath});
        }
    }
    m_ExportButton.SetWindowText(m_strExportCaption);
    EnableControls(true);
    // Set after the controls are restored, and reached on both the success and the failure path,
    // so Close works again from here on.
    m_bIdle = true;
}

HRESULT CAudioExport::QueryCancel(StopFlag& stop) {
    // Reports an error noted by OnError. A stop asked for by the user is picked up in OnProgress
    // instead. The request travels in stop; the return value stays 0.
    if (m_bFailed)
        stop = kStop;
    return 0;
}

HRESULT CAudioExport::QueryCancelItem(std::int32_t&, StopFlag& stop) {
    return QueryCancel(stop);
}

HRESULT CAudioExport::OnProgress(double, double done, double, double total, std::int32_t,
                                 std::int32_t, std::int32_t&, StopFlag& stop) {
    // With a total of zero or a value that is not finite the bar keeps its place. The 0.05 lifts
    // values just under a whole percent before int() cuts the fraction: 28.96 of 100 becomes 29.01
    // and shows 29. The result is capped at 100.
    if (total > 0 && std::isfinite(done) && std::isfinite(total))
        m_Progress.SetPos(int(std::min(100.0, done * 100.0 / total + 0.05)));
    // Lets a click on Cancel reach OnExportClicked while Export is still running. It comes before
    // the test of m_bIdle so that a click handled here stops the run in this same call.
    wk::PumpMessages(0);
    if (stop == 0 && m_bIdle)
        stop = kStop;
    return 0;
}

// Codes 1 to 7 end the run; others are ignored. The first code is kept: 3 followed by 5 leaves
// m_nFirstError at 3, which is why m_bFailed is tested before it is set.
HRESULT CAudioExport::OnError(std::int32_t code, HRESULT, StopFlag& stop) {
    if (code >= 1 && code <= 7) {
        if (!m_bFailed)
            m_nFirstError = code;
        m_bFailed = true;
        stop = kStop;
    }
    return 0;
}

// Hands the driver the output path once it is free or the user agrees to replace the file. On a
// stop fileName is left untouched.
HRESULT CAudioExport::GetOutputFileName(std::optional<std::string>& fileName, StopFlag& stop) {
    std::error_code ec;
    // The error_code overload does not throw; if the check itself fails it returns false and the
    // path is used without a question.
    while (!m_bOverwriteAll && std::filesystem::exists(m_strOutputPath, ec)) {
        wk::TaskDialog question;
        question.SetWindowTitle(Str(20002, "Confirmation"));
        question.SetMainIcon(wk::TD_INFORMATION_ICON);
        question.SetContent(
            Str(23028, "Output file already exists, are you sure you want to replace it?"));
        question.AddButton(Str(20100, "Yes"), wk::IDYES);
        question.AddButton(Str(20112, "Yes to All"), 4);
        question.SetCommonButtons(wk::TDCBF_NO_BUTTON | wk::TDCBF_CANCEL_BUTTON);
        question.EnableHyperlinks();
        question.EnableCancellation();
        if (!GetSupportEmail().empty())
            question.SetFooter("<a href=\"mailto:" + GetSupportEmail() + "\">" + GetSupportEmail() +
                               "</a>");
        const INT_PTR answer = question.DoModal(this);
        if (answer == wk::IDYES)
            break;
        if (answer == 4) {
            // Holds for the rest of this run; a plain "Yes" covers this call alone, and Export
            // clears the flag at the next start.
            m_bOverwriteAll = true;
            break;
        }
        if (answer == wk::IDNO) {
            // The loop then tests whatever path is current: a new one may pass, while backing out
            // of the file dialog brings the same question again.
            Browse();
            continue;
        }
        // Cancel: no output, the run stops and the dialog is idle again.
        stop = kStop;
        // With m_bIdle true, Export takes the stop for the user's own and does not announce a
        // completed conversion.
        m_bIdle = true;
        return 0;
    }
    fileName = m_strOutputPath;
    return 0;
}

// Writes a snapshot of the dialog as JSON and changes nothing.
void CAudioExport::Describe(CJsonWriter& w) const {
    w.Object("audio_export", [&] {
        w.Int("id", m_hWnd).String("caption", GetWindowText()).Int("format", m_nFormat);
        w.Array("radios", [&] {
            for (const wk::Button& r : m_Radios)
                w.Object([&] {
                    w.String("text", r.GetWindowText())
                        .Bool("checked", r.GetCheck() == 1)
                        .Bool("enabled", r.IsWindowEnabled());
                });
        });
        const auto combo = [&](const char* key, const wk::ComboBox& c) {
            w.Object(key, [&] {
                // "selected" is the position in the list, not the table row: 128 for MP3 is 5, not
                // 9.
                w.Bool("enabled", c.IsWindowEnabled()).Int("selected", c.GetCurSel());
                w.Array("items", [&] {
                    for (int i = 0; i < c.GetCount(); ++i)
                        w.String(c.GetLBText(i));
                });
            });
        };
        combo("bitrate", m_Bitrate);
        combo("frequency", m_Rate);
        combo("channels", m_Channels);
        // Prefers the edit's text, which may hold typing that Export has not yet copied into
        // m_strOutputPath.
        w.String("output", m_Output.m_hWnd ? m_Output.GetWindowText() : m_strOutputPath)
            .Int("progress", m_Progress.m_hWnd ? m_Progress.GetPos() : 0)
            .Bool("use_zones", m_UseZones.m_hWnd && m_UseZones.GetCheck() == 1)
            .Bool("idle", m_bIdle)
            .String("export_caption",
                    m_ExportButton.m_hWnd ? m_ExportButton.GetWindowText() : std::string())
            .Int("last_result", m_nLastResult)
            .Int("last_bitrate", m_nLastBitrate)
            .Int("first_error", m_nFirstError);
    });
}

} // namespace qc::ui
