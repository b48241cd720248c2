// quillcut: the editor's entry point. The application object runs the whole program; main starts
// the window toolkit for it and turns SIGTERM and SIGINT into a request for the orderly close.

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/startup/QuillcutApp.h"
#include "platform/window/wx/WxBackend.h"
#if QC_HAVE_WEBVIEW
#include "platform/window/wx/webview/WebViewBrowser.h"
#endif

namespace {

std::atomic<qc::app::CQuillcutApp*> g_app{nullptr};
std::atomic<pid_t> g_watcher{0};

// Threads that libraries start before main (the web engine's script runtime starts one when it
// is loaded) do not inherit the blocked mask: a close signal that lands on one of them is handed
// to the watcher instead of ending the process.
void ForwardToWatcher(int signal) {
    if (const pid_t watcher = g_watcher.load())
        ::syscall(SYS_tgkill, ::getpid(), watcher, signal);
}

} // namespace

int main(int argc, char** argv) {
    // Blocked before the program starts a thread, so its threads inherit the mask and only the
    // watcher takes the two signals (it stays blocked in sigwait until the process ends).
    sigset_t closeSignals;
    sigemptyset(&closeSignals);
    sigaddset(&closeSignals, SIGTERM);
    sigaddset(&closeSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
    std::thread([closeSignals] {
        g_watcher = pid_t(::syscall(SYS_gettid));
        int signal = 0;
        while (sigwait(&closeSignals, &signal) == 0)
            if (qc::app::CQuillcutApp* app = g_app.load())
                app->RequestOrderlyClose();
    }).detach();
    struct sigaction forward {};
    forward.sa_handler = ForwardToWatcher;
    sigemptyset(&forward.sa_mask);
    forward.sa_flags = SA_RESTART;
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
