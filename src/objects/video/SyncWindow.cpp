/*
 * Relates an object to a video object of the same scene. One function computes which stretch of
 * the source and of the scene the video covers, one shows the video's length as a time code, and
 * one moves an object onto the video's span. Time line positions are frames; the computed window
 * is in milliseconds, converted with the project's frame rate. The functions keep no state between
 * calls and look the video up by its id each time.
 */
#include "objects/video/SyncWindow.h"

#include <cmath>

#include "base/timecode/TimeCode.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/EntityCasts.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectGrid.h"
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
    // Written as a negated comparison so that a rate that is not a number is refused along with
    // zero and negative ones.
    if (!video || !(rate > 0))
        return std::nullopt;
    const double speed = video->GetPlaybackSpeed();
    const double frames = double(video->GetDuration());
    // Source time covered by the object: 100 frames at 25 per second and speed 2 use 8000 ms of
    // the source.
    const double span = frames * 1000.0 / rate * speed;
    SyncWindow w;
    w.sourceStart = video->GetCuttedOffset();
    w.sourceEnd = w.sourceStart + span;
    w.sceneStart = double(video->GetGlobalTimeSpan().first) * 1000.0 / rate + shiftMs;
    w.sceneEnd = w.sceneStart + span;
    // What the object covers of its source against the whole source (delete zones kept), both in
    // milliseconds, within one source frame.
    const double source = video->GetSourceDuration(false);
    // A length that is not finite counts as different. At 25 frames per second and speed 2 the
    // limit is 80 ms, and a difference of exactly that much already counts.
    w.lengthDiffers = !std::isfinite(span) || !std::isfinite(source) ||
                      std::fabs(span - source) >= 1000.0 / rate * speed;
    return w;
}

void UpdateSyncVideoDuration(CParameterText* duration, CParameterEnum* syncVideo, bool clear) {
    if (!duration)
        return;
    // Stays empty when a step below fails, so the text of an earlier choice is cleared.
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

// Finds the video, works out its span, checks the object's layer for free room and only then moves
// the object. Each refusal comes before the move, so a false result leaves the object as it was. A
// negative id means the video under the current time.
bool PlaceOnSyncVideo(CBaseObject& object, int videoId) {
    constexpr unsigned kInfoFlags = 769;
    IObjectsContainer* container = object.GetContainer();
    if (!container)
        return false;
    IObjectGridServices& services = GetObjectGridServices();
    CBaseObject* video = nullptr;
    if (videoId < 0) {
        CLayersCollection* list = object.GetOwnerList();
        const int now = container->GetCurrentTime();
        int best = -1;
        if (list) {
            const auto& layers = list->GetLayers();
            for (CBaseObject* o : list->GetObjects()) {
                // The end is not part of the span: a video at 100 lasting 50 frames is found at
                // time 149 but not at 150.
                if (!o || !o->IsClassId(kClassVideo) || o->GetStartTime() > now ||
                    now >= o->GetStartTime() + o->GetDuration())
                    continue;
                const CLayerObject* layer = container->GetLayerOfObject(o);
                int index = -1;
                for (std::size_t i = 0; i < layers.size(); ++i)
                    if (layers[i] == layer)
                        index = int(i);
                // Of several videos the one with the highest layer index wins. The first is taken
                // even if its layer was not found and its index is -1.
                if (!video || index > best) {
                    video = o;
                    best = index;
                }
            }
        }
    } else {
        video = container->FindObjectByID(videoId);
        if (video && !video->IsClassId(kClassVideo))
            video = nullptr;
    }
    if (!video) {
        services.MessageBoxKey("Messages.TelemetryControlNoObj", kInfoFlags, {});
        return false;
    }
    std::int64_t s = video->GetStartTime();
    if (video->GetOwnerList() != object.GetOwnerList() && object.GetParentObject()) {
        // In another list the video's start is counted from the parent's start: a video at 100 and
        // a parent at 40 give 60. A video that begins before the parent would need a negative
        // start and is refused.
        s -= object.GetParentObject()->GetStartTime();
        if (s < 0) {
            services.MessageBoxKey("Messages.TelemetryControlNoOverlap", kInfoFlags, {});
            return false;
        }
    }
    const std::int64_t e = s + video->GetDuration();
    std::string taken;
    if (CLayerObject* layer = container->GetLayerOfObject(&object))
        for (CBaseObject* other : layer->ResolveObjects()) {
            if (!other || other == &object)
                continue;
            const std::int64_t a = other->GetStartTime(), b = a + other->GetDuration();
            // Spans that only touch do not collide, so [100, 150) fits next to [150, 200).
            if (a < e && s < b)
                taken += (taken.empty() ? "" : ", ") + other->GetTypeAndName();
        }
    if (!taken.empty()) {
        services.MessageBoxKey("Messages.TelemetryControlNoPlace", kInfoFlags, taken);
        return false;
    }
    object.SetStartAndDuration(int(s), video->GetDuration());
    services.RefreshTrackBlock(&object);
    services.UpdateSceneDuration(false);
    object.InvalidateCache();
    return true;
}
