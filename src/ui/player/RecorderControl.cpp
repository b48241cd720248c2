// The recorder bar: its controls, the recording run on the worker thread and the take
// bookkeeping on the UI thread.

#include "ui/player/RecorderControl.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "media/convert/FormatsConverterEx.h"
#include "media/profiles/PirrotProfileManager.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Sequence.h"
#include "platform/win/Log.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/player/PlayList.h"
#include "ui/player/PlayerWindow.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui {

namespace {

// Row of RecorderFormatTable used when there is no profile store or its format lies outside 0..8.
// GetExtension and GetFormatId share the fallback, so the file's extension and its output format
// come from the same row.
constexpr std::int32_t kWavRow = 4;
// A capture has no end of its own: the run lasts until the capture stops.
constexpr double kOpenEndedMs = 24.0 * 3600 * 1000;

settings::AppParams& Params() {
    return settings::GetAppParams();
}

std::string Str(UINT id, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringById(id, fallback);
}

// A message of the language key with its %s given.
std::string KeyWith(const char* key, const char* fallback, const std::string& value) {
    std::string text = base::CLanguageManager::Instance().GetStringByKey(key, fallback);
    // Only the first "%s" is replaced, so a value that itself contains "%s" is not expanded again.
    // A translation without the mark is returned as it is.
    if (const auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// The capture as the conversion item of a recording: its sound as the source (open-ended while
// it captures) and the take's profile and container as the destination.
class CCaptureItem final : public media::IMediaSource, public media::ISequence {
public:
    // The item holds references on the capture and the profile, but only borrows levels: it must
    // point at two atomics that outlive the item. Null switches the metering off.
    CCaptureItem(media::Ref<media::IMediaSource> capture, media::Ref<media::IPropertyBag> profile,
                 std::int32_t container, std::atomic<int>* levels)
        : m_Capture(std::move(capture)), m_Profile(std::move(profile)), m_Container(container),
          m_Levels(levels) {}
    // One object answers for both ends of the conversion. RunRecording passes it on as ISequence,
    // and the source side is reached through this query.
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IMediaSource);
        MEDIA_ANSWER(media::ISequence);
        return Object::Query(iid);
    }
    // ---- source
    media::Result ReleaseResources(std::int32_t, std::uint32_t) override { return S_OK; }
    // No video streams are reported, and the video calls that follow refuse or return empty
    // results to match.
    media::Result GetVideoStreamCount(std::int32_t* count) override {
        *count = 0;
        return S_OK;
    }
    media::Result GetAudioStreamCount(std::int32_t* count) override {
        return m_Capture->GetAudioStreamCount(count);
    }
    media::Result SelectVideoStream(std::int32_t) override { return E_INVALIDARG; }
    media::Result SelectAudioStream(std::int32_t i) override {
        return m_Capture->SelectAudioStream(i);
    }
    media::Result GetVideoDuration(std::int32_t, double* ms) override {
        *ms = 0;
        return S_OK;
    }
    // The capture's own duration is what it has captured so far, which would end the run at once
    // or too early. The fixed 24 h (86,400,000 ms) stands in for it; RunRecording and StopCapture
    // ask the capture itself when they need the real length.
    media::Result GetAudioDuration(std::int32_t, double* ms) override {
        *ms = kOpenEndedMs;
        return S_OK;
    }
    media::Result GetTotalDuration(std::int32_t s, double* ms) override {
        return GetAudioDuration(s, ms);
    }
    media::Result GetVideoFormat(std::int32_t, media::Ref<media::Object>& f) override {
        f.Reset();
        return E_INVALIDARG;
    }
    media::Result GetAudioFormat(std::int32_t s, media::Ref<media::Object>& f) override {
        return m_Capture->GetAudioFormat(s, f);
    }
    media::Result GetSourceFormat(std::int32_t s, media::Ref<media::Object>& f) override {
        return m_Capture->GetSourceFormat(s, f);
    }
    media::Result SetVideoOutputFormat(const media::VideoFormatInfo&) override { return E_NOTIMPL; }
    media::Result GetVideoOutputFormat(media::VideoFormatInfo*) override { return E_NOTIMPL; }
    media::Result Seek(std::int32_t, std::int32_t, double) override { return E_NOTIMPL; }
    // No frame is ever delivered. The reference is emptied so that the caller does not go on with
    // an object from an earlier read.
    media::Result ReadFrame(std::int32_t, std::int32_t, media::Ref<media::Object>& f) override {
        f.Reset();
        return S_FALSE;
    }
    media::Result SetAudioOutputFormat(const media::AudioFormatInfo& f) override {
        return m_Capture->SetAudioOutputFormat(f);
    }
    media::Result GetAudioOutputFormat(media::AudioFormatInfo* f) override {
        return m_Capture->GetAudioOutputFormat(f);
    }
    // Live sound has no position to move to. The call succeeds without doing anything, so a caller
    // that seeks before it reads is not turned away.
    media::Result SeekAudio(double) override { return S_OK; }
    // Runs on the worker thread. The samples pass through unchanged and are only looked at on
    // S_OK, so the meters show the sound the recording really read. Each read replaces the levels
    // of the one before.
    media::Result ReadAudio(double ms, media::Ref<media::Object>& sample) override {
        const media::Result r = m_Capture->ReadAudio(ms, sample);
        if (r == S_OK && m_Levels)
            if (auto audio = media::Query<media::IAudioSample>(sample))
                MeasureLevels(*audio);
        return r;
    }
    media::Result PutProperty(std::string_view k, const media::Value& v) override {
        return m_Capture->PutProperty(k, v);
    }
    media::Result GetProperty(std::string_view k, media::Value& v) override {
        return m_Capture->GetProperty(k, v);
    }
    media::Result Execute(std::int32_t, Object*, media::Ref<Object>* output) override {
        if (output)
            output->Reset();
        return S_OK;
    }
    // ---- destination
    media::Result Command(std::int32_t, Object*, media::Ref<Object>* output) override {
        if (output)
            output->Reset();
        return S_OK;
    }
    media::Ref<Object> GetSettings() const override { return {}; }
    media::Result SetContainer(std::int32_t code) override {
        m_Container = code;
        return S_OK;
    }
    // The profile is fixed by the constructor, already completed by TakeProfile, and cannot be
    // exchanged during the run.
    media::Result SetProfile(Object*) override { return E_NOTIMPL; }
    media::Result SetTags(Object*) override { return S_OK; }
    media::Result SetStreamInfo(Object*) override { return E_NOTIMPL; }
    media::Result AddVideoInput(std::int32_t, Object*, double, std::int32_t*) override {
        return E_NOTIMPL;
    }
    media::Result AddAudioInput(std::int32_t, Object*, double, std::int32_t*) override {
        return E_NOTIMPL;
    }
    media::Result GetInputVideoFormat(std::int32_t, media::Ref<Object>& o) override {
        o.Reset();
        return E_NOTIMPL;
    }
    media::Result SetVideoDeletedZones(std::int32_t, media::IRangeList*) override {
        return E_NOTIMPL;
    }
    media::Result SetAudioDeletedZones(std::int32_t, media::IRangeList*) override {
        return E_NOTIMPL;
    }
    media::Result GetDestinationOptions(std::uint32_t* options) override {
        *options = 0;
        return S_OK;
    }
    media::Result GetDurationLimit(double* ms) override {
        *ms = 0;
        return S_OK;
    }
    media::Result GetMarkers(media::Ref<Object>& markers) override {
        markers.Reset();
        return S_OK;
    }
    // Without a profile the caller gets an empty reference and S_FALSE, which still passes a
    // SUCCEEDED test, so the reference has to be checked too.
    media::Result GetDestinationBag(media::Ref<Object>& bag) override {
        bag = media::Ref<Object>(m_Profile.Get());
        return m_Profile ? S_OK : S_FALSE;
    }
    media::Result GetContainer(std::int32_t* code) override {
        *code = m_Container;
        return S_OK;
    }
    media::Result GetExtra(media::Ref<Object>& extra) override {
        extra.Reset();
        return S_OK;
    }

private:
    // The peak of each of the first two channels of 16-bit PCM, in dB (-60 .. 0).
    void MeasureLevels(media::IAudioSample& audio) {
        // Sound that is not 16-bit leaves the levels at their last values; RunRecording sets them
        // to -60 before the run.
        const media::AudioFormatInfo f = audio.GetFormat();
        const int channels = std::max(1, f.channels);
        if (f.bitsPerSample != 16)
            return;
        // Counts the samples of all channels together, two bytes each. They are interleaved, so i
        // % channels names the channel: with six channels, sample 7 belongs to channel 1 and
        // sample 8 to channel 2, which is skipped.
        const std::size_t n = audio.GetSize() / 2;
        const std::uint8_t* data = audio.GetData();
        int peak[2] = {0, 0};
        for (std::size_t i = 0; data && i < n; ++i) {
            const int c = int(i % std::size_t(channels));
            if (c > 1)
                continue;
            // Copied bytewise because the buffer is a byte pointer, which need not be aligned for
            // a 16-bit read.
            std::int16_t v = 0;
            std::memcpy(&v, data + 2 * i, 2);
            // Widened to int before abs: -32768 has no positive counterpart in 16 bits.
            peak[c] = std::max(peak[c], std::abs(int(v)));
        }
        // Mono sound moves both meters alike.
        if (channels == 1)
            peak[1] = peak[0];
        for (int c = 0; c < 2; ++c) {
            // Full scale is 32768: a peak of 16384 gives about -6.02 dB and is stored as -6, since
            // the conversion to int cuts towards zero. Silence is set to -60 directly because
            // log10(0) is minus infinity, and a peak of 32 (about -60.2) is clamped to the same
            // floor.
            const double db = peak[c] > 0 ? 20.0 * std::log10(peak[c] / 32768.0) : -60.0;
            m_Levels[c] = int(std::clamp(db, -60.0, 0.0));
        }
    }

    media::Ref<media::IMediaSource> m_Capture;
    media::Ref<media::IPropertyBag> m_Profile;
    // The output format id of the chosen table row, handed back by GetContainer.
    std::int32_t m_Container = 0;
    // Borrowed from the recorder: written here on the worker thread and read by OnPosition on the
    // UI thread, hence atomics.
    std::atomic<int>* m_Levels = nullptr;
};

// A copy of the recorder profile whose audio format takes the capture's rate and channels where
// the profile leaves them open ("Original").
media::Ref<media::IPropertyBag> TakeProfile(media::IPropertyBag* profile,
                                            const media::AudioFormatInfo& capture) {
    // The work is done on a copy because the rate of one capture must not settle in the user's
    // profile, where "Original" would then be lost for later takes. A null profile gives an empty
    // bag.
    media::Ref<media::IPropertyBag> copy = media::CreatePropertyBag();
    if (profile)
        copy->CopyFrom(*profile);
    media::Ref<media::IPropertyBag> stream;
    // A profile without an audio stream entry has nothing to complete and is returned as copied.
    if (FAILED(copy->GetChild(media::keys::AudioStreamInfo, 0, 0, stream)) || !stream)
        return copy;
    media::Value v;
    media::AudioFormatInfo info;
    // The kind is kept along with the values, so the format rebuilt below is of the same kind as
    // the profile's; generic is used only when the profile has no format object.
    std::int32_t kind = media::kAudioFormatGeneric;
    if (SUCCEEDED(stream->Get(media::keys::AVFormat, 0, v)))
        if (auto f = media::Query<media::IAudioFormat>(v.AsObject())) {
            info = f->GetInfo();
            kind = f->GetKind();
        }
    // Rate and channels are filled in independently. A profile with 0 Hz and 2 channels, over a
    // capture of 48000 Hz mono, becomes 48000 Hz with 2 channels.
    if (info.sampleRate <= 0)
        info.sampleRate = capture.sampleRate;
    // The channel mask has to describe the same channels as the count, so both are taken together.
    if (info.channels <= 0) {
        info.channels = capture.channels;
        info.channelMask = capture.channelMask;
    }
    stream->Put(media::keys::AVFormat, 0, media::Value(media::CreateAudioFormat(info, kind)));
    return copy;
}

// The rate and channels a recorder profile asks for (0 where it keeps the source's).
media::AudioFormatInfo ProfileAudio(media::IPropertyBag* profile) {
    // Any step that fails falls through to the untouched info. No error is reported; the caller
    // tests each value for being above zero.
    media::AudioFormatInfo info;
    media::Ref<media::IPropertyBag> stream;
    media::Value v;
    if (profile && SUCCEEDED(profile->GetChild(media::keys::AudioStreamInfo, 0, 0, stream)) &&
        stream && SUCCEEDED(stream->Get(media::keys::AVFormat, 0, v)))
        if (auto f = media::Query<media::IAudioFormat>(v.AsObject()))
            info = f->GetInfo();
    return info;
}

// An empty folder stays empty, so the take's name is relative to the working directory; adding the
// slash would point it at the root.
std::string JoinFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// Three digits are the least, not the limit: 7 gives "Record-007" and 1000 gives "Record-1000".
// The folder must already end in a slash and the extension must bring its own dot.
std::string TakeName(const std::string& folder, int n, const std::string& extension) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", n);
    return folder + "Record-" + digits + extension;
}

} // namespace

// Claims the lowest free number by creating an empty file. With Record-000 and Record-002 present
// the result is Record-001. The caller always gets a name, even when nothing could be created;
// created tells the two cases apart.
std::string CreateTakeFile(const std::string& folderSetting, const std::string& extension,
                           bool* created) {
    const std::string folder = JoinFolder(folderSetting);
    // Cleared first, so every way out except the successful open reports that the file is not the
    // run's own. DropFailedTakes removes a file only if this flag was set.
    if (created)
        *created = false;
    for (int n = 0; n < 1000000; ++n) {
        const std::string name = TakeName(folder, n, extension);
        // O_EXCL makes the test for the name and its creation one step, so two recorders looking
        // for a name at the same time cannot get the same one.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            if (created)
                *created = true;
            return name;
        }
        // EEXIST only means that this number is taken. Other errors, such as a missing folder or a
        // refused permission, would come back for each further number, so the search ends.
        if (errno != EEXIST)
            break;
    }
    // Nothing could be created: the writer's open reports the folder's fault.
    std::error_code ec;
    // Looks for an unused name without creating it. A failing exists() returns false through ec,
    // so with a missing folder the first name, Record-000, is returned.
    for (int n = 0; n < 1000000; ++n) {
        const std::string name = TakeName(folder, n, extension);
        if (!std::filesystem::exists(name, ec))
            return name;
    }
    return TakeName(folder, 0, extension);
}

// ---- the bar

const wk::DialogTemplate& CRecorderControl::Template() {
    // Built once, at the first call, and then shared; the page's constructor is given a reference
    // to it.
    static const wk::DialogTemplate t = [] {
        wk::DialogTemplate t;
        t.id = IDD;
        t.size = SIZE{402, 34};
        t.style = wk::WS_CHILD;
        const DWORD button = wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::BS_OWNERDRAW;
        const DWORD stat = wk::WS_CHILD | wk::WS_VISIBLE;
        // These rectangles are only starting places, since Layout moves the controls to fit the
        // bar. The caption needs SS_NOTIFY because a static control sends no clicks without it,
        // and OnCommand treats a click on it like the record button.
        t.items = {
            {IDC_RECORD, wk::kButtonClass, "Play", RECT{4, 8, 20, 22}, button, 0},
            {IDC_CAPTION, wk::kStaticClass, "Start recording\nStop recording", RECT{24, 9, 104, 21},
             stat | wk::SS_NOTIFY, 0},
            {IDC_L, wk::kStaticClass, "L", RECT{110, 5, 118, 13}, stat, 0},
            {IDC_R, wk::kStaticClass, "R", RECT{110, 19, 118, 27}, stat, 0},
            {IDC_LEFT_LEVEL, wk::kStaticClass, "", RECT{120, 6, 312, 12}, stat, 0},
            {IDC_RIGHT_LEVEL, wk::kStaticClass, "", RECT{120, 20, 312, 26}, stat, 0},
            {IDC_VOLUME, wk::kStaticClass, "", RECT{320, 14, 378, 20}, stat, 0},
            {IDC_MUTE, wk::kButtonClass, "", RECT{382, 10, 398, 24}, button, 0},
        };
        return t;
    }();
    return t;
}

CRecorderControl::CRecorderControl() : wk::Page(Template()) {}

// The order matters: closing ends any question the worker waits on, the stop makes its read
// return, and only then can the join finish. The worker uses this object's members, so they may
// not go before it has ended.
CRecorderControl::~CRecorderControl() {
    SetClosing();
    RequestStop();
    JoinWorker();
}

// WM_RECORDER_REQUEST is how the worker reaches the UI thread. Moving the slider and letting it go
// both arrive at OnVolumeMoved, so the volume follows the drag.
WK_BEGIN_MESSAGE_MAP(CRecorderControl, wk::Page)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_ON_WM_SIZE()
WK_ON_MESSAGE(WM_RECORDER_REQUEST, OnRequest)
WK_ON_MESSAGE(WM_CONTROL_CHANGING, OnVolumeMoved)
WK_ON_MESSAGE(WM_CONTROL_FINAL, OnVolumeMoved)
WK_ON_COMMAND_RANGE(1001, 1001, OnCommand)
WK_ON_COMMAND_RANGE(2036, 2036, OnCommand)
WK_ON_COMMAND_RANGE(2349, 2349, OnCommand)
WK_END_MESSAGE_MAP()

void CRecorderControl::DoDataExchange(wk::DDX* dx) {
    // The meters and the volume slider are not bound here; OnInitDialog subclasses them.
    wk::Page::DoDataExchange(dx);
    wk::DDX_Control(dx, IDC_RECORD, m_btnRecord);
    wk::DDX_Control(dx, IDC_MUTE, m_btnMute);
    wk::DDX_Control(dx, IDC_CAPTION, m_Caption);
    wk::DDX_Control(dx, IDC_L, m_L);
    wk::DDX_Control(dx, IDC_R, m_R);
}

BOOL CRecorderControl::OnInitDialog() {
    wk::Page::OnInitDialog();
    m_LeftLevel.SubclassWindow(GetDlgItem(IDC_LEFT_LEVEL)->m_hWnd);
    m_RightLevel.SubclassWindow(GetDlgItem(IDC_RIGHT_LEVEL)->m_hWnd);
    m_Volume.SubclassWindow(GetDlgItem(IDC_VOLUME)->m_hWnd);
    // A negative height asks for the character height rather than the cell height. It grows with
    // the screen: -14 at 96 dpi, -21 at 144 dpi.
    const int height = -wk::MulDiv(14, wk::Dpi().y, 96);
    m_Caption.SetFont("Tahoma", height, 400);
    const std::string both = base::CLanguageManager::Instance().GetStringByKey(
        "RecorderCaption", "Start recording\nStop recording");
    // The two lines of the caption: split at the line break (or its escaped form).
    std::size_t cut = both.find('\n'), skip = 1;
    // The escaped form is two characters long, a backslash and an n, so two are skipped before the
    // second text begins.
    if (cut == std::string::npos && (cut = both.find("\\n")) != std::string::npos)
        skip = 2;
    // A translation without a break serves for both states, so the caption is never left empty by
    // a missing second line.
    m_StartText = cut == std::string::npos ? both : both.substr(0, cut);
    m_StopText = cut == std::string::npos ? both : both.substr(cut + skip);
    for (CStaticText* t : {&m_Caption, &m_L, &m_R}) {
        t->SetBorder(0, 0);
        t->SetColors(RGB(40, 48, 56), RGB(255, 255, 255), RGB(128, 128, 128));
        t->SetTextFormat(gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    }
    m_L.SetText("L");
    m_R.SetText("R");
    m_Caption.SetText(m_StartText);
    ShowRecordImages(false);
    m_btnMute.SetImagePrefix(Params().RecorderMute ? "rec_mute_" : "rec_volume_");
    m_btnRecord.SetBackgroundColor(kBackground);
    m_btnMute.SetBackgroundColor(kBackground);
    m_Volume.SetRange(0, 100);
    // A placeholder until FirstShow sets the stored volume.
    m_Volume.SetValue(100);
    m_Volume.SetImages("RVSLIDER_BACKGROUND", "RVSLIDER_BACKGROUND_PLAY");
    m_Volume.SetBackgroundColor(kBackground);
    for (CVolumePeaks* meter : {&m_LeftLevel, &m_RightLevel}) {
        // The same range as MeasureLevels yields; -60 is the meters' resting value.
        meter->SetRange(-60, 0);
        meter->SetValue(-60);
        meter->SetImages("SVSLIDER_BACKGROUND", "SVSLIDER_BACKGROUND_PLAY");
        meter->SetBackgroundColor(kBackground);
        meter->SetFont("Tahoma", -wk::MulDiv(11, wk::Dpi().y, 96), 400);
    }
    if (!m_pCollection || !m_pCollection->GetRenderer())
        m_Volume.EnableWindow(FALSE);
    RECT client{};
    GetClientRect(&client);
    // Laid out explicitly once the controls are bound, because a size message that came earlier
    // was ignored by Layout.
    Layout(client.right, client.bottom);
    return TRUE;
}

// The record button and the caption at the left, the mute button and the volume slider at the
// right, the level meters between them taking what is left (hidden when nothing is).
void CRecorderControl::Layout(int cx, int cy) {
    // A size message can arrive before the controls exist; there is nothing to place then.
    if (!m_btnRecord.m_hWnd)
        return;
    // Scales by 1/64 of the dpi: px(16) is 24 pixels at 96 dpi and 48 at 192 dpi.
    const auto px = [](int dlu) { return wk::MulDiv(dlu, wk::Dpi().x, 64); };
    const int gap = px(4), button = px(16), mid = cy / 2;
    const auto place = [&](wk::Wnd& w, int x, int y, int width, int height) {
        // On a very narrow bar the remaining width can turn negative; it becomes zero instead.
        w.SetWindowPos(nullptr, x, y, std::max(0, width), height,
                       wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
    };
    int left = gap;
    place(m_btnRecord, left, mid - button / 2, button, button);
    left += button + gap;
    const int caption = px(78);
    place(m_Caption, left, mid - px(7), caption, px(14));
    left += caption + gap;
    int right = cx - gap;
    place(m_btnMute, right - button, mid - button / 2, button, button);
    right -= button + gap;
    // The slider takes a third of what is left, held between px(24) and px(58). At 96 dpi that is
    // 36 to 87 pixels: 300 left gives 87 instead of 100, and 90 left gives 36 instead of 30.
    const int volume = std::min(px(58), std::max(px(24), (right - left) / 3));
    place(m_Volume, right - volume, mid - px(3), volume, px(6));
    right -= volume + gap * 2;
    const int label = px(8);
    const bool meters = right - left - label > px(16);
    // Shown or hidden as a group, and before the early return, so that the meters come back when
    // the bar grows again.
    for (wk::Wnd* w : {static_cast<wk::Wnd*>(&m_L), static_cast<wk::Wnd*>(&m_R),
                       static_cast<wk::Wnd*>(&m_LeftLevel), static_cast<wk::Wnd*>(&m_RightLevel)})
        w->ShowWindow(meters ? wk::SW_SHOW : wk::SW_HIDE);
    if (!meters)
        return;
    const int row = px(8);
    place(m_L, left, mid - row - px(1), label, row);
    place(m_R, left, mid + px(1), label, row);
    place(m_LeftLevel, left + label, mid - row + px(1), right - left - label, row - px(2));
    place(m_RightLevel, left + label, mid + px(2), right - left - label, row - px(2));
}

void CRecorderControl::OnSize(UINT type, int cx, int cy) {
    wk::Page::OnSize(type, cx, cy);
    Layout(cx, cy);
}

void CRecorderControl::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT r{};
    GetClientRect(&r);
    dc.FillSolidRect(r, RGB(255, 255, 255));
}

// OnPaint fills the whole client area, so the background is reported as done; erasing it
// separately would only make the bar flicker.
BOOL CRecorderControl::OnEraseBkgnd() {
    return TRUE;
}

// Prepares the device and the profiles the first time the bar appears. The flag is set before the
// work, so later calls do nothing even if a step here failed.
void CRecorderControl::FirstShow() {
    if (m_bShown)
        return;
    m_bShown = true;
    // A capture the collection already has is kept; a new one is made only when there is none.
    if (m_pCollection && !m_pCollection->GetCapture())
        m_pCollection->SetCapture(InitRecorder());
    media::ICapture* capture = m_pCollection ? m_pCollection->GetCapture() : nullptr;
    if (capture) {
        if (auto file = media::Query<media::IMediaFile>(capture)) {
            media::Ref<media::IPropertyBag> open = media::CreatePropertyBag();
            open->PutInt(media::keys::Operation, 0, 1);
            open->PutInt(media::keys::OperationMode, 0, 3);
            // A device that cannot be opened is only logged here. The user hears of it when a
            // recording is started and the capture refuses.
            if (const HRESULT hr = file->Command(media::kFileCommandOpen, open.Get(), nullptr);
                FAILED(hr))
                QC_LOG_ERROR("Capture open fail: 0x%.8X", unsigned(hr));
        }
        // Mute does not carry over from an earlier session: the setting, the device and the button
        // image are all put back to sounding.
        Params().RecorderMute = 0;
        if (m_Volume.m_hWnd)
            m_Volume.SetValue(Params().AudioRecorderVolume);
        capture->SetVolume(Params().AudioRecorderVolume);
        capture->SetMute(false);
        m_btnMute.SetImagePrefix("rec_volume_");
    }
    if (!m_pProfiles) {
        if (settings::CAppSettings* app = settings::GetAppSettingsPointer()) {
            app->GetRecorderProfiles(0);
            m_pProfiles =
                dynamic_cast<profiles::CPirrotProfileManager*>(app->GetRecorderProfileStore());
        }
        // The cast leaves m_pProfiles null when the store is of another type, and ToggleRecording
        // then does nothing.
        if (m_pProfiles) {
            const int f = Params().CurrentPirrotFormat;
            // Stored values 0 to 8 are taken as they are; others, such as -1 or 9, fall back to
            // kWavRow.
            m_pProfiles->SetFormat(f >= 0 && f <= 8 ? f : kWavRow);
        }
    }
}

void CRecorderControl::SetOverlay(CStaticText* overlay) {
    // Null detaches the overlay. ApplyVolume passes the overlay already held, simply to have its
    // text written again.
    m_pOverlay = overlay;
    if (!overlay)
        return;
    // "Volume: %i%%" of the language's text, with the recorder's volume.
    std::string text =
        base::CLanguageManager::Instance().GetStringByKey("PlayerVolume", "Volume: %i%%");
    // The marks are replaced by hand, so a translated text is never used as a printf format. At
    // volume 40, "Volume: %i%%" first becomes "Volume: 40%%", and the next step leaves "Volume:
    // 40%".
    if (const auto at = text.find("%i"); at != std::string::npos)
        text =
            text.substr(0, at) + std::to_string(Params().AudioRecorderVolume) + text.substr(at + 2);
    if (const auto at = text.find("%%"); at != std::string::npos)
        text = text.substr(0, at + 1) + text.substr(at + 2);
    overlay->SetText(Params().RecorderMute
                         ? base::CLanguageManager::Instance().GetStringByKey("PlayerMute", "Mute")
                         : text);
}

void CRecorderControl::ShowRecordImages(bool recording) {
    m_btnRecord.SetImagePrefix(recording ? "record_pause_" : "record_play_");
}

void CRecorderControl::OnCommand(UINT id) {
    if (id == IDC_RECORD || id == IDC_CAPTION)
        ToggleRecording();
    else if (id == IDC_MUTE)
        ToggleMute();
}

LRESULT CRecorderControl::OnVolumeMoved(WPARAM w, LPARAM) {
    // The sending control's handle comes in the first parameter; messages from other controls are
    // ignored.
    if (wk::HWND(w) == m_Volume.m_hWnd)
        ApplyVolume();
    return 0;
}

void CRecorderControl::ToggleMute() {
    media::ICapture* capture = m_pCollection ? m_pCollection->GetCapture() : nullptr;
    // Unmuting goes through ApplyVolume, which clears the setting, restores the button image and
    // gives the device its volume again.
    if (Params().RecorderMute) {
        ApplyVolume();
        return;
    }
    Params().RecorderMute = 1;
    if (capture) {
        capture->SetVolume(Params().AudioRecorderVolume);
        capture->SetMute(true);
    }
    m_btnMute.SetImagePrefix("rec_mute_");
    if (m_pOverlay)
        m_pOverlay->SetText(
            base::CLanguageManager::Instance().GetStringByKey("PlayerMute", "Mute"));
    if (m_pWindow)
        m_pWindow->RestartOverlay();
}

// Makes the slider's value the recorder's volume and lifts a mute, so moving the slider while
// muted brings the sound back. Without a capture nothing changes, the settings included.
void CRecorderControl::ApplyVolume() {
    media::ICapture* capture = m_pCollection ? m_pCollection->GetCapture() : nullptr;
    if (!capture)
        return;
    // Tested before the setting is cleared on the next step, or the button would keep its muted
    // image. SetOverlay must come after the clearing, since it chooses its text by the same
    // setting.
    if (Params().RecorderMute)
        m_btnMute.SetImagePrefix("rec_volume_");
    Params().RecorderMute = 0;
    if (m_Volume.m_hWnd)
        Params().AudioRecorderVolume = m_Volume.GetValue();
    capture->SetVolume(Params().AudioRecorderVolume);
    capture->SetMute(false);
    SetOverlay(m_pOverlay);
    if (m_pWindow)
        m_pWindow->RestartOverlay();
}

// Also called on the worker thread, when the run chooses its file name. The index is checked, so
// an unknown format cannot read past the table.
std::string CRecorderControl::GetExtension() const {
    const std::int32_t f = m_pProfiles ? m_pProfiles->GetFormat() : kWavRow;
    return profiles::RecorderFormatTable[std::size_t(f >= 0 && f < 9 ? f : kWavRow)].extension;
}

std::int32_t CRecorderControl::GetFormatId() const {
    const std::int32_t f = m_pProfiles ? m_pProfiles->GetFormat() : kWavRow;
    return profiles::RecorderFormatTable[std::size_t(f >= 0 && f < 9 ? f : kWavRow)].outputFormat;
}

std::string CRecorderControl::GetOutputPath() const {
    // The worker sets the path while the UI thread reads it, so a copy is made under the lock.
    std::lock_guard l(m_PathLock);
    return m_OutputPath;
}

// The same command starts and stops. Stop joins the worker, so a stopping call returns only after
// the run has ended.
void CRecorderControl::ToggleRecording() {
    if (!m_pProfiles || !m_pCollection)
        return;
    if (IsRecording()) {
        Stop(false);
        return;
    }
    StartRecording();
}

void CRecorderControl::StartRecording() {
    CPlayerControl* bar = m_pWindow ? &m_pWindow->m_TransportBar : nullptr;
    if (bar) {
        // Seeking and changing files are blocked during a recording because the take's start is
        // fixed below. Stop gives the controls back, and DropFailedTakes does so for a run that
        // failed by itself.
        bar->m_Position.EnableWindow(FALSE);
        bar->m_btnNext.EnableWindow(FALSE);
        bar->m_btnPrev.EnableWindow(FALSE);
    }
    if (m_pCollection->GetState() != media::kPlayerStopped)
        m_pCollection->PauseIfPlaying();
    // Read after the pause, so playback no longer moves the position that becomes the take's
    // start.
    m_StartPosition = m_pCollection->GetPosition();
    // Set before the messages below: they run a message loop, in which another record command must
    // find a recording to stop instead of starting a second one.
    m_State.fetch_or(kRecorderActive);
    m_bStopped = false;
    // The capture waits for Play. With this flag true, the first FollowPlayback call starts it.
    m_bCapturePaused = true;
    m_CapturedLength = 0;
    media::ICapture* capture = m_pCollection->GetCapture();
    // The capture delivers the take's rate and channels (the device converts); where the profile
    // keeps the source's, the device's usual 48 kHz stereo.
    if (auto source = media::Query<media::IMediaSource>(capture)) {
        const media::AudioFormatInfo wanted =
            ProfileAudio(m_pProfiles ? m_pProfiles->GetProfile(-1).Get() : nullptr);
        media::AudioFormatInfo format;
        // Each value falls back on its own: a profile with 44100 Hz and open channels asks for
        // 44100 Hz stereo.
        format.sampleRate = wanted.sampleRate > 0 ? wanted.sampleRate : 48000;
        format.channels = wanted.channels > 0 ? wanted.channels : 2;
        format.channelMask = media::DefaultChannelMask(format.channels);
        // A refusal does not end the start. The run reads the format the capture reports and
        // completes the profile from that.
        if (FAILED(source->SetAudioOutputFormat(format)))
            QC_LOG_WARNING("Capture format %d Hz, %d channels refused", format.sampleRate,
                           format.channels);
    }
    // A missing capture is treated like a device that refuses to start.
    const HRESULT hr = capture ? capture->Start(-1) : E_FAIL;
    if (FAILED(hr)) {
        // Stop gives the transport controls back. The active flag has to be cleared by hand here,
        // because otherwise the worker does that at its end, and no worker was started.
        Stop(false);
        m_State.fetch_and(~kRecorderActive);
        m_bStopped = true;
        // A set handler takes the place of the message box, here and at the other messages of the
        // recorder.
        if (m_Messages.unableToStart) {
            m_Messages.unableToStart();
        } else {
            const std::string text = base::CLanguageManager::Instance().GetStringByKey(
                "Messages.UnableToStartVoiceOver", "Unable to start voice over recording.");
            TaskMessageBoxSimple(nullptr, text, Str(20004, "Error"), 0x101, this);
        }
        return;
    }
    if (m_Messages.startHint)
        m_Messages.startHint();
    else
        TaskMessageBoxSimple(nullptr,
                             Str(24089, "Recording will start only after you press 'Play' "
                                        "button\nRecording has been paused!"),
                             Str(20002, "Confirmation"), 0x101, this);
    // A stop (the record command again, the window closing) that came while the message showed
    // ends the start here: no run is begun for it.
    if (m_bStopped.load() || IsClosing()) {
        Stop(false);
        m_State.fetch_and(~kRecorderActive);
        m_bStopped = true;
        return;
    }
    m_Caption.SetText(m_StopText);
    ShowRecordImages(true);
    // A run that ended by itself leaves its thread joinable, and assigning over a joinable
    // std::thread terminates the program. m_bStopped is false at this point, so the join does not
    // stop the capture just started.
    JoinWorker();
    m_Worker = std::thread([this] { RunRecording(); });
    UpdateTakeRange();
}

// Each call switches between capturing and pausing, so it has to be called exactly once per change
// between play and pause; a call too many would reverse the state.
void CRecorderControl::FollowPlayback() {
    if (!IsRecording() || !m_pCollection)
        return;
    media::ICapture* capture = m_pCollection->GetCapture();
    // The exchange reads and clears the flag in one step: a paused capture is resumed, a running
    // one goes to the other branch and sets the flag again.
    if (m_bCapturePaused.exchange(false)) {
        if (capture)
            capture->Start(0);
    } else {
        m_bCapturePaused = true;
        if (capture)
            capture->Pause();
    }
}

void CRecorderControl::Wake() {
    // The flags Ask waits for are changed outside this lock. Taking it before the notify keeps the
    // wake-up from falling between the waiter's test and its sleep, where it would be lost.
    std::lock_guard l(m_WaitLock);
    m_Wait.notify_all();
}

// The capture is stopped in every state it can be in: paused (waiting for Play), capturing, or
// held by the device while the recorder believes it captures (a resume the device refused). The
// worker's read returns with what was captured and the run ends.
void CRecorderControl::RequestStop() {
    // Set before the capture stops, so that when the worker's read returns it already sees a
    // requested stop and does not report the recording as completed. The wake comes last, for a
    // worker that sits in Ask.
    m_bStopped = true;
    StopCapture();
    m_bCapturePaused = false;
    Wake();
}

// Can be called repeatedly. Stop reaches it through RequestStop and again through JoinWorker; the
// second call finds the capture stopped and leaves the saved length alone.
void CRecorderControl::StopCapture() {
    media::ICapture* capture = m_pCollection ? m_pCollection->GetCapture() : nullptr;
    if (!capture)
        return;
    // Preset to stopped, so a state query that fails without writing counts as stopped.
    std::int32_t state = media::kPlayerStopped;
    capture->GetState(&state);
    if (state == media::kPlayerStopped)
        return;
    double ms = 0;
    // The length is read before the capture is stopped, while it still stands for what was
    // captured.
    if (auto source = media::Query<media::IMediaSource>(capture))
        source->GetAudioDuration(-1, &ms);
    m_CapturedLength = ms;
    capture->Stop();
}

void CRecorderControl::SetClosing() {
    m_State.fetch_or(kRecorderClosing);
    Wake();
}

void CRecorderControl::JoinWorker() {
    if (!m_Worker.joinable())
        return;
    // A thread cannot join itself. If this runs on the worker, the thread is let go and ends on
    // its own.
    if (m_Worker.get_id() == std::this_thread::get_id()) {
        m_Worker.detach();
        return;
    }
    // Every wait of the worker ends on "stopped" and on closing; a capture still running is
    // stopped so that the driver's read returns and the run ends. The worker is never abandoned.
    if (m_bStopped.load())
        StopCapture();
    // Blocks the calling thread. That does not lock up with the worker, because its questions are
    // posted rather than sent, and its waits end on a stop or on closing.
    m_Worker.join();
}

// Ends the run first and completes the take afterwards, so the worker no longer works on the
// recording while its values are set. With atEnd the take reaches to the end of the current file
// instead of the playback position. The collection must exist.
void CRecorderControl::Stop(bool atEnd) {
    RequestStop();
    JoinWorker();
    if (m_pCollection->GetState() != media::kPlayerStopped)
        m_pCollection->PauseIfPlaying();
    const double position = m_pCollection->GetPosition();
    if (m_pWindow) {
        CPlayerControl& bar = m_pWindow->m_TransportBar;
        bar.m_Position.EnableWindow(TRUE);
        bar.m_btnNext.EnableWindow(TRUE);
        bar.m_btnPrev.EnableWindow(TRUE);
    }
    if (m_CurrentTake) {
        CFileDesc2& take = *m_CurrentTake;
        take.m_BeingRecorded = false;
        take.m_End = position;
        if (atEnd) {
            const FileRef current = m_pCollection->GetCurrentFile();
            if (current)
                take.m_End = current->GetDuration();
        }
        // The fraction is cut off: from 2000 to 7500.6 the length is 5500.
        take.m_Length = std::int64_t(take.m_End - take.m_Start);
        // The span is never shorter than the length on the timeline: 5400 captured against a
        // length of 5500 gives 5500.
        take.m_TakeSpan = std::max(m_CapturedLength.load(), double(take.m_Length));
        take.m_TakeSourceLength = atEnd ? m_pCollection->GetCapturedLength() : take.m_TakeSpan;
        if (m_pWindow)
            m_pWindow->m_VideoArea.m_PlayList.RefreshTake(&take);
        // Released only after the playlist has redrawn it. From here on OnPosition changes no
        // take, and the marker goes by the playlist's selection.
        m_CurrentTake.Reset();
    }
    UpdateTakeRange();
}

// Closing is flagged first, so requests still in the queue are dropped and no message appears
// while the window goes.
void CRecorderControl::Shutdown() {
    SetClosing();
    if (IsRecording())
        Stop(false);
    // A run that ended by itself is no longer recording, but its thread still has to be joined.
    JoinWorker();
    m_CurrentTake.Reset();
}

void CRecorderControl::OnPosition(double position) {
    if (IsRecording() && m_CurrentTake) {
        // The take grows with playback: started at 2000, it is 1500 long at position 3500. Its end
        // is left alone until Stop.
        m_CurrentTake->m_Length = std::int64_t(position - m_CurrentTake->m_Start);
        if (m_pWindow)
            m_pWindow->m_VideoArea.m_PlayList.RefreshTake(m_CurrentTake.Get());
        UpdateTakeRange();
    }
    if (m_pCollection && m_pCollection->GetCapture()) {
        // The levels of the sound the recording read last (-60 while nothing is captured).
        const bool capturing = IsRecording() && !m_bCapturePaused.load();
        m_LeftLevel.SetValue(capturing ? m_Levels[0].load() : -60);
        m_RightLevel.SetValue(capturing ? m_Levels[1].load() : -60);
    }
}

void CRecorderControl::UpdateTakeRange() {
    if (!m_pWindow)
        return;
    // While recording, the running take decides the marker, and before it is listed there is none,
    // so the marker is off. Otherwise the single selected take is shown.
    CFileDesc2* take = IsRecording() ? m_CurrentTake.Get()
                                     : m_pWindow->m_VideoArea.m_PlayList.GetSingleSelectedTake();
    CFileposSlider& slider = m_pWindow->m_TransportBar.m_Position;
    // Start and length are cut to whole numbers separately: 2000.7 with a length of 1500 marks
    // 2000 to 3500.
    if (take)
        slider.SetRangeMarker(true, int(take->m_Start), int(take->m_Start) + int(take->m_Length));
    else
        slider.SetRangeMarker(false, 0, 0);
}

// ---- the worker and its questions

std::int64_t CRecorderControl::Ask(WPARAM w, LPARAM l) {
    // Called on the worker: puts a question to the UI thread and sleeps until OnRequest answers, a
    // stop comes or the window closes. The question is registered before it is posted, or the UI
    // thread could find no pending request and drop it.
    std::unique_lock lock(m_WaitLock);
    // Counted up before use, so a request number is not 0, which means "none pending". The number
    // also keeps a late answer from being taken for the answer to a newer question of the same
    // kind.
    m_Request = ++m_LastRequest;
    m_RequestKind = w;
    // -1 means "not answered yet", so it cannot be used as an answer.
    m_Answer = -1;
    // Released before posting, because the handler takes the same lock in PendingRequest and
    // Answer.
    lock.unlock();
    wk::PostMessage(m_hWnd, WM_RECORDER_REQUEST, w, l);
    lock.lock();
    m_Wait.wait(lock, [&] { return m_Answer.load() != -1 || IsClosing() || m_bStopped.load(); });
    // From here the request is stale: the bar no longer acts on it nor answers it.
    m_Request = 0;
    // Still -1 when a stop or closing ended the wait. An answer that arrived in time is returned
    // even if a stop followed it.
    return m_Answer.load();
}

// Returns 0 when no question of this kind is waiting, which tells OnRequest to drop the message.
std::uint64_t CRecorderControl::PendingRequest(WPARAM w) {
    std::lock_guard l(m_WaitLock);
    return m_Request != 0 && m_RequestKind == w ? m_Request : 0;
}

void CRecorderControl::Answer(std::uint64_t request, std::int64_t value) {
    std::lock_guard l(m_WaitLock);
    // A message box can stay open past a stop. By then the request is 0 or a newer one, and the
    // late answer must not reach it.
    if (request == 0 || request != m_Request)
        return;
    m_Answer = value;
    m_Wait.notify_all();
}

// The worker's whole run. It builds the conversion item, lets the driver convert until the capture
// stops, then settles what was captured, queues a failed file for removal and tells the UI thread
// that it is over.
void CRecorderControl::RunRecording() {
    QC_LOG_INFO("OnStartConvert: start");
    m_Levels[0] = m_Levels[1] = -60;
    m_nFirstError = 0;
    m_bFailed = false;
    {
        // The run's file is the one it chooses; until then it has none.
        std::lock_guard l(m_PathLock);
        m_OutputPath.clear();
        m_bOutputCreated = false;
    }
    media::ICapture* capture = m_pCollection ? m_pCollection->GetCapture() : nullptr;
    auto source = media::Query<media::IMediaSource>(capture);
    if (source) {
        media::Ref<media::Object> formatObject;
        // The format the capture really delivers, which can differ from the one StartRecording
        // asked for; TakeProfile uses it for the open values.
        source->GetAudioFormat(-1, formatObject);
        media::AudioFormatInfo format;
        if (auto f = media::Query<media::IAudioFormat>(formatObject))
            format = f->GetInfo();
        std::int32_t formatId = 0;
        media::Ref<media::Object> profileObject;
        GetOutputProfile(formatId, profileObject);
        auto item = media::MakeRef<CCaptureItem>(
            source, TakeProfile(media::Query<media::IPropertyBag>(profileObject).Get(), format),
            formatId, m_Levels);
        CFormatsConverterEx driver;
        // Through this owner the driver calls back into QueryCancel, GetOutputFileName, OnProgress
        // and OnError, on this thread.
        driver.m_pOwner = this;
        ConvertRunSettings settings;
        settings.sizeLimitKiB = 0;
        settings.liveSource = true;
        driver.SetRunSettings(settings);
        // Optional replacements; when unset, the driver keeps its own clock and free space query.
        if (m_DriverClock)
            driver.SetClock(m_DriverClock);
        if (m_FreeSpaceQuery)
            driver.SetFreeSpaceQuery(m_FreeSpaceQuery);
        // Returns only when the run is over.
        driver.Convert(static_cast<media::ISequence*>(item.Get()));
        std::int32_t state = 0;
        capture->GetState(&state);
        // The run ended while the capture was still going, for instance after an error. The length
        // is saved before the stop, as StopCapture does; if that has already run, its value is
        // kept.
        if (state != media::kPlayerStopped) {
            if (state == media::kPlayerPlaying)
                capture->Pause();
            double ms = 0;
            source->GetAudioDuration(-1, &ms);
            m_CapturedLength = ms;
        }
        capture->Stop();
    } else {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(E_NOINTERFACE));
    }
    // Only a run that ended by itself and without an error is announced as completed. A recording
    // the user stopped gets no message.
    if (!m_bStopped.load() && m_nFirstError == 0)
        Ask(2, 0);
    if (m_bFailed || m_nFirstError != 0) {
        // What the failed run wrote is no take: the bar lets it go once the run has ended.
        std::lock_guard l(m_PathLock);
        // A run that failed before it chose a file has nothing to remove.
        if (!m_OutputPath.empty())
            m_FailedFiles.emplace_back(m_OutputPath, m_bOutputCreated);
    }
    // Both flags, and the list of failed files, are settled before the message is posted: its
    // handler resets the caption only if no recording is active.
    m_bStopped = true;
    m_State.fetch_and(~kRecorderActive);
    QC_LOG_INFO("OnStartConvert: end");
    // Posted directly instead of through Ask, because kind 0 expects no answer and the thread
    // should end without waiting.
    wk::PostMessage(m_hWnd, WM_RECORDER_REQUEST, 0, 0);
}

// Only a failure cancels here. A stop by the user takes effect through OnProgress and the ended
// capture.
HRESULT CRecorderControl::QueryCancel(StopFlag& stop) {
    if (m_bFailed)
        stop = kStop;
    return 0;
}

HRESULT CRecorderControl::QueryCancelItem(std::int32_t&, StopFlag& stop) {
    return QueryCancel(stop);
}

// Without a store or a current profile the reference stays empty while the format id still falls
// back to kWavRow.
HRESULT CRecorderControl::GetOutputProfile(std::int32_t& formatId,
                                           media::Ref<media::Object>& profile) {
    formatId = GetFormatId();
    profile.Reset();
    if (m_pProfiles)
        if (media::Ref<media::IPropertyBag> p = m_pProfiles->GetProfile(-1))
            profile = media::Ref<media::Object>(p.Get());
    return 0;
}

// Creates the take's file, then has the UI thread list the take before any sound is written to it.
HRESULT CRecorderControl::GetOutputFileName(std::optional<std::string>& fileName, StopFlag& stop) {
    bool created = false;
    const std::string path = CreateTakeFile(Params().AudioRecorderFolder, GetExtension(), &created);
    {
        std::lock_guard l(m_PathLock);
        // Published before the question, since the handler takes the new take's path from
        // GetOutputPath.
        m_OutputPath = path;
        m_bOutputCreated = created;
    }
    // Both conditions are needed: if the answer came in time the take is already listed, and its
    // file must stay even though a stop followed.
    if (Ask(3, 0) == -1 && m_bStopped.load()) {
        // Stopped before the take was listed: the empty file this run made goes again.
        std::error_code ec;
        // Only an empty file is removed; one that holds data is left alone.
        if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) == 0)
            std::filesystem::remove(path, ec);
        stop = kStop;
        return 0;
    }
    fileName = path;
    return 0;
}

HRESULT CRecorderControl::OnProgress(double, double, double, double, std::int32_t, std::int32_t,
                                     std::int32_t&, StopFlag& stop) {
    // A stop value that is already set is not overwritten.
    if (stop == 0 && m_bStopped.load())
        stop = kStop;
    return 0;
}

HRESULT CRecorderControl::OnError(std::int32_t code, HRESULT result, StopFlag& stop) {
    // Code 8 (low disk space) is asked as 6 and 7 are: without an answer the run would wait
    // until the window closes.
    m_ErrorResult = result;
    // The message carries only the code, so the result is stored beforehand for the handler to
    // read. If a stop ends the wait, the answer is -1, which is not IDYES and so does not let the
    // run continue.
    ApplyErrorAnswer(code, Ask(1, LPARAM(code)), stop);
    return 0;
}

// Texts that only state the failure use style 513; those that ask whether to go on use 518, and
// ApplyErrorAnswer looks for IDYES from them.
RecorderErrorMessage RecorderErrorText(int code, HRESULT result, const std::string& folder) {
    switch (code) {
    case 1:
    case 2:
        return {Str(23083, "Error during recording. Recording isn't completed!"), 513};
    case 3:
        return {Str(23084, "Invalid format. Recording isn't completed!"), 513};
    case 4:
        return {Str(23085, "Error during file creation. Recording isn't completed! Continue "
                           "recording?"),
                518};
    case 5:
        return {Str(23086, "Error during file finalizing. Recording isn't completed! Continue "
                           "recording?"),
                518};
    case 8:
        return {KeyWith("Messages.RecorderLowDisk",
                        "Little free space is left on the disk of the takes' folder %s. Continue "
                        "recording?",
                        folder),
                518};
    default:
        // A full disk offers no choice, unlike other causes of code 7: the text asks nothing, and
        // an answer other than IDYES ends the run.
        if (code == 7 && result == STG_E_MEDIUMFULL)
            return {KeyWith("Messages.RecorderDiskFull",
                            "The disk of the takes' folder %s is full. Recording isn't completed!",
                            folder),
                    513};
        return {
            Str(23087, "Error during recording. Recording isn't completed! Continue recording?"),
            518};
    }
}

// Codes 1 to 3 end the run whatever the answer; 4 to 8 end it unless the answer is IDYES. So code
// 2 fails even with Yes, code 5 with Yes goes on, and codes outside 1 to 8 change nothing.
void CRecorderControl::ApplyErrorAnswer(int code, std::int64_t answer, StopFlag& stop) {
    const bool fails =
        (code >= 1 && code <= 3) || ((code >= 4 && code <= 8) && answer != wk::IDYES);
    if (fails) {
        // Tested before the flag is set, so the first fatal code is kept: a 4 followed by a 7
        // leaves 4.
        if (!m_bFailed)
            m_nFirstError = code;
        m_bFailed = true;
        stop = kStop;
    }
}

// The UI thread's side of Ask: kinds 1 to 3 are questions for an error, a completed run and a new
// take. Other values are handled as the end of a run.
LRESULT CRecorderControl::OnRequest(WPARAM w, LPARAM l) {
    if (IsClosing())
        return 0;
    // A question the worker stopped waiting for (a stop came before this message) is dropped:
    // acting on it would list a take no run records.
    std::uint64_t request = 0;
    // The number is taken before a message box opens, so that Answer can tell afterwards whether
    // the worker still waits for this very question.
    if (w >= 1 && w <= 3 && (request = PendingRequest(w)) == 0)
        return 0;
    switch (w) {
    case 1: {
        const int code = int(l);
        INT_PTR answer = wk::IDOK;
        if (m_Messages.error) {
            answer = m_Messages.error(code);
        } else {
            const RecorderErrorMessage m =
                RecorderErrorText(code, m_ErrorResult.load(), Params().AudioRecorderFolder);
            answer = TaskMessageBoxSimple(nullptr, m.text, Str(20004, "Error"), m.style, this);
        }
        Answer(request, answer);
        return 0;
    }
    case 2:
        if (m_Messages.completed)
            m_Messages.completed();
        else
            TaskMessageBoxSimple(nullptr, Str(23082, "Recording is completed!"),
                                 Str(20001, "Information"), 769, this);
        Answer(request, wk::IDOK);
        return 0;
    case 3: {
        // Adopt takes over the reference the new object starts with. Start and end are equal at
        // first; the length grows in OnPosition and the end is set by Stop.
        FileRef take = FileRef::Adopt(new CFileDesc2());
        take->m_Start = m_StartPosition;
        take->m_End = m_StartPosition;
        take->m_Path = GetOutputPath();
        const std::filesystem::path p(take->m_Path);
        take->m_Title = p.stem().string();
        take->m_DisplayName = p.filename().string();
        // Stays set until Stop completes the take or DropFailedTakes removes it.
        take->m_BeingRecorded = true;
        if (m_pWindow)
            m_pWindow->m_VideoArea.m_PlayList.AddTake(-1, take.Get());
        m_pCollection->AddRecording(take);
        // Set before the answer releases the worker, so the take is in place when the recording
        // begins to write.
        m_CurrentTake = take;
        // Any value other than -1 would do; it only tells the worker that the take is listed.
        Answer(request, 0);
        return 0;
    }
    default:
        // Done whether or not a new recording has begun, since the failed files belong to earlier
        // runs.
        DropFailedTakes();
        // The end of a run that a new recording has already followed leaves the bar as it is.
        if (!IsRecording()) {
            m_Caption.SetText(m_StartText);
            ShowRecordImages(false);
        }
        return 0;
    }
}

// Removes the takes of failed runs from the playlist and the collection, and their files if the
// run created them. After a stop the current take is already released; only a run that ended by
// itself still holds it.
void CRecorderControl::DropFailedTakes() {
    std::vector<std::pair<std::string, bool>> failed;
    {
        std::lock_guard l(m_PathLock);
        // Swapped out so that the lock is held only briefly: the playlist, collection and file
        // work below runs without it.
        failed.swap(m_FailedFiles);
    }
    for (const auto& [path, ours] : failed) {
        // Gathered first, because RemoveRecording changes the list being searched. These
        // references also keep each take alive through both removals.
        std::vector<FileRef> takes;
        if (m_pCollection)
            for (const FileRef& take : m_pCollection->GetRecordings())
                if (take && take->m_Path == path)
                    takes.push_back(take);
        for (const FileRef& take : takes) {
            if (m_CurrentTake == take) {
                // The run ended without a stop: the bar is given back as a stop gives it.
                m_CurrentTake.Reset();
                if (m_pWindow) {
                    CPlayerControl& bar = m_pWindow->m_TransportBar;
                    bar.m_Position.EnableWindow(TRUE);
                    bar.m_btnNext.EnableWindow(TRUE);
                    bar.m_btnPrev.EnableWindow(TRUE);
                }
            }
            take->m_BeingRecorded = false;
            if (m_pWindow)
                m_pWindow->m_VideoArea.m_PlayList.RemoveTake(take.Get());
            m_pCollection->RemoveRecording(take.Get(), false);
        }
        // The file this run made (the name is taken when the run starts, so it is this run's).
        // A name the run did not make (its folder refused it) is no file of the run's to remove.
        if (ours) {
            std::error_code ec;
            // A file that is already gone or cannot be removed raises no exception; ec takes the
            // error.
            std::filesystem::remove(path, ec);
            QC_LOG_INFO("Failed take removed: %s", path.c_str());
        }
    }
    // The marker may still show a take that has just been removed.
    if (!failed.empty())
        UpdateTakeRange();
}

void CRecorderControl::Describe(CJsonWriter& w) const {
    w.Object("recorder", [&] {
        // The controls are asked only once their windows exist, so the state can be described
        // before the bar is created; the caption is then empty and the meters read -60.
        w.Int("id", m_hWnd)
            .Int("state", m_State.load())
            .Bool("stopped", m_bStopped.load())
            .Bool("capture_paused", m_bCapturePaused.load())
            .String("output_path", GetOutputPath())
            .String("caption", m_Caption.m_hWnd ? m_Caption.GetText() : std::string())
            .Int("first_error", m_nFirstError)
            .Int("left_level", m_LeftLevel.m_hWnd ? m_LeftLevel.GetValue() : -60)
            .Int("right_level", m_RightLevel.m_hWnd ? m_RightLevel.GetValue() : -60);
        w.Array("takes", [&] {
            // Without a collection the array is still written, but empty.
            if (!m_pCollection)
                return;
            for (const FileRef& take : m_pCollection->GetRecordings())
                w.Object([&] {
                    w.String("path", take->m_Path)
                        .Fixed("start", take->m_Start, 3)
                        .Fixed("end", take->m_End, 3)
                        .Int("length", take->m_Length)
                        .Bool("being_recorded", take->m_BeingRecorded);
                });
        });
    });
}

} // namespace qc::ui
