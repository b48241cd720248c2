/*
 * Builds menus from XML text held in the resource store and answers questions about their items.
 * Loading goes from the store through ParseMenuXml to ReadItems, which calls itself for each
 * pop-up. Reading is all or nothing: one unknown element, bad id or excess depth discards the
 * whole menu instead of returning part of it. The caption lookups build on this and turn a failed
 * load into the caller's fallback text.
 */
#include "ui/uihelpers/MenuResource.h"

#include <cstdlib>
#include <string>

#include <pugixml.hpp>

#include "base/resources/ResourceStore.h"
#include "platform/win/Log.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {
namespace {

// Largest menu text read.
constexpr size_t kMaxMenuBytes = 1u << 20;

bool ReadItems(const pugi::xml_node& node, wk::Menu& menu, int depth) {
    // The root's items are read at depth 0, so 16 nested pop-ups are accepted and a 17th, read at
    // depth 17, fails. The limit also bounds the recursion.
    if (depth > kMaxMenuDepth)
        return false;
    for (const pugi::xml_node child : node.children()) {
        const std::string_view name = child.name();
        if (child.type() != pugi::node_element)
            continue;
        if (name == "Item") {
            const unsigned long id = std::strtoul(child.attribute("Id").value(), nullptr, 10);
            // A missing or non-numeric Id converts to 0 and is refused here, as is a value that
            // does not fit in 16 bits.
            if (id == 0 || id > 0xFFFF)
                return false;
            UINT flags = wk::MF_STRING;
            if (child.attribute("Disabled").as_bool())
                flags |= wk::MF_GRAYED;
            if (child.attribute("Checked").as_bool())
                flags |= wk::MF_CHECKED;
            menu.AppendMenu(flags, UINT(id), child.attribute("Text").value());
        } else if (name == "Separator") {
            menu.AppendMenu(wk::MF_SEPARATOR);
        } else if (name == "Popup") {
            // The pop-up is filled completely before it is appended; a failure inside it returns
            // through every level.
            wk::Menu sub;
            if (!ReadItems(child, sub, depth + 1))
                return false;
            menu.AppendPopup(child.attribute("Text").value(), sub);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<wk::Menu> ParseMenuXml(std::string_view text) {
    // Checked before parsing, so oversized text costs no parser work or memory.
    if (text.size() > kMaxMenuBytes)
        return std::nullopt;
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()) ||
        std::string_view(doc.document_element().name()) != "Menu")
        return std::nullopt;
    wk::Menu menu;
    if (!ReadItems(doc.document_element(), menu, 0))
        return std::nullopt;
    return menu;
}

std::optional<wk::Menu> LoadMenuResource(UINT id) {
    auto text = resources::ResourceStore::Current().Load("MENU", std::to_string(id));
    if (!text)
        return std::nullopt;
    auto menu = ParseMenuXml(*text);
    // Only a resource that exists but does not parse is logged; a missing one returns quietly
    // above.
    if (!menu)
        QC_LOG_WARNING("Menu resource %u cannot be read", id);
    return menu;
}

std::string GetMenuItemCaption(UINT menuId, UINT item, UINT flags, const std::string& fallback) {
    const auto menu = LoadMenuResource(menuId);
    // The menu is loaded anew on each call and lives until the caption has been copied out.
    // Callers that need several captions can load it once and use the pointer overload.
    return GetMenuItemCaption(menu ? &*menu : nullptr, item, flags, fallback);
}

std::string GetMenuItemCaption(const wk::Menu* menu, UINT item, UINT flags,
                               const std::string& fallback) {
    if (!menu)
        return fallback;
    const UINT state = menu->GetMenuState(item, flags);
    // GetMenuState reports a missing item with all bits set.
    if (state == 0xFFFFFFFFu)
        return fallback;
    std::string caption = menu->GetMenuString(item, flags);
    return caption.empty() ? fallback : caption;
}

bool IsEffectMenuCommand(UINT id) {
    // The ranges rely on the numeric order of the command ids. An id added between two end points
    // counts as an effect command, and one added outside them needs its own entry here.
    return (id >= ID_FADE_IN && id <= ID_DELOGO) ||
           (id >= ID_EDIT_OBJECTS_SEQUENCE && id <= ID_PAINT_BRUSH) ||
           (id >= ID_FIRE && id <= ID_SEGMENTATION) ||
           (id >= ID_CROP && id <= ID_BLUR_BACKGROUND) || id == ID_CHART_PROPERTIES_DIAGRAM ||
           id == ID_CHART_PROPERTIES_SERIES || (id >= ID_EQUALIZE_HISTOGRAM && id <= ID_DUOTONE) ||
           (id >= ID_LENS_FLARE && id <= ID_GOD_RAYS) ||
           (id >= ID_GATE && id <= ID_CHANNEL_REMAPPING);
}

} // namespace qc::ui
