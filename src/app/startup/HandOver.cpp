/*
 * Finds the running instance through a process id in shared memory, then sends it the project
 * arguments over a socket. The id counts only if its process still exists. Arguments go out one at
 * a time, and each reply decides whether the next is sent. A failed or busy reply ends the run
 * with an error box.
 */
#include "app/startup/HandOver.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include "model/project/ProjectFileChoice.h"
#include "platform/ipc/SharedChannel.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/CopyData.h"
#include "ui/mainwindow/QuillcutMainDlg.h"

namespace qc::app {
namespace {

void ShowError(const std::string& text, const std::string& caption) {
    wk::MessageBox(nullptr, text, caption, wk::MB_OK | wk::MB_ICONERROR);
}

} // namespace

std::uint64_t FindRunningInstanceWindow() {
    ipc::SharedChannelPtr channel(ipc::SharedChannel::Open(ui::HandOverBlockName()));
    ipc::MappedFile* file = ipc::SharedChannel::GetFile(channel.get(), 0);
    void* view = file ? file->GetView(0) : nullptr;
    if (!view)
        return 0;
    std::uint64_t pid = 0;
    // Copied bytewise, so the block's data needs no particular alignment for a 64-bit read.
    std::memcpy(&pid, static_cast<const char*>(view) + ipc::SharedChannel::DataOffset(),
                sizeof pid);
    // A channel left behind by a process that is gone names no window.
    if (pid == 0 || pid > std::uint64_t(INT32_MAX) ||
        (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
        return 0;
    // Signal 0 only probes. A failure other than ESRCH, such as EPERM for another user's process,
    // still means the process exists, so its id is returned.
    return pid;
}

void ShowSingleInstanceMessage() {
    ShowError("Only a single instance of application can run. Close the executed application "
              "and try again.",
              "Application already launched");
}

void HandOverCommandLine(const std::vector<std::string>& arguments) {
    if (!FindRunningInstanceWindow() || arguments.size() < 2) {
        ShowSingleInstanceMessage();
        return;
    }
    const std::string socketPath = wk::CopyDataSocketPath(ui::kHandOverChannelName);
    bool handedOver = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!text::IsValidUtf8(argument)) {
            QC_LOG_WARNING("Argument %zu refused: not UTF-8", i);
            continue;
        }
        if (!project::HasProjectExtension(argument))
            continue;
        // The record is UTF-16LE with a two-byte terminator: "a.vproj" gives 14 + 2 = 16 bytes.
        const std::string record = text::Utf8ToUtf16LeBytes(argument) + std::string(2, '\0');
        handedOver = true;
        // An empty socket path is treated like a send that got no answer: both give 0.
        const int reply =
            socketPath.empty() ? 0 : wk::SendCopyData(socketPath, ui::kHandOverDataTag, record);
        if (reply == 0) {
            ShowError("The application does not have permission to send a message.", "Error");
            return;
        }
        if (reply == ui::kHandOverBusy) {
            ShowError("Project can't be opened, so application is busy.",
                      "Operation has been cancelled");
            return;
        }
    }
    // Reached with false when every argument was skipped, as with "a.txt" alone; failed sends have
    // returned above.
    if (!handedOver)
        ShowSingleInstanceMessage();
}

} // namespace qc::app
