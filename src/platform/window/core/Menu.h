#pragma once
// Popup menus: items by command id (up to 0xFFFF, kept by the layer), tracked by the backend.
// Before a menu is shown its owner gets WM_INITMENUPOPUP and every item's state is asked through
// update-UI.

#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Wnd.h"

namespace wk {

constexpr UINT MF_STRING = 0x0;
constexpr UINT MF_ENABLED = 0x0;
constexpr UINT MF_GRAYED = 0x1;
constexpr UINT MF_DISABLED = 0x2;
constexpr UINT MF_UNCHECKED = 0x0;
constexpr UINT MF_CHECKED = 0x8;
constexpr UINT MF_POPUP = 0x10;
constexpr UINT MF_BYCOMMAND = 0x0;
constexpr UINT MF_BYPOSITION = 0x400;
constexpr UINT MF_SEPARATOR = 0x800;
constexpr UINT TPM_LEFTALIGN = 0x0;
constexpr UINT TPM_RIGHTBUTTON = 0x2;
constexpr UINT TPM_NONOTIFY = 0x80;
constexpr UINT TPM_RETURNCMD = 0x100;

class Menu {
public:
    struct Item {
        UINT id = 0;
        std::string text;
        UINT flags = MF_STRING;
        std::shared_ptr<Menu> sub;
    };

    BOOL AppendMenu(UINT flags, UINT id = 0, const std::string& text = {});
    BOOL AppendPopup(const std::string& text, const Menu& sub, UINT flags = MF_STRING);
    BOOL InsertMenu(UINT position, UINT flags, UINT id,
                    const std::string& text); // MF_BYPOSITION only
    // Inserts a copy of sub as a sub-menu before the item at position.
    BOOL InsertPopup(UINT position, const std::string& text, const Menu& sub,
                     UINT flags = MF_STRING);
    BOOL DeleteMenu(UINT item, UINT flags);
    UINT EnableMenuItem(UINT item, UINT enable); // previous state, or 0xFFFFFFFF when missing
    UINT CheckMenuItem(UINT item, UINT check);
    BOOL ModifyMenu(UINT item, UINT flags, UINT id, const std::string& text);
    int GetMenuItemCount() const { return int(m_Items.size()); }
    UINT GetMenuItemID(
        int position) const; // 0 for separators, 0xFFFFFFFF for sub-menus and bad positions
    UINT GetMenuState(UINT item, UINT flags) const;
    std::string GetMenuString(UINT item, UINT flags) const;
    Menu* GetSubMenu(int position) const;
    const std::vector<Item>& Items() const { return m_Items; }

    // The owner's WM_INITMENUPOPUP, then every item's state from update-UI along the owner's
    // command route.
    void PrepareForOwner(Wnd* owner);
    // An item of that command id that can be chosen (found at any depth, not greyed).
    bool IsEnabledItem(UINT id) const;
    // Shows the menu at a screen point. With TPM_RETURNCMD returns the chosen id (0: none);
    // otherwise posts WM_COMMAND with that id to the owner and returns nonzero when something was
    // chosen.
    BOOL TrackPopupMenu(UINT flags, int x, int y, Wnd* owner);
    // Pixels of the pictures shown beside the items (the global image list's picture of each
    // item's command id); 0: no pictures.
    int GetIconSize() const { return m_IconSize; }
    void SetIconSize(int size) { m_IconSize = size; }

private:
    Item* Find(UINT item, UINT flags);
    const Item* Find(UINT item, UINT flags) const;
    std::vector<Item> m_Items;
    int m_IconSize = 0;
};

} // namespace wk
