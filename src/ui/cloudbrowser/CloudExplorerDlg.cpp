/*
 * Shows a file dialog over cloud storage, with a folder tree, a file list, a path box and a name
 * box, and answers full cloud paths. m_Home owns the loaded items through their child lists;
 * m_Current and the data of tree and list rows are plain pointers into them, so rows must go
 * before their items. OnInitDialog prepares the controls and posts a message, on which OnShown
 * signs in and lists the top. Folder moves call OpenFolder, then FillFileList. m_Notify mutes
 * handlers while code changes the controls, and OnOK turns the name box into m_Results.
 */
#include "ui/cloudbrowser/CloudExplorerDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "base/support/CloudPath.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/Menu.h"
#include "ui/controls/DialogKit.h"
#include "ui/icons/IconLoader.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/ShellTypeInfo.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {

namespace {

// The path box text starts with this. It ends in a backslash, so a name can follow it directly at
// the top folder.
constexpr const char* kPrefix = "\\\\.\\zarnik_cloud\\";
// Posted by OnInitDialog to the dialog itself, so that OnShown runs from the message loop once
// initialisation has returned.
constexpr UINT kShownMessage = wk::WM_APP + 0x226;
constexpr UINT kViewMenu = 153;
constexpr UINT kContextMenu = 539;
constexpr DWORD kCreatePrompt = 0x2000; // the file dialogs' create question (save mode)

// Folds ASCII letters only. Other bytes, such as those of UTF-8 sequences, stay as they are, so
// accented capitals still differ from their small forms.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}
// Folding never changes the length, so the size test can settle most mismatches without making the
// two copies.
bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && Lower(a) == Lower(b);
}
// Gives an empty string for a text of blanks only, which callers use to recognise a missing name.
// Blanks inside the text are kept.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}
std::string KeyText(const char* key) {
    return base::CLanguageManager::Instance().GetStringByKey(key);
}
// The two-decimal number form of the dialogs: whole values at the given decimals without any.
std::string FormatDoubleUpTo2(double value, int decimals, bool trim) {
    char buffer[64];
    const double scale = std::pow(10.0, decimals);
    // Whole means whole after rounding at the given decimals. With 3 decimals, 1.9996 gives 2000
    // on both sides and prints as "2"; 1.5 gives 1500 against 2000 and prints as "1.50".
    if (trim && std::round(value * scale) == std::round(value) * scale)
        std::snprintf(buffer, sizeof buffer, "%0.0f", value);
    else if (decimals == 0)
        std::snprintf(buffer, sizeof buffer, "%0.0f", value);
    else if (decimals == 1)
        std::snprintf(buffer, sizeof buffer, "%0.1f", value);
    else if (decimals <= 9)
        std::snprintf(buffer, sizeof buffer, "%0.2f", value);
    else
        std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}
// A printf text with text arguments from the language: only "%s" conversions are filled, so an
// outside text never acts as a format.
std::string FillTexts(const std::string& format, const std::vector<std::string>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // "50%% of %s" with the argument "2" becomes "50% of 2". A "%s" beyond the arguments
        // becomes empty, and a lone "%" or a conversion such as "%d" is copied as it stands.
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's') {
                out += next < args.size() ? args[next++] : std::string();
                ++i;
                continue;
            }
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

wk::DialogTemplate MakeTemplate(bool multiple) {
    using D = CCloudExplorerDlg;
    wk::DialogTemplate t;
    t.id = 590;
    t.caption = "Cloud explorer";
    t.size = SIZE{527, 276};
    t.style = wk::WS_POPUP | wk::WS_CAPTION | wk::WS_SYSMENU | wk::WS_THICKFRAME;
    // Single selection is part of the list's creation style, so it has to be settled before the
    // window exists; DoModal builds the template again once the flags are known.
    const DWORD listStyle = wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::WS_BORDER |
                            wk::LVS_REPORT | (multiple ? 0 : wk::LVS_SINGLESEL);
    t.items = {
        wk::DialogItem{D::IDC_LIST, wk::kListViewClass, "", RECT{129, 42, 520, 230}, listStyle},
        dlg::Item(D::IDC_TREE, wk::kTreeViewClass, RECT{7, 42, 127, 230},
                  wk::WS_TABSTOP | wk::WS_BORDER),
        dlg::Label(D::IDC_NAME_LABEL, "File name:", RECT{7, 240, 122, 248}, wk::SS_RIGHT),
        dlg::EditBox(D::IDC_NAME, RECT{129, 237, 406, 251}),
        dlg::Item(D::IDC_TYPES, wk::kComboBoxClass, RECT{413, 238, 520, 268},
                  wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP),
        dlg::Button(D::IDC_BACK, "Back", RECT{7, 7, 25, 21}, wk::BS_OWNERDRAW),
        dlg::Button(D::IDC_FORWARD, "Forward", RECT{27, 7, 45, 21}, wk::BS_OWNERDRAW),
        dlg::Button(D::IDC_UP, "Up", RECT{47, 7, 65, 21}, wk::BS_OWNERDRAW),
        dlg::EditBox(D::IDC_PATH, RECT{67, 7, 499, 21}, wk::ES_READONLY),
        dlg::Button(D::IDC_REFRESH, "Refresh", RECT{502, 7, 520, 21}, wk::BS_OWNERDRAW),
        dlg::Button(D::IDC_CREATE, "Create folder", RECT{447, 24, 465, 38}, wk::BS_OWNERDRAW),
        dlg::Button(D::IDC_VIEW, "View type", RECT{466, 24, 499, 38}, wk::BS_OWNERDRAW),
        dlg::Button(wk::IDOK, "Save", RECT{413, 255, 463, 269}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{470, 255, 520, 269}),
        dlg::Label(D::IDC_STORAGE_LABEL, "Cloud storage:", RECT{7, 256, 122, 264}, wk::SS_RIGHT),
        dlg::Label(D::IDC_STORAGE, "00.00 MB of 00 GB", RECT{129, 256, 406, 264}),
    };
    return t;
}

// Placeholder pictures of the image lists: the cloud (0), the folder (1) and file types.
gfx::Image Swatch(int size, std::uint32_t argb) {
    gfx::Image image(size, size);
    for (int y = 1; y < size - 1; ++y)
        for (int x = 1; x < size - 1; ++x)
            image.SetPixel(x, y, argb);
    return image;
}

// A picture of the image lists: the SVG drawn at the size scaled to the display, else (no picture
// installed, or none drawn) a flat square of the colour.
gfx::Image ListPicture(const std::optional<std::string>& svg, int size, std::uint32_t argb) {
    const int scaled = wk::ScaleX(size);
    gfx::Image image;
    if (svg && wk::RasterizeSvg(*svg, scaled, scaled, image) && !image.IsNull())
        return image;
    return Swatch(scaled, argb);
}

} // namespace

// ---- free helpers

std::string FormatItemSize(std::int64_t size) {
    // 1023 stays in bytes, 1536 gives 1.50 Kb and 2048 gives 2 Kb. One byte short of a megabyte
    // still counts as Kb and rounds to 1024.00.
    if (size < 1024)
        return std::to_string(size) + " " + dlg::Str(20034, "Bytes");
    if (size < 1024 * 1024)
        return FormatDoubleUpTo2(double(size) / 1024.0, 3, true) + " " + dlg::Str(20033, "Kb");
    return FormatDoubleUpTo2(double(size) / (1024.0 * 1024.0), 3, true) + " " +
           dlg::Str(20032, "Mb");
}

// Converts 100 ns ticks since 1601 to whole seconds since 1970, dropping the fraction. Times
// before 1970, an unset zero included, give -1, which FormatModifiedText takes as no date.
std::int64_t DateTimeToUnixTime(const utility::datetime& time) {
    constexpr std::uint64_t kEpoch = 116444736000000000ull; // 1970 in 100 ns since 1601
    const std::uint64_t ticks = time.to_interval();
    // The test must precede the subtraction: the values are unsigned, and an earlier time would
    // wrap round to a huge number.
    if (ticks < kEpoch)
        return -1;
    return std::int64_t((ticks - kEpoch) / 10000000ull);
}

// Gives date and time in the local time zone and the C locale's own format. A time that cannot be
// shown gives a single blank instead of an error.
std::string FormatModifiedText(const utility::datetime& time) {
    const std::int64_t t = DateTimeToUnixTime(time);
    if (t < 0)
        return " ";
    const std::time_t value = std::time_t(t);
    std::tm local{};
    if (!localtime_r(&value, &local) || local.tm_year + 1900 > 9998)
        return " ";
    char date[129], clock[129];
    // strftime answers 0 when the text does not fit its buffer, whose contents may then not be
    // used.
    if (!std::strftime(date, sizeof date, "%x", &local) ||
        !std::strftime(clock, sizeof clock, "%X", &local))
        return " ";
    return std::string(date) + " " + clock;
}

// Looks for the extension, dot included, as a whole entry of a list such as ".qrc;*.db", ignoring
// ASCII case. A name without an extension never matches.
bool ExtensionMatches(const std::string& extension, const std::string& pattern) {
    if (extension.empty())
        return false;
    const std::string ext = Lower(extension), pat = Lower(pattern);
    // A hit counts only when the entry ends right after it. In ".qrc;*.db", ".db" is found at 6
    // and ends at 9, the end of the text, so it matches; ".qr" is followed by "c", so the search
    // goes on and fails.
    for (size_t at = pat.find(ext); at != std::string::npos; at = pat.find(ext, at + 1)) {
        const size_t end = at + ext.size();
        if (end == pat.size() || pat[end] == ';')
            return true;
    }
    return false;
}

// Returns the part from the last dot on, dot included: "a.b.txt" gives ".txt" and "name." gives
// ".". A dot that belongs to a folder, as in "a.b\c", does not count.
std::string NameExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return name.substr(dot);
}

// ---- items

CExplorerItem* CExplorerItem::FindChild(const std::string& name) const {
    // Only direct children are searched, and the first match wins. The answer is meaningful only
    // after LoadChildren has filled this folder; before that every name seems missing.
    for (const auto& child : children)
        if (SameNoCase(child->Name(), name))
            return child.get();
    return nullptr;
}

// Searches depth first by address, not by name, and answers the folder whose child list holds the
// target. It gives null when the target is this item itself or lies outside this branch.
CExplorerItem* CExplorerItem::FindParent(const CExplorerItem* target) {
    for (const auto& child : children) {
        if (child.get() == target)
            return this;
        if (CExplorerItem* found = child->FindParent(target))
            return found;
    }
    return nullptr;
}

// ---- client

std::vector<std::int64_t> CCachedCloudClient::ListChildIds(std::int64_t folderId, bool reload) {
    // Only the last folder listed is kept. Asking for the same one again costs no request unless
    // reload is set; asking for another one replaces it.
    if (folderId != m_CachedFolder || reload) {
        ++m_Listings;
        m_Cached = GetNodeChilds(folderId);
        m_CachedFolder = folderId;
        // The top is asked without a parent, which may answer every node: only those without
        // one belong there; nodes in the recycle bin are not shown.
        std::erase_if(m_Cached, [folderId](const CloudNodePtr& node) {
            return !node || (node->deletedIsSet() && node->getDeleted()) ||
                   (folderId == 0 && node->parentIsSet() && node->getParent() != 0);
        });
        // The index is rebuilt from the filtered list, so GetNode finds exactly the nodes whose
        // ids are returned below without asking for each one.
        m_CachedById.clear();
        m_CachedById.reserve(m_Cached.size());
        for (const auto& node : m_Cached)
            m_CachedById.emplace(node->getId(), node);
    }
    std::vector<std::int64_t> ids;
    ids.reserve(m_Cached.size());
    for (const auto& node : m_Cached)
        if (node)
            ids.push_back(node->getId());
    return ids;
}

CloudNodePtr CCachedCloudClient::GetNode(std::int64_t id) {
    // The top folder has no node of its own in the storage; the dialog makes one for it in its
    // constructor.
    if (id == 0)
        return {};
    // Nodes of the folder listed last come from memory. Any other id, such as that of a folder
    // just created, is asked for singly.
    if (const auto it = m_CachedById.find(id); it != m_CachedById.end())
        return it->second;
    return GetNodeInfo(id);
}

// Answers the new folder's id, or 0 when no node comes back. The cached listing is left alone, so
// the caller adds the item itself.
std::int64_t CCachedCloudClient::CreateFolder(std::int64_t parentId, const std::string& name) {
    const CloudNodePtr node = CreateCloudFolder(FormatCloudPath(cloud::CloudPath{parentId, name}));
    return node ? node->getId() : 0;
}

bool CCachedCloudClient::RenameNode(std::int64_t id, const std::string& name) {
    return RenameCloudFile(id, name);
}

// ---- dialog

WK_BEGIN_MESSAGE_MAP(CCloudExplorerDlg, wk::Dialog)
WK_ON_MESSAGE(kShownMessage, OnShown)
WK_ON_BN_CLICKED(IDC_BACK, OnBack)
WK_ON_BN_CLICKED(IDC_FORWARD, OnForward)
WK_ON_BN_CLICKED(IDC_UP, OnUp)
WK_ON_BN_CLICKED(IDC_REFRESH, OnRefresh)
WK_ON_BN_CLICKED(IDC_VIEW, OnViewType)
WK_ON_BN_CLICKED(IDC_CREATE, OnCreateFolder)
WK_ON_COMMAND(ID_CREATE_FOLDER, OnCreateFolder)
WK_ON_COMMAND(ID_DELETE, OnDelete)
WK_ON_COMMAND(ID_RENAME_TREE, OnRename)
WK_ON_COMMAND(ID_RENAME_LIST, OnRename)
WK_ON_CBN_SELCHANGE(IDC_TYPES, OnTypeChanged)
WK_ON_EN_CHANGE(IDC_NAME, OnNameChanged)
WK_ON_NOTIFY(wk::LVN_ITEMCHANGED, IDC_LIST, OnListItemChanged)
WK_ON_NOTIFY(wk::LVN_COLUMNCLICK, IDC_LIST, OnListColumnClick)
WK_ON_NOTIFY(wk::NM_DBLCLK, IDC_LIST, OnListDblClk)
WK_ON_NOTIFY(wk::NM_RCLICK, IDC_LIST, OnListRClick)
WK_ON_NOTIFY(wk::LVN_KEYDOWN, IDC_LIST, OnListKeyDown)
WK_ON_NOTIFY(wk::TVN_SELCHANGED, IDC_TREE, OnTreeSelChanged)
WK_ON_NOTIFY(wk::NM_RCLICK, IDC_TREE, OnTreeRClick)
WK_ON_NOTIFY(wk::TVN_KEYDOWN, IDC_TREE, OnTreeKeyDown)
WK_END_MESSAGE_MAP()

CCloudExplorerDlg::CCloudExplorerDlg(std::string serviceAddress, SignIn signIn, wk::Wnd* parent)
    : wk::Dialog(MakeTemplate(false), parent), m_ServiceAddress(std::move(serviceAddress)),
      m_SignIn(std::move(signIn)),
      m_Client(std::make_unique<CCachedCloudClient>(m_ServiceAddress)) {
    m_FolderText = KeyText("Dialog.Folder");
    m_Home = std::make_unique<CExplorerItem>();
    // The top folder is a made-up node with id 0, the same id that stands for the top in
    // ListChildIds and the cloud paths. It lets the top be handled like any other folder item.
    auto home = std::make_shared<org::openapitools::client::model::Node>();
    home->setId(0);
    home->setType(0);
    home->setName(KeyText("Dialog.Home"));
    m_Home->node = home;
    m_Home->typeText = m_FolderText;
    // m_Current is set from here on and never null, so the methods use it without a test.
    m_Current = m_Home.get();
}

CCloudExplorerDlg::~CCloudExplorerDlg() = default;

void CCloudExplorerDlg::SetParams(bool open, const char* defExt, const char* fileName,
                                  std::uint32_t flags, const char* filter) {
    m_Open = open;
    // Null texts keep the values set before. A default extension given as "*.qrc" is stored as
    // ".qrc", ready to be appended to a name.
    if (defExt) {
        m_DefExt = defExt;
        if (!m_DefExt.empty() && m_DefExt[0] == '*')
            m_DefExt.erase(0, 1);
    }
    if (fileName)
        m_FileName = fileName;
    m_Flags = flags;
    if (filter)
        m_Filter = filter;
}

// SetParams has to be called before this, since the template is built from the flags here and
// OnInitDialog reads the mode and the filter.
INT_PTR CCloudExplorerDlg::DoModal() {
    // The list's selection style follows the multiple-selection flag.
    m_Template = MakeTemplate((m_Flags & wk::OFN_ALLOWMULTISELECT) != 0);
    return wk::Dialog::DoModal();
}

std::string CCloudExplorerDlg::GetPathName() const {
    return m_Results.empty() ? std::string() : m_Results.front();
}

// Steps through the results: start with position 0 and go on until it turns -1. With two results
// it goes from 0 to 1 and then to -1, set along with the last path. A position out of range gives
// an empty path and -1.
std::string CCloudExplorerDlg::GetNextPathName(int& position) const {
    if (position < 0 || position >= int(m_Results.size())) {
        position = -1;
        return {};
    }
    std::string path = m_Results[size_t(position)];
    position = position + 1 < int(m_Results.size()) ? position + 1 : -1;
    return path;
}

BOOL CCloudExplorerDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // The controls are attached before anything below uses them; InitListAndTree and the filter
    // box work through these members.
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, IDC_LIST, m_List);
    wk::DDX_Control(&dx, IDC_TREE, m_Tree);
    wk::DDX_Control(&dx, IDC_TYPES, m_Types);
    // The tool buttons: their captions become their tooltips, their pictures the icons.
    static const std::pair<UINT, const char*> tools[] = {
        {IDC_BACK, "EXPLORER_LEFT_ARROW"},      {IDC_FORWARD, "EXPLORER_RIGHT_ARROW"},
        {IDC_UP, "EXPLORER_TO_UP_FOLDER"},      {IDC_REFRESH, "EXPLORER_REFRESH_FOLDER"},
        {IDC_CREATE, "EXPLORER_CREATE_FOLDER"}, {IDC_VIEW, "EXPLORER_LISTVIEW_TYPE"}};
    for (size_t i = 0; i < 6; ++i) {
        wk::DDX_Control(&dx, tools[i].first, m_Tools[i]);
        MoveCaptionToTooltip(&m_Tools[i]);
        m_Tools[i].SetSvgIcon(SIZE{0, 0}, tools[i].second);
    }
    // The filter pairs; the first empty description ends them.
    m_Filters.clear();
    // "A|*.a|B|*.b||" splits into A, *.a, B, *.b and two empty fields. The pairs are A with *.a
    // and B with *.b, and the empty third description stops the loop.
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t bar; (bar = m_Filter.find('|', start)) != std::string::npos; start = bar + 1)
        fields.push_back(m_Filter.substr(start, bar - start));
    fields.push_back(m_Filter.substr(start));
    for (size_t k = 0; k + 1 < fields.size() && !fields[k].empty(); k += 2)
        m_Filters.emplace_back(fields[k], fields[k + 1]);
    if (m_Filters.empty())
        m_Filters.emplace_back("*.*", ".*");
    // The box is filled in the order of m_Filters and is created without a sort style, so its
    // selected row is also the index into m_Filters.
    for (const auto& f : m_Filters)
        m_Types.AddString(f.first);
    m_Types.SetCurSel(0);
    m_FilterIndex = 0;
    SetWindowText(KeyText(m_Open ? "Dialog.Open" : "Dialog.SaveAs"));
    SetDlgItemText(wk::IDOK, KeyText(m_Open ? "Dialog.Open" : "Dialog.Save"));
    dlg::Enable(*this, IDC_BACK, false);
    dlg::Enable(*this, IDC_FORWARD, false);
    InitListAndTree();
    SetResize(IDC_LIST, 0, 0, 1, 1);
    SetResize(IDC_TREE, 0, 0, 0, 1);
    SetResize(IDC_NAME_LABEL, 0, 1, 0, 1);
    SetResize(IDC_NAME, 0, 1, 1, 1);
    SetResize(IDC_TYPES, 1, 1, 1, 1);
    SetResize(IDC_PATH, 0, 0, 1, 0);
    for (UINT id : {IDC_REFRESH, IDC_CREATE, IDC_VIEW})
        SetResize(id, 1, 0, 1, 0);
    SetResize(wk::IDOK, 1, 1, 1, 1);
    SetResize(wk::IDCANCEL, 1, 1, 1, 1);
    SetResize(IDC_STORAGE_LABEL, 0, 1, 0, 1);
    SetResize(IDC_STORAGE, 0, 1, 1, 1);
    dlg::CenterOnOwner(*this);
    // From here on the handlers take control notices as the user's. It comes after the filling
    // above, which must not be mistaken for clicks.
    m_Notify = true;
    // Posting, not sending, lets this method return before the sign-in starts, which may take time
    // or open windows of its own.
    PostMessage(kShownMessage);
    return TRUE;
}

void CCloudExplorerDlg::InitListAndTree() {
    RECT r{};
    m_List.GetClientRect(&r);
    // The last column takes what the division leaves over: a width of 400 gives 132, 66, 66 and
    // 136, which add up to 400 again.
    const int w = r.right - r.left, sixth = w / 6;
    m_List.InsertColumn(0, KeyText("Column.Name"), wk::LVCFMT_LEFT, 2 * sixth);
    m_List.InsertColumn(1, KeyText("Column.Size"), wk::LVCFMT_LEFT, sixth);
    m_List.InsertColumn(2, KeyText("Column.Type"), wk::LVCFMT_LEFT, sixth);
    m_List.InsertColumn(3, KeyText("Column.Modified"), wk::LVCFMT_LEFT, w - 4 * sixth);
    const std::optional<std::string> cloud = FreedesktopPicture("folder-cloud"),
                                     folder = FreedesktopPicture("folder");
    // All three lists must hold the same pictures in the same order, since one icon index is used
    // for whichever list is shown. The cloud is 0 and the folder 1; file kinds follow from 2.
    for (auto [list, size] : {std::pair{&m_Large, 48}, {&m_Small, 16}, {&m_Medium, 32}})
        *list = {ListPicture(cloud, size, 0xFF4A90D9), ListPicture(folder, size, 0xFFE8B84A)};
    m_List.SetImageLists(m_Large, m_Small);
    m_Tree.SetImageList(m_Small);
    // The top's row must exist before any folder is inserted, because InsertTreeItem refuses an
    // item whose parent has no row.
    m_Home->treeItem = m_Tree.InsertItem(m_Home->Name());
    m_Tree.SetItemImage(m_Home->treeItem, 0, 0);
    // The row carries the item's address, which OnTreeSelChanged turns back into the folder to
    // open.
    m_Tree.SetItemData(m_Home->treeItem, LPARAM(m_Home.get()));
}

LRESULT CCloudExplorerDlg::OnShown(WPARAM, LPARAM) {
    // A result of 0 means signed in. Without a sign-in function the result is 5, which shows
    // "Errors.CloudURL".
    const int result = m_SignIn ? m_SignIn(*m_Client) : 5;
    if (result != 0) {
        // OK is disabled before the message appears, as the dialog is still open while the message
        // is shown.
        dlg::Enable(*this, wk::IDOK, false);
        // A result of 2 closes the dialog without a message. The other values from 1 to 6 pick
        // their text by index, and anything outside that range gives the unknown error.
        if (result != 2) {
            static const char* keys[] = {"",
                                         "Errors.Memory",
                                         "Errors.CloudNoUserInfo",
                                         "Errors.CloudCredentials",
                                         "Errors.CloudNoResponse",
                                         "Errors.CloudURL",
                                         "Errors.CloudAPI"};
            ShowError(result > 0 && result < 7 ? keys[result] : "Errors.Unknown");
        }
        EndDialog(wk::IDCANCEL);
        return 0;
    }
    UpdateStorageLine();
    // The top is listed and its path shown before the walk below, so that the first history entry
    // is the top's path and not an empty box.
    FillFileList(true);
    UpdatePathBox(false);
    m_Tree.Expand(m_Home->treeItem, true);
    // With "Docs\plan.qrc" this opens Docs and leaves "plan.qrc" for the name box. Messages are
    // off: when Docs is missing, the whole text simply lands in the box.
    const std::string rest = NavigatePath(m_FileName, true, false);
    SetFileNameText(rest);
    return 0;
}

void CCloudExplorerDlg::ShowError(const char* key) {
    INT_PTR answer = 0;
    msg::ShowMessage(answer, msg::CMessage(key, 0x201, msg::DefaultMessageOptions(0)), this);
}

void CCloudExplorerDlg::ShowErrorId(UINT id, const char* fallback) {
    (void)fallback;
    INT_PTR answer = 0;
    msg::ShowMessage(answer, msg::CMessage(std::uint32_t(id), 0x201, msg::DefaultMessageOptions(0)),
                     this);
}

// Only a clear Yes counts as consent; closing the message in another way counts as a refusal.
bool CCloudExplorerDlg::Confirm(const char* key) {
    INT_PTR answer = 0;
    msg::ShowMessage(answer, msg::CMessage(key, 0x506, msg::DefaultMessageOptions(0)), this);
    return answer == wk::IDYES;
}

// ---- listing

void CCloudExplorerDlg::DestroyTreeItems(CExplorerItem* folder) {
    // The handles are set to 0 along with the rows, because a nonzero treeItem is taken everywhere
    // as a row that exists.
    for (const auto& child : folder->children) {
        if (child->treeItem)
            m_Tree.DeleteItem(child->treeItem);
        child->treeItem = 0;
    }
}

void CCloudExplorerDlg::LoadChildren(CExplorerItem* folder, bool reload) {
    {
        // The old value is put back instead of true, so that calls can nest: when FillFileList has
        // already muted the handlers, they stay muted after this block.
        const bool was = m_Notify;
        m_Notify = false;
        DestroyTreeItems(folder);
        m_Notify = was;
    }
    // Items below the folder that were selected go with it.
    m_SelectedFiles.clear();
    // This frees the items and everything loaded below them. Their tree rows are gone by now, and
    // FillFileList has emptied the list, so no row keeps a pointer to a freed item.
    folder->children.clear();
    const std::vector<std::int64_t> ids = m_Client->ListChildIds(folder->Id(), reload);
    m_TypeCache.reserve(ids.size());
    // An id whose node cannot be fetched adds no item; MakeItem's null result needs no handling
    // here.
    for (std::int64_t id : ids)
        MakeItem(folder, id);
    // Set even when the folder turned out empty, so that an empty folder is not listed again on
    // each visit.
    folder->childrenLoaded = true;
}

// Creates the item for one node and appends it to the folder, which owns it. The returned pointer
// stays valid until LoadChildren clears that folder or OnDelete removes the item.
CExplorerItem* CCloudExplorerDlg::MakeItem(CExplorerItem* folder, std::int64_t id) {
    CloudNodePtr node = m_Client->GetNode(id);
    if (!node)
        return nullptr;
    auto item = std::make_unique<CExplorerItem>();
    item->node = node;
    if (!item->IsFolder()) {
        item->sizeText = FormatItemSize(node->getSize());
        const std::string ext = NameExtension(node->getName());
        const std::string key = Lower(ext);
        // Type name and icon are looked up once per extension. The key is in small letters, so
        // ".TXT" and ".txt" share one entry and one picture.
        auto it = m_TypeCache.find(key);
        if (it != m_TypeCache.end()) {
            item->typeText = it->second.typeName;
            item->iconIndex = it->second.icon;
        } else {
            const ShellTypeInfo info = GetShellTypeInfo(ext);
            item->typeText = info.typeName;
            // Each kind of file adds one picture to the three lists together.
            const int index = int(m_Large.size());
            // The fallback colour comes from the extension's hash. The OR keeps the square opaque
            // and each colour channel between 0x80 and 0xFF, so it is never dark.
            const std::uint32_t tone =
                0xFF808080u | (std::uint32_t(std::hash<std::string>{}(key)) & 0x7F7F7Fu);
            std::optional<std::string> svg;
            if (!info.iconSvg.empty())
                svg = info.iconSvg;
            // The index taken above is right only if each list grows by exactly one here; leaving
            // one list out would shift all later icons in it.
            m_Large.push_back(ListPicture(svg, 48, tone));
            m_Small.push_back(ListPicture(svg, 16, tone));
            m_Medium.push_back(ListPicture(svg, 32, tone));
            // The lists have grown, so they are handed to the control again, with the small or
            // medium one as the current view needs.
            m_List.SetImageLists(m_Large, m_ViewType == 1 || m_ViewType == 3 ? m_Medium : m_Small);
            item->iconIndex = index;
            m_TypeCache[key] = TypeInfo{info.typeName, index};
        }
    } else {
        item->typeText = m_FolderText;
    }
    item->modifiedText = FormatModifiedText(node->getUpdatedAt());
    item->parent = folder;
    folder->children.push_back(std::move(item));
    return folder->children.back().get();
}

// Adds a folder's row under its parent's row and links both ways: the item keeps the handle, the
// row the item's address. It answers 0 and adds nothing when the parent has no row itself.
wk::HTREEITEM CCloudExplorerDlg::InsertTreeItem(CExplorerItem* item) {
    if (!item->parent || !item->parent->treeItem)
        return 0;
    const bool was = m_Notify;
    m_Notify = false;
    item->treeItem = m_Tree.InsertItem(item->Name(), item->parent->treeItem, wk::TVI_LAST);
    m_Tree.SetItemImage(item->treeItem, 1, 1);
    m_Tree.SetItemData(item->treeItem, LPARAM(item));
    m_Notify = was;
    return item->treeItem;
}

// The row that the control reports back is used for the rest, not the index asked for. The item's
// address in the row data lets handlers and sorting get back to the item.
void CCloudExplorerDlg::InsertListItem(int index, CExplorerItem* item) {
    const int row = m_List.InsertItem(index, item->Name());
    m_List.SetItemImage(row, item->IsFolder() ? 1 : item->iconIndex);
    m_List.SetItemData(row, LPARAM(item));
    m_List.SetItemText(row, 1, item->sizeText);
    m_List.SetItemText(row, 2, item->typeText);
    m_List.SetItemText(row, 3, item->modifiedText);
}

// Shows m_Current in the list: empties it, loads the children if needed, then adds those that pass
// the filter. With reload the storage is asked again; without it a folder that was loaded before
// is shown from memory.
void CCloudExplorerDlg::FillFileList(bool reload) {
    // Emptying and filling the list and adding tree rows would otherwise reach the selection
    // handlers as if the user had clicked.
    const bool was = m_Notify;
    m_Notify = false;
    // The rows are added in one pass: the list is shown again once at the end.
    m_List.SetRedraw(FALSE);
    // The rows must go before LoadChildren runs, since they hold pointers to the items that it
    // frees.
    m_List.DeleteAllItems();
    if (reload || !m_Current->childrenLoaded)
        LoadChildren(m_Current, reload);
    std::string pattern;
    bool filtering = false;
    if (m_FilterIndex >= 0 && m_FilterIndex < int(m_Filters.size()) &&
        m_Filters[size_t(m_FilterIndex)].second != "*.*") {
        // Drops the leading star, so "*.qrc;*.db" becomes ".qrc;*.db", the form ExtensionMatches
        // reads. The min keeps substr within range for an empty pattern.
        pattern = m_Filters[size_t(m_FilterIndex)].second.substr(
            std::min<size_t>(1, m_Filters[size_t(m_FilterIndex)].second.size()));
        filtering = true;
    }
    int i = 0;
    for (const auto& child : m_Current->children) {
        CExplorerItem* item = child.get();
        // Folders are shown whatever the filter says. Each gets its tree row on first sight, which
        // is how the tree grows as folders are visited.
        if (item->IsFolder()) {
            if (!item->treeItem)
                InsertTreeItem(item);
        } else if (filtering && !ExtensionMatches(NameExtension(item->Name()), pattern)) {
            ++i;
            continue;
        }
        InsertListItem(i++, item);
    }
    // Sorting applies to the details view only, and only once a column was clicked in this folder.
    // Otherwise the rows stay in the order of the child list and no arrow is shown.
    if (m_ViewType == 0 && m_Current->sortSet)
        ApplySort();
    else
        m_List.SetSortArrow(-1, true);
    m_List.SetRedraw(TRUE);
    m_Notify = was;
}

// Gives a negative, zero or positive number for the sort. Folders are settled before the direction
// is looked at, so they stay on top in descending order too.
int CCloudExplorerDlg::CompareItems(const CExplorerItem* a, const CExplorerItem* b) const {
    if (a->IsFolder() != b->IsFolder())
        return a->IsFolder() ? -1 : 1;
    // Swapping the two pointers reverses every column below at once, so the cases need only the
    // ascending order.
    if (m_Current->descending)
        std::swap(a, b);
    switch (m_Current->sortColumn) {
    case 1: {
        // The sizes are compared, not subtracted, because a 64-bit difference might not fit the
        // int result.
        const std::int64_t x = a->node->getSize(), y = b->node->getSize();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    case 2:
        return a->typeText.compare(b->typeText) < 0 ? -1 : a->typeText == b->typeText ? 0 : 1;
    case 3: {
        // Compares the raw time, not the shown text, whose order would depend on the locale's date
        // format.
        const std::uint64_t x = a->node->getUpdatedAt().to_interval(),
                            y = b->node->getUpdatedAt().to_interval();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    default: {
        // Names are compared byte by byte, so capitals come before small letters: "Zoo" stands
        // ahead of "apple".
        const std::string x = a->Name(), y = b->Name();
        return x < y ? -1 : x == y ? 0 : 1;
    }
    }
}

void CCloudExplorerDlg::ApplySort() {
    m_List.SortItems([this](LPARAM a, LPARAM b) {
        return CompareItems(reinterpret_cast<const CExplorerItem*>(a),
                            reinterpret_cast<const CExplorerItem*>(b));
    });
    // The arrow's flag means ascending, the opposite of the stored descending flag.
    m_List.SetSortArrow(m_Current->sortColumn, !m_Current->descending);
}

void CCloudExplorerDlg::OnListColumnClick(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    if (!m_Notify)
        return;
    const int column = reinterpret_cast<wk::NMLISTVIEW*>(nm)->iSubItem;
    // The order is stored in the folder item, so each folder keeps its own while it stays loaded.
    // The first click sorts ascending, and each later click turns the direction round.
    if (!m_Current->sortSet) {
        m_Current->sortSet = true;
        m_Current->sortColumn = column;
        m_Current->descending = false;
    } else {
        m_Current->sortColumn = column;
        m_Current->descending = !m_Current->descending;
    }
    ApplySort();
}

// ---- folders and history

std::string CCloudExplorerDlg::PathBoxText() const {
    return GetDlgItemText(IDC_PATH);
}

// Rebuilds the path from m_Current upwards. With history set, the path still in the box, that of
// the folder being left, is first put on the back list; so m_Current must have changed already
// while the box has not.
void CCloudExplorerDlg::UpdatePathBox(bool history) {
    std::string text;
    // Each step puts the parent's name in front: from Sub in Docs the text is "Sub", then
    // "Docs\Sub". The top adds nothing, so there the box shows the prefix alone.
    for (const CExplorerItem* at = m_Current; at && at != m_Home.get(); at = at->parent)
        text = text.empty() ? at->Name() : at->Name() + "\\" + text;
    if (history) {
        const std::string present = PathBoxText();
        // A path equal to the last entry is not stored twice. A new entry ends the forward list,
        // since those folders followed from a way now left.
        if (m_Back.empty() || !SameNoCase(m_Back.back(), present)) {
            m_Back.push_back(present);
            m_Forward.clear();
            dlg::Enable(*this, IDC_BACK, true);
            dlg::Enable(*this, IDC_FORWARD, false);
        }
    }
    SetDlgItemText(IDC_PATH, kPrefix + text);
}

// Makes the item the current folder, or the top for null, and brings path box and tree in line. It
// does not touch the list, so callers run FillFileList afterwards.
void CCloudExplorerDlg::OpenFolder(CExplorerItem* item, bool history) {
    // A folder or files chosen in the old folder mean nothing in the new one, and a pending folder
    // left over would make OK look for it there.
    ResetOkButton();
    m_SelectedFiles.clear();
    m_Current = item ? item : m_Home.get();
    UpdatePathBox(history);
    // NavigatePath loads folders without giving them tree rows, so a folder reached by path may
    // lack one. It is added here if its parent has a row; further down, the tree selection stays
    // as it was.
    if (!m_Current->treeItem && m_Current != m_Home.get()) {
        CExplorerItem* parent = m_Home->FindParent(m_Current);
        if (parent && parent->treeItem)
            InsertTreeItem(m_Current);
    }
    if (m_Current->treeItem) {
        // Muted so that selecting the row from code is not taken for the user's choice of a
        // folder.
        const bool was = m_Notify;
        m_Notify = false;
        m_Tree.SelectItem(m_Current->treeItem);
        m_Notify = was;
    }
}

void CCloudExplorerDlg::OpenChildFolder(CExplorerItem* child) {
    OpenFolder(child, true);
    FillFileList(false);
}

// Walks the path folder by folder as far as it can, opens where it ended and returns the rest.
// "Docs/plan.qrc" opens Docs and returns "plan.qrc", whether that file exists or not.
std::string CCloudExplorerDlg::NavigatePath(const std::string& path, bool history, bool messages) {
    std::string rest = path;
    CExplorerItem* walk = m_Current;
    const std::string prefix = kPrefix;
    // A path with the cloud prefix starts at the top, any other one at the current folder.
    if (rest.size() >= prefix.size() && SameNoCase(rest.substr(0, prefix.size()), prefix)) {
        rest.erase(0, prefix.size());
        walk = m_Home.get();
    }
    while (!rest.empty()) {
        // Leading and doubled separators are skipped, so "/Docs//Sub" and "Docs\Sub" lead to the
        // same folder.
        if (rest[0] == '/' || rest[0] == '\\') {
            rest.erase(0, 1);
            continue;
        }
        const size_t sep = rest.find_first_of("/\\");
        const std::string component = rest.substr(0, sep);
        rest = sep == std::string::npos ? std::string() : rest.substr(sep + 1);
        CExplorerItem* found = nullptr;
        if (component.size() <= 256) {
            // Each level is loaded when the walk first reaches it, as FindChild sees only loaded
            // children.
            if (!walk->childrenLoaded) {
                CExplorerItem* keep = m_Current;
                m_Current = walk;
                LoadChildren(walk, false);
                m_Current = keep;
            }
            found = walk->FindChild(component);
        }
        // A component longer than one name may be is refused as a missing folder.
        if (!found || component.size() > 256) {
            if (messages) {
                INT_PTR answer = 0;
                msg::ShowMessageFormat(
                    answer,
                    msg::CMessage("Errors.PathNotFound", 0x201, msg::DefaultMessageOptions(0)),
                    this, path.c_str());
            }
            // The failed part is put back in front of what follows, so the caller gets the whole
            // unused rest: "Docs" missing in "Docs\a.txt" returns "Docs\a.txt".
            rest = rest.empty() ? component : component + "\\" + rest;
            break;
        }
        // A file ends the walk without a message; its name is part of the rest and ends up in the
        // name box.
        if (!found->IsFolder()) {
            rest = rest.empty() ? component : component + "\\" + rest;
            break;
        }
        walk = found;
    }
    // The folder is opened once, at the end of the walk, so the folders passed on the way do not
    // enter the history.
    if (walk != m_Current) {
        OpenFolder(walk, history);
        FillFileList(false);
    }
    return rest;
}

void CCloudExplorerDlg::HistoryStep(bool back) {
    // The references make one body serve both directions: what is taken from one list, the present
    // path goes to the other.
    auto& from = back ? m_Back : m_Forward;
    auto& to = back ? m_Forward : m_Back;
    if (from.empty())
        return;
    // The path box has to be read before the walk below replaces its text.
    to.push_back(PathBoxText());
    // Copied, because pop_back destroys the element in the list.
    const std::string target = from.back();
    from.pop_back();
    dlg::Enable(*this, IDC_BACK, !m_Back.empty());
    dlg::Enable(*this, IDC_FORWARD, !m_Forward.empty());
    // The walk from the top: the target is a whole cloud path.
    CExplorerItem* keep = m_Current;
    m_Current = m_Home.get();
    // History is off here: storing the step as a new move would clear the forward list that was
    // just added to.
    const std::string rest = NavigatePath(target, false, true);
    // NavigatePath opens nothing when the walk ends where it began, at the top. Path box and tree
    // would then still show the folder just left, so the top is opened explicitly.
    if (m_Current == m_Home.get() && keep != m_Home.get()) {
        OpenFolder(m_Home.get(), false);
    }
    (void)rest;
    FillFileList(false);
}

void CCloudExplorerDlg::OnBack() {
    HistoryStep(true);
}
void CCloudExplorerDlg::OnForward() {
    HistoryStep(false);
}

void CCloudExplorerDlg::OnUp() {
    // Id 0 is the top, which has nothing above it.
    if (m_Current->Id() == 0)
        return;
    OpenFolder(m_Current->parent ? m_Current->parent : m_Home.get(), true);
    FillFileList(false);
}

void CCloudExplorerDlg::OnRefresh() {
    UpdateStorageLine();
    // The reload replaces the items of the current folder, so the folders below it are listed
    // afresh when they are next opened.
    FillFileList(true);
}

void CCloudExplorerDlg::UpdateStorageLine() {
    auto usage = m_Client->GetStorageUsage();
    // Both a failed request and an answer without a record hide the line.
    if (!usage || !usage.value()) {
        dlg::Show(*this, IDC_STORAGE_LABEL, false);
        dlg::Show(*this, IDC_STORAGE, false);
        return;
    }
    double quota = 0, used = 0;
    const auto& record = usage.value();
    if (record->storageIsSet() && record->getStorage()) {
        quota = double(record->getStorage()->getQuota());
        used = double(record->getStorage()->getUsed());
    }
    // Used space is given in megabytes and the quota in gigabytes: 5242880 used of 1073741824
    // bytes gives "5" and "1" for the two places in the text.
    SetDlgItemText(IDC_STORAGE,
                   FillTexts(KeyText("Net.StorageSize"),
                             {FormatDoubleUpTo2(used / (1024.0 * 1024.0), 2, true),
                              FormatDoubleUpTo2(quota / (1024.0 * 1024.0 * 1024.0), 2, true)}));
}

// ---- views

void CCloudExplorerDlg::SetViewType(int view) {
    // A negative view comes from ShowViewMenu when nothing was chosen, and leaves the view as it
    // is.
    if (view < 0 || !m_List.IsWindowVisible())
        return;
    // The remainder lets OnViewType simply add one: after the list view, 3, comes 4, which wraps
    // round to the details view, 0.
    m_ViewType = view % 4;
    // The second list serves as the small icons, so it changes with the view: the medium pictures
    // for views 1 and 3, the small ones for 0 and 2.
    m_List.SetImageLists(m_Large, m_ViewType == 1 || m_ViewType == 3 ? m_Medium : m_Small);
    static const DWORD views[] = {wk::LV_VIEW_DETAILS, wk::LV_VIEW_ICON, wk::LV_VIEW_SMALLICON,
                                  wk::LV_VIEW_LIST};
    m_List.SetView(views[m_ViewType]);
}

void CCloudExplorerDlg::OnViewType() {
    SetViewType(m_ViewType + 1);
}

void CCloudExplorerDlg::ShowViewMenu() {
    RECT r{};
    if (wk::Wnd* button = GetDlgItem(IDC_VIEW))
        button->GetWindowRect(&r);
    const POINT at{r.left, r.bottom};
    const UINT chosen = dlg::PopupMenuResource(kViewMenu, this, &at, UINT(m_ViewType + 1));
    // The menu's commands count from 1 and the views from 0. A menu closed without a choice gives
    // 0, hence -1, which SetViewType refuses.
    SetViewType(int(chosen) - 1);
}

// ---- selection and the name box

void CCloudExplorerDlg::ResetOkButton() {
    // A nonempty m_PendingFolder means that a folder row is selected and OK will open it. In save
    // mode the button then reads Open, so clearing the folder has to restore Save as well.
    if (m_PendingFolder.empty())
        return;
    m_PendingFolder.clear();
    if (!m_Open)
        SetDlgItemText(wk::IDOK, KeyText("Dialog.Save"));
}

void CCloudExplorerDlg::SetFileNameText(const std::string& text) {
    // Without the muting, OnNameChanged would take this text for typing, deselect the rows and
    // forget the selected files from which the text was made.
    const bool was = m_Notify;
    m_Notify = false;
    SetDlgItemText(IDC_NAME, text);
    m_Notify = was;
}

void CCloudExplorerDlg::OnListItemChanged(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    const auto* lv = reinterpret_cast<wk::NMLISTVIEW*>(nm);
    // Changes other than to a row's state, such as a new text or picture, say nothing about the
    // selection.
    if (!m_Notify || !(lv->uChanged & wk::LVIF_STATE))
        return;
    auto* item = reinterpret_cast<CExplorerItem*>(m_List.GetItemData(lv->iItem));
    if (!item)
        return;
    const bool nowSelected = (lv->uNewState & wk::LVIS_SELECTED) != 0;
    const bool wasSelected = (lv->uOldState & wk::LVIS_SELECTED) != 0;
    const bool multiple = (m_Flags & wk::OFN_ALLOWMULTISELECT) != 0;
    if (nowSelected && !wasSelected) {
        if (!item->IsFolder()) {
            // A selected file takes over from a folder selected before, so OK goes back to
            // accepting names.
            ResetOkButton();
            if (!multiple)
                m_SelectedFiles.clear();
            // Files are told apart by their shared node, not by name; one already in the list is
            // not added again.
            if (std::find(m_SelectedFiles.begin(), m_SelectedFiles.end(), item->node) ==
                m_SelectedFiles.end())
                m_SelectedFiles.push_back(item->node);
        } else {
            if (!m_Open)
                SetDlgItemText(wk::IDOK, KeyText("Dialog.Open"));
            // Folders never enter the name box or m_SelectedFiles. The name is only remembered,
            // and OnOK opens that folder.
            m_PendingFolder = item->Name();
        }
    } else if (!nowSelected && wasSelected && !(lv->uNewState & wk::LVIS_FOCUSED)) {
        if (!item->IsFolder())
            m_SelectedFiles.erase(
                std::remove(m_SelectedFiles.begin(), m_SelectedFiles.end(), item->node),
                m_SelectedFiles.end());
    } else {
        return;
    }
    if (multiple && m_SelectedFiles.size() > 1) {
        std::string text;
        // The latest selection comes first, each name in quotes: selecting a.txt and then b.txt
        // gives "b.txt" "a.txt", the form OnOK splits up again.
        for (auto it = m_SelectedFiles.rbegin(); it != m_SelectedFiles.rend(); ++it)
            text += (text.empty() ? "\"" : " \"") + (*it)->getName() + "\"";
        SetFileNameText(text);
    } else if (!m_SelectedFiles.empty()) {
        SetFileNameText(m_SelectedFiles.front()->getName());
    }
}

void CCloudExplorerDlg::OnNameChanged() {
    if (!m_Notify)
        return;
    const bool was = m_Notify;
    m_Notify = false;
    // Row -1 addresses all rows. A typed name replaces the selection, and the muting keeps the
    // notices of this change away from OnListItemChanged.
    m_List.SetItemState(-1, 0, wk::LVIS_SELECTED);
    m_Notify = was;
    ResetOkButton();
    m_SelectedFiles.clear();
}

void CCloudExplorerDlg::OnTypeChanged() {
    if (!m_Notify)
        return;
    m_FilterIndex = m_Types.GetCurSel();
    // No reload is needed, as the loaded children include those that the filter left out.
    FillFileList(false);
}

void CCloudExplorerDlg::OnListDblClk(wk::NMHDR*, LRESULT* result) {
    *result = 0;
    if (!m_Notify)
        return;
    const int row = m_List.GetNextSelected(-1);
    auto* item = row >= 0 ? reinterpret_cast<CExplorerItem*>(m_List.GetItemData(row)) : nullptr;
    if (!item)
        return;
    m_SelectedFiles.clear();
    if (item->IsFolder()) {
        // The item must not be used after this call: filling the list may replace what the rows
        // refer to.
        OpenChildFolder(item);
        return;
    }
    // OnOK reads the name box, so the name has to be there before it runs.
    SetFileNameText(item->Name());
    OnOK();
}

void CCloudExplorerDlg::OnTreeSelChanged(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    if (!m_Notify)
        return;
    const auto* tv = reinterpret_cast<wk::NMTREEVIEW*>(nm);
    auto* item =
        tv->itemNew
            ? reinterpret_cast<CExplorerItem*>(m_Tree.GetItemData(wk::HTREEITEM(tv->itemNew)))
            : nullptr;
    // Choosing the folder that is already open would add nothing but a needless refill.
    if (!item || item == m_Current)
        return;
    OpenFolder(item, true);
    FillFileList(false);
}

std::string CCloudExplorerDlg::SafeExtension(const std::string& name) {
    // Accepts a dot with 1 to 10 ASCII letters or digits, so ".qrc" passes, while a lone "." or
    // ".a-b" gives an empty string.
    const std::string ext = NameExtension(name);
    if (ext.size() < 2 || ext.size() > 11)
        return {};
    for (size_t i = 1; i < ext.size(); ++i)
        if (!((ext[i] >= 'a' && ext[i] <= 'z') || (ext[i] >= 'A' && ext[i] <= 'Z') ||
              (ext[i] >= '0' && ext[i] <= '9')))
            return {};
    return ext;
}

int CCloudExplorerDlg::FindRow(const std::string& name) const {
    // Compares the shown names exactly, case included, unlike FindChild. It answers -1 when no row
    // has the name, for instance because the filter hides it.
    for (int i = 0; i < m_List.GetItemCount(); ++i)
        if (m_List.GetItemText(i, 0) == name)
            return i;
    return -1;
}

// ---- accepting

std::string CCloudExplorerDlg::AcceptedPath(const std::string& name) const {
    // At the top the box ends in the prefix's backslash, so the name follows directly; in any
    // deeper folder a separator is needed between them.
    const std::string box = PathBoxText();
    return m_Current == m_Home.get() ? box + name : box + "\\" + name;
}

// Handles the text in stages: a selected folder or a path only moves the dialog, and OK has to be
// pressed again. Otherwise the text is split into names, each is checked against the flags, and
// the dialog closes if at least one path results.
void CCloudExplorerDlg::OnOK() {
    if (!m_PendingFolder.empty()) {
        // The child is looked up before ResetOkButton, which clears the name that is being
        // searched for.
        CExplorerItem* child = m_Current->FindChild(m_PendingFolder);
        ResetOkButton();
        if (child && child->IsFolder())
            OpenChildFolder(child);
        return;
    }
    const std::string text = GetDlgItemText(IDC_NAME);
    if (Trim(text).empty())
        return;
    if (text.find_first_of("\\/") != std::string::npos) {
        // The walk leaves its unused rest in the name box: "Docs\a.txt" opens Docs and leaves
        // "a.txt" to be confirmed.
        SetFileNameText(NavigatePath(text, true, true));
        return;
    }
    if (CExplorerItem* folder = m_Current->FindChild(text); folder && folder->IsFolder()) {
        OpenChildFolder(folder);
        return;
    }
    m_Results.clear();
    std::vector<std::string> names;
    // "a" "b" in quotes gives a and b, each turn cutting off one quoted name. Text without an
    // opening quote is taken whole, blanks included, so my plan.txt is one name. A missing closing
    // quote lets the name run to the end.
    for (std::string rest = text; !rest.empty();) {
        const size_t lead = rest.find_first_not_of(' ');
        if (lead != std::string::npos && rest[lead] == '"') {
            const size_t close = rest.find('"', lead + 1);
            if (close == std::string::npos) {
                names.push_back(rest.substr(lead + 1));
                rest.clear();
            } else {
                names.push_back(rest.substr(lead + 1, close - lead - 1));
                rest.erase(0, close + 1);
            }
        } else {
            names.push_back(rest);
            rest.clear();
        }
        // Only blanks are left; the blank name just added ends the loop below.
        if (lead == std::string::npos)
            break;
    }
    for (std::string name : names) {
        if (Trim(name).empty())
            break;
        CExplorerItem* found = m_Current->FindChild(name);
        // A folder among several names is passed over and the other names still count.
        if (found && found->IsFolder())
            continue;
        // The default extension wins; without one, the selected filter's pattern is used, so
        // "*.qrc" yields ".qrc".
        std::string ext = m_DefExt;
        if (ext.empty() && m_FilterIndex >= 0 && m_FilterIndex < int(m_Filters.size())) {
            ext = m_Filters[size_t(m_FilterIndex)].second;
            if (!ext.empty() && ext[0] == '*')
                ext.erase(0, 1);
        }
        // Settled means that no extension will be added any more: the name has one already, or
        // there is none to add. With ".qrc", "plan" is open and "plan.txt" is settled.
        bool settled = !NameExtension(name).empty() || ext == ".*" || ext.empty();
        bool skip = false;
        // Adds the extension and looks the longer name up again, so the checks that follow speak
        // of the file that will really be returned. If that name belongs to a folder, the caller
        // skips it.
        auto addExtension = [&] {
            name += ext;
            settled = true;
            found = m_Current->FindChild(name);
            if (found && found->IsFolder())
                skip = true;
        };
        // A missing name gets a second chance with the extension: "plan" is refused only if
        // "plan.qrc" is missing too.
        if ((m_Flags & wk::OFN_FILEMUSTEXIST) && !found) {
            if (settled) {
                ShowError("Errors.FileMustExist");
                return;
            }
            addExtension();
            if (skip)
                continue;
            if (!found) {
                ShowError("Errors.FileMustExist");
                return;
            }
        }
        if (!m_Open && (m_Flags & wk::OFN_OVERWRITEPROMPT)) {
            // The extension is added before the question, or "plan" would pass as new although
            // "plan.qrc" would be overwritten.
            if (!found && !settled) {
                addExtension();
                if (skip)
                    continue;
            }
            // A refusal leaves the dialog open with the name still in its box.
            if (found && !Confirm("Messages.OverwritePrompt"))
                return;
        }
        if (!m_Open && (m_Flags & kCreatePrompt) && !found) {
            if (!settled) {
                addExtension();
                if (skip)
                    continue;
            }
            // The name may have been found once its extension was added, and then there is nothing
            // to create.
            if (!found && !Confirm("Messages.CreatePrompt"))
                return;
        }
        // Reached when none of the checks above added the extension, for example with no flags
        // set.
        if (!settled)
            name += ext;
        m_FileName = name;
        m_Results.push_back(AcceptedPath(name));
    }
    // When every name was a folder, no path results and the dialog stays open.
    if (!m_Results.empty())
        EndDialog(wk::IDOK);
}

// ---- folder commands

std::string CCloudExplorerDlg::AskName(const std::string& preset) {
    wk::TaskDialog prompt;
    const std::string title = dlg::Str(25030, "Create a folder on the disc\nCreate folder");
    // The text holds two parts split by a line break, and the second is the title: "Create a
    // folder on the disc\nCreate folder" gives "Create folder".
    const size_t brk = title.find('\n');
    prompt.SetWindowTitle(brk == std::string::npos ? title : title.substr(brk + 1));
    prompt.SetContent(PathBoxText());
    prompt.ShowInputBox(true);
    prompt.SetInputBoxText(preset);
    prompt.SetCommonButtons(wk::TDCBF_OK_BUTTON | wk::TDCBF_CANCEL_BUTTON);
    prompt.EnableCancellation(true);
    if (prompt.DoModal(this) != wk::IDOK)
        return {};
    // "\n" cannot be typed into the one-line box: it marks a cancelled prompt apart from a name.
    return "\n" + prompt.GetInputBoxText();
}

bool CCloudExplorerDlg::FolderExists(std::int64_t parentId, const std::string& name) {
    // A failed lookup counts as not existing. This also ends the search for a free name in
    // OnCreateFolder when the service does not answer.
    const std::int64_t id =
        m_Client->FindFirstNode(FormatCloudPath(cloud::CloudPath{parentId, name}));
    return id != 0 && m_Client->IsOk();
}

void CCloudExplorerDlg::OnCreateFolder() {
    const std::string base = KeyText("Common.DefTemplateFolderName");
    std::string proposal = base;
    // Proposes the plain name first, then the name with 2, 3 and so on, until one is free in the
    // current folder.
    for (int n = 2; FolderExists(m_Current->Id(), proposal); ++n)
        proposal = base + " " + std::to_string(n);
    std::string typed = proposal;
    for (;;) {
        const std::string answer = AskName(typed);
        if (answer.empty())
            return;
        // Removes the marker put there by AskName and keeps the raw text, so that a repeated
        // prompt shows what was typed.
        typed = answer.substr(1);
        const std::string name = Trim(typed);
        if (name.empty())
            return;
        // The name is asked for again until it is free or the prompt is cancelled.
        if (FolderExists(m_Current->Id(), name)) {
            ShowErrorId(23040, "Directory with the same name has already existed.");
            continue;
        }
        const std::int64_t id = m_Client->CreateFolder(m_Current->Id(), name);
        if (id < 1) {
            ShowError("Errors.FolderCreating");
            return;
        }
        // The folder is added to the loaded children directly, which spares a new listing and
        // keeps the other items, and the pointers to them, in place.
        CExplorerItem* item = MakeItem(m_Current, id);
        if (!item)
            return;
        InsertTreeItem(item);
        const bool was = m_Notify;
        m_Notify = false;
        // The new row goes to the end whatever the sort order, so its index is known for the
        // selection below.
        const int row = m_List.GetItemCount();
        InsertListItem(row, item);
        // Restored before the row is selected, so that a notice of the selection can reach
        // OnListItemChanged.
        m_Notify = was;
        m_List.SetItemState(-1, 0, wk::LVIS_SELECTED | wk::LVIS_FOCUSED);
        wk::user::SetRowSelected(m_List.m_hWnd, row, true);
        m_List.EnsureVisible(row);
        m_List.SetFocus();
        return;
    }
}

CExplorerItem* CCloudExplorerDlg::CommandItem() const {
    // A command from the tree acts on the open folder, and the top can be neither renamed nor
    // deleted. A command from the list needs exactly one selected row. Null means that there is
    // nothing to act on.
    if (m_TreeContext)
        return m_Current == m_Home.get() ? nullptr : m_Current;
    if (m_List.GetSelectedCount() != 1)
        return nullptr;
    return reinterpret_cast<CExplorerItem*>(m_List.GetItemData(m_List.GetNextSelected(-1)));
}

bool CCloudExplorerDlg::CommandEnabled(UINT id) const {
    // A folder can always be created, as this needs only the current folder and no selection.
    if (id == ID_CREATE_FOLDER)
        return true;
    return m_TreeContext ? m_Current != m_Home.get() : m_List.GetSelectedCount() > 0;
}

void CCloudExplorerDlg::OnRename() {
    CExplorerItem* item = CommandItem();
    if (!item)
        return;
    std::string typed = item->Name();
    for (;;) {
        const std::string answer = AskName(typed);
        if (answer.empty())
            return;
        typed = answer.substr(1);
        const std::string name = Trim(typed);
        // The unchanged name is caught before the lookup below, which would find the item itself
        // and report it as a duplicate.
        if (name.empty() || name == item->Name())
            return;
        if (FolderExists(item->parent ? item->parent->Id() : 0, name)) {
            ShowErrorId(23040, "Directory with the same name has already existed.");
            continue;
        }
        // The storage is changed first; tree, list and item follow only when that worked, so a
        // failure leaves the dialog as it was.
        if (!m_Client->RenameNode(item->Id(), name)) {
            ShowError("Errors.FolderCreating");
            return;
        }
        if (item->treeItem)
            m_Tree.SetItemText(item->treeItem, name);
        if (!m_TreeContext) {
            const int row = m_List.GetNextSelected(-1);
            if (row >= 0)
                m_List.SetItemText(row, 0, name);
        }
        // OnOK finds the pending folder by name, so the new name has to be stored or OK would no
        // longer find it.
        if (!m_PendingFolder.empty())
            m_PendingFolder = name;
        // The node is shared with the client's cached listing when it came from there, so both
        // show the new name. The path box below is built from these names and must come after.
        item->node->setName(name);
        if (m_TreeContext || item == m_Current)
            UpdatePathBox(false);
        return;
    }
}

void CCloudExplorerDlg::OnDelete() {
    CExplorerItem* item = CommandItem();
    if (!item)
        return;
    CExplorerItem* parent = item->parent ? item->parent : m_Home.get();
    // The item is addressed by its parent's id and its own name, so the name held here has to
    // match the storage.
    if (!m_Client->RecycleCloudFolder(
            FormatCloudPath(cloud::CloudPath{parent->Id(), item->Name()}))) {
        ShowError("Errors.CloudAPI");
        return;
    }
    if (!item->treeItem)
        return;
    {
        // Removing the rows can move the selection, and a handler would then open a folder or
        // change the name box in the middle of the deletion.
        const bool was = m_Notify;
        m_Notify = false;
        m_Tree.DeleteItem(item->treeItem);
        if (!m_TreeContext) {
            const int row = m_List.GetNextSelected(-1);
            if (row >= 0)
                m_List.DeleteItem(row);
            ResetOkButton();
        }
        m_Notify = was;
    }
    // Noted now, because the erase below frees the item and, with it, all that was loaded under
    // it.
    const bool wasCurrent = item == m_Current;
    auto& siblings = parent->children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [&](const auto& c) { return c.get() == item; }),
                   siblings.end());
    if (m_TreeContext || wasCurrent) {
        // The parent outlives the erased item, and OpenFolder replaces m_Current before anything
        // reads through it.
        OpenFolder(parent, true);
        FillFileList(false);
    }
}

void CCloudExplorerDlg::ShowContextMenu(bool tree) {
    std::optional<wk::Menu> menu = LoadMenuResource(kContextMenu);
    // The popup belongs to the loaded menu, which therefore has to live until the choice is made.
    // The first submenu serves the tree, the second the list.
    wk::Menu* popup = menu ? menu->GetSubMenu(tree ? 0 : 1) : nullptr;
    if (!popup)
        return;
    for (UINT id : {25028u, 25029u, 32844u, 32846u, 32847u, 32835u})
        popup->DeleteMenu(id, wk::MF_BYCOMMAND);
    for (UINT id : {ID_CREATE_FOLDER, ID_DELETE, ID_RENAME_TREE, ID_RENAME_LIST})
        popup->EnableMenuItem(id, wk::MF_BYCOMMAND |
                                      (CommandEnabled(id) ? wk::MF_ENABLED : wk::MF_GRAYED));
    POINT at{};
    wk::GetCursorPos(&at);
    const UINT chosen =
        UINT(popup->TrackPopupMenu(wk::TPM_RETURNCMD | wk::TPM_NONOTIFY, at.x, at.y, this));
    // The menu only returns the choice and sends no command itself; sending it here brings it to
    // the message map's handlers. 0 means that nothing was chosen.
    if (chosen)
        SendMessage(wk::WM_COMMAND, chosen, 0);
}

void CCloudExplorerDlg::OnListRClick(wk::NMHDR*, LRESULT* result) {
    *result = 0;
    // The flag stays set after the menu closes and tells CommandItem, OnRename and OnDelete which
    // side the command came from.
    m_TreeContext = false;
    ShowContextMenu(false);
}

void CCloudExplorerDlg::OnTreeRClick(wk::NMHDR*, LRESULT* result) {
    *result = 0;
    m_TreeContext = true;
    ShowContextMenu(true);
}

void CCloudExplorerDlg::OnListKeyDown(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    if (!m_Notify || reinterpret_cast<wk::NMLVKEYDOWN*>(nm)->wVKey != wk::VK_DELETE)
        return;
    // The key may follow a command from the tree, so the flag is set anew; otherwise the open
    // folder would be deleted instead of the selected row's item.
    m_TreeContext = false;
    OnDelete();
}

void CCloudExplorerDlg::OnTreeKeyDown(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    if (!m_Notify || reinterpret_cast<wk::NMTVKEYDOWN*>(nm)->wVKey != wk::VK_DELETE)
        return;
    // With the flag set, the open folder is what gets deleted, and OnDelete then moves to its
    // parent.
    m_TreeContext = true;
    OnDelete();
}

} // namespace qc::ui
