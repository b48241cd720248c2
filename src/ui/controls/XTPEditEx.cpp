/*
 * Runs a search box made of three windows: a frame that paints background, border, picture and
 * cue, a native edit inside it that takes the typing, and a clear button beside the frame under
 * the same parent. Text set on the frame goes down to the edit through OnSetTextMessage, and typed
 * text comes back up through OnCommand. The handlers for focus, hover, enabling and text changes
 * end in UpdateState, which derives the cue, the edit's visibility and the button's picture.
 * CalcLayout derives all rectangles from the frame's height and the paddings, and
 * RepositionClearButton applies them to the button.
 */
#include "ui/controls/XTPEditEx.h"

#include "base/appbase/ApplicationBase.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/WindowData.h"
#include "ui/icons/IconLoader.h"

namespace qc::ui {

namespace {

constexpr DWORD BS_CENTER = 0x300;
constexpr DWORD BS_VCENTER = 0xC00;
constexpr DWORD WS_EX_RIGHT = 0x1000;
constexpr DWORD WS_EX_RTLREADING = 0x2000;
constexpr DWORD kEditStyles = 0xFFFF; // the edit's own style bits

// Keeps just the SVG text, which is rasterized at the final size when painting, so the 16 does not
// limit the picture. A null name or a failed load gives an empty string, which the callers take as
// no picture.
std::string LoadSvgText(const char* name) {
    if (!name)
        return {};
    std::unique_ptr<wk::Icon> icon = LoadSvgIcon(name, 16);
    return icon && icon->Get(wk::ImageNormal) ? icon->Get(wk::ImageNormal)->svg : std::string();
}

} // namespace

int FindNoCase(std::string_view text, std::string_view needle) {
    return base::CApplicationBase::FindNoCase(text, needle);
}

// ---- the native edit inside the frame: tells the frame where the mouse is ----
class CXTPEditEx::InnerEdit : public wk::Edit {
public:
    explicit InnerEdit(CXTPEditEx& owner) : m_Owner(owner) {}
    // Only watches the mouse; each message still goes on to the native edit. While the mouse is
    // over the edit the frame gets no mouse messages, which is why hovering here has a flag of its
    // own.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == wk::WM_MOUSEMOVE && !m_Owner.m_bHotEdit) {
            m_Owner.m_bHotEdit = true;
            // The leave message has to be requested on each entry; without it m_bHotEdit would
            // stay set.
            wk::TrackMouseEvent(m_hWnd, wk::TME_LEAVE);
            m_Owner.UpdateState();
        } else if (msg == wk::WM_MOUSELEAVE && m_Owner.m_bHotEdit) {
            m_Owner.m_bHotEdit = false;
            m_Owner.UpdateState();
        }
        return wk::Edit::WindowProc(msg, w, l);
    }

private:
    CXTPEditEx& m_Owner;
};

// ---- clear button ----

WK_BEGIN_MESSAGE_MAP(CXTPClearTextButton, CXTPButtonEx)
WK_ON_CONTROL_REFLECT(wk::BN_CLICKED, OnClicked)
WK_ON_MESSAGE(wk::WM_ENABLE, OnEnableMessage)
WK_END_MESSAGE_MAP()

BOOL CXTPClearTextButton::Create(CXTPEditEx* owner, UINT id) {
    // The button becomes a child of the owner's parent, so the owner needs both a window and a
    // parent by now.
    if (!owner || !owner->m_hWnd || !owner->GetParent())
        return FALSE;
    m_pOwner = owner;
    DWORD style = wk::WS_CHILD | wk::WS_TABSTOP | BS_CENTER | BS_VCENTER;
    if (owner->GetStyle() & wk::WS_VISIBLE)
        style |= wk::WS_VISIBLE;
    // Created with an empty rectangle; RepositionClearButton gives it its place.
    if (!Button::Create("X", style, RECT{0, 0, 0, 0}, owner->GetParent(), id))
        return FALSE;
    SetFont(owner->GetFont(), FALSE);
    EnableWindow(owner->IsWindowEnabled());
    return TRUE;
}

void CXTPClearTextButton::OnClicked() {
    if (m_pOwner)
        m_pOwner->ClearText();
}

LRESULT CXTPClearTextButton::OnEnableMessage(WPARAM, LPARAM) {
    Invalidate(TRUE);
    return 0;
}

BOOL CXTPClearTextButton::PreTranslateMessage(wk::MSG* msg) {
    // Handled on key down. Returning TRUE ends the message here, so a space does not go on to
    // click the button and clear a second time.
    if (msg->hwnd == m_hWnd && msg->message == wk::WM_KEYDOWN &&
        (msg->wParam == WPARAM(wk::VK_RETURN) || msg->wParam == WPARAM(wk::VK_SPACE))) {
        if (m_pOwner)
            m_pOwner->ClearText();
        return TRUE;
    }
    return CXTPButtonEx::PreTranslateMessage(msg);
}

void CXTPClearTextButton::DrawButton(gfx::Canvas& dc) {
    // The flat look below is for a button at rest that shows a picture. A caption, such as the "X"
    // left when no picture loads, gets the usual themed face, and so does the pushed state.
    if (IsPushed() || !m_pOwner || !GetWindowText().empty()) {
        CXTPButtonEx::DrawButton(dc);
        return;
    }
    const RECT face = GetButtonRect();
    const bool enabled = IsWindowEnabled() != FALSE;
    // The owner's colour makes the button look like a part of the box, although it is a separate
    // window.
    dc.FillSolidRect(face, IsHot() && enabled ? wk::GetSysColor(wk::COLOR_BTNFACE)
                                              : m_pOwner->BackgroundColor());
    const auto& icon = GetIcon();
    if (!icon)
        return;
    // UpdateState swaps in icons without a hot picture, so the fallback to the normal one is
    // regularly needed.
    const wk::Icon::Picture* p = icon->Get(IsHot() && enabled ? wk::ImageHot : wk::ImageNormal);
    if (!p)
        p = icon->Get(wk::ImageNormal);
    const SIZE size = GetImageSize();
    gfx::Image picture;
    if (!p || size.cx <= 0 || size.cy <= 0)
        return;
    if (p->IsVector())
        (void)wk::RasterizeSvg(p->svg, size.cx, size.cy, picture);
    else
        picture = p->raster;
    if (picture.IsNull())
        return;
    const RECT content = GetContentRect();
    dc.DrawImage(content.left + (content.Width() - picture.Width()) / 2,
                 content.top + (content.Height() - picture.Height()) / 2, picture, nullptr, true);
}

// ---- the frame ----

WK_BEGIN_MESSAGE_MAP(CXTPEditEx, wk::Wnd)
WK_ON_WM_CREATE()
WK_ON_WM_SIZE()
WK_ON_MESSAGE(wk::WM_WINDOWPOSCHANGED, OnWindowPosChanged)
WK_ON_MESSAGE(wk::WM_ENABLE, OnEnableMessage)
WK_ON_MESSAGE(wk::WM_SHOWWINDOW, OnShowWindowMessage)
WK_ON_MESSAGE(wk::WM_SETTEXT, OnSetTextMessage)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_ON_WM_SETFOCUS()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_MOUSELEAVE()
WK_END_MESSAGE_MAP()

CXTPEditEx::CXTPEditEx() = default;

CXTPEditEx::~CXTPEditEx() {
    // The button belongs to the parent window, so destroying the frame would not take it along.
    if (m_ClearButton.m_hWnd)
        m_ClearButton.DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

int CXTPEditEx::ScaleX(int v) const {
    // Rounds to the nearest pixel: 3 at 120 DPI is (360 + 48) / 96 = 4, for an exact 3.75.
    return (v * wk::Dpi().x + 48) / 96;
}

int CXTPEditEx::ScaleY(int v) const {
    return (v * wk::Dpi().y + 48) / 96;
}

BOOL CXTPEditEx::Create(DWORD style, const RECT& rect, wk::Wnd* parent, UINT id) {
    return CreateEx(0, "CXTPEditEx", "", style | wk::WS_CHILD, rect, parent, id);
}

BOOL CXTPEditEx::ReplaceEdit(wk::HWND placeholder) {
    return ReplaceWindow(placeholder, "CXTPEditEx");
}

wk::Edit& CXTPEditEx::GetEdit() {
    // Valid only once the frame's window exists, because MakeEdit creates the object while
    // handling WM_CREATE.
    return *m_pEdit;
}

int CXTPEditEx::OnCreate(wk::CREATESTRUCT* cs) {
    (void)cs;
    MakeEdit();
    // A result of -1 makes the creation of the frame fail, so a frame does not come up without its
    // edit.
    return m_pEdit && m_pEdit->m_hWnd ? 0 : -1;
}

void CXTPEditEx::MakeEdit() {
    if (m_pEdit && m_pEdit->m_hWnd)
        return;
    m_pEdit = std::make_unique<InnerEdit>(*this);
    // The low 16 style bits given to the frame are the edit's, ES_READONLY for example. The frame
    // keeps them as well, and BackgroundColor reads them there.
    const DWORD style = wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::ES_FRAMELESS |
                        (GetStyle() & kEditStyles);
    if (!m_pEdit->Create(style, RECT{0, 0, 0, 0}, this, GetDlgCtrlID()))
        return;
    m_pEdit->SetFont(GetFont(), FALSE);
    // The edit starts enabled, so a frame that is already disabled has to pass that on here.
    if (!IsWindowEnabled())
        m_pEdit->EnableWindow(FALSE);
    CalcLayout();
    UpdateState();
}

void CXTPEditEx::CalcLayout() {
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    // Picture and button are squares as high as the frame, less their padding. Take a 200 x 24
    // frame at (10, 10), 96 DPI and paddings of 4: the picture spans 4 to 20 in the frame, the
    // button 190 to 206 in the parent.
    const int H = client.bottom;
    m_rcIcon = RECT{};
    if (HasIcon()) {
        m_rcIcon = RECT{0, 0, H, H};
        InflateRect(&m_rcIcon, -ScaleX(m_nIconPadding), -ScaleY(m_nIconPadding));
    }
    const RECT W = GetRectInParent();
    m_rcButton = RECT{W.right - H, W.top, W.right, W.top + H};
    InflateRect(&m_rcButton, -ScaleX(m_nButtonPadding), -ScaleY(m_nButtonPadding));
    // The client area inside the frame's border, less the picture and the button.
    const int bx = ScaleX(2), by = ScaleY(2);
    // In the same example the edit starts as 2 to 198. The picture adds 4 + 16 - 2 = 18 on the
    // left, making 20, and the button takes 16 - 2 + 4 = 18 on the right, leaving 180, which is
    // the button's left edge in frame coordinates.
    m_rcEdit = RECT{bx, by, std::max<int>(bx, client.right - bx), std::max<int>(by, H - by)};
    if (HasIcon())
        m_rcEdit.left += ScaleX(m_nIconPadding) + m_rcIcon.Width() - bx;
    if (m_ClearButton.m_hWnd)
        m_rcEdit.right -= m_rcButton.Width() - bx + ScaleX(m_nButtonPadding);
    // In a frame too narrow for both squares the edit gets zero width, not a negative one.
    m_rcEdit.right = std::max(m_rcEdit.left, m_rcEdit.right);
    if (m_pEdit && m_pEdit->m_hWnd)
        m_pEdit->MoveWindow(m_rcEdit);
}

void CXTPEditEx::RepositionClearButton() {
    if (!m_ClearButton.m_hWnd)
        return;
    CalcLayout();
    m_ClearButton.MoveWindow(m_rcButton);
    // Without SWP_NOZORDER the null window means the top of the z-order. This raises the button
    // above the frame it overlaps, without moving, sizing or activating it.
    m_ClearButton.SetWindowPos(nullptr, 0, 0, 0, 0,
                               wk::SWP_NOMOVE | wk::SWP_NOSIZE | wk::SWP_NOACTIVATE);
    Invalidate(FALSE);
    m_ClearButton.Invalidate(FALSE);
}

bool CXTPEditEx::SetIcon(const char* name, const char* focusedName) {
    m_strIconSvg.clear();
    m_strIconHotSvg.clear();
    m_strIconSvg = LoadSvgText(name);
    // A focused picture is loaded only beside a normal one, since HasIcon looks at the normal text
    // alone.
    if (!m_strIconSvg.empty())
        m_strIconHotSvg = LoadSvgText(focusedName);
    // Gaining or losing the picture moves the left edge of the edit.
    CalcLayout();
    if (m_hWnd)
        Invalidate(FALSE);
    return !m_strIconSvg.empty();
}

bool CXTPEditEx::SetClearButton(const char* name, const char* hotName, bool isSvg, double scale) {
    m_strButtonIcon.clear();
    m_strButtonFocusedIcon.clear();
    // The load below starts with the normal picture; UpdateState at the end swaps in the focused
    // one if the box is already focused or hot.
    m_bFocusedButtonIcon = false;
    m_bButtonSvg = isSvg;
    if (!name) {
        if (m_ClearButton.m_hWnd)
            m_ClearButton.DestroyWindow();
        // With the button's window gone, the edit gets its room back.
        CalcLayout();
        return true;
    }
    if (!m_ClearButton.m_hWnd && !m_ClearButton.Create(this, CXTPClearTextButton::kControlId))
        return false;
    m_strButtonIcon = name;
    m_strButtonFocusedIcon = hotName ? hotName : "";
    const bool set = isSvg ? m_ClearButton.SetSvgIcons(SIZE{0, 0}, name, hotName, FALSE)
                           : m_ClearButton.SetIconsByName(SIZE{0, 0}, name, hotName, FALSE);
    if (set) {
        // DrawButton goes by the caption: empty selects the flat picture, "X" the themed face.
        m_ClearButton.SetWindowText("");
        if (!isSvg)
            m_ClearButton.SetIconScale(scale);
    } else {
        m_ClearButton.SetIcon(SIZE{0, 0}, nullptr, FALSE);
        m_ClearButton.SetWindowText("X");
    }
    // Has to follow the creation of the button, as CalcLayout leaves room for it only while it has
    // a window.
    RepositionClearButton();
    UpdateState();
    return true;
}

void CXTPEditEx::SetCueText(const std::string& text) {
    m_strCueText = text;
    UpdateState();
}

void CXTPEditEx::SetPaddings(int iconPadding, int buttonPadding, bool redraw) {
    m_nIconPadding = iconPadding;
    m_nButtonPadding = buttonPadding;
    // Moves the edit at once, even without redraw; the button follows when RepositionClearButton
    // next runs.
    CalcLayout();
    if (redraw && m_hWnd) {
        RepositionClearButton();
        Invalidate(TRUE);
    }
}

void CXTPEditEx::ClearText() {
    // Goes through OnSetTextMessage to the edit, so the owner gets the usual change notification.
    SetWindowText("");
    if (m_pEdit && m_pEdit->m_hWnd && wk::GetFocus() != m_pEdit->m_hWnd) {
        // The edit may be hidden behind the cue, so it is shown before it takes the focus.
        m_pEdit->ShowWindow(wk::SW_SHOWNA);
        m_pEdit->SetFocus();
    }
}

bool CXTPEditEx::IsFocusedOrHot() const {
    const bool focused = m_pEdit && m_pEdit->m_hWnd && wk::GetFocus() == m_pEdit->m_hWnd;
    return focused || m_bHotFrame || m_bHotEdit;
}

void CXTPEditEx::UpdateState() {
    if (!m_hWnd || !m_pEdit || !m_pEdit->m_hWnd)
        return;
    const bool focused = wk::GetFocus() == m_pEdit->m_hWnd;
    const bool enabled = IsWindowEnabled() != FALSE;
    const bool cue =
        !focused && enabled && !m_strCueText.empty() && m_pEdit->GetWindowTextLength() == 0;
    // Touches the edit's visibility only when the cue changes, as this runs on each focus, hover
    // and text event.
    if (cue != m_bCueShown) {
        m_bCueShown = cue;
        m_pEdit->ShowWindow(cue ? wk::SW_HIDE : wk::SW_SHOWNA);
    }
    // The button shows its focused picture while the box is focused or under the mouse.
    const bool focusedLook = enabled && IsFocusedOrHot() && !m_strButtonFocusedIcon.empty();
    if (m_ClearButton.m_hWnd && m_bButtonSvg && focusedLook != m_bFocusedButtonIcon) {
        const std::string& picture = focusedLook ? m_strButtonFocusedIcon : m_strButtonIcon;
        // The flag follows only a successful load, so after a failure the next update tries again.
        if (m_ClearButton.SetSvgIcons(SIZE{0, 0}, picture, nullptr, TRUE))
            m_bFocusedButtonIcon = focusedLook;
    }
    Invalidate(FALSE);
    if (m_ClearButton.m_hWnd)
        m_ClearButton.Invalidate(FALSE);
}

COLORREF CXTPEditEx::BackgroundColor() const {
    // A read-only box is coloured like a disabled one: button face, and the parent is asked as for
    // a static control.
    const bool plain = IsWindowEnabled() && !(GetStyle() & wk::ES_READONLY);
    wk::CtlColor colors;
    colors.background = colors.brush =
        wk::GetSysColor(plain ? wk::COLOR_WINDOW : wk::COLOR_BTNFACE);
    colors.text = wk::GetSysColor(wk::COLOR_WINDOWTEXT);
    if (wk::Wnd* parent = GetParent())
        parent->SendMessage(plain ? wk::WM_CTLCOLOREDIT : wk::WM_CTLCOLORSTATIC,
                            reinterpret_cast<WPARAM>(&colors), LPARAM(m_hWnd));
    return colors.brush;
}

void CXTPEditEx::OnSize(UINT type, int cx, int cy) {
    (void)type, (void)cx, (void)cy;
    // Needed for a box without a clear button, where RepositionClearButton returns at once.
    CalcLayout();
    RepositionClearButton();
}

LRESULT CXTPEditEx::OnWindowPosChanged(WPARAM, LPARAM) {
    // The button is a sibling and does not travel with the frame, so a move without a new size
    // must place it again.
    RepositionClearButton();
    return 0;
}

LRESULT CXTPEditEx::OnEnableMessage(WPARAM w, LPARAM) {
    if (m_pEdit && m_pEdit->m_hWnd)
        m_pEdit->EnableWindow(w != 0);
    if (m_ClearButton.m_hWnd)
        m_ClearButton.EnableWindow(w != 0);
    UpdateState();
    Invalidate(TRUE);
    return 0;
}

LRESULT CXTPEditEx::OnShowWindowMessage(WPARAM w, LPARAM) {
    // Hiding the frame hides its child edit but not its sibling, which needs its own call.
    if (m_ClearButton.m_hWnd)
        m_ClearButton.ShowWindow(w ? wk::SW_SHOWNA : wk::SW_HIDE);
    return 0;
}

LRESULT CXTPEditEx::OnSetTextMessage(WPARAM, LPARAM l) {
    const char* text = reinterpret_cast<const char*>(l);
    if (wk::WindowData* d = wk::FindWindowData(m_hWnd))
        d->text = text ? text : "";
    // The flag stops a text set on the frame during the edit's notification from being pushed into
    // the edit again.
    if (!m_bSyncingText && m_pEdit && m_pEdit->m_hWnd) {
        m_bSyncingText = true;
        m_pEdit->SetWindowText(text ? text : ""); // its change notification reaches the owner
        m_bSyncingText = false;
    }
    return TRUE;
}

BOOL CXTPEditEx::OnCommand(WPARAM w, LPARAM l) {
    // Told apart by window handle, since the edit has the same control id as the frame.
    if (!m_pEdit || wk::HWND(l) != m_pEdit->m_hWnd)
        return wk::Wnd::OnCommand(w, l);
    const UINT code = HIWORD(w);
    // The copy is stored directly, because SetWindowText would send the text back to the edit. It
    // happens before the owner is notified, so an owner reading the frame's text then gets the new
    // one.
    if (code == wk::EN_CHANGE)
        if (wk::WindowData* d = wk::FindWindowData(m_hWnd))
            d->text = m_pEdit->GetWindowText();
    if (code == wk::EN_CHANGE || code == wk::EN_SETFOCUS || code == wk::EN_KILLFOCUS)
        UpdateState();
    wk::NotifyParentCommand(m_hWnd, code); // the owner hears the box, not its inner edit
    return TRUE;
}

void CXTPEditEx::OnSetFocus(wk::Wnd* old) {
    (void)old;
    if (m_pEdit && m_pEdit->m_hWnd) {
        m_pEdit->ShowWindow(wk::SW_SHOWNA);
        m_pEdit->SetFocus();
    }
}

void CXTPEditEx::OnLButtonDown(UINT flags, POINT pt) {
    (void)flags, (void)pt;
    if (IsWindowEnabled() && m_pEdit && m_pEdit->m_hWnd) {
        // While the cue shows, the edit is hidden and the click lands on the frame; showing the
        // edit first lets typing start.
        m_pEdit->ShowWindow(wk::SW_SHOWNA);
        m_pEdit->SetFocus();
    }
}

void CXTPEditEx::OnMouseMove(UINT flags, POINT pt) {
    (void)flags, (void)pt;
    if (!m_bHotFrame) {
        m_bHotFrame = true;
        wk::TrackMouseEvent(m_hWnd, wk::TME_LEAVE);
        UpdateState();
    }
}

void CXTPEditEx::OnMouseLeave() {
    // Passing from the border into the edit also ends here; m_bHotEdit then keeps the box hot.
    if (m_bHotFrame) {
        m_bHotFrame = false;
        UpdateState();
    }
}

void CXTPEditEx::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT client;
    GetClientRect(&client);
    const bool enabled = IsWindowEnabled() != FALSE;
    dc.FillSolidRect(client, BackgroundColor());
    dc.FrameRect(client, gfx::Brush::Solid(wk::GetSysColor(wk::COLOR_BTNSHADOW)));
    if (HasIcon() && m_rcIcon.Width() > 0) {
        const bool hot = enabled && IsFocusedOrHot() && !m_strIconHotSvg.empty();
        gfx::Image picture;
        if (wk::RasterizeSvg(hot ? m_strIconHotSvg : m_strIconSvg, m_rcIcon.Width(),
                             m_rcIcon.Width(), picture))
            dc.DrawImage(m_rcIcon.left, m_rcIcon.top, picture, nullptr, true);
    }
    if (m_bCueShown) {
        RECT r = m_rcEdit;
        // Shifts the cue by one icon padding from the edit's left edge: from 20 to 24 in the
        // layout example of CalcLayout.
        OffsetRect(&r, ScaleX(m_nIconPadding), 0);
        UINT format = gfx::DT_SINGLELINE | gfx::DT_VCENTER | gfx::DT_NOPREFIX;
        if (GetExStyle() & WS_EX_RIGHT)
            format |= gfx::DT_RIGHT;
        if (GetExStyle() & WS_EX_RTLREADING)
            format |= gfx::DT_RTLREADING;
        dc.SelectFont(GetFont());
        dc.SetBkMode(gfx::TRANSPARENT);
        dc.SetTextColor(wk::GetSysColor(wk::COLOR_GRAYTEXT));
        dc.DrawText(m_strCueText, r, format);
    }
}

} // namespace qc::ui
