#include "ui/start/WelcomePage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "base/fsutil/Paths.h"
#include "model/project/ProjectFileChoice.h"
#include "platform/win/Log.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Theme.h"
#include "settings/appregistry/RecentFileList.h"
#include "settings/params/AppParams.h"

namespace qc::ui {

namespace {

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsCloud(const std::string& path) {
    return settings::CRecentFileListEx::IsCloudPath(path);
}

bool LocalFileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void RegisterStartPageTemplate() {
    static bool done = false;
    if (done)
        return;
    done = true;
    wk::DialogTemplate page;
    page.id = IDD_START_PAGE;
    page.size = SIZE{320, 200};
    page.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
    wk::RegisterDialogTemplate(page);
}

} // namespace

std::vector<std::string> BuildRecentProjectList(const std::vector<std::string>& recent,
                                                const std::string& projectsFolder) {
    // The folder's projects, newest access first; by path when a file cannot be found.
    struct Found {
        std::string path;
        bool exists;
        struct timespec access;
    };
    std::vector<Found> folder;
    if (!projectsFolder.empty()) {
        std::vector<std::string> files;
        fsutil::FindFilesByMask(projectsFolder, "*.vproj", files);
        folder.reserve(files.size());
        for (std::string& f : files) {
            struct stat st {};
            const bool exists = ::stat(f.c_str(), &st) == 0;
            folder.push_back({std::move(f), exists, exists ? st.st_atim : timespec{}});
        }
        std::stable_sort(folder.begin(), folder.end(), [](const Found& a, const Found& b) {
            if (a.exists && b.exists)
                return a.access.tv_sec != b.access.tv_sec ? a.access.tv_sec > b.access.tv_sec
                                                          : a.access.tv_nsec > b.access.tv_nsec;
            return a.path < b.path;
        });
    }
    std::vector<std::string> list;
    for (const std::string& entry : recent) {
        if (entry.empty())
            break;
        if (IsCloud(entry) || LocalFileExists(entry))
            list.push_back(entry);
    }
    for (Found& f : folder)
        list.push_back(std::move(f.path));
    // Each path once, compared without regard to case, at its first place.
    std::unordered_set<std::string> seen;
    seen.reserve(list.size());
    std::vector<std::string> unique;
    unique.reserve(list.size());
    for (std::string& path : list)
        if (seen.insert(Lower(path)).second)
            unique.push_back(std::move(path));
    return unique;
}

bool SplitMarkupTag(const std::string& tag, std::string& name, std::string& arguments) {
    const auto open = tag.find('(');
    const auto close = tag.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    name = Trim(tag.substr(0, open));
    arguments = tag.substr(open + 1, close - open - 1);
    return true;
}

std::string RedirectAddress(const std::string& base, const std::string& id) {
    std::string encoded;
    static const char* const kHex = "0123456789ABCDEF";
    for (unsigned char c : id) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            encoded += char(c);
        else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return base + (base.find('?') == std::string::npos ? "?" : "&") + "id=" + encoded;
}

// ---- the page ----

WK_BEGIN_MESSAGE_MAP(CWelcomePage, wk::Dialog)
WK_ON_WM_SIZE()
WK_ON_WM_DESTROY()
WK_ON_WM_DROPFILES()
WK_ON_BN_CLICKED(IDC_START_NEW, OnNewProject)
WK_ON_BN_CLICKED(IDC_START_OPEN, OnOpenProject)
WK_ON_NOTIFY(wk::NM_DBLCLK, IDC_START_LIST, OnListDblClk)
WK_ON_MESSAGE(WM_MARKUP_REATTACH, OnReattach)
WK_END_MESSAGE_MAP()

CWelcomePage::CWelcomePage() : wk::Dialog(IDD_START_PAGE) {
    RegisterStartPageTemplate();
}

BOOL CWelcomePage::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);
    RECT client{};
    GetClientRect(&client);
    // Every control but the page is hidden.
    m_wndPicture.Create("", wk::WS_CHILD, RECT{0, 0, client.right, 4}, this, IDC_START_PICTURE);
    m_wndListHeaders.Create("Name\nPath\nModified", wk::WS_CHILD, RECT{0, 0, 10, 10}, this,
                            IDC_START_LIST_HEADERS);
    m_wndList.Create(wk::WS_CHILD | wk::LVS_REPORT, RECT{0, 8, 420, client.bottom - 40}, this,
                     IDC_START_LIST);
    const std::string headers = m_wndListHeaders.GetWindowText();
    std::vector<std::string> names;
    for (std::size_t at = 0;;) {
        const auto nl = headers.find('\n', at);
        names.push_back(headers.substr(at, nl == std::string::npos ? nl : nl - at));
        if (nl == std::string::npos)
            break;
        at = nl + 1;
    }
    names.resize(3);
    m_wndList.InsertColumn(0, names[0], wk::LVCFMT_LEFT, 200);
    m_wndList.InsertColumn(1, names[1], wk::LVCFMT_LEFT, 80);
    m_wndList.InsertColumn(2, names[2], wk::LVCFMT_CENTER, 140);
    m_btnNew.Create("New Project", wk::WS_CHILD,
                    RECT{8, client.bottom - 30, 108, client.bottom - 8}, this, IDC_START_NEW);
    m_btnOpen.Create("Open Project", wk::WS_CHILD,
                     RECT{116, client.bottom - 30, 216, client.bottom - 8}, this, IDC_START_OPEN);
    m_wndMarkup.Create("", wk::WS_CHILD | wk::WS_VISIBLE, client, this, IDC_START_MARKUP);
    m_wndMarkup.LoadTemplate();
    wk::DragAcceptFiles(m_hWnd, TRUE);
    Refresh();
    return TRUE;
}

void CWelcomePage::OnSize(UINT, int cx, int cy) {
    Default();
    if (m_wndMarkup.m_hWnd)
        m_wndMarkup.MoveWindow(0, 0, cx, cy, TRUE);
    if (m_wndPicture.m_hWnd)
        m_wndPicture.MoveWindow(0, 0, cx, 4, FALSE);
    if (m_wndList.m_hWnd)
        m_wndList.MoveWindow(0, 8, 420, std::max(0, cy - 48), FALSE);
    if (m_btnNew.m_hWnd) {
        m_btnNew.MoveWindow(8, cy - 30, 100, 22, FALSE);
        m_btnOpen.MoveWindow(116, cy - 30, 100, 22, FALSE);
    }
}

void CWelcomePage::Refresh() {
    if (m_wndList.m_hWnd)
        m_wndList.DeleteAllItems();
    m_ListPaths.clear();
    const std::vector<std::string> recent =
        m_pOwner ? m_pOwner->GetRecentFiles() : std::vector<std::string>();
    m_wndMarkup.m_RecentFiles =
        BuildRecentProjectList(recent, settings::GetAppParams().ProjectPath);
    if (m_wndMarkup.BuildPage())
        AttachHandlers();
}

void CWelcomePage::AttachHandlers() {
    wk::markup::Document* doc = m_wndMarkup.GetDocument();
    if (!doc)
        return;
    doc->Walk([this](wk::markup::Element& e) {
        if (e.Tag().empty())
            return;
        e.ClearHandlers();
        e.AddHandler("MouseLeftButtonUp",
                     [this](wk::markup::Element& sender, wk::markup::RoutedEventArgs& args) {
                         OnMarkupAction(sender, args);
                     });
    });
}

LRESULT CWelcomePage::OnReattach(WPARAM, LPARAM) {
    AttachHandlers();
    return 1;
}

void CWelcomePage::OnMarkupAction(wk::markup::Element& sender, wk::markup::RoutedEventArgs& args) {
    // The action may rebuild the page: nothing of the element is used after the tag is read.
    const std::string tag = sender.Tag();
    if (tag.empty())
        return;
    args.handled = true;
    std::string name, arguments;
    if (!SplitMarkupTag(tag, name, arguments))
        return;
    if (Lower(name) == "redirect") {
        const std::string address =
            RedirectAddress(settings::GetAppParams().StartPageRedirectAddress, Trim(arguments));
        if (!wk::ShellOpen(address))
            QC_LOG_WARNING("The start page could not open %s", address.c_str());
        return;
    }
    if (Lower(name) != "mouseup")
        return;
    const auto comma = arguments.find(',');
    const std::string command =
        Trim(comma == std::string::npos ? arguments : arguments.substr(0, comma));
    const std::string parameter =
        Trim(comma == std::string::npos ? arguments : arguments.substr(comma + 1));
    RunCommand(command, parameter);
}

void CWelcomePage::RunCommand(const std::string& command, const std::string& parameter) {
    const std::string c = Lower(command);
    if (c == "browsefile") {
        OnOpenProject();
    } else if (c == "openfile") {
        const auto& list = m_wndMarkup.m_RecentFiles;
        char* end = nullptr;
        const long n = std::strtol(parameter.c_str(), &end, 10);
        if (parameter.empty() || *end != '\0' || n < 1 || std::size_t(n) > list.size())
            return;
        const std::string path = list[std::size_t(n - 1)];
        if (m_pOwner)
            m_pOwner->OpenProjectFile(path);
    } else if (c == "createblankproject" || c == "importcontent" || c == "createslideshow") {
        if (m_pOwner)
            m_pOwner->NewProject(c == "createblankproject" ? 1 : c == "importcontent" ? 2 : 3);
    } else if (c == "capturevideo" || c == "capturescreen") {
        if (m_pOwner)
            m_pOwner->ShowProjectSettings(c == "capturevideo" ? 4 : 5);
    }
}

void CWelcomePage::OnNewProject() {
    if (wk::Wnd* parent = GetParent())
        parent->SendMessage(wk::WM_COMMAND, ID_START_NEW_PROJECT, 0);
}

void CWelcomePage::OnOpenProject() {
    if (wk::Wnd* parent = GetParent())
        parent->SendMessage(wk::WM_COMMAND, ID_START_OPEN_PROJECT, 0);
}

void CWelcomePage::OnListDblClk(wk::NMHDR*, LRESULT* result) {
    *result = 0;
    const int row = m_wndList.GetNextSelected();
    if (row >= 0 && std::size_t(row) < m_ListPaths.size() && m_pOwner)
        m_pOwner->OpenProjectFile(m_ListPaths[std::size_t(row)]);
}

void CWelcomePage::OnDropFiles(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        if (!project::HasProjectExtension(file))
            continue;
        if (m_pOwner && m_pOwner->OpenProjectFile(file))
            break;
    }
    Default();
}

void CWelcomePage::StopWorker() {
    m_Worker.RequestStop();
}

void CWelcomePage::OnDestroy() {
    StopWorker();
    Default();
}

} // namespace qc::ui
