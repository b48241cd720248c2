// The main window's "Multicam" tab and the program-wide multicam state, kept by the timeline as
// the opened level and the cursor change.
#include "model/editorcontext/EditorContext.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::timeline {

// One state for the whole program, created on the first call and returned by reference, so a write
// by either method below is seen by the other.
MulticamState& ProgramMulticamState() {
    static MulticamState state;
    return state;
}

void CTimeLineManager::UpdateMulticamTab() {
    const bool uses =
        m_LevelHasMulticam ? m_LevelHasMulticam() : editor::GetEditorContext().LevelHasMulticam();
    MulticamState& state = ProgramMulticamState();
    auto camera = [this] {
        return m_CameraAt ? m_CameraAt(std::nullopt)
                          : editor::GetEditorContext().GetActiveCameraIndex();
    };
    // The visible tab is about to lose its use: the editor tab is selected before this one is
    // hidden, and state.camera keeps its last value.
    if (m_pMain->HasMulticamTab() && m_pMain->IsMulticamTabVisible() && !uses) {
        m_pMain->SelectEditorTab();
        m_pMain->ShowMulticamTab(false);
        state.on = false;
    } else {
        if (m_pMain->HasMulticamTab())
            m_pMain->ShowMulticamTab(uses);
        state.on = uses;
        if (uses)
            state.camera = camera();
    }
    m_pMain->RecheckMulticamPane();
}

void CTimeLineManager::FollowMulticamCamera(int position) {
    MulticamState& state = ProgramMulticamState();
    if (!state.on)
        return;
    const int camera = m_CameraAt ? m_CameraAt(position)
                                  : editor::GetEditorContext().GetActiveCameraIndex(position);
    // Command bars are updated only when the camera differs, so moving the cursor within one
    // camera's stretch costs just the lookup.
    if (camera != state.camera) {
        state.camera = camera;
        m_pMain->UpdateCommandBars();
    }
}

} // namespace qc::timeline
