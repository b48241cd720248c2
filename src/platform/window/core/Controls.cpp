/*
 * Implements the built-in controls: one window procedure per control class, the user-action
 * functions in namespace user, and the wrapper classes that programs call. A control's data lives
 * in a state object hung on its WindowData, and code that changes something visible there usually
 * follows with SyncPeer so the widget behind the window shows it. Messages and wrapper calls
 * change that state, largely without telling the parent, while the user functions change it as a
 * person's action would and then notify the parent. Input that arrives during a native toolkit
 * event is mostly left to the toolkit, and the same input from elsewhere is emulated here. A
 * parent's handler may change or destroy the control, so several paths look the state up again
 * after notifying.
 */
#include "platform/window/core/Controls.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/win/Log.h"
#include "platform/win/MulDiv.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/ListHitTest.h"
#include "platform/window/core/MaskEngine.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/PaintCanvas.h"

namespace wk {

// Takes the messages a control procedure does not finish itself. Some procedures call it first and
// then add to its effect, such as the masked edit's caret keys and the status bar's text.
LRESULT GenericDefWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l);

namespace {

// Creates the state on first use and returns the same object from then on. The cast is unchecked,
// so a window must be asked for one state type only, the one belonging to its class; asking for
// another type would not replace the object but misread it. The pointer passed in must not be
// null.
template <class T> T& EnsureState(WindowData* d) {
    if (!d->control)
        d->control = std::make_unique<T>();
    return static_cast<T&>(*d->control);
}

// True when the toolkit acts on the event itself (a real click on a GTK widget): nothing to
// emulate.
bool ToolkitActs(WindowData* d) {
    return d->inNativeEvent;
}

// The masked style bits hold one number, not a set of flags, so the types are compared for
// equality.
bool IsAutoCheck(DWORD style) {
    const DWORD type = style & BS_TYPEMASK;
    return type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
}

// Changes the text without sending WM_SETTEXT and without telling the parent. It applies neither
// the length limit nor the mask, so callers do those checks first and send the notifications they
// need afterwards.
void SetTextQuiet(WindowData* d, const std::string& text) {
    d->text = text;
    SyncPeer(d->hwnd, SyncText);
}

// The face of a control the layer draws: the background its parent answers for the colour message,
// then the text in the parent's text colour.
void PaintDrawnText(HWND h, UINT ctlColorMsg, UINT format, bool frame, bool pushed) {
    WindowData* d = FindWindowData(h);
    Wnd* wnd = Wnd::FromHandle(h);
    PaintCanvas dc(wnd);
    RECT r;
    wnd->GetClientRect(&r);
    // The defaults are filled in before the parent is asked, so a parent that ignores the message
    // leaves a plain button face. The parent gets a pointer to this structure in WPARAM and
    // answers by changing it in place.
    CtlColor colors;
    colors.text = GetSysColor(COLOR_BTNTEXT);
    colors.background = colors.brush = GetSysColor(COLOR_BTNFACE);
    if (const HWND to = NotifyTargetOf(h))
        SendMessage(to, ctlColorMsg, reinterpret_cast<WPARAM>(&colors), LPARAM(h));
    // A parent that asks for transparency keeps whatever is already on the canvas behind the text.
    if (!colors.transparent)
        dc.FillSolidRect(r, colors.brush);
    // The raised look has the light edge at the top left and the dark one at the bottom right; the
    // pushed look turns the light round by using shadow first and highlight second.
    if (frame)
        dc.Draw3dRect(r, GetSysColor(pushed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT),
                      GetSysColor(pushed ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW));
    // Without this the text would fill its own background and cover the brush colour just painted.
    dc.SetBkMode(gfx::TRANSPARENT);
    // A disabled control is grey whatever text colour the parent answered.
    dc.SetTextColor((d->style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : colors.text);
    dc.DrawText(d->text, r, format);
}

// ---- Static ----
LRESULT StaticProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    // The click is reported and the message still goes on to the default handling below. Without
    // SS_NOTIFY a static stays silent.
    if (msg == WM_LBUTTONUP && (d->style & SS_NOTIFY) && !ToolkitActs(d))
        NotifyParentCommand(h, STN_CLICKED);
    // Only a static that the layer draws itself is painted here; one with a toolkit widget falls
    // through to the default.
    if (msg == WM_PAINT && d->drawnPeer) {
        const DWORD align = d->style & SS_TYPEMASK;
        // Alignment is a value within the type field, so anything that is neither centre nor
        // right, including the picture types, is drawn from the left.
        UINT format = align == SS_CENTER  ? gfx::DT_CENTER
                      : align == SS_RIGHT ? gfx::DT_RIGHT
                                          : gfx::DT_LEFT;
        format |= gfx::DT_WORDBREAK;
        // Vertical centring works on a single line only, so word wrapping has to be taken out
        // again. SS_CENTER with SS_CENTERIMAGE ends as centre, single line and vertical centre,
        // with no word break.
        if (d->style & SS_CENTERIMAGE)
            format = (format & ~gfx::DT_WORDBREAK) | gfx::DT_SINGLELINE | gfx::DT_VCENTER;
        if (d->style & SS_ENDELLIPSIS)
            format |= gfx::DT_END_ELLIPSIS;
        if (d->style & SS_NOPREFIX)
            format |= gfx::DT_NOPREFIX;
        PaintDrawnText(h, WM_CTLCOLORSTATIC, format, false, false);
        return 0;
    }
    return GenericDefWindowProc(h, msg, w, l);
}

// ---- Edit ----
// A text the user changed: shown, caret placed, the parent told (EN_UPDATE, EN_CHANGE).
void ApplyUserEdit(HWND h, WindowData* d, EditState& s, std::string text, int caret) {
    // The caret is a byte offset and is held within the new text, so callers may pass a position
    // computed from the old one.
    caret = std::clamp(caret, 0, int(text.size()));
    const bool changed = text != d->text;
    if (changed)
        SetTextQuiet(d, text);
    // A user's edit leaves no selection. The state is synced after the text, so that the widget
    // already holds the text the caret refers to.
    s.selStart = s.selEnd = caret;
    SyncPeer(h, SyncState);
    // An edit that changes nothing, such as an empty replacement at the caret, may move the caret
    // but neither marks the text as modified nor bothers the parent.
    if (!changed)
        return;
    // The flag is set before the parent hears, so its handler already reads the edit as modified.
    // Nothing after the notifications touches the state, since a handler may destroy the window.
    s.modified = true;
    NotifyParentCommand(h, EN_UPDATE);
    NotifyParentCommand(h, EN_CHANGE);
}

// A masked edit's window as its engine sees it: what the engine shows reaches the widget and the
// parent (EN_UPDATE, EN_CHANGE) as a user's change does.
class EditMaskHost : public MaskEngine::Host {
public:
    // Only the handle is kept and the window is looked up in each call, so an engine that outlives
    // its window reads empty text and its changes go nowhere instead of reaching freed data.
    explicit EditMaskHost(HWND h) : m_h(h) {}
    std::string GetText() const override {
        const WindowData* d = FindWindowData(m_h);
        return d ? d->text : std::string();
    }
    void ShowText(const std::string& text) override {
        WindowData* d = FindWindowData(m_h);
        // Showing the text that is already there sends no notifications, so the engine can repeat
        // itself without the parent hearing false changes.
        if (!d || text == d->text)
            return;
        EditState& s = EnsureState<EditState>(d);
        // The selection is left alone here; the engine places it separately through SetSel.
        SetTextQuiet(d, text);
        s.modified = true;
        SyncPeer(m_h, SyncText | SyncState);
        NotifyParentCommand(m_h, EN_UPDATE);
        NotifyParentCommand(m_h, EN_CHANGE);
    }
    // A window without edit state reports an empty selection at the start.
    void GetSel(int& start, int& end) const override {
        const auto* s = GetControlState<EditState>(m_h);
        start = s ? s->selStart : 0;
        end = s ? s->selEnd : 0;
    }
    void SetSel(int start, int end) override {
        WindowData* d = FindWindowData(m_h);
        if (!d)
            return;
        EditState& s = EnsureState<EditState>(d);
        const int n = int(d->text.size());
        // The end is held at or after the start rather than swapped with it: SetSel(5, 2) on ten
        // characters gives an empty selection at 5, where EM_SETSEL would give 2 to 5. An end of
        // -1 likewise collapses to the start.
        s.selStart = std::clamp(start, 0, n);
        s.selEnd = std::clamp(end, s.selStart, n);
        SyncPeer(m_h, SyncState);
    }
    bool IsEditable() const override {
        const WindowData* d = FindWindowData(m_h);
        return d && !(d->style & ES_READONLY);
    }

private:
    HWND m_h;
};

// An edit counts as masked only while its mask is not empty. The engine object stays alive after
// the mask is removed, so testing the pointer alone would keep plain text going through it.
MaskEngine* EngineOf(const EditState& s) {
    return s.mask.empty() ? nullptr : s.engine.get();
}

// The keys after which a masked edit lets its engine correct the caret, once the default handling
// has moved it.
bool IsCaretKey(WPARAM vk) {
    return vk == WPARAM(VK_HOME) || vk == WPARAM(VK_END) || vk == WPARAM(VK_LEFT) ||
           vk == WPARAM(VK_RIGHT) || vk == WPARAM(VK_UP) || vk == WPARAM(VK_DOWN);
}

// Typing, Backspace and Delete in a plain edit without a toolkit widget (tests).
void PlainKey(HWND h, WindowData* d, EditState& s, int key, std::uint32_t c) {
    // The key is VK_BACK, VK_DELETE, or 0 for a typed character given in c. All positions are byte
    // offsets into UTF-8 text.
    std::string text = d->text;
    const int n = int(text.size());
    int a = std::clamp(s.selStart, 0, n), b = std::clamp(s.selEnd, 0, n);
    auto isContinuation = [&](int i) {
        // Bytes of the form 10xxxxxx continue a character begun earlier, so a caret must not stop
        // in front of one.
        return (static_cast<unsigned char>(text[size_t(i)]) & 0xC0) == 0x80;
    };
    // With no selection, Backspace and Delete first select the one character beside the caret and
    // then remove it like any selection. With the caret at 2 behind a two-byte letter, Backspace
    // steps to 1, sees a continuation byte, steps on to 0, and so removes both bytes. An existing
    // selection skips this and is removed as it stands.
    if (a == b && key == VK_BACK) {
        if (a == 0)
            return;
        do
            --a;
        while (a > 0 && isContinuation(a));
    } else if (a == b && key == VK_DELETE) {
        if (b == n)
            return;
        do
            ++b;
        while (b < n && isContinuation(b));
    }
    std::string typed;
    if (key == 0)
        typed = qc::text::Utf32ToUtf8(std::u32string(1, char32_t(c)));
    // The bytes from a up to b are replaced by the typed character, or by nothing for the two
    // deleting keys.
    std::string out = text.substr(0, size_t(a)) + typed + text.substr(size_t(b));
    // The limit counts bytes of the whole resulting text, and 0 means there is none.
    if (s.limit > 0 && int(out.size()) > s.limit)
        return; // full: the platform refuses the character
    ApplyUserEdit(h, d, s, out, a + int(typed.size()));
}

// Handles a plain edit and a masked one. A masked edit gives characters, keys and clipboard
// commands to its engine, which writes back through EditMaskHost; a plain edit uses the toolkit's
// widget during native events and PlainKey otherwise.
LRESULT EditProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    EditState& s = EnsureState<EditState>(d);
    switch (msg) {
    case WM_CHAR: {
        const bool masked = EngineOf(s) != nullptr;
        // A plain edit lets the widget type during a native event. A masked one goes on even then,
        // because the engine has to judge each character before it shows.
        if (ToolkitActs(d) && !masked)
            return GenericDefWindowProc(h, msg, w, l); // the widget types it
        d->defaultRan = false; // done here: the toolkit must not type it too
        if (d->style & ES_READONLY)
            return 0;
        const std::uint32_t c = std::uint32_t(w);
        // Backspace arrives as character 8 and is the one control character acted on. The others
        // below 32, such as Tab (9) and Enter (13), are swallowed so they never enter the text.
        const int key = c == 8 ? VK_BACK : 0;
        if (key == 0 && c < 32)
            return 0;
        if (masked) {
            // The engine gets the raw character, so it sees Backspace as 8 and not as VK_BACK.
            EngineOf(s)->OnChar(c);
        } else {
            PlainKey(h, d, s, key, c);
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (MaskEngine* engine = EngineOf(s)) {
            const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
            // The engine has the first word on a key. If it takes the key, clearing defaultRan
            // keeps the toolkit from acting on it as well.
            if (engine->OnKeyDown(int(w), shift, ctrl)) {
                d->defaultRan = false;
                return 0;
            }
            // The default moves the caret first and the engine corrects it afterwards; the other
            // way round the engine would work from the old position. The default's result is kept
            // to be returned.
            const LRESULT r = GenericDefWindowProc(h, msg, w, l);
            if (IsCaretKey(w))
                engine->AfterCaretKey(int(w), shift);
            return r;
        }
        // Only Delete is emulated from a key press here. Backspace and text come in through
        // WM_CHAR.
        if (w == WPARAM(VK_DELETE) && !ToolkitActs(d)) {
            d->defaultRan = false;
            // In a read-only edit the key is still consumed, just without effect.
            if (!(d->style & ES_READONLY))
                PlainKey(h, d, s, VK_DELETE, 0);
            return 0;
        }
        return GenericDefWindowProc(h, msg, w, l);
    case WM_COPY:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
        // While masking is active, clipboard and undo commands go to the engine, which knows the
        // fixed characters of the mask. A plain edit, or a masked one whose masking is off, uses
        // the default.
        if (MaskEngine* engine = EngineOf(s); engine && engine->IsMaskingActive()) {
            if (msg == WM_COPY)
                engine->Copy();
            else if (msg == WM_CUT)
                engine->Cut();
            else if (msg == WM_PASTE)
                engine->Paste();
            else if (msg == WM_CLEAR)
                engine->Clear();
            else
                engine->Undo();
            return TRUE;
        }
        return GenericDefWindowProc(h, msg, w, l);
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(l);
        // A null pointer sets an empty text.
        std::string t = text ? text : "";
        // Text from the program is cut to the limit, whereas PlainKey refuses a character that
        // would pass it.
        if (s.limit > 0 && int(t.size()) > s.limit)
            t.resize(size_t(s.limit));
        SetTextQuiet(d, t);
        // Text set by the program puts the caret at the start and counts as unmodified. The parent
        // gets EN_CHANGE but not EN_UPDATE, which is sent for the user's changes.
        s.selStart = s.selEnd = 0;
        s.modified = false;
        NotifyParentCommand(h, EN_CHANGE);
        return TRUE;
    }
    case EM_SETSEL: {
        const int n = int(d->text.size());
        // Takes the two ends in either order. On ten characters, (0, -1) selects 0 to 10, (7, 3)
        // selects 3 to 7, and (-1, anything) puts an empty selection at 10.
        int a = int(w), b = int(l);
        if (a < 0)
            a = b = n; // -1 removes the selection, caret at the end
        // A negative or too large end means the end of the text. This is done before the two are
        // ordered, so -1 is not mistaken for the smaller one.
        if (b < 0 || b > n)
            b = n;
        s.selStart = std::clamp(std::min(a, b), 0, n);
        s.selEnd = std::clamp(std::max(a, b), 0, n);
        SyncPeer(h, SyncState);
        return 0;
    }
    case EM_GETSEL:
        if (w)
            *reinterpret_cast<int*>(w) = s.selStart;
        if (l)
            *reinterpret_cast<int*>(l) = s.selEnd;
        // The packed result holds 16 bits for each position, so longer texts must be read through
        // the two optional pointers.
        return MAKELONG(WORD(s.selStart), WORD(s.selEnd));
    case EM_LIMITTEXT:
        // The text already present is not shortened; the limit counts from the next change on.
        s.limit = int(w);
        return 0;
    case EM_SETREADONLY:
        // The style bit is the single record of read-only, and the character and Delete handling
        // read it from there.
        if (w)
            d->style |= ES_READONLY;
        else
            d->style &= ~ES_READONLY;
        SyncPeer(h, SyncStyle);
        return TRUE;
    case WM_SETFOCUS:
        // The engine hears of the focus before the parent does, so a parent's handler finds the
        // selection the engine has chosen.
        if (MaskEngine* engine = EngineOf(s))
            engine->OnSetFocus();
        NotifyParentCommand(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        NotifyParentCommand(h, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        if (!ToolkitActs(d)) {
            // What a press does in an edit: focus, then the caret at the pressed character.
            SetFocus(h);
            // A window without a wrapper object gets the focus only. The press collapses the
            // selection to one position; selecting by dragging is not emulated.
            if (Edit* e = static_cast<Edit*>(Wnd::FromHandle(h))) {
                const int at = e->CharFromPos(POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
                s.selStart = s.selEnd = at;
                SyncPeer(h, SyncState);
            }
        }
        return 0;
    case WM_GETDLGCODE:
        // Tells a dialog to leave characters and arrow keys to the edit instead of using them for
        // navigation.
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
    default:
        return GenericDefWindowProc(h, msg, w, l);
    }
}

// ---- Button ----
bool IsOwnerDrawn(const WindowData* d) {
    // BS_OWNERDRAW is one value of the type field and shares bits with other types, so it must be
    // compared whole and not tested as a flag.
    return (d->style & BS_TYPEMASK) == BS_OWNERDRAW;
}

// Repaints only on a real change. Pointer moves call this again and again while the button is
// held, so an unconditional repaint would redraw on each move.
void SetPushed(HWND h, ButtonState& s, bool pushed) {
    if (s.pushed == pushed)
        return;
    s.pushed = pushed;
    InvalidateRect(h, nullptr, FALSE);
}

// An owner-drawn button: a drawn window that asks its parent to draw it and behaves as a push
// button under the pointer (pressed while held inside, clicked when released inside).
LRESULT OwnerDrawnButtonProc(HWND h, WindowData* d, ButtonState& s, UINT msg, WPARAM w, LPARAM l) {
    // The mouse capture doubles as the mark that a press began on this button: moves and releases
    // without it are ignored, so letting go over a button that was pressed elsewhere does not
    // click it.
    switch (msg) {
    case WM_PAINT: {
        Wnd* wnd = Wnd::FromHandle(h);
        // The canvas has to live until the parent has answered WM_DRAWITEM, because the structure
        // only points to it.
        PaintCanvas dc(wnd);
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = d->id;
        dis.itemAction = ODA_DRAWENTIRE;
        // The state bits are gathered at paint time from the pushed flag, the style and the
        // current focus, so the parent draws from these and needs no record of its own.
        dis.itemState = (s.pushed ? ODS_SELECTED : 0u) |
                        (d->style & WS_DISABLED ? ODS_DISABLED : 0u) |
                        (GetFocus() == h ? ODS_FOCUS : 0u);
        dis.hwndItem = h;
        dis.pCanvas = &dc;
        wnd->GetClientRect(&dis.rcItem);
        // Without anyone to notify, nothing is drawn.
        if (const HWND to = NotifyTargetOf(h))
            SendMessage(to, WM_DRAWITEM, WPARAM(d->id), reinterpret_cast<LPARAM>(&dis));
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A disabled button swallows the press without taking focus or capture, so the later
        // release finds no capture and does nothing.
        if (d->style & WS_DISABLED)
            return 0;
        SetFocus(h);
        // With the capture, moves and the release arrive even when the pointer has left the
        // button.
        SetCapture(h);
        SetPushed(h, s, true);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == h) {
            RECT client;
            GetClientRect(h, &client);
            // Dragging out releases the look and dragging back in restores it, with the button
            // held all along.
            SetPushed(h, s, PtInRect(&client, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}));
        }
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() != h)
            return 0;
        // Whether the pointer is inside is read before ReleaseCapture, since WM_CAPTURECHANGED
        // clears the pushed flag. The click comes last because the parent's handler may destroy
        // the button.
        const bool inside = s.pushed;
        ReleaseCapture();
        SetPushed(h, s, false);
        if (inside)
            user::Click(h);
        return 0;
    }
    // Losing the capture to something else ends the press without a click.
    case WM_CAPTURECHANGED:
        SetPushed(h, s, false);
        return 0;
    default:
        return GenericDefWindowProc(h, msg, w, l);
    }
}

LRESULT ButtonProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    ButtonState& s = EnsureState<ButtonState>(d);
    // The check messages, BM_CLICK and key presses skip the owner-drawn path, so an owner-drawn
    // button answers them through the shared switch below like any other.
    if (IsOwnerDrawn(d) && msg != BM_GETCHECK && msg != BM_SETCHECK && msg != BM_CLICK &&
        msg != WM_KEYDOWN)
        return OwnerDrawnButtonProc(h, d, s, msg, w, l);
    if (d->drawnPeer) {
        // A button whose object paints it: pressed and clicked under the pointer as an
        // owner-drawn one; a plain face when the object lets the painting through.
        if (msg == WM_PAINT) {
            PaintDrawnText(h, WM_CTLCOLORBTN, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE,
                           true, s.pushed);
            return 0;
        }
        // Only painting and the pointer are handled as for an owner-drawn button. Checks, clicks
        // sent by message and keys carry on to the switch below.
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_MOUSEMOVE ||
            msg == WM_LBUTTONUP || msg == WM_CAPTURECHANGED)
            return OwnerDrawnButtonProc(h, d, s, msg, w, l);
    }
    switch (msg) {
    case BM_GETCHECK:
        return LRESULT(s.check);
    case BM_SETCHECK:
        // Setting the check from outside does not send BN_CLICKED, and an unchanged value does not
        // disturb the widget.
        if (s.check != UINT(w)) {
            s.check = UINT(w);
            SyncPeer(h, SyncState);
        }
        return 0;
    case BM_CLICK:
        user::Click(h);
        return 0;
    case WM_LBUTTONUP:
        // A button with a toolkit widget needs no press tracking here: an emulated release alone
        // is a click.
        if (!ToolkitActs(d) && !(d->style & WS_DISABLED))
            user::Click(h);
        return 0;
    case WM_KEYDOWN:
        // A disabled button is not filtered here but in user::Click, which does nothing for it.
        if (!ToolkitActs(d) && w == WPARAM(VK_SPACE))
            user::Click(h);
        return 0;
    default:
        return GenericDefWindowProc(h, msg, w, l);
    }
}

// ---- ComboBox and ListBox share their list ----
LRESULT ListProc(HWND h, UINT msg, WPARAM w, LPARAM l, bool combo) {
    // Each pair of messages shares one body, and the check at the top of each case rejects the
    // other family's message. LB_ADDSTRING sent to a combo box thus leaves the switch and ends in
    // the default handling.
    WindowData* d = FindWindowData(h);
    ListState& s = EnsureState<ListState>(d);
    // The count is taken before the message acts, so adding to three items returns 3, which is the
    // index of the new one.
    const int n = int(s.items.size());
    auto changed = [&] { SyncPeer(h, SyncState); };
    switch (msg) {
    case CB_ADDSTRING:
    case LB_ADDSTRING: {
        if (msg != (combo ? CB_ADDSTRING : LB_ADDSTRING))
            break;
        // Texts and item data are parallel lists and must grow and shrink together. A null text is
        // stored as an empty one.
        s.items.emplace_back(l ? reinterpret_cast<const char*>(l) : "");
        s.data.push_back(0);
        changed();
        return n;
    }
    case CB_GETCOUNT:
    case LB_GETCOUNT:
        if (msg != (combo ? CB_GETCOUNT : LB_GETCOUNT))
            break;
        return n;
    case CB_GETCURSEL:
    case LB_GETCURSEL:
        if (msg != (combo ? CB_GETCURSEL : LB_GETCURSEL))
            break;
        return s.cursel;
    case CB_SETCURSEL:
    case LB_SETCURSEL: {
        if (msg != (combo ? CB_SETCURSEL : LB_SETCURSEL))
            break;
        // An index of -1 clears the selection. Any other index outside the list also clears it and
        // answers CB_ERR. Selecting by message does not notify the parent; user::Select does.
        const int index = int(w);
        if (index < -1 || index >= n) {
            s.cursel = -1;
            if (combo)
                SetTextQuiet(d, "");
            changed();
            return CB_ERR;
        }
        s.cursel = index;
        // A combo box shows its selected item as its own text, so the two are changed together. A
        // list box has no such text.
        if (combo)
            SetTextQuiet(d, index >= 0 ? s.items[size_t(index)] : "");
        changed();
        return index;
    }
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
        if (msg != (combo ? CB_RESETCONTENT : LB_RESETCONTENT))
            break;
        // Both parallel lists are emptied and the selection dropped in one go, so no index is left
        // pointing at a removed item.
        s.items.clear(), s.data.clear(), s.cursel = -1;
        if (combo)
            SetTextQuiet(d, "");
        changed();
        return 0;
    default:
        break;
    }
    if (combo && msg == WM_SETTEXT) {
        // The edit part of a combo box changes without a notification.
        const char* text = reinterpret_cast<const char*>(l);
        SetTextQuiet(d, text ? text : "");
        return TRUE;
    }
    // Only a combo box reports focus changes, and the default handling still follows.
    if (msg == WM_KILLFOCUS && combo)
        NotifyParentCommand(h, CBN_KILLFOCUS);
    if (msg == WM_SETFOCUS && combo)
        NotifyParentCommand(h, CBN_SETFOCUS);
    return GenericDefWindowProc(h, msg, w, l);
}

LRESULT ComboProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    return ListProc(h, msg, w, l, true);
}
LRESULT ListBoxProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    return ListProc(h, msg, w, l, false);
}

// Input the toolkit does not act on itself (the automation's, a headless run's) does what a list
// control does with it: a press focuses the list and selects the row under the pointer (with Ctrl
// it flips that row alone), the release, the double click and the right release tell the parent
// with the row, and a key tells the parent before the arrows, Home and End move the selection.
LRESULT ListViewProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    // Makes sure the state exists before any of the paths below read it.
    EnsureState<ListCtrlState>(d);
    // A disabled list takes no emulated input, and during a native event the toolkit has already
    // acted.
    if (ToolkitActs(d) || (d->style & WS_DISABLED))
        return GenericDefWindowProc(h, msg, w, l);
    const auto rowAt = [h, l] {
        return ListItemAtPoint(h, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
    };
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        SetFocus(h);
        const int row = rowAt();
        // The state is fetched after SetFocus, since a handler that runs on the focus change may
        // alter the list.
        auto* s = GetControlState<ListCtrlState>(h);
        if (!s || row < 0)
            return 0;
        const bool selected = (s->items[std::size_t(row)].state & LVIS_SELECTED) != 0;
        // Ctrl with the left button flips the one row. A plain left press selects the row alone. A
        // right press on a row that is already selected changes nothing, so a menu can act on the
        // whole selection.
        if (msg == WM_LBUTTONDOWN && (w & MK_CONTROL))
            user::SetRowSelected(h, row, !selected);
        else if (msg == WM_LBUTTONDOWN || !selected)
            user::Select(h, row);
        return 0;
    }
    case WM_LBUTTONUP: {
        // The row is worked out anew at the release and may be negative when the pointer is off
        // the rows; the parent is told all the same.
        NMLISTVIEW nm;
        nm.hdr.code = NM_CLICK;
        nm.iItem = rowAt();
        NotifyParent(h, nm.hdr);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        user::Activate(h, rowAt());
        return 0;
    case WM_RBUTTONUP:
        user::ListRightClick(h, rowAt());
        return 0;
    case WM_KEYDOWN: {
        const int vk = int(w);
        // The parent hears of each key, including those that move nothing.
        user::ListKeyDown(h, vk);
        auto* s = GetControlState<ListCtrlState>(h); // the parent may have changed the list
        const int count = s ? int(s->items.size()) : 0;
        if (count == 0 || (vk != VK_UP && vk != VK_DOWN && vk != VK_HOME && vk != VK_END))
            return 0;
        // The step starts from the focused row, or from the first selected one when no row has the
        // focus.
        int focused = -1;
        for (int i = 0; i < count && focused < 0; ++i)
            if (s->items[std::size_t(i)].state & LVIS_FOCUSED)
                focused = i;
        for (int i = 0; i < count && focused < 0; ++i)
            if (s->items[std::size_t(i)].state & LVIS_SELECTED)
                focused = i;
        // With five rows and the focus on row 4, Down gives 5, held back to 4. With neither focus
        // nor selection both arrows start at row 0.
        const int next = vk == VK_HOME  ? 0
                         : vk == VK_END ? count - 1
                         : focused < 0  ? 0
                                       : std::clamp(focused + (vk == VK_UP ? -1 : 1), 0, count - 1);
        // Selecting the row that is already the only selected and focused one changes no state, so
        // a key at the end of the list sends no LVN_ITEMCHANGED.
        user::Select(h, next);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    default:
        return GenericDefWindowProc(h, msg, w, l);
    }
}

// Both are defined further down, where this unnamed namespace is opened again, and the tree's
// procedure needs them before that.
HTREEITEM TreeItemAtPoint(HWND h, POINT pt, UINT* flags);
std::vector<std::pair<HTREEITEM, int>> ShownTreeRows(const TreeState& s);

// The item a click at a point is on: its picture or its text (0 elsewhere), as the toolkit tells.
HTREEITEM ClickedTreeItem(HWND h, LPARAM l) {
    // A hit on the indent or to the right of the text still names an item, but it does not count
    // as clicked and gives 0.
    UINT where = TVHT_NOWHERE;
    const HTREEITEM item = TreeItemAtPoint(h, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}, &where);
    return (where & TVHT_ONITEM) ? item : 0;
}

// The shown item a step away from the selected one (the first when none is selected).
HTREEITEM TreeItemBeside(const TreeState& s, int step) {
    // Works on the rows as shown, so a step passes over the children of collapsed items.
    const auto rows = ShownTreeRows(s);
    if (rows.empty())
        return 0;
    const auto at = std::find_if(rows.begin(), rows.end(),
                                 [&](const auto& row) { return row.first == s.selected; });
    // This also covers a selected item hidden inside a collapsed one: the step then starts again
    // from the top.
    if (at == rows.end())
        return rows.front().first;
    // At either end the result is the selected item itself, which the caller recognises and does
    // not select again. With three rows and the last selected, a step of 1 gives 3, held to 2.
    const long index = std::clamp(long(at - rows.begin()) + step, 0L, long(rows.size()) - 1);
    return rows[std::size_t(index)].first;
}

// Input the toolkit does not act on itself (the automation's, a headless run's) does what a
// tree does with it: a press focuses and selects the item under the pointer, the release, the
// double click and the right release tell the parent with the item clicked, and a key tells the
// parent before the arrows move the selection.
LRESULT TreeViewProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    TreeState& s = EnsureState<TreeState>(d);
    if (ToolkitActs(d) || (d->style & WS_DISABLED))
        return GenericDefWindowProc(h, msg, w, l);
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        SetFocus(h);
        const HTREEITEM item = ClickedTreeItem(h, l);
        // Only the left button selects. A right press moves the focus and leaves the item to the
        // report sent on release. Pressing the selected item again sends no second TVN_SELCHANGED.
        if (msg == WM_LBUTTONDOWN && item && item != s.selected)
            user::SelectTreeItem(h, item);
        return 0;
    }
    case WM_LBUTTONUP:
        user::ClickTree(h, ClickedTreeItem(h, l), NM_CLICK);
        return 0;
    case WM_LBUTTONDBLCLK:
        user::ClickTree(h, ClickedTreeItem(h, l), NM_DBLCLK);
        return 0;
    case WM_RBUTTONUP:
        user::ClickTree(h, ClickedTreeItem(h, l), NM_RCLICK);
        return 0;
    case WM_KEYDOWN: {
        const int vk = int(w);
        user::TreeKeyDown(h, vk);
        // An arrow key moves from whatever selection the parent's key handler has left behind.
        auto* now = GetControlState<TreeState>(h); // the parent may have changed the tree
        if (!now || (vk != VK_UP && vk != VK_DOWN))
            return 0;
        if (const HTREEITEM next = TreeItemBeside(*now, vk == VK_UP ? -1 : 1);
            next && next != now->selected)
            user::SelectTreeItem(h, next);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    default:
        return GenericDefWindowProc(h, msg, w, l);
    }
}

// An emulated click opens the link through user::ClickLink, which also checks whether it is
// disabled. A link the layer draws is painted like a static, on one line and in the colours its
// parent gives.
LRESULT HyperLinkProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    EnsureState<HyperLinkState>(d);
    if (msg == WM_LBUTTONUP && !ToolkitActs(d)) {
        user::ClickLink(h);
        return 0;
    }
    if (msg == WM_PAINT && d->drawnPeer) {
        PaintDrawnText(h, WM_CTLCOLORSTATIC, gfx::DT_LEFT | gfx::DT_SINGLELINE, false, false);
        return 0;
    }
    return GenericDefWindowProc(h, msg, w, l);
}

// Writes the position as a decimal number into the buddy. It does nothing unless the up-down has
// UDS_SETBUDDYINT and a buddy.
void SetBuddyText(RangeState& s, HWND spin) {
    WindowData* d = FindWindowData(spin);
    if (!d || !(d->style & UDS_SETBUDDYINT) || !s.buddy)
        return;
    SetWindowText(s.buddy, std::to_string(s.pos));
}

// ---- Up-down ----
LRESULT UpDownProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    RangeState& s = EnsureState<RangeState>(d);
    switch (msg) {
    case UDM_SETRANGE32:
        // The range may be given backwards, with lo above hi, which makes user::Spin count the
        // other way. The position is not adjusted here.
        s.lo = int(w), s.hi = int(l);
        SyncPeer(h, SyncState);
        return 0;
    case UDM_GETRANGE32:
        if (w)
            *reinterpret_cast<int*>(w) = s.lo;
        if (l)
            *reinterpret_cast<int*>(l) = s.hi;
        return 0;
    case UDM_SETPOS32: {
        const int old = s.pos;
        // The bounds are put in order first because std::clamp needs them so. With a range of 10
        // to 0, asking for 15 gives 10.
        s.pos = std::clamp(int(l), std::min(s.lo, s.hi), std::max(s.lo, s.hi));
        SyncPeer(h, SyncState);
        // The buddy is written even when the position stays the same, which replaces a number
        // typed there that was out of range.
        SetBuddyText(s, h);
        return old;
    }
    case UDM_GETPOS32:
        return s.pos;
    case UDM_GETBUDDY:
        return LRESULT(s.buddy);
    case UDM_SETBUDDY: {
        // The old buddy is returned. The new one's text is not written until the position is next
        // set or spun.
        const HWND old = s.buddy;
        s.buddy = HWND(w);
        // Aligned up-down controls sit inside the buddy's right (or left) edge, the buddy giving up
        // the room.
        if ((d->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) && s.buddy) {
            if (WindowData* b = FindWindowData(s.buddy)) {
                // 16 pixels at 96 dpi, so 24 at 144 dpi.
                const int width = 16 * Dpi().x / 96;
                RECT br = b->rect;
                // The up-down starts from the buddy's rectangle and so takes over its top and
                // bottom. A buddy from 100 to 200 at 96 dpi with right alignment shrinks to 100 to
                // 184, and the up-down gets 184 to 200.
                RECT sr = br;
                if (d->style & UDS_ALIGNRIGHT) {
                    sr.left = br.right - width;
                    br.right -= width;
                } else {
                    sr.right = br.left + width;
                    br.left += width;
                }
                Wnd::FromHandle(s.buddy)->MoveWindow(br);
                Wnd::FromHandle(h)->MoveWindow(sr);
            }
        }
        return LRESULT(old);
    }
    default:
        return GenericDefWindowProc(h, msg, w, l);
    }
}

// ---- Trackbar ----
LRESULT TrackBarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    RangeState& s = EnsureState<RangeState>(d);
    switch (msg) {
    case TBM_SETRANGE:
        // Both bounds travel in one value as signed 16-bit halves. The cast to short brings back
        // negative ones: 0xFFFB becomes -5.
        s.lo = short(LOWORD(std::uint64_t(l))), s.hi = short(HIWORD(std::uint64_t(l)));
        // If hi is below lo the upper bound becomes lo, which keeps std::clamp valid and puts the
        // position at lo.
        s.pos = std::clamp(s.pos, s.lo, std::max(s.lo, s.hi));
        SyncPeer(h, SyncState);
        return 0;
    case TBM_SETRANGEMIN:
        // A new minimum can only push the position up and a new maximum only pull it down, so
        // setting one bound leaves a position that still fits alone.
        s.lo = int(l);
        s.pos = std::max(s.pos, s.lo);
        SyncPeer(h, SyncState);
        return 0;
    case TBM_SETRANGEMAX:
        s.hi = int(l);
        s.pos = std::min(s.pos, s.hi);
        SyncPeer(h, SyncState);
        return 0;
    case TBM_GETRANGEMIN:
        return s.lo;
    case TBM_GETRANGEMAX:
        return s.hi;
    case TBM_SETPOS:
        // The position is corrected silently; only user::Scroll tells the parent.
        s.pos = std::clamp(int(l), s.lo, std::max(s.lo, s.hi));
        SyncPeer(h, SyncState);
        return 0;
    case TBM_GETPOS:
        return s.pos;
    default:
        return GenericDefWindowProc(h, msg, w, l);
    }
}

// ---- Progress ----
LRESULT ProgressProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    RangeState& s = EnsureState<RangeState>(d);
    switch (msg) {
    case PBM_SETRANGE32:
        // The position stays as it is until the next PBM_SETPOS, which holds it within the new
        // range.
        s.lo = int(w), s.hi = int(l);
        SyncPeer(h, SyncState);
        return 0;
    case PBM_SETPOS: {
        const int old = s.pos;
        // A range whose hi lies below lo collapses to lo, as for the trackbar.
        s.pos = std::clamp(int(w), s.lo, std::max(s.lo, s.hi));
        SyncPeer(h, SyncState);
        return old;
    }
    case PBM_GETPOS:
        return s.pos;
    default:
        return GenericDefWindowProc(h, msg, w, l);
    }
}

// ---- Scroll bar ----
LRESULT ScrollBarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    RangeState& s = EnsureState<RangeState>(d);
    // The last position is the one that still shows a full page. With a range of 0 to 99 and a
    // page of 10 it is 99 - 9 = 90; a page of 0 allows 99; a page larger than the range leaves
    // only lo.
    auto clampPos = [&] {
        const int maxPos = std::max(s.lo, s.hi - std::max(0, int(s.page) - 1));
        s.pos = std::clamp(s.pos, s.lo, maxPos);
    };
    switch (msg) {
    case SBM_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const SCROLLINFO*>(l);
        if (!info)
            return 0;
        // The mask says which fields count, and the others keep their stored values. The position
        // is checked once all of them are in, since a new range or page can make even the old
        // position too large.
        if (info->fMask & SIF_RANGE)
            s.lo = info->nMin, s.hi = info->nMax;
        if (info->fMask & SIF_PAGE)
            s.page = info->nPage;
        if (info->fMask & SIF_POS)
            s.pos = info->nPos;
        clampPos();
        SyncPeer(h, SyncState);
        // Returns the position actually kept, which may differ from the one asked for.
        return s.pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(l);
        if (!info)
            return FALSE;
        if (info->fMask & SIF_RANGE)
            info->nMin = s.lo, info->nMax = s.hi;
        if (info->fMask & SIF_PAGE)
            info->nPage = s.page;
        // No separate tracking position is stored, so either flag fills both fields with the
        // current one.
        if (info->fMask & (SIF_POS | SIF_TRACKPOS))
            info->nPos = info->nTrackPos = s.pos;
        return TRUE;
    }
    case SBM_SETPOS: {
        const int old = s.pos;
        s.pos = int(w);
        clampPos();
        SyncPeer(h, SyncState);
        return old;
    }
    case SBM_GETPOS:
        return s.pos;
    default:
        return GenericDefWindowProc(h, msg, w, l);
    }
}

LRESULT StatusBarProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    auto& s = EnsureState<StatusBarState>(FindWindowData(h));
    // The default stores the bar's own text first, and then the same text goes to the pane that
    // shows it.
    if (msg == WM_SETTEXT) {
        // The bar's text is the text of its first separator pane (the status line).
        const LRESULT r = GenericDefWindowProc(h, msg, w, l);
        const char* text = reinterpret_cast<const char*>(l);
        for (auto& p : s.panes)
            if (p.id == ID_SEPARATOR) {
                // Only a differing text touches the widget. The search ends at the first separator
                // either way, so later separators keep their texts.
                if (p.text != (text ? text : "")) {
                    p.text = text ? text : "";
                    SyncPeer(h, SyncState);
                }
                break;
            }
        return r;
    }
    return GenericDefWindowProc(h, msg, w, l);
}

// WM_CLOSE becomes the command a click on Cancel would send, with no control handle since no
// button was involved. The dialog's own handler thus decides whether it really closes.
LRESULT DialogProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_CLOSE) {
        // A dialog closes through its Cancel path, never by plain destruction.
        SendMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    return GenericDefWindowProc(h, msg, w, l);
}

} // namespace

// May be called any number of times and from several threads: the first call registers, and
// callers arriving meanwhile wait until the classes are there.
void RegisterControlClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        WindowRegistry::RegisterClassProc(kStaticClass, StaticProc, true);
        WindowRegistry::RegisterClassProc(kEditClass, EditProc, true);
        WindowRegistry::RegisterClassProc(kButtonClass, ButtonProc, true);
        WindowRegistry::RegisterClassProc(kComboBoxClass, ComboProc, true);
        WindowRegistry::RegisterClassProc(kListBoxClass, ListBoxProc, true);
        WindowRegistry::RegisterClassProc(kListViewClass, ListViewProc, true);
        WindowRegistry::RegisterClassProc(kTreeViewClass, TreeViewProc, true);
        WindowRegistry::RegisterClassProc(kUpDownClass, UpDownProc, true);
        WindowRegistry::RegisterClassProc(kTrackBarClass, TrackBarProc, true);
        WindowRegistry::RegisterClassProc(kProgressClass, ProgressProc, true);
        WindowRegistry::RegisterClassProc(kScrollBarClass, ScrollBarProc, true);
        WindowRegistry::RegisterClassProc(kStatusBarClass, StatusBarProc, true);
        WindowRegistry::RegisterClassProc(kDialogClass, DialogProc, false);
        WindowRegistry::RegisterClassProc(kHyperLinkClass, HyperLinkProc, true);
    });
}

// ---- user input
// --------------------------------------------------------------------------------------------

namespace user {

// Replaces the whole text as if the user had typed it, rather than inserting at the caret. A
// disabled or read-only edit, a text the mask refuses and an unchanged text all end without a
// notification.
void TypeText(HWND h, const std::string& text) {
    WindowData* d = FindWindowData(h);
    if (!d || (d->style & WS_DISABLED))
        return;
    // For a combo box this changes only the edit part. The selected index stays, and neither limit
    // nor mask applies.
    if (d->className == kComboBoxClass) {
        SetTextQuiet(d, text);
        NotifyParentCommand(h, CBN_EDITCHANGE);
        return;
    }
    EditState& s = EnsureState<EditState>(d);
    if (d->style & ES_READONLY)
        return;
    std::string t = text;
    // The text is cut before the mask is checked, so it is the shortened text that has to fit.
    if (s.limit > 0 && int(t.size()) > s.limit)
        t.resize(size_t(s.limit));
    if (!s.mask.empty() && !MaskEdit::Fits(s.mask, t, s.promptChar))
        return; // refused as typed
    if (t == d->text)
        return;
    SetTextQuiet(d, t);
    // The caret goes behind the typed text, and the flag is set before the parent's handlers can
    // ask for it.
    s.selStart = s.selEnd = int(t.size());
    s.modified = true;
    NotifyParentCommand(h, EN_UPDATE);
    NotifyParentCommand(h, EN_CHANGE);
}

// Does what a click means for the button's type. The automatic types change their check first, so
// the parent's BN_CLICKED handler reads the new value; the other types just send the notification
// and leave the check to the program.
void Click(HWND h) {
    WindowData* d = FindWindowData(h);
    if (!d || (d->style & WS_DISABLED))
        return;
    ButtonState& s = EnsureState<ButtonState>(d);
    const DWORD type = d->style & BS_TYPEMASK;
    if (IsAutoCheck(d->style)) {
        // The group is taken as the automatic radio buttons among the same parent's children. They
        // are switched off by message, so each updates its own widget, and none of them sends
        // BN_CLICKED.
        if (type == BS_AUTORADIOBUTTON) {
            // The group's other radio buttons go off.
            if (WindowData* p = FindWindowData(d->parent))
                for (HWND sibling : p->children)
                    if (WindowData* sd = FindWindowData(sibling);
                        sibling != h && sd && sd->className == kButtonClass &&
                        (sd->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                        SendMessage(sibling, BM_SETCHECK, BST_UNCHECKED);
            s.check = BST_CHECKED;
        } else if (type == BS_AUTO3STATE) {
            // Steps through 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
            s.check = (s.check + 1) % 3;
        } else {
            s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        }
        SyncPeer(h, SyncState);
    }
    NotifyParentCommand(h, BN_CLICKED);
}

namespace {
// A list row takes its new state and the parent hears of it (LVN_ITEMCHANGED); the list's state
// again afterwards, or null when the parent's handler destroyed the list.
ListCtrlState* SetRowState(HWND h, ListCtrlState& s, int i, UINT now) {
    // The old state has to be read before it is overwritten, because the notification carries
    // both. The index must be valid.
    const UINT old = s.items[size_t(i)].state;
    s.items[size_t(i)].state = now;
    NMLISTVIEW nm;
    nm.hdr.code = LVN_ITEMCHANGED;
    nm.iItem = i, nm.uNewState = now, nm.uOldState = old, nm.uChanged = LVIF_STATE;
    nm.lParam = s.items[size_t(i)].data;
    // The widget is brought up to date before the parent hears, so a handler that looks at the
    // list finds the row already changed.
    SyncPeer(h, SyncState);
    NotifyParent(h, nm.hdr);
    // The list may also have become shorter, so callers must compare their index with the new
    // size.
    return GetControlState<ListCtrlState>(h);
}
} // namespace

// For a list view this makes the row the only one selected and focused, and an index outside the
// rows, such as -1, clears them all. For list and combo boxes -1 clears the selection and any
// other index out of range is ignored.
void Select(HWND h, int index) {
    WindowData* d = FindWindowData(h);
    if (!d || (d->style & WS_DISABLED))
        return;
    if (d->className == kListViewClass) {
        auto* s = GetControlState<ListCtrlState>(h);
        if (!s)
            return;
        // The size is read again in each round because a handler may add or remove rows. Moving
        // from row 1 to row 3 sends two notifications, first for row 1 and then for row 3; rows
        // that stay the same send none.
        for (int i = 0; i < int(s->items.size()); ++i) {
            const UINT old = s->items[size_t(i)].state;
            const UINT now = i == index ? (old | LVIS_SELECTED | LVIS_FOCUSED)
                                        : (old & ~(LVIS_SELECTED | LVIS_FOCUSED));
            if (now == old)
                continue;
            // A null state means the parent's handler destroyed the list, so nothing of it may be
            // touched any more.
            if (!(s = SetRowState(h, *s, i, now)))
                return;
        }
        return;
    }
    auto* s = GetControlState<ListState>(h);
    if (!s || index < -1 || index >= int(s->items.size()))
        return;
    const bool combo = d->className == kComboBoxClass;
    // Index, text and widget are all set before the parent is told. Unlike the list view, a list
    // or combo box notifies even when the same item is chosen again.
    s->cursel = index;
    if (combo)
        SetTextQuiet(d, index >= 0 ? s->items[size_t(index)] : "");
    SyncPeer(h, SyncState);
    NotifyParentCommand(h, combo ? CBN_SELCHANGE : LBN_SELCHANGE);
}

// Makes the item selected and tells the parent of the old and the new one. Item 0 clears the
// selection and an unknown item is ignored. It does not check whether the item is already
// selected; the callers do that to avoid a needless notification.
void SelectTreeItem(HWND h, HTREEITEM item) {
    auto* s = GetControlState<TreeState>(h);
    if (!s || (item && !s->nodes.count(item)))
        return;
    NMTREEVIEW nm;
    nm.hdr.code = TVN_SELCHANGED;
    nm.itemOld = s->selected;
    nm.itemNew = item;
    // The new selection is stored before the parent hears, so its handler reads the new item from
    // the tree and the old one from the notification.
    s->selected = item;
    SyncPeer(h, SyncState);
    NotifyParent(h, nm.hdr);
}

void ClickTree(HWND h, HTREEITEM item, UINT code) {
    auto* s = GetControlState<TreeState>(h);
    if (!s)
        return;
    // The notification has no field for an item, so the one clicked is kept in the state, where
    // TreeCtrl::GetClickedItem finds it. A click beside the items stores 0.
    s->clicked = s->nodes.count(item) ? item : 0;
    NMHDR nm;
    nm.code = code;
    NotifyParent(h, nm);
}

// Only reports the key. Moving the selection is left to TreeViewProc, after the parent has had its
// say.
void TreeKeyDown(HWND h, int vk) {
    if (!GetControlState<TreeState>(h))
        return;
    NMTVKEYDOWN nm;
    nm.hdr.code = TVN_KEYDOWN;
    nm.wVKey = WORD(vk);
    NotifyParent(h, nm.hdr);
}

// A check made by the user, which the parent hears as TVN_ITEMCHECKED with 1 or 0 in action.
// TreeCtrl::SetCheck does the same change silently.
void CheckTreeItem(HWND h, HTREEITEM item, bool checked) {
    WindowData* d = FindWindowData(h);
    auto* s = GetControlState<TreeState>(h);
    if (!d || !s || (d->style & WS_DISABLED) || !s->nodes.count(item))
        return;
    s->nodes[item].checked = checked;
    SyncPeer(h, SyncState);
    NMTREEVIEW nm;
    nm.hdr.code = TVN_ITEMCHECKED;
    nm.action = checked ? 1 : 0;
    nm.itemNew = item;
    NotifyParent(h, nm.hdr);
}

// Ends a label edit and lets the parent decide whether the new text is kept. Without an edit in
// progress it does nothing.
void EndTreeLabelEdit(HWND h, const std::string& text, bool cancelled) {
    auto* s = GetControlState<TreeState>(h);
    if (!s || !s->editing)
        return;
    const HTREEITEM item = s->editing;
    // The edit is closed before the parent is asked, so a handler that ends or starts an edit
    // itself does not meet this one again.
    s->editing = 0;
    s->editText.clear();
    SyncPeer(h, SyncState);
    // If the item has gone meanwhile, there is nothing to rename and the parent is not asked.
    if (!s->nodes.count(item))
        return;
    NMTVDISPINFO nm;
    nm.hdr.code = TVN_ENDLABELEDIT;
    nm.item.hItem = item;
    // A null text tells the parent that the edit was cancelled; its answer then has no effect.
    nm.item.pszText = cancelled ? nullptr : text.c_str();
    nm.item.lParam = s->nodes[item].data;
    // A nonzero answer accepts the text (the parent may have changed the tree meanwhile).
    if (NotifyParent(h, nm.hdr) != 0 && !cancelled)
        if (auto* now = GetControlState<TreeState>(h); now && now->nodes.count(item)) {
            // The item is named anew through the fresh state, as the pointer held before the
            // notification may no longer be valid.
            now->nodes[item].text = text;
            SyncPeer(h, SyncState);
        }
}

// Only tells the parent that a drag of this item began, passing the point on as given. Moving
// anything is up to the parent.
void BeginTreeDrag(HWND h, HTREEITEM item, POINT pt) {
    WindowData* d = FindWindowData(h);
    auto* s = GetControlState<TreeState>(h);
    if (!d || !s || (d->style & WS_DISABLED) || !s->nodes.count(item))
        return;
    NMTREEVIEW nm;
    nm.hdr.code = TVN_BEGINDRAG;
    nm.itemNew = item;
    nm.ptDrag = pt;
    NotifyParent(h, nm.hdr);
}

void ClickLink(HWND h) {
    WindowData* d = FindWindowData(h);
    if (!d || (d->style & WS_DISABLED))
        return;
    // The state is read before the parent runs: its handler may close the dialog.
    const HyperLinkState s = EnsureState<HyperLinkState>(d);
    // The parent hears of the click first, and only then is the address opened, provided shell
    // opening was switched on. A link without it is a plain notification.
    NotifyParentCommand(h, STN_CLICKED);
    if (s.shellOpen)
        ShellOpen(s.url);
}

// Reports a double click or its equivalent. A list box sends no index along, so the parent asks
// for the selection; other classes send NM_DBLCLK with the row, which may be negative.
void Activate(HWND h, int index) {
    WindowData* d = FindWindowData(h);
    if (!d)
        return;
    if (d->className == kListBoxClass) {
        NotifyParentCommand(h, LBN_DBLCLK);
        return;
    }
    NMLISTVIEW nm;
    nm.hdr.code = NM_DBLCLK;
    nm.iItem = index;
    NotifyParent(h, nm.hdr);
}

// Only reports the click. Sorting the rows and moving the arrow are left to the parent, through
// SortItems and SetSortArrow.
void ColumnClick(HWND h, int column) {
    NMLISTVIEW nm;
    nm.hdr.code = LVN_COLUMNCLICK;
    nm.iSubItem = column;
    NotifyParent(h, nm.hdr);
}

// Changes one row and leaves the selection of the others, where Select would clear them. With rows
// 1 and 2 selected, adding row 3 leaves all three selected and the focus on row 3 alone.
void SetRowSelected(HWND h, int index, bool selected) {
    WindowData* d = FindWindowData(h);
    auto* s = GetControlState<ListCtrlState>(h);
    if (!d || !s || (d->style & WS_DISABLED) || index < 0 || index >= int(s->items.size()))
        return;
    const bool single = (d->style & LVS_SINGLESEL) != 0;
    // The loop ends by itself when SetRowState returns null because the list has been destroyed.
    for (int i = 0; s && i < int(s->items.size()); ++i) {
        const UINT old = s->items[size_t(i)].state;
        // Every other row loses at most the focus, unless the list allows a single selection and
        // this row is being selected. A row that is switched off loses its focus too.
        UINT now = old & ~LVIS_FOCUSED;
        if (i == index)
            now = selected ? (old | LVIS_SELECTED | LVIS_FOCUSED)
                           : (old & ~(LVIS_SELECTED | LVIS_FOCUSED));
        else if (single && selected)
            now &= ~LVIS_SELECTED;
        if (now == old)
            continue;
        s = SetRowState(h, *s, i, now);
    }
}

// The row may be negative for a click off the rows, and the parent is told all the same.
void ListRightClick(HWND h, int index) {
    if (!GetControlState<ListCtrlState>(h))
        return;
    NMLISTVIEW nm;
    nm.hdr.code = NM_RCLICK;
    nm.iItem = index;
    NotifyParent(h, nm.hdr);
}

// Reports the key without acting on it; ListViewProc moves the selection afterwards.
void ListKeyDown(HWND h, int vk) {
    if (!GetControlState<ListCtrlState>(h))
        return;
    NMLVKEYDOWN nm;
    nm.hdr.code = LVN_KEYDOWN;
    nm.wVKey = WORD(vk);
    NotifyParent(h, nm.hdr);
}

// One step of the arrows: the parent is asked, the position moves, the buddy's text follows, and
// the parent gets the scroll messages.
void Spin(HWND h, int delta) {
    WindowData* d = FindWindowData(h);
    if (!d || (d->style & WS_DISABLED))
        return;
    RangeState& s = EnsureState<RangeState>(d);
    NMUPDOWN nm;
    nm.hdr.code = UDN_DELTAPOS;
    // The parent may also change the delta in the structure, so the step below uses nm.iDelta and
    // not the argument.
    nm.iPos = s.pos;
    nm.iDelta = delta;
    // A non-zero answer keeps the position.
    if (NotifyParent(h, nm.hdr) != 0)
        return;
    if (!(d = FindWindowData(h)))
        return;
    const int lo = std::min(s.lo, s.hi), hi = std::max(s.lo, s.hi);
    // In a range given backwards a positive step lowers the position. With 10 to 0 and the
    // position at 4, a delta of 1 leads to 3.
    int pos = s.pos + nm.iDelta * (s.lo <= s.hi ? 1 : -1);
    // Past an end the position stops there, or with UDS_WRAP jumps to the opposite end however far
    // it overshot. In 0 to 10, going from 10 by 1 gives 0 when wrapping and 10 otherwise.
    if (pos > hi)
        pos = (d->style & UDS_WRAP) ? lo : hi;
    if (pos < lo)
        pos = (d->style & UDS_WRAP) ? hi : lo;
    s.pos = pos;
    SyncPeer(h, SyncState);
    SetBuddyText(s, h);
    // The parent gets the final position first and then the end of scrolling, as one complete
    // scroll. The position shares WPARAM with the code and has 16 bits there, so wide ranges need
    // UDM_GETPOS32.
    if (d->parent)
        SendMessage(d->parent, (d->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                    MAKEWPARAM(int(SB_THUMBPOSITION), pos), LPARAM(h));
    if (d->parent)
        SendMessage(d->parent, (d->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                    MAKEWPARAM(int(SB_ENDSCROLL), pos), LPARAM(h));
}

// A slider moves itself and reports the position it really reached; a scroll bar reports the
// position asked for and stays. With a range of 0 to 10 and a request for 15, a slider stores and
// sends 10, while a scroll bar sends 15 unchanged.
void Scroll(HWND h, UINT code, int pos) {
    WindowData* d = FindWindowData(h);
    if (!d || (d->style & WS_DISABLED))
        return;
    RangeState& s = EnsureState<RangeState>(d);
    const bool slider = d->className == kTrackBarClass;
    if (slider) {
        s.pos = std::clamp(pos, s.lo, std::max(s.lo, s.hi));
        SyncPeer(h, SyncState);
    }
    // Scroll bars do not move by themselves: the parent sets the position it wants.
    const bool vertical = slider ? (d->style & TBS_VERT) != 0 : (d->style & SBS_VERT) != 0;
    if (d->parent)
        SendMessage(d->parent, vertical ? WM_VSCROLL : WM_HSCROLL,
                    MAKEWPARAM(int(code), slider ? s.pos : pos), LPARAM(h));
}

// A button pane sends its id as a command, and a disabled one swallows the click. Other panes send
// a plain NM_CLICK, which does not say which pane it was. An index outside the panes is ignored.
void StatusPaneClick(HWND h, int pane) {
    auto* s = GetControlState<StatusBarState>(h);
    if (!s || pane < 0 || pane >= int(s->panes.size()))
        return;
    const auto& p = s->panes[size_t(pane)];
    if (p.kind == StatusBarState::Kind::Button) {
        // A command, routed from the owner up as menu and ribbon commands are.
        if (p.enabled)
            if (const HWND to = NotifyTargetOf(h))
                SendMessage(to, WM_COMMAND, MAKEWPARAM(int(p.id), 0), 0);
        return;
    }
    NMHDR hdr;
    hdr.code = NM_CLICK;
    NotifyParent(h, hdr);
}

// Only the two thumb codes carry a position worth storing. For any other code the position given
// is dropped and the parent gets the current one with the code.
void StatusSliderScroll(HWND h, int pane, UINT code, int pos) {
    auto* s = GetControlState<StatusBarState>(h);
    if (!s || pane < 0 || pane >= int(s->panes.size()))
        return;
    auto& p = s->panes[size_t(pane)];
    if (p.kind != StatusBarState::Kind::Slider || !p.enabled)
        return;
    // The clamp relies on lo not exceeding hi, which AddSliderPane ensures.
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION)
        p.pos = std::clamp(pos, p.lo, p.hi);
    NMSLIDERSCROLL n;
    n.hdr.hwndFrom = h;
    n.hdr.idFrom = p.id;
    n.hdr.code = NM_SLIDERSCROLL;
    n.nSBCode = int(code);
    n.nPos = p.pos;
    // The sender's id is that of the pane and not of the bar, so one parent handler can tell
    // several sliders apart.
    const UINT id = p.id;
    if (const HWND to = NotifyTargetOf(h))
        SendMessage(to, WM_NOTIFY, WPARAM(id), reinterpret_cast<LPARAM>(&n));
}

} // namespace user

// ---- Edit
// --------------------------------------------------------------------------------------------------

void Edit::SetSel(int start, int end, BOOL) {
    // EM_SETSEL orders the ends and understands -1; the third argument has no effect.
    SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
}

// Reads the state directly, so the positions are not squeezed into 16 bits as in the message's
// result.
void Edit::GetSel(int& start, int& end) const {
    auto* s = GetControlState<EditState>(m_hWnd);
    start = s ? s->selStart : 0;
    end = s ? s->selEnd : 0;
}

// Replaces the selected bytes by setting the whole text anew. In abcdef with 2 to 4 selected,
// inserting X gives abXef with the caret at 3.
void Edit::ReplaceSel(const std::string& text) {
    auto* s = GetControlState<EditState>(m_hWnd);
    if (!s)
        return;
    std::string t = GetWindowText();
    // Both ends are held within the text and in order, so the length b - a cannot wrap around
    // below zero.
    const size_t a = size_t(std::clamp(s->selStart, 0, int(t.size())));
    const size_t b = size_t(std::clamp(s->selEnd, int(a), int(t.size())));
    t.replace(a, b - a, text);
    const int caret = int(a + text.size());
    SetWindowText(t);
    // Must come after the text, because setting the text puts the caret at 0.
    SetSel(caret, caret);
}

void Edit::SetLimitText(int limit) {
    SendMessage(EM_LIMITTEXT, WPARAM(limit));
}
void Edit::SetReadOnly(BOOL readOnly) {
    SendMessage(EM_SETREADONLY, WPARAM(readOnly));
}

BOOL Edit::GetModify() const {
    auto* s = GetControlState<EditState>(m_hWnd);
    return s && s->modified;
}

void Edit::SetModify(BOOL modified) {
    if (auto* s = GetControlState<EditState>(m_hWnd))
        s->modified = modified != FALSE;
}

int Edit::CharFromPos(POINT pt) const {
    const std::string text = GetWindowText();
    const gfx::Font font = GetFont();
    // The boundary nearest to x, measured on the control's own font (2 pixels of inner margin).
    int best = 0, bestDist = 1 << 30;
    // The loop includes the position behind the last byte, so a press to the right of the text
    // lands at its end.
    for (size_t i = 0; i <= text.size(); ++i) {
        // Positions inside a multi-byte character are no places for a caret.
        if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // The whole beginning of the text is measured each time rather than adding up single
        // characters, which matches how the text is laid out as a run.
        const int x = 2 + gfx::MeasureText(font, std::string_view(text).substr(0, i)).cx;
        const int dist = std::abs(x - pt.x);
        // Only the horizontal distance counts, and on a tie the earlier boundary wins. With
        // boundaries at 2, 10 and 18 pixels, a press at 14 is 4 away from two of them and takes
        // the one at 10.
        if (dist < bestDist)
            bestDist = dist, best = int(i);
    }
    return best;
}

// ---- MaskEdit
// ----------------------------------------------------------------------------------------------

bool MaskEdit::IsMaskPlace(char m) {
    return MaskEngine::IsMaskChar(m);
}

bool MaskEdit::Accepts(char m, char ch) {
    return MaskEngine::Accepts(m, ch);
}

// Compares text and mask position by position. A shorter text fits as far as it goes, and a longer
// one never does.
bool MaskEdit::Fits(const std::string& mask, const std::string& text, char prompt) {
    if (text.size() > mask.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // An input place takes a character it accepts or the prompt, which stands for a place not
        // filled yet. A fixed place takes only its own character: where the mask has a hyphen, a
        // slash is refused.
        if (IsMaskPlace(mask[i])) {
            if (!Accepts(mask[i], text[i]) && text[i] != prompt)
                return false;
        } else if (text[i] != mask[i]) {
            return false;
        }
    }
    return true;
}

void MaskEdit::SetEditMask(const std::string& mask, const std::string& literal,
                           const std::string& defaultText) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return;
    EditState& s = EnsureState<EditState>(d);
    // The engine is made once and then serves each later mask, so a pointer to it stays good while
    // the edit's state lives.
    if (!s.engine) {
        struct Bundle {
            // The engine keeps a pointer to the host. Declaring the host first builds it before
            // the engine and destroys it after.
            explicit Bundle(HWND h) : host(h), engine(&host) {}
            EditMaskHost host;
            MaskEngine engine;
        };
        auto bundle = std::make_shared<Bundle>(m_hWnd);
        // This pointer shares ownership of the whole bundle while pointing at the engine inside
        // it.
        s.engine = std::shared_ptr<MaskEngine>(bundle, &bundle->engine); // keeps its host
    }
    // The prompt goes in before the mask, so the engine already has it when it lays out the empty
    // places.
    s.engine->SetPromptChar(s.promptChar);
    // A literal of another length than the mask shows the mask's fixed characters and prompts.
    std::string lit = literal;
    // A literal of the right length is used as it is. Otherwise the mask's fixed characters are
    // taken and the literal's characters, as far as they reach, fill the input places at the same
    // index. A mask of two places, a hyphen and two places with an empty literal and the prompt _
    // gives __-__.
    if (lit.size() != mask.size()) {
        lit = mask;
        for (size_t i = 0; i < mask.size(); ++i)
            if (IsMaskPlace(mask[i]))
                lit[i] = i < literal.size() ? literal[i] : s.promptChar;
    }
    // The mask stored here is what switches the edit to its engine, as EngineOf looks at it.
    s.mask = mask;
    s.literal = lit;
    // An empty default text is passed as null, meaning that there is none.
    s.engine->SetEditMask(mask, lit, defaultText.empty() ? nullptr : &defaultText);
}

void MaskEdit::SetPromptChar(char c) {
    if (auto* s = GetControlState<EditState>(m_hWnd)) {
        // Kept in the state as well, because the engine may not exist yet; SetEditMask hands it
        // over later. Before the edit has any state the call has no effect.
        s->promptChar = c;
        if (s->engine)
            s->engine->SetPromptChar(c);
    }
}

// The mode lives in the engine, so it can be set only after SetEditMask has created one; before
// that the call does nothing and the getter answers false.
void MaskEdit::SetOverwriteMode(bool on) {
    if (MaskEngine* engine = GetMaskEngine())
        engine->SetOverwrite(on);
}

bool MaskEdit::GetOverwriteMode() const {
    MaskEngine* engine = GetMaskEngine();
    return engine && engine->GetOverwrite();
}

// Returns the engine even while the mask is empty, unlike EngineOf, so settings can still reach
// it.
MaskEngine* MaskEdit::GetMaskEngine() const {
    auto* s = GetControlState<EditState>(m_hWnd);
    return s ? s->engine.get() : nullptr;
}

BOOL MaskEdit::PreTranslateMessage(MSG* msg) {
    MaskEngine* engine = GetMaskEngine();
    // Gives the engine a look at a key before it is dispatched, but only for keys meant for this
    // window. A key it takes goes no further. A negative key state means that the key is held
    // down.
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && engine &&
        engine->PreTranslateKey(int(msg->wParam), GetKeyState(VK_CONTROL) < 0,
                                GetKeyState(VK_SUBTRACT) < 0, GetKeyState(VK_ADD) < 0))
        return TRUE;
    return Edit::PreTranslateMessage(msg);
}

// Refuses a text that does not fit and leaves the old one in place. Without a mask any text is
// taken.
BOOL MaskEdit::SetMaskedText(const std::string& text) {
    auto* s = GetControlState<EditState>(m_hWnd);
    if (!s || (!s->mask.empty() && !Fits(s->mask, text, s->promptChar)))
        return FALSE;
    SetWindowText(text);
    return TRUE;
}

// ---- Button
// ------------------------------------------------------------------------------------------------

void Button::DrawItem(DRAWITEMSTRUCT*) {}

// The WM_DRAWITEM the button sent to its parent comes back here, so that the button's own object
// can draw it. Other messages go to the base class.
BOOL Button::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    if (msg != WM_DRAWITEM)
        return Wnd::OnChildNotify(msg, w, l, result);
    // A reflected handler in the message map goes first, and the virtual DrawItem is called only
    // when there is none.
    if (!ReflectChildNotify(msg, w, l, result))
        DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(l));
    // The drawing counts as done in either case, so the parent does not draw the button as well.
    if (result)
        *result = TRUE;
    return TRUE;
}

int Button::GetCheck() const {
    return int(::wk::SendMessage(m_hWnd, BM_GETCHECK));
}
void Button::SetCheck(int check) {
    SendMessage(BM_SETCHECK, WPARAM(check));
}

// ---- ComboBox / ListBox
// ------------------------------------------------------------------------------------

namespace {

// Shared by list and combo boxes. Any index outside the list, -1 included, appends.
int ListInsert(HWND h, int index, const std::string& text) {
    auto* s = GetControlState<ListState>(h);
    if (!s)
        return CB_ERR;
    if (index < 0 || index > int(s->items.size()))
        index = int(s->items.size());
    s->items.insert(s->items.begin() + index, text);
    s->data.insert(s->data.begin() + index, 0);
    // The selection stays with its item: with item 2 selected, inserting at 1 moves the selected
    // index to 3.
    if (s->cursel >= index)
        ++s->cursel;
    SyncPeer(h, SyncState);
    return index;
}

// Returns how many items are left. Removing the selected item leaves none selected, and removing
// one before it moves the index down, so 3 becomes 2 after item 1 goes. The parent is not
// notified.
int ListDelete(HWND h, int index) {
    auto* s = GetControlState<ListState>(h);
    if (!s || index < 0 || index >= int(s->items.size()))
        return CB_ERR;
    s->items.erase(s->items.begin() + index);
    s->data.erase(s->data.begin() + index);
    if (s->cursel == index)
        s->cursel = -1;
    else if (s->cursel > index)
        --s->cursel;
    SyncPeer(h, SyncState);
    return int(s->items.size());
}

} // namespace

int ComboBox::AddString(const std::string& text) {
    return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}
int ComboBox::InsertString(int index, const std::string& text) {
    return ListInsert(m_hWnd, index, text);
}
int ComboBox::DeleteString(int index) {
    return ListDelete(m_hWnd, index);
}
void ComboBox::ResetContent() {
    SendMessage(CB_RESETCONTENT);
}
int ComboBox::GetCount() const {
    return int(::wk::SendMessage(m_hWnd, CB_GETCOUNT));
}
int ComboBox::GetCurSel() const {
    return int(::wk::SendMessage(m_hWnd, CB_GETCURSEL));
}
int ComboBox::SetCurSel(int index) {
    return int(SendMessage(CB_SETCURSEL, WPARAM(index)));
}

// An index outside the list gives an empty string, which looks the same as an item without text.
std::string ComboBox::GetLBText(int index) const {
    auto* s = GetControlState<ListState>(m_hWnd);
    return s && index >= 0 && index < int(s->items.size()) ? s->items[size_t(index)]
                                                           : std::string();
}

int ComboBox::SetItemData(int index, LPARAM data) {
    auto* s = GetControlState<ListState>(m_hWnd);
    if (!s || index < 0 || index >= int(s->data.size()))
        return CB_ERR;
    // Item data is not shown anywhere, so the widget needs no update.
    s->data[size_t(index)] = data;
    return 0;
}

// CB_ERR is returned for a bad index, so a stored value equal to it cannot be told apart from a
// failure.
LPARAM ComboBox::GetItemData(int index) const {
    auto* s = GetControlState<ListState>(m_hWnd);
    return s && index >= 0 && index < int(s->data.size()) ? s->data[size_t(index)] : CB_ERR;
}

// Searches the whole list without regard to case, beginning behind start and wrapping round, so
// start itself is looked at last.
int ComboBox::FindStringExact(int start, const std::string& text) const {
    auto* s = GetControlState<ListState>(m_hWnd);
    if (!s)
        return CB_ERR;
    const int n = int(s->items.size());
    for (int k = 1; k <= n; ++k) {
        // Adding n keeps the sum from going negative for a start of -1: with three items the first
        // index is (-1 + 1 + 3) % 3 = 0, and a start of 1 gives the order 2, 0, 1. For an empty
        // list the loop does not run, so there is no division by zero.
        const int i = (start + k + n) % n;
        if (qc::text::EqualsNoCase(s->items[size_t(i)], text))
            return i;
    }
    return CB_ERR;
}

int ListBox::AddString(const std::string& text) {
    return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}
int ListBox::InsertString(int index, const std::string& text) {
    return ListInsert(m_hWnd, index, text);
}
int ListBox::DeleteString(int index) {
    return ListDelete(m_hWnd, index);
}
void ListBox::ResetContent() {
    SendMessage(LB_RESETCONTENT);
}
int ListBox::GetCount() const {
    return int(::wk::SendMessage(m_hWnd, LB_GETCOUNT));
}
int ListBox::GetCurSel() const {
    return int(::wk::SendMessage(m_hWnd, LB_GETCURSEL));
}
int ListBox::SetCurSel(int index) {
    return int(SendMessage(LB_SETCURSEL, WPARAM(index)));
}

std::string ListBox::GetText(int index) const {
    auto* s = GetControlState<ListState>(m_hWnd);
    return s && index >= 0 && index < int(s->items.size()) ? s->items[size_t(index)]
                                                           : std::string();
}

int ListBox::SetItemData(int index, LPARAM data) {
    auto* s = GetControlState<ListState>(m_hWnd);
    if (!s || index < 0 || index >= int(s->data.size()))
        return LB_ERR;
    s->data[size_t(index)] = data;
    return 0;
}

// As with the combo box, LB_ERR for a bad index looks the same as that value stored as data.
LPARAM ListBox::GetItemData(int index) const {
    auto* s = GetControlState<ListState>(m_hWnd);
    return s && index >= 0 && index < int(s->data.size()) ? s->data[size_t(index)] : LB_ERR;
}

// ---- ListCtrl
// ----------------------------------------------------------------------------------------------

int ListCtrl::InsertColumn(int index, const std::string& heading, int format, int width) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s)
        return -1;
    // Any index outside the columns, -1 included, adds the column at the end.
    if (index < 0 || index > int(s->columns.size()))
        index = int(s->columns.size());
    s->columns.insert(s->columns.begin() + index, ListCtrlState::Column{heading, width, format});
    // Texts already present move along so that each stays under its heading: a, b with a new
    // column at 1 becomes a, empty, b. Rows with fewer texts need nothing, because a missing text
    // reads as empty.
    for (auto& item : s->items)
        if (int(item.texts.size()) > index)
            item.texts.insert(item.texts.begin() + index, std::string());
    SyncPeer(m_hWnd, SyncState);
    return index;
}

int ListCtrl::GetColumnCount() const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    return s ? int(s->columns.size()) : 0;
}

// Only the first column's text is stored; SetItemText adds further ones. The index returned is
// where the row really went, which is the end for any index out of range.
int ListCtrl::InsertItem(int index, const std::string& text) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s)
        return -1;
    if (index < 0 || index > int(s->items.size()))
        index = int(s->items.size());
    ListCtrlState::Item item;
    item.texts.push_back(text);
    s->items.insert(s->items.begin() + index, std::move(item));
    SyncPeer(m_hWnd, SyncState);
    return index;
}

BOOL ListCtrl::SetItemText(int item, int sub, const std::string& text) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s || item < 0 || item >= int(s->items.size()) || sub < 0)
        return FALSE;
    auto& texts = s->items[size_t(item)].texts;
    // The row's texts grow as needed with empty ones: a row holding one text gets four when column
    // 3 is set. The column number is not compared with the columns that exist.
    if (int(texts.size()) <= sub)
        texts.resize(size_t(sub) + 1);
    texts[size_t(sub)] = text;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

// A column the row has no text for gives an empty string, the same as a bad index.
std::string ListCtrl::GetItemText(int item, int sub) const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s || item < 0 || item >= int(s->items.size()) || sub < 0)
        return {};
    const auto& texts = s->items[size_t(item)].texts;
    return sub < int(texts.size()) ? texts[size_t(sub)] : std::string();
}

BOOL ListCtrl::DeleteItem(int item) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s || item < 0 || item >= int(s->items.size()))
        return FALSE;
    // Selection and focus are kept in the row itself, so they disappear with it and the other rows
    // keep theirs. No notification is sent.
    s->items.erase(s->items.begin() + item);
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

BOOL ListCtrl::DeleteAllItems() {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s)
        return FALSE;
    s->items.clear();
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

int ListCtrl::GetItemCount() const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    return s ? int(s->items.size()) : 0;
}

BOOL ListCtrl::SetItemData(int item, LPARAM data) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s || item < 0 || item >= int(s->items.size()))
        return FALSE;
    // Data belongs to the program and is not shown, so there is no sync.
    s->items[size_t(item)].data = data;
    return TRUE;
}

LPARAM ListCtrl::GetItemData(int item) const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    return s && item >= 0 && item < int(s->items.size()) ? s->items[size_t(item)].data : 0;
}

// Changes only the bits named in mask, for one row or, with -1, for all of them. It does not send
// LVN_ITEMCHANGED, which comes only from the user functions.
BOOL ListCtrl::SetItemState(int item, UINT state, UINT mask) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s)
        return FALSE;
    // With only LVIS_SELECTED in the mask, a row keeps its focus bit whatever state says about it.
    auto apply = [&](ListCtrlState::Item& it) { it.state = (it.state & ~mask) | (state & mask); };
    if (item == -1)
        for (auto& it : s->items)
            apply(it);
    else if (item >= 0 && item < int(s->items.size()))
        apply(s->items[size_t(item)]);
    else
        return FALSE;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

UINT ListCtrl::GetItemState(int item, UINT mask) const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    return s && item >= 0 && item < int(s->items.size()) ? (s->items[size_t(item)].state & mask)
                                                         : 0;
}

// Starts behind the given row, so passing -1 and then each result walks through all selected rows
// until -1 comes back.
int ListCtrl::GetNextSelected(int after) const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s)
        return -1;
    for (int i = after + 1; i < int(s->items.size()); ++i)
        if (s->items[size_t(i)].state & LVIS_SELECTED)
            return i;
    return -1;
}

int ListCtrl::GetSelectedCount() const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    int n = 0;
    if (s)
        for (const auto& item : s->items)
            n += (item.state & LVIS_SELECTED) ? 1 : 0;
    return n;
}

// The comparison counts on LV_VIEW_LIST being the highest view accepted. Anything above it, or the
// current view, changes nothing.
void ListCtrl::SetView(DWORD view) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s || view > LV_VIEW_LIST || s->view == view)
        return;
    s->view = view;
    SyncPeer(m_hWnd, SyncState);
}

DWORD ListCtrl::GetView() const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    return s ? s->view : LV_VIEW_DETAILS;
}

BOOL ListCtrl::SetItemImage(int item, int image) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s || item < 0 || item >= int(s->items.size()))
        return FALSE;
    s->items[size_t(item)].image = image;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

int ListCtrl::GetItemImage(int item) const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    return s && item >= 0 && item < int(s->items.size()) ? s->items[size_t(item)].image : -1;
}

void ListCtrl::SetImageLists(std::vector<gfx::Image> normal, std::vector<gfx::Image> small) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s)
        return;
    s->normal = std::move(normal);
    s->small = std::move(small);
    SyncPeer(m_hWnd, SyncState);
}

int ListCtrl::GetImageCount(bool small) const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    return s ? int((small ? s->small : s->normal).size()) : 0;
}

// Orders the rows by the program's item data and not by their texts; a negative answer puts the
// first one earlier. Equal rows keep their order, so sorting by one column and then another works.
// Selection and focus travel with their rows.
BOOL ListCtrl::SortItems(const std::function<int(LPARAM, LPARAM)>& compare) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s || !compare)
        return FALSE;
    std::stable_sort(s->items.begin(), s->items.end(),
                     [&](const ListCtrlState::Item& a, const ListCtrlState::Item& b) {
                         return compare(a.data, b.data) < 0;
                     });
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

// Marks the heading only; the rows are put in order by SortItems.
void ListCtrl::SetSortArrow(int column, bool ascending) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s)
        return;
    s->sortColumn = column;
    s->sortAscending = ascending;
    SyncPeer(m_hWnd, SyncState);
}

int ListCtrl::GetSortArrowColumn() const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    return s ? s->sortColumn : -1;
}

bool ListCtrl::IsSortArrowAscending() const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    return !s || s->sortAscending;
}

// Records the row as the top one and leaves the scrolling to the sync.
BOOL ListCtrl::EnsureVisible(int item) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s || item < 0 || item >= int(s->items.size()))
        return FALSE;
    s->topIndex = item;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

int ListCtrl::GetTopVisible() const {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    return s ? s->topIndex : 0;
}

// CLR_DEFAULT in either colour means the system's window colour, as QueryItemLooks resolves it.
BOOL ListCtrl::SetItemColors(int item, COLORREF text, COLORREF back) {
    auto* s = GetControlState<ListCtrlState>(m_hWnd);
    if (!s || item < 0 || item >= int(s->items.size()))
        return FALSE;
    s->items[size_t(item)].textColor = text;
    s->items[size_t(item)].backColor = back;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

// Collects how each row should look: the stored colours and fonts first, then whatever the parent
// changes when asked through custom draw notifications.
std::vector<ListCtrl::ItemLook> ListCtrl::QueryItemLooks(HWND h) {
    std::vector<ItemLook> looks;
    auto* s = GetControlState<ListCtrlState>(h);
    if (!s)
        return looks;
    for (const auto& item : s->items)
        looks.push_back(ItemLook{item.textColor, item.backColor, item.hasFont, item.font});
    // The rows ask as the platform's list asks: the whole paint first, then each item when asked
    // to.
    static thread_local bool asking = false;
    // A handler may cause another query on the same thread. That inner call returns the stored
    // looks without asking, which ends the recursion.
    if (asking)
        return looks;
    asking = true;
    NMLVCUSTOMDRAW cd;
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    const LRESULT wanted = NotifyParent(h, cd.nmcd.hdr);
    // A parent that does not ask for item notifications is spared one message per row.
    if (wanted & CDRF_NOTIFYITEMDRAW) {
        for (size_t i = 0; i < looks.size(); ++i) {
            // Each notification may change the list, so the state is fetched anew and the loop
            // stops once the row no longer exists. It leaves by break rather than return so that
            // the flag below is still reset.
            if (!(s = GetControlState<ListCtrlState>(h)) || i >= s->items.size())
                break;
            const auto& item = s->items[i];
            NMLVCUSTOMDRAW row;
            row.nmcd.hdr.code = NM_CUSTOMDRAW;
            row.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            row.nmcd.dwItemSpec = i;
            row.nmcd.uItemState = (item.state & LVIS_SELECTED) ? CDIS_SELECTED : 0;
            row.nmcd.lItemlParam = item.data;
            // The handler is shown real colours, never CLR_DEFAULT, so it can calculate with them.
            row.clrText =
                looks[i].text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : looks[i].text;
            row.clrTextBk =
                looks[i].back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : looks[i].back;
            // Kept for comparison: only a colour the handler really changed is taken over, and a
            // default colour stays a default.
            const COLORREF text = row.clrText, back = row.clrTextBk;
            const LRESULT r = NotifyParent(h, row.nmcd.hdr);
            // Without CDRF_NEWFONT in the answer the handler's changes are ignored, colours
            // included.
            if (r & CDRF_NEWFONT) {
                if (row.clrText != text)
                    looks[i].text = row.clrText;
                if (row.clrTextBk != back)
                    looks[i].back = row.clrTextBk;
                // The font is copied, since the pointer belongs to the handler and need not
                // outlive the call.
                if (row.font)
                    looks[i].hasFont = true,
                    looks[i].font = *static_cast<const gfx::Font*>(row.font);
            }
        }
    }
    // Has to be cleared on the way out, or later queries on this thread would never ask the parent
    // again.
    asking = false;
    return looks;
}

// ---- TreeCtrl
// ----------------------------------------------------------------------------------------------

HTREEITEM TreeCtrl::InsertItem(const std::string& text, HTREEITEM parent, HTREEITEM after) {
    // Top items hang in roots and the others in their parent's children. An unknown parent is
    // refused with 0, which is therefore no valid item.
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || (parent != TVI_ROOT && !s->nodes.count(parent)))
        return 0;
    // Ids are counted up and not reused, even after items are deleted, so an old handle is simply
    // not found instead of naming another item.
    const HTREEITEM id = s->next++;
    TreeState::Node node;
    node.parent = parent;
    node.text = text;
    s->nodes.emplace(id, node);
    auto& list = parent == TVI_ROOT ? s->roots : s->nodes[parent].children;
    if (after == TVI_FIRST) {
        list.insert(list.begin(), id);
    } else {
        // A given sibling gets the new item right behind it. Anything not found among the siblings
        // puts it at the end.
        auto it = std::find(list.begin(), list.end(), after);
        list.insert(it == list.end() ? list.end() : it + 1, id);
    }
    SyncPeer(m_hWnd, SyncState);
    return id;
}

BOOL TreeCtrl::DeleteItem(HTREEITEM item) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s)
        return FALSE;
    // Deleting the root marker empties the tree.
    if (item == TVI_ROOT)
        return DeleteAllItems();
    auto it = s->nodes.find(item);
    if (it == s->nodes.end())
        return FALSE;
    // Collects the item and all its descendants, with the list growing while it is being walked.
    // Item 1 with children 2 and 3, where 2 has a child 4, gives 1, 2, 3, 4. The loop goes by
    // index because push_back may move the list's storage.
    std::vector<HTREEITEM> doomed{item};
    for (size_t i = 0; i < doomed.size(); ++i)
        for (HTREEITEM c : s->nodes[doomed[i]].children)
            doomed.push_back(c);
    // The item is unlinked from its parent's list while its node still exists, since the node
    // tells which list that is. Only the top of the removed branch needs this; the inner lists go
    // with their nodes.
    auto& list = it->second.parent == TVI_ROOT ? s->roots : s->nodes[it->second.parent].children;
    std::erase(list, item);
    for (HTREEITEM d : doomed) {
        // A selection inside the branch is dropped, not moved to a neighbour, and the parent is
        // not told.
        if (s->selected == d)
            s->selected = 0;
        if (s->editing == d)
            s->editing = 0; // the edit goes with its item
        s->nodes.erase(d);
    }
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

BOOL TreeCtrl::DeleteAllItems() {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s)
        return FALSE;
    // The id counter goes on from where it was, so handles from before stay unknown.
    s->nodes.clear(), s->roots.clear(), s->selected = 0, s->editing = 0;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

std::string TreeCtrl::GetItemText(HTREEITEM item) const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    // Without state there is no iterator to get, so an empty one of the same type stands in. It is
    // never compared, because the next line tests the state first.
    auto it = s ? s->nodes.find(item) : decltype(s->nodes.find(item)){};
    return s && it != s->nodes.end() ? it->second.text : std::string();
}

BOOL TreeCtrl::SetItemText(HTREEITEM item, const std::string& text) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || !s->nodes.count(item))
        return FALSE;
    s->nodes[item].text = text;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

BOOL TreeCtrl::SetItemData(HTREEITEM item, LPARAM data) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || !s->nodes.count(item))
        return FALSE;
    s->nodes[item].data = data;
    return TRUE;
}

LPARAM TreeCtrl::GetItemData(HTREEITEM item) const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s)
        return 0;
    auto it = s->nodes.find(item);
    return it == s->nodes.end() ? 0 : it->second.data;
}

// Returns the first top item; its siblings are the other top items.
HTREEITEM TreeCtrl::GetRootItem() const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    return s && !s->roots.empty() ? s->roots.front() : 0;
}

// TVI_ROOT stands for the tree itself, whose first child is the first top item. A leaf or unknown
// item gives 0.
HTREEITEM TreeCtrl::GetChildItem(HTREEITEM item) const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s)
        return 0;
    if (item == TVI_ROOT)
        return GetRootItem();
    auto it = s->nodes.find(item);
    return it != s->nodes.end() && !it->second.children.empty() ? it->second.children.front() : 0;
}

HTREEITEM TreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s)
        return 0;
    auto it = s->nodes.find(item);
    if (it == s->nodes.end())
        return 0;
    // Siblings are found in the parent's list, with roots playing that part for top items. The
    // last one has no next and gives 0.
    const auto& list =
        it->second.parent == TVI_ROOT ? s->roots : s->nodes[it->second.parent].children;
    auto pos = std::find(list.begin(), list.end(), item);
    return pos != list.end() && pos + 1 != list.end() ? *(pos + 1) : 0;
}

// Top items store TVI_ROOT as their parent, which is reported as 0, the same as for an unknown
// item.
HTREEITEM TreeCtrl::GetParentItem(HTREEITEM item) const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s)
        return 0;
    auto it = s->nodes.find(item);
    return it == s->nodes.end() || it->second.parent == TVI_ROOT ? 0 : it->second.parent;
}

HTREEITEM TreeCtrl::GetSelectedItem() const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    return s ? s->selected : 0;
}

BOOL TreeCtrl::SelectItem(HTREEITEM item) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || (item && !s->nodes.count(item)))
        return FALSE;
    // Selecting the current item again succeeds without a notification.
    if (s->selected == item)
        return TRUE;
    // A selection made by the program notifies like one made by the user.
    user::SelectTreeItem(m_hWnd, item);
    return TRUE;
}

// Only this item's flag changes. Items further down keep theirs, so a branch opens again as it
// was. The parent is not notified.
BOOL TreeCtrl::Expand(HTREEITEM item, bool expand) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || !s->nodes.count(item))
        return FALSE;
    s->nodes[item].expanded = expand;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

BOOL TreeCtrl::SetItemBold(HTREEITEM item, bool bold) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || !s->nodes.count(item))
        return FALSE;
    s->nodes[item].bold = bold;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

bool TreeCtrl::GetItemBold(HTREEITEM item) const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    auto it = s ? s->nodes.find(item) : decltype(s->nodes.find(item)){};
    return s && it != s->nodes.end() && it->second.bold;
}

BOOL TreeCtrl::SetItemTextColor(HTREEITEM item, COLORREF color) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || !s->nodes.count(item))
        return FALSE;
    s->nodes[item].color = color;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

COLORREF TreeCtrl::GetItemTextColor(HTREEITEM item) const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    auto it = s ? s->nodes.find(item) : decltype(s->nodes.find(item)){};
    return s && it != s->nodes.end() ? it->second.color : CLR_DEFAULT;
}

void TreeCtrl::SetImageList(std::vector<gfx::Image> images) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s)
        return;
    s->images = std::move(images);
    SyncPeer(m_hWnd, SyncState);
}

int TreeCtrl::GetImageCount() const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    return s ? int(s->images.size()) : 0;
}

BOOL TreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || !s->nodes.count(item))
        return FALSE;
    s->nodes[item].image = image;
    s->nodes[item].selectedImage = selectedImage;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

// On failure the two output values are left untouched.
BOOL TreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    auto it = s ? s->nodes.find(item) : decltype(s->nodes.find(item)){};
    if (!s || it == s->nodes.end())
        return FALSE;
    image = it->second.image;
    selectedImage = it->second.selectedImage;
    return TRUE;
}

// The item of the last reported click, set just before the parent hears of it and meant to be read
// from that handler.
HTREEITEM TreeCtrl::GetClickedItem() const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    return s ? s->clicked : 0;
}

// Counts all items, including those hidden in collapsed branches.
int TreeCtrl::GetCount() const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    return s ? int(s->nodes.size()) : 0;
}

BOOL TreeCtrl::SetCheck(HTREEITEM item, BOOL checked) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || !s->nodes.count(item))
        return FALSE;
    s->nodes[item].checked = checked != FALSE;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

BOOL TreeCtrl::GetCheck(HTREEITEM item) const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || !s->nodes.count(item))
        return FALSE;
    return s->nodes.at(item).checked ? TRUE : FALSE;
}

BOOL TreeCtrl::EditLabel(HTREEITEM item) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || !s->nodes.count(item))
        return FALSE;
    // An edit already open is cancelled first, because the state holds one at a time. This too
    // notifies the parent.
    if (s->editing)
        EndEditLabelNow(TRUE);
    // The parent may refuse, or change the tree, while it hears of the edit.
    const std::string text = GetItemText(item);
    // The notification points into the local copy of the text, which stays valid even if the
    // handler renames or deletes the item.
    NMTVDISPINFO nm;
    nm.hdr.code = TVN_BEGINLABELEDIT;
    nm.item.hItem = item;
    nm.item.pszText = text.c_str();
    nm.item.lParam = GetItemData(item);
    // Any nonzero answer refuses the edit, and no editing state has been set by then.
    if (NotifyParent(m_hWnd, nm.hdr) != 0)
        return FALSE;
    s = GetControlState<TreeState>(m_hWnd);
    if (!s || !s->nodes.count(item))
        return FALSE;
    s->editing = item;
    // The edit starts from the item's present text, which the handler may just have changed.
    s->editText = s->nodes[item].text;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

BOOL TreeCtrl::EndEditLabelNow(BOOL cancel) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || !s->editing)
        return FALSE;
    // A copy is needed: EndTreeLabelEdit clears editText before it uses the text it was given, so
    // passing the member itself would lose the edit.
    const std::string text = s->editText;
    user::EndTreeLabelEdit(m_hWnd, text, cancel != FALSE);
    return TRUE;
}

HTREEITEM TreeCtrl::GetEditItem() const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    return s ? s->editing : 0;
}

// Sorts one level only: the direct children of the item, or the top items for TVI_ROOT. Items with
// equal texts keep their order.
BOOL TreeCtrl::SortChildren(HTREEITEM item) {
    auto* s = GetControlState<TreeState>(m_hWnd);
    if (!s || (item != TVI_ROOT && !s->nodes.count(item)))
        return FALSE;
    auto& list = item == TVI_ROOT ? s->roots : s->nodes[item].children;
    const auto lower = [](std::string t) {
        // Case is ignored by lowering each byte. The cast is needed because std::tolower is not
        // defined for negative values, which a plain char may hold.
        for (char& c : t)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    std::stable_sort(list.begin(), list.end(), [&](HTREEITEM a, HTREEITEM b) {
        return lower(s->nodes[a].text) < lower(s->nodes[b].text);
    });
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

namespace {
// The shown items of a tree in row order with their depth: the top items and the children of
// expanded items.
std::vector<std::pair<HTREEITEM, int>> ShownTreeRows(const TreeState& s) {
    std::vector<std::pair<HTREEITEM, int>> rows;
    // A std::function because the walk has to call itself by name.
    const std::function<void(const std::vector<HTREEITEM>&, int)> walk =
        [&](const std::vector<HTREEITEM>& items, int depth) {
            for (HTREEITEM id : items) {
                // An item comes before its children, so its place in the list is its row number on
                // screen. An expanded A with children B and C gives A at depth 0, then B and C at
                // depth 1.
                rows.emplace_back(id, depth);
                // Every id in a child list must have a node; at() would throw otherwise. The
                // inserting and deleting functions keep the two in step.
                const auto& node = s.nodes.at(id);
                if (node.expanded)
                    walk(node.children, depth + 1);
            }
        };
    walk(s.roots, 0);
    return rows;
}

// The headless layout of a row: indent (with the expand button), picture, text.
struct TreeRowParts {
    // Pixel positions from the left edge of the client area.
    int iconLeft, textLeft, textRight;
};
TreeRowParts TreeRowPartsOf(const TreeState& s, HTREEITEM id, int depth) {
    TreeRowParts p;
    // Even a top item is one step in, which leaves room for its expand button.
    p.iconLeft = (depth + 1) * kTreeIndent;
    // The first picture's width plus a gap of 2 pixels is used for every row; without pictures the
    // text starts where the picture would.
    p.textLeft = p.iconLeft + (s.images.empty() ? 0 : s.images.front().Width() + 2);
    // The width is an estimate of 7 pixels per byte plus 4, not a measurement: a text of five
    // letters takes 39 pixels.
    p.textRight = p.textLeft + 4 + 7 * int(s.nodes.at(id).text.size());
    return p;
}
} // namespace

namespace {
HTREEITEM TreeItemAtPoint(HWND h, POINT pt, UINT* flags) {
    if (flags)
        *flags = TVHT_NOWHERE;
    auto* s = GetControlState<TreeState>(h);
    WindowData* d = FindWindowData(h);
    if (!s || !d)
        return 0;
    // A toolkit widget knows its real layout and scroll position, so its answer is final. Only
    // when it cannot answer, or there is none, is the row computed below.
    if (d->peer) {
        std::uintptr_t item = 0;
        UINT where = TVHT_NOWHERE;
        if (d->peer->ItemAtPoint(pt, &item, &where)) {
            if (flags)
                *flags = item ? where : TVHT_NOWHERE;
            // An item the widget still shows but the state no longer has is reported as none.
            return s->nodes.count(item) ? item : 0;
        }
    }
    RECT client{};
    GetClientRect(h, &client);
    // This check also keeps y from being negative, so turning the row number into an unsigned one
    // is valid.
    if (pt.x < 0 || pt.y < 0 || pt.x >= client.right || pt.y >= client.bottom)
        return 0;
    const auto rows = ShownTreeRows(*s);
    // Rows all have the same height and are counted from the top of the client area, with no
    // scrolling in this layout.
    const std::size_t row = std::size_t(pt.y / kTreeRowHeight);
    if (row >= rows.size())
        return 0;
    const auto [id, depth] = rows[row];
    const TreeRowParts p = TreeRowPartsOf(*s, id, depth);
    // The parts are tested from left to right, so each limit needs only its right edge. The item
    // is returned even for a hit beside its text; callers that care look at the flags.
    if (flags)
        *flags = pt.x < p.iconLeft    ? TVHT_ONITEMINDENT
                 : pt.x < p.textLeft  ? TVHT_ONITEMICON
                 : pt.x < p.textRight ? TVHT_ONITEMLABEL
                                      : TVHT_ONITEMRIGHT;
    return id;
}
} // namespace

HTREEITEM TreeCtrl::HitTest(POINT pt, UINT* flags) const {
    return TreeItemAtPoint(m_hWnd, pt, flags);
}

BOOL TreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const {
    auto* s = GetControlState<TreeState>(m_hWnd);
    WindowData* d = FindWindowData(m_hWnd);
    if (!s || !d || !rect || !s->nodes.count(item))
        return FALSE;
    // The widget answers first, as in the hit test.
    if (d->peer && d->peer->ItemRect(item, textOnly != FALSE, rect))
        return rect->right > rect->left ? TRUE : FALSE; // empty: not shown
    const auto rows = ShownTreeRows(*s);
    // Without the widget, the item's rectangle follows from its row number. An item inside a
    // collapsed branch has no row, and the call fails.
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].first == item) {
            RECT client;
            GetClientRect(&client);
            const TreeRowParts p = TreeRowPartsOf(*s, item, rows[r].second);
            const int top = int(r) * kTreeRowHeight;
            *rect = textOnly ? RECT{p.textLeft, top, p.textRight, top + kTreeRowHeight}
                             : RECT{0, top, client.right, top + kTreeRowHeight};
            return TRUE;
        }
    return FALSE;
}

// ---- HyperLink

void HyperLink::SetURL(const std::string& url) {
    // The window must exist, since the state is created in its data. This can be called before any
    // message has set the state up.
    EnsureState<HyperLinkState>(FindWindowData(m_hWnd)).url = url;
    SyncPeer(m_hWnd, SyncState);
}

std::string HyperLink::GetURL() const {
    auto* s = GetControlState<HyperLinkState>(m_hWnd);
    return s ? s->url : std::string();
}

void HyperLink::SetTipText(const std::string& tip) {
    EnsureState<HyperLinkState>(FindWindowData(m_hWnd)).tip = tip;
    SyncPeer(m_hWnd, SyncState);
}

std::string HyperLink::GetTipText() const {
    auto* s = GetControlState<HyperLinkState>(m_hWnd);
    return s ? s->tip : std::string();
}

void HyperLink::EnableShellOpen(bool on) {
    // No sync: the flag matters only to user::ClickLink.
    EnsureState<HyperLinkState>(FindWindowData(m_hWnd)).shellOpen = on;
}

// ---- SpinButton, SliderCtrl, Progress
// ----------------------------------------------------------------------

void SpinButton::SetRange32(int lo, int hi) {
    SendMessage(UDM_SETRANGE32, WPARAM(lo), LPARAM(hi));
}

void SpinButton::GetRange32(int& lo, int& hi) const {
    ::wk::SendMessage(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo),
                      reinterpret_cast<LPARAM>(&hi));
}

// Returns the previous position, and the new one is held within the range.
int SpinButton::SetPos32(int pos) {
    return int(SendMessage(UDM_SETPOS32, 0, LPARAM(pos)));
}
int SpinButton::GetPos32() const {
    return int(::wk::SendMessage(m_hWnd, UDM_GETPOS32));
}
HWND SpinButton::SetBuddy(HWND buddy) {
    return HWND(SendMessage(UDM_SETBUDDY, WPARAM(buddy)));
}
HWND SpinButton::GetBuddy() const {
    return HWND(::wk::SendMessage(m_hWnd, UDM_GETBUDDY));
}

void SliderCtrl::SetRange(int lo, int hi, BOOL redraw) {
    // Two messages are sent instead of TBM_SETRANGE, which has only 16 bits for each bound. The
    // position is first raised to the new minimum and then lowered to the new maximum.
    SendMessage(TBM_SETRANGEMIN, FALSE, lo);
    SendMessage(TBM_SETRANGEMAX, WPARAM(redraw), hi);
}

void SliderCtrl::GetRange(int& lo, int& hi) const {
    lo = int(::wk::SendMessage(m_hWnd, TBM_GETRANGEMIN));
    hi = int(::wk::SendMessage(m_hWnd, TBM_GETRANGEMAX));
}

void SliderCtrl::SetPos(int pos) {
    SendMessage(TBM_SETPOS, TRUE, LPARAM(pos));
}
int SliderCtrl::GetPos() const {
    return int(::wk::SendMessage(m_hWnd, TBM_GETPOS));
}

void Progress::SetRange32(int lo, int hi) {
    SendMessage(PBM_SETRANGE32, WPARAM(lo), LPARAM(hi));
}
int Progress::SetPos(int pos) {
    return int(SendMessage(PBM_SETPOS, WPARAM(pos)));
}
int Progress::GetPos() const {
    return int(::wk::SendMessage(m_hWnd, PBM_GETPOS));
}

// ---- StatusBar
// ---------------------------------------------------------------------------------------------

StatusBar::~StatusBar() {
    // Undoes the registration made in Create, so the application does not go on calling a
    // destroyed bar. The application object may already be gone by then.
    if (App* app = App::Get())
        app->RemoveCmdUIProvider(this);
}

BOOL StatusBar::Create(Wnd* parent, DWORD style, UINT id) {
    if (!parent)
        return FALSE;
    RECT pr;
    parent->GetClientRect(&pr);
    // 22 pixels at 96 dpi, so 33 at 144 dpi. The bar is laid along the bottom of the parent's
    // client area at its full width.
    const int height = 22 * Dpi().y / 96;
    if (!Wnd::Create(kStatusBarClass, "", style | WS_CHILD,
                     RECT{0, pr.bottom - height, pr.right, pr.bottom}, parent, id))
        return FALSE;
    // Registered only once the window exists, so that the bar's panes get their turns in command
    // updating.
    if (App* app = App::Get())
        app->AddCmdUIProvider(this);
    return TRUE;
}

// Builds the panes anew from the ids, so panes added earlier, buttons and sliders included, are
// gone afterwards. A count of 0 empties the bar.
BOOL StatusBar::SetIndicators(const UINT* ids, int count) {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    if (!s || count < 0 || (count > 0 && !ids))
        return FALSE;
    s->panes.clear();
    for (int i = 0; i < count; ++i) {
        StatusBarState::Pane pane;
        pane.id = ids[i];
        pane.width = 80;
        // The first separator pane stretches, as the framework sets it up.
        if (ids[i] == ID_SEPARATOR && i == 0)
            pane.style = SBPS_STRETCH | SBPS_NOBORDERS;
        s->panes.push_back(pane);
    }
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

// Finds the first pane with this id, which matters when several panes are separators.
int StatusBar::CommandToIndex(UINT id) const {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    if (!s)
        return -1;
    for (size_t i = 0; i < s->panes.size(); ++i)
        if (s->panes[i].id == id)
            return int(i);
    return -1;
}

UINT StatusBar::GetItemID(int index) const {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    return s && index >= 0 && index < int(s->panes.size()) ? s->panes[size_t(index)].id : 0;
}

BOOL StatusBar::SetPaneText(int index, const std::string& text, BOOL) {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    if (!s || index < 0 || index >= int(s->panes.size()))
        return FALSE;
    // The same text again counts as success but leaves the widget alone. UpdateCommandUI sets
    // texts repeatedly, so this saves needless redraws.
    if (s->panes[size_t(index)].text == text)
        return TRUE;
    s->panes[size_t(index)].text = text;
    SyncPeer(m_hWnd, SyncState);
    return TRUE;
}

std::string StatusBar::GetPaneText(int index) const {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    return s && index >= 0 && index < int(s->panes.size()) ? s->panes[size_t(index)].text
                                                           : std::string();
}

void StatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    if (!s || index < 0 || index >= int(s->panes.size()))
        return;
    auto& p = s->panes[size_t(index)];
    // The width is taken as it comes, without the dpi scaling that AddButtonPane and AddSliderPane
    // apply; a negative one becomes 0.
    p.id = id, p.style = style, p.width = std::max(0, width);
    SyncPeer(m_hWnd, SyncState);
}

void StatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    if (!s || index < 0 || index >= int(s->panes.size())) {
        // A bad index still gives defined output, all zeros.
        id = style = 0, width = 0;
        return;
    }
    const auto& p = s->panes[size_t(index)];
    id = p.id, style = p.style, width = p.width;
}

int StatusBar::GetCount() const {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    return s ? int(s->panes.size()) : 0;
}

RECT StatusBar::GetItemRect(int index) const {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    if (!s || index < 0 || index >= int(s->panes.size()))
        return RECT{};
    RECT client;
    GetClientRect(&client);
    // The first pass adds up the fixed widths and counts the stretching panes, and the second lays
    // the panes out from the left until it reaches the one asked for. Hidden panes count in
    // neither.
    int fixed = 0, stretch = 0;
    for (const auto& p : s->panes) {
        if (!p.visible)
            continue;
        if (p.style & SBPS_STRETCH)
            ++stretch;
        else
            fixed += p.width;
    }
    // With a client width of 500, fixed panes of 80 and 120 and two stretching ones, 300 is left
    // and each gets 150. When the fixed panes already fill the bar, stretching ones shrink to 0.
    const int spare = std::max(0, int(client.right) - fixed);
    int x = 0;
    for (int i = 0; i < int(s->panes.size()); ++i) {
        const auto& p = s->panes[size_t(i)];
        const int w = !p.visible                 ? 0
                      : (p.style & SBPS_STRETCH) ? spare / std::max(1, stretch)
                                                 : p.width;
        if (i == index)
            return RECT{x, 0, x + w, client.bottom};
        x += w;
    }
    return RECT{};
}

namespace {
// Adds a finished pane at the end and returns its index, or -1 when the bar has no state.
int AddPane(HWND bar, StatusBarState::Pane pane) {
    auto* s = GetControlState<StatusBarState>(bar);
    if (!s)
        return -1;
    s->panes.push_back(std::move(pane));
    SyncPeer(bar, SyncState);
    return int(s->panes.size()) - 1;
}
} // namespace

int StatusBar::MeasurePaneText(const std::string& text) const {
    // The one-pixel image is never shown; it only provides a canvas to measure on. Empty text, or
    // a failure to create the image, counts as width 0.
    gfx::Image scratch;
    if (text.empty() || !scratch.Create(1, 1))
        return 0;
    gfx::Canvas measure(scratch);
    measure.SelectFont(GetFont());
    return measure.GetTextExtent(text).cx;
}

int StatusBar::AddButtonPane(UINT id, const std::string& text, const std::string& tooltip,
                             int width) {
    StatusBarState::Pane pane;
    pane.id = id;
    pane.kind = StatusBarState::Kind::Button;
    pane.text = text;
    pane.tooltip = tooltip;
    // Fitted to the text with the inner margins of 8 pixels a side.
    pane.width = width * Dpi().x / 96;
    // A width of 0 or less asks for a fit. The measured text is added unscaled and only the
    // margins are scaled: 50 pixels of text at 144 dpi give 50 + 24 = 74.
    if (width <= 0)
        pane.width = MeasurePaneText(text) + 16 * Dpi().x / 96;
    return AddPane(m_hWnd, std::move(pane));
}

namespace {
// The pointer leads into the pane list and must not be kept across calls that add or replace
// panes. A bad index gives null.
StatusBarState::Pane* PaneAt(HWND bar, int index) {
    auto* s = GetControlState<StatusBarState>(bar);
    return s && index >= 0 && index < int(s->panes.size()) ? &s->panes[size_t(index)] : nullptr;
}
} // namespace

void StatusBar::SetSliderTooltips(int index, const std::string& decrease,
                                  const std::string& increase) {
    if (auto* p = PaneAt(m_hWnd, index)) {
        p->decreaseTip = decrease, p->increaseTip = increase;
        SyncPeer(m_hWnd, SyncState);
    }
}

// The caption is the pane's name in the customization menu. It is not drawn on the bar, so no sync
// is needed, and a pane without one is missing from that menu.
void StatusBar::SetPaneCaption(int index, const std::string& caption) {
    if (auto* p = PaneAt(m_hWnd, index))
        p->caption = caption;
}

std::string StatusBar::GetPaneCaption(int index) const {
    const auto* p = PaneAt(m_hWnd, index);
    return p ? p->caption : std::string();
}

void StatusBar::SetPaneIcon(int index, UINT iconId) {
    // The widget is updated only when the icon really differs; several setters below work the same
    // way.
    if (auto* p = PaneAt(m_hWnd, index); p && p->icon != iconId) {
        p->icon = iconId;
        SyncPeer(m_hWnd, SyncState);
    }
}

void StatusBar::SetPaneTextAlignment(int index, UINT align) {
    if (auto* p = PaneAt(m_hWnd, index); p && p->textAlign != align) {
        p->textAlign = align;
        SyncPeer(m_hWnd, SyncState);
    }
}

void StatusBar::SetPaneMargins(int index, int left, int top, int right, int bottom) {
    if (auto* p = PaneAt(m_hWnd, index)) {
        const DpiValue dpi = Dpi();
        // Margins are given for 96 dpi and stored scaled, so 8 becomes 12 at 144 dpi.
        // GetPaneMargins returns the scaled values.
        p->margins = RECT{qc::win::MulDiv(left, dpi.x, 96), qc::win::MulDiv(top, dpi.y, 96),
                          qc::win::MulDiv(right, dpi.x, 96), qc::win::MulDiv(bottom, dpi.y, 96)};
        SyncPeer(m_hWnd, SyncState);
    }
}

RECT StatusBar::GetPaneMargins(int index) const {
    const auto* p = PaneAt(m_hWnd, index);
    return p ? p->margins : RECT{};
}

void StatusBar::SetPaneTooltip(int index, const std::string& tooltip) {
    if (auto* p = PaneAt(m_hWnd, index); p && p->tooltip != tooltip) {
        p->tooltip = tooltip;
        SyncPeer(m_hWnd, SyncState);
    }
}

// Sets the width from the content, the margins and, for text panes, a fixed padding. At 96 dpi a
// text pane with 50 pixels of text and side margins of 4 gets 50 + 8 + 20 = 78.
void StatusBar::FitPaneWidth(int index) {
    auto* p = PaneAt(m_hWnd, index);
    if (!p)
        return;
    // A picture-only button takes a small icon's room.
    const int content = p->icon && p->text.empty() ? 16 * Dpi().x / 96 : MeasurePaneText(p->text);
    // Text panes keep the frame's own padding of 10 pixels a side beside their margins.
    const int padding = p->kind == StatusBarState::Kind::Text ? 20 * Dpi().x / 96 : 0;
    const int width = content + p->margins.left + p->margins.right + padding;
    // The pane is looked up again before it is written, in place of the pointer taken before
    // measuring.
    if ((p = PaneAt(m_hWnd, index)) && p->width != width) {
        p->width = width;
        SyncPeer(m_hWnd, SyncState);
    }
}

void StatusBar::SetPaneVisible(int index, bool visible) {
    if (auto* p = PaneAt(m_hWnd, index); p && p->visible != visible) {
        p->visible = visible;
        SyncPeer(m_hWnd, SyncState);
    }
}

bool StatusBar::IsPaneVisible(int index) const {
    const auto* p = PaneAt(m_hWnd, index);
    return p && p->visible;
}

void StatusBar::EnableCustomization(bool on) {
    // Only read when the right button is released, so nothing needs redrawing.
    if (auto* s = GetControlState<StatusBarState>(m_hWnd))
        s->customization = on;
}

bool StatusBar::IsCustomizationEnabled() const {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    return s && s->customization;
}

WK_BEGIN_MESSAGE_MAP(StatusBar, Wnd)
WK_ON_WM_RBUTTONUP()
WK_END_MESSAGE_MAP()

void StatusBar::OnRButtonUp(UINT flags, POINT pt) {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    // Without customization the bar leaves the click to the default handling.
    if (!s || !s->customization) {
        (void)flags;
        Default();
        return;
    }
    // One item per named pane; the item ids are the pane indexes above a private base.
    constexpr UINT kPaneItemBase = 0xEF00;
    Menu menu;
    std::vector<int> panes;
    for (int i = 0; i < int(s->panes.size()); ++i) {
        // The reference ends with the loop round, so nothing points into the panes while the menu
        // is open.
        const auto& p = s->panes[size_t(i)];
        if (p.caption.empty())
            continue;
        menu.AppendMenu(MF_STRING | (p.visible ? MF_CHECKED : MF_UNCHECKED),
                        kPaneItemBase + UINT(i), p.caption);
        panes.push_back(i);
    }
    // With no named pane there is nothing to offer, and an empty menu is not opened.
    if (panes.empty())
        return;
    POINT screen = pt;
    ClientToScreen(&screen);
    const UINT chosen =
        UINT(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, this));
    // Bar and panes may have changed while the menu was open, so the choice is checked against the
    // present count. Pane 2 has the id 0xEF02, which leads back to 2. A dismissed menu returns 0,
    // which lies below the base and changes nothing.
    s = GetControlState<StatusBarState>(m_hWnd); // the menu ran a loop
    if (s && chosen >= kPaneItemBase && chosen < kPaneItemBase + UINT(s->panes.size()))
        SetPaneVisible(int(chosen - kPaneItemBase), !IsPaneVisible(int(chosen - kPaneItemBase)));
}

int StatusBar::AddSliderPane(UINT id, int lo, int hi, int pos, int width,
                             const std::string& tooltip) {
    StatusBarState::Pane pane;
    pane.id = id;
    pane.kind = StatusBarState::Kind::Slider;
    pane.lo = lo;
    // Keeping hi at or above lo here is what makes the later clamps on this pane valid.
    pane.hi = std::max(lo, hi);
    pane.pos = std::clamp(pos, pane.lo, pane.hi);
    pane.width = width * Dpi().x / 96;
    pane.tooltip = tooltip;
    return AddPane(m_hWnd, std::move(pane));
}

// Sets the mark without a command being sent, and does nothing when it is already so.
void StatusBar::SetPaneCheck(int index, int check) {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    if (!s || index < 0 || index >= int(s->panes.size()) ||
        s->panes[size_t(index)].checked == check)
        return;
    s->panes[size_t(index)].checked = check;
    SyncPeer(m_hWnd, SyncState);
}

int StatusBar::GetPaneCheck(int index) const {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    return s && index >= 0 && index < int(s->panes.size()) ? s->panes[size_t(index)].checked : 0;
}

void StatusBar::SetSliderPos(int index, int pos) {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    if (!s || index < 0 || index >= int(s->panes.size()))
        return;
    auto& p = s->panes[size_t(index)];
    // The position set by the program is held within the pane's range and sends no
    // NM_SLIDERSCROLL, so a handler may call this without setting off another notification.
    pos = std::clamp(pos, p.lo, p.hi);
    if (p.pos == pos)
        return;
    p.pos = pos;
    SyncPeer(m_hWnd, SyncState);
}

int StatusBar::GetSliderPos(int index) const {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    return s && index >= 0 && index < int(s->panes.size()) ? s->panes[size_t(index)].pos : 0;
}

// Asks the owner about each pane's command and applies the answers to the pane's text, enabled
// state and check. Separators have no command and are passed over.
void StatusBar::UpdateCommandUI() {
    auto* s = GetControlState<StatusBarState>(m_hWnd);
    if (!s)
        return;
    Wnd* owner = GetOwner();
    if (!owner)
        return;
    for (int i = 0; i < int(s->panes.size()); ++i) {
        if (s->panes[size_t(i)].id == ID_SEPARATOR)
            continue;
        // A fresh object for each pane, so one pane's answers do not carry over to the next.
        CmdUIState ui;
        ui.m_nID = s->panes[size_t(i)].id;
        ui.m_nIndex = UINT(i);
        ui.DoUpdate(owner, FALSE);
        // The owner's handlers run inside DoUpdate and may destroy the bar, in which case the
        // update ends here.
        if (!(s = GetControlState<StatusBarState>(m_hWnd)))
            return;
        auto& pane = s->panes[size_t(i)];
        // Only what the handler actually set is applied; otherwise the pane keeps its text,
        // enabled state and check.
        if (ui.textSet)
            SetPaneText(i, ui.text);
        if (ui.m_bEnableChanged && pane.enabled != ui.enabled) {
            pane.enabled = ui.enabled;
            SyncPeer(m_hWnd, SyncState);
        }
        // A check makes sense only for a button pane, so it is ignored for the others.
        if (pane.kind == StatusBarState::Kind::Button && ui.checkSet)
            SetPaneCheck(i, ui.checked);
    }
}

} // namespace wk
