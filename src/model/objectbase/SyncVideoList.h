#pragma once
// What the telemetry objects' "sync video" lists share below the video object: the duration text
// of the chosen video is written by the video object's library, which installs its writer here.

class CParameterEnum;
class CParameterText;

// Writes the chosen video's duration (clear: the empty text).
using SyncDurationUpdater = void (*)(CParameterText* duration, CParameterEnum* syncVideo,
                                     bool clear);
void SetSyncDurationUpdater(SyncDurationUpdater updater);
// The installed writer; without one, or with clear, the text becomes empty.
void UpdateSyncDuration(CParameterText* duration, CParameterEnum* syncVideo, bool clear);
