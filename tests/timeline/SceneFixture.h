#pragma once
// Scenes of the timeline checks, built from a small JSON description through the model's own API:
// a project of one scene whose layers hold video and audio objects (with or without a clip), their
// mixes, delete zones and markers.
//
//   {"frameRate": 25, "width": 320, "height": 240, "frames": 0,
//    "layers": [{"title": "Layer 1", "objects": [
//       {"id": "A", "class": "video", "clip": "a.mp4", "title": "A", "start": 0,
//        "duration": 100, "mixIn": 0, "mixOut": 0, "link": 0, "backwards": 0, "speed": 100,
//        "zones": [[2000, 400]],
//        "markers": [{"time": 20, "colorIndex": -1, "name": "M", "comment": ""}]}]}],
//    "markers": [{"time": 30, "name": "M1"}]}
//
// Times are frames, zones source milliseconds (position, duration); "class" is "video" (the
// default), "audio" or "rectangle" (a shape without a clip); "clip" is relative to the
// description's folder; "frames" 0 leaves the scene's length to its objects; the outer "markers"
// are the scene's own. Layers without objects are left out.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/objectbase/ModelInterfaces.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/win/RefCounted.h"
#include "platform/window/core/TrackModel.h"

class CBaseObject;
class CLayerObject;
class CMyReportRecord;
class CMyTrackBlock;
class CMyTrackControlItem;

namespace qc::timeline {

struct SceneFixture {
    project::ProjectRef project;
    project::CScene* scene = nullptr;
    // The objects by their "id" (objects without one are left out).
    std::map<std::string, CBaseObject*> objects;
};

// Registers the program's object classes and project parts (once).
void RegisterFixtureKinds();

// Builds the scene; nothing (with the reason in error) for text that is not a description or a
// clip that cannot be added.
std::optional<SceneFixture>
BuildSceneFixture(const std::string& json, const std::filesystem::path& folder, std::string* error);
std::optional<SceneFixture> LoadSceneFixture(const std::filesystem::path& file, std::string* error);

// The scene's marker colours.
class SceneMarkerPalette : public IMarkerPalette {
public:
    explicit SceneMarkerPalette(const project::CScene* scene) : m_pScene(scene) {}
    std::uint32_t GetMarkerColor(int index) const override;

private:
    const project::CScene* m_pScene;
};

// One row per layer of the scene with the blocks of its objects (in start order, each after the
// running end of those before it); order 1 puts the last layer first.
std::vector<qc::TRef<CMyReportRecord>> BuildFixtureRows(const SceneFixture& fixture,
                                                        const IMarkerPalette* palette, int order);

// The rows of a fixture in a track model without a window, at pixelsPerFrame from frame 0, with
// the kit's drag steps played by hand: what the track control does between a press and a
// release, without the pointer.
class TrackSession : public wk::TrackHost {
public:
    TrackSession(SceneFixture& fixture, int pixelsPerFrame = 2);
    ~TrackSession() override;

    wk::TrackModel& Model() { return m_Model; }
    // The clip block of the object with that id (null when there is none).
    CMyTrackBlock* Block(const std::string& id) const;
    CMyTrackControlItem* Row(int index) const;
    const std::vector<qc::TRef<CMyReportRecord>>& Rows() const { return m_Rows; }
    std::vector<wk::TrackItem*> Cells() const;
    // Gives every block its drawn rectangle: rows 20 px high from y 0.
    void LayOut();
    void Select(const std::vector<std::string>& ids);

    // Starts a drag of the selected blocks (the block of id is the one under the pointer) with the
    // kit's collection and the control's extension; x: the press.
    void BeginDrag(const std::string& id, int dragMode, bool alt);
    // One step: the block under the pointer proposed at frame (a move) or its dragged edge at
    // frame (a resize); the other dragged blocks follow a move by the same offset.
    void Step(int frame, BOOL overlapFlag = FALSE);
    // The release: drop positions, then each dragged block placed by its cell. With writeBack the
    // dragged objects then take their blocks' times (as the timeline does at the end of a drag)
    // and the rows' mixes follow once more.
    void Drop(bool writeBack = false);

    // Notifications sent, in order (code only).
    std::vector<UINT> Sent;
    int CountSent(UINT code) const;

    // wk::TrackHost
    LRESULT NotifyTrack(UINT code, wk::TrackBlock*, wk::TrackMarker*,
                        const wk::TrackBlockArray*) override;
    void TrackChanged() override {}
    int DrawTrackItem(wk::TrackItem*, wk::ReportDrawArgs*) override { return 0; }
    BOOL StartBlockDrag(wk::TrackBlock* block, int dragMode, POINT) override;
    BOOL StartRubberBand(POINT) override;
    void SetTrackCursor(int mode) override { Cursor = mode; }
    LRESULT NotifyClick(UINT code, wk::ReportClickArgs*) override;

    // What the cell asked of the control.
    int Cursor = wk::kTrackCursorNone;
    int StartedDragMode = -1;
    wk::TrackBlock* StartedDragBlock = nullptr;
    bool RubberBand = false;

private:
    SceneFixture& m_Fixture;
    std::vector<qc::TRef<CMyReportRecord>> m_Rows;
    wk::TrackModel m_Model;
    qc::TRef<CMyTrackBlock> m_pDragBlock;
    int m_nDragMode = 0;
};

} // namespace qc::timeline
