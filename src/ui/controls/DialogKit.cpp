/*
 * Builds dialog template items, registers templates, places dialog windows, reads values out of
 * JSON text and runs pop-up menus. The functions are free and keep no state of their own between
 * calls, except EnsureTemplate, which remembers under a lock the ids it has handled. Window
 * placement goes through a string key: SavePlacement writes the rectangle that RestorePlacement
 * later fits to the screen. The JSON readers search the text for a quoted key instead of parsing
 * the whole, and PopupMenuUnder works out a point and hands over to PopupMenuResource.
 */
#include "ui/controls/DialogKit.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>

#include "base/langstrings/LanguageManager.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/WindowPlacement.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui::dlg {

namespace {
constexpr DWORD kChild = wk::WS_CHILD | wk::WS_VISIBLE;
}

wk::DialogItem Label(UINT id, const std::string& text, RECT r, DWORD style) {
    return {id, wk::kStaticClass, text, r, kChild | style};
}
wk::DialogItem Button(UINT id, const std::string& text, RECT r, DWORD style) {
    return {id, wk::kButtonClass, text, r, kChild | wk::WS_TABSTOP | style};
}
wk::DialogItem Check(UINT id, const std::string& text, RECT r, DWORD style) {
    return {id, wk::kButtonClass, text, r, kChild | wk::WS_TABSTOP | wk::BS_AUTOCHECKBOX | style};
}
// Checking an automatic radio button clears the others up to the next item with WS_GROUP, so the
// first one of each set must be made with first true.
wk::DialogItem Radio(UINT id, const std::string& text, RECT r, bool first) {
    return {id, wk::kButtonClass, text, r,
            kChild | wk::WS_TABSTOP | wk::BS_AUTORADIOBUTTON | (first ? wk::WS_GROUP : 0)};
}
wk::DialogItem Group(UINT id, const std::string& text, RECT r) {
    return {id, wk::kButtonClass, text, r, kChild | wk::BS_GROUPBOX};
}
wk::DialogItem EditBox(UINT id, RECT r, DWORD style) {
    return {id, wk::kEditClass, "", r, kChild | wk::WS_TABSTOP | wk::WS_BORDER | style};
}
wk::DialogItem Item(UINT id, const char* className, RECT r, DWORD style) {
    return {id, className, "", r, kChild | wk::WS_TABSTOP | style};
}

// The id is marked before make runs and the lock is held until registration ends, so two threads
// cannot register one template twice. The mutex is not recursive, hence make must not call
// EnsureTemplate.
void EnsureTemplate(UINT id, const std::function<wk::DialogTemplate()>& make) {
    static std::mutex mutex;
    static std::set<UINT> done;
    std::lock_guard lock(mutex);
    if (!done.insert(id).second)
        return;
    wk::DialogTemplate t = make();
    t.id = id;
    wk::RegisterDialogTemplate(t);
}

std::string Key(const std::string& key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

std::string Str(UINT id, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringById(id, fallback);
}

std::string SignedTimeCode(const TimeCodeFormat& format, int frames) {
    // Widening first matters for the smallest int: -2147483648 has no positive int, so its
    // magnitude 2147483648 is formed in 64 bits and then cut to INT_MAX. Zero gets a plus.
    const long long magnitude = std::llabs(static_cast<long long>(frames));
    return std::string(frames < 0 ? "-" : "+") +
           FormatTimeCode(format, int(std::min<long long>(magnitude, INT_MAX)), true);
}

bool RestorePlacement(wk::Dialog& d, const std::string& key, SIZE minSize) {
    wk::WindowPlacement placement;
    if (!wk::LoadWindowPlacement(key, placement))
        return false;
    const RECT& r = placement.normal;
    // The middle of the saved rectangle chooses the screen; an empty work area is replaced by the
    // full screen size, starting at 0, 0.
    RECT work = wk::GetWorkArea(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    if (work.right <= work.left || work.bottom <= work.top)
        work = RECT{0, 0, wk::GetSystemMetrics(wk::SM_CXSCREEN),
                    wk::GetSystemMetrics(wk::SM_CYSCREEN)};
    // The size is cut to the work area first and raised to minSize last, so the minimum wins even
    // on a smaller screen.
    const int w =
        std::max<int>(minSize.cx, std::min<int>(r.right - r.left, work.right - work.left));
    const int h =
        std::max<int>(minSize.cy, std::min<int>(r.bottom - r.top, work.bottom - work.top));
    // With a work area of 0 to 1920, a saved left of 1800 and a width of 400 give a left of 1520.
    // If the window is wider than the area, the inner max keeps the upper bound from falling below
    // the lower one, which std::clamp requires, and the window starts at the left edge.
    d.MoveWindow(std::clamp<int>(r.left, work.left, std::max<int>(work.left, work.right - w)),
                 std::clamp<int>(r.top, work.top, std::max<int>(work.top, work.bottom - h)), w, h,
                 FALSE);
    return true;
}

void SavePlacement(wk::Dialog& d, const std::string& key) {
    if (!d.m_hWnd)
        return;
    wk::WindowPlacement placement;
    d.GetWindowRect(&placement.normal);
    wk::SaveWindowPlacement(key, placement);
}

void CenterOnOwner(wk::Dialog& d) {
    wk::Wnd* owner = d.GetParent();
    if (!owner)
        owner = wk::AfxGetMainWnd();
    // The main window may be the dialog itself, and there is nothing to centre on then.
    if (!owner || owner == &d || !owner->IsWindow())
        return;
    RECT o{}, r{};
    owner->GetWindowRect(&o);
    d.GetWindowRect(&r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    d.MoveWindow(o.left + ((o.right - o.left) - w) / 2, o.top + ((o.bottom - o.top) - h) / 2, w, h);
}

bool IsChecked(const wk::Dialog& d, UINT id) {
    return d.IsDlgButtonChecked(id) == wk::BST_CHECKED;
}
void SetChecked(wk::Dialog& d, UINT id, bool on) {
    d.CheckDlgButton(id, on ? wk::BST_CHECKED : wk::BST_UNCHECKED);
}
void Enable(wk::Dialog& d, UINT id, bool on) {
    if (wk::Wnd* w = d.GetDlgItem(id))
        w->EnableWindow(on ? TRUE : FALSE);
}
void Show(wk::Dialog& d, UINT id, bool on) {
    if (wk::Wnd* w = d.GetDlgItem(id))
        w->ShowWindow(on ? wk::SW_SHOW : wk::SW_HIDE);
}

// The first quoted match of the key counts, and strtod reads from behind the next colon, skipping
// blanks and stopping at the comma: "w": 12.5, gives 12.5. On failure out keeps its value.
bool JsonNumber(const std::string& json, const char* key, double& out) {
    const std::string quoted = std::string("\"") + key + "\"";
    std::size_t at = json.find(quoted);
    if (at == std::string::npos)
        return false;
    at = json.find(':', at + quoted.size());
    if (at == std::string::npos)
        return false;
    const char* begin = json.c_str() + at + 1;
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// The result is written only when the closing quote is found, so an unfinished string leaves out
// as it was.
bool JsonString(const std::string& json, const char* key, std::string& out) {
    const std::string quoted = std::string("\"") + key + "\"";
    std::size_t at = json.find(quoted);
    if (at == std::string::npos)
        return false;
    at = json.find(':', at + quoted.size());
    if (at == std::string::npos)
        return false;
    ++at;
    while (at < json.size() && std::isspace(static_cast<unsigned char>(json[at])))
        ++at;
    if (at >= json.size() || json[at] != '"')
        return false;
    std::string text;
    for (std::size_t i = at + 1; i < json.size(); ++i) {
        char c = json[i];
        if (c == '"') {
            out = text;
            return true;
        }
        // The character after a backslash is consumed here, so an escaped quote does not end the
        // string.
        if (c == '\\' && i + 1 < json.size()) {
            c = json[++i];
            c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
        text.push_back(c);
    }
    return false;
}

std::vector<std::string> JsonStrings(const std::string& json, const std::string& key) {
    std::vector<std::string> out;
    std::size_t at = json.find("\"" + key + "\"");
    if (at == std::string::npos || (at = json.find('[', at)) == std::string::npos)
        return out;
    std::string current;
    bool inString = false;
    for (std::size_t i = at + 1; i < json.size(); ++i) {
        const char c = json[i];
        // Outside a string only the closing bracket and an opening quote matter; inside one a
        // bracket is ordinary text, so ["a]", "b"] gives a] and b.
        if (!inString) {
            if (c == ']')
                break;
            if (c == '"')
                inString = true, current.clear();
            continue;
        }
        if (c == '\\' && i + 1 < json.size()) {
            current += json[++i];
        } else if (c == '"') {
            out.push_back(current);
            inString = false;
        } else {
            current += c;
        }
    }
    return out;
}

UINT PopupMenuResource(UINT menuId, wk::Wnd* owner, const POINT* at, UINT checked) {
    std::optional<wk::Menu> menu = LoadMenuResource(menuId);
    wk::Menu* popup = menu ? menu->GetSubMenu(0) : nullptr;
    if (!popup)
        return 0;
    if (checked)
        popup->CheckMenuItem(checked, wk::MF_BYCOMMAND | wk::MF_CHECKED);
    POINT where{};
    if (at)
        where = *at;
    else
        wk::GetCursorPos(&where);
    // TPM_RETURNCMD makes the call return the chosen command instead of sending it to the owner; 0
    // stands both for a dismissed menu and for a resource that did not load.
    return UINT(
        popup->TrackPopupMenu(wk::TPM_RETURNCMD | wk::TPM_NONOTIFY, where.x, where.y, owner));
}

UINT PopupMenuUnder(UINT menuId, wk::Dialog& owner, UINT controlId) {
    RECT r{};
    if (wk::Wnd* control = owner.GetDlgItem(controlId))
        control->GetWindowRect(&r);
    const POINT at{r.left, r.bottom};
    return PopupMenuResource(menuId, &owner, &at);
}

std::vector<double> JsonNumbers(const std::string& json, const std::string& key) {
    std::vector<double> out;
    std::size_t at = json.find("\"" + key + "\"");
    if (at == std::string::npos || (at = json.find('[', at)) == std::string::npos)
        return out;
    const char* p = json.c_str() + at + 1;
    // Depth counts the open brackets and starts at 1 for the one just passed. [[0, 255], [7, 8]]
    // takes it through 2, 1, 2, 1, 0 and yields 0, 255, 7, 8.
    int depth = 1;
    while (*p && depth > 0) {
        if (*p == '[' || *p == ']') {
            depth += *p == '[' ? 1 : -1;
            ++p;
            continue;
        }
        if (*p == ',' || *p == ' ' || *p == '\n' || *p == '\t') {
            ++p;
            continue;
        }
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // When no number starts at p, strtod leaves end there; stopping keeps the loop from
        // staying on that character forever.
        if (end == p)
            break;
        out.push_back(v);
        p = end;
    }
    return out;
}

} // namespace qc::ui::dlg
