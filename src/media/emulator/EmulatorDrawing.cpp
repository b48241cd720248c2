// The emulator's frames: a video frame of the media layer, stamped with its media time, whose
// buffer the scene is drawn into at the current time in the emulator's drawing mode.

#include <cmath>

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
    for (auto& cached : m_CachedFrames)
        if (!cached) {
            cached = frame;
            break;
        }
    return frame;
}

void CFileEmulator::CreateFrame(media::Ref<media::Object>& out, double duration) {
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
    m_FrameImage.DrawCheckerboard(0, 0, m_DrawnWidth, m_DrawnHeight, kNoTint, nullptr);
    m_FrameImage.SetOpaque(true);
    const bool made = throughWork
                          ? CreateImage(m_WorkImage, m_DrawnWidth, m_DrawnHeight, true, false)
                          : CreateImage(m_WorkImage, m_FormatWidth, m_FormatHeight, true, false);
    if (!made)
        return;
    if (!throughWork)
        m_WorkImage.SetOriginDouble(m_FrameImage.OriginXDouble(), m_FrameImage.OriginYDouble());
    scene.DrawBackground(m_WorkImage, &rect, false);
    m_WorkImage.SetOpaque(false);
    scene.Render(m_WorkImage, m_DrawingScale, m_PreparingThreads, none);
    if (throughWork)
        m_WorkImage.FastBlendTo(m_FrameImage, 0, 0, nullptr);
    else
        BlendWorkImageAtZeroOrigins();
    m_WorkImage.Release();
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
