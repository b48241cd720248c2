/*
 * Checks the progress callback against a headless window that records the messages it receives.
 * Three values go through the callback, the queue is pumped, and the record must then hold them in
 * call order. The record has to be empty before the pump, which tells posting apart from sending.
 */
#include "ui/uihelpers/DownloadProgress.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/window/core/Wnd.h"
#include "platform/window/headless/Harness.h"

namespace {

class Receiver : public wk::Wnd {
public:
    std::vector<std::pair<WPARAM, std::int64_t>> got;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        // Other messages, such as those of window creation, are left out of the record, so its
        // size equals the number of progress posts.
        if (msg == UINT(qc::http::CFileDownloader::kProgressMessage))
            got.emplace_back(w, std::int64_t(l));
        // The base class still handles each message, recorded or not.
        return wk::Wnd::WindowProc(msg, w, l);
    }
};

TEST(DownloadProgress, ValuesArriveAsPostedMessagesInOrder) {
    wk::test::Harness h;
    Receiver window;
    ASSERT_TRUE(window.CreateEx(0, "DownloadOwner", "", 0, RECT{0, 0, 10, 10}, nullptr, 0));
    auto downloader =
        MyMem::TRefPtr<qc::http::CFileDownloader>::Adopt(new qc::http::CFileDownloader);
    auto sink = qc::ui::PostDownloadProgressTo(window.m_hWnd);
    sink(downloader.Get(), 5000);
    sink(downloader.Get(), qc::http::CFileDownloader::kClosed);
    sink(downloader.Get(), qc::http::CFileDownloader::kWorkerEnded);
    EXPECT_TRUE(window.got.empty()); // posted, not sent
    h.Pump();
    ASSERT_EQ(window.got.size(), 3u);
    EXPECT_EQ(window.got[0], std::make_pair(WPARAM(downloader.Get()), std::int64_t(5000)));
    EXPECT_EQ(window.got[1].second, -1);
    EXPECT_EQ(window.got[2].second, -2);
    qc::ui::PostDownloadProgressTo(0)(downloader.Get(), 1); // no window: nothing
    window.DestroyWindow();
}

} // namespace
