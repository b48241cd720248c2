/*
 * Builds dialogs from registered templates, runs them modally or modelessly, and moves values
 * between their controls and member variables. A template is looked up by language and number, its
 * units are scaled to pixels by the font, and each item becomes a window before WM_INITDIALOG lets
 * the dialog fill itself. A modal run then either takes a queued answer or enters the backend's
 * loop until EndDialog marks it done. Anchors recorded against the original size drive the layout
 * on resizing. The exchange functions share one DDX object, which carries the direction, the last
 * control and the failure flag.
 */
#include "platform/window/core/Dialog.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <typeinfo>

#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/OpenModals.h"
#include "platform/window/core/WindowData.h"

namespace wk {

// ---- templates and classes
// ---------------------------------------------------------------------------------

namespace {

// The mutex guards all the other members. Templates are keyed by language and number, where an
// empty language holds the neutral version that lookups fall back to.
struct Registry {
    std::mutex mutex;
    std::map<std::pair<std::string, UINT>, DialogTemplate> templates;
    std::map<std::string, WindowFactory> factories;
    std::string language;
};

// A function-local static is built on first use, so registrations made by other files' static
// initializers find it ready.
Registry& Reg() {
    static Registry r;
    return r;
}

} // namespace

// Registering the same language and number again overwrites the stored template in place, which
// also changes what earlier returned pointers see.
void RegisterDialogTemplate(const DialogTemplate& tmpl, const std::string& language) {
    std::lock_guard lock(Reg().mutex);
    Reg().templates[{language, tmpl.id}] = tmpl;
}

// Tries the given language, or the current one if none is given, and then the neutral entry: with
// "de" set, template 100 is sought as de/100 and then as the neutral 100. The pointer outlives the
// lock because map nodes do not move, but the template behind it can be overwritten, so callers
// that run handlers copy it first.
const DialogTemplate* FindDialogTemplate(UINT id, const std::string& language) {
    std::lock_guard lock(Reg().mutex);
    const std::string lang = language.empty() ? Reg().language : language;
    auto it = Reg().templates.find({lang, id});
    if (it == Reg().templates.end())
        it = Reg().templates.find({std::string(), id});
    return it == Reg().templates.end() ? nullptr : &it->second;
}

void SetDialogLanguage(const std::string& language) {
    std::lock_guard lock(Reg().mutex);
    Reg().language = language;
}

void RegisterWindowClass(const std::string& className, WindowFactory factory) {
    std::lock_guard lock(Reg().mutex);
    Reg().factories[className] = std::move(factory);
}

// Returns null for an unregistered class. The caller owns the new object.
Wnd* CreateWindowObject(const std::string& className) {
    WindowFactory f;
    {
        std::lock_guard lock(Reg().mutex);
        auto it = Reg().factories.find(className);
        if (it == Reg().factories.end())
            return nullptr;
        // The factory is copied out and called after the lock is released; one that registers or
        // looks up something itself would otherwise block on the same mutex.
        f = it->second;
    }
    return f();
}

namespace {

// A template's button keeps the plain child's handling of WM_DRAWITEM: an owner-drawn one is drawn
// by its dialog, as when no object of the dialog's own stands for it.
class TemplateButton final : public Button {
public:
    BOOL OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override {
        return Wnd::OnChildNotify(msg, w, l, result);
    }
};

// Gives every control class a creation function of the same signature, so that the table below can
// hold plain function pointers.
template <class T> Wnd* MakeControl() {
    return new T;
}

// The object of a standard control a template names, so that its item is the control class it
// looks like (GetDlgItem of a combo box is a ComboBox); these classes keep no state of their own.
Wnd* CreateStandardControlObject(const std::string& className) {
    static const std::map<std::string, Wnd* (*)(), std::less<>> kControls = {
        {kStaticClass, MakeControl<Static>},         {kEditClass, MakeControl<Edit>},
        {kButtonClass, MakeControl<TemplateButton>}, {kComboBoxClass, MakeControl<ComboBox>},
        {kListBoxClass, MakeControl<ListBox>},       {kListViewClass, MakeControl<ListCtrl>},
        {kTreeViewClass, MakeControl<TreeCtrl>},     {kUpDownClass, MakeControl<SpinButton>},
        {kTrackBarClass, MakeControl<SliderCtrl>},   {kProgressClass, MakeControl<Progress>},
        {kScrollBarClass, MakeControl<ScrollBar>},   {kHyperLinkClass, MakeControl<HyperLink>},
    };
    // Null for a class that is not in the table; the caller then falls back to a plain Wnd.
    const auto it = kControls.find(className);
    return it == kControls.end() ? nullptr : it->second();
}

} // namespace

// Horizontal units are quarters of the base width, vertical ones eighths of the base height. With
// a base of 8 by 16, {7, 7, 57, 21} becomes {14, 14, 114, 42}. Edges are scaled rather than sizes,
// so two items that share an edge in units still share it in pixels.
RECT MapDialogRect(const RECT& dlu, SIZE base) {
    return RECT{MulDiv(dlu.left, base.cx, 4), MulDiv(dlu.top, base.cy, 8),
                MulDiv(dlu.right, base.cx, 4), MulDiv(dlu.bottom, base.cy, 8)};
}

// ---- Dialog
// ------------------------------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(Dialog, Wnd)
WK_ON_MESSAGE(WM_INITDIALOG, OnInitDialogMessage)
WK_ON_COMMAND(IDOK, OnOkCommand)
WK_ON_COMMAND(IDCANCEL, OnCancelCommand)
WK_ON_WM_SIZE()
WK_ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
WK_END_MESSAGE_MAP()

BOOL Dialog::CreateFromTemplate(const DialogTemplate& tmpl, Wnd* parent, bool modal) {
    // Kept for the dialog's lifetime, since the items below and later calls of MapDialogRect scale
    // with the same units.
    m_BaseUnits = gfx::GetDialogBaseUnits(tmpl.font);
    RECT r = ::wk::MapDialogRect(RECT{0, 0, tmpl.size.cx, tmpl.size.cy}, m_BaseUnits);
    const bool child = (tmpl.style & WS_CHILD) != 0;
    if (!child && parent) {
        // Centred on the owner, as the dialog manager places it.
        RECT pr;
        parent->GetWindowRect(&pr);
        // An owner from 100 to 500 and a dialog 200 wide give a left edge of 100 + (400 - 200) / 2
        // = 200.
        OffsetRect(&r, pr.left + (pr.Width() - r.Width()) / 2,
                   pr.top + (pr.Height() - r.Height()) / 2);
    }
    // A modal dialog is created hidden and shown at the end, once its handler has filled the
    // controls.
    const DWORD style = modal ? (tmpl.style & ~WS_VISIBLE) : tmpl.style;
    if (!CreateEx(0, kDialogClass, tmpl.caption, style, r, parent, tmpl.id))
        return FALSE;
    SetFont(tmpl.font, FALSE);
    // The reference size for all anchors; SetResize and OnSize measure growth against it.
    m_OriginalSize = SIZE{r.Width(), r.Height()};
    for (const DialogItem& item : tmpl.items) {
        const RECT ir = ::wk::MapDialogRect(item.rect, m_BaseUnits);
        // A class registered by the program wins over the standard control of the same name, and a
        // plain Wnd stands in when neither knows the name.
        std::unique_ptr<Wnd> object(CreateWindowObject(item.className));
        if (!object)
            object.reset(CreateStandardControlObject(item.className));
        if (!object)
            object = std::make_unique<Wnd>();
        if (!object->CreateEx(item.exStyle, item.className, item.text, item.style | WS_CHILD, ir,
                              this, item.id)) {
            QC_LOG_ERROR("dialog %u: control %u of class \"%s\" not created", tmpl.id, item.id,
                         item.className.c_str());
            // One failed control does not stop the dialog; its object is freed here and the
            // remaining items are still made.
            continue;
        }
        // The window keeps its object until it is destroyed or a member control takes it over.
        if (WindowData* d = FindWindowData(object->m_hWnd))
            d->ownObject = std::move(object);
    }
    // The handler may destroy the dialog, so the handle is kept aside to test whether the window
    // still exists.
    const HWND h = m_hWnd;
    // Ends up in OnInitDialog. TRUE asks for the default focus set below, FALSE means the handler
    // has placed the focus itself.
    const BOOL focusDefault = BOOL(SendMessage(WM_INITDIALOG));
    if (!::wk::IsWindow(h))
        return FALSE;
    if (focusDefault) {
        // The focus goes to the first child, in child order, that is a visible and enabled tab
        // stop.
        for (HWND c : GetChildren()) {
            WindowData* d = FindWindowData(c);
            if (d && (d->style & WS_TABSTOP) && (d->style & WS_VISIBLE) &&
                !(d->style & WS_DISABLED)) {
                ::wk::SetFocus(c);
                break;
            }
        }
    }
    // A handler that already called EndDialog must not make the dialog flash up.
    if (modal && !m_bModalDone)
        ShowWindow(SW_SHOW);
    return TRUE;
}

// Disables the owner, creates the dialog, gets a result from a queued answer or from the modal
// loop, then enables the owner and destroys the window. Returns the value given to EndDialog, or
// -1 if the dialog could not be run or its window was destroyed without one.
INT_PTR Dialog::DoModal() {
    App* app = App::Get();
    const DialogTemplate* tmpl = m_HasOwnTemplate ? &m_Template : FindDialogTemplate(m_nIDTemplate);
    if (!app || !app->GetBackend()) {
        QC_LOG_ERROR("dialog %u: no application or backend for a modal run", m_nIDTemplate);
        return -1;
    }
    if (!tmpl) {
        QC_LOG_ERROR("dialog template %u not found", m_nIDTemplate);
        return -1;
    }
    Wnd* owner = m_pParentWnd ? m_pParentWnd->GetTopLevelParent() : AfxGetMainWnd();
    if (owner && !owner->IsWindow())
        owner = nullptr;
    // Remembers whether this call did the disabling. If an outer dialog has already disabled the
    // owner, an inner one must not enable it when it closes.
    const bool disableOwner = owner && owner->IsWindowEnabled();
    if (disableOwner)
        owner->EnableWindow(FALSE);
    // Set before creation because OnInitDialog may call EndDialog, which reads m_bModal. Resetting
    // the result and the flag also lets the same object run again.
    m_bModal = true;
    m_bModalDone = false;
    m_nModalResult = -1;
    const DialogTemplate copy = *tmpl; // the registry may change while the loop runs
    if (CreateFromTemplate(copy, owner, true) && !m_bModalDone) {
        // A queued answer ends the dialog as its buttons would, without its loop.
        if (ModalAnswers::Modal answer;
            ModalAnswers::Get().TakeModal(DemangledTypeName(typeid(*this).name()), answer)) {
            QC_LOG_INFO("Dialog %s answered with %d",
                        DemangledTypeName(typeid(*this).name()).c_str(), int(answer.result));
            // The values go in before OnOK, so its validation sees them. This call may also end
            // the dialog itself, hence the repeated tests of m_bModalDone.
            OnAutomationAnswer(answer.json);
            if (!m_bModalDone && answer.result == IDOK) {
                OnOK();
                if (!m_bModalDone) {
                    // OnOK left the dialog open, as a failed validation does. With no user to
                    // correct it, it ends as cancelled instead of reporting an OK that was
                    // refused.
                    QC_LOG_WARNING("the dialog refused its OK answer: cancelled");
                    EndDialog(IDCANCEL);
                }
            }
            // Answers other than OK end the dialog with their own number, without going through
            // OnOK.
            if (!m_bModalDone)
                EndDialog(int(answer.result));
        }
    }
    if (m_hWnd && !m_bModalDone) {
        // Listed while it runs (the main window's own loop is the program's, not a box): its
        // title, its static texts and its push buttons.
        OpenModal open;
        open.kind = "dialog";
        open.className = DemangledTypeName(typeid(*this).name());
        open.title = GetWindowText();
        if (WindowData* d = FindWindowData(m_hWnd))
            for (HWND child : d->children)
                if (WindowData* c = FindWindowData(child)) {
                    // The low four bits hold the button type; 0 and 1 are the plain and the
                    // default push button, so check boxes and radio buttons are left out.
                    if (c->className == "Button" && (c->style & 0x0F) <= 1)
                        open.buttons.emplace_back(INT_PTR(c->id), c->text);
                    else if (c->className == "Static" && !c->text.empty())
                        open.text += (open.text.empty() ? "" : "\n") + c->text;
                }
        // OK goes through the dialog's own OnOK (its checks), as the queued answers do.
        open.end = [self = m_hWnd](INT_PTR result) {
            // The callback keeps the handle and looks the dialog up when called, so a request that
            // arrives after the window is gone does nothing instead of using a dead object.
            auto* dialog = dynamic_cast<Dialog*>(Wnd::FromHandlePermanent(self));
            if (!dialog || dialog->IsModalDone())
                return;
            if (result == IDOK)
                dialog->OnOK();
            // Still open after OK means that OnOK refused, and the dialog is then cancelled; other
            // results are passed on as they are.
            if (!dialog->IsModalDone())
                dialog->EndDialog(int(result == IDOK ? IDCANCEL : result));
        };
        open.takeValues = [self = m_hWnd](const std::string& json) {
            if (auto* dialog = dynamic_cast<Dialog*>(Wnd::FromHandlePermanent(self)))
                dialog->OnAutomationAnswer(json);
        };
        // The entry lives in this block, so the listing spans the loop and ends right after it.
        std::optional<OpenModals::Entry> listed;
        if (app->m_pMainWnd != this)
            listed.emplace(std::move(open));
        app->EnterModal(this);
        app->GetBackend()->RunModalLoop(*this);
        app->LeaveModal(this);
    }
    // The owner may have been closed during the loop. It is enabled before the dialog disappears,
    // the usual Win32 order, so that it can become active again.
    if (disableOwner && owner->IsWindow())
        owner->EnableWindow(TRUE);
    // Empty if the window was already destroyed while the loop ran.
    if (m_hWnd) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    m_bModal = false;
    return m_nModalResult;
}

BOOL Dialog::Create(UINT templateId, Wnd* parent) {
    const DialogTemplate* tmpl = FindDialogTemplate(templateId);
    if (!tmpl) {
        QC_LOG_ERROR("dialog template %u not found", templateId);
        return FALSE;
    }
    m_nIDTemplate = templateId;
    // Copied because handlers run during creation could register this template anew.
    const DialogTemplate copy = *tmpl;
    return CreateFromTemplate(copy, parent, false);
}

BOOL Dialog::CreateIndirect(const DialogTemplate& tmpl, Wnd* parent) {
    return CreateFromTemplate(tmpl, parent, false);
}

// Stores the result and asks the loop to stop; the window itself stays until DoModal goes on, so
// handlers still running can use the controls. A modeless dialog is only hidden, and destroying it
// is up to its owner.
void Dialog::EndDialog(int result) {
    m_nModalResult = result;
    m_bModalDone = true;
    if (m_bModal) {
        if (App* app = App::Get(); app && app->GetBackend())
            app->GetBackend()->EndModalLoop(*this);
    } else {
        ShowWindow(SW_HIDE);
    }
}

// For a window that vanishes under its running loop. The result keeps whatever DoModal set, -1,
// and a dialog that has already ended is left alone.
void Dialog::EndModalLoopOfDestroyedWindow() {
    if (!m_bModal || m_bModalDone)
        return;
    m_bModalDone = true;
    if (App* app = App::Get(); app && app->GetBackend())
        app->GetBackend()->EndModalLoop(*this);
}

LRESULT Dialog::OnInitDialogMessage(WPARAM, LPARAM) {
    return OnInitDialog();
}

// The first exchange also binds member controls through DDX_Control, so an override needs this
// call before it uses them.
BOOL Dialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// A failed validation returns without ending the dialog; DoModal and the listed callbacks detect
// such a refusal by testing m_bModalDone afterwards.
void Dialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// TRUE moves control contents into the members, FALSE the other way. The exchange functions return
// nothing, so a failure does not stop those after it: on FALSE some members may already hold new
// values.
BOOL Dialog::UpdateData(BOOL save) {
    DDX dx(this, save != FALSE);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

// Gives Escape and Return their dialog meaning before normal dispatch. TRUE means the key is used
// up; other messages, and keys for windows outside this dialog, return FALSE.
BOOL Dialog::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || !(msg->hwnd == m_hWnd || IsChild(FromHandle(msg->hwnd))))
        return FALSE;
    if (msg->wParam == WPARAM(VK_ESCAPE)) {
        // A control that takes every key (a canvas editing its text, an in-place edit) gets
        // Escape itself.
        if (msg->hwnd != m_hWnd && (::wk::SendMessage(msg->hwnd, WM_GETDLGCODE) & DLGC_WANTALLKEYS))
            return FALSE;
        // Sent as a command rather than by calling OnCancel, so it takes the same path as a click
        // on the Cancel button.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    if (msg->wParam == WPARAM(VK_RETURN)) {
        if (::wk::SendMessage(msg->hwnd, WM_GETDLGCODE) & DLGC_WANTALLKEYS)
            return FALSE;
        WindowData* d = FindWindowData(msg->hwnd);
        // Types 0 and 1 are push buttons: Return presses the one that has the focus instead of
        // choosing OK.
        if (d && d->className == kButtonClass && ((d->style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON)) {
            user::Click(msg->hwnd);
            return TRUE;
        }
        SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return TRUE;
    }
    return FALSE;
}

void Dialog::MapDialogRect(RECT* r) const {
    if (r)
        *r = ::wk::MapDialogRect(*r, m_BaseUnits);
}

void Dialog::SetDlgItemText(UINT id, const std::string& text) {
    ::wk::SetWindowText(GetDlgItemHwnd(id), text);
}
std::string Dialog::GetDlgItemText(UINT id) const {
    return ::wk::GetWindowText(GetDlgItemHwnd(id));
}
void Dialog::SetDlgItemInt(UINT id, int value) {
    SetDlgItemText(id, std::to_string(value));
}

// The whole trimmed text has to be a number: " 42 " gives 42, while "42px", an empty text or
// 3000000000 gives 0. Only ok tells such a 0 from a real one.
int Dialog::GetDlgItemInt(UINT id, BOOL* ok) const {
    const std::string text = std::string(qc::text::Trim(GetDlgItemText(id)));
    char* end = nullptr;
    errno = 0;
    // errno reports values too large for long; the range test is still needed where long is wider
    // than int.
    const long v = std::strtol(text.c_str(), &end, 10);
    const bool good =
        !text.empty() && end && *end == 0 && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
    if (ok)
        *ok = good;
    return good ? int(v) : 0;
}

void Dialog::CheckDlgButton(UINT id, UINT check) {
    ::wk::SendMessage(GetDlgItemHwnd(id), BM_SETCHECK, check);
}
UINT Dialog::IsDlgButtonChecked(UINT id) const {
    return UINT(::wk::SendMessage(GetDlgItemHwnd(id), BM_GETCHECK));
}
void Dialog::GotoDlgCtrl(Wnd* control) {
    if (control)
        control->SetFocus();
}

// Each factor is the share of the dialog's growth that an edge follows: 0 stays put, 1 moves along
// fully. Left 0 with right 1 stretches a control, 1 for both moves it. A second call for the same
// control replaces the first.
void Dialog::SetResize(UINT id, double ltx, double lty, double rbx, double rby) {
    Wnd* c = GetDlgItem(id);
    if (!c)
        return;
    std::erase_if(m_Anchors, [id](const Anchor& a) { return a.id == id; });
    // Anchors are relative to the size the dialog had when it was laid out.
    RECT client;
    GetClientRect(&client);
    RECT r = c->GetRectInParent();
    OffsetRect(&r, 0, 0);
    // Takes out the growth so far, so the stored rectangle fits the original size. With an
    // original width of 200, a present one of 260 and a right factor of 1, a right edge at 250 is
    // stored as 190; at width 300 OnSize then puts it at 290.
    const int dx = client.right - m_OriginalSize.cx, dy = client.bottom - m_OriginalSize.cy;
    r.left -= LONG(std::lround(dx * ltx)), r.right -= LONG(std::lround(dx * rbx));
    r.top -= LONG(std::lround(dy * lty)), r.bottom -= LONG(std::lround(dy * rby));
    m_Anchors.push_back(Anchor{id, ltx, lty, rbx, rby, r});
}

// Adjusts only the records, for a caller that has moved the controls and enlarged the dialog
// itself. Without it the next OnSize would put the controls back in their old places and count the
// added room as growth.
void Dialog::ShiftResizeItems(POINT offset, SIZE growth) {
    for (Anchor& a : m_Anchors)
        OffsetRect(&a.original, offset.x, offset.y);
    m_OriginalSize.cx += growth.cx;
    m_OriginalSize.cy += growth.cy;
}

void Dialog::OnSize(UINT, int cx, int cy) {
    // Positions are computed from the original layout each time, not from the last one, so
    // rounding errors do not pile up over many resizes.
    const int dx = cx - m_OriginalSize.cx, dy = cy - m_OriginalSize.cy;
    for (const Anchor& a : m_Anchors) {
        Wnd* c = GetDlgItem(a.id);
        if (!c)
            continue;
        const RECT r{a.original.left + LONG(std::lround(dx * a.ltx)),
                     a.original.top + LONG(std::lround(dy * a.lty)),
                     a.original.right + LONG(std::lround(dx * a.rbx)),
                     a.original.bottom + LONG(std::lround(dy * a.rby))};
        c->MoveWindow(r);
    }
    // An aligned up-down button stays at the edge of its buddy when the layout moves the buddy
    // (the buddy gave up that room when it was attached).
    if (m_Anchors.empty())
        return;
    // Runs after the anchors because it reads the new rectangles of the buddies.
    for (HWND child : GetChildren()) {
        WindowData* d = FindWindowData(child);
        if (!d || d->className != kUpDownClass || !(d->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
            continue;
        const HWND buddy = HWND(::wk::SendMessage(child, UDM_GETBUDDY));
        const WindowData* b = buddy ? FindWindowData(buddy) : nullptr;
        // Both rectangles are relative to their parent, so they can be compared only if the buddy
        // is a child of this dialog too.
        if (!b || b->parent != m_hWnd)
            continue;
        const LONG width = d->rect.right - d->rect.left;
        const RECT br = b->rect;
        const RECT sr = (d->style & UDS_ALIGNRIGHT)
                            ? RECT{br.right, br.top, br.right + width, br.bottom}
                            : RECT{br.left - width, br.top, br.left, br.bottom};
        // Moves the button only if its place has changed, for example when its buddy was anchored
        // and it was not.
        if (!EqualRect(&sr, &d->rect))
            Wnd::FromHandle(child)->MoveWindow(sr);
    }
}

BOOL Page::CreatePage(Wnd* parent, const RECT& where) {
    const DialogTemplate* found =
        m_HasOwnTemplate ? &m_Template : FindDialogTemplate(m_nIDTemplate);
    if (!found || !parent)
        return FALSE;
    // Works on a copy, so the style change does not reach the registered template.
    DialogTemplate tmpl = *found;
    // Makes a frameless child of the template; without WS_CHILD the page would be created as a
    // window of its own, centred on the parent.
    tmpl.style = (tmpl.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD | WS_VISIBLE;
    if (!CreateIndirect(tmpl, parent))
        return FALSE;
    // Replaces the template's size by the given place. This comes after creation, so anchors set
    // in OnInitDialog relate to the template's size and follow this move.
    MoveWindow(where);
    return TRUE;
}

// ---- DDX
// ---------------------------------------------------------------------------------------------------

HWND DDX::PrepareCtrl(UINT id) {
    // Recorded before the lookup, so that Fail names the right control even if it does not exist.
    m_idLastControl = id;
    const HWND h = m_pDlgWnd ? m_pDlgWnd->GetDlgItemHwnd(id) : 0;
    if (!h)
        Fail(qc::text::Format("no control %u in the dialog", id));
    return h;
}

// Logs the message, marks the whole exchange as failed and moves the focus to the control
// concerned. If several controls fail, the last one keeps the focus.
void DDX::Fail(const std::string& message) {
    QC_LOG_WARNING("data exchange failed at control %u: %s", m_idLastControl, message.c_str());
    m_bFailed = true;
    if (HWND h = m_pDlgWnd ? m_pDlgWnd->GetDlgItemHwnd(m_idLastControl) : 0)
        SetFocus(h);
}

void DDX_Control(DDX* dx, UINT id, Wnd& control) {
    if (control.m_hWnd)
        return; // already bound on an earlier exchange
    const HWND h = dx->PrepareCtrl(id);
    // Attaches the member to the window that the template created, so the member works on that
    // control from here on.
    if (h && !control.SubclassWindow(h))
        dx->Fail("the control could not be bound");
}

// Writes the control only if its text differs, so refreshing an unchanged field does not set its
// text again.
void DDX_Text(DDX* dx, UINT id, std::string& value) {
    const HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = GetWindowText(h);
    else if (GetWindowText(h) != value)
        SetWindowText(h, value);
}

// When saving, text that is not a whole number within int range fails the exchange and leaves the
// value as it was.
void DDX_Text(DDX* dx, UINT id, int& value) {
    const HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (!dx->m_bSaveAndValidate) {
        const std::string text = std::to_string(value);
        if (GetWindowText(h) != text)
            SetWindowText(h, text);
        return;
    }
    const std::string text(qc::text::Trim(GetWindowText(h)));
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX) {
        dx->Fail("Please enter an integer.");
        return;
    }
    value = int(v);
}

void DDX_Text(DDX* dx, UINT id, double& value) {
    const HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (!dx->m_bSaveAndValidate) {
        char buffer[64];
        // Fifteen digits show 0.1 as 0.1, where seventeen would show 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.15g", value);
        if (GetWindowText(h) != buffer)
            SetWindowText(h, buffer);
        return;
    }
    const std::string text(qc::text::Trim(GetWindowText(h)));
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod also accepts "inf" and "nan" and turns 1e999 into infinity; the test for a finite
    // value refuses them all.
    if (text.empty() || !end || *end != 0 || !std::isfinite(v)) {
        dx->Fail("Please enter a number.");
        return;
    }
    value = v;
}

void DDX_Check(DDX* dx, UINT id, int& value) {
    const HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        value = int(SendMessage(h, BM_GETCHECK));
    else
        SendMessage(h, BM_SETCHECK, WPARAM(value));
}

// The index is -1 while nothing is selected, and writing -1 clears the selection.
void DDX_CBIndex(DDX* dx, UINT id, int& index) {
    const HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        index = int(SendMessage(h, CB_GETCURSEL));
    else
        SendMessage(h, CB_SETCURSEL, WPARAM(index));
}

void DDX_LBIndex(DDX* dx, UINT id, int& index) {
    const HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    if (dx->m_bSaveAndValidate)
        index = int(SendMessage(h, LB_GETCURSEL));
    else
        SendMessage(h, LB_SETCURSEL, WPARAM(index));
}

// Treats the buttons from firstId onwards as one group and exchanges the zero-based position of
// the checked one. The walk follows child order, not control numbers, and ends at the first child
// that is not a button, so a label in the middle would cut the group short.
void DDX_Radio(DDX* dx, UINT firstId, int& index) {
    const HWND first = dx->PrepareCtrl(firstId);
    if (!first)
        return;
    Wnd* parent = dx->m_pDlgWnd;
    const std::vector<HWND> children = parent->GetChildren();
    auto it = std::find(children.begin(), children.end(), first);
    // Stays -1 if no button in the group is checked.
    if (dx->m_bSaveAndValidate)
        index = -1;
    int n = 0;
    for (; it != children.end(); ++it, ++n) {
        WindowData* d = FindWindowData(*it);
        if (!d || d->className != kButtonClass)
            break;
        // The first button normally carries WS_GROUP itself, so the style counts as an end only
        // from the second one on.
        if (n > 0 && (d->style & WS_GROUP))
            break; // the next group starts
        if (dx->m_bSaveAndValidate) {
            if (SendMessage(*it, BM_GETCHECK) == BST_CHECKED)
                index = n;
        } else {
            // Sets every button of the group, so the old choice is cleared as well; an index of -1
            // leaves them all unchecked.
            SendMessage(*it, BM_SETCHECK, n == index ? BST_CHECKED : BST_UNCHECKED);
        }
    }
}

void DDX_Slider(DDX* dx, UINT id, int& value) {
    const HWND h = dx->PrepareCtrl(id);
    if (!h)
        return;
    // When writing, TRUE asks the slider to redraw itself at the new position.
    if (dx->m_bSaveAndValidate)
        value = int(SendMessage(h, TBM_GETPOS));
    else
        SendMessage(h, TBM_SETPOS, TRUE, LPARAM(value));
}

} // namespace wk
