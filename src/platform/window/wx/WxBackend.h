#pragma once
// The wxWidgets backend of the window layer. This header is toolkit-free: the program's main and
// the tests start the backend through it; everything wx stays in this folder's sources.

#include <string>
#include <vector>

#include "platform/window/core/App.h"

namespace wk::wxb {

// Starts wx on the X11 display (when the program has not started it already), installs an assert
// handler that logs the assertion and ends the run, and installs the backend on the application
// object (made when there is none). False, with a log line, when there is no display.
bool Initialize();
// Destroys the remaining windows and stops wx.
void Shutdown();
// Runs the program's loop until PostQuitMessage; returns its code.
int RunMainLoop();
// Processes pending native events, posted messages and idle time once (tests, pumps).
void ProcessPending();
// Writes what a top-level window shows on the screen as PNG.
bool CaptureWindowPng(HWND h, const std::string& path);
// Hands files to the toolkit's drop target of a window as a drag from another program ends there
// (client point of the window); false when the window takes no drops.
bool DropFilesOnPeer(HWND h, POINT client, const std::vector<std::string>& paths);
// For tests of window code, which sees no toolkit: an arrow of an up-down control's widget pressed
// as the user presses it (false without such a widget), and the text an edit's or a label's widget
// shows.
bool PressSpinArrow(HWND upDown, bool up);
std::string WidgetText(HWND h);
// Characters typed into a widget through its key events, the caret of a text widget (-1: none),
// and a wheel turn over a widget (delta 120 a notch) as the toolkit reports them.
bool TypeIntoWidget(HWND h, const std::u32string& chars);
int WidgetCaret(HWND h);
bool WheelOnWidget(HWND h, int delta);
// Where the toolkit put a window's widget on the screen, and whether it is a text entry (false
// when the window has no widget).
bool WidgetScreenRect(HWND h, RECT* screen, bool* isTextEntry = nullptr);
// The toolkit id given to a command id: ids up to 0xFFFF are kept by the layer and mapped to
// automatic ids of the toolkit, which refuses ids from 0x7FFF up.
int ToolkitId(UINT commandId);
// The toolkit's widget of a window (a wxWindow), for the optional libraries that put a toolkit
// control inside a window of the layer (the web browser); null without one.
void* NativeWindow(HWND h);
UINT CommandIdFromToolkit(int toolkitId); // 0 when unknown

} // namespace wk::wxb
