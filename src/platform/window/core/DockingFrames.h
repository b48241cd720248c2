#pragma once
// The windows that show a docking manager's arrangement on its site window: one frame per tab
// group with a caption (title, pin and close buttons, left out when the front pane hides its
// caption) and a row of tabs when the group holds several panes, the front pane's window filling
// the rest; floating groups in top-level frames of their own; and an edge strip on each side that
// holds auto-hidden panes, whose buttons slide a pane out over the site. The hosted windows move
// into their group's frame while shown and back to the site, hidden, otherwise.
//
// The user's clicks act through the manager as the program's calls do, then ask the site to lay
// out again through `SetRelayout`.

#include <functional>
#include <map>
#include <memory>

#include "platform/window/core/DockingPane.h"
#include "platform/window/core/Wnd.h"

namespace wk {

class DockingGroupFrame;
class DockingStrip;

class DockingFrames {
public:
    static constexpr int kCaptionHeight = 22;
    static constexpr int kTabHeight = 24;
    static constexpr int kStripSize = 24;

    DockingFrames(DockingPaneManager& manager, Wnd* site);
    ~DockingFrames();
    DockingFrames(const DockingFrames&) = delete;
    DockingFrames& operator=(const DockingFrames&) = delete;

    // What the site does to lay itself out again (after a click changed the arrangement).
    void SetRelayout(std::function<void()> relayout) { m_Relayout = std::move(relayout); }

    // Keeps the edge strips along `client`, lays the manager out in the rest, brings the frames
    // and hosted windows in line, and answers the free rectangle.
    RECT Layout(RECT client);
    // Destroys every frame and strip; the hosted windows go back to the site, hidden.
    void Clear();

    // The frame of a group (null when it has none) and the strip of a side.
    Wnd* GetGroupFrame(int group) const;
    Wnd* GetStrip(DockSide side) const;
    DockingPaneManager& GetManager() const { return m_Manager; }

    // The user's actions, as the frames and strips report them.
    void ClickClose(int group);
    void ClickPin(int group);
    void ClickCaption(int group);
    void DoubleClickCaption(int group);
    void SelectTab(int group, UINT paneId);
    void ClickStripButton(UINT paneId);
    // A drag on a docked frame's inner edge: the group's new extent across its side.
    void ResizeGroup(int group, LONG extent);

    // Dragging a group by its caption: where a drop at a screen point would put it (docked
    // against an edge of the layout area, beside another group, as tabs of another group, or
    // floating at the point) and the rectangle the translucent hint shows for it.
    struct DockTarget {
        enum class Kind { None, Float, Edge, Beside, Tabs };
        Kind kind = Kind::None;
        DockSide side = DockSide::Left;
        int group = 0; // the group docked beside or joined (Beside, Tabs)
        RECT hint{};   // screen coordinates
    };
    static constexpr int kDockEdge = 32; // how near an edge of the layout area docks against it
    DockTarget DockTargetAt(int draggedGroup, POINT screen) const;
    void BeginDrag(int group, POINT screen);
    void DragTo(POINT screen);
    // Applies the target under the point, or leaves everything as it was when cancelled.
    void EndDrag(POINT screen, bool cancel);
    bool IsDragging() const { return m_nDragGroup != 0; }
    const DockTarget& GetDragTarget() const { return m_DragTarget; }
    // The hint window while a drag goes on (null otherwise).
    Wnd* GetDragHint() const;

    // Floats a pane's group in a frame around its present place (kept on the work area) and
    // remembers the side it came from; docks it back on that side.
    void FloatPane(DockingPane* pane);
    void DockBack(DockingPane* pane);
    // The side a docked pane lies on within the last layout (nearest edge of the laid-out area).
    DockSide SideOf(DockingPane* pane) const;

private:
    void Relayout();
    void DestroyFrame(int group);
    void ParkWindow(Wnd* w);

    DockingPaneManager& m_Manager;
    Wnd* m_pSite;
    std::function<void()> m_Relayout;
    std::map<int, std::unique_ptr<DockingGroupFrame>> m_Frames;
    std::map<int, std::unique_ptr<DockingStrip>> m_Strips;
    std::map<UINT, DockSide> m_FloatedFrom;
    RECT m_rcClient{};
    int m_nDragGroup = 0;
    POINT m_ptDragOffset{}; // the pointer's place in the dragged frame
    DockTarget m_DragTarget;
    std::unique_ptr<Wnd> m_pHint;
};

} // namespace wk
