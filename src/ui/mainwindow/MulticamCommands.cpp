// The main window's multicam commands: the splitting modes' and the camera buttons' states, the
// multicam page's settings items and its waveform duration slider.

#include <algorithm>
#include <cstdio>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/MulticamClip.h"
#include "model/library/ResourceObject.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/DpiScale.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/MainCommandRules.h"
#include "ui/mainwindow/MulticamCommands.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/multicam/MulticamLayout.h"
#include "ui/panehosts/SourceViewerHost.h"
#include "ui/resourcespane/ResourceRows.h"
#include "ui/sourceviewer/SourceViewer.h"

namespace qc::ui {

// Answers the command bars' questions about the state of multicam items, and applies the waveform
// slider. The update handlers read the editor context and the application parameters afresh on
// each call, leave the decision for settings items and camera buttons to the rule functions
// SettingsCommandState and MulticamCameraState, and write the outcome into the CmdUI. The camera
// buttons depend on two members that live between calls: the index chosen last and the map of
// icons, which grows as cameras are first shown. The slider handler stores the new value before it
// tells the source viewer's page.
void CMulticamCommands::OnUpdateMulticamSettings(wk::CmdUI* ui) {
    editor::CEditorContext& ctx = editor::GetEditorContext();
    const multicam::SettingsItemState state =
        multicam::SettingsCommandState(ui->m_nID, !ctx.CurrentScene || ctx.IsScenePlaybackBusy(),
                                       settings::GetAppParams().ShowMulticamWave != 0);
    ui->Enable(state.enabled);
    // The duration item is the slider, so it gets an enabled state but no check mark.
    if (ui->m_nID != ID_THUMBNAILS_DURATION2)
        ui->SetCheck(state.checked);
}

void CMulticamCommands::OnUpdateMulticamCommands(wk::CmdUI* ui) {
    editor::CEditorContext& ctx = editor::GetEditorContext();
    const UINT id = ui->m_nID;
    const bool sceneOpen = ctx.CurrentScene != nullptr;
    // The three mode ids are consecutive and their offset is the stored mode: the first id plus 1
    // is checked when MulticamSplittingMode is 1.
    if (id >= ID_MULTICAM_SPLIT_VIDEOAUDIO && id <= ID_MULTICAM_SPLIT_VIDEOAUDIO + 2) {
        ui->SetCheck(int(id - ID_MULTICAM_SPLIT_VIDEOAUDIO) ==
                     settings::GetAppParams().MulticamSplittingMode);
        ui->Enable(sceneOpen);
        return;
    }
    if (id == 228) {
        ui->Enable(sceneOpen);
        return;
    }
    // Camera buttons: shown for the cameras of the current multicam clip, captioned with their
    // names.
    const int index = int(id) - int(ID_MULTICAM_ANGLE_FIRST);
    // Both lists are filled in step, so one index gives a camera's name and its resource.
    std::vector<std::string> cameras;
    std::vector<ResourceRef> cameraResources;
    const ResourceRef clip = sceneOpen ? ctx.GetMulticamAtCursor() : ResourceRef();
    editor::IMulticamClip* multicam = editor::MulticamClipOf(clip.Get());
    if (multicam)
        for (int i = 0; i < multicam->GetCameraCount(); ++i) {
            const ResourceRef camera = multicam->GetCameraResource(i);
            const auto* r = dynamic_cast<const CResourceObject*>(camera.Get());
            // A camera that is no CResourceObject still gets an entry, with an empty name, so that
            // later cameras keep their index.
            std::string name = r ? r->m_strFileName : std::string();
            // Only the part after the last slash is shown: "clips/day1/cam2.mp4" becomes
            // "cam2.mp4".
            if (const std::size_t slash = name.find_last_of('/'); slash != std::string::npos)
                name.erase(0, slash + 1);
            cameras.push_back(name);
            cameraResources.push_back(camera);
        }
    // A count of -1 tells the rule that there is no multicam clip, as distinct from a clip with 0
    // cameras.
    const CameraButtonState state =
        MulticamCameraState(index, multicam ? int(cameras.size()) : -1, sceneOpen, m_nLastCamera);
    // The indexing here and below relies on the rule reporting visible only for an index from 0 to
    // the camera count less one.
    if (state.visible && !cameras[std::size_t(index)].empty())
        ui->SetText(cameras[std::size_t(index)]);
    // The camera's picture: made once per camera from its thumbnail, then kept with it.
    if (state.visible && ui->m_pControl)
        if (const UINT icon = CameraIcon(cameraResources[std::size_t(index)]);
            icon && ui->m_pControl->GetIconId() != icon) {
            // Reached only when the icon differs from the one shown, so repeated state updates
            // don't redraw the bar each time.
            ui->m_pControl->SetIconId(icon);
            ui->m_pControl->RedrawParent();
        }
    ui->Show(state.visible);
    ui->Enable(state.enabled);
    ui->SetCheck(state.checked ? 1 : 0);
}

// Looks the camera up by its address and makes the icon on the first request. A failed attempt
// stays in the map as 0 and is not repeated.
UINT CMulticamCommands::CameraIcon(const ResourceRef& camera) {
    const auto* resource = dynamic_cast<const CResourceObject*>(camera.Get());
    if (!resource)
        return 0;
    if (auto it = m_CameraIcons.find(resource); it != m_CameraIcons.end())
        return it->second.icon;
    CameraPicture& picture = m_CameraIcons[resource];
    picture.camera = camera; // kept with the camera, so its address names no other one
    const int size = wk::ScaleY(32);
    // The entry was inserted just above, so size() - 1 is the number of earlier entries: the first
    // camera gets 0xFD00 and the 256th 0xFDFF. Later ones fall outside the range and keep icon 0.
    const UINT id = kCameraIconFirst + UINT(m_CameraIcons.size() - 1);
    if (id <= kCameraIconLast &&
        MakeThumbnailIcon(*resource, wk::ImageManager::Global(), id, size, size))
        picture.icon = id;
    return picture.icon;
}

void CMulticamCommands::OnMulticamWaveDuration() {
    wk::BarControl* slider = m_Frame.GetCommandBars()
                                 ? m_Frame.GetCommandBars()->FindControl(ID_THUMBNAILS_DURATION2)
                                 : nullptr;
    if (!slider)
        return;
    auto& params = settings::GetAppParams();
    // The stored percentage stays within 20 to 100: a position of 10 is kept as 20, and 130 as
    // 100.
    params.MulticamWaveDuration = std::clamp(slider->GetPos(), 20, 100);
    char caption[64];
    std::snprintf(
        caption, sizeof caption, "%s: %i%%",
        base::CLanguageManager::Instance().GetStringByKey("Multicam.WaveDuration").c_str(),
        params.MulticamWaveDuration);
    slider->SetCaption(caption);
    base::SaveAppSetting(nullptr, &params.MulticamWaveDuration, sizeof params.MulticamWaveDuration);
    // The page reads a parameter that is already updated, and is addressed with
    // ID_THUMBNAILS_DURATION, not with the id of the slider here.
    if (CSourceViewerPane* viewer = GetSourceViewer())
        if (ISourceMulticamPage* page = viewer->GetMulticamPage())
            page->OnSettingsCommand(ID_THUMBNAILS_DURATION);
}

} // namespace qc::ui
