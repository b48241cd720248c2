#pragma once
// The application object of the window layer: the UI thread, its message queue, idle processing,
// modal loops, timers, capture, focus, the cursor and the keyboard state; and the interfaces a
// backend implements.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Wnd.h"

namespace gfx {
class Image;
}

namespace wk {

class Dialog;
class TaskDialog;
class FileDialog;
class ColorDialog;
class FolderDialog;
class FontDialog;
class DataObject;
class DropSource;
class Menu;
class TrayIcon;

// What changed in a window, for its native peer.
enum SyncFlags : unsigned {
    SyncGeometry = 1u << 0,
    SyncVisible = 1u << 1,
    SyncEnabled = 1u << 2,
    SyncText = 1u << 3,
    SyncState = 1u << 4, // control-specific content (items, position, check, range)
    SyncStyle = 1u << 5,
    SyncFont = 1u << 6,
    SyncFocus = 1u << 7,
    SyncDrop = 1u << 8,    // the window started or stopped taking drops
    SyncParent = 1u << 9,  // the window moved under another parent
    SyncZOrder = 1u << 10, // the window's place among its siblings, or topmost
    SyncAlpha = 1u << 11,  // a top-level window's opacity
    SyncAll = 0xFFFu,
};

// The native counterpart of one window.
class Peer {
public:
    virtual ~Peer() = default;
    virtual void Sync(unsigned what) = 0;
    virtual void Invalidate(const RECT* r) = 0;
    virtual void Update() = 0; // paint now what is invalid
    virtual void SetRedraw(bool on) = 0;
    virtual void Present() {} // a drawn window's buffer is ready to be shown
    // True when the toolkit asks for painting (the core then never sends WM_PAINT on its own).
    virtual bool NativePaint() const { return false; }
    // Controls that the toolkit lays out answer where their items are (client coordinates):
    // the item at a point (0: none, TVHT_* flags), an item's rectangle. False: not answered.
    virtual bool ItemAtPoint(POINT, std::uintptr_t* item, UINT* flags) {
        (void)item, (void)flags;
        return false;
    }
    virtual bool ItemRect(std::uintptr_t, bool textOnly, RECT* rect) {
        (void)textOnly, (void)rect;
        return false;
    }
    // A control the toolkit lays out (the ribbon): the width its content needs, laid out now if
    // it was not yet; 0 when not known.
    virtual int GetIdealWidth() { return 0; }
};

// The toolkit side. Exactly one backend is installed per application.
class Backend {
public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<Peer> CreatePeer(HWND h) = 0;
    // A message was queued (any thread): the UI thread should pump.
    virtual void Wake() = 0;
    virtual std::uint64_t NowMs() = 0;
    // The earliest timer is due at this time (UINT64_MAX: none).
    virtual void ScheduleTimers(std::uint64_t dueMs) = 0;
    // Runs a nested loop until App::IsModalDone(h); returns nothing, the dialog holds its result.
    virtual void RunModalLoop(Dialog& dialog) = 0;
    // Runs a nested loop until done() holds (checked after every event).
    virtual void RunLoopUntil(const std::function<bool()>& done) = 0;
    virtual void EndModalLoop(Dialog& dialog) = 0;
    virtual void CaptureMouse(HWND h) = 0;
    virtual void ReleaseMouse(HWND h) = 0;
    virtual void SetCursorShape(HCURSOR c) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    virtual void WarpPointer(POINT screen) = 0;
    // The colour of a screen pixel (CLR_INVALID when it cannot be read).
    virtual COLORREF ReadScreenPixel(POINT screen) = 0;
    // Whether top-level windows can be shown partly transparent (a compositing desktop).
    virtual bool SupportsWindowAlpha() { return false; }
    // The work area (the screen less the desktop's panels) of the monitor nearest to a point.
    virtual RECT GetWorkArea(POINT screen) {
        (void)screen;
        return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    // The whole area of the monitor holding a point; false when no monitor holds it.
    virtual bool GetMonitorArea(POINT screen, RECT* area) {
        (void)screen;
        *area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return true;
    }
    // Tells the desktop that a top-level window covers its monitor without frame (or no longer);
    // the layer has already placed it.
    virtual void SetFullScreen(HWND h, bool on) {
        (void)h;
        (void)on;
    }
    // The desktop's notification area: whether there is one, showing or hiding an icon there
    // (false when it could not be shown), and whether the desktop took a shown icon in.
    virtual bool TrayIconAvailable() { return false; }
    virtual bool ShowTrayIcon(TrayIcon& icon, bool show) {
        (void)icon, (void)show;
        return false;
    }
    virtual bool IsTrayIconEmbedded(const TrayIcon& icon) {
        (void)icon;
        return false;
    }
    // The desktop's icon of a file type (an extension with its dot) at a side, 32-bit with
    // alpha; false when the desktop has none.
    virtual bool GetFileTypeIcon(const std::string& extension, int side, gfx::Image& icon) {
        (void)extension, (void)side, (void)icon;
        return false;
    }
    // What a top-level window shows, as an image (false when the backend cannot read it).
    virtual bool CaptureWindow(HWND h, gfx::Image& out) {
        (void)h, (void)out;
        return false;
    }
    // Processes pending native events (not posted messages) once.
    virtual void ProcessNativeEvents() = 0;
    // The same, with the user's input dropped (a window repainted during a blocking operation
    // takes no input).
    virtual void ProcessNativeEventsWithoutInput() { ProcessNativeEvents(); }
    virtual INT_PTR RunTaskDialog(TaskDialog& dialog) = 0;
    virtual INT_PTR RunFileDialog(FileDialog& dialog) = 0;
    virtual INT_PTR RunColorDialog(ColorDialog& dialog) = 0;
    virtual INT_PTR RunFolderDialog(FolderDialog& /*dialog*/) { return IDCANCEL; }
    // The system's simple beep.
    virtual void Beep() {}
    // The native widgets take a dark look (light text on dark ground), or the light one again.
    virtual void SetDarkWidgets(bool dark) { (void)dark; }
    // The character the keyboard layout types for a virtual key at the shift level given
    // (AltGr is the third level): 1 with the character, -1 for a dead key with its spacing accent
    // ("\u00B4" for the acute), 0 when the key types none or the layout is not known.
    virtual int LayoutCharacter(UINT vk, bool shift, bool altGr, bool capsLock, char32_t& c) {
        (void)vk, (void)shift, (void)altGr, (void)capsLock;
        c = 0;
        return 0;
    }
    virtual INT_PTR RunFontDialog(FontDialog& /*dialog*/) { return IDCANCEL; }
    // Clipboard transport: format name -> bytes.
    virtual bool
    ClipboardWrite(const std::vector<std::pair<std::string, std::string>>& entries) = 0;
    virtual bool ClipboardRead(const std::string& format, std::string& bytes) = 0;
    virtual bool ClipboardHas(const std::string& format) = 0;
    // Shows a popup menu at a screen point until the user chooses (the id) or dismisses it (0).
    virtual UINT TrackPopupMenu(Menu& menu, POINT screen, HWND owner) = 0;
    // Runs a drag of data (modal until dropped or cancelled); returns DRAGDROP_S_DROP or
    // DRAGDROP_S_CANCEL.
    virtual HRESULT DoDragDrop(DataObject& data, DropSource& source, DWORD allowedEffects,
                               DWORD* effect) = 0;
};

class App : public CmdTarget {
public:
    App();
    ~App() override;
    static App* Get();

    void SetBackend(Backend* backend); // not owned
    Backend* GetBackend() const { return m_Backend; }
    bool IsUiThread() const;

    Wnd* m_pMainWnd = nullptr;
    std::string m_pszAppName = "Quillcut";

    // ---- queue ----
    BOOL Post(HWND h, UINT msg, WPARAM w, LPARAM l);
    LRESULT Send(HWND h, UINT msg, WPARAM w, LPARAM l);
    // A send from a worker thread that gives up after timeoutMs; false when no answer came (result
    // 0).
    bool SendFromWorker(HWND h, UINT msg, WPARAM w, LPARAM l, unsigned timeoutMs, LRESULT* result);
    // Calls the window procedure directly (UI thread).
    LRESULT Dispatch(HWND h, UINT msg, WPARAM w, LPARAM l);
    // Input from the backend or a test: keyboard and mouse go through PreTranslateMessage first.
    void PostInput(const MSG& msg);
    // Dispatches one queued item (sent calls, then posted and input messages, then paint, then
    // timers). paintOnly: other messages taken are dropped (filter h: that window and its
    // descendants; 0: all).
    bool PumpOne(HWND filter = 0, bool paintOnly = false);
    // Dispatches until the queue is empty; returns how many were dispatched.
    int PumpAll(HWND filter = 0, bool paintOnly = false);
    bool HasPending() const;
    // The idle pass: update-UI providers and WM_KICKIDLE to the innermost modal window. TRUE: more
    // idle wanted.
    virtual BOOL OnIdle(LONG count);
    // Runs fn in the next idle pass that finds the queue empty (UI thread); calls queued while
    // the pass runs them wait for the pass after.
    void CallWhenIdle(std::function<void()> fn);
    bool HasIdleCalls() const;
    void DispatchMessage(MSG& msg);
    virtual BOOL PreTranslateMessage(MSG* msg);
    void PostQuitMessage(int code);
    bool QuitRequested(int* code = nullptr) const;

    // A filter that sees every message before PreTranslateMessage; true consumes it (own mouse
    // loops).
    using MessageFilter = std::function<bool(MSG&)>;
    void PushMessageFilter(MessageFilter filter);
    void PopMessageFilter();

    // ---- update-UI providers (status bars, command bars) ----
    void AddCmdUIProvider(CmdUIProvider* p);
    void RemoveCmdUIProvider(CmdUIProvider* p);
    void UpdateCmdUI();

    // ---- modal loops ----
    // Sends WM_KICKIDLE to a modal dialog whose queue is empty; TRUE when it wants more idle time.
    BOOL ModalIdle(Dialog& dialog, LONG count);
    void EnterModal(Dialog* d);
    void LeaveModal(Dialog* d);
    Dialog* GetModal() const;
    // A modal loop of the toolkit's own (a message box, a chooser) runs from Enter to Leave. Like
    // a dialog's loop, its idle time runs the calls queued behind the call that opened it, until
    // `ended` says the window is closing.
    void EnterToolkitModal(std::function<bool()> ended);
    void LeaveToolkitModal();

    // ---- timers (virtual or real clock of the backend) ----
    void SetTimer(HWND h, UINT_PTR id, UINT ms);
    bool KillTimer(HWND h, UINT_PTR id);
    void KillTimers(HWND h);
    // Marks timers due at `now` as pending (coalesced) and re-arms them.
    void FireDueTimers(std::uint64_t now);
    std::uint64_t NextTimerDue() const;

    // ---- capture, focus, hover ----
    HWND SetCapture(HWND h);
    void ReleaseCapture();
    HWND GetCapture() const { return m_Capture; }
    void CaptureLost(); // the toolkit took the capture away: a release
    HWND SetFocus(HWND h);
    HWND GetFocus() const { return m_Focus; }
    void TrackLeave(HWND h, bool on);
    void MouseMovedOver(HWND h); // sends WM_MOUSELEAVE to a tracked window the mouse left

    // ---- input state ----
    void SetKeyDown(int vk, bool down);
    short KeyState(int vk) const;
    // The character the key being pressed types in the current layout and modifier state (0:
    // none); the backend records it with each key press.
    void SetKeyChar(int vk, char32_t c);
    char32_t KeyChar(int vk) const;
    POINT m_CursorPos{};
    HCURSOR m_Cursor = 0;
    int m_ShowCursorCount = 0;

    // ---- profile (the program's settings store plugs in here) ----
    using ProfileReader = std::function<bool(const std::string& section, const std::string& entry,
                                             std::string& value)>;
    using ProfileWriter = std::function<bool(const std::string& section, const std::string& entry,
                                             const std::string& value)>;
    void SetProfileStore(ProfileReader reader, ProfileWriter writer);
    // Integers as the store keeps them (a registry holds numbers, not text); without these the
    // integer calls go through the text ones.
    using ProfileIntReader =
        std::function<bool(const std::string& section, const std::string& entry, int& value)>;
    using ProfileIntWriter =
        std::function<bool(const std::string& section, const std::string& entry, int value)>;
    void SetProfileIntStore(ProfileIntReader reader, ProfileIntWriter writer);
    UINT GetProfileInt(const std::string& section, const std::string& entry, int def);
    BOOL WriteProfileInt(const std::string& section, const std::string& entry, int value);
    std::string GetProfileString(const std::string& section, const std::string& entry,
                                 const std::string& def = {});
    BOOL WriteProfileString(const std::string& section, const std::string& entry,
                            const std::string& value);

    // Destroyed-window bookkeeping (called by the registry).
    void ForgetWindow(HWND h);

private:
    void RunIdleCalls();
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
    Backend* m_Backend = nullptr;
    HWND m_Capture = 0;
    HWND m_Focus = 0;
};

App* AfxGetApp();
Wnd* AfxGetMainWnd();

// Dispatches everything queued for a window (0: every window); returns 0.
int PumpMessages(HWND h);
// Dispatches only WM_PAINT for a window; other messages so taken are dropped.
void PumpPaintMessages(HWND h);

} // namespace wk
