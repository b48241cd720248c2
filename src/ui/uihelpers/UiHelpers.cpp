/*
 * Builds the object context menu by editing a pop-up loaded from the resources, and holds small
 * helpers for fonts, window texts, blend mode names and list rows. The overloads that take a
 * command registry turn the window into a menu mode and a list of commands to remove, then call
 * the overloads that take such a list. Marker commands in the resource show where pop-ups are
 * inserted or dropped, so a marker is deleted after the step that looks for it. No state is kept
 * between calls; the bold font belongs to the caller.
 */
#include "ui/uihelpers/UiHelpers.h"

#include <cstring>

#include <algorithm>
#include <cmath>

#include "base/resources/ResourceStore.h"
#include "ui/commands/CommandIds.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

// The "Layers" pop-up is dropped when all three are removed; with one of them left it stays.
constexpr UINT kLayerCommands[] = {ID_ADD_LAYER, ID_INSERT_LAYER, ID_RENAME_LAYER};
constexpr UINT kEffectsPlaceholder = ID_EDITOR_VIDEOEFFETCS;  // also the video effects menu
constexpr UINT kEffectsInsertBefore = ID_EDITOR_AUDIOEFFETCS; // also the audio effects menu
constexpr UINT kTextEffectsMenu = ID_EDITOR_TEXTEFFETCS;
constexpr UINT kConvertTextCommand = ID_TEXT_2SHAPE;
constexpr UINT kCursorPositionMarker = ID_CURSOR_POSITION_MARKER;

bool Contains(const std::vector<UINT>& list, UINT id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The position of a command among the menu's own items, or -1.
int PositionOf(const wk::Menu& menu, UINT id) {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (menu.GetMenuItemID(i) == id)
            return i;
    }
    return -1;
}

// The menu (this or a sub-menu, depth first) holding a command, with its position.
wk::Menu* FindHolder(wk::Menu& menu, UINT id, int& position) {
    // An entry's own id is tested before its sub-menu is entered. The position counts within the
    // returned menu, not within the one the search began in, and is left untouched when nothing is
    // found.
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (menu.GetMenuItemID(i) == id) {
            position = i;
            return &menu;
        }
        if (wk::Menu* sub = menu.GetSubMenu(i))
            if (wk::Menu* found = FindHolder(*sub, id, position))
                return found;
    }
    return nullptr;
}

// The entry is reached through the marker in front of it: with the marker at 4, entry 5 is
// deleted. Sub-menus are not searched, and nothing happens when the marker is missing or last.
void RemoveEntryAfter(wk::Menu& menu, UINT id) {
    const int at = PositionOf(menu, id);
    if (at >= 0 && at + 1 < menu.GetMenuItemCount())
        menu.DeleteMenu(UINT(at + 1), wk::MF_BYPOSITION);
}

} // namespace

std::optional<wk::Menu> BuildObjectContextMenu(int mode, UINT menuId,
                                               const std::vector<UINT>& removed) {
    auto loaded = LoadMenuResource(menuId);
    if (!loaded || !loaded->GetSubMenu(0))
        return std::nullopt;
    // The pop-up becomes an object of its own, because the loaded menu ends with this function.
    wk::Menu popup = *loaded->GetSubMenu(0);

    // Has to run before the placeholder is deleted below, since the pop-up is found by its place
    // behind it.
    if (std::all_of(std::begin(kLayerCommands), std::end(kLayerCommands),
                    [&](UINT id) { return Contains(removed, id); }))
        RemoveEntryAfter(popup, kEffectsPlaceholder); // the "Layers" pop-up, which would be empty
    // This pop-up is recognised by its first command, so it is looked for before the loop below
    // removes that command.
    if (Contains(removed, kConvertTextCommand)) {
        for (int i = 0; i < popup.GetMenuItemCount(); ++i) {
            const wk::Menu* sub = popup.GetSubMenu(i);
            if (sub && sub->GetMenuItemID(0) == kConvertTextCommand) {
                popup.DeleteMenu(UINT(i), wk::MF_BYPOSITION);
                break;
            }
        }
    }
    popup.DeleteMenu(kEffectsPlaceholder, wk::MF_BYCOMMAND);
    for (UINT id : removed) {
        // Separators carry the id 0, so deleting by 0 could take one of them out.
        if (id != 0)
            popup.DeleteMenu(id, wk::MF_BYCOMMAND);
    }

    struct EffectMenu {
        UINT id;
        UINT dropped; // 0: none
        const char* fallback;
    };
    const EffectMenu effects[] = {
        {kEffectsPlaceholder, ID_EDIT_OBJECTS_SEQUENCE, "Video effects"},
        {kEffectsInsertBefore, ID_STANDARD_GAIN_NORMALIZEAUDIO, "Audio effects"},
        {kTextEffectsMenu, 0, "Text effects"}};
    // Every insertion goes in front of the same entry and pushes it down, which keeps the order of
    // the table: with the entry at 6, video lands at 6, audio at 7 and text at 8. A menu that does
    // not load is skipped without stopping the others.
    for (const auto& e : effects) {
        auto menu = LoadMenuResource(e.id);
        if (!menu)
            continue;
        if (e.dropped)
            menu->DeleteMenu(e.dropped, wk::MF_BYCOMMAND);
        const std::string caption = GetMenuItemCaption(&*menu, 0, wk::MF_BYPOSITION, e.fallback);
        // The effects normally sit in a pop-up under the resource's first entry; without one the
        // menu's own entries are used.
        const wk::Menu* items = menu->GetSubMenu(0) ? menu->GetSubMenu(0) : &*menu;
        int at = -1;
        if (wk::Menu* holder = FindHolder(popup, kEffectsInsertBefore, at))
            holder->InsertPopup(UINT(at), caption, *items);
    }
    // Could not go earlier: the three insertions above search for this entry.
    popup.DeleteMenu(kEffectsInsertBefore, wk::MF_BYCOMMAND);

    if (mode != ObjectMenuTimeline)
        RemoveEntryAfter(popup, kCursorPositionMarker); // the "Cursor position..." pop-up
    popup.DeleteMenu(kCursorPositionMarker, wk::MF_BYCOMMAND);
    return popup;
}

bool ShowObjectContextMenu(int mode, UINT menuId, std::uint64_t screenPoint, wk::Wnd* owner,
                           const std::vector<UINT>& removed, wk::CommandBars* /*mainBars*/) {
    auto popup = BuildObjectContextMenu(mode, menuId, removed);
    if (!popup)
        return false;
    // Each half is read as a signed number, because points left of or above the main screen are
    // negative: a low half of 0xFFFFFFF6 is x = -10.
    const int x = int(std::int32_t(screenPoint & 0xFFFFFFFFu));
    const int y = int(std::int32_t(screenPoint >> 32));
    popup->TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON, x, y, owner);
    return true;
}

namespace {

int MenuModeOf(CommandWindow window) {
    switch (window) {
    case CommandWindow::ObjectsPane:
        return ObjectMenuObjectsPane;
    case CommandWindow::Timeline:
        return ObjectMenuTimeline;
    default:
        return ObjectMenuCanvas;
    }
}

void CollectCommandIds(const wk::Menu& menu, std::vector<UINT>& out) {
    // A pop-up contributes its contents but no id of its own; UINT(-1) is the id menus report for
    // an entry that opens a sub-menu.
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (const wk::Menu* sub = menu.GetSubMenu(i))
            CollectCommandIds(*sub, out);
        else if (const UINT id = menu.GetMenuItemID(i); id != 0 && id != UINT(-1))
            out.push_back(id);
    }
}

// The resource's commands no row naming the window offers; the placeholders stay, the menu is
// built around them.
std::vector<UINT> CommandsLeftOut(UINT menuId, const CommandRegistry& rows, CommandWindow window) {
    std::vector<UINT> removed;
    const auto loaded = LoadMenuResource(menuId);
    // An empty list is enough here: the builder loads the same menu, meets the same failure and
    // returns nullopt.
    if (!loaded || !loaded->GetSubMenu(0))
        return removed;
    // A placeholder in this list would be deleted with the commands before the effect menus are
    // put in, and they would then find no place.
    for (UINT id : MenuCommandIds(*loaded->GetSubMenu(0)))
        if (id != kEffectsPlaceholder && id != kEffectsInsertBefore &&
            id != kCursorPositionMarker && !rows.Offers(id, window))
            removed.push_back(id);
    return removed;
}

} // namespace

std::vector<UINT> MenuCommandIds(const wk::Menu& menu) {
    std::vector<UINT> ids;
    CollectCommandIds(menu, ids);
    return ids;
}

std::optional<wk::Menu> BuildObjectContextMenu(UINT menuId, const CommandRegistry& rows,
                                               CommandWindow window) {
    return BuildObjectContextMenu(MenuModeOf(window), menuId,
                                  CommandsLeftOut(menuId, rows, window));
}

bool ShowObjectContextMenu(UINT menuId, std::uint64_t screenPoint, wk::Wnd* owner,
                           const CommandRegistry& rows, CommandWindow window,
                           wk::CommandBars* mainBars) {
    return ShowObjectContextMenu(MenuModeOf(window), menuId, screenPoint, owner,
                                 CommandsLeftOut(menuId, rows, window), mainBars);
}

LRESULT ApplyBoldFont(wk::Wnd* window, std::optional<gfx::Font>& boldFont,
                      const gfx::Font* sourceFont) {
    // The font is made once, even without a window; a later call with another sourceFont keeps the
    // first one.
    if (!boldFont && sourceFont) {
        boldFont = *sourceFont;
        boldFont->weight = gfx::FW_BOLD;
    }
    if (!boldFont || !window)
        return 0;
    // The message carries the address of the font inside the caller's optional.
    return window->SendMessage(wk::WM_SETFONT, reinterpret_cast<WPARAM>(&*boldFont), TRUE);
}

// The operators' ids must follow one another in the order of the modes, since mode 5 is read as
// ID_BLENDING_CLEAR + 5. For mode 101 the inverted name needs both flags while maskKind is 0 or
// less; kinds 1 and 2 ignore the flags, and from 3 on the result is empty.
std::string GetBlendModeName(int blendMode, int invert, int allowInvert, int maskKind) {
    UINT id = 0;
    if (blendMode >= 0 && blendMode <= 32)
        id = ID_BLENDING_CLEAR + UINT(blendMode);
    else if (blendMode == 100)
        id = ID_MASKING_BLEND;
    else if (blendMode == 101 && maskKind <= 0)
        id = invert && allowInvert ? ID_MASKING_INVERT_MASK : ID_MASKING_MASK;
    else if (blendMode == 101 && maskKind <= 2)
        id = ID_MASKING_INVERT_MASK + UINT(maskKind); // the inpainting masks
    else if (blendMode == 102)
        id = 26149;
    return id ? resources::ResourceStore::Program().LoadString(id) : std::string();
}

CBaseObject* FindRecordObject(const IEditorContext* context, const IListRecord* record) {
    if (!context || !record || record->GetItemCount() < 2)
        return nullptr;
    const IObjectsById* objects = context->GetCurrentObjects();
    const double value = std::round(record->GetItemValue(1));
    // Converting a NaN, an infinity or a number beyond 32 bits to an integer is undefined, so
    // these are refused first. Rounding comes before the check: 41.9999 finds object 42.
    if (!objects || !std::isfinite(value) || value < double(INT32_MIN) || value > double(INT32_MAX))
        return nullptr;
    return objects->FindObjectByID(std::int32_t(value));
}

boost::container::small_vector<char, 8> ReadWindowText(wk::Wnd* window) {
    boost::container::small_vector<char, 8> out;
    const std::string shown = window && window->m_hWnd ? window->GetWindowText() : std::string();
    out.reserve(shown.size());
    out.assign(shown.begin(), shown.end());
    return out;
}

bool SetWindowTextIfChanged(wk::Wnd* window, const std::string& text) {
    if (!window || !window->m_hWnd)
        return false;
    const auto shown = ReadWindowText(window);
    // Compared code unit by code unit up to the first difference or the zero both share.
    const std::string_view now(shown.data(), shown.size());
    // Both sides end at their first zero, so "ab" and "ab\0x" count as equal and the window is
    // left alone.
    if (now.substr(0, now.find('\0')) == std::string_view(text.c_str()))
        return false;
    window->SetWindowText(text);
    return true;
}

bool AssignTextIfChanged(std::string& target, const std::string& source) {
    // Texts that differ only behind a zero count as equal, and target then keeps its own bytes
    // there.
    if (std::strcmp(target.c_str(), source.c_str()) == 0)
        return false;
    target = source;
    return true;
}

} // namespace qc::ui
