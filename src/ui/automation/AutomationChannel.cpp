/*
 * Takes request lines from a local socket, has them run on the UI thread and writes the replies
 * back. Each connection gets a detached thread that parses its line, files a job under a number
 * and posts that number to the target window. The target hands the number to OnMessage, which runs
 * the request and fills in the job's reply, and that wakes the waiting thread. Both sides meet
 * only in the shared state, guarded by its mutex and held by shared pointer, so it lives as long
 * as any thread or pending reply needs it.
 */
#include "ui/automation/AutomationChannel.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "platform/crash/CrashReport.h"
#include "platform/ipc/RuntimeFolder.h"
#include "platform/win/Log.h"
#include "ui/automation/AutomationHost.h"

namespace qc::ui {

using wk::HWND;

CAutomationChannel::~CAutomationChannel() {
    Stop();
}

// The file name is appended without a separator, so the runtime folder has to end in one.
std::string CAutomationChannel::DefaultSocketPath() {
    std::string why;
    const auto folder = ipc::GetRuntimeFolder(&why);
    if (!folder) {
        QC_LOG_ERROR("no runtime folder for the automation channel: %s", why.c_str());
        return {};
    }
    return *folder + "automation.sock";
}

// Replaces a running channel. The reply timeout is captured here, so a later SetReplyTimeout takes
// effect at the next Start. An empty path, as DefaultSocketPath returns on failure, gives false.
bool CAutomationChannel::Start(const std::string& socketPath, HWND target, IAutomationHost* host) {
    Stop();
    m_Target = target;
    m_Host = host;
    // Each connection waits for its reply on a thread of its own, so that a request that opened a
    // box (its reply waits for the box) does not hold back the ones that answer it.
    auto serve = [shared = m_Shared, target, timeout = m_ReplyTimeout](int fd) {
        // The detached thread runs on after this callback has returned, so it works on a
        // descriptor of its own and closes that one itself. The close-on-exec flag keeps it out of
        // started programs.
        const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0)
            return;
        std::thread([shared, target, timeout, own] {
            crash::ProtectThread();
            Serve(own, shared, target, timeout);
            ::close(own);
        }).detach();
    };
    if (socketPath.empty() || !m_Server.Start(socketPath, serve))
        return false;
    QC_LOG_INFO("Automation channel: %s", socketPath.c_str());
    return true;
}

void CAutomationChannel::Stop() {
    {
        std::lock_guard lock(m_Shared->mutex);
        m_Shared->stopping = true;
        m_Shared->answered.notify_all();
    }
    m_Server.Stop();
    std::lock_guard lock(m_Shared->mutex);
    // A message still queued for one of these jobs finds no entry in OnMessage and is dropped.
    m_Shared->jobs.clear();
    m_Shared->stopping = false;
}

void CAutomationChannel::Serve(int fd, const std::shared_ptr<Shared>& shared, HWND target,
                               std::chrono::milliseconds timeout) {
    // One deadline covers the whole line, so a client that sends it in small pieces gets no more
    // than ten seconds in all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto reply = [fd](const std::string& text) {
        std::string line = text + "\n";
        wk::SocketTransfer(fd, line.data(), line.size(), false,
                           std::chrono::steady_clock::now() + std::chrono::seconds(5));
    };
    std::string line;
    bool tooLong = false;
    if (!wk::SocketReadLine(fd, kMaxAutomationRequest, deadline, line, &tooLong)) {
        QC_LOG_WARNING("Automation request refused: %s",
                       tooLong ? "longer than 64 KiB" : "no complete line");
        reply(
            AutomationError(tooLong ? "request longer than 64 KiB" : "request without a newline"));
        return;
    }
    auto job = std::make_shared<Job>();
    std::string error;
    if (!ParseAutomationRequest(line, job->request, error)) {
        reply(AutomationError(error));
        return;
    }
    WPARAM number = 0;
    {
        std::lock_guard lock(shared->mutex);
        // Numbers go on counting over a stop and a new start, so a message left from before cannot
        // hit a newer job.
        number = shared->nextNumber++;
        // Filed before the message is posted, because the UI thread may handle the message before
        // PostMessage returns.
        shared->jobs[number] = job;
    }
    if (!wk::PostMessage(target, kAutomationMessage, number, 0)) {
        std::lock_guard lock(shared->mutex);
        shared->jobs.erase(number);
        reply(AutomationError("the program is closing"));
        return;
    }
    std::unique_lock lock(shared->mutex);
    const bool answered =
        shared->answered.wait_for(lock, timeout, [&] { return job->answered || shared->stopping; });
    // Removed in either case. If the time ran out before the UI thread took the job, its message
    // then finds nothing to run; if it was already running, its late reply goes into a job nobody
    // reads.
    shared->jobs.erase(number);
    const std::string text =
        answered && job->answered ? job->reply : AutomationError("no reply in time");
    // The reply is sent without the lock, since a slow client may hold the sending up for seconds.
    lock.unlock();
    reply(text);
}

void CAutomationChannel::OnMessage(WPARAM number) {
    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(m_Shared->mutex);
        auto it = m_Shared->jobs.find(number);
        // A number that is unknown or already taken is ignored, so a repeated message does not run
        // its request twice.
        if (it == m_Shared->jobs.end() || it->second->taken)
            return;
        job = it->second;
        job->taken = true;
    }
    // The reply may come after the channel is gone: it holds the shared state, not the channel.
    auto done = [shared = m_Shared, job](std::string reply) {
        std::lock_guard lock(shared->mutex);
        job->reply = std::move(reply);
        job->answered = true;
        shared->answered.notify_all();
    };
    if (!m_Host) {
        done(AutomationError("no host"));
        return;
    }
    // Called with the mutex free: done locks it, and may do so before this call returns.
    RunAutomationRequest(job->request, *m_Host, done);
}

} // namespace qc::ui
