#pragma once
// The column header of the list (report) control: draws the captions, resizes a column by
// dragging its right edge (between its minimum and maximum, the header's limit and what the
// automatic sizing leaves; fixed columns do not move), moves a whole column by dragging its
// caption, and sorts by a sortable column on a click. The control hands it the mouse messages over
// the header strip and while it drags. A derived header (the track control's ruler) overrides the
// drawing and the mouse slots.

#include "platform/window/core/ToolTips.h"

namespace gfx {
class Canvas;
}

namespace wk {

class ReportColumn;
class ReportControl;

class ReportHeader {
public:
    explicit ReportHeader(ReportControl* control);
    virtual ~ReportHeader();
    ReportHeader(const ReportHeader&) = delete;
    ReportHeader& operator=(const ReportHeader&) = delete;

    ReportControl* GetControl() const { return m_pControl; }

    // ---- options ----
    // Automatic column sizing: the columns fill the control and it never scrolls sideways.
    void SetAutoColumnSizing(BOOL on);
    BOOL IsAutoColumnSizing() const { return m_bAutoColumnSizing; }
    // The widest a drag makes a column (0: no limit of the header's own).
    void SetMaxColumnWidth(int width) { m_nMaxColumnWidth = width < 0 ? 0 : width; }
    int GetMaxColumnWidth() const { return m_nMaxColumnWidth; }
    void AllowColumnResize(BOOL on) { m_bAllowResize = on; }
    void AllowColumnReorder(BOOL on) { m_bAllowReorder = on; }
    void AllowColumnSort(BOOL on) { m_bAllowSort = on; }

    virtual void Draw(gfx::Canvas& dc, const RECT& header);

    // ---- mouse (client coordinates of the control) ----
    // The column whose right edge lies under the point and that the user may resize, or null.
    ReportColumn* HitTestResizeEdge(POINT pt) const;
    ReportColumn* HitTestColumn(POINT pt) const;
    // The column whose right edge lies within reach of the point, resizable or not.
    ReportColumn* NearestEdge(POINT pt) const;
    virtual void OnLButtonDown(UINT flags, POINT pt);
    virtual void OnMouseMove(UINT flags, POINT pt);
    virtual void OnLButtonUp(UINT flags, POINT pt);
    virtual void OnLButtonDblClk(UINT flags, POINT pt);
    virtual void OnRButtonUp(UINT flags, POINT pt);
    virtual void OnCaptureLost();
    // The cursor over a point (0: the control's own).
    virtual HCURSOR GetCursorAt(POINT pt) const;
    virtual INT_PTR OnToolHitTest(POINT pt, ToolInfo* ti);
    // True while the header tracks the mouse (a resize or a column drag).
    bool IsTracking() const { return m_Mode != Mode::None; }

protected:
    // Whether the column's caption and icon are drawn in the header (a derived header that shows
    // something of its own over some columns leaves them out there).
    virtual bool IsCaptionShown(const ReportColumn* /*column*/) const { return true; }

    enum class Mode { None, Pressed, Resize, MoveColumn };
    ReportControl* m_pControl;
    Mode m_Mode = Mode::None;
    ReportColumn* m_pColumn = nullptr;
    POINT m_ptStart{};
    int m_nStartWidth = 0;
    int m_nDropPosition = -1;
    BOOL m_bAutoColumnSizing = FALSE;
    int m_nMaxColumnWidth = 0;
    BOOL m_bAllowResize = TRUE;
    BOOL m_bAllowReorder = TRUE;
    BOOL m_bAllowSort = TRUE;
};

} // namespace wk
