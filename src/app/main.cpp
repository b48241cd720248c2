// quillcut: the editor's entry point. The application object runs the whole program; main starts
// the window toolkit for it and turns SIGTERM and SIGINT into a request for the orderly close.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/startup/QuillcutApp.h"
#include "platform/window/wx/WxBackend.h"
#if QC_HAVE_WEBVIEW
#include "platform/window/webview/WebViewBrowser.h"
#endif

namespace {

std::atomic<qc::app::CQuillcutApp*> g_app{nullptr};
std::atomic<pthread_t> g_closeWatcher{};

// Libraries start threads of their own before main (the web engine's allocator does), and those
// leave the two signals unblocked: one that lands there goes on to the watcher instead of ending
// the process.
void ForwardCloseSignal(int signal) {
    if (const pthread_t watcher = g_closeWatcher.load())
        pthread_kill(watcher, signal);
}

} // namespace

int main(int argc, char** argv) {
    // Blocked before any thread starts, so every thread inherits the mask and only the watcher
    // takes the two signals (it stays blocked in sigwait until the process ends).
    sigset_t closeSignals;
    sigemptyset(&closeSignals);
    sigaddset(&closeSignals, SIGTERM);
    sigaddset(&closeSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
    std::thread watcher([closeSignals] {
        int signal = 0;
        while (sigwait(&closeSignals, &signal) == 0)
            if (qc::app::CQuillcutApp* app = g_app.load())
                app->RequestOrderlyClose();
    });
    g_closeWatcher = watcher.native_handle();
    watcher.detach();
    struct sigaction forward {};
    forward.sa_handler = ForwardCloseSignal;
    sigemptyset(&forward.sa_mask);
    sigaction(SIGTERM, &forward, nullptr);
    sigaction(SIGINT, &forward, nullptr);

    int result = 0;
    {
        qc::app::CQuillcutApp app(std::vector<std::string>(argv, argv + argc));
        app.SetToolkit(
            [] {
                const bool started = wk::wxb::Initialize();
#if QC_HAVE_WEBVIEW
                if (started)
                    wk::webview::InstallWebBrowser();
#endif
                return started;
            },
            [] { wk::wxb::Shutdown(); });
        g_app = &app;
        result = app.InitInstance();
        g_app = nullptr;
    }
    return result;
}
