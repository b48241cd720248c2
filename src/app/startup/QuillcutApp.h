#pragma once
// The application object: its start-up routine runs the whole life of the program in one fixed
// sequence on the UI thread (crash reporting, logging, shared services, the single-instance test
// and hand-over, the settings object's services, the media libraries' objects, the windows, the
// modal run of the main window) and shuts everything down in reverse.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/MediaCoreObjects.h"
#include "base/appbase/ApplicationBase.h"
#include "base/langstrings/ProgramStringSource.h"
#include "gl/device/OpenGL.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/profiles/ProfileConfig.h"
#include "settings/appregistry/RecentFileList.h"
#include "settings/appregistry/RegistryProfileSelection.h"
#include "settings/appregistry/RegistrySettings.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/appwindows/AppWindows.h"
#include "ui/inputstate/WindowDpiService.h"
#include "ui/inputstate/WindowInputState.h"
#include "ui/mainwindow/QuillcutMainDlg.h"

namespace qc::app {

// The product lock's name.
constexpr const char* kProductMutexName = "Tolvane-Quillcut-Instance";

class CQuillcutApp : public base::CApplicationBase {
public:
    // arguments: the command line, the program path first.
    explicit CQuillcutApp(std::vector<std::string> arguments);
    ~CQuillcutApp() override;

    // The start-up routine; always 0.
    int InitInstance();
    // Screen, folders, registry, the media libraries' documents, languages, cursors and adapters;
    // nonzero on success.
    int Initialize();

    settings::CAppSettings& GetSettings() { return m_settings; }
    // Set by the main window when it begins its own orderly close.
    void SetOrderlyCloseFlag() { m_bOrderlyClose = 1; }
    std::uint8_t GetOrderlyCloseFlag() const { return m_bOrderlyClose; }
    // Asks the main window for its orderly close (any thread, also before the window exists).
    void RequestOrderlyClose() { m_closeRequested = true; }

    // The window toolkit's start and end (the program's main installs the real one; without it the
    // window layer's installed backend is used).
    void SetToolkit(std::function<bool()> start, std::function<void()> stop) {
        m_toolkitStart = std::move(start);
        m_toolkitStop = std::move(stop);
    }
    // Replaces the main window (tests).
    void SetMainWindowFactory(ui::CAppWindows::MainWindowFactory factory) {
        m_mainWindowFactory = std::move(factory);
    }
    const std::string& GetLogsFolder() const { return m_strLogsFolder; }
    const std::string& GetVersionText() const { return m_strVersion; }
    // The profile configuration made by Initialize; null before or when it could not be made.
    media::IProfileConfig* GetProfileConfig() const { return m_pProfileConfig.Get(); }
    // What the main window needs from the application (its services start in its initialisation).
    ui::MainWindowServices MakeMainWindowServices();
    // The program was started with --automation.
    bool IsAutomationWanted() const { return m_automation; }

private:
    bool RunStartChain(int& failureKind);
    void RunWindows();
    void ReadLanguage();
    void StartLogging();

    std::vector<std::string> m_arguments;
    std::string m_strVersion;
    std::string m_strLogsFolder;
    std::string m_strUserTemplates;
    std::vector<std::string> m_arrStartupTraceFiles;
    int m_nPixelsPerInchX = 96, m_nPixelsPerInchY = 96;
    int m_nScreenWidth = 0, m_nScreenHeight = 0;
    opengl::AdapterList m_adapters;
    std::uint64_t m_memoryThresholds[3] = {536870912ull, 805306368ull, 1073741824ull};
    std::atomic<std::uint8_t> m_bOrderlyClose{0};
    std::atomic<bool> m_closeRequested{false};
    bool m_automation = false;
    settings::CRegistrySettings m_registry;
    settings::CRegistryProfileSelection m_profileSelection{m_registry};
    settings::RecentFiles m_recentFiles;
    base::CProgramStringSource m_stringSource;
    ui::CWindowInputState m_windowInputState;
    ui::CAppWindows m_appWindows;
    settings::CAppSettings m_settings;
    std::function<bool()> m_toolkitStart;
    std::function<void()> m_toolkitStop;
    ui::CAppWindows::MainWindowFactory m_mainWindowFactory;
    media::Ref<media::IPropertyBag> m_pCoreDocument;
    media::Ref<media::IProfileConfig> m_pProfileConfig;
    // The start picture's text while the main window starts its services (empty otherwise).
    std::function<void(const std::string&)> m_splashText;
};

} // namespace qc::app
