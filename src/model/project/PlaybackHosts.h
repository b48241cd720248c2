#pragma once
// The windows a build for playback or export works with, as the model sees them: the scene
// window's canvas, its player and the timeline's selection, and the converter window. The windows
// implement these; a build without a window is given none.

#include <utility>

#include "platform/win/WinTypes.h"

namespace qc::project {

class CProject;
class CScene;

// The canvas window of the scene window.
class IPlaybackCanvas {
public:
    virtual ~IPlaybackCanvas() = default;
    virtual double GetZoom() const = 0;
    virtual SIZE GetClientSize() const = 0;
    // The horizontal and vertical scroll positions, and the canvas offsets inside the window.
    virtual POINT GetScrollPosition() const = 0;
    virtual POINT GetCanvasOffset() const { return {0, 0}; }
    // 0 editing, 1 playback in another window, 2 playback in this window.
    virtual void SetPaintMode(int mode) = 0;
    virtual void Repaint() {}
};

// The converter window that exports a built project.
class IConverterWindow {
public:
    virtual ~IConverterWindow() = default;
    // scene null: the whole project.
    virtual void OpenExport(CProject& project, CScene* scene) = 0;
};

// The timeline's selected area in frames, relative to the opened object.
class ITimelineSelection {
public:
    virtual ~ITimelineSelection() = default;
    virtual std::pair<int, int> GetSelectedArea() const = 0;
};

// What the scene window hands to a build.
struct PlaybackViewContext {
    IPlaybackCanvas* canvas = nullptr;
    IConverterWindow* converter = nullptr;
    ITimelineSelection* timeline = nullptr;
};

} // namespace qc::project
