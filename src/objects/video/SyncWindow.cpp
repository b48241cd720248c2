#include "objects/video/SyncWindow.h"

#include <cmath>

#include "base/timecode/TimeCode.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/EntityCasts.h"
#include "model/objectbase/SyncVideoList.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterText.h"
#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "objects/video/VideoObject.h"

std::optional<SyncWindow> ComputeSyncWindow(int videoObjectId, const IProject* project,
                                            IObjectsContainer* container, double shiftMs) {
    if (!container || !project)
        return std::nullopt;
    auto* video =
        dynamic_cast<CVideoObject*>(AsVideoObject(container->FindObjectByID(videoObjectId)));
    const double rate = project->GetFrameRate();
    if (!video || !(rate > 0))
        return std::nullopt;
    const double speed = video->GetPlaybackSpeed();
    const double frames = double(video->GetDuration());
    const double span = frames * 1000.0 / rate * speed;
    SyncWindow w;
    w.sourceStart = video->GetCuttedOffset();
    w.sourceEnd = w.sourceStart + span;
    w.sceneStart = double(video->GetGlobalTimeSpan().first) * 1000.0 / rate + shiftMs;
    w.sceneEnd = w.sceneStart + span;
    // What the object covers of its source against the whole source (delete zones kept), both in
    // milliseconds, within one source frame.
    const double source = video->GetSourceDuration(false);
    w.lengthDiffers = !std::isfinite(span) || !std::isfinite(source) ||
                      std::fabs(span - source) >= 1000.0 / rate * speed;
    return w;
}

void UpdateSyncVideoDuration(CParameterText* duration, CParameterEnum* syncVideo, bool clear) {
    if (!duration)
        return;
    std::string text;
    if (!clear && syncVideo && syncVideo->GetValue() >= 0)
        if (qc::project::CProjectsManager* manager = qc::project::GetProjectsManager())
            if (auto* scene =
                    dynamic_cast<qc::project::CSceneSettings*>(manager->GetCurrentScene()))
                if (CObjectsContainer* container = scene->GetContainer())
                    if (CBaseObject* object = container->FindObjectByID(syncVideo->GetValue())) {
                        const IProject* project = scene->GetProject();
                        const qc::TimeCodeFormat format =
                            qc::MakeTimeCodeFormatForRate(project ? project->GetFrameRate() : 30.0);
                        text = qc::FormatTimeCode(format, object->GetDuration(), true);
                    }
    duration->SetKeyValue(0, text);
    duration->ShowKeyValue();
}
