/*
 * Implements windows as records (WindowData) in a registry, found by handle, with Wnd objects
 * attached to them. Wnd methods change the record, tell the backend's peer through SyncPeer and
 * then send the matching messages. An incoming message goes through WindowProc to OnWndMsg, which
 * searches the message maps; what stays unhandled goes to the class procedure or
 * GenericDefWindowProc. Menu commands climb from the window over its parents and owners to the
 * application. A handler may destroy windows, so after sending a message a record has to be looked
 * up again by its handle.
 */
#include "platform/window/core/Wnd.h"

#include "platform/window/core/Cursor.h"
#include "platform/window/core/EditCommands.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/WindowData.h"

namespace wk {

// ---- registry
// ----------------------------------------------------------------------------------------------

namespace {

struct RegistryState {
    // The map owns each record through a unique_ptr, so a WindowData pointer stays good when new
    // windows make the map rehash; it dangles once the window has been destroyed.
    std::unordered_map<HWND, std::unique_ptr<WindowData>> windows;
    HWND next = 0x10000;
    std::map<std::string, std::pair<ClassProc, bool>> classes;
};

RegistryState& State() {
    // Built on first use, so a class procedure can be registered during static initialisation,
    // whatever the order of the source files.
    static RegistryState s;
    return s;
}

} // namespace

WindowRegistry& WindowRegistry::Get() {
    static WindowRegistry r;
    return r;
}

WindowData* WindowRegistry::Find(HWND h) {
    // Handle 0 finds nothing, which is what ends the walks up the parent chain.
    if (h == 0)
        return nullptr;
    // The lock covers the lookup alone. The record is used after it is released, so the lock does
    // not keep the window alive for the caller.
    std::lock_guard lock(m_Mutex);
    auto it = State().windows.find(h);
    return it == State().windows.end() ? nullptr : it->second.get();
}

WindowData* WindowRegistry::Create() {
    std::lock_guard lock(m_Mutex);
    auto& s = State();
    // Handles are not reused while the program runs (a wrap after 4 billion windows skips live
    // ones).
    // Small numbers stay free for the z-order constants of SetWindowPos.
    while (s.next < 0x10000 || s.next > 0xFFFFFF00u || s.windows.count(s.next))
        s.next = s.next < 0x10000 || s.next > 0xFFFFFF00u ? 0x10000 : s.next + 1;
    auto data = std::make_unique<WindowData>();
    data->hwnd = s.next++;
    WindowData* raw = data.get();
    s.windows.emplace(raw->hwnd, std::move(data));
    return raw;
}

std::unique_ptr<WindowData> WindowRegistry::Remove(HWND h) {
    std::lock_guard lock(m_Mutex);
    auto it = State().windows.find(h);
    if (it == State().windows.end())
        return nullptr;
    // The record is moved out and handed to the caller, so its destructor runs after the lock is
    // released. The mutex is not recursive: a destructor that looked up a handle under the lock
    // would block.
    std::unique_ptr<WindowData> doomed = std::move(it->second);
    State().windows.erase(it);
    return doomed;
}

std::vector<HWND> WindowRegistry::TopLevel() {
    std::lock_guard lock(m_Mutex);
    std::vector<HWND> out;
    for (auto& [h, d] : State().windows)
        if (d->parent == 0)
            out.push_back(h);
    // The hash map has no useful order. Handles count upwards, so sorting them gives the order of
    // creation until the numbers wrap.
    std::sort(out.begin(), out.end());
    return out;
}

void WindowRegistry::RegisterClassProc(const std::string& className, ClassProc proc, bool native) {
    std::lock_guard lock(Get().m_Mutex);
    // Registering a name again replaces the earlier procedure; windows that exist already keep the
    // one they were created with.
    State().classes[className] = {proc, native};
}

ClassProc WindowRegistry::FindClassProc(const std::string& className, bool* native) {
    std::lock_guard lock(Get().m_Mutex);
    auto it = State().classes.find(className);
    // An unknown class sets the flag to false and gives a null procedure, which makes
    // DefWindowProc use the generic processing.
    if (native)
        *native = it != State().classes.end() && it->second.second;
    return it == State().classes.end() ? nullptr : it->second.first;
}

WindowData* FindWindowData(HWND h) {
    return WindowRegistry::Get().Find(h);
}

void SyncPeer(HWND h, unsigned what) {
    if (WindowData* d = FindWindowData(h); d && d->peer)
        d->peer->Sync(what);
}

namespace {
HWND NotifyTarget(const WindowData* d) {
    // Example: a control created in A and moved to B by SetParent has parent B and owner A, so it
    // notifies A. A popup has an owner but no parent and gives 0, so it notifies nobody.
    return d->parent && d->owner ? d->owner : d->parent;
}
} // namespace

HWND NotifyTargetOf(HWND control) {
    const WindowData* d = FindWindowData(control);
    return d ? NotifyTarget(d) : 0;
}

void NotifyParentCommand(HWND control, UINT code) {
    WindowData* d = FindWindowData(control);
    if (!d || !NotifyTarget(d))
        return;
    // The control's handle in lParam is what tells a notification from a menu command in
    // OnCommand, where lParam is 0.
    SendMessage(NotifyTarget(d), WM_COMMAND, MAKEWPARAM(int(d->id), int(code)), LPARAM(control));
}

LRESULT NotifyParent(HWND control, NMHDR& hdr) {
    WindowData* d = FindWindowData(control);
    if (!d || !NotifyTarget(d))
        return 0;
    // The caller sets only the code; the sender's handle and id are filled in here, because
    // OnNotify uses them to find the control and the map entry.
    hdr.hwndFrom = control;
    hdr.idFrom = d->id;
    return SendMessage(NotifyTarget(d), WM_NOTIFY, WPARAM(d->id), reinterpret_cast<LPARAM>(&hdr));
}

// ---- maps
// --------------------------------------------------------------------------------------------------

const MessageMap* CmdTarget::GetThisMessageMap() {
    // The End entry stops the entry loop of DispatchToMap, and the null base below stops its climb
    // through the classes.
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, MapKind::End, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

namespace {

// Notification codes are negative numbers that maps write either as they are or in their 16-bit
// form (65534 for -2): both name one code.
bool SameNotifyCode(UINT a, UINT b) {
    return (a & 0xFFFF) == (b & 0xFFFF);
}

bool Matches(const MessageMapEntry& e, MapKind kind, const MsgCall& c) {
    switch (kind) {
    case MapKind::Message:
        return e.kind == MapKind::Message && e.msg == c.msg;
    case MapKind::Command:
        // An entry covers a range of ids with both ends included; a single command has the same id
        // at both ends.
        return e.kind == MapKind::Command && e.code == c.code && c.id >= e.idFirst &&
               c.id <= e.idLast;
    case MapKind::UpdateUI:
        return e.kind == MapKind::UpdateUI && c.id >= e.idFirst && c.id <= e.idLast;
    case MapKind::Notify:
        return e.kind == MapKind::Notify && SameNotifyCode(e.code, c.code) && c.id >= e.idFirst &&
               c.id <= e.idLast;
    case MapKind::ReflectCommand:
        // A reflected notification is looked up in the map of the control that sent it, so the
        // code alone decides and no id is compared.
        return (e.kind == MapKind::ReflectCommand || e.kind == MapKind::ReflectCommandEx) &&
               e.code == c.code;
    case MapKind::ReflectNotify:
        return (e.kind == MapKind::ReflectNotify || e.kind == MapKind::ReflectNotifyEx) &&
               SameNotifyCode(e.code, c.code);
    default:
        return false;
    }
}

} // namespace

bool CmdTarget::DispatchToMap(MapKind kind, MsgCall& call) {
    // Searches the map of the most derived class first, then its bases, and the entries of each
    // map in their order. The first match wins, so a derived class overrides its base by having an
    // entry of its own.
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->kind != MapKind::End; ++e) {
            if (!Matches(*e, kind, call))
                continue;
            // A probe only asks whether a handler exists. It returns before the thunk, so nothing
            // is run.
            if (call.probe)
                return true;
            const bool consumed = e->thunk(this, call);
            // A command handler of the _EX form that returns FALSE lets the search go on.
            if (!consumed && kind == MapKind::Command)
                continue;
            // For kinds other than commands the first match ends the search even when it did not
            // consume the call. False then lets the caller go on, for example to default
            // processing.
            return consumed;
        }
        // A map that names itself as its base would keep this loop running forever.
        if (map->base && map->base() == map)
            break;
    }
    return false;
}

BOOL CmdTarget::OnCmdMsg(UINT id, int code, MsgCall* call) {
    MsgCall local;
    // Callers that need no result may pass null; the search then works on a local call.
    MsgCall& c = call ? *call : local;
    c.id = id;
    // The two special codes are compared as whole integers, before the code is cut to 16 bits for
    // the command search.
    if (code == CN_UPDATE_COMMAND_UI)
        return DispatchToMap(MapKind::UpdateUI, c);
    if (code == CN_NOTIFY)
        return DispatchToMap(MapKind::Notify, c);
    c.msg = WM_COMMAND;
    c.code = UINT(code) & 0xFFFF;
    return DispatchToMap(MapKind::Command, c);
}

// ---- update-UI
// ---------------------------------------------------------------------------------------------

void CmdUI::Enable(BOOL on) {
    // Set even when there is no control, because DoUpdate reads it to learn that a handler has
    // made the decision.
    m_bEnableChanged = true;
    if (m_pOther)
        m_pOther->EnableWindow(on);
}

void CmdUI::SetCheck(int check) {
    if (m_pOther)
        m_pOther->SendMessage(BM_SETCHECK, WPARAM(check));
}

void CmdUI::SetText(const std::string& text) {
    // Update handlers run again and again. Setting an equal text would send WM_SETTEXT each time,
    // and its default processing repaints the window.
    if (m_pOther && m_pOther->GetWindowText() != text)
        m_pOther->SetWindowText(text);
}

void CmdUI::Show(BOOL show) {
    if (m_pOther)
        m_pOther->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

void CmdUIState::Enable(BOOL on) {
    // Stores the answer in a field rather than on a control, but still marks the change, which
    // keeps DoUpdate from deciding by itself.
    m_bEnableChanged = true;
    enabled = on != FALSE;
}

BOOL CmdUI::DoUpdate(CmdTarget* target, BOOL disableIfNoHandler) {
    if (!target)
        return FALSE;
    m_bEnableChanged = false;
    MsgCall call;
    call.cmdUI = this;
    Wnd* wnd = dynamic_cast<Wnd*>(target);
    // A window starts the full command route (focused edit, parents, owners, application); a
    // target of another kind is asked directly.
    const BOOL handled = wnd ? Wnd::RouteCmdMsg(wnd, m_nID, CN_UPDATE_COMMAND_UI, &call)
                             : target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, &call);
    // With no update handler, the item is enabled exactly when some target has a command handler
    // for its id. Example: an id with a command entry but no update entry is enabled, and an id
    // with neither is greyed.
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        MsgCall probe;
        probe.probe = true;
        const BOOL hasCommand = wnd ? Wnd::RouteCmdMsg(wnd, m_nID, CN_COMMAND, &probe)
                                    : target->OnCmdMsg(m_nID, CN_COMMAND, &probe);
        Enable(hasCommand);
    }
    // Tells whether an update handler ran, not whether the item ended up enabled.
    return handled;
}

// ---- Wnd
// ---------------------------------------------------------------------------------------------------

const MessageMap* Wnd::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, MapKind::End, nullptr}};
    static const MessageMap map = {&CmdTarget::GetThisMessageMap, entries};
    return &map;
}

Wnd::Wnd() = default;

Wnd::~Wnd() {
    if (m_hWnd) {
        // The derived part of the object is already gone here, so virtual calls made during this
        // destruction reach Wnd's own versions. A class whose handlers must see WM_DESTROY has to
        // destroy its window earlier.
        WindowData* d = FindWindowData(m_hWnd);
        if (d && d->object == this) {
            ::wk::DestroyWindow(m_hWnd);
        }
        // The window may outlive an object that was attached to it only for a while.
        if ((d = FindWindowData(m_hWnd)) && d->object == this)
            d->object = nullptr;
    }
}

Wnd* Wnd::FromHandlePermanent(HWND h) {
    WindowData* d = FindWindowData(h);
    return d ? d->object : nullptr;
}

Wnd* Wnd::FromHandle(HWND h) {
    WindowData* d = FindWindowData(h);
    if (!d)
        return nullptr;
    if (d->object)
        return d->object;
    if (!d->ownObject) {
        d->ownObject = std::make_unique<Wnd>();
        d->ownObject->m_hWnd = h;
    }
    return d->ownObject.get();
}

BOOL Wnd::Create(const std::string& className, const std::string& text, DWORD style,
                 const RECT& rect, Wnd* parent, UINT id) {
    return CreateEx(0, className, text, style, rect, parent, id);
}

BOOL Wnd::CreateEx(DWORD exStyle, const std::string& className, const std::string& text,
                   DWORD style, const RECT& rect, Wnd* parent, UINT id, void* createParams) {
    if (m_hWnd) {
        QC_LOG_ERROR("window %u already created", m_hWnd);
        return FALSE;
    }
    App* app = App::Get();
    if (!app) {
        QC_LOG_ERROR("no application object: \"%s\" not created", className.c_str());
        return FALSE;
    }
    // The parent is checked before anything is created, so a refusal up to this point leaves no
    // record behind.
    WindowData* parentData = parent ? FindWindowData(parent->m_hWnd) : nullptr;
    if ((style & WS_CHILD) && !parentData) {
        QC_LOG_ERROR("child window \"%s\" without a parent", className.c_str());
        return FALSE;
    }
    if ((style & WS_CHILD) && parentData->isNative && parentData->className == kStaticClass) {
        // The toolkit's labels hold no children: a static that gets one is drawn by the layer.
        UseDrawnPeer(parentData->hwnd);
        // UseDrawnPeer calls into the backend, so the parent's record is fetched again before it
        // is used.
        parentData = FindWindowData(parent->m_hWnd);
    }
    WindowData* d = WindowRegistry::Get().Create();
    d->className = className;
    d->text = text;
    d->style = style;
    d->exStyle = exStyle;
    d->id = id;
    d->rect = rect;
    // Attached before the first message is sent, so that this object can receive WM_CREATE.
    d->object = this;
    // With WS_CHILD the parent argument becomes the parent, and the rectangle is relative to it.
    // Without it the argument becomes the owner, and DestroyWindow takes the new window along when
    // the owner goes.
    if (style & WS_CHILD) {
        d->parent = parentData->hwnd;
        parentData->children.push_back(d->hwnd); // new children go to the bottom of the z-order
        // The font is copied at creation; setting another font on the parent later does not change
        // this child.
        if (parentData->hasFont)
            d->font = parentData->font, d->hasFont = true;
    } else if (parentData) {
        d->owner = parentData->hwnd;
    }
    d->proc = WindowRegistry::FindClassProc(className, &d->isNative);
    // A static that takes clicks is drawn by the layer: the toolkit's labels take no mouse input
    // and hold no children.
    d->drawnPeer = d->isNative && className == kStaticClass && (style & SS_NOTIFY);
    // The handle has to be in place before the peer is made and PreSubclassWindow runs, since
    // methods called from there find the record through it.
    m_hWnd = d->hwnd;
    if (Backend* b = app->GetBackend())
        d->peer = b->CreatePeer(m_hWnd);
    PreSubclassWindow();
    CREATESTRUCT cs;
    cs.lpCreateParams = createParams;
    cs.hwndParent = d->parent ? d->parent : d->owner;
    cs.id = id;
    cs.x = rect.left, cs.y = rect.top, cs.cx = rect.Width(), cs.cy = rect.Height();
    cs.style = style, cs.exStyle = exStyle, cs.name = text, cs.className = className;
    // Kept in a local variable because destroying the window sets m_hWnd to 0 and may delete the
    // object; the steps after WM_CREATE must still be able to name the window.
    const HWND h = m_hWnd;
    // A handler refuses the window by returning -1. The record, its peer and the entry in the
    // parent's list are then removed by DestroyWindow.
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        QC_LOG_ERROR("\"%s\" refused its creation", className.c_str());
        ::wk::DestroyWindow(h);
        return FALSE;
    }
    // A handler may also have destroyed the window and still returned success.
    if (!::wk::IsWindow(h))
        return FALSE;
    // Gives layout code its first size, since no MoveWindow has taken place yet.
    SendMessage(WM_SIZE, 0, MAKELPARAM(rect.Width(), rect.Height()));
    // WS_VISIBLE is already in the style, so ShowWindow would see no change and return early; the
    // peer is told directly instead.
    if (style & WS_VISIBLE)
        SyncPeer(h, SyncVisible);
    Invalidate();
    return TRUE;
}

BOOL Wnd::DestroyWindow() {
    return ::wk::DestroyWindow(m_hWnd);
}

BOOL DestroyWindow(HWND h) {
    WindowData* d = FindWindowData(h);
    // A second call, for example from a WM_DESTROY handler, returns here. Without the flag the
    // destruction would start over inside itself.
    if (!d || d->destroying)
        return FALSE;
    d->destroying = true;
    App* app = App::Get();
    if (app)
        app->ForgetWindow(h);
    // Sent while the children still exist, so the handler can read their state.
    SendMessage(h, WM_DESTROY);
    // Children go before their parent, the last created first.
    if ((d = FindWindowData(h))) {
        // Works on a copy, because each child removes itself from the parent's list as it goes.
        std::vector<HWND> children = d->children;
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            DestroyWindow(*it);
    }
    // Owned popups go as well.
    for (HWND top : WindowRegistry::Get().TopLevel()) {
        WindowData* t = FindWindowData(top);
        if (t && t->owner == h)
            DestroyWindow(top);
    }
    // The handlers run above may have removed the record, in which case nothing is left to do.
    d = FindWindowData(h);
    if (!d)
        return TRUE;
    if (WindowData* p = FindWindowData(d->parent))
        std::erase(p->children, h);
    // The peer goes while the record can still be found under its handle.
    d->peer.reset();
    Wnd* object = d->object;
    d->object = nullptr;
    // A modal loop never outlives its dialog's window (the toolkit's loop would run on forever).
    if (auto* dialog = dynamic_cast<Dialog*>(object))
        dialog->EndModalLoopOfDestroyedWindow();
    const bool ownedByWindow = object && object == d->ownObject.get();
    std::unique_ptr<WindowData> record = WindowRegistry::Get().Remove(h);
    if (object) {
        // Cleared before PostNcDestroy, so an object that deletes itself there does not try to
        // destroy the window again in its destructor.
        object->m_hWnd = 0;
        if (!ownedByWindow)
            object->PostNcDestroy(); // may delete the object
    }
    record.reset(); // an object the window owned goes with it
    return TRUE;
}

BOOL Wnd::SubclassWindow(HWND h) {
    WindowData* d = FindWindowData(h);
    // One object stands for one window: an object that already has a handle must let go of it with
    // UnsubclassWindow first.
    if (!d || m_hWnd)
        return FALSE;
    // The object attached so far loses its handle but is not deleted; its destructor will then
    // leave the window alone.
    if (d->object && d->object != this)
        d->object->m_hWnd = 0;
    d->object = this;
    m_hWnd = h;
    PreSubclassWindow();
    // A native control whose new object paints it needs a drawn peer in place of the toolkit's.
    if (WindowData* wd = FindWindowData(h); wd && wd->isNative && !wd->drawnPeer) {
        // Asks with a probe whether the object's maps have a WM_PAINT entry; the handler itself is
        // not run.
        MsgCall probe;
        probe.msg = WM_PAINT;
        probe.probe = true;
        if (DispatchToMap(MapKind::Message, probe))
            UseDrawnPeer(h);
    }
    return TRUE;
}

void UseDrawnPeer(HWND h) {
    WindowData* d = FindWindowData(h);
    if (!d || d->drawnPeer)
        return;
    d->drawnPeer = true;
    App* app = App::Get();
    // Without a peer only the flag is set. Otherwise the old peer is dropped before the new one is
    // made, so the two do not exist for one handle at the same time.
    if (d->peer && app && app->GetBackend()) {
        d->peer.reset();
        d->peer = app->GetBackend()->CreatePeer(h);
        SyncPeer(h, SyncZOrder | SyncFont);
        if (Wnd* w = Wnd::FromHandle(h))
            w->Invalidate();
    }
}

BOOL Wnd::SubclassDlgItem(UINT id, Wnd* parent) {
    if (!parent)
        return FALSE;
    const HWND h = parent->GetDlgItemHwnd(id);
    if (!h) {
        QC_LOG_ERROR("no control %u in window %u", id, parent->m_hWnd);
        return FALSE;
    }
    return SubclassWindow(h);
}

HWND Wnd::UnsubclassWindow() {
    const HWND h = m_hWnd;
    // The record is released only if it still belongs to this object, since another object may
    // have taken the window over. The window itself lives on, and the returned handle can be given
    // to SubclassWindow.
    if (WindowData* d = FindWindowData(h); d && d->object == this)
        d->object = nullptr;
    m_hWnd = 0;
    return h;
}

BOOL Wnd::ReplaceWindow(HWND placeholder, const std::string& className) {
    WindowData* old = FindWindowData(placeholder);
    if (!old || !old->parent || m_hWnd)
        return FALSE;
    // The values are copied out of the placeholder's record first, because creating the new window
    // runs handlers that can change it.
    const HWND parent = old->parent;
    const RECT rect = old->rect;
    const DWORD style = old->style;
    const DWORD exStyle = old->exStyle;
    const UINT id = old->id;
    const std::string text = old->text;
    WindowData* p = FindWindowData(parent);
    // The placeholder's index among its siblings. Example: in [A, P, B] it is 1. The new window N
    // is appended, giving [A, P, B, N], then moved to index 1, giving [A, N, P, B], and destroying
    // P leaves [A, N, B].
    const auto pos =
        std::find(p->children.begin(), p->children.end(), placeholder) - p->children.begin();
    // When the creation fails, the placeholder stays where it was.
    if (!CreateEx(exStyle, className, text, style | WS_CHILD, rect, FromHandle(parent), id))
        return FALSE;
    // Take the placeholder's place in the z-order, then drop the placeholder.
    p = FindWindowData(parent);
    std::erase(p->children, m_hWnd);
    p->children.insert(p->children.begin() + pos, m_hWnd);
    ::wk::DestroyWindow(placeholder);
    SyncPeer(m_hWnd, SyncGeometry | SyncVisible);
    return TRUE;
}

LRESULT Wnd::SendMessage(UINT msg, WPARAM w, LPARAM l) {
    return ::wk::SendMessage(m_hWnd, msg, w, l);
}
BOOL Wnd::PostMessage(UINT msg, WPARAM w, LPARAM l) {
    return ::wk::PostMessage(m_hWnd, msg, w, l);
}

void Wnd::SendMessageToDescendants(UINT msg, WPARAM w, LPARAM l, BOOL deep) {
    // GetChildren returns a copy, so handlers may create or destroy children during the walk; a
    // child that has gone in the meantime is skipped by the null check.
    for (HWND child : GetChildren()) {
        ::wk::SendMessage(child, msg, w, l);
        if (deep)
            if (Wnd* c = FromHandle(child))
                c->SendMessageToDescendants(msg, w, l, deep);
    }
}

LRESULT Wnd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    LRESULT result = 0;
    // The maps come first. Default processing runs only when no handler took the message; a
    // handler that wants it as well calls Default.
    if (!OnWndMsg(msg, w, l, &result))
        result = DefWindowProc(msg, w, l);
    return result;
}

namespace {

int MulDivRound(int a, int b, int c) {
    // Adding half the divisor rounds to the nearest integer: 17 at 144 DPI is (2448 + 48) / 96 =
    // 26, where plain division gives 25. The product is formed in 64 bits so that it cannot
    // overflow.
    return int((static_cast<long long>(a) * b + c / 2) / c);
}

bool IsCtlColor(UINT msg) {
    // Relies on the WM_CTLCOLOR messages having consecutive numbers.
    return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
}

} // namespace

BOOL Wnd::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    // Commands and notifications have search rules of their own and leave here; the rest is looked
    // up by message number.
    if (msg == WM_COMMAND) {
        if (!OnCommand(w, l))
            return FALSE;
        *result = 0;
        return TRUE;
    }
    if (msg == WM_NOTIFY) {
        LRESULT r = 0;
        if (!OnNotify(w, l, &r))
            return FALSE;
        *result = r;
        return TRUE;
    }
    // Messages about a child are offered to the child first. Its handle is in lParam or in the
    // draw structure, and for WM_MEASUREITEM it is found by the id in wParam. A window's own
    // scroll bars send 0 in lParam, so they skip this step.
    HWND child = 0;
    if (IsCtlColor(msg) || msg == WM_HSCROLL || msg == WM_VSCROLL)
        child = HWND(l);
    else if (msg == WM_DRAWITEM && l)
        child = reinterpret_cast<const DRAWITEMSTRUCT*>(l)->hwndItem;
    else if (msg == WM_MEASUREITEM)
        child = GetDlgItemHwnd(UINT(w));
    if (child && child != m_hWnd) {
        if (Wnd* c = FromHandlePermanent(child); c && c->OnChildNotify(msg, w, l, result))
            return TRUE;
    }
    MsgCall call;
    call.msg = msg, call.wParam = w, call.lParam = l;
    if (!DispatchToMap(MapKind::Message, call))
        return FALSE;
    *result = call.result;
    return TRUE;
}

BOOL Wnd::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = LOWORD(w);
    const UINT code = HIWORD(w);
    const HWND control = HWND(l);
    MsgCall call;
    call.msg = WM_COMMAND, call.wParam = w, call.lParam = l;
    // A control's notification goes to the control itself and then to this window's OnCmdMsg,
    // without climbing further. A command without a control, as from a menu, takes the whole route
    // up to the application.
    if (control) {
        if (Wnd* c = FromHandlePermanent(control); c && c->OnChildNotify(WM_COMMAND, w, l, nullptr))
            return TRUE;
        return OnCmdMsg(id, int(code), &call);
    }
    return RouteCmdMsg(this, id, int(code), &call);
}

BOOL Wnd::OnNotify(WPARAM, LPARAM l, LRESULT* result) {
    NMHDR* hdr = reinterpret_cast<NMHDR*>(l);
    if (!hdr)
        return FALSE;
    // The sending control gets the first chance, unless the window notifies itself, which would
    // offer the same message to it twice.
    if (hdr->hwndFrom && hdr->hwndFrom != m_hWnd) {
        if (Wnd* c = FromHandlePermanent(hdr->hwndFrom);
            c && c->OnChildNotify(WM_NOTIFY, WPARAM(hdr->idFrom), l, result))
            return TRUE;
    }
    MsgCall call;
    call.msg = WM_NOTIFY, call.lParam = l, call.nmhdr = hdr, call.code = hdr->code,
    call.id = UINT(hdr->idFrom);
    if (!DispatchToMap(MapKind::Notify, call))
        return FALSE;
    *result = call.result;
    return TRUE;
}

BOOL Wnd::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    return ReflectChildNotify(msg, w, l, result);
}

BOOL Wnd::ReflectChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    MsgCall call;
    // Only the fields that the search for this kind of message compares are filled in below, next
    // to the raw parameters.
    call.wParam = w, call.lParam = l;
    bool consumed = false;
    if (msg == WM_COMMAND) {
        call.msg = WM_COMMAND, call.code = HIWORD(w), call.id = LOWORD(w);
        consumed = DispatchToMap(MapKind::ReflectCommand, call);
    } else if (msg == WM_NOTIFY) {
        NMHDR* hdr = reinterpret_cast<NMHDR*>(l);
        if (!hdr)
            return FALSE;
        call.msg = WM_NOTIFY, call.code = hdr->code, call.nmhdr = hdr, call.id = UINT(hdr->idFrom);
        consumed = DispatchToMap(MapKind::ReflectNotify, call);
    } else {
        // The added base keeps a reflected message apart from the control's own. A control can
        // thus have one entry for the WM_CTLCOLORSTATIC that its children send to it and another
        // for its own, reflected back by the parent.
        call.msg = msg + WM_REFLECT_BASE;
        consumed = DispatchToMap(MapKind::Message, call);
    }
    if (consumed && result)
        *result = call.result;
    // A result given by a handler that lets the parent see the message too is kept for the parent's
    // answer.
    if (!consumed && result && msg == WM_NOTIFY)
        *result = call.result;
    // True keeps the message from the parent's map; false lets the parent handle it as well.
    return consumed;
}

BOOL Wnd::RouteCmdMsg(Wnd* start, UINT id, int code, MsgCall* call) {
    // A focused edit takes the standard edit commands first.
    if (RouteEditCommandToFocus(id, code, call))
        return TRUE;
    for (Wnd* w = start; w;) {
        // The first target that handles the command ends the route, so an inner window overrides
        // the windows around it.
        if (w->OnCmdMsg(id, code, call))
            return TRUE;
        // The parent comes before the owner, unlike in NotifyTarget. The owner counts only for a
        // window without a parent, which lets a popup's commands go on to the window that owns it.
        Wnd* next = w->GetParent();
        if (!next)
            next = w->GetOwner();
        w = next;
    }
    // The application is asked last, so it handles only what no window on the route took.
    if (App* app = App::Get())
        return app->OnCmdMsg(id, code, call);
    return FALSE;
}

BOOL Wnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

LRESULT Wnd::Default() {
    // Works only inside a message; outside one there is nothing to repeat, and the result is 0.
    if (!m_pCurrentMsg)
        return 0;
    return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

LRESULT GenericDefWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l);

LRESULT Wnd::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return 0;
    // Set before the procedure runs, because the procedure may destroy the window, as WM_CLOSE
    // does, and d must not be touched afterwards.
    d->defaultRan = true;
    if (d->proc)
        return d->proc(m_hWnd, msg, w, l);
    return GenericDefWindowProc(m_hWnd, msg, w, l);
}

// ---- geometry and state
// ------------------------------------------------------------------------------------

void Wnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return;
    // A negative size counts as 0: x = 10 with cx = -5 gives left and right both 10.
    const RECT r{x, y, x + std::max(0, cx), y + std::max(0, cy)};
    const bool sized = r.Width() != d->rect.Width() || r.Height() != d->rect.Height();
    const bool moved = r.left != d->rect.left || r.top != d->rect.top;
    // The record is updated before the peer and the handlers hear of it, so code run from WM_SIZE
    // reads the new rectangle. d is not used after the messages.
    d->rect = r;
    SyncPeer(m_hWnd, SyncGeometry);
    if (sized)
        SendMessage(WM_SIZE, 0, MAKELPARAM(r.Width(), r.Height()));
    // Follows WM_SIZE and, unlike it, is also sent for a move that keeps the size.
    if (sized || moved)
        SendMessage(WM_WINDOWPOSCHANGED);
    if (repaint)
        Invalidate();
}

BOOL Wnd::SetWindowPos(const Wnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return ::wk::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : HWND_TOP, x, y, cx, cy,
                              flags);
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    WindowData* d = FindWindowData(h);
    Wnd* w = Wnd::FromHandle(h);
    if (!d || !w)
        return FALSE;
    // The order of work is z-order, then geometry, then visibility, so a window that is being
    // shown appears in its final place.
    if (!(flags & SWP_NOZORDER)) {
        // For a top-level window only the topmost flag is kept here; other z-order requests for it
        // change nothing in the record.
        if (!d->parent) {
            if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                const DWORD ex = after == HWND_TOPMOST ? (d->exStyle | WS_EX_TOPMOST)
                                                       : (d->exStyle & ~WS_EX_TOPMOST);
                if (ex != d->exStyle) {
                    d->exStyle = ex;
                    SyncPeer(h, SyncZOrder);
                }
            }
        } else if (WindowData* p = FindWindowData(d->parent)) {
            // Siblings are kept top first.
            auto& list = p->children;
            // The list is rebuilt without the window, which is then inserted behind "after".
            // Example: moving C behind A in [A, B, C] gives [A, B] and then [A, C, B].
            std::vector<HWND> rest;
            for (HWND c : list)
                if (c != h)
                    rest.push_back(c);
            auto at = rest.begin();
            if (after == HWND_BOTTOM)
                at = rest.end();
            else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
                auto it = std::find(rest.begin(), rest.end(), after);
                // A handle that is not among the siblings puts the window on top.
                at = it == rest.end() ? rest.begin() : it + 1;
            }
            rest.insert(at, h);
            // The peer hears of it only when the order has really changed.
            if (rest != list) {
                list = std::move(rest);
                SyncPeer(h, SyncZOrder);
            }
        }
    }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        const RECT r = d->rect;
        // A coordinate pair that is to stay is taken from the present rectangle, so the comparison
        // below sees only what the caller wants changed.
        if (flags & SWP_NOMOVE)
            x = r.left, y = r.top;
        if (flags & SWP_NOSIZE)
            cx = r.Width(), cy = r.Height();
        if (x != r.left || y != r.top || cx != r.Width() || cy != r.Height())
            w->MoveWindow(x, y, cx, cy, !(flags & SWP_NOREDRAW));
    }
    if (flags & SWP_SHOWWINDOW)
        w->ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        w->ShowWindow(SW_HIDE);
    return TRUE;
}

Wnd* Wnd::SetParent(Wnd* newParent) {
    const HWND old = ::wk::SetParent(m_hWnd, newParent ? newParent->m_hWnd : 0);
    return old ? FromHandle(old) : nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
    WindowData* d = FindWindowData(child);
    WindowData* np = FindWindowData(newParent);
    // Works only for a window that already has a parent. A top-level window cannot become a child
    // this way, and a child cannot be made top-level.
    if (!d || !d->parent || !np || newParent == child)
        return 0;
    for (WindowData* a = np; a; a = FindWindowData(a->parent))
        if (a->hwnd == child)
            return 0; // a window cannot go under its own descendant
    const HWND old = d->parent;
    if (old == newParent)
        return old;
    // The toolkit's labels hold no children: a static that takes one is drawn by the layer.
    if (np->isNative && np->className == kStaticClass)
        UseDrawnPeer(newParent);
    // Changing the new parent's peer calls into the backend, so both records are fetched again.
    if (!(np = FindWindowData(newParent)) || !(d = FindWindowData(child)))
        return 0;
    if (WindowData* op = FindWindowData(old))
        op->children.erase(std::remove(op->children.begin(), op->children.end(), child),
                           op->children.end());
    // A moved child goes to the top of the z-order, whereas CreateEx puts a new one at the bottom.
    np->children.insert(np->children.begin(), child);
    // The first parent is remembered as the owner and keeps getting the notifications. Moving from
    // A to B and then to C leaves A as the owner.
    if (!d->owner)
        d->owner = old;
    d->parent = newParent;
    SyncPeer(child, SyncParent | SyncGeometry);
    return old;
}

RECT Wnd::GetRectInParent() const {
    WindowData* d = FindWindowData(m_hWnd);
    return d ? d->rect : RECT{};
}

void Wnd::GetClientRect(RECT* r) const {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d) {
        *r = RECT{};
        return;
    }
    // Window scroll bars take their room from the client area.
    const int vbar = (d->style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int hbar = (d->style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    *r = RECT{0, 0, std::max<LONG>(0, d->rect.Width() - vbar),
              std::max<LONG>(0, d->rect.Height() - hbar)};
}

namespace {
// The screen size used for the metrics, for maximised windows and as the fallback when no backend
// can tell the monitor or work area.
SIZE g_Screen{1920, 1080};
}

int GetSystemMetrics(int index) {
    const DpiValue dpi = Dpi();
    switch (index) {
    case SM_CXSCREEN:
        return g_Screen.cx;
    case SM_CYSCREEN:
        return g_Screen.cy;
    case SM_CXVSCROLL:
        return MulDivRound(17, dpi.x, 96);
    case SM_CYHSCROLL:
        return MulDivRound(17, dpi.y, 96);
    case SM_CXDRAG:
        return MulDivRound(4, dpi.x, 96);
    case SM_CYDRAG:
        return MulDivRound(4, dpi.y, 96);
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return GetCursorSize();
    default:
        // An index that is not handled above gives 0.
        return 0;
    }
}

void SetScreenSize(SIZE size) {
    g_Screen = size;
}

RECT GetWorkArea(POINT screen) {
    App* app = App::Get();
    if (app && app->GetBackend())
        return app->GetBackend()->GetWorkArea(screen);
    return RECT{0, 0, g_Screen.cx, g_Screen.cy};
}

RECT GetPrimaryWorkArea() {
    return GetWorkArea(POINT{0, 0});
}

bool GetMonitorArea(POINT screen, RECT* area) {
    App* app = App::Get();
    if (app && app->GetBackend() && app->GetBackend()->GetMonitorArea(screen, area))
        return true;
    *area = RECT{0, 0, g_Screen.cx, g_Screen.cy};
    return false;
}

void SetFullScreen(HWND h, bool on) {
    App* app = App::Get();
    if (app && app->GetBackend() && FindWindowData(h))
        app->GetBackend()->SetFullScreen(h, on);
}

BOOL SetWindowAlpha(HWND h, BYTE alpha) {
    WindowData* d = FindWindowData(h);
    if (!d)
        return FALSE;
    if (d->alpha != alpha) {
        d->alpha = alpha;
        SyncPeer(h, SyncAlpha);
    }
    return TRUE;
}

BYTE GetWindowAlpha(HWND h) {
    WindowData* d = FindWindowData(h);
    // 0 stands for a missing window as well as for a fully transparent one.
    return d ? d->alpha : 0;
}

bool CanSetTransparent() {
    App* app = App::Get();
    return app && app->GetBackend() && app->GetBackend()->SupportsWindowAlpha();
}

void Wnd::ShowScrollBar(int bar, BOOL show) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return;
    // An unknown bar gives no bits, so the style stays as it is and the function returns below.
    DWORD bits = bar == SB_HORZ   ? WS_HSCROLL
                 : bar == SB_VERT ? WS_VSCROLL
                 : bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL)
                                  : 0;
    const DWORD style = show ? (d->style | bits) : (d->style & ~bits);
    // Also ends a loop: WM_SIZE handlers often set the scroll range, which leads back here, and a
    // repeated request for the same state stops at this line.
    if (style == d->style)
        return;
    d->style = style;
    SyncPeer(m_hWnd, SyncStyle | SyncState);
    RECT client;
    GetClientRect(&client);
    // The outer rectangle is unchanged, but the bar takes room from the client area or gives it
    // back, so handlers get the new client size.
    SendMessage(WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
    Invalidate();
}

void Wnd::ClientToScreen(POINT* p) const {
    // Each rectangle is relative to the parent and the top-level one to the screen, so adding the
    // corners gives screen coordinates. Example: (5, 5) in a child at (10, 20) of a frame at (100,
    // 50) becomes (115, 75).
    for (WindowData* d = FindWindowData(m_hWnd); d; d = FindWindowData(d->parent)) {
        p->x += d->rect.left;
        p->y += d->rect.top;
    }
}

void Wnd::ScreenToClient(POINT* p) const {
    POINT origin{0, 0};
    // The screen position of the client origin is the whole offset between the two systems, so
    // subtracting it reverses ClientToScreen.
    ClientToScreen(&origin);
    p->x -= origin.x;
    p->y -= origin.y;
}

void Wnd::ClientToScreen(RECT* r) const {
    POINT o{0, 0};
    ClientToScreen(&o);
    OffsetRect(r, o.x, o.y);
}

void Wnd::ScreenToClient(RECT* r) const {
    POINT o{0, 0};
    ClientToScreen(&o);
    OffsetRect(r, -o.x, -o.y);
}

void Wnd::GetWindowRect(RECT* r) const {
    GetClientRect(r);
    ClientToScreen(r);
}

HWND Wnd::ChildWindowFromPoint(POINT client) const {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return 0;
    // The children are tried from the top of the z-order, and the search goes on inside the first
    // one hit, with the point shifted: (30, 40) in a child at (10, 15) becomes (20, 25). The
    // deepest window wins, and this window itself is the answer when no child is hit. Disabled
    // children are found too.
    for (HWND c : d->children) {
        WindowData* cd = FindWindowData(c);
        if (!cd || !(cd->style & WS_VISIBLE) || !PtInRect(&cd->rect, client))
            continue;
        // Group boxes are transparent to the mouse, as in the platform's hit test, and so is a
        // transparent window that says so.
        if (cd->className == "Button" && (cd->style & BS_TYPEMASK) == BS_GROUPBOX)
            continue;
        if ((cd->exStyle & WS_EX_TRANSPARENT) &&
            wk::SendMessage(c, WM_NCHITTEST, 0, 0) == HTTRANSPARENT)
            continue;
        Wnd* child = FromHandle(c);
        return child->ChildWindowFromPoint(
            POINT{client.x - cd->rect.left, client.y - cd->rect.top});
    }
    return m_hWnd;
}

namespace {
// Minimised, maximised or restored, as a show command asks of a top-level window. The layer places
// a maximised window over the screen itself, so both backends size it alike.
void ApplyShowState(Wnd& w, WindowData* d, int cmd) {
    const DWORD state = d->style & (WS_MINIMIZE | WS_MAXIMIZE);
    DWORD want = state;
    switch (cmd) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        want = WS_MINIMIZE;
        break;
    case SW_MAXIMIZE:
        want = WS_MAXIMIZE;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        want = 0;
        break;
    default:
        // Commands such as SW_SHOW change only the visibility and leave a minimised or maximised
        // window in its state.
        return;
    }
    if (want == state)
        return;
    const HWND h = w.m_hWnd;
    // Saved only when leaving the normal state. From minimised to maximised the rectangle saved
    // earlier has to survive, or restoring would not find the normal size.
    if (state == 0)
        d->restoreRect = d->rect;
    d->style = (d->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | want;
    RECT target = d->rect;
    WPARAM kind = SIZE_RESTORED;
    if (want == WS_MAXIMIZE) {
        // A maximised window covers the whole screen from (0, 0), not only the work area.
        target = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        kind = SIZE_MAXIMIZED;
    } else if (want == 0) {
        target = d->restoreRect;
    } else {
        kind = SIZE_MINIMIZED;
    }
    // Minimising keeps the rectangle, so the peer is told about geometry only when maximising or
    // restoring has changed it.
    const bool moved = !EqualRect(&target, &d->rect);
    d->rect = target;
    SyncPeer(h, SyncVisible | (moved ? SyncGeometry : 0u));
    // The peer may have caused the window to be destroyed, and the handler of WM_SIZE may do so as
    // well, hence the second test below.
    if (!::wk::IsWindow(h))
        return;
    SendMessage(h, WM_SIZE, kind,
                kind == SIZE_MINIMIZED ? 0 : MAKELPARAM(target.Width(), target.Height()));
    if (kind != SIZE_MINIMIZED && ::wk::IsWindow(h))
        w.Invalidate();
}
} // namespace

BOOL Wnd::IsIconic() const {
    WindowData* d = FindWindowData(m_hWnd);
    // A child is never reported as minimised, even with the style bit set, because show states are
    // applied to top-level windows only.
    return d && !d->parent && (d->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL Wnd::IsZoomed() const {
    WindowData* d = FindWindowData(m_hWnd);
    return d && !d->parent && (d->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND h) {
    Wnd* w = Wnd::FromHandle(h);
    return w ? w->IsIconic() : FALSE;
}

BOOL IsZoomed(HWND h) {
    Wnd* w = Wnd::FromHandle(h);
    return w ? w->IsZoomed() : FALSE;
}

BOOL Wnd::ShowWindow(int cmd) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return FALSE;
    // The result is the visibility before the call, as on the platform, and not a sign of success.
    const BOOL was = (d->style & WS_VISIBLE) != 0;
    const bool show = cmd != SW_HIDE;
    if (show && !d->parent) {
        ApplyShowState(*this, d, cmd);
        // The state change sends WM_SIZE, whose handler may have destroyed the window.
        if (!(d = FindWindowData(m_hWnd)))
            return was;
    }
    // WM_SHOWWINDOW goes out only when the visibility changes; showing a visible window again ends
    // here.
    if (show == bool(was))
        return was;
    if (show)
        d->style |= WS_VISIBLE;
    else
        d->style &= ~WS_VISIBLE;
    SyncPeer(m_hWnd, SyncVisible);
    SendMessage(WM_SHOWWINDOW, show ? TRUE : FALSE);
    if (show)
        Invalidate();
    return was;
}

BOOL Wnd::IsWindowVisible() const {
    // A window counts as visible only if all its parents are. The owner plays no part.
    for (WindowData* d = FindWindowData(m_hWnd); d; d = FindWindowData(d->parent))
        if (!(d->style & WS_VISIBLE))
            return FALSE;
    // Without a record the loop does not run at all, so a missing window has to be told from a
    // visible one here.
    return FindWindowData(m_hWnd) ? TRUE : FALSE;
}

BOOL Wnd::EnableWindow(BOOL enable) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return FALSE;
    const BOOL wasDisabled = (d->style & WS_DISABLED) != 0;
    // No change means no WM_ENABLE and no repaint. As on the platform, the result tells whether
    // the window was disabled before.
    if (bool(enable) == !wasDisabled)
        return wasDisabled;
    if (enable)
        d->style &= ~WS_DISABLED;
    else
        d->style |= WS_DISABLED;
    // A disabled window must not go on receiving keys or captured mouse input, so it gives up both
    // before WM_ENABLE is sent. Only the window itself is checked, not its children.
    if (!enable && App::Get()) {
        if (App::Get()->GetFocus() == m_hWnd)
            App::Get()->SetFocus(0);
        if (App::Get()->GetCapture() == m_hWnd)
            App::Get()->ReleaseCapture();
    }
    SyncPeer(m_hWnd, SyncEnabled);
    SendMessage(WM_ENABLE, enable ? TRUE : FALSE);
    Invalidate();
    return wasDisabled;
}

BOOL Wnd::IsWindowEnabled() const {
    WindowData* d = FindWindowData(m_hWnd);
    return d && !(d->style & WS_DISABLED);
}

void Wnd::SetWindowText(const std::string& text) {
    // Goes through a message so that a control class or a handler can react to the new text;
    // GetWindowText reads the record directly.
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string Wnd::GetWindowText() const {
    WindowData* d = FindWindowData(m_hWnd);
    return d ? d->text : std::string();
}

UINT Wnd::GetDlgCtrlID() const {
    WindowData* d = FindWindowData(m_hWnd);
    return d ? d->id : 0;
}

void Wnd::SetDlgCtrlID(UINT id) {
    if (WindowData* d = FindWindowData(m_hWnd))
        d->id = id;
}

DWORD Wnd::GetStyle() const {
    WindowData* d = FindWindowData(m_hWnd);
    return d ? d->style : 0;
}

DWORD Wnd::GetExStyle() const {
    WindowData* d = FindWindowData(m_hWnd);
    return d ? d->exStyle : 0;
}

BOOL Wnd::ModifyStyle(DWORD remove, DWORD add) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return FALSE;
    // Bits are removed first and then added, so a bit named in both ends up set.
    const DWORD style = (d->style & ~remove) | add;
    if (style == d->style)
        return FALSE;
    d->style = style;
    // The peer learns of changed visibility and enabling, but no WM_SHOWWINDOW or WM_ENABLE is
    // sent; ShowWindow and EnableWindow do that.
    SyncPeer(m_hWnd, SyncStyle | SyncVisible | SyncEnabled);
    return TRUE;
}

BOOL Wnd::ModifyStyleEx(DWORD remove, DWORD add) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return FALSE;
    const DWORD style = (d->exStyle & ~remove) | add;
    if (style == d->exStyle)
        return FALSE;
    d->exStyle = style;
    SyncPeer(m_hWnd, SyncStyle);
    return TRUE;
}

void Wnd::SetFont(const gfx::Font& font, BOOL redraw) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return;
    d->font = font;
    d->hasFont = true;
    SyncPeer(m_hWnd, SyncFont);
    if (redraw)
        Invalidate();
}

gfx::Font Wnd::GetFont() const {
    // The nearest window with a font of its own decides, going up through parents and, at a
    // top-level window, on to its owner. With none on the way the result is a default font.
    for (WindowData* d = FindWindowData(m_hWnd); d;
         d = FindWindowData(d->parent ? d->parent : d->owner))
        if (d->hasFont)
            return d->font;
    return gfx::Font{};
}

std::string Wnd::GetClassName() const {
    WindowData* d = FindWindowData(m_hWnd);
    return d ? d->className : std::string();
}

BOOL Wnd::IsWindow() const {
    return ::wk::IsWindow(m_hWnd);
}

Wnd* Wnd::GetParent() const {
    WindowData* d = FindWindowData(m_hWnd);
    return d && d->parent ? FromHandle(d->parent) : nullptr;
}

Wnd* Wnd::GetOwner() const {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return nullptr;
    // Falls back to the parent, so a child that was never moved reports its parent as its owner.
    return FromHandle(d->owner ? d->owner : d->parent);
}

void Wnd::SetOwner(Wnd* owner) {
    if (WindowData* d = FindWindowData(m_hWnd))
        d->owner = owner ? owner->m_hWnd : 0;
}

Wnd* Wnd::GetTopLevelParent() const {
    WindowData* d = FindWindowData(m_hWnd);
    while (d && d->parent)
        d = FindWindowData(d->parent);
    return d ? FromHandle(d->hwnd) : nullptr;
}

HWND Wnd::GetDlgItemHwnd(UINT id) const {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return 0;
    // Looks at direct children only. When two share an id, the one higher in the z-order is found.
    for (HWND c : d->children)
        if (WindowData* cd = FindWindowData(c); cd && cd->id == id)
            return c;
    return 0;
}

Wnd* Wnd::GetDlgItem(UINT id) const {
    return FromHandle(GetDlgItemHwnd(id));
}

std::vector<HWND> Wnd::GetChildren() const {
    WindowData* d = FindWindowData(m_hWnd);
    return d ? d->children : std::vector<HWND>{};
}

BOOL Wnd::IsChild(const Wnd* w) const {
    if (!w)
        return FALSE;
    // Climbs from w, so descendants at any depth count, but a window is not its own child.
    for (WindowData* d = FindWindowData(w->m_hWnd); d; d = FindWindowData(d->parent))
        if (d->parent == m_hWnd)
            return TRUE;
    return FALSE;
}

void Wnd::Invalidate(BOOL erase) {
    InvalidateRect(nullptr, erase);
}

namespace {
// The toolkit is touched from the UI thread alone: a redraw asked for on another thread (a
// player's decoder rendering a scene whose views follow its time) is posted to the window and
// done there. True when it was handed over.
bool HandedToUiThread(HWND h, UINT msg, WPARAM w, LPARAM l) {
    App* app = App::Get();
    if (!app || app->IsUiThread())
        return false;
    // The request is queued and this call returns at once, so the worker does not wait for the
    // redraw.
    app->Post(h, msg, w, l);
    return true;
}
} // namespace

void Wnd::InvalidateRect(const RECT* r, BOOL) {
    // A rectangle cannot travel as a pointer, since the caller's copy may be gone by the time the
    // message is read; its four numbers are packed into the two parameters. Example: left 10 and
    // top 20 become 0x0000000A00000014. The cast to 32 unsigned bits first keeps a negative top
    // from spilling into the upper half.
    if (!r ? HandedToUiThread(m_hWnd, WM_REDRAWFROMWORKER, RDW_INVALIDATE, 0)
           : HandedToUiThread(
                 m_hWnd, WM_INVALIDATEFROMWORKER,
                 WPARAM(std::uint64_t(std::uint32_t(r->left)) << 32 | std::uint32_t(r->top)),
                 LPARAM(std::uint64_t(std::uint32_t(r->right)) << 32 | std::uint32_t(r->bottom))))
        return;
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return;
    RECT client;
    GetClientRect(&client);
    RECT area = r ? *r : client;
    // An area outside the client area causes no painting.
    if (!IntersectRect(&area, &area, &client))
        return;
    // The invalid area is one bounding rectangle: (0,0,10,10) and (90,90,100,100) become
    // (0,0,100,100), so more may be painted than was asked for.
    if (d->needsPaint)
        UnionRect(&d->invalid, &d->invalid, &area);
    else
        d->invalid = area;
    d->needsPaint = true;
    // While redraw is off the area is still collected in the record, but the peer is not told.
    if (d->peer && d->redrawOff == 0)
        d->peer->Invalidate(&area);
}

void Wnd::UpdateWindow() {
    if (HandedToUiThread(m_hWnd, WM_REDRAWFROMWORKER, RDW_UPDATENOW, 0))
        return;
    WindowData* d = FindWindowData(m_hWnd);
    // Paints only when something is invalid, so repeated calls cost nothing.
    if (!d || !d->needsPaint)
        return;
    if (d->peer)
        d->peer->Update();
    else
        SendMessage(WM_PAINT);
}

void Wnd::SetRedraw(BOOL redraw) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return;
    const bool wasOff = d->redrawOff != 0;
    // A switch and not a counter: a single call with TRUE ends any number of calls with FALSE.
    d->redrawOff = redraw ? 0 : 1;
    if (d->peer)
        d->peer->SetRedraw(redraw != FALSE);
    // A list control skips its content while its redraw is off: it is brought up to date once.
    if (redraw && wasOff && d->className == kListViewClass)
        SyncPeer(m_hWnd, SyncState);
}

BOOL Wnd::RedrawWindow(const RECT* r, const void*, UINT flags) {
    if (HandedToUiThread(m_hWnd, WM_REDRAWFROMWORKER, flags, 0))
        return TRUE; // the whole window, on the UI thread
    WindowData* d = FindWindowData(m_hWnd);
    if (!d)
        return FALSE;
    if (flags & RDW_INVALIDATE)
        InvalidateRect(r, (flags & RDW_ERASE) != 0);
    else if (flags & RDW_VALIDATE)
        ValidateRect(r);
    if ((flags & RDW_ALLCHILDREN) && (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_UPDATENOW))) {
        // Children take part with all of their area (the region is not clipped to them here).
        for (HWND c : GetChildren())
            if (Wnd* w = FromHandle(c))
                w->RedrawWindow(nullptr, nullptr, flags);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateWindow();
    return TRUE;
}

void Wnd::ValidateRect(const RECT* r) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d || !d->needsPaint)
        return;
    // Only the whole area or an area covering what is invalid validates it (the invalid area is
    // kept as one rectangle).
    RECT covered{};
    // Example: with (10,10,20,20) invalid, validating (0,0,15,30) covers only (10,10,15,20), so
    // the whole area stays invalid.
    if (!r || (IntersectRect(&covered, r, &d->invalid) && EqualRect(&covered, &d->invalid)))
        d->needsPaint = false;
}

ScrollBar* Wnd::GetScrollBarCtrl(int) const {
    // No control stands in for a bar by default, and the scroll functions then work on the
    // window's own bars.
    return nullptr;
}

void Wnd::EnableScrollBarCtrl(int bar, BOOL enable) {
    if (bar != SB_BOTH) {
        if (Wnd* ctrl = GetScrollBarCtrl(bar)) {
            ctrl->EnableWindow(enable);
            return;
        }
    } else if (GetScrollBarCtrl(SB_HORZ) || GetScrollBarCtrl(SB_VERT)) {
        // Each direction is handled separately, so one may have a control and the other the
        // window's own bar.
        EnableScrollBarCtrl(SB_HORZ, enable);
        EnableScrollBarCtrl(SB_VERT, enable);
        return;
    }
    // The window's own bar is not greyed but shown or hidden.
    ShowScrollBar(bar, enable);
}

UINT_PTR Wnd::SetTimer(UINT_PTR id, UINT elapseMs) {
    return ::wk::SetTimer(m_hWnd, id, elapseMs);
}
BOOL Wnd::KillTimer(UINT_PTR id) {
    return ::wk::KillTimer(m_hWnd, id);
}
Wnd* Wnd::SetCapture() {
    return FromHandle(::wk::SetCapture(m_hWnd));
}
Wnd* Wnd::SetFocus() {
    return FromHandle(::wk::SetFocus(m_hWnd));
}
Wnd* Wnd::GetFocus() {
    return FromHandle(::wk::GetFocus());
}
Wnd* Wnd::GetCapture() {
    return FromHandle(::wk::GetCapture());
}

BOOL Wnd::SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw) {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d || !info)
        return FALSE;
    // SB_CTL means that this window is itself a scroll bar control, so the request goes to it as a
    // message.
    if (bar == SB_CTL) {
        return SendMessage(SBM_SETSCROLLINFO, WPARAM(redraw), reinterpret_cast<LPARAM>(info)) != 0;
    }
    // The value is used as an index into the two entries of scroll, so nothing else may pass.
    if (bar != SB_HORZ && bar != SB_VERT)
        return FALSE;
    // A scroll bar control that stands for the window's own bar takes the state.
    if (ScrollBar* ctrl = GetScrollBarCtrl(bar))
        return ctrl->SetScrollInfo(info, redraw);
    SCROLLINFO& s = d->scroll[bar];
    // Only the parts named in the mask are taken over; the others keep their values.
    if (info->fMask & SIF_RANGE)
        s.nMin = info->nMin, s.nMax = info->nMax;
    if (info->fMask & SIF_PAGE)
        s.nPage = info->nPage;
    if (info->fMask & SIF_POS)
        s.nPos = info->nPos;
    // The position stays inside [min, max - page + 1], as the platform clamps it.
    const int maxPos = std::max(s.nMin, s.nMax - std::max(0, int(s.nPage) - 1));
    s.nPos = std::clamp(s.nPos, s.nMin, maxPos);
    SyncPeer(m_hWnd, SyncState);
    // A bar with nothing to scroll goes away (unless asked to stay disabled), one with something
    // comes back.
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        // Example: a range of 0 to 99 needs no bar with a page of 100, because everything fits,
        // but does with a page of 99. A page of 0 means that no page size is known, and any real
        // range then counts.
        const bool needed = s.nMax > s.nMin && (s.nPage == 0 || int(s.nPage) <= s.nMax - s.nMin);
        if (needed || !(info->fMask & SIF_DISABLENOSCROLL))
            ShowScrollBar(bar, needed);
    }
    return TRUE;
}

BOOL Wnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const {
    WindowData* d = FindWindowData(m_hWnd);
    if (!d || !info)
        return FALSE;
    if (bar == SB_CTL) {
        info->fMask = mask;
        return ::wk::SendMessage(m_hWnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
    }
    if (bar != SB_HORZ && bar != SB_VERT)
        return FALSE;
    if (const ScrollBar* ctrl = GetScrollBarCtrl(bar))
        return ctrl->GetScrollInfo(info, mask);
    const SCROLLINFO& s = d->scroll[bar];
    // Fields outside the mask are left as the caller had them.
    if (mask & SIF_RANGE)
        info->nMin = s.nMin, info->nMax = s.nMax;
    if (mask & SIF_PAGE)
        info->nPage = s.nPage;
    if (mask & SIF_POS)
        info->nPos = s.nPos;
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = s.nTrackPos;
    info->fMask = mask;
    return TRUE;
}

int Wnd::SetScrollPos(int bar, int pos, BOOL redraw) {
    SCROLLINFO si;
    GetScrollInfo(bar, &si, SIF_POS);
    // Read before the change, because the old position is the result. The new one may differ from
    // pos, since SetScrollInfo clamps it.
    const int old = si.nPos;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(bar, &si, redraw);
    return old;
}

int Wnd::GetScrollPos(int bar) const {
    SCROLLINFO si;
    GetScrollInfo(bar, &si, SIF_POS);
    return si.nPos;
}

void Wnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    si.nMin = minPos, si.nMax = maxPos;
    SetScrollInfo(bar, &si, redraw);
}

void Wnd::GetScrollRange(int bar, int* minPos, int* maxPos) const {
    SCROLLINFO si;
    GetScrollInfo(bar, &si, SIF_RANGE);
    if (minPos)
        *minPos = si.nMin;
    if (maxPos)
        *maxPos = si.nMax;
}

void Wnd::UpdateDialogControls(CmdTarget* target, BOOL disableIfNoHandler) {
    for (HWND c : GetChildren()) {
        WindowData* d = FindWindowData(c);
        // Controls without an id of their own, such as labels, have 0 or 0xFFFF (-1 in 16 bits)
        // and cannot be matched to a command.
        if (!d || d->id == 0 || d->id == 0xFFFF)
            continue;
        CmdUI ui;
        ui.m_nID = d->id;
        ui.m_pOther = FromHandle(c);
        // Check boxes and radio buttons are not disabled for want of a handler: they act without
        // one.
        const DWORD type = d->style & BS_TYPEMASK;
        const bool selfActing =
            d->className == "Button" && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON;
        ui.DoUpdate(target, disableIfNoHandler && !selfActing);
    }
}

// ---- generic default processing
// ----------------------------------------------------------------------------

LRESULT GenericDefWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    WindowData* d = FindWindowData(h);
    if (!d)
        return 0;
    switch (msg) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(l);
        // A null text counts as empty.
        d->text = text ? text : "";
        SyncPeer(h, SyncText);
        if (Wnd* o = Wnd::FromHandle(h))
            o->Invalidate();
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(l);
        if (!buffer || w == 0)
            return 0;
        // The buffer size in w includes the closing zero. Example: with w = 4 the text "Hello" is
        // copied as "Hel" plus the zero, and the result is 3.
        const size_t n = std::min(size_t(w) - 1, d->text.size());
        std::memcpy(buffer, d->text.data(), n);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(d->text.size());
    case WM_CLOSE:
        // This also removes the record, so d must not be used afterwards.
        DestroyWindow(h);
        return 0;
    case WM_PAINT:
        // A window without a paint handler has to be marked as painted here, or UpdateWindow would
        // ask for WM_PAINT again on every call.
        d->needsPaint = false;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        // The font is copied, so the caller's object need not outlive the message.
        if (const auto* font = reinterpret_cast<const gfx::Font*>(w))
            d->font = *font, d->hasFont = true;
        SyncPeer(h, SyncFont);
        return 0;
    case WM_SETCURSOR:
        // The parent gets the first say over its children's cursor.
        if (d->parent && (d->style & WS_CHILD) && SendMessage(d->parent, WM_SETCURSOR, w, l))
            return TRUE;
        if (LOWORD(std::uint64_t(l)) == HTCLIENT)
            SetCursor(LoadCursor(IDC_ARROW));
        // FALSE lets a child that asked its parent go on and set its own cursor; TRUE from a
        // parent ends the matter.
        return FALSE;
    case WM_IME_CHAR: {
        // Posted on as the typed character. WM_CHAR carries whole characters here, so the two
        // halves of a surrogate pair become one WM_CHAR (a half without its partner is dropped).
        const auto unit = char16_t(w);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            d->imeHighSurrogate = unit;
            return 0;
        }
        char32_t c = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (!d->imeHighSurrogate)
                return 0;
            // Each half carries 10 bits. Example: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((char32_t(d->imeHighSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
        }
        // Cleared after any complete character, so a stray first half cannot join a later second
        // half.
        d->imeHighSurrogate = 0;
        PostMessage(h, WM_CHAR, WPARAM(c), l);
        return 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
        // Unhandled wheel and context menu messages climb from child to parent until a window
        // handles them or the top-level window is reached.
        if (d->parent && (d->style & WS_CHILD))
            return SendMessage(d->parent, msg, w, l);
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // Here wParam points to a structure that takes the colours, and the answer is left in it.
        // Edits and list boxes get the window colours, the other kinds the button face colours.
        if (auto* colors = reinterpret_cast<CtlColor*>(w)) {
            const bool edit = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
            colors->text = GetSysColor(edit ? COLOR_WINDOWTEXT : COLOR_BTNTEXT);
            colors->background = GetSysColor(edit ? COLOR_WINDOW : COLOR_BTNFACE);
            colors->brush = colors->background;
        }
        return 0;
    default:
        return 0;
    }
}

// ---- free functions
// ----------------------------------------------------------------------------------------

LRESULT SendMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
    App* app = App::Get();
    // Messages are delivered by the application object, so without one nothing is sent and the
    // result is 0.
    return app ? app->Send(h, msg, w, l) : 0;
}

BOOL PostMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
    App* app = App::Get();
    return app ? app->Post(h, msg, w, l) : FALSE;
}

BOOL IsWindow(HWND h) {
    return FindWindowData(h) != nullptr;
}

HWND GetParent(HWND h) {
    WindowData* d = FindWindowData(h);
    // Unlike Wnd::GetParent, this gives the owner for a window without a parent.
    return d ? (d->parent ? d->parent : d->owner) : 0;
}

HWND GetDlgItem(HWND parent, UINT id) {
    Wnd* p = Wnd::FromHandle(parent);
    return p ? p->GetDlgItemHwnd(id) : 0;
}

UINT GetDlgCtrlID(HWND h) {
    WindowData* d = FindWindowData(h);
    return d ? d->id : 0;
}

UINT_PTR SetTimer(HWND h, UINT_PTR id, UINT elapseMs) {
    App* app = App::Get();
    if (!app || !FindWindowData(h))
        return 0;
    app->SetTimer(h, id, elapseMs);
    // The id is the result and 0 means failure, so a timer with the id 0 cannot be told from a
    // failed call.
    return id;
}

BOOL KillTimer(HWND h, UINT_PTR id) {
    App* app = App::Get();
    return app && app->KillTimer(h, id);
}

HWND SetCapture(HWND h) {
    App* app = App::Get();
    return app ? app->SetCapture(h) : 0;
}

BOOL ReleaseCapture() {
    if (App* app = App::Get())
        app->ReleaseCapture();
    return TRUE;
}

HWND GetCapture() {
    App* app = App::Get();
    return app ? app->GetCapture() : 0;
}

HWND SetFocus(HWND h) {
    App* app = App::Get();
    return app ? app->SetFocus(h) : 0;
}

HWND GetFocus() {
    App* app = App::Get();
    return app ? app->GetFocus() : 0;
}

namespace {

// Runs an operation on the window of a handle: FALSE for a handle without a window, else TRUE.
template <class Fn> BOOL ForWindow(HWND h, Fn&& fn) {
    Wnd* w = Wnd::FromHandle(h);
    if (!w)
        return FALSE;
    fn(*w);
    return TRUE;
}

} // namespace

BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase) {
    return ForWindow(h, [&](Wnd& w) { w.InvalidateRect(r, erase); });
}

BOOL UpdateWindow(HWND h) {
    return ForWindow(h, [&](Wnd& w) { w.UpdateWindow(); });
}

BOOL EnableWindow(HWND h, BOOL enable) {
    // Does not use ForWindow, because the caller wants the earlier state that the method returns,
    // not whether the window exists.
    Wnd* w = Wnd::FromHandle(h);
    return w ? w->EnableWindow(enable) : FALSE;
}

BOOL IsWindowEnabled(HWND h) {
    Wnd* w = Wnd::FromHandle(h);
    return w ? w->IsWindowEnabled() : FALSE;
}

BOOL ShowWindow(HWND h, int cmd) {
    Wnd* w = Wnd::FromHandle(h);
    return w ? w->ShowWindow(cmd) : FALSE;
}

BOOL SetWindowText(HWND h, const std::string& text) {
    return ForWindow(h, [&](Wnd& w) { w.SetWindowText(text); });
}

std::string GetWindowText(HWND h) {
    Wnd* w = Wnd::FromHandle(h);
    return w ? w->GetWindowText() : std::string();
}

BOOL GetClientRect(HWND h, RECT* r) {
    return ForWindow(h, [&](Wnd& w) { w.GetClientRect(r); });
}

BOOL GetWindowRect(HWND h, RECT* r) {
    return ForWindow(h, [&](Wnd& w) { w.GetWindowRect(r); });
}

BOOL ScreenToClient(HWND h, POINT* p) {
    return ForWindow(h, [&](Wnd& w) { w.ScreenToClient(p); });
}

BOOL ClientToScreen(HWND h, POINT* p) {
    return ForWindow(h, [&](Wnd& w) { w.ClientToScreen(p); });
}

BOOL TrackMouseEvent(HWND h, DWORD flags) {
    App* app = App::Get();
    if (!app || !FindWindowData(h))
        return FALSE;
    // TME_CANCEL together with TME_LEAVE stops the tracking instead of starting it.
    if (flags & TME_LEAVE)
        app->TrackLeave(h, !(flags & TME_CANCEL));
    return TRUE;
}

// Runs a nested message loop for a drag and returns only when it is over. The filter feeds mouse
// moves to onMove and notes how the drag ended, while the loop's condition watches for that, for a
// lost capture and for the end of the window.
MouseLoopEnd RunMouseLoop(HWND h, const std::function<void(const MSG&)>& onMove) {
    App* app = App::Get();
    if (!app || !app->GetBackend() || !IsWindow(h))
        return MouseLoopEnd::Failed;
    app->SetCapture(h);
    bool ended = false;
    // The answer for a loop that ends without a button release or Escape.
    MouseLoopEnd result = MouseLoopEnd::CaptureLost;
    app->PushMessageFilter([&](MSG& m) {
        if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
            if (m.hwnd != h)
                return false;
            // Called for the release as well, so the caller sees the final position before the
            // loop ends.
            onMove(m);
            if (m.message == WM_LBUTTONUP)
                ended = true, result = MouseLoopEnd::ButtonUp;
            return true;
        }
        if (m.message == WM_KEYDOWN && m.wParam == WPARAM(VK_ESCAPE)) {
            ended = true, result = MouseLoopEnd::Escape;
            return true;
        }
        return (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
               m.message == WM_KEYDOWN ||
               m.message == WM_KEYUP; // nothing else reaches windows while the loop runs
    });
    // onMove can move the capture or destroy the window, so both are tested along with the flag.
    app->GetBackend()->RunLoopUntil(
        [&] { return ended || app->GetCapture() != h || !IsWindow(h); });
    // The filter refers to local variables of this function and has to be gone before they are.
    app->PopMessageFilter();
    // Released only if this window still holds it; a capture taken by another window in the
    // meantime is left alone.
    if (app->GetCapture() == h)
        app->ReleaseCapture();
    return ended ? result : MouseLoopEnd::CaptureLost;
}

LONG_PTR SetWindowLongPtr(HWND h, int index, LONG_PTR value) {
    WindowData* d = FindWindowData(h);
    // Only the user data slot is supported; for another index nothing is stored and the result is
    // 0.
    if (!d || index != GWLP_USERDATA)
        return 0;
    // Returns the earlier value, so a caller can put it back later.
    return std::exchange(d->userData, value);
}

LONG_PTR GetWindowLongPtr(HWND h, int index) {
    WindowData* d = FindWindowData(h);
    return d && index == GWLP_USERDATA ? d->userData : 0;
}

} // namespace wk
