#include "ui/downloader/DownloaderPlayer.h"

#include "platform/win/Log.h"
#include "ui/automation/JsonWriter.h"

namespace qc::ui::downloader {

namespace {

constexpr double kNearEndMs = 2000, kResumeMarginMs = 2500;
constexpr std::int64_t kDefaultVideoRate = 400000, kDefaultAudioRate = 128000;

} // namespace

std::int64_t BufferingNeed(std::int64_t videoBitRate, std::int64_t audioBitRate) {
    const std::int64_t v = videoBitRate > 0 ? videoBitRate : kDefaultVideoRate;
    const std::int64_t a = audioBitRate > 0 ? audioBitRate : kDefaultAudioRate;
    return (v + a) * 6 / 8;
}

CDownloaderPlayer::CDownloaderPlayer(::media::IPlayer* player) : m_View(player) {
    m_View.onNotify = [this](int code) { OnNotify(code); };
}

CDownloaderPlayer::~CDownloaderPlayer() {
    m_View.onNotify = nullptr;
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
    m_bBuffering = true;
    m_View.Pause();
}

void CDownloaderPlayer::OnTaskProgress(CWebTask* task) {
    if (!m_bBuffering || task != m_Task.Get())
        return;
    std::int64_t rate = 0;
    if (m_Task->FileSize > 0 && m_Task->Duration > 0)
        rate = m_Task->FileSize * 8 / m_Task->Duration;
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
