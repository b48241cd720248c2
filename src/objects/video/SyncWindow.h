#pragma once
// The time window by which telemetry objects follow a video object: what the video object covers
// of its source and of the scene's time line, and the duration text of the chosen video.

#include <optional>

class IObjectsContainer;
class CParameterEnum;
class CParameterText;
class IProject;
class CBaseObject;

struct SyncWindow {
    double sourceStart = 0; // ms: the video object's trim offset into its source
    double sourceEnd = 0;   // sourceStart + span
    double sceneStart = 0;  // ms: the object's start on the scene's time line plus the shift
    double sceneEnd = 0;    // sceneStart + span
    // The object's duration in frames differs from its source duration (delete zones kept).
    bool lengthDiffers = false;
};

// span = frames × 1000 ÷ the project's frame rate × the playback speed. Absent when the container
// holds no video object with the id.
std::optional<SyncWindow> ComputeSyncWindow(int videoObjectId, const IProject* project,
                                            IObjectsContainer* container, double shiftMs);

// The duration text of the video the sync value names in the current scene (its duration in
// frames as a time code with hours), empty when clear is set or no such object exists.
void UpdateSyncVideoDuration(CParameterText* duration, CParameterEnum* syncVideo, bool clear);

// Gives an object the time of a video object: the video with the id, or for -1 ("Auto") the video
// object of the object's own list present at the container's current time whose layer comes
// last in that list. A video outside the object's list is taken relative to the object's parent.
// Refused with a message (flags 769) when there is no such video ("NoObj"), when the video starts
// before the parent ("NoOverlap"), or when other objects of the object's layer overlap that time
// ("NoPlace", listing them by type and name). True when the object moved.
bool PlaceOnSyncVideo(CBaseObject& object, int videoId);
