/*
 * Wraps a window handle in a callback that turns each progress report into a posted message, so
 * the reporting thread never waits for the window.
 */
#include "ui/uihelpers/DownloadProgress.h"

#include "platform/window/core/Wnd.h"

namespace qc::ui {

http::CFileDownloader::ProgressSink PostDownloadProgressTo(wk::HWND window) {
    return [window](http::CFileDownloader* downloader, std::int64_t value) {
        if (window)
            wk::PostMessage(window, UINT(http::CFileDownloader::kProgressMessage),
                            WPARAM(downloader), LPARAM(value));
    };
}

} // namespace qc::ui
