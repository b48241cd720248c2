/*
 * Drives one player on behalf of a window. The constructor takes or makes the player and hooks up
 * its events, Init ties it to an owner window and a video presenter, and SelectFile opens a listed
 * file, hands its chosen streams to the player and tells the owner. Player events go through Post
 * and wait in the owner's message queue, while selection notices go through Send and are handled
 * before the call returns. The track methods store a choice in m_Current and load the file again
 * to apply it. The remaining functions decide which recorded take files may be deleted and build a
 * capture object from the settings.
 */
#include "ui/player/FileCollection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/media/classes/Create.h"
#include "platform/media/core/Ids.h"
#include "platform/media/core/MediaSource.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "settings/params/AppParams.h"
#include "ui/player/PlayerPages.h"

namespace qc::ui {

namespace {

// Gives an empty reference for a null player or a failing GetAudioOutput, so m_Renderer has to be
// tested before use.
media::Ref<media::IPlayerAudioOutput> RendererOf(media::IPlayer* player) {
    media::Ref<media::Object> object;
    if (player && SUCCEEDED(player->GetAudioOutput(object)))
        return media::Query<media::IPlayerAudioOutput>(object);
    return {};
}

} // namespace

CFileCollection::CFileCollection(media::IPlayer* player) {
    if (player) {
        m_Player = media::Ref<media::IPlayer>(player);
    } else {
        const media::Result hr = media::create(media::CLSID_Player, m_Player);
        if (FAILED(hr)) {
            QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
            // After a failure m_Player is null, and the methods below test for that instead of
            // keeping a separate flag.
            m_Player.Reset();
        }
    }
    QC_LOG_INFO("MediaPlayer=%p", static_cast<void*>(m_Player.Get()));
    if (!m_Player)
        return;
    m_Events.source = media::Ref<media::Object>(m_Player);
    // The handlers capture nothing and are handed the collection. They run on the player's
    // threads, so they post to the owner and do not call into it.
    CEventsHelper<CFileCollection>* events = m_Events.Advise(this);
    events->Register(media::kPlayerEventPosition, [](CFileCollection& c, auto) {
        c.Post(kNotifyPosition);
        return S_OK;
    });
    events->Register(media::kPlayerEventState, [](CFileCollection& c, auto) {
        c.Post(kNotifyPlayState);
        return S_OK;
    });
    events->Register(media::kPlayerEventEnd, [](CFileCollection& c, auto) { return c.OnEnd(); });
    QC_LOG_INFO("MediaPlayer events: inited");
    m_Renderer = RendererOf(m_Player.Get());
    m_Audio = settings::CPlayerAudioAdapter(m_Player.Get(), m_Renderer.Get());
    QC_LOG_INFO("DSPlayer=%p", static_cast<void*>(m_Renderer.Get()));
}

// Take files stay on disk here. The events are disconnected before the player reference goes, and
// the player is not closed: Detach does that, so a host that wants it closed calls Detach first.
CFileCollection::~CFileCollection() {
    ClearFiles(true);
    ClearRecordings(false);
    m_Renderer.Reset();
    Disconnect();
    m_Player.Reset();
    m_Capture.Reset();
}

void CFileCollection::Disconnect() {
    m_Events.Detach();
}

// The message has the same number as WM_PLAYER_NOTIFY, WM_USER + 180 = 1204. With no owner yet, or
// one already destroyed, nothing is posted.
void CFileCollection::Post(int code) {
    PostPlayerRefresh(m_Owner, WPARAM(code));
}

// The owner's handler runs inside this call and may read the collection, so m_Current has to be up
// to date before it is made.
void CFileCollection::Send(int code) {
    if (m_Owner)
        wk::SendMessage(m_Owner, WM_PLAYER_NOTIFY, WPARAM(code), 0);
}

HRESULT CFileCollection::OnEnd() {
    // The length is stored before the notice is posted, so an owner that reads GetCapturedLength
    // on the notice gets the new value. A failing query keeps the previous length.
    if (m_Capture)
        if (auto source = media::Query<media::IMediaSource>(m_Capture)) {
            double ms = 0;
            if (SUCCEEDED(source->GetAudioDuration(-1, &ms)))
                m_CapturedLength = ms;
        }
    Post(kNotifyEndOfStream);
    return S_OK;
}

void CFileCollection::Init(wk::HWND owner, media::IVideoPresenter* video, wk::HWND overlay) {
    m_Overlay = overlay;
    // A set owner also marks the binding as done: a later call changes the overlay and nothing
    // else, even when it names another window.
    if (m_Owner)
        return;
    m_Owner = owner;
    if (!m_Player)
        return;
    if (!settings::AttachPlayerToWindow(&m_Audio, video, {11, 0}))
        QC_LOG_ERROR("Player attach fail");
    if (m_Renderer)
        (void)m_Renderer->SetWindow(video);
}

// Makes the file current without opening it or giving it to the player; that takes a SelectFile
// call. The list gets its own reference before the parameter is moved away.
void CFileCollection::AddFile(FileRef file) {
    m_Files.push_back(file);
    m_Current = std::move(file);
    Send(kNotifyFileCurrent);
}

// The order matters: the streams are selected first, so that the format read back is that of the
// chosen audio stream, and the player receives the source last, when everything is set.
void CFileCollection::ApplyStreams(CFileDesc2& file) {
    const media::Ref<media::IMediaSource> source =
        media::Query<media::IMediaSource>(static_cast<media::Object*>(file.GetMediaFile()));
    if (!source || !m_Player)
        return;
    if (!file.m_VideoStreams.empty())
        (void)source->SelectVideoStream(file.m_SelectedVideo);
    if (!file.m_AudioStreams.empty()) {
        (void)source->SelectAudioStream(file.m_SelectedAudio);
        media::Ref<media::Object> object;
        (void)source->GetAudioFormat(-1, object);
        if (const auto format = media::Query<media::IAudioFormat>(object)) {
            media::AudioFormatInfo info = format->GetInfo();
            // Limits the sound to 22050..48000 Hz and two channels. A 96000 Hz stream with six
            // channels becomes 48000 Hz stereo, and an 11025 Hz mono one becomes 22050 Hz and
            // stays mono.
            info.sampleRate = std::clamp(info.sampleRate, 22050, 48000);
            info.channels = std::min(info.channels, 2);
            // Worked out again because the channel count may just have dropped, and a mask for six
            // channels does not describe two.
            info.channelMask = media::DefaultChannelMask(info.channels);
            info.codecTag = 0;
            // The same values go to the format object, the source and the player, so that both
            // ends agree on the sound passed between them.
            format->SetInfo(info);
            (void)source->SetAudioOutputFormat(info);
            (void)m_Player->SetAudioOutputFormat(format.Get());
        }
    }
    (void)m_Player->SetSource(source.Get());
}

// An index outside the list leaves nothing current, sends kNotifyNoFile and still returns true; -1
// also stops the player. False means that the file could not be opened, and then no notice is
// sent.
bool CFileCollection::SelectFile(int index) {
    if (index == -1)
        StopIfPlaying();
    // Comes after StopIfPlaying, which does nothing without a current file.
    m_Current.Reset();
    if (index >= 0 && index < int(m_Files.size())) {
        FileRef file = m_Files[std::size_t(index)];
        if (file->OpenFile(file->m_Path) < 0)
            return false;
        m_Current = file;
        ApplyStreams(*file);
        Send(kNotifyFileCurrent);
        return true;
    }
    Send(kNotifyNoFile);
    return true;
}

int CFileCollection::GetState() const {
    std::int32_t state = media::kPlayerStopped;
    if (m_Player)
        (void)m_Player->GetState(&state);
    return state;
}

double CFileCollection::GetPosition() const {
    double ms = 0;
    if (m_Player)
        (void)m_Player->GetPosition(&ms);
    return ms;
}

void CFileCollection::Seek(double ms) {
    if (m_Player)
        (void)m_Player->Seek(ms);
}

void CFileCollection::Start(std::int32_t mode) {
    if (m_Player)
        (void)m_Player->Start(mode);
}

void CFileCollection::StepFrame(int direction) {
    if (m_Player)
        (void)m_Player->StepFrame(direction);
}

// Without toggle this starts in any state. With it, a playing player is paused, and a paused or
// stopped one is started.
void CFileCollection::PlayPause(bool toggle) {
    if (!m_Player)
        return;
    if (!toggle) {
        (void)m_Player->Start(media::kStartPlay);
        return;
    }
    if (GetState() == media::kPlayerPlaying)
        (void)m_Player->Pause();
    else
        (void)m_Player->Start(media::kStartPlay);
}

void CFileCollection::PauseIfPlaying() {
    if (m_Player && m_Current && GetState() != media::kPlayerStopped)
        (void)m_Player->Pause();
}

void CFileCollection::StopIfPlaying() {
    if (m_Player && m_Current && GetState() != media::kPlayerStopped)
        (void)m_Player->Stop();
}

// Loads entry 0 of the list again. State and position are read before the stop. Playing at 2500 ms
// gives stop, new source, cue, seek to 2500, play; a paused player ends after the seek, and a
// stopped one just gets the source.
void CFileCollection::ReloadKeepingPosition() {
    const int state = GetState();
    double position = 0;
    if (state != media::kPlayerStopped) {
        position = GetPosition();
        (void)m_Player->Stop();
    }
    SelectFile(0);
    if (state != media::kPlayerStopped) {
        (void)m_Player->Start(media::kStartCue);
        (void)m_Player->Seek(position);
        if (state == media::kPlayerPlaying)
            (void)m_Player->Start(media::kStartPlay);
    }
}

void CFileCollection::SelectAudioTrack(int index) {
    if (!m_Player || !m_Current || index < 0 || index >= m_Current->m_AudioCount ||
        index == m_Current->m_SelectedAudio)
        return;
    // Stored first, because the reload reads the choice from the file in ApplyStreams.
    m_Current->m_SelectedAudio = index;
    ReloadKeepingPosition();
}

void CFileCollection::SelectVideoTrack(int index) {
    if (!m_Player || !m_Current)
        return;
    // On a DVD the index counts titles, otherwise video streams; count and current follow the same
    // choice.
    const bool dvd = m_Current->IsDvd();
    const int count = dvd ? m_Current->m_TitleCount : m_Current->m_VideoCount;
    const int current = dvd ? m_Current->m_CurrentTitle : m_Current->m_SelectedVideo;
    if (index < 0 || index >= count || index == current)
        return;
    if (dvd)
        m_Current->SelectTitle(index);
    else
        m_Current->m_SelectedVideo = index;
    ReloadKeepingPosition();
}

// Without withCurrent the current file stays usable although the list is empty.
void CFileCollection::ClearFiles(bool withCurrent) {
    m_Files.clear();
    if (withCurrent)
        m_Current.Reset();
}

namespace {

void DeleteTakeFile(const CFileDesc2& take) {
    const std::string folder = settings::GetAppParams().AudioRecorderFolder;
    if (!IsRecorderTakePath(take.m_Path, folder)) {
        QC_LOG_WARNING("Take file left in place: %s", take.m_Path.c_str());
        return;
    }
    // With an error code the removal does not throw, so a file that is missing or locked is passed
    // over.
    std::error_code ec;
    std::filesystem::remove(take.m_Path, ec);
}

} // namespace

bool IsRecorderTakePath(const std::string& path, const std::string& folder) {
    namespace fs = std::filesystem;
    if (path.empty() || folder.empty())
        return false;
    std::error_code ec;
    // Resolves links and ".." parts, so the comparison below is between real folders. The file
    // must sit directly in the folder: "sub/Record-003.mp3" does not count.
    const fs::path file = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    const fs::path dir = fs::weakly_canonical(folder, ec);
    if (ec || file.parent_path() != dir)
        return false;
    const std::string stem = file.stem().string();
    // "Record-" has 7 characters, so a length of 10 means at least three more: "Record-001" passes
    // and "Record-01" does not.
    if (stem.rfind("Record-", 0) != 0 || stem.size() < 10)
        return false;
    for (std::size_t i = 7; i < stem.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(stem[i])))
            return false;
    static const char* const kExtensions[] = {".mp3", ".wav", ".wma",  ".ogg", ".flac",
                                              ".m4a", ".aac", ".opus", ".mka"};
    const std::string ext = qc::text::ToLower(file.extension().string());
    return std::find(std::begin(kExtensions), std::end(kExtensions), ext) != std::end(kExtensions);
}

void CFileCollection::ClearRecordings(bool deleteFiles) {
    if (deleteFiles)
        for (const FileRef& take : m_Recordings)
            DeleteTakeFile(*take);
    m_Recordings.clear();
}

// Finds the take by object, not by path. One that is not in the list is ignored, and its file
// stays.
void CFileCollection::RemoveRecording(CFileDesc2* take, bool deleteFile) {
    const auto it = std::find_if(m_Recordings.begin(), m_Recordings.end(),
                                 [take](const FileRef& r) { return r.Get() == take; });
    if (it == m_Recordings.end())
        return;
    // Done before the erase, which may drop the last reference to the take and its path with it.
    if (deleteFile)
        DeleteTakeFile(**it);
    m_Recordings.erase(it);
}

// Events go first, so that closing the player sends the owner nothing more. The audio adapter is
// replaced because it was built on the player and renderer let go here. The file list stays.
void CFileCollection::Detach() {
    Disconnect();
    if (m_Player) {
        if (!m_bBorrowedPlayer)
            (void)m_Player->Close();
        m_Player.Reset();
    }
    m_Renderer.Reset();
    m_Audio = settings::CPlayerAudioAdapter(nullptr);
    m_Current.Reset();
}

void CFileCollection::WindowNotice(std::int32_t notice, std::int64_t wParam, std::int64_t lParam) {
    if (m_Player)
        (void)m_Player->OnWindowNotice(notice, wParam, lParam);
    wk::Wnd* overlay = m_Overlay ? wk::Wnd::FromHandle(m_Overlay) : nullptr;
    if (overlay && overlay->IsWindowVisible()) {
        overlay->InvalidateRect(nullptr, TRUE);
        // Paints at once instead of waiting for the queue, so the overlay is back on top right
        // after the player has handled the notice.
        overlay->UpdateWindow();
    }
}

// The device is selected before the lines are refreshed and counted, so the line is looked up with
// the chosen device in place.
media::Ref<media::ICapture> InitRecorder() {
    const settings::AppParams& p = settings::GetAppParams();
    if (p.AudioRecorderDevice.empty() || p.AudioRecorderLine.empty())
        return {};
    media::Ref<media::ICapture> capture;
    const media::Result hr = media::create(media::CLSID_Capture, capture);
    if (FAILED(hr) || !capture) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return {};
    }
    // The loop does not stop at a match, so the last of several equal names wins: "Mic", "USB",
    // "Mic" gives 2 for "Mic". -1 means not found.
    const auto pick = [](std::int32_t count, auto name, const std::string& wanted) {
        int chosen = -1;
        for (std::int32_t i = 0; i < count; ++i) {
            std::string n;
            if (SUCCEEDED(name(i, &n)) && n == wanted)
                chosen = i;
        }
        return chosen;
    };
    (void)capture->RefreshDevices();
    std::int32_t devices = 0;
    (void)capture->GetDeviceCount(&devices);
    const int device = pick(
        devices, [&](std::int32_t i, std::string* n) { return capture->GetDeviceName(i, n); },
        p.AudioRecorderDevice);
    if (device < 0)
        return {};
    (void)capture->SelectDevice(device);
    (void)capture->RefreshLines();
    std::int32_t lines = 0;
    (void)capture->GetLineCount(&lines);
    const int line = pick(
        lines, [&](std::int32_t i, std::string* n) { return capture->GetLineName(i, n); },
        p.AudioRecorderLine);
    if (line < 0)
        return {};
    (void)capture->SelectLine(line);
    return capture;
}

} // namespace qc::ui
