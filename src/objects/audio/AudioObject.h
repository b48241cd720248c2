#pragma once
// CAudioObject (class 32): the timeline object that plays the sound of a library resource (an
// audio resource, the audio of a video resource, or one camera of a multicam clip). It has no
// picture. It owns the opened source, the trims, the delete zones cut out of it, the speed, loop
// and direction, the stretching options, the volume and the chosen track, and hands them to the
// destination descriptor of its source (which joins the kept pieces into one stream) and to its
// audio reader (which turns that stream into the object's sound).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/reader/AudioReader.h"
#include "audio/reader/WaveformCache.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/FileDesc.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectGrid.h"
#include "platform/win/RefCounted.h"

class CResourceObject;

// The audio object's section of an object storage.
extern const FMTID FMTID_AudioObject; // {557D3B48-8020-4F58-AA5A-851C0BAA0D64}

// An end trim at or above this is no trim.
constexpr double kNoEndTrimLimit = 4294967294.0;
// Most zones one zone list takes from a stored section.
constexpr std::int32_t kMaxStoredZones = 100000;

class CAudioObject : public CBaseObject,
                     public IMediaFileOwner,
                     public qc::editor::IMediaEditAccess,
                     public qc::editor::IMediaAudioAccess {
public:
    using FileDescRef = qc::TRef<CFileDesc>;

    CAudioObject();
    ~CAudioObject() override;

    // ---- class, copies and storage (AudioObjectStorage.cpp)
    const char* GetRuntimeClassName() const override { return "CAudioObject"; }
    bool IsKindOf(std::string_view className) const override;
    CBaseObject* Clone(int flags) override;
    // flags 0 or bit 0: everything; bit 2: the settings without track, zones or source; bit 3:
    // track, zones and the source too (an undo copy shares the descriptor).
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    using CBaseObject::Load;
    using CBaseObject::Save;
    void AssignDefaultName() override;
    // The "Audio" row's choice (kind: the change kind; kAudioBrowseCommand always opens the file
    // dialog, as does a choice of no resource): the library resource chosen, or the file picked,
    // becomes the source of the object and its group (re-opened, re-timed). True when the caller
    // must refresh.
    bool ChangeSourceResource(int kind);
    // Sets the duration to what the source lasts at the object's speed.
    void RetimeFromSource();

    // ---- property grid (AudioObjectGrid.cpp)
    // The base rows, then "Audio object settings" (none when the edit group holds another class).
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // Applies one change to the object and its edit group; non-zero when the grid must be filled
    // again.
    int OnPropertyChanged(PropertyChange& change) override;
    void ReleaseGridItems() override;
    // The rows of the category (null where a condition left one out).
    struct GridRows {
        GridItemRef category, audio, syncAudio, duration, startTrim, startFrames, endTrim,
            endFrames, sourceDuration, cutting, loopMode, backwards, speed, stretchMode,
            stretchingMode, antialiasing, volume, audioTrack;
    };
    const GridRows& GetGridRows() const { return m_Rows; }
    // The converter's editor panel on a clone, then the trims, zones and markers taken over
    // (asking whether the object follows a changed source length) or a split asked for; a
    // cancelled panel or split leaves the descriptor as the object had it. False without a
    // source (the message says so) or without a panel.
    bool ShowCutAndSplitWizard(bool recordUndo) override;

    // ---- canvas
    // Keeps the fixed size except while a copy runs.
    void SetRect(double left, double top, double right, double bottom) override;
    int GetHitCodeInRect(POINT, const RECT&, const IDiagramEditor*) const override { return 0; }

    // ---- resources
    int GetResourceCount() const override;
    ResourceRef GetResource(int index) const override;
    bool SetResource(int index, const ResourceRef& resource) override;
    void SyncCameraResource();

    // ---- audio
    bool HasPlayableAudio() const override;
    int GetAudioTrack() const override { return m_AudioTrack; }
    IAudioReader* GetAudioReader() override { return &m_AudioReader; }
    IWaveformCache* GetWaveformCache() override { return &m_WaveformCache; }
    qc::audio::CAudioReader& GetReader() { return m_AudioReader; }
    qc::audio::WaveformCache& GetWaveformRecord() { return m_WaveformCache; }
    void ReloadChangedResources(int flags) override;
    IAudioReader* ReOpenSourceFile(std::uint8_t flags) override;
    void ResetWaveformState() override;
    void PrepareAudioAnalysisCopy(CFileDesc* fileDesc) override;

    // ---- owner values of the reader
    double GetPlaybackSpeed() const override;
    double GetAudioSourceDuration() const override { return m_SourceDuration; }
    double GetAudioVolume() const override { return m_AudioVolume; }
    bool IsPlayingBackwards() const override { return m_PlayingBackwards != 0; }
    int GetLoopMode() const override { return m_LoopMode; }
    int GetAudioStretchMethod() const override { return m_UseAudioStretchMode; }
    int GetAudioStretchingMode() const override { return m_AudioStretchingMode; }
    int GetAudioStretchingAntialiasing() const override { return m_AudioStretchingAntialiasing; }

    // ---- time rules
    // The resource's duration, less the delete zones when asked.
    double GetSourceDuration(bool lessZones) const;
    double GetSourceDurationMs(bool lessZones) const override {
        return GetSourceDuration(lessZones);
    }
    double GetCuttedOffset() const { return m_CuttedOffset; }
    double GetCuttedROffset() const { return m_CuttedROffset; }
    double GetEndOffset() const;
    // Sets either or both trims (absent: unchanged) and pushes them into the live joiner.
    void SetCuttedOffsets(std::optional<double> start, std::optional<double> end);
    // Takes the markers and zones an editor left in the destination descriptor and rebuilds.
    void TakeOverEditedZones();
    // Whether the source is read through the joined stream (zones, trims or clip offsets).
    bool IsSourceCut() const;

    // ---- source and joiner
    void SetFileDesc(CFileDesc* fileDesc);
    // Holds another object's opened descriptor without building a joiner (copies for undo).
    void ShareFileDesc(CFileDesc* fileDesc);
    CFileDesc* GetFileDesc() const { return m_FileDesc.Get(); }
    CFileDesc* GetMediaFileDesc() const override { return m_FileDesc.Get(); }
    void ReCreateFileJoiner();
    void SetAudioTrack(int track, bool rebuild, bool tellClip, bool force);

    // ---- what the editor's cutting and trimming operations use
    double GetEditSpeed() const override { return GetPlaybackSpeed(); }
    bool IsReversed() const override { return IsPlayingBackwards(); }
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
    void ReOpenSource(std::uint8_t flags) override { ReOpenSourceFile(flags); }
    void SetAudioTrackQuiet(int track) override { SetAudioTrack(track, false, false, false); }
    std::vector<double>& SplitMarkers() override { return m_Markers; }
    // The audio settings a video shares with the audio object split from it.
    qc::editor::SharedAudioSettings GetSharedAudio() const override {
        return {m_AudioTrack,          m_AudioVolume,         m_LoopMode,
                m_PlayingBackwards,    m_Reframing,           m_ReSynchAudio,
                m_UseAudioStretchMode, m_AudioStretchingMode, m_AudioStretchingAntialiasing};
    }
    void SetSharedAudio(const qc::editor::SharedAudioSettings& s) override {
        m_AudioTrack = s.AudioTrack;
        m_AudioVolume = s.AudioVolume;
        m_LoopMode = s.LoopMode;
        m_PlayingBackwards = s.PlayingBackwards;
        m_Reframing = s.Reframing;
        m_ReSynchAudio = s.ReSynchAudio;
        m_UseAudioStretchMode = s.UseAudioStretchMode;
        m_AudioStretchingMode = s.AudioStretchingMode;
        m_AudioStretchingAntialiasing = s.AudioStretchingAntialiasing;
    }

    // ---- settings (stored keys)
    std::int32_t m_ReSynchAudio = 0;
    double m_SourceDuration = 0.0;
    double m_CuttedOffset = 0.0;
    double m_CuttedROffset = kNoTrimEnd;
    std::int32_t m_LoopMode = 1;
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
    std::int32_t m_FixedWidth = 32;
    std::int32_t m_FixedHeight = 32;

private:
    // Replaces the reader's source with the joined stream (cut) or the file's own source.
    void ReplaceReaderSource();
    void CopyTrimsAndOffsetsToDestination();
    double ResourceSyncOffset() const;
    double ResourceTailOffset() const;
    CResourceObject* AudioResource() const;

    void FillCategory(const GridRefreshContext& context);
    // The destination descriptor as the object's zones, trims and offsets say.
    void RestoreDestinationFromObject();
    // Where the panel starts: the cursor's place in the source (s), none without a container or
    // track.
    std::optional<double> CutSplitStartSeconds() const;
    // The source length at the object's speed in frames, at least 1.
    int SourceDurationFrames() const;

    GridRows m_Rows;
    ResourceRef m_AudioResource;
    ResourceRef m_MulticamResource;
    FileDescRef m_FileDesc;
    // The stream-information document the last joiner rebuild applied (null when none).
    media::Ref<media::Object> m_JoinDocument;
    qc::audio::CAudioReader m_AudioReader;
    qc::audio::WaveformCache m_WaveformCache;
};

// In-place buttons of the audio object's rows (their ids are the change kinds the grid reports).
enum : int {
    kAudioBrowseCommand = 1002,
    kAudioSourceDurationCommand = 1007,
    kAudioResetStartTrimCommand = 1008,
    kAudioResetEndTrimCommand = 1009,
    kAudioUnTrimLeftCommand = 1010,
    kAudioUnTrimRightCommand = 1011,
};

// Registers the class with the object factory.
void RegisterAudioObjectClass();
