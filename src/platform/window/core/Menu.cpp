/*
 * Keeps a menu as a tree of items and runs it as a popup for an owner window. Each item's flag
 * word holds both its kind and its state, and a shared lookup finds items by position or command
 * id. TrackPopupMenu first has the owner refresh that state through PrepareForOwner, then takes a
 * choice from ModalAnswers or the backend. The choice is dropped unless the refreshed flags allow
 * it; otherwise it is returned or posted as WM_COMMAND.
 */
#include "platform/window/core/Menu.h"

#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/ModalAnswers.h"

namespace wk {

BOOL Menu::AppendMenu(UINT flags, UINT id, const std::string& text) {
    if (flags & MF_POPUP) {
        QC_LOG_ERROR("sub-menus are appended with AppendPopup");
        return FALSE;
    }
    m_Items.push_back(Item{(flags & MF_SEPARATOR) ? 0u : id, text, flags, nullptr});
    return TRUE;
}

BOOL Menu::AppendPopup(const std::string& text, const Menu& sub, UINT flags) {
    // The id 0xFFFFFFFF marks a popup, which has no command of its own. The copy duplicates the
    // items of sub, so adding to sub later has no effect here, but popups nested inside it stay
    // shared through their shared_ptr.
    m_Items.push_back(Item{0xFFFFFFFFu, text, flags | MF_POPUP, std::make_shared<Menu>(sub)});
    return TRUE;
}

BOOL Menu::InsertMenu(UINT position, UINT flags, UINT id, const std::string& text) {
    if (!(flags & MF_BYPOSITION) || position > m_Items.size())
        return FALSE;
    m_Items.insert(m_Items.begin() + position, Item{id, text, flags & ~MF_BYPOSITION, nullptr});
    return TRUE;
}

BOOL Menu::InsertPopup(UINT position, const std::string& text, const Menu& sub, UINT flags) {
    if (position > m_Items.size())
        return FALSE;
    m_Items.insert(
        m_Items.begin() + position,
        Item{0xFFFFFFFFu, text, (flags & ~MF_BYPOSITION) | MF_POPUP, std::make_shared<Menu>(sub)});
    return TRUE;
}

Menu::Item* Menu::Find(UINT item, UINT flags) {
    return const_cast<Item*>(static_cast<const Menu*>(this)->Find(item, flags));
}

// By position only this level is searched. By id the search runs depth first in item order, so the
// first match wins, and popups and separators never match themselves.
const Menu::Item* Menu::Find(UINT item, UINT flags) const {
    if (flags & MF_BYPOSITION)
        return item < m_Items.size() ? &m_Items[item] : nullptr;
    for (const Item& i : m_Items) {
        if (!i.sub && !(i.flags & MF_SEPARATOR) && i.id == item)
            return &i;
        if (i.sub)
            if (const Item* found = i.sub->Find(item, flags))
                return found;
    }
    return nullptr;
}

BOOL Menu::DeleteMenu(UINT item, UINT flags) {
    if (flags & MF_BYPOSITION) {
        if (item >= m_Items.size())
            return FALSE;
        m_Items.erase(m_Items.begin() + item);
        return TRUE;
    }
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
        if (!it->sub && it->id == item && !(it->flags & MF_SEPARATOR)) {
            // Erasing invalidates the iterator, so the loop must end here; one call removes only
            // the first match.
            m_Items.erase(it);
            return TRUE;
        }
        if (it->sub && it->sub->DeleteMenu(item, flags))
            return TRUE;
    }
    return FALSE;
}

UINT Menu::EnableMenuItem(UINT item, UINT enable) {
    Item* i = Find(item, enable & MF_BYPOSITION);
    if (!i)
        return 0xFFFFFFFFu;
    // Zero here means enabled, unlike the 0xFFFFFFFF of a missing item. With flags 0x9 (checked
    // and greyed), enabling returns 0x1 and leaves 0x8.
    const UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT Menu::CheckMenuItem(UINT item, UINT check) {
    Item* i = Find(item, check & MF_BYPOSITION);
    if (!i)
        return 0xFFFFFFFFu;
    const UINT old = i->flags & MF_CHECKED;
    i->flags = (i->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL Menu::ModifyMenu(UINT item, UINT flags, UINT id, const std::string& text) {
    Item* i = Find(item, flags & MF_BYPOSITION);
    // The whole item is replaced below, so a check or grey state not repeated in flags is lost.
    // Popups are refused because replacing one would drop its sub-menu.
    if (!i || i->sub)
        return FALSE;
    *i = Item{id, text, flags & ~MF_BYPOSITION, nullptr};
    return TRUE;
}

UINT Menu::GetMenuItemID(int position) const {
    if (position < 0 || position >= int(m_Items.size()))
        return 0xFFFFFFFFu;
    const Item& i = m_Items[size_t(position)];
    return i.sub ? 0xFFFFFFFFu : (i.flags & MF_SEPARATOR) ? 0 : i.id;
}

UINT Menu::GetMenuState(UINT item, UINT flags) const {
    const Item* i = Find(item, flags);
    return i ? i->flags : 0xFFFFFFFFu;
}

std::string Menu::GetMenuString(UINT item, UINT flags) const {
    const Item* i = Find(item, flags);
    return i ? i->text : std::string();
}

Menu* Menu::GetSubMenu(int position) const {
    return position >= 0 && position < int(m_Items.size()) ? m_Items[size_t(position)].sub.get()
                                                           : nullptr;
}

void Menu::PrepareForOwner(Wnd* owner) {
    if (!owner || !owner->IsWindow())
        return;
    // The owner prepares the menu, then every item's state comes from update-UI along the command
    // route.
    owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(this), 0);
    // The stack reaches nested popups without recursion. Update handlers must not add or remove
    // items, since the loop holds references into m_Items.
    std::vector<Menu*> stack{this};
    while (!stack.empty()) {
        Menu* m = stack.back();
        stack.pop_back();
        for (Item& item : m->m_Items) {
            if (item.sub) {
                stack.push_back(item.sub.get());
                continue;
            }
            if (item.flags & MF_SEPARATOR)
                continue;
            CmdUIState ui;
            ui.m_nID = item.id;
            ui.DoUpdate(owner, FALSE);
            // An item whose enabled state was not set during the update keeps its flags. Enabling
            // clears both bits, disabling adds only MF_GRAYED.
            if (ui.m_bEnableChanged)
                item.flags = ui.enabled ? (item.flags & ~(MF_GRAYED | MF_DISABLED))
                                        : (item.flags | MF_GRAYED);
            if (ui.checked)
                item.flags |= MF_CHECKED;
            if (ui.textSet)
                item.text = ui.text;
        }
    }
}

bool Menu::IsEnabledItem(UINT id) const {
    const Item* item = id ? Find(id, MF_BYCOMMAND) : nullptr;
    return item && !(item->flags & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR));
}

BOOL Menu::TrackPopupMenu(UINT flags, int x, int y, Wnd* owner) {
    App* app = App::Get();
    if (!app || !app->GetBackend() || !owner || !owner->IsWindow())
        return FALSE;
    PrepareForOwner(owner);
    UINT chosen = 0;
    if (!ModalAnswers::Get().TakeMenu(chosen))
        chosen = app->GetBackend()->TrackPopupMenu(*this, POINT{x, y}, owner->m_hWnd);
    // A disabled item can never be the answer.
    const UINT id = IsEnabledItem(chosen) ? chosen : 0;
    if (flags & TPM_RETURNCMD)
        return BOOL(id);
    // MAKEWPARAM keeps 16 bits of the id, hence the 0xFFFF limit on command ids. Posting lets this
    // call return before the command runs.
    if (id && !(flags & TPM_NONOTIFY))
        owner->PostMessage(WM_COMMAND, MAKEWPARAM(int(id), 0), 0);
    return id != 0;
}

} // namespace wk
