// The list of video objects a telemetry object can follow, and its stored id after loading.
#include "model/objectbase/SyncVideoList.h"

#include "base/langstrings/LanguageManager.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterText.h"
#include "platform/win/Text.h"

namespace {

constexpr int kVideoClassId = 33;

SyncDurationUpdater g_DurationUpdater = nullptr;

void SetDurationText(CParameterText* duration, const std::string& text) {
    if (!duration)
        return;
    duration->SetKeyValue(0, text);
    duration->ShowKeyValue();
}

} // namespace

void SetSyncDurationUpdater(SyncDurationUpdater updater) {
    g_DurationUpdater = updater;
}

void UpdateSyncDuration(CParameterText* duration, CParameterEnum* syncVideo, bool clear) {
    if (clear || !g_DurationUpdater)
        SetDurationText(duration, {});
    else
        g_DurationUpdater(duration, syncVideo, false);
}

void CDrawableObject::FillSyncVideoList(CParameterEnum* syncVideo, CParameterEnum* videosFrom,
                                        CParameterText* videoDuration, bool noneInsteadOfAuto) {
    if (!syncVideo)
        return;
    // 1. The value, then an empty list.
    std::int32_t value = syncVideo->GetValue();
    syncVideo->ClearItems();
    syncVideo->ClearItemConstraints();
    // 2. Without a library or a level there is nothing to list.
    const std::shared_ptr<IResourceLibrary> library = GetResourceLibrary();
    CLayersCollection* level = GetOwnerList();
    if (!library || !level) {
        UpdateSyncDuration(videoDuration, syncVideo, true);
        return;
    }
    // 4. The first item.
    if (noneInsteadOfAuto) {
        const std::string none =
            qc::base::CLanguageManager::Instance().GetStringById(20329, "None");
        syncVideo->AddItem(none.substr(0, none.find('\n')), -1);
    } else
        syncVideo->AddItem(qc::base::CLanguageManager::Instance().GetStringByKey(
                               "TelemetryControl.SyncAuto", "Auto"),
                           -1);
    // 5. The candidates: this level, then the parent's level or the children.
    std::vector<CBaseObject*> candidates;
    CollectEntitiesOfClass(*level, &candidates, kVideoClassId);
    if (videosFrom) {
        const std::int32_t from = videosFrom->GetValue();
        if (from == 0) {
            if (CBaseObject* parent = GetParentObject())
                if (CLayersCollection* parentLevel = parent->GetOwnerList())
                    CollectEntitiesOfClass(*parentLevel, &candidates, kVideoClassId);
        } else if (from == 1) {
            CollectEntitiesOfClass(GetChildren(), &candidates, kVideoClassId);
        }
    }
    // 3, 6. Those that play a camera video of the library.
    for (CBaseObject* candidate : candidates) {
        const ResourceRef resource = candidate->GetResource(0);
        if (!resource || !resource->CarriesCameraTelemetry() || resource->GetKind() != 2 ||
            !library->FindOwnResource(resource.Get()))
            continue;
        syncVideo->AddItem(candidate->GetTypeAndName(), candidate->GetObjectId());
    }
    // 7. A value no item has falls back to the first item.
    if (!syncVideo->HasItemValue(value))
        value = syncVideo->GetItemValue(0);
    // 8. The grid item and the duration.
    syncVideo->FillGridItem();
    syncVideo->SetKeyValue(0, value);
    SetParamItemEnumValue(syncVideo, value);
    UpdateSyncDuration(videoDuration, syncVideo, value == -1);
}

void CBaseObject::RemapSyncVideoId(CParameterEnum* syncVideo) {
    if (!syncVideo)
        return;
    const std::int32_t stored = syncVideo->GetValue();
    CLayersCollection* level = GetOwnerList();
    if (stored == -1 || !level)
        return;
    for (const auto& object : level->GetObjects())
        if (object && object->GetLoadedId() == stored && object->GetObjectId() != stored) {
            syncVideo->SetKeyValue(0, object->GetObjectId());
            return;
        }
}
