// The gallery's tile menu and its automation requests.
#include <algorithm>
#include <cstdlib>

#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Menu.h"
#include "ui/automation/JsonWriter.h"
#include "ui/commands/CommandIds.h"
#include "ui/templates/TemplateGalleryCtrl.h"
#include "ui/templates/TemplatesPane.h"
#include "ui/templates/TemplatesPreviewPane.h"

namespace qc::ui {
namespace {

using catalogue::TemplateRef;

constexpr UINT kTemplatesWindow = ID_VIEW_TEMPLATES, kPreviewInSources = ID_PREVIEW_IN_SOURCES;

// Enables the command in this menu and then in each submenu below it, however deep, so the caller
// need not know where the item sits.
void EnableEverywhere(wk::Menu& m, UINT id) {
    m.EnableMenuItem(id, wk::MF_BYCOMMAND | wk::MF_ENABLED);
    for (int i = 0; i < m.GetMenuItemCount(); ++i)
        if (wk::Menu* sub = m.GetSubMenu(i))
            EnableEverywhere(*sub, id);
}

} // namespace

// Opens the menu for the hovered tile and runs the chosen command. The point is in this window's
// client coordinates. A left click counts only on the tile's menu button, any other click anywhere
// on the tile. False means no menu was shown, though the tile may already have been clicked by
// then.
bool CTemplateGallery::ShowTileMenu(POINT p, UINT keys, bool left) {
    CPreviewContainer* c = m_Hover.container;
    if (!c || m_Hover.tile < 0 || GroupIndex(c) < 0)
        return false;
    RECT area = c->GetTileRect(m_Hover.tile);
    if (left)
        area = GetTileZoneRect(area, gallery::kZoneMenu);
    // The tile's rectangle is relative to its container and the point to the gallery, so both are
    // turned into screen coordinates before they are compared.
    c->ClientToScreen(&area);
    POINT screen = p;
    ClientToScreen(&screen);
    if (!PtInRect(&area, screen))
        return false;
    POINT local = screen;
    c->ScreenToClient(&local);
    const int tile = c->HitTile(local);
    // The click goes first because the menu is built from the selection read after it. It also
    // happens in modes that then show no menu.
    OnTileClick(c, tile, tile >= 0 ? &c->m_Tiles[std::size_t(tile)] : nullptr, true, keys, true);
    if (m_nMode != 0 && m_nMode != 3)
        return false;
    std::vector<TemplateRef> nodes;
    CTemplatesPane* pane = GetSelectedTemplates(nodes);
    if (!pane || nodes.empty())
        return false;
    bool mixed = false;
    std::optional<wk::Menu> menu =
        pane->BuildTileMenu(nodes, m_nMode, m_IsScenePlaying && m_IsScenePlaying(), &mixed);
    if (!menu)
        return false;
    // Previewing in the sources needs exactly one node and no scene playing; a missing scene
    // callback counts as not playing.
    if (m_PreviewInSources && nodes.size() == 1 && !(m_IsScenePlaying && m_IsScenePlaying()))
        EnableEverywhere(*menu, kPreviewInSources);
    // The flag is set only while the menu is open. TPM_RETURNCMD makes the call wait and return
    // the chosen id, or 0 when the menu is dismissed, which still counts as handled.
    m_bMixedFavorites = mixed;
    const UINT id = UINT(menu->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, screen.x, screen.y, this));
    m_bMixedFavorites = false;
    if (id)
        RunTileMenuCommand(id, nodes);
    return true;
}

// Handles two commands itself, selecting in the pane and previewing in the sources, and passes the
// others to the owner pane. Without an owner pane nothing runs.
void CTemplateGallery::RunTileMenuCommand(UINT id, const std::vector<TemplateRef>& nodes) {
    CTemplatesPane* pane = GetOwnerPane();
    if (!pane)
        return;
    if (id == kTemplatesWindow) {
        pane->SelectTemplates(nodes);
        return;
    }
    if (id == kPreviewInSources) {
        if (m_PreviewInSources && !nodes.empty())
            m_PreviewInSources(nodes.front());
        return;
    }
    // For these two ids the list is filled again after the command, so the hovered tile's playback
    // and the workers' animation are stopped before the pane runs it.
    const bool rebuild = id == 1 || id == 5;
    if (rebuild) {
        if (m_Hover.container)
            m_Hover.container->SetPlaying(false);
        m_pWorkers->StopAnimation();
    }
    pane->RunCommandOn(id, nodes);
    if (rebuild) {
        // The selection is cleared before the refill, and the items are asked for only after the
        // command has run, so they reflect its result.
        ClearSelection(false, true);
        FillList(pane->BuildCatalogueGalleryItems(), GetWidth(), true);
    }
}

// Reads the window id and client point that follow the word "to". The caller must make sure three
// more arguments exist, as they are read unchecked. Text that is no number reads as 0. The point
// is written, in screen coordinates, only when the window exists.
bool ParseDropTarget(std::vector<std::string>::const_iterator to, HWND& window, POINT& screen) {
    window = wk::HWND(std::strtoull(to[1].c_str(), nullptr, 10));
    if (!wk::IsWindow(window))
        return false;
    screen = POINT{int(std::strtol(to[2].c_str(), nullptr, 10)),
                   int(std::strtol(to[3].c_str(), nullptr, 10))};
    wk::ClientToScreen(window, &screen);
    return true;
}

// Answers the dump, hover and drag requests by driving the gallery through its own messages,
// clicks and drag start, so the usual handlers run. Anything else gets the usage text as an error.
std::string GalleryRequest(CTemplateGallery* gallery, const std::string& verb,
                           const std::vector<std::string>& args) {
    if (!gallery || !gallery->GetSafeHwnd())
        return AutomationError("no gallery");
    if (verb == "dump gallery")
        return AutomationOk([&](CJsonWriter& w) {
            gallery->Describe(w);
            // The preview pane's state is added only when the gallery asked about is the one
            // inside that pane.
            if (CTemplatesPreviewPane* pane = GetEditorPreviewPane();
                pane && &pane->GetGallery() == gallery)
                pane->Describe(w);
        });
    if (!args.empty() && args[0] == "hover" && args.size() == 2) {
        // The pointer moved over the tile of that catalogue node, as mouse messages.
        CTemplatesPane* pane = gallery->GetOwnerPane();
        TemplateRef node = pane ? pane->FindTemplate(args[1]) : TemplateRef();
        if (args[1] == "none") {
            // The pointer goes off the gallery (a real pointer left over a tile would come back).
            RECT view{};
            gallery->GetWindowRect(&view);
            // Goes 40 pixels left of the gallery, or right of it when there is no room: a left
            // edge at 30 would give -10, so the right side is used.
            wk::SetCursorPos(view.left - 40 > 0 ? view.left - 40 : view.right + 40, view.top);
            for (int g = 0; g < gallery->GetGroupCount(); ++g)
                if (CPreviewContainer* c = gallery->GetContainer(g))
                    c->SendMessage(wk::WM_MOUSELEAVE);
            return AutomationOk([&](CJsonWriter& w) { w.Bool("hover", false); });
        }
        int index = -1;
        CPreviewContainer* c = node ? gallery->FindTile(node->m_SourceUid, &index) : nullptr;
        if (!c || index < 0)
            return AutomationError("no tile " + args[1]);
        // The tile is brought into view before its rectangle is read and turned into a screen
        // position, as scrolling can change where it is.
        gallery->EnsureTileVisible(c, index);
        const RECT r = c->GetTileRect(index);
        const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 3};
        POINT screen = at;
        c->ClientToScreen(&screen);
        wk::SetCursorPos(screen.x, screen.y);
        // The other containers are told the pointer left before this one gets its move.
        // SendMessage returns after the message is handled, so the reply below reads the resulting
        // hover state.
        for (int g = 0; g < gallery->GetGroupCount(); ++g)
            if (CPreviewContainer* other = gallery->GetContainer(g); other && other != c)
                other->SendMessage(wk::WM_MOUSELEAVE);
        c->SendMessage(wk::WM_MOUSEMOVE, 0, wk::MAKELPARAM(at.x, at.y));
        return AutomationOk([&](CJsonWriter& w) {
            w.Bool("hover", gallery->GetHoverTile().container == c).Int("tile", index);
        });
    }
    if (!args.empty() && args[0] == "drag") {
        const auto to = std::find(args.begin(), args.end(), "to");
        // Exactly three words must follow "to", which makes the distance to the end 4, and at
        // least one node must stand before it.
        if (to == args.end() || args.end() - to != 4 || to == args.begin() + 1)
            return AutomationError("gallery drag <node>... to <window-id> <x> <y>");
        CTemplatesPane* pane = gallery->GetOwnerPane();
        if (!pane)
            return AutomationError("no templates pane");
        gallery->ClearSelection(true, true);
        for (auto it = args.begin() + 1; it != to; ++it) {
            TemplateRef n = pane->FindTemplate(*it);
            int index = -1;
            CPreviewContainer* c = n ? gallery->FindTile(n->m_SourceUid, &index) : nullptr;
            if (!c)
                return AutomationError("no tile " + *it);
            // The first tile is clicked without keys and later ones with Ctrl, the usual way to
            // extend a selection.
            gallery->OnTileClick(c, index, &c->m_Tiles[std::size_t(index)], true,
                                 it == args.begin() + 1 ? 0u : UINT(wk::MK_CONTROL), true);
        }
        HWND h{};
        POINT at{};
        if (!ParseDropTarget(to, h, at))
            return AutomationError("no window " + to[1]);
        DWORD delivered = 0;
        int dragged = 0;
        // The gallery's own drag start; its data is delivered to the window at the point.
        wk::SetDragInterceptor([&](wk::DataObject& data, DWORD, DWORD* effect) {
            // Counted inside the interceptor, while the drag is under way; if the drag never
            // starts, both numbers in the reply stay 0.
            dragged = int(pane->GetDraggedTemplates().size());
            delivered = wk::DeliverDrop(h, data, 0, at);
            if (effect)
                *effect = delivered;
            // An effect of 0 means the target took nothing, which is reported to the drag source
            // as a cancel.
            return delivered ? wk::DRAGDROP_S_DROP : wk::DRAGDROP_S_CANCEL;
        });
        gallery->DragSelectedTemplates();
        // The interceptor holds references to this block's local variables, so it must be removed
        // before they go out of scope.
        wk::SetDragInterceptor(nullptr);
        return AutomationOk(
            [&](CJsonWriter& w) { w.Int("effect", int(delivered)).Int("dragged", dragged); });
    }
    return AutomationError(
        "gallery hover <node>|none | gallery drag <node>... to <window-id> <x> <y>");
}

} // namespace qc::ui
