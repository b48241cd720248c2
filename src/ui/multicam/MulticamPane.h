#pragma once
// The multicam page of the source viewer. While the timeline cursor stands on or near pieces of a
// multicam clip it shows every camera of that clip as a tile of a 640 x 560 grid on the viewer's
// canvas: a copy of the timeline's pieces playing the camera, the clip and camera names above
// it, optionally the camera's waveform under it, and a frame around it. The tiles follow the
// timeline cursor; a click on a tile's frame cuts the edit over to that camera at the cursor
// through the main window's camera command.
//
// Everything runs on the UI thread (the viewer's timer, its commands and the container events).

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/library/ResourceObject.h"
#include "model/project/Project.h"
#include "ui/commands/CommandIds.h"
#include "ui/multicam/MulticamLayout.h"
#include "ui/sourceviewer/SourceViewer.h"

namespace qc::ui {

constexpr UINT ID_MULTICAM_LAYOUT_DEFAULT = 23123; // 23123..23129: automatic, 1x1 .. 5x5
constexpr UINT kMulticamCameraCommand = ID_MULTICAM_ANGLE_FIRST;
constexpr std::uint32_t kMulticamInactiveFrame = 0xFF808080, kMulticamActiveFrame = 0xFF3E958A;

struct MulticamTile {
    int objectId = 0;
    ObjectRef video, waveform, frame, label;
    RECT inner{};
    int camera = 0;
    bool highlighted = false;
};

class CMulticamPane : public CObjectsContainerEventor, public ISourceMulticamPage {
public:
    CMulticamPane();
    ~CMulticamPane() override;

    void Attach(CSourceViewerPane* owner) { m_pOwner = owner; }
    // The main window's camera command (22460 + camera); the program sends it to the main window.
    // The main scene's editor context (none: the program's).
    void SetMainContext(editor::CEditorContext* context) { m_pMain = context; }
    void SetCameraCommand(std::function<void(UINT)> command) {
        m_CameraCommand = std::move(command);
    }

    // ---- ISourceMulticamPage
    void Activate(bool show) override;
    void OnTimer() override;
    void CheckMulticamChanged() override;
    void Done() override;
    void Describe(CJsonWriter& w) const override;
    void OnLayoutCommand(UINT id) override;
    void OnSettingsCommand(UINT id) override;

    void RebuildGrid();
    void HighlightCamera(int camera);
    bool IsActive() const { return m_bActive; }
    int GetRebuildCount() const { return m_nRebuilds; }
    // The copies of the last build that took over an opened source of the grid before.
    int GetHandedOverCount() const { return m_nHandedOver; }
    std::size_t GetSourceCacheSize() const { return m_SourceCache.size(); }
    const std::vector<MulticamTile>& GetTiles() const { return m_Tiles; }
    const ResourceRef& GetCurrentClip() const { return m_ClipRef; }
    CObjectsContainer* GetContainer() const;
    project::CProject* GetPreviewProject() const { return m_Preview.Get(); }

    // ---- CObjectsContainerEventor: 18 a click on a tile's frame
    void OnContainerEventEx(int code, CBaseObject* object, const std::vector<CBaseObject*>*,
                            std::intptr_t) override;

private:
    void BuildGrid();
    bool PiecesChanged(const std::vector<ObjectRef>& pieces) const;
    void ChangeCheck();
    void RedrawView(bool now);
    void ClearContainer();
    // The page's settings menu (228) at the cursor: waveform on or off, the duration shown.
    void SettingsMenu();
    editor::CEditorContext& Main() const;

    project::ProjectRef m_Preview;
    project::SceneRef m_Scene;
    CSourceViewerPane* m_pOwner = nullptr;
    editor::CEditorContext* m_pMain = nullptr;
    std::function<void(UINT)> m_CameraCommand;
    int m_nBusy = 0;
    bool m_bActive = false;
    ResourceRef m_ClipRef;
    ResourceObjectRef m_Clip;
    std::vector<MulticamTile> m_Tiles;
    struct Snapshot {
        int objectId = 0, start = 0, duration = 0, loop = 0;
        double in = 0, out = 0, speed = 1;
        bool reversed = false;
        std::string uid;
        ResourceRef resource0, resource1;
        std::vector<std::pair<double, double>> zones;
    };
    std::vector<Snapshot> m_Snapshot;
    std::deque<ObjectRef> m_Spectra, m_Frames, m_Labels;
    // Opened sources of earlier copies (their camera resource, the source), handed to the next
    // copies of the same camera file so that a rebuild opens no file again.
    std::vector<std::pair<ResourceRef, qc::TRef<CFileDesc>>> m_SourceCache;
    int m_nHandedOver = 0;
    unsigned m_nTicks = 0;
    int m_nRebuilds = 0;
};

} // namespace qc::ui
