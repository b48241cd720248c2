// The main window's tools: the sibling programs of the "Tools" folder (started trusted, with an
// argument vector, the editor stepping aside while one it waits for runs), the updater, the About
// box and the module windows run over the editor.

#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <utility>

#include "base/messages/Message.h"
#include "platform/win/Log.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/mainwindow/ToolLauncher.h"
#include "ui/wizards/SiblingTools.h"

namespace qc::ui {

namespace {

constexpr DWORD kErrorOk = 0x200 | msg::kOk;

} // namespace

void CToolLauncher::StartProgram(const std::vector<std::string>& argv) {
    const int pid = m_Services.spawn ? m_Services.spawn(argv) : SpawnProgram(argv);
    if (pid < 0)
        QC_LOG_WARNING("Program not started: %s", argv.empty() ? "" : argv[0].c_str());
    else if (!m_Services.spawn) {
        // Nobody waits for it: reap it when it ends.
        std::thread([pid] { ::waitpid(pid_t(pid), nullptr, 0); }).detach();
    }
}

int CToolLauncher::SpawnSiblingTool(const char* name, const std::vector<std::string>& args) {
    const std::string path = m_Services.appFolder + "Tools/" + name;
    std::string why;
    if (m_Services.appFolder.empty() || !IsTrustedProgram(path, &why)) {
        if (!why.empty() && why != "missing")
            QC_LOG_WARNING("Tool not started (%s): %s", why.c_str(), path.c_str());
        return -1;
    }
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), args.begin(), args.end());
    return m_Services.spawn ? m_Services.spawn(argv) : SpawnProgram(argv);
}

void CToolLauncher::StartSiblingTool(const char* name, bool wait) {
    auto notImplemented = [] {
        AskProjectMessage(24010, "This option is not implemented yet.", kErrorOk, "", nullptr);
    };
    const int pid = SpawnSiblingTool(name, {});
    if (pid <= 0) {
        notImplemented();
        return;
    }
    if (!wait) {
        if (!m_Services.spawn)
            std::thread([pid] { ::waitpid(pid_t(pid), nullptr, 0); }).detach();
        return;
    }
    // The editor steps aside until the recorder ends; meanwhile it only repaints, and what the
    // user types or clicks at it is dropped.
    m_Frame.Window().ShowWindow(wk::SW_MINIMIZE);
    m_Frame.Window().ShowWindow(wk::SW_HIDE);
    m_Frame.PauseCaching(true);
    auto ended = [this, pid] {
        if (m_Services.waitProgram)
            return m_Services.waitProgram(pid, 50);
        for (int i = 0; i < 10; ++i) {
            if (::waitpid(pid_t(pid), nullptr, WNOHANG) != 0)
                return true;
            ::usleep(5000);
        }
        return false;
    };
    wk::App* app = wk::App::Get();
    do {
        if (app)
            app->PumpAll(0, true);
    } while (!ended());
    m_Frame.PauseCaching(false);
    m_Frame.Window().ShowWindow(wk::SW_SHOWNORMAL);
}

void CToolLauncher::OnAbout() {
    if (m_Services.showAbout)
        m_Services.showAbout(&m_Frame.Window(), false);
}

void CToolLauncher::OnCheckForUpdates() {
    if (m_Services.appFolder.empty())
        return;
    const std::string updater = m_Services.appFolder + "Brisko";
    std::string why;
    if (::access(updater.c_str(), F_OK) != 0)
        return;
    if (!IsTrustedProgram(updater, &why)) {
        QC_LOG_WARNING("Updater not started: %s", why.c_str());
        return;
    }
    StartProgram({updater, "/autocheck"});
}

void CToolLauncher::RunToolWindow(UINT id) {
    m_Frame.PauseCaching(true);
    m_pToolDlg.reset();
    const char* english = id == ID_CONVERTER_WINDOW       ? "Video converter"
                          : id == ID_DOWNLOADER_WINDOW    ? "Video downloader"
                          : id == ID_STABILIZATION_WINDOW ? "Video stabilization"
                                                          : "Disc burner";
    ToolWindowOptions options = ToolWindowOptionsFor(id, LoadText(id, english));
    if (id == ID_BURNER_WINDOW)
        options.pendingDvdFolder = std::exchange(m_strBurnerDvdFolder, std::string());
    m_pToolDlg = std::make_unique<CMainDlg>(options, &m_Frame.Window());
    m_pToolDlg->DoModal();
    m_pToolDlg.reset();
    m_Frame.PauseCaching(false);
}

} // namespace qc::ui
