// quillcut: the editor's entry point. The application object runs the whole program; main starts
// the window toolkit for it and turns SIGTERM and SIGINT into a request for the orderly close.

#include <pthread.h>
#include <semaphore.h>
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
sem_t g_closeRequests;

void OnCloseSignal(int) {
    sem_post(&g_closeRequests); // async-signal-safe
}

} // namespace

int main(int argc, char** argv) {
    // Blocked before any thread of ours starts, so every thread we start inherits the mask; a
    // thread that a library started before main (with nothing blocked) can still take the two
    // signals, so they are caught by a handler wherever they land, and the handler only wakes
    // the watcher, which unblocks them for itself and asks for the close.
    sem_init(&g_closeRequests, 0, 0);
    sigset_t closeSignals;
    sigemptyset(&closeSignals);
    sigaddset(&closeSignals, SIGTERM);
    sigaddset(&closeSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
    struct sigaction onClose = {};
    onClose.sa_handler = &OnCloseSignal;
    sigemptyset(&onClose.sa_mask);
    sigaction(SIGTERM, &onClose, nullptr);
    sigaction(SIGINT, &onClose, nullptr);
    std::thread([closeSignals] {
        pthread_sigmask(SIG_UNBLOCK, &closeSignals, nullptr);
        for (;;) {
            if (sem_wait(&g_closeRequests) != 0)
                continue; // interrupted by the handler itself
            if (qc::app::CQuillcutApp* app = g_app.load())
                app->RequestOrderlyClose();
        }
    }).detach();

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
