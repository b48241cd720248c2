#pragma once
// The model behind the player window: the media layer's player and its events, the media the
// window can play, the current one, play, pause, stop, seek and track choice, and the voice-over
// takes recorded in the window. It reports to one owner window through WM_PLAYER_NOTIFY; the
// player's events arrive on its threads and are only posted on.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/core/Player.h"
#include "platform/win/RefCounted.h"
#include "platform/window/core/Messages.h"
#include "platform/window/core/Wnd.h"
#include "settings/appsettings/PlayerAudioAdapter.h"
#include "ui/player/FileDesc2.h"
#include "ui/uihelpers/EventsHelper.h"

namespace qc::ui {

// The player's notification to the owner window; the code in wParam.
constexpr UINT WM_PLAYER_NOTIFY = wk::WM_USER + 180;
enum PlayerNotify : int {
    kNotifyPosition = 0,
    kNotifyPlayState = 1,
    kNotifyEndOfStream = 2,
    kNotifyFileCurrent = 3,
    kNotifyNoFile = 4,
    kNotifyClosing = 5, // to the opener's listener only
};

using FileRef = qc::TRef<CFileDesc2>;

class CFileCollection {
public:
    // With null a new player is made by the media layer (none, logged, when it cannot be made).
    explicit CFileCollection(media::IPlayer* player);
    ~CFileCollection();
    CFileCollection(const CFileCollection&) = delete;
    CFileCollection& operator=(const CFileCollection&) = delete;

    // The overlay every time; the owner, and the player's binding to the video presenter, once.
    void Init(wk::HWND owner, media::IVideoPresenter* video, wk::HWND overlay);
    void AddFile(FileRef file);
    bool SelectFile(int index);
    FileRef GetCurrentFile() const { return m_Current; }
    void PlayPause(bool toggle);
    void PauseIfPlaying();
    void StopIfPlaying();
    void SelectVideoTrack(int index);
    void SelectAudioTrack(int index);
    void ClearFiles(bool withCurrent);
    // With deleteFiles, each take's file is deleted when the recorder made it.
    void ClearRecordings(bool deleteFiles);
    void RemoveRecording(CFileDesc2* take, bool deleteFile);
    void AddRecording(FileRef take) { m_Recordings.push_back(std::move(take)); }
    const std::vector<FileRef>& GetRecordings() const { return m_Recordings; }
    const std::vector<FileRef>& GetFiles() const { return m_Files; }
    // Disconnects the events, stops and joins the player and lets the current file go.
    void Detach();
    // The player goes on playing for its owner after the window (the converter's preview):
    // Detach leaves it open.
    void KeepPlayerOpen() { m_bBorrowedPlayer = true; }
    // A window notice (kNotice*) passed to the player; the overlay is redrawn over the video.
    void WindowNotice(std::int32_t notice, std::int64_t wParam = 0, std::int64_t lParam = 0);

    media::IPlayer* GetPlayer() const { return m_Player.Get(); }
    media::IPlayerAudioOutput* GetRenderer() const { return m_Renderer.Get(); }
    settings::IPlayerAudioOutput* GetAudioSettingsTarget() { return &m_Audio; }
    // 0 stopped, 1 playing, 2 paused (0 without a player).
    int GetState() const;
    double GetPosition() const;
    void Seek(double ms);
    void Start(std::int32_t mode);
    void StepFrame(int direction);

    void SetCapture(media::Ref<media::ICapture> capture) { m_Capture = std::move(capture); }
    media::ICapture* GetCapture() const { return m_Capture.Get(); }
    double GetCapturedLength() const { return m_CapturedLength; }

private:
    void Post(int code);
    bool m_bBorrowedPlayer = false;
    void Send(int code);
    HRESULT OnEnd();
    void ApplyStreams(CFileDesc2& file);
    // The first file loaded again (new streams chosen), at the same position and play state.
    void ReloadKeepingPosition();
    void Disconnect();

    wk::HWND m_Owner = 0;
    wk::HWND m_Overlay = 0;
    media::Ref<media::IPlayer> m_Player;
    CEventsHolder<CFileCollection> m_Events;
    media::Ref<media::IPlayerAudioOutput> m_Renderer;
    settings::CPlayerAudioAdapter m_Audio{nullptr};
    media::Ref<media::ICapture> m_Capture;
    double m_CapturedLength = 0;
    FileRef m_Current;
    std::vector<FileRef> m_Files;
    std::vector<FileRef> m_Recordings;
};

// Whether a take's file is one the recorder makes: inside the folder and named "Record-" with at
// least three digits and an extension of a recorder format.
bool IsRecorderTakePath(const std::string& path, const std::string& folder);

// The capture object set to the AudioRecorderDevice and AudioRecorderLine settings, or null when
// either is empty, not found or the object cannot be made.
media::Ref<media::ICapture> InitRecorder();

} // namespace qc::ui
