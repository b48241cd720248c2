#pragma once
// The icon of a window in the desktop's notification area, with its tool tip and popup menu. A
// click on the icon sends the menu's default item as a command to the owner; a right click shows
// the menu. The backend shows the icon where the desktop has a notification area; without one
// the icon stays hidden, and windows minimised "to the tray" are only hidden.

#include <string>

#include "platform/window/core/Menu.h"
#include "platform/window/core/Wnd.h"

namespace wk {

class TrayIcon {
public:
    TrayIcon() = default;
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // iconId: the image manager's picture of this command (a plain picture without one).
    BOOL Create(const std::string& tooltip, Wnd* owner, UINT iconId, const Menu& menu,
                UINT defaultItem);
    bool IsCreated() const { return m_bCreated; }
    // Shows or hides the icon; the answer is whether the icon is in the notification area now.
    BOOL ShowIcon();
    BOOL HideIcon();
    // Shown as asked (whether or not the desktop has a notification area).
    bool IsShown() const { return m_bShown; }
    // A notification area exists on the desktop.
    static bool IsAvailable();
    // The icon sits in the notification area (the desktop took it).
    bool IsEmbedded() const;
    void RemoveIcon();

    // The window goes to the notification area (hidden) or comes back from it (shown, restored
    // when it was minimised, in front).
    static void MinimizeToTray(Wnd* window);
    static void MaximizeFromTray(Wnd* window);

    // The backend's events: a click, and a right click at a screen point (the menu shown through
    // the backend's popup menus).
    void OnActivate();
    void OnContextMenu(POINT screen);
    // For a backend that shows the menu itself: the menu with its items' states as the owner
    // gives them, and the item chosen in it (sent to the owner as a command when it can be).
    Menu PrepareMenu() const;
    void OnMenuCommand(UINT id);

    const std::string& GetTooltip() const { return m_strTooltip; }
    // A new tooltip; a shown icon shows it at once.
    void SetTooltip(const std::string& tooltip);
    UINT GetIconId() const { return m_nIconId; }
    const Menu& GetMenu() const { return m_Menu; }
    UINT GetDefaultItem() const { return m_nDefaultItem; }
    Wnd* GetOwner() const { return m_pOwner; }

private:
    std::string m_strTooltip;
    Wnd* m_pOwner = nullptr;
    UINT m_nIconId = 0;
    Menu m_Menu;
    UINT m_nDefaultItem = 0;
    bool m_bCreated = false;
    bool m_bShown = false;
};

} // namespace wk
