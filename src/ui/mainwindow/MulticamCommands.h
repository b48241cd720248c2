#pragma once
// The main window's multicam commands: the states of the splitting modes, the camera buttons
// (captioned and pictured from the current multicam clip's cameras) and the multicam page's
// settings items, and the waveform duration slider. It is given the frame whose command bars
// hold the slider.

#include <map>

#include "model/objectbase/ModelInterfaces.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

class IMainWindowFrame;

class CMulticamCommands {
public:
    CMulticamCommands(IMainWindowFrame& frame) : m_Frame(frame) {}

    // The splitting modes, 228 and the camera buttons.
    void OnUpdateMulticamCommands(wk::CmdUI* ui);
    // The multicam page's settings items 35700..35703 in the main window's bars.
    void OnUpdateMulticamSettings(wk::CmdUI* ui);
    // The multicam page's waveform duration slider (35703) moved.
    void OnMulticamWaveDuration();
    // A camera button was chosen: it shows checked from now on.
    void SetLastCamera(int index) { m_nLastCamera = index; }

private:
    // The ribbon picture of a camera (0: none could be made), made once per camera.
    UINT CameraIcon(const ResourceRef& camera);

    IMainWindowFrame& m_Frame;
    // The multicam camera chosen last (22460 + index; -1: none yet).
    int m_nLastCamera = -1;
    struct CameraPicture {
        ResourceRef camera;
        UINT icon = 0;
    };
    static constexpr UINT kCameraIconFirst = 0xFD00, kCameraIconLast = 0xFDFF;
    std::map<const void*, CameraPicture> m_CameraIcons;
};

} // namespace qc::ui
