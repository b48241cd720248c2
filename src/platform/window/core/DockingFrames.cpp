/*
 * Turns the arrangement held by the docking pane manager into real windows: a frame for each group
 * that shows, a strip along each edge that has auto-hidden panes, and a translucent hint while a
 * group is dragged. The frames and strips translate mouse input into calls on DockingFrames, which
 * changes the manager and then runs Relayout; Layout in turn reads the manager and creates, moves
 * or destroys windows to match. Groups are known by number and looked up again on each use, since
 * a layout may dissolve them. The panes' own windows are only hosted: they move between frames and
 * the site window and have to leave a frame before it is destroyed. A layout can destroy the very
 * frame or strip whose handler asked for it, so handlers make that call their last step.
 */
#include "platform/window/core/DockingFrames.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

#include "platform/window/core/App.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/TabControl.h"

namespace wk {

namespace {
// Also the id in the message map entry through which the tab row reports a new selection.
constexpr UINT kTabsId = 100;
// Width in pixels of a caption button; the height follows from the caption.
constexpr int kButton = 18;
constexpr int kGrip = 4; // the sizing edge of a docked frame

// How far a point lies from the outer edge of a group docked on `side` that occupies `r`.
LONG Extent(DockSide side, const RECT& r, POINT p) {
    // Grows towards the rest of the layout: on the right side with r.right 800 and p.x 600 the
    // result is 200. It is negative once the point lies beyond the outer edge.
    switch (side) {
    case DockSide::Left:
        return p.x - r.left;
    case DockSide::Right:
        return r.right - p.x;
    case DockSide::Top:
        return p.y - r.top;
    case DockSide::Bottom:
        return r.bottom - p.y;
    }
    return 0;
}

// The right and bottom edges do not belong to the rectangle, so neighbouring rectangles never
// share a point and an empty one contains none.
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace

// --- A group's frame ---------------------------------------------------------------------------

class DockingGroupFrame : public Wnd {
public:
    // Keeps the group's number rather than its panes; whatever depends on the panes is asked of
    // the manager when needed.
    DockingGroupFrame(DockingFrames& owner, int group, bool floating)
        : m_nGroup(group), m_bFloating(floating), m_Owner(owner) {}

    // A floating frame is a popup owned by the top-level window, so rc is in screen coordinates. A
    // docked one is a child of the site and rc is relative to that. The two kinds cannot be turned
    // into each other, which is why the layout replaces a frame whose kind changes.
    bool Make(Wnd* site, RECT rc) {
        if (m_bFloating) {
            Wnd* top = site->GetTopLevelParent();
            if (!CreateEx(WS_EX_TOOLWINDOW, "QcDockingFrame", "",
                          WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN, rc,
                          top ? top : site, 0))
                return false;
        } else if (!Create("QcDockingFrame", "", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rc,
                           site, 0)) {
            return false;
        }
        // Created without WS_VISIBLE and with a provisional size; Sync places it and shows it once
        // the group has more than one pane.
        m_Tabs.Create(WS_CHILD, RECT{0, 0, 10, kTabHeightPx()}, this, kTabsId);
        return true;
    }
    static int kTabHeightPx() { return DockingFrames::kTabHeight; }

    // Null when the manager has no front pane for the group, so callers test the result.
    DockingPane* Front() const { return m_Owner.GetManager().GetGroupFront(m_nGroup); }
    bool HasCaption() const {
        DockingPane* front = Front();
        return front && !(front->GetOptions() & DockingPaneNoCaption);
    }
    // Empty without a caption. The button rectangles are derived from it and mean nothing then, so
    // painting and hit tests check the caption first.
    RECT CaptionRect() const {
        RECT c{};
        GetClientRect(&c);
        return HasCaption() ? RECT{c.left + 1, c.top + 1, c.right - 1,
                                   c.top + 1 + DockingFrames::kCaptionHeight}
                            : RECT{};
    }
    // In a client area 200 wide the caption ends at 199, which puts the close button at 179 to 197
    // and the pin button at 159 to 177.
    RECT CloseRect() const {
        const RECT cap = CaptionRect();
        return RECT{cap.right - kButton - 2, cap.top + 2, cap.right - 2, cap.bottom - 2};
    }
    RECT PinRect() const {
        const RECT close = CloseRect();
        return RECT{close.left - kButton - 2, close.top, close.left - 2, close.bottom};
    }
    // The space for the hosted window: the client area less the outline, the sizing edge, the
    // caption and the tab row. The result depends on the current number of tabs, so the tab row
    // has to be up to date first.
    RECT ContentRect() const {
        RECT c{};
        GetClientRect(&c);
        c.left += 1, c.top += 1, c.right -= 1, c.bottom -= 1;
        // The sizing edge stays free of the hosted window.
        if (DockingPane* front = Front(); front && !m_bFloating)
            if (const auto side = m_Owner.GetManager().GetDockedSide(front)) {
                // The grip lies on the side facing the rest of the layout. One pixel of it has
                // already gone to the outline, so kGrip - 1 more makes up the full width that
                // SizerSide tests.
                switch (*side) {
                case DockSide::Left:
                    c.right -= kGrip - 1;
                    break;
                case DockSide::Right:
                    c.left += kGrip - 1;
                    break;
                case DockSide::Top:
                    c.bottom -= kGrip - 1;
                    break;
                case DockSide::Bottom:
                    c.top += kGrip - 1;
                    break;
                }
            }
        if (HasCaption())
            c.top += DockingFrames::kCaptionHeight;
        if (m_Tabs.GetItemCount() > 1)
            c.bottom -= DockingFrames::kTabHeight;
        // A frame lower than its caption and tab row would otherwise give a negative height.
        c.bottom = std::max(c.bottom, c.top);
        return c;
    }

    // Brings the tab row, the title and the hosted windows in line with the group.
    void Sync(const std::vector<DockingPane*>& panes) {
        // The order matters: tabs first, because the content rectangle depends on their number,
        // then the hosted windows. The frame must already have its new size, since everything is
        // measured from its client area.
        DockingPane* front = Front();
        // The row is rebuilt when the count, an id, a title or the order differs; otherwise the
        // existing tabs are kept.
        bool same = m_Tabs.GetItemCount() == int(panes.size());
        for (size_t i = 0; same && i < panes.size(); ++i)
            same = m_Tabs.GetItem(int(i))->GetData() == panes[i]->GetID() &&
                   m_Tabs.GetItem(int(i))->GetCaption() == panes[i]->GetTitle();
        if (!same) {
            // Changing the row can raise a selection change. Without the flag OnTabChange would
            // take it for a user's click and start another layout in the middle of this one.
            m_bSyncing = true;
            m_Tabs.DeleteAllItems();
            for (DockingPane* p : panes)
                m_Tabs.InsertItem(m_Tabs.GetItemCount(), p->GetTitle(), p->GetID());
            m_bSyncing = false;
        }
        if (front) {
            // The selection follows the manager's front pane and is touched only when it differs.
            if (TabItem* item = m_Tabs.FindItemByData(front->GetID());
                item && item != m_Tabs.GetSelectedItem()) {
                m_bSyncing = true;
                m_Tabs.SetSelectedItem(item);
                m_bSyncing = false;
            }
            if (m_bFloating)
                SetWindowText(front->GetTitle());
        }
        RECT c{};
        GetClientRect(&c);
        m_Tabs.MoveWindow(
            RECT{c.left + 1, c.bottom - 1 - DockingFrames::kTabHeight, c.right - 1, c.bottom - 1});
        m_Tabs.ShowWindow(panes.size() > 1 ? SW_SHOW : SW_HIDE);
        const RECT content = ContentRect();
        // The front pane's window is taken over from wherever it is, while the others are hidden
        // only if they are already in this frame. Panes without a created window are passed over.
        for (DockingPane* p : panes) {
            Wnd* w = p->GetChild();
            if (!w || !w->GetSafeHwnd())
                continue;
            if (p == front) {
                if (w->GetParent() != this)
                    w->SetParent(this);
                w->MoveWindow(content);
                w->ShowWindow(SW_SHOW);
            } else if (w->GetParent() == this) {
                w->ShowWindow(SW_HIDE);
            }
        }
        Invalidate();
    }

    int m_nGroup;
    bool m_bFloating;
    // The rectangle Layout last gave this frame. For a floating frame it is compared with the
    // manager's, so a frame the user moved is not pulled back by each layout.
    RECT m_rcApplied{};
    TabControl m_Tabs;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint() {
        PaintCanvas dc(this);
        RECT c{};
        GetClientRect(&c);
        dc.FillSolidRect(c, GetSysColor(COLOR_3DFACE));
        // A thin outline sets the frame off from its neighbours (and a floating one from what
        // lies below it).
        const COLORREF edge = GetSysColor(COLOR_3DSHADOW);
        dc.FillSolidRect(RECT{c.left, c.top, c.right, c.top + 1}, edge);
        dc.FillSolidRect(RECT{c.left, c.bottom - 1, c.right, c.bottom}, edge);
        dc.FillSolidRect(RECT{c.left, c.top, c.left + 1, c.bottom}, edge);
        dc.FillSolidRect(RECT{c.right - 1, c.top, c.right, c.bottom}, edge);
        if (!HasCaption())
            return;
        DockingPane* front = Front();
        const bool active = front && m_Owner.GetManager().GetActivePane() == front;
        const RECT cap = CaptionRect();
        dc.FillSolidRect(cap, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        dc.SelectFont(GetFont());
        dc.SetBkMode(gfx::TRANSPARENT);
        dc.SetTextColor(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT));
        RECT text = cap;
        text.left += 6;
        // The title stops before the pin button's place even where no pin is drawn, so it has the
        // same width in docked and floating frames.
        text.right = PinRect().left - 2;
        dc.DrawText(front ? front->GetTitle() : std::string(), text,
                    gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
        RECT close = CloseRect(), pin = PinRect();
        dc.DrawText("x", close, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
        // The sign shows the current state: ">" while the group is auto-hidden and slid out, "v"
        // while it is docked. Floating frames have no pin.
        if (front && !(front->GetOptions() & DockingPaneNoAutoHide) && !m_bFloating)
            dc.DrawText(front->GetState() == DockingState::AutoHide ? ">" : "v", pin,
                        gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    }
    // The edge facing the rest of the layout resizes a docked group.
    std::optional<DockSide> SizerSide(POINT pt) const {
        // A floating frame is resized by its own window border, so it has no side here. For a
        // group docked on the left with a client width of 200, x from 196 on takes hold of the
        // edge.
        DockingPane* front = Front();
        if (m_bFloating || !front)
            return std::nullopt;
        const auto side = m_Owner.GetManager().GetDockedSide(front);
        if (!side)
            return std::nullopt;
        RECT c{};
        GetClientRect(&c);
        switch (*side) {
        case DockSide::Left:
            return pt.x >= c.right - kGrip ? side : std::nullopt;
        case DockSide::Right:
            return pt.x < c.left + kGrip ? side : std::nullopt;
        case DockSide::Top:
            return pt.y >= c.bottom - kGrip ? side : std::nullopt;
        case DockSide::Bottom:
            return pt.y < c.top + kGrip ? side : std::nullopt;
        }
        return std::nullopt;
    }
    BOOL OnSetCursor(Wnd*, UINT, UINT) {
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(&pt);
        // While an edge is held its side decides the cursor, even when the pointer has run ahead
        // of the edge.
        if (auto side = m_Sizing ? m_Sizing : SizerSide(pt)) {
            const bool across = *side == DockSide::Left || *side == DockSide::Right;
            ::wk::SetCursor(LoadCursor(across ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
        return FALSE;
    }
    void OnMouseMove(UINT, POINT pt) {
        // A held caption takes precedence over resizing. Both modes need the capture, so moves
        // without it change nothing.
        if (m_bPressed && GetCapture() == this) {
            POINT screen = pt;
            ClientToScreen(&screen);
            if (!m_Owner.IsDragging()) {
                // The drag starts as soon as either direction reaches the system's drag distance;
                // until then the press counts as a plain click.
                if (std::abs(pt.x - m_ptPress.x) < GetSystemMetrics(SM_CXDRAG) &&
                    std::abs(pt.y - m_ptPress.y) < GetSystemMetrics(SM_CYDRAG))
                    return;
                // Started from the point of the press, not the current one, so the frame is held
                // exactly where the user took it.
                POINT start = m_ptPress;
                ClientToScreen(&start);
                m_Owner.BeginDrag(m_nGroup, start);
            }
            m_Owner.DragTo(screen);
            return;
        }
        if (!m_Sizing || GetCapture() != this)
            return;
        // The extent from the group's outer edge to the pointer, in screen coordinates.
        RECT r{};
        GetWindowRect(&r);
        POINT screen = pt;
        ClientToScreen(&screen);
        // Measured in screen coordinates against the frame's present rectangle, because the frame
        // changes size, and on the right or bottom also its origin, while the pointer moves.
        const LONG extent = Extent(*m_Sizing, r, screen);
        // The grab offset keeps the edge under the same spot of the pointer: taken 3 pixels inside
        // the edge and moved to 250, the group gets 253. Negative results are cut to 0.
        m_Owner.ResizeGroup(m_nGroup, std::max<LONG>(extent + m_nGrabOffset, 0));
    }
    void OnLButtonUp(UINT, POINT pt) {
        if (m_bPressed) {
            // Cleared before the capture is released: the release leads to OnCaptureChanged, which
            // would cancel the drag if the caption still counted as held.
            m_bPressed = false;
            if (GetCapture() == this)
                ReleaseCapture();
            if (m_Owner.IsDragging()) {
                POINT screen = pt;
                ClientToScreen(&screen);
                m_Owner.EndDrag(screen, false); // may lay this frame out anew: the last step
            }
            return;
        }
        if (m_Sizing) {
            m_Sizing.reset();
            if (GetCapture() == this)
                ReleaseCapture();
        }
    }
    void OnLButtonDown(UINT, POINT pt) {
        // The sizing edge is tested before the caption, because the two overlap at the sides and
        // the top of the frame.
        if (auto side = SizerSide(pt)) {
            // The pointer's distance from the edge it took hold of is kept while it moves.
            RECT c{};
            GetClientRect(&c);
            const bool across = *side == DockSide::Left || *side == DockSide::Right;
            // The distance from the pointer to the edge it holds: for a left-docked group 200
            // wide, a press at 197 gives 200 - 197 = 3.
            m_nGrabOffset = (across ? c.Width() : c.Height()) - Extent(*side, c, pt);
            m_Sizing = side;
            SetCapture();
            return;
        }
        if (!HasCaption() || !Inside(CaptionRect(), pt))
            return;
        // Closing or pinning runs a new layout that may destroy this frame, so nothing of the
        // frame is used after these calls.
        if (Inside(CloseRect(), pt))
            m_Owner.ClickClose(m_nGroup);
        else if (Inside(PinRect(), pt) && !m_bFloating)
            m_Owner.ClickPin(m_nGroup);
        else {
            // A press on the caption activates the pane and may start dragging the group.
            m_bPressed = true;
            m_ptPress = pt;
            SetCapture();
            m_Owner.ClickCaption(m_nGroup);
        }
    }
    void OnKeyDown(UINT key, UINT, UINT) {
        if (key == VK_ESCAPE && m_Owner.IsDragging()) {
            // As on a button release, the press is forgotten first, so that giving up the capture
            // does not end the drag a second time.
            m_bPressed = false;
            if (GetCapture() == this)
                ReleaseCapture();
            m_Owner.EndDrag(POINT{}, true);
        }
    }
    void OnCaptureChanged(Wnd* other) {
        // Reached with the press still set when something else takes the capture; the drag is then
        // cancelled. The frame's own releases clear the press beforehand and stop here.
        if (other == this || !m_bPressed)
            return;
        m_bPressed = false;
        if (m_Owner.IsDragging())
            m_Owner.EndDrag(POINT{}, true);
    }
    void OnLButtonDblClk(UINT, POINT pt) {
        // The buttons are left out, so that two quick clicks on one do not also float or dock the
        // group.
        if (HasCaption() && Inside(CaptionRect(), pt) && !Inside(CloseRect(), pt) &&
            !Inside(PinRect(), pt))
            m_Owner.DoubleClickCaption(m_nGroup);
    }
    void OnTabChange(NMHDR*, LRESULT* result) {
        *result = 0;
        // The change came from Sync bringing the row in line, not from the user.
        if (m_bSyncing)
            return;
        if (TabItem* item = m_Tabs.GetSelectedItem())
            m_Owner.SelectTab(m_nGroup, UINT(item->GetData()));
    }

private:
    DockingFrames& m_Owner;
    bool m_bSyncing = false;
    // The side of the group whose inner edge is being dragged; empty while no resizing is going
    // on.
    std::optional<DockSide> m_Sizing;
    LONG m_nGrabOffset = 0;
    bool m_bPressed = false; // the caption is held
    // In client coordinates; converted to the screen when the drag begins.
    POINT m_ptPress{};
};

// The translucent rectangle that shows where a dragged group would go.
class DockingHint : public Wnd {
protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint() {
        PaintCanvas dc(this);
        RECT c{};
        GetClientRect(&c);
        dc.FillSolidRect(c, GetSysColor(COLOR_HIGHLIGHT));
        dc.FrameRect(c, gfx::Brush::Solid(GetSysColor(COLOR_3DDKSHADOW)));
    }
    // Reports the background as erased, since OnPaint fills the whole area; erasing first would
    // only add flicker.
    LRESULT OnEraseBkgnd() { return TRUE; }
};

WK_BEGIN_MESSAGE_MAP(DockingHint, Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_ERASEBKGND()
WK_END_MESSAGE_MAP()

WK_BEGIN_MESSAGE_MAP(DockingGroupFrame, Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_SETCURSOR()
WK_ON_WM_LBUTTONDBLCLK()
WK_ON_WM_KEYDOWN()
WK_ON_WM_CAPTURECHANGED()
WK_ON_NOTIFY(TCN_SELCHANGE, kTabsId, OnTabChange)
WK_END_MESSAGE_MAP()

// --- An edge strip of auto-hidden panes --------------------------------------------------------

class DockingStrip : public Wnd {
public:
    // The strip keeps copies of ids and titles instead of pane pointers, so it can paint between
    // two layouts without relying on a pane still being there.
    DockingStrip(DockingFrames& owner, DockSide side) : m_Owner(owner), m_Side(side) {}
    bool Vertical() const { return m_Side == DockSide::Left || m_Side == DockSide::Right; }

    void SetPanes(std::vector<DockingPane*> panes) {
        m_Panes.clear();
        for (DockingPane* p : panes)
            m_Panes.push_back({p->GetID(), p->GetTitle()});
        Invalidate();
    }
    // One button per pane, in order along the strip.
    RECT ButtonRect(size_t index) const {
        // Buttons start at 4 with gaps of 4 and have 12 pixels of padding: titles 40 and 30 wide
        // give 4 to 56 and 60 to 102. On a vertical strip the length is one line height less 2 per
        // character, so 5 letters with a height of 15 take 5 * 13 + 12 = 77. An index past the end
        // gives an empty rectangle.
        RECT c{};
        GetClientRect(&c);
        const gfx::Font font = GetFont();
        LONG at = 4;
        for (size_t i = 0; i < m_Panes.size(); ++i) {
            const SIZE text = gfx::MeasureText(font, m_Panes[i].title);
            const LONG len =
                (Vertical() ? LONG(m_Panes[i].title.size()) * (text.cy - 2) : text.cx) + 12;
            if (i == index)
                return Vertical() ? RECT{c.left, at, c.right, at + len}
                                  : RECT{at, c.top, at + len, c.bottom};
            at += len + 4;
        }
        return {};
    }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint() {
        PaintCanvas dc(this);
        RECT c{};
        GetClientRect(&c);
        dc.FillSolidRect(c, GetSysColor(COLOR_3DFACE));
        dc.SelectFont(GetFont());
        dc.SetBkMode(gfx::TRANSPARENT);
        dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        // The button of the slid-out pane is drawn in the window colour, so it stands out from the
        // others.
        const DockingPane* out = m_Owner.GetManager().GetSlidOutPane();
        for (size_t i = 0; i < m_Panes.size(); ++i) {
            RECT r = ButtonRect(i);
            dc.FillSolidRect(r, GetSysColor(out && out->GetID() == m_Panes[i].id
                                                ? COLOR_WINDOW
                                                : COLOR_BTNHIGHLIGHT));
            if (!Vertical()) {
                dc.DrawText(m_Panes[i].title, r,
                            gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
                continue;
            }
            // Letters one below the other.
            const SIZE line = gfx::MeasureText(GetFont(), "Ag");
            // The 6 pixels are half of the padding that ButtonRect adds, and the step of line
            // height less 2 is the one it counts with, so the letters fill the button evenly.
            LONG y = r.top + 6;
            for (char ch : m_Panes[i].title) {
                RECT cell{r.left, y, r.right, y + line.cy - 2};
                dc.DrawText(std::string(1, ch), cell,
                            gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
                y += line.cy - 2;
            }
        }
    }
    void OnLButtonDown(UINT, POINT pt) {
        for (size_t i = 0; i < m_Panes.size(); ++i)
            if (Inside(ButtonRect(i), pt)) {
                m_Owner.ClickStripButton(m_Panes[i].id);
                // The click runs a new layout that refills this list or destroys the strip, so the
                // loop must not go on.
                return;
            }
    }

private:
    struct Entry {
        UINT id;
        std::string title;
    };
    DockingFrames& m_Owner;
    DockSide m_Side;
    std::vector<Entry> m_Panes;
};

WK_BEGIN_MESSAGE_MAP(DockingStrip, Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_LBUTTONDOWN()
WK_END_MESSAGE_MAP()

// --- DockingFrames ----------------------------------------------------------------------------

DockingFrames::DockingFrames(DockingPaneManager& manager, Wnd* site)
    : m_Manager(manager), m_pSite(site) {}

// Clear asks the manager for its panes, so the manager has to outlive this object. The hint window
// is separate from the frames and strips and is taken down here.
DockingFrames::~DockingFrames() {
    Clear();
    if (m_pHint && m_pHint->GetSafeHwnd())
        m_pHint->DestroyWindow();
}

// Puts a pane's window away: hidden first, so that it does not flash up in its new place, then
// made a child of the site. Without a site window it is just hidden.
void DockingFrames::ParkWindow(Wnd* w) {
    if (!w || !w->GetSafeHwnd())
        return;
    w->ShowWindow(SW_HIDE);
    if (m_pSite && m_pSite->GetSafeHwnd() && w->GetParent() != m_pSite)
        w->SetParent(m_pSite);
}

void DockingFrames::DestroyFrame(int group) {
    auto it = m_Frames.find(group);
    if (it == m_Frames.end())
        return;
    // Destroying a window takes its children along, so a hosted window still inside would be lost
    // with the frame.
    DockingGroupFrame* frame = it->second.get();
    // Hosted windows live on; they go back to the site before their frame goes.
    for (DockingPane* p : m_Manager.GetPanes())
        if (Wnd* w = p->GetChild();
            w && w->GetSafeHwnd() && frame->GetSafeHwnd() && w->GetParent() == frame)
            ParkWindow(w);
    if (frame->GetSafeHwnd())
        frame->DestroyWindow();
    // The erase deletes the frame object; the pointer taken above is invalid from here on.
    m_Frames.erase(it);
}

void DockingFrames::Clear() {
    // The numbers are collected first because DestroyFrame removes entries from the map that would
    // be walked.
    std::vector<int> groups;
    for (const auto& [g, f] : m_Frames)
        groups.push_back(g);
    for (int g : groups)
        DestroyFrame(g);
    for (auto& [side, strip] : m_Strips)
        if (strip->GetSafeHwnd())
            strip->DestroyWindow();
    m_Strips.clear();
    // Windows of panes that are gone altogether are parked too.
    for (DockingPane* p : m_Manager.GetPanes())
        if (Wnd* w = p->GetChild(); w && w->GetSafeHwnd() && w->GetParent() != m_pSite)
            ParkWindow(w);
}

Wnd* DockingFrames::GetGroupFrame(int group) const {
    auto it = m_Frames.find(group);
    return it == m_Frames.end() ? nullptr : it->second.get();
}

Wnd* DockingFrames::GetStrip(DockSide side) const {
    auto it = m_Strips.find(int(side));
    return it == m_Strips.end() ? nullptr : it->second.get();
}

// Works from the outside in: strips take their bands from the client area, the manager divides
// what is left, and the frames follow the rectangles it worked out. Frames no longer needed then
// go and unshown windows are parked. Returns the area the panes leave free.
RECT DockingFrames::Layout(RECT client) {
    // Remembered so that Relayout can repeat the layout when no callback is set.
    m_rcClient = client;
    // Auto-hidden panes by edge, in creation order.
    std::map<int, std::vector<DockingPane*>> hidden;
    // A set, because the panes of one group share a number and the group gets a single frame.
    std::set<int> groups;
    for (DockingPane* p : m_Manager.GetPanes()) {
        if (p->IsClosed())
            continue;
        groups.insert(p->GetGroupId());
        if (p->GetState() == DockingState::AutoHide)
            if (auto side = m_Manager.GetAutoHideSide(p))
                hidden[int(*side)].push_back(p);
    }
    RECT inner = client;
    // The sides are taken in the order of their values. Each strip is cut from what the earlier
    // ones left, so where two meet the earlier one keeps the corner.
    for (int s = 0; s < 4; ++s) {
        const bool wanted = hidden.count(s) > 0;
        auto it = m_Strips.find(s);
        if (!wanted) {
            if (it != m_Strips.end()) {
                // The last auto-hidden pane of this side is gone, so the strip goes too and its
                // band stays with the layout.
                if (it->second->GetSafeHwnd())
                    it->second->DestroyWindow();
                m_Strips.erase(it);
            }
            continue;
        }
        RECT r = inner;
        switch (DockSide(s)) {
        case DockSide::Left:
            r.right = r.left + kStripSize, inner.left += kStripSize;
            break;
        case DockSide::Right:
            r.left = r.right - kStripSize, inner.right -= kStripSize;
            break;
        case DockSide::Top:
            r.bottom = r.top + kStripSize, inner.top += kStripSize;
            break;
        case DockSide::Bottom:
            r.top = r.bottom - kStripSize, inner.bottom -= kStripSize;
            break;
        }
        if (it == m_Strips.end()) {
            auto strip = std::make_unique<DockingStrip>(*this, DockSide(s));
            if (m_pSite && m_pSite->GetSafeHwnd())
                strip->Create("QcDockingStrip", "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r,
                              m_pSite, 0);
            it = m_Strips.emplace(s, std::move(strip)).first;
        } else if (it->second->GetSafeHwnd()) {
            it->second->MoveWindow(r);
        }
        it->second->SetPanes(hidden[s]);
    }
    // In a client area smaller than the strips the edges would cross; the rectangle is made empty
    // instead.
    inner.right = std::max(inner.right, inner.left);
    inner.bottom = std::max(inner.bottom, inner.top);
    // Has to run before the loop below, which reads the panes' rectangles.
    const RECT free = m_Manager.RecalcLayout(inner);

    // Frames: one per group that shows (docked, floating, or slid out).
    std::set<int> shown;
    DockingPane* out = m_Manager.GetSlidOutPane();
    for (int group : groups) {
        DockingPane* front = m_Manager.GetGroupFront(group);
        if (!front)
            continue;
        const DockingState state = front->GetState();
        // An auto-hidden group is represented by its strip button and gets a frame only while it
        // is slid out.
        if (state == DockingState::AutoHide && (!out || out->GetGroupId() != group))
            continue;
        shown.insert(group);
        const bool floating = state == DockingState::Floating;
        auto it = m_Frames.find(group);
        // A floating frame is a popup and a docked one a child, so a change of kind needs a new
        // window. DestroyFrame parks the hosted windows and Sync fetches them into the new frame.
        if (it != m_Frames.end() && it->second->m_bFloating != floating) {
            DestroyFrame(group);
            it = m_Frames.end();
        }
        const RECT rc = front->GetRect();
        if (it == m_Frames.end()) {
            if (!m_pSite || !m_pSite->GetSafeHwnd())
                continue;
            auto frame = std::make_unique<DockingGroupFrame>(*this, group, floating);
            if (!frame->Make(m_pSite, rc))
                continue;
            // Recorded from the start, so that the next layout does not take a new floating frame
            // for one that has to be moved.
            frame->m_rcApplied = rc;
            it = m_Frames.emplace(group, std::move(frame)).first;
        } else if (!floating || !SameRect(it->second->m_rcApplied, rc)) {
            // A floating frame the user moved stays where it is until the arrangement moves it.
            it->second->MoveWindow(rc);
            it->second->m_rcApplied = rc;
        }
        DockingGroupFrame* frame = it->second.get();
        // Called after the frame was created or moved, since it measures the client area.
        frame->Sync(m_Manager.GetGroupPanes(group));
        frame->ShowWindow(SW_SHOW);
        if (state == DockingState::AutoHide)
            frame->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    // Collected first, because DestroyFrame erases from the map.
    std::vector<int> gone;
    for (const auto& [g, f] : m_Frames)
        if (!shown.count(g))
            gone.push_back(g);
    for (int g : gone)
        DestroyFrame(g);
    // Panes that show nowhere keep their windows hidden on the site.
    for (DockingPane* p : m_Manager.GetPanes()) {
        Wnd* w = p->GetChild();
        if (!w || !w->GetSafeHwnd())
            continue;
        // A closed pane counts as not shown even when its group still has a frame for other panes.
        const bool inFrame = !p->IsClosed() && shown.count(p->GetGroupId());
        if (!inFrame)
            ParkWindow(w);
    }
    return free;
}

void DockingFrames::Relayout() {
    // The callback lets the owner redo its complete layout; without one the panes are laid out
    // again in the last client rectangle.
    if (m_Relayout)
        m_Relayout();
    else
        Layout(m_rcClient);
}

// The extent is the size measured from the group's outer edge, as worked out by the frame's mouse
// handler.
void DockingFrames::ResizeGroup(int group, LONG extent) {
    if (DockingPane* front = m_Manager.GetGroupFront(group)) {
        m_Manager.ResizeGroup(front, extent);
        Relayout();
    }
}

// Names just the front pane to the manager, not the list of tabs in the group.
void DockingFrames::ClickClose(int group) {
    if (DockingPane* front = m_Manager.GetGroupFront(group)) {
        m_Manager.ClosePane(front);
        Relayout();
    }
}

void DockingFrames::ClickPin(int group) {
    DockingPane* front = m_Manager.GetGroupFront(group);
    if (!front)
        return;
    const bool hidden = front->GetState() == DockingState::AutoHide;
    // A slid-out pane is put back in before its state changes, so the manager does not keep it as
    // the slid-out pane once it is docked.
    if (hidden)
        m_Manager.SlideIn();
    // A refused change needs no layout. ClickPin toggles: an auto-hidden group becomes docked and
    // a docked one auto-hidden.
    if (m_Manager.SetAutoHide(front, !hidden))
        Relayout();
}

void DockingFrames::ClickCaption(int group) {
    if (DockingPane* front = m_Manager.GetGroupFront(group)) {
        m_Manager.SetActivePane(front);
        // All frames are repainted, because the one that was active before has to lose its caption
        // colour as well.
        for (auto& [g, f] : m_Frames)
            if (f->GetSafeHwnd())
                f->Invalidate();
    }
}

void DockingFrames::DoubleClickCaption(int group) {
    DockingPane* front = m_Manager.GetGroupFront(group);
    if (!front)
        return;
    // An auto-hidden pane matches neither case and keeps its state.
    if (front->GetState() == DockingState::Floating)
        DockBack(front);
    else if (front->GetState() == DockingState::Docked)
        FloatPane(front);
    Relayout();
}

void DockingFrames::SelectTab(int group, UINT paneId) {
    DockingPane* pane = m_Manager.FindPane(paneId);
    // The tab carries just an id, so the pane is looked up and must still belong to this group.
    if (pane && pane->GetGroupId() == group) {
        m_Manager.ShowPane(pane);
        Relayout();
    }
}

void DockingFrames::ClickStripButton(UINT paneId) {
    DockingPane* pane = m_Manager.FindPane(paneId);
    if (!pane)
        return;
    // The button works as a switch: it puts its own pane back if that one is out, and slides it
    // out otherwise.
    if (m_Manager.GetSlidOutPane() == pane)
        m_Manager.SlideIn();
    else
        m_Manager.SlideOut(pane);
    Relayout();
}

DockSide DockingFrames::SideOf(DockingPane* pane) const {
    return SideOfArea(pane ? pane->GetRect() : RECT{}, m_Manager.GetLayoutRect());
}

// Works out where a drop at this screen point would go and the rectangle to show for it, without
// changing the arrangement. Layout edges are tested first, then other frames, and floating is what
// remains. The hint is in screen coordinates in all cases; the kind keeps its initial value when
// the group has no front pane.
DockingFrames::DockTarget DockingFrames::DockTargetAt(int draggedGroup, POINT pt) const {
    DockTarget t;
    DockingPane* dragged = m_Manager.GetGroupFront(draggedGroup);
    if (!dragged)
        return t;
    // The dragged frame's size, for floating and for the extent docked against an edge.
    RECT own{};
    if (Wnd* f = GetGroupFrame(draggedGroup); f && f->GetSafeHwnd())
        f->GetWindowRect(&own);
    const SIZE dock = dragged->GetDockSize();
    // Without a visible size of its own the frame falls back on the docked size, but at least 200
    // pixels.
    const LONG ownW = own.Width() > 0 ? own.Width() : std::max<LONG>(dock.cx, 200);
    const LONG ownH = own.Height() > 0 ? own.Height() : std::max<LONG>(dock.cy, 200);
    // 1. Near an edge of the layout area: against the frame on that side.
    RECT area = m_Manager.GetLayoutRect();
    if (m_pSite && m_pSite->GetSafeHwnd())
        m_pSite->ClientToScreen(&area);
    if (Inside(area, pt)) {
        // The right and bottom edges are exclusive, hence the - 1: a pointer in the last column
        // has a gap of 0. On equal gaps the earlier side in the list wins, so the top left corner
        // docks left.
        const LONG gaps[4] = {pt.x - area.left, area.right - 1 - pt.x, pt.y - area.top,
                              area.bottom - 1 - pt.y};
        const DockSide sides[4] = {DockSide::Left, DockSide::Right, DockSide::Top,
                                   DockSide::Bottom};
        int best = -1;
        for (int i = 0; i < 4; ++i)
            if (gaps[i] < kDockEdge && (best < 0 || gaps[i] < gaps[best]))
                best = i;
        if (best >= 0) {
            t.kind = DockTarget::Kind::Edge;
            t.side = sides[best];
            const bool across = t.side == DockSide::Left || t.side == DockSide::Right;
            // Limited to half the area: a docked width of 400 in an area 600 wide previews 300.
            const LONG extent =
                std::min<LONG>(across ? std::max<LONG>(dock.cx, 1) : std::max<LONG>(dock.cy, 1),
                               (across ? area.Width() : area.Height()) / 2);
            t.hint = area;
            switch (t.side) {
            case DockSide::Left:
                t.hint.right = area.left + extent;
                break;
            case DockSide::Right:
                t.hint.left = area.right - extent;
                break;
            case DockSide::Top:
                t.hint.bottom = area.top + extent;
                break;
            case DockSide::Bottom:
                t.hint.top = area.bottom - extent;
                break;
            }
            return t;
        }
    }
    // 2. Over another group's frame: its caption or middle joins its tabs, a side docks beside.
    for (const auto& [group, frame] : m_Frames) {
        // The dragged group cannot be its own target, and a hidden frame must not catch the
        // pointer.
        if (group == draggedGroup || !frame->GetSafeHwnd() || !frame->IsWindowVisible())
            continue;
        RECT r{};
        frame->GetWindowRect(&r);
        if (!Inside(r, pt))
            continue;
        t.group = group;
        const LONG w = std::max<LONG>(r.Width(), 1), h = std::max<LONG>(r.Height(), 1);
        // The position as a fraction of the frame, so small and large frames behave alike. In a
        // frame of 200 by 400 a point 30 from the left and 200 down gives 0.15 and 0.5; the left
        // edge is nearest with 0.15, below the limit of 0.3, so the group docks on the left.
        const double fx = double(pt.x - r.left) / w, fy = double(pt.y - r.top) / h;
        const double edge[4] = {fx, 1.0 - fx, fy, 1.0 - fy};
        const DockSide sides[4] = {DockSide::Left, DockSide::Right, DockSide::Top,
                                   DockSide::Bottom};
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (edge[i] < edge[best])
                best = i;
        // The caption is at the top edge and would otherwise count as docking above.
        const bool onCaption = pt.y < r.top + 1 + kCaptionHeight;
        if (onCaption || edge[best] > 0.3) {
            t.kind = DockTarget::Kind::Tabs;
            t.hint = r;
            return t;
        }
        t.kind = DockTarget::Kind::Beside;
        t.side = sides[best];
        t.hint = r;
        switch (t.side) {
        case DockSide::Left:
            // The preview covers the half of the frame that the dragged group would take.
            t.hint.right = r.left + w / 2;
            break;
        case DockSide::Right:
            t.hint.left = r.right - w / 2;
            break;
        case DockSide::Top:
            t.hint.bottom = r.top + h / 2;
            break;
        case DockSide::Bottom:
            t.hint.top = r.bottom - h / 2;
            break;
        }
        return t;
    }
    // 3. Anywhere else: a floating frame held where the caption was taken.
    t.kind = DockTarget::Kind::Float;
    // The pointer keeps its place within the frame: held at 24, 10 and moved to 500, 300, a frame
    // of 200 by 150 is shown at 476, 290 to 676, 440.
    t.hint = RECT{pt.x - m_ptDragOffset.x, pt.y - m_ptDragOffset.y, pt.x - m_ptDragOffset.x + ownW,
                  pt.y - m_ptDragOffset.y + ownH};
    return t;
}

Wnd* DockingFrames::GetDragHint() const {
    return IsDragging() && m_pHint && m_pHint->GetSafeHwnd() ? m_pHint.get() : nullptr;
}

void DockingFrames::BeginDrag(int group, POINT screen) {
    if (!m_Manager.GetGroupFront(group))
        return;
    m_nDragGroup = group;
    // A fallback for a group without a frame window; normally replaced by the real distance from
    // the frame's corner.
    m_ptDragOffset = POINT{24, 10};
    if (Wnd* f = GetGroupFrame(group); f && f->GetSafeHwnd()) {
        RECT r{};
        f->GetWindowRect(&r);
        m_ptDragOffset = POINT{screen.x - r.left, screen.y - r.top};
    }
    // The hint window is created on the first drag and then just hidden, so later drags use it
    // again.
    if (!m_pHint)
        m_pHint = std::make_unique<DockingHint>();
    if (!m_pHint->GetSafeHwnd()) {
        Wnd* top = m_pSite ? m_pSite->GetTopLevelParent() : nullptr;
        // It must not be activated, as that could disturb the frame that holds the capture, and it
        // stays above the frames it covers.
        m_pHint->CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "QcDockingHint", "",
                          WS_POPUP, RECT{0, 0, 1, 1}, top ? top : m_pSite, 0);
        if (m_pHint->GetSafeHwnd())
            SetWindowAlpha(m_pHint->m_hWnd, 110); // where the desktop blends windows
    }
    // Places the hint at once instead of waiting for the next mouse move.
    DragTo(screen);
}

void DockingFrames::DragTo(POINT screen) {
    if (!IsDragging())
        return;
    m_DragTarget = DockTargetAt(m_nDragGroup, screen);
    if (!m_pHint || !m_pHint->GetSafeHwnd())
        return;
    const RECT& h = m_DragTarget.hint;
    // Without a target or with an empty rectangle there is nothing to preview.
    if (m_DragTarget.kind == DockTarget::Kind::None || h.Width() <= 0 || h.Height() <= 0) {
        m_pHint->ShowWindow(SW_HIDE);
        return;
    }
    m_pHint->MoveWindow(h);
    m_pHint->ShowWindow(SW_SHOWNOACTIVATE);
    m_pHint->Invalidate(FALSE);
}

// Finishes the drag and carries out the drop. With cancel set the target stays empty, so the
// arrangement is left alone and the point is not used.
void DockingFrames::EndDrag(POINT screen, bool cancel) {
    if (!IsDragging())
        return;
    const int group = m_nDragGroup;
    const DockTarget target = cancel ? DockTarget{} : DockTargetAt(group, screen);
    // The drag is over before the arrangement changes, so a further call made along the way
    // returns at the first test.
    m_nDragGroup = 0;
    m_DragTarget = DockTarget{};
    if (m_pHint && m_pHint->GetSafeHwnd())
        m_pHint->ShowWindow(SW_HIDE);
    DockingPane* front = m_Manager.GetGroupFront(group);
    // A copy of the members as they were; the moves below take panes out of the group one after
    // the other.
    const std::vector<DockingPane*> panes = m_Manager.GetGroupPanes(group);
    if (!front || panes.empty() || target.kind == DockTarget::Kind::None)
        return;
    DockingPane* first = panes.front();
    DockingPane* other = m_Manager.GetGroupFront(target.group);
    // The whole group moves: its first pane goes to the target, the others follow as tabs.
    auto follow = [&](DockingPane* lead) {
        // The lead pane is already in place and the others are attached to it in their old order.
        // Attaching may change which tab is in front, so the former front pane is shown again at
        // the end.
        for (DockingPane* p : panes)
            if (p != lead)
                m_Manager.AttachPane(p, lead);
        m_Manager.ShowPane(front, false);
    };
    switch (target.kind) {
    case DockTarget::Kind::Float:
        if (front->GetState() == DockingState::Floating) {
            m_Manager.MoveFloatingFrame(front, target.hint);
        } else {
            // Read before the pane floats, while its rectangle still tells the side; DockBack uses
            // it later.
            m_FloatedFrom[front->GetID()] = SideOf(front);
            if (front->GetState() == DockingState::AutoHide) {
                m_Manager.SlideIn();
                m_Manager.SetAutoHide(front, false);
            }
            m_Manager.FloatPane(front, target.hint);
        }
        break;
    case DockTarget::Kind::Edge:
        m_Manager.DockPane(first, target.side);
        follow(first);
        break;
    case DockTarget::Kind::Beside:
        if (!other)
            return;
        // Only a docked group can serve as neighbour. Over a floating or slid-out frame no
        // neighbour is named and just the side is given.
        m_Manager.DockPane(first, target.side,
                           other->GetState() == DockingState::Docked ? other : nullptr);
        follow(first);
        break;
    case DockTarget::Kind::Tabs:
        if (!other)
            return;
        for (DockingPane* p : panes)
            m_Manager.AttachPane(p, other);
        m_Manager.ShowPane(front, false);
        break;
    case DockTarget::Kind::None:
        return;
    }
    // The last step, because the layout may destroy the frame whose mouse handler made this call.
    Relayout();
}

// Changes the manager only; the caller has to run Relayout. Closed and already floating panes are
// left as they are.
void DockingFrames::FloatPane(DockingPane* pane) {
    if (!pane || pane->IsClosed() || pane->GetState() == DockingState::Floating)
        return;
    // Has to come before the pane floats, since the side is worked out from its docked rectangle.
    m_FloatedFrom[pane->GetID()] = SideOf(pane);
    RECT r = pane->GetRect();
    // A pane that has not been laid out has no usable rectangle, so its docked size is taken, with
    // at least 200 in each direction.
    if (r.Width() <= 0 || r.Height() <= 0) {
        const SIZE s = pane->GetDockSize();
        r = RECT{0, 0, std::max<LONG>(s.cx, 200), std::max<LONG>(s.cy, 200)};
    }
    if (m_pSite && m_pSite->GetSafeHwnd())
        m_pSite->ClientToScreen(&r);
    // Offset a little so that the frame is seen to come away from its place, on the work area.
    r.left += 24, r.right += 24, r.top += 24, r.bottom += 24;
    if (App* app = App::Get(); app && app->GetBackend()) {
        const RECT work = app->GetBackend()->GetWorkArea(POINT{r.left, r.top});
        // Limiting the size first keeps the upper bound of the clamps from falling below the lower
        // one, which std::clamp does not allow. On a work area from 0 to 1920 a frame 300 wide at
        // 1700 is moved to 1620.
        const LONG w = std::min(r.Width(), work.Width()), h = std::min(r.Height(), work.Height());
        r.left = std::clamp(r.left, work.left, work.right - w);
        r.top = std::clamp(r.top, work.top, work.bottom - h);
        r.right = r.left + w, r.bottom = r.top + h;
    }
    m_Manager.FloatPane(pane, r);
}

// Returns a pane to the docked state and leaves the layout to the caller. An auto-hidden pane is
// merely pinned again, and a docked or closed one is not touched.
void DockingFrames::DockBack(DockingPane* pane) {
    if (!pane || pane->IsClosed())
        return;
    if (pane->GetState() == DockingState::AutoHide) {
        m_Manager.SlideIn();
        m_Manager.SetAutoHide(pane, false);
        return;
    }
    if (pane->GetState() != DockingState::Floating)
        return;
    auto it = m_FloatedFrom.find(pane->GetID());
    // Without a remembered side, as for a pane that was not floated through this class, the right
    // side is used.
    const DockSide side = it == m_FloatedFrom.end() ? DockSide::Right : it->second;
    // The whole group goes back together: its first pane docks, the others follow as tabs.
    const std::vector<DockingPane*> panes = m_Manager.GetGroupPanes(pane->GetGroupId());
    // The members and the front pane are read before docking, because the pane leaves the floating
    // group with the next call.
    DockingPane* front = m_Manager.GetGroupFront(pane->GetGroupId());
    // The pane passed in leads and the rest are attached to it, after which the former front tab
    // is shown again.
    m_Manager.DockPane(pane, side);
    for (DockingPane* p : panes)
        if (p != pane)
            m_Manager.AttachPane(p, pane);
    if (front)
        m_Manager.ShowPane(front, false);
}

} // namespace wk
