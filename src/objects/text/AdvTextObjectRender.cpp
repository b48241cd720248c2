// The text object's frame: the image sized and filled with the brush, the text laid out straight
// or along one or two polylines of the scene, and the layout entry that every other change uses;
// the faint straight copy of a path-bound text on the editor canvas.

#include <cmath>
#include <mutex>

#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/EntityServices.h"
#include "model/objectbase/BaseEffect.h"
#include "model/objectbase/LayerObject.h"
#include "objects/richtext/TextEffectHook.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/AdvTextRows.h"
#include "platform/win/Log.h"

namespace rows = qc::advtext::rows;

namespace {

// One pixel in the fixed point of the rectangles here: a shift right by 12 gives whole pixels, so
// 10240 is 2.5 pixels and counts as 2.
constexpr std::int32_t kWholePixel = 4096;
constexpr std::uint32_t kMustRender = 4;

// Rounds ties to even under the default floating-point mode: 2.5 gives 2 and 3.5 gives 4.
std::int32_t HalfEven(double v) {
    return std::int32_t(std::nearbyint(v));
}

} // namespace

void CAdvTextObject::PreparePreOwnBufferedImage() {
    PrepareFrame(GetScaledRectFixed(GetZoom()));
}

// Runs in stages under the object lock: bind the text to its paths and find the image rectangle,
// decide whether the old picture still serves, draw at zoom 1, then stretch and publish. The
// binding stage leaves the mode for the layout pass in m_pathMode, and the exits after it put back
// -1.
void CAdvTextObject::PrepareFrame(const FixedRect& frameRect) {
    std::lock_guard lock(GetObjectLock());
    CBufferedImage& image = GetBufferedImage();
    SetPictureFlags(0);
    // The difference is taken in 64 bits so that edges far apart cannot overflow. A side of 4095
    // units is less than a pixel and empties the picture.
    if (std::int64_t(frameRect.right) - frameRect.left < kWholePixel ||
        std::int64_t(frameRect.bottom) - frameRect.top < kWholePixel) {
        image.Release();
        SetPreparedPicture({});
        return;
    }
    // z is a divisor further down, so a zero, negative or non-finite zoom becomes 1.
    double z = GetZoom();
    if (!std::isfinite(z) || z <= 0)
        z = 1.0;
    m_pathMode = -1;
    m_pathBound = 0;
    bool stretch = false, bound = false;
    m_measured = false;

    const std::int32_t id1 = (m_renderOptions & 2) ? -1 : EvaluateLong(rows::kBindTo);
    const std::int32_t id2 = EvaluateLong(rows::kBindTo2);
    std::int32_t mode = EvaluateLong(rows::kBindMode);
    bool twoPaths = mode >= 3;
    const std::int32_t approx = EvaluateLong(rows::kApproximation);

    FixedRect imageRect = frameRect;
    CBaseObject* first = m_editing ? nullptr : FindPolyline(id1);
    auto* source1 = dynamic_cast<richtext::ITextPathSource*>(first);
    if (source1) {
        m_pathBound = 1;
        CBaseObject* second = nullptr;
        if (twoPaths && id2 != id1 && id2 != -1)
            second = FindPolyline(id2);
        auto* source2 = dynamic_cast<richtext::ITextPathSource*>(second);
        // Without a usable second polyline the text falls back to one path. Binding modes below 3
        // land here too, because no second polyline was looked up, so the single-path branch runs
        // with mode 1.
        if (!source2) {
            twoPaths = false;
            mode = 1;
        }
        // IsSinglePath() equal to twoPaths means the callbacks were bound for the wrong number of
        // paths.
        if (!m_pathTransformer.IsBound() || m_pathTransformer.IsSinglePath() == twoPaths) {
            if (twoPaths)
                m_pathTransformer.BindDoublePathCallbacks();
            else
                m_pathTransformer.BindSinglePathCallbacks();
        }
        // Mode 3 exchanges the roles: the polyline from kBindTo2 becomes path 1. Higher modes keep
        // the stored order.
        if (twoPaths && mode == 3)
            std::swap(source1, source2);
        stretch = EvaluateLong(rows::kStretch) != 0;
        m_pathTransformer.Reset();
        m_pathTransformer.SetBaseLength(0.0);
        m_pathTransformer.SetPreserveXScale(EvaluateLong(rows::kPreserveX));
        if (twoPaths) {
            // The approximation belongs to the polylines of the scene, so it is changed just for
            // the AddTextPath calls and then put back. Both paths get one value, or they would be
            // sampled differently.
            const double saved1 = source1->GetPathApproximation();
            const double saved2 = source2->GetPathApproximation();
            const double value = approx != 0 ? 200 : saved1;
            source1->SetPathApproximation(value);
            source2->SetPathApproximation(value);
            source1->AddTextPath(m_pathTransformer, 1);
            source2->AddTextPath(m_pathTransformer, 2);
            source1->SetPathApproximation(saved1);
            source2->SetPathApproximation(saved2);
            mode = 0;
        } else {
            const double saved = source1->GetPathApproximation();
            source1->SetPathApproximation(approx != 0 ? 800 : 200);
            source1->AddTextPath(m_pathTransformer, 1);
            source1->SetPathApproximation(saved);
        }
        bound = true;
        if (EvaluateLong(rows::kClip) != 0) {
            // Clipping keeps the frame as the image rectangle, so the paths move into its
            // coordinates. A left edge of 40960 is 10 pixels, which at zoom 2 shifts the paths by
            // -5.
            m_pathTransformer.OffsetPaths(-double(frameRect.left >> 12) / z,
                                          -double(frameRect.top >> 12) / z);
        } else {
            if (!m_pathTransformer.HasVertices(1) ||
                (twoPaths && !m_pathTransformer.HasVertices(2))) {
                image.Release();
                SetPreparedPicture({});
                m_pathMode = -1;
                return;
            }
            // The margin below reads m_textExtent, so this measuring pass has to come before the
            // image rectangle is worked out.
            m_pathMode = 0;
            CEditContainer::RecalcLayout(richtext::LayoutRequest{
                0, 0, 1, 0, std::uint8_t(stretch ? 1 : 0), 1, nullptr, nullptr});
            m_measured = true;
            double l = 0, t = 0, r = 0, b = 0;
            m_pathTransformer.PathBounds(l, t, r, b);
            double margin = 1;
            if (!twoPaths && mode != 0)
                margin = 1 + double(m_textExtent.bottom - m_textExtent.top) / mode;
            // Rounding comes first so that the same whole pl and pt both shift the paths and place
            // the image. With pl = -3 and zoom 1.5 the left edge becomes -18432, which is -4.5
            // pixels.
            const std::int32_t pl = HalfEven(l - margin), pt = HalfEven(t - margin);
            const std::int32_t pr = HalfEven(r + margin), pb = HalfEven(b + margin);
            m_pathTransformer.OffsetPaths(-pl, -pt);
            imageRect = FixedRect{HalfEven(pl * z * 4096), HalfEven(pt * z * 4096),
                                  HalfEven(pr * z * 4096), HalfEven(pb * z * 4096)};
        }
        // Packs the binding into one number: bit 24 for two paths, bit 16 for the approximation,
        // the mode from bit 8, and 2 or 1 at the bottom for stretched or not. One approximated
        // path without stretch gives 0x10101.
        m_pathMode = (twoPaths ? 0x1000000 : 0) + (approx != 0 ? 0x10000 : 0) + mode * 256 +
                     (stretch ? 2 : 1);
    }
    const std::int32_t pw = std::int32_t((std::int64_t(imageRect.right) - imageRect.left) >> 12);
    const std::int32_t ph = std::int32_t((std::int64_t(imageRect.bottom) - imageRect.top) >> 12);
    const ImageRect published{imageRect.left, imageRect.top, imageRect.right - imageRect.left,
                              imageRect.bottom - imageRect.top};

    std::vector<CBaseObject*> effects;
    std::uint32_t flags = std::uint32_t(CollectTextEffects(effects)) | GetRedrawFlags();
    // The effects shown now, each held for the layout, in child order.
    std::vector<ObjectRef> heldEffects;
    // This list keeps bare pointers. heldEffects is declared before it and so outlives it, which
    // keeps the effects alive through the layout.
    richtext::CTextEffectList effectList;
    for (CBaseObject* effect : effects)
        if (auto* hook = dynamic_cast<richtext::ITextEffect*>(effect)) {
            heldEffects.emplace_back(effect);
            effectList.effects.push_back(hook);
        }
    // An old picture is kept if nothing asked for a redraw and its size still matches in whole
    // pixels; a change of a fraction of a pixel alone does not force a new one.
    if (!ImageHoldsPicture(image)) {
        flags |= kMustRender;
    } else if (!(flags & kMustRender)) {
        const ImageRect base = bound ? published : GetImageRect(true);
        if ((base.width >> 12) != image.Width() || (base.height >> 12) != image.Height())
            flags |= kMustRender;
    }
    if (!(flags & kMustRender) || pw < 1 || ph < 1) {
        SetPreparedPicture(PreparedPicture{&image, published.x, published.y, published.width,
                                           published.height, 0});
        SetFilterChainSwitch(!m_editing);
        m_pathMode = -1;
        if (pw < 1 || ph < 1)
            image.Release();
        return;
    }

    image.Release();
    const std::int32_t fill = EvaluateLong(rows::kFill);
    const std::uint32_t background = fill != 0 ? EvaluateColor(rows::kBackColour) : 0;
    CBufferedImage temp;
    CBufferedImage* target = &image;
    // At zoom 1 the text is drawn straight into the image. At other zooms it is drawn at its
    // unzoomed size into temp and stretched afterwards, so m_rcEdit is in unzoomed pixels either
    // way.
    if (std::fabs(z - 1.0) < 1e-6) {
        if (!image.Create(pw, ph, 32, fill == 0)) {
            QC_LOG_ERROR(
                "Text1 Image allocation fail (CAdvTextObject::PreparePreOwnBufferedImage)");
            m_pathMode = -1;
            SetPreparedPicture({});
            return;
        }
        image.SetOpaque(fill != 0);
        m_rcEdit = RECT{0, 0, pw, ph};
    } else {
        if (!image.Create(pw, ph, 32, false)) {
            QC_LOG_ERROR(
                "Text2 Image allocation fail (CAdvTextObject::PreparePreOwnBufferedImage)");
            m_pathMode = -1;
            SetPreparedPicture({});
            return;
        }
        image.SetOpaque(fill != 0);
        std::int32_t tw = 0, th = 0;
        // After a measuring pass the image follows the path bounds and not the object's own
        // rectangle, so the unzoomed size is derived from it: 301 pixels at zoom 1.5 give 201.
        if (m_measured) {
            tw = std::int32_t(std::lround(pw / z));
            th = std::int32_t(std::lround(ph / z));
        } else {
            const FixedRect own = GetScaledRectFixed(1.0);
            tw = (own.right - own.left) >> 12;
            th = (own.bottom - own.top) >> 12;
        }
        if (tw < 1 || th < 1 || !temp.Create(tw, th, 32, fill == 0)) {
            QC_LOG_ERROR("Temp Image allocation fail (CAdvTextObject::PreparePreOwnBufferedImage)");
            // The image was already created, so it is released here; otherwise a blank one could
            // pass for a finished picture on the next frame.
            image.Release();
            m_pathMode = -1;
            SetPreparedPicture({});
            return;
        }
        temp.SetOpaque(fill != 0);
        target = &temp;
        m_rcEdit = RECT{0, 0, tw, th};
    }
    m_textRect = m_rcEdit;
    // The brush goes in before the layout pass, which draws the text over it. A colour of
    // 0x00336699 fills as 0xFF996633.
    if (fill != 0) {
        // 0x00BBGGRR fills as opaque 0xFFRRGGBB.
        const std::uint32_t argb = 0xFF000000u | (background & 0xFF) << 16 | (background & 0xFF00) |
                                   (background >> 16 & 0xFF);
        target->Fill(argb);
    }
    // The buffer must be attached before the layout, which draws into it. The layout is called on
    // the base class because this class's own RecalcLayout would swap the buffer for the dummy
    // pixel.
    AttachRenderBuffer(*target);
    // A full pass: the measuring pass laid the text out straight, and only a pass that places
    // the glyphs again bends them along the path.
    CEditContainer::RecalcLayout(richtext::LayoutRequest{
        std::uint8_t(m_measured ? 0 : 1), 0, 0, 0, std::uint8_t(stretch ? 1 : 0),
        std::uint8_t(bound ? 1 : 0), effectList.Empty() ? nullptr : &effectList, nullptr});
    if (target != &image)
        temp.StretchTo(image, m_stretchQuality);
    // A mode of -1 here means the text was laid out straight, so m_pathMode may be reset only
    // after this test.
    if (m_pathMode == -1)
        ApplyBaseEffects();
    SyncImageWithGpu(nullptr);
    SetFilterChainSwitch(!m_editing);
    m_pathMode = -1;
    SetPictureFlags(kMustRender);
    SetPreparedPicture(PreparedPicture{&image, published.x, published.y, published.width,
                                       published.height, kMustRender});
}

// Lays the text out without producing a picture: the render buffer becomes a single dummy pixel,
// so the frame has to be prepared again before anything can be shown.
void CAdvTextObject::RecalcLayout(const richtext::LayoutRequest& request) {
    std::lock_guard lock(GetObjectLock());
    InvalidateCache();
    SetRenderBuffer(reinterpret_cast<std::uint8_t*>(&m_dummyPixel), 1, 1, 4);
    // Path-bound text keeps the edit rectangle PrepareFrame gave it, unless a single pass is asked
    // for.
    if (request.singlePass || !m_pathBound) {
        const FixedRect own = GetScaledRectFixed(1.0);
        m_rcEdit = RECT{0, 0, (own.right - own.left) >> 12, (own.bottom - own.top) >> 12};
        m_textRect = m_rcEdit;
    }
    if (request.conversion && request.conversion->settings) {
        LayOutForConversion(request, *request.conversion);
        return;
    }
    // Just these four fields are handed on; the others keep their defaults, whatever the caller
    // set.
    richtext::LayoutRequest plain;
    plain.updateCaret = request.updateCaret;
    plain.firstPass = request.firstPass;
    plain.singlePass = request.singlePass;
    plain.textEffects = request.textEffects;
    CEditContainer::RecalcLayout(plain);
}

void CAdvTextObject::LayOutForConversion(const richtext::LayoutRequest& request,
                                         richtext::TextConversionJob& job) {
    const richtext::TextConversionSettings& s = *job.settings;
    job.unitIndex = 0;
    CDiagramEntityContainer* parent = GetParent();
    IObjectsContainer* objects = GetContainer();
    richtext::ITextConversionWindow* window = job.window;
    if (!window && objects)
        window = dynamic_cast<richtext::ITextConversionWindow*>(objects->GetEditor());
    // The container tells nobody and the window draws nothing until the objects are made.
    const bool notify = parent && parent->TakeNotifyFlag();
    if (window)
        window->SetConversionRedraw(false);
    // The active object is remembered because the conversion may activate this text, and it is put
    // back once the layout is done.
    CBaseObject* active = objects ? objects->GetActiveObject() : nullptr;
    if (objects && s.shapeType == 2 && s.effectId != -1) {
        // Tracking points bound to an effect are made inside the text.
        if (parent)
            parent->UnselectAll();
        objects->MakeObjectActive(this);
    }
    // The base class is called directly. Since the request still carries its conversion job, this
    // class's own RecalcLayout would come straight back here.
    richtext::LayoutRequest convert = request;
    convert.convert = 1;
    CEditContainer::RecalcLayout(convert);
    if (objects)
        objects->MakeObjectActive(active);
    // The counting pass (no sink) makes nothing and hides nothing.
    if (s.hideText && job.sink)
        if (LayerRef layer = GetLayerObject())
            layer->SetVisible(0);
    if (window)
        window->RefreshObjectLists();
    // Notification returns to the state it had before, not simply to on, and only after the object
    // lists are refreshed. Redrawing is allowed again last.
    if (parent)
        parent->SetNotify(notify);
    if (window) {
        window->SetConversionRedraw(true);
        window->RefreshTimeline();
        window->RedrawConversion();
    }
    job.startOrder.shrink_to_fit();
    job.endOrder.shrink_to_fit();
}

// Fills the list with the text effects shown at the cursor and returns 4, the must-render bit, if
// one of them is animated. Each hook also receives its frame time here, so this has to run before
// the layout that uses the hooks.
int CAdvTextObject::CollectTextEffects(std::vector<CBaseObject*>& list) {
    list.clear();
    if (!GetContainer() || (m_renderOptions & 1))
        return 0;
    int result = 0;
    int local = 0;
    GetLocalCursorTime(&local);
    for (CBaseObject* child : GetChildren().GetObjects()) {
        if (!child->HasKindFlag(kTextEffectKindFlag) || !child->UpdateShownAtCursor())
            continue;
        list.push_back(child);
        int childTime = 0;
        child->GetLocalCursorTime(&childTime);
        const bool animated = child->IsAnimatedAt(childTime);
        if (animated)
            result = 4;
        if (auto* hook = dynamic_cast<richtext::ITextEffect*>(child)) {
            hook->SetEffectFrame(childTime);
            hook->SetAnimating(animated);
        }
    }
    return result;
}

// Text bound to a polyline is drawn anew each frame: its shape comes from another object, and the
// size check in PrepareFrame would not notice a change there.
int CAdvTextObject::GetRedrawFlags() {
    if (!GetContainer())
        return 0;
    if (!m_editing && !(m_renderOptions & 2) && EvaluateLong(rows::kBindTo) >= 1)
        return 4;
    return 0;
}

void CAdvTextObject::PostDrawServiceInRect(void* context, const CRectD& rect) {
    if (auto* target = static_cast<CBufferedImage*>(context))
        DrawServiceOverlay(*target, rect);
}
