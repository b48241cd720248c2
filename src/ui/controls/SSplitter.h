#pragma once
// A bar that divides an area of a dialog between two existing child windows, side by side
// (vertical bar) or stacked (horizontal bar). The splitter is a static control covering the area
// that becomes the panes' parent (their notifications still go to the dialog); the bar is the gap
// it leaves between them. Dragging the bar shows an inverted tracking line and moves the panes on
// release, or, in live mode, moves the panes as the mouse goes. Escape during a drag puts
// everything back. The first split comes from the profile ("splt\init_v<id>" "VertSplitPos",
// "splt\init_h<id>" "HorizSplitPos"), which the splitter only reads.

#include "platform/window/core/Controls.h"

namespace qc::ui {

// The owner of a splitter hears when the user has finished moving the bar.
class CSplitterEventer {
public:
    virtual ~CSplitterEventer() = default;
    virtual void OnSplitterMoved() = 0;
};

class CSSplitter : public wk::Static {
public:
    // Style bits that choose the layout (the horizontal one wins when both are given).
    static constexpr DWORD kVertical = 0x1;
    static constexpr DWORD kHorizontal = 0x2;

    CSSplitter() = default;

    // Creates the splitter over rect and makes pane1 (left or top) and pane2 (right or bottom) its
    // children. min1 is the smallest size a drag leaves to the left and top pane, min2 to the right
    // and bottom pane. Always TRUE.
    BOOL Create(DWORD style, wk::Wnd* parent, wk::Wnd* pane1, wk::Wnd* pane2, UINT id,
                const RECT& rect, int min1, int min2);
    // Vertical: the new left width; horizontal: the new top edge of the bottom pane. Not clamped.
    void SetSplitPosition(int pos);

    int GetLeftWidth() const { return m_nLeftWidth; }
    int GetBottomHeight() const { return m_nBottomHeight; }
    int GetBarWidth() const { return int(m_nBarWidth); }
    const RECT& GetVertBarRect() const { return m_rcVertBar; }
    const RECT& GetHorzBarRect() const { return m_rcHorzBar; }
    bool IsDragging() const { return m_bVertDragging || m_bHorzDragging; }

    // Set directly by owners.
    CSplitterEventer* m_pCallback = nullptr;
    int m_bLeftMaximized = 0;
    int m_bTopMaximized = 0;
    int m_bRightMaximized = 0;
    int m_bLive = 0;
    int m_bKeepTop = 0;

    BOOL PreTranslateMessage(wk::MSG* msg) override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnLButtonDown(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    void OnSize(UINT kind, int cx, int cy);

private:
    void InitVertical();
    void InitHorizontal();
    void LayoutVertical(int x);
    void LayoutHorizontal(int y);
    int ClampX(int x) const;
    int ClampY(int y) const;
    void FillWith(wk::Wnd* shown, wk::Wnd* hidden);
    RECT Client() const;
    // The inverted line over the drag rectangle (in the parent's coordinates); drawn twice it is
    // gone.
    void InvertTrackingLine(bool vertical);
    void FinishDrag(bool vertical, POINT pt);
    void CancelDrag();

    wk::Wnd* m_pLeft = nullptr;
    wk::Wnd* m_pRight = nullptr;
    wk::Wnd* m_pTop = nullptr;
    wk::Wnd* m_pBottom = nullptr;
    int m_nLeftMin = 0;
    int m_nRightMin = 0;
    int m_nTopMin = 0;
    int m_nBottomMin = 0;
    unsigned m_nBarWidth = 3;
    int m_nID = -1;
    int m_nLeftWidth = 0;
    int m_nBottomHeight = 0;
    RECT m_rcLeft{}, m_rcRight{}, m_rcTop{}, m_rcBottom{};
    RECT m_rcVertBar{}, m_rcHorzBar{};
    RECT m_rcVertDrag{}, m_rcHorzDrag{};
    int m_bHorizontal = 0;
    int m_bVertical = 0;
    int m_bVertCaptured = 0;
    int m_bVertDragging = 0;
    int m_bHorzCaptured = 0;
    int m_bHorzDragging = 0;
    POINT m_ptVertStart{}, m_ptVertLast{}, m_ptHorzStart{}, m_ptHorzLast{};
    wk::HWND m_hPrevFocusVert = 0;
    wk::HWND m_hPrevFocusHorz = 0;
};

} // namespace qc::ui
