/*
 * Supplies a media object's sound: it opens the resource through a shared file descriptor, cuts it
 * with the destination descriptor's joiner and hands the result to the audio reader. The object's
 * own trims and zones are the lasting state; they are copied to the descriptor before a joiner is
 * built. The reader then gets the joined source if something is cut, else the plain file. After an
 * accepted edit the zones are read back from the descriptor, while a cancelled one rebuilds the
 * descriptor from the object.
 */
#include "objects/mediaedits/MediaAudioSource.h"

#include <algorithm>
#include <cmath>

#include "model/filedesc/MediaSourceHelpers.h"
#include "model/library/ResourceObject.h"
#include "model/library/StoredSource.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "storage/keyed/Properties.h"

using qc::objects::kNoEndTrimLimit;

namespace {

// Offsets of a camera in a multicam clip above this cut the source.
constexpr double kClipOffsetTolerance = 0.01;
constexpr std::uint32_t kOpenFlags = 0x10000;
constexpr std::uint32_t kReleaseMask = 0x10117;

double FiniteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

} // namespace

CMediaAudioSource::CMediaAudioSource(CBaseObject& owner, std::int32_t loopMode)
    : m_LoopMode(loopMode), m_Owner(owner) {
    m_AudioReader.SetOwner(&owner);
}

CMediaAudioSource::~CMediaAudioSource() = default;

// The result is null both without a resource and for one of another class; the offset and duration
// getters then count from 0.
CResourceObject* CMediaAudioSource::AudioResource() const {
    return dynamic_cast<CResourceObject*>(m_AudioResource.Get());
}

double CMediaAudioSource::ResourceSyncOffset() const {
    const CResourceObject* resource = AudioResource();
    return resource ? resource->GetSyncOffset() : 0.0;
}

double CMediaAudioSource::ResourceTailOffset() const {
    const CResourceObject* resource = AudioResource();
    return resource ? resource->GetTailOffset() : 0.0;
}

// ---- time rules ------------------------------------------------------------------------------

double CMediaAudioSource::SourcePlaybackSpeed() const {
    // In loop mode 4 the source is fitted to the object: 6000 ms of source over 100 frames at 25
    // fps (4000 ms) plays at 1.5. Without a usable rate or length it falls through to the
    // percentage, where 150 also means 1.5.
    if (m_LoopMode == 4 && m_SourceDuration > 1e-5) {
        const IProject* project = m_Owner.GetProject();
        const double fps = project ? project->GetFrameRate() : 0.0;
        const double objectMs = fps > 0 ? m_Owner.GetDuration() * 1000.0 / fps : 0.0;
        if (objectMs > 0)
            return m_SourceDuration / objectMs;
    }
    // The grid's range: values from a file outside it cannot stop or flood the time mapping.
    return std::clamp(m_Reframing, 1, 20000) / 100.0;
}

// Only the applied zones are subtracted, not the trims or m_AllDeleteZones: 10000 ms with zones of
// 1000 and 500 gives 8500.
double CMediaAudioSource::GetSourceDuration(bool lessZones) const {
    const CResourceObject* resource = AudioResource();
    double duration = resource ? resource->GetDuration() : 0.0;
    if (lessZones)
        for (const TDeleteZone& zone : m_DeleteZones)
            duration -= zone.Length;
    return duration;
}

double CMediaAudioSource::GetEndOffset() const {
    // Values from kNoEndTrimLimit upwards mean that no end trim is set, so the end is then the
    // duration left after the zones.
    return m_CuttedROffset < kNoEndTrimLimit ? m_CuttedROffset : GetSourceDuration(true);
}

// This decides in ReplaceReaderSource whether the reader needs the joiner. A new kind of cut must
// be added here too, or the reader would go on playing the uncut file.
bool CMediaAudioSource::IsSourceCut() const {
    return !m_DeleteZones.empty() || m_CuttedOffset > 1e-4 || m_CuttedROffset < kNoEndTrimLimit ||
           ResourceSyncOffset() > kClipOffsetTolerance ||
           ResourceTailOffset() > kClipOffsetTolerance;
}

void CMediaAudioSource::CopyTrimsToDestination() {
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (!dst)
        return;
    dst->SetTrims(m_CuttedOffset, m_CuttedROffset);
    dst->SetLeads(ResourceSyncOffset(), ResourceTailOffset());
}

// An empty optional leaves that trim as it is. If a join document exists, only the trims are
// applied again to it, which spares the full rebuild; otherwise ReCreateFileJoiner does
// everything. Unchanged values return early and rebuild nothing.
void CMediaAudioSource::SetCuttedOffsets(std::optional<double> start, std::optional<double> end) {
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
        // The local reference keeps the document alive during the call, whatever happens to the
        // member.
        media::Ref<media::Object> join = m_JoinDocument;
        CopyTrimsToDestination();
        dst->ApplyOutputSettings(0, false, true, true, join.Get(), -1);
        if (media::IMediaSource* joined = dst->GetJoinerSource())
            joined->GetAudioDuration(-1, &m_SourceDuration);
        m_AudioReader.ReplaceSource(nullptr);
        ReplaceReaderSource();
        m_Owner.InvalidateWaveforms(1);
        return;
    }
    ReCreateFileJoiner();
}

// ---- source and joiner -----------------------------------------------------------------------

void CMediaAudioSource::ReplaceReaderSource() {
    // A cut source whose joiner could not be built falls back to the plain file, and without a
    // descriptor the reader is left with no source.
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (IsSourceCut() && dst && dst->GetJoinerSource()) {
        m_AudioReader.ReplaceSource(dst->GetJoinerSource());
        return;
    }
    auto own = m_FileDesc ? media::Query<media::IMediaSource>(m_FileDesc->m_pMediaFile)
                          : media::Ref<media::IMediaSource>();
    m_AudioReader.ReplaceSource(own.Get());
}

// The order counts: the old profile is cleared, then trims, leads and zones are set, and only then
// do the output settings build the joiner from them. The reader is detached before that, so it
// holds no source while the joiner is replaced.
void CMediaAudioSource::ReCreateFileJoiner() {
    if (!m_FileDesc)
        return;
    FileDescRef fileDesc = m_FileDesc;
    ClearOutputProfile(*fileDesc);
    CDstFileDesc* dst = fileDesc->m_pDstFileDesc.get();
    CopyTrimsToDestination();
    // The object's zones lie on its own time line, after its lead-in.
    if (dst)
        dst->SetZones(ShiftedZones(m_DeleteZones, -dst->GetOutputLeadIn()),
                      ShiftedZones(m_AllDeleteZones, -dst->GetOutputLeadIn()));
    m_AudioReader.ReplaceSource(nullptr);

    media::Ref<media::IPropertyBag> document = CreateMediaDocument(__PRETTY_FUNCTION__);
    fileDesc->SetAudioTrack(m_AudioTrack);
    // Track -1 stands for no audio track, so no stream is selected and no stream details go into
    // the document.
    if (m_AudioTrack != -1 && fileDesc->m_pMediaFile) {
        fileDesc->m_pMediaFile->SelectAudioStream(m_AudioTrack);
        media::Ref<media::Object> info;
        fileDesc->m_pMediaFile->GetAudioFormat(-1, info);
        if (info && document)
            AddAudioStreamInfo(*document, info.Get());
    }
    // The document is kept so that SetCuttedOffsets can apply a later trim change without building
    // a new one.
    if (document)
        m_JoinDocument = media::Ref<media::Object>(static_cast<media::Object*>(document.Get()));

    if (dst) {
        const IObjectsContainer* container = m_Owner.GetContainer();
        const bool shownNow =
            m_Owner.IsShownAtCursor() && (!container || container->GetContainerMode() != 0);
        dst->ApplyOutputSettings(shownNow ? 1 : 0, false, true, true, m_JoinDocument.Get(), -1);
        // The joined length replaces the stored one, since SourcePlaybackSpeed divides it by the
        // object's length in loop mode 4.
        if (media::IMediaSource* joined = dst->GetJoinerSource())
            joined->GetAudioDuration(-1, &m_SourceDuration);
    }
    ReplaceReaderSource();
    m_WaveformCache.Dirty.store(1);
}

// Resets the reader and the join document, so the caller still has to build the joiner before
// there is sound. A null descriptor detaches and returns false.
bool CMediaAudioSource::AttachFileDesc(CFileDesc* fileDesc, bool selectTrack) {
    FileDescRef hold(fileDesc);
    m_AudioReader.ReplaceSource(nullptr);
    m_JoinDocument.Reset();
    m_FileDesc = hold;
    if (!fileDesc)
        return false;
    const std::int32_t tracks = fileDesc->m_nAudioStreams;
    // A stored track that does not fit the new file is corrected: track 3 of 2 becomes 0, -1 stays
    // as chosen, and a file without audio always gives -1.
    if (tracks <= 0)
        m_AudioTrack = -1;
    else if (m_AudioTrack >= tracks || m_AudioTrack < -1)
        m_AudioTrack = 0;
    if (selectTrack) {
        ClearOutputProfile(*fileDesc);
        fileDesc->SetAudioTrack(m_AudioTrack);
        if (m_AudioTrack != -1 && fileDesc->m_pMediaFile)
            fileDesc->m_pMediaFile->SelectAudioStream(m_AudioTrack);
    }
    return true;
}

void CMediaAudioSource::ShareFileDesc(CFileDesc* fileDesc) {
    // The undo copy shares the opened source and builds no joiner of its own.
    m_FileDesc = FileDescRef(fileDesc);
    m_AudioReader.Close();
}

// Bit 1 opens a fresh descriptor; without it the present one is opened again in place, so one must
// exist.
void CMediaAudioSource::ReOpenResourceFile(std::uint8_t flags) {
    CResourceObject* resource = AudioResource();
    if (!resource || (!(flags & 1) && !m_FileDesc))
        return;
    media::Ref<media::IPropertyBag> document = CreateMediaDocument(__PRETTY_FUNCTION__);
    if (document) {
        document->PutInt(media::keys::Operation, 0, 1);
        document->PutInt(media::keys::OperationMode, 0, 1);
        document->PutString(media::keys::FileName, 0, resource->m_strCachedFile);
        document->PutBool(media::keys::OnlyAudioOpen, 0, true);
        document->PutBool(media::keys::UseAudioResync, 0, m_ReSynchAudio != 0);
        document->PutBool(media::keys::ForceUseDisplayMatrix, 0, false);
    }
    FileDescRef fileDesc;
    if (flags & 1) {
        // Without a profile manager: the descriptor is the only source of its own joiner.
        CFileDesc* raw = nullptr;
        CreateFileDesc(&raw, nullptr);
        fileDesc = FileDescRef::Adopt(raw);
        ++m_ReopenCount;
    } else {
        fileDesc = m_FileDesc;
        ClearOutputProfile(*fileDesc);
    }
    if (!fileDesc)
        return;
    fileDesc->OpenFile(document.Get(), resource->m_strCachedFile, resource->m_strMD5, kOpenFlags);
    // A fresh descriptor is taken over only once it has opened, so a failed open leaves the object
    // with the one it had.
    if (fileDesc->m_bOpened && (flags & 1))
        SetFileDesc(fileDesc.Get());
    fileDesc->SendReleaseRequest(-2, kReleaseMask);
}

void CMediaAudioSource::SendSourceReleaseRequest() {
    if (m_FileDesc)
        m_FileDesc->SendReleaseRequest(-2, kReleaseMask);
}

// Reverses the shift made in ReCreateFileJoiner: with a lead-in of 200, a descriptor zone at 1000
// is stored as 1200 and goes back as 1000. The lists are emptied first, so without a descriptor
// they stay empty. The markers move to the object and are cleared in the descriptor.
void CMediaAudioSource::TakeZonesFromDestination() {
    m_Markers.clear();
    m_DeleteZones.clear();
    m_AllDeleteZones.clear();
    if (m_FileDesc && m_FileDesc->m_pDstFileDesc) {
        CDstFileDesc& dst = *m_FileDesc->m_pDstFileDesc;
        m_Markers = dst.GetOutputMarkers();
        m_DeleteZones = ShiftedZones(dst.GetAppliedZones(), dst.GetOutputLeadIn());
        m_AllDeleteZones = ShiftedZones(dst.GetCutAreas(), dst.GetOutputLeadIn());
        dst.ClearMarkers();
    }
}

void CMediaAudioSource::RestoreDestinationFromObject() {
    CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
    if (!dst)
        return;
    // The markers are cleared here because ReCreateFileJoiner resets trims and zones but leaves
    // markers alone.
    dst->ClearMarkers();
    CopyTrimsToDestination();
    ReCreateFileJoiner();
}

// ---- copies and storage ----------------------------------------------------------------------

void CMediaAudioSource::CopyAudioSettings(const CMediaAudioSource& source,
                                          const MediaCopyParts& parts) {
    // Copies values only; descriptor, reader and joiner stay untouched, so the caller must rebuild
    // them for the new trims to be heard. The trims are copied even when parts.Lists is off and
    // the zones are not.
    m_ReSynchAudio = source.m_ReSynchAudio;
    if (parts.Track)
        m_AudioTrack = source.m_AudioTrack;
    m_AudioVolume = source.m_AudioVolume;
    m_CuttedOffset = source.m_CuttedOffset;
    m_CuttedROffset = source.m_CuttedROffset;
    m_PlayingBackwards = source.m_PlayingBackwards;
    m_LoopMode = source.m_LoopMode;
    m_Reframing = source.m_Reframing;
    m_UseAudioStretchMode = source.m_UseAudioStretchMode;
    m_AudioStretchingMode = source.m_AudioStretchingMode;
    m_AudioStretchingAntialiasing = source.m_AudioStretchingAntialiasing;
    if (parts.Lists) {
        m_DeleteZones = source.m_DeleteZones;
        m_AllDeleteZones = source.m_AllDeleteZones;
        m_Markers = source.m_Markers;
    }
}

// Expects the plain fields to have been read already. Non-finite numbers are replaced before they
// can reach the time calculations; a bad end trim becomes "no trim" rather than 0, which would cut
// everything.
void CMediaAudioSource::FinishStoredSettings(CPropertiesReader& section) {
    if (m_FileDesc)
        m_FileDesc->SetAudioTrack(m_AudioTrack);
    m_AudioVolume = FiniteOr(m_AudioVolume, 0.0);
    m_CuttedOffset = FiniteOr(m_CuttedOffset, 0.0);
    m_CuttedROffset = FiniteOr(m_CuttedROffset, kNoTrimEnd);
    ReadDeleteZones(section, kDeleteZoneKeys, m_DeleteZones);
    ReadDeleteZones(section, kAllDeleteZoneKeys, m_AllDeleteZones);
}

// Both lists are written under the same key sets that FinishStoredSettings reads, so the two must
// change together.
void CMediaAudioSource::WriteStoredZones(CPropertiesWriter& section) const {
    WriteDeleteZones(section, kDeleteZoneKeys, m_DeleteZones);
    WriteDeleteZones(section, kAllDeleteZoneKeys, m_AllDeleteZones);
}
