#pragma once
// Windows of the window layer: a registry of handles, message maps with the dispatch rules window
// code expects (first match wins, then the base map; reflection to the child first; commands routed
// up to the application), and update-UI. Toolkit-free: a backend (headless or wx) supplies the
// native side through wk::Backend.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/window/core/Messages.h"

namespace wk {

class CmdTarget;
class BarControl;
class CmdUI;
class ScrollBar;
class Wnd;

// One message as it travels through the maps.
struct MsgCall {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    UINT id = 0;   // command or control id
    UINT code = 0; // notification code
    NMHDR* nmhdr = nullptr;
    CmdUI* cmdUI = nullptr;
    bool probe = false; // only ask whether a handler exists
};

enum class MapKind : std::uint8_t {
    End,
    Message,          // any message by number (reflected ones: number + WM_REFLECT_BASE)
    Command,          // WM_COMMAND with a code and an id range
    UpdateUI,         // CN_UPDATE_COMMAND_UI with an id range
    Notify,           // WM_NOTIFY with a code and an id range
    ReflectCommand,   // WM_COMMAND code reflected to the control; consumes it
    ReflectCommandEx, // the same; the handler's FALSE lets the parent see it too
    ReflectNotify,
    ReflectNotifyEx,
};

using MapThunk = bool (*)(CmdTarget* self, MsgCall& call);

struct MessageMapEntry {
    UINT msg;
    UINT code;
    UINT idFirst;
    UINT idLast;
    MapKind kind;
    MapThunk thunk;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

// Anything that can receive routed commands.
class CmdTarget {
public:
    virtual ~CmdTarget() = default;

    // Looks for a handler of a command (code CN_COMMAND or a control notification code), an
    // update-UI request (CN_UPDATE_COMMAND_UI) or a notification (CN_NOTIFY) in this object's maps.
    // TRUE when handled.
    virtual BOOL OnCmdMsg(UINT id, int code, MsgCall* call);
    virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }

    // Runs the first entry of the maps (own first, then the bases) that accepts the call.
    bool DispatchToMap(MapKind kind, MsgCall& call);

protected:
    static const MessageMap* GetThisMessageMap();
};

// Update-UI request for one command id. The default applies the answers to a control window.
class CmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    Wnd* m_pOther = nullptr;          // the control that shows the command, if any
    BarControl* m_pControl = nullptr; // the command-bar control being updated, if any
    bool m_bEnableChanged = false;
    bool m_bContinueRouting = false;

    virtual ~CmdUI() = default;
    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(const std::string& text);
    virtual void Show(BOOL show = TRUE);
    void ContinueRouting() { m_bContinueRouting = true; }

    // Routes the request to target (and up its chain); disables when nothing answered and asked to.
    BOOL DoUpdate(CmdTarget* target, BOOL disableIfNoHandler);
};

// A CmdUI that records the answers, for items that are not windows (ribbon and menu entries,
// panes).
class CmdUIState : public CmdUI {
public:
    bool enabled = true;
    int checked = 0;
    bool visible = true;
    bool checkSet = false;
    bool textSet = false;
    bool visibleSet = false;
    std::string text;
    void Enable(BOOL on = TRUE) override;
    void SetCheck(int check = 1) override { checked = check, checkSet = true; }
    void SetText(const std::string& t) override { text = t, textSet = true; }
    void Show(BOOL show = TRUE) override { visible = show != FALSE, visibleSet = true; }
};

// Items with commands (status bars, command bars) that the idle pass updates.
class CmdUIProvider {
public:
    virtual ~CmdUIProvider() = default;
    virtual void UpdateCommandUI() = 0;
};

class Wnd : public CmdTarget {
public:
    Wnd();
    ~Wnd() override;
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;

    HWND m_hWnd = 0;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // ---- creation ----
    // The class name selects the default behaviour: native control classes ("Edit", "Button", ...)
    // or a drawn window (any other name).
    virtual BOOL CreateEx(DWORD exStyle, const std::string& className, const std::string& text,
                          DWORD style, const RECT& rect, Wnd* parent, UINT id,
                          void* createParams = nullptr);
    BOOL Create(const std::string& className, const std::string& text, DWORD style,
                const RECT& rect, Wnd* parent, UINT id);
    virtual BOOL DestroyWindow();
    // Attaches this object to an existing window: it receives the window's messages from now on.
    BOOL SubclassWindow(HWND h);
    BOOL SubclassDlgItem(UINT id, Wnd* parent);
    HWND UnsubclassWindow();
    // Puts this drawn window in place of an existing child (same id, rectangle, style and z-order)
    // and destroys the placeholder.
    BOOL ReplaceWindow(HWND placeholder, const std::string& className = "wkDrawn");

    static Wnd* FromHandle(HWND h); // the object of a window (a plain Wnd made on demand), or null
    static Wnd* FromHandlePermanent(HWND h); // only an attached object

    // ---- messages ----
    LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0);
    BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0);
    void SendMessageToDescendants(UINT msg, WPARAM w = 0, LPARAM l = 0, BOOL deep = TRUE);

    virtual LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l);
    virtual BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT msg, WPARAM w, LPARAM l);
    // The default processing of the message being handled.
    LRESULT Default();
    virtual BOOL OnCommand(WPARAM w, LPARAM l);
    virtual BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result);
    // A notification reaching the parent is first offered here; TRUE consumes it.
    virtual BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual void PreSubclassWindow() {}
    virtual void PostNcDestroy() {}

    // ---- geometry (client coordinates of the parent) ----
    void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
    void MoveWindow(const RECT& r, BOOL repaint = TRUE) {
        MoveWindow(r.left, r.top, r.Width(), r.Height(), repaint);
    }
    void GetWindowRect(RECT* r) const; // screen coordinates
    void GetClientRect(RECT* r) const;
    void ClientToScreen(POINT* p) const;
    void ScreenToClient(POINT* p) const;
    void ClientToScreen(RECT* r) const;
    void ScreenToClient(RECT* r) const;
    RECT GetRectInParent() const;
    // Position, size, z-order among the siblings (or topmost for top-level windows) and
    // visibility in one call, as the SWP_* flags select.
    BOOL SetWindowPos(const Wnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    HWND ChildWindowFromPoint(POINT client) const; // deepest visible child, or this window

    // ---- state ----
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const; // this and every ancestor visible
    BOOL IsIconic() const;        // a minimised top-level window
    BOOL IsZoomed() const;        // a maximised top-level window
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    int GetWindowTextLength() const { return int(GetWindowText().size()); }
    UINT GetDlgCtrlID() const;
    void SetDlgCtrlID(UINT id);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add);
    BOOL ModifyStyleEx(DWORD remove, DWORD add);
    void SetFont(const gfx::Font& font, BOOL redraw = TRUE);
    gfx::Font GetFont() const;
    std::string GetClassName() const;
    BOOL IsWindow() const;

    Wnd* GetParent() const;
    Wnd* GetOwner() const;
    // Moves this child under another parent (top of its z-order), keeping its place in client
    // coordinates. A child that had no owner keeps its old parent as owner: its notifications
    // still go there, as the platform's controls keep notifying the parent they were created
    // with. Returns the previous parent.
    Wnd* SetParent(Wnd* newParent);
    void SetOwner(Wnd* owner);
    Wnd* GetTopLevelParent() const;
    Wnd* GetDlgItem(UINT id) const;
    HWND GetDlgItemHwnd(UINT id) const;
    std::vector<HWND> GetChildren() const;
    BOOL IsChild(const Wnd* w) const;

    // ---- painting ----
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* r, BOOL erase = TRUE);
    void UpdateWindow();
    void SetRedraw(BOOL redraw = TRUE);
    // RDW_* flags: invalidate or validate (r null: the client area), with or without the
    // children, and paint now.
    BOOL RedrawWindow(const RECT* r = nullptr, const void* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void ValidateRect(const RECT* r); // the area (null: all) no longer needs painting

    // ---- timers, capture, focus ----
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
    BOOL KillTimer(UINT_PTR id);
    Wnd* SetCapture();
    Wnd* SetFocus();
    static Wnd* GetFocus();
    static Wnd* GetCapture();

    // ---- scroll bars of the window ----
    BOOL SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* minPos, int* maxPos) const;
    // Shows or hides a window scroll bar (SB_HORZ, SB_VERT or SB_BOTH); the client area changes
    // with it.
    void ShowScrollBar(int bar, BOOL show = TRUE);
    // A scroll bar control that stands for the window's own bar (none by default); when there is
    // one, EnableScrollBarCtrl enables it, else it shows or hides the window's own bar.
    virtual ScrollBar* GetScrollBarCtrl(int bar) const;
    void EnableScrollBarCtrl(int bar, BOOL enable = TRUE);

    // ---- update-UI ----
    // Routes CN_UPDATE_COMMAND_UI for every child control with an id to target (MFC's
    // UpdateDialogControls).
    void UpdateDialogControls(CmdTarget* target, BOOL disableIfNoHandler);

    // Commands: own map, then the parent chain, then the application.
    static BOOL RouteCmdMsg(Wnd* start, UINT id, int code, MsgCall* call);

protected:
    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
    BOOL ReflectChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result);

private:
    friend class App;
    const MSG* m_pCurrentMsg = nullptr;
};

// ---- free functions in the Win32 shape ----
LRESULT SendMessage(HWND h, UINT msg, WPARAM w = 0, LPARAM l = 0);
BOOL PostMessage(HWND h, UINT msg, WPARAM w = 0, LPARAM l = 0);
BOOL IsWindow(HWND h);
HWND GetParent(HWND h);
HWND GetDlgItem(HWND parent, UINT id);
UINT GetDlgCtrlID(HWND h);
BOOL DestroyWindow(HWND h);
UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapseMs);
BOOL KillTimer(HWND h, UINT_PTR id);
HWND SetCapture(HWND h);
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND h);
HWND GetFocus();
BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase);
BOOL UpdateWindow(HWND h);
BOOL EnableWindow(HWND h, BOOL enable);
BOOL IsWindowEnabled(HWND h);
BOOL ShowWindow(HWND h, int cmd);
BOOL IsIconic(HWND h);
BOOL IsZoomed(HWND h);
BOOL SetWindowText(HWND h, const std::string& text);
std::string GetWindowText(HWND h);
BOOL GetClientRect(HWND h, RECT* r);
BOOL GetWindowRect(HWND h, RECT* r);
BOOL ScreenToClient(HWND h, POINT* p);
BOOL ClientToScreen(HWND h, POINT* p);
BOOL TrackMouseEvent(HWND h, DWORD flags);
HWND SetParent(HWND child, HWND newParent);
BOOL SetWindowPos(HWND h, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Sizes the layer uses (scroll bar width, drag threshold), scaled to the DPI.
int GetSystemMetrics(int index);
void SetScreenSize(SIZE size); // the backend reports the screen
// The work area of the monitor nearest to a screen point (the whole screen without a backend), and
// that of the primary monitor.
RECT GetWorkArea(POINT screen);
RECT GetPrimaryWorkArea();
// The whole area of the monitor holding a point; the screen at 0, 0 and false when none holds it.
bool GetMonitorArea(POINT screen, RECT* area);
// A top-level window shown over its monitor without caption and frame (the desktop is told), or
// back to its frame.
void SetFullScreen(HWND h, bool on);
// Opacity of a top-level window (255 opaque). Windows keep the value; it shows only where the
// desktop composites windows (CanSetTransparent).
BOOL SetWindowAlpha(HWND h, BYTE alpha);
BYTE GetWindowAlpha(HWND h);
bool CanSetTransparent();

// Keyboard state: high bit set while down, low bit toggled. The backend updates it per event; tests
// set it.
short GetKeyState(int vk);
short GetAsyncKeyState(int vk);
// The 256 key states (high bit down, low bit toggled).
BOOL GetKeyboardState(BYTE* state);
// The character a key types with the given key states (null: the current ones): 1 and the
// character in buf, or 0 when the key types none. The character of the key being pressed comes
// from the keyboard layout (recorded by the backend); letters, digits and space are known without
// it.
int ToUnicode(UINT vk, UINT scanCode, const BYTE* keyState, wchar_t* buf, int cch, UINT flags);

// Cursor.
constexpr HCURSOR IDC_ARROW = 32512;
constexpr HCURSOR IDC_IBEAM = 32513;
constexpr HCURSOR IDC_WAIT = 32514;
constexpr HCURSOR IDC_CROSS = 32515;
constexpr HCURSOR IDC_SIZENWSE = 32642;
constexpr HCURSOR IDC_SIZENESW = 32643;
constexpr HCURSOR IDC_SIZEWE = 32644;
constexpr HCURSOR IDC_SIZENS = 32645;
constexpr HCURSOR IDC_SIZEALL = 32646;
constexpr HCURSOR IDC_NO = 32648;
constexpr HCURSOR IDC_HAND = 32649;
HCURSOR LoadCursor(HCURSOR standardId);
HCURSOR SetCursor(HCURSOR c);
HCURSOR GetCursor();
int ShowCursor(BOOL show); // returns the new display count; below 0 the cursor is hidden
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(POINT* p);
// The system's simple beep (a refused key).
void Beep();
// The colour shown at a point of the screen (0x00BBGGRR), as a screen device context's GetPixel
// gives it; CLR_INVALID (0xFFFFFFFF) outside the screen or without a display.
COLORREF GetScreenPixel(POINT screen);

// An own modal mouse loop (eyedropper, splitter drags): takes the capture and runs until the left
// button goes up, Escape is pressed or the capture is lost. Mouse moves go to onMove (client
// coordinates of h); the button-up message is passed too before the loop ends.
enum class MouseLoopEnd { ButtonUp, Escape, CaptureLost, Failed };
MouseLoopEnd RunMouseLoop(HWND h, const std::function<void(const MSG&)>& onMove);

struct DpiValue {
    int x = 96;
    int y = 96;
};
DpiValue Dpi();
void SetDpi(DpiValue dpi); // the backend sets the screen's; tests set 96 or 192

// Per-window data that controls keep (the window-long slot).
LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND h, int index);
constexpr int GWLP_USERDATA = -21;

} // namespace wk

// ---- message map macros ----
#define WK_DECLARE_MESSAGE_MAP()                                                                   \
protected:                                                                                         \
    static const ::wk::MessageMap* GetThisMessageMap();                                            \
    const ::wk::MessageMap* GetMessageMap() const override;

#define WK_BEGIN_MESSAGE_MAP(theClass, baseClass)                                                  \
    const ::wk::MessageMap* theClass::GetMessageMap() const {                                      \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const ::wk::MessageMap* theClass::GetThisMessageMap() {                                        \
        using ThisClass = theClass;                                                                \
        using TheBaseClass = baseClass;                                                            \
        static const ::wk::MessageMapEntry entries_[] = {
#define WK_END_MESSAGE_MAP()                                                                       \
    { 0, 0, 0, 0, ::wk::MapKind::End, nullptr }                                                    \
    }                                                                                              \
    ;                                                                                              \
    static const ::wk::MessageMap map_ = {&TheBaseClass::GetThisMessageMap, entries_};             \
    return &map_;                                                                                  \
    }

#define WK_MAP_ENTRY(msg, code, first, last, kind, ...)                                            \
    {(msg),                                                                                        \
     UINT(code),                                                                                   \
     UINT(first),                                                                                  \
     UINT(last),                                                                                   \
     ::wk::MapKind::kind,                                                                          \
     [](::wk::CmdTarget* t_, ::wk::MsgCall& c_) -> bool {                                          \
         auto* self_ = static_cast<ThisClass*>(t_);                                                \
         (void)self_;                                                                              \
         (void)c_;                                                                                 \
         __VA_ARGS__                                                                               \
     }},

#define WK_PT_(l)                                                                                  \
    POINT {                                                                                        \
        ::wk::GET_X_LPARAM(l), ::wk::GET_Y_LPARAM(l)                                               \
    }

#define WK_ON_MESSAGE(msg, fn)                                                                     \
    WK_MAP_ENTRY(msg, 0, 0, 0, Message, c_.result = self_->fn(c_.wParam, c_.lParam); return true;)
#define WK_ON_REGISTERED_MESSAGE(msg, fn) WK_ON_MESSAGE(msg, fn)
#define WK_ON_COMMAND(id, fn)                                                                      \
    WK_MAP_ENTRY(::wk::WM_COMMAND, 0, id, id, Command, self_->fn(); return true;)
#define WK_ON_COMMAND_RANGE(first, last, fn)                                                       \
    WK_MAP_ENTRY(::wk::WM_COMMAND, 0, first, last, Command, self_->fn(c_.id); return true;)
#define WK_ON_COMMAND_EX(id, fn)                                                                   \
    WK_MAP_ENTRY(::wk::WM_COMMAND, 0, id, id, Command, return self_->fn(c_.id) != FALSE;)
#define WK_ON_UPDATE_COMMAND_UI(id, fn)                                                            \
    WK_MAP_ENTRY(::wk::WM_COMMAND, 0, id, id, UpdateUI, self_->fn(c_.cmdUI); return true;)
#define WK_ON_UPDATE_COMMAND_UI_RANGE(first, last, fn)                                             \
    WK_MAP_ENTRY(::wk::WM_COMMAND, 0, first, last, UpdateUI, self_->fn(c_.cmdUI); return true;)
#define WK_ON_CONTROL(code, id, fn)                                                                \
    WK_MAP_ENTRY(::wk::WM_COMMAND, code, id, id, Command, self_->fn(); return true;)
#define WK_ON_CONTROL_RANGE(code, first, last, fn)                                                 \
    WK_MAP_ENTRY(::wk::WM_COMMAND, code, first, last, Command, self_->fn(c_.id); return true;)
#define WK_ON_BN_CLICKED(id, fn) WK_ON_CONTROL(::wk::BN_CLICKED, id, fn)
#define WK_ON_EN_CHANGE(id, fn) WK_ON_CONTROL(::wk::EN_CHANGE, id, fn)
#define WK_ON_EN_KILLFOCUS(id, fn) WK_ON_CONTROL(::wk::EN_KILLFOCUS, id, fn)
#define WK_ON_CBN_SELCHANGE(id, fn) WK_ON_CONTROL(::wk::CBN_SELCHANGE, id, fn)
#define WK_ON_LBN_SELCHANGE(id, fn) WK_ON_CONTROL(::wk::LBN_SELCHANGE, id, fn)
#define WK_ON_NOTIFY(code, id, fn)                                                                 \
    WK_MAP_ENTRY(::wk::WM_NOTIFY, code, id, id, Notify, self_->fn(c_.nmhdr, &c_.result);           \
                 return true;)
#define WK_ON_NOTIFY_RANGE(code, first, last, fn)                                                  \
    WK_MAP_ENTRY(::wk::WM_NOTIFY, code, first, last, Notify,                                       \
                 self_->fn(c_.id, c_.nmhdr, &c_.result);                                           \
                 return true;)
#define WK_ON_NOTIFY_REFLECT(code, fn)                                                             \
    WK_MAP_ENTRY(::wk::WM_NOTIFY, code, 0, 0, ReflectNotify, self_->fn(c_.nmhdr, &c_.result);      \
                 return true;)
#define WK_ON_NOTIFY_REFLECT_EX(code, fn)                                                          \
    WK_MAP_ENTRY(::wk::WM_NOTIFY, code, 0, 0, ReflectNotifyEx,                                     \
                 return self_->fn(c_.nmhdr, &c_.result) != FALSE;)
#define WK_ON_CONTROL_REFLECT(code, fn)                                                            \
    WK_MAP_ENTRY(::wk::WM_COMMAND, code, 0, 0, ReflectCommand, self_->fn(); return true;)
#define WK_ON_CONTROL_REFLECT_EX(code, fn)                                                         \
    WK_MAP_ENTRY(::wk::WM_COMMAND, code, 0, 0, ReflectCommandEx, return self_->fn() != FALSE;)

#define WK_ON_WM_CREATE()                                                                          \
    WK_MAP_ENTRY(::wk::WM_CREATE, 0, 0, 0, Message,                                                \
                 c_.result = self_->OnCreate(reinterpret_cast<::wk::CREATESTRUCT*>(c_.lParam));    \
                 return true;)
#define WK_ON_WM_DESTROY()                                                                         \
    WK_MAP_ENTRY(::wk::WM_DESTROY, 0, 0, 0, Message, self_->OnDestroy(); return true;)
#define WK_ON_WM_CLOSE()                                                                           \
    WK_MAP_ENTRY(::wk::WM_CLOSE, 0, 0, 0, Message, self_->OnClose(); return true;)
#define WK_ON_WM_PAINT()                                                                           \
    WK_MAP_ENTRY(::wk::WM_PAINT, 0, 0, 0, Message, self_->OnPaint(); return true;)
#define WK_ON_WM_ERASEBKGND()                                                                      \
    WK_MAP_ENTRY(::wk::WM_ERASEBKGND, 0, 0, 0, Message, c_.result = self_->OnEraseBkgnd();         \
                 return true;)
#define WK_ON_WM_SIZE()                                                                            \
    WK_MAP_ENTRY(::wk::WM_SIZE, 0, 0, 0, Message,                                                  \
                 self_->OnSize(UINT(c_.wParam), ::wk::GET_X_LPARAM(c_.lParam),                     \
                               ::wk::GET_Y_LPARAM(c_.lParam));                                     \
                 return true;)
#define WK_ON_WM_TIMER()                                                                           \
    WK_MAP_ENTRY(::wk::WM_TIMER, 0, 0, 0, Message, self_->OnTimer(UINT_PTR(c_.wParam));            \
                 return true;)
#define WK_ON_WM_MOUSE_(msg, fn)                                                                   \
    WK_MAP_ENTRY(msg, 0, 0, 0, Message, self_->fn(UINT(c_.wParam), WK_PT_(c_.lParam)); return true;)
#define WK_ON_WM_MOUSEMOVE() WK_ON_WM_MOUSE_(::wk::WM_MOUSEMOVE, OnMouseMove)
#define WK_ON_WM_LBUTTONDOWN() WK_ON_WM_MOUSE_(::wk::WM_LBUTTONDOWN, OnLButtonDown)
#define WK_ON_WM_LBUTTONUP() WK_ON_WM_MOUSE_(::wk::WM_LBUTTONUP, OnLButtonUp)
#define WK_ON_WM_LBUTTONDBLCLK() WK_ON_WM_MOUSE_(::wk::WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define WK_ON_WM_RBUTTONDOWN() WK_ON_WM_MOUSE_(::wk::WM_RBUTTONDOWN, OnRButtonDown)
#define WK_ON_WM_RBUTTONUP() WK_ON_WM_MOUSE_(::wk::WM_RBUTTONUP, OnRButtonUp)
#define WK_ON_WM_MBUTTONDOWN() WK_ON_WM_MOUSE_(::wk::WM_MBUTTONDOWN, OnMButtonDown)
#define WK_ON_WM_MBUTTONUP() WK_ON_WM_MOUSE_(::wk::WM_MBUTTONUP, OnMButtonUp)
#define WK_ON_WM_MOUSEWHEEL()                                                                      \
    WK_MAP_ENTRY(::wk::WM_MOUSEWHEEL, 0, 0, 0, Message,                                            \
                 c_.result = self_->OnMouseWheel(UINT(LOWORD(c_.wParam)),                          \
                                                 ::wk::GET_WHEEL_DELTA_WPARAM(c_.wParam),          \
                                                 WK_PT_(c_.lParam));                               \
                 return true;)
#define WK_ON_WM_MOUSELEAVE()                                                                      \
    WK_MAP_ENTRY(::wk::WM_MOUSELEAVE, 0, 0, 0, Message, self_->OnMouseLeave(); return true;)
#define WK_ON_WM_KEY_(msg, fn)                                                                     \
    WK_MAP_ENTRY(msg, 0, 0, 0, Message,                                                            \
                 self_->fn(UINT(c_.wParam), UINT(LOWORD(c_.lParam)), UINT(HIWORD(c_.lParam)));     \
                 return true;)
#define WK_ON_WM_KEYDOWN() WK_ON_WM_KEY_(::wk::WM_KEYDOWN, OnKeyDown)
#define WK_ON_WM_KEYUP() WK_ON_WM_KEY_(::wk::WM_KEYUP, OnKeyUp)
#define WK_ON_WM_CHAR() WK_ON_WM_KEY_(::wk::WM_CHAR, OnChar)
#define WK_ON_WM_SETCURSOR()                                                                       \
    WK_MAP_ENTRY(::wk::WM_SETCURSOR, 0, 0, 0, Message,                                             \
                 c_.result = self_->OnSetCursor(::wk::Wnd::FromHandle(::wk::HWND(c_.wParam)),      \
                                                UINT(LOWORD(c_.lParam)), UINT(HIWORD(c_.lParam))); \
                 return true;)
#define WK_ON_WM_CAPTURECHANGED()                                                                  \
    WK_MAP_ENTRY(::wk::WM_CAPTURECHANGED, 0, 0, 0, Message,                                        \
                 self_->OnCaptureChanged(::wk::Wnd::FromHandle(::wk::HWND(c_.lParam)));            \
                 return true;)
#define WK_ON_WM_SETFOCUS()                                                                        \
    WK_MAP_ENTRY(::wk::WM_SETFOCUS, 0, 0, 0, Message,                                              \
                 self_->OnSetFocus(::wk::Wnd::FromHandle(::wk::HWND(c_.wParam)));                  \
                 return true;)
#define WK_ON_WM_KILLFOCUS()                                                                       \
    WK_MAP_ENTRY(::wk::WM_KILLFOCUS, 0, 0, 0, Message,                                             \
                 self_->OnKillFocus(::wk::Wnd::FromHandle(::wk::HWND(c_.wParam)));                 \
                 return true;)
#define WK_ON_WM_SCROLL_(msg, fn)                                                                  \
    WK_MAP_ENTRY(msg, 0, 0, 0, Message,                                                            \
                 self_->fn(UINT(LOWORD(c_.wParam)), UINT(HIWORD(c_.wParam)),                       \
                           ::wk::Wnd::FromHandle(::wk::HWND(c_.lParam)));                          \
                 return true;)
#define WK_ON_WM_HSCROLL() WK_ON_WM_SCROLL_(::wk::WM_HSCROLL, OnHScroll)
#define WK_ON_WM_VSCROLL() WK_ON_WM_SCROLL_(::wk::WM_VSCROLL, OnVScroll)
#define WK_ON_WM_HSCROLL_REFLECT()                                                                 \
    WK_ON_WM_SCROLL_(::wk::WM_HSCROLL + ::wk::WM_REFLECT_BASE, HScroll)
#define WK_ON_WM_VSCROLL_REFLECT()                                                                 \
    WK_ON_WM_SCROLL_(::wk::WM_VSCROLL + ::wk::WM_REFLECT_BASE, VScroll)
#define WK_ON_WM_CONTEXTMENU()                                                                     \
    WK_MAP_ENTRY(                                                                                  \
        ::wk::WM_CONTEXTMENU, 0, 0, 0, Message,                                                    \
        self_->OnContextMenu(::wk::Wnd::FromHandle(::wk::HWND(c_.wParam)), WK_PT_(c_.lParam));     \
        return true;)
#define WK_ON_WM_GETDLGCODE()                                                                      \
    WK_MAP_ENTRY(::wk::WM_GETDLGCODE, 0, 0, 0, Message, c_.result = self_->OnGetDlgCode();         \
                 return true;)
#define WK_ON_WM_COPYDATA()                                                                        \
    WK_MAP_ENTRY(::wk::WM_COPYDATA, 0, 0, 0, Message,                                              \
                 c_.result =                                                                       \
                     self_->OnCopyData(::wk::Wnd::FromHandle(::wk::HWND(c_.wParam)),               \
                                       reinterpret_cast<::wk::COPYDATASTRUCT*>(c_.lParam));        \
                 return true;)
#define WK_ON_WM_DROPFILES()                                                                       \
    WK_MAP_ENTRY(                                                                                  \
        ::wk::WM_DROPFILES, 0, 0, 0, Message,                                                      \
        self_->OnDropFiles(*reinterpret_cast<const std::vector<std::string>*>(c_.wParam));         \
        return true;)
