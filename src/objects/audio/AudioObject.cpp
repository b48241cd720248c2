#include "objects/audio/AudioObject.h"

#include <cmath>
#include <numeric>

#include "formats/multicam/MulticamCameras.h"
#include "formats/multicam/ResourceMulticam.h"
#include "model/filedesc/MediaSourceHelpers.h"
#include "model/library/MediaObjectCommon.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/audio/ObjectWaveform.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"

const FMTID FMTID_AudioObject{
    0x557D3B48, 0x8020, 0x4F58, {0xAA, 0x5A, 0x85, 0x1C, 0x0B, 0xAA, 0x0D, 0x64}};

namespace {

constexpr double kSpeedTolerance = 1e-5;
// Offsets of a camera in a multicam clip above this cut the source.
constexpr double kClipOffsetTolerance = 0.01;
constexpr std::uint32_t kOpenFlags = 0x10000;
constexpr std::uint32_t kReleaseMask = 0x10117;
constexpr std::uint32_t kAnalysisReleaseMask = 0x10007;
constexpr std::int32_t kMulticamKind = 6;

double FiniteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

} // namespace

CAudioObject::CAudioObject() {
    InitClass(kClassAudio, 0, kObjCanvas | kObjGroupable);
    SetMinimumSize(SIZE{2, 2});
    m_AudioReader.SetOwner(this);
}

CAudioObject::~CAudioObject() {
    SetResource(0, nullptr);
    SetFileDesc(nullptr);
}

CResourceObject* CAudioObject::AudioResource() const {
    return dynamic_cast<CResourceObject*>(m_AudioResource.Get());
}

double CAudioObject::ResourceSyncOffset() const {
    const CResourceObject* resource = AudioResource();
    return resource ? resource->GetSyncOffset() : 0.0;
}

double CAudioObject::ResourceTailOffset() const {
    const CResourceObject* resource = AudioResource();
    return resource ? resource->GetTailOffset() : 0.0;
}

// ---- time rules ------------------------------------------------------------------------------

double CAudioObject::GetPlaybackSpeed() const {
    if (m_LoopMode == 4 && m_SourceDuration > 1e-5) {
        const IProject* project = GetProject();
        const double fps = project ? project->GetFrameRate() : 0.0;
        const double objectMs = fps > 0 ? GetDuration() * 1000.0 / fps : 0.0;
        if (objectMs > 0)
            return m_SourceDuration / objectMs;
    }
    // The grid's range: values from a file outside it cannot stop or flood the time mapping.
    return std::clamp(m_Reframing, 1, 20000) / 100.0;
}

bool CAudioObject::HasPlayableAudio() const {
    if (!m_FileDesc)
        return false;
    if (std::abs(GetPlaybackSpeed() - 1.0) > kSpeedTolerance && m_UseAudioStretchMode == 0)
        return false;
    if (!(m_SourceDuration >= 1e-6))
        return false;
    return m_AudioTrack >= 0 && m_AudioTrack < m_FileDesc->m_nAudioStreams;
}

double CAudioObject::GetSourceDuration(bool lessZones) const {
    const CResourceObject* resource = AudioResource();
    double duration = resource ? resource->GetDuration() : 0.0;
    if (lessZones)
        for (const TDeleteZone& zone : m_DeleteZones)
            duration -= zone.Length;
    return duration;
}

double CAudioObject::GetEndOffset() const {
    return m_CuttedROffset < kNoEndTrimLimit ? m_CuttedROffset : GetSourceDuration(true);
}

bool CAudioObject::IsSourceCut() const {
    return !m_DeleteZones.empty() || m_CuttedOffset > 1e-4 || m_CuttedROffset < kNoEndTrimLimit ||
           ResourceSyncOffset() > kClipOffsetTolerance ||
           ResourceTailOffset() > kClipOffsetTolerance;
}

void CAudioObject::CopyTrimsAndOffsetsToDestination() {
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (!dst)
        return;
    dst->SetTrims(m_CuttedOffset, m_CuttedROffset);
    dst->SetLeads(ResourceSyncOffset(), ResourceTailOffset());
}

void CAudioObject::SetCuttedOffsets(std::optional<double> start, std::optional<double> end) {
    // NaN never equals: a NaN given is a change (and is stored as no trim).
    const bool sameStart = !start || *start == m_CuttedOffset;
    const bool sameEnd = !end || *end == m_CuttedROffset;
    if (sameStart && sameEnd)
        return;
    if (start)
        m_CuttedOffset = FiniteOr(*start, 0.0);
    if (end)
        m_CuttedROffset = FiniteOr(*end, kNoTrimEnd);
    if (!m_FileDesc)
        return;
    CDstFileDesc* dst = m_FileDesc->m_pDstFileDesc.get();
    if (m_JoinDocument && dst) {
        media::Ref<media::Object> join = m_JoinDocument;
        CopyTrimsAndOffsetsToDestination();
        dst->ApplyOutputSettings(0, false, true, true, join.Get(), -1);
        if (media::IMediaSource* joined = dst->GetJoinerSource())
            joined->GetAudioDuration(-1, &m_SourceDuration);
        m_AudioReader.ReplaceSource(nullptr);
        ReplaceReaderSource();
        InvalidateWaveforms(1);
        return;
    }
    ReCreateFileJoiner();
}

void CAudioObject::TakeOverEditedZones() {
    m_Markers.clear();
    m_DeleteZones.clear();
    m_AllDeleteZones.clear();
    if (m_FileDesc && m_FileDesc->m_pDstFileDesc) {
        CDstFileDesc& dst = *m_FileDesc->m_pDstFileDesc;
        m_Markers = dst.GetOutputMarkers();
        m_DeleteZones = dst.GetAppliedZones();
        m_AllDeleteZones = dst.GetCutAreas();
        dst.ClearMarkers();
    }
    ReCreateFileJoiner();
    // The timeline's zone marks of the object follow.
    if (IEditedZonesListener* listener = GetEditedZonesListener())
        listener->OnEditedZonesTaken(this);
}

// ---- source and joiner -----------------------------------------------------------------------

void CAudioObject::ReplaceReaderSource() {
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (IsSourceCut() && dst && dst->GetJoinerSource()) {
        m_AudioReader.ReplaceSource(dst->GetJoinerSource());
        return;
    }
    auto own = m_FileDesc ? media::Query<media::IMediaSource>(m_FileDesc->m_pMediaFile)
                          : media::Ref<media::IMediaSource>();
    m_AudioReader.ReplaceSource(own.Get());
}

void CAudioObject::ReCreateFileJoiner() {
    if (!m_FileDesc)
        return;
    FileDescRef fileDesc = m_FileDesc;
    ClearOutputProfile(*fileDesc);
    CDstFileDesc* dst = fileDesc->m_pDstFileDesc.get();
    if (dst)
        dst->SetZones(m_DeleteZones, m_AllDeleteZones);
    CopyTrimsAndOffsetsToDestination();
    m_AudioReader.ReplaceSource(nullptr);

    media::Ref<media::IPropertyBag> document = CreateMediaDocument(__PRETTY_FUNCTION__);
    fileDesc->SetAudioTrack(m_AudioTrack);
    if (m_AudioTrack != -1 && fileDesc->m_pMediaFile) {
        fileDesc->m_pMediaFile->SelectAudioStream(m_AudioTrack);
        media::Ref<media::Object> info;
        fileDesc->m_pMediaFile->GetAudioFormat(-1, info);
        if (info && document)
            AddAudioStreamInfo(*document, info.Get());
    }
    if (document)
        m_JoinDocument = media::Ref<media::Object>(static_cast<media::Object*>(document.Get()));

    if (dst) {
        const IObjectsContainer* container = GetContainer();
        const bool shownNow =
            IsShownAtCursor() && (!container || container->GetContainerMode() != 0);
        dst->ApplyOutputSettings(shownNow ? 1 : 0, false, true, true, m_JoinDocument.Get(), -1);
        if (media::IMediaSource* joined = dst->GetJoinerSource())
            joined->GetAudioDuration(-1, &m_SourceDuration);
    }
    ReplaceReaderSource();
    m_WaveformCache.Dirty.store(1);
}

void CAudioObject::SetFileDesc(CFileDesc* fileDesc) {
    FileDescRef hold(fileDesc);
    m_FileDesc = hold;
    m_AudioReader.ReplaceSource(nullptr);
    m_JoinDocument.Reset();
    if (!fileDesc)
        return;
    const std::int32_t tracks = fileDesc->m_nAudioStreams;
    if (tracks <= 0)
        m_AudioTrack = -1;
    else if (m_AudioTrack >= tracks || m_AudioTrack < -1)
        m_AudioTrack = 0;
    ClearOutputProfile(*fileDesc);
    fileDesc->SetAudioTrack(m_AudioTrack);
    if (m_AudioTrack != -1 && fileDesc->m_pMediaFile)
        fileDesc->m_pMediaFile->SelectAudioStream(m_AudioTrack);
    ReCreateFileJoiner();
}

void CAudioObject::SetAudioTrack(int track, bool rebuild, bool tellClip, bool force) {
    const int tracks = m_FileDesc ? m_FileDesc->m_nAudioStreams : 0;
    if (force || track < tracks)
        m_AudioTrack = track;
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

IAudioReader* CAudioObject::ReOpenSourceFile(std::uint8_t flags) {
    CResourceObject* resource = AudioResource();
    if (!resource || (!(flags & 1) && !m_FileDesc))
        return GetAudioReader();
    media::Ref<media::IPropertyBag> document = CreateMediaDocument(__PRETTY_FUNCTION__);
    if (document) {
        document->PutInt("Operation", 0, 1);
        document->PutInt("OperationMode", 0, 1);
        document->PutString("FileName", 0, resource->m_strCachedFile);
        document->PutBool("OnlyAudioOpen", 0, true);
        document->PutBool("UseAudioResync", 0, m_ReSynchAudio != 0);
        document->PutBool("ForceUseDisplayMatrix", 0, false);
    }
    FileDescRef fileDesc;
    if (flags & 1) {
        // Without a profile manager: the descriptor is the only source of its own joiner.
        CFileDesc* raw = nullptr;
        CreateFileDesc(&raw, nullptr);
        fileDesc = FileDescRef::Adopt(raw);
    } else {
        fileDesc = m_FileDesc;
        ClearOutputProfile(*fileDesc);
    }
    if (!fileDesc)
        return GetAudioReader();
    fileDesc->OpenFile(document.Get(), resource->m_strCachedFile, resource->m_strMD5, kOpenFlags);
    if (fileDesc->m_bOpened && (flags & 1))
        SetFileDesc(fileDesc.Get());
    fileDesc->SendReleaseRequest(-2, kReleaseMask);
    return GetAudioReader();
}

void CAudioObject::ReloadChangedResources(int flags) {
    if (m_FileDesc)
        m_FileDesc->SendReleaseRequest(-2, kReleaseMask);
    CBaseObject::ReloadChangedResources(flags);
}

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
    if (GetNotifications()) {
        if (right - left != m_FixedWidth)
            right = left + m_FixedWidth;
        if (bottom - top != m_FixedHeight)
            bottom = top + m_FixedHeight;
    }
    CBaseObject::SetRect(left, top, right, bottom);
}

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
    if ((kind != IResource::kAudio && kind != IResource::kVideo) ||
        (kind == IResource::kVideo && (!media || media->GetSrcAudioChannels() == 0))) {
        m_AudioResource = nullptr;
        return false;
    }
    m_AudioResource = resource;
    SyncCameraResource();
    if (!m_FileDesc)
        m_SourceDuration = GetSourceDuration(false);
    return true;
}

void CAudioObject::SyncCameraResource() {
    // The camera of the clip that matches the audio resource takes its place, with the camera's
    // offset in front and the rest of the clip behind.
    if (!m_MulticamResource || !m_AudioResource)
        return;
    ResourceRef camera = qc::formats::FindCameraOfClip(m_MulticamResource, m_AudioResource);
    if (!camera)
        return;
    m_AudioResource = camera;
    if (!m_FileDesc)
        m_SourceDuration = GetSourceDuration(false);
}

void RegisterAudioObjectClass() {
    CObjectFactory::Instance().Register(kClassAudio, [] { return new CAudioObject(); });
    qc::audio::InstallObjectWaveforms();
}
