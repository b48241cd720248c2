/*
 * Acts out keyboard, mouse and file drop requests against the running program. RunInputRequest
 * chooses by verb and posts the messages that real input would cause, setting the program's key
 * states and cursor position to match. Held keys have to stay down until the posted messages have
 * been handled, so they are let go in an idle callback, which then also sends the reply. A "drop"
 * is delivered directly, and a "drag" goes forward one idle pass at a time.
 */
#include "ui/automation/AutomationInput.h"

#include <algorithm>
#include <memory>

#include "platform/window/core/App.h"
#include "platform/window/core/DataExchange.h"
#include "ui/automation/JsonWriter.h"

namespace qc::ui {

using wk::HWND;

namespace {

constexpr DWORD kDropKeyAlt = 0x20; // MK_ALT

// The modifier keys named among a request's words (from `first` on).
std::vector<int> ModifierKeys(const std::vector<std::string>& args, std::size_t first) {
    std::vector<int> keys;
    // Other words are skipped, so callers can pass a list that also holds file names, a button
    // name or a step count. The keys come out in the order of the words.
    for (std::size_t i = first; i < args.size(); ++i)
        if (IsModifierWord(args[i]))
            keys.push_back(args[i] == "ctrl"    ? wk::VK_CONTROL
                           : args[i] == "shift" ? wk::VK_SHIFT
                                                : wk::VK_MENU);
    return keys;
}

// The MK_* flags of held modifier keys.
WPARAM ModifierFlags(const std::vector<int>& keys) {
    WPARAM flags = 0;
    // Alt adds nothing, as mouse messages have no flag for it; DropKeyState adds it for drops.
    for (int k : keys)
        flags |= k == wk::VK_CONTROL ? wk::MK_CONTROL : k == wk::VK_SHIFT ? wk::MK_SHIFT : 0;
    return flags;
}

// The key state a drop target is handed: the MK_* flags, Alt as MK_ALT as OLE gives it.
DWORD DropKeyState(const std::vector<int>& keys) {
    DWORD state = DWORD(ModifierFlags(keys));
    for (int k : keys)
        if (k == wk::VK_MENU)
            state |= kDropKeyAlt;
    return state;
}

// The window and the client point named by a request's first three words (checked when the
// request was parsed).
std::pair<HWND, POINT> WindowPoint(const std::vector<std::string>& args) {
    // The results of the parse calls are not looked at, which relies on the words having passed
    // these ranges before.
    long long n = 0, x = 0, y = 0;
    ParseAutomationNumber(args[0], 1, UINT32_MAX, n);
    ParseAutomationNumber(args[1], -100000, 100000, x);
    ParseAutomationNumber(args[2], -100000, 100000, y);
    return {HWND(n), POINT{int(x), int(y)}};
}

// The screen position of a client point of h.
POINT ToScreen(HWND h, POINT pt) {
    wk::ClientToScreen(h, &pt);
    return pt;
}

// The set-1 scan code of a virtual key (0 when not known).
UINT ScanCode(int vk) {
    // The two tables run in parallel in keyboard row order: 'A' is at index 10 in the letters, and
    // index 10 of the codes is 0x1E.
    static const char* const kLetters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    static const UINT kLetterScan[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                       0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                       0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    if (vk >= 'A' && vk <= 'Z')
        for (int i = 0; kLetters[i]; ++i)
            if (kLetters[i] == vk)
                return kLetterScan[i];
    if (vk >= '1' && vk <= '9')
        return UINT(0x02 + vk - '1');
    if (vk == '0')
        return 0x0B;
    if (vk >= 0x70 && vk <= 0x79) // F1 to F10
        return UINT(0x3B + vk - 0x70);
    switch (vk) {
    case 0x7A: // F11
        return 0x57;
    case 0x7B: // F12
        return 0x58;
    case 0x1B: // Escape
        return 0x01;
    case 0x08: // Backspace
        return 0x0E;
    case 0x09: // Tab
        return 0x0F;
    case 0x0D: // Enter
        return 0x1C;
    case 0x20: // Space
        return 0x39;
    case wk::VK_CONTROL:
        return 0x1D;
    case wk::VK_SHIFT:
        return 0x2A;
    case wk::VK_MENU:
        return 0x38;
    // The extended keys carry the evdev codes (X11 key code - 8).
    case 0x26: // Up
        return 103;
    case 0x25: // Left
        return 105;
    case 0x27: // Right
        return 106;
    case 0x28: // Down
        return 108;
    case 0x24: // Home
        return 102;
    case 0x23: // End
        return 107;
    case 0x21: // Page Up
        return 104;
    case 0x22: // Page Down
        return 109;
    case 0x2D: // Insert
        return 110;
    case 0x2E: // Delete
        return 111;
    default:
        return 0;
    }
}

// The window with this control id: searched in the main window first, then in every other

} // namespace

// Puts the reply off until the queue is idle, so that it comes after what the request set off.
// Without an App there is no queue to wait for and the reply goes out at once.
void ReplyWhenIdle(const std::function<void(std::string)>& done, std::string reply) {
    if (wk::App* app = wk::App::Get())
        app->CallWhenIdle([done, reply = std::move(reply)] { done(reply); });
    else
        done(reply);
}

// The words of the request were checked when it was parsed, so args are indexed and converted here
// without further tests. Every branch returns after arranging its own reply, so only an unmatched
// verb gets to the last line.
void RunInputRequest(const AutomationRequest& request, HWND main,
                     std::function<void(std::string)> done) {
    wk::App* app = wk::App::Get();
    auto replyWhenIdle = [done](std::string reply) { ReplyWhenIdle(done, std::move(reply)); };
    const std::string& verb = request.verb;
    const auto& args = request.args;
    long long n = 0;
    if (verb == "key") {
        ParseAutomationNumber(args[0], 1, 254, n);
        const int vk = int(n);
        std::vector<int> modifiers;
        HWND to = 0;
        // Reads the words after the key code: "to" takes the next word as a window number, and the
        // rest are modifiers. The words "ctrl to 7" give one modifier and window 7.
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "to") {
                long long w = 0;
                ParseAutomationNumber(args[++i], 1, UINT32_MAX, w);
                to = HWND(w);
                continue;
            }
            modifiers.push_back(args[i] == "ctrl"    ? wk::VK_CONTROL
                                : args[i] == "shift" ? wk::VK_SHIFT
                                                     : wk::VK_MENU);
        }
        // A missing window is reported before any key is marked down, so the error path has no
        // keys to let go.
        if (to) {
            if (!wk::IsWindow(to))
                return replyWhenIdle(AutomationError("no window " + std::to_string(to)));
            if (wk::Wnd* w = wk::Wnd::FromHandle(to))
                w->SetFocus();
        }
        // The named window comes first, then the one with the focus, and the main window when
        // neither is usable.
        HWND target = to ? to : app ? app->GetFocus() : 0;
        if (!target || !wk::IsWindow(target))
            target = main;
        // Marked down before the messages are posted, so that a handler asking for the key state
        // finds the modifiers held.
        for (int m : modifiers)
            app->SetKeyDown(m, true);
        // The scan code goes into bits 16 and up of lParam, with the repeat count 1 in the low
        // word. Enter has scan code 0x1C, which makes 0x001C0001.
        const LPARAM scan = LPARAM(ScanCode(vk)) << 16;
        const bool alt =
            std::find(modifiers.begin(), modifiers.end(), wk::VK_MENU) != modifiers.end();
        wk::MSG m;
        m.hwnd = target, m.wParam = WPARAM(vk), m.pt = app->m_CursorPos;
        // With Alt held, Windows sends the WM_SYSKEY messages in place of the plain ones, and menu
        // keys depend on that.
        m.message = alt ? wk::WM_SYSKEYDOWN : wk::WM_KEYDOWN, m.lParam = 1 | scan;
        app->SetKeyDown(vk, true);
        app->PostInput(m);
        m.message = alt ? wk::WM_SYSKEYDOWN + 1 : wk::WM_KEYUP;
        // Bits 30 and 31 say that the key was down before and is now being released, as in a real
        // key-up message.
        m.lParam = LPARAM(1 | scan | LPARAM(0xC0000000u));
        app->PostInput(m);
        // The keys are let go once both messages have been handled.
        app->CallWhenIdle([app, vk, modifiers, done] {
            app->SetKeyDown(vk, false);
            for (int mod : modifiers)
                app->SetKeyDown(mod, false);
            done(AutomationOk());
        });
        return;
    }
    if (verb == "click") {
        const auto [h, at] = WindowPoint(args);
        if (!wk::IsWindow(h))
            return replyWhenIdle(AutomationError("no window " + args[0]));
        const long long x = at.x, y = at.y;
        // The button word is optional: with "ctrl" as the fourth word the button is "left", and
        // the word is picked up as a modifier below.
        const std::string button = args.size() >= 4 && !IsModifierWord(args[3]) ? args[3] : "left";
        const bool right = button == "right";
        const std::vector<int> modifiers = ModifierKeys(args, 3);
        const WPARAM held = ModifierFlags(modifiers);
        for (int k : modifiers)
            app->SetKeyDown(k, true);
        const POINT screen = ToScreen(h, POINT{int(x), int(y)});
        app->m_CursorPos = screen;
        wk::MSG m;
        m.hwnd = h, m.lParam = wk::MAKELPARAM(int(x), int(y)), m.pt = screen;
        // A move comes before the press, as with a real mouse, so the window can update its hover
        // state first.
        m.message = wk::WM_MOUSEMOVE, m.wParam = held;
        app->PostInput(m);
        const WPARAM flag = right ? wk::MK_RBUTTON : wk::MK_LBUTTON;
        const UINT down = right ? wk::WM_RBUTTONDOWN : wk::WM_LBUTTONDOWN;
        const int presses = button == "double" ? 2 : 1;
        // A double click is posted as down, up, double-click, up. The second press is a
        // WM_LBUTTONDBLCLK in place of another down message.
        for (int i = 0; i < presses; ++i) {
            m.message = i == 1 ? wk::WM_LBUTTONDBLCLK : down, m.wParam = flag | held;
            app->PostInput(m);
            // The up message follows its down message by number for both buttons. Its wParam
            // leaves out the button, which is no longer held at that point.
            m.message = down + 1, m.wParam = held;
            app->PostInput(m);
        }
        app->CallWhenIdle([app, modifiers, done] {
            for (int k : modifiers)
                app->SetKeyDown(k, false);
            done(AutomationOk());
        });
        return;
    }
    if (verb == "drop") {
        // A file drop as the backend delivers one: only local files are taken.
        const auto [h, at] = WindowPoint(args);
        if (!wk::IsWindow(h))
            return replyWhenIdle(AutomationError("no window " + args[0]));
        // Modifier words held over the drop; every other word names a file.
        std::vector<std::string> items;
        for (auto it = args.begin() + 3; it != args.end(); ++it)
            if (!IsModifierWord(*it))
                items.push_back(*it);
        const std::vector<std::string> paths = wk::DropPathsFromItems(items);
        // Checked before the modifiers are pressed, so this return leaves no key down.
        if (paths.empty())
            return replyWhenIdle(AutomationError("no files to drop"));
        const std::vector<int> modifiers = ModifierKeys(args, 3);
        for (int k : modifiers)
            app->SetKeyDown(k, true);
        wk::DataObject data;
        data.SetBytes(wk::CF_HDROP, wk::BuildDropFiles(paths));
        // This call is direct and not posted, so the modifiers can be let go right after it; only
        // the reply waits for the idle queue. The drop point is given in screen coordinates.
        const DWORD effect = wk::DeliverDrop(h, data, DropKeyState(modifiers), ToScreen(h, at));
        for (int k : modifiers)
            app->SetKeyDown(k, false);
        return replyWhenIdle(AutomationOk(
            [&](CJsonWriter& w) { w.Int("effect", effect).Int("files", paths.size()); }));
    }
    if (verb == "drag-drop") {
        // The press and moves as a drag does; the drag the program starts is dropped on the
        // target through DeliverDrop in place of the backend's drag loop.
        long long v[6] = {};
        // Two groups of window, x and y: indexes 0 and 3 are window numbers, the others
        // coordinates.
        for (std::size_t i = 0; i < 6; ++i)
            ParseAutomationNumber(args[i], i % 3 == 0 ? 1 : -100000,
                                  i % 3 == 0 ? UINT32_MAX : 100000, v[i]);
        const HWND from = HWND(v[0]), to = HWND(v[3]);
        // Names the source window if that one is missing, else the target.
        if (!wk::IsWindow(from) || !wk::IsWindow(to))
            return replyWhenIdle(AutomationError("no window " + args[wk::IsWindow(from) ? 3 : 0]));
        const POINT press{int(v[1]), int(v[2])};
        const POINT dropAt = ToScreen(to, POINT{int(v[4]), int(v[5])});
        // The modifiers are held for the drop only, so the press and moves start a plain drag.
        const std::vector<int> modifiers = ModifierKeys(args, 6);
        const DWORD keyState = DropKeyState(modifiers);
        // Shared, because the interceptor and the idle callback run after this function has
        // returned. It stays at none if the program starts no drag.
        auto effect = std::make_shared<DWORD>(wk::DROPEFFECT_NONE);
        // Called when the program starts its drag. The modifiers are down only around the
        // delivery. The target's effect is cut to those the source allows, where an allowed value
        // of 0 means no restriction, and an effect of none is returned as a cancelled drag.
        wk::SetDragInterceptor([app, to, dropAt, effect, modifiers,
                                keyState](wk::DataObject& data, DWORD allowed, DWORD* chosen) {
            for (int k : modifiers)
                app->SetKeyDown(k, true);
            *effect = wk::DeliverDrop(to, data, keyState, dropAt) & (allowed ? allowed : ~0u);
            for (int k : modifiers)
                app->SetKeyDown(k, false);
            *chosen = *effect;
            return *effect != wk::DROPEFFECT_NONE ? wk::DRAGDROP_S_DROP : wk::DRAGDROP_S_CANCEL;
        });
        app->m_CursorPos = ToScreen(from, press);
        wk::MSG m;
        m.hwnd = from, m.pt = app->m_CursorPos, m.lParam = wk::MAKELPARAM(press.x, press.y);
        m.message = wk::WM_MOUSEMOVE, m.wParam = 0;
        app->PostInput(m);
        m.message = wk::WM_LBUTTONDOWN, m.wParam = wk::MK_LBUTTON;
        app->SetKeyDown(wk::VK_LBUTTON, true);
        app->PostInput(m);
        // Moves well past the drag distance, then the release.
        for (int i = 1; i <= 4; ++i) {
            const POINT client{press.x + 8 * i, press.y + 8 * i};
            m.pt = ToScreen(from, client);
            m.lParam = wk::MAKELPARAM(client.x, client.y);
            m.message = wk::WM_MOUSEMOVE, m.wParam = wk::MK_LBUTTON;
            app->PostInput(m);
        }
        m.message = wk::WM_LBUTTONUP, m.wParam = 0;
        app->PostInput(m);
        // The interceptor has to go once the request is over, or it would also catch the next
        // drag, which belongs to another request or to the user.
        app->CallWhenIdle([app, effect, done] {
            app->SetKeyDown(wk::VK_LBUTTON, false);
            wk::SetDragInterceptor(nullptr);
            done(AutomationOk([&](CJsonWriter& w) { w.Int("effect", *effect); }));
        });
        return;
    }
    if (verb == "drag" || verb == "wheel") {
        ParseAutomationNumber(args[0], 1, UINT32_MAX, n);
        const HWND h = HWND(n);
        if (!wk::IsWindow(h))
            return replyWhenIdle(AutomationError("no window " + args[0]));
        long long v[4] = {};
        // A drag has two points, a wheel turn one point and the wheel distance, so v[3] stays 0
        // for the wheel.
        const std::size_t numbers = verb == "drag" ? 4 : 3;
        for (std::size_t i = 0; i < numbers; ++i)
            ParseAutomationNumber(args[i + 1], -100000, 100000, v[i]);
        long long steps = 4;
        // The condition i + 1 < args.size() makes sure that a word follows "steps". Without that
        // option a drag takes 4 moves.
        for (std::size_t i = numbers + 1; i + 1 < args.size(); ++i)
            if (args[i] == "steps")
                ParseAutomationNumber(args[i + 1], 1, 1000, steps);
        const std::vector<int> modifiers = ModifierKeys(args, numbers + 1);
        const WPARAM held = ModifierFlags(modifiers);
        for (int k : modifiers)
            app->SetKeyDown(k, true);
        // Shared ending of both verbs; it runs from an idle callback, after the posted messages
        // have been handled.
        const auto release = [app, modifiers, done] {
            for (int k : modifiers)
                app->SetKeyDown(k, false);
            done(AutomationOk());
        };
        if (verb == "wheel") {
            const POINT screen = ToScreen(h, POINT{int(v[0]), int(v[1])});
            app->m_CursorPos = screen;
            wk::MSG m;
            m.hwnd = h, m.pt = screen, m.message = wk::WM_MOUSEWHEEL;
            // The low word carries the held key flags and the high word the wheel distance.
            m.wParam = wk::MAKEWPARAM(int(held), int(v[2]));
            // WM_MOUSEWHEEL carries screen coordinates, unlike the other mouse messages here,
            // which use client coordinates.
            m.lParam = wk::MAKELPARAM(int(screen.x), int(screen.y));
            app->PostInput(m);
            app->CallWhenIdle(release);
            return;
        }
        // Press, the moves and the release; each after the previous one has been handled, to the
        // window that holds the capture then (the pressed one when none does).
        const POINT from{int(v[0]), int(v[1])}, to{int(v[2]), int(v[3])};
        const POINT pressScreen = ToScreen(h, from);
        app->m_CursorPos = pressScreen;
        wk::MSG m;
        m.hwnd = h, m.pt = pressScreen, m.lParam = wk::MAKELPARAM(int(from.x), int(from.y));
        m.message = wk::WM_MOUSEMOVE, m.wParam = held;
        app->PostInput(m);
        m.message = wk::WM_LBUTTONDOWN, m.wParam = wk::MK_LBUTTON | held;
        app->SetKeyDown(wk::VK_LBUTTON, true);
        app->PostInput(m);
        // Kept behind a shared pointer because each step has to queue the next one after this
        // function has returned. The function holds a pointer to itself, so it stays alive until
        // the last step clears it.
        auto step = std::make_shared<std::function<void(int)>>();
        *step = [app, h, from, to, steps, held, step, release](int i) {
            // Steps 1 to count are moves and step count + 1 is the release, which at keeps on the
            // end point.
            const int count = int(steps), at = std::min(i, count);
            // Multiplies before dividing, so rounding does not add up and the last move lands
            // exactly on the end. From x 10 to 31 in 4 steps gives 15, 20, 25, 31.
            const POINT client{from.x + (to.x - from.x) * at / count,
                               from.y + (to.y - from.y) * at / count};
            const POINT screen = ToScreen(h, client);
            // Asked anew at every step, since handling the press or a move may set or release the
            // capture.
            const HWND capture = wk::GetCapture();
            const HWND target = capture && wk::IsWindow(capture) ? capture : h;
            POINT local = screen;
            // The point is converted through the screen, because the window with the capture may
            // have another origin than the pressed one.
            wk::ScreenToClient(target, &local);
            app->m_CursorPos = screen;
            wk::MSG mm;
            mm.hwnd = target, mm.pt = screen,
            mm.lParam = wk::MAKELPARAM(int(local.x), int(local.y));
            const bool last = i > count;
            if (last) {
                // The button is marked up before the release message is posted, so its handler no
                // longer finds it held.
                app->SetKeyDown(wk::VK_LBUTTON, false);
                mm.message = wk::WM_LBUTTONUP, mm.wParam = held;
            } else {
                mm.message = wk::WM_MOUSEMOVE, mm.wParam = wk::MK_LBUTTON | held;
            }
            app->PostInput(mm);
            if (last) {
                app->CallWhenIdle([release, step] {
                    release();
                    *step = nullptr; // breaks the cycle
                });
                return;
            }
            // The next step waits for an idle queue, so the window handles each move by itself and
            // can repaint or start a capture in between.
            app->CallWhenIdle([step, i] { (*step)(i + 1); });
        };
        // Starts the moves only after the press has been handled, which is when a capture may
        // first be in place.
        app->CallWhenIdle([step] { (*step)(1); });
        return;
    }
    replyWhenIdle(AutomationError("unknown request"));
}

} // namespace qc::ui
