#pragma once
// The background downloader's progress as a window message: message 1206 with the downloader as
// the first parameter and the value (ten-thousandths, -1 closed, -2 worker ended) as the second,
// posted from the worker thread to the owner's window.

#include "base/http/FileDownloader.h"
#include "platform/window/core/Messages.h"

namespace qc::ui {

// A progress callback that posts to the window; nothing is posted for a null window.
http::CFileDownloader::ProgressSink PostDownloadProgressTo(wk::HWND window);

} // namespace qc::ui
