#pragma once
// The timeline manager as the scene window and the running program reach it: the scene window's
// timeline interface answered by the manager, and the manager's scene-window port answered by the
// scene window and the editor context.

#include <functional>

#include "ui/scene/SceneServices.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::ui {
class CSceneDlg;
}

namespace qc::timeline {

// What the scene window asks of the timeline, forwarded to the manager.
class CSceneTimelineLink : public ui::ISceneTimeline {
public:
    explicit CSceneTimelineLink(CTimeLineManager& manager) : m_Manager(manager) {}
    CTimeLineManager& GetManager() const { return m_Manager; }

    void GetSelectedBlockObjects(std::vector<CBaseObject*>& out) override;
    CBaseObject* GetFirstSelectedObject() override;
    bool IsLayerMode() const override { return true; }
    void GetSelectedLayers(std::vector<CLayerObject*>& out) override;
    void RebuildEffects(int mode) override;
    void SelectBlocksOfSelectedObjects(bool ensureVisible) override;
    void UpdateSceneDuration(int resync, bool changed,
                             const std::vector<CBaseObject*>* list) override;
    void UpdateLevelTabs() override;
    void UpdateMulticamTab() override { m_Manager.UpdateMulticamTab(); }
    void SwitchLevelTab(int count) override;
    void ResetLevelTabs(const std::string& caption) override;
    void ReattachScene() override;
    void OnSceneChanged(int kind) override;
    void RepaintRows() override;
    void RefreshKeyEditorPages(bool rebuild) override;
    void Done() override;
    // A drop on the scene window: the dragged templates at the cursor onto the selected or
    // opened objects.
    bool DropTemplates(void* data, int row, int frame) override;
    // ---- the scene preview
    project::ITimelineSelection* GetSelection() override { return &m_Manager; }
    // Nested views are the shown key-editor page, in its object's frames.
    void* GetKeyEditorPage() const override;
    std::int64_t GetLevelOffset(void* nestedView) override;
    ViewRange GetViewRange(void* nestedView) const override;
    void SetVisibleRange(void* nestedView, std::int64_t start, std::int64_t end) override;
    std::int64_t GetFirstVisibleFrame(void* nestedView) override;
    int GetCursorFrame() const override;
    // New objects' time span: the scene-end marker (the shown level's end) and the work area.
    bool HasSceneEnd() const override;
    int GetSceneEnd() const override;
    std::pair<int, int> GetMarkedRange() const override;
    std::int64_t GetViewCursor(void* nestedView) const override;
    void UpdatePlaybackPosition(void* nestedView, std::int64_t frame) override;
    void SetCursorTime(std::int64_t frame, bool seek) override;
    // The frame under a point of the track control (its client x).
    int FrameAtX(int x) const override;

private:
    CTimeLineManager& m_Manager;
};

// The scene window as the manager asks it: playing and busy state from the editor context, the
// canvas selection through the container, the canvas repainted by the scene window.
class CProgramScenePort : public ISceneWindowPort {
public:
    bool IsReady() const override;
    bool IsPlaying() const override;
    void SeekToTimelineCursor() override;
    bool IsBusy() const override;
    bool HasMediaPlayer() const override;
    void TogglePlayback() override;
    void ApplyPlayerAudio(int volume, bool mute) override;
    void RepaintCanvas() override;
    void Redo() override;
    void LayerOrAlignCommand(unsigned id) override;
    void CanvasCommand(unsigned id) override;
    void Undo() override;
    void SceneCommand(unsigned id) override;
    bool UpdateCanvasCommand(wk::CmdUI* ui) override;
    void AddFilesToScene(const std::vector<std::string>& files, int layer,
                         std::optional<int> frame) override;
    void ShowFileWizard(const std::vector<std::string>& files) override;
    bool HasDraggedItems() const override;
    void DropDraggedItems(int screenX, int screenY, int layer, std::optional<int> frame) override;
    void ShowObjectMenu(unsigned menuId, int screenX, int screenY,
                        const ui::CommandRegistry& rows) override;
    bool HasCanvas() const override;
    bool IsCanvasWindow(wk::HWND hwnd) const override;
    void RebuildObjectsPane(bool ensureVisible) override;
    // The window the context menu's command goes to.
    wk::Wnd* m_pMenuOwner = nullptr;
};

// What rebuilds the program's objects pane (the timeline's layer edits ask for it).
void SetObjectsPaneRebuilder(std::function<void(bool ensureVisible)> rebuild);

// Hosts the program's timeline manager in parent (made once; null when the program has none) and
// links it to the scene window.
CTimeLineManager* AttachTimelineToPage(wk::Wnd* parent);
// Hosts the program's key-editor manager (the timeline's twin) in parent (made once; null when
// the program has none).
CTimeLineManager* AttachKeyEditorToPage(wk::Wnd* parent);
// A manager going away takes its link from the scene window, which then talks to no timeline.
void DetachTimelineFromScene(const CTimeLineManager* manager);

} // namespace qc::timeline
