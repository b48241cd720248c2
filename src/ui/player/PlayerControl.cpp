// The transport bar: its buttons and sliders, the collection's notifications and the context menu.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/langstrings/LanguageManager.h"
#include "base/valueformat/ValueFormat.h"
#include "platform/win/Log.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/appsettings/PlayerAudio.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/player/PlayerWindow.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

namespace {

// Command ids shared with the player menu resource and the message map below. The track ranges
// hold a zero-based index as an offset from their first id: 16 ids for video tracks or disc titles
// (33030 to 33045) and 32 for audio tracks (33060 to 33091). The ON_COMMAND ranges in the map
// repeat these numbers as literals, so both places must change together.
constexpr UINT kMenuPlayer = 542;
constexpr UINT kVideoTrackItem = 32936;
constexpr UINT kAudioTrackItem = 32937;
constexpr UINT kVideoTrackFirst = 33030, kVideoTrackLast = 33045;
constexpr UINT kAudioTrackFirst = 33060, kAudioTrackLast = 33091;
constexpr UINT kCmdNextFrame = 32804, kCmdPrevFrame = 32805;
constexpr UINT kCmdOnTop = 1014, kCmdFullScreen = 32916, kCmdFileInfo = 32911, kCmdAbout = 32809,
               kCmdExit = ID_TRAY_EXIT;

std::string Text(const char* key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

// Puts value into a translated text by hand instead of passing that text to printf. Each %i or %d
// becomes the number and %% becomes one percent sign; another sequence such as %s, or a lone % at
// the end, is copied as it stands. With value 40, "Volume: %i%%" gives "Volume: 40%".
std::string Formatted(const char* key, const char* fallback, int value) {
    const std::string format = Text(key, fallback);
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 'i' || format[i + 1] == 'd') {
                out += std::to_string(value);
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

settings::AppParams& Params() {
    return settings::GetAppParams();
}

} // namespace

// Reads the mute flag and volume straight from the settings, so callers must store new values
// there before they ask for the text, as ApplyVolume and ToggleMute do.
std::string VolumeOverlayText() {
    return Params().Mute ? Text("PlayerMute", "Mute")
                         : Formatted("PlayerVolume", "Volume: %i%%", Params().Volume);
}

// Builds the dialog layout on the first call and hands out the same object afterwards, so the
// reference given to the page's constructor stays valid.
const wk::DialogTemplate& CPlayerControl::Template() {
    static const wk::DialogTemplate t = [] {
        wk::DialogTemplate t;
        t.id = IDD;
        t.size = SIZE{402, 40};
        t.style = wk::WS_CHILD;
        const DWORD button = wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::BS_OWNERDRAW;
        const DWORD stat = wk::WS_CHILD | wk::WS_VISIBLE;
        // Makes one 16 by 14 button in the lower row, placed by its left edge. A nonzero extra
        // clears the visible bit after the styles are combined, so passing WS_VISIBLE, as the full
        // screen button does, creates the button hidden rather than shown.
        const auto b = [&](UINT id, int x, DWORD extra = 0) {
            return wk::DialogItem{id,
                                  wk::kButtonClass,
                                  "",
                                  RECT{x, 22, x + 16, 22 + 14},
                                  (button | extra) & ~(extra ? wk::WS_VISIBLE : 0),
                                  0};
        };
        t.items = {
            {IDC_POSITION, wk::kStaticClass, "", RECT{4, 3, 398, 11}, stat, 0},
            {IDC_LEFT_TIME, wk::kStaticClass, "00:00:00", RECT{4, 12, 64, 20}, stat | wk::SS_NOTIFY,
             0},
            {IDC_RIGHT_TIME, wk::kStaticClass, "00:00:00", RECT{338, 12, 398, 20}, stat, 0},
            b(IDC_PLAY, 4),
            b(IDC_STOP, 22),
            b(IDC_PREV, 40),
            b(IDC_NEXT, 58),
            b(IDC_REPEAT, 82),
            b(IDC_SHUFFLE, 100),
            b(IDC_PLAYLIST, 118),
            b(IDC_FULLSCREEN, 300, wk::WS_VISIBLE),
            b(IDC_MUTE, 320),
            {IDC_VOLUME, wk::kStaticClass, "", RECT{340, 26, 398, 32}, stat, 0},
        };
        return t;
    }();
    return t;
}

CPlayerControl::CPlayerControl() : wk::Page(Template()) {}

// The command ranges are wider than the ids in use: 33030 to 33091 also takes in the gap between
// the video and audio tracks, and OnCommand lets ids it doesn't know fall through without effect.
// The update entries name only the first id of each track range, so the other track items get no
// update handler here.
WK_BEGIN_MESSAGE_MAP(CPlayerControl, wk::Page)
WK_ON_WM_PAINT()
WK_ON_MESSAGE(WM_PLAYER_NOTIFY, OnPlayerNotify)
WK_ON_MESSAGE(WM_CONTROL_CHANGING, OnSliderMoving)
WK_ON_MESSAGE(WM_CONTROL_FINAL, OnSliderReleased)
WK_ON_WM_RBUTTONUP()
WK_ON_COMMAND_RANGE(1001, 1014, OnCommand)
WK_ON_COMMAND_RANGE(2036, 2036, OnCommand)
WK_ON_COMMAND_RANGE(2263, 2263, OnCommand)
WK_ON_COMMAND_RANGE(32804, 32805, OnCommand)
WK_ON_COMMAND_RANGE(32911, 32916, OnCommand)
WK_ON_COMMAND_RANGE(33030, 33091, OnCommand)
WK_ON_COMMAND_RANGE(ID_TRAY_EXIT, ID_TRAY_EXIT, OnCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(1001, 1014, OnUpdateCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(32809, 32809, OnUpdateCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(32916, 32916, OnUpdateCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(33030, 33030, OnUpdateCommand)
WK_ON_UPDATE_COMMAND_UI_RANGE(33060, 33060, OnUpdateCommand)
WK_END_MESSAGE_MAP()

void CPlayerControl::DoDataExchange(wk::DDX* dx) {
    // Binds the buttons and the two time texts to their members. The position and volume sliders
    // are not bound here; OnInitDialog subclasses them.
    wk::Page::DoDataExchange(dx);
    wk::DDX_Control(dx, IDC_LEFT_TIME, m_LeftTime);
    wk::DDX_Control(dx, IDC_RIGHT_TIME, m_RightTime);
    wk::DDX_Control(dx, IDC_PLAYLIST, m_btnPlayList);
    wk::DDX_Control(dx, IDC_SHUFFLE, m_btnShuffle);
    wk::DDX_Control(dx, IDC_REPEAT, m_btnRepeat);
    wk::DDX_Control(dx, IDC_PREV, m_btnPrev);
    wk::DDX_Control(dx, IDC_STOP, m_btnStop);
    wk::DDX_Control(dx, IDC_PLAY, m_btnPlay);
    wk::DDX_Control(dx, IDC_NEXT, m_btnNext);
    wk::DDX_Control(dx, IDC_MUTE, m_btnMute);
    wk::DDX_Control(dx, IDC_FULLSCREEN, m_btnFullScreen);
}

// Sets up the look and starting state of the bar from the settings. It copes with a missing window
// or collection: without a window the page counts as no voice-over, and without a collection there
// is no renderer and the volume slider is disabled.
BOOL CPlayerControl::OnInitDialog() {
    wk::Page::OnInitDialog();
    m_Position.SubclassWindow(GetDlgItem(IDC_POSITION)->m_hWnd);
    m_Volume.SubclassWindow(GetDlgItem(IDC_VOLUME)->m_hWnd);
    const bool voiceOver = m_pWindow && m_pWindow->m_bVoiceOver;
    const settings::AppParams& p = Params();
    m_btnPlayList.SetImagePrefix("playlist_");
    m_btnShuffle.SetImagePrefix(p.Shuffle ? "shuffle_active_" : "shuffle_");
    m_btnRepeat.SetImagePrefix(p.Repeat ? "reply_active_" : "reply_");
    m_btnStop.SetImagePrefix("stop_");
    m_btnPrev.SetImagePrefix("prevtrack_");
    m_btnPlay.SetImagePrefix("play_");
    m_btnNext.SetImagePrefix("nexttrack_");
    m_btnFullScreen.SetImagePrefix("fullscreen_");
    for (CImageButtonEx* b : {&m_btnPlayList, &m_btnShuffle, &m_btnRepeat, &m_btnStop, &m_btnPrev,
                              &m_btnPlay, &m_btnNext, &m_btnMute, &m_btnFullScreen})
        b->SetBackgroundColor(kColour1);
    m_btnPlayList.ShowWindow(voiceOver ? wk::SW_SHOW : wk::SW_HIDE);
    // Repeat is disabled for a voice-over, in step with Notify, which doesn't restart playback at
    // the end of the stream in that mode.
    EnableAndRepaint(m_btnRepeat, !voiceOver);
    EnableAndRepaint(m_btnShuffle, false);
    // Scales the text height with the screen: 14 pixels at 96 dpi, 21 at 144. The minus sign
    // follows the Windows font convention, where a negative height means character height rather
    // than cell height.
    const int timeHeight = -wk::MulDiv(14, wk::Dpi().y, 96);
    for (CStaticText* t : {&m_LeftTime, &m_RightTime}) {
        t->SetFont("Tahoma", timeHeight, 400);
        t->SetBorder(0, 0);
        t->SetColors(RGB(40, 48, 56), ArgbToColorref(kColour1), RGB(128, 128, 128));
    }
    m_LeftTime.SetTextFormat(gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    m_RightTime.SetTextFormat(gfx::DT_RIGHT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    m_Position.UsePlayerImages();
    m_Position.SetRange(0, 1000);
    m_Position.SetBackgroundColor(kColour2);
    m_Volume.UsePlayerImages();
    m_Volume.SetBackgroundColor(kColour1);
    media::IPlayerAudioOutput* renderer = m_pCollection ? m_pCollection->GetRenderer() : nullptr;
    if (p.Mute) {
        m_btnMute.SetImagePrefix("mute_");
    } else {
        m_Volume.SetValue(p.Volume);
        m_btnMute.SetImagePrefix("volume_");
    }
    // A renderer can only have come from a non-null collection, so the collection needs no second
    // check here. The mute state is passed along with the stored volume, so a muted player starts
    // silent while the setting keeps its value.
    if (renderer)
        settings::ApplyPlayerAudioSettings(m_pCollection->GetAudioSettingsTarget(), p.Volume,
                                           p.Mute != 0);
    else
        EnableAndRepaint(m_Volume, false);
    for (UINT id : {IDC_PLAY, IDC_STOP, IDC_PREV, IDC_NEXT, IDC_REPEAT, IDC_SHUFFLE, IDC_PLAYLIST,
                    IDC_LEFT_TIME})
        SetResize(id, 0, 0, 0, 0);
    SetResize(IDC_POSITION, 0, 0, 1, 0);
    for (UINT id : {IDC_RIGHT_TIME, IDC_FULLSCREEN, IDC_VOLUME, IDC_MUTE})
        SetResize(id, 1, 0, 1, 0);
    // Comes last because it needs the controls bound and the position slider subclassed; the bar
    // then starts at zero with its position slider disabled until a file becomes current.
    ResetTimes();
    return TRUE;
}

void CPlayerControl::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    RECT upper = client, lower = client;
    // Integer halving gives an odd pixel row to the lower band: a height of 41 splits into 20 and
    // 21, with no gap between the two.
    upper.bottom = lower.top = client.bottom / 2;
    dc.FillSolidRect(upper, ArgbToColorref(kColour1));
    dc.FillSolidRect(lower, ArgbToColorref(kColour2));
}

// Takes the text control that shows volume and mute, and fills it at once so it doesn't wait for
// the next change. Null is allowed and detaches it; the other methods check the pointer before
// use.
void CPlayerControl::SetOverlay(CStaticText* overlay) {
    m_pOverlay = overlay;
    if (m_pOverlay)
        m_pOverlay->SetText(VolumeOverlayText());
}

// The state without a file: play image, zero times and a disabled slider. The range of 0 to 1000
// is only a placeholder until Notify sets the range from a file's duration.
void CPlayerControl::ResetTimes() {
    ShowPlayImages(false);
    m_LeftTime.SetText("00:00");
    m_RightTime.SetText("00:00");
    m_Position.SetRange(0, 1000);
    m_Position.SetValue(0);
    EnableAndRepaint(m_Position, false);
}

// Fills both time texts for the given position, which may come from playback or from a slider
// being dragged. With PlaybackViewMode 1 the left text counts down the time left, held at zero if
// the position runs past the end: duration 90 and position 30 show 60 units left. Otherwise it
// shows the position itself. The right text is the full duration.
void CPlayerControl::ShowTimes(double position) {
    const FileRef file = m_pCollection->GetCurrentFile();
    if (!file)
        return;
    const double duration = file->GetDuration();
    if (Params().PlaybackViewMode == 1)
        m_LeftTime.SetText(::FormatDuration(std::int64_t(std::max(0.0, duration - position))));
    else
        m_LeftTime.SetText(::FormatDurationFromDouble(position));
    m_RightTime.SetText(::FormatDuration(std::int64_t(duration)));
}

void CPlayerControl::ShowPosition() {
    const FileRef file = m_pCollection->GetCurrentFile();
    if (!file)
        return;
    // A player can report a little past the end of the medium (its last frame's end): the bar
    // shows the end then.
    const double duration = std::max(0.0, file->GetDuration());
    double position = m_pCollection->GetPosition();
    // A NaN or infinite position has to go before the clamp: NaN compares false with both bounds
    // and would pass through it, and converting it to int for the slider is undefined.
    if (!std::isfinite(position))
        position = 0;
    // With a known duration the position is held between 0 and that duration, so 61.3 in a file of
    // 60 becomes 60. With duration 0 the upper bound is the position itself, so it still advances
    // on the left text instead of sticking at zero. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    position = std::clamp(position, 0.0, duration > 0 ? duration : std::max(0.0, position));
    ShowTimes(position);
    // The slider counts in whole units of the duration, matching the range set when the file
    // became current; the fraction is dropped.
    m_Position.SetValue(int(position));
}

void CPlayerControl::ShowPlayImages(bool playing) {
    m_btnPlay.SetImagePrefix(playing ? "pause_" : "play_");
}

void CPlayerControl::ShowFullScreenImages() {
    m_btnFullScreen.SetImagePrefix(m_pWindow && m_pWindow->m_bFullScreen ? "screen_"
                                                                         : "fullscreen_");
}

// Brings the bar, the recorder and the window in line with one event from the collection, then
// passes it to the listener. While the window is closing, or when there is none, the event is
// dropped entirely and the listener doesn't hear of it either.
void CPlayerControl::Notify(int code, LPARAM lParam) {
    if (!m_pWindow || m_pWindow->m_bClosing)
        return;
    switch (code) {
    case kNotifyPosition:
        if (m_pCollection->GetCurrentFile() && m_pCollection->GetState() != media::kPlayerStopped) {
            if (IsWindowVisible())
                KeepPlayerDisplayAwake();
            // During a drag the slider and the times belong to the user; updating them from
            // playback would pull the thumb out of the hand. OnSliderMoving sets the flag and
            // OnSliderReleased clears it after the seek.
            if (!m_bDragging)
                ShowPosition();
        }
        // The recorder and the window get the position notice even when the player is stopped or
        // the slider is being dragged, as neither depends on what the bar shows.
        if (CRecorderControl* recorder = m_pWindow->GetRecorder())
            recorder->OnPosition(m_pCollection->GetPosition());
        m_pWindow->OnPositionNotice();
        break;
    case kNotifyPlayState:
        ShowPlayImages(m_pCollection->GetState() == media::kPlayerPlaying);
        break;
    case kNotifyEndOfStream:
        ShowPlayImages(false);
        // Playback is paused and a running recording stopped before the seek back to zero, so the
        // recorder is no longer recording when the position jumps. Repeat then starts again from
        // the beginning.
        m_pCollection->PauseIfPlaying();
        if (CRecorderControl* recorder = m_pWindow->GetRecorder())
            if (recorder->IsRecording())
                recorder->Stop(true);
        m_pCollection->Seek(0);
        m_Position.SetValue(0);
        if (Params().Repeat && !m_pWindow->m_bVoiceOver)
            m_pCollection->PlayPause(true);
        break;
    case kNotifyFileCurrent: {
        const FileRef file = m_pCollection->GetCurrentFile();
        // Centring precedes resizing because SizeToVideo starts from the window's current top left
        // corner, including the one this leaves.
        if (Params().OnLoadMoveWindowToCenter)
            CenterOnWorkArea(*m_pWindow);
        // A window already in full screen is neither switched nor resized. Otherwise full screen
        // wins over fitting to the video, and fitting needs a file with at least one video stream.
        if (!m_pWindow->m_bFullScreen) {
            if (Params().OnLoadSwitchToFullscreen)
                m_pWindow->SetFullScreen(true);
            else if (Params().OnLoadResizeToMovieBound && file && !file->m_VideoStreams.empty())
                SizeToVideo();
        }
        // The slider's range is the duration cut to whole units, so its value can be used directly
        // as a position in ShowTimes and Seek. Range and value are set before the slider is
        // enabled.
        m_Position.SetRange(0, file ? int(file->GetDuration()) : 1000);
        m_Position.SetValue(0);
        EnableAndRepaint(m_Position, true);
        m_pWindow->RestartCaptionCycle();
        if (file)
            m_pWindow->SetWindowText(file->m_DisplayName);
        break;
    }
    case kNotifyNoFile:
        ResetTimes();
        m_pWindow->RestartCaptionCycle();
        break;
    default:
        break;
    }
    // Called after the switch, so the listener finds the bar already updated. Codes the switch
    // doesn't handle are passed on as well.
    if (m_pListener)
        m_pListener->OnPlayerEvent(m_pWindow, code, lParam);
}

LRESULT CPlayerControl::OnPlayerNotify(WPARAM w, LPARAM l) {
    Notify(int(w), l);
    return 0;
}

// Resizes the player window to the selected video's pixel size plus the bars below it, on the work
// area found from the window's top left corner. Without a file or a video stream the window is
// left alone.
void CPlayerControl::SizeToVideo() {
    const FileRef file = m_pCollection->GetCurrentFile();
    if (!file || file->m_VideoStreams.empty())
        return;
    // The selected index is held within the stream list, so a selection of -1 uses the first
    // stream and one past the end uses the last. The check for an empty list above is what makes
    // the upper bound valid.
    const TVideoStreamInfo& v = file->m_VideoStreams[std::size_t(
        std::clamp(file->m_SelectedVideo, 0, int(file->m_VideoStreams.size()) - 1))];
    RECT window{};
    m_pWindow->GetWindowRect(&window);
    const RECT work = wk::GetWorkArea(POINT{window.left, window.top});
    // Below the video: the transport bar and, for a voice-over, the recorder's bar; the window at
    // least as wide as they are laid out, so their controls show.
    const RECT& transport = m_pWindow->m_TransportSize;
    const RECT& recorder = m_pWindow->m_RecorderSize;
    const bool recording = m_pWindow->GetRecorder() != nullptr;
    const int bar = int(transport.bottom - transport.top) +
                    (recording ? int(recorder.bottom - recorder.top) : 0);
    const int controls = std::max<int>(transport.right - transport.left,
                                       recording ? recorder.right - recorder.left : 0);
    const RECT r = FitWindowToVideo(window, v.Width, v.Height, bar, work, controls);
    m_pWindow->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                            wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
}

// Keeps the window's top left corner, gives it the video's size with the bar height added below,
// then moves it into the work area. The width is at least minWidth but no more than the work area:
// a 320 wide video with minWidth 600 gets 600.
RECT FitWindowToVideo(const RECT& window, int videoWidth, int videoHeight, int barHeight,
                      const RECT& work, int minWidth) {
    const int width = std::min<int>(std::max(videoWidth, minWidth), work.right - work.left);
    const int height = std::min<int>(videoHeight, work.bottom - work.top);
    RECT r{window.left, window.top, window.left + width, window.top + height + barHeight};
    const auto shift = [&r](int dx, int dy) {
        r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    };
    // Left and top are corrected before right and bottom. Moving keeps the size: a window at 1500
    // and 1280 wide ends at 2780, so on a work area ending at 1920 it moves by -860 and starts at
    // 640. As the width never exceeds the work area, the right-hand move can't push the left edge
    // out again.
    if (r.left < work.left)
        shift(work.left - r.left, 0);
    if (r.top < work.top)
        shift(0, work.top - r.top);
    if (r.right > work.right)
        shift(work.right - r.right, 0);
    if (r.bottom > work.bottom)
        shift(0, work.bottom - r.bottom);
    // Only the height can still be too large, since the bar was added after the limit. For a work
    // area from 0 to 1040, a video height of 1080 and a bar of 100, the height is limited to 1040
    // and the rectangle is 1140 tall; moving it up leaves the top at -100, and this cuts it to 0
    // to 1040.
    if (r.top < work.top) {
        r.top = work.top;
        r.bottom = work.top + height;
    }
    return r;
}

// Handles both sliders while they move, told apart by the window handle in w. Dragging the
// position only previews the times and leaves the seek to the release, while a volume change is
// applied at once.
LRESULT CPlayerControl::OnSliderMoving(WPARAM w, LPARAM) {
    if (m_pWindow && m_pWindow->m_bClosing)
        return 0;
    if (wk::HWND(w) == m_Position.m_hWnd) {
        if (m_pCollection->GetCurrentFile() && m_pCollection->GetState() != media::kPlayerStopped) {
            m_bDragging = true;
            ShowTimes(m_Position.GetValue());
        }
    } else {
        ApplyVolume(m_Volume.GetValue());
    }
    return 0;
}

LRESULT CPlayerControl::OnSliderReleased(WPARAM w, LPARAM) {
    if (m_pWindow && m_pWindow->m_bClosing)
        return 0;
    if (wk::HWND(w) == m_Position.m_hWnd && m_pCollection->GetCurrentFile() &&
        m_pCollection->GetState() != media::kPlayerStopped) {
        // The seek comes before the drag flag is cleared, so a position notice arriving during the
        // seek doesn't put the slider back to the old place. Volume needs nothing here because
        // each movement was already applied.
        m_pCollection->Seek(m_Position.GetValue());
        m_bDragging = false;
    }
    return 0;
}

// The collection changes state first and the recorder then follows it; the other way round it
// would follow the state from before the click.
void CPlayerControl::PlayPause() {
    if (!m_pCollection->GetCurrentFile())
        return;
    m_pCollection->PlayPause(true);
    if (CRecorderControl* recorder = m_pWindow ? m_pWindow->GetRecorder() : nullptr)
        recorder->FollowPlayback();
}

// Pauses, ends a running recording and returns to the window's start position, which need not be
// zero. A negative start position counts as 0. The recorder is stopped with false here, unlike the
// true passed at the end of the stream.
void CPlayerControl::BackToStart() {
    m_pCollection->PauseIfPlaying();
    if (CRecorderControl* recorder = m_pWindow ? m_pWindow->GetRecorder() : nullptr)
        if (recorder->IsRecording())
            recorder->Stop(false);
    const double start = m_pWindow ? std::max(0.0, m_pWindow->m_StartPosition) : 0.0;
    m_pCollection->Seek(start);
}

// Muting silences the renderer but leaves the stored volume as it is. Unmuting goes through
// ApplyVolume with the slider's value, which clears the flag, restores the image and sets the
// sound.
void CPlayerControl::ToggleMute() {
    if (Params().Mute) {
        ApplyVolume(m_Volume.GetValue());
        return;
    }
    Params().Mute = 1;
    if (media::IPlayerAudioOutput* r = m_pCollection->GetRenderer())
        (void)r->SetVolume(media::kVolumeSilent);
    m_btnMute.SetImagePrefix("mute_");
    if (m_pOverlay)
        m_pOverlay->SetText(VolumeOverlayText());
    if (m_pWindow)
        m_pWindow->RestartOverlay();
}

// The one path for a new volume, from the slider or from unmuting. Without a renderer nothing
// changes, not even the settings. Any volume change also ends mute, and the value is stored within
// 0 to 100, so 120 becomes 100. The settings are written before the overlay text is made, since
// the text is read from them.
void CPlayerControl::ApplyVolume(int volume) {
    if (!m_pCollection->GetRenderer())
        return;
    if (Params().Mute) {
        m_btnMute.SetImagePrefix("volume_");
        Params().Mute = 0;
    }
    Params().Volume = std::clamp(volume, 0, 100);
    settings::ApplyPlayerAudioSettings(m_pCollection->GetAudioSettingsTarget(), Params().Volume,
                                       false);
    if (m_pOverlay)
        m_pOverlay->SetText(VolumeOverlayText());
    if (m_pWindow)
        m_pWindow->RestartOverlay();
}

void CPlayerControl::ToggleFullScreen() {
    if (m_pWindow)
        m_pWindow->SetFullScreen(!m_pWindow->m_bFullScreen);
    ShowFullScreenImages();
}

// One handler for the bar's buttons and for the context menu, whose choice is sent here as a
// command. Fixed ids return from the switch; the rest are tried as track ids.
void CPlayerControl::OnCommand(UINT id) {
    switch (id) {
    case IDC_PLAY:
        PlayPause();
        return;
    case IDC_STOP:
        BackToStart();
        return;
    case IDC_NEXT:
    case kCmdNextFrame:
        if (m_pWindow)
            m_pWindow->StepFrame(1);
        return;
    case IDC_PREV:
    case kCmdPrevFrame:
        if (m_pWindow)
            m_pWindow->StepFrame(-1);
        return;
    case IDC_FULLSCREEN:
    case kCmdFullScreen:
        ToggleFullScreen();
        return;
    case IDC_REPEAT:
        Params().Repeat = Params().Repeat ? 0 : 1;
        m_btnRepeat.SetImagePrefix(Params().Repeat ? "reply_active_" : "reply_");
        return;
    case IDC_SHUFFLE:
        Params().Shuffle = Params().Shuffle ? 0 : 1;
        m_btnShuffle.SetImagePrefix(Params().Shuffle ? "shuffle_active_" : "shuffle_");
        return;
    case IDC_PLAYLIST:
        if (m_pWindow) {
            // The flag is flipped before the video area applies it, and the button image is then
            // chosen from the same flag, so list and button agree.
            m_pWindow->m_VideoArea.m_bPlayListShown = !m_pWindow->m_VideoArea.m_bPlayListShown;
            m_pWindow->m_VideoArea.ApplyPlayList();
            m_btnPlayList.SetImagePrefix(
                m_pWindow->m_VideoArea.m_bPlayListShown ? "playlist_active_" : "playlist_");
        }
        return;
    case kCmdOnTop:
        if (m_pWindow)
            m_pWindow->m_AddonBar.SendMessage(wk::WM_COMMAND,
                                              wk::MAKEWPARAM(CAddonControl::IDC_ONTOP, 0), 0);
        return;
    case IDC_MUTE:
        ToggleMute();
        return;
    case IDC_LEFT_TIME:
        // Switches the left text between position and time left, then redraws it at once; without
        // this a paused player would show the old form until the next position notice.
        Params().PlaybackViewMode = Params().PlaybackViewMode == 1 ? 0 : 1;
        ShowTimes(m_pCollection->GetPosition());
        return;
    case kCmdFileInfo:
        if (FileRef file = m_pCollection->GetCurrentFile())
            RunFileInfoDialog(*file, this);
        return;
    case kCmdExit:
        // Posted rather than sent, so this handler returns before the window deals with the close.
        if (m_pWindow)
            m_pWindow->PostMessage(WM_PLAYER_CLOSE, 0, 0);
        return;
    default:
        break;
    }
    // The offset in the range is the track index: 33032 selects video track 2 and 33061 audio
    // track 1, both counted from zero. For a disc the video range carries title numbers, as
    // BuildContextMenu assigns them.
    if (id >= kVideoTrackFirst && id <= kVideoTrackLast)
        m_pCollection->SelectVideoTrack(int(id - kVideoTrackFirst));
    else if (id >= kAudioTrackFirst && id <= kAudioTrackLast)
        m_pCollection->SelectAudioTrack(int(id - kAudioTrackFirst));
}

void CPlayerControl::OnUpdateCommand(wk::CmdUI* ui) {
    const FileRef file = m_pCollection->GetCurrentFile();
    switch (ui->m_nID) {
    case kCmdOnTop:
        ui->SetCheck(Params().StayOnTop ? 1 : 0);
        break;
    case kCmdFullScreen:
        ui->SetCheck(m_pWindow && m_pWindow->m_bFullScreen ? 1 : 0);
        break;
    case kVideoTrackFirst:
        // A disc is judged by its titles and another file by its video tracks, the same counts
        // BuildContextMenu loops over. The grey placeholder for an empty list uses this id too,
        // and the zero count keeps it disabled.
        ui->Enable(file && (file->IsDvd() ? file->m_TitleCount > 0 : file->m_VideoCount > 0));
        break;
    case kAudioTrackFirst:
        ui->Enable(file && file->m_AudioCount > 0);
        break;
    case kCmdAbout:
        ui->Enable(FALSE);
        break;
    default:
        ui->Enable(TRUE);
        break;
    }
}

// Builds a new menu from the resource, with the play item named after the current state and the
// two track items replaced by submenus for the current file. It is made afresh each time the menu
// is shown, so checks and tracks match the file at that moment.
wk::Menu CPlayerControl::BuildContextMenu() const {
    wk::Menu popup;
    std::optional<wk::Menu> menu = LoadMenuResource(kMenuPlayer);
    if (menu && menu->GetSubMenu(0))
        popup = *menu->GetSubMenu(0);
    const FileRef file = m_pCollection->GetCurrentFile();
    const bool playing = file && m_pCollection->GetState() == media::kPlayerPlaying;
    popup.ModifyMenu(IDC_PLAY, wk::MF_BYCOMMAND | wk::MF_STRING, IDC_PLAY,
                     playing ? Text("PlayerPause", "Pause") : Text("PlayerPlay", "Play"));
    const std::string empty = Text("PlayerEmpty", "Empty");
    wk::Menu video;
    std::string videoText; // the item's own text unless a disc names its titles
    if (file && file->IsDvd()) {
        videoText = Text("PlayerTitleSets", "Title sets");
        // The second condition stops at the end of the id range, so a disc with more than 16
        // titles can't produce ids that OnCommand would take for something else. The number shown
        // is the zero-based index, the same one the id carries.
        for (int i = 0; i < file->m_TitleCount && i <= int(kVideoTrackLast - kVideoTrackFirst); ++i)
            video.AppendMenu(wk::MF_STRING | (i == file->m_CurrentTitle ? wk::MF_CHECKED : 0),
                             kVideoTrackFirst + UINT(i),
                             Formatted("PlayerTitleItem", "Title %i", i));
    } else if (file) {
        for (int i = 0; i < file->m_VideoCount && i <= int(kVideoTrackLast - kVideoTrackFirst); ++i)
            video.AppendMenu(wk::MF_STRING | (i == file->m_SelectedVideo ? wk::MF_CHECKED : 0),
                             kVideoTrackFirst + UINT(i),
                             Formatted("PlayerTrackItem", "Track %i", i));
    }
    // An empty submenu gets one grey entry, so it still opens and says there is nothing to choose.
    if (video.GetMenuItemCount() == 0)
        video.AppendMenu(wk::MF_STRING | wk::MF_GRAYED, kVideoTrackFirst, empty);
    wk::Menu audio;
    if (file)
        for (int i = 0;
             i < int(file->m_AudioStreams.size()) && i <= int(kAudioTrackLast - kAudioTrackFirst);
             ++i)
            audio.AppendMenu(wk::MF_STRING | (i == file->m_SelectedAudio ? wk::MF_CHECKED : 0),
                             kAudioTrackFirst + UINT(i), file->m_AudioStreams[std::size_t(i)].Name);
    if (audio.GetMenuItemCount() == 0)
        audio.AppendMenu(wk::MF_STRING | wk::MF_GRAYED, kAudioTrackFirst, empty);
    // Copies the resource menu entry by entry, since its two placeholder items have to become
    // submenus. An entry without text is taken as a separator. Only id and text are carried over,
    // so checks and grey states from the resource are not kept.
    wk::Menu out;
    for (int i = 0; i < popup.GetMenuItemCount(); ++i) {
        const UINT id = popup.GetMenuItemID(i);
        const std::string text = popup.GetMenuString(UINT(i), wk::MF_BYPOSITION);
        if (id == kVideoTrackItem)
            out.AppendPopup(videoText.empty() ? text : videoText, video);
        else if (id == kAudioTrackItem)
            out.AppendPopup(text, audio);
        else if (text.empty())
            out.AppendMenu(wk::MF_SEPARATOR);
        else
            out.AppendMenu(wk::MF_STRING, id, text);
    }
    return out;
}

void CPlayerControl::ShowContextMenu(POINT screen) {
    wk::Menu menu = BuildContextMenu();
    menu.PrepareForOwner(this);
    // With TPM_RETURNCMD the call returns the chosen id instead of sending a command, and 0 when
    // the menu is dismissed. The id is then sent as WM_COMMAND, so a menu choice takes the same
    // route through the message map as a button.
    const UINT chosen = UINT(menu.TrackPopupMenu(wk::TPM_RETURNCMD, screen.x, screen.y, this));
    if (chosen)
        SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(chosen), 0), 0);
}

void CPlayerControl::OnRButtonUp(UINT, POINT pt) {
    // The mouse message gives client coordinates, but the menu is placed in screen coordinates.
    ClientToScreen(&pt);
    ShowContextMenu(pt);
}

} // namespace qc::ui
