#pragma once
// What the main window's helpers ask of the window itself, and nothing more: the window their
// boxes and dialogs belong to, the refresh of the command states, the page switch, the pause of
// the caching threads, the title's project and whether the autosave waits. The main window
// implements it; a helper is given it in its constructor and never sees the rest of the window.

#include "platform/window/core/Wnd.h"
#include "ui/mainwindow/MainCommandRules.h"

class CBaseObject;

namespace wk {
class BarControl;
class CommandBar;
class CommandBars;
} // namespace wk

namespace qc::project {
class CProject;
}

namespace qc::ui {

class IMainWindowFrame {
public:
    virtual ~IMainWindowFrame() = default;
    // The window the helpers' boxes, dialogs and placement belong to.
    virtual wk::Wnd& Window() = 0;
    // The command states and the ribbon follow a change.
    virtual void UpdateCommandBars() = 0;
    // The editor page while a project is open, else the start page.
    virtual void ShowEditorOrStartPage() = 0;
    // Pauses (true) or resumes (false) the background caching threads.
    virtual void PauseCaching(bool pause) = 0;
    // The title and the editor follow the current project.
    virtual void OnCurrentProjectChanged(project::CProject* project) = 0;
    // A conversion runs or the export or conversion view is shown: the autosave waits.
    virtual bool HoldsAutoSave() const = 0;
    // The status bar's position and selection panes back at zero.
    virtual void ResetPlaybackStatus() = 0;
    // The window's command-bars object (null until the bars are made).
    virtual wk::CommandBars* GetCommandBars() const = 0;
    // The command bars laid out anew around the working area.
    virtual void RepositionCommandBars() = 0;
    // Saves the registry settings and the parameter file.
    virtual void SaveSettings() = 0;
    // The states the window's commands follow (busy, playing, tracking...).
    virtual MainCommandConditions ReadCommandConditions() const = 0;
    // A control of the ribbon by command id (null: none).
    virtual wk::BarControl* FindRibbonControl(UINT id) const = 0;
    // After a ribbon handler changed an object: the current project remembers its defaults.
    virtual void RememberObjectDefaults(::CBaseObject* object) = 0;
    // The command bars of the editor page, the timeline and the scene window holding a bar.
    virtual wk::CommandBar* FindEditorPageBarControl(UINT barId) = 0;
    virtual wk::CommandBar* FindTimelineBarControl(UINT barId) = 0;
    virtual wk::CommandBar* FindSceneBarControl(UINT barId) = 0;
    // The page switch by ribbon tab id; false when the tab cannot be selected.
    virtual bool SelectTab(UINT id) = 0;
    // Ends the program as a quit asks: the windows and boxes open in loops of their own first.
    virtual void RequestQuit() = 0;
    // The window of the working area that is shown (0: none).
    virtual HWND GetWorkingChild() const = 0;
    // The start (OnInitDialog) has run to its end.
    virtual bool IsInitDialogDone() const = 0;
};

} // namespace qc::ui
