#pragma once
// A transient notification window: a drawn top-level window placed by its bottom-right corner,
// holding items (one usually, with a markup page as content), that fades in, stays for its display
// time, fades out and reports itself closed. Its states go expanding, shown, collapsing, closed.
// Fading changes the window's opacity in steps on the layer's timers where the desktop composites
// windows; elsewhere the popup appears and goes at once. The user may drag it with the left button.
// It reports to the window it was shown for with WM_POPUPCONTROL_NOTIFY (wParam the code, lParam
// the popup, or the item for PCN_ITEMCLICK).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Wnd.h"

namespace wk {

constexpr UINT WM_POPUPCONTROL_NOTIFY = 10061;
constexpr WPARAM PCN_ITEMCLICK = 1;
constexpr WPARAM PCN_STATECHANGED = 2;
constexpr WPARAM PCN_POSCHANGED = 3;

enum class PopupState { Closed, Expanding, Shown, Collapsing };
enum class PopupAnimation { None, Fade };

// What an item shows: a markup page or any drawn content. Coordinates are the item's own.
class PopupContent {
public:
    virtual ~PopupContent() = default;
    // The size the content needs when lines wrap at maxWidth (no height limit).
    virtual SIZE Measure(int maxWidth) = 0;
    virtual void Draw(gfx::Canvas& dc, const RECT& rect) = 0;
    // Mouse input over the content (WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP); true when the
    // content took it (then it neither clicks the item nor starts a drag).
    virtual bool OnMouse(UINT msg, POINT pt) {
        (void)msg, (void)pt;
        return false;
    }
    // Asks for a repaint of the popup (set by the popup).
    std::function<void()> m_Invalidate;
};

class PopupControl;

class PopupItem {
public:
    PopupItem(const RECT& rect, std::string caption = {})
        : m_Rect(rect), m_Caption(std::move(caption)) {}
    virtual ~PopupItem() = default;
    RECT GetRect() const { return m_Rect; }
    void SetRect(const RECT& r) { m_Rect = r; }
    UINT GetID() const { return m_nID; }
    void SetID(UINT id) { m_nID = id; }
    const std::string& GetCaption() const { return m_Caption; }
    PopupContent* GetContent() const { return m_pContent.get(); }
    void SetContent(std::unique_ptr<PopupContent> content) { m_pContent = std::move(content); }
    PopupControl* GetPopupControl() const { return m_pControl; }

private:
    friend class PopupControl;
    RECT m_Rect;
    std::string m_Caption;
    UINT m_nID = 0;
    std::unique_ptr<PopupContent> m_pContent;
    PopupControl* m_pControl = nullptr;
};

class PopupControl : public Wnd {
public:
    PopupControl();
    ~PopupControl() override;

    // ---- items ----
    PopupItem* AddItem(std::unique_ptr<PopupItem> item);
    void RemoveAllItems();
    int GetItemCount() const { return int(m_Items.size()); }
    PopupItem* GetItem(int index) const;

    // ---- look and timing ----
    void SetTransparency(BYTE opacity) { m_Opacity = opacity; }
    BYTE GetTransparency() const { return m_Opacity; }
    void SetPopupAnimation(PopupAnimation animation) { m_Animation = animation; }
    PopupAnimation GetPopupAnimation() const { return m_Animation; }
    void SetAnimateDelay(UINT ms) { m_AnimateDelay = ms; }
    UINT GetAnimateDelay() const { return m_AnimateDelay; }
    void SetShowDelay(UINT ms) { m_ShowDelay = ms; }
    UINT GetShowDelay() const { return m_ShowDelay; }
    void AllowMove(bool allow) { m_AllowMove = allow; }
    bool IsMoveAllowed() const { return m_AllowMove; }
    void SetBackgroundColor(COLORREF c) { m_Background = c; }

    // ---- geometry ----
    void SetPopupSize(SIZE size);
    SIZE GetPopupSize() const { return m_Size; }
    // The bottom-right corner in screen coordinates; (-1, -1) stands for the default corner.
    void SetPopupPos(POINT pos);
    POINT GetPopupPos() const { return m_Pos; }
    // The default corner: the primary work area's bottom-right, less the margins.
    static POINT GetDefaultPopupPos(int marginX, int marginY);

    // ---- life ----
    // Creates the window (owned by parent's top-level window; notifications go to parent) at the
    // position and starts the expanding state. False when the window cannot be made.
    BOOL Show(Wnd* parent);
    // Ends the popup at once: hidden, state closed (notified).
    void Close();
    PopupState GetPopupState() const { return m_State; }
    HWND GetNotifyWindow() const { return m_hNotify; }

    // The number of paints (tests of redrawing).
    int m_nPaints = 0;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(Wnd* other);
    LRESULT OnEraseBkgnd() { return TRUE; }

private:
    void SetState(PopupState state);
    void StartFade(bool in);
    void Notify(WPARAM code, LPARAM object);
    PopupItem* ItemFromPoint(POINT pt) const;

    std::vector<std::unique_ptr<PopupItem>> m_Items;
    BYTE m_Opacity = 255;
    PopupAnimation m_Animation = PopupAnimation::None;
    UINT m_AnimateDelay = 256;
    UINT m_ShowDelay = 5000;
    bool m_AllowMove = false;
    COLORREF m_Background = RGB(255, 255, 255);
    SIZE m_Size{170, 130};
    POINT m_Pos{-1, -1};
    PopupState m_State = PopupState::Closed;
    HWND m_hNotify = 0;
    int m_nFadeStep = 0;
    bool m_bFadeIn = false;
    bool m_bDragging = false;
    bool m_bMoved = false;
    POINT m_ptDragStart{};
    RECT m_rcDragStart{};
    PopupItem* m_pPressed = nullptr;
};

} // namespace wk
