#pragma once
// What the main window needs from the application: the start's services and templates, the
// settings save, programs started and waited for, the caching threads, the commands handed on
// to other windows, the cloud check, the export's profiles, the ribbon's galleries, the About box
// and the project commands' windows and services. The window's helpers are given it too.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "platform/window/core/Wnd.h"
#include "ui/mainwindow/CloudCheck.h"
#include "ui/mainwindow/ProjectShell.h"
#include "ui/ribbon/RibbonGalleries.h"

namespace qc::profiles {
class CProfileManager;
}

namespace qc::ui {

// Where the main window hands on the commands it does not run itself (the canvas editor, the
// scene window, the editor context, the timeline, the multicam pane, the converter panel, the
// export and options commands); the id comes with the target.
enum class CommandTarget;
using CommandForwarder = std::function<void(CommandTarget target, UINT id)>;

// What the window needs from the application.
struct MainWindowServices {
    // The main window's services (the taskbar object and the output-profile manager); 0: the
    // media libraries are missing.
    std::function<int()> initServices;
    // Takes where the services show their progress while initServices runs (the start picture's
    // text; empty afterwards).
    std::function<void(std::function<void(const std::string&)>)> setSplashText;
    // Loads every template set (true until there are templates).
    std::function<bool()> initTemplates;
    // Saves the registry settings and the parameter file.
    std::function<void()> saveSettings;
    // Starts a program with an argument vector; the default spawns it.
    std::function<int(const std::vector<std::string>&)> spawn;
    // Waits up to the time given for a started program to end; true when it has ended (the
    // default polls the process).
    std::function<bool(int pid, int ms)> waitProgram;
    // Pauses (true) or resumes (false) the background caching threads.
    std::function<void(bool)> pauseCaching;
    // The folder of the program's own files, with a trailing slash.
    std::string appFolder;
    // The command line (program first).
    std::vector<std::string> arguments;
    // The screen size known at start-up (0: unknown).
    SIZE screen{0, 0};
    // Commands handed on (null: they do nothing yet).
    CommandForwarder forward;
    // Whether a text object is edited in place on the timeline (no shortcut fires then unless
    // the scene plays).
    std::function<bool()> textEditing;
    // The cloud check's request (the default asks the service over HTTPS) and its host (empty:
    // no check, the cloud commands stay hidden); the publisher configuration's "hideCloud" when
    // it gives one.
    CloudFetch cloudFetch = FetchServiceText;
    std::string cloudHost;
    // Whether the start runs the updater's check for a newer version.
    bool updaterCheck = true;
    std::optional<bool> hideCloud;
    // The splash window over the start (off in tests that look at the windows).
    bool splash = true;
    // The output-profile manager of the export window (unset or null: the application's).
    std::function<profiles::CProfileManager*()> exportProfiles;
    // What the ribbon's galleries show: font families, recent fonts, default colour themes and
    // template projects (unset: none).
    std::function<void(RibbonGalleryInput&)> galleryInput;
    // The About box (privacyFirst: opened on the privacy policy); null: the command does nothing.
    std::function<void(wk::Wnd* parent, bool privacyFirst)> showAbout;
    // A mail to the support service.
    std::function<void()> contactSupport;
    // The legal notice under the splash window's status line.
    std::string notice = "Copyright (c) Tolvane. All rights reserved.";
    // What the project commands use of the windows and services around the main window.
    ProjectShellServices project;
    // The stored drawing-style index of each of the 10 colour contexts (null: none stored).
    std::int32_t* toolStyles = nullptr;
    // A font family chosen in the ribbon joins the recently used fonts (saved); the list after
    // it, oldest first (null: no list is kept).
    std::function<std::vector<std::string>(const std::string&)> addRecentFont;
};

} // namespace qc::ui
