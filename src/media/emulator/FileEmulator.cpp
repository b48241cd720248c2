/*
 * Plays a project, or one scene of it, as if it were an opened media file. StartEmulator lists the
 * enabled scenes, sets up the picture and sound formats and puts two independent positions at
 * zero; a Position holds a time, the scene there, its index and its first project frame.
 * ReadVideoFrame and ReadAudio then each walk their own position through the scenes, and a scene's
 * media is released once the walks in use have passed it. Reads and seeks fail before a start, and
 * share m_Mutex, which is taken again in nested calls. The media source methods at the end mostly
 * forward to these.
 */
#include "media/emulator/FileEmulator.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/SeekAbandon.h"
#include "platform/win/Log.h"

namespace qc {

namespace {

// The media libraries' IO core: created and handed to the resampler, which does not need it.
constexpr GUID kClassIoCore{
    0x324AF2E8, 0xD9A2, 0x4AEA, {0x8F, 0xC9, 0xA9, 0x31, 0x09, 0x44, 0xF7, 0x95}};

// The numbers are what callers pass to ExecuteCommand, directly or as the Operation value of a
// property bag, so they cannot be changed on this side alone.
constexpr std::int32_t kCommandStart = 1;
constexpr std::int32_t kCommandRefused = 2;
constexpr std::int32_t kCommandStop = 3;
constexpr std::int32_t kCommandResetObjects = 2000;
constexpr std::int32_t kCommandShowLastFrames = 2001;

// Returned by put_Config for an object that does not answer IPropertyBag.
constexpr HRESULT kNotAPropertyBag = HRESULT(0x80040008u);

} // namespace

// A negative duration counts as no frames, so the start of a later scene can never lie before that
// of an earlier one.
std::int64_t SceneFrames(const IPlaybackScene& scene) {
    return std::max(0, scene.GetDuration());
}

// Rounds up to the next frame, working in thousandths of a frame: at 30 frames a second 100 ms
// gives 3000 and so frame 3, while 101 ms gives 3030 and so frame 4. The small addition keeps a
// frame's own time from falling just below its thousandth.
std::int64_t FrameIndexAt(double ms, double frameRate) {
    const auto p = static_cast<std::int64_t>(ms * frameRate + 0.00000001);
    return p / 1000 + (p % 1000 != 0 ? 1 : 0);
}

HRESULT CFileEmulator::CreateInstance(media::Ref<CFileEmulator>* out) {
    if (!out)
        return E_POINTER;
    out->Reset();
    CFileEmulator* emulator = new (std::nothrow) CFileEmulator();
    if (!emulator)
        return E_OUTOFMEMORY;
    *out = media::Ref<CFileEmulator>::Adopt(emulator);
    return S_OK;
}

// A null scene means the whole project is played. The emulator comes back configured but not
// started, so its streams can be read only after Start.
HRESULT CreateFileEmulator(IPlaybackProject* project, IPlaybackScene* scene,
                           media::Ref<CFileEmulator>& emulator) {
    emulator.Reset();
    if (!project)
        return E_POINTER;
    HRESULT hr = CFileEmulator::CreateInstance(&emulator);
    if (FAILED(hr))
        return hr;
    emulator->SetProject(project);
    emulator->SetScene(scene);
    return S_OK;
}

// A failure here is only logged, and the emulator is still usable as an object with an empty
// m_IoCore.
CFileEmulator::CFileEmulator() {
    HRESULT hr = media::create(kClassIoCore, m_IoCore);
    if (FAILED(hr))
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
}

CFileEmulator::~CFileEmulator() {
    StopEmulator();
    m_ConfigBag.Reset();
    // The scenes go before their project: their objects still ask it for its rate as they go.
    m_Scenes.clear();
    m_SingleScene.Reset();
    m_Project.Reset();
}

void* CFileEmulator::Query(const GUID& iid) {
    MEDIA_ANSWER(media::IMediaSource);
    MEDIA_ANSWER(media::IMediaFile);
    return Object::Query(iid);
}

// ---- Configuration ----

void CFileEmulator::SetProject(IPlaybackProject* project) {
    // The list holds scenes of the previous project. It is filled again only by StartEmulator, so
    // the new project's scenes are played from the next start on.
    m_Scenes.clear();
    m_Project = PlaybackProjectRef(project);
}

void CFileEmulator::SetScene(IPlaybackScene* scene) {
    m_Scenes.clear();
    m_SingleScene = PlaybackSceneRef(scene);
}

void CFileEmulator::SetFrameStep(std::int32_t value) {
    // The stored step is one more than the value and stays within 1 to 3: 0 gives 1, 1 gives 2,
    // and 2 or 5 give 3. ReadVideoFrame multiplies a frame's length by it.
    m_FrameStep = value < 0 ? 1 : std::clamp(value + 1, 1, 3);
}

// Without a project this is 0, which StartEmulator refuses, so the divisions by the rate are
// reached only with a usable one.
double CFileEmulator::FrameRate() const {
    return m_Project ? m_Project->GetFrameRate() : 0;
}

// ---- Start and stop ----

bool CFileEmulator::StartEmulator() {
    m_Scenes.clear();
    if (!m_Project)
        return false;
    // Checked before anything divides by the rate or sizes an image.
    const double rate = FrameRate();
    if (!std::isfinite(rate) || rate <= 0) {
        QC_LOG_ERROR("Project frame rate %g cannot be played", rate);
        return false;
    }
    const std::int64_t w = m_Project->GetFrameWidth(), h = m_Project->GetFrameHeight();
    // The sizes are 64-bit here so that the product cannot overflow before it is compared with the
    // limit.
    if (w <= 0 || h <= 0 || w > pixel::kMaxImageDimension || h > pixel::kMaxImageDimension ||
        w * h > pixel::kMaxImagePixels) {
        QC_LOG_ERROR("Project frame size %lldx%lld cannot be played", static_cast<long long>(w),
                     static_cast<long long>(h));
        return false;
    }
    m_bHasObjects = false;
    m_bNeedResample = false;
    std::int64_t frames = 0;
    // A single scene is played even if it is disabled, and m_Scenes then stays empty. Otherwise
    // the enabled scenes are taken in project order, and positions index this list, not the
    // project's.
    if (m_SingleScene) {
        frames = SceneFrames(*m_SingleScene);
        m_bHasObjects = m_SingleScene->HasContainer() && m_SingleScene->HasDrawableObjects();
    } else {
        const std::int32_t count = m_Project->GetSceneCount();
        for (std::int32_t i = 0; i < count; ++i) {
            PlaybackSceneRef scene = m_Project->GetScene(i);
            if (!scene || !scene->IsEnabled())
                continue;
            frames += SceneFrames(*scene);
            if (scene->HasContainer() && scene->HasDrawableObjects())
                m_bHasObjects = true;
            m_Scenes.push_back(std::move(scene));
        }
    }
    // The frames are summed first and converted once, so the total equals the end that the walks
    // compute for the last scene: 90 and 45 frames at 30 a second give 4500 ms.
    m_TotalDuration = FramesToMs(frames);
    m_Video.index = m_Audio.index = -1;
    m_bAudioRead = false;
    m_ReleasedScenes = 0;
    // The order matters: InitFormat looks at the first scene of the list, and SetUpAudio makes the
    // formats and the resampler that the sound seek and reads use.
    InitFormat();
    if (!SetUpAudio())
        return false;
    m_FrameImage.Release();
    // Set before the seeks, which refuse to work on an emulator that is not started. The seeks
    // then find the first scene and set its time for the first read.
    m_bStarted = true;
    SeekVideo(0);
    SeekAudio(0);
    return true;
}

// Starting a running emulator goes through Stop, which also drops the configuration given to
// put_Config; on a stopped one the configuration is kept. The argument is not used.
HRESULT CFileEmulator::Start(media::Object*) {
    std::lock_guard lock(m_Mutex);
    if (m_bStarted)
        Stop();
    return StartEmulator() ? S_OK : E_FAIL;
}

HRESULT CFileEmulator::Stop() {
    std::lock_guard lock(m_Mutex);
    m_ConfigBag.Reset();
    StopEmulator();
    return S_OK;
}

void CFileEmulator::StopEmulator() {
    std::lock_guard lock(m_Mutex);
    // Done before the check below, because a start that failed half way leaves scenes in the list
    // without having set m_bStarted.
    m_Scenes.clear();
    if (!m_bStarted)
        return;
    m_VideoFormat.Reset();
    m_InputAudioFormat.Reset();
    m_CachedFrames.clear();
    m_Video.Reset();
    m_Audio.Reset();
    m_FrameImage.Release();
    m_WorkImage.Release();
    m_ContentImage.Release();
    UnbindSharedTexture();
    m_bStarted = false;
}

// ---- Commands ----

HRESULT CFileEmulator::ExecuteCommand(std::int32_t operation, media::Object* bag,
                                      std::int32_t* out) {
    // An operation of 0 with a property bag takes its number from the bag. Numbers not listed in
    // the switch succeed without doing anything, and out is only ever set to 0.
    std::lock_guard lock(m_Mutex);
    if (out)
        *out = 0;
    if (operation == 0 && bag) {
        if (auto properties = media::Query<media::IPropertyBag>(bag))
            operation = properties->GetInt(media::keys::Operation, 0, operation);
    }
    // The scenes come from the project and not from m_Scenes, so these commands also work before a
    // start, when that list is empty.
    auto forPlayedScenes = [this](auto action) {
        if (m_SingleScene) {
            action(*m_SingleScene);
            return;
        }
        if (!m_Project)
            return;
        for (std::int32_t i = 0, n = m_Project->GetSceneCount(); i < n; ++i)
            if (PlaybackSceneRef scene = m_Project->GetScene(i); scene && scene->IsEnabled())
                action(*scene);
    };
    switch (operation) {
    case kCommandStart:
        return Start(bag);
    case kCommandRefused:
        return E_FAIL;
    case kCommandStop:
        return Stop();
    case kCommandResetObjects:
        forPlayedScenes([](IPlaybackScene& scene) { scene.ResetObjectsFrameState(); });
        return S_OK;
    case kCommandShowLastFrames:
        forPlayedScenes(
            [](IPlaybackScene& scene) { scene.SetCurrentTime(scene.GetDuration(), true); });
        return S_OK;
    default:
        return S_OK;
    }
}

// ---- The time walk ----

void CFileEmulator::SetSceneTime(IPlaybackScene& scene, double ms, std::int64_t start) {
    // Moving the container's time steps every object's position and access state: never while
    // the editor's canvas paints the same objects on the UI thread (it holds the frame lock).
    std::unique_lock<std::recursive_mutex> frameLock;
    // A scene may have no such mutex, and then nothing is locked. Otherwise the lock lasts to the
    // end of the function and so covers the change of time.
    if (std::recursive_mutex* guard = scene.GetFrameMutex())
        frameLock = std::unique_lock(*guard);
    // The scene counts frames from its own start. At 30 frames a second 3100 ms is project frame
    // 93, which is frame 3 in a scene that starts at frame 90.
    scene.SetCurrentTime(std::int32_t(FrameIndexAt(ms, FrameRate()) - start), true);
}

// Adds up the scene lengths until one reaches ms. A time on a boundary belongs to the earlier
// scene: with scenes of 90 and 45 frames at 30 a second, 3000 ms finds the first, and the next
// read moves on to the second. Past the last scene the position keeps the time but has no scene.
void CFileEmulator::SeekPosition(Position& position, double ms) {
    position.Reset();
    position.time = ms;
    if (m_SingleScene) {
        position.scene = m_SingleScene;
        return;
    }
    for (std::size_t i = 0; i < m_Scenes.size(); ++i) {
        const std::int64_t duration = SceneFrames(*m_Scenes[i]);
        if (ms <= FramesToMs(position.start + duration) + 0.00001) {
            position.scene = m_Scenes[i];
            position.index = std::int32_t(i);
            return;
        }
        position.start += duration;
    }
}

HRESULT CFileEmulator::SeekVideo(double ms) {
    std::lock_guard lock(m_Mutex);
    if (!m_bStarted)
        return E_FAIL;
    SeekPosition(m_Video, ms);
    // After a seek backwards the scenes ahead will be opened again, so the count is lowered to let
    // ReleaseScenesBehind release them a second time.
    m_ReleasedScenes = std::min(m_ReleasedScenes, ScenesBehind(m_Video));
    if (m_Video.scene)
        SetSceneTime(*m_Video.scene, ms, m_Video.start);
    return S_OK;
}

HRESULT CFileEmulator::SeekAudio(double ms) {
    std::lock_guard lock(m_Mutex);
    if (!m_bStarted)
        return E_FAIL;
    SeekPosition(m_Audio, ms);
    m_ReleasedScenes = std::min(m_ReleasedScenes, ScenesBehind(m_Audio));
    // The time within the scene: 3500 ms in a scene that starts at 3000 gives 500. A seek to a
    // negative time reads the scene from its start.
    m_AudioSceneMs = std::max(0.0, ms - FramesToMs(m_Audio.start));
    if (m_Audio.scene)
        m_Audio.scene->SeekAudio(m_AudioSceneMs);
    // What the resampler still holds belongs to the old position.
    if (m_bNeedResample && m_pResampler)
        m_pResampler->Flush();
    return S_OK;
}

HRESULT CFileEmulator::SeekVideoBy(double offset) {
    std::lock_guard lock(m_Mutex);
    if (!m_bStarted)
        return E_FAIL;
    // The stored time is where the next frame will start, not the start of the frame last
    // returned, so an offset of 0 stays at the next frame.
    return SeekVideo(m_Video.time + offset);
}

HRESULT CFileEmulator::SeekAudioBy(double offset) {
    std::lock_guard lock(m_Mutex);
    if (!m_bStarted)
        return E_FAIL;
    return SeekAudio(m_Audio.time + offset);
}

// Takes the scene to its end time, moves the position to the first frame after it and picks the
// next scene. With none left m_Video.scene stays empty, which the callers take as the end, while
// the index is kept for ScenesBehind.
void CFileEmulator::LeaveVideoScene(std::int64_t duration) {
    m_Video.time = FramesToMs(m_Video.start + duration);
    SetSceneTime(*m_Video.scene, m_Video.time, m_Video.start);
    m_Video.start += duration;
    m_Video.time = FramesToMs(m_Video.start);
    PlaybackSceneRef left = std::move(m_Video.scene);
    const std::size_t next = std::size_t(m_Video.index + 1);
    if (!m_SingleScene && m_Video.index >= 0 && next < m_Scenes.size()) {
        // Caches are dropped only when another scene follows; the last scene, or a single one,
        // keeps them.
        left->ReleaseObjectCaches();
        m_Video.scene = m_Scenes[next];
        m_Video.index = std::int32_t(next);
    }
    ReleaseScenesBehind();
}

// Counts the scenes the walk no longer needs: in the scene with index 2 it is 2, and once the last
// of three has been left it is 3.
std::size_t CFileEmulator::ScenesBehind(const Position& position) const {
    if (position.scene)
        return std::size_t(std::max(position.index, 0));
    // A walk that went past its last scene (index kept) or was sought past the end (index -1).
    return position.index >= 0 ? std::size_t(position.index) + 1 : m_Scenes.size();
}

void CFileEmulator::ReleaseScenesBehind() {
    if (m_SingleScene)
        return;
    // The slower walk decides: with the video in the fourth scene and the sound in the second,
    // only the first may go. A sound walk that nobody reads stands still at its place and would
    // hold back the release, so it counts only after the first sound read.
    std::size_t behind = ScenesBehind(m_Video);
    if (m_bHasAudio && m_bAudioRead)
        behind = std::min(behind, ScenesBehind(m_Audio));
    behind = std::min(behind, m_Scenes.size());
    // Starts at the count already released, so a scene is not released twice in one pass. Seeks
    // and the first sound read lower that count.
    for (std::size_t i = m_ReleasedScenes; i < behind; ++i)
        m_Scenes[i]->ReleaseObjectMedia();
    m_ReleasedScenes = std::max(m_ReleasedScenes, behind);
}

// Draws the scene at the time it was already set to, by a seek or the previous read, then moves
// the position on and sets the time for the next frame. S_OK with an empty frame means the end,
// and E_ABORT that the read was given up.
HRESULT CFileEmulator::ReadVideoFrame(media::Ref<media::Object>& frame) {
    std::lock_guard lock(m_Mutex);
    frame.Reset();
    if (!m_bStarted)
        return E_FAIL;
    if (m_Video.time < 0 || m_Video.time > m_TotalDuration || !m_Video.scene)
        return S_OK;
    const double rate = FrameRate();
    // At 30 frames a second a frame lasts 33.33 ms; with a step of 3 it lasts 100 ms and two
    // project frames are passed over.
    double step = 1000.0 / rate;
    if (m_FrameStep > 1)
        step *= m_FrameStep;
    std::int64_t duration = SceneFrames(*m_Video.scene);
    // A scene with nothing left to show (no frames, or a seek to its very end) gives no frame of
    // no duration: the next scene plays.
    while (m_Video.time + 0.000001 >= FramesToMs(m_Video.start + duration)) {
        // This is a loop because several scenes without frames may follow one another. The scene
        // found gets its time set here, as it has not been set for this read yet.
        LeaveVideoScene(duration);
        if (!m_Video.scene)
            return S_OK;
        duration = SceneFrames(*m_Video.scene);
        SetSceneTime(*m_Video.scene, m_Video.time, m_Video.start);
    }
    const double sceneEnd = FramesToMs(m_Video.start + duration);
    // Noted before drawing and compared afterwards, so a call to give up that comes in while the
    // frame is drawn is seen even though it does not take the mutex.
    const std::uint64_t abandons = m_Abandons.load();
    m_ReadingGroup.store(m_Video.scene->GetSeekGroup());
    // A last frame is cut at the scene's end: with a step of 100 ms a scene of 10 frames at 30 a
    // second gives three frames of 100 ms and one of 33.33. The tolerance also sends a frame that
    // ends exactly there to the other branch, which leaves the scene at once.
    if (m_Video.time + step + 0.000001 <= sceneEnd) {
        CreateFrame(frame, step);
        m_ReadingGroup.store(0);
        m_Video.time += step;
    } else {
        CreateFrame(frame, sceneEnd - m_Video.time);
        m_ReadingGroup.store(0);
        LeaveVideoScene(duration);
    }
    if (m_Video.scene)
        SetSceneTime(*m_Video.scene, m_Video.time, m_Video.start);
    if (m_Abandons.load() != abandons) {
        // Given up while it was drawn: its objects may lack their frames.
        frame.Reset();
        // The position has already moved on, so the next read without a seek gives the following
        // frame, not this one again.
        return E_ABORT;
    }
    return S_OK;
}

// ---- Queries ----

HRESULT CFileEmulator::get_Duration(double* ms) {
    std::lock_guard lock(m_Mutex);
    return media::SetOut(ms, m_TotalDuration);
}

// This is the time of the next frame to be read, which after a read is the end of the frame
// returned.
HRESULT CFileEmulator::get_VideoPosition(double* ms) {
    std::lock_guard lock(m_Mutex);
    return media::SetOut(ms, m_Video.time);
}

HRESULT CFileEmulator::get_AudioPosition(double* ms) {
    std::lock_guard lock(m_Mutex);
    return media::SetOut(ms, m_Audio.time);
}

HRESULT CFileEmulator::get_Started(std::int32_t* started) {
    std::lock_guard lock(m_Mutex);
    return media::SetOut(started, m_bStarted ? 1 : 0);
}

HRESULT CFileEmulator::SetProperty(std::string_view name, const media::Value& value) {
    if (name == media::kKeyAbandonSeek) {
        // From the player's thread while another one reads: the frame being read and the seeks
        // of its scene's readers are given up (only while a frame is drawn: the canvas may read
        // them otherwise); nothing waits for the read.
        m_Abandons.fetch_add(1);
        media::AbandonGroupSeeks(m_ReadingGroup.load());
        return S_OK;
    }
    // The names below wait for a running read, unlike the one above. Unknown names and values that
    // are not numbers are ignored with S_OK. The sizes set by InitFormat follow a new drawing mode
    // only when it runs again, at a start or a SetFormat.
    std::lock_guard lock(m_Mutex);
    if (name == "BackgroundDrawingMode") {
        if (auto mode = value.AsInt64())
            m_BackgroundDrawingMode = std::int32_t(*mode);
    } else if (name == "PlanarFrames") {
        if (auto on = value.AsInt64())
            m_bPlanarFrames = *on != 0;
    }
    return S_OK;
}

// Answers the abandon key without the mutex, so asking does not wait for a read. An unknown name
// also returns S_OK and leaves value untouched, so the result alone does not show that a property
// exists.
HRESULT CFileEmulator::GetProperty(std::string_view name, media::Value& value) {
    if (name == media::kKeyAbandonSeek) {
        value = media::Value(true); // a read in progress can be given up
        return S_OK;
    }
    std::lock_guard lock(m_Mutex);
    if (name == "BackgroundDrawingMode")
        value = media::Value(std::int32_t(m_BackgroundDrawingMode));
    return S_OK;
}

HRESULT CFileEmulator::get_Config(media::Ref<media::Object>& config) {
    std::lock_guard lock(m_Mutex);
    config = m_ConfigBag;
    return S_OK;
}

HRESULT CFileEmulator::put_Config(media::Object* bag) {
    std::lock_guard lock(m_Mutex);
    auto properties = media::Query<media::IPropertyBag>(bag);
    if (!properties)
        return kNotAPropertyBag;
    // The emulator keeps its own bag, so entries the caller later puts into the one passed in do
    // not reach it.
    auto copy = media::CreatePropertyBag();
    copy->CopyFrom(*properties);
    m_ConfigBag = media::Ref<media::Object>(copy.Get());
    return S_OK;
}

// ---- media::IMediaSource and media::IMediaFile ----

media::Result CFileEmulator::ReleaseResources(std::int32_t, std::uint32_t) {
    return S_OK;
}

// There is one video stream whatever the project holds, so this needs neither a start nor the
// mutex.
media::Result CFileEmulator::GetVideoStreamCount(std::int32_t* count) {
    return media::SetOut(count, 1);
}

// The answer is known only after a start, since SetUpAudio finds out whether the project has
// sound.
media::Result CFileEmulator::GetAudioStreamCount(std::int32_t* count) {
    std::lock_guard lock(m_Mutex);
    return media::SetOut(count, m_bHasAudio ? 1 : 0);
}

// There is at most one stream of each kind, so any selection is accepted without effect.
media::Result CFileEmulator::SelectVideoStream(std::int32_t) {
    return S_OK;
}

media::Result CFileEmulator::SelectAudioStream(std::int32_t) {
    return S_OK;
}

media::Result CFileEmulator::GetVideoDuration(std::int32_t, double* ms) {
    return get_Duration(ms);
}

// The sound is as long as the pictures, as ReadAudio fills a scene's missing sound with silence up
// to its end.
media::Result CFileEmulator::GetAudioDuration(std::int32_t, double* ms) {
    return get_Duration(ms);
}

media::Result CFileEmulator::GetTotalDuration(std::int32_t, double* ms) {
    return get_Duration(ms);
}

// Succeeds with an empty format while the emulator is not started, so the caller has to check the
// object.
media::Result CFileEmulator::GetVideoFormat(std::int32_t, media::Ref<media::Object>& format) {
    std::lock_guard lock(m_Mutex);
    format = media::Ref<media::Object>(m_VideoFormat.Get());
    return S_OK;
}

// This is the project's own format. The one the samples are delivered in comes from
// GetAudioOutputFormat.
media::Result CFileEmulator::GetAudioFormat(std::int32_t, media::Ref<media::Object>& format) {
    std::lock_guard lock(m_Mutex);
    format = media::Ref<media::Object>(m_InputAudioFormat.Get());
    return S_OK;
}

media::Result CFileEmulator::GetSourceFormat(std::int32_t stream,
                                             media::Ref<media::Object>& format) {
    return GetAudioFormat(stream, format);
}

media::Result CFileEmulator::SetVideoOutputFormat(const media::VideoFormatInfo& format) {
    std::lock_guard lock(m_Mutex);
    // Frames come at the format size only; the consumer scales others.
    const bool sameSize = (format.width == 0 || format.width == m_FormatWidth) &&
                          (format.height == 0 || format.height == m_FormatHeight);
    return sameSize ? S_OK : E_NOTIMPL;
}

media::Result CFileEmulator::GetVideoOutputFormat(media::VideoFormatInfo* format) {
    std::lock_guard lock(m_Mutex);
    if (!format)
        return E_POINTER;
    if (!m_VideoFormat)
        return E_FAIL;
    *format = m_VideoFormat->GetInfo();
    return S_OK;
}

// Moves the video position only; the sound has its own and must be sought through SeekAudio.
media::Result CFileEmulator::Seek(std::int32_t, std::int32_t, double ms) {
    return SeekVideo(ms);
}

media::Result CFileEmulator::ReadFrame(std::int32_t, std::int32_t,
                                       media::Ref<media::Object>& frame) {
    return ReadVideoFrame(frame);
}

media::Result CFileEmulator::SetAudioOutputFormat(const media::AudioFormatInfo& format) {
    return put_audioFormat(media::CreateAudioFormat(format).Get());
}

media::Result CFileEmulator::GetAudioOutputFormat(media::AudioFormatInfo* format) {
    std::lock_guard lock(m_Mutex);
    if (!format)
        return E_POINTER;
    if (!m_OutputAudioFormat)
        return E_FAIL;
    *format = GetOutputAudioFormat();
    return S_OK;
}

media::Result CFileEmulator::PutProperty(std::string_view key, const media::Value& value) {
    return SetProperty(key, value);
}

// No command here returns an object, so output is always cleared.
media::Result CFileEmulator::Execute(std::int32_t command, media::Object* input,
                                     media::Ref<media::Object>* output) {
    if (output)
        output->Reset();
    return ExecuteCommand(command, input, nullptr);
}

media::Result CFileEmulator::Command(std::int32_t code, media::Object* input,
                                     media::Ref<media::Object>* output) {
    return Execute(code, input, output);
}

media::Result CFileEmulator::GetFileType(std::int32_t* type) {
    return media::SetOut(type, 0);
}

media::Result CFileEmulator::GetTags(media::Ref<media::Object>& tags) {
    tags.Reset();
    return S_OK;
}

// Succeeds without a decoder, as the frames are drawn and not decoded from a stream.
media::Result CFileEmulator::GetVideoDecoder(std::int32_t, std::int32_t,
                                             media::Ref<media::Object>& decoder) {
    decoder.Reset();
    return S_OK;
}

// Any capability asked about is answered with -1, the 16-bit form of true.
media::Result CFileEmulator::GetCapability(std::int32_t, std::int32_t, std::int16_t* flag) {
    return media::SetOut(flag, std::int16_t(-1));
}

media::Result CFileEmulator::GetDataStreamCount(std::int32_t* count) {
    return media::SetOut(count, 0);
}

// Fails for any index, in keeping with the data stream count of 0.
media::Result CFileEmulator::GetDataFormat(std::int32_t, media::Ref<media::Object>& format) {
    format.Reset();
    return E_FAIL;
}

media::Result CFileEmulator::GetDataDecoder(std::int32_t, media::Ref<media::Object>& decoder) {
    decoder.Reset();
    return E_FAIL;
}

media::Result CFileEmulator::SetProfile(media::Object* document) {
    return put_Profile(document);
}

// No sink is kept and no events are sent; the cookie is cleared so that the caller does not hold a
// stray value.
media::Result CFileEmulator::Advise(const GUID&, media::IEventSink*, std::uint32_t* cookie) {
    if (cookie)
        *cookie = 0;
    return E_NOTIMPL;
}

media::Result CFileEmulator::Unadvise(std::uint32_t) {
    return E_NOTIMPL;
}

media::Result CFileEmulator::Raise(std::int32_t, std::span<media::Value>, std::span<const bool>) {
    return S_OK;
}

} // namespace qc
