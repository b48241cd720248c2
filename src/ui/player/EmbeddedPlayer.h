#pragma once
// A player that lives inside another window: the player window's video page over a file
// collection, with a small transport row (play/pause, stop, position slider, time, mute and
// volume) made of the player's own controls. Hosts place it over a placeholder, open a file or a
// ready source, and hear every notification after the row has shown it. The player's events
// arrive on its threads and only reach the host as posted WM_PLAYER_NOTIFY (1204) messages; the
// row reads the player's state and position again on each, so a late notice shows the present.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/core/Dialog.h"
#include "ui/controls/StaticText.h"
#include "ui/player/FileCollection.h"
#include "ui/player/PlayerControls.h"
#include "ui/player/PlayerWindow.h"

namespace qc::ui {

class CJsonWriter;

class CEmbeddedPlayer : public wk::Page {
public:
    enum : UINT {
        IDD = 429,
        IDC_PLAY = 1001,
        IDC_STOP = 1002,
        IDC_POSITION = 1011,
        IDC_VOLUME = 1012,
        IDC_MUTE = 2036,
        IDC_TIME = 2263,
    };
    // Null: the collection makes the media layer's player (none, logged, when it cannot).
    explicit CEmbeddedPlayer(media::IPlayer* player = nullptr);
    ~CEmbeddedPlayer() override;
    static const wk::DialogTemplate& Template();

    // Takes the place (rectangle, id) of a placeholder control of the parent.
    BOOL CreateOver(wk::Wnd* parent, UINT placeholderId);
    // The row hidden leaves the whole page to the video (hosts with transport of their own).
    void ShowTransport(bool show);
    bool IsTransportShown() const { return m_bTransport; }

    // A media file by path (false when it cannot be opened); the player is cued at 0. An audio
    // track of the file (its audio stream index) plays that stream; -1 or one the file lacks, the
    // first.
    bool OpenFile(const std::string& path, int audioTrack = -1);
    // Opens a path as a media file (tests); unset: the media layer opens it.
    std::function<media::Ref<media::IMediaFile>(const std::string& path)> openFile;
    // A file opened elsewhere (its media file object), under a display path.
    bool OpenMediaFile(media::IMediaFile* file, const std::string& path, int audioTrack = -1);
    // A ready source played as it is (a joined output) with its length in ms.
    bool OpenSource(media::Object* source, double durationMs);
    // Stops and lets the medium go; the picture is cleared.
    void CloseMedia();
    // Stops, disconnects and closes the player (the host's closing); nothing works after it.
    void Shutdown();

    bool HasPlayer() const { return m_Collection.GetPlayer() != nullptr; }
    bool HasMedia() const { return m_bMedia; }
    media::IPlayer* GetPlayer() const { return m_Collection.GetPlayer(); }
    CFileCollection& GetCollection() { return m_Collection; }
    const std::string& GetPath() const { return m_strPath; }
    // The audio stream the open file plays; -1 without a file or without sound in it.
    int GetAudioTrack() const;

    // 0 stopped, 1 playing, 2 paused.
    int GetState() const { return m_Collection.GetState(); }
    bool IsPlaying() const { return GetState() == media::kPlayerPlaying; }
    double GetPosition() const { return m_Collection.GetPosition(); }
    double GetDuration() const { return m_dDuration; }
    void Play();
    void Pause();
    void TogglePlay();
    void Stop();
    void Seek(double ms);
    // The position slider's thumb is held.
    bool IsDragging() const { return m_bDragging; }

    // Volume 0..100 stored in Volume (and Mute cleared); ignored while muted or without sound.
    void ApplyVolume(int volume);
    // Hosts whose volume control shows 0 while muted and un-mutes when it is moved.
    bool volumeUnmutes = false;
    void ToggleMute();
    bool HasSound() const { return m_Collection.GetRenderer() != nullptr; }

    // The frame shown now as BGRA rows (top row first); false without a player or a frame.
    bool GrabFrame(std::vector<std::uint8_t>& bgra, int& width, int& height) const;

    // Heard after the row handled a notification (kNotify*).
    std::function<void(int code)> onNotify;
    // The position slider moved by the user: ms, and whether it was released (the player has
    // been sought then) or is still held.
    std::function<void(double ms, bool released)> onSlider;

    // "dump ui" members: path, state, position, duration, volume, mute, transport, dragging,
    // picture (the presenter has a frame).
    void Describe(CJsonWriter& w) const;
    bool HasPicture() const;
    // Answers once the position passes ms (false after the timeout or when the player goes).
    void WhenPositionPasses(double ms, int timeoutMs, std::function<void(bool)> done);
    // The last made player that is shown with a medium open (null when none).
    static CEmbeddedPlayer* GetActive();

    CVideoView m_View;
    CImageButtonEx m_btnPlay, m_btnStop, m_btnMute;
    CFileposSlider m_Position;
    CVolumeSlider m_Volume;
    CStaticText m_Time;
    BOOL PreTranslateMessage(wk::MSG* msg) override { return TranslatePageKeys(*this, msg); }

protected:
    void DoDataExchange(wk::DDX* dx) override;
    BOOL OnInitDialog() override;
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnDestroy();
    LRESULT OnPlayerNotify(WPARAM, LPARAM);
    LRESULT OnSliderMoving(WPARAM, LPARAM);
    LRESULT OnSliderReleased(WPARAM, LPARAM);
    void OnButton(UINT id);
    void OnTimer(UINT_PTR id);

private:
    void Layout();
    void ShowState();
    void ShowPosition(double ms);
    void ShowVolume();
    void Cue();

    CFileCollection m_Collection;
    std::string m_strPath;
    double m_dDuration = 0;
    bool m_bMedia = false;
    bool m_bTransport = true;
    bool m_bDragging = false;
    struct Waiter {
        double ms;
        std::chrono::steady_clock::time_point deadline;
        std::function<void(bool)> done;
    };
    std::vector<Waiter> m_Waiters;
    void AnswerWaiters(bool gone);
};

// The time row's text: "mm:ss / mm:ss" (hours when either needs them).
std::string EmbeddedPlayerTimeText(double positionMs, double durationMs);

} // namespace qc::ui
