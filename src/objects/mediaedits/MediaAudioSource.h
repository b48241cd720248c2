#pragma once
// CMediaAudioSource: the sound a media object plays or shows from a library resource, shared by
// the audio object and the audio visualisations. It owns the resource, its opened descriptor, the
// joiner of the destination descriptor that cuts the delete zones and the trims out of the source
// (with a multicam camera's lead-in and lead-out), the audio reader that reads the joined stream
// for a cut source and the file's own source otherwise, the waveform record and the stored audio
// settings. The object derives from it beside its object base, hands itself over as the owner
// (whose project and duration the time rules read) and answers the editor's cut operations
// through it.
//
// Nothing here records undo: the objects' grid edits and copies do. Threads: as the owner's.

#include <cstdint>
#include <optional>
#include <vector>

#include "audio/reader/AudioReader.h"
#include "audio/reader/WaveformCache.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/FileDesc.h"
#include "model/library/MediaObjectCommon.h"
#include "model/objectbase/BaseObject.h"
#include "platform/win/RefCounted.h"
#include "storage/keyed/Properties.h"

class CResourceObject;

namespace qc::objects {

// An end trim at or above this is no trim.
constexpr double kNoEndTrimLimit = 4294967294.0;

} // namespace qc::objects

class CMediaAudioSource : public qc::editor::IMediaEditAccess {
public:
    using FileDescRef = qc::TRef<CFileDesc>;

    // ---- settings (stored keys)
    std::int32_t m_ReSynchAudio = 0;
    double m_SourceDuration = 0.0;
    double m_CuttedOffset = 0.0;
    double m_CuttedROffset = kNoTrimEnd;
    std::int32_t m_LoopMode;
    std::int32_t m_PlayingBackwards = 0;
    std::int32_t m_Reframing = 100;
    std::int32_t m_UseAudioStretchMode = 1;
    std::int32_t m_AudioStretchingMode = 0;
    std::int32_t m_AudioStretchingAntialiasing = 1;
    double m_AudioVolume = 0.0;
    std::int32_t m_AudioTrack = 0;
    std::vector<double> m_Markers;
    std::vector<TDeleteZone> m_DeleteZones;
    std::vector<TDeleteZone> m_AllDeleteZones;

    // ---- time rules
    // The speed the source plays at: the source's length over the object's with loop mode 4 (the
    // whole source), else "Reframing" in the grid's range.
    double SourcePlaybackSpeed() const;
    // The resource's duration, less the delete zones when asked.
    double GetSourceDuration(bool lessZones) const;
    double GetCuttedOffset() const { return m_CuttedOffset; }
    double GetCuttedROffset() const { return m_CuttedROffset; }
    // The end trim, or without one the source's length less its zones.
    double GetEndOffset() const;
    // Whether the source is read through the joined stream (zones, trims or clip offsets).
    bool IsSourceCut() const;
    // Sets either or both trims (absent: unchanged; NaN: none) and pushes them into the live
    // joiner, else rebuilds it.
    void SetCuttedOffsets(std::optional<double> start, std::optional<double> end);
    // No trims, played once at normal speed (and forwards when asked): what a copy shown whole
    // in the cutting editor plays. Only these fields change; the source's descriptor, which the
    // copy may share with the original, keeps its lists and trims.
    void ResetTimingForCutting(bool forwards) {
        m_CuttedOffset = 0.0;
        m_CuttedROffset = kNoTrimEnd;
        m_LoopMode = 2;
        m_Reframing = 100;
        if (forwards)
            m_PlayingBackwards = 0;
    }

    // ---- source and joiner
    CFileDesc* GetFileDesc() const { return m_FileDesc.Get(); }
    qc::audio::CAudioReader& GetReader() { return m_AudioReader; }
    // The descriptor becomes the object's source (null: none) and the joiner is rebuilt.
    virtual void SetFileDesc(CFileDesc* fileDesc) = 0;
    // Gives the descriptor the object's zones, trims and track and rebuilds the joined stream,
    // whose audio length becomes the source duration; the reader then reads it (or the file's
    // source when nothing is cut).
    virtual void ReCreateFileJoiner();
    // Holds another object's opened descriptor without building a joiner (copies for undo).
    virtual void ShareFileDesc(CFileDesc* fileDesc);

    // ---- what the editor's cutting and trimming operations use
    double GetEditSpeed() const override { return SourcePlaybackSpeed(); }
    bool IsReversed() const override { return m_PlayingBackwards != 0; }
    double GetInPoint() const override { return m_CuttedOffset; }
    double GetOutPoint() const override { return m_CuttedROffset; }
    void SetCutPoints(std::optional<double> in, std::optional<double> out) override {
        SetCuttedOffsets(in, out);
    }
    bool HasMediaSource() const override { return m_AudioResource && m_FileDesc; }
    double GetSourceLength(bool lessZones) const override { return GetSourceDuration(lessZones); }
    std::vector<TDeleteZone>& DeleteZones() override { return m_DeleteZones; }
    std::vector<TDeleteZone>& AllDeleteZones() override { return m_AllDeleteZones; }
    CFileDesc* GetEditFileDesc() const override { return m_FileDesc.Get(); }
    void RebuildFileJoiner() override { ReCreateFileJoiner(); }
    void ReOpenSource(std::uint8_t flags) override { m_Owner.ReOpenSourceFile(flags); }
    std::vector<double>& SplitMarkers() override { return m_Markers; }

protected:
    // owner: the object that derives from this (its project, duration and container);
    // loopMode: its default loop mode.
    CMediaAudioSource(CBaseObject& owner, std::int32_t loopMode);
    ~CMediaAudioSource() override;
    CMediaAudioSource(const CMediaAudioSource&) = delete;
    CMediaAudioSource& operator=(const CMediaAudioSource&) = delete;

    CResourceObject* AudioResource() const;
    double ResourceSyncOffset() const;
    double ResourceTailOffset() const;

    // The descriptor becomes the source (null: none): the reader and the join document are
    // dropped, the track is kept inside the descriptor's tracks, and with selectTrack the
    // descriptor's profile is cleared and its track selected. False without a descriptor (the
    // caller rebuilds the joiner otherwise).
    bool AttachFileDesc(CFileDesc* fileDesc, bool selectTrack);
    // Opens the resource's file (flags bit 0: into a new descriptor that becomes the source, else
    // again into the current one) for its audio alone and asks it to release what it holds.
    void ReOpenResourceFile(std::uint8_t flags);
    // The release request the objects send when their resources changed.
    void SendSourceReleaseRequest();
    // The markers and zones an editor left in the destination descriptor become the object's (the
    // caller rebuilds the joiner and tells the timeline).
    void TakeZonesFromDestination();
    // The destination descriptor as the object's zones, trims and offsets say, then the joiner.
    void RestoreDestinationFromObject();
    // The trims and the clip offsets into the destination descriptor.
    void CopyTrimsToDestination();
    // Replaces the reader's source with the joined stream (cut) or the file's own source.
    void ReplaceReaderSource();

    // The audio settings a copy takes (parts.Track: the track too; parts.Lists: the zones and the
    // markers).
    void CopyAudioSettings(const CMediaAudioSource& source, const MediaCopyParts& parts);
    // After the stored keys were read: values a damaged file cannot make the reader or the joiner
    // work with, the zone lists, and the track for an open descriptor.
    void FinishStoredSettings(CPropertiesReader& section);
    void WriteStoredZones(CPropertiesWriter& section) const;

    CBaseObject& m_Owner;
    ResourceRef m_AudioResource;
    FileDescRef m_FileDesc;
    // The stream-information document the last joiner rebuild applied (null when none).
    media::Ref<media::Object> m_JoinDocument;
    qc::audio::CAudioReader m_AudioReader;
    qc::audio::WaveformCache m_WaveformCache;
    // Times the source was opened into a new descriptor.
    std::int64_t m_ReopenCount = 0;
};
