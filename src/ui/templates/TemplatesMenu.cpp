// The templates list's context menu: menu 325 cut down by the pane's mode and the selection,
// with the developer menu when the publisher configuration is loaded, and its commands.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <set>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/project/Project.h"
#include "platform/registry/Profile.h"
#include "platform/window/core/CommonDialogs.h"
#include "settings/appsettings/AppSettings.h"
#include "ui/commands/CommandIds.h"
#include "ui/templates/MenuPruning.h"
#include "ui/templates/TemplatesPane.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {
namespace {

using catalogue::TemplateRef;

// The menu builders grey, delete and keep entries by these ids, and RunListMenuCommand() switches
// on the same values, so they have to match menu resource 325. No command may be 0:
// TidySeparators() takes an item with id 0 for a separator, and ShowListMenu() takes 0 as nothing
// chosen. BuildTileMenu() also spells some of these ids as bare numbers (2, 3, 4, 11, 12, 25,
// 35779, 35780), so a renumbering has to reach that list too.
constexpr UINT kAddTemplate = 1, kAddChildTemplate = 2, kAddFolder = 3, kAddChildFolder = 4,
               kRemoveItems = 5, kMoveInside = 11, kMoveOutside = 12, kAbout = 13, kDownload = 14,
               kPreview = 25, kSettings = 26, kUpdate = 27, kCopyToFolder = 28, kAddTransition = 29,
               kAddChildTransition = 30, kCopyUids = 31, kPreviews = 35, kTextOff = 37,
               kShowInFolder = ID_BROWSE2, kFavouriteAdd = 24619, kFavouriteRemove = 24620,
               kQuickShow = 24622, kQuickHide = 24623, kMarkTelemetry = 24624,
               kUnmarkTelemetry = 24625, kExpandAll = 35779, kCollapseAll = 35780,
               kFindTemplatesWindow = ID_VIEW_TEMPLATES, kFindInSources = ID_PREVIEW_IN_SOURCES;

void Grey(wk::Menu& m, UINT id) {
    m.EnableMenuItem(id, wk::MF_BYCOMMAND | wk::MF_GRAYED);
}
void Enable(wk::Menu& m, UINT id, bool on) {
    m.EnableMenuItem(id, wk::MF_BYCOMMAND | (on ? wk::MF_ENABLED : wk::MF_GRAYED));
}
// Deletes the command at this level, then calls itself on each pop-up, so callers need not know
// whether an entry sits in the main menu or inside the developer menu. It can leave separators
// side by side, which is why BuildTileMenu() runs TidySeparators() after its removals.
void Remove(wk::Menu& m, UINT id) {
    m.DeleteMenu(id, wk::MF_BYCOMMAND);
    for (int i = 0; i < m.GetMenuItemCount(); ++i)
        if (wk::Menu* sub = m.GetSubMenu(i))
            Remove(*sub, id);
}

// Built afresh on each call, so a caller may cut its own menu down: BuildListMenu() in mode 2
// keeps just the text exclusion entry, and BuildTileMenu() takes out the two transition entries.
wk::Menu DeveloperMenu() {
    wk::Menu m;
    m.AppendMenu(wk::MF_STRING, kAddTransition, "Add transition template");
    m.AppendMenu(wk::MF_STRING, kAddChildTransition, "Add child transition template");
    m.AppendMenu(wk::MF_SEPARATOR);
    m.AppendMenu(wk::MF_SEPARATOR);
    m.AppendMenu(wk::MF_STRING, kUpdate, "Update template");
    m.AppendMenu(wk::MF_STRING, kCopyToFolder, "Copy to folder...");
    m.AppendMenu(wk::MF_STRING, kCopyUids, "Copy node UIDs to buffer");
    m.AppendMenu(wk::MF_STRING, kPreviews, "Previews");
    m.AppendMenu(wk::MF_SEPARATOR);
    m.AppendMenu(wk::MF_STRING, kTextOff, "Exclude from transitions for text");
    m.AppendMenu(wk::MF_SEPARATOR);
    m.AppendMenu(wk::MF_STRING, kShowInFolder, "Show in folder");
    return m;
}

// The update bit is tested before the folder type, so a folder carrying that bit still counts as
// needing a download, while a folder without it does not.
bool NeedsDownload(const catalogue::CEffectTemplate& n) {
    if (n.m_State & catalogue::kStateUpdate)
        return true;
    if (n.m_Type == catalogue::kTemplateTypeFolder)
        return false;
    // The error_code overload keeps is_regular_file() from throwing. A path that cannot be
    // examined gives false there and so counts as a file still to be fetched, as does an empty
    // path.
    std::error_code ec;
    const std::string path = n.GetFullPath();
    return path.empty() || !std::filesystem::is_regular_file(path, ec);
}

// The same bit 0x02 that RunListMenuCommand() sets and clears for the two telemetry commands; the
// other bits of m_Flags play no part.
bool IsTelemetry(const catalogue::CEffectTemplate& n) {
    return (n.m_Flags & 0x02) != 0;
}

// No separator first, last or after another one, in the menu and its pop-ups.
void TidySeparators(wk::Menu& m) {
    // Runs from the end so that a deletion does not shift the items still to be visited, and the
    // count is read again at each step. With A, separator, separator, the item at index 2 is last
    // and goes; index 1 is then last itself and goes too, leaving A.
    for (int i = m.GetMenuItemCount() - 1; i >= 0; --i) {
        // Pop-ups are tidied by recursion and then skipped, so they never reach the test that
        // treats id 0 as a separator.
        if (wk::Menu* sub = m.GetSubMenu(i)) {
            TidySeparators(*sub);
            continue;
        }
        const bool separator = m.GetMenuItemID(i) == 0;
        const bool last = i == m.GetMenuItemCount() - 1;
        const bool nextSeparator = !last && !m.GetSubMenu(i + 1) && m.GetMenuItemID(i + 1) == 0;
        if (separator && (i == 0 || last || nextSeparator))
            m.DeleteMenu(UINT(i), wk::MF_BYPOSITION);
    }
}

// One listener shared by all panes, not one for each. Being a local static, it is constructed on
// the first call, so it can be set at any point of the program's start.
std::function<void()>& QuickAccessListener() {
    static std::function<void()> listener;
    return listener;
}

} // namespace

// Replaces the previous listener. An empty function switches the notice off, since the quick
// access commands test the listener before calling it.
void CTemplatesPane::SetQuickAccessListener(std::function<void()> listener) {
    QuickAccessListener() = std::move(listener);
}

// Lends the given nodes to the list command code by swapping them into m_Selection. After the
// first swap kept holds the pane's own selection, and the second swap puts it back, so whatever
// the command leaves in m_Selection is dropped. The result is false just for an id that
// RunListMenuCommand() does not know.
bool CTemplatesPane::RunCommandOn(UINT id, const std::vector<TemplateRef>& nodes) {
    std::vector<TemplateRef> kept = nodes;
    m_Selection.swap(kept);
    const bool ran = RunListMenuCommand(id);
    m_Selection.swap(kept);
    return ran;
}

// Both menu builders use this to grey the update entry, and RunListMenuCommand() asks again before
// updating, because it can also be reached through RunCommandOn() with nodes of the caller's
// choice.
bool CTemplatesPane::CanUpdateFromTimeline(const catalogue::CEffectTemplate& node) const {
    std::vector<CBaseObject*> chosen;
    if (editor::IEditorTimeline* timeline = editor::GetEditorContext().GetTimeline())
        timeline->CollectSelection(chosen, true);
    if (chosen.empty()) // as the saving does: the canvas's selection then
        editor::GetEditorContext().GetSelectedObjects(chosen);
    if (node.m_Type == 6 && !chosen.empty())
        return true;
    // A transition needs the publisher configuration and exactly two selected objects, neither
    // null nor having a parent. Two top-level objects pass; three, or two of which one lies inside
    // another object, do not.
    return node.m_Type == catalogue::kTemplateTypeTransition &&
           settings::GetAppSettings().HasCustomConfig() && chosen.size() == 2 &&
           std::none_of(chosen.begin(), chosen.end(),
                        [](CBaseObject* o) { return !o || o->GetParentObject(); });
}

// Returns an empty string when there is no page to open, which the menu builders turn into a
// greyed entry and the command into doing nothing.
std::string CTemplatesPane::TemplateInfoPage(const std::string& nodeUid) {
    std::string address = regstore::GetProfileString("", "TemplateInfoURL");
    if (nodeUid.empty() || address.empty())
        return {};
    // Only a web page: the address is handed to the desktop's opener.
    const std::string lower = [&] {
        std::string l = address.substr(0, 8);
        std::transform(l.begin(), l.end(), l.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return l;
    }();
    // rfind() with position 0 can match at the very start only, so this is a prefix test.
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0)
        return {};
    std::string id;
    // Percent-encodes each byte outside the unreserved URL characters, so a uid cannot add a path
    // or query part to the address. A slash is 0x2F: the high half gives 2, the low half F, and
    // "a/b" becomes "a%2Fb". The unsigned type matters, as a negative char would be an invalid
    // argument for isalnum() and would give a negative index into kHex.
    for (unsigned char c : nodeUid) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            id += char(c);
        } else {
            static const char* const kHex = "0123456789ABCDEF";
            id += '%';
            id += kHex[c >> 4];
            id += kHex[c & 15];
        }
    }
    // The first "%s" in the setting marks where the id goes and any later one is left alone;
    // without a mark the id is added at the end.
    if (const std::size_t at = address.find("%s"); at != std::string::npos)
        return address.replace(at, 2, id);
    return address + id;
}

// Returns nullopt when there is no menu to show: a mode other than 0 and 3, no nodes, or a
// resource that does not load. The first node acts as the focused one, and its state decides which
// of two opposite commands stays. The mixed flag is cleared before the early returns, so the
// caller can read it in each case.
std::optional<wk::Menu> CTemplatesPane::BuildTileMenu(const std::vector<TemplateRef>& nodes,
                                                      int galleryMode, bool scenePlaying,
                                                      bool* mixed) {
    if (mixed)
        *mixed = false;
    if ((galleryMode != 0 && galleryMode != 3) || nodes.empty())
        return std::nullopt;
    std::optional<wk::Menu> loaded = LoadMenuResource(325);
    wk::Menu* popup = loaded ? loaded->GetSubMenu(0) : nullptr;
    if (!popup)
        return std::nullopt;
    wk::Menu menu = *popup;
    auto& settings = settings::GetAppSettings();
    if (galleryMode == 3) {
        static const std::int32_t kKeep[] = {
            std::int32_t(kFavouriteAdd), std::int32_t(kFavouriteRemove), std::int32_t(kQuickShow),
            std::int32_t(kQuickHide),    std::int32_t(kAbout),           std::int32_t(kDownload)};
        KeepMenuCommands(menu, kKeep);
        // The pop-up goes too.
        for (int i = menu.GetMenuItemCount() - 1; i >= 0; --i)
            if (menu.GetSubMenu(i))
                menu.DeleteMenu(UINT(i), wk::MF_BYPOSITION);
    }
    // Taken out in both modes. Among them are adding child templates and folders, moving inside
    // and outside, preview, and expanding and collapsing.
    for (UINT id :
         {2u, 3u, 4u, 6u, 11u, 12u, 17u, 18u, 19u, 21u, 22u, 23u, 24u, 25u, 35779u, 35780u})
        Remove(menu, id);
    const TemplateRef focused = nodes.front();
    // Quick access: the editor's list (the gallery pins its tiles there as the list does).
    if (nodes.size() == 1) {
        // A single node keeps whichever of the pair applies: hide when it is already in quick
        // access, show when it is not. With several nodes the show entry stays as a greyed
        // placeholder.
        Remove(menu, settings.IsInQuickAccess(nullptr, *focused) ? kQuickShow : kQuickHide);
    } else {
        Grey(menu, kQuickShow);
        Remove(menu, kQuickHide);
    }
    if (settings.HasCustomConfig() && galleryMode == 0) {
        menu.AppendMenu(wk::MF_SEPARATOR);
        menu.AppendPopup("Developer menu", DeveloperMenu());
    } else {
        Remove(menu, kShowInFolder);
    }
    // These two come from DeveloperMenu(), so this relies on Remove() going down into the pop-up
    // just appended.
    Remove(menu, kAddTransition);
    Remove(menu, kAddChildTransition);
    // Has to come before the branch for a playing scene, which greys by position and returns
    // without reaching the later call.
    TidySeparators(menu);
    if (scenePlaying) {
        // While the scene plays, everything from position 2 on is greyed and the first two items
        // keep their state. The choice between adding and removing a favourite is not made on this
        // path, so both entries may remain.
        for (int i = 2; i < menu.GetMenuItemCount(); ++i)
            menu.EnableMenuItem(UINT(i), wk::MF_BYPOSITION | wk::MF_GRAYED);
        return menu;
    }
    // True when all nodes agree with the focused one, whichever value that is: yes, yes and no, no
    // both pass, yes, no does not. The focused node's own value then tells which of the two cases
    // it is.
    auto allShare = [&](const std::function<bool(const catalogue::CEffectTemplate&)>& f) {
        return std::all_of(nodes.begin(), nodes.end(),
                           [&](const TemplateRef& n) { return f(*n) == f(*focused); });
    };
    // One user template among the nodes is enough to leave removal enabled.
    if (std::none_of(nodes.begin(), nodes.end(), [](const TemplateRef& n) { return n->m_User; }))
        Grey(menu, kRemoveItems);
    Enable(menu, kDownload, std::any_of(nodes.begin(), nodes.end(), [](const TemplateRef& n) {
               return NeedsDownload(*n);
           }));
    const bool favourite = settings.IsFavorite(*focused);
    if (nodes.size() == 1) {
        Remove(menu, favourite ? kFavouriteAdd : kFavouriteRemove);
    } else {
        Grey(menu, kAbout);
        Grey(menu, kUpdate);
        Grey(menu, kFindInSources);
        if (allShare([&](const catalogue::CEffectTemplate& n) { return settings.IsFavorite(n); })) {
            Enable(menu, favourite ? kFavouriteRemove : kFavouriteAdd, true);
            Remove(menu, favourite ? kFavouriteAdd : kFavouriteRemove);
        } else {
            // Reports that some nodes are favourites and others are not. The menu then offers
            // adding alone, enabled, so choosing it is a request to make them all favourites.
            if (mixed)
                *mixed = true;
            Enable(menu, kFavouriteAdd, true);
            Remove(menu, kFavouriteRemove);
        }
    }
    // With a common state just the opposite command is left. With a mixed one marking stays, which
    // brings all nodes to the same state.
    if (allShare(IsTelemetry))
        Remove(menu, IsTelemetry(*focused) ? kMarkTelemetry : kUnmarkTelemetry);
    else
        Remove(menu, kUnmarkTelemetry);
    // Not offered by this program yet (as in the list's menu).
    for (UINT id : {kPreviews, kFindInSources})
        Grey(menu, id);
    if (TemplateInfoPage(focused->m_NodeUid).empty())
        Grey(menu, kAbout);
    if (nodes.size() != 1 || !CanUpdateFromTimeline(*focused))
        Grey(menu, kUpdate);
    // A second pass, because the favourite and telemetry entries removed since the first one may
    // have left separators next to each other or at the end.
    TidySeparators(menu);
    return menu;
}

// Returns nullopt without a list or a project, in mode 1, and in mode 2 unless the publisher
// configuration is loaded. It may also set m_bMenuOpen, which ShowListMenu() clears again, so
// another caller would have to do the same.
std::optional<wk::Menu> CTemplatesPane::BuildListMenu() {
    auto& context = editor::GetEditorContext();
    const bool publisher = settings::GetAppSettings().HasCustomConfig();
    if (!GetList() || m_nMode == 1 || !context.GetProject() || (m_nMode == 2 && !publisher))
        return std::nullopt;
    ApplyPendingFilter();
    wk::Menu menu;
    if (m_nMode == 2) {
        // In mode 2 the menu is the text exclusion entry alone; the publisher block near the end
        // of this method ticks or greys it.
        menu = DeveloperMenu();
        static const std::int32_t kKeep[] = {std::int32_t(kTextOff)};
        KeepMenuCommands(menu, kKeep);
    } else {
        std::optional<wk::Menu> loaded = LoadMenuResource(325);
        wk::Menu* popup = loaded ? loaded->GetSubMenu(0) : nullptr;
        if (!popup)
            return std::nullopt;
        menu = *popup;
        if (m_nMode == 3) {
            static const std::int32_t kKeep[] = {
                std::int32_t(kFavouriteAdd), std::int32_t(kFavouriteRemove),
                std::int32_t(kQuickShow),    std::int32_t(kQuickHide),
                std::int32_t(kExpandAll),    std::int32_t(kCollapseAll),
                std::int32_t(kAbout),        std::int32_t(kDownload)};
            KeepMenuCommands(menu, kKeep);
        } else if (!publisher) {
            // The "Find template in..." pop-up and "Show in folder" go.
            for (int i = 0; i < menu.GetMenuItemCount(); ++i)
                if (menu.GetSubMenu(i)) {
                    // Stops after the first pop-up, since the deletion has shifted the items
                    // behind it.
                    menu.DeleteMenu(UINT(i), wk::MF_BYPOSITION);
                    break;
                }
            Remove(menu, kShowInFolder);
        } else {
            Remove(menu, kFindTemplatesWindow);
            Remove(menu, kFindInSources);
            // The pop-up keeps "Show in folder" (its separator goes with the first items).
            for (int i = 0; i < menu.GetMenuItemCount(); ++i)
                if (wk::Menu* sub = menu.GetSubMenu(i))
                    while (sub->GetMenuItemCount() > 0 && sub->GetMenuItemID(0) == 0)
                        sub->DeleteMenu(0, wk::MF_BYPOSITION);
            menu.AppendMenu(wk::MF_SEPARATOR);
            menu.AppendPopup("Developer menu", DeveloperMenu());
        }
    }
    const TemplateRef focused = m_Selection.empty() ? TemplateRef() : m_Selection.front();
    auto& settings = settings::GetAppSettings();
    if (focused) {
        auto allShare = [&](const std::function<bool(const catalogue::CEffectTemplate&)>& f) {
            return std::all_of(m_Selection.begin(), m_Selection.end(),
                               [&](const TemplateRef& n) { return f(*n) == f(*focused); });
        };
        const int users = int(std::count_if(m_Selection.begin(), m_Selection.end(),
                                            [](const TemplateRef& n) { return n->m_User; }));
        if (users == 0)
            Grey(menu, kRemoveItems);
        // A true value means that the move in that direction is not possible, hence the greying.
        const auto [noInside, noOutside] = GetMoveLimits(focused, int(m_Selection.size()));
        if (noInside)
            Grey(menu, kMoveInside);
        if (noOutside)
            Grey(menu, kMoveOutside);
        Enable(menu, kDownload,
               std::any_of(m_Selection.begin(), m_Selection.end(),
                           [](const TemplateRef& n) { return NeedsDownload(*n); }));
        const bool favourite = settings.IsFavorite(*focused);
        if (m_Selection.size() == 1) {
            Remove(menu, favourite ? kFavouriteAdd : kFavouriteRemove);
            Remove(menu, settings.IsInQuickAccess(nullptr, *focused) ? kQuickShow : kQuickHide);
        } else {
            Grey(menu, kAbout);
            Grey(menu, kUpdate);
            Grey(menu, kQuickShow);
            Remove(menu, kQuickHide);
            // With one shared state the opposite command is offered; with mixed states adding is
            // offered. Either way a single favourite entry remains, as it does for one template.
            if (allShare(
                    [&](const catalogue::CEffectTemplate& n) { return settings.IsFavorite(n); })) {
                Enable(menu, favourite ? kFavouriteRemove : kFavouriteAdd, true);
                Remove(menu, favourite ? kFavouriteAdd : kFavouriteRemove);
            } else {
                // The mixed state: 24619 shows the icon of 24621.
                m_bMenuOpen = true;
                Enable(menu, kFavouriteAdd, true);
                Remove(menu, kFavouriteRemove);
            }
        }
        if (allShare(IsTelemetry))
            Remove(menu, IsTelemetry(*focused) ? kMarkTelemetry : kUnmarkTelemetry);
        else
            Remove(menu, kUnmarkTelemetry);
    } else {
        // With nothing selected these entries stay visible but greyed, and the second half of each
        // pair is removed so that favourites and quick access show one entry each.
        for (UINT id : {kRemoveItems, kMoveInside, kMoveOutside, kAbout, kDownload, kFavouriteAdd,
                        kQuickShow})
            Grey(menu, id);
        Remove(menu, kFavouriteRemove);
        Remove(menu, kQuickHide);
    }
    if (publisher) {
        // The type of the focused template alone decides whether the entry is usable, whereas the
        // tick looks at the whole selection: it appears when all selected templates are excluded.
        if (focused &&
            (focused->m_Type == catalogue::kTemplateTypeTransition || focused->m_Transition)) {
            const bool all = std::all_of(m_Selection.begin(), m_Selection.end(),
                                         [](const TemplateRef& n) { return n->m_TextOff; });
            menu.CheckMenuItem(kTextOff,
                               wk::MF_BYCOMMAND | (all ? wk::MF_CHECKED : wk::MF_UNCHECKED));
        } else {
            Grey(menu, kTextOff);
        }
    }
    // Not offered by this program yet: the information page, the template settings dialog, the
    // update of a template and the maintenance tools.

    if (m_Selection.size() != 1 || !focused || !CanUpdateFromTimeline(*focused))
        Grey(menu, kUpdate);
    // The information page needs its address setting.
    if (!focused || TemplateInfoPage(focused->m_NodeUid).empty())
        Grey(menu, kAbout);
    return menu;
}

void CTemplatesPane::ShowListMenu(POINT screen) {
    std::optional<wk::Menu> menu = BuildListMenu();
    if (!menu) {
        m_bMenuOpen = false;
        return;
    }
    // TPM_RETURNCMD makes the call wait and hand back the chosen id instead of sending a command
    // message; 0 means the menu was dismissed.
    const UINT id = UINT(menu->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, screen.x, screen.y, this));
    // Cleared once the menu has closed and before the command runs. BuildListMenu() sets the flag
    // just for a selection with mixed favourites, so it does not tell whether a menu is open in
    // general.
    m_bMenuOpen = false;
    if (id)
        RunListMenuCommand(id);
}

// Acts on m_Selection. True means that the id is known, even if the command found nothing to do or
// the user cancelled it; false is left for ids not handled here.
bool CTemplatesPane::RunListMenuCommand(UINT id) {
    // In mode 0 the catalogue is written at once and a success clears m_bModified. In other modes
    // the change is only noted in m_bModified. A missing callback or catalogue is reported like a
    // failed write, and m_bModified then stays as it was.
    auto save = [this] {
        if (m_nMode != 0) {
            m_bModified = true;
            return;
        }
        if (m_SaveCatalogue && m_Templates && m_SaveCatalogue(*m_Templates))
            m_bModified = false;
        else if (m_ShowMessage)
            m_ShowMessage("Errors.TemplatesListSaving");
    };
    const TemplateRef focused = m_Selection.empty() ? TemplateRef() : m_Selection.front();
    switch (id) {
    case kAddTemplate:
    case kAddTransition:
        // The three arguments stand for child, folder and transition, as the calls for the other
        // adding commands show.
        SaveTemplate(false, false, id == kAddTransition);
        return true;
    case kAddChildTemplate:
    case kAddChildTransition:
        SaveTemplate(true, false, id == kAddChildTransition);
        return true;
    case kAddFolder:
    case kAddChildFolder:
        SaveTemplate(id == kAddChildFolder, true, false);
        return true;
    case kRemoveItems:
        DeleteSelectedTemplates();
        return true;
    case kMoveInside:
    case kMoveOutside:
        // The move methods report whether anything was moved; without a move there is neither a
        // save nor a rebuild.
        if (focused && (id == kMoveInside ? MoveInside(focused, int(m_Selection.size()))
                                          : MoveOutside(focused, int(m_Selection.size())))) {
            save();
            RebuildList(-1);
        }
        return true;
    case kSettings: {
        if (m_Selection.empty())
            return true;
        const TemplateRef f = m_Selection.front();
        auto all = [&](auto flag) {
            return std::all_of(m_Selection.begin(), m_Selection.end(),
                               [&](const TemplateRef& n) { return flag(*n) == flag(*f); });
        };
        // Agreement with the first template together with its own value being true means that the
        // flag is set on the whole selection. Two default templates give true; one default and one
        // not give false.
        const bool def =
            all([](const catalogue::CEffectTemplate& n) { return n.m_Default; }) && f->m_Default;
        const bool tr = all([](const catalogue::CEffectTemplate& n) { return n.m_Transition; }) &&
                        f->m_Transition;
        const bool pre =
            all([](const catalogue::CEffectTemplate& n) { return n.m_Preset; }) && f->m_Preset;
        // This one is inverted: true as soon as one selected template lacks m_Duration.
        const bool dur = !(all([](const catalogue::CEffectTemplate& n) { return n.m_Duration; }) &&
                           f->m_Duration);
        // True when at least one template has m_Sync. With off, on the first is off but the two
        // disagree, so the result is true; with off, off it is false.
        const bool syn =
            f->m_Sync || !all([](const catalogue::CEffectTemplate& n) { return n.m_Sync; });
        // The preset flag goes first here, ahead of the default one, unlike the order in which
        // they are computed. All are plain bools, so the compiler would not notice a swap.
        if (EditTemplateSettings(m_Selection, false, pre, def, tr, dur, syn))
            save();
        return true;
    }
    case kPreviews: {
        std::vector<TemplateRef> nodes = CollectSelectedTemplates(true);
        std::erase_if(nodes, [](const TemplateRef& n) { return !IsPreviewVariantNode(*n); });
        auto& context = editor::GetEditorContext();
        CObjectsContainer* container = context.GetContainer();
        project::CProject* project = context.GetProject();
        if (nodes.empty() || !container || !project)
            return true;
        wk::FolderDialog dialog({}, 0, this);
        std::error_code ec;
        if (dialog.DoModal() != wk::IDOK ||
            !std::filesystem::is_directory(dialog.GetPathName(), ec))
            return true;
        // The templates' files first (queued and waited for, as a drag does).
        const std::vector<TemplateRef> dragged = m_DraggedTemplates;
        // WaitForTemplateFiles() takes no arguments, so the nodes are passed through
        // m_DraggedTemplates. The former list is put back whether or not the files arrived, and
        // without them no previews are made.
        m_DraggedTemplates = nodes;
        const bool present = WaitForTemplateFiles();
        m_DraggedTemplates = dragged;
        if (present)
            MakeTemplatePreviews(*container, container->GetDuration(), nodes, dialog.GetPathName(),
                                 project->GetTransitionsProject());
        return true;
    }
    case kCopyToFolder:
        if (!m_Selection.empty())
            CopyTemplatesToFolder(m_Selection);
        return true;
    case kUpdate:
        // Asked again because the objects selected in the timeline or on the canvas are read at
        // the time of the call, not when the menu was built.
        if (m_Selection.size() == 1 && CanUpdateFromTimeline(*m_Selection.front()))
            UpdateSelectedTemplate();
        return true;
    case kAbout:
        if (m_Selection.size() == 1)
            if (const std::string page = TemplateInfoPage(m_Selection.front()->m_NodeUid);
                !page.empty())
                wk::ShellOpen(page);
        return true;
    case kDownload:
        for (const TemplateRef& n : m_Selection)
            if (NeedsDownload(*n))
                QueueDownload(n->m_NodeUid);
        return true;
    case kPreview:
        if (focused)
            SelectTemplates({focused});
        return true;
    case kFavouriteAdd:
        AddToFavorites(m_Selection);
        return true;
    case kFavouriteRemove:
        RemoveFromFavorites(m_Selection);
        return true;
    case kQuickShow:
    case kQuickHide: {
        auto& settings = settings::GetAppSettings();
        bool changed = false;
        for (const TemplateRef& n : m_Selection) {
            if (id == kQuickShow && !settings.IsInQuickAccess(nullptr, *n)) {
                settings::structQuickAccessItem item;
                // The counter is raised before use, so with a maximum of 7 two added templates get
                // 8 and 9.
                item.id = ++settings.m_QuickAccessMaxId;
                item.node = n->m_NodeUid;
                settings.m_QuickAccessTemplates.push_back(item);
                changed = true;
            } else if (id == kQuickHide) {
                // The removal stands to the left of the || on purpose: the other way round, the
                // first success would short-circuit the call for the remaining templates.
                changed = settings.RemoveFromQuickAccess(nullptr, *n) || changed;
            }
        }
        // One save and one notice for the whole selection, and none if nothing changed. The
        // listener runs after the save.
        if (changed) {
            settings.SaveQuickAccess();
            if (QuickAccessListener())
                QuickAccessListener()();
        }
        return true;
    }
    case kMarkTelemetry:
    case kUnmarkTelemetry:
        // Marking turns 0x05 into 0x07 and unmarking turns it back. The cast is needed because the
        // bit operations yield an int.
        for (const TemplateRef& n : m_Selection)
            n->m_Flags =
                std::uint8_t(id == kMarkTelemetry ? (n->m_Flags | 0x02) : (n->m_Flags & ~0x02));
        if (!m_Selection.empty())
            save();
        return true;
    case kTextOff: {
        // Works as a toggle for the whole group, matching the tick in the menu: on, off has no
        // tick and becomes on, on; choosing it again clears both.
        const bool all =
            !m_Selection.empty() && std::all_of(m_Selection.begin(), m_Selection.end(),
                                                [](const TemplateRef& n) { return n->m_TextOff; });
        for (const TemplateRef& n : m_Selection)
            n->m_TextOff = !all;
        if (!m_Selection.empty())
            save();
        return true;
    }
    case kExpandAll:
    case kCollapseAll: {
        // Without a selection the command applies to the root, and so to the whole tree. The root
        // may be null, hence the test in the loop. The state changes in memory and the list is
        // rebuilt, with no save here.
        std::vector<TemplateRef> nodes =
            m_Selection.empty() ? std::vector<TemplateRef>{m_Templates} : m_Selection;
        for (const TemplateRef& n : nodes) {
            if (!n)
                continue;
            n->m_Expanded = id == kExpandAll;
            std::vector<TemplateRef> below;
            n->CollectDescendants(below, true);
            for (const TemplateRef& d : below)
                d->m_Expanded = id == kExpandAll;
        }
        RebuildList(-1);
        return true;
    }
    case kCopyUids: {
        std::string text;
        for (const TemplateRef& n : m_Selection)
            text += n->m_NodeUid + "\n";
        CopyTextToClipboard(text);
        return true;
    }
    case kShowInFolder: {
        std::vector<std::string> paths;
        std::set<std::string> seen;
        for (const TemplateRef& n : m_Selection) {
            const std::string path = n->GetFullPath();
            // insert() reports true just for a path not seen before, so templates sharing a file
            // give one entry. The vector keeps the selection's order, which the sorted set would
            // lose.
            if (!path.empty() && seen.insert(path).second)
                paths.push_back(path);
        }
        if (!paths.empty())
            OpenFolderAndSelectFiles(paths);
        return true;
    }
    default:
        return false;
    }
}

} // namespace qc::ui
