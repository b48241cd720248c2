// Drawing an image object: reading its picture (cut borders, SVG rasterisation at the pixel size
// needed, the source effects), fitting or stretching it into the target, the transparent, solid or
// blurred background, and preparation ahead of export or preview.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/appparams/AppParameters.h"
#include "base/streams/StreamHelper.h"
#include "base/sysinfo/MemoryStatus.h"
#include "formats/svg/SvgDocument.h"
#include "formats/svg/SvgLimits.h"
#include "formats/svg/SvgRasterizer.h"
#include "model/library/MediaObjectCommon.h"
#include "model/objectbase/BaseEffect.h"
#include "objects/image/ImageObject.h"
#include "platform/win/Log.h"

namespace {

// Every shift by 12 below divides by this value, so the two must change together; 6144 >> 12 gives
// 1 whole pixel.
constexpr std::int32_t kWhole = 4096; // one pixel in 1/4096 pixel
constexpr std::uint32_t kRedraw = 4;  // the canvas image must be drawn again
constexpr int kSvgFormat = 100;
// Room the SVG reader may write behind the text (two zero bytes and its own look-ahead).
constexpr std::size_t kSvgTextSlack = 2 + 64;

// The condition groups as (force || parameter), so force wins without the parameter being looked
// up. The options object is static, which keeps the returned pointer valid after the call.
const qc::pixel::StripeOptions* StripeOptions(bool force) {
    static const qc::pixel::StripeOptions kAllWorkers{};
    return force || qc::base::GetAppParameterInt("ThreadsForObjects", 1) ? &kAllWorkers : nullptr;
}

// An image may exist as a texture alone, with no pixels in memory, so testing Pixels() by itself
// would miss it.
bool HoldsPixels(const CBufferedImage& image) {
    return image.Pixels() != nullptr || image.TextureId() != -1;
}

// A negative border counts as no border, so it can neither enlarge the picture nor offset the
// opposite border.
std::int32_t ClampedBorder(std::int32_t value) {
    return std::max(value, 0);
}

std::int32_t RoundToInt(double value) {
    const double r = std::round(value);
    // Written as a negated test so that NaN, which fails both comparisons, also yields 0. Casting
    // such a value to an integer would be undefined.
    if (!(r > -2147483648.0 && r < 2147483647.0))
        return 0;
    return std::int32_t(r);
}

} // namespace

// Draws a window of a larger drawing. On entry the document carries the full drawing size, on
// return the window size, so a second call would scale the drawing to the window. A 200 x 100
// drawing with offset 20,10 and window 150 x 80 is laid out at 200 x 100 and shows columns 20 to
// 169 and rows 10 to 89.
int RasterizeSvgWindow(std::uint8_t* pixels, qc::svg::SvgDocument& document, std::int32_t offsetX,
                       std::int32_t offsetY, std::int32_t width, std::int32_t height) {
    if (!pixels)
        return qc::svg::kSvgDrawNoBits;
    if (!document.rasterizer)
        return qc::svg::kSvgDrawNoRasterizer;
    if (!document.image)
        return qc::svg::kSvgDrawNoImage;
    // The full size must reach the image before document.width and height are overwritten with the
    // window's.
    document.image->width = float(document.width);
    document.image->height = float(document.height);
    // The stride is compared by magnitude, so negative strides pass, and in 64 bits, so width * 4
    // cannot overflow. A window 150 wide needs at least 600 bytes per row.
    if (document.width < 1 || document.height < 1 ||
        !qc::svg::SvgRasterSizeAllowed(width, height) ||
        std::abs(std::int64_t(document.stride)) < std::int64_t(width) * 4)
        return qc::svg::kSvgDrawBadSize;
    document.width = width;
    document.height = height;
    // Negated because the drawing is moved left and up until the window's corner lies at pixel
    // 0,0.
    document.offsetX = -float(offsetX);
    document.offsetY = -float(offsetY);
    qc::svg::RasterizeSvgImage(*document.rasterizer, *document.image, document.offsetX,
                               document.offsetY, pixels, width, height, document.stride);
    return document.rasterizer->counters.overBudget ? qc::svg::kSvgDrawOverBudget
                                                    : qc::svg::kSvgDrawDone;
}

FixedRect CImageObject::FitToSource(const FixedRect& target, std::int32_t width,
                                    std::int32_t height) const {
    if (m_Settings.StretchImage)
        return target;
    return FitFrameIntoRect(target, width, height);
}

// ---- blurred background -----------------------------------------------------------------------

BlurBackgroundState CImageObject::GetBlurBackgroundState() const {
    // A solid background or the object's own blur (5) settles the answer here, before any effect
    // child is asked.
    if (m_Settings.FillBackground == 1)
        return {false, false};
    if (m_Settings.FillBackground == 5)
        return {true, true};
    // CollectUsedFeatures stores this answer. It keeps a single bool, so both fields get the same
    // value here, while the live query below can return two different ones.
    if (m_BlurQueryValid)
        return {m_BlurQueryValue, m_BlurQueryValue};
    // A blur-background effect child shown at the cursor: the background is drawn, blurred when
    // it uses its parent's properties (otherwise it draws its own copy).
    const auto [fromEffect, blurred] =
        ::GetBlurBackgroundState(const_cast<CImageObject*>(this), true);
    return {fromEffect, blurred};
}

void CImageObject::FillBlurBackgroundSettings(qc::pixel::BlurBackgroundParams& params) {
    params.overallOpacity = 255;
    params.pictureHasTransparency = PictureHasTransparency() ? 1 : 0;
    // Without "FillBackground" 5 the settings are the first blur-background effect child's shown
    // at the cursor; without one the record keeps no source and nothing is drawn.
    if (m_Settings.FillBackground == 5)
        FillBlurBackgroundDescriptor(params, m_Settings.Blur, GetZoom(),
                                     m_Settings.BackgroundColor);
    else if (!GetBlurBackgroundSettings(this, nullptr, params))
        params.source = nullptr;
}

// ---- reading -----------------------------------------------------------------------------------

bool CImageObject::ReadImage(bool force, const FixedRect& rect) {
    // Set ahead of the early return for a kept copy, so that callers then draw m_ReadImage. Only
    // an uncut bitmap redirects it to the resource's decoded image further down.
    m_ReadedImageRef = &m_ReadImage;
    if (!m_Picture)
        return false;
    const bool svg = m_Picture->IsImageFormat(kSvgFormat);
    // An SVG is never reused, because its pixels depend on the size of rect. An uncut bitmap
    // without source effects leaves m_ReadImage empty, so it passes this test each time and is
    // simply referenced again.
    if (!force && HoldsPixels(m_ReadImage) && !svg)
        return true;
    m_ReadImage.Release();
    if (!svg && !m_Picture->EnsureImage())
        return false;

    bool sourceEffects = false;
    for (CBaseObject* child : GetChildren().GetObjects())
        if (auto* effect = dynamic_cast<CBaseEffect*>(child); effect && effect->IsSourceEffect())
            sourceEffects = true;

    const RECT& b = m_Settings.CuttedBorders;
    const std::int32_t cl = ClampedBorder(b.left), ct = ClampedBorder(b.top);
    // Summed in 64 bits, as two large 32-bit borders could overflow.
    const std::int64_t cx = std::int64_t(cl) + ClampedBorder(b.right);
    const std::int64_t cy = std::int64_t(ct) + ClampedBorder(b.bottom);
    if (svg) {
        if (!ReadSvg(rect))
            return false;
    } else {
        // Held while the decoded image is measured and copied. It ends with this branch, so
        // DrawPicture locks again when it draws from that image directly.
        std::unique_lock lock(m_Picture->m_Lock);
        CBufferedImage& decoded = m_Picture->GetImage();
        const std::int64_t w = decoded.Width(), h = decoded.Height();
        if (cx != 0 || cy != 0) {
            // Borders that use up an axis are ignored on that axis: with a width of 100, left 60
            // and right 50 leave -10, so the full width is copied from offset 0.
            const bool cutX = w - cx > 0, cutY = h - cy > 0;
            const std::int32_t width = std::int32_t(cutX ? w - cx : w);
            const std::int32_t height = std::int32_t(cutY ? h - cy : h);
            if (!m_ReadImage.Create(width, height, 32, false)) {
                QC_LOG_ERROR("Image allocation fail");
            } else {
                decoded.BitBltToEx(m_ReadImage, 0, 0, width, height, cutX ? cl : 0, cutY ? ct : 0,
                                   StripeOptions(false));
                m_ReadImage.SetOpaque(decoded.IsOpaque());
            }
        } else {
            // No copy is made here; m_ReadImage stays empty unless a source effect writes into it.
            m_ReadedImageRef = &decoded;
        }
    }

    if (sourceEffects) {
        for (CBaseObject* child : GetChildren().GetObjects()) {
            auto* effect = dynamic_cast<CBaseEffect*>(child);
            if (!effect || !effect->IsSourceEffect())
                continue;
            const std::uint8_t state = effect->GetVisibilityState();
            if (state & 1) {
                // The first active effect may read the decoded image, but its result goes to
                // m_ReadImage. From then on input and output are the same image, so the effects
                // stack in child order.
                effect->PrepareSourceImage(m_ReadedImageRef, &m_ReadImage);
                m_ReadedImageRef = &m_ReadImage;
            } else if (HoldsPixels(effect->GetBufferedImage()) || (state & 4)) {
                // An effect that is not applied now drops its cached result, so that it is not
                // left holding an outdated one.
                effect->InvalidateCache(true);
            }
        }
    }
    ++m_ReadCount;
    return true;
}

// Rasterises the whole drawing at a size chosen so that what remains after cutting fills rect.
// With a drawing 100 wide, 10 cut on each side and a rect 160 pixels wide, the full width u is 100
// * 160 / 80 = 200, the scale is 2, and the window starts at 20 and is 200 - 20 * 2 = 160 wide.
bool CImageObject::ReadSvg(const FixedRect& rect) {
    const std::int64_t w = m_Picture->m_nImageSizeCX, h = m_Picture->m_nImageSizeCY;
    const RECT& b = m_Settings.CuttedBorders;
    const std::int32_t cl = ClampedBorder(b.left), ct = ClampedBorder(b.top);
    const std::int64_t cx = std::int64_t(cl) + ClampedBorder(b.right);
    const std::int64_t cy = std::int64_t(ct) + ClampedBorder(b.bottom);
    // An axis whose borders take the whole drawing is not cut (as the source size has it).
    const bool cutX = cx != 0 && w - cx > 0, cutY = cy != 0 && h - cy > 0;
    const bool cut = cutX || cutY;
    std::int64_t u = (std::int64_t(rect.right) - rect.left) >> 12;
    std::int64_t v = (std::int64_t(rect.bottom) - rect.top) >> 12;
    if (cutX)
        u = std::llround(double(w) * double(u) / double(w - cx));
    if (cutY)
        v = std::llround(double(h) * double(v) / double(h - cy));
    // Checked while u and v are still 64-bit, before they are narrowed to 32 bits and used for
    // allocation.
    if (!qc::svg::SvgRasterSizeAllowed(u, v)) {
        QC_LOG_WARNING("SVG picture of %lld x %lld pixels is larger than one drawing may be; not "
                       "drawn",
                       static_cast<long long>(u), static_cast<long long>(v));
        return false;
    }
    // Only the uncut case can allocate now; a cut picture needs its window size, which is worked
    // out after parsing.
    if (!cut && !m_ReadImage.Create(std::int32_t(u), std::int32_t(v), 32, false)) {
        QC_LOG_ERROR("Image allocation fail");
        return false;
    }

    qc::svg::SvgDocument job;
    job.dpi = 96.0f;
    job.keepAspect = false;
    job.width = std::int32_t(u);
    job.height = std::int32_t(v);
    // A placeholder until the target image exists; the real stride is set just before drawing.
    job.stride = -1;
    {
        // Covers reading the shared stream and parsing. Rasterising works on the local job alone
        // and runs after the lock is released.
        std::lock_guard lock(m_Picture->m_Lock);
        IStream* stream = m_Picture->m_MediaStream.get();
        const ULONGLONG size = stream ? GetStreamSize(stream) : 0;
        // The size comes from the project: bounded by the reader's limit before allocating.
        if (size == 0 || size > qc::svg::kMaxSvgTextBytes)
            return false;
        CHeapBuffer buffer;
        if (!buffer.Allocate(std::size_t(size) + kSvgTextSlack))
            return false;
        if (FAILED(ReadStreamToHeap(stream, buffer)))
            return false;
        // Terminates the text inside the slack: for 1000 bytes of text these are bytes 1000 and
        // 1001. The size passed to the parser does not include them.
        buffer.Get()[size] = 0;
        buffer.Get()[size + 1] = 0;
        if (qc::svg::ParseSvgDocument(reinterpret_cast<char*>(buffer.Get()), std::size_t(size),
                                      job) != qc::svg::kSvgParseDone) {
            // The job's content is freed by hand, so every exit from the parse onwards has to pass
            // through this call.
            qc::svg::FreeSvgDocumentContent(job);
            return false;
        }
    }

    int result = qc::svg::kSvgDrawNoBits;
    if (cut) {
        const double sx = double(u) / double(w), sy = double(v) / double(h);
        std::int32_t ox = cutX ? RoundToInt(cl * sx) : 0;
        std::int32_t oy = cutY ? RoundToInt(ct * sy) : 0;
        std::int32_t ww = cutX ? RoundToInt(double(u) - double(cx) * sx) : std::int32_t(u);
        std::int32_t wh = cutY ? RoundToInt(double(v) - double(cy) * sy) : std::int32_t(v);
        // A window that rounds to nothing falls back to the full axis. The offset must return to 0
        // with it, or the window would reach past the drawing's far edge.
        if (ww <= 0) {
            ww = std::int32_t(u);
            ox = 0;
        }
        if (wh <= 0) {
            wh = std::int32_t(v);
            oy = 0;
        }
        // A failure is only logged here: RasterizeSvgWindow answers null pixels with
        // kSvgDrawNoBits, and the result check below ends the read.
        if (!m_ReadImage.Create(ww, wh, 32, false))
            QC_LOG_ERROR("Image allocation fail");
        job.stride = m_ReadImage.Stride();
        m_LastSvgWindow = RECT{ox, oy, ox + ww, oy + wh};
        result = RasterizeSvgWindow(m_ReadImage.Pixels(), job, ox, oy, ww, wh);
    } else {
        job.stride = m_ReadImage.Stride();
        m_LastSvgWindow = RECT{0, 0, std::int32_t(u), std::int32_t(v)};
        result = qc::svg::RasterizeSvgDocument(m_ReadImage.Pixels(), job);
    }
    // Freed before the result is examined, so success and failure share one release.
    qc::svg::FreeSvgDocumentContent(job);
    if (result != qc::svg::kSvgDrawDone) {
        // Drops a partly drawn picture, for instance after the rasteriser ran over its budget.
        m_ReadImage.Release();
        return false;
    }
    // This is the size of the full drawing, 200 wide in the example above, not of the cut window,
    // which m_LastSvgWindow holds.
    m_LastSvgSize = SIZE{std::int32_t(u), std::int32_t(v)};
    m_ReadImage.SetOpaque(false);
    return true;
}

// ---- drawing -----------------------------------------------------------------------------------

void CImageObject::PreparePreOwnBufferedImage() {
    PreparePreOwnBufferedImage(GetScaledRectFixed(GetZoom()));
}

// Brings the canvas up to date for target, drawing only when a flag, a missing canvas or a changed
// size demands it. Every exit publishes a placement, an empty one when there is nothing to show.
void CImageObject::PreparePreOwnBufferedImage(const FixedRect& target) {
    CBufferedImage& canvas = GetBufferedImage();
    std::uint32_t flags = 0;
    // Captures flags by reference, so it publishes the bits collected up to the moment of the
    // call.
    const auto publish = [&](const ImageRect& where) {
        SetPreparedPicture(
            PreparedPicture{&canvas, where.x, where.y, where.width, where.height, flags});
        SetPictureFlags(flags);
    };
    const auto nothing = [&] {
        // With the canvas released, HoldsPixels fails on the next call, which forces a fresh
        // drawing.
        canvas.Release();
        publish({});
    };
    const std::int64_t tw = std::int64_t(target.right) - target.left;
    const std::int64_t th = std::int64_t(target.bottom) - target.top;
    const std::optional<SIZE> source = GetSourceSize();
    if (tw < kWhole || th < kWhole || !m_Picture || !source || source->cx <= 0 || source->cy <= 0) {
        nothing();
        return;
    }
    std::int32_t sw = source->cx, sh = source->cy;
    const BlurBackgroundState blur = GetBlurBackgroundState();

    for (CBaseObject* child : GetChildren().GetObjects()) {
        auto* effect = dynamic_cast<CBaseEffect*>(child);
        if (effect && effect->IsSourceEffect()) {
            // The effect may replace the source size, so the picture can be fitted before the
            // effect has actually run.
            effect->GetSourceProjection(&sw, &sh);
            if (effect->GetVisibilityState() & (4 | 8))
                flags |= kRedraw;
        }
    }
    // An animated blur effect changes the background with time even when size and picture stay the
    // same, so a canvas of the right size is not enough.
    if (blur.FromEffect && m_Settings.FillBackground != 5) {
        int local = GetLastPreparedFrame();
        // Time relative to the object's start: at container time 5000 with a start of 2000 this is
        // 3000. Without a container the last prepared frame serves.
        if (IObjectsContainer* container = GetContainer())
            local = int(std::int64_t(container->GetCurrentTime()) - GetAbsoluteStartTime());
        for (CBaseObject* child : GetChildren().GetObjects())
            if (child->IsClassId(kClassBlurBackgroundEffect) && child->IsAnimatedAt(local))
                flags |= kRedraw;
    }

    bool justRead = false;
    if (flags & kRedraw) {
        // Read before the layout is computed, because the size actually produced replaces the
        // predicted one and decides the fit. justRead then prevents a second read.
        if (!ReadImage(true, FitToSource(target, sw, sh))) {
            nothing();
            return;
        }
        if (m_ReadedImageRef && m_ReadedImageRef->Width() > 0 && m_ReadedImageRef->Height() > 0) {
            sw = m_ReadedImageRef->Width();
            sh = m_ReadedImageRef->Height();
        }
        justRead = true;
    }
    const FixedRect picture = FitToSource(target, sw, sh);
    const bool background = m_Settings.FillBackground != 0 || blur.DrawBlurred;
    ImageRect placement;
    FixedRect inside;
    // With a background the canvas spans the target and the picture is placed relative to it.
    // Without one the canvas is just the picture. For a target 400 pixels wide and a picture from
    // 100 to 300, that means a 400 canvas with the picture at 100, or a 200 canvas placed at 100.
    if (background) {
        placement = {target.left, target.top, std::int32_t(tw), std::int32_t(th)};
        inside = {picture.left - target.left, picture.top - target.top, picture.right - target.left,
                  picture.bottom - target.top};
    } else {
        placement = {picture.left, picture.top, picture.right - picture.left,
                     picture.bottom - picture.top};
        inside = {0, 0, placement.width, placement.height};
    }
    // The canvas has whole pixels only, while the published placement keeps its fractions.
    const std::int32_t cw = placement.width >> 12, ch = placement.height >> 12;
    if (!HoldsPixels(canvas) || canvas.Width() != cw || canvas.Height() != ch)
        flags |= kRedraw;
    // A target of sufficient size may still hold a fitted picture thinner than one pixel.
    if (placement.width < kWhole || placement.height < kWhole) {
        nothing();
        return;
    }
    if (!(flags & kRedraw)) {
        publish(placement);
        return;
    }

    // Not forced, so a bitmap copy kept from an earlier read is used again; an SVG is rasterised
    // at the fitted size.
    if (!(justRead && m_ReadedImageRef) && !ReadImage(false, picture)) {
        nothing();
        return;
    }
    const bool transparent = PictureHasTransparency();
    canvas.Release();
    // Cleared where nothing else covers it: without a background, for a stretched opaque
    // picture, and behind a blurred background that may find no source to draw.
    const bool clear = !background || (m_Settings.StretchImage && !transparent) || blur.DrawBlurred;
    if (!canvas.Create(cw, ch, 32, clear))
        QC_LOG_ERROR("Image allocation fail");
    // The canvas stays see-through only for a transparent picture without the solid background of
    // mode 1.
    canvas.SetOpaque(!(transparent && m_Settings.FillBackground != 1));
    const RECT pixels{inside.left >> 12, inside.top >> 12, inside.right >> 12, inside.bottom >> 12};
    if (canvas.Pixels())
        DrawPicture(canvas, pixels, background, blur);
    // Effects work on the finished canvas, and the GPU sync follows them so that it sees the final
    // pixels.
    ApplyBaseEffects();
    SyncImageWithGpu(nullptr);
    ++m_RedrawCount;
    publish(placement);
}

// Lays down the background first, then the picture. A picture with transparency over a background
// is blended; otherwise it is stretched straight into place.
void CImageObject::DrawPicture(CBufferedImage& canvas, const RECT& picture, bool background,
                               const BlurBackgroundState& blur) {
    const bool transparent = PictureHasTransparency();
    const std::int32_t pw = picture.right - picture.left, ph = picture.bottom - picture.top;
    // The resource's own decoded image is shared with other objects: drawn from under its lock.
    std::unique_lock<std::recursive_mutex> shared;
    if (m_Picture && m_ReadedImageRef == &m_Picture->GetImage())
        shared = std::unique_lock(m_Picture->m_Lock);
    // A stretched opaque picture covers the whole canvas, so its background would be wasted work.
    if (background && (!m_Settings.StretchImage || transparent)) {
        if (blur.DrawBlurred) {
            qc::pixel::BlurBackgroundParams params;
            params.source = m_ReadedImageRef;
            params.pictureX = picture.left;
            params.pictureY = picture.top;
            params.pictureWidth = pw;
            params.pictureHeight = ph;
            params.canvasWidth = canvas.Width();
            params.canvasHeight = canvas.Height();
            FillBlurBackgroundSettings(params);
            // Without a source the canvas keeps its cleared pixels, which is why it is created
            // cleared for a blurred background.
            if (params.source)
                CBufferedImage::DrawBlurredBackground(canvas, params, transparent,
                                                      StripeOptions(false));
        } else {
            const std::uint32_t c = m_Settings.BackgroundColor;
            // Swaps the lowest and third bytes and forces full alpha: 0x00332211 becomes
            // 0xFF112233.
            canvas.FillWithOptions(0xFF000000u + (c & 0xFF) * 0x10000u +
                                       ((c >> 8) & 0xFF) * 0x100u + ((c >> 16) & 0xFF),
                                   StripeOptions(false));
        }
    }
    CBufferedImage* source = m_ReadedImageRef;
    if (!source || !source->Pixels()) {
        QC_LOG_ERROR("m_ReadedImageRef == nullptr");
        return;
    }
    // The background drawn so far remains on the canvas.
    if (pw < 1 || ph < 1)
        return;
    if (background && transparent) {
        // Blending takes place at final size, so the picture is first scaled into a temporary
        // image.
        CBufferedImage scaled;
        if (!scaled.Create(pw, ph, 32, false)) {
            QC_LOG_ERROR("Image allocation fail");
            return;
        }
        source->StretchToWithOptions(scaled, m_Settings.Mode, StripeOptions(false));
        // Mode 1 has an opaque fill underneath. The other modes use BlendExTo, always with stripe
        // options, whatever ThreadsForObjects says.
        if (m_Settings.FillBackground == 1)
            scaled.FastBlendTo(canvas, picture.left, picture.top, StripeOptions(false));
        else
            scaled.BlendExTo(canvas, picture.left, picture.top, StripeOptions(true));
        return;
    }
    // Reached for an opaque picture or an object without a background, so there is nothing beneath
    // to blend with.
    source->StretchBltTo(canvas, picture.left, picture.top, pw, ph, 0, 0, source->Width(),
                         source->Height(), m_Settings.Mode, StripeOptions(false));
}

void CImageObject::CollectUsedFeatures(int reason, std::uint64_t* features, int skipPreparation) {
    if (IsVisible()) {
        // Stored before preparing, because GetBlurBackgroundState reads it during the drawing
        // below. Any nonzero FillBackground skips the query, since effect children then do not
        // decide.
        m_BlurQueryValue =
            m_Settings.FillBackground == 0 && ::GetBlurBackgroundState(this, false).second;
        m_BlurQueryValid = true;
        // Preparing ahead is off by default for reason 0 and on by default for reasons 1, 3 and 5.
        const bool ahead =
            (reason == 0 && qc::base::GetAppParameterInt("PrepareForExport", 0) != 0) ||
            ((reason == 1 || reason == 3 || reason == 5) &&
             qc::base::GetAppParameterInt("PrepareForPreview", 1) != 0);
        if (ahead && !skipPreparation &&
            !qc::sysinfo::IsLowMemory(CResourceImage::GetLowMemoryThreshold())) {
            PreparePreOwnBufferedImage(GetScaledRectFixed(GetZoom()));
            InvalidateEffectCaches();
        }
        // Comes after preparation, which still needs the source, and runs even when nothing was
        // prepared.
        ReleaseSourceMemory(false);
    }
    // The base class is called for invisible objects too.
    CDrawableObject::CollectUsedFeatures(reason, features, skipPreparation);
}
