#include "ui/mainwindow/Automation.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/gfx/Image.h"
#include "platform/ipc/RuntimeFolder.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/MarkupView.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/core/PopupBar.h"
#include "platform/window/core/RibbonBar.h"
#include "platform/window/core/TabControl.h"
#include "platform/window/core/WindowData.h"
#include "ui/scene/SceneAdding.h"

namespace qc::ui {
namespace {

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t')
            ++j;
        if (j > i)
            words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

// A whole number in decimal or 0x hexadecimal within [lo, hi].
bool ParseNumber(const std::string& word, long long lo, long long hi, long long& out) {
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    if (errno || !end || *end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool ParseRgb(const std::string& word, COLORREF& out) {
    std::string hex = word;
    if (!hex.empty() && hex[0] == '#')
        hex.erase(0, 1);
    else if (hex.size() > 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X'))
        hex.erase(0, 2);
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long rgb = std::strtoul(hex.c_str(), nullptr, 16);
    // Written as RRGGBB; kept as the platform's 0x00BBGGRR.
    out = COLORREF(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    return true;
}

std::string RectJson(const RECT& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "]";
}

std::string Bool(bool v) {
    return v ? "true" : "false";
}

const char* Ok() {
    return "{\"ok\":true}";
}

struct Arity {
    const char* verb;
    std::size_t minArgs, maxArgs; // maxArgs SIZE_MAX: any number
};

constexpr std::size_t kAny = std::size_t(-1);

constexpr Arity kVerbs[] = {
    {"ready", 0, 0},      {"settle", 0, 0},        {"quit", 0, 0},        {"dump ui", 0, 0},
    {"dump model", 0, 0}, {"time-offset", 1, 1},   {"command", 1, 3},     {"update", 1, 3},
    {"tab", 1, 2},        {"control", 2, kAny},    {"key", 1, 6},         {"click", 3, 7},
    {"answer", 1, kAny},  {"render", 2, 2},        {"show", 1, kAny},     {"drag", 5, 10},
    {"wheel", 4, 7},      {"pane", 2, 2},          {"dump canvas", 0, 0}, {"hit", 3, 3},
    {"select", 1, kAny},  {"dump timeline", 0, 0}, {"idle-timers", 1, 1}, {"drop", 4, kAny},
    {"dump grid", 0, 0},  {"grid", 3, 3},          {"dump markup", 1, 1}, {"player", 1, 2},
    {"caching", 1, 1},
};

bool IsModifier(const std::string& word) {
    return word == "ctrl" || word == "shift" || word == "alt";
}

// The modifier keys named among a request's words (from `first` on).
std::vector<int> ModifierKeys(const std::vector<std::string>& args, std::size_t first) {
    std::vector<int> keys;
    for (std::size_t i = first; i < args.size(); ++i)
        if (IsModifier(args[i]))
            keys.push_back(args[i] == "ctrl"    ? wk::VK_CONTROL
                           : args[i] == "shift" ? wk::VK_SHIFT
                                                : wk::VK_MENU);
    return keys;
}

// The MK_* flags of held modifier keys.
WPARAM ModifierFlags(const std::vector<int>& keys) {
    WPARAM flags = 0;
    for (int k : keys)
        flags |= k == wk::VK_CONTROL ? wk::MK_CONTROL : k == wk::VK_SHIFT ? wk::MK_SHIFT : 0;
    return flags;
}

// The screen position of a client point of h.
// The window and the client point named by a request's first three words (checked when the
// request was parsed).
std::pair<HWND, POINT> WindowPoint(const std::vector<std::string>& args) {
    long long n = 0, x = 0, y = 0;
    ParseNumber(args[0], 1, UINT32_MAX, n);
    ParseNumber(args[1], -100000, 100000, x);
    ParseNumber(args[2], -100000, 100000, y);
    return {HWND(n), POINT{int(x), int(y)}};
}

POINT ToScreen(HWND h, POINT pt) {
    wk::ClientToScreen(h, &pt);
    return pt;
}

// The set-1 scan code of a virtual key (0 when not known).
UINT ScanCode(int vk) {
    static const char* const kLetters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    static const UINT kLetterScan[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                       0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                       0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    if (vk >= 'A' && vk <= 'Z')
        for (int i = 0; kLetters[i]; ++i)
            if (kLetters[i] == vk)
                return kLetterScan[i];
    if (vk >= '1' && vk <= '9')
        return UINT(0x02 + vk - '1');
    if (vk == '0')
        return 0x0B;
    if (vk >= 0x70 && vk <= 0x79) // F1 to F10
        return UINT(0x3B + vk - 0x70);
    switch (vk) {
    case 0x7A: // F11
        return 0x57;
    case 0x7B: // F12
        return 0x58;
    case 0x1B: // Escape
        return 0x01;
    case 0x08: // Backspace
        return 0x0E;
    case 0x09: // Tab
        return 0x0F;
    case 0x0D: // Enter
        return 0x1C;
    case 0x20: // Space
        return 0x39;
    case wk::VK_CONTROL:
        return 0x1D;
    case wk::VK_SHIFT:
        return 0x2A;
    case wk::VK_MENU:
        return 0x38;
    // The extended keys carry the evdev codes (X11 key code - 8).
    case 0x26: // Up
        return 103;
    case 0x25: // Left
        return 105;
    case 0x27: // Right
        return 106;
    case 0x28: // Down
        return 108;
    case 0x24: // Home
        return 102;
    case 0x23: // End
        return 107;
    case 0x21: // Page Up
        return 104;
    case 0x22: // Page Down
        return 109;
    case 0x2D: // Insert
        return 110;
    case 0x2E: // Delete
        return 111;
    default:
        return 0;
    }
}

// The window with this control id: searched in the main window first, then in every other
// top-level window, depth first, a visible one before a hidden one.
HWND FindControl(HWND main, UINT id) {
    HWND hidden = 0;
    std::function<HWND(HWND)> search = [&](HWND h) -> HWND {
        wk::WindowData* d = wk::FindWindowData(h);
        if (!d)
            return 0;
        const std::vector<HWND> children = d->children;
        for (HWND c : children) {
            wk::WindowData* cd = wk::FindWindowData(c);
            if (!cd)
                continue;
            if (cd->id == id) {
                if (IsWindowShown(c))
                    return c;
                if (!hidden)
                    hidden = c;
            }
            if (HWND found = search(c))
                return found;
        }
        return 0;
    };
    if (main)
        if (HWND found = search(main))
            return found;
    for (HWND top : wk::WindowRegistry::Get().TopLevel())
        if (top != main)
            if (HWND found = search(top))
                return found;
    return hidden;
}

// A status bar pane of this id: the bar and the pane's index.
bool FindStatusPane(HWND main, UINT id, HWND& bar, int& index) {
    std::function<bool(HWND)> search = [&](HWND h) {
        wk::WindowData* d = wk::FindWindowData(h);
        if (!d)
            return false;
        if (d->className == wk::kStatusBarClass)
            if (auto* s = wk::GetControlState<wk::StatusBarState>(h))
                for (std::size_t i = 0; i < s->panes.size(); ++i)
                    if (s->panes[i].id == id && id != 0) {
                        bar = h, index = int(i);
                        return true;
                    }
        const std::vector<HWND> children = d->children;
        for (HWND c : children)
            if (search(c))
                return true;
        return false;
    };
    return main && search(main);
}

// The markup page of a window, or of the main window's descendant with that control id:
// {"ok":true,"window":<id>,"elements":[{type, tag, text, rect, hover}, ...]}.
std::string DumpMarkup(HWND main, long long n) {
    auto viewOf = [](HWND h) { return dynamic_cast<wk::MarkupView*>(wk::Wnd::FromHandle(h)); };
    wk::MarkupView* view = wk::IsWindow(HWND(n)) ? viewOf(HWND(n)) : nullptr;
    std::function<wk::MarkupView*(HWND)> search = [&](HWND h) -> wk::MarkupView* {
        wk::WindowData* d = wk::FindWindowData(h);
        if (!d)
            return nullptr;
        if (h != main && d->id == UINT(n) && IsWindowShown(h))
            if (wk::MarkupView* v = viewOf(h))
                return v;
        const std::vector<HWND> children = d->children;
        for (HWND c : children)
            if (wk::MarkupView* v = search(c))
                return v;
        return nullptr;
    };
    if (!view && main)
        view = search(main);
    if (!view)
        return AutomationError("no markup window " + std::to_string(n));
    return "{\"ok\":true,\"window\":" + std::to_string(view->m_hWnd) +
           ",\"elements\":" + view->DumpElements() + "}";
}

std::string ControlJson(HWND h) {
    wk::WindowData* d = wk::FindWindowData(h);
    if (!d)
        return AutomationError("no window");
    RECT r{};
    wk::GetWindowRect(h, &r);
    std::string json =
        "{\"ok\":true,\"id\":" + std::to_string(h) + ",\"class\":" + JsonQuote(d->className) +
        ",\"text\":" + JsonQuote(wk::GetWindowText(h)) + ",\"visible\":" + Bool(IsWindowShown(h)) +
        ",\"enabled\":" + Bool(wk::IsWindowEnabled(h)) + ",\"rect\":" + RectJson(r);
    if (d->className == wk::kButtonClass)
        json += ",\"check\":" + std::to_string(wk::SendMessage(h, wk::BM_GETCHECK));
    else if (d->className == wk::kComboBoxClass)
        json += ",\"sel\":" + std::to_string(int(wk::SendMessage(h, wk::CB_GETCURSEL)));
    else if (d->className == wk::kListBoxClass)
        json += ",\"sel\":" + std::to_string(int(wk::SendMessage(h, wk::LB_GETCURSEL)));
    else if (d->className == wk::kTrackBarClass)
        json += ",\"pos\":" + std::to_string(int(wk::SendMessage(h, wk::TBM_GETPOS)));
    return json + "}";
}

const char* ControlKindName(int type) {
    switch (type) {
    case wk::ControlButton:
        return "button";
    case wk::ControlPopup:
        return "popup";
    case wk::ControlButtonPopup:
        return "button-popup";
    case wk::ControlSplitButtonPopup:
        return "split-button";
    case wk::ControlComboBox:
        return "combo";
    case wk::ControlEdit:
        return "edit";
    case wk::ControlLabel:
        return "label";
    case wk::ControlCheckBox:
        return "check";
    case wk::ControlGallery:
        return "gallery";
    case wk::ControlProgress:
        return "progress";
    case wk::ControlSlider:
        return "slider";
    case wk::ControlHyperlink:
        return "hyperlink";
    case wk::ControlLogo:
        return "logo";
    default:
        return "custom";
    }
}

std::string BarControlsJson(const wk::CommandBar* bar, bool withPopups);

std::string BarControlJson(const wk::BarControl& c, bool withPopup = false) {
    std::string json =
        "{\"id\":" + std::to_string(c.GetID()) +
        ",\"kind\":" + JsonQuote(ControlKindName(c.GetType())) +
        ",\"visible\":" + Bool(c.IsVisible()) + ",\"enabled\":" + Bool(c.GetEnabled()) +
        ",\"checked\":" + Bool(c.GetChecked()) + ",\"caption\":" + JsonQuote(c.GetCaption()) +
        ",\"text\":" + JsonQuote(c.GetEditText()) + ",\"style\":" + std::to_string(c.GetStyle()) +
        ",\"beginGroup\":" + Bool(c.GetBeginGroup());
    if (c.GetWidth() > 0)
        json += ",\"width\":" + std::to_string(c.GetWidth());
    if (c.GetType() == wk::ControlComboBox) {
        json += ",\"sel\":" + std::to_string(c.GetCurSel()) + ",\"items\":[";
        for (int i = 0; i < c.GetCount(); ++i)
            json += (i ? "," : "") + JsonQuote(c.GetListText(i));
        json += "]";
    }
    if (c.GetType() == wk::ControlProgress || c.GetType() == wk::ControlSlider)
        json += ",\"pos\":" + std::to_string(c.GetPos()) +
                ",\"min\":" + std::to_string(c.GetRangeMin()) +
                ",\"max\":" + std::to_string(c.GetRangeMax());
    if (const auto* gallery = dynamic_cast<const wk::Gallery*>(&c)) {
        const wk::GalleryItems* set = gallery->GetItems();
        json += ",\"selected\":" + std::to_string(gallery->GetSelectedItem()) +
                ",\"lastClicked\":" + std::to_string(gallery->GetLastClicked()) +
                ",\"set\":" + std::to_string(set ? set->GetID() : 0) + ",\"items\":[";
        for (int i = 0; set && i < set->GetItemCount(); ++i) {
            const wk::GalleryItem* item = set->GetItem(i);
            json += std::string(i ? "," : "") + "{\"id\":" + std::to_string(item->id) +
                    ",\"caption\":" + JsonQuote(item->caption) +
                    ",\"label\":" + Bool(item->IsLabel()) + "}";
        }
        json += "]";
    }
    if (withPopup && c.GetCommandBar())
        json += ",\"menu\":" + BarControlsJson(c.GetCommandBar(), true);
    return json + "}";
}

std::string BarControlsJson(const wk::CommandBar* bar, bool withPopups) {
    std::string json = "[";
    for (int i = 0; bar && i < bar->GetControlCount(); ++i)
        json += (i ? "," : "") + BarControlJson(*bar->GetControl(i), withPopups);
    return json + "]";
}

// The drop-down open now and the ones it opened: the control each drops from, its rectangle on
// the screen and its rows.
std::string DropDownJson(const wk::PopupBar* popup) {
    if (!popup || !popup->m_hWnd)
        return "null";
    RECT r{};
    popup->GetWindowRect(&r);
    std::string json =
        "{\"owner\":" + std::to_string(popup->GetOwner() ? popup->GetOwner()->GetID() : 0) +
        ",\"rect\":" + RectJson(r) + ",\"rows\":[";
    static const char* const kKinds[] = {"button", "popup", "label", "slider", "gallery", "other"};
    const auto& rows = popup->GetRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        RECT row = rows[i].rect;
        popup->ClientToScreen(&row);
        json += std::string(i ? "," : "") + "{\"id\":" + std::to_string(rows[i].control->GetID()) +
                ",\"kind\":" + JsonQuote(kKinds[int(rows[i].kind)]) +
                ",\"caption\":" + JsonQuote(rows[i].control->GetCaption()) +
                ",\"bold\":" + Bool(rows[i].control->IsDefaultItem()) +
                ",\"rect\":" + RectJson(row);
        if (const auto* gallery = dynamic_cast<const wk::Gallery*>(rows[i].control))
            json += ",\"selected\":" + std::to_string(gallery->GetSelectedItem());
        json += "}";
    }
    return json + "],\"child\":" + DropDownJson(popup->GetChild()) + "}";
}

HWND RibbonWindowOf(HWND main) {
    HWND window = 0;
    if (wk::WindowData* d = wk::FindWindowData(main))
        for (HWND c : d->children)
            if (wk::WindowData* cd = wk::FindWindowData(c);
                cd && cd->className == wk::kRibbonWindowClass)
                window = c;
    return window;
}

std::string DumpRibbon(const wk::RibbonBar& ribbon, HWND main) {
    const wk::RibbonTab* selected = ribbon.GetSelectedTab();
    // The tab row on the screen: the ribbon window's client rectangle's part.
    RECT row = ribbon.GetTabRowRect();
    const HWND window = RibbonWindowOf(main);
    if (window && row.right > row.left) {
        POINT a{row.left, row.top}, b{row.right, row.bottom};
        wk::ClientToScreen(window, &a);
        wk::ClientToScreen(window, &b);
        row = RECT{a.x, a.y, b.x, b.y};
    }
    std::string json = "{\"minimized\":" + Bool(ribbon.IsRibbonMinimized()) +
                       ",\"rtl\":" + Bool(ribbon.IsRightToLeft()) +
                       ",\"height\":" + std::to_string(ribbon.GetThickness()) +
                       ",\"selected\":" + std::to_string(selected ? selected->GetID() : 0) +
                       ",\"window\":" + std::to_string(window) +
                       ",\"tabRowRect\":" + RectJson(row) + ",\"tabs\":[";
    for (int t = 0; t < ribbon.GetTabCount(); ++t) {
        const wk::RibbonTab* tab = ribbon.GetTab(t);
        json += std::string(t ? "," : "") + "{\"id\":" + std::to_string(tab->GetID()) +
                ",\"caption\":" + JsonQuote(tab->GetCaption()) +
                ",\"visible\":" + Bool(tab->IsVisible()) +
                ",\"selected\":" + Bool(tab == selected) +
                ",\"enabled\":" + Bool(tab->GetEnabled()) +
                ",\"contextColor\":" + std::to_string(tab->GetContextColor()) +
                ",\"contextCaption\":" + JsonQuote(tab->GetContextCaption()) + ",\"groups\":[";
        for (int g = 0; g < tab->GetGroupCount(); ++g) {
            const wk::RibbonGroup* group = tab->GetGroup(g);
            json += std::string(g ? "," : "") + "{\"id\":" + std::to_string(group->GetID()) +
                    ",\"caption\":" + JsonQuote(group->GetCaption()) +
                    ",\"visible\":" + Bool(group->IsVisible()) +
                    ",\"controls\":" + BarControlsJson(group, false) + "}";
        }
        json += "]}";
    }
    json += "],\"tabRow\":" + BarControlsJson(&ribbon, false) +
            ",\"quickAccess\":" + BarControlsJson(&ribbon.GetQuickAccessControls(), false);
    const wk::BarControl* app = ribbon.GetSystemButton();
    json +=
        ",\"applicationMenu\":" +
        (app ? "{\"id\":" + std::to_string(app->GetID()) +
                   ",\"caption\":" + JsonQuote(app->GetCaption()) +
                   ",\"items\":" + BarControlsJson(app->GetCommandBar(), true) +
                   ",\"buttons\":" + BarControlsJson(&ribbon.GetSystemMenuButtons(), false) + "}"
             : std::string("null"));
    return json + ",\"dropDown\":" + DropDownJson(wk::PopupBar::GetOpen()) + "}";
}

std::string PaneJson(HWND bar, int index) {
    auto* s = wk::GetControlState<wk::StatusBarState>(bar);
    if (!s || index < 0 || index >= int(s->panes.size()))
        return AutomationError("no pane");
    const auto& p = s->panes[std::size_t(index)];
    return "{\"ok\":true,\"pane\":" + std::to_string(index) + ",\"text\":" + JsonQuote(p.text) +
           ",\"checked\":" + std::to_string(p.checked) + ",\"pos\":" + std::to_string(p.pos) +
           ",\"visible\":" + Bool(p.visible) + "}";
}

std::string RunBarControl(IAutomationHost& host, HWND main, wk::BarControl* c,
                          const AutomationRequest& request) {
    const std::string& action = request.args[1];
    std::string reply = Ok();
    if (action == "get") {
        return "{\"ok\":true,\"control\":" + BarControlJson(*c) + "}";
    } else if (action == "execute") {
        if (!c->GetEnabled() || !c->IsVisible())
            return AutomationError("the control is disabled or hidden");
        // A control that only drops down a drawn drop-down opens it, as a click on it would.
        const int type = c->GetType();
        if ((type == wk::ControlPopup || type == wk::ControlButtonPopup ||
             type == wk::ControlGallery) &&
            c->GetCommandBar() && wk::PopupBar::NeedsDrawnPopup(*c->GetCommandBar())) {
            auto* ribbon =
                dynamic_cast<wk::RibbonWindow*>(wk::Wnd::FromHandle(RibbonWindowOf(main)));
            if (!ribbon || !ribbon->ShowDropDown(c))
                return AutomationError("the drop-down could not be shown");
            return "{\"ok\":true,\"dropDown\":" + DropDownJson(wk::PopupBar::GetOpen()) + "}";
        }
        if (type == wk::ControlCheckBox)
            c->SetChecked(!c->GetChecked());
        wk::ExecuteControl(main, c);
    } else if (action == "set-text") {
        c->SetEditText(request.args.size() > 2 ? request.args[2] : std::string());
        wk::ExecuteControl(main, c);
    } else if (wk::Gallery* gallery = wk::AsGallery(c); gallery && action == "select") {
        long long index = 0;
        if (request.args.size() != 3 || !ParseNumber(request.args[2], -1, INT32_MAX, index) ||
            !gallery->SetSelectedItem(int(index)))
            return AutomationError("select needs an index of an item of the gallery");
        if (const wk::GalleryItem* item = gallery->GetItems()->GetItem(int(index)))
            gallery->SetLastClicked(item->id);
        wk::ExecuteControl(main, c);
    } else if (action == "select") {
        long long index = 0;
        if (request.args.size() != 3 || !ParseNumber(request.args[2], -1, INT32_MAX, index) ||
            !c->SetCurSel(int(index)))
            return AutomationError("select needs an index of the list");
        c->SetEditText(c->GetListText(int(index)));
        wk::ExecuteControl(main, c);
    } else if (action == "set-pos") {
        long long pos = 0;
        if (request.args.size() != 3 || !ParseNumber(request.args[2], INT32_MIN, INT32_MAX, pos))
            return AutomationError("set-pos needs a position");
        c->SetPos(int(pos));
        wk::ExecuteControl(main, c);
    } else {
        return AutomationError("unknown control action \"" + action + "\"");
    }
    host.RefreshCommandBars();
    return reply;
}

std::string RunControl(IAutomationHost& host, HWND main, const AutomationRequest& request) {
    long long id = 0;
    ParseNumber(request.args[0], 0, 0xFFFF, id);
    const std::string& action = request.args[1];
    // A control of the open drop-down (or of one it opened) comes first; it runs for the window
    // the drop-down belongs to, and an item other than a slider closes the drop-down as a click
    // does.
    for (wk::PopupBar* open = wk::PopupBar::GetOpen(); open && id != 0; open = open->GetChild())
        if (wk::BarControl* c = open->GetBar().FindControl(UINT(id))) {
            const HWND notify = open->GetNotifyWindow();
            if (action == "execute" && c->GetType() != wk::ControlSlider) {
                if (!c->GetEnabled() || !c->IsVisible())
                    return AutomationError("the control is disabled or hidden");
                wk::PopupBar::CloseAll();
                wk::ExecuteControl(notify, c);
                host.RefreshCommandBars();
                return Ok();
            }
            return RunBarControl(host, notify, c, request);
        }
    const HWND h = FindControl(main, UINT(id));
    wk::CommandBars* bars = host.GetAutomationCommandBars();
    if (!h && bars && id != 0)
        if (wk::BarControl* c = bars->FindControl(UINT(id)))
            return RunBarControl(host, main, c, request);
    if (!h) {
        HWND bar = 0;
        int pane = -1;
        if (!FindStatusPane(main, UINT(id), bar, pane))
            return AutomationError("no control " + request.args[0]);
        if (action == "get")
            return PaneJson(bar, pane);
        if (action == "execute") {
            wk::user::StatusPaneClick(bar, pane);
            return Ok();
        }
        if (action == "set-pos") {
            long long pos = 0;
            if (request.args.size() != 3 ||
                !ParseNumber(request.args[2], INT32_MIN, INT32_MAX, pos))
                return AutomationError("set-pos needs a position");
            wk::user::StatusSliderScroll(bar, pane, wk::TB_THUMBPOSITION, int(pos));
            return Ok();
        }
        return AutomationError("a status pane takes get, execute or set-pos");
    }
    wk::WindowData* d = wk::FindWindowData(h);
    if (action == "get")
        return ControlJson(h);
    if (action == "set-text") {
        // A drawn frame that hosts a native edit under its own id is typed into through the edit.
        HWND target = h;
        if (d->className != wk::kEditClass)
            for (HWND c : d->children)
                if (wk::WindowData* cd = wk::FindWindowData(c);
                    cd && cd->id == d->id && cd->className == wk::kEditClass)
                    target = c;
        wk::user::TypeText(target, request.args.size() > 2 ? request.args[2] : std::string());
        return Ok();
    }
    if (action == "select") {
        long long index = 0;
        if (request.args.size() != 3 || !ParseNumber(request.args[2], -1, INT32_MAX, index))
            return AutomationError("select needs an index");
        if (auto* tree = wk::GetControlState<wk::TreeState>(h)) {
            // A tree's items count in the order they are listed: each item, then its children.
            std::vector<wk::HTREEITEM> order;
            std::function<void(const std::vector<wk::HTREEITEM>&)> walk =
                [&](const std::vector<wk::HTREEITEM>& items) {
                    for (wk::HTREEITEM item : items) {
                        order.push_back(item);
                        if (auto it = tree->nodes.find(item); it != tree->nodes.end())
                            walk(it->second.children);
                    }
                };
            walk(tree->roots);
            if (index < 0 || index >= (long long)order.size())
                return AutomationError("select needs an index of an item of the tree");
            wk::user::SelectTreeItem(h, order[std::size_t(index)]);
            return Ok();
        }
        wk::user::Select(h, int(index));
        return Ok();
    }
    if (action == "set-pos") {
        long long pos = 0;
        if (request.args.size() != 3 || !ParseNumber(request.args[2], INT32_MIN, INT32_MAX, pos))
            return AutomationError("set-pos needs a position");
        wk::user::Scroll(h, wk::TB_THUMBPOSITION, int(pos));
        return Ok();
    }
    if (action == "execute") {
        if (d && d->className == wk::kButtonClass)
            wk::user::Click(h);
        else
            wk::PostMessage(wk::NotifyTargetOf(h), wk::WM_COMMAND,
                            wk::MAKEWPARAM(int(d ? d->id : 0), 0), LPARAM(h));
        return Ok();
    }
    return AutomationError("unknown control action \"" + action + "\"");
}

std::string RunAnswer(const AutomationRequest& request) {
    const std::string& kind = request.args[0];
    auto& answers = wk::ModalAnswers::Get();
    long long n = 0;
    if (kind == "task") {
        // answer task <button> [check|nocheck] [text]: the text goes into the dialog's input box.
        if (request.args.size() < 2 || request.args.size() > 4 ||
            !ParseNumber(request.args[1], 0, INT32_MAX, n))
            return AutomationError("answer task <button> [check|nocheck] [text]");
        wk::ModalAnswers::Task task{INT_PTR(n), false, std::nullopt};
        std::size_t next = 2;
        if (next < request.args.size() &&
            (request.args[next] == "check" || request.args[next] == "nocheck")) {
            task.check = request.args[next] == "check";
            ++next;
        }
        if (next < request.args.size())
            task.text = request.args[next++];
        if (next != request.args.size())
            return AutomationError("answer task <button> [check|nocheck] [text]");
        answers.QueueTask(std::move(task));
        return Ok();
    }
    if (kind == "file") {
        // Leading options set the file type and the dialog's first check box and choice list.
        wk::ModalAnswers::File file;
        size_t i = 1;
        for (; i + 1 < request.args.size(); i += 2) {
            const std::string& opt = request.args[i];
            if (opt != "--type" && opt != "--check" && opt != "--choice")
                break;
            if (!ParseNumber(request.args[i + 1], 0, INT32_MAX, n))
                return AutomationError(
                    "answer file [--type <n>] [--check 0|1] [--choice <n>] <path>...");
            if (opt == "--type")
                file.filterIndex = int(n);
            else if (opt == "--check")
                file.check = n != 0;
            else
                file.choice = int(n);
        }
        file.paths.assign(request.args.begin() + std::ptrdiff_t(i), request.args.end());
        answers.QueueFileAnswer(std::move(file));
        return Ok();
    }
    if (kind == "modal") {
        if (request.args.size() < 3 || !ParseNumber(request.args[2], INT32_MIN, INT32_MAX, n))
            return AutomationError("answer modal <class> <result> [json]");
        std::string json;
        for (std::size_t i = 3; i < request.args.size(); ++i)
            json += (i > 3 ? " " : "") + request.args[i];
        answers.QueueModal(request.args[1], INT_PTR(n), json);
        return Ok();
    }
    if (kind == "menu") {
        if (request.args.size() != 2 || !ParseNumber(request.args[1], 0, 0xFFFF, n))
            return AutomationError("answer menu <id>");
        answers.QueueMenu(UINT(n));
        return Ok();
    }
    if (kind == "color") {
        COLORREF color = 0;
        if (request.args.size() != 2 || !ParseRgb(request.args[1], color))
            return AutomationError("answer color <rrggbb>");
        answers.QueueColor(color);
        return Ok();
    }
    return AutomationError("unknown answer \"" + kind + "\"");
}

} // namespace

std::string JsonQuote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string AutomationError(const std::string& message) {
    return "{\"ok\":false,\"error\":" + JsonQuote(message) + "}";
}

bool ParseAutomationRequest(const std::string& line, AutomationRequest& out, std::string& error) {
    out = AutomationRequest{};
    std::string text = line;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (!text::IsValidUtf8(text)) {
        error = "the request is not UTF-8";
        return false;
    }
    std::vector<std::string> words = SplitWords(text);
    if (words.empty()) {
        error = "empty request";
        return false;
    }
    std::string verb = words[0];
    std::size_t first = 1;
    if (verb == "dump") {
        if (words.size() < 2 ||
            (words[1] != "ui" && words[1] != "model" && words[1] != "canvas" &&
             words[1] != "timeline" && words[1] != "grid" && words[1] != "markup")) {
            error = "dump ui, dump model, dump canvas, dump timeline, dump grid or dump markup";
            return false;
        }
        verb += " " + words[1];
        first = 2;
    }
    const Arity* arity = nullptr;
    for (const Arity& a : kVerbs)
        if (verb == a.verb)
            arity = &a;
    if (!arity) {
        error = "unknown request \"" + words[0] + "\"";
        return false;
    }
    std::vector<std::string> args(words.begin() + std::ptrdiff_t(first), words.end());
    // set-text keeps its text as written (spaces included).
    if (verb == "control" && args.size() >= 2 && args[1] == "set-text") {
        const std::size_t at = text.find("set-text");
        std::string rest = text.substr(at + 8);
        if (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        args.resize(2);
        args.push_back(rest);
    }
    // answer task <button> [check|nocheck] <text>: the text is kept as written (spaces included),
    // one pair of surrounding double quotes taken off.
    if (verb == "answer" && args.size() >= 3 && args[0] == "task") {
        const std::size_t keep = args[2] == "check" || args[2] == "nocheck" ? 3 : 2;
        if (args.size() > keep) {
            std::size_t at = 0;
            for (std::size_t w = 0; w < keep + first; ++w) {
                at = text.find_first_not_of(" \t", at);
                at = text.find_first_of(" \t", at);
            }
            std::string rest = text.substr(text.find_first_not_of(" \t", at));
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
                rest = rest.substr(1, rest.size() - 2);
            args.resize(keep);
            args.push_back(rest);
        }
    }
    // grid set|button <caption path> <text>: the path may be quoted (it holds spaces), the text is
    // kept as written ("" stands for an empty text).
    if (verb == "grid") {
        std::size_t at = text.find("grid") + 4;
        at = text.find_first_not_of(" \t", at);
        const std::size_t subEnd = at == std::string::npos ? at : text.find_first_of(" \t", at);
        args.clear();
        if (at != std::string::npos && subEnd != std::string::npos) {
            args.push_back(text.substr(at, subEnd - at));
            std::size_t p = text.find_first_not_of(" \t", subEnd);
            std::size_t end = std::string::npos;
            if (p != std::string::npos && text[p] == '"') {
                end = text.find('"', p + 1);
                if (end != std::string::npos) {
                    args.push_back(text.substr(p + 1, end - p - 1));
                    ++end;
                }
            } else if (p != std::string::npos) {
                end = text.find_first_of(" \t", p);
                if (end != std::string::npos)
                    args.push_back(text.substr(p, end - p));
            }
            if (end != std::string::npos && end < text.size()) {
                const std::size_t from = text.find_first_not_of(" \t", end);
                if (from != std::string::npos && from > end)
                    args.push_back(text.substr(from));
            }
        }
        if (args.size() != 3 || args[1].empty() || (args[0] != "set" && args[0] != "button"))
            return (error = "grid set|button <caption path> <text>"), false;
        if (args[2] == "\"\"")
            args[2].clear();
        long long id = 0;
        if (args[0] == "button" && !ParseNumber(args[2], 0, INT32_MAX, id))
            return (error = "bad button id \"" + args[2] + "\""), false;
    }
    // A popup's caption and text are kept as written (spaces included).
    if (verb == "show" && args.size() >= 5 && args[0] == "popup") {
        std::size_t at = text.find("popup") + 5;
        for (int word = 0; word < 3; ++word) {
            at = text.find_first_not_of(" \t", at);
            at = text.find_first_of(" \t", at);
        }
        args.resize(4);
        args.push_back(text.substr(text.find_first_not_of(" \t", at)));
    }
    if (args.size() < arity->minArgs || (arity->maxArgs != kAny && args.size() > arity->maxArgs)) {
        error = "wrong number of arguments for \"" + verb + "\"";
        return false;
    }
    long long n = 0;
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    if ((verb == "command" || verb == "update" || verb == "tab") &&
        !ParseNumber(args[0], 1, 0xFFFF, n))
        return fail("bad command id \"" + args[0] + "\"");
    // "command <id> to <window>", "update <id> to <window>": that window instead of the main one.
    if ((verb == "command" || verb == "update") && args.size() > 1 &&
        (args.size() != 3 || args[1] != "to" || !ParseNumber(args[2], 1, UINT32_MAX, n)))
        return fail("expected \"to <window>\" after the command id");
    if (verb == "control") {
        if (!ParseNumber(args[0], 1, 0xFFFF, n))
            return fail("bad control id \"" + args[0] + "\"");
        static const char* const kActions[] = {"get", "set-text", "select", "set-pos", "execute"};
        bool known = false;
        for (const char* a : kActions)
            known = known || args[1] == a;
        if (!known)
            return fail("unknown control action \"" + args[1] + "\"");
    }
    if (verb == "key") {
        if (!ParseNumber(args[0], 1, 254, n))
            return fail("bad virtual key \"" + args[0] + "\"");
        for (std::size_t i = 1; i < args.size(); ++i) {
            // "to <window>": that window takes the focus first.
            if (args[i] == "to") {
                if (i + 1 >= args.size() || !ParseNumber(args[i + 1], 1, UINT32_MAX, n))
                    return fail("bad window id after \"to\"");
                ++i;
                continue;
            }
            if (args[i] != "ctrl" && args[i] != "shift" && args[i] != "alt")
                return fail("unknown modifier \"" + args[i] + "\"");
        }
    }
    if (verb == "click") {
        if (!ParseNumber(args[0], 1, UINT32_MAX, n))
            return fail("bad window id \"" + args[0] + "\"");
        if (!ParseNumber(args[1], -100000, 100000, n) || !ParseNumber(args[2], -100000, 100000, n))
            return fail("bad point");
        for (std::size_t i = 3; i < args.size(); ++i) {
            const bool button =
                i == 3 && (args[i] == "left" || args[i] == "right" || args[i] == "double");
            if (!button && !IsModifier(args[i]))
                return fail("unknown button \"" + args[i] + "\"");
        }
    }
    if (verb == "drag" || verb == "wheel") {
        if (!ParseNumber(args[0], 1, UINT32_MAX, n))
            return fail("bad window id \"" + args[0] + "\"");
        const std::size_t numbers = verb == "drag" ? 5 : 4;
        for (std::size_t i = 1; i < numbers; ++i)
            if (!ParseNumber(args[i], -100000, 100000, n))
                return fail(verb == "drag" ? "bad point" : "bad point or delta");
        for (std::size_t i = numbers; i < args.size(); ++i) {
            if (verb == "drag" && args[i] == "steps") {
                if (i + 1 >= args.size() || !ParseNumber(args[i + 1], 1, 1000, n))
                    return fail("steps needs a count of 1 to 1000");
                ++i;
            } else if (!IsModifier(args[i])) {
                return fail("unknown modifier \"" + args[i] + "\"");
            }
        }
    }
    if (verb == "tab" && args.size() == 2 && !ParseNumber(args[1], 0, 1000, n))
        return fail("bad tab index \"" + args[1] + "\"");
    if (verb == "idle-timers" && !ParseNumber(args[0], 1, UINT32_MAX, n))
        return fail("bad window id \"" + args[0] + "\"");
    if (verb == "hit" || verb == "drop") {
        if (!ParseNumber(args[0], 1, UINT32_MAX, n))
            return fail("bad window id \"" + args[0] + "\"");
        if (!ParseNumber(args[1], -100000, 100000, n) || !ParseNumber(args[2], -100000, 100000, n))
            return fail("bad point");
    }
    if (verb == "select")
        for (const std::string& id : args)
            if (!ParseNumber(id, 0, INT32_MAX, n))
                return fail("bad object id \"" + id + "\"");
    if (verb == "dump markup" && !ParseNumber(args[0], 1, UINT32_MAX, n))
        return fail("bad window id");
    if (verb == "render" && !ParseNumber(args[0], 1, UINT32_MAX, n))
        return fail("bad window id \"" + args[0] + "\"");
    if (verb == "time-offset") {
        char* end = nullptr;
        errno = 0;
        std::strtod(args[0].c_str(), &end);
        if (errno || !end || *end)
            return fail("bad time offset \"" + args[0] + "\"");
    }
    if (verb == "player") {
        const bool wait = args[0] == "wait";
        if ((args[0] != "state" && args[0] != "pause" && !wait) || (args.size() == 2) != wait) {
            error = "player state, player wait <ms> or player pause";
            return false;
        }
        if (wait && !ParseNumber(args[1], 0, 86400000, n))
            return fail("bad time");
    }
    if (verb == "answer") {
        static const char* const kKinds[] = {"task", "file", "modal", "menu", "color"};
        bool known = false;
        for (const char* k : kKinds)
            known = known || args[0] == k;
        if (!known)
            return fail("unknown answer \"" + args[0] + "\"");
    }
    out.verb = verb;
    out.args = std::move(args);
    return true;
}

bool IsWindowShown(HWND h) {
    wk::WindowData* d = wk::FindWindowData(h);
    for (; d; d = wk::FindWindowData(d->parent))
        if (!(d->style & wk::WS_VISIBLE))
            return false;
    return wk::FindWindowData(h) != nullptr;
}

std::string DumpWindowTree(HWND h) {
    wk::WindowData* d = wk::FindWindowData(h);
    if (!d)
        return "null";
    RECT r{};
    wk::GetWindowRect(h, &r);
    std::string json = "{\"id\":" + std::to_string(h) + ",\"class\":" + JsonQuote(d->className) +
                       ",\"ctrl\":" + std::to_string(d->id) + ",\"text\":" + JsonQuote(d->text) +
                       ",\"visible\":" + Bool(IsWindowShown(h)) +
                       ",\"enabled\":" + Bool(!(d->style & wk::WS_DISABLED)) +
                       ",\"rect\":" + RectJson(r);
    // The window's own scroll bars, where it shows any.
    if (d->style & (wk::WS_HSCROLL | wk::WS_VSCROLL))
        json += ",\"hscroll\":" + Bool(d->style & wk::WS_HSCROLL) +
                ",\"vscroll\":" + Bool(d->style & wk::WS_VSCROLL);
    const std::vector<HWND> children = d->children;
    if (!children.empty()) {
        json += ",\"children\":[";
        bool first = true;
        for (HWND c : children) {
            if (!wk::FindWindowData(c))
                continue;
            json += (first ? "" : ",") + DumpWindowTree(c);
            first = false;
        }
        json += "]";
    }
    return json + "}";
}

void RunAutomationRequest(const AutomationRequest& request, IAutomationHost& host,
                          std::function<void(std::string)> done) {
    wk::App* app = wk::App::Get();
    wk::Wnd* mainWnd = host.GetAutomationWindow();
    const HWND main = mainWnd && mainWnd->IsWindow() ? mainWnd->m_hWnd : 0;
    auto replyWhenIdle = [app, done](std::string reply) {
        if (app)
            app->CallWhenIdle([done, reply] { done(reply); });
        else
            done(reply);
    };
    const std::string& verb = request.verb;
    const auto& args = request.args;
    long long n = 0;
    if (verb == "ready" || verb == "settle")
        return replyWhenIdle(std::string("{\"ok\":true,\"ready\":") + Bool(main != 0) + "}");
    if (verb == "quit") {
        host.RequestQuit();
        return replyWhenIdle(Ok());
    }
    if (verb == "time-offset") {
        host.SetTimeOffset(std::strtod(args[0].c_str(), nullptr));
        return replyWhenIdle(Ok());
    }
    if (verb == "dump model") {
        const std::string model = host.DumpModel();
        return replyWhenIdle(model.size() > 2 ? "{\"ok\":true," + model.substr(1)
                                              : std::string(Ok()));
    }
    if (verb == "answer")
        return replyWhenIdle(RunAnswer(request));
    if (verb == "show")
        return replyWhenIdle(host.Show(args));
    if (verb == "pane")
        return replyWhenIdle(host.PaneRequest(args));
    if (verb == "dump timeline" || verb == "idle-timers") {
        // Answered once the requests before it have been handled.
        if (!app)
            return host.TimelineRequest(verb, args, done);
        app->CallWhenIdle([&host, verb, args, done] { host.TimelineRequest(verb, args, done); });
        return;
    }
    if (verb == "tab" && args.size() == 2) {
        // A tab control's item, selected as a click would (its owner hears the change).
        ParseNumber(args[0], 1, 0xFFFF, n);
        const HWND h = FindControl(main, UINT(n));
        auto* tabs = dynamic_cast<wk::TabControl*>(wk::Wnd::FromHandle(h));
        if (!tabs)
            return replyWhenIdle(AutomationError("no tab control " + args[0]));
        long long index = 0;
        ParseNumber(args[1], 0, 1000, index);
        if (index >= tabs->GetItemCount())
            return replyWhenIdle(AutomationError("no tab " + args[1]));
        tabs->ClickItem(int(index));
        return replyWhenIdle(tabs->GetCurSel() == int(index) ? Ok()
                                                             : AutomationError("tab refused"));
    }
    if (verb == "player") {
        // Answered once the requests before it have been handled.
        if (!app)
            return host.PlayerRequest(args, done);
        app->CallWhenIdle([&host, args, done] { host.PlayerRequest(args, done); });
        return;
    }
    if (verb == "caching") {
        // "caching idle": answered once the caching threads have nothing queued or running.
        if (args[0] != "idle")
            return replyWhenIdle(AutomationError("unknown caching request " + args[0]));
        if (!app)
            return host.CachingIdleRequest(done);
        app->CallWhenIdle([&host, done] { host.CachingIdleRequest(done); });
        return;
    }
    if (verb == "dump grid" || verb == "grid") {
        if (!app)
            return done(host.GridRequest(verb, args));
        app->CallWhenIdle([&host, verb, args, done] { done(host.GridRequest(verb, args)); });
        return;
    }
    if (verb == "dump canvas" || verb == "hit" || verb == "select") {
        // Answered once the requests before it have been handled.
        if (!app)
            return done(host.CanvasRequest(verb, args));
        app->CallWhenIdle([&host, verb, args, done] { done(host.CanvasRequest(verb, args)); });
        return;
    }
    if (!main)
        return replyWhenIdle(AutomationError("no main window"));
    if (verb == "dump markup") {
        ParseNumber(args[0], 1, UINT32_MAX, n);
        app->CallWhenIdle([main, n, done] { done(DumpMarkup(main, n)); });
        return;
    }
    if (verb == "dump ui") {
        // Computed when idle, so that it shows what the requests before it did.
        app->CallWhenIdle([&host, main, done] {
            if (!wk::IsWindow(main))
                return done(AutomationError("no main window"));
            std::string json = "{\"ok\":true,\"title\":" + JsonQuote(wk::GetWindowText(main));
            RECT r{};
            wk::GetWindowRect(main, &r);
            json += ",\"rect\":" + RectJson(r);
            const std::string members = host.DumpUiMembers();
            if (!members.empty())
                json += "," + members;
            if (wk::CommandBars* bars = host.GetAutomationCommandBars())
                if (wk::RibbonBar* ribbon = bars->GetRibbonBar())
                    json += ",\"ribbon\":" + DumpRibbon(*ribbon, main);
            json += ",\"windows\":[";
            bool first = true;
            for (HWND top : wk::WindowRegistry::Get().TopLevel()) {
                json += (first ? "" : ",") + DumpWindowTree(top);
                first = false;
            }
            done(json + "]}");
        });
        return;
    }
    // The window a command or update goes to: the main window unless "to <window>" names one.
    auto commandTarget = [&]() -> HWND {
        long long w = 0;
        if (args.size() == 3 && ParseNumber(args[2], 1, UINT32_MAX, w))
            return HWND(w);
        return main;
    };
    if (verb == "command") {
        ParseNumber(args[0], 1, 0xFFFF, n);
        const HWND to = commandTarget();
        if (!wk::IsWindow(to))
            return replyWhenIdle(AutomationError("no window " + args[2]));
        wk::PostMessage(to, wk::WM_COMMAND, wk::MAKEWPARAM(int(n), 0), 0);
        return replyWhenIdle(Ok());
    }
    if (verb == "update") {
        ParseNumber(args[0], 1, 0xFFFF, n);
        const HWND to = commandTarget();
        wk::Wnd* target = to == main ? mainWnd : wk::Wnd::FromHandle(to);
        if (!target || !wk::IsWindow(to))
            return replyWhenIdle(AutomationError("no window " + args[2]));
        wk::CmdUIState ui;
        ui.m_nID = UINT(n);
        const BOOL handled = ui.DoUpdate(target, FALSE);
        return replyWhenIdle(
            "{\"ok\":true,\"handled\":" + Bool(handled) + ",\"enabled\":" + Bool(ui.enabled) +
            ",\"checked\":" + std::to_string(ui.checked) + ",\"visible\":" + Bool(ui.visible) +
            ",\"text\":" + JsonQuote(ui.textSet ? ui.text : std::string()) + "}");
    }
    if (verb == "tab") {
        ParseNumber(args[0], 1, 0xFFFF, n);
        return replyWhenIdle(host.SelectTab(UINT(n)) ? Ok() : AutomationError("no tab " + args[0]));
    }
    if (verb == "control")
        return replyWhenIdle(RunControl(host, main, request));
    if (verb == "key") {
        ParseNumber(args[0], 1, 254, n);
        const int vk = int(n);
        std::vector<int> modifiers;
        HWND to = 0;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "to") {
                long long w = 0;
                ParseNumber(args[++i], 1, UINT32_MAX, w);
                to = HWND(w);
                continue;
            }
            modifiers.push_back(args[i] == "ctrl"    ? wk::VK_CONTROL
                                : args[i] == "shift" ? wk::VK_SHIFT
                                                     : wk::VK_MENU);
        }
        if (to) {
            if (!wk::IsWindow(to))
                return replyWhenIdle(AutomationError("no window " + std::to_string(to)));
            if (wk::Wnd* w = wk::Wnd::FromHandle(to))
                w->SetFocus();
        }
        HWND target = to ? to : app ? app->GetFocus() : 0;
        if (!target || !wk::IsWindow(target))
            target = main;
        for (int m : modifiers)
            app->SetKeyDown(m, true);
        const LPARAM scan = LPARAM(ScanCode(vk)) << 16;
        const bool alt =
            std::find(modifiers.begin(), modifiers.end(), wk::VK_MENU) != modifiers.end();
        wk::MSG m;
        m.hwnd = target, m.wParam = WPARAM(vk), m.pt = app->m_CursorPos;
        m.message = alt ? wk::WM_SYSKEYDOWN : wk::WM_KEYDOWN, m.lParam = 1 | scan;
        app->SetKeyDown(vk, true);
        app->PostInput(m);
        m.message = alt ? wk::WM_SYSKEYDOWN + 1 : wk::WM_KEYUP;
        m.lParam = LPARAM(1 | scan | LPARAM(0xC0000000u));
        app->PostInput(m);
        // The keys are let go once both messages have been handled.
        app->CallWhenIdle([app, vk, modifiers, done] {
            app->SetKeyDown(vk, false);
            for (int mod : modifiers)
                app->SetKeyDown(mod, false);
            done(Ok());
        });
        return;
    }
    if (verb == "click") {
        const auto [h, at] = WindowPoint(args);
        if (!wk::IsWindow(h))
            return replyWhenIdle(AutomationError("no window " + args[0]));
        const long long x = at.x, y = at.y;
        const std::string button = args.size() >= 4 && !IsModifier(args[3]) ? args[3] : "left";
        const bool right = button == "right";
        const std::vector<int> modifiers = ModifierKeys(args, 3);
        const WPARAM held = ModifierFlags(modifiers);
        for (int k : modifiers)
            app->SetKeyDown(k, true);
        const POINT screen = ToScreen(h, POINT{int(x), int(y)});
        app->m_CursorPos = screen;
        wk::MSG m;
        m.hwnd = h, m.lParam = wk::MAKELPARAM(int(x), int(y)), m.pt = screen;
        m.message = wk::WM_MOUSEMOVE, m.wParam = held;
        app->PostInput(m);
        const WPARAM flag = right ? wk::MK_RBUTTON : wk::MK_LBUTTON;
        const UINT down = right ? wk::WM_RBUTTONDOWN : wk::WM_LBUTTONDOWN;
        const int presses = button == "double" ? 2 : 1;
        for (int i = 0; i < presses; ++i) {
            m.message = i == 1 ? wk::WM_LBUTTONDBLCLK : down, m.wParam = flag | held;
            app->PostInput(m);
            m.message = down + 1, m.wParam = held;
            app->PostInput(m);
        }
        app->CallWhenIdle([app, modifiers, done] {
            for (int k : modifiers)
                app->SetKeyDown(k, false);
            done(Ok());
        });
        return;
    }
    if (verb == "drop") {
        // A file drop as the backend delivers one: only local files are taken.
        const auto [h, at] = WindowPoint(args);
        if (!wk::IsWindow(h))
            return replyWhenIdle(AutomationError("no window " + args[0]));
        const std::vector<std::string> paths =
            DropPathsFromItems(std::vector<std::string>(args.begin() + 3, args.end()));
        if (paths.empty())
            return replyWhenIdle(AutomationError("no files to drop"));
        wk::DataObject data;
        data.SetBytes(wk::CF_HDROP, wk::BuildDropFiles(paths));
        const DWORD effect = wk::DeliverDrop(h, data, 0, ToScreen(h, at));
        return replyWhenIdle("{\"ok\":true,\"effect\":" + std::to_string(effect) +
                             ",\"files\":" + std::to_string(paths.size()) + "}");
    }
    if (verb == "drag" || verb == "wheel") {
        ParseNumber(args[0], 1, UINT32_MAX, n);
        const HWND h = HWND(n);
        if (!wk::IsWindow(h))
            return replyWhenIdle(AutomationError("no window " + args[0]));
        long long v[4] = {};
        const std::size_t numbers = verb == "drag" ? 4 : 3;
        for (std::size_t i = 0; i < numbers; ++i)
            ParseNumber(args[i + 1], -100000, 100000, v[i]);
        long long steps = 4;
        for (std::size_t i = numbers + 1; i + 1 < args.size(); ++i)
            if (args[i] == "steps")
                ParseNumber(args[i + 1], 1, 1000, steps);
        const std::vector<int> modifiers = ModifierKeys(args, numbers + 1);
        const WPARAM held = ModifierFlags(modifiers);
        for (int k : modifiers)
            app->SetKeyDown(k, true);
        const auto release = [app, modifiers, done] {
            for (int k : modifiers)
                app->SetKeyDown(k, false);
            done(Ok());
        };
        if (verb == "wheel") {
            const POINT screen = ToScreen(h, POINT{int(v[0]), int(v[1])});
            app->m_CursorPos = screen;
            wk::MSG m;
            m.hwnd = h, m.pt = screen, m.message = wk::WM_MOUSEWHEEL;
            m.wParam = wk::MAKEWPARAM(int(held), int(v[2]));
            m.lParam = wk::MAKELPARAM(int(screen.x), int(screen.y));
            app->PostInput(m);
            app->CallWhenIdle(release);
            return;
        }
        // Press, the moves and the release; each after the previous one has been handled, to the
        // window that holds the capture then (the pressed one when none does).
        const POINT from{int(v[0]), int(v[1])}, to{int(v[2]), int(v[3])};
        const POINT pressScreen = ToScreen(h, from);
        app->m_CursorPos = pressScreen;
        wk::MSG m;
        m.hwnd = h, m.pt = pressScreen, m.lParam = wk::MAKELPARAM(int(from.x), int(from.y));
        m.message = wk::WM_MOUSEMOVE, m.wParam = held;
        app->PostInput(m);
        m.message = wk::WM_LBUTTONDOWN, m.wParam = wk::MK_LBUTTON | held;
        app->SetKeyDown(wk::VK_LBUTTON, true);
        app->PostInput(m);
        auto step = std::make_shared<std::function<void(int)>>();
        *step = [app, h, from, to, steps, held, step, release](int i) {
            const int count = int(steps), at = std::min(i, count);
            const POINT client{from.x + (to.x - from.x) * at / count,
                               from.y + (to.y - from.y) * at / count};
            const POINT screen = ToScreen(h, client);
            const HWND capture = wk::GetCapture();
            const HWND target = capture && wk::IsWindow(capture) ? capture : h;
            POINT local = screen;
            wk::ScreenToClient(target, &local);
            app->m_CursorPos = screen;
            wk::MSG mm;
            mm.hwnd = target, mm.pt = screen,
            mm.lParam = wk::MAKELPARAM(int(local.x), int(local.y));
            const bool last = i > count;
            if (last) {
                app->SetKeyDown(wk::VK_LBUTTON, false);
                mm.message = wk::WM_LBUTTONUP, mm.wParam = held;
            } else {
                mm.message = wk::WM_MOUSEMOVE, mm.wParam = wk::MK_LBUTTON | held;
            }
            app->PostInput(mm);
            if (last) {
                app->CallWhenIdle([release, step] {
                    release();
                    *step = nullptr; // breaks the cycle
                });
                return;
            }
            app->CallWhenIdle([step, i] { (*step)(i + 1); });
        };
        app->CallWhenIdle([step] { (*step)(1); });
        return;
    }
    if (verb == "render") {
        ParseNumber(args[0], 1, UINT32_MAX, n);
        const HWND h = HWND(n);
        if (!wk::IsWindow(h))
            return replyWhenIdle(AutomationError("no window " + args[0]));
        const std::string path = args[1];
        // Drawn once everything before it has been painted.
        app->CallWhenIdle([app, h, path, done] {
            gfx::Image image;
            if (!wk::IsWindow(h))
                return done(AutomationError("no window"));
            if (!app->GetBackend() || !app->GetBackend()->CaptureWindow(h, image))
                return done(AutomationError("the window cannot be read"));
            if (!image.SavePng(path))
                return done(AutomationError("cannot write " + path));
            done("{\"ok\":true,\"width\":" + std::to_string(image.Width()) +
                 ",\"height\":" + std::to_string(image.Height()) + "}");
        });
        return;
    }
    replyWhenIdle(AutomationError("unknown request"));
}

// ---- the channel ----

CAutomationChannel::~CAutomationChannel() {
    Stop();
}

std::string CAutomationChannel::DefaultSocketPath() {
    std::string why;
    const auto folder = ipc::GetRuntimeFolder(&why);
    if (!folder) {
        QC_LOG_ERROR("no runtime folder for the automation channel: %s", why.c_str());
        return {};
    }
    return *folder + "automation.sock";
}

bool CAutomationChannel::Start(const std::string& socketPath, HWND target, IAutomationHost* host) {
    Stop();
    m_Target = target;
    m_Host = host;
    if (socketPath.empty() || !m_Server.Start(socketPath, [this](int fd) { Serve(fd); }))
        return false;
    QC_LOG_INFO("Automation channel: %s", socketPath.c_str());
    return true;
}

void CAutomationChannel::Stop() {
    {
        std::lock_guard lock(m_Shared->mutex);
        m_Shared->stopping = true;
        m_Shared->answered.notify_all();
    }
    m_Server.Stop();
    std::lock_guard lock(m_Shared->mutex);
    m_Shared->jobs.clear();
    m_Shared->stopping = false;
}

void CAutomationChannel::Serve(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto reply = [fd](const std::string& text) {
        std::string line = text + "\n";
        wk::SocketTransfer(fd, line.data(), line.size(), false,
                           std::chrono::steady_clock::now() + std::chrono::seconds(5));
    };
    std::string line;
    bool tooLong = false;
    if (!wk::SocketReadLine(fd, kMaxAutomationRequest, deadline, line, &tooLong)) {
        QC_LOG_WARNING("Automation request refused: %s",
                       tooLong ? "longer than 64 KiB" : "no complete line");
        reply(
            AutomationError(tooLong ? "request longer than 64 KiB" : "request without a newline"));
        return;
    }
    auto job = std::make_shared<Job>();
    std::string error;
    if (!ParseAutomationRequest(line, job->request, error)) {
        reply(AutomationError(error));
        return;
    }
    WPARAM number = 0;
    {
        std::lock_guard lock(m_Shared->mutex);
        number = m_Shared->nextNumber++;
        m_Shared->jobs[number] = job;
    }
    if (!wk::PostMessage(m_Target, kAutomationMessage, number, 0)) {
        std::lock_guard lock(m_Shared->mutex);
        m_Shared->jobs.erase(number);
        reply(AutomationError("the program is closing"));
        return;
    }
    std::unique_lock lock(m_Shared->mutex);
    const bool answered = m_Shared->answered.wait_for(
        lock, m_ReplyTimeout, [&] { return job->answered || m_Shared->stopping; });
    m_Shared->jobs.erase(number);
    const std::string text =
        answered && job->answered ? job->reply : AutomationError("no reply in time");
    lock.unlock();
    reply(text);
}

void CAutomationChannel::OnMessage(WPARAM number) {
    std::shared_ptr<Job> job;
    {
        std::lock_guard lock(m_Shared->mutex);
        auto it = m_Shared->jobs.find(number);
        if (it == m_Shared->jobs.end() || it->second->taken)
            return;
        job = it->second;
        job->taken = true;
    }
    // The reply may come after the channel is gone: it holds the shared state, not the channel.
    auto done = [shared = m_Shared, job](std::string reply) {
        std::lock_guard lock(shared->mutex);
        job->reply = std::move(reply);
        job->answered = true;
        shared->answered.notify_all();
    };
    if (!m_Host) {
        done(AutomationError("no host"));
        return;
    }
    RunAutomationRequest(job->request, *m_Host, done);
}

} // namespace qc::ui
