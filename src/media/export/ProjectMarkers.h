#pragma once
// A project's markers as the markers of an export output: split points and chapters, placed on the
// output's time line (scene offsets, owning objects' starts and the output's deleted zones taken
// into account), each with its name, type, colour and comment when markers are included.

#include <cstdint>
#include <vector>

#include "media/convert/ConverterEvents.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/objectbase/MarkerObject.h"
#include "platform/media/core/RangeList.h"

class CBaseObject;

namespace qc::project {
class CProject;
class CSceneSettings;
} // namespace qc::project

namespace qc::exporting {

struct MarkerOptions {
    bool splitByMarkers = false;
    bool includeMarkers = false;
};

// Where the markers go and what decides their times.
struct MarkerTarget {
    media::IRangeList* collection = nullptr;
    double frameRate = 25.0;
    // Deleted zones of the output (start and length in ms), in order of start.
    const std::vector<TDeleteZone>* deletedZones = nullptr;
    MarkerOptions options;
};

// Adds the markers of one list (scene markers with no owner, or an object's with it) at
// offsetFrames on the output; colours of palette markers come from the scene.
void AddMarkersToCollection(const MarkerTarget& target, const std::vector<MarkerRef>& markers,
                            const CBaseObject* owner, std::int64_t offsetFrames,
                            const project::CSceneSettings& scene);

// The scene's markers and its objects' markers at offsetFrames; the scene's duration in frames.
std::int64_t AddSceneMarkers(const MarkerTarget& target, const project::CSceneSettings& scene,
                             std::int64_t offsetFrames);

// With a scene: that scene's markers from 0. Without one: the markers of every scene that takes
// part in the export, each after the ones before it. Scenes left out of the export add neither
// markers nor time, as the joined output holds nothing of them. Nothing without a collection or
// when neither split nor include is asked.
void AddProjectMarkers(const MarkerTarget& target, const project::CProject& project,
                       const project::CSceneSettings* scene);

} // namespace qc::exporting
