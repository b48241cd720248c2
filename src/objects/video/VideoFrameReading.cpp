// Reading a video object's frame for the current time, interpolating, converting, cropping and
// fitting it into the object's rectangle, the direct draw into the scene frame and the pre-read of
// the next frame.
#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

#include "base/appbase/AppStarted.h"
#include "base/appparams/AppParameters.h"
#include "base/processingmode/ProcessingMode.h"
#include "base/resources/ResourceStore.h"
#include "base/streams/MemoryStream.h"
#include "base/sysinfo/MemoryStatus.h"
#include "gl/shaders/ShaderText.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/BlurBackgroundGrid.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "objects/video/AnimationObject.h"
#include "objects/video/VideoObject.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/SeekAbandon.h"
#include "platform/win/Log.h"

namespace {

constexpr std::int32_t kWhole = 4096; // one pixel in 1/4096 pixel
constexpr std::int32_t kRedraw = 4;   // the own image changed
constexpr std::uint32_t kFrameFormatBgraBottomUp = 0x8000001Cu;
// The limit counts the first read at the wanted time: the search in ReadFrameAtTime starts at 1,
// so it adds at most 9 reads.
constexpr int kMaxEndReads = 10;
// The GPU path is taken when the drawn area covers at least this share of the frame's pixels.
constexpr double kGpuAreaShare = 0.55;

std::int32_t Setting(const char* name, std::int32_t fallback) {
    return qc::base::GetAppParameterInt(name, fallback);
}

// A picture may live in memory or only as a texture. Testing the pixels alone would take a picture
// drawn on the GPU for a missing one and redraw it on each call.
bool HoldsFrame(CBufferedImage& image) {
    return image.Pixels() || image.TextureId() != -1;
}

// The canvas image's view of a media frame: it keeps the frame alive while the image shows it.
class CMediaFrameBuffer final : public qc::pixel::IVideoFrameBuffer {
public:
    // The plane address and pitch are asked for once and kept. They stay usable because m_Frame
    // holds a reference for as long as this buffer exists. The body reads m_Frame and not the
    // parameter, which has been moved from by then.
    explicit CMediaFrameBuffer(media::Ref<media::IVideoFrame> frame) : m_Frame(std::move(frame)) {
        m_Plane = m_Frame->GetPlane(0, &m_Pitch);
    }
    std::uint32_t GetFlags() override { return m_Frame->GetFlags(); }
    std::int32_t GetPlaneStride(std::int32_t) override { return m_Pitch; }
    std::uint8_t* GetPlaneData(std::int32_t) override { return m_Plane; }

private:
    media::Ref<media::IVideoFrame> m_Frame;
    std::uint8_t* m_Plane = nullptr;
    std::int32_t m_Pitch = 0;
};

// even(v) = t + 2 x round((v - t) / 2), t = the integer part of v + 1e-10 rounded down to even.
std::int32_t Even(double v) {
    // Gives the nearest even number, with odd integers going up. 1080.9: t = 1080, 0.45 rounds to
    // 0, result 1080. 1081: t = 1080, 0.5 rounds to 1, result 1082. 1081.2 gives 1082 as well.
    const auto t = static_cast<std::int64_t>(v + 1e-10) & ~std::int64_t(1);
    return std::int32_t(t + 2 * std::llround((v - double(t)) / 2.0));
}

// The weighted mean of two opaque frames, first + floor((second - first) x weight / 256) in each
// colour, alpha 255. (The compositor's fast blend rounds its vector weight for opacity to one less
// than the opacity at full alpha, which would not give the exact mean between two frames.)
void BlendOpaqueFrames(const std::uint8_t* a, std::int32_t pa, const std::uint8_t* b,
                       std::int32_t pb, std::uint8_t* out, std::int32_t po, std::int32_t width,
                       std::int32_t height, std::int32_t weight) {
    // Rows are reached through a signed offset, so a negative pitch works too. The shift rounds
    // down for negative differences: from 100 to 201 at weight 128 the step is 12928 >> 8 = 50,
    // giving 150, and from 201 to 100 it is -51, again 150. Weight 256 gives the second frame
    // exactly.
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* ra = a + std::ptrdiff_t(y) * pa;
        const std::uint8_t* rb = b + std::ptrdiff_t(y) * pb;
        std::uint8_t* ro = out + std::ptrdiff_t(y) * po;
        for (std::int32_t x = 0; x < width * 4; x += 4) {
            for (int c = 0; c < 3; ++c)
                ro[x + c] = std::uint8_t(ra[x + c] + (((rb[x + c] - ra[x + c]) * weight) >> 8));
            ro[x + 3] = 255;
        }
    }
}

struct PixelRect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
};

// The size comes from the difference of the edges and not from two rounded edges, so it does not
// change with the position. An edge pair of 2048 and 43008 (0.5 and 10.5 pixels) gives x = 0 and
// width 10.
PixelRect ToPixels(const FixedRect& r) {
    return {r.left >> 12, r.top >> 12, (r.right - r.left) >> 12, (r.bottom - r.top) >> 12};
}

const qc::pixel::StripeOptions* StripeOptionsFor(bool force) {
    // Static, because callers keep the returned pointer for the length of a draw. With force the
    // ThreadsForObjects setting is not asked; the blur steps use that. Otherwise a setting of 0
    // makes the result null.
    static const qc::pixel::StripeOptions kAllWorkers{};
    return force || Setting("ThreadsForObjects", 1) ? &kAllWorkers : nullptr;
}

} // namespace

// Folds a non-square pixel shape into the picture size. A nonzero mode keeps the height and
// changes the width, mode 0 the other way round. 720 × 576 shown as 1024 × 576 becomes 1024 × 576
// with mode 1, and 720 × 406 with mode 0 (405 goes up to even). Without a usable display size, or
// when it equals the stored one, the size is returned untouched, odd values included.
DisplayCorrectedSize ComputeDisplayCorrectedSize(std::int32_t w, std::int32_t h, std::int32_t dw,
                                                 std::int32_t dh, std::int32_t mode) {
    if (dw <= 0 || dh <= 0 || (dw == w && dh == h) || w <= 0 || h <= 0)
        return {w, h};
    if (mode != 0)
        return {Even(double(h) * dw / dh), h & ~1};
    return {w & ~1, Even(double(w) * dh / dw)};
}

std::int32_t CVideoObject::PreparedLocalFrame() const {
    int local = 0;
    GetLocalCursorTime(&local);
    return local;
}

// The first value says whether an effect draws a background, the second whether it is blurred.
// FillBackground 1 answers no to both although a plain colour is drawn, so callers test that
// setting themselves. 5 is the blur from the object's own settings. For the rest the answer stored
// by CollectUsedFeatures is used while it is valid, and otherwise the children are asked.
std::pair<bool, bool> CVideoObject::GetFillState() const {
    if (m_Settings.FillBackground == 1)
        return {false, false};
    if (m_Settings.FillBackground == 5)
        return {true, true};
    if (m_FillStateCached)
        return {m_BlurFillActive, m_BlurFillActive};
    // A blur-background effect child shown at the cursor: the background is drawn, blurred when
    // it uses its parent's properties.
    return GetBlurBackgroundState(const_cast<CVideoObject*>(this), true);
}

// Both pictures are loaded on the first call and stay until the program ends, so the returned
// pointer can be kept. The language makes the first load run once even when several threads arrive
// together. A picture that is missing or not decoded leaves an image without pixels, not a null
// pointer.
const CBufferedImage* GetBuiltInStockImage(bool animation) {
    struct Pictures {
        CBufferedImage video, animation;
        Pictures() {
            Load("STOCK_VIDEO_OBJECT", video);
            Load("STOCK_ANIMATION_OBJECT", animation);
        }
        static void Load(const char* name, CBufferedImage& image) {
            auto bytes = qc::resources::ResourceStore::Program().Load("PNG", name);
            if (!bytes)
                return;
            auto stream = MemoryStream::Create(std::move(*bytes));
            if (!image.LoadFromStream(false, stream.get()))
                QC_LOG_ERROR("Stock image %s not decoded", name);
        }
    };
    static const Pictures pictures;
    return animation ? &pictures.animation : &pictures.video;
}

// A picture supplied by the services comes before the built-in one. ReadImage has released
// m_FrameImage before it calls this, so when there is no stock picture the image stays empty and
// PrepareFrame publishes an empty rectangle.
void CVideoObject::CopyStockImage() {
    const auto& services = GetVideoObjectServices();
    const CBufferedImage* stock =
        IsClassId(kClassAnimation) ? services.AnimationStockImage : services.VideoStockImage;
    if (!stock)
        stock = GetBuiltInStockImage(IsClassId(kClassAnimation));
    if (!stock || !stock->Pixels())
        return;
    if (!stock->CreateSameSizeImage(m_FrameImage, false) ||
        !const_cast<CBufferedImage*>(stock)->CopyTo(m_FrameImage))
        QC_LOG_ERROR("Image allocation fail");
}

void CVideoObject::PreparePreOwnBufferedImage() {
    PrepareFrame(GetScaledRectFixed(GetZoom()));
}

// Reads a frame only when the source time moved, works out where picture and frame lie, and then
// takes one of three ways: the GPU upload, the direct draw that leaves the work to
// DrawObjectInRect, or composing in memory through DrawToBuffer. Each way out calls publish, with
// an empty rectangle when there is nothing to show, so that the base class never goes on with the
// rectangle of an earlier call.
void CVideoObject::PrepareFrame(const FixedRect& rect) {
    CBufferedImage& own = GetBufferedImage();
    std::uint32_t flags = 0;
    IObjectsContainer* container = GetContainer();
    // flags is captured by reference, so a publish reports what was set up to that moment, not the
    // zero it started with.
    auto publish = [&](const ImageRect& where) {
        SetPreparedPicture(
            PreparedPicture{&own, where.x, where.y, where.width, where.height, flags});
        SetPictureFlags(flags);
    };
    // Less than one whole pixel in either direction shows nothing. m_DrawDirect has to go too, or
    // DrawObjectInRect would still paint the frame left from the last call.
    if (!container || rect.right - rect.left < kWhole || rect.bottom - rect.top < kWhole) {
        own.Release();
        m_DrawDirect = false;
        publish({});
        return;
    }
    // Must be set before ReadImage and DrawToBuffer, which both go by it: without a source the
    // stock picture is used and no background is filled.
    m_HasFrameSource =
        m_VideoResource && m_FileDesc && m_FileDesc->m_bOpened && m_FileDesc->m_nVideoStreams > 0;
    const auto& services = GetVideoObjectServices();
    // Memory is asked back only when no frame is held, which is when a new one is about to be
    // allocated.
    if (!HoldsFrame(m_FrameImage) && services.ReleaseProjectsMemory &&
        qc::sysinfo::IsLowMemory(services.LowMemoryThreshold))
        services.ReleaseProjectsMemory();

    const int local = PreparedLocalFrame();
    const double t = m_CuttedOffset + FrameToSourceTime(local);
    // The comparison is on the source time and not on the frame number, so a changed trim or speed
    // also leads to a new read. InvalidateCache and ReadWholeFrame clear m_LastSourceTimeValid to
    // force one.
    const bool newRead = !(m_LastSourceTimeValid && std::fabs(m_LastSourceTime - t) <= 1e-7 &&
                           HoldsFrame(m_FrameImage));
    // Stored before the read on purpose: ReadFrameAtTime clears the valid flag when a read is
    // given up. Setting it afterwards would undo that, and the missing frame would never be asked
    // for again at this time.
    m_LastSourceTime = t;
    m_LastSourceTimeValid = true;

    // 1 is the way through memory, 2 allows the GPU upload below. Until the application has
    // started it stays 1.
    std::int32_t processing = 1;
    if (qc::appbase::IsAppStarted() && m_Settings.Mode <= 2)
        processing = qc::GetEffectiveProcessingMode(m_Settings.OpenGLMode, this);

    if (newRead) {
        // Saved before it is overwritten, because PreReadNextFrame tells the playing direction
        // from the last frame number and the new one.
        const int previous = m_PreparedFrame;
        m_PreparedFrame = local;
        ReadImage(container, previous);
        if (HoldsFrame(m_FrameImage)) {
            // A texture left by an earlier GPU draw would count as a held picture further down. No
            // pixels would then be allocated for the composing in memory.
            if (processing == 1)
                own.ReleaseTexture();
            own.ResetOriginAndOpaque();
            flags |= kRedraw;
        } else {
            own.Release();
        }
    }
    if (!HoldsFrame(m_FrameImage)) {
        m_DrawDirect = false;
        publish({});
        return;
    }

    const std::int32_t fw = m_FrameImage.Width(), fh = m_FrameImage.Height();
    const FixedRect placement = m_Settings.StretchImage ? rect : FitFrameIntoRect(rect, fw, fh);
    const auto [background, blur] = GetFillState();
    const bool fill = m_Settings.FillBackground != 0 || blur;
    ImageRect imageRect;
    FixedRect frameRect;
    // With a fill the picture covers the object's whole rectangle and the frame lies somewhere
    // inside. Without one the picture is just the frame. For a rectangle of 1000 × 1000 pixels at
    // the origin and a frame placed from y = 200 to 800, the picture is 1000 × 1000 with the frame
    // at y = 200, or else 1000 × 600 at y = 200 with the frame at 0.
    if (fill) {
        imageRect = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
        frameRect = {placement.left - rect.left, placement.top - rect.top,
                     placement.right - rect.left, placement.bottom - rect.top};
    } else {
        imageRect = {placement.left, placement.top, placement.right - placement.left,
                     placement.bottom - placement.top};
        frameRect = {0, 0, imageRect.width, imageRect.height};
    }
    const std::int32_t iw = imageRect.width >> 12, ih = imageRect.height >> 12;
    // A picture of the right size is drawn over, one of another size is dropped and made anew.
    // After a direct draw the own image is empty, so this always asks for a redraw, and the
    // conditions for drawing directly are tested again on the next call.
    if (HoldsFrame(own)) {
        if (own.Width() != iw || own.Height() != ih) {
            flags |= kRedraw;
            own.Release();
        }
    } else {
        flags |= kRedraw;
    }
    if (iw < 1 || ih < 1) {
        own.Release();
        m_DrawDirect = false;
        publish({});
        return;
    }
    if (!(flags & kRedraw) && background && m_Settings.FillBackground != 5) {
        // A blur-background effect child that changes at this frame redraws the background.
        const int local = PreparedLocalFrame();
        for (CBaseObject* child : GetChildren().GetObjects())
            if (child && child->IsClassId(kClassBlurBackgroundEffect) &&
                child->IsAnimatedAt(local)) {
                flags |= kRedraw;
                break;
            }
    }
    if (!(flags & kRedraw)) {
        publish(imageRect);
        return;
    }
    m_DrawDirect = false;
    CBaseObject* shown = GetFirstShownEffect();
    const bool frameOpaque = m_FrameImage.IsOpaque();
    const bool neutral = !GetBaseEffectsParamsOrDefault().IsInUse();

    qc::opengl::COpenGL* device = GetVideoObjectDevice();
    if (processing == 2 && device && device->IsRunning()) {
        const PixelRect area =
            ToPixels(m_Settings.FillBackground ? FixedRect{0, 0, imageRect.width, imageRect.height}
                                               : frameRect);
        // The upload only scales one frame over a plain colour. It is ruled out by lookup tables,
        // by a blur that would be visible, by an effect set to work in memory while OpenGLMode is
        // 0, and by a small target. A 1920 × 1080 frame needs 0.55 × 2073600 = 1140480 pixels:
        // 1600 × 900 passes, 1280 × 720 does not.
        const bool gpu = !GetBaseEffectsParamsOrDefault().HasLUTTables() &&
                         (!blur || (m_Settings.StretchImage && frameOpaque)) &&
                         (m_Settings.OpenGLMode != 0 || !shown || !shown->HasKindFlag(kObjEffect) ||
                          shown->GetProcessingMode() != 1) &&
                         double(area.w) * area.h >= kGpuAreaShare * double(fw) * fh;
        if (gpu) {
            own.SetSize(iw, ih, 32);
            // Held until the job has run, because the job may read straight from the rows of
            // m_FrameImage.
            std::lock_guard lock(m_FrameImage.Lock());
            const PixelRect place = ToPixels(frameRect);
            // Kept in the object after the first load. An empty result is not remembered as a
            // failure, so the next draw tries again.
            if (m_UploadShaderText.empty())
                m_UploadShaderText = qc::opengl::LoadShaderText("GL_SHADER_UPLOADRESIZE");
            qc::opengl::ShaderDescription shader{0x7A01, m_UploadShaderText};
            qc::opengl::FitRecord fit;
            fit.image = &own;
            fit.width = place.w;
            fit.height = place.h;
            if (m_Settings.FillBackground) {
                // The colour has red in its lowest byte and goes into the record in that order,
                // with alpha fixed at 255. DrawToBuffer has to swap the same value for its pixel
                // order.
                const std::uint32_t c = m_Settings.BackgroundColor;
                fit.clearColor[0] = std::uint8_t(c & 0xFF);
                fit.clearColor[1] = std::uint8_t((c >> 8) & 0xFF);
                fit.clearColor[2] = std::uint8_t((c >> 16) & 0xFF);
                fit.clearColor[3] = 0xFF;
            }
            // The rows go up from the picture's bottom row with a positive stride, as every
            // canvas texture holds them; a frame stored from the top is copied so first.
            std::vector<std::uint8_t> rows;
            std::int32_t stride = m_FrameImage.Stride();
            const std::uint8_t* pixels = qc::pixel::GetLowestRow(m_FrameImage.Pixels(), fh, stride);
            if (m_FrameImage.Stride() > 0) {
                const std::size_t rowBytes = std::size_t(fw) * 4;
                rows.resize(rowBytes * std::size_t(fh));
                // The last stored row goes first: of 1080 rows, row 1079 becomes row 0 of the
                // copy. The padding at the row ends is dropped, which is why the stride is then
                // four bytes a pixel.
                for (std::int32_t y = 0; y < fh; ++y)
                    std::copy_n(m_FrameImage.Pixels() +
                                    std::ptrdiff_t(fh - 1 - y) * m_FrameImage.Stride(),
                                rowBytes, rows.data() + rowBytes * std::size_t(y));
                pixels = rows.data();
                stride = std::int32_t(rowBytes);
            }
            qc::opengl::QueueItem job;
            job.operation = qc::opengl::kOpUploadImageFitted;
            job.pixels = pixels;
            job.stride = stride;
            job.sizeAWidth = iw;
            job.sizeAHeight = ih;
            job.sizeBWidth = fw;
            job.sizeBHeight = fh;
            job.linearFilter = m_Settings.Mode == 1 ? 0 : 1;
            job.shader = &shader;
            job.userData = &fit;
            own.SetTextureDirtyFlags(1);
            const std::int32_t result = device->RunJob(job);
            if (result == 0) {
                own.SetOpaque(m_Settings.FillBackground != 0 || frameOpaque);
                publish(imageRect);
                return;
            }
            // A failed upload is not the end: the code goes on to the two ways below. The texture
            // is released so that the own image counts as empty and gets pixels of its own.
            QC_LOG_ERROR("Video resize fail: %i", result);
            own.ReleaseTexture();
        } else {
            own.ReleaseTexture();
        }
    }

    // The direct draw: plain full-opacity video at whole-pixel positions goes straight into the
    // scene frame at draw time.
    const BlendingSettings blending = GetBlendingSettings();
    const bool colourSelected =
        services.IsColorCorrectionObject && services.IsColorCorrectionObject(this);
    // Nothing may change the pixels between the frame and the scene: no parent, effect,
    // adjustment, colour selection or blending. Unless FillBackground is 1, the frame must also be
    // opaque, and any blur hidden by a stretched frame. The mask 0xFF0 tests the fraction of the
    // position but lets its lowest four bits pass, so 10 pixels + 15/4096 still counts as whole
    // and 10 + 16/4096 does not.
    if (!GetParentObject() && !shown && GetDirectDrawFlag().load() &&
        container->GetContainerMode() != 0 && blending.Mode == 100 && blending.Opacity == 1000 &&
        neutral && m_VideoResource && !colourSelected &&
        (m_Settings.FillBackground == 1 || (frameOpaque && (!blur || m_Settings.StretchImage))) &&
        (imageRect.x & 0xFF0) == 0 && (imageRect.y & 0xFF0) == 0) {
        m_DirectRect = frameRect;
        m_DrawDirect = true;
    }
    if (m_DrawDirect) {
        // The own image is not needed now, but the rectangle still is: DrawObjectInRect adds its
        // corner to m_DirectRect to find the place in the scene.
        own.Release();
        publish(imageRect);
        return;
    }
    if (!HoldsFrame(own) &&
        !own.Create(iw, ih, 32, !fill || (m_Settings.StretchImage && frameOpaque))) {
        QC_LOG_ERROR("Video Image allocation fail");
        publish({});
        return;
    }
    own.SetOpaque(frameOpaque || m_Settings.FillBackground == 1);
    // The order matters: the adjustments work on the composed picture, background included, and
    // SyncImageWithGpu comes last so that it is called on the finished pixels.
    DrawToBuffer(own, FixedRect{0, 0, iw * kWhole, ih * kWhole}, frameRect, blur);
    ApplyBaseEffects();
    SyncImageWithGpu(shown);
    publish(imageRect);
}

// Serves both the own image and the direct draw into the scene, which is why the two rectangles
// are given in the target's coordinates. An opaque frame is copied over whatever lies there, and a
// frame with transparency over a fill is blended. The stock picture gets no fill, since
// m_HasFrameSource is false for it.
void CVideoObject::DrawToBuffer(CBufferedImage& target, const FixedRect& fillRect,
                                const FixedRect& frameRect, bool blur) {
    const bool fill = m_HasFrameSource && (m_Settings.FillBackground != 0 || blur);
    const bool opaque = m_FrameImage.IsOpaque();
    const PixelRect f = ToPixels(frameRect), area = ToPixels(fillRect);
    const auto* options = StripeOptionsFor(false);
    // A stretched opaque frame hides the whole area, so painting a background under it would be
    // wasted work.
    if (fill && (!m_Settings.StretchImage || !opaque)) {
        if (blur) {
            qc::pixel::BlurBackgroundParams params;
            params.source = &m_FrameImage;
            params.pictureX = f.x;
            params.pictureY = f.y;
            params.pictureWidth = f.w;
            params.pictureHeight = f.h;
            params.canvasWidth = area.w;
            params.canvasHeight = area.h;
            params.pictureHasTransparency = !m_Settings.StretchImage && !opaque;
            ApplyBlurBackgroundSettings(params);
            CBufferedImage::DrawBlurredBackground(target, params, true, StripeOptionsFor(true));
        } else {
            // The stored colour has red lowest, the target wants it third from the bottom:
            // 0x00112233 becomes 0xFF332211.
            const std::uint32_t c = m_Settings.BackgroundColor;
            target.FillRect(area.x, area.y, area.w, area.h,
                            0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF),
                            options);
        }
    }
    // Without a fill there is nothing of this object underneath to blend with, so even a
    // transparent frame is copied as it is.
    if (!fill || opaque) {
        m_FrameImage.StretchBltTo(target, f.x, f.y, f.w, f.h, 0, 0, m_FrameImage.Width(),
                                  m_FrameImage.Height(), m_Settings.Mode, options);
        return;
    }
    if (f.w == m_FrameImage.Width() && f.h == m_FrameImage.Height()) {
        m_FrameImage.FastBlendTo(target, f.x, f.y, options);
        return;
    }
    // The blending calls take no target size, so a frame that must be scaled goes through a
    // temporary image first. When that cannot be made, the frame is still shown, copied without
    // its transparency taking effect.
    CBufferedImage scaled;
    if (!scaled.Create(f.w, f.h, 32, false)) {
        QC_LOG_ERROR("Image allocation fail: use stretch without blending");
        m_FrameImage.StretchBltTo(target, f.x, f.y, f.w, f.h, 0, 0, m_FrameImage.Width(),
                                  m_FrameImage.Height(), m_Settings.Mode, options);
        return;
    }
    m_FrameImage.StretchToWithOptions(scaled, m_Settings.Mode, options);
    if (blur)
        scaled.BlendExTo(target, f.x, f.y, StripeOptionsFor(true));
    else
        scaled.FastBlendTo(target, f.x, f.y, options);
}

void CVideoObject::ApplyBlurBackgroundSettings(qc::pixel::BlurBackgroundParams& params) {
    // Without "FillBackground" 5 the settings come from the first blur-background effect child
    // shown at the cursor; without one nothing is drawn.
    if (m_Settings.FillBackground == 5)
        FillBlurBackgroundDescriptor(params, m_Settings.Blur, GetZoom(),
                                     m_Settings.BackgroundColor);
    else if (!GetBlurBackgroundSettings(this, nullptr, params))
        params.source = nullptr;
}

bool CVideoObject::CopiesOpaquelyOver(const CBufferedImage& frame) {
    if (!m_DrawDirect)
        return CDrawableObject::CopiesOpaquelyOver(frame);
    // The direct draw (DrawObjectInRect's DrawToBuffer): the background fill of the area, when
    // drawn, and the copy (stretched or not) of an opaque frame. Either must reach every pixel of
    // the scene frame on its own; a frame with transparency is blended and never answers yes. A
    // copy that hangs over the frame's edges goes through a temporary image that may fail to be
    // made, so only the copy onto exactly the frame counts.
    if (!HasKindFlag(kObjCanvas) || !(GetVisibilityState() & 1) || frame.TextureId() >= 0 ||
        !frame.Pixels() || !m_FrameImage.Pixels() || m_FrameImage.TextureId() >= 0 ||
        !m_FrameImage.IsOpaque() || m_FrameImage.Width() < 1 || m_FrameImage.Height() < 1)
        return false;
    // The origin must be whole pixels. With a fractional one the integer comparison below would
    // not tell which scene pixels are reached.
    const POINT origin = frame.Origin();
    if (frame.OriginXDouble() != double(origin.x) || frame.OriginYDouble() != double(origin.y))
        return false;
    // The same sums as in DrawObjectInRect. The two must stay in step, because the caller relies
    // on a yes to mean that the draw replaces each pixel.
    const PreparedPicture& p = GetPreparedPicture();
    const PixelRect area = ToPixels(FixedRect{p.X, p.Y, p.X + p.Width, p.Y + p.Height});
    const PixelRect f = ToPixels(FixedRect{m_DirectRect.left + p.X, m_DirectRect.top + p.Y,
                                           m_DirectRect.right + p.X, m_DirectRect.bottom + p.Y});
    // Worked out in 64 bits, so that a far-off origin cannot overflow the subtraction.
    const auto left = [&](const PixelRect& r) { return std::int64_t(r.x) - origin.x; };
    const auto top = [&](const PixelRect& r) { return std::int64_t(r.y) - origin.y; };
    const bool copyIsTheFrame =
        left(f) == 0 && top(f) == 0 && f.w == frame.Width() && f.h == frame.Height();
    // Follows the fill condition of DrawToBuffer for this case: the frame is known to be opaque
    // and the direct draw passes no blur, so only an unstretched frame has a background painted.
    const bool filled =
        m_HasFrameSource && m_Settings.FillBackground != 0 && !m_Settings.StretchImage;
    const bool fillCovers = filled && area.w > 0 && area.h > 0 && left(area) <= 0 &&
                            top(area) <= 0 && left(area) + area.w >= frame.Width() &&
                            top(area) + area.h >= frame.Height();
    return copyIsTheFrame || fillCovers;
}

void CVideoObject::DrawObjectInRect(CBufferedImage* frame, const FixedRect& rect,
                                    CBufferedImage* clip, POINT clipPosition) {
    // Completes what PrepareFrame put off. Blur is passed as false because a direct draw with a
    // blur active is allowed only where the plain fill is chosen or the stretched opaque frame
    // covers everything.
    if (frame && m_DrawDirect && HoldsFrame(m_FrameImage)) {
        const PreparedPicture& p = GetPreparedPicture();
        const FixedRect image{p.X, p.Y, p.X + p.Width, p.Y + p.Height};
        const FixedRect placed{m_DirectRect.left + p.X, m_DirectRect.top + p.Y,
                               m_DirectRect.right + p.X, m_DirectRect.bottom + p.Y};
        DrawToBuffer(*frame, image, placed, false);
    }
    CDrawableObject::DrawObjectInRect(frame, rect, clip, clipPosition);
}

// ---- reading
// ---------------------------------------------------------------------------------------

double CVideoObject::StreamFramePeriod() const {
    if (!m_FileDesc)
        return 0;
    const auto& streams = m_FileDesc->m_MediaInfo.VideoStreams;
    // A current stream of -1 is taken as the first. Callers treat a period of 0 as unknown; 25
    // frames per second give 40 ms.
    const auto i = std::size_t(std::max(0, m_FileDesc->m_nCurrentVideoStream));
    const double fps = i < streams.size() ? streams[i].FrameRate : 0;
    return fps > 0 ? 1000.0 / fps : 0;
}

// m_FrameFormat doubles as the sign that the converter is ready. Each failure clears it, so the
// next read tries again. The size is looked at only while it is empty, so whoever needs another
// output size must clear it first, as ReadImage does for a new aspect mode.
bool CVideoObject::EnsureFrameConverter(std::int32_t width, std::int32_t height) {
    if (m_FrameFormat)
        return true;
    media::Result hr = media::create(media::CLSID_VideoFormat, m_FrameFormat);
    auto format = media::Query<media::IVideoFormat>(m_FrameFormat);
    if (FAILED(hr) || !format) {
        qc::log::Write(qc::log::Error, __FILE__, __LINE__, "CVideoObject::ReadImage",
                       "Create interface fail: 0x%.8X", unsigned(FAILED(hr) ? hr : E_NOINTERFACE));
        m_FrameFormat = {};
        return false;
    }
    media::VideoFormatInfo info;
    info.width = width;
    info.height = height;
    // No display size is given, since the pixel shape has already been worked into width and
    // height.
    info.displayWidth = info.displayHeight = 0;
    info.pixelFormat = kFrameFormatBgraBottomUp;
    format->SetInfo(info);
    m_FrameConverter = {};
    hr = media::create(media::CLSID_FrameConverter, m_FrameConverter);
    if (FAILED(hr) || !m_FrameConverter) {
        qc::log::Write(qc::log::Error, __FILE__, __LINE__, "CVideoObject::ReadImage",
                       "Create interface fail: 0x%.8X", unsigned(hr));
        m_FrameFormat = {};
        return false;
    }
    if (FAILED(
            m_FrameConverter->Command(media::kConverterSetOutput, m_FrameFormat.Get(), nullptr))) {
        // A size the converter refuses (larger than the layer's limit) gives no frames.
        m_FrameFormat = {};
        m_FrameConverter = {};
        return false;
    }
    m_FrameConverter->SetOption(0, 0);
    return true;
}

// Fills m_FrameImage for the current time, or leaves it empty, which PrepareFrame takes as nothing
// to show. The steps build on each other: settle the output size and converter, make sure the
// joined stream is open, read, convert, take a private copy if needed, wrap, crop, and run the
// source effects. previousFrame serves only to choose what to read ahead.
void CVideoObject::ReadImage(IObjectsContainer* container, int previousFrame) {
    m_FrameImage.Release();
    if (!m_HasFrameSource) {
        CopyStockImage();
        return;
    }
    CFileDesc& file = *m_FileDesc;
    media::VideoFormatInfo stream;
    media::Ref<media::Object> streamFormat;
    if (file.m_pMediaFile && SUCCEEDED(file.m_pMediaFile->GetVideoFormat(-1, streamFormat)))
        if (auto f = media::Query<media::IVideoFormat>(streamFormat))
            stream = f->GetInfo();
    // 2 means the application's setting decides. The mode is compared after that, so a change of
    // the application's setting is noticed as well, and dropping the format makes the converter
    // start over with the new size.
    std::int32_t mode = m_Settings.ReAspectMode;
    if (mode == 2)
        mode = Setting("ReAspectMode", 1);
    if (mode != m_AppliedReAspectMode) {
        m_AppliedReAspectMode = mode;
        m_FrameFormat = {};
    }
    const DisplayCorrectedSize corrected = ComputeDisplayCorrectedSize(
        stream.width, stream.height, stream.displayWidth, stream.displayHeight, mode);

    CDstFileDesc* dst = file.m_pDstFileDesc.get();
    // Proxy frames skip the converter and keep the size they come in. If the decoder does not tell
    // its size, width and height stay 0 and the size is taken from the frame itself later on.
    bool proxyFrames = false;
    std::int32_t proxyW = 0, proxyH = 0;
    if (dst && dst->UsesSecondaryInputs()) {
        if (auto control = media::Query<media::IDecoderControl>(file.GetProxyDecoder())) {
            media::Ref<media::Object> current;
            if (SUCCEEDED(control->Command(media::kDecoderStreamDescription, 0, &current)))
                if (auto f = media::Query<media::IVideoFormat>(current)) {
                    proxyW = f->GetInfo().width;
                    proxyH = f->GetInfo().height;
                }
        }
        proxyFrames = true;
    } else if (m_ProxyInJoiner) {
        proxyW = m_ProxySize.Width;
        proxyH = m_ProxySize.Height;
        proxyFrames = true;
    }
    if (!proxyFrames && !EnsureFrameConverter(corrected.Width, corrected.Height))
        return;

    media::IMediaSource* joined = JoinedStream();
    if (!dst || !joined) {
        QC_LOG_ERROR(!dst ? "DstFileDesc is null" : "MediaSource is null");
        QC_LOG_ERROR("IsOpened = %i", int(file.m_bOpened));
        if (!file.m_bOpened) {
            ReOpenSourceFile(0);
            // The extra reference keeps the descriptor alive while SetFileDesc replaces the member
            // that may hold the same object. After this point the code goes through m_FileDesc and
            // not through file, because reopening may have put another descriptor there.
            FileDescRef keep(m_FileDesc);
            SetFileDesc(keep && keep->m_bOpened ? keep.Get() : nullptr);
        }
        if (!m_FileDesc || !m_FileDesc->m_bOpened || !JoinedStream()) {
            CopyStockImage();
            return;
        }
        joined = JoinedStream();
        if (!proxyFrames && !EnsureFrameConverter(corrected.Width, corrected.Height))
            return;
    }

    // ReadWholeFrame may have left the stream giving planar frames, while the code below needs
    // packed ones. A read ahead uses the same stream, so it is waited for before anything seeks.
    SetPlanarReads(false);
    WaitPendingRead();
    UpdateDecodeAhead(container);
    // The readers of one container are given up together (a player seeking elsewhere).
    const auto group = std::uint64_t(reinterpret_cast<std::uintptr_t>(container));
    if (m_FileDesc)
        for (media::IMediaFile* f :
             {m_FileDesc->m_pMediaFile.Get(), m_FileDesc->m_pProxyMediaFile.Get()})
            if (f)
                (void)f->PutProperty(media::kKeySeekGroup, media::Value(group));
    const int local = PreparedLocalFrame();
    media::Ref<media::Object> sample;
    // The result is not tested, because false does not mean an empty sample: near the end a frame
    // from before it may have been found. The check of the frame below decides.
    ReadFrameAtTime(FrameToSourceTime(local), sample, m_Settings.ReframingMode, media::kSeekShown);
    // Asked for after this frame's own read, so the two do not compete for the stream, and before
    // the conversion, so decoding may go on meanwhile.
    if (container && container->GetContainerMode() != 0 && Setting("PreReadingMode", 2) != 0)
        PreReadNextFrame(previousFrame);

    auto frame = media::Query<media::IVideoFrame>(sample);
    if (!frame)
        return;
    std::int32_t w = proxyW, h = proxyH;
    if (!proxyFrames) {
        media::Ref<media::Object> converted;
        if (FAILED(m_FrameConverter->Command(media::kConverterConvert, sample.Get(), &converted)))
            return;
        if (auto c = media::Query<media::IVideoFrame>(converted))
            frame = c;
        w = corrected.Width;
        h = corrected.Height;
    }
    // A decoder that gave its full size in place of the proxy's: the whole frame, not its corner.
    if (w <= 0 || h <= 0 || w > frame->GetWidth() || h > frame->GetHeight() ||
        (proxyFrames && (w != frame->GetWidth() || h != frame->GetHeight()))) {
        w = frame->GetWidth();
        h = frame->GetHeight();
    }
    // A picture other objects of the source show too is copied before anything changes it in
    // place: a source effect, or the opaque fill of a picture read without alpha.
    if (media::SharesPixels(frame.Get()) && NeedsOwnPixels(*frame)) {
        auto own = media::CopyPackedFrame(frame.Get());
        if (!own)
            return;
        frame = own;
    }
    // The media layer hands the first row as shown with the pitch to the next one, so the wrapped
    // frame already has the canvas image's row order.
    if (!m_FrameImage.AttachFrame(std::make_shared<CMediaFrameBuffer>(frame), w, h))
        return;
    const RECT& crop = m_Settings.CuttedBorders;
    if (crop.left || crop.top || crop.right || crop.bottom) {
        // The margins are meant for the full-size picture and are scaled to the proxy: 100 pixels
        // of a 1920 wide picture become 50 in a proxy 960 wide.
        if (proxyFrames && corrected.Width > 0 && corrected.Height > 0) {
            const double sx = double(w) / corrected.Width, sy = double(h) / corrected.Height;
            m_FrameImage.CropByMargins(std::int32_t(std::lround(crop.left * sx)),
                                       std::int32_t(std::lround(crop.top * sy)),
                                       std::int32_t(std::lround(crop.right * sx)),
                                       std::int32_t(std::lround(crop.bottom * sy)), false);
        } else {
            m_FrameImage.CropByMargins(crop.left, crop.top, crop.right, crop.bottom, false);
        }
    }
    // The alpha of the first pixel stands for the whole picture. NeedsOwnPixels makes the same
    // test beforehand, so the fill does not write into pixels that others show; change both
    // together.
    if (m_FrameImage.IsOpaque() && m_FrameImage.Width() > 0 && m_FrameImage.Height() > 0) {
        std::lock_guard lock(m_FrameImage.Lock());
        const std::uint8_t* first = m_FrameImage.Pixels();
        if (first && first[3] != 255)
            m_FrameImage.MakeOpaque();
    }
    RunSourceEffects(m_FrameImage);
}

// The property is sent only when the stream or the wish changed. The stream's address is
// remembered along with the state, so a newly joined stream is told even when the wish is the
// same.
void CVideoObject::SetPlanarReads(bool on) {
    media::IMediaSource* joined = JoinedStream();
    if (!joined || (joined == m_PlanarJoiner && on == m_PlanarReads))
        return;
    (void)joined->PutProperty("PlanarFrames", media::Value(std::int32_t(on ? 1 : 0)));
    m_PlanarJoiner = joined;
    m_PlanarReads = on;
}

// Yes means that the decoded frame, untouched, is exactly what this object would draw over the
// whole scene frame. Each setting that could alter a pixel therefore has to be neutral, and a new
// one of that kind needs a test here. Nothing is read yet: ReadWholeFrame does that and may still
// find that the layout does not fit.
bool CVideoObject::CanGiveWholeFrame(const qc::WholeFrameRequest& request) {
    IObjectsContainer* container = GetContainer();
    if (!container || container->GetContainerMode() == 0 || GetParentObject() ||
        m_WholeFramesRefused || !m_VideoResource || !m_FileDesc || !m_FileDesc->m_bOpened ||
        m_FileDesc->m_nVideoStreams <= 0 || !m_FileDesc->m_pMediaFile || !JoinedStream() ||
        !GetDirectDrawFlag().load())
        return false;
    const Settings& v = m_Settings;
    const RECT& crop = v.CuttedBorders;
    if (v.ReframingMode != 0 || v.Reframing != 100 || v.PlayingBackwards != 0 ||
        v.DeinterlacingMode != 0 || v.HDRUsingMode != 0 || crop.left || crop.top || crop.right ||
        crop.bottom || IsProxyInJoiner())
        return false;
    const auto& services = GetVideoObjectServices();
    if (services.IsColorCorrectionObject && services.IsColorCorrectionObject(this))
        return false;
    const BlendingSettings blending = GetBlendingSettings();
    const BlendingSettings drawn = GetDrawBlendingSettings(this);
    const CBaseEffectsParams& adjustments = GetBaseEffectsParamsOrDefault();
    if (blending.Mode != 100 || blending.Opacity != 1000 || drawn.Mode != 100 ||
        drawn.Opacity != 1000 || adjustments.IsInUse() || adjustments.HasLUTTables() ||
        GetFirstShownEffect())
        return false;
    for (CBaseObject* child : GetChildren().GetObjects())
        if (child && child->UpdateShownAtCursor())
            return false;
    if (GetFillState().second)
        return false;
    // A mix in or out under way draws a transition or a fade over the picture.
    if (const MixSettings* mix = GetMixSettings(); mix && (mix->LeftMix > 0 || mix->RightMix > 0)) {
        // A start at 100 with a duration of 50, a left mix of 10 and a right mix of 5 rules out
        // the times 100 to 109 and 145 to 149.
        const std::int64_t t = container->GetCurrentTime(), s = GetStartTime();
        const std::int64_t e = s + GetDuration();
        if ((mix->LeftMix > 0 && s <= t && t < s + mix->LeftMix) ||
            (mix->RightMix > 0 && e - mix->RightMix <= t && t < e))
            return false;
    }
    media::Ref<media::Object> streamFormat;
    if (FAILED(m_FileDesc->m_pMediaFile->GetVideoFormat(-1, streamFormat)))
        return false;
    const auto format = media::Query<media::IVideoFormat>(streamFormat);
    if (!format)
        return false;
    const media::VideoFormatInfo stream = format->GetInfo();
    // A display size of 0 means that none was given, so it counts as square. Below, the rates may
    // differ by a thousandth: for 25 frames per second 25.02 passes and 25.03 does not.
    const bool squarePixels = (stream.displayWidth == 0 || stream.displayWidth == stream.width) &&
                              (stream.displayHeight == 0 || stream.displayHeight == stream.height);
    if (stream.width != request.width || stream.height != request.height || !squarePixels ||
        stream.hasTransparency || request.frameRate <= 0 ||
        std::fabs(stream.frameRate - request.frameRate) > 1e-3 * request.frameRate)
        return false;
    // Exactly over the frame, in whole pixels, at the stream's own size.
    const FixedRect rect = GetScaledRectFixed(GetZoom());
    const FixedRect placed =
        v.StretchImage ? rect : FitFrameIntoRect(rect, stream.width, stream.height);
    return placed.left == 0 && placed.top == 0 && placed.right == request.width * kWhole &&
           placed.bottom == request.height * kWhole;
}

bool CVideoObject::ReadWholeFrame(const qc::WholeFrameRequest& request,
                                  media::Ref<media::Object>& frame) {
    frame = {};
    IObjectsContainer* container = GetContainer();
    if (!container || !JoinedStream())
        return false;
    WaitPendingRead();
    UpdateDecodeAhead(container);
    SetPlanarReads(true);
    // The object's own picture is not this frame's: the next drawn frame reads again.
    m_LastSourceTimeValid = false;
    m_FrameImage.Release();
    GetBufferedImage().Release();
    m_DrawDirect = false;
    const int local = PreparedLocalFrame();
    // Recorded here too, so that a later ReadImage still knows the direction of play.
    m_PreparedFrame = local;
    media::Ref<media::Object> sample;
    ReadFrameAtTime(FrameToSourceTime(local), sample, 0, media::kSeekShown);
    auto picture = media::Query<media::IVideoFrame>(sample);
    if (!picture)
        return false;
    // The refusal is remembered, and CanGiveWholeFrame says no from then on; otherwise each frame
    // would be read here in vain and then again for drawing. A read that gave no picture at all
    // does not count as a refusal.
    if (picture->GetPixelFormat() != 0 || picture->GetWidth() != request.width ||
        picture->GetHeight() != request.height) {
        // A picture the reader converts (another layout, range or depth): drawn from now on.
        m_WholeFramesRefused = true;
        SetPlanarReads(false);
        return false;
    }
    frame = sample;
    return true;
}

// Must be true whenever ReadImage goes on to write into the pixels. A source effect counts whether
// it is shown or not. The other case is a frame without alpha whose first pixel is not 255, which
// will be made opaque.
bool CVideoObject::NeedsOwnPixels(media::IVideoFrame& frame) {
    for (CBaseObject* child : GetChildren().GetObjects())
        if (auto* effect = dynamic_cast<CBaseEffect*>(child); effect && effect->IsSourceEffect())
            return true;
    std::int32_t pitch = 0;
    const std::uint8_t* first = frame.GetPlane(0, &pitch);
    return !(frame.GetFlags() & media::kFrameHasAlpha) && first && first[3] != 255;
}

// The effects work in place and in child order, so each gets the result of the one before. Width
// and height pass through them in the same way, and what the last one leaves is stored as the
// projection. An effect that is not shown only drops its cache, and only if it holds a picture or
// its state has bit 4.
void CVideoObject::RunSourceEffects(CBufferedImage& picture) {
    std::int32_t w = picture.Width(), h = picture.Height();
    for (CBaseObject* child : GetChildren().GetObjects()) {
        auto* effect = dynamic_cast<CBaseEffect*>(child);
        if (!effect || !effect->IsSourceEffect())
            continue;
        const std::uint8_t state = effect->GetVisibilityState();
        if (state & 1) {
            effect->PrepareSourceImage(&picture, &picture);
            effect->GetSourceProjection(&w, &h);
        } else if (ImageHoldsPicture(effect->GetBufferedImage()) || (state & 4)) {
            effect->InvalidateCache(true);
        }
    }
    m_SourceProjection = {w, h};
}

// True means that the picture belongs to the asked time. False may still come with a sample, the
// last frame that could be found before the end. The joined stream and the valid flag are shared
// with PrepareFrame and the read ahead, so a pending read must be finished first.
bool CVideoObject::ReadFrameAtTime(double time, media::Ref<media::Object>& sample,
                                   std::int32_t mode, std::int32_t seekMode) {
    sample = {};
    media::IMediaSource* joined = JoinedStream();
    if (!joined || !std::isfinite(time))
        return false;
    // Mode 1 mixes two frames and mode 2 uses the interpolator, until that has failed once. When
    // no picture comes back, the plain read below takes over. InterpolateAt calls this method with
    // mode 0, so the two do not go round in circles.
    if ((mode == 1 || (mode == 2 && !m_InterpolatorFailed)) && InterpolateAt(time, sample, mode))
        return true;
    joined->Seek(-1, seekMode, time);
    ++m_FrameReadCount;
    if (joined->ReadFrame(-1, 0, sample) == E_ABORT) {
        // Given up from another thread: the next read at this time reads again.
        sample = {};
        m_LastSourceTimeValid = false;
        return false;
    }
    if (sample)
        return true;
    // With LoopMode 1 a time without a frame stays empty; otherwise the search below holds the
    // last picture.
    if (m_Settings.LoopMode == 1)
        return false;
    // Goes back from the end by half a frame at a time. With 25 frames per second and a duration
    // of 10000 ms it tries 9980, 9960 and so on, down to 9820 after nine reads. An unknown period
    // counts as 40 ms.
    const double period = StreamFramePeriod();
    const double step = (period > 0 ? period : 40.0) / 2;
    double at = m_SourceDuration - step;
    for (int reads = 1; !sample && at >= 0 && reads < kMaxEndReads; ++reads, at -= step) {
        joined->Seek(-1, seekMode, at);
        ++m_FrameReadCount;
        joined->ReadFrame(-1, 0, sample);
    }
    return false;
}

// The picture between the frame shown at the time and the next one (true), or false when the
// plain read is to be used.
bool CVideoObject::InterpolateAt(double time, media::Ref<media::Object>& sample,
                                 std::int32_t mode) {
    media::IMediaSource* joined = JoinedStream();
    media::Ref<media::Object> current;
    // A false here means that there is no frame at this time. If the search at the end found one,
    // it is shown as it is, since nothing follows it to mix with.
    if (!ReadFrameAtTime(time, current, 0, 2)) {
        sample = current;
        return bool(sample);
    }
    for (;;) {
        media::Ref<media::Object> next;
        // No seek: the stream stands just behind the current frame, so the plain read gives its
        // successor. Another seek in between would break the pair.
        ++m_FrameReadCount;
        joined->ReadFrame(-1, 0, next);
        auto a = media::Query<media::IVideoFrame>(current);
        auto b = media::Query<media::IVideoFrame>(next);
        auto ta = media::Query<media::IMediaSample>(current);
        auto tb = media::Query<media::IMediaSample>(next);
        // Without a second frame of the same size there is nothing to mix, as after the last frame
        // of a clip. The current one is shown alone.
        if (!a || !b || !ta || !tb || a->GetWidth() != b->GetWidth() ||
            a->GetHeight() != b->GetHeight()) {
            sample = current;
            return bool(sample);
        }
        const std::int32_t w = a->GetWidth(), h = a->GetHeight();
        // Set up at the first use and again after a setting made it dirty. The object is created
        // anew only when the hardware choice changed; otherwise it is just initialized again.
        if (mode == 2 && m_InterpolatorDirty) {
            const std::int32_t hardware = Setting("UseHWProcessing", 0);
            if (!m_FrameInterpolator || m_InterpolatorMode != hardware) {
                m_FrameInterpolator = {};
                media::create(media::CLSID_FrameInterpolator, m_FrameInterpolator);
            }
            m_InterpolatorMode = hardware;
            const auto& services = GetVideoObjectServices();
            IObjectsContainer* container = GetContainer();
            const bool gpu = hardware && !services.OpenGLDeviceName.empty() && container &&
                             container->GetContainerMode() != 2;
            if (!m_FrameInterpolator ||
                FAILED(m_FrameInterpolator->Initialize(m_Settings.OpticalFlowType, w, h, gpu,
                                                       gpu ? services.OpenGLDeviceName : ""))) {
                // Interpolation stays off until a setting changes.
                m_FrameInterpolator = {};
                m_InterpolatorFailed = true;
                m_InterpolatorDirty = false;
                sample = current;
                return bool(sample);
            }
            m_FrameInterpolator->SetQuality(m_Settings.OpticalFlowQuality);
            m_InterpolatorDirty = false;
        }
        double t0 = ta->GetStart();
        const double t1 = tb->GetStart();
        // The joined stream starts a read's sample at the time sought, not where the frame
        // begins: at a constant frame rate the frame began one period before the next one.
        const double period = StreamFramePeriod();
        // At 25 frames per second a read at 1010 reports t0 = 1010 with the next frame at 1040.
        // Moving t0 back to 1000 gives (1010 - 1000) / 40 = 0.25. Without the correction the share
        // would be 0 and the first frame would be shown unmixed.
        if (period > 0 && t1 - period < t0)
            t0 = std::max(0.0, t1 - period);
        // The asked time lies at or behind the next frame, so the pair moves on by one and is
        // tested again.
        if (time >= t1) {
            current = next;
            continue;
        }
        // Two frames with the same start would make the division below divide by zero.
        if (t1 == t0) {
            sample = current;
            return true;
        }
        const double f = std::clamp((time - t0) / (t1 - t0), 0.0, 1.0);
        media::Ref<media::IVideoFrame> out;
        // Returning false with the sample still empty sends the caller to the plain read, so a
        // failed allocation costs the mixing and not the picture.
        if (FAILED(media::create(media::CLSID_VideoFrame, out)) ||
            FAILED(out->Allocate(w, h, a->GetPixelFormat())))
            return false;
        out->SetFlags(a->GetFlags());
        if (auto times = media::Query<media::IMediaSample>(out))
            times->SetTimes(time, ta->GetDuration());
        std::int32_t pa = 0, pb = 0, po = 0;
        std::uint8_t* da = a->GetPlane(0, &pa);
        std::uint8_t* db = b->GetPlane(0, &pb);
        std::uint8_t* dout = out->GetPlane(0, &po);
        if (!da || !db || !dout)
            return false;
        if (mode == 2 && m_FrameInterpolator) {
            if (FAILED(m_FrameInterpolator->Interpolate(w, h, da, pa, db, pb, dout, po, float(f),
                                                        m_Settings.OpticalFlowBlur)))
                return false;
        } else {
            // A share of 0.25 becomes a weight of 64 of 256. Opaque frames take the exact mean.
            // Frames with alpha go through the compositor: the first is copied to the output and
            // the second blended over it.
            const auto opacity = std::int32_t(std::lround(f * 256));
            if (!(a->GetFlags() & media::kFrameHasAlpha)) {
                BlendOpaqueFrames(da, pa, db, pb, dout, po, w, h, opacity);
            } else {
                CBufferedImage first, second, target;
                first.Attach(da, w, h, pa, 32);
                second.Attach(db, w, h, pb, 32);
                target.Attach(dout, w, h, po, 32);
                first.CopyTo(target);
                second.BlendExWithOpacityTo(target, 0, 0, opacity, nullptr);
            }
        }
        sample = media::Ref<media::Object>(static_cast<media::Object*>(out.Get()));
        return true;
    }
}

// Guesses that play goes on in the direction of the last step: from 10 to 11 it asks for 12, from
// 11 to 10 for 9. A jump from 3 to 50 counts as forward and asks for 51. -1 means that there was
// no earlier frame, and the same number twice gives no direction.
void CVideoObject::PreReadNextFrame(int previousFrame) {
    const int local = PreparedLocalFrame();
    if (previousFrame == -1 || previousFrame == local)
        return;
    // With the setting at 2 the type decides. The automatic type is settled here once: either
    // hardware decoding is found in use and the type becomes the confirmed one, or it becomes 0
    // and no frame is read ahead until the type is set anew.
    if (Setting("PreReadingMode", 2) == 2) {
        if (m_ResolvedDecoderType == 0)
            return;
        if (m_ResolvedDecoderType == kDecoderTypeAutomatic) {
            if (m_Settings.HWDecoderType == 0 || !m_FileDesc ||
                m_FileDesc->GetUsedHWDecoderState() != 2) {
                m_ResolvedDecoderType = 0;
                return;
            }
            m_ResolvedDecoderType = kDecoderTypeConfirmedHardware;
        }
    }
    const int next = previousFrame < local ? local + 1 : local - 1;
    if (next < 0)
        return;
    // The test below is written as a negation, so a time that is not a number is turned away as
    // well.
    double t = FrameToSourceTime(next);
    // No read is asked for past the joined stream.
    if (!(t < m_SourceDuration))
        return;
    const double period = StreamFramePeriod();
    // Interpolation starts from the frame that contains the time, so the request is moved to that
    // frame's start: 1010 ms at a period of 40 becomes 1000.
    if (m_Settings.ReframingMode >= 1 && period > 0)
        t = std::floor(t / period) * period;
    auto* reader = GetVideoObjectServices().PreReader;
    media::IMediaSource* joined = JoinedStream();
    if (!reader || !joined) {
        m_PendingRead = {};
        return;
    }
    qc::PreReadResult handle;
    // The source object takes a counted reference, so the stream lives on while the request waits
    // in the queue, even if the video object joins another one.
    reader->QueuePreRead(handle, t,
                         std::make_shared<CPreReadSource>(media::Ref<media::IMediaSource>(joined)));
    m_PendingRead = std::move(handle);
}

void CVideoObject::UpdateDecodeAhead(IObjectsContainer* container) {
    if (!m_FileDesc)
        return;
    // Decoding ahead is for containers whose mode is not 0; otherwise the count is 0, which is
    // sent too and so ends it. The setting is held between 0 and 8, so 20 acts as 8.
    const std::int32_t frames = container && container->GetContainerMode() != 0
                                    ? std::clamp(Setting("DecodeAheadFrames", 3), 0, 8)
                                    : 0;
    media::IMediaFile* file = m_FileDesc->m_pMediaFile.Get();
    media::IMediaFile* proxy = m_FileDesc->m_pProxyMediaFile.Get();
    // This runs on each read, so the files are told only when the count or one of the two files
    // changed. The addresses are compared because a newly opened file has not been told yet.
    if (frames == m_DecodeAheadFrames && file == m_DecodeAheadFile && proxy == m_DecodeAheadProxy)
        return;
    for (media::IMediaFile* f : {file, proxy})
        if (f)
            f->PutProperty("DecodeAheadFrames", media::Value(frames));
    m_DecodeAheadFrames = frames;
    m_DecodeAheadFile = file;
    m_DecodeAheadProxy = proxy;
}

// ---- caches and release requests
// -------------------------------------------------------------------

std::uint32_t CVideoObject::ReleaseFlagsWhenInactive() const {
    IObjectsContainer* container = GetContainer();
    const bool playable = HasPlayableAudio();
    // The parts are joined by addition and not by or, so the value from
    // ShouldCloseDecoderWhenInactive must not share a bit with the one chosen here, or the sum
    // would carry into another flag.
    std::uint32_t flags =
        ((!container || container->GetContainerMode() != 0) && playable) ? 1 : kReleaseKeepAll;
    flags += ShouldCloseDecoderWhenInactive(true, -1);
    if (!playable)
        flags += kReleaseNoAudio;
    return flags;
}

// Does nothing at all, for the base class and the children too, while the first busy flag is
// clear. The frame is always dropped after that, but the decoders are asked to let go only when
// the object is not shown at the cursor, since a shown object reads again at once.
void CVideoObject::InvalidateCache(bool withChildren) {
    if (!GetBusyFlags()[0].load())
        return;
    CDrawableObject::InvalidateCache(withChildren);
    m_LastSourceTimeValid = false;
    m_FrameImage.Release();
    if (!m_FileDesc || IsShownAtCursor())
        return;
    const std::uint32_t flags = ReleaseFlagsWhenInactive();
    if (media::IMediaSource* joined = JoinedStream())
        joined->ReleaseResources(-2, flags | kReleaseJoined | kReleaseRequest);
    m_FileDesc->SendReleaseRequest(-2, flags | kReleaseRequest);
}

// The stored fill answer is dropped first, so GetFillState asks the children again until
// CollectUsedFeatures has run. Unlike InvalidateCache, the release request here goes out even for
// an object that is shown.
void CVideoObject::ReloadChangedResources(int flags) {
    m_FillStateCached = false;
    if (m_FileDesc) {
        const std::uint32_t release = ShouldCloseDecoderWhenInactive(true, -1) +
                                      (HasPlayableAudio() ? kReleaseKeepAll : 519u);
        m_FileDesc->SendReleaseRequest(-2, release | kReleaseRequest);
    }
    CDrawableObject::ReloadChangedResources(flags);
}

// Stores the answer that GetFillState then gives without going through the children. It can become
// true only for FillBackground 0; 1 and 5 are answered there before the stored value is looked at.
void CVideoObject::CollectUsedFeatures() {
    // A blur fill from any blur-background effect child, shown at the cursor or not.
    if (IsVisible())
        m_BlurFillActive =
            m_Settings.FillBackground == 0 && GetBlurBackgroundState(this, false).second;
    m_FillStateCached = true;
}
