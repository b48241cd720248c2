/*
 * Implements an audio object that takes its sound from an audio or video resource, optionally
 * linked to a multicam clip. SetResource accepts or refuses these two resources and, once both are
 * present, swaps the audio resource for the clip's matching camera. The opened file description is
 * attached separately; a change of file, audio track or edited zones can rebuild the file joiner.
 * While no file description is attached, the source duration is taken from the resource.
 */
#include "objects/audio/AudioObject.h"

#include <cmath>
#include <numeric>

#include "formats/multicam/MulticamCameras.h"
#include "formats/multicam/ResourceMulticam.h"
#include "model/library/MediaObjectCommon.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/audio/ObjectWaveform.h"

const FMTID FMTID_AudioObject{
    0x557D3B48, 0x8020, 0x4F58, {0xAA, 0x5A, 0x85, 0x1C, 0x0B, 0xAA, 0x0D, 0x64}};

namespace {

// A speed of 1.000005 still counts as normal speed.
constexpr double kSpeedTolerance = 1e-5;
constexpr std::uint32_t kAnalysisReleaseMask = 0x10007;
constexpr std::int32_t kMulticamKind = 6;

} // namespace

const ObjectClass CAudioObject::kClass{.id = kClassAudio,
                                       .setFlags = 0,
                                       .clearFlags = kObjCanvas | kObjGroupable,
                                       .name = "CAudioObject",
                                       .kind = {.flags = 0x1,
                                                .nameString = 26259,
                                                .name = "Audio",
                                                .icon = 24,
                                                .twoColors = true,
                                                .color1 = 0xC0ABD8,
                                                .color2 = 0xC0ABD8,
                                                .order = 17}};

CAudioObject::CAudioObject() : CMediaAudioSource(*this, 1) {
    InitClass(kClass);
    SetMinimumSize(SIZE{2, 2});
}

// Calls made from a destructor run this class's versions, even where a derived class overrides
// them.
CAudioObject::~CAudioObject() {
    SetResource(0, nullptr);
    SetFileDesc(nullptr);
}

bool CAudioObject::HasPlayableAudio() const {
    if (!m_FileDesc)
        return false;
    // A changed speed is playable only with a stretch mode other than 0.
    if (std::abs(GetPlaybackSpeed() - 1.0) > kSpeedTolerance && m_UseAudioStretchMode == 0)
        return false;
    // The negated comparison also refuses a NaN duration.
    if (!(m_SourceDuration >= 1e-6))
        return false;
    // With two streams, tracks 0 and 1 pass; a negative track means nothing is played.
    return m_AudioTrack >= 0 && m_AudioTrack < m_FileDesc->m_nAudioStreams;
}

// The zones are taken first so that the rebuilt joiner sees them, and the listener is told last,
// when both are up to date.
void CAudioObject::TakeOverEditedZones() {
    TakeZonesFromDestination();
    ReCreateFileJoiner();
    // The timeline's zone marks of the object follow.
    if (IEditedZonesListener* listener = GetEditedZonesListener())
        listener->OnEditedZonesTaken(this);
}

// ---- source and joiner -----------------------------------------------------------------------

void CAudioObject::SetFileDesc(CFileDesc* fileDesc) {
    // The joiner is rebuilt only when the attach reports true. A null description is a valid
    // argument and detaches the file, as the destructor does.
    if (AttachFileDesc(fileDesc, true))
        ReCreateFileJoiner();
}

void CAudioObject::SetAudioTrack(int track, bool rebuild, bool tellClip, bool force) {
    const int tracks = m_FileDesc ? m_FileDesc->m_nAudioStreams : 0;
    // With two streams, track 2 is ignored and the old track kept, unless `force` is set. Without
    // a file the count is 0, so `force` is the way to store track 0 or higher in advance.
    if (force || track < tracks)
        m_AudioTrack = track;
    // Passes the stored track, not the argument, so a refused track leaves the file on the one the
    // object kept.
    if (m_FileDesc)
        m_FileDesc->SetAudioTrack(m_AudioTrack);
    if (rebuild) {
        ReCreateFileJoiner();
        InvalidateWaveforms(0);
    }
    // The clip keeps each camera's audio track for the audio objects made from it later.
    if (tellClip)
        if (auto* clip = dynamic_cast<qc::formats::CResourceMulticam*>(m_MulticamResource.Get()))
            clip->SetCameraAudioTrack(AudioResource(), m_AudioTrack, 1);
}

// The reader is fetched after the reopening, so a caller should use the returned pointer in place
// of one it got earlier.
IAudioReader* CAudioObject::ReOpenSourceFile(std::uint8_t flags) {
    ReOpenResourceFile(flags);
    return GetAudioReader();
}

// The release request goes out before the base class starts reloading.
void CAudioObject::ReloadChangedResources(int flags) {
    SendSourceReleaseRequest();
    CBaseObject::ReloadChangedResources(flags);
}

// The track is stored directly, without the rebuild that SetAudioTrack can do; it must be set
// before SetFileDesc, whose rebuild then uses track 0.
void CAudioObject::PrepareAudioAnalysisCopy(CFileDesc* fileDesc) {
    m_AudioVolume = 0.0;
    m_AudioTrack = 0;
    SetFileDesc(fileDesc);
    if (fileDesc)
        fileDesc->SendReleaseRequest(-2, kAnalysisReleaseMask);
}

void CAudioObject::ResetWaveformState() {
    CBaseObject::ResetWaveformState();
    FreeSourceResources(m_FileDesc.Get());
}

// ---- canvas and resources --------------------------------------------------------------------

void CAudioObject::SetRect(double left, double top, double right, double bottom) {
    // While notifications are on, the object can be moved but not resized: with a fixed width of
    // 100, left 10 and right 150 become 10 and 110. With them off, the rectangle passes through
    // unchanged.
    if (GetNotifications()) {
        if (right - left != m_FixedWidth)
            right = left + m_FixedWidth;
        if (bottom - top != m_FixedHeight)
            bottom = top + m_FixedHeight;
    }
    CBaseObject::SetRect(left, top, right, bottom);
}

// Slot 0 is the audio resource. Slot 1, the multicam clip, is counted only for the class
// kClassAudio itself, and GetResource uses the same test.
int CAudioObject::GetResourceCount() const {
    return CBaseObject::GetResourceCount() + 1 + (GetClassId() == kClassAudio ? 1 : 0);
}

ResourceRef CAudioObject::GetResource(int index) const {
    if (index == 0)
        return m_AudioResource;
    if (index == 1 && GetClassId() == kClassAudio)
        return m_MulticamResource;
    return CBaseObject::GetResource(index);
}

// Clearing slot 0 or 1 with null succeeds. A resource of the wrong kind returns false and also
// empties the slot, so the previous resource is not kept.
bool CAudioObject::SetResource(int index, const ResourceRef& resource) {
    if (index >= 2)
        return CBaseObject::SetResource(index, resource);
    if (index == 1) {
        m_MulticamResource = resource && resource->GetKind() == kMulticamKind ? resource : nullptr;
        if (!resource)
            return true;
        SyncCameraResource();
        return bool(m_MulticamResource);
    }
    if (!resource) {
        m_AudioResource = nullptr;
        return true;
    }
    const int kind = resource->GetKind();
    const auto* media = dynamic_cast<const CMediaResource*>(resource.Get());
    // A video is accepted only when it is a media resource with at least one source audio channel.
    if ((kind != IResource::kAudio && kind != IResource::kVideo) ||
        (kind == IResource::kVideo && (!media || media->GetSrcAudioChannels() == 0))) {
        m_AudioResource = nullptr;
        return false;
    }
    m_AudioResource = resource;
    SyncCameraResource();
    // With a file attached, the duration already set is left alone.
    if (!m_FileDesc)
        m_SourceDuration = GetSourceDuration(false);
    return true;
}

// Called after either slot is set, so the clip and the audio resource may arrive in any order.
// Without a matching camera the audio resource stays as it is.
void CAudioObject::SyncCameraResource() {
    // The camera of the clip that matches the audio resource takes its place, with the camera's
    // offset in front and the rest of the clip behind.
    if (!m_MulticamResource || !m_AudioResource)
        return;
    ResourceRef camera = qc::formats::FindCameraOfClip(m_MulticamResource, m_AudioResource);
    if (!camera)
        return;
    m_AudioResource = camera;
    // The camera now stands in for the resource, so a duration taken from the earlier one has to
    // be computed again.
    if (!m_FileDesc)
        m_SourceDuration = GetSourceDuration(false);
}

// Has to run before the factory is asked for an audio object.
void RegisterAudioObjectClass() {
    CObjectFactory::Instance().Register<CAudioObject>();
    qc::audio::InstallObjectWaveforms();
}
