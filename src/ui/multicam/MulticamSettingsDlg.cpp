/*
 * Runs the settings dialog of a multicam clip: title, sync mode, camera names, default audio track
 * and camera order, with a preview of the selected camera. Title, naming, track and order are
 * written to the clip while the user edits, so the list shows the result at once; the sync mode is
 * read only on OK. OnInitDialog takes a backup of the clip, which OnOK compares against to decide
 * whether the cameras must be synchronized again and which OnCancel copies back. The current
 * camera links the list, the track box and the preview, and has to be set before the other two are
 * refreshed.
 */
#include "ui/multicam/MulticamSettingsDlg.h"

#include "base/fsutil/Paths.h"
#include "base/messages/Message.h"
#include "base/resources/ResourceStore.h"
#include "model/library/LibraryServices.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceLibrary.h"
#include "model/project/ProjectsManager.h"
#include "pixel/image/BufferedImage.h"
#include "platform/window/core/App.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/commandbars/ReportControlState.h"
#include "ui/controls/DialogKit.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/player/EmbeddedPlayer.h"
#include "ui/resdialogs/DialogSupport.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/uihelpers/ReportHelpers.h"

namespace qc::ui {
namespace {

using formats::CResourceMulticam;

// The labels need ids of their own because OnInitDialog replaces their texts with the localised
// ones.
constexpr UINT kLabelTitle = 2358, kLabelSync = 2359, kLabelNaming = 2360, kLabelTrack = 2361,
               kLabelOrder = 2364;

// Preview on the left, fields and camera list on the right. The English captions are what the
// template starts with. The item for the list only reserves its place; the real list is created in
// OnInitDialog.
wk::DialogTemplate MakeTemplate() {
    wk::DialogTemplate t;
    t.caption = "Multicam settings";
    t.size = SIZE{522, 230};
    t.items = {
        dlg::Item(IDC_MULTICAM_PREVIEW, "Static", RECT{7, 7, 318, 199}),
        dlg::Label(kLabelTitle, "Title", RECT{330, 7, 515, 16}),
        dlg::EditBox(IDC_MULTICAM_TITLE, RECT{330, 17, 515, 30}),
        dlg::Label(kLabelSync, "Sync mode", RECT{330, 33, 420, 42}),
        dlg::Item(IDC_MULTICAM_SYNC, wk::kComboBoxClass, RECT{330, 43, 420, 56},
                  wk::CBS_DROPDOWNLIST),
        dlg::Label(kLabelNaming, "Camera name", RECT{425, 33, 515, 42}),
        dlg::Item(IDC_MULTICAM_NAMING, wk::kComboBoxClass, RECT{425, 43, 515, 56},
                  wk::CBS_DROPDOWNLIST),
        dlg::Label(kLabelTrack, "Default track", RECT{330, 59, 515, 68}),
        dlg::Item(IDC_MULTICAM_TRACK, wk::kComboBoxClass, RECT{330, 69, 515, 82},
                  wk::CBS_DROPDOWNLIST),
        dlg::Label(kLabelOrder, "Clip order", RECT{330, 86, 420, 95}),
        // The place of the camera list, made at run time.
        dlg::Item(kResourcesPlaceholder, "Static", RECT{330, 96, 515, 200}),
        dlg::Button(wk::IDOK, "OK", RECT{411, 209, 461, 223}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{465, 209, 515, 223}),
    };
    return t;
}

// The clip is one of a live library's resources (a clip just made from selected videos knows its
// library but is not yet in it).
bool InLibrary(const CResourceMulticam* clip) {
    // Compares the object itself and not just its id, so a different clip found under the same id
    // does not count. OnOK synchronizes a clip outside the library in any case, and OnCancel
    // restores only one that is inside.
    std::shared_ptr<CResourceLibrary> library = clip ? clip->GetLibrary() : nullptr;
    return library && library->FindResourceByID(clip->m_nObjectID, kResourceMulticam).Get() == clip;
}

// Keeps the first picture a resource hands over (its thumbnail at full size).
class CPictureCatch : public library::IResourceIconStore {
public:
    // Takes a 32-bit picture with a real size and ignores later ones. The copy goes row by row
    // because the two images may pad their rows differently. The returned index is 0 whether or
    // not the picture was kept.
    int AddIcon(CBufferedImage& source) override {
        if (picture.IsNull() && source.Width() > 0 && source.Height() > 0 &&
            source.BitsPerPixel() == 32 && picture.Create(source.Width(), source.Height()))
            for (int y = 0; y < picture.Height(); ++y)
                std::copy_n(source.GetBits() + std::ptrdiff_t(y) * source.Stride(),
                            std::size_t(picture.Stride()), picture.Row(y));
        return 0;
    }
    gfx::Image picture;
};

// Asks the path splitter for the name part only. The title box and the comparison in OnOK both use
// it, so they agree on what counts as the title.
std::string TitleOf(const std::string& fileName) {
    std::string name;
    fsutil::SplitPath(fileName, nullptr, nullptr, &name, nullptr);
    return name;
}

// Returns a reference to the one static pointer, so callers can set and clear it as well as read
// it.
CMulticamSettingsDlg*& OpenDialog() {
    static CMulticamSettingsDlg* open = nullptr;
    return open;
}

} // namespace

CMulticamSettingsDlg::CMulticamSettingsDlg(wk::Wnd* parent)
    : wk::Dialog(IDD_MULTICAM_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_MULTICAM_SETTINGS, MakeTemplate);
    // The unit texts of the rows, each kept to 32 characters.
    const auto unit = [](UINT id, const char* fallback) {
        std::string text = resources::ResourceStore::Current().LoadString(id);
        // The unit is appended to a number, hence the leading space: a missing text for 20036
        // gives " fps".
        return " " + (text.empty() ? std::string(fallback) : text.substr(0, 32));
    };
    m_RowBuilder.SetColumns(&m_Columns);
    m_RowBuilder.SetSuffixes(unit(20036, "fps"), unit(20035, "kbps"), unit(20037, "Hz"),
                             unit(20032, "Mb"));
}

// Takes things down from the users to the used: the row builder lets go of the list and the rows
// and dragged records are released while the window still exists; the list view goes last.
CMulticamSettingsDlg::~CMulticamSettingsDlg() {
    // Clears the entry only if it is this dialog's, so a dialog opened later stays registered.
    if (OpenDialog() == this)
        OpenDialog() = nullptr;
    CloseProgress();
    m_RowBuilder.SetListView(nullptr);
    m_Rows.clear();
    m_Dragged.clear();
    if (GetSafeHwnd())
        DestroyWindow();
    m_pListView.reset();
}

// A dialog object whose window is already gone counts as not open.
CMulticamSettingsDlg* CMulticamSettingsDlg::GetOpen() {
    CMulticamSettingsDlg* open = OpenDialog();
    return open && open->GetSafeHwnd() ? open : nullptr;
}

// Null until the list view and its window exist, which is also the case for notifications that
// arrive during creation. Callers have to check.
wk::ReportControl* CMulticamSettingsDlg::GetList() const {
    return m_pListView && m_pListView->GetSafeHwnd() ? &m_pListView->GetReportCtrl() : nullptr;
}

// Fills the controls from the clip, then builds the list, then selects the first camera. Setting
// the title already sends change notifications; m_bInitialised stays false until the end so that
// these are not taken for edits by the user.
BOOL CMulticamSettingsDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    SetWindowText(dlg::Key("Multicam.SettingsCaption", "Multicam settings"));
    const struct {
        UINT id;
        const char* key;
        const char* fallback;
    } texts[] = {{kLabelTitle, "Multicam.Title", "Title"},
                 {kLabelSync, "Multicam.SyncMode", "Sync mode"},
                 {kLabelNaming, "Multicam.CameraName", "Camera name"},
                 {kLabelTrack, "Multicam.DefaultTrack", "Default track"},
                 {kLabelOrder, "Multicam.ClipOrder", "Clip order"}};
    for (const auto& t : texts)
        SetDlgItemText(t.id, dlg::Key(t.key, t.fallback));
    m_Title.SubclassDlgItem(IDC_MULTICAM_TITLE, this);
    m_Sync.SubclassDlgItem(IDC_MULTICAM_SYNC, this);
    m_Naming.SubclassDlgItem(IDC_MULTICAM_NAMING, this);
    m_Track.SubclassDlgItem(IDC_MULTICAM_TRACK, this);
    OpenDialog() = this;
    // The selected camera plays in the preview area; without a player its picture is shown.
    m_pPlayer = std::make_unique<CEmbeddedPlayer>(m_pPlayerToUse);
    // The file opener has to be in place before a camera is cued, which happens further down in
    // this method.
    m_pPlayer->openFile = m_OpenFile;
    // If the player is missing or cannot be created, the pointer is reset, and a null m_pPlayer is
    // from then on the sign to show a still picture.
    if (!m_pPlayer->HasPlayer() || !m_pPlayer->CreateOver(this, IDC_MULTICAM_PREVIEW)) {
        m_pPlayer.reset();
        m_Preview.m_bFillBackground = true;
        m_Preview.m_bAllowEnlarging = true;
        m_Preview.SubclassDlgItem(IDC_MULTICAM_PREVIEW, this);
    }
    // The position in each box equals the mode's number, so the selection can be passed to the
    // clip unchanged.
    for (int i = 0; i < 4; ++i)
        m_Sync.AddString(dlg::Key("Multicam.SyncMode" + std::to_string(i)));
    for (int i = 0; i < 5; ++i)
        m_Naming.AddString(dlg::Key("Multicam.NameMode" + std::to_string(i)));
    if (m_Clip) {
        // The backup has to be taken before anything is edited, since later changes go straight
        // into the clip.
        m_Backup = m_Clip->CreateCopy();
        if (m_Backup)
            m_Backup->CopyFrom(*m_Clip);
        const auto& cameras = m_Clip->GetCameras();
        m_Current = cameras.empty() ? ResourceObjectRef()
                                    : ResourceObjectRef(cameras.front().resource.Get());
        // The tracks come before the picture, because ShowCameraPicture reads the track chosen in
        // the box.
        FillTracks();
        ShowCameraPicture();
        m_Title.SetWindowText(TitleOf(m_Clip->m_strFileName));
        const int sync = m_Clip->GetSyncMode(), naming = m_Clip->GetNamingMode();
        // A mode outside the known range selects nothing, and OnOK leaves the clip's mode alone
        // while the selection is -1.
        m_Sync.SetCurSel(sync >= 0 && sync < 4 ? sync : -1);
        m_Naming.SetCurSel(naming >= 0 && naming < 5 ? naming : -1);
    }
    // The camera list, built as the resources pane builds its own; the rows move by dragging.
    m_pListView.reset(CreateResourcesListView(this, m_Columns, &m_RowBuilder));
    if (wk::ReportControl* list = GetList(); list && m_Clip) {
        // The list gets its own row format and allows both dragging and dropping; OnListNotify
        // narrows this to moves of its own rows.
        m_cfDrop = list->EnableDragDrop(kMulticamRowFormat, wk::kReportAllowDrop |
                                                                wk::kReportAllowDragCopy |
                                                                wk::kReportAllowDragMove);
        FillRows(true);
    }
    if (GetList()) {
        LoadListLayout();
        if (!m_Rows.empty())
            SelectCameraRow(0);
    }
    m_bInitialised = true;
    return TRUE;
}

// Lists the audio streams of the current camera. A camera that is no media resource leaves the box
// empty, and without a selection OnTrackChanged writes nothing.
void CMulticamSettingsDlg::FillTracks() {
    m_Track.ResetContent();
    auto* media = dynamic_cast<CMediaResource*>(m_Current.Get());
    if (!media || !m_Clip)
        return;
    const auto& streams = media->GetMediaInfoBlock().AudioStreams;
    // Streams without a name are numbered from 1, so the first one reads "Track 1".
    for (std::size_t i = 0; i < streams.size(); ++i)
        m_Track.AddString(streams[i].Name.empty() ? "Track " + std::to_string(i + 1)
                                                  : streams[i].Name);
    const int track = m_Clip->GetCameraAudioTrack(m_Current.Get(), true);
    // A stored track beyond the streams of this file selects nothing instead of a wrong entry.
    m_Track.SetCurSel(track >= 0 && track < int(streams.size()) ? track : -1);
}

// The resources pane's saved layout of its view mode; the rows keep the clip's order (no sort).
void CMulticamSettingsDlg::LoadListLayout() {
    // The caller makes sure the list exists; it is not checked here.
    wk::ReportControl* list = GetList();
    const int mode = settings::GetAppParams().ResourcePaneMode;
    // Mode 0 shows the thumbnail column and hides id and type; the other modes do the reverse.
    m_Columns[kColumnID]->SetVisible(mode != 0);
    m_Columns[kColumnType]->SetVisible(mode != 0);
    m_Columns[kColumnThumbnail]->SetVisible(mode == 0);
    LoadReportControlState(list, ResourcesPaneSection(mode).c_str());
    // Sorting must stay off: the order of the rows is the order of the cameras, and TakeRowOrder
    // writes it back to the clip.
    for (wk::ReportColumn* c : m_Columns)
        if (c)
            c->SetSortable(FALSE);
    list->ClearSort();
}

// With rebuild the records are made anew from the clip's cameras. Without it only the title cells
// change, so the records, and with them the pointers in m_Rows, remain valid. Use a rebuild when
// the clip's order changed but the list's did not.
void CMulticamSettingsDlg::FillRows(bool rebuild) {
    wk::ReportControl* list = GetList();
    if (!m_Clip || !list)
        return;
    std::shared_ptr<CResourceLibrary> library = m_Clip->GetLibrary();
    m_RowBuilder.BeginUpdate(library.get());
    if (rebuild) {
        // The rows point at the builder's records, so they go first.
        m_Rows.clear();
        m_RowBuilder.ResetRecords();
        for (const formats::MulticamCamera& c : m_Clip->GetCameras()) {
            CameraRow row;
            row.camera = ResourceObjectRef(c.resource.Get());
            row.link = m_RowBuilder.MakeRecord(library.get(), c.resource.Get(), false,
                                               m_Clip->GetCameraTitle(c.resource.Get()));
            // A camera whose record gives no row is left out, so m_Rows can be shorter than the
            // clip's camera list.
            if (auto* link = dynamic_cast<CResourceRowLink*>(row.link.Get()))
                row.row = link->GetRow();
            if (row.row)
                m_Rows.push_back(std::move(row));
        }
    } else {
        // Every row is retitled, not just an edited one, because a changed title, naming mode or
        // order can alter several names.
        for (CameraRow& row : m_Rows)
            if (auto* cell = dynamic_cast<wk::ReportItemText*>(
                    row.row->GetItem(kResourceColumnItem[kColumnTitle])))
                cell->SetValue(m_RowBuilder.MakeTitleText(
                    *row.camera, m_Clip->GetCameraTitle(row.camera.Get())));
    }
    m_RowBuilder.EndUpdate(library.get());
    list->Invalidate(FALSE);
}

// Asks the clip for the names instead of reading the cells, in the order of the rows.
std::vector<std::string> CMulticamSettingsDlg::GetRowTitles() const {
    std::vector<std::string> titles;
    if (m_Clip)
        for (const CameraRow& row : m_Rows)
            titles.push_back(m_Clip->GetCameraTitle(row.camera.Get()));
    return titles;
}

void CMulticamSettingsDlg::SelectCameraRow(int index) {
    wk::ReportControl* list = GetList();
    if (!list || index < 0 || index >= int(m_Rows.size()))
        return;
    // The index counts m_Rows; the visible row is looked up through its record. The camera is then
    // taken over explicitly, so this does not depend on a selection notification.
    if (wk::ReportRow* row = list->GetRows()->Find(m_Rows[std::size_t(index)].row)) {
        list->SetFocusedRow(row, TRUE);
        OnCameraSelected();
    }
}

// The owner's callback can lock the list, and so does the project manager's move map mode. While
// locked, selecting does not change the camera and dragging is refused.
bool CMulticamSettingsDlg::ListLocked() const {
    if (m_IsListLocked && m_IsListLocked())
        return true;
    auto* manager = project::GetProjectsManager();
    return manager && manager->IsMoveMapMode();
}

// Carries the order the user dragged the rows into over to m_Rows and then to the clip. With
// cameras A B C and a list showing C A B, the first pass finds C at 2 and moves it to 0, which
// gives C A B; the other passes find their camera in place.
void CMulticamSettingsDlg::TakeRowOrder() {
    wk::ReportControl* list = GetList();
    if (!list || !m_Clip)
        return;
    // The kept rows in the list's order, then the clip's cameras in the same order.
    std::vector<CameraRow> ordered;
    wk::ReportRows* rows = list->GetRows();
    for (int i = 0; i < rows->GetCount(); ++i) {
        const wk::ReportRecord* record = rows->GetAt(i)->GetRecord();
        for (CameraRow& row : m_Rows)
            if (row.row && row.row == record) {
                ordered.push_back(std::move(row));
                // Cleared so that the loop for the leftover rows does not add this one again.
                row.row = nullptr;
                break;
            }
    }
    for (CameraRow& row : m_Rows) // rows the list no longer shows keep their places at the end
        if (row.row)
            ordered.push_back(std::move(row));
    m_Rows = std::move(ordered);
    for (std::size_t i = 0; i < m_Rows.size(); ++i) {
        // Fetched anew on each pass because MoveCamera changes the clip's list.
        const auto& cameras = m_Clip->GetCameras();
        // The places before i are already settled, so the search starts at i.
        for (std::size_t j = i; j < cameras.size(); ++j)
            if (cameras[j].resource.Get() == m_Rows[i].camera.Get()) {
                if (j != i)
                    m_Clip->MoveCamera(int(j), int(i));
                break;
            }
    }
    m_bModified = true;
    // The records are already in the new order; only their titles may need to change.
    FillRows(false);
}

// Answers the list's selection and drag notifications. A drag is accepted at its start, where the
// records are remembered; the later steps take a filled m_Dragged as proof that the rows come from
// this list. Returning -1 refuses a step.
LRESULT CMulticamSettingsDlg::OnListNotify(wk::NMHDR* hdr) {
    auto* nm = reinterpret_cast<wk::NMReportDragDrop*>(hdr);
    switch (hdr->code) {
    case wk::RVN_SELCHANGED:
        // With several rows selected there is no single camera to preview, so the current one
        // stays.
        if (wk::ReportControl* list = GetList();
            list && list->GetSelectedRows()->GetCount() == 1 && !ListLocked())
            OnCameraSelected();
        return 0;
    case wk::RVN_DRAGOVER:
        return ListLocked() ? -1 : 0;
    case wk::RVN_BEGINDRAG:
        // Refusing here leaves m_Dragged empty or untouched; nothing is taken over before the
        // dialog is fully set up.
        if (!m_bInitialised || !m_Clip || ListLocked() || !nm->pRecords)
            return -1;
        m_Dragged.clear();
        for (int i = 0; i < nm->pRecords->GetCount(); ++i)
            m_Dragged.emplace_back(nm->pRecords->GetAt(i));
        return 0;
    case wk::RVN_BEFOREDROP:
        return m_Dragged.empty() ? 0 : 1;
    case wk::RVN_DRAGFEEDBACK:
        // Only the rows of this list, and only moved.
        nm->dropEffect =
            m_Dragged.empty() || !nm->pRecords ? wk::DROPEFFECT_NONE : wk::DROPEFFECT_MOVE;
        return 0;
    case wk::RVN_DROP:
        return m_Dragged.empty() || nm->dropEffect != wk::DROPEFFECT_MOVE ? -1 : 0;
    case wk::RVN_DRAGDROPCOMPLETED: {
        // Has to be worked out before the dragged records are cleared. A drag that ended without a
        // move leaves the clip as it is.
        const bool moved = !m_Dragged.empty() && nm->dropEffect == wk::DROPEFFECT_MOVE;
        m_Dragged.clear();
        if (moved)
            TakeRowOrder();
        return 0;
    }
    default:
        return 0;
    }
}

// Runs on each change of the text as well as on leaving the box. The title goes into the clip
// trimmed but otherwise unchecked; OnOK does the checking.
void CMulticamSettingsDlg::OnTitleChanged() {
    if (!m_bInitialised || !m_Clip)
        return;
    m_Clip->m_strFileName = TrimText(m_Title.GetWindowText());
    m_bModified = true;
    FillRows(false);
}

void CMulticamSettingsDlg::OnNamingChanged() {
    if (!m_bInitialised || !m_Clip || m_Naming.GetCurSel() < 0)
        return;
    m_Clip->SetNamingMode(m_Naming.GetCurSel());
    m_bModified = true;
    FillRows(false);
}

void CMulticamSettingsDlg::OnTrackChanged() {
    if (!m_bInitialised || !m_Clip || !m_Current || m_Track.GetCurSel() < 0)
        return;
    // The choice belongs to the current camera only; each camera keeps its own track.
    m_Clip->SetCameraAudioTrack(m_Current.Get(), m_Track.GetCurSel(), 1);
    m_bModified = true;
    // Forces a reload, so the player opens the file again with the chosen track.
    ShowCameraPicture(true);
}

// Finds the camera through the record of the focused row. Nothing changes if no row has the focus
// or its record is not one of the dialog's.
void CMulticamSettingsDlg::OnCameraSelected() {
    wk::ReportControl* list = GetList();
    if (!m_Clip || !list)
        return;
    wk::ReportRow* focused = list->GetFocusedRow();
    const wk::ReportRecord* record = focused ? focused->GetRecord() : nullptr;
    for (const CameraRow& row : m_Rows)
        if (record && row.row == record) {
            if (m_pPlayer)
                m_pPlayer->Pause();
            // Must be set first: the track box is filled from it, and the preview then uses both.
            m_Current = row.camera;
            FillTracks();
            ShowCameraPicture();
            return;
        }
}

void CMulticamSettingsDlg::ShowCameraPicture(bool reload) {
    if (m_pPlayer) {
        // Another camera while one plays: the first pauses, the new one is cued with its track.
        m_pPlayer->Pause();
        const std::string path = m_Current ? m_Current->m_strSourceFile : std::string();
        const int track = m_Track.GetCurSel();
        // An empty track box matches whatever track the player has, so selecting the same file
        // again does not reopen it.
        const bool same =
            path == m_pPlayer->GetPath() && (track < 0 || track == m_pPlayer->GetAudioTrack());
        // If there is no path or the file cannot be opened, the media is closed; otherwise the
        // previous camera would stay visible under the new selection.
        if ((reload || !same) && (path.empty() || !m_pPlayer->OpenFile(path, track)))
            m_pPlayer->CloseMedia();
        return;
    }
    if (!m_Preview.m_hWnd)
        return;
    CPictureCatch store;
    // The thumbnail is handed to the store during this call. Without a current camera the store
    // stays empty, and the empty picture replaces the old one.
    if (m_Current)
        m_Current->CreateThumbnailFromStream(&store, true, std::nullopt, {});
    m_Preview.SetPicture(std::move(store.picture));
}

// Moves a camera from code instead of by dragging. The list does not know the new order yet, so
// its records are rebuilt, which makes it necessary to select the moved camera again.
void CMulticamSettingsDlg::MoveCamera(int from, int to) {
    if (!m_bInitialised || !m_Clip || !m_Clip->MoveCamera(from, to))
        return;
    m_bModified = true;
    FillRows(true);
    SelectCameraRow(to);
}

// Called back by Synchronize. Phase 1 is a question, and the return value is the user's yes or no;
// in the other phases the call reports progress and returns false.
bool CMulticamSettingsDlg::OnSyncProgress(int phase, std::int64_t current, std::int64_t total) {
    if (phase == 1) {
        INT_PTR answer = 0;
        msg::CMessage("Errors.TrySynchAudio", 1286, 0).Show(answer, wk::AfxGetMainWnd());
        return answer == msg::kAnswerYes;
    }
    // The progress window appears with the first report, so a run that reports nothing shows none.
    if (!m_Progress) {
        m_Progress = std::make_unique<CProgressDialog>(this, true);
        m_Progress->BeginStepByKey("ProgressDialog.AudioSynch");
        CProgressDialog::SetRange(m_Progress.get(), 0, 1000, false);
    }
    // Progress is scaled to 0..1000: 250 of 2000 gives 125. An unknown total of 0 counts as no
    // progress and avoids the division.
    const int p = total > 0 ? int(current * 1000 / total) : 0;
    // Redraws only when the scaled value changes. OnOK starts it at -1, so the first 0 is drawn
    // too.
    if (p != m_nProgress) {
        m_nProgress = p;
        CProgressDialog::SetPosRedraw(m_Progress.get(), p, true);
    }
    return false;
}

void CMulticamSettingsDlg::CloseProgress() {
    m_Progress.reset();
}

// Checks the title, brings the clip up to date and synchronizes if needed. Each early return
// leaves the dialog open so that the user can correct the input or cancel.
void CMulticamSettingsDlg::OnOK() {
    if (m_pPlayer)
        m_pPlayer->Pause();
    const std::string title = TrimText(m_Title.GetWindowText());
    if (title.empty()) {
        ShowDialogError(24009);
        return;
    }
    // The one title check of the resource dialogs: by rule, without creating a file.
    if (!IsUsableFileTitle(title)) {
        ShowDialogError(24033);
        return;
    }
    if (m_Clip) {
        auto* backup = dynamic_cast<formats::CResourceMulticam*>(m_Backup.Get());
        // Compared with the backup, because OnTitleChanged has already put the new title into the
        // clip.
        bool named = !backup || TitleOf(backup->m_strFileName) != title;
        m_Clip->m_strFileName = title;
        const int naming = m_Naming.GetCurSel();
        if (backup && naming >= 0 && naming != backup->GetNamingMode()) {
            m_Clip->SetNamingMode(naming);
            named = true;
        }
        // Set when something that affects the cameras' positions differs from the backup; it makes
        // the synchronization below necessary.
        bool placed = backup && m_Clip->GetSyncMode() != backup->GetSyncMode();
        // This is the only place where the sync box is read; changing it earlier has no effect on
        // the clip.
        const int sync = m_Sync.GetCurSel();
        if (sync >= 0 && sync != m_Clip->GetSyncMode()) {
            m_Clip->SetSyncMode(sync);
            placed = true;
        }
        if (backup) {
            const auto& now = m_Clip->GetCameras();
            const auto& before = backup->GetCameras();
            if (now.size() != before.size())
                placed = true;
            // Compares place by place, so swapping A and B already differs at index 0. The shorter
            // length bounds the loop when cameras were added or removed.
            for (std::size_t i = 0; i < std::min(now.size(), before.size()); ++i)
                if (now[i].resource.Get() != before[i].resource.Get() ||
                    now[i].audioTrack != before[i].audioTrack)
                    placed = true;
        }
        if (placed || !InLibrary(m_Clip.Get())) {
            m_nProgress = -1;
            const bool synced = m_Clip->Synchronize(
                true, [this](int phase, std::int64_t current, std::int64_t total) {
                    return OnSyncProgress(phase, current, total);
                });
            // Closed before the error message, so no progress window is left beside it.
            CloseProgress();
            if (!synced) {
                INT_PTR answer = 0;
                msg::CMessage("Errors.SynchAudio", 513, 0).Show(answer, this);
                return;
            }
        }
        // Replaces the flag set while editing with the real outcome: a title changed and then
        // typed back counts as unmodified, provided no synchronization was needed.
        m_bModified = named || placed;
        CloseProgress();
    }
    // The player is stopped while the dialog and its preview area still exist.
    ClosePlayer();
    EndDialog(wk::IDOK);
}

void CMulticamSettingsDlg::ClosePlayer() {
    if (m_pPlayer)
        m_pPlayer->Shutdown();
}

// Writes the dialog's state for automation. The row rectangles are in screen coordinates, and a
// row the list does not show gets an empty one. Without a list the columns and rows are empty
// arrays.
void CMulticamSettingsDlg::Describe(CJsonWriter& w) const {
    wk::ReportControl* list = GetList();
    w.Object("multicam_settings", [&] {
        w.Int("window", m_hWnd)
            .Int("list", list ? list->m_hWnd : 0)
            .String("clip", m_Clip ? m_Clip->m_strFileName : std::string());
        w.Array("columns", [&] {
            if (list)
                for (wk::ReportColumn* c : list->GetColumns()->GetVisibleColumns())
                    w.Object([&] {
                        w.String("caption", c->GetHeaderText()).Int("width", c->GetWidth());
                    });
        });
        w.Array("rows", [&] {
            if (!list || !m_Clip)
                return;
            for (const CameraRow& row : m_Rows) {
                wk::ReportRow* shown = list->GetRows()->Find(row.row);
                w.Object([&] {
                    w.Int("camera", row.camera ? row.camera->m_nObjectID : -1)
                        .String("title", m_Clip->GetCameraTitle(row.camera.Get()))
                        .Rect("rect", shown ? ReportRectToScreen(list, shown->GetRect()) : RECT{})
                        .Bool("selected", shown && shown->IsSelected())
                        .Bool("current", row.camera.Get() == m_Current.Get());
                });
            }
        });
    });
}

// The edits are already in the clip, so cancelling has to copy the backup over it. This is done
// only for a clip in its library; one not yet in it keeps the edits.
void CMulticamSettingsDlg::OnCancel() {
    ClosePlayer();
    if (m_bModified) {
        m_bModified = false;
        if (m_Clip && InLibrary(m_Clip.Get()) && m_Backup)
            m_Clip->CopyFrom(*m_Backup);
    }
    EndDialog(wk::IDCANCEL);
}

LRESULT CMulticamSettingsDlg::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == wk::WM_COMMAND) {
        // The low word of the parameter is the control, the high word its notification code.
        const UINT id = LOWORD(std::uint64_t(w)), code = HIWORD(std::uint64_t(w));
        switch (id) {
        case IDC_MULTICAM_TITLE:
            if (code == wk::EN_CHANGE || code == wk::EN_KILLFOCUS)
                OnTitleChanged();
            return 0;
        // Other codes of these controls are swallowed with 0 as well. The sync box has no case
        // here, as OnOK reads it.
        case IDC_MULTICAM_NAMING:
            if (code == wk::CBN_SELCHANGE)
                OnNamingChanged();
            return 0;
        case IDC_MULTICAM_TRACK:
            if (code == wk::CBN_SELCHANGE)
                OnTrackChanged();
            return 0;
        default:
            break;
        }
    }
    if (msg == wk::WM_NOTIFY) {
        auto* hdr = reinterpret_cast<wk::NMHDR*>(l);
        // Both the id and the window must match, so a notification from another window that shares
        // the id goes to the base class.
        if (hdr && hdr->idFrom == IDC_MULTICAM_LIST && GetList() &&
            hdr->hwndFrom == GetList()->m_hWnd)
            return OnListNotify(hdr);
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

} // namespace qc::ui
