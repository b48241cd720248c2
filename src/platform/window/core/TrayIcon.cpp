/*
 * Holds the state of one notification-area icon (tooltip, owner, menu, default item) and asks the
 * application's backend to show or hide it. Create only stores that state, ShowIcon brings the
 * icon up, and RemoveIcon, which the destructor also runs, takes it down and drops the owner.
 * Clicks and menu choices come back through OnActivate, OnContextMenu and OnMenuCommand, which act
 * only while the owner window still exists.
 */
#include "platform/window/core/TrayIcon.h"

#include "platform/win/Log.h"
#include "platform/window/core/App.h"

namespace wk {

namespace {
Backend* CurrentBackend() {
    App* app = App::Get();
    return app ? app->GetBackend() : nullptr;
}
} // namespace

TrayIcon::~TrayIcon() {
    RemoveIcon();
}

BOOL TrayIcon::Create(const std::string& tooltip, Wnd* owner, UINT iconId, const Menu& menu,
                      UINT defaultItem) {
    if (!owner || !owner->IsWindow())
        return FALSE;
    // An icon that is already shown is withdrawn before its fields are overwritten, so Create can
    // be called again; the new icon starts hidden.
    RemoveIcon();
    m_strTooltip = tooltip;
    m_pOwner = owner;
    m_nIconId = iconId;
    m_Menu = menu;
    m_nDefaultItem = defaultItem;
    m_bCreated = true;
    return TRUE;
}

BOOL TrayIcon::ShowIcon() {
    if (!m_bCreated)
        return FALSE;
    // Set before the backend is asked, so IsShown reports the request even on a desktop that
    // cannot show the icon.
    m_bShown = true;
    Backend* backend = CurrentBackend();
    if (!backend || !backend->TrayIconAvailable()) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            QC_LOG_INFO("No notification area on this desktop: the tray icon stays hidden");
        }
        return FALSE;
    }
    return backend->ShowTrayIcon(*this, true) ? TRUE : FALSE;
}

void TrayIcon::SetTooltip(const std::string& tooltip) {
    if (tooltip == m_strTooltip)
        return;
    m_strTooltip = tooltip;
    if (m_bCreated && m_bShown)
        if (Backend* backend = CurrentBackend(); backend && backend->TrayIconAvailable())
            backend->ShowTrayIcon(*this, true);
}

BOOL TrayIcon::HideIcon() {
    if (!m_bCreated)
        return FALSE;
    m_bShown = false;
    if (Backend* backend = CurrentBackend())
        backend->ShowTrayIcon(*this, false);
    return TRUE;
}

bool TrayIcon::IsAvailable() {
    Backend* backend = CurrentBackend();
    return backend && backend->TrayIconAvailable();
}

bool TrayIcon::IsEmbedded() const {
    Backend* backend = CurrentBackend();
    return m_bShown && backend && backend->IsTrayIconEmbedded(*this);
}

void TrayIcon::RemoveIcon() {
    if (!m_bCreated)
        return;
    if (m_bShown)
        if (Backend* backend = CurrentBackend())
            backend->ShowTrayIcon(*this, false);
    m_bShown = false;
    m_bCreated = false;
    m_pOwner = nullptr;
}

void TrayIcon::MinimizeToTray(Wnd* window) {
    if (window && window->IsWindow())
        window->ShowWindow(SW_HIDE);
}

void TrayIcon::MaximizeFromTray(Wnd* window) {
    if (!window || !window->IsWindow())
        return;
    window->ShowWindow(window->IsIconic() ? SW_RESTORE : SW_SHOW);
    window->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void TrayIcon::OnActivate() {
    // A default item of 0 means that a click does nothing. The command is posted, so the owner
    // runs it after this call has returned.
    if (m_bCreated && m_nDefaultItem && m_pOwner && m_pOwner->IsWindow())
        m_pOwner->PostMessage(WM_COMMAND, MAKEWPARAM(int(m_nDefaultItem), 0), 0);
}

void TrayIcon::OnContextMenu(POINT screen) {
    if (!m_bCreated || !m_pOwner || !m_pOwner->IsWindow())
        return;
    Menu menu = m_Menu;
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, m_pOwner);
}

Menu TrayIcon::PrepareMenu() const {
    Menu menu = m_Menu;
    if (m_pOwner && m_pOwner->IsWindow())
        menu.PrepareForOwner(m_pOwner);
    return menu;
}

void TrayIcon::OnMenuCommand(UINT id) {
    // The menu is prepared afresh here, so an id that is not in it, or one the owner has disabled
    // since the menu was shown, is dropped.
    if (!m_bCreated || !m_pOwner || !m_pOwner->IsWindow() || !PrepareMenu().IsEnabledItem(id))
        return;
    m_pOwner->PostMessage(WM_COMMAND, MAKEWPARAM(int(id), 0), 0);
}

} // namespace wk
