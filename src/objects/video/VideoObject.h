#pragma once
// CVideoObject (class id 33): the canvas and timeline object that plays a video resource. It owns
// the opened source (a CFileDesc with its destination descriptor, whose joined stream cuts the
// delete zones and trims out of the source), maps every object-local frame to a time of that
// joined stream (speed, loop modes, playing backwards), reads the frame at that time, optionally
// interpolates between two source frames, converts, crops and fits it into the object rectangle,
// and either keeps the result as the object's own image or draws it straight into the scene frame.
//
// Times are milliseconds as doubles; the object's start and duration are whole frames of the
// project's frame rate.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/reader/AudioReader.h"
#include "audio/reader/WaveformCache.h"
#include "base/threads/FilePreRender.h"
#include "formats/proxy/ProxyFiles.h"
#include "gl/device/OpenGL.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/filedesc/FileDesc.h"
#include "model/library/MediaObjectCommon.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/BlurBackground.h"
#include "model/objectbase/BlurBackgroundGrid.h"
#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/WholeFrameSource.h"
#include "model/params/Evaluation.h"
#include "platform/media/analysis/FrameInterpolator.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/PropertyBag.h"

class CVideoObject;
namespace qc::keyed {
class Field;
}

extern const FMTID FMTID_VideoObject; // {1C10151E-6CC8-41C4-8A7E-8F3A71B735D6}

using FileDescRef = qc::TRef<CFileDesc>;
using VideoResourceRef = MyMem::TRefPtr<CResourceVideo>;

// Release-request flag word (sent to a source and its joined stream).
constexpr std::uint32_t kReleaseKeepAll = 7;
constexpr std::uint32_t kReleaseCloseDecoder = 256;
constexpr std::uint32_t kReleaseNoAudio = 512;
constexpr std::uint32_t kReleaseJoined = 0x800;
constexpr std::uint32_t kReleaseRequest = 0x10000;
// "HWDecoderType" 256: resolved from the application settings.
constexpr std::int32_t kDecoderTypeAutomatic = 256;
// m_ResolvedDecoderType 255: a hardware decoder was confirmed for pre-reading.
constexpr std::int32_t kDecoderTypeConfirmedHardware = 255;
// "CuttedROffset" at or above this means no end trim.
constexpr double kNoEndTrimThreshold = 4294967294.0;
// The longest the destructor waits for a running pre-read.
constexpr std::int32_t kPreReadDestructorWaitMs = 10000;
// Speeds "Reframing" is limited to for the time mapping, in percent.
constexpr std::int32_t kMinReframing = 1;
constexpr std::int32_t kMaxReframing = 20000;

// What the video objects need of the layers above them (the application settings object and the
// main window); the program sets it at start-up, tools and tests set their own. Unset members give
// the behaviour without that service.
struct VideoObjectServices {
    // The pre-reading service; none: no pre-reads.
    qc::CFilePreRender* PreReader = nullptr;
    // The OpenGL device; none: the CPU path only.
    qc::opengl::COpenGL* OpenGL = nullptr;
    std::string OpenGLDeviceName;
    // The stock pictures shown for a video object and an animation object without a source (none:
    // the built-in ones).
    const CBufferedImage* VideoStockImage = nullptr;
    const CBufferedImage* AnimationStockImage = nullptr;
    // The application's low-memory threshold in bytes.
    std::uint64_t LowMemoryThreshold = 0;
    // Frees the memory of the open projects other than the current one (and of the current one
    // when memory stays low).
    std::function<void()> ReleaseProjectsMemory;
    // True when the object is the one selected in the colour-correction pane.
    std::function<bool(const CBaseObject*)> IsColorCorrectionObject;
    // True when the container's project is an auxiliary one (templates, scene files) and the
    // container is being loaded.
    std::function<bool(const IObjectsContainer*)> IsLoadingAuxiliaryProject;
    // True while the container loads its objects or restores an undo state.
    std::function<bool(const IObjectsContainer*)> IsLoadingOrRestoring;
    // The scene's use-proxies switch.
    std::function<bool(const IScene*)> SceneUsesProxies;
    // The save dialog of the embedded LUT's export: the path for the suggested file name (empty:
    // cancelled). Unset: nothing is exported.
    std::function<std::string(const std::string&)> ChooseLutExportPath;
};
void SetVideoObjectServices(const VideoObjectServices& services);
// Hands the objects a device started (or stopping: null) after the services were set; any thread.
void SetVideoObjectDevice(qc::opengl::COpenGL* device);
// The device the objects draw on now (the services' device unless one was handed over since).
qc::opengl::COpenGL* GetVideoObjectDevice();
// The program's own stock pictures (resources "STOCK_VIDEO_OBJECT" and "STOCK_ANIMATION_OBJECT"),
// used when the services name none.
const CBufferedImage* GetBuiltInStockImage(bool animation);
const VideoObjectServices& GetVideoObjectServices();

// A media source held for the pre-reading service: the queued seek keeps its own reference, so a
// read abandoned by the destructor never touches a released stream.
class CPreReadSource final : public qc::IPreReadSource {
public:
    explicit CPreReadSource(media::Ref<media::IMediaSource> source) : m_Source(std::move(source)) {}
    HRESULT Seek(std::int32_t stream, std::int32_t flags, double positionMs) override;

private:
    media::Ref<media::IMediaSource> m_Source;
};

// Records one stream's format in a properties object: a video format goes as "AVFormat" of an
// entry "VideoStreamInfo", an audio format of an entry "AudioStreamInfo" (inner: the entry to use,
// else a new one; flag: the entry's element flags). False when info is neither.
bool AddStreamInfoToProperties(media::IPropertyBag* properties, media::IPropertyBag* inner,
                               media::Object* info, std::uint32_t flag);

// A resource's offset inside a multicam clip and the time after it up to the clip's end (0 for an
// empty handle); the joiners of the media objects pass them on as lead-in and lead-out.
double GetResourceSyncOffset(const CResourceObject* resource);
double GetResourceTailOffset(const CResourceObject* resource);

// The evaluation context of an object's parameters at the container's current frame: the frame
// counted from the object's start and its duration, not limited ({0, 0} for an object without a
// container).
ParameterEvaluationContext MakeTimeContext(const CBaseObject* object);
// A context of the time and duration given, limited as the limitations say there (not limited
// without them).
ParameterEvaluationContext MakeTimeContext(const IParameterLimitations* limitations,
                                           std::int32_t time, std::int32_t duration);
ParameterEvaluationContextD MakeTimeContextAt(const IParameterLimitations* limitations, double time,
                                              std::int32_t duration);

// A delete zone of the source, as the destination descriptor keeps it.
using DeleteZone = TDeleteZone;

// The size a frame is converted to so that its pixels are square: keeps the height with a non-zero
// re-aspect mode, the width with mode 0; both rounded to even values.
struct DisplayCorrectedSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};
DisplayCorrectedSize ComputeDisplayCorrectedSize(std::int32_t width, std::int32_t height,
                                                 std::int32_t displayWidth,
                                                 std::int32_t displayHeight, std::int32_t mode);

// In-place buttons of the video object's rows (their ids are the change kinds the grid reports).
enum : int {
    kVideoBrowseCommand = 1002,
    kVideoExportLutCommand = 1003,
    kVideoCropToolsCommand = 1005,
    kVideoOriginalSizeCommand = 1006,
    kVideoSourceDurationCommand = 1007,
    kVideoResetStartTrimCommand = 1008,
    kVideoResetEndTrimCommand = 1009,
    kVideoUnTrimLeftCommand = 1010,
    kVideoUnTrimRightCommand = 1011,
    // The message the editor window gets to split the sound off (code 32).
    kVideoSplitSoundCode = 32,
};

class CVideoObject : public CDrawableObject,
                     public IMediaFileOwner,
                     public qc::editor::IMediaEditAccess,
                     public qc::editor::IMediaAudioAccess,
                     public qc::IWholeFrameSource {
public:
    static const ObjectClass kClass;
    struct Settings;
    CVideoObject();
    ~CVideoObject() override;

    const char* GetRuntimeClassName() const override { return "CVideoObject"; }
    // The video object section, then the base sections.
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // The base sections, then the video object section (always true).
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    using CDrawableObject::Load;
    using CDrawableObject::Save;
    bool IsKindOf(std::string_view className) const override;
    CVideoObject* Clone(int flags) override;
    // After the drawable copy, from another video object: the look always; with mode 0, bit 1 or
    // bit 4 the settings and timing, the track and the zone lists too unless only bit 4 is set;
    // with mode 0 or bit 8 (and the settings) the resources and the source (an undo copy shares
    // the opened descriptor).
    void Copy(const CDiagramEntity* source, int flags) override;
    // A title unique in the container, after the source file's name.
    void AssignDefaultName() override;

    // ---- time mapping --------------------------------------------------------------------------
    double GetPlaybackSpeed() const override;
    // The time in the joined stream (trim-relative) of an object-local frame.
    double FrameToSourceTime(int frame) const;
    // The source time of an object-local time, with a margin before the end and the source's
    // duration C (timeline and converter).
    double ObjectToSourceTime(double objectTime, double margin, double sourceDuration) const;

    // ---- durations and trims -------------------------------------------------------------------
    double GetSourceDuration(bool lessDeleteZones) const;
    double GetSourceDurationMs(bool lessDeleteZones) const override {
        return GetSourceDuration(lessDeleteZones);
    }
    double GetCuttedOffset() const { return m_CuttedOffset; }
    double GetCuttedROffset() const { return m_CuttedROffset; }
    double GetEndOffset() const;
    void SetCuttedOffsets(std::optional<double> start, std::optional<double> end);
    // No trims, played once at normal speed: what a copy shown whole in the cutting editor
    // plays. Only the object's own fields change; the source's descriptor, which the copy may
    // share with the original, keeps its lists and trims.
    void ResetTimingForCutting() {
        m_CuttedOffset = 0.0;
        m_CuttedROffset = kNoTrimEnd;
        m_Settings.LoopMode = 2;
        m_Settings.Reframing = 100;
    }
    void TakeOverEditedZones();
    // The source counts as cut: zones, trims or camera offsets.
    bool IsSourceCut() const;

    // ---- resources ------------------------------------------------------------------------------
    int GetResourceCount() const override;
    ResourceRef GetResource(int index) const override;
    bool SetResource(int index, const ResourceRef& resource) override;
    void SyncCameraResource();
    bool HasPlayableAudio() const override;
    int GetAudioTrack() const override { return m_AudioTrack; }
    IAudioReader* GetAudioReader() override { return &m_AudioReader; }
    IWaveformCache* GetWaveformCache() override { return &m_WaveformCache; }
    // What the audio reader takes from its owner.
    double GetAudioSourceDuration() const override { return m_SourceDuration; }
    double GetAudioVolume() const override { return m_Settings.AudioVolume; }
    bool IsPlayingBackwards() const override { return m_Settings.PlayingBackwards != 0; }
    int GetLoopMode() const override { return m_Settings.LoopMode; }
    int GetAudioStretchMethod() const override { return m_Settings.UseAudioStretchMode; }
    int GetAudioStretchingMode() const override { return m_Settings.AudioStretchingMode; }
    int GetAudioStretchingAntialiasing() const override {
        return m_Settings.AudioStretchingAntialiasing;
    }

    // ---- source --------------------------------------------------------------------------------
    void SetFileDesc(CFileDesc* fileDesc);
    // Holds another object's opened descriptor without building a joiner (copies for undo).
    void ShareFileDesc(CFileDesc* fileDesc);
    CFileDesc* GetFileDesc() const { return m_FileDesc.Get(); }
    CFileDesc* GetMediaFileDesc() const override { return m_FileDesc.Get(); }
    void FinishPendingReads() override { WaitPendingRead(); }
    // When the object leaves its container: drops the pending pre-read, resets the waveform and
    // frees the source's decoders.
    void ResetWaveformState() override;
    IAudioReader* ReOpenSourceFile(std::uint8_t flags) override;
    int ReCreateFileJoiner();
    void ResetAndRecreateJoiner();
    void OpenProxyFile(media::IPropertyBag* bag, CFileDesc* fileDesc);
    std::int32_t ResolveDecoderType(const CResourceVideo* resource, std::int32_t type) const;
    qc::formats::ProxyFrameSize GetProxySize(std::int32_t width, std::int32_t height,
                                             std::int32_t displayWidth,
                                             std::int32_t displayHeight) const;
    std::uint32_t ShouldCloseDecoderWhenInactive(bool checkMemory, std::int32_t type) const;
    bool WriteHDRSettings(bool createOnly);
    bool SetHDRSettingInt(const char* key, std::int32_t value);
    bool SetHDRSettingDouble(const char* key, double value);
    bool SetHDRSettingBool(const char* key, bool value);
    // The source item's choice (a library resource id) or its button (1002: browse for a file, or
    // for the animation object a new animation): the object and its edit group take the resource;
    // 1 when it changed. A cancelled dialog sets the item back to the current resource.
    int ChangeSourceResource(int itemId, int chosenId);
    // Saves the embedded LUT of the source to a ".cube" file; the path chooser gets the suggested
    // file name and answers the path (empty: cancelled). 1 written, 0 nothing to export or
    // cancelled, -1 failed.
    int ExportEmbeddedLUT(const std::function<std::string(const std::string&)>& choosePath);
    // The media source the audio reader reads: the joined stream for a cut source, else the file's
    // own source (replaced on every joiner rebuild).
    media::IMediaSource* GetAudioSource() const { return m_AudioReader.GetSource(); }

    // ---- property grid (VideoObjectGrid.cpp)
    // ------------------------------------------------------ The base rows, then "Video object
    // settings" (none when the edit group holds another class).
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // Applies one change to the object and its edit group; non-zero when the grid must be filled
    // again.
    int OnPropertyChanged(PropertyChange& change) override;
    void ReleaseGridItems() override;
    // Stores the track (when forced or when the source has it), gives it to the descriptor and,
    // with rebuild, re-creates the joiner and drops the waveform; toMulticam hands it to the
    // multicam clip's camera entry.
    void SetAudioTrack(int track, bool rebuild, bool toMulticam, bool force);
    // Hands the decoder settings to both media files ("VDecoderSettings").
    void SendDecoderSettings();
    // The rows of the category (null where a condition left one out).
    struct GridRows {
        GridItemRef category, video, decoder, processing, hdrMode, colorProfile, npl, toneMapping,
            level, desat, peak, deinterlacing, reaspect, embeddedLut, syncAudio;
        GridItemRef resolution, originalSize, duration, startTrim, startFrames, endTrim, endFrames,
            sourceDuration, cutting, borders, cropTools;
        GridItemRef stretch, resizeMode, fill, color, opacity;
        BlurBackgroundItems blur;
        GridItemRef loopMode, backwards, speed, reframingMode, flowType, quality, blurLevel;
        GridItemRef stretchMode, stretchingMode, antialiasing, volume, audioTrack, split;
    };
    const GridRows& GetGridRows() const { return m_Rows; }
    // Shows the cut borders in their row.
    void ShowBordersRow();

    // ---- commands (VideoObjectCommands.cpp)
    // -------------------------------------------------------- Crops the source to the rectangle's
    // aspect; false when nothing changes (no undo step then).
    bool AutoCrop() override;
    bool ResetCropping() override;
    bool FitWidthToSourceAspect() override;
    bool FitHeightToSourceAspect() override;
    // The current stream's size (less the borders where they leave something) around the centre.
    void SetOriginalSize() override;
    // The height the cropping editor works on: W * Q / P cut down to a multiple of 4 for a display
    // size (P, Q) other than the frame size, else the frame height.
    std::int32_t GetCropDisplayHeight() const;

    // ---- modal editors (VideoObjectEditors.cpp)
    // ----------------------------------------------------- The cropping editor over the source
    // (height H'); OK sets the borders in one undo step. False without a resource (24092) or when
    // cancelled.
    bool ShowCroppingEditor() override;
    // The cutting-and-splitting wizard (fromMenu: the container is marked modified on OK); false
    // without a descriptor (24092), with a transition mix, or when the panel is cancelled.
    bool ShowCutAndSplitWizard(bool fromMenu) override;
    const CResourceVideo* GetVideoResource() const { return m_VideoResource.Get(); }

    // ---- group edits (VideoObjectGroup.cpp): the edited object first, then each member ----------
    // "Decoder type": true when a hardware decoder could not be used on some object (it went back
    // to software there).
    bool ApplyGroupDecoderType(IGridItem* item, std::int32_t type);
    // "Tone mapping" (toneMapping true) or "Color profile": a changed value resets the level.
    void ApplyGroupToneMapping(IGridItem* item, bool toneMapping, std::int32_t value);
    // An HDR value pushed to the decoder settings of every open object.
    void ApplyGroupHDRInt(IGridItem* item, std::int32_t Settings::*place, const char* key,
                          std::int32_t value);
    void ApplyGroupHDRDouble(IGridItem* item, double Settings::*place, const char* key,
                             double value);
    void ApplyGroupHDRBool(bool Settings::*place, const char* key, bool value);
    // "Speed": the new "Reframing" and the durations that follow; true when a layer moved.
    bool ApplyGroupSpeed(IGridItem* item, std::int32_t reframing, const qc::TimeCodeFormat& format,
                         std::vector<CBaseObject*>* moved);
    // "Set the source duration": every object as long as its source at its speed.
    void RetimeGroupFromSource();
    // A resource for the object and its group: each re-opened and re-timed.
    bool ApplyGroupSourceResource(IGridItem* item, const ResourceRef& resource);

    // ---- frame reading and drawing -------------------------------------------------------------
    void PreparePreOwnBufferedImage() override;
    void PrepareFrame(const FixedRect& rect);
    void ReadImage(IObjectsContainer* container, int previousFrame);
    // Hands the frame just read to the child effects that work on the source (kind 0x100000 with
    // their switch on) while they are shown; a hidden one holding an image, or whose shown state
    // just changed, drops its cache instead. The shown ones are then asked, in order, for the size
    // of the frame they produce (SourceProjection).
    void RunSourceEffects(CBufferedImage& picture);
    // Whether the frame read is changed in place before it is shown (a source effect child, or
    // an opaque picture whose alpha is not set).
    bool NeedsOwnPixels(media::IVideoFrame& frame);
    // The frame size after the source effects of the last frame read (the frame's own without).
    SIZE SourceProjection() const { return m_SourceProjection; }
    bool ReadFrameAtTime(double time, media::Ref<media::Object>& sample, std::int32_t mode,
                         std::int32_t seekMode);
    void PreReadNextFrame(int previousFrame);
    // Lets the source files decode ahead on a worker while the scene reads frame after frame
    // (playing or exporting: the container's mode is not 0), up to "DecodeAheadFrames" frames
    // (3 unless set; 0 turns it off); single reads while editing decode nothing ahead.
    void UpdateDecodeAhead(IObjectsContainer* container);
    void DrawToBuffer(CBufferedImage& target, const FixedRect& fillRect, const FixedRect& frameRect,
                      bool blur);
    // The direct draw of the frame into the scene frame, then the base drawing.
    void DrawObjectInRect(CBufferedImage* frame, const FixedRect& rect, CBufferedImage* clip,
                          POINT clipPosition) override;
    // Whether the prepared frame's draw overwrites every pixel of the scene frame whatever it
    // held: the base's copy of the own picture, or the direct draw of an opaque frame (and its
    // background fill) over the whole scene frame.
    bool CopiesOpaquelyOver(const CBufferedImage& frame) override;
    void ApplyBlurBackgroundSettings(qc::pixel::BlurBackgroundParams& params);
    void InvalidateCache(bool withChildren = false) override;
    void ReloadChangedResources(int flags) override;
    // At an export's start and end: an export reads the originals.
    void ResetVideoSource() override { FollowReadingPurpose(); }
    void CollectUsedFeatures();
    std::pair<bool, bool> GetFillState() const;
    // Waits for the pending pre-read and drops it.
    void WaitPendingRead();
    // ---- the whole frame (qc::IWholeFrameSource) ------------------------------------------------
    // A top-level object at full opacity in the normal mode, with no effect or child shown, no
    // neutral-breaking adjustment, crop, mix, proxy, interpolation, speed change, reversal,
    // deinterlacing or HDR processing, placed exactly over the frame, whose stream has the frame's
    // size (square pixels), rate and no transparency; and whose source has not refused a planar
    // picture before.
    bool CanGiveWholeFrame(const qc::WholeFrameRequest& request) override;
    // The read of the current frame as ReadImage does it, asking the joined stream for the plain
    // decoded picture. The object's own picture is dropped: a later drawn frame reads again.
    bool ReadWholeFrame(const qc::WholeFrameRequest& request,
                        media::Ref<media::Object>& frame) override;

    // ---- state the other parts read ------------------------------------------------------------
    CBufferedImage& GetFrameImage() { return m_FrameImage; }
    bool HasFrameSource() const { return m_HasFrameSource; }
    bool IsDrawDirect() const { return m_DrawDirect; }
    const FixedRect& GetDirectRect() const { return m_DirectRect; }
    std::int32_t GetResolvedDecoderType() const { return m_ResolvedDecoderType; }
    // The joined stream reads the proxy file (its secondary inputs).
    bool IsProxyInJoiner() const override {
        const CDstFileDesc* dst = m_FileDesc ? m_FileDesc->m_pDstFileDesc.get() : nullptr;
        return dst && dst->UsesSecondaryInputs();
    }
    // The decoder hands over frames reduced to the preview's proxy size.
    bool IsReducedPreview() const override { return m_ProxyInJoiner; }
    qc::formats::ProxyFrameSize GetChosenProxySize() const { return m_ProxySize; }
    double GetJoinedDuration() const { return m_SourceDuration; }
    // The joined stream's durations as a rebuild reads them (the mapping checks set them).
    void SetJoinedDurations(double video, double audio) {
        m_SourceDuration = video;
        m_AudioDuration = audio;
    }
    double GetJoinedAudioDuration() const { return m_AudioDuration; }
    bool HasPendingRead() const { return m_PendingRead.hasResult; }
    // Reads of the joined stream made by ReadFrameAtTime (plain reads and interpolation reads).
    int GetFrameReadCount() const { return m_FrameReadCount; }
    bool IsInterpolatorDirty() const { return m_InterpolatorDirty; }
    media::IPropertyBag* GetDecoderSettings() const { return m_DecoderSettings.Get(); }
    std::int32_t GetPreferredProxyResolution() const { return m_PreferredProxyResolution; }
    void SetPreferredProxyResolution(std::int32_t code) { m_PreferredProxyResolution = code; }

    // Settings (the stored keys).
    struct Settings {
        std::int32_t ReSynchAudio = 0;
        std::int32_t ApplyEmbeddedLUT = 1;
        std::int32_t ReAspectMode = 2;
        std::int32_t LoopMode = 2;
        std::int32_t PlayingBackwards = 0;
        std::int32_t Reframing = 100;
        std::int32_t ReframingMode = 0;
        std::int32_t OpticalFlowType = 1;
        std::int32_t OpticalFlowQuality = 2;
        std::int32_t OpticalFlowBlur = 3;
        std::int32_t UseAudioStretchMode = 1;
        std::int32_t AudioStretchingMode = 0;
        std::int32_t AudioStretchingAntialiasing = 1;
        double AudioVolume = 0;
        std::int32_t Version = 1;
        std::int32_t StretchImage = 0;
        std::int32_t FillBackground = 0;
        std::uint32_t BackgroundColor = 0;
        BlurBackgroundBlock Blur;
        std::int32_t Mode = 2;
        std::int32_t OpenGLMode = 0;
        std::int32_t HWDecoderType = kDecoderTypeAutomatic;
        std::int32_t DeinterlacingMode = 0;
        // HDR block.
        std::int32_t HDRUsingMode = 0;
        bool HDRUseNPL = false;
        double HDRNPL = 100;
        std::int32_t HDRToneMappingAlgo = 0;
        std::int32_t HDRToneMapping = 0;
        bool HDRUseTMLevel = false;
        double HDRToneMappingLevel = 0;
        bool HDRUseTMDesat = true;
        double HDRToneMappingDesat = 0;
        bool HDRUseTMPeak = false;
        double HDRToneMappingPeak = 0;
        // Cropping rectangle in source pixels.
        RECT CuttedBorders{0, 0, 0, 0};
    };
    Settings& GetSettings() { return m_Settings; }
    const Settings& GetSettings() const { return m_Settings; }
    // The optical-flow setters mark the interpolator for a new configuration.
    void SetOpticalFlow(std::int32_t type, std::int32_t quality, std::int32_t blur);
    void SetAudioTrackValue(std::int32_t track) { m_AudioTrack = track; }
    std::vector<DeleteZone>& GetDeleteZones() { return m_DeleteZones; }
    std::vector<DeleteZone>& GetAllDeleteZones() { return m_AllDeleteZones; }
    const std::vector<double>& GetMarkers() const { return m_Markers; }

    // ---- what the editor's cutting and trimming operations use ----------------------------------
    double GetEditSpeed() const override { return GetPlaybackSpeed(); }
    bool IsReversed() const override { return IsPlayingBackwards(); }
    // The audio settings an audio object split from this video takes over.
    qc::editor::SharedAudioSettings GetSharedAudio() const override {
        const Settings& v = m_Settings;
        return {m_AudioTrack,          v.AudioVolume,         v.LoopMode,
                v.PlayingBackwards,    v.Reframing,           v.ReSynchAudio,
                v.UseAudioStretchMode, v.AudioStretchingMode, v.AudioStretchingAntialiasing};
    }
    void SetSharedAudio(const qc::editor::SharedAudioSettings& s) override {
        m_AudioTrack = s.AudioTrack;
        m_Settings.AudioVolume = s.AudioVolume;
        m_Settings.LoopMode = s.LoopMode;
        m_Settings.PlayingBackwards = s.PlayingBackwards;
        m_Settings.Reframing = s.Reframing;
        m_Settings.ReSynchAudio = s.ReSynchAudio;
        m_Settings.UseAudioStretchMode = s.UseAudioStretchMode;
        m_Settings.AudioStretchingMode = s.AudioStretchingMode;
        m_Settings.AudioStretchingAntialiasing = s.AudioStretchingAntialiasing;
    }
    double GetInPoint() const override { return m_CuttedOffset; }
    double GetOutPoint() const override { return m_CuttedROffset; }
    void SetCutPoints(std::optional<double> in, std::optional<double> out) override {
        SetCuttedOffsets(in, out);
    }
    bool HasMediaSource() const override { return m_VideoResource && m_FileDesc; }
    double GetSourceLength(bool lessZones) const override { return GetSourceDuration(lessZones); }
    std::vector<DeleteZone>& DeleteZones() override { return m_DeleteZones; }
    std::vector<DeleteZone>& AllDeleteZones() override { return m_AllDeleteZones; }
    CFileDesc* GetEditFileDesc() const override { return m_FileDesc.Get(); }
    void RebuildFileJoiner() override { ReCreateFileJoiner(); }
    void ReOpenSource(std::uint8_t flags) override { ReOpenSourceFile(flags); }
    bool TakeOverSource(CFileDesc* source) override;
    void ResetPlayback() override {
        if (m_FileDesc)
            ResetAndRecreateJoiner();
    }
    void InvalidateImage() override { InvalidateCache(false); }
    void SetAudioTrackQuiet(int track) override { m_AudioTrack = track; }
    std::vector<double>& SplitMarkers() override { return m_Markers; }

private:
    // The stored section's plain keys, in the order they are written.
    std::vector<qc::keyed::Field> StoredFields();
    // The frame rate of the project (0 without one).
    double FrameRate() const;
    // The joined stream of the destination descriptor, or null.
    media::IMediaSource* JoinedStream() const;
    // The file's own media source, or null.
    media::Ref<media::IMediaSource> FileSource() const;
    void CopyCutsIntoDescriptor();
    void ReplaceAudioSource();
    bool UseProxyInJoiner() const;
    bool SceneUsesProxies() const;
    // Rebuilds the joined stream on the originals when it reads the preview's proxy and the
    // container's frames are for a file (an export or tracking), whichever command made the object
    // and opened its source. The proxy comes back with the scene's proxy switch: a rebuild onto it
    // at an export's end left a cut clip's picture black once the switch went off.
    void FollowReadingPurpose();
    std::uint32_t ReleaseFlagsWhenInactive() const;
    void LogOpenFailure(const std::string& path, std::int32_t decoderType);
    // One frame of the selected video stream in ms (0 when its rate is unknown).
    double StreamFramePeriod() const;
    bool EnsureFrameConverter(std::int32_t width, std::int32_t height);
    // Asks the joined stream for plain decoded pictures (ReadWholeFrame) or for BGRA ones.
    void SetPlanarReads(bool on);
    bool InterpolateAt(double time, media::Ref<media::Object>& sample, std::int32_t mode);
    void ReleaseImages();
    void CopyStockImage();
    std::int32_t PreparedLocalFrame() const;

    // The synchronised edits of the plain settings (the synch source's value when the notice asks).
    void SyncSetting(IGridItem* item, std::int32_t Settings::*place,
                     const PropertyChangeNotice* notice,
                     const std::function<void(CVideoObject&)>& effect);
    void ApplySetting(IGridItem* item, std::int32_t Settings::*place, std::int32_t value,
                      const std::function<void(CVideoObject&)>& effect);
    void FillCategory(const GridRefreshContext& context);
    void UpdateHDRStates();
    void ShowTrimRows();

    GridRows m_Rows;
    Settings m_Settings;
    qc::audio::WaveformCache m_WaveformCache;
    CBufferedImage m_FrameImage;
    VideoResourceRef m_VideoResource;
    ResourceRef m_MulticamResource;
    bool m_HasFrameSource = false;
    FileDescRef m_FileDesc;
    qc::audio::CAudioReader m_AudioReader;
    media::Ref<media::IPropertyBag> m_DecoderSettings;
    bool m_DrawDirect = false;
    bool m_LastSourceTimeValid = false;
    double m_LastSourceTime = 0;
    std::int32_t m_FrameCacheId = 0;
    std::int32_t m_AppliedReAspectMode = -1;
    double m_SourceDuration = 0;
    double m_AudioDuration = 0;
    double m_CuttedOffset = 0;
    double m_CuttedROffset = kNoTrimEnd;
    std::int32_t m_AudioTrack = 0;
    bool m_InterpolatorDirty = true;
    bool m_InterpolatorFailed = false;
    media::Ref<media::IPropertyBag> m_JoinerBag;
    std::int32_t m_InterpolatorMode = 0;
    std::vector<double> m_Markers;
    std::vector<DeleteZone> m_DeleteZones;
    std::vector<DeleteZone> m_AllDeleteZones;
    bool m_RebuildJoinerOnReopen = false;
    bool m_ProxyInJoiner = false;
    // What the joined stream was built for: -1 not built, 0 originals, 1 the preview's proxy.
    std::int32_t m_JoinerReadsProxy = -1;
    std::int32_t m_PreferredProxyResolution = 0;
    qc::formats::ProxyFrameSize m_ProxySize;
    std::int32_t m_ResolvedDecoderType = kDecoderTypeAutomatic;
    std::string m_UploadShaderText;
    FixedRect m_DirectRect;
    media::Ref<media::IFrameInterpolator> m_FrameInterpolator;
    media::Ref<media::Object> m_FrameFormat;
    media::Ref<media::IFrameConverter> m_FrameConverter;
    media::Ref<media::Object> m_ConvertedFrame;
    qc::PreReadResult m_PendingRead;
    // The files last told how far to decode ahead, and what they were told.
    const media::IMediaFile* m_DecodeAheadFile = nullptr;
    const media::IMediaFile* m_DecodeAheadProxy = nullptr;
    std::int32_t m_DecodeAheadFrames = 0;
    bool m_FillStateCached = false;
    bool m_BlurFillActive = false;
    int m_PreparedFrame = -1;
    int m_FrameReadCount = 0;
    SIZE m_SourceProjection{0, 0};
    // What the joined stream was last told of plain decoded pictures, and which stream.
    const media::IMediaSource* m_PlanarJoiner = nullptr;
    bool m_PlanarReads = false;
    // The source gave a converted picture where a plain one was asked: not asked again.
    bool m_WholeFramesRefused = false;
};
