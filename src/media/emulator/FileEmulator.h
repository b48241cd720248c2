#pragma once
// CFileEmulator serves a project, or one scene of it, to the media layer as if it were a media
// file: consumers start it, seek, read frame after frame and sample after sample until a read gives
// S_OK without an object, and stop it. Frames are 32-bit BGRA pictures of the project drawn at the
// format size; sound is the scenes' mixed 16-bit PCM, resampled when the consumer asks for another
// rate or channel count, and silence where a scene gives none before its end (each scene's sound
// lasts as long as its pictures). Disabled scenes are skipped; with a single scene set only that
// scene plays.
//
// The object answers media::IMediaSource and media::IMediaFile (its template role); the named
// operations below are the emulator's own and the interface calls map onto them. Every operation
// except the plain setters runs under one recursive mutex.
//
// Times are milliseconds; scene durations and starts are frames. Frame n of the project begins at
// n * 1000 / frame rate ms, and a time t shows frame ceil(t * frame rate / 1000).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "media/emulator/Playback.h"
#include "media/resample/Resampler.h"
#include "pixel/image/BufferedImage.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaSource.h"

namespace qc::opengl {
class COpenGL;
}

namespace qc {

// {30F9FCD9-3F87-4069-A9D7-8F37C7497C73}
inline constexpr GUID CLSID_FileEmulator{
    0x30F9FCD9, 0x3F87, 0x4069, {0xA9, 0xD7, 0x8F, 0x37, 0xC7, 0x49, 0x7C, 0x73}};

// Drawing modes.
constexpr std::int32_t kDrawFrameWithCheckerboard = 1; // content over the transparency checkerboard
constexpr std::int32_t kDrawFrameWithAlpha = 2;        // alpha kept, no checkerboard
constexpr std::int32_t kDrawCanvas = 3;                // the visible canvas rectangle at the zoom
constexpr std::int32_t kDrawCanvasThroughWork = 4;     // as 3, through a work image

// Frame flag pairs (bits cleared, bits set) the emulator gives its frames.
struct FrameFlagChange {
    std::uint32_t clear = 0;
    std::uint32_t set = 0;
};
constexpr FrameFlagChange kFlagsHasAlpha{0, 2};
constexpr FrameFlagChange kFlagsFormatChanged{0, 12};
constexpr FrameFlagChange kFlagsCanvasFrame{8, 4};
void ChangeFrameFlags(media::IVideoFrame& frame, FrameFlagChange change);

// The preview-size limit of a quality (1 to 6: 144, 240, 360, 480, 720, 1080 lines): when the
// height exceeds it, the scale that brings it down and the new size (width rounded).
struct PreviewLimit {
    bool applied = false;
    double scale = 1.0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
PreviewLimit GetPreviewLimit(std::int32_t quality, std::int32_t width, std::int32_t height,
                             double scale);

// The frame a time shows: ceil(t * rate / 1000), guarded against rounding just above a whole
// frame.
std::int64_t FrameIndexAt(double ms, double frameRate);

// A scene's duration in frames, a negative one counting as none.
std::int64_t SceneFrames(const IPlaybackScene& scene);

// The bit rate the video format declares: height * width * rate * 32 bits, rounded.
std::int64_t EmulatorBitRate(std::int32_t width, std::int32_t height, double frameRate);

// Points the image at a frame's pixels (top row first, whatever the frame's row order); false when
// the frame has no buffer.
bool AttachFrameImage(pixel::CBufferedImage& image, media::IVideoFrame& frame, std::int32_t width,
                      std::int32_t height);

class CFileEmulator final : public media::IMediaSource, public media::IMediaFile {
public:
    // A new emulator; S_OK, E_POINTER for a null out, E_OUTOFMEMORY.
    static HRESULT CreateInstance(media::Ref<CFileEmulator>* out);

    void* Query(const GUID& iid) override;

    // ---- Configuration (no lock: called before the object is handed over) ----
    void SetProject(IPlaybackProject* project);
    void SetScene(IPlaybackScene* scene);
    void SetBackgroundDrawingMode(std::int32_t mode) { m_BackgroundDrawingMode = mode; }
    void SetPreparingThreads(std::int32_t count) { m_PreparingThreads = count; }
    void SetPreviewQuality(std::int32_t quality) { m_PreviewQuality = quality; }
    // Frames with alpha (mode 2) at the project's size only: a frame that one opaque source shows
    // alone is served as that source's planar YUV picture (IPlaybackScene::ReadWholeFrame) in
    // place of a BGRA drawing, for a consumer that encodes YUV. Off unless set.
    void SetPlanarFrames(bool on) { m_bPlanarFrames = on; }
    bool GetPlanarFrames() const { return m_bPlanarFrames; }
    // Stores value + 1 clamped to 1..3.
    void SetFrameStep(std::int32_t value);
    std::int32_t GetFrameStep() const { return m_FrameStep; }
    // The application's GL device for OpenGL processing (null: every frame is drawn on the CPU).
    void SetGLDevice(opengl::COpenGL* device) { m_pGLDevice = device; }
    // The canvas rectangle of modes 3 and 4 (re-initialises the format at once while started).
    void SetFormat(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y,
                   double zoom, std::uint32_t colour);
    void SetOffsetX(std::int32_t x);
    void SetOffsetY(std::int32_t y);
    PlaybackProjectRef GetProject() const { return m_Project; }
    PlaybackSceneRef GetScene() const { return m_SingleScene; }
    double GetSizeScale() const { return m_SizeScale; }

    // ---- Start and stop ----
    HRESULT Start(media::Object* bag);
    HRESULT Stop();
    bool IsStarted() const { return m_bStarted.load(); }

    // ---- The emulator's operations ----
    HRESULT ExecuteCommand(std::int32_t operation, media::Object* bag, std::int32_t* out);
    HRESULT SeekVideo(double ms);
    HRESULT SeekVideoBy(double offset);
    HRESULT SeekAudioBy(double offset);
    HRESULT ReadVideoFrame(media::Ref<media::Object>& frame);
    HRESULT get_Duration(double* ms);
    HRESULT get_VideoPosition(double* ms);
    HRESULT get_AudioPosition(double* ms);
    HRESULT get_Started(std::int32_t* started);
    HRESULT put_audioFormat(media::Object* format);
    HRESULT get_Profile(media::Ref<media::Object>& profile);
    HRESULT put_Profile(media::Object* profile);
    HRESULT get_Config(media::Ref<media::Object>& config);
    HRESULT put_Config(media::Object* bag);
    // "BackgroundDrawingMode" and "PlanarFrames" (SetPlanarFrames: what a consumer that takes
    // planar frames sends its source) only, exact names; other names are ignored. Both S_OK.
    HRESULT SetProperty(std::string_view name, const media::Value& value);
    HRESULT GetProperty(std::string_view name, media::Value& value) override;

    // ---- State read by tests and callers ----
    double GetTotalDurationMs() const { return m_TotalDuration; }
    bool HasAudio() const { return m_bHasAudio; }
    bool NeedsResampling() const { return m_bNeedResample; }
    std::int32_t GetFormatWidth() const { return m_FormatWidth; }
    std::int32_t GetFormatHeight() const { return m_FormatHeight; }
    std::int32_t GetDrawnWidth() const { return m_DrawnWidth; }
    std::int32_t GetDrawnHeight() const { return m_DrawnHeight; }
    double GetDrawingScale() const { return m_DrawingScale; }
    media::AudioFormatInfo GetOutputAudioFormat() const;

    // ---- media::IMediaSource and media::IMediaFile ----
    media::Result ReleaseResources(std::int32_t stream, std::uint32_t mask) override;
    media::Result GetVideoStreamCount(std::int32_t* count) override;
    media::Result GetAudioStreamCount(std::int32_t* count) override;
    media::Result SelectVideoStream(std::int32_t index) override;
    media::Result SelectAudioStream(std::int32_t index) override;
    media::Result GetVideoDuration(std::int32_t stream, double* ms) override;
    media::Result GetAudioDuration(std::int32_t stream, double* ms) override;
    media::Result GetTotalDuration(std::int32_t stream, double* ms) override;
    media::Result GetVideoFormat(std::int32_t stream, media::Ref<media::Object>& format) override;
    media::Result GetAudioFormat(std::int32_t stream, media::Ref<media::Object>& format) override;
    media::Result GetSourceFormat(std::int32_t stream, media::Ref<media::Object>& format) override;
    media::Result SetVideoOutputFormat(const media::VideoFormatInfo& format) override;
    media::Result GetVideoOutputFormat(media::VideoFormatInfo* format) override;
    media::Result Seek(std::int32_t stream, std::int32_t mode, double ms) override;
    media::Result ReadFrame(std::int32_t stream, std::int32_t reserved,
                            media::Ref<media::Object>& frame) override;
    media::Result SetAudioOutputFormat(const media::AudioFormatInfo& format) override;
    media::Result GetAudioOutputFormat(media::AudioFormatInfo* format) override;
    media::Result SeekAudio(double ms) override;
    media::Result ReadAudio(double ms, media::Ref<media::Object>& sample) override;
    media::Result PutProperty(std::string_view key, const media::Value& value) override;
    media::Result Execute(std::int32_t command, media::Object* input,
                          media::Ref<media::Object>* output) override;
    // IMediaFile (template role).
    media::Result Command(std::int32_t code, media::Object* input,
                          media::Ref<media::Object>* output) override;
    media::Result GetFileType(std::int32_t* type) override;
    media::Result GetTags(media::Ref<media::Object>& tags) override;
    media::Result GetVideoDecoder(std::int32_t reserved, std::int32_t index,
                                  media::Ref<media::Object>& decoder) override;
    media::Result GetCapability(std::int32_t stream, std::int32_t capability,
                                std::int16_t* flag) override;
    media::Result GetDataStreamCount(std::int32_t* count) override;
    media::Result GetDataFormat(std::int32_t index, media::Ref<media::Object>& format) override;
    media::Result GetDataDecoder(std::int32_t index, media::Ref<media::Object>& decoder) override;
    media::Result SetProfile(media::Object* document) override;
    media::Result Advise(const GUID& iid, media::IEventSink* sink, std::uint32_t* cookie) override;
    media::Result Unadvise(std::uint32_t cookie) override;
    media::Result Raise(std::int32_t dispatchId, std::span<media::Value> args,
                        std::span<const bool> byRef) override;

private:
    CFileEmulator();
    ~CFileEmulator() override;

    // One play position (video or audio).
    struct Position {
        PlaybackSceneRef scene;
        std::int32_t index = -1;
        std::int64_t start = 0; // frames before the scene
        double time = 0;        // ms
        bool mark = true;
        void Reset() {
            scene.Reset();
            index = -1;
            start = 0;
            time = 0;
            mark = true;
        }
    };

    bool StartEmulator();
    void StopEmulator();
    double FrameRate() const;
    double FramesToMs(std::int64_t frames) const { return double(frames) * 1000.0 / FrameRate(); }
    // Chooses the scene holding a time: the single scene, or a walk over the scene list.
    void SeekPosition(Position& position, double ms);
    void SetSceneTime(IPlaybackScene& scene, double ms, std::int64_t start);
    // The video walk past the end of its scene, into the next one of the list when there is one.
    void LeaveVideoScene(std::int64_t duration);
    // How many scenes of the list lie wholly behind a walk.
    std::size_t ScenesBehind(const Position& position) const;
    // The scenes behind the video walk and, once sound is read, the sound walk close their
    // objects' media files: an export of many scenes keeps only the files it reads open.
    void ReleaseScenesBehind();

    // Frames.
    void CreateFrame(media::Ref<media::Object>& out, double duration);
    media::Ref<media::IVideoFrame> ChooseFrame();
    // The scene's planar picture for the current frame (SetPlanarFrames), stamped as a frame of
    // ours; the objects are collected either way.
    bool ReadWholeFrame(IPlaybackScene& scene, media::Ref<media::Object>& out, double duration);
    void DrawFrame(IPlaybackScene& scene, bool content);
    void DrawCanvas(IPlaybackScene& scene, bool content, bool openGL);
    // The work image blended with its alpha over the frame image, both origins at (0, 0) for it.
    void BlendWorkImageAtZeroOrigins();
    // The canvas content of a frame with objects: drawn into the work image, then over the
    // checkerboard, or copied when the work image came out opaque.
    void DrawCanvasContent(IPlaybackScene& scene, bool throughWork);
    std::size_t CachedFrameLimit() const;
    bool CreateImage(pixel::CBufferedImage& image, std::int32_t width, std::int32_t height,
                     bool zeroFill, bool videoMemory);
    bool ToVideoMemory(pixel::CBufferedImage& image, std::int32_t width, std::int32_t height);
    bool DownloadImage(pixel::CBufferedImage& image);
    std::int32_t BindSharedTexture();
    void UnbindSharedTexture();

    // Sound.
    bool SetUpAudio();
    HRESULT ReplaceResampler(const char* function);
    HRESULT ReturnResampled(const void* data, std::size_t bytes, media::Ref<media::Object>& out);

    // Format.
    void InitFormat();

    std::recursive_mutex m_Mutex;
    // Requests to give up the frame being read (media::kKeyAbandonSeek), and the group of the
    // readers of the scene it draws: both are used from any thread.
    std::atomic<std::uint64_t> m_Abandons{0};
    std::atomic<std::uint64_t> m_ReadingGroup{0}; // 0 while no frame is drawn

    media::Ref<media::Object> m_ConfigBag;
    media::Ref<media::Object> m_IoCore;
    media::Ref<media::IVideoFormat> m_VideoFormat;
    // Frames kept for reuse: a consumer that holds the frame it was given until it asks for the
    // next one (as the export's sequence does) gets the two in turn instead of a new frame each
    // time, and one that keeps a few frames queued (the player) cycles through as many, up to
    // what CachedFrameLimit allows for the frame size.
    std::vector<media::Ref<media::IVideoFrame>> m_CachedFrames;
    std::unique_ptr<CResampler> m_pResampler;
    WaveFormat m_InputWaveFormat;
    WaveFormat m_OutputWaveFormat;
    media::Ref<media::IAudioFormat> m_InputAudioFormat;
    media::Ref<media::IAudioFormat> m_OutputAudioFormat;

    pixel::CBufferedImage m_FrameImage;
    pixel::CBufferedImage m_WorkImage;
    // The work image of canvas frames with objects, kept from frame to frame.
    pixel::CBufferedImage m_ContentImage;

    std::vector<PlaybackSceneRef> m_Scenes;
    PlaybackProjectRef m_Project;
    PlaybackSceneRef m_SingleScene;

    double m_TotalDuration = 0;
    std::int32_t m_FrameStep = 1;
    std::int32_t m_PreparingThreads = -1;

    std::int32_t m_PreviewQuality = 0;
    double m_DrawingScale = 1.0;
    double m_SizeScale = 1.0;
    std::int32_t m_DrawnWidth = 0;
    std::int32_t m_DrawnHeight = 0;
    std::int32_t m_FormatWidth = 0;
    std::int32_t m_FormatHeight = 0;
    // The size SetFormat was given, before the preview limit.
    std::int32_t m_AskedFormatWidth = 0;
    std::int32_t m_AskedFormatHeight = 0;
    std::int32_t m_OffsetX = 0;
    std::int32_t m_OffsetY = 0;
    double m_Zoom = 0.0;
    std::uint32_t m_FillColour = 0;
    bool m_bFormatChanged = true;

    Position m_Video;
    Position m_Audio;
    // Where the sound walk's scene stands in its own sound (ms from its start): it runs ahead of
    // the audio time by what the resampler holds.
    double m_AudioSceneMs = 0;

    bool m_bHasAudio = false;
    bool m_bAudioRead = false;        // sound was read since the start
    std::size_t m_ReleasedScenes = 0; // the scenes before it released their media
    std::int32_t m_BackgroundDrawingMode = kDrawFrameWithCheckerboard;
    bool m_bHasObjects = false;
    bool m_bPlanarFrames = false;
    bool m_bNeedResample = false;
    bool m_bSharedTextureReady = false;
    std::atomic<bool> m_bStarted{false};
    opengl::COpenGL* m_pGLDevice = nullptr;
};

// The emulator over a project, playing one scene of it when `scene` is given: what the application
// registers as its factory of project media sources. S_OK and the new object (IMediaSource,
// IMediaFile), E_POINTER for a null project or E_OUTOFMEMORY.
HRESULT CreateFileEmulator(IPlaybackProject* project, IPlaybackScene* scene,
                           media::Ref<CFileEmulator>& emulator);

} // namespace qc
