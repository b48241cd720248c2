#pragma once
// The time window one video object covers in its source and on the scene's time line, and the
// "Video duration" row of the chosen video.

#include <optional>

#include "objects/gps/GpsPathObject.h"

class IObjectsContainer;
class IProject;

namespace qc::gps {

// The window of the video object with that id (absent when there is none or it is not a video):
// its trim offset and span in the source, its start and span on the scene's time line plus the
// shift (ms), and whether its duration differs from its source's.
std::optional<TelemetryVideoSegment> ComputeSyncWindow(int videoId, const IProject* project,
                                                       IObjectsContainer* container,
                                                       double shiftMs);
// Sets "TelemetryVideoDuration" to the chosen video's duration (empty without one).
void UpdateSyncVideoDuration(CGPSPathObject& object);

} // namespace qc::gps
