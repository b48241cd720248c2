#pragma once
// CAudioVisualizationBaseObject: the base of the canvas objects that turn sound into pictures
// (the spectrum object, class 39, and the abstraction object, class 40). It owns where the sound
// comes from (a library resource, or the audio of another object on the scene whose audio
// settings it then follows); the opened source, its joiner and the audio reader are the media
// audio source it derives from. It adds the mapping from the scene's frame to a time in the
// trimmed source with the exact bytes each frame consumes, and the per-frame pipeline that asks
// the derived class for a picture and fits it into the object's rectangle. Derived classes build
// their renderer (InitRender), draw one frame (Render) and say how many bytes they need buffered
// (m_BlockBytes).
//
// Threads: the pipeline runs on the thread that prepares the object's image, one at a time; the
// object takes no lock of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/objectbase/DrawableObject.h"
#include "objects/mediaedits/MediaAudioSource.h"
#include "objects/mediaedits/MediaGridRows.h"

// The visualisation's section of an object storage (the one the video object writes too).
extern const FMTID FMTID_AudioVisualization; // {1C10151E-6CC8-41C4-8A7E-8F3A71B735D6}

namespace qc::visualization {

// Largest render side the objects accept; larger values are cut to it.
constexpr std::int32_t kMaxRenderSide = 8192;

// The frame's audio and time: what the reading step of one frame does.
struct FrameTiming {
    double Time = 0.0;      // ms from the start of the trimmed source
    double Length = 0.0;    // ms of one frame at the speed
    bool Seek = false;      // the reader is moved to Time
    std::int64_t Bytes = 0; // bytes the frame consumes
};

// Bytes due for `frames` frames from the anchor: C × int(Q × s × frames × 1000 / fps / 1000 +
// 0.0001) × 2.
std::int64_t BytesForFrames(std::int64_t frames, double fps, double speed, int rate, int channels);
// Loop mode 2 past the end: the time of the last frame that starts before the end.
double LastFrameTime(double sourceDuration, double speed, double fps);

// The border cuts: negative values count as 0; a pair that exceeds the side cuts nothing.
struct Crop {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};
Crop CropBorders(std::int32_t width, std::int32_t height, std::int32_t left, std::int32_t top,
                 std::int32_t right, std::int32_t bottom);

// The missing-resource picture (640 × 360) of the program's resources; null when absent.
const CBufferedImage* GetMissingResourcePicture();

} // namespace qc::visualization

class CAudioVisualizationBaseObject : public CDrawableObject,
                                      public IMediaFileOwner,
                                      public CMediaAudioSource {
public:
    // The audio settings copied from a followed object.
    struct FollowedSettings {
        double AudioVolume = 0.0;
        std::int32_t AudioTrack = 0;
        std::int32_t ReSynchAudio = 0;
        double SourceDuration = 0.0;
        std::int32_t Reframing = 100;
        std::int32_t UseAudioStretchMode = 1;
        std::int32_t AudioStretchingMode = 0;
        std::int32_t AudioStretchingAntialiasing = 1;
        std::int32_t PlayingBackwards = 0;
        std::int32_t ChildsCount = 0;
        std::vector<TDeleteZone> DeleteZones;
        std::vector<TDeleteZone> AllDeleteZones;
        double CuttedOffset = 0.0;
        double CuttedROffset = kNoTrimEnd;
    };

    CAudioVisualizationBaseObject();
    ~CAudioVisualizationBaseObject() override;

    // ---- class, copies and storage (AudioVisualizationStorage.cpp)
    const char* GetRuntimeClassName() const override { return "CAudioVisualizationBaseObject"; }
    bool IsKindOf(std::string_view className) const override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    using CDrawableObject::Load;
    using CDrawableObject::Save;
    void AssignDefaultName() override;
    void TakeOverEditedZones();
    // Holds another object's opened descriptor without building a joiner (copies for undo).
    void ShareFileDesc(CFileDesc* fileDesc) override;

    // ---- property grid and wizard (AudioVisualizationGrid.cpp)
    // The base rows, then "Audio object settings" (none when the edit group holds another class).
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // Applies one change to the object and its edit group; non-zero when the grid must be filled
    // again.
    int OnPropertyChanged(PropertyChange& change) override;
    void ReleaseGridItems() override;
    // The "Audio" row's choice (kind: the change kind; 1002 always opens the file dialog). True
    // when the source changed.
    bool ApplyAudioResourceChoice(int kind);
    // The cutting-and-splitting wizard (recordUndo: an undo step for an accepted edit); false
    // without an open source.
    bool ShowCutAndSplitWizard(bool recordUndo) override;
    struct GridRows {
        GridItemRef category, audioSource, audio, syncAudio, sourceObject, cutting;
        qc::objects::MediaDurationRows time;
        GridItemRef stretch, resizeMode, loopMode, fill, color, volume, audioTrack;
    };
    const GridRows& GetGridRows() const { return m_Rows; }

    // ---- resources
    int GetResourceCount() const override { return 2; }
    ResourceRef GetResource(int index) const override;
    bool SetResource(int index, const ResourceRef& resource) override;

    // ---- audio
    int GetAudioTrack() const override { return m_AudioTrack; }
    IAudioReader* GetAudioReader() override { return &m_AudioReader; }
    IWaveformCache* GetWaveformCache() override { return &m_WaveformCache; }
    IAudioReader* ReOpenSourceFile(std::uint8_t flags) override;
    void ReloadChangedResources(int flags) override;
    void ResetWaveformState() override;
    void CollectUsedFeatures(int type, std::uint64_t* features, int flags) override;
    void RemapObjectId(int oldId, int newId) override;
    int GetSourceObjectId() const override { return m_AudioSource == 1 ? m_SourceObjectID : -1; }
    void OnReferencedObjectChanged(IScene* scene, CBaseObject* changed) override;
    void InvalidateCache(bool withChildren = false) override;

    // ---- owner values of the reader: the object's own, with the followed object's audio settings
    // copied into it while it follows one.
    double GetPlaybackSpeed() const override { return SourcePlaybackSpeed(); }
    double GetAudioSourceDuration() const override { return m_SourceDuration; }
    double GetAudioVolume() const override { return m_AudioVolume; }
    bool IsPlayingBackwards() const override { return m_PlayingBackwards != 0; }
    int GetLoopMode() const override { return m_LoopMode; }
    int GetAudioStretchMethod() const override { return m_UseAudioStretchMode; }
    int GetAudioStretchingMode() const override { return m_AudioStretchingMode; }
    int GetAudioStretchingAntialiasing() const override { return m_AudioStretchingAntialiasing; }
    double GetSourceDurationMs(bool lessZones) const override {
        return GetSourceDuration(lessZones);
    }

    // ---- source and joiner
    void SetFileDesc(CFileDesc* fileDesc) override;
    CFileDesc* GetMediaFileDesc() const override { return m_FileDesc.Get(); }
    void ReCreateFileJoiner() override;
    void ReadSourceAudioSettings();
    // Times the source was opened into a new descriptor (tests count re-opens).
    std::int64_t GetReopenCount() const { return m_ReopenCount; }

    // ---- what the editor's cutting and trimming operations use (the rest: the audio source)
    void InvalidateImage() override { InvalidateCache(); }
    void SetAudioTrackQuiet(int track) override;

    // ---- the per-frame pipeline
    void PreparePreOwnBufferedImage() override;
    void PrepareFrame(const FixedRect& rect);
    // Reads the audio of frame n and renders it into m_FrameImage (tests call it directly).
    void ReadImage(int frame);
    // The reading step of frame n (updates the anchor state); public for the tools.
    qc::visualization::FrameTiming PlanFrameRead(int frame);
    const CBufferedImage& GetFrameImage() const { return m_FrameImage; }
    std::int64_t GetConsumedBytes() const { return m_ConsumedBytes; }
    std::int32_t GetAnchorFrame() const { return m_AnchorFrame; }
    std::int32_t GetRenderWidth() const { return m_RenderWidth; }
    std::int32_t GetRenderHeight() const { return m_RenderHeight; }
    // The frame the last ReadImage rendered, and its time (ms).
    double GetLastRenderTime() const { return m_LastRenderTime; }
    // The loudest sample of the audio the last frame consumed.
    int GetLastFramePeak() const { return m_LastFramePeak; }

    // ---- what the derived classes implement
    virtual void UpdateRenderSize(std::int32_t width, std::int32_t height);
    virtual void ReleaseRenderer() { m_Renderer = nullptr; }
    virtual void InitRender() {}
    virtual void OnSourceAttached() {}
    // Draws the picture for source time t (ms) into `frame` (render size, 32 bits); false when
    // there is none. hasAlpha tells whether the picture has transparent pixels.
    virtual bool Render(double t, CBufferedImage& frame, bool& hasAlpha);

    // ---- settings (stored keys; the audio settings are the audio source's)
    std::int32_t m_AudioSource = 0;
    std::int32_t m_SourceObjectID = -1;
    std::int32_t m_SourceChildsCount = 0;
    std::int32_t m_StretchImage = 0;
    std::int32_t m_FillBackground = 0;
    std::uint32_t m_BackgroundColor = 0;
    std::int32_t m_ResizeMode = 2;
    std::int32_t m_CuttedBorders[4] = {0, 0, 0, 0};
    bool m_WaveformMode = false;
    bool m_ExternalSource = false;

protected:
    // Drops the pictures, the reader's audio and the renderer (a new source or size).
    void ResetRendering();
    // The followed object, or null.
    CBaseObject* FindFollowedObject() const;
    // The settings a followed object (or none) stands for.
    static FollowedSettings SettingsOf(const CBaseObject* followed);
    FollowedSettings OwnFollowedCopy() const;

    // The object has its source open with at least one audio track.
    bool HasAudioTracks() const;
    // Hides or shows a parameter's row (nothing for a parameter the object lacks).
    void SetParamHidden(const qc::params::ParamDeclaration& row, bool hidden);
    void SetParamReadOnly(const qc::params::ParamDeclaration& row, bool readOnly);

    GridRows m_Rows;
    void* m_Renderer = nullptr;
    std::int32_t m_RenderWidth = 1280;
    std::int32_t m_RenderHeight = 720;
    std::int32_t m_BlockBytes = 0;
    std::int64_t m_ConsumedBytes = 0;
    std::int32_t m_AnchorFrame = -1;
    std::int32_t m_LastFrame = -1;
    bool m_LastSourceTimeValid = false;
    double m_LastSourceTime = 0.0;
    double m_LastRenderTime = 0.0;
    int m_LastFramePeak = 0;
    bool m_HasAudio = false;
    bool m_FrameHasAlpha = false;
    int m_FrameIndex = 0;
    CBufferedImage m_FrameImage;

private:
    void FillCategory(const GridRefreshContext& context);
    void DrawToBuffer(CBufferedImage& target, const FixedRect& fill, const FixedRect& picture);
    bool FollowedSettingsDiffer(const CBaseObject* followed) const;

    // The followed object was missing when the copy was last renewed: renew again only when the
    // source changes, not on every frame.
    bool m_FollowedMissing = false;
};
