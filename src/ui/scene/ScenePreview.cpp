// The scene window's preview: the scene played in its canvas through the media player, the
// timeline following the playback position, looping, seeking, pausing and stopping.

#include "ui/scene/SceneDlg.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "model/editorcontext/EditorContext.h"
#include "model/filedesc/FileDesc.h"
#include "model/project/Project.h"
#include "model/project/SceneSettings.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "settings/appsettings/PlayerAudio.h"
#include "settings/params/AppParams.h"
#include "ui/taskmessage/MessageBoxes.h"

namespace qc::ui {

namespace {

constexpr int kBuildPreview = 1;
// How far (frames) the stop position may lie from the cursor for the cursor to follow it.
constexpr std::int64_t kStopFollowFrames = 29;
constexpr UINT kPreviewErrorId = 24083;

// Stands in while no system is registered, so callers of GetScenePreviewSystem need no null test.
IScenePreviewSystem& DefaultSystem() {
    static IScenePreviewSystem none;
    return none;
}
// Not owned: a registered system has to stay alive until it is replaced or cleared with null,
// which brings the default back.
IScenePreviewSystem* g_System = nullptr;

} // namespace

void SetScenePreviewSystem(IScenePreviewSystem* system) {
    g_System = system;
}

IScenePreviewSystem& GetScenePreviewSystem() {
    return g_System ? *g_System : DefaultSystem();
}

// Converts a player position to a frame, rounding up. At 25 fps 1000 ms gives 25 and 1001 ms gives
// 26, but 1000.01 ms still gives 25, because 25000.25 is cut to 25000 before the division. A
// non-finite value or a rate of 0 or less gives 0.
std::int64_t CSceneDlg::MsToFrame(double ms, double rate) {
    if (!std::isfinite(ms) || !std::isfinite(rate) || rate <= 0)
        return 0;
    // ceil(ms × rate / 1000) on the integer part of ms × rate (a hair up against rounding).
    const double scaled = std::floor(ms * rate + 0.00000001);
    // Callers cast frames to int, so the result is held within that range.
    const double limit = double(std::numeric_limits<int>::max());
    return std::int64_t(std::clamp(std::ceil(scaled / 1000.0), -limit, limit));
}

// The opposite direction, without rounding: frame 30 at 25 fps is 1200 ms, which MsToFrame turns
// back into 30. Without a usable rate the answer is 0, the beginning of the scene.
double CSceneDlg::FrameToMs(std::int64_t frame, double rate) {
    if (!std::isfinite(rate) || rate <= 0)
        return 0.0;
    return double(frame) * 1000.0 / rate;
}

// Keeps the preview's media file alive during playback; StopScene lets go of it.
void CSceneDlg::SetFileDesc(qc::TRef<CFileDesc> file) {
    m_PreviewFile = std::move(file);
}

// Gathered anew for each build or reload, so it reflects the current canvas and timeline
// selection. The canvas is null when there is no editor.
project::PlaybackViewContext CSceneDlg::ViewContext() {
    project::PlaybackViewContext view;
    view.canvas = m_pEditor ? m_pEditor->GetPlaybackCanvas() : nullptr;
    view.timeline = m_Timeline->GetSelection();
    view.sceneWindow = this;
    return view;
}

// Stops a running preview, otherwise builds one and plays it if the build returns 0. Result 1 ends
// quietly and any other result shows the error box. -1 means that no build was attempted, which
// includes the case where playback was just stopped.
int CSceneDlg::TogglePlayback() {
    if (!m_Player) {
        QC_LOG_WARNING("m_MediaPlayer == nullptr");
        return -1;
    }
    if (IsPlaying()) {
        StopScene(false);
        return -1;
    }
    project::CProject* project = Project();
    if (!project || !SceneOpen())
        return -1;
    const project::PlaybackViewContext view = ViewContext();
    // Raised for exactly the duration of the build call, so code reached from inside the build can
    // tell that a preview is being made.
    m_bBuildingPreview = true;
    const int result = project->BuildProject(kBuildPreview, &view, std::intptr_t(m_hWnd));
    m_bBuildingPreview = false;
    if (result == 0)
        PlayScene();
    else if (result != 1)
        MessageBoxId(kPreviewErrorId, 0x201);
    return result;
}

// The same build without starting the player or showing an error; the caller decides what happens
// next.
bool CSceneDlg::RebuildPreview() {
    project::CProject* project = Project();
    if (!project || !SceneOpen())
        return false;
    const project::PlaybackViewContext view = ViewContext();
    return project->BuildProject(kBuildPreview, &view, std::intptr_t(m_hWnd)) == 0;
}

// ---- play ------------------------------------------------------------------------------------

void CSceneDlg::PlayScene() {
    // Everything changed from here on (priority, source player, caching, focus, controls, command
    // look) is put back by StopScene and EndPlayback. A new change made here needs its counterpart
    // there.
    if (IsPlaying() || !m_Player)
        return;
    IScenePreviewSystem& system = GetScenePreviewSystem();
    const settings::AppParams& params = settings::GetAppParams();

    // A saved priority of 0 means "nothing to restore", so it is used both when the current class
    // is unknown and when it already equals the playback setting.
    const int priority = system.GetPriorityClass();
    if (priority == 0 || priority == params.PlaybackPriority) {
        m_nSavedPriority = 0;
    } else {
        m_nSavedPriority = priority;
        system.SetPriorityClass(params.PlaybackPriority);
    }

    // Set before StartPlayer runs, because a failed start is cleaned up through StopScene, which
    // returns at once if the scene does not count as playing.
    m_bPlaying = true;
    // The source viewer's player pauses while the scene plays, and plays on after it.
    if (auto& ports = editor::GetEditorContext().Ports; ports.pauseSourcePlayer)
        ports.pauseSourcePlayer(true);
    // The flag pairs each pause of the caching with a single resume in EndPlayback.
    if (!m_bCachingPaused) {
        system.PauseCaching();
        m_bCachingPaused = true;
    }

    wk::App* app = wk::App::Get();
    // Has to be read before the next call moves the focus to the timeline.
    m_FocusBefore = app ? app->GetFocus() : 0;
    m_Timeline->FocusTimeline();

    // The visible ranges, the start frame kept in view while following.
    const int mode = params.TimelineScrollingByCursor;
    void* page = m_Timeline->GetKeyEditorPage();
    // Stores what a view shows now, for FollowPlaybackPosition to scroll by and EndPlayback to go
    // back to. In modes 2 to 4 the view is first scrolled to the start frame, and the resulting
    // range and offset are stored instead.
    const auto remember = [&](void* view, std::int64_t start, PlayRange& range) {
        const ISceneTimeline::ViewRange visible = m_Timeline->GetViewRange(view);
        range = {visible.start, visible.end, 0, false};
        if (mode >= 2 && mode <= 4) {
            const EnsureVisibleResult r =
                EnsureTimeVisible(view, visible.start, visible.end, start);
            range = {r.start, r.end, r.offset, r.scrolled};
        }
    };
    remember(nullptr, m_nStartFrame, m_TimelineRange);
    if (page) {
        // In the opened level's time: the page's own offset is added when it is kept in view.
        project::CSceneSettings* scene = Scene();
        CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
        // Start of the opened level in scene frames: with a level beginning at 100, start frame
        // 130 is frame 30 for the page.
        const std::int64_t level = container ? container->GetActiveObjectStart() : 0;
        remember(page, m_nStartFrame - level, m_PageRange);
    }

    EnableControls(false, false);
    m_Timeline->SetPlayingState(true);
    m_Main->SetPreviewing(true);
    m_Main->UpdateCommandBars();

    // StopScene undoes all the preparations above, so a failed start leaves the window as it was
    // before playing.
    if (!StartPlayer()) {
        StopScene(false);
        return;
    }
    // Only after a successful start, so the command does not change its look for a preview that
    // never ran.
    m_bPlayLook = true;
    m_Main->SetPlayCommandLook(true);
}

// Sets up source, output and start position, then starts the player. A player with a document
// receives named settings that ApplyDocument puts into effect; one without is driven by direct
// calls. False comes back only when a setting ran out of memory or the output could not be
// attached; failures of the source or of the start itself are logged and the method goes on.
bool CSceneDlg::StartPlayer() {
    const settings::AppParams& params = settings::GetAppParams();
    const bool document = m_Player->HasDocument();
    // Only E_OUTOFMEMORY counts as a failure; other error codes pass without a message.
    const auto put = [&](HRESULT hr, const char* name) {
        if (hr == E_OUTOFMEMORY)
            QC_LOG_ERROR("Preview setting \"%s\" not stored: out of memory", name);
        return hr != E_OUTOFMEMORY;
    };
    if (document) {
        // The mask keeps the low 24 bits of the colour. The chain stops at the first setting that
        // fails.
        if (!put(m_Player->PutInt(media::keys::BackgroundColor, params.NonClientColor & 0xFFFFFF),
                 "BackgroundColor") ||
            !put(
                m_Player->PutInt(media::keys::UseDblBuffering, params.UseDblBuffering ? 0xFFFF : 0),
                "UseDblBuffering"))
            return false;
        (void)m_Player->ApplyDocument(0);
    }

    media::Object* source = m_SourceSlot.source.Get();
    if (!source)
        QC_LOG_WARNING("Preview without a source");
    // A project served as a file starts serving when it is opened.
    if (auto file = media::Query<media::IMediaFile>(source)) {
        media::Ref<media::IPropertyBag> open = media::CreatePropertyBag();
        (void)open->Put(media::keys::Operation, 0, media::Value(std::int32_t(1)));
        // A failed open is logged but not fatal: the source is still given to the player.
        if (const HRESULT hr = file->Command(media::kFileCommandOpen, open.Get(), nullptr);
            FAILED(hr))
            QC_LOG_ERROR("Preview source open fail: 0x%.8X", unsigned(hr));
    }
    if (const HRESULT hr = m_Player->SetVideoSource(source); FAILED(hr))
        QC_LOG_ERROR("Preview video source fail: 0x%.8X", unsigned(hr));
    const project::CProject* project = Project();
    // Without channels in the project the player gets no audio source at all.
    if (project && project->GetChannels() > 0)
        (void)m_Player->SetAudioSource(source);

    void* presenter = m_pEditor ? m_pEditor->GetPresenter() : nullptr;
    settings::IPlayerAudioOutput* output = m_Player->GetAudioOutput();
    // Comes before the window, volume and mute calls below, which use the same output.
    if (!settings::AttachPlayerToWindow(output, presenter, {11, 10})) {
        QC_LOG_ERROR("Preview player attach fail");
        return false;
    }
    if (m_Player->HasOutputControl()) {
        m_Player->SetOutputWindow(presenter);
        settings::ApplyPlayerAudioSettings(output, params.SceneVolume, params.SceneMutePlay != 0);
    }

    // With no project the rate is 0, FrameToMs then returns 0, and playback starts at the
    // beginning.
    const double rate = project ? project->GetFrameRate() : 0.0;
    const double startMs = FrameToMs(m_nStartFrame, rate);
    if (document) {
        // Buffer sizes and seek position must be stored before ApplyDocument below, which starts
        // the player with them.
        if (!put(m_Player->PutInt(media::keys::SetMaxVideoBufferSize, params.PlaybackBufferSize),
                 "SetMaxVideoBufferSize") ||
            !put(
                m_Player->PutInt(media::keys::SetCritVideoBufferSize, params.PlaybackBufferMinSize),
                "SetCritVideoBufferSize") ||
            !put(m_Player->PutDouble(media::keys::SetSeekPosition, startMs), "SetSeekPosition"))
            return false;
        if (const HRESULT hr = m_Player->ApplyDocument(202); FAILED(hr))
            QC_LOG_ERROR("Preview start fail: 0x%.8X", unsigned(hr));
    } else {
        // Start(-1) is the call PausePlayer uses to hold the player: hold, move to the start
        // position, then run.
        m_Player->Start(-1);
        m_Player->Seek(startMs);
        m_Player->Start(0);
    }
    return true;
}

// ---- stop, pause and resume ----------------------------------------------------------------

void CSceneDlg::StopScene(bool exact) {
    // Makes a second stop harmless, for instance one that follows a failed start.
    if (!IsPlaying())
        return;
    m_bPlayLook = false;
    m_Main->SetPlayCommandLook(false);
    // NaN marks an unknown position. It survives when there is no player, and EndPlayback then
    // leaves the cursor where it is.
    double position = std::numeric_limits<double>::quiet_NaN();
    // The position has to be read before the player is halted and closed. OnPlayerEvent asks for
    // the exact one when the scene has run to its end.
    if (m_Player)
        position = exact ? m_Player->GetExactPosition() : m_Player->GetPosition();
    if (m_Player) {
        m_Player->Halt();
        m_Player->DetachSource();
        m_Player->Close();
        m_Player->SetOutput(0);
    }
    // Released only after the player has detached from it.
    m_SourceSlot.source.Reset();
    // Every play builds its preview again; the last one's media file (and the copy of the scene
    // it plays, whose objects point at their project) is not kept past it.
    m_PreviewFile.Reset();
    EndPlayback(position, std::isfinite(position));
}

// Moves the cursor and views to their resting place and reverts what PlayScene changed. positionMs
// is used only if known is true and both project and container exist.
void CSceneDlg::EndPlayback(double positionMs, bool known) {
    IScenePreviewSystem& system = GetScenePreviewSystem();
    const settings::AppParams& params = settings::GetAppParams();
    const int mode = params.TimelineScrollingByCursor;
    project::CProject* project = Project();
    project::CSceneSettings* scene = Scene();
    CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
    const double rate = project ? project->GetFrameRate() : 0.0;
    const std::int64_t activeStart = container ? container->GetActiveObjectStart() : 0;

    // The stop position as a frame of the opened level.
    known = known && project && container;
    // At 25 fps a stop at 6000 ms is scene frame 150, or frame 50 in a level that starts at 100.
    const std::int64_t stopFrame = known ? MsToFrame(positionMs, rate) - activeStart : 0;

    void* page = m_Timeline->GetKeyEditorPage();
    const std::int64_t playStart = std::int64_t(m_nStartFrame) - activeStart;
    m_Timeline->SetSceneEndDraggable(true);

    const std::int64_t cursor = m_Timeline->GetCursorFrame();
    std::int64_t newCursor = cursor, scroll = 0;
    if (known) {
        // The timeline may lag a little behind the player, and this closes the gap. With the
        // cursor at 50, a stop at 60 moves it by 10, while a stop at 90 is 40 away, beyond the
        // limit, and the cursor stays at 50.
        const std::int64_t d = stopFrame - cursor;
        if (std::llabs(d) <= kStopFollowFrames) {
            newCursor = stopFrame;
            if (mode != 0)
                scroll = d;
        }
    }

    if (project) {
        const project::PlaybackViewContext view = ViewContext();
        project->ReloadChangedResources(1, &view);
    }
    if (m_nSavedPriority != 0) {
        system.SetPriorityClass(m_nSavedPriority);
        m_nSavedPriority = 0;
    }
    // The window that had the focus may have been destroyed during playback, hence the IsWindow
    // test.
    if (wk::App* app = wk::App::Get(); app && m_FocusBefore && wk::IsWindow(m_FocusBefore))
        app->SetFocus(m_FocusBefore);
    m_FocusBefore = 0;
    m_bPlaying = false;
    if (m_bCachingPaused) {
        system.ResumeCaching();
        m_bCachingPaused = false;
    }
    if (auto& ports = editor::GetEditorContext().Ports; ports.pauseSourcePlayer)
        ports.pauseSourcePlayer(false);

    // Two endings: the cursor rests where playback stopped, or the views return to the start frame
    // and the ranges remembered by PlayScene.
    if (!params.SceneEndToStart) {
        if (container)
            container->SetCurrentTimeInActive(int(newCursor), false);
        if (scroll != 0) {
            const ISceneTimeline::ViewRange v = m_Timeline->GetViewRange(nullptr);
            // Normally the view shifts by the same distance as the cursor, which therefore keeps
            // its place on screen. In mode 1 a cursor outside the view turns a whole page: for a
            // view of 0 to 100 and a cursor moved forward to 105, the view becomes 100 to 200.
            std::int64_t step = scroll;
            if (mode == 1 && (newCursor < v.start || newCursor > v.end))
                step = scroll > 0 ? v.end - v.start : v.start - v.end;
            m_Timeline->SetVisibleRange(nullptr, v.start + step, v.end + step);
        }
        m_Timeline->UpdatePlaybackPosition(nullptr, newCursor);
        if (page)
            m_Timeline->UpdatePlaybackPosition(page, m_Timeline->GetViewCursor(page));
    } else {
        if (page)
            m_Timeline->UpdatePlaybackPosition(page, playStart + m_Timeline->GetLevelOffset(page));
        m_Timeline->UpdatePlaybackPosition(nullptr, playStart);
        // Mode 0 does not scroll during playback, so there is no range to bring back.
        if (mode > 0) {
            if (page)
                m_Timeline->SetVisibleRange(page, m_PageRange.start, m_PageRange.end);
            m_Timeline->SetVisibleRange(nullptr, m_TimelineRange.start, m_TimelineRange.end);
        }
    }

    if (m_pEditor)
        m_pEditor->Repaint();
    m_Timeline->SetPlayButtonsLook(false);
    EnableControls(true, false);
    m_Timeline->SetPlayingState(false);
    m_Main->SetPreviewing(false);
    m_Main->UpdateCommandBars();
    if (params.EditorScrollMode && m_pEditor)
        m_pEditor->RecalcScrollBars();
}

// Halts the player for a rebuild but leaves the scene counted as playing, with focus, priority and
// controls untouched. The returned position is meant for SeekAndPlay; an unknown one becomes 0.
double CSceneDlg::PauseScene() {
    if (!m_Player)
        return 0.0;
    const double position = m_Player->GetPosition();
    m_Player->Halt();
    m_Player->DetachSource();
    if (project::CProject* project = Project())
        project->ReloadChangedResources(2, nullptr);
    return std::isfinite(position) ? position : 0.0;
}

// Continues a preview halted by PauseScene. It repeats the source and start steps of StartPlayer
// but not the output setup, which the halt left in place.
void CSceneDlg::SeekAndPlay(double ms) {
    if (!m_Player)
        return;
    // A negative or non-finite time starts from the beginning.
    if (!std::isfinite(ms) || ms < 0)
        ms = 0;
    // A rebuilt preview brings its source again.
    if (m_SourceSlot.source) {
        (void)m_Player->SetVideoSource(m_SourceSlot.source.Get());
        const project::CProject* project = Project();
        if (project && project->GetChannels() > 0)
            (void)m_Player->SetAudioSource(m_SourceSlot.source.Get());
    }
    if (m_Player->HasDocument()) {
        const settings::AppParams& params = settings::GetAppParams();
        (void)m_Player->PutInt(media::keys::SetMaxVideoBufferSize, params.PlaybackBufferSize);
        (void)m_Player->PutInt(media::keys::SetCritVideoBufferSize, params.PlaybackBufferMinSize);
        (void)m_Player->PutDouble(media::keys::SetSeekPosition, ms);
        (void)m_Player->ApplyDocument(202);
    } else {
        m_Player->Start(-1);
        m_Player->Seek(ms);
        m_Player->Start(0);
    }
}

// Applies a change during playback by pausing, rebuilding and resuming at the same time in
// milliseconds. A failed rebuild stops the preview, since PauseScene has already detached the
// source. When nothing is playing, rebuild still runs once and its result is ignored.
void CSceneDlg::ReplayAfterChange(const std::function<bool()>& rebuild) {
    if (!IsPlaying()) {
        rebuild();
        return;
    }
    const double position = PauseScene();
    if (rebuild())
        SeekAndPlay(position);
    else
        StopScene(false);
}

// Goes back to time 0 with the source still attached, so a loop needs neither a rebuild nor
// EndPlayback.
void CSceneDlg::RestartPlayback() {
    if (!m_Player)
        return;
    if (m_Player->HasDocument()) {
        (void)m_Player->PutDouble(media::keys::SetSeekPosition, 0.0);
        (void)m_Player->ApplyDocument(202);
    } else {
        m_Player->Seek(0.0);
        m_Player->Start(0);
    }
}

// ---- events ----------------------------------------------------------------------------------

LRESULT CSceneDlg::OnPlayerEvent(WPARAM code, LPARAM) {
    // Events that arrive after a stop are dropped here: StopScene has released the source by then.
    if (!m_Player || !Project() || !SceneOpen() || !m_SourceSlot.source || !IsPlaying())
        return 0;
    switch (code) {
    case 0: {
        // State 1 is the one for which code 1 below gives the play buttons their playing look; in
        // other states the views stay still.
        if (m_Player->GetState() != 1)
            break;
        if (IsWindowVisible())
            GetScenePreviewSystem().KeepDisplayAwake();
        project::CSceneSettings* scene = Scene();
        CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
        const std::int64_t activeStart = container ? container->GetActiveObjectStart() : 0;
        // Frame within the opened level; each view then adds its own offset. At 25 fps and 4000 ms
        // with a level starting at 40, this is 100 - 40 = 60.
        const std::int64_t frame =
            MsToFrame(m_Player->GetPosition(), Project()->GetFrameRate()) - activeStart;
        FollowPlaybackPosition(nullptr, frame + m_Timeline->GetLevelOffset(nullptr),
                               m_TimelineRange);
        if (void* page = m_Timeline->GetKeyEditorPage())
            FollowPlaybackPosition(page, frame + m_Timeline->GetLevelOffset(page), m_PageRange);
        break;
    }
    case 1:
        m_Timeline->SetPlayButtonsLook(m_Player->GetState() == 1);
        break;
    case 2:
        // The end of the scene: begin again, or stop with the exact position so the cursor lands
        // on the final frame.
        if (settings::GetAppParams().SceneLoopPlay)
            RestartPlayback();
        else
            StopScene(true);
        break;
    default:
        break;
    }
    return 0;
}

// Scrolls one view by the chosen mode and then moves its playback mark. Mode 0 leaves the range
// alone, modes 1 and 5 scroll only when the frame leaves the view, and modes 2 to 4 hold the frame
// at range.offset from the view's start.
void CSceneDlg::FollowPlaybackPosition(void* view, std::int64_t frame, PlayRange& range) {
    const int mode = settings::GetAppParams().TimelineScrollingByCursor;
    ISceneTimeline::ViewRange v = m_Timeline->GetViewRange(view);
    const std::int64_t width = v.end - v.start;
    // The width differs from the remembered one when the view was zoomed or resized during
    // playback; the stored offset no longer fits and is worked out again.
    if (mode > 0 && width != range.end - range.start) {
        range.end = std::min(v.max, range.start + width);
        if (mode >= 2 && mode <= 4) {
            // The view's frame back in the level's time, as the view is asked.
            const EnsureVisibleResult r =
                EnsureTimeVisible(view, v.start, v.end, frame - m_Timeline->GetLevelOffset(view));
            range.offset = r.offset;
            range.centred = r.scrolled;
            v = m_Timeline->GetViewRange(view);
        }
    }
    bool pending;
    {
        // The lock covers only the reading of the flag, so no timeline call is made while it is
        // held here.
        std::lock_guard lock(m_SeekLock);
        pending = m_bSeekPending;
    }
    // A waiting seek suspends scrolling, which would otherwise pull the view away from the place
    // being sought; the mark still moves.
    if (!pending) {
        std::optional<std::int64_t> start;
        if (mode >= 2 && mode <= 4) {
            // With offset -50 and v.min 0, frame 500 gives start 450. In mode 3 a view starting at
            // 470 has the frame only 30 in, less than 50, and stays at 470, unless range.centred
            // is set, in which case the next test returns to 450.
            std::int64_t s = std::max(frame + range.offset, v.min);
            if (mode == 3 && frame - v.start < std::llabs(range.offset))
                s = v.start;
            if (range.centred && frame - v.start >= range.offset)
                s = std::max(frame + range.offset, v.min);
            start = s;
        } else if ((mode == 1 || mode == 5) && (frame < v.start || frame > v.end)) {
            // For a view of 0 to 100 and frame 101, mode 1 shows 101 to 201 and mode 5 shows 51 to
            // 151, with the frame in the middle.
            start = std::max(mode == 1 ? frame : frame - width / 2, v.min);
        }
        // An unchanged start causes no scroll call, and the width is kept, so following never
        // zooms.
        if (start && *start != v.start)
            m_Timeline->SetVisibleRange(view, *start, *start + width);
    }
    if (frame != m_Timeline->GetViewCursor(view))
        m_Timeline->UpdatePlaybackPosition(view, frame);
}

// ---- deferred seek ---------------------------------------------------------------------------

void CSceneDlg::SeekToBlock(void* page) {
    // Held until the method returns, timer change and SetPendingSeek included;
    // FollowPlaybackPosition takes the same lock to read m_bSeekPending.
    std::lock_guard lock(m_SeekLock);
    // A seek timer still running belongs to an earlier request, which this one replaces.
    if (m_SeekTimer) {
        if (IsWindow())
            KillTimer(0);
        m_SeekTimer = 0;
        m_bScrubbing = false;
    }
    project::CSceneSettings* scene = Scene();
    CObjectsContainer* container = scene ? scene->GetContainer() : nullptr;
    const std::int64_t activeStart = container ? container->GetActiveObjectStart() : 0;
    const std::int64_t levelOffset = m_Timeline->GetLevelOffset(nullptr);
    std::int64_t frame;
    // With a page the target is the first frame it shows, and the timeline cursor is moved to
    // match: view start 20, page offset 30 and level offset 10 give frame 50 and cursor 40.
    // Without one the cursor is the source, and an open page is updated from it.
    if (page) {
        frame = m_Timeline->GetViewRange(page).start + m_Timeline->GetLevelOffset(page);
        m_Timeline->SetCursorTime(frame - levelOffset, false);
    } else {
        frame = m_Timeline->GetCursorFrame() + activeStart - levelOffset;
        if (void* shown = m_Timeline->GetKeyEditorPage())
            m_Timeline->UpdatePlaybackPosition(shown, frame);
    }
    // A seek cannot go before the scene, and the pending frame is an int, hence both limits.
    SetPendingSeek(int(std::clamp<std::int64_t>(frame, 0, std::numeric_limits<int>::max())));
    if (!page)
        m_Timeline->SetCursorTime(m_Timeline->GetCursorFrame(), false);
}

void CSceneDlg::OnDisplayChange() {
    if (m_Player && IsPlaying())
        m_Player->DisplayNotice(1);
}

// A snapshot for callers that poll: without a player the defaults are returned, and an unknown
// position is reported as 0.
CSceneDlg::PlayerStatus CSceneDlg::GetPlayerStatus() {
    PlayerStatus status;
    if (!m_Player)
        return status;
    status.state = m_Player->GetState();
    status.positionMs = m_Player->GetPosition();
    if (!std::isfinite(status.positionMs))
        status.positionMs = 0;
    (void)m_Player->GetFrameCounts(status.frames, status.late, status.dropped);
    // The time of the frame the canvas shows.
    if (m_View.IsWindow())
        status.presented = m_View.GetCanvasPresenter()->GetPresentedTime(&status.presentedMs);
    return status;
}

// A pause asked for from outside the preview (automation): the player halts where it is and the
// preview stays on until it is stopped.
bool CSceneDlg::PausePlayer() {
    if (!m_Player || !IsPlaying())
        return false;
    // Unlike PauseScene this keeps the source attached, so the preview remains complete while it
    // is held.
    m_Player->Start(-1);
    return true;
}

// Calls done once: true when the position has gone past ms, false on timeout or when nothing is
// playing. The first check is made at once, so done may run before this method returns; otherwise
// a 20 ms timer repeats it.
void CSceneDlg::WhenPositionPasses(double ms, int timeoutMs, std::function<void(bool)> done) {
    m_PositionWaiters.push_back(
        {ms, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs),
         std::move(done)});
    CheckPositionWaiters();
    if (!m_PositionWaiters.empty() && IsWindow())
        SetTimer(kWaitTimerId, 20);
}

void CSceneDlg::CheckPositionWaiters() {
    const bool playing = IsPlaying() && m_Player;
    const double position = playing ? m_Player->GetPosition() : 0.0;
    const auto now = std::chrono::steady_clock::now();
    // Answers are gathered first and called after the loop, because a callback may register a new
    // waiter and change the list being walked.
    std::vector<std::pair<std::function<void(bool)>, bool>> answers;
    for (auto it = m_PositionWaiters.begin(); it != m_PositionWaiters.end();) {
        // Strictly past: a position equal to ms keeps waiting. If the time is passed and the
        // deadline reached in the same check, the answer is true.
        const bool passed = playing && std::isfinite(position) && position > it->ms;
        if (passed || !playing || now >= it->deadline) {
            answers.push_back({std::move(it->done), passed});
            it = m_PositionWaiters.erase(it);
        } else {
            ++it;
        }
    }
    // Stopped before the callbacks run, so a timer started by one of them for a new waiter is not
    // killed here.
    if (m_PositionWaiters.empty() && IsWindow())
        KillTimer(kWaitTimerId);
    for (auto& [done, passed] : answers)
        done(passed);
}

} // namespace qc::ui
