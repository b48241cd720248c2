#include "objects/gps/GpsSyncWindow.h"

#include <cmath>

#include "base/timecode/TimeCode.h"
#include "model/objectbase/EntityCasts.h"
#include "objects/video/VideoObject.h"

namespace qc::gps {

std::optional<TelemetryVideoSegment> ComputeSyncWindow(int videoId, const IProject* project,
                                                       IObjectsContainer* container,
                                                       double shiftMs) {
    if (!container || videoId < 0)
        return std::nullopt;
    auto* video = dynamic_cast<CVideoObject*>(AsVideoObject(container->FindObjectByID(videoId)));
    if (!video)
        return std::nullopt;
    const double rate = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25;
    const double frames = video->GetDuration();
    const double span = frames * 1000 / rate * video->GetPlaybackSpeed();
    TelemetryVideoSegment w;
    w.mediaStart = video->GetCuttedOffset();
    w.mediaEnd = w.mediaStart + span;
    w.sceneStart = double(video->GetGlobalTimeSpan().first) * 1000 / rate + shiftMs;
    w.sceneEnd = w.sceneStart + span;
    const double source = video->GetSourceDuration(false);
    w.partial = !std::isfinite(frames) || !std::isfinite(source) || frames != source;
    return w;
}

void UpdateSyncVideoDuration(CGPSPathObject& object) {
    CBaseParameter* duration = object.FindParameter("TelemetryVideoDuration");
    if (!duration)
        return;
    const std::int32_t id = object.ParamInt("TelemetryCtrlVideos", -1);
    IObjectsContainer* container = object.GetContainer();
    CBaseObject* video = container && id >= 0 ? container->FindObjectByID(id) : nullptr;
    std::string text;
    if (video) {
        IProject* project = object.GetProject();
        const double rate = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25;
        text = FormatTimeCode(MakeTimeCodeFormatForRate(rate), video->GetDuration(), true);
    }
    object.SetParamText("TelemetryVideoDuration", text);
    duration->ShowKeyValue();
}

} // namespace qc::gps
