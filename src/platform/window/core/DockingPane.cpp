/*
 * Keeps an arrangement of panes: panes sit as tabs in groups, a group is docked, floating or
 * auto-hidden, and a binary tree of splits divides the client rectangle among the docked groups
 * and the free centre. A pane holds just its group number, so state, side and rectangle are looked
 * up in the manager's group map and shared by tab mates. Docking, floating and hiding change the
 * groups and the tree; docked rectangles follow only at the next RecalcLayout. The site window
 * hears of changes, and is asked for missing child windows, through synchronous messages.
 * GetLayout and SetLayout carry the arrangement to and from a DockingLayout, which converts itself
 * to XML and checks what it reads back.
 */
#include "platform/window/core/DockingPane.h"

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>

#include <pugixml.hpp>

namespace wk {

namespace {

bool Horizontal(DockSide side) {
    return side == DockSide::Left || side == DockSide::Right;
}

const char* SideName(DockSide side) {
    switch (side) {
    case DockSide::Left:
        return "left";
    case DockSide::Right:
        return "right";
    case DockSide::Top:
        return "top";
    case DockSide::Bottom:
        return "bottom";
    }
    return "left";
}

std::optional<DockSide> ParseSide(const char* text) {
    const std::string s = text;
    if (s == "left")
        return DockSide::Left;
    if (s == "right")
        return DockSide::Right;
    if (s == "top")
        return DockSide::Top;
    if (s == "bottom")
        return DockSide::Bottom;
    return std::nullopt;
}

const char* StateName(DockingState state) {
    switch (state) {
    case DockingState::Docked:
        return "docked";
    case DockingState::Floating:
        return "floating";
    case DockingState::AutoHide:
        return "autohide";
    case DockingState::Closed:
        return "closed";
    }
    return "docked";
}

// "closed" is refused on purpose of the model: a closed pane belongs to no group, so no group
// record can carry that state.
std::optional<DockingState> ParseState(const char* text) {
    const std::string s = text;
    if (s == "docked")
        return DockingState::Docked;
    if (s == "floating")
        return DockingState::Floating;
    if (s == "autohide")
        return DockingState::AutoHide;
    return std::nullopt;
}

} // namespace

// --- DockingPane -------------------------------------------------------------------------------

DockingState DockingPane::GetState() const {
    // A negative group number means closed. Otherwise the state is the group's, so changing it for
    // one tab changes it for its tab mates.
    if (m_nGroup < 0)
        return DockingState::Closed;
    auto it = m_pManager->m_Groups.find(m_nGroup);
    return it == m_pManager->m_Groups.end() ? DockingState::Closed : it->second.state;
}

bool DockingPane::IsFront() const {
    if (m_nGroup < 0)
        return false;
    auto it = m_pManager->m_Groups.find(m_nGroup);
    return it != m_pManager->m_Groups.end() && it->second.front == m_nId;
}

bool DockingPane::IsTabbed() const {
    if (m_nGroup < 0)
        return false;
    auto it = m_pManager->m_Groups.find(m_nGroup);
    return it != m_pManager->m_Groups.end() && it->second.panes.size() > 1;
}

RECT DockingPane::GetRect() const {
    if (m_nGroup < 0)
        return {};
    auto it = m_pManager->m_Groups.find(m_nGroup);
    if (it == m_pManager->m_Groups.end())
        return {};
    // A floating group is placed by its own frame; its rect may still hold the place from an
    // earlier layout.
    if (it->second.state == DockingState::Floating)
        return it->second.frame;
    // RecalcLayout fills rect for auto-hidden groups whether or not they are slid out, so an empty
    // rectangle is returned here for a pane that is not the slid-out one.
    if (it->second.state == DockingState::AutoHide)
        return m_pManager->m_pSlidOut == this ? it->second.rect : RECT{};
    return it->second.rect;
}

// --- DockingLayout -----------------------------------------------------------------------------

const DockingLayout::PaneEntry* DockingLayout::FindPane(UINT id) const {
    for (const auto& p : panes)
        if (p.id == id)
            return &p;
    return nullptr;
}

// Writes panes, then groups with their tabs, then the split tree as nested elements. Node indices
// are not written; the nesting replaces them and FromXml numbers the nodes anew.
std::string DockingLayout::ToXml() const {
    pugi::xml_document doc;
    auto top = doc.append_child("DockingLayout");
    top.append_attribute("version") = 1;
    for (const auto& p : panes) {
        auto e = top.append_child("Pane");
        e.append_attribute("id") = p.id;
        e.append_attribute("title") = p.title.c_str();
        e.append_attribute("options") = p.options;
        e.append_attribute("minWidth") = static_cast<int>(p.minSize.cx);
        e.append_attribute("minHeight") = static_cast<int>(p.minSize.cy);
        e.append_attribute("width") = static_cast<int>(p.dockSize.cx);
        e.append_attribute("height") = static_cast<int>(p.dockSize.cy);
        e.append_attribute("group") = p.group;
        e.append_attribute("lastGroup") = p.lastGroup;
        e.append_attribute("lastSide") = SideName(p.lastSide);
    }
    for (const auto& g : groups) {
        auto e = top.append_child("Group");
        e.append_attribute("id") = g.id;
        e.append_attribute("state") = StateName(g.state);
        e.append_attribute("side") = SideName(g.side);
        e.append_attribute("left") = static_cast<int>(g.frame.left);
        e.append_attribute("top") = static_cast<int>(g.frame.top);
        e.append_attribute("right") = static_cast<int>(g.frame.right);
        e.append_attribute("bottom") = static_cast<int>(g.frame.bottom);
        e.append_attribute("front") = g.front;
        // The last child of the top element is the Group just appended, so the tabs land inside
        // it, in tab order.
        for (UINT id : g.panes)
            top.last_child().append_child("Tab").append_attribute("id") = id;
    }
    std::function<void(pugi::xml_node, int)> emit = [&](pugi::xml_node parent, int index) {
        // A bad index writes nothing. A layout without nodes therefore gives an empty Arrangement,
        // which FromXml refuses.
        if (index < 0 || index >= static_cast<int>(nodes.size()))
            return;
        const Node& n = nodes[index];
        if (n.kind == Node::Client) {
            parent.append_child("Client");
        } else if (n.kind == Node::Group) {
            parent.append_child("DockedGroup").append_attribute("id") = n.group;
        } else {
            auto e = parent.append_child("Split");
            e.append_attribute("side") = SideName(n.side);
            emit(e, n.first);
            emit(e, n.second);
        }
    };
    emit(top.append_child("Arrangement"), root);
    std::ostringstream out;
    doc.save(out, "  ");
    return out.str();
}

// Reads into a local layout and moves it into this object only after every check has passed, so a
// false result leaves the old contents untouched.
bool DockingLayout::FromXml(const std::string& xml) {
    if (xml.size() > kMaxXmlBytes)
        return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size()))
        return false;
    auto top = doc.child("DockingLayout");
    if (!top)
        return false;
    DockingLayout out;
    std::set<UINT> paneIds;
    for (auto e : top.children("Pane")) {
        PaneEntry p;
        p.id = e.attribute("id").as_uint();
        // A missing or non-numeric id reads as 0 and is refused, and the failed insert catches a
        // repeated id.
        if (p.id == 0 || !paneIds.insert(p.id).second || out.panes.size() >= kMaxPanes)
            return false;
        p.title = e.attribute("title").as_string();
        p.options = e.attribute("options").as_uint();
        // Negative sizes are raised to 0 rather than refused.
        p.minSize = {std::max(0, e.attribute("minWidth").as_int()),
                     std::max(0, e.attribute("minHeight").as_int())};
        p.dockSize = {std::max(0, e.attribute("width").as_int()),
                      std::max(0, e.attribute("height").as_int())};
        // A missing group reads as -1, the same value a closed pane has.
        p.group = e.attribute("group").as_int(-1);
        p.lastGroup = e.attribute("lastGroup").as_int(-1);
        auto side = ParseSide(e.attribute("lastSide").as_string("left"));
        if (!side)
            return false;
        p.lastSide = *side;
        out.panes.push_back(p);
    }
    std::map<int, size_t> groupIndex;
    for (auto e : top.children("Group")) {
        GroupEntry g;
        g.id = e.attribute("id").as_int();
        auto state = ParseState(e.attribute("state").as_string());
        auto side = ParseSide(e.attribute("side").as_string("left"));
        // Group numbers start at 1, because InsertDocked takes 0 to mean no neighbour; a missing
        // id also reads as 0.
        if (g.id <= 0 || !state || !side || groupIndex.count(g.id) ||
            groupIndex.size() >= kMaxPanes)
            return false;
        g.state = *state;
        g.side = *side;
        g.frame = {e.attribute("left").as_int(), e.attribute("top").as_int(),
                   e.attribute("right").as_int(), e.attribute("bottom").as_int()};
        g.front = e.attribute("front").as_uint();
        for (auto t : e.children("Tab"))
            g.panes.push_back(t.attribute("id").as_uint());
        // A group must have at least one tab and its front pane must be among them, as the manager
        // relies on when it looks up the front.
        if (g.panes.empty() || std::find(g.panes.begin(), g.panes.end(), g.front) == g.panes.end())
            return false;
        groupIndex[g.id] = out.groups.size();
        out.groups.push_back(g);
    }
    // Every pane's group lists it, and every group lists only its own panes.
    std::set<UINT> tabbed;
    for (const auto& g : out.groups)
        for (UINT id : g.panes) {
            // The pane must exist and name this group, which also rules out one pane in two
            // groups; the set catches a pane listed twice in the same group.
            const PaneEntry* p = out.FindPane(id);
            if (!p || p->group != g.id || !tabbed.insert(id).second)
                return false;
        }
    // The opposite direction: a pane that names a group must have been listed by it.
    for (const auto& p : out.panes)
        if (p.group != -1 && !tabbed.count(p.id))
            return false;

    int clients = 0;
    std::set<int> docked;
    bool bad = false;
    // Reads one element and returns its index in out.nodes. Children are stored before their
    // parent, so the root comes last. Errors are collected in bad, since a -1 index alone would be
    // stored in the parent and go unnoticed.
    std::function<int(pugi::xml_node, int)> read = [&](pugi::xml_node e, int depth) -> int {
        // The depth limit bounds the recursion. The node limit follows from the tree's shape: N
        // groups and one client leaf are N + 1 leaves joined by N splits, 2N + 1 nodes in all.
        if (bad || depth > kMaxDepth || out.nodes.size() > 2 * kMaxPanes + 1) {
            bad = true;
            return -1;
        }
        Node n;
        const std::string name = e.name();
        if (name == "Client") {
            ++clients;
        } else if (name == "DockedGroup") {
            n.kind = Node::Group;
            n.group = e.attribute("id").as_int();
            auto it = groupIndex.find(n.group);
            // A leaf must name a known group in the docked state, and the set refuses a group that
            // appears in the tree twice.
            if (it == groupIndex.end() || out.groups[it->second].state != DockingState::Docked ||
                !docked.insert(n.group).second)
                bad = true;
        } else if (name == "Split") {
            n.kind = Node::Split;
            auto side = ParseSide(e.attribute("side").as_string());
            auto a = e.first_child();
            auto b = a ? a.next_sibling() : pugi::xml_node();
            // A split has exactly two children: the first lies along the named side, the second
            // takes the rest.
            if (!side || !a || !b || b.next_sibling()) {
                bad = true;
                return -1;
            }
            n.side = *side;
            n.first = read(a, depth + 1);
            n.second = read(b, depth + 1);
        } else {
            bad = true;
            return -1;
        }
        out.nodes.push_back(n);
        return static_cast<int>(out.nodes.size()) - 1;
    };
    auto arrangement = top.child("Arrangement");
    if (!arrangement || !arrangement.first_child())
        return false;
    out.root = read(arrangement.first_child(), 0);
    // Exactly one client leaf is required, since it is the node from which the free centre gets
    // its rectangle.
    if (bad || clients != 1)
        return false;
    // A group is in the tree if and only if it is docked; a docked group left out of the tree
    // would never get a rectangle.
    for (const auto& g : out.groups)
        if ((g.state == DockingState::Docked) != (docked.count(g.id) != 0))
            return false;
    *this = std::move(out);
    return true;
}

// --- DockingPaneManager ------------------------------------------------------------------------

DockSide SideOfArea(RECT r, RECT area) {
    const LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const LONG ax = (area.left + area.right) / 2, ay = (area.top + area.bottom) / 2;
    if (r.Height() >= r.Width())
        return cx < ax ? DockSide::Left : DockSide::Right;
    return cy < ay ? DockSide::Top : DockSide::Bottom;
}

DockingPaneManager::~DockingPaneManager() = default;

// The site's handler runs before this returns and may call back into the manager, so callers
// cannot assume that groups are unchanged afterwards. Without a site the result is 0.
LRESULT DockingPaneManager::Notify(WPARAM code, LPARAM l) const {
    return m_pSite ? m_pSite->SendMessage(WM_DOCKINGPANE_NOTIFY, code, l) : 0;
}

void DockingPaneManager::Action(int action, DockingPane* pane) const {
    // The record lives on the stack, so the site may use its address only while handling the
    // message.
    DockingPaneAction record;
    record.action = action;
    record.pane = pane;
    Notify(DPN_ACTION, reinterpret_cast<LPARAM>(&record));
}

// Asks only while the pane has no child window, so repeated calls from RecalcLayout send nothing
// once the site has attached one.
void DockingPaneManager::AskForWindow(DockingPane* pane) {
    if (pane && !pane->m_pChild)
        Notify(DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(pane));
}

// The counter rises with each call, so erasing a group does not free its number for the next one.
// The new group has no panes yet; the caller must add one and set the front.
int DockingPaneManager::NewGroup() {
    const int id = m_nNextGroup++;
    m_Groups[id] = Group{};
    return id;
}

DockingPane* DockingPaneManager::FindPane(UINT id) const {
    for (const auto& p : m_Panes)
        if (p->m_nId == id)
            return p.get();
    return nullptr;
}

std::vector<DockingPane*> DockingPaneManager::GetPanes() const {
    std::vector<DockingPane*> out;
    for (const auto& p : m_Panes)
        out.push_back(p.get());
    return out;
}

std::vector<DockingPane*> DockingPaneManager::GetGroupPanes(int group) const {
    std::vector<DockingPane*> out;
    auto it = m_Groups.find(group);
    if (it != m_Groups.end())
        for (UINT id : it->second.panes)
            out.push_back(FindPane(id));
    return out;
}

DockingPane* DockingPaneManager::GetGroupFront(int group) const {
    auto it = m_Groups.find(group);
    return it == m_Groups.end() ? nullptr : FindPane(it->second.front);
}

// Walks down from the root instead of scanning m_Nodes, because the array also holds entries that
// RemoveNode has cut off. Returns -1 if the group is not in the tree.
int DockingPaneManager::FindGroupNode(int group) const {
    std::function<int(int)> find = [&](int n) -> int {
        if (n < 0)
            return -1;
        const auto& node = m_Nodes[n];
        if (node.kind == DockingLayout::Node::Group)
            return node.group == group ? n : -1;
        if (node.kind == DockingLayout::Node::Split) {
            int r = find(node.first);
            return r >= 0 ? r : find(node.second);
        }
        return -1;
    };
    return find(m_nRoot);
}

// Only the first child of a split lies along a named side. A group that is a second child, as a
// neighbour becomes when InsertDocked puts another group beside it, gives nullopt, and ResizeGroup
// then leaves it alone.
std::optional<DockSide> DockingPaneManager::GetDockedSide(DockingPane* pane) const {
    if (!pane || pane->GetState() != DockingState::Docked)
        return std::nullopt;
    const int node = FindGroupNode(pane->m_nGroup);
    for (const auto& n : m_Nodes)
        if (n.kind == DockingLayout::Node::Split && n.first == node)
            return n.side;
    return std::nullopt;
}

// Sets the dock size of every pane in the group, because GroupDockSize follows the front pane and
// the group would otherwise change size with its tab. Each pane is held to its own minimum: with
// an extent of 20, a pane whose minimum width is 150 gets 150. The new size shows at the next
// RecalcLayout.
void DockingPaneManager::ResizeGroup(DockingPane* pane, LONG extent) {
    const auto side = GetDockedSide(pane);
    if (!side)
        return;
    const bool across = *side == DockSide::Left || *side == DockSide::Right;
    for (UINT id : m_Groups[pane->m_nGroup].panes) {
        DockingPane* p = FindPane(id);
        SIZE s = p->m_szDock;
        (across ? s.cx : s.cy) = std::max(extent, across ? p->m_szMin.cx : p->m_szMin.cy);
        p->m_szDock = s;
    }
}

// Splits the target node in place. Its content moves to a new entry and its old slot becomes the
// split, so the parent's index, or m_nRoot, stays valid. With a lone client at index 0, docking
// group 1 on the left puts the client copy at 1 and the group leaf at 2, and node 0 becomes a
// split with first 2 and second 1.
void DockingPaneManager::InsertDocked(int group, DockSide side, int neighbourGroup) {
    // DestroyAll empties the node array together with the root, so the client leaf made here lands
    // at index 0.
    if (m_nRoot < 0) {
        m_Nodes.push_back({});
        m_nRoot = 0;
    }
    // With no neighbour, or one that is not in the tree, the root is split and the new group lies
    // along the whole edge, outside the groups docked before.
    int target = neighbourGroup > 0 ? FindGroupNode(neighbourGroup) : -1;
    if (target < 0)
        target = m_nRoot;
    // Copied by value, since the push_back calls below may reallocate the array.
    DockingLayout::Node moved = m_Nodes[target];
    m_Nodes.push_back(moved);
    const int movedIndex = static_cast<int>(m_Nodes.size()) - 1;
    DockingLayout::Node leaf;
    leaf.kind = DockingLayout::Node::Group;
    leaf.group = group;
    m_Nodes.push_back(leaf);
    const int leafIndex = static_cast<int>(m_Nodes.size()) - 1;
    DockingLayout::Node split;
    split.kind = DockingLayout::Node::Split;
    split.side = side;
    split.first = leafIndex;
    split.second = movedIndex;
    m_Nodes[target] = split;
    auto& g = m_Groups[group];
    g.state = DockingState::Docked;
    g.side = side;
}

// Undoes a split by copying the group's sibling over their parent, so whatever pointed to the
// parent now points to the sibling. In the example at InsertDocked, removing group 1 finds leaf 2
// under node 0, and node 0 becomes the client again. A sibling that is itself a split keeps its
// child indices.
void DockingPaneManager::RemoveNode(int group) {
    const int n = FindGroupNode(group);
    if (n < 0)
        return;
    for (auto& node : m_Nodes) {
        if (node.kind != DockingLayout::Node::Split)
            continue;
        if (node.first == n || node.second == n) {
            const int sibling = node.first == n ? node.second : node.first;
            node = m_Nodes[sibling];
            // The emptied entries stay unreachable; GetLayout writes only the reachable tree.
            m_Nodes[n] = {};
            // This must be cleared as well: a split left here would look like a second parent of
            // the same children to the array scans in this method and in GetDockedSide.
            m_Nodes[sibling] = {};
            return;
        }
    }
}

// Takes the pane out of its group and keeps two rules: no group is left empty, and the front is
// one of the remaining tabs. Callers reset m_pSlidOut and m_pActive themselves.
void DockingPaneManager::RemoveFromGroup(DockingPane* pane) {
    if (pane->m_nGroup < 0)
        return;
    auto it = m_Groups.find(pane->m_nGroup);
    pane->m_nGroup = -1;
    if (it == m_Groups.end())
        return;
    auto& panes = it->second.panes;
    panes.erase(std::remove(panes.begin(), panes.end(), pane->m_nId), panes.end());
    if (panes.empty()) {
        // The leaf has to leave the tree before the group is erased, as the iterator supplies its
        // number.
        if (it->second.state == DockingState::Docked)
            RemoveNode(it->first);
        m_Groups.erase(it);
    } else if (it->second.front == pane->m_nId) {
        it->second.front = panes.front();
    }
}

// Returns null for id 0 or an id in use. The manager owns the pane, and the pointer holds until
// DestroyPane, DestroyAll or SetLayout. Only the size of rc is used; the position comes from the
// side and neighbour.
DockingPane* DockingPaneManager::CreatePane(UINT id, RECT rc, DockSide side,
                                            DockingPane* neighbour) {
    if (id == 0 || FindPane(id))
        return nullptr;
    m_Panes.push_back(std::unique_ptr<DockingPane>(new DockingPane(this, id)));
    DockingPane* pane = m_Panes.back().get();
    pane->m_szDock = {rc.Width(), rc.Height()};
    const int g = NewGroup();
    m_Groups[g].panes.push_back(id);
    m_Groups[g].front = id;
    pane->m_nGroup = g;
    const int neighbourGroup =
        neighbour && neighbour->GetState() == DockingState::Docked ? neighbour->m_nGroup : 0;
    InsertDocked(g, side, neighbourGroup);
    return pane;
}

// Moves this pane alone into a new group and leaves its tab mates where they are, unlike FloatPane
// and SetAutoHide, which act on the whole group.
void DockingPaneManager::DockPane(DockingPane* pane, DockSide side, DockingPane* neighbour) {
    if (!pane || pane == neighbour)
        return;
    if (m_pSlidOut == pane)
        m_pSlidOut = nullptr;
    RemoveFromGroup(pane);
    const int g = NewGroup();
    m_Groups[g].panes.push_back(pane->m_nId);
    m_Groups[g].front = pane->m_nId;
    pane->m_nGroup = g;
    // A former tab mate still belongs to the old group after the removal, so a pane can be split
    // off beside the tabs it came from.
    const int neighbourGroup =
        neighbour && neighbour->GetState() == DockingState::Docked ? neighbour->m_nGroup : 0;
    InsertDocked(g, side, neighbourGroup);
    Action(DockingActionDocked, pane);
}

// Adds the pane as the last tab and leaves the target's front pane as it is; ShowPane brings the
// new tab forward. A closed target has no group to join, so nothing happens.
void DockingPaneManager::AttachPane(DockingPane* pane, DockingPane* target) {
    if (!pane || !target || pane == target || target->m_nGroup < 0 ||
        pane->m_nGroup == target->m_nGroup)
        return;
    if (m_pSlidOut == pane)
        m_pSlidOut = nullptr;
    RemoveFromGroup(pane);
    // The target's group is still there: it differs from the pane's old group, the only one
    // RemoveFromGroup can erase.
    auto& g = m_Groups[target->m_nGroup];
    g.panes.push_back(pane->m_nId);
    pane->m_nGroup = target->m_nGroup;
    Action(DockingActionAttached, pane);
}

// Floats the whole group. If it already floats, it just gets the new frame.
void DockingPaneManager::FloatPane(DockingPane* pane, RECT frame) {
    if (!pane || pane->m_nGroup < 0)
        return;
    auto& g = m_Groups[pane->m_nGroup];
    if (g.state == DockingState::Docked)
        RemoveNode(pane->m_nGroup);
    if (m_pSlidOut && m_pSlidOut->m_nGroup == pane->m_nGroup)
        m_pSlidOut = nullptr;
    g.state = DockingState::Floating;
    g.frame = frame;
    Action(DockingActionFloated, pane);
}

// Hides or docks the whole group. Returns true without telling the site if the group is already in
// the wanted state.
bool DockingPaneManager::SetAutoHide(DockingPane* pane, bool autoHide) {
    if (!pane || pane->m_nGroup < 0)
        return false;
    auto& g = m_Groups[pane->m_nGroup];
    if (autoHide) {
        // One pane that forbids hiding holds back the group, since all its tabs share one state.
        for (UINT id : g.panes)
            if (FindPane(id)->m_nOptions & DockingPaneNoAutoHide)
                return false;
        if (g.state == DockingState::AutoHide)
            return true;
        if (g.state == DockingState::Docked) {
            // The edge the group lay along when it was laid out last.
            if (g.rect.right > g.rect.left && g.rect.bottom > g.rect.top)
                g.side = SideOfArea(g.rect, m_rcLayout);
            RemoveNode(pane->m_nGroup);
        }
        g.state = DockingState::AutoHide;
    } else {
        if (g.state != DockingState::AutoHide)
            return true;
        if (m_pSlidOut && m_pSlidOut->m_nGroup == pane->m_nGroup)
            m_pSlidOut = nullptr;
        // The group returns along the whole edge of the layout, not beside its earlier neighbour.
        // InsertDocked also sets the state back to Docked.
        InsertDocked(pane->m_nGroup, g.side, 0);
    }
    Action(DockingActionAutoHide, pane);
    return true;
}

// Brings an auto-hidden pane to the front of its group and marks it as slid out, which makes
// GetRect return its rectangle. That rectangle comes from RecalcLayout.
void DockingPaneManager::SlideOut(DockingPane* pane) {
    if (!pane || pane->GetState() != DockingState::AutoHide)
        return;
    m_Groups[pane->m_nGroup].front = pane->m_nId;
    m_pSlidOut = pane;
    AskForWindow(pane);
    Action(DockingActionSlidOut, pane);
}

// The group stays auto-hidden; only the mark is dropped, and no action is sent.
void DockingPaneManager::SlideIn() {
    m_pSlidOut = nullptr;
}

// The site is asked first and can refuse. The pane object and its child pointer are kept, so
// ShowPane can bring the pane back.
bool DockingPaneManager::ClosePane(DockingPane* pane) {
    if (!pane || pane->m_nGroup < 0)
        return false;
    if (Notify(DPN_CLOSEPANE, reinterpret_cast<LPARAM>(pane)) == kCancelClose)
        return false;
    if (pane->m_nGroup < 0)
        return true; // the site closed it itself
    // The side must be saved now, because RemoveFromGroup erases the group if this was its last
    // pane.
    pane->m_LastSide = m_Groups[pane->m_nGroup].side;
    const int group = pane->m_nGroup;
    if (m_pSlidOut == pane)
        m_pSlidOut = nullptr;
    if (m_pActive == pane)
        m_pActive = nullptr;
    RemoveFromGroup(pane);
    pane->m_nLastGroup = group;
    Action(DockingActionClosed, pane);
    return true;
}

// A closed pane rejoins its last group as the last tab, whatever state that group is in now. If
// the group is gone, it gets a new one docked along its last side.
void DockingPaneManager::ShowPane(DockingPane* pane, bool setFocus) {
    if (!pane)
        return;
    if (pane->m_nGroup < 0) {
        auto last = m_Groups.find(pane->m_nLastGroup);
        if (last != m_Groups.end()) {
            last->second.panes.push_back(pane->m_nId);
            pane->m_nGroup = last->first;
        } else {
            const int g = NewGroup();
            m_Groups[g].panes.push_back(pane->m_nId);
            pane->m_nGroup = g;
            InsertDocked(g, pane->m_LastSide, 0);
        }
    }
    auto& g = m_Groups[pane->m_nGroup];
    // Also needed for a group made just above, which has no front pane yet.
    g.front = pane->m_nId;
    if (g.state == DockingState::AutoHide)
        SlideOut(pane);
    else
        AskForWindow(pane);
    if (setFocus)
        SetActivePane(pane);
}

void DockingPaneManager::SetActivePane(DockingPane* pane) {
    // Setting the same pane again sends nothing. The new pane is stored before the messages go
    // out, so a handler that sets it once more stops here.
    if (pane == m_pActive)
        return;
    DockingPane* old = m_pActive;
    m_pActive = pane;
    if (old)
        Action(DockingActionDeactivated, old);
    if (pane)
        Action(DockingActionActivated, pane);
}

// Deletes the pane without asking or telling the site. The pointers to it are cleared and the
// group is updated first, while the object still exists.
void DockingPaneManager::DestroyPane(DockingPane* pane) {
    if (!pane)
        return;
    if (m_pActive == pane)
        m_pActive = nullptr;
    if (m_pSlidOut == pane)
        m_pSlidOut = nullptr;
    RemoveFromGroup(pane);
    m_Panes.erase(std::remove_if(m_Panes.begin(), m_Panes.end(),
                                 [&](const auto& p) { return p.get() == pane; }),
                  m_Panes.end());
}

void DockingPaneManager::DestroyAll() {
    m_Panes.clear();
    m_Groups.clear();
    m_Nodes.clear();
    m_nRoot = -1;
    m_pActive = m_pSlidOut = nullptr;
}

// The front pane's dock size, raised to the largest minimum among the tabs. A front pane of 200 by
// 200 with a tab mate whose minimum is 250 by 100 gives 250 by 200.
SIZE DockingPaneManager::GroupDockSize(int group) const {
    auto it = m_Groups.find(group);
    if (it == m_Groups.end())
        return {};
    SIZE size{};
    if (DockingPane* front = FindPane(it->second.front))
        size = front->m_szDock;
    for (UINT id : it->second.panes) {
        const DockingPane* p = FindPane(id);
        size.cx = std::max(size.cx, p->m_szMin.cx);
        size.cy = std::max(size.cy, p->m_szMin.cy);
    }
    return size;
}

// Gives the first child the extent it asks for and the second child the rest. For a client area of
// 1000 by 700 with a bottom split of 150 around a left split of 200, the bottom group gets y 550
// to 700, the left group x 0 to 200 above it, and the centre (200, 0) to (1000, 550).
void DockingPaneManager::LayoutNode(int node, RECT rc) {
    if (node < 0)
        return;
    const auto n = m_Nodes[node];
    if (n.kind == DockingLayout::Node::Client) {
        m_rcFree = rc;
        return;
    }
    if (n.kind == DockingLayout::Node::Group) {
        m_Groups[n.group].rect = rc;
        return;
    }
    // The first child's extent along the split axis: a group asks for its dock size; a subtree
    // split along the same axis adds its parts, one split across it takes the larger.
    std::function<LONG(int, bool)> extent = [&](int i, bool horizontal) -> LONG {
        const auto& e = m_Nodes[i];
        if (e.kind == DockingLayout::Node::Group) {
            SIZE s = GroupDockSize(e.group);
            return horizontal ? s.cx : s.cy;
        }
        if (e.kind == DockingLayout::Node::Split) {
            LONG a = extent(e.first, horizontal), b = extent(e.second, horizontal);
            // Groups 200 and 100 wide ask for 300 side by side, but for 200 one above the other.
            return Horizontal(e.side) == horizontal ? a + b : std::max(a, b);
        }
        // The client leaf asks for nothing and takes what the groups leave over.
        return 0;
    };
    const bool horizontal = Horizontal(n.side);
    const LONG room = horizontal ? rc.Width() : rc.Height();
    // A group never gets more than the room there is. The inner max keeps the upper bound from
    // falling below 0, which std::clamp does not allow.
    const LONG size = std::clamp<LONG>(extent(n.first, horizontal), 0, std::max<LONG>(room, 0));
    RECT a = rc, b = rc;
    switch (n.side) {
    case DockSide::Left:
        a.right = b.left = rc.left + size;
        break;
    case DockSide::Right:
        a.left = b.right = rc.right - size;
        break;
    case DockSide::Top:
        a.bottom = b.top = rc.top + size;
        break;
    case DockSide::Bottom:
        a.top = b.bottom = rc.bottom - size;
        break;
    }
    LayoutNode(n.first, a);
    LayoutNode(n.second, b);
}

// Places docked and auto-hidden groups and returns the free centre. The client rectangle is kept
// in m_rcLayout, where SetAutoHide later needs it to find a group's edge.
RECT DockingPaneManager::RecalcLayout(RECT client) {
    m_rcFree = m_rcLayout = client;
    LayoutNode(m_nRoot, client);
    for (auto& [id, g] : m_Groups) {
        if (g.state == DockingState::AutoHide) {
            // A slid-out pane covers its edge of the client area with its dock size.
            SIZE s = GroupDockSize(id);
            // Hidden groups overlap the layout and take nothing from the free rectangle. On the
            // right of a client from 0 to 1000, a width of 200 gives a left edge of 800; the
            // limits keep the rectangle inside the client area.
            RECT r = client;
            switch (g.side) {
            case DockSide::Left:
                r.right = std::min(client.right, client.left + s.cx);
                break;
            case DockSide::Right:
                r.left = std::max(client.left, client.right - s.cx);
                break;
            case DockSide::Top:
                r.bottom = std::min(client.bottom, client.top + s.cy);
                break;
            case DockSide::Bottom:
                r.top = std::max(client.top, client.bottom - s.cy);
                break;
            }
            g.rect = r;
        } else {
            // The site answers while this loop walks m_Groups, so its handler must not remove the
            // group being visited.
            AskForWindow(FindPane(g.front));
        }
    }
    return m_rcFree;
}

void DockingPaneManager::MoveFloatingFrame(DockingPane* pane, RECT frame) {
    if (pane && pane->GetState() == DockingState::Floating)
        m_Groups[pane->m_nGroup].frame = frame;
}

RECT DockingPaneManager::GetFloatingFrame(DockingPane* pane) const {
    if (!pane || pane->GetState() != DockingState::Floating)
        return {};
    return m_Groups.at(pane->m_nGroup).frame;
}

std::optional<DockSide> DockingPaneManager::GetAutoHideSide(DockingPane* pane) const {
    if (!pane || pane->GetState() != DockingState::AutoHide)
        return std::nullopt;
    return m_Groups.at(pane->m_nGroup).side;
}

// Copies panes, groups and the tree. Child windows are not part of a layout; SetLayout matches
// them up again by pane id.
void DockingPaneManager::GetLayout(DockingLayout& layout) const {
    layout = {};
    for (const auto& p : m_Panes) {
        DockingLayout::PaneEntry e;
        e.id = p->m_nId;
        e.title = p->m_strTitle;
        e.options = p->m_nOptions;
        e.minSize = p->m_szMin;
        e.dockSize = p->m_szDock;
        e.group = p->m_nGroup;
        e.lastGroup = p->m_nLastGroup;
        e.lastSide = p->m_LastSide;
        layout.panes.push_back(e);
    }
    for (const auto& [id, g] : m_Groups) {
        DockingLayout::GroupEntry e;
        e.id = id;
        e.state = g.state;
        e.side = g.side;
        e.frame = g.frame;
        e.panes = g.panes;
        e.front = g.front;
        layout.groups.push_back(e);
    }
    // Copies only what can be reached from the root and renumbers the children, which drops the
    // entries RemoveNode has emptied.
    std::function<int(int)> copy = [&](int n) -> int {
        if (n < 0)
            return -1;
        DockingLayout::Node node = m_Nodes[n];
        if (node.kind == DockingLayout::Node::Split) {
            node.first = copy(node.first);
            node.second = copy(node.second);
        }
        layout.nodes.push_back(node);
        return static_cast<int>(layout.nodes.size()) - 1;
    };
    // A manager without a tree still yields one client leaf, which FromXml requires.
    if (m_nRoot < 0) {
        layout.nodes.push_back({});
        layout.root = 0;
    } else {
        layout.root = copy(m_nRoot);
    }
}

// Rebuilds all panes and groups, so pane pointers held from before become invalid. The layout is
// taken as consistent: groups, tabs and nodes are not checked here as they are in FromXml.
void DockingPaneManager::SetLayout(const DockingLayout& layout) {
    // The child windows are noted by id before the panes are destroyed, and panes with the same id
    // get them back.
    std::map<UINT, Wnd*> children;
    for (const auto& p : m_Panes)
        children[p->m_nId] = p->m_pChild;
    m_Panes.clear();
    m_Groups.clear();
    m_pActive = m_pSlidOut = nullptr;
    m_nNextGroup = 1;
    for (const auto& e : layout.panes) {
        m_Panes.push_back(std::unique_ptr<DockingPane>(new DockingPane(this, e.id)));
        DockingPane* p = m_Panes.back().get();
        p->m_strTitle = e.title;
        p->m_nOptions = e.options;
        p->m_szMin = e.minSize;
        p->m_szDock = e.dockSize;
        p->m_nGroup = e.group;
        p->m_nLastGroup = e.lastGroup;
        p->m_LastSide = e.lastSide;
        auto c = children.find(e.id);
        if (c != children.end())
            p->m_pChild = c->second;
    }
    for (const auto& e : layout.groups) {
        Group g;
        g.state = e.state;
        g.side = e.side;
        g.frame = e.frame;
        g.panes = e.panes;
        g.front = e.front;
        m_Groups[e.id] = g;
        // New groups must be numbered above every loaded one, or NewGroup would overwrite an
        // existing entry.
        m_nNextGroup = std::max(m_nNextGroup, e.id + 1);
    }
    m_Nodes = layout.nodes;
    m_nRoot = layout.root;
    if (m_nRoot < 0 || m_Nodes.empty()) {
        m_Nodes = {DockingLayout::Node{}};
        m_nRoot = 0;
    }
}

} // namespace wk
