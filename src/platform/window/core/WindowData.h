#pragma once
// The registry's record of one window. Used by the core and the backends; window code uses Wnd
// instead.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/App.h"

namespace wk {

// Class-specific state of a native control (text lists, positions, checks).
struct ControlState {
    virtual ~ControlState() = default;
};

// The default window procedure of a window class (native controls register theirs).
using ClassProc = LRESULT (*)(HWND h, UINT msg, WPARAM w, LPARAM l);

struct WindowData {
    HWND hwnd = 0;
    Wnd* object = nullptr;          // the attached object
    std::unique_ptr<Wnd> ownObject; // made on demand when nothing is attached
    std::string className;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    HWND parent = 0;
    HWND owner = 0;
    std::vector<HWND> children; // z-order: first is the top
    RECT rect{};                // in the parent's client coordinates (screen for top-level windows)
    RECT restoreRect{};         // a maximised top-level window's rectangle before it was maximised
    gfx::Font font;
    bool hasFont = false;
    bool destroying = false;
    ClassProc proc = nullptr;
    bool isNative = false;
    // A native class that the layer draws (a static taking clicks or holding children, a control
    // whose object paints it): the backend gives it a drawn peer, the class keeps its behaviour.
    bool drawnPeer = false;
    std::unique_ptr<ControlState> control;
    std::unique_ptr<Peer> peer;
    bool needsPaint = false;
    RECT invalid{};
    int redrawOff = 0;
    SCROLLINFO scroll[2]{};
    LONG_PTR userData = 0;
    BYTE alpha = 255; // a top-level window's opacity
    bool trackLeave = false;
    // The first half of a WM_IME_CHAR surrogate pair, waiting for its second.
    char16_t imeHighSurrogate = 0;
    gfx::Image backBuffer; // a drawn window's last painted client area
    // The native peer asks whether the last message ran its default processing (then it lets the
    // toolkit handle the event).
    bool defaultRan = false;
    // True while the backend dispatches an event that the toolkit itself will act on when it is let
    // through (then default processing emulates nothing).
    bool inNativeEvent = false;
};

class WindowRegistry {
public:
    static WindowRegistry& Get();
    WindowData* Find(HWND h);
    WindowData* Create();
    std::unique_ptr<WindowData> Remove(HWND h);
    std::vector<HWND> TopLevel();
    std::mutex& Mutex() { return m_Mutex; }

    static void RegisterClassProc(const std::string& className, ClassProc proc, bool native);
    static ClassProc FindClassProc(const std::string& className, bool* native = nullptr);

private:
    std::mutex m_Mutex;
};

// Shorthand for the backends and controls.
WindowData* FindWindowData(HWND h);
// Tells the peer of a window what changed (no-op without a peer).
void SyncPeer(HWND h, unsigned what);
// Gives a native window a drawn peer (its class keeps its behaviour; the layer paints it).
void UseDrawnPeer(HWND h);
// Where a control's notifications go: its owner when it has one (a child moved under another
// parent keeps notifying the old one), else its parent.
HWND NotifyTargetOf(HWND control);
// Sends a WM_COMMAND notification from a control to its parent.
void NotifyParentCommand(HWND control, UINT code);
// Sends a WM_NOTIFY from a control to its parent; returns the result.
LRESULT NotifyParent(HWND control, NMHDR& hdr);

} // namespace wk
