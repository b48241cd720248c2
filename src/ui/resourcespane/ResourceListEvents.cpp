// How the resources pane answers its list: double clicks, the Delete key, the context menus,
// renaming a resource through its title cell and files or folders dropped onto the list.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "base/appparams/AppParameters.h"
#include "base/fsutil/Paths.h"
#include "base/langstrings/LanguageManager.h"
#include "model/editorcontext/EditorContext.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Menu.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/resourcespane/ResourceCommands.h"
#include "ui/resourcespane/ResourceFileFilters.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/scene/SceneAdding.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// Position of the resources popup within the loaded menu, counted from 0. It has to change if
// popups are added or removed before it in the menu resource.
constexpr UINT kResourcesPopup = 8;
constexpr std::size_t kMaxDroppedFiles = 100000;

bool HasProject() {
    auto* manager = project::GetProjectsManager();
    return manager && manager->GetProject();
}

// Without a projects manager the answer is false, so callers test HasProject as well.
bool InMoveMapMode() {
    auto* manager = project::GetProjectsManager();
    return manager && manager->IsMoveMapMode();
}

// For "  ab " the first kept character is at 2 and the last at 3, which gives a length of 2. The
// second search can't fail, because the first has found a character that is not blank.
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The files of a dropped folder: those directly in it, or those of all its sub-folders too (no
// links to folders followed, at most 64 levels and 100000 files), sorted by the import filters.
// False when the file limit cut the list.
bool CollectFolderFiles(const std::string& folder, bool recursive, std::vector<std::string>& out) {
    std::vector<std::string> files;
    bool complete = true;
    if (recursive) {
        std::string root = folder;
        if (root.empty() || root.back() != '/')
            root += '/';
        complete = settings::FindFilesRecursive(root, "*", files, kMaxDroppedFiles);
    } else {
        fsutil::FindFilesByMask(folder, "*", files);
        // The limit applies before the filters, so files that no filter takes count towards it. A
        // folder with 100001 files is reported as cut even if only a few of them can be imported.
        if (files.size() > kMaxDroppedFiles) {
            files.resize(kMaxDroppedFiles);
            complete = false;
        }
    }
    // KeepSupportedFiles moves the unsupported paths to the back and this erase drops them. What
    // remains is appended, so paths already in the output stay.
    files.erase(KeepSupportedFiles(files.begin(), files.end()), files.end());
    out.insert(out.end(), files.begin(), files.end());
    return complete;
}

} // namespace

// ---- renaming ---------------------------------------------------------------------------------

bool CResourcesPane::RenameResource(const ResourceObjectRef& resource, const std::string& text) {
    if (!resource)
        return false;
    const std::string title = Trim(text);
    // A refused title leaves the resource alone, but its record is refreshed so that the list goes
    // back to the stored name.
    if (title.empty()) {
        PaneMessageId(24009, 513, this);
        m_LibraryProxy.UpdateRecord(m_pLibrary, resource.Get());
        return false;
    }
    // The user edits the title alone and the resource keeps its extension: typing beach for a
    // resource with the extension .jpg gives beach.jpg. The check gets the extension too, so it
    // can judge the title together with it.
    const std::string extension = resource->GetFileExtension(-1);
    if (!IsUsableFileTitle(title, extension)) {
        PaneMessageId(24033, 513, this);
        m_LibraryProxy.UpdateRecord(m_pLibrary, resource.Get());
        return false;
    }
    const std::string name = title + extension;
    // Entering the same name again must not mark the library as modified. The record is still
    // refreshed below, since the typed text may differ from the stored name by the blanks that
    // were trimmed.
    const bool changed = name != resource->m_strFileName;
    if (changed) {
        resource->m_strFileName = name;
        if (m_pLibrary)
            m_pLibrary->SetModifiedFlag(true);
    }
    m_LibraryProxy.UpdateRecord(m_pLibrary, resource.Get());
    if (auto* main = editor::GetEditorContext().GetMainWindow())
        main->UpdateCommandBars();
    // A new name can start or stop matching the text in the search box, so the list has to be
    // filtered again.
    if (changed && !m_SearchBox.GetWindowText().empty())
        StartFilterTimer(100);
    return changed;
}

// ---- clicks and keys --------------------------------------------------------------------------

LRESULT CResourcesPane::OnListDoubleClick(const wk::NMReportRecordItem* nm) {
    if (InMoveMapMode() || !HasProject() || !GetList() || !nm || !nm->pRow)
        return 0;
    // The null test keeps a click outside any column from matching an unset entry of m_Columns.
    const bool onTitle = nm->pColumn && nm->pColumn == m_Columns[kColumnTitle];
    if (onTitle && settings::GetAppParams().LayerNameEditOnClick == 0)
        return 0; // the title is edited in place
    // The settings open for exactly one selected row; a double click with several rows selected
    // does nothing.
    const auto rows = GetList()->GetModel().SelectedRowsInOrder();
    if (rows.size() != 1)
        return 0;
    if (ResourceObjectRef r = FindRowResource(m_pLibrary, rows.front()))
        RunSettingsOf(r);
    return 0;
}

LRESULT CResourcesPane::OnListKeyDown(UINT key) {
    // 46 is the virtual key code of the Delete key.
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
    // The popups used below belong to this menu, so it must stay alive until TrackPopupMenu has
    // returned.
    std::optional<wk::Menu> menu = LoadMenuResource(kResourcesMenu);
    wk::Menu* resources = menu ? menu->GetSubMenu(int(kResourcesPopup)) : nullptr;
    if (!resources)
        return;
    wk::Menu* popup = resources;
    // The button shows the first sub-menu on its own. The cloud entries sit beside it in the
    // parent and would be missing there, so they are appended behind a separator.
    if (addMediaButton) {
        wk::Menu* add = resources->GetSubMenu(0);
        if (!add)
            return;
        popup = add;
        if (wk::Menu* cloud = resources->GetSubMenu(1)) {
            // An entry that opens a sub-menu has no command id of its own, so its text is fetched
            // by position.
            std::string text = resources->GetMenuString(1, wk::MF_BYPOSITION);
            if (text.empty())
                text = "Add from the cloud";
            add->AppendMenu(wk::MF_SEPARATOR, 0, "");
            add->AppendPopup(text, *cloud);
        }
    }
    // With TPM_RETURNCMD the chosen id is returned instead of being sent as a command, and 0 means
    // the menu was closed without a choice. Posting the id lets the command run after this
    // function has finished with the menu.
    const UINT id = UINT(popup->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, screen.x, screen.y, this));
    if (id)
        PostMessage(wk::WM_COMMAND, WPARAM(id), 0);
}

// ---- drops ------------------------------------------------------------------------------------

LRESULT CResourcesPane::OnListDrop(wk::NMHDR* hdr, bool query) {
    // The list calls this twice in a drop: with query set, to learn whether it would be accepted
    // (1 or 0), and then to carry it out (1 or -1). The query path must not import anything.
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
    // The drop counts as handled even if none of its files could be imported.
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
    std::string ext = GetFileExtension(path);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // This order serves video extensions and unknown ones alike. The video text is asked first
    // because the audio text lists video files too. So .png is tried as image, video, audio; .wav
    // as audio, video, image; and .gif, which is in the video and image texts, as video first.
    std::vector<int> order = {kResourceVideo, kResourceImage, kResourceAudio};
    if (!ExtensionListed(ext, VideoFilesFilter())) {
        if (ExtensionListed(ext, ImageFilesFilter()))
            order = {kResourceImage, kResourceVideo, kResourceAudio};
        else if (ExtensionListed(ext, AudioFilesFilter()))
            order = {kResourceAudio, kResourceVideo, kResourceImage};
    }
    order.push_back(kResourceLUT);
    order.push_back(kResourceTelemetry);
    ResourceObjectRef found;
    // The assignment in the condition is intended: a null result moves on to the next kind, and if
    // all of them refuse the file, null is returned.
    for (int kind : order)
        if ((found = AddResourceOfKind(m_pLibrary, kind, path)))
            break;
    // Redrawn after each file, so that the list grows visibly while a long drop is being imported.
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
    // A translated text without a placeholder is shown unchanged, without the path.
    auto fill = [&](const std::string& arg) {
        std::string out = pattern;
        if (const size_t at = out.find("%s"); at != std::string::npos)
            out.replace(at, 2, arg);
        return out;
    };
    std::unique_ptr<CProgressDialog> progress;
    // The total counts entries still to be imported plus those already done, and a folder counts
    // as one until it is opened.
    int total = int(paths.size()), count = 0;
    // Safe to call again, as it creates the dialog once and only when at least two entries are
    // expected. A single dropped folder starts without a dialog and gets one after its files are
    // counted.
    auto makeProgress = [&] {
        if (progress || total < 2)
            return;
        progress = std::make_unique<CProgressDialog>(wk::AfxGetMainWnd(), true);
        progress->BeginStep(fill(""));
        CProgressDialog::SetPosRedraw(progress.get(), 0, false);
    };
    makeProgress();
    // Without a dialog the static helpers are handed null, here and below, so they must go on
    // accepting it.
    CProgressDialog::SetRange(progress.get(), 0, total, false);
    auto importFile = [&](const std::string& path) {
        if (progress)
            CProgressDialog::SetTextThrottled(progress.get(), fill(path));
        if (ResourceObjectRef r = ImportDroppedFile(path))
            added.push_back(r);
        // The position moves on for files that were refused as well, because the total includes
        // them.
        CProgressDialog::SetPosRedraw(progress.get(), ++count, true);
    };
    settings::AppParams& params = settings::GetAppParams();
    for (const std::string& path : paths) {
        std::error_code ec;
        // The error code overload doesn't throw, so a path that has vanished or can't be read is
        // skipped and the rest of the drop goes on.
        const fs::file_status st = fs::status(path, ec);
        if (ec || !fs::exists(st))
            continue;
        if (fs::is_directory(st)) {
            if (base::CLanguageManager::Instance().IsMessageEnabled(
                    "Messages.ImportInSubFolders")) {
                // The answer itself is used only for Cancel, which ends the whole drop, including
                // the paths after this folder. The other choices are read from the application
                // parameters below, which also serve when the question is switched off.
                const int answer = PaneMessageKey("Messages.ImportInSubFolders", 1294, this, path);
                if (answer == wk::IDCANCEL)
                    break;
            }
            // The folder's own entry is taken off and its files are added instead. Dropping one
            // file and a folder with 10 importable files takes the total from 2 to 1 and then to
            // 11.
            --total;
            const int remembered = params.ImportInSubFolders;
            if (remembered == wk::IDNO) {
                // After a skipped folder the total can be 0; the lower bound of 1 keeps the range
                // from becoming empty.
                CProgressDialog::SetRange(progress.get(), 0, std::max(total, 1), false);
                continue;
            }
            std::vector<std::string> files;
            // When the limit was hit the user is told, and the files that were collected are
            // imported all the same.
            if (!CollectFolderFiles(path, remembered != wk::IDYES, files))
                PaneMessageKey("Messages.DroppedFilesLimit", 0x201, this, path);
            total += int(files.size());
            makeProgress();
            CProgressDialog::SetRange(progress.get(), 0, std::max(total, 1), false);
            for (const std::string& f : files) {
                importFile(f);
                // This leaves the folder's loop; the same test at the end of the outer loop then
                // ends the drop.
                if (CProgressDialog::IsCanceled(progress.get()))
                    break;
            }
        } else {
            importFile(path);
        }
        if (CProgressDialog::IsCanceled(progress.get()))
            break;
    }
    if (progress && progress->GetSafeHwnd())
        progress->DestroyWindow();
    // After a cancel this holds the resources added so far. They stay in the library, and the
    // caller handles them like those of a complete drop.
    return added;
}

} // namespace qc::ui
