/*
 * Holds command bars and their controls, converts them from and to menus, and saves and restores
 * their layout as bytes. A control added to a bar passes through the owner's creation hook, then a
 * registered class factory, then a plain fallback. Pop-up controls own a nested bar, so searching,
 * menu conversion and the gallery walk recurse. Saving and loading share one byte layout and must
 * change together. The class registry is shared by the whole program and guarded by a mutex; the
 * bars and controls have no lock here.
 */
#include "platform/window/core/CommandBars.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/window/core/Controls.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/PropExchange.h"
#include "platform/window/core/RibbonBar.h"

namespace wk {
namespace {

// Each record begins with its four-byte marker and the version byte; Reader::Header refuses a
// record whose marker or version differs.
constexpr char kBarStateMagic[4] = {'Q', 'C', 'B', 'S'};
constexpr char kOptionsMagic[4] = {'Q', 'C', 'B', 'O'};
constexpr BYTE kVersion = 1;
// Bars a stored layout may name; quick-access controls it may list.
constexpr std::uint32_t kMaxStoredBars = 4096;
constexpr std::uint32_t kMaxStoredQuickAccess = 256;
// Marks the ribbon's part after the bars.
constexpr char kRibbonMagic[4] = {'Q', 'C', 'R', 'B'};
// Deepest pop-up nesting read from a menu.
constexpr int kMaxMenuNesting = 16;
// Marks the galleries' part after the ribbon's: a length and a property bag with a section per
// gallery id.
constexpr char kGalleriesMagic[4] = {'Q', 'C', 'G', 'L'};

// Every gallery of a bar and of the pop-ups below it.
void ForEachGallery(const CommandBar& bar, const std::function<void(Gallery&)>& f, int depth = 0) {
    // The starting bar has depth 0, so bars down to depth 16 are visited and deeper ones are
    // skipped.
    if (depth > kMaxMenuNesting)
        return;
    for (int i = 0; i < bar.GetControlCount(); ++i) {
        BarControl* c = bar.GetControl(i);
        if (Gallery* g = AsGallery(c))
            f(*g);
        if (CommandBar* popup = c->GetCommandBar())
            ForEachGallery(*popup, f, depth + 1);
    }
}

// Lowest byte first, whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
// Reader::Get32 reverses this.
void Put32(std::vector<BYTE>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(v >> (8 * i)));
}

// Reads a byte record front to back. The position must never pass the end, or the unsigned
// subtraction in Has would wrap and admit any length. A failed Get8 or Get32 leaves both the
// position and the caller's value as they were.
struct Reader {
    const std::vector<BYTE>& bytes;
    size_t at = 0;
    bool Has(size_t n) const { return bytes.size() - at >= n; }
    bool Get8(BYTE& v) {
        if (!Has(1))
            return false;
        v = bytes[at++];
        return true;
    }
    bool Get32(std::uint32_t& v) {
        if (!Has(4))
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(bytes[at++]) << (8 * i);
        return true;
    }
    // Must be the first read: the marker is compared at the start of the data and the position is
    // then set to 4, wherever it stood.
    bool Header(const char (&magic)[4]) {
        BYTE version = 0;
        if (!Has(5) || std::memcmp(bytes.data(), magic, 4) != 0)
            return false;
        at = 4;
        return Get8(version) && version == kVersion;
    }
};

} // namespace

BarControl::BarControl(CommandBar* parent, int type, UINT id, std::string caption)
    : m_Parent(parent), m_Type(type), m_Id(id), m_Caption(std::move(caption)) {}

bool IsPopupType(int type) {
    return type == ControlPopup || type == ControlButtonPopup || type == ControlSplitButtonPopup;
}

void BarControl::SetEnabled(bool on) {
    m_Flags = on ? m_Flags & ~ControlFlagDisabled : m_Flags | ControlFlagDisabled;
}

// An explicit on or off also ends the indeterminate state.
void BarControl::SetChecked(bool on) {
    m_Flags = on ? m_Flags | ControlFlagChecked : m_Flags & ~ControlFlagChecked;
    m_Indeterminate = false;
}

void BarControl::SetHideFlag(bool hidden) {
    m_Flags = hidden ? m_Flags | ControlFlagHidden : m_Flags & ~ControlFlagHidden;
}

int BarControl::AddString(std::string item) {
    m_List.push_back(std::move(item));
    return int(m_List.size()) - 1;
}

// The edit text is left alone; only the items and the selection go.
void BarControl::ResetContent() {
    m_List.clear();
    m_CurSel = -1;
}

std::string BarControl::GetListText(int index) const {
    return index >= 0 && index < int(m_List.size()) ? m_List[size_t(index)] : std::string();
}

// An index of -1 clears the selection but keeps the edit text, while a valid index copies its item
// there. Anything else changes nothing and returns false.
bool BarControl::SetCurSel(int index) {
    if (index < -1 || index >= int(m_List.size()))
        return false;
    m_CurSel = index;
    if (index >= 0)
        m_EditText = m_List[size_t(index)];
    return true;
}

void BarControl::SetPos(int pos) {
    // std::clamp needs its upper bound not to be below the lower one, hence the inner max.
    m_Pos = std::clamp(pos, m_Low, std::max(m_Low, m_High));
}

void BarControl::SetRange(int low, int high) {
    m_Low = low;
    // A reversed range collapses to its low end: low 10 and high 5 give 10 to 10. The position is
    // then clamped again, so it ends at 10 too.
    m_High = std::max(low, high);
    SetPos(m_Pos);
}

// Created on first request and reused afterwards. The nested bar gets the same owner as the parent
// bar, so controls added to it go through the same creation hook and menu loader.
CommandBar* BarControl::CreatePopupBar() {
    if (!m_Popup)
        m_Popup = std::make_unique<CommandBar>(m_Parent->GetCommandBars(), 0, m_Caption);
    return m_Popup.get();
}

void BarControl::RedrawParent() {
    if (m_Parent)
        m_Parent->Redraw();
}

void ExecuteControl(HWND site, BarControl* control, HWND from) {
    // OnExecute runs even without a site, and a true result ends the matter. The window is tested
    // after it, because the control's own action may have destroyed the site.
    if (!control || control->OnExecute() || !site || !IsWindow(site))
        return;
    NMBARCONTROL nm;
    nm.hdr.hwndFrom = from;
    nm.hdr.idFrom = control->GetID();
    nm.hdr.code = CBN_EXECUTE;
    nm.control = control;
    // The notification is sent and a nonzero answer consumes the command. Otherwise WM_COMMAND is
    // posted, so the site handles it from its queue after this call has returned.
    if (SendMessage(site, WM_NOTIFY, WPARAM(control->GetID()), reinterpret_cast<LPARAM>(&nm)))
        return;
    PostMessage(site, WM_COMMAND, MAKEWPARAM(int(control->GetID()), 0), LPARAM(from));
}

void PopupColorControl::SetColor(COLORREF color) {
    if (color == m_Color)
        return;
    m_Color = color;
    RedrawParent();
}

// The strip in an image of the given size where the colour is shown. With unscaled units, a small
// image of 16 gives left 3, top 13, right 16, bottom 15; a large one of 32 gives 4, 28, 28, 32.
// The max calls keep tiny sizes from producing negative or reversed edges.
RECT PopupColorControl::ColorBarRect(bool large, int size) {
    if (large) {
        const int inset = ScaleX(4), height = ScaleY(4);
        return RECT{inset, std::max(0, size - height), std::max(inset, size - inset), size};
    }
    const int inset = ScaleX(3), height = ScaleY(2), gap = ScaleY(1);
    return RECT{inset, std::max(0, size - gap - height), size, std::max(0, size - gap)};
}

CommandBar::CommandBar(CommandBars* owner, UINT barId, std::string title)
    : m_Owner(owner), m_BarId(barId), m_Title(std::move(title)) {}

BarControl* CommandBar::Add(int type, UINT id, std::string caption, int before) {
    return AddControl(type, id, std::move(caption), before, {});
}

BarControl* CommandBar::AddOfClass(const std::string& className, int type, UINT id,
                                   std::string caption) {
    return AddControl(type, id, std::move(caption), -1, className);
}

BarControl* CommandBar::AddControl(int type, UINT id, std::string caption, int before,
                                   const std::string& className) {
    // The hook sees the request before anything is built and may refuse it, alter id, type or
    // caption, or supply the control itself. The code below therefore reads the request and not
    // the original arguments.
    CreateControlRequest request;
    request.bar = this;
    request.id = id;
    request.type = type;
    request.caption = std::move(caption);
    if (m_Owner)
        m_Owner->RunCreateControlHook(request);
    if (request.refused)
        return nullptr;
    std::unique_ptr<BarControl> control = std::move(request.control);
    if (!control && !className.empty())
        if (BarControlFactory factory = FindBarControlClass(className)) {
            // The caption is not moved here, because the plain control below still needs it when
            // the factory returns null.
            control = factory(this, request.id, request.caption);
            if (control)
                control->m_ClassName = className;
        }
    if (!control)
        control = std::make_unique<BarControl>(this, request.type, request.id,
                                               std::move(request.caption));
    // A control supplied by the hook may have been built for another bar or for none.
    control->m_Parent = this;
    // A control that already has its drop-down keeps it, and a bar without an owner has no menu
    // loader to ask.
    if (IsPopupType(control->GetType()) && !control->GetCommandBar() && m_Owner) {
        // The drop-down is the first sub-menu of the menu with the control's id.
        if (auto menu = m_Owner->LoadMenuFor(control->GetID()))
            if (Menu* first = menu->GetSubMenu(0))
                control->CreatePopupBar()->LoadMenu(*first);
    }
    // A negative or too large position appends. The returned pointer stays good when later
    // insertions shift the list, since the list holds owning pointers and not the controls
    // themselves.
    const size_t at =
        before >= 0 && before < int(m_Controls.size()) ? size_t(before) : m_Controls.size();
    m_Controls.insert(m_Controls.begin() + long(at), std::move(control));
    return m_Controls[at].get();
}

int CommandBar::IndexOf(const BarControl* control) const {
    for (size_t i = 0; i < m_Controls.size(); ++i)
        if (m_Controls[i].get() == control)
            return int(i);
    return -1;
}

// Destroys the control together with its pop-up bar, so pointers to either end here. An index
// outside the list is ignored.
void CommandBar::Remove(int index) {
    if (index >= 0 && index < int(m_Controls.size()))
        m_Controls.erase(m_Controls.begin() + index);
}

// Searches this bar's own controls before entering any pop-up, so a direct control wins over a
// nested one with the same id. With visibleOnly, a hidden pop-up control also hides everything
// below it.
BarControl* CommandBar::FindControl(UINT id, bool visibleOnly) const {
    for (const auto& c : m_Controls) {
        if (visibleOnly && !c->IsVisible())
            continue;
        if (c->GetID() == id)
            return c.get();
    }
    for (const auto& c : m_Controls) {
        if (visibleOnly && !c->IsVisible())
            continue;
        if (CommandBar* popup = c->GetCommandBar())
            if (BarControl* found = popup->FindControl(id, visibleOnly))
                return found;
    }
    return nullptr;
}

namespace {

// Returns how many controls were added at this level, not counting those in sub-menus. Separators
// do not become controls; they mark the next control added as the start of a group. Thus "A,
// separator, B" gives two controls, the second beginning a group.
int FillFromMenu(CommandBar& bar, const Menu& menu, int depth) {
    int added = 0;
    bool beginGroup = false;
    for (const Menu::Item& item : menu.Items()) {
        if (item.flags & MF_SEPARATOR) {
            // A separator before the bar's first control is dropped.
            beginGroup = bar.GetControlCount() > 0;
            continue;
        }
        const bool popup = (item.flags & MF_POPUP) && item.sub;
        if (popup && depth >= kMaxMenuNesting)
            continue;
        BarControl* c = bar.Add(popup ? ControlPopup : ControlButton, item.id, item.text);
        // When the hook refuses an item, a pending group start stays set and passes to the next
        // control that is added.
        if (!c)
            continue;
        ++added;
        c->SetBeginGroup(beginGroup);
        beginGroup = false;
        if (item.flags & (MF_GRAYED | MF_DISABLED))
            c->SetEnabled(false);
        if (item.flags & MF_CHECKED)
            c->SetChecked(true);
        // Add may already have filled the drop-down through the menu loader or the hook; filling
        // it again would duplicate its entries.
        if (popup && !c->GetCommandBar())
            FillFromMenu(*c->CreatePopupBar(), *item.sub, depth + 1);
    }
    return added;
}

// The reverse of FillFromMenu: a group start becomes a separator before its control, except at the
// top of the menu. Hidden controls leave neither an entry nor a separator.
void AppendToMenu(Menu& menu, const CommandBar& bar) {
    for (int i = 0; i < bar.GetControlCount(); ++i) {
        const BarControl* c = bar.GetControl(i);
        if (!c->IsVisible())
            continue;
        if (c->GetBeginGroup() && menu.GetMenuItemCount() > 0)
            menu.AppendMenu(MF_SEPARATOR);
        UINT flags = MF_STRING;
        if (!c->GetEnabled())
            flags |= MF_GRAYED;
        if (c->GetChecked())
            flags |= MF_CHECKED;
        if (const CommandBar* popup = c->GetCommandBar()) {
            Menu sub;
            AppendToMenu(sub, *popup);
            menu.AppendPopup(c->GetCaption(), sub, flags);
        } else {
            menu.AppendMenu(flags, c->GetID(), c->GetCaption());
        }
    }
}

} // namespace

int CommandBar::LoadMenu(const Menu& menu) {
    return FillFromMenu(*this, menu, 0);
}

Menu CommandBar::ToMenu() const {
    Menu menu;
    AppendToMenu(menu, *this);
    return menu;
}

namespace {

std::mutex g_ClassesLock;
// A local static is built on first use, so classes can be registered during static initialization
// without depending on the order of source files. Callers must hold g_ClassesLock.
std::map<std::string, BarControlFactory>& Classes() {
    static std::map<std::string, BarControlFactory> classes;
    return classes;
}

} // namespace

void RegisterBarControlClass(const std::string& className, BarControlFactory factory) {
    std::lock_guard lock(g_ClassesLock);
    // Registering a name again replaces its earlier factory.
    Classes()[className] = std::move(factory);
}

bool IsBarControlClassRegistered(const std::string& className) {
    std::lock_guard lock(g_ClassesLock);
    return Classes().count(className) != 0;
}

// Returns a copy made under the lock, so the caller runs the factory after the lock is released. A
// factory may then use the registry itself without deadlocking on the mutex.
BarControlFactory FindBarControlClass(const std::string& className) {
    std::lock_guard lock(g_ClassesLock);
    auto it = Classes().find(className);
    return it == Classes().end() ? BarControlFactory{} : it->second;
}

Edit* BarControl::CreateEditControl() {
    return new Edit();
}

// Stricter than AddOfClass: an unknown class or a factory returning null adds nothing, with no
// plain control as fallback. The creation hook and the menu loader are not used, and the control
// goes last.
BarControl* CommandBar::AddByClass(const std::string& className, UINT id, std::string caption) {
    const BarControlFactory factory = FindBarControlClass(className);
    if (!factory)
        return nullptr;
    std::unique_ptr<BarControl> control = factory(this, id, std::move(caption));
    if (!control)
        return nullptr;
    control->m_ClassName = className;
    m_Controls.push_back(std::move(control));
    return m_Controls.back().get();
}

BarControl* CommandBar::GetControl(int index) const {
    return index >= 0 && index < int(m_Controls.size()) ? m_Controls[size_t(index)].get() : nullptr;
}

CommandBar* CommandBars::Add(UINT barId, std::string title, BarDock dock, int thickness) {
    m_Bars.push_back(std::make_unique<CommandBar>(this, barId, std::move(title)));
    CommandBar* bar = m_Bars.back().get();
    bar->SetDock(dock);
    bar->SetThickness(thickness);
    bar->SetHasWindow(m_Site != nullptr);
    return bar;
}

RibbonBar* CommandBars::AddRibbonBar(std::string title) {
    // There is one ribbon at most; a later call returns it and ignores the new title.
    if (m_Ribbon)
        return m_Ribbon;
    auto ribbon = std::make_unique<RibbonBar>(this, std::move(title));
    m_Ribbon = ribbon.get();
    m_Ribbon->SetHasWindow(m_Site != nullptr);
    // The bar list owns the ribbon and m_Ribbon merely points at it, so loops over the bars
    // include the ribbon as well.
    m_Bars.push_back(std::move(ribbon));
    return m_Ribbon;
}

RibbonBar* CommandBars::GetRibbonBar() const {
    return m_Ribbon;
}

BarControl* CommandBars::FindControl(UINT id) const {
    for (const auto& b : m_Bars)
        if (BarControl* c = b->FindControl(id))
            return c;
    return nullptr;
}

void CommandBars::RunCreateControlHook(CreateControlRequest& request) const {
    if (m_CreateHook)
        m_CreateHook(request);
}

std::unique_ptr<Menu> CommandBars::LoadMenuFor(UINT id) const {
    return m_MenuLoader ? m_MenuLoader(id) : nullptr;
}

UINT CommandBars::TrackPopupMenu(const CommandBar& popup, UINT flags, int x, int y) {
    Menu menu = popup.ToMenu();
    if (!m_Site)
        return 0;
    // The menu is always asked to return the id, whatever the caller's flags. If the caller wanted
    // neither the id returned nor notification suppressed, the command is sent to the site below;
    // the id is returned in both cases.
    const BOOL r = menu.TrackPopupMenu(flags | TPM_RETURNCMD, x, y, m_Site);
    const UINT id = r > 0 ? UINT(r) : 0;
    if (id && !(flags & TPM_RETURNCMD) && !(flags & TPM_NONOTIFY))
        m_Site->SendMessage(WM_COMMAND, MAKEWPARAM(int(id), 0), 0);
    return id;
}

void CommandBars::UpdateCommandBars() {
    if (m_Site && m_Site->GetSafeHwnd())
        m_Site->SendMessage(WM_BAR_UPDATECONTROLS, 0, 0);
}

CommandBar* CommandBars::GetAt(int index) const {
    return index >= 0 && index < int(m_Bars.size()) ? m_Bars[size_t(index)].get() : nullptr;
}

CommandBar* CommandBars::FindBar(UINT barId) const {
    for (const auto& b : m_Bars) {
        if (b->GetBarID() == barId)
            return b.get();
    }
    return nullptr;
}

void CommandBars::RecalcFrameLayout() {
    // Counted even when there is no window to redraw.
    ++m_Layouts;
    if (m_Site && m_Site->GetSafeHwnd())
        m_Site->RedrawWindow(nullptr, nullptr,
                             RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN |
                                 RDW_FRAME);
}

void CommandBars::RedrawCommandBars() {
    for (const auto& b : m_Bars) {
        if (b->IsVisible())
            b->Redraw();
    }
}

// Returns what visible docked bars leave of the client area; floating and hidden ones take
// nothing. For an area of 800 by 600, a top bar of 30 and a left bar of 100 leave left 100, top
// 30, right 800, bottom 600.
RECT CommandBars::RepositionBars(const RECT& client) const {
    RECT r = client;
    for (const auto& b : m_Bars) {
        if (!b->IsVisible())
            continue;
        const int t = b->GetThickness();
        switch (b->GetDock()) {
        case BarDock::Top:
            r.top += t;
            break;
        case BarDock::Bottom:
            r.bottom -= t;
            break;
        case BarDock::Left:
            r.left += t;
            break;
        case BarDock::Right:
            r.right -= t;
            break;
        case BarDock::Floating:
            break;
        }
    }
    // Bars thicker than the area leave an empty rectangle, not a reversed one: with a height of 20
    // and a top bar of 30, bottom is raised to 30.
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

// The record starts with nine bytes: marker, version and bar count. Ten bytes follow per bar: id,
// visibility, dock and thickness. Two bars with no ribbon or galleries make 29 bytes. LoadBarState
// relies on these sizes.
std::vector<BYTE> CommandBars::SaveBarState() const {
    std::vector<BYTE> out(kBarStateMagic, kBarStateMagic + 4);
    out.push_back(kVersion);
    Put32(out, std::uint32_t(m_Bars.size()));
    for (const auto& b : m_Bars) {
        Put32(out, b->GetBarID());
        out.push_back(b->IsVisible() ? 1 : 0);
        out.push_back(BYTE(b->GetDock()));
        Put32(out, std::uint32_t(b->GetThickness()));
    }
    if (m_Ribbon) {
        // Nine bytes, then four for each quick-access id; the look-ahead in LoadBarState skips the
        // part by the same sum.
        out.insert(out.end(), kRibbonMagic, kRibbonMagic + 4);
        out.push_back(m_Ribbon->IsRibbonMinimized() ? 1 : 0);
        const auto ids = m_Ribbon->GetQuickAccessIds();
        Put32(out, std::uint32_t(ids.size()));
        for (UINT id : ids)
            Put32(out, id);
    }
    // The galleries' own values, once per id (no part without galleries).
    PropExchange galleries;
    bool any = false;
    ForEachAnyGallery([&](Gallery& g) {
        const std::string name = std::to_string(g.GetID());
        any = true;
        // When several galleries share an id, the first one visited supplies the stored values.
        if (!galleries.HasSection(name))
            g.DoPropExchange(galleries.GetSection(name));
    });
    if (!any)
        return out;
    const std::string bag = galleries.GetBytes();
    out.insert(out.end(), kGalleriesMagic, kGalleriesMagic + 4);
    Put32(out, std::uint32_t(bag.size()));
    out.insert(out.end(), bag.begin(), bag.end());
    return out;
}

// Visits the bars, then the ribbon's groups, its system menu and the quick-access controls. The
// order matters to SaveBarState, which keeps the first gallery found for an id.
void CommandBars::ForEachAnyGallery(const std::function<void(Gallery&)>& f) const {
    for (const auto& b : m_Bars)
        ForEachGallery(*b, f);
    if (!m_Ribbon)
        return;
    for (int t = 0; t < m_Ribbon->GetTabCount(); ++t)
        if (RibbonTab* tab = m_Ribbon->GetTab(t))
            for (int g = 0; g < tab->GetGroupCount(); ++g)
                if (RibbonGroup* group = tab->GetGroup(g))
                    ForEachGallery(*group, f);
    if (BarControl* system = m_Ribbon->GetSystemButton())
        if (CommandBar* menu = system->GetCommandBar())
            ForEachGallery(*menu, f);
    ForEachGallery(m_Ribbon->GetQuickAccessControls(), f);
}

// The checks that can return false come before the first change, so a refused record leaves the
// bars untouched.
bool CommandBars::LoadBarState(const std::vector<BYTE>& bytes) {
    Reader in{bytes};
    std::uint32_t count = 0;
    if (!in.Header(kBarStateMagic) || !in.Get32(count) || count > kMaxStoredBars ||
        !in.Has(size_t(count) * 10))
        return false;
    // The galleries' part after the bars and the ribbon's part: a damaged one refuses the whole
    // record before anything changes.
    std::unique_ptr<PropExchange> galleries;
    {
        // A separate look-ahead position; the reader itself stays at the first bar record for the
        // loop further down.
        size_t at = in.at + size_t(count) * 10;
        auto left = [&] { return bytes.size() - at; };
        auto get32 = [&](size_t from) {
            std::uint32_t v = 0;
            for (int i = 0; i < 4; ++i)
                v |= std::uint32_t(bytes[from + size_t(i)]) << (8 * i);
            return v;
        };
        // The ribbon's part is skipped here even if these bars have no ribbon, so the galleries
        // behind it are still found. Its id count sits at offset 5, after the marker and the
        // minimized byte.
        if (left() >= 9 && std::memcmp(bytes.data() + at, kRibbonMagic, 4) == 0) {
            const std::uint32_t n = get32(at + 5);
            if (n <= kMaxStoredQuickAccess && left() - 9 >= size_t(n) * 4)
                at += 9 + size_t(n) * 4;
        }
        if (left() >= 4 && std::memcmp(bytes.data() + at, kGalleriesMagic, 4) == 0) {
            if (left() < 8)
                return false;
            const std::uint32_t length = get32(at + 4);
            // The length is compared with what remains, not added to the position, so a huge
            // stored value cannot overflow the test. The check above ensures that at least eight
            // bytes are left to subtract.
            if (left() - 8 < length)
                return false;
            std::string error;
            galleries = PropExchange::Parse(
                std::string_view(reinterpret_cast<const char*>(bytes.data() + at + 8), length),
                &error);
            if (!galleries)
                return false;
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0, thickness = 0;
        BYTE visible = 0, dock = 0;
        // Results need no check, since room for all the bar records was verified at the start.
        in.Get32(id), in.Get8(visible), in.Get8(dock), in.Get32(thickness);
        // A bar that no longer exists is passed over with its ten bytes consumed, and bars the
        // record does not name keep their state. A bad dock or thickness is ignored on its own:
        // 40000 exceeds 0x7FFF, so the old thickness stays while the other values apply.
        if (CommandBar* b = FindBar(id)) {
            b->SetVisible(visible != 0);
            if (dock <= BYTE(BarDock::Floating))
                b->SetDock(BarDock(dock));
            if (thickness <= 0x7FFF)
                b->SetThickness(int(thickness));
        }
    }
    // The ribbon's part is optional; a broken one is ignored whole.
    if (m_Ribbon && in.Has(9) && std::memcmp(bytes.data() + in.at, kRibbonMagic, 4) == 0) {
        in.at += 4;
        BYTE minimized = 0;
        std::uint32_t n = 0;
        if (in.Get8(minimized) && in.Get32(n) && n <= kMaxStoredQuickAccess &&
            in.Has(size_t(n) * 4)) {
            // The ids are collected in full before the ribbon is touched.
            std::vector<UINT> ids(n);
            for (auto& id : ids) {
                std::uint32_t v = 0;
                in.Get32(v);
                id = v;
            }
            m_Ribbon->SetRibbonMinimized(minimized != 0);
            m_Ribbon->SetQuickAccessIds(ids);
        }
    }
    // Done last because the walk includes the quick-access controls, whose list was set just
    // above. Unlike saving, every visited gallery with a stored id receives the values, including
    // those that share one.
    if (galleries)
        ForEachAnyGallery([&](Gallery& g) {
            const std::string name = std::to_string(g.GetID());
            if (galleries->HasSection(name))
                g.DoPropExchange(galleries->GetSection(name));
        });
    return true;
}

std::vector<BYTE> CommandBars::SaveOptions() const {
    std::vector<BYTE> out(kOptionsMagic, kOptionsMagic + 4);
    out.push_back(kVersion);
    // The order is the format: LoadOptions assigns the five bytes by position. The whole record is
    // ten bytes.
    for (bool v : {m_Options.showFullAfterDelay, m_Options.alwaysShowFullMenus, m_Options.showTips,
                   m_Options.largeIcons, m_Options.animation})
        out.push_back(v ? 1 : 0);
    return out;
}

bool CommandBars::LoadOptions(const std::vector<BYTE>& bytes) {
    Reader in{bytes};
    BYTE v[5] = {};
    if (!in.Header(kOptionsMagic) || !in.Has(5))
        return false;
    // The options are assigned only after the header and the length have passed, so a refused
    // record changes none. Any nonzero byte counts as true.
    for (auto& b : v)
        in.Get8(b);
    m_Options.showFullAfterDelay = v[0] != 0;
    m_Options.alwaysShowFullMenus = v[1] != 0;
    m_Options.showTips = v[2] != 0;
    m_Options.largeIcons = v[3] != 0;
    m_Options.animation = v[4] != 0;
    return true;
}

std::string CommandBars::ToolTipText(const BarControl& control) const {
    std::string title = control.GetTooltip().empty() ? control.GetCaption() : control.GetTooltip();
    // Access-key marks are removed before the shortcut and description are added, so an ampersand
    // in those survives. A caption "&Save" with the shortcut text "Ctrl+S" becomes "Save
    // (Ctrl+S)".
    std::erase(title, '&');
    if (m_Options.shortcutsInTips && control.GetID() != 0) {
        const std::string keys = m_Shortcuts.FindShortcutText(control.GetID());
        if (!keys.empty())
            title += " (" + keys + ")";
    }
    if (m_ToolTips.titleAndDescription && !control.GetDescription().empty())
        title += "\n" + control.GetDescription();
    return title;
}

CommandBar* CustomizeCommandsPage::GetControls(const std::string& category, bool create) {
    for (auto& [name, controls] : m_Categories)
        if (name == category)
            return controls.get();
    if (!create)
        return nullptr;
    // The bar has no owner, so controls added to it skip the creation hook and the menu loader. It
    // is held by pointer, so bars returned earlier stay valid as categories are added.
    m_Categories.emplace_back(category, std::make_unique<CommandBar>(nullptr, 0, category));
    return m_Categories.back().second.get();
}

} // namespace wk
