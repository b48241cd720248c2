// The emulator's frames: a video frame of the media layer, stamped with its media time, whose
// buffer the scene is drawn into at the current time in the emulator's drawing mode.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gl/canvas/GLCanvas.h"
#include "media/emulator/FileEmulator.h"
#include "platform/media/classes/Create.h"
#include "platform/win/Log.h"

namespace qc {

namespace {

constexpr std::uint32_t kNoTint = 0;

// The frame's pixels as the canvas image reads them; keeps the frame alive while attached.
class CFramePixels final : public pixel::IVideoFrameBuffer {
public:
    explicit CFramePixels(media::IVideoFrame& frame) : m_frame(&frame) {}
    uint32_t GetFlags() override { return m_frame->GetFlags(); }
    int32_t GetPlaneStride(int32_t plane) override {
        std::int32_t pitch = 0;
        m_frame->GetPlane(plane, &pitch);
        return pitch;
    }
    uint8_t* GetPlaneData(int32_t plane) override { return m_frame->GetPlane(plane, nullptr); }

private:
    media::Ref<media::IVideoFrame> m_frame;
};

} // namespace

void ChangeFrameFlags(media::IVideoFrame& frame, FrameFlagChange change) {
    frame.SetFlags((frame.GetFlags() & ~change.clear) | change.set);
}

bool AttachFrameImage(pixel::CBufferedImage& image, media::IVideoFrame& frame, std::int32_t width,
                      std::int32_t height) {
    // The frame hands its first displayed row with a signed pitch (negative for rows stored
    // bottom-up), which is the image's own view: row 0 at the top, whatever the storage order.
    return image.AttachFrame(std::make_shared<CFramePixels>(frame), width, height) == 1;
}

std::size_t CFileEmulator::CachedFrameLimit() const {
    // Enough for the player's queue, the frame shown and the one being drawn at 1080p; fewer for
    // larger frames, never less than the two a reader that holds one frame needs.
    constexpr std::size_t kMostFrames = 8, kMostBytes = std::size_t(96) << 20;
    const std::size_t bytes =
        std::size_t(std::max(m_FormatWidth, 1)) * std::size_t(std::max(m_FormatHeight, 1)) * 4;
    return std::clamp<std::size_t>(kMostBytes / bytes, 2, kMostFrames);
}

media::Ref<media::IVideoFrame> CFileEmulator::ChooseFrame() {
    // A cached frame is reused once the consumer has let it go (only our reference is left).
    for (const auto& cached : m_CachedFrames)
        if (cached && cached->GetRefCount() <= 1)
            return cached;
    media::Ref<media::IVideoFrame> frame;
    HRESULT hr = media::create(media::CLSID_VideoFrame, frame);
    if (SUCCEEDED(hr)) {
        const std::uint32_t layout =
            m_VideoFormat ? m_VideoFormat->GetInfo().pixelFormat : media::kPixelFormatBGRA;
        hr = frame->Allocate(m_FormatWidth, m_FormatHeight, layout);
    }
    if (FAILED(hr)) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X", unsigned(hr));
        return {};
    }
    if (m_CachedFrames.size() < CachedFrameLimit())
        m_CachedFrames.push_back(frame);
    return frame;
}

bool CFileEmulator::ReadWholeFrame(IPlaybackScene& scene, media::Ref<media::Object>& out,
                                   double duration) {
    scene.CollectObjects(m_DrawingScale);
    media::Ref<media::Object> picture;
    if (!m_bHasObjects ||
        !scene.ReadWholeFrame(m_FormatWidth, m_FormatHeight, FrameRate(), picture))
        return false;
    auto frame = media::Query<media::IVideoFrame>(picture);
    if (!frame || frame->GetWidth() != m_FormatWidth || frame->GetHeight() != m_FormatHeight)
        return false;
    // The reader's flags name the picture's matrix; it is opaque.
    frame->SetFlags(frame->GetFlags() & ~media::kFrameHasAlpha);
    if (auto times = media::Query<media::IMediaSample>(frame)) {
        times->SetMark(m_Video.mark ? -1 : 0);
        times->SetTimes(m_Video.time, duration);
    }
    out = media::Ref<media::Object>(static_cast<media::IVideoFrame*>(frame.Get()));
    return true;
}

void CFileEmulator::CreateFrame(media::Ref<media::Object>& out, double duration) {
    // A frame of one opaque source alone goes as that source's picture. Only frames with alpha at
    // the project's own size, drawn on the CPU, are served so: the other modes draw a canvas.
    // The collection stays valid for the drawing: the scene's lock is held over both.
    bool collected = false;
    std::unique_lock<std::recursive_mutex> collectedLock;
    if (m_bPlanarFrames && m_Video.scene && m_BackgroundDrawingMode == kDrawFrameWithAlpha &&
        m_DrawingScale == 1.0 && m_Video.scene->HasContainer() &&
        (m_Video.scene->GetProcessingMode() != kPlaybackOpenGL || !m_pGLDevice)) {
        IPlaybackScene& scene = *m_Video.scene;
        if (std::recursive_mutex* guard = scene.GetFrameMutex())
            collectedLock = std::unique_lock(*guard);
        if (ReadWholeFrame(scene, out, duration))
            return;
        collected = true;
    }
    media::Ref<media::IVideoFrame> frame = ChooseFrame();
    if (!frame)
        return;
    // Ready for new content: the flags of its previous use go.
    frame->SetFlags(0);
    if (auto times = media::Query<media::IMediaSample>(frame)) {
        times->SetMark(m_Video.mark ? -1 : 0);
        times->SetTimes(m_Video.time, duration);
    }
    if (m_BackgroundDrawingMode == kDrawCanvas ||
        m_BackgroundDrawingMode == kDrawCanvasThroughWork) {
        ChangeFrameFlags(*frame, m_bFormatChanged ? kFlagsFormatChanged : kFlagsCanvasFrame);
        m_bFormatChanged = false;
    }
    out = media::Ref<media::Object>(static_cast<media::IVideoFrame*>(frame.Get()));
    if (!m_Video.scene)
        return;
    if (!AttachFrameImage(m_FrameImage, *frame, m_FormatWidth, m_FormatHeight))
        return;
    // It starts opaque; drawing that leaves transparency clears the flag.
    m_FrameImage.SetOpaque(true);
    IPlaybackScene& scene = *m_Video.scene;
    bool openGL = false;
    if (scene.HasContainer()) {
        std::recursive_mutex* guard = scene.GetFrameMutex();
        std::unique_lock<std::recursive_mutex> sceneLock;
        if (guard)
            sceneLock = std::unique_lock(*guard);
        openGL = scene.GetProcessingMode() == kPlaybackOpenGL && m_pGLDevice;
        if (openGL && !ToVideoMemory(m_FrameImage, m_FormatWidth, m_FormatHeight))
            openGL = false;
        if (!collected)
            scene.CollectObjects(m_DrawingScale);
        const bool content = m_bHasObjects && scene.HasObjectsToDraw();
        if (m_BackgroundDrawingMode == kDrawCanvas ||
            m_BackgroundDrawingMode == kDrawCanvasThroughWork)
            DrawCanvas(scene, content, openGL);
        else
            DrawFrame(scene, content);
    }
    if (m_FrameImage.TextureId() != -1) {
        // No texture sharing with the consumer here: the picture comes back into the frame.
        if (openGL && !m_bSharedTextureReady)
            BindSharedTexture();
        if (!DownloadImage(m_FrameImage))
            QC_LOG_ERROR("Frame download from video memory failed");
    }
    if (!m_FrameImage.IsOpaque())
        ChangeFrameFlags(*frame, kFlagsHasAlpha);
    m_FrameImage.Release();
}

void CFileEmulator::DrawFrame(IPlaybackScene& scene, bool content) {
    SceneRenderSwitches render;
    render.buildOrder = true;
    render.background = true;
    if (m_BackgroundDrawingMode != kDrawFrameWithCheckerboard) {
        render.markNotOpaque = content;
        scene.Render(m_FrameImage, m_DrawingScale, m_PreparingThreads, render);
        return;
    }
    render.checkerboard = true;
    if (!content) {
        scene.Render(m_FrameImage, m_DrawingScale, m_PreparingThreads, render);
        return;
    }
    m_FrameImage.DrawCheckerboardWholeWithOptions(kNoTint, nullptr);
    if (!CreateImage(m_WorkImage, m_FormatWidth, m_FormatHeight, true, false))
        return;
    m_WorkImage.SetOriginDouble(m_FrameImage.OriginXDouble(), m_FrameImage.OriginYDouble());
    render.markNotOpaque = true;
    scene.Render(m_WorkImage, m_DrawingScale, m_PreparingThreads, render);
    BlendWorkImageAtZeroOrigins();
    m_WorkImage.Release();
}

void CFileEmulator::DrawCanvas(IPlaybackScene& scene, bool content, bool openGL) {
    const bool throughWork = m_BackgroundDrawingMode == kDrawCanvasThroughWork;
    const SceneRenderSwitches none;
    // With content the fill waits for it (DrawCanvasContent).
    if (!content)
        m_FrameImage.FillWithOptions(m_FillColour, nullptr);
    m_FrameImage.SetOrigin(std::int32_t(std::lround(m_OffsetX * m_SizeScale)),
                           std::int32_t(std::lround(m_OffsetY * m_SizeScale)));
    const RECT rect{0, 0, m_DrawnWidth, m_DrawnHeight};
    if (!content) {
        if (!throughWork) {
            scene.DrawBackground(m_FrameImage, &rect, true);
            scene.Render(m_FrameImage, m_DrawingScale, m_PreparingThreads, none);
            return;
        }
        // The work image stays for the next frame of the same size.
        const bool sized = m_WorkImage.Width() == m_DrawnWidth &&
                           m_WorkImage.Height() == m_DrawnHeight &&
                           (m_WorkImage.Pixels() || m_WorkImage.TextureId() != -1);
        if (!sized && !CreateImage(m_WorkImage, m_DrawnWidth, m_DrawnHeight, true, openGL))
            return;
        scene.DrawBackground(m_WorkImage, &rect, true);
        scene.Render(m_WorkImage, m_DrawingScale, m_PreparingThreads, none);
        m_WorkImage.BitBltToAt(m_FrameImage, 0, 0, nullptr);
        return;
    }
    DrawCanvasContent(scene, throughWork);
}

namespace {

// Whether every pixel of the image has alpha 255.
bool AllOpaque(pixel::CBufferedImage& image, const pixel::StripeOptions* options) {
    std::uint8_t* pixels = image.Pixels();
    if (!pixels || image.BitsPerPixel() != 32)
        return false;
    const pixel::ImageView view{pixels, image.Width(), image.Height(), image.Stride()};
    const pixel::StripeKernel kernel = [](const pixel::ImageView&, const pixel::ImageView& t,
                                          std::uint64_t, std::int32_t first, std::int32_t count) {
        const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        for (std::int32_t y = first; y < first + count; ++y) {
            const std::uint8_t* row = pixel::GetRowAddress(t.data, y, t.stride);
            __m128i all = _mm_set1_epi32(-1);
            std::int32_t x = 0;
            for (; x + 16 <= t.width; x += 16) {
                const auto* p = reinterpret_cast<const __m128i*>(row + std::ptrdiff_t(x) * 4);
                all = _mm_and_si128(
                    all,
                    _mm_and_si128(_mm_and_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                  _mm_and_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3))));
            }
            std::uint32_t rest = 0xFFFFFFFFu;
            for (; x < t.width; ++x) {
                std::uint32_t v;
                std::memcpy(&v, row + std::ptrdiff_t(x) * 4, 4);
                rest &= v;
            }
            all = _mm_and_si128(all, _mm_set1_epi32(static_cast<int>(rest)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alpha), alpha)) != 0xFFFF)
                return 1;
        }
        return 0;
    };
    return pixel::RunStriped(view, view, kernel, options) == 0;
}

} // namespace

void CFileEmulator::DrawCanvasContent(IPlaybackScene& scene, bool throughWork) {
    const SceneRenderSwitches none;
    const RECT rect{0, 0, m_DrawnWidth, m_DrawnHeight};
    const pixel::StripeOptions stripes{};
    const pixel::StripeOptions* options = m_PreparingThreads != 0 ? &stripes : nullptr;
    const POINT origin = m_FrameImage.Origin();
    pixel::CBufferedImage& work = throughWork ? m_WorkImage : m_ContentImage;
    const std::int32_t width = throughWork ? m_DrawnWidth : m_FormatWidth;
    const std::int32_t height = throughWork ? m_DrawnHeight : m_FormatHeight;
    if (throughWork) {
        if (!CreateImage(work, width, height, true, false))
            return;
    } else {
        // Kept from frame to frame: cleared only where the scene background leaves it uncovered.
        const bool kept = work.Pixels() && work.TextureId() == -1 && work.Width() == width &&
                          work.Height() == height &&
                          work.CreateIfNeeded(width, height, 32, false) == 1;
        if (!kept && !CreateImage(work, width, height, true, false))
            return;
        work.SetOriginDouble(m_FrameImage.OriginXDouble(), m_FrameImage.OriginYDouble());
        // The canvas rectangle lands on the image at minus the origin.
        const bool backgroundCovers = origin.x >= 0 && origin.y >= 0 &&
                                      m_DrawnWidth - origin.x >= width &&
                                      m_DrawnHeight - origin.y >= height;
        if (kept && !backgroundCovers)
            work.FillWithOptions(0, options);
    }
    scene.DrawBackground(work, &rect, false);
    work.SetOpaque(false);
    scene.Render(work, m_DrawingScale, m_PreparingThreads, none);
    // The frame's fill, checkerboard and opaque mark come after the content (the scene draws into
    // the work image only). The work image lands on the frame at its canvas origin (through a
    // work image) or at zero origins: when it came out opaque and covers the frame, the blend
    // would give its pixels wherever it lands, and nothing of the fill or checkerboard shows.
    const std::int32_t placeX = throughWork ? -origin.x : 0, placeY = throughWork ? -origin.y : 0;
    const bool coversFrame = placeX <= 0 && placeY <= 0 && placeX + width >= m_FormatWidth &&
                             placeY + height >= m_FormatHeight;
    const bool copy =
        m_FrameImage.TextureId() == -1 && work.TextureId() == -1 && AllOpaque(work, options);
    if (!copy || !coversFrame)
        m_FrameImage.FillWithOptions(m_FillColour, copy ? options : nullptr);
    if (!copy)
        m_FrameImage.DrawCheckerboard(0, 0, m_DrawnWidth, m_DrawnHeight, kNoTint, nullptr);
    m_FrameImage.SetOpaque(true);
    double x = 0, y = 0;
    if (!throughWork) {
        m_FrameImage.SetOriginDouble(0, 0, &x, &y);
        work.SetOriginDouble(0, 0);
    }
    if (copy)
        work.BitBltToAt(m_FrameImage, 0, 0, options);
    else
        work.FastBlendTo(m_FrameImage, 0, 0, nullptr);
    if (!throughWork)
        m_FrameImage.SetOriginDouble(x, y);
    if (throughWork)
        work.Release();
}

void CFileEmulator::BlendWorkImageAtZeroOrigins() {
    double x = 0, y = 0;
    m_FrameImage.SetOriginDouble(0, 0, &x, &y);
    m_WorkImage.SetOriginDouble(0, 0);
    m_WorkImage.FastBlendTo(m_FrameImage, 0, 0, nullptr);
    m_FrameImage.SetOriginDouble(x, y);
}

bool CFileEmulator::CreateImage(pixel::CBufferedImage& image, std::int32_t width,
                                std::int32_t height, bool zeroFill, bool videoMemory) {
    if (videoMemory && ToVideoMemory(image, width, height))
        return true;
    if (image.Create(width, height, 32, zeroFill) == 1)
        return true;
    QC_LOG_ERROR("Image allocation fail");
    return false;
}

bool CFileEmulator::ToVideoMemory(pixel::CBufferedImage& image, std::int32_t width,
                                  std::int32_t height) {
    return m_pGLDevice && opengl::CreateGLImage(m_pGLDevice, image, width, height, false) == 1;
}

bool CFileEmulator::DownloadImage(pixel::CBufferedImage& image) {
    if (!m_pGLDevice) {
        image.ReleaseTexture();
        return false;
    }
    return opengl::DownloadFromVideoMemory(*m_pGLDevice, image, true) == 0;
}

std::int32_t CFileEmulator::BindSharedTexture() {
    m_bSharedTextureReady = true;
    if (!m_pGLDevice)
        return 19;
    // The device has no other graphics interface to share with and answers so (32): frames are
    // then filled through their buffers.
    opengl::QueueItem job;
    job.operation = opengl::kOpCreateSharedTexture;
    job.sizeAWidth = m_FormatWidth;
    job.sizeAHeight = m_FormatHeight;
    return m_pGLDevice->RunJob(job);
}

void CFileEmulator::UnbindSharedTexture() {
    m_bSharedTextureReady = false;
    if (!m_pGLDevice || !m_pGLDevice->IsRunning())
        return;
    opengl::QueueItem job;
    job.operation = opengl::kOpReleaseSharedTexture;
    m_pGLDevice->RunJob(job);
}

} // namespace qc
