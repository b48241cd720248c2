// How the resources pane answers its list: double clicks, the Delete key, the context menus,
// renaming a resource through its title cell and files or folders dropped onto the list.
#include <filesystem>
#include <memory>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "model/editorcontext/EditorContext.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/resourcespane/ResourceCommands.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/scene/SceneAdding.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

constexpr UINT kResourcesPopup = 8;
constexpr std::size_t kMaxDroppedFiles = 100000;
constexpr int kMaxFolderDepth = 64;

bool HasProject() {
    auto* manager = project::GetProjectsManager();
    return manager && manager->GetProject();
}

bool InMoveMapMode() {
    auto* manager = project::GetProjectsManager();
    return manager && manager->IsMoveMapMode();
}

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Whether a filter text lists the lower-case extension (with its dot) as one of its patterns.
bool FilterLists(const std::string& filter, const std::string& ext) {
    const std::string pattern = "*" + ext;
    std::string lower = filter;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // A pattern ends at ";" or "|" in the filter's lists.
    for (size_t at = lower.find(pattern); at != std::string::npos;
         at = lower.find(pattern, at + 1)) {
        const size_t end = at + pattern.size();
        if (end == lower.size() || lower[end] == ';' || lower[end] == '|' || lower[end] == ')')
            return true;
    }
    return false;
}

// The kind a file's extension imports as (-1: none of the import filters knows it).
int KindOfFile(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext.size() < 2)
        return -1;
    if (FilterLists(VideoFilterText(), ext))
        return kResourceVideo;
    if (FilterLists(ImageFilterText(), ext))
        return kResourceImage;
    if (FilterLists(AudioFilterText(), ext))
        return kResourceAudio;
    if (ext == ".cube" || ext == ".3dl")
        return kResourceLUT;
    if (ext == ".gpx")
        return kResourceTelemetry;
    return -1;
}

// The files of a folder, with its sub-folders when recursive (no links followed, at most 64
// levels and 100000 files), in name order per folder.
void CollectFolderFiles(const fs::path& folder, bool recursive, int depth,
                        std::vector<std::string>& out) {
    std::error_code ec;
    std::vector<fs::path> files, folders;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec)
            break;
        if (fs::is_regular_file(st))
            files.push_back(it->path());
        else if (recursive && fs::is_directory(st))
            folders.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& f : files) {
        if (out.size() >= kMaxDroppedFiles)
            return;
        if (KindOfFile(f.string()) >= 0)
            out.push_back(f.string());
    }
    if (depth >= kMaxFolderDepth)
        return;
    for (const fs::path& f : folders)
        CollectFolderFiles(f, true, depth + 1, out);
}

} // namespace

// ---- renaming ---------------------------------------------------------------------------------

bool CResourcesPane::RenameResource(const ResourceObjectRef& resource, const std::string& text) {
    if (!resource)
        return false;
    const std::string title = Trim(text);
    if (title.empty()) {
        PaneMessageId(24009, 513, this);
        m_LibraryProxy.UpdateRecord(m_pLibrary, resource.Get());
        return false;
    }
    const std::string extension = resource->GetFileExtension(-1);
    if (!IsUsableFileTitle(title, extension)) {
        PaneMessageId(24033, 513, this);
        m_LibraryProxy.UpdateRecord(m_pLibrary, resource.Get());
        return false;
    }
    const std::string name = title + extension;
    const bool changed = name != resource->m_strFileName;
    if (changed) {
        resource->m_strFileName = name;
        if (m_pLibrary)
            m_pLibrary->SetModifiedFlag(true);
    }
    m_LibraryProxy.UpdateRecord(m_pLibrary, resource.Get());
    if (auto* main = editor::GetEditorContext().GetMainWindow())
        main->UpdateCommandBars();
    if (changed && !m_SearchBox.GetWindowText().empty())
        StartFilterTimer(100);
    return changed;
}

// ---- clicks and keys --------------------------------------------------------------------------

LRESULT CResourcesPane::OnListDoubleClick(const wk::NMReportRecordItem* nm) {
    if (InMoveMapMode() || !HasProject() || !GetList() || !nm || !nm->pRow)
        return 0;
    const bool onTitle = nm->pColumn && nm->pColumn == m_Columns[kColumnTitle];
    if (onTitle && settings::GetAppParams().LayerNameEditOnClick == 0)
        return 0; // the title is edited in place
    const auto rows = GetList()->GetModel().SelectedRowsInOrder();
    if (rows.size() != 1)
        return 0;
    if (ResourceObjectRef r = FindRowResource(m_pLibrary, rows.front()))
        RunSettingsOf(r);
    return 0;
}

LRESULT CResourcesPane::OnListKeyDown(UINT key) {
    if (InMoveMapMode() || !HasProject() || key != 46)
        return 0;
    if (!Confirm("Messages.RemoveResources"))
        return 0;
    RemoveSelectedResources();
    return 0;
}

void CResourcesPane::ShowResourcesMenu(bool addMediaButton, POINT screen) {
    if (InMoveMapMode() || !HasProject() || !GetList())
        return;
    std::optional<wk::Menu> menu = LoadMenuResource(kResourcesMenu);
    wk::Menu* resources = menu ? menu->GetSubMenu(int(kResourcesPopup)) : nullptr;
    if (!resources)
        return;
    wk::Menu* popup = resources;
    if (addMediaButton) {
        wk::Menu* add = resources->GetSubMenu(0);
        if (!add)
            return;
        popup = add;
        if (wk::Menu* cloud = resources->GetSubMenu(1)) {
            std::string text = resources->GetMenuString(1, wk::MF_BYPOSITION);
            if (text.empty())
                text = "Add from the cloud";
            add->AppendMenu(wk::MF_SEPARATOR, 0, "");
            add->AppendPopup(text, *cloud);
        }
    }
    const UINT id = UINT(popup->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, screen.x, screen.y, this));
    if (id)
        PostMessage(wk::WM_COMMAND, WPARAM(id), 0);
}

// ---- drops ------------------------------------------------------------------------------------

LRESULT CResourcesPane::OnListDrop(wk::NMHDR* hdr, bool query) {
    auto* nm = reinterpret_cast<wk::NMReportDragDrop*>(hdr);
    // The pane's own drag is never dropped back; records of a row drag are not files.
    if (!HasProject() || !m_DraggedResources.empty() || !nm->pDataObject || nm->pRecords)
        return query ? 0 : -1;
    std::string block;
    if (!nm->pDataObject->GetBytes(wk::CF_HDROP, block))
        return query ? 0 : -1;
    if (query)
        return 1;
    std::vector<std::string> paths;
    if (!wk::ParseDropFiles(block, paths))
        return -1;
    std::vector<ResourceObjectRef> added = ImportDroppedPaths(paths);
    if (!added.empty()) {
        OfferGoProTelemetry(added);
        if (auto* main = editor::GetEditorContext().GetMainWindow())
            main->UpdateCommandBars();
    }
    return 1;
}

ResourceObjectRef CResourcesPane::ImportDroppedFile(const std::string& path) {
    if (!m_pLibrary)
        return {};
    // The kinds are tried in the order the filters suggest, the first that takes the file wins;
    // then a LUT, then a GPS track.
    const std::string ext = LowerExtension(path);
    std::vector<int> order = {kResourceVideo, kResourceImage, kResourceAudio};
    if (!FilterLists(VideoFilterText(), ext)) {
        if (FilterLists(ImageFilterText(), ext))
            order = {kResourceImage, kResourceVideo, kResourceAudio};
        else if (FilterLists(AudioFilterText(), ext))
            order = {kResourceAudio, kResourceVideo, kResourceImage};
    }
    order.push_back(kResourceLUT);
    order.push_back(kResourceTelemetry);
    ResourceObjectRef found;
    for (int kind : order)
        if ((found = AddResourceOfKind(m_pLibrary, kind, path)))
            break;
    if (GetList() && GetSafeHwnd()) {
        GetList()->RedrawControl();
        UpdateWindow();
    }
    return found;
}

std::vector<ResourceObjectRef>
CResourcesPane::ImportDroppedPaths(const std::vector<std::string>& paths) {
    std::vector<ResourceObjectRef> added;
    if (!m_pLibrary)
        return added;
    const std::string pattern =
        base::CLanguageManager::Instance().GetStringByKey("ProgressDialog.FilesImported");
    auto fill = [&](const std::string& arg) {
        std::string out = pattern;
        if (const size_t at = out.find("%s"); at != std::string::npos)
            out.replace(at, 2, arg);
        return out;
    };
    std::unique_ptr<CProgressDialog> progress;
    int total = int(paths.size()), count = 0;
    auto makeProgress = [&] {
        if (progress || total < 2)
            return;
        progress = std::make_unique<CProgressDialog>(wk::AfxGetMainWnd(), true);
        progress->BeginStep(fill(""));
        CProgressDialog::SetPosRedraw(progress.get(), 0, false);
    };
    makeProgress();
    CProgressDialog::SetRange(progress.get(), 0, total, false);
    auto importFile = [&](const std::string& path) {
        if (progress)
            CProgressDialog::SetTextThrottled(progress.get(), fill(path));
        if (ResourceObjectRef r = ImportDroppedFile(path))
            added.push_back(r);
        CProgressDialog::SetPosRedraw(progress.get(), ++count, true);
    };
    settings::AppParams& params = settings::GetAppParams();
    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (ec || !fs::exists(st))
            continue;
        if (fs::is_directory(st)) {
            if (base::CLanguageManager::Instance().IsMessageEnabled(
                    "Messages.ImportInSubFolders")) {
                const int answer = PaneMessageKey("Messages.ImportInSubFolders", 1294, this, path);
                if (answer == wk::IDCANCEL)
                    break;
            }
            --total;
            const int remembered = params.ImportInSubFolders;
            if (remembered == wk::IDNO) {
                CProgressDialog::SetRange(progress.get(), 0, std::max(total, 1), false);
                continue;
            }
            std::vector<std::string> files;
            CollectFolderFiles(path, remembered != wk::IDYES, 0, files);
            total += int(files.size());
            makeProgress();
            CProgressDialog::SetRange(progress.get(), 0, std::max(total, 1), false);
            for (const std::string& f : files) {
                importFile(f);
                if (CProgressDialog::IsCanceled(progress.get()))
                    break;
            }
        } else if (KindOfFile(path) >= 0) {
            importFile(path);
        }
        if (CProgressDialog::IsCanceled(progress.get()))
            break;
    }
    if (progress && progress->GetSafeHwnd())
        progress->DestroyWindow();
    return added;
}

} // namespace qc::ui
