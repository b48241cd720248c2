/*
 * Plays a file that may still be growing by opening it again whenever the player runs short of
 * data. Play, a seek released at the end, a position near the end and download progress all go
 * through Reopen, which records in m_nBytesAvailable how much had been downloaded. OnNotify and
 * OnTaskProgress work as a pair over m_bBuffering: the first sets it and pauses, the second waits
 * for enough bytes beyond that count and plays on. Pause and Stop clear the flag, so progress
 * cannot restart a preview that was halted on purpose.
 */
#include "ui/downloader/DownloaderPlayer.h"

#include "platform/win/Log.h"
#include "ui/automation/JsonWriter.h"

namespace qc::ui::downloader {

namespace {

// The resume margin is 500 ms wider than the near-end one, so a file that passes it does not meet
// the near-end test again at once.
constexpr double kNearEndMs = 2000, kResumeMarginMs = 2500, kSliderStepMs = 100;
constexpr std::int64_t kDefaultVideoRate = 400000, kDefaultAudioRate = 128000;

} // namespace

// Bits for six seconds over 8 give bytes: (1,000,000 + 200,000) * 6 / 8 = 900,000. A rate of zero
// or less takes its default.
std::int64_t BufferingNeed(std::int64_t videoBitRate, std::int64_t audioBitRate) {
    const std::int64_t v = videoBitRate > 0 ? videoBitRate : kDefaultVideoRate;
    const std::int64_t a = audioBitRate > 0 ? audioBitRate : kDefaultAudioRate;
    return (v + a) * 6 / 8;
}

CDownloaderPlayer::CDownloaderPlayer(::media::IPlayer* player) : m_View(player) {
    // Moving the volume while muted un-mutes the preview.
    m_View.volumeUnmutes = true;
    m_View.onNotify = [this](int code) { OnNotify(code); };
    m_View.onSlider = [this](double ms, bool released) {
        if (released)
            OnSeekReleased(ms);
    };
}

CDownloaderPlayer::~CDownloaderPlayer() {
    // The callbacks hold this, and m_Task is destroyed before m_View, so a late call from the view
    // would reach a dead member.
    m_View.onNotify = nullptr;
    m_View.onSlider = nullptr;
}

// With 4000 ms loaded, a release at 3950 counts as the end (3950 + 100 >= 4000), one at 2000 does
// not.
void CDownloaderPlayer::OnSeekReleased(double ms) {
    // Released at the end of the data the player has while more has come: the file again
    // first, then on at the chosen place.
    if (!m_Task || ms + kSliderStepMs < m_View.GetDuration() ||
        m_Task->DownloadedSize.load() <= m_nBytesAvailable)
        return;
    // Read before Pause changes it; a preview that was paused stays paused at the new place.
    const bool playing = m_View.IsPlaying();
    m_bBuffering = false;
    m_View.Pause();
    if (Reopen(ms) && playing)
        m_View.Play();
}

void CDownloaderPlayer::UpdateTaskLength() {
    if (!m_Task || m_Task->StreamType != 2)
        return;
    const auto seconds = static_cast<int>(m_View.GetDuration() / 1000);
    if (seconds == m_Task->Duration)
        return;
    if (FileRef file = m_View.GetCollection().GetCurrentFile();
        file && !file->m_VideoStreams.empty()) {
        // Clamps the selected index into the list: negative gives the first stream, too large the
        // last.
        const size_t current =
            std::min(file->m_VideoStreams.size() - 1, size_t(std::max(0, file->m_SelectedVideo)));
        m_Task->Width = file->m_VideoStreams[current].Width;
        m_Task->Height = file->m_VideoStreams[current].Height;
    }
    m_Task->Duration = seconds;
    if (saveTasks)
        saveTasks();
}

BOOL CDownloaderPlayer::Create(wk::Wnd* parent, const RECT& where) {
    if (!m_View.CreatePage(parent, where))
        return FALSE;
    m_View.SetDlgCtrlID(int(kPaneId));
    m_View.ShowWindow(wk::SW_SHOW);
    return TRUE;
}

bool CDownloaderPlayer::Reopen(double positionMs) {
    if (!m_Task || m_Task->DstFileName.empty())
        return false;
    if (!m_View.OpenFile(m_Task->DstFileName))
        return false;
    // Stays untouched when opening fails, so the count still belongs to the data loaded earlier.
    m_nBytesAvailable = std::max<std::int64_t>(1, m_Task->DownloadedSize.load());
    if (positionMs > 0)
        m_View.Seek(std::min(positionMs, m_View.GetDuration()));
    return true;
}

void CDownloaderPlayer::SetTask(CWebTask* task) {
    if (task == m_Task.Get())
        return;
    Stop();
    if (m_Task)
        m_View.CloseMedia();
    m_nBytesAvailable = 1;
    m_bBuffering = false;
    m_Task = MyMem::TRefPtr<CWebTask>(task);
    // The task is kept even if its file does not open, so a later Play can try again.
    if (m_Task && !Reopen(0))
        QC_LOG_INFO("Preview: %s cannot be opened yet", m_Task->DstFileName.c_str());
}

void CDownloaderPlayer::PlayPause() {
    if (m_View.IsPlaying()) {
        Pause();
        return;
    }
    // Opened again: the data downloaded meanwhile plays on from the paused position.
    const double position = m_View.HasMedia() ? m_View.GetPosition() : 0.0;
    m_View.Pause();
    if (!Reopen(position))
        return;
    // An MP4 tells its length only once its index is in: the task takes it (and its frame size).
    UpdateTaskLength();
    // Cleared only after a successful reopen; a failed Play during buffering leaves progress able
    // to resume it.
    m_bBuffering = false;
    m_View.Play();
}

void CDownloaderPlayer::Pause() {
    m_bBuffering = false;
    m_View.Pause();
}

void CDownloaderPlayer::Stop() {
    m_bBuffering = false;
    m_View.Stop();
}

void CDownloaderPlayer::OnNotify(int code) {
    if (code != kNotifyPosition || !m_Task || m_Task->Mode != CWebTask::kDownloading ||
        m_bBuffering || !m_View.IsPlaying())
        return;
    const double position = m_View.GetPosition();
    if (m_View.GetDuration() >= position + kNearEndMs)
        return;
    // Near the end of the data the player has: the file again, with what came meanwhile.
    if (Reopen(position) && m_View.GetDuration() > position + kResumeMarginMs) {
        m_View.Play();
        return;
    }
    // Pauses the view directly, since this class's own Pause would clear the flag.
    m_bBuffering = true;
    m_View.Pause();
}

void CDownloaderPlayer::OnTaskProgress(CWebTask* task) {
    if (!m_bBuffering || task != m_Task.Get())
        return;
    std::int64_t rate = 0;
    if (m_Task->FileSize > 0 && m_Task->Duration > 0)
        rate = m_Task->FileSize * 8 / m_Task->Duration;
    // 8,000,000 bytes over 80 s make 800,000 bit/s, so 600,000 new bytes are needed. Once the task
    // is no longer downloading, playback resumes without that amount.
    const std::int64_t need = rate > 0 ? rate * 6 / 8 : BufferingNeed(0, 0);
    if (m_Task->DownloadedSize.load() - m_nBytesAvailable <= need &&
        m_Task->Mode == CWebTask::kDownloading)
        return;
    const double position = m_View.GetPosition();
    m_bBuffering = false;
    if (Reopen(position))
        m_View.Play();
}

void CDownloaderPlayer::ClosePlayer() {
    // SetTask(nullptr) returns early when no task is loaded, so the stop is made here first.
    Stop();
    SetTask(nullptr);
    m_View.Shutdown();
}

void CDownloaderPlayer::Describe(CJsonWriter& w) const {
    w.Object("player", [&] {
        w.Int("id", kPaneId)
            .String("task_file", m_Task ? m_Task->DstFileName : std::string())
            .Bool("buffering", m_bBuffering)
            .Int("bytes_available", m_nBytesAvailable);
        m_View.Describe(w);
    });
}

} // namespace qc::ui::downloader
