// The audio object's stored section, copies, default name and the library choice of its source.

#include <algorithm>
#include <cmath>
#include <string>

#include "model/library/MediaObjectCommon.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceObject.h"
#include "model/library/StoredSource.h"
#include "objects/audio/AudioObject.h"
#include "platform/media/core/Sequence.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

constexpr double kTrimTolerance = 0.0001;
constexpr std::int32_t kAnyResourceType = -1;

double FiniteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

} // namespace

bool CAudioObject::IsKindOf(std::string_view className) const {
    return className == "CAudioObject" || CBaseObject::IsKindOf(className);
}

CBaseObject* CAudioObject::Clone(int flags) {
    auto* clone = new CAudioObject();
    clone->Copy(this, flags);
    return clone;
}

void CAudioObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CBaseObject::Copy(sourceEntity, flags);
    if (!sourceEntity || !sourceEntity->IsKindOf("CAudioObject"))
        return;
    auto* source = const_cast<CAudioObject*>(static_cast<const CAudioObject*>(sourceEntity));
    const MediaCopyParts parts = GetMediaCopyParts(flags, source == this);
    if (!parts.Settings)
        return;
    m_ReSynchAudio = source->m_ReSynchAudio;
    if (parts.Track)
        m_AudioTrack = source->m_AudioTrack;
    m_AudioVolume = source->m_AudioVolume;
    m_CuttedOffset = source->m_CuttedOffset;
    m_CuttedROffset = source->m_CuttedROffset;
    m_PlayingBackwards = source->m_PlayingBackwards;
    m_LoopMode = source->m_LoopMode;
    m_Reframing = source->m_Reframing;
    m_UseAudioStretchMode = source->m_UseAudioStretchMode;
    m_AudioStretchingMode = source->m_AudioStretchingMode;
    m_AudioStretchingAntialiasing = source->m_AudioStretchingAntialiasing;
    if (parts.Lists) {
        m_DeleteZones = source->m_DeleteZones;
        m_AllDeleteZones = source->m_AllDeleteZones;
        m_Markers = source->m_Markers;
    }
    if (!parts.Source)
        return;

    SetFileDesc(nullptr);
    HandOverSourceForUndo(*this, *source);
    SetResource(0, source->m_AudioResource);
    if (GetClassId() == kClassAudio)
        SetResource(1, source->m_MulticamResource);
}

void CAudioObject::ShareFileDesc(CFileDesc* fileDesc) {
    // The undo copy shares the opened source and builds no joiner of its own.
    m_FileDesc = FileDescRef(fileDesc);
    m_AudioReader.Close();
}

bool CAudioObject::Load(CStorageReader& storage, CLoadContext* context) {
    CBaseObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_AudioObject);
    if (section.IsPropertiesFailed())
        return true;
    section.ReadInt("ReSynchAudio", &m_ReSynchAudio);
    section.ReadDouble("AudioVolume", &m_AudioVolume);
    section.ReadInt("AudioTrack", &m_AudioTrack);
    if (m_FileDesc)
        m_FileDesc->SetAudioTrack(m_AudioTrack);
    section.ReadDoubleDef("CuttedOffset", &m_CuttedOffset, 0.0);
    section.ReadDoubleDef("CuttedROffset", &m_CuttedROffset, kNoTrimEnd);
    // Values a damaged file cannot make the reader or the joiner work with.
    m_AudioVolume = FiniteOr(m_AudioVolume, 0.0);
    m_CuttedOffset = FiniteOr(m_CuttedOffset, 0.0);
    m_CuttedROffset = FiniteOr(m_CuttedROffset, kNoTrimEnd);
    section.ReadInt("LoopMode", &m_LoopMode);
    section.ReadInt("PlayingBackwards", &m_PlayingBackwards);
    section.ReadInt("Reframing", &m_Reframing);
    section.ReadInt("UseAudioStretchMode", &m_UseAudioStretchMode);
    section.ReadInt("AudioStretchingMode", &m_AudioStretchingMode);
    section.ReadInt("AudioStretchingAntialiasing", &m_AudioStretchingAntialiasing);
    ReadDeleteZones(section, "DelZonesCount", "DeleteZoneStartTime-", "DeleteZoneDuration-",
                    m_DeleteZones);
    ReadDeleteZones(section, "AllDelZones", "AllDeleteZoneStartTime-", "AllDeleteZoneDuration-",
                    m_AllDeleteZones);

    LoadStoredResources(section, *this, context, 1);
    return true;
}

bool CAudioObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        auto section = writer.CreateProperties(FMTID_AudioObject);
        if (section.GetResult()) {
            section.WriteInt("ReSynchAudio", m_ReSynchAudio);
            section.WriteDouble("AudioVolume", m_AudioVolume);
            section.WriteInt("AudioTrack", m_AudioTrack);
            section.WriteDoubleTol("CuttedOffset", m_CuttedOffset, 0.0, kTrimTolerance);
            section.WriteDoubleTol("CuttedROffset", m_CuttedROffset, kNoTrimEnd, kTrimTolerance);
            section.WriteInt("LoopMode", m_LoopMode);
            section.WriteInt("PlayingBackwards", m_PlayingBackwards);
            section.WriteInt("Reframing", m_Reframing);
            section.WriteInt("UseAudioStretchMode", m_UseAudioStretchMode);
            section.WriteInt("AudioStretchingMode", m_AudioStretchingMode);
            section.WriteInt("AudioStretchingAntialiasing", m_AudioStretchingAntialiasing);
            WriteDeleteZones(section, "DelZonesCount", "DeleteZoneStartTime-",
                             "DeleteZoneDuration-", m_DeleteZones);
            WriteDeleteZones(section, "AllDelZones", "AllDeleteZoneStartTime-",
                             "AllDeleteZoneDuration-", m_AllDeleteZones);
            if (m_AudioResource && m_AudioResource->GetKind() != 1)
                section.WriteInt("PrefRes", m_AudioResource->GetKind());
            section.WriteInt("ObjectID", m_AudioResource ? m_AudioResource->GetObjectID() : -1);
            if (m_MulticamResource)
                section.WriteInt("MulticamID", m_MulticamResource->GetObjectID());
            sectionOk = section.GetResult();
        }
    }
    const bool baseOk = CBaseObject::Save(writer, context);
    return sectionOk && baseOk;
}

void CAudioObject::AssignDefaultName() {
    AssignMediaObjectName(*this, AudioResource(), "CAudioObject");
}

bool CAudioObject::ChangeSourceResource(int objectId) {
    const int current = m_AudioResource ? m_AudioResource->GetObjectID() : -1;
    if (objectId == current || objectId <= 0)
        return false;
    auto library = std::dynamic_pointer_cast<CResourceLibrary>(GetResourceLibrary());
    ResourceObjectRef found =
        library ? library->FindResourceByID(objectId, kAnyResourceType) : ResourceObjectRef();
    if (found) {
        SetResource(0, ResourceRef(found.Get()));
        ReOpenSourceFile(1);
        RetimeFromSource();
        InvalidateWaveforms(0);
    }
    return true;
}

void CAudioObject::RetimeFromSource() {
    const IProject* project = GetProject();
    const double fps = project ? project->GetFrameRate() : 0.0;
    const double t = m_SourceDuration / GetPlaybackSpeed() * fps + 1e-8;
    if (!(fps > 0) || !std::isfinite(t) || t < 0 || t > 2e12)
        return;
    // Thousandths of frames; a partial frame counts as a frame.
    const auto thousandths = std::int64_t(t);
    const auto frames = thousandths / 1000 + (thousandths % 1000 ? 1 : 0);
    SetDurationSimple(int(frames), true);
}
