#pragma once
// The headless backend and the test harness over it. No display: windows live in memory, time is
// virtual, input is synthetic, and modal dialogs, task dialogs and common dialogs are answered by
// responders.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/Menu.h"

namespace wk::test {

class Harness : public Backend {
public:
    // Makes the application object when there is none, and installs itself as its backend.
    Harness();
    ~Harness() override;
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    App& GetApp() { return *m_App; }

    // ---- time ----
    std::uint64_t Now() const { return m_Now; }
    // Moves the virtual clock forward, firing due timers in time order and pumping after each.
    void Advance(std::uint64_t ms);
    int Pump() { return m_App->PumpAll(); }

    // ---- input (points in client coordinates of h; the window under the point, or the capture,
    // gets it) ----
    void Press(HWND h, POINT pt, UINT button = WM_LBUTTONDOWN);
    void Release(HWND h, POINT pt, UINT button = WM_LBUTTONUP);
    void Move(HWND h, POINT pt);
    void Click(HWND h, POINT pt);
    void DoubleClick(HWND h, POINT pt);
    void Drag(HWND h, POINT from, POINT to, int steps = 4);
    void Wheel(HWND h, POINT pt, int delta);
    // A key press and release on the focus window (or h), with modifier keys held meanwhile.
    void Key(int vk, std::initializer_list<int> modifiers = {}, HWND h = 0);
    void SetKeyState(int vk, bool down) { m_App->SetKeyDown(vk, down); }
    // Typed characters (UTF-8) as WM_CHAR to the focus window (or h); "\b" is Backspace.
    void Type(const std::string& text, HWND h = 0);
    // Text an input method commits: a WM_IME_CHAR per UTF-16 unit to the focus window (or h).
    void ImeCommit(std::u16string_view text, HWND h = 0);
    void SetDpi(int dpi) { wk::SetDpi(DpiValue{dpi, dpi}); }
    // Which window a point (client coordinates of h) hits.
    HWND HitTest(HWND h, POINT pt) const;

    // ---- responders ----
    template <class T> void OnModal(std::function<void(T&)> fn) {
        m_Modal[std::type_index(typeid(T))] = [fn](Dialog& d) { fn(static_cast<T&>(d)); };
    }
    // Any modal dialog without a responder of its own type.
    void OnAnyModal(std::function<void(Dialog&)> fn) { m_AnyModal = std::move(fn); }
    // The next task dialog returns this id (and reports the check box so).
    void AnswerTask(INT_PTR id, bool check = false);
    void AnswerTask(std::function<INT_PTR(TaskDialog&)> fn);
    // The next file dialog ends with OK on these paths and file type; check and choice, when
    // given, are the states of its first check box and first choice list at that moment.
    void AnswerFile(std::vector<std::string> paths, int filterIndex = 1,
                    std::optional<bool> check = std::nullopt,
                    std::optional<int> choice = std::nullopt);
    // The file dialogs run so far as the user saw them when they opened (file type and custom
    // controls).
    struct ShownFileDialog {
        int filterIndex = 0;
        std::vector<FileDialog::CustomControl> controls;
    };
    const std::vector<ShownFileDialog>& ShownFileDialogs() const { return m_ShownFiles; }
    void CancelFile();
    void AnswerColor(COLORREF color);
    // The folder picker's next answer (empty: cancelled); the folders it was opened with are kept.
    void AnswerFolder(const std::string& path) { m_FolderAnswers.push_back(path); }
    const std::vector<std::string>& FolderDialogStarts() const { return m_FolderStarts; }
    // How often the system beep sounded.
    int BeepCount() const { return m_nBeeps; }
    // The next font dialog returns this font (OK), or is cancelled.
    void AnswerFont(const LOGFONTW& font) { m_FontAnswers.push_back(font); }
    void CancelFont() { m_FontAnswers.push_back(std::nullopt); }
    // Actions run, one at a time, whenever a nested loop (own mouse loop) has nothing left to do.
    void DuringLoop(std::function<void()> action) { m_LoopActions.push_back(std::move(action)); }
    // The next popup menu returns this id (0: dismissed).
    void AnswerMenu(UINT id) { m_MenuAnswers.push_back(id); }
    const std::vector<std::vector<std::string>>& ShownMenus() const { return m_ShownMenus; }
    // A drag started by the program ends over this window (client point), or is cancelled by
    // Escape.
    void PlanDrop(HWND h, POINT pt, bool escape = false);
    // The same, with the pointer passing over each point (client coordinates of h) before the
    // last, where the drag ends; the held Shift and Ctrl keys go with every step.
    void PlanDropPath(HWND h, std::vector<POINT> path, bool escape = false);

    struct ShownTask {
        std::string title, instruction, content, footer, verification;
        int icon = 0;
        std::vector<TaskDialog::ButtonInfo> buttons;
        bool verificationChecked = false;
        // The input box: shown, and whether it masks its text (with this character).
        bool inputBox = false;
        bool inputPassword = false;
        char inputMask = 0;
    };
    const std::vector<ShownTask>& ShownTasks() const { return m_ShownTasks; }
    int Unanswered() const { return m_Unanswered; }

    // ---- pictures ----
    // Pumps, then composes a window and its children into an image: drawn windows as painted,
    // native controls as plain boxes with their text.
    gfx::Image Render(HWND h);

    // ---- Backend ----
    std::unique_ptr<Peer> CreatePeer(HWND h) override;
    void Wake() override {}
    std::uint64_t NowMs() override { return m_Now; }
    void ScheduleTimers(std::uint64_t) override {}
    void RunModalLoop(Dialog& dialog) override;
    void RunLoopUntil(const std::function<bool()>& done) override;
    void EndModalLoop(Dialog&) override {}
    void CaptureMouse(HWND) override {}
    void ReleaseMouse(HWND) override {}
    void SetCursorShape(HCURSOR) override {}
    void SetCursorVisible(bool) override {}
    void WarpPointer(POINT) override {}
    // The screen shows the visible top-level windows (the last created on top) over the desktop
    // colour.
    COLORREF ReadScreenPixel(POINT screen) override;
    void SetDesktopColor(COLORREF c) { m_Desktop = c; }
    // A compositing desktop (window opacity shows) or not; not by default.
    bool SupportsWindowAlpha() override { return m_Compositor; }
    void SetCompositor(bool on) { m_Compositor = on; }
    // The work area of every point (the screen when none was set).
    RECT GetWorkArea(POINT screen) override;
    void SetWorkArea(const RECT& area) { m_WorkArea = area, m_HasWorkArea = true; }
    // Every file type has the same plain grey icon.
    bool GetFileTypeIcon(const std::string& extension, int side, gfx::Image& icon) override {
        if (extension.size() < 2 || side <= 0 || !icon.Create(side, side))
            return false;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                icon.SetPixel(x, y, 0xFF808080u);
        return true;
    }
    // A window's picture is what Render draws.
    bool CaptureWindow(HWND h, gfx::Image& out) override {
        out = Render(h);
        return !out.IsNull();
    }
    void ProcessNativeEvents() override {}
    INT_PTR RunTaskDialog(TaskDialog& dialog) override;
    INT_PTR RunFileDialog(FileDialog& dialog) override;
    INT_PTR RunColorDialog(ColorDialog& dialog) override;
    INT_PTR RunFolderDialog(FolderDialog& dialog) override;
    void Beep() override { ++m_nBeeps; }
    INT_PTR RunFontDialog(FontDialog& dialog) override;
    bool ClipboardWrite(const std::vector<std::pair<std::string, std::string>>& entries) override;
    bool ClipboardRead(const std::string& format, std::string& bytes) override;
    bool ClipboardHas(const std::string& format) override;
    HRESULT DoDragDrop(DataObject& data, DropSource& source, DWORD allowed, DWORD* effect) override;
    UINT TrackPopupMenu(Menu& menu, POINT screen, HWND owner) override;

private:
    void SendMouse(HWND target, UINT msg, POINT screen);
    std::unique_ptr<App> m_OwnApp;
    App* m_App = nullptr;
    std::uint64_t m_Now = 0;
    COLORREF m_Desktop = RGB(0, 0, 0);
    bool m_Compositor = false;
    RECT m_WorkArea{};
    bool m_HasWorkArea = false;
    WPARAM m_Buttons = 0;
    std::map<std::type_index, std::function<void(Dialog&)>> m_Modal;
    std::function<void(Dialog&)> m_AnyModal;
    std::deque<std::function<INT_PTR(TaskDialog&)>> m_TaskAnswers;
    struct FileAnswer {
        bool ok;
        std::vector<std::string> paths;
        int filterIndex;
        std::optional<bool> check;
        std::optional<int> choice;
    };
    std::vector<ShownFileDialog> m_ShownFiles;
    std::deque<FileAnswer> m_FileAnswers;
    std::deque<COLORREF> m_ColorAnswers;
    std::deque<std::string> m_FolderAnswers;
    std::vector<std::string> m_FolderStarts;
    int m_nBeeps = 0;
    std::deque<std::optional<LOGFONTW>> m_FontAnswers;
    std::deque<UINT> m_MenuAnswers;
    std::deque<std::function<void()>> m_LoopActions;
    std::vector<std::vector<std::string>> m_ShownMenus;
    std::vector<ShownTask> m_ShownTasks;
    std::map<std::string, std::string> m_Clipboard;
    struct PlannedDrop {
        HWND h;
        std::vector<POINT> path;
        bool escape;
    };
    std::deque<PlannedDrop> m_Drops;
    int m_Unanswered = 0;
};

// A window that records every message it receives, then lets default processing follow.
class Recorder : public Wnd {
public:
    struct Entry {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
        UINT code; // WM_COMMAND: notification code; WM_NOTIFY: NMHDR code
        UINT id;   // WM_COMMAND / WM_NOTIFY: control id
    };
    std::vector<Entry> entries;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    // Entries of one message (and, when given, one code).
    std::vector<Entry> Of(UINT msg, std::optional<UINT> code = std::nullopt) const;
    int Count(UINT msg, std::optional<UINT> code = std::nullopt) const {
        return int(Of(msg, code).size());
    }
    // The answer the recorder gives to a message; 0 unless set.
    std::map<UINT, LRESULT> answers;
};

// A parent that gives its statics the colours of a look (WM_CTLCOLORSTATIC), as themed pages do.
class ColoursPanel : public Wnd {
public:
    COLORREF text = 0;
    COLORREF background = 0xF0F0F0;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
};

} // namespace wk::test
