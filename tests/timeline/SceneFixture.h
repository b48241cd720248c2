#pragma once
// Scenes of the timeline checks, built from a small JSON description through the model's own API:
// a project of one scene whose layers hold video and audio objects (with or without a clip), their
// mixes, delete zones and markers.
//
//   {"frameRate": 25, "width": 320, "height": 240, "frames": 0,
//    "layers": [{"title": "Layer 1", "objects": [
//       {"id": "A", "class": "video", "clip": "a.mp4", "title": "A", "start": 0,
//        "duration": 100, "mixIn": 0, "mixOut": 0, "backwards": 0, "speed": 100,
//        "zones": [[2000, 400]],
//        "markers": [{"time": 20, "colorIndex": -1, "name": "M", "comment": ""}]}]}]}
//
// Times are frames, zones source milliseconds (position, duration); "class" is "video" (the
// default) or "audio"; "clip" is relative to the description's folder; "frames" 0 leaves the
// scene's length to its objects. Layers without objects are left out.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/objectbase/ModelInterfaces.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/win/RefCounted.h"

class CBaseObject;
class CLayerObject;
class CMyReportRecord;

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

} // namespace qc::timeline
