#pragma once
// Docking panes around a free centre area. A manager keeps panes by id, each with a title, a
// hosted window, options and a minimum size. Panes sit in tab groups; a group is docked against
// the frame or against another group on one side, floats in its own frame, or hides against an
// edge (auto-hide) and slides out on demand. The arrangement is a split tree whose one free leaf
// is the centre; `RecalcLayout` lays the tree out in a rectangle and gives back the free part.
// An arrangement is taken into and applied from a `DockingLayout`, which reads and writes XML.
//
// The owner window hears of what happens through the message `WM_DOCKINGPANE_NOTIFY` (wParam a
// notification code, lParam the pane or a `DockingPaneAction` record).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "platform/window/core/Wnd.h"

namespace wk {

constexpr UINT WM_DOCKINGPANE_NOTIFY = 10925;

// Notification codes (wParam).
constexpr WPARAM DPN_SHOWWINDOW = 1; // a pane is shown and asks for its window (lParam: pane)
constexpr WPARAM DPN_CLOSEPANE = 3;  // a pane is being closed (lParam: pane); see ClosePane
constexpr WPARAM DPN_ACTION = 4;     // lParam: DockingPaneAction*

// Actions reported with DPN_ACTION.
enum DockingActionCode : int {
    DockingActionDocked = 1,
    DockingActionFloated = 5,
    DockingActionAttached = 7,
    DockingActionClosed = 9,
    DockingActionSlidOut = 13,
    DockingActionActivated = 14,
    DockingActionDeactivated = 15,
    DockingActionAutoHide = 19,
};

// Pane options.
constexpr UINT DockingPaneNoAutoHide = 2;
constexpr UINT DockingPaneNoCaption = 8;

enum class DockSide { Left = 0, Right = 1, Top = 2, Bottom = 3 };

enum class DockingState { Docked, Floating, AutoHide, Closed };

// The side of `area` a group laid out in `r` lies along: left or right for a group taller than
// wide, else top or bottom, by where its centre lies.
DockSide SideOfArea(RECT r, RECT area);

class DockingPaneManager;

class DockingPane {
public:
    UINT GetID() const { return m_nId; }
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title) { m_strTitle = title; }
    Wnd* GetChild() const { return m_pChild; }
    void Attach(Wnd* child) { m_pChild = child; }
    UINT GetOptions() const { return m_nOptions; }
    void SetOptions(UINT options) { m_nOptions = options; }
    SIZE GetMinTrackSize() const { return m_szMin; }
    void SetMinTrackSize(SIZE size) { m_szMin = size; }
    // The size the pane asks for along its docking side (width for left/right, height for
    // top/bottom) and across it.
    SIZE GetDockSize() const { return m_szDock; }
    void SetDockSize(SIZE size) { m_szDock = size; }

    bool IsClosed() const { return m_nGroup < 0; }
    DockingState GetState() const;
    // The pane's tab group (0 when closed), its tab group's front pane, whether it is that one.
    int GetGroupId() const { return m_nGroup < 0 ? 0 : m_nGroup; }
    bool IsFront() const;
    bool IsTabbed() const; // shares its group with another pane
    // Where the pane was laid out by the last RecalcLayout (its group's area; the floating
    // frame for floating groups; empty while hidden).
    RECT GetRect() const;

private:
    friend class DockingPaneManager;
    DockingPane(DockingPaneManager* manager, UINT id) : m_pManager(manager), m_nId(id) {}
    DockingPaneManager* m_pManager;
    UINT m_nId;
    std::string m_strTitle;
    Wnd* m_pChild = nullptr;
    UINT m_nOptions = 0;
    SIZE m_szMin{};
    SIZE m_szDock{200, 200};
    int m_nGroup = -1;     // -1: closed
    int m_nLastGroup = -1; // the group it left when closed
    DockSide m_LastSide = DockSide::Left;
};

struct DockingPaneAction {
    int action = 0;
    DockingPane* pane = nullptr;
    bool cancel = false;
};

// A saved arrangement: the panes with their settings and the groups with their placement.
class DockingLayout {
public:
    struct PaneEntry {
        UINT id = 0;
        std::string title;
        UINT options = 0;
        SIZE minSize{};
        SIZE dockSize{};
        int group = -1; // -1: closed
        int lastGroup = -1;
        DockSide lastSide = DockSide::Left;
    };
    struct GroupEntry {
        int id = 0;
        DockingState state = DockingState::Docked;
        DockSide side = DockSide::Left; // auto-hide edge
        RECT frame{};                   // floating frame
        std::vector<UINT> panes;        // tab order
        UINT front = 0;
    };
    // Split tree: a node is the free centre, a group, or a split holding a group-side child
    // ("first", placed on `side`) and the rest ("second").
    struct Node {
        enum Kind { Client, Group, Split } kind = Client;
        int group = 0;
        DockSide side = DockSide::Left;
        int first = -1, second = -1; // node indices
    };

    bool IsEmpty() const { return panes.empty(); }
    const PaneEntry* FindPane(UINT id) const;

    std::string ToXml() const;
    // False (and the layout left as it was) when the text is not a well-formed, consistent
    // arrangement or exceeds the bounds below.
    bool FromXml(const std::string& xml);

    static constexpr size_t kMaxXmlBytes = 256 * 1024;
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxPanes = 512;

    std::vector<PaneEntry> panes;
    std::vector<GroupEntry> groups;
    std::vector<Node> nodes;
    int root = -1;
};

class DockingPaneManager {
public:
    DockingPaneManager() = default;
    ~DockingPaneManager();
    DockingPaneManager(const DockingPaneManager&) = delete;
    DockingPaneManager& operator=(const DockingPaneManager&) = delete;

    // The window that hears the notifications (the page the panes sit on).
    void InstallDockingPanes(Wnd* site) { m_pSite = site; }
    Wnd* GetSite() const { return m_pSite; }

    // A new pane docked against the frame (no neighbour) or against the neighbour's group on
    // `side`. The rectangle's width and height are the pane's dock size. Null when the id is
    // taken.
    DockingPane* CreatePane(UINT id, RECT rc, DockSide side, DockingPane* neighbour = nullptr);
    DockingPane* FindPane(UINT id) const;
    std::vector<DockingPane*> GetPanes() const; // in creation order

    // Moves a pane out of its group into a new group docked on `side` of the frame or of the
    // neighbour's group.
    void DockPane(DockingPane* pane, DockSide side, DockingPane* neighbour = nullptr);
    // Moves a pane into the target's group as its last tab.
    void AttachPane(DockingPane* pane, DockingPane* target);
    // Moves a pane's group into a floating frame.
    void FloatPane(DockingPane* pane, RECT frame);
    // Hides a pane's group against its nearest edge; refused (false) when a pane of the group
    // may not be auto-hidden.
    bool SetAutoHide(DockingPane* pane, bool autoHide);
    // Slides an auto-hidden pane out of its edge strip (action 13) or back in.
    void SlideOut(DockingPane* pane);
    void SlideIn();
    DockingPane* GetSlidOutPane() const { return m_pSlidOut; }
    // Closes (hides) a pane: the site hears DPN_CLOSEPANE first and cancels by answering
    // `kCancelClose`. The pane stays known and returns to its place through ShowPane.
    static constexpr LRESULT kCancelClose = -1;
    bool ClosePane(DockingPane* pane);
    // Shows a pane (reopening a closed one), brings it to the front of its group and activates
    // it; an auto-hidden pane slides out.
    void ShowPane(DockingPane* pane, bool setFocus = true);
    // Forgets a pane altogether.
    void DestroyPane(DockingPane* pane);
    void DestroyAll();

    // The active pane (action 14 when it changes, 15 for the one that loses it).
    DockingPane* GetActivePane() const { return m_pActive; }
    void SetActivePane(DockingPane* pane);

    // Lays the docked groups out in `client` and answers the free rectangle.
    RECT RecalcLayout(RECT client);
    RECT GetClientRect() const { return m_rcFree; }
    // The rectangle the last RecalcLayout laid out.
    RECT GetLayoutRect() const { return m_rcLayout; }
    // Floating frames (pane id of each group's front pane → frame rectangle).
    void MoveFloatingFrame(DockingPane* pane, RECT frame);
    RECT GetFloatingFrame(DockingPane* pane) const;
    // The edge strip an auto-hidden pane sits in.
    std::optional<DockSide> GetAutoHideSide(DockingPane* pane) const;

    void GetLayout(DockingLayout& layout) const;
    // Replaces every pane and group with the layout's; windows attached to panes that stay are
    // kept.
    void SetLayout(const DockingLayout& layout);

    // The side a docked pane's group takes in the split that places it (none when it is not
    // docked), and a new extent for the group across that side (its panes' dock sizes, never
    // below their minimum sizes).
    std::optional<DockSide> GetDockedSide(DockingPane* pane) const;
    void ResizeGroup(DockingPane* pane, LONG extent);

    // The group's panes in tab order and its front pane.
    std::vector<DockingPane*> GetGroupPanes(int group) const;
    DockingPane* GetGroupFront(int group) const;

private:
    friend class DockingPane;
    struct Group {
        DockingState state = DockingState::Docked;
        DockSide side = DockSide::Left;
        RECT frame{};
        RECT rect{};
        std::vector<UINT> panes;
        UINT front = 0;
    };
    int NewGroup();
    void RemoveFromGroup(DockingPane* pane);
    void InsertDocked(int group, DockSide side, int neighbourGroup);
    void RemoveNode(int group);
    int FindGroupNode(int group) const;
    void LayoutNode(int node, RECT rc);
    SIZE GroupDockSize(int group) const;
    void AskForWindow(DockingPane* pane);
    LRESULT Notify(WPARAM code, LPARAM l) const;
    void Action(int action, DockingPane* pane) const;

    Wnd* m_pSite = nullptr;
    std::vector<std::unique_ptr<DockingPane>> m_Panes;
    std::map<int, Group> m_Groups;
    std::vector<DockingLayout::Node> m_Nodes;
    int m_nRoot = -1;
    int m_nNextGroup = 1;
    DockingPane* m_pActive = nullptr;
    DockingPane* m_pSlidOut = nullptr;
    RECT m_rcFree{};
    RECT m_rcLayout{};
};

} // namespace wk
