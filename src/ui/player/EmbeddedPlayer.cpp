/*
 * Puts a video view over a row of transport controls and drives a media player through a file
 * collection. A medium comes in through OpenFile, OpenMediaFile or OpenSource, which close the
 * previous one and end in Cue; CloseMedia returns the page to its empty state. Player notices
 * arrive as window messages and refresh the buttons, the time and the slider, while the controls
 * act on the player directly. Volume and mute live in the application settings, so all instances
 * share them. Shutdown runs from both window destruction and the destructor, and detaches the
 * player from the window.
 */
#include "ui/player/EmbeddedPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/valueformat/ValueFormat.h"
#include "platform/media/core/Frames.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"
#include "settings/appsettings/PlayerAudio.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"

namespace qc::ui {

namespace {

constexpr int kRowHeight = 22; // pixels at 96 dpi
constexpr std::uint32_t kRowColour = 0xFFEAEFF3;
constexpr std::uint32_t kPixelBgra = 28;

constexpr UINT_PTR kWaitTimer = 1;
// Players in order of construction, which GetActive walks from the back; the constructor adds and
// the destructor removes each entry.
std::vector<CEmbeddedPlayer*>& Live() {
    static std::vector<CEmbeddedPlayer*> live;
    return live;
}

// Converts 96 dpi pixels to the current vertical dpi: at 144 dpi a row of 22 becomes 33.
int Scaled(int pixels) {
    return wk::MulDiv(pixels, wk::Dpi().y, 96);
}

settings::AppParams& Params() {
    return settings::GetAppParams();
}

} // namespace

// The longer of the two times decides whether both show hours, so the halves keep one form: 5
// seconds into a medium of 3600000 ms already shows them. Negative times count as 0.
std::string EmbeddedPlayerTimeText(double positionMs, double durationMs) {
    const bool hours = std::max(positionMs, durationMs) >= 3600000.0;
    return FormatDurationFromDouble(std::max(0.0, positionMs), false, hours) + " / " +
           FormatDurationFromDouble(std::max(0.0, durationMs), false, hours);
}

const wk::DialogTemplate& CEmbeddedPlayer::Template() {
    static const wk::DialogTemplate t = [] {
        wk::DialogTemplate t;
        t.id = IDD;
        t.size = SIZE{240, 160};
        t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        const DWORD button = wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::BS_OWNERDRAW;
        const DWORD stat = wk::WS_CHILD | wk::WS_VISIBLE;
        // These rectangles are just starting places; Layout moves the controls as soon as the view
        // exists.
        t.items = {
            {IDC_PLAY, wk::kButtonClass, "", RECT{2, 146, 16, 158}, button, 0},
            {IDC_STOP, wk::kButtonClass, "", RECT{18, 146, 32, 158}, button, 0},
            {IDC_POSITION, wk::kStaticClass, "", RECT{34, 148, 130, 156}, stat, 0},
            {IDC_TIME, wk::kStaticClass, "00:00 / 00:00", RECT{132, 146, 184, 158}, stat, 0},
            {IDC_MUTE, wk::kButtonClass, "", RECT{186, 146, 200, 158}, button, 0},
            {IDC_VOLUME, wk::kStaticClass, "", RECT{202, 149, 238, 155}, stat, 0},
        };
        return t;
    }();
    return t;
}

CEmbeddedPlayer::CEmbeddedPlayer(media::IPlayer* player)
    : wk::Page(Template()), m_Collection(player) {
    Live().push_back(this);
}

CEmbeddedPlayer::~CEmbeddedPlayer() {
    // Leaves the list before shutting down, because Shutdown runs waiter callbacks and GetActive
    // must not hand them a player that is being destroyed.
    std::erase(Live(), this);
    Shutdown();
}

CEmbeddedPlayer* CEmbeddedPlayer::GetActive() {
    // The newest player wins among those that have a medium open, a visible window and a player.
    const auto& live = Live();
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if ((*it)->m_bMedia && (*it)->m_hWnd && (*it)->IsWindowVisible() && (*it)->HasPlayer())
            return *it;
    return nullptr;
}

// Calls done with true once the position reaches ms, or with false on timeout, on shutdown or when
// nothing is open. It may run before this method returns: with the position at 5000, a wait for
// 4000 is answered at once.
void CEmbeddedPlayer::WhenPositionPasses(double ms, int timeoutMs, std::function<void(bool)> done) {
    if (!m_bMedia || !HasPlayer())
        return done(false);
    if (GetPosition() >= ms)
        return done(true);
    m_Waiters.push_back({ms,
                         std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs),
                         std::move(done)});
    // Position notices check the waiters too, but the timer makes sure a deadline is noticed while
    // the player is paused and sends none.
    if (m_hWnd)
        SetTimer(kWaitTimer, 100);
}

void CEmbeddedPlayer::AnswerWaiters(bool gone) {
    if (m_Waiters.empty())
        return;
    const double position = gone ? 0 : GetPosition();
    const auto now = std::chrono::steady_clock::now();
    // Finished waiters are moved out first and called after the loop, since a callback may call
    // WhenPositionPasses and add to m_Waiters, which would invalidate the iterator.
    std::vector<std::pair<std::function<void(bool)>, bool>> answers;
    for (auto it = m_Waiters.begin(); it != m_Waiters.end();) {
        // The position counts before the deadline: a waiter that has met both is answered true.
        const bool passed = !gone && position >= it->ms;
        if (gone || passed || now >= it->deadline) {
            answers.emplace_back(std::move(it->done), passed);
            it = m_Waiters.erase(it);
        } else {
            ++it;
        }
    }
    // Stopped before the callbacks run, so that a timer started by a new wait from one of them is
    // not killed here.
    if (m_Waiters.empty() && m_hWnd)
        KillTimer(kWaitTimer);
    for (auto& [done, passed] : answers)
        done(passed);
}

void CEmbeddedPlayer::OnTimer(UINT_PTR id) {
    if (id == kWaitTimer)
        AnswerWaiters(false);
}

WK_BEGIN_MESSAGE_MAP(CEmbeddedPlayer, wk::Page)
WK_ON_WM_SIZE()
WK_ON_WM_PAINT()
WK_ON_WM_DESTROY()
WK_ON_WM_TIMER()
WK_ON_MESSAGE(WM_PLAYER_NOTIFY, OnPlayerNotify)
WK_ON_MESSAGE(WM_CONTROL_CHANGING, OnSliderMoving)
WK_ON_MESSAGE(WM_CONTROL_FINAL, OnSliderReleased)
WK_ON_COMMAND_RANGE(1001, 1002, OnButton)
WK_ON_COMMAND_RANGE(2036, 2036, OnButton)
WK_END_MESSAGE_MAP()

BOOL CEmbeddedPlayer::CreateOver(wk::Wnd* parent, UINT placeholderId) {
    RECT r{};
    // The page takes over the placeholder's rectangle and control id, so the parent can find it
    // under the same id. Without a placeholder the page starts with an empty rectangle and the
    // parent has to size it.
    wk::HWND placeholder = parent ? wk::GetDlgItem(parent->m_hWnd, int(placeholderId)) : 0;
    if (placeholder) {
        wk::GetWindowRect(placeholder, &r);
        parent->ScreenToClient(&r);
        wk::DestroyWindow(placeholder);
    }
    if (!CreatePage(parent, r))
        return FALSE;
    SetDlgCtrlID(int(placeholderId));
    ShowWindow(wk::SW_SHOW);
    return TRUE;
}

void CEmbeddedPlayer::DoDataExchange(wk::DDX* dx) {
    wk::Page::DoDataExchange(dx);
    wk::DDX_Control(dx, IDC_PLAY, m_btnPlay);
    wk::DDX_Control(dx, IDC_STOP, m_btnStop);
    wk::DDX_Control(dx, IDC_MUTE, m_btnMute);
    wk::DDX_Control(dx, IDC_TIME, m_Time);
}

BOOL CEmbeddedPlayer::OnInitDialog() {
    wk::Page::OnInitDialog();
    // The two sliders are attached here by subclassing the template's static controls; the buttons
    // and the time text are bound in DoDataExchange.
    m_Position.SubclassWindow(GetDlgItem(IDC_POSITION)->m_hWnd);
    m_Volume.SubclassWindow(GetDlgItem(IDC_VOLUME)->m_hWnd);
    m_btnPlay.SetImagePrefix("play_");
    m_btnStop.SetImagePrefix("stop_");
    for (CImageButtonEx* b : {&m_btnPlay, &m_btnStop, &m_btnMute})
        b->SetBackgroundColor(kRowColour);
    m_Time.SetFont("Tahoma", -Scaled(12), 400);
    m_Time.SetBorder(0, 0);
    m_Time.SetColors(RGB(40, 48, 56), ArgbToColorref(kRowColour), RGB(128, 128, 128));
    m_Time.SetTextFormat(gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    m_Position.UsePlayerImages();
    m_Position.SetRange(0, 0);
    m_Position.SetBackgroundColor(kRowColour);
    m_Volume.UsePlayerImages();
    m_Volume.SetBackgroundColor(kRowColour);

    RECT client{};
    GetClientRect(&client);
    // The page passes window notices to the player only while a medium is open: a player with
    // nothing to show answers a repaint by clearing, which would ask for the next repaint.
    m_View.m_pCollection = nullptr;
    m_View.CreatePage(this, client);
    m_View.ShowWindow(wk::SW_SHOW);
    // Init needs the view's presenter and overlay window, so the view page must have been created
    // before this call.
    m_Collection.Init(m_hWnd, m_View.GetPresenter(), m_View.m_Overlay.m_hWnd);
    if (HasSound())
        settings::ApplyPlayerAudioSettings(m_Collection.GetAudioSettingsTarget(), Params().Volume,
                                           Params().Mute != 0);
    ShowVolume();
    ShowState();
    ShowPosition(0);
    Layout();
    return TRUE;
}

void CEmbeddedPlayer::OnSize(UINT type, int cx, int cy) {
    wk::Page::OnSize(type, cx, cy);
    Layout();
}

void CEmbeddedPlayer::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(client, ArgbToColorref(kRowColour));
}

void CEmbeddedPlayer::OnDestroy() {
    Shutdown();
}

void CEmbeddedPlayer::Layout() {
    // Size messages can arrive before OnInitDialog has made the view; there is nothing to arrange
    // until then.
    if (!m_View.m_hWnd)
        return;
    RECT c{};
    GetClientRect(&c);
    // A hidden transport gives its row to the video; the controls are still placed, just below the
    // visible area, and hidden.
    const int row = m_bTransport ? Scaled(kRowHeight) : 0;
    const int videoBottom = std::max<int>(0, c.bottom - row);
    m_View.SetWindowPos(0, 0, 0, c.right, videoBottom, wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
    const int show = m_bTransport ? wk::SW_SHOW : wk::SW_HIDE;
    const int y = videoBottom + Scaled(2), h = Scaled(18), b = Scaled(20);
    const int timeW = Scaled(96), volW = Scaled(56);
    // The buttons are laid out from the left, volume, mute and time from the right, and the
    // position slider gets what remains. At 96 dpi and a width of 400, play is at 2, stop at 24,
    // the slider starts at 48, time at 220, mute at 320 and volume at 342, which leaves the slider
    // 168 pixels.
    int x = Scaled(2);
    const auto place = [&](wk::Wnd& w, int left, int top, int width, int height) {
        // In a page narrower than 232 pixels at 96 dpi the slider's width would be negative, so it
        // stops at 0.
        w.SetWindowPos(0, left, top, std::max(0, width), height,
                       wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
        w.ShowWindow(show);
    };
    place(m_btnPlay, x, y, b, h);
    x += b + Scaled(2);
    place(m_btnStop, x, y, b, h);
    x += b + Scaled(4);
    const int right = c.right - Scaled(2);
    const int volLeft = right - volW;
    const int muteLeft = volLeft - Scaled(2) - b;
    const int timeLeft = muteLeft - Scaled(4) - timeW;
    place(m_Position, x, y + Scaled(4), timeLeft - Scaled(4) - x, Scaled(10));
    place(m_Time, timeLeft, y, timeW, h);
    place(m_btnMute, muteLeft, y, b, h);
    place(m_Volume, volLeft, y + Scaled(6), volW, Scaled(6));
}

void CEmbeddedPlayer::ShowTransport(bool show) {
    m_bTransport = show;
    Layout();
}

// ---- media

bool CEmbeddedPlayer::OpenFile(const std::string& path, int audioTrack) {
    if (openFile) {
        const media::Ref<media::IMediaFile> media = openFile(path);
        return media && OpenMediaFile(media.Get(), path, audioTrack);
    }
    // This descriptor serves to open the medium and keeps it alive during the call; OpenMediaFile
    // wraps the same medium in a descriptor of its own.
    FileRef file = FileRef::Adopt(new CFileDesc2());
    if (!file->GetMediaFile() || file->OpenFile(path) < 0) {
        QC_LOG_WARNING("Player: cannot open %s", path.c_str());
        return false;
    }
    return OpenMediaFile(file->GetMediaFile(), path, audioTrack);
}

bool CEmbeddedPlayer::OpenMediaFile(media::IMediaFile* media, const std::string& path,
                                    int audioTrack) {
    if (!media)
        return false;
    // The old medium goes before the new one is tried, so a failure further down leaves the page
    // without a medium.
    CloseMedia();
    FileRef file = FileRef::Adopt(new CFileDesc2());
    file->SetMediaFile(media::Ref<media::IMediaFile>(media));
    if (file->OpenFile(path) < 0)
        return false;
    // The collection selects the file's chosen stream when it makes the file the player's source.
    if (audioTrack >= 0 && audioTrack < file->m_AudioCount)
        file->m_SelectedAudio = audioTrack;
    // The collection holds one file at a time here, so the index selected below is that of the
    // file just added.
    m_Collection.ClearFiles(true);
    m_Collection.AddFile(file);
    if (!m_Collection.SelectFile(int(m_Collection.GetFiles().size()) - 1))
        return false;
    m_strPath = path;
    m_dDuration = file->GetDuration();
    // The player's duration is a fallback, used when the file reports none.
    double playerDuration = 0;
    if (media::IPlayer* p = GetPlayer())
        if (SUCCEEDED(p->GetDuration(&playerDuration)) && playerDuration > 0 && m_dDuration <= 0)
            m_dDuration = playerDuration;
    // Set before Cue, because ShowState enables the controls by this flag.
    m_bMedia = true;
    Cue();
    return true;
}

// Gives -1 when no medium is open or the file has no audio, otherwise the index of the selected
// stream.
int CEmbeddedPlayer::GetAudioTrack() const {
    const FileRef file = m_bMedia ? m_Collection.GetCurrentFile() : FileRef();
    return file && file->m_AudioCount > 0 ? file->m_SelectedAudio : -1;
}

bool CEmbeddedPlayer::OpenSource(media::Object* source, double durationMs) {
    media::IPlayer* p = GetPlayer();
    // Checked before CloseMedia, so a null source leaves the current medium open; a source the
    // player refuses does not.
    if (!source || !p)
        return false;
    CloseMedia();
    if (FAILED(p->SetSource(source)))
        return false;
    m_strPath.clear();
    // With a duration of 0 the medium can play, but ShowState keeps the position slider disabled.
    m_dDuration = std::max(0.0, durationMs);
    m_bMedia = true;
    Cue();
    return true;
}

void CEmbeddedPlayer::Cue() {
    // From here on the view passes window notices to the player; CloseMedia and Shutdown cut this
    // link again.
    m_View.m_pCollection = &m_Collection;
    if (media::IPlayer* p = GetPlayer())
        (void)p->Start(media::kStartCue);
    // The slider counts tenths of a second: 12345 ms gives a range up to 123. The upper limit
    // keeps the conversion within int.
    m_Position.SetRange(0, int(std::clamp(m_dDuration / 100.0, 0.0, 2.0e9)));
    m_Position.SetValue(0);
    ShowState();
    ShowPosition(0);
}

void CEmbeddedPlayer::CloseMedia() {
    if (!m_bMedia)
        return;
    // The flag and the view's link go first, so position notices and repaints no longer treat the
    // medium as open while the player is being stopped and its source removed.
    m_bMedia = false;
    m_View.m_pCollection = nullptr;
    if (media::IPlayer* p = GetPlayer()) {
        (void)p->Stop();
        (void)p->SetSource(nullptr);
    }
    m_Collection.ClearFiles(true);
    // Drops the last picture, and the repaint below then clears it from the screen.
    if (CCanvasPresenter* presenter = m_View.GetCanvasPresenter())
        presenter->Reset();
    if (m_View.m_hWnd)
        m_View.Invalidate(FALSE);
    m_dDuration = 0;
    m_strPath.clear();
    ShowState();
    ShowPosition(0);
}

// Unlike CloseMedia this leaves the controls alone, as their windows may already be gone.
void CEmbeddedPlayer::Shutdown() {
    if (!GetPlayer())
        return;
    if (m_bMedia)
        if (media::IPlayer* p = GetPlayer())
            (void)p->Stop();
    // Cleared before the waiters are answered, so a callback that starts a new wait gets false at
    // once instead of being queued on a player that is ending.
    m_bMedia = false;
    m_View.m_pCollection = nullptr;
    AnswerWaiters(true);
    // Events first, then the player's threads: nothing is posted to a window going away.
    m_Collection.Detach();
    if (CCanvasPresenter* presenter = m_View.GetCanvasPresenter())
        presenter->Detach();
}

// ---- transport

void CEmbeddedPlayer::Play() {
    if (!m_bMedia || !GetPlayer())
        return;
    // Applied again at each start, because another player on another page may have changed the
    // shared volume or mute since.
    if (HasSound())
        settings::ApplyPlayerAudioSettings(m_Collection.GetAudioSettingsTarget(), Params().Volume,
                                           Params().Mute != 0);
    (void)GetPlayer()->Start(media::kStartPlay);
    ShowState();
}

void CEmbeddedPlayer::Pause() {
    if (m_bMedia && IsPlaying())
        (void)GetPlayer()->Pause();
    ShowState();
}

void CEmbeddedPlayer::TogglePlay() {
    if (IsPlaying())
        Pause();
    else
        Play();
}

void CEmbeddedPlayer::Stop() {
    if (!m_bMedia || !GetPlayer())
        return;
    // Back to the start, cued: the picture of the first frame stays.
    (void)GetPlayer()->Pause();
    (void)GetPlayer()->Seek(0);
    // The source stays set, so the next Play starts the same medium from the beginning.
    ShowState();
    ShowPosition(0);
}

void CEmbeddedPlayer::Seek(double ms) {
    if (!m_bMedia || !GetPlayer())
        return;
    ms = std::clamp(ms, 0.0, m_dDuration > 0 ? m_dDuration : ms);
    (void)GetPlayer()->Seek(ms);
    // Shows the target at once rather than waiting for the next position notice.
    ShowPosition(ms);
}

// Does nothing while muted, so the stored volume survives; OnSliderMoving clears the mute first
// where the slider is allowed to end it.
void CEmbeddedPlayer::ApplyVolume(int volume) {
    if (!HasSound() || Params().Mute)
        return;
    Params().Volume = std::clamp(volume, 0, 100);
    settings::ApplyPlayerAudioSettings(m_Collection.GetAudioSettingsTarget(), Params().Volume,
                                       false);
    ShowVolume();
}

void CEmbeddedPlayer::ToggleMute() {
    // Flips the shared setting even without sound. The volume is left as it is, so unmuting brings
    // back the old level.
    Params().Mute = Params().Mute ? 0 : 1;
    if (HasSound())
        settings::ApplyPlayerAudioSettings(m_Collection.GetAudioSettingsTarget(), Params().Volume,
                                           Params().Mute != 0);
    ShowVolume();
}

void CEmbeddedPlayer::ShowVolume() {
    if (!m_Volume.m_hWnd)
        return;
    const bool muted = Params().Mute != 0;
    m_btnMute.SetImagePrefix(muted ? "mute_" : "volume_");
    // With a stored volume of 70 and mute on, the slider shows 0 and stays usable if volumeUnmutes
    // is set; otherwise it shows 70 and is disabled.
    m_Volume.SetValue(muted && volumeUnmutes ? 0 : Params().Volume);
    EnableAndRepaint(m_Volume, HasSound() && (!muted || volumeUnmutes));
    EnableAndRepaint(m_btnMute, HasSound());
}

void CEmbeddedPlayer::ShowState() {
    if (!m_btnPlay.m_hWnd)
        return;
    m_btnPlay.SetImagePrefix(IsPlaying() ? "pause_" : "play_");
    EnableAndRepaint(m_btnPlay, m_bMedia && HasPlayer());
    EnableAndRepaint(m_btnStop, m_bMedia && HasPlayer());
    // Dragging needs a known duration, since the slider's range comes from it.
    EnableAndRepaint(m_Position, m_bMedia && m_dDuration > 0);
}

void CEmbeddedPlayer::ShowPosition(double ms) {
    if (!m_Time.m_hWnd)
        return;
    m_Time.SetText(EmbeddedPlayerTimeText(ms, m_dDuration));
    // The slider is left alone while the user holds it; otherwise it takes the nearest tenth of a
    // second, such as 13 for 1260 ms.
    if (!m_bDragging && !m_Position.IsDragging())
        m_Position.SetValue(int(std::lround(ms / 100.0)));
}

LRESULT CEmbeddedPlayer::OnPlayerNotify(WPARAM w, LPARAM) {
    const int code = int(w);
    if (!GetPlayer())
        return 0;
    switch (code) {
    case kNotifyPosition:
        // During a drag the time text shows the slider's target, which a position notice would
        // overwrite.
        if (m_bMedia && !m_bDragging)
            ShowPosition(GetPosition());
        AnswerWaiters(false);
        break;
    case kNotifyEndOfStream:
        ShowState();
        // Shows the full duration, because the last position notice may have come a little
        // earlier.
        ShowPosition(m_dDuration);
        break;
    default:
        ShowState();
        break;
    }
    // Called last, so the listener finds the controls already up to date.
    if (onNotify)
        onNotify(code);
    return 0;
}

LRESULT CEmbeddedPlayer::OnSliderMoving(WPARAM w, LPARAM) {
    if (wk::HWND(w) == m_Position.m_hWnd) {
        if (!m_bMedia)
            return 0;
        // While dragging, just the text and the listener follow the slider; the player seeks once,
        // in OnSliderReleased.
        m_bDragging = true;
        const double ms = m_Position.GetValue() * 100.0;
        m_Time.SetText(EmbeddedPlayerTimeText(ms, m_dDuration));
        if (onSlider)
            onSlider(ms, false);
    } else if (wk::HWND(w) == m_Volume.m_hWnd) {
        const int volume = m_Volume.GetValue();
        if (volumeUnmutes && Params().Mute) {
            // Mute and the new volume are both stored before ShowVolume, which would otherwise set
            // the slider back to 0 or to the old level. With the mute gone, ApplyVolume below no
            // longer returns early.
            Params().Mute = 0;
            Params().Volume = std::clamp(volume, 0, 100);
            if (HasSound())
                settings::ApplyPlayerAudioSettings(m_Collection.GetAudioSettingsTarget(),
                                                   Params().Volume, false);
            ShowVolume();
        }
        ApplyVolume(volume);
    }
    return 0;
}

LRESULT CEmbeddedPlayer::OnSliderReleased(WPARAM w, LPARAM) {
    if (wk::HWND(w) != m_Position.m_hWnd || !m_bMedia)
        return 0;
    // Cleared before Seek, as ShowPosition would otherwise skip the slider. A value of 123 seeks
    // to 12300 ms.
    m_bDragging = false;
    const double ms = m_Position.GetValue() * 100.0;
    Seek(ms);
    if (onSlider)
        onSlider(ms, true);
    return 0;
}

void CEmbeddedPlayer::OnButton(UINT id) {
    switch (id) {
    case IDC_PLAY:
        TogglePlay();
        break;
    case IDC_STOP:
        Stop();
        break;
    case IDC_MUTE:
        ToggleMute();
        break;
    default:
        break;
    }
}

// ---- frames and description

bool CEmbeddedPlayer::GrabFrame(std::vector<std::uint8_t>& bgra, int& width, int& height) const {
    // Emptied first, so a caller sees a size of 0 by 0 and no pixels after any failure.
    width = height = 0;
    bgra.clear();
    media::IPlayer* p = GetPlayer();
    if (!p || !m_bMedia)
        return false;
    media::Ref<media::Object> object;
    if (p->GrabFrame(kPixelBgra, object) == S_OK)
        if (auto frame = media::Query<media::IVideoFrame>(object)) {
            std::int32_t pitch = 0;
            const std::uint8_t* row = frame->GetPlane(0, &pitch);
            const int w = frame->GetWidth(), h = frame->GetHeight();
            // The top bit of the format is ignored in the comparison; a frame in another format is
            // refused, not converted.
            if (row && w > 0 && h > 0 && (frame->GetPixelFormat() & 0x7FFFFFFFu) == kPixelBgra) {
                bgra.resize(std::size_t(w) * std::size_t(h) * 4);
                // Copied row by row because the frame's pitch may be larger than the picture: with
                // a width of 3 and a pitch of 16, 12 bytes are taken from each row and the result
                // has no gaps.
                for (int y = 0; y < h; ++y, row += pitch)
                    std::memcpy(bgra.data() + std::size_t(y) * std::size_t(w) * 4, row,
                                std::size_t(w) * 4);
                width = w;
                height = h;
                return true;
            }
        }
    return false;
}

bool CEmbeddedPlayer::HasPicture() const {
    // False as well when the view has no canvas presenter, even if a video is playing.
    CCanvasPresenter* presenter = m_View.GetCanvasPresenter();
    return presenter && !presenter->Snapshot().IsNull();
}

// Writes the player's state for automation. The video rectangle is in screen coordinates, or all
// zero before the view exists, and the slider value is in tenths of a second while position and
// duration are in milliseconds.
void CEmbeddedPlayer::Describe(CJsonWriter& w) const {
    RECT video{};
    if (m_View.m_hWnd)
        m_View.GetWindowRect(&video);
    w.Rect("video_rect", video)
        .String("path", m_strPath)
        .Int("state", GetState())
        .Double("position", m_bMedia ? GetPosition() : 0.0)
        .Double("duration", m_dDuration)
        .Int("volume", Params().Volume)
        .Bool("mute", Params().Mute != 0)
        .Bool("media", m_bMedia)
        .Bool("transport", m_bTransport)
        .Bool("dragging", m_bDragging)
        .Bool("picture", HasPicture())
        .Int("slider", m_Position.m_hWnd ? m_Position.GetValue() : 0)
        .String("time", m_Time.GetText());
}

} // namespace qc::ui
