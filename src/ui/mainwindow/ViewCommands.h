#pragma once
// The main window's view commands: the status bar's zoom panes and slider, the ribbon's opacity
// slider (the scene window's selection), and the bars of the scene window, the timeline and the
// editor page shown or hidden with their check marks. It is given the frame and the status bar.

#include "platform/window/core/Controls.h"
#include "platform/window/core/Wnd.h"

namespace wk {
class CommandBar;
}

namespace qc::ui {

class IMainWindowFrame;

class CViewCommands {
public:
    CViewCommands(IMainWindowFrame& frame, wk::StatusBar& statusBar)
        : m_Frame(frame), m_StatusBar(statusBar) {}

    // The zoom panes follow the setting and the scene window's zoom.
    void UpdateZoomPanes();
    void OnZoomLevels() {}
    void OnZoomToScreen();
    void OnZoomSliderNotify(wk::NMHDR* hdr, LRESULT* result);
    // The ribbon's opacity slider: its position goes to the scene window's selection, its state
    // comes from it.
    void OnOpacitySlider();
    void OnUpdateOpacitySlider(wk::CmdUI* ui);
    // The scene window's toolbars shown or hidden (22100-22104).
    void OnSceneToolbarCommand(UINT id);
    // The bars of the other windows shown or hidden, and every bar toggle's check mark.
    void OnBarToggleCommand(UINT id);
    void OnUpdateToolbarToggle(wk::CmdUI* ui);
    wk::CommandBar* FindToolbarOfCommand(UINT id);

private:
    IMainWindowFrame& m_Frame;
    wk::StatusBar& m_StatusBar;
    // The opacity the slider was last given from the selection (-1: none yet).
    int m_nOpacityShown = -1;
};

} // namespace qc::ui
