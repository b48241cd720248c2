#pragma once
// The downloader's preview: the embedded player in the page's "Video Player" pane (id 110)
// over the selected task's file, also while it downloads. Play opens the file again and goes on
// at the paused position, so it plays the data downloaded meanwhile; while the task downloads,
// the preview pauses itself (buffering) when the position comes within 2 s of the end of the
// data the player has, and resumes once the task's progress brings six seconds more.

#include <functional>
#include <memory>
#include <string>

// The player headers come before the task headers declare qc::media.
// clang-format off
#include "ui/player/EmbeddedPlayer.h"
#include "media/webtask/WebTask.h"
// clang-format on

namespace qc::ui::downloader {

using qc::media::webtask::CWebTask;

class CDownloaderPlayer {
public:
    static constexpr UINT kPaneId = 110;
    // Null: the media layer's player.
    explicit CDownloaderPlayer(::media::IPlayer* player = nullptr);
    ~CDownloaderPlayer();

    // The pane's window inside the page at a rectangle.
    BOOL Create(wk::Wnd* parent, const RECT& where);
    // Loads a task (none: unloads); the loaded task again changes nothing.
    void SetTask(CWebTask* task);
    CWebTask* GetCurrentTask() const { return m_Task.Get(); }
    void PlayPause();
    void Pause();
    void Stop();
    // The task's download moved on (the panel's progress message).
    void OnTaskProgress(CWebTask* task);
    // Stops, unloads and closes the player (the converter window's closing).
    void ClosePlayer();
    bool IsBuffering() const { return m_bBuffering; }
    // The task list saved (the panel sets it): after Play gave an MP4 task a new length.
    std::function<void()> saveTasks;

    CEmbeddedPlayer& View() { return m_View; }
    void Describe(CJsonWriter& w) const;

private:
    // The task's file opened again at a position; false when it cannot be opened.
    bool Reopen(double positionMs);
    void OnNotify(int code);
    void OnSeekReleased(double ms);
    // An MP4 task whose file now gives another length in seconds takes it, with the current
    // video stream's frame size, and the list is saved.
    void UpdateTaskLength();

    CEmbeddedPlayer m_View;
    MyMem::TRefPtr<CWebTask> m_Task;
    bool m_bBuffering = false;
    std::int64_t m_nBytesAvailable = 1;
};

// The bytes of six seconds of media at the streams' summed bit rates (400,000 and 128,000 bit/s
// when the file gives none).
std::int64_t BufferingNeed(std::int64_t videoBitRate, std::int64_t audioBitRate);

} // namespace qc::ui::downloader
