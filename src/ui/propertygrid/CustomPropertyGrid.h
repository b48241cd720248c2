#pragma once
// The property grid of the properties pane and of the settings dialogs: the program's grid with its
// own list view, in which numeric values are changed by dragging the mouse sideways over the value
// text (the cursor hidden and pinned at the press point meanwhile, the value committed 250 ms after
// the last movement and at the release), and a colour switch that refreshes only the frame.

#include <map>
#include <string>
#include <utility>

#include "ui/propertygrid/PropertyGridEx.h"

namespace qc::ui {

class CCustomPropertyGridView : public wk::PGView {
public:
    ~CCustomPropertyGridView() override;
    // The commit timer of a drag.
    static constexpr UINT_PTR kDragTimer = 111;
    static constexpr UINT kDragTimerMs = 250;

    int GetPressedItem() const { return m_nPressedItem; }
    // Rows whose caption is wider than its place left of the divider are made tall enough for the
    // lines it wraps to (at most three); the others keep the view's row height. Runs before each
    // paint, so the rows follow the divider and the pane's width.
    void FitCaptionRows();
    // The height of a row whose caption takes that many lines (0 for one line).
    int CaptionRowHeight(int lines) const;
    bool IsDragging() const { return m_bDragging; }
    int GetDragPart() const { return m_nDragPart; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    // True when the message was taken (the kit's handling does not run).
    bool OnPress(POINT pt);
    bool OnMove(POINT pt);
    bool OnRelease(WPARAM flags, POINT pt);
    bool OnSetCursor();
    void OnCommitTimer();
    // Ends a drag of the item at the list index; false when no drag happened.
    bool EndDrag(int index);

    UINT_PTR m_nDragTimer = 0;
    int m_nPressedItem = -1;
    POINT m_ptAnchor{};
    int m_nDragPart = -1;
    bool m_bDragging = false;
    // Lines of a caption at a width, as measured last (the captions of a pane repeat).
    std::map<std::pair<std::string, int>, int> m_CaptionLines;
};

class CCustomPropertyGrid : public CPropertyGridEx {
public:
    CCustomPropertyGrid() = default;
    CCustomPropertyGridView& GetCustomView() {
        return static_cast<CCustomPropertyGridView&>(GetGridView());
    }
    // Takes the colours and updates only the grid's frame: neither the grid nor its view repaint.
    void SetPaintManager(const wk::PGPaintManager& paint) override;

protected:
    wk::PGView* CreateGridView() override { return new CCustomPropertyGridView(); }
};

} // namespace qc::ui
