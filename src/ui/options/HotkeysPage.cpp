/*
 * Lets the user view, filter and edit keyboard shortcuts, with edits held in memory in one
 * shortcut manager per command group. A scheme is an XML file: the user's copy is read if there is
 * one, otherwise the program's, and saving goes to the user folder. The command list is a tree
 * built from bar resources, ribbon sections and fixed tables; its records carry command and group
 * ids, which the handlers use to reach the right manager. The first showing backs up the user's
 * scheme files before anything can be edited. OK then drops those backups and saves, while Cancel
 * puts them back and deletes scheme files the page created.
 */
#include "ui/options/HotkeysPage.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include <pugixml.hpp>

#include "base/appbase/ApplicationBase.h"
#include "base/fsutil/Paths.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/HotKeyEdit.h"
#include "platform/window/core/ReportControl.h"
#include "platform/window/core/RibbonBar.h"
#include "settings/params/AppParams.h"
#include "ui/commandbars/BarLayout.h"
#include "ui/controls/DialogKit.h"
#include "ui/controls/XTPEditEx.h"
#include "ui/shortcuts/ExchangeXml.h"
#include "ui/shortcuts/KeyboardShortcuts.h"

namespace qc::ui {

namespace fs = std::filesystem;

namespace {

// These ids tie the template, the message map and the handlers together, so a change here reaches
// all three. kHkList has no template item: the list is created at run time with that id, and its
// notifications are routed by it.
constexpr UINT kHkScheme = 2249, kHkReset = 2261, kHkFilter = 2248, kHkPlaceholder = 2347,
               kHkList = 100, kHkShortcuts = 2251, kHkRemove = 2254, kHkCapture = 2246,
               kHkAssign = 2262, kHkConflict = 2247;
constexpr UINT_PTR kFilterTimer = 1;
// Bar controls with a larger id are left out of the command list.
constexpr int kMaxCommandId = 60000;

// Registers the page's layout under id 327 and returns that id for the base class constructor. The
// placeholder label just reserves the rectangle in which InitControls later creates the list.
UINT HotkeysTemplate() {
    dlg::EnsureTemplate(327, [] {
        wk::DialogTemplate t;
        t.id = 327;
        t.size = SIZE{318, 234};
        t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        t.items = {
            dlg::Label(0xF100, "Keyboard scheme:", RECT{7, 6, 100, 16}),
            dlg::Item(kHkScheme, wk::kComboBoxClass, RECT{102, 4, 250, 16},
                      wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP),
            dlg::Button(kHkReset, "Reset", RECT{254, 3, 311, 17}),
            dlg::Label(0xF101, "Shortcuts filter:", RECT{7, 24, 100, 34}),
            dlg::EditBox(kHkFilter, RECT{102, 22, 311, 34}),
            dlg::Label(kHkPlaceholder, "", RECT{7, 40, 311, 170}),
            dlg::Label(0xF102, "Shortcut for selected commands:", RECT{7, 178, 130, 188}),
            dlg::Item(kHkShortcuts, wk::kComboBoxClass, RECT{132, 176, 250, 188},
                      wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP),
            dlg::Button(kHkRemove, "Remove", RECT{254, 175, 311, 189}),
            dlg::Label(0xF103, "Press shortcut keys:", RECT{7, 196, 130, 206}),
            dlg::EditBox(kHkCapture, RECT{132, 194, 250, 206}),
            dlg::Button(kHkAssign, "Assign", RECT{254, 193, 311, 207}),
            dlg::Label(0xF104, "Shortcut currently used by:", RECT{7, 214, 130, 224}),
            dlg::EditBox(kHkConflict, RECT{132, 212, 311, 224}, wk::ES_READONLY),
        };
        return t;
    });
    return 327;
}

// The groups of the page in loading order: id, section name, list title key, listed.
struct GroupRow {
    unsigned id;
    const char* name;
    // Null for Main, whose titles come with the ribbon sections, and for Playlist, which BuildList
    // gives no section. Both are still loaded and saved with the other groups.
    const char* titleKey;
};
// LoadGroups creates one manager per row, so a group missing here would have neither shortcuts in
// the page nor a place in the saved file.
constexpr GroupRow kGroups[] = {
    {221, "Main", nullptr},
    {223, "Timeline", "HotkeySettings.TimelineToolbar"},
    {274, "Curve", "HotkeySettings.CurveToolbar"},
    {275, "Slideshow", "HotkeySettings.SlideshowToolbar"},
    {278, "Animation", "HotkeySettings.AnimationToolbar"},
    {501, "Editor", "HotkeySettings.EditorToolbar"},
    {538, "Burner", "HotkeySettings.BurnerToolbar"},
    {544, "Player", "HotkeySettings.PlayerToolbar"},
    {543, "Playlist", nullptr},
};

// A built-in command: its id and a language key (string id -1) or a string id.
struct BuiltIn {
    UINT id;
    // Used when stringId is -1 and null otherwise; BuiltInRows builds a std::string from it, so a
    // row with stringId -1 must have a key.
    const char* key;
    int stringId;
    const char* fallback;
};

// Returns a reference to a static table, or to an empty one for groups without built-in commands.
// Row order is display order. An id may recur across groups with another meaning: 35000 deletes
// the selected object in group 223 but cuts an area in group 501, so a command is identified by
// group and id together.
const std::vector<BuiltIn>& BuiltInTable(unsigned group) {
    static const std::vector<BuiltIn> timeline = {
        {7006, "HotkeySettings.SetPrevTimelineScale", -1, nullptr},
        {7007, "HotkeySettings.IncreaseLayerHeight", -1, nullptr},
        {7008, "HotkeySettings.DecreaseLayerHeight", -1, nullptr},
        {7009, "HotkeySettings.SetMinLayerHeight", -1, nullptr},
        {35008, "HotkeySettings.CreateDefMarker", -1, nullptr},
        {34990, "HotkeySettings.SelNextFrame", -1, nullptr},
        {34992, "HotkeySettings.SelPrevFrame", -1, nullptr},
        {34991, "HotkeySettings.SelNextSec", -1, nullptr},
        {34993, "HotkeySettings.SelPrevSec", -1, nullptr},
        {34994, "HotkeySettings.SelFromBegin", -1, nullptr},
        {34995, "HotkeySettings.SelToEnd", -1, nullptr},
        {35005, "HotkeySettings.SelFromObjBegin", -1, nullptr},
        {35006, "HotkeySettings.SelToObjEnd", -1, nullptr},
        {35007, "HotkeySettings.SetPosition", -1, nullptr},
        {34996, "HotkeySettings.MoveToBegin", -1, nullptr},
        {34997, "HotkeySettings.MoveToEnd", -1, nullptr},
        {34984, "HotkeySettings.MoveToObjBegin", -1, nullptr},
        {34985, "HotkeySettings.MoveToObjEnd", -1, nullptr},
        {22066, "HotkeySettings.SelectAllObjects", -1, nullptr},
        {35000, "HotkeySettings.DeleteSelObject", -1, nullptr},
    };
    static const std::vector<BuiltIn> curve = {
        {7001, "HotkeySettings.IncreaseTimelineScale", -1, nullptr},
        {7002, "HotkeySettings.DecreaseTimelineScale", -1, nullptr},
        {7004, "HotkeySettings.SetTimelineScale100", -1, nullptr},
        {7022, "HotkeySettings.CreateMarker", -1, nullptr},
        {35008, "HotkeySettings.CreateDefMarker", -1, nullptr},
    };
    static const std::vector<BuiltIn> editor = {
        {34998, "HotkeySettings.IncreaseTimelineScale", -1, nullptr},
        {34999, "HotkeySettings.DecreaseTimelineScale", -1, nullptr},
        {1047, "HotkeySettings.SetTimelineScale100", -1, nullptr},
        {32820, nullptr, 21185, "Create the screenshot"},
        {32862, nullptr, 21164, "Play the video"},
        {2036, nullptr, 27233, "Mute audio"},
        {35000, nullptr, 21180, "Cut the area from the video"},
        {32860, nullptr, 21181, "Delete the cut area"},
        {32861, nullptr, 21182, "Delete all the cut areas"},
        {1136, nullptr, 21186, "Add marker"},
        {1288, nullptr, 21187, "Delete marker"},
        {1301, nullptr, 21188, "Delete all markers"},
        {1289, nullptr, 21151, "Start selection"},
        {1290, nullptr, 21152, "End selection"},
        {34988, nullptr, 21167, "Move to the previous frame"},
        {34989, nullptr, 21169, "Move to the previous second"},
        {34986, nullptr, 21166, "Move to the following frame"},
        {34987, nullptr, 21168, "Move to the following second"},
        {34996, nullptr, 21170, "Move to the beginning of the video"},
        {34997, nullptr, 21171, "Move to the end of the video"},
        {34992, "HotkeySettings.SelPrevFrame", -1, nullptr},
        {34993, "HotkeySettings.SelPrevSec", -1, nullptr},
        {34990, "HotkeySettings.SelNextFrame", -1, nullptr},
        {34991, "HotkeySettings.SelNextSec", -1, nullptr},
        {34994, "HotkeySettings.SelFromBegin", -1, nullptr},
        {34995, "HotkeySettings.SelToEnd", -1, nullptr},
    };
    static const std::vector<BuiltIn> player = {
        {1001, nullptr, 21164, "Play the video"},
        {1002, nullptr, 21165, "Stop the playing of the video"},
        {32918, "HotkeySettings.RewindVideo", -1, nullptr},
        {32912, "HotkeySettings.IncreaseVolume", -1, nullptr},
        {32913, "HotkeySettings.DecreaseVolume", -1, nullptr},
        {2036, nullptr, 27233, "Mute audio"},
        {34988, nullptr, 21167, "Move to the previous frame"},
        {32879, "HotkeySettings.MoveToPrevHalfSec", -1, nullptr},
        {34989, nullptr, 21169, "Move to the previous second"},
        {34986, nullptr, 21166, "Move to the following frame"},
        {32878, "HotkeySettings.MoveToNextHalfSec", -1, nullptr},
        {34987, nullptr, 21168, "Move to the following second"},
        {1004, "HotkeySettings.PlayNextFile", -1, nullptr},
        {1005, "HotkeySettings.PlayPrevFile", -1, nullptr},
        {32911, "HotkeySettings.ShowInfo", -1, nullptr},
        {32914, "HotkeySettings.ShowPlaylist", -1, nullptr},
        {1014, "HotkeySettings.PlayerAlwaysOnTop", -1, nullptr},
        {32915, "HotkeySettings.MinimizePlayer", -1, nullptr},
        {32916, "HotkeySettings.MaximizePlayer", -1, nullptr},
        {32858, "HotkeySettings.StartStopRecording", -1, nullptr},
        {32859, "HotkeySettings.MuteRecording", -1, nullptr},
    };
    static const std::vector<BuiltIn> burner = {
        {32824, "HotkeySettings.SelectAllFiles", -1, nullptr},
        {32823, "HotkeySettings.DeleteSelFiles", -1, nullptr},
        {32822, "HotkeySettings.EnterFolder", -1, nullptr},
        {32821, "HotkeySettings.ExitFolder", -1, nullptr},
    };
    static const std::vector<BuiltIn> none;
    switch (group) {
    case 223:
        return timeline;
    case 274:
        return curve;
    case 501:
        return editor;
    case 544:
        return player;
    case 538:
        return burner;
    default:
        return none;
    }
}

// The casts matter because std::isspace is undefined for negative char values, which non-ASCII
// text can contain. Text that is all whitespace gives an empty string.
std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

// The controls of a command-bar resource (the language's variant, else the English one).
std::vector<ShortcutCommandRow> BarResourceRows(const std::string& resource) {
    // The code becomes an upper-case suffix of the resource name: "de" turns IDR_XCB_TIMELINE into
    // IDR_XCB_TIMELINE_DE. Without an application object, English is used.
    std::string code = "EN";
    if (auto* app = base::CApplicationBase::GetInstance()) {
        code = app->GetLanguageCode();
        for (char& c : code)
            c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    wk::CommandBars bars;
    // With neither variant loadable the section simply gets no bar commands; the built-in rows
    // joined to it by BuildList still appear.
    if (!LoadBarLayout(&bars, resource + "_" + code) && !LoadBarLayout(&bars, resource + "_EN"))
        return {};
    // Localizing has to come before the rows are collected, since AppendBarCommands copies the
    // captions out of the bars, which are destroyed on return.
    LocalizeBars(&bars);
    std::vector<ShortcutCommandRow> rows;
    for (int i = 0; i < bars.GetCount(); ++i)
        if (const wk::CommandBar* bar = bars.GetAt(i))
            AppendBarCommands(*bar, rows);
    return rows;
}

// Chords match when their keys and modifiers match, the flag value 2 aside.
bool SameStroke(const wk::KeyStroke& a, const wk::KeyStroke& b) {
    // Masking out FNOINVERT makes flags 11 and 9 equal (11 & ~2 = 9), so an entry read from a file
    // can match a captured chord that differs in that flag alone.
    return a.key == b.key && (a.fVirt & ~wk::FNOINVERT) == (b.fVirt & ~wk::FNOINVERT);
}
// Both strokes of a two-stroke chord must agree; the command id plays no part, which is what lets
// callers find another command holding the same keys.
bool SameChords(const wk::Shortcut& a, const wk::Shortcut& b) {
    return SameStroke(a.first, b.first) && SameStroke(a.second, b.second);
}

// A scheme name from the settings or the list names a file of the folders, nothing else.
std::string SafeSchemeName(const std::string& name) {
    if (name.find_first_of("/\\") != std::string::npos || name == "." || name == ".." ||
        name.find('\0') != std::string::npos)
        return {};
    return name;
}

// Uses symlink_status, so a symbolic link does not count as a regular file even when its target is
// one. A missing path or a failed query gives false rather than an exception.
bool IsRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

} // namespace

// Turns one bar into rows, recursing into popups. A captioned popup becomes a menu row with id 0
// and its commands as children, and is dropped when nothing usable is inside. Rows are appended to
// out, so results of several bars can be gathered in one vector.
void AppendBarCommands(const wk::CommandBar& bar, std::vector<ShortcutCommandRow>& out) {
    for (int i = 0; i < bar.GetControlCount(); ++i) {
        const wk::BarControl* control = bar.GetControl(i);
        if (!control)
            continue;
        const int type = control->GetType();
        const std::string caption = Trimmed(control->GetCaption());
        if (type == wk::ControlPopup || type == wk::ControlButtonPopup) {
            const wk::CommandBar* popup = control->GetCommandBar();
            if (!popup)
                continue;
            if (caption.empty()) {
                AppendBarCommands(*popup, out); // no caption of its own: under the parent
                continue;
            }
            ShortcutCommandRow menu;
            menu.caption = caption;
            AppendBarCommands(*popup, menu.children);
            if (!menu.children.empty())
                out.push_back(std::move(menu));
            continue;
        }
        if (type != wk::ControlButton && type != wk::ControlSplitButtonPopup)
            continue;
        // Id 0 has to be refused here because AddRows takes a row with id 0 for a menu.
        if (caption.empty() || control->GetID() == 0 || control->GetID() > UINT(kMaxCommandId))
            continue;
        ShortcutCommandRow row;
        row.id = control->GetID();
        row.caption = caption;
        row.tooltip =
            control->GetTooltip().empty() ? control->GetDescription() : control->GetTooltip();
        // A split button is a command and a menu at once, so it keeps its own id and also receives
        // the popup's commands as children.
        if (type == wk::ControlSplitButtonPopup)
            if (const wk::CommandBar* popup = control->GetCommandBar())
                AppendBarCommands(*popup, row.children);
        out.push_back(std::move(row));
    }
}

// Resolves the table of a group to display text. For keyed rows the tooltip is looked up under the
// key plus "Tooltip", then the key plus "Desc", for example HotkeySettings.ShowInfoTooltip and
// then HotkeySettings.ShowInfoDesc. Rows whose caption is blank are left out.
std::vector<ShortcutCommandRow> CHotkeysPageDlg::BuiltInRows(unsigned group) {
    std::vector<ShortcutCommandRow> rows;
    for (const BuiltIn& b : BuiltInTable(group)) {
        ShortcutCommandRow row;
        row.id = b.id;
        if (b.stringId == -1) {
            row.caption = dlg::Key(b.key);
            const std::string key = b.key;
            row.tooltip = dlg::Key(key + "Tooltip", "");
            if (row.tooltip.empty())
                row.tooltip = dlg::Key(key + "Desc", "");
        } else {
            row.caption = dlg::Str(UINT(b.stringId), b.fallback);
        }
        if (!Trimmed(row.caption).empty())
            rows.push_back(std::move(row));
    }
    return rows;
}

// Maps a section name to its group id by exact, case-sensitive comparison; 0 means unknown, as no
// row of kGroups has that id.
unsigned CHotkeysPageDlg::FindGroup(const std::string& name) {
    for (const GroupRow& g : kGroups)
        if (name == g.name)
            return g.id;
    return 0;
}

WK_BEGIN_MESSAGE_MAP(CHotkeysPageDlg, COptionsPage)
WK_ON_CBN_SELCHANGE(kHkScheme, OnSchemeChanged)
WK_ON_BN_CLICKED(kHkReset, ResetScheme)
WK_ON_BN_CLICKED(kHkAssign, OnAssign)
WK_ON_BN_CLICKED(kHkRemove, OnRemove)
WK_ON_EN_CHANGE(kHkCapture, OnCaptureChanged)
WK_ON_EN_CHANGE(kHkFilter, OnFilterChanged)
WK_ON_WM_TIMER()
WK_ON_NOTIFY(wk::RVN_SELCHANGED, kHkList, OnListSelChanged)
WK_END_MESSAGE_MAP()

CHotkeysPageDlg::CHotkeysPageDlg(HotkeysServices services)
    : COptionsPage(HotkeysTemplate(), "Keyboard shortcuts", {}), m_Services(std::move(services)),
      m_pList(std::make_unique<wk::ReportControl>()),
      m_pCapture(std::make_unique<wk::HotKeyEdit>()),
      m_pSchemeList(std::make_unique<wk::ComboBox>()),
      m_pShortcutList(std::make_unique<wk::ComboBox>()), m_pFilter(std::make_unique<CXTPEditEx>()) {
    // The main manager accepts a plain Escape for as long as the page object exists, and the
    // destructor turns this off again. The manager passed in services must therefore outlive the
    // page.
    if (m_Services.mainShortcuts)
        m_Services.mainShortcuts->SetAcceptPlainEscape(true);
}

CHotkeysPageDlg::~CHotkeysPageDlg() {
    if (m_Services.mainShortcuts)
        m_Services.mainShortcuts->SetAcceptPlainEscape(false);
}

wk::ReportControl& CHotkeysPageDlg::GetList() {
    return *m_pList;
}

// The pointer refers into m_Groups, which LoadGroups clears and refills, so it must not be kept
// across a reload. An unknown group gives null.
wk::ShortcutManager* CHotkeysPageDlg::GetGroupManager(unsigned group) {
    auto it = m_Groups.find(group);
    return it == m_Groups.end() ? nullptr : &it->second.manager;
}

// Callers append file names directly to the result, so it has to end with a separator.
std::string CHotkeysPageDlg::UserFolder() const {
    return qc::fsutil::PathInFolder(settings::GetAppParams().AppDataPath, "Shortcuts/");
}

// m_strScheme holds a file name with its extension, and empty stands for the default scheme. Since
// the path depends on the current scheme, pending changes must be saved before m_strScheme is
// changed.
std::string CHotkeysPageDlg::UserSchemePath() const {
    return UserFolder() + (m_strScheme.empty() ? std::string("Default.xml") : m_strScheme);
}

// Replaces the placeholder with the real list, binds the template controls to their member objects
// and fills the scheme box. Shortcuts are not loaded here; that waits for the first OnPageShown.
void CHotkeysPageDlg::InitControls() {
    RECT r{};
    if (wk::Wnd* placeholder = GetDlgItem(kHkPlaceholder)) {
        // The rectangle has to be read before the placeholder is destroyed, because the list takes
        // over exactly that area.
        r = placeholder->GetRectInParent();
        placeholder->DestroyWindow();
    }
    m_pList->Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::WS_BORDER, r, this,
                    kHkList);
    // Widths are given for 96 dpi and scaled: 240 becomes 360 at 144 dpi.
    auto* name = new wk::ReportColumn(0, dlg::Key("HotkeySettings.ActionName", "Object name"),
                                      wk::Dpi().x * 240 / 96);
    name->SetTreeColumn(TRUE);
    m_pList->AddColumn(name);
    m_pList->AddColumn(new wk::ReportColumn(1, dlg::Key("HotkeySettings.Shortcut", "Shortcut"),
                                            wk::Dpi().x * 180 / 96));
    m_pList->SetMultipleSelection(FALSE);
    {
        wk::DDX dx(this, false);
        wk::DDX_Control(&dx, kHkCapture, *m_pCapture);
        wk::DDX_Control(&dx, kHkScheme, *m_pSchemeList);
        wk::DDX_Control(&dx, kHkShortcuts, *m_pShortcutList);
    }
    m_pCapture->SetManager(m_Services.mainShortcuts);
    // The filter is the search box of the program's lists.
    if (m_pFilter->ReplaceEdit(GetDlgItemHwnd(kHkFilter))) {
        m_pFilter->SetIcon("IDR_SVG_FIND_RESOURCE", "IDR_SVG_FIND_RESOURCE_FOCUSED");
        m_pFilter->SetClearButtonIcon("IDR_SVG_CLOSE_RESOURCE");
        m_pFilter->SetIconPadding(6, false);
        m_pFilter->SetCueText(dlg::Key("HotkeySettings.SearchedAction", "Search for a command"));
    }
    // The program's schemes, by name.
    std::error_code ec;
    // The error_code overload turns a missing program folder into an empty loop, leaving Default
    // as the one choice.
    for (const auto& entry : fs::directory_iterator(GetShortcutsProgramFolder(), ec)) {
        const fs::path& p = entry.path();
        if (p.extension() == ".xml" && IsRegularFile(p))
            m_Schemes.push_back(p.filename().string());
    }
    // Directory order is unspecified, so the names are sorted to give a stable list. Default
    // occupies position 0 of the box, which puts m_Schemes[i] at position i + 1; the selection
    // code in both directions relies on that offset.
    std::sort(m_Schemes.begin(), m_Schemes.end());
    m_pSchemeList->AddString("Default");
    for (const std::string& s : m_Schemes)
        m_pSchemeList->AddString(fs::path(s).stem().string());
    m_strScheme = SafeSchemeName(settings::GetAppParams().UsedShortcuts);
    // These controls act on a selected command, and none is selected yet; OnCommandSelected
    // enables them as needed.
    for (UINT id : {kHkShortcuts, kHkRemove, kHkCapture, kHkAssign})
        dlg::Enable(*this, id, false);
}

// Does its work on the first showing alone. It copies the user's scheme files to ".orig" before
// any edit is possible, and OnCancel uses those copies to undo whatever was saved in between.
void CHotkeysPageDlg::OnPageShown(bool) {
    if (m_bLoaded)
        return;
    const std::string folder = UserFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& p = entry.path();
        // The copies end in ".orig", so they fail this test even if the running iteration comes
        // across them.
        if (p.extension() != ".xml" || !IsRegularFile(p))
            continue;
        const std::string name = p.filename().string();
        std::error_code copyError;
        fs::copy_file(p, folder + name + ".orig", fs::copy_options::overwrite_existing, copyError);
        // A name is recorded only when its copy succeeded, so OnCancel never tries to restore from
        // a copy that was not made.
        if (!copyError)
            m_BackedUp.push_back(name);
    }
    // Must be set before the call below, which returns at once while the flag is false.
    m_bLoaded = true;
    ReloadFromSettings(0);
}

// Rebuilds all group managers from the current scheme, discarding unsaved edits and invalidating
// pointers from GetGroupManager. The user's file takes precedence over the program's file.
void CHotkeysPageDlg::LoadGroups() {
    std::string path = UserSchemePath();
    if (!IsRegularFile(path))
        path = GetShortcutsProgramFolder() +
               (m_strScheme.empty() ? std::string("Default.dxml") : m_strScheme);
    pugi::xml_document doc;
    const bool loaded = LoadExchangeFile(path, "Shortcuts", doc);
    // root is a handle into doc, so doc has to stay alive until the loop below is done.
    const pugi::xml_node root = loaded ? doc.document_element() : pugi::xml_node();
    m_Groups.clear();
    for (const GroupRow& g : kGroups) {
        Group& group = m_Groups[g.id];
        group.name = g.name;
        // If the file could not be loaded the groups are still created, with a null root passed
        // on, so the rest of the page finds a manager for each row of kGroups.
        ApplyKeyboardShortcuts(&group.manager, g.id, loaded ? &root : nullptr, g.name);
    }
}

// Reason 0 is the first showing: it sets the scheme box and builds the command list. Reason 1
// follows a scheme change or reset, where the commands stay the same and refreshing the key column
// is enough.
void CHotkeysPageDlg::ReloadFromSettings(int reason) {
    if (!m_bLoaded)
        return;
    if (reason == 0) {
        if (m_strScheme.empty())
            m_pSchemeList->SetCurSel(0);
        else if (auto it = std::find(m_Schemes.begin(), m_Schemes.end(), m_strScheme);
                 it != m_Schemes.end())
            m_pSchemeList->SetCurSel(int(it - m_Schemes.begin()) + 1);
    }
    LoadGroups();
    if (reason == 1)
        RefreshShortcutColumn();
    else
        BuildList();
    // A filter already typed is applied again after 100 ms, sooner than the 600 ms allowed while
    // typing.
    if (!GetDlgItemText(kHkFilter).empty()) {
        KillTimer(kFilterTimer);
        m_nFilterTimer = SetTimer(kFilterTimer, 100);
    }
}

namespace {

// Stores the command id in the data of item 0 and the group in that of item 1, where CommandOf and
// GroupOf read them. The caller gets a raw pointer and must either add the record to a list or
// release it.
wk::ReportRecord* MakeRecord(const std::string& caption, const std::string& tooltip, UINT id,
                             unsigned group, bool bold) {
    auto* record = new wk::ReportRecord();
    auto* name = new wk::ReportItemText();
    name->SetValue(caption);
    name->SetTooltip(tooltip);
    name->SetItemData(wk::DWORD_PTR(id));
    name->SetBold(bold ? TRUE : FALSE);
    record->AddItem(name);
    auto* keys = new wk::ReportItemText();
    keys->SetItemData(wk::DWORD_PTR(group));
    record->AddItem(keys);
    record->SetExpanded(TRUE);
    return record;
}

// Converts rows to records below a parent, recursively. Menu records get command 0 and group 0,
// which keeps them from being treated as commands.
void AddRows(wk::ReportRecords* into, const std::vector<ShortcutCommandRow>& rows,
             const std::string& title, unsigned group) {
    for (const ShortcutCommandRow& row : rows) {
        if (row.id == 0) {
            if (row.children.empty())
                continue;
            wk::ReportRecord* menu = MakeRecord(row.caption, "", 0, 0, false);
            AddRows(menu->GetChilds(), row.children, title, group);
            // A menu can end up empty when its own submenus had nothing to show; it was not handed
            // to a list, so it has to be released here.
            if (menu->HasChildren())
                into->Add(menu);
            else
                menu->Release();
            continue;
        }
        // The section title goes into the caption so that a command can be told apart outside its
        // branch, as in the conflict field: title "Player" and caption "Mute audio" give "[Player]
        // Mute audio".
        const std::string caption = title.empty() ? row.caption : "[" + title + "] " + row.caption;
        wk::ReportRecord* record = MakeRecord(caption, row.tooltip, row.id, group, false);
        if (!row.children.empty())
            AddRows(record->GetChilds(), row.children, title, group);
        into->Add(record);
    }
}

} // namespace

// Recreates the whole tree, one bold top record per section. Key texts are filled in before
// Populate, so the managers must already be loaded; ReloadFromSettings calls LoadGroups first.
void CHotkeysPageDlg::BuildList() {
    m_pList->ResetContent();
    std::vector<ShortcutSection> sections;
    if (m_Services.ribbonSections)
        for (ShortcutSection& s : m_Services.ribbonSections()) {
            // Ribbon commands belong to the Main group whatever group the callback set, so their
            // shortcuts are looked up in that manager.
            s.group = 221;
            sections.push_back(std::move(s));
        }
    auto section = [&](unsigned group, std::vector<ShortcutCommandRow> rows) {
        const char* key = nullptr;
        for (const GroupRow& g : kGroups)
            if (g.id == group)
                key = g.titleKey;
        sections.push_back(ShortcutSection{key ? dlg::Key(key) : "", group, std::move(rows)});
    };
    // The order of the arguments is the order on screen: timeline shows its bar commands first,
    // curve its built-in ones.
    auto join = [](std::vector<ShortcutCommandRow> a, std::vector<ShortcutCommandRow> b) {
        a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
        return a;
    };
    section(223, join(BarResourceRows("IDR_XCB_TIMELINE"), BuiltInRows(223)));
    section(274, join(BuiltInRows(274), BarResourceRows("IDR_XCB_TOOLBAR4")));
    section(275, BarResourceRows("IDR_XCB_TIMELINE2"));
    section(278, BarResourceRows("IDR_XCB_TOOLBAR3"));
    section(501, BuiltInRows(501));
    section(538, BuiltInRows(538));
    section(544, BuiltInRows(544));
    for (const ShortcutSection& s : sections) {
        wk::ReportRecord* top = MakeRecord(s.title, "", 0, 0, true);
        AddRows(top->GetChilds(), s.rows, s.title, s.group);
        m_pList->AddRecord(top);
    }
    RefreshShortcutColumn();
    m_pList->Populate();
}

// Joins the chords of a command in table order, so two chords A and B read "A; B". Command 0 or an
// unknown group gives an empty string, which keeps the column blank for titles and menus.
std::string CHotkeysPageDlg::GetShortcutText(unsigned group, UINT command) const {
    auto it = m_Groups.find(group);
    if (it == m_Groups.end() || command == 0)
        return {};
    std::string text;
    for (const wk::Shortcut& s : it->second.manager.GetShortcuts())
        if (s.command == command) {
            if (!text.empty())
                text += "; ";
            text += wk::FormatShortcutKeys(s);
        }
    return text;
}

namespace {

// Visits a parent before its children and accepts a null list. It walks records rather than
// visible rows, so commands hidden by the filter are reached as well.
template <class F> void WalkRecords(wk::ReportRecords* records, const F& visit) {
    for (int i = 0; records && i < records->GetCount(); ++i)
        if (wk::ReportRecord* r = records->GetAt(i)) {
            visit(r);
            if (r->HasChildren())
                WalkRecords(r->GetChilds(), visit);
        }
}

// Gives 0 for a null record or missing item, the same value titles and menus carry, so callers
// need just one test for "not a command".
UINT CommandOf(const wk::ReportRecord* r) {
    const wk::ReportItem* item = r ? r->GetItem(0) : nullptr;
    return item ? UINT(item->GetItemData()) : 0;
}
unsigned GroupOf(const wk::ReportRecord* r) {
    const wk::ReportItem* item = r ? r->GetItem(1) : nullptr;
    return item ? unsigned(item->GetItemData()) : 0;
}

} // namespace

// Recomputes the key text of all records, because moving a chord from one command to another
// changes two of them.
void CHotkeysPageDlg::RefreshShortcutColumn() {
    WalkRecords(m_pList->GetRecords(), [&](wk::ReportRecord* r) {
        if (auto* keys = dynamic_cast<wk::ReportItemText*>(r->GetItem(1)))
            keys->SetValue(GetShortcutText(GroupOf(r), CommandOf(r)));
    });
    if (m_pList->IsWindow())
        m_pList->Invalidate();
}

std::vector<std::string> CHotkeysPageDlg::GetCommandCaptions() const {
    std::vector<std::string> out;
    WalkRecords(m_pList->GetRecords(), [&](wk::ReportRecord* r) {
        if (CommandOf(r) > 0 && GroupOf(r) > 0)
            out.push_back(r->GetItem(0)->GetCaption(nullptr));
    });
    return out;
}

void CHotkeysPageDlg::OnSchemeChanged() {
    // Saving comes before m_strScheme changes; the other way round, the old scheme's edits would
    // be written to the new scheme's file.
    if (m_bModified)
        SaveScheme();
    const int index = m_pSchemeList->GetCurSel();
    // Position 3 selects m_Schemes[2]. Position 0, no selection (-1) and an index past the end all
    // give the empty name, meaning Default.
    m_strScheme = index >= 1 && index - 1 < int(m_Schemes.size()) ? m_Schemes[size_t(index - 1)]
                                                                  : std::string();
    m_bShortcutsChanged = true;
    ReloadFromSettings(1);
}

// Setting the selection from code sends no CBN_SELCHANGE, so the handler is called directly.
void CHotkeysPageDlg::ChooseScheme(int index) {
    m_pSchemeList->SetCurSel(index);
    OnSchemeChanged();
}

// Moves the user's copy aside, after which LoadGroups falls back to the program's file for the
// same scheme. When the confirmation message is disabled, the reset goes ahead without a question.
void CHotkeysPageDlg::ResetScheme() {
    if (base::CLanguageManager::Instance().IsMessageEnabled("Messages.RemoveShortcutsScheme")) {
        INT_PTR answer = 0;
        msg::CMessage("Messages.RemoveShortcutsScheme", 0x100 | msg::kYes | msg::kNo, 0)
            .Show(answer, this);
        if (answer != wk::IDYES)
            return;
    }
    const std::string path = UserSchemePath();
    if (IsRegularFile(path)) {
        std::error_code ec;
        // The name now ends in ".bak", so the ".xml" tests elsewhere pass over it. If the rename
        // fails, the user's file stays and is what gets loaded again.
        fs::rename(path, path + ".bak", ec); // replaces an older copy in one step
    }
    m_bShortcutsChanged = true;
    ReloadFromSettings(1);
}

// Null unless exactly one row is selected and it is a real command, so the editing handlers do
// nothing on titles, menus or multiple rows.
wk::ReportRecord* CHotkeysPageDlg::SelectedCommandRecord() const {
    wk::ReportSelectedRows* rows = m_pList->GetSelectedRows();
    if (!rows || rows->GetCount() != 1 || !rows->GetAt(0))
        return nullptr;
    wk::ReportRecord* r = rows->GetAt(0)->GetRecord();
    return CommandOf(r) > 0 && GroupOf(r) > 0 ? r : nullptr;
}

// Finds the record among all records but can focus it only if it currently has a row; otherwise it
// returns false and leaves the selection alone.
bool CHotkeysPageDlg::SelectCommand(unsigned group, UINT command) {
    wk::ReportRecord* found = nullptr;
    WalkRecords(m_pList->GetRecords(), [&](wk::ReportRecord* r) {
        if (!found && CommandOf(r) == command && GroupOf(r) == group)
            found = r;
    });
    wk::ReportRow* row = found && m_pList->GetRows() ? m_pList->GetRows()->Find(found) : nullptr;
    if (!row)
        return false;
    m_pList->SetFocusedRow(row, TRUE);
    OnCommandSelected();
    return true;
}

void CHotkeysPageDlg::OnListSelChanged(wk::NMHDR*, LRESULT* result) {
    if (result)
        *result = 0;
    OnCommandSelected();
}

// Clears and disables everything first, then enables what the new selection allows, so nothing
// from the previous command remains. Assign stays off until OnCaptureChanged sees a valid chord.
// The guard stops a nested call from starting the work again.
void CHotkeysPageDlg::OnCommandSelected() {
    if (m_bGuard)
        return;
    dlg::Busy guard(m_bGuard);
    m_pShortcutList->ResetContent();
    m_pCapture->ResetCapture();
    SetDlgItemText(kHkConflict, "");
    for (UINT id : {kHkShortcuts, kHkRemove, kHkCapture, kHkAssign})
        dlg::Enable(*this, id, false);
    if (SelectedCommandRecord()) {
        dlg::Enable(*this, kHkCapture, true);
        FillShortcuts(-1);
    }
}

// Lists the selected command's chords. selectIndex is a position in the manager's table, not in
// the box; -1 picks the first chord found.
void CHotkeysPageDlg::FillShortcuts(int selectIndex) {
    m_pShortcutList->ResetContent();
    wk::ReportRecord* r = SelectedCommandRecord();
    wk::ShortcutManager* manager = r ? GetGroupManager(GroupOf(r)) : nullptr;
    if (!manager)
        return;
    int select = -1;
    const auto& table = manager->GetShortcuts();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].command != CommandOf(r))
            continue;
        const std::string text = wk::FormatShortcutKeys(table[i]);
        const int at = m_pShortcutList->AddString(text);
        // The table mixes the chords of all commands in the group, so box and table positions
        // differ. If the command owns table entries 3 and 8, box items 0 and 1 carry 3 and 8, and
        // OnRemove erases by that value.
        m_pShortcutList->SetItemData(at, LPARAM(i));
        if (at == 0) {
            dlg::Enable(*this, kHkRemove, true);
            dlg::Enable(*this, kHkShortcuts, true);
        }
        if (select < 0 && (selectIndex < 0 || int(i) == selectIndex))
            select = at;
    }
    if (select >= 0)
        m_pShortcutList->SetCurSel(select);
}

bool CHotkeysPageDlg::CaptureKeys(const std::string& keys) {
    const bool parsed = m_pCapture->SetKeys(keys);
    OnCaptureChanged();
    return parsed;
}

// Enables Assign for a valid chord and names the command that already holds it. Only the selected
// command's group is searched, so the same keys may serve in several groups. A conflict does not
// disable Assign; OnAssign asks about it.
void CHotkeysPageDlg::OnCaptureChanged() {
    const wk::Shortcut& capture = m_pCapture->GetCapture();
    std::string conflict;
    const bool valid = m_pCapture->IsValidCapture();
    dlg::Enable(*this, kHkAssign, valid);
    if (valid)
        if (wk::ReportRecord* r = SelectedCommandRecord())
            if (wk::ShortcutManager* manager = GetGroupManager(GroupOf(r)))
                for (const wk::Shortcut& s : manager->GetShortcuts()) {
                    if (!SameChords(s, capture))
                        continue;
                    wk::ReportRecord* holder = nullptr;
                    WalkRecords(m_pList->GetRecords(), [&](wk::ReportRecord* x) {
                        if (!holder && CommandOf(x) == s.command && GroupOf(x) == GroupOf(r))
                            holder = x;
                    });
                    // A table may hold a command that has no record in the list; its number is
                    // shown instead, for example "Action not found: 7022" in English.
                    conflict = holder
                                   ? holder->GetItem(0)->GetCaption(nullptr)
                                   : dlg::Key("HotkeySettings.ActionNotFound", "Action not found") +
                                         ": " + std::to_string(s.command);
                    break;
                }
    SetDlgItemText(kHkConflict, conflict);
}

std::string CHotkeysPageDlg::GetConflictText() const {
    return GetDlgItemText(kHkConflict);
}

void CHotkeysPageDlg::OnAssign() {
    wk::ReportRecord* r = SelectedCommandRecord();
    wk::ShortcutManager* manager = r ? GetGroupManager(GroupOf(r)) : nullptr;
    if (!manager || !m_pCapture->IsValidCapture())
        return;
    wk::Shortcut entry = m_pCapture->GetCapture();
    entry.command = CommandOf(r);
    auto& table = manager->GetShortcuts();
    auto held = std::find_if(table.begin(), table.end(),
                             [&](const wk::Shortcut& s) { return SameChords(s, entry); });
    // Looks for the chord before adding it, so that assigning does not create a second entry for
    // the same keys. If the selected command already has it, nothing changes but the capture
    // field; if another command has it, the user must agree to take it away.
    if (held != table.end()) {
        if (held->command == entry.command) {
            m_pCapture->ResetCapture();
            return;
        }
        INT_PTR answer = 0;
        msg::CMessage(9176, 0x100 | msg::kYes | msg::kNo, 0).Show(answer, this);
        if (answer != wk::IDYES)
            return;
        // Erasing invalidates held and shifts later entries, so the new entry is appended
        // afterwards and its index taken from the final size.
        table.erase(held);
    }
    table.push_back(entry);
    m_bModified = true;
    m_bShortcutsChanged = true;
    m_pCapture->ResetCapture();
    FillShortcuts(int(table.size()) - 1);
    RefreshShortcutColumn();
}

// Erases the chord chosen in the box through its stored table index. Later entries move down by
// one, so entry 5 becomes 4 when 4 is removed; the box is refilled to renew the stored indices.
void CHotkeysPageDlg::OnRemove() {
    wk::ReportRecord* r = SelectedCommandRecord();
    wk::ShortcutManager* manager = r ? GetGroupManager(GroupOf(r)) : nullptr;
    const int choice = m_pShortcutList->GetCurSel();
    if (!manager || choice < 0)
        return;
    const size_t index = size_t(m_pShortcutList->GetItemData(choice));
    auto& table = manager->GetShortcuts();
    if (index >= table.size())
        return;
    table.erase(table.begin() + std::ptrdiff_t(index));
    m_bModified = true;
    m_bShortcutsChanged = true;
    FillShortcuts(-1);
    RefreshShortcutColumn();
}

// Applies the filter at once, and ApplyFilter also cancels any timer the text change may have
// started.
void CHotkeysPageDlg::SetFilterText(const std::string& text) {
    SetDlgItemText(kHkFilter, text);
    ApplyFilter();
}

// Restarting the timer on each change means the list is filtered 600 ms after the last keystroke
// instead of at every letter.
void CHotkeysPageDlg::OnFilterChanged() {
    KillTimer(kFilterTimer);
    m_nFilterTimer = SetTimer(kFilterTimer, 600);
}

void CHotkeysPageDlg::OnTimer(UINT_PTR id) {
    if (id == kFilterTimer)
        ApplyFilter();
}

// Windows timers repeat, so stopping it here is what makes the delay a single shot.
void CHotkeysPageDlg::ApplyFilter() {
    KillTimer(kFilterTimer);
    m_nFilterTimer = 0;
    // The selection is remembered as records because Populate renews the rows. Afterwards the
    // records that still have a row are selected again, and those filtered out are skipped.
    std::vector<wk::ReportRecord*> selected;
    if (wk::ReportSelectedRows* rows = m_pList->GetSelectedRows())
        for (int i = 0; i < rows->GetCount(); ++i)
            if (rows->GetAt(i))
                selected.push_back(rows->GetAt(i)->GetRecord());
    m_pList->SetFilterText(GetDlgItemText(kHkFilter));
    m_pList->Populate();
    for (wk::ReportRecord* r : selected)
        if (wk::ReportRow* row = m_pList->GetRows()->Find(r))
            m_pList->GetSelectedRows()->Add(row);
    m_pList->Invalidate();
}

// Writes all groups to the user's copy of the current scheme, including those not shown in the
// list, and does nothing without pending edits. The program's own files are not written.
void CHotkeysPageDlg::SaveScheme() {
    if (!m_bModified)
        return;
    m_bModified = false;
    std::vector<ShortcutGroupContent> groups;
    for (const auto& [id, group] : m_Groups)
        groups.push_back(ShortcutGroupContent{group.name, id, group.manager.GetShortcuts()});
    std::error_code ec;
    fs::create_directories(UserFolder(), ec);
    const std::string path = UserSchemePath();
    // The check has to precede the save, since afterwards the file exists either way. The names
    // noted here tell OnCancel which files the page itself created.
    if (!IsRegularFile(path))
        m_Written.insert(fs::path(path).filename().string());
    SaveKeyboardShortcuts(path, std::move(groups));
}

// Makes the edits final by deleting the copies, storing the scheme name in the settings and saving
// pending edits. On a page that was never shown there are no copies and no edits, so those steps
// do nothing.
void CHotkeysPageDlg::OnOK() {
    KillTimer(kFilterTimer);
    m_nFilterTimer = 0;
    const std::string folder = UserFolder();
    for (const std::string& name : m_BackedUp) {
        std::error_code ec;
        fs::remove(folder + name + ".orig", ec);
    }
    m_BackedUp.clear();
    settings::GetAppParams().UsedShortcuts = m_strScheme;
    SaveScheme();
}

// Undoes what scheme changes and resets did to the files during the dialog. Unsaved edits need no
// handling, as they exist only in m_Groups. If the page was never shown, there is nothing to undo.
void CHotkeysPageDlg::OnCancel() {
    KillTimer(kFilterTimer);
    m_nFilterTimer = 0;
    if (!m_bLoaded)
        return;
    const std::string folder = UserFolder();
    // Taken before m_BackedUp is cleared, because the loop below still needs to know which files
    // were there at the first showing.
    const std::set<std::string> existed(m_BackedUp.begin(), m_BackedUp.end());
    for (const std::string& name : m_BackedUp) {
        std::error_code ec;
        // Renaming replaces a changed scheme file with its copy, and also brings back one that
        // ResetScheme moved to ".bak".
        fs::rename(folder + name + ".orig", folder + name, ec);
    }
    m_BackedUp.clear();
    // A scheme file written since the first showing, where none existed then, goes too.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& p = entry.path();
        // Both conditions are needed: a file that was reset and then saved is in m_Written
        // although it existed before, and a file put there by something else is in neither set and
        // must stay.
        if (p.extension() == ".xml" && IsRegularFile(p) && !existed.count(p.filename().string()) &&
            m_Written.count(p.filename().string())) {
            std::error_code removeError;
            fs::remove(p, removeError);
        }
    }
}

} // namespace qc::ui
