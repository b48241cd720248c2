/*
 * Runs a dialog that hosts a list of option pages, shows one at a time beside a tree, and carries
 * edits between the pages and the settings table. OnInitDialog creates the page windows and ties
 * each tree item to a page index; tree clicks, Ctrl+Tab and automation answers then lead to
 * ShowPage. OK lets the visited pages write to the table. Reset and import change the table only
 * for a moment: they copy it, alter it, reload the pages from it and put the copy back. Export
 * likewise lets the pages fill the table, writes the file and restores the copy.
 */
#include "ui/options/AppSettingsDlg.h"
#include "base/fsutil/Paths.h"
#include "ui/options/HotkeysPage.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "base/appparams/AppParameters.h"
#include "base/messages/Message.h"
#include "platform/window/core/CommonDialogs.h"
#include "settings/params/AppParams.h"
#include "settings/params/AppParamsDocument.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {

namespace {
constexpr UINT kTree = 2004, kPageRect = 2005, kReset = 2261, kImport = 2253, kExport = 2259,
               kSeparator = 2358;
constexpr DWORD kWarningYesNo = 0x100 | msg::kYes | msg::kNo;
constexpr const char* kFilter = "Settings Files (*.settings)|*.settings||";

wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = dlg::Str(IDD_APP_SETTINGS, "Options");
    // The tree is wide enough for the longest page title ("Audio Recording Options").
    t.size = SIZE{470, 271};
    // The empty kPageRect label only marks the area for the pages: OnInitDialog reads its
    // rectangle and hides it.
    t.items = {
        dlg::Item(kTree, wk::kTreeViewClass, RECT{7, 7, 138, 244}, wk::WS_BORDER | wk::WS_TABSTOP),
        dlg::Label(kPageRect, "", RECT{145, 7, 463, 241}),
        dlg::Label(kSeparator, "", RECT{145, 243, 463, 244}),
        dlg::Button(kReset, "Reset to defaults", RECT{7, 250, 138, 264}),
        dlg::Button(kImport, "Import", RECT{145, 250, 195, 264}),
        dlg::Button(kExport, "Export", RECT{199, 250, 249, 264}),
        dlg::Button(wk::IDOK, "OK", RECT{359, 250, 409, 264}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{413, 250, 463, 264}),
    };
    return t;
}

// The two pictures of the tree: a small arrow (shown while selected) and an empty one.
std::vector<gfx::Image> TreePictures() {
    gfx::Image arrow(12, 11), empty(12, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 12; ++x) {
            // dy is the distance from the middle row 5, and a row reaches 5 - dy columns to the
            // right of column 3, so the shape points right with its tip at (8, 5). Row 3, for
            // example, has dy 2 and covers columns 3 to 6: 3 and 6 are black edge, 4 and 5 are
            // grey.
            const int dy = y < 5 ? 5 - y : y - 5;
            const bool inside = x >= 3 && x <= 8 && x - 3 <= 5 - dy;
            const bool edge = inside && (x - 3 == 5 - dy || x == 3 || dy == 5 - (x - 3));
            arrow.SetPixel(x, y, inside ? (edge ? 0xFF000000u : 0xFF909090u) : 0u);
            empty.SetPixel(x, y, 0u);
        }
    // The order matters: OnInitDialog gives an item picture 1 normally and picture 0 while it is
    // selected.
    return {arrow, empty};
}

// A tiny reader of the automation answer: the members of a flat JSON object, numbers and strings.
struct JsonValue {
    // ObjectMembers sets exactly one of the two; both are passed on to the page, which can tell by
    // them which kind of value came.
    std::optional<double> number;
    std::optional<std::string> text;
};

// Stops at s.size() at the latest, so callers test the index before they read. The cast is needed
// because isspace is undefined for negative char values.
size_t SkipSpace(const std::string& s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

// Expects i on the opening quote and leaves it just past the closing one. Returns false when no
// quote is there or the text ends first; out may then hold part of the string, so the callers drop
// it.
bool ReadString(const std::string& s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"')
        return false;
    for (++i; i < s.size(); ++i) {
        // The character after a backslash is taken as it stands, so an escaped quote joins the
        // text instead of ending it.
        if (s[i] == '\\' && i + 1 < s.size())
            out += s[++i];
        else if (s[i] == '"') {
            ++i;
            return true;
        } else
            out += s[i];
    }
    return false;
}

// Reads members until the first thing it cannot parse and returns those completed before it, so a
// bad value costs itself and what follows but not the earlier members. From {"a": 5, "b": true}
// only a comes back, because the value of b is neither a string nor a number.
std::vector<std::pair<std::string, JsonValue>> ObjectMembers(const std::string& s, size_t i) {
    std::vector<std::pair<std::string, JsonValue>> out;
    i = SkipSpace(s, i);
    if (i >= s.size() || s[i] != '{')
        return out;
    ++i;
    while (true) {
        i = SkipSpace(s, i);
        std::string key;
        if (!ReadString(s, i, key))
            return out;
        i = SkipSpace(s, i);
        if (i >= s.size() || s[i] != ':')
            return out;
        i = SkipSpace(s, i + 1);
        JsonValue v;
        std::string text;
        if (i < s.size() && s[i] == '"') {
            if (!ReadString(s, i, text))
                return out;
            v.text = text;
        } else {
            size_t end = i;
            // Collects the characters a number can consist of and leaves the judgement to stod. An
            // empty run, as in front of a nested object, makes stod throw, which ends the reading.
            while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) ||
                                      std::strchr("+-.eE", s[end])))
                ++end;
            try {
                v.number = std::stod(s.substr(i, end - i));
            } catch (...) {
                return out;
            }
            i = end;
        }
        out.emplace_back(key, v);
        i = SkipSpace(s, i);
        if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
        }
        return out;
    }
}
} // namespace

void COptionsList::Attach(wk::Dialog& parent, UINT id) {
    wk::DDX dx(&parent, false);
    wk::DDX_Control(&dx, id, *this);
    SetImageList(TreePictures());
}

WK_BEGIN_MESSAGE_MAP(CAppSettingsDlg, wk::Dialog)
WK_ON_NOTIFY(wk::TVN_SELCHANGED, kTree, OnTreeSelChanged)
WK_ON_BN_CLICKED(kReset, OnReset)
WK_ON_BN_CLICKED(kImport, OnImport)
WK_ON_BN_CLICKED(kExport, OnExport)
WK_ON_WM_DESTROY()
WK_END_MESSAGE_MAP()

CAppSettingsDlg::CAppSettingsDlg(wk::Wnd* parent) : wk::Dialog(IDD_APP_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_APP_SETTINGS, MakeTemplate);
}

// Null when the index lies outside the list, for instance when no page was added, so callers test
// the result first.
COptionsPage* CAppSettingsDlg::GetActivePage() const {
    return m_nActivePage >= 0 && m_nActivePage < int(m_Pages.size())
               ? m_Pages[size_t(m_nActivePage)]
               : nullptr;
}

// Titles are compared exactly, case included, and the first of two equal titles wins.
int CAppSettingsDlg::FindPage(const std::string& title) const {
    for (size_t i = 0; i < m_Pages.size(); ++i)
        if (m_Pages[i]->GetTitle() == title)
            return int(i);
    return -1;
}

BOOL CAppSettingsDlg::OnInitDialog() {
    // Cleared at each opening, so that OnDestroy can tell a dialog ended by OK or Cancel from one
    // ended in another way.
    m_bClosed = false;
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    m_List.Attach(*this, kTree);
    if (wk::Wnd* r = GetDlgItem(kPageRect)) {
        m_PageRect = r->GetRectInParent();
        r->ShowWindow(wk::SW_HIDE);
    }
    if (!m_bShowFileButtons)
        for (UINT id : {kReset, kImport, kExport})
            dlg::Show(*this, id, false);
    // While this is set OnTreeSelChanged returns early, so a selection change reported during the
    // filling cannot show a page before all of them are created.
    m_bFilling = true;
    wk::HTREEITEM toSelect = 0;
    for (size_t i = 0; i < m_Pages.size(); ++i) {
        COptionsPage* page = m_Pages[i];
        page->CreatePage(this);
        const wk::HTREEITEM item = m_List.InsertItem(page->GetTitle());
        m_List.SetItemImage(item, 1, 0);
        // The page index travels in the item data; OnTreeSelChanged and SelectPage use it to get
        // from the tree to m_Pages and back.
        m_List.SetItemData(item, LPARAM(i));
        page->MoveWindow(m_PageRect);
        page->ShowWindow(wk::SW_HIDE);
        if (int(i) == m_nActivePage)
            toSelect = item;
    }
    m_bFilling = false;
    if (toSelect)
        m_List.SelectItem(toSelect);
    // Called directly, so that showing the first page does not depend on the tree reporting the
    // selection above. With an index out of range no page is shown.
    ShowPage(m_nActivePage);
    return TRUE;
}

// An index out of range is ignored, and the current page and m_nActivePage stay as they are. A
// page without a window is not moved or shown, yet it is still marked and becomes the active one.
void CAppSettingsDlg::ShowPage(int index) {
    if (index < 0 || index >= int(m_Pages.size()))
        return;
    // All pages share m_PageRect, so the others are hidden before the chosen one appears.
    for (size_t i = 0; i < m_Pages.size(); ++i)
        if (int(i) != index && m_Pages[i]->IsWindow())
            m_Pages[i]->ShowWindow(wk::SW_HIDE);
    COptionsPage* page = m_Pages[size_t(index)];
    if (page->IsWindow()) {
        page->MoveWindow(m_PageRect);
        page->EnableWindow(TRUE);
        page->ModifyStyle(0, wk::WS_TABSTOP);
        page->ShowWindow(wk::SW_SHOW);
    }
    page->MarkShown();
    m_nActivePage = index;
}

// The items are inserted as one flat level, so stepping through the siblings of the root item
// reaches each of them. An unknown index changes neither the selection nor the page.
void CAppSettingsDlg::SelectPage(int index) {
    for (wk::HTREEITEM item = m_List.GetRootItem(); item; item = m_List.GetNextSiblingItem(item))
        if (int(m_List.GetItemData(item)) == index) {
            m_List.SelectItem(item);
            break;
        }
    ShowPage(index);
}

void CAppSettingsDlg::OnTreeSelChanged(wk::NMHDR*, LRESULT* result) {
    if (result)
        *result = 0;
    if (m_bFilling)
        return;
    if (const wk::HTREEITEM item = m_List.GetSelectedItem())
        ShowPage(int(m_List.GetItemData(item)));
}

// Pages that are not initialised are passed over. The reason goes to the pages unchanged; reset
// and import pass 1.
void CAppSettingsDlg::RefreshPages(int reason) {
    for (COptionsPage* page : m_Pages)
        if (page->IsInitialised())
            page->ReloadFromSettings(reason);
}

// Serves both OnOK and ExportTo. A page that was never visited is left out, so its settings keep
// the values the table already has.
void CAppSettingsDlg::ApplyPages() {
    for (COptionsPage* page : m_Pages)
        if (page->IsInitialised() && page->IsVisited()) {
            // The controls are read into the page first, so that OnOK works on what they show now.
            page->UpdateData(TRUE);
            page->OnOK();
        }
    // The page is remembered by its index, so the stored number depends on the order in which the
    // pages were added.
    if (m_bRememberPage)
        settings::GetAppParams().DefaultOptionsPage = m_nActivePage;
}

void CAppSettingsDlg::OnDestroy() {
    // Ended without OK or Cancel (an answer given from outside): the pages undo as on Cancel.
    if (!m_bClosed)
        for (COptionsPage* page : m_Pages)
            if (page->IsInitialised() && page->IsVisited())
                page->OnCancel();
    m_bClosed = true;
}

void CAppSettingsDlg::OnOK() {
    // Set before EndDialog, because OnDestroy would otherwise call OnCancel on pages whose values
    // have just been applied.
    m_bClosed = true;
    ApplyPages();
    // Comes after ApplyPages, or the old values would be saved.
    if (m_SaveSettings)
        m_SaveSettings();
    EndDialog(wk::IDOK);
}

void CAppSettingsDlg::OnCancel() {
    // Keeps OnDestroy from cancelling the pages a second time.
    m_bClosed = true;
    for (COptionsPage* page : m_Pages)
        if (page->IsInitialised() && page->IsVisited())
            page->OnCancel();
    EndDialog(wk::IDCANCEL);
}

BOOL CAppSettingsDlg::PreTranslateMessage(wk::MSG* msg) {
    // Ctrl+Tab goes one page on and Ctrl+Shift+Tab one page back, without wrapping: from page 0
    // backwards next is -1 and nothing changes. The 0x8000 bit of GetKeyState means that the key
    // is down.
    if (msg->message == wk::WM_KEYDOWN && msg->wParam == WPARAM(wk::VK_TAB) &&
        (wk::GetKeyState(wk::VK_CONTROL) & 0x8000)) {
        const bool back = (wk::GetKeyState(wk::VK_SHIFT) & 0x8000) != 0;
        const int next = m_nActivePage + (back ? -1 : 1);
        if (m_List.GetSelectedItem() && next >= 0 && next < int(m_Pages.size()))
            SelectPage(next);
        return TRUE; // swallowed, also at either end
    }
    // The wheel over a page that scrolls moves the page, whichever of its controls is under the
    // cursor or holds the focus.
    if (msg->message == wk::WM_MOUSEWHEEL)
        if (COptionsPage* page = GetActivePage(); page && page->GetPageScrollBar()) {
            RECT r{};
            page->GetWindowRect(&r);
            if (msg->pt.x >= r.left && msg->pt.x < r.right && msg->pt.y >= r.top &&
                msg->pt.y < r.bottom) {
                // One wheel notch is a delta of 120 and moves the page by 60; turning the wheel
                // away from the user gives a positive delta and lowers the offset. Multiplying
                // before dividing keeps small steps: a delta of 40 gives 20, where 40 / 120 would
                // give 0.
                page->ScrollPageTo(page->GetScrollOffset() -
                                   int(wk::GET_WHEEL_DELTA_WPARAM(msg->wParam)) * 60 / 120);
                return TRUE;
            }
        }
    // The base class has to handle the message first, since the check below looks at the focus as
    // it is after Tab has moved it.
    const BOOL handled = wk::Dialog::PreTranslateMessage(msg);
    // Tab moved the focus onto a row of a scrolling page: the page brings it into view.
    if (msg->message == wk::WM_KEYDOWN && msg->wParam == WPARAM(wk::VK_TAB))
        if (COptionsPage* page = GetActivePage(); page && page->GetPageScrollBar())
            if (wk::Wnd* focus = wk::Wnd::GetFocus(); focus && focus->GetParent() == page)
                page->EnsureControlVisible(focus->GetDlgCtrlID());
    return handled;
}

// Applies the page choice, then the shortcuts, then the "set" values; each part may be absent. A
// string in "page" is taken as a title and a number as an index, and one that matches no page
// leaves the current page open.
void CAppSettingsDlg::OnAutomationAnswer(const std::string& json) {
    std::string title;
    double index = 0;
    if (dlg::JsonString(json, "page", title)) {
        if (const int at = FindPage(title); at >= 0)
            SelectPage(at);
    } else if (dlg::JsonNumber(json, "page", index)) {
        SelectPage(int(index));
    }
    AnswerShortcuts(json);
    const size_t set = json.find("\"set\"");
    if (set == std::string::npos)
        return;
    const size_t colon = json.find(':', set);
    if (colon == std::string::npos)
        return;
    // A value goes to the first page that both shows the parameter and accepts the value. If a
    // page refuses it, the search goes on with the next page; if none takes it, the value is
    // dropped.
    for (const auto& [name, value] : ObjectMembers(json, colon + 1))
        for (COptionsPage* page : m_Pages)
            if (page->ShowsParameter(name) &&
                page->SetControlValue(name, value.number, value.text)) {
                page->MarkShown();
                break;
            }
}

// Does nothing without a hotkeys page whose window exists, so it needs the dialog to be open.
void CAppSettingsDlg::AnswerShortcuts(const std::string& json) {
    const size_t member = json.find("\"shortcuts\"");
    if (member == std::string::npos)
        return;
    CHotkeysPageDlg* page = nullptr;
    for (COptionsPage* p : m_Pages)
        if (auto* hotkeys = dynamic_cast<CHotkeysPageDlg*>(p))
            page = hotkeys;
    if (!page || !page->IsWindow())
        return;
    page->MarkShown(); // the schemes are read at the first showing
    // The entries of the array: flat objects, each assigned as the page's Assign does it.
    size_t i = json.find('[', member);
    // Brackets and braces inside strings must not count as structure: a "keys" text such as
    // "Ctrl+]" would otherwise end the scan.
    bool inString = false;
    size_t start = std::string::npos;
    for (; i != std::string::npos && i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{')
            start = i;
        else if (c == '}' && start != std::string::npos) {
            // Cuts out one entry with its braces, so that the lookups below see the members of
            // this entry only. Clearing start afterwards makes a closing brace without an opening
            // one be ignored.
            const std::string entry = json.substr(start, i - start + 1);
            start = std::string::npos;
            // An entry that names no group belongs to "Main". One without a command or without
            // keys is passed over, and the scan goes on behind it.
            std::string group = "Main", keys;
            double command = 0;
            dlg::JsonString(entry, "group", group);
            if (!dlg::JsonNumber(entry, "command", command) ||
                !dlg::JsonString(entry, "keys", keys))
                continue;
            // OnAssign works on the page's current selection and captured keys, so it runs only
            // after both steps succeeded.
            if (page->SelectCommand(CHotkeysPageDlg::FindGroup(group), UINT(command)) &&
                page->CaptureKeys(keys))
                page->OnAssign();
        } else if (c == ']')
            break;
    }
}

void CAppSettingsDlg::ResetToDefaults(bool ask) {
    if (ask) {
        INT_PTR answer = 0;
        msg::CMessage(24114, kWarningYesNo, 0).Show(answer, this);
        // Only an explicit Yes goes on; any other answer leaves the pages as they are.
        if (answer != wk::IDYES)
            return;
    }
    // The table is reset, the pages take the defaults and the table gets its values back: the
    // defaults reach the table through OK only.
    const settings::AppParams saved = settings::GetAppParams();
    // The copy above has to be a full value, not a reference, because this call overwrites the
    // very object it was taken from.
    settings::ResetAppParameters();
    RefreshPages(1);
    settings::GetAppParams() = saved;
}

// Returns whether the file was loaded. After a failure the pages are not reloaded and keep what
// they show; the table gets its former values back in both cases.
bool CAppSettingsDlg::ImportFrom(const std::string& path) {
    const settings::AppParams saved = settings::GetAppParams();
    // The folders before the file: one of the file that is not an existing absolute folder here
    // keeps its value, as the start does with the registry's folders.
    std::vector<std::pair<std::string*, std::string>> folders;
    // The table ends at an entry without a variable. The address and the present value of each
    // folder are noted before loading, because loading overwrites the strings in place.
    for (const base::AppParameterEntry* e = base::GetAppParameterTable(); e && e->variable; ++e)
        if (e->type == base::kAppParamFolder) {
            auto* value = static_cast<std::string*>(e->variable);
            folders.emplace_back(value, *value);
        }
    const bool loaded = settings::LoadParametersFromXML(path);
    if (loaded) {
        // An empty folder from the file is accepted. A relative one such as "Clips", or an
        // absolute path where no directory exists, gives way to the earlier value. With the
        // error_code, is_directory answers false on a failure instead of throwing.
        for (auto& [value, before] : folders) {
            std::error_code ec;
            const std::filesystem::path folder(*value);
            if (!value->empty() &&
                (!folder.is_absolute() || !std::filesystem::is_directory(folder, ec)))
                *value = before;
        }
        RefreshPages(1);
    }
    settings::GetAppParams() = saved;
    return loaded;
}

bool CAppSettingsDlg::ExportTo(const std::string& path) {
    // The file holds what the pages show; the table keeps its values.
    const settings::AppParams saved = settings::GetAppParams();
    // ApplyPages may store the page open now as DefaultOptionsPage. The former value is put back
    // before writing, so the file does not depend on which page the user exports from.
    const int active = settings::GetAppParams().DefaultOptionsPage;
    ApplyPages();
    settings::GetAppParams().DefaultOptionsPage = active;
    const bool written = settings::SaveParametersToXML(path);
    settings::GetAppParams() = saved;
    return written;
}

// The question comes before the file dialog, and leaving either of them without agreeing changes
// nothing.
void CAppSettingsDlg::OnImport() {
    INT_PTR answer = 0;
    msg::CMessage(24115, kWarningYesNo, 0).Show(answer, this);
    if (answer != wk::IDYES)
        return;
    wk::FileDialog fd(true, "settings", "", 0, kFilter, this);
    fd.m_strInitialDir = settings::GetAppParams().AppDataPath;
    if (fd.DoModal() != wk::IDOK)
        return;
    ImportFrom(fd.GetPathName());
}

void CAppSettingsDlg::OnExport() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    int y = -1, m = -1, d = -1;
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 2 become 2000 and 03 in the file
    // name. If the local time cannot be had, the three numbers stay at -1 and a name is still
    // formed.
    if (localtime_r(&now, &local))
        y = local.tm_year + 1900, m = local.tm_mon + 1, d = local.tm_mday;
    char name[64];
    std::snprintf(name, sizeof name, "%i-%02i-%02i.settings", y, m, d);
    wk::FileDialog fd(false, "settings",
                      qc::fsutil::PathInFolder(settings::GetAppParams().AppDataPath, name), 0,
                      kFilter, this);
    if (fd.DoModal() != wk::IDOK)
        return;
    ExportTo(fd.GetPathName());
}

} // namespace qc::ui
