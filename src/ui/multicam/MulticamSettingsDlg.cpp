#include "ui/multicam/MulticamSettingsDlg.h"

#include "base/fsutil/Paths.h"
#include "base/messages/Message.h"
#include "model/library/MediaResource.h"
#include "model/library/LibraryServices.h"
#include "model/library/ResourceLibrary.h"
#include "pixel/image/BufferedImage.h"
#include "platform/window/core/App.h"
#include "ui/dialogs/DialogKit.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/player/EmbeddedPlayer.h"
#include "ui/resdialogs/DialogSupport.h"
#include "ui/resdialogs/ResourceSettingsDlg.h"

namespace qc::ui {
namespace {

using formats::CResourceMulticam;

constexpr UINT kLabelTitle = 2358, kLabelSync = 2359, kLabelNaming = 2360, kLabelTrack = 2361,
               kLabelOrder = 2364;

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
        dlg::Item(IDC_MULTICAM_LIST, wk::kListBoxClass, RECT{330, 96, 515, 184},
                  wk::WS_BORDER | wk::WS_VSCROLL),
        dlg::Button(IDC_MULTICAM_UP, "Move up", RECT{330, 187, 420, 200}),
        dlg::Button(IDC_MULTICAM_DOWN, "Move down", RECT{425, 187, 515, 200}),
        dlg::Button(wk::IDOK, "OK", RECT{411, 209, 461, 223}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{465, 209, 515, 223}),
    };
    return t;
}

// The clip is one of a live library's resources (a clip just made from selected videos knows its
// library but is not yet in it).
bool InLibrary(const CResourceMulticam* clip) {
    std::shared_ptr<CResourceLibrary> library = clip ? clip->GetLibrary() : nullptr;
    return library &&
           library->FindResourceByID(clip->m_nObjectID, kResourceMulticam).Get() == clip;
}

// Keeps the first picture a resource hands over (its thumbnail at full size).
class CPictureCatch : public library::IResourceIconStore {
public:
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

std::string TitleOf(const std::string& fileName) {
    std::string name;
    fsutil::SplitPath(fileName, nullptr, nullptr, &name, nullptr);
    return name;
}

} // namespace

CMulticamSettingsDlg::CMulticamSettingsDlg(wk::Wnd* parent)
    : wk::Dialog(IDD_MULTICAM_SETTINGS, parent) {
    dlg::EnsureTemplate(IDD_MULTICAM_SETTINGS, MakeTemplate);
}

CMulticamSettingsDlg::~CMulticamSettingsDlg() {
    CloseProgress();
}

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
                 {kLabelOrder, "Multicam.ClipOrder", "Clip order"},
                 {IDC_MULTICAM_UP, "Multicam.MoveUp", "Move up"},
                 {IDC_MULTICAM_DOWN, "Multicam.MoveDown", "Move down"}};
    for (const auto& t : texts)
        SetDlgItemText(t.id, dlg::Key(t.key, t.fallback));
    m_Title.SubclassDlgItem(IDC_MULTICAM_TITLE, this);
    m_Sync.SubclassDlgItem(IDC_MULTICAM_SYNC, this);
    m_Naming.SubclassDlgItem(IDC_MULTICAM_NAMING, this);
    m_Track.SubclassDlgItem(IDC_MULTICAM_TRACK, this);
    m_List.SubclassDlgItem(IDC_MULTICAM_LIST, this);
    // The selected camera plays in the preview area; without a player its picture is shown.
    m_pPlayer = std::make_unique<CEmbeddedPlayer>(m_pPlayerToUse);
    m_pPlayer->openFile = m_OpenFile;
    if (!m_pPlayer->HasPlayer() || !m_pPlayer->CreateOver(this, IDC_MULTICAM_PREVIEW)) {
        m_pPlayer.reset();
        m_Preview.m_bFillBackground = true;
        m_Preview.m_bAllowEnlarging = true;
        m_Preview.SubclassDlgItem(IDC_MULTICAM_PREVIEW, this);
    }
    for (int i = 0; i < 4; ++i)
        m_Sync.AddString(dlg::Key("Multicam.SyncMode" + std::to_string(i)));
    for (int i = 0; i < 5; ++i)
        m_Naming.AddString(dlg::Key("Multicam.NameMode" + std::to_string(i)));
    if (m_Clip) {
        m_Backup = m_Clip->CreateCopy();
        if (m_Backup)
            m_Backup->CopyFrom(*m_Clip);
        const auto& cameras = m_Clip->GetCameras();
        m_Current = cameras.empty() ? ResourceObjectRef()
                                    : ResourceObjectRef(cameras.front().resource.Get());
        FillTracks();
        ShowCameraPicture();
        m_Title.SetWindowText(TitleOf(m_Clip->m_strFileName));
        const int sync = m_Clip->GetSyncMode(), naming = m_Clip->GetNamingMode();
        m_Sync.SetCurSel(sync >= 0 && sync < 4 ? sync : -1);
        m_Naming.SetCurSel(naming >= 0 && naming < 5 ? naming : -1);
        FillRows(true);
        if (m_List.GetCount() > 0)
            m_List.SetCurSel(0);
    }
    m_bInitialised = true;
    return TRUE;
}

void CMulticamSettingsDlg::FillTracks() {
    m_Track.ResetContent();
    auto* media = dynamic_cast<CMediaResource*>(m_Current.Get());
    if (!media || !m_Clip)
        return;
    const auto& streams = media->GetMediaInfoBlock().AudioStreams;
    for (std::size_t i = 0; i < streams.size(); ++i)
        m_Track.AddString(streams[i].Name.empty() ? "Track " + std::to_string(i + 1)
                                                  : streams[i].Name);
    const int track = m_Clip->GetCameraAudioTrack(m_Current.Get(), true);
    m_Track.SetCurSel(track >= 0 && track < int(streams.size()) ? track : -1);
}

void CMulticamSettingsDlg::FillRows(bool rebuild) {
    if (!m_Clip || !m_List.m_hWnd)
        return;
    const int selected = m_List.GetCurSel();
    if (rebuild || m_List.GetCount() != int(m_Clip->GetCameras().size())) {
        m_List.ResetContent();
        for (const formats::MulticamCamera& c : m_Clip->GetCameras())
            m_List.AddString(m_Clip->GetCameraTitle(c.resource.Get()));
    } else {
        int row = 0;
        for (const formats::MulticamCamera& c : m_Clip->GetCameras()) {
            m_List.DeleteString(row);
            m_List.InsertString(row, m_Clip->GetCameraTitle(c.resource.Get()));
            ++row;
        }
    }
    if (selected >= 0 && selected < m_List.GetCount())
        m_List.SetCurSel(selected);
}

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
    m_Clip->SetCameraAudioTrack(m_Current.Get(), m_Track.GetCurSel(), 1);
    m_bModified = true;
}

void CMulticamSettingsDlg::OnCameraSelected() {
    if (!m_Clip)
        return;
    const int row = m_List.GetCurSel();
    const auto& cameras = m_Clip->GetCameras();
    if (row < 0 || row >= int(cameras.size()))
        return;
    m_Current = ResourceObjectRef(cameras[std::size_t(row)].resource.Get());
    FillTracks();
    ShowCameraPicture();
}

void CMulticamSettingsDlg::ShowCameraPicture() {
    if (m_pPlayer) {
        // Another camera while one plays: the first pauses, the new one is cued.
        m_pPlayer->Pause();
        const std::string path = m_Current ? m_Current->m_strSourceFile : std::string();
        if (path != m_pPlayer->GetPath() && (path.empty() || !m_pPlayer->OpenFile(path)))
            m_pPlayer->CloseMedia();
        return;
    }
    if (!m_Preview.m_hWnd)
        return;
    CPictureCatch store;
    if (m_Current)
        m_Current->CreateThumbnailFromStream(&store, true, std::nullopt, {});
    m_Preview.SetPicture(std::move(store.picture));
}

void CMulticamSettingsDlg::MoveCamera(int from, int to) {
    if (!m_bInitialised || !m_Clip || !m_Clip->MoveCamera(from, to))
        return;
    m_bModified = true;
    FillRows(true);
    m_List.SetCurSel(to);
}

bool CMulticamSettingsDlg::OnSyncProgress(int phase, std::int64_t current, std::int64_t total) {
    if (phase == 1) {
        INT_PTR answer = 0;
        msg::CMessage("Errors.TrySynchAudio", 1286, 0).Show(answer, wk::AfxGetMainWnd());
        return answer == msg::kAnswerYes;
    }
    if (!m_Progress) {
        m_Progress = std::make_unique<CProgressDialog>(this, true);
        m_Progress->BeginStepByKey("ProgressDialog.AudioSynch");
        CProgressDialog::SetRange(m_Progress.get(), 0, 1000, false);
    }
    const int p = total > 0 ? int(current * 1000 / total) : 0;
    if (p != m_nProgress) {
        m_nProgress = p;
        CProgressDialog::SetPosRedraw(m_Progress.get(), p, true);
    }
    return false;
}

void CMulticamSettingsDlg::CloseProgress() {
    m_Progress.reset();
}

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
        bool named = !backup || TitleOf(backup->m_strFileName) != title;
        m_Clip->m_strFileName = title;
        const int naming = m_Naming.GetCurSel();
        if (backup && naming >= 0 && naming != backup->GetNamingMode()) {
            m_Clip->SetNamingMode(naming);
            named = true;
        }
        bool placed = backup && m_Clip->GetSyncMode() != backup->GetSyncMode();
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
            CloseProgress();
            if (!synced) {
                INT_PTR answer = 0;
                msg::CMessage("Errors.SynchAudio", 513, 0).Show(answer, this);
                return;
            }
        }
        m_bModified = named || placed;
        CloseProgress();
    }
    ClosePlayer();
    EndDialog(wk::IDOK);
}

void CMulticamSettingsDlg::ClosePlayer() {
    if (m_pPlayer)
        m_pPlayer->Shutdown();
}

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
        const UINT id = LOWORD(std::uint64_t(w)), code = HIWORD(std::uint64_t(w));
        switch (id) {
        case IDC_MULTICAM_TITLE:
            if (code == wk::EN_CHANGE || code == wk::EN_KILLFOCUS)
                OnTitleChanged();
            return 0;
        case IDC_MULTICAM_NAMING:
            if (code == wk::CBN_SELCHANGE)
                OnNamingChanged();
            return 0;
        case IDC_MULTICAM_TRACK:
            if (code == wk::CBN_SELCHANGE)
                OnTrackChanged();
            return 0;
        case IDC_MULTICAM_LIST:
            if (code == wk::LBN_SELCHANGE)
                OnCameraSelected();
            return 0;
        case IDC_MULTICAM_UP:
        case IDC_MULTICAM_DOWN: {
            const int row = m_List.GetCurSel();
            if (row >= 0)
                MoveCamera(row, id == IDC_MULTICAM_UP ? row - 1 : row + 1);
            return 0;
        }
        default:
            break;
        }
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

} // namespace qc::ui
