#pragma once
// Movement maps are measured from their movement-map project (".mproj"): its first scene holds
// shapes (class 13) that each carry a movement effect along a trajectory (class 1002) with one
// point record per frame, some of them key points. The map gets one point per frame from the
// first key point to the last: the key points themselves (state 1) and, for every frame between
// two key points without one (inside a shape or between shapes), a point on the straight line
// between them (state 2).

#include <cstddef>
#include <cstdint>
#include <utility>

#include "model/project/Project.h"

class CResourceLibrary;
class CResourceMoveMap;

namespace qc::project {

// Record type of a key point of a trajectory.
constexpr std::uint8_t kKeyPointRecord = 1;

// What a movement effect along a trajectory gives the builder: its point records in frame order,
// each with its type, and the position of a point in the project's frame coordinates.
class ITrajectoryPoints {
public:
    virtual ~ITrajectoryPoints() = default;
    virtual std::size_t GetPointRecordCount() const = 0;
    virtual std::uint8_t GetPointRecordType(std::size_t index) const = 0;
    virtual std::pair<double, double> GetPointPosition(std::size_t index) const = 0;
};

// Fills the map from the opened movement-map project: its frame rate and size, then the points.
// Without a first scene, a container or a tracked shape the map stays empty with first frame 0.
void BuildMoveMap(qc::project::CProjectSettings& project, CResourceMoveMap* map);

// Opens the movement-map project of every movement map of the library (an auxiliary project that
// is not editable) and builds the map from it; a map whose project file is missing or does not
// open stays without points. The projects it opens rebuild no maps themselves.
void RebuildMoveMaps(CResourceLibrary& library);

} // namespace qc::project
