/*
 * Stands in for the display, the clock and the user. The mouse and key methods turn calls into
 * messages, post them to the App and pump, so they are handled before the call returns. Program
 * code that opens a dialog, menu or drag comes back in through the Backend overrides, which take
 * the next prepared answer from a queue; answers must therefore be queued before the input that
 * triggers them. Task, file and folder dialogs without one are cancelled and raise m_Unanswered,
 * as do modal and nested loops that nothing ends. Time moves only in Advance.
 */
#include "platform/window/headless/Harness.h"

#include <algorithm>
#include <limits>

#include "platform/gfx/Canvas.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/WindowData.h"

namespace wk::test {

Harness::Harness() {
    RegisterControlClasses();
    // m_OwnApp is set only when no application existed, so the destructor leaves one made
    // elsewhere alive.
    if (!App::Get())
        m_OwnApp = std::make_unique<App>();
    m_App = App::Get();
    m_App->SetBackend(this);
    wk::SetDpi(DpiValue{96, 96});
    SetScreenSize(SIZE{1920, 1080});
}

Harness::~Harness() {
    // Windows go while the backend is still there.
    for (HWND h : WindowRegistry::Get().TopLevel())
        DestroyWindow(h);
    // Handles what the destroyed windows left in the queue while this backend can still serve it.
    m_App->PumpAll();
    // Another backend may have been installed since; that one stays.
    if (m_App->GetBackend() == this)
        m_App->SetBackend(nullptr);
    // As the first member declared, m_OwnApp would otherwise be destroyed last, after the answer
    // queues; here the application ends while they still exist.
    m_OwnApp.reset();
}

// Steps from one due timer to the next instead of jumping. From 100, Advance(50) fires a timer due
// at 120 with the clock at 120, then ends at 150. A timer set by a handler on the way fires too if
// it falls due by 150.
void Harness::Advance(std::uint64_t ms) {
    const std::uint64_t target = m_Now + ms;
    m_App->PumpAll();
    while (true) {
        const std::uint64_t next = m_App->NextTimerDue();
        if (next > target)
            break;
        // An overdue timer must not turn the clock back: due at 90 with the clock at 100, it fires
        // at 100.
        m_Now = std::max(m_Now, next);
        m_App->FireDueTimers(m_Now);
        m_App->PumpAll();
    }
    m_Now = target;
    m_App->PumpAll();
}

RECT Harness::GetWorkArea(POINT screen) {
    return m_HasWorkArea ? m_WorkArea : Backend::GetWorkArea(screen);
}

HWND Harness::HitTest(HWND h, POINT pt) const {
    Wnd* w = Wnd::FromHandle(h);
    return w ? w->ChildWindowFromPoint(pt) : 0;
}

// Common path of Press, Release and Move. The cursor position and the window under the pointer are
// updated before the message is posted, so handlers that ask for them see the new state.
void Harness::SendMouse(HWND target, UINT msg, POINT screen) {
    // Input to a disabled window (or one whose top level is disabled by a modal loop) goes nowhere.
    for (WindowData* d = FindWindowData(target); d; d = FindWindowData(d->parent))
        if (d->style & WS_DISABLED)
            return;
    Wnd* w = Wnd::FromHandle(target);
    if (!w)
        return;
    // The target can be a child or the capture window instead of the one the caller named, so
    // client coordinates are worked out afresh from the screen point.
    POINT client = screen;
    w->ScreenToClient(&client);
    m_App->m_CursorPos = screen;
    m_App->MouseMovedOver(target);
    // Press adds its button before calling and Release removes it, so a button-down message
    // carries its own flag and a button-up message does not.
    WPARAM keys = m_Buttons;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        keys |= MK_CONTROL;
    // As in Windows, the cursor is asked for ahead of the move, and not while the mouse is
    // captured.
    if (msg == WM_MOUSEMOVE && !m_App->GetCapture())
        SendMessage(target, WM_SETCURSOR, WPARAM(target), MAKELPARAM(int(HTCLIENT), int(msg)));
    MSG m;
    m.hwnd = target, m.message = msg, m.wParam = keys, m.lParam = MAKELPARAM(client.x, client.y),
    m.pt = screen;
    m_App->PostInput(m);
    m_App->PumpAll();
}

namespace {

POINT ToScreen(HWND h, POINT pt) {
    if (Wnd* w = Wnd::FromHandle(h))
        w->ClientToScreen(&pt);
    return pt;
}

// The capture window gets the input wherever the pointer is, as during a drag that leaves its
// window.
HWND Target(const Harness& harness, HWND h, POINT pt) {
    if (HWND capture = GetCapture())
        return capture;
    return harness.HitTest(h, pt);
}

// The double-click message counts as a left press, because DoubleClick sends it through Press in
// place of the second button-down.
WPARAM ButtonFlag(UINT msg) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return MK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return MK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return MK_MBUTTON;
    default:
        return 0;
    }
}

int ButtonKey(WPARAM flag) {
    return flag == MK_LBUTTON ? VK_LBUTTON : flag == MK_RBUTTON ? VK_RBUTTON : VK_MBUTTON;
}

} // namespace

// Flag and key state are set before sending, so handlers already find the button down. They stay
// set until Release, even if a disabled window swallows the message.
void Harness::Press(HWND h, POINT pt, UINT button) {
    const HWND target = Target(*this, h, pt);
    m_Buttons |= ButtonFlag(button);
    m_App->SetKeyDown(ButtonKey(ButtonFlag(button)), true);
    SendMouse(target, button, ToScreen(h, pt));
}

// Looks the target up anew: if the press made a window capture the mouse, that window gets the
// release as well.
void Harness::Release(HWND h, POINT pt, UINT button) {
    const HWND target = Target(*this, h, pt);
    m_Buttons &= ~ButtonFlag(button);
    m_App->SetKeyDown(ButtonKey(ButtonFlag(button)), false);
    SendMouse(target, button, ToScreen(h, pt));
}

void Harness::Move(HWND h, POINT pt) {
    SendMouse(Target(*this, h, pt), WM_MOUSEMOVE, ToScreen(h, pt));
}

void Harness::Click(HWND h, POINT pt) {
    Move(h, pt);
    Press(h, pt);
    Release(h, pt);
}

// The left button messages are down, up, double-click, up, the order Windows uses for windows that
// accept double clicks.
void Harness::DoubleClick(HWND h, POINT pt) {
    Click(h, pt);
    Press(h, pt, WM_LBUTTONDBLCLK);
    Release(h, pt);
}

void Harness::Drag(HWND h, POINT from, POINT to, int steps) {
    Move(h, from);
    Press(h, from);
    // At least one step, so that the pointer reaches the end point with a move before the button
    // is released.
    steps = std::max(1, steps);
    // Integer interpolation: from x 0 to 10 in 4 steps the moves go to 2, 5, 7 and 10. The last
    // one lands exactly on the end point.
    for (int i = 1; i <= steps; ++i)
        Move(h, POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    Release(h, to);
}

// The focus window comes first; the point picks the target only when nothing has the focus. This
// does not go through SendMouse, so the stored cursor position stays as it was.
void Harness::Wheel(HWND h, POINT pt, int delta) {
    const HWND target = m_App->GetFocus() ? m_App->GetFocus() : Target(*this, h, pt);
    const POINT screen = ToScreen(h, pt);
    MSG m;
    m.hwnd = target, m.message = WM_MOUSEWHEEL, m.wParam = MAKEWPARAM(int(m_Buttons), delta);
    // Unlike the other mouse messages, WM_MOUSEWHEEL carries screen coordinates.
    m.lParam = MAKELPARAM(screen.x, screen.y), m.pt = screen;
    m_App->PostInput(m);
    m_App->PumpAll();
}

// Modifiers change only the key state and get no messages of their own. They are released at the
// end even when there was no target.
void Harness::Key(int vk, std::initializer_list<int> modifiers, HWND h) {
    for (int mod : modifiers)
        m_App->SetKeyDown(mod, true);
    // Chosen once: the key-up goes to the same window even if the key-down moves the focus.
    const HWND target = h ? h : m_App->GetFocus();
    if (target) {
        MSG m;
        m.hwnd = target, m.message = WM_KEYDOWN, m.wParam = WPARAM(vk), m.lParam = 1;
        m_App->SetKeyDown(vk, true);
        m_App->PostInput(m);
        m_App->PumpAll();
        // Repeat count 1 with bits 30 and 31 set: the key was down before and is now being
        // released.
        m.message = WM_KEYUP, m.lParam = LPARAM(0xC0000001u);
        m_App->SetKeyDown(vk, false);
        // The key-down may have destroyed the window, for instance by closing a dialog.
        if (IsWindow(target)) {
            m_App->PostInput(m);
            m_App->PumpAll();
        }
    }
    for (int mod : modifiers)
        m_App->SetKeyDown(mod, false);
}

void Harness::Type(const std::string& text, HWND h) {
    for (char32_t c : qc::text::Utf8ToUtf32(text)) {
        // Read again for each character, so when a handler moves the focus, the rest of the text
        // follows it. Without a focus window the remaining text is dropped.
        const HWND target = h ? h : m_App->GetFocus();
        if (!target)
            return;
        MSG m;
        // One message per code point, even above U+FFFF: U+1F600 arrives as a single WM_CHAR,
        // while ImeCommit sends its two surrogates as two messages.
        m.hwnd = target, m.message = WM_CHAR, m.wParam = WPARAM(c), m.lParam = 1;
        m_App->PostInput(m);
        m_App->PumpAll();
    }
}

void Harness::ImeCommit(std::u16string_view text, HWND h) {
    // Chosen once for the whole commit, in contrast to Type, since nothing is pumped until all
    // units are queued.
    const HWND target = h ? h : m_App->GetFocus();
    if (!target)
        return;
    // The whole commit is queued at once, as an input method hands over its result.
    for (char16_t unit : text) {
        MSG m;
        m.hwnd = target, m.message = WM_IME_CHAR, m.wParam = WPARAM(unit), m.lParam = 1;
        m_App->PostInput(m);
    }
    m_App->PumpAll();
}

void Harness::AnswerTask(INT_PTR id, bool check) {
    m_TaskAnswers.push_back([id, check](TaskDialog& d) {
        d.SetVerificationResult(check);
        return id;
    });
}

// The function runs inside RunTaskDialog, after the dialog's contents have been recorded, and its
// return value is checked against the buttons.
void Harness::AnswerTask(std::function<INT_PTR(TaskDialog&)> fn) {
    m_TaskAnswers.push_back(std::move(fn));
}
void Harness::AnswerFile(std::vector<std::string> paths, int filterIndex, std::optional<bool> check,
                         std::optional<int> choice) {
    m_FileAnswers.push_back(FileAnswer{true, std::move(paths), filterIndex, check, choice});
}
void Harness::CancelFile() {
    // With ok false, RunFileDialog returns before it reads the other fields.
    m_FileAnswers.push_back(FileAnswer{false, {}, 1, std::nullopt, std::nullopt});
}
void Harness::AnswerColor(COLORREF color) {
    m_ColorAnswers.push_back(color);
}
void Harness::PlanDrop(HWND h, POINT pt, bool escape) {
    m_Drops.push_back(PlannedDrop{h, {pt}, escape});
}

// An empty path queues nothing, so the next drag takes the plan after it, or is cancelled if there
// is none.
void Harness::PlanDropPath(HWND h, std::vector<POINT> path, bool escape) {
    if (!path.empty())
        m_Drops.push_back(PlannedDrop{h, std::move(path), escape});
}

std::unique_ptr<Peer> Harness::CreatePeer(HWND) {
    return nullptr;
}

// Works in a fixed order: messages first, then idle time, then the test's responder, and the
// forced close last. The responder thus meets a dialog whose queued messages have been handled.
void Harness::RunModalLoop(Dialog& dialog) {
    LONG idle = 0;
    bool responded = false;
    while (!dialog.IsModalDone() && dialog.m_hWnd) {
        if (m_App->PumpOne()) {
            idle = 0;
            continue;
        }
        // The queue is empty: idle time for the dialog, as the modal loop gives it.
        if (idle < 1000 && m_App->ModalIdle(dialog, idle++))
            continue;
        // Idle processing may itself have ended the dialog; the responder must not run then.
        if (dialog.IsModalDone())
            break;
        // The responder runs once per loop. If it does not end the dialog, messages and idle time
        // get another turn before the forced close.
        if (!responded) {
            responded = true;
            // Looks up the exact dynamic type: a class derived from the one given to OnModal does
            // not match and falls to m_AnyModal. The entry stays registered for later dialogs.
            auto it = m_Modal.find(std::type_index(typeid(dialog)));
            if (it != m_Modal.end()) {
                it->second(dialog);
                idle = 0;
                continue;
            }
            if (m_AnyModal) {
                m_AnyModal(dialog);
                idle = 0;
                continue;
            }
        }
        if (m_App->HasPending())
            continue;
        // Closing the dialog keeps a test from hanging; the counter lets the test notice it.
        ++m_Unanswered;
        QC_LOG_ERROR("modal dialog %u has nothing that ends it: closed with IDCANCEL",
                     dialog.GetTemplateId());
        dialog.EndDialog(IDCANCEL);
    }
}

// The condition is tested again after each message and each action. An action runs only when the
// queue is empty, so the messages one causes are handled before the next starts.
void Harness::RunLoopUntil(const std::function<bool()>& done) {
    while (!done()) {
        if (m_App->PumpOne())
            continue;
        if (m_LoopActions.empty()) {
            ++m_Unanswered;
            QC_LOG_ERROR("nested loop has nothing that ends it");
            // The loop gives up although done() is still false; without this, later mouse input
            // would keep going to the capture window.
            ReleaseCapture();
            return;
        }
        // Taken off the queue before it runs, so an action that enters another nested loop does
        // not start itself again.
        auto action = std::move(m_LoopActions.front());
        m_LoopActions.pop_front();
        action();
    }
}

INT_PTR Harness::RunTaskDialog(TaskDialog& dialog) {
    ShownTask shown;
    shown.title = dialog.EffectiveTitle();
    shown.instruction = dialog.m_strMainInstruction;
    shown.content = dialog.m_strContent;
    shown.footer = dialog.m_strFooter;
    shown.verification = dialog.m_strVerificationText;
    shown.icon = dialog.m_nMainIcon;
    shown.buttons = dialog.AllButtons();
    shown.verificationChecked = dialog.IsVerificationChecked();
    if (dialog.HasInputBox()) {
        // Called before the password state and mask are read, so what it sets up is in the record.
        dialog.OnInputBoxCreated();
        shown.inputBox = true;
        shown.inputPassword = dialog.IsInputBoxPassword();
        shown.inputMask = dialog.GetInputBoxMask();
    }
    // Recorded before the answer runs, which may change the dialog.
    m_ShownTasks.push_back(shown);
    if (m_TaskAnswers.empty()) {
        ++m_Unanswered;
        QC_LOG_ERROR("task dialog \"%s\" not answered: IDCANCEL",
                     dialog.m_strMainInstruction.c_str());
        return IDCANCEL;
    }
    auto answer = std::move(m_TaskAnswers.front());
    m_TaskAnswers.pop_front();
    const INT_PTR id = answer(dialog);
    // Only a shown button, or the cancellation that Escape gives, can be the answer.
    const auto buttons = dialog.AllButtons();
    // The buttons are fetched after the answer ran, so changes it made to them count. Answering
    // IDYES to a dialog that shows only OK returns IDCANCEL and raises m_Unanswered.
    const bool known = id == IDCANCEL || std::any_of(buttons.begin(), buttons.end(),
                                                     [id](auto& b) { return b.id == id; });
    if (!known) {
        ++m_Unanswered;
        QC_LOG_ERROR("task dialog answered with %ld, which it does not show", long(id));
        return IDCANCEL;
    }
    return id;
}

INT_PTR Harness::RunFolderDialog(FolderDialog& dialog) {
    m_FolderStarts.push_back(dialog.m_strInitialFolder);
    if (m_FolderAnswers.empty()) {
        ++m_Unanswered;
        QC_LOG_ERROR("folder dialog not answered: IDCANCEL");
        return IDCANCEL;
    }
    std::string path = std::move(m_FolderAnswers.front());
    m_FolderAnswers.pop_front();
    // A planned cancellation: it uses up an answer but does not count as unanswered.
    if (path.empty())
        return IDCANCEL;
    dialog.SetResult(path);
    return IDOK;
}

INT_PTR Harness::RunFileDialog(FileDialog& dialog) {
    // Taken before ApplyCustomAnswer, so the record holds the controls as they were on opening.
    m_ShownFiles.push_back(ShownFileDialog{dialog.m_nFilterIndex, dialog.GetCustomControls()});
    if (m_FileAnswers.empty()) {
        ++m_Unanswered;
        QC_LOG_ERROR("file dialog not answered: IDCANCEL");
        return IDCANCEL;
    }
    FileAnswer a = std::move(m_FileAnswers.front());
    m_FileAnswers.pop_front();
    if (!a.ok)
        return IDCANCEL;
    // A dialog without multiple selection can return one file only: of two answered paths the
    // first is kept.
    if (a.paths.size() > 1 && !(dialog.m_dwFlags & OFN_ALLOWMULTISELECT))
        a.paths.resize(1);
    ApplyCustomAnswer(dialog, a.check, a.choice);
    dialog.SetResult(std::move(a.paths), a.filterIndex);
    return IDOK;
}

INT_PTR Harness::RunColorDialog(ColorDialog& dialog) {
    // Without an answer this counts as a plain cancel; m_Unanswered stays as it is, and the same
    // holds for fonts.
    if (m_ColorAnswers.empty())
        return IDCANCEL;
    dialog.SetCurrentColor(m_ColorAnswers.front());
    m_ColorAnswers.pop_front();
    return IDOK;
}

INT_PTR Harness::RunFontDialog(FontDialog& dialog) {
    if (m_FontAnswers.empty())
        return IDCANCEL;
    const std::optional<LOGFONTW> answer = m_FontAnswers.front();
    m_FontAnswers.pop_front();
    // An empty optional is the entry that CancelFont queues.
    if (!answer)
        return IDCANCEL;
    dialog.SetCurrentFont(*answer);
    return IDOK;
}

bool Harness::ClipboardWrite(const std::vector<std::pair<std::string, std::string>>& entries) {
    // A write replaces the whole clipboard, so formats from an earlier write are gone. If a name
    // occurs twice, the last entry wins.
    m_Clipboard.clear();
    for (const auto& [name, bytes] : entries)
        m_Clipboard[name] = bytes;
    return true;
}

bool Harness::ClipboardRead(const std::string& format, std::string& bytes) {
    auto it = m_Clipboard.find(format);
    if (it == m_Clipboard.end())
        return false;
    bytes = it->second;
    return true;
}

bool Harness::ClipboardHas(const std::string& format) {
    return m_Clipboard.count(format) > 0;
}

// Plays a whole drag within this one call: the next plan supplies the pointer's path, and source
// and target get their callbacks as if the user had moved along it. Without a plan the drag is
// cancelled.
HRESULT Harness::DoDragDrop(DataObject& data, DropSource& source, DWORD allowed, DWORD* effect) {
    *effect = DROPEFFECT_NONE;
    if (m_Drops.empty())
        return DRAGDROP_S_CANCEL;
    const PlannedDrop plan = m_Drops.front();
    m_Drops.pop_front();
    DWORD keys = MK_LBUTTON;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        keys |= MK_CONTROL;
    // The drop target the pointer is over at present, null between targets; e is the effect last
    // agreed with it.
    DropTarget* t = nullptr;
    DWORD e = DROPEFFECT_NONE;
    POINT screen{};
    for (const POINT& pt : plan.path) {
        const HWND target = HitTest(plan.h, pt);
        screen = ToScreen(plan.h, pt);
        DropTarget* over = nullptr;
        // Climbs from the window hit to the nearest ancestor registered as a drop target, so a
        // child without one passes the drag to its parent.
        for (WindowData* d = FindWindowData(target); d && !over; d = FindWindowData(d->parent))
            over = GetDropTarget(d->hwnd);
        // Moving between two children of the same registered parent gives neither DragLeave nor
        // DragEnter.
        if (over != t) {
            if (t)
                t->DragLeave();
            t = over;
            if (t) {
                e = allowed;
                t->DragEnter(&data, keys, screen, &e);
            }
        }
        if (t) {
            t->DragOver(keys, screen, &e);
            // Cuts the target's reply down to what the source permits: if copy and move (3) are
            // allowed and the target answers link (4), the result is 0, no drop.
            e &= allowed;
        } else {
            e = DROPEFFECT_NONE;
        }
        source.GiveFeedback(e);
    }
    // Escape ends the drag only if the source agrees; otherwise it goes on to the button release.
    if (plan.escape && source.QueryContinueDrag(TRUE, MK_LBUTTON) == DRAGDROP_S_CANCEL) {
        if (t)
            t->DragLeave();
        return DRAGDROP_S_CANCEL;
    }
    // The button goes up over the target.
    if (source.QueryContinueDrag(FALSE, 0) != DRAGDROP_S_DROP || !t) {
        if (t)
            t->DragLeave();
        return DRAGDROP_S_CANCEL;
    }
    // Drop takes the place of DragLeave here, so the target gets one or the other at the end. The
    // caller's effect stays DROPEFFECT_NONE until this has run.
    t->Drop(&data, 0, screen, &e);
    *effect = e;
    return DRAGDROP_S_DROP;
}

UINT Harness::TrackPopupMenu(Menu& menu, POINT, HWND) {
    // What was shown, one line per item: its text, "-" for separators, with "[x]" checked and
    // "(off)" disabled.
    std::vector<std::string> lines;
    for (const auto& item : menu.Items()) {
        if (item.flags & MF_SEPARATOR) {
            lines.push_back("-");
            continue;
        }
        std::string line = item.text;
        if (item.flags & MF_CHECKED)
            line += " [x]";
        // Either flag is enough. A checked, grayed item "Bold" becomes "Bold [x] (off)".
        if (item.flags & (MF_GRAYED | MF_DISABLED))
            line += " (off)";
        lines.push_back(line);
    }
    m_ShownMenus.push_back(lines);
    // With no answer queued the menu counts as dismissed. A queued id is returned without a check
    // against the items.
    if (m_MenuAnswers.empty())
        return 0;
    const UINT id = m_MenuAnswers.front();
    m_MenuAnswers.pop_front();
    return id;
}

COLORREF Harness::ReadScreenPixel(POINT screen) {
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    // Off the screen the result is CLR_INVALID, as with GetPixel in GDI.
    if (screen.x < 0 || screen.y < 0 || screen.x >= cx || screen.y >= cy)
        return 0xFFFFFFFFu;
    const std::vector<HWND> tops = WindowRegistry::Get().TopLevel();
    // Runs backwards so that the last created window, which lies on top, is tried first.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        WindowData* d = FindWindowData(*it);
        if (!d || !(d->style & WS_VISIBLE) || !PtInRect(&d->rect, screen))
            continue;
        const gfx::Image shot = Render(*it);
        // The image starts at the window's corner: for a window at (100, 50), screen point (110,
        // 60) is pixel (10, 10).
        const std::uint32_t argb = shot.GetPixel(screen.x - d->rect.left, screen.y - d->rect.top);
        // The image keeps red in the high byte and COLORREF in the low one: 0xFF336699 becomes
        // 0x00996633.
        return RGB(BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb));
    }
    return m_Desktop;
}

gfx::Image Harness::Render(HWND h) {
    m_App->PumpAll();
    gfx::Image out;
    WindowData* d = FindWindowData(h);
    // An empty window still gets an image of at least 1 by 1. An unknown handle gives a null
    // image, which CaptureWindow reports as failure.
    if (!d || !out.Create(std::max<LONG>(1, d->rect.Width()), std::max<LONG>(1, d->rect.Height())))
        return out;
    out.Fill(0xFF000000u | GetSysColor(COLOR_BTNFACE));
    gfx::Canvas canvas(out);
    // Held in a std::function so that it can call itself for the children. The origin is in image
    // coordinates; a child's rectangle is relative to its parent, so the offsets add up on the way
    // down.
    std::function<void(HWND, POINT)> draw = [&](HWND w, POINT origin) {
        WindowData* wd = FindWindowData(w);
        // A hidden window takes its whole subtree with it.
        if (!wd || !(wd->style & WS_VISIBLE))
            return;
        const RECT area{origin.x, origin.y, origin.x + wd->rect.Width(),
                        origin.y + wd->rect.Height()};
        canvas.SaveDC();
        // Narrows the clip already set by the parent, so a child cannot draw beyond any of its
        // ancestors.
        canvas.IntersectClipRect(area);
        // What the window painted itself takes precedence over the plain box. A window with
        // neither draws nothing of its own, but its children still appear.
        if (!wd->backBuffer.IsNull()) {
            canvas.DrawImage(origin.x, origin.y, wd->backBuffer);
        } else if (wd->isNative) {
            const bool field = wd->className == kEditClass || wd->className == kListBoxClass ||
                               wd->className == kListViewClass || wd->className == kTreeViewClass;
            canvas.FillSolidRect(area, GetSysColor(field ? COLOR_WINDOW : COLOR_BTNFACE));
            canvas.FrameRect(area, gfx::Brush::Solid(GetSysColor(COLOR_BTNSHADOW)));
            canvas.SelectFont(Wnd::FromHandle(w)->GetFont());
            canvas.SetBkMode(gfx::TRANSPARENT);
            canvas.SetTextColor(GetSysColor(COLOR_BTNTEXT));
            RECT text = area;
            InflateRect(&text, -2, -1);
            canvas.DrawText(wd->text, text,
                            gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_END_ELLIPSIS);
        }
        // Bottom of the z-order first, so the top child ends up on top.
        const std::vector<HWND> children = wd->children;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            WindowData* cd = FindWindowData(*it);
            if (cd)
                draw(*it, POINT{origin.x + cd->rect.left, origin.y + cd->rect.top});
        }
        // Undoes this window's clip and drawing settings before the next sibling is drawn.
        canvas.RestoreDC(-1);
    };
    draw(h, POINT{0, 0});
    return out;
}

LRESULT ColoursPanel::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // Here w carries a pointer to a CtlColor to fill in, not a device context as in Win32, so a
    // zero goes to the default handling.
    if (msg != WM_CTLCOLORSTATIC || w == 0)
        return Wnd::WindowProc(msg, w, l);
    auto* c = reinterpret_cast<CtlColor*>(w);
    c->text = text;
    c->background = c->brush = background;
    return 1;
}

LRESULT Recorder::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // Recorded before any further processing, so messages sent while this one is handled come
    // later in the list.
    Entry e{msg, w, l, 0, 0};
    if (msg == WM_COMMAND)
        e.code = HIWORD(w), e.id = LOWORD(w);
    if (msg == WM_NOTIFY && l) {
        // The header is read now because the pointer kept in lParam may no longer be valid once
        // the sender returns.
        const auto* hdr = reinterpret_cast<const NMHDR*>(l);
        e.code = hdr->code, e.id = UINT(hdr->idFrom);
    }
    entries.push_back(e);
    // A message with an answer set returns it at once and skips the default processing.
    if (auto it = answers.find(msg); it != answers.end())
        return it->second;
    return Wnd::WindowProc(msg, w, l);
}

std::vector<Recorder::Entry> Recorder::Of(UINT msg, std::optional<UINT> code) const {
    std::vector<Entry> out;
    // Without a code all entries of the message match; a code of 0 is a real filter and selects
    // only entries with code 0.
    for (const Entry& e : entries)
        if (e.msg == msg && (!code || e.code == *code))
            out.push_back(e);
    return out;
}

} // namespace wk::test
