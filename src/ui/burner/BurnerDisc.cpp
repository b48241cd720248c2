// The disc burner panel's side that talks to drives and discs: the disc I/O object and its
// events, the drive box, the disc in the chosen drive, burning with progress and cancelling,
// erasing, and the DVD folder handed over by the converter window.
#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "base/appbase/ApplicationBase.h"
#include "base/fsutil/Paths.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "settings/params/AppParams.h"
#include "ui/burner/BurnDialogs.h"
#include "ui/burner/BurnerPanel.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/taskmessage/TaskMessage.h"

namespace qc::ui::burner {

namespace {

constexpr DWORD kWarningYesNo = 0x106, kErrorOk = 0x201, kErrorYesNo = 0x206,
                kInformationOk = 0x301;

// The factory sits in a function-local static, so it is built at first use and shared by all
// panels; while it is empty, InitWindow falls back to media::CreateDiscIO.
std::function<media::Ref<media::IDiscIO>()>& DiscIOFactory() {
    static std::function<media::Ref<media::IDiscIO>()> factory;
    return factory;
}

} // namespace

// The factory counts for panels whose InitWindow runs later; a panel that already has its disc
// object keeps it.
void CBurnerPanel::SetDiscIOFactory(std::function<media::Ref<media::IDiscIO>()> factory) {
    DiscIOFactory() = std::move(factory);
}

// Creation is tried once: m_bCreated is set before the attempt, so after a failure m_pDisc stays
// null, which OnDiscEvent, OnBurn and OnEraseDisc check for. ConnectDisc runs on later calls too,
// which lets the panel connect again whenever its cookie is 0.
void CBurnerPanel::InitWindow() {
    if (!m_bCreated) {
        m_bCreated = true;
        m_pDisc = DiscIOFactory() ? DiscIOFactory()() : media::CreateDiscIO();
        if (!m_pDisc) {
            QC_LOG_ERROR("CBurnerPanel::InitWindow: Create interface fail: 0x%.8X",
                         unsigned(E_FAIL));
            return;
        }
        m_pDisc->AttachImage(m_Image.Get());
        if (m_Image)
            m_Image->SetMode(m_nProjectType == kProjectDvd ? media::kDiscImageDvdVideo
                                                           : media::kDiscImageData);
    }
    ConnectDisc();
}

// A non-zero cookie means the sink is already attached, so a repeated call does not register the
// handlers twice.
void CBurnerPanel::ConnectDisc() {
    if (!m_pDisc || m_Events.cookie != 0)
        return;
    m_Events.source = media::Ref<media::Object>(m_pDisc.Get());
    CEventsHelper<CBurnerPanel>* sink = m_Events.Advise(this, media::IID_IDiscIOEvents);
    if (!sink)
        return;
    // The handler just posts kind and code to the window and returns, so the work of OnDiscEvent
    // is not done inside the disc object's call. Without a window the event is dropped.
    sink->Register(media::kDiscDispatchEvent, [](CBurnerPanel& p, std::span<media::Value> a) {
        if (p.m_hWnd && a.size() >= 2)
            p.PostMessage(WM_BURNER_EVENT, WPARAM(a[0].AsInt64().value_or(0)),
                          LPARAM(a[1].AsInt64().value_or(0)));
        return HRESULT(S_OK);
    });
    // The arguments are operation, state, written blocks and, as the reply, a cancel flag. The
    // block count is stored before the message is posted, so OnWriteProgress reads a count at
    // least as new as the state it gets. The reply must be set during the call itself, from the
    // host's stop request.
    sink->Register(media::kDiscDispatchProgress, [](CBurnerPanel& p, std::span<media::Value> a) {
        if (a.size() < 4)
            return HRESULT(E_INVALIDARG);
        p.m_nWrittenBlocks = std::int32_t(a[2].AsInt64().value_or(0));
        if (p.m_hWnd)
            p.PostMessage(WM_BURNER_PROGRESS, WPARAM(a[0].AsInt64().value_or(0)),
                          LPARAM(a[1].AsInt64().value_or(0)));
        a[3] = media::Value(p.m_pHost && p.m_pHost->GetStopRequest() != 0);
        return HRESULT(S_OK);
    });
}

void CBurnerPanel::DisconnectDisc() {
    m_Events.Unadvise();
}

std::string CBurnerPanel::GetDriveName() {
    return m_pDisc ? DriveDisplayName(*m_pDisc, strings) : std::string();
}

void CBurnerPanel::OnRefreshDrives() {
    if (m_hWnd)
        SendMessage(WM_BURNER_EVENT, media::kDiscEventDetect, 0);
}

// The choice is saved as the display name, not as an index, because the drives event looks for
// that same text after the next detection, when the order may differ.
void CBurnerPanel::OnDriveChanged() {
    const int index = m_DriveCombo.GetCurSel();
    if (!m_pDisc || index < 0)
        return;
    m_pDisc->SelectDrive(index);
    settings::GetAppParams().UsedDrive = GetDriveName();
    if (base::CApplicationBase* app = base::CApplicationBase::GetInstance())
        app->SaveRegistrySettings();
}

// Code 0 makes OnDiscEvent treat the disc as freshly read without comparing serials. With no
// window or disc object yet, the folder waits for the next info event.
void CBurnerPanel::SetPendingDvdFolder(const std::string& folder) {
    m_strPendingDvd = folder;
    if (m_hWnd && m_pDisc)
        PostMessage(WM_BURNER_EVENT, media::kDiscEventInfo, 0);
}

// Runs the chain of disc events: detecting leads to the drive list, selecting a drive to the
// disc's reading, and continuing a multisession disc to the import. Each step starts asynchronous
// work and returns; the next event carries on.
void CBurnerPanel::OnDiscEvent(int kind, int code) {
    switch (kind) {
    case media::kDiscEventDetect:
        m_DriveCombo.EnableWindow(FALSE);
        if (m_pDisc) {
            m_DriveCombo.ResetContent();
            // A placeholder entry in the disabled box, shown until the drives event clears it.
            m_DriveCombo.SetCurSel(m_DriveCombo.AddString(T(21303, "CD drives detection...")));
            m_pDisc->DetectDrives();
        }
        if (m_pHost)
            m_pHost->RecalcCommandBars();
        break;
    case media::kDiscEventDrives: {
        // Clearing comes before the check, so a failed detection leaves an empty box that stays
        // disabled; enabling it needs at least one drive.
        m_DriveCombo.ResetContent();
        if (code != media::kDiscOk || !m_pDisc)
            break;
        std::int32_t count = 0;
        m_pDisc->GetDriveCount(&count);
        int use = 0;
        const std::string& used = settings::GetAppParams().UsedDrive;
        // GetDriveName describes the current drive, so each one is selected in turn to get its
        // name. If the saved name is not found, use stays 0 and the first drive is taken; the
        // selection is put right after the loop.
        for (std::int32_t i = 0; i < count; ++i) {
            m_pDisc->SelectDrive(i);
            const std::string name = GetDriveName();
            m_DriveCombo.AddString(name);
            if (!used.empty() && name == used)
                use = i;
        }
        if (count > 0) {
            m_pDisc->SelectDrive(use);
            m_DriveCombo.SetCurSel(use);
            m_DriveCombo.EnableWindow(!IsBurning());
        }
        if (m_pHost)
            m_pHost->RecalcCommandBars();
        break;
    }
    case media::kDiscEventInfo: {
        // A reading that a newer drive selection replaced.
        std::int32_t serial = 0;
        // The event's code is the serial of its reading: code 3 while the object reports 5 is
        // skipped. Code 0 comes from SetPendingDvdFolder and passes without the comparison.
        if (code != 0 && m_pDisc && m_pDisc->GetInfoSerial(&serial) == S_OK && serial != code)
            break;
        if (m_Image)
            m_Image->DropImported();
        bool dropped = false;
        // Items from an earlier disc's session must leave the compilation before the new disc is
        // judged. An imported folder is marked whole, without looking inside, while the user's own
        // folders are searched recursively.
        std::function<void(BurnerFile&)> dropImported = [&](BurnerFile& folder) {
            bool here = false;
            for (auto& child : folder.children)
                if (child->imported)
                    child->replace = here = dropped = true;
                else if (child->isFolder)
                    dropImported(*child);
            // Removal waits until the loop over the children has ended, because erasing from the
            // vector inside it would invalidate the iteration.
            if (here)
                RemoveMarked(folder);
        };
        // If the open folder or one of its parents is imported, the view moves to the root first;
        // otherwise m_pCurrent would point to a node that dropImported deletes.
        for (BurnerFile* at = m_pCurrent; at && at != &m_Root; at = ParentOf(*at))
            if (at->imported)
                m_pCurrent = &m_Root;
        dropImported(m_Root);
        if (dropped) {
            SetCurrentFolder(m_pCurrent);
        }
        // These defaults stand for no disc information and remain when there is no disc object;
        // the tests below then leave the used size at 0 and no clearing requested.
        std::int32_t media = 0, state = -1;
        if (m_pDisc) {
            m_pDisc->GetDiscProperty(8, &media);
            m_pDisc->GetDiscProperty(9, &state);
            std::int32_t reported = -1;
            m_pDisc->GetDiscProperty(12, &reported);
            m_nReportedBlocks = reported;
        }
        m_nUsedBlocks = 0;
        m_bMustClear = false;
        if (media != 0 && media != kMediaUnknown && state != -1 && state != 0 && state != 2 &&
            m_pDisc) {
            std::int32_t used = 0;
            m_pDisc->GetDiscProperty(13, &used);
            m_nUsedBlocks = used;
            // For CDs a fixed 11264 blocks are taken off, never below zero: 20000 used blocks
            // become 8736, and 5000 become 0.
            if (IsCdMedia(media) && m_nUsedBlocks > 0)
                m_nUsedBlocks = std::max<std::int64_t>(0, m_nUsedBlocks - 11264);
            std::int32_t sessions = 0;
            // Sessions are counted just for a data project with no DVD folder waiting, so in the
            // other cases the count stays 0 and the question is not asked.
            if (m_nProjectType == kProjectData && m_strPendingDvd.empty())
                m_pDisc->GetSessionCount(&sessions);
            if (sessions > 0) {
                if (TaskMessageBoxSimple(
                        nullptr, T(23049, "Do you want to continue multisession disc?"),
                        T(20002, "Confirmation"), kWarningYesNo, MessageParent()) == wk::IDYES) {
                    // Session indexes start at 0, so of 2 sessions this imports number 1, the
                    // last. The items arrive later, with kDiscEventImported.
                    m_pDisc->ImportSession(sessions - 1);
                } else {
                    // A refusal means starting over: the old data no longer counts towards the
                    // size, and the burn settings dialog is told to have the disc erased.
                    m_nUsedBlocks = 0;
                    m_bMustClear = true;
                }
            }
        }
        if (state == 2) {
            m_bMustClear = true;
            if (m_nProjectType == kProjectDvd)
                m_nUsedBlocks = 0;
        } else if (state != 0 && state != -1 && m_nProjectType == kProjectDvd) {
            // A DVD project does not continue a disc that already holds something, so its contents
            // count as gone and it must be cleared first.
            m_bMustClear = true;
            m_nUsedBlocks = 0;
        }
        ShowDiscInfo(media, state);
        // Comes last because the burn it requests depends on the used size and the must-clear flag
        // settled above.
        BurnPendingDvd();
        break;
    }
    case media::kDiscEventImported:
        if (code == media::kDiscOk && m_Image) {
            LoadImportedItems(m_Root, 0);
            SortTreeChildren(*m_pCurrent);
            if (m_pCurrent->treeItem)
                m_Tree.Expand(m_pCurrent->treeItem, true);
            RefreshFileList();
        }
        break;
    case media::kDiscEventDone:
        if (m_pHost && IsWindowVisible())
            m_pHost->SetStatusPaneText(2, "");
        break;
    default:
        break;
    }
}

// Copies the imported part of the disc image below the given image item into the panel's tree,
// depth first. Items without the imported mark are skipped together with what lies below them. It
// starts from item 0 with m_Root.
void CBurnerPanel::LoadImportedItems(BurnerFile& folder, std::int32_t item) {
    std::int32_t child = -1;
    m_Image->GetFirstChild(item, &child);
    for (; child != -1; m_Image->GetNextSibling(child, &child)) {
        media::Value name, size, isFolder, imported, modified;
        m_Image->GetItemProperty(6, child, &imported);
        if (imported.AsInt64().value_or(0) != 1)
            continue;
        m_Image->GetItemProperty(2, child, &name);
        m_Image->GetItemProperty(3, child, &size);
        m_Image->GetItemProperty(5, child, &isFolder);
        m_Image->GetItemProperty(7, child, &modified);
        auto node = std::make_unique<BurnerFile>();
        node->isFolder = isFolder.AsInt64().value_or(0) == 1;
        node->name = name.AsString().value_or("");
        // Folder names arrive with one extra character at the end, which is cut here. The check
        // for an empty name is needed because pop_back on an empty string is undefined.
        if (node->isFolder && !node->name.empty())
            node->name.pop_back();
        // The extension keeps its dot and starts at the last one: "a.tar.gz" gives ".gz". A
        // leading dot alone does not count, so ".profile" has none.
        const std::size_t dot = node->name.find_last_of('.');
        if (!node->isFolder && dot != std::string::npos && dot > 0)
            node->extension = node->name.substr(dot);
        // The image gives sizes in units of 1024 bytes: 3 becomes 3072.
        node->size = size.AsInt64().value_or(0) * 1024;
        const double date = modified.AsDouble().value_or(0);
        // Turns a date in days into seconds counted from day 25569, so 25569.5 gives 43200. A
        // missing date or one below 1.0 becomes 0.
        node->modified = date < 1.0 ? 0 : std::int64_t((date - 25569.0) * 86400.0);
        node->imageIndex = child;
        node->imported = true;
        node->parentItem = folder.treeItem;
        // The reference is taken before node is moved from. It stays valid when the vector grows,
        // because the vector holds pointers and the node itself does not move.
        BurnerFile& added = *node;
        folder.children.push_back(std::move(node));
        if (added.isFolder) {
            // The folder needs its tree item before the recursion, since its children take
            // folder.treeItem as their parentItem; sorting has to wait until they are all in.
            InsertFolderItem(folder, added);
            LoadImportedItems(added, child);
            SortTreeChildren(added);
        }
    }
}

// Replaces the compilation with the waiting DVD folder's files and requests a burn. The path is
// cleared at the start, so a later info event does not repeat it.
void CBurnerPanel::BurnPendingDvd() {
    if (m_strPendingDvd.empty())
        return;
    std::string folder = m_strPendingDvd;
    m_strPendingDvd.clear();
    ClearCompilation();
    if (m_nProjectType == kProjectData) {
        m_nProjectType = kProjectDvd;
        if (m_Image)
            m_Image->SetMode(media::kDiscImageDvdVideo);
        if (m_pHost)
            m_pHost->RecalcCommandBars();
    }
    if (m_Root.children.empty())
        MakeDvdFolders();
    if (folder.back() != '/')
        folder += '/';
    const std::string videoTs = folder + "VIDEO_TS/";
    DIR* dir = ::opendir(videoTs.c_str());
    if (!dir)
        return;
    BurnerFile* target = m_Root.children.size() > 1 ? m_Root.children[1].get() : &m_Root;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        const std::string path = videoTs + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue; // folders, links and system files
        names.push_back(path);
    }
    ::closedir(dir);
    // readdir returns entries in no defined order; sorting makes the order of adding predictable.
    std::sort(names.begin(), names.end());
    for (const std::string& path : names)
        AddFile(*target, path);
    SetCurrentFolder(target);
    // Posted instead of called, so the info event is finished before the burn opens its dialogs.
    PostMessage(wk::WM_COMMAND, kBurnCommand, 0);
}

// Cancelling is possible just while burning, and the other commands just while not. Erasing needs
// a drive but no selection, because its dialog has its own recorder box. The rest also need an
// enabled drive box, which rules out the time of detection.
bool CBurnerPanel::IsDiscCommandEnabled(UINT id) const {
    const bool burning = IsBurning();
    if (id == kCancelBurning)
        return burning;
    if (burning || !m_pDisc)
        return false;
    std::int32_t drives = 0;
    m_pDisc->GetDriveCount(&drives);
    if (id == kEraseDisc)
        return drives > 0;
    return const_cast<wk::ComboBox&>(m_DriveCombo).GetCurSel() >= 0 &&
           m_DriveCombo.IsWindowEnabled();
}

void CBurnerPanel::OnEraseDisc() {
    std::int32_t drives = 0;
    if (!m_pDisc || IsBurning())
        return;
    m_pDisc->GetDriveCount(&drives);
    if (drives < 1)
        return;
    CEraseDialog erase(MessageParent());
    erase.m_pDisc = m_pDisc;
    erase.strings = strings;
    erase.DoModal();
    // The dialog works on the same disc object and may have switched drives there, so the panel's
    // box is set to the object's current drive.
    std::int32_t current = 0;
    m_pDisc->GetCurrentDrive(&current);
    m_DriveCombo.SetCurSel(current);
}

void CBurnerPanel::SetBurningState(bool burning) {
    if (m_pHost) {
        m_pHost->ShowCommandBarControl(kBurnDisc, !burning);
        m_pHost->ShowCommandBarControl(kCancelBurning, burning);
        if (burning)
            m_pHost->AddBusyFlags(kBusyBurning);
        else
            m_pHost->RemoveBusyFlags(kBusyBurning);
        // The stop request is 0 during a burn and 1 otherwise. It must be 0 before writing starts,
        // since the progress handler passes it on as the cancel flag.
        m_pHost->ExchangeStopRequest(burning ? 0 : 1);
        m_pHost->RecalcCommandBars();
        m_pHost->EnableBurnerTabs(!burning);
    }
    SetShortcutsOn(!burning);
    for (wk::Wnd* w : {static_cast<wk::Wnd*>(&m_Tree), static_cast<wk::Wnd*>(&m_List),
                       static_cast<wk::Wnd*>(&m_DriveCombo), static_cast<wk::Wnd*>(&m_Refresh)})
        if (w->m_hWnd)
            w->EnableWindow(burning ? FALSE : TRUE);
}

// One command both starts and cancels. During a burn this is entered again from the message pump
// in WriteDisc; that inner call just raises the stop request and returns, and the outer one
// finishes the job.
void CBurnerPanel::OnBurn() {
    if (IsBurning()) {
        if (m_pHost)
            m_pHost->ExchangeStopRequest(1);
        return;
    }
    if (!m_pDisc || m_DriveCombo.GetCurSel() < 0)
        return;
    if (m_Root.children.empty()) {
        TaskMessageBoxSimple(nullptr, T(23042, "The project is empty."), T(20004, "Error"),
                             kErrorOk, MessageParent());
        return;
    }
    if (m_nProjectType == kProjectDvd && !AllowedForDvdBurning(m_nMediaType)) {
        TaskMessageBoxSimple(nullptr, T(23045, "You can not write DVD Video into a CD disc."),
                             T(20004, "Error"), kErrorOk, MessageParent());
        return;
    }
    CBurnSettings settings(MessageParent());
    settings.m_nProjectType = m_nProjectType;
    settings.m_strDiscName = m_Root.name;
    settings.m_pMustClear = &m_bMustClear;
    settings.m_pDisc = m_pDisc;
    settings.strings = strings;
    if (settings.DoModal() != wk::IDOK)
        return;
    // The disc may have changed while the dialog was open (an erase).
    std::int32_t media = m_nMediaType;
    m_pDisc->GetDiscProperty(8, &media);
    if (media == kMediaImageRecorder) {
        CFileDialogEx save(FALSE, "iso", "iso_file.iso",
                           wk::OFN_OVERWRITEPROMPT | wk::OFN_PATHMUSTEXIST,
                           "ISO Files (*.iso)|*.iso||", MessageParent());
        if (save.DoModal() != wk::IDOK)
            return;
        m_strImageFile = save.GetPathName();
        // The check returns the reason for refusing, or an empty string. The reason goes to the
        // log, while the user sees the general burning error.
        const std::string refused = media::CheckImageTarget(m_strImageFile);
        if (!refused.empty()) {
            QC_LOG_WARNING("Image file %s refused: %s", m_strImageFile.c_str(), refused.c_str());
            TaskMessageBoxSimple(nullptr,
                                 T(23057, "An error during the burning of the disc. Burning is "
                                          "not completed."),
                                 T(20004, "Error"), kErrorOk, MessageParent());
            return;
        }
        m_pDisc->SetImageFile(m_strImageFile);
        const std::size_t slash = m_strImageFile.find_last_of('/');
        std::uint64_t free = 0;
        // The space is looked up for the target's folder: "/a/disc.iso" gives "/a/", a bare name
        // gives ".". If it cannot be read, burning goes on without the question.
        if (fsutil::GetDiskFreeBytesForPath(
                slash == std::string::npos ? "." : m_strImageFile.substr(0, slash + 1), free) &&
            std::int64_t(free) <= m_Sizes.total &&
            TaskMessageBoxSimple(nullptr,
                                 T(23056, "There is not enough space on a hard drive. Start "
                                          "burning?"),
                                 T(20004, "Error"), kErrorYesNo, MessageParent()) != wk::IDYES)
            return;
    }
    // A size equal to the capacity is refused too: with 700 MB, a total of 734003200 bytes is
    // already too large.
    if (m_Sizes.total >= m_Sizes.capacityMB * 1048576) {
        TaskMessageBoxSimple(nullptr, T(23048, "The size of the recording data is too large."),
                             T(20004, "Error"), kErrorOk, MessageParent());
        return;
    }
    const std::string name = CleanDiscName(settings.m_strDiscName, true);
    if (!name.empty() && name != m_Root.name) {
        m_Root.name = name;
        if (m_Image)
            m_Image->SetVolumeName(name);
        if (m_Root.treeItem)
            m_Tree.SetItemText(m_Root.treeItem, name);
    }
    SetBurningState(true);
    const bool good = WriteDisc(settings.m_nFinalize != 0 || m_bOverburn);
    // Read before SetBurningState(false), which sets the request to 1 and would make every burn
    // look cancelled. A cancelled burn closes without a message.
    const bool stopped = m_pHost && m_pHost->GetStopRequest() != 0;
    if (!good)
        TaskMessageBoxSimple(nullptr,
                             T(23057, "An error during the burning of the disc. Burning is not "
                                      "completed."),
                             T(20004, "Error"), kErrorOk, MessageParent());
    else if (!stopped)
        TaskMessageBoxSimple(nullptr, T(23043, "Burning is completed successfully!"),
                             T(20001, "Information"), kInformationOk, MessageParent());
    SetBurningState(false);
}

// Starts the write and waits for its end while keeping the window alive. It returns true for a
// cancelled burn as well, so OnBurn does not report an error the user caused.
bool CBurnerPanel::WriteDisc(bool finalize) {
    m_Image->SetMode(m_nProjectType == kProjectDvd ? media::kDiscImageDvdVideo
                                                   : media::kDiscImageData);
    m_Image->SetVolumeName(m_Root.name);
    // Blocks are 2048 bytes, so 512 of them make 1 MB; the line starts from what the disc already
    // holds.
    m_SizeLine.SetShownSize(int(m_nUsedBlocks * 2 / 1024), TRUE);
    m_nWrittenBlocks = 0;
    if (m_pDisc->WriteImage(finalize ? 0 : 1) != S_OK)
        return false;
    for (;;) {
        // Pumping delivers the posted progress messages and the cancel command; without it the
        // panel would freeze and could not be stopped. The short sleep keeps the loop from using a
        // whole processor core.
        wk::PumpMessages(0);
        std::int16_t busy = 0;
        m_pDisc->GetBusy(&busy);
        if (!busy)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Handles progress posted just before the write ended, so that it cannot redraw the size line
    // after the reset below.
    wk::PumpMessages(0);
    std::int32_t result = 0;
    m_pDisc->GetResult(&result);
    if (result != media::kDiscOk)
        QC_LOG_WARNING("Burning ended with %d: %s", int(result), m_pDisc->GetLastError().c_str());
    m_Image->SetMode(media::kDiscImageData);
    m_SizeLine.SetShownSize(0, TRUE);
    const bool stopped = m_pHost && m_pHost->GetStopRequest() != 0;
    return stopped || result == media::kDiscOk;
}

// Shows the write's phase and amount; other operations are ignored. The status text needs a
// visible panel, but the size line is updated in any case.
void CBurnerPanel::OnWriteProgress(int operation, int state) {
    if (operation != media::kDiscOperationWrite)
        return;
    const bool visible = m_pHost && IsWindowVisible();
    if (state == 9 || state == 10) {
        if (visible)
            m_pHost->SetStatusPaneText(2, T(21320, "State: Lead-In"));
    } else if (state == 12 || state == 13) {
        if (visible)
            m_pHost->SetStatusPaneText(2, T(21321, "State: Lead-Out"));
        m_SizeLine.SetShownSize(int(m_Sizes.total / 1048576), TRUE);
    } else if (state == 11) {
        if (visible)
            m_pHost->SetStatusPaneText(2, T(21322, "State: Write"));
        // Spreads the overhead evenly over the written data, so the line reaches the full total.
        // With 220 MB in total, 20 MB already used and 40 MB of overhead, rest is 200 MB, data 160
        // MB and the ratio 1.25; 80 MB written then shows 120 MB. Without data the ratio is 1,
        // which avoids dividing by zero.
        const double rest = double(m_Sizes.total - m_nUsedBlocks * 2048);
        const double data = rest - double(m_Sizes.overhead1) - double(m_Sizes.overhead2);
        const double ratio = data > 0 ? rest / data : 1.0;
        const double mb =
            (ratio * double(m_nWrittenBlocks.load()) + double(m_nUsedBlocks)) * 2048.0 / 1048576.0;
        m_SizeLine.SetShownSize(int(mb), TRUE);
    }
}

} // namespace qc::ui::burner
