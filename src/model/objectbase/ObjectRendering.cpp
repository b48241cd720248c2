// The rendering stages of the object base: preparing the picture through the filter children,
// drawing it into the frame by blending mode, opacity and fractional position, and the cache
// rules that decide when a picture is thrown away.

#include "model/objectbase/ObjectRendering.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "base/appparams/AppParameters.h"
#include "gl/canvas/GLCanvas.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "pixel/compositor/Compositor.h"
#include "pixel/compositor/LayerLoops.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/filter/ObjectMaskInpaint.h" // the settings struct only
#include "platform/win/Log.h"

using qc::pixel::CBufferedImage;
using qc::pixel::StripeOptions;

namespace qc::objectbase {
namespace {

// Guards g_scopes and stays locked during the calls into the queue. It is not recursive, so
// Watches and Put must not call back into the scope functions here. Once SetScopesQueue returns,
// no call into the former queue is still running from these functions.
std::mutex g_hooksMutex;
IScopesQueue* g_scopes = nullptr;
// Limits the missing-picture message to one until ResetMissingPictureReport clears the flag;
// drawing would otherwise repeat it for each frame.
std::atomic<bool> g_missingPictureLogged{false};

// Empty until SetLayerComposer fills it. ComposeLayer tests it directly to tell a replaced
// composer from the built-in one.
LayerComposer& Composer() {
    static LayerComposer composer;
    return composer;
}
MaskInpainter& Inpainter() {
    static MaskInpainter inpainter;
    return inpainter;
}
SubpixelShifter& Shifter() {
    static SubpixelShifter shifter;
    return shifter;
}

const LayerComposer& RealComposer() {
    // Static because GetLayerComposer returns a reference to it.
    static const LayerComposer real = &qc::pixel::CompositeLayer;
    return real;
}

} // namespace

void SetScopesQueue(IScopesQueue* queue) {
    std::lock_guard lock(g_hooksMutex);
    g_scopes = queue;
}

bool ScopesWatch(int objectId) {
    std::lock_guard lock(g_hooksMutex);
    return g_scopes && g_scopes->Watches(objectId);
}

void PutToScopes(int objectId, std::unique_ptr<qc::pixel::CBufferedImage> picture) {
    std::lock_guard lock(g_hooksMutex);
    // Asked again under the lock, since an earlier answer from ScopesWatch may be out of date. A
    // picture nobody watches is destroyed with the argument.
    if (g_scopes && g_scopes->Watches(objectId))
        g_scopes->Put(objectId, std::move(picture));
}

void SetLayerComposer(LayerComposer composer) {
    Composer() = std::move(composer);
}
void SetMaskInpainter(MaskInpainter inpainter) {
    Inpainter() = std::move(inpainter);
}
void SetSubpixelShifter(SubpixelShifter shifter) {
    Shifter() = std::move(shifter);
}
const SubpixelShifter& GetSubpixelShifter() {
    return Shifter();
}
const LayerComposer& GetLayerComposer() {
    // Setting an empty composer therefore brings the built-in one back.
    return Composer() ? Composer() : RealComposer();
}

const StripeOptions* ObjectStripeOptions() {
    static const StripeOptions all{};
    // A null result means no striping. The parameter is read on each call, so a change takes
    // effect with the next drawing step.
    return qc::base::GetAppParameterInt("ThreadsForObjects", 1) != 0 ? &all : nullptr;
}

void ResetMissingPictureReport() {
    g_missingPictureLogged = false;
}

} // namespace qc::objectbase

using namespace qc::objectbase;

namespace {

// Nearest integer, halves away from zero.
std::int64_t Nearest(double v) {
    return std::int64_t(std::llround(v));
}

// The alpha of the rectangle (frame pixels, already less the origin) multiplied by a/255 only
// where the clip image (at its position in frame pixels) covers it, weighted by the clip's alpha.
void FadeRectInClip(CBufferedImage& frame, int a, std::int32_t x, std::int32_t y,
                    std::int32_t width, std::int32_t height, CBufferedImage& clip,
                    std::int32_t clipX, std::int32_t clipY) {
    if (a >= 255 || width <= 0 || height <= 0)
        return;
    std::uint8_t* pixels = frame.GetBits();
    const std::uint8_t* mask = clip.GetBitsEx(1);
    if (!pixels || !mask)
        return;
    // The overlap of rectangle, clip and frame. With x 10, width 100, a clip 100 wide at 50 and a
    // frame 80 wide, columns 50 to 79 are visited. Without an overlap the end is not above the
    // start and the loops do not run.
    const std::int32_t x0 = std::max({x, clipX, 0}), y0 = std::max({y, clipY, 0});
    const std::int32_t x1 = std::min({x + width, clipX + clip.Width(), frame.Width()});
    const std::int32_t y1 = std::min({y + height, clipY + clip.Height(), frame.Height()});
    for (std::int32_t row = y0; row < y1; ++row) {
        std::uint8_t* f = qc::pixel::GetRowAddress(pixels, row, frame.Stride());
        const std::uint8_t* k = qc::pixel::GetRowAddress(mask, row - clipY, clip.Stride());
        for (std::int32_t col = x0; col < x1; ++col) {
            const int cover = k[(col - clipX) * 4 + 3];
            // The clip's alpha decides how much of the fade applies. For a = 55, cover 255 gives
            // factor 55, cover 128 gives 155 and cover 0 gives 255, which leaves the pixel as it
            // was.
            const int factor = 255 - (255 - std::max(a, 0)) * cover / 255;
            std::uint8_t& alpha = f[col * 4 + 3];
            // Adding 127 rounds to the nearest level: alpha 200 with factor 155 becomes 122.
            alpha = std::uint8_t((alpha * factor + 127) / 255);
        }
    }
    frame.SetOpaque(false);
}

// Calls fade on the four bands of the frame around the rectangle.
template <class Fade>
void FadeAround(const CBufferedImage& frame, std::int32_t x, std::int32_t y, std::int32_t w,
                std::int32_t h, Fade fade) {
    const std::int32_t fw = frame.Width(), fh = frame.Height();
    // Clamping keeps the bands inside the frame and apart from each other, so no pixel is faded
    // twice. In a 100 by 100 frame, a rectangle of 50 by 40 at 20, 30 leaves rows 0 to 29 and 70
    // to 99 in full, and between them 20 columns on the left and 30 on the right. For a rectangle
    // wholly outside, the bands make up the whole frame.
    const std::int32_t top = std::clamp(y, 0, fh), bottom = std::clamp(y + h, 0, fh);
    const std::int32_t left = std::clamp(x, 0, fw), right = std::clamp(x + w, 0, fw);
    fade(0, 0, fw, top);
    fade(0, bottom, fw, fh - bottom);
    fade(0, top, left, bottom - top);
    fade(right, top, fw - right, bottom - top);
}

// The layer composed onto the frame when striping is on: in stripes of the layer's rows at an
// integral position, in bands of target rows at a fractional one (stripes of the layer would
// share target rows; a band's rows are those the single call draws).
void ComposeLayer(CBufferedImage& frame, CBufferedImage& picture, double dx, double dy, int mode,
                  const BlendingSettings& b, int o255) {
    std::uint8_t* target = frame.GetBits();
    const std::uint8_t* source = picture.GetBitsEx(1);
    if (!target || !source)
        return;
    const LayerComposer& compose = GetLayerComposer();
    const qc::pixel::CompositeSettings settings{.x = dx,
                                                .y = dy,
                                                .targetOpaque = frame.IsOpaque() != 0,
                                                .sourceOpaque = picture.IsOpaque() != 0,
                                                .code = mode,
                                                .maskSubMode = b.MaskingMode,
                                                .alfaMasking = b.AlfaMasking != 0,
                                                .invertMask = b.InvertMask != 0,
                                                .opacity = o255,
                                                .features = qc::pixel::CpuFeaturesForDispatch()};
    const qc::pixel::ImageView frameView{target, frame.Width(), frame.Height(), frame.Stride()};
    const qc::pixel::ConstImageView pictureView{source, picture.Width(), picture.Height(),
                                                picture.Stride()};
    const StripeOptions* options = ObjectStripeOptions();
    // Without striping one call draws the layer at either kind of position.
    if (!options) {
        compose(frameView, pictureView, settings);
        return;
    }
    if (qc::pixel::IsFractionalOffset(dx, dy)) {
        if (Composer()) { // a composer put in place draws each layer in one call
            compose(frameView, pictureView, settings);
            return;
        }
        // Bands of the target rows the layer may reach (one more each side), each row drawn as
        // the single call draws it.
        const std::int32_t top =
            std::clamp<std::int64_t>(std::int64_t(std::floor(dy)) - 1, 0, frame.Height());
        // For dy 10.5, a picture of 20 rows and a frame of 100, top is 9 and bottom is 32. The
        // lower limit top keeps the height from going negative when the layer lies outside the
        // frame.
        const std::int32_t bottom = std::clamp<std::int64_t>(
            std::int64_t(std::ceil(dy + picture.Height())) + 1, top, frame.Height());
        const qc::pixel::ImageView band{qc::pixel::GetRowAddress(target, top, frame.Stride()),
                                        frame.Width(), bottom - top, frame.Stride()};
        qc::pixel::CStripeExecutor::GetInstance()->Run(
            band, band,
            [&](const qc::pixel::ImageView&, const qc::pixel::ImageView&, std::uint64_t,
                std::int32_t row, std::int32_t rows) -> std::int32_t {
                // The band serves only to divide the rows. The drawing gets the whole frame and
                // the whole layer, so the band's row has to be turned into a frame row by adding
                // top.
                qc::pixel::CompositeLayerRows(frameView, pictureView, settings, top + row, rows);
                return 0;
            },
            *options);
        return;
    }
    // The executor takes writable views, hence the const_cast; the picture is handed on to compose
    // as a constant view.
    qc::pixel::CStripeExecutor::GetInstance()->Run(
        frameView,
        qc::pixel::ImageView{const_cast<std::uint8_t*>(source), picture.Width(), picture.Height(),
                             picture.Stride()},
        [&](const qc::pixel::ImageView& f, const qc::pixel::ImageView& p, std::uint64_t,
            std::int32_t row, std::int32_t rows) -> std::int32_t {
            // Each stripe changes its own copy of the settings. With dy 10, the stripe that begins
            // at picture row 8 is drawn at y 18.
            qc::pixel::CompositeSettings stripe = settings;
            stripe.y = dy + row;
            compose(f, {qc::pixel::GetRowAddress(p.data, row, p.stride), p.width, rows, p.stride},
                    stripe);
            return 0;
        },
        *options);
}

} // namespace

// ---- drawing ------------------------------------------------------------------------------------

void CBaseObject::DrawToCanvas(CBufferedImage* target, CBufferedImage* clip, POINT clipPosition) {
    // A hidden object returns here, before its children, so its effect children are not drawn
    // either.
    if (!target || !HasKindFlag(kObjCanvas) || !(m_VisibilityState & 1))
        return;
    DrawObjectInRect(target, GetScaledRectFixed(GetZoom()), clip, clipPosition);
    IObjectsContainer* container = GetContainer();
    // In a container whose mode is not 0 just the object's own picture is drawn, without its
    // effect children.
    if (container && container->GetContainerMode() != 0)
        return;
    // Children follow their parent in list order and so are drawn over it; each one repeats the
    // tests above for itself.
    for (CBaseObject* child : m_Children.GetObjects())
        if (child->HasKindFlag(kObjEffect))
            child->DrawToCanvas(target, clip, clipPosition);
}

CBaseObject::Placement CBaseObject::PlacementIn(const CBufferedImage& F) const {
    // Position against the frame's origin; a fraction below 1/256 pixel counts as none.
    const std::int32_t px = m_SubpixelFilter.X(), py = m_SubpixelFilter.Y();
    Placement p;
    p.ox = F.OriginXDouble();
    p.oy = F.OriginYDouble();
    // The filter's position counts 4096 units to a pixel: 10240 is 2.5, and against a frame origin
    // of 1 the offset is 1.5.
    p.dx = px / 4096.0 - p.ox;
    p.dy = py / 4096.0 - p.oy;
    std::int64_t fx = px - Nearest(p.ox * 4096), fy = py - Nearest(p.oy * 4096);
    const IObjectsContainer* container = GetContainer();
    if (container && container->GetContainerMode() == 1 &&
        qc::base::GetAppParameterInt("DisableSubpixelsInPlayer", 0) != 0) {
        p.dx = double(Nearest(p.dx));
        p.dy = double(Nearest(p.dy));
        // Rounds the fixed-point offset to a whole pixel, so that the fraction tests below agree
        // with the rounded dx and dy: 6144 is 1.5 pixels and becomes 8192.
        fx = Nearest(fx / 4096.0) * 4096;
        fy = Nearest(fy / 4096.0) * 4096;
    }
    // 0xFF0 masks off the lowest four of the 12 fraction bits: an offset of 4096 + 15 counts as
    // whole, 4096 + 16 as fractional.
    p.fracX = (fx & 0xFF0) != 0;
    p.fracY = (fy & 0xFF0) != 0;
    return p;
}

// Tells whether drawing this object would replace the whole frame, so that nothing below it could
// show. The conditions mirror DrawObjectInRect and have to change together with its copy branch.
bool CBaseObject::CopiesOpaquelyOver(const CBufferedImage& frame) {
    // The copy branch of DrawObjectInRect, at whole pixels (no fraction at all) from a frame
    // origin at whole pixels, over every pixel of the frame.
    if (!HasKindFlag(kObjCanvas) || !(m_VisibilityState & 1) || frame.TextureId() >= 0 ||
        !ImageHoldsPicture(m_BufferedImage))
        return false;
    const CBufferedImage* picture = m_SubpixelFilter.Image;
    if (!picture || !ImageHoldsPicture(*picture) || !picture->IsOpaque())
        return false;
    const Placement place = PlacementIn(frame);
    // Stricter than the two flags, which let a fraction below 1/256 pass: an offset of 2 + 15/4096
    // is refused here.
    if (place.fracX || place.fracY || place.dx != std::floor(place.dx) ||
        place.dy != std::floor(place.dy) || place.ox != std::floor(place.ox) ||
        place.oy != std::floor(place.oy))
        return false;
    const BlendingSettings b = GetDrawBlendingSettings(this);
    // Only an opacity of 1000 or more passes: 999 * 256 / 1000 is 255 in integer division.
    if (b.Mode != 100 || std::clamp(b.Opacity, 0, 1000) * 256 / 1000 < 256)
        return false;
    // A picture 110 wide at -5 reaches column 105 and so covers a frame 100 wide.
    return place.dx <= 0 && place.dy <= 0 && place.dx + picture->Width() >= frame.Width() &&
           place.dy + picture->Height() >= frame.Height();
}

// Draws the prepared picture by one of four routes: blits for mode 100 at whole pixels, masking
// for mode 101, inpainting for mode 101 with a positive InpaintMode, and blending on the graphics
// device or the CPU for the rest. The position comes from the subpixel filter, not from the
// rectangle.
void CBaseObject::DrawObjectInRect(CBufferedImage* frame, const FixedRect& /*rect*/,
                                   CBufferedImage* clip, POINT clipPosition) {
    if (!frame || !ImageHoldsPicture(m_BufferedImage))
        return;
    CBufferedImage* picture = m_SubpixelFilter.Image;
    if (!picture) {
        if (!g_missingPictureLogged.exchange(true)) {
            QC_LOG_ERROR("m_SubpixelFilter.m_BufferedImagePtr == nullptr");
            LogTree(GetContainer());
        }
        return;
    }
    if (!ImageHoldsPicture(*picture))
        return;
    CBufferedImage& F = *frame;
    CBufferedImage& P = *picture;

    const Placement place = PlacementIn(F);
    const std::int32_t px = m_SubpixelFilter.X(), py = m_SubpixelFilter.Y();
    const double ox = place.ox, oy = place.oy;
    const double dx = place.dx, dy = place.dy;
    const bool fracX = place.fracX, fracY = place.fracY;

    const BlendingSettings b = GetDrawBlendingSettings(this);
    const int M = b.Mode;
    const int O = std::clamp(b.Opacity, 0, 1000);
    const StripeOptions* options = ObjectStripeOptions();

    if (!fracX && !fracY && M == 100) {
        // Here full opacity is 256, so 500 becomes 128; the routes further down use a scale to
        // 255, where 500 becomes 127.
        const int o256 = O * 256 / 1000;
        // The blits get the position with the frame's origin added back, unlike ComposeLayer,
        // which gets the offset within the frame.
        const double x = dx + ox, y = dy + oy;
        if (o256 >= 256) {
            // An opaque picture at full opacity covers whatever is below it: it is copied, so it
            // composes to itself byte for byte (the blend's division would take one level off).
            if (P.IsOpaque())
                P.BitBltToEx(F, x, y, P.Width(), P.Height(), 0, 0, options);
            else if (!F.IsOpaque())
                P.BlendExTo(F, x, y, options);
            else
                P.FastBlendTo(F, x, y, options);
        } else if (F.IsOpaque()) {
            P.FastBlendWithOpacityTo(F, x, y, o256, options);
        } else {
            P.BlendExWithOpacityTo(F, x, y, o256, options);
        }
        return;
    }

    const int o255 = O * 255 / 1000;
    if (M == 101 && b.InpaintMode <= 0) {
        if (b.InvertMask) {
            // An inverted mask also fades what lies outside the picture. At opacity 1000 keep is 0
            // and clears the alpha there; at 0 it is 255 and changes nothing.
            const int keep = 255 - o255;
            const CBaseObject* parent = m_ParentObject;
            if (clip && parent && parent->HasKindFlag(kObjEffect)) {
                const POINT origin = F.Origin();
                const std::int32_t cx = clipPosition.x - origin.x, cy = clipPosition.y - origin.y;
                // The first pass fades around the picture but only inside the clip, the second
                // fades what lies outside the clip. They share no pixel, so no alpha is multiplied
                // twice.
                FadeAround(F, (px >> 12) - origin.x, (py >> 12) - origin.y, P.Width(), P.Height(),
                           [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
                               FadeRectInClip(F, keep, x, y, w, h, *clip, cx, cy);
                           });
                FadeAround(F, cx, cy, clip->Width(), clip->Height(),
                           [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
                               F.MultiplyAlpha(keep, x, y, w, h, false, options);
                           });
            } else {
                // A fractional offset touches one more column or row: a picture 20 wide at 10.5
                // reaches columns 10 to 30, which makes 21.
                FadeAround(F, std::int32_t(std::floor(dx)), std::int32_t(std::floor(dy)),
                           P.Width() + (fracX ? 1 : 0), P.Height() + (fracY ? 1 : 0),
                           [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
                               F.MultiplyAlpha(keep, x, y, w, h, false, options);
                           });
            }
        }
        if (clip) {
            // BlendMaskedTo is given whole-pixel positions, so the fraction is worked into the
            // picture first, using the offset against this frame.
            m_SubpixelFilter.ApplySubpixelFilter(&P, std::int32_t(Nearest(dx * 4096)),
                                                 std::int32_t(Nearest(dy * 4096)), P.Width(),
                                                 P.Height(), m_SubpixelFilter.Flags, true);
            CBufferedImage& shown = *m_SubpixelFilter.GetPicture();
            const std::int32_t x = std::int32_t(std::floor(dx)), y = std::int32_t(std::floor(dy));
            const auto masked = [&](CBufferedImage& image, std::int32_t at, std::int32_t atY) {
                image.BlendMaskedTo(F, true, at, atY, image.Width(), image.Height(), *clip,
                                    clipPosition.x, clipPosition.y, 101, b.MaskingMode,
                                    b.AlfaMasking, b.InvertMask, o255, options);
            };
            masked(shown, x, y);
            // A shifted picture spills over its lower and right edges; the spill is kept in two
            // separate images and has to be blended with the same settings.
            if (m_SubpixelFilter.Resampled) {
                masked(m_SubpixelFilter.BottomRow(), x, y + P.Height());
                masked(m_SubpixelFilter.RightColumn(), x + P.Width(), y);
            }
        } else {
            ComposeLayer(F, P, dx, dy, 101, b, o255);
        }
    } else if (M == 101) {
        // An opacity below 10 gives 0 percent and draws nothing.
        const int percent = O / 10;
        if (percent > 0) {
            const double zoom = GetZoom() > 0 ? GetZoom() : 1.0;
            // The shorter side is taken at zoom 1 and held between 5 and 25, then scaled back. A
            // picture of 200 by 100 at zoom 2 gives 50, limited to 25; at 50 percent the radius is
            // 0.5 * 25 * 2 = 25 pixels.
            const double s = std::clamp(std::min(P.Width(), P.Height()) / zoom, 5.0, 25.0);
            const double radius = percent * 0.01 * s * zoom;
            std::uint8_t* target = F.GetBits();
            const std::uint8_t* source = P.GetBitsEx(1);
            if (radius > 0 && target && source) {
                // With a positive stride, a picture of 20 rows at dy 30 in a frame of 100 rows
                // gets y = 100 - 20 - 30 = 50; with a negative one y is dy.
                std::int32_t ts = F.Stride(), ss = P.Stride();
                // The kernel counts rows from the lowest address up: a picture stored top-down
                // is handed upside down, so the object's row is counted from the bottom too.
                const double y = ts > 0 ? F.Height() - P.Height() - dy : dy;
                std::uint8_t* t = qc::pixel::GetLowestRow(target, F.Height(), ts);
                const std::uint8_t* s8 = qc::pixel::GetLowestRow(source, P.Height(), ss);
                const std::uint8_t alphaFlag = b.AlfaMasking && b.MaskingMode != 4 ? 1 : 0;
                const qc::pixel::InpaintSettings settings{
                    dx, y, b.MaskingMode, b.InpaintMode, alphaFlag, float(radius)};
                // With no inpainter installed the frame stays as it is.
                if (Inpainter())
                    Inpainter()({t, F.Width(), F.Height(), ts}, {s8, P.Width(), P.Height(), ss},
                                settings);
            }
        }
    } else {
        bool drawn = false;
        if (F.TextureId() >= 0) {
            // Mode 100 is passed as 100 for an opaque frame and as 300 for one with alpha; other
            // modes go through unchanged.
            const int drawMode = M == 100 ? (F.IsOpaque() ? 100 : 300) : M;
            qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice();
            // Without a running device the result is -1, which counts as a failure and leads to
            // the CPU route below.
            const std::int32_t r =
                device ? qc::opengl::HWBlend(*device, P, F, float(dx), float(dy), O / 1000.0f,
                                             drawMode, fracX, fracY, false)
                       : -1;
            drawn = r == 0;
            if (!drawn)
                QC_LOG_ERROR("HWBlend %i fail: %i", M, r);
        }
        if (!drawn) {
            const bool inVideoMemory = F.TextureId() >= 0;
            ComposeLayer(F, P, dx, dy, M, b, o255);
            // The CPU result is the frame now: its texture would be out of date.
            if (inVideoMemory)
                F.ReleaseTexture();
        }
    }
    // Modes other than 100 may lower the frame's alpha. Mode 100 gets here only at a fractional
    // position or from a frame in a texture that is drawn fractionally, and keeps the flag.
    if (M != 100)
        F.SetOpaque(false);
}

// ---- preparation --------------------------------------------------------------------------------

void CBaseObject::PrepareBufferedImage() {
    if (ImageHoldsPicture(m_BufferedImage)) {
        // A copy, so the filter children can redirect the picture and its position without
        // changing m_Prepared.
        PreparedPicture record = m_Prepared;
        record.Image = &m_BufferedImage;
        record.Flags = m_PictureFlags;
        if (m_FilterChainSwitch)
            PrepareBufferedImage2(&record);
        // Works on whatever the chain left in the record, which may be a child's picture and not
        // the object's own.
        m_SubpixelFilter.ApplySubpixelFilter(record.Image, record.X, record.Y, record.Width,
                                             record.Height, record.Flags, false);
    } else {
        // With no picture, results derived from an earlier one must go too, or they could still be
        // drawn.
        InvalidateEffectCaches();
        m_SubpixelFilter.Reset();
    }
    if (IsScopeSource())
        SendToScopes(m_SubpixelFilter.Image);
}

// Runs the filter children as a chain: each gets the record its predecessor left and replaces it
// with its own result, so the order of the children matters.
void CBaseObject::PrepareBufferedImage2(PreparedPicture* record) {
    for (CBaseObject* child : m_Children.GetObjects()) {
        if (!child->HasKindFlag(kObjFilterOnParent))
            continue;
        // A visible sprite without a picture of its own acts as a group: its filter children join
        // the chain at its place.
        if (child->IsClassId(kClassSprite) && (child->m_VisibilityState & 1) &&
            !ImageHoldsPicture(child->m_BufferedImage)) {
            child->PrepareBufferedImage2(record);
            continue;
        }
        child->ApplyFilter(nullptr, POINT{0, 0}, *record);
        *record = child->GetPreparedPicture();
    }
}

void CBaseObject::SendToScopes(const CBufferedImage* picture) {
    IObjectsContainer* container = GetContainer();
    if (container && container->GetContainerMode() == 2)
        return;
    // Locked from the test to the Put, so the queue cannot be exchanged in between. PutToScopes
    // would lock the same mutex again, which is why Put is called directly.
    std::lock_guard lock(g_hooksMutex);
    if (!g_scopes || !g_scopes->Watches(GetObjectId()))
        return;
    // A missing picture is passed on as null and not skipped, so the queue gets an entry for this
    // object too.
    if (!picture) {
        g_scopes->Put(GetObjectId(), nullptr);
        return;
    }
    auto& source = const_cast<CBufferedImage&>(*picture);
    // The queue takes ownership, while the object goes on using its own picture; if the copy
    // fails, nothing is put.
    auto copy = std::make_unique<CBufferedImage>();
    if (!copy->Create(source.Width(), source.Height(), 32, false) ||
        !source.BitBltToEx(*copy, 0, 0, source.Width(), source.Height(), 0, 0,
                           ObjectStripeOptions()))
        return;
    // Weights the colours by alpha, as if the picture lay on black: colour 200 at alpha 128
    // becomes 100. The alpha byte itself is kept.
    if (!source.IsOpaque()) {
        std::uint8_t* pixels = copy->GetBits();
        for (std::int32_t y = 0; pixels && y < copy->Height(); ++y) {
            std::uint8_t* row = qc::pixel::GetRowAddress(pixels, y, copy->Stride());
            for (std::int32_t x = 0; x < copy->Width(); ++x) {
                const int a = row[x * 4 + 3];
                for (int c = 0; c < 3; ++c)
                    row[x * 4 + c] = std::uint8_t((row[x * 4 + c] * a + 127) / 255);
            }
        }
    }
    copy->SetOpaque(source.IsOpaque());
    g_scopes->Put(GetObjectId(), std::move(copy));
}

// ---- cache rules --------------------------------------------------------------------------------

void CBaseObject::InvalidateCache(bool /*withChildren*/) {
    // With the switch off the call stops here and does not reach the children.
    if (!m_CacheSwitch)
        return;
    m_BufferedImage.Release();
    InvalidateOwnImage();
    if (m_BaseEffectsParams)
        m_BaseEffectsParams->ReleaseLUTTables();
    for (CBaseObject* child : m_Children.GetObjects())
        child->InvalidateCache();
    // The filter may still refer to the picture released above or to one of a child, so it is
    // reset as well.
    m_SubpixelFilter.Reset();
}

void CBaseObject::ReleaseCaches() {
    if (!m_CacheSwitch)
        return;
    InvalidateCache();
    for (CBaseObject* child : m_Children.GetObjects())
        child->ReleaseCaches();
}

// Drops the pictures of the effect children while the object's own picture and its other children
// stay.
void CBaseObject::InvalidateEffectCaches() {
    if (!m_CacheSwitch)
        return;
    for (CBaseObject* child : m_Children.GetObjects())
        if (child->HasKindFlag(kObjEffect))
            child->InvalidateCache();
}

void CBaseObject::InvalidateFollowingSiblings() {
    if (!m_ParentObject)
        return;
    // A copy of the list, so the loop does not depend on the parent's list staying unchanged.
    const auto siblings = m_ParentObject->GetChildren().GetObjects();
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) {
        InvalidateCache();
        return;
    }
    // Starts with this object itself: for siblings A, B, C, D a call on B invalidates B, C and D.
    // Later filter children work on the results of earlier ones, so theirs are outdated too.
    for (; it != siblings.end(); ++it)
        (*it)->InvalidateCache();
}

// Climbs to the root, and at each level invalidates the object and the siblings after it. The root
// then calls InvalidateCache, which goes down through its children again, as far as m_CacheSwitch
// lets it.
void CBaseObject::InvalidateFromHere() {
    if (!m_ParentObject) {
        InvalidateCache();
        return;
    }
    InvalidateFollowingSiblings();
    // Done directly because InvalidateCache on the parent does nothing while its m_CacheSwitch is
    // off.
    m_ParentObject->m_SubpixelFilter.Reset();
    m_ParentObject->InvalidateFromHere();
}

void CBaseObject::InvalidateWithLinked() {
    const auto refresh = [](CBaseObject* o) {
        // Needed for an object without a parent, for which InvalidateFollowingSiblings returns at
        // once.
        o->InvalidateCache();
        o->InvalidateFollowingSiblings();
        o->NotifyParentChanged();
    };
    refresh(this);
    for (CBaseObject* other : GetEditGroup()) {
        // Holds a reference so that the object outlives its own refresh, whatever the notification
        // sets off.
        ObjectRef hold = ObjectRef::Assign(other);
        refresh(other);
    }
}

void CBaseObject::ReleaseSourceMemory(bool recursive) {
    // The base object releases nothing of its own; it only passes a recursive call down the tree.
    if (!recursive)
        return;
    for (CBaseObject* child : m_Children.GetObjects())
        child->ReleaseSourceMemory(true);
}

void CBaseObject::UpdateRedrawState(int time) {
    // Animation is judged in the object's own time: time 1500 with an absolute start of 1000 is
    // 500.
    const int local = int(time - GetAbsoluteStartTime());
    if (IsAnimatedAt(local) && m_LastPreparedFrame != local)
        m_VisibilityState |= 8;
    // Bits 2 and 4 count only together, whereas bit 8 is enough alone: a state of 3 does nothing,
    // 7 or 9 drops the caches. The bits are not cleared here.
    if ((m_VisibilityState & 6) == 6 || (m_VisibilityState & 8)) {
        ReleaseCaches();
        InvalidateFollowingSiblings();
        NotifyParentChanged();
    }
}
