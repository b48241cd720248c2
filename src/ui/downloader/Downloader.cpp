// The player headers come before the task headers declare qc::media.
// clang-format off
#include "ui/downloader/DownloaderPlayer.h"
#include "ui/downloader/Downloader.h"
// clang-format on

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/appbase/ApplicationBase.h"
#include "base/appparams/AppParameters.h"
#include "base/http/ProxySettings.h"
#include "base/http/W3Client.h"
#include "base/resources/ResourceStore.h"
#include "media/webtask/WebTaskList.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DpiScale.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/downloader/WebRequest.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/ReportHelpers.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui::downloader {

namespace {

constexpr DWORD kErrorOk = 0x201, kWarningYesNo = 0x106, kWarningYesNoCancel = 0x10E;

struct ButtonSpec {
    UINT id;
    const char* icon;
    unsigned tipId;
    const char* tip;
};
constexpr ButtonSpec kButtonSpecs[6] = {
    {CDownloader::kMoveUp, "SIGNUP_SVG", 21210, "Move up web task in queue"},
    {CDownloader::kMoveDown, "SIGNDOWN_SVG", 21211, "Move down web task in queue"},
    {CDownloader::kDelete, "MINUS_SVG", 21214, "Delete web task"},
    {CDownloader::kStart, "DOWNLOAD_SVG", 21212, "Start/continue downloading"},
    {CDownloader::kStopWait, "PAUSE_STOP_SVG", 21213, "Stop/wait downloading"},
    {CDownloader::kConvert, "RECONVERT_SVG", 21215, "Convert video file to another format"},
};

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string SchemeOf(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return Lower(url.substr(0, colon));
}

// Host and path with query of an address, for the duplicate check.
bool HostAndPath(const std::string& url, std::string& host, std::string& path) {
    std::string scheme, user, password;
    int port = 0;
    return qc::http::SplitUrl(url, scheme, user, password, host, port, path);
}

} // namespace

std::string TaskFileName(const std::string& folder, const std::string& title, int streamType) {
    std::string stem = title.empty() ? std::string() : CWebTask::SanitizeFileName(title, 4);
    if (stem.empty())
        stem = "FLVVideo";
    const char* ext = streamType == 0   ? ".flv"
                      : streamType == 1 ? ".wmv"
                      : streamType == 2 ? ".mp4"
                                        : "";
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + stem + ext;
}

std::string SiteAddress(const std::string& videoUrl) {
    if (videoUrl.empty())
        return {};
    for (char c : videoUrl)
        if (static_cast<unsigned char>(c) < 0x20 || c == ' ')
            return {};
    const std::string scheme = SchemeOf(videoUrl);
    if (scheme == "http" || scheme == "https")
        return videoUrl;
    // "host:port/..." has a scheme-like prefix but a digit after the colon.
    const std::size_t colon = videoUrl.find(':');
    const bool port = colon != std::string::npos && colon + 1 < videoUrl.size() &&
                      std::isdigit(static_cast<unsigned char>(videoUrl[colon + 1]));
    if (scheme.empty() || port)
        return "http://" + videoUrl;
    return {};
}

std::string NormalizeLink(const std::string& text) {
    std::string link = text.substr(0, kMaxLinkLength);
    const auto space = [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    };
    while (!link.empty() && space(static_cast<unsigned char>(link.back())))
        link.pop_back();
    std::size_t first = 0;
    while (first < link.size() && space(static_cast<unsigned char>(link[first])))
        ++first;
    link.erase(0, first);
    for (char c : link)
        if (static_cast<unsigned char>(c) < 0x20)
            return {};
    const std::string scheme = SchemeOf(link);
    if (scheme != "http" && scheme != "https")
        return {};
    link.replace(0, scheme.size(), scheme);
    std::string host, path;
    if (!HostAndPath(link, host, path) || host.empty())
        return {};
    return link;
}

std::shared_ptr<const gfx::Image> LoadThumbnailPicture(const std::string& path) {
    constexpr std::uintmax_t kMaxFile = 16u << 20;
    constexpr std::int64_t kMaxPicturePixels = 4096 * 4096;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > kMaxFile)
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return nullptr;
    imgkit::Picture picture;
    if (!imgkit::Decode(bytes.data(), bytes.size(), imgkit::kFormatUnknown, picture, nullptr,
                        kMaxPicturePixels) ||
        picture.width <= 0 || picture.height <= 0)
        return nullptr;
    auto image = std::make_shared<gfx::Image>();
    if (!image->Create(picture.width, picture.height))
        return nullptr;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image->Row(y),
                    picture.bgra.data() + std::size_t(y) * std::size_t(picture.width) * 4,
                    std::size_t(picture.width) * 4);
    return image;
}

std::string OutputFolderSetting(const std::string& chosen) {
    if (chosen.empty() || chosen == "/" || chosen.back() == '/')
        return chosen;
    return chosen + "/";
}

// ---- panel

CDownloader::CDownloader() = default;

CDownloader::~CDownloader() {
    *m_Alive = false;
}

std::string CDownloader::T(unsigned id, const char* english) const {
    std::string text;
    if (strings) {
        text = strings(id);
    } else {
        if (auto* app = qc::base::CApplicationBase::GetInstance())
            text = app->LoadLocalizedString(id);
        if (text.empty())
            text = resources::ResourceStore::Current().LoadString(id);
    }
    return text.empty() ? english : text;
}

std::string CDownloader::Folder() const {
    return outputFolder.empty() ? settings::GetAppParams().WebOutputFolder : outputFolder;
}

bool CDownloader::CheckConnection(const std::vector<std::string>& addresses) {
    bool local = !addresses.empty();
    for (const std::string& address : addresses) {
        std::string host, path;
        local = local && HostAndPath(address, host, path) &&
                (host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1");
    }
    if (local || !online || online->IsOnline())
        return true;
    Ask(23004, "Check the Internet connection and try again.", 20004, kErrorOk);
    return false;
}

BOOL CDownloader::CreatePanel(wk::Wnd* parent, IDownloaderHost* host) {
    m_pHost = host;
    if (!online)
        online = qc::http::SystemOnlineState();
    if (!CreateEx(0, "CDownloader", "",
                  wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS,
                  RECT{0, 0, wk::ScaleX(640), wk::ScaleY(420)}, parent, 0))
        return FALSE;
    m_HdCheck.Create(T(21216, "Download video in high quality (for YouTube only)"),
                     wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::BS_AUTOCHECKBOX, RECT{},
                     this, kHdCheck);
    m_HdCheck.SetCheck(settings::GetAppParams().HDQuality ? 1 : 0);
    m_SortButton.Create(T(21217, "No sorting"), wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP,
                        RECT{}, this, kSortButton);
    for (int i = 0; i < 6; ++i) {
        // Their texts show in the tip window (ShowButtonTip).
        m_Buttons[i].Create("", wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, RECT{}, this,
                            kButtonSpecs[i].id);
        m_Buttons[i].SetFlatStyle(TRUE);
        m_Buttons[i].SetSvgIcon(SIZE{0, 0}, kButtonSpecs[i].icon, FALSE);
    }
    m_Tip.SetMargins(SIZE{4, 4});
    m_Tip.SetLineSpacing(4);
    m_Tip.Create(this);
    m_List.downloader = this;
    if (!m_List.strings)
        m_List.strings = [this](unsigned id) { return T(id, ""); };
    if (!m_List.imageLoader)
        m_List.imageLoader = [this](const std::string& path) {
            auto it = m_Thumbnails.find(path);
            if (it == m_Thumbnails.end())
                it = m_Thumbnails.emplace(path, LoadThumbnailPicture(path)).first;
            return it->second;
        };
    m_List.List().owner = this;
    m_List.List().listFile = qc::media::webtask::WebLinksFilePath(true);
    m_List.List().thumbnailFolder = settings::GetAppParams().WebThumbnailFolder;
    if (!m_List.CreateView(this, RECT{}))
        return FALSE;
    m_List.SetDlgCtrlID(kListId);
    // The rows' markup is drawn in dark text: the list keeps a light background in every theme.
    m_List.GetPaintManager()->m_clrWindow = RGB(255, 255, 255);
    m_List.GetPaintManager()->m_clrWindowText = RGB(0, 0, 0);
    RECT r{};
    GetClientRect(&r);
    Layout(r.right, r.bottom);
    m_List.ImportLinks();
    return TRUE;
}

void CDownloader::Layout(int cx, int cy) {
    if (!m_List.m_hWnd)
        return;
    const int m = wk::ScaleX(7), bw = wk::ScaleX(28), bh = wk::ScaleY(24), top = wk::ScaleY(30);
    m_HdCheck.MoveWindow(m, m, wk::ScaleX(360), wk::ScaleY(20), TRUE);
    m_SortButton.MoveWindow(std::max(m, cx - m - bw - m - wk::ScaleX(150)), m - wk::ScaleY(2),
                            wk::ScaleX(150), wk::ScaleY(22), TRUE);
    m_List.MoveWindow(m, top, std::max(cx - 3 * m - bw, 1), std::max(cy - top - m, 1), TRUE);
    int y = top;
    for (int i = 0; i < 6; ++i) {
        if (kButtonSpecs[i].id == kStart)
            y += wk::ScaleY(16);
        m_Buttons[i].MoveWindow(cx - m - bw, y, bw, bh, TRUE);
        y += bh + wk::ScaleY(4);
    }
}

int CDownloader::RowOf(const CWebTask* task) const {
    for (int i = 0; i < m_List.GetTaskCount(); ++i)
        if (m_List.GetTask(i) == task)
            return i;
    return -1;
}

std::vector<int> CDownloader::SelectedRows() {
    m_List.SyncSelection();
    return std::vector<int>(m_List.List().selected.begin(), m_List.List().selected.end());
}

INT_PTR CDownloader::Ask(unsigned id, const char* english, unsigned titleId, DWORD flags,
                         const std::string& extra) {
    std::string text = T(id, english);
    if (!extra.empty())
        text += "\n" + extra;
    return TaskMessageBoxSimple(
        nullptr, text, T(titleId, titleId == 20002 ? "Confirmation" : "Error"), flags, this);
}

bool CDownloader::AddLink(const std::string& typed) {
    const std::string first = NormalizeLink(typed);
    if (first.empty()) {
        Ask(23009, "Invalid link.", 20004, kErrorOk);
        return false;
    }
    if (!CheckConnection({first}))
        return false;
    auto& params = settings::GetAppParams();
    bool added = false;
    TaskRef firstTask;
    ++m_nRequests;
    const std::shared_ptr<bool> alive = m_Alive;
    for (int pass = 0;; ++pass) {
        std::string link = first;
        if (pass > 0) {
            if (!firstTask || firstTask->PendingPages.empty())
                break;
            link = firstTask->PendingPages.front();
            firstTask->PendingPages.erase(firstTask->PendingPages.begin());
        }
        bool busy = false;
        for (int i = 0; i < m_List.GetTaskCount(); ++i)
            if (CWebTask* t = m_List.GetTask(i))
                busy = busy || t->Mode == CWebTask::kDownloading || t->Mode == CWebTask::kWaiting;
        TaskRef task(new CWebTask(m_List.List().factory));
        task->Mode = busy ? CWebTask::kWaiting : CWebTask::kDownloading;
        const bool hd = m_HdCheck.GetCheck() != 0;
        task->HDVideo = hd ? 18 : 0;
        if (auto services = task->Services())
            services->SetProperty(1, hd ? -1 : 0);
        task->ThumbnailFolder = params.WebThumbnailFolder;
        if (pass == 0)
            firstTask = task;
        bool cancelled = false;
        INT_PTR result;
        if (runRequest) {
            result = runRequest(*task, link, cancelled);
        } else {
            CWebRequest request(task.Get(), this);
            request.Link = link;
            result = request.DoModal();
            cancelled = request.Cancelled != 0;
        }
        if (!*alive)
            return added;
        if (result != wk::IDOK) {
            if (cancelled)
                break;
            if (task->Service != 0)
                Ask(23008, "File not found!", 20004, kErrorOk);
            else
                Ask(23007, "Service not detected!", 20004, kErrorOk);
            continue;
        }
        // Duplicates.
        bool skip = false, stop = false;
        std::string newHost, newPath;
        const bool newSplit = HostAndPath(task->VideoURL, newHost, newPath);
        for (int i = 0; i < m_List.GetTaskCount(); ++i) {
            CWebTask* old = m_List.GetTask(i);
            std::string host, path;
            const bool same = (!old->FileURL.empty() && old->FileURL == task->FileURL) ||
                              (newSplit && HostAndPath(old->VideoURL, host, path) &&
                               host == newHost && path == newPath);
            if (!same)
                continue;
            const INT_PTR answer =
                Ask(23005, "Link already exist. Redownload it?", 20002, kWarningYesNoCancel);
            if (answer == wk::IDNO) {
                skip = true;
                added = true;
            } else if (answer == wk::IDYES) {
                m_List.DeleteTask(i);
            } else {
                stop = true;
            }
            break;
        }
        if (stop)
            break;
        if (skip)
            continue;
        task->DstFileName = TaskFileName(Folder(), task->Title, task->StreamType);
        std::error_code ec;
        while (std::filesystem::exists(task->DstFileName, ec)) {
            const INT_PTR answer = Ask(23006, "This file has already existed. Replace it?", 20002,
                                       kWarningYesNoCancel);
            if (answer == wk::IDYES)
                break;
            if (answer != wk::IDNO) {
                stop = true;
                break;
            }
            const char* filter =
                task->StreamType == 0   ? "FLV Video (*.flv)|*.flv|All Files (*.*)|*.*||"
                : task->StreamType == 1 ? "Windows Media Video (*.wmv)|*.wmv|All Files (*.*)|*.*||"
                                        : "All Files (*.*)|*.*||";
            wk::FileDialog save(false,
                                task->StreamType == 0   ? "*.flv"
                                : task->StreamType == 1 ? "*.wmv"
                                                        : "",
                                task->DstFileName, wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST,
                                filter, this);
            if (save.DoModal() == wk::IDOK && !save.GetPathName().empty()) {
                task->DstFileName = save.GetPathName();
                break;
            }
        }
        if (stop)
            break;
        // Adding: at the top of the list.
        auto& tasks = m_List.List().tasks;
        tasks.insert(tasks.begin(), task);
        m_List.List().selected.clear();
        m_List.Rebuild();
        m_List.EnsureVisible(m_List.GetRows()->GetAt(0));
        if (task->Mode == CWebTask::kDownloading)
            task->StartDownload(this, false);
        m_List.ExportLinks();
        added = true;
    }
    --m_nRequests;
    return added;
}

void CDownloader::DownloadRibbonUrl() {
    if (!m_pHost)
        return;
    const std::string text = m_pHost->GetRibbonUrl().substr(0, kMaxLinkLength);
    if (AddLink(text))
        m_pHost->SetRibbonUrl("");
}

void CDownloader::BrowseOutputFolder() {
    wk::FolderDialog dialog(Folder(), 0, this);
    dialog.m_strTitle = T(20502, "Select output directory");
    if (dialog.DoModal() != wk::IDOK || dialog.GetPathName().empty())
        return;
    auto& params = settings::GetAppParams();
    params.WebOutputFolder = OutputFolderSetting(dialog.GetPathName());
    outputFolder.clear();
    base::SaveAppSetting(nullptr, &params.WebOutputFolder, -1);
    if (m_pHost)
        m_pHost->OnOutputFolderChanged();
}

void CDownloader::ShutdownPanel() {
    // Once: a second save would write the emptied list over the saved one.
    if (!m_List.m_hWnd || m_bShutdown)
        return;
    m_bShutdown = true;
    m_List.StopAllTasks();
    for (int i = 0; i < m_List.GetTaskCount(); ++i)
        if (CWebTask* t = m_List.GetTask(i))
            t->StopTask();
    m_List.ExportLinks();
    m_List.DeleteAllTasks();
}

void CDownloader::OnMoveTaskUp() {
    m_List.MoveSelectedUp();
    m_List.ExportLinks();
}

void CDownloader::OnMoveTaskDown() {
    m_List.MoveSelectedDown();
    m_List.ExportLinks();
}

void CDownloader::OnDeleteTasks() {
    if (IsRequestRunning())
        return;
    std::vector<int> rows = SelectedRows();
    // The preview lets a task go before it may be deleted.
    if (preview)
        for (int row : rows)
            if (m_List.GetTask(row) == preview->GetCurrentTask())
                preview->SetTask(nullptr);
    std::vector<std::string> names;
    std::vector<CWebTask*> doomed;
    for (int row : rows)
        if (CWebTask* t = m_List.GetTask(row)) {
            if (std::find(names.begin(), names.end(), t->DstFileName) == names.end())
                names.push_back(t->DstFileName);
            doomed.push_back(t);
        }
    for (CWebTask* t : doomed) {
        const int row = RowOf(t);
        if (row >= 0)
            m_List.DeleteTask(row);
    }
    m_List.List().selected.clear();
    m_List.Rebuild();
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        bool used = false;
        for (int i = 0; i < m_List.GetTaskCount(); ++i)
            used = used || m_List.GetTask(i)->DstFileName == name;
        std::error_code ec;
        if (used || !std::filesystem::exists(name, ec))
            continue;
        if (Ask(23010, "Delete file from hard drive?", 20002, kWarningYesNo, name) == wk::IDYES)
            std::filesystem::remove(name, ec);
    }
    m_List.ExportLinks();
}

void CDownloader::OnStartDownloading() {
    bool started = false;
    std::vector<std::string> addresses;
    for (int row : SelectedRows())
        if (CWebTask* t = m_List.GetTask(row))
            addresses.push_back(t->FileURL.empty() ? t->VideoURL : t->FileURL);
    if (!addresses.empty() && !CheckConnection(addresses))
        return;
    for (int row : SelectedRows()) {
        CWebTask* t = m_List.GetTask(row);
        if (!t || t->Mode == CWebTask::kDownloading)
            continue;
        if (t->Mode == CWebTask::kDownloaded) {
            if (Ask(23011, "File already downloaded. Redownload it?", 20002, kWarningYesNo) !=
                wk::IDYES)
                continue;
            t->DownloadedSize = 0;
        }
        t->StopTask();
        t->Mode = CWebTask::kDownloading;
        t->StartDownload(this, t->DownloadedSize > 0);
        started = true;
        m_List.UpdateTaskRow(row, false);
    }
    if (started)
        m_List.ExportLinks();
}

void CDownloader::OnStopWaitDownloading() {
    bool changed = false;
    for (int row : SelectedRows()) {
        CWebTask* t = m_List.GetTask(row);
        if (!t)
            continue;
        switch (t->Mode) {
        case CWebTask::kStoppedMode:
            t->Mode = CWebTask::kWaiting;
            break;
        case CWebTask::kWaiting:
            t->Mode = CWebTask::kStoppedMode;
            break;
        case CWebTask::kDownloading:
            t->Mode = CWebTask::kStoppedMode;
            t->StopTask();
            break;
        default:
            if (Ask(23011, "File already downloaded. Redownload it?", 20002, kWarningYesNo) !=
                wk::IDYES)
                continue;
            t->Mode = CWebTask::kStoppedMode;
        }
        changed = true;
        m_List.UpdateTaskRow(row, false);
    }
    if (changed)
        m_List.ExportLinks();
}

void CDownloader::OnConvertVideo() {
    if (!m_pHost)
        return;
    if (m_pHost->IsConverting()) {
        Ask(23012, "You can not add files to converter during conversion process.", 20004,
            kErrorOk);
        return;
    }
    bool any = false;
    for (int row : SelectedRows()) {
        CWebTask* t = m_List.GetTask(row);
        if (!t || (t->Mode != CWebTask::kStoppedMode && t->Mode != CWebTask::kDownloaded))
            continue;
        const int r = m_pHost->AddFileToConverter(t->DstFileName);
        if (r < 0)
            Ask(23024, "Error during opening file!", 20004, kErrorOk, t->DstFileName);
        else if (r != 1)
            any = true;
    }
    if (any)
        m_pHost->SelectConversionTab();
}

void CDownloader::OnGoToSite() {
    const std::vector<int> rows = SelectedRows();
    CWebTask* t = rows.empty() ? nullptr : m_List.GetTask(rows.front());
    if (!t)
        return;
    const std::string address = SiteAddress(t->VideoURL);
    if (address.empty()) {
        QC_LOG_WARNING("Go to site: refused address");
        return;
    }
    wk::ShellOpen(address);
}

void CDownloader::OnFileCommand(bool exportAudio) {
    const std::vector<int> rows = SelectedRows();
    CWebTask* t = rows.empty() ? nullptr : m_List.GetTask(rows.front());
    if (!t || !m_pHost)
        return;
    // The preview lets the file go before the converter opens it.
    if (preview)
        preview->Stop();
    if (exportAudio)
        m_pHost->ExportDownloadedAudio(t->DstFileName);
    else
        m_pHost->ShowDownloadedFileInfo(t->DstFileName);
}

void CDownloader::OnHdQuality() {
    auto& params = settings::GetAppParams();
    params.HDQuality = m_HdCheck.GetCheck() ? 1 : 0;
    base::SaveAppSetting(nullptr, &params.HDQuality, -1);
}

void CDownloader::ChooseSort(unsigned command) {
    if (command < kSortByTitle || command > kSortByState)
        return;
    static const char* const kSortNames[] = {"Sort by title",    "Sort by service",
                                             "Sort by date",     "Sort by file size",
                                             "Sort by duration", "Sort by state"};
    m_SortButton.SetWindowText(T(command, kSortNames[command - kSortByTitle]));
    m_nSortKey = command;
    m_bDescending = !m_bDescending;
    OnSortButton();
}

void CDownloader::OnSortButton() {
    if (m_nSortKey == 0)
        return;
    m_bDescending = !m_bDescending;
    m_List.SortTasks(m_nSortKey, m_bDescending);
    m_List.ExportLinks();
}

void CDownloader::OnSortDropDown() {
    std::optional<wk::Menu> loaded = qc::ui::LoadMenuResource(kSortMenu);
    wk::Menu* popup = loaded ? loaded->GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    const POINT at = m_SortButton.DropDownPoint();
    const UINT chosen = UINT(popup->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RETURNCMD | wk::TPM_NONOTIFY, at.x, at.y, this));
    if (chosen)
        ChooseSort(chosen);
}

void CDownloader::OnWebTaskProgress(CWebTask* task, std::int64_t value) {
    // On the worker's thread: the window takes it on its own.
    if (m_hWnd)
        PostMessage(WM_WEBTASK_PROGRESS, WPARAM(task), LPARAM(value));
}

LRESULT CDownloader::OnWebTaskProgressMessage(WPARAM w, LPARAM l) {
    auto* task = reinterpret_cast<CWebTask*>(w);
    const std::int64_t value = std::int64_t(l);
    const int row = RowOf(task);
    if (!m_hWnd || row < 0)
        return 0;
    if (value >= 0) {
        if (task->Mode == CWebTask::kDownloading)
            m_List.UpdateTaskRow(row, false);
        if (preview)
            preview->OnTaskProgress(task);
        return 0;
    }
    if (value != CWebTask::kWorkerEnded)
        return 0;
    if (task->Mode != CWebTask::kDownloading)
        return 0;
    const bool ok = task->Result.load();
    task->Mode = ok ? CWebTask::kDownloaded : CWebTask::kStoppedMode;
    task->StopTask();
    m_List.UpdateTaskRow(row, !ok);
    m_List.ExportLinks();
    return 0;
}

BOOL CDownloader::PreTranslateMessage(wk::MSG* msg) {
    if (msg->message == wk::WM_MOUSEMOVE && msg->wParam == 0 && m_hWnd) {
        POINT pt{wk::GET_X_LPARAM(msg->lParam), wk::GET_Y_LPARAM(msg->lParam)};
        wk::Wnd* under = wk::Wnd::FromHandlePermanent(msg->hwnd);
        if (under && under != this)
            under->ClientToScreen(&pt), ScreenToClient(&pt);
        m_Tip.RelayMouseMove(pt);
        ShowButtonTip(pt, under);
    } else if (msg->message == wk::WM_LBUTTONDOWN || msg->message == wk::WM_RBUTTONDOWN ||
               msg->message == wk::WM_KEYDOWN) {
        m_Tip.HideTipWindow();
    }
    return wk::Wnd::PreTranslateMessage(msg);
}

void CDownloader::ShowButtonTip(POINT point, wk::Wnd* window) {
    if (!window)
        return;
    for (int i = 0; i < 6; ++i) {
        if (window != &m_Buttons[i])
            continue;
        RECT r{};
        m_Buttons[i].GetWindowRect(&r);
        ScreenToClient(&r);
        m_Tip.ShowTipWindow(r, point, T(20001, "Information"),
                            T(kButtonSpecs[i].tipId, kButtonSpecs[i].tip), 500);
        return;
    }
}

void CDownloader::OnPlayPreview() {
    if (!preview)
        return;
    if (showPreviewPane)
        showPreviewPane();
    preview->SetTask(FirstSelectedTask());
    preview->PlayPause();
}

void CDownloader::OnPausePreview() {
    if (!preview)
        return;
    if (showPreviewPane)
        showPreviewPane();
    preview->Pause();
}

void CDownloader::OnStopPreview() {
    if (preview)
        preview->Stop();
}

void CDownloader::OnShowWindow(bool shown) {
    if (!m_hWnd || m_bShutdown)
        return;
    if (shown)
        SetFocus();
    else
        OnStopPreview();
}

void CDownloader::OnDownloaderSelChange() {
    if (preview)
        preview->SetTask(FirstSelectedTask());
}

CWebTask* CDownloader::FirstSelectedTask() {
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? nullptr : m_List.GetTask(rows.front());
}

BOOL CDownloader::OnCommand(WPARAM w, LPARAM l) {
    const UINT id = UINT(w & 0xFFFF), code = UINT(w >> 16);
    switch (id) {
    case kCmdPlay:
        OnPlayPreview();
        return TRUE;
    case kCmdPause:
        OnPausePreview();
        return TRUE;
    case kCmdStop:
        OnStopPreview();
        return TRUE;
    case kMoveUp:
    case kCmdMoveUp:
        OnMoveTaskUp();
        return TRUE;
    case kMoveDown:
    case kCmdMoveDown:
        OnMoveTaskDown();
        return TRUE;
    case kDelete:
    case kCmdDelete:
        OnDeleteTasks();
        return TRUE;
    case kStart:
    case kCmdStart:
        OnStartDownloading();
        return TRUE;
    case kStopWait:
    case kCmdStopWait:
        OnStopWaitDownloading();
        return TRUE;
    case kConvert:
    case kCmdConvert:
        OnConvertVideo();
        return TRUE;
    case kCmdGoToSite:
        OnGoToSite();
        return TRUE;
    case kCmdExportAudio:
    case kCmdInformation:
        OnFileCommand(id == kCmdExportAudio);
        return TRUE;
    case kHdCheck:
        OnHdQuality();
        return TRUE;
    case kSortButton:
        if (code == CSplitPushButton::kDropDown)
            OnSortDropDown();
        else
            OnSortButton();
        return TRUE;
    default:
        if (id >= kSortByTitle && id <= kSortByState) {
            ChooseSort(id);
            return TRUE;
        }
        return wk::Wnd::OnCommand(w, l);
    }
}

LRESULT CDownloader::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_WEBTASK_PROGRESS:
        return OnWebTaskProgressMessage(w, l);
    case WM_DOWNLOADER_SELCHANGE:
        OnDownloaderSelChange();
        return 0;
    case wk::WM_SIZE:
        Layout(int(l & 0xFFFF), int((l >> 16) & 0xFFFF));
        break;
    case wk::WM_DESTROY:
        ShutdownPanel();
        break;
    default:
        break;
    }
    return wk::Wnd::WindowProc(msg, w, l);
}

void CDownloader::Describe(CJsonWriter& w) {
    const std::vector<int> rows = SelectedRows();
    if (preview)
        preview->Describe(w);
    w.Bool("visible", m_hWnd && IsWindowVisible())
        .Int("list", m_List.m_hWnd)
        .Int("sort_button", m_SortButton.m_hWnd)
        .Bool("hd", m_HdCheck.m_hWnd && m_HdCheck.GetCheck() != 0)
        .String("sort", m_SortButton.m_hWnd ? m_SortButton.GetWindowText() : std::string())
        .Int("sort_key", m_nSortKey)
        .Bool("descending", m_bDescending)
        .Bool("request_running", IsRequestRunning());
    w.Array("selected", [&] {
        for (int row : rows)
            w.Int(row);
    });
    w.Array("tasks", [&] {
        for (int i = 0; i < m_List.GetTaskCount(); ++i) {
            const CWebTask* t = m_List.GetTask(i);
            w.BeginObject()
                .String("title", t->Title)
                .String("service", t->ServiceName)
                .Int("mode", t->Mode)
                .Int("stream_type", t->StreamType)
                .String("video_url", t->VideoURL)
                .String("file_url", t->FileURL)
                .String("file", t->DstFileName)
                .Int("file_size", t->FileSize)
                .Int("downloaded", t->DownloadedSize.load())
                .Bool("running", t->IsRunning())
                .EndObject();
        }
    });
}

// ---- page

CDownloaderDialog::CDownloaderDialog() {
    m_Frames.SetRelayout([this] { Relayout(); });
    m_Panel.showPreviewPane = [this] { ShowPlayerPane(); };
}

CDownloaderDialog::~CDownloaderDialog() {
    m_Frames.Clear();
    m_Manager.DestroyAll();
}

BOOL CDownloaderDialog::CreatePage(wk::Wnd* parent, IDownloaderHost* host) {
    if (!CreateEx(0, "CDownloaderDialog", "", wk::WS_CHILD | wk::WS_CLIPCHILDREN,
                  RECT{0, 0, wk::ScaleX(640), wk::ScaleY(420)}, parent, 0))
        return FALSE;
    // The player page waits hidden on the page until its pane is first shown.
    m_pPlayer = std::make_unique<CDownloaderPlayer>(m_pPlayerToUse);
    if (m_pPlayer->Create(this, RECT{0, 0, 10, 10})) {
        m_pPlayer->View().ShowWindow(wk::SW_HIDE);
        m_Panel.preview = m_pPlayer.get();
        m_pPlayer->saveTasks = [this] { m_Panel.TaskList().ExportLinks(); };
    }
    m_Manager.InstallDockingPanes(this);
    ApplyDockingPaneStyle(this);
    RECT client{};
    GetClientRect(&client);
    m_bCreating = true;
    if (wk::App* app = wk::App::Get()) {
        const std::string xml =
            app->GetProfileString(kDownloaderLayoutSection, kDownloaderLayoutEntry, "");
        wk::DockingLayout layout;
        if (!xml.empty() && layout.FromXml(xml) && layout.FindPane(kPlayerPane)) {
            m_Manager.SetLayout(layout);
            // Only the player's pane belongs here.
            for (wk::DockingPane* pane : m_Manager.GetPanes())
                if (pane->GetID() != kPlayerPane)
                    m_Manager.DestroyPane(pane);
            m_pPlayerPane = m_Manager.FindPane(kPlayerPane);
        }
    }
    const SIZE minimum{wk::ScaleX(200), wk::ScaleY(150)};
    if (!m_pPlayerPane) {
        // Wide enough for the preview's transport row (play, stop, seek bar, time, volume).
        m_pPlayerPane = m_Manager.CreatePane(
            kPlayerPane, RECT{0, 0, wk::ScaleX(kPlayerPaneWidth), wk::ScaleY(220)},
            wk::DockSide::Right);
        // Laid out once so that it hides against the right edge.
        m_Manager.RecalcLayout(client);
        m_Manager.SetAutoHide(m_pPlayerPane, true);
    }
    m_bCreating = false;
    if (m_pPlayerPane) {
        const std::string title =
            m_Panel.strings ? m_Panel.strings(kPlayerTitle)
                            : resources::ResourceStore::Current().LoadString(kPlayerTitle);
        m_pPlayerPane->SetTitle(title.empty() ? std::string("Video Player") : title);
        m_pPlayerPane->SetMinTrackSize(minimum);
    }
    wk::PumpMessages(m_hWnd);
    if (!m_Panel.CreatePanel(this, host))
        return FALSE;
    Relayout();
    return TRUE;
}

void CDownloaderDialog::Relayout() {
    if (!m_hWnd)
        return;
    RECT r{};
    GetClientRect(&r);
    LayoutPage(r.right, r.bottom);
}

void CDownloaderDialog::LayoutPage(int cx, int cy) {
    // The panes first; the panel takes what they leave.
    const RECT free = m_Frames.Layout(RECT{0, 0, cx, cy});
    if (m_Panel.m_hWnd) {
        m_Panel.MoveWindow(free.left, free.top, std::max<LONG>(1, free.right - free.left),
                           std::max<LONG>(1, free.bottom - free.top), TRUE);
        m_Panel.Invalidate();
    }
}

LRESULT CDownloaderDialog::OnDockingPaneNotify(WPARAM code, LPARAM l) {
    if (code != wk::DPN_SHOWWINDOW || m_bCreating)
        return 1;
    auto* pane = reinterpret_cast<wk::DockingPane*>(l);
    if (pane && pane->GetID() == kPlayerPane && !pane->GetChild() && m_pPlayer &&
        m_pPlayer->View().m_hWnd) {
        pane->Attach(&m_pPlayer->View());
        ++m_nAttached;
    }
    return 1;
}

void CDownloaderDialog::ShowPlayerPane() {
    wk::DockingPane* pane = m_pPlayerPane;
    if (!pane)
        return;
    if (pane->GetState() == wk::DockingState::AutoHide) {
        m_Manager.SlideIn();
        m_Manager.SetAutoHide(pane, false);
    }
    m_Manager.ShowPane(pane, true);
    Relayout();
    if (pane->GetChild() && pane->GetChild()->m_hWnd)
        pane->GetChild()->SetFocus();
}

LRESULT CDownloaderDialog::OnKickIdle(WPARAM, LPARAM) {
    // The pane holding the focus is the active one; none when the focus is elsewhere.
    wk::Wnd* focus = wk::Wnd::GetFocus();
    wk::DockingPane* active = nullptr;
    if (focus && m_pPlayerPane && m_pPlayerPane->GetChild()) {
        wk::Wnd* child = m_pPlayerPane->GetChild();
        if (focus == child || child->IsChild(focus))
            active = m_pPlayerPane;
    }
    if (active != m_Manager.GetActivePane())
        m_Manager.SetActivePane(active);
    return 0;
}

void CDownloaderDialog::SaveLayout() {
    if (m_bLayoutSaved || !m_pPlayerPane)
        return;
    m_bLayoutSaved = true;
    // A pane slid out over the panel is kept hidden at its edge.
    m_Manager.SlideIn();
    wk::DockingLayout layout;
    m_Manager.GetLayout(layout);
    if (wk::App* app = wk::App::Get())
        app->WriteProfileString(kDownloaderLayoutSection, kDownloaderLayoutEntry, layout.ToXml());
}

void CDownloaderDialog::ShutdownPage() {
    if (m_bShutdown)
        return;
    m_bShutdown = true;
    m_Panel.ShutdownPanel();
    if (m_pPlayer)
        m_pPlayer->ClosePlayer();
    m_Panel.preview = nullptr;
    SaveLayout();
}

void CDownloaderDialog::Describe(CJsonWriter& w) {
    m_Panel.Describe(w);
    wk::DockingPane* pane = m_pPlayerPane;
    w.Object("pane", [&] {
        if (!pane)
            return;
        const wk::DockingState state = pane->GetState();
        const char* states[] = {"docked", "floating", "autohide", "closed"};
        const RECT r = pane->GetRect();
        const auto side = state == wk::DockingState::AutoHide ? m_Manager.GetAutoHideSide(pane)
                                                              : m_Manager.GetDockedSide(pane);
        const char* sides[] = {"left", "right", "top", "bottom"};
        w.Int("id", pane->GetID())
            .String("title", pane->GetTitle())
            .String("state", states[int(state)])
            .String("side", side ? sides[int(*side)] : "")
            .Bool("attached", pane->GetChild() != nullptr)
            .Int("attach_count", m_nAttached)
            .Bool("slid_out", m_Manager.GetSlidOutPane() == pane)
            .Bool("active", m_Manager.GetActivePane() == pane);
        w.Rect("rect", r);
        RECT screen = r;
        ClientToScreen(&screen);
        w.Rect("screen_rect", screen);
        RECT panel{};
        if (m_Panel.m_hWnd) {
            m_Panel.GetWindowRect(&panel);
            ScreenToClient(&panel);
        }
        w.Rect("panel_rect", panel);
    });
}

LRESULT CDownloaderDialog::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_SIZE: {
        const LRESULT r = wk::Wnd::WindowProc(msg, w, l);
        LayoutPage(int(l & 0xFFFF), int((l >> 16) & 0xFFFF));
        return r;
    }
    case wk::WM_DOCKINGPANE_NOTIFY:
        return OnDockingPaneNotify(w, l);
    case wk::WM_SHOWWINDOW: {
        const LRESULT r = wk::Wnd::WindowProc(msg, w, l);
        // Only the page's own showing and hiding, not its parent's.
        if (l == 0)
            m_Panel.OnShowWindow(w != 0);
        return r;
    }
    case wk::WM_KICKIDLE:
        return OnKickIdle(w, l);
    case wk::WM_COMMAND:
        if ((w & 0xFFFF) == wk::IDOK || (w & 0xFFFF) == wk::IDCANCEL)
            return 0; // Enter and Esc change nothing
        break;
    default:
        break;
    }
    return wk::Wnd::WindowProc(msg, w, l);
}

} // namespace qc::ui::downloader
