/*
 * Translates a video's window into the telemetry segment type and keeps the chosen video's
 * duration shown as text. The two functions share no state: the first only reads through its
 * arguments, the second writes one parameter of the object it gets.
 */
#include "objects/gps/GpsSyncWindow.h"

#include <cmath>

#include "base/timecode/TimeCode.h"
#include "model/objectbase/EntityCasts.h"
#include "objects/video/SyncWindow.h"
#include "objects/video/VideoObject.h"

namespace qc::gps {

std::optional<TelemetryVideoSegment> ComputeSyncWindow(int videoId, const IProject* project,
                                                       IObjectsContainer* container,
                                                       double shiftMs) {
    if (videoId < 0)
        return std::nullopt;
    // The leading :: picks the global function; the bare name would also find this one.
    const std::optional<SyncWindow> w = ::ComputeSyncWindow(videoId, project, container, shiftMs);
    if (!w)
        return std::nullopt;
    TelemetryVideoSegment segment;
    segment.mediaStart = w->sourceStart;
    segment.mediaEnd = w->sourceEnd;
    segment.sceneStart = w->sceneStart;
    segment.sceneEnd = w->sceneEnd;
    segment.partial = w->lengthDiffers;
    return segment;
}

void UpdateSyncVideoDuration(CGPSPathObject& object) {
    CBaseParameter* duration = object.Declared(gpspath::kVideoDuration);
    if (!duration)
        return;
    const std::int32_t id = object.ParamInt(gpspath::kVideos, -1);
    IObjectsContainer* container = object.GetContainer();
    CBaseObject* video = container && id >= 0 ? container->FindObjectByID(id) : nullptr;
    // Stays empty when no video is found, so an earlier duration is cleared.
    std::string text;
    if (video) {
        IProject* project = object.GetProject();
        // Without a project or a positive rate, 25 frames per second is used.
        const double rate = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25;
        text = FormatTimeCode(MakeTimeCodeFormatForRate(rate), video->GetDuration(), true);
    }
    object.SetParamText(gpspath::kVideoDuration, text);
    duration->ShowKeyValue();
}

} // namespace qc::gps
