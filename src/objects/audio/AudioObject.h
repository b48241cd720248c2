#pragma once
// CAudioObject (class 32): the timeline object that plays the sound of a library resource (an
// audio resource, the audio of a video resource, or one camera of a multicam clip). It has no
// picture. Its source (the opened descriptor, the trims, the delete zones cut out of it, the
// speed, loop and direction, the stretching options, the volume and the chosen track, the joiner
// and the audio reader) is the media audio source it derives from; the object adds the multicam
// clip, the fixed size, its stored section and its grid rows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/editorcontext/MediaEditAccess.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectGrid.h"
#include "objects/mediaedits/MediaAudioSource.h"

// The audio object's section of an object storage.
extern const FMTID FMTID_AudioObject; // {557D3B48-8020-4F58-AA5A-851C0BAA0D64}

class CAudioObject : public CBaseObject,
                     public IMediaFileOwner,
                     public CMediaAudioSource,
                     public qc::editor::IMediaAudioAccess {
public:
    static const ObjectClass kClass;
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
    qc::audio::WaveformCache& GetWaveformRecord() { return m_WaveformCache; }
    void ReloadChangedResources(int flags) override;
    IAudioReader* ReOpenSourceFile(std::uint8_t flags) override;
    void ResetWaveformState() override;
    void PrepareAudioAnalysisCopy(CFileDesc* fileDesc) override;

    // ---- owner values of the reader
    double GetPlaybackSpeed() const override { return SourcePlaybackSpeed(); }
    double GetAudioSourceDuration() const override { return m_SourceDuration; }
    double GetAudioVolume() const override { return m_AudioVolume; }
    bool IsPlayingBackwards() const override { return m_PlayingBackwards != 0; }
    int GetLoopMode() const override { return m_LoopMode; }
    int GetAudioStretchMethod() const override { return m_UseAudioStretchMode; }
    int GetAudioStretchingMode() const override { return m_AudioStretchingMode; }
    int GetAudioStretchingAntialiasing() const override { return m_AudioStretchingAntialiasing; }

    // ---- time rules
    double GetSourceDurationMs(bool lessZones) const override {
        return GetSourceDuration(lessZones);
    }
    // Takes the markers and zones an editor left in the destination descriptor and rebuilds.
    void TakeOverEditedZones();

    // ---- source and joiner
    void SetFileDesc(CFileDesc* fileDesc) override;
    CFileDesc* GetMediaFileDesc() const override { return m_FileDesc.Get(); }
    void SetAudioTrack(int track, bool rebuild, bool tellClip, bool force);

    // ---- what the editor's cutting and trimming operations use (the rest: the audio source)
    void SetAudioTrackQuiet(int track) override { SetAudioTrack(track, false, false, false); }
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

    // ---- settings (stored keys; the audio settings are the audio source's)
    std::int32_t m_FixedWidth = 32;
    std::int32_t m_FixedHeight = 32;

private:
    void FillCategory(const GridRefreshContext& context);
    // Where the panel starts: the cursor's place in the source (s), none without a container or
    // track.
    std::optional<double> CutSplitStartSeconds() const;
    // The source length at the object's speed in frames, at least 1.
    int SourceDurationFrames() const;

    GridRows m_Rows;
    ResourceRef m_MulticamResource;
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
