#pragma once
// Where the main window hands its commands on, the rows it finds them by, and the keyboard filter
// that keeps typed characters in edit boxes of the command bars.

#include <functional>
#include <string>
#include <vector>

#include "platform/window/core/Wnd.h"
#include "ui/commands/CommandRegistry.h"

namespace qc::ui {

enum class CommandTarget {
    None,
    SceneArrange, // the scene window's arrange command with the id
    CanvasCut,
    CanvasCopy,
    CanvasDelete,
    Screenshot,      // the editor context's snapshot, no object
    CanvasCutting,   // the cutting-and-splitting dialog
    CutObjects,      // the editor context's cut with the id
    SplitObjects,    // the editor context's split at the cursor
    ConvertToSprite, // with the id
    ConvertToMovementPath,
    CropTools,
    CancelCropping,
    AutoCropping,
    CreateMovementMap,
    TimelineConvertToCurve,
    ConvertToText,
    ConvertObjects, // with the id
    TelemetryImport,
    MulticamPane, // the multicam pane's command handler
    ExportProject,
    ConverterExport, // posts 1013 to the converter panel unless it is busy
    ConverterMarkers,
    ConverterFormat, // with the id
    ConverterDevice, // with the id
    Close,
    Options,
    MulticamMode,  // splitting mode = id - 22452
    MulticamAngle, // angle = id - 22460
};

CommandTarget RouteCommand(UINT id);

// The commands the main window hands on, one row each naming the main window, whose run function
// calls forward with the id (`RouteCommand` gives its target). A drop-down button's own id and
// commands that the windows showing them run are rows too: taken by the main window, which does
// nothing with them.
CommandRegistry HandedOnCommands(const std::function<void(UINT)>& forward);

// Set-1 scan codes of function and other non-character keys: keys with these codes reach the
// shortcuts even from an edit box.
bool IsFunctionScanCode(unsigned scanCode);
// True when a key message must go to the focused edit box of the command bars unseen by the
// shortcuts: a space, digit or letter key whose scan code is not a function key's.
bool KeyStaysInEditBox(UINT msg, WPARAM key, LPARAM lParam, bool focusIsBarEdit);
// Whether the command bars may translate a key as a shortcut: the window has bars, the editor
// page and timeline exist, the page shows, and no text is edited in place unless the scene plays.
bool MayTranslateShortcut(bool hasBars, bool pageAndTimeline, bool pageVisible, bool scenePlays,
                          bool textEditing);

// The status-bar prompt of a string-table text: up to the first line feed, at most 255 chars.
std::string PromptPart(const std::string& text);

// The point itself when not in the list; else the nearest marked point at or before it, going
// back to the list's second point; the first point when none of those is marked.
struct MarkedPoint {
    double position = 0;
    bool marked = false;
    bool operator==(const MarkedPoint&) const = default;
};
MarkedPoint FindPrecedingMarkedPoint(const std::vector<MarkedPoint>& points,
                                     const MarkedPoint& point);

} // namespace qc::ui
