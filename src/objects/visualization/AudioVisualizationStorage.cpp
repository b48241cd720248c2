// The visualisation's stored section, copies, default name and the library choice of its source.

#include <algorithm>
#include <cmath>

#include "model/library/MediaObjectCommon.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceObject.h"
#include "model/library/StoredSource.h"
#include "objects/visualization/AudioVisualizationBaseObject.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// Load and Save must pass the same kind, or the stored resource wouldn't be looked up the way it
// was written.
constexpr std::int32_t kAudioResourceKind = 1;

// The section's plain keys up to the trims, in the order they are written.
std::vector<qc::keyed::Field> LeadingFields(CAudioVisualizationBaseObject& o) {
    using qc::keyed::Field;
    // Each field points into the object, so the list must not outlive it. Load and Save share the
    // list: a key added here is both read and written, and a renamed key no longer finds its value
    // in existing projects.
    return {
        Field("ReSynchAudio", &o.m_ReSynchAudio),
        Field("AudioSource", &o.m_AudioSource),
        Field("AudioVolume", &o.m_AudioVolume),
        Field("AudioTrack", &o.m_AudioTrack),
        Field("ChildsCount", &o.m_SourceChildsCount),
        Field("LoopMode", &o.m_LoopMode),
        Field("StretchImage", &o.m_StretchImage),
        Field("FillBackground", &o.m_FillBackground),
        Field("BackgroundColor", &o.m_BackgroundColor),
        Field("Mode", &o.m_ResizeMode),
        Field("Reframing", &o.m_Reframing),
        Field("UseAudioStretchMode", &o.m_UseAudioStretchMode),
        Field("AudioStretchingMode", &o.m_AudioStretchingMode),
        Field("AudioStretchingAntialiasing", &o.m_AudioStretchingAntialiasing),
        Field("PlayingBackwards", &o.m_PlayingBackwards),
    };
}

std::vector<qc::keyed::Field> BorderFields(CAudioVisualizationBaseObject& o) {
    using qc::keyed::Field;
    return {
        Field("CuttedBordersLeft", &o.m_CuttedBorders[0], 0),
        Field("CuttedBordersTop", &o.m_CuttedBorders[1], 0),
        Field("CuttedBordersRight", &o.m_CuttedBorders[2], 0),
        Field("CuttedBordersBottom", &o.m_CuttedBorders[3], 0),
    };
}

} // namespace

// Knows its own name and leaves others to the base, so the name of a base class matches too. Copy
// relies on this before its cast.
bool CAudioVisualizationBaseObject::IsKindOf(std::string_view className) const {
    return className == "CAudioVisualizationBaseObject" || CDrawableObject::IsKindOf(className);
}

void CAudioVisualizationBaseObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CDrawableObject::Copy(sourceEntity, flags);
    if (!sourceEntity || !sourceEntity->IsKindOf("CAudioVisualizationBaseObject"))
        return;
    auto* source = const_cast<CAudioVisualizationBaseObject*>(
        static_cast<const CAudioVisualizationBaseObject*>(sourceEntity));
    // The picture settings are copied whatever the flags say. The sound settings and the open
    // source depend on the parts worked out below.
    m_FillBackground = source->m_FillBackground;
    m_BackgroundColor = source->m_BackgroundColor;
    m_ResizeMode = source->m_ResizeMode;
    m_WaveformMode = source->m_WaveformMode;
    const MediaCopyParts parts = GetMediaCopyParts(flags, source == this);
    if (parts.Settings) {
        CopyAudioSettings(*source, parts);
        m_SourceChildsCount = source->m_SourceChildsCount;
        m_StretchImage = source->m_StretchImage;
        std::copy_n(source->m_CuttedBorders, 4, m_CuttedBorders);
        // The trims and speed may differ after the copy, so a remembered source time no longer
        // holds.
        m_LastSourceTimeValid = false;
        m_AudioSource = source->m_AudioSource;
        m_SourceObjectID = source->m_SourceObjectID;
    }
    if (parts.Source) {
        // The object's own descriptor is let go first, before the source's is handed over.
        SetFileDesc(nullptr);
        HandOverSourceForUndo(*this, *source);
    }
    if (source != this)
        SetResource(0, source->m_AudioResource);
}

bool CAudioVisualizationBaseObject::Load(CStorageReader& storage, CLoadContext* context) {
    CDrawableObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_AudioVisualization);
    // A missing section is no failure: the object keeps the values it has and loading goes on.
    if (section.IsPropertiesFailed())
        return true;
    qc::keyed::LoadFields(section, LeadingFields(*this));
    std::int32_t alwaysShowLast = 0;
    // -1 stands for a missing key. When the key is there it overrides the LoopMode read just
    // before: 1 gives mode 2 and 0 gives mode 1. The order of these reads therefore matters.
    if (section.ReadIntDef("AlwaysShowLastFrame", &alwaysShowLast, -1), alwaysShowLast != -1)
        m_LoopMode = alwaysShowLast ? 2 : 1;
    qc::keyed::LoadFields(section, TrimFields(&m_CuttedOffset, &m_CuttedROffset));
    qc::keyed::LoadFields(section, BorderFields(*this));
    FinishStoredSettings(section);
    LoadStoredResources(section, *this, context, kAudioResourceKind);
    // The current id is the default, so a section without this key leaves it unchanged.
    section.ReadIntDef("SourceObjectID", &m_SourceObjectID, m_SourceObjectID);
    return true;
}

bool CAudioVisualizationBaseObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        // The inner block ends the section's lifetime before the base class writes its own part.
        // The base is saved even if this section failed, but the result is true only when both
        // succeeded.
        auto section = writer.CreateProperties(FMTID_AudioVisualization);
        if (section.GetResult()) {
            qc::keyed::SaveFields(section, LeadingFields(*this));
            qc::keyed::SaveFields(section, TrimFields(&m_CuttedOffset, &m_CuttedROffset));
            qc::keyed::SaveFields(section, BorderFields(*this));
            WriteStoredZones(section);
            SaveStoredResources(section, *this, m_AudioResource.Get(), nullptr, kAudioResourceKind);
            section.WriteInt("SourceObjectID", m_SourceObjectID);
            sectionOk = section.GetResult();
        }
    }
    const bool baseOk = CDrawableObject::Save(writer, context);
    return sectionOk && baseOk;
}

void CAudioVisualizationBaseObject::AssignDefaultName() {
    AssignMediaObjectName(*this, AudioResource(), GetRuntimeClassName());
}

void CAudioVisualizationBaseObject::TakeOverEditedZones() {
    // The zones must be taken over first, so that the listener and the rebuilt file joiner work
    // from the edited ones. The wizard calls this through its takeOverZones callback.
    TakeZonesFromDestination();
    if (IEditedZonesListener* listener = GetEditedZonesListener())
        listener->OnEditedZonesTaken(this);
    ReCreateFileJoiner();
}
