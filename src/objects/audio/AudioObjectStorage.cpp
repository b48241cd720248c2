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

// Passed to both the loading and the saving of the resources; the two must agree.
constexpr std::int32_t kAudioResourceKind = 1;

// The stored section's plain keys, in the order they are written.
std::vector<qc::keyed::Field> StoredFields(CAudioObject& o) {
    using qc::keyed::Field;
    // One list serves both Load and Save, so a key added here is handled in both directions. The
    // fields point into the object, so the list must not outlive it.
    std::vector<Field> fields{
        Field("ReSynchAudio", &o.m_ReSynchAudio),
        Field("AudioVolume", &o.m_AudioVolume),
        Field("AudioTrack", &o.m_AudioTrack),
    };
    for (Field& trim : TrimFields(&o.m_CuttedOffset, &o.m_CuttedROffset))
        fields.push_back(std::move(trim));
    fields.push_back(Field("LoopMode", &o.m_LoopMode));
    fields.push_back(Field("PlayingBackwards", &o.m_PlayingBackwards));
    fields.push_back(Field("Reframing", &o.m_Reframing));
    fields.push_back(Field("UseAudioStretchMode", &o.m_UseAudioStretchMode));
    fields.push_back(Field("AudioStretchingMode", &o.m_AudioStretchingMode));
    fields.push_back(Field("AudioStretchingAntialiasing", &o.m_AudioStretchingAntialiasing));
    return fields;
}

} // namespace

bool CAudioObject::IsKindOf(std::string_view className) const {
    return className == "CAudioObject" || CBaseObject::IsKindOf(className);
}

// The clone is created with new and no pointer to it is kept here, so it belongs to the caller.
CBaseObject* CAudioObject::Clone(int flags) {
    auto* clone = new CAudioObject();
    clone->Copy(this, flags);
    return clone;
}

void CAudioObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CBaseObject::Copy(sourceEntity, flags);
    if (!sourceEntity || !sourceEntity->IsKindOf("CAudioObject"))
        return;
    // The IsKindOf test above makes the downcast valid. Constness is removed because the source is
    // passed on as a mutable reference.
    auto* source = const_cast<CAudioObject*>(static_cast<const CAudioObject*>(sourceEntity));
    const MediaCopyParts parts = GetMediaCopyParts(flags, source == this);
    if (!parts.Settings)
        return;
    CopyAudioSettings(*source, parts);
    if (!parts.Source)
        return;

    // The object lets go of its own descriptor before the source's is handed over, and the
    // resources are set after that.
    SetFileDesc(nullptr);
    HandOverSourceForUndo(*this, *source);
    SetResource(0, source->m_AudioResource);
    // Only an object whose class id is exactly the audio class takes the multicam clip; another
    // class that passes the IsKindOf test does not.
    if (GetClassId() == kClassAudio)
        SetResource(1, source->m_MulticamResource);
}

bool CAudioObject::Load(CStorageReader& storage, CLoadContext* context) {
    CBaseObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_AudioObject);
    // If the section cannot be opened, the settings keep their present values and loading still
    // counts as successful.
    if (section.IsPropertiesFailed())
        return true;
    qc::keyed::LoadFields(section, StoredFields(*this));
    FinishStoredSettings(section);

    LoadStoredResources(section, *this, context, kAudioResourceKind);
    return true;
}

bool CAudioObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        // The inner block closes the section before the base class writes its own. The result is
        // read after the last write, so a failure along the way is noticed.
        auto section = writer.CreateProperties(FMTID_AudioObject);
        if (section.GetResult()) {
            qc::keyed::SaveFields(section, StoredFields(*this));
            WriteStoredZones(section);
            SaveStoredResources(section, *this, m_AudioResource.Get(), m_MulticamResource.Get(),
                                kAudioResourceKind);
            sectionOk = section.GetResult();
        }
    }
    // Runs even if the section failed; Save reports success only when both parts succeed.
    const bool baseOk = CBaseObject::Save(writer, context);
    return sectionOk && baseOk;
}

void CAudioObject::AssignDefaultName() {
    AssignMediaObjectName(*this, AudioResource(), "CAudioObject");
}

void CAudioObject::RetimeFromSource() {
    const IProject* project = GetProject();
    const double fps = project ? project->GetFrameRate() : 0.0;
    // Milliseconds times frames per second gives thousandths of a frame. The 1e-8 stops a product
    // just under a whole number from being truncated one too low: 24000.99999999999 would
    // otherwise give 24 frames, not 25.
    const double t = m_SourceDuration / GetPlaybackSpeed() * fps + 1e-8;
    // Leaves the duration alone without a project or a usable frame rate, or when a zero speed
    // makes t infinite or NaN. The upper limit of 2e12 thousandths is 2e9 frames, which still fits
    // the int cast below.
    if (!(fps > 0) || !std::isfinite(t) || t < 0 || t > 2e12)
        return;
    // Thousandths of frames; a partial frame counts as a frame.
    const auto thousandths = std::int64_t(t);
    // For 1001 ms at playback speed 1 and 25 fps, t is 25025: 25 whole frames plus a remainder, so
    // 26. For 1000 ms it is 25000, exactly 25.
    const auto frames = thousandths / 1000 + (thousandths % 1000 ? 1 : 0);
    SetDurationSimple(int(frames), true);
}
