#pragma once
// The settings dialog of a multicam clip: its title, how its cameras are synchronised and named,
// the audio track of each camera and the cameras' order. The clip is edited in place; a copy
// taken when the dialog opens is the reference for what changed and what Cancel restores. OK
// checks the title and, when the placement may have changed (or the clip is not yet in a
// library), synchronises the cameras behind a progress window; a failed synchronisation keeps the
// dialog open.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/multicam/ResourceMulticam.h"
#include "model/project/Project.h"
#include "platform/media/core/Player.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/resdialogs/ImagePreview.h"
#include "ui/resourcespane/ResourceRows.h"

namespace qc::ui {

class CProgressDialog;
class CEmbeddedPlayer;

constexpr UINT IDD_MULTICAM_SETTINGS = 233;
constexpr UINT IDC_MULTICAM_TITLE = 2246, IDC_MULTICAM_SYNC = 2249, IDC_MULTICAM_NAMING = 2250,
               IDC_MULTICAM_TRACK = 2251, IDC_MULTICAM_LIST = 100, IDC_MULTICAM_PREVIEW = 2264;
// The registered format of camera rows dragged inside the list.
inline constexpr const char* kMulticamRowFormat = "ZarnikMulticamSettings";

class CJsonWriter;

class CMulticamSettingsDlg : public wk::Dialog {
public:
    explicit CMulticamSettingsDlg(wk::Wnd* parent = nullptr);
    ~CMulticamSettingsDlg() override;

    void SetProject(project::ProjectRef project) { m_Project = std::move(project); }
    void SetClip(formats::MulticamRef clip) { m_Clip = std::move(clip); }
    const formats::MulticamRef& GetClip() const { return m_Clip; }
    bool IsModified() const { return m_bModified; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // ---- the edits as the controls make them
    void OnTitleChanged();
    void OnNamingChanged();
    void OnTrackChanged();
    void OnCameraSelected();
    // Moves the camera of a row to another row.
    void MoveCamera(int from, int to);
    // Puts the clip's cameras into the order the list's rows show now (after rows were dropped).
    void TakeRowOrder();
    // Selects the row of the clip's camera at the index and shows that camera.
    void SelectCameraRow(int index);
    // Refused while the timeline plays or a movement-map project is edited (null: never).
    std::function<bool()> m_IsListLocked;

    // The synchronisation's callback: phase 1 asks whether to run the thorough audio search,
    // phase 0 shows progress in 1000 steps (false: go on).
    bool OnSyncProgress(int phase, std::int64_t current, std::int64_t total);
    int GetProgressValue() const { return m_nProgress; }

    wk::Edit& GetTitleEdit() { return m_Title; }
    wk::ComboBox& GetSyncBox() { return m_Sync; }
    wk::ComboBox& GetNamingBox() { return m_Naming; }
    wk::ComboBox& GetTrackBox() { return m_Track; }
    // The camera list (null when it could not be made).
    wk::ReportControl* GetList() const;
    // The rows' camera titles in the list's order.
    std::vector<std::string> GetRowTitles() const;
    int GetRowCount() const { return int(m_Rows.size()); }
    // The open dialog (null: none), for the automation channel.
    static CMulticamSettingsDlg* GetOpen();
    // "multicam_settings" {window, list, clip, rows [{camera, title, rect, selected}]}.
    void Describe(CJsonWriter& w) const;
    const CResourceObject* GetCurrentCamera() const { return m_Current.Get(); }
    CImagePreview& GetPreview() { return m_Preview; }
    // The player of the selected camera's video (null when none could be made: the camera's
    // picture is shown instead).
    CEmbeddedPlayer* GetPlayer() const { return m_pPlayer.get(); }
    // The player to use (tests; null: the media layer's) and how it opens a camera's file.
    ::media::IPlayer* m_pPlayerToUse = nullptr;
    std::function<::media::Ref<::media::IMediaFile>(const std::string& path)> m_OpenFile;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void FillRows(bool rebuild);
    LRESULT OnListNotify(wk::NMHDR* hdr);
    bool ListLocked() const;
    void LoadListLayout();
    void FillTracks();
    // The current camera in the preview area: its picture, or with a player its file with the
    // default track box's track (the same file and track stay as they are unless reload).
    void ShowCameraPicture(bool reload = false);
    void CloseProgress();

    project::ProjectRef m_Project;
    formats::MulticamRef m_Clip;
    ResourceObjectRef m_Backup;
    ResourceObjectRef m_Current;
    bool m_bModified = false;
    bool m_bInitialised = false;
    wk::Edit m_Title;
    wk::ComboBox m_Sync, m_Naming, m_Track;
    // The camera list as the resources pane builds its own, with the pane's saved layout.
    std::unique_ptr<wk::ReportView> m_pListView;
    ResourceColumnTable m_Columns{};
    CResourcesLibraryProxy m_RowBuilder;
    UINT m_cfDrop = 0;
    struct CameraRow {
        ResourceObjectRef camera;
        MyMem::TRefPtr<MyMem::IBaseUnknown> link; // holds the row
        CResourceRow* row = nullptr;
    };
    std::vector<CameraRow> m_Rows;
    std::vector<qc::TRef<wk::ReportRecord>> m_Dragged;
    CImagePreview m_Preview;
    std::unique_ptr<CProgressDialog> m_Progress;
    std::unique_ptr<CEmbeddedPlayer> m_pPlayer;
    void ClosePlayer();
    int m_nProgress = -1;
};

} // namespace qc::ui
